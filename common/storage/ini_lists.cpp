// Presets, quality lists, stamps, custom paper sizes and the default section
// of the settings INI.
#include "common/storage/ini_lists.h"

#include "common/core/devmode_public.h"
#include "common/core/item_layout.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/module_events.h"
#include "common/core/paper_sync.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/core/switches.h"
#include "common/core/textconv.h"
#include "common/core/unit_conversions.h"
#include "common/model/constraints.h"
#include "common/model/pjl_options.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"
#include "common/storage/resources.h"
#include "common/storage/settings_file_names.h"
#include "common/storage/settings_files.h"
#include "platform/modules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vexl {
namespace {

constexpr int kPathChars = MAX_PATH;
constexpr int kNameChars = 260;
// Returned by CopyFreeSizeToSlotItems when the section matches no slot.
constexpr std::uint16_t kNoSlot = 10;
// The first of the per-row name strings: custom row n uses this id plus n.
constexpr std::uint32_t kFreeSizeNameUiString = 109;
constexpr std::uint32_t kPaperFreeSizeUiString = 752;
constexpr std::uint32_t kPrintFreeSizeUiString = 753;
// Byte size of each name field of a PaperSizeRow.
constexpr int kRowNameBytes = 64;
// 32 wide characters fill the same 64 bytes, which CachePrintFreeSize copies into displayName.
constexpr int kRowWideNameChars = 32;
// An item whose stateBits has any of these bits set is part of a preset snapshot.
constexpr std::uint16_t kPresetSnapshotBits = 0x0C | 0xC0;
// A user macro value from this base up to base+7 selects quality slots 0 to 7.
constexpr int kUserMacroBase = 32;
// This macro value also counts as listed; it maps to quality slot 160-32 = 128.
constexpr std::uint32_t kUserMacroWorkingList = 160;

// Widens each byte on its own, so it is meant only for ASCII text such as digits.
std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
std::u16string Decimal(int value)
{
    return Ascii(std::to_string(value));
}

void CopyOut(WCHAR* out, const std::u16string& text)
{
    // Truncates to kListKeyChars-1 characters; a null out is ignored.
    if (out) lstrcpynW(out, text.c_str(), kListKeyChars);
}

std::u16string PrinterSection(DriverContext* context)
{
    const WCHAR* name = GetPrinterSectionName(context);
    std::u16string section = name ? name : u"";
    // Brackets are replaced one for one, so editing the string's buffer in place keeps its length.
    SanitizeIniSection(section.data());
    return section;
}

std::u16string LanguageSection(DriverContext* context)
{
    const WCHAR* code = GetStampCounterSection(context);
    // Used as the suffix of the stamp and free-size section names and as the section that holds
    // StampCount; it is empty when there is no code.
    return code ? code : u"";
}

const WCHAR* IniPath(DriverContext* context)
{
    return GetSettingsIniPath(context);
}

int ReadPrinterInt(DriverContext* context, const WCHAR* key)
{
    // Missing keys read as 0.
    return ReadIniInt(PrinterSection(context).c_str(), key, 0, IniPath(context));
}

std::u16string ReadPrinterText(DriverContext* context, const std::u16string& key)
{
    WCHAR value[kNameChars + 1] = {};
    // Values are cut at kNameChars characters.
    ReadIniString(PrinterSection(context).c_str(), key.c_str(), u"", value, kNameChars + 1, IniPath(context));
    return value;
}

std::u16string PresetKey(int slot, int kind)
{
    WCHAR key[kListKeyChars] = {};
    FormatPresetKey(key, slot, kind);
    return key;
}

std::u16string QualityKey(int slot)
{
    WCHAR key[kListKeyChars] = {};
    FormatQualityKey(key, slot);
    return key;
}

void LoadSection(DriverContext* context, const WCHAR* section, std::uint32_t flags)
{
    // The load runs while swap is in scope. LoadFreeSizeSection uses braces to end such a scope
    // before it copies the slot items.
    PrinterSectionSwap swap(context, section);
    LoadSettingsFile(context->printer, IniPath(context), flags, context);
}

void SaveSection(DriverContext* context, const WCHAR* section, std::uint32_t flags)
{
    PrinterSectionSwap swap(context, section);
    SaveSettingsFile(context->printer, IniPath(context), flags, context);
}

bool HasWork(DriverContext* context)
{
    // Each public entry point below does nothing without a work area and an item table.
    return context && context->workArea && context->itemTable;
}

// ---- preset snapshots --------------------------------------------------------------------------

bool IsSnapshotItem(const SettingItemDescriptor& item)
{
    return (item.stateBits & kPresetSnapshotBits) != 0;
}

// Offsets are packed in item-table order over snapshot items only. With three snapshot items of
// lengths 4, 2 and 4, visit sees offsets 0, 4 and 6, and the total is 10.
template <typename Visit> void ForEachSnapshotItem(DriverContext* context, Visit visit)
{
    std::uint32_t offset = 0;
    for (int i = 0; i < context->itemTable->count; ++i) {
        SettingItemDescriptor& item = context->itemTable->items[i];
        if (!IsSnapshotItem(item)) continue;
        visit(item, offset);
        offset += ItemLength(item);
    }
}

std::uint32_t SnapshotSize(DriverContext* context)
{
    std::uint32_t total = 0;
    ForEachSnapshotItem(context, [&](const SettingItemDescriptor& item, std::uint32_t) { total += ItemLength(item); });
    return total;
}

// An exact, case-sensitive match against each slot's path key. Name and comment keys give -1.
int PresetSlotOfKey(const WCHAR* key)
{
    if (key == nullptr) return -1;
    for (int slot = 0; slot < kPresetSlotCount; ++slot)
        if (PresetKey(slot, kPresetKeyPath) == key) return slot;
    return -1;
}

// A snapshot block starts with the size of the items it holds: the set of
// snapshot items can grow after a capture (the page set-up adds the preset
// name and comment), and a block of another layout is never read.
constexpr std::uint32_t kSnapshotHeader = 4;

std::uint32_t SnapshotBlockSize(const std::uint8_t* block)
{
    std::uint32_t size = 0;
    // memcpy reads the header whatever the block's alignment.
    std::memcpy(&size, block, sizeof(size));
    return size;
}

void CaptureSnapshot(DriverContext* context, int slot)
{
    // A reference into the work area, so a block allocated here is kept in the slot.
    std::uint8_t*& block = context->workArea->presetSnapshots[slot];
    const std::uint32_t size = SnapshotSize(context);
    // A block sized for another item layout is freed and replaced.
    if (block != nullptr && SnapshotBlockSize(block) != size) {
        FreeIfNotNull(block);
        block = nullptr;
    }
    if (block == nullptr) block = static_cast<std::uint8_t*>(AllocZeroed(kSnapshotHeader + size));
    if (block == nullptr) return;
    std::memcpy(block, &size, sizeof(size));
    // An item without an address is skipped: a new block keeps zeros there, a reused block keeps
    // the old bytes.
    ForEachSnapshotItem(context, [&](const SettingItemDescriptor& item, std::uint32_t offset) {
        if (const std::uint8_t* address = GetItemAddress(context, &item))
            std::memcpy(block + kSnapshotHeader + offset, address, ItemLength(item));
    });
}

// A bit item takes only its own bit from the saved word.
void RestoreSnapshotItem(DriverContext* context, const SettingItemDescriptor& item, const std::uint8_t* saved)
{
    std::uint8_t* address = GetItemAddress(context, &item);
    if (address == nullptr) return;
    const std::uint32_t code = ItemTypeCode(item);
    // Codes outside the bit range restore the item's full length from the saved bytes.
    if (code < kValueBit0 || code > kValueBitLast) {
        std::memcpy(address, saved, ItemLength(item));
        return;
    }
    // Example: a code of kValueBit0+10 selects byte 1 with mask 0x04, and the other bits of that
    // byte keep their current values.
    const std::uint32_t bit = code - kValueBit0;
    // A bit beyond the item's length is left alone.
    if (bit / 8 >= ItemLength(item)) return;
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (bit % 8));
    address[bit / 8] = static_cast<std::uint8_t>((address[bit / 8] & ~mask) | (saved[bit / 8] & mask));
}

bool RestoreSnapshot(DriverContext* context, const std::uint8_t* block)
{
    // A block whose stored size differs from the current layout is not applied, and the caller
    // gets false.
    if (SnapshotBlockSize(block) != SnapshotSize(context)) return false;
    ForEachSnapshotItem(context, [&](const SettingItemDescriptor& item, std::uint32_t offset) {
        RestoreSnapshotItem(context, item, block + kSnapshotHeader + offset);
    });
    return true;
}

// What a preset carries outside the store (the chapter list) is not in its
// snapshot: after a restore the settings modules hear of it as of a load of
// the preset's file, the file a load of the key would have read.
void TellModulesOfPresetRestore(DriverContext* context, const WCHAR* key)
{
    std::u16string path = ReadPrinterText(context, key);
    // Falls back to slot 0's path, the same fallback LoadPresetByKey uses.
    if (path.empty()) path = ReadPrinterText(context, PresetKey(0, kPresetKeyPath));
    if (path.empty()) return;
    FileTransferEvent event{kSettingsPresetCarrier | kSettingsPreset | kSettingsLoad, path.c_str()};
    NotifySettingsModules(context, kModuleEventFileTransferred, &event);
}

void FreeSnapshots(ContextWorkArea* work)
{
    for (std::uint8_t*& block : work->presetSnapshots) {
        FreeIfNotNull(block);
        block = nullptr;
    }
}

// ---- watermark of a preset ---------------------------------------------------------------------

bool IsStampKind(std::uint32_t kind)
{
    // The stamp kinds for which TakePresetWatermark reloads the stamp.
    return kind >= 1 && kind <= 3;
}

// A watermark left on by the preset keeps its stamp id only if that id is below the stamp count,
// and for a stamp kind the stamp itself is reloaded. Otherwise the watermark is switched off and
// the id is set to 0. Example: with 3 stamps and id 5, both become 0.
void TakePresetWatermark(DriverContext* context)
{
    const std::uint32_t stamp = GetItemValue(context, rdmWmID);
    const bool on = GetItemValue(context, rdmFuncSelectWaterMark) != 0;
    const bool counted = stamp < static_cast<std::uint32_t>(GetStampCount(context));
    if (on && counted) {
        if (IsStampKind(GetItemValue(context, rdmWmKind))) {
            LoadStampSlot(context, static_cast<int>(stamp));
            SetItemValue(context, rdmWmID, stamp);
        }
        return;
    }
    SetItemOption(context, rdmFuncSelectWaterMark, 0);
    SetItemOption(context, rdmWmID, 0);
}

bool IsAllowedValue(std::uint16_t itemId, std::uint32_t value)
{
    // Without a value list for the item, every value counts as not allowed.
    const ValueList* list = FindItemValueList(itemId);
    if (list == nullptr) return false;
    for (std::uint32_t i = 0; i < list->count; ++i)
        if (list->values[i] == value) return true;
    return false;
}

// ---- quality lists -----------------------------------------------------------------------------

void LoadQualityFile(DriverContext* context, const WCHAR* key, std::uint32_t flags)
{
    const std::u16string path = ReadPrinterText(context, key);
    // An empty path is passed on as it is.
    LoadSettingsFile(context->printer, path.c_str(), flags, context);
}

// ---- custom paper rows ------------------------------------------------------------------------

constexpr std::uint16_t kFirstSlotItem = wdmFreeSize1Width;

// The item ids of one custom-size group, in the order CacheGroup, SelectGroup and ResetGroup use
// them.
struct FreeSizeGroup {
    std::uint16_t name;
    std::uint16_t width;
    std::uint16_t length;
    std::uint16_t tray;
    std::uint16_t orient;
};
constexpr FreeSizeGroup kFreeSizeGroup = {wdmFreeSizeName, wdmFreeSizeWidth, wdmFreeSizeLength, wdmFreeSizeTray,
                                          wdmFreeSizeOrient};
constexpr FreeSizeGroup kSrcFreeSizeGroup = {wdmSrcFreeSizeName, wdmSrcFreeSizeWidth, wdmSrcFreeSizeLength,
                                             wdmSrcFreeSizeTray, wdmSrcFreeSizeOrient};

// The fixed paper ids of rows 10 and 11 and their items.
struct PrintFreeSizeRow {
    std::uint16_t paperId;
    std::uint16_t width;
    std::uint16_t length;
    std::uint16_t tray;
    std::uint16_t orient;
    std::uint32_t nameString;
};
constexpr PrintFreeSizeRow kPrintFreeSizeRows[] = {
    {kPaperFreeSizePaperId, rdmPaperFreeSizeWidth, rdmPaperFreeSizeLength, rdmPaperFreeSizeTray, rdmPaperFreeSizeOrient,
     kPaperFreeSizeUiString},
    {kPrintFreeSizePaperId, rdmPrintFreeSizeWidth, rdmPrintFreeSizeLength, rdmPrintFreeSizeTray, rdmPrintFreeSizeOrient,
     kPrintFreeSizeUiString},
};

PaperSizeRow* RowOf(DriverContext* context, int row)
{
    // Returns null for a missing work area or a row outside the paper table.
    if (context == nullptr || context->workArea == nullptr || row < 0 || row >= kPaperTableRows) return nullptr;
    return &context->workArea->paperTable[row];
}

// A custom size row's names: the name the pages list it by, with its size
// in the display unit, and the form name applications know it by, with its
// size in the machine's unit (the second name).
void NameCachedSlot(DriverContext* context, int row, PaperSizeRow* cached)
{
    WCHAR display[kRowNameBytes] = {};
    LoadUiString(context, kFreeSizeNameUiString + static_cast<std::uint32_t>(row), display, kRowNameBytes, TRUE);
    // Each field is zeroed before conversion, so a shorter name leaves no bytes of the old one.
    std::memset(cached->displayName, 0, kRowNameBytes);
    WideToAnsi(cached->displayName, display, kRowNameBytes);
    WCHAR form[kRowNameBytes] = {};
    FormCustomSizeName(context, row, form, kRowNameBytes);
    std::memset(cached->secondDisplayName, 0, kRowNameBytes);
    WideToAnsi(cached->secondDisplayName, form, kRowNameBytes);
}

void CacheGroup(DriverContext* context, int row, const FreeSizeGroup& group)
{
    PaperSizeRow* cached = RowOf(context, row);
    if (cached == nullptr) return;
    // Width and length come from item options; tray and orientation come from item values narrowed
    // to 16 bits.
    cached->width = GetItemOption(context, group.width);
    cached->length = GetItemOption(context, group.length);
    cached->tray = static_cast<std::uint16_t>(GetItemValue(context, group.tray));
    cached->orientation = static_cast<std::uint16_t>(GetItemValue(context, group.orient));
    WCHAR text[kRowNameBytes] = {};
    GetItemString(context, FindItem(context, group.name), text, kRowNameBytes);
    std::memset(cached->userName, 0, kRowNameBytes);
    WideToAnsi(cached->userName, text, kRowNameBytes);
    NameCachedSlot(context, row, cached);
}

void SelectGroup(DriverContext* context, int row, const FreeSizeGroup& group)
{
    const PaperSizeRow* cached = RowOf(context, row);
    if (cached == nullptr) return;
    // The 64 stored bytes are copied into a 65-byte buffer, so a name that fills the whole field
    // still ends with a terminator.
    char name[kRowNameBytes + 1] = {};
    std::memcpy(name, cached->userName, kRowNameBytes);
    WCHAR wide[kRowNameBytes + 1] = {};
    AnsiToWide(wide, name, kRowNameBytes + 1);
    SetItemString(context, FindItem(context, group.name), wide);
    SetItemOption(context, group.width, cached->width);
    SetItemOption(context, group.length, cached->length);
    SetItemValue(context, group.tray, cached->tray);
    SetItemValue(context, group.orient, cached->orientation);
}

void ResetGroup(DriverContext* context, const FreeSizeGroup& group)
{
    // Each item's value and bytes are cleared before a load, so keys missing from the section do
    // not keep the previous slot's values.
    for (std::uint16_t id : {group.name, group.width, group.length, group.tray, group.orient}) {
        SettingItemDescriptor* item = FindItem(context, id);
        WriteItemValue(context, item, 0);
        WriteItemBytes(context, item, nullptr, 0);
    }
}

// ---- the default section -----------------------------------------------------------------------

struct ItemRange {
    std::uint16_t first;
    std::uint16_t last;
};
// The ranges copied between the store and the default section with the install-file flag.
constexpr ItemRange kPrinterSideRanges[] = {{kFontListItems.first, kPrinterItems.last},
                                            {kPrinterNameItems.first, kPrinterNameItems.last}};
// The ranges checked after the stored defaults replace the store in RefreshDefaultSection.
constexpr ItemRange kDefaultValidationRanges[] = {{kPrivateSettingItems.first, kPrivateSettingItems.last},
                                                  {kPrinterItems.first, kPrinterItems.last},
                                                  {kPrinterNameItems.first, kPrinterNameItems.last}};
constexpr std::uint32_t kPrinterSideLoad = kSettingsLoad | kSettingsInstallFile;
constexpr std::uint32_t kPrinterSideWrite = kSettingsWrite | kSettingsInstallFile;

std::u16string DefaultSection(DriverContext* context)
{
    const WCHAR* name = GetPrinterSectionName(context);
    // Example: printer "P1" gives the section "P1.DefaultSection", which is then sanitised.
    std::u16string section = std::u16string(name ? name : u"") + u".DefaultSection";
    SanitizeIniSection(section.data());
    return section;
}

void TransferPrinterSide(DriverContext* context, const std::u16string& section, std::uint32_t flags)
{
    // Each range is transferred with the same flags and section.
    for (const ItemRange& range : kPrinterSideRanges)
        TransferItemRange(IniPath(context), flags, context, section.c_str(), nullptr, range.first, range.last);
}

// ---- the print-notification library --------------------------------------------------------------

using NotificationCapabilityProc = int (*)(const char* printerName, std::uint32_t* capability);
using NotificationValueProc = int (*)(std::uint32_t* value);

constexpr std::uint32_t kJobCompleteBit = 0x1;
constexpr std::uint32_t kJobErrorBit = 0x2;

void SetNotificationPair(DriverContext* context, std::uint16_t complete, std::uint16_t error, std::uint32_t bits)
{
    SetItemValue(context, complete, (bits & kJobCompleteBit) ? 1 : 0);
    SetItemValue(context, error, (bits & kJobErrorBit) ? 1 : 0);
}

template <typename Function> Function EntryOf(HMODULE library, const char* name)
{
    // GetProcAddress's result goes through a plain function-pointer type before the cast to the
    // export's own type.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

bool AskNotificationLibrary(DriverContext* context, HMODULE library, std::uint32_t flags)
{
    // Both exports are required; if either is missing, the caller clears the support items.
    auto capability = EntryOf<NotificationCapabilityProc>(library, "QXGetPrintNotificationCapability");
    auto value = EntryOf<NotificationValueProc>(library, "QXGetPrintNotificationValue");
    if (capability == nullptr || value == nullptr) return false;
    char printerName[kPathChars + 1] = {};
    const WCHAR* name = GetPrinterSectionName(context);
    WideToAnsi(printerName, name ? name : u"", kPathChars);
    std::uint32_t supported = 0;
    // A non-zero return means the library did not answer, and no item is changed.
    if (capability(printerName, &supported) != 0) return false;
    SetNotificationPair(context, rdmSupportFunc2SelectJobComplete, rdmSupportFunc2SelectJobErr, supported);
    std::uint32_t current = 0;
    // The current values are set only without kNotificationSupportOnly and only when the query
    // returns 0. A failed value query still counts as answered.
    if (!(flags & kNotificationSupportOnly) && value(&current) == 0)
        SetNotificationPair(context, rdmFunc2SelectJobComplete, rdmFunc2SelectJobErr, current);
    return true;
}

}  // namespace

// ---- presets ----------------------------------------------------------------------------------------

int GetPresetCount(DriverContext* context)
{
    // Read from the printer's section; 0 when missing.
    return ReadPrinterInt(context, u"Count");
}

void FormatPresetKey(WCHAR* out, int slot, int kind)
{
    // Slot 3 gives "PresetList3", "PresetList3Name" or "PresetList3Comment"; any other kind gives
    // the path key.
    std::u16string key = u"PresetList" + Decimal(slot);
    if (kind == kPresetKeyName) key += u"Name";
    if (kind == kPresetKeyComment) key += u"Comment";
    CopyOut(out, key);
}

void LoadPresetByKey(DriverContext* context, const WCHAR* key)
{
    if (!HasWork(context) || key == nullptr) return;
    std::u16string path = ReadPrinterText(context, key);
    // The recorded error is reset before the load, so what is left afterwards comes from this load
    // only.
    SetSettingsFileError(context, kSettingsFileAccepted);
    // A key with no path falls back to slot 0's file. If that is also empty, the empty path is
    // still passed on.
    if (path.empty()) path = ReadPrinterText(context, PresetKey(0, kPresetKeyPath));
    LoadSettingsFile(context->printer, path.c_str(), kSettingsPresetCarrier | kSettingsPreset, context);
    TakePresetWatermark(context);
    // Captured after the watermark fix-up, so a later restore brings back the settings as this
    // load left them.
    ManagePresetSnapshots(context, key, kSnapshotCapture);
    NotifyModulesRevalidate(context);
}

void LoadPresetSlot(DriverContext* context, int slot)
{
    if (slot < 0 || slot >= kPresetSlotCount) return;
    LoadPresetByKey(context, PresetKey(slot, kPresetKeyPath).c_str());
}

BOOL ManagePresetSnapshots(DriverContext* context, const WCHAR* key, int mode)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    ContextWorkArea* work = context->workArea;
    // Forget clears the pointers without freeing the blocks.
    if (mode == kSnapshotForget) {
        for (std::uint8_t*& block : work->presetSnapshots) block = nullptr;
        return FALSE;
    }
    if (mode == kSnapshotFreeAll) {
        FreeSnapshots(work);
        return FALSE;
    }
    // Capture and restore need a key that names a preset path slot.
    const int slot = PresetSlotOfKey(key);
    if (slot < 0 || context->itemTable == nullptr) return FALSE;
    if (mode == kSnapshotCapture) {
        CaptureSnapshot(context, slot);
        return FALSE;
    }
    // Only a successful restore returns TRUE; every other mode and path returns FALSE.
    if (mode != kSnapshotRestore || work->presetSnapshots[slot] == nullptr) return FALSE;
    if (!RestoreSnapshot(context, work->presetSnapshots[slot])) return FALSE;
    TellModulesOfPresetRestore(context, key);
    return TRUE;
}

// ---- quality lists ----------------------------------------------------------------------------------

int GetQualityListCount(DriverContext* context)
{
    return ReadPrinterInt(context, u"QualityCount");
}

void FormatQualityKey(WCHAR* out, int slot)
{
    // Slot 2 gives "QualityList2".
    CopyOut(out, u"QualityList" + Decimal(slot));
}

void LoadQualitySetName(DriverContext* context, const WCHAR* key)
{
    if (!HasWork(context) || key == nullptr) return;
    // The set name is kept under the list's key plus "Name", e.g. "QualityList2Name".
    const std::u16string name = ReadPrinterText(context, std::u16string(key) + u"Name");
    SetItemString(context, FindItem(context, wdmUserSetName), name.c_str());
}

void LoadQualityListByKey(DriverContext* context, const WCHAR* key)
{
    if (!HasWork(context) || key == nullptr) return;
    LoadQualityFile(context, key, kSettingsQualityList);
    LoadQualitySetName(context, key);
}

void LoadQualityListSlot(DriverContext* context, int slot)
{
    LoadQualityListByKey(context, QualityKey(slot).c_str());
}

void SaveQualityListByKey(DriverContext* context, const WCHAR* key)
{
    if (!HasWork(context) || key == nullptr) return;
    const std::u16string path = ReadPrinterText(context, key);
    SaveSettingsFile(context->printer, path.c_str(), kSettingsQualityList, context);
}

void SaveQualityListSlot(DriverContext* context, int slot)
{
    SaveQualityListByKey(context, QualityKey(slot).c_str());
}

void LoadQualityRsqByKey(DriverContext* context, const WCHAR* key)
{
    if (!HasWork(context) || key == nullptr) return;
    const std::u16string path = ReadPrinterText(context, key);
    WCHAR copy[kPathChars] = {};
    WCHAR rsq[kPathChars] = {};
    // The path is mapped to the user's copy and its extension changed to "rsq". If either step
    // fails nothing is loaded, but the set name is still read.
    if (BuildUserCopyPath(copy, path.c_str(), kPathChars, context) && ReplaceExtension(rsq, copy, u"rsq"))
        LoadSettingsFile(context->printer, rsq, kSettingsLanguageForm | kSettingsQualityList, context);
    LoadQualitySetName(context, key);
}

void LoadQualityFileSlot(DriverContext* context, int slot)
{
    LoadQualityRsqByKey(context, QualityKey(slot).c_str());
}

void LoadUserQualityMacro(DriverContext* context, BOOL withSetName)
{
    // Nothing happens unless user macros are switched on and the macro is a listed value.
    if (!HasWork(context) || GetItemValue(context, rdmUseUserMacro) != 1) return;
    const std::uint32_t macro = GetItemValue(context, rdmUserPrintMacro);
    const bool listed = (macro >= kUserMacroBase && macro < kUserMacroBase + 8) || macro == kUserMacroWorkingList;
    if (!listed) return;
    // Example: macro 35 loads "QualityList3".
    const std::u16string key = QualityKey(static_cast<int>(macro) - kUserMacroBase);
    LoadQualityFile(context, key.c_str(), kSettingsWorkArea | kSettingsQualityList);
    if (withSetName) LoadQualitySetName(context, key.c_str());
}

// ---- stamps -----------------------------------------------------------------------------------------

int GetStampCount(DriverContext* context)
{
    // Kept in the language section, not in the printer's section.
    return ReadIniInt(LanguageSection(context).c_str(), u"StampCount", 0, IniPath(context));
}

BOOL SetStampCount(DriverContext* context, int count)
{
    return WriteIniString(LanguageSection(context).c_str(), u"StampCount", Decimal(count).c_str(), IniPath(context));
}

void FormatStampSection(WCHAR* out, int slot, DriverContext* context)
{
    // Slot 1 gives "Stamp1" followed by the language section name.
    CopyOut(out, u"Stamp" + Decimal(slot) + LanguageSection(context));
}

void LoadStampSection(DriverContext* context, const WCHAR* section)
{
    if (!HasWork(context)) return;
    LoadSection(context, section, kSettingsStamp);
}

void SaveStampSection(DriverContext* context, const WCHAR* section)
{
    if (!HasWork(context)) return;
    SaveSection(context, section, kSettingsStamp);
    // Every preset snapshot is freed after a stamp save, so restores return FALSE until a preset
    // load captures again.
    ManagePresetSnapshots(context, nullptr, kSnapshotFreeAll);
}

void LoadStampSlot(DriverContext* context, int slot)
{
    if (!HasWork(context)) return;
    LoadStampSection(context, StampSection(slot, context).c_str());
    SetItemValue(context, rdmWmID, static_cast<std::uint32_t>(slot));
}

void SaveStampSlot(DriverContext* context, int slot)
{
    if (!HasWork(context)) return;
    // Saving past the end raises the count; with a count of 2, saving slot 4 makes it 5. The
    // working slot never changes the count.
    if (slot != kWorkingStampSlot && slot >= GetStampCount(context)) SetStampCount(context, slot + 1);
    SetItemValue(context, rdmWmID, static_cast<std::uint32_t>(slot));
    SaveStampSection(context, StampSection(slot, context).c_str());
}

void ReloadSelectedStamp(DriverContext* context)
{
    if (!HasWork(context) || GetItemValue(context, rdmFuncSelectWaterMark) == 0) return;
    // A watermark kind outside the item's value list leaves the stamp as it is.
    if (!IsAllowedValue(rdmWmKind, GetItemValue(context, rdmWmKind))) return;
    LoadStampSlot(context, static_cast<int>(GetItemValue(context, rdmWmID)));
}

// ---- custom paper sizes --------------------------------------------------------------------------

const FreeSizeItemIds& GetFreeSizeItemIds()
{
    // Built once: slot s, field f is kFirstSlotItem + 4s + f, so slot 2's length item is at +9.
    // The field order is width, length, tray, orientation.
    static const FreeSizeItemIds ids = [] {
        FreeSizeItemIds table{};
        for (int slot = 0; slot < kFreeSizeSlotCount; ++slot)
            for (int field = 0; field < 4; ++field)
                table.ids[slot][field] = static_cast<std::uint16_t>(kFirstSlotItem + 4 * slot + field);
        return table;
    }();
    return ids;
}

int GetFreeSizeSlotCount(DriverContext*)
{
    return kFreeSizeSlotCount;
}
int GetFreeSizeSlotCountAlias(DriverContext* context)
{
    return GetFreeSizeSlotCount(context);
}
int GetPaperSlotTableSize(DriverContext* context)
{
    // Two rows follow the custom slots: paper free size, then print free size.
    return GetFreeSizeSlotCount(context) + 2;
}

namespace {

std::uint16_t PaperIdOfRow(int row)
{
    // Custom rows take consecutive ids from kFirstFreeSizePaperId; the row right after them is
    // paper free size, and any row past that is print free size.
    if (row < kFreeSizeSlotCount) return static_cast<std::uint16_t>(kFirstFreeSizePaperId + row);
    return row == kFreeSizeSlotCount ? kPaperFreeSizePaperId : kPrintFreeSizePaperId;
}

}  // namespace

std::uint16_t GetPaperIdForSlot(int slot, int count, DriverContext* context)
{
    // Gives 0 for a negative slot, for slot count or beyond, and for any slot past the table.
    if (slot < 0 || count < slot) return 0;
    return slot < std::min(count, GetPaperSlotTableSize(context)) ? PaperIdOfRow(slot) : 0;
}

int GetSlotForPaperId(std::uint32_t paperId, DriverContext* context)
{
    // An unknown id also returns 0, the same as row 0.
    for (int row = 0; row < GetPaperSlotTableSize(context); ++row)
        if (PaperIdOfRow(row) == paperId) return row;
    return 0;
}

BOOL IsFreeSizePaperId(std::uint32_t paperId)
{
    return paperId >= kFirstFreeSizePaperId && paperId < kFirstFreeSizePaperId + kFreeSizeSlotCount;
}

void FormatFreeSizeSection(WCHAR* out, int slot, DriverContext* context)
{
    // Slot 1 gives "FreeSize1" followed by the language section name.
    CopyOut(out, u"FreeSize" + Decimal(slot) + LanguageSection(context));
}

std::u16string StampSection(int slot, DriverContext* context)
{
    WCHAR section[kListKeyChars] = {};
    FormatStampSection(section, slot, context);
    return section;
}

std::u16string FreeSizeSection(int slot, DriverContext* context)
{
    WCHAR section[kListKeyChars] = {};
    FormatFreeSizeSection(section, slot, context);
    return section;
}

int CopyFreeSizeToSlotItems(DriverContext* context, const WCHAR* section)
{
    if (!HasWork(context) || section == nullptr) return kNoSlot;
    for (int slot = 0; slot < kFreeSizeSlotCount; ++slot) {
        // Finds the slot by an exact match of section names.
        if (FreeSizeSection(slot, context) != section) continue;
        const std::uint16_t* items = GetFreeSizeItemIds().ids[slot];
        // Copies the dialog group's current values into the slot's own items and returns the slot.
        SetItemValue(context, items[0], GetItemValue(context, wdmFreeSizeWidth));
        SetItemValue(context, items[1], GetItemValue(context, wdmFreeSizeLength));
        SetItemValue(context, items[2], GetItemValue(context, wdmFreeSizeTray));
        SetItemValue(context, items[3], GetItemValue(context, wdmFreeSizeOrient));
        return slot;
    }
    return kNoSlot;
}

void LoadFreeSizeSection(DriverContext* context, const WCHAR* section)
{
    if (!HasWork(context)) return;
    {
        // The swap's scope ends before the copy below runs.
        PrinterSectionSwap swap(context, section);
        ResetGroup(context, kFreeSizeGroup);
        LoadSettingsFile(context->printer, IniPath(context), kSettingsFreeSize, context);
    }
    CopyFreeSizeToSlotItems(context, section);
}

void LoadSrcFreeSizeSection(DriverContext* context, const WCHAR* section)
{
    if (!HasWork(context)) return;
    PrinterSectionSwap swap(context, section);
    ResetGroup(context, kSrcFreeSizeGroup);
    // Unlike LoadFreeSizeSection, this does not copy into the slot items.
    LoadSettingsFile(context->printer, IniPath(context), kSettingsSrcFreeSize, context);
}

void SaveFreeSizeSection(DriverContext* context, const WCHAR* section)
{
    if (!HasWork(context)) return;
    SaveSection(context, section, kSettingsFreeSize);
    CopyFreeSizeToSlotItems(context, section);
}

void LoadFreeSizeSlot(DriverContext* context, int slot)
{
    LoadFreeSizeSection(context, FreeSizeSection(slot, context).c_str());
}

void LoadSrcFreeSizeSlot(DriverContext* context, int slot)
{
    LoadSrcFreeSizeSection(context, FreeSizeSection(slot, context).c_str());
}

void SaveFreeSizeSlot(DriverContext* context, int slot)
{
    SaveFreeSizeSection(context, FreeSizeSection(slot, context).c_str());
}

void CacheFreeSizeSlot(DriverContext* context, int row)
{
    CacheGroup(context, row, kFreeSizeGroup);
}
void RenameCachedFreeSizeSlots(DriverContext* context)
{
    // Slots not loaded yet take their names when they are.
    if (!HasWork(context) || (GetUiFlags(context) & kUiFlagFreeSizesLoaded) == 0) return;
    for (int row = 0; row < kFreeSizeSlotCount; ++row) {
        PaperSizeRow* cached = RowOf(context, row);
        // Stops at the first missing row.
        if (cached == nullptr) return;
        NameCachedSlot(context, row, cached);
    }
}

void CacheSrcFreeSizeSlot(DriverContext* context, int row)
{
    CacheGroup(context, row, kSrcFreeSizeGroup);
}
void SelectFreeSizeSlot(DriverContext* context, int row)
{
    SelectGroup(context, row, kFreeSizeGroup);
}
void SelectSrcFreeSizeSlot(DriverContext* context, int row)
{
    SelectGroup(context, row, kSrcFreeSizeGroup);
}

void CopyCachedRowToSlotItems(DriverContext* context, int row)
{
    const PaperSizeRow* cached = RowOf(context, row);
    // Only custom rows have slot items; the two fixed rows are left out.
    if (cached == nullptr || row >= kFreeSizeSlotCount) return;
    const std::uint16_t* items = GetFreeSizeItemIds().ids[row];
    SetItemValue(context, items[0], cached->width);
    SetItemValue(context, items[1], cached->length);
    SetItemValue(context, items[2], cached->tray);
    SetItemValue(context, items[3], cached->orientation);
}

void CachePrintFreeSize(DriverContext* context, std::uint32_t paperId, int row)
{
    PaperSizeRow* cached = RowOf(context, row);
    if (cached == nullptr) return;
    for (const PrintFreeSizeRow& fixed : kPrintFreeSizeRows) {
        // Only a paper id of one of the two fixed rows fills the row; any other id leaves it
        // unchanged.
        if (fixed.paperId != paperId) continue;
        cached->width = GetItemOption(context, fixed.width);
        cached->length = GetItemOption(context, fixed.length);
        cached->tray = static_cast<std::uint16_t>(GetItemValue(context, fixed.tray));
        cached->orientation = static_cast<std::uint16_t>(GetItemValue(context, fixed.orient));
        WCHAR name[kRowWideNameChars] = {};
        LoadUiString(context, fixed.nameString, name, kRowWideNameChars, TRUE);
        // The 64 bytes of the wide name are stored as they are, unlike NameCachedSlot, which
        // converts to 8-bit.
        std::memcpy(cached->displayName, name, sizeof(name));
        return;
    }
}

void LoadAllFreeSizeSlotsOnce(DriverContext* context)
{
    if (!HasWork(context) || (GetUiFlags(context) & kUiFlagFreeSizesLoaded)) return;
    // Loading every slot overwrites the dialog group, so the settings are pushed first and popped
    // afterwards.
    PushSettingsSnapshot(context);
    for (int slot = 0; slot < kFreeSizeSlotCount; ++slot) {
        LoadFreeSizeSlot(context, slot);
        CacheFreeSizeSlot(context, slot);
    }
    PopSettingsSnapshot(context, TRUE);
    // Done after the pop, so the slot items are set again from the cached rows.
    for (int slot = 0; slot < kFreeSizeSlotCount; ++slot) CopyCachedRowToSlotItems(context, slot);
    // The flag makes later calls return at once and lets RenameCachedFreeSizeSlots act.
    RaiseUiFlags(context, kUiFlagFreeSizesLoaded);
}

// ---- the default section -----------------------------------------------------------------------

BOOL LoadDefaultSection(DriverContext* context)
{
    if (!HasWork(context)) return FALSE;
    const std::u16string section = DefaultSection(context);
    ContextWorkArea* work = context->workArea;
    const WCHAR* machineKey = GetItemName(context, rdmMachineID);
    // The machine id key serves as a probe: if it is empty or missing in the default section, the
    // section counts as absent and nothing is loaded.
    ReadIniString(section.c_str(), machineKey ? machineKey : u"", u"", work->scratchText, kNameChars + 1,
                  IniPath(context));
    if (work->scratchText[0] == 0) return FALSE;
    LoadSection(context, section.c_str(), kSettingsLoad);
    TransferPrinterSide(context, section, kPrinterSideLoad);
    return TRUE;
}

BOOL SaveDefaultSection(DriverContext* context)
{
    if (!HasWork(context)) return FALSE;
    const std::u16string section = DefaultSection(context);
    SaveSection(context, section.c_str(), kSettingsWrite);
    TransferPrinterSide(context, section, kPrinterSideWrite);
    return TRUE;
}

BOOL RefreshDefaultSection(DriverContext* context)
{
    // Leaves the live store unchanged. The default store and the default section are refreshed,
    // either from the section or, if it is absent, from the locked default data after validation.
    if (!HasWork(context) || context->store == nullptr || context->workArea->defaultStore == nullptr) return FALSE;
    // The live store is saved here and copied back at the end, because the load and the save below
    // go through it.
    std::vector<std::uint8_t> kept(context->store->bytes, context->store->bytes + kSettingsStoreSize);
    std::uint8_t* defaults = context->workArea->defaultStore;
    if (!LoadDefaultSection(context)) {
        ReadLockDefaultData(context->printer, context);
        std::memcpy(context->store->bytes, defaults, kSettingsStoreSize);
        // Items copied from stored defaults are validated range by range.
        for (const ItemRange& range : kDefaultValidationRanges) ValidateItemRange(context, range.first, range.last);
    }
    std::memcpy(defaults, context->store->bytes, kSettingsStoreSize);
    WriteLockDefaultData(context->printer, context);
    SaveDefaultSection(context);
    std::memcpy(context->store->bytes, kept.data(), kSettingsStoreSize);
    return TRUE;
}

void ValidateItemRange(DriverContext* context, std::uint16_t first, std::uint16_t last)
{
    // The 32-bit counter lets a range that ends at 0xFFFF stop; ids without an item are skipped.
    for (std::uint32_t id = first; id <= last; ++id) {
        SettingItemDescriptor* item = FindItem(context, static_cast<std::uint16_t>(id));
        if (item) ValidateItemOrReset(item->id, ReadItemValue(context, item), context);
    }
}

// ---- small queries --------------------------------------------------------------------------------

void ReadChapterLimits(DriverContext* context)
{
    if (!HasWork(context)) return;
    // The limits are kept under their item names in the printer's section;
    // a value from the file is held to a range the chapter list can take.
    // Without one the model description's limit is in force (0 for a model
    // whose description has none), so a printer nobody configured still
    // takes the chapters its model allows.
    constexpr int kMostChapters = 999;
    for (std::uint16_t id : {wdmChapterMax, wdmChapterTrayMax}) {
        const SettingItemDescriptor* item = FindItem(context, id);
        const WCHAR* key = item ? (item->key ? item->key : GetItemName(context, id)) : nullptr;
        // The model's default is used when the file has no value.
        const int modelLimit = std::clamp(static_cast<std::int32_t>(GetUiDefaultValue(id, context)), 0, kMostChapters);
        const int limit =
            key ? std::clamp(ReadIniInt(PrinterSection(context).c_str(), key, modelLimit, IniPath(context)), 0,
                             kMostChapters)
                : 0;
        SetItemValue(context, id, static_cast<std::uint32_t>(limit));
    }
}

void ReadPrintNotificationSupport(DriverContext* context, std::uint32_t flags)
{
    if (!HasWork(context)) return;
    WCHAR path[kPathChars] = {};
    BuildSystemDirPath(path, kPathChars, kPrintNotificationLibrary);
    // The library is loaded from the system directory; if it is missing or does not answer, the
    // support items are cleared while the current-value items stay as they were.
    HMODULE library = path[0] ? LoadLibraryW(path) : nullptr;
    const bool answered = library && AskNotificationLibrary(context, library, flags);
    if (!answered) SetNotificationPair(context, rdmSupportFunc2SelectJobComplete, rdmSupportFunc2SelectJobErr, 0);
    if (library) FreeLibrary(library);
}

std::uint32_t HundredthsInchToTenthsMm(std::uint32_t value)
{
    // Rounds down, then steps up until converting back reaches the input, so the round trip
    // returns it. Example: 1 gives 2, which converts back to 0, so the result is 3, which converts
    // back to 1.
    std::uint64_t result = static_cast<std::uint64_t>(value) * 254 / 100;
    while (result * 100 / 254 < value) ++result;
    // A value whose conversion does not fit stays at the largest one.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(result, 0xFFFFFFFFu));
}

std::uint32_t TenthsMmToHundredthsInch(std::uint32_t value)
{
    // Rounds down: 3 gives 1.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) * 100 / 254);
}

BOOL IsCustomPaperInAltUnit(DriverContext* context)
{
    return GetItemValue(context, dmPaperSize) == kPaperFreeSizePaperId && !IsMetricUnit(context);
}

BOOL IsCollateSelectable(DriverContext* context)
{
    std::int32_t count = 0;
    // The first call only counts and must return 1 with a positive count; the fill call must
    // return 0.
    if (ListAllowedItemValues(context, rdmSortType, 0, nullptr, &count) != 1 || count <= 0) return FALSE;
    std::vector<std::uint32_t> values(static_cast<std::size_t>(count), 0);
    if (ListAllowedItemValues(context, rdmSortType, static_cast<std::uint32_t>(count), values.data(), &count) != 0)
        return FALSE;
    // Collate counts as selectable unless the only allowed value is 0.
    return !(count == 1 && values[0] == 0);
}

std::uint32_t GetCustomFunctionValue(DriverContext* context, std::uint16_t itemId)
{
    // Ids outside wdmCustomFunc0 to wdmCustomFunc0+31 give 0.
    if (itemId < wdmCustomFunc0 || itemId > wdmCustomFunc0 + 31) return 0;
    return GetItemValue(context, itemId);
}

BOOL IsTrayLimitOverrideOn()
{
    return IsBuildFeatureOn(kFeatureTrayLimitOverride);
}

model::BlockOffset FindUiEntryForSymbol(DriverContext* context, std::uint16_t symbolKey)
{
    return FindUiEntryByKey(symbolKey, context);
}

model::BlockOffset NextPickOption(DriverContext* context, model::BlockOffset entry, model::BlockOffset option)
{
    if (context == nullptr || entry == 0 || option == 0) return 0;
    const std::uint16_t type = ReadContextUiEntry(context, entry).type;
    const std::uint16_t kind = type & 0xFF;
    // Only entries whose low byte is 1 or 2 have a next option; all others give 0.
    if (kind != 1 && kind != 2) return 0;
    return model::ReadUiOption(context->compiledModel, option, type).next;
}

BOOL IsUiJudgeTrue(DriverContext* context, std::uint16_t symbolKey)
{
    if (symbolKey == 0) return FALSE;
    const model::BlockOffset entry = FindUiEntryForSymbol(context, symbolKey);
    if (entry == 0) return FALSE;
    // TRUE when option 0 of the entry is unavailable.
    return IsUiOptionUnavailable(entry, 0, context) ? TRUE : FALSE;
}

BOOL PrepareModuleData(DriverContext* context)
{
    // Starts at 1, so any module can clear it to refuse.
    std::uint32_t answer = 1;
    NotifySettingsModules(context, kModuleEventPrepareModuleData, &answer);
    return answer ? TRUE : FALSE;
}

// The first parameter is ignored.
void SetTrayOrientItem(std::uint16_t, std::uint16_t itemId, std::uint32_t value, DriverContext* context)
{
    SetItemValue(context, itemId, value);
}

}  // namespace vexl
