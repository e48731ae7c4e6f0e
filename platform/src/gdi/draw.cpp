// Drawing on DCs: the rectangle helpers, pixels, the raster operations of
// the blits, lines, shapes, paths and clipping.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace vexl::gdi {
namespace {

// The clip of a DC without a clip region of its own, in device coordinates.
constexpr RECT kEverywhere = {-(1 << 27), -(1 << 27), 1 << 27, 1 << 27};

RECT Meet(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) r = {0, 0, 0, 0};
    return r;
}

bool Empty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

RECT Normalized(int left, int top, int right, int bottom)
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// The ROP3 code of a binary raster operation (the pen as the pattern).
DWORD Rop3OfRop2(int rop2)
{
    // rop2 runs 1..16, and rop2 - 1 is a four-bit truth table: bit (p * 2 + d) is the result for
    // pen bit p and destination bit d. Each of the eight ROP3 indices reads its pattern bit (index
    // bit 2) and destination bit (index bit 0) and ignores the source bit, so the code never
    // depends on the source. For R2_COPYPEN (13) the table is 0b1100, indices 4..7 are set and the
    // code is 0xF0.
    const int table = (rop2 - 1) & 0xF;
    DWORD code = 0;
    for (int index = 0; index < 8; ++index) {
        const int p = (index >> 2) & 1;
        const int d = index & 1;
        if ((table >> (p * 2 + d)) & 1) code |= DWORD(1) << index;
    }
    // The ROP3 code sits in bits 16..23, which is where UsesSource and UsesPattern read it.
    return code << 16;
}

bool UsesSource(DWORD rop)
{
    // Shifting by two pairs each index with the index that differs only in the source bit (bit 1),
    // and the mask keeps the indices whose source bit is 0. Any difference means the result
    // depends on the source.
    const DWORD code = (rop >> 16) & 0xFF;
    return ((code >> 2) ^ code) & 0x33;
}

bool UsesPattern(DWORD rop)
{
    const DWORD code = (rop >> 16) & 0xFF;
    // This is the same test with a shift of four, which compares indices that differ only in the
    // pattern bit (bit 2).
    return ((code >> 4) ^ code) & 0x0F;
}

bool HatchBit(ULONG_PTR hatch, int x, int y)
{
    // x and y are positions within the 8 x 8 hatch cell, each 0..7. Each style sets the pixels on
    // its lines, and an unknown style sets none.
    switch (hatch) {
    case HS_HORIZONTAL:
        return y == 0;
    case HS_VERTICAL:
        return x == 0;
    case HS_FDIAGONAL:
        return x == y;
    case HS_BDIAGONAL:
        return x + y == 7;
    case HS_CROSS:
        return x == 0 || y == 0;
    case HS_DIAGCROSS:
        return x == y || x + y == 7;
    default:
        return false;
    }
}

PenObject* PenOf(DcObject& dc)
{
    auto* pen = Find<PenObject>(dc.state.pen, OBJ_PEN);
    // A PS_NULL pen counts as no pen, so callers skip outlines just as when the DC has no pen
    // object.
    return pen && pen->log.lopnStyle != UINT(PS_NULL) ? pen : nullptr;
}

// The on/off runs of a styled cosmetic pen.
std::vector<int> DashesOf(UINT style)
{
    // The lengths alternate on, off, on, and the pattern repeats along the line. Styles without an
    // entry draw solid.
    switch (style) {
    case PS_DASH:
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

// Plots a pen point of the pen's width centred on (x, y), surface coordinates.
void PlotPenPoint(Canvas& canvas, int x, int y, Pixel color, int width)
{
    if (width <= 1) {
        PlotPen(canvas, x, y, color);
        return;
    }
    // The square starts at -(width / 2) and runs for width pixels, so an even width leans up and
    // left: width 4 covers offsets -2..1, while width 3 covers -1..1.
    const int from = -(width / 2);
    for (int dy = from; dy < from + width; ++dy) {
        for (int dx = from; dx < from + width; ++dx) PlotPen(canvas, x + dx, y + dy, color);
    }
}

// A line in surface coordinates, its last point left out.
void DrawLine(Canvas& canvas, POINT a, POINT b)
{
    // Nothing is drawn without a pen.
    PenObject* pen = PenOf(*canvas.dc);
    if (!pen) return;
    const Pixel color = PixelOf(*canvas.dc, pen->log.lopnColor);
    const Pixel gap = PixelOf(*canvas.dc, canvas.dc->state.bkColor);
    const int width = int(pen->log.lopnWidth.x);
    // Only pens one pixel wide or thinner are dashed; wider pens draw solid whatever their style.
    const std::vector<int> dashes = width <= 1 ? DashesOf(pen->log.lopnStyle) : std::vector<int>{};
    // This is Bresenham's all-octant form. error tracks the distance from the ideal line, and dy
    // is kept negative so that one comparison each decides an x step, a y step or both.
    int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    int x = a.x, y = a.y, step = 0;
    // The loop stops on reaching b before plotting it, so the end point is never drawn and a line
    // from a point to itself draws nothing.
    while (x != b.x || y != b.y) {
        bool on = true;
        if (!dashes.empty()) {
            int total = 0;
            for (int d : dashes) total += d;
            // step counts pixels from a, so the dash pattern restarts with each line. For PS_DASH
            // (18 on, 6 off, total 24), step 20 gives position 20, which is past the first run of
            // 18 and inside the second, so that pixel is off.
            int position = step % total, run = 0;
            for (std::size_t i = 0; i < dashes.size(); ++i) {
                if (position < run + dashes[i]) {
                    on = i % 2 == 0;
                    break;
                }
                run += dashes[i];
            }
        }
        // Off pixels get the background colour only in OPAQUE mode; otherwise they are left as
        // they are.
        if (on)
            PlotPenPoint(canvas, x, y, color, width);
        else if (canvas.dc->state.bkMode == OPAQUE)
            PlotPen(canvas, x, y, gap);
        ++step;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

POINT ToSurface(const Canvas& canvas, POINT p)
{
    return {p.x + canvas.offset.x, p.y + canvas.offset.y};
}

// A closed or open run of lines through the points (logical coordinates).
void DrawPolyline(Canvas& canvas, const std::vector<POINT>& points, bool closed)
{
    // Consecutive pairs become lines. Each line leaves out its end, which the next line's first
    // point then draws, so an open run leaves only its final point unplotted.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        DrawLine(canvas, ToSurface(canvas, points[i]), ToSurface(canvas, points[i + 1]));
    // Closing needs at least three points, since with two the closing line would retrace the only
    // line.
    if (closed && points.size() > 2) DrawLine(canvas, ToSurface(canvas, points.back()), ToSurface(canvas, points[0]));
}

// Fills the pixels whose centres lie inside the polygons (logical points),
// by the fill mode.
void FillPolygons(Canvas& canvas, const std::vector<std::vector<POINT>>& polygons, int mode, HGDIOBJ brush)
{
    // Each non-horizontal edge keeps its endpoints and its direction for the winding count: +1
    // going down, -1 going up.
    struct Edge {
        double x0, y0, x1, y1;
        int direction;
    };
    std::vector<Edge> edges;
    // The vertical extent covers every vertex, horizontal edges included, before it is clamped to
    // the surface rows.
    LONG top = INT32_MAX, bottom = INT32_MIN;
    for (const auto& polygon : polygons) {
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const POINT a = ToSurface(canvas, polygon[i]);
            // The modulo joins the last point back to the first, so every polygon is closed.
            const POINT b = ToSurface(canvas, polygon[(i + 1) % polygon.size()]);
            top = std::min({top, a.y, b.y});
            bottom = std::max({bottom, a.y, b.y});
            // A horizontal edge never crosses a scanline through pixel centres, and it would
            // divide by zero in the crossing formula below.
            if (a.y == b.y) continue;
            edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y), a.y < b.y ? 1 : -1});
        }
    }
    if (edges.empty()) return;
    const bool transparent = canvas.dc->state.bkMode == TRANSPARENT;
    // Rows are clamped to the surface, and the scan covers [top, bottom).
    top = std::max<LONG>(top, 0);
    bottom = std::min<LONG>(bottom, canvas.target->height);
    for (LONG y = top; y < bottom; ++y) {
        // Each row is sampled at its centre, y + 0.5.
        const double cy = y + 0.5;
        std::vector<std::pair<double, int>> crossings;
        for (const Edge& e : edges) {
            const double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
            // The half-open range [lo, hi) counts a vertex shared by two edges once rather than
            // twice.
            if (cy < lo || cy >= hi) continue;
            // Linear interpolation gives the x at which the edge crosses the scanline.
            crossings.push_back({e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.direction});
        }
        // Sorting the pairs orders the crossings left to right; ties break by direction.
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].second;
            // The span between crossing i and crossing i + 1 is inside when the running winding
            // sum is nonzero (WINDING) or, in any other mode, when i is even.
            const bool inside = mode == WINDING ? winding != 0 : i % 2 == 0;
            if (!inside) continue;
            // ceil(x - 0.5) is the first pixel whose centre lies at or to the right of x.
            // Crossings at 2.3 and 5.7 give from 2 and to 6, which fills pixels 2..5 with centres
            // 2.5..5.5.
            const LONG from = LONG(std::ceil(crossings[i].first - 0.5));
            const LONG to = LONG(std::ceil(crossings[i + 1].first - 0.5));
            for (LONG x = std::max<LONG>(from, 0); x < std::min<LONG>(to, canvas.target->width); ++x) {
                if (!canvas.Inside(x, y)) continue;
                // In TRANSPARENT mode a hatched brush yields no pixel for its background, so the
                // surface keeps its value there.
                if (auto p = BrushPixel(canvas, brush, x, y, transparent)) canvas.target->Put(x, y, *p);
            }
        }
    }
}

// A shape given by what lies inside it (surface coordinates) within bounds:
// the pen draws the pixels on its edge and the brush fills the rest.
void DrawShape(Canvas& canvas, RECT bounds, const std::function<bool(int, int)>& inside)
{
    PenObject* pen = PenOf(*canvas.dc);
    // Without a pen the width is 0, so no pixel counts as edge and the brush fills the whole
    // shape.
    const int width = pen ? int(pen->log.lopnWidth.x) : 0;
    const Pixel penColor = pen ? PixelOf(*canvas.dc, pen->log.lopnColor) : 0;
    const bool transparent = canvas.dc->state.bkMode == TRANSPARENT;
    bounds = Meet(bounds, {0, 0, canvas.target->width, canvas.target->height});
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        for (int x = bounds.left; x < bounds.right; ++x) {
            if (!inside(x, y) || !canvas.Inside(x, y)) continue;
            bool edge = false;
            // A pixel is on the edge when some pixel 1..width steps away along its row or column
            // lies outside the shape, so the outline is width pixels thick and stays inside the
            // shape.
            for (int k = 1; k <= width && !edge; ++k)
                edge = !inside(x - k, y) || !inside(x + k, y) || !inside(x, y - k) || !inside(x, y + k);
            if (edge) {
                // PlotPen applies the clip again, together with the DC's ROP2.
                PlotPen(canvas, x, y, penColor);
            } else if (auto p = BrushPixel(canvas, canvas.dc->state.brush, x, y, transparent)) {
                canvas.target->Put(x, y, *p);
            }
        }
    }
}

// The shape's box in surface coordinates; without a pen the box loses its
// right and bottom edges.
RECT ShapeBox(Canvas& canvas, int left, int top, int right, int bottom)
{
    RECT r = Normalized(left, top, right, bottom);
    // Without a pen the shape ends one pixel earlier on the right and bottom. For example,
    // Rectangle(0, 0, 10, 10) fills 0..8 with no pen and covers 0..9 with one.
    if (!PenOf(*canvas.dc)) {
        --r.right;
        --r.bottom;
    }
    // The canvas offset turns logical coordinates into surface coordinates.
    OffsetRect(&r, canvas.offset.x, canvas.offset.y);
    return r;
}

bool InEllipse(const RECT& box, double px, double py)
{
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    // A box of zero width or height contains nothing.
    if (rx <= 0 || ry <= 0) return false;
    // The point is scaled into the unit circle centred on the box and is inside when ux² + uy² <=
    // 1. Callers pass pixel centres.
    const double ux = (px - (box.left + rx)) / rx, uy = (py - (box.top + ry)) / ry;
    return ux * ux + uy * uy <= 1.0;
}

// The points of an ellipse's outline, for paths.
std::vector<POINT> EllipsePoints(const RECT& box)
{
    std::vector<POINT> points;
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    // The outline has 64 points evenly spaced by angle, starting at the rightmost point. Because y
    // grows downward, the outline runs clockwise on screen.
    for (int i = 0; i < 64; ++i) {
        const double a = i * 2 * M_PI / 64;
        points.push_back({LONG(std::lround(cx + rx * std::cos(a))), LONG(std::lround(cy + ry * std::sin(a)))});
    }
    return points;
}

// Runs a drawing call on the DC's canvas; FALSE for a DC without one.
BOOL WithCanvas(HDC hdc, const std::function<void(Canvas&)>& draw)
{
    // The GDI lock is held for the whole drawing call, including the lookup of the canvas.
    std::lock_guard guard(GdiLock());
    std::optional<Canvas> canvas = CanvasOf(hdc);
    if (!canvas) return FALSE;
    draw(*canvas);
    return TRUE;
}

// Applies the raster operation over the destination rectangle (logical),
// taking source pixels from src (null when the operation has no source)
// scaled from the source rectangle; negative sizes mirror.
// The pixels of source columns x0..x1 and rows y0..y1 become one: ANDed
// (BLACKONWHITE, keeping black), ORed (WHITEONBLACK, keeping white) or
// averaged (HALFTONE). nullopt when none lies on the source.
template <typename Sample>
std::optional<Pixel> CombineStretched(int mode, int x0, int x1, int y0, int y1, Sample sample)
{
    // result stays empty until some sample lands on the source. HALFTONE instead sums each of the
    // three colour bytes separately.
    std::optional<Pixel> result;
    std::uint64_t sum[3] = {0, 0, 0}, count = 0;
    for (int sj = y0; sj < y1; ++sj) {
        for (int si = x0; si < x1; ++si) {
            const std::optional<Pixel> p = sample(si, sj);
            if (!p) continue;
            // Any mode other than WHITEONBLACK and HALFTONE ANDs the samples, as BLACKONWHITE
            // does.
            if (mode == int(WHITEONBLACK)) {
                result = result ? (*result | *p) : *p;
            } else if (mode == int(HALFTONE)) {
                for (int c = 0; c < 3; ++c) sum[c] += (*p >> (8 * c)) & 0xFF;
                ++count;
            } else {
                result = result ? (*result & *p) : *p;
            }
        }
    }
    // Each channel gets an integer average, with byte 0 the lowest: samples whose low bytes are
    // 0x10 and 0x20 give 0x18.
    if (mode == int(HALFTONE) && count > 0)
        result = Pixel(sum[0] / count) | (Pixel(sum[1] / count) << 8) | (Pixel(sum[2] / count) << 16);
    return result;
}

// A blit onto a printer DC: an image of the source rectangle (what lies
// outside the source is white) kept for the page, or, for an operation
// without a source, the rectangle with the operation and the DC's brush.
BOOL BlitToPrinter(DcObject& dc, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                   int srcHeight, DWORD rop)
{
    // For an operation without a source, only the rectangle and the byte of the ROP3 code are
    // kept.
    if (!UsesSource(rop)) return KeepBlit(dc, Normalized(x, y, x + width, y + height), BYTE(rop >> 16));
    std::optional<Canvas> source = CanvasOf(src);
    if (!source || srcWidth == 0 || srcHeight == 0) return FALSE;
    // A negative source size makes the source rectangle positive and negates the destination's
    // origin and size along with it, so the mirror travels in the destination rectangle handed to
    // KeepImage.
    if (srcWidth < 0) {
        xSrc += srcWidth;
        srcWidth = -srcWidth;
        x += width;
        width = -width;
    }
    if (srcHeight < 0) {
        ySrc += srcHeight;
        srcHeight = -srcHeight;
        y += height;
        height = -height;
    }
    // Widening to 64 bits keeps the product from overflowing before it is compared with
    // kMaxPixels.
    if (std::int64_t(srcWidth) * srcHeight > kMaxPixels) return FALSE;
    std::vector<COLORREF> pixels;
    // Pixels are stored row by row, srcWidth to a row, which matches the two sizes passed to
    // KeepImage.
    pixels.reserve(std::size_t(srcWidth) * std::size_t(srcHeight));
    for (int j = 0; j < srcHeight; ++j) {
        for (int i = 0; i < srcWidth; ++i) {
            const int sx = xSrc + i + source->offset.x, sy = ySrc + j + source->offset.y;
            const bool inside = sx >= 0 && sy >= 0 && sx < source->target->width && sy < source->target->height;
            pixels.push_back(inside ? ToColor(source->target->Get(sx, sy)) : RGB(255, 255, 255));
        }
    }
    return KeepImage(dc, {x, y, x + width, y + height}, srcWidth, srcHeight, std::move(pixels));
}

// The columns of the surface's row that the canvas's clip lets through
// between left and right, in order and without overlaps.
std::vector<std::pair<int, int>> ClipSpans(const Canvas& canvas, int row, int left, int right)
{
    // Each clip rectangle that covers the row contributes its columns, cut to [left, right).
    std::vector<std::pair<int, int>> spans;
    for (const RECT& r : canvas.clip) {
        if (row < r.top || row >= r.bottom) continue;
        const int from = std::max<int>(left, r.left), to = std::min<int>(right, r.right);
        if (from < to) spans.emplace_back(from, to);
    }
    // After sorting by start, spans that overlap or touch are fused: [2,5), [4,9) and [9,12)
    // become [2,12).
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

// A colour blit of the source's pixels one to one (no stretch, mirror or
// pattern): row by row over the clip's spans, the common operations
// without the general ternary loop.
void CopyUnscaled(Canvas& canvas, BitmapObject& from, POINT to, POINT at, SIZE size, DWORD rop)
{
    BitmapObject& target = *canvas.target;
    // The target columns whose source column lies on the source.
    const int left = std::max({to.x, 0, to.x - at.x});
    // shift = at.x - to.x maps target column tx to source column tx + shift, and these bounds keep
    // that column within 0..from.width. With to.x 10, at.x 4 and a source 20 wide, left is 10 and
    // right is at most 26, before the size and the surface cut it further.
    const int right = std::min({to.x + int(size.cx), target.width, to.x - at.x + from.width});
    if (left >= right) return;
    // The four common codes are computed directly. Other codes go through ApplyRop3 with 0 as the
    // pattern, since this path runs only for operations that do not use one.
    const auto combine = [rop](Pixel s, Pixel d) -> Pixel {
        switch (rop) {
        case SRCCOPY: return s;
        case SRCAND: return s & d;
        case SRCPAINT: return s | d;
        case SRCINVERT: return s ^ d;
        default: return ApplyRop3(rop, 0, s, d);
        }
    };
    for (int j = 0; j < size.cy; ++j) {
        const int ty = to.y + j, sy = at.y + j;
        // Rows that fall off either surface are skipped whole.
        if (ty < 0 || ty >= target.height || sy < 0 || sy >= from.height) continue;
        Pixel* out = target.Row(ty);
        const Pixel* in = from.Row(sy);
        const int shift = at.x - to.x;
        for (const auto& [first, last] : ClipSpans(canvas, ty, left, right)) {
            if (rop == SRCCOPY) {
                // The top byte of every stored pixel is cleared. SRCCOPY copies directly without
                // calling combine.
                for (int tx = first; tx < last; ++tx) out[tx] = in[tx + shift] & 0xFFFFFF;
            } else {
                for (int tx = first; tx < last; ++tx) out[tx] = combine(in[tx + shift], out[tx]) & 0xFFFFFF;
            }
        }
    }
}

BOOL Blit(HDC hdc, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight,
          DWORD rop)
{
    std::lock_guard guard(GdiLock());
    // A printer DC records the blit for the page instead of drawing it.
    if (DcObject* dc = FindDc(hdc); dc && dc->printing) return BlitToPrinter(*dc, x, y, width, height, src, xSrc, ySrc,
                                                                             srcWidth, srcHeight, rop);
    std::optional<Canvas> canvas = CanvasOf(hdc);
    if (!canvas) return FALSE;
    std::optional<Canvas> source;
    // The source DC is looked up only for operations that read it, so PatBlt can pass a null
    // source.
    if (UsesSource(rop)) {
        source = CanvasOf(src);
        if (!source) return FALSE;
    }
    // An axis is mirrored when exactly one of its two sizes is negative; two negative sizes cancel
    // out.
    bool mirrorX = (width < 0) != (srcWidth < 0), mirrorY = (height < 0) != (srcHeight < 0);
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    if (srcWidth < 0) {
        xSrc += srcWidth;
        srcWidth = -srcWidth;
    }
    if (srcHeight < 0) {
        ySrc += srcHeight;
        srcHeight = -srcHeight;
    }
    // A zero size draws nothing but still succeeds.
    if (width == 0 || height == 0 || (source && (srcWidth == 0 || srcHeight == 0))) return TRUE;
    DcObject& dc = *canvas->dc;
    BitmapObject& target = *canvas->target;
    const bool targetMono = target.bitsPixel == 1;
    const Pixel textColor = PixelOf(dc, dc.state.textColor), bkColor = PixelOf(dc, dc.state.bkColor);
    const bool pattern = UsesPattern(rop);
    // The source's background colour is used to map a colour source onto a monochrome target.
    const Pixel sourceBk = source ? PixelOf(*source->dc, source->dc->state.bkColor) : 0;
    const bool sourceMono = source && source->target->bitsPixel == 1;
    // Shrinking combines the source pixels unless the mode deletes them.
    const int stretchMode = dc.state.stretchMode;
    // Only shrinking under a stretch mode other than COLORONCOLOR combines pixels. COLORONCOLOR
    // and enlarging read one source pixel each.
    const bool shrinking = source && (srcWidth > width || srcHeight > height) && stretchMode != int(COLORONCOLOR);
    // A blit within one surface reads the pixels as they were before it.
    std::optional<BitmapObject> before;
    // When source and target share a surface, reads come from a snapshot, so overlapping
    // rectangles see the pixels as they were before the blit.
    if (source && source->target == canvas->target) before = target;
    BitmapObject* from = before ? &*before : source ? source->target : nullptr;
    // The fast path needs a one-to-one colour copy with no pattern, no mirror and no shrink
    // combining.
    if (source && !pattern && !shrinking && !mirrorX && !mirrorY && srcWidth == width && srcHeight == height &&
        !sourceMono && !targetMono) {
        CopyUnscaled(*canvas, *from, {x + canvas->offset.x, y + canvas->offset.y},
                     {xSrc + source->offset.x, ySrc + source->offset.y}, {width, height}, rop);
        return TRUE;
    }
    // The general path visits each destination pixel, skipping those off the surface or outside
    // the clip.
    for (int j = 0; j < height; ++j) {
        const int ty = y + j + canvas->offset.y;
        if (ty < 0 || ty >= target.height) continue;
        for (int i = 0; i < width; ++i) {
            const int tx = x + i + canvas->offset.x;
            if (tx < 0 || tx >= target.width || !canvas->Inside(tx, ty)) continue;
            Pixel s = 0;
            if (source) {
                // The source pixel at (si, sj) of the source rectangle, in the target's format.
                auto sample = [&](int si, int sj) -> std::optional<Pixel> {
                    // Mirroring reverses the index within the source rectangle.
                    if (mirrorX) si = srcWidth - 1 - si;
                    if (mirrorY) sj = srcHeight - 1 - sj;
                    const int sx = xSrc + si + source->offset.x, sy = ySrc + sj + source->offset.y;
                    if (sx < 0 || sy < 0 || sx >= source->target->width || sy >= source->target->height)
                        return std::nullopt;
                    Pixel v = from->Get(sx, sy);
                    // When a monochrome source is drawn onto colour, white becomes the DC's
                    // background colour and anything else becomes the text colour.
                    if (sourceMono && !targetMono) v = v == kWhite ? bkColor : textColor;
                    // When a colour source is drawn onto monochrome, the source DC's background
                    // colour becomes white and anything else becomes 0.
                    if (!sourceMono && targetMono) v = v == sourceBk ? kWhite : 0;
                    return v;
                };
                std::optional<Pixel> value;
                if (shrinking) {
                    // Every source pixel that falls on this one is combined by the stretch mode.
                    const int x0 = int(std::int64_t(i) * srcWidth / width), y0 = int(std::int64_t(j) * srcHeight / height);
                    const int x1 = std::max(x0 + 1, int(std::int64_t(i + 1) * srcWidth / width));
                    const int y1 = std::max(y0 + 1, int(std::int64_t(j + 1) * srcHeight / height));
                    value = CombineStretched(stretchMode, x0, x1, y0, y1, sample);
                } else {
                    // This reads the source pixel under the destination pixel's centre, (2i + 1) *
                    // srcWidth / (2 * width). When 3 columns are stretched to 6, i = 0 and i = 1
                    // read column 0, and i = 2 reads column 1.
                    value = sample(int((std::int64_t(2 * i + 1) * srcWidth) / (2 * std::int64_t(width))),
                                   int((std::int64_t(2 * j + 1) * srcHeight) / (2 * std::int64_t(height))));
                }
                // A destination pixel whose source lies off the source surface keeps its value.
                if (!value) continue;
                s = *value;
            }
            Pixel p = 0;
            // The pattern pixel ignores TRANSPARENT mode, and white stands in when there is no
            // brush.
            if (pattern) p = BrushPixel(*canvas, dc.state.brush, tx, ty, false).value_or(kWhite);
            if (targetMono) p = ToMono(p);
            target.Put(tx, ty, ApplyRop3(rop, p, s, target.Get(tx, ty)));
        }
    }
    return TRUE;
}

HBRUSH BrushArgument(HBRUSH brush)
{
    // A system colour index plus one stands for that colour's brush.
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // Only the values 1..31 are read this way; every other value passes through unchanged as a
    // handle.
    if (value > 0 && value <= 31) return GetSysColorBrush(int(value) - 1);
    return brush;
}

}  // namespace

// A point is inside when any clip rectangle holds it, with right and bottom edges excluded. An
// empty clip lets nothing through.
bool Canvas::Inside(int x, int y) const
{
    for (const RECT& r : clip) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
}

Canvas CanvasOf(DcObject& dc)
{
    Canvas canvas;
    canvas.dc = &dc;
    canvas.target = TargetOf(dc);
    // offset turns logical coordinates into surface coordinates: the DC's place on its surface
    // plus the viewport origin.
    canvas.offset = {dc.surfaceOrigin.x + dc.state.viewportOrg.x, dc.surfaceOrigin.y + dc.state.viewportOrg.y};
    // A DC without a target gets a null target and an empty clip, and CanvasOf(HDC) turns that
    // into nullopt.
    if (!canvas.target) return canvas;
    const RECT whole{0, 0, canvas.target->width, canvas.target->height};
    std::vector<RECT> bounds;
    // When a base clip is present, each of its rectangles is cut to the surface; otherwise the
    // whole surface is the only bound.
    if (dc.baseClip) {
        for (const RECT& r : *dc.baseClip) bounds.push_back(Meet(r, whole));
    } else {
        bounds.push_back(whole);
    }
    for (const RECT& bound : bounds) {
        if (Empty(bound)) continue;
        // With no clip region, the bound passes through as it is.
        if (!dc.state.clip) {
            canvas.clip.push_back(bound);
            continue;
        }
        // The DC's clip is stored in device coordinates, so shifting it by the surface origin
        // alone, without the viewport, places it on the surface. Each piece is met with each
        // bound, and empty results are dropped.
        for (const RECT& r : OffsetRects(*dc.state.clip, dc.surfaceOrigin.x, dc.surfaceOrigin.y)) {
            const RECT m = Meet(r, bound);
            if (!Empty(m)) canvas.clip.push_back(m);
        }
    }
    return canvas;
}

std::optional<Canvas> CanvasOf(HDC hdc)
{
    DcObject* dc = FindDc(hdc);
    if (!dc) return std::nullopt;
    Canvas canvas = CanvasOf(*dc);
    if (!canvas.target) return std::nullopt;
    return canvas;
}

Pixel PixelOf(DcObject& dc, COLORREF color)
{
    // A COLORREF whose top byte is 1 names an entry of the selected palette by its low 16 bits. A
    // missing palette or an index past its end gives 0.
    if ((color >> 24) == 0x01) {
        auto* palette = Find<PaletteObject>(dc.state.palette, OBJ_PAL);
        const std::size_t index = color & 0xFFFF;
        if (!palette || index >= palette->entries.size()) return 0;
        const PALETTEENTRY& e = palette->entries[index];
        return ToPixel(RGB(e.peRed, e.peGreen, e.peBlue));
    }
    // Any other top byte is dropped.
    return ToPixel(color & 0xFFFFFF);
}

void PlotPen(Canvas& canvas, int x, int y, Pixel pen)
{
    if (!canvas.Inside(x, y)) return;
    // On a monochrome target the colour is reduced first.
    if (canvas.target->bitsPixel == 1) pen = ToMono(pen);
    const int rop2 = canvas.dc->state.rop2;
    if (rop2 == int(R2_COPYPEN)) {
        canvas.target->Put(x, y, pen);
        return;
    }
    // The source argument is 0 because codes built by Rop3OfRop2 never read it.
    canvas.target->Put(x, y, ApplyRop3(Rop3OfRop2(rop2), pen, 0, canvas.target->Get(x, y)));
}

namespace {

// The pixel of a brush already looked up.
std::optional<Pixel> PixelOfBrush(Canvas& canvas, const BrushObject* brush, int x, int y, bool transparentHatch)
{
    if (!brush) return std::nullopt;
    DcObject& dc = *canvas.dc;
    // Brush coordinates are taken relative to the device origin and the brush origin, then wrapped
    // into 0..7, negative values included. For x = -3 with zero origins, ((-3 % 8) + 8) % 8 gives
    // 5.
    const int px = ((x - dc.surfaceOrigin.x - dc.state.brushOrg.x) % 8 + 8) % 8;
    const int py = ((y - dc.surfaceOrigin.y - dc.state.brushOrg.y) % 8 + 8) % 8;
    switch (brush->log.lbStyle) {
    case BS_SOLID:
        return PixelOf(dc, brush->log.lbColor);
    case BS_HATCHED:
        // Hatch lines take the brush colour. The gaps take the background colour unless
        // transparentHatch asks for them to be left alone.
        if (HatchBit(brush->log.lbHatch, px, py)) return PixelOf(dc, brush->log.lbColor);
        if (transparentHatch) return std::nullopt;
        return PixelOf(dc, dc.state.bkColor);
    case BS_PATTERN: {
        // The pattern is 8 x 8 pixels stored row by row.
        const Pixel p = brush->pattern[std::size_t(py * 8 + px)];
        if (!brush->monoPattern) return p;
        // A monochrome pattern takes its colours from the DC: white becomes the background colour
        // and anything else the text colour.
        return p == kWhite ? PixelOf(dc, dc.state.bkColor) : PixelOf(dc, dc.state.textColor);
    }
    default:
        // Any other style yields no pixel.
        return std::nullopt;
    }
}

}  // namespace

std::optional<Pixel> BrushPixel(Canvas& canvas, HGDIOBJ handle, int x, int y, bool transparentHatch)
{
    return PixelOfBrush(canvas, Find<BrushObject>(handle, OBJ_BRUSH), x, y, transparentHatch);
}

// The brush is looked up once; a solid brush fills whole rows of each clip
// rectangle with one pixel.
void FillSurfaceRect(Canvas& canvas, RECT r, HGDIOBJ handle)
{
    // Nothing is filled without a brush.
    const BrushObject* brush = Find<BrushObject>(handle, OBJ_BRUSH);
    if (!brush) return;
    // The rectangle is cut to the surface before it meets each clip rectangle.
    r = Meet(r, {0, 0, canvas.target->width, canvas.target->height});
    const bool solid = brush->log.lbStyle == BS_SOLID;
    for (const RECT& clip : canvas.clip) {
        const RECT part = Meet(r, clip);
        if (Empty(part)) continue;
        if (solid) {
            // A solid brush's colour does not depend on position, so one lookup serves every row.
            const std::optional<Pixel> one = PixelOfBrush(canvas, brush, part.left, part.top, false);
            if (!one) continue;
            for (int y = part.top; y < part.bottom; ++y) {
                // Put followed by Get yields the pixel in the form the surface stores it, and that
                // value is then copied straight across the row.
                canvas.target->Put(part.left, y, *one);
                const Pixel stored = canvas.target->Get(part.left, y);
                std::fill(canvas.target->Row(y) + part.left, canvas.target->Row(y) + part.right, stored);
            }
            continue;
        }
        // Other brushes are evaluated pixel by pixel because their colour depends on position.
        for (int y = part.top; y < part.bottom; ++y) {
            for (int x = part.left; x < part.right; ++x) {
                if (auto p = PixelOfBrush(canvas, brush, x, y, false)) canvas.target->Put(x, y, *p);
            }
        }
    }
}

}  // namespace vexl::gdi

using namespace vexl::gdi;

// ---- Rectangles ----------------------------------------------------------------------------

VEXL_API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect) return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

VEXL_API BOOL SetRectEmpty(LPRECT rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

VEXL_API BOOL CopyRect(LPRECT dst, const RECT* src)
{
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}

VEXL_API BOOL IsRectEmpty(const RECT* rect)
{
    // A null rectangle counts as empty.
    return !rect || rect->left >= rect->right || rect->top >= rect->bottom;
}

VEXL_API BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

VEXL_API BOOL PtInRect(const RECT* rect, POINT pt)
{
    // The right and bottom edges lie outside the rectangle.
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

VEXL_API BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

VEXL_API BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect) return FALSE;
    // Positive amounts grow the rectangle on both sides and negative amounts shrink it. For
    // example, dx 2 turns {5, 5, 10, 10} into {3, 5, 12, 10}.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

VEXL_API BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b) return FALSE;
    *dst = Meet(*a, *b);
    // The result is TRUE only when the rectangles overlap; otherwise dst is the zero rectangle.
    return !IsRectEmpty(dst);
}

VEXL_API BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b) return FALSE;
    // An empty operand is ignored, and two empty operands give the zero rectangle and FALSE.
    if (IsRectEmpty(a)) {
        *dst = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
    } else if (IsRectEmpty(b)) {
        *dst = *a;
    } else {
        *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(dst);
}

VEXL_API BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b) return FALSE;
    RECT r = *a;
    const RECT m = Meet(*a, *b);
    if (!IsRectEmpty(&m)) {
        // Only a cut across a whole side leaves a rectangle.
        if (m.top == r.top && m.bottom == r.bottom) {
            // The overlap spans the full height, so cutting the left or right side leaves a
            // rectangle. {0,0,10,10} minus {0,0,4,10} gives {4,0,10,10}. An overlap in the middle
            // leaves the rectangle unchanged.
            if (m.left == r.left)
                r.left = std::min(m.right, r.right);
            else if (m.right == r.right)
                r.right = m.left;
        } else if (m.left == r.left && m.right == r.right) {
            // The same rule applies when the overlap spans the full width, cutting the top or the
            // bottom.
            if (m.top == r.top)
                r.top = std::min(m.bottom, r.bottom);
            else if (m.bottom == r.bottom)
                r.bottom = m.top;
        }
    }
    *dst = r;
    // When b covers a entirely, the cut leaves no area, so dst becomes zero and the result is
    // FALSE.
    if (IsRectEmpty(dst)) {
        *dst = {0, 0, 0, 0};
        return FALSE;
    }
    return TRUE;
}

// ---- Pixels and blits ---------------------------------------------------------------------

VEXL_API COLORREF GetPixel(HDC hdc, int x, int y)
{
    std::lock_guard guard(GdiLock());
    std::optional<Canvas> canvas = CanvasOf(hdc);
    if (!canvas) return CLR_INVALID;
    // The canvas offset turns logical coordinates into surface coordinates, and a pixel outside
    // the clip reads as CLR_INVALID.
    const int sx = x + canvas->offset.x, sy = y + canvas->offset.y;
    if (!canvas->Inside(sx, sy)) return CLR_INVALID;
    return ToColor(canvas->target->Get(sx, sy));
}

VEXL_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    std::lock_guard guard(GdiLock());
    // A printer DC keeps a solid one-pixel rectangle and reports the colour with its top byte
    // cleared.
    if (DcObject* dc = FindDc(hdc); dc && dc->printing) {
        const COLORREF rgb = color & 0xFFFFFF;
        return KeepSolidRect(*dc, {x, y, x + 1, y + 1}, rgb) ? rgb : CLR_INVALID;
    }
    std::optional<Canvas> canvas = CanvasOf(hdc);
    if (!canvas) return CLR_INVALID;
    const int sx = x + canvas->offset.x, sy = y + canvas->offset.y;
    if (!canvas->Inside(sx, sy)) return CLR_INVALID;
    canvas->target->Put(sx, sy, PixelOf(*canvas->dc, color));
    // The colour is read back, so the result is the colour as the surface stored it, which can
    // differ from the colour asked for.
    return ToColor(canvas->target->Get(sx, sy));
}

VEXL_API BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color)
{
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

VEXL_API BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop)
{
    // Source and destination sizes are equal, so Blit never stretches.
    return Blit(hdc, x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

VEXL_API BOOL StretchBlt(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, HDC source, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, DWORD rop)
{
    return Blit(hdc, xDest, yDest, destWidth, destHeight, source, xSrc, ySrc, srcWidth, srcHeight, rop);
}

VEXL_API BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    // Operations that read a source are refused.
    if (UsesSource(rop)) return FALSE;
    return Blit(hdc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

// ---- Shapes ---------------------------------------------------------------------------------

VEXL_API int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect) return FALSE;
    brush = BrushArgument(brush);
    {
        std::lock_guard guard(GdiLock());
        DcObject* dc = FindDc(hdc);
        if (dc && dc->printing) {
            const RECT& r = *rect;
            // An empty rectangle succeeds without anything being kept.
            if (r.right <= r.left || r.bottom <= r.top) return TRUE;
            // The rectangle becomes a closed four-point figure that is filled with the brush and
            // not stroked.
            return KeepShape(*dc, {{{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}, true, {}}},
                             true, false, brush);
        }
    }
    // The locked block above has ended, and WithCanvas takes the lock again for the drawing.
    return WithCanvas(hdc, [&](Canvas& canvas) {
        RECT r = *rect;
        OffsetRect(&r, canvas.offset.x, canvas.offset.y);
        FillSurfaceRect(canvas, r, brush);
    });
}

VEXL_API int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect) return FALSE;
    brush = BrushArgument(brush);
    {
        // A printer gets the four sides, each a rectangle of the brush.
        std::lock_guard guard(GdiLock());
        DcObject* dc = FindDc(hdc);
        if (dc && dc->printing) {
            const RECT& r = *rect;
            // An empty rectangle draws nothing, and the result depends on whether a page is in
            // progress.
            if (r.right <= r.left || r.bottom <= r.top) return dc->printing->stage == Printing::Stage::page;
            // The top and bottom sides span the full width, and the left and right sides sit
            // between them, so no corner is kept twice.
            const RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                                  {r.left, r.bottom - 1, r.right, r.bottom},
                                  {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                                  {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
            BOOL kept = TRUE;
            // KeepBlit comes before the &&, so every side is attempted even after one fails, and
            // the result is TRUE only if all four succeed.
            for (const RECT& side : sides) kept = KeepBlit(*dc, side, 0xF0, brush) && kept;
            return kept;
        }
    }
    return WithCanvas(hdc, [&](Canvas& canvas) {
        RECT r = *rect;
        if (IsRectEmpty(&r)) return;
        OffsetRect(&r, canvas.offset.x, canvas.offset.y);
        // The surface gets four one-pixel strips. Each corner is filled twice, but a brush pixel
        // depends only on its position, so the second write repeats the first.
        FillSurfaceRect(canvas, {r.left, r.top, r.right, r.top + 1}, brush);
        FillSurfaceRect(canvas, {r.left, r.bottom - 1, r.right, r.bottom}, brush);
        FillSurfaceRect(canvas, {r.left, r.top, r.left + 1, r.bottom}, brush);
        FillSurfaceRect(canvas, {r.right - 1, r.top, r.right, r.bottom}, brush);
    });
}

VEXL_API BOOL InvertRect(HDC hdc, const RECT* rect)
{
    if (!rect) return FALSE;
    // Width and height come from the corners, and an inverted rectangle is handled by Blit's rule
    // for negative sizes.
    return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

VEXL_API BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    if (!rect) return FALSE;
    return WithCanvas(hdc, [&](Canvas& canvas) {
        RECT r = *rect;
        if (IsRectEmpty(&r)) return;
        OffsetRect(&r, canvas.offset.x, canvas.offset.y);
        // Only pixels with an even x + y in surface coordinates flip, by XOR with white, so a
        // second call with the same rectangle restores them.
        auto flip = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= canvas.target->width || y >= canvas.target->height) return;
            if (!canvas.Inside(x, y) || (x + y) % 2 != 0) return;
            canvas.target->Put(x, y, canvas.target->Get(x, y) ^ kWhite);
        };
        // The top and bottom rows take the full width, and a one-row rectangle flips its row only
        // once.
        for (int x = r.left; x < r.right; ++x) {
            flip(x, r.top);
            if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
        }
        // The side columns skip the corner rows already flipped, and a one-column rectangle flips
        // its column only once.
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            flip(r.left, y);
            if (r.right - 1 > r.left) flip(r.right - 1, y);
        }
    });
}

namespace {

void AddFigure(DcObject& dc, std::vector<POINT> points, bool closed)
{
    dc.figures.push_back({std::move(points), closed});
}

std::vector<POINT> BoxPoints(int left, int top, int right, int bottom)
{
    const RECT r = Normalized(left, top, right, bottom);
    // The four corners run clockwise on screen from the top left.
    return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
}

// A figure of lines and Beziers, built point by point; a line to where it
// already is adds nothing.
class FigureBuilder {
public:
    // The start point has no curve flag; Closed adds one, so that curve ends up holding one flag
    // per point.
    explicit FigureBuilder(POINT start) { figure_.points.push_back(start); }
    void LineTo(double x, double y)
    {
        const POINT p = Rounded(x, y);
        // Rounding can collapse a line onto the current point, and such a line is dropped together
        // with its flag.
        if (p.x == figure_.points.back().x && p.y == figure_.points.back().y) return;
        figure_.points.push_back(p);
        figure_.curve.push_back(false);
    }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
    {
        // Both control points and the end point are marked as curve, and FlattenedPoints acts on
        // the first flag of each trio.
        for (const POINT p : {Rounded(x1, y1), Rounded(x2, y2), Rounded(x3, y3)}) {
            figure_.points.push_back(p);
            figure_.curve.push_back(true);
        }
    }
    PrintFigure Closed()
    {
        figure_.closed = true;
        figure_.curve.insert(figure_.curve.begin(), false);
        // The caller gets a copy, and the builder keeps its own figure.
        return figure_;
    }

private:
    static POINT Rounded(double x, double y) { return {LONG(std::lround(x)), LONG(std::lround(y))}; }
    PrintFigure figure_;
};

// The outline of a box whose corners are quarters of an ellipse of ew x eh
// pixels, as lines and one Bezier a corner, clockwise from the top edge. A
// corner as wide and high as the box makes an ellipse.
PrintFigure RoundedFigure(const RECT& box, int ew, int eh)
{
    // Each corner radius is half the ellipse size, capped at half the box, and a negative size
    // counts by its magnitude.
    const double rx = std::min<double>(std::abs(ew), box.right - box.left) / 2.0;
    const double ry = std::min<double>(std::abs(eh), box.bottom - box.top) / 2.0;
    // A zero radius on either axis gives a plain box with no curve flags.
    if (rx <= 0 || ry <= 0) return {BoxPoints(box.left, box.top, box.right, box.bottom), true, {}};
    // The control points of a Bezier that follows a quarter circle most closely.
    constexpr double kKappa = 0.5522847498;
    const double kx = rx * kKappa, ky = ry * kKappa;
    const double l = box.left, t = box.top, r = box.right, b = box.bottom;
    // The outline starts on the top edge where the top-left corner ends, and each CurveTo ends
    // where the next straight side begins.
    FigureBuilder figure({LONG(std::lround(l + rx)), box.top});
    figure.LineTo(r - rx, t);
    figure.CurveTo(r - rx + kx, t, r, t + ry - ky, r, t + ry);
    figure.LineTo(r, b - ry);
    figure.CurveTo(r, b - ry + ky, r - rx + kx, b, r - rx, b);
    figure.LineTo(l + rx, b);
    figure.CurveTo(l + rx - kx, b, l, b - ry + ky, l, b - ry);
    figure.LineTo(l, t + ry);
    figure.CurveTo(l, t + ry - ky, l + rx - kx, t, l + rx, t);
    return figure.Closed();
}

// The figure's points with each Bezier flattened to lines, for a DC's path.
std::vector<POINT> FlattenedPoints(const PrintFigure& figure)
{
    std::vector<POINT> out;
    for (std::size_t i = 0; i < figure.points.size(); ++i) {
        // A point flagged as curve starts a Bezier that runs from the last output point through it
        // and the next two points. A flag without two more points after it, or without a point
        // before it, is copied as a plain point.
        const bool curve = i < figure.curve.size() && figure.curve[i] && i + 2 < figure.points.size() && !out.empty();
        if (!curve) {
            out.push_back(figure.points[i]);
            continue;
        }
        const POINT p0 = out.back(), p1 = figure.points[i], p2 = figure.points[i + 1], p3 = figure.points[i + 2];
        constexpr int kSteps = 12;
        // Each curve gets twelve evenly spaced parameter values, the last of which lands on the
        // end point; the start is already in out.
        for (int step = 1; step <= kSteps; ++step) {
            const double u = double(step) / kSteps, v = 1 - u;
            const double x = v * v * v * p0.x + 3 * v * v * u * p1.x + 3 * v * u * u * p2.x + u * u * u * p3.x;
            const double y = v * v * v * p0.y + 3 * v * v * u * p1.y + 3 * v * u * u * p2.y + u * u * u * p3.y;
            out.push_back({LONG(std::lround(x)), LONG(std::lround(y))});
        }
        // Together with the loop's own increment, this moves past the two points consumed by this
        // curve.
        i += 2;
    }
    return out;
}

// A figure of curves on a printer DC goes into the open path (flattened) or
// is kept for the page as it is; nullopt for any other DC.
std::optional<BOOL> FigureOnPrinter(HDC hdc, PrintFigure figure)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc || !dc->printing) return std::nullopt;
    // An open path takes the figure as a closed run of flattened points; otherwise the page keeps
    // the figure with its curves, filled and stroked.
    if (dc->pathOpen) {
        AddFigure(*dc, FlattenedPoints(figure), true);
        return TRUE;
    }
    return KeepShape(*dc, {std::move(figure)}, true, true);
}

// A shape on a printer DC goes into the open path or is kept for the page;
// nullopt for any other DC.
std::optional<BOOL> ShapeOnPrinter(HDC hdc, std::vector<POINT> points, bool closed, bool fill)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc || !dc->printing) return std::nullopt;
    if (dc->pathOpen) {
        AddFigure(*dc, std::move(points), closed);
        return TRUE;
    }
    // fill decides whether the kept shape is filled, and the shape is always stroked.
    return KeepShape(*dc, {{std::move(points), closed, {}}}, fill, true);
}

}  // namespace

VEXL_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    // Printer DCs are handled before any canvas is looked up, and other DCs fall through to the
    // canvas.
    if (auto kept = ShapeOnPrinter(hdc, BoxPoints(left, top, right, bottom), true, true)) return *kept;
    return WithCanvas(hdc, [&](Canvas& canvas) {
        // With a path open, the box joins the path in logical coordinates instead of being drawn.
        if (canvas.dc->pathOpen) return AddFigure(*canvas.dc, BoxPoints(left, top, right, bottom), true);
        const RECT box = ShapeBox(canvas, left, top, right, bottom);
        // The test is half-open, so the box's right column and bottom row lie outside.
        DrawShape(canvas, box,
                  [&](int x, int y) { return x >= box.left && x < box.right && y >= box.top && y < box.bottom; });
    });
}

VEXL_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    const RECT bounds = Normalized(left, top, right, bottom);
    // A corner as large as the box makes RoundedFigure trace the whole ellipse as four Beziers.
    const PrintFigure ellipse = RoundedFigure(bounds, bounds.right - bounds.left, bounds.bottom - bounds.top);
    if (auto kept = FigureOnPrinter(hdc, ellipse)) return *kept;
    return WithCanvas(hdc, [&](Canvas& canvas) {
        if (canvas.dc->pathOpen)
            return AddFigure(*canvas.dc, EllipsePoints(Normalized(left, top, right, bottom)), true);
        const RECT box = ShapeBox(canvas, left, top, right, bottom);
        // Each pixel is tested at its centre.
        DrawShape(canvas, box, [&](int x, int y) { return InEllipse(box, x + 0.5, y + 0.5); });
    });
}

VEXL_API BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    const PrintFigure rounded = RoundedFigure(Normalized(left, top, right, bottom), width, height);
    if (auto kept = FigureOnPrinter(hdc, rounded)) return *kept;
    return WithCanvas(hdc, [&](Canvas& canvas) {
        if (canvas.dc->pathOpen) return AddFigure(*canvas.dc, FlattenedPoints(rounded), true);
        const RECT box = ShapeBox(canvas, left, top, right, bottom);
        // The corner ellipse sizes are capped at the box size.
        const int ew = std::min<int>(std::abs(width), box.right - box.left);
        const int eh = std::min<int>(std::abs(height), box.bottom - box.top);
        DrawShape(canvas, box, [&](int x, int y) {
            if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return false;
            const double px = x + 0.5, py = y + 0.5;
            // A pixel lies in a corner zone when its centre is within half the corner size of both
            // a vertical and a horizontal side. Any other pixel inside the box counts as inside.
            const bool leftSide = px<box.left + ew / 2.0, rightSide = px> box.right - ew / 2.0;
            const bool topSide = py<box.top + eh / 2.0, bottomSide = py> box.bottom - eh / 2.0;
            if (!(leftSide || rightSide) || !(topSide || bottomSide) || ew == 0 || eh == 0) return true;
            const LONG cl = leftSide ? box.left : box.right - ew, ct = topSide ? box.top : box.bottom - eh;
            // In a corner zone the pixel must lie within the ew x eh ellipse placed in that
            // corner. With box {0, 0, 20, 10}, ew 6 and eh 4, pixel (0, 0) has centre (0.5, 0.5)
            // and gives ux² + uy² = 0.69 + 0.56 > 1, so it is cut off.
            return InEllipse({cl, ct, cl + ew, ct + eh}, px, py);
        });
    });
}

VEXL_API BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    // Fewer than two points fail before any DC lookup.
    if (!points || count < 2) return FALSE;
    if (auto kept = ShapeOnPrinter(hdc, std::vector<POINT>(points, points + count), true, true)) return *kept;
    return WithCanvas(hdc, [&](Canvas& canvas) {
        std::vector<POINT> polygon(points, points + count);
        if (canvas.dc->pathOpen) return AddFigure(*canvas.dc, polygon, true);
        // The fill comes first, so the outline drawn afterwards lies over the filled pixels at the
        // edge.
        FillPolygons(canvas, {polygon}, canvas.dc->state.polyFillMode, canvas.dc->state.brush);
        DrawPolyline(canvas, polygon, true);
    });
}

VEXL_API BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2) return FALSE;
    if (auto kept = ShapeOnPrinter(hdc, std::vector<POINT>(points, points + count), false, false)) return *kept;
    return WithCanvas(hdc, [&](Canvas& canvas) {
        std::vector<POINT> line(points, points + count);
        if (canvas.dc->pathOpen) return AddFigure(*canvas.dc, line, false);
        DrawPolyline(canvas, line, false);
    });
}

VEXL_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->state.current;
    dc->state.current = {x, y};
    // With a path open, each move starts a new open figure of one point.
    if (dc->pathOpen) AddFigure(*dc, {{x, y}}, false);
    return TRUE;
}

VEXL_API BOOL LineTo(HDC hdc, int x, int y)
{
    {
        std::lock_guard guard(GdiLock());
        DcObject* dc = FindDc(hdc);
        if (dc && dc->printing) {
            BOOL kept = TRUE;
            if (dc->pathOpen) {
                // A line drawn with no figure, or after a closed figure, starts a new open figure
                // at the current point.
                if (dc->figures.empty() || dc->figures.back().closed) AddFigure(*dc, {dc->state.current}, false);
                dc->figures.back().points.push_back({x, y});
            } else {
                // Without a path, the printer keeps a two-point open figure that is stroked but
                // not filled.
                kept = KeepShape(*dc, {{{dc->state.current, {x, y}}, false, {}}}, false, true);
            }
            // The current point moves even when keeping fails.
            dc->state.current = {x, y};
            return kept;
        }
    }
    return WithCanvas(hdc, [&](Canvas& canvas) {
        DcObject& dc = *canvas.dc;
        if (dc.pathOpen) {
            // The same figure rule applies as on a printer DC.
            if (dc.figures.empty() || dc.figures.back().closed) AddFigure(dc, {dc.state.current}, false);
            dc.figures.back().points.push_back({x, y});
        } else {
            // On the surface the end point is left out, as in DrawLine.
            DrawLine(canvas, ToSurface(canvas, dc.state.current), ToSurface(canvas, {x, y}));
        }
        dc.state.current = {x, y};
    });
}

// ---- Paths ------------------------------------------------------------------------------------

VEXL_API BOOL BeginPath(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    // Starting a path discards any path built or finished before it.
    dc->pathOpen = true;
    dc->pathDone = false;
    dc->figures.clear();
    return TRUE;
}

VEXL_API BOOL EndPath(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    // Only an open path can be ended, and pathDone then lets the render calls use it.
    if (!dc || !dc->pathOpen) return FALSE;
    dc->pathOpen = false;
    dc->pathDone = true;
    return TRUE;
}

VEXL_API BOOL AbortPath(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    dc->pathOpen = false;
    dc->pathDone = false;
    dc->figures.clear();
    return TRUE;
}

VEXL_API BOOL CloseFigure(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    // This marks the last figure closed, so the next LineTo starts a new figure.
    if (!dc || !dc->pathOpen || dc->figures.empty()) return FALSE;
    dc->figures.back().closed = true;
    return TRUE;
}

namespace {

BOOL RenderPath(HDC hdc, bool fill, bool stroke)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    // Only a path finished by EndPath and not yet rendered can be drawn.
    if (!dc || !dc->pathDone) return FALSE;
    if (dc->printing) {
        std::vector<PrintFigure> figures;
        // Filling closes every figure, while stroking alone leaves open figures open.
        for (const Figure& f : dc->figures) figures.push_back({f.points, f.closed || fill, {}});
        // The path is used up once it has been kept.
        dc->pathDone = false;
        dc->figures.clear();
        return KeepShape(*dc, std::move(figures), fill, stroke);
    }
    Canvas canvas = CanvasOf(*dc);
    // Without a surface nothing is drawn, but the path is still used up and the call fails.
    if (canvas.target) {
        if (fill) {
            std::vector<std::vector<POINT>> polygons;
            for (const Figure& f : dc->figures) polygons.push_back(f.points);
            // All figures fill together as one set of polygons, so their overlaps follow the fill
            // mode.
            FillPolygons(canvas, polygons, dc->state.polyFillMode, dc->state.brush);
        }
        if (stroke) {
            for (const Figure& f : dc->figures) DrawPolyline(canvas, f.points, f.closed || fill);
        }
    }
    dc->pathDone = false;
    dc->figures.clear();
    return canvas.target ? TRUE : FALSE;
}

}  // namespace

VEXL_API BOOL StrokePath(HDC hdc)
{
    return RenderPath(hdc, false, true);
}

VEXL_API BOOL FillPath(HDC hdc)
{
    return RenderPath(hdc, true, false);
}

VEXL_API BOOL StrokeAndFillPath(HDC hdc)
{
    return RenderPath(hdc, true, true);
}

// ---- Clipping ------------------------------------------------------------------------------------

namespace {

int ApplyClip(HDC hdc, const std::vector<RECT>& rects, int mode)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return ERROR;
    // RGN_COPY replaces the clip. Other modes combine with the current clip, which is taken as
    // kEverywhere when the DC has none.
    if (mode == RGN_COPY) {
        dc->state.clip = rects;
    } else {
        const std::vector<RECT> current = dc->state.clip ? *dc->state.clip : std::vector<RECT>{kEverywhere};
        dc->state.clip = CombineRects(current, rects, mode);
    }
    // The result reports the kind of the new clip region.
    return KindOf(*dc->state.clip);
}

std::vector<RECT> DeviceRect(HDC hdc, int left, int top, int right, int bottom)
{
    POINT origin{};
    // The viewport origin turns logical coordinates into device coordinates, and the result is one
    // normalized rectangle.
    GetViewportOrgEx(hdc, &origin);
    RECT r = Normalized(left, top, right, bottom);
    OffsetRect(&r, origin.x, origin.y);
    return {r};
}

}  // namespace

VEXL_API int ExtSelectClipRgn(HDC hdc, HRGN region, int mode)
{
    std::lock_guard guard(GdiLock());
    // A null region only clears the clip, and only with RGN_COPY.
    if (!region) {
        if (mode != RGN_COPY) return ERROR;
        DcObject* dc = FindDc(hdc);
        if (!dc) return ERROR;
        dc->state.clip.reset();
        return SIMPLEREGION;
    }
    auto* record = Find<RegionObject>(region, OBJ_REGION);
    if (!record) {
        CountBadHandle();
        return ERROR;
    }
    return ApplyClip(hdc, record->rects, mode);
}

VEXL_API int SelectClipRgn(HDC hdc, HRGN region)
{
    return ExtSelectClipRgn(hdc, region, RGN_COPY);
}

VEXL_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    // The rectangle narrows the current clip, or everywhere when no clip is set.
    return ApplyClip(hdc, DeviceRect(hdc, left, top, right, bottom), RGN_AND);
}

VEXL_API int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return ApplyClip(hdc, DeviceRect(hdc, left, top, right, bottom), RGN_DIFF);
}

VEXL_API int GetClipBox(HDC hdc, LPRECT rect)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc || !rect) return ERROR;
    Canvas canvas = CanvasOf(*dc);
    std::vector<RECT> rects = canvas.clip;
    // Without a surface, the box comes from the DC's clip as stored, or from everywhere when there
    // is none.
    if (!canvas.target) rects = dc->state.clip ? OffsetRects(*dc->state.clip, 0, 0) : std::vector<RECT>{kEverywhere};
    *rect = BoundsOf(rects);
    // The box is turned back into logical coordinates, and an empty box stays at zero.
    if (!IsRectEmpty(rect)) OffsetRect(rect, -canvas.offset.x, -canvas.offset.y);
    return KindOf(rects);
}

VEXL_API int GetClipRgn(HDC hdc, HRGN region)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    auto* record = Find<RegionObject>(region, OBJ_REGION);
    // The result is -1 for a bad DC or region, 0 when the DC has no clip, and 1 after the clip's
    // rectangles have been copied into the region.
    if (!dc || !record) return -1;
    if (!dc->state.clip) return 0;
    record->rects = *dc->state.clip;
    return 1;
}
