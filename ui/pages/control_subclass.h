// The common subclass procedure of every bound control (painting of
// pictures and sliders, hot spots, hand cursors, clicks, arrow keys,
// character filters, auto-repeat), hover help, context help and the lock
// markers beside locked controls.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/gdi.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// A shift of a hot spot while its setting has option 1; setting 0 ends a list.
struct HotspotShift {
    std::uint16_t setting;
    std::int32_t dx;
    std::int32_t dy;
};

// A hot spot of a tray picture: the area (relative to the picture; for a
// picture measured from its right edge, negative x), the setting that must
// have option 1 (0: always), the tray value it stands for (0 ends a
// table), a second setting with its required option, and the shifts.
struct PictureHotspot {
    std::uint32_t pictureId;
    RECT area;
    std::uint16_t conditionSetting;
    std::uint16_t value;
    std::uint32_t secondSetting;
    std::uint32_t secondOption;
    const HotspotShift* shifts;
};

LRESULT PageControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
// Schedules the hover popup for the item at (x, y), page client
// coordinates, or removes it (item NULL).
void UpdateHelpPopup(DriverContext* context, PageItem* item, HWND page, int x, int y);
// The same with an explicit combo row (-1: the current selection).
void ShowHelpPopup(DriverContext* context, PageItem* item, HWND page, int x, int y, int row);
void PaintHelpPopup(DriverContext* context);
void ShowContextHelp(HWND page, HWND control, UINT message);
LRESULT LockMarkerProc(HWND marker, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsNumericChar(DriverContext* context, WCHAR character);
PictureHotspot* FindPictureHotspot(DriverContext* context, RECT* area, const POINT* point, PictureHotspot* rules);

}  // namespace vexl::ui
