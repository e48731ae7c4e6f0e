// The refresh of a page: hidden and disabled states, lock markers, which
// controls show their value, the preset marker and the focus.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/settings_modules.h"
#include "support/page_fixture.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/page_refresh.h"

#include <algorithm>

namespace vexl::test {
namespace {

// Collects the item of each control the refresh hands a WM_PAINT. The vector is a function-local
// static, so it outlives a test; SetUp and the tests clear it before each check.
std::vector<PageItem*>& Refreshed()
{
    static std::vector<PageItem*> items;
    return items;
}

// Collects the item of each control the refresh rebuilds by handing it WM_INITDIALOG. SetUp does
// not clear it; only the staple-list test clears it and reads it.
std::vector<PageItem*>& Rebuilt()
{
    static std::vector<PageItem*> items;
    return items;
}

// Builds and refreshes the controls itself, so the controls stay the
// window system's own: the refresh's decisions show in what it hands on.
int TakeControls(DriverContext*, PageDesc*, PageItem* item, std::uint32_t message, WPARAM, LPARAM, void*)
{
    // A call without an item concerns no control and is answered with 0.
    if (item == nullptr) return 0;
    if (message == WM_PAINT) Refreshed().push_back(item);
    if (message == WM_INITDIALOG) Rebuilt().push_back(item);
    // Returning 1 claims WM_INITDIALOG and WM_PAINT for this handler; every other message gets 0.
    return message == WM_INITDIALOG || message == WM_PAINT ? 1 : 0;
}

class PageRefreshTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        Refreshed().clear();
        // The presets module's page handler is swapped for TakeControls before the page opens, so
        // the page opened below reports to the two lists.
        context_->workArea->moduleTable->rows[kModulePresets].page = TakeControls;
        // Control 2017 is bound to the paper size setting, 2201 is 30 units tall, and 2202 starts
        // as an ordinary control. Page 1032 is opened only by the preset test.
        InstallPages({{1002, kSheetDocument,
                       {{2017, 43, "KSD_dmPaperSize", 20, 10, 120, 80},
                        {2200, 22, nullptr, 20, 30, 100, 10, u"Collate"},
                        {2201, 1, nullptr, 20, 50, 100, 30, u"Tall text"},
                        {2202, 22, nullptr, 20, 90, 100, 10, u"Hidden"},
                        {2100, 47, nullptr, 140, 10, 80, 60}}},
                      {1032, kSheetSubDialog, {{2452, 61, nullptr, 10, 10, 100, 12}}}});
        page_ = OpenPage(1002);
        ASSERT_NE(page_, nullptr);
    }
    void Refresh(BOOL all) { ui::RefreshPage(context_, Page(1002), all); }
    // Compares by PageItem pointer: true when this control's item got a WM_PAINT since the list
    // was last cleared.
    bool WasRefreshed(WORD controlId)
    {
        PageItem* item = Item(1002, controlId);
        return std::find(Refreshed().begin(), Refreshed().end(), item) != Refreshed().end();
    }
    // Lock markers are the page's only children with control id 0, since every template control
    // has a nonzero id.
    std::vector<HWND> Markers()
    {
        std::vector<HWND> markers;
        for (HWND child : ui_.children(page_)) {
            if (GetDlgCtrlID(child) == 0) markers.push_back(child);
        }
        return markers;
    }

    HWND page_ = nullptr;
};

TEST_F(PageRefreshTest, HiddenAndDisabledValuesDecideWhatTheWindowShows)
{
    struct Case {
        std::uint16_t state;
        bool visible;
        bool enabled;
        bool refreshed;
    };
    PageItem* item = Item(1002, 2200);
    HWND check = Control(page_, 2200);
    // The two low bits of state pick shown (0), hidden (1) or shown but disabled (2). The bits
    // from 2 up add a lock: for example, 0 | (1 << 2) = 4 stays visible but is disabled, and its
    // value is still refreshed.
    for (const Case& c : {Case{0, true, true, true}, Case{1, false, false, false}, Case{2, true, false, false},
                          Case{0 | (1 << 2), true, false, true}, Case{0 | (2 << 2), true, true, true}}) {
        // Each case starts from a shown, enabled control, so only the refresh decides the result.
        ShowWindow(check, SW_SHOW);
        EnableWindow(check, TRUE);
        Refreshed().clear();
        item->state = c.state;  // without a UI entry the control keeps its values
        Refresh(TRUE);
        EXPECT_EQ(ui_.visible(check), c.visible) << c.state;
        EXPECT_EQ(ui_.enabled(check), c.enabled) << c.state;
        EXPECT_EQ(WasRefreshed(2200), c.refreshed) << c.state;
    }
}

TEST_F(PageRefreshTest, TheRefreshWhileHiddenFlagShowsTheValueOfAHiddenControl)
{
    PageItem* item = Item(1002, 2202);
    item->state = 1;
    // Without the top bit, state 1 would skip the refresh, as the case table above shows.
    item->flags = 0x80000000;
    Refresh(TRUE);
    EXPECT_FALSE(ui_.visible(Control(page_, 2202)));
    EXPECT_TRUE(WasRefreshed(2202));
}

TEST_F(PageRefreshTest, OnlyChangedControlsAreRefreshedUnlessAllAre)
{
    Refresh(FALSE);
    Pump();  // a control with a pending paint is refreshed too
    Refreshed().clear();
    // No paint is pending, so any later refresh of 2200 can only come from RefreshPage itself.
    EXPECT_EQ(GetUpdateRect(Control(page_, 2200), nullptr, FALSE), 0);
    Refresh(FALSE);
    EXPECT_FALSE(WasRefreshed(2200));
    // Writing the paper size back unchanged still marks it as changed. So only its combo, 2017, is
    // refreshed, and 2200 is not.
    SetItemOption(context_, dmPaperSize, GetItemOption(context_, dmPaperSize));
    Refresh(FALSE);
    EXPECT_TRUE(WasRefreshed(2017));
    EXPECT_FALSE(WasRefreshed(2200));
    // The refresh consumes the change marks.
    EXPECT_EQ(FindItem(context_, dmPaperSize)->stateBits & kItemChangeMarkMask, 0);
    Refreshed().clear();
    // With all set to TRUE, the unchanged checkbox is refreshed too.
    Refresh(TRUE);
    EXPECT_TRUE(WasRefreshed(2200));
}

TEST_F(PageRefreshTest, APaperChangeRebuildsTheStapleListAtTheNextRefresh)
{
    Refresh(FALSE);
    Rebuilt().clear();
    SetItemOption(context_, dmPaperSize, GetItemOption(context_, dmPaperSize));
    // A paper change sets bit 0x10000 of the UI flags. The next refresh rebuilds 2100 alone and
    // clears the bit.
    EXPECT_NE(GetUiFlags(context_) & 0x10000, 0u);
    Refresh(FALSE);
    ASSERT_EQ(Rebuilt().size(), 1u);
    EXPECT_EQ(Rebuilt()[0], Item(1002, 2100));
    EXPECT_EQ(GetUiFlags(context_) & 0x10000, 0u);
}

TEST_F(PageRefreshTest, ADisabledRestrictedControlGetsALockMarkerThatGoesWhenItIsEnabled)
{
    struct Case {
        WORD control;
        bool bottomAligned;
    };
    // The marker is 20 pixels square and sits 20 pixels left of its control. It is aligned to the
    // bottom of the short 2200 and to the top of the tall 2201.
    for (const Case& c : {Case{2200, true}, Case{2201, false}}) {
        PageItem* item = Item(1002, c.control);
        item->restrictionMessageId = 10050;
        item->state = 1 << 2;
        Refresh(TRUE);
        ASSERT_EQ(Markers().size(), 1u) << c.control;
        const RECT marker = ui_.rect(Markers()[0]);
        const RECT control = ui_.rect(Control(page_, c.control));
        EXPECT_EQ(marker.right - marker.left, 20);
        EXPECT_EQ(marker.bottom - marker.top, 20);
        EXPECT_EQ(marker.left, control.left - 20) << c.control;
        EXPECT_EQ(marker.top, c.bottomAligned ? control.bottom - 20 : control.top) << c.control;
        // In front of the page's controls, so that none hides part of it.
        EXPECT_EQ(GetWindow(page_, GW_CHILD), Markers()[0]);
        // The marker keeps, in its user data, the item it stands for.
        EXPECT_EQ(GetWindowLongPtrW(Markers()[0], GWLP_USERDATA), reinterpret_cast<LONG_PTR>(item));

        item->state = 0;
        Refresh(TRUE);
        EXPECT_TRUE(Markers().empty()) << c.control;
        // This resets the item so that the next case again expects exactly one marker.
        item->restrictionMessageId = 0;
    }
}

TEST_F(PageRefreshTest, NoMarkerIsShownToAUserWhoMayNotChangeSettings)
{
    // With these three values set together, the refresh clears both message ids of a restricted
    // item, so it creates no marker.
    SetItemValue(context_, rdmOSKind, 1);
    SetItemValue(context_, rdmNoPermission, 1);
    SetItemValue(context_, rdmCallSrc, 1);
    PageItem* item = Item(1002, 2200);
    item->restrictionMessageId = 10050;
    item->lockMessageId = 7;
    item->state = 1 << 2;
    Refresh(TRUE);
    EXPECT_TRUE(Markers().empty());
    EXPECT_EQ(item->restrictionMessageId, 0);
    EXPECT_EQ(item->lockMessageId, 0);
}

TEST_F(PageRefreshTest, TheFocusMovesOnWhenItsControlIsDisabled)
{
    HWND check = Control(page_, 2200);
    SetFocus(check);
    ASSERT_EQ(GetFocus(), check);
    // Disabling the focused checkbox makes the refresh pass the focus to an enabled control
    // instead of to nothing.
    Item(1002, 2200)->state = 1 << 2;
    Refresh(TRUE);
    EXPECT_NE(GetFocus(), check);
    EXPECT_NE(GetFocus(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetFocus()));
}

TEST_F(PageRefreshTest, AChangeOfAStoredPresetsSettingMeansNoStoredPresetAnyMore)
{
    struct Case {
        std::uint16_t changed;
        WORD page;
        std::uint32_t presetAfter;
    };
    HWND savePage = nullptr;
    // Preset 122 turns into 118 only when dmCopies changes and page 1002 is refreshed. A change to
    // wdmPresetName, or the same change seen by page 1032, keeps 122.
    for (const Case& c : {Case{dmCopies, 1002, 118}, Case{wdmPresetName, 1002, 122}, Case{dmCopies, 1032, 122}}) {
        // Page 1032 is opened once, at its first case, and then kept open.
        if (c.page == 1032 && savePage == nullptr) savePage = OpenPage(1032);
        SetItemOption(context_, rdmPresetNo, 122);
        SetItemValue(context_, rdmPresentUIMode, 0);
        ui::RefreshPage(context_, Page(c.page), FALSE);  // the marks of the set-up go
        SettingItemDescriptor* item = FindItem(context_, c.changed);
        ASSERT_NE(item, nullptr);
        // Writing the setting's own value back marks it as changed without altering it.
        WriteItemOption(context_, item, ReadItemOption(context_, item));
        ui::RefreshPage(context_, Page(c.page), FALSE);
        EXPECT_EQ(GetItemOption(context_, rdmPresetNo), c.presetAfter) << c.changed << " on " << c.page;
    }
}

}  // namespace
}  // namespace vexl::test
