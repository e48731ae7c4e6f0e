// Controls drawn as a person knows them: the arrow buttons of a spin or
// scroll bar are raised and carry arrow marks, the selected tab of a tab
// control is raised above the others and joined to its page, and a list box
// whose rows do not fit draws its vertical scroll bar, and a disabled combo
// or edit shows the face colour where an enabled one shows a white field.
#include "platform/commctrl.h"
#include "ui_fixture.h"

#include <string>

namespace vexl::test {
namespace {

class ControlLooks : public UiTest {
protected:
    // The pixels of the colour in each row of the rectangle, top to bottom.
    std::vector<int> RowCounts(HWND window, const RECT& area, COLORREF colour) const
    {
        std::vector<int> rows;
        for (int y = area.top; y < area.bottom; ++y) {
            int count = 0;
            for (int x = area.left; x < area.right; ++x) count += driver.pixel(window, x, y) == colour ? 1 : 0;
            rows.push_back(count);
        }
        return rows;
    }
    // The widths of the mark's rows, from the top, leaving out empty rows.
    std::vector<int> MarkRows(HWND window, const RECT& area, COLORREF colour) const
    {
        std::vector<int> out;
        for (int count : RowCounts(window, area, colour))
            if (count > 0) out.push_back(count);
        return out;
    }
};

// A spin of the pages' size: each of its two buttons is raised (white at its
// top left, the dark shadow at its bottom right) and holds a black arrow
// that widens away from where it points; disabled arrows are grey.
TEST_F(ControlLooks, SpinButtonsAreRaisedAndCarryArrowMarks)
{
    HWND top = topLevel();
    HWND spin = child(top, u"ScrollBar", SBS_VERT, 20, 20, 15, 23, 7);
    ASSERT_NE(spin, nullptr);
    driver.pumpUntilIdle();
    const COLORREF black = GetSysColor(COLOR_BTNTEXT), grey = GetSysColor(COLOR_GRAYTEXT);
    const RECT upButton{0, 0, 15, 11}, downButton{0, 12, 15, 23};
    for (const RECT& button : {upButton, downButton}) {
        EXPECT_EQ(driver.pixel(spin, button.left + 1, button.top + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(driver.pixel(spin, button.right - 1, button.bottom - 1), GetSysColor(COLOR_3DDKSHADOW));
    }
    // The marks inside the edges.
    const RECT up{2, 2, 13, 9}, down{2, 14, 13, 21};
    const std::vector<int> upRows = MarkRows(spin, up, black);
    const std::vector<int> downRows = MarkRows(spin, down, black);
    ASSERT_GE(upRows.size(), 2u);
    ASSERT_GE(downRows.size(), 2u);
    EXPECT_EQ(upRows.front(), 1);  // the tip at the top
    EXPECT_GT(upRows.back(), upRows.front());
    EXPECT_EQ(downRows.back(), 1);  // the tip at the bottom
    EXPECT_GT(downRows.front(), downRows.back());

    EnableWindow(spin, FALSE);
    driver.pumpUntilIdle();
    EXPECT_TRUE(MarkRows(spin, up, black).empty());
    EXPECT_EQ(MarkRows(spin, up, grey).size(), upRows.size());
    DestroyWindow(top);
}

// The selected tab stands two pixels above the others, the page's white top
// line runs under the other tabs but not under it, and no black frame is
// drawn around it; every tab is wider than its caption.
TEST_F(ControlLooks, TheSelectedTabIsRaisedAndJoinedToItsPage)
{
    HWND top = topLevel();
    HWND tabs = child(top, WC_TABCONTROLW, 0, 10, 10, 360, 200, 9);
    ASSERT_NE(tabs, nullptr);
    const std::u16string captions[] = {u"General", u"Output Bin Names", u"Advanced"};
    for (int i = 0; i < 3; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        std::u16string text = captions[i];
        item.pszText = text.data();
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
    driver.pumpUntilIdle();
    const COLORREF white = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);

    RECT selected{}, other{};
    SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&selected));
    SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&other));
    const int middleSelected = (selected.left + selected.right) / 2, middleOther = (other.left + other.right) / 2;
    // Raised: the selected tab's top line is above the other's.
    EXPECT_EQ(driver.pixel(tabs, middleOther, other.top), white);
    EXPECT_EQ(driver.pixel(tabs, middleSelected, selected.top - 2), white);
    EXPECT_EQ(driver.pixel(tabs, middleOther, other.top - 2), face);
    // Joined: the page's top line is under the other tab, not the selected one.
    EXPECT_EQ(driver.pixel(tabs, middleOther, other.bottom + 1), white);
    EXPECT_EQ(driver.pixel(tabs, middleSelected, selected.bottom + 1), face);
    // No black frame: the selected tab's sides hold no text colour.
    const COLORREF black = GetSysColor(COLOR_BTNTEXT);
    for (int y = selected.top; y < selected.bottom; ++y) {
        EXPECT_NE(driver.pixel(tabs, selected.left - 2, y), black) << y;
        EXPECT_NE(driver.pixel(tabs, selected.left - 1, y), black) << y;
    }
    // Each caption has room: measured in the control's font, with 8 pixels a side.
    HDC dc = GetDC(tabs);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(tabs, WM_GETFONT, 0, 0));
    SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < 3; ++i) {
        RECT tab{};
        SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
        SIZE size{};
        GetTextExtentPoint32W(dc, captions[i].c_str(), static_cast<int>(captions[i].size()), &size);
        EXPECT_GE(tab.right - tab.left, size.cx + 16) << i;
    }
    ReleaseDC(tabs, dc);
    DestroyWindow(top);
}

// A list box with WS_VSCROLL draws a vertical scroll bar at its right edge
// only while its rows do not fit: raised arrow buttons (the up arrow grey at
// the top of the rows) and a thumb; the rows stop left of it, and a click on
// the down arrow shows the next row.
TEST_F(ControlLooks, AListBoxDrawsItsScrollBarWhenItsRowsDoNotFit)
{
    HWND top = topLevel();
    HWND list = child(top, u"ListBox", LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 10, 10, 120, 66, 11);
    ASSERT_NE(list, nullptr);
    const auto addRow = [&](const std::u16string& text) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    };
    for (int i = 1; i <= 4; ++i) addRow(u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    driver.pumpUntilIdle();
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const RECT bar{120 - 1 - barWidth, 1, 119, 65};
    const COLORREF black = GetSysColor(COLOR_BTNTEXT), grey = GetSysColor(COLOR_GRAYTEXT);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Four rows of 16 pixels fit in 64: no bar, the selected row runs to the border.
    EXPECT_EQ(driver.pixel(list, 110, 8), highlight);
    EXPECT_TRUE(MarkRows(list, {bar.left + 2, bar.top + 2, bar.right - 2, bar.top + 14}, black).empty());

    addRow(u"Row 5");
    addRow(u"Row 6");
    driver.pumpUntilIdle();
    // The up arrow's button is raised, its mark grey (the first row is at the top); the down arrow is black.
    EXPECT_EQ(driver.pixel(list, bar.left + 1, bar.top + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    const RECT upMark{bar.left + 2, bar.top + 2, bar.right - 2, bar.top + barWidth - 2};
    const RECT downMark{bar.left + 2, bar.bottom - barWidth + 2, bar.right - 2, bar.bottom - 2};
    EXPECT_FALSE(MarkRows(list, upMark, grey).empty());
    const std::vector<int> downRows = MarkRows(list, downMark, black);
    ASSERT_GE(downRows.size(), 2u);
    EXPECT_EQ(downRows.back(), 1);
    // The rows end left of the bar; the thumb is raised in the track below the up arrow.
    EXPECT_NE(driver.pixel(list, bar.left + 3, 8), highlight);
    EXPECT_EQ(driver.pixel(list, bar.left - 1, 8), highlight);
    EXPECT_EQ(driver.pixel(list, bar.left + 1, bar.top + barWidth + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    EXPECT_EQ(row.right, bar.left);

    driver.click(list, bar.left + barWidth / 2, bar.bottom - barWidth / 2);
    driver.pumpUntilIdle();
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);  // scrolling leaves the choice
    EXPECT_FALSE(MarkRows(list, upMark, black).empty());
    DestroyWindow(top);
}

// Every kind of combo, and the edit beside them: enabled, its field is the
// window colour; disabled, the face colour, as the platform draws every other
// disabled field.
TEST_F(ControlLooks, ADisabledComboOrEditShowsTheFaceColourInItsField)
{
    struct Case {
        const char* name;
        const char16_t* className;
        DWORD style;
    };
    const Case cases[] = {
        {"drop-down list", u"ComboBox", CBS_DROPDOWNLIST},
        {"drop-down", u"ComboBox", CBS_DROPDOWN},
        {"owner-drawn drop-down list", u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS},
        {"edit", u"Edit", WS_BORDER},
    };
    HWND top = topLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND control = child(top, c.className, c.style, 10, 10, 120, 60, 12);
        ASSERT_NE(control, nullptr);
        driver.pumpUntilIdle();
        EXPECT_EQ(driver.pixel(control, 30, 8), GetSysColor(COLOR_WINDOW));
        EnableWindow(control, FALSE);
        driver.pumpUntilIdle();
        EXPECT_EQ(driver.pixel(control, 30, 8), GetSysColor(COLOR_BTNFACE));
        DestroyWindow(control);
    }
    DestroyWindow(top);
}

}  // namespace
}  // namespace vexl::test
