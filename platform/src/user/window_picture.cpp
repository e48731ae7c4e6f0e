// Pictures of top-level windows: the caption bar (title, close and help
// buttons, in the active or inactive colours), the frame in its three
// widths, and the owned popups on top, each drawn around its own surface.
#include "user/window_picture.h"

#include "platform/gdi_surface.h"
#include "user/windows_state.h"

#include <algorithm>
#include <vector>

namespace vexl::windows {

namespace {

constexpr int kCaptionHeight = 18;  // the bar; one line of face colour lies under it
constexpr int kThickFrame = 4;
constexpr int kDialogFrame = 3;
constexpr int kThinFrame = 1;
constexpr SIZE kCaptionButton{16, 14};

bool IsTopLevel(const Window& w)
{
    return w.parent == nullptr && (w.style & WS_CHILD) == 0;
}

RECT ClientBox(const Window& w)
{
    const POINT origin = ClientOrigin(w);
    return {origin.x, origin.y, origin.x + (w.rect.right - w.rect.left), origin.y + (w.rect.bottom - w.rect.top)};
}

// The client box grown by the frame and the caption (screen coordinates).
RECT FrameBox(HWND window)
{
    const Window* w = Peek(window);
    const FrameWidths frame = FrameOf(window);
    RECT box = ClientBox(*w);
    box.left -= frame.side;
    box.right += frame.side;
    box.bottom += frame.side;
    box.top -= frame.side + (frame.caption > 0 ? frame.caption + 1 : 0);
    return box;
}

void Fill(HDC dc, const RECT& rect, int sysColor)
{
    FillRect(dc, &rect, GetSysColorBrush(sysColor));
}

void FillColour(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// One ring of a raised edge: light on the top and left, dark on the bottom
// and right.
void Ring(HDC dc, const RECT& r, int light, int dark)
{
    Fill(dc, {r.left, r.top, r.right - 1, r.top + 1}, light);
    Fill(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, light);
    Fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, dark);
    Fill(dc, {r.right - 1, r.top, r.right, r.bottom}, dark);
}

void DrawFrame(HDC dc, RECT box, int side)
{
    if (side == kThinFrame) {
        Fill(dc, {box.left, box.top, box.right, box.top + 1}, COLOR_WINDOWFRAME);
        Fill(dc, {box.left, box.bottom - 1, box.right, box.bottom}, COLOR_WINDOWFRAME);
        Fill(dc, {box.left, box.top, box.left + 1, box.bottom}, COLOR_WINDOWFRAME);
        Fill(dc, {box.right - 1, box.top, box.right, box.bottom}, COLOR_WINDOWFRAME);
        return;
    }
    Fill(dc, box, COLOR_BTNFACE);
    Ring(dc, box, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    InflateRect(&box, -1, -1);
    Ring(dc, box, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
}

HFONT CaptionFont()
{
    LOGFONTW font{};
    font.lfHeight = -11;
    font.lfWeight = FW_BOLD;
    const std::u16string_view face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    return CreateFontIndirectW(&font);
}

// A small raised button of the caption with a glyph: a cross, or text.
void DrawCaptionButton(HDC dc, const RECT& r, const std::u16string& glyph)
{
    Fill(dc, r, COLOR_BTNFACE);
    Ring(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    Fill(dc, {inner.left, inner.bottom - 1, inner.right, inner.bottom}, COLOR_BTNSHADOW);
    Fill(dc, {inner.right - 1, inner.top, inner.right, inner.bottom}, COLOR_BTNSHADOW);
    if (glyph.empty()) {
        // The cross: two diagonals two pixels thick.
        const int size = 8, x0 = r.left + (r.right - r.left - size) / 2, y0 = r.top + (r.bottom - r.top - 7) / 2;
        for (int i = 0; i < 7; ++i) {
            Fill(dc, {x0 + i, y0 + i, x0 + i + 2, y0 + i + 1}, COLOR_BTNTEXT);
            Fill(dc, {x0 + size - 2 - i, y0 + i, x0 + size - i, y0 + i + 1}, COLOR_BTNTEXT);
        }
        return;
    }
    HFONT font = CaptionFont();
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT text = r;
    DrawTextW(dc, glyph.c_str(), static_cast<int>(glyph.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteObject(font);
}

// The bar from the active (or inactive) caption colour to its gradient
// colour, left to right, with the title and the buttons the style asks for.
void DrawCaption(HDC dc, const Window& w, const RECT& bar, bool active)
{
    const COLORREF from = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    const COLORREF to = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    const int width = std::max<LONG>(1, bar.right - bar.left);
    for (int x = 0; x < width; ++x) {
        const auto mix = [&](int a, int b) { return a + (b - a) * x / std::max(1, width - 1); };
        FillColour(dc, {bar.left + x, bar.top, bar.left + x + 1, bar.bottom},
                   RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                       mix(GetBValue(from), GetBValue(to))));
    }
    int right = bar.right - 2;
    const int buttonTop = bar.top + (kCaptionHeight - kCaptionButton.cy) / 2;
    if ((w.style & WS_SYSMENU) != 0) {
        DrawCaptionButton(dc, {right - kCaptionButton.cx, buttonTop, right, buttonTop + kCaptionButton.cy}, u"");
        right -= kCaptionButton.cx + 2;
        const bool dialogHelp = w.dialog != nullptr && (w.style & DS_CONTEXTHELP) != 0;
        if ((w.exStyle & WS_EX_CONTEXTHELP) != 0 || dialogHelp) {
            DrawCaptionButton(dc, {right - kCaptionButton.cx, buttonTop, right, buttonTop + kCaptionButton.cy}, u"?");
            right -= kCaptionButton.cx + 2;
        }
    }
    if (w.text.empty()) return;
    HFONT font = CaptionFont();
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT title{bar.left + 4, bar.top, right - 2, bar.bottom};
    DrawTextW(dc, w.text.c_str(), static_cast<int>(w.text.size()), &title,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    DeleteObject(font);
}

// Draws the top-level window with its frame at its place in the picture,
// whose (0, 0) lies at the screen point corner.
void DrawWindowInto(HDC dc, HWND window, POINT corner, bool active)
{
    Window* w = Peek(window);
    const FrameWidths frame = FrameOf(window);
    RECT box = FrameBox(window);
    OffsetRect(&box, -corner.x, -corner.y);
    if (frame.side > 0) DrawFrame(dc, box, frame.side);
    if (frame.caption > 0) {
        const RECT bar{box.left + frame.side, box.top + frame.side, box.right - frame.side,
                       box.top + frame.side + frame.caption};
        Fill(dc, {bar.left, bar.bottom, bar.right, bar.bottom + 1}, COLOR_BTNFACE);
        DrawCaption(dc, *w, bar, active);
    }
    const RECT client = ClientBox(*w);
    const SIZE size = vexl::gdi::SurfaceSize(WindowSurface(window));
    HDC source = vexl::gdi::GetSurfaceDC(WindowSurface(window), {0, 0}, nullptr, nullptr);
    BitBlt(dc, client.left - corner.x, client.top - corner.y, std::min<LONG>(size.cx, client.right - client.left),
           std::min<LONG>(size.cy, client.bottom - client.top), source, 0, 0, SRCCOPY);
    vexl::gdi::ReleaseSurfaceDC(source);
}

// True when the top-level window is owned by root, directly or through
// other owned windows.
bool OwnedBy(const Window& w, HWND root)
{
    int depth = 0;
    for (HWND owner = w.owner; owner != nullptr && depth < 64; ++depth) {
        if (owner == root) return true;
        const Window* o = Peek(owner);
        owner = o != nullptr ? o->owner : nullptr;
    }
    return false;
}

}  // namespace

FrameWidths FrameOf(HWND window)
{
    const Window* w = Peek(window);
    FrameWidths out;
    if (w == nullptr || !IsTopLevel(*w)) return out;
    if ((w->style & WS_CAPTION) == WS_CAPTION) out.caption = kCaptionHeight;
    if ((w->style & WS_THICKFRAME) != 0) {
        out.side = kThickFrame;
    } else if ((w->style & WS_DLGFRAME) != 0 || (w->exStyle & WS_EX_DLGMODALFRAME) != 0 ||
               (w->dialog != nullptr && (w->style & DS_MODALFRAME) != 0)) {
        out.side = kDialogFrame;
    } else if ((w->style & WS_BORDER) != 0) {
        out.side = kThinFrame;
    }
    return out;
}

HBITMAP ComposeWindowPicture(HWND window, POINT& clientAt)
{
    const HWND root = RootOf(window);
    if (Peek(root) == nullptr) return nullptr;
    // The owned popups, bottom first, above their owner.
    std::vector<HWND> layers{root};
    const std::vector<HWND>& order = GetState().topLevel;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Window* w = Peek(*it);
        if (w != nullptr && (w->style & WS_VISIBLE) != 0 && OwnedBy(*w, root)) layers.push_back(*it);
    }
    RECT bounds = FrameBox(root);
    for (HWND layer : layers) bounds = Union(bounds, FrameBox(layer));
    const POINT corner{bounds.left, bounds.top};
    HBITMAP picture = vexl::gdi::CreateSurface(std::max<LONG>(1, bounds.right - bounds.left),
                                               std::max<LONG>(1, bounds.bottom - bounds.top));
    HDC dc = vexl::gdi::GetSurfaceDC(picture, {0, 0}, nullptr, nullptr);
    // The window family that holds the active window, or is owned by it,
    // shows its topmost window with a caption active, as a message box on
    // top of its sheet is.
    const HWND active = GetState().active;
    HWND drawnActive = nullptr;
    const bool activeFamily = std::find(layers.begin(), layers.end(), active) != layers.end() ||
                              (active != nullptr && OwnedBy(*Peek(root), active));
    if (activeFamily) {
        for (auto it = layers.rbegin(); it != layers.rend() && drawnActive == nullptr; ++it) {
            if (FrameOf(*it).caption > 0) drawnActive = *it;
        }
    }
    for (HWND layer : layers) DrawWindowInto(dc, layer, corner, layer == drawnActive || Peek(layer)->drawnActive);
    vexl::gdi::ReleaseSurfaceDC(dc);
    const POINT origin = ClientOrigin(*Peek(root));
    clientAt = {origin.x - corner.x, origin.y - corner.y};
    return picture;
}

}  // namespace vexl::windows
