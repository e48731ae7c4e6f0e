// The trackbar: a thumb on a channel; it tells its parent what the user did
// with WM_HSCROLL or WM_VSCROLL.
#include "platform/commctrl.h"
#include "platform/gdi.h"

#include "platform/commctrl_host.h"
#include "comctl/controls.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace vexl::windows {
namespace {

constexpr LONG kThumbHalf = 5;

// ---- Trackbar ----------------------------------------------------------------

struct TrackbarState : ControlState {
    int min = 0;
    int max = 100;
    int pos = 0;
    int page = 20;
    int line = 1;
    bool tracking = false;
    bool keyMoved = false;
};

bool IsVerticalBar(HWND window)
{
    return (Peek(window)->style & TBS_VERT) != 0;
}

// The channel runs between the thumb's halves at both ends.
LONG ChannelLength(HWND window)
{
    const RECT client = ClientOf(window);
    const LONG length = IsVerticalBar(window) ? client.bottom : client.right;
    return std::max<LONG>(1, length - 2 * kThumbHalf);
}

LONG ThumbCentre(HWND window, const TrackbarState& s)
{
    const LONG span = std::max(1, s.max - s.min);
    return kThumbHalf + ChannelLength(window) * (s.pos - s.min) / span;
}

int PosAt(HWND window, const TrackbarState& s, LONG at)
{
    const LONG span = s.max - s.min;
    const LONG offset = std::clamp<LONG>(at - kThumbHalf, 0, ChannelLength(window));
    return s.min + static_cast<int>((offset * span + ChannelLength(window) / 2) / ChannelLength(window));
}

void SendTrack(HWND window, WORD code, int pos)
{
    Window* w = Peek(window);
    if (w == nullptr || w->parent == nullptr) return;
    const bool withPos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    SendMessageW(w->parent, IsVerticalBar(window) ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(code, withPos ? static_cast<WORD>(pos) : 0), reinterpret_cast<LPARAM>(window));
}

// Moves the thumb as the user did and tells the parent.
void MoveByUser(HWND window, WORD code, int pos)
{
    TrackbarState& s = StateOf<TrackbarState>(window);
    s.pos = std::clamp(pos, s.min, s.max);
    InvalidateRect(window, nullptr, TRUE);
    SendTrack(window, code, s.pos);
}

void PaintTrackbar(HWND window, HDC dc)
{
    const RECT client = ClientOf(window);
    FillWindowRect(dc, client, ControlColor(window, WM_CTLCOLORSTATIC, dc));
    const TrackbarState& s = StateOf<TrackbarState>(window);
    const LONG centre = ThumbCentre(window, s);
    if (IsVerticalBar(window)) {
        const LONG mid = client.right / 2;
        FrameWindowRect(dc, RECT{mid - 2, kThumbHalf, mid + 2, kThumbHalf + ChannelLength(window)}, COLOR_BTNSHADOW);
        FillWindowRectColor(dc, RECT{0, centre - kThumbHalf, client.right, centre + kThumbHalf}, COLOR_BTNFACE);
        FrameWindowRect(dc, RECT{0, centre - kThumbHalf, client.right, centre + kThumbHalf}, COLOR_BTNTEXT);
    } else {
        const LONG mid = client.bottom / 2;
        FrameWindowRect(dc, RECT{kThumbHalf, mid - 2, kThumbHalf + ChannelLength(window), mid + 2}, COLOR_BTNSHADOW);
        FillWindowRectColor(dc, RECT{centre - kThumbHalf, 0, centre + kThumbHalf, client.bottom}, COLOR_BTNFACE);
        FrameWindowRect(dc, RECT{centre - kThumbHalf, 0, centre + kThumbHalf, client.bottom}, COLOR_BTNTEXT);
    }
    if (GetFocus() == window) DrawFocus(dc, client);
}

}  // namespace

LRESULT TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Peek(window) == nullptr) return 0;
    TrackbarState& s = StateOf<TrackbarState>(window);
    auto redraw = [&](WPARAM flag) {
        if (flag) InvalidateRect(window, nullptr, TRUE);
    };
    switch (message) {
    case TBM_GETPOS:
        return s.pos;
    case TBM_GETRANGEMIN:
        return s.min;
    case TBM_GETRANGEMAX:
        return s.max;
    case TBM_SETPOS:
        s.pos = std::clamp(static_cast<int>(lParam), s.min, s.max);
        redraw(wParam);
        return 0;
    case TBM_SETRANGE:
        s.min = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        s.max = std::max(s.min, static_cast<int>(static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))));
        s.pos = std::clamp(s.pos, s.min, s.max);
        redraw(wParam);
        return 0;
    case TBM_SETRANGEMIN:
        s.min = std::min(static_cast<int>(lParam), s.max);
        s.pos = std::clamp(s.pos, s.min, s.max);
        redraw(wParam);
        return 0;
    case TBM_SETRANGEMAX:
        s.max = std::max(static_cast<int>(lParam), s.min);
        s.pos = std::clamp(s.pos, s.min, s.max);
        redraw(wParam);
        return 0;
    case TBM_SETPAGESIZE:
        return std::exchange(s.page, static_cast<int>(lParam));
    case TBM_GETPAGESIZE:
        return s.page;
    case TBM_SETLINESIZE:
        return std::exchange(s.line, static_cast<int>(lParam));
    case TBM_GETLINESIZE:
        return s.line;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(window);
        if (Peek(window) == nullptr) return 0;
        const LONG at = IsVerticalBar(window) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        const LONG centre = ThumbCentre(window, s);
        SetCapture(window);
        if (at >= centre - kThumbHalf && at < centre + kThumbHalf) {
            s.tracking = true;
        } else if (at < centre) {
            MoveByUser(window, TB_PAGEUP, s.pos - s.page);
        } else {
            MoveByUser(window, TB_PAGEDOWN, s.pos + s.page);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.tracking) {
            const LONG at = IsVerticalBar(window) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            const int pos = PosAt(window, s, at);
            if (pos != s.pos) MoveByUser(window, TB_THUMBTRACK, pos);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() != window) return 0;
        if (s.tracking) {
            s.tracking = false;
            SendTrack(window, TB_THUMBPOSITION, s.pos);
        }
        ReleaseCapture();
        if (Peek(window)) SendTrack(window, TB_ENDTRACK, 0);
        return 0;
    case WM_CAPTURECHANGED:
        s.tracking = false;
        return 0;
    case WM_KEYDOWN: {
        switch (static_cast<int>(wParam)) {
        case VK_LEFT:
        case VK_UP:
            MoveByUser(window, TB_LINEUP, s.pos - s.line);
            break;
        case VK_RIGHT:
        case VK_DOWN:
            MoveByUser(window, TB_LINEDOWN, s.pos + s.line);
            break;
        case VK_PRIOR:
            MoveByUser(window, TB_PAGEUP, s.pos - s.page);
            break;
        case VK_NEXT:
            MoveByUser(window, TB_PAGEDOWN, s.pos + s.page);
            break;
        case VK_HOME:
            MoveByUser(window, TB_TOP, s.min);
            break;
        case VK_END:
            MoveByUser(window, TB_BOTTOM, s.max);
            break;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
        }
        if (Peek(window)) StateOf<TrackbarState>(window).keyMoved = true;
        return 0;
    }
    case WM_KEYUP:
        if (!s.keyMoved) return DefWindowProcW(window, message, wParam, lParam);
        s.keyMoved = false;
        SendTrack(window, TB_ENDTRACK, 0);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(window, [&](HDC dc) { PaintTrackbar(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace vexl::windows
