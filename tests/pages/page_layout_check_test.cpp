// Every page and dialog of the package as a person sees it, in both
// languages: a sheet's page at the sheet's page size (that of its largest
// page), a dialog at its own.
// No control lies outside its page or over another, every list shows a
// whole row and the lists a page shows in full show all their rows, and no
// text is wider than its control as the window layer measures it (a push
// button keeps a margin beside its caption, a list's rows fit its width),
// and the headings of a list
// stand just over it. Each page
// is written as a picture (layout-<language>-<page>.png).
//
// The property sheets as a person opens them on a machine of each language,
// on a printer added through the spooler with the package installed as its
// setup installs it there (the document sheet, the device sheet and their
// sub-sheets): every tab
// lies whole inside its tab control, apart from the others, the chosen one
// in the row next to the page, and a click on each tab shows its page; the
// sheet's own controls and each page it shows keep the rules above
// (sheet-<language>-<sheet>-<page>.png).
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/languages.h"
#include "common/storage/resources.h"
#include "platform/commctrl.h"
#include "platform/gdi_surface.h"
#include "platform/printui.h"
#include "platform/property_sheets.h"
#include "platform/spooler_driver.h"
#include "platform/windows_host.h"
#include "added_printer_sheet.h"
#include "support/layout_check.h"
#include "support/page_fixture.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/file_dialogs.h"
#include "ui/pages/page_fixups.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

using Fault = LayoutFault;

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}


// The language of the machine a check's printer is installed on.
UiLanguage LanguageOf(const std::string& code)
{
    return code == "gm" ? UiLanguage::GM : UiLanguage::US;
}

class PageLayoutCheckTest : public PageTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The pages are those of a printer added through the spooler on a
    // machine of the check's language, so that it initialises as an install
    // of that language: its settings, lists and resource library are the
    // install's own.
    void SetUp() override
    {
        PageTest::SetUp();
        const UiLanguage language = LanguageOf(GetParam());
        if (language != UiLanguage::US) UseMachineOfLanguage(language);
        InstallPackageFiles(language);
        ASSERT_TRUE(AddPackageDriver(language));
        added_ = AddPackagePrinter(u"Office");
        ASSERT_NE(added_, nullptr);
        ReleaseDriverContext(context_, kReleaseDestroy);
        context_ = CreateDriverContext(added_, added_, nullptr, kCallerPropertySheet);
        ASSERT_NE(context_, nullptr);
        ASSERT_EQ(GetItemValue(context_, rdmLanguageID),
                  LanguageIdFromFileName(PackageLanguageOf(language).helpFile, context_));
        ASSERT_NE(LoadUiResourceLibrary(context_), nullptr);
        ui::FixUpLoadedItems(context_);
        ui_.answerMessageBoxesByDefault(true);
        NameDrawnRowsBy(context_);
        // The switches on, so that the controls they show are looked at too.
        for (const std::uint16_t item : {rdmFuncSelectNup, rdmFuncSelectDuplex, rdmFuncSelectWaterMark,
                                         rdmFuncSelectStaple, rdmFuncSelectPunch, rdmFuncSelectFold})
            SetItemValue(context_, item, 1);
    }
    void TearDown() override
    {
        NameDrawnRowsBy(nullptr);
        PageTest::TearDown();
        if (added_ != nullptr) ClosePrinter(added_);
    }

    HANDLE added_ = nullptr;
};

// Every page of the package's page table but the file dialogs, which are
// parts of the system's open and save dialogs.
TEST_P(PageLayoutCheckTest, EveryPageFitsAndShowsItsTexts)
{
    const PageTable* table = context_->pageTable;
    ASSERT_NE(table, nullptr);
    std::map<int, std::vector<Fault>> faultsByPage;
    constexpr std::uint32_t kSheets = kSheetDocument | kSheetDevice | kSheetGroupEdit | kSheetGroupOwn;
    // A sheet's page is as large as the largest page of the sheet and at
    // least the usual page size, as the property sheet makes it.
    const auto templateSize = [this](WORD pageId) {
        windows::DialogTemplate dialog;
        const HMODULE library = LoadUiResourceLibrary(context_);
        HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(pageId), MAKEINTRESOURCEW(5));
        if (found == nullptr ||
            !windows::ParseDialogTemplate(LockResource(LoadResource(library, found)), SizeofResource(library, found),
                                          dialog))
            return SIZE{};
        return SIZE{dialog.cx, dialog.cy};
    };
    const auto sheetPageSize = [&](std::uint32_t mask) {
        SIZE size = kSheetPageSize;
        for (int j = 0; j < table->count; ++j) {
            if ((table->pages[j].sheetMask & mask & kSheets) == 0) continue;
            const SIZE other = templateSize(static_cast<WORD>(table->pages[j].pageId));
            size = {std::max(size.cx, other.cx), std::max(size.cy, other.cy)};
        }
        return size;
    };
    for (int i = 0; i < table->count; ++i) {
        const WORD pageId = static_cast<WORD>(table->pages[i].pageId);
        const std::uint32_t mask = table->pages[i].sheetMask;
        if ((mask & 0x3F00) != 0) continue;
        SCOPED_TRACE(pageId);
        const bool sheetPage = (mask & kSheets) != 0;
        HWND page = sheetPage ? OpenSheetPage(pageId, sheetPageSize(mask)) : OpenPage(pageId);
        if (page == nullptr) continue;
        WritePng(page, std::string("layout-") + GetParam() + "-" + std::to_string(pageId));
        for (Fault& fault : LayoutFaults(page, pageId)) faultsByPage[pageId].push_back(std::move(fault));
        ClosePage(page);
    }
    for (const auto& [pageId, faults] : faultsByPage) {
        for (const Fault& fault : faults) ADD_FAILURE() << "page " << pageId << ": " << fault.text;
    }
}

// The file pages, each as the open or save dialog it opens with its
// template: the dialog's own controls and the page's.
TEST_P(PageLayoutCheckTest, EveryFileDialogFitsAndShowsItsTexts)
{
    const PageTable* table = context_->pageTable;
    ASSERT_NE(table, nullptr);
    int looked = 0;
    for (int i = 0; i < table->count; ++i) {
        PageDesc* page = &table->pages[i];
        if (!ui::IsFileDialogPage(page)) continue;
        const WORD pageId = static_cast<WORD>(page->pageId);
        SCOPED_TRACE(pageId);
        ui_.onIdle([&] {
            const std::vector<HWND> shown = ui_.topWindows();
            ASSERT_FALSE(shown.empty());
            const HWND dialog = shown.front();
            ++looked;
            WritePng(dialog, std::string("layout-") + GetParam() + "-" + std::to_string(pageId));
            for (const Fault& fault : LayoutFaults(dialog, pageId)) ADD_FAILURE() << "page " << pageId << ": " << fault.text;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        ui::LaunchSubDialog(context_, 0, pageId, nullptr);
    }
    EXPECT_EQ(looked, 6);  // 4001 to 4003 and 4007 to 4009
}

INSTANTIATE_TEST_SUITE_P(Languages, PageLayoutCheckTest, ::testing::Values("us", "gm"));

// ---- the property sheets ---------------------------------------------------------------------

// The printer of a check: added through the spooler on a machine of the
// language, with the package installed as its setup installs it there.
class SheetLayoutCheckTest : public AddedPrinterSheet, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        language_ = LanguageOf(GetParam());
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    }

    // The device sheet of the added printer; what PrinterPropertiesW answers.
    BOOL RunAddedDeviceSheet(std::function<void(HWND frame)> script)
    {
        ui_.onDialogCaption(SheetCaption(addedName_), [this, script](HWND frame) {
            sheetOpened_ = true;
            script(frame);
        });
        return PrinterPropertiesW(nullptr, added_);
    }

    // Whether the page is one of an install of the check's language: the
    // printer's language as the page's context holds it.
    bool SpeaksTheInstallsLanguage(HWND page)
    {
        auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER));
        const std::uint16_t expected =
            LanguageIdFromFileName(PackageLanguageOf(language_).helpFile, context_);
        return context != nullptr && GetItemValue(context, rdmLanguageID) == expected;
    }

    // Looks at the sheet as a person does: clicks each of its tabs in turn
    // and checks the sheet and the page each shows; the pages the tabs
    // reached, in tab order (0 for a tab that showed no page of its own).
    std::vector<WORD> LookAtSheet(HWND frame, const std::string& name)
    {
        SCOPED_TRACE(name);
        const HWND tabs = GetDlgItem(frame, IDD_PROPSHEET_TAB);
        const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
        std::vector<WORD> reached;
        const std::vector<std::u16string> bins = BinNames(addedName_);
        for (int i = 0; i < count; ++i) {
            RECT tab{};
            SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
            ui_.click(tabs, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
            Pump();
            const HWND page = CurrentSheetPage(frame);
            const bool shown = SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == i && page != nullptr && ui_.visible(page);
            const WORD pageId = shown ? SheetPageId(page) : WORD{0};
            if (shown) {
                EXPECT_TRUE(SpeaksTheInstallsLanguage(page)) << name << " page " << pageId;
            }
            reached.push_back(pageId);
            const std::string where = name + " page " + std::to_string(pageId);
            WritePng(frame, std::string("sheet-") + GetParam() + "-" + name + "-" + std::to_string(pageId));
            std::vector<Fault> faults = LayoutFaults(frame);
            CheckTabStrip(frame, faults);
            if (shown) {
                for (Fault& fault : LayoutFaults(page, pageId)) faults.push_back({"on its page: " + fault.text});
                CheckTrayNames(page, bins, faults);
                for (HWND marker : LockMarkers(page)) CheckMarkerSeenWhole(frame, page, marker, faults);
                markers_ += static_cast<int>(LockMarkers(page).size());
            }
            for (const Fault& fault : faults) ADD_FAILURE() << where << ": " << fault.text;
        }
        return reached;
    }

    // The sub-sheet the control of the page opens, looked at; then cancelled.
    std::vector<WORD> LookAtSubSheet(HWND page, WORD control, const std::string& name)
    {
        std::vector<WORD> reached;
        ui_.onIdle([&] {
            const std::vector<HWND> shown = ui_.topWindows();
            ASSERT_FALSE(shown.empty());
            const HWND sheet = shown.front();
            reached = LookAtSheet(sheet, name);
            PressSheetButton(sheet, PSBTN_CANCEL);
        });
        Click(page, control);
        return reached;
    }

    int markers_ = 0;  // the lock markers the sheets looked at showed
};

using PageIds = std::vector<WORD>;

TEST_P(SheetLayoutCheckTest, EveryTabOfTheDocumentSheetAndItsSubSheetsLiesWholeAndShowsItsPage)
{
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        EXPECT_EQ(LookAtSheet(frame, "document"), (PageIds{1001, 1002, 1003, 1004, 1005, 1006}));
        // The presets' Change opens the sheet of the settings a preset keeps.
        EXPECT_EQ(LookAtSubSheet(ShowSheetPage(frame, 1001), 2003, "presets"),
                  (PageIds{1002, 1003, 1004, 1005, 1006}));
        // The covers and marks, with master printing once.
        EXPECT_EQ(LookAtSubSheet(ShowSheetPage(frame, 1004), 3309, "covers"), (PageIds{1042, 4016}));
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(sheetOpened_);
}

TEST_P(SheetLayoutCheckTest, EveryTabOfTheDeviceSheetLiesWholeAndShowsItsPage)
{
    EXPECT_TRUE(RunAddedDeviceSheet([&](HWND frame) {
        EXPECT_EQ(LookAtSheet(frame, "device"), (PageIds{1010, 1011, 1009, 1008, 1015, 4019}));
        PressSheetButton(frame, PSBTN_CANCEL);
    }));
    EXPECT_TRUE(sheetOpened_);
}

// The dialogs of the finishing page that choose a tray (the chapters, and
// the covers and marks of the covers sub-sheet) name only the trays the
// printer offers.
TEST_P(SheetLayoutCheckTest, TheTrayDialogsNameOnlyTheTraysThePrinterOffers)
{
    const std::vector<std::u16string> bins = BinNames(addedName_);
    std::vector<WORD> looked;
    const auto lookAt = [&](HWND owner, WORD launcher, WORD dialogId) {
        ui_.onDialog(dialogId, [&, dialogId](HWND dialog) {
            looked.push_back(dialogId);
            Pump();
            std::vector<Fault> faults = LayoutFaults(dialog, dialogId);
            CheckTrayNames(dialog, bins, faults);
            for (const Fault& fault : faults) ADD_FAILURE() << "page " << dialogId << ": " << fault.text;
            ui_.pressButton(dialog, IDCANCEL);
        });
        Click(owner, launcher);
    };
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        HWND finish = ShowSheetPage(frame, 1004);
        ASSERT_NE(finish, nullptr);
        lookAt(finish, 3308, 1044);
        ui_.onIdle([&] {
            const std::vector<HWND> shown = ui_.topWindows();
            ASSERT_FALSE(shown.empty());
            const HWND sheet = shown.front();
            HWND covers = CurrentSheetPage(sheet);
            for (const auto& [button, dialogId] : {std::pair<WORD, WORD>{3340, 1030}, {3341, 1031}, {3342, 1043}, {3343, 4014}})
                lookAt(covers, button, dialogId);
            PressSheetButton(sheet, PSBTN_CANCEL);
        });
        Click(finish, 3309);
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_EQ(looked, (std::vector<WORD>{1044, 1030, 1031, 1043, 4014}));
}

// The administrator locks the paper source and the colour mode in the lock
// dialog of the device sheet: the dialog names what it locks, its status
// lists the two locks, and the document sheet an application then opens
// shows each locked control's marker whole.
TEST_P(SheetLayoutCheckTest, LockedSettingsAreListedAndMarkedWhole)
{
    const bool german = std::string(GetParam()) == "gm";
    ui_.answerMessageBoxesByDefault(true);
    std::u16string status;
    std::u16string resolution, nup;
    EXPECT_TRUE(RunAddedDeviceSheet([&](HWND frame) {
        HWND init = ShowSheetPage(frame, 1010);
        ASSERT_NE(init, nullptr);
        ui_.onDialog(4031, [&](HWND lock) {
            Click(lock, 3141);
            Click(lock, 3153);
            resolution = ui_.text(Control(lock, 3148));
            nup = ui_.text(Control(lock, 3150));
            WritePng(lock, std::string("locks-") + GetParam() + "-4031");
            for (const Fault& fault : LayoutFaults(lock, 4031)) ADD_FAILURE() << "page 4031: " << fault.text;
            ui_.onDialog(4032, [&](HWND statusDialog) {
                status = ui_.text(Control(statusDialog, 3164));
                WritePng(statusDialog, std::string("locks-") + GetParam() + "-4032");
                for (const Fault& fault : LayoutFaults(statusDialog, 4032)) ADD_FAILURE() << "page 4032: " << fault.text;
                ui_.pressButton(statusDialog, IDOK);
            });
            Click(lock, 3157);
            ui_.pressButton(lock, IDOK);
        });
        Click(init, 3310);
        PressSheetButton(frame, PSBTN_OK);
    }));
    // The lock dialog shows the resolution it holds and the pages per sheet
    // the document prints: one a sheet, so N-up is off.
    EXPECT_EQ(resolution, u"600 dpi");
    EXPECT_EQ(nup, german ? u"Aus" : u"Off");
    // The status names both locks, each with its value, and says they wait
    // for the device sheet's OK.
    const std::u16string source = german ? u"Papierzufuhr: " : u"Paper source: ";
    const std::u16string colour = german ? u"Farbmodus: " : u"Colour mode: ";
    EXPECT_NE(status.find(source), std::u16string::npos) << Narrow(status);
    EXPECT_NE(status.find(colour), std::u16string::npos) << Narrow(status);
    EXPECT_EQ(status.find(german ? u"Druckart" : u"Print type"), std::u16string::npos) << Narrow(status);
    EXPECT_NE(status.find(u"Status: "), std::u16string::npos) << Narrow(status);

    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        LookAtSheet(frame, "locked");
        ASSERT_NE(ShowSheetPage(frame, 1002), nullptr);
        WritePng(frame, std::string("locked-") + GetParam() + "-1002");
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    // The basic page marks the paper source and the colour mode.
    EXPECT_GE(markers_, 2);
}

// The administrator locks the resolution, the pages per sheet and two-sided
// printing, settings that stand close together: on every tab of the
// document sheet each marker lies whole beside its control, over no
// control (shown then or later) and no other marker.
TEST_P(SheetLayoutCheckTest, MarkersOfNeighbouringLocksKeepClearOfControlsAndOfEachOther)
{
    constexpr WORD kResolutionLock = 3147, kNupLock = 3149, kDuplexLock = 3152;
    ui_.answerMessageBoxesByDefault(true);
    EXPECT_TRUE(RunAddedDeviceSheet([&](HWND frame) {
        ui_.onDialog(4031, [&](HWND lock) {
            for (const WORD box : {kResolutionLock, kNupLock, kDuplexLock}) Click(lock, box);
            ui_.pressButton(lock, IDOK);
        });
        Click(ShowSheetPage(frame, 1010), 3310);
        PressSheetButton(frame, PSBTN_OK);
    }));
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        LookAtSheet(frame, "neighbouring-locks");
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_GE(markers_, 3);
}

INSTANTIATE_TEST_SUITE_P(Languages, SheetLayoutCheckTest, ::testing::Values("us", "gm"));

}  // namespace
}  // namespace vexl::test
