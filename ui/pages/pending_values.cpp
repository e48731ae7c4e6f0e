// Placeholders of the page engine functions that are not written yet;
// each goes when its real definition lands.
#pragma GCC diagnostic ignored "-Wunused-parameter"

#include "ui/pages/edit_controls.h"

namespace vexl::ui {

// Returns 0 for any text and any divisor, a divisor of 0 included, so nothing is divided here.
std::int32_t ParseFixedPoint(DriverContext* context, const WCHAR* text, std::uint16_t divisor) { return {}; }
// Returns 0 and leaves the item unchanged; the other Init functions below behave the same way.
int InitTextEdit(DriverContext* context, PageDesc* page, PageItem* item) { return {}; }
// Does nothing, so the edit keeps the text it already shows; the other Refresh functions here are
// empty too.
void RefreshTextEdit(DriverContext* context, PageDesc* page, PageItem* item) {}
// Returns 0 for every notification, whatever wParam and lParam carry.
int NotifyTextEdit(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam) { return {}; }
int InitNumberEdit(DriverContext* context, PageDesc* page, PageItem* item) { return {}; }
void RefreshNumberEdit(DriverContext* context, PageDesc* page, PageItem* item) {}
int NotifyNumberEdit(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam) { return {}; }
// Returns 0 for every message; the spin, slider and trackbar message functions below also return
// 0.
int NumberEditMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
int InitSpinControl(DriverContext* context, PageDesc* page, PageItem* item) { return {}; }
void RefreshSpinControl(DriverContext* context, PageDesc* page, PageItem* item) {}
int SpinControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
int InitSliderControl(DriverContext* context, PageDesc* page, PageItem* item) { return {}; }
void RefreshSliderControl(DriverContext* context, PageDesc* page, PageItem* item) {}
int SliderControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
// Paints nothing into the given DC.
void PaintSliderControl(DriverContext* context, PageDesc* page, PageItem* item, HDC dc) {}
int InitTrackbar(DriverContext* context, PageDesc* page, PageItem* item) { return {}; }
void RefreshTrackbar(DriverContext* context, PageDesc* page, PageItem* item) {}
int TrackbarMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }

}  // namespace vexl::ui
