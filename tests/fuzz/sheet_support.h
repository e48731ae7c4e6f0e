// The document sheet as an application opens it, for the targets that reach
// the driver's pages: the interface and graphics libraries and the common
// property sheet library installed once and kept loaded, and a run of
// DocumentPropertiesW with a prompt whose person is a script.
#pragma once

#include "platform/win32.h"
#include "platform/spooler_driver.h"
#include "platform/windows.h"

#include <functional>
#include <vector>

namespace vexl::fuzz {

// The package printer with the libraries the sheet needs, once.
void InstallSheetLibraries();

// DocumentPropertiesW(DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER) on in (may
// be null), the script playing the person once the sheet is up; unscripted
// message boxes take their default answer and a dialog nobody answers ends
// with its loop. What the call answers.
LONG RunDocumentProperties(HANDLE printer, DEVMODEW* out, const DEVMODEW* in, std::function<void(HWND frame)> script);

// The sheet's pages, made as they are shown.
std::vector<HWND> SheetPages(HWND frame);

// Presses a sheet button (PSBTN_*) as the sheet's own buttons do.
void PressSheetButton(HWND frame, int button);

}  // namespace vexl::fuzz
