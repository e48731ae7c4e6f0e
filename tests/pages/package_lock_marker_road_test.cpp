// The administrator's locks and a refused choice as a person meets them on
// the package's pages: the administrator ticks a lock in the settings lock
// dialog; the control of the locked setting is then greyed with a lock
// marker beside it, and clicking the marker tells who locked it. A
// choice the other settings refuse is put back with the reason, and a
// control the pointer rests on says what it does.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "support/page_fixture.h"
#include "ui/pages/page_fixups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

class PackageLockMarkerRoad : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ui::FixUpLoadedItems(context_);
        ui_.answerMessageBoxesByDefault(true);
    }
    // The lock markers of a page: its children without a control id that
    // carry a page item.
    static std::vector<HWND> Markers(HWND page)
    {
        std::vector<HWND> markers;
        for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (GetDlgCtrlID(child) == 0 && GetWindowLongPtrW(child, GWLP_USERDATA) != 0) markers.push_back(child);
        }
        return markers;
    }

    // A person sees the whole marker: it lies inside the page and no
    // control in front of it lies over it.
    void ExpectSeenWhole(HWND page, HWND marker)
    {
        const RECT pageArea = ui_.rect(page);
        const RECT spot = ui_.rect(marker);
        EXPECT_GE(spot.left, pageArea.left);
        EXPECT_GE(spot.top, pageArea.top);
        EXPECT_LE(spot.right, pageArea.right);
        EXPECT_LE(spot.bottom, pageArea.bottom);
        for (HWND child = GetWindow(page, GW_CHILD); child != marker && child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) continue;
            RECT overlap{};
            const RECT area = ui_.rect(child);
            EXPECT_FALSE(IntersectRect(&overlap, &area, &spot)) << "control " << GetDlgCtrlID(child) << " covers the marker";
        }
    }
};

// Each lock the administrator ticks greys the controls of the settings it
// holds, with a marker beside them that says who locked them.
TEST_F(PackageLockMarkerRoad, ALockedSettingIsGreyedWithAMarkerThatSaysWhoLockedIt)
{
    struct Case {
        WORD lockBox;  // the check box of the settings lock dialog
        std::uint16_t lockItem;
        WORD pageId;
        WORD controlId;
        std::u16string message;
    };
    const Case cases[] = {
        {3141, rdmLock000InfoBitTray, 1002, 2007, u"The administrator has locked the paper source of this printer."},
        {3145, rdmLock000InfoBitMedia, 1002, 2064, u"The administrator has locked the paper type of this printer."},
        {3153, rdmLock001InfoBitColor, 1002, 2044, u"The administrator has locked the colour mode of this printer."},
        {3149, rdmLock000InfoBitNupKind, 1003, 2084, u"The administrator has locked the pages per sheet of this printer."},
        {3152, rdmLock000InfoBitDuplex, 1003, 2086, u"The administrator has locked two-sided printing on this printer."},
        {3147, rdmLock000InfoBitResolution, 1006, 2632, u"The administrator has locked the resolution of this printer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.controlId << " of page " << c.pageId);
        RunModalPage(4031, [&](HWND lock) {
            Click(lock, c.lockBox);
            ui_.pressButton(lock, IDOK);
        });
        ASSERT_EQ(GetItemValue(context_, c.lockItem), 1u);

        HWND page = OpenSheetPage(c.pageId);
        ASSERT_NE(page, nullptr);
        HWND control = Control(page, c.controlId);
        EXPECT_FALSE(IsWindowEnabled(control));
        const std::vector<HWND> markers = Markers(page);
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(GetWindowLongPtrW(markers[0], GWLP_USERDATA),
                  reinterpret_cast<LONG_PTR>(Item(c.pageId, c.controlId)));
        ExpectSeenWhole(page, markers[0]);
        if (c.controlId == 2007) WritePng(Frame(page), "package-locked-tray");

        const std::size_t boxes = ui_.messageBoxLog().size();
        ui_.click(markers[0]);
        Pump();
        ASSERT_EQ(ui_.messageBoxLog().size(), boxes + 1);
        EXPECT_EQ(ui_.messageBoxLog().back().text, c.message);
        EXPECT_EQ(ui_.messageBoxLog().back().style & MB_ICONMASK, UINT{MB_ICONINFORMATION});
        ClosePage(page);

        // Unlocked, the control is a choice again and its marker is gone.
        SetItemValue(context_, c.lockItem, 0);
        page = OpenSheetPage(c.pageId);
        EXPECT_TRUE(IsWindowEnabled(Control(page, c.controlId)));
        EXPECT_TRUE(Markers(page).empty());
        ClosePage(page);
    }
}

// Two-sided printing cannot be fed from the bypass tray: choosing it puts
// the chosen tray back and says why.
TEST_F(PackageLockMarkerRoad, ARefusedTrayChoiceSaysWhy)
{
    SetItemOption(context_, rdmFuncSelectDuplex, 1);
    SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_3);
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    const std::size_t boxes = ui_.messageBoxLog().size();
    Select(page, 2007, u"Bypass tray");
    ASSERT_EQ(ui_.messageBoxLog().size(), boxes + 1);
    EXPECT_EQ(ui_.messageBoxLog().back().text,
              u"The bypass tray cannot feed two-sided printing. Turn two-sided printing off to choose it.");
    EXPECT_EQ(GetItemOption(context_, dmDefaultSource), option_ids::BF_dmDefaultSource_3);
    ClosePage(page);
}

// The resolution lock offers every resolution the quality page offers, 300
// dpi among them, and locks the one the administrator picks.
TEST_F(PackageLockMarkerRoad, TheResolutionLockCoversEveryResolutionOffered)
{
    HWND quality = OpenSheetPage(1006);
    ASSERT_NE(quality, nullptr);
    const std::vector<std::u16string> offered = ComboRows(Control(quality, 2632));
    ClosePage(quality);
    ASSERT_FALSE(offered.empty());

    std::vector<std::u16string> lockable;
    RunModalPage(4031, [&](HWND lock) {
        Click(lock, 3147);
        lockable = ComboRows(Control(lock, 3148));
        Select(lock, 3148, u"300 dpi");
        ui_.pressButton(lock, IDOK);
    });
    EXPECT_EQ(lockable, offered);
    EXPECT_EQ(GetItemValue(context_, rdmLock000InfoBitResolution), 1u);
    EXPECT_EQ(GetItemValue(context_, rdmLockDstResolutionBoth), 1u);
}

// A person resting the pointer on the copies a second is told what they do.
TEST_F(PackageLockMarkerRoad, RestingOnAControlASecondExplainsIt)
{
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    const RECT copies = ui_.rect(Control(page, 2048));
    ui_.mouseMove(POINT{(copies.left + copies.right) / 2, (copies.top + copies.bottom) / 2});
    Pump();
    auto popup = static_cast<HWND>(context_->workArea->pageEngine.hoverPopup);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(IsWindowVisible(popup));
    ui_.advance(1000);
    Pump();
    ASSERT_TRUE(IsWindow(popup));
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(ui_.text(popup), u"How many copies of the document are printed (1 to 999).");
    WritePng(Frame(page), "package-hover-copies");
    ClosePage(page);
}

}  // namespace
}  // namespace vexl::test
