// The SCROLLBAR class and the scroll functions: range, page and position,
// disabled arrows, and the WM_VSCROLL / WM_HSCROLL a click sends the parent.
// The scroll bars of a window's own frame only keep their numbers (a window
// has no frame to draw them in).
#include "user/windows_state.h"

#include <algorithm>
#include <map>

namespace vexl::windows {

namespace {

// Numbers of one bar: a SCROLLBAR control keeps its own through StateOf, while a window's frame
// bars live in FrameBars. `pressed` is set at a button-down and cleared at the button-up or when
// capture moves away.
struct ScrollState : ControlState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT disabledArrows = ESB_ENABLE_BOTH;
    WORD pressedCode = SB_ENDSCROLL;  // sent at the button-up that ends a press
    bool pressed = false;
};

// Frame bars keyed by window and SB_HORZ or SB_VERT. BarOf creates an entry with the defaults
// (range 0 to 100, no page) the first time a bar is asked for, and ForgetFrameBars drops both of a
// window's entries.
std::map<std::pair<HWND, int>, ScrollState>& FrameBars()
{
    static std::map<std::pair<HWND, int>, ScrollState> bars;
    return bars;
}

ScrollState& ScrollOf(HWND window)
{
    return StateOf<ScrollState>(window);
}

bool IsVertical(HWND window)
{
    return (Peek(window)->style & SBS_VERT) != 0;
}

// Highest position the page allows, never below min. For example, range 0..100 with page 10 gives
// 100 - 9 = 91; page 0 or 1 gives the max, 100.
int MaxPos(const ScrollState& s)
{
    return std::max(s.min, s.max - std::max(0, static_cast<int>(s.page) - 1));
}

int Clamp(const ScrollState& s, int pos)
{
    return std::clamp(pos, s.min, MaxPos(s));
}

// Order matters. The range is applied first, then the page is capped at the range's size (range
// 0..9 with nPage 20 keeps 10), then the position. The position is clamped even without SIF_POS,
// so a narrower range or a bigger page pulls it back in.
int ApplyInfo(ScrollState& s, const SCROLLINFO& info)
{
    if ((info.fMask & SIF_RANGE) != 0) {
        s.min = info.nMin;
        s.max = std::max(info.nMin, info.nMax);
    }
    if ((info.fMask & SIF_PAGE) != 0) s.page = std::min<UINT>(info.nPage, static_cast<UINT>(s.max - s.min + 1));
    if ((info.fMask & SIF_POS) != 0) s.pos = info.nPos;
    s.pos = Clamp(s, s.pos);
    return s.pos;
}

// Only the fields named in fMask are written; the caller's other fields are left as they were.
void FillInfo(const ScrollState& s, SCROLLINFO& info)
{
    if ((info.fMask & SIF_RANGE) != 0) {
        info.nMin = s.min;
        info.nMax = s.max;
    }
    if ((info.fMask & SIF_PAGE) != 0) info.nPage = s.page;
    if ((info.fMask & SIF_POS) != 0) info.nPos = s.pos;
    if ((info.fMask & SIF_TRACKPOS) != 0) info.nTrackPos = s.trackPos;
}

// The arrows are squares at the ends; the thumb sits in the track between.
struct Parts {
    LONG length;
    LONG arrow;
    LONG thumbStart;
    LONG thumbEnd;
};

// Worked example for a vertical bar 17 wide and 100 tall, range 0..100, page 10, pos 45. The arrow
// is min(17, 50) = 17 and the track is 66. The thumb is max(8, 66*10/101 = 6) = 8, and travel is
// 91. The start is 17 + 58*45/91 = 45, so the thumb spans 45..53. With no page the thumb is as
// long as the bar is broad.
Parts PartsOf(HWND window)
{
    const ScrollState& s = ScrollOf(window);
    RECT client{};
    GetClientRect(window, &client);
    const bool vertical = IsVertical(window);
    const LONG length = vertical ? client.bottom : client.right;
    const LONG breadth = vertical ? client.right : client.bottom;
    const LONG arrow = std::min(breadth, length / 2);
    const LONG track = std::max<LONG>(0, length - 2 * arrow);
    const LONG range = s.max - s.min + 1;
    LONG thumb = s.page > 0 ? std::max<LONG>(8, track * static_cast<LONG>(s.page) / std::max<LONG>(1, range)) : breadth;
    thumb = std::min(thumb, track);
    const LONG travel = std::max<LONG>(1, MaxPos(s) - s.min);
    const LONG start = arrow + (track - thumb) * (s.pos - s.min) / travel;
    return {length, arrow, start, start + thumb};
}

// The code goes in the low word and the position, cut to 16 bits, in the high word; lParam names
// the bar. A bar without a parent sends nothing.
void SendScroll(HWND window, WORD code, int pos)
{
    Window* w = Peek(window);
    if (w == nullptr || w->parent == nullptr) return;
    SendMessageW(w->parent, IsVertical(window) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(window));
}

// Fills the whole client area with the parent's control brush first, which is why WM_ERASEBKGND
// can do nothing.
void Paint(HWND window, HDC dc)
{
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH brush = ControlColor(window, WM_CTLCOLORSCROLLBAR, dc);
    FillWindowRect(dc, client, brush);
    const Parts parts = PartsOf(window);
    const bool vertical = IsVertical(window);
    auto along = [&](LONG from, LONG to) {
        return vertical ? RECT{0, from, client.right, to} : RECT{from, 0, to, client.bottom};
    };
    const ScrollState& s = ScrollOf(window);
    const bool enabled = IsWindowEnabled(window) != FALSE;
    // The arrow buttons are raised, each with its arrow mark, grey while
    // the arrow is disabled; the thumb is raised too.
    const auto arrowButton = [&](const RECT& button, ArrowDirection direction, bool on) {
        FillWindowRectColor(dc, button, COLOR_BTNFACE);
        DrawRaisedEdge(dc, button);
        DrawArrowMark(dc, button, direction, on ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    };
    arrowButton(along(0, parts.arrow), vertical ? ArrowDirection::Up : ArrowDirection::Left,
                enabled && (s.disabledArrows & ESB_DISABLE_LTUP) == 0);
    arrowButton(along(parts.length - parts.arrow, parts.length), vertical ? ArrowDirection::Down : ArrowDirection::Right,
                enabled && (s.disabledArrows & ESB_DISABLE_RTDN) == 0);
    // No thumb is drawn while the bar is disabled, while both arrows are off, or when the track is
    // too short to hold one.
    if (enabled && s.disabledArrows != ESB_DISABLE_BOTH && parts.thumbEnd > parts.thumbStart) {
        FillWindowRectColor(dc, along(parts.thumbStart, parts.thumbEnd), COLOR_BTNFACE);
        DrawRaisedEdge(dc, along(parts.thumbStart, parts.thumbEnd));
    }
}

}  // namespace

// The bar never moves itself. Clicks and keys only report codes to the parent, with position 0,
// and the parent has to set the new position.
LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Peek(window) == nullptr) return 0;
    ScrollState& s = ScrollOf(window);
    switch (message) {
    case SBM_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        // A null SCROLLINFO changes nothing and returns the current position.
        if (info == nullptr) return s.pos;
        const int pos = ApplyInfo(s, *info);
        // wParam carries SetScrollInfo's redraw flag.
        if (wParam != 0) InvalidateRect(window, nullptr, TRUE);
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (info == nullptr) return FALSE;
        FillInfo(s, *info);
        return TRUE;
    }
    case SBM_SETPOS: {
        const int old = s.pos;
        s.pos = Clamp(s, static_cast<int>(wParam));
        if (lParam != 0) InvalidateRect(window, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS:
        return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int old = s.pos;
        s.min = static_cast<int>(wParam);
        // A max below the new min is raised to it, so the range always holds at least one
        // position.
        s.max = std::max(s.min, static_cast<int>(lParam));
        s.pos = Clamp(s, s.pos);
        if (message == SBM_SETRANGEREDRAW) InvalidateRect(window, nullptr, TRUE);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam != 0) *reinterpret_cast<int*>(wParam) = s.min;
        if (lParam != 0) *reinterpret_cast<int*>(lParam) = s.max;
        return 0;
    case SBM_ENABLE_ARROWS:
        // Only the two arrow bits are kept; any other bits are dropped.
        s.disabledArrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const Parts parts = PartsOf(window);
        const LONG at = IsVertical(window) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        WORD code = SB_ENDSCROLL;
        // The arrows are tested before the track, so a click in an arrow never counts as paging. A
        // click on the thumb, or on a disabled arrow, keeps SB_ENDSCROLL, so nothing is sent at
        // the press. Capture is still taken so that the button-up ends the press.
        if (at < parts.arrow) {
            if ((s.disabledArrows & ESB_DISABLE_LTUP) == 0) code = SB_LINEUP;
        } else if (at >= parts.length - parts.arrow) {
            if ((s.disabledArrows & ESB_DISABLE_RTDN) == 0) code = SB_LINEDOWN;
        } else if (at < parts.thumbStart) {
            code = SB_PAGEUP;
        } else if (at >= parts.thumbEnd) {
            code = SB_PAGEDOWN;
        }
        SetCapture(window);
        // Taking capture can send messages, so the window is checked again and its state fetched
        // afresh instead of through `s`.
        if (Peek(window) == nullptr) return 0;
        ScrollOf(window).pressed = true;
        if (code != SB_ENDSCROLL) SendScroll(window, code, 0);
        return 0;
    }
    case WM_LBUTTONUP:
        // A button-up without a press started here (capture taken elsewhere) sends nothing.
        if (!s.pressed) return 0;
        s.pressed = false;
        if (GetCapture() == window) ReleaseCapture();
        if (Peek(window)) SendScroll(window, SB_ENDSCROLL, 0);
        return 0;
    case WM_CAPTURECHANGED:
        s.pressed = false;
        return 0;
    case WM_KEYDOWN: {
        WORD code = SB_ENDSCROLL;
        switch (static_cast<int>(wParam)) {
        case VK_UP:
        case VK_LEFT:
            code = SB_LINEUP;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
        }
        // One key press is a whole scroll, one step followed by SB_ENDSCROLL. The end is skipped
        // if the parent destroyed the bar while handling the step.
        SendScroll(window, code, 0);
        if (Peek(window)) SendScroll(window, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_GETDLGCODE:
        // Asks a dialog to leave the arrow keys to the bar rather than use them to move between
        // controls.
        return DLGC_WANTARROWS;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(window, [&](HDC dc) { Paint(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void ForgetFrameBars(HWND window)
{
    auto& bars = FrameBars();
    bars.erase({window, SB_HORZ});
    bars.erase({window, SB_VERT});
}

}  // namespace vexl::windows

using namespace vexl::windows;

namespace {

// The state behind a bar of the scroll functions, or null.
ScrollState* BarOf(HWND window, int bar)
{
    // Find rejects windows that no longer exist. SB_CTL is accepted only for a SCROLLBAR-class
    // window. Any bar value other than SB_CTL, SB_HORZ or SB_VERT yields null.
    if (Find(window) == nullptr) return nullptr;
    if (bar == SB_CTL) {
        Window* w = Peek(window);
        if (w->windowClass->name != WC_SCROLLBAR) return nullptr;
        return &ScrollOf(window);
    }
    if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
    return &FrameBars()[{window, bar}];
}

}  // namespace

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    // A control's bar goes through its messages so that the redraw flag repaints it. SB_CTL on a
    // window that is not a scroll bar reaches BarOf and returns 0.
    if (bar == SB_CTL && Peek(window) != nullptr) {
        return static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    }
    ScrollState* s = BarOf(window, bar);
    if (s == nullptr || info == nullptr) return 0;
    return ApplyInfo(*s, *info);
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
    if (bar == SB_CTL && Peek(window) != nullptr) {
        return SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0 ? TRUE : FALSE;
    }
    ScrollState* s = BarOf(window, bar);
    if (s == nullptr || info == nullptr) return FALSE;
    FillInfo(*s, *info);
    return TRUE;
}

// For a frame bar the redraw flag is ignored, since no frame is drawn. The old position is
// returned.
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw)
{
    if (bar == SB_CTL && Peek(window) != nullptr) {
        return static_cast<int>(SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
    }
    ScrollState* s = BarOf(window, bar);
    if (s == nullptr) return 0;
    const int old = s->pos;
    s->pos = Clamp(*s, pos);
    return old;
}

int GetScrollPos(HWND window, int bar)
{
    if (bar == SB_CTL && Peek(window) != nullptr) return static_cast<int>(SendMessageW(window, SBM_GETPOS, 0, 0));
    ScrollState* s = BarOf(window, bar);
    return s != nullptr ? s->pos : 0;
}

// For a control, redraw picks SBM_SETRANGEREDRAW over SBM_SETRANGE. For a frame bar the position
// is clamped into the new range here just as the control does it.
BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw)
{
    if (bar == SB_CTL && Peek(window) != nullptr) {
        SendMessageW(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
        return TRUE;
    }
    ScrollState* s = BarOf(window, bar);
    if (s == nullptr) return FALSE;
    s->min = minPos;
    s->max = std::max(minPos, maxPos);
    s->pos = Clamp(*s, s->pos);
    return TRUE;
}

// A frame bar only records the arrows; any bits outside ESB_DISABLE_BOTH are dropped.
BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows)
{
    if (bar == SB_CTL && Peek(window) != nullptr) {
        return SendMessageW(window, SBM_ENABLE_ARROWS, arrows, 0) != 0 ? TRUE : FALSE;
    }
    ScrollState* s = BarOf(window, static_cast<int>(bar));
    if (s == nullptr) return FALSE;
    s->disabledArrows = arrows & ESB_DISABLE_BOTH;
    return TRUE;
}
