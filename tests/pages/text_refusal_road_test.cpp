// A text a person types that an entry cannot keep, on a printer added on a
// machine of each language: Enter, the OK button and leaving the edit take
// one road. The reason is shown, the dialog or sheet stays open on the edit,
// and nothing of the refused text is kept.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kBasicPage = 1002;
constexpr WORD kStampSwitch = 2088;
constexpr WORD kCopyProtectSwitch = 2927;  // the copy guard's text follows it
constexpr WORD kStampList = 2089;
constexpr WORD kEditStamp = 2090;
constexpr WORD kNewTextStamp = 2091;
constexpr WORD kStampDialog = 1022;
constexpr WORD kStampName = 2310;
constexpr WORD kStampText = 2312;
constexpr WORD kSavePresetButton = 2038;
constexpr WORD kSavePresetDialog = 1032;
constexpr WORD kPresetName = 2452;
constexpr WORD kBasicPresetCombo = 2036;
constexpr WORD kCopyGuardText = 2928;

struct Language {
    UiLanguage language;
    const char* name;
    std::u16string charactersReason;  // a part of the message of characters not kept
    std::u16string quoteReason;       // a part of the message of a quotation mark in a stamp text
    std::u16string otherScript;       // a word of a script the machine's code page lacks
    std::u16string blanksReason;      // a part of the message of a text of blanks alone
    std::u16string stampNameReason;   // the message of a stamp left without a name
};

const Language kLanguages[] = {
    {UiLanguage::US, "us", u"characters this entry cannot keep", u"quotation marks", u"\u0391\u0392\u0393",
     u"blanks only", u"Enter a name for the stamp."},
    {UiLanguage::GM, "gm", u"Zeichen, die dieses Feld nicht speichern kann", u"Anf\u00fchrungszeichen",
     u"\u03a9mega", u"nur aus Leerzeichen", u"Geben Sie einen Namen f\u00fcr den Stempel ein."},
};

// How the person ends the edit.
enum class Ending { OkButton, Enter, TabAway, CancelButton, Escape };

struct EndingCase {
    Ending ending;
    const char* name;
};
const EndingCase kEndings[] = {{Ending::OkButton, "ok button"}, {Ending::Enter, "enter"}, {Ending::TabAway, "tab"}};
// Endings that cancel: the text goes with the dialog, without a word.
const EndingCase kCancellings[] = {{Ending::CancelButton, "cancel button"}, {Ending::Escape, "escape"}};

// Names the language in test output.
void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.name;
}

class TextRefusalRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    // Types into the edit without leaving it: the text replaced.
    void TypeInPlace(HWND edit, std::u16string_view text)
    {
        ui_.setFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        ui_.type(edit, text);
    }

    void PressKey(int key)
    {
        ui_.key(key, true);
        ui_.key(key, false);
    }

    // Ends the edit as the person does; `ok` is the OK button of the dialog
    // or of the sheet.
    void End(Ending ending, HWND ok)
    {
        switch (ending) {
        case Ending::OkButton:
            ui_.click(ok);
            break;
        case Ending::Enter:
            PressKey(VK_RETURN);
            break;
        case Ending::TabAway:
            PressKey(VK_TAB);
            break;
        case Ending::CancelButton:
            ui_.click(GetDlgItem(GetParent(ok), IDCANCEL));
            break;
        case Ending::Escape:
            PressKey(VK_ESCAPE);
            break;
        }
        Pump();
    }

    // What the person saw after ending the edit.
    struct Seen {
        std::vector<std::u16string> boxes;
        bool open = false;
        bool onEdit = false;
        std::u16string shown;
    };

    // Types into the edit of the window (a dialog, or a page whose sheet
    // frame is `frame`), ends it and looks.
    Seen TypeAndEnd(HWND window, HWND frame, WORD edit, const std::u16string& typed, Ending ending)
    {
        HWND control = Control(window, edit);
        EXPECT_NE(control, nullptr);
        if (control == nullptr) return {};
        TypeInPlace(control, typed);
        const std::size_t before = ui_.messageBoxLog().size();
        End(ending, GetDlgItem(frame, IDOK));
        Seen seen;
        for (std::size_t i = before; i < ui_.messageBoxLog().size(); ++i) seen.boxes.push_back(ui_.messageBoxLog()[i].text);
        seen.open = IsWindow(frame) && IsWindowVisible(frame);
        seen.onEdit = seen.open && GetFocus() == control;
        if (seen.open) seen.shown = ui_.text(control);
        return seen;
    }

    void ExpectRefused(const Seen& seen, const std::u16string& reason, const std::u16string& typed)
    {
        ASSERT_EQ(seen.boxes.size(), 1u);
        EXPECT_NE(seen.boxes[0].find(reason), std::u16string::npos) << Narrow(seen.boxes[0]);
        EXPECT_TRUE(seen.open) << "the dialog stays open";
        EXPECT_TRUE(seen.onEdit) << "on the refused edit";
        EXPECT_NE(seen.shown, typed) << "the refused text is not shown as kept";
    }

    static std::string Narrow(const std::u16string& text)
    {
        std::string out;
        for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }

    // The layout page with the stamp switched on.
    HWND StampPage(HWND frame)
    {
        HWND layout = ShowSheetPage(frame, kLayoutPage);
        if (layout != nullptr && ui_.checked(Control(layout, kStampSwitch)) == 0) Click(layout, kStampSwitch);
        if (layout != nullptr && ui_.checked(Control(layout, kCopyProtectSwitch)) == 0) Click(layout, kCopyProtectSwitch);
        return layout;
    }

    // The document sheet on the printer's own settings, its layout page in
    // front with the stamp and the copy protection switched on as the person
    // switches them; the
    // handed-back DEVMODE in out, the sheet's answer returned.
    LONG OnLayoutWithStampSwitched(std::vector<std::uint8_t>& out,
                                   const std::function<void(HWND frame, HWND layout)>& script)
    {
        std::vector<std::uint8_t> in = PrinterDevmode();
        out.assign(in.size(), 0);
        return RunAddedSheet(out, in, [&](HWND frame) {
            HWND layout = ShowSheetPage(frame, kLayoutPage);
            ASSERT_NE(layout, nullptr);
            Click(layout, kStampSwitch);
            Click(layout, kCopyProtectSwitch);
            script(frame, layout);
        });
    }

    std::vector<std::u16string> StampRows(HWND frame)
    {
        HWND layout = StampPage(frame);
        return layout != nullptr ? ui_.rowTexts(Control(layout, kStampList)) : std::vector<std::u16string>{};
    }

    // The text of a text item in a DEVMODE a sheet handed back.
    std::u16string TextIn(const std::vector<std::uint8_t>& devmode, std::uint16_t id)
    {
        std::vector<std::uint8_t> saved(GetStoreBytes(context_), GetStoreBytes(context_) + devmode.size());
        std::memcpy(GetStoreBytes(context_), devmode.data(), devmode.size());
        WCHAR text[260] = {};
        GetItemString(context_, FindItem(context_, id), text, 260);
        std::memcpy(GetStoreBytes(context_), saved.data(), saved.size());
        return text;
    }

    // Runs the script in the stamp text dialog, opened by the button of the
    // layout page; the rows of the stamp list after it.
    std::vector<std::u16string> InStampDialog(HWND frame, WORD button, std::function<void(HWND dialog)> script)
    {
        HWND layout = StampPage(frame);
        EXPECT_NE(layout, nullptr);
        if (layout == nullptr) return {};
        if (button == kEditStamp) SelectRow(layout, kStampList, 1);
        bool opened = false;
        ui_.onDialog(kStampDialog, [&](HWND dialog) {
            opened = true;
            script(dialog);
            if (IsWindow(dialog)) ui_.pressButton(dialog, IDCANCEL);
        });
        Click(layout, button);
        EXPECT_TRUE(opened);
        return ui_.rowTexts(Control(layout, kStampList));
    }
};

// The stamp dialog's text and name, the save-as-preset dialog's name, each
// with every ending: the reason comes, the dialog stays on the edit, and a
// Cancel then leaves the stored stamps and presets as they were.
TEST_P(TextRefusalRoad, ADialogEndedAnyWayStaysOnAnEditThatRefusesItsText)
{
    const Language& lang = GetParam();
    struct Case {
        const char* label;
        WORD button;  // on the layout page; 0: the save-as-preset dialog of the basic page
        WORD edit;
        std::u16string typed;
        std::u16string reason;
        bool emptiedFirst = false;  // the edit emptied before the typing, as a dialog opened on no name
    };
    const Case cases[] = {
        {"new stamp text", kNewTextStamp, kStampText, u"DRAFT " + lang.otherScript, lang.charactersReason},
        {"new stamp text of another script only", kNewTextStamp, kStampText, u"\u6975\u79d8", lang.charactersReason},
        {"stamp text quoted", kEditStamp, kStampText, u"say \"hi\"", lang.quoteReason},
        {"edited stamp text", kEditStamp, kStampText, u"Stamp " + lang.otherScript, lang.charactersReason},
        {"stamp name", kNewTextStamp, kStampName, u"\u6975\u79d8 Geheim", lang.charactersReason},
        {"preset name", 0, kPresetName, u"\u4f1a\u8b70", lang.charactersReason},
        {"preset name typed over no name", 0, kPresetName, lang.otherScript, lang.charactersReason, true},
        {"stamp name of blanks", kNewTextStamp, kStampName, u"   ", lang.blanksReason},
        {"stamp text of blanks", kEditStamp, kStampText, u"  ", lang.blanksReason},
        {"preset name of blanks", 0, kPresetName, u"   ", lang.blanksReason},
    };
    for (const Case& c : cases) {
        for (const EndingCase& e : kEndings) {
            SCOPED_TRACE(testing::Message() << c.label << ", " << e.name);
            std::vector<std::uint8_t> in = PrinterDevmode();
            std::vector<std::uint8_t> out(in.size(), 0);
            RunAddedSheet(out, in, [&](HWND frame) {
                if (c.button == 0) {
                    HWND basic = ShowSheetPage(frame, kBasicPage);
                    ASSERT_NE(basic, nullptr);
                    const std::vector<std::u16string> presets = ui_.rowTexts(Control(basic, kBasicPresetCombo));
                    bool opened = false;
                    ui_.onDialog(kSavePresetDialog, [&](HWND dialog) {
                        opened = true;
                        if (c.emptiedFirst) SetDlgItemTextW(dialog, c.edit, u"");
                        ExpectRefused(TypeAndEnd(dialog, dialog, c.edit, c.typed, e.ending), c.reason, c.typed);
                        if (IsWindow(dialog)) ui_.pressButton(dialog, IDCANCEL);
                    });
                    Click(basic, kSavePresetButton);
                    EXPECT_TRUE(opened);
                    EXPECT_EQ(ui_.rowTexts(Control(basic, kBasicPresetCombo)), presets) << "no preset is stored";
                } else {
                    const std::vector<std::u16string> before = StampRows(frame);
                    const std::vector<std::u16string> after = InStampDialog(frame, c.button, [&](HWND dialog) {
                        ExpectRefused(TypeAndEnd(dialog, dialog, c.edit, c.typed, e.ending), c.reason, c.typed);
                    });
                    EXPECT_EQ(after, before) << "the stamp list is as it was";
                }
                if (IsWindow(frame)) PressSheetButton(frame, PSBTN_CANCEL);
            });
        }
    }
}

// A stamp is listed by its name: the stamp dialog's OK, by the button or
// by Enter in the text, with the name left empty says so once and stays on
// the name edit; no row is added until a name is given.
TEST_P(TextRefusalRoad, AStampWithoutANameIsRefusedAtOk)
{
    const Language& lang = GetParam();
    for (const EndingCase& e : {kEndings[0], kEndings[1]}) {
        SCOPED_TRACE(e.name);
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        RunAddedSheet(out, in, [&](HWND frame) {
            const std::vector<std::u16string> before = StampRows(frame);
            const std::vector<std::u16string> after = InStampDialog(frame, kNewTextStamp, [&](HWND dialog) {
                const Seen seen = TypeAndEnd(dialog, dialog, kStampText, u"DRAFT", e.ending);
                ASSERT_EQ(seen.boxes.size(), 1u);
                EXPECT_EQ(seen.boxes[0], lang.stampNameReason);
                EXPECT_TRUE(seen.open);
                EXPECT_EQ(GetFocus(), Control(dialog, kStampName));
                EXPECT_EQ(ui_.text(Control(dialog, kStampText)), u"DRAFT") << "the text typed stays";
            });
            EXPECT_EQ(after, before) << "no row without a name";
            // A name given, the stamp is listed under it.
            const std::vector<std::u16string> named = InStampDialog(frame, kNewTextStamp, [&](HWND dialog) {
                TypeInPlace(Control(dialog, kStampText), u"DRAFT");
                const Seen seen = TypeAndEnd(dialog, dialog, kStampName, u"Entwurf", e.ending);
                EXPECT_TRUE(seen.boxes.empty());
            });
            ASSERT_EQ(named.size(), before.size() + 1);
            EXPECT_NE(named.back().find(u"Entwurf"), std::u16string::npos) << Narrow(named.back());
            PressSheetButton(frame, PSBTN_CANCEL);
        });
    }
}

// Cancel and Esc end a dialog or the sheet with a text the entry cannot
// keep at once: it goes with them, without a refusal.
TEST_P(TextRefusalRoad, CancelAndEscapeEndWithoutARefusal)
{
    const Language& lang = GetParam();
    for (const EndingCase& e : kCancellings) {
        SCOPED_TRACE(e.name);
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        Seen inDialog, onSheet;
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            InStampDialog(frame, kNewTextStamp, [&](HWND dialog) {
                inDialog = TypeAndEnd(dialog, dialog, kStampText, u"DRAFT " + lang.otherScript, e.ending);
            });
            HWND layout = StampPage(frame);
            ASSERT_NE(layout, nullptr);
            onSheet = TypeAndEnd(layout, frame, kCopyGuardText, u"COPY " + lang.otherScript, e.ending);
        });
        EXPECT_TRUE(inDialog.boxes.empty());
        EXPECT_TRUE(onSheet.boxes.empty());
        EXPECT_EQ(answer, IDCANCEL) << "the sheet ended with the first Cancel";
    }
}

// The copy guard's text on the document sheet: the sheet stays on the page
// and the edit with every ending; a text it can keep is handed back as typed.
TEST_P(TextRefusalRoad, TheSheetStaysOnACopyGuardTextItRefuses)
{
    const Language& lang = GetParam();
    for (const EndingCase& e : kEndings) {
        SCOPED_TRACE(e.name);
        std::vector<std::uint8_t> out;
        const LONG answer = OnLayoutWithStampSwitched(out, [&](HWND frame, HWND layout) {
            const std::u16string typed = u"COPY " + lang.otherScript;
            const Seen seen = TypeAndEnd(layout, frame, kCopyGuardText, typed, e.ending);
            ExpectRefused(seen, lang.charactersReason, typed);
            if (!IsWindow(frame)) return;
            EXPECT_EQ(CurrentSheetPage(frame), layout);
            Pump();
            WritePng(frame, std::string("copy-guard-refused-") + lang.name);
            // The person puts it right; the sheet takes what is typed.
            const Seen right = TypeAndEnd(layout, frame, kCopyGuardText, u"COPY A", Ending::OkButton);
            EXPECT_TRUE(right.boxes.empty());
        });
        EXPECT_EQ(answer, IDOK) << "OK closes the sheet once the text is right";
        EXPECT_EQ(TextIn(out, rdmCopyProtectChar), u"COPY A");
    }
}

// A text of blanks alone on either sheet (the document sheet's copy guard
// text, the device sheet's name of an output tray), with every ending: the
// sheet says why and stays on the edit. The blanks around a text the person
// then types go without a word, and the rest is kept.
TEST_P(TextRefusalRoad, ASheetStaysOnATextOfBlanksAlone)
{
    constexpr WORD kTrayNamesPage = 1015;
    constexpr WORD kFirstTrayName = 2193;
    const Language& lang = GetParam();
    for (const EndingCase& e : kEndings) {
        SCOPED_TRACE(e.name);
        std::vector<std::uint8_t> out;
        const LONG answer = OnLayoutWithStampSwitched(out, [&](HWND frame, HWND layout) {
            ExpectRefused(TypeAndEnd(layout, frame, kCopyGuardText, u"    ", e.ending), lang.blanksReason, u"    ");
            if (!IsWindow(frame)) return;
            const Seen right = TypeAndEnd(layout, frame, kCopyGuardText, u"  COPY A  ", Ending::OkButton);
            EXPECT_TRUE(right.boxes.empty());
        });
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(TextIn(out, rdmCopyProtectChar), u"COPY A");

        OnDeviceSheet([&](HWND frame) {
            HWND names = ShowSheetPage(frame, kTrayNamesPage);
            ASSERT_NE(names, nullptr);
            ExpectRefused(TypeAndEnd(names, frame, kFirstTrayName, u"   ", e.ending), lang.blanksReason, u"   ");
            if (!IsWindow(frame)) return;
            WritePng(frame, std::string("tray-name-blanks-refused-") + lang.name);
            const Seen right = TypeAndEnd(names, frame, kFirstTrayName, u" Letters ", Ending::OkButton);
            EXPECT_TRUE(right.boxes.empty());
        });
        std::u16string kept;
        OnDeviceSheet([&](HWND frame) { kept = ui_.text(Control(ShowSheetPage(frame, kTrayNamesPage), kFirstTrayName)); });
        EXPECT_EQ(kept, u"Letters");
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextRefusalRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
