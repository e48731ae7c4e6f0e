// What the document sheet of an added printer answers a person: an alert's
// answer that names a page of the sheet shows it as the sheet's page.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kFold = 2894;
constexpr WORD kPaperSize = 2017;

class SheetAnswersRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        UseFoldingAsTheFinishing();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }
};

// "Use A4 instead?" (folding on small paper) names the finishing page. On a sheet where that page
// was never opened, OK shows it as the sheet's tab, not as a dialog of its
// own without OK, Cancel or close box.
TEST_F(SheetAnswersRoad, AnAnswerNamingAPageNeverOpenedShowsItAsTheSheetsPage)
{
    const std::vector<std::uint8_t> folded = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND finish = ShowSheetPage(frame, 1004);
        ASSERT_NE(finish, nullptr);
        Click(finish, kFold);
    });
    ASSERT_EQ(ValueIn(folded, rdmFuncSelectFold), 1u);

    bool ownDialog = false;
    ui_.onDialog(1004, [&](HWND dialog) {
        ownDialog = true;
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    ui_.onMessageBox(u"Use A4 instead?", IDOK);
    WORD shownAfter = 0;
    bool foldShown = false;
    const std::vector<std::uint8_t> out = ChooseAndOkOn(folded, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        Select(basic, kPaperSize, u"A5");
        Pump();
        HWND current = CurrentSheetPage(frame);
        shownAfter = SheetPageId(current);
        if (shownAfter == 1004) foldShown = ui_.checked(Control(current, kFold)) == 1;
        WritePng(frame, "answer-shows-finishing-page");
    });
    EXPECT_FALSE(ownDialog);
    EXPECT_EQ(shownAfter, 1004);
    EXPECT_TRUE(foldShown);
    EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(out))->dmPaperSize, 9);  // A4
}

}  // namespace
}  // namespace vexl::test
