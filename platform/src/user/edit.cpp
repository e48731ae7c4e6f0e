// The EDIT class: text with a selection and a caret, a limit, a password
// character, read-only and number styles, the clipboard commands, and
// EN_UPDATE / EN_CHANGE after every change. A multi-line edit with
// WS_VSCROLL scrolls its wrapped lines with a scroll bar inside its border.
#include "platform/clipboard.h"

#include "user/windows_state.h"

#include <algorithm>

namespace vexl::windows {

namespace {

// The limit every edit starts with, counted in UTF-16 code units of text.
constexpr std::size_t kDefaultLimit = 30000;
// The largest limit EM_SETLIMITTEXT stores; a request of zero also selects it.
constexpr std::size_t kMaximumLimit = 0x7FFFFFFE;

// Per-window edit state kept beside the Window's text; anchor and caret are offsets into that
// text, and the code here keeps both within its length.
struct EditState : ControlState {
    std::size_t anchor = 0;  // the selection is anchor..caret in either order
    std::size_t caret = 0;
    // Most code units the text may hold; ReplaceSelection trims insertions to stay within it,
    // while WM_SETTEXT does not check it.
    std::size_t limit = kDefaultLimit;
    // Zero shows the text as it is; any other character is drawn once per code unit and blocks
    // copying.
    WCHAR passwordChar = 0;
    // Set by every change through ReplaceSelection, cleared by WM_SETTEXT, and read or written
    // through EM_GETMODIFY and EM_SETMODIFY.
    bool modified = false;
    // Follows WM_SETFOCUS and WM_KILLFOCUS.
    bool focused = false;
    int topLine = 0;  // the first wrapped line a scrolling edit shows
};

// Returns the window's edit state through StateOf; the callback it passes gives an ES_PASSWORD
// edit '*' as its password character.
EditState& EditOf(Window& w)
{
    return StateOf<EditState>(w, [](const Window& window, EditState& state) {
        if ((window.style & ES_PASSWORD) != 0) state.passwordChar = u'*';
    });
}

// The selection bounds in ascending order, since the caret may lie before the anchor: anchor 5 and
// caret 2 give 2..5.
std::size_t SelStart(const EditState& s)
{
    return std::min(s.anchor, s.caret);
}

std::size_t SelEnd(const EditState& s)
{
    return std::max(s.anchor, s.caret);
}

// EN_UPDATE goes first; EN_CHANGE is sent only while Peek still finds the window after the parent
// has handled EN_UPDATE.
void NotifyChange(HWND window)
{
    NotifyParent(window, EN_UPDATE);
    if (Peek(window)) NotifyParent(window, EN_CHANGE);
}

// Replaces the selection with text, cut to what the limit leaves room for;
// false when nothing could change.
bool ReplaceSelection(HWND window, std::u16string text)
{
    Window* w = Peek(window);
    EditState& s = EditOf(*w);
    const std::size_t start = SelStart(s);
    const std::size_t end = SelEnd(s);
    // kept is what survives the replacement and room is what the limit leaves. Example: limit 10,
    // text of 8, selection 2..4 gives kept 6 and room 4, so inserting "abcdef" puts in "abcd" and
    // then sends EN_MAXTEXT.
    const std::size_t kept = w->text.size() - (end - start);
    const std::size_t room = s.limit > kept ? s.limit - kept : 0;
    bool cut = false;
    if (text.size() > room) {
        text.resize(room);
        cut = true;
    }
    // Nothing to delete and nothing left to insert, as when typing at the limit with no selection:
    // the text stays, but the parent still hears EN_MAXTEXT if input was dropped.
    if (text.empty() && start == end) {
        if (cut) NotifyParent(window, EN_MAXTEXT);
        return false;
    }
    w->text.replace(start, end - start, text);
    // The caret lands after the inserted text and the selection collapses there.
    s.anchor = s.caret = start + text.size();
    s.modified = true;
    InvalidateRect(window, nullptr, TRUE);
    NotifyChange(window);
    // EN_MAXTEXT follows the change notifications, and only while the window still exists after
    // them.
    if (cut && Peek(window)) NotifyParent(window, EN_MAXTEXT);
    return true;
}

// Folds only ASCII letters; 'a' (97) minus 32 is 'A' (65). Every other character passes unchanged.
WCHAR AdjustCase(const Window& w, WCHAR c)
{
    if ((w.style & ES_UPPERCASE) != 0 && c >= u'a' && c <= u'z') return static_cast<WCHAR>(c - 32);
    if ((w.style & ES_LOWERCASE) != 0 && c >= u'A' && c <= u'Z') return static_cast<WCHAR>(c + 32);
    return c;
}

void Paste(HWND window)
{
    Window* w = Peek(window);
    if ((w->style & ES_READONLY) != 0) return;
    // The edit reads the clipboard as any program does: not while another
    // window or program has it open.
    if (!OpenClipboard(window)) return;
    std::u16string text = ClipboardUnicodeText();
    CloseClipboard();
    // Anything after an embedded NUL is dropped.
    if (const auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    if ((w->style & ES_MULTILINE) == 0) {
        // A single line takes the clipboard up to its first line break.
        const auto lineEnd = text.find_first_of(u"\r\n");
        if (lineEnd != std::u16string::npos) text.resize(lineEnd);
    }
    for (auto& c : text) c = AdjustCase(*w, c);
    // An ES_NUMBER edit rejects the whole paste if any character is not an ASCII digit, so "12a"
    // inserts nothing rather than "12".
    if ((w->style & ES_NUMBER) != 0 &&
        std::any_of(text.begin(), text.end(), [](char16_t c) { return c < u'0' || c > u'9'; })) {
        return;
    }
    if (!text.empty()) ReplaceSelection(window, text);
}

void Copy(HWND window)
{
    Window* w = Peek(window);
    EditState& s = EditOf(*w);
    // Nothing is copied from a password edit or an empty selection, and the clipboard keeps what
    // it had.
    if (s.passwordChar != 0 || SelStart(s) == SelEnd(s)) return;
    if (!OpenClipboard(window)) return;
    SetClipboardUnicodeText(w->text.substr(SelStart(s), SelEnd(s) - SelStart(s)));
    CloseClipboard();
}

void Clear(HWND window)
{
    Window* w = Peek(window);
    EditState& s = EditOf(*w);
    // Read-only edits and empty selections are left alone, so WM_CUT on them only copies.
    if ((w->style & ES_READONLY) != 0 || SelStart(s) == SelEnd(s)) return;
    ReplaceSelection(window, u"");
}

void TypeCharacter(HWND window, WCHAR c)
{
    Window* w = Peek(window);
    EditState& s = EditOf(*w);
    // These control characters are handled before the read-only check, so a read-only edit still
    // selects all and copies; paste and cut go through messages whose handlers check ES_READONLY
    // themselves.
    switch (c) {
    case 0x01:  // Ctrl+A
        s.anchor = 0;
        s.caret = w->text.size();
        InvalidateRect(window, nullptr, FALSE);
        return;
    case 0x03:
        SendMessageW(window, WM_COPY, 0, 0);
        return;
    case 0x16:
        SendMessageW(window, WM_PASTE, 0, 0);
        return;
    case 0x18:
        SendMessageW(window, WM_CUT, 0, 0);
        return;
    default:
        break;
    }
    if ((w->style & ES_READONLY) != 0) return;
    // Backspace with no selection first widens the selection to the character before the caret and
    // then deletes it as a selection; at offset zero it does nothing.
    if (c == 0x08) {
        if (SelStart(s) == SelEnd(s)) {
            if (s.caret == 0) return;
            s.anchor = s.caret - 1;
        }
        ReplaceSelection(window, u"");
        return;
    }
    // Enter in a multi-line edit inserts CR LF as one replacement; in a single-line edit it
    // reaches the control-character check below and is dropped.
    if (c == u'\r' && (w->style & ES_MULTILINE) != 0) {
        ReplaceSelection(window, u"\r\n");
        return;
    }
    if (c < 0x20) return;
    if ((w->style & ES_NUMBER) != 0 && (c < u'0' || c > u'9')) return;
    ReplaceSelection(window, std::u16string(1, AdjustCase(*w, c)));
}

// Clamps the caret to the text, so callers may pass caret + 1 at the end; without extend the
// selection collapses onto the caret.
void MoveCaret(HWND window, std::size_t to, bool extend)
{
    Window* w = Peek(window);
    EditState& s = EditOf(*w);
    s.caret = std::min(to, w->text.size());
    if (!extend) s.anchor = s.caret;
    InvalidateRect(window, nullptr, FALSE);
}

// ---- vertical scrolling of a multi-line edit ----

constexpr UINT kMultiLineFormat = DT_WORDBREAK | DT_NOPREFIX;

// ScrollTo changes topLine only for an edit with both styles.
bool ScrollsVertically(const Window& w)
{
    return (w.style & ES_MULTILINE) != 0 && (w.style & WS_VSCROLL) != 0;
}

// Where the text is drawn: inside the border, left of the scroll bar.
RECT TextArea(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    // Two pixels of space on each side; a border takes one more pixel at top and bottom, matching
    // the frame Paint draws.
    RECT area{client.left + 2, client.top, client.right - 2, client.bottom};
    const Window* w = Peek(window);
    if ((w->style & WS_BORDER) != 0 || (w->exStyle & WS_EX_CLIENTEDGE) != 0) {
        area.top += 1;
        area.bottom -= 1;
    }
    // The text stops one pixel left of the bar, but the area never gets a negative width.
    if (ScrollsVertically(*w)) area.right = std::max(area.left, InnerVerticalBarRect(window).left - 1);
    return area;
}

// The edit's wrapped lines: how many, how many fit, the first shown.
InnerScroll LinesOf(HWND window)
{
    Window* w = Peek(window);
    const RECT area = TextArea(window);
    // Wrapped with the same format Paint uses for multi-line text, so the counted lines match the
    // drawn ones.
    const TextBlock block = MeasureWindowText(window, w->text, area.right - area.left, kMultiLineFormat);
    // Lines are the wrapped height over one line's height: 5 lines of 16 pixels measure 80, giving
    // 5. The visible count is whole lines that fit, at least one.
    const int total = block.height / block.lineHeight;
    const int visible = std::max(1, static_cast<int>((area.bottom - area.top) / block.lineHeight));
    return {total, visible, EditOf(*w).topLine};
}

int LineHeightOf(HWND window)
{
    // Measuring empty text skips the layout and yields only the font's line height.
    return MeasureWindowText(window, u"", 1, kMultiLineFormat).lineHeight;
}

// Shows the lines from top on (within the text); true when they moved.
bool ScrollTo(HWND window, int top)
{
    Window* w = Peek(window);
    if (!ScrollsVertically(*w)) return false;
    EditState& s = EditOf(*w);
    top = std::clamp(top, 0, LastTopOf(LinesOf(window)));
    if (top == s.topLine) return false;
    s.topLine = top;
    InvalidateRect(window, nullptr, TRUE);
    return true;
}

bool ScrollBy(HWND window, int lines)
{
    return ScrollTo(window, EditOf(*Peek(window)).topLine + lines);
}

// Maps scroll-bar codes to moves of one line, one page of visible lines, or either end; SB_BOTTOM
// asks for the total and lets ScrollTo's clamp settle on the last top. Other codes change nothing.
void ScrollWithCode(HWND window, WORD code)
{
    const InnerScroll lines = LinesOf(window);
    switch (code) {
    case SB_LINEUP:
        ScrollBy(window, -1);
        break;
    case SB_LINEDOWN:
        ScrollBy(window, 1);
        break;
    case SB_PAGEUP:
        ScrollBy(window, -lines.visible);
        break;
    case SB_PAGEDOWN:
        ScrollBy(window, lines.visible);
        break;
    case SB_TOP:
        ScrollTo(window, 0);
        break;
    case SB_BOTTOM:
        ScrollTo(window, lines.total);
        break;
    default:
        break;
    }
}

void Paint(HWND window, HDC dc)
{
    Window* w = Peek(window);
    EditState& s = EditOf(*w);
    RECT client{};
    GetClientRect(window, &client);
    // Disabled or read-only edits ask for their colors with WM_CTLCOLORSTATIC, others with
    // WM_CTLCOLOREDIT.
    const bool plain = IsWindowEnabled(window) && (w->style & ES_READONLY) == 0;
    HBRUSH brush = ControlColor(window, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, dc);
    FillWindowRect(dc, client, brush);
    // A password edit draws one password character per code unit, so the length shows but not the
    // text.
    std::u16string shown = s.passwordChar != 0 ? std::u16string(w->text.size(), s.passwordChar) : w->text;
    UINT format = (w->style & ES_MULTILINE) != 0 ? DT_WORDBREAK : DT_VCENTER | DT_SINGLELINE;
    if ((w->style & ES_CENTER) != 0) format |= DT_CENTER;
    if ((w->style & ES_RIGHT) != 0) format |= DT_RIGHT;
    // No frame around the window: a bordered edit draws its edge inside.
    if ((w->style & WS_BORDER) != 0 || (w->exStyle & WS_EX_CLIENTEDGE) != 0)
        FrameWindowRect(dc, client, COLOR_BTNSHADOW);
    const int textColor = IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
    // An edit that does not scroll draws all its text once, inset two pixels on each side.
    if (!ScrollsVertically(*w)) {
        DrawWindowText(dc, window, shown, {client.left + 2, client.top, client.right - 2, client.bottom},
                       format | DT_NOPREFIX, textColor);
        return;
    }
    // The lines above the first shown are drawn above the text area, where
    // the DC's clip keeps them off.
    const InnerScroll lines = LinesOf(window);
    // The text may have changed since the last scroll, so topLine is clamped again before drawing.
    s.topLine = std::clamp(s.topLine, 0, LastTopOf(lines));
    const RECT area = TextArea(window);
    // The DC's current clip is saved so narrowing it to the text area can be undone; when it had
    // none, the clip is removed afterwards.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = GetClipRgn(dc, saved) == 1;
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    // With topLine 3 and 16-pixel lines the text starts 48 pixels above the area.
    const LONG shift = static_cast<LONG>(s.topLine) * LineHeightOf(window);
    DrawWindowText(dc, window, shown, {area.left, area.top - shift, area.right, area.bottom},
                   format | DT_NOPREFIX, textColor);
    SelectClipRgn(dc, hadClip ? saved : nullptr);
    DeleteObject(saved);
    // Painted after the clip is restored, so the bar shows outside the text area.
    PaintInnerVerticalBar(window, dc, {lines.total, lines.visible, s.topLine});
}

}  // namespace

// Window procedure for edit windows; it returns zero for handles Peek does not find.
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Peek(window);
    if (w == nullptr) return 0;
    EditState& s = EditOf(*w);
    switch (message) {
    case WM_GETDLGCODE: {
        // The edit takes typed characters and arrow keys and handles selection itself; Enter is
        // claimed only by a multi-line ES_WANTRETURN edit.
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if ((w->style & ES_MULTILINE) != 0 && msg != nullptr && msg->message == WM_KEYDOWN &&
            msg->wParam == static_cast<WPARAM>(VK_RETURN) && (w->style & ES_WANTRETURN) != 0) {
            code |= DLGC_WANTMESSAGE;
        }
        return code;
    }
    case WM_SETTEXT: {
        const auto text = reinterpret_cast<LPCWSTR>(lParam);
        // A null text empties the edit. Caret, selection, scroll and modified flag all reset, the
        // limit is not applied, and only a single-line edit notifies the parent.
        w->text = text != nullptr ? std::u16string(text) : std::u16string();
        s.anchor = s.caret = 0;
        s.modified = false;
        s.topLine = 0;
        InvalidateRect(window, nullptr, TRUE);
        if ((w->style & ES_MULTILINE) == 0) NotifyChange(window);
        return TRUE;
    }
    case WM_CHAR:
        TypeCharacter(window, static_cast<WCHAR>(wParam));
        return 0;
    case WM_KEYDOWN: {
        // Shift held as the key goes down extends the selection from the anchor.
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        switch (static_cast<int>(wParam)) {
        case VK_LEFT:
            MoveCaret(window, s.caret == 0 ? 0 : s.caret - 1, shift);
            return 0;
        case VK_RIGHT:
            // MoveCaret clamps, so at the end of the text the caret stays.
            MoveCaret(window, s.caret + 1, shift);
            return 0;
        case VK_HOME:
            MoveCaret(window, 0, shift);
            return 0;
        case VK_END:
            MoveCaret(window, w->text.size(), shift);
            return 0;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
            // In a scrolling edit up and down move one line and Page Up and Page Down a page of
            // visible lines; the caret does not move.
            if (ScrollsVertically(*w)) {
                const int page = LinesOf(window).visible;
                const auto key = static_cast<int>(wParam);
                ScrollBy(window, key == VK_UP ? -1 : key == VK_DOWN ? 1 : key == VK_PRIOR ? -page : page);
            }
            return 0;
        case VK_DELETE:
            if ((w->style & ES_READONLY) != 0) return 0;
            // Delete with no selection selects the character after the caret; at the end of the
            // text it does nothing.
            if (SelStart(s) == SelEnd(s)) {
                if (s.caret >= w->text.size()) return 0;
                s.anchor = s.caret + 1;
            }
            ReplaceSelection(window, u"");
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
        }
    }
    case EM_GETSEL: {
        // The full offsets go through the DWORD pointers; the return packs each one clamped to
        // 0xFFFF, so only the pointers are exact past 65535.
        if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelStart(s));
        if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelEnd(s));
        return MAKELONG(static_cast<WORD>(std::min<std::size_t>(SelStart(s), 0xFFFF)),
                        static_cast<WORD>(std::min<std::size_t>(SelEnd(s), 0xFFFF)));
    }
    case EM_SETSEL: {
        // Going through int makes -1 sent as WPARAM negative: a negative start drops the
        // selection, a negative end selects to the end of the text, and other values are clamped
        // to the length.
        const auto start = static_cast<LONG_PTR>(static_cast<int>(wParam));
        const auto end = static_cast<LONG_PTR>(static_cast<int>(lParam));
        const std::size_t length = w->text.size();
        if (start < 0) {
            s.anchor = s.caret;  // no selection, the caret stays
        } else {
            s.anchor = std::min(static_cast<std::size_t>(start), length);
            s.caret = end < 0 ? length : std::min(static_cast<std::size_t>(end), length);
        }
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case EM_REPLACESEL: {
        const auto text = reinterpret_cast<LPCWSTR>(lParam);
        // Takes the same limit trimming and notifications as typing; ES_READONLY is not checked
        // here.
        ReplaceSelection(window, text != nullptr ? std::u16string(text) : std::u16string());
        return 0;
    }
    case EM_SETLIMITTEXT:
        // Both 0 and anything above 0x7FFFFFFE store 0x7FFFFFFE; text already longer than a new
        // limit stays.
        s.limit = wParam == 0 ? kMaximumLimit : std::min<std::size_t>(wParam, kMaximumLimit);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s.limit);
    case EM_SETPASSWORDCHAR:
        s.passwordChar = static_cast<WCHAR>(wParam);
        // The ES_PASSWORD style follows the character, so zero also turns the style off.
        if (wParam == 0) {
            w->style &= ~ES_PASSWORD;
        } else {
            w->style |= ES_PASSWORD;
        }
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return s.passwordChar;
    case EM_GETMODIFY:
        return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        s.modified = wParam != 0;
        return 0;
    case EM_SETREADONLY:
        if (wParam != 0) {
            w->style |= ES_READONLY;
        } else {
            w->style &= ~ES_READONLY;
        }
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case EM_GETLINECOUNT: {
        if ((w->style & ES_MULTILINE) == 0) return 1;
        // A multi-line edit reports its wrapped line count, at least one even when empty.
        return std::max(1, LinesOf(window).total);
    }
    case EM_CANUNDO:
        return FALSE;
    case EM_UNDO:
        return FALSE;
    case EM_EMPTYUNDOBUFFER:
        return 0;
    case EM_SCROLLCARET:
        return TRUE;
    case EM_GETRECT:
        // Reports the whole client area, not the narrower text area.
        if (lParam != 0) GetClientRect(window, reinterpret_cast<LPRECT>(lParam));
        return 0;
    case WM_PASTE:
        Paste(window);
        return 0;
    case WM_COPY:
        Copy(window);
        return 0;
    case WM_CUT:
        Copy(window);
        // Cut is a copy followed by a clear, the clear only while the window still exists; Clear
        // skips read-only edits, so cutting there only copies.
        if (Peek(window)) Clear(window);
        return 0;
    case WM_CLEAR:
        Clear(window);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // A press on the inner bar scrolls by the part hit and neither focuses nor moves the
        // caret.
        if (ScrollsVertically(*w) && Contains(InnerVerticalBarRect(window), point)) {
            ScrollTo(window, ClickInnerVerticalBar(window, point, LinesOf(window)));
            return 0;
        }
        // Any other press focuses the edit and puts the caret at the end of the text; the window
        // is looked up again after SetFocus has run the focus handlers.
        if (GetFocus() != window) SetFocus(window);
        if (Peek(window)) MoveCaret(window, Peek(window)->text.size(), false);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (!ScrollsVertically(*w)) return DefWindowProcW(window, message, wParam, lParam);
        // Each WHEEL_DELTA step scrolls three lines against the wheel's sign: +120 scrolls up 3,
        // -240 down 6.
        ScrollBy(window, -3 * static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA);
        return 0;
    case WM_VSCROLL:
        ScrollWithCode(window, LOWORD(wParam));
        return 0;
    case EM_LINESCROLL:
        // The line count comes from lParam; wParam is not read.
        ScrollBy(window, static_cast<int>(lParam));
        return TRUE;
    case EM_GETFIRSTVISIBLELINE:
        return ScrollsVertically(*w) ? s.topLine : 0;
    case WM_SETFOCUS:
        s.focused = true;
        InvalidateRect(window, nullptr, FALSE);
        NotifyParent(window, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        InvalidateRect(window, nullptr, FALSE);
        NotifyParent(window, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing is skipped.
        return 1;
    case WM_PAINT:
        return PaintWith(window, [&](HDC dc) { Paint(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace vexl::windows
