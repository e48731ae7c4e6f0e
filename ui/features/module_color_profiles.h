// Colour adjustment, quality lists and colour profiles: the print-quality
// page with its user quality lists, the user quality dialogs whose colour
// controls are rebound between the settings of all objects and those of
// text, line art and images, the colour-profile dialogs and the open-file
// dialog in which a profile file is chosen.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// The bindings of the colour controls (and of the colour sample's extra
// data) that commands 101 to 103 and 107 choose.
enum class ColorBinding : int { kBase = 0, kText = 1, kLine = 2, kImage = 3 };

int ColorModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer);
int ColorModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                        LPARAM lParam, void* privateBuffer);
// The quality-list controls of the print-quality page (check box 2133, list
// 2134, button 2136).
int HandleQualityPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                      LPARAM lParam);

// Whether the file is a colour profile of the maker: the ICC header's CMM
// type, device class, colour space, file signature and manufacturer. A file
// that cannot be opened, is too short, or whose path does not fit gives FALSE.
BOOL IsMakerColorProfile(const WCHAR* path);
// Selects stored profile index in the profile list's setting (200 + index);
// an index outside the stored profiles selects the list's first row.
void SelectProfileEntry(DriverContext* context, int index);
// The hook of the old-style open-file dialog in which a profile file is
// chosen; the dialog's custom data is the DriverContext.
UINT_PTR ProfileFileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vexl::ui
