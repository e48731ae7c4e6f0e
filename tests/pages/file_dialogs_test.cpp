// The file pages on the package printer: the kind a page's flags name, its
// filters, the prepared dialog, and the folder remembered per kind.
#include "ui/pages/file_dialogs.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/osinfo.h"
#include "platform/files.h"
#include "platform/ui_driver.h"
#include "support/test_machine.h"
#include "ui/pages/choice_rows.h"
#include "ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

PageDesc Page(std::uint16_t id, std::uint16_t flags)
{
    PageDesc page{};
    page.pageId = id;
    page.sheetMask = flags;
    return page;
}

TEST(FileDialogPages, TheFlagsNameTheKindItsFilterAndItsFolderKey)
{
    struct Case {
        std::uint16_t pageId;
        std::uint16_t flags;
        BOOL fileDialog;
        std::u16string filter;
        const char16_t* key;
    };
    const Case cases[] = {
        {4001, 0x100, TRUE, u"*.rst", u"OpenFilePath"},
        {4002, 0x200, TRUE, u"*.rst", u"SaveFilePath"},
        {4003, 0x4400, TRUE, u"*.rcm", u"RefFile2Path"},
        {4003, 0x400, TRUE, u"*.bmp", u"RefFilePath"},
        {4007, 0x800, TRUE, u"*.rpo", nullptr},
        {4008, 0x1000, TRUE, u"*.rpo", u"RporefPath"},
        {4009, 0x2000, TRUE, u"*.rst", u"RstSavePath"},
        {4010, 0x8000, TRUE, u"*.rst", nullptr},
        {4011, 0x4000, FALSE, u"*.rcm", nullptr},  // 0x4000 alone is no file page
        {1037, 0x4, FALSE, u"*.rpo", nullptr},     // the overlay page filters by its extension
        {1002, 0x1, FALSE, u"*.rst", nullptr},
    };
    for (const Case& c : cases) {
        const PageDesc page = Page(c.pageId, c.flags);
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(ui::IsFileDialogPage(&page), c.fileDialog);
        EXPECT_EQ(ui::IsNotFileDialogPage(&page), !c.fileDialog);
        EXPECT_EQ(std::u16string(ui::DefaultFileFilter(&page)), c.filter);
        const WCHAR* key = ui::RememberedFolderKey(&page);
        if (c.key == nullptr)
            EXPECT_EQ(key, nullptr);
        else
            EXPECT_EQ(std::u16string(key ? key : u""), c.key);
    }
}

TEST(FileDialogPages, AChosenFileMatchesTheDefaultExtensionInEitherCase)
{
    const PageDesc settings = Page(4002, 0x200);
    const PageDesc profiles = Page(4003, 0x4400);  // no dialog window: the first filter row
    const struct {
        const PageDesc* page;
        const char16_t* tail;
        BOOL matches;
    } cases[] = {
        {&settings, u".rst", TRUE}, {&settings, u".RST", TRUE}, {&settings, u".Rst", TRUE},
        {&settings, u".rSt", TRUE}, {&settings, u".rsd", FALSE}, {&settings, u"xrst", FALSE},
        {&settings, u".rs", FALSE}, {&settings, nullptr, FALSE}, {&profiles, u".RCM", TRUE},
        {&profiles, u".icm", FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail ? std::string(c.tail, c.tail + std::char_traits<char16_t>::length(c.tail)) : "null");
        EXPECT_EQ(ui::MatchesDefaultExtension(c.page, c.tail), c.matches);
    }
}

class FileDialogTest : public UiContextTest {
protected:
    void SetUp() override
    {
        UiContextTest::SetUp();
        driver_.setFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
        machine::InstallFile(VEXL_TESTRES_FILE, kTestResources);
        resources_ = LoadLibraryExW(kTestResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources_, nullptr);
        for (const char16_t* name : {u"C:\\x.rst", u"C:\\a\\b\\x.rst", u"C:\\o\\form.rpo"})
            machine::WriteFile(name, "x");
    }
    void TearDown() override
    {
        FreeLibrary(resources_);
        UiContextTest::TearDown();
    }

    std::u16string Remembered(const char16_t* key)
    {
        return ui::ReadPrinterIniText(context_, key, 261);
    }

    // Prepares the page's dialog and runs it on the classic template of the
    // test resources, where the user types name and presses OK.
    BOOL Choose(PageDesc& page, const char16_t* folder, const char16_t* name)
    {
        block_ = ui::FileDialogBlock{};
        ui::PrepareFileDialog(context_, &page, &block_.dialog);
        block_.dialog.lStructSize = sizeof(OPENFILENAMEW);
        block_.dialog.hInstance = resources_;
        block_.dialog.lpTemplateName = MAKEINTRESOURCEW(4003);
        block_.dialog.Flags &= ~OFN_ENABLEHOOK;
        block_.dialog.lpstrInitialDir = folder;
        driver_.onDialog(4003, [&](HWND dialog) {
            if (name == nullptr) {
                driver_.pressButton(dialog, IDCANCEL);
                return;
            }
            SetDlgItemTextW(dialog, edt1, name);
            driver_.pressButton(dialog, IDOK);
        });
        return ui::RunFileDialog(context_, &page, &block_.dialog, nullptr);
    }

    static constexpr char16_t kTestResources[] = u"C:\\WINDOWS\\system32\\TESTRES.DLL";
    windows::UiDriver driver_;
    HMODULE resources_ = nullptr;
    ui::FileDialogBlock block_{};
};

TEST_F(FileDialogTest, PreparesFlagsTitleFilterInitialFileAndFolderByKind)
{
    PageDesc open = Page(4001, 0x100);
    ui::PrepareFileDialog(context_, &open, &block_.dialog);
    EXPECT_EQ(block_.dialog.Flags, 0x40264u);
    EXPECT_EQ(block_.dialog.lpstrFile, block_.fileName);
    EXPECT_EQ(block_.dialog.nMaxFile, 1025u);
    EXPECT_EQ(std::u16string(block_.fileName), u"*.rst");
    EXPECT_EQ(std::u16string(block_.title), ui::LoadUiText(context_, 5002));
    // The filter: name, pattern, and the end of the list; a missing name
    // string is replaced by the pattern, so the list does not end early.
    std::u16string name = ui::LoadUiText(context_, 376);
    if (name.empty()) name = u"*.rst";
    EXPECT_EQ(std::u16string(block_.filter), name);
    EXPECT_EQ(std::u16string(block_.filter + name.size() + 1), u"*.rst");
    EXPECT_EQ(block_.filter[name.size() + 7], 0);
    // Nothing remembered: the documents folder on Vista or later, else the system folder.
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_FALSE(std::u16string(block_.initialFolder).empty());
    if (!IsVistaOrLater()) {
        EXPECT_EQ(std::u16string(block_.initialFolder), system);
    }

    // A remembered folder is where the next dialog of the kind starts.
    ui::WritePrinterIniText(context_, u"SaveFilePath", u"C:\\a\\b");
    PageDesc save = Page(4002, 0x200);
    block_ = ui::FileDialogBlock{};
    ui::PrepareFileDialog(context_, &save, &block_.dialog);
    EXPECT_EQ(block_.dialog.Flags, 0x64u);
    EXPECT_EQ(std::u16string(block_.initialFolder), u"C:\\a\\b");

    // The colour-profile kind offers two filters.
    PageDesc profiles = Page(4003, 0x4400);
    block_ = ui::FileDialogBlock{};
    ui::PrepareFileDialog(context_, &profiles, &block_.dialog);
    std::vector<std::u16string> parts;
    for (const WCHAR* at = block_.filter; *at != 0; at += std::u16string_view(at).size() + 1) parts.push_back(at);
    const auto nameOr = [&](std::uint32_t id, const char16_t* pattern) {
        const std::u16string text = ui::LoadUiText(context_, id);
        return text.empty() ? std::u16string(pattern) : text;
    };
    EXPECT_EQ(parts, (std::vector<std::u16string>{nameOr(918, u"*.rcm"), u"*.rcm", nameOr(920, u"*.*"), u"*.*"}));
    EXPECT_EQ(std::u16string(block_.fileName), u"*.rcm");
}

TEST_F(FileDialogTest, AChosenFileRemembersItsFolderAndADriveRootKeepsItsBackslash)
{
    PageDesc save = Page(4009, 0x2000);
    ASSERT_TRUE(Choose(save, u"C:\\", u"x.rst"));
    EXPECT_EQ(Remembered(u"RstSavePath"), u"C:\\");
    EXPECT_EQ(std::u16string(ui::GetLastFilePath(context_)), u"C:\\x.rst");
    EXPECT_EQ(ui::GetLastFileNameOffset(context_), 3);

    ASSERT_TRUE(Choose(save, u"C:\\a\\b", u"x.rst"));
    EXPECT_EQ(Remembered(u"RstSavePath"), u"C:\\a\\b");

    // Several files of the open page: the folder comes before the names.
    PageDesc open = Page(4001, 0x100);
    ASSERT_TRUE(Choose(open, u"C:\\a\\b", u"x.rst"));
    EXPECT_EQ(Remembered(u"OpenFilePath"), u"C:\\a\\b");

    // Cancel remembers nothing.
    ui::WritePrinterIniText(context_, u"OpenFilePath", u"C:\\o");
    EXPECT_FALSE(Choose(open, u"C:\\a\\b", nullptr));
    EXPECT_EQ(Remembered(u"OpenFilePath"), u"C:\\o");
}

TEST_F(FileDialogTest, TheOverlayKindStoresItsPathAndStartsThereButRemembersNoFolder)
{
    PageDesc overlay = Page(4007, 0x800);
    ASSERT_TRUE(Choose(overlay, u"C:\\o", u"form.rpo"));
    WCHAR stored[600] = {};
    GetItemString(context_, FindItem(context_, wdmOvlPath), stored, 600);
    EXPECT_EQ(std::u16string(stored), u"C:\\o\\form.rpo");
    for (const char16_t* key : {u"OpenFilePath", u"SaveFilePath", u"RefFilePath", u"RporefPath", u"RstSavePath"})
        EXPECT_EQ(Remembered(key), u"");

    block_ = ui::FileDialogBlock{};
    ui::PrepareFileDialog(context_, &overlay, &block_.dialog);
    EXPECT_EQ(std::u16string(block_.fileName), u"C:\\o\\form.rpo");
    EXPECT_EQ(std::u16string(block_.initialFolder), u"C:\\o");
    EXPECT_EQ(std::u16string(block_.title), ui::LoadUiText(context_, 5008));
}

// A file the settings hold by its path (the overlay here) whose name has
// letters the machine's code page lacks is refused with a word: the path
// held before stays, and nothing is remembered.
TEST_F(FileDialogTest, AFileWhosePathTheSettingCannotHoldIsRefused)
{
    machine::WriteFile(u"C:\\o\\\u03a9mega.rpo", "x");
    PageDesc overlay = Page(4007, 0x800);
    ASSERT_TRUE(Choose(overlay, u"C:\\o", u"form.rpo"));
    driver_.answerMessageBoxesByDefault(true);
    const std::size_t boxes = driver_.messageBoxLog().size();
    EXPECT_FALSE(Choose(overlay, u"C:\\o", u"\u03a9mega.rpo"));
    EXPECT_EQ(driver_.messageBoxLog().size(), boxes + 1);
    WCHAR stored[600] = {};
    GetItemString(context_, FindItem(context_, wdmOvlPath), stored, 600);
    EXPECT_EQ(std::u16string(stored), u"C:\\o\\form.rpo");
}

}  // namespace
}  // namespace vexl::test
