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

ReadRoute RouteOf(const SettingItemDescriptor* item, bool placed)
{
    const std::uint16_t id = item->id;
    if ((id >= kFirstFinishingJudge && id <= kLastFinishingJudge) || kModuleJudgeItems.Holds(id) ||
        kCoreJudgeItems.Holds(id))
        return ReadRoute::kComputed;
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

}  // namespace

// The judges' resolved reads of a context, one slot per item id mod 256. It
// keeps where each setting lives, never its value: every read takes the store
// as it is. A slot answers for its item only while the descriptor keeps the
// type word and offset it was resolved with, and the whole cache is emptied
// when the context's item table or the store layout is another.
struct JudgeReadCache {
    static constexpr int kSlots = 256;
    const ItemTable* table;
    const SettingItemDescriptor* items;
    const StoreLayout* layout;
    ResolvedRead slots[kSlots];
};
// The cache comes zero-filled from the heap and goes back to it as it is.
static_assert(std::is_trivially_default_constructible_v<JudgeReadCache> &&
              std::is_trivially_destructible_v<JudgeReadCache>);

namespace {

// Empties the cache when what its slots were resolved against has changed.
void KeepCacheCurrent(JudgeReadCache& cache, const DriverContext* context)
{
    const ItemTable* table = context->itemTable;
    const SettingItemDescriptor* items = table ? table->items : nullptr;
    const StoreLayout* layout = &GetStoreLayout();
    if (cache.table == table && cache.items == items && cache.layout == layout) return;
    for (ResolvedRead& slot : cache.slots) slot = ResolvedRead{};
    cache.table = table;
    cache.items = items;
    cache.layout = layout;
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

// The code runs on the context's stack from the index at which the
// evaluation begins, the index kept in a local while it runs. A push past the
// end of the stack or a pop below the start fails the evaluation instead of
// touching memory outside it. A plain number of the store is read through the
// context's resolved reads; any other setting goes its own way, once per
// evaluation, with the index written back first (a computed judge item may
// evaluate judges of its own above it). The index is left as it was found.
std::uint32_t EvaluateJudge(model::BlockOffset code, DriverContext* context)
{
    using namespace model;
    if (code == 0 || !context || !context->compiledModel || !context->workArea || !context->workArea->judgeStack ||
        !context->workArea->judgeReadCache)
        return 0;
    const CompiledModel* block = context->compiledModel;
    if (!block->block) return 0;
    ContextWorkArea* const work = context->workArea;
    std::uint32_t* const values = work->judgeStack;
    JudgeReadCache& cache = *work->judgeReadCache;
    KeepCacheCurrent(cache, context);
    const std::uint32_t base = work->judgeStackIndex;
    std::uint32_t index = base;
    const auto finish = [&](std::uint32_t answer) {
        work->judgeStackIndex = static_cast<std::uint16_t>(base);
        return answer;
    };
    KnownItems known;
    const std::uint8_t* const bytes = block->block;
    const std::uint64_t size = block->totalSize;
    // Every operation read lies whole inside the block.
    for (std::uint64_t at = code; at + kJudgeOpSize <= size; at += kJudgeOpSize) {
        const std::uint8_t* op = bytes + at;
        const std::uint16_t kind = ReadLe16(op + judge_op::kKind);
        const std::uint16_t operand = ReadLe16(op + judge_op::kOperand);
        std::uint32_t value = 0;
        if (kind == kJudgeOperator) {
            if (operand == kJudgeEndCode) return finish(index > base ? values[index - 1] : 0);
            if (operand == kOpNot) {
                if (index <= base) return finish(0);
                values[index - 1] = values[index - 1] == 0;
            } else if (operand >= kOpEqual && operand <= kOpLessEqual) {
                // Two values give way to one: only the pops can fail.
                if (index < base + 2) return finish(0);
                --index;
                values[index - 1] = Compare(operand, values[index - 1], values[index]);
            }
            continue;
        }
        if (kind == kJudgeConstant) {
            value = operand;
        } else if (kind == kJudgeItem) {
            ResolvedRead* read = ResolveRead(cache, context, operand);
            if (!read) return finish(0);
            const std::uint8_t* store = context->store ? context->store->bytes : nullptr;
            if (read->route == ReadRoute::kStoreNumber) {
                value = store ? ReadItemAtPlace(store, read->place) : 0;
            } else if (read->route == ReadRoute::kMappedNumber) {
                value = ReadMappedNumber(context, store, *read);
            } else if (const std::uint32_t* seen = known.Find(operand)) {
                value = *seen;
            } else {
                work->judgeStackIndex = static_cast<std::uint16_t>(index);
                value = ReadByRoute(context, *read);
                known.Add(operand, value);
            }
        } else {
            continue;
        }
        if (index >= kJudgeStackSize) return finish(0);
        values[index++] = value;
    }
    return finish(0);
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
    FreeIfNotNull(work->judgeReadCache);
    work->judgeStack = nullptr;
    work->judgeReadCache = nullptr;
    work->judgeStackIndex = 0;
}

}  // namespace vexl
