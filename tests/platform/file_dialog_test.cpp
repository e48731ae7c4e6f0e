/*
 * Drives the emulated open and save common dialogs through a fixture that loads a resource library
 * holding dialog template 4003, writes a small folder of files on the test machine and fills one
 * OPENFILENAMEW per test. Each test registers a callback with driver.onDialog, or driver.onIdle
 * for the plain dialog, before calling GetOpenFileNameW or GetSaveFileNameW. The callback
 * therefore runs while the modal dialog is up, and it ends the dialog by pressing OK or Cancel.
 * The hook procedure records into the global g_hook, which SetUp resets so every test starts with
 * fresh counts. Results are then read back from file_ and from the offsets in the structure.
 */
#include "platform/file_dialogs.h"
#include "platform/win32.h"
#include "support/test_machine.h"
#include "ui_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

// Emulated path where SetUp installs the resource file; loading it from there as a data file gives
// the module handle used as hInstance for the template lookup.
constexpr char16_t kTestResources[] = u"C:\\WINDOWS\\system32\\TESTRES.DLL";
// Pairs of display text and pattern, each ended by a NUL, with the literal's own terminator
// closing the list; nFilterIndex 1 picks the first pair, so only .ini files are listed at first.
constexpr WCHAR kFilter[] = u"Settings (*.ini)\0*.ini\0Text (*.txt)\0*.txt\0";

// Global because the hook is a plain function with no context argument; SetUp resets it before
// each test.
struct HookLog {
    // The lParam of WM_INITDIALOG, which the first test expects to be the address of the caller's
    // ofn_.
    OPENFILENAMEW* initParam = nullptr;
    // When true, the hook claims OK by returning nonzero and the dialog stays open.
    bool keepOpenOnOk = false;
    // Counts every OK that reaches the hook, including a wildcard entry that the dialog keeps open
    // on its own.
    int okSeen = 0;
};
HookLog g_hook;

UINT_PTR Hook(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) g_hook.initParam = reinterpret_cast<OPENFILENAMEW*>(lParam);
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        ++g_hook.okSeen;
        // A nonzero return tells the dialog the hook handled the command, so it skips its own OK
        // handling; zero lets that handling go on and close the dialog.
        return g_hook.keepOpenOnOk ? 1 : 0;
    }
    return 0;
}

class FileDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        // The file must be installed before LoadLibraryExW can find it at the emulated path.
        machine::InstallFile(VEXL_TESTRES_FILE, kTestResources);
        resources_ = LoadLibraryExW(kTestResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources_, nullptr);
        // Only the names of the three files matter to the tests; their single byte of content is
        // never checked.
        std::filesystem::create_directories(machine_.host(u"C:\\data"));
        for (const char16_t* name : {u"C:\\data\\a.ini", u"C:\\data\\long name.ini", u"C:\\data\\notes.txt"})
            std::ofstream(machine_.host(name)) << "x";
        // Clears the previous test's hook record, including a keepOpenOnOk left set.
        g_hook = {};
        ofn_.lStructSize = sizeof(ofn_);
        ofn_.hInstance = resources_;
        ofn_.lpstrFilter = kFilter;
        ofn_.nFilterIndex = 1;
        ofn_.lpstrFile = file_;
        // Matches file_'s 260 elements; the third test lowers it to force the buffer-too-small
        // error.
        ofn_.nMaxFile = 260;
        ofn_.lpstrInitialDir = u"C:\\data";
        // The template flag makes the dialog come from hInstance and lpTemplateName, and the hook
        // flag makes it call lpfnHook.
        ofn_.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
        ofn_.lpfnHook = Hook;
        ofn_.lpTemplateName = MAKEINTRESOURCEW(4003);
    }
    void TearDown() override { FreeLibrary(resources_); }

    // Types the name into edt1 and presses OK.
    void Enter(HWND dialog, const char16_t* name)
    {
        SetDlgItemTextW(dialog, edt1, name);
        driver.pressButton(dialog, IDOK);
        // Lets the dialog finish handling OK, and refill its lists after a wildcard, before the
        // caller inspects it.
        driver.pumpUntilIdle();
    }

    TestMachine machine_;
    HMODULE resources_ = nullptr;
    // Starts all zero, so the dialog opens with no name preset.
    WCHAR file_[260] = {};
    OPENFILENAMEW ofn_{};
};

TEST_F(FileDialogTest, TheTemplateDialogFiltersOpensAndAnswersThePath)
{
    driver.onDialog(4003, [&](HWND dialog) {
        EXPECT_EQ(g_hook.initParam, &ofn_);
        // The folder list holds the path down to the initial folder, one row per level.
        EXPECT_EQ(driver.rowTexts(GetDlgItem(dialog, lst2)), (std::vector<std::u16string>{u"C:\\", u"data"}));
        EXPECT_EQ(driver.rowTexts(GetDlgItem(dialog, cmb1)),
                  (std::vector<std::u16string>{u"Settings (*.ini)", u"Text (*.txt)"}));
        // With the first filter, notes.txt is left out.
        EXPECT_EQ(driver.rowTexts(GetDlgItem(dialog, lst1)), (std::vector<std::u16string>{u"a.ini", u"long name.ini"}));
        Enter(dialog, u"*.txt");  // a wildcard filters and the dialog stays
        EXPECT_EQ(driver.rowTexts(GetDlgItem(dialog, lst1)), std::vector<std::u16string>{u"notes.txt"});
        g_hook.keepOpenOnOk = true;  // the hook's own OK keeps it open too
        Enter(dialog, u"a.ini");
        // The hook's nonzero answer kept the dialog alive.
        ASSERT_TRUE(IsWindow(dialog));
        g_hook.keepOpenOnOk = false;
        Enter(dialog, u"a.ini");
    });
    // Returns only after the callback's last Enter closed the dialog with OK.
    ASSERT_TRUE(GetOpenFileNameW(&ofn_));
    EXPECT_EQ(std::u16string(file_), u"C:\\data\\a.ini");
    // Offset of the name in "C:\data\a.ini": indexes 0 to 7 hold "C:\data\", so the name begins at
    // 8, and the extension after the dot at index 9 begins at 10.
    EXPECT_EQ(ofn_.nFileOffset, 8);
    EXPECT_EQ(ofn_.nFileExtension, 10);
    // Three OK presses: the wildcard, the one the hook kept open and the final one.
    EXPECT_EQ(g_hook.okSeen, 3);
}

// The folder list shows the path down to the current folder, then the
// folders inside it (the list sorts, the path keeps its order), each row
// drawn with its folder sign; the text above
// names the folder and the drive box its drive. A double click on an inner
// folder opens it.
TEST_F(FileDialogTest, TheFolderListShowsThePathAndTheFoldersInsideAndOpensThem)
{
    // Created in reverse order so that the sorted rows differ from creation order.
    for (const char16_t* name : {u"C:\\data\\beta", u"C:\\data\\alpha"})
        std::filesystem::create_directories(machine_.host(name));
    std::ofstream(machine_.host(u"C:\\data\\alpha\\b.ini")) << "x";
    driver.onDialog(4003, [&](HWND dialog) {
        HWND folders = GetDlgItem(dialog, lst2);
        EXPECT_EQ(driver.rowTexts(folders), (std::vector<std::u16string>{u"C:\\", u"data", u"alpha", u"beta"}));
        // The selected row is the current folder, data, at depth one.
        EXPECT_EQ(driver.cursel(folders), 1);
        EXPECT_EQ(driver.text(GetDlgItem(dialog, stc1)), u"C:\\data");
        // Lets the list finish painting before its pixels are read.
        driver.pumpUntilIdle();
        const COLORREF sign = RGB(240, 200, 80);
        // Scans the first 40 pixels of a row's midline for the sign colour and returns its offset
        // from the row's left edge, or -1 if absent.
        const auto signAt = [&](int row) {
            RECT rect{};
            SendMessageW(folders, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
            for (int x = rect.left; x < rect.left + 40; ++x)
                if (driver.pixel(folders, x, (rect.top + rect.bottom) / 2) == sign) return x - rect.left;
            return -1;
        };
        EXPECT_GE(signAt(0), 0);
        EXPECT_GT(signAt(1), signAt(0));  // indented by its depth
        EXPECT_GT(signAt(2), signAt(1));
        EXPECT_EQ(signAt(3), signAt(2));
        bool driveDrawn = false;
        // The drive box is checked through the text it drew, as it has no readable row text of its
        // own here.
        for (const gdi::TextOp& op : driver.textOps(GetDlgItem(dialog, cmb2))) driveDrawn |= op.text == u"C:";
        EXPECT_TRUE(driveDrawn);

        RECT row{};
        SendMessageW(folders, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
        // Row 2 is alpha; x 30 lies inside the row, past its sign.
        driver.doubleClick(folders, row.left + 30, (row.top + row.bottom) / 2);
        driver.pumpUntilIdle();
        // beta is gone: the rows after the path are only the folders inside alpha, which has none.
        EXPECT_EQ(driver.rowTexts(folders), (std::vector<std::u16string>{u"C:\\", u"data", u"alpha"}));
        EXPECT_EQ(driver.text(GetDlgItem(dialog, stc1)), u"C:\\data\\alpha");
        EXPECT_EQ(driver.rowTexts(GetDlgItem(dialog, lst1)), std::vector<std::u16string>{u"b.ini"});
        Enter(dialog, u"b.ini");
    });
    ASSERT_TRUE(GetOpenFileNameW(&ofn_));
    EXPECT_EQ(std::u16string(file_), u"C:\\data\\alpha\\b.ini");
}

TEST_F(FileDialogTest, ListsShortBuffersAndMissingTemplates)
{
    // Several names in the old style: the folder, then each name after a blank;
    // short names leave the blank out of a name.
    ofn_.Flags |= OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES;
    driver.onDialog(4003, [&](HWND dialog) {
        // OFN_NOLONGNAMES shows each file by its short upper-case name, so "long name.ini" has no
        // blank in its row.
        EXPECT_EQ(driver.rowTexts(GetDlgItem(dialog, lst1)), (std::vector<std::u16string>{u"A.INI", u"LONGNA~1.INI"}));
        Enter(dialog, u"A.INI LONGNA~1.INI");
    });
    ASSERT_TRUE(GetOpenFileNameW(&ofn_));
    // The old multi-select form: the folder, then each name after a single blank, all in one
    // string.
    EXPECT_EQ(std::u16string(file_), u"C:\\data A.INI LONGNA~1.INI");
    // Index 7 of "C:\data A.INI ..." is the blank, so the first name begins at 8.
    EXPECT_EQ(ofn_.nFileOffset, 8);
    EXPECT_EQ(file_[ofn_.nFileOffset - 1], u' ');

    ofn_.Flags &= ~(OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES);
    // "C:\data\a.ini" is 13 characters plus its terminator, 14 in all, more than 8.
    ofn_.nMaxFile = 8;
    driver.onDialog(4003, [&](HWND dialog) { Enter(dialog, u"a.ini"); });
    // The save dialog also rejects the short buffer and returns false.
    EXPECT_FALSE(GetSaveFileNameW(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(file_[0], 14);  // the size it needs

    ofn_.nMaxFile = 260;
    // Cancel makes the call return false with no extended error, unlike the failures around it.
    driver.onDialog(4003, [&](HWND dialog) { driver.pressButton(dialog, IDCANCEL); });
    EXPECT_FALSE(GetOpenFileNameW(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    // No dialog opens here, so no callback is registered.
    ofn_.lpTemplateName = MAKEINTRESOURCEW(4999);
    EXPECT_FALSE(GetOpenFileNameW(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
}

// A dialog without a template of the caller's is the system's own: its
// caption, label and buttons are written in the language of the machine's
// locale.
TEST_F(FileDialogTest, ThePlainDialogSpeaksTheMachinesLanguage)
{
    struct Case {
        LCID locale;
        bool save;
        std::u16string caption, label, ok, cancel;
    };
    const Case cases[] = {
        {0x0409, false, u"Open", u"File &name:", u"OK", u"Cancel"},
        {0x0409, true, u"Save As", u"File &name:", u"Save", u"Cancel"},
        {0x0407, false, u"\u00D6ffnen", u"Datei&name:", u"OK", u"Abbrechen"},
        {0x0407, true, u"Speichern unter", u"Datei&name:", u"Speichern", u"Abbrechen"},
    };
    // Clearing the flags removes both the template and the hook, so the system's own dialog is
    // shown.
    ofn_.Flags = 0;
    ofn_.lpstrTitle = nullptr;
    for (const Case& c : cases) {
        // Labels each failure with the locale number and the dialog kind.
        SCOPED_TRACE(std::to_string(c.locale) + (c.save ? " save" : " open"));
        machine::Profile profile = machine::LoadProfile();
        profile.locale = c.locale;
        // The profile is saved before each call, so each dialog reads that case's locale.
        machine::SaveProfile(profile);
        bool shown = false;
        driver.onIdle([&] {
            const std::vector<HWND> windows = driver.topWindows();
            ASSERT_FALSE(windows.empty());
            // Without a template of the caller's there is no id to match with onDialog; the first
            // top-level window is taken as the dialog.
            const HWND dialog = windows.front();
            shown = true;
            EXPECT_EQ(driver.text(dialog), c.caption);
            std::vector<std::u16string> texts;
            for (HWND item : driver.children(dialog)) texts.push_back(driver.text(item));
            // The label has no fixed control id here, so every child's text is searched for it.
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.label), texts.end());
            EXPECT_EQ(driver.text(GetDlgItem(dialog, IDOK)), c.ok);
            EXPECT_EQ(driver.text(GetDlgItem(dialog, IDCANCEL)), c.cancel);
            // Cancel makes each call return false, which the check below expects for both kinds.
            driver.pressButton(dialog, IDCANCEL);
        });
        EXPECT_FALSE(c.save ? GetSaveFileNameW(&ofn_) : GetOpenFileNameW(&ofn_));
        // Guards against the checks being skipped because the idle callback never ran.
        EXPECT_TRUE(shown);
    }
}

}  // namespace
}  // namespace vexl::test
