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

// Half the thumb's length along the channel; the channel starts and ends this far in, so a thumb
// centred at min or max still lies wholly inside the client area.
constexpr LONG kThumbHalf = 5;
// A tick mark is 3 pixels long, a pixel away from the thumb.
constexpr LONG kTickLength = 3;
// The room one side's marks take across the bar: the mark itself and the one-pixel gap.
constexpr LONG kTickRoom = kTickLength + 1;

// ---- Trackbar ----------------------------------------------------------------

struct TrackbarState : ControlState {
    // Every setter below keeps min <= max and clamps pos into [min, max].
    int min = 0;
    int max = 100;
    int pos = 0;
    // The steps for a page move (click beside the thumb, Page Up or Page Down) and for a line move
    // (arrow keys); TBM_SETPAGESIZE and TBM_SETLINESIZE store them unchecked.
    int page = 20;
    int line = 1;
    int tickFrequency = 1;
    // Kept ascending: TBM_SETTIC inserts in order and PlaceAutoTicks fills in rising order.
    std::vector<int> ticks;  // the marks between the two ends, as positions
    // True only while the thumb is dragged with the button down; button up and loss of capture
    // clear it.
    bool tracking = false;
    // Set when a key moved the thumb, so that the key's release sends a single TB_ENDTRACK.
    bool keyMoved = false;
};

bool IsVerticalBar(HWND window)
{
    return (Peek(window)->style & TBS_VERT) != 0;
}

bool HasTicks(HWND window)
{
    return (Peek(window)->style & TBS_NOTICKS) == 0;
}

// With TBS_AUTOTICKS the marks between the ends follow the range and the
// frequency; any mark set before is dropped.
void PlaceAutoTicks(HWND window, TrackbarState& s)
{
    // Without TBS_AUTOTICKS the stored marks, including those set with TBM_SETTIC, stay as they
    // are.
    if ((Peek(window)->style & TBS_AUTOTICKS) == 0) return;
    s.ticks.clear();
    const int step = std::max(1, s.tickFrequency);
    // Counting in long long keeps at + step from overflowing int near the top of the range; for
    // example, min 0, max 10 and frequency 3 give marks 3, 6 and 9, never the ends themselves.
    for (long long at = static_cast<long long>(s.min) + step; at < s.max; at += step)
        s.ticks.push_back(static_cast<int>(at));
}

// The room the marks take before and after the thumb, across the channel.
std::pair<LONG, LONG> TickRoom(HWND window)
{
    if (!HasTicks(window)) return {0, 0};
    const DWORD style = Peek(window)->style;
    // TBS_BOTH reserves room on both sides; otherwise TBS_TOP puts the marks before the thumb and
    // any other style puts them after it.
    if (style & TBS_BOTH) return {kTickRoom, kTickRoom};
    return (style & TBS_TOP) ? std::pair<LONG, LONG>{kTickRoom, 0} : std::pair<LONG, LONG>{0, kTickRoom};
}

// The channel runs between the thumb's halves at both ends.
LONG ChannelLength(HWND window)
{
    const RECT client = ClientOf(window);
    const LONG length = IsVerticalBar(window) ? client.bottom : client.right;
    // At least 1, so that PosAt never divides by zero when the window is shorter than the thumb.
    return std::max<LONG>(1, length - 2 * kThumbHalf);
}

LONG OffsetOf(HWND window, const TrackbarState& s, int pos)
{
    // An empty range (min == max) counts as a span of 1, which puts the thumb at the channel's
    // start; for a 110-wide bar, range 0..100 and pos 50, the channel is 100 and the offset is 5 +
    // 100 * 50 / 100 = 55.
    const LONG span = std::max(1, s.max - s.min);
    return kThumbHalf + ChannelLength(window) * (pos - s.min) / span;
}

LONG ThumbCentre(HWND window, const TrackbarState& s)
{
    return OffsetOf(window, s, s.pos);
}

int PosAt(HWND window, const TrackbarState& s, LONG at)
{
    const LONG span = s.max - s.min;
    // The inverse of OffsetOf, rounded to the nearest position; a point beyond either end is
    // clamped into the channel, giving min or max.
    const LONG offset = std::clamp<LONG>(at - kThumbHalf, 0, ChannelLength(window));
    // Adding half the channel before dividing rounds the result; for example, with a channel of
    // 100, range 0..10 and at = 60, the offset is 55 and (550 + 50) / 100 gives 6.
    return s.min + static_cast<int>((offset * span + ChannelLength(window) / 2) / ChannelLength(window));
}

void SendTrack(HWND window, WORD code, int pos)
{
    Window* w = Peek(window);
    // Does nothing once the window is gone or when it has no parent.
    if (w == nullptr || w->parent == nullptr) return;
    // Only TB_THUMBTRACK and TB_THUMBPOSITION carry the position, cut to 16 bits, in the high
    // word; the other codes send 0 there, and lParam names this trackbar to the parent.
    const bool withPos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    SendMessageW(w->parent, IsVerticalBar(window) ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(code, withPos ? static_cast<WORD>(pos) : 0), reinterpret_cast<LPARAM>(window));
}

// Moves the thumb as the user did and tells the parent.
void MoveByUser(HWND window, WORD code, int pos)
{
    TrackbarState& s = StateOf<TrackbarState>(window);
    // The parent is told even when clamping leaves the position as it was, so Page Up at min still
    // sends TB_PAGEUP.
    s.pos = std::clamp(pos, s.min, s.max);
    InvalidateRect(window, nullptr, TRUE);
    SendTrack(window, code, s.pos);
}

// Every marked position: the two ends and the marks between, or none.
std::vector<int> TickPositions(HWND window, const TrackbarState& s)
{
    if (!HasTicks(window)) return {};
    // The two ends are always marked when marks are shown, so TBM_GETNUMTICS reports the stored
    // marks plus two.
    std::vector<int> positions{s.min};
    positions.insert(positions.end(), s.ticks.begin(), s.ticks.end());
    positions.push_back(s.max);
    return positions;
}

// A rectangle given along the channel (from, to) and across it (near, far),
// turned for a vertical bar.
RECT Oriented(bool vertical, LONG from, LONG to, LONG nearEdge, LONG farEdge)
{
    // Along the channel is x for a horizontal bar and y for a vertical one.
    return vertical ? RECT{nearEdge, from, farEdge, to} : RECT{from, nearEdge, to, farEdge};
}

void PaintTrackbar(HWND window, HDC dc)
{
    const RECT client = ClientOf(window);
    // The background uses the brush the parent answers to WM_CTLCOLORSTATIC.
    FillWindowRect(dc, client, ControlColor(window, WM_CTLCOLORSTATIC, dc));
    const TrackbarState& s = StateOf<TrackbarState>(window);
    const bool vertical = IsVerticalBar(window);
    const LONG across = vertical ? client.right : client.bottom;
    const auto [before, after] = TickRoom(window);
    const LONG thumbNear = before;
    // The thumb spans the width between the two marks' rooms, and is always at least a pixel
    // thick.
    const LONG thumbFar = std::max(thumbNear + 1, across - after);
    const LONG mid = (thumbNear + thumbFar) / 2;
    const int tickColor = IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    for (int pos : TickPositions(window, s)) {
        const LONG at = OffsetOf(window, s, pos);
        // Each mark sits at its position's offset, drawn at the near edge when there is room
        // before and at the far edge when there is room after.
        if (before > 0) FillWindowRectColor(dc, Oriented(vertical, at, at + 1, 0, kTickLength), tickColor);
        if (after > 0)
            FillWindowRectColor(dc, Oriented(vertical, at, at + 1, across - kTickLength, across), tickColor);
    }
    // The channel is a 4-pixel-wide frame centred across the thumb and running the channel's
    // length.
    FrameWindowRect(dc, Oriented(vertical, kThumbHalf, kThumbHalf + ChannelLength(window), mid - 2, mid + 2),
                    COLOR_BTNSHADOW);
    const LONG centre = ThumbCentre(window, s);
    const RECT thumb = Oriented(vertical, centre - kThumbHalf, centre + kThumbHalf, thumbNear, thumbFar);
    FillWindowRectColor(dc, thumb, COLOR_BTNFACE);
    FrameWindowRect(dc, thumb, COLOR_BTNTEXT);
    if (GetFocus() == window) DrawFocus(dc, client);
}

}  // namespace

LRESULT TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message for a window with no record is answered with 0.
    if (Peek(window) == nullptr) return 0;
    TrackbarState& s = StateOf<TrackbarState>(window);
    // TBM_SETPOS, the range setters and TBM_CLEARTICS repaint only when wParam is nonzero.
    auto redraw = [&](WPARAM flag) {
        if (flag) InvalidateRect(window, nullptr, TRUE);
    };
    switch (message) {
    case WM_CREATE:
        // The automatic marks are placed from the initial range and frequency.
        PlaceAutoTicks(window, s);
        return DefWindowProcW(window, message, wParam, lParam);
    case TBM_GETPOS:
        return s.pos;
    case TBM_GETRANGEMIN:
        return s.min;
    case TBM_GETRANGEMAX:
        return s.max;
    case TBM_SETPOS:
        // lParam is clamped into the range, and the parent is not told.
        s.pos = std::clamp(static_cast<int>(lParam), s.min, s.max);
        redraw(wParam);
        return 0;
    case TBM_SETRANGE:
        // The range comes as two signed 16-bit halves: min in the low word and max in the high
        // word; a max below min is raised to min.
        s.min = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        s.max = std::max(s.min, static_cast<int>(static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))));
        s.pos = std::clamp(s.pos, s.min, s.max);
        PlaceAutoTicks(window, s);
        redraw(wParam);
        return 0;
    case TBM_SETRANGEMIN:
        // A requested min above max is lowered to max.
        s.min = std::min(static_cast<int>(lParam), s.max);
        s.pos = std::clamp(s.pos, s.min, s.max);
        PlaceAutoTicks(window, s);
        redraw(wParam);
        return 0;
    case TBM_SETRANGEMAX:
        s.max = std::max(static_cast<int>(lParam), s.min);
        s.pos = std::clamp(s.pos, s.min, s.max);
        PlaceAutoTicks(window, s);
        redraw(wParam);
        return 0;
    case TBM_SETTICFREQ:
        // A frequency of 0 or less becomes 1.
        s.tickFrequency = std::max(1, static_cast<int>(wParam));
        PlaceAutoTicks(window, s);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case TBM_SETTIC: {
        const int at = static_cast<int>(lParam);
        // A mark outside the range is refused; upper_bound places it after any equal marks, so
        // duplicates stay and the order stays ascending.
        if (at < s.min || at > s.max) return FALSE;
        s.ticks.insert(std::upper_bound(s.ticks.begin(), s.ticks.end(), at), at);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case TBM_GETTIC:
        // wParam indexes only the stored marks, not the ends; an index past them gives -1.
        return wParam < s.ticks.size() ? s.ticks[wParam] : -1;
    case TBM_CLEARTICS:
        s.ticks.clear();
        redraw(wParam);
        return 0;
    case TBM_GETNUMTICS:
        return static_cast<LRESULT>(TickPositions(window, s).size());
    case TBM_SETPAGESIZE:
        // Returns the previous page size.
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
        // The record is checked again in case the focus change destroyed the window.
        if (Peek(window) == nullptr) return 0;
        const LONG at = IsVerticalBar(window) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        const LONG centre = ThumbCentre(window, s);
        // Capture is taken for every click, so the button up comes here and TB_ENDTRACK is sent.
        SetCapture(window);
        // A click on the thumb starts a drag; a click before the thumb's centre pages up, and a
        // click after it pages down, one page per click.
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
            // During a drag the parent hears TB_THUMBTRACK only when the rounded position changes.
            if (pos != s.pos) MoveByUser(window, TB_THUMBTRACK, pos);
        }
        return 0;
    case WM_LBUTTONUP:
        // A button up without this window's capture is ignored.
        if (GetCapture() != window) return 0;
        if (s.tracking) {
            // Cleared before ReleaseCapture, which brings WM_CAPTURECHANGED; TB_THUMBPOSITION is
            // sent only after a drag.
            s.tracking = false;
            SendTrack(window, TB_THUMBPOSITION, s.pos);
        }
        ReleaseCapture();
        // The parent's handling of the earlier notices may destroy the window, hence the check
        // before TB_ENDTRACK.
        if (Peek(window)) SendTrack(window, TB_ENDTRACK, 0);
        return 0;
    case WM_CAPTURECHANGED:
        // A drag that loses capture stops without TB_THUMBPOSITION.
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
        // The parent's handling of the move may destroy the window, so the record is looked up
        // anew.
        if (Peek(window)) StateOf<TrackbarState>(window).keyMoved = true;
        return 0;
    }
    case WM_KEYUP:
        // A key up that follows no moving key goes to default handling.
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
        // PaintTrackbar fills the whole client itself, so erasing is skipped.
        return 1;
    case WM_PAINT:
        return PaintWith(window, [&](HDC dc) { PaintTrackbar(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace vexl::windows
