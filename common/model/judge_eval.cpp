#include "common/model/judge_eval.h"

#include "common/core/item_place.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/model/finishing_judges.h"
#include "common/core/item_layout.h"
#include "common/core/le.h"
#include "common/core/store.h"
#include "common/core/store_layout.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace vexl {

namespace {

JudgeHooks g_judgeHooks{};

// Operator codes of judge code.
enum JudgeOperator : std::uint16_t {
    kOpEqual = 1,
    kOpNotEqual = 2,
    kOpAnd = 3,
    kOpOr = 4,
    kOpNot = 5,
    kOpGreater = 6,
    kOpLess = 7,
    kOpGreaterEqual = 8,
    kOpLessEqual = 9,
};

bool IsTextValueType(std::uint32_t code)
{
    switch (code) {
    case 7:
    case 8:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

// A text setting counts by its length in characters.
std::uint32_t TextItemLength(DriverContext* context, const SettingItemDescriptor* item)
{
    const std::uint32_t chars = ItemLength(*item);
    if (chars == 0) return 0;
    std::vector<WCHAR> text(chars, 0);
    GetItemString(context, item, text.data(), chars);
    std::uint32_t length = 0;
    while (length < chars && text[length] != 0) ++length;
    return length;
}

// How a judge reads a setting: a number straight from the store or through
// the item's value map; a computation of its own, the length of its text, or
// (an item without a place in the store) the option the typed reads give it.
enum class ReadRoute : std::uint8_t {
    kStoreNumber,
    kMappedNumber,
    kComputed,
    kText,
    kItemOption,
};

bool IsComputedItem(std::uint16_t id)
{
    return (id >= kFirstFinishingJudge && id <= kLastFinishingJudge) || kModuleJudgeItems.Holds(id) ||
           kCoreJudgeItems.Holds(id);
}

ReadRoute RouteOf(const SettingItemDescriptor* item, bool placed)
{
    if (IsComputedItem(item->id)) return ReadRoute::kComputed;
    if (IsTextValueType(ItemTypeCode(*item))) return ReadRoute::kText;
    if (!placed) return ReadRoute::kItemOption;
    if (item->side != nullptr && item->side->valueMap != nullptr) return ReadRoute::kMappedNumber;
    return ReadRoute::kStoreNumber;
}

// The value of a computed item as a judge sees it.
std::uint32_t ComputedItemValue(DriverContext* context, std::uint16_t itemId)
{
    if (itemId >= kFirstFinishingJudge && itemId <= kLastFinishingJudge)
        return g_judgeHooks.computeFinishingJudge ? g_judgeHooks.computeFinishingJudge(context, itemId) : 0;
    if (kModuleJudgeItems.Holds(itemId))
        return g_judgeHooks.evaluateModuleJudge ? g_judgeHooks.evaluateModuleJudge(context, itemId) : 0;
    return EvaluateCoreJudge(context, itemId);
}

// The options a stored value of a mapped number reads as: in portrait and in
// landscape terms, and whether those are one (always so for an item with a
// single list), so that the orientation need not be asked.
struct MappedValue {
    std::uint32_t stored;
    std::uint32_t portraitOption;
    std::uint32_t landscapeOption;
    bool sameInBoth;
};

// A setting as the judges resolved it: its descriptor with the type word and
// offset it had then, its route and its place in the store. A mapped number
// also keeps its value maps and the options of the stored value it last had.
struct ResolvedRead {
    const SettingItemDescriptor* item;  // null: the slot is empty
    std::uint32_t typeWord;
    std::uint16_t offset;
    std::uint16_t itemId;
    ReadRoute route;
    ItemPlace place;
    ItemValueMaps maps;
    MappedValue last;
};

// One step of a judge's plan: a push of a constant, of a setting, or of a
// setting compared with a constant (the operations item, constant and
// operator in one); an operator, '!' or the end. A push may take the
// operator right after it (`combine`), which then joins the pushed value with
// the one below it at once. A step that begins the right operand of '&&' or
// '||' may pass over that operand to the step after its operator when the
// left operand already decides it.
enum class StepKind : std::uint8_t { kConstant, kItem, kItemAgainstConstant, kOperator, kNot, kEnd };

struct JudgeStep {
    StepKind kind;
    std::uint8_t op;        // the operator of kItemAgainstConstant and kOperator
    std::uint8_t combine;   // 0, or the operator a push takes
    std::uint8_t passOver;  // 0, or kOpAnd or kOpOr: the operator whose right operand begins here
    std::uint16_t item;
    std::uint16_t resume;   // with passOver: the step after that operator
    std::uint32_t constant;
};

// The plan of one judge's code for one context: its steps and the most values
// the code holds on the stack at once. Plans are made only of well-formed
// code (see PlanJudge).
struct JudgePlan {
    JudgePlan* next;  // the context's plans, for freeing
    std::uint32_t depth;
    std::uint32_t count;
    JudgeStep* steps;  // in the same block, after the plan
};

// The plan of a judge's code, by the code's offset; a slot with a code and
// no plan holds code that is evaluated operation by operation.
struct PlanSlot {
    model::BlockOffset code;
    JudgePlan* plan;
};

}  // namespace

// The judges' resolved reads of a context, one slot per item id mod 256. It
// keeps where each setting lives, never its value: every read takes the store
// as it is. A slot answers for its item only while the descriptor keeps the
// type word and offset it was resolved with, and the whole cache is emptied
// when the context's item table or the store layout is another. Beside the
// reads, the plans of the judges the context has evaluated, made for the
// context's model and item table and dropped with them.
struct JudgeReadCache {
    static constexpr int kSlots = 256;
    static constexpr int kPlanSlots = 256;
    const ItemTable* table;
    const SettingItemDescriptor* items;
    int itemCount;
    const StoreLayout* layout;
    const CompiledModel* model;
    const std::uint8_t* block;
    std::uint32_t blockSize;
    JudgePlan* plans;
    ResolvedRead slots[kSlots];
    PlanSlot planSlots[kPlanSlots];
};
// The cache comes zero-filled from the heap and goes back to it as it is.
static_assert(std::is_trivially_default_constructible_v<JudgeReadCache> &&
              std::is_trivially_destructible_v<JudgeReadCache>);

namespace {

void FreePlans(JudgeReadCache& cache)
{
    for (JudgePlan* plan = cache.plans; plan != nullptr;) {
        JudgePlan* next = plan->next;
        FreeIfNotNull(plan);
        plan = next;
    }
    cache.plans = nullptr;
    for (PlanSlot& slot : cache.planSlots) slot = PlanSlot{};
}

// Empties the cache when what its slots were resolved against has changed,
// and drops the plans when the model or the item table is another. (A
// context keeps the model it was made with for its life, and the model
// stays in the process's list while the context lives.)
void KeepCacheCurrent(JudgeReadCache& cache, const DriverContext* context)
{
    const ItemTable* table = context->itemTable;
    const SettingItemDescriptor* items = table ? table->items : nullptr;
    const int itemCount = table ? table->count : 0;
    const StoreLayout* layout = &GetStoreLayout();
    const CompiledModel* model = context->compiledModel;
    if (cache.table == table && cache.items == items && cache.itemCount == itemCount && cache.layout == layout &&
        cache.model == model && cache.block == model->block && cache.blockSize == model->totalSize)
        return;
    for (ResolvedRead& slot : cache.slots) slot = ResolvedRead{};
    FreePlans(cache);
    cache.table = table;
    cache.items = items;
    cache.itemCount = itemCount;
    cache.layout = layout;
    cache.model = model;
    cache.block = model->block;
    cache.blockSize = model->totalSize;
}

bool IsSlotFor(const ResolvedRead& slot, std::uint16_t itemId)
{
    return slot.itemId == itemId && slot.item != nullptr && slot.item->typeWord == slot.typeWord &&
           slot.item->offset == slot.offset;
}

MappedValue MapStoredValue(const ItemValueMaps& maps, std::uint32_t stored)
{
    const std::uint32_t portrait = OptionInValueMap(maps.portrait, stored);
    const std::uint32_t landscape = maps.landscape ? OptionInValueMap(maps.landscape, stored) : portrait;
    return {stored, portrait, landscape, portrait == landscape};
}

// The slot of a setting, resolved now when it is not yet; null when the item
// is unknown.
ResolvedRead* ResolveRead(JudgeReadCache& cache, DriverContext* context, std::uint16_t itemId)
{
    ResolvedRead& slot = cache.slots[itemId % JudgeReadCache::kSlots];
    if (IsSlotFor(slot, itemId)) return &slot;
    const SettingItemDescriptor* item = FindItem(context, itemId);
    if (!item) return nullptr;
    ItemPlace place{};
    const bool placed = FindItemPlace(item, *cache.layout, &place);
    const ItemValueMaps maps = GetItemValueMaps(item);
    slot = {item, item->typeWord, item->offset, itemId, RouteOf(item, placed), place, maps, MapStoredValue(maps, 0)};
    return &slot;
}

// The option of a mapped number: its stored value through the list in force.
// The maps are looked up again only when the stored value is another, and
// the orientation is asked only when the two lists differ for it.
std::uint32_t ReadMappedNumber(DriverContext* context, const std::uint8_t* store, ResolvedRead& read)
{
    const std::uint32_t stored = store ? ReadItemAtPlace(store, read.place) : 0;
    if (stored != read.last.stored) read.last = MapStoredValue(read.maps, stored);
    if (read.last.sameInBoth) return read.last.portraitOption;
    return SelectItemValueMap(context, read.item) == read.maps.landscape ? read.last.landscapeOption
                                                                         : read.last.portraitOption;
}

// The value of a resolved setting that is not a plain number of the store.
std::uint32_t ReadByRoute(DriverContext* context, const ResolvedRead& read)
{
    switch (read.route) {
    case ReadRoute::kComputed:
        return ComputedItemValue(context, read.itemId);
    case ReadRoute::kText:
        return TextItemLength(context, read.item);
    default:
        return ReadItemOption(context, read.item);
    }
}

std::uint32_t Compare(std::uint16_t op, std::uint32_t left, std::uint32_t right)
{
    switch (op) {
    case kOpEqual:
        return left == right;
    case kOpNotEqual:
        return left != right;
    case kOpAnd:
        return left != 0 && right != 0;
    case kOpOr:
        return left != 0 || right != 0;
    case kOpGreater:
        return left > right;
    case kOpLess:
        return left < right;
    case kOpGreaterEqual:
        return left >= right;
    case kOpLessEqual:
        return left <= right;
    default:
        return 0;
    }
}

// The computed, text and unplaced settings one evaluation has read, each
// read once however often the code refers to it: the first eight distinct
// settings keep their values, a ninth and later take the last place in turn.
class KnownItems {
public:
    const std::uint32_t* Find(std::uint16_t id) const
    {
        for (int i = 0; i < count_; ++i)
            if (ids_[i] == id) return &values_[i];
        return nullptr;
    }
    void Add(std::uint16_t id, std::uint32_t value)
    {
        const int at = count_ < kKnownItems ? count_++ : kKnownItems - 1;
        ids_[at] = id;
        values_[at] = value;
    }

private:
    static constexpr int kKnownItems = 8;
    std::uint16_t ids_[kKnownItems];
    std::uint32_t values_[kKnownItems];
    int count_ = 0;
};

}  // namespace

const JudgeHooks& GetJudgeHooks()
{
    return g_judgeHooks;
}
void SetJudgeHooks(const JudgeHooks& hooks)
{
    g_judgeHooks = hooks;
}

namespace {

// What one evaluation shares among its reads: the context, its resolved
// reads and the settings it has read that are not plain numbers.
struct Evaluation {
    DriverContext* context;
    JudgeReadCache& cache;
    KnownItems known;
};

// Reads a setting for the code with the stack index as it stands; false when
// the item is unknown. A plain number of the store is read through the
// context's resolved reads; any other setting goes its own way, once per
// evaluation, with the index written back first (a computed judge item may
// evaluate judges of its own above it).
bool ReadJudgeItem(Evaluation& evaluation, std::uint16_t itemId, std::uint32_t index, std::uint32_t& value)
{
    DriverContext* const context = evaluation.context;
    ResolvedRead* read = ResolveRead(evaluation.cache, context, itemId);
    if (!read) return false;
    const std::uint8_t* store = context->store ? context->store->bytes : nullptr;
    if (read->route == ReadRoute::kStoreNumber) {
        value = store ? ReadItemAtPlace(store, read->place) : 0;
    } else if (read->route == ReadRoute::kMappedNumber) {
        value = ReadMappedNumber(context, store, *read);
    } else if (const std::uint32_t* seen = evaluation.known.Find(itemId)) {
        value = *seen;
    } else {
        context->workArea->judgeStackIndex = static_cast<std::uint16_t>(index);
        value = ReadByRoute(context, *read);
        evaluation.known.Add(itemId, value);
    }
    return true;
}

// The code operation by operation, on the context's stack from the index at
// which the evaluation begins, the index kept in a local while it runs. A
// push past the end of the stack or a pop below the start fails the
// evaluation instead of touching memory outside it.
std::uint32_t EvaluateOpByOp(model::BlockOffset code, Evaluation& evaluation, std::uint32_t base)
{
    using namespace model;
    const CompiledModel* block = evaluation.context->compiledModel;
    std::uint32_t* const values = evaluation.context->workArea->judgeStack;
    std::uint32_t index = base;
    const std::uint8_t* const bytes = block->block;
    const std::uint64_t size = block->totalSize;
    // Every operation read lies whole inside the block.
    for (std::uint64_t at = code; at + kJudgeOpSize <= size; at += kJudgeOpSize) {
        const std::uint8_t* op = bytes + at;
        const std::uint16_t kind = ReadLe16(op + judge_op::kKind);
        const std::uint16_t operand = ReadLe16(op + judge_op::kOperand);
        std::uint32_t value = 0;
        if (kind == kJudgeOperator) {
            if (operand == kJudgeEndCode) return index > base ? values[index - 1] : 0;
            if (operand == kOpNot) {
                if (index <= base) return 0;
                values[index - 1] = values[index - 1] == 0;
            } else if (operand >= kOpEqual && operand <= kOpLessEqual) {
                // Two values give way to one: only the pops can fail.
                if (index < base + 2) return 0;
                --index;
                values[index - 1] = Compare(operand, values[index - 1], values[index]);
            }
            continue;
        }
        if (kind == kJudgeConstant) {
            value = operand;
        } else if (kind == kJudgeItem) {
            if (!ReadJudgeItem(evaluation, operand, index, value)) return 0;
        } else {
            continue;
        }
        if (index >= kJudgeStackSize) return 0;
        values[index++] = value;
    }
    return 0;
}

bool IsBinaryOperator(std::uint16_t operand)
{
    return operand >= kOpEqual && operand <= kOpLessEqual && operand != kOpNot;
}

// The operations of well-formed code up to and with its end: items,
// constants, the operators 1 to 9, never fewer values than an operator takes,
// and one value left at the end. Empty for any other code.
std::vector<model::JudgeOpRecord> ReadWellFormedCode(const CompiledModel* block, model::BlockOffset code,
                                                     std::uint32_t& depth)
{
    using namespace model;
    constexpr std::size_t kMostOps = 0x4000;
    std::vector<JudgeOpRecord> ops;
    std::uint32_t standing = 0;
    depth = 0;
    for (std::uint64_t at = code; at + kJudgeOpSize <= block->totalSize && ops.size() < kMostOps;
         at += kJudgeOpSize) {
        const JudgeOpRecord op{ReadLe16(block->block + at + judge_op::kKind),
                               ReadLe16(block->block + at + judge_op::kOperand)};
        ops.push_back(op);
        if (op.kind == kJudgeItem || op.kind == kJudgeConstant) {
            depth = std::max(depth, ++standing);
        } else if (op.kind != kJudgeOperator) {
            break;
        } else if (op.operand == kJudgeEndCode) {
            if (standing == 1) return ops;
            break;
        } else if (op.operand == kOpNot) {
            if (standing < 1) break;
        } else if (IsBinaryOperator(op.operand) && standing >= 2) {
            --standing;
        } else {
            break;
        }
    }
    return {};
}

// Where the right operand of each '&&' and '||' begins, for the operands
// that can be passed over: those that read no computed item and no unknown
// one, so that leaving them unread changes nothing. The operator's position
// by the position of its right operand's first operation; -1 elsewhere.
std::vector<int> FindPassOvers(const std::vector<model::JudgeOpRecord>& ops, DriverContext* context)
{
    std::vector<int> passOver(ops.size(), -1);
    std::vector<std::size_t> starts;       // where each standing value's operations begin
    std::vector<std::size_t> unsafe(ops.size() + 1, 0);  // reads that must happen, before each position
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const model::JudgeOpRecord& op = ops[i];
        const bool mustRead = op.kind == model::kJudgeItem &&
                              (IsComputedItem(op.operand) || FindItem(context, op.operand) == nullptr);
        unsafe[i + 1] = unsafe[i] + (mustRead ? 1 : 0);
        if (op.kind != model::kJudgeOperator) {
            starts.push_back(i);
        } else if (IsBinaryOperator(op.operand)) {
            const std::size_t right = starts.back();
            starts.pop_back();
            if ((op.operand == kOpAnd || op.operand == kOpOr) && unsafe[i] == unsafe[right])
                passOver[right] = static_cast<int>(i);
        }
    }
    return passOver;
}

bool IsPush(StepKind kind)
{
    return kind == StepKind::kConstant || kind == StepKind::kItem || kind == StepKind::kItemAgainstConstant;
}

// The plan of well-formed code for the context, or null for any other code
// (evaluated operation by operation) or when memory runs out. An item read,
// a constant and an operator after it become one step, and an operator right
// after a push joins that push.
JudgePlan* PlanJudge(model::BlockOffset code, DriverContext* context)
{
    using namespace model;
    std::uint32_t depth = 0;
    const std::vector<JudgeOpRecord> ops = ReadWellFormedCode(context->compiledModel, code, depth);
    if (ops.empty()) return nullptr;
    const std::vector<int> passOver = FindPassOvers(ops, context);
    std::vector<JudgeStep> steps;
    std::vector<std::uint16_t> stepOf(ops.size(), 0);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const JudgeOpRecord& op = ops[i];
        const bool binary = op.kind == kJudgeOperator && IsBinaryOperator(op.operand);
        if (binary && !steps.empty() && IsPush(steps.back().kind) && steps.back().combine == 0) {
            steps.back().combine = static_cast<std::uint8_t>(op.operand);
            stepOf[i] = static_cast<std::uint16_t>(steps.size() - 1);
            continue;
        }
        stepOf[i] = static_cast<std::uint16_t>(steps.size());
        JudgeStep step{};
        step.item = op.operand;
        step.constant = op.operand;
        if (passOver[i] >= 0) step.passOver = static_cast<std::uint8_t>(ops[static_cast<std::size_t>(passOver[i])].operand);
        if (op.kind == kJudgeItem && i + 2 < ops.size() && ops[i + 1].kind == kJudgeConstant &&
            ops[i + 2].kind == kJudgeOperator && IsBinaryOperator(ops[i + 2].operand)) {
            step.kind = StepKind::kItemAgainstConstant;
            step.constant = ops[i + 1].operand;
            step.op = static_cast<std::uint8_t>(ops[i + 2].operand);
            stepOf[i + 1] = stepOf[i + 2] = stepOf[i];
            i += 2;
        } else if (op.kind == kJudgeItem) {
            step.kind = StepKind::kItem;
        } else if (op.kind == kJudgeConstant) {
            step.kind = StepKind::kConstant;
        } else if (op.operand == kJudgeEndCode) {
            step.kind = StepKind::kEnd;
        } else {
            step.kind = op.operand == kOpNot ? StepKind::kNot : StepKind::kOperator;
            step.op = static_cast<std::uint8_t>(op.operand);
        }
        steps.push_back(step);
    }
    // A right operand begins a step of its own (but a constant joined to the
    // read before it, which is passed over with nothing), and the operation
    // after its operator does too (that operation is never an operator a push
    // took: the operator before it is no push), so each passed-over operand
    // ends where a step begins.
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const bool beginsStep = i == 0 || stepOf[i] != stepOf[i - 1];
        if (passOver[i] >= 0 && beginsStep)
            steps[stepOf[i]].resume = stepOf[static_cast<std::size_t>(passOver[i]) + 1];
    }
    const std::size_t bytes = sizeof(JudgePlan) + steps.size() * sizeof(JudgeStep);
    auto* plan = static_cast<JudgePlan*>(AllocZeroed(static_cast<std::uint32_t>(bytes)));
    if (!plan) return nullptr;
    plan->depth = depth;
    plan->count = static_cast<std::uint32_t>(steps.size());
    plan->steps = reinterpret_cast<JudgeStep*>(plan + 1);
    std::copy(steps.begin(), steps.end(), plan->steps);
    return plan;
}

// The plan of the code: made at its first evaluation on the context and kept
// in the slot of its offset (or one of the seven after it); null when the
// code has none or the slots are taken.
const JudgePlan* FindPlan(JudgeReadCache& cache, model::BlockOffset code, DriverContext* context)
{
    constexpr int kProbes = 8;
    for (int probe = 0; probe < kProbes; ++probe) {
        PlanSlot& slot = cache.planSlots[((code >> 2) + static_cast<std::uint32_t>(probe)) % JudgeReadCache::kPlanSlots];
        if (slot.code == code) return slot.plan;
        if (slot.code != 0) continue;
        slot.code = code;
        slot.plan = PlanJudge(code, context);
        if (slot.plan) {
            slot.plan->next = cache.plans;
            cache.plans = slot.plan;
        }
        return slot.plan;
    }
    return nullptr;
}

// The plan's steps from the index at which the evaluation begins, which
// leaves room for the plan's depth. The value on top of the stack is kept in
// a local and the ones below it on the context's stack. A setting read right
// after itself gives the value it just gave. A right operand of '&&' or '||'
// whose left operand decides the operator is passed over: its value would
// not change the answer, and it reads only settings that are known and not
// computed.
std::uint32_t RunPlan(const JudgePlan& plan, Evaluation& evaluation, std::uint32_t base)
{
    std::uint32_t* const values = evaluation.context->workArea->judgeStack;
    std::uint32_t index = base;  // the values standing, the top one included
    std::uint32_t top = 0;
    std::uint32_t lastItem = 0x10000;  // no item id
    std::uint32_t lastValue = 0;
    const auto read = [&](std::uint16_t itemId, std::uint32_t& value) {
        if (itemId == lastItem) {
            value = lastValue;
            return true;
        }
        if (!ReadJudgeItem(evaluation, itemId, index, value)) return false;
        lastItem = itemId;
        lastValue = value;
        return true;
    };
    for (std::uint32_t at = 0; at < plan.count; ++at) {
        const JudgeStep& step = plan.steps[at];
        if (step.passOver != 0 && (top != 0) == (step.passOver == kOpOr)) {
            top = step.passOver == kOpOr;
            at = step.resume - 1u;
            continue;
        }
        std::uint32_t value = step.constant;
        switch (step.kind) {
        case StepKind::kConstant:
            break;
        case StepKind::kItem:
            if (!read(step.item, value)) return 0;
            break;
        case StepKind::kItemAgainstConstant:
            if (!read(step.item, value)) return 0;
            value = Compare(step.op, value, step.constant);
            break;
        case StepKind::kOperator:
            --index;
            top = Compare(step.op, values[index - 1], top);
            continue;
        case StepKind::kNot:
            top = top == 0;
            continue;
        case StepKind::kEnd:
            return top;
        }
        if (step.combine != 0) {
            top = Compare(step.combine, top, value);
        } else {
            if (index > base) values[index - 1] = top;
            top = value;
            ++index;
        }
    }
    return 0;
}

}  // namespace

// Well-formed code runs by its plan when the stack has room for the plan's
// depth; any other code, or a stack too full, runs operation by operation,
// where the push that does not fit ends the evaluation with 0. The index is
// left as it was found.
std::uint32_t EvaluateJudge(model::BlockOffset code, DriverContext* context)
{
    if (code == 0 || !context || !context->compiledModel || !context->workArea || !context->workArea->judgeStack ||
        !context->workArea->judgeReadCache)
        return 0;
    if (!context->compiledModel->block) return 0;
    ContextWorkArea* const work = context->workArea;
    JudgeReadCache& cache = *work->judgeReadCache;
    KeepCacheCurrent(cache, context);
    const std::uint32_t base = work->judgeStackIndex;
    Evaluation evaluation{context, cache, {}};
    const JudgePlan* plan = FindPlan(cache, code, context);
    const std::uint32_t answer = plan && base + plan->depth <= kJudgeStackSize ? RunPlan(*plan, evaluation, base)
                                                                               : EvaluateOpByOp(code, evaluation, base);
    work->judgeStackIndex = static_cast<std::uint16_t>(base);
    return answer;
}

std::uint32_t EvaluateCoreJudge(DriverContext* context, std::uint16_t judgeItemId)
{
    if (judgeItemId != wdmJudgeHookCore00) return 0;
    return (GetItemValue(context, rdmFrontFunc) & 0xFFFF & 0x100) != 0 && GetItemValue(context, rdmAPIUseFlag) == 0 &&
           (GetItemValue(context, rdmJobBinder) & 1) == 0 && (GetItemValue(context, rdmPreviewPrint) & 0xFF) != 0 &&
           (GetItemValue(context, rdmPLInstalled) & 0xFF) != 0;
}

int AllocJudgeStack(DriverContext* context)
{
    if (!context || !context->workArea) return -1;
    ContextWorkArea* work = context->workArea;
    work->judgeStackIndex = 0;
    work->judgeStack = static_cast<std::uint32_t*>(AllocZeroed(kJudgeStackSize * sizeof(std::uint32_t)));
    work->judgeReadCache = static_cast<JudgeReadCache*>(AllocZeroed(sizeof(JudgeReadCache)));
    return work->judgeStack && work->judgeReadCache ? 0 : -1;
}

void FreeJudgeStack(DriverContext* context)
{
    if (!context || !context->workArea) return;
    ContextWorkArea* work = context->workArea;
    FreeIfNotNull(work->judgeStack);
    if (work->judgeReadCache) FreePlans(*work->judgeReadCache);
    FreeIfNotNull(work->judgeReadCache);
    work->judgeStack = nullptr;
    work->judgeReadCache = nullptr;
    work->judgeStackIndex = 0;
}

}  // namespace vexl
