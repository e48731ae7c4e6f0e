// The marks of check boxes and radio buttons: a check mark in a square box,
// and a dot in a round box, whose corners show the control's background; the
// drop arrow of a combo box; the gap a group box's label leaves in its frame;
// the tick marks of a trackbar.
#include "platform/commctrl.h"
#include "ui_fixture.h"

#include <set>
#include <vector>

namespace vexl::test {
namespace {

class ButtonMarks : public UiTest {};

TEST_F(ButtonMarks, ACheckBoxShowsACheckMarkAndARadioButtonARoundBoxWithADot)
{
    HWND top = topLevel();
    HWND check = child(top, WC_BUTTON, BS_AUTOCHECKBOX, 10, 10, 120, 13, 1, u"Collate");
    HWND radio = child(top, WC_BUTTON, BS_AUTORADIOBUTTON, 10, 40, 120, 13, 2, u"600 dpi");
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
    driver.pumpUntilIdle();
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF paper = GetSysColor(COLOR_WINDOW);
    const COLORREF frame = GetSysColor(COLOR_BTNSHADOW);

    // The check mark runs down from the left and up to the right; the box's
    // inner corners stay clear.
    EXPECT_EQ(driver.pixel(check, 3, 5), ink);
    EXPECT_EQ(driver.pixel(check, 5, 9), ink);
    EXPECT_EQ(driver.pixel(check, 9, 3), ink);
    EXPECT_EQ(driver.pixel(check, 3, 9), paper);
    EXPECT_EQ(driver.pixel(check, 9, 9), paper);
    EXPECT_EQ(driver.pixel(check, 0, 0), frame);

    // The round box: its corner is the control's background, its edge the
    // frame, its middle the dot.
    EXPECT_NE(driver.pixel(radio, 0, 0), frame);
    EXPECT_NE(driver.pixel(radio, 0, 0), paper);
    EXPECT_EQ(driver.pixel(radio, 6, 0), frame);
    EXPECT_EQ(driver.pixel(radio, 0, 6), frame);
    EXPECT_EQ(driver.pixel(radio, 6, 6), ink);
    EXPECT_EQ(driver.pixel(radio, 3, 6), paper);

    SendMessageW(radio, BM_SETCHECK, BST_UNCHECKED, 0);
    driver.pumpUntilIdle();
    EXPECT_EQ(driver.pixel(radio, 6, 6), paper);
    DestroyWindow(top);
}

TEST_F(ButtonMarks, AComboBoxShowsADropArrowGreyedWhenDisabled)
{
    HWND top = topLevel();
    HWND combo = child(top, WC_COMBOBOX, CBS_DROPDOWNLIST, 10, 10, 120, 120, 3);
    driver.pumpUntilIdle();
    RECT client{};
    GetClientRect(combo, &client);
    // The arrow: four rows 7, 5, 3 and 1 pixels wide at the right end.
    std::vector<POINT> arrow;
    for (int y = 0; y < 20; ++y)
        for (int x = client.right - 20; x < client.right; ++x)
            if (driver.pixel(combo, x, y) == GetSysColor(COLOR_BTNTEXT)) arrow.push_back({x, y});
    ASSERT_EQ(arrow.size(), 16u);
    EXPECT_EQ(arrow.front().y + 3, arrow.back().y);
    EXPECT_EQ(arrow[0].x + 3, arrow.back().x);

    EnableWindow(combo, FALSE);
    driver.pumpUntilIdle();
    for (const POINT& point : arrow) EXPECT_EQ(driver.pixel(combo, point.x, point.y), GetSysColor(COLOR_GRAYTEXT));
    DestroyWindow(top);
}

TEST_F(ButtonMarks, AGroupBoxFrameHasAGapBehindItsLabelOnly)
{
    HWND top = topLevel();
    HWND labelled = child(top, WC_BUTTON, BS_GROUPBOX, 10, 10, 200, 80, 4, u"Paper");
    HWND bare = child(top, WC_BUTTON, BS_GROUPBOX, 10, 100, 200, 80, 5);
    driver.pumpUntilIdle();
    const COLORREF frame = GetSysColor(COLOR_BTNSHADOW);
    RECT client{};
    GetClientRect(labelled, &client);

    // The frame's top line runs through the middle of the label's line.
    LONG frameTop = 0;
    while (frameTop < client.bottom && driver.pixel(labelled, 0, frameTop) != frame) ++frameTop;
    ASSERT_GT(frameTop, 2);
    ASSERT_LT(frameTop, 12);
    EXPECT_EQ(driver.pixel(labelled, 0, client.bottom - 1), frame);

    // Along that line the frame is broken exactly once: from a pixel before
    // the label to a pixel after its text, and whole to the right of it.
    std::vector<LONG> gap;
    for (LONG x = 0; x < client.right; ++x)
        if (driver.pixel(labelled, x, frameTop) != frame) gap.push_back(x);
    ASSERT_FALSE(gap.empty());
    EXPECT_EQ(gap.front(), 7);
    EXPECT_EQ(gap.back() - gap.front() + 1, LONG(gap.size()));
    EXPECT_GT(gap.back(), 20);
    EXPECT_LT(gap.back(), client.right / 2);

    // Without a label the top line is whole.
    for (LONG x = 0; x < client.right; ++x) EXPECT_EQ(driver.pixel(bare, x, frameTop), frame) << x;
    DestroyWindow(top);
}

// A 110-pixel trackbar over 0..10 puts position p at x = 5 + 10p; a mark is
// three pixels long at the edge on its side.
TEST_F(ButtonMarks, ATrackbarMarksItsEndsAndEveryTickFrequencyOrSetTick)
{
    struct Case {
        const char* what;
        DWORD style;
        WPARAM frequency;  // 0: not set
        int setTick;       // -1: none
        std::set<int> marked;
        bool above, below;
    };
    const Case cases[] = {
        {"auto ticks, every position", TBS_AUTOTICKS, 0, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, true},
        {"auto ticks every 5", TBS_AUTOTICKS, 5, -1, {0, 5, 10}, false, true},
        {"ends and a set tick", 0, 0, 3, {0, 3, 10}, false, true},
        {"no ticks", TBS_AUTOTICKS | TBS_NOTICKS, 5, 3, {}, false, false},
        {"ticks on top", TBS_AUTOTICKS | TBS_TOP, 5, -1, {0, 5, 10}, true, false},
        {"ticks on both sides", TBS_AUTOTICKS | TBS_BOTH, 10, -1, {0, 10}, true, true},
    };
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND top = topLevel();
        HWND bar = child(top, TRACKBAR_CLASSW, c.style, 10, 10, 110, 24, 85);
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
        SendMessageW(bar, TBM_SETPOS, TRUE, 4);
        if (c.frequency != 0) SendMessageW(bar, TBM_SETTICFREQ, c.frequency, 0);
        if (c.setTick >= 0) {
            EXPECT_TRUE(SendMessageW(bar, TBM_SETTIC, 0, c.setTick));
            EXPECT_FALSE(SendMessageW(bar, TBM_SETTIC, 0, 11));  // outside the range
        }
        driver.pumpUntilIdle();
        EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), LRESULT(c.marked.size()));
        for (int pos = 0; pos <= 10; ++pos) {
            const int x = 5 + 10 * pos;
            const bool marked = c.marked.count(pos) != 0;
            EXPECT_EQ(driver.pixel(bar, x, 1) == ink, marked && c.above) << pos;
            EXPECT_EQ(driver.pixel(bar, x, 22) == ink, marked && c.below) << pos;
            EXPECT_NE(driver.pixel(bar, x + 2, 22), ink) << pos;
        }
        DestroyWindow(top);
    }
}

TEST_F(ButtonMarks, ATrackbarsSetTicksAreReadBackAndClearedButNotItsEnds)
{
    HWND top = topLevel();
    HWND bar = child(top, TRACKBAR_CLASSW, 0, 10, 10, 110, 24, 85);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), 2);
    SendMessageW(bar, TBM_SETTIC, 0, 7);
    SendMessageW(bar, TBM_SETTIC, 0, 2);
    EXPECT_EQ(SendMessageW(bar, TBM_GETTIC, 0, 0), 2);
    EXPECT_EQ(SendMessageW(bar, TBM_GETTIC, 1, 0), 7);
    EXPECT_EQ(SendMessageW(bar, TBM_GETTIC, 2, 0), -1);
    SendMessageW(bar, TBM_CLEARTICS, TRUE, 0);
    driver.pumpUntilIdle();
    EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), 2);
    EXPECT_NE(driver.pixel(bar, 25, 22), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(driver.pixel(bar, 105, 22), GetSysColor(COLOR_BTNTEXT));
    DestroyWindow(top);
}

}  // namespace
}  // namespace vexl::test
