// What the job text edits and the job dialogs ask of the window system: a
// paste reaches a subclassed edit as WM_PASTE, where its procedure reads the
// clipboard's ANSI text and may refuse it before the edit pastes; and the
// property sheet messages sent to a dialog that is no sheet are answered as
// any unknown message, with the dialog's owner as its parent.
#include "platform/clipboard.h"
#include "platform/clipboard_host.h"
#include "platform/kernel.h"
#include "platform/property_sheets.h"
#include "support/dialog_template.h"
#include "ui_fixture.h"

#include <cstring>
#include <string>

namespace vexl::test {
namespace {

class PasteTest : public UiTest {
protected:
    void TearDown() override { windows::ResetClipboardAndLogs(); }
};

WNDPROC g_editProc = nullptr;
std::string g_seen;     // the ANSI bytes the subclass read, terminator included
SIZE_T g_seenSize = 0;  // what GlobalSize answered

// Refuses a paste whose ANSI text holds a double quote.
LRESULT RefusingEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PASTE && OpenClipboard(nullptr)) {
        bool refuse = false;
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            g_seenSize = GlobalSize(data);
            const auto* text = static_cast<const char*>(GlobalLock(data));
            g_seen.assign(text, g_seenSize);
            refuse = std::strchr(text, '"') != nullptr;
            GlobalUnlock(data);
        }
        CloseClipboard();
        if (refuse) return 0;
    }
    return CallWindowProcW(g_editProc, window, message, wParam, lParam);
}

TEST_F(PasteTest, APasteGoesThroughTheSubclassWhichMayRefuseIt)
{
    HWND top = topLevel();
    HWND edit = child(top, u"Edit", ES_AUTOHSCROLL, 10, 10, 200, 20, 2423);
    driver.pumpUntilIdle();
    g_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefusingEditProc)));
    ASSERT_NE(g_editProc, nullptr);

    // The ANSI text is made from the Unicode text through the code page, its
    // terminator counted.
    driver.paste(edit, u"caf\u00e9");
    EXPECT_EQ(g_seen, std::string("caf\xE9", 5));
    EXPECT_EQ(g_seenSize, 5u);
    EXPECT_EQ(driver.text(edit), u"caf\u00e9");
    EXPECT_EQ(notifications(top, 2423), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));

    SetWindowTextW(edit, u"");
    driver.paste(edit, u"say \"hi\"");
    EXPECT_EQ(driver.text(edit), u"");

    // With the clipboard held open elsewhere nothing is read and nothing pasted.
    g_seen.clear();
    windows::SetClipboardText(u"held");
    windows::HoldClipboard(true);
    SendMessageW(edit, WM_PASTE, 0, 0);
    windows::HoldClipboard(false);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(driver.text(edit), u"");
}

INT_PTR PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(PasteTest, SheetMessagesToADialogThatIsNoSheetAreAnsweredAsUnknown)
{
    HWND owner = topLevel();
    DialogTemplateWriter plain(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 120, 60, u"Version");
    HWND dialog = CreateDialogIndirectParamW(nullptr, plain.get(), owner, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND inner = CreateDialogIndirectParamW(nullptr, plain.get(), dialog, PlainDialogProc, 0);
    ASSERT_NE(inner, nullptr);
    driver.pumpUntilIdle();

    // A dialog opened from a modal page has that page, not a sheet, as its parent.
    EXPECT_EQ(GetParent(inner), dialog);
    EXPECT_EQ(SendMessageW(dialog, PSM_GETCURRENTPAGEHWND, 0, 0), 0);
    EXPECT_EQ(SendMessageW(dialog, PSM_CHANGED, reinterpret_cast<WPARAM>(inner), 0), 0);
    EXPECT_EQ(SendMessageW(dialog, PSM_UNCHANGED, reinterpret_cast<WPARAM>(inner), 0), 0);
    EXPECT_TRUE(IsWindow(dialog));
    DestroyWindow(inner);
    DestroyWindow(dialog);
}

}  // namespace
}  // namespace vexl::test
