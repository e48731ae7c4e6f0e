// What a person sees in a dialog the moment it opens: the number edit that
// has the focus shows its value, and a multi-line text that does not fit
// scrolls to its last line.
#include "platform/windows.h"
#include "support/page_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vexl::test {
namespace {

using OpenedDialogTest = PageTest;

std::u16string TextOf(HWND window)
{
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

TEST_F(OpenedDialogTest, TheFocusedNumberEditOfAnOpeningDialogShowsItsValue)
{
    const struct {
        WORD pageId;
        WORD controlId;
    } cases[] = {{1024, 2396}, {4017, 2935}, {4029, 3110}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageId);
        HWND page = OpenPage(c.pageId);
        ASSERT_NE(page, nullptr);
        Pump();
        HWND edit = Control(page, c.controlId);
        ASSERT_EQ(GetFocus(), edit);
        EXPECT_FALSE(TextOf(edit).empty());
        // A repaint of the whole dialog keeps it.
        InvalidateRect(page, nullptr, TRUE);
        Pump();
        EXPECT_FALSE(TextOf(edit).empty());
        WritePng(page, "opened-" + std::to_string(c.pageId));
        ClosePage(page);
    }
}

// The summary of the preset manager: more lines than its height, read to
// the end with the scroll bar's down arrow, the wheel and the keys.
TEST_F(OpenedDialogTest, ASummaryTooLongForItsEditScrollsToItsLastLine)
{
    HWND page = OpenPage(1007);
    ASSERT_NE(page, nullptr);
    Pump();
    HWND summary = Control(page, 2148);
    ASSERT_NE(summary, nullptr);
    const int lines = static_cast<int>(SendMessageW(summary, EM_GETLINECOUNT, 0, 0));
    RECT client{};
    GetClientRect(summary, &client);
    ASSERT_EQ(SendMessageW(summary, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The down arrow sits at the bottom of the bar, inside the border.
    for (int i = 0; i < lines; ++i) ui_.click(summary, client.right - 4, client.bottom - 4);
    const auto last = SendMessageW(summary, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(last, 0);
    WritePng(page, "summary-scrolled");
    // It stops at the last page of lines: one more click moves nothing.
    ui_.click(summary, client.right - 4, client.bottom - 4);
    EXPECT_EQ(SendMessageW(summary, EM_GETFIRSTVISIBLELINE, 0, 0), last);
    // The up arrow, the wheel and the keys move it back.
    ui_.click(summary, client.right - 4, 4);
    EXPECT_EQ(SendMessageW(summary, EM_GETFIRSTVISIBLELINE, 0, 0), last - 1);
    SendMessageW(summary, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(SendMessageW(summary, EM_GETFIRSTVISIBLELINE, 0, 0), std::max<LRESULT>(0, last - 4));
    SendMessageW(summary, WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_EQ(SendMessageW(summary, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    ClosePage(page);
}

}  // namespace
}  // namespace vexl::test
