/*
 * Answers the settings interface's questions about items, options and trial changes by reading the
 * instance's compiled model and its settings store. Most lookups start from an item's UI entry:
 * FindItemUiEntry prefers the entry of the item's setting control on a document-sheet page and
 * otherwise falls back to LookupUiEntry, and the option lists walk that entry's PickOne options in
 * order. The DEVMODE part and the work settings area of the store can be copied to the heap and
 * written back; TrySwitchOn relies on this to test a switch and put every setting back afterwards.
 * Other helpers map per-object colour items to their text, line and image variants, match alert
 * messages, check custom sizes, check files and store action items.
 */
#include "api/item_helpers.h"

#include "api/devmode_delivery.h"
#include "api/validators.h"
#include "api/versions.h"
#include "vexlapi/vexldrv.h"

#include "common/core/devmode_public.h"
#include "common/core/item_queries.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/osinfo.h"
#include "common/core/paper_sync.h"
#include "common/core/paper_values.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/core/textconv.h"
#include "common/model/capabilities.h"
#include "common/model/compile_state.h"
#include "common/model/constraints.h"
#include "common/model/finishing_judges.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/module_presets.h"
#include "common/storage/persistence.h"
#include "common/storage/resources.h"
#include "platform/kernel.h"

#include <cstdlib>
#include <cstring>

namespace vexl::api {

namespace {

// Sheet masks that put a page on the document sheet for the settings interface.
constexpr std::uint16_t kDocumentSheetMasks = 0x1 | 0x20;

// The finishing judge that refuses a paper combination.
constexpr std::uint16_t kPaperCombinationJudge = 863;

// The value name every action status is stored under, and its type code.
constexpr const WCHAR* kActionValueName = u"rdmAction";
constexpr std::uint32_t kActionTypeCode = kValueUInt16;

// The user print macro value that IsUserMacro160Active looks for while the user macro switch is
// on.
constexpr std::uint16_t kUserMacro160 = 160;

// The duplex status, whose trial keeps the public duplex field in step.
constexpr std::uint32_t kDuplexStatus = 15;

// Each row gives an item and its variants for adjust objects 0, 1 and 2 (text, line, image); a row
// whose item is 0 ends the table. For example, RemapAdjustItem turns rdmContrast with object 1
// into wdmContrastLine.
constexpr AdjustItemRow kAdjustItemRows[] = {
    {rdmDitherType, {wdmDitherTypeText, wdmDitherTypeLine, wdmDitherTypeImage}, {0, 0}},
    {rdmColorMatchingMode, {wdmColorMatchingText, wdmColorMatchingLine, wdmColorMatchingImage}, {0, 0}},
    {rdmColorMode, {wdmColorModeText, wdmColorModeLine, wdmColorModeImage}, {0, 0}},
    {rdmICMIntent, {wdmICMIntentText, wdmICMIntentLine, wdmICMIntentImage}, {0, 0}},
    {rdmQualityFuncColorRevision,
     {wdmQualityFuncTextColorRevision, wdmQualityFuncLineColorRevision, wdmQualityFuncImageColorRevision},
     {0, 0}},
    {rdmBrightness, {wdmBrightnessText, wdmBrightnessLine, wdmBrightnessImage}, {0, 0}},
    {rdmContrast, {wdmContrastText, wdmContrastLine, wdmContrastImage}, {0, 0}},
    {rdmSaturation, {wdmSaturationText, wdmSaturationLine, wdmSaturationImage}, {0, 0}},
    {rdmColorBalanceR, {wdmColorBalanceRText, wdmColorBalanceRLine, wdmColorBalanceRImage}, {0, 0}},
    {rdmColorBalanceG, {wdmColorBalanceGText, wdmColorBalanceGLine, wdmColorBalanceGImage}, {0, 0}},
    {rdmColorBalanceB, {wdmColorBalanceBText, wdmColorBalanceBLine, wdmColorBalanceBImage}, {0, 0}},
    {rdmBrightness, {wdmBrightnessText, wdmBrightnessLine, wdmBrightnessImage}, {0, 0}},
    {rdmContrast, {wdmContrastText, wdmContrastLine, wdmContrastImage}, {0, 0}},
    {rdmSaturation, {wdmSaturationText, wdmSaturationLine, wdmSaturationImage}, {0, 0}},
    {rdmColorBalanceR, {wdmColorBalanceRText, wdmColorBalanceRLine, wdmColorBalanceRImage}, {0, 0}},
    {rdmColorBalanceG, {wdmColorBalanceGText, wdmColorBalanceGLine, wdmColorBalanceGImage}, {0, 0}},
    {rdmColorBalanceB, {wdmColorBalanceBText, wdmColorBalanceBLine, wdmColorBalanceBImage}, {0, 0}},
    {0, {0, 0, 0}, {0, 0}},
};

// The page and control of the item's setting control, when both exist.
struct SettingControlPlace {
    PageDesc* page;
    // Null when the page exists but holds no such control; a non-null control always comes with a
    // non-null page, so callers test the control alone.
    PageItem* control;
};

// Both members are null when the item has no setting-control reference, when its page or control
// id is 0, or when the page is not found.
SettingControlPlace FindSettingControlPlace(std::uint16_t item, DriverContext* instance)
{
    const SettingControlRef* ref = FindSettingControl(item);
    if (ref == nullptr || ref->pageId == 0 || ref->controlId == 0) return {nullptr, nullptr};
    PageDesc* page = FindPage(instance, static_cast<std::int16_t>(ref->pageId));
    if (page == nullptr) return {nullptr, nullptr};
    PageItem* control = FindPageControl(instance, page, static_cast<std::int16_t>(ref->controlId));
    return {page, control};
}

// The options of a PickOne entry of the item, walked in order; 0 entry when
// the item has none.
struct PickOneEntry {
    const CompiledModel* model = nullptr;
    // Zeroed until ReadPickOneEntry fills it; its options field is the head of the option chain.
    model::UiEntryRecord record{};
};

// False for entry 0, for an instance without a compiled model, for an entry that is not PickOne,
// or for one without options. The record is filled in before the kind test, even when the answer
// is false.
bool ReadPickOneEntry(DriverContext* instance, BlockOffset entry, PickOneEntry& out)
{
    if (entry == 0 || instance->compiledModel == nullptr) return false;
    out.model = instance->compiledModel;
    out.record = model::ReadUiEntry(out.model, entry);
    return model::UiKind(out.record.type) == model::kUiPickOne && out.record.options != 0;
}

// The visitor returns false to stop the walk early; otherwise the walk follows each option's next
// link until it reaches offset 0.
template <typename Visit> void ForEachOption(const PickOneEntry& entry, Visit visit)
{
    for (BlockOffset option = entry.record.options; option != 0;) {
        const model::UiOptionRecord record = model::ReadUiOption(entry.model, option, entry.record.type);
        if (!visit(record.optionId)) return;
        option = record.next;
    }
}

// Copies size bytes of the store from offset start into a new heap block that the caller owns and
// must hand to PutStoreRangeBack. Null when there is no store, when size is 0, or when the
// allocation fails.
std::uint8_t* CopyStoreRange(DriverContext* instance, std::uint32_t start, std::uint32_t size)
{
    std::uint8_t* store = GetStoreBytes(instance);
    if (store == nullptr || size == 0) return nullptr;
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, store + start, size);
    return copy;
}

// Always frees a non-null copy. The bytes are written back only when restore is TRUE and the store
// still exists, so passing FALSE just discards the copy.
void PutStoreRangeBack(DriverContext* instance, std::uint32_t start, std::uint32_t size, std::uint8_t* copy,
                       BOOL restore)
{
    if (copy == nullptr) return;
    std::uint8_t* store = GetStoreBytes(instance);
    if (restore && store != nullptr) std::memcpy(store + start, copy, size);
    std::free(copy);
}

}  // namespace

// ---- UI entries and options -----------------------------------------------------

BlockOffset FindItemUiEntry(std::uint16_t item, DriverContext* instance)
{
    if (instance == nullptr) return 0;
    const SettingControlPlace place = FindSettingControlPlace(item, instance);
    // The control's entry is used only on a page whose sheet mask has bit 0x1 or 0x20 and whose UI
    // judge is not true. For example, a page with mask 0x20 and a false judge qualifies; a page
    // with mask 0x4 goes straight to LookupUiEntry.
    if (place.control != nullptr && (place.page->sheetMask & kDocumentSheetMasks) != 0 &&
        !IsUiJudgeTrue(instance, place.page->symbolKey)) {
        const BlockOffset entry = GetUiEntryByKey(place.control->symbolKey, instance);
        // A control key without an entry also falls through to the item's own lookup.
        if (entry != 0) return entry;
    }
    return LookupUiEntry(item, instance);
}

// The option node of a control holds the offset of its UI entry in the
// compiled model.
void BindSettingControlEntry(std::uint16_t item, DriverContext* instance)
{
    if (instance == nullptr) return;
    const SettingControlPlace place = FindSettingControlPlace(item, instance);
    if (place.control == nullptr) return;
    const BlockOffset entry = GetUiEntryByKey(place.control->symbolKey, instance);
    // The offset is kept as an integer in the pointer-sized field; it is 0 when the control's key
    // has no entry.
    place.control->optionNode = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(entry));
}

BOOL IsItemAvailable(DriverContext* instance, std::uint16_t item, std::uint16_t option, std::uint32_t flags)
{
    if (instance == nullptr || !HasUiEntry(instance, 0, item)) return FALSE;
    const BlockOffset entry = FindItemUiEntry(item, instance);
    if (entry == 0) return FALSE;
    // Each test runs only when its bit is set in flags, so flags 0 checks just that the item has a
    // UI entry.
    if ((flags & kAvailableTestUnavailable) != 0 && IsUiOptionUnavailable(entry, option, instance) != 0) return FALSE;
    if ((flags & kAvailableTestRestricted) != 0 && IsUiOptionRestricted(entry, option, instance) != 0) return FALSE;
    return TRUE;
}

// Returns the first option whose constant has a non-zero flag and the value asked for. The walk
// ends at the first option without a constant, so a later option can then no longer match and the
// answer is 0.
std::uint16_t FindOptionByConstantValue(DriverContext* instance, std::uint16_t item, std::uint32_t value)
{
    if (instance == nullptr) return 0;
    PickOneEntry entry;
    if (!ReadPickOneEntry(instance, FindItemUiEntry(item, instance), entry)) return 0;
    std::uint16_t found = 0;
    ForEachOption(entry, [&](std::uint16_t optionId) {
        const ConstantEntry* constant = FindConstantByOption(static_cast<std::int16_t>(item), optionId);
        if (constant == nullptr) return false;
        if (constant->flag != 0 && constant->value == value) {
            found = optionId;
            return false;
        }
        return true;
    });
    return found;
}

// The ANSI path is widened into MAX_PATH characters and must be absolute. A bitmap must open as a
// bitmap file, and the handle is closed again. An overlay must exist and have an extension of
// exactly three characters equal to "rpo" in any case, so "C:\d\F.RPO" passes and "F.rpox" does
// not. Any other type is FALSE.
BOOL IsUsableFileOfType(DriverContext* /*instance*/, std::uint32_t type, const char* path)
{
    if (path == nullptr) return FALSE;
    WCHAR wide[MAX_PATH] = {};
    AnsiToWide(wide, path, MAX_PATH);
    if (!IsAbsolutePath(wide)) return FALSE;
    if (type == kUsableFileBitmap) {
        HANDLE file = nullptr;
        if (!OpenBitmapFile(wide, &file)) return FALSE;
        if (file != nullptr && file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return TRUE;
    }
    if (type == kUsableFileOverlay) {
        if (!FileExists(wide)) return FALSE;
        std::int32_t length = 0;
        const char* extension = FindExtensionAnsi(path, &length);
        if (length != 3) return FALSE;
        char lower[4] = {};
        for (int i = 0; i < 3; ++i) {
            const char c = extension[i];
            lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return std::strcmp(lower, "rpo") == 0 ? TRUE : FALSE;
    }
    return FALSE;
}

// Uses LookupUiEntry rather than the setting control's entry. With out NULL it only counts;
// otherwise out must hold one value per option. The answer is -1 when any option lacks a flagged
// constant, even when earlier values have already been written.
int ListOptionValues(DriverContext* instance, std::int16_t* out, std::uint16_t item)
{
    if (instance == nullptr) return -1;
    PickOneEntry entry;
    if (!ReadPickOneEntry(instance, LookupUiEntry(item, instance), entry)) return -1;
    int count = 0;
    bool complete = true;
    ForEachOption(entry, [&](std::uint16_t optionId) {
        const ConstantEntry* constant = FindConstantByOption(static_cast<std::int16_t>(item), optionId);
        if (constant == nullptr || constant->flag == 0) {
            complete = false;
            return false;
        }
        if (out != nullptr) out[count] = static_cast<std::int16_t>(constant->value);
        ++count;
        return true;
    });
    return complete && count > 0 ? count : -1;
}

// Each option name takes stride WCHARs of out; the slot is zeroed, filled and then cut at stride -
// 1, so a long name is truncated and always terminated. With out NULL only the options are
// counted.
int ListOptionNames(DriverContext* instance, WCHAR* out, int stride, std::uint16_t item)
{
    if (instance == nullptr || (out != nullptr && stride <= 0)) return -1;
    PickOneEntry entry;
    if (!ReadPickOneEntry(instance, LookupUiEntry(item, instance), entry)) return -1;
    int count = 0;
    ForEachOption(entry, [&](std::uint16_t optionId) {
        if (out != nullptr) {
            WCHAR* slot = out + static_cast<std::ptrdiff_t>(count) * stride;
            std::memset(slot, 0, static_cast<std::size_t>(stride) * sizeof(WCHAR));
            LoadUiString(instance, optionId, slot, stride, TRUE);
            slot[stride - 1] = 0;
        }
        ++count;
        return true;
    });
    return count > 0 ? count : -1;
}

// 0 for a PickOne resolution entry with options, 1 for a numeric entry whose current value has
// non-zero low 16 bits, and -1 otherwise.
int GetResolutionEntryKind(DriverContext* instance)
{
    if (instance == nullptr) return -1;
    const BlockOffset entry = FindItemUiEntry(rdmDstResolutionW, instance);
    if (entry == 0 || instance->compiledModel == nullptr) return -1;
    const model::UiEntryRecord record = model::ReadUiEntry(instance->compiledModel, entry);
    const std::uint16_t kind = model::UiKind(record.type);
    if (kind == model::kUiPickOne && record.options != 0) return 0;
    if (kind == model::kUiNumeric && (GetItemValue(instance, rdmDstResolutionW) & 0xFFFF) != 0) return 1;
    return -1;
}

// ---- backups of parts of the store ------------------------------------------------

std::uint8_t* SaveDevmodePart(DriverContext* instance)
{
    // The DEVMODE part is the first GetDevmodeSize bytes of the store.
    return CopyStoreRange(instance, 0, GetDevmodeSize());
}

void RestoreDevmodePart(DriverContext* instance, std::uint8_t* copy, BOOL restore)
{
    PutStoreRangeBack(instance, 0, GetDevmodeSize(), copy, restore);
}

std::uint8_t* SaveWorkSettings(DriverContext* instance)
{
    // The work settings run from the work area's base for the size of store area 3.
    return CopyStoreRange(instance, GetStoreAreaBase(kAreaWork), GetStoreArea3Size());
}

void RestoreWorkSettings(DriverContext* instance, std::uint8_t* copy, BOOL restore)
{
    PutStoreRangeBack(instance, GetStoreAreaBase(kAreaWork), GetStoreArea3Size(), copy, restore);
}

// TRUE only for the N-up and duplex statuses while the margin selection item is non-zero; the
// structure is not looked at.
BOOL NeedsMarginReset(DriverContext* instance, std::uint32_t statusId, const void* /*structure*/)
{
    if (instance == nullptr || (statusId != VEXLDRV_STATUS_NUP && statusId != VEXLDRV_STATUS_DUPLEX)) return FALSE;
    return GetItemValue(instance, rdmFuncSelectMargin) != 0 ? TRUE : FALSE;
}

void ResetMarginsIfOff(DriverContext* instance)
{
    // Resets the margin items only while margin selection is off.
    if (instance != nullptr && GetItemValue(instance, rdmFuncSelectMargin) == 0) ResetMarginItems(instance);
}

// ---- settings and modes ------------------------------------------------------------

void UpdateDependentSettings(DriverContext* instance, std::uint16_t command)
{
    if (instance == nullptr) return;
    // Command 1 is routed to the paper sync, not to the settings modules.
    if (command == 1) {
        SyncPaperAfterChange(instance, 1);
        return;
    }
    SendSettingsModuleCommand(instance, command);
}

BOOL IsPerUserMode(DriverContext* instance)
{
    // Never per-user on Windows 9x; elsewhere per-user follows the instance's terminal server
    // flag.
    if (instance == nullptr || IsWin9x()) return FALSE;
    return GetTerminalServerFlag(instance) != 0 ? TRUE : FALSE;
}

BOOL IsPerUserNonAdminMode(DriverContext* instance)
{
    return IsPerUserMode(instance) && GetAdminFlag(instance) == 0 ? TRUE : FALSE;
}

BOOL StoreActionItem(DriverContext* instance, SettingItemDescriptor* item, const WCHAR* iniPath)
{
    if (instance == nullptr || item == nullptr) return FALSE;
    const WCHAR* keptKey = item->key;
    const std::uint32_t keptType = item->typeWord;
    item->key = kActionValueName;
    // Clears the type code bits and bits 16 to 23 of the type word, then puts the action type code
    // into the type code field.
    item->typeWord =
        (keptType & ~(kTypeCodeMask << kTypeCodeShift) & ~(0xFFu << 16)) | (kActionTypeCode << kTypeCodeShift);
    const BOOL stored = StoreItem(instance->printer, instance, item, iniPath);
    // The descriptor's own key and type word are put back, so the caller sees it unchanged
    // whatever the store returned.
    item->key = keptKey;
    item->typeWord = keptType;
    return stored;
}

BOOL IsUserMacro160Active(DriverContext* instance)
{
    if (instance == nullptr) return FALSE;
    // Both conditions must hold: the user macro switch is on and the user print macro is exactly
    // 160.
    return GetItemValue(instance, rdmUseUserMacro) != 0 && GetItemValue(instance, rdmUserPrintMacro) == kUserMacro160
               ? TRUE
               : FALSE;
}

// ---- per-object colour items ------------------------------------------------------

std::span<const AdjustItemRow> AdjustItemTable()
{
    return kAdjustItemRows;
}

std::uint16_t GetAdjustTargetItem(DriverContext* instance, std::uint16_t item)
{
    // Items are remapped only in adjust mode 1; in any other mode the item is returned unchanged.
    if (instance == nullptr || GetItemValue(instance, rdmAdjustMode) != 1) return item;
    return RemapAdjustItem(instance, item, GetItemValue(instance, rdmAdjustObject));
}

std::uint16_t RemapAdjustItem(DriverContext* /*instance*/, std::uint16_t item, std::uint32_t object)
{
    // An object above 2 or an item missing from the table is returned unchanged; the first
    // matching row decides.
    if (object > 2) return item;
    for (const AdjustItemRow& row : kAdjustItemRows) {
        if (row.item == 0) break;
        if (row.item == item) return row.variants[object];
    }
    return item;
}

// ---- constraints --------------------------------------------------------------------

BOOL AlertNamesMessage(DriverContext* instance, std::uint16_t item, std::uint16_t stringId, std::uint32_t value,
                       std::uint32_t mode)
{
    // In mode 1 the value is set on the item before the alert lookup, so the alert is judged for
    // that value.
    if (instance == nullptr) return FALSE;
    const std::uint32_t oldValue = GetItemValue(instance, item);
    if (mode == 1) SetItemValue(instance, item, value);
    const BlockOffset entry = LookupUiEntry(item, instance);
    if (entry == 0 || instance->compiledModel == nullptr) return FALSE;
    const std::uint16_t key = GetUiAlertMessage(entry, instance);
    if (key == 0) return FALSE;
    const CompiledModel* model = instance->compiledModel;
    const model::UiEntryRecord record = model::ReadUiEntry(model, entry);
    if (record.exclusive == 0) return FALSE;
    const model::ExclusiveBlockRecord exclusive = model::ReadExclusiveRecord(model, record.exclusive);
    bool listed = false;
    // The walk stops at the first alert of the exclusive block that carries the entry's alert
    // message key.
    for (BlockOffset alert = exclusive.alerts; alert != 0 && !listed;) {
        const model::AlertRecordView view = model::ReadAlertEntry(model, alert);
        listed = view.messageKey == key;
        alert = view.next;
    }
    if (!listed) return FALSE;
    const MessageEntry* message = FindMessageByKey(instance, key);
    if (message == nullptr || message->stringId != stringId) return FALSE;
    // On a TRUE answer in mode 1, the item's value from before the call is put back.
    if (mode == 1) SetItemValue(instance, item, oldValue);
    return TRUE;
}

// Module list operation 0 leaves the profile count in the first request word; the answer is 0 when
// the operation fails.
int CountColorProfiles(DriverContext* instance)
{
    std::uintptr_t request[kModuleListRequestWords] = {};
    if (!RunModuleListOperation(instance, 0, request)) return 0;
    return static_cast<int>(request[0]);
}

BOOL SelectProfile(DriverContext* instance, std::uint32_t value, WCHAR* out, std::size_t capacity)
{
    if (out == nullptr || capacity == 0) return FALSE;
    // The request words are the value, the output buffer and its capacity, in that order.
    std::uintptr_t request[kModuleListRequestWords] = {value, reinterpret_cast<std::uintptr_t>(out), capacity};
    return RunModuleListOperation(instance, 1, request) ? TRUE : FALSE;
}

// Brings the source paper from the public length and width when both DEVMODE fields are set, and
// otherwise from the paper size item. It then sets the output paper and asks judge 863. The synced
// paper items stay as set.
BOOL IsPaperCombinationRefused(DriverContext* instance)
{
    if (instance == nullptr || GetStoreBytes(instance) == nullptr) return FALSE;
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(GetStoreBytes(instance));
    const std::uint32_t fields = GetDevmodeFields(devmode);
    SyncPrintQualityFromResolution(nullptr, instance);
    const std::uint32_t bothSides = DM_PAPERLENGTH | DM_PAPERWIDTH;
    if ((fields & bothSides) == bothSides) {
        SetSourcePaperFromPublicSize(nullptr, instance);
    } else {
        SetSourcePaper(static_cast<std::uint16_t>(GetItemValue(instance, dmPaperSize)), dmPaperSize, instance, nullptr);
    }
    SetOutputPaper(static_cast<std::uint16_t>(GetItemValue(instance, rdmOutPaperSize)), rdmOutPaperSize, instance,
                   nullptr);
    return ComputeFinishingJudge(instance, kPaperCombinationJudge) != 0 ? TRUE : FALSE;
}

BOOL IsCustomSizeInRange(DriverContext* instance, std::uint32_t width, std::uint32_t length)
{
    if (instance == nullptr || width == 0 || length == 0) return FALSE;
    std::int64_t smallest[2] = {};
    std::int64_t largest[2] = {};
    std::int64_t size[2] = {width, length};
    // Below API version 16, each packed pair holds width in the low 16 bits and length in the high
    // 16 bits. For example, a maximum of 0x0C800960 gives width 2400 and length 3200. The sizes
    // asked about are cut to 16 bits as well.
    if (GetApiVersionInForce() < 16) {
        // The packed pairs of capabilities 13 and 14, 16 bits each.
        const std::uint32_t maximum = GetMaxExtentPacked(instance, nullptr);
        const std::uint32_t minimum = GetMinExtentPacked(instance, nullptr);
        largest[0] = maximum & 0xFFFF;
        largest[1] = maximum >> 16;
        smallest[0] = minimum & 0xFFFF;
        smallest[1] = minimum >> 16;
        size[0] = width & 0xFFFF;
        size[1] = length & 0xFFFF;
    } else {
        // The pairs of capabilities 124 and 125.
        std::int32_t maximum[2] = {};
        std::int32_t minimum[2] = {};
        GetMaxExtentPair(instance, maximum);
        GetMinExtentPair(instance, minimum);
        largest[0] = maximum[0];
        largest[1] = maximum[1];
        smallest[0] = minimum[0];
        smallest[1] = minimum[1];
    }
    for (int i = 0; i < 2; ++i) {
        // Both bounds are inclusive, and width and length are each checked against their own pair.
        if (size[i] < smallest[i] || size[i] > largest[i]) return FALSE;
    }
    return TRUE;
}

// The trial runs on the DEVMODE part, the work settings and the UI flags,
// all put back afterwards, so that the trial changes no setting. The heap
// lists the store names are left to their owners: the trial's merge may free
// and replace them, and a byte copy of the whole store would bring back the
// addresses of freed lists.
BOOL TrySwitchOn(DriverContext* instance, std::uint32_t statusId, std::uint16_t switchItem, std::uint16_t valueItem,
                 std::uint32_t value)
{
    if (instance == nullptr) return FALSE;
    // A switch that is already on counts as accepted without a trial.
    if (GetItemValue(instance, switchItem) != 0) return TRUE;
    if (GetStoreBytes(instance) == nullptr || instance->compiledModel == nullptr) return FALSE;
    std::uint8_t* devmode = SaveDevmodePart(instance);
    std::uint8_t* work = SaveWorkSettings(instance);
    // When either copy fails, the copy that was made is freed without being written back.
    if (devmode == nullptr || work == nullptr) {
        RestoreDevmodePart(instance, devmode, FALSE);
        RestoreWorkSettings(instance, work, FALSE);
        return FALSE;
    }
    const std::uint32_t uiFlags = GetUiFlags(instance);

    SetItemValue(instance, switchItem, 1);
    SetItemValue(instance, valueItem, value);
    // For duplex, the public duplex field is brought in step before the UI transacts see the new
    // values.
    if (statusId == kDuplexStatus) SyncPublicDuplex(nullptr, instance);
    const CompiledModel* model = instance->compiledModel;
    for (BlockOffset entry = model::GetFirstUiEntry(model); entry != 0;) {
        const model::UiEntryRecord record = model::ReadUiEntry(model, entry);
        // Runs the transacts of every UI entry bound to the switch item, since the model may hold
        // more than one.
        if (record.itemId == switchItem) RunUiTransacts(entry, instance);
        entry = record.next;
    }
    SyncPublicDuplex(nullptr, instance);
    RemergeDevmode(instance, nullptr);
    const BOOL accepted =
        GetItemValue(instance, switchItem) != 0 && CheckItemValue(valueItem, value, instance) == kCheckAllowed;

    RestoreDevmodePart(instance, devmode, TRUE);
    RestoreWorkSettings(instance, work, TRUE);
    // The UI flags are put back separately because they are not part of either store copy.
    if (instance->workArea != nullptr) instance->workArea->UiFlags = uiFlags;
    return accepted;
}

}  // namespace vexl::api
