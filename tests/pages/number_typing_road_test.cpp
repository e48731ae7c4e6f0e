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
constexpr WORD kStampCheckBox = 2088;
constexpr WORD kNewTextButton = 2091;
constexpr WORD kStampSizeEdit = 2325;
constexpr WORD kStampDialog = 1022;
constexpr WORD kStampNameEdit = 2310;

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

// The ways a person leaves a number edit.
enum class Leaving { Enter, Tab, OkButton };

// A number edit of the sheet (no button) or of a dialog behind a page's
// button, and what is typed there: a number outside what it takes, or no
// number at all.
struct OutsideCase {
    const char* name;
    WORD pageId;
    WORD checkBox;  // ticked first, to enable the button; 0 for none
    WORD button;    // 0: the edit is on the page
    WORD dialogId;
    WORD editId;
    const char16_t* typed;
    Leaving leaving;
};

const OutsideCase kOutsideCases[] = {
    {"CopiesZeroByEnter", 1002, 0, 0, 0, kCopiesEdit, u"0", Leaving::Enter},
    {"CopiesEmptyByOk", 1002, 0, 0, 0, kCopiesEdit, u"", Leaving::OkButton},
    {"CopiesZeroByTab", 1002, 0, 0, 0, kCopiesEdit, u"0", Leaving::Tab},
    {"StampSizeByOk", 1003, kStampCheckBox, kNewTextButton, 1022, kStampSizeEdit, u"572", Leaving::OkButton},
    {"StampSizeByEnter", 1003, kStampCheckBox, kNewTextButton, 1022, kStampSizeEdit, u"5", Leaving::Enter},
    {"ShiftByTab", 1004, 0, kMarginButton, 1024, kShiftMarginXEdit, u"99", Leaving::Tab},
};

struct OutsideParam {
    OutsideCase road;
    UiLanguage language;
};

std::vector<OutsideParam> OutsideParams()
{
    std::vector<OutsideParam> params;
    for (const UiLanguage language : {UiLanguage::US, UiLanguage::GM})
        for (const OutsideCase& road : kOutsideCases) params.push_back({road, language});
    return params;
}

class NumberOutsideRoad : public NumberTypingRoad, public ::testing::WithParamInterface<OutsideParam> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        NumberTypingRoad::SetUp();
    }

    // Leaves the edit as the case says: Enter, Tab, or the OK of its
    // dialog or sheet.
    void Leave(HWND frame, HWND dialog, Leaving leaving)
    {
        switch (leaving) {
        case Leaving::Enter: PressEnter(); break;
        case Leaving::Tab: PressKey(VK_TAB); break;
        case Leaving::OkButton:
            if (dialog != nullptr)
                ui_.pressButton(dialog, IDOK);
            else
                PressSheetButton(frame, PSBTN_OK);
            break;
        }
    }
};

// A number outside what its edit takes, or no number, is not brought into
// the range without a word: a message names the range, the dialog or sheet
// stays open on the edit, which shows the nearer end of the range; left
// again, that number is kept.
TEST_P(NumberOutsideRoad, ANumberOutsideTheRangeIsRefusedWithTheRange)
{
    const OutsideCase& c = GetParam().road;
    std::u16string shown, box;
    bool stayed = false, focusBack = false;
    const auto play = [&](HWND frame, HWND dialog, HWND holder) {
        const std::size_t boxes = ui_.messageBoxLog().size();
        TypeInPlace(holder, c.editId, c.typed);
        if (c.typed[0] == 0) PressKey(VK_DELETE);
        Leave(frame, dialog, c.leaving);
        ASSERT_EQ(ui_.messageBoxLog().size(), boxes + 1) << "one message says why";
        box = ui_.messageBoxLog().back().text;
        stayed = IsWindow(dialog != nullptr ? dialog : frame) != FALSE;
        focusBack = GetFocus() == Control(holder, c.editId);
        shown = ui_.text(Control(holder, c.editId));
        if (c.leaving != Leaving::Tab) Leave(frame, dialog, c.leaving);
        if (dialog != nullptr && IsWindow(dialog)) ui_.pressButton(dialog, IDOK);
    };
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
        HWND page = ShowSheetPage(frame, c.pageId);
        ASSERT_NE(page, nullptr);
        if (c.button == 0) {
            play(frame, nullptr, page);
        } else {
            if (c.checkBox != 0) Click(page, c.checkBox);
            InDialog(page, c.button, c.dialogId, [&](HWND dialog) {
                // A new stamp is listed by its name: it is given one first.
                if (c.dialogId == kStampDialog) TypeInPlace(dialog, kStampNameEdit, u"Size");
                play(frame, dialog, dialog);
            });
        }
        if (IsWindow(frame)) PressSheetButton(frame, PSBTN_OK);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(stayed) << "the dialog or sheet is still open on the edit";
    EXPECT_TRUE(focusBack);
    const bool german = GetParam().language == UiLanguage::GM;
    EXPECT_NE(box.find(german ? u"im Bereich" : u"in the range"), std::u16string::npos) << "the message names the range";
    EXPECT_FALSE(shown.empty());
    EXPECT_NE(box.find(shown), std::u16string::npos) << "the edit shows an end of the range the message names";
    if (c.editId == kCopiesEdit) {
        EXPECT_EQ(AsDevmode(out)->dmCopies, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, NumberOutsideRoad, ::testing::ValuesIn(OutsideParams()),
                         [](const ::testing::TestParamInfo<OutsideParam>& info) {
                             return std::string(info.param.road.name) +
                                    (info.param.language == UiLanguage::GM ? "German" : "US");
                         });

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
