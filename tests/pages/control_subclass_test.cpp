// The common subclass procedure of the bound controls, hover help, context
// help and the tray-picture hot spots, on a small page of the package
// printer's context.
#include "ui/pages/control_subclass.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "platform/clipboard_host.h"
#include "platform/ui_driver.h"
#include "support/dialog_template.h"
#include "ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexl::ui {
namespace {

// Predefined dialog-template class atoms for button, edit and static controls.
constexpr WORD kButtonClass = 0x80;
constexpr WORD kEditClass = 0x81;
constexpr WORD kStaticClass = 0x82;

// Returning FALSE leaves every message to the dialog's default handling.
INT_PTR PlainPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// One page of four controls: a group box, a numeric edit, a stepping
// button and a static with hover help, each subclassed as the engine does.
class ControlSubclass : public test::UiContextTest {
protected:
    // Four items: a group box (type 4), a numeric edit (type 63) bound to dmCopies, a button (type
    // 21) whose extraData points at stepping_, and a static (type 1) with a hover string. Each
    // item's controlId matches the template's control id so GetDlgItem finds it.
    void SetUp() override
    {
        test::UiContextTest::SetUp();
        items_.resize(4);
        items_[0] = PageItem{};
        items_[0].controlId = 100;
        items_[0].controlType = 4;
        items_[0].helpId = 9100;
        items_[1] = PageItem{};
        items_[1].controlId = 101;
        items_[1].controlType = 63;
        items_[1].helpId = 9101;
        items_[1].item = FindItem(context_, dmCopies);
        items_[2] = PageItem{};
        items_[2].controlId = 102;
        items_[2].controlType = 21;
        items_[2].extraData = stepping_;
        items_[3] = PageItem{};
        items_[3].controlId = 103;
        items_[3].controlType = 1;
        items_[3].hoverStringId = 10023;
        page_ = PageDesc{};
        page_.pageId = 1002;
        page_.items = items_.data();
        page_.itemCount = static_cast<std::int16_t>(items_.size());
        table_ = PageTable{1, &page_};
        // The context's page table is replaced with one naming only this page; TearDown restores
        // the saved pointer.
        savedTable_ = context_->pageTable;
        context_->pageTable = &table_;

        test::DialogTemplateWriter writer(WS_CHILD | WS_VISIBLE | DS_SETFONT, 0, 0, 200, 120, u"");
        writer.item(kButtonClass, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 2, 2, 196, 116, 100, u"Group")
            .item(kEditClass, WS_CHILD | WS_VISIBLE, 10, 20, 60, 14, 101)
            .item(kButtonClass, WS_CHILD | WS_VISIBLE, 80, 20, 20, 14, 102, u">")
            .item(kStaticClass, WS_CHILD | WS_VISIBLE, 10, 50, 80, 14, 103, u"Copies");
        owner_ = CreateWindowExW(0, u"STATIC", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        dialog_ = CreateDialogIndirectParamW(nullptr, writer.get(), owner_, PlainPage, 0);
        ASSERT_NE(dialog_, nullptr);
        SetWindowLongPtrW(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(context_));
        page_.window = dialog_;
        // Each control gets its item pointer in GWLP_USERDATA before its procedure is swapped.
        // This way the first message reaching PageControlProc already finds its item, and the old
        // procedure is kept for chaining.
        for (PageItem& item : items_) {
            HWND control = GetDlgItem(dialog_, item.controlId);
            item.window = control;
            SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&item));
            item.oldWindowProc = reinterpret_cast<void*>(
                SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageControlProc)));
        }
    }
    void TearDown() override
    {
        // Checked with IsWindow so a test that destroyed windows does not destroy them twice. The
        // dialog goes before its owner.
        if (dialog_ != nullptr && IsWindow(dialog_)) DestroyWindow(dialog_);
        if (owner_ != nullptr) DestroyWindow(owner_);
        context_->pageTable = savedTable_;
        test::UiContextTest::TearDown();
    }

    // The index is the position in items_, not a control id: 0 group box, 1 edit, 2 button, 3
    // static.
    HWND control(int index) { return static_cast<HWND>(items_[static_cast<std::size_t>(index)].window); }

    windows::UiDriver driver_;
    // The button item's extraData points into this array, so it must live as long as items_.
    std::uint16_t stepping_[4] = {5, 0, 0, 0};
    std::vector<PageItem> items_;
    PageDesc page_{};
    PageTable table_{};
    PageTable* savedTable_ = nullptr;
    HWND owner_ = nullptr;
    HWND dialog_ = nullptr;
};

// Digits, backspace, '.', ',' and '-' pass; '+', space and letters do not.
TEST(NumericChar, DigitsBackspaceSeparatorsAndASignAreShownAsTyped)
{
    for (WCHAR c : std::u16string(u"0123456789\b.,-")) EXPECT_TRUE(IsNumericChar(nullptr, c)) << int(c);
    for (WCHAR c : std::u16string(u"+ ae")) EXPECT_FALSE(IsNumericChar(nullptr, c)) << int(c);
}

// With duplex on and sort off, the first rule fails its condition and the second fails its second
// setting. The third is moved by (10, 5) to x 10..20, y 5..15: x 12 and 19 hit, x 20 misses, so
// right is exclusive. The fourth rule's negative x values count from the right edge: x -10 and -30
// hit, -5 misses. The all-zero row ends the list.
TEST_F(ControlSubclass, HotSpotsFollowTheirConditionsShiftsAndRightEdge)
{
    SetItemValue(context_, rdmFuncSelectDuplex, 1);
    SetItemValue(context_, rdmFuncSelectSort, 0);
    const HotspotShift shifts[] = {{rdmFuncSelectDuplex, 10, 5}, {0, 0, 0}};
    PictureHotspot rules[] = {
        {1, RECT{0, 0, 10, 10}, rdmFuncSelectSort, 7, 0, 0, nullptr},  // its condition is off
        {1, RECT{0, 0, 10, 10}, 0, 8, rdmFuncSelectDuplex, 0, nullptr},  // the second setting differs
        {1, RECT{0, 0, 10, 10}, rdmFuncSelectDuplex, 9, 0, 0, shifts},   // shifted to 10..20 / 5..15
        {1, RECT{-5, 20, -30, 30}, 0, 11, 0, 0, nullptr},                 // measured from the right edge
        {0, RECT{}, 0, 0, 0, 0, nullptr},
    };
    struct Case {
        POINT point;
        std::uint16_t value;
    };
    for (const Case& c : {Case{{2, 2}, 0}, Case{{12, 6}, 9}, Case{{19, 14}, 9}, Case{{20, 14}, 0},
                          Case{{-10, 25}, 11}, Case{{-5, 25}, 0}, Case{{-30, 25}, 11}}) {
        RECT area{};
        PictureHotspot* hit = FindPictureHotspot(context_, &area, &c.point, rules);
        EXPECT_EQ(hit != nullptr ? hit->value : 0, c.value) << c.point.x << "," << c.point.y;
        if (c.value == 9) {
            // The area returned is the shifted rectangle, not the one written in the rule.
            EXPECT_EQ(area.left, 10);
        }
    }
}

TEST_F(ControlSubclass, ArrowKeysPassOnWithoutANumericRecord)
{
    // The arrow keys leave dmCopies at 5.
    SetItemValue(context_, dmCopies, 5);
    SendMessageW(control(1), WM_KEYDOWN, VK_UP, 0);
    SendMessageW(control(1), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(GetItemValue(context_, dmCopies), 5u);
    // Letters never reach a numeric edit; digits do.
    SetWindowTextW(control(1), u"");
    SendMessageW(control(1), WM_CHAR, u'x', 0);
    SendMessageW(control(1), WM_CHAR, u'7', 0);
    EXPECT_EQ(driver_.text(control(1)), u"7");
}

TEST_F(ControlSubclass, ContextHelpNamesTheControlAndAGroupBoxUsesThePage)
{
    // Starts the help log empty, so the counts below are this test's calls alone.
    windows::ResetClipboardAndLogs();
    ShowContextHelp(dialog_, control(1), WM_HELP);
    ShowContextHelp(dialog_, control(0), WM_CONTEXTMENU);
    const auto& log = windows::WinHelpLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].window, control(1));
    EXPECT_EQ(log[0].command, HELP_WM_HELP);
    // The help id list pairs the control's id (101) with its item's helpId (9101).
    EXPECT_EQ(log[0].helpIds, (std::vector<DWORD>{101, 9101}));
    EXPECT_EQ(log[1].window, dialog_);
    EXPECT_EQ(log[1].command, HELP_CONTEXTMENU);
    // Once the edit's item is hidden, context help on it makes no further help call.
    items_[1].state = 1;  // hidden
    ShowContextHelp(dialog_, control(1), WM_HELP);
    EXPECT_EQ(windows::WinHelpLog().size(), 2u);
}

TEST_F(ControlSubclass, HoverPopupWaitsASecondAndTheSameSpotKeepsIt)
{
    // The popup is created hidden, with its text filled, and a one-second timer (id 1) on the page
    // decides when it shows.
    UpdateHelpPopup(context_, &items_[3], dialog_, 10, 70);
    auto& engine = context_->workArea->pageEngine;
    HWND popup = static_cast<HWND>(engine.hoverPopup);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(IsWindowVisible(popup));
    bool timer = false;
    for (const windows::TimerRecord& t : driver_.timers())
        timer = timer || (t.window == dialog_ && t.id == 1 && t.interval == 1000);
    EXPECT_TRUE(timer);
    EXPECT_FALSE(driver_.text(popup).empty());
    UpdateHelpPopup(context_, &items_[3], dialog_, 10, 70);
    EXPECT_EQ(engine.hoverPopup, popup);
    // A pending popup stays when the pointer leaves: the timer decides.
    UpdateHelpPopup(context_, nullptr, dialog_, 0, 0);
    EXPECT_EQ(engine.hoverPopup, popup);
    // Another spot replaces it.
    UpdateHelpPopup(context_, &items_[3], dialog_, 40, 70);
    EXPECT_NE(engine.hoverPopup, nullptr);
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(ControlSubclass, AShownHoverPopupIsInThePicturesOfItsPagesWindow)
{
    UpdateHelpPopup(context_, &items_[3], dialog_, 10, 70);
    HWND popup = static_cast<HWND>(context_->workArea->pageEngine.hoverPopup);
    ASSERT_NE(popup, nullptr);
    const COLORREF under = driver_.picture(dialog_).at(0, 0);
    // As the hover timer shows it.
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    PaintHelpPopup(context_);
    const windows::WindowPicture picture = driver_.picture(dialog_);
    const RECT at = driver_.rect(popup);
    const RECT top = driver_.rect(owner_);
    // Maps the popup's screen position, taken relative to the owner's window, into the picture's
    // coordinates.
    const int x = picture.client.x + at.left - top.left, y = picture.client.y + at.top - top.top;
    EXPECT_EQ(picture.at(x + 1, y + 1), driver_.pixel(popup, 1, 1));
    // The pixel just left of the popup shows the window-frame colour.
    EXPECT_EQ(picture.at(x - 1, y + 1), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(picture.at(0, 0), under);  // the owner's frame stays
}

TEST_F(ControlSubclass, AutoRepeatEndsWhenTheButtonGoes)
{
    driver_.setAutoAdvance(true);
    // The idle callback destroys the button during the repeat. The call must then return with the
    // window gone, and the release afterwards leaves the mouse up.
    driver_.onIdle([this] { DestroyWindow(control(2)); });
    RECT r = driver_.rect(control(2));
    driver_.mouseButton(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, true);
    SendMessageW(control(2), 0x8002, WM_LBUTTONDOWN, 0);
    EXPECT_FALSE(IsWindow(control(2)));
    driver_.mouseButton(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, false);
}

// With no mouse button held, the same message starts no timer with id 2 on the button.
TEST_F(ControlSubclass, AutoRepeatDoesNotStartWithoutAPressedButton)
{
    SendMessageW(control(2), 0x8002, WM_LBUTTONDOWN, 0);
    for (const windows::TimerRecord& t : driver_.timers()) EXPECT_FALSE(t.window == control(2) && t.id == 2);
}

}  // namespace
}  // namespace vexl::ui
