// The details a print type needs and the secrets a person confirms by
// typing them twice, on a printer added on a machine of each language: a
// secret emptied after a failed confirmation is empty where the person sees
// it, a print type still lacking what it needs asks for it at OK, and one
// whose details dialog is cancelled gives way to the print type before it,
// stored nowhere.
#include "added_printer_sheet.h"
#include "support/layout_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kBasicPage = 1002;
constexpr WORD kPrintTypeCombo = 2041;
constexpr WORD kPrintTypeDialog = 1019;
constexpr WORD kPresetCombo = 2036;
constexpr WORD kPresetNameEdit = 2388;
constexpr WORD kUserId = 2241;
constexpr WORD kLockedPassword = 2245;
constexpr WORD kRetypeDialog = 4005;
constexpr WORD kRetypedPassword = 2527;
constexpr WORD kAdvancedPage = 4019;
constexpr WORD kNetworkKey = 2988;
constexpr WORD kAuthenticationSwitch = 2989;
constexpr WORD kSecureSwitch = 2990;
constexpr WORD kNetworkKeyRetypeDialog = 4021;
constexpr WORD kRetypedNetworkKey = 2999;
constexpr WORD kAuthenticationButton = 3313;
constexpr WORD kAuthenticationDialog = 4022;
constexpr WORD kAuthenticationUser = 3003;
constexpr WORD kAuthenticationPassword = 3006;
constexpr WORD kAuthenticationRetypeDialog = 4020;
constexpr WORD kRetypedAuthenticationPassword = 2996;

struct Language {
    UiLanguage language;
    const char* name;
    std::u16string lockedPrint;
    std::u16string passwordsDiffer;
    std::u16string keysDiffer;
    std::u16string enterPassword;  // locked print lacks its password
    std::u16string enterUserId;    // locked print lacks its user ID
};

const Language kLanguages[] = {
    {UiLanguage::US, "us", u"Locked print", u"The passwords do not match.", u"The network keys do not match.",
     u"Enter a password for locked printing.", u"Enter a user ID for locked printing."},
    {UiLanguage::GM, "gm", u"Vertraulicher Druck", u"Die Kennw\u00f6rter stimmen nicht \u00fcberein.",
     u"Die Netzwerkschl\u00fcssel stimmen nicht \u00fcberein.", u"Geben Sie f\u00fcr den vertraulichen Druck ein Kennwort ein.",
     u"Geben Sie f\u00fcr den vertraulichen Druck eine Benutzer-ID ein."},
};

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Names the language in test output.
void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.name;
}

class PrintTypeDetailsRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    void TypeInPlace(HWND dialog, WORD id, std::u16string_view text)
    {
        HWND edit = Control(dialog, id);
        ASSERT_NE(edit, nullptr) << id;
        ui_.setFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        ui_.type(edit, text);
    }

    // The retyping dialog, when it comes, gets this text and OK.
    void RetypeWith(WORD dialog, WORD edit, std::u16string text)
    {
        ui_.onDialog(dialog, [this, edit, text](HWND retype) {
            TypeInPlace(retype, edit, text);
            ui_.pressButton(retype, IDOK);
        });
    }

    std::vector<std::u16string> BoxesSince(std::size_t before) const
    {
        std::vector<std::u16string> texts;
        for (std::size_t i = before; i < ui_.messageBoxLog().size(); ++i) texts.push_back(ui_.messageBoxLog()[i].text);
        return texts;
    }

    // The person's look at the secret's edit after a failed confirmation.
    struct Look {
        std::vector<std::u16string> boxes;
        std::u16string shown;
        bool focused = false;
    };
    Look LookAt(HWND window, WORD edit, std::size_t boxesBefore)
    {
        return {BoxesSince(boxesBefore), ui_.text(Control(window, edit)), GetFocus() == Control(window, edit)};
    }
};

// Locked print's password retyped wrongly: the edit is empty and keeps the
// focus; OK again asks for the password and stays; a password confirmed
// then closes the dialog and the sheet keeps locked print.
TEST_P(PrintTypeDetailsRoad, ALockedPrintPasswordRetypedWronglyIsEmptyAndAskedForAgain)
{
    const Language& lang = GetParam();
    Look mismatch, again;
    bool stayed = false;
    const std::vector<std::uint8_t> out = [&] {
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> devmode(in.size(), 0);
        RunAddedSheet(devmode, in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, kBasicPage);
            ASSERT_NE(basic, nullptr);
            ui_.onDialog(kPrintTypeDialog, [&](HWND dialog) {
                TypeInPlace(dialog, kUserId, u"ann77");
                TypeInPlace(dialog, kLockedPassword, u"4711");
                RetypeWith(kRetypeDialog, kRetypedPassword, u"4712");
                std::size_t before = ui_.messageBoxLog().size();
                ui_.pressButton(dialog, IDOK);
                mismatch = LookAt(dialog, kLockedPassword, before);
                Pump();
                WritePng(dialog, std::string("locked-password-emptied-") + lang.name);
                before = ui_.messageBoxLog().size();
                ui_.pressButton(dialog, IDOK);
                again = LookAt(dialog, kLockedPassword, before);
                stayed = IsWindow(dialog) != FALSE;
                if (!stayed) return;
                TypeInPlace(dialog, kLockedPassword, u"4711");
                RetypeWith(kRetypeDialog, kRetypedPassword, u"4711");
                ui_.pressButton(dialog, IDOK);
            });
            Select(basic, kPrintTypeCombo, lang.lockedPrint);
            PressSheetButton(frame, PSBTN_OK);
        });
        return devmode;
    }();
    EXPECT_EQ(mismatch.boxes, std::vector<std::u16string>{lang.passwordsDiffer});
    EXPECT_EQ(mismatch.shown, u"") << "the emptied password is empty in its edit";
    EXPECT_TRUE(mismatch.focused);
    EXPECT_TRUE(stayed) << "OK again does not close without the password";
    EXPECT_EQ(again.boxes, std::vector<std::u16string>{lang.enterPassword});
    EXPECT_TRUE(again.focused);
    EXPECT_EQ(ValueIn(out, rdmPrnMethod), 1u);
}

// The details dialog of locked print ended without its details: Cancel or
// Esc takes the print type back to the one before, for this sheet and for
// the printer, and with it the preset that was in force, as the page names
// it; OK without a user ID asks for it and stays.
TEST_P(PrintTypeDetailsRoad, ALockedPrintWithoutItsDetailsIsNotKept)
{
    const Language& lang = GetParam();
    struct Case {
        const char* label;
        std::function<void(HWND dialog)> end;
    };
    const Case cases[] = {
        {"cancel", [this](HWND dialog) { ui_.pressButton(dialog, IDCANCEL); }},
        {"escape",
         [this](HWND) {
             ui_.key(VK_ESCAPE, true);
             ui_.key(VK_ESCAPE, false);
         }},
        {"ok without a user id",
         [this, &lang](HWND dialog) {
             const std::size_t before = ui_.messageBoxLog().size();
             ui_.pressButton(dialog, IDOK);
             EXPECT_EQ(BoxesSince(before), std::vector<std::u16string>{lang.enterUserId});
             EXPECT_EQ(GetFocus(), Control(dialog, kUserId));
             if (IsWindow(dialog)) ui_.pressButton(dialog, IDCANCEL);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        std::u16string shown, presetBefore, presetAfter, nameBefore, nameAfter;
        RunAddedSheet(out, in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, kBasicPage);
            ASSERT_NE(basic, nullptr);
            presetBefore = ui_.text(Control(basic, kPresetCombo));
            nameBefore = ui_.text(Control(basic, kPresetNameEdit));
            ui_.onDialog(kPrintTypeDialog, [&](HWND dialog) { c.end(dialog); });
            Select(basic, kPrintTypeCombo, lang.lockedPrint);
            shown = ui_.text(Control(basic, kPrintTypeCombo));
            presetAfter = ui_.text(Control(basic, kPresetCombo));
            nameAfter = ui_.text(Control(basic, kPresetNameEdit));
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_NE(shown, lang.lockedPrint);
        EXPECT_FALSE(presetBefore.empty());
        EXPECT_EQ(presetAfter, presetBefore) << "the preset in force comes back with the print type";
        EXPECT_EQ(nameAfter, nameBefore);
        EXPECT_EQ(ValueIn(out, rdmPrnMethod), 0u) << "the sheet hands back the print type before";
        EXPECT_EQ(ValueIn(PrinterDevmode(), rdmPrnMethod), 0u) << "the printer keeps the print type before";
    }
}

// The device sheet's network key and the authentication password retyped
// wrongly: each is emptied where the person sees it, in its edit.
TEST_P(PrintTypeDetailsRoad, ADeviceSecretRetypedWronglyIsEmptyInItsEdit)
{
    Look key, password;
    bool keyStayed = false;
    RunDeviceSheet([&](HWND frame) {
        HWND advanced = ShowSheetPage(frame, kAdvancedPage);
        ASSERT_NE(advanced, nullptr);
        if (!ui_.checked(Control(advanced, kAuthenticationSwitch))) Click(advanced, kAuthenticationSwitch);
        if (!ui_.checked(Control(advanced, kSecureSwitch))) Click(advanced, kSecureSwitch);
        ui_.onDialog(kAuthenticationDialog, [&](HWND dialog) {
            TypeInPlace(dialog, kAuthenticationUser, u"ann");
            TypeInPlace(dialog, kAuthenticationPassword, u"secret");
            RetypeWith(kAuthenticationRetypeDialog, kRetypedAuthenticationPassword, u"secreT");
            const std::size_t before = ui_.messageBoxLog().size();
            ui_.pressButton(dialog, IDOK);
            password = LookAt(dialog, kAuthenticationPassword, before);
            if (IsWindow(dialog)) ui_.pressButton(dialog, IDCANCEL);
        });
        Click(advanced, kAuthenticationButton);
        TypeInPlace(advanced, kNetworkKey, u"net");
        RetypeWith(kNetworkKeyRetypeDialog, kRetypedNetworkKey, u"net2");
        const std::size_t before = ui_.messageBoxLog().size();
        PressSheetButton(frame, PSBTN_OK);
        keyStayed = IsWindow(frame) != FALSE;
        if (keyStayed) key = LookAt(advanced, kNetworkKey, before);
        if (IsWindow(frame)) PressSheetButton(frame, PSBTN_CANCEL);
    });
    // The device sheet of a printer added on a German machine shows its
    // pages and messages in English still: the message is matched in
    // either language.
    const auto says = [](const std::vector<std::u16string>& boxes, const std::u16string& us, const std::u16string& gm) {
        return boxes.size() == 1 && (boxes[0] == us || boxes[0] == gm);
    };
    EXPECT_TRUE(says(password.boxes, kLanguages[0].passwordsDiffer, kLanguages[1].passwordsDiffer));
    EXPECT_EQ(password.shown, u"");
    EXPECT_TRUE(password.focused);
    EXPECT_TRUE(keyStayed);
    EXPECT_TRUE(says(key.boxes, kLanguages[0].keysDiffer, kLanguages[1].keysDiffer));
    EXPECT_EQ(key.shown, u"");
    EXPECT_TRUE(key.focused);
}

// Each print type's details dialog shows the fields that print type uses,
// and no others: its passwords too. The rows it shows stand one under the
// other with the buttons just below, with no hole where another print
// type's row was, and the dialog keeps the layout rules.
TEST_P(PrintTypeDetailsRoad, EachPrintTypeAsksForItsOwnFieldsWithoutHoles)
{
    struct Case {
        int row;  // in the basic page's print type list
        std::vector<WORD> fields;
    };
    const Case cases[] = {
        {1, {kUserId, kLockedPassword}},     // locked print
        {2, {kUserId}},                      // proof print
        {3, {kUserId, 2533, 2423, 2532}},    // stored print: password, owner, document
        {4, {kUserId}},                      // store and print
        {5, {kUserId, 2243}},                // job merge: the file
        {6, {kUserId}},                      // remote print
        {7, {kUserId}},                      // form overlay
        {8, {kUserId, 3058}},                // paused print: the held job's name
        {9, {kUserId, 3060, 3059}},          // save to file: password, name
        {10, {kUserId, 3108, 3107}},         // print and save: password, name
    };
    const WORD everyField[] = {kUserId, kLockedPassword, 2533, 3060, 3108, 2423, 2532, 2243, 3058, 3059, 3107};
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> devmode(in.size(), 0);
    RunAddedSheet(devmode, in, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, kBasicPage);
        ASSERT_NE(basic, nullptr);
        const std::vector<std::u16string> types = ui_.rowTexts(Control(basic, kPrintTypeCombo));
        ASSERT_EQ(types.size(), 11u);
        for (const Case& c : cases) {
            SCOPED_TRACE(Narrow(types[static_cast<std::size_t>(c.row)]));
            bool opened = false;
            ui_.onDialog(kPrintTypeDialog, [&](HWND dialog) {
                opened = true;
                Pump();
                std::vector<WORD> shown;
                for (const WORD field : everyField)
                    if (ui_.visible(Control(dialog, field))) shown.push_back(field);
                EXPECT_EQ(shown, c.fields);
                // Top to bottom in that order, less than a row apart, the
                // buttons just under the last one.
                const RECT first = ui_.rect(Control(dialog, kUserId));
                const int row = first.bottom - first.top;
                for (std::size_t i = 1; i < shown.size(); ++i) {
                    const int gap = ui_.rect(Control(dialog, shown[i])).top - ui_.rect(Control(dialog, shown[i - 1])).bottom;
                    EXPECT_GT(gap, 0) << shown[i];
                    EXPECT_LT(gap, row) << "a hole above " << shown[i];
                }
                const int gap = ui_.rect(Control(dialog, IDOK)).top - ui_.rect(Control(dialog, shown.back())).bottom;
                EXPECT_GT(gap, 0);
                EXPECT_LT(gap, row) << "a hole above the buttons";
                for (const LayoutFault& fault : LayoutFaults(dialog, kPrintTypeDialog)) ADD_FAILURE() << fault.text;
                WritePng(dialog, std::string("print-type-fields-") + GetParam().name + "-" + std::to_string(c.row));
                ui_.pressButton(dialog, IDCANCEL);
            });
            Select(basic, kPrintTypeCombo, types[static_cast<std::size_t>(c.row)]);
            Pump();
            EXPECT_TRUE(opened);
        }
        PressSheetButton(frame, PSBTN_CANCEL);
    });
}

// Locked print's password, given in its dialog, goes with the job.
TEST_P(PrintTypeDetailsRoad, ALockedPrintJobCarriesItsPassword)
{
    const std::vector<std::uint8_t> locked = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        Select(ShowSheetPage(frame, kBasicPage), kPrintTypeCombo, GetParam().lockedPrint);
    });
    const std::string listing = PrintDemoListing(addedName_, locked, machine_.host(u"C:\\standin\\spool\\job-1.bin"));
    EXPECT_NE(listing.find("JOBPASSWORD = 4711"), std::string::npos) << listing.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Languages, PrintTypeDetailsRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
