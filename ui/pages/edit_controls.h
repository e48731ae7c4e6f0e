// The handlers of the text edits, the number edit and the range controls
// (spin, scroll bar, self-painted slider, trackbar), and the fixed-point
// parsing of numbers that every numeric edit uses.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// A text as a signed fixed-point value with the decimals of divisor, in the
// decimal separator of the settings language.
std::int32_t ParseFixedPoint(DriverContext* context, const WCHAR* text, std::uint16_t divisor);

// Types 61 and 62.
int InitTextEdit(DriverContext* context, PageDesc* page, PageItem* item);
void RefreshTextEdit(DriverContext* context, PageDesc* page, PageItem* item);
int NotifyTextEdit(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam);
// Refuses what the person typed into a text edit with the reason (a UI
// string): the edit shows what is stored again, a press of a button that
// took the focus from the edit ends without a click, and the edit takes the
// focus back (kMsgRefusedEdit), so that the page is not closed on it. A
// press of Cancel or No goes through without a word.
void RefuseEditText(DriverContext* context, PageDesc* page, PageItem* item, std::uint16_t reason);
// The text edit of the control shows its setting's text again, even while
// the person is in it: for a setting the page itself changed under the
// person (an emptied secret), so that what the edit shows is what is stored.
void ShowStoredEditText(DriverContext* context, PageDesc* page, std::uint16_t controlId);
// Whether a refusal of a text edit of the page waits for the edit to take
// the focus back.
bool IsEditRefusalWaiting(DriverContext* context, HWND page);
// The edit of the page's refusal has the focus back.
void EndEditRefusal(DriverContext* context, HWND page);
// Type 63.
int InitNumberEdit(DriverContext* context, PageDesc* page, PageItem* item);
void RefreshNumberEdit(DriverContext* context, PageDesc* page, PageItem* item);
int NotifyNumberEdit(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam);
int NumberEditMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                      LPARAM lParam);
// An arrow key in a number edit: one step of the number it shows, up or
// down, within what it takes. 0 for an edit without a numeric value record.
int StepNumberEditByArrow(DriverContext* context, PageDesc* page, PageItem* item, bool up);
// Types 23 and 81.
int InitSpinControl(DriverContext* context, PageDesc* page, PageItem* item);
void RefreshSpinControl(DriverContext* context, PageDesc* page, PageItem* item);
int SpinControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                       LPARAM lParam);
// Types 82 and 84. A press on an arrow of a type-84 slider (WM_LBUTTONDOWN,
// lParam the client point) shows that arrow pressed in a popup over it
// until the scroll bar ends the press with SB_ENDSCROLL.
int InitSliderControl(DriverContext* context, PageDesc* page, PageItem* item);
void RefreshSliderControl(DriverContext* context, PageDesc* page, PageItem* item);
int SliderControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                         LPARAM lParam);
// The painting of a type-84 slider, for the control procedure.
void PaintSliderControl(DriverContext* context, PageDesc* page, PageItem* item, HDC dc);
// Type 85.
int InitTrackbar(DriverContext* context, PageDesc* page, PageItem* item);
void RefreshTrackbar(DriverContext* context, PageDesc* page, PageItem* item);
int TrackbarMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vexl::ui
