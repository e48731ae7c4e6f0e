// The upgrade check and the per-user refresh of the printer's settings.
#include "ui/install/upgrade_check.h"

#include "common/core/admin_locks.h"
#include "common/core/devmode_merge.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/core/process.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/persistence.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "ui/base/job_info.h"
#include "ui/base/library_state.h"
#include "ui/base/ui_context.h"
#include "ui/install/answer_file.h"
#include "ui/install/install_work.h"
#include "ui/install/server_sync.h"
#include "ui/services/model_registration.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace vexl::ui {
namespace {

// Stamps are compared only on the 14 characters FormatInstallTime writes (year to second,
// zero-padded), so comparing them as text orders them by time.
constexpr int kStampChars = 14;
constexpr int kTextChars = 261;
constexpr std::uint16_t kInstallKindFirst = 1;
constexpr std::uint16_t kInstallKindUpgrade = 2;
constexpr std::uint16_t kRefreshModeConnection = 2;
constexpr std::uint16_t kRefreshModeUser = 6;
constexpr std::uint16_t kRefreshModeFirstUse = 7;
constexpr std::uint16_t kCreateInstall = 0x300;
constexpr std::uint16_t kCreateSkipAdmin = 0x200;

const ModelRecord* Model()
{
    return GetModelDatabase()->modelRecord;
}

const WCHAR* VersionText()
{
    const WCHAR* text = Model()->descriptionVersion;
    // A model without a description version yields an empty text, so comparisons and INI writes
    // still get a valid string.
    return text ? text : u"";
}

std::uint32_t PrivateVersion()
{
    return Model()->privateVersion;
}

// The printer's section: its name with '[' and ']' made ','.
std::u16string SectionOf(const WCHAR* printerName)
{
    // A section header ends at its first ']' in an INI file, so brackets in the printer name are
    // replaced: "Office [2]" becomes "Office ,2,".
    std::u16string section = printerName ? printerName : u"";
    for (char16_t& c : section) {
        if (c == u'[' || c == u']') c = u',';
    }
    return section;
}

std::u16string SectionOfPrinter(HANDLE printer, const PRINTER_INFO_2W* info)
{
    PRINTER_INFO_2W* fetched = nullptr;
    // Only info fetched here is freed at the end; info passed in by the caller is left to the
    // caller.
    if (info == nullptr) info = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    // An empty section results when no printer information could be fetched.
    std::u16string section = info ? SectionOf(info->pPrinterName) : u"";
    FreeIfNotNull(fetched);
    return section;
}

std::u16string ReadText(const std::u16string& ini, const std::u16string& section, const WCHAR* key)
{
    WCHAR text[kTextChars] = {};
    // A missing key reads as an empty text, and longer values are cut to 260 characters.
    GetPrivateProfileStringW(section.c_str(), key, u"", text, kTextChars, ini.c_str());
    return text;
}

bool SettingsIniPath(HANDLE printer, std::uint16_t perUser, std::u16string* out)
{
    WCHAR path[MAX_PATH] = {};
    // On failure or an empty path, *out is left unchanged, so callers that ignore the result keep
    // an empty string.
    if (!GetSettingsIniPathForPrinter(path, perUser, printer) || path[0] == 0) return false;
    *out = path;
    return true;
}

// The printer's shared and per-user settings INIs (empty when not found):
// the files the install roads write under the settings mutex.
struct PrinterSettingsInis {
    explicit PrinterSettingsInis(HANDLE printer)
    {
        // Argument 0 selects the shared settings INI and 1 the per-user one; a failed lookup
        // leaves the member empty.
        SettingsIniPath(printer, 0, &shared);
        SettingsIniPath(printer, 1, &user);
    }
    std::u16string shared;
    std::u16string user;
};

// The file name beside an INI of the settings folder; empty without one.
std::u16string BesideIni(const std::u16string& ini, const WCHAR* name)
{
    const std::size_t separator = ini.find_last_of(u"\\/");
    // An empty or separator-less path gives an empty name, so a missing settings INI also has no
    // user-code file beside it.
    if (ini.empty() || separator == std::u16string::npos) return {};
    return ini.substr(0, separator + 1) + name;
}

// The first 14 characters of two stamps compared as texts.
int CompareStamps(const std::u16string& a, const std::u16string& b)
{
    // Longer stamps are cut to 14 characters, and shorter ones compare as prefixes, so an empty
    // stamp sorts before any written one.
    return a.substr(0, kStampChars).compare(b.substr(0, kStampChars));
}

// Splits "7.60" at its last '.' into 7 and 60.
void SplitVersion(const WCHAR* text, long* major, long* minor)
{
    std::u16string value = text ? text : u"";
    // Only the last '.' splits the text: "1.2.3" gives major 1 (digits stop at the first '.') and
    // minor 3, and "8" gives 8 and 0.
    const std::size_t dot = value.rfind(u'.');
    auto number = [](const std::u16string& digits) {
        long n = 0;
        for (char16_t c : digits) {
            // Parsing stops at the first non-digit, so "7.60b" still reads minor 60 and a text
            // starting with a letter reads 0.
            if (c < u'0' || c > u'9') break;
            n = n * 10 + (c - u'0');
            // The loop stops once the value passes a million, which keeps a long run of digits
            // from overflowing the long.
            if (n > 1000000) break;
        }
        return n;
    };
    *major = number(dot == std::u16string::npos ? value : value.substr(0, dot));
    *minor = dot == std::u16string::npos ? 0 : number(value.substr(dot + 1));
}

// The decision under the settings mutex: steps after the user's copy was found.
std::uint16_t DecideWithUserCopy(HANDLE printer, const std::u16string& userIni, const std::u16string& section)
{
    std::u16string sharedIni;
    // Without a stamp in the user's copy, the result is chosen only by whether the shared INI is
    // stamped.
    const std::u16string userTime = ReadText(userIni, section, u"DrvInstTime");
    // Without a shared settings INI there is nothing to refresh from.
    if (!SettingsIniPath(printer, 0, &sharedIni)) return kRefreshNone;
    const std::u16string sharedTime = ReadText(sharedIni, section, u"DrvInstTime");
    // If neither copy is stamped, the result is an upgrade; if only the shared one is stamped, the
    // user's copy is reported unstamped.
    if (userTime.empty()) return sharedTime.empty() ? kRefreshUpgrade : kRefreshUnstamped;
    // If the shared stamp is not newer than the user's, the user's copy is current and nothing is
    // done.
    if (CompareStamps(sharedTime, userTime) <= 0) return kRefreshNone;
    std::uint32_t mark = 0;
    // Any administrator change mark that can be read makes the refresh an administrator one,
    // before the install kind is looked at.
    if (ReadAdminChangeMark(printer, &mark)) return kRefreshAdministrator;
    // A first-install stamp in the shared INI newer than the user's copy also counts as an
    // administrator change.
    if (CompareStamps(ReadText(sharedIni, section, u"DrvFirstInstTime"), userTime) > 0) return kRefreshAdministrator;
    // Only a shared stamp written by an upgrade install (kind 2) can lead to the version test
    // below; any other kind is an administrator refresh.
    if (GetPrivateProfileIntW(section.c_str(), u"DrvInstType", 0, sharedIni.c_str()) != kInstallKindUpgrade)
        return kRefreshAdministrator;
    // A copy written by an older driver is refreshed, whatever its minor.
    const std::u16string userVersion = ReadText(userIni, section, u"DrvInstVersion");
    return CompareDriverVersionTexts(userVersion.c_str(), VersionText()) < 0 ? kRefreshUpgrade : kRefreshNone;
}

// One listed file of the printer's section copied into the user's folder:
// the list entry, the file and its copy.
struct ListedCopy {
    std::u16string key;
    std::u16string source;
    std::u16string target;
};

// The listed files of the printer's section ("<count key>" entries named by
// format), each with its place in folder.
std::vector<ListedCopy> ListedFiles(const std::u16string& sharedIni, const std::u16string& section,
                                    const std::u16string& folder, const WCHAR* countKey, const char* format)
{
    std::vector<ListedCopy> listed;
    // The count is read from the shared INI, and the loop is capped at 1000 entries whatever the
    // count says.
    const UINT count = GetPrivateProfileIntW(section.c_str(), countKey, 0, sharedIni.c_str());
    for (UINT i = 0; i < count && i < 1000; ++i) {
        char keyText[32];
        // The key is built from the format and the index, so "PresetList%u" with index 0 gives
        // "PresetList0"; the ASCII key is then widened.
        std::snprintf(keyText, sizeof keyText, format, i);
        std::u16string key(keyText, keyText + std::char_traits<char>::length(keyText));
        std::u16string path = ReadText(sharedIni, section, key.c_str());
        // Empty or missing entries are skipped, so gaps in the numbering are allowed.
        if (path.empty()) continue;
        const WCHAR* name = FindFileNamePart(path.c_str());
        // The copy keeps only the source's file name, inside the given folder; without a name
        // part, the whole path is appended.
        std::u16string target = folder + u"\\" + (name ? name : path.c_str());
        listed.push_back({std::move(key), std::move(path), std::move(target)});
    }
    return listed;
}

std::u16string FolderOf(const std::u16string& path)
{
    // Only '\\' counts as a separator here; a path without one gives an empty folder, and
    // CopySharedSettingsToUser then fails.
    const std::size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string NumberText(std::uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

BOOL WriteVersionStamp(const std::u16string& ini, const std::u16string& section)
{
    const std::u16string version = NumberText(PrivateVersion());
    // Both keys are always written, because the second write is evaluated before the && with the
    // first result; TRUE only when both succeed.
    BOOL written = WritePrivateProfileStringW(section.c_str(), u"RstVersion", version.c_str(), ini.c_str());
    written = WritePrivateProfileStringW(section.c_str(), u"DrvInstVersion", VersionText(), ini.c_str()) && written;
    return written;
}

// The administrator's locked default settings follow an upgrade of the
// settings layout.
void RefreshLockedDefaults(DriverContext* context)
{
    // The default section is refreshed only when some lock is set and the default itself is
    // locked.
    if (IsAnyLockSet(context) && IsDefaultLocked(context)) RefreshDefaultSection(context);
}

}  // namespace

int CompareDriverVersionTexts(const WCHAR* stored, const WCHAR* current)
{
    long storedMajor = 0;
    long storedMinor = 0;
    long currentMajor = 0;
    long currentMinor = 0;
    SplitVersion(stored, &storedMajor, &storedMinor);
    SplitVersion(current, &currentMajor, &currentMinor);
    // Majors decide first: stored "7.60" against current "8.0" gives -1 without looking at the
    // minors.
    if (storedMajor != currentMajor) return storedMajor < currentMajor ? -1 : 1;
    if (storedMinor != currentMinor) return storedMinor < currentMinor ? -1 : 1;
    return 0;
}

void FormatInstallTime(WCHAR (&out)[15])
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    // Each field is reduced modulo its width, so the text is always exactly 14 digits.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", now.wYear % 10000, now.wMonth % 100, now.wDay % 100,
                  now.wHour % 100, now.wMinute % 100, now.wSecond % 100);
    for (int i = 0; i < 15; ++i) out[i] = static_cast<WCHAR>(text[i]);
    out[14] = 0;
}

std::vector<std::u16string> InstallRoadInis(HANDLE printer)
{
    // The first four entries are added even when empty; only the paths built below are filtered by
    // add.
    const PrinterSettingsInis inis(printer);
    std::vector<std::u16string> files{inis.shared, inis.user, BesideIni(inis.shared, kUserCodeFileName),
                                      BesideIni(inis.user, kUserCodeFileName)};
    const auto add = [&files](const WCHAR* path) {
        if (path[0] != 0) files.emplace_back(path);
    };
    WCHAR path[MAX_PATH] = {};
    if (Model()->modelIniName != nullptr) add(BuildDriverDirPath(path, MAX_PATH, Model()->modelIniName, printer));
    // The buffer is cleared before each builder, so a builder that writes nothing adds no entry
    // instead of repeating the previous path.
    path[0] = 0;
    add(BuildAnswerFilePath(path, MAX_PATH));
    path[0] = 0;
    add(BuildWindowsDirPath(path, MAX_PATH, kModelRegistrationFile));
    return files;
}

BOOL CheckPrinterUpgrade(HANDLE printer)
{
    // The first-use work of a connection is included, and the printer information is fetched
    // inside.
    return CheckPrinterUpgradeEx(printer, kUpgradeConnectionFirstUse, nullptr);
}

BOOL CheckPrinterUpgradeEx(HANDLE printer, std::uint32_t mode, const PRINTER_INFO_2W* info)
{
    PRINTER_INFO_2W* fetched = nullptr;
    if (info == nullptr) info = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));

    // The first-use and version-change work runs only for printer connections, and only when asked
    // for by the mode bit.
    if ((mode & kUpgradeConnectionFirstUse) && IsPrinterInfoConnection(info)) {
        const std::u16string section = SectionOf(info->pPrinterName);
        std::u16string sharedIni;
        if (SettingsIniPath(printer, 0, &sharedIni)) {
            // A shared INI without "BatchInstallDone" marks the connection's first use on this
            // machine.
            if (GetPrivateProfileIntW(section.c_str(), u"BatchInstallDone", 0, sharedIni.c_str()) == 0) {
                {
                    SharedIdentityScope shared;
                    // The package files are copied before the settings mutex is taken, so the
                    // store below covers only the INI writes.
                    InstallPackageFilesAhead(printer);
                    // The store holds the settings mutex over the install-road INIs until the end
                    // of the block.
                    SettingsMutexStore store(nullptr, printer, InstallRoadInis(printer));
                    InitializePrinterSettings(printer, nullptr, kRefreshModeFirstUse);
                }
                // The inner block has already released the store, which matters because
                // StampInstallTime takes its own store on the shared INI.
                StampInstallTime(printer, kInstallKindFirst, kStampShared);
                // Recording the driver version makes the next check take the version branch only
                // when the driver changes again.
                WritePrivateProfileStringW(section.c_str(), u"DrvInstVersion", VersionText(), sharedIni.c_str());
            } else if (lstrcmpiW(ReadText(sharedIni, section, u"DrvInstVersion").c_str(), VersionText()) != 0) {
                DriverContext* context =
                    CreateDriverContextWithFlags(printer, printer, nullptr, kCreateSkipAdmin, kCallerPropertySheet);
                if (context != nullptr) {
                    // The model files are installed, the user lists upgraded and the data folder
                    // secured through one context, which is then released.
                    InstallModelFiles(context, 0x1000);
                    UpgradeUserLists(nullptr, context);
                    SecureDataFolder(context);
                    ReleaseDriverContextDefault(context);
                }
                WritePrivateProfileStringW(section.c_str(), u"DrvInstVersion", VersionText(), sharedIni.c_str());
            }
        }
    }

    BOOL result = TRUE;
    // On a terminal server the user's copy of the settings is checked; elsewhere only a
    // connection's client directory is.
    if (IsTerminalServerCached(printer)) {
        std::uint16_t decision = kRefreshNone;
        if (!DecideUserSettingsRefresh(printer, &decision, info))
            result = FALSE;
        else if (decision == kRefreshCopy)
            result = CopySharedSettingsToUser(printer);
        else if (decision != kRefreshNone)
            result = RefreshUserSettings(printer, decision);
    } else {
        // Printer information passed in, or fetched above, is reused here before being freed.
        result = CheckConnectionDirectory(printer, info);
    }
    FreeIfNotNull(fetched);
    return result;
}

BOOL DecideUserSettingsRefresh(HANDLE printer, std::uint16_t* result, const PRINTER_INFO_2W* info)
{
    // A null result pointer is the only case that returns FALSE.
    if (result == nullptr) return FALSE;
    *result = kRefreshNone;
    std::u16string userIni;
    // Without a per-user settings path, no refresh is decided.
    if (!SettingsIniPath(printer, 1, &userIni)) return TRUE;
    // A missing user copy is decided without the mutex: it is simply copied.
    if (!FileExists(userIni.c_str())) {
        *result = kRefreshCopy;
        return TRUE;
    }
    const std::u16string section = SectionOfPrinter(printer, info);
    // Both INIs are read under the settings mutex, so the stamps are not read while another
    // process is writing them.
    LockSettingsMutex(nullptr);
    *result = DecideWithUserCopy(printer, userIni, section);
    UnlockSettingsMutex(nullptr);
    return TRUE;
}

BOOL CopySharedSettingsToUser(HANDLE printer)
{
    std::u16string userIni;
    std::u16string sharedIni;
    // Both paths are needed; the copy overwrites any existing user INI.
    if (!SettingsIniPath(printer, 1, &userIni) || !SettingsIniPath(printer, 0, &sharedIni)) return FALSE;
    const std::u16string folder = FolderOf(userIni);
    if (folder.empty()) return FALSE;
    // The result is ignored: an existing folder is fine, and a folder that could not be made makes
    // CopyFileW fail next.
    CreateDirectoryW(folder.c_str(), nullptr);
    if (!CopyFileW(sharedIni.c_str(), userIni.c_str(), FALSE)) return FALSE;
    const std::u16string section = SectionOfPrinter(printer, nullptr);
    // The listed files are the user's own copies: copied before the settings
    // mutex is taken. Their entries in the user's INI are written under it,
    // and flushed once it is free. A list with a file not copied fails.
    std::vector<ListedCopy> copies = ListedFiles(sharedIni, section, folder, u"Count", "PresetList%u");
    // Quality entries follow the preset entries; both are read from the shared INI under their own
    // count keys.
    for (ListedCopy& copy : ListedFiles(sharedIni, section, folder, u"QualityCount", "QualityList%u"))
        copies.push_back(std::move(copy));
    BOOL result = TRUE;
    // These pointers point into copies, which is not changed afterwards, so they stay valid.
    std::vector<const ListedCopy*> copied;
    for (const ListedCopy& copy : copies) {
        // A failed copy marks the result failed but the others continue; its key keeps the shared
        // path that came with the copied INI.
        if (CopyFileW(copy.source.c_str(), copy.target.c_str(), FALSE))
            copied.push_back(&copy);
        else
            result = FALSE;
    }
    SettingsMutexStore store(nullptr, printer, {userIni.c_str()});
    for (const ListedCopy* copy : copied) {
        // Each copied entry is redirected to the user's own file.
        if (!WritePrivateProfileStringW(section.c_str(), copy->key.c_str(), copy->target.c_str(), userIni.c_str()))
            result = FALSE;
    }
    SetDefaultDataPaths(printer);
    // Commit is evaluated first, so the store is flushed even when a copy or write failed.
    return store.Commit() && result;
}

BOOL RefreshUserSettings(HANDLE printer, std::uint16_t decision)
{
    DriverContext* context =
        CreateDriverContextWithFlags(printer, printer, nullptr, kCreateInstall, kCallerPropertySheet);
    if (context == nullptr) return FALSE;
    // The holder destroys the context on every return below.
    ContextHolder holder(context, kReleaseDestroy);
    // Any decision other than an upgrade is treated as a foreign version, so the settings are
    // fully reinitialised.
    int state = kVersionStateForeign;
    if (decision == kRefreshUpgrade) {
        std::u16string userIni;
        std::u16string sharedIni;
        // The section here comes from the context's language code, not from the printer name.
        const std::u16string section = SectionOf(CopyLanguageCode(context));
        LockSettingsMutex(nullptr);
        const bool both = SettingsIniPath(printer, 1, &userIni) && SettingsIniPath(printer, 0, &sharedIni);
        const std::u16string user = both ? ReadText(userIni, section, u"RstVersion") : u"";
        const std::u16string shared = both ? ReadText(sharedIni, section, u"RstVersion") : u"";
        UnlockSettingsMutex(nullptr);
        // If either INI or either "RstVersion" is missing, nothing is refreshed and TRUE is
        // returned.
        if (user.empty() || shared.empty()) return TRUE;
        // The user's settings version is compared with the shared one to choose upgrade, current
        // or foreign.
        state = CompareDevmodeVersion(GetPrivateProfileIntW(section.c_str(), u"RstVersion", 0, userIni.c_str()),
                                      GetPrivateProfileIntW(section.c_str(), u"RstVersion", 0, sharedIni.c_str()));
    }
    SyncJobControlAtInstall(context);
    ReadPrintNotificationSupport(context, 1);
    // The model's files are copied before the settings mutex is taken: each
    // copy is flushed to disk.
    if (state != kVersionStateForeign)
        InstallModelFiles(context, 0x1000);
    else
        InstallPackageFilesAhead(printer);
    // The refresh writes the user's settings: under the settings mutex, and
    // flushed once it is free.
    SettingsMutexStore store(nullptr, printer, InstallRoadInis(printer));
    // done carries failures into the result; a failed store or branch skips the stamp.
    BOOL done = TRUE;
    // An upgrade converts the user lists before syncing with the model and refreshing locked
    // defaults.
    if (state == kVersionStateUpgrade) {
        done = UpgradeUserLists(printer, context);
        SyncSettingsIniWithModel(context->printer, TRUE, context);
        RefreshLockedDefaults(context);
    } else if (state == kVersionStateCurrent) {
        SyncSettingsIniWithModel(context->printer, TRUE, context);
    } else {
        // A foreign version is rebuilt from scratch in the per-user refresh mode.
        done = InitializePrinterSettings(printer, nullptr, kRefreshModeUser);
        // His lists are the printer's own again: the server's configuration
        // has not gone into them.
        ForgetServerMergeForUser(context);
    }
    // The commit runs before done is checked, so the INIs are flushed even when the refresh
    // failed.
    if (!store.Commit()) done = FALSE;
    if (!done) return FALSE;
    SetDefaultDataPaths(printer);
    // The new user stamp makes DecideWithUserCopy find the copy current until the shared stamp
    // moves again.
    if (!StampInstallTime(printer, kInstallKindFirst, kStampUser)) return FALSE;
    return SecureDataFolder(context);
}

BOOL CheckConnectionDirectory(HANDLE printer, const PRINTER_INFO_2W* info)
{
    // Only connections on NT5 or later are checked; everything else passes.
    if (!IsNt5OrLater() || !IsPrinterInfoConnection(info)) return TRUE;
    WCHAR folder[MAX_PATH] = {};
    // Only a directory value that resolves triggers the refresh of the shared settings.
    if (ReadPrinterDataDirectory(printer, u"_VEXLDirectoryClient", folder, MAX_PATH) != DirectoryRead::kResolved)
        return TRUE;
    return RefreshConnectionSettings(printer, nullptr, nullptr);
}

BOOL RefreshConnectionSettings(HANDLE printer, const WCHAR* ini, const WCHAR* section)
{
    std::u16string file = ini ? ini : u"";
    // Without an INI argument, the printer's shared settings INI is used.
    if (file.empty() && !SettingsIniPath(printer, 0, &file)) return FALSE;
    const std::u16string name = section ? std::u16string(section) : SectionOfPrinter(printer, nullptr);
    // A missing or zero "RstVersion" counts as a foreign version.
    const UINT stored = GetPrivateProfileIntW(name.c_str(), u"RstVersion", 0, file.c_str());
    const int state = stored == 0 ? kVersionStateForeign : CompareDevmodeVersion(stored, PrivateVersion());
    // A current settings version with the same driver version text needs no work.
    if (state == kVersionStateCurrent && lstrcmpiW(ReadText(file, name, u"DrvInstVersion").c_str(), VersionText()) == 0)
        return TRUE;
    // The model's files are copied before the settings mutex is taken: each
    // copy is flushed to disk. A foreign version's initialisation installs
    // them itself.
    DriverContext* context = nullptr;
    if (state != kVersionStateForeign) {
        context = CreateDriverContextWithFlags(printer, printer, nullptr, kCreateInstall, kCallerPropertySheet);
        // Failing to create a context returns before the store is opened.
        if (context == nullptr) return FALSE;
        InstallModelFiles(context, 0x1000);
    } else {
        InstallPackageFilesAhead(printer);
    }
    // The refresh writes the shared settings: under the settings mutex, and
    // flushed once it is free.
    std::vector<std::u16string> inis = InstallRoadInis(printer);
    // The target INI is added because a caller's INI need not be one of the install-road files.
    inis.push_back(file);
    SettingsMutexStore store(nullptr, printer, inis);
    // A foreign version is initialised first and the context created afterwards, so the context
    // reads the new settings.
    if (state == kVersionStateForeign) {
        InitializePrinterSettings(printer, nullptr, kRefreshModeConnection);
        context = CreateDriverContextWithFlags(printer, printer, nullptr, kCreateInstall, kCallerPropertySheet);
        if (context == nullptr) return FALSE;
    }
    SyncJobControlAtInstall(context);
    BOOL upgraded = TRUE;
    if (state != kVersionStateForeign) {
        // Only an upgrade converts the user lists; a current version just syncs with the model.
        if (state == kVersionStateUpgrade) upgraded = UpgradeUserLists(printer, context);
        SyncSettingsIniWithModel(context->printer, TRUE, context);
        if (state == kVersionStateUpgrade) RefreshLockedDefaults(context);
    }
    // An upgrade whose settings were not stored keeps the old stamp and runs again.
    if (upgraded) WriteVersionStamp(file, name);
    SecureDataFolder(context);
    // The context is destroyed before the commit, so the version stamp and sync are the last
    // writes flushed.
    ReleaseDriverContextAs(context, kReleaseDestroy);
    return store.Commit() && upgraded;
}

BOOL StampInstallTime(HANDLE printer, std::uint16_t kind, std::uint16_t where)
{
    // Stamps are kept only on a terminal server; elsewhere the call succeeds without writing.
    if (!IsTerminalServerCached(printer)) return TRUE;
    WCHAR stamp[15];
    FormatInstallTime(stamp);
    std::u16string ini;
    // The user stamp goes to the per-user INI; the shared and first-install stamps go to the
    // shared INI.
    if (!SettingsIniPath(printer, where == kStampUser ? 1 : 0, &ini)) return FALSE;
    const std::u16string section = SectionOfPrinter(printer, nullptr);
    const std::u16string kindText = NumberText(kind);
    // The store holds the settings mutex over this one INI only.
    SettingsMutexStore store(nullptr, nullptr, {ini.c_str()});
    WritePrivateProfileStringW(section.c_str(), u"DrvInstTime", stamp, ini.c_str());
    // Only a first-install stamp writes "DrvFirstInstTime", the value DecideWithUserCopy compares
    // against the user's stamp.
    if (where == kStampFirstInstall)
        WritePrivateProfileStringW(section.c_str(), u"DrvFirstInstTime", stamp, ini.c_str());
    WritePrivateProfileStringW(section.c_str(), u"DrvInstType", kindText.c_str(), ini.c_str());
    WritePrivateProfileStringW(section.c_str(), u"DrvInstVersion", VersionText(), ini.c_str());
    // The commit result is not checked; once the INI path was found, TRUE is returned.
    store.Commit();
    return TRUE;
}

BOOL IsLanguageSectionOutdated(const WCHAR* ini, DriverContext* context, int* absent)
{
    if (absent != nullptr) *absent = 0;
    const std::u16string section = SectionOf(CopyLanguageCode(context));
    // A value of 0 stands for a missing key.
    const UINT stored = GetPrivateProfileIntW(section.c_str(), u"RstVersion", 0, ini);
    if (stored == 0) {
        if (absent != nullptr) *absent = 1;
        return TRUE;
    }
    // Only the hundreds are compared: stored 310 against model 345 is current, against 410 it is
    // outdated.
    return stored / 100 != PrivateVersion() / 100;
}

}  // namespace vexl::ui
