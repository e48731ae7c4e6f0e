// The server configuration sync.
#include "ui/install/server_sync.h"

#include "common/core/devmode_services.h"
#include "common/core/file_names.h"
#include "common/core/osinfo.h"
#include "common/core/printer_facts.h"
#include "common/core/store.h"
#include "common/core/textconv.h"
#include "common/storage/bidi_config.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_files.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "ui/install/upgrade_check.h"
#include "ui/services/settings_folder.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexl::ui {
namespace {

constexpr int kPathChars = MAX_PATH;
constexpr const WCHAR* kBidiFetchName = u"TZ00C171.ini";
// The remote folder of the fetched files: the server's shared folder from
// NT 5 on, the Windows folder before.
constexpr const WCHAR* kRemoteFolderNt5 = u"%SystemDrive%\\_vexl\\";
constexpr const WCHAR* kRemoteFolderOld = u"%SystemRoot%\\";
constexpr const WCHAR* kDriverMacro = u"%Driver%";
constexpr const char* kConvertEntryName = "DrvConvertDevMode";
constexpr DWORD kRegFileMode = 1;
constexpr std::uint32_t kProgressDone = 1;
constexpr std::uint32_t kProgressApplied = 2;
// A server's lists are read no further than a printer keeps them.
constexpr int kServerListLimit = 16;
// A user's lists of custom sizes and stamps hold no more than this.
constexpr int kFreeSizeLimit = kFreeSizeSlotCount;
constexpr int kStampLimit = 32;
// Characters a folder name of the printer leaves out.
constexpr std::u16string_view kUnusableNameCharacters = u"\"*/<>?\\|:";

enum ServerEntry : int {
    kRegFileGetSize,
    kRegFileGetData,
    kGetPrinterData,
    kGetPrinterDataSize,
    kDevmodeData,
    kDevmodeSize,
    kSetDevmode,
    kSaveDevmodeClear,
    kGetDataFile,
    kDisconnect,
    kConnect,
    kConnectEx,
    kSaveInformationClear,
    kClientOsType,
    kGetServerType,
};

// One operation with the remote-management library (not stored: sized by
// the build).
struct ServerSyncRecord {
    void* entries[kServerLibraryEntryCount];
    HMODULE library;
    BYTE serverKind;
    bool noConnection;
    WCHAR serverPrinter[kServerPrinterChars];
    char serverPrinterAnsi[kServerPrinterChars];
    BYTE serverInfo[kServerInfoBytes];
    BYTE connectionInfo[kConnectionInfoBytes];
    HANDLE connection;
    OSVERSIONINFOW clientOs;
    char remoteAnsi[kPathChars];
    char localAnsi[kPathChars];
};

template <typename T> T EntryOf(const ServerSyncRecord& record, ServerEntry entry)
{
    return reinterpret_cast<T>(record.entries[entry]);
}

std::u16string_view TextView(const WCHAR* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

std::u16string FileOf(std::u16string_view path)
{
    const std::size_t slash = path.rfind(u'\\');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// A plain file name: not empty, and not a name of dots alone.
bool IsPlainFileName(std::u16string_view name)
{
    return !name.empty() && name.find_first_not_of(u'.') != std::u16string_view::npos &&
           name.find_first_of(kUnusableNameCharacters) == std::u16string_view::npos;
}

std::u16string Decimal(int value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    const std::u16string head(text.substr(0, prefix.size())), wanted(prefix);
    return lstrcmpiW(head.c_str(), wanted.c_str()) == 0;
}

const WCHAR* PrinterNameOf(DriverContext* context)
{
    return GetPrinterSectionName(context);
}

// A value of the server's printer data taken by the load pass, kept until
// the operation has succeeded.
struct TakenValue {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> bytes;
};
struct CollectingRecord {
    ServerPrinterDataRecord server;
    std::vector<TakenValue> taken;
};

DWORD CollectServerValue(void* state, const WCHAR* valueName, DWORD expectedType, BYTE* data, DWORD size,
                         DWORD* needed)
{
    auto* record = static_cast<CollectingRecord*>(state);
    const DWORD result = ReadPrinterDataViaPlugin(&record->server, valueName, expectedType, data, size, needed);
    if (result == ERROR_SUCCESS) record->taken.push_back({valueName, expectedType, std::vector<BYTE>(data, data + size)});
    return result;
}

BOOL WriteProgress(DriverContext* context, const WCHAR* name, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return WritePrinterDataBinary(context->printer, bytes, sizeof(bytes), name, context);
}

std::uint32_t ReadProgress(DriverContext* context, const WCHAR* name)
{
    std::uint8_t bytes[4] = {};
    if (!ReadPrinterDataValue(context->printer, bytes, sizeof(bytes), name, context)) return 0;
    return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
}

// The library loaded for one operation, the server's kind and printer, and
// the connection; the destructor disconnects a connection still open and
// frees the library.
class ServerSession {
public:
    explicit ServerSession(DriverContext* context) : context_(context), record_(new ServerSyncRecord{}) {}
    ~ServerSession()
    {
        Disconnect();
        if (record_->library) FreeLibrary(record_->library);
    }
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    ServerSyncRecord& record() { return *record_; }

    // The library with all fifteen entries.
    bool Load()
    {
        WCHAR path[kPathChars] = {};
        if (!BuildServerLibraryPath(path, kPathChars, context_)) return false;
        record_->library = LoadLibraryW(path);
        if (record_->library == nullptr) return false;
        for (int i = 0; i < kServerLibraryEntryCount; ++i) {
            record_->entries[i] = reinterpret_cast<void*>(GetProcAddress(record_->library, kServerLibraryEntryNames[i]));
            if (record_->entries[i] == nullptr) return false;
        }
        return true;
    }

    // The kind (19 kept as 17 with no connection to make) and the server's
    // printer; true for a kind that serves a configuration.
    bool ReadServerKind()
    {
        const DWORD kind = EntryOf<QXGetServerTypeEntry>(*record_, kGetServerType)(
            PrinterNameOf(context_), kServerPrinterChars * 2, kServerInfoBytes, record_->serverPrinter,
            record_->serverInfo);
        record_->serverPrinter[kServerPrinterChars - 1] = 0;
        record_->noConnection = kind == kServerKindNone;
        record_->serverKind = static_cast<BYTE>(record_->noConnection ? kServerKindConfig : kind);
        WideToAnsi(record_->serverPrinterAnsi, record_->serverPrinter, kServerPrinterChars);
        record_->serverPrinterAnsi[kServerPrinterChars - 1] = 0;
        return (kind == kServerKindConfig || kind == kServerKindConfigAndDevmode || kind == kServerKindNone);
    }

    bool ConnectOnly()
    {
        DWORD reserved = 0;
        return EntryOf<QXPrintConfigConnectExEntry>(*record_, kConnectEx)(record_->serverKind, &record_->connection,
                                                                          record_->connectionInfo,
                                                                          record_->serverInfo, &reserved) == 0 &&
               record_->connection != nullptr;
    }

    bool Connect()
    {
        return ConnectOnly() && EntryOf<QXClientOSTypeEntry>(*record_, kClientOsType)(
                                    record_->connection, record_->serverKind, &record_->clientOs) == 0;
    }

    // True when no connection is open afterwards.
    bool Disconnect()
    {
        if (record_->connection == nullptr) return true;
        const DWORD result = EntryOf<QXPrintConfigDisConnectEntry>(*record_, kDisconnect)(
            record_->connection, record_->connectionInfo, record_->serverKind);
        record_->connection = nullptr;
        return result == 0;
    }

    bool ClearSavedInformation()
    {
        return EntryOf<QXSaveInformationClearEntry>(*record_, kSaveInformationClear)(PrinterNameOf(context_),
                                                                                     record_->serverKind) == 0;
    }

private:
    DriverContext* context_;
    std::unique_ptr<ServerSyncRecord> record_;
};

// The files one fetch made; removed again unless the operation succeeds.
class FetchedCopies {
public:
    ~FetchedCopies()
    {
        if (!kept_)
            for (const std::u16string& path : paths_) ForceDeleteFile(path.c_str());
    }
    void Add(const std::u16string& path) { paths_.push_back(path); }
    void Keep() { kept_ = true; }

private:
    std::vector<std::u16string> paths_;
    bool kept_ = false;
};

// One file from the server into local.
bool FetchServerFile(ServerSession& session, const std::u16string& remote, const std::u16string& local,
                     const std::u16string& fileName, FetchedCopies& copies)
{
    ServerSyncRecord& record = session.record();
    WideToAnsi(record.remoteAnsi, remote.c_str(), kPathChars);
    WideToAnsi(record.localAnsi, local.c_str(), kPathChars);
    record.remoteAnsi[kPathChars - 1] = 0;
    record.localAnsi[kPathChars - 1] = 0;
    const char* printer = StartsWithNoCase(remote, kDriverMacro) ? record.serverPrinterAnsi : nullptr;
    DWORD size = 0;
    if (EntryOf<QXRegFileGetSizeEntry>(record, kRegFileGetSize)(record.connection, record.serverKind,
                                                                record.remoteAnsi, kRegFileMode, printer, &size) != 0)
        return false;
    if (size != 0) {
        copies.Add(local);
        return EntryOf<QXGetDataFileEntry>(record, kGetDataFile)(record.connection, record.serverKind,
                                                                 record.remoteAnsi, record.localAnsi, 0, 0, size) == 0;
    }
    if (lstrcmpiW(fileName.c_str(), kBidiFetchName) != 0) return true;
    // The server keeps no flags of its printer yet: an empty local file.
    ForceDeleteFile(local.c_str());
    HANDLE file = CreateFileW(local.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    copies.Add(local);
    return true;
}

std::u16string RemoteFolder(const ServerSyncRecord& record)
{
    return record.clientOs.dwMajorVersion >= 5 ? kRemoteFolderNt5 : kRemoteFolderOld;
}

std::u16string SettingsIniName(DriverContext* context)
{
    return FileOf(TextView(GetSettingsIniPath(context)));
}

std::u16string CopyFolder(DriverContext* context)
{
    WCHAR folder[kPathChars] = {};
    return BuildServerCopyFolder(context, folder) ? std::u16string(folder) : std::u16string();
}

// The preset and quality files the copied settings INI lists for the
// server's printer; a value without a folder ends the lists.
bool FetchListedFiles(ServerSession& session, const std::u16string& copiedIni, const std::u16string& folder,
                      FetchedCopies& copies)
{
    const WCHAR* section = session.record().serverPrinter;
    const struct {
        const WCHAR* countKey;
        const WCHAR* entryKey;
    } lists[] = {{u"Count", u"PresetList"}, {u"QualityCount", u"QualityList"}};
    for (const auto& list : lists) {
        int count = ReadIniInt(section, list.countKey, 0, copiedIni.c_str());
        if (count > kServerListLimit) count = kServerListLimit;
        for (int n = 0; n < count; ++n) {
            WCHAR remote[kPathChars] = {};
            ReadIniString(section, (list.entryKey + Decimal(n)).c_str(), u"", remote, kPathChars, copiedIni.c_str());
            if (TextView(remote).find(u'\\') == std::u16string_view::npos) return true;
            const std::u16string name = FileOf(remote);
            if (!IsPlainFileName(name) ||
                !FetchServerFile(session, remote, folder + u"\\" + name, name, copies))
                return false;
        }
    }
    return true;
}

bool FetchServerFiles(ServerSession& session, DriverContext* context, FetchedCopies& copies)
{
    const std::u16string folder = CopyFolder(context);
    if (folder.empty() || !CreateDataFolderForContext(context) || !CreateFolder(folder.c_str())) return false;
    const std::u16string remoteFolder = RemoteFolder(session.record());
    // The local paths are the folder the copies are read back from.
    const std::u16string bidiLocal = folder + u"\\" + kBidiFetchName;
    if (!FetchServerFile(session, remoteFolder + kBidiFetchName, bidiLocal, kBidiFetchName, copies)) return false;
    const std::u16string iniName = SettingsIniName(context);
    if (!IsPlainFileName(iniName)) return false;
    const std::u16string copiedIni = folder + u"\\" + iniName;
    return FetchServerFile(session, remoteFolder + iniName, copiedIni, iniName, copies) &&
           FetchListedFiles(session, copiedIni, folder, copies);
}

// The server printer's printer-data settings through the load pass; kept
// aside in taken until the operation succeeds.
void LoadServerPrinterItems(ServerSession& session, DriverContext* context, CollectingRecord& collected)
{
    ServerSyncRecord& record = session.record();
    collected.server.sizeEntry = EntryOf<ServerDataSizeEntry>(record, kGetPrinterDataSize);
    collected.server.dataEntry = EntryOf<ServerDataReadEntry>(record, kGetPrinterData);
    collected.server.connection = record.connection;
    collected.server.serverKind = record.serverKind;
    collected.server.serverPrinter = record.serverPrinter;
    collected.server.localPrinter = nullptr;
    const PrinterDataCallback callback{CollectServerValue, &collected};
    LoadItemsPass(context->printer, context, kAreaPrinter, kPassModeCallback, &callback);
}

// What a successful fetch leaves: the server's printer data, the preset
// refresh mark and the copied INI's progress key.
void TakeServerPrinterItems(DriverContext* context, const CollectingRecord& collected)
{
    for (const TakenValue& value : collected.taken) {
        std::u16string name = value.name;
        SetPrinterDataW(context->printer, name.data(), value.type, const_cast<BYTE*>(value.bytes.data()),
                        static_cast<DWORD>(value.bytes.size()));
    }
    WriteProgress(context, kPresetRefreshName, 1);
    if (const WCHAR* ini = GetSettingsIniPath(context)) WriteIniString(PrinterNameOf(context), kPresetRefreshName, u"1", ini);
}

// The path of this interface library: the printer driver's configuration
// file as the spooler keeps it, else the companion library's name with its
// seventh character '3' in the driver directory.
std::u16string InterfaceLibraryPath(DriverContext* context)
{
    DWORD needed = 0;
    GetPrinterDriverW(context->printer, nullptr, 3, nullptr, 0, &needed);
    if (needed != 0) {
        std::vector<BYTE> block(needed);
        if (GetPrinterDriverW(context->printer, nullptr, 3, block.data(), needed, &needed)) {
            const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(block.data());
            if (driver->pConfigFile != nullptr && IsAbsolutePath(driver->pConfigFile)) return driver->pConfigFile;
        }
    }
    const WCHAR* companion = context->modelRecord ? context->modelRecord->companionLibrary1 : nullptr;
    std::u16string name = companion ? companion : u"";
    if (name.size() < 7) return {};
    name[6] = u'3';
    WCHAR path[kPathChars] = {};
    BuildDriverDirPath(path, kPathChars, name.c_str(), context->printer);
    return path;
}

bool FetchServerConfiguration(DriverContext* context)
{
    ServerSession session(context);
    if (!session.Load() || !session.ReadServerKind()) return false;
    ServerSyncRecord& record = session.record();
    if (!session.ClearSavedInformation() || record.noConnection) return false;
    if (!session.Connect()) return false;
    FetchedCopies copies;
    CollectingRecord collected{};
    PushSettingsSnapshot(context);
    bool done = FetchServerFiles(session, context, copies);
    if (done) LoadServerPrinterItems(session, context, collected);
    done = session.Disconnect() && done;
    const std::u16string library = InterfaceLibraryPath(context);
    done = done && !library.empty() &&
           EntryOf<QXSetDevmodeEntry>(record, kSetDevmode)(record.serverKind, PrinterNameOf(context), library.c_str(),
                                                          kConvertEntryName, 0, 0) == 0;
    PopSettingsSnapshot(context, done ? FALSE : TRUE);
    if (!done) return false;
    copies.Keep();
    TakeServerPrinterItems(context, collected);
    const std::u16string copiedIni = CopyFolder(context) + u"\\" + SettingsIniName(context);
    WriteIniString(kServerFlagSection, kServerFlagKey, u"1", copiedIni.c_str());
    return true;
}

// ---- the merge at sheet start ---------------------------------------------------------------

constexpr const WCHAR* kFreeSizeKeys[] = {u"wdmFreeSizeName", u"wdmFreeSizeWidth", u"wdmFreeSizeLength",
                                          u"wdmFreeSizeTray", u"wdmFreeSizeOrient"};
constexpr const WCHAR* kStampKeys[] = {
    u"rdmWmKind",      u"wdmWmOpaque",     u"wdmWmUnit",      u"wdmWmDensity",  u"wdmWmEffect",
    u"wdmWmPosi",      u"wdmWmPosiTile",   u"wdmWmPage",      u"wdmWmStartPage", u"wdmWmEndPage",
    u"wdmWmAngle",     u"rdmWmID",         u"wdmWmFontName",  u"wdmWmFontPoint", u"wdmWmColor",
    u"wdmWmColorR",    u"wdmWmColorG",     u"wdmWmColorB",    u"wdmWmFontStyle", u"wdmWmFontScale",
    u"wdmWmChar",      u"wdmWmImage",      u"wdmWmCharName",  u"wdmWmImageName", u"wdmWmFont",
    u"wdmWMPrinterStamp2PlanePrint",       u"wdmWMFuncSelectOrder"};

// The shared settings INI of the printer, whose copy every user's own
// settings INI starts from.
std::u16string SharedSettingsIni(DriverContext* context)
{
    WCHAR shared[kPathChars] = {};
    if (GetSettingsDirectory(shared, kPathChars, context) <= 0) return {};
    return std::u16string(shared) + u"\\" + SettingsIniName(context);
}

bool IsSharedSettingsIni(DriverContext* context, const WCHAR* ini)
{
    const std::u16string shared = SharedSettingsIni(context);
    return !shared.empty() && lstrcmpiW(ini, shared.c_str()) == 0;
}

// A stored slot of a list (a custom size or a stamp) as the INI holds it:
// its RstVersion and its keys, in order.
using SlotValues = std::vector<std::u16string>;

template <std::size_t N>
SlotValues ReadSlot(const std::u16string& section, const WCHAR* const (&keys)[N], const WCHAR* ini)
{
    SlotValues values;
    WCHAR value[kPathChars] = {};
    ReadIniString(section.c_str(), u"RstVersion", u"", value, kPathChars, ini);
    values.emplace_back(value);
    for (const WCHAR* key : keys) {
        value[0] = 0;
        ReadIniString(section.c_str(), key, u"", value, kPathChars, ini);
        values.emplace_back(value);
    }
    return values;
}

template <std::size_t N>
void WriteSlot(const std::u16string& section, const WCHAR* const (&keys)[N], const SlotValues& values,
               const WCHAR* ini)
{
    if (!values[0].empty()) WriteIniString(section.c_str(), u"RstVersion", values[0].c_str(), ini);
    for (std::size_t i = 0; i < N; ++i) WriteIniString(section.c_str(), keys[i], values[i + 1].c_str(), ini);
}

// The server's slots of one list merged into the user's. A slot the user
// made or changed (one the shared settings INI, where his copy started,
// does not hold as he does) stays as it is and where it is; a slot of his
// that he left as it came takes the server's. A server slot that finds no
// such place is added after the user's, unless he holds it already.
template <std::size_t N>
void MergeSlots(DriverContext* context, const std::u16string& from, const WCHAR* to, const WCHAR* countKey,
                std::u16string (*sectionOf)(int, DriverContext*), const WCHAR* const (&keys)[N], int limit)
{
    const std::u16string language = CopyLanguageCode(context) ? CopyLanguageCode(context) : u"";
    const std::u16string shared = SharedSettingsIni(context);
    const auto countIn = [&](const WCHAR* ini) {
        return std::clamp(ReadIniInt(language.c_str(), countKey, 0, ini), 0, limit);
    };
    const int sharedCount = countIn(shared.c_str());
    std::vector<SlotValues> slots;
    std::vector<bool> usersOwn;
    const int userCount = countIn(to);
    const int serverCount = countIn(from.c_str());
    for (int slot = 0; slot < userCount; ++slot) {
        const std::u16string section = sectionOf(slot, context);
        slots.push_back(ReadSlot(section, keys, to));
        usersOwn.push_back(slot >= sharedCount || slots.back() != ReadSlot(section, keys, shared.c_str()));
    }
    for (int slot = 0; slot < serverCount; ++slot) {
        const SlotValues server = ReadSlot(sectionOf(slot, context), keys, from.c_str());
        const auto place = static_cast<std::size_t>(slot);
        if (place < slots.size() && !usersOwn[place])
            slots[place] = server;
        else if (std::find(slots.begin(), slots.end(), server) == slots.end() && static_cast<int>(slots.size()) < limit)
            slots.push_back(server);
    }
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
        WriteSlot(sectionOf(static_cast<int>(slot), context), keys, slots[slot], to);
    WriteIniString(language.c_str(), countKey, Decimal(static_cast<int>(slots.size())).c_str(), to);
}

bool SameNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           (a.empty() || lstrcmpiW(std::u16string(a).c_str(), std::u16string(b).c_str()) == 0);
}

// A file's bytes; nothing when it cannot be read.
std::optional<std::string> FileBytes(const std::u16string& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char block[4096];
    DWORD read = 0;
    while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) bytes.append(block, read);
    CloseHandle(file);
    return bytes;
}

// One entry of a stored list (presets or quality lists).
struct ListEntry {
    std::u16string path, name, comment;
    int serverIndex = -1;  // the server's entry it came from, -1 for the user's own
};

struct ListKeys {
    const WCHAR* countKey;
    const WCHAR* entryKey;
    bool withComment;
};

std::vector<ListEntry> ReadList(const WCHAR* section, const ListKeys& list, const WCHAR* ini)
{
    std::vector<ListEntry> entries;
    const int count = std::clamp(ReadIniInt(section, list.countKey, 0, ini), 0, kServerListLimit);
    for (int n = 0; n < count; ++n) {
        const std::u16string key = list.entryKey + Decimal(n);
        ListEntry entry;
        for (auto [suffix, text] : {std::pair{u"", &entry.path}, std::pair{u"Name", &entry.name},
                                    std::pair{u"Comment", &entry.comment}}) {
            WCHAR value[kPathChars] = {};
            if (*suffix == 0 || std::u16string_view(suffix) != u"Comment" || list.withComment)
                ReadIniString(section, (key + suffix).c_str(), u"", value, kPathChars, ini);
            *text = value;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Whether the user made the entry or changed it: the file is none an
// earlier merge stored for him, and the shared settings INI lists no file
// of its name with its name and comment, or the file's content is no longer
// the one his copy started with.
bool IsUsersOwnEntry(const ListEntry& entry, const std::vector<ListEntry>& sharedList)
{
    // A file an earlier merge stored for him is the server's.
    if (ReadIniInt(kServerFlagSection, kServerFlagKey, 0, entry.path.c_str()) == static_cast<int>(kProgressApplied))
        return false;
    for (const ListEntry& shared : sharedList) {
        if (!SameNoCase(FileOf(entry.path), FileOf(shared.path))) continue;
        return entry.name != shared.name || entry.comment != shared.comment ||
               FileBytes(entry.path) != FileBytes(shared.path);
    }
    return true;
}

// The entries of one list the user made or changed.
std::vector<ListEntry> UsersOwnEntries(DriverContext* context, const WCHAR* ini, const ListKeys& list)
{
    const WCHAR* section = PrinterNameOf(context);
    const std::vector<ListEntry> sharedList = ReadList(section, list, SharedSettingsIni(context).c_str());
    std::vector<ListEntry> own;
    for (ListEntry& entry : ReadList(section, list, ini))
        if (IsUsersOwnEntry(entry, sharedList)) own.push_back(std::move(entry));
    return own;
}

bool IsTakenPath(const std::vector<std::u16string>& taken, const std::u16string& path)
{
    return std::any_of(taken.begin(), taken.end(), [&](const std::u16string& other) { return SameNoCase(other, path); });
}

// The server's list of one kind merged into the user's list of the
// printer's section, the server's files going into the user's own preset
// folder: the shared settings directory, whose files every user's copy is
// compared with, never changes. The server's entries come first; every
// entry the user made or changed (own) stays. A server file whose path is
// taken already (by a file of the user's or another server file) gets a
// free user preset name instead. Answers the server entries taken, with
// their rows.
std::vector<std::pair<int, int>> MergeServerList(DriverContext* context, const std::u16string& from,
                                                 const WCHAR* serverSection, const WCHAR* to, const ListKeys& list,
                                                 const std::vector<ListEntry>& own, std::vector<std::u16string>& taken)
{
    const WCHAR* section = PrinterNameOf(context);
    const std::u16string folder = PresetFolder(context);
    std::vector<ListEntry> merged;
    const std::vector<ListEntry> server = ReadList(serverSection, list, from.c_str());
    for (std::size_t n = 0; n < server.size() && merged.size() + own.size() < kServerListLimit; ++n) {
        ListEntry entry = server[n];
        entry.path = folder + u"\\" + FileOf(entry.path);
        entry.serverIndex = static_cast<int>(n);
        if (IsTakenPath(taken, entry.path)) {
            WCHAR fresh[kPathChars] = {};
            if (!MakeNewPresetFileNameBesides(context, fresh, taken)) continue;
            entry.path = fresh;
        }
        taken.push_back(entry.path);
        merged.push_back(std::move(entry));
    }
    merged.insert(merged.end(), own.begin(), own.end());
    std::vector<std::pair<int, int>> rows;
    for (std::size_t row = 0; row < merged.size(); ++row) {
        const ListEntry& entry = merged[row];
        const std::u16string key = list.entryKey + Decimal(static_cast<int>(row));
        WriteIniString(section, key.c_str(), entry.path.c_str(), to);
        WriteIniString(section, (key + u"Name").c_str(), entry.name.c_str(), to);
        if (list.withComment) WriteIniString(section, (key + u"Comment").c_str(), entry.comment.c_str(), to);
        if (entry.serverIndex >= 0) rows.emplace_back(entry.serverIndex, static_cast<int>(row));
    }
    WriteIniString(section, list.countKey, Decimal(static_cast<int>(merged.size())).c_str(), to);
    return rows;
}

// Each server file taken into the list, loaded from the local copies under
// the server printer's section and stored into its row.
void StoreServerFiles(DriverContext* context, const std::u16string& folder, const std::u16string& copiedIni,
                      const WCHAR* serverSection, const std::vector<std::pair<int, int>>& presets,
                      const std::vector<std::pair<int, int>>& qualityLists)
{
    PushSettingsSnapshot(context);
    for (const bool preset : {true, false}) {
        for (const auto& [serverIndex, row] : preset ? presets : qualityLists) {
            const std::u16string serverKey = (preset ? u"PresetList" : u"QualityList") + Decimal(serverIndex);
            WCHAR remote[kPathChars] = {};
            ReadIniString(serverSection, serverKey.c_str(), u"", remote, kPathChars, copiedIni.c_str());
            const std::u16string name = FileOf(remote);
            if (!IsPlainFileName(name)) continue;
            const std::u16string local = folder + u"\\" + name;
            {
                PrinterSectionSwap swap(context, serverSection);
                LoadSettingsFile(context->printer, local.c_str(),
                                 preset ? kSettingsPresetCarrier | kSettingsPreset : kSettingsQualityList, context);
            }
            WCHAR path[kPathChars] = {};
            const std::u16string key = (preset ? u"PresetList" : u"QualityList") + Decimal(row);
            ReadIniString(PrinterNameOf(context), key.c_str(), u"", path, kPathChars, GetSettingsIniPath(context));
            const BOOL stored = preset ? SavePresetFileForSlot(context, row)
                                       : SaveSettingsFile(context->printer, path, kSettingsQualityList, context);
            // The file is marked as the server's, so that a later merge
            // takes it for the server's and not for one the user made.
            if (stored) WriteIniString(kServerFlagSection, kServerFlagKey, Decimal(kProgressApplied).c_str(), path);
        }
    }
    PopSettingsSnapshot(context, TRUE);
}

// Whether the server's configuration went into this user's own settings
// INI: the mark stands in the printer's section of that INI and stays
// through every later refresh of his copy (a driver update restamps it),
// so his lists are merged once. A copy made afresh from the shared INI,
// which is never marked, is merged again.
bool IsMergedForUser(DriverContext* context)
{
    const WCHAR* ini = GetSettingsIniPath(context);
    return ini != nullptr &&
           ReadIniInt(PrinterNameOf(context), kServerIniProgressName, 0, ini) == static_cast<int>(kProgressApplied);
}

void WriteMergedMark(DriverContext* context, const WCHAR* value)
{
    const WCHAR* ini = GetSettingsIniPath(context);
    // The shared INI is never marked: each user's copy starts from it.
    if (ini == nullptr || IsSharedSettingsIni(context, ini)) return;
    WriteIniString(PrinterNameOf(context), kServerIniProgressName, value, ini);
}

void MarkMergedForUser(DriverContext* context)
{
    WriteMergedMark(context, Decimal(kProgressApplied).c_str());
}

// The fetched configuration is merged once for every user: the printer's
// progress says it was fetched (and maybe merged for another user already),
// the user's own settings INI says whether it went into this user's lists.
bool IsSheetStartSyncDue(DriverContext* context)
{
    std::uint16_t kind = kRefreshNone;
    if (!DecideUserSettingsRefresh(context->printer, &kind, nullptr)) return false;
    if (kind != kRefreshNone && !(kind == kRefreshCopy && CheckPrinterUpgradeEx(context->printer, 0, nullptr) == 1))
        return false;
    if (GetServerConfigState(context) != kServerConfigFromServer) return false;
    const std::uint32_t progress = ReadProgress(context, kServerIniProgressName);
    return (progress == kProgressDone || progress == kProgressApplied) && !IsMergedForUser(context);
}

}  // namespace

BOOL BuildServerCopyFolder(DriverContext* context, WCHAR* out)
{
    if (context == nullptr || out == nullptr) return FALSE;
    out[0] = 0;
    std::u16string name;
    for (WCHAR c : TextView(PrinterNameOf(context)))
        if (kUnusableNameCharacters.find(c) == std::u16string_view::npos) name.push_back(c);
    WCHAR directory[kPathChars] = {};
    if (!IsPlainFileName(name) || GetSettingsDirectory(directory, kPathChars, context) <= 0) return FALSE;
    const std::u16string folder = std::u16string(directory) + u"\\" + name;
    if (folder.size() >= static_cast<std::size_t>(kPathChars)) return FALSE;
    lstrcpynW(out, folder.c_str(), kPathChars);
    return TRUE;
}

BOOL MergeServerSettingsIni(DriverContext* context, const WCHAR* serverSection)
{
    if (context == nullptr || context->workArea == nullptr || serverSection == nullptr) return FALSE;
    const WCHAR* ini = GetSettingsIniPath(context);
    if (ini == nullptr || SharedSettingsIni(context).empty()) return FALSE;
    // The shared settings INI is the server's own form already.
    if (IsSharedSettingsIni(context, ini)) return TRUE;
    const std::u16string folder = CopyFolder(context);
    const std::u16string copiedIni = folder + u"\\" + SettingsIniName(context);
    if (folder.empty() || !FileExists(copiedIni.c_str()) || PresetFolder(context).empty()) return FALSE;
    MergeSlots(context, copiedIni, ini, u"FreeSizeCount", FreeSizeSection, kFreeSizeKeys, kFreeSizeLimit);
    MergeSlots(context, copiedIni, ini, u"StampCount", StampSection, kStampKeys, kStampLimit);
    // Presets and quality lists share the user's file names: the files of
    // both lists the user keeps are taken before any server file is named.
    const ListKeys presetList{u"Count", u"PresetList", true};
    const ListKeys qualityList{u"QualityCount", u"QualityList", false};
    const std::vector<ListEntry> ownPresets = UsersOwnEntries(context, ini, presetList);
    const std::vector<ListEntry> ownQualityLists = UsersOwnEntries(context, ini, qualityList);
    std::vector<std::u16string> taken;
    for (const auto* own : {&ownPresets, &ownQualityLists})
        for (const ListEntry& entry : *own) taken.push_back(entry.path);
    const auto presets = MergeServerList(context, copiedIni, serverSection, ini, presetList, ownPresets, taken);
    const auto qualityLists =
        MergeServerList(context, copiedIni, serverSection, ini, qualityList, ownQualityLists, taken);
    StoreServerFiles(context, folder, copiedIni, serverSection, presets, qualityLists);
    return TRUE;
}

void ForgetServerMergeForUser(DriverContext* context)
{
    if (context != nullptr && context->workArea != nullptr) WriteMergedMark(context, nullptr);
}

BOOL SyncServerConfiguration(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    const std::uint32_t state = GetServerConfigState(context);
    if (state == kServerConfigNone) return FALSE;
    if (state == kServerConfigFromServer) return TRUE;
    if (!FetchServerConfiguration(context)) return FALSE;
    return WriteProgress(context, kServerConnectionName, kProgressDone) &&
                   WriteProgress(context, kServerIniProgressName, kProgressDone)
               ? TRUE
               : FALSE;
}

BOOL ClearServerSavedInformation(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    ServerSession session(context);
    if (!session.Load() || !session.ReadServerKind()) return FALSE;
    return session.ClearSavedInformation() && !session.record().noConnection ? TRUE : FALSE;
}

BOOL ApplyServerConfigurationAtSheetStart(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr || !IsSheetStartSyncDue(context)) return FALSE;
    ServerSession session(context);
    if (!session.Load() || !session.ReadServerKind()) return FALSE;
    const std::u16string folder = CopyFolder(context);
    const std::u16string copiedIni = folder + u"\\" + SettingsIniName(context);
    const int copyState = ReadIniInt(kServerFlagSection, kServerFlagKey, 0, copiedIni.c_str());
    const bool copyFetched =
        copyState == static_cast<int>(kProgressDone) || copyState == static_cast<int>(kProgressApplied);
    if (folder.empty() || !copyFetched) return FALSE;
    const WCHAR* serverSection = session.record().serverPrinter;
    if (!MergeServerSettingsIni(context, serverSection)) return FALSE;
    const std::u16string bidiCopy = folder + u"\\" + kBidiFetchName;
    RefreshBidiFromServerIni(bidiCopy.c_str(), serverSection, context);
    // The printer's progress says the copy has been merged for a user; the
    // copy itself stays for the next user, whose mark is his own.
    if (!WriteProgress(context, kServerIniProgressName, kProgressApplied)) return FALSE;
    WriteIniString(kServerFlagSection, kServerFlagKey, u"2", copiedIni.c_str());
    MarkMergedForUser(context);
    return TRUE;
}

BOOL FetchServerDevmode(DriverContext* context, DEVMODEW* out, BYTE* serverKind)
{
    if (context == nullptr || out == nullptr || !IsTerminalServer(context->printer) ||
        !IsServerLibraryEnabled(context))
        return FALSE;
    ServerSession session(context);
    if (!session.Load() || !session.ReadServerKind()) return FALSE;
    ServerSyncRecord& record = session.record();
    if (serverKind) *serverKind = record.serverKind;
    if (record.serverKind != kServerKindConfigAndDevmode || record.noConnection || !session.ConnectOnly())
        return FALSE;
    const DWORD expected = GetDevmodeSize();
    DWORD size = 0;
    // The server's DEVMODE is taken whole into a buffer of the caller's
    // size only when it is exactly that size.
    std::vector<BYTE> devmode(expected, 0);
    const bool filled =
        EntryOf<QXDevmodeSizeEntry>(record, kDevmodeSize)(record.connection, record.serverKind,
                                                          record.serverPrinterAnsi, &size) == 0 &&
        size == expected &&
        EntryOf<QXDevmodeEntry>(record, kDevmodeData)(record.connection, record.serverKind, record.serverPrinterAnsi,
                                                      size, devmode.data()) == 0;
    session.Disconnect();
    if (!filled) return FALSE;
    std::memcpy(out, devmode.data(), expected);
    return TRUE;
}

}  // namespace vexl::ui
