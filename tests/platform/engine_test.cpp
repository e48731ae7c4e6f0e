// The graphics engine services as a driver sees them: paths in pieces,
// clip regions, surfaces and blits, brushes realised by the driver, and the
// counters and failure switches tests rely on.
#include "platform/engine.h"
#include "platform/engine_host.h"
#include "platform/kernel.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

// One result of PATHOBJ_bEnum: the piece's flags, its point count, and whether the call reported
// that more pieces follow, kept so that whole enumerations can be compared field by field against
// the expected tables.
struct Piece {
    FLONG flags;
    ULONG count;
    bool more;
};

// Restarts the enumeration, then calls PATHOBJ_bEnum until it returns FALSE. The last piece comes
// back together with FALSE and is still recorded. If the enumeration never reports its end, the
// guard stops it after 100 pieces, so the size assertion fails instead of the test hanging.
std::vector<Piece> Enumerate(PATHOBJ* path)
{
    std::vector<Piece> pieces;
    // Without the restart, a path that was already enumerated would continue from where it stopped
    // rather than from its first point.
    PATHOBJ_vEnumStart(path);
    for (int guard = 0; guard < 100; ++guard) {
        PATHDATA data{};
        const BOOL more = PATHOBJ_bEnum(path, &data);
        pieces.push_back(Piece{data.flags, data.count, more != FALSE});
        if (!more) break;
    }
    return pieces;
}

// One closed figure plus a lone point. The figure starts at (0,0), has three lines (4 points) and
// then two Beziers (6 points) that return to (96,0). The lone point at (320,320) forms a second
// subpath.
engine::Path SampleFigurePath()
{
    engine::Path path;
    path.MoveTo(0, 0).LineTo(160, 0).LineTo(160, 160).LineTo(0, 160);
    // The control points dip to y = 16 and y = -16; the -16 is what the bounds test later expects
    // as yTop.
    path.BezierTo({16, 16}, {32, 16}, {48, 0}).BezierTo({64, -16}, {80, -16}, {96, 0}).Close();
    // Nothing follows this MoveTo, yet it still enumerates as its own piece, flagged begin|end,
    // with one point.
    path.MoveTo(320, 320);  // a subpath of one point
    return path;
}

TEST(EnginePath, PiecesFollowRunsAndLimitsAndFlagSubpathEnds)
{
    struct Case {
        ULONG piecePoints;
        std::vector<Piece> expected;
    };
    // Short names so that the expected flag sets below fit on one line.
    const FLONG begin = PD_BEGINSUBPATH, end = PD_ENDSUBPATH, close = PD_CLOSEFIGURE, bez = PD_BEZIERS;
    // A limit of 0 leaves each run whole: 4 line points, then 6 Bezier points. A limit of 3 splits
    // the line run into 3 + 1 and the Bezier run into 3 + 3. A limit of 1 still hands out whole
    // segments: 2 points for the start and first line, 1 point per later line, and 3 points per
    // Bezier. Only a subpath's first piece carries begin, and only its last carries end|close.
    const Case cases[] = {
        {0, {{begin, 4, true}, {bez | end | close, 6, true}, {begin | end, 1, false}}},
        {3, {{begin, 3, true}, {0, 1, true}, {bez, 3, true}, {bez | end | close, 3, true}, {begin | end, 1, false}}},
        {1,  // a piece holds one segment at least, however small the limit
         {{begin, 2, true},
          {0, 1, true},
          {0, 1, true},
          {bez, 3, true},
          {bez | end | close, 3, true},
          {begin | end, 1, false}}},
    };
    // Each case builds a new path, so the previous case's limit and enumeration position cannot
    // carry over.
    for (const Case& c : cases) {
        engine::Path path = SampleFigurePath();
        // Caps how many points one enumerated piece may hold; the cases show that 0 means no cap.
        path.SetPiecePoints(c.piecePoints);
        const std::vector<Piece> pieces = Enumerate(path.get());
        // The sizes are checked first with ASSERT, so the index loop never reads past the expected
        // list.
        ASSERT_EQ(pieces.size(), c.expected.size()) << "limit " << c.piecePoints;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].flags, c.expected[i].flags) << "limit " << c.piecePoints << " piece " << i;
            EXPECT_EQ(pieces[i].count, c.expected[i].count) << "limit " << c.piecePoints << " piece " << i;
            EXPECT_EQ(pieces[i].more, c.expected[i].more) << "limit " << c.piecePoints << " piece " << i;
        }
    }
}

TEST(EnginePath, CurvesCountSegmentsAndBoundsCoverEveryPoint)
{
    engine::Path path = SampleFigurePath();
    // cCurves counts segments. Three lines plus two Beziers gives 5; the close and the lone MoveTo
    // add nothing.
    EXPECT_EQ(path.get()->cCurves, 5u);  // three lines and two Beziers; the lone point adds none
    EXPECT_EQ(path.get()->fl, PO_BEZIERS);
    // The bounds cover the control points, not just the curve. The Beziers never actually reach y
    // = -16, but yTop is -16, and xRight/yBottom come from the lone point at 320.
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path.get(), &bounds);
    EXPECT_EQ(bounds.xLeft, 0);
    EXPECT_EQ(bounds.yTop, -16);
    EXPECT_EQ(bounds.xRight, 320);
    EXPECT_EQ(bounds.yBottom, 320);

    // The points handed out are the path's, in order.
    PATHOBJ_vEnumStart(path.get());
    // With no piece limit, the first piece is the whole line run. Its fourth point is (0,160), the
    // end of the third line, which shows the points come out in the order they were added.
    PATHDATA data{};
    PATHOBJ_bEnum(path.get(), &data);
    ASSERT_EQ(data.count, 4u);
    EXPECT_EQ(data.pptfx[3].x, 0);
    EXPECT_EQ(data.pptfx[3].y, 160);
}

TEST(EngineClip, RegionAsPathIsOwnedByTheEngineAndEnumeratesRectangles)
{
    // Two rectangles with uniqueness value 42. The bounds are their union, so right becomes 30.
    engine::Clip clip = engine::Clip::Complex({{0, 0, 10, 10}, {20, 0, 30, 5}}, 42);
    EXPECT_EQ(clip.get()->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(clip.get()->iUniq, 42u);
    EXPECT_EQ(clip.get()->rclBounds.right, 30);

    // The counter is read before the call, to show that CLIPOBJ_ppoGetPath creates exactly one
    // engine-owned path and that EngDeletePath releases it.
    const long before = engine::Live().enginePaths;
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip.get());
    ASSERT_NE(path, nullptr);
    // Each rectangle becomes a closed subpath of three line segments, and the close adds none, so
    // two rectangles give 6.
    EXPECT_EQ(path->cCurves, 6u);
    const std::vector<Piece> pieces = Enumerate(path);
    // One piece per rectangle, each a whole closed subpath.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
    EXPECT_EQ(engine::Live().enginePaths, before + 1);
    EngDeletePath(path);
    EXPECT_EQ(engine::Live().enginePaths, before);

    // One rectangle per call when the buffer holds one.
    ULONG buffer[1 + 4]{};
    // With bAll TRUE, the start call returns the rectangle count, 2. The buffer holds a count
    // followed by one RECTL (left, top, right, bottom).
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 2u);
    // TRUE means rectangles remain after this one. buffer[0] says one rectangle was written.
    EXPECT_TRUE(CLIPOBJ_bEnum(clip.get(), sizeof(buffer), buffer));
    EXPECT_EQ(buffer[0], 1u);
    // The second and last rectangle comes back with FALSE. Its right edge, buffer[3], is 30.
    EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), sizeof(buffer), buffer));
    EXPECT_EQ(buffer[3], 30u);

    // A count of 1 makes the very next ClipPath call fail. ClearFailures then resets the switches,
    // so later tests see normal calls.
    engine::FailCall(engine::Service::ClipPath, 1);
    EXPECT_EQ(CLIPOBJ_ppoGetPath(clip.get()), nullptr);
    engine::ClearFailures();
}

// ---- Surfaces and blits ------------------------------------------------------------------------

struct Bitmap {
    // Owns a created and locked bitmap. If creation fails, both members stay null, tests can
    // assert on so, and the destructor skips whatever is null.
    HBITMAP handle = nullptr;
    SURFOBJ* so = nullptr;
    // A stride of 0 lets the engine work out the row size, as the stride test shows. Top-down is
    // the default row order.
    Bitmap(LONG width, LONG height, ULONG format, FLONG flags = BMF_TOPDOWN, LONG stride = 0)
    {
        handle = EngCreateBitmap(SIZEL{width, height}, stride, format, flags, nullptr);
        so = handle ? EngLockSurface(handle) : nullptr;
    }
    // The surface is unlocked before the bitmap is deleted.
    ~Bitmap()
    {
        if (so) EngUnlockSurface(so);
        if (handle) EngDeleteSurface(handle);
    }
};

TEST(EngineSurface, StrideAndRowOrderFollowTheFormatAndFlags)
{
    const Bitmap topDown(10, 3, BMF_24BPP);
    ASSERT_NE(topDown.so, nullptr);
    // 10 pixels at 3 bytes each is 30 bytes, padded to 32. Three rows give cjBits = 96. For a
    // top-down bitmap, scan 0 is the first row in memory.
    EXPECT_EQ(topDown.so->lDelta, 32);  // 30 bytes rounded up to 4
    EXPECT_EQ(topDown.so->cjBits, 96u);
    EXPECT_EQ(topDown.so->pvScan0, topDown.so->pvBits);
    EXPECT_EQ(topDown.so->iType, STYPE_BITMAP);

    const Bitmap bottomUp(10, 3, BMF_1BPP, 0);
    // A bottom-up 1-bit row of 10 bits pads to 4 bytes, and the stride is negative.
    EXPECT_EQ(bottomUp.so->lDelta, -4);
    engine::SetPixel(bottomUp.so, 0, 0, 1);  // the top row is the last in memory
    // Row 0 is the third row in memory, so it starts at byte 2 × 4 = 8. Pixel 0 is that byte's
    // high bit, 0x80.
    EXPECT_EQ(static_cast<const BYTE*>(bottomUp.so->pvBits)[8], 0x80);

    const Bitmap ownStride(10, 3, BMF_8BPP, BMF_TOPDOWN, 40);
    EXPECT_EQ(ownStride.so->lDelta, 40);
    // For an 8-bit format, 10 pixels need 10 bytes. A stride of 8 cannot hold that, so creation
    // fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(EngCreateBitmap(SIZEL{10, 3}, 8, BMF_8BPP, 0, nullptr), nullptr);  // a row does not fit
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A format value of 9 is refused as well.
    EXPECT_EQ(EngCreateBitmap(SIZEL{10, 3}, 0, 9, 0, nullptr), nullptr);
}

TEST(EngineBlit, CopyBitsConvertsEveryFormatTo24Bits)
{
    // Index i maps to grey level i in each of the three bytes, for example 0x80 → 0x808080, so
    // each palette format's expected result is easy to read.
    std::vector<ULONG> greys(256);
    for (ULONG i = 0; i < 256; ++i) greys[i] = i * 0x010101;
    engine::Xlate ramp = engine::Xlate::Table(greys);
    engine::Xlate identity = engine::Xlate::Identity();
    // stored is the raw pixel value in the source format. A null xlate (used for 24-bit) copies
    // the value unchanged.
    struct Case {
        ULONG format;
        FLONG flags;
        ULONG stored;
        XLATEOBJ* xlate;
        ULONG expected;
    };
    // The 16-bit value 0x7C00 is full 5-bit red, which widens to 0xFF0000. For 32 bits, the top
    // byte 0x80 is dropped.
    const Case cases[] = {
        {BMF_1BPP, BMF_TOPDOWN, 1, ramp.get(), 0x010101},
        {BMF_4BPP, 0, 0xA, ramp.get(), 0x0A0A0A},
        {BMF_8BPP, BMF_TOPDOWN, 0x80, ramp.get(), 0x808080},
        {BMF_16BPP, 0, 0x7C00, identity.get(), 0xFF0000},  // 5-5-5 red
        {BMF_24BPP, BMF_TOPDOWN, 0x123456, nullptr, 0x123456},
        {BMF_32BPP, 0, 0x80123456, identity.get(), 0x123456},  // the fourth byte goes
    };
    for (const Case& c : cases) {
        Bitmap source(3, 2, c.format, c.flags);
        Bitmap target(3, 2, BMF_24BPP);
        // Only the bottom-right pixel is set, which exercises the last row and last column of each
        // layout. Every other source pixel stays 0.
        engine::SetPixel(source.so, 2, 1, c.stored);
        RECTL all{0, 0, 3, 2};
        POINTL origin{0, 0};
        ASSERT_TRUE(EngCopyBits(target.so, source.so, nullptr, c.xlate, &all, &origin)) << c.format;
        EXPECT_EQ(engine::GetPixel(target.so, 2, 1), c.expected) << "format " << c.format;
        // Pixel (0,0) was stored as 0 and is expected to come out as 0 for every format.
        EXPECT_EQ(engine::GetPixel(target.so, 0, 0), c.format == BMF_16BPP || c.format >= BMF_24BPP ? 0u : 0u);
    }
}

TEST(EngineBlit, BitBltFillsCopiesThroughMasksAndClips)
{
    Bitmap target(8, 2, BMF_24BPP);
    engine::Brush red = engine::Brush::Solid(0xFF0000);
    RECTL left{0, 0, 4, 2};
    // The ROP4 0xF0F0 copies the brush (pattern copy), filling only the left four columns. Column
    // 4 keeps the 0 of a new bitmap.
    ASSERT_TRUE(
        EngBitBlt(target.so, nullptr, nullptr, nullptr, nullptr, &left, nullptr, nullptr, red.get(), nullptr, 0xF0F0));
    EXPECT_EQ(engine::GetPixel(target.so, 3, 1), 0xFF0000u);
    EXPECT_EQ(engine::GetPixel(target.so, 4, 1), 0u);

    RECTL all{0, 0, 8, 2};
    engine::Clip clip = engine::Clip::Rect({6, 0, 8, 2}, 1);
    // The ROP4 0xFFFF writes white. The clip limits it to columns 6 and 7, although the target
    // rectangle covers the whole bitmap.
    ASSERT_TRUE(EngBitBlt(target.so, nullptr, nullptr, clip.get(), nullptr, &all, nullptr, nullptr, nullptr, nullptr,
                          0xFFFF));  // white, only inside the clip
    EXPECT_EQ(engine::GetPixel(target.so, 5, 0), 0u);
    EXPECT_EQ(engine::GetPixel(target.so, 6, 0), 0xFFFFFFu);

    // 0xAACC: the source where the mask is set, the target kept elsewhere.
    Bitmap source(8, 2, BMF_24BPP);
    // A 1-bit mask in which only columns 1 and 6 of row 0 are set.
    Bitmap mask(8, 2, BMF_1BPP);
    for (LONG x = 0; x < 8; ++x) engine::SetPixel(source.so, x, 0, 0x00FF00);
    engine::SetPixel(mask.so, 1, 0, 1);
    engine::SetPixel(mask.so, 6, 0, 1);
    POINTL origin{0, 0};
    // Column 0 keeps its red and column 7 keeps its white. Columns 1 and 6 take the green source,
    // and column 6's white is overwritten.
    ASSERT_TRUE(
        EngBitBlt(target.so, source.so, mask.so, nullptr, nullptr, &all, &origin, &origin, nullptr, nullptr, 0xAACC));
    EXPECT_EQ(engine::GetPixel(target.so, 0, 0), 0xFF0000u);
    EXPECT_EQ(engine::GetPixel(target.so, 1, 0), 0x00FF00u);
    EXPECT_EQ(engine::GetPixel(target.so, 6, 0), 0x00FF00u);
    EXPECT_EQ(engine::GetPixel(target.so, 7, 0), 0xFFFFFFu);

    // Only part of row 0 is erased: columns 2 and 3. Column 1 keeps the green from the masked
    // copy.
    RECTL part{2, 0, 4, 1};
    ASSERT_TRUE(EngEraseSurface(target.so, &part, 0x0000FF));
    EXPECT_EQ(engine::GetPixel(target.so, 2, 0), 0x0000FFu);
    EXPECT_EQ(engine::GetPixel(target.so, 1, 0), 0x00FF00u);
}

// Solid fills and plain copies go by rows: every format, spans that start
// and end inside a byte, long runs, a clip of two rectangles, and a source
// that covers only part of the target. Each pixel is checked against what
// the call means pixel by pixel; pixels outside keep their noise.
TEST(EngineBlit, FillsAndCopiesByRowsTouchExactlyTheirPixels)
{
    // 203 pixels make the rows of 1-bit and 4-bit formats end partway through a byte.
    constexpr LONG kWidth = 203, kHeight = 5;
    // The fill is clipped to these two rectangles. The first lies on rows 0 to 2 and the second on
    // rows 2 to 4, so the fill reaches different columns on different rows.
    const std::vector<RECTL> region = {{3, 0, 70, 3}, {90, 2, 197, 5}};
    for (const ULONG format : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP}) {
        for (const FLONG flags : {FLONG{BMF_TOPDOWN}, FLONG{0}}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " flags " << flags);
            // The valid bits of one pixel: 1 for 1-bit, 0xFFFF for 16-bit. The 32-bit case is
            // handled apart because shifting a 32-bit value by 32 is undefined.
            const ULONG mask = engine::BitsPerPixel(format) >= 32 ? 0xFFFFFFFF
                                                                   : (ULONG(1) << engine::BitsPerPixel(format)) - 1;
            // A fixed hash of the coordinates, so neighbouring pixels differ and any pixel touched
            // by mistake stands out.
            auto noise = [&](LONG x, LONG y) { return ULONG(x * 2654435761u ^ y * 40503u) & mask; };
            Bitmap target(kWidth, kHeight, format, flags);
            // The source is filled with the same hash but with the coordinates swapped and
            // shifted, so copied pixels cannot be confused with the target's own.
            Bitmap source(60, 3, format, flags);
            ASSERT_NE(target.so, nullptr);
            for (LONG y = 0; y < kHeight; ++y)
                for (LONG x = 0; x < kWidth; ++x) engine::SetPixel(target.so, x, y, noise(x, y));
            for (LONG y = 0; y < 3; ++y)
                for (LONG x = 0; x < 60; ++x) engine::SetPixel(source.so, x, y, noise(y, x + 7));

            // The colour is masked to fit the format. For 1-bit, 0xEE & 1 gives 0; for 4-bit it
            // gives 0xE.
            const ULONG color = 0x00C0FFEE & mask;
            engine::Brush brush = engine::Brush::Solid(color);
            engine::Clip clip = engine::Clip::Complex(region, 0);
            // Within the clip, this rectangle touches rows 1 and 2 at columns 3 to 69, and rows 2
            // and 3 at columns 90 to 196.
            RECTL fill{1, 1, 201, 4};
            ASSERT_TRUE(EngBitBlt(target.so, nullptr, nullptr, clip.get(), nullptr, &fill, nullptr, nullptr,
                                  brush.get(), nullptr, 0xF0F0));
            // The copy's source starts 5 columns and a row in; 60 x 3 covers only part of the target.
            RECTL copy{120, 0, 203, 5};
            // Target (120,0) maps to source (5,-1), which lies outside the source, so row 0 is not
            // copied. Rows 1 to 3 take source rows 0 to 2. Columns 120 to 174 take source columns
            // 5 to 59, and columns from 175 on keep their value.
            POINTL from{5, -1};
            // The copy runs after the fill. Where the two overlap (rows 2 and 3, columns 120 to
            // 196), the copy wins, and the expected values below apply the same order.
            ASSERT_TRUE(EngCopyBits(target.so, source.so, nullptr, nullptr, &copy, &from));

            auto inside = [](const RECTL& r, LONG x, LONG y) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            };
            // Every mismatch is counted, but only the first three are reported, so a wrong format
            // does not flood the output.
            int wrong = 0;
            for (LONG y = 0; y < kHeight; ++y) {
                for (LONG x = 0; x < kWidth; ++x) {
                    ULONG expected = noise(x, y);
                    if (inside(fill, x, y) && (inside(region[0], x, y) || inside(region[1], x, y))) expected = color;
                    // For example, x = 120 and y = 1 give sx = 5 and sy = 0.
                    const LONG sx = from.x + x - copy.left, sy = from.y + y - copy.top;
                    if (inside(copy, x, y) && sx >= 0 && sx < 60 && sy >= 0 && sy < 3) expected = noise(sy, sx + 7);
                    const ULONG actual = engine::GetPixel(target.so, x, y);
                    if (actual != expected && ++wrong <= 3)
                        ADD_FAILURE() << "(" << x << "," << y << ") is " << actual << ", not " << expected;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// The engine draws a hatch itself: its line in the translation's second
// colour on the first, from the brush origin.
TEST(EngineBlit, BitBltDrawsHatchesInTheirTwoColours)
{
    struct Case {
        ULONG style;
        POINTL origin;
        // Pixels that must carry the line. The same pixels eight columns to the right are checked
        // as well.
        std::vector<POINTL> lines;  // pixels of the line in the first 8 x 8 cell
    } cases[] = {
        {HS_HORIZONTAL, {0, 0}, {{0, 4}, {7, 4}}},
        {HS_CROSS, {0, 0}, {{4, 0}, {0, 4}, {4, 7}}},
        {HS_DIAGCROSS, {0, 0}, {{0, 0}, {7, 0}, {3, 3}, {3, 4}}},
        {HS_VERTICAL, {2, 0}, {{6, 0}, {6, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Bitmap target(16, 8, BMF_24BPP);
        // The first colour is the background and the second is the line.
        engine::Xlate colours = engine::Xlate::Table({0xFFFFFF, 0x0000A0});
        engine::Brush hatch = engine::Brush::Hatch(target.so, c.style, colours.get());
        RECTL all{0, 0, 16, 8};
        // A mutable copy, because the call takes a non-const POINTL pointer.
        POINTL origin = c.origin;
        ASSERT_TRUE(EngBitBlt(target.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, hatch.get(),
                              &origin, 0xF0F0));
        // Counts line pixels in the first 8 × 8 cell. There must be some, but not all 64.
        int inked = 0;
        for (LONG y = 0; y < 8; ++y)
            for (LONG x = 0; x < 8; ++x) inked += engine::GetPixel(target.so, x, y) == 0x0000A0u ? 1 : 0;
        EXPECT_GT(inked, 0);
        EXPECT_LT(inked, 64);  // the rest is the background colour
        for (const POINTL& p : c.lines) {
            EXPECT_EQ(engine::GetPixel(target.so, p.x, p.y), 0x0000A0u) << p.x << "," << p.y;
            EXPECT_EQ(engine::GetPixel(target.so, p.x + 8, p.y), 0x0000A0u) << "the next cell repeats it";
        }
        // Pixel (2,1) lies off the line in every style listed, so it must show the background.
        EXPECT_EQ(engine::GetPixel(target.so, 2, 1), 0xFFFFFFu);
    }
}

TEST(EngineBlit, StretchScalesAndMirrors)
{
    Bitmap source(4, 1, BMF_24BPP);
    // Source pixels hold 1 to 4, so each target value tells which source pixel it came from.
    for (LONG x = 0; x < 4; ++x) engine::SetPixel(source.so, x, 0, ULONG(x + 1));
    RECTL from{0, 0, 4, 1};
    struct Case {
        RECTL to;
        std::vector<ULONG> row;
    };
    // When right is less than left, the row is mirrored. When shrinking to 2, target pixel 0's
    // centre (0.5) maps to source position 1.0, giving value 2, and pixel 1's centre (1.5) maps to
    // 3.0, giving value 4.
    const Case cases[] = {
        {{0, 0, 4, 1}, {1, 2, 3, 4}},
        {{4, 0, 0, 1}, {4, 3, 2, 1}},  // right of left: mirrored
        {{0, 0, 8, 1}, {1, 1, 2, 2, 3, 3, 4, 4}},
        {{8, 0, 0, 1}, {4, 4, 3, 3, 2, 2, 1, 1}},
        {{0, 0, 2, 1}, {2, 4}},  // each target pixel takes the source pixel under its centre
    };
    for (const Case& c : cases) {
        // A new target per case, so a narrower case cannot read values left behind by a wider one.
        Bitmap target(8, 1, BMF_24BPP);
        RECTL to = c.to;
        ASSERT_TRUE(EngStretchBlt(target.so, source.so, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from,
                                  nullptr, COLORONCOLOR));
        for (std::size_t x = 0; x < c.row.size(); ++x)
            EXPECT_EQ(engine::GetPixel(target.so, LONG(x), 0), c.row[x]) << "to right " << c.to.right << " x " << x;
    }

    // HALFTONE to one bit: white stays white, black stays black.
    Bitmap white(4, 4, BMF_24BPP);
    RECTL square{0, 0, 4, 4};
    EngEraseSurface(white.so, &square, 0xFFFFFF);
    Bitmap mono(4, 4, BMF_1BPP);
    // All 16 pixels must read 1. A new 1-bit bitmap reads 0, so each of them was written.
    ASSERT_TRUE(EngStretchBlt(mono.so, white.so, nullptr, nullptr, nullptr, nullptr, nullptr, &square, &square, nullptr,
                              HALFTONE));
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x) EXPECT_EQ(engine::GetPixel(mono.so, x, y), 1u);
}

// ---- Devices, brushes and device surfaces ----------------------------------------------------------

int g_realizeCalls = 0;
// When set, TestRealizeBrush refuses the brush.
bool g_realizeRefuses = false;
// The hatch index the engine last passed to the driver.
ULONG g_realizedHatch = 0;
// The row that TestCopyBits last received.
std::vector<ULONG> g_copiedRow;

// Counts calls and records the hatch, then refuses if asked to. Otherwise it allocates 16 bytes
// through the brush and writes the marker 0xB5B5, which lets the test recognise its own memory
// when the engine hands the pointer back.
BOOL TestRealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG iHatch)
{
    ++g_realizeCalls;
    g_realizedHatch = iHatch;
    if (g_realizeRefuses) return FALSE;
    auto* memory = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 16));
    if (!memory) return FALSE;
    memory[0] = 0xB5B5;
    return TRUE;
}

// Reads row 0 of whatever source the engine passes, for as many pixels as the target is wide,
// ignoring clip, translation and origin. The stretch test therefore sees the row the engine had
// already scaled and mirrored.
BOOL TestCopyBits(SURFOBJ*, SURFOBJ* psoSrc, CLIPOBJ*, XLATEOBJ*, RECTL* prclDest, POINTL*)
{
    g_copiedRow.clear();
    for (LONG x = 0; x < prclDest->right - prclDest->left; ++x) g_copiedRow.push_back(engine::GetPixel(psoSrc, x, 0));
    return TRUE;
}

// Members initialise in declaration order, and that order matters: driver points at hooks, and
// hdev is created from driver.
struct TestDevice {
    DRVFN hooks[2] = {{INDEX_DrvRealizeBrush, AsPfn(&TestRealizeBrush)}, {INDEX_DrvCopyBits, AsPfn(&TestCopyBits)}};
    DRVENABLEDATA driver{DDI_DRIVER_VERSION_NT4, 2, hooks};
    HDEV hdev = engine::CreateDevice(driver);
    // The TestDevice's own address serves as the pdev, a value the test can compare against
    // dhpdev.
    DHPDEV pdev = reinterpret_cast<DHPDEV>(this);
    HSURF surface = nullptr;
    SURFOBJ* so = nullptr;

    // Attaches the pdev to the device, creates a 100 × 100 24-bit device surface, and associates
    // it with only the hooks the test asks for, which decides whether the engine calls the
    // driver's CopyBits.
    explicit TestDevice(FLONG surfaceHooks)
    {
        engine::SetDevicePdev(hdev, pdev);
        surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{100, 100}, BMF_24BPP);
        EngAssociateSurface(surface, hdev, surfaceHooks);
        so = EngLockSurface(surface);
    }
    // The surface is deleted before the device it was associated with.
    ~TestDevice()
    {
        EngDeleteSurface(surface);
        engine::DeleteDevice(hdev);
    }
};

TEST(EngineBrush, TheDriverRealisesAPatternBrushOnceAndTheEngineKeepsIt)
{
    TestDevice device(HOOK_BITBLT);
    ASSERT_NE(device.so, nullptr);
    EXPECT_EQ(device.so->dhpdev, device.pdev);
    EXPECT_EQ(device.so->iType, STYPE_DEVICE);

    // The counter is global, so it is reset before counting this test's realisations.
    g_realizeCalls = 0;
    engine::Brush hatch = engine::Brush::Hatch(device.so, HS_CROSS, nullptr);
    // The first request realises the brush through the driver. The second returns the same pointer
    // without calling the driver again, which leaves both counters at 1.
    void* first = BRUSHOBJ_pvGetRbrush(hatch.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*static_cast<ULONG*>(first), 0xB5B5u);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch.get()), first);
    EXPECT_EQ(g_realizeCalls, 1);
    EXPECT_EQ(hatch.RealizeCalls(), 1);
    EXPECT_EQ(g_realizedHatch, HS_CROSS);

    // A refusal is not kept: the next request asks the driver again.
    g_realizeRefuses = true;
    engine::Brush refused = engine::Brush::Hatch(device.so, HS_VERTICAL, nullptr);
    // Neither request keeps anything, so each asks the driver again, for two calls in total.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(refused.get()), nullptr);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(refused.get()), nullptr);
    EXPECT_EQ(refused.RealizeCalls(), 2);
    // Resetting the flag lets realisations in later tests succeed.
    g_realizeRefuses = false;

    // A realisation larger than any pattern is refused rather than attempted.
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(hatch.get(), 0xFFFFFFFF), nullptr);
    // The refusal also sets the last error.
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);

    // A solid brush needs no realisation.
    engine::Brush solid = engine::Brush::Solid(0x123456);
    // No realised memory exists for a solid brush; its colour is read with
    // BRUSHOBJ_ulGetBrushColor instead.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid.get()), nullptr);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(solid.get()), 0x123456u);
}

TEST(EngineBlit, StretchToADeviceSurfaceGoesToTheDriversCopyBits)
{
    Bitmap source(2, 1, BMF_24BPP);
    engine::SetPixel(source.so, 0, 0, 0x111111);
    engine::SetPixel(source.so, 1, 0, 0x222222);
    RECTL from{0, 0, 2, 1};
    // Right is less than left, so the copy is mirrored. Four pixels wide from a two-pixel source
    // means each pixel is doubled: 0x222222 twice, then 0x111111 twice.
    RECTL to{14, 0, 10, 1};  // mirrored, four wide
    {
        // The block ends the device's lifetime before the second device is created.
        TestDevice device(HOOK_COPYBITS);
        ASSERT_TRUE(EngStretchBlt(device.so, source.so, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from,
                                  nullptr, COLORONCOLOR));
        EXPECT_EQ(g_copiedRow, (std::vector<ULONG>{0x222222, 0x222222, 0x111111, 0x111111}));
    }
    // When the surface hooks only BitBlt, the stretch returns FALSE.
    TestDevice unhooked(HOOK_BITBLT);
    EXPECT_FALSE(EngStretchBlt(unhooked.so, source.so, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from, nullptr,
                               COLORONCOLOR));
}

TEST(EngineCounters, SurfacesPalettesAndDevicesAreCountedAndFailuresInjected)
{
    const engine::Census start = engine::Live();
    ULONG colors[2] = {0x000000, 0xFFFFFF};
    // One indexed palette of black and white, and one BGR palette; together they raise the palette
    // count by 2.
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    HBITMAP bitmap = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_1BPP, 0, nullptr);
    ASSERT_TRUE(indexed && bgr && bitmap);
    EXPECT_EQ(engine::Live().palettes, start.palettes + 2);
    EXPECT_EQ(engine::Live().surfaces, start.surfaces + 1);
    EXPECT_EQ(engine::DescribePalette(indexed)->colors, (std::vector<ULONG>{0, 0xFFFFFF}));
    // A near-white colour maps to index 1, the white entry.
    EXPECT_EQ(engine::DeviceColor(indexed, 0x00F0F0F0), 1u);
    EXPECT_EQ(engine::DeviceColor(bgr, 0x00332211), 0x112233u);  // 0x00BBGGRR becomes 0x00RRGGBB

    EXPECT_TRUE(EngDeletePalette(indexed));
    // A second delete of the same palette returns FALSE.
    EXPECT_FALSE(EngDeletePalette(indexed));
    EXPECT_TRUE(EngDeletePalette(bgr));
    EXPECT_TRUE(EngDeleteSurface(bitmap));
    EXPECT_EQ(engine::Live().palettes, start.palettes);
    EXPECT_EQ(engine::Live().surfaces, start.surfaces);

    // A count of 2 lets the first creation succeed and makes the second fail with
    // ERROR_NOT_ENOUGH_MEMORY.
    engine::FailCall(engine::Service::CreatePalette, 2);
    HPALETTE first = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EngDeletePalette(first);
    // Only the very next association fails; the retry right after it succeeds.
    engine::FailCall(engine::Service::AssociateSurface, 1);
    DRVENABLEDATA none{DDI_DRIVER_VERSION_NT4, 0, nullptr};
    HDEV hdev = engine::CreateDevice(none);
    HSURF surface = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
    EXPECT_FALSE(EngAssociateSurface(surface, hdev, HOOK_BITBLT));
    EXPECT_TRUE(EngAssociateSurface(surface, hdev, HOOK_BITBLT));
    EngDeleteSurface(surface);
    engine::DeleteDevice(hdev);
    // Device creation and deletion must balance.
    EXPECT_EQ(engine::Live().devices, start.devices);
}

// ---- Fonts, strings, resources and the rest -----------------------------------------------------------

TEST(EngineFont, GlyphsComeAsBitmapsOrOutlinesAndStringsInBatches)
{
    engine::Font font(u"Test", engine::SyntheticGlyphs(), XFORML{0.5f, 0, 0, 0.5f, 0, 0}, 9);
    const IFIMETRICS* ifi = FONTOBJ_pifi(font.get());
    ASSERT_NE(ifi, nullptr);
    // The face name is found at byte offset dpwszFaceName from the start of the IFIMETRICS.
    EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
    const BYTE* face = reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(face)), u"Test");
    XFORML matrix{};
    // A transform that only scales reports GX_SCALE.
    EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.get()), &matrix), GX_SCALE);
    EXPECT_EQ(matrix.eM11, 0.5f);

    HGLYPH large = 4;
    void* glyph = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &large, &glyph), 1u);
    const GLYPHBITS* bits = static_cast<GLYPHDATA*>(glyph)->gdf.pgb;
    // 800 one-bit pixels make a 100-byte row, so the check below says this glyph's bits exceed
    // 65535 bytes.
    EXPECT_EQ(bits->sizlBitmap.cx, 800);
    EXPECT_GT(std::size_t(bits->sizlBitmap.cy) * 100, 65535u);
    HGLYPH block = 1;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &block, &glyph), 1u);
    // The block glyph comes back as an outline of three curves.
    EXPECT_EQ(static_cast<GLYPHDATA*>(glyph)->gdf.ppo->cCurves, 3u);
    // From here on, requests for this handle return 0 glyphs.
    font.RefuseGlyph(block);
    EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &block, &glyph), 0u);

    engine::String string = engine::LayOutString(font, u"ABCDE", {5, 6, 7, 8, 9}, POINTL{100, 200}, 2);
    // With no positions array, the driver must enumerate the glyphs with STROBJ_bEnum.
    EXPECT_EQ(string.get()->pgp, nullptr);  // the driver enumerates
    EXPECT_EQ(string.get()->cGlyphs, 5u);
    STROBJ_vEnumStart(string.get());
    std::vector<ULONG> batches;
    ULONG count = 0;
    GLYPHPOS* positions = nullptr;
    BOOL more = TRUE;
    // The loop collects every batch count, including that of the call that returns FALSE. With the
    // last argument 2, five glyphs come out as 2, 2, 1.
    while (more) {
        more = STROBJ_bEnum(string.get(), &count, &positions);
        batches.push_back(count);
    }
    EXPECT_EQ(batches, (std::vector<ULONG>{2, 2, 1}));
    // positions points into the last batch, which holds only the fifth glyph.
    EXPECT_EQ(positions[0].ptl.x, 100 + 4 * 9);
}

TEST(EngineFont, TextIsDrawnIntoABitmapInTheForegroundColour)
{
    engine::Font font(u"Test", engine::SyntheticGlyphs(), XFORML{1, 0, 0, 1, 0, 0}, 1);
    engine::String string = engine::LayOutString(font, u"#", {1}, POINTL{2, 12});
    Bitmap band(16, 16, BMF_24BPP);
    engine::Brush blue = engine::Brush::Solid(0x0000FF);
    // The mix 0x0D0D copies the pen for both foreground and background.
    ASSERT_TRUE(
        EngTextOut(band.so, string.get(), font.get(), nullptr, nullptr, nullptr, blue.get(), nullptr, nullptr, 0x0D0D));
    // Laid out at (2,12), the block covers columns 2 to 9 and rows 0 to 11. Column 10 and row 12
    // stay 0.
    EXPECT_EQ(engine::GetPixel(band.so, 2, 0), 0x0000FFu);   // the block's top-left
    EXPECT_EQ(engine::GetPixel(band.so, 9, 11), 0x0000FFu);  // and bottom-right
    EXPECT_EQ(engine::GetPixel(band.so, 10, 11), 0u);
    EXPECT_EQ(engine::GetPixel(band.so, 2, 12), 0u);
}

// A glyph of 19 x 5 pixels whose rows hold runs that start and end inside
// bytes and across byte edges, gaps of one pixel and a row without ink,
// drawn twice (two glyphs, the second overlapping the first's end) under a
// clip that cuts through both: every pixel of each format is what the bits
// say inside the clip, untouched outside it, in a colour and in a grey (whose
// runs a 24-bit band takes as whole fills).
TEST(EngineFont, TextPaintsEveryBitOfEachGlyphInsideTheClipOnly)
{
    const std::vector<std::string> rows = {
        "#.#.#..########..##", "...................", "#######.#######.###",
        "..###########......", "##.##.##.##.##.##.#",
    };
    engine::Glyph glyph;
    glyph.hg = 7;
    glyph.size = SIZEL{19, 5};
    glyph.origin = POINTL{0, -5};
    glyph.advance = 15;
    // 19 pixels need 3 bytes per row, so 5 rows take 15 bytes.
    glyph.bits.assign(3 * 5, 0);
    // Bits are packed high bit first. For example, x = 9 sets bit 0x40 of the row's second byte.
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#') glyph.bits[y * 3 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    engine::Font font(u"Runs", {glyph}, XFORML{1, 0, 0, 1, 0, 0}, 9);
    // The origin's y of 7, with the glyph origin at -5, puts the glyph's top at row 2. An advance
    // of 15 puts the second glyph at column 18, overlapping the first glyph's last four columns.
    engine::String string = engine::LayOutString(font, u"ab", {7, 7}, POINTL{3, 7});
    // The clip starts at column 5 and row 3, so it cuts off the first two columns and the top row
    // of the glyph.
    const RECTL cut{5, 3, 30, 7};  // leaves out the first two columns and the top row
    engine::Clip clip = engine::Clip::Rect(cut, 4);
    struct Format {
        ULONG format;
        ULONG bits;  // of the colour the pixel keeps
    };
    constexpr Format kFormats[] = {{BMF_1BPP, 0x1}, {BMF_8BPP, 0xFF}, {BMF_24BPP, 0xFFFFFF}, {BMF_32BPP, 0xFFFFFFFF}};
    // The colour is masked to each format. For example, 0x555555 becomes 0x55 in 8-bit and 1 in
    // 1-bit.
    for (const ULONG colour : {0x000001u, 0x555555u})
        for (const auto [format, bits] : kFormats) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", colour " << colour);
            engine::Brush ink = engine::Brush::Solid(colour);
            Bitmap band(40, 9, format);
            ASSERT_NE(band.so, nullptr);
            ASSERT_TRUE(EngTextOut(band.so, string.get(), font.get(), clip.get(), nullptr, nullptr, ink.get(), nullptr,
                                   nullptr, 0x0D0D));
            for (LONG y = 0; y < 9; ++y) {
                for (LONG x = 0; x < 40; ++x) {
                    bool on = false;
                    // A pixel is expected to be on if either glyph inks it. Drawing the second
                    // glyph must not clear ink the first left in the shared columns 18 to 21.
                    for (const LONG left : {3L, 18L}) {
                        const LONG gx = x - left, gy = y - 2;
                        if (gx >= 0 && gx < 19 && gy >= 0 && gy < 5 && rows[std::size_t(gy)][std::size_t(gx)] == '#')
                            on = true;
                    }
                    const bool inside = x >= cut.left && x < cut.right && y >= cut.top && y < cut.bottom;
                    // A new band reads 0, so every pixel outside the clip, or without ink, must
                    // stay 0.
                    EXPECT_EQ(engine::GetPixel(band.so, x, y), on && inside ? colour & bits : 0u) << x << "," << y;
                }
            }
        }
}

class EngineServices : public MachineTest {};

TEST_F(EngineServices, ResourcesCodePagesTimeAndMulDiv)
{
    // The handle only serves as the key that AddResource and EngFindResource share.
    HANDLE module = reinterpret_cast<HANDLE>(0x77);
    engine::AddResource(module, 258, 3, "blob");
    ULONG size = 0;
    const void* found = EngFindResource(module, 3, 258, &size);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(found), size), "blob");
    // Looking up with the first number changed to 4 finds nothing and sets the size to 0.
    EXPECT_EQ(EngFindResource(module, 4, 258, &size), nullptr);
    EXPECT_EQ(size, 0u);

    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    EXPECT_EQ(ansi, 1252);
    char bytes[8]{};
    ULONG written = 0;
    // Six UTF-16 units are 12 bytes. The output is cut to 3 bytes, and é becomes the single byte
    // 0xE9 under code page 1252.
    char16_t text[] = u"R\u00e9port";
    EngUnicodeToMultiByteN(bytes, 3, &written, text, 12);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(std::string(bytes, 3), "R\xe9p");

    // EngQueryLocalTime reads the fixed time saved in the profile, so the fields below are known
    // in advance.
    machine::Profile profile = machine::LoadProfile();
    profile.fixedLocalTime = "2007-01-31 09:05:03.000";
    machine::SaveProfile(profile);
    ENG_TIME_FIELDS time{};
    EngQueryLocalTime(&time);
    EXPECT_EQ(time.usYear, 2007);
    EXPECT_EQ(time.usMonth, 1);
    EXPECT_EQ(time.usDay, 31);
    EXPECT_EQ(time.usHour, 9);
    EXPECT_EQ(time.usSecond, 3);

    struct Case {
        int a, b, c, expected;
    };
    // Results round half away from zero: 7.5 gives 8, -7.5 gives -8, and 3.5 gives 4. 2^30 × 4 / 8
    // needs a product wider than int before dividing. A zero divisor and a quotient that overflows
    // int both give -1.
    for (const Case& c : {Case{10, 3, 4, 8}, Case{-10, 3, 4, -8}, Case{10, -3, -4, 8}, Case{7, 1, 2, 4},
                          Case{1 << 30, 4, 8, 1 << 29}, Case{1, 1, 0, -1}, Case{1 << 30, 1 << 30, 1, -1}})
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
}  // namespace vexl::test
