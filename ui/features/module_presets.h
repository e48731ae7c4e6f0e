// Presets: the preset combos, name edits and manage buttons of the pages,
// the preset icon page, the preset manager and the save dialog; and the
// preset helpers the page engine is given (name lookup, duplicate test).
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexl::ui {

int PresetModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                         LPARAM lParam, void* privateBuffer);
// Event 3 (the control state query) for the manager's Move back, Move next,
// Delete, Load and Save buttons.
int PresetModuleEvent(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer);

// The stored preset whose name is exactly name: preferred when that one
// matches, else the first; -1 when none does.
int FindPresetByName(DriverContext* context, const WCHAR* name, int preferred);
// Index -1: the later of the first pair of stored presets with the same
// name. Otherwise the text of the manager's name edit against every other
// stored preset: index when it is above 0, else the preset that has the
// name. -1 when no name is taken twice. Empty names are never duplicates.
int FindDuplicatePresetName(DriverContext* context, HWND dialog, int index);
// FindDuplicatePresetName, and when it names a row the dialog is told so
// (message 0x8004 with the row) to show it.
int PostDuplicatePresetName(DriverContext* context, HWND dialog, int index);
// The list row's key stem with "Name" (which 1) or "Comment" (which 2) from
// the printer's section of the settings INI into out (1,025 characters);
// its length.
int ReadPresetRowString(DriverContext* context, PageItem* list, int row, int which, WCHAR* out);

// The files a file dialog chose: one path, or in the dialog's several-file
// form the folder, a blank and the names separated by blanks. Only the
// character before the file name (nameOffset) tells the forms apart; in the
// several-file form a run of names that names a file of the folder as one
// ("My Set.rst") stays one file.
std::vector<std::u16string> SplitChosenFiles(std::u16string_view text, int nameOffset);

// The manager's row operations over the rows' key stems in the list.
BOOL SwapIniValues(const WCHAR* section, const WCHAR* keyA, const WCHAR* keyB, const WCHAR* file);
BOOL SwapPresetRows(DriverContext* context, PageItem* list, int rowA, int rowB);
BOOL WritePresetRowTexts(DriverContext* context, PageItem* list, int row, const WCHAR* name, const WCHAR* comment);
BOOL RemoveLastPresetRow(DriverContext* context, PageItem* list, int row);

}  // namespace vexl::ui
