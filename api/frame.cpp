// The frame of the settings interface: instances, their record and printer,
// the last-error store, the live-handle registry and the request gates.
#include "api/frame.h"

#include "api/descriptors.h"
#include "api/devmode_delivery.h"
#include "api/item_helpers.h"
#include "api/load_share.h"
#include "api/option_tests.h"
#include "api/versions.h"
#include "common/core/devmode_merge.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_chapters.h"
#include "common/storage/resources.h"
#include "platform/spooler_driver.h"
#include "vexlapi/vexldrv.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

namespace vexl::api {
namespace {

// Used for the conversion buffer in OpenApiInstance and as the lstrcpynW limit in SetUpInstance. A
// name that needs more wide characters makes MultiByteToWideChar fail, and nothing is opened.
constexpr int kPrinterNameChars = 261;  // 260 characters and the terminator
// Each read buffer has one more slot for the terminator, so a value read is at most 260
// characters.
constexpr int kQualityValueChars = 260;
constexpr std::uint32_t kQualityListNameString = 922;
constexpr std::uint32_t kAllCapabilitiesRequest = 0x80000001;
constexpr std::uint32_t kAllCapabilitiesRelease = 0x80000002;

// ---- the live-handle registry ---------------------------------------------------------------

struct HandleRegistry {
    // Every registry function holds this for its whole body, so lookups, inserts and erases from
    // several threads run one at a time.
    std::mutex lock;
    // Maps a handle's address to the kind it was registered as. A handle is live only while its
    // entry exists.
    std::unordered_map<const void*, ApiHandleKind> live;
};

HandleRegistry& Registry()
{
    // Built once on first use; the language serialises that first construction.
    static HandleRegistry registry;
    return registry;
}

// ---- the instance's record --------------------------------------------------------------------

ApiRecord* RecordOf(DriverContext* instance)
{
    // Gives null for a null instance or one without a work area, so callers may pass instances
    // unchecked.
    return instance && instance->workArea ? instance->workArea->apiRecord : nullptr;
}

// Clears the work area's pointer after freeing, so a second call finds no record and returns at
// once.
void FreeApiRecord(DriverContext* instance)
{
    ApiRecord* record = RecordOf(instance);
    if (record == nullptr) return;
    delete[] record->constraintSnapshot;
    delete[] record->savedStore;
    delete record;
    instance->workArea->apiRecord = nullptr;
}

// The record with its constraint snapshot and the saved copy of the store.
// The snapshot has a row for every status the latest version knows, so a
// later change of the version in force never takes a write past it.
bool MakeApiRecord(DriverContext* instance)
{
    // The record is attached before its arrays are allocated. If an allocation below fails,
    // DestroyInstance still reaches the record through the work area and frees what was made.
    auto* record = new (std::nothrow) ApiRecord();
    if (record == nullptr) return false;
    instance->workArea->apiRecord = record;
    const std::uint32_t rows = GetStatusIdLimits(kApiVersionLatest).high;
    // The trailing "()" zeroes every row here and every byte of the saved store.
    record->constraintSnapshot = new (std::nothrow) StatusConstraintRow[rows]();
    const std::uint32_t storeSize = GetSettingsStoreSize();
    record->savedStore = new (std::nothrow) std::uint8_t[storeSize]();
    if (record->constraintSnapshot == nullptr || record->savedStore == nullptr) return false;
    // Set only once both allocations have succeeded.
    record->snapshotRows = rows;
    // The saved store starts as a byte copy of the store as it stands at set-up.
    std::memcpy(record->savedStore, GetStoreBytes(instance), storeSize);
    return true;
}

std::u16string PrinterSectionOf(DriverContext* instance)
{
    const WCHAR* name = GetPrinterSectionName(instance);
    // A null section name becomes an empty section.
    std::u16string section = name ? name : u"";
    SanitizeIniSection(section.data());
    return section;
}

// Quality list 128 is the instance's own: its file is the file of quality
// list 0 with the character before the last "." made "y", and its name the
// UI string 922. A value without a "." past its first character names no
// such file, and nothing is written.
void PrepareQualityList128(DriverContext* instance)
{
    const WCHAR* iniPath = GetSettingsIniPath(instance);
    // Without a settings file there is nothing to read or write.
    if (iniPath == nullptr || iniPath[0] == 0) return;
    const std::u16string section = PrinterSectionOf(instance);
    WCHAR key[kListKeyChars] = {};
    FormatQualityKey(key, 0);
    WCHAR value[kQualityValueChars + 1] = {};
    // Defaults to empty. An empty value has no ".", so the function returns below.
    ReadIniString(section.c_str(), key, u"", value, kQualityValueChars + 1, iniPath);
    std::u16string file = value;
    const std::size_t dot = file.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0) return;
    // For example, "abcd.ini" has its dot at index 4, so index 3 becomes "y", giving "abcy.ini".
    file[dot - 1] = u'y';
    FormatQualityKey(key, 128);
    WriteIniString(section.c_str(), key, file.c_str(), iniPath);
    WCHAR name[kQualityValueChars + 1] = {};
    LoadUiString(instance, kQualityListNameString, name, kQualityValueChars + 1, FALSE);
    // "key" now holds the list-128 key, so the name is stored under that key with "Name" appended.
    const std::u16string nameKey = std::u16string(key) + u"Name";
    WriteIniString(section.c_str(), nameKey.c_str(), name, iniPath);
}

// The interface's own watermark, slot 256, made from slot 0 without text
// when it does not exist yet; the settings are left as they were.
void PrepareWorkingStamp(DriverContext* instance)
{
    if (IsCurrentStampStored(instance)) return;
    PushSettingsSnapshot(instance);
    LoadStampSlot(instance, 0);
    SetItemString(instance, FindItem(instance, wdmWmCharName), u"");
    // The save comes before the pop, while the settings still hold slot 0's watermark with its
    // text cleared.
    SaveStampSlot(instance, kWorkingStampSlot);
    PopSettingsSnapshot(instance, TRUE);
}

// Frees what an instance made: its record and its context, then every
// parked context of the process.
void DestroyInstance(DriverContext* instance)
{
    FreeApiRecord(instance);
    // The record is reached through the instance's work area, so it is freed before the context is
    // released.
    ReleaseDriverContextDefault(instance);
    PurgeContextCache(TRUE);
}

// The spooler routes the two calls into the printer interface library,
// which runs its upgrade check of the printer's stored settings before the
// instance's context is built; the DEVMODE it hands out is not used. A size
// that cannot hold a DEVMODE gets no buffer: the library would write a whole
// DEVMODE into it. When the library cannot answer, the context is built
// from the stored settings as they are.
bool RunUpgradeCheck(HANDLE printer, WCHAR* name)
{
    // A null buffer with mode 0 asks only for the size needed. A failing call returns a negative
    // size, which also falls below sizeof(DEVMODEW).
    const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
    if (size < static_cast<LONG>(sizeof(DEVMODEW))) return true;
    auto* buffer = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]();
    // Only a failed allocation stops the open.
    if (buffer == nullptr) return false;
    // The fill call's result is not checked, and the buffer is freed at once.
    DocumentPropertiesW(nullptr, printer, name, reinterpret_cast<DEVMODEW*>(buffer), nullptr, DM_OUT_BUFFER);
    delete[] buffer;
    return true;
}

bool SetUpInstance(DriverContext* instance, const WCHAR* name)
{
    ResetShiftDefaults(instance);
    // The name is copied first, and cut to 260 characters if longer. Later requests reopen the
    // printer by this copy.
    lstrcpynW(instance->workArea->printerName, name, kPrinterNameChars);
    // Any false return here makes OpenApiInstance destroy the instance, which also frees a partly
    // built record.
    if (!MakeApiRecord(instance)) return false;
    if (EnsureChapterList(instance) == nullptr) return false;
    RecordOf(instance)->chapterIndex = 0;
    PrepareModuleData(instance);
    InitPrivateRuntimeFlags(instance);
    SetOsKindItem(instance);
    PrepareQualityList128(instance);
    PrepareWorkingStamp(instance);
    BindSettingControlEntry(rdmPresetNo, instance);
    // Read once here and kept in the record.
    RecordOf(instance)->loadShareAvailable = RefreshLoadShareAvailability(instance);
    return true;
}

bool IsMainItemGated(std::uint32_t id)
{
    constexpr std::uint32_t kGated[] = {
        VEXLDRV_CAPS_COLOR,      VEXLDRV_CAPS_CMYK_PLANES,   VEXLDRV_CAPS_COLOR_MODES,
        VEXLDRV_CAPS_SATURATION, VEXLDRV_CAPS_COLOR_BALANCE, VEXLDRV_CAPS_COLOR_REVISION,
        VEXLDRV_CAPS_EMF_SPOOL,  VEXLDRV_CAPS_FOLD_TYPES,    VEXLDRV_CAPS_FOLDING,
    };
    // Example: 265 falls in the range 262 to 269 and is gated, while 270 is not. A gated id
    // answers only when its descriptor's main item is offered.
    return std::find(std::begin(kGated), std::end(kGated), id) != std::end(kGated) ||
           (id >= VEXLDRV_CAPS_SATURATION_MAX && id <= VEXLDRV_CAPS_BALANCE_MACRO_NAMES);
}

bool IsTerminalServerGated(std::uint32_t id)
{
    // Covers ids 49 to 53 and 121 to 123. For example, 52 is gated and 54 is not. These answer 0
    // in per-user mode.
    return (id >= VEXLDRV_CAPS_ACTION_MERGE && id <= VEXLDRV_CAPS_ACTION_OVERLAY) ||
           (id >= VEXLDRV_CAPS_ACTION_PAUSE && id <= VEXLDRV_CAPS_ACTION_PRINT_AND_SAVE);
}

}  // namespace

// ---- the live-handle registry ---------------------------------------------------------------

void RegisterApiHandle(const void* handle, ApiHandleKind kind)
{
    // A null handle is never registered.
    if (handle == nullptr) return;
    HandleRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    // Inserts the handle, or overwrites the kind of one already registered.
    registry.live[handle] = kind;
}

void UnregisterApiHandle(const void* handle)
{
    HandleRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    // Erasing a handle that is not registered does nothing.
    registry.live.erase(handle);
}

bool IsLiveApiHandle(const void* handle, ApiHandleKind kind)
{
    if (handle == nullptr) return false;
    HandleRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    const auto found = registry.live.find(handle);
    // The kind must match too: a handle registered as another kind is not live for this one.
    return found != registry.live.end() && found->second == kind;
}

DriverContext* FindLiveInstance(const void* handle)
{
    if (!IsLiveApiHandle(handle, ApiHandleKind::kSettingsInstance)) return nullptr;
    // OpenApiInstance registers the DriverContext pointer itself, so this cast gives back the
    // object that was registered.
    return static_cast<DriverContext*>(const_cast<void*>(handle));
}

// ---- instances -----------------------------------------------------------------------------

DriverContext* OpenApiInstance(const char* printerName)
{
    if (printerName == nullptr || printerName[0] == 0) return nullptr;
    WCHAR name[kPrinterNameChars] = {};
    // Uses the ANSI code page. With -1 as the length, the terminator is converted too.
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printerName, -1, name, kPrinterNameChars) <= 0) return nullptr;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name, &printer, nullptr) || printer == nullptr) return nullptr;
    DriverContext* instance = nullptr;
    if (RunUpgradeCheck(printer, name)) {
        instance = CreateDriverContext(printer, printer, name, kCallerSettingsInterface);
    }
    if (instance != nullptr && (instance->workArea == nullptr || !SetUpInstance(instance, name))) {
        // The handles are cleared first, so the instance no longer holds the printer handle that
        // this function closes itself below.
        instance->printer = instance->secondPrinter = nullptr;
        DestroyInstance(instance);
        instance = nullptr;
    }
    // Each later request opens the printer again by the work area's name.
    if (instance != nullptr) instance->printer = instance->secondPrinter = nullptr;
    ClosePrinter(printer);
    // An instance is registered only here, after set-up succeeded and its handles were cleared.
    // FindLiveInstance therefore never yields a half-built one.
    if (instance != nullptr) RegisterApiHandle(instance, ApiHandleKind::kSettingsInstance);
    return instance;
}

void CloseApiInstance(DriverContext* instance)
{
    // Unknown or already closed handles are ignored, so a second close does nothing.
    if (!IsLiveApiHandle(instance, ApiHandleKind::kSettingsInstance)) return;
    // The handle is unregistered before the memory behind it is freed.
    UnregisterApiHandle(instance);
    DestroyInstance(instance);
}

// ---- last error -------------------------------------------------------------------------------

int SetApiLastError(DriverContext* instance, std::int32_t code)
{
    ApiRecord* record = RecordOf(instance);
    // Under versions before kApiVersionKeepsLastError no error is kept, and the 0 return reports
    // that.
    if (record == nullptr || GetApiVersionInForce() < kApiVersionKeepsLastError) return 0;
    // A negative code is kept as its bit pattern: -1 is stored as 0xFFFFFFFF and read back as -1.
    record->lastError = static_cast<std::uint32_t>(code);
    return 1;
}

std::int32_t GetApiLastError(DriverContext* instance)
{
    ApiRecord* record = RecordOf(instance);
    if (record == nullptr || GetApiVersionInForce() < kApiVersionKeepsLastError) return -1;
    return static_cast<std::int32_t>(record->lastError);
}

// ---- the instance's printer -------------------------------------------------------------------

BOOL OpenInstancePrinter(DriverContext* instance, HANDLE* out, PRINTER_DEFAULTSW* defaults)
{
    if (instance == nullptr || instance->workArea == nullptr || out == nullptr) return FALSE;
    WCHAR* name = instance->workArea->printerName;
    if (name[0] == 0) return FALSE;
    ApiRecord* record = RecordOf(instance);
    // Once the stack of saved pairs is full, the call fails rather than push past it.
    if (record != nullptr && record->printerDepth >= static_cast<std::uint32_t>(kInstancePrinterDepth)) {
        return FALSE;
    }
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name, &printer, defaults) || printer == nullptr) return FALSE;
    if (record != nullptr) {
        // The previous pair is pushed, so nested opens are undone in reverse order.
        HANDLE* saved = record->savedPrinters[record->printerDepth++];
        saved[0] = instance->printer;
        saved[1] = instance->secondPrinter;
    }
    instance->printer = instance->secondPrinter = printer;
    *out = printer;
    return TRUE;
}

void CloseInstancePrinter(DriverContext* instance, HANDLE printer)
{
    if (printer == nullptr) return;
    ClosePrinter(printer);
    // The handle is always closed. The saved pair is restored only when the handle is the
    // instance's current printer, so closing an older handle leaves the stack unchanged.
    if (instance == nullptr || instance->printer != printer) return;
    ApiRecord* record = RecordOf(instance);
    if (record != nullptr && record->printerDepth > 0) {
        const HANDLE* saved = record->savedPrinters[--record->printerDepth];
        instance->printer = saved[0];
        instance->secondPrinter = saved[1];
    } else {
        // With no record, or with the stack empty, both handles are cleared.
        instance->printer = instance->secondPrinter = nullptr;
    }
}

// ---- capability and status gates --------------------------------------------------------------

std::uint32_t GetEnabledStatusBitmap(void* buffer)
{
    const int version = GetApiVersionInForce();
    const std::uint32_t size = version < kApiVersionWideBitmaps ? kIdBitmapNarrowBytes : kIdBitmapBytes;
    // A null buffer is a size query: the size for the version in force is returned without writing
    // anything.
    if (buffer == nullptr) return size;
    auto* bitmap = static_cast<std::uint8_t*>(buffer);
    std::memset(bitmap, 0, size);
    const ApiIdLimits limits = GetStatusIdLimits(version);
    // Both loops stop at size * 8; for example, a 16-byte bitmap stops at id 128.
    const std::uint32_t lastId = size * 8;
    for (std::uint32_t id = 1; id <= limits.low && id <= lastId; ++id) {
        if (IsApiIdEnabled(kApiKindStatus, id)) SetIdBit(bitmap, id);
    }
    // Ids between limits.low and kFirstHighId are never set.
    for (std::uint32_t id = kFirstHighId; id <= limits.high && id <= lastId; ++id) {
        if (IsApiIdEnabled(kApiKindStatus, id)) SetIdBit(bitmap, id);
    }
    return size;
}

std::uint32_t DispatchCapability(DriverContext* instance, std::uint32_t id, void* buffer)
{
    const ApiDescriptor* record = FindCapabilityDescriptor(id);
    // An unknown, disabled or function-less capability answers 0, the "absent" answer.
    if (record == nullptr || !record->enabled || record->capability == nullptr) return 0;
    InstancePrinter printer(instance);
    if (!printer.IsOpen()) {
        SetApiLastError(instance, kApiErrorFailure);
        // -1 cast to u32 gives 0xFFFFFFFF, the "cannot be given" answer. The last error is set to
        // failure.
        return static_cast<std::uint32_t>(-1);
    }
    if (IsMainItemGated(id) && !IsMainItemOffered(instance, record->mainItem)) return 0;
    if (IsTerminalServerGated(id) && IsPerUserMode(instance)) return 0;
    ApiRecord* apiRecord = RecordOf(instance);
    // Failure is preset, so a capability returning -1 leaves failure unless it set its own error.
    // Any other result restores the earlier error, so a successful query leaves the last error
    // unchanged.
    const std::uint32_t kept = apiRecord ? apiRecord->lastError : 0;
    SetApiLastError(instance, kApiErrorFailure);
    const int result = record->capability(instance, id, buffer);
    if (result != -1 && apiRecord) SetApiLastError(instance, static_cast<std::int32_t>(kept));
    return static_cast<std::uint32_t>(result);
}

std::uint32_t GetInstanceCaps(DriverContext* instance, std::uint32_t id, void* buffer)
{
    // The status bitmap and the two all-capabilities ids are answered before the enabled check on
    // capabilities.
    if (id == VEXLDRV_CAPS_ENABLED_STATUSES) return GetEnabledStatusBitmap(buffer);
    if (id == kAllCapabilitiesRequest || id == kAllCapabilitiesRelease) {
        return HandleAllCapabilitiesRequest(instance, id, buffer);
    }
    if (!IsApiIdEnabled(kApiKindCapability, id)) return 0;
    return DispatchCapability(instance, id, buffer);
}

int GetInstanceStatus(DriverContext* instance, std::uint32_t id, void* output, std::uint32_t version)
{
    // A disabled status id returns -1 with the not-enabled error, and the dispatcher is never
    // called.
    if (!IsApiIdEnabled(kApiKindStatus, id)) {
        SetApiLastError(instance, kApiErrorNotEnabled);
        return -1;
    }
    return GetStatusDispatch(instance, id, output, version);
}

int SetInstanceStatus(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t* changed,
                      std::uint32_t mode)
{
    // The same gate as in GetInstanceStatus applies before setting.
    if (!IsApiIdEnabled(kApiKindStatus, id)) {
        SetApiLastError(instance, kApiErrorNotEnabled);
        return -1;
    }
    return SetStatusDispatch(instance, id, input, changed, mode);
}

}  // namespace vexl::api
