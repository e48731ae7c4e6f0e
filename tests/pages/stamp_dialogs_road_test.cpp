// The stamp dialogs behind the layout page of an added printer's document
// sheet: what a person does in a dialog reaches the stored stamps only when
// the dialog ends with OK.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kStampSwitch = 2088;
constexpr WORD kStampList = 2089;
constexpr WORD kEditStamp = 2090;
constexpr WORD kStampText = 2312;

class StampDialogsRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    // The text of the chosen text stamp, as its edit dialog shows it.
    std::u16string ChosenStampText(HWND layout)
    {
        std::u16string text = u"<no text stamp dialog>";
        ui_.onDialog(1022, [&](HWND dialog) {
            text = ui_.text(Control(dialog, kStampText));
            ui_.pressButton(dialog, IDCANCEL);
        });
        Click(layout, kEditStamp);
        return text;
    }
};

TEST_F(StampDialogsRoad, DefaultInANewStampDialogOnlyFillsTheDialog)
{
    struct Case {
        const char* label;
        WORD newButton;
        WORD dialog;
        WORD defaultButton;
        WORD typedEdit;
    };
    const Case cases[] = {
        {"text", 2091, 1022, 2330, 2312},
        {"image", 2092, 1023, 2347, 2341},
        {"overlay", 2407, 1037, 2581, 2586},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::u16string before, after;
        int rowsBefore = 0, rowsAfter = 0;
        ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            HWND layout = ShowSheetPage(frame, 1003);
            ASSERT_NE(layout, nullptr);
            Click(layout, kStampSwitch);
            SelectRow(layout, kStampList, 1);
            before = ChosenStampText(layout);
            rowsBefore = static_cast<int>(ui_.rowTexts(Control(layout, kStampList)).size());
            bool opened = false;
            ui_.onDialog(c.dialog, [&](HWND dialog) {
                opened = true;
                Type(dialog, c.typedEdit, u"Draft copy");
                Click(dialog, c.defaultButton);
                ui_.pressButton(dialog, IDCANCEL);
            });
            Click(layout, c.newButton);
            EXPECT_TRUE(opened);
            rowsAfter = static_cast<int>(ui_.rowTexts(Control(layout, kStampList)).size());
            // The stamp chosen is read again from its slot.
            SelectRow(layout, kStampList, 0);
            SelectRow(layout, kStampList, 1);
            after = ChosenStampText(layout);
        });
        EXPECT_NE(before, u"<no text stamp dialog>");
        EXPECT_EQ(after, before);
        EXPECT_EQ(rowsAfter, rowsBefore);
    }
}

// A stamp text is printed as typed, or refused in its dialog with the
// reason: the job's text cannot carry a quotation mark.
TEST_F(StampDialogsRoad, AStampTextIsPrintedAsTypedOrRefusedWithTheReason)
{
    struct Case {
        const char* label;
        const char16_t* typed;
        const char16_t* said;  // nullptr: kept
        const char* printed;
    };
    const Case cases[] = {
        {"quotation mark", u"Draft \"A\"", u"quotation marks", nullptr},
        {"plain text", u"Entwurf", nullptr, "STAMPTEXT = \\\"Entwurf\\\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::u16string shown;
        std::size_t boxes = 0;
        const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            HWND layout = ShowSheetPage(frame, 1003);
            ASSERT_NE(layout, nullptr);
            Click(layout, kStampSwitch);
            ui_.onDialog(1022, [&](HWND dialog) {
                Type(dialog, 2310, u"Mine");
                const std::size_t before = ui_.messageBoxLog().size();
                Type(dialog, kStampText, c.typed);
                boxes = ui_.messageBoxLog().size() - before;
                if (c.said != nullptr && boxes != 0) {
                    EXPECT_NE(ui_.messageBoxLog().back().text.find(c.said), std::u16string::npos);
                }
                shown = ui_.text(Control(dialog, kStampText));
                ui_.pressButton(dialog, IDOK);
            });
            Click(layout, 2091);
        });
        EXPECT_EQ(boxes, c.said != nullptr ? 1u : 0u);
        if (c.said != nullptr) {
            // The edit shows what is kept: the text as it stood before the
            // refused key.
            EXPECT_EQ(shown, u"Draft ");
            continue;
        }
        EXPECT_EQ(shown, c.typed);
        const std::string listing = PrintDemoListing(addedName_, out, machine_.host(u"C:\\standin\\spool\\job-1.bin"));
        EXPECT_NE(listing.find(c.printed), std::string::npos) << listing.substr(0, 3000);
    }
}

// A stamp stored with an empty text reads back empty: its edit dialog shows
// no text, not the text of the stamp chosen before it.
TEST_F(StampDialogsRoad, AStampOfAnEmptyTextReadsBackEmpty)
{
    std::u16string before, shown;
    ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND layout = ShowSheetPage(frame, 1003);
        ASSERT_NE(layout, nullptr);
        Click(layout, kStampSwitch);
        ui_.onDialog(1022, [&](HWND dialog) {
            Type(dialog, 2310, u"Blank");
            ui_.pressButton(dialog, IDOK);
        });
        Click(layout, 2091);
        const int blank = static_cast<int>(ui_.rowTexts(Control(layout, kStampList)).size()) - 1;
        ASSERT_EQ(ui_.rowTexts(Control(layout, kStampList)).back(), u"Blank");
        SelectRow(layout, kStampList, 1);
        before = ChosenStampText(layout);
        SelectRow(layout, kStampList, blank);
        shown = ChosenStampText(layout);
    });
    EXPECT_NE(before, u"");
    EXPECT_EQ(shown, u"");
}

}  // namespace
}  // namespace vexl::test
