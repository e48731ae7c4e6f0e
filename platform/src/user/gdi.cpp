// The window system's drawing through the GDI: a surface per top-level
// window that its children share, DCs on it with the window's origin and
// clip, and the fills, frames and text the standard controls draw.
#include "user/windows_state.h"

#include "platform/gdi_surface.h"
#include "platform/windows_host.h"

#include <algorithm>
#include <map>

namespace vexl::windows {

namespace {

// One surface bitmap per top-level window, keyed by its handle and shared by all its descendants;
// it stays until SurfaceDestroyed removes it.
std::map<HWND, HBITMAP>& Surfaces()
{
    static std::map<HWND, HBITMAP> surfaces;
    return surfaces;
}

// Creates the surface on first request at the window's size, at least 1 by 1; later calls return
// it unchanged, and SurfaceChanged is what resizes it.
HBITMAP SurfaceOf(HWND root)
{
    Window* w = Peek(root);
    if (w == nullptr) return nullptr;
    const int width = std::max<LONG>(1, w->rect.right - w->rect.left);
    const int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
    auto& surfaces = Surfaces();
    auto found = surfaces.find(root);
    if (found != surfaces.end()) return found->second;
    HBITMAP surface = vexl::gdi::CreateSurface(width, height);
    surfaces[root] = surface;
    return surface;
}

// The part of the window that shows inside its ancestors, in surface
// coordinates of its top-level window.
RECT VisibleArea(const Window& window, POINT rootOrigin)
{
    // Starts from the window's size at its client origin, then intersects with each ancestor's in
    // turn, so any ancestor can trim it.
    const POINT origin = ClientOrigin(window);
    RECT area{origin.x - rootOrigin.x, origin.y - rootOrigin.y,
              origin.x - rootOrigin.x + (window.rect.right - window.rect.left),
              origin.y - rootOrigin.y + (window.rect.bottom - window.rect.top)};
    for (Window* up = Peek(window.parent); up != nullptr; up = Peek(up->parent)) {
        const POINT upOrigin = ClientOrigin(*up);
        const RECT upArea{upOrigin.x - rootOrigin.x, upOrigin.y - rootOrigin.y,
                          upOrigin.x - rootOrigin.x + (up->rect.right - up->rect.left),
                          upOrigin.y - rootOrigin.y + (up->rect.bottom - up->rect.top)};
        area = Intersect(area, upArea);
    }
    return area;
}

// A window with WS_CLIPSIBLINGS draws nowhere under the visible siblings
// above it; the same holds for each of its ancestors that has the style.
void ExcludeSiblingsAbove(const Window& window, POINT rootOrigin, HDC dc)
{
    // Climbs from the window through its ancestors; at each level with WS_CLIPSIBLINGS, the
    // visible siblings listed before it in the parent's children are cut out of the DC's clip, and
    // the scan stops on reaching it.
    for (const Window* w = &window; w != nullptr && w->parent != nullptr; w = Peek(w->parent)) {
        if ((w->style & WS_CLIPSIBLINGS) == 0) continue;
        const Window* parent = Peek(w->parent);
        if (parent == nullptr) break;
        const POINT parentOrigin = ClientOrigin(*parent);
        for (HWND sibling : parent->children) {
            if (sibling == w->handle) break;
            const Window* s = Peek(sibling);
            if (s == nullptr || (s->style & WS_VISIBLE) == 0) continue;
            // Sibling rects are in the parent's client coordinates; dx and dy move them into the
            // surface's.
            const LONG dx = parentOrigin.x - rootOrigin.x, dy = parentOrigin.y - rootOrigin.y;
            vexl::gdi::ExcludeSurfaceClip(
                dc, RECT{s->rect.left + dx, s->rect.top + dy, s->rect.right + dx, s->rect.bottom + dy});
        }
    }
}

// Falls back to the stock DEFAULT_GUI_FONT when the window is not found or has no font set.
HFONT FontOf(HWND window)
{
    Window* w = Peek(window);
    if (w != nullptr && w->font != nullptr) return w->font;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

// Returns a DC drawing onto the top-level window's surface, with its origin at this window's
// client origin and clipped to what shows of it; each DC goes back through ReleaseWindowDC.
HDC AcquireWindowDC(HWND window, const RECT* clip)
{
    Window* w = Peek(window);
    // An unknown window still gets a DC, but with no surface behind it.
    if (w == nullptr) return vexl::gdi::GetSurfaceDC(nullptr, {0, 0}, nullptr, nullptr);
    const HWND root = RootOf(window);
    Window* r = Peek(root);
    const POINT rootOrigin = ClientOrigin(*r);
    const POINT origin = ClientOrigin(*w);
    // Example: root client at (100, 50) and window client at (130, 70) give offset (30, 20), so
    // window point (0, 0) is surface pixel (30, 20).
    const POINT offset{origin.x - rootOrigin.x, origin.y - rootOrigin.y};
    RECT area = VisibleArea(*w, rootOrigin);
    if (clip != nullptr) {
        // The caller's clip is in window client coordinates and is shifted by the offset before it
        // narrows the visible area.
        area = Intersect(
            area, {clip->left + offset.x, clip->top + offset.y, clip->right + offset.x, clip->bottom + offset.y});
    }
    HDC dc = vexl::gdi::GetSurfaceDC(SurfaceOf(root), offset, &area, window);
    ExcludeSiblingsAbove(*w, rootOrigin, dc);
    return dc;
}

void ReleaseWindowDC(HWND, HDC dc)
{
    if (dc != nullptr) vexl::gdi::ReleaseSurfaceDC(dc);
}

void FillWindowRect(HDC dc, const RECT& rect, HBRUSH brush)
{
    if (dc != nullptr && brush != nullptr) FillRect(dc, &rect, brush);
}

void FillWindowRectColor(HDC dc, const RECT& rect, int sysColor)
{
    FillWindowRect(dc, rect, GetSysColorBrush(sysColor));
}

void FrameWindowRect(HDC dc, const RECT& rect, int sysColor)
{
    if (dc != nullptr) FrameRect(dc, &rect, GetSysColorBrush(sysColor));
}

// Draws nothing for empty text; otherwise selects the window's font, sets the color and a
// transparent background so the fill beneath shows, draws, and restores all three in reverse
// order.
void DrawWindowText(HDC dc, HWND window, const std::u16string& text, RECT rect, UINT format, int sysColor)
{
    if (dc == nullptr || text.empty()) return;
    const HGDIOBJ oldFont = SelectObject(dc, FontOf(window));
    const COLORREF oldColor = SetTextColor(dc, GetSysColor(sysColor));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
}

// Lays text out without drawing it: DT_CALCRECT makes DrawTextW return the height for the given
// width, and tmHeight gives the line height. Empty text, no DC or failing metrics leave the
// TextBlock's own values.
TextBlock MeasureWindowText(HWND window, const std::u16string& text, LONG width, UINT format)
{
    TextBlock block;
    HDC dc = AcquireWindowDC(window, nullptr);
    if (dc == nullptr) return block;
    const HGDIOBJ oldFont = SelectObject(dc, FontOf(window));
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics) && metrics.tmHeight > 0) block.lineHeight = metrics.tmHeight;
    if (!text.empty()) {
        // The width is at least one pixel so wrapping has a column to fill.
        RECT area{0, 0, std::max<LONG>(1, width), 0};
        block.height = DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format | DT_CALCRECT);
    }
    SelectObject(dc, oldFont);
    ReleaseWindowDC(window, dc);
    return block;
}

void DrawFocus(HDC dc, const RECT& rect)
{
    if (dc != nullptr) DrawFocusRect(dc, &rect);
}

// Two rings, an outer one in 3D light and dark shadow and an inner one in highlight and shadow;
// rects under 2 by 2 are skipped.
void DrawRaisedEdge(HDC dc, const RECT& r)
{
    if (dc == nullptr || r.right - r.left < 2 || r.bottom - r.top < 2) return;
    const auto ring = [dc](const RECT& at, int light, int dark) {
        // The light top and left strips stop a pixel short, so the dark bottom and right strips
        // own the far corners.
        FillWindowRectColor(dc, {at.left, at.top, at.right - 1, at.top + 1}, light);
        FillWindowRectColor(dc, {at.left, at.top, at.left + 1, at.bottom - 1}, light);
        FillWindowRectColor(dc, {at.left, at.bottom - 1, at.right, at.bottom}, dark);
        FillWindowRectColor(dc, {at.right - 1, at.top, at.right, at.bottom}, dark);
    };
    ring(r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    ring({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
}

void DrawArrowMark(HDC dc, const RECT& r, ArrowDirection direction, int sysColor)
{
    if (dc == nullptr) return;
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    // Rows (or columns) of 2n - 1 down to 1 pixels, n from the smaller side, 1 to 4.
    const LONG rows = std::clamp<LONG>((std::min(width, height) - 2) / 3, 1, 4);
    const LONG middleX = r.left + (width - 1) / 2, middleY = r.top + (height - 1) / 2;
    for (LONG i = 0; i < rows; ++i) {
        const LONG half = rows - 1 - i;  // the arrow's tip has half 0
        switch (direction) {
        case ArrowDirection::Up: {
            const LONG y = middleY - rows / 2 + (rows - 1 - i);
            FillWindowRectColor(dc, {middleX - half, y, middleX + half + 1, y + 1}, sysColor);
            break;
        }
        case ArrowDirection::Down: {
            const LONG y = middleY - rows / 2 + i;
            FillWindowRectColor(dc, {middleX - half, y, middleX + half + 1, y + 1}, sysColor);
            break;
        }
        case ArrowDirection::Left: {
            const LONG x = middleX - rows / 2 + (rows - 1 - i);
            FillWindowRectColor(dc, {x, middleY - half, x + 1, middleY + half + 1}, sysColor);
            break;
        }
        case ArrowDirection::Right: {
            const LONG x = middleX - rows / 2 + i;
            FillWindowRectColor(dc, {x, middleY - half, x + 1, middleY + half + 1}, sysColor);
            break;
        }
        }
    }
}

// The largest first line that still fills the view: 10 lines with 4 visible give 6; a visible
// count of zero counts as one, and fewer lines than fit give 0.
int LastTopOf(const InnerScroll& scroll)
{
    return std::max(0, scroll.total - std::max(1, scroll.visible));
}

namespace {

// One pixel for a bordered or client-edge window, else zero; the inner bars sit inside it.
LONG BorderOf(HWND window)
{
    const Window* w = Peek(window);
    return w != nullptr && ((w->style & WS_BORDER) != 0 || (w->exStyle & WS_EX_CLIENTEDGE) != 0) ? 1 : 0;
}

}  // namespace

RECT InnerVerticalBarRect(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    const LONG border = BorderOf(window);
    // The system scroll-bar width, but at most half the client width, set against the right border
    // from the top border to the bottom one.
    const LONG width = std::min<LONG>(GetSystemMetrics(SM_CXVSCROLL), client.right / 2);
    return {client.right - border - width, border, client.right - border, client.bottom - border};
}

RECT InnerHorizontalBarRect(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    const LONG border = BorderOf(window);
    // The same along the bottom, at most half the client height.
    const LONG height = std::min<LONG>(GetSystemMetrics(SM_CYHSCROLL), client.bottom / 2);
    return {border, client.bottom - border - height, client.right - border, client.bottom - border};
}

namespace {

// The parts of a bar: the arrow that scrolls back (up or left), the one
// that scrolls on, and the thumb between them.
struct BarParts {
    RECT back;
    RECT on;
    RECT thumb;
};

// A bar laid out along its length: a vertical bar as it is, a horizontal
// one with x and y exchanged, so that one layout serves both.
RECT Across(const RECT& r, bool horizontal)
{
    // Swapping x and y twice returns the original rect, which lets PartsOfBar map its parts back.
    return horizontal ? RECT{r.top, r.left, r.bottom, r.right} : r;
}

BarParts PartsOfBar(const RECT& barRect, bool horizontal, const InnerScroll& scroll)
{
    const RECT bar = Across(barRect, horizontal);
    const LONG length = bar.bottom - bar.top;
    // Each arrow is as long as the bar is thick, up to half its length. Example: length 100,
    // thickness 16, 20 lines with 5 visible give arrows of 16, a track of 68 and a thumb of 17; at
    // top 15 of a travel of 15 the thumb spans 67 to 84, where the lower arrow begins.
    const LONG arrow = std::min<LONG>(bar.right - bar.left, length / 2);
    const RECT back{bar.left, bar.top, bar.right, bar.top + arrow};
    const RECT on{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
    const LONG track = std::max<LONG>(0, length - 2 * arrow);
    const LONG total = std::max(1, scroll.total);
    // The thumb is proportional to visible over total, at least 8 pixels and at most the track.
    const LONG thumb = std::min<LONG>(track, std::max<LONG>(8, track * std::max(1, scroll.visible) / total));
    // travel is at least one so the division holds when nothing scrolls; the thumb then sits at
    // the track's start.
    const LONG travel = std::max(1, LastTopOf(scroll));
    const LONG start = back.bottom + (track - thumb) * std::clamp<LONG>(scroll.top, 0, travel) / travel;
    return {Across(back, horizontal), Across(on, horizontal), Across({bar.left, start, bar.right, start + thumb}, horizontal)};
}

void PaintBar(HWND window, HDC dc, const RECT& bar, bool horizontal, const InnerScroll& scroll)
{
    const BarParts parts = PartsOfBar(bar, horizontal, scroll);
    const bool enabled = IsWindowEnabled(window) != FALSE;
    // An arrow is grayed when the view cannot move its way or the window is disabled; the thumb is
    // drawn only when the view can scroll.
    const bool scrolls = LastTopOf(scroll) > 0;
    FillWindowRectColor(dc, bar, COLOR_SCROLLBAR);
    const auto arrowButton = [&](const RECT& button, ArrowDirection direction, bool on) {
        FillWindowRectColor(dc, button, COLOR_BTNFACE);
        DrawRaisedEdge(dc, button);
        DrawArrowMark(dc, button, direction, on ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    };
    arrowButton(parts.back, horizontal ? ArrowDirection::Left : ArrowDirection::Up, enabled && scroll.top > 0);
    arrowButton(parts.on, horizontal ? ArrowDirection::Right : ArrowDirection::Down,
                enabled && scroll.top < LastTopOf(scroll));
    if (enabled && scrolls && parts.thumb.bottom > parts.thumb.top && parts.thumb.right > parts.thumb.left) {
        FillWindowRectColor(dc, parts.thumb, COLOR_BTNFACE);
        DrawRaisedEdge(dc, parts.thumb);
    }
}

// Returns the new first line for a press: the arrows move one line, the track before or after the
// thumb one page, the thumb itself nothing; the result is clamped to [0, LastTopOf].
int ClickBar(const RECT& bar, bool horizontal, POINT point, const InnerScroll& scroll)
{
    const BarParts parts = PartsOfBar(bar, horizontal, scroll);
    const int page = std::max(1, scroll.visible);
    const LONG along = horizontal ? point.x : point.y;
    const LONG thumbStart = horizontal ? parts.thumb.left : parts.thumb.top;
    const LONG thumbEnd = horizontal ? parts.thumb.right : parts.thumb.bottom;
    int top = scroll.top;
    if (Contains(parts.back, point))
        --top;
    else if (Contains(parts.on, point))
        ++top;
    else if (along < thumbStart)
        top -= page;
    else if (along >= thumbEnd)
        top += page;
    return std::clamp(top, 0, LastTopOf(scroll));
}

}  // namespace

void PaintInnerVerticalBar(HWND window, HDC dc, const InnerScroll& scroll)
{
    PaintBar(window, dc, InnerVerticalBarRect(window), false, scroll);
}

int ClickInnerVerticalBar(HWND window, POINT point, const InnerScroll& scroll)
{
    return ClickBar(InnerVerticalBarRect(window), false, point, scroll);
}

void PaintInnerHorizontalBar(HWND window, HDC dc, const InnerScroll& scroll)
{
    PaintBar(window, dc, InnerHorizontalBarRect(window), true, scroll);
}

int ClickInnerHorizontalBar(HWND window, POINT point, const InnerScroll& scroll)
{
    return ClickBar(InnerHorizontalBarRect(window), true, point, scroll);
}

void DrawBitmap(HDC dc, HBITMAP bitmap, POINT at)
{
    if (dc == nullptr || bitmap == nullptr) return;
    BITMAP info{};
    if (GetObjectW(bitmap, sizeof info, &info) == 0) return;
    // Copies the whole bitmap at its own size through a temporary memory DC, restoring that DC's
    // old object before deleting it.
    HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, at.x, at.y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT SendOwnerDraw(HWND control, DRAWITEMSTRUCT& item)
{
    Window* w = Peek(control);
    if (w == nullptr || w->parent == nullptr) return 0;
    // The control's font goes into the item DC so the owner draws with it, and is put back only if
    // the control still exists after WM_DRAWITEM.
    const HGDIOBJ oldFont = item.hDC != nullptr ? SelectObject(item.hDC, FontOf(control)) : nullptr;
    const LRESULT result =
        SendMessageW(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&item));
    if (oldFont != nullptr && Peek(control) != nullptr) SelectObject(item.hDC, oldFont);
    return result;
}

HBRUSH DefaultControlColor(UINT message, HDC dc)
{
    // Edit and list box colors use the window background, all other controls the button face; the
    // DC gets window text on that background.
    const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    const int background = window ? COLOR_WINDOW : COLOR_BTNFACE;
    if (dc != nullptr) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(background));
    }
    return GetSysColorBrush(background);
}

HBRUSH ControlColor(HWND control, UINT message, HDC dc)
{
    Window* w = Peek(control);
    if (w == nullptr) return nullptr;
    // The parent is asked, or the owner when there is no parent; a null brush, or no one to ask,
    // falls back to the defaults.
    const HWND target = w->parent ? w->parent : w->owner;
    if (target == nullptr) return DefaultControlColor(message, dc);
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(target, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    return brush != nullptr ? brush : DefaultControlColor(message, dc);
}

HFONT CreateDialogFont(const DialogTemplate& dialogTemplate)
{
    LOGFONTW font{};
    // Points at 96 pixels per inch, rounded.
    font.lfHeight = -static_cast<LONG>((dialogTemplate.pointSize * 96 + 36) / 72);
    font.lfWeight = dialogTemplate.weight != 0 ? dialogTemplate.weight : FW_NORMAL;
    font.lfItalic = dialogTemplate.italic;
    font.lfCharSet = dialogTemplate.charset;
    // The face name is cut short enough to keep the final zero of the zeroed LOGFONTW.
    const std::size_t count = std::min<std::size_t>(dialogTemplate.faceName.size(), LF_FACESIZE - 1);
    std::copy_n(dialogTemplate.faceName.begin(), count, font.lfFaceName);
    return CreateFontIndirectW(&font);
}

void DeleteDialogFont(HFONT font)
{
    if (font != nullptr) DeleteObject(font);
}

// Resizes an existing surface of a top-level window to its current rect, at least 1 by 1; windows
// without a surface are skipped.
void SurfaceChanged(HWND window)
{
    auto found = Surfaces().find(window);
    Window* w = Peek(window);
    if (found == Surfaces().end() || w == nullptr) return;
    vexl::gdi::ResizeSurface(found->second, std::max<LONG>(1, w->rect.right - w->rect.left),
                             std::max<LONG>(1, w->rect.bottom - w->rect.top));
}

// Frees the surface and forgets it, so a later request creates a new one.
void SurfaceDestroyed(HWND window)
{
    auto found = Surfaces().find(window);
    if (found == Surfaces().end()) return;
    vexl::gdi::DeleteSurface(found->second);
    Surfaces().erase(found);
}

// Finds the top-level window and returns its surface, creating it if needed.
HBITMAP WindowSurface(HWND window)
{
    const HWND root = RootOf(window);
    return root != nullptr ? SurfaceOf(root) : nullptr;
}

}  // namespace vexl::windows
