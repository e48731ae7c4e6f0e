// The pointer over the pages as a person moves it: the hover help of the
// preset list and of a combo, kept clear of the taskbar; the slider's arrows
// at their limits; and the controls of a page opened while a host
// application that subclasses every dialog runs.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "support/dialog_template.h"
#include "support/page_fixture.h"
#include "ui/pages/page_dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace vexl::test {
namespace {

constexpr WORD kPresetPage = 1001;
constexpr WORD kPresetList = 2001;

class PagePointer : public PageTest {
protected:
    void TearDown() override
    {
        if (taskbar_ != nullptr) DestroyWindow(taskbar_);
        PageTest::TearDown();
    }
    // The pointer rests on the point for the hover delay; the popup shown
    // then, or nullptr.
    HWND HoverAt(POINT screen)
    {
        ui_.mouseMove(screen);
        Pump();
        ui_.advance(1000);
        Pump();
        HWND popup = static_cast<HWND>(context_->workArea->pageEngine.hoverPopup);
        return popup != nullptr && IsWindowVisible(popup) ? popup : nullptr;
    }
    // A taskbar along the bottom of the screen; its top edge.
    int AddTaskbar()
    {
        WNDCLASSW taskbarClass{};
        taskbarClass.lpfnWndProc = DefWindowProcW;
        taskbarClass.lpszClassName = u"Shell_TrayWnd";
        RegisterClassW(&taskbarClass);
        const int top = GetSystemMetrics(SM_CYSCREEN) - 40;
        taskbar_ = CreateWindowExW(0, u"Shell_TrayWnd", u"", WS_POPUP | WS_VISIBLE, 0, top,
                                   GetSystemMetrics(SM_CXSCREEN), 40, nullptr, nullptr, nullptr, nullptr);
        return top;
    }

    HWND taskbar_ = nullptr;
};

// Over the preset list the comment of the preset under the pointer shows,
// its "\n" pairs as line breaks; a preset without a comment shows nothing.
TEST_F(PagePointer, ThePresetListShowsTheCommentOfThePresetUnderThePointer)
{
    WritePrivateProfileStringW(section_.c_str(), u"Count", u"2", ini_.c_str());
    WritePrivateProfileStringW(section_.c_str(), u"PresetList1Name", u"Draft", ini_.c_str());
    WritePrivateProfileStringW(section_.c_str(), u"PresetList1Comment", u"Quick proofs\\nboth sides", ini_.c_str());
    HWND page = OpenSheetPage(kPresetPage);
    ASSERT_NE(page, nullptr);
    HWND list = Control(page, kPresetList);
    ASSERT_NE(list, nullptr);
    ASSERT_GE(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    ui_.setFocus(list);
    WCHAR stem[64] = {};
    SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(stem));
    ASSERT_EQ(std::u16string(stem), u"PresetList1");

    // The middle of a preset's cell, where the list shows it.
    const auto cellMiddle = [&](int row) {
        RECT cell{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
        POINT middle{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        ClientToScreen(list, &middle);
        return middle;
    };
    HWND popup = HoverAt(cellMiddle(1));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(ui_.text(popup), u"Quick proofs\r\nboth sides");
    WritePng(Frame(page), "preset-list-hover-comment");
    // The first preset has no comment: no popup.
    EXPECT_EQ(HoverAt(cellMiddle(0)), nullptr);
}

// A combo's hover help shows while the pointer is on its field, and a popup
// near the bottom of the screen stays 12 pixels above the taskbar.
TEST_F(PagePointer, AComboShowsItsHoverHelpClearOfTheTaskbar)
{
    const int taskbarTop = AddTaskbar();
    InstallPages({{1002, kSheetDocument, {{2017, 43, "KSD_dmPaperSize", 10, 10, 120, 80}}}});
    Item(1002, 2017)->hoverStringId = 10031;
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    // The page sits at the bottom of the screen.
    SetWindowPos(Frame(page), nullptr, 0, taskbarTop - 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    HWND combo = Control(page, 2017);
    ui_.setFocus(combo);
    const RECT field = ui_.rect(combo);
    HWND popup = HoverAt({field.left + 5, (field.top + field.bottom) / 2});
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(ui_.text(popup), u"Enter a name for the preset.");
    const RECT shown = ui_.rect(popup);
    EXPECT_LE(shown.bottom, taskbarTop - 6);
    EXPECT_GE(shown.top, 12);
}

TEST_F(PagePointer, ASliderArrowAtItsLimitIsNoPlaceToPress)
{
    HWND page = OpenSheetPage(1038);
    ASSERT_NE(page, nullptr);
    HWND slider = Control(page, 2264);
    ASSERT_NE(slider, nullptr);
    SCROLLINFO range{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(slider, SB_CTL, &range));
    ASSERT_LT(range.nMin, range.nMax);
    const RECT at = ui_.rect(slider);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const POINT left{at.left + arrow / 2, (at.top + at.bottom) / 2};
    const POINT right{at.right - arrow / 2 - 1, (at.top + at.bottom) / 2};
    const auto hit = [&](POINT p) { return SendMessageW(slider, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)); };

    SetScrollPos(slider, SB_CTL, range.nMin, TRUE);
    EXPECT_EQ(hit(left), HTERROR);
    EXPECT_NE(hit(right), HTERROR);
    const std::uint32_t value = ItemValue("rdmBrightness");
    ui_.click(slider, arrow / 2, (at.bottom - at.top) / 2);
    Pump();
    EXPECT_EQ(ItemValue("rdmBrightness"), value);
    EXPECT_EQ(GetScrollPos(slider, SB_CTL), range.nMin);

    SetScrollPos(slider, SB_CTL, range.nMax, TRUE);
    EXPECT_EQ(hit(right), HTERROR);
    EXPECT_NE(hit(left), HTERROR);
}

LRESULT HostSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// A control class whose windows the host subclasses as they are made.
LRESULT HostedClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostSubclass));
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(PagePointer, WhileTheSubclassingHostRunsAPagesControlsGetTheirClassesBack)
{
    WNDCLASSW hosted{};
    hosted.lpfnWndProc = HostedClassProc;
    hosted.lpszClassName = u"HostedStatic";
    ASSERT_NE(RegisterClassW(&hosted), 0);
    WNDCLASSW hostClass{};
    hostClass.lpfnWndProc = DefWindowProcW;
    hostClass.lpszClassName = u"CorelDRAW 9.0";
    ASSERT_NE(RegisterClassW(&hostClass), 0);

    InstallPages({{1002, kSheetDocument, {{2900, 1, nullptr, 10, 10, 60, 14, u"note"}}}});
    // The page's template holds a control of the class the host subclasses
    // as it is made, before the page procedure's WM_INITDIALOG.
    DialogTemplateWriter writer(WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 200, 100, u"");
    writer.item(0x82, WS_CHILD | WS_VISIBLE, 10, 10, 60, 14, 2900, u"note")
        .item(std::u16string(u"HostedStatic"), WS_CHILD | WS_VISIBLE, 10, 30, 60, 14, 2901, u"");
    for (const bool hostRuns : {false, true}) {
        HWND host = hostRuns ? CreateWindowExW(0, u"CorelDRAW 9.0", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                               nullptr, nullptr, nullptr)
                             : nullptr;
        context_->currentPageId = 1002;
        HWND page = CreateDialogIndirectParamW(nullptr, writer.get(), nullptr, ui::PageDialogProc,
                                               reinterpret_cast<LPARAM>(context_));
        ASSERT_NE(page, nullptr);
        Pump();
        const LONG_PTR procedure = GetWindowLongPtrW(GetDlgItem(page, 2901), GWLP_WNDPROC);
        EXPECT_EQ(procedure == reinterpret_cast<LONG_PTR>(&HostedClassProc), hostRuns) << hostRuns;
        EXPECT_EQ(procedure == reinterpret_cast<LONG_PTR>(&HostSubclass), !hostRuns) << hostRuns;
        DestroyWindow(page);
        if (host != nullptr) DestroyWindow(host);
    }
}

}  // namespace
}  // namespace vexl::test
