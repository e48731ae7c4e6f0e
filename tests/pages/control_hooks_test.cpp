// The control hook chain and the control-type dispatch: which hook sees a
// message, what stops the chain, and what the dispatchers do with answers.
#include "common/core/settings_modules.h"
#include "support/page_fixture.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/control_hooks.h"
#include "ui/pages/page_dialog.h"
#include "ui/library.h"

#include <array>

namespace vexl::test {
namespace {

// What the spy page hooks saw and what they answer.
struct HookCall {
    // The page row whose spy hook recorded the call; each SpyHook instantiation writes its own Row
    // here.
    int row;
    UINT message;
    PageItem* item;
};
// All three spy hooks share this one list. It is function-local static, so it outlives each test,
// and SetUp must clear it.
std::vector<HookCall>& Calls()
{
    static std::vector<HookCall> calls;
    return calls;
}
// The answer each spy hook gives, indexed by module row. It is zero-initialised, and a zero answer
// lets the chain go on to the next row.
std::array<int, kSettingsModuleCount>& Answers()
{
    static std::array<int, kSettingsModuleCount> answers{};
    return answers;
}

// One instantiation per module row, so a single hook signature can still record which row was
// asked.
template <int Row>
int SpyHook(DriverContext*, PageDesc*, PageItem* item, std::uint32_t message, WPARAM, LPARAM, void*)
{
    Calls().push_back({Row, message, item});
    return Answers()[Row];
}

// Swaps the page hooks of three rows in the context's module table for spies. RowsCalled then
// shows which of those rows a dispatcher asked, and in what order.
class ControlHooksTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Both statics survive from earlier tests, so they are reset before the spies are
        // installed.
        Calls().clear();
        Answers() = {};
        SettingsModule* rows = context_->workArea->moduleTable->rows;
        rows[kModulePresets].page = SpyHook<kModulePresets>;
        rows[kModuleWatermark].page = SpyHook<kModuleWatermark>;
        rows[kModuleJobOptions].page = SpyHook<kModuleJobOptions>;
    }
    std::vector<int> RowsCalled() const
    {
        std::vector<int> rows;
        for (const HookCall& call : Calls()) rows.push_back(call.row);
        return rows;
    }
};

// The library's table is the same object the settings core hands out. Every row carries command,
// page and event hooks, and the chapters row reserves four private bytes.
TEST_F(ControlHooksTest, TheInterfaceLibraryInstallsItsOwnModuleTableWithAPageHookInEveryRow)
{
    const SettingsModuleTable& table = ui::GetInterfaceModuleTable();
    ASSERT_EQ(table.count, kSettingsModuleCount);
    EXPECT_EQ(&GetSettingsModuleTable(), &table);
    for (int row = 0; row < table.count; ++row) {
        EXPECT_NE(table.rows[row].command, nullptr) << row;
        EXPECT_NE(table.rows[row].page, nullptr) << row;
        EXPECT_NE(table.rows[row].event, nullptr) << row;
    }
    EXPECT_EQ(table.rows[kModuleChapters].privateSize, 4);
}

// With every spy answering 0, all three rows are asked and the result is 0. Once Watermark answers
// 7, JobOptions after it is never asked, and 7 is returned.
TEST_F(ControlHooksTest, ModulesAreAskedInTableOrderUntilOneAnswers)
{
    EXPECT_EQ(ui::RunControlHooks(context_, nullptr, nullptr, WM_COMMAND, 0, 0), 0);
    EXPECT_EQ(RowsCalled(), (std::vector<int>{kModulePresets, kModuleWatermark, kModuleJobOptions}));

    Calls().clear();
    Answers()[kModuleWatermark] = 7;
    EXPECT_EQ(ui::RunControlHooks(context_, nullptr, nullptr, WM_COMMAND, 0, 0), 7);
    EXPECT_EQ(RowsCalled(), (std::vector<int>{kModulePresets, kModuleWatermark}));

    // Without a context only the built-in hook runs.
    Calls().clear();
    EXPECT_EQ(ui::RunControlHooks(nullptr, nullptr, nullptr, WM_MEASUREITEM, 0, 0), 0);
    EXPECT_TRUE(Calls().empty());
}

// A check box (type 22) is traced through three answers from the first hook. Answer 1 stops the
// chain and leaves the window unsubclassed. Answer 2 also stops the chain but still subclasses.
// Answer 0 asks all three rows and subclasses.
TEST_F(ControlHooksTest, OnlyTheAnswerOneSkipsTheTypesInitAndItsSubclassing)
{
    InstallPages({{1002, kSheetDocument, {{2100, 22, nullptr, 10, 10, 100, 12, u"Check"}}}});
    HWND page = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND check = CreateWindowExW(0, u"BUTTON", u"Check", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 80, 12, page,
                                 reinterpret_cast<HMENU>(2100), nullptr, nullptr);
    PageItem* item = Item(1002, 2100);
    item->window = check;
    // The class procedure is kept so each case can start from an unsubclassed control.
    const LONG_PTR classProc = GetWindowLongPtrW(check, GWLP_WNDPROC);

    struct Case {
        int answer;
        bool subclassed;
        std::vector<int> rows;
    };
    for (const Case& c : {Case{1, false, {kModulePresets}}, Case{2, true, {kModulePresets}},
                          Case{0, true, {kModulePresets, kModuleWatermark, kModuleJobOptions}}}) {
        Calls().clear();
        Answers()[kModulePresets] = c.answer;
        // Undoes the previous case's subclassing and clears the stored old procedure before
        // InitPageControl runs again.
        SetWindowLongPtrW(check, GWLP_WNDPROC, classProc);
        item->oldWindowProc = nullptr;
        ui::InitPageControl(context_, Page(1002), item);
        EXPECT_EQ(GetWindowLongPtrW(check, GWLP_WNDPROC) != classProc, c.subclassed) << c.answer;
        EXPECT_EQ(RowsCalled(), c.rows) << c.answer;
        if (c.subclassed) {
            // Subclassing keeps the class procedure in the item for chaining and the item pointer
            // in GWLP_USERDATA.
            EXPECT_EQ(reinterpret_cast<LONG_PTR>(item->oldWindowProc), classProc);
            EXPECT_EQ(GetWindowLongPtrW(check, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(item));
        }
    }
    SetWindowLongPtrW(check, GWLP_WNDPROC, classProc);
    DestroyWindow(page);
}

// Each listed type has a row whose controlType matches and which has a window procedure. Values
// outside the list, even one with high bits set, find nothing.
TEST_F(ControlHooksTest, TheBehaviourTableHasOneRowForEachOfTheThirtyFourTypes)
{
    const std::uint16_t types[] = {1,  2,  3,  4,  5,  6,  21, 24, 22, 41, 42, 43, 44, 45, 46, 47,  48,
                                   49, 50, 61, 62, 63, 23, 64, 65, 81, 82, 83, 84, 85, 101, 102, 104, 105};
    for (std::uint16_t type : types) {
        const ui::ControlBehavior* row = ui::FindControlBehavior(type);
        ASSERT_NE(row, nullptr) << type;
        EXPECT_EQ(row->controlType, type);
        EXPECT_NE(row->windowProc, nullptr) << type;
    }
    for (std::uint16_t unknown : {0, 7, 25, 60, 86, 0x1016}) EXPECT_EQ(ui::FindControlBehavior(unknown), nullptr);
    // The buttons have their own procedure; the spare text types show the static value text.
    EXPECT_NE(ui::FindControlBehavior(21)->windowProc, ui::FindControlBehavior(22)->windowProc);
    // Types 21 and 24 share the button procedure, while the check box (22) has a different one.
    EXPECT_EQ(ui::FindControlBehavior(21)->windowProc, ui::FindControlBehavior(24)->windowProc);
    EXPECT_EQ(ui::FindControlBehavior(102)->refresh, ui::FindControlBehavior(1)->refresh);
    EXPECT_EQ(ui::FindControlBehavior(81)->message, ui::FindControlBehavior(23)->message);
    EXPECT_NE(ui::FindControlBehavior(2)->pictureClick, nullptr);
    EXPECT_EQ(ui::FindControlBehavior(43)->pictureClick, nullptr);
}

// State 1 makes the filter return 0 without asking any hook. States 2 and 3, bit 2, and a drawing
// message with state 0 all reach the Presets spy, which answers 5.
TEST_F(ControlHooksTest, FilteredMessagesSkipHiddenItemsAndRepaintThePageWhenTaken)
{
    InstallPages({{1002, kSheetDocument, {{2100, 22, nullptr, 10, 10, 100, 12}, {2001, 50, nullptr, 10, 30, 100, 40}}}});
    HWND page = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    Page(1002)->window = page;
    PageItem* item = Item(1002, 2100);
    Answers()[kModulePresets] = 5;
    struct Case {
        std::uint16_t state;
        UINT message;
        int result;
    };
    for (const Case& c : {Case{1, WM_KEYDOWN, 0}, Case{2, WM_KEYDOWN, 5}, Case{3, WM_KEYDOWN, 5},
                          Case{0 | (1 << 2), WM_KEYDOWN, 5}, Case{0, WM_DRAWITEM, 5}}) {
        Calls().clear();
        item->state = c.state;
        MSG pending{};
        // Drains any WM_PAINT queued for the page by an earlier case, so the peek after the call
        // reflects only this call.
        while (PeekMessageW(&pending, page, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        }
        EXPECT_EQ(ui::FilterControlMessage(context_, Page(1002), item, c.message, 0, 0), c.result) << c.state;
        EXPECT_EQ(Calls().empty(), c.result == 0) << c.state;
        const bool repaint = PeekMessageW(&pending, page, WM_PAINT, WM_PAINT, PM_NOREMOVE) != 0;
        // A taken message queues a repaint of the page, except WM_DRAWITEM, which takes none.
        EXPECT_EQ(repaint, c.result != 0 && c.message != WM_DRAWITEM) << c.state;
    }
    // The preset icon list never gets the right button's press.
    Calls().clear();
    EXPECT_EQ(ui::FilterControlMessage(context_, Page(1002), Item(1002, 2001), WM_RBUTTONDOWN, 0, 0), 0);
    EXPECT_TRUE(Calls().empty());
    Page(1002)->window = nullptr;
    DestroyWindow(page);
}

// A type-84 slider gets 0 for a left-button press sent through the dispatcher. A null page and
// item also give 0 rather than failing.
TEST_F(ControlHooksTest, ASelfPaintedSliderGetsNoButtonPressThroughTheMessageSlot)
{
    InstallPages({{1002, kSheetDocument, {{2300, 84, nullptr, 10, 10, 100, 12}}}});
    PageItem* slider = Item(1002, 2300);
    EXPECT_EQ(ui::DispatchControlMessage(context_, Page(1002), slider, WM_LBUTTONDOWN, 0, 0), 0);
    EXPECT_EQ(ui::DispatchControlMessage(context_, nullptr, nullptr, WM_KEYDOWN, 0, 0), 0);
}

TEST_F(ControlHooksTest, SelectComboByDataPicksTheFirstRowWithTheDataAndNothingForUnknownData)
{
    InstallPages({{1002, kSheetDocument, {{2017, 43, nullptr, 10, 10, 120, 80}}}});
    HWND page = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 80, page,
                                 reinterpret_cast<HMENU>(2017), nullptr, nullptr);
    Item(1002, 2017)->window = combo;
    // Rows 1 and 2 carry the same data 11, so the test can check that the first match wins.
    for (int data : {9, 11, 11}) {
        const LRESULT row = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), data);
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // Data 42 matches no row, and the selection stays on row 0.
    ui::SelectComboByData(context_, Page(1002), 2017, 42);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    ui::SelectComboByData(context_, Page(1002), 2017, 11);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    ui::SelectComboByData(context_, Page(1002), 2999, 9);  // no such control: nothing
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    DestroyWindow(page);
}

}  // namespace
}  // namespace vexl::test
