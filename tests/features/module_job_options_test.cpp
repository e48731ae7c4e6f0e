// The job options pages through the page engine on the package printer: the
// print method's password confirmed by retyping and carried by the job, the
// job-merge file name check, the paste and typing rules of the job text
// edits, the printer data of the hidden-function and disk-limit dialogs, the
// version dialog's dummy version, the authentication confirmations, and the
// module's commands and events.
#include "common/core/charsets.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/paper_values.h"
#include "common/core/printer_facts.h"
#include "common/storage/resources.h"
#include "platform/clipboard_host.h"
#include "platform/files.h"
#include "platform/property_sheets.h"
#include "print_job.h"
#include "support/page_fixture.h"
#include "ui/base/job_info.h"
#include "ui/features/module_job_options.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/sub_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr int kDialogGroup = 4;
constexpr DWORD kJobId = 5;
constexpr std::uint16_t kSheetGroupMask = 0x1 | 0x2 | 0x10 | 0x20;

class JobOptionPageTest : public PageTest {
protected:
    void TearDown() override
    {
        windows::ResetClipboardAndLogs();
        PageTest::TearDown();
    }

    int RunDialog(WORD pageId) { return ui::LaunchSubDialog(context_, kDialogGroup, pageId, nullptr); }

    // The next retyping dialog: the text typed into its edit and OK pressed,
    // or, for no text, Cancel.
    void Retype(WORD dialogId, WORD editId, std::u16string text)
    {
        ui_.onDialog(dialogId, [this, editId, text](HWND confirm) {
            if (text.empty()) {
                ui_.pressButton(confirm, IDCANCEL);
                return;
            }
            Type(confirm, editId, text);
            ui_.pressButton(confirm, IDOK);
        });
    }

    // A page of a sheet opens in a sheet frame, a dialog on its own.
    HWND Open(WORD pageId)
    {
        const PageDesc* page = Page(pageId);
        return page != nullptr && (page->sheetMask & kSheetGroupMask) != 0 ? OpenSheetPage(pageId) : OpenPage(pageId);
    }

    std::u16string WindowText(HWND window)
    {
        WCHAR text[300] = {};
        GetWindowTextW(window, text, 300);
        return text;
    }

    // The message boxes shown since the count was taken, by their text.
    std::vector<std::u16string> BoxesSince(std::size_t count)
    {
        std::vector<std::u16string> texts;
        for (std::size_t i = count; i < ui_.messageBoxLog().size(); ++i) texts.push_back(ui_.messageBoxLog()[i].text);
        return texts;
    }

    std::u16string UiString(std::uint32_t id)
    {
        WCHAR text[1025] = {};
        LoadUiString(context_, id, text, 1025, TRUE);
        return text;
    }

    // A printer-data DWORD; -1 when the value is not there.
    long long PrinterDword(const WCHAR* name)
    {
        std::u16string value = name;
        DWORD type = 0, data = 0, needed = 0;
        if (GetPrinterDataW(printer_, value.data(), &type, reinterpret_cast<LPBYTE>(&data), sizeof data, &needed) !=
            ERROR_SUCCESS)
            return -1;
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(needed, 4u);
        return data;
    }
};

// ---- the print method ----------------------------------------------------------------------------

TEST_F(JobOptionPageTest, APasswordConfirmedByRetypingGoesWithTheLockedJob)
{
    const std::u16string folder = kDriverFolder;
    machine::InstallFile(VEXL_TZ16E100_FILE, folder + u"\\TZ16E100.DLL");
    machine::InstallFile(VEXL_TZ16C123_FILE, folder + u"\\TZ16C123.DLL");
    machine::InstallFile(VEXL_QYRJC32_FILE, u"C:\\WINDOWS\\system32\\QYRJC32.DLL");
    machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\nFolder=C:\\standin\\spool\r\n");

    SetItemValue(context_, rdmPrnMethod, 1);  // locked printing
    ui_.onDialog(1019, [&](HWND page) {
        Type(page, 2241, u"ann77");
        Type(page, 2245, u"4711");
        ui_.onDialog(4005, [&](HWND confirm) {
            Type(confirm, 2527, u"4711");
            WritePng(confirm, "job_options_4005_retype_password");
            ui_.pressButton(confirm, IDOK);
        });
        WritePng(page, "job_options_1019_print_method");
        ui_.pressButton(page, IDOK);
    });
    ASSERT_EQ(RunDialog(1019), IDOK);
    EXPECT_EQ(ItemTextOf(context_, rdmJOBPassword), u"4711");
    EXPECT_EQ(GetUiFlags(context_) & ui::kUiFlagPasswordUnconfirmed, 0u);
    // The retyped copy is not kept.
    EXPECT_EQ(ItemTextOf(context_, wdmChkAuthenticationPassword), u"");

    // The document sheet hands the job's values to the job-control plug-in
    // as it closes; the DEVMODE the job gets carries no password, so what
    // the job says comes through the plug-in as the printing road reads it.
    ui::OpenJobInfoSession(context_);
    ui::WriteJobInfoItems(context_, 0x4);
    ui::CloseJobInfoSession(context_);
    SetItemString(context_, FindItem(context_, rdmJOBPassword), u"");

    host::JobOptions options;
    options.driverPath = folder + u"\\TZ16E100.DLL";
    options.printerName = kPrinterName;
    options.devmode = DevmodeBytes(context_);
    options.jobId = kJobId;
    const host::JobReport report = host::PrintJob(options, host::DemoDocument());
    ASSERT_TRUE(report.completed) << report.failure;
    const std::string job = HostText(u"C:\\standin\\spool\\job-5.bin");
    EXPECT_NE(job.find("@PJL SET HOLDTYPE=PRIVATE\r\n"), std::string::npos);
    EXPECT_NE(job.find("@PJL SET JOBPASSWORD = 4711 \r\n"), std::string::npos);
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

// A retyping that differs, or a cancelled one, empties the password and
// keeps the print method dialog open on it.
TEST_F(JobOptionPageTest, AWrongOrCancelledRetypingEmptiesThePasswordAndKeepsTheDialog)
{
    struct Case {
        const char* name;
        std::u16string password;
        std::u16string retyped;  // empty: the retyping is cancelled
        bool warned;
    };
    const Case cases[] = {
        {"differs", u"4711", u"4712", true},
        // A retyping longer than the password field is compared whole (the
        // password of 8 characters is stored as an application sets it).
        {"longer", u"12345678", u"123456789", true},
        {"cancelled", u"4711", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetItemValue(context_, rdmPrnMethod, 3);  // stored job: its own password
        const std::size_t boxes = ui_.messageBoxLog().size();
        ui_.answerMessageBoxesByDefault(true);
        bool stayed = false;
        ui_.onDialog(1019, [&](HWND page) {
            Type(page, 2533, c.password.substr(0, 4));
            SetItemString(context_, FindItem(context_, rdmStoredPassword), c.password.c_str());
            Retype(4005, 2527, c.retyped);
            ui_.pressButton(page, IDOK);
            stayed = ItemTextOf(context_, rdmStoredPassword).empty() &&
                     (GetUiFlags(context_) & ui::kUiFlagPasswordUnconfirmed) != 0 &&
                     GetFocus() == Control(page, 2533);
            ui_.pressButton(page, IDCANCEL);
        });
        EXPECT_EQ(RunDialog(1019), IDCANCEL);
        EXPECT_TRUE(stayed);
        const std::vector<std::u16string> shown = BoxesSince(boxes);
        if (c.warned) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], UiString(10034));
        } else {
            EXPECT_TRUE(shown.empty());
        }
        // Cancel of the dialog drops the request for a confirmation.
        EXPECT_EQ(GetUiFlags(context_) & ui::kUiFlagPasswordUnconfirmed, 0u);
    }
}

TEST_F(JobOptionPageTest, TheJobMergeFolderExpandsItsMacros)
{
    WCHAR windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 2u);
    const std::u16string folder = windows;
    const struct {
        std::u16string value;
        std::u16string expanded;
    } cases[] = {
        {u"<OS>\\Temp\\Rmp", folder + u"\\Temp\\Rmp"},
        {u"<OSDRIVE>\\Jobs", folder.substr(0, 2) + u"\\Jobs"},
        {u"D:\\Merge", u"D:\\Merge"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::ExpandJobMergeFolder(c.value), c.expanded);
}

// The job-merge file name of method 5 is checked as the dialog closes: a
// name with a forbidden character, or of a file that exists, keeps the
// dialog open with a warning.
TEST_F(JobOptionPageTest, AJobMergeNameIsRefusedForAForbiddenCharacterOrAnExistingFile)
{
    machine::WriteFile(u"C:\\WINDOWS\\Temp\\Rmp\\plan.rmp", "merge");
    machine::WriteFile(u"C:\\Jobs\\plan.job", "merge");
    struct Case {
        const char* name;
        std::u16string fileName;
        const WCHAR* folderValue;  // DrvDefJobMergePath; nullptr: none
        const WCHAR* extension;    // DrvDefJobMergeFileExt; nullptr: none
        std::uint32_t refusal;     // 0: the dialog closes
    };
    const Case cases[] = {
        {"empty name, no file test", u"", nullptr, nullptr, 0},
        {"new file", u"report", nullptr, nullptr, 0},
        {"existing file in the default folder", u"plan", nullptr, nullptr, 10050},
        {"existing file under the drive macro", u"plan", u"<OSDRIVE>\\Jobs", u"job", 10050},
        {"the same name elsewhere", u"plan", u"<OSDRIVE>\\Jobs", nullptr, 0},
        {"colon", u"a:b", nullptr, nullptr, 10051},
        {"question mark", u"plan?", nullptr, nullptr, 10051},
        {"backslash", u"sub\\plan", nullptr, nullptr, 10051},
        {"double quote", u"a\"b", nullptr, nullptr, 10051},
    };
    ui_.answerMessageBoxesByDefault(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WritePrivateProfileStringW(section_.c_str(), u"DrvDefJobMergePath", c.folderValue, ini_.c_str());
        WritePrivateProfileStringW(section_.c_str(), u"DrvDefJobMergeFileExt", c.extension, ini_.c_str());
        SetItemValue(context_, rdmPrnMethod, 5);
        SetItemValue(context_, rdmCharSet, 99);
        // The name is stored as typed: the typing filter would drop the quote.
        SetItemString(context_, FindItem(context_, rdmMergeFileName), c.fileName.c_str());
        const std::size_t boxes = ui_.messageBoxLog().size();
        ui_.onDialog(1019, [&](HWND page) {
            ui_.pressButton(page, IDOK);
            if (ui_.messageBoxLog().size() == boxes) return;
            EXPECT_EQ(GetFocus(), Control(page, 2243));
            ui_.pressButton(page, IDCANCEL);
        });
        EXPECT_EQ(RunDialog(1019), c.refusal == 0 ? IDOK : IDCANCEL);
        const std::vector<std::u16string> shown = BoxesSince(boxes);
        // A name that goes with the job sets the character set of the job texts.
        const bool named = c.refusal == 0 && !c.fileName.empty();
        EXPECT_EQ(GetItemValue(context_, rdmCharSet), named ? GetAnsiCharsetCode() : 99u);
        if (c.refusal == 0) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], UiString(c.refusal));
            EXPECT_EQ(ui_.messageBoxLog().back().caption, GetPrinterSectionName(context_));
        }
    }
}

// What a paste into a job text edit may bring, control by control.
TEST_F(JobOptionPageTest, PastesFollowTheRulesOfTheirEdits)
{
    struct Case {
        WORD pageId;
        WORD controlId;
        std::u16string clipboard;
        std::u16string shown;  // the edit's text after the paste; empty: refused
    };
    const Case cases[] = {
        // User IDs: ASCII letters and digits in the first 8 bytes.
        {1010, 2241, u"ab12", u"ab12"},
        {1019, 2241, u"u77", u"u77"},
        {1019, 2241, u"ab 12", u""},
        {1019, 2241, u"ab-12", u""},
        {1019, 2241, u"ab\u00e912", u""},
        {1019, 2241, u"abcdefgh!", u"abcdefgh"},  // the check stops at 8 bytes, the edit at 8 characters
        // Passwords are never pasted.
        {1019, 2245, u"1234", u""},
        {1019, 2533, u"1234", u""},
        {1019, 3060, u"1234", u""},
        {1019, 3108, u"1234", u""},
        // Names: no double quote.
        {1019, 2423, u"Ann Owner", u"Ann Owner"},
        {1019, 2423, u"Ann \"O\"", u""},
        {1019, 2532, u"Plan \u00e9t\u00e9", u"Plan \u00e9t\u00e9"},
        {1019, 3058, u"say \"hi\"", u""},
        {1019, 2243, u"merge-1", u"merge-1"},
        // The authentication user name: printable name characters only; the
        // clipboard's terminator ends the text.
        {4022, 3003, u"ann", u"ann"},
        {4022, 3003, u"ann:b", u""},
        {4022, 3003, u"ann\u00e9", u""},
        {4022, 3006, u"pw", u""},
        {4019, 2988, u"key", u""},
        {4029, 3110, u"12", u""},
    };
    // The network key is pasted with secure authentication of the user.
    SetItemValue(context_, rdmPrnFuncAuthenticationMode, 1);
    SetItemValue(context_, rdmPrnFuncAuthenticationSecureMode, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageId) + "/" + std::to_string(c.controlId) + " " +
                     std::string(c.clipboard.begin(), c.clipboard.end()));
        HWND page = Open(c.pageId);
        HWND edit = Control(page, c.controlId);
        ASSERT_NE(edit, nullptr);
        // Emptied as a person does: all selected, then deleted.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        ui_.type(edit, u"\b");
        ASSERT_EQ(WindowText(edit), u"");
        ui_.paste(edit, c.clipboard);
        Pump();
        EXPECT_EQ(WindowText(edit), c.shown);
        ClosePage(page);
    }
}

TEST_F(JobOptionPageTest, TypedCharactersFollowTheRulesOfTheirEdits)
{
    const struct {
        WORD pageId;
        WORD controlId;
        std::uint32_t printType;  // the print type whose dialog shows the edit
        std::u16string typed;
        std::u16string shown;
    } cases[] = {
        {1019, 2423, 3, u"a\"b", u"ab"},
        {1019, 3107, 10, u"x\"y\"", u"xy"},
        {4019, 2988, 0, u"k\u00e9y~", u"ky~"},
        {4021, 2999, 0, u"n\u00e9t", u"nt"},
        {4022, 3003, 0, u"a:b\"c", u"abc"},
    };
    // The network key is typed with secure authentication of the user.
    SetItemValue(context_, rdmPrnFuncAuthenticationMode, 1);
    SetItemValue(context_, rdmPrnFuncAuthenticationSecureMode, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageId) + "/" + std::to_string(c.controlId));
        SetItemValue(context_, rdmPrnMethod, c.printType);
        HWND page = Open(c.pageId);
        HWND edit = Control(page, c.controlId);
        ASSERT_NE(edit, nullptr);
        ui_.type(edit, c.typed);
        Pump();
        EXPECT_EQ(WindowText(edit), c.shown);
        ClosePage(page);
    }
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

// ---- printer data ----------------------------------------------------------------------------------

TEST_F(JobOptionPageTest, TheHiddenFunctionDialogWritesItsSwitchesAsPrinterData)
{
    const struct {
        const char* name;
        std::uint32_t rmf, rdf;
        long long rmfData, rdfData;
    } cases[] = {
        {"both on", 1, 1, 1, 1},
        {"one on", 1, 0, 1, -1},
        {"both off", 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Values of an earlier run are replaced or deleted.
        DWORD old = 7;
        SetPrinterDataW(printer_, const_cast<LPWSTR>(u"RMFSave"), REG_DWORD, reinterpret_cast<LPBYTE>(&old), 4);
        SetPrinterDataW(printer_, const_cast<LPWSTR>(u"RDFSave"), REG_DWORD, reinterpret_cast<LPBYTE>(&old), 4);
        SetItemValue(context_, rdmHidden2Func3, c.rmf);
        SetItemValue(context_, rdmHidden2Func4, c.rdf);
        SetItemValue(context_, rdmHidden2Func5, 0);
        ui_.onDialog(1065, [&](HWND page) { ui_.pressButton(page, IDOK); });
        EXPECT_EQ(RunDialog(1065), IDOK);
        EXPECT_EQ(PrinterDword(u"RMFSave"), c.rmfData);
        EXPECT_EQ(PrinterDword(u"RDFSave"), c.rdfData);
    }
}

// With the disk-limit switch on, the hidden-function dialog closes only
// once a limit is entered; a cancelled limit keeps it open.
TEST_F(JobOptionPageTest, TheDiskLimitIsWrittenOnlyOnceEntered)
{
    SetItemValue(context_, rdmHidden2Func5, 1);
    SetItemValue(context_, rdmDiskSpace, 0xFFFFFFFF);  // not entered
    bool hiddenStayed = false, limitStayed = false;
    ui_.onDialog(1065, [&](HWND page) {
        ui_.onDialog(4029, [&](HWND limit) { ui_.pressButton(limit, IDCANCEL); });
        ui_.pressButton(page, IDOK);
        hiddenStayed = PrinterDword(u"DiskLimit") == -1;
        ui_.onDialog(4029, [&](HWND limit) {
            ui_.pressButton(limit, IDOK);
            limitStayed = GetFocus() == Control(limit, 3110) && PrinterDword(u"DiskLimit") == -1;
            SetItemValue(context_, rdmDiskSpace, 2048);
            ui_.pressButton(limit, IDOK);
        });
        ui_.pressButton(page, IDOK);
    });
    EXPECT_EQ(RunDialog(1065), IDOK);
    EXPECT_TRUE(hiddenStayed);
    EXPECT_TRUE(limitStayed);
    EXPECT_EQ(PrinterDword(u"DiskLimit"), 2048);
}

// ---- the version dialogs ---------------------------------------------------------------------------

TEST_F(JobOptionPageTest, TheVersionDialogShowsTheDummyVersionAndGivesTheRealOneBack)
{
    const std::u16string modelIni = GetModelFilePath(context_);
    SetItemBytes(context_, wdmDriverVersion, "7.60", 5);
    for (const int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        WritePrivateProfileStringW(u"common", u"DummyVersion", u"9.99.123", modelIni.c_str());
        std::u16string shown, read;
        ui_.onDialog(1025, [&](HWND page) {
            shown = ItemTextOf(context_, wdmDriverVersion);
            read = ui_.text(GetDlgItem(page, 2361));
            ui_.pressButton(page, button);
        });
        RunDialog(1025);
        EXPECT_EQ(shown, u"9.99.123");
        // The dialog names the version it shows, not the package's number.
        EXPECT_EQ(read, u"Version 9.99.123");
        EXPECT_EQ(ItemTextOf(context_, wdmDriverVersion), u"7.60");
        EXPECT_EQ(context_->workArea->features.savedDriverVersion[0], 0);
    }
    // The details dialog opened from the version dialog shows the dummy
    // too; however it ends, the version dialog's OK gives the real one back.
    for (const int details : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(details);
        WritePrivateProfileStringW(u"common", u"DummyVersion", u"9.99.123", modelIni.c_str());
        std::u16string inDetails;
        ui_.onDialog(1025, [&](HWND page) {
            ui_.onDialog(4027, [&](HWND inner) {
                inDetails = ItemTextOf(context_, wdmDriverVersion);
                ui_.pressButton(inner, details);
            });
            Click(page, 3312);
            ui_.pressButton(page, IDOK);
        });
        EXPECT_EQ(RunDialog(1025), IDOK);
        EXPECT_EQ(inDetails, u"9.99.123");
        EXPECT_EQ(ItemTextOf(context_, wdmDriverVersion), u"7.60");
        EXPECT_EQ(context_->workArea->features.savedDriverVersion[0], 0);
    }
    // Without a dummy version the dialog shows the version as it is.
    WritePrivateProfileStringW(u"common", u"DummyVersion", nullptr, modelIni.c_str());
    SetItemBytes(context_, wdmDriverVersion, "7.61", 5);
    ui_.onDialog(4027, [&](HWND page) {
        EXPECT_EQ(ItemTextOf(context_, wdmDriverVersion), u"7.61");
        const std::u16string status = ui_.text(GetDlgItem(page, 3086));
        EXPECT_NE(status.find(u"Version 7.61"), std::u16string::npos);
        EXPECT_EQ(status.find(u"7.60"), std::u16string::npos);
        WritePng(page, "version-4027");
        ui_.pressButton(page, IDOK);
    });
    EXPECT_EQ(RunDialog(4027), IDOK);
    EXPECT_EQ(ItemTextOf(context_, wdmDriverVersion), u"7.61");
}

// ---- events and commands ---------------------------------------------------------------------------

TEST_F(JobOptionPageTest, TheHiddenFunctionSpotOpensTheDialogOnlyWhileDefaultsAreEdited)
{
    HWND version = OpenPage(1025);
    PageControlRecord record{Page(1025), Item(1025, 2361)};
    int opened = 0;
    SetItemValue(context_, rdmCallSrc, 0);
    ui_.onDialog(1065, [&](HWND page) {
        ++opened;
        ui_.pressButton(page, IDOK);
    });
    EXPECT_EQ(ui::JobOptionModuleEventUi(context_, 14, &record, nullptr), 1);
    EXPECT_EQ(opened, 0);
    // In defaults mode the dialog opens; its owner is no sheet and takes the
    // sheet's change message as any window does.
    SetItemValue(context_, rdmCallSrc, 1);
    EXPECT_EQ(ui::JobOptionModuleEventUi(context_, 14, &record, nullptr), 1);
    EXPECT_EQ(opened, 1);
    ClosePage(version);
    // Other events are the common hook's.
    std::uint32_t answer = 0;
    EXPECT_EQ(ui::JobOptionModuleEventUi(context_, kModuleEventTrayDetailsWanted, &answer, nullptr), 1);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(ui::JobOptionModuleEventUi(context_, 5000, nullptr, nullptr), 0);
}

TEST_F(JobOptionPageTest, CommandsAndTheRefusedChangeMessage)
{
    SetItemValue(context_, dmCopies, 4);
    SetItemValue(context_, rdmSeparationSheetCycle, 1);
    EXPECT_EQ(ui::JobOptionModuleCommandUi(context_, 901, nullptr), 1);
    EXPECT_EQ(GetItemValue(context_, rdmSeparationSheetCycle), 4u);
    EXPECT_EQ(ui::JobOptionModuleCommandUi(context_, 300, nullptr), 0);
    context_->currentPageId = 0;
    EXPECT_EQ(ui::JobOptionModuleCommandUi(context_, ui::kCommandButtonConflict, nullptr), 1);

    // The refused-change message is consumed on every page, with or without one.
    EXPECT_EQ(ui::HandleJobOptionPageMessage(context_, nullptr, nullptr, ui::kMsgMoveFocus, 0, 0), 1);
    EXPECT_EQ(ui::HandleJobOptionPageMessage(context_, Page(1003), nullptr, ui::kMsgMoveFocus, 9999, 0), 1);

    // On the print method page a user-ID message moves the focus to the user
    // ID; any other empties the method's password and focuses it.
    SetItemValue(context_, rdmPrnMethod, 1);
    HWND page = OpenPage(1019);
    SetItemString(context_, FindItem(context_, rdmJOBPassword), u"1234");
    EXPECT_EQ(ui::HandleJobOptionPageMessage(context_, Page(1019), nullptr, ui::kMsgMoveFocus, 237, 0), 1);
    EXPECT_EQ(GetFocus(), Control(page, 2241));
    EXPECT_EQ(ItemTextOf(context_, rdmJOBPassword), u"1234");
    EXPECT_EQ(ui::HandleJobOptionPageMessage(context_, Page(1019), nullptr, ui::kMsgMoveFocus, 238, 0), 1);
    EXPECT_EQ(GetFocus(), Control(page, 2245));
    EXPECT_EQ(ItemTextOf(context_, rdmJOBPassword), u"");
    ClosePage(page);
}

// ---- authentication --------------------------------------------------------------------------------

TEST_F(JobOptionPageTest, TheAuthenticationPasswordIsConfirmedBeforeThePluginGetsIt)
{
    machine::InstallFile(VEXL_QYRJC32_FILE, u"C:\\WINDOWS\\system32\\QYRJC32.DLL");
    SetItemValue(context_, rdmPrnFuncAuthenticationMode, 1);
    struct Case {
        const char* name;
        std::u16string retyped;  // empty: cancelled
        bool accepted;
    };
    const Case cases[] = {{"differs", u"secreT", false}, {"cancelled", u"", false}, {"matches", u"secret", true}};
    ui_.answerMessageBoxesByDefault(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetItemString(context_, FindItem(context_, wdmAuthenticationUserName), u"ann");
        SetItemString(context_, FindItem(context_, wdmAuthenticationPassword), u"secret");
        const std::size_t boxes = ui_.messageBoxLog().size();
        bool stayed = false;
        ui_.onDialog(4022, [&](HWND page) {
            Retype(4020, 2996, c.retyped);
            if (c.accepted) WritePng(page, "job_options_4022_authentication");
            ui_.pressButton(page, IDOK);
            if (c.accepted) return;
            stayed = ItemTextOf(context_, wdmAuthenticationPassword).empty() && GetFocus() == Control(page, 3006);
            ui_.pressButton(page, IDCANCEL);
        });
        EXPECT_EQ(RunDialog(4022), c.accepted ? IDOK : IDCANCEL);
        const std::vector<std::u16string> shown = BoxesSince(boxes);
        EXPECT_EQ(shown, c.retyped == u"secreT" ? std::vector<std::u16string>{UiString(12013)}
                                                : std::vector<std::u16string>{});
        if (!c.accepted) {
            EXPECT_TRUE(stayed);
        }
    }
    // The confirmed texts went to the job-control plug-in.
    const std::string values = HostText(u"C:\\standin\\QYRJC32\\Office__2nd_floor_.txt");
    EXPECT_NE(values.find("9=t:ann"), std::string::npos) << values;
    EXPECT_NE(values.find("10=t:secret"), std::string::npos) << values;
    EXPECT_EQ(ItemTextOf(context_, wdmChkAuthenticationPassword), u"");
}

TEST_F(JobOptionPageTest, TheNetworkKeyIsConfirmedWhenTheSheetApplies)
{
    SetItemValue(context_, rdmPrnFuncAuthenticationMode, 1);
    SetItemValue(context_, rdmPrnFuncAuthenticationSecureMode, 1);
    HWND page = OpenSheetPage(4019);
    ASSERT_NE(page, nullptr);
    ui_.answerMessageBoxesByDefault(true);
    const struct {
        const char* name;
        std::u16string retyped;
        LONG_PTR result;
    } cases[] = {
        {"differs", u"net2", PSNRET_INVALID_NOCHANGEPAGE},
        {"matches", u"net", PSNRET_NOERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetItemString(context_, FindItem(context_, wdmAuthenticationNetworkKey), u"net");
        // The key's edit had the focus: its confirmation is due at apply.
        ui_.setFocus(Control(page, 2988));
        Retype(4021, 2999, c.retyped);
        EXPECT_EQ(Notify(page, PSN_APPLY), c.result);
        const bool refused = c.result != PSNRET_NOERROR;
        EXPECT_EQ(ItemTextOf(context_, wdmAuthenticationNetworkKey), refused ? u"" : u"net");
        EXPECT_EQ((GetUiFlags(context_) & ui::kUiFlagNetworkKeyDue) != 0, refused);
    }
    // Without a pending confirmation the apply asks nothing.
    EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_NOERROR);
    ClosePage(page);
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

// The tray-name dialog follows the edit that has the focus; the start page
// words its fit check box after the paper region.
TEST_F(JobOptionPageTest, TheTrayNameEditsAndTheFitCheckBoxOfTheDevicePages)
{
    HWND post = OpenSheetPage(1015);
    ASSERT_NE(post, nullptr);
    ui_.setFocus(Control(post, 2193));
    EXPECT_EQ(GetItemOption(context_, wdmPrintPostTrayNo), 1u);
    ui_.setFocus(Control(post, 2197));
    EXPECT_EQ(GetItemOption(context_, wdmPrintPostTrayNo), 3u);
    ui_.setFocus(Control(Frame(post), IDOK));
    EXPECT_EQ(GetItemOption(context_, wdmPrintPostTrayNo), 0u);
    ClosePage(post);

    HWND init = OpenSheetPage(1010);
    ASSERT_NE(init, nullptr);
    InvalidateRect(init, nullptr, TRUE);
    Pump();
    EXPECT_EQ(WindowText(Control(init, 2877)), UiString(IsInchPaperRegion(context_) ? 10101 : 10100));
    ClosePage(init);
}

}  // namespace
}  // namespace vexl::test
