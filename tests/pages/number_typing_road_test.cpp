// Numbers a person types on the document sheet of an added printer: the
// value typed is the value handed back, whether the person leaves the edit,
// presses Enter in it, types a sign or more than one key.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kCopiesEdit = 2048;
constexpr WORD kBalanceButton = 3330;
constexpr WORD kBrightnessEdit = 2263;
constexpr WORD kMarginButton = 3305;
constexpr WORD kShiftMarginXEdit = 2396;

class NumberTypingRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    // Types into the edit that has the focus, as a person does: the text
    // replaced, nothing left.
    void TypeInPlace(HWND page, WORD controlId, std::u16string_view text)
    {
        HWND edit = Control(page, controlId);
        ui_.setFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        ui_.type(edit, text);
    }

    void PressKey(int key)
    {
        ui_.key(key, true);
        ui_.key(key, false);
    }

    void PressEnter() { PressKey(VK_RETURN); }

    // Opens the dialog behind the page's button, runs the script in it.
    void InDialog(HWND page, WORD button, WORD dialog, std::function<void(HWND)> script)
    {
        bool opened = false;
        ui_.onDialog(dialog, [&](HWND d) {
            opened = true;
            script(d);
        });
        Click(page, button);
        EXPECT_TRUE(opened) << "dialog " << dialog;
    }
};

TEST_F(NumberTypingRoad, CopiesTypedAndEnteredComeIntoTheirRange)
{
    struct Case {
        const char16_t* typed;
        short copies;
    };
    for (const Case c : {Case{u"0", 1}, Case{u"5", 5}}) {
        SCOPED_TRACE(std::string(c.typed, c.typed + 1));
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        sheetOpened_ = false;
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            TypeInPlace(basic, kCopiesEdit, c.typed);
            ASSERT_EQ(GetFocus(), Control(basic, kCopiesEdit));
            PressEnter();
            if (IsWindow(frame)) PressSheetButton(frame, PSBTN_CANCEL);
        });
        EXPECT_TRUE(sheetOpened_);
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(AsDevmode(out)->dmCopies, c.copies);
        if (c.copies == 1) {
            const std::string listing =
                PrintDemoListing(addedName_, out, machine_.host(u"C:\\standin\\spool\\job-1.bin"));
            EXPECT_NE(listing.find("COPIES=1"), std::string::npos);
        }
    }
}

TEST_F(NumberTypingRoad, AMinusSignTypedIntoASignedNumberIsKept)
{
    std::u16string shown;
    const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND quality = ShowSheetPage(frame, 1006);
        ASSERT_NE(quality, nullptr);
        InDialog(quality, kBalanceButton, 1038, [&](HWND balance) {
            TypeInPlace(balance, kBrightnessEdit, u"-20");
            shown = ui_.text(Control(balance, kBrightnessEdit));
            ui_.pressButton(balance, IDOK);
        });
    });
    EXPECT_EQ(shown, u"-20");
    EXPECT_EQ(static_cast<std::int8_t>(ValueIn(out, rdmBrightness)), -20);
}

// The header and footer dialog's margin edits show a length in the unit of
// display; a number of several keys is read as typed, and what is shown
// after the person leaves the edit is what is handed back.
TEST_F(NumberTypingRoad, AMarginOfSeveralKeysIsReadAsTyped)
{
    struct Case {
        const char16_t* typed;
        const char16_t* whileTyping;
        const char16_t* left;
    };
    // The added printer shows inches: at most 1.96 of them (50 mm).
    const Case cases[] = {{u"1.5", u"1.5", u"1.50"}, {u"0.25", u"0.25", u"0.25"}, {u"10", u"10", u"1.96"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        std::u16string whileTyping, left, label;
        ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            HWND finishing = ShowSheetPage(frame, 1004);
            ASSERT_NE(finishing, nullptr);
            InDialog(finishing, kMarginButton, 1024, [&](HWND margins) {
                label = ui_.text(Control(margins, 20000 + kShiftMarginXEdit));
                TypeInPlace(margins, kShiftMarginXEdit, c.typed);
                whileTyping = ui_.text(Control(margins, kShiftMarginXEdit));
                ui_.setFocus(Control(margins, IDOK));
                left = ui_.text(Control(margins, kShiftMarginXEdit));
                WritePng(margins, "margins-typed");
                ui_.pressButton(margins, IDOK);
            });
        });
        EXPECT_NE(label.find(u"(inch)"), std::u16string::npos) << "the label names the unit shown";
        EXPECT_EQ(whileTyping, c.whileTyping);
        EXPECT_EQ(left, c.left);
    }
}

// The arrow keys step a shift of the header and footer dialog within what
// its edit can show: down stops at zero, and the edit shows each step.
TEST_F(NumberTypingRoad, TheArrowsOfAShiftStayWithinWhatItsEditShows)
{
    std::u16string atStart, afterDown, afterUp;
    const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND finishing = ShowSheetPage(frame, 1004);
        ASSERT_NE(finishing, nullptr);
        InDialog(finishing, kMarginButton, 1024, [&](HWND margins) {
            HWND shift = Control(margins, kShiftMarginXEdit);
            ui_.setFocus(shift);
            atStart = ui_.text(shift);
            for (int i = 0; i < 3; ++i) PressKey(VK_DOWN);
            afterDown = ui_.text(shift);
            PressKey(VK_UP);
            afterUp = ui_.text(shift);
            ui_.pressButton(margins, IDOK);
        });
    });
    EXPECT_EQ(afterDown, atStart);
    EXPECT_NE(afterUp, atStart);
    EXPECT_GT(static_cast<std::int16_t>(ValueIn(out, rdmShiftMarginX)), 0);
}

}  // namespace
}  // namespace vexl::test
