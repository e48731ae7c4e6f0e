// The handler table of the private items and its walk.
#include "common/core/item_handlers.h"

#include "common/core/devmode_public.h"
#include "common/core/devmode_services.h"
#include "common/core/item_rules.h"
#include "common/core/items.h"
#include "common/core/languages.h"
#include "common/core/paper_sync.h"
#include "common/core/unit_conversions.h"

#include <array>

namespace vexl {
namespace {

// Every rule writes through a plain store: no change mark, no events.
void WriteDefault(DriverContext* context, SettingItemDescriptor* descriptor, std::uint32_t value)
{
    // A null descriptor means that nothing is stored.
    if (descriptor != nullptr) StoreItemValue(context, descriptor, value);
}

// Only the after-merge mode can keep an acceptable value; every other mode rewrites even an
// acceptable one.
bool KeepsInMode2(int mode, bool acceptable)
{
    return mode == kHandlerModeAfterMerge && acceptable;
}

// Returns 1 when the value is kept, with no write. Returns 0 after writing the replacement, for
// example in any mode other than after-merge.
int KeepOr(int mode, bool acceptable, DriverContext* context, SettingItemDescriptor* descriptor,
           std::uint32_t replacement)
{
    if (KeepsInMode2(mode, acceptable)) return 1;
    WriteDefault(context, descriptor, replacement);
    return 0;
}

bool InRange(std::uint32_t value, std::int32_t low, std::int32_t high)
{
    // The cast reads wrapped negatives back. For example, 0xFFFFFFCE becomes -50 and passes
    // KeepAdjustmentOrDefault's -50 to 50 range.
    std::int32_t v = static_cast<std::int32_t>(value);
    return v >= low && v <= high;
}

const ModelRecord* RecordOf(DriverContext* context)
{
    // This falls back to the global record when the context or its record is null.
    return context && context->modelRecord ? context->modelRecord : GetModelDatabase()->modelRecord;
}

// ---- the rules ----------------------------------------------------------------------------

int WriteItemDefault(std::uint16_t, std::uint32_t, SettingItemDescriptor* d, std::uint32_t def, int, DriverContext* c)
{
    // The table default is written in every mode.
    WriteDefault(c, d, def);
    return 0;
}

int WriteSwitchDefault(std::uint16_t item, std::uint32_t, SettingItemDescriptor* d, std::uint32_t def, int,
                       DriverContext* c)
{
    // rdmVEXLVer takes the model record's handlerDefault16 instead of the table default.
    WriteDefault(c, d, item == rdmVEXLVer ? RecordOf(c)->handlerDefault16 : def);
    return 0;
}

int KeepAllowedOrDefault(std::uint16_t item, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t def, int mode,
                         DriverContext* c)
{
    return KeepOr(mode, IsItemValueAllowed(item, value), c, d, def);
}

// The ModelRecord's display-unit default for rdmDspUnit, its print-area
// default for rdmExtPrintArea.
int KeepAllowedOrModelDefault(std::uint16_t item, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t,
                              int mode, DriverContext* c)
{
    const ModelRecord* record = RecordOf(c);
    // Any item other than rdmDspUnit, such as rdmExtPrintArea, takes handlerDefaults[3].
    std::uint32_t def = item == rdmDspUnit ? record->handlerDefaults[2] : record->handlerDefaults[3];
    return KeepOr(mode, IsItemValueAllowed(item, value), c, d, def);
}

int KeepResolutionOrDefault(std::uint16_t item, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t, int mode,
                            DriverContext* c)
{
    if (KeepsInMode2(mode, IsItemValueAllowed(item, value))) return 1;
    // The replacement follows dmPrintQuality when that is a valid quality; otherwise it is the
    // model's default resolution.
    std::uint32_t quality = GetItemValue(c, dmPrintQuality);
    WriteDefault(c, d, IsValidPrintQuality(quality, c) ? quality : RecordOf(c)->defaultResolution);
    return 0;
}

int KeepMachineIdOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t, int mode,
                           DriverContext* c)
{
    // The test compares with the global model database's family. The replacement comes from the
    // context's record when there is one.
    return KeepOr(mode, IsCurrentMachineId(value), c, d, RecordOf(c)->machineFamily);
}

int KeepPresetSlotOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t def, int mode,
                            DriverContext* c)
{
    // A value below 128, or one whose low byte is 0xFF, is accepted. For example, 5 and 0x1FF
    // pass, while 200 fails.
    return KeepOr(mode, value < 128 || (value & 0xFF) == 0xFF, c, d, def);
}

int KeepOutputPaperOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t def, int mode,
                             DriverContext* c)
{
    // The output paper's own list holds the job ticket's output papers (267-269)
    // that no source paper has.
    return KeepOr(mode,
                  IsPlausiblePaperSize(value, c) || value == kOutputPaperSameAsSource ||
                      IsItemValueAllowed(rdmOutPaperSize, value),
                  c, d, def);
}

int KeepOutputTray(std::uint16_t, std::uint32_t, SettingItemDescriptor* d, std::uint32_t def, int mode,
                   DriverContext* c)
{
    // Any value is acceptable, so after merge the tray is always kept. In other modes the default
    // is always written.
    return KeepOr(mode, true, c, d, def);
}

int KeepScaleOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t def, int mode,
                       DriverContext* c)
{
    // The range is inclusive, 20 to 400: 400 is kept and 401 is replaced.
    return KeepOr(mode, InRange(value, 20, 400), c, d, def);
}

// At most 50 mm at the current output resolution.
int KeepMarginOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t def, int mode,
                        DriverContext* c)
{
    // 500 tenth-mm is 50 mm. At 600 dpi this is about 1181 dots, so the limit grows with
    // rdmDstResolutionW.
    std::uint32_t limit = UnitsToDots(kUnitTenthMm, 500, GetItemValue(c, rdmDstResolutionW));
    return KeepOr(mode, value <= limit, c, d, def);
}

int KeepFontPointOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t def, int mode,
                           DriverContext* c)
{
    // The range is inclusive, 6 to 100.
    return KeepOr(mode, InRange(value, 6, 100), c, d, def);
}

int KeepInputTrayOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t def, int mode,
                           DriverContext* c)
{
    return KeepOr(mode, IsPlausibleDefaultSource(value, c), c, d, def);
}

int KeepAdjustmentOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t def, int mode,
                            DriverContext* c)
{
    return KeepOr(mode, InRange(value, -50, 50), c, d, def);
}

int KeepLanguageOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t, int mode,
                          DriverContext* c)
{
    // Values above 0xFFFF are rejected before narrowing, so 0x10409 is not read as 0x0409.
    bool known = value <= 0xFFFF && IsKnownLanguageId(static_cast<std::uint16_t>(value));
    return KeepOr(mode, known, c, d, RecordOf(c)->handlerDefaults[0]);
}

int KeepDisplayLanguageOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t, int mode,
                                 DriverContext* c)
{
    // The same test as the language rule, but this one falls back to handlerDefaults[1].
    bool known = value <= 0xFFFF && IsKnownLanguageId(static_cast<std::uint16_t>(value));
    return KeepOr(mode, known, c, d, RecordOf(c)->handlerDefaults[1]);
}

int KeepGammaOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t def, int mode,
                       DriverContext* c)
{
    // The range is inclusive, 1 to 9.
    return KeepOr(mode, InRange(value, 1, 9), c, d, def);
}

int KeepCycleOrDefault(std::uint16_t, std::uint32_t value, SettingItemDescriptor* d, std::uint32_t def, int mode,
                       DriverContext* c)
{
    // The range is inclusive, 1 to 99.
    return KeepOr(mode, InRange(value, 1, 99), c, d, def);
}

int IgnoreWatermarkId(std::uint16_t, std::uint32_t, SettingItemDescriptor*, std::uint32_t, int, DriverContext*)
{
    // Returns 0 without writing, so the stored watermark id is left as it is in every mode.
    return 0;
}

int KeepAlways(std::uint16_t, std::uint32_t, SettingItemDescriptor*, std::uint32_t, int, DriverContext*)
{
    // Returns 1 in every mode and never writes.
    return 1;
}

// ---- the table ------------------------------------------------------------------------------
//
// The rule rows come from the model database (item_rules.tsv); each rule id
// names its handler here. Every other item of 35 to 615 has a record
// without a rule.
struct RuleHandler {
    ItemRule rule;
    ItemHandler handler;
};
// Each row's index must equal its rule's numeric id, because the table is indexed by
// static_cast<int>(rule). The two static_asserts below check this at compile time.
constexpr RuleHandler kRuleHandlers[] = {
    {ItemRule::IgnoreWatermarkId, IgnoreWatermarkId},
    {ItemRule::KeepAdjustmentOrDefault, KeepAdjustmentOrDefault},
    {ItemRule::KeepAllowedOrDefault, KeepAllowedOrDefault},
    {ItemRule::KeepAllowedOrModelDefault, KeepAllowedOrModelDefault},
    {ItemRule::KeepAlways, KeepAlways},
    {ItemRule::KeepCycleOrDefault, KeepCycleOrDefault},
    {ItemRule::KeepDisplayLanguageOrDefault, KeepDisplayLanguageOrDefault},
    {ItemRule::KeepFontPointOrDefault, KeepFontPointOrDefault},
    {ItemRule::KeepGammaOrDefault, KeepGammaOrDefault},
    {ItemRule::KeepInputTrayOrDefault, KeepInputTrayOrDefault},
    {ItemRule::KeepLanguageOrDefault, KeepLanguageOrDefault},
    {ItemRule::KeepMachineIdOrDefault, KeepMachineIdOrDefault},
    {ItemRule::KeepMarginOrDefault, KeepMarginOrDefault},
    {ItemRule::KeepOutputPaperOrDefault, KeepOutputPaperOrDefault},
    {ItemRule::KeepOutputTray, KeepOutputTray},
    {ItemRule::KeepPresetSlotOrDefault, KeepPresetSlotOrDefault},
    {ItemRule::KeepResolutionOrDefault, KeepResolutionOrDefault},
    {ItemRule::KeepScaleOrDefault, KeepScaleOrDefault},
    {ItemRule::WriteItemDefault, WriteItemDefault},
    {ItemRule::WriteSwitchDefault, WriteSwitchDefault},
};
static_assert(std::size(kRuleHandlers) == kItemRuleCount, "every rule has a handler");

// This rejects any row out of id order and any null handler.
constexpr bool RuleHandlersFollowTheRuleIds()
{
    for (int i = 0; i < kItemRuleCount; ++i) {
        if (kRuleHandlers[i].rule != static_cast<ItemRule>(i) || kRuleHandlers[i].handler == nullptr) return false;
    }
    return true;
}
static_assert(RuleHandlersFollowTheRuleIds(), "one handler per rule id, in id order");
// The number of rule rows is fixed at 153, so adding or removing a row requires changing this
// check.
static_assert(std::size(kItemRuleRows) == 153, "153 private items carry a rule");

constexpr std::array<ItemHandlerRecord, kItemHandlerCount> BuildItemHandlerTable()
{
    std::array<ItemHandlerRecord, kItemHandlerCount> table{};
    // Every slot first carries its item number and a null handler, so an item without a rule is
    // skipped by ApplyItemHandlers and found by FindItemHandler.
    for (int i = 0; i < kItemHandlerCount; ++i) {
        table[i] = {static_cast<std::uint32_t>(kFirstHandlerItem + i), nullptr, 0};
    }
    for (const ItemRuleRow& row : kItemRuleRows) {
        // The slot is item minus kFirstHandlerItem, so item 35 lands in slot 0. The check below
        // keeps every index in bounds.
        table[row.item - kFirstHandlerItem] = {row.item, kRuleHandlers[static_cast<int>(row.rule)].handler,
                                               row.defaultValue};
    }
    return table;
}

constexpr std::array<ItemHandlerRecord, kItemHandlerCount> kItemHandlerTable = BuildItemHandlerTable();

constexpr bool RulesAscendAndStayInRange()
{
    // Starting at 0 and requiring a strict increase rules out duplicate items as well as unsorted
    // ones.
    std::uint32_t previous = 0;
    for (const ItemRuleRow& rule : kItemRuleRows) {
        if (rule.item <= previous || rule.item < kFirstHandlerItem || rule.item > kLastHandlerItem) return false;
        previous = rule.item;
    }
    return true;
}
static_assert(RulesAscendAndStayInRange(), "one rule per item, in item order, within 35 to 615");

}  // namespace

const ItemHandlerRecord* GetItemHandlerTable()
{
    return kItemHandlerTable.data();
}

const ItemHandlerRecord* FindItemHandler(std::uint16_t item)
{
    // An in-range item always yields a record, whose handler is null when the item has no rule.
    if (item < kFirstHandlerItem || item > kLastHandlerItem) return nullptr;
    return &kItemHandlerTable[item - kFirstHandlerItem];
}

namespace {

// N-up as earlier versions of this driver stored it: the pages a sheet (2,
// 4, 6, 8, 9 or 16) in rdmNUPPOSTKind and the order (0 left to right, 1 top
// to bottom, 2 right to left, 3 top to bottom from the right, 4 left to
// right from the bottom) in rdmNUPType. No kind and type of today pair a
// kind other than 1 with a type below 5, so such a pair is read into the
// kind and type of its layout once. Six and eight pages a sheet have no
// kind: they fall back to the default, two pages left to right.
struct EarlierNupPages {
    std::uint32_t pages;
    // A 0 here makes the translation write kind 1.
    std::uint32_t kind;                   // 0: no kind of today
    // Indexed by the earlier order 0 to 4. A 0 entry falls back to the two-pages type.
    std::uint32_t typeOfOrder[5];         // 0: the page's two-pages type
};
// For example, 4 pages in order 1 becomes kind 2, type 37, and 9 pages in order 4 becomes kind 3,
// type 65. A 2-page entry gives type 0 in orders 0, 1 and 4, and so falls back to the two-pages
// type.
constexpr EarlierNupPages kEarlierNupPages[] = {
    {2, 1, {0, 0, 2, 2, 0}},          {4, 2, {33, 37, 34, 38, 33}},     {6, 0, {}},
    {8, 0, {}},                       {9, 3, {65, 69, 66, 70, 65}},     {16, 4, {97, 101, 98, 102, 97}},
};
constexpr std::uint32_t kLastEarlierNupOrder = 4;

void ReadEarlierNupCoding(DriverContext* context)
{
    // Only the low 16 bits of rdmNUPType carry the order.
    const std::uint32_t pages = GetItemValue(context, rdmNUPPOSTKind);
    const std::uint32_t order = GetItemValue(context, rdmNUPType) & 0xFFFF;
    // A page count with no row, such as 3, also matches nothing and is left unchanged.
    if (pages == 1 || order > kLastEarlierNupOrder) return;
    for (const EarlierNupPages& row : kEarlierNupPages) {
        if (row.pages != pages) continue;
        const std::uint32_t type = row.kind != 0 ? row.typeOfOrder[order] : 0;
        // Portrait takes type 1, and any other orientation takes type 3.
        const std::uint32_t twoPages = GetItemValue(context, dmOrientation) == DMORIENT_PORTRAIT ? 1 : 3;
        // Both items are written through SetItemValue, unlike the rules, which store without a
        // change mark.
        SetItemValue(context, rdmNUPPOSTKind, row.kind != 0 ? row.kind : 1);
        SetItemValue(context, rdmNUPType, type != 0 ? type : twoPages);
        return;
    }
}

}  // namespace

void ApplyItemHandlers(DriverContext* context, int mode)
{
    if (context == nullptr) return;
    // This runs before the walk, so the rules judge the translated kind and type.
    ReadEarlierNupCoding(context);
    // The walk runs in item order over every slot, including items without a rule.
    for (const ItemHandlerRecord& record : kItemHandlerTable) {
        auto item = static_cast<std::uint16_t>(record.item);
        SettingItemDescriptor* descriptor = FindItem(context, item);
        // A missing descriptor reads as 0. The handler still runs, but its write is skipped
        // because the descriptor is null.
        std::uint32_t value = descriptor ? ReadItemValue(context, descriptor) : 0;
        // An item with a UI symbol is the model's to judge; only answer 2
        // (no UI symbol) hands it to its rule.
        if (ValidateItemOrReset(item, value, context) != kCheckNoUiSymbol) continue;
        // The handler's keep-or-replace answer is not used here.
        if (record.handler != nullptr) record.handler(item, value, descriptor, record.defaultValue, mode, context);
    }
}

BOOL IsCurrentMachineId(std::uint32_t value)
{
    // The comparison is with the global model database, never with a context's record.
    return value == GetModelDatabase()->modelRecord->machineFamily;
}

// Maps an N-up type to its kind, with 0 for any unlisted type. For example, 37 gives kind 2 and 3
// gives kind 1.
std::uint32_t GetNupKindOfType(std::uint32_t nupType, std::int32_t* out)
{
    std::uint32_t kind = 0;
    switch (nupType) {
    case 1:
    case 2:
    case 3:
        kind = 1;
        break;
    case 33:
    case 34:
    case 37:
    case 38:
        kind = 2;
        break;
    case 65:
    case 66:
    case 69:
    case 70:
        kind = 3;
        break;
    case 97:
    case 98:
    case 101:
    case 102:
        kind = 4;
        break;
    case 129:
    case 130:
        kind = 11;
        break;
    case 161:
    case 162:
    case 163:
    case 164:
        kind = 10;
        break;
    case 32769:
    case 32770:
    case 32771:
        kind = 9;
        break;
    default:
        break;
    }
    // out is written even when the kind is 0: 2 for type 3, and 1 for every other type.
    if (out) *out = nupType == 3 ? 2 : 1;
    return kind;
}

}  // namespace vexl
