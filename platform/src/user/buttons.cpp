// The BUTTON and STATIC classes, and the registration of the standard
// classes.
#include "user/windows_state.h"

#include <algorithm>
#include <iterator>

namespace vexl::windows {

namespace {

// Per-control state of a BUTTON. check holds 0, 1 or 2 (BST_UNCHECKED, BST_CHECKED,
// BST_INDETERMINATE), pushed says whether the button is drawn pressed, and focused whether it has
// the focus. image is only stored and returned by BM_SETIMAGE and BM_GETIMAGE; PaintButton does
// not draw it.
struct ButtonState : ControlState {
    // Changed only through BM_SETCHECK, which clamps three-state types to 0..2 and maps any
    // nonzero value to BST_CHECKED for the others.
    WPARAM check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    LPARAM image = 0;
};

// Per-control state of a STATIC. image is shared by STM_SETIMAGE and STM_SETICON, and ownedBitmap
// is set only by LoadStaticImage.
struct StaticState : ControlState {
    LPARAM image = 0;
    HBITMAP ownedBitmap = nullptr;  // loaded from the template; deleted with the control
};

// Returns the BS_ type bits of the style, or 0 when Peek finds no window; 0 is the same value as
// BS_PUSHBUTTON.
DWORD TypeOf(HWND window)
{
    Window* w = Peek(window);
    return w != nullptr ? (w->style & BS_TYPEMASK) : 0;
}

// These six types keep a check state; for any other type BM_GETCHECK returns 0 and BM_SETCHECK
// does nothing.
bool IsCheckType(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
           type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Decides the radio dialog code, the round mark in PaintButton and the tab-stop rule in
// BM_SETCHECK.
bool IsRadio(DWORD type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

ButtonState& ButtonOf(HWND window)
{
    return StateOf<ButtonState>(window);
}

// Builds the itemState of DRAWITEMSTRUCT from the stored flags and the enabled state; for example,
// a pushed, focused, enabled button gives ODS_SELECTED | ODS_FOCUS.
UINT OwnerDrawState(HWND window, const ButtonState& state)
{
    UINT flags = 0;
    if (state.pushed) flags |= ODS_SELECTED;
    if (state.focused) flags |= ODS_FOCUS;
    if (!IsWindowEnabled(window)) flags |= ODS_DISABLED;
    return flags;
}

// Sends an ODT_BUTTON draw request covering the whole client rect, with the control id and zero
// itemID and itemData; with no parent there is nobody to draw, so nothing is sent.
void SendDrawItem(HWND window, HDC dc, UINT action)
{
    Window* w = Peek(window);
    if (w == nullptr || w->parent == nullptr) return;
    RECT client{};
    GetClientRect(window, &client);
    DRAWITEMSTRUCT item{
        ODT_BUTTON, static_cast<UINT>(w->id), 0, action, OwnerDrawState(window, ButtonOf(window)), window, dc, client,
        0};
    SendOwnerDraw(window, item);
}

// A change of pushed or focus state: owner-drawn buttons draw it at once
// (ODA_SELECT or ODA_FOCUS); others repaint.
void ShowStateChange(HWND window, UINT action)
{
    Window* w = Peek(window);
    // A hidden button is not drawn here; the caller has already changed the state, so the change
    // shows at the next paint.
    if (w == nullptr || (w->style & WS_VISIBLE) == 0) return;
    // Owner-drawn buttons get a window DC at once and are told only what changed (action), without
    // waiting for WM_PAINT.
    if (TypeOf(window) == BS_OWNERDRAW) {
        HDC dc = GetDC(window);
        SendDrawItem(window, dc, action);
        ReleaseDC(window, dc);
    } else {
        // No erase is asked for, because PaintButton fills the background itself and WM_ERASEBKGND
        // returns 1.
        InvalidateRect(window, nullptr, FALSE);
    }
}

// The 13-pixel mark of a check box or radio button at the left of the
// control, its top at `top`: a square box with a check mark, or a round box
// with a dot.
constexpr LONG kMarkSize = 13;

// A check mark of seven columns, three pixels tall each: the top pixel's row
// of each column, from column 3 of the box.
constexpr LONG kCheckMarkRows[] = {5, 6, 7, 6, 5, 4, 3};

// Half the width of each row of the round box and of its dot, by the row's
// distance from the middle row.
constexpr LONG kRoundHalfWidth[] = {6, 6, 5, 5, 4, 3, 2};
// The dot spans distances 0 to 2, so five rows: widths 5, 5, 5, 3, 3, with the two 3-pixel rows at
// the top and bottom.
constexpr LONG kDotHalfWidth[] = {2, 2, 1};

// Each column is a 1x3 rect. Column 0 is at x 3, rows top+5..top+7; the lowest point is x 5 at
// top+7..top+9; it rises to x 9 at top+3..top+5.
void PaintCheckMark(HDC dc, LONG top, int color)
{
    for (LONG column = 0; column < LONG(std::size(kCheckMarkRows)); ++column) {
        const LONG x = 3 + column;
        const LONG y = top + kCheckMarkRows[column];
        FillWindowRectColor(dc, {x, y, x + 1, y + 3}, color);
    }
}

// Paints the round mark row by row at x 0: the white interior, then the outline pixels at both
// ends, then the dot if the button is checked. Row 6 (distance 0, half 6) spans x 0..12 with one
// outline pixel at each end.
void PaintRoundBox(HDC dc, LONG top, UINT check)
{
    // middle is 6, so rows 0..12 give distances 0..6, which index all seven kRoundHalfWidth
    // entries.
    constexpr LONG middle = kMarkSize / 2;
    for (LONG row = 0; row < kMarkSize; ++row) {
        const LONG distance = row > middle ? row - middle : middle - row;
        const LONG half = kRoundHalfWidth[distance];
        const LONG y = top + row;
        FillWindowRectColor(dc, {middle - half, y, middle + half + 1, y + 1}, COLOR_WINDOW);
        // The outline: the whole top and bottom rows, else the pixels from
        // this row's end to where the next row outward ends, so that it closes.
        const LONG inner = distance == middle ? -1 : kRoundHalfWidth[distance + 1];
        // Example: row 0 has distance 6, half 2 and inner -1, so edge is 3. Both outline rects
        // then cover x 4..8, the whole top row. Where the next row outward is as wide (half 5,
        // inner 5), the max keeps one pixel.
        const LONG edge = std::max<LONG>(1, half - inner);
        FillWindowRectColor(dc, {middle - half, y, middle - half + edge, y + 1}, COLOR_BTNSHADOW);
        FillWindowRectColor(dc, {middle + half + 1 - edge, y, middle + half + 1, y + 1}, COLOR_BTNSHADOW);
        // The dot is drawn only within three rows of the middle: black when checked, gray when
        // indeterminate.
        if (check != BST_UNCHECKED && distance < LONG(std::size(kDotHalfWidth))) {
            const LONG dot = kDotHalfWidth[distance];
            FillWindowRectColor(dc, {middle - dot, y, middle + dot + 1, y + 1},
                                check == BST_CHECKED ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        }
    }
}

// A group box: a frame whose top line runs through the middle of the label.
// The label's background covers the line where the text is, with a pixel of
// room on either side, and leaves it whole elsewhere.
constexpr LONG kGroupLabelLeft = 8;

// Measures the label with DT_CALCRECT and frames the control from half the label's height down.
// Empty text is measured as one space, so the frame top sits where a text line would be centered.
// Example: a 16-pixel-high label puts the frame top at y 8.
void PaintGroupBox(HWND window, HDC dc, HBRUSH brush, int textColor)
{
    const std::u16string text = Peek(window)->text;
    RECT client{};
    GetClientRect(window, &client);
    RECT label{kGroupLabelLeft, 0, client.right - kGroupLabelLeft, 0};
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (font == nullptr) font = GetStockObject(DEFAULT_GUI_FONT);
    // The font is selected only for the measurement and restored before anything is drawn.
    const HGDIOBJ oldFont = SelectObject(dc, font);
    DrawTextW(dc, text.empty() ? u" " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()), &label,
              DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, oldFont);
    // A label longer than the control is cut to end 8 pixels before the right edge.
    label.right = std::min(label.right, client.right - kGroupLabelLeft);
    FrameWindowRect(dc, {0, label.bottom / 2, client.right, client.bottom}, COLOR_BTNSHADOW);
    if (text.empty()) return;
    // Covers the frame line under the text, one pixel wider than the text on each side, using the
    // control-color brush.
    FillWindowRect(dc, {label.left - 1, 0, label.right + 1, label.bottom}, brush);
    DrawWindowText(dc, window, text, label, DT_SINGLELINE, textColor);
}

// Owner-drawn buttons hand the whole paint to the parent. Other types take their brush from
// ControlColor: WM_CTLCOLORBTN for push types and WM_CTLCOLORSTATIC otherwise. They then draw a
// push button, a group box, or a check or radio mark followed by the text.
void PaintButton(HWND window, HDC dc)
{
    Window* w = Peek(window);
    const DWORD type = TypeOf(window);
    if (type == BS_OWNERDRAW) {
        SendDrawItem(window, dc, ODA_DRAWENTIRE);
        return;
    }
    const ButtonState& state = ButtonOf(window);
    RECT client{};
    GetClientRect(window, &client);
    const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX;
    HBRUSH brush = ControlColor(window, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, dc);
    // A group box's interior is not filled, so whatever lies beneath it shows through.
    if (type != BS_GROUPBOX) FillWindowRect(dc, client, brush);
    const int textColor = IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    if (push) {
        // The face is inset one pixel inside the outer frame. The frame uses the lighter shadow
        // while the button is pushed, and a default button gets a second dark frame just inside.
        FillWindowRectColor(dc, {1, 1, client.right - 1, client.bottom - 1}, COLOR_BTNFACE);
        FrameWindowRect(dc, client, state.pushed ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
        if (type == BS_DEFPUSHBUTTON)
            FrameWindowRect(dc, {1, 1, client.right - 1, client.bottom - 1}, COLOR_3DDKSHADOW);
        RECT text = client;
        // While pushed, the text moves one pixel down and right so that it looks pressed.
        if (state.pushed) text = {text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
        DrawWindowText(dc, window, w->text, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, textColor);
        if (state.focused) DrawFocus(dc, {3, 3, client.right - 3, client.bottom - 3});
        return;
    }
    if (type == BS_GROUPBOX) {
        PaintGroupBox(window, dc, brush, textColor);
        return;
    }
    // Check box or radio button: a 13-pixel box at the left, then the text.
    const LONG boxTop = (client.bottom - kMarkSize) / 2;
    if (IsRadio(type)) {
        PaintRoundBox(dc, boxTop, state.check);
    } else {
        const RECT box{0, boxTop, kMarkSize, boxTop + kMarkSize};
        FillWindowRectColor(dc, box, COLOR_WINDOW);
        FrameWindowRect(dc, box, COLOR_BTNSHADOW);
        if (state.check == BST_CHECKED) PaintCheckMark(dc, boxTop, COLOR_WINDOWTEXT);
        if (state.check == BST_INDETERMINATE) PaintCheckMark(dc, boxTop, COLOR_GRAYTEXT);
    }
    // The text starts at x 17, four pixels after the 13-pixel mark, and the focus rect starts one
    // pixel before the text.
    DrawWindowText(dc, window, w->text, {17, 0, client.right, client.bottom}, DT_VCENTER | DT_SINGLELINE, textColor);
    if (state.focused) DrawFocus(dc, {16, 0, client.right, client.bottom});
}

// What a click does before BN_CLICKED: auto buttons change their check.
void ApplyClick(HWND window)
{
    Window* w = Peek(window);
    const DWORD type = TypeOf(window);
    ButtonState& state = ButtonOf(window);
    if (type == BS_AUTOCHECKBOX) {
        // Goes through BM_SETCHECK so that the value is checked and the control repainted. Checked
        // becomes unchecked, and both unchecked and indeterminate become checked.
        SendMessageW(window, BM_SETCHECK, state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (type == BS_AUTO3STATE) {
        // Cycles 0 to 1 to 2 and back to 0.
        SendMessageW(window, BM_SETCHECK, (state.check + 1) % 3, 0);
    } else if (type == BS_AUTORADIOBUTTON && w != nullptr) {
        // Check this one and clear the other auto radio buttons of its group.
        for (HWND member : GroupOf(window)) {
            Window* other = Peek(member);
            // Only other BUTTON-class controls of type BS_AUTORADIOBUTTON are cleared; other
            // controls in the group are left alone.
            if (member != window && other != nullptr && other->windowClass->name == WC_BUTTON &&
                TypeOf(member) == BS_AUTORADIOBUTTON) {
                SendMessageW(member, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        // The window is looked up again because the messages sent to the other members run their
        // code before this point.
        if (Peek(window)) SendMessageW(window, BM_SETCHECK, BST_CHECKED, 0);
    }
    // BN_CLICKED is sent for every button type, after any check change, so the parent reads the
    // new state.
    if (Peek(window)) NotifyParent(window, BN_CLICKED);
}

// The point is client-relative and signed, so a pointer dragged above or left of the control is
// outside.
bool Inside(HWND window, LPARAM lParam)
{
    RECT client{};
    GetClientRect(window, &client);
    return Contains(client, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

}  // namespace

// A press is tracked in three steps. Button-down captures the mouse and sets pushed; mouse moves
// make pushed follow whether the pointer is inside; button-up releases the capture and clicks only
// if the button is still pushed and inside. The space key gives the same press and click through
// WM_KEYDOWN and WM_KEYUP.
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window Peek does not know gets 0 without default processing.
    if (Peek(window) == nullptr) return 0;
    ButtonState& state = ButtonOf(window);
    const DWORD type = TypeOf(window);
    switch (message) {
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW || type == BS_PUSHBOX)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    case WM_NCHITTEST:
        // Group boxes return HTTRANSPARENT, so mouse input goes to what lies beneath them.
        if (type == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProcW(window, message, wParam, lParam);
    case BM_GETCHECK:
        return IsCheckType(type) ? static_cast<LRESULT>(state.check) : 0;
    case BM_SETCHECK:
        if (IsCheckType(type)) {
            // Example: wParam 5 gives 2 (indeterminate) on BS_3STATE and 1 (checked) on a plain
            // check box.
            const WPARAM check = (type == BS_3STATE || type == BS_AUTO3STATE) ? std::min<WPARAM>(wParam, 2)
                                                                              : (wParam != 0 ? BST_CHECKED : 0);
            // The control repaints only when the value changes; the tab-stop rule below runs even
            // when it does not.
            if (check != state.check) {
                state.check = check;
                InvalidateRect(window, nullptr, FALSE);
            }
            // A checked radio button is its group's tab stop.
            if (IsRadio(type) && check == BST_CHECKED) Peek(window)->style |= WS_TABSTOP;
        }
        return 0;
    case BM_GETSTATE:
        // Combines the check value (0..2) with the BST_PUSHED and BST_FOCUS bits.
        return static_cast<LRESULT>(state.check) | (state.pushed ? BST_PUSHED : 0) | (state.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        if ((wParam != 0) != state.pushed) {
            state.pushed = wParam != 0;
            ShowStateChange(window, ODA_SELECT);
        }
        return 0;
    case BM_SETSTYLE: {
        Window* w = Peek(window);
        // Only the type bits are replaced; other style bits stay. A nonzero lParam repaints the
        // control with an erase.
        w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        if (lParam != 0) InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        // A disabled button ignores BM_CLICK. Otherwise the button is pressed and released at
        // client point (0,0), which is inside, so the normal click path runs; the window is
        // checked again between the two sends.
        if (!IsWindowEnabled(window)) return 0;
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        if (Peek(window)) SendMessageW(window, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_SETIMAGE: {
        const LPARAM old = state.image;
        state.image = lParam;
        InvalidateRect(window, nullptr, TRUE);
        // Returns the previous image, as BM_GETIMAGE would have.
        return old;
    }
    case BM_GETIMAGE:
        return state.image;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Group boxes ignore clicks. A double click is treated as one more press, since the class
        // has CS_DBLCLKS.
        if (type == BS_GROUPBOX) return 0;
        SetCapture(window);
        // The mouse is captured before the focus moves. Focus handlers can run here, so the window
        // is checked again before it is marked pushed.
        if (Peek(window) && GetFocus() != window) SetFocus(window);
        if (Peek(window) == nullptr) return 0;
        if (!ButtonOf(window).pushed) {
            ButtonOf(window).pushed = true;
            ShowStateChange(window, ODA_SELECT);
        }
        return 0;
    case WM_MOUSEMOVE:
        // Only a press this button captured is tracked, and pushed toggles as the pointer leaves
        // or re-enters.
        if (GetCapture() == window) {
            const bool inside = Inside(window, lParam);
            if (inside != state.pushed) {
                state.pushed = inside;
                ShowStateChange(window, ODA_SELECT);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != window) return 0;
        // The decision is taken before the capture is released. ReleaseCapture then sends
        // WM_CAPTURECHANGED, which finds pushed already false and does not repaint again.
        // BN_CLICKED is sent after the capture is gone.
        const bool click = state.pushed && Inside(window, lParam);
        if (state.pushed) {
            state.pushed = false;
            ShowStateChange(window, ODA_SELECT);
        }
        ReleaseCapture();
        if (click && Peek(window)) ApplyClick(window);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels the press without a click; lParam names the
        // window gaining the capture.
        if (state.pushed && reinterpret_cast<HWND>(lParam) != window) {
            state.pushed = false;
            ShowStateChange(window, ODA_SELECT);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX) {
            // Key repeats while the key is held do nothing, because pushed is already set.
            if (!state.pushed) {
                state.pushed = true;
                ShowStateChange(window, ODA_SELECT);
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYUP:
        // A click happens only if the button is still pushed, so losing the focus between key-down
        // and key-up cancels it.
        if (wParam == VK_SPACE && state.pushed) {
            state.pushed = false;
            ShowStateChange(window, ODA_SELECT);
            if (Peek(window)) ApplyClick(window);
        }
        return 0;
    case WM_CHAR:
        // Swallowed, so the space character does not reach default processing.
        return 0;
    case WM_SETFOCUS:
        state.focused = true;
        ShowStateChange(window, ODA_FOCUS);
        // BN_SETFOCUS goes to the parent only with BS_NOTIFY, after the focus is drawn.
        if (Peek(window) && (Peek(window)->style & BS_NOTIFY) != 0) NotifyParent(window, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state.focused = false;
        // A keyboard press is cancelled by losing the focus, but a mouse press that still holds
        // the capture continues.
        if (state.pushed && GetCapture() != window) state.pushed = false;
        ShowStateChange(window, ODA_FOCUS);
        if (Peek(window) && (Peek(window)->style & BS_NOTIFY) != 0) NotifyParent(window, BN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        // Background erasing is skipped; each paint path fills the client area itself.
        return 1;
    case WM_PAINT:
        return PaintWith(window, [&](HDC dc) { PaintButton(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The SS_TYPEMASK bits choose how the control paints: owner draw, a filled rect, a frame, a
// bitmap, an icon, or text. Bitmaps and icons come from the image slot, and an ownedBitmap is
// deleted on WM_NCDESTROY.
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Peek(window);
    if (w == nullptr) return 0;
    auto& state = StateOf<StaticState>(*w);
    const DWORD type = w->style & SS_TYPEMASK;
    switch (message) {
    case WM_NCHITTEST:
        // Statics let the mouse through to what lies below, unless they notify.
        if ((w->style & SS_NOTIFY) == 0) return HTTRANSPARENT;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        // Clicks are reported only with SS_NOTIFY, the same condition that makes the control
        // hit-testable.
        if ((w->style & SS_NOTIFY) != 0) NotifyParent(window, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if ((w->style & SS_NOTIFY) != 0) NotifyParent(window, STN_DBLCLK);
        return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
        const LPARAM old = state.image;
        // STM_SETICON carries the handle in wParam and STM_SETIMAGE in lParam. Both write the same
        // slot and return the previous value.
        state.image = message == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam;
        InvalidateRect(window, nullptr, TRUE);
        return old;
    }
    case STM_GETIMAGE:
    case STM_GETICON:
        return state.image;
    case WM_NCDESTROY:
        // The owned bitmap is deleted and the field cleared before default processing.
        if (state.ownedBitmap != nullptr) DeleteObject(state.ownedBitmap);
        state.ownedBitmap = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        // When there is nothing to repaint, nothing is drawn, but EndPaint still ends the paint.
        if (!IsEmpty(paint.rcPaint)) {
            RECT client{};
            GetClientRect(window, &client);
            if (type == SS_OWNERDRAW) {
                // The owner-draw item carries only the disabled flag, never selection or focus.
                DRAWITEMSTRUCT item{ODT_STATIC,
                                    static_cast<UINT>(w->id),
                                    0,
                                    ODA_DRAWENTIRE,
                                    IsWindowEnabled(window) ? 0u : ODS_DISABLED,
                                    window,
                                    dc,
                                    client,
                                    0};
                SendOwnerDraw(window, item);
            } else if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
                FillWindowRectColor(dc, client,
                                    type == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                                    : type == SS_GRAYRECT ? COLOR_BTNSHADOW
                                                          : COLOR_WINDOW);
            } else if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME ||
                       type == SS_ETCHEDFRAME || type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT) {
                // Every frame type, including the etched ones, is drawn as a one-color frame:
                // white for SS_WHITEFRAME, shadow otherwise.
                FrameWindowRect(dc, client, type == SS_WHITEFRAME ? COLOR_WINDOW : COLOR_BTNSHADOW);
            } else if (type == SS_BITMAP) {
                HBRUSH brush = ControlColor(window, WM_CTLCOLORSTATIC, dc);
                FillWindowRect(dc, client, brush);
                // The bitmap is drawn at the top-left corner, over the filled background.
                DrawBitmap(dc, reinterpret_cast<HBITMAP>(state.image), {0, 0});
            } else if (type == SS_ICON) {
                HBRUSH brush = ControlColor(window, WM_CTLCOLORSTATIC, dc);
                FillWindowRect(dc, client, brush);
                if (state.image != 0) DrawIcon(dc, 0, 0, reinterpret_cast<HICON>(state.image));
            } else {
                HBRUSH brush = ControlColor(window, WM_CTLCOLORSTATIC, dc);
                FillWindowRect(dc, client, brush);
                // Text word-wraps and is left-aligned by default. SS_CENTER and SS_RIGHT add
                // alignment.
                UINT format = DT_WORDBREAK;
                if (type == SS_CENTER) format |= DT_CENTER;
                if (type == SS_RIGHT) format |= DT_RIGHT;
                // This assignment comes after the alignment flags and replaces them, so these
                // types draw one unaligned line.
                if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format = DT_SINGLELINE;
                if ((w->style & SS_NOPREFIX) != 0) format |= DT_NOPREFIX;
                if ((w->style & SS_ENDELLIPSIS) != 0) format |= DT_END_ELLIPSIS;
                DrawWindowText(dc, window, w->text, client, format,
                               IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
            }
        }
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Only for a STATIC of bitmap or icon type: loads the resource with the given id into the control
// and sizes the control to the image unless SS_CENTERIMAGE is set. A failed load leaves the
// control unchanged.
void LoadStaticImage(HWND control, HINSTANCE instance, WORD id)
{
    Window* w = Peek(control);
    // The class name is compared upper-cased, so any spelling of "static" matches.
    if (w == nullptr || Upper(w->windowClass->name) != u"STATIC") return;
    const DWORD type = w->style & SS_TYPEMASK;
    if (type != SS_BITMAP && type != SS_ICON) return;
    SIZE size{};
    if (type == SS_BITMAP) {
        HBITMAP bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(id));
        if (bitmap == nullptr) return;
        BITMAP info{};
        // The control's size is taken from the loaded bitmap's width and height.
        GetObjectW(bitmap, sizeof info, &info);
        size = {info.bmWidth, info.bmHeight};
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        // Recorded after STM_SETIMAGE so that WM_NCDESTROY deletes it.
        if (auto* state = ControlOf<StaticState>(control)) state->ownedBitmap = bitmap;
    } else {
        HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(id));
        if (icon == nullptr) return;
        // Icons use the system icon size, not the icon's own size.
        size = {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
        SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
    // SWP_NOMOVE keeps the position; only the size changes.
    if ((w->style & SS_CENTERIMAGE) == 0)
        SetWindowPos(control, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}


// Creates a class record for each built-in control and the dialog class, and stores it under the
// upper-cased name with a fresh atom from state.nextAtom. Each record is marked global and system,
// then the common control classes are registered. Calling this again replaces the records in the
// map with new atoms.
void RegisterSystemClasses()
{
    State& state = GetState();
    struct Entry {
        const WCHAR* name;
        WNDPROC proc;
        UINT style;
        LPCWSTR cursor;
        int extra;
    };
    const Entry entries[] = {
        {WC_BUTTON, ButtonProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW, 0},
        {WC_STATIC, StaticProc, CS_PARENTDC, IDC_ARROW, 0},
        {WC_EDIT, EditProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM, 0},
        {WC_LISTBOX, ListBoxProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW, 0},
        {WC_COMBOBOX, ComboBoxProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW, 0},
        {WC_SCROLLBAR, ScrollBarProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW, 0},
        {WC_DIALOG, DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW, DLGWINDOWEXTRA},
        {WC_COMBOLBOX, DropListProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW, 0},
    };
    for (const Entry& entry : entries) {
        auto windowClass = std::make_shared<WindowClass>();
        windowClass->name = entry.name;
        windowClass->atom = state.nextAtom++;
        // Every built-in class gets CS_GLOBALCLASS on top of its own style.
        windowClass->style = entry.style | CS_GLOBALCLASS;
        windowClass->proc = entry.proc;
        windowClass->windowExtra = entry.extra;
        windowClass->cursor = LoadCursorW(nullptr, entry.cursor);
        windowClass->system = true;
        // The key is upper-cased, matching the upper-cased comparison LoadStaticImage makes.
        state.classes[Upper(entry.name)] = windowClass;
    }
    RegisterCommonControlClasses();
}

}  // namespace vexl::windows
