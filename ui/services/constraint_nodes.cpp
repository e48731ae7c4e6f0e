// The constraint engine's operations in the page engine's form.
#include "ui/services/constraint_nodes.h"

#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/model/compile_state.h"
#include "common/model/constraints.h"
#include "common/model/judge_eval.h"
#include "common/model/ui_lookup.h"
#include "platform/windows.h"

namespace vexl::ui {
namespace {

// The handler that RunTransactListUi calls for actions aimed at kBuiltInFunctionItem; while it is
// null, those actions do nothing.
BuiltInFunctionHandler gBuiltInFunctionHandler = nullptr;

const CompiledModel* ModelOf(DriverContext* context)
{
    return context != nullptr ? context->compiledModel : nullptr;
}

// An empty record when the offset is 0 or no model is loaded, so callers read zero offsets and
// stop rather than reading the model.
model::ExclusiveBlockRecord ExclusiveRecordOf(DriverContext* context, BlockOffset record)
{
    if (record == 0 || ModelOf(context) == nullptr) return {};
    return model::ReadExclusiveRecord(ModelOf(context), record);
}

BlockOffset ExclusiveOfEntry(DriverContext* context, BlockOffset entry)
{
    return entry != 0 ? ReadContextUiEntry(context, entry).exclusive : 0;
}

// The answer of the alert that matches the message-box answer, or 0.
BlockOffset FindAlertAnswer(DriverContext* context, BlockOffset alert, int answer)
{
    // Walks the alert's answer chain and returns the first action whose symbol key equals the
    // message-box answer; an answer of 0 never matches, so the walk ends with 0.
    const CompiledModel* model = ModelOf(context);
    for (BlockOffset at = model::ReadAlertEntry(model, alert).alertActions; at != 0;) {
        const model::AlertActionRecordView action = model::ReadAlertActionEntry(model, at);
        if (answer != 0 && action.symbolKey == answer) return at;
        at = action.next;
    }
    return 0;
}

// The focus moves only when the named page is open and has the control.
void FocusAnswerControl(DriverContext* context, std::uint16_t pageId, std::uint16_t controlId)
{
    PageDesc* page = FindPage(context, static_cast<std::int16_t>(pageId));
    if (page == nullptr || page->window == nullptr) return;
    HWND control = GetDlgItem(static_cast<HWND>(page->window), controlId);
    if (control != nullptr) SetFocus(control);
}

}  // namespace

void SetBuiltInFunctionHandler(BuiltInFunctionHandler handler)
{
    gBuiltInFunctionHandler = handler;
}

// Returns the first alert in the chain whose judge evaluates nonzero; an alert without a judge
// never fires.
BlockOffset FindFiringAlertEntry(BlockOffset alertList, DriverContext* context)
{
    const CompiledModel* model = ModelOf(context);
    if (model == nullptr) return 0;
    for (BlockOffset at = alertList; at != 0;) {
        const model::AlertRecordView alert = model::ReadAlertEntry(model, at);
        if (alert.judge != 0 && EvaluateJudge(alert.judge, context) != 0) return at;
        at = alert.next;
    }
    return 0;
}

std::uint16_t RunTransactListUi(BlockOffset transactList, DriverContext* context)
{
    const CompiledModel* model = ModelOf(context);
    if (model == nullptr) return 0;
    BlockOffset lastJudge = 0;
    // Consecutive transacts that share a judge share its outcome: with judges A, A, B and A false,
    // the second A is skipped without evaluating again, while B is evaluated.
    bool lastFalse = false;
    // A page action names the page the caller opens once the whole list
    // has run: the first one named is kept, and the actions after it still
    // set what they promise.
    std::uint16_t pageId = 0;
    for (BlockOffset at = transactList; at != 0;) {
        const model::TransactRecordView transact = model::ReadTransactEntry(model, at);
        bool holds = true;
        if (transact.judge != 0)
            holds = !(transact.judge == lastJudge && lastFalse) && EvaluateJudge(transact.judge, context) != 0;
        lastJudge = transact.judge;
        lastFalse = !holds;
        if (holds) {
            for (BlockOffset a = transact.actions; a != 0;) {
                const model::ActionRecordView action = model::ReadActionEntry(model, a);
                if (action.kind == model::kActionPage) {
                    // A page action only names the page; the list goes on with its other actions.
                    if (pageId == 0) pageId = action.target;
                } else if (action.target == kBuiltInFunctionItem) {
                    if (gBuiltInFunctionHandler != nullptr)
                        gBuiltInFunctionHandler(context, static_cast<std::uint16_t>(action.value));
                } else {
                    // Any action that is neither a page nor a built-in function writes its value
                    // into the target item.
                    SetItemModelValue(context, action.target, action.value);
                }
                a = action.next;
            }
        }
        at = transact.next;
    }
    return pageId;
}

std::uint16_t ApplyAlertAnswer(BlockOffset alert, int answer, DriverContext* context)
{
    if (alert == 0 || ModelOf(context) == nullptr) return 0;
    const BlockOffset match = FindAlertAnswer(context, alert, answer);
    // An answer with no matching action runs nothing and moves no focus.
    if (match == 0) return 0;
    const model::AlertActionRecordView action = model::ReadAlertActionEntry(ModelOf(context), match);
    const std::uint16_t result = RunTransactListUi(action.transacts, context);
    // The focus moves after the transacts have set their values, whether or not they named a page.
    FocusAnswerControl(context, action.pageId, action.controlId);
    return result;
}

std::uint32_t EvaluateOptionLockJudge(BlockOffset exclusiveRecord, std::uint16_t option, DriverContext* context)
{
    if (exclusiveRecord == 0 || ModelOf(context) == nullptr) return 0;
    BlockOffset judge = 0;
    // Option 0 takes the lock judge of the exclusive record itself; any other option takes its own
    // rule's judge, and an option without a rule yields 0.
    if (option == 0) {
        judge = ExclusiveRecordOf(context, exclusiveRecord).j3;
    } else if (const BlockOffset rule = FindOptionRule(context, exclusiveRecord, option)) {
        judge = model::ReadOptionRule(ModelOf(context), rule).j3;
    }
    // With no judge the option counts as not locked (0).
    return judge != 0 ? EvaluateJudge(judge, context) : 0;
}

std::uint32_t EvaluateUiOptionLockJudge(BlockOffset uiEntry, std::uint16_t option, DriverContext* context)
{
    return EvaluateOptionLockJudge(ExclusiveOfEntry(context, uiEntry), option, context);
}

// Runs the first transact list of the UI entry's exclusive record, returning the page it names or
// 0.
std::uint16_t RunUiTransactsUi(BlockOffset uiEntry, DriverContext* context)
{
    const BlockOffset record = ExclusiveOfEntry(context, uiEntry);
    return record != 0 ? RunTransactListUi(ExclusiveRecordOf(context, record).transact1, context) : 0;
}

std::uint16_t RunKeyTransactsUi(std::uint16_t symbolKey, std::uint32_t /*unused*/, DriverContext* context)
{
    // The same list as RunUiTransactsUi, but the record is found by its symbol key; the second
    // argument is ignored.
    const BlockOffset record = FindExclusiveRecord(symbolKey, context);
    return record != 0 ? RunTransactListUi(ExclusiveRecordOf(context, record).transact1, context) : 0;
}

}  // namespace vexl::ui
