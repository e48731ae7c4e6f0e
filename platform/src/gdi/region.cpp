// Regions: sets of disjoint rectangles kept in horizontal bands, and the
// region calls.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cmath>

namespace vexl::gdi {
namespace {

using Spans = std::vector<std::pair<LONG, LONG>>;

// The merged x spans of the rectangles that cover the band [top, bottom).
Spans SpansIn(const std::vector<RECT>& rects, LONG top, LONG bottom)
{
    // Only rectangles spanning the whole band are taken. Callers cut bands at every top and bottom
    // of every rectangle, so a rectangle that overlaps a band at all also spans it. Rectangles
    // with no width are skipped.
    Spans spans;
    for (const RECT& r : rects) {
        if (r.top <= top && r.bottom >= bottom && r.left < r.right) spans.push_back({r.left, r.right});
    }
    // Sorting by left edge lets one pass merge the spans. Spans that touch or overlap are joined,
    // so {0,5} and {5,9} become {0,9}.
    std::sort(spans.begin(), spans.end());
    Spans merged;
    for (const auto& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

// Half-open test: an x at a span's right end is not covered.
bool Covered(const Spans& spans, LONG x)
{
    for (const auto& s : spans) {
        if (x >= s.first && x < s.second) return true;
    }
    return false;
}

// Applies the combine mode to one piece's membership in each operand. A mode not listed keeps the
// first operand's membership.
bool Keep(bool a, bool b, int mode)
{
    switch (mode) {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    case RGN_DIFF:
        return a && !b;
    default:
        return a;
    }
}

// Cuts the axis at every span end of both inputs, so membership in a and b is constant across each
// piece [edges[i], edges[i+1]), and testing the piece's left end decides the whole piece. Kept
// pieces that meet are joined. Example: a {0,10}, b {5,15}, XOR: the edges 0, 5, 10, 15 keep the
// pieces starting at 0 and 10, giving {0,5},{10,15}.
Spans CombineSpans(const Spans& a, const Spans& b, int mode)
{
    std::vector<LONG> edges;
    for (const auto& s : a) edges.insert(edges.end(), {s.first, s.second});
    for (const auto& s : b) edges.insert(edges.end(), {s.first, s.second});
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    Spans result;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        if (!Keep(Covered(a, edges[i]), Covered(b, edges[i]), mode)) continue;
        if (!result.empty() && result.back().second == edges[i])
            result.back().second = edges[i + 1];
        else
            result.push_back({edges[i], edges[i + 1]});
    }
    return result;
}

}  // namespace

// Cuts the plane into horizontal bands at every top and bottom of either input, combines the x
// spans of each band, and emits one rectangle per resulting span, so the output rectangles are
// disjoint and ordered by band, then by x. Example: a (0,0,10,10) OR b (5,5,15,15) gives the bands
// [0,5), [5,10) and [10,15) with the spans {0,10}, {0,15} and {5,15}: three rectangles.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode)
{
    std::vector<LONG> ys;
    for (const RECT& r : a) ys.insert(ys.end(), {r.top, r.bottom});
    for (const RECT& r : b) ys.insert(ys.end(), {r.top, r.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<RECT> result;
    std::vector<std::size_t> previousBand;  // indexes of the rectangles of the band above
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG top = ys[i], bottom = ys[i + 1];
        const Spans spans = CombineSpans(SpansIn(a, top, bottom), SpansIn(b, top, bottom), mode);
        // A band with the same spans as the one right above it extends it.
        bool extends =
            !previousBand.empty() && previousBand.size() == spans.size() && result[previousBand[0]].bottom == top;
        // Compares the spans one to one. The band extends the previous one only when every left
        // and right matches and the previous band ends exactly at this top.
        for (std::size_t k = 0; extends && k < spans.size(); ++k)
            extends =
                result[previousBand[k]].left == spans[k].first && result[previousBand[k]].right == spans[k].second;
        // Example: a (0,0,10,5) OR b (0,5,10,10): the second band has the same span {0,10}, so the
        // first rectangle grows to (0,0,10,10) and the region stays one rectangle.
        if (extends) {
            for (std::size_t index : previousBand) result[index].bottom = bottom;
            continue;
        }
        // A band with no spans empties the list, so a later band never extends a rectangle across
        // a gap.
        previousBand.clear();
        for (const auto& s : spans) {
            previousBand.push_back(result.size());
            result.push_back({s.first, top, s.second, bottom});
        }
    }
    return result;
}

// The vector is taken by value, so the caller's rectangles are left as they were and the shifted
// copy is returned.
std::vector<RECT> OffsetRects(std::vector<RECT> rects, int dx, int dy)
{
    for (RECT& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return rects;
}

// Seeding with the first rectangle, not zeros, keeps the origin out of the bounds of a region that
// lies away from it. An empty region gives an all-zero rectangle.
RECT BoundsOf(const std::vector<RECT>& rects)
{
    if (rects.empty()) return {0, 0, 0, 0};
    RECT b = rects[0];
    for (const RECT& r : rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

// Counts the rectangles: none is NULLREGION, one is SIMPLEREGION, more is COMPLEXREGION.
int KindOf(const std::vector<RECT>& rects)
{
    if (rects.empty()) return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Builds one row per pixel line. The row's half width follows the ellipse at the row's centre, and
// ceil(edge - 0.5) takes the pixels whose centres fall inside. Box (0,0,4,4) gives the rows 1..3,
// 0..4, 0..4 and 1..3. Combining with an empty operand merges equal rows, here into three
// rectangles.
std::vector<RECT> EllipseRects(const RECT& box)
{
    std::vector<RECT> rows;
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    // A box with no width or no height gives an empty region.
    if (rx <= 0 || ry <= 0) return rows;
    for (LONG y = box.top; y < box.bottom; ++y) {
        const double uy = (y + 0.5 - (box.top + ry)) / ry;
        const double half = rx * std::sqrt(std::max(0.0, 1.0 - uy * uy));
        const double cx = box.left + rx;
        const LONG left = LONG(std::ceil(cx - half - 0.5)), right = LONG(std::ceil(cx + half - 0.5));
        if (left < right) rows.push_back({left, y, right, y + 1});
    }
    return CombineRects(rows, {}, RGN_OR);
}

}  // namespace vexl::gdi

using namespace vexl::gdi;

namespace {

// Takes the GDI lock itself; the Create functions call it without holding the lock.
HRGN NewRegion(std::vector<RECT> rects)
{
    std::lock_guard guard(GdiLock());
    auto region = std::make_unique<RegionObject>();
    region->type = OBJ_REGION;
    region->rects = std::move(rects);
    return static_cast<HRGN>(AddObject(std::move(region), true));
}

// Orders the corners, so (10,10,0,0) is the same rectangle as (0,0,10,10). A zero width or height
// gives an empty list, that is, an empty region.
std::vector<RECT> OneRect(int left, int top, int right, int bottom)
{
    const RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (r.left == r.right || r.top == r.bottom) return {};
    return {r};
}

// Every caller here holds the GDI lock around it. A null handle fails quietly; a non-null handle
// that names no region is counted as a bad handle.
RegionObject* FindRegion(HRGN region)
{
    auto* record = Find<RegionObject>(region, OBJ_REGION);
    if (!record && region) CountBadHandle();
    return record;
}

}  // namespace

VEXL_API HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return NewRegion(OneRect(left, top, right, bottom));
}

VEXL_API HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

VEXL_API HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    // The corners are ordered as in OneRect, so reversed corners give the same ellipse.
    const RECT box{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return NewRegion(EllipseRects(box));
}

VEXL_API BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    std::lock_guard guard(GdiLock());
    RegionObject* record = FindRegion(region);
    if (!record) return FALSE;
    record->rects = OneRect(left, top, right, bottom);
    return TRUE;
}

VEXL_API int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode)
{
    std::lock_guard guard(GdiLock());
    RegionObject* target = FindRegion(dst);
    RegionObject* a = FindRegion(src1);
    // RGN_COPY needs no second source, so src2 is looked up only for the other modes, and a null
    // or bad src2 fails only then.
    if (!target || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    if (mode == RGN_COPY) {
        target->rects = a->rects;
    } else {
        RegionObject* b = FindRegion(src2);
        if (!b) return ERROR;
        // The combined rectangles are fully built before they are assigned, so dst may be the same
        // handle as either source.
        target->rects = CombineRects(a->rects, b->rects, mode);
    }
    return KindOf(target->rects);
}

VEXL_API int OffsetRgn(HRGN region, int dx, int dy)
{
    std::lock_guard guard(GdiLock());
    RegionObject* record = FindRegion(region);
    if (!record) return ERROR;
    record->rects = OffsetRects(record->rects, dx, dy);
    return KindOf(record->rects);
}

VEXL_API int GetRgnBox(HRGN region, LPRECT rect)
{
    std::lock_guard guard(GdiLock());
    RegionObject* record = FindRegion(region);
    // An empty region yields zero bounds and NULLREGION.
    if (!record || !rect) return ERROR;
    *rect = BoundsOf(record->rects);
    return KindOf(record->rects);
}

VEXL_API BOOL PtInRegion(HRGN region, int x, int y)
{
    std::lock_guard guard(GdiLock());
    RegionObject* record = FindRegion(region);
    if (!record) return FALSE;
    // Edges are half-open: a point on the right or bottom edge is outside.
    for (const RECT& r : record->rects) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
    }
    return FALSE;
}

VEXL_API BOOL RectInRegion(HRGN region, const RECT* rect)
{
    std::lock_guard guard(GdiLock());
    RegionObject* record = FindRegion(region);
    if (!record || !rect) return FALSE;
    // A rectangle with zero width or height becomes an empty list and meets nothing, so the answer
    // is FALSE.
    return !CombineRects(record->rects, OneRect(rect->left, rect->top, rect->right, rect->bottom), RGN_AND).empty();
}

VEXL_API BOOL EqualRgn(HRGN a, HRGN b)
{
    std::lock_guard guard(GdiLock());
    RegionObject* ra = FindRegion(a);
    RegionObject* rb = FindRegion(b);
    if (!ra || !rb) return FALSE;
    // The XOR is empty exactly when both regions cover the same pixels, so regions split into
    // different rectangles still compare equal.
    return CombineRects(ra->rects, rb->rects, RGN_XOR).empty();
}

namespace {

// A region on a printer DC is kept as one filled path, a figure a rectangle
// of its bands, through the raster operation.
BOOL KeepRegion(DcObject& dc, const RegionObject& region, HGDIOBJ brush, int rop2)
{
    // An empty region keeps nothing and succeeds only while the printing stage is a page.
    if (region.rects.empty()) return dc.printing->stage == Printing::Stage::page ? TRUE : FALSE;
    std::vector<PrintFigure> figures;
    for (const RECT& r : region.rects)
        figures.push_back({{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}, true, {}});
    return KeepShape(dc, std::move(figures), true, false, brush, rop2);
}

BOOL PaintRegion(HDC hdc, HRGN region, HGDIOBJ brush, bool dcRop)
{
    std::lock_guard guard(GdiLock());
    RegionObject* record = FindRegion(region);
    DcObject* dc = FindDc(hdc);
    if (!record || !dc) return FALSE;
    // A null brush means the DC's current brush. FillRgn never passes null, so only PaintRgn
    // reaches this.
    if (!brush) brush = dc->state.brush;
    // On a printer DC, FillRgn draws with R2_COPYPEN and PaintRgn with the DC's raster operation.
    if (dc->printing) return KeepRegion(*dc, *record, brush, dcRop ? dc->state.rop2 : int(R2_COPYPEN));
    std::optional<Canvas> canvas = CanvasOf(hdc);
    if (!canvas) return FALSE;
    // The stored rectangles are moved by the canvas offset into the surface's coordinates before
    // filling.
    for (const RECT& r : OffsetRects(record->rects, canvas->offset.x, canvas->offset.y))
        FillSurfaceRect(*canvas, r, brush);
    return TRUE;
}

}  // namespace

// FillRgn copies the brush; PaintRgn draws the DC's brush through its raster operation.
VEXL_API BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush)
{
    // Refusing a null brush here keeps PaintRegion from substituting the DC's brush.
    if (!brush) return FALSE;
    return PaintRegion(hdc, region, brush, false);
}

VEXL_API BOOL PaintRgn(HDC hdc, HRGN region)
{
    return PaintRegion(hdc, region, nullptr, true);
}
