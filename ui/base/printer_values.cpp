// The printer-data values of the interface library.
#include "ui/base/printer_values.h"

#include "common/core/admin_locks.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "common/core/memory.h"
#include "common/core/printer.h"
#include "common/storage/directories.h"
#include "common/storage/font_lists.h"
#include "common/storage/persistence.h"
#include "platform/inifile.h"
#include "platform/spooler.h"

#include <algorithm>
#include <string>

namespace vexl::ui {
namespace {

constexpr const WCHAR* kPrintLogKey = u"Software\\VORNA\\PrintLog";
constexpr const WCHAR* kCustomSetupKey = u"Software\\VORNA\\VexlDrvCustomSetup";
// MaxLogFileSize gets this value only when the registry has none that can be read; an existing
// value is left as it is.
constexpr DWORD kDefaultMaxLogFileSize = 64;
constexpr int kEdFileNameChars = 27;  // 26 characters and the terminator
// SaveDeviceSetup is read into a buffer of this size, but only its first two bytes are compared,
// so a longer stored value that fits still counts when it starts with the number 1.
constexpr DWORD kSaveDeviceSetupBytes = 520;

// A null pointer becomes an empty view, so the helpers below accept a null name or path and work
// on empty text instead.
std::u16string_view View(const WCHAR* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Returns the text after the last backslash, or the whole text when there is none:
// "C:\\drv\\x64\\gr.dll" gives "gr.dll" and "gr.dll" stays "gr.dll".
std::u16string FilePart(const WCHAR* path)
{
    const std::u16string_view text = View(path);
    const std::size_t slash = text.find_last_of(u'\\');
    return std::u16string(slash == std::u16string_view::npos ? text : text.substr(slash + 1));
}

// The value name is copied into a writable string because SetPrinterDataW takes a non-const name
// pointer; data and size pass through unchanged.
DWORD SetData(HANDLE printer, const WCHAR* name, DWORD type, const void* data, DWORD size)
{
    std::u16string valueName(View(name));
    return SetPrinterDataW(printer, valueName.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size);
}

// A text with its terminator counted, or without it.
BOOL WriteText(HANDLE printer, const WCHAR* name, std::u16string_view text, bool terminated)
{
    std::u16string value(text);
    // The byte count is of UTF-16 units: "abc" gives 8 bytes when terminated and 6 when not, and
    // c_str supplies the terminator in either case.
    const DWORD bytes = static_cast<DWORD>((value.size() + (terminated ? 1 : 0)) * sizeof(WCHAR));
    return SetData(printer, name, REG_SZ, value.c_str(), bytes) == ERROR_SUCCESS;
}

// TRUE only when the read succeeds and the stored value is exactly size bytes; a shorter value
// fails the size check, and a longer one fails the read because the buffer is too small.
bool ReadExact(HANDLE printer, const WCHAR* name, void* out, DWORD size)
{
    std::u16string valueName(View(name));
    DWORD type = 0;
    DWORD needed = 0;
    return GetPrinterDataW(printer, valueName.data(), &type, static_cast<LPBYTE>(out), size, &needed) ==
               ERROR_SUCCESS &&
           needed == size;
}

// The text of a printer-data REG_SZ, cut at its terminator.
bool ReadText(HANDLE printer, const WCHAR* name, WCHAR* out, int size)
{
    std::u16string valueName(View(name));
    DWORD type = 0;
    DWORD needed = 0;
    // The read goes into a scratch buffer of size characters, so out is touched only when the
    // whole text fits.
    std::u16string buffer(static_cast<std::size_t>(size), u'\0');
    if (GetPrinterDataW(printer, valueName.data(), &type, reinterpret_cast<LPBYTE>(buffer.data()),
                        static_cast<DWORD>(size * sizeof(WCHAR)), &needed) != ERROR_SUCCESS)
        return false;
    // The text is first cut to the bytes actually returned and then at its first NUL: "Printer"
    // stored with its terminator gives needed = 16, then 8 units, then 7 characters.
    buffer.resize(std::min<std::size_t>(needed / sizeof(WCHAR), buffer.size()));
    buffer.resize(std::u16string_view(buffer.c_str()).size());
    // A text that leaves no room for the terminator in out (7 characters with size 7) is refused
    // rather than cut short.
    if (buffer.size() >= static_cast<std::size_t>(size)) return false;
    buffer.copy(out, buffer.size());
    out[buffer.size()] = 0;
    return true;
}

// Appends n in decimal: ("TTFontTable", 12) gives "TTFontTable12", the names under which table
// pairs are written and deleted.
std::u16string NumberedName(const WCHAR* prefix, std::uint32_t n)
{
    std::u16string name(View(prefix));
    for (const char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
    return name;
}

void EncodeName(const WCHAR* name, std::uint8_t* out)
{
    // The record is zero-filled first, so unused units stay 0 and the written record always has
    // the same length.
    std::fill(out, out + kFontNameBytes, std::uint8_t{0});
    // At most kFontNameBytes / 2 - 1 characters are stored as little-endian 16-bit units, which
    // keeps at least one zero unit as the terminator; longer names are cut.
    for (std::size_t i = 0; i + 1 < kFontNameBytes / sizeof(WCHAR) && name[i] != 0; ++i)
        WriteLe16(out + 2 * i, name[i]);
}

// The callback runs only when the information could be fetched, and a null printer is never
// queried; the block is freed right after, so nothing taken from it may outlive the callback.
template <typename Use> void WithPrinterInfo2(HANDLE printer, Use use)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(printer ? GetPrinterInfo(printer, 2) : nullptr);
    if (info != nullptr) use(*info);
    FreeIfNotNull(info);
}

template <typename Use> void WithDriverInfo3(HANDLE printer, Use use)
{
    auto* info = static_cast<DRIVER_INFO_3W*>(printer ? GetPrinterDriverInfo(printer, 3) : nullptr);
    if (info != nullptr) use(*info);
    FreeIfNotNull(info);
}

// A 2-byte little-endian count; 0 when the value is missing or is not exactly 2 bytes long, which
// callers treat as "no table".
std::uint32_t ReadCount(HANDLE printer, const WCHAR* name)
{
    std::uint8_t bytes[2] = {};
    return ReadExact(printer, name, bytes, 2) ? ReadLe16(bytes) : 0;
}

// With create the key is opened or made; without it, a missing key gives null, as does any other
// failure.
HKEY OpenMachineKey(const WCHAR* path, REGSAM access, bool create)
{
    HKEY key = nullptr;
    const LSTATUS status =
        create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, access, nullptr, &key, nullptr)
               : RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, access, &key);
    return status == ERROR_SUCCESS ? key : nullptr;
}

}  // namespace

BOOL ReadLockBits(HANDLE printer, std::uint8_t* out, std::uint16_t itemId)
{
    // out is cleared before any check, so every FALSE return leaves it at 0.
    if (out != nullptr) *out = 0;
    const WCHAR* name = itemId == kLockBitsDefaultItem ? u"rdmLock000InfoBit"
                        : itemId == kLockBitsColorItem ? u"rdmLock001InfoBit"
                                                       : nullptr;
    if (name == nullptr || out == nullptr) return FALSE;
    // The name is copied into a writable array because GetPrinterDataW takes a non-const name
    // pointer.
    WCHAR valueName[32] = {};
    lstrcpynW(valueName, name, 32);
    BYTE byte = 0;
    DWORD type = 0;
    DWORD needed = 0;
    // Only one byte is read; a longer stored value does not fit the buffer, the read fails and the
    // function answers FALSE.
    if (GetPrinterDataW(printer, valueName, &type, &byte, 1, &needed) != ERROR_SUCCESS) return FALSE;
    *out = byte;
    return TRUE;
}

BOOL ReadHelpFileNameValue(HANDLE printer, WCHAR* out, int size)
{
    if (out == nullptr || size <= 0) return FALSE;
    // out is emptied first so that a failed read never leaves old text in it.
    out[0] = 0;
    WCHAR name[] = u"HelpFileName";
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD bytes = static_cast<DWORD>(size) * sizeof(WCHAR);
    if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(out), bytes, &needed) != ERROR_SUCCESS) {
        out[0] = 0;
        return FALSE;
    }
    // The last character is forced to 0 because a value that fills the buffer need not end in a
    // terminator; TRUE only for non-empty text.
    out[size - 1] = 0;
    return out[0] != 0;
}

// ---- file names and names --------------------------------------------------------------

BOOL WriteDriverGRFileName(HANDLE printer)
{
    BOOL written = FALSE;
    WithDriverInfo3(printer, [&](const DRIVER_INFO_3W& info) {
        // FALSE when the driver information or its path is missing; only the file part is stored,
        // with its terminator.
        if (info.pDriverPath != nullptr)
            written = WriteText(printer, u"DriverGRFileName", FilePart(info.pDriverPath), true);
    });
    return written;
}

BOOL WriteDriverEDFileName(HANDLE printer, DriverContext* context)
{
    const WCHAR* modelIni = GetModelFilePath(context);
    if (modelIni == nullptr) return FALSE;
    WCHAR name[kEdFileNameChars] = {};
    // The empty default means a missing INI key writes an empty DriverEDFileName value rather than
    // failing.
    GetPrivateProfileStringW(u"DriversFileName", u"DriverEDFileName", u"", name, kEdFileNameChars, modelIni);
    return WriteText(printer, u"DriverEDFileName", View(name), true);
}

BOOL WriteDriverFileNames(HANDLE printer, DriverContext* context)
{
    const ModelRecord* record = context != nullptr ? context->modelRecord : nullptr;
    BOOL result = TRUE;
    // Without a model record nothing is written at all.
    if (record == nullptr) return FALSE;
    // An empty or missing name is skipped and leaves result TRUE; each written name ANDs its
    // outcome in, so one failure makes the result FALSE.
    if (record->spoolLibraryName != nullptr && record->spoolLibraryName[0] != 0)
        result &= WriteText(printer, u"SPLUserModePrinterDriver", View(record->spoolLibraryName), false);
    if (record->settingsIniName != nullptr && record->settingsIniName[0] != 0)
        result &= WriteText(printer, u"DriverIniFileName", View(record->settingsIniName), false);
    // The outcomes of these two writes are not part of the result.
    WriteDriverGRFileName(printer);
    WriteDriverEDFileName(printer, context);
    return result;
}

BOOL WriteHelpFileNameValue(HANDLE printer, DriverContext*)
{
    BOOL written = FALSE;
    WithDriverInfo3(printer, [&](const DRIVER_INFO_3W& info) {
        if (info.pHelpFile != nullptr) written = WriteText(printer, u"HelpFileName", FilePart(info.pHelpFile), true);
    });
    return written;
}

BOOL WritePrinterNameValue(HANDLE printer, DriverContext*)
{
    BOOL written = FALSE;
    WithPrinterInfo2(printer, [&](const PRINTER_INFO_2W& info) {
        if (info.pPrinterName != nullptr)
            written = WriteText(printer, u"VEXLPrinterName", View(info.pPrinterName), true);
    });
    return written;
}

BOOL WriteDriverNameValue(HANDLE printer, DriverContext*)
{
    BOOL written = FALSE;
    WithPrinterInfo2(printer, [&](const PRINTER_INFO_2W& info) {
        if (info.pDriverName != nullptr) written = WriteText(printer, u"DriverName", View(info.pDriverName), true);
    });
    return written;
}

BOOL ReadPrinterNameValue(HANDLE printer, WCHAR* buffer, DriverContext* context)
{
    constexpr int kNameChars = 261;
    WCHAR* out = buffer;
    // With a null buffer the work area's printer name is the target.
    if (out == nullptr && context != nullptr && context->workArea != nullptr) out = context->workArea->printerName;
    if (out == nullptr) return FALSE;
    WCHAR name[kNameChars] = {};
    if (!ReadText(printer, u"VEXLPrinterName", name, kNameChars)) return FALSE;
    // All 261 characters are copied, including the zeros after the text, so the target must hold
    // 261 characters.
    std::copy(name, name + kNameChars, out);
    return TRUE;
}

BOOL WritePermissionValue(HANDLE printer, const BYTE* data, DWORD size)
{
    if (data == nullptr) return FALSE;
    // size passes through unchanged, so the caller decides how many bytes of data are stored.
    return SetData(printer, u"Permission", REG_DWORD, data, size) == ERROR_SUCCESS;
}

BOOL WriteLogFileName(BOOL withLogName, DriverContext* context)
{
    // The print-log defaults are ensured on every call, even when withLogName is FALSE, which then
    // answers TRUE without writing a name.
    EnsurePrintLogDefaults(context);
    if (!withLogName || context == nullptr) return TRUE;
    BOOL written = FALSE;
    WithDriverInfo3(context->printer, [&](const DRIVER_INFO_3W& info) {
        if (info.pDriverPath == nullptr) return;
        std::u16string name = FilePart(info.pDriverPath);
        const std::size_t dot = name.find_last_of(u'.');
        // Only the last dot of the file part counts: "gr.dll" becomes "gr.log", "a.b.dll" becomes
        // "a.b.log" and "gr" becomes "gr.log".
        name = (dot == std::u16string::npos ? name : name.substr(0, dot)) + u".log";
        written = WriteText(context->printer, u"LogFileName", name, true);
    });
    return written;
}

// ---- registry -------------------------------------------------------------------------------

BOOL EnsurePrintLogDefaults(DriverContext*)
{
    HKEY key = OpenMachineKey(kPrintLogKey, KEY_QUERY_VALUE | KEY_SET_VALUE, true);
    // A key that cannot be opened or made still answers TRUE, so the defaults never make a caller
    // fail.
    if (key == nullptr) return TRUE;
    WCHAR directory[MAX_PATH] = {};
    DWORD type = 0;
    // The size leaves out the last character, so even a value that fills the buffer keeps a
    // terminating zero.
    DWORD size = sizeof directory - sizeof(WCHAR);
    const LSTATUS read =
        RegQueryValueExW(key, u"LogFileDirectory", nullptr, &type, reinterpret_cast<BYTE*>(directory), &size);
    // A readable, non-empty directory is kept; a missing, unreadable or empty one is replaced.
    if (read != ERROR_SUCCESS || directory[0] == 0) {
        WCHAR path[MAX_PATH] = {};
        BuildWindowsDirPath(path, MAX_PATH, u"temp\\PrintLog");
        // The byte count includes the terminator, and an empty built path writes nothing.
        const DWORD bytes = static_cast<DWORD>((View(path).size() + 1) * sizeof(WCHAR));
        if (path[0] != 0)
            RegSetValueExW(key, u"LogFileDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), bytes);
    }
    DWORD maxSize = 0;
    size = sizeof maxSize;
    // Any read failure, including a missing value, rewrites MaxLogFileSize as a DWORD default.
    if (RegQueryValueExW(key, u"MaxLogFileSize", nullptr, &type, reinterpret_cast<BYTE*>(&maxSize), &size) !=
        ERROR_SUCCESS) {
        const DWORD value = kDefaultMaxLogFileSize;
        RegSetValueExW(key, u"MaxLogFileSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    RegCloseKey(key);
    return TRUE;
}

BOOL WriteDriverRegistryValue(const WCHAR* valueName, const WCHAR* text, DWORD byteSize)
{
    // Null name or text writes nothing; byteSize is stored as given, so the caller decides whether
    // the terminator is counted.
    if (valueName == nullptr || text == nullptr) return FALSE;
    HKEY key = OpenMachineKey(kDriverRegistryKey, KEY_SET_VALUE, true);
    if (key == nullptr) return FALSE;
    const LSTATUS status = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), byteSize);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

BOOL IsSaveDeviceSetupOn(DriverContext*)
{
    // The key is only opened, never made, so a missing key means off.
    HKEY key = OpenMachineKey(kCustomSetupKey, KEY_QUERY_VALUE, false);
    if (key == nullptr) return FALSE;
    std::uint8_t value[kSaveDeviceSetupBytes] = {};
    DWORD type = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegQueryValueExW(key, u"SaveDeviceSetup", nullptr, &type, value, &size);
    RegCloseKey(key);
    // The value must be read successfully and its first two bytes must read 1 as a little-endian
    // number.
    return status == ERROR_SUCCESS && ReadLe16(value) == 1;
}

BOOL HasPrinterDefaultDevmode(HANDLE printer)
{
    BOOL has = FALSE;
    // TRUE only when the printer's information was fetched and it carries a default DEVMODE.
    WithPrinterInfo2(printer, [&](const PRINTER_INFO_2W& info) { has = info.pDevMode != nullptr; });
    return has;
}

// ---- font substitution tables ---------------------------------------------------------

BOOL LoadDefaultFontTable(HANDLE printer, DriverContext* context)
{
    // The old table is freed and the count cleared before anything else, so every later return
    // leaves no pointer to freed memory in the store.
    FreeIfNotNull(GetItemHeapAddress(context, rdmFontTable));
    SetItemHeapAddress(context, rdmFontTable, nullptr);
    SetItemValue(context, rdmFontTableNum, 0);
    // The count comes from printer data: it is capped at what a table may hold.
    const std::uint32_t count = std::min(ReadCount(printer, u"DefFontTableNum"), kMaxFontSubstPairs);
    // A missing or zero count leaves an empty table and still succeeds.
    if (count == 0) return TRUE;
    auto* pairs = static_cast<FontSubstPair*>(AllocZeroed(count * sizeof(FontSubstPair)));
    // On a failed allocation or read the pairs are freed and the store keeps its empty table.
    if (pairs == nullptr || ReadFontSubstTable(printer, pairs, count, kFontsDefaultTable) != 0) {
        FreeIfNotNull(pairs);
        return FALSE;
    }
    // Count and table are set only together, after a full read.
    SetItemValue(context, rdmFontTableNum, count);
    SetItemHeapAddress(context, rdmFontTable, pairs);
    return TRUE;
}

namespace {

// The current table's pairs numbered above its count, left by a longer
// table before it.
void DeleteStalePairs(HANDLE printer, std::uint32_t from, std::uint32_t previous)
{
    // Both ends are included and from > previous deletes nothing: from 4 and previous 5 delete
    // TTFontTable4, DevFontTable4, TTFontTable5 and DevFontTable5.
    for (std::uint32_t n = from; n <= previous; ++n) {
        for (const WCHAR* prefix : {u"TTFontTable", u"DevFontTable"}) {
            std::u16string name = NumberedName(prefix, n);
            DeletePrinterDataW(printer, name.data());
        }
    }
}

BOOL StoreFontLists(HANDLE printer, DriverContext* context, std::uint32_t flags)
{
    // The old count is read before the stores run, because storing rewrites LastFontTableNum.
    const std::uint32_t previous = std::min(ReadCount(printer, u"LastFontTableNum"), kMaxFontSubstPairs);
    // The first failure's error is the one answered.
    DWORD error = ERROR_SUCCESS;
    const auto keep = [&error](BOOL done) {
        // A failure that left no last error is reported as ERROR_WRITE_FAULT.
        if (!done && error == ERROR_SUCCESS) error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    };
    // All four stores run even after an earlier failure; only the first error is kept.
    keep(StoreItemsPass(printer, context, 2, 0));
    keep(StoreDeviceFonts(printer, context, flags));
    keep(StoreOptionFonts(printer, context, flags));
    keep(StoreFontSubstTable(printer, context, flags));
    // Deletes from the new count + 1 up to the old count: an old count of 5 and a new one of 3
    // remove pairs 4 and 5.
    DeleteStalePairs(printer, ReadCount(printer, u"LastFontTableNum") + 1, previous);
    if (error == ERROR_SUCCESS) return TRUE;
    // The kept error is set again as the last error because later calls may have replaced it.
    SetLastError(error);
    return FALSE;
}

}  // namespace

BOOL StoreFontListsIfChanged(HANDLE printer, DriverContext* context)
{
    return StoreFontLists(printer, context, kFontsIfChanged);
}

BOOL StoreFontListsFromModel(HANDLE printer, DriverContext* context)
{
    return StoreFontLists(printer, context, kFontsFromModel);
}

BOOL StoreDefaultFontSubstTable(HANDLE printer, DriverContext* context)
{
    std::uint8_t count[2] = {};
    // An existing 2-byte DefFontTableNum means the printer already has a default table; it is left
    // unchanged and the call succeeds.
    if (ReadExact(printer, u"DefFontTableNum", count, 2)) return TRUE;
    return StoreFontSubstTable(printer, context, kFontsFromModel | kFontsDefaultTable);
}

BOOL WriteFontTables(HANDLE printer, const FontSubstPair* pairs, std::uint32_t count, std::uint32_t flags)
{
    // Null pairs write a table of count 0.
    if (pairs == nullptr) count = 0;
    const bool defaultTable = (flags & kFontsDefaultTable) != 0;
    // The table, its counts and the removal of a longer table's pairs reach
    // the printer file in one atomic write.
    const bool batched = printer && BeginPrinterDataBatch(printer) == ERROR_SUCCESS;
    // Only a current-table write deletes the previous current pairs, from 1 to the stored
    // LastFontTableNum capped at the table limit; default-table pairs are overwritten but never
    // deleted here.
    if (!defaultTable)
        DeleteStalePairs(printer, 1, std::min(ReadCount(printer, u"LastFontTableNum"), kMaxFontSubstPairs));
    std::uint8_t countBytes[2] = {};
    // The count is stored as 2 little-endian bytes, so only its low 16 bits are kept.
    WriteLe16(countBytes, static_cast<std::uint16_t>(count));
    BOOL result = TRUE;
    const auto writeCount = [&](const WCHAR* name) {
        if (SetData(printer, name, REG_BINARY, countBytes, 2) != ERROR_SUCCESS) result = FALSE;
    };
    if (defaultTable) {
        writeCount(u"DefFontTableNum");
    } else {
        writeCount(u"LastFontTableNum");
        // The loaders find the current table by this count.
        writeCount(u"FontTableNum");
    }
    std::uint8_t name[kFontNameBytes];
    // A failed pair write marks the result FALSE but the loop goes on, so the other pairs are
    // still written.
    for (std::uint32_t n = 1; n <= count; ++n) {
        EncodeName(pairs[n - 1].trueTypeFace, name);
        const std::u16string trueType = NumberedName(defaultTable ? u"TTFontDefTable" : u"TTFontTable", n);
        if (SetData(printer, trueType.c_str(), REG_BINARY, name, kFontNameBytes) != ERROR_SUCCESS) result = FALSE;
        EncodeName(pairs[n - 1].deviceFont, name);
        const std::u16string device = NumberedName(defaultTable ? u"DevFontDefTable" : u"DevFontTable", n);
        if (SetData(printer, device.c_str(), REG_BINARY, name, kFontNameBytes) != ERROR_SUCCESS) result = FALSE;
    }
    if (batched && EndPrinterDataBatch(printer) != ERROR_SUCCESS) result = FALSE;
    RemoveReplacedFiles();
    return result;
}

// ---- locks and authentication ------------------------------------------------------------

BOOL ReadAuthenticationModeValue(HANDLE printer, std::uint32_t* value)
{
    if (value == nullptr) return FALSE;
    std::uint8_t bytes[4] = {};
    // The value must be exactly 4 bytes; it is read as little-endian.
    if (!ReadExact(printer, u"AuthenticationMode", bytes, 4)) return FALSE;
    *value = ReadLe32(bytes);
    return TRUE;
}

BOOL WriteLockValues(HANDLE printer, DriverContext* context)
{
    struct LockValue {
        BOOL (*isLocked)(DriverContext*);
        const WCHAR* name;
        std::uint16_t item;
    };
    // Each lock's check runs in this order; both NUP entries use the same check, so they are
    // written together or not at all.
    static constexpr LockValue kLockValues[] = {
        {IsTrayLocked, u"LockTrayData", dmDefaultSource},
        {IsMediaLocked, u"LockMediaData", rdmMediaType},
        {IsPrintTypeLocked, u"LockPrnMethodData", rdmLockPrnMethod},
        {IsColorLocked, u"LockColorData", dmColor},
        {IsNupKindLocked, u"LockNUPPOSTKindData", rdmNUPPOSTKind},
        {IsNupKindLocked, u"LockNUPTypeData", rdmNUPType},
        {IsDuplexLocked, u"LockDuplexTypeData", rdmDuplexType},
    };
    if (context == nullptr) return FALSE;
    for (const LockValue& lock : kLockValues) {
        // A lock that is off leaves its printer-data value as it was.
        if (!lock.isLocked(context)) continue;
        std::uint8_t bytes[4] = {};
        WriteLe32(bytes, GetItemValue(context, lock.item));
        // The item's value is stored as 4 little-endian bytes, and the first failed write ends the
        // call, so later values stay unwritten.
        if (SetData(printer, lock.name, REG_BINARY, bytes, 4) != ERROR_SUCCESS) return FALSE;
    }
    return TRUE;
}

}  // namespace vexl::ui
