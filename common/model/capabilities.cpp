/*
 * Answers what the compiled printer model offers by reading UI entries and their option chains
 * from the context's compiled model: paper sources, papers with their names and sizes,
 * resolutions, copy and custom-size limits, and scale and margin ranges. Most lists go through
 * OpenListEntry, which reads an entry once and counts its options. They then go through
 * WalkOptions, which follows the option chain, resolves each option's constant when a value is
 * needed, drops unavailable options unless the rule lists all, and hands each listed option to a
 * callback with a packed index. Callers run a list twice, first with a null buffer for the count
 * and then with a buffer of that size, so both passes must list the same options. Settings modules
 * can widen the tray and resolution lists through module events. Custom sizes and the free size
 * come from rows of the work area's paper table, which services load before they are read.
 */
#include "common/model/capabilities.h"

#include "common/core/devmode_services.h"
#include "common/core/free_size_limits.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/module_events.h"
#include "common/core/paper_sync.h"
#include "common/core/settings_modules.h"
#include "common/core/textconv.h"
#include "common/core/unit_conversions.h"
#include "common/model/compiled_model.h"
#include "common/model/constraints.h"
#include "common/model/resolution.h"
#include "common/model/ui_lookup.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace vexl {

using namespace model;

namespace {

// Bytes in a paper-table row's ANSI name fields; CopyCustomSizeName copies exactly this many and
// converts at most this many characters.
constexpr std::int32_t kCustomNameChars = 64;

// ---- walking the options of an entry -----------------------------------------------------------

// The entry a list walks, read once.
struct ListEntry {
    const CompiledModel* model = nullptr;
    BlockOffset offset = 0;
    UiEntryRecord record{};
    // Options on the entry's chain, counted by OpenListEntry; WalkOptions stops after this many
    // even if the chain runs on.
    int count = 0;
};

// The entry at offset when it is of the kind and has options.
bool OpenListEntry(DriverContext* context, BlockOffset offset, std::uint16_t kind, ListEntry* out)
{
    // A zero offset means the lookup found no entry, so there is nothing to read.
    if (context == nullptr || context->compiledModel == nullptr || offset == 0) return false;
    out->model = context->compiledModel;
    out->offset = offset;
    out->record = ReadUiEntry(out->model, offset);
    // The kind check rejects, for example, a Numeric entry handed to a PickOne list, whose options
    // offset points to a range rather than a chain. On a false answer `out` may already hold
    // partly filled fields, and callers must not use them.
    if (UiKind(out->record.type) != kind || out->record.options == 0) return false;
    out->count = 0;
    // The count comes from following each option's next offset until it is zero. An entry with
    // three chained options gives count 3.
    for (BlockOffset at = out->record.options; at != 0; at = ReadUiOption(out->model, at, out->record.type).next)
        ++out->count;
    return out->count > 0;
}

// How a walk treats the options.
struct WalkRule {
    bool listAll = false;     // unavailable options are listed too
    bool needsValue = false;  // the option's constant is needed (its value is written)
};

// The options of the entry that the rule lists, in order: visit(option,
// value, index) for each (value is the constant's value, or the option id
// when the rule does not need one). The number listed, or -1 when a needed
// constant is missing or nothing is listed.
template <typename Visit>
std::int32_t WalkOptions(DriverContext* context, const ListEntry& entry, WalkRule rule, Visit visit)
{
    std::int32_t listed = 0;
    BlockOffset at = entry.record.options;
    // Both bounds apply, so a chain that ends before count options stops the walk early.
    for (int i = 0; i < entry.count && at != 0; ++i) {
        const UiOptionRecord option = ReadUiOption(entry.model, at, entry.record.type);
        at = option.next;
        std::uint32_t value = option.optionId;
        if (rule.needsValue) {
            // The constant is looked up for every option, before the availability test. As a
            // result, an unavailable option without a constant still fails the whole list, even
            // under a rule that would skip it.
            const ConstantEntry* constant =
                FindConstantByOption(static_cast<std::int16_t>(entry.record.itemId), option.optionId);
            // A constant whose flag is zero counts as missing here. FindOptionValue, by contrast,
            // accepts it.
            if (constant == nullptr || constant->flag == 0) return kNoCapabilityList;
            value = constant->value;
        }
        // Skipped options do not advance `listed`, so the callback writes to a packed buffer with
        // no gaps. If options 0 and 2 are listed and option 1 is unavailable, they land at indices
        // 0 and 1.
        if (!rule.listAll && IsUiOptionUnavailable(entry.offset, option.optionId, context)) continue;
        visit(option, value, listed);
        ++listed;
    }
    // Zero listed options become -1, so a caller never sees a count of 0.
    return listed > 0 ? listed : kNoCapabilityList;
}

// The value of an option's constant, when it has one.
bool FindOptionValue(std::uint16_t itemId, std::uint16_t optionId, std::uint32_t* value)
{
    // Unlike WalkOptions, this takes the constant whatever its flag, and it answers false only
    // when no constant exists.
    const ConstantEntry* constant = FindConstantByOption(static_cast<std::int16_t>(itemId), optionId);
    if (constant == nullptr) return false;
    *value = constant->value;
    return true;
}

// ---- trays ----------------------------------------------------------------------------------------

bool OpenTrayEntry(DriverContext* context, ListEntry* entry)
{
    // Trays are the PickSlot entry found for dmDefaultSource. Both tray lists open it the same
    // way, so their walks see the same chain.
    return OpenListEntry(context, FindUiEntry(dmDefaultSource, context), kUiPickSlot, entry);
}

// A module may widen the tray lists to every option.
bool ListsAllTrays(DriverContext* context)
{
    // The event starts at zero. Any settings module that sets a nonzero value makes the tray lists
    // include unavailable options.
    TrayListEvent event{0};
    NotifySettingsModules(context, kModuleEventTrayList, &event);
    return event.value != 0;
}

// ---- papers ---------------------------------------------------------------------------------------

// dmPaperSize: its PickPage entry, available options only; any other item:
// its PickOne entry, every option.
bool OpenPaperEntry(DriverContext* context, std::uint16_t itemId, ListEntry* entry, WalkRule* rule)
{
    // Only dmPaperSize drops unavailable options. Every other item lists all of its options, as
    // set on the next branch. needsValue is left at its default for the caller to set.
    if (itemId == dmPaperSize) {
        rule->listAll = false;
        return OpenListEntry(context, FindUiEntry(dmPaperSize, context), kUiPickPage, entry);
    }
    rule->listAll = true;
    return OpenListEntry(context, LookupUiEntry(itemId, context), kUiPickOne, entry);
}

bool IsCustomSizePaper(std::uint32_t paper)
{
    // The range is inclusive at both ends, and the paper's row in the paper table is paper minus
    // kFirstFreeSizeSlotPaper.
    return paper >= kFirstFreeSizeSlotPaper && paper <= kLastFreeSizeSlotPaper;
}

const PaperSizeRow* PaperRow(DriverContext* context, int row)
{
    // The row is null both when the work area is missing and when the index falls outside the
    // table. A caller therefore receives no size or name rather than reading past the table.
    if (context->workArea == nullptr || row < 0 || row >= kPaperTableRows) return nullptr;
    return &context->workArea->paperTable[row];
}

// The UI string of the id, completed, into a slot of chars characters.
void LoadSlotString(DriverContext* context, std::uint32_t stringId, WCHAR* slot, std::uint32_t chars)
{
    // loadUiString takes an int size, so a slot of more than INT_MAX characters is presented as
    // INT_MAX.
    const int size = static_cast<int>(std::min<std::uint32_t>(chars, INT_MAX));
    GetItemServices().loadUiString(context, stringId, slot, size);
}

// A custom size's name: the ANSI name of its row (64 bytes, not necessarily
// terminated), in no more characters than the slot has. The pages list it by
// its display name, with its size in the unit they show; applications know it
// by its form name, with its size in the machine's unit, so that the name a
// DEVMODE carries is the one the paper names give with any DEVMODE or none.
void CopyCustomSizeName(DriverContext* context, std::uint32_t paper, WCHAR* slot, std::uint32_t chars, bool formName)
{
    const PaperSizeRow* row = PaperRow(context, static_cast<int>(paper - kFirstFreeSizeSlotPaper));
    if (row == nullptr) return;
    // The extra zeroed byte terminates the name even when all 64 bytes of the row's field are
    // used.
    char name[kCustomNameChars + 1] = {};
    std::memcpy(name, formName ? row->secondDisplayName : row->displayName, kCustomNameChars);
    // The conversion is held to the smaller of the slot and the name length. A 32-character slot
    // gets at most 32 characters of a 64-byte name.
    AnsiToWide(slot, name, static_cast<int>(std::min<std::uint32_t>(chars, kCustomNameChars)));
}

void LoadPaperName(DriverContext* context, std::uint16_t itemId, std::uint16_t optionId, WCHAR* out,
                   std::uint32_t chars, bool formName)
{
    // With no buffer or no room, nothing is written, not even the zero fill.
    if (context == nullptr || out == nullptr || chars == 0) return;
    // The slot is zero-filled first, so whatever the conversion or string load leaves unwritten
    // stays terminated.
    std::fill(out, out + chars, WCHAR{0});
    std::uint32_t paper = 0;
    // Only the two paper items can map an option to a custom size, and only when the option's
    // constant value lies in the custom range. Every other case takes the UI string whose id is
    // the option id.
    if ((itemId == dmPaperSize || itemId == rdmOutPaperSize) && FindOptionValue(itemId, optionId, &paper) &&
        IsCustomSizePaper(paper)) {
        // The free-size slots are loaded into the paper table before the row is read, so the name
        // is never read from an unloaded row.
        services::LoadAllFreeSizeSlotsOnce(context);
        CopyCustomSizeName(context, paper, out, chars, formName);
    } else {
        LoadSlotString(context, optionId, out, chars);
    }
}

std::int32_t TenthMmOfDots(std::uint32_t dots)
{
    // Paper-table rows hold dots at kGeometryDpi. The lists and extents answer in 0.1 mm, so every
    // row size goes through this conversion.
    return static_cast<std::int32_t>(DotsToUnits(kUnitTenthMm, dots, kGeometryDpi));
}

// The size of a custom size or of the free size from its row of the paper
// table, the free size first brought there from its items.
POINT CachedPaperSize(DriverContext* context, std::uint32_t paper)
{
    // The free size has its own fixed row, while each custom size sits at its offset from the
    // first slot paper.
    const int row =
        paper == kUserDefinedPaper ? kUserDefinedPaperRow : static_cast<int>(paper - kFirstFreeSizeSlotPaper);
    services::LoadAllFreeSizeSlotsOnce(context);
    // The free size's row is refreshed from its items on every call, after the one-time slot load.
    // Custom-size rows come only from that load.
    if (paper == kUserDefinedPaper) services::CachePrintFreeSize(context, row);
    const PaperSizeRow* cached = PaperRow(context, row);
    if (cached == nullptr) return POINT{0, 0};
    // Row width and length are converted separately. A missing row gives {0, 0}, which is the same
    // as "no size" elsewhere in this file.
    return POINT{TenthMmOfDots(cached->width), TenthMmOfDots(cached->length)};
}

// The PageMMValue size of the paper entry's option that stands for the
// paper value; {0, 0} when it has none.
POINT PaperEntrySize(DriverContext* context, std::uint32_t paper)
{
    ListEntry papers;
    if (!OpenListEntry(context, FindUiEntry(dmPaperSize, context), kUiPickPage, &papers)) return POINT{0, 0};
    // The paper value is turned back into the option id it is stored as under dmPaperSize. The
    // PickPage chain is then searched for that id with no availability filter.
    const std::uint32_t optionId = OptionFromStoredValue(context, FindItem(context, dmPaperSize), paper);
    for (BlockOffset at = papers.record.options; at != 0;) {
        const UiOptionRecord option = ReadUiOption(papers.model, at, papers.record.type);
        // PickPage options carry their own width and length, which are returned as they stand.
        if (option.optionId == optionId) return POINT{option.width, option.length};
        at = option.next;
    }
    return POINT{0, 0};
}

// ---- resolutions ------------------------------------------------------------------------------------

// A resolution entry is usable when it is PickOne with options, or Numeric
// while rdmDstResolutionW holds a value.
enum class ResolutionSource { kNone, kPickOne, kNumeric };

ResolutionSource ClassifyResolutionEntry(DriverContext* context, BlockOffset offset)
{
    if (offset == 0) return ResolutionSource::kNone;
    const UiEntryRecord record = ReadContextUiEntry(context, offset);
    const std::uint16_t kind = UiKind(record.type);
    // A PickOne entry with no options counts as unusable, just like a missing entry.
    if (kind == kUiPickOne && record.options != 0) return ResolutionSource::kPickOne;
    // The Numeric test reads rdmDstResolutionW's value even when the entry being classified is
    // rdmDstResolutionBoth's. A zero value makes either Numeric entry unusable.
    if (kind == kUiNumeric && GetItemValue(context, rdmDstResolutionW) != 0) return ResolutionSource::kNumeric;
    return ResolutionSource::kNone;
}

// One resolution into the list: a 32-bit entry in code mode, a pair else.
void PutResolution(std::int32_t* out, std::int32_t index, std::uint16_t mode, std::int32_t x, std::int32_t y)
{
    if (out == nullptr) return;
    // In code mode the buffer needs count int32s; otherwise it needs twice that. Index 3 in pair
    // mode writes out[6] and out[7]. The y argument is ignored in code mode.
    if (mode == kResolutionCodes) {
        out[index] = x;
    } else {
        out[2 * index] = x;
        out[2 * index + 1] = y;
    }
}

// The one-entry answer of a single dpi.
std::int32_t ListSingleResolution(std::int32_t* out, std::uint16_t mode, std::uint32_t dpi)
{
    // The dpi is used as both x and y. In code mode the dpi itself is written as the single entry,
    // with no lookup through the resolution table.
    PutResolution(out, 0, mode, static_cast<std::int32_t>(dpi), static_cast<std::int32_t>(dpi));
    return 1;
}

// rdmDstResolutionW as a PickOne of dpi values.
std::int32_t ListDpiOptions(DriverContext* context, const ListEntry& entry, bool listAll, std::int32_t* out,
                            std::uint16_t mode)
{
    const WalkRule rule{listAll, true};
    return WalkOptions(context, entry, rule, [&](const UiOptionRecord&, std::uint32_t value, std::int32_t index) {
        // The constant's value is cut to 16 bits for the code lookup, so only the low 16 bits
        // choose the code.
        const auto dpi = static_cast<std::uint16_t>(value);
        if (mode == kResolutionCodes) {
            // In code mode a square dpi is turned into its resolution code, so 600 becomes
            // whatever code FindResolutionCode gives for 600 by 600.
            PutResolution(out, index, mode, FindResolutionCode(dpi, dpi), 0);
        } else {
            PutResolution(out, index, mode, static_cast<std::int32_t>(value), static_cast<std::int32_t>(value));
        }
    });
}

// rdmDstResolutionBoth as a PickOne of resolution codes; an option stands for
// the code its item stores. In pair mode only the square resolutions are
// listed, each once where the option before it had the same one. -1 when a
// code has no row of the resolution table.
std::int32_t ListCodeOptions(DriverContext* context, const ListEntry& entry, bool listAll, std::int32_t* out,
                             std::uint16_t mode)
{
    const WalkRule rule{listAll, true};
    // `written` can fall behind WalkOptions' own count, because pair mode skips rows. For that
    // reason the answer is `written`, not `listed`.
    std::int32_t written = 0;
    bool badCode = false;
    std::int32_t lastX = -1;
    std::int32_t lastY = -1;
    const SettingItemDescriptor* item = FindItem(context, rdmDstResolutionBoth);
    const std::int32_t listed =
        WalkOptions(context, entry, rule, [&](const UiOptionRecord&, std::uint32_t option, std::int32_t) {
            // The option's constant value goes through StoredValueFromOption for
            // rdmDstResolutionBoth. The result is a resolution code, and that code is the key into
            // the resolution table.
            const std::uint32_t value = StoredValueFromOption(context, item, option);
            const ResolutionEntry* row =
                value <= 0xFFFF ? FindResolutionEntry(static_cast<std::uint16_t>(value)) : nullptr;
            if (row == nullptr) {
                // A single unknown code fails the whole list after the walk, even if other options
                // were written.
                badCode = true;
                return;
            }
            if (mode == kResolutionCodes) {
                PutResolution(out, written++, mode, static_cast<std::int32_t>(value), 0);
                return;
            }
            // Non-square rows are dropped in pair mode and leave lastX and lastY untouched. Only
            // square rows take part in the duplicate check.
            if (row->xDpi != row->yDpi) return;
            // Only a run of equal square rows collapses. Rows of 300 by 300, 600 by 600, 600 by
            // 600, 300 by 300 give three pairs: 300, 600, 300.
            if (row->xDpi != lastX && row->yDpi != lastY) PutResolution(out, written++, mode, row->xDpi, row->yDpi);
            lastX = row->xDpi;
            lastY = row->yDpi;
        });
    if (listed < 0 || badCode || written == 0) return kNoCapabilityList;
    return written;
}

// The resolution source and its answer; -1 when none is usable.
std::int32_t ListModelResolutions(DriverContext* context, std::int32_t* out, std::uint16_t mode)
{
    ResolutionListEvent event{nullptr};
    NotifySettingsModules(context, kModuleEventResolutionList, &event);
    // A settings module that fills the event's pointer makes the resolution lists include
    // unavailable options. Only whether the pointer is set is used.
    const bool listAll = event.pointer != nullptr;

    BlockOffset source = LookupUiEntry(rdmDstResolutionW, context);
    ResolutionSource kind = ClassifyResolutionEntry(context, source);
    bool codes = false;
    // A Numeric rdmDstResolutionW with a value hands the choice to rdmDstResolutionBoth. If that
    // entry is PickOne, its options are codes rather than dpi values.
    if (kind == ResolutionSource::kNumeric) {
        source = LookupUiEntry(rdmDstResolutionBoth, context);
        kind = ClassifyResolutionEntry(context, source);
        codes = true;
    }
    // This is reached only when both entries are Numeric. The answer is then rdmDstResolutionW's
    // single value.
    if (kind == ResolutionSource::kNumeric) {
        return ListSingleResolution(out, mode, GetItemValue(context, rdmDstResolutionW));
    }
    ListEntry entry;
    // A missing or unusable entry answers -1 here. ListResolutions then falls back to the model's
    // default resolution.
    if (kind != ResolutionSource::kPickOne || !OpenListEntry(context, source, kUiPickOne, &entry)) {
        return kNoCapabilityList;
    }
    return codes ? ListCodeOptions(context, entry, listAll, out, mode)
                 : ListDpiOptions(context, entry, listAll, out, mode);
}

// ---- ranges -------------------------------------------------------------------------------------------

// The minimum and maximum of the item's Numeric entry.
bool ReadNumericLimits(DriverContext* context, std::uint16_t itemId, std::int32_t* minimum, std::int32_t* maximum)
{
    if (context == nullptr || context->compiledModel == nullptr) return false;
    const BlockOffset offset = LookupUiEntry(itemId, context);
    if (offset == 0) return false;
    const UiEntryRecord record = ReadContextUiEntry(context, offset);
    // For a Numeric entry the options offset points to its range record rather than an option
    // chain, so a zero offset means no range.
    if (UiKind(record.type) != kUiNumeric || record.options == 0) return false;
    const NumericRecord range = ReadNumericRecord(context->compiledModel, record.options);
    *minimum = range.minimum;
    *maximum = range.maximum;
    return true;
}

// Two items' ranges into the outputs asked for; an item is read only when
// one of its outputs is.
int GetPairOfRanges(DriverContext* context, std::uint16_t first, std::uint16_t second, std::int32_t* firstMin,
                    std::int32_t* firstMax, std::int32_t* secondMin, std::int32_t* secondMax)
{
    // When no output is asked for, neither item is read and the answer is 0.
    if (!firstMin && !firstMax && !secondMin && !secondMax) return 0;
    std::int32_t low = 0;
    std::int32_t high = 0;
    if (firstMin || firstMax) {
        // The first item's outputs are written before the second item is read. A failure on the
        // second still answers 0 with the first item's outputs already filled.
        if (!ReadNumericLimits(context, first, &low, &high)) return 0;
        if (firstMin) *firstMin = low;
        if (firstMax) *firstMax = high;
    }
    if (secondMin || secondMax) {
        if (!ReadNumericLimits(context, second, &low, &high)) return 0;
        if (secondMin) *secondMin = low;
        if (secondMax) *secondMax = high;
    }
    return 1;
}

// ---- extents ----------------------------------------------------------------------------------------------

const ModelRecord* RecordOf(DriverContext* context)
{
    // With no context, the record comes from the model database. This lets the extent and limit
    // queries answer before a context exists.
    return context ? context->modelRecord : GetModelDatabase()->modelRecord;
}

// A value in 0.1 mm kept within the custom-size limits of the item, taken
// in 0.1 mm as well.
std::int32_t ClampToFreeSizeLimits(DriverContext* context, std::uint16_t itemId, std::int32_t value)
{
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    // If the item's limits cannot be had, the value passes through unclamped.
    if (!GetFreeSizeLimitsIn(context, itemId, kUnitTenthMm, &minimum, &maximum)) return value;
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return value;
}

// The smallest or largest paper in 0.1 mm: {width, length}.
POINT ModelPaperExtent(DriverContext* context, bool maximum)
{
    const ModelRecord* record = RecordOf(context);
    if (record == nullptr) return POINT{0, 0};
    // The model record keeps its limits in dots. They are converted to 0.1 mm before clamping,
    // because the item limits are asked for in 0.1 mm as well.
    const std::uint32_t widthDots = maximum ? record->freeSizeMaxWidth : record->freeSizeMinWidth;
    const std::uint32_t lengthDots = maximum ? record->freeSizeMaxLength : record->freeSizeMinLength;
    return POINT{ClampToFreeSizeLimits(context, wdmFreeSizeWidth, TenthMmOfDots(widthDots)),
                 ClampToFreeSizeLimits(context, wdmFreeSizeLength, TenthMmOfDots(lengthDots))};
}

}  // namespace

// ---- lists ------------------------------------------------------------------------------------------------

std::int32_t ListTrayIds(DriverContext* context, std::uint16_t* out, std::uint32_t /*ignored*/)
{
    ListEntry entry;
    if (!OpenTrayEntry(context, &entry)) return kNoCapabilityList;
    // Tray ids need the option constants, so an option without one fails the id list. The name
    // list below does not need them.
    const WalkRule rule{ListsAllTrays(context), true};
    return WalkOptions(context, entry, rule, [out](const UiOptionRecord&, std::uint32_t value, std::int32_t index) {
        // Values are cut to 16 bits. With a null buffer only the count is produced.
        if (out) out[index] = static_cast<std::uint16_t>(value);
    });
}

std::int32_t ListTrayNames(DriverContext* context, WCHAR* out, std::uint32_t nameChars, std::uint32_t /*ignored*/)
{
    ListEntry entry;
    if (!OpenTrayEntry(context, &entry)) return kNoCapabilityList;
    // The walk needs no constants, so the callback receives the option id and reads the name by
    // that id.
    const WalkRule rule{ListsAllTrays(context), false};
    return WalkOptions(context, entry, rule, [&](const UiOptionRecord& option, std::uint32_t, std::int32_t index) {
        if (out == nullptr || nameChars == 0) return;
        // Slots are fixed-width: the slot for index 2 with 32-character names starts at out + 64.
        WCHAR* slot = out + static_cast<std::size_t>(index) * nameChars;
        std::fill(slot, slot + nameChars, WCHAR{0});
        LoadSlotString(context, option.optionId, slot, nameChars);
    });
}

std::int32_t ListPaperIds(DriverContext* context, std::uint16_t* out, std::uint16_t itemId)
{
    ListEntry entry;
    WalkRule rule;
    if (!OpenPaperEntry(context, itemId, &entry, &rule)) return kNoCapabilityList;
    // Paper ids are the option constants' values, so every paper option must have a constant for
    // the list to succeed.
    rule.needsValue = true;
    return WalkOptions(context, entry, rule, [out](const UiOptionRecord&, std::uint32_t value, std::int32_t index) {
        if (out) out[index] = static_cast<std::uint16_t>(value);
    });
}

std::int32_t ListPaperNames(DriverContext* context, WCHAR* out, std::uint32_t nameChars, std::uint16_t itemId)
{
    ListEntry entry;
    WalkRule rule;
    if (!OpenPaperEntry(context, itemId, &entry, &rule)) return kNoCapabilityList;
    return WalkOptions(context, entry, rule, [&](const UiOptionRecord& option, std::uint32_t, std::int32_t index) {
        if (out == nullptr || nameChars == 0) return;
        // The list hands out form names (formName true). Custom sizes therefore show their second
        // display name here, while LoadPaperOptionName shows the display name.
        LoadPaperName(context, entry.record.itemId, option.optionId, out + static_cast<std::size_t>(index) * nameChars,
                      nameChars, true);
    });
}

bool IsPaperListItem(std::uint16_t itemId)
{
    return itemId == dmPaperSize || itemId == rdmOutPaperSize;
}

void LoadPaperOptionName(DriverContext* context, std::uint16_t itemId, std::uint16_t optionId, WCHAR* out,
                         std::uint32_t chars)
{
    // The same loader as the paper list, with the display name chosen for custom sizes.
    LoadPaperName(context, itemId, optionId, out, chars, false);
}

namespace {

// A paper's name in the list, as DeviceCapabilitiesW hands it out.
constexpr std::size_t kPaperNameChars = 64;

// The papers of the printer's paper list with their names cut to form names.
struct PaperFormNames {
    std::vector<std::uint16_t> papers;
    // The names are flat: paper i's name starts at i times kPaperNameChars.
    std::vector<WCHAR> names;  // kPaperNameChars characters a paper

    const WCHAR* NameAt(std::size_t index) const { return names.data() + index * kPaperNameChars; }
};

PaperFormNames ReadPaperFormNames(DriverContext* context)
{
    PaperFormNames list;
    // The first pass only counts. It sizes both vectors before the filling pass.
    const std::int32_t count = ListPaperIds(context, nullptr, dmPaperSize);
    if (count <= 0) return list;
    list.papers.assign(static_cast<std::size_t>(count), 0);
    list.names.assign(static_cast<std::size_t>(count) * kPaperNameChars, 0);
    // If either filling pass answers a different count from the first, the lists would not line
    // up, so an empty list is returned instead.
    if (ListPaperIds(context, list.papers.data(), dmPaperSize) != count ||
        ListPaperNames(context, list.names.data(), kPaperNameChars, dmPaperSize) != count) {
        return {};
    }
    // Each name is cut by writing a terminator at CCHFORMNAME minus 1. For paper 2 that is names[2
    // * 64 + 31], so at most 31 characters are compared or copied.
    for (std::size_t i = 0; i < list.papers.size(); ++i) list.names[i * kPaperNameChars + CCHFORMNAME - 1] = 0;
    return list;
}

}  // namespace

std::uint32_t FindPaperByFormName(DriverContext* context, const WCHAR* name)
{
    // A null or empty name matches nothing and answers 0 without reading the list.
    if (name == nullptr || name[0] == 0) return 0;
    const PaperFormNames list = ReadPaperFormNames(context);
    for (std::size_t i = 0; i < list.papers.size(); ++i) {
        // The comparison ignores letter case. The first paper in list order with a matching name
        // wins.
        if (lstrcmpiW(list.NameAt(i), name) == 0) return list.papers[i];
    }
    return 0;
}

BOOL GetPaperFormName(DriverContext* context, std::uint32_t paper, WCHAR* out)
{
    if (out == nullptr) return FALSE;
    const PaperFormNames list = ReadPaperFormNames(context);
    for (std::size_t i = 0; i < list.papers.size(); ++i) {
        // A paper listed with an empty name is passed over, so a later entry for the same paper
        // can still answer.
        if (list.papers[i] != paper || list.NameAt(i)[0] == 0) continue;
        // At most CCHFORMNAME characters including the terminator are written, so out must hold
        // CCHFORMNAME characters.
        lstrcpynW(out, list.NameAt(i), CCHFORMNAME);
        return TRUE;
    }
    return FALSE;
}

std::int32_t ListPaperSizes(DriverContext* context, POINT* out, std::uint16_t itemId)
{
    ListEntry entry;
    WalkRule rule;
    if (!OpenPaperEntry(context, itemId, &entry, &rule)) return kNoCapabilityList;
    // Only the dmPaperSize entry is PickPage and carries sizes on its options. Other items' sizes
    // are borrowed from that entry.
    const bool paperEntry = UiKind(entry.record.type) == kUiPickPage;
    return WalkOptions(context, entry, rule, [&](const UiOptionRecord& option, std::uint32_t, std::int32_t index) {
        if (out == nullptr) return;
        std::uint32_t paper = 0;
        const bool hasValue = FindOptionValue(entry.record.itemId, option.optionId, &paper);
        // Custom sizes and the free size take their size from the paper table, whatever size the
        // option itself carries.
        if (hasValue && (IsCustomSizePaper(paper) || paper == kUserDefinedPaper)) {
            out[index] = CachedPaperSize(context, paper);
        } else if (paperEntry) {
            out[index] = POINT{option.width, option.length};
        } else {
            // The lookup uses the option's constant value as the paper. Without a constant it uses
            // the option id, and it gives {0, 0} when dmPaperSize has no matching option.
            out[index] = PaperEntrySize(context, hasValue ? paper : option.optionId);
        }
    });
}

std::int32_t ListPickOneValues(DriverContext* context, std::int32_t* out, std::uint16_t itemId)
{
    ListEntry entry;
    if (!OpenListEntry(context, LookupUiEntry(itemId, context), kUiPickOne, &entry)) return kNoCapabilityList;
    // Only available options are listed, and each must have a constant, whose 32-bit value is
    // written unchanged.
    const WalkRule rule{false, true};
    return WalkOptions(context, entry, rule, [out](const UiOptionRecord&, std::uint32_t value, std::int32_t index) {
        if (out) out[index] = static_cast<std::int32_t>(value);
    });
}

std::int32_t ListItemOptionValues(DriverContext* context, std::int32_t* out, std::uint16_t itemId)
{
    return ListPickOneValues(context, out, itemId);
}

std::int32_t ListResolutions(DriverContext* context, std::int32_t* out, std::uint16_t mode)
{
    // Without a context this answers -1 and does not fall back to the default resolution.
    if (context == nullptr) return kNoCapabilityList;
    const std::int32_t listed = ListModelResolutions(context, out, mode);
    if (listed > 0) return listed;
    const ModelRecord* record = RecordOf(context);
    // The fallback always answers 1. With no model record the single entry is 0.
    return ListSingleResolution(out, mode, record ? record->defaultResolution : 0);
}

std::int32_t ListResolutionCodes(DriverContext* context, std::int32_t* out)
{
    return ListResolutions(context, out, kResolutionCodes);
}

// ---- single answers -------------------------------------------------------------------------------------

std::int32_t GetMaxCopies(DriverContext* context)
{
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    // The Numeric entry's maximum takes precedence, and the model record is read only when that
    // entry is missing or not Numeric.
    if (ReadNumericLimits(context, dmCopies, &minimum, &maximum)) return maximum;
    const ModelRecord* record = RecordOf(context);
    return record ? record->maxCopies : 0;
}

std::uint32_t GetLandscapeAngle(DriverContext* context)
{
    const ModelRecord* record = RecordOf(context);
    return record ? record->landscapeRotation : 0;
}

BOOL HasDuplexUnit(DriverContext* context)
{
    return GetItemValue(context, rdmSourceOptionTypeDuplex) != 0;
}

BOOL HasUiEntry(DriverContext* context, std::uint32_t /*ignored*/, std::uint16_t itemId)
{
    if (context == nullptr || context->compiledModel == nullptr) return 0;
    const BlockOffset entry = LookupUiEntry(itemId, context);
    if (entry == 0) return 0;
    // Only a type equal to kUiTypeUnknown counts as absent.
    return ReadContextUiEntry(context, entry).type != kUiTypeUnknown;
}

void GetModelPaperLimits(DriverContext* context, std::int32_t min[2], std::int32_t max[2])
{
    const ModelRecord* record = RecordOf(context);
    if (min == nullptr || max == nullptr || record == nullptr) return;
    // These are the record's raw dot values, unlike the extent queries, which convert to 0.1 mm
    // and clamp.
    min[0] = static_cast<std::int32_t>(record->freeSizeMinWidth);
    min[1] = static_cast<std::int32_t>(record->freeSizeMinLength);
    max[0] = static_cast<std::int32_t>(record->freeSizeMaxWidth);
    max[1] = static_cast<std::int32_t>(record->freeSizeMaxLength);
}

std::int32_t GetFreeSizeMinWidth(DriverContext* context)
{
    const ModelRecord* record = RecordOf(context);
    return record ? static_cast<std::int32_t>(record->freeSizeMinWidth) : 0;
}

std::int32_t GetFreeSizeMinLength(DriverContext* context)
{
    const ModelRecord* record = RecordOf(context);
    return record ? static_cast<std::int32_t>(record->freeSizeMinLength) : 0;
}

std::int32_t GetFreeSizeMaxWidth(DriverContext* context)
{
    const ModelRecord* record = RecordOf(context);
    return record ? static_cast<std::int32_t>(record->freeSizeMaxWidth) : 0;
}

std::int32_t GetFreeSizeMaxLength(DriverContext* context)
{
    const ModelRecord* record = RecordOf(context);
    return record ? static_cast<std::int32_t>(record->freeSizeMaxLength) : 0;
}

std::uint32_t GetPaperExtentPacked(DriverContext* context, POINTS* out, std::uint16_t which)
{
    // Any `which` other than kExtentMinimum asks for the maximum.
    const POINT extent = ModelPaperExtent(context, which != kExtentMinimum);
    const auto width = static_cast<std::uint16_t>(extent.x);
    const auto length = static_cast<std::uint16_t>(extent.y);
    if (out) *out = POINTS{static_cast<SHORT>(width), static_cast<SHORT>(length)};
    // Both halves are cut to 16 bits. A width of 2100 and a length of 2970 pack to 2970 * 65536 +
    // 2100 = 194644020.
    return (static_cast<std::uint32_t>(length) << 16) | width;
}

std::uint32_t GetMinExtentPacked(DriverContext* context, POINTS* out)
{
    return GetPaperExtentPacked(context, out, kExtentMinimum);
}

std::uint32_t GetMaxExtentPacked(DriverContext* context, POINTS* out)
{
    return GetPaperExtentPacked(context, out, kExtentMaximum);
}

int GetPaperExtentPair(DriverContext* context, std::int32_t out[2], std::uint16_t maximum)
{
    const POINT extent = ModelPaperExtent(context, maximum != 0);
    if (out) {
        out[0] = extent.x;
        out[1] = extent.y;
    }
    // The answer is always 1, even when no model record gave a size and out holds {0, 0}.
    return 1;
}

int GetMinExtentPair(DriverContext* context, std::int32_t out[2])
{
    return GetPaperExtentPair(context, out, 0);
}

int GetMaxExtentPair(DriverContext* context, std::int32_t out[2])
{
    return GetPaperExtentPair(context, out, 1);
}

int GetScaleRange(DriverContext* context, std::int16_t min[2], std::int16_t max[2])
{
    if (min == nullptr && max == nullptr) return 0;
    std::int32_t lowH = 0, highH = 0, lowV = 0, highV = 0;
    // Both entries are read even when only min or max is asked for, and a missing one answers 0
    // for both.
    if (!ReadNumericLimits(context, rdmScaleH, &lowH, &highH) || !ReadNumericLimits(context, rdmScaleV, &lowV, &highV))
        return 0;
    if (min) {
        // The limits are cut to 16 bits to fit the short arrays.
        min[0] = static_cast<std::int16_t>(lowH);
        min[1] = static_cast<std::int16_t>(lowV);
    }
    if (max) {
        max[0] = static_cast<std::int16_t>(highH);
        max[1] = static_cast<std::int16_t>(highV);
    }
    return 1;
}

int GetMarginRange(DriverContext* context, std::int32_t* oddMin, std::int32_t* oddMax, std::int32_t* evenMin,
                   std::int32_t* evenMax)
{
    // Each of the range queries below reads an item only when one of its two outputs is given.
    return GetPairOfRanges(context, rdmMarginOdd, rdmMarginEven, oddMin, oddMax, evenMin, evenMax);
}

int GetShiftMarginRange(DriverContext* context, std::int32_t* xMin, std::int32_t* xMax, std::int32_t* yMin,
                        std::int32_t* yMax)
{
    return GetPairOfRanges(context, rdmShiftMarginX, rdmShiftMarginY, xMin, xMax, yMin, yMax);
}

int GetCreepMarginRange(DriverContext* context, std::int32_t* insideMin, std::int32_t* insideMax,
                        std::int32_t* outsideMin, std::int32_t* outsideMax)
{
    return GetPairOfRanges(context, rdmCreepMarginInside, rdmCreepMarginOutside, insideMin, insideMax, outsideMin,
                           outsideMax);
}

}  // namespace vexl
