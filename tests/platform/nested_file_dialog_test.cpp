/*
 * Runs an old-style open-file dialog with a custom template and a hook, three modal dialogs deep
 * under a top-level window. The test checks owner disabling, the active window, and what the hook
 * receives. Level builds each in-memory dialog, and OkCancelProc ends it with the id of the button
 * pressed. RefuseOnceHook records into g_seen, which SetUp clears. Driver callbacks, keyed by
 * caption or template id, act on each dialog once it appears and press its buttons, and the open
 * calls unwind from the innermost outward.
 */
#include "platform/file_dialogs.h"
#include "platform/win32.h"
#include "support/dialog_template.h"
#include "support/test_machine.h"
#include "ui_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vexl::test {
namespace {


// Loaded as a data file only, to supply the file dialog's template resource.
constexpr char16_t kTestResources[] = u"C:\\WINDOWS\\system32\\TESTRES.DLL";

// Ending with the pressed button's id makes DialogBoxIndirectParamW return IDOK when OK is
// pressed. Every message other than the two buttons gets default handling.
INT_PTR OkCancelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// 0x80 is the predefined button class ordinal of dialog templates; sizes are in dialog units.
DialogTemplateWriter Level(std::u16string caption)
{
    DialogTemplateWriter t(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION, 10, 10, 160, 80, std::move(caption));
    t.item(0x80, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 20, 50, 50, 14, IDOK, u"OK");
    t.item(0x80, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 80, 50, 50, 14, IDCANCEL, u"Cancel");
    return t;
}

// What the hook of the innermost file dialog saw.
struct HookSeen {
    HWND dialog = nullptr;
    HWND ownerAtInit = nullptr;
    LPARAM custom = 0;
    std::vector<std::u16string> names;  // edt1 at each IDOK
};
// Global because the hook is a plain function with no context but lCustData.
HookSeen g_seen;

// Refuses the first name it is given (the dialog stays), takes the next.
UINT_PTR RefuseOnceHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        g_seen.dialog = dialog;
        g_seen.ownerAtInit = GetWindow(dialog, GW_OWNER);
        // At WM_INITDIALOG, lParam points to the OPENFILENAMEW passed to GetOpenFileNameW.
        g_seen.custom = reinterpret_cast<const OPENFILENAMEW*>(lParam)->lCustData;
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        WCHAR name[260] = {};
        GetDlgItemTextW(dialog, edt1, name, 260);
        g_seen.names.emplace_back(name);
        // After the first IDOK the list holds one name, so the hook returns 1 and the dialog
        // stays; after the second it returns 0 and the name is accepted.
        return g_seen.names.size() == 1 ? 1 : 0;
    }
    return 0;
}

class NestedFileDialog : public UiTest {
protected:
    void SetUp() override
    {
        machine::InstallFile(VEXL_TESTRES_FILE, kTestResources);
        resources_ = LoadLibraryExW(kTestResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources_, nullptr);
        std::filesystem::create_directories(machine_.host(u"C:\\data"));
        // The files exist so that the dialog can accept the typed names; their content does not
        // matter.
        for (const char16_t* name : {u"C:\\data\\bad.rcm", u"C:\\data\\good.rcm"}) std::ofstream(machine_.host(name)) << "x";
        g_seen = {};
    }
    void TearDown() override { FreeLibrary(resources_); }

    TestMachine machine_;
    HMODULE resources_ = nullptr;
};

// A sheet's page opens a dialog, which opens another, which opens a third,
// which opens the old-style file dialog with its hook: every owner on the
// way is disabled while the one above it runs, the active window follows
// the innermost, and each level gives the activation back as it closes.
TEST_F(NestedFileDialog, AFileDialogRunsWithItsHookFourDialogsDeep)
{
    // The sheet is the outermost owner and the first entry of chain.
    HWND sheet = CreateWindowExW(0, u"Recorder", u"Sheet", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    driver.pumpUntilIdle();
    std::vector<HWND> chain{sheet};
    WCHAR file[260] = {};
    BOOL chosen = FALSE;

    // The std::function lets the lambda call itself. Each call registers a handler for its caption
    // and then runs the modal loop. The handler opens the next level, or the file dialog at depth
    // 3, and then presses OK.
    std::function<void(HWND, int)> open = [&](HWND owner, int depth) {
        // Depth stays at 3 or less, so a single digit gives "Level 1" to "Level 3".
        const std::u16string caption = u"Level " + std::u16string(1, static_cast<char16_t>(u'0' + depth));
        auto form = Level(caption);
        driver.onDialogCaption(caption, [&, depth](HWND dialog) {
            chain.push_back(dialog);
            // Every window before the dialog just pushed must be disabled; the dialog itself is
            // left out by i + 1.
            for (std::size_t i = 0; i + 1 < chain.size(); ++i) EXPECT_FALSE(IsWindowEnabled(chain[i]));
            if (depth < 3) {
                open(dialog, depth + 1);
            } else {
                OPENFILENAMEW ofn{};
                ofn.lStructSize = sizeof(ofn);
                ofn.hwndOwner = dialog;
                ofn.hInstance = resources_;
                // The literal's own terminator ends the filter list after the embedded nulls.
                ofn.lpstrFilter = u"Profiles (*.rcm)\0*.rcm\0";
                ofn.nFilterIndex = 1;
                ofn.lpstrFile = file;
                ofn.nMaxFile = 260;
                ofn.lpstrInitialDir = u"C:\\data";
                ofn.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
                ofn.lpfnHook = RefuseOnceHook;
                ofn.lCustData = 77;
                // Used together with hInstance and OFN_ENABLETEMPLATE to take the dialog's
                // template from the resource library.
                ofn.lpTemplateName = MAKEINTRESOURCEW(4003);
                driver.onDialog(4003, [&](HWND fileDialog) {
                    EXPECT_EQ(GetActiveWindow(), fileDialog);
                    EXPECT_FALSE(IsWindowEnabled(dialog));
                    SetDlgItemTextW(fileDialog, edt1, u"bad.rcm");
                    driver.pressButton(fileDialog, IDOK);
                    // Pumped so that the hook's refusal has been handled before the window is
                    // checked.
                    driver.pumpUntilIdle();
                    EXPECT_TRUE(IsWindow(fileDialog));  // the hook kept it open
                    SetDlgItemTextW(fileDialog, edt1, u"good.rcm");
                    driver.pressButton(fileDialog, IDOK);
                });
                // The result is nonzero only after good.rcm is accepted; file then holds the full
                // path, taken from the initial folder.
                chosen = GetOpenFileNameW(&ofn);
                EXPECT_TRUE(IsWindowEnabled(dialog));
            }
            // Reached once everything inside this level has closed, so activation must have
            // returned here.
            EXPECT_EQ(GetActiveWindow(), dialog);
            driver.pressButton(dialog, IDOK);
        });
        // A null instance is used because the template is in memory.
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, form.get(), owner, OkCancelProc, 0), IDOK);
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetActiveWindow(), owner);
    };
    open(sheet, 1);

    EXPECT_TRUE(chosen);
    EXPECT_EQ(std::u16string(file), u"C:\\data\\good.rcm");
    // The hook saw the innermost Level dialog as its owner.
    EXPECT_EQ(g_seen.ownerAtInit, chain.back());
    EXPECT_EQ(g_seen.custom, 77);
    EXPECT_EQ(g_seen.names, (std::vector<std::u16string>{u"bad.rcm", u"good.rcm"}));
    EXPECT_EQ(chain.size(), 4u);
    // Every dialog is gone and only the sheet remains a top-level window.
    EXPECT_EQ(driver.topWindows(), (std::vector<HWND>{sheet}));
}

}  // namespace
}  // namespace vexl::test
