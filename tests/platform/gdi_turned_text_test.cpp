// Text along the font's escapement and text in paths: glyphs turned by the
// angle with the pen moving along it, glyph outlines that join an open path
// and are painted only by StrokePath or FillPath, and the shapes and widths
// the watermark overlay draws with.
#include "platform/gdi_surface.h"
#include "support/surface_ink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vexl::test {
namespace {

HFONT MakeFont(LONG height, LONG escapement = 0, LONG weight = FW_NORMAL)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    const std::u16string face = u"Arial";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

// A white surface with a DC, black text on a transparent background, and a
// font that each test may change.
class Canvas {
public:
    Canvas(int width, int height)
    {
        surface_ = gdi::CreateSurface(width, height);
        dc_ = gdi::GetSurfaceDC(surface_, {0, 0}, nullptr, nullptr);
        SetBkMode(dc_, TRANSPARENT);
        gdi::ClearTextLog();
    }
    ~Canvas()
    {
        UseFont(nullptr);
        gdi::ReleaseSurfaceDC(dc_);
        gdi::DeleteSurface(surface_);
    }
    void UseFont(HFONT font)
    {
        if (font_) {
            SelectObject(dc_, old_);
            DeleteObject(font_);
        }
        font_ = font;
        if (font_) old_ = SelectObject(dc_, font_);
    }
    HDC dc() const { return dc_; }
    COLORREF At(int x, int y) const { return gdi::SurfacePixel(surface_, x, y); }
    // The bounds of the pixels that are not white, and how many there are.
    RECT Ink(int* count = nullptr) const { return InkBounds(surface_, RGB(255, 255, 255), count); }
    void Clear()
    {
        const RECT all{0, 0, 10000, 10000};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }

private:
    HBITMAP surface_ = nullptr;
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

SIZE ExtentOf(HDC dc, const std::u16string& text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size);
    return size;
}

TEST(GdiTurnedText, TheEscapementTurnsTheRunAboutItsReferencePoint)
{
    // The run "HHHHHH" from the reference point (150, 150), top-left aligned:
    // level it runs right, at 90 degrees up, at 180 left and upside down, at
    // 270 down; the cell lies on the side of the baseline that "down" names.
    const std::u16string text = u"HHHHHH";
    struct Case {
        LONG escapement;
        bool tall;                  // the ink is taller than wide
        LONG left, top, right, bottom;  // where the ink must lie (inclusive margins of 2 pixels)
    };
    Canvas canvas(300, 300);
    canvas.UseFont(MakeFont(-20));
    const SIZE extent = ExtentOf(canvas.dc(), text);
    const LONG w = extent.cx, h = extent.cy;
    const Case cases[] = {
        {0, false, 150, 150, 150 + w, 150 + h},
        {900, true, 150, 150 - w, 150 + h, 150},
        {1800, false, 150 - w, 150 - h, 150, 150},
        {2700, true, 150 - h, 150, 150, 150 + w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        canvas.Clear();
        canvas.UseFont(MakeFont(-20, c.escapement));
        ASSERT_TRUE(TextOutW(canvas.dc(), 150, 150, text.data(), int(text.size())));
        const RECT ink = canvas.Ink();
        ASSERT_FALSE(IsRectEmpty(&ink));
        EXPECT_EQ(ink.bottom - ink.top > ink.right - ink.left, c.tall);
        EXPECT_GE(ink.left, c.left - 2);
        EXPECT_GE(ink.top, c.top - 2);
        EXPECT_LE(ink.right, c.right + 2);
        EXPECT_LE(ink.bottom, c.bottom + 2);
        // The run covers most of its length along the angle.
        const LONG along = c.tall ? ink.bottom - ink.top : ink.right - ink.left;
        EXPECT_GT(along, w * 8 / 10);
    }
    // The extent is measured along the baseline whatever the angle.
    const SIZE turned = ExtentOf(canvas.dc(), text);
    EXPECT_EQ(turned.cx, w);
    EXPECT_EQ(turned.cy, h);
}

TEST(GdiTurnedText, AtFortyFiveDegreesThePenClimbsAlongTheDiagonal)
{
    Canvas canvas(300, 300);
    canvas.UseFont(MakeFont(-16, 450));
    // "I" then seven blanks then "I": the two strokes lie a run's length apart
    // along the rising diagonal, the second up and to the right of the first.
    const std::u16string text = u"I       I";
    SetTextAlign(canvas.dc(), TA_LEFT | TA_BASELINE);
    ASSERT_TRUE(TextOutW(canvas.dc(), 50, 250, text.data(), int(text.size())));
    const SIZE extent = ExtentOf(canvas.dc(), text);
    const RECT ink = canvas.Ink();
    const double diagonal = extent.cx / std::sqrt(2.0);
    EXPECT_NEAR(ink.right - ink.left, diagonal, 12);
    EXPECT_NEAR(ink.bottom - ink.top, diagonal, 16);
    // The glyphs lean up and to the left of the baseline by up to their ascent.
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas.dc(), &tm);
    EXPECT_GE(ink.left, 50 - tm.tmAscent);
    EXPECT_LE(ink.bottom, 252);
    // Nothing near the middle of the run: the blanks are not drawn.
    int count = 0;
    const int mx = 50 + int(diagonal / 2), my = 250 - int(diagonal / 2);
    for (int y = my - 3; y <= my + 3; ++y)
        for (int x = mx - 3; x <= mx + 3; ++x) count += canvas.At(x, y) != RGB(255, 255, 255);
    EXPECT_EQ(count, 0);

    // TA_UPDATECP moves the current position along the baseline.
    SetTextAlign(canvas.dc(), TA_UPDATECP);
    MoveToEx(canvas.dc(), 100, 200, nullptr);
    TextOutW(canvas.dc(), 0, 0, text.data(), int(text.size()));
    POINT now{};
    MoveToEx(canvas.dc(), 0, 0, &now);
    EXPECT_NEAR(now.x, 100 + diagonal, 1);
    EXPECT_NEAR(now.y, 200 - diagonal, 1);

    const std::vector<gdi::TextOp> log = gdi::TextLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].escapement, 450);
    EXPECT_FALSE(IsRectEmpty(&log[0].inked));
}

TEST(GdiTurnedText, AnOpaqueBackgroundFillsTheTurnedCell)
{
    Canvas canvas(200, 200);
    canvas.UseFont(MakeFont(-20, 900));
    SetBkMode(canvas.dc(), OPAQUE);
    SetBkColor(canvas.dc(), RGB(0, 0, 255));
    const std::u16string text = u"ii";
    const SIZE extent = ExtentOf(canvas.dc(), text);
    TextOutW(canvas.dc(), 100, 150, text.data(), int(text.size()));
    // The cell runs up from the reference point, a cell height to its right.
    EXPECT_EQ(canvas.At(100 + extent.cy / 2, 150 - 1), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(100 + extent.cy - 1, 150 - extent.cx + 1), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(99, 140), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(110, 151), RGB(255, 255, 255));
}

TEST(GdiTurnedText, TextInAPathIsPaintedOnlyByThePathCalls)
{
    Canvas canvas(300, 200);
    canvas.UseFont(MakeFont(-120, 0, FW_BOLD));
    const std::u16string text = u"O";
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
    HGDIOBJ oldPen = SelectObject(canvas.dc(), pen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc(), brush);

    // The bracket records the outlines and paints nothing.
    ASSERT_TRUE(BeginPath(canvas.dc()));
    ASSERT_TRUE(TextOutW(canvas.dc(), 20, 20, text.data(), 1));
    ASSERT_TRUE(EndPath(canvas.dc()));
    int count = 0;
    canvas.Ink(&count);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(gdi::TextLog().size(), 1u);

    // Stroking draws the outer and inner contours in the pen's colour and
    // leaves the ring's inside white.
    ASSERT_TRUE(StrokePath(canvas.dc()));
    const RECT outline = canvas.Ink(&count);
    EXPECT_GT(count, 100);
    EXPECT_GT(outline.right - outline.left, 50);
    const int cx = (outline.left + outline.right) / 2, cy = (outline.top + outline.bottom) / 2;
    EXPECT_EQ(canvas.At(cx, cy), RGB(255, 255, 255));  // the hole
    int red = 0, white = 0;
    for (int x = outline.left; x < cx; ++x) {
        const COLORREF c = canvas.At(x, cy);
        red += c == RGB(255, 0, 0);
        white += c == RGB(255, 255, 255);
    }
    EXPECT_GE(red, 2);    // the outer and the inner edge of the ring's left side
    EXPECT_GT(white, 4);  // the ring's body is not filled
    // The path is used up.
    EXPECT_FALSE(StrokePath(canvas.dc()));

    // Filling (alternate mode) fills the ring and leaves the hole.
    canvas.Clear();
    BeginPath(canvas.dc());
    TextOutW(canvas.dc(), 20, 20, text.data(), 1);
    EndPath(canvas.dc());
    ASSERT_TRUE(FillPath(canvas.dc()));
    EXPECT_EQ(canvas.At(cx, cy), RGB(255, 255, 255));
    int green = 0;
    for (int x = outline.left; x < cx; ++x) green += canvas.At(x, cy) == RGB(0, 128, 0);
    EXPECT_GT(green, 8);

    SelectObject(canvas.dc(), oldPen);
    SelectObject(canvas.dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiTurnedText, TurnedTextInAPathFollowsTheAngle)
{
    // The filled path of a turned run covers the same place as the run drawn
    // directly.
    Canvas canvas(300, 300);
    canvas.UseFont(MakeFont(-40, 900, FW_BOLD));
    const std::u16string text = u"HIH";
    TextOutW(canvas.dc(), 120, 250, text.data(), int(text.size()));
    const RECT drawn = canvas.Ink();
    canvas.Clear();
    HGDIOBJ oldBrush = SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    BeginPath(canvas.dc());
    TextOutW(canvas.dc(), 120, 250, text.data(), int(text.size()));
    EndPath(canvas.dc());
    FillPath(canvas.dc());
    const RECT filled = canvas.Ink();
    EXPECT_NEAR(filled.left, drawn.left, 2);
    EXPECT_NEAR(filled.top, drawn.top, 2);
    EXPECT_NEAR(filled.right, drawn.right, 2);
    EXPECT_NEAR(filled.bottom, drawn.bottom, 2);
    EXPECT_GT(filled.bottom - filled.top, filled.right - filled.left);
    SelectObject(canvas.dc(), oldBrush);
    SelectObject(canvas.dc(), oldPen);
}

TEST(GdiTurnedText, DrawTextInAPathAddsOutlines)
{
    Canvas canvas(200, 100);
    canvas.UseFont(MakeFont(-40));
    RECT box{10, 10, 190, 90};
    BeginPath(canvas.dc());
    DrawTextW(canvas.dc(), u"Ab", -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    EndPath(canvas.dc());
    int count = 0;
    canvas.Ink(&count);
    EXPECT_EQ(count, 0);
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    ASSERT_TRUE(StrokePath(canvas.dc()));
    const RECT ink = canvas.Ink(&count);
    EXPECT_GT(count, 40);
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 10);
}

TEST(GdiTurnedText, ShapesAndWidthsTheOverlaysUse)
{
    Canvas canvas(120, 120);
    canvas.UseFont(MakeFont(-24));
    // ABC widths add up to the advance; a negative A of an italic "f" is allowed.
    ABC abc{};
    ASSERT_TRUE(GetCharABCWidthsW(canvas.dc(), u'W', u'W', &abc));
    const std::u16string w = u"W";
    EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, ExtentOf(canvas.dc(), w).cx);

    // A rotated box drawn as a closed polygon with a null brush: the pen's
    // edges and nothing inside; an ellipse touches its box's middles.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(canvas.dc(), pen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
    const POINT diamond[] = {{60, 10}, {110, 60}, {60, 110}, {10, 60}};
    ASSERT_TRUE(Polygon(canvas.dc(), diamond, 4));
    EXPECT_EQ(canvas.At(60, 10), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(35, 35), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(60, 60), RGB(255, 255, 255));
    canvas.Clear();
    ASSERT_TRUE(Polyline(canvas.dc(), diamond, 4));
    EXPECT_EQ(canvas.At(35, 35), RGB(255, 255, 255));  // an open run: the fourth side is missing
    canvas.Clear();
    ASSERT_TRUE(Ellipse(canvas.dc(), 20, 20, 100, 100));
    EXPECT_EQ(canvas.At(60, 20), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(20, 60), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(60, 60), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(22, 22), RGB(255, 255, 255));
    SelectObject(canvas.dc(), oldPen);
    SelectObject(canvas.dc(), oldBrush);
    DeleteObject(pen);
}

}  // namespace
}  // namespace vexl::test
