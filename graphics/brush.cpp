// Brush realisation: hatches and patterns become the device's fixed
// 32 x 32 patterns, one bit a pixel where two colours do, else 24 bits.
#include "graphics/drawing.h"
#include "graphics/hooks.h"
#include "graphics/pdev.h"
#include "platform/engine.h"

#include <algorithm>
#include <cstring>

namespace vexl {
namespace {

// One-bit rows take 4 bytes and colour rows 96, so a colour pattern fills 32 × 96 = 3072 bytes of
// bits.
constexpr int kSide = 32;
constexpr int kOneBitRowBytes = kSide / 8;
constexpr int kColorRowBytes = kSide * 3;

// Hatch rows, bit 7 leftmost, by style.
constexpr BYTE kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// The fallback is returned when there is no translation, no table, or the index is past its end: a
// null xlate makes a hatch black on white.
DWORD XlateEntry(const XLATEOBJ* xlate, ULONG index, DWORD fallback)
{
    if (!xlate || !xlate->pulXlate || index >= xlate->cEntries) return fallback;
    return xlate->pulXlate[index];
}

// Bit 7 of each byte is the leftmost pixel: x 10, y 2 sets mask 0x20 in byte 9. Bits are only ever
// set, so the brush must have been cleared by StartBrush first.
void SetBit(RealizedBrush& brush, int x, int y)
{
    brush.bits[y * kOneBitRowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
}

// The colour's low byte is stored first, three bytes a pixel.
void SetColor(RealizedBrush& brush, int x, int y, DWORD color)
{
    BYTE* pixel = brush.bits + y * kColorRowBytes + x * 3;
    pixel[0] = static_cast<BYTE>(color);
    pixel[1] = static_cast<BYTE>(color >> 8);
    pixel[2] = static_cast<BYTE>(color >> 16);
}

void StartBrush(RealizedBrush& brush, WORD kind, WORD bitsPerPixel, DWORD color1, DWORD color2)
{
    // The whole realisation is cleared, bits and hostMatched included, so every Realize function
    // starts from an empty pattern.
    std::memset(static_cast<void*>(&brush), 0, sizeof brush);
    brush.kind = kind;
    brush.bitsPerPixel = bitsPerPixel;
    brush.side = kSide;
    brush.color1 = color1;
    brush.color2 = color2;
}

// The source pixel that a pattern pixel of the 32 x 32 result repeats: an
// 8 x 8 pattern has its pixels doubled, any other is tiled.
POINTL SourcePixel(const SURFOBJ* pattern, int x, int y, bool doubled)
{
    // Doubling maps 16 result pixels onto the 8 source pixels, so x 13 reads source 6 and x 20
    // reads source 2; tiling reads x 12 of a 5-wide pattern as source 2.
    if (doubled) return POINTL{(x % 16) / 2, (y % 16) / 2};
    return POINTL{x % pattern->sizlBitmap.cx, y % pattern->sizlBitmap.cy};
}

// A pixel as its format stores it, top row first whatever the row order.
DWORD ReadPixel(const SURFOBJ* surface, LONG x, LONG y)
{
    // lDelta is signed, so rows are reached from pvScan0 in either row order.
    const BYTE* row = static_cast<const BYTE*>(surface->pvScan0) + static_cast<std::ptrdiff_t>(y) * surface->lDelta;
    switch (surface->iBitmapFormat) {
    case BMF_1BPP:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP:
        // An even x is the high nibble, an odd x the low one.
        return (x % 2) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
    case BMF_8BPP:
        return row[x];
    case BMF_16BPP:
        return row[2 * x] | (DWORD{row[2 * x + 1]} << 8);
    case BMF_24BPP:
        return row[3 * x] | (DWORD{row[3 * x + 1]} << 8) | (DWORD{row[3 * x + 2]} << 16);
    case BMF_32BPP:
        // The fourth byte of a 32-bit pixel is dropped; unknown formats read as 0.
        return row[4 * x] | (DWORD{row[4 * x + 1]} << 8) | (DWORD{row[4 * x + 2]} << 16);
    default:
        return 0;
    }
}

// A 5-bit value scaled to 8 bits, 31 to 255.
DWORD Expand5(DWORD v)
{
    // The top bits are copied into the low bits: 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132.
    return (v << 3) | (v >> 2);
}

DWORD ColorOfPixel(const SURFOBJ* pattern, const XLATEOBJ* xlate, DWORD pixel)
{
    switch (pattern->iBitmapFormat) {
    case BMF_4BPP:
    case BMF_8BPP:
        // Palette formats go through the translation, keeping the raw index when it has no entry
        // for it.
        return XlateEntry(xlate, pixel, pixel);
    case BMF_16BPP:
        // A 16-bit pixel is read as three 5-bit fields, the lowest going into the lowest byte:
        // 0x7FFF becomes 0xFFFFFF.
        return Expand5(pixel & 0x1F) | (Expand5((pixel >> 5) & 0x1F) << 8) | (Expand5((pixel >> 10) & 0x1F) << 16);
    default:
        return pixel & 0xFFFFFF;
    }
}

bool IsEightByEight(const SURFOBJ* pattern)
{
    return pattern->sizlBitmap.cx == 8 && pattern->sizlBitmap.cy == 8;
}

bool HasPixels(const SURFOBJ* pattern)
{
    return pattern->pvScan0 && pattern->sizlBitmap.cx > 0 && pattern->sizlBitmap.cy > 0;
}

void RealizeHatch(RealizedBrush& brush, ULONG hatch, const XLATEOBJ* xlate)
{
    // Colour 1, drawn where a bit is set, is translation entry 1 (black by default); colour 2 is
    // entry 0 (white by default).
    StartBrush(brush, 2, 1, XlateEntry(xlate, 1, 0), XlateEntry(xlate, 0, kWhite));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Each hatch bit covers 4 × 4 device pixels: y / 4 picks the row and x / 4 the bit, so
            // 8 × 4 = 32 each way. The caller keeps hatch below HS_DDI_MAX.
            if (kHatchRows[hatch][y / 4] & (0x80 >> (x / 4))) SetBit(brush, x, y);
        }
    }
}

// An 8 x 8 24-bit pattern of at most two colours: the colours, or false.
bool TwoColors(const SURFOBJ* pattern, DWORD* first, DWORD* other)
{
    *first = ReadPixel(pattern, 0, 0);
    // Only the 8 × 8 pixels are read; the caller checks size and format first.
    bool hasOther = false;
    *other = 0;
    for (LONG y = 0; y < 8; ++y) {
        for (LONG x = 0; x < 8; ++x) {
            const DWORD pixel = ReadPixel(pattern, x, y);
            if (pixel == *first) continue;
            // A third distinct colour ends the search, and the pattern is realised in full colour
            // instead. A single-coloured pattern passes with other left at 0.
            if (hasOther && pixel != *other) return false;
            *other = pixel;
            hasOther = true;
        }
    }
    return true;
}

void RealizeOneBit(RealizedBrush& brush, const SURFOBJ* pattern, const XLATEOBJ* xlate)
{
    // The colour entries are the reverse of a hatch's, since here a set bit marks a 0 pixel of the
    // source.
    StartBrush(brush, 2, 1, XlateEntry(xlate, 0, 0), XlateEntry(xlate, 1, kWhite));
    const bool doubled = IsEightByEight(pattern);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const POINTL at = SourcePixel(pattern, x, y, doubled);
            // The device draws colour 1 where the bit is set: the pattern's 0 bits.
            if (ReadPixel(pattern, at.x, at.y) == 0) SetBit(brush, x, y);
        }
    }
}

// Colour 1 is the first pixel's colour and is drawn where a bit is set; this is only called for 8
// × 8 patterns, so the pixels are always doubled.
void RealizeTwoColor(RealizedBrush& brush, const SURFOBJ* pattern, DWORD first, DWORD other)
{
    StartBrush(brush, 2, 1, first, other);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const POINTL at = SourcePixel(pattern, x, y, true);
            if (ReadPixel(pattern, at.x, at.y) == first) SetBit(brush, x, y);
        }
    }
}

// The tile side an 8- or 24-bit pattern of another size is resampled to.
LONG TileSide(LONG width)
{
    // Only the width is looked at and the tile is square: width 3 gives 8, 10 gives 16, 11 and
    // more give 32, so wider patterns are shrunk.
    if (width <= 2) return 4;
    if (width <= 4) return 8;
    if (width <= 10) return 16;
    return kSide;
}

// Resamples the pattern into a 24-bit tile and repeats it; false when the
// tile cannot be made.
bool RealizeResampled(RealizedBrush& brush, SURFOBJ* pattern, XLATEOBJ* xlate)
{
    const LONG side = TileSide(pattern->sizlBitmap.cx);
    // A null bits pointer has the engine allocate the tile's pixels itself.
    HBITMAP bitmap = EngCreateBitmap(SIZEL{side, side}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    if (!bitmap) return false;
    const auto surface = reinterpret_cast<HSURF>(bitmap);
    SURFOBJ* tile = EngLockSurface(surface);
    bool done = false;
    if (tile) {
        RECTL dest{0, 0, side, side};
        RECTL source{0, 0, pattern->sizlBitmap.cx, pattern->sizlBitmap.cy};
        if (EngStretchBlt(tile, pattern, nullptr, nullptr, xlate, nullptr, nullptr, &dest, &source, nullptr,
                          COLORONCOLOR)) {
            for (int y = 0; y < kSide; ++y) {
                // Every tile side divides 32, so the repeated tile meets itself without a seam.
                for (int x = 0; x < kSide; ++x) SetColor(brush, x, y, ReadPixel(tile, x % side, y % side));
            }
            done = true;
        }
        EngUnlockSurface(tile);
    }
    // The bitmap is deleted whether or not the lock or the stretch worked.
    EngDeleteSurface(surface);
    return done;
}

void RealizeColor(RealizedBrush& brush, SURFOBJ* pattern, XLATEOBJ* xlate)
{
    // The colour entries are placeholders; the pixels carry the colours of a 24-bit pattern.
    StartBrush(brush, 3, 24, 0, kWhite);
    const ULONG format = pattern->iBitmapFormat;
    if (format != BMF_4BPP && format != BMF_8BPP && format != BMF_16BPP && format != BMF_24BPP && format != BMF_32BPP) {
        return;  // other formats leave the pattern empty
    }
    const bool eight = IsEightByEight(pattern);
    // Only 8- and 24-bit patterns that are not 8 × 8 are resampled; if that fails they are tiled
    // pixel by pixel like the other formats.
    if (!eight && (format == BMF_8BPP || format == BMF_24BPP) && RealizeResampled(brush, pattern, xlate)) return;
    // 8 x 8 patterns are repeated four times each way; others pixel by pixel.
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const POINTL at = SourcePixel(pattern, x, y, false);
            SetColor(brush, x, y, ColorOfPixel(pattern, xlate, ReadPixel(pattern, at.x, at.y)));
        }
    }
}

// The pixel of the realised pattern at a page pixel: patterns repeat from
// the page's top left, as the printer lays a pattern record.
DWORD PatternPixel(const RealizedBrush& brush, LONG pageX, LONG pageY)
{
    const LONG side = brush.side;
    // The double modulo keeps negative page coordinates in range: x -3 with side 32 gives 29.
    const LONG x = ((pageX % side) + side) % side, y = ((pageY % side) + side) % side;
    if (brush.bitsPerPixel == 24) {
        const BYTE* pixel = brush.bits + y * side * 3 + x * 3;
        return pixel[0] | (DWORD{pixel[1]} << 8) | (DWORD{pixel[2]} << 16);
    }
    // A set bit prints colour 1, a clear bit colour 2.
    const bool set = (brush.bits[y * (side / 8) + x / 8] >> (7 - x % 8)) & 1;
    return set ? brush.color1 : brush.color2;
}

void PutBandPixel(SURFOBJ* band, LONG x, LONG y, DWORD color)
{
    // The band is written as 24-bit pixels; FillBandWithPattern has already checked the format.
    BYTE* pixel = static_cast<BYTE*>(band->pvScan0) + static_cast<std::ptrdiff_t>(y) * band->lDelta + 3 * x;
    pixel[0] = static_cast<BYTE>(color);
    pixel[1] = static_cast<BYTE>(color >> 8);
    pixel[2] = static_cast<BYTE>(color >> 16);
}

void FillBandRect(SURFOBJ* band, const RECTL& rect, const RealizedBrush& brush, POINTL bandOrigin)
{
    // The rectangle is in band coordinates and is clamped to the band; an empty or inverted result
    // runs no loop.
    const RECTL r{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
                  std::min<LONG>(rect.right, band->sizlBitmap.cx), std::min<LONG>(rect.bottom, band->sizlBitmap.cy)};
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            PutBandPixel(band, x, y, PatternPixel(brush, x + bandOrigin.x, y + bandOrigin.y));
}

}  // namespace

bool FillBandWithPattern(Pdev* pdev, SURFOBJ* band, CLIPOBJ* clip, const RECTL& target, BRUSHOBJ* brush)
{
    // Only a brush whose solid colour is kPatternBrushColor is filled here; solid brushes are left
    // to the engine.
    if (!pdev || !band || !brush || brush->iSolidColor != kPatternBrushColor || !band->pvScan0) return false;
    // A one-bit band takes palette indices the realisation does not hold: the engine draws it.
    if (band->iBitmapFormat != BMF_24BPP) return false;
    // Asking for the realisation makes the engine call DrvRealizeBrush if the brush has none yet.
    const auto* realized = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    // Only a realisation of the shape this file produces, kind 2 or 3 at 32 pixels a side with 1
    // or 24 bits, is used.
    if (!realized || (realized->kind != 2 && realized->kind != 3) || realized->side != kSide ||
        (realized->bitsPerPixel != 1 && realized->bitsPerPixel != 24))
        return false;
    // The target is normalised, so a rectangle given right to left or bottom to top still fills.
    const RECTL rect{std::min(target.left, target.right), std::min(target.top, target.bottom),
                     std::max(target.left, target.right), std::max(target.top, target.bottom)};
    const POINTL bandOrigin{pdev->bandX, pdev->bandY};
    if (!clip || clip->iDComplexity == DC_TRIVIAL) {
        FillBandRect(band, rect, *realized, bandOrigin);
        return true;
    }
    if (clip->iDComplexity == DC_RECT) {
        const RECTL& c = clip->rclBounds;
        FillBandRect(band,
                     RECTL{std::max(rect.left, c.left), std::max(rect.top, c.top), std::min(rect.right, c.right),
                           std::min(rect.bottom, c.bottom)},
                     *realized, bandOrigin);
        return true;
    }
    // The buffer matches the engine's rectangle enumeration with room for 16 rectangles a batch;
    // CLIPOBJ_bEnum returns TRUE while more remain.
    struct {
        ULONG c;
        RECTL arcl[16];
    } rects;
    CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
    for (BOOL more = TRUE; more;) {
        more = CLIPOBJ_bEnum(clip, sizeof rects, reinterpret_cast<ULONG*>(&rects));
        // Each clip rectangle is intersected with the target; an empty intersection fills nothing,
        // and the order does not matter because every pixel gets the same pattern.
        for (ULONG i = 0; i < rects.c && i < 16; ++i) {
            const RECTL& c = rects.arcl[i];
            FillBandRect(band,
                         RECTL{std::max(rect.left, c.left), std::max(rect.top, c.top), std::min(rect.right, c.right),
                               std::min(rect.bottom, c.bottom)},
                         *realized, bandOrigin);
        }
    }
    // The fill counts as done even when no pixel was inside the clip.
    return true;
}

BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch)
{
    const Pdev* pdev = ValidPdevOfSurface(target);
    if (!pdev) return FALSE;
    if (!brush) return FALSE;
    // Without a pattern bitmap the call must name a hatch below HS_DDI_MAX.
    if (!pattern && hatch >= HS_DDI_MAX) return FALSE;
    if (pattern && !HasPixels(pattern)) return FALSE;
    // The realisation lives in memory the engine allocates and keeps with the brush.
    auto* realized = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(RealizedBrush)));
    if (!realized) return FALSE;

    DWORD first = 0;
    DWORD other = 0;
    if (!pattern) {
        RealizeHatch(*realized, hatch, xlate);
    } else if (pattern->iBitmapFormat == BMF_1BPP) {
        RealizeOneBit(*realized, pattern, xlate);
    } else if (pattern->iBitmapFormat == BMF_24BPP && IsEightByEight(pattern) && TwoColors(pattern, &first, &other)) {
        RealizeTwoColor(*realized, pattern, first, other);
    } else {
        RealizeColor(*realized, pattern, xlate);
    }
    // This is set after realising, since StartBrush clears the field.
    realized->hostMatched = (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
    // A colour pattern of a black-and-white job prints in its greys.
    if (realized->kind == 3 && PrintsMonochrome(*pdev)) {
        // Only colour realisations are greyed: all 32 × 32 = 1024 pixels of 3 bytes each.
        GreyPixels(realized->bits, static_cast<std::size_t>(kSide) * kSide);
    }
    return TRUE;
}

}  // namespace vexl
