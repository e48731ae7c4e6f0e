// Item persistence: the settings items whose descriptors name printer data
// or the settings INI are loaded into a context's store and stored back,
// each by its value type. Also the compound values that pack runs of bit
// items, thin printer-data wrappers and the bidi flags kept in printer data.
// The font lists are in font_lists.h; custom media, lock data, the registry
// reads, the special functions and the stored default DEVMODE in
// printer_extras.h.
#pragma once

#include "common/core/font_records.h"
#include "common/core/modeldb.h"
#include "common/storage/ini.h"
#include "platform/win32.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vexl {

struct DriverContext;

// Where a load pass takes printer-data values from instead of the spooler
// (a print server's configuration): answers a spooler-style status.
struct PrinterDataCallback {
    DWORD (*getValue)(void* state, const WCHAR* valueName, DWORD expectedType, BYTE* data, DWORD size, DWORD* needed);
    void* state;
};

// Areas of a pass; -1 is every area.
inline constexpr std::int32_t kAllAreas = -1;
// Modes and flags of the passes.
inline constexpr std::uint32_t kPassModeByName = 2;        // unclaimed items under their item names
inline constexpr std::uint32_t kPassModeCallback = 0x10;   // printer data from the callback
inline constexpr std::uint32_t kStorePrinterSide = 1;      // printer-side items and custom media
inline constexpr std::uint32_t kStoreCustomFunctions = 4;  // only wdmCustomFunc0..31
inline constexpr std::uint32_t kStoreForce = 0x80000000;   // store unchanged items too

// Settings-module command of the store pass.
inline constexpr std::uint16_t kModuleCommandCopyLocks = 312;

// ---- passes ------------------------------------------------------------------------------------
// The open batches of one store: the printer data of printer and the
// settings INI at iniPath, each begun by the caller when its flag is set.
struct StoreBatches {
    HANDLE printer = nullptr;
    const WCHAR* iniPath = nullptr;
    bool data = false;
    bool ini = false;
};
// Ends a store's batches with nothing slow under the settings mutex: their
// new files are written and flushed before the store's turn, beside other
// stores writing theirs, and in the turn all put in place under one hold of
// the mutex (a load sees all of them or none); a file another store changed
// meanwhile is made again on it first, and written again only when its bytes
// change. One that came in between the turn and the hold is written ahead
// again (the last try writes under the mutex). whileLocked, when given, runs
// once under the mutex before the first files are put in place. FALSE, with
// the last error of the cause, when a batch was not written.
BOOL CommitStoreBatches(DriverContext* context, StoreBatches& batches, void (*whileLocked)(void* state) = nullptr,
                        void* state = nullptr);

// Holds the settings mutex over work that writes printer data, INI files
// and the machine's registry, with nothing slow under it. While the mutex is
// held, the changes of the printer (through this handle), of the named INI
// files and of HKEY_LOCAL_MACHINE are kept in batches, and what the work
// reads of them sees its changes; Commit lets the mutex go and writes the
// batches as CommitStoreBatches does. The files must be named here; a write
// to another file is made at once. A store made while another store of the
// thread holds the mutex joins it: its INI and registry batches stay open
// and are written by the outer store's Commit, and its own Commit answers
// TRUE.
class SettingsMutexStore {
public:
    SettingsMutexStore(DriverContext* context, HANDLE printer, std::initializer_list<const WCHAR*> iniFiles);
    SettingsMutexStore(DriverContext* context, HANDLE printer, const std::vector<std::u16string>& iniFiles);
    // Commits when Commit was not called.
    ~SettingsMutexStore();
    SettingsMutexStore(const SettingsMutexStore&) = delete;
    SettingsMutexStore& operator=(const SettingsMutexStore&) = delete;

    // FALSE, with the last error of the cause, when a batch was not written.
    BOOL Commit();

private:
    void BeginIniBatch(const WCHAR* file);
    void Join();
    BOOL CommitJoined();

    DriverContext* context_;
    HANDLE printer_;
    bool data_ = false;
    bool registry_ = false;                 // the batch of HKEY_LOCAL_MACHINE
    std::vector<std::u16string> iniFiles_;  // those whose batch began
    bool held_ = true;
    SettingsMutexStore* outer_ = nullptr;  // the store this one joined
};
// Passes answer FALSE, with the last error of the cause, when the values
// they gathered could not be written; values they could not gather keep
// the item's current value and are not failures.
BOOL LoadStoredItems(HANDLE printer, std::int32_t area, DriverContext* context);
BOOL LoadItemsOfClass(HANDLE printer, DriverContext* context, std::int32_t area, std::uint32_t mode);
BOOL LoadItemsPass(HANDLE printer, DriverContext* context, std::int32_t area, std::uint32_t mode,
                   const PrinterDataCallback* callback);
BOOL StoreRegularItems(HANDLE printer, DriverContext* context);
BOOL StoreItemsPass(HANDLE printer, DriverContext* context, std::int32_t area, std::uint32_t flags);
BOOL StoreIniItems(HANDLE printer, DriverContext* context);

// ---- single items ------------------------------------------------------------------------------
// Loaders answer 1 when a value was taken, 0 when the item kept its value.
BOOL StoreItem(HANDLE printer, DriverContext* context, SettingItemDescriptor* item, const WCHAR* iniPath);
BOOL StoreItemToPrinterData(HANDLE printer, DriverContext* context, SettingItemDescriptor* item);
// With text, the entry is appended to the section being built instead of the file.
BOOL StoreItemToIni(DriverContext* context, SettingItemDescriptor* item, const WCHAR* iniPath, IniSectionText* text);
BOOL LoadItemFromPrinterData(HANDLE printer, DriverContext* context, SettingItemDescriptor* item, std::uint32_t flags,
                             const PrinterDataCallback* callback);
// With text, the value is looked up in the in-memory INI from *position.
BOOL LoadItemFromIni(DriverContext* context, SettingItemDescriptor* item, const WCHAR* iniPath, const char* text,
                     std::int32_t* position);
BOOL KeepsEmptyIniValue(std::uint16_t itemId);
// One setting read from or written to printer data under its item name (in
// place of its usual value name); FALSE for a setting without a name.
BOOL LoadSettingFromPrinterData(HANDLE printer, DriverContext* context, SettingItemDescriptor* item);
BOOL StoreSettingToPrinterData(HANDLE printer, DriverContext* context, SettingItemDescriptor* item);
// The printer's authentication switches have no value name of their own:
// the device sheet, the settings interface and a settings file's load keep
// them in printer data under their item names, where every pass finds them.
bool IsKeptUnderItemName(std::uint16_t itemId);

// ---- compound values ---------------------------------------------------------------------------
inline constexpr std::uint32_t kCompoundInPrinterData = 2;
BOOL LoadCompoundItem(HANDLE printer, DriverContext* context, SettingItemDescriptor* first, std::uint32_t storage,
                      std::uint32_t typeCode, const WCHAR* valueName, std::uint16_t firstId, std::uint16_t lastId);
BOOL StoreCompoundItem(HANDLE printer, DriverContext* context, SettingItemDescriptor* first, std::uint32_t storage,
                       std::uint32_t typeCode, const WCHAR* valueName);

// ---- the printer's default DEVMODE and printer data ---------------------------------------------------
BOOL ReadHelpFileName(WCHAR* out, int size, DriverContext* context);
BOOL ReadPrinterDataValue(HANDLE printer, void* out, DWORD size, const WCHAR* valueName, DriverContext* context);
BOOL WritePrinterDataBinary(HANDLE printer, const void* data, DWORD size, const WCHAR* valueName,
                            DriverContext* context);
BOOL WritePrinterDataTyped(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* valueName,
                           DriverContext* context);

// ---- bidi flags in printer data ------------------------------------------------------------------------
inline constexpr const WCHAR* kBidiFlagName = u"BidiFlag";
inline constexpr const WCHAR* kBidiFuncName = u"BidiFunc";
inline constexpr DWORD kBidiFlagStored = 1;
BOOL IsBidiConfiguredInPrinterData(DriverContext* context);
BOOL ReadBidiFlag(DriverContext* context, DWORD* flag);
BOOL WriteBidiFlag(DriverContext* context, DWORD flag);
BOOL WriteBidiFunc(DriverContext* context, std::uint8_t bits);
BOOL RewriteBidiFlag(DriverContext* context);

}  // namespace vexl
