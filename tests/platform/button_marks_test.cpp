// The marks of check boxes and radio buttons: a check mark in a square box,
// and a dot in a round box, whose corners show the control's background; the
// drop arrow of a combo box.
#include "ui_fixture.h"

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

}  // namespace
}  // namespace vexl::test
