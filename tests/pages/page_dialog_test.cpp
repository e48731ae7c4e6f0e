// The page dialog procedure: set-up, closing commands, the property sheet
// notifications, the preset-save buttons, the layout pass and the one-time
// binding of the page set.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "platform/engine.h"
#include "support/page_fixture.h"
#include "ui/pages/page_dialog.h"
#include "ui/services/controls.h"

namespace vexl::test {
namespace {

// Keeps the controls the window system's own (the types' handlers are
// tested with their Parts).
int TakeControls(DriverContext*, PageDesc*, PageItem* item, std::uint32_t message, WPARAM, LPARAM, void*)
{
    // Answers 1 only for an item's WM_INITDIALOG or WM_PAINT. Every other message, and any call
    // with a null item, gets 0.
    return item != nullptr && (message == WM_INITDIALOG || message == WM_PAINT) ? 1 : 0;
}

// The counter is a function-local static, so it outlives each test. SetUp zeroes it before every
// test.
int& SnapshotPushes()
{
    static int count = 0;
    return count;
}
int CountPushes(DriverContext*, std::uint32_t event, void*, void*)
{
    // Only snapshot pushes are counted. Every other module event is ignored, and every event gets
    // 0 back.
    if (event == kModuleEventSnapshotPushed) ++SnapshotPushes();
    return 0;
}

// A static count of calls to the apply step, zeroed in SetUp like the snapshot count.
int& SheetApplies()
{
    static int count = 0;
    return count;
}
BOOL CountSheetApply(DriverContext*)
{
    // Counts the call and reports success, so the apply path goes on as if storing had worked.
    ++SheetApplies();
    return TRUE;
}

class PageDialogTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The presets module's row gets this file's page and event handlers. Every page opened
        // below then runs TakeControls for its items and reports pushes to CountPushes.
        context_->workArea->moduleTable->rows[kModulePresets].page = TakeControls;
        context_->workArea->moduleTable->rows[kModulePresets].event = CountPushes;
        SheetApplies() = 0;
        SnapshotPushes() = 0;
        // The apply step is process-wide state. TearDown sets it back to null, so a later test
        // never reaches this fixture's counter.
        ui::SetSheetApplyStep(CountSheetApply);
        // Pages 1002 and 1003 sit on the document sheet, and 1017 and 1013 are sub-dialogs.
        // Control 2201 has no setting name, so it stays unbound. 1013 alone carries two trailing
        // figures, which the layout test works with.
        InstallPages({{1002, kSheetDocument,
                       {{2017, 43, "KSD_dmPaperSize", 10, 10, 120, 80},
                        {2200, 22, "KSD_dmCollate", 10, 30, 120, 12, u"Collate"}}},
                      {1003, kSheetDocument, {{2201, 22, nullptr, 10, 10, 120, 12, u"Other"}}},
                      {1017, kSheetSubDialog,
                       {{2220, 63, "KSD_dmPaperLength", 10, 10, 60, 12},
                        {IDOK, 21, nullptr, 10, 40, 50, 14, u"OK"},
                        {IDCANCEL, 21, nullptr, 70, 40, 50, 14, u"Cancel"}}},
                      {1013, kSheetSubDialog, {{2300, 1, nullptr, 10, 10, 60, 12, u"Wide"}}, 100, 60}});
    }
    void TearDown() override
    {
        ui::SetSheetApplyStep(nullptr);
        PageTest::TearDown();
    }
};

TEST_F(PageDialogTest, OpeningBindsThePageSetOnceAndLaysThePageOut)
{
    HWND page = OpenPage(1002);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Page(1002)->window, page);
    // The first page opened is recorded as the set's first page, and the initialising mark is
    // cleared again once set-up ends.
    EXPECT_EQ(context_->workArea->pageEngine.firstPageId, 1002);
    EXPECT_EQ(context_->workArea->pageEngine.pageInitialising, 0);
    EXPECT_TRUE(ui_.enabled(page));
    // Every item is bound to its setting, its UI entry and its window.
    PageItem* paper = Item(1002, 2017);
    ASSERT_NE(paper->item, nullptr);
    EXPECT_EQ(paper->item->id, dmPaperSize);
    EXPECT_NE(ui::GetBoundUiEntry(paper), 0u);
    EXPECT_EQ(paper->window, Control(page, 2017));
    // With no other id given, the alternate id equals the control id.
    EXPECT_EQ(paper->alternateId, 2017);
    // 2201 was installed without a setting name, so it gets no UI entry.
    EXPECT_EQ(ui::GetBoundUiEntry(Item(1003, 2201)), 0u);
    // The page set takes the snapshot that a cancel returns to once, not at every page.
    const int pushes = SnapshotPushes();
    // The count is taken after the first open, so the second open can only show whether another
    // push happened.
    EXPECT_GE(pushes, 1);
    HWND other = OpenPage(1003);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SnapshotPushes(), pushes);
    // An empty page title becomes the printer's name.
    EXPECT_EQ(ui_.text(page), kPrinterName);
}

TEST_F(PageDialogTest, OkWaitsForANumericEditsAlertAndClosingCommandsSetTheAcceptedFlag)
{
    HWND page = OpenPage(1017);
    ASSERT_NE(page, nullptr);
    // The alert for edit 2220 is posted, not sent, so it is still queued when OK arrives.
    PostMessageW(page, ui::kMsgDeferredAlert, 2220, 0);
    SendMessageW(page, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Page(1017)->window, page);  // still open
    // Pump delivers the pending alert. Until then, OK leaves the page as it is.
    Pump();
    // Setting the flag by hand makes Cancel's reset to 0 visible.
    context_->workArea->pageEngine.accepted = 1;
    SendMessageW(page, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(context_->workArea->pageEngine.accepted, 0);
    // Closing unbinds the page and each item from their windows.
    EXPECT_EQ(Page(1017)->window, nullptr);
    EXPECT_EQ(Item(1017, 2220)->window, nullptr);

    // In the modal run, OK ends the dialog with IDOK and sets the accepted flag.
    INT_PTR result = RunModalPage(1017, [this](HWND modal) { ui_.pressButton(modal, IDOK); });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(context_->workArea->pageEngine.accepted, 1);
}

TEST_F(PageDialogTest, OnlyTheFirstPageOfTheSheetStoresAtApply)
{
    HWND first = OpenSheetPage(1002);
    HWND second = OpenSheetPage(1003);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Apply on any page but the first answers no error yet does not store.
    EXPECT_EQ(Notify(second, PSN_APPLY), PSNRET_NOERROR);
    EXPECT_EQ(SheetApplies(), 0);
    EXPECT_EQ(Notify(first, PSN_APPLY), PSNRET_NOERROR);
    // The first page runs the apply step exactly once. It then sets the accepted flag, leaves the
    // running mark at 0 and sets wdmUIStart to 1.
    EXPECT_EQ(SheetApplies(), 1);
    EXPECT_EQ(context_->workArea->pageEngine.accepted, 1);
    EXPECT_EQ(context_->workArea->pageEngine.applyRunning, 0);
    EXPECT_EQ(GetItemValue(context_, wdmUIStart), 1u);
    // Reset, the sheet's cancel, clears the accepted flag again.
    Notify(first, PSN_RESET);
    EXPECT_EQ(context_->workArea->pageEngine.accepted, 0);
    // Activation makes the page current.
    Notify(second, PSN_SETACTIVE);
    EXPECT_EQ(context_->currentPageId, 1003);
}

TEST_F(PageDialogTest, PresetSaveModesTurnTheSheetsOkIntoSaveButtons)
{
    struct Case {
        std::uint32_t flags;
        int okId;
        bool newButton;
    };
    // The page set is bound once, before all four cases, so each case opens against the same set.
    ui::InitPageSet(context_, nullptr);
    // Both top bits give a save-into button plus a new-preset button. 0x40000000 alone gives
    // save-into, 0x80000000 alone turns OK itself into save-new, and 0 keeps a plain 75-wide OK.
    for (const Case& c : {Case{0xC0000000, ui::kCmdSaveIntoPreset, true}, Case{0x40000000, ui::kCmdSaveIntoPreset, false},
                          Case{0x80000000, ui::kCmdSaveNewPreset, false}, Case{0, IDOK, false}}) {
        context_->workArea->UiFlags = c.flags;
        HWND page = OpenSheetPage(1002);
        ASSERT_NE(page, nullptr);
        HWND frame = Frame(page);
        HWND ok = GetDlgItem(frame, c.okId);
        ASSERT_NE(ok, nullptr) << std::hex << c.flags;
        HWND cancel = GetDlgItem(frame, IDCANCEL);
        const RECT okArea = ui_.rect(ok);
        const RECT cancelArea = ui_.rect(cancel);
        const bool converted = c.flags != 0;
        // A save button is a third wider than OK at least, and wider where its text needs it
        // (the layout check measures the text).
        if (converted)
            EXPECT_GE(okArea.right - okArea.left, 100) << std::hex << c.flags;
        else
            EXPECT_EQ(okArea.right - okArea.left, 75);
        // When OK itself became save-new there is no separate new-preset button to look for.
        HWND extra = c.okId == ui::kCmdSaveNewPreset ? nullptr : GetDlgItem(frame, ui::kCmdSaveNewPreset);
        EXPECT_EQ(extra != nullptr, c.newButton) << std::hex << c.flags;
        if (extra != nullptr) {
            // Left of OK, as far from it as Cancel is.
            const RECT extraArea = ui_.rect(extra);
            // The gap from the new button to OK must equal the gap from OK to Cancel.
            EXPECT_EQ(okArea.left - extraArea.right, cancelArea.left - okArea.right);
            EXPECT_GE(extraArea.right - extraArea.left, 100);
            EXPECT_EQ(extraArea.top, cancelArea.top);
        }
        // Conversion consumes the two mode bits and leaves 0x800000 set in their place.
        EXPECT_EQ((context_->workArea->UiFlags & 0x800000) != 0, converted);
        EXPECT_EQ(context_->workArea->UiFlags & 0xC0000000, 0u);
        if (converted) {
            // Apply turns into the save command, and the sheet stays.
            EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_INVALID_NOCHANGEPAGE);
            EXPECT_EQ(SheetApplies(), 0);
        }
        // Each case closes its page so the next case converts a fresh frame.
        ClosePage(page);
    }
}

TEST_F(PageDialogTest, TheLayoutPassShrinksATooWideTemplateAndLeavesAFittingOne)
{
    HWND page = OpenPage(1013);
    ASSERT_NE(page, nullptr);
    RECT client{};
    GetClientRect(page, &client);
    HWND text = Control(page, 2300);
    const auto placed = [&] {
        RECT area = ui_.rect(text);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&area), 2);
        return area;
    };
    const RECT fitting = placed();
    // A control already inside the usable width comes out of the pass unchanged.
    ui::ScalePageLayout(context_, page);
    EXPECT_EQ(placed().left, fitting.left);
    EXPECT_EQ(placed().right, fitting.right);

    // 10 % beyond the usable width: x scales, y stays.
    const int usable = client.right - 3;
    const int right = usable + usable / 10;
    MoveWindow(text, 20, fitting.top, right - 20, fitting.bottom - fitting.top, FALSE);
    // The control is hidden to show that the pass scales hidden controls as well.
    ShowWindow(text, SW_HIDE);
    ui::ScalePageLayout(context_, page);
    const RECT scaled = placed();
    EXPECT_EQ(scaled.left, MulDiv(20, usable, right));
    EXPECT_EQ(scaled.right, usable);
    EXPECT_EQ(scaled.top, fitting.top);
    EXPECT_EQ(scaled.bottom, fitting.bottom);
    // The pass leaves the page enabled.
    EXPECT_TRUE(ui_.enabled(page));
}

TEST_F(PageDialogTest, ASheetPageIsPictured)
{
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    // On the sheet, the check box is shown, not just created.
    EXPECT_TRUE(ui_.visible(Control(page, 2200)));
    EXPECT_TRUE(std::filesystem::exists(WritePng(Frame(page), "sheet-page-1002")));
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

// The package printer's own basic page, with every handler in place.
using PackagePageTest = PageTest;

TEST_F(PackagePageTest, TheBasicPageShowsTheSettingsAndStoresAChoice)
{
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    // Each combo's selected row carries the value stored for its item.
    for (WORD combo : {2017, 2007}) {
        const PageItem* item = Item(1002, combo);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(ui_.curselData(Control(page, combo)), ui::GetControlItemValue(context_, item)) << combo;
    }
    EXPECT_EQ(ui_.text(Control(page, 2048)), u"1");
    Select(page, 2017, u"A5");
    // Choosing the A5 row stores that row's data as the item's value.
    EXPECT_EQ(ui::GetControlItemValue(context_, Item(1002, 2017)), ui_.curselData(Control(page, 2017)));
    EXPECT_EQ(ui_.rowTexts(Control(page, 2017))[static_cast<std::size_t>(ui_.cursel(Control(page, 2017)))], u"A5");
    // Apply on the package page succeeds and marks the sheet accepted.
    EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_NOERROR);
    EXPECT_EQ(context_->workArea->pageEngine.accepted, 1);
    WritePng(Frame(page), "package-page-1002");
}

}  // namespace
}  // namespace vexl::test
