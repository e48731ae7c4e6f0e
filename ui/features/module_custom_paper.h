// Custom paper size: the size list, the size dialog and the unit dialog.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

// The pages of the module: the list of the ten custom sizes, the size of the
// job and the unit of display.
inline constexpr std::uint16_t kFreeSizeListPage = 1017;
inline constexpr std::uint16_t kFreeSizeInputPage = 1041;
inline constexpr std::uint16_t kDisplayUnitPage = 1013;
// The owner-drawn list of the ten custom sizes; a row's data is the UI
// string of its name (the first slot's name is string 109).
inline constexpr std::uint16_t kFreeSizeList = 2364;
inline constexpr std::uint32_t kFirstFreeSizeName = 109;

int CustomPaperModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer);
int CustomPaperModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                              LPARAM lParam, void* privateBuffer);

// The tray limits of a length or width control of the list or the size
// dialog, in dots; FALSE for other pages or controls and for a tray the
// limit table does not know.
BOOL GetSizeControlLimits(DriverContext* context, PageDesc* page, PageItem* control, std::uint32_t* max,
                          std::uint32_t* min);
// The range of a length or width control in display units: the tray's
// limits when the table has them, else the control's numeric range moved
// inwards to whole display units.
void GetSizeControlRange(DriverContext* context, PageDesc* page, PageItem* control, std::uint32_t* min,
                         std::uint32_t* max);
// Whether a length (or width) in dots is the default of the size dialog's
// first visible length (or width) control.
BOOL IsSizeAtDefault(DriverContext* context, std::uint32_t value, BOOL length);

}  // namespace vexl::ui
