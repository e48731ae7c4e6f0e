// The layout page's preview shows the sheet as it prints: a person on a
// printer added with AddPrinterW chooses pages per sheet, their order, the
// orientation, a stamp and the binding edge on the document sheet, and the
// preview draws the sheet as its pages are read, its pages numbered in the
// chosen order inside it, the marks on the sheet and the stamp whole; in
// both languages of the package.
#include "added_printer_sheet.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "platform/gdi_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kBinding = RGB(200, 40, 40);

// The page numbers' figures as the preview draws them, 3 x 5 pixels.
const char* const kFigures[10] = {"111101101101111", "010110010010111", "111001111100111", "111001011001111",
                                  "101101111001001", "111100111001111", "111100111101111", "111001010010010",
                                  "111101111101111", "111101111001111"};

// What the preview control shows, read pixel by pixel.
struct PreviewPicture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? CLR_INVALID
                                                           : pixels[static_cast<std::size_t>(y * width + x)];
    }
};

// The number whose figures are drawn in black in the box (0: none read).
int ReadNumber(const PreviewPicture& picture, RECT box)
{
    RECT ink{box.right, box.bottom, box.left, box.top};
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            if (picture.At(x, y) != kBlack) continue;
            ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                   std::max<LONG>(ink.bottom, y + 1)};
        }
    }
    if (ink.bottom - ink.top != 5) return 0;
    int number = 0;
    for (LONG left = ink.left; left < ink.right; left += 4) {
        int read = -1;
        for (int figure = 0; figure < 10 && read < 0; ++figure) {
            bool same = true;
            for (int i = 0; i < 15 && same; ++i)
                same = (picture.At(left + i % 3, ink.top + i / 3) == kBlack) == (kFigures[figure][i] == '1');
            if (same) read = figure;
        }
        if (read < 0) return 0;
        number = number * 10 + read;
    }
    return number;
}

struct SheetCase {
    const char* name;
    bool landscape;    // the document's orientation
    int kindRow;       // pages per sheet: rows 2, 4, 9, 16
    int orderRow;      // page order: rows of the order list as the orientation reads the kind's layouts
    SIZE sheet;        // the page picture: 50 x 69 portrait, 68 x 50 landscape
    std::vector<std::vector<int>> pages;  // the page numbers by row and column of the sheet
};

const SheetCase kSheets[] = {
    {"portrait-2up", false, 0, 0, {68, 50}, {{1, 2}}},
    {"landscape-2up", true, 0, 0, {50, 69}, {{1}, {2}}},
    {"portrait-4up", false, 1, 0, {50, 69}, {{1, 2}, {3, 4}}},
    {"landscape-4up", true, 1, 0, {68, 50}, {{1, 2}, {3, 4}}},
    {"portrait-4up-top-to-bottom", false, 1, 1, {50, 69}, {{1, 3}, {2, 4}}},
    {"landscape-4up-right-to-left", true, 1, 1, {68, 50}, {{2, 1}, {4, 3}}},
    {"landscape-4up-top-to-bottom", true, 1, 2, {68, 50}, {{1, 3}, {2, 4}}},
    {"landscape-4up-then-up", true, 1, 3, {68, 50}, {{3, 4}, {1, 2}}},
    {"portrait-4up-right-to-left", false, 1, 2, {50, 69}, {{2, 1}, {4, 3}}},
    {"landscape-9up", true, 2, 0, {68, 50}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
    {"portrait-16up", false, 3, 0, {50, 69}, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}},
};

class LayoutPreviewRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Layout"), nullptr);
    }

    std::string Name(const std::string& what) const
    {
        return std::string("layout-preview-") + (GetParam() == UiLanguage::GM ? "gm-" : "us-") + what;
    }

    // The preview drawn anew, or as the page left it (`redraw` false).
    PreviewPicture Read(HWND layout, bool redraw = true)
    {
        HWND preview = Control(layout, 2039);
        if (redraw) InvalidateRect(preview, nullptr, TRUE);
        Pump();
        RECT client{};
        GetClientRect(preview, &client);
        PreviewPicture picture{client.right, client.bottom, {}};
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(ui_.pixel(preview, x, y));
        return picture;
    }

    // The orientation on the basic page, pages per sheet and their order on the layout page.
    HWND ChooseLayout(HWND frame, bool landscape, int kindRow, int orderRow)
    {
        HWND basic = ShowSheetPage(frame, 1002);
        SelectRow(basic, 2009, landscape ? 1 : 0);
        HWND layout = ShowSheetPage(frame, 1003);
        if (kindRow >= 0) {
            if (ui_.checked(Control(layout, 2084)) == 0) Click(layout, 2084);
            SelectRow(layout, 2083, kindRow);
            SelectRow(layout, 2085, orderRow);
        } else if (ui_.checked(Control(layout, 2084)) != 0) {
            Click(layout, 2084);
        }
        return layout;
    }
};

// The page picture of the sheet as its pages are read: its shadow at its
// right edge, nothing drawn right of or below it.
void ExpectSheetOfSize(const PreviewPicture& picture, SIZE sheet)
{
    EXPECT_EQ(picture.At(sheet.cx - 2, sheet.cy / 2), kShadow);
    EXPECT_EQ(picture.At(sheet.cx / 2, sheet.cy - 2), kShadow);
    const COLORREF background = picture.At(picture.width - 1, picture.height - 1);
    int outside = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            outside += (x >= sheet.cx || y >= sheet.cy) && picture.At(x, y) != background;
    EXPECT_EQ(outside, 0) << "pixels drawn outside the page picture";
}

TEST_P(LayoutPreviewRoad, TheSheetShowsItsPagesInTheChosenOrder)
{
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        for (const SheetCase& c : kSheets) {
            SCOPED_TRACE(c.name);
            HWND layout = ChooseLayout(frame, c.landscape, c.kindRow, c.orderRow);
            const PreviewPicture picture = Read(layout);
            ExpectSheetOfSize(picture, c.sheet);
            // The sheet inside the frame is cut into the grid of pages; each
            // cell shows its page's number.
            const int rows = static_cast<int>(c.pages.size()), columns = static_cast<int>(c.pages[0].size());
            const int width = c.sheet.cx - 6, height = c.sheet.cy - 6;
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    const RECT cell{2 + width * column / columns, 2 + height * row / rows,
                                    2 + width * (column + 1) / columns, 2 + height * (row + 1) / rows};
                    EXPECT_EQ(ReadNumber(picture, cell), c.pages[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
                        << "row " << row << ", column " << column;
                }
            }
            if (c.kindRow <= 1 || std::string(c.name) == "portrait-16up") WritePng(frame, Name(c.name));
        }
        // Without N-up the sheet is one page of the document's orientation, no number on it.
        HWND layout = ChooseLayout(frame, true, -1, 0);
        const PreviewPicture single = Read(layout);
        ExpectSheetOfSize(single, {68, 50});
        EXPECT_EQ(ReadNumber(single, {2, 2, 64, 46}), 0);
        WritePng(frame, Name("landscape-1up"));
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(sheetOpened_);
}

// A change of the page order alone redraws the preview, as a change of the
// pages per sheet does.
TEST_P(LayoutPreviewRoad, ThePreviewFollowsAChangeOfThePageOrder)
{
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        HWND layout = ChooseLayout(frame, false, 1, 0);
        EXPECT_EQ(ReadNumber(Read(layout), {2, 2, 24, 33}), 1);
        SelectRow(layout, 2085, 1);
        const PreviewPicture shown = Read(layout, false);
        EXPECT_EQ(ReadNumber(shown, {24, 2, 46, 33}), 3);
        EXPECT_EQ(ReadNumber(shown, {2, 33, 24, 64}), 2);
        WritePng(frame, Name("order-changed"));
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(sheetOpened_);
}

// The bound edge lies on the sheet as its pages are read: two pages of a
// portrait document lie on a sheet read in landscape; on a landscape
// document the long edge is the top.
TEST_P(LayoutPreviewRoad, TheBoundEdgeLiesOnTheSheet)
{
    struct Case {
        const char* name;
        bool landscape;
        int kindRow;     // -1: one page a sheet
        int edgeRow;     // 0 long edge, 1 short edge
        SIZE sheet;
        POINT bound;     // a pixel of the red bar along the bound edge
        POINT bare;      // where the other edge's bar would be
    };
    const Case cases[] = {
        {"portrait-bound-long-edge", false, -1, 0, {50, 69}, {3, 30}, {30, 3}},
        {"portrait-2up-bound-long-edge", false, 0, 0, {68, 50}, {3, 25}, {30, 3}},
        {"landscape-4up-bound-long-edge", true, 1, 0, {68, 50}, {30, 3}, {3, 25}},
        {"landscape-4up-bound-short-edge", true, 1, 1, {68, 50}, {3, 25}, {30, 3}},
    };
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            HWND layout = ChooseLayout(frame, c.landscape, c.kindRow, 0);
            if (ui_.checked(Control(layout, 2086)) == 0) Click(layout, 2086);
            SelectRow(layout, 2087, c.edgeRow);
            const PreviewPicture picture = Read(layout);
            ExpectSheetOfSize(picture, c.sheet);
            EXPECT_EQ(picture.At(c.bound.x, c.bound.y), kBinding);
            EXPECT_NE(picture.At(c.bare.x, c.bare.y), kBinding);
            WritePng(frame, Name(c.name));
        }
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(sheetOpened_);
}

// The package's first stamp on the sheet, portrait and landscape, one page
// or four, on small and large paper, at its own angle and at others: the
// stamp's text is drawn whole, its ink within the sheet and off its frame. A
// stamp larger than the sheet is drawn smaller rather than cut at the sheet's
// edges.
TEST_P(LayoutPreviewRoad, TheStampIsDrawnWholeOnTheSheet)
{
    struct Case {
        const char* name;
        bool landscape;
        int kindRow;
        const char16_t* paper;  // the document size; nullptr: as it is
        const char16_t* angle;  // typed in the stamp's dialog; nullptr: the stamp's own (45)
        SIZE sheet;
    };
    const Case cases[] = {{"stamp-portrait", false, -1, nullptr, nullptr, {50, 69}},
                          {"stamp-landscape", true, -1, nullptr, nullptr, {68, 50}},
                          {"stamp-landscape-4up", true, 1, nullptr, nullptr, {68, 50}},
                          {"stamp-landscape-a5", true, -1, u"A5", nullptr, {68, 50}},
                          {"stamp-portrait-a5", false, -1, u"A5", nullptr, {50, 69}},
                          {"stamp-landscape-a5-flat", true, -1, u"A5", u"0", {68, 50}},
                          {"stamp-portrait-a5-upright", false, -1, u"A5", u"90", {50, 69}},
                          {"stamp-landscape-a3-steep", true, -1, u"A3", u"135", {68, 50}}};
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.paper != nullptr) Select(ShowSheetPage(frame, 1002), 2017, c.paper);
            HWND layout = ChooseLayout(frame, c.landscape, c.kindRow, 0);
            if (ui_.checked(Control(layout, 2088)) != 0) Click(layout, 2088);
            const PreviewPicture plain = Read(layout);
            Click(layout, 2088);
            SelectRow(layout, 2089, 0);
            if (c.angle != nullptr) {
                ui_.onDialog(1022, [&](HWND stamp) {
                    Type(stamp, 2322, c.angle);
                    ui_.pressButton(stamp, IDOK);
                });
                Click(layout, 2090);
            }
            gdi::ClearTextLog();
            const PreviewPicture stamped = Read(layout);
            bool drawn = false;
            const std::u16string text = GetParam() == UiLanguage::GM ? u"VERTRAULICH" : u"CONFIDENTIAL";
            for (const gdi::TextOp& op : gdi::TextLog()) drawn = drawn || op.text == text;
            EXPECT_TRUE(drawn);
            RECT ink{stamped.width, stamped.height, 0, 0};
            int changed = 0;
            for (int y = 0; y < stamped.height; ++y) {
                for (int x = 0; x < stamped.width; ++x) {
                    if (plain.At(x, y) == stamped.At(x, y)) continue;
                    ++changed;
                    ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                           std::max<LONG>(ink.bottom, y + 1)};
                }
            }
            EXPECT_GT(changed, 30);
            // Inside the sheet's frame with a pixel to spare on each side: a
            // stamp cut at the sheet's edge would reach it.
            EXPECT_GE(ink.left, 2);
            EXPECT_GE(ink.top, 2);
            EXPECT_LE(ink.right, c.sheet.cx - 4);
            EXPECT_LE(ink.bottom, c.sheet.cy - 4);
            WritePng(frame, Name(c.name));
            Click(layout, 2088);
        }
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(sheetOpened_);
}

INSTANTIATE_TEST_SUITE_P(Languages, LayoutPreviewRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::GM ? std::string("gm") : std::string("us");
                         });

}  // namespace
}  // namespace vexl::test
