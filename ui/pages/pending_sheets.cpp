// Placeholders of the page engine functions that are not written yet;
// each goes when its real definition lands.
#pragma GCC diagnostic ignored "-Wunused-parameter"

#include "ui/pages/control_subclass.h"
#include "ui/pages/sub_dialogs.h"

namespace vexl::ui {

LRESULT PageControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
void UpdateHelpPopup(DriverContext* context, PageItem* item, HWND page, int x, int y) {}
void ShowHelpPopup(DriverContext* context, PageItem* item, HWND page, int x, int y, int row) {}
void PaintHelpPopup(DriverContext* context) {}
void ShowContextHelp(HWND page, HWND control, UINT message) {}
LRESULT LockMarkerProc(HWND marker, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
BOOL IsNumericChar(DriverContext* context, WCHAR character) { return {}; }
PictureHotspot* FindPictureHotspot(DriverContext* context, RECT* area, const POINT* point, PictureHotspot* rules) { return {}; }

}  // namespace vexl::ui

