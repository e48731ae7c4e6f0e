// The chapter dialog's print side: on a printer added with AddPrinterW on a
// US and a German machine, the person finds a labelled choice under the
// tray for the list's "Print side" column, offered for the kinds that have a
// sheet of their own and greyed for the others, and the chapters added show
// the side chosen in that column; a job printed with the DEVMODE the sheet's
// OK handed back prints the chapter's sheet as chosen.
#include "added_printer_sheet.h"
#include "support/layout_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kFinishingPage = 1004;
constexpr WORD kChaptersButton = 3308;
constexpr WORD kChaptersDialog = 1044;
constexpr WORD kPages = 2776;
constexpr WORD kKind = 2791;
constexpr WORD kPrintSide = 2809;
constexpr WORD kAdd = 2792;
constexpr WORD kList = 2800;
constexpr WORD kLabelOffset = 20000;
constexpr WORD kLayoutPage = 1003;
constexpr WORD kDuplex = 2086;
constexpr WORD kCoversButton = 3309;  // the finishing page's covers and chapters
constexpr WORD kChaptersOn = 2726;
constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";

struct Language {
    UiLanguage language;
    const char* name;
    const char16_t* label;
    std::vector<std::u16string> sides;
    const char16_t* coversSheet;  // the caption of the sheet the covers button opens
};

void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.name;
}

class ChapterPrintSideRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Chapters"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    void Tick(HWND page, WORD box)
    {
        if (SendMessageW(Control(page, box), BM_GETCHECK, 0, 0) != BST_CHECKED) Click(page, box);
        EXPECT_EQ(SendMessageW(Control(page, box), BM_GETCHECK, 0, 0), BST_CHECKED) << box;
    }

    // The pixels of a row's print side column (its last fifth, from 246 of 320).
    std::vector<COLORREF> SideColumnOf(HWND list, int row)
    {
        RECT cell{};
        EXPECT_NE(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell)), LB_ERR);
        std::vector<COLORREF> pixels;
        const int start = (cell.left + cell.right) * 246 / 320 + 2;
        for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
            for (int x = start; x < cell.right - 1; ++x) pixels.push_back(ui_.pixel(list, x, y));
        return pixels;
    }
};

TEST_P(ChapterPrintSideRoad, ThePrintSideIsChosenForTheKindsWithASheetOfTheirOwn)
{
    const struct {
        int kind;
        bool offered;
    } kinds[] = {{1, false}, {2, false}, {3, true}, {0, true}};
    OnDocumentSheet([&](HWND frame) {
        OnDialogOf(ShowSheetPage(frame, kFinishingPage), kChaptersButton, kChaptersDialog, [&](HWND dialog) {
            HWND side = Control(dialog, kPrintSide);
            ASSERT_NE(side, nullptr);
            EXPECT_TRUE(ui_.visible(side));
            EXPECT_EQ(ui_.text(Control(dialog, kPrintSide + kLabelOffset)), GetParam().label);
            EXPECT_EQ(ui_.rowTexts(side), GetParam().sides);
            for (const auto& k : kinds) {
                SCOPED_TRACE(k.kind);
                SelectRow(dialog, kKind, k.kind);
                Pump();
                EXPECT_EQ(ui_.enabled(side), k.offered);
            }
            // Page 3 on a blank sheet, page 5 printed on side 2: their rows
            // differ in the print side column alone.
            const struct {
                const char16_t* page;
                int side;
            } chapters[] = {{u"3", 0}, {u"5", 2}};
            for (const auto& chapter : chapters) {
                SelectRow(dialog, kPrintSide, chapter.side);
                Type(dialog, kPages, chapter.page);
                Click(dialog, kAdd);
                Pump();
            }
            HWND list = Control(dialog, kList);
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            InvalidateRect(list, nullptr, TRUE);
            Pump();
            EXPECT_NE(SideColumnOf(list, 0), SideColumnOf(list, 1));
            for (const LayoutFault& fault : LayoutFaults(dialog, kChaptersDialog)) ADD_FAILURE() << fault.text;
            WritePng(dialog, std::string("chapter-print-side-") + GetParam().name);
        });
    });
}

// Page 3 starts a chapter on a sheet of its own, printed as the person
// chose: the job's chapter line copies the page onto the sheet or leaves it
// blank, and a sheet printed on side 1 of a duplex job is printed on both.
TEST_P(ChapterPrintSideRoad, TheChosenPrintSideGoesWithTheJob)
{
    const struct {
        int side;
        const char* page;
        const char* duplex;
    } cases[] = {
        {0, "@PJL SET CHAPTERPAGE1 = BLANK ", "@PJL SET CHAPTERPRINTDUPLEX1 = OFF "},
        {1, "@PJL SET CHAPTERPAGE1 = COPY ", "@PJL SET CHAPTERPRINTDUPLEX1 = ON "},
        {2, "@PJL SET CHAPTERPAGE1 = COPY ", "@PJL SET CHAPTERPRINTDUPLEX1 = OFF "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        bool covers = false;
        const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            Tick(ShowSheetPage(frame, kLayoutPage), kDuplex);
            HWND finish = ShowSheetPage(frame, kFinishingPage);
            OnDialogOf(finish, kChaptersButton, kChaptersDialog, [&](HWND dialog) {
                SelectRow(dialog, kKind, 0);
                SelectRow(dialog, kPrintSide, c.side);
                Type(dialog, kPages, u"3");
                Click(dialog, kAdd);
                Pump();
                ui_.pressButton(dialog, IDOK);
            });
            ui_.onDialogCaption(GetParam().coversSheet, [&](HWND sheet) {
                covers = true;
                Tick(CurrentSheetPage(sheet), kChaptersOn);
                PressSheetButton(sheet, PSBTN_OK);
            });
            Click(finish, kCoversButton);
        });
        EXPECT_TRUE(covers);
        const std::string listing = PrintDemoListing(addedName_, out, machine_.host(kJobFile));
        EXPECT_NE(listing.find("@PJL SET CHAPTERPAGENUMBER1 = 3 "), std::string::npos) << listing;
        EXPECT_NE(listing.find(c.page), std::string::npos) << c.page;
        EXPECT_NE(listing.find(c.duplex), std::string::npos) << c.duplex;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ChapterPrintSideRoad,
    ::testing::Values(Language{UiLanguage::US, "us", u"Print side:", {u"Blank sheet", u"Print on side 1", u"Print on side 2"},
                                               u"Covers and Marks"},
                      Language{UiLanguage::GM, "gm", u"Druckseite:",
                               {u"Leeres Blatt", u"Auf Seite 1 drucken", u"Auf Seite 2 drucken"},
                               u"Deck- und Trennblätter"}),
    [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
