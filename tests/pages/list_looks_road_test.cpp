// How the lists of the document sheet's dialogs look to a person, on a
// printer added with AddPrinterW on a machine of each language: the chapter
// list heads each column its rows are drawn in, the printer fonts of the
// user font dialog, which cannot be chosen there, are greyed with no row
// marked, and the layout page's groups that are off leave no band.
#include "added_printer_sheet.h"
#include "support/layout_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

struct Language {
    UiLanguage language;
    const char* name;
    std::vector<std::u16string> chapterHeadings;
};

const Language kLanguages[] = {
    {UiLanguage::US, "us", {u"No.", u"Pg.", u"Kind", u"Tray", u"Print side"}},
    {UiLanguage::GM, "gm", {u"Nr.", u"S.", u"Art", u"Fach", u"Druckseite"}},
};

constexpr WORD kFinishingPage = 1004;
constexpr WORD kChaptersButton = 3308;
constexpr WORD kChaptersDialog = 1044;
constexpr WORD kChapterPages = 2776;
constexpr WORD kAddChapter = 2792;
constexpr WORD kChapterList = 2800;
constexpr WORD kChapterHeadings[] = {2804, 2805, 2806, 2807, 2808};
// Where a chapter row's columns start, as parts of 320 of the row's width.
constexpr int kChapterColumns[] = {0, 24, 50, 142, 246};

constexpr WORD kLayoutPage = 1003;
constexpr WORD kPagesPerSheetSwitch = 2084;
constexpr WORD kTwoSidedSwitch = 2086;
constexpr WORD kStampSwitch = 2088;
constexpr WORD kFirstStampButton = 2090;

constexpr WORD kQualityPage = 1006;
constexpr WORD kFontsButton = 3307;
constexpr WORD kUserFontDialog = 4004;
constexpr WORD kFaceList = 2385;
constexpr WORD kDeviceFontList = 2384;

// Names the language in test output.
void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.name;
}

class ListLooksRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Press"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    std::string Picture(const std::string& what) const
    {
        return std::string("list-looks-") + GetParam().name + "-" + what;
    }

};

// Each heading of the chapter list names its column: it starts where the
// rows draw that column and ends before the next one.
TEST_P(ListLooksRoad, TheChapterListHeadsEachColumnItsRowsAreDrawnIn)
{
    OnDocumentSheet([&](HWND frame) {
        OnDialogOf(ShowSheetPage(frame, kFinishingPage), kChaptersButton, kChaptersDialog, [&](HWND dialog) {
            Type(dialog, kChapterPages, u"3");
            Click(dialog, kAddChapter);
            Pump();
            // A row's columns are parts of its width: its left plus its right.
            HWND list = Control(dialog, kChapterList);
            RECT row{};
            ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)), LB_ERR);
            POINT origin{0, 0};
            ClientToScreen(list, &origin);
            const int width = row.left + row.right;
            for (std::size_t i = 0; i < std::size(kChapterHeadings); ++i) {
                SCOPED_TRACE(kChapterHeadings[i]);
                HWND heading = Control(dialog, kChapterHeadings[i]);
                ASSERT_TRUE(ui_.visible(heading));
                EXPECT_EQ(ui_.text(heading), GetParam().chapterHeadings[i]);
                const RECT area = ui_.rect(heading);
                const int start = origin.x + width * kChapterColumns[i] / 320;
                const int end = i + 1 < std::size(kChapterHeadings) ? origin.x + width * kChapterColumns[i + 1] / 320
                                                                     : origin.x + width;
                EXPECT_GE(area.left, start);
                EXPECT_LE(area.left, start + 6) << "the heading stands away from its column";
                EXPECT_LE(area.right, end + 1) << "the heading reaches into the next column";
            }
            for (const LayoutFault& fault : LayoutFaults(dialog, kChaptersDialog)) ADD_FAILURE() << fault.text;
            WritePng(dialog, Picture("1044"));
        });
    });
}

// The printer fonts of the user font dialog cannot be chosen: the list is
// greyed and draws its rows alike, the row of the chosen face's font too.
TEST_P(ListLooksRoad, TheGreyedPrinterFontListMarksNoRow)
{
    OnDocumentSheet([&](HWND frame) {
        OnDialogOf(ShowSheetPage(frame, kQualityPage), kFontsButton, kUserFontDialog, [&](HWND dialog) {
            Pump();
            HWND devices = Control(dialog, kDeviceFontList);
            EXPECT_FALSE(ui_.enabled(devices));
            EXPECT_TRUE(ui_.enabled(Control(dialog, kFaceList)));
            const int rows = static_cast<int>(SendMessageW(devices, LB_GETCOUNT, 0, 0));
            ASSERT_GT(rows, 1);
            const int top = static_cast<int>(SendMessageW(devices, LB_GETTOPINDEX, 0, 0));
            for (int row = top; row < rows; ++row) {
                RECT area{};
                if (SendMessageW(devices, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&area)) ==
                    LB_ERR)
                    break;
                RECT client{};
                GetClientRect(devices, &client);
                if (area.bottom > client.bottom) break;
                EXPECT_EQ(ui_.pixel(devices, area.right - 2, (area.top + area.bottom) / 2), GetSysColor(COLOR_BTNFACE))
                    << "row " << row << " is drawn apart";
            }
            WritePng(dialog, Picture("4004"));
        });
    });
}

// The layout page's groups that are off leave no band: with pages per
// sheet, two-sided printing, both or neither on, the stamp stands under the
// last group shown at the left, its buttons under the last one shown at
// the right, and no control lies over another.
TEST_P(ListLooksRoad, TheLayoutPageLeavesNoBandWhereAGroupIsOff)
{
    struct Case {
        const char* what;
        bool pagesPerSheet;
        bool twoSided;
        WORD lastLeft;   // the lowest control shown above the stamp at the left
        WORD lastRight;  // and above its buttons at the right
    };
    const Case cases[] = {
        {"neither", false, false, 2084, 2039},
        {"pages-per-sheet", true, false, 2085, 2039},
        {"two-sided", false, true, 2084, 2087},
        {"both", true, true, 2085, 2087},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnDocumentSheet([&](HWND frame) {
            HWND layout = ShowSheetPage(frame, kLayoutPage);
            if (c.pagesPerSheet) Click(layout, kPagesPerSheetSwitch);
            if (c.twoSided) Click(layout, kTwoSidedSwitch);
            Pump();
            const int row = ui_.rect(Control(layout, kStampSwitch)).bottom - ui_.rect(Control(layout, kStampSwitch)).top;
            const auto gapUnder = [&](WORD above, WORD below) {
                EXPECT_TRUE(ui_.visible(Control(layout, above))) << above;
                return ui_.rect(Control(layout, below)).top - ui_.rect(Control(layout, above)).bottom;
            };
            const int left = gapUnder(c.lastLeft, kStampSwitch);
            EXPECT_GE(left, 0);
            EXPECT_LT(left, row) << "a band above the stamp";
            const int right = gapUnder(c.lastRight, kFirstStampButton);
            EXPECT_GE(right, 0);
            EXPECT_LT(right, row) << "a band above the stamp's buttons";
            for (const LayoutFault& fault : LayoutFaults(layout, kLayoutPage)) ADD_FAILURE() << fault.text;
            WritePng(frame, Picture(std::string("1003-") + c.what));
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ListLooksRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
