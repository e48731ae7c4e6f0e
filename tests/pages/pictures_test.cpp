// Pictures of the package's resource libraries on a page: the library range
// table, the layout table, both transparency rules on the real bitmaps, the
// themed background, the off-screen buffer with its stretched fill
// pictures, the preview's colour adjustment and bitmap files.
#include "ui/pages/pictures.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "platform/machine.h"
#include "support/test_machine.h"
#include "ui/base/library_state.h"
#include "ui/library.h"
#include "support/filled_canvas.h"
#include "support/page_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kThemeFace = RGB(224, 208, 248);  // what the uxtheme stand-in paints

using Canvas = FilledCanvas;

class PagePicturesTest : public PageTest {
protected:
    PageEngineState& State() { return ui::GetPictureState(context_); }
    // Makes the context's paint DC slot point at the canvas, as a painting control does.
    void PaintInto(const Canvas& canvas) { context_->workArea->pageEngine.paintDc = canvas.dc(); }
    void TearDown() override
    {
        context_->workArea->pageEngine.paintDc = nullptr;
        PageTest::TearDown();
    }
};

TEST_F(PagePicturesTest, AdjustPreviewColourFollowsItsTable)
{
    struct Case {
        const char* name;
        int values[6];  // brightness, contrast, saturation, red, green, blue
        int grey;
        COLORREF in;
        COLORREF out;
    };
    const Case cases[] = {
        {"neutral", {50, 50, 50, 50, 50, 50}, 0, RGB(10, 200, 30), RGB(10, 200, 30)},
        // Contrast 100 maps each channel x to 356x/256 - 50.
        {"contrast 100", {50, 100, 50, 50, 50, 50}, 0, RGB(10, 200, 100), RGB(0, 228, 89)},
        // A monochrome machine's preview is grey even with neutral values.
        {"grey, neutral", {50, 50, 50, 50, 50, 50}, 1, RGB(10, 200, 30), RGB(124, 124, 124)},
        // Brightness 70: k = 30, Y = 100 becomes 158 x 100 / 128.
        {"brighter", {70, 50, 50, 50, 50, 50}, 0, RGB(100, 100, 100), RGB(123, 123, 123)},
        {"balance", {50, 50, 50, 60, 40, 50}, 0, RGB(10, 5, 30), RGB(20, 0, 30)},
        {"balance ignored in grey", {50, 50, 50, 60, 40, 50}, 1, RGB(100, 100, 100), RGB(100, 100, 100)},
        // Saturation 0: k = -75 pulls the colour differences towards grey.
        {"less saturated", {50, 50, 0, 50, 50, 50}, 0, RGB(200, 100, 100), RGB(158, 118, 118)},
    };
    for (const Case& c : cases) {
        std::copy(std::begin(c.values), std::end(c.values), State().previewAdjustment);
        EXPECT_EQ(ui::AdjustPreviewColour(context_, c.in, c.grey), c.out) << c.name;
    }
    ui::ResetPreviewAdjustment(context_);
    EXPECT_EQ(ui::AdjustPreviewColour(context_, RGB(1, 2, 3), 0), RGB(1, 2, 3));
}

TEST_F(PagePicturesTest, TheRangeTableChoosesTheLibraryAndAnIdOutsideItDrawsNothing)
{
    struct Case {
        std::uint32_t id;
        int library;
    };
    const Case cases[] = {
        {6001, ui::kUiLibrary},       {6228, ui::kUiLibrary},       {6229, ui::kPictureLibrary},
        {6400, ui::kUiLibrary},       {6401, ui::kPictureLibrary},  {7954, ui::kPictureLibrary},
        {7955, ui::kUiLibrary},       {8000, ui::kPictureLibrary},  {8213, ui::kPictureLibrary},
        {10000, ui::kPictureLibrary}, {10001, -1},                  {6000, -1},
        {0, -1},                      {13838, ui::kPictureLibrary}, {13855, ui::kPictureLibrary},
        {13856, -1},                  {14029, -1},                  {14033, ui::kPictureLibrary},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::FindPictureLibrary(c.id), c.library) << c.id;

    // Outside every row, and inside a row without a picture: nothing is drawn.
    Canvas canvas(40, 40, kGreen);
    const RECT area{0, 0, 40, 40};
    for (std::uint32_t id : {6000u, 10001u, 9000u}) {
        EXPECT_EQ(ui::LoadPictureBitmap(context_, id), nullptr) << id;
        ui::DrawTransparentPicture(context_, nullptr, nullptr, canvas.dc(), &area, 0, 0, id, 0, 1);
        EXPECT_EQ(canvas.at(0, 0), kGreen) << id;
        EXPECT_EQ(canvas.at(20, 20), kGreen) << id;
    }
}

TEST_F(PagePicturesTest, EveryPictureOfTheLayoutTableLoadsAtItsSize)
{
    int rows = 0;
    for (const PictureLayoutRow* row = GetPictureLayoutTable(); row->pictureId != 0; ++row, ++rows) {
        HBITMAP bitmap = ui::LoadPictureBitmap(context_, row->pictureId);
        ASSERT_NE(bitmap, nullptr) << row->pictureId;
        BITMAP record{};
        GetObjectW(bitmap, sizeof(record), &record);
        EXPECT_EQ(record.bmWidth, row->width) << row->pictureId;
        EXPECT_EQ(record.bmHeight, row->height) << row->pictureId;
        DeleteObject(bitmap);
    }
    EXPECT_GT(rows, 0);
    // The rows that carry offsets and flags.
    const PictureLayoutRow* staple = ui::FindPictureLayout(6563);
    ASSERT_NE(staple, nullptr);
    EXPECT_EQ(staple->x, 57);
    EXPECT_EQ(staple->y, 26);
    for (std::uint32_t id : {6205u, 6208u}) EXPECT_EQ(ui::FindPictureLayout(id)->flags, ui::kPictureFill) << id;
    EXPECT_EQ(ui::FindPictureLayout(6100)->flags, ui::kPictureCentred);
    EXPECT_EQ(ui::FindPictureLayout(6000), nullptr);
}

// Both transparency rules on the package's bitmaps: a 4-bit picture is
// transparent in the colour of its bottom-left pixel (plain and RLE), any
// other in RGB(204, 0, 51).
struct TransparencyCase {
    const char* name;
    std::uint32_t id;
    POINT transparent;  // in the picture
    POINT opaque;
    COLORREF opaqueColour;
};
const TransparencyCase kTransparencyCases[] = {
    {"4-bit portrait page", 6001, {0, 68}, {3, 3}, kWhite},
    {"4-bit RLE landscape page", 6002, {0, 49}, {3, 3}, kWhite},
    {"4-bit feed icon", 6193, {0, 0}, {3, 8}, kBlack},
    {"8-bit option picture", 6048, {0, 0}, {2, 2}, RGB(200, 40, 40)},
    {"8-bit finishing mark", 6563, {0, 0}, {6, 6}, kBlack},
};

TEST_F(PagePicturesTest, TransparentPixelsLeaveTheTargetAsItWas)
{
    for (const TransparencyCase& c : kTransparencyCases) {
        Canvas canvas(100, 100, kGreen);
        const RECT area{0, 0, 100, 100};
        ui::DrawTransparentPicture(context_, nullptr, nullptr, canvas.dc(), &area, 10, 10, c.id,
                                   ui::kPictureOverTarget, 1);
        EXPECT_EQ(canvas.at(10 + c.transparent.x, 10 + c.transparent.y), kGreen) << c.name;
        EXPECT_EQ(canvas.at(10 + c.opaque.x, 10 + c.opaque.y), c.opaqueColour) << c.name;
        EXPECT_EQ(canvas.at(95, 95), kGreen) << c.name;
    }
}

TEST_F(PagePicturesTest, WithoutTheTargetTransparentPixelsShowTheBackgroundColour)
{
    const COLORREF background = RGB(1, 2, 3);
    for (const TransparencyCase& c : kTransparencyCases) {
        Canvas canvas(100, 100, kGreen);
        const RECT area{0, 0, 100, 100};
        State().pictureBackground = background;
        ui::DrawTransparentPicture(context_, nullptr, nullptr, canvas.dc(), &area, 10, 10, c.id, 0, 1);
        EXPECT_EQ(canvas.at(10 + c.transparent.x, 10 + c.transparent.y), background) << c.name;
        EXPECT_EQ(canvas.at(10 + c.opaque.x, 10 + c.opaque.y), c.opaqueColour) << c.name;
        // The whole area is the control's background.
        EXPECT_EQ(canvas.at(95, 95), background) << c.name;
    }
    // Without transparency the picture is copied as it is.
    Canvas canvas(100, 100, kGreen);
    const RECT area{0, 0, 100, 100};
    ui::DrawTransparentPicture(context_, nullptr, nullptr, canvas.dc(), &area, 10, 10, 6048, ui::kPictureOpaque, 1);
    EXPECT_EQ(canvas.at(10, 10), RGB(204, 0, 51));
    EXPECT_EQ(canvas.at(95, 95), kGreen);
}

TEST_F(PagePicturesTest, PlacePictureUsesTheLayoutRowAndAnchors)
{
    // Picture 6573 sits at (4, 34) of the area's centre, as its layout row says.
    Canvas canvas(60, 80, kWhite);
    PaintInto(canvas);
    State().pictureBackground = kWhite;
    const RECT area{0, 0, 60, 80};
    ui::PlacePicture(context_, nullptr, nullptr, nullptr, &area, 6573, ui::kPictureOverTarget, 1);
    // Centre 30, 40 plus 4, 34, less half the 12-pixel picture: its disc's centre at 34 + 6 - 6.
    EXPECT_EQ(canvas.at(34, 74), kBlack);
    EXPECT_EQ(canvas.at(28, 68), kWhite);  // its transparent corner
    EXPECT_EQ(State().pictureBackground, kWhite);
}

TEST_F(PagePicturesTest, BufferedPicturesReachTheTargetTogetherAtTheEnd)
{
    Canvas canvas(60, 80, kWhite);
    PaintInto(canvas);
    const RECT area{0, 0, 60, 80};
    ui::BeginBufferedDrawing(context_);
    ui::PlacePicture(context_, nullptr, nullptr, nullptr, &area, 6001, 0, 1);
    ui::PlacePicture(context_, nullptr, nullptr, nullptr, &area, 6573, ui::kPictureOverTarget, 1);
    EXPECT_EQ(canvas.at(34, 74), kWhite);
    EXPECT_EQ(canvas.at(8, 9), kWhite);
    EXPECT_NE(State().bufferDc, nullptr);
    ui::EndBufferedDrawing(context_, nullptr, &area);
    EXPECT_EQ(State().bufferDc, nullptr);
    EXPECT_EQ(canvas.at(34, 74), kBlack);  // the mark over the page
    EXPECT_EQ(canvas.at(8, 9), kWhite);    // the page
    // The page picture's transparent corner became the background colour.
    EXPECT_EQ(canvas.at(5, 74), GetSysColor(COLOR_BTNFACE));
}

TEST_F(PagePicturesTest, FillPicturesAreStretchedAndGreyOnAMonochromeMachine)
{
    // The colour sample's top-left quarter is red (220, 40, 40); grey it is
    // its luminance (30 x 220 + 59 x 40 + 11 x 40) / 100.
    for (std::uint32_t colour : {1u, 0u}) {
        SetItemValue(context_, rdmMachineTypeColor, colour);
        Canvas canvas(80, 60, kGreen);
        PaintInto(canvas);
        const RECT whole{0, 0, 80, 60};
        ui::BeginBufferedDrawing(context_);
        ui::PlacePicture(context_, nullptr, nullptr, nullptr, &whole, 6205, 0, 1);
        EXPECT_EQ(State().stretched, 1);
        EXPECT_EQ(State().stretchedWidth, 40);
        ui::EndBufferedDrawing(context_, nullptr, &whole);
        const COLORREF expected = colour != 0 ? RGB(220, 40, 40) : RGB(94, 94, 94);
        // Stretched twice over the whole area: the quarter reaches (38, 28).
        EXPECT_EQ(canvas.at(2, 2), expected) << colour;
        EXPECT_EQ(canvas.at(38, 26), expected) << colour;
        EXPECT_EQ(State().stretched, 0);
    }
}

TEST_F(PagePicturesTest, AnAdjustedPlacementIsDrawnOnceWithThePreviewValues)
{
    Canvas canvas(80, 60, kGreen);
    PaintInto(canvas);
    const RECT whole{0, 0, 80, 60};
    State().previewAdjustment[ui::kBrightness] = 100;
    State().adjustedDrawing = 1;
    ui::BeginBufferedDrawing(context_);
    ui::PlacePicture(context_, nullptr, nullptr, nullptr, &whole, 6205, 0, 1);
    EXPECT_EQ(State().adjustedDrawing, 0);
    ui::EndBufferedDrawing(context_, nullptr, &whole);
    const COLORREF brighter = ui::AdjustPreviewColour(context_, RGB(220, 40, 40), 0);
    EXPECT_NE(brighter, RGB(220, 40, 40));
    EXPECT_EQ(canvas.at(2, 2), brighter);
}

TEST_F(PagePicturesTest, APaletteDisplayRealisesTheProcessPaletteAndPaintsThePlainTrack)
{
    machine::Profile profile = machine::LoadProfile();
    profile.paletteDisplay = true;
    machine::SaveProfile(profile);
    ASSERT_TRUE(ui::IsPaletteDisplay());

    // Entries set one by one are realised together, in one palette kept for the process.
    Canvas canvas(10, 10, kWhite);
    ui::PreviewPalette(canvas.dc(), 3, RGB(1, 2, 3));
    HPALETTE previous = ui::PreviewPalette(canvas.dc(), -1, 0);
    ASSERT_NE(previous, nullptr);
    auto palette = static_cast<HPALETTE>(GetCurrentObject(canvas.dc(), OBJ_PAL));
    PALETTEENTRY entry{};
    ASSERT_EQ(GetPaletteEntries(palette, 3, 1, &entry), 1u);
    EXPECT_EQ(RGB(entry.peRed, entry.peGreen, entry.peBlue), RGB(1, 2, 3));
    ui::PreviewPalette(canvas.dc(), 3, RGB(4, 5, 6));
    SelectPalette(canvas.dc(), previous, FALSE);
    EXPECT_NE(ui::PreviewPalette(canvas.dc(), -1, 0), nullptr);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), palette);
    GetPaletteEntries(palette, 3, 1, &entry);
    EXPECT_EQ(RGB(entry.peRed, entry.peGreen, entry.peBlue), RGB(4, 5, 6));
    SelectPalette(canvas.dc(), previous, FALSE);

    // The slider's track stays plain.
    InstallPages({{1002,
                   kSheetDocument,
                   {{2264, 84, "KSD_rdmBrightness", 10, 50, 110, 10, u"", 0, 0, 0, 0, 0, 0, {3, 1, 10, 6047}}}}});
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    Pump();
    HWND slider = Control(page, 2264);
    RECT client{};
    GetClientRect(slider, &client);
    HDC dc = GetDC(slider);
    EXPECT_EQ(GetPixel(dc, GetSystemMetrics(SM_CXHSCROLL) + 2, client.bottom / 2), GetSysColor(COLOR_SCROLLBAR));
    ReleaseDC(slider, dc);
    ClosePage(page);
}

// The process palette goes with the library: its process detach deletes the
// palette, and once attached again it tests the display anew.
TEST(ProcessPalette, TheLibrarysDetachDeletesItAndItsAttachTestsTheDisplayAgain)
{
    machine::Profile profile;
    profile.paletteDisplay = true;
    TestMachine machine(profile);
    ASSERT_TRUE(ui::IsPaletteDisplay());
    FilledCanvas canvas(10, 10, kWhite);
    HPALETTE previous = ui::PreviewPalette(canvas.dc(), -1, 0);
    auto palette = static_cast<HPALETTE>(GetCurrentObject(canvas.dc(), OBJ_PAL));
    ASSERT_NE(palette, previous);
    SelectPalette(canvas.dc(), previous, FALSE);
    ASSERT_EQ(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));

    const HINSTANCE module = ui::GetLibraryModule();
    ui::HandleDllNotification(module, DLL_PROCESS_DETACH, nullptr);
    EXPECT_EQ(GetObjectType(palette), 0u);
    profile.paletteDisplay = false;
    machine::SaveProfile(profile);
    ui::HandleDllNotification(module, DLL_PROCESS_ATTACH, nullptr);
    EXPECT_FALSE(ui::IsPaletteDisplay());
    EXPECT_EQ(ui::PreviewPalette(canvas.dc(), -1, 0), nullptr);
    ui::UseCommonServices();
}

// ---- the themed background on a page ----

class ThemedPagePicturesTest : public PagePicturesTest {
protected:
    void SetUp() override
    {
        PagePicturesTest::SetUp();
        machine::InstallFile(VEXL_UXTHEME_FILE, u"C:\\WINDOWS\\system32\\UxTheme.DLL");
        machine::InstallFile(VEXL_COMCTL32_FILE, u"C:\\WINDOWS\\system32\\comctl32.dll");
        InstallPages({{1002, kSheetDocument, {{2039, 2, nullptr, 10, 10, 80, 60}}}});
    }
    // The colour a picture's transparent pixels and the control's free area
    // get when the picture is placed in the control.
    COLORREF BackgroundAfterPlacing(HWND page, int noTheme)
    {
        HWND control = Control(page, 2039);
        ui::PlacePicture(context_, Page(1002), Item(1002, 2039), control, nullptr, 6048, 0, noTheme);
        HDC dc = GetDC(control);
        const COLORREF colour = GetPixel(dc, 1, 1);
        ReleaseDC(control, dc);
        return colour;
    }
};

TEST_F(ThemedPagePicturesTest, ThePageThemeShowsUnderThePictureWhenStylesAndNewControlsAreOn)
{
    struct Case {
        const char* name;
        bool themed;
        int commonControls;
        int noTheme;
        COLORREF expected;
    };
    const Case cases[] = {
        {"themed, controls 6.00", true, 600, 0, kThemeFace},
        {"no theme asked", true, 600, 1, GetSysColor(COLOR_BTNFACE)},
        {"controls 5.82", true, 582, 0, GetSysColor(COLOR_BTNFACE)},
        {"styles off", false, 600, 0, GetSysColor(COLOR_BTNFACE)},
    };
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        machine::Profile profile = machine::LoadProfile();
        profile.themeActive = c.themed;
        profile.commonControlsVersion = c.commonControls;
        machine::SaveProfile(profile);
        EXPECT_EQ(ui::GetCommonControlsVersion(), c.commonControls) << c.name;
        EXPECT_EQ(BackgroundAfterPlacing(page, c.noTheme), c.expected) << c.name;
    }
    // A background colour other than the button face is always used as it is.
    machine::Profile profile = machine::LoadProfile();
    profile.themeActive = true;
    profile.commonControlsVersion = 600;
    machine::SaveProfile(profile);
    State().pictureBackground = kWhite;
    HWND control = Control(page, 2039);
    ui::PlacePicture(context_, Page(1002), Item(1002, 2039), control, nullptr, 6048, 0, 0);
    HDC dc = GetDC(control);
    EXPECT_EQ(GetPixel(dc, 1, 1), kWhite);
    ReleaseDC(control, dc);
    ClosePage(page);
}

// ---- a page with its pictures ----

TEST_F(PagePicturesTest, APageShowsItsCheckPicturesSliderTrackAndPlacedPictures)
{
    SetItemOption(context_, dmCollate, 1);
    SetItemOption(context_, rdmFuncSelectDuplex, 0);
    InstallPages({{1002,
                   kSheetDocument,
                   {{2400, 49, "KSD_dmOrientation", 10, 10, 110, 30, u"", 0, 0, 0, 0, 0, 0, {dmCollate, rdmFuncSelectDuplex}},
                    {2264, 84, "KSD_rdmBrightness", 10, 50, 110, 10, u"", 0, 0, 0, 0, 0, 0, {3, 1, 10, 6047}},
                    {2039, 2, nullptr, 140, 10, 60, 70}},
                   230,
                   100}});
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    Pump();

    // The check list's rows: on (7003) for the first setting, off (7001) for the second.
    HWND list = Control(page, 2400);
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    HDC dc = GetDC(list);
    const int height = row.bottom - row.top;
    // The 13-pixel picture is centred in the row's square; its mark has ink
    // at (6, 8), where an empty box is white.
    const int markX = height / 2 - 6 + 6, markY = row.top + height / 2 - 6 + 8;
    EXPECT_EQ(GetPixel(dc, markX, markY), kBlack);
    EXPECT_EQ(GetPixel(dc, markX, markY + height), kWhite);
    ReleaseDC(list, dc);

    // The slider's track shows its picture, not the scroll bar colour.
    HWND slider = Control(page, 2264);
    RECT client{};
    GetClientRect(slider, &client);
    dc = GetDC(slider);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const COLORREF nearLeft = GetPixel(dc, arrow + 2, client.bottom / 2);
    EXPECT_NE(nearLeft, GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(GetRValue(nearLeft), GetBValue(nearLeft));  // a grey of the track's ramp
    ReleaseDC(slider, dc);

    // The preview control with a page picture and a staple mark placed in it.
    HWND preview = Control(page, 2039);
    ui::BeginBufferedDrawing(context_);
    ui::PlacePicture(context_, Page(1002), Item(1002, 2039), preview, nullptr, 6001, 0, 0);
    ui::PlacePicture(context_, Page(1002), Item(1002, 2039), preview, nullptr, 6563, ui::kPictureOverTarget, 0);
    ui::EndBufferedDrawing(context_, preview, nullptr);
    WritePng(page, "pictures_page");
    ClosePage(page);
}

// ---- bitmap files ----

// A bitmap file: file header, BITMAPINFOHEADER, colour table, pixel rows.
struct BitmapFile {
    int bits = 24;
    LONG width = 2;
    LONG height = 2;
    DWORD compression = BI_RGB;
    DWORD colours = 0;  // biClrUsed
    std::vector<std::uint8_t> table;
    std::vector<std::uint8_t> pixels;
    std::size_t gap = 0;  // bytes between the table and the pixels

    std::string Bytes() const
    {
        std::string out(14 + 40, '\0');
        auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
        auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(out.data() + at, &v, 2); };
        out[0] = 'B', out[1] = 'M';
        put32(10, std::uint32_t(54 + table.size() + gap));
        put32(14, 40);
        put32(18, std::uint32_t(width));
        put32(22, std::uint32_t(height));
        put16(26, 1);
        put16(28, std::uint16_t(bits));
        put32(30, compression);
        put32(46, colours);
        out.append(table.begin(), table.end());
        out.append(gap, '\0');
        out.append(pixels.begin(), pixels.end());
        put32(2, std::uint32_t(out.size()));
        return out;
    }
};

// 2 x 2, 24 bits, bottom-up: bottom row blue, red; top row green, white.
BitmapFile TrueColourFile()
{
    BitmapFile file;
    file.pixels = {255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
    return file;
}

TEST_F(PagePicturesTest, BitmapFilesAreReadWhenSoundAndRefusedOtherwise)
{
    struct Case {
        const char* name;
        BitmapFile file;
        bool loads;
        COLORREF topLeft;
    };
    BitmapFile topDown = TrueColourFile();
    topDown.height = -2;
    BitmapFile palette;  // 8 bits, two colours, pixels after a gap of 6 bytes
    palette.bits = 8;
    palette.colours = 2;
    palette.table = {0, 0, 0, 0, 0, 200, 255, 0};
    palette.gap = 6;
    palette.pixels = {0, 1, 0, 0, 1, 0, 0, 0};
    BitmapFile fields;  // 16 bits 5-6-5
    fields.bits = 16;
    fields.compression = BI_BITFIELDS;
    fields.table = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    fields.pixels = {0x1F, 0, 0, 0, 0x00, 0xF8, 0xE0, 0x07};
    BitmapFile shortFile = TrueColourFile();
    shortFile.pixels.resize(12);
    BitmapFile huge = TrueColourFile();
    huge.width = 0x7FFFFFFF;
    BitmapFile wide = TrueColourFile();
    wide.width = 100000;
    BitmapFile minHeight = TrueColourFile();
    minHeight.height = INT32_MIN;
    BitmapFile rle = palette;
    rle.compression = BI_RLE8;
    BitmapFile tooManyColours = palette;
    tooManyColours.colours = 257;
    BitmapFile twoBits = palette;
    twoBits.bits = 2;
    BitmapFile bareFields = fields;  // BI_BITFIELDS without its masks
    bareFields.table.clear();
    bareFields.pixels.clear();

    const Case cases[] = {
        {"24 bits", TrueColourFile(), true, RGB(0, 255, 0)},
        {"top-down", topDown, true, RGB(0, 0, 255)},
        {"8 bits, two colours, pixels where the header says", palette, true, RGB(255, 200, 0)},
        {"16-bit bit fields", fields, true, RGB(255, 0, 0)},
        {"short file", shortFile, false, 0},
        {"huge width", huge, false, 0},
        {"width past the limit", wide, false, 0},
        {"negative height at its limit", minHeight, false, 0},
        {"RLE", rle, false, 0},
        {"more colours than the bits hold", tooManyColours, false, 0},
        {"2 bits", twoBits, false, 0},
        {"bit fields without masks", bareFields, false, 0},
    };
    for (const Case& c : cases) {
        const std::u16string path = u"C:\\pictures\\image.bmp";
        machine::WriteFile(path, c.file.Bytes());
        LONG width = -1, height = -1;
        HBITMAP bitmap = ui::LoadBitmapFile(path.c_str(), &width, &height);
        EXPECT_EQ(bitmap != nullptr, c.loads) << c.name;
        if (bitmap == nullptr) continue;
        EXPECT_EQ(width, 2) << c.name;
        EXPECT_EQ(height, 2) << c.name;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_EQ(GetPixel(dc, 0, 0), c.topLeft) << c.name;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    EXPECT_EQ(ui::LoadBitmapFile(u"C:\\pictures\\missing.bmp", nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace vexl::test
