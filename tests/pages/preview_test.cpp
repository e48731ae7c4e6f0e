// The preview: the layered option pictures of the layout pages' preview, the
// settings-module events it raises, and the watermark and copy-protect
// overlays drawn at the page's scale into the off-screen buffer.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/model/ui_lookup.h"
#include "platform/gdi_surface.h"
#include "platform/machine.h"
#include "support/page_fixture.h"
#include "support/surface_ink.h"
#include "ui/pages/page_fixups.h"
#include "ui/pages/pictures.h"
#include "ui/pages/preview.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kPaper = RGB(200, 220, 240);  // what the buffer holds before an overlay
// Colours of the page picture and the finishing marks.
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kStapleLine = RGB(90, 90, 90);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBinding = RGB(200, 40, 40);

// What the settings modules heard from a preview.
struct PageHeard {
    int width, height;
    HDC dc;
    RECT area;
};
struct Heard {
    std::vector<std::uint32_t> events;
    std::vector<PageHeard> pages;
    std::uint32_t brightnessAnswer = kNoPictureAnswer;  // the event-56 answer, for every picture
    std::vector<std::uint16_t> askedPictures;
};

Heard& Spy()
{
    static Heard heard;
    return heard;
}

int ListenToPreview(DriverContext*, std::uint32_t event, void* param, void*)
{
    Heard& heard = Spy();
    heard.events.push_back(event);
    if (event == kModuleEventPreviewPagePicture) {
        const auto* record = static_cast<PreviewPageEvent*>(param);
        heard.pages.push_back({record->width, record->height, static_cast<HDC>(record->dc), *record->area});
        return 1;
    }
    if (event == kModuleEventPreviewFinished) return 1;
    if (event == kModuleEventPictureIndex) {
        auto* record = static_cast<ControlPictureEvent*>(param);
        heard.askedPictures.push_back(record->value);
        if (heard.brightnessAnswer != kNoPictureAnswer) record->pictureIndex = heard.brightnessAnswer;
        return 1;
    }
    return 0;
}

// The watermark module's answer to event 7, as the module gives it.
int DrawOverlays(DriverContext* context, std::uint32_t event, void* param, void*)
{
    if (event != kModuleEventPreviewPagePicture) return 0;
    auto* record = static_cast<PreviewPageEvent*>(param);
    ui::DrawWatermarkPreview(context, record->control, record->width, record->height, static_cast<HDC>(record->dc),
                             record->area);
    ui::DrawCopyProtectPreview(context, record->control, record->width, record->height,
                               static_cast<HDC>(record->dc), record->area);
    return 1;
}

// A white surface with a DC, standing in for a window or the buffer.
class Surface {
public:
    Surface(int width, int height, COLORREF fill = kWhite)
    {
        surface_ = gdi::CreateSurface(width, height);
        dc_ = gdi::GetSurfaceDC(surface_, {0, 0}, nullptr, nullptr);
        Fill(fill);
    }
    ~Surface()
    {
        gdi::ReleaseSurfaceDC(dc_);
        gdi::DeleteSurface(surface_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return surface_; }
    COLORREF At(int x, int y) const { return gdi::SurfacePixel(surface_, x, y); }
    void Fill(COLORREF colour)
    {
        const SIZE size = gdi::SurfaceSize(surface_);
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, size.cx, size.cy};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    // The bounds of the pixels that differ from the colour, and how many do.
    RECT Changed(COLORREF from, int* count = nullptr) const { return InkBounds(surface_, from, count); }

private:
    HBITMAP surface_ = nullptr;
    HDC dc_ = nullptr;
};

// Whether a pixel within two of (x, y) is dark.
bool DarkNear(const Surface& surface, int x, int y)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (GetRValue(surface.At(x + dx, y + dy)) < 100) return true;
    return false;
}

class PreviewTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        Spy() = {};
        ui::FixUpLoadedItems(context_);
        rows_ = context_->workArea->moduleTable->rows;
        savedWatermarkEvent_ = rows_[kModuleWatermark].event;
        savedColourEvent_ = rows_[kModuleColorProfiles].event;
        rows_[kModuleWatermark].event = DrawOverlays;
        rows_[kModuleColorProfiles].event = ListenToPreview;
        // A4 at 600 dpi: the shorter edge is 4,960 dots, 8 whole inches.
        SetPaper(4960, 7016, 600);
        gdi::ClearTextLog();
    }
    void TearDown() override
    {
        ui::GetPictureState(context_).bufferDc = nullptr;
        rows_[kModuleWatermark].event = savedWatermarkEvent_;
        rows_[kModuleColorProfiles].event = savedColourEvent_;
        PageTest::TearDown();
    }

    void SetPaper(std::uint32_t width, std::uint32_t length, std::uint32_t resolution)
    {
        SetItemValue(context_, rdmDstPaperWidthDot, width);
        SetItemValue(context_, rdmDstPaperLengthDot, length);
        SetItemValue(context_, rdmDstResolutionW, resolution);
    }
    void SetText(std::uint16_t id, const std::u16string& text)
    {
        SetItemString(context_, FindItem(context_, id), text.c_str());
    }
    // A text watermark: black (colour 0, density 100), level, centred.
    void UseTextWatermark(const std::u16string& text, int points, int angle = 0)
    {
        SetItemValue(context_, rdmFuncSelectWaterMark, 1);
        SetItemValue(context_, rdmWmKind, 1);
        SetText(wdmWmChar, text);
        SetText(wdmWmFontName, u"DejaVu Sans");
        SetItemValue(context_, wdmWmFontPoint, static_cast<std::uint32_t>(points));
        SetItemValue(context_, wdmWmAngle, static_cast<std::uint32_t>(angle));
        SetItemValue(context_, wdmWmColor, 0);
        SetItemValue(context_, wdmWmDensity, 100);
        SetItemValue(context_, wdmWmPosi, 0);
        SetItemValue(context_, wdmWmPosiTile, 0);
        SetItemValue(context_, wdmWmOpaque, 0);
        SetItemValue(context_, wdmWmEffect, 0);
        SetItemValue(context_, wdmWmFontStyle, 0);
    }
    // Draws the overlays of the item on a page picture of the size into
    // the buffer, which stands in for the composition's of a preview of the
    // buffer's size.
    void DrawOverlaysInto(Surface& buffer, PageItem* item, int width, int height)
    {
        ui::GetPictureState(context_).bufferDc = buffer.dc();
        const SIZE size = gdi::SurfaceSize(buffer.bitmap());
        const RECT area{0, 0, size.cx, size.cy};
        PreviewPageEvent event{item, width, height, nullptr, &area};
        NotifySettingsModules(context_, kModuleEventPreviewPagePicture, &event);
        ui::GetPictureState(context_).bufferDc = nullptr;
    }
    PageItem* Preview() { return Item(1003, 2039); }

    SettingsModule* rows_ = nullptr;
    ModuleEventHook savedWatermarkEvent_ = nullptr;
    ModuleEventHook savedColourEvent_ = nullptr;
};

TEST(PreviewPieces, TheRotationTableHoldsRoundedSinesAndCosines)
{
    struct Case {
        int degrees;
        int sine, cosine;
    };
    const Case cases[] = {{0, 0, 100},  {30, 50, 87},  {45, 71, 71},    {60, 87, 50},  {90, 100, 0},
                          {180, 0, -100}, {210, -50, -87}, {359, -2, 100}, {360, 0, 100}, {-30, -50, 87}};
    for (const Case& c : cases) {
        const ui::RotationEntry entry = ui::GetRotationEntry(c.degrees);
        EXPECT_EQ(entry.sine, c.sine) << c.degrees;
        EXPECT_EQ(entry.cosine, c.cosine) << c.degrees;
    }
}

TEST(PreviewPieces, PagePicturesHaveTheirPreviewSizes)
{
    int width = 0, height = 0;
    ASSERT_TRUE(ui::GetPagePictureSize(6001, &width, &height));
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 69);
    ASSERT_TRUE(ui::GetPagePictureSize(7415, &width, &height));
    EXPECT_EQ(width, 68);
    EXPECT_EQ(height, 50);
    EXPECT_FALSE(ui::GetPagePictureSize(6578, &width, &height));
}

TEST_F(PreviewTest, FontHeightsFollowThePapersShorterEdge)
{
    struct Case {
        std::uint32_t width, length, resolution;
        int points;
        bool turned;
        int height;  // 0: no overlay
    };
    const Case cases[] = {
        {4960, 7016, 600, 36, false, 3},   // 25 / 8, rounded down
        {4960, 7016, 600, 36, true, 3},
        {4960, 7016, 600, 72, true, 6},
        {4960, 7016, 600, 10, false, 2},   // at most 1 pixel becomes 2
        {4960, 7016, 600, 10, true, 3},    // turned, at most 2 become 3
        {7016, 4960, 600, 36, false, 3},   // landscape: the width is the longer edge
        {2480, 3508, 300, 36, false, 3},
        {500, 7016, 600, 36, false, 0},    // under an inch
        {0, 0, 600, 36, false, 0},         // the geometry is not known yet
        {4960, 7016, 0, 36, false, 0},
    };
    for (const Case& c : cases) {
        SetPaper(c.width, c.length, c.resolution);
        EXPECT_EQ(ui::GetPreviewFontHeight(context_, c.points, c.turned), c.height)
            << c.width << " x " << c.length << " at " << c.resolution << ", " << c.points << " pt";
    }
}

// A stamp that fits the page picture is drawn at its size; one that does
// not is drawn smaller, as large as lies whole on the sheet.
TEST_F(PreviewTest, TheWatermarkTextIsDrawnAtItsSizeOnThePreviewsPage)
{
    struct Case {
        const char16_t* text;
        int points, angle;
        LONG height, escapement;
    };
    const Case cases[] = {{u"CONFIDENTIAL", 36, 0, -3, 0},  {u"CONFIDENTIAL", 36, 45, -3, 450},
                          {u"CONFIDENTIAL", 72, 45, -6, 450}, {u"X", 200, 0, -17, 0},
                          {u"CONFIDENTIAL", 200, 0, -5, 0},  {u"CONFIDENTIAL", 36, -90, -3, 2700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        UseTextWatermark(c.text, c.points, c.angle);
        Surface buffer(60, 80, kPaper);
        gdi::ClearTextLog();
        DrawOverlaysInto(buffer, Preview(), 50, 69);
        const std::vector<gdi::TextOp> log = gdi::TextLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].text, c.text);
        EXPECT_EQ(log[0].height, c.height);
        EXPECT_EQ(log[0].escapement, c.escapement);
        EXPECT_EQ(log[0].face, u"DejaVu Sans");
    }
}

TEST_F(PreviewTest, TheWatermarkSitsInThePagePictureAndLeavesThePaperElsewhere)
{
    // A large "X" in the middle of a portrait page picture centred in a
    // 60 x 80 preview: the memory DC is 48 x 67 pixels at (5, 5).
    UseTextWatermark(u"X", 200);
    Surface buffer(60, 80, kPaper);
    DrawOverlaysInto(buffer, Preview(), 50, 69);
    int count = 0;
    const RECT changed = buffer.Changed(kPaper, &count);
    EXPECT_GT(count, 20);
    EXPECT_GE(changed.left, 5);
    EXPECT_GE(changed.top, 5);
    EXPECT_LE(changed.right, 5 + 48);
    EXPECT_LE(changed.bottom, 5 + 67);
    // The "X" crosses near the middle of the page picture; white is
    // transparent, so the paper stays where no ink is.
    EXPECT_TRUE(DarkNear(buffer, 5 + 24, 5 + 33));
    EXPECT_EQ(buffer.At(1, 1), kPaper);
    EXPECT_EQ(buffer.At(6, 6), kPaper);

    // Opaque: the memory DC starts as the buffer, so the paper still shows around the text.
    SetItemValue(context_, wdmWmOpaque, 1);
    Surface opaque(60, 80, kPaper);
    DrawOverlaysInto(opaque, Preview(), 50, 69);
    EXPECT_EQ(opaque.At(6, 6), kPaper);
    EXPECT_TRUE(DarkNear(opaque, 5 + 24, 5 + 33));
}

TEST_F(PreviewTest, PositionsTilingAndEffectsPlaceTheStamps)
{
    UseTextWatermark(u"W", 100);
    struct Case {
        int position;
        bool right, bottom;  // which side of the page picture the ink keeps to
    };
    const Case cases[] = {{4, true, false}, {8, false, true}, {32, true, true}, {1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        SetItemValue(context_, wdmWmPosi, static_cast<std::uint32_t>(c.position));
        Surface buffer(50, 69, kWhite);
        DrawOverlaysInto(buffer, Preview(), 50, 69);
        const RECT ink = buffer.Changed(kWhite);
        ASSERT_FALSE(IsRectEmpty(&ink));
        EXPECT_EQ(ink.left > 25, c.right);
        EXPECT_EQ(ink.top > 34, c.bottom);
    }
    // Tiling repeats the stamp over the whole page picture.
    SetItemValue(context_, wdmWmPosiTile, 1);
    SetItemValue(context_, wdmWmFontPoint, 40);
    Surface tiled(50, 69, kWhite);
    gdi::ClearTextLog();
    DrawOverlaysInto(tiled, Preview(), 50, 69);
    EXPECT_GT(gdi::TextLog().size(), 4u);
    const RECT everywhere = tiled.Changed(kWhite);
    EXPECT_LT(everywhere.left, 10);
    EXPECT_GT(everywhere.bottom, 55);
    // The circle and the box draw around the text; the outline strokes the
    // text as a path, so a large letter keeps a light inside.
    SetItemValue(context_, wdmWmPosiTile, 0);
    SetItemValue(context_, wdmWmPosi, 0);
    SetItemValue(context_, wdmWmFontPoint, 60);
    int plain = 0, boxed = 0, outlined = 0;
    for (auto [effect, count] : {std::pair{0, &plain}, std::pair{1, &boxed}, std::pair{3, &outlined}}) {
        SetItemValue(context_, wdmWmEffect, static_cast<std::uint32_t>(effect));
        Surface buffer(50, 69, kWhite);
        DrawOverlaysInto(buffer, Preview(), 50, 69);
        buffer.Changed(kWhite, count);
    }
    EXPECT_GT(boxed, plain);
    EXPECT_GT(outlined, 0);
}

// An image stamp larger than the sheet is drawn smaller, its sides in
// proportion, whole inside the sheet's frame with a pixel to spare.
TEST_F(PreviewTest, AnImageStampLargerThanTheSheetLiesWholeOnIt)
{
    // A black square of 100 x 100 pixels, 24 bits a pixel, rows of 300 bytes.
    std::string file(54, '\0');
    const auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
    file[0] = 'B', file[1] = 'M';
    put32(10, 54), put32(14, 40), put32(18, 100), put32(22, 100);
    file[26] = 1, file[28] = 24;
    file.append(100 * 300, '\0');
    put32(2, static_cast<std::uint32_t>(file.size()));
    machine::WriteFile(u"C:\\stamps\\square.bmp", file);
    SetItemValue(context_, rdmFuncSelectWaterMark, 1);
    SetItemValue(context_, rdmWmKind, 2);
    SetText(wdmWmImage, u"C:\\stamps\\square.bmp");
    SetItemValue(context_, wdmWmFontScale, 1000);
    SetItemValue(context_, wdmWmPosi, 0);
    SetItemValue(context_, wdmWmPosiTile, 0);
    SetItemValue(context_, wdmWmOpaque, 0);
    // At 1000 % on A4 at 600 dpi the square is 60 pixels of a 50 x 69 page picture.
    SetPaper(4960, 7016, 600);
    Surface buffer(50, 69, kWhite);
    DrawOverlaysInto(buffer, Preview(), 50, 69);
    int count = 0;
    const RECT ink = buffer.Changed(kWhite, &count);
    ASSERT_GT(count, 0);
    EXPECT_GE(ink.left, 2);
    EXPECT_GE(ink.top, 2);
    EXPECT_LE(ink.right, 50 - 4);
    EXPECT_LE(ink.bottom, 69 - 4);
    EXPECT_EQ(ink.right - ink.left, ink.bottom - ink.top) << "the square kept its proportions";
}

TEST_F(PreviewTest, NoOverlayWithoutAScaleOrTheWatermark)
{
    // A paper under an inch, a paper not known yet, the watermark off, an
    // empty text, a preview without watermark data: the buffer stays as it
    // was, and nothing divides by zero.
    UseTextWatermark(u"CONFIDENTIAL", 36);
    const std::vector<std::function<void()>> setups = {
        [&] { SetPaper(500, 700, 600); },
        [&] { SetPaper(0, 0, 0); },
        [&] { SetPaper(4960, 7016, 0); },
        [&] { SetItemValue(context_, rdmFuncSelectWaterMark, 0); },
        [&] { SetText(wdmWmChar, u""); },
    };
    for (std::size_t i = 0; i < setups.size(); ++i) {
        SCOPED_TRACE(i);
        UseTextWatermark(u"CONFIDENTIAL", 36);
        SetPaper(4960, 7016, 600);
        setups[i]();
        Surface buffer(60, 80, kPaper);
        DrawOverlaysInto(buffer, Preview(), 50, 69);
        int count = 0;
        buffer.Changed(kPaper, &count);
        EXPECT_EQ(count, 0);
    }
    PageItem other = *Preview();
    other.extraData = nullptr;
    Surface buffer(60, 80, kPaper);
    DrawOverlaysInto(buffer, &other, 50, 69);
    int count = 0;
    buffer.Changed(kPaper, &count);
    EXPECT_EQ(count, 0);
}

class CopyProtectPreviewTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        SetItemValue(context_, rdmFuncSelectCopyProtect, 1);
        SetItemValue(context_, rdmCopyProtectColor, 0);
        SetItemValue(context_, rdmCopyProtectDensity, 5);
        SetItemValue(context_, rdmCopyProtectFuncSelectCopyGuard, 0);
        SetItemValue(context_, rdmCopyProtectFuncSelectRepeat, 1);
        SetItemValue(context_, rdmCopyProtectFuncSelectReverse, 0);
        SetItemValue(context_, rdmCopyProtectLinePitch, 0);
        SetItemValue(context_, rdmCopyProtectFontPoint, 100);
        SetItemValue(context_, rdmCopyProtectAngle, 0);
        SetText(rdmCopyProtectChar, u"COPY");
        SetText(rdmCopyProtectFontName, u"DejaVu Sans");
    }
    PageItem* Pattern() { return Item(4017, 2931); }
    PageItem* TextPattern() { return Item(4017, 2943); }
};

TEST_F(CopyProtectPreviewTest, ThePatternPreviewIsFilledWithTheColourOfItsDensity)
{
    ASSERT_NE(Pattern(), nullptr);
    struct Case {
        std::uint32_t colour, density;
        COLORREF fill;
    };
    const Case cases[] = {{0, 5, RGB(0, 0, 0)}, {0, 0, kWhite}, {1, 5, RGB(255, 0, 0)}, {4, 5, RGB(0, 255, 255)},
                          {3, 4, RGB(51, 51, 255)}};
    for (const Case& c : cases) {
        SetItemValue(context_, rdmCopyProtectColor, c.colour);
        SetItemValue(context_, rdmCopyProtectDensity, c.density);
        Surface buffer(60, 80, kPaper);
        DrawOverlaysInto(buffer, Pattern(), 50, 69);
        // The memory DC (48 x 67) sits at (4, 5): copy protect is one pixel further left.
        EXPECT_EQ(buffer.At(4, 5), c.fill) << c.colour << "/" << c.density;
        EXPECT_EQ(buffer.At(4 + 47, 5 + 66), c.fill);
        EXPECT_EQ(buffer.At(3, 5), kPaper);
        EXPECT_EQ(buffer.At(4 + 48, 5), kPaper);
        EXPECT_EQ(buffer.At(4, 4), kPaper);
    }
    // A monochrome machine's preview is grey: red becomes its luminance.
    SetItemValue(context_, rdmMachineTypeColor, 0);
    SetItemValue(context_, rdmCopyProtectColor, 1);
    SetItemValue(context_, rdmCopyProtectDensity, 5);
    Surface grey(60, 80, kPaper);
    DrawOverlaysInto(grey, Pattern(), 50, 69);
    EXPECT_EQ(grey.At(20, 20), RGB(76, 76, 76));
    // Only the two copy-protect previews draw it.
    Surface layout(60, 80, kPaper);
    DrawOverlaysInto(layout, Preview(), 50, 69);
    EXPECT_EQ(layout.At(20, 20), kPaper);
}

TEST_F(CopyProtectPreviewTest, WithTheCopyGuardTheTextPreviewShowsTheModelsDensity)
{
    ASSERT_NE(TextPattern(), nullptr);
    SetText(rdmCopyProtectChar, u"");
    SetItemValue(context_, rdmCopyProtectFuncSelectCopyGuard, 1);
    // The description's default density is the setting's default, 3 of 5:
    // the guarded preview is a mid grey, not blank.
    const std::uint32_t modelDensity = GetUiDefaultValue(rdmCopyProtectDensity, context_);
    ASSERT_EQ(modelDensity, 3u);
    const int level = 255 * (5 - static_cast<int>(std::min(modelDensity, 5u))) / 5;
    Surface guarded(60, 80, kPaper);
    DrawOverlaysInto(guarded, TextPattern(), 50, 69);
    EXPECT_EQ(guarded.At(20, 20), RGB(level, level, level));
    // The pattern preview keeps the setting's density.
    Surface pattern(60, 80, kPaper);
    DrawOverlaysInto(pattern, Pattern(), 50, 69);
    EXPECT_EQ(pattern.At(20, 20), RGB(0, 0, 0));
    // Without the guard the text preview is not filled.
    SetItemValue(context_, rdmCopyProtectFuncSelectCopyGuard, 0);
    Surface plain(60, 80, kPaper);
    DrawOverlaysInto(plain, TextPattern(), 50, 69);
    EXPECT_EQ(plain.At(20, 20), kPaper);
}

TEST_F(CopyProtectPreviewTest, RepeatedRowsEndAndReverseEverySecondRow)
{
    // Rows of a tiny text with no line pitch still advance; an empty text
    // draws nothing and ends.
    SetItemValue(context_, rdmCopyProtectFontPoint, 1);
    Surface buffer(60, 80, kWhite);
    gdi::ClearTextLog();
    DrawOverlaysInto(buffer, TextPattern(), 50, 69);
    const std::size_t tiny = gdi::TextLog().size();
    EXPECT_GT(tiny, 4u);
    EXPECT_LT(tiny, 50u * 69u);
    SetText(rdmCopyProtectChar, u"");
    gdi::ClearTextLog();
    DrawOverlaysInto(buffer, TextPattern(), 50, 69);
    EXPECT_TRUE(gdi::TextLog().empty());

    // Reverse: rows 1, 3, 5 run left to right, rows 2, 4, 6 right to left
    // with the font turned by a further 180 degrees.
    SetText(rdmCopyProtectChar, u"AB");
    SetItemValue(context_, rdmCopyProtectFontPoint, 100);
    SetItemValue(context_, rdmCopyProtectFuncSelectReverse, 1);
    SetItemValue(context_, rdmCopyProtectLinePitch, 140);  // two more pixels between rows
    gdi::ClearTextLog();
    Surface reversed(60, 80, kWhite);
    DrawOverlaysInto(reversed, TextPattern(), 50, 69);
    const std::vector<gdi::TextOp> log = gdi::TextLog();
    ASSERT_GT(log.size(), 6u);
    std::vector<std::pair<LONG, std::vector<LONG>>> rows;  // escapement and the x of each stamp
    LONG lastY = -1000;
    for (const gdi::TextOp& op : log) {
        if (op.origin.y != lastY) rows.push_back({op.escapement, {}});
        rows.back().second.push_back(op.origin.x);
        lastY = op.origin.y;
    }
    ASSERT_GE(rows.size(), 4u);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows[row].first, row % 2 == 0 ? 0 : 1800);
        const std::vector<LONG>& xs = rows[row].second;
        if (xs.size() > 1) {
            EXPECT_EQ(xs[1] > xs[0], row % 2 == 0);
        }
    }
}

TEST_F(PreviewTest, APickOnePreviewWithoutItsOptionDrawsNothing)
{
    // A preview bound to the orientation (PickOne, no linked control) draws
    // the picture of the orientation's option only; the setting holds an
    // option the entry does not list: no picture, no overlay.
    PageItem orientation = *Preview();
    orientation.symbolKey = FindSymbolByName("KSD_dmOrientation")->symbolKey;
    orientation.linkedControlId = 0;
    orientation.window = nullptr;
    SetItemValue(context_, dmOrientation, 77);
    Surface target(60, 80);
    const RECT area{0, 0, 60, 80};
    ui::DrawOptionPicture(context_, Page(1003), &orientation, target.dc(), &area);
    int count = 0;
    target.Changed(kWhite, &count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Spy().pages.empty());
    EXPECT_TRUE(Spy().askedPictures.empty());
}

TEST_F(PreviewTest, TheLayeredPreviewAnnouncesItsFirstPagePicture)
{
    // The layout preview asks event 56 before each of its pictures and
    // raises event 7 once, for the page picture of the orientation.
    rows_[kModuleWatermark].event = ListenToPreview;
    Surface target(60, 80);
    const RECT area{0, 0, 60, 80};
    for (auto [orientation, width, height] : {std::tuple{1u, 50, 69}, std::tuple{2u, 68, 50}}) {
        SCOPED_TRACE(orientation);
        Spy() = {};
        SetItemOption(context_, dmOrientation,
                      orientation == 2 ? option_ids::BF_dmOrientation_2 : option_ids::BF_dmOrientation_1);
        ui::DrawOptionPicture(context_, Page(1003), Preview(), target.dc(), &area);
        ASSERT_EQ(Spy().pages.size(), 1u);
        EXPECT_EQ(Spy().pages[0].width, width);
        EXPECT_EQ(Spy().pages[0].height, height);
        EXPECT_EQ(Spy().pages[0].dc, target.dc());
        // The overlays' area is the page picture's place, centred in the given area.
        const RECT place = Spy().pages[0].area;
        EXPECT_EQ(place.right - place.left, width);
        EXPECT_EQ(place.bottom - place.top, height);
        EXPECT_EQ(place.left, 30 - width / 2);
        EXPECT_EQ(place.top, 40 - height / 2);
        EXPECT_EQ(Spy().askedPictures.size(), 9u);
        EXPECT_EQ(Spy().askedPictures.front(), 6001);
        // The adjustment is back to neutral and the paint slot is free.
        for (int value : ui::GetPictureState(context_).previewAdjustment) EXPECT_EQ(value, 50);
        EXPECT_EQ(context_->workArea->pageEngine.paintDc, nullptr);
    }
    // A preview without a control of its own is announced when it is done.
    PageItem row = *Preview();
    row.controlId = 0;
    Spy() = {};
    ui::DrawOptionPicture(context_, Page(1003), &row, target.dc(), &area);
    EXPECT_EQ(std::count(Spy().events.begin(), Spy().events.end(), kModuleEventPreviewFinished), 1);
}

// ---- the layout page's preview ---------------------------------------------------------------

// The settings a person chooses on the layout pages.
struct Layout {
    const char* name;
    std::uint32_t orientation = 1;  // 1 portrait, 2 landscape
    bool fourUp = false;
    std::uint32_t duplex = 0;  // 0 off, 1 long edge, 2 short edge
    std::uint32_t staple = 0;  // 0 off, 1 top left, 2 top right
    bool watermark = false;
    std::uint32_t watermarkColour = 0;
};

class LayoutPreviewTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        page_ = OpenSheetPage(1003);
        ASSERT_NE(page_, nullptr);
        preview_ = Control(page_, 2039);
        ASSERT_NE(preview_, nullptr);
        // The demonstration printer's watermark: "CONFIDENTIAL" at 45 degrees.
        UseTextWatermark(u"CONFIDENTIAL", 72, 45);
    }
    void Show(const Layout& layout)
    {
        SetItemOption(context_, dmOrientation,
                      layout.orientation == 2 ? option_ids::BF_dmOrientation_2 : option_ids::BF_dmOrientation_1);
        SetItemValue(context_, rdmFuncSelectNup, layout.fourUp ? 1 : 0);
        SetItemOption(context_, rdmNUPPOSTKind, option_ids::BF_rdmNUPPOSTKind_4);
        SetItemValue(context_, rdmFuncSelectDuplex, layout.duplex != 0 ? 1 : 0);
        if (layout.duplex != 0) {
            SetItemOption(context_, rdmDuplexType,
                          layout.duplex == 1 ? option_ids::BF_rdmDuplexType_1 : option_ids::BF_rdmDuplexType_2);
        }
        SetItemValue(context_, rdmFuncSelectStaple, layout.staple != 0 ? 1 : 0);
        if (layout.staple != 0) {
            SetItemOption(context_, rdmStapleType,
                          layout.staple == 1 ? option_ids::BF_rdmStapleType_1 : option_ids::BF_rdmStapleType_2);
        }
        SetItemValue(context_, rdmFuncSelectWaterMark, layout.watermark ? 1 : 0);
        SetItemValue(context_, wdmWmColor, layout.watermarkColour);
        SetItemValue(context_, wdmWmDensity, 100);
        InvalidateRect(preview_, nullptr, TRUE);
        Pump();
    }
    COLORREF At(int x, int y) const { return ui_.pixel(preview_, x, y); }
    SIZE PreviewSize() const
    {
        RECT client{};
        GetClientRect(preview_, &client);
        return {client.right, client.bottom};
    }
    // The preview four times enlarged, for a person.
    void WriteEnlarged(const std::string& name)
    {
        const SIZE size = PreviewSize();
        constexpr int kScale = 4;
        HBITMAP picture = gdi::CreateSurface(size.cx * kScale, size.cy * kScale);
        HDC dc = gdi::GetSurfaceDC(picture, {0, 0}, nullptr, nullptr);
        for (int y = 0; y < size.cy; ++y) {
            for (int x = 0; x < size.cx; ++x) {
                HBRUSH brush = CreateSolidBrush(At(x, y));
                const RECT cell{x * kScale, y * kScale, (x + 1) * kScale, (y + 1) * kScale};
                FillRect(dc, &cell, brush);
                DeleteObject(brush);
            }
        }
        std::error_code ignored;
        std::filesystem::create_directories(PicturesFolder(), ignored);
        EXPECT_TRUE(gdi::WritePng(picture, PicturesFolder() / (name + ".png")));
        gdi::ReleaseSurfaceDC(dc);
        gdi::DeleteSurface(picture);
    }
    std::vector<COLORREF> Pixels() const
    {
        const SIZE size = PreviewSize();
        std::vector<COLORREF> pixels;
        for (int y = 0; y < size.cy; ++y)

            for (int x = 0; x < size.cx; ++x) pixels.push_back(At(x, y));
        return pixels;
    }

    HWND page_ = nullptr;
    HWND preview_ = nullptr;
};

TEST_F(LayoutPreviewTest, TheLayoutPagesPreviewShowsTheChosenSettings)
{
    const SIZE size = PreviewSize();
    ASSERT_GE(size.cx, 68);
    ASSERT_GE(size.cy, 69);
    // The page picture sits at the control's top left with its shadow on the
    // right; four pages a sheet cut it into quarters (the first one's grey
    // frame at x 22); the marks lie on it by their layout rows: the bound
    // edge a red bar along the left or top of the sheet, a staple in its
    // top-left corner.
    struct Probe {
        int x, y;
        COLORREF colour;
        bool present;
    };
    struct Case {
        Layout layout;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {{"portrait-1up", 1},
         {{48, 30, kShadow, true}, {66, 30, kShadow, false}, {22, 10, kShadow, false}, {3, 30, kBinding, false}}},
        {{"landscape-1up", 2}, {{66, 30, kShadow, true}, {48, 30, kShadow, false}, {22, 10, kShadow, false}}},
        {{"portrait-4up", 1, true}, {{22, 10, kShadow, true}, {48, 30, kShadow, true}, {66, 30, kShadow, false}}},
        {{"landscape-4up", 2, true}, {{31, 10, kShadow, true}, {66, 30, kShadow, true}}},
        {{"portrait-duplex-long", 1, false, 1}, {{3, 30, kBinding, true}, {30, 3, kBinding, false}}},
        {{"portrait-duplex-short", 1, false, 2}, {{30, 3, kBinding, true}, {3, 30, kBinding, false}}},
        {{"landscape-duplex-long", 2, false, 1}, {{30, 3, kBinding, true}, {3, 25, kBinding, false}}},
        {{"landscape-duplex-short", 2, false, 2}, {{3, 25, kBinding, true}, {30, 3, kBinding, false}}},
        {{"portrait-staple-top-left", 1, false, 0, 1}, {{7, 7, kStapleLine, true}}},
        {{"landscape-4up-duplex-long-staple", 2, true, 1, 1},
         {{30, 3, kBinding, true}, {7, 7, kStapleLine, true}, {66, 30, kShadow, true}, {31, 10, kShadow, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.name);
        Show(c.layout);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(At(probe.x, probe.y) == probe.colour, probe.present) << probe.x << ", " << probe.y;
        WriteEnlarged(std::string("preview-") + c.layout.name);
    }
    // 4-up duplex on the long edge, for a person.
    Show({"four-up-duplex", 1, true, 1});
    WritePng(page_, "preview-page-4up-duplex");
    WriteEnlarged("preview-4up-duplex");
}

TEST_F(LayoutPreviewTest, TheWatermarkGoesOnThePagePictureInItsColourOrGrey)
{
    Show({"plain", 1});
    const std::vector<COLORREF> plain = Pixels();
    Show({"watermark", 1, false, 0, 0, true});
    const std::vector<COLORREF> marked = Pixels();
    WritePng(page_, "preview-page-watermark");
    WriteEnlarged("preview-watermark");
    // The text at 45 degrees changes the page picture's middle and nothing
    // outside the page picture.
    const SIZE size = PreviewSize();
    int changed = 0, outside = 0;
    for (int y = 0; y < size.cy; ++y) {
        for (int x = 0; x < size.cx; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * size.cx + x);
            if (plain[i] == marked[i]) continue;
            ++changed;
            if (x >= 50 || y >= 69) ++outside;
        }
    }
    EXPECT_GT(changed, 30);
    EXPECT_EQ(outside, 0);
    bool turned = false;
    for (const gdi::TextOp& op : gdi::TextLog()) turned = turned || (op.text == u"CONFIDENTIAL" && op.escapement == 450);
    EXPECT_TRUE(turned);

    // A red watermark is red on a colour machine and grey on a monochrome one.
    auto reddish = [&] {
        int count = 0;
        for (COLORREF c : Pixels()) count += GetRValue(c) > GetGValue(c) + 40;
        return count;
    };
    Show({"red", 1, false, 0, 0, true, 1});
    WriteEnlarged("preview-watermark-red");
    EXPECT_GT(reddish(), 10);
    SetItemValue(context_, rdmMachineTypeColor, 0);
    Show({"grey", 1, false, 0, 0, true, 1});
    WriteEnlarged("preview-watermark-monochrome");
    EXPECT_EQ(reddish(), 0);
}

TEST_F(PreviewTest, AnAnsweredPictureIsDrawnWithThatBrightness)
{
    // Event 56 answered with v for every picture: the page picture is drawn
    // with the brightness v + 50, its grey shadow lighter than neutral. The
    // preview is drawn into an area of the page picture's size, as a preset
    // row draws it.
    const RECT area{0, 0, 50, 69};
    Surface neutral(50, 69);
    ui::DrawOptionPicture(context_, Page(1003), Preview(), neutral.dc(), &area);
    ASSERT_EQ(neutral.At(48, 30), kShadow);
    Spy().askedPictures.clear();
    Spy().brightnessAnswer = 40;
    Surface brighter(50, 69);
    ui::DrawOptionPicture(context_, Page(1003), Preview(), brighter.dc(), &area);
    Spy().brightnessAnswer = kNoPictureAnswer;
    EXPECT_EQ(std::count(Spy().askedPictures.begin(), Spy().askedPictures.end(), 6001), 1);
    ui::GetPictureState(context_).previewAdjustment[ui::kBrightness] = 90;
    const COLORREF expected = ui::AdjustPreviewColour(context_, kShadow, 0);
    ui::ResetPreviewAdjustment(context_);
    EXPECT_EQ(expected, RGB(188, 188, 188));
    EXPECT_EQ(brighter.At(48, 30), expected);
    // The adjustment is neutral again after the preview.
    for (int value : ui::GetPictureState(context_).previewAdjustment) EXPECT_EQ(value, 50);
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

// A centred watermark sits in the middle of the page picture, which the
// preview draws at its top left, not in the middle of the whole control:
// the ink it adds is centred on the page picture, portrait and landscape.
TEST_F(LayoutPreviewTest, ACentredWatermarkIsCentredOnThePagePicture)
{
    UseTextWatermark(u"X", 200);
    struct Case {
        Layout layout;
        SIZE page;
    };
    const Case cases[] = {{{"portrait", 1}, {50, 69}}, {{"landscape", 2}, {68, 50}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.name);
        Layout plain = c.layout, marked = c.layout;
        marked.watermark = true;
        Show(plain);
        const std::vector<COLORREF> before = Pixels();
        Show(marked);
        const std::vector<COLORREF> after = Pixels();
        WriteEnlarged(std::string("preview-centred-watermark-") + c.layout.name);
        const SIZE size = PreviewSize();
        long sumX = 0, sumY = 0, count = 0;
        for (int y = 0; y < size.cy; ++y) {
            for (int x = 0; x < size.cx; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * size.cx + x);
                if (before[i] == after[i]) continue;
                sumX += x;
                sumY += y;
                ++count;
            }
        }
        ASSERT_GT(count, 20);
        // The "X" is symmetric: its ink's centre is the stamp's centre,
        // within the few pixels the stamp's box keeps above its text (the
        // control's centre is 9 pixels away each way).
        EXPECT_NEAR(static_cast<double>(sumX) / count, c.page.cx / 2.0, 2.5);
        EXPECT_NEAR(static_cast<double>(sumY) / count, c.page.cy / 2.0, 4.0);
    }
}

}  // namespace
}  // namespace vexl::test
