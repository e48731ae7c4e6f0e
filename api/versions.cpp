// API versions, identifier limits and the enabled-identifier bitmaps.
#include "api/versions.h"

#include "api/descriptors.h"
#include "common/core/appservices.h"
#include "common/core/context.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/storage/path_text.h"
#include "vexlapi/vexldrv.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <span>

namespace vexl::api {
namespace {

using namespace path_text;

constexpr int kPrinterNameChars = 257;  // 256 characters and the terminator
// Returned by ReadModelIniInt when there is no ini path, and used as GetPrivateProfileIntW's
// default when the key is missing.
constexpr int kNoKey = -1;

// Each row holds the low and high status identifier limits of the API version that is its index,
// read through ClampVersion. Example: version 6 gives 45 and 264.
constexpr std::array<ApiIdLimits, kApiVersionLatest + 1> kStatusIdLimits = {{
    {0, 0},
    {35, 35},
    {35, 35},
    {35, 35},
    {36, 36},
    {36, 36},
    {45, 264},
    {46, 264},
    {47, 264},
    {47, 264},
    {54, 269},
    {56, 269},
    {60, 269},
    {67, 269},
    {72, 269},
    {78, 269},
    {126, 269},
}};

// The same table for capability identifiers. Example: version 10 gives 83 and 282.
constexpr std::array<ApiIdLimits, kApiVersionLatest + 1> kCapabilityIdLimits = {{
    {0, 0},
    {55, 55},
    {56, 56},
    {56, 56},
    {57, 57},
    {57, 57},
    {69, 275},
    {70, 275},
    {71, 275},
    {71, 275},
    {83, 282},
    {86, 282},
    {92, 282},
    {100, 282},
    {117, 282},
    {123, 282},
    {127, 282},
}};

// Ranges of supported identifiers, both ends included.
struct IdRange {
    std::uint32_t first;
    std::uint32_t last;
};
// The gaps, such as 58–59, 68 and 273, are never supported.
constexpr IdRange kSupportedCapabilities[] = {{1, 57}, {60, 67}, {69, 127}, {257, 272}, {274, 282}};
// The gaps 37, 44 and 263 are never supported.
constexpr IdRange kSupportedStatuses[] = {{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}};
// Identifiers that only a feature class brings.
struct FeatureIds {
    std::uint16_t featureClass;
    // A 0 fills an unused slot, and FillSupport skips it.
    std::uint32_t ids[2];
};
constexpr FeatureIds kFeatureCapabilities[] = {
    {1, {VEXLDRV_CAPS_JOB_COMPLETE_NOTICE, VEXLDRV_CAPS_JOB_ERROR_NOTICE}},
    {0, {VEXLDRV_CAPS_AUTHENTICATION_LEVEL, 0}},
};
constexpr FeatureIds kFeatureStatuses[] = {
    {1, {VEXLDRV_STATUS_JOB_COMPLETE_NOTICE, VEXLDRV_STATUS_JOB_ERROR_NOTICE}},
    {0, {VEXLDRV_STATUS_AUTHENTICATION_MODE, 0}},
};

// The process-wide state of the settings interface.
struct ApiStateBlock {
    // The bit for id n sits in byte (n-1)/8 under the mask 0x80>>((n-1)%8). Example: id 9 is byte
    // 1, mask 0x80.
    std::uint8_t capabilityEnabled[kIdBitmapBytes] = {};
    std::uint8_t statusEnabled[kIdBitmapBytes] = {};
    // Holds kApiVersionAtLoad until CheckApiVersion or InitApiVersion stores another version.
    std::atomic<std::int32_t> versionInForce{kApiVersionAtLoad};
    // Both versions are atomics read and written outside bitmapLock.
    std::atomic<std::int32_t> requestedVersion{kApiVersionLatest};
    std::mutex bitmapLock;  // guards the two bitmaps
};

ApiStateBlock& State()
{
    // Built on the first call. C++ makes that first construction thread-safe.
    static ApiStateBlock state;
    return state;
}

int ClampVersion(int version)
{
    // Keeps any version inside 0..kApiVersionLatest, so it can index the limit tables.
    if (version < 0) return 0;
    return version > kApiVersionLatest ? kApiVersionLatest : version;
}

// A stored version: -1 (absent) is 3, anything else negative 0 (no
// identifier exists), above 16 is 16.
int NormaliseStoredVersion(int stored)
{
    // ReadModelIniInt also returns -1 when there is no ini file, so a missing file, a missing key
    // and a stored -1 all end up as the not-stated version.
    if (stored == kNoKey) return kApiVersionNotStated;
    return ClampVersion(stored);
}

bool ToWideName(const char* name, WCHAR* out, int size)
{
    // size counts WCHARs, and the terminator is included. A name that does not fit gives 0, and so
    // false.
    return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name, -1, out, size) > 0;
}

void FillSupport(std::uint8_t* out, std::span<const IdRange> ranges, std::span<const FeatureIds> features)
{
    // The bitmap is cleared first, so only the listed ranges end up set.
    std::memset(out, 0, kIdBitmapBytes);
    for (const IdRange& range : ranges) {
        for (std::uint32_t id = range.first; id <= range.last; ++id) SetIdBit(out, id);
    }
    // The ranges name every id of a class that is on; a class that is off
    // takes its ids out again.
    for (const FeatureIds& feature : features) {
        if (IsFeatureClassOn(nullptr, feature.featureClass, 0)) continue;
        for (std::uint32_t id : feature.ids) {
            // Clears the bit in the same layout that IsApiIdEnabled reads.
            if (id != 0) out[(id - 1) / 8] &= static_cast<std::uint8_t>(~(0x80u >> ((id - 1) % 8)));
        }
    }
}

}  // namespace

// ---- the model's version ---------------------------------------------------------------

BOOL ResolveDriverDirectory(HANDLE printer, WCHAR* out, int size)
{
    if (out == nullptr || size <= 0) return FALSE;
    out[0] = 0;
    if (IsWin9x()) {
        const std::u16string system = SystemDirectory();
        // Both branches end the directory with a backslash, so GetModelIniPath can append the file
        // name directly.
        return !system.empty() && WriteJoined(out, size, {system, u"\\"}) ? TRUE : FALSE;
    }
    // A null printer gives no driver info, and the directory stays empty.
    auto* driver = static_cast<DRIVER_INFO_3W*>(printer ? GetPrinterDriverInfo(printer, 3) : nullptr);
    BOOL resolved = FALSE;
    if (driver && driver->pDriverPath) {
        const Text path = driver->pDriverPath;
        const std::size_t slash = path.rfind(u'\\');
        // Keeps everything up to and including the last backslash of the driver path.
        if (slash != Text::npos) resolved = WriteJoined(out, size, {path.substr(0, slash + 1)}) ? TRUE : FALSE;
    }
    FreeIfNotNull(driver);
    return resolved;
}

BOOL GetModelIniPath(HANDLE printer, WCHAR* out, int size)
{
    if (out == nullptr || size <= 0) return FALSE;
    out[0] = 0;
    DriverContext* database = GetModelDatabase();
    if (database == nullptr || database->modelRecord == nullptr) return FALSE;
    const Text name = View(database->modelRecord->modelIniName);
    if (name.empty()) return FALSE;
    // A name with a drive letter is taken as a whole path and joined to nothing.
    if (name.size() >= 2 && name[1] == u':') return WriteJoinedOrEmpty(out, size, {name}) ? TRUE : FALSE;
    WCHAR directory[MAX_PATH] = {};
    // The result is not checked. On failure the directory stays empty, and the bare name is
    // written.
    ResolveDriverDirectory(printer, directory, MAX_PATH);
    return WriteJoinedOrEmpty(out, size, {View(directory), name}) ? TRUE : FALSE;
}

int ReadModelIniInt(const char* printerName, const WCHAR* section, const WCHAR* key)
{
    if (printerName == nullptr || section == nullptr || key == nullptr) return kNoKey;
    WCHAR name[kPrinterNameChars] = {};
    HANDLE printer = nullptr;
    // A name that cannot be converted or opened leaves printer null. Outside Win9x that yields no
    // driver folder, so the path is the bare ini name.
    if (ToWideName(printerName, name, kPrinterNameChars)) OpenPrinterW(name, &printer, nullptr);
    WCHAR path[MAX_PATH] = {};
    GetModelIniPath(printer, path, MAX_PATH);
    if (printer) ClosePrinter(printer);
    if (path[0] == 0) return kNoKey;
    return static_cast<int>(GetPrivateProfileIntW(section, key, kNoKey, path));
}

int ReadApiVersion(const char* printerName)
{
    return ReadModelIniInt(printerName, u"VEXLAPI", u"VEXLAPIVer");
}

int CheckApiVersion(const char* printerName)
{
    // An empty name returns 0 and leaves both versions unchanged.
    if (printerName == nullptr || printerName[0] == 0) return 0;
    const int version = NormaliseStoredVersion(ReadApiVersion(printerName));
    SetRequestedApiVersion(version);
    // Only the not-stated version or below takes force at once; a higher version waits for
    // InitApiVersion. Example: the file says 10, so 10 is requested and the version in force is
    // unchanged.
    if (version <= kApiVersionNotStated) SetApiVersionInForce(version);
    return version;
}

// ---- the versions ---------------------------------------------------------------------------

int GetApiVersionInForce()
{
    return State().versionInForce.load();
}

int GetRequestedApiVersion()
{
    return State().requestedVersion.load();
}

void SetApiVersionInForce(int version)
{
    State().versionInForce.store(version);
}

void SetRequestedApiVersion(int version)
{
    State().requestedVersion.store(version);
}

int InitApiVersion(int enable, const void* callerRecord)
{
    // Disabled, this returns 0 and leaves the version in force as it was.
    if (enable == 0) return 0;
    int version = GetRequestedApiVersion();
    if (callerRecord != nullptr) {
        std::uint32_t callerVersion = 0;
        // The caller's version is the 32-bit word at byte 4 of its record. memcpy reads it at any
        // alignment.
        std::memcpy(&callerVersion, static_cast<const std::uint8_t*>(callerRecord) + 4, sizeof callerVersion);
        // The lower of the two wins. Example: requested 15 and caller 12 put 12 in force.
        if (callerVersion < static_cast<std::uint32_t>(version)) version = static_cast<int>(callerVersion);
    }
    SetApiVersionInForce(version);
    return 1;
}

// ---- identifier limits ----------------------------------------------------------------------

ApiIdLimits GetStatusIdLimits(int version)
{
    return kStatusIdLimits[ClampVersion(version)];
}

ApiIdLimits GetCapabilityIdLimits(int version)
{
    return kCapabilityIdLimits[ClampVersion(version)];
}

std::uint32_t GetStatusIdLimit(int which)
{
    const ApiIdLimits limits = GetStatusIdLimits(GetApiVersionInForce());
    if (which == kLowIdLimit) return limits.low;
    // Any other selector gives 0 here and 1 for capabilities.
    return which == kHighIdLimit ? limits.high : 0;
}

std::uint32_t GetCapabilityIdLimit(int which)
{
    const ApiIdLimits limits = GetCapabilityIdLimits(GetApiVersionInForce());
    if (which == kLowIdLimit) return limits.low;
    return which == kHighIdLimit ? limits.high : 1;
}

// ---- bitmaps --------------------------------------------------------------------------------

void BuildSupportBitmaps(int kind, std::uint8_t out[kIdBitmapBytes])
{
    if (kind == kApiKindCapability) {
        FillSupport(out, kSupportedCapabilities, kFeatureCapabilities);
    } else {
        FillSupport(out, kSupportedStatuses, kFeatureStatuses);
    }
}

void BuildEnabledIdBitmaps(int version)
{
    // One support buffer is filled for capabilities and then reused for statuses.
    std::uint8_t support[kIdBitmapBytes];
    std::uint8_t capabilities[kIdBitmapBytes] = {};
    std::uint8_t statuses[kIdBitmapBytes] = {};
    BuildSupportBitmaps(kApiKindCapability, support);
    for (const ApiDescriptor& record : CapabilityTable()) {
        const ApiDescriptor* found = FindCapabilityDescriptorForVersion(record.id, version);
        // An id is enabled only when it has a descriptor for this version, that descriptor is
        // enabled, and its support bit is set.
        if (found && found->enabled && IsIdBitSet(support, record.id)) SetIdBit(capabilities, record.id);
    }
    BuildSupportBitmaps(kApiKindStatus, support);
    for (const ApiDescriptor& record : StatusTable()) {
        const ApiDescriptor* found = FindStatusDescriptorForVersion(record.id, version);
        if (found && found->enabled && IsIdBitSet(support, record.id)) SetIdBit(statuses, record.id);
    }
    ApiStateBlock& state = State();
    // Both bitmaps are built outside the lock and swapped in under one lock, so a reader never
    // sees half of a rebuild.
    std::lock_guard lock(state.bitmapLock);
    std::memcpy(state.capabilityEnabled, capabilities, kIdBitmapBytes);
    std::memcpy(state.statusEnabled, statuses, kIdBitmapBytes);
}

std::uint32_t IsApiIdEnabled(int kind, std::uint32_t id)
{
    // Extra capability descriptors count as enabled without a bitmap check or a range check.
    if (kind == kApiKindCapability && FindExtraCapabilityDescriptor(id) != nullptr) return 1;
    if (id < 1 || id > kIdBitmapLastId) return 0;
    ApiStateBlock& state = State();
    std::lock_guard lock(state.bitmapLock);
    const std::uint8_t* bitmap = kind == kApiKindCapability ? state.capabilityEnabled : state.statusEnabled;
    // The masked bit is returned as it is, not 0 or 1. Example: id 1 gives 0x80 when enabled.
    return bitmap[(id - 1) / 8] & (0x80u >> ((id - 1) % 8));
}

void CopyEnabledIdBitmap(int kind, std::uint8_t out[kIdBitmapBytes])
{
    ApiStateBlock& state = State();
    std::lock_guard lock(state.bitmapLock);
    std::memcpy(out, kind == kApiKindCapability ? state.capabilityEnabled : state.statusEnabled, kIdBitmapBytes);
}

}  // namespace vexl::api
