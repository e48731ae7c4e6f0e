// Set-up fix-ups of the context's page and item tables, the built-in page
// hook and the refill of combos that other settings feed.
#include "ui/pages/page_fixups.h"

#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/paper_sync.h"
#include "common/storage/ini_lists.h"
#include "common/storage/resources.h"
#include "ui/pages/control_behavior.h"
#include "ui/services/controls.h"

#include <array>
#include <initializer_list>

namespace vexl::ui {

namespace {

// Feature class passed to IsFeatureClassOn by SetControlFlags; while it is on, the limitation
// dialog's controls that carry a lock message get bit 1 of flags2.
constexpr std::uint16_t kFeatureClassLocks = 2;
// SettingItemDescriptor words are converted for the colour sample only when the first word of its
// extra data equals this kind.
constexpr std::uint16_t kExtraKindDependencies = 1;
// First word the watermark preview's extra data must hold before ConvertWatermarkPreview rewrites
// it.
constexpr std::uint16_t kExtraKindWatermark = 8;
// Option of the preset controls that RefreshPresetCombos leaves as it is; any other option counts
// as row (option - 119), so 121 is row 2.
constexpr std::uint16_t kPresetOptionNone = 118;
constexpr std::uint16_t kPresetOptionFirst = 119;
// Rows in the preset value map, which then holds 18 entries: the "no stored preset" entry, 16 rows
// and a closing {0, 0}.
constexpr int kPresetRows = 16;

// ---- the tables of the fix-ups -----------------------------------------------------------

// Settings whose change rebuilds the paper, tray and finishing lists.
constexpr std::uint32_t kRebuildLayoutLists = 0x1030000;
// Event bit of the two print-type sources; it has the same value as the rebuild class given to
// controls 2032 and 2041.
constexpr std::uint32_t kRebuildPrintTypes = 0x100000;
// Top event bit, raised on the margin items of kDisplayUnitItems.
constexpr std::uint32_t kDisplayUnitLength = 0x80000000;

// Inclusive range of item ids: every id from first to last gets the bits, ids without a descriptor
// are skipped, and a range whose first is above its last adds nothing.
struct ItemRange {
    std::uint16_t first;
    std::uint16_t last;
};

// Most entries name one id; four span ranges, so every id numbered between their ends is marked
// too. rdmOutputOptionTypeRemote and rdmOutputOptionTypeHDD lie in these entries and also in
// kPrintTypeSources, so they get both rebuild bits.
constexpr ItemRange kLayoutListSources[] = {
    {dmOrientation, dmOrientation},
    {dmPaperSize, dmPaperSize},
    {dmDefaultSource, dmDefaultSource},
    {rdmOutPaperSize, rdmOutPaperSize},
    {rdmMediaType, rdmMediaType},
    {rdmFuncSelectScale, rdmFuncSelectScale},
    {rdmFuncSelectNup, rdmFuncSelectNup},
    {rdmFuncSelectDuplex, rdmFuncSelectDuplex},
    {rdmFuncSelectFold, rdmFuncSelectFold},
    {rdmNUPPOSTKind, rdmNUPPOSTKind},
    {rdmDuplexType, rdmDuplexType},
    {rdmPrnMethod, rdmPrnMethod},
    {rdmFoldType, rdmFoldType},
    {rdmMemoryType, rdmMemoryType},
    {rdmSourceOptionTypeDuplex, rdmSourceOptionTypeDuplex},
    {rdmSourceOptionTypeLCT1, rdmSourceOptionTypeLCT1},
    {rdmSourceOptionTypeBank, rdmSourceOptionTypeBank},
    {rdmSourceOptionTypeManual, rdmSourceOptionTypeManual},
    {rdmSourceOptionType1Step, rdmSourceOptionType1Step},
    {rdmOutputOptionTypeOutside, rdmOutputOptionTypeFin1000},
    {rdmOutputOptionTypeUpperBin, rdmOutputOptionTypeFinBF},
    {rdmOutputOptionTypeRemote, rdmOutputOptionTypeRemote},
    {rdmOutputOptionTypeTelLine4, rdmOutputOptionTypeHDD},
    {rdmTrayOrient0, rdmTray32PaperExt3},
    {rdmOutputOption3TypeFoldingUnit, rdmOutputOption3TypeFoldingUnit},
};
// Every id from rdmShiftMarginX to rdmMarginEven and from rdmCreepMarginInside to
// rdmCreepMarginOutside gets kDisplayUnitLength.
constexpr ItemRange kDisplayUnitItems[] = {
    {rdmShiftMarginX, rdmMarginEven},
    {rdmCreepMarginInside, rdmCreepMarginOutside},
};
// Single ids, not ranges: only these two get kRebuildPrintTypes.
constexpr std::uint16_t kPrintTypeSources[] = {rdmOutputOptionTypeRemote, rdmOutputOptionTypeHDD};

// The flags word of these controls is replaced by their rebuild class.
struct ControlFlags {
    std::uint16_t controlId;
    std::uint32_t flags;
};
// Assigned, not ORed, and first for each item in SetControlFlags, so any flags loaded with the
// control are dropped while the bits set after it stay. 2100, 2102 and 2895 may also get
// kFlagPictureRows afterwards.
constexpr ControlFlags kRebuildClasses[] = {
    {2032, 0x100000}, {2041, 0x100000}, {2100, 0x10000}, {2102, 0x20000}, {2895, 0x1000000},
};

// None of these bits equals a rebuild class value, so they combine with the class set before them.
constexpr std::uint32_t kFlagNoArrowSteps = 0x200000;
constexpr std::uint32_t kFlagPathEdit = 0x400000;
constexpr std::uint32_t kFlagKeepSpaces = 0x800000;
constexpr std::uint32_t kFlagPresetSave = 0x2000000;
constexpr std::uint32_t kFlagNoConstraintRebuild = 0x4000000;
constexpr std::uint32_t kFlagPictureRows = 0x8000000;
// Set only when rdmPropertyType reads 0, and only on the page and control pairs of
// kHiddenFunctionSpots.
constexpr std::uint32_t kFlagHiddenFunctionSpot = 0x20000000;

constexpr std::uint16_t kPresetSaveButtons[] = {2038, 2080, 2097, 2115, 2715, 2923, 3115};
// Control 2667 also keeps spaces, but only on the input hfstring dialog, since SetControlFlags
// checks its page as well.
constexpr std::uint16_t kKeepSpacesEdits[] = {2243, 2423, 2532, 2988, 2996, 2999, 3003, 3006, 3058, 3059, 3107};
constexpr std::uint16_t kNoArrowStepEdits[] = {2263, 2266, 2269, 2272, 2274, 2276, 2322, 2325, 2328, 2344, 2419,
                                               2421, 2470, 2602, 2649, 2935, 2953, 2956, 2965, 3031, 3034, 3037};
constexpr std::uint16_t kPathEdits[] = {2341, 2586};
// These get kFlagPictureRows only when their control type is 47.
constexpr std::uint16_t kPictureRowLists[] = {2085, 2087, 2100, 2102, 2895, 2941, 2457};
// These get kFlagNoConstraintRebuild only when their control type lies from 42 to 49.
constexpr std::uint16_t kKeptLists[] = {2164, 2036, 2078, 2095, 2921, 3112, 2109, 2713, 2134, 2384};
// A spot matches only when both the page id and the control id agree.
constexpr PageControlRef kHiddenFunctionSpots[] = {{kPageDialogVersion, 2361}, {kPageDialogVersion2, 3085}};

// The preset combos of the pages share the key of the basic page's combo,
// and the preset-name edits the storage of the manager's name edit.
constexpr PageControlRef kPresetComboSource = {kPageBasic, 2036};
// Each of these combos takes the symbol key of the basic page's combo 2036, so all of them bind to
// the same descriptor.
constexpr PageControlRef kPresetCombos[] = {{kPageEdit, 2078},         {kPageFinish, 2095}, {kPageMasterprint, 2921},
                                            {kPageMasterprint2, 3112}, {kPageOthers, 2109}, {kPageCvrmark, 2713}};
constexpr PageControlRef kPresetNameEdit = {kPageMaintenance, 2145};
constexpr PageControlRef kPresetCommentEdit = {kPageMaintenance, 2146};
constexpr PageControlRef kPresetManagerList = {kPageMaintenance, 2139};
// The descriptors bound to these edits take the offset, but not the type word, of the descriptor
// of the manager's name edit.
constexpr PageControlRef kPresetNameEdits[] = {{kPageBasic, 2388},        {kPageEdit, 2389},
                                               {kPageFinish, 2390},       {kPageMasterprint, 2924},
                                               {kPageMasterprint2, 3113}, {kPageOthers, 2391},
                                               {kPageCvrmark, 2733}};

// The target control takes the symbol key of the source control; nothing changes when either is
// not found.
struct SharedKey {
    PageControlRef target;
    PageControlRef source;
};
// Applied at the end of SharePresetBindings, after the preset combos and the name-edit storage.
constexpr SharedKey kSharedKeys[] = {
    {{kPagePreset, 2408}, kPresetNameEdit},
    {{kPageDialogSavePreset, 2452}, kPresetNameEdit},
    {{kPageDialogSavePreset, 2453}, kPresetCommentEdit},
    {{kPageDialogSaveUser, 2455}, {kPageDialogUserPqc, 2281}},
};
// Applied in this order, each pair within one page; the same control ids are shared on the user
// TTF dialog and on the TTF page.
constexpr SharedKey kFontSubstitutionKeys[] = {
    {{kPageDialogUserTtf, 2385}, {kPageDialogUserTtf, 2289}},
    {{kPageTtf, 2385}, {kPageTtf, 2380}},
    {{kPageDialogUserTtf, 2384}, {kPageDialogUserTtf, 2290}},
    {{kPageTtf, 2384}, {kPageTtf, 2382}},
};

// The custom-size dialog's inch edits keep their values where the
// millimetre edits keep theirs.
constexpr std::uint16_t kMillimetreEdits[] = {2220, 2221, 2224, 2225};
// Paired by index with kMillimetreEdits: 2392 takes the storage of 2220, and so on to 2395 and
// 2225.
constexpr std::uint16_t kInchEdits[] = {2392, 2393, 2394, 2395};

struct StorageAlias {
    std::uint16_t alias;
    std::uint16_t source;
};
// Several aliases may share one source; the two free-size orientation pairs of each kind read and
// write the storage of the one item they name.
constexpr StorageAlias kStorageAliases[] = {
    {wdmNUPType, rdmNUPType},
    {wdmDuplexType, rdmDuplexType},
    {wdmPunchType, rdmPunchType},
    {wdmStapleType, rdmStapleType},
    {wdmFoldType, rdmFoldType},
    {wdmCopyProtectTileMask, rdmCopyProtectTileMask},
    {wdmPaperFreeSizeOrient2, rdmPaperFreeSizeOrient},
    {wdmPaperFreeSizeOrient3, rdmPaperFreeSizeOrient},
    {wdmPrintFreeSizeOrient2, rdmPrintFreeSizeOrient},
    {wdmPrintFreeSizeOrient3, rdmPrintFreeSizeOrient},
    {wdmFreeSizeOrient2, wdmFreeSizeOrient},
    {wdmFreeSizeOrient3, wdmFreeSizeOrient},
};

// The colour sample's dependency words left 0 stand for the six colour
// adjustments, in this order.
constexpr std::uint16_t kBalanceDefaults[] = {rdmBrightness,     rdmContrast,       rdmSaturation,
                                              rdmColorBalanceR, rdmColorBalanceG, rdmColorBalanceB};
constexpr PageControlRef kBalanceSample = {kPageDialogUserBalance, 2249};
constexpr PageControlRef kWatermarkPreview = {kPageBasic, 2039};
constexpr PageControlRef kPresetIconList = {kPagePreset, 2001};

// Stored -1 is "no stored preset" (option 118); stored n is row n (119 + n).
constexpr std::array<ValueMapEntry, kPresetRows + 2> MakePresetValueMap()
{
    // Value-initialised, so every entry starts as {0, 0}, and the final entry is set to that again
    // at the end.
    std::array<ValueMapEntry, kPresetRows + 2> map{};
    // Stored -1 appears as 0xFFFFFFFF in the 32-bit value.
    map[0] = {0xFFFFFFFFu, kPresetOptionNone};
    // Row 0 maps to option 119 and row 15 to option 134.
    for (int row = 0; row < kPresetRows; ++row)
        map[row + 1] = {static_cast<std::uint32_t>(row), static_cast<std::uint16_t>(kPresetOptionFirst + row)};
    map[kPresetRows + 1] = {0, 0};
    return map;
}
// Built at compile time with static storage; SetPresetValueMaps stores its data pointer in
// descriptor side blocks, which is only sound because the table lives for the whole program.
constexpr std::array<ValueMapEntry, kPresetRows + 2> kPresetValueMap = MakePresetValueMap();

// ---- the re-initialisation lists ------------------------------------------------------------

constexpr PageControlRef kInputTrayCombos[] = {{kPagePreset, 2007}, {kPageBasic, 2007}, {0, 0}};
constexpr PageControlRef kPaperSizeCombos[] = {
    {kPagePreset, 2017}, {kPagePreset, 2023}, {kPageBasic, 2017}, {kPageBasic, 2053}, {0, 0}};
constexpr PageControlRef kOutputTrayCombos[] = {{kPagePreset, 2011}, {kPageBasic, 2066}, {0, 0}};
constexpr PageControlRef kLayoutCombos[] = {{kPageEdit, 2085}, {kPageEdit, 2087}, {0, 0}};
// The manager list and the preset icon list first: their row is checked
// against the stored presets before they are refilled.
constexpr PageControlRef kPresetControls[] = {
    kPresetManagerList, kPresetIconList,    {kPagePreset, 2408},       {kPageBasic, 2036},        {kPageBasic, 2388},
    {kPageEdit, 2078},  {kPageEdit, 2389},  {kPageFinish, 2095},       {kPageFinish, 2390},
    {kPageMasterprint, 2921}, {kPageMasterprint, 2924}, {kPageMasterprint2, 3112}, {kPageMasterprint2, 3113},
    {kPageOthers, 2109}, {kPageOthers, 2391}, {kPageCvrmark, 2713}, {kPageCvrmark, 2733}};
// How many leading entries of kPresetControls get the row check in RefreshPresetCombos.
constexpr int kRowCheckedPresetControls = 2;
// Control type of the preset-name edits; after being initialised they are also refreshed.
constexpr std::uint16_t kPresetNameEditType = 61;
constexpr PageControlRef kStampCombo = {kPageEdit, 2089};

// ---- helpers ---------------------------------------------------------------------------

template <typename T, std::size_t N>
bool Contains(const T (&list)[N], T value)
{
    for (const T& entry : list) {
        if (entry == value) return true;
    }
    return false;
}

// Null when the page is not in the table or the control is not on it.
PageItem* ControlOf(DriverContext* context, PageControlRef ref)
{
    PageDesc* page = FindPage(context, static_cast<std::int16_t>(ref.pageId));
    return page != nullptr ? FindPageControl(context, page, static_cast<std::int16_t>(ref.controlId)) : nullptr;
}

// The descriptor a control is bound to: by its key, else its static binding.
SettingItemDescriptor* BoundDescriptor(DriverContext* context, const PageItem* item)
{
    // Null control gives null; a key of 0, or one no descriptor has, falls back to the control's
    // static binding, and with neither the result is null.
    if (item == nullptr) return nullptr;
    if (item->symbolKey != 0) {
        if (SettingItemDescriptor* bound = FindItemByKey(context, item->symbolKey)) return bound;
    }
    return item->item != nullptr ? FindItem(context, item->item->id) : nullptr;
}

// Visits every item of every page in table order; a page without an item array is skipped, and
// nothing happens without a page table.
template <typename Visit>
void ForEachItem(DriverContext* context, Visit visit)
{
    if (context->pageTable == nullptr) return;
    for (int p = 0; p < context->pageTable->count; ++p) {
        PageDesc& page = context->pageTable->pages[p];
        for (int i = 0; page.items != nullptr && i < page.itemCount; ++i) visit(page, page.items[i]);
    }
}

// Every mask is cleared before the bits are raised, so the masks hold only what these tables give.
void SetEventMasks(DriverContext* context)
{
    if (context->itemTable == nullptr) return;
    for (int i = 0; i < context->itemTable->count; ++i) context->itemTable->items[i].eventMask = 0;
    const auto raise = [context](const ItemRange* ranges, std::size_t count, std::uint32_t bits) {
        for (std::size_t r = 0; r < count; ++r) {
            for (int id = ranges[r].first; id <= ranges[r].last; ++id) {
                if (SettingItemDescriptor* item = FindItem(context, static_cast<std::uint16_t>(id)))
                    item->eventMask |= bits;
            }
        }
    };
    raise(kLayoutListSources, std::size(kLayoutListSources), kRebuildLayoutLists);
    raise(kDisplayUnitItems, std::size(kDisplayUnitItems), kDisplayUnitLength);
    for (std::uint16_t id : kPrintTypeSources) {
        if (SettingItemDescriptor* item = FindItem(context, id)) item->eventMask |= kRebuildPrintTypes;
    }
}

// The property type and the lock feature class are read once, before the walk over all controls.
void SetControlFlags(DriverContext* context)
{
    const bool outsideDeviceSheet = GetItemValue(context, rdmPropertyType) == 0;
    const bool locksOn = IsFeatureClassOn(context, kFeatureClassLocks, 0) != 0;
    ForEachItem(context, [&](PageDesc& page, PageItem& item) {
        const std::uint16_t id = item.controlId;
        for (const ControlFlags& row : kRebuildClasses) {
            // The loop does not stop at a match: should an id appear twice, the last row wins.
            if (row.controlId == id) item.flags = row.flags;
        }
        if (Contains(kPresetSaveButtons, id)) item.flags |= kFlagPresetSave;
        if (Contains(kKeepSpacesEdits, id) || (id == 2667 && page.pageId == kPageDialogInputHfstring))
            item.flags |= kFlagKeepSpaces;
        if (Contains(kNoArrowStepEdits, id)) item.flags |= kFlagNoArrowSteps;
        if (Contains(kPathEdits, id)) item.flags |= kFlagPathEdit;
        if (outsideDeviceSheet) {
            for (const PageControlRef& spot : kHiddenFunctionSpots) {
                if (spot.pageId == page.pageId && spot.controlId == id) item.flags |= kFlagHiddenFunctionSpot;
            }
        }
        if (item.controlType == 47 && Contains(kPictureRowLists, id)) item.flags |= kFlagPictureRows;
        if (item.controlType >= 42 && item.controlType <= 49 && Contains(kKeptLists, id))
            item.flags |= kFlagNoConstraintRebuild;
        // Bit 1 of flags2 marks limitation-dialog controls that have a lock message while the lock
        // feature class is on.
        if (locksOn && page.pageId == kPageDialogLimitation && item.lockMessageId != 0) item.flags2 |= 1;
    });
}

// The rdmPresetNo descriptor and the one bound to the manager list both map stored values through
// kPresetValueMap; a target not found is skipped, and if both are one descriptor it is set twice
// to the same pointer.
void SetPresetValueMaps(DriverContext* context)
{
    SettingItemDescriptor* targets[] = {FindItem(context, rdmPresetNo),
                                        BoundDescriptor(context, ControlOf(context, kPresetManagerList))};
    for (SettingItemDescriptor* item : targets) {
        // Every descriptor of a context has a side block of its own.
        if (item != nullptr && item->side != nullptr) item->side->valueMap = kPresetValueMap.data();
    }
}

// The key is copied as it is, even when it is 0.
void ShareKey(DriverContext* context, PageControlRef target, PageControlRef source)
{
    PageItem* from = ControlOf(context, source);
    PageItem* to = ControlOf(context, target);
    if (from != nullptr && to != nullptr) to->symbolKey = from->symbolKey;
}

// The offset always moves, the type word only with withType; with either descriptor null nothing
// changes.
void ShareStorage(SettingItemDescriptor* alias, const SettingItemDescriptor* source, bool withType)
{
    if (alias == nullptr || source == nullptr) return;
    if (withType) alias->typeWord = source->typeWord;
    alias->offset = source->offset;
}

void SharePresetBindings(DriverContext* context)
{
    for (const PageControlRef& combo : kPresetCombos) ShareKey(context, combo, kPresetComboSource);
    for (const PageControlRef& edit : {kPresetNameEdit, kPresetCommentEdit}) {
        // Clears bits 2 and 3 of stateBits and sets bit 2: 0x000F becomes 0x0007.
        if (SettingItemDescriptor* item = BoundDescriptor(context, ControlOf(context, edit)))
            item->stateBits = static_cast<std::uint16_t>((item->stateBits & ~0xCu) | (1u << 2));
    }
    // May be null, and then the ShareStorage calls below change nothing.
    const SettingItemDescriptor* name = BoundDescriptor(context, ControlOf(context, kPresetNameEdit));
    // withType false: each name edit keeps its own type word and only points at the name's
    // storage.
    for (const PageControlRef& edit : kPresetNameEdits)
        ShareStorage(BoundDescriptor(context, ControlOf(context, edit)), name, false);
    for (const SharedKey& shared : kSharedKeys) ShareKey(context, shared.target, shared.source);
}

// Looks the descriptor up by key only, with no fallback to the static binding; 0 when the control
// or a descriptor for its key is not found.
std::uint16_t ItemIdOfControl(DriverContext* context, std::uint16_t controlId)
{
    const PageItem* control = FindPageControl(context, nullptr, static_cast<std::int16_t>(controlId));
    const SettingItemDescriptor* item = control != nullptr ? FindItemByKey(context, control->symbolKey) : nullptr;
    return item != nullptr ? item->id : 0;
}

// The colour sample's words 3 to 8 become item ids, in the context's copy.
void ConvertBalanceSample(DriverContext* context)
{
    PageItem* sample = ControlOf(context, kBalanceSample);
    const auto* source = static_cast<const std::uint16_t*>(sample != nullptr ? sample->extraData : nullptr);
    // Nothing happens unless the control exists and its extra data begins with the dependencies
    // kind.
    if (source == nullptr || source[0] != kExtraKindDependencies) return;
    std::uint16_t* copy = context->workArea->pageEngine.balanceSampleData;
    // The work area's array is filled with as many words as it holds; when the extra data already
    // points at it, the copy is skipped.
    if (source != copy) std::copy(source, source + std::size(context->workArea->pageEngine.balanceSampleData), copy);
    for (int word = 3; word <= 8; ++word)
        copy[word] = copy[word] == 0 ? kBalanceDefaults[word - 3] : ItemIdOfControl(context, copy[word]);
    // From here on the control reads the converted copy, not its loaded data.
    sample->extraData = copy;
}

// The watermark preview's words 1 to 14 become item ids, in the context's
// copy; every list that draws the watermark points to it.
void ConvertWatermarkPreview(DriverContext* context)
{
    PageItem* preview = ControlOf(context, kWatermarkPreview);
    const auto* source = static_cast<const std::uint16_t*>(preview != nullptr ? preview->extraData : nullptr);
    if (source == nullptr || source[0] != kExtraKindWatermark) return;
    std::uint16_t* copy = context->workArea->pageEngine.watermarkPreviewData;
    if (source != copy) std::copy(source, source + std::size(context->workArea->pageEngine.watermarkPreviewData), copy);
    for (int word = 1; word <= 14; ++word) {
        // Zero words stay 0; the others are keys, turned into item ids or 0 when no descriptor has
        // that key.
        if (copy[word] == 0) continue;
        const SettingItemDescriptor* item = FindItemByKey(context, copy[word]);
        copy[word] = item != nullptr ? item->id : 0;
    }
    // Word 2 is set to the watermark font item whatever the conversion gave.
    copy[2] = wdmWmFontName;
    // The preset icon list and the manager list read the same converted words as the preview.
    for (const PageControlRef& list : {kPresetIconList, kPresetManagerList}) {
        if (PageItem* item = ControlOf(context, list)) item->extraData = copy;
    }
    // Matches by control id alone, so a control 2039 on any page gets the copy.
    ForEachItem(context, [copy](PageDesc&, PageItem& item) {
        if (item.controlId == kWatermarkPreview.controlId) item.extraData = copy;
    });
}

void ShareFreeSizeStorage(DriverContext* context)
{
    PageDesc* page = FindPage(context, kPageDialogFreesize);
    // Without the free-size dialog in the table, no storage is shared.
    if (page == nullptr) return;
    for (std::size_t i = 0; i < std::size(kInchEdits); ++i) {
        const PageItem* mm = FindPageControl(context, page, static_cast<std::int16_t>(kMillimetreEdits[i]));
        const PageItem* inch = FindPageControl(context, page, static_cast<std::int16_t>(kInchEdits[i]));
        // withType true: each inch edit's descriptor takes both the type word and the offset of
        // its millimetre edit's descriptor.
        ShareStorage(BoundDescriptor(context, inch), BoundDescriptor(context, mm), true);
    }
}

void ShareAliasStorage(DriverContext* context)
{
    for (const StorageAlias& alias : kStorageAliases)
        ShareStorage(FindItem(context, alias.alias), FindItem(context, alias.source), true);
}

// Open means the page has a window.
bool IsPageOpen(const PageDesc* page)
{
    return page != nullptr && page->window != nullptr;
}

}  // namespace

// The steps share no guard of their own: SetEventMasks clears every mask before raising bits, and
// the later steps only copy keys, storage and words between already-loaded entries.
void FixUpLoadedItems(DriverContext* context)
{
    // The fix-ups turn control ids and keys into item ids in place: they run
    // once for a context.
    if (context == nullptr || context->workArea == nullptr || context->workArea->pageEngine.pagesFixedUp != 0)
        return;
    // Marked done before the steps run, so a later call for this context returns at once.
    context->workArea->pageEngine.pagesFixedUp = 1;
    SetEventMasks(context);
    SetControlFlags(context);
    SetPresetValueMaps(context);
    SharePresetBindings(context);
    ConvertBalanceSample(context);
    ConvertWatermarkPreview(context);
    for (const SharedKey& shared : kFontSubstitutionKeys) ShareKey(context, shared.target, shared.source);
    ShareFreeSizeStorage(context);
    ShareAliasStorage(context);
}

// Acts only on the page-level WM_INITDIALOG (item null) of a page that has a window, and returns 0
// in every case.
int PreModuleHook(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM, LPARAM)
{
    if (context == nullptr || page == nullptr || item != nullptr || message != WM_INITDIALOG) return 0;
    const HWND window = static_cast<HWND>(page->window);
    if (window == nullptr) return 0;
    WCHAR text[260];
    // Controls absent from the window are skipped; the text is loaded into the 260-character
    // buffer and set.
    const auto setText = [&](std::uint16_t controlId, std::uint32_t stringId) {
        HWND control = GetDlgItem(window, controlId);
        if (control == nullptr) return;
        LoadUiString(context, stringId, text, static_cast<int>(std::size(text)), FALSE);
        SetWindowTextW(control, text);
    };
    if (page->pageId == kPageEdit) {
        // The stamp check box names the overlay too while the overlay button is offered.
        const PageItem* overlay = FindPageControl(context, page, 2407);
        // The overlay control must be in the page table and in the window, and its option not
        // hidden, before check box 2088 takes string 563.
        if (overlay != nullptr && GetDlgItem(window, 2407) != nullptr &&
            GetOptionHiddenState(context, GetControlUiEntry(context, overlay), overlay->controlId) == 0)
            setText(2088, 563);
    } else if (page->pageId == kPageDialogOption) {
        // The two controls swap their strings: with rdmMachineTypeFeed 0, 2173 shows 13725 and
        // 2175 shows 13724; with any other value the other way round.
        const bool feedFirst = GetItemValue(context, rdmMachineTypeFeed) == 0;
        setText(2173, feedFirst ? 13725 : 13724);
        setText(2175, feedFirst ? 13724 : 13725);
    }
    return 0;
}

// Walks to the {0, 0} end, skipping pages without a window and controls not found; a null context
// or list does nothing, and the result is always 0.
int ReinitPageControls(DriverContext* context, const PageControlRef* list)
{
    if (context == nullptr || list == nullptr) return 0;
    for (; list->pageId != 0; ++list) {
        PageDesc* page = FindPage(context, static_cast<std::int16_t>(list->pageId));
        if (!IsPageOpen(page)) continue;
        if (PageItem* item = FindPageControl(context, page, static_cast<std::int16_t>(list->controlId)))
            InitPageControl(context, page, item);
    }
    return 0;
}

// Each of these four wrappers reinitialises one fixed list of combos on the open pages and returns
// 0.
int ReinitInputTrayCombos(DriverContext* context)
{
    return ReinitPageControls(context, kInputTrayCombos);
}

int ReinitPaperSizeCombos(DriverContext* context)
{
    return ReinitPageControls(context, kPaperSizeCombos);
}

int ReinitOutputTrayCombos(DriverContext* context)
{
    return ReinitPageControls(context, kOutputTrayCombos);
}

int ReinitLayoutCombos(DriverContext* context)
{
    return ReinitPageControls(context, kLayoutCombos);
}

void RefreshPresetCombos(DriverContext* context)
{
    if (context == nullptr) return;
    for (std::size_t i = 0; i < std::size(kPresetControls); ++i) {
        PageDesc* page = FindPage(context, static_cast<std::int16_t>(kPresetControls[i].pageId));
        if (!IsPageOpen(page)) continue;
        PageItem* item = FindPageControl(context, page, static_cast<std::int16_t>(kPresetControls[i].controlId));
        if (item == nullptr) continue;
        // Only the manager list and the preset icon list have their row checked before being
        // refilled.
        if (static_cast<int>(i) < kRowCheckedPresetControls) {
            // "No preset" stays: the settings are a person's own; a row
            // beyond the stored presets becomes the first.
            const std::uint32_t value = GetControlItemValue(context, item);
            // Unsigned: an option below 119 wraps to a huge row and counts as beyond. With 3
            // stored presets, 122 gives row 3 and is reset to 119, while 121 gives row 2 and
            // stays.
            const std::uint32_t row = value - kPresetOptionFirst;
            if (value != kPresetOptionNone && row >= static_cast<std::uint32_t>(GetPresetCount(context)))
                SetControlItemValue(context, item, kPresetOptionFirst);
        }
        // Every listed control found on an open page is initialised again, checked or not.
        InitPageControl(context, page, item);
        // A name edit shows the name the preset in force has now.
        if (item->controlType == kPresetNameEditType) RefreshPageControl(context, page, item);
    }
}

void ReinitStampCombo(DriverContext* context)
{
    // Nothing is redone when GetActiveWatermarkId gives -1.
    if (context == nullptr || GetActiveWatermarkId(context) == -1) return;
    PageDesc* page = FindPage(context, kPageEdit);
    if (!IsPageOpen(page)) return;
    PageItem* item = FindPageControl(context, page, static_cast<std::int16_t>(kStampCombo.controlId));
    if (item == nullptr) return;
    // The combo's rows are emptied when its window exists, then the control is initialised from
    // the page table.
    if (HWND combo = GetDlgItem(static_cast<HWND>(page->window), kStampCombo.controlId))
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    InitPageControl(context, page, item);
}

}  // namespace vexl::ui
