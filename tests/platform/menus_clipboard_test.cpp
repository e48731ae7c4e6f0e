/*
 * Tests the menu layer, the clipboard, and the logs of help calls and beeps. Menu tests copy a
 * test resource DLL into the machine's system folder, load it as a data file, and build menus from
 * its templates. Popup menus never wait for input: a handler set with OnMenu answers one showing
 * with a command id, and every showing goes into MenuLog. ParseMenuTemplate is also run on raw
 * bytes to check that cut, extended and endlessly nested templates are refused. Clipboard tests
 * use no machine, and each test ends by clearing the clipboard and the logs.
 */
#include "platform/clipboard.h"
#include "platform/clipboard_host.h"
#include "platform/menus.h"
#include "platform/menus_host.h"
#include "platform/ui_driver.h"
#include "platform/win32.h"
#include "support/test_machine.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace vexl::test {
namespace {

// The Windows path the test DLL is installed to and loaded from.
constexpr char16_t kTestResources[] = u"C:\\WINDOWS\\system32\\TESTRES.DLL";

class MenuTest : public MachineTest {
protected:
    void SetUp() override
    {
        // Copies the VEXL_TESTRES_FILE file into the machine at kTestResources, so the load below
        // can find it by its Windows path.
        machine::InstallFile(VEXL_TESTRES_FILE, kTestResources);
        // Loaded as a data file, so only its resources are used.
        module_ = LoadLibraryExW(kTestResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override
    {
        // Menu state is reset before the module that supplied the templates is released.
        windows::ResetMenus();
        FreeLibrary(module_);
    }

    HMODULE module_ = nullptr;
};

TEST_F(MenuTest, MenusLoadFromTheirTemplateAndKeepTheirState)
{
    // Resource 200 holds one popup with three items: 201 "&Edit", a separator, and 202, which
    // starts greyed.
    HMENU bar = LoadMenuW(module_, MAKEINTRESOURCEW(200));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));  // a popup has no command
    HMENU popup = GetSubMenu(bar, 0);
    ASSERT_NE(popup, nullptr);
    // For a popup item, the high byte holds the popup's item count (3 << 8), combined with
    // MF_POPUP.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), (3u << 8) | MF_POPUP);
    ASSERT_EQ(GetMenuItemCount(popup), 3);
    EXPECT_EQ(GetMenuItemID(popup, 0), 201u);
    EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION), MF_SEPARATOR);
    WCHAR text[8];
    // Answers 5, the character count of "&Edit" without the terminator, which fits the 8-character
    // buffer.
    EXPECT_EQ(GetMenuStringW(popup, 201, text, 8, MF_BYCOMMAND), 5);
    EXPECT_EQ(std::u16string(text), u"&Edit");

    // By command the submenus are searched; the previous state is answered.
    EXPECT_EQ(EnableMenuItem(bar, 202, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    // EnableMenuItem answers the item's previous state. The call on bar above already enabled 202
    // by searching into the popup.
    EXPECT_EQ(EnableMenuItem(popup, 201, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION), MF_GRAYED);
    // This shows that the earlier change made through bar reached the popup's own item 202.
    EXPECT_EQ(GetMenuState(popup, 202, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(CheckMenuItem(popup, 202, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    // An unknown command and position 3 both answer -1, because the three items sit at positions 0
    // to 2.
    EXPECT_EQ(EnableMenuItem(popup, 999, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(EnableMenuItem(popup, 3, MF_BYPOSITION | MF_GRAYED), -1);

    // Destroying the menu destroys its popups; the handles then answer as invalid.
    EXPECT_TRUE(DestroyMenu(bar));
    // The popup was destroyed with its bar, so its handle is no longer a menu.
    EXPECT_FALSE(IsMenu(popup));
    SetLastError(0);
    EXPECT_EQ(GetMenuItemCount(popup), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    // The second destroy fails because bar's handle is already invalid.
    EXPECT_FALSE(DestroyMenu(bar));

    SetLastError(0);
    // 201 is a command id, not a menu resource, so the load fails.
    EXPECT_EQ(LoadMenuW(module_, MAKEINTRESOURCEW(201)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(MenuTest, WhileItsScriptAnswersAPopupMenuShowsInItsOwnersPicture)
{
    // The handler runs while the menu window exists, so its rectangle and the owner's picture are
    // taken inside it.
    windows::UiDriver driver;
    WNDCLASSW ownerClass{0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"MenuOwner"};
    RegisterClassW(&ownerClass);
    HWND owner = CreateWindowExW(0, u"MenuOwner", u"Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 150,
                                 nullptr, nullptr, nullptr, nullptr);
    // Pumps messages so the owner is painted before the menu appears over it.
    driver.pumpUntilIdle();
    HMENU popup = GetSubMenu(LoadMenuW(module_, MAKEINTRESOURCEW(200)), 0);
    ASSERT_NE(popup, nullptr);
    RECT menuRect{};
    windows::WindowPicture picture;
    // Answers 201. If VEXL_UI_PICTURES is set, the picture is also saved as a PNG.
    windows::OnMenu([&](const windows::MenuShown& shown) {
        EXPECT_NE(shown.window, nullptr);
        menuRect = driver.rect(shown.window);
        picture = driver.picture(owner);
        if (const char* folder = std::getenv("VEXL_UI_PICTURES"))
            driver.writePng(owner, std::filesystem::path(folder) / "popup-menu.png");
        return 201u;
    });
    EXPECT_TRUE(TrackPopupMenu(popup, 0, 150, 120, 0, owner, nullptr));

    // Two rows and a separator at the point asked for, over the owner.
    EXPECT_EQ(menuRect.left, 150);
    EXPECT_EQ(menuRect.top, 120);
    // 50 pixels: a 2-pixel frame at top and bottom, two 19-pixel rows and an 8-pixel separator.
    EXPECT_EQ(menuRect.bottom - menuRect.top, 2 + 19 + 8 + 19 + 2);
    EXPECT_EQ(picture.at(picture.client.x + 50 + 2, picture.client.y + 20 + 1), GetSysColor(COLOR_MENU));
    EXPECT_EQ(picture.at(picture.client.x + 49, picture.client.y + 25), GetSysColor(COLOR_WINDOWFRAME));
    // The window goes with the answer.
    EXPECT_EQ(windows::MenuLog().back().window, nullptr);
    // Once the menu window is gone, only the owner is left at the top level.
    EXPECT_EQ(driver.topWindows(), std::vector<HWND>{owner});
    DestroyWindow(owner);
}

TEST_F(MenuTest, APopupMenuPostsTheCommandItsScriptChooses)
{
    windows::UiDriver driver;
    std::vector<std::string> failures;
    // Failures are collected instead of ending the test, so the unscripted and greyed cases can be
    // counted.
    driver.setFailureHandler([&](const std::string& message) { failures.push_back(message); });
    WNDCLASSW ownerClass{0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"MenuOwner"};
    RegisterClassW(&ownerClass);
    HWND owner = CreateWindowExW(0, u"MenuOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    HMENU popup = GetSubMenu(LoadMenuW(module_, MAKEINTRESOURCEW(200)), 0);
    ASSERT_NE(popup, nullptr);
    // Builds a handler that answers a fixed id. Each OnMenu handler answers one showing only, so
    // one is set before each call.
    auto choose = [](UINT id) { return [id](const windows::MenuShown&) { return id; }; };
    // Removes one WM_COMMAND posted to the owner and answers its wParam, or 0xDEAD if none was
    // posted.
    auto postedCommand = [&]() -> WPARAM {
        MSG msg{};
        return PeekMessageW(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE) ? msg.wParam : 0xDEAD;
    };

    windows::OnMenu(choose(201));
    // Choosing 201 posts WM_COMMAND with the id in the low word and 0 in the high word.
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_RIGHTBUTTON, 30, 40, 0, owner, nullptr));
    EXPECT_EQ(postedCommand(), MAKEWPARAM(201, 0));
    // An answer of 0 means dismissed, so TrackPopupMenu answers FALSE.
    windows::OnMenu(choose(0));
    EXPECT_FALSE(TrackPopupMenu(popup, 0, 0, 0, 0, owner, nullptr));
    windows::OnMenu(choose(201));
    // With TPM_RETURNCMD, the id comes back as the result instead of being posted.
    EXPECT_EQ(TrackPopupMenuEx(popup, TPM_RETURNCMD, 0, 0, owner, nullptr), 201);
    EXPECT_EQ(postedCommand(), 0xDEADu);  // dismissed or returned: nothing posted
    EXPECT_TRUE(failures.empty());

    // A greyed item cannot be chosen, and a menu nobody scripted fails.
    windows::OnMenu(choose(202));
    // The handler picks greyed item 202, which fails. The handler is now used up, so the second
    // call has no script and fails as well.
    EXPECT_FALSE(TrackPopupMenu(popup, 0, 0, 0, 0, owner, nullptr));
    EXPECT_FALSE(TrackPopupMenu(popup, 0, 0, 0, 0, owner, nullptr));
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_EQ(postedCommand(), 0xDEADu);

    const auto& log = windows::MenuLog();
    // Failed showings are logged too: entry 1 is the dismissal, and entry 3 the greyed choice,
    // logged as 0.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].owner, owner);
    EXPECT_EQ(log[0].x, 30);
    EXPECT_EQ(log[0].y, 40);
    ASSERT_EQ(log[0].items.size(), 3u);
    EXPECT_EQ(log[0].items[0].text, u"&Edit");
    EXPECT_EQ(log[0].items[2].flags & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(log[0].chosen, 201u);
    EXPECT_EQ(log[3].chosen, 0u);
}

TEST(MenuTemplate, MalformedTemplatesAreRefused)
{
    // MF_POPUP | MF_END "A", then one item MF_END id 7 "B".
    const std::uint8_t good[] = {0, 0, 0, 0, 0x90, 0, 'A', 0, 0, 0, 0x80, 0, 7, 0, 'B', 0, 0, 0};
    std::vector<windows::MenuItemInfo> items;
    // The template starts with a header of two words, version and offset. An item is a flags word,
    // then an id word for a command item, then its UTF-16 text ending in zero.
    ASSERT_TRUE(windows::ParseMenuTemplate(good, sizeof good, items));
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].popup.size(), 1u);
    EXPECT_EQ(items[0].popup[0].id, 7u);
    EXPECT_EQ(items[0].popup[0].text, u"B");

    // Every shorter length, from 0 up, leaves the header, an item or a terminator unfinished.
    for (std::size_t size = 0; size < sizeof good; ++size)  // every cut is refused
        EXPECT_FALSE(windows::ParseMenuTemplate(good, size, items)) << size;
    // Version 1 marks the extended template format, which this parser refuses.
    const std::uint8_t extended[] = {1, 0, 4, 0, 0, 0, 0, 0};
    EXPECT_FALSE(windows::ParseMenuTemplate(extended, sizeof extended, items));
    // The header offset 0xFF points past the end of the 10 bytes.
    const std::uint8_t offsetOutside[] = {0, 0, 0xFF, 0, 0x80, 0, 1, 0, 0, 0};
    EXPECT_FALSE(windows::ParseMenuTemplate(offsetOutside, sizeof offsetOutside, items));
    // Popups nested without end are refused, not followed down the stack.
    std::vector<std::uint8_t> deep = {0, 0, 0, 0};
    // Adds 40 entries, each a popup flag 0x10 with empty text and no end flag anywhere.
    for (int i = 0; i < 40; ++i) deep.insert(deep.end(), {0x10, 0, 0, 0});
    EXPECT_FALSE(windows::ParseMenuTemplate(deep.data(), deep.size(), items));
}

class ClipboardTest : public ::testing::Test {
protected:
    void TearDown() override { windows::ResetClipboardAndLogs(); }
};

TEST_F(ClipboardTest, TextComesAsUnicodeAndAsAnsiWithItsTerminator)
{
    // Sets the text from the host side, as another program would.
    windows::SetClipboardText(u"12,5 \u00E9");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // Reading requires OpenClipboard first, and the failure is reported through GetLastError.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(ansi, nullptr);
    // Answers 7 bytes: six characters of one byte each in the ANSI form, plus the terminator.
    EXPECT_EQ(GlobalSize(ansi), 7u);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)), "12,5 \xE9");
    GlobalUnlock(ansi);
    HANDLE unicode = GetClipboardData(CF_UNICODETEXT);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(GlobalLock(unicode))), u"12,5 \u00E9");

    // A program's own text replaces what was there, ANSI form included.
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    // Zeroed 6 bytes: memcpy fills 4 with "ab" as two UTF-16 units, and the zeroing leaves the
    // terminator.
    HANDLE mine = GlobalAlloc(GMEM_ZEROINIT, 6);
    std::memcpy(mine, u"ab", 4);
    // On success, SetClipboardData answers the handle it was given.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mine), mine);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(windows::ClipboardText(), u"ab");
    // The clipboard is already closed, so a second close fails.
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(ClipboardTest, OpenFailsWhileSomeoneElseHasIt)
{
    HWND first = reinterpret_cast<HWND>(std::uintptr_t{0x10});
    HWND second = reinterpret_cast<HWND>(std::uintptr_t{0x20});
    ASSERT_TRUE(OpenClipboard(first));
    // The owner that already holds the clipboard may open it again; a different owner is refused.
    EXPECT_TRUE(OpenClipboard(first));
    EXPECT_FALSE(OpenClipboard(second));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseClipboard());
    // While held from the host side, even the last owner cannot open it.
    windows::HoldClipboard(true);
    EXPECT_FALSE(OpenClipboard(first));
    windows::HoldClipboard(false);
    // Once released, the clipboard is free, so a new owner may open it.
    EXPECT_TRUE(OpenClipboard(second));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, HelpAndBeepsAreLogged)
{
    // Pairs of control id and help id, ending with a zero pair. The log keeps the pairs without
    // that terminator.
    const DWORD ids[] = {1001, 5001, 1002, 5002, 0, 0};
    HWND window = reinterpret_cast<HWND>(std::uintptr_t{0x30});
    EXPECT_TRUE(WinHelpW(window, u"TZ16E1.HLP", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(ids)));
    EXPECT_TRUE(WinHelpW(nullptr, u"TZ16E1.HLP", HELP_CONTEXT, 77));
    // Beeps go to their own log, so WinHelpLog still holds only the two help calls.
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    const auto& log = windows::WinHelpLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].window, window);
    EXPECT_EQ(log[0].file, u"TZ16E1.HLP");
    EXPECT_EQ(log[0].helpIds, (std::vector<DWORD>{1001, 5001, 1002, 5002}));
    EXPECT_EQ(log[1].command, HELP_CONTEXT);
    EXPECT_EQ(log[1].data, 77u);
    EXPECT_TRUE(log[1].helpIds.empty());
    EXPECT_EQ(windows::MessageBeepLog(), std::vector<UINT>{MB_ICONEXCLAMATION});
}

}  // namespace
}  // namespace vexl::test
