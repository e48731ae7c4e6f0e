/*
 * Decides whether the driver asks the printer what it has installed, asks it through a status
 * library loaded at run time, and records the answer. QueryPrinterConfig first checks the
 * print-server gate and the language switch, then calls the replaceable runner (RunBidiQuery by
 * default). The runner loads the library, fills the shared g_bidiLibrary table, opens the printer,
 * checks its model and starts a query whose answer the read functions bring into the context. On
 * success the flags are recorded; on failure the version items are cleared. The g_bidiLibrary
 * entries point into the library, so they are usable only between InitializeBidiLibrary and the
 * FreeLibrary at the end of RunBidiQuery.
 */
#include "common/storage/bidi_config.h"

#include "common/core/appservices.h"
#include "common/core/context.h"
#include "common/core/items.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/core/store.h"
#include "common/core/switches.h"
#include "common/core/textconv.h"
#include "common/storage/bidi_answer.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/install_files.h"
#include "common/storage/printer_extras.h"
#include "common/storage/settings_files.h"

#include <cstring>
#include <string>

namespace vexl {

namespace {

// Entry points of the loaded status library; every query resets it to empty before freeing the
// library, so outside a query its entries are null.
BidiLibraryInterface g_bidiLibrary{};
// QueryPrinterConfig calls whatever this holds; SetBidiQueryRunner replaces it and restores
// RunBidiQuery when given null.
BidiQueryRunner g_queryRunner = RunBidiQuery;

constexpr const WCHAR* kStatusLibraryNt = u"tz4manNT.dll";
constexpr const WCHAR* kStatusLibrary9x = u"tzoman32.dll";
constexpr const WCHAR* kBidiSupportKey = u"bIsBIDISupportForVEXL";
constexpr const WCHAR* kBidiModelCheckKey = u"bIsBIDISupportForVEXLModel";
// The fallback handed to ReadIniInt when the flag key is absent, so HasBidiIniFlag treats a stored
// value of exactly 7 as absent as well.
constexpr int kMissingIniFlag = 7;
// The narrow key under which ReadPrinterDataViaPlugin asks the server for every value.
constexpr const char* kServerDataKey = "PrinterDriverData";

// Settings-interface codes of Windows errors; every other error gives 200.
struct BidiErrorRow {
    DWORD error;
    std::uint32_t code;
};
// MapBidiErrorCode searches this table in order: error 56 gives 201, kBidiErrorTreatedAsDone gives
// 0, and an unlisted error 5 gives kBidiErrorOther.
constexpr BidiErrorRow kBidiErrors[] = {
    {kBidiErrorTreatedAsDone, 0},
    {14, 201},
    {56, 201},
    {10, 202},
};
constexpr std::uint32_t kBidiErrorOther = 200;

// The remote-management library of each build feature that enables it.
struct ServerLibraryRow {
    std::uint32_t feature;
    const WCHAR* flagName;
    const WCHAR* libraryName;
};
// Order matters: FindServerLibrary takes the first row whose feature is on, so the
// remote-management row wins when both features are built in.
constexpr ServerLibraryRow kServerLibraries[] = {
    {kFeatureRemoteManagement, u"QXBIDI_FLG", u"QXBIDISS.dll"},
    {kFeatureServerConfigGate, u"TELVAN_FLG", u"TELVANSV.dll"},
};
// The key under which IsServerLibraryEnabled reads the row's flag value.
constexpr const WCHAR* kServerLibraryKey = u"Software\\VORNA\\Meta Printer Driver";

// Null when neither feature is on; IsServerLibraryEnabled then answers FALSE and
// BuildServerLibraryPath passes an empty name.
const ServerLibraryRow* FindServerLibrary()
{
    for (const ServerLibraryRow& row : kServerLibraries)
        if (IsBuildFeatureOn(row.feature)) return &row;
    return nullptr;
}

const WCHAR* Section(DriverContext* context)
{
    return GetPrinterSectionName(context);
}

// Reads a number from the printer's section of the bidi INI. A path that cannot be built gives the
// fallback, just as a missing key does, so callers cannot tell the two apart.
int ReadBidiIniInt(DriverContext* context, const WCHAR* key, int fallback)
{
    WCHAR path[MAX_PATH];
    if (!GetBidiIniPath(context, path, MAX_PATH)) return fallback;
    return ReadIniInt(Section(context), key, fallback, path);
}

// Formats the value in decimal and widens each ASCII digit to one UTF-16 unit (12 becomes u"12"),
// then writes it under key in the printer's section.
BOOL WriteBidiIniNumber(DriverContext* context, const WCHAR* key, std::uint32_t value)
{
    WCHAR path[MAX_PATH];
    if (!GetBidiIniPath(context, path, MAX_PATH)) return FALSE;
    const std::string digits = std::to_string(value);
    const std::u16string text(digits.begin(), digits.end());
    return WriteIniString(Section(context), key, text.c_str(), path);
}

// All seven entries must be filled; InitializeBidiLibrary treats a library that leaves any one out
// as failed.
bool AllEntriesPresent(const BidiLibraryInterface& table)
{
    return table.open && table.close && table.startQuery && table.openChannel && table.modelName && table.readData &&
           table.channelRequest;
}

// Fills the process-wide table from the library; FALSE (error reported)
// when the library has no initialisation entry or leaves entries out.
BOOL InitializeBidiLibrary(HMODULE library, DriverContext* context)
{
    // The table is cleared first so that a failure never leaves entries of an earlier library
    // behind.
    g_bidiLibrary = {};
    // A build with kFeatureBidiV2 looks up the V2 initialisation export instead.
    const char* entryName = IsBuildFeatureOn(kFeatureBidiV2) ? kBidiInitializeNameV2 : kBidiInitializeName;
    auto initialize =
        reinterpret_cast<BidiInitializeFunction>(reinterpret_cast<void*>(GetProcAddress(library, entryName)));
    if (initialize == nullptr) {
        ReportBidiError(context);
        return FALSE;
    }
    // A partly filled table is wiped. ERROR_PROC_NOT_FOUND is set so that ReportBidiError has an
    // error to map; it is not in kBidiErrors, so it becomes kBidiErrorOther.
    if (!initialize(&g_bidiLibrary) || !AllEntriesPresent(g_bidiLibrary)) {
        g_bidiLibrary = {};
        SetLastError(ERROR_PROC_NOT_FOUND);
        ReportBidiError(context);
        return FALSE;
    }
    return TRUE;
}

const WCHAR* StatusLibraryName(std::uint32_t flags)
{
    // The 9x library is chosen only when the flags allow it and the system is Win9x; every other
    // case loads the NT library.
    return (flags & kBidiQueryAllow9xLibrary) && IsWin9x() ? kStatusLibrary9x : kStatusLibraryNt;
}

// An exact, case-sensitive comparison; both pointers must be non-null and terminated.
bool SameText(const WCHAR* a, const WCHAR* b)
{
    return std::u16string_view(a) == std::u16string_view(b);
}

// Whether the reported model is one the driver accepts: the "Models<n>"
// sections of the model INI list them under the driver's name.
bool IsAcceptedModel(DriverContext* context, const WCHAR* reported, const WCHAR* modelsEntry)
{
    const WCHAR* modelIni = GetModelFilePath(context);
    const bool checkOn = IsBidiModelCheckOn(context) != 0;
    int entries = 0;
    // Reads Models1, Models2 and so on until the first section with no entry under the driver's
    // name, so a gap in the numbering ends the list.
    for (int n = 1;; ++n) {
        const std::string digits = "Models" + std::to_string(n);
        const std::u16string section(digits.begin(), digits.end());
        // ReadIniString returns 0 for a missing entry because the default is empty, which ends the
        // loop.
        WCHAR accepted[kBidiModelNameChars] = {};
        if (ReadIniString(section.c_str(), GetDriverName(context), u"", accepted, kBidiModelNameChars, modelIni) == 0)
            break;
        ++entries;
        if (checkOn && SameText(accepted, reported)) return true;
    }
    // With no Models<n> entries at all, the reported model must equal modelsEntry, unless the
    // model check is off, in which case any model is accepted.
    if (entries > 0) return false;
    return !checkOn || SameText(reported, modelsEntry);
}

// Asks the opened printer; the printer handle stays with the caller.
BOOL QueryOpenedPrinter(HANDLE printer, std::uint32_t flags, DriverContext* context, const WCHAR* modelsEntry)
{
    WCHAR model[kBidiModelNameChars] = {};
    // A failed model-name read fails the query without reporting any error.
    if (!g_bidiLibrary.modelName(printer, 0, model, kBidiModelNameChars)) return FALSE;
    // Terminates a model name that fills the whole buffer.
    model[kBidiModelNameChars - 1] = 0;
    if (!IsAcceptedModel(context, model, modelsEntry)) return FALSE;
    // A versions-only query asks for kBidiMaskVersions alone. A full query asks for kBidiMaskFull,
    // plus custom media when the context wants it: 0x2011C | 0x2000000 = 0x202011C.
    DWORD mask = kBidiMaskFull;
    if (flags & kBidiQueryVersionsOnly)
        mask = kBidiMaskVersions;
    else if (IsBidiCustomMediaWanted(context))
        mask |= kBidiMaskCustomMedia;
    // Carries the table and the printer handle to the read functions; its last field starts null
    // and startQuery fills it through query.query.
    BidiQuery query{&g_bidiLibrary, printer, nullptr};
    DWORD started = 0;
    // A start that fails with kBidiErrorTreatedAsDone still goes on to read the answer; any other
    // failure is reported and ends the query.
    if (!g_bidiLibrary.startQuery(printer, &query.query, mask, &started) && GetLastError() != kBidiErrorTreatedAsDone) {
        ReportBidiError(context);
        return FALSE;
    }
    return (flags & kBidiQueryVersionsOnly) ? ReadPrinterConfigStatus(query, context)
                                            : ReadPrinterConfigFull(query, context);
}

// Empties both version strings so that a failed query shows no versions left over from earlier.
void ClearVersionItems(DriverContext* context)
{
    SetItemString(context, FindItem(context, rdmSystemVersion), u"");
    SetItemString(context, FindItem(context, rdmEmulationVersion), u"");
}

// Swaps the context's section name for another while it lives.
class SectionSwap {
public:
    SectionSwap(DriverContext* context, const WCHAR* section) : work_(context->workArea)
    {
        Section(context);
        // The old name is saved in the single savedSectionName of the work area, so only one swap
        // may be live at a time; a nested swap would overwrite the saved name.
        lstrcpynW(work_->savedSectionName, work_->printerName, kIniSectionChars);
        lstrcpynW(work_->printerName, section, kIniSectionChars);
    }
    // Restores the saved name on every path out of the scope, early returns included.
    ~SectionSwap() { lstrcpynW(work_->printerName, work_->savedSectionName, kIniSectionChars); }
    SectionSwap(const SectionSwap&) = delete;
    SectionSwap& operator=(const SectionSwap&) = delete;

private:
    ContextWorkArea* work_;
};

}  // namespace

// The pointer never changes, but its entries are null except while RunBidiQuery is running.
BidiLibraryInterface* GetBidiLibraryInterface()
{
    return &g_bidiLibrary;
}

// ---- queries ----------------------------------------------------------------------------------------

void SetBidiQueryRunner(BidiQueryRunner runner)
{
    g_queryRunner = runner ? runner : RunBidiQuery;
}

namespace {

// True only when a server feature is built in and the printer is marked as configured from the
// server. QueryPrinterConfig then succeeds and MayAskPrinter answers FALSE, so the printer is
// never asked.
bool IsConfigFromServer(DriverContext* context)
{
    return (IsBuildFeatureOn(kFeatureServerConfigGate) || IsBuildFeatureOn(kFeatureRemoteManagement)) &&
           GetServerConfigState(context) == kServerConfigFromServer;
}

}  // namespace

BOOL MayAskPrinter(DriverContext* context)
{
    if (context == nullptr || context->store == nullptr) return FALSE;
    return !IsConfigFromServer(context) && IsBidiSupported(context) ? TRUE : FALSE;
}

BOOL QueryPrinterConfig(DriverContext* context, PageDesc* page, std::uint32_t flags)
{
    (void)page;  // an interactive refresh does nothing more here
    // A null context or store fails. A server-configured printer succeeds without a query, and a
    // printer whose language section disallows bidi succeeds with the device-info flag off.
    if (context == nullptr || context->store == nullptr) return FALSE;
    if (IsConfigFromServer(context)) return TRUE;
    if (!IsBidiSupported(context)) {
        SetDeviceInfoFlagOff(context);
        return TRUE;
    }
    BOOL result = FALSE;
    // A printer without bidi enabled, or a status library that will not load, leaves result FALSE,
    // and the code below then clears the versions.
    if (IsPrinterBidiEnabled(context) && IsBidiLibraryReady(context, flags)) {
        result = g_queryRunner(nullptr, flags, context);
        if (result) {
            WriteBidiFlag(context, kBidiFlagStored);
            WriteBidiFunc(context, static_cast<std::uint8_t>(GetBidiFuncBits(context)));
            SetDeviceInfoFlagOn(context);
            // When RewriteBidiFlag succeeds the INI section is dropped. Otherwise a printer that
            // is not a connection keeps its settings in the INI.
            if (RewriteBidiFlag(context))
                DeleteBidiIniSection(context);
            else if (!IsPrinterConnection(context))
                SaveBidiIniSettings(context);
        } else {
            SetDeviceInfoFlagOff(context);
        }
    }
    if (!result) ClearVersionItems(context);
    return result;
}

BOOL QueryBidiConfigNow(DriverContext* context)
{
    // Allows the 9x library and sets neither the interactive nor the versions-only flag, so this
    // is a full query.
    return QueryPrinterConfig(context, nullptr, kBidiQueryAllow9xLibrary);
}

BOOL RefreshDeviceInfoNow(DriverContext* context, PageDesc* page)
{
    if (context == nullptr || context->store == nullptr) return FALSE;
    // A refresh the person asked for that fails changes nothing: what the
    // printer told before stays, and so does the state that says it did.
    const auto flag = static_cast<std::uint8_t>(GetItemValue(context, rdmBiDirect));
    // Each version is copied with room for 1024 characters plus the terminator, then trimmed at
    // its first null.
    constexpr int kVersionChars = 1025;
    std::u16string versions[2];
    const std::uint16_t versionItems[2] = {rdmSystemVersion, rdmEmulationVersion};
    for (int i = 0; i < 2; ++i) {
        versions[i].assign(kVersionChars, u'\0');
        GetItemString(context, FindItem(context, versionItems[i]), versions[i].data(), kVersionChars);
        versions[i].resize(std::u16string_view(versions[i].c_str()).size());
    }
    // Only kBidiQueryInteractive is passed, so with the default runner StatusLibraryName picks the
    // NT library and the query is a full one.
    const BOOL refreshed = QueryPrinterConfig(context, page, kBidiQueryInteractive);
    if (!refreshed) {
        SetDeviceInfoFlag(context, flag);
        for (int i = 0; i < 2; ++i) SetItemString(context, FindItem(context, versionItems[i]), versions[i].c_str());
    }
    return refreshed;
}

BOOL EnsureBidiConfig(DriverContext* context, BOOL queryNow)
{
    // Connections, and printers whose INI has no flag, keep their record in printer data; all
    // other printers rely on the INI flag.
    const bool inPrinterData = IsPrinterConnection(context) || !HasBidiIniFlag(context);
    const BOOL recorded = inPrinterData ? IsBidiConfiguredInPrinterData(context) : IsBidiIniFlagSet(context);
    if (recorded) return MarkBidiState(context);
    // When nothing is recorded, the printer is asked now only if queryNow is set; otherwise the
    // device-info flag goes off and the call fails.
    if (queryNow) return QueryBidiConfigNow(context);
    SetDeviceInfoFlagOff(context);
    return FALSE;
}

BOOL MarkBidiState(DriverContext* context)
{
    // The flag follows the language switch, not an answer from the printer.
    SetDeviceInfoFlag(context, IsBidiSupported(context) ? 1 : 0);
    return TRUE;
}

BOOL ApplyStoredBidiConfig(DriverContext* context)
{
    // A null context counts as success.
    if (context == nullptr) return TRUE;
    LoadStoredItems(context->printer, kAllAreas, context);
    // Connections, and printers whose INI flag is not set, stop once the stored items are loaded.
    if (IsPrinterConnection(context) || !IsBidiIniFlagSet(context)) return TRUE;
    LoadBidiIniSettings(context);
    // The section goes only once printer data holds what it kept.
    if (RewriteBidiFlag(context) &&
        StoreItemsPass(context->printer, context, kAreaPrinter, kStoreForce | kStorePrinterSide))
        DeleteBidiIniSection(context);
    return TRUE;
}

BOOL RunBidiQuery(void* reserved, std::uint32_t flags, DriverContext* context)
{
    (void)reserved;
    // A missing Models entry fails before any library is loaded, and no error is reported.
    const WCHAR* modelsEntry = ReadModelsEntry(context);
    if (modelsEntry == nullptr) return FALSE;
    HMODULE library = LoadLibraryW(StatusLibraryName(flags));
    if (library == nullptr) {
        ReportBidiError(context);
        return FALSE;
    }
    BOOL result = FALSE;
    if (InitializeBidiLibrary(library, context)) {
        HANDLE printer = nullptr;
        BOOL supported = FALSE;
        // An open that succeeds but says the printer has no bidi support is reported with whatever
        // GetLastError then holds.
        if (!g_bidiLibrary.open(Section(context), &printer, &supported) || !supported) {
            ReportBidiError(context);
        } else {
            result = QueryOpenedPrinter(printer, flags, context, modelsEntry);
        }
        // A handle is closed even when the open itself failed, as long as one was returned.
        if (printer != nullptr) g_bidiLibrary.close(printer);
    }
    // The table points into the library: it goes with it.
    g_bidiLibrary = {};
    FreeLibrary(library);
    return result;
}

// A missing library fails the query quietly, but the settings interface
// still learns why.
BOOL IsBidiLibraryReady(DriverContext* context, std::uint32_t flags)
{
    // Only checks that the library loads, then frees it at once; its entries are not checked.
    HMODULE library = LoadLibraryW(StatusLibraryName(flags));
    if (library == nullptr) {
        ReportBidiError(context);
        return FALSE;
    }
    FreeLibrary(library);
    return TRUE;
}

// ---- switches -----------------------------------------------------------------------------------------

BOOL IsBidiSupported(DriverContext* context)
{
    return ReadLanguageFlag(context, kBidiSupportKey);
}
BOOL IsBidiModelCheckOn(DriverContext* context)
{
    return ReadLanguageFlag(context, kBidiModelCheckKey);
}

BOOL ReadLanguageFlag(DriverContext* context, const WCHAR* key)
{
    // A null or relative INI path turns the switch off. A missing key reads as 1, so the switch is
    // on unless the language section sets it to another value.
    const WCHAR* iniPath = GetSettingsIniPath(context);
    if (iniPath == nullptr || !IsAbsolutePath(iniPath)) return FALSE;
    return ReadIniInt(CopyLanguageCode(context), key, 1, iniPath) == 1 ? TRUE : FALSE;
}

// ---- errors ----------------------------------------------------------------------------------------------

std::uint32_t MapBidiErrorCode(DWORD error)
{
    for (const BidiErrorRow& row : kBidiErrors)
        if (row.error == error) return row.code;
    return kBidiErrorOther;
}

void ReportBidiError(DriverContext* context)
{
    // GetLastError is read first, before anything else can change it. The mapped code is dropped
    // when the context has no settings-interface record.
    const DWORD error = GetLastError();
    if (context && context->workArea && context->workArea->apiRecord)
        context->workArea->apiRecord->lastError = MapBidiErrorCode(error);
}

// ---- "TZ00C171.ini" -----------------------------------------------------------------------------------------

BOOL GetBidiIniPath(DriverContext* context, WCHAR* out, int size)
{
    // Success means that BuildSettingsDirPath wrote a non-empty path into out, which holds size
    // characters.
    BuildSettingsDirPath(out, size, kBidiIniFileName, context);
    return out != nullptr && size > 0 && out[0] != 0 ? TRUE : FALSE;
}

BOOL LoadBidiIniSettings(DriverContext* context)
{
    WCHAR path[MAX_PATH];
    return GetBidiIniPath(context, path, MAX_PATH) && LoadBidiSettingsFrom(context, path) ? TRUE : FALSE;
}

BOOL LoadBidiSettingsFrom(DriverContext* context, const WCHAR* path)
{
    // Loads the printer items from the given file, then sets the function bits; the result is
    // always TRUE.
    LoadSettingsFile(context->printer, path, kSettingsPrinterItems, context);
    SetBidiFuncBits(context, static_cast<std::uint8_t>(ReadBidiFuncFrom(context, path)));
    return TRUE;
}

std::uint32_t ReadBidiFuncFrom(DriverContext* context, const WCHAR* path)
{
    // Under SectionSwap, Section gives the swapped name, so the bits come from the server
    // printer's section of the fetched file.
    return static_cast<std::uint32_t>(ReadIniInt(Section(context), kBidiFuncName, 0, path));
}

BOOL SaveBidiIniSettings(DriverContext* context)
{
    WCHAR path[MAX_PATH];
    // Saves the items first, then flag 1, the function bits and extended flag 1; the first failure
    // skips the rest.
    if (!GetBidiIniPath(context, path, MAX_PATH) ||
        !SaveSettingsFile(context->printer, path, kSettingsPrinterItems, context))
        return FALSE;
    return WriteBidiIniFlag(context, 1) && WriteBidiIniFunc(context, GetBidiFuncBits(context)) &&
                   WriteBidiExFlag(context, 1)
               ? TRUE
               : FALSE;
}

BOOL DeleteBidiIniSection(DriverContext* context)
{
    WCHAR path[MAX_PATH];
    // When the INI path cannot be built, the call fails and nothing is touched.
    if (!GetBidiIniPath(context, path, MAX_PATH)) return FALSE;
    return WriteIniString(Section(context), nullptr, nullptr, path);
}

BOOL HasBidiIniFlag(DriverContext* context)
{
    return ReadBidiIniInt(context, kBidiFlagName, kMissingIniFlag) != kMissingIniFlag ? TRUE : FALSE;
}

BOOL IsBidiIniFlagSet(DriverContext* context)
{
    // A missing key or a path that cannot be built reads as 0, that is not set; any non-zero value
    // counts as set.
    return ReadBidiIniInt(context, kBidiFlagName, 0) != 0 ? TRUE : FALSE;
}

BOOL WriteBidiIniFlag(DriverContext* context, std::uint32_t value)
{
    return WriteBidiIniNumber(context, kBidiFlagName, value);
}

std::uint32_t ReadBidiIniFunc(DriverContext* context)
{
    return static_cast<std::uint32_t>(ReadBidiIniInt(context, kBidiFuncName, 0));
}

BOOL WriteBidiIniFunc(DriverContext* context, std::uint32_t value)
{
    return WriteBidiIniNumber(context, kBidiFuncName, value);
}

BOOL WriteBidiExFlag(DriverContext* context, std::uint32_t value)
{
    return WriteBidiIniNumber(context, kBidiExFlagName, value);
}

// ---- configuration from a print server -----------------------------------------------------------------------

std::uint32_t GetServerConfigState(DriverContext* context)
{
    // None unless the cached terminal-server state and an enabled server library both hold; the
    // printer-data mark then chooses from-server or local.
    if (!IsTerminalServerCached(context->printer) || !IsServerLibraryEnabled(context)) return kServerConfigNone;
    return ReadServerConnectionMark(context) ? kServerConfigFromServer : kServerConfigLocal;
}

BOOL IsServerLibraryEnabled(DriverContext* context)
{
    const ServerLibraryRow* row = FindServerLibrary();
    if (row == nullptr) return FALSE;
    std::uint8_t flag[4] = {};
    // The flag must be exactly the four bytes 1,0,0,0, a DWORD of 1 on little-endian Windows. Any
    // other value, or a failed read, disables the library.
    if (!ReadHklmValue(kServerLibraryKey, row->flagName, flag, sizeof(flag), context) || flag[0] != 1 || flag[1] ||
        flag[2] || flag[3])
        return FALSE;
    WCHAR path[MAX_PATH];
    // The library file must also exist in the system directory.
    return BuildServerLibraryPath(path, MAX_PATH, context) && FileExists(path) ? TRUE : FALSE;
}

BOOL BuildServerLibraryPath(WCHAR* out, int size, DriverContext* context)
{
    (void)context;
    const ServerLibraryRow* row = FindServerLibrary();
    BuildSystemDirPath(out, size, row ? row->libraryName : u"");
    return out != nullptr && size > 0 && out[0] != 0 ? TRUE : FALSE;
}

BOOL ReadServerConnectionMark(DriverContext* context)
{
    std::uint8_t mark[4] = {};
    // The same four-byte rule as the library flag: only a DWORD of 1 marks a connection to the
    // server.
    return ReadPrinterDataValue(context->printer, mark, sizeof(mark), kServerConnectionName, context) && mark[0] == 1 &&
                   !mark[1] && !mark[2] && !mark[3]
               ? TRUE
               : FALSE;
}

BOOL RefreshBidiFromServerIni(const WCHAR* fetchedIni, const WCHAR* serverPrinterName, DriverContext* context)
{
    if (fetchedIni == nullptr || serverPrinterName == nullptr || context == nullptr) return FALSE;
    // When the fetched INI holds no flag for the server printer, the local section is deleted and
    // that result is returned.
    if (ReadIniInt(serverPrinterName, kBidiFlagName, kMissingIniFlag, fetchedIni) == kMissingIniFlag)
        return DeleteBidiIniSection(context);
    {
        // The fetched INI is keyed by the server printer's name, so loading happens under that
        // name; the block restores the local name before saving.
        SectionSwap swap(context, serverPrinterName);
        LoadBidiSettingsFrom(context, fetchedIni);
    }
    // Saves under the local section; its result does not change the return value.
    SaveBidiIniSettings(context);
    // Marks the refresh in printer data as a DWORD of 1 and in the settings INI as the text "1".
    const std::uint8_t refreshed[4] = {1, 0, 0, 0};
    WritePrinterDataBinary(context->printer, refreshed, sizeof(refreshed), kPresetRefreshName, context);
    const WCHAR* iniPath = GetSettingsIniPath(context);
    if (iniPath != nullptr) WriteIniString(Section(context), kPresetRefreshName, u"1", iniPath);
    return TRUE;
}

DWORD ReadPrinterDataViaPlugin(void* state, const WCHAR* valueName, DWORD expectedType, BYTE* data, DWORD size,
                               DWORD* needed)
{
    // Every call overwrites key and valueName in the record, so one record must not serve two
    // calls at the same time.
    auto* record = static_cast<ServerPrinterDataRecord*>(state);
    if (record == nullptr || !record->sizeEntry || !record->dataEntry || valueName == nullptr || data == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::strncpy(record->key, kServerDataKey, kServerNameBytes - 1);
    record->key[kServerNameBytes - 1] = 0;
    // The value name is converted to narrow text and cut to fit. The server is asked for the size
    // first, and then for the data.
    WideToAnsi(record->valueName, valueName, kServerNameBytes);
    record->valueName[kServerNameBytes - 1] = 0;
    DWORD serverSize = 0;
    if (record->sizeEntry(record->connection, record->serverKind, record->serverPrinter, record->key, record->valueName,
                          &serverSize) != 0)
        return ERROR_FILE_NOT_FOUND;
    // A server size that differs from the caller's buffer, larger or smaller, gives
    // ERROR_INVALID_DATA without reading anything.
    if (serverSize != size) return ERROR_INVALID_DATA;
    if (record->dataEntry(record->connection, record->serverKind, record->serverPrinter, record->key, record->valueName,
                          size, data) != 0)
        return ERROR_FILE_NOT_FOUND;
    // Keeps a local copy. Its result is not checked, so the call still succeeds if the copy fails.
    SetPrinterDataW(record->localPrinter, const_cast<LPWSTR>(valueName), expectedType, data, size);
    if (needed) *needed = size;
    return ERROR_SUCCESS;
}

PrinterDataCallback MakeServerPrinterDataCallback(ServerPrinterDataRecord* record)
{
    // Only the pointer is kept, so the record must outlive the returned callback.
    return PrinterDataCallback{ReadPrinterDataViaPlugin, record};
}

}  // namespace vexl
