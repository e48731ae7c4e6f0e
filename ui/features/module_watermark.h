// Watermarks and stamps: the stamp controls and dialogs, the font choosers,
// the header and footer dialog and the copy-protect dialog.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/gdi.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>
#include <string>

namespace vexl::ui {

// The stamp list holds at most this many entries; its first rows are the
// fixed stamps, which are never deleted.
inline constexpr int kMaxStampRows = 32;
inline constexpr int kFixedStampRows = 5;

int WatermarkModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void* privateBuffer);
int WatermarkModuleEvent(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer);

// What AddFontFaceProc gets as its lParam: the control it fills and a
// scratch text of kFontRowChars characters for the rows of the face list.
struct FontFaceTarget {
    DriverContext* context;
    PageItem* control;
    WCHAR* scratch;
};
inline constexpr int kFontRowChars = 80;

// The font enumeration callback: TrueType families only, vertical ("@")
// faces left out. A combo gets the face with its row index as item data;
// the face list of the font substitution page gets the face's row text.
int AddFontFaceProc(const LOGFONTW* logFont, const TEXTMETRICW* metric, DWORD fontType, LPARAM lParam);

// The font choosers: the installed TrueType faces, the one of the name item
// selected (else the UI font, else the first face, written back into the
// name item).
void FillFontFaceCombo(DriverContext* context, PageDesc* page, PageItem* combo, std::uint16_t nameItem);
void StoreFontFaceChoice(DriverContext* context, PageDesc* page, PageItem* combo, std::uint16_t nameItem);
void ResetFontFaceCombo(DriverContext* context, PageDesc* page, PageItem* button, std::uint16_t nameItem,
                        std::uint16_t comboId);

// The window of the page's control: its item's, else the dialog item's.
HWND FindControlWindow(DriverContext* context, PageDesc* page, std::uint16_t controlId);
// The text of a combo row or list row; empty for a row that is not there.
std::u16string ReadRowText(HWND window, int row, bool combo);
// The first row whose text is exactly the text (case counts); -1 for none.
int FindExactComboRow(HWND combo, const WCHAR* text);

// Both corners of a screen rectangle into the window's client coordinates. 1.
int ScreenRectToClient(HWND window, RECT* rect);

}  // namespace vexl::ui
