// The constraint engine's operations in the page engine's form: the judge
// of a transaction entry asked once for a run of entries that share it, a
// group action that ends the run, the built-in function action, the alert
// answer with its transactions and focus, and the lock judges.
#include "ui/services/constraint_nodes.h"

#include "common/core/context.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/model/constraints.h"
#include "common/model/judge_eval.h"
#include "common/model/ui_lookup.h"
#include "model/compiled_fixture.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexl::test {
namespace {

using namespace ui;

constexpr std::uint16_t kCountedItem = 800;

model::test::FixtureNames Names()
{
    model::test::FixtureNames names(&model::ModelDatabaseNames());
    names.symbols["T_COUNTED"] = {kCountedItem, 9803};
    names.symbols["T_BUILTIN"] = {wdmBuiltInFunc, 9802};
    names.messages = {{"T_Warning", 901}};
    names.pages = {{"T_Page", 1002}, {"T_Group", 1017}};
    names.controls = {{"T_Edit", 2220}};
    return names;
}

// dmOrientation's first list: two entries on the counted judge (false),
// then an always entry setting dmCopies and asking the built-in function
// for mode 205, then a group action and a setting after it.
// dmScale's alert answers OK with a transaction on dmCopies and the focus
// on control 2220 of page 1002. Lock judges on dmOrientation's record and
// on its option 2.
constexpr std::string_view kModel =
    "*FileVersion: 7.60\n"
    "*OpenUI *KSD_dmOrientation: PickOne\n*KSD_dmOrientation BF_dmOrientation_1: \"\"\n"
    "*KSD_dmOrientation BF_dmOrientation_2: \"\"\n*DefaultKSD_dmOrientation: BF_dmOrientation_1\n"
    "*CloseUI: *KSD_dmOrientation\n"
    "*OpenUI *KSD_dmCopies: Numeric\n*NumericValue: \"3 1 1 999\"\n*CloseUI: *KSD_dmCopies\n"
    "*OpenUI *KSD_dmScale: Numeric\n*NumericValue: \"4 100 1 1000\"\n*CloseUI: *KSD_dmScale\n"
    "*Judge 1=Counted: T_COUNTED == 1\n"
    "*Judge 2=BigScale: KSD_dmScale > 200\n"
    "*Judge 3=ManyCopies: KSD_dmCopies > 5\n"
    "*Action 1: { {KSD_dmScale 300} }\n"
    "*Action 2: { {KSD_dmCopies 7} {T_BUILTIN 205} }\n"
    "*Action 3: { {T_Group 0} {KSD_dmCopies 9} }\n"
    "*Action 4: { {KSD_dmCopies 42} }\n"
    "*Transact 1: { {Counted Action1} {Counted Action1} {NULL Action2} {NULL Action3} }\n"
    "*Transact 2: { {NULL Action4} }\n"
    "*AlertAction 1: { {IDOKBUTTON Transact2 T_Page T_Edit} {IDCANCELBUTTON NULL T_Group T_Edit} }\n"
    "*Alert 1: { {BigScale T_Warning MB_ICONEXCLAMATION MB_OKCANCEL AlertAtOnce AlertAction1} }\n"
    "*Alert 2: { {BigScale T_Warning MB_ICONEXCLAMATION MB_OKCANCEL AlertAtOnce NULL} }\n"
    "*Item 1=Rules: { {BF_dmOrientation_2 NULL NULL ManyCopies} }\n"
    "*Exclusive: { {KSD_dmOrientation NULL NULL Rules NULL Transact1 NULL BigScale}\n"
    "  {KSD_dmScale NULL NULL NULL Alert1 NULL NULL NULL}\n"
    "  {KSD_dmCopies NULL NULL NULL Alert2 NULL NULL NULL} }\n";

int gCountedEvaluations = 0;
std::vector<std::uint16_t> gBuiltInModes;

std::uint32_t CountedJudge(DriverContext*, std::uint16_t itemId)
{
    if (itemId == kCountedItem) ++gCountedEvaluations;
    return 0;
}

void RecordBuiltIn(DriverContext*, std::uint16_t mode)
{
    gBuiltInModes.push_back(mode);
}

class ConstraintNodesTest : public model::test::CompiledContextTest {
protected:
    void SetUp() override
    {
        CompiledContextTest::SetUp();
        UseDescription(kModel, names_);
        savedHooks_ = GetJudgeHooks();
        JudgeHooks hooks = savedHooks_;
        hooks.computeFinishingJudge = CountedJudge;
        SetJudgeHooks(hooks);
        SetBuiltInFunctionHandler(RecordBuiltIn);
        gCountedEvaluations = 0;
        gBuiltInModes.clear();
        SetItemOption(context(), dmScale, 100);
        SetItemOption(context(), dmCopies, 1);
    }
    void TearDown() override
    {
        SetJudgeHooks(savedHooks_);
        SetBuiltInFunctionHandler(nullptr);
        CompiledContextTest::TearDown();
    }
    model::ExclusiveBlockRecord Record(std::uint16_t itemId)
    {
        return model::ReadExclusiveRecord(model(),
                                          ReadContextUiEntry(context(), FindUiEntry(itemId, context())).exclusive);
    }

    model::test::FixtureNames names_ = Names();
    JudgeHooks savedHooks_{};
};

TEST_F(ConstraintNodesTest, ARunAsksASharedFalseJudgeOnceAndKeepsTheGroupOfItsGroupAction)
{
    EXPECT_EQ(RunTransactListUi(Record(dmOrientation).transact1, context()), 1017);
    EXPECT_EQ(gCountedEvaluations, 1);
    EXPECT_EQ(GetItemOption(context(), dmScale), 100u);  // the false entries did nothing
    // The group action names the page to open; the setting after it is still made.
    EXPECT_EQ(GetItemOption(context(), dmCopies), 9u);
    // The built-in function item is a request, not a value to store.
    EXPECT_EQ(gBuiltInModes, std::vector<std::uint16_t>{205});
    EXPECT_EQ(GetItemOption(context(), wdmBuiltInFunc), 0u);
    EXPECT_EQ(RunTransactListUi(0, context()), 0);

    // The common library's transaction runs take this form once it is in the service table.
    gCountedEvaluations = 0;
    EXPECT_EQ(RunUiTransactsUi(FindUiEntry(dmOrientation, context()), context()), 1017);
    EXPECT_EQ(
        RunKeyTransactsUi(ReadContextUiEntry(context(), FindUiEntry(dmOrientation, context())).symbolKey, 0, context()),
        1017);
    EXPECT_EQ(gCountedEvaluations, 2);
    EXPECT_EQ(RunUiTransactsUi(FindUiEntry(dmScale, context()), context()), 0);
}

TEST_F(ConstraintNodesTest, AnAlertAnswerRunsItsTransactionsAndFocusesItsControlOnAnOpenPage)
{
    windows::UiDriver driver;
    SetItemOption(context(), dmScale, 300);
    const BlockOffset alert = FindFiringAlertEntry(Record(dmScale).alerts, context());
    ASSERT_NE(alert, 0u);
    EXPECT_EQ(FindFiringAlertEntry(Record(dmScale).alerts, nullptr), 0u);

    // The page is not open: the transactions run, the focus stays.
    PageItem edit{};
    edit.controlId = 2220;
    PageDesc page{};
    page.pageId = 1002;
    page.items = &edit;
    page.itemCount = 1;
    PageTable table{1, &page};
    context()->pageTable = &table;
    EXPECT_EQ(ApplyAlertAnswer(alert, IDOK, context()), 0);
    EXPECT_EQ(GetItemOption(context(), dmCopies), 42u);

    // Open: the answer's control takes the focus.
    HWND window =
        CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND control = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, window,
                                   reinterpret_cast<HMENU>(2220), nullptr, nullptr);
    page.window = window;
    SetItemOption(context(), dmCopies, 1);
    EXPECT_EQ(ApplyAlertAnswer(alert, IDOK, context()), 0);
    EXPECT_EQ(GetFocus(), control);
    EXPECT_EQ(GetItemOption(context(), dmCopies), 42u);

    // An answer without an entry of its own, and an alert without answers: 0, nothing moves.
    SetFocus(window);
    EXPECT_EQ(ApplyAlertAnswer(alert, IDYES, context()), 0);
    EXPECT_EQ(GetFocus(), window);
    SetItemOption(context(), dmCopies, 10);
    const BlockOffset bare = FindFiringAlertEntry(Record(dmCopies).alerts, context());
    ASSERT_NE(bare, 0u);
    EXPECT_EQ(ApplyAlertAnswer(bare, IDOK, context()), 0);
    EXPECT_EQ(ApplyAlertAnswer(0, IDOK, context()), 0);
    context()->pageTable = nullptr;
    DestroyWindow(window);
}

TEST_F(ConstraintNodesTest, LockJudgesOfTheRecordAndOfAnOptionRule)
{
    const BlockOffset orientation = FindUiEntry(dmOrientation, context());
    const BlockOffset record = ReadContextUiEntry(context(), orientation).exclusive;
    EXPECT_EQ(EvaluateUiOptionLockJudge(orientation, 0, context()), 0u);
    EXPECT_EQ(EvaluateUiOptionLockJudge(orientation, option_ids::BF_dmOrientation_2, context()), 0u);
    SetItemOption(context(), dmScale, 300);
    SetItemOption(context(), dmCopies, 6);
    EXPECT_EQ(EvaluateUiOptionLockJudge(orientation, 0, context()), 1u);  // the record's judge
    EXPECT_EQ(EvaluateOptionLockJudge(record, option_ids::BF_dmOrientation_2, context()), 1u);  // landscape's rule
    EXPECT_EQ(EvaluateOptionLockJudge(record, option_ids::BF_dmOrientation_1, context()), 0u);  // no rule
    EXPECT_EQ(EvaluateOptionLockJudge(0, 0, context()), 0u);
    EXPECT_EQ(EvaluateUiOptionLockJudge(FindUiEntry(dmCopies, context()), 0, context()), 0u);  // no judge
}

}  // namespace
}  // namespace vexl::test
