/*
 * Keeps the per-printer data that sits beside the settings store: custom media records,
 * administrator-locked values, the lock default store image, special-function flags read from an
 * INI file, a per-user registry switch, companion-function checks and the printer's stored default
 * DEVMODE. Most functions read or write named printer data values through the printer_data_io
 * helpers and move the results into setting items with SetItemValue, SetItemOption and
 * SetItemString. Custom media go to the printer as a 2-byte count plus a block of 268-byte
 * records, one per slot up to the item wdmCustomMediaMaxNum. The lock default data is a whole
 * settings-store image held in the work area's defaultStore, with its font-list items zeroed on
 * both read and write.
 */
#include "common/storage/printer_extras.h"

#include "common/core/appservices.h"
#include "common/core/context.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "common/core/memory.h"
#include "common/core/printer.h"
#include "common/core/process.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/core/switches.h"
#include "common/core/textconv.h"
#include "common/model/paper_geometry.h"
#include "common/storage/directories.h"
#include "common/storage/install_files.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_data_io.h"
#include "common/core/item_layout.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vexl {
namespace {

using namespace printer_data_io;

// Bounds of the item range that ZeroFontListItems clears, both ends included.
constexpr std::uint16_t kFirstFontListItem = kFontListItems.first;
constexpr std::uint16_t kLastFontBlockItem = kFontBlockItems.last;
// One item per special function from wdmSpecial1 onward; function n also depends on build feature
// n-1.
constexpr int kSpecialFunctionCount = 16;
// Characters of the GetUserNameW buffer, terminator included.
constexpr int kUserNameChars = 257;

// One locked value: when the lock bit is set, the 4-byte value goes into the item.
struct LockedValue {
    // Item id whose value, when non-zero, marks this row as locked.
    std::uint16_t lockBit;
    // Name of the printer data value that holds the 4-byte little-endian locked value.
    const WCHAR* valueName;
    std::uint16_t item;
    std::uint16_t secondItem;  // 0: none
    std::uint16_t selectItem;  // set to 1 first; 0: none
};
// Walked in order by ApplyLockedValues; the N-up kind and N-up type rows share one lock bit, so
// that lock sets both items from two separate values.
constexpr LockedValue kLockedValues[] = {
    {rdmLock000InfoBitTray, u"LockTrayData", dmDefaultSource, 0, 0},
    {rdmLock000InfoBitMedia, u"LockMediaData", rdmMediaType, 0, 0},
    {rdmLock000InfoBitPrintType, u"LockPrnMethodData", rdmPrnMethod, rdmLockPrnMethod, 0},
    {rdmLock001InfoBitColor, u"LockColorData", dmColor, 0, 0},
    {rdmLock000InfoBitNupKind, u"LockNUPPOSTKindData", rdmNUPPOSTKind, 0, rdmFuncSelectNup},
    {rdmLock000InfoBitNupKind, u"LockNUPTypeData", rdmNUPType, 0, 0},
    {rdmLock000InfoBitDuplex, u"LockDuplexTypeData", rdmDuplexType, 0, rdmFuncSelectDuplex},
};

// Null-tolerant access to the work area, so callers test a single pointer.
ContextWorkArea* WorkOf(DriverContext* context)
{
    return context ? context->workArea : nullptr;
}

// Zeroes the font-list items in an image of the store: their heap
// addresses mean nothing outside this process.
void ZeroFontListItems(DriverContext* context, std::uint8_t* image)
{
    // Inclusive loop; ids with no descriptor in this context are skipped.
    for (std::uint16_t id = kFirstFontListItem; id <= kLastFontBlockItem; ++id) {
        const SettingItemDescriptor* item = FindItem(context, id);
        if (item == nullptr) continue;
        // Byte position of the item in the image: the base of its area plus its offset within that
        // area.
        const std::uint32_t at = GetStoreAreaBase(ItemArea(*item)) + item->offset;
        // An item that would run past the store size is skipped, so the memset stays inside the
        // image of GetSettingsStoreSize bytes.
        if (at + ItemLength(*item) <= GetSettingsStoreSize()) std::memset(image + at, 0, ItemLength(*item));
    }
}

}  // namespace

// ---- custom media --------------------------------------------------------------------------------------

void EncodeCustomMediaRecord(const CustomMediaRecord& record, std::uint8_t* out)
{
    // Layout: bytes 0-3 quot and 4-7 charSet, both little-endian, then the 260-byte name at 8; 8 +
    // 260 = 268 = kCustomMediaRecordSize.
    WriteLe32(out, record.quot);
    WriteLe32(out + 4, record.charSet);
    std::memcpy(out + 8, record.name, sizeof(record.name));
}

CustomMediaRecord DecodeCustomMediaRecord(const std::uint8_t* bytes)
{
    CustomMediaRecord record{};
    record.quot = ReadLe32(bytes);
    record.charSet = ReadLe32(bytes + 4);
    std::memcpy(record.name, bytes + 8, sizeof(record.name));
    // Forces termination, so a stored name that fills all 260 bytes is cut to 259 characters.
    record.name[sizeof(record.name) - 1] = 0;
    return record;
}

// TRUE only when the custom-media feature class, the custom-media sync build feature and
// HasModelCapability(context, 1) are all on.
BOOL IsCustomMediaEnabled(DriverContext* context)
{
    return IsFeatureClassOn(context, kFeatureCustomMedia, 0) && IsBuildFeatureOn(kFeatureCustomMediaSync) &&
                   HasModelCapability(context, 1)
               ? TRUE
               : FALSE;
}

// Returns every slot to its empty state (ratio 1, empty name, charset 0); the slot table ends at
// the first slot whose ratioItem is 0.
void ResetCustomMediaItems(DriverContext* context)
{
    // The count takes the maximum here; LoadCustomMediaRecords overwrites it with the stored count
    // once the data read succeeds.
    SetItemValue(context, wdmCustomMediaDataNum, GetItemValue(context, wdmCustomMediaMaxNum));
    for (const CustomMediaSlot* slot = GetCustomMediaSlotTable(); slot && slot->ratioItem; ++slot) {
        SetItemValue(context, slot->ratioItem, 1);
        SetItemString(context, FindItem(context, slot->nameItem), u"");
        SetItemValue(context, slot->charsetItem, 0);
    }
}

// Resets first, so any early FALSE leaves the slots in their reset state rather than half loaded.
BOOL LoadCustomMediaRecords(HANDLE printer, DriverContext* context)
{
    ResetCustomMediaItems(context);
    std::uint8_t countBytes[2] = {};
    if (!ReadExact(printer, u"CustomMediaDataNum", countBytes, 2)) return FALSE;
    const std::uint32_t stored = ReadLe16(countBytes);
    const std::uint32_t maximum = GetItemValue(context, wdmCustomMediaMaxNum);
    // A stored count of 0 or a capacity of 0 means nothing to load; the reset values stay.
    if (stored == 0 || maximum == 0) return FALSE;
    // Room for maximum records, e.g. 16 slots give 16 * 268 = 4288 bytes; bytes the read does not
    // fill stay zero and decode as quot 0 with an empty name.
    std::vector<std::uint8_t> bytes(maximum * kCustomMediaRecordSize, 0);
    DWORD read = 0;
    if (ReadValue(printer, u"CustomMediaData", REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()), &read,
                  nullptr) != ERROR_SUCCESS) {
        return FALSE;
    }
    // The count is kept as stored, even above maximum; only the loop below is bounded by it.
    SetItemValue(context, wdmCustomMediaDataNum, stored);
    // At most the records that were read and the slots there are.
    std::uint32_t n = 0;
    // With stored 3 and maximum 16, slots 0-2 are filled and the rest keep their reset values.
    for (const CustomMediaSlot* slot = GetCustomMediaSlotTable(); slot && slot->ratioItem && n < stored && n < maximum;
         ++slot, ++n) {
        const CustomMediaRecord record = DecodeCustomMediaRecord(bytes.data() + n * kCustomMediaRecordSize);
        SetItemOption(context, slot->ratioItem, record.quot);
        WCHAR name[sizeof(record.name)] = {};
        // The record name is ANSI; it is widened into a buffer with the same element count.
        AnsiToWide(name, record.name, static_cast<int>(sizeof(record.name)));
        SetItemString(context, FindItem(context, slot->nameItem), name);
        SetItemOption(context, slot->charsetItem, record.charSet);
    }
    return TRUE;
}

// Builds one record per slot up to maximum, then writes the count and the block; both writes are
// tried even if the first fails, and TRUE needs both.
BOOL StoreCustomMediaRecords(HANDLE printer, DriverContext* context)
{
    const std::uint32_t maximum = GetItemValue(context, wdmCustomMediaMaxNum);
    std::vector<std::uint8_t> bytes(maximum * kCustomMediaRecordSize, 0);
    std::uint32_t n = 0;
    for (const CustomMediaSlot* slot = GetCustomMediaSlotTable(); slot && slot->ratioItem && n < maximum; ++slot, ++n) {
        CustomMediaRecord record{};
        record.quot = GetItemValue(context, slot->ratioItem);
        record.charSet = GetItemValue(context, slot->charsetItem);
        const SettingItemDescriptor* name = FindItem(context, slot->nameItem);
        // Copies the name only up to its first zero within the item's length; the rest of
        // record.name stays zero from its initialiser.
        if (const std::uint8_t* field = GetItemAddress(context, name))
            std::memcpy(record.name, field, strnlen(reinterpret_cast<const char*>(field), ItemLength(*name)));
        EncodeCustomMediaRecord(record, bytes.data() + n * kCustomMediaRecordSize);
    }
    std::uint8_t countBytes[2] = {};
    // The count is cut to 16 bits to match the 2-byte value LoadCustomMediaRecords reads back.
    WriteLe16(countBytes, static_cast<std::uint16_t>(GetItemValue(context, wdmCustomMediaDataNum)));
    const bool counted = WriteBinary(printer, u"CustomMediaDataNum", countBytes, 2);
    // With maximum 0 the block is empty, no data value is written, and that counts as success.
    const bool written =
        bytes.empty() || WriteBinary(printer, u"CustomMediaData", bytes.data(), static_cast<DWORD>(bytes.size()));
    return counted && written ? TRUE : FALSE;
}

// ---- locks ---------------------------------------------------------------------------------------------

BOOL ApplyLockedValues(HANDLE printer, DriverContext* context)
{
    // Rows whose lock item reads 0 are skipped; a missing value for a locked row ends the call
    // with FALSE, with the earlier rows already applied.
    for (const LockedValue& lock : kLockedValues) {
        if (GetItemValue(context, lock.lockBit) == 0) continue;
        // The select item is set to 1 before the value is read, so it stays set even when that
        // read fails.
        if (lock.selectItem) SetItemValue(context, lock.selectItem, 1);
        std::uint8_t bytes[4] = {};
        if (!ReadExact(printer, lock.valueName, bytes, 4)) return FALSE;
        SetItemValue(context, lock.item, ReadLe32(bytes));
        // Only the print-method row has a second item, which gets the same value.
        if (lock.secondItem) SetItemValue(context, lock.secondItem, ReadLe32(bytes));
    }
    // The resolution lock takes its value from the item rdmLockDstResolutionBoth, not from printer
    // data.
    if (GetItemValue(context, rdmLock000InfoBitResolution))
        SetItemValue(context, rdmDstResolutionBoth, GetItemValue(context, rdmLockDstResolutionBoth));
    // Reached only when every locked row was read; the copy-locks command goes to the settings
    // modules last.
    SendSettingsModuleCommand(context, kModuleCommandCopyLocks);
    return TRUE;
}

// Loads the LockDefaultData image into the work area's defaultStore, accepting the current size or
// the shorter earlier size.
BOOL ReadLockDefaultData(HANDLE printer, DriverContext* context)
{
    ContextWorkArea* work = WorkOf(context);
    if (work == nullptr || work->defaultStore == nullptr) return FALSE;
    const std::uint32_t size = GetSettingsStoreSize();
    std::vector<std::uint8_t> image(size, 0);
    // A store written before area 3 grew is shorter: the bytes that are
    // there are taken and the rest of area 3 stays zero.
    const std::uint32_t previousSize = GetDevmodeSize() + GetStoreArea2Size() + kPreviousStoreArea3Size;
    DWORD read = 0;
    if (ReadValue(printer, u"LockDefaultData", REG_BINARY, image.data(), size, &read, nullptr) != ERROR_SUCCESS)
        return FALSE;
    // Any other length is refused and defaultStore is left untouched.
    if (read != size && read != previousSize) return FALSE;
    // Zeroes the tail past what was read; after a full-size read this clears nothing.
    std::memset(image.data() + read, 0, size - read);
    ZeroFontListItems(context, image.data());
    std::memcpy(work->defaultStore, image.data(), size);
    return TRUE;
}

// Writes a copy of defaultStore, so zeroing the font-list items leaves the in-memory store as it
// was.
BOOL WriteLockDefaultData(HANDLE printer, DriverContext* context)
{
    ContextWorkArea* work = WorkOf(context);
    if (work == nullptr || work->defaultStore == nullptr) return FALSE;
    const std::uint32_t size = GetSettingsStoreSize();
    std::vector<std::uint8_t> image(work->defaultStore, work->defaultStore + size);
    ZeroFontListItems(context, image.data());
    return WriteBinary(printer, u"LockDefaultData", image.data(), size) ? TRUE : FALSE;
}

// ---- special functions and the registry -----------------------------------------------------------------

namespace {

// The section of the user-information INI that holds "Function%d", or empty.
std::u16string FindUserInformation(DriverContext* context, std::u16string& file)
{
    const WCHAR* modelFile = GetModelFilePath(context);
    if (modelFile == nullptr || modelFile[0] == 0) return {};
    WCHAR path[MAX_PATH] = {};
    // The model file names the INI path under the printer's section; an empty path or a failed
    // system-root expansion gives an empty result.
    ReadIniString(GetPrinterSectionName(context), u"UserInfomationFile", u"", path, MAX_PATH, modelFile);
    if (path[0] == 0 || !ExpandSystemRootPath(path, MAX_PATH, context)) return {};
    file = path;
    WCHAR choice[32] = {};
    // Common/SectionName picks the section: the current user name, the driver name or the printer
    // section name; any other value gives empty.
    ReadIniString(u"Common", u"SectionName", u"", choice, 32, path);
    if (lstrcmpiW(choice, u"User") == 0) {
        WCHAR user[kUserNameChars] = {};
        DWORD size = kUserNameChars;
        // A failed user-name lookup also gives empty, which turns every later special function
        // off.
        if (!GetUserNameW(user, &size)) return {};
        return user;
    }
    if (lstrcmpiW(choice, u"Driver") == 0) return GetDriverName(context);
    if (lstrcmpiW(choice, u"Printer") == 0) return GetPrinterSectionName(context);
    return {};
}

}  // namespace

// Sets wdmSpecial1 through wdmSpecial1 + 15 from integer keys Function1 to Function16 of the
// chosen INI section; the INI is located once, at the first function whose build feature is on.
void LoadSpecialFunctions(DriverContext* context)
{
    std::u16string file;
    std::u16string section;
    bool located = false;
    bool failed = false;
    for (int n = 1; n <= kSpecialFunctionCount; ++n) {
        const auto item = static_cast<std::uint16_t>(wdmSpecial1 + n - 1);
        // Function n needs build feature n-1, e.g. function 1 uses feature 0; once locating the
        // INI failed, every later function is set to 0 as well.
        if (failed || !IsBuildFeatureOn(static_cast<std::uint32_t>(n - 1))) {
            SetItemValue(context, item, 0);
            continue;
        }
        if (!located) {
            section = FindUserInformation(context, file);
            located = true;
            failed = section.empty();
            if (failed) {
                SetItemValue(context, item, 0);
                continue;
            }
        }
        // A key that is absent reads as the default 0.
        const std::u16string key = NumberedName(u"Function", static_cast<std::uint32_t>(n));
        SetItemValue(context, item,
                     static_cast<std::uint32_t>(ReadIniInt(section.c_str(), key.c_str(), 0, file.c_str())));
    }
}

// Maps the REG_DWORD Enabled value under the current user's settings key: 1 gives 2, 0 gives 1,
// anything else 0. *out stays 0 when the value is absent or of another type or size; FALSE only
// when the key cannot be opened.
BOOL ReadSettingsEnabledValue(std::uint32_t* out)
{
    if (out == nullptr) return FALSE;
    *out = 0;
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_CURRENT_USER, u"SOFTWARE\\VORNA\\DRIVER\\SETTINGS", &key) != ERROR_SUCCESS) return FALSE;
    DWORD type = REG_NONE;
    std::uint8_t bytes[4] = {};
    DWORD size = sizeof(bytes);
    if (RegQueryValueExW(key, u"Enabled", nullptr, &type, bytes, &size) == ERROR_SUCCESS && type == REG_DWORD &&
        size == 4) {
        const std::uint32_t value = ReadLe32(bytes);
        *out = value == 1 ? 2 : value == 0 ? 1 : 0;
    }
    RegCloseKey(key);
    return TRUE;
}

void LoadSettingsEnabledFlag(DriverContext* context)
{
    if (!IsBuildFeatureOn(kFeatureSettingsEnabledFlag)) return;
    std::uint32_t value = 0;
    // The return is ignored: value starts at 0, so wdmSpecial2 gets 0 when the key cannot be
    // opened.
    ReadSettingsEnabledValue(&value);
    SetItemValue(context, wdmSpecial2, value);
}

// context is unused; size bounds the read, and the value's type is not checked.
BOOL ReadHklmValue(const WCHAR* subKey, const WCHAR* valueName, void* out, DWORD size, DriverContext* context)
{
    (void)context;
    if (subKey == nullptr || out == nullptr || size == 0) return FALSE;
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, subKey, &key) != ERROR_SUCCESS) return FALSE;
    DWORD bytes = size;
    const LSTATUS status = RegQueryValueExW(key, valueName, nullptr, nullptr, static_cast<BYTE*>(out), &bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? TRUE : FALSE;
}

// Functions 2 and 8 each count as installed when a 4-byte value under their own HKLM key reads
// non-zero; every other number gives FALSE.
BOOL IsCompanionFunctionInstalled(int function, DriverContext* context)
{
    std::uint8_t bytes[4] = {};
    if (function == 2) {
        return ReadHklmValue(u"Software\\VORNA\\FunctionMix\\JobBinder", u"INSTALL_COUNT", bytes, 4, context) &&
                       ReadLe32(bytes) != 0
                   ? TRUE
                   : FALSE;
    }
    if (function == 8) {
        return ReadHklmValue(u"Software\\VORNA\\FunctionMix\\Preview", u"VERSION", bytes, 4, context) &&
                       ReadLe32(bytes) != 0
                   ? TRUE
                   : FALSE;
    }
    return FALSE;
}

// ---- the printer's default DEVMODE -----------------------------------------------------------------------

BOOL ReadPrinterDefaultDevmode(DriverContext* context)
{
    // Copies the DEVMODE of PRINTER_INFO_2 into the store only when the field read as specVersion
    // is non-zero and its public and private sizes match this driver's; otherwise the store is
    // left as it was.
    if (context == nullptr || context->store == nullptr) return FALSE;
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->printer, 2));
    BOOL copied = FALSE;
    if (info && info->pDevMode) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(info->pDevMode);
        const std::uint16_t specVersion = ReadLe16(bytes + 64);
        const std::uint16_t size = ReadLe16(bytes + kDevmodeSizeField);
        const std::uint16_t extra = ReadLe16(bytes + kDevmodeDriverExtraField);
        if (specVersion != 0 && size == GetPublicDevmodeSize() && extra == GetPrivateDevmodeSize()) {
            std::memcpy(GetStoreBytes(context), bytes, GetDevmodeSize());
            copied = TRUE;
        }
    }
    // info is freed on every path, whether the copy happened or not.
    FreeIfNotNull(info);
    return copied;
}

// TRUE only when the copy happened and the copied DEVMODE has this model and size; when that
// second check fails the store already holds the copy.
BOOL UsePrinterDefaultDevmode(DriverContext* context)
{
    if (!ReadPrinterDefaultDevmode(context)) return FALSE;
    return IsDevmodeSameModelAndSize(GetStoreBytes(context), context);
}

}  // namespace vexl
