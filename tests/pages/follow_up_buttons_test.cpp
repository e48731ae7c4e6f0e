// The buttons of the package's dialogs carry out their follow-up commands
// when a person presses them: the chapter dialog's Add, Delete and Delete
// all add and remove chapters; Clear of the user code dialog empties the
// code; the copies spin of the basic page steps the copies; the
// copy-protect dialog draws its two previews.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "support/page_fixture.h"
#include "ui/features/module_chapters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <string>

namespace vexl::test {
namespace {

class FollowUpButtons : public PageTest {};

TEST_F(FollowUpButtons, TheChapterButtonsAddAndDeleteChapters)
{
    ui_.onMessageBox(u"", IDOK);
    ui_.answerMessageBoxesByDefault(true);
    HWND dialog = OpenPage(1044);
    ASSERT_NE(dialog, nullptr);
    Type(dialog, 2776, u"3,7");
    Click(dialog, 2792);  // Add
    EXPECT_EQ(ui::GetChapterEntryCount(context_), 2);
    SelectRow(dialog, 2800, 0);
    Click(dialog, 2802);  // Delete (asks first)
    EXPECT_EQ(ui::GetChapterEntryCount(context_), 1);
    Click(dialog, 2803);  // Delete all (asks first)
    EXPECT_EQ(ui::GetChapterEntryCount(context_), 0);
    ClosePage(dialog);
}

TEST_F(FollowUpButtons, ClearEmptiesTheUserCode)
{
    SetItemString(context_, FindItem(context_, rdmUserCode), u"1234");
    HWND dialog = OpenPage(1026);
    ASSERT_NE(dialog, nullptr);
    Click(dialog, 2503);
    WCHAR code[16] = {};
    GetItemString(context_, FindItem(context_, rdmUserCode), code, 16);
    EXPECT_EQ(std::u16string(code), u"");
    ClosePage(dialog);
}

TEST_F(FollowUpButtons, TheCopiesSpinStepsTheCopies)
{
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    Type(page, 2048, u"5");
    HWND spin = Control(page, 2049);
    ASSERT_NE(spin, nullptr);
    ui_.scroll(spin, SB_LINEUP, 0);
    Pump();
    EXPECT_EQ(ItemValue("dmCopies"), 6u);
    ui_.scroll(spin, SB_LINEDOWN, 0);
    ui_.scroll(spin, SB_LINEDOWN, 0);
    Pump();
    EXPECT_EQ(ItemValue("dmCopies"), 4u);
    EXPECT_EQ(ui_.text(Control(page, 2048)), u"4");
    ClosePage(page);
}

TEST_F(FollowUpButtons, TheCopyProtectPreviewsDrawThePattern)
{
    SetItemValue(context_, rdmFuncSelectCopyProtect, 1);
    HWND dialog = OpenPage(4017);
    ASSERT_NE(dialog, nullptr);
    for (const WORD preview : {WORD{2931}, WORD{2943}}) {
        SCOPED_TRACE(preview);
        HWND control = Control(dialog, preview);
        ASSERT_NE(control, nullptr);
        InvalidateRect(control, nullptr, TRUE);
        Pump();
        RECT client{};
        GetClientRect(control, &client);
        // The preview shows more than the dialog's face: its page picture
        // and the copy-protect pattern.
        std::set<COLORREF> colours;
        for (int y = 0; y < client.bottom; y += 3)
            for (int x = 0; x < client.right; x += 3) colours.insert(ui_.pixel(control, x, y));
        EXPECT_GE(colours.size(), 3u);
    }
    WritePng(dialog, "copy-protect-4017");
    // The model holds no mask patterns: the pattern list is not offered, its
    // label goes with it.
    EXPECT_FALSE(ui_.visible(Control(dialog, 2941)));
    EXPECT_FALSE(ui_.visible(Control(dialog, 22941)));
    // Nor does it leave its room above the buttons: they stand less than a
    // row under the lowest control shown.
    LONG lowest = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        RECT area{};
        GetWindowRect(child, &area);
        if (ui_.visible(child) && id != IDOK && id != IDCANCEL) lowest = std::max(lowest, area.bottom);
    }
    RECT ok{};
    GetWindowRect(Control(dialog, IDOK), &ok);
    EXPECT_GE(ok.top, lowest);
    EXPECT_LT(ok.top - lowest, 20) << "a hole above the buttons";
    // With the copy guard on, the text preview shows the pattern in the
    // model's density, 3 of 5 (a mid grey), whatever the setting holds.
    SetItemValue(context_, rdmCopyProtectFuncSelectCopyGuard, 1);
    SetItemValue(context_, rdmCopyProtectDensity, 0);
    HWND text = Control(dialog, 2943);
    InvalidateRect(text, nullptr, TRUE);
    Pump();
    EXPECT_EQ(ui_.pixel(text, 24, 34), RGB(102, 102, 102));
    WritePng(dialog, "copy-protect-4017-copy-guard");
    ClosePage(dialog);
}

}  // namespace
}  // namespace vexl::test
