// Property pages of the package printer on a test machine: a context of the
// printer, a small page table of the test's own in place of the model's
// (or the model's own pages), pages opened through the page engine's
// procedures (modeless or modal through PageDialogProc, inside a sheet frame
// through PageDialogEntry, or in a real property sheet), the user's actions
// through the test driver of the window system, and pictures of the pages.
//
//     InstallPages({{1002, kSheetDocument, {{2017, 43, "KSD_dmPaperSize", 10, 10, 120, 80}}}});
//     HWND page = OpenPage(1002);
//     Select(page, 2017, u"A5");
//     EXPECT_EQ(ItemOption("dmPaperSize"), 11u);
//     WritePng(page, "paper");
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/property_sheets.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"
#include "support/dialog_template.h"
#include "ui/ui_fixture.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexl::test {

// One control of a test page: its PageItem and its template item.
struct TestPageControl {
    WORD controlId = 0;
    WORD controlType = 0;          // the page engine's control type (1 static ... 105 tree)
    const char* symbol = nullptr;  // the UI symbol it is bound to (nullptr: none)
    SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::u16string text = u"";
    DWORD style = 0;  // 0: the usual style of the control type
    WORD linkedControlId = 0;
    std::uint32_t flags = 0;
    WORD restrictionMessageId = 0;
    WORD lockMessageId = 0;
    WORD followUpCommand = 0;
    std::vector<std::uint16_t> extraData = {};  // starts with its kind word; empty: none
};

// One test page. Without controls the page is the model's page of that id
// (its PageItems and the template of the UI resource library).
struct TestPage {
    WORD pageId = 0;
    WORD sheetMask = kSheetDocument;
    std::vector<TestPageControl> controls = {};
    SHORT cx = 260, cy = 180;  // dialog units
    std::u16string caption = u"";
    const char* symbol = nullptr;  // the page's own UI symbol (nullptr: none)
    std::uint32_t helpId = 0;
};

// The template class and style of a control type, as the page templates use them.
struct ControlClass {
    WORD classOrdinal;  // 0x80 Button ... 0x85 ComboBox; 0 for a named class
    const char16_t* className;
    DWORD style;
};
ControlClass ControlClassOfType(WORD controlType);

// The rows of a combo box as the person sees them.
inline std::vector<std::u16string> ComboRows(HWND combo)
{
    std::vector<std::u16string> rows;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        std::u16string text(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, row, 0)), u'\0');
        SendMessageW(combo, CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(text.data()));
        rows.push_back(text);
    }
    return rows;
}

// The page area of a property sheet of the package's pages, in dialog units.
inline constexpr SIZE kSheetPageSize{252, 218};

class PageTest : public UiContextTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // ---- pages ----
    // Puts these pages in place of the context's page table for the rest of
    // the test (the model's table comes back before the context goes).
    void InstallPages(std::vector<TestPage> pages);
    PageDesc* Page(WORD pageId);
    PageItem* Item(WORD pageId, WORD controlId);
    // The template of an installed test page (nullptr for a model page).
    const DLGTEMPLATE* Template(WORD pageId);

    // Opens the page modeless through PageDialogProc, as a modal page is
    // opened, and pumps until the layout pass has run.
    HWND OpenPage(WORD pageId, HWND owner = nullptr);
    // Opens the page as the page of a stand-in sheet frame (a dialog with
    // OK 1, Cancel 2 and Apply 0x3021) through PageDialogEntry, with its
    // PROPSHEETPAGEW, and pumps. Frame(page) is the frame.
    // The page is given the sheet's page size in dialog units (by default
    // kSheetPageSize), or its own template's size when that is larger.
    HWND OpenSheetPage(WORD pageId, SIZE pageSize = {});
    HWND Frame(HWND page) const { return GetParent(page); }
    // Runs the page modally (DialogBoxIndirectParamW or DialogBoxParamW with
    // PageDialogProc); the script runs when its loop first waits. The
    // dialog's result.
    INT_PTR RunModalPage(WORD pageId, std::function<void(HWND page)> script, HWND owner = nullptr);
    // Runs a real property sheet of these pages through PageDialogEntry; the
    // script runs with the sheet frame when its loop first waits. What
    // PropertySheetW answers.
    INT_PTR RunSheet(const std::vector<WORD>& pageIds, std::function<void(HWND frame)> script);
    // Sends the page a property sheet notification as the sheet does; the
    // page's DWLP_MSGRESULT after it.
    LONG_PTR Notify(HWND page, UINT code, LPARAM lParam = 0);
    // Closes a page opened by OpenPage or OpenSheetPage.
    void ClosePage(HWND page);

    // ---- actions ----
    HWND Control(HWND page, WORD controlId) const { return GetDlgItem(page, controlId); }
    // Selects the combo or list row with that text (fails the test when none has it).
    void Select(HWND page, WORD controlId, std::u16string_view rowText);
    void SelectRow(HWND page, WORD controlId, int row);
    // Focuses the edit, replaces its text by typing, and moves the focus on.
    void Type(HWND page, WORD controlId, std::u16string_view text);
    void Click(HWND page, WORD controlId);
    void Pump() { ui_.pumpUntilIdle(); }

    // ---- settings ----
    // The item by its name ("dmPaperSize"); its option (ReadItemOption) and
    // its value (GetItemValue).
    SettingItemDescriptor* Descriptor(const char* itemName);
    std::uint32_t ItemOption(const char* itemName);
    void SetOptionOf(const char* itemName, std::uint32_t option);
    std::uint32_t ItemValue(const char* itemName);

    // ---- pictures ----
    // Writes the page's top-level window as <name>.png into the pictures
    // folder of the build tree; the file written.
    std::filesystem::path WritePng(HWND page, const std::string& name);
    static std::filesystem::path PicturesFolder();

    windows::UiDriver ui_;

private:
    PageDesc* FindPageByWindowOf(HWND page);

    struct InstalledPage {
        TestPage source;
        std::vector<PageItem> items;
        std::vector<std::vector<std::uint16_t>> extraData;
        std::unique_ptr<DialogTemplateWriter> writer;
    };
    std::vector<std::unique_ptr<InstalledPage>> installed_;
    std::vector<PageDesc> pages_;
    PageTable testTable_{};
    PageTable* modelTable_ = nullptr;
    std::vector<std::unique_ptr<PROPSHEETPAGEW>> sheetPages_;
    std::vector<HWND> open_;
};

// The item data (lParam) of each row of a list view, in row order.
std::vector<LPARAM> ListViewRowData(HWND view);

// The property sheets as an application opens them: the printer interface
// library, the graphics library and the common property sheet library
// installed on the test machine as the spooler finds them; the document
// sheet through DocumentPropertiesW with a prompt, the device sheet through
// PrinterPropertiesW. A script plays the person once the sheet is up:
//
//     RunDeviceSheet([&](HWND frame) {
//         HWND page = ShowSheetPage(frame, 1010);
//         Click(page, 2877);
//         PressSheetButton(frame, PSBTN_OK);
//     });
class SheetTest : public PageTest {
protected:
    void SetUp() override;

    // Runs the document sheet on the DEVMODE in (DM_IN_BUFFER | DM_IN_PROMPT
    // | DM_OUT_BUFFER into out); what DocumentPropertiesW answers.
    LONG RunDocumentSheet(std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& in,
                          std::function<void(HWND frame)> script);
    // Runs the device sheet; what PrinterPropertiesW answers.
    BOOL RunDeviceSheet(std::function<void(HWND frame)> script);
    // The printer's DEVMODE as the library gives it without a sheet.
    std::vector<std::uint8_t> DefaultJobDevmode();
    // The value of an item in a DEVMODE a sheet handed back.
    std::uint32_t ValueIn(const std::vector<std::uint8_t>& devmode, std::uint16_t id);

    // Activates the sheet's page of that dialog id, as a click on its tab
    // does; its window (the test fails when the sheet has no such page).
    HWND ShowSheetPage(HWND frame, WORD pageId);
    HWND CurrentSheetPage(HWND frame);
    // The dialog id of a page of the sheet's library (0: none).
    static WORD SheetPageId(HWND page);
    // Presses OK, Cancel or Apply (PSBTN_OK, PSBTN_CANCEL, PSBTN_APPLYNOW)
    // as the sheet's own buttons do, whatever their ids are now, and pumps.
    void PressSheetButton(HWND frame, int button);
    // Whether the sheet's Apply button can be pressed.
    bool CanApply(HWND frame);

    bool sheetOpened_ = false;
};

}  // namespace vexl::test
