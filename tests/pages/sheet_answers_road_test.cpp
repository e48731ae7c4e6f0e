// What the document sheet of an added printer answers a person: an alert's
// answer that names a page of the sheet shows it as the sheet's page.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kStaple = 2098;
constexpr WORD kPaperSize = 2017;

class SheetAnswersRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }
};

// "Use A4 instead?" names the finishing page. On a sheet where that page
// was never opened, OK shows it as the sheet's tab, not as a dialog of its
// own without OK, Cancel or close box.
TEST_F(SheetAnswersRoad, AnAnswerNamingAPageNeverOpenedShowsItAsTheSheetsPage)
{
    const std::vector<std::uint8_t> stapled = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND finish = ShowSheetPage(frame, 1004);
        ASSERT_NE(finish, nullptr);
        Click(finish, kStaple);
    });
    ASSERT_EQ(ValueIn(stapled, rdmFuncSelectStaple), 1u);

    bool ownDialog = false;
    ui_.onDialog(1004, [&](HWND dialog) {
        ownDialog = true;
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    ui_.onMessageBox(u"Use A4 instead?", IDOK);
    WORD shownAfter = 0;
    bool stapleShown = false;
    const std::vector<std::uint8_t> out = ChooseAndOkOn(stapled, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        Select(basic, kPaperSize, u"A5");
        Pump();
        HWND current = CurrentSheetPage(frame);
        shownAfter = SheetPageId(current);
        if (shownAfter == 1004) stapleShown = ui_.checked(Control(current, kStaple)) == 1;
        WritePng(frame, "answer-shows-finishing-page");
    });
    EXPECT_FALSE(ownDialog);
    EXPECT_EQ(shownAfter, 1004);
    EXPECT_TRUE(stapleShown);
    EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(out))->dmPaperSize, 9);  // A4
}

}  // namespace
}  // namespace vexl::test
