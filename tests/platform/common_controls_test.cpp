/*
 * Tests of the platform layer's common controls (trackbar, tab control, tree view and report list
 * view), each made as a child of a top-level window from the UiTest fixture. Listen resets one
 * static Told record and installs a Recorder answer that copies into it what a control sends its
 * parent. The tests then drive the control by messages and by the driver's simulated clicks, keys
 * and mouse moves, and compare the record with the notifications expected. A control's messages
 * are recorded only after Listen has run, so the list view test calls it before creating the list.
 */
#include "platform/commctrl.h"
#include "platform/commctrl_host.h"
#include "ui_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

using CommonControls = UiTest;

// What the parent was told: scroll codes with their positions, notification
// codes, list view changes and the rows it was asked to draw.
struct Told {
    std::vector<std::pair<WORD, WORD>> scrolls;
    std::vector<UINT> codes;
    std::vector<NMLISTVIEW> changes;
    std::vector<DRAWITEMSTRUCT> drawn;
    // Result given for TCN_SELCHANGING: TRUE makes the tab control refuse the click's change of
    // tab, and FALSE lets it through.
    LRESULT selChangingAnswer = 0;
    // Height the list view proposed in WM_MEASUREITEM, kept before the answer overwrites it with
    // 20.
    UINT measuredHeight = 0;
};

// Returns the same static record on every call, emptied. A reference kept from an earlier call
// sees the reset.
Told& Listen()
{
    // The record is static because the answer lambda captures nothing and must still reach it.
    static Told told;
    told = Told{};
    // Returns false for scroll messages, which are only recorded. Returns true, with result set
    // where it matters, for notifications, measuring and drawing.
    Recorder::answer() = [](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        switch (message) {
        case WM_HSCROLL:
        case WM_VSCROLL:
            told.scrolls.emplace_back(LOWORD(wParam), HIWORD(wParam));
            return false;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            told.codes.push_back(header->code);
            // The NMLISTVIEW is copied by value because lParam points at it only while the message
            // is being handled.
            if (header->code == LVN_ITEMCHANGED) told.changes.push_back(*reinterpret_cast<const NMLISTVIEW*>(lParam));
            // Only TCN_SELCHANGING gets the answer the test chose; every other notification gets
            // 0.
            result = header->code == TCN_SELCHANGING ? told.selChangingAnswer : 0;
            return true;
        }
        case WM_MEASUREITEM: {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            told.measuredHeight = measure->itemHeight;
            // Every owner-drawn row becomes 20 pixels tall, which the drawing check relies on:
            // four rows of 20.
            measure->itemHeight = 20;
            result = TRUE;
            return true;
        }
        case WM_DRAWITEM:
            told.drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return true;
        default:
            return false;
        }
    };
    return told;
}

TEST_F(CommonControls, TrackbarTellsTheParentWhatTheUserDidButNotWhatMessagesDid)
{
    HWND top = topLevel();
    HWND bar = child(top, TRACKBAR_CLASSW, TBS_AUTOTICKS | WS_TABSTOP, 10, 10, 110, 20, 85);
    Told& told = Listen();
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageW(bar, TBM_SETPAGESIZE, 0, 3);
    // 42 is outside 0..10, so the position is clamped to 10.
    SendMessageW(bar, TBM_SETPOS, TRUE, 42);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 10);  // clamped to the range
    SendMessageW(bar, TBM_SETPOS, TRUE, 2);
    // Changes of range, page size and position made by message send no WM_HSCROLL to the parent.
    EXPECT_TRUE(told.scrolls.empty());

    // The channel is 100 pixels from x 5: a click right of the thumb pages down.
    driver.click(bar, 90, 10);
    driver.pumpUntilIdle();
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 5);
    // A left arrow press and release moves one line: 5 becomes 4, reported as TB_LINEUP and
    // TB_ENDTRACK.
    driver.key(VK_LEFT, true);
    driver.key(VK_LEFT, false);
    driver.pumpUntilIdle();
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 4);

    // Dragging the thumb (at x 45) to x 85 tracks, then settles on 8.
    POINT thumb{45, 10};
    ClientToScreen(bar, &thumb);
    // Position 4 is x 5 + 40 = 45. Moving 40 pixels is four steps, so the drag ends at 8, reported
    // as TB_THUMBTRACK 8, TB_THUMBPOSITION 8 and TB_ENDTRACK.
    driver.mouseButton(thumb, true);
    driver.mouseMove({thumb.x + 40, thumb.y});
    driver.mouseButton({thumb.x + 40, thumb.y}, false);
    driver.pumpUntilIdle();
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 8);
    using Scroll = std::pair<WORD, WORD>;
    // Each user action ends with its own TB_ENDTRACK. The position codes carry no position; only
    // the thumb codes carry 8.
    EXPECT_EQ(told.scrolls, (std::vector<Scroll>{{TB_PAGEDOWN, 0},
                                                 {TB_ENDTRACK, 0},
                                                 {TB_LINEUP, 0},
                                                 {TB_ENDTRACK, 0},
                                                 {TB_THUMBTRACK, 8},
                                                 {TB_THUMBPOSITION, 8},
                                                 {TB_ENDTRACK, 0}}));
}

TEST_F(CommonControls, TabsChangeByClickOnlyWhenTheParentLetsThem)
{
    HWND top = topLevel();
    HWND tab = child(top, WC_TABCONTROLW, 0, 10, 10, 300, 200, 104);
    Told& told = Listen();
    for (const char16_t* text : {u"Paper", u"Layout", u"Quality"}) {
        std::u16string label = text;
        TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, label.data(), 0, 0, static_cast<LPARAM>(label.size())};
        // Index 99 lies past the end, so each tab is appended, giving Paper, Layout, Quality. The
        // lParam is the label's length, so Layout's is 6.
        SendMessageW(tab, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    // TCM_SETCURSEL returns the previous selection, 0, and sends the parent nothing.
    EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_TRUE(told.codes.empty());

    RECT first{};
    SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    // The first click on tab 0 is refused and the selection stays at 2. The second is allowed, so
    // the codes are two TCN_SELCHANGING and one TCN_SELCHANGE.
    told.selChangingAnswer = TRUE;
    driver.click(tab, first.left + 3, first.top + 3);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
    told.selChangingAnswer = FALSE;
    driver.click(tab, first.left + 3, first.top + 3);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(told.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE}));

    WCHAR text[8] = {};
    // A cchTextMax of 4 leaves room for three characters and the terminator, so "Layout" comes
    // back as "Lay".
    TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, text, 4, 0, 0};
    ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::u16string(text), u"Lay");
    EXPECT_EQ(item.lParam, 6);

    // The display area and the window area are each other's adjustment.
    RECT area{10, 10, 310, 210};
    // FALSE shrinks a window rectangle to its display area below the tabs; TRUE grows it back, and
    // the round trip is exact.
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_GT(area.top, 10 + 10);
    SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.top, 10);
    EXPECT_EQ(area.right, 310);
    EXPECT_EQ(area.bottom, 210);
}

// A multi-line tab control too narrow for its tabs puts them in rows, each
// row of several stretched to the control's width; the chosen tab's row
// stands next to the display area, and a click on a tab of another row
// brings that row down. The display area makes room for every row.
TEST_F(CommonControls, MultilineTabsWrapIntoRowsAndTheChosenRowMeetsThePage)
{
    HWND top = topLevel();
    HWND tab = child(top, WC_TABCONTROLW, TCS_MULTILINE, 10, 10, 200, 200, 106);
    for (const char16_t* text : {u"Initial Settings", u"Options", u"Font Substitution", u"User Code", u"Output"}) {
        std::u16string label = text;
        TCITEMW item{TCIF_TEXT, 0, 0, label.data(), 0, 0, 0};
        SendMessageW(tab, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&item));
    }
    const auto rectOf = [&](int index) {
        RECT rect{};
        SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
        return rect;
    };
    // Five long labels do not fit in 200 pixels, so at least two rows are expected.
    const int rows = static_cast<int>(SendMessageW(tab, TCM_GETROWCOUNT, 0, 0));
    ASSERT_GE(rows, 2);
    // After adjustment area.top is where the display area starts, so every tab must end above it.
    RECT area{0, 0, 200, 200};
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    const auto lowest = [&] {
        LONG bottom = 0;
        for (int i = 0; i < 5; ++i) bottom = std::max(bottom, rectOf(i).bottom);
        return bottom;
    };
    for (int i = 0; i < 5; ++i) {
        const RECT rect = rectOf(i);
        EXPECT_TRUE(rect.left >= 0 && rect.right <= 200 && rect.top >= 0 && rect.bottom < area.top) << i;
        for (int j = 0; j < i; ++j) {
            const RECT other = rectOf(j);
            EXPECT_FALSE(rect.left < other.right && other.left < rect.right && rect.top < other.bottom &&
                         other.top < rect.bottom)
                << i << " over " << j;
        }
        // A row of several rows reaches the right end of the control, less its 2 pixels.
        if (i == 4 || rectOf(i + 1).top != rect.top) {
            EXPECT_EQ(rect.right, 198) << i;
        }
    }
    // Tab 0 is chosen at the start, so its row is the lowest, next to the display area.
    EXPECT_EQ(rectOf(0).bottom, lowest());

    // The last tab stands in another row than the first: a click on it brings its row down.
    const RECT last = rectOf(4);
    ASSERT_NE(last.top, rectOf(0).top);
    driver.click(tab, (last.left + last.right) / 2, (last.top + last.bottom) / 2);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 4);
    // After the click, tab 4's row has moved down to the display area and tab 0's row has moved
    // up.
    EXPECT_EQ(rectOf(4).bottom, lowest());
    EXPECT_LT(rectOf(0).bottom, lowest());

    // Without the style the same tabs stay in one row.
    HWND single = child(top, WC_TABCONTROLW, 0, 10, 220, 200, 100, 107);
    std::u16string label = u"Initial Settings";
    TCITEMW item{TCIF_TEXT, 0, 0, label.data(), 0, 0, 0};
    SendMessageW(single, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    SendMessageW(single, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&item));
    SendMessageW(single, TCM_INSERTITEMW, 2, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(SendMessageW(single, TCM_GETROWCOUNT, 0, 0), 1);
}

TEST_F(CommonControls, TreeViewKeepsItsNodesInOrderAndForgetsDeletedOnes)
{
    HWND top = topLevel();
    HWND tree = child(top, WC_TREEVIEWW, TVS_HASLINES, 10, 10, 200, 200, 105);
    auto insert = [&](HTREEITEM parent, HTREEITEM after, std::u16string text, LPARAM param) {
        TVINSERTSTRUCTW insert{parent, after, {TVIF_TEXT | TVIF_PARAM, nullptr, 0, 0, text.data(), 0, 0, 0, 0, param}};
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    };
    HTREEITEM root = insert(TVI_ROOT, TVI_LAST, u"Printer", 1);
    HTREEITEM second = insert(root, TVI_LAST, u"Tray 2", 3);
    // TVI_FIRST places Tray 1 before Tray 2 even though it was inserted after it.
    HTREEITEM first = insert(root, TVI_FIRST, u"Tray 1", 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);

    auto next = [&](UINT relation, HTREEITEM item) {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
    };
    EXPECT_EQ(next(TVGN_ROOT, nullptr), root);
    EXPECT_EQ(next(TVGN_CHILD, root), first);
    EXPECT_EQ(next(TVGN_NEXT, first), second);
    EXPECT_EQ(next(TVGN_NEXT, second), nullptr);
    EXPECT_EQ(next(TVGN_PARENT, second), root);

    WCHAR text[16] = {};
    TVITEMW item{TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN, root, 0, 0, text, 16, 0, 0, 0, 0};
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::u16string(text), u"Printer");
    EXPECT_EQ(item.lParam, 1);
    // cChildren is 1 although the root has two children: it tells whether children exist, not how
    // many.
    EXPECT_EQ(item.cChildren, 1);

    // Deleting TVI_ROOT empties the whole tree, and the handles it held stop being found
    // afterwards.
    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    item.hItem = first;
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_NE(insert(TVI_ROOT, TVI_LAST, u"Again", 4), root);  // handles are not used twice
}

TEST_F(CommonControls, ReportListViewNotifiesSelectionChangesAndDrawsRowsByItsOwner)
{
    HWND top = topLevel();
    Told& told = Listen();
    // Listen comes before creation because the list asks its parent for the row height while it is
    // being created.
    HWND list =
        child(top, WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED | WS_TABSTOP, 10, 10, 200, 100, 7);
    EXPECT_EQ(told.measuredHeight, 16u);  // asked at creation; the parent answered 20
    std::u16string title = u"Name";
    // Column widths 120 and 60 add up to the 180-pixel row width checked in the drawing loop.
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 120, title.data(), 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    column.cx = 60;
    SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 60);

    for (int row = 0; row < 5; ++row) {
        std::u16string text = u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + row));
        LVITEMW item{LVIF_TEXT | LVIF_PARAM | LVIF_STATE,
                     row,
                     0,
                     row == 1 ? LVIS_SELECTED : 0u,
                     LVIS_SELECTED,
                     text.data(),
                     0,
                     0,
                     100 + row,
                     0};
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_TRUE(told.changes.empty());  // inserts do not notify
    // Searching from -1 with LVNI_SELECTED returns the first selected row: row 1, which was
    // inserted selected.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);

    // Selecting by message in a single-selection view leaves the old row first.
    LVITEMW select{};
    select.state = LVIS_SELECTED;
    select.stateMask = LVIS_SELECTED;
    // In a single-selection view, selecting row 3 first clears row 1, giving two LVN_ITEMCHANGED:
    // row 1 losing LVIS_SELECTED, then row 3 gaining it with lParam 103.
    SendMessageW(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&select));
    ASSERT_EQ(told.changes.size(), 2u);
    EXPECT_EQ(told.changes[0].iItem, 1);
    EXPECT_EQ(told.changes[0].uOldState, LVIS_SELECTED);
    EXPECT_EQ(told.changes[0].uNewState, 0u);
    EXPECT_EQ(told.changes[1].iItem, 3);
    EXPECT_EQ(told.changes[1].uNewState, LVIS_SELECTED);
    EXPECT_EQ(told.changes[1].uChanged, LVIF_STATE);
    EXPECT_EQ(told.changes[1].lParam, 103);

    // A click selects and focuses its row.
    told.changes.clear();
    // windows::ListViewRowPoint supplies a client point inside row 2 for the click.
    const POINT at = windows::ListViewRowPoint(list, 2);
    driver.click(list, at.x, at.y);
    driver.pumpUntilIdle();
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_FOCUSED | LVIS_SELECTED), LVIS_FOCUSED | LVIS_SELECTED);
    ASSERT_EQ(told.changes.size(), 2u);
    // The click's changes come in the same order: row 3 loses its selection, then row 2 gains it.
    EXPECT_EQ(told.changes[0].iItem, 3);
    EXPECT_EQ(told.changes[1].iItem, 2);
    const std::vector<windows::ListViewRow> rows = windows::ListViewRows(list);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4].text, u"Row 4");
    EXPECT_EQ(rows[4].param, 104);

    // Four rows of 20 fit under the header: one WM_DRAWITEM each, across both columns.
    told.drawn.clear();
    InvalidateRect(list, nullptr, TRUE);
    driver.pumpUntilIdle();
    // The list is 100 pixels tall; four 20-pixel rows under the header give four WM_DRAWITEM, and
    // row 4 is not drawn.
    ASSERT_EQ(told.drawn.size(), 4u);
    for (UINT row = 0; row < 4; ++row) {
        const DRAWITEMSTRUCT& draw = told.drawn[row];
        EXPECT_EQ(draw.CtlType, ODT_LISTVIEW);
        EXPECT_EQ(draw.itemID, row);
        EXPECT_EQ(draw.itemData, 100u + row);
        EXPECT_EQ(draw.rcItem.right - draw.rcItem.left, 180);
        EXPECT_EQ(draw.rcItem.bottom - draw.rcItem.top, 20);
        // Only row 2, selected and focused by the click, is drawn with ODS_SELECTED and ODS_FOCUS.
        EXPECT_EQ(draw.itemState, row == 2 ? (ODS_SELECTED | ODS_FOCUS) : 0u);
    }
}

}  // namespace
}  // namespace vexl::test
