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

struct PictureHotspot;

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
