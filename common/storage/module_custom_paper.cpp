// The custom paper module.
#include "common/storage/module_custom_paper.h"

#include "common/core/context.h"
#include "common/core/devmode_public.h"
#include "common/core/devmode_services.h"
#include "common/core/free_size_limits.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/module_events.h"
#include "common/core/paper_sync.h"
#include "common/core/paper_values.h"
#include "common/core/settings_modules.h"
#include "common/core/unit_conversions.h"
#include "common/model/ui_lookup.h"
#include "common/storage/ini_lists.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vexl {
namespace {

// Number of custom-size slots whose cached rows are copied back into slot items, one per row, from
// 0 to 9.
constexpr int kCustomSlots = 10;

// Each group holds three controls. InchItemOf maps this group and kInchWidthControls to the inch
// items, and SecondInchItemOf maps the next two groups to the same two items.
constexpr std::uint16_t kInchLengthControls[] = {2682, 2683, 2684};
constexpr std::uint16_t kInchWidthControls[] = {2689, 2690, 2691};
constexpr std::uint16_t kSecondLengthControls[] = {2685, 2686, 2687};
constexpr std::uint16_t kSecondWidthControls[] = {2692, 2693, 2694};
// Controls that receive flag = 1 from the paper-size-control event. The list includes every
// control of the first inch length and width groups.
constexpr std::uint16_t kFlaggedControls[] = {2220, 2224, 2392, 2394, 2398, 2400, 2682, 2683, 2684, 2689, 2690, 2691};
// FindFreeSizeControl skips any control that has either of the two low flag bits set.
constexpr std::uint32_t kUnusableControlFlags = 0x3;

// One row with tray 0. GetTrayPaperLimits stops at the first row whose tray is 0, so this table
// matches nothing and yields FALSE.
constexpr PaperLimitRow kNoLimits[] = {{0, 0, 0, {}}};
// The model database keeps no per-model tables: the list is empty and the
// default table has no rows.
constexpr PaperLimitSet kModelLimitSets[] = {{0, nullptr}};

// Once SetPaperLimitTableGetter installs a getter, FindModelPaperLimitTable returns the getter's
// result and skips the model lookup entirely.
PaperLimitTableGetter g_limitTableGetter = nullptr;

// True only for a non-null control whose controlId appears in ids. N comes from the array type, so
// the search covers the whole array.
template <std::size_t N> bool Lists(const std::uint16_t (&ids)[N], const PageItem* control)
{
    return control != nullptr && std::find(std::begin(ids), std::end(ids), control->controlId) != std::end(ids);
}

DEVMODEW* DevmodeOf(void* param)
{
    // param is read as the address of a DEVMODEW pointer, and the pointer stored there is
    // returned. A null param gives null.
    return param ? *static_cast<DEVMODEW**>(param) : nullptr;
}

// Whether the inch events act: the custom size is shown in inches and the
// input dialog edits the paper size.
bool InchEventsApply(DriverContext* context)
{
    return IsCustomPaperInAltUnit(context) && GetItemValue(context, wdmInputFreeSizeType) == 1;
}

// The inch item that one of the first control groups shows, or 0.
std::uint16_t InchItemOf(const PageItem* control)
{
    // The length group is checked before the width group. A control in neither group gives 0,
    // which every caller treats as "not an inch control".
    if (Lists(kInchLengthControls, control)) return rdmPaperINCHLength;
    if (Lists(kInchWidthControls, control)) return rdmPaperINCHWidth;
    return 0;
}

// The same mapping for the second length and width groups. Because both groups map onto the same
// two inch items, a value set through either group lands in rdmPaperINCHLength or
// rdmPaperINCHWidth.
std::uint16_t SecondInchItemOf(const PageItem* control)
{
    if (Lists(kSecondLengthControls, control)) return rdmPaperINCHLength;
    if (Lists(kSecondWidthControls, control)) return rdmPaperINCHWidth;
    return 0;
}

void SetIfChanged(DriverContext* context, std::uint16_t itemId, std::uint32_t value)
{
    // Writes only when the stored value differs, so an unchanged size causes no write.
    if (GetItemValue(context, itemId) != value) SetItemValue(context, itemId, value);
}

// A candidate display size moved into a control's display limits; the
// numeric entry's own range (in model terms) decides whether a bound applies.
std::int32_t ClampToControl(DriverContext* context, const PageItem* control, std::uint16_t sizeItem)
{
    std::int32_t value = GetItemDisplaySize(context, sizeItem, 0);
    // The raw stored value is widened to 64 bits, so comparing it with the signed int32 entry
    // bounds does not mix signs.
    const auto model = static_cast<std::int64_t>(GetItemValue(context, sizeItem));
    std::int32_t displayMin = 0;
    std::int32_t displayMax = 0;
    GetControlDisplayLimits(context, control, &displayMin, &displayMax);
    std::int32_t entryMin = 0;
    std::int32_t entryMax = 0;
    // A control without an item has no UI entry, and entry 0 turns the clamping off.
    const model::BlockOffset entry =
        control->item ? services::LookupUiEntry(control->item->id, context) : model::BlockOffset{0};
    const bool hasRange = entry != 0 && services::GetUiNumericRange(entry, context, &entryMin, &entryMax);
    // The upper display bound applies only when the candidate exceeds displayMax and the entry's
    // own maximum still admits the model value. For example, with value 1200, displayMax 1000,
    // model 3000 and entryMax 5000, the result is 1000; with entryMax 2000 the result stays 1200.
    if (hasRange && displayMax < value && entryMax >= model) value = displayMax;
    if (hasRange && displayMin > value && entryMin <= model) value = displayMin;
    return value;
}

// Event 47: the custom-size slots again from their cached rows, then the
// paper synchronisation that the changed control asks for.
void HandleEntryChanged(DriverContext* context, const EntryChangedEvent* event)
{
    if (event == nullptr || event->page == nullptr) return;
    // Slots are restored only while an apply is in progress on the custom size dialog page.
    if (event->page->pageId == kCustomSizeDialogPage && context->workArea && context->workArea->applyInProgress) {
        for (int row = 0; row < kCustomSlots; ++row) CopyCachedRowToSlotItems(context, row);
    }
    if (event->entry == 0 || context->pageTable == nullptr) return;
    // The entry's symbol key is looked up on each page in turn. The first page with a matching
    // control decides, and the handler returns there even when that control's id triggers no sync.
    const std::uint16_t key = ReadContextUiEntry(context, event->entry).symbolKey;
    for (int p = 0; p < context->pageTable->count; ++p) {
        const PageItem* control = FindPageItemByKey(context, &context->pageTable->pages[p], key);
        if (control == nullptr) continue;
        // Control 2017 asks for the source-paper sync, and 2023 or 2053 ask for the output-paper
        // sync. Any other id syncs nothing.
        if (control->controlId == 2017) SyncPaperAfterChange(context, kSyncCustomSourcePaper);
        if (control->controlId == 2023 || control->controlId == 2053)
            SyncPaperAfterChange(context, kSyncCustomOutputPaper);
        return;
    }
}

// Moves a dot count outwards to a whole display unit.
std::int32_t RoundOutwards(std::uint32_t kind, std::int32_t dots, bool minimum)
{
    // Negative dot counts pass through unchanged.
    if (dots < 0) return dots;
    const std::uint32_t units = DotsToUnits(kind, static_cast<std::uint32_t>(dots), kGeometryDpi);
    // When the round trip from units back to dots gives the same count, the value already sits on
    // a whole unit and is kept.
    if (UnitsToDots(kind, units, kGeometryDpi) == static_cast<std::uint32_t>(dots)) return dots;
    // Otherwise a minimum moves one unit below the converted count, never below 0, and a maximum
    // moves one unit above. For example, dots that convert to 12 units but do not convert back
    // exactly become the dots of 11 units as a minimum, or of 13 as a maximum.
    const std::uint32_t moved = minimum ? (units > 0 ? units - 1 : 0) : units + 1;
    return static_cast<std::int32_t>(UnitsToDots(kind, moved, kGeometryDpi));
}

}  // namespace

const PaperLimitRow* FindModelPaperLimitTable(DriverContext* context)
{
    if (g_limitTableGetter) return g_limitTableGetter(context);
    const ModelRecord* record = context ? context->modelRecord : nullptr;
    const WCHAR* driver = context && context->workArea ? context->workArea->driverName : nullptr;
    // A model-specific table needs a model record and a non-empty driver name.
    if (record && driver && driver[0]) {
        const ModelNameEntry* entry = FindModelNameEntry(context, driver);
        if (entry && record->modelNames && record->modelNames->entries) {
            // The index of the model's name entry within the record's name table is used as a bit
            // index into each set's modelMask. Indexes 32 and above never match, and the first set
            // that has rows and the bit set wins.
            const auto position = static_cast<std::uint32_t>(entry - record->modelNames->entries);
            for (const PaperLimitSet& set : kModelLimitSets) {
                if (set.rows && position < 32 && (set.modelMask & (1u << position))) return set.rows;
            }
        }
    }
    // Falls back to the table that matches no tray.
    return kNoLimits;
}

void SetPaperLimitTableGetter(PaperLimitTableGetter getter)
{
    g_limitTableGetter = getter;
}

BOOL GetTrayPaperLimits(DriverContext* context, std::uint32_t tray, std::uint32_t orientation, std::int32_t* outMin,
                        std::int32_t* outMax, BOOL length)
{
    // Both outputs are zeroed first, so a FALSE result leaves 0 and 0.
    if (outMin) *outMin = 0;
    if (outMax) *outMax = 0;
    const PaperLimitRow* rows = FindModelPaperLimitTable(context);
    // The scan ends at the first row with tray 0. A row matches only the exact tray and
    // orientation, and only when its platform is "any" or NT.
    for (const PaperLimitRow* row = rows; row && row->tray != 0; ++row) {
        if (row->tray != tray || row->orientation != orientation) continue;
        if (row->platform != kPaperLimitAnyPlatform && row->platform != kPaperLimitNtPlatform) continue;
        const bool metric = IsMetricUnit(context) != FALSE;
        // limits[] holds the metric pairs in columns 0-3 and the inch pairs in columns 4-7, with
        // the length pair before the width pair and the minimum before the maximum. For example,
        // inch width gives first = 4 + 2 = 6, so the minimum is read from limits[6] and the
        // maximum from limits[7].
        const std::size_t first = (metric ? 0 : 4) + (length ? 0 : 2);
        const std::uint32_t kind = metric ? kUnitTenthMm : kUnitHundredthInch;
        // The minimum is rounded down and the maximum up, so the reported range encloses the
        // table's dot limits.
        if (outMin) *outMin = RoundOutwards(kind, row->limits[first], true);
        if (outMax) *outMax = RoundOutwards(kind, row->limits[first + 1], false);
        // The first matching row wins.
        return TRUE;
    }
    return FALSE;
}

BOOL GetFreeSizeControlLimits(DriverContext* context, const PageItem* control, std::int32_t* outMin,
                              std::int32_t* outMax)
{
    if (context == nullptr || control == nullptr) return FALSE;
    // Kind 0 marks a control without free-size limits. The limits also need the free-size page's
    // tray and orientation.
    const int kind = GetFreeSizeControlLimitKind(control->controlId);
    std::uint32_t tray = 0;
    std::uint32_t orientation = 0;
    if (kind == 0 || !GetFreeSizePageTray(context, &tray, &orientation)) return FALSE;
    // Any kind other than the length limit is looked up as width.
    return GetTrayPaperLimits(context, tray, orientation, outMin, outMax, kind == kFreeSizeLengthLimit ? TRUE : FALSE);
}

PageItem* FindFreeSizeControl(DriverContext* context, PageDesc* page, BOOL length)
{
    if (page == nullptr) return nullptr;
    // The controls of the chosen group are tried in order, and the first one present with neither
    // unusable bit set is returned.
    for (std::uint16_t id : length ? kInchLengthControls : kInchWidthControls) {
        PageItem* control = FindPageControl(context, page, static_cast<std::int16_t>(id));
        if (control && (control->flags & kUnusableControlFlags) == 0) return control;
    }
    return nullptr;
}

void ClampInchPaperToLimits(DriverContext* context)
{
    PageDesc* page = FindPage(context, kPaperSizePage);
    PageItem* lengthControl = FindFreeSizeControl(context, page, TRUE);
    PageItem* widthControl = FindFreeSizeControl(context, page, FALSE);
    // Both a usable length control and a usable width control are needed, otherwise nothing
    // changes.
    if (lengthControl == nullptr || widthControl == nullptr) return;
    const std::int32_t length = ClampToControl(context, lengthControl, rdmPaperFreeSizeLength);
    const std::int32_t width = ClampToControl(context, widthControl, rdmPaperFreeSizeWidth);
    // Clamped display sizes of the free-size items become the inch items. Negative results are
    // raised to 0 before the unsigned cast.
    SetIfChanged(context, rdmPaperINCHLength, static_cast<std::uint32_t>(std::max(length, 0)));
    SetIfChanged(context, rdmPaperINCHWidth, static_cast<std::uint32_t>(std::max(width, 0)));
}

// No command is handled: every command returns 0.
int CustomPaperModuleCommand(DriverContext*, std::uint16_t, void*)
{
    return 0;
}

// Returns 0 for events this module does not know and 1 for every listed event, even when nothing
// changes.
int CustomPaperModuleEvent(DriverContext* context, std::uint32_t event, void* param, void*)
{
    switch (event) {
    case kModuleEventPaperLimits: {
        auto* limits = static_cast<ControlLimitsEvent*>(param);
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        // found and the bounds are written only when limits exist; otherwise the caller's values
        // stay.
        if (limits && GetFreeSizeControlLimits(context, limits->control, &minimum, &maximum)) {
            limits->minimum = minimum;
            limits->maximum = maximum;
            limits->found = 1;
        }
        return 1;
    }
    case kModuleEventPaperEntryChanged:
        HandleEntryChanged(context, static_cast<EntryChangedEvent*>(param));
        return 1;
    case kModuleEventPaperSizeControl: {
        auto* flag = static_cast<ControlFlagEvent*>(param);
        // The flag is only ever set, never cleared.
        if (flag && Lists(kFlaggedControls, flag->control)) flag->flag = 1;
        return 1;
    }
    // These events share the inch handling below.
    case kModuleEventPaperGetLength:
    case kModuleEventPaperGetWidth:
    case kModuleEventPaperSetValue:
    case kModuleEventPaperSetDots:
    case kModuleEventPaperSetDotsAgain:
    case kModuleEventPaperClamp:
    case kModuleEventPaperSetSecondValue:
    case kModuleEventPaperFromDevmode:
    case kModuleEventPaperToDevmode:
        break;
    default:
        return 0;
    }
    // When the inch events do not apply, these events are still acknowledged with 1 but change
    // nothing.
    if (!InchEventsApply(context)) return 1;
    // Most cases read param as a ControlValueEvent; the two devmode cases read it differently.
    auto* value = static_cast<ControlValueEvent*>(param);
    switch (event) {
    case kModuleEventPaperGetLength:
    case kModuleEventPaperGetWidth:
        // Get-length and get-width both answer from the control's own group, not from the event
        // kind. A control outside those groups leaves value untouched.
        if (value && InchItemOf(value->control))
            value->value = static_cast<std::int32_t>(GetItemValue(context, InchItemOf(value->control)));
        return 1;
    case kModuleEventPaperSetValue:
        if (value && InchItemOf(value->control))
            SetItemValue(context, InchItemOf(value->control), static_cast<std::uint32_t>(value->value));
        return 1;
    case kModuleEventPaperSetDots:
    case kModuleEventPaperSetDotsAgain:
        // The event's value goes through GetItemDisplaySize with item 0 before it is stored as the
        // inch value.
        if (value && InchItemOf(value->control))
            SetItemValue(context, InchItemOf(value->control),
                         static_cast<std::uint32_t>(GetItemDisplaySize(context, 0, value->value)));
        return 1;
    case kModuleEventPaperClamp:
        ClampInchPaperToLimits(context);
        return 1;
    case kModuleEventPaperSetSecondValue:
        if (value && SecondInchItemOf(value->control))
            SetItemValue(context, SecondInchItemOf(value->control), static_cast<std::uint32_t>(value->value));
        return 1;
    case kModuleEventPaperFromDevmode:
        // DEVMODEW paper length and width are in tenths of a millimetre and are stored here as
        // hundredths of an inch.
        if (DEVMODEW* devmode = DevmodeOf(param)) {
            SetItemValue(context, rdmPaperINCHLength,
                         TenthsMmToHundredthsInch(static_cast<std::uint16_t>(devmode->dmPaperLength)));
            SetItemValue(context, rdmPaperINCHWidth,
                         TenthsMmToHundredthsInch(static_cast<std::uint16_t>(devmode->dmPaperWidth)));
        }
        return 1;
    case kModuleEventPaperToDevmode: {
        auto* block = static_cast<FreeSizePaperEventBlock*>(param);
        // handled is set only when a devmode was written.
        if (block && block->devmode) {
            block->devmode->dmPaperLength =
                static_cast<std::int16_t>(HundredthsInchToTenthsMm(GetItemValue(context, rdmPaperINCHLength)));
            block->devmode->dmPaperWidth =
                static_cast<std::int16_t>(HundredthsInchToTenthsMm(GetItemValue(context, rdmPaperINCHWidth)));
            block->handled = 1;
        }
        return 1;
    }
    default:
        return 1;
    }
}

}  // namespace vexl
