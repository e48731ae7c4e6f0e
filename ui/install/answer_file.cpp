// The install answer file: tests, readers, marks, and the application of the
// directory, spool and package keys.
#include "ui/install/answer_file.h"

#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/storage/bidi_config.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/install_files.h"
#include "common/storage/persistence.h"
#include "common/storage/preset_install.h"
#include "ui/base/job_info.h"
#include "ui/base/printer_values.h"
#include "ui/base/ui_context.h"
#include "ui/install/install_ini.h"
#include "ui/install/install_services.h"
#include "ui/install/locale_defaults.h"
#include "ui/install/settings_package.h"
#include "ui/install/upgrade_check.h"

#include <cstring>
#include <string>
#include <vector>

namespace vexl::ui {
namespace {

// Size in characters of every fixed path buffer in this file, terminator included.
constexpr int kPathChars = MAX_PATH;
// Default handed to ReadIniInt so that ReadIniFlag can tell a key that is not there from one
// written as 0. A key that really holds this number also reads as absent.
constexpr int kAbsentNumber = 0x7FFF;
// Default handed to ReadIniString by ReadPresent. A key whose value is exactly this text is taken
// for a missing key.
constexpr const WCHAR* kAbsentText = u"*";
// Only whether the section returns any text matters to HasAnswerSection, so a short buffer is
// enough.
constexpr int kSectionProbeChars = 4096;
// Room kept after the settings folder for the names the system appends
// to it, and after the spool folder for its file names.
constexpr std::size_t kSettingsFolderReserve = 46;
// Used by ApplySpoolDirectory: a spool folder is accepted only when its length plus this reserve
// stays below kPathChars.
constexpr std::size_t kSpoolFolderReserve = 21;
// Expanded only at the very start of a folder value, matched without regard to case. The drive
// letter and colon of the Windows directory replace it.
constexpr const WCHAR* kSystemDriveMacro = u"%SYSTEMDRIVE%";
// Replaced by the whole Windows directory, and only when ExpandFolderMacros is asked to.
// ApplySpoolDirectory does not ask.
constexpr const WCHAR* kSystemRootMacro = u"%SYSTEMROOT%";
// The feature class that IsClassZeroOn tests; while it is off the authentication items are neither
// remembered nor restored.
constexpr std::uint16_t kAuthenticationFeatureClass = 0;

// Keys whose presence gives a section answer work, and how.
enum class Presence { NonEmpty, Any };
// One entry of kAnswerWorkKeys. With NonEmpty the key counts only when it has text after the '=';
// with Any, a key that is merely present counts.
struct AnswerKey {
    const WCHAR* key;
    Presence presence;
};
// Scanned in order by IsAnswerSectionEmpty, which stops at the first key that counts, so order
// affects only how many reads are made.
constexpr AnswerKey kAnswerWorkKeys[] = {
    {u"DefaultRst", Presence::NonEmpty},
    {u"SetUserID", Presence::NonEmpty},
    {u"SetOwnerID", Presence::NonEmpty},
    {u"SetUserCode", Presence::Any},
    {u"SetAuthenticationNetworkKey", Presence::Any},
    {u"SetAuthenticationSecureMode", Presence::Any},
    {u"SetAuthenticationUserName", Presence::Any},
    {u"SetAuthenticationMode", Presence::Any},
    {u"VEXLDirectory", Presence::Any},
    {u"VEXLDirectoryClient", Presence::Any},
};

// Empty when BuildAnswerFilePath leaves its buffer empty, that is when the system directory cannot
// be read or the path would not fit; every caller checks for empty before using it.
std::u16string AnswerFile()
{
    WCHAR file[kPathChars] = {};
    BuildAnswerFilePath(file, kPathChars);
    return file;
}

// A null name gives an empty section. The name is sanitized in place the same way other section
// lookups here are, so reads and writes on one printer meet in one section.
std::u16string SectionOf(const WCHAR* name)
{
    std::u16string section = name ? name : u"";
    SanitizeIniSection(section.data());
    return section;
}

// The answer file section of the context's printer, as used by every answer file read and mark
// below.
std::u16string PrinterSection(DriverContext* context)
{
    return SectionOf(GetPrinterSectionName(context));
}

// A key read with the absent marker: false when absent.
bool ReadPresent(const WCHAR* section, const WCHAR* key, const WCHAR* file, std::u16string* value,
                 int chars = kPathChars)
{
    // One extra character beyond what is read, so the text stays terminated even when the value
    // fills the read length.
    std::vector<WCHAR> buffer(static_cast<std::size_t>(chars) + 1, 0);
    ReadIniString(section, key, kAbsentText, buffer.data(), chars, file);
    // Exact match with the marker means ReadIniString fell back to its default; a real value of
    // "*" is treated the same way.
    if (std::u16string_view(buffer.data()) == kAbsentText) return false;
    if (value) *value = buffer.data();
    return true;
}

// Returns false when text is shorter than prefix. Example: "%systemdrive%\Data" starts with
// "%SYSTEMDRIVE%" because the comparison ignores case.
bool StartsWithNoCase(const std::u16string& text, const WCHAR* prefix)
{
    const std::size_t length = static_cast<std::size_t>(lstrlenW(prefix));
    return text.size() >= length && lstrcmpiW(text.substr(0, length).c_str(), prefix) == 0;
}

// The buffer starts zeroed, so a failed GetWindowsDirectoryW yields an empty string rather than
// garbage.
std::u16string WindowsDirectory()
{
    WCHAR directory[kPathChars] = {};
    GetWindowsDirectoryW(directory, kPathChars);
    return directory;
}

// The leading macro of a folder value expanded; false when the result would
// not fit a path.
bool ExpandFolderMacros(std::u16string* value, bool withSystemRoot)
{
    // Read once and used for both macros. Example with "C:\Windows": "%SYSTEMDRIVE%\Data" becomes
    // "C:\Data" and "%SYSTEMROOT%\Temp" becomes "C:\Windows\Temp".
    const std::u16string windows = WindowsDirectory();
    if (StartsWithNoCase(*value, kSystemDriveMacro))
        *value = windows.substr(0, 2) + value->substr(static_cast<std::size_t>(lstrlenW(kSystemDriveMacro)));
    // The drive macro is replaced first, so a value that began with it is no longer tested for the
    // root macro.
    if (withSystemRoot && StartsWithNoCase(*value, kSystemRootMacro))
        *value = windows + value->substr(static_cast<std::size_t>(lstrlenW(kSystemRootMacro)));
    // Strictly below kPathChars, so the value still fits a path buffer with its terminator.
    return value->size() < static_cast<std::size_t>(kPathChars);
}

// Trailing separators are dropped, but never below three characters, so a root such as "C:\" keeps
// its backslash. Any entry that FindFirstFileW finds under that name counts, a file as well as a
// folder.
bool FolderExists(std::u16string folder)
{
    while (folder.size() > 3 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(folder.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

// Byte count including the terminator, as the registry and printer data calls expect. Example:
// "ab" gives (2 + 1) * 2 = 6.
DWORD TextBytes(const std::u16string& text)
{
    return static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
}

// The name is copied into a writable string because SetPrinterDataW takes a non-const name. TRUE
// only when the call returns ERROR_SUCCESS.
BOOL SetPrinterText(HANDLE printer, const WCHAR* name, const std::u16string& text)
{
    std::u16string valueName = name;
    return SetPrinterDataW(printer, valueName.data(), REG_SZ, reinterpret_cast<BYTE*>(const_cast<WCHAR*>(text.c_str())),
                           TextBytes(text)) == ERROR_SUCCESS;
}

// FALSE when level-2 printer info cannot be read; otherwise local when the server name is null or
// empty.
BOOL IsLocalPrinterHandle(HANDLE printer)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    if (info == nullptr) return FALSE;
    const BOOL local = info->pServerName == nullptr || info->pServerName[0] == 0;
    FreeIfNotNull(info);
    return local;
}

// Empty when the context has no model record or no model INI name; otherwise the INI's path in the
// driver directory for this printer.
std::u16string ModelIniOfPrinter(HANDLE printer, DriverContext* context)
{
    if (context && context->modelRecord && context->modelRecord->modelIniName) {
        WCHAR path[kPathChars] = {};
        BuildDriverDirPath(path, kPathChars, context->modelRecord->modelIniName, printer);
        return path;
    }
    return {};
}

bool IsClassZeroOn(DriverContext* context)
{
    return IsFeatureClassOn(context, kAuthenticationFeatureClass, 0) != FALSE;
}

// Reads at most kPathChars - 1 characters of the item found by id.
std::u16string ReadItemText(DriverContext* context, std::uint16_t id)
{
    WCHAR text[kPathChars] = {};
    GetItemString(context, FindItem(context, id), text, kPathChars);
    return text;
}

void WriteItemText(DriverContext* context, std::uint16_t id, const std::u16string& text)
{
    SetItemString(context, FindItem(context, id), text.c_str());
}

// An empty text counts as digits, so the caller checks the first character separately.
bool IsDigits(const std::u16string& text)
{
    for (WCHAR c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The identity and authentication values that a package must not overwrite.
struct KeptIdentity {
    // Filled in every case; empty values are never written back.
    std::u16string userId;
    std::u16string owner;
    // This field and the next three are filled only while IsClassZeroOn holds; otherwise they keep
    // their zero or empty defaults.
    std::uint32_t authMode = 0;
    std::uint32_t secureMode = 0;
    std::u16string networkKey;
    std::u16string userName;
};

// Taken before the package is loaded, because the load may overwrite these items.
KeptIdentity RememberIdentity(DriverContext* context)
{
    KeptIdentity kept;
    kept.userId = ReadItemText(context, rdmUserID);
    kept.owner = ReadItemText(context, rdmOwnerName);
    if (IsClassZeroOn(context)) {
        kept.authMode = GetItemOption(context, rdmPrnFuncAuthenticationMode);
        kept.secureMode = GetItemOption(context, rdmPrnFuncAuthenticationSecureMode);
        kept.networkKey = ReadItemText(context, wdmAuthenticationNetworkKey);
        kept.userName = ReadItemText(context, wdmAuthenticationUserName);
    }
    return kept;
}

// The user id and owner come back whenever they were non-empty. The network key and user name come
// back only when their bits are set in the work area's answerFlags, and only while class 0 is on.
void RestoreIdentityTexts(DriverContext* context, const KeptIdentity& kept)
{
    if (!kept.userId.empty()) WriteItemText(context, rdmUserID, kept.userId);
    if (!kept.owner.empty()) WriteItemText(context, rdmOwnerName, kept.owner);
    if (!IsClassZeroOn(context)) return;
    const std::uint8_t flags = context->workArea->answerFlags;
    if (flags & kAnswerNetworkKeySet) WriteItemText(context, wdmAuthenticationNetworkKey, kept.networkKey);
    if (flags & kAnswerUserNameSet) WriteItemText(context, wdmAuthenticationUserName, kept.userName);
}

// Kept apart from RestoreIdentityTexts because ApplyPackage calls it only after the package lists
// installed.
void RestoreAuthenticationModes(DriverContext* context, const KeptIdentity& kept)
{
    if (!IsClassZeroOn(context)) return;
    const std::uint8_t flags = context->workArea->answerFlags;
    if (flags & kAnswerAuthModeSet) SetItemOption(context, rdmPrnFuncAuthenticationMode, kept.authMode);
    if (flags & kAnswerSecureModeSet) SetItemOption(context, rdmPrnFuncAuthenticationSecureMode, kept.secureMode);
}

// Writes both user-code items into the printer's data; HandOverPackageJobInfo calls it last, after
// the mark is written.
void StoreUserCodeItems(DriverContext* context)
{
    StoreItemToPrinterData(context->printer, context, FindItem(context, rdmLogCodeUse));
    StoreItemToPrinterData(context->printer, context, FindItem(context, rdmLogCode));
}

// The package's settings loaded over the context's, with the identity the
// answer file set kept; the whole store comes back when its lists fail.
BOOL ApplyPackage(std::uint32_t flags, DriverContext* context, const WCHAR* package, const WCHAR* language)
{
    // The whole settings store is copied byte for byte so that a failed list install can put every
    // item back.
    const std::uint32_t storeSize = GetSettingsStoreSize();
    std::vector<std::uint8_t> saved(storeSize);
    std::memcpy(saved.data(), context->store, storeSize);
    const KeptIdentity kept = RememberIdentity(context);
    // Loading the package overwrites the context's items, so the identity texts are restored right
    // after it and before the lists are installed.
    LoadDefaultSettingsPackage(package, language, context);
    RestoreIdentityTexts(context, kept);
    // kPackageListsMarkDone is always added to the caller's flags.
    if (!InstallPackageLists(package, language, flags | kPackageListsMarkDone, context)) {
        // The rollback also undoes the identity texts restored above, leaving the store as it was
        // before the call.
        std::memcpy(context->store, saved.data(), storeSize);
        return FALSE;
    }
    // The authentication modes come back only on success, after the lists.
    RestoreAuthenticationModes(context, kept);
    // Records the package path in the settings INI as the printer's DefaultRst.
    WriteDefaultKeys(context, kDefaultKeysPackage, package);
    return TRUE;
}

// The user code is taken from the package only when the answer file did not already apply one
// (userCodeApplied zero). The job info items are then written and stored, and the answer file
// section is marked DrvInstSet = 1.
void HandOverPackageJobInfo(DriverContext* context, const WCHAR* package, const WCHAR* language,
                            const std::u16string& answerFile, const std::u16string& section)
{
    std::uint32_t mask = kInstallJobInfoMask;
    if (context->workArea->userCodeApplied == 0) {
        // Eight characters plus the terminator; a longer code in the package is cut to eight.
        WCHAR code[9] = {};
        ReadIniString(language, GetItemName(context, rdmUserCode), u"", code, 9, package);
        // A package names a user code only with at least one digit.
        if (code[0] != 0 && IsDigits(code)) {
            SetItemValue(context, rdmPrintLog, 0);
            mask |= kJobInfoUserCodeMask;
        }
    }
    WriteJobInfoItems(context, mask);
    StoreJobInfoItems(context, mask);
    // The read-only attribute is cleared first so that the mark can be written into the answer
    // file.
    ClearReadOnlyAttribute(answerFile.c_str());
    WriteDrvInstSetMark(answerFile.c_str(), section.c_str(), 1);
    // The user-code items reach printer data only when the package supplied a code.
    if (mask & kJobInfoUserCodeMask) StoreUserCodeItems(context);
}

constexpr int kSectionListChars = 30720;

// A text value of printer data (at most chars characters); empty when absent.
std::u16string ReadPrinterDataText(HANDLE printer, const WCHAR* name, int chars)
{
    std::vector<WCHAR> buffer(static_cast<std::size_t>(chars) + 1, 0);
    DWORD type = 0;
    DWORD needed = 0;
    std::u16string valueName = name;
    if (GetPrinterDataW(printer, valueName.data(), &type, reinterpret_cast<BYTE*>(buffer.data()),
                        static_cast<DWORD>(chars * sizeof(WCHAR)), &needed) != ERROR_SUCCESS)
        return {};
    return buffer.data();
}

// The caller kind of the context with the shared-directory bit for a scope.
class SharedDirectoryScope {
public:
    // Saves the whole caller kind and sets the shared-directory bit for the object's lifetime.
    explicit SharedDirectoryScope(DriverContext* context) : work_(context->workArea), kept_(work_->callerKind)
    {
        work_->callerKind |= kCallerSharedSettingsDirectory;
    }
    // Restores the saved value rather than clearing the bit, so a bit that was already set before
    // the scope stays set.
    ~SharedDirectoryScope() { work_->callerKind = kept_; }
    // Not copyable, so the saved value is restored exactly once.
    SharedDirectoryScope(const SharedDirectoryScope&) = delete;
    SharedDirectoryScope& operator=(const SharedDirectoryScope&) = delete;

private:
    ContextWorkArea* work_;
    std::uint32_t kept_;
};

// Copies the bidi INI section of the old printer name to the new one; both names are sanitized as
// section names first. Nothing happens when the settings-directory path comes back empty, when
// there is no old name, or when the old section returns no text.
void CopyBidiSection(DriverContext* context, const std::u16string& oldName, const WCHAR* newName)
{
    WCHAR file[MAX_PATH] = {};
    BuildSettingsDirPath(file, MAX_PATH, kBidiIniFileName, context);
    if (file[0] == 0 || oldName.empty()) return;
    std::u16string oldSection = oldName;
    SanitizeIniSection(oldSection.data());
    std::u16string newSection = newName;
    SanitizeIniSection(newSection.data());
    std::vector<WCHAR> text(kSectionListChars, 0);
    // The section text comes back as a list of "key=value" strings, which
    // WritePrivateProfileSectionW takes unchanged.
    const DWORD length = GetPrivateProfileSectionW(oldSection.c_str(), text.data(), kSectionListChars, file);
    if (length == 0) return;
    WritePrivateProfileSectionW(newSection.c_str(), text.data(), file);
}

}  // namespace

// ---- tests --------------------------------------------------------------------------------------

BOOL IsAnswerSectionEmpty(const WCHAR* iniFile, const WCHAR* section)
{
    // Returns FALSE at the first key that counts. Example: "DefaultRst=" alone leaves the section
    // empty, because that key needs text; "SetUserCode=" alone gives it work, because any presence
    // counts.
    for (const AnswerKey& key : kAnswerWorkKeys) {
        std::u16string value;
        if (!ReadPresent(section, key.key, iniFile, &value)) continue;
        if (key.presence == Presence::Any || !value.empty()) return FALSE;
    }
    return TRUE;
}

// FALSE for a null context; otherwise the answer for the printer's sanitized section.
BOOL HasAnswerWork(DriverContext* context)
{
    if (context == nullptr) return FALSE;
    return HasAnswerWorkForSection(PrinterSection(context).c_str());
}

BOOL HasAnswerWorkForSection(const WCHAR* section)
{
    // A missing answer file means no work rather than an error.
    const std::u16string file = AnswerFile();
    if (file.empty() || !FileExists(file.c_str())) return FALSE;
    return !IsAnswerSectionEmpty(file.c_str(), section);
}

BOOL HasModelIniAnswerWork(const WCHAR* section, HANDLE printer)
{
    WCHAR path[kPathChars] = {};
    // The model record comes from the global model database, not from a context. Without one an
    // empty INI name is passed, and the path check below decides.
    const ModelRecord* model = GetModelDatabase()->modelRecord;
    BuildDriverDirPath(path, kPathChars, model ? model->modelIniName : u"", printer);
    if (path[0] == 0 || !FileExists(path)) return FALSE;
    return !IsAnswerSectionEmpty(path, section);
}

// Stricter than HasAnswerWorkForSection: the printer name must be readable, and the section must
// return some text, before the work keys are checked.
BOOL HasAnswerSection(HANDLE printer)
{
    const std::u16string file = AnswerFile();
    if (file.empty() || !FileExists(file.c_str())) return FALSE;
    WCHAR name[kPathChars] = {};
    if (GetPrinterNameOfHandle(printer, name, kPathChars)[0] == 0) return FALSE;
    // The section is found by the name every other access uses.
    const std::u16string section = SectionOf(name);
    std::vector<WCHAR> text(kSectionProbeChars, 0);
    // A missing or empty section ends the test before the per-key reads.
    if (GetPrivateProfileSectionW(section.c_str(), text.data(), kSectionProbeChars, file.c_str()) == 0) return FALSE;
    return !IsAnswerSectionEmpty(file.c_str(), section.c_str());
}

// TRUE only when the key is present and not 0; see ReadIniFlag.
BOOL ReadDrvInstSetMark(const WCHAR* answerFile, const WCHAR* section)
{
    return ReadIniFlag(answerFile, section, u"DrvInstSet");
}

BOOL ReadBatchInstallDoneData(HANDLE printer)
{
    BYTE bytes[4] = {};
    DWORD type = 0;
    DWORD needed = 0;
    WCHAR name[] = u"BatchInstallDone";
    // Fails, giving FALSE, when the value is missing or longer than the four-byte buffer.
    if (GetPrinterDataW(printer, name, &type, bytes, sizeof bytes, &needed) != ERROR_SUCCESS) return FALSE;
    // Any non-zero byte counts, so the 4-byte value that MarkBatchInstallDone writes reads as done
    // whenever it is not 0.
    return (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0;
}

// ---- readers ------------------------------------------------------------------------------------

WCHAR* BuildAnswerFilePath(WCHAR* out, int size)
{
    // A null or short buffer is returned untouched, not even cleared; callers must zero it
    // beforehand, as AnswerFile does.
    if (out == nullptr || size < kPathChars) return out;
    WCHAR system[kPathChars] = {};
    const UINT length = GetSystemDirectoryW(system, kPathChars);
    out[0] = 0;
    // The system directory, the backslash and the file name must stay below size so the terminator
    // fits. On failure out is left as an empty string.
    if (length == 0 || length + 1 + static_cast<UINT>(lstrlenW(kAnswerFileName)) >= static_cast<UINT>(size)) return out;
    const std::u16string path = std::u16string(system) + u"\\" + kAnswerFileName;
    lstrcpynW(out, path.c_str(), size);
    return out;
}

// Reads the DefaultRst of the printer's sanitized section in the answer file into out.
BOOL ReadAnswerDefaultRst(WCHAR* out, DriverContext* context)
{
    return ReadDefaultRstOf(out, AnswerFile().c_str(), PrinterSection(context).c_str());
}

BOOL ReadIniFlag(const WCHAR* iniFile, const WCHAR* section, const WCHAR* key)
{
    // Example: a missing key gives kAbsentNumber and FALSE; "0" gives FALSE; "2" gives TRUE.
    const int value = ReadIniInt(section, key, kAbsentNumber, iniFile);
    return value != kAbsentNumber && value != 0;
}

// Requires a non-null path that has a short extension and names an existing file.
BOOL IsUsableSettingsPath(const WCHAR* path)
{
    return path != nullptr && HasShortExtension(path) && FileExists(path);
}

WCHAR* GetPrinterNameOfHandle(HANDLE printer, WCHAR* out, int capacity)
{
    // The output is cleared before the lookup, so any failure returns an empty name.
    if (out == nullptr || capacity <= 0) return out;
    out[0] = 0;
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    if (info == nullptr) return out;
    if (info->pPrinterName) lstrcpynW(out, info->pPrinterName, capacity);
    FreeIfNotNull(info);
    return out;
}

// ---- marks ----------------------------------------------------------------------------------------

void WriteDrvInstSetMark(const WCHAR* answerFile, const WCHAR* section, int value)
{
    // WriteIniNumber takes the file first and the key last, unlike ReadIniString.
    WriteIniNumber(answerFile, section, value, u"DrvInstSet");
}

void MarkAnswerBatchInstallDone(const WCHAR* answerFile, const WCHAR* section, int value)
{
    WriteIniNumber(answerFile, section, value, u"BatchInstallDone");
}

// The mark always goes into the given settings INI. With alsoPrinterData and a context it is also
// stored under the same name in the printer's data.
void MarkBatchInstallDone(const WCHAR* settingsIni, const WCHAR* section, int value, BOOL alsoPrinterData,
                          DriverContext* context)
{
    WriteIniNumber(settingsIni, section, value, u"BatchInstallDone");
    if (!alsoPrinterData || context == nullptr) return;
    // Little-endian bytes, the layout ReadBatchInstallDoneData reads back. Example: 1 becomes {1,
    // 0, 0, 0}.
    BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                     static_cast<BYTE>(value >> 24)};
    WCHAR name[] = u"BatchInstallDone";
    SetPrinterDataW(context->printer, name, REG_BINARY, bytes, sizeof bytes);
}

// ---- application ------------------------------------------------------------------------------------

BOOL ApplyDirectorySettings(HANDLE printer, const WCHAR* section, const WCHAR* iniFile)
{
    if (iniFile == nullptr || section == nullptr) return FALSE;
    std::u16string value;
    // Three cases: absent does nothing; empty writes an empty registry value; text is expanded,
    // checked, and written with the settings folder name appended.
    if (ReadPresent(section, u"VEXLDirectory", iniFile, &value)) {
        if (value.empty()) {
            // sizeof(WCHAR) bytes is just the terminator, an empty string.
            WriteDriverRegistryValue(kDirectoryValueName, u"", sizeof(WCHAR));
        } else if (ExpandFolderMacros(&value, true) && FolderExists(value)) {
            if (value.back() != u'\\') value += u'\\';
            // Example: "D:\Data\" has 8 characters, and 8 + 46 < 260, so kSettingsFolderName is
            // appended and the result written.
            if (value.size() + kSettingsFolderReserve < static_cast<std::size_t>(kPathChars)) {
                value += kSettingsFolderName;
                WriteDriverRegistryValue(kDirectoryValueName, value.c_str(), TextBytes(value));
            }
        }
    }
    // The key is rewritten with a null value after every call, applied or not, while
    // WriteIniKeepingTime keeps the INI's last-write time.
    WriteIniKeepingTime(section, u"VEXLDirectory", nullptr, iniFile);
    std::u16string client;
    // The client directory goes to printer data only for a local printer and a non-empty value; it
    // is not expanded or checked for existence.
    if (IsLocalPrinterHandle(printer) && ReadPresent(section, u"VEXLDirectoryClient", iniFile, &client) &&
        !client.empty())
        SetPrinterText(printer, kClientDirectoryValueName, client);
    WriteIniKeepingTime(section, u"VEXLDirectoryClient", nullptr, iniFile);
    return TRUE;
}

BOOL ApplyModelIniDirectorySettings(HANDLE printer, const WCHAR* section, DriverContext* context)
{
    const std::u16string modelIni = ModelIniOfPrinter(printer, context);
    // A model INI that is missing or unnamed is not an error, so TRUE is returned.
    if (modelIni.empty() || !FileExists(modelIni.c_str())) return TRUE;
    ApplyDirectorySettings(printer, section, modelIni.c_str());
    return TRUE;
}

BOOL ApplyAnswerDirectorySettings(HANDLE printer, const WCHAR* section)
{
    const std::u16string file = AnswerFile();
    // TRUE also when there is no answer file; the directory keys are optional.
    if (file.empty() || !FileExists(file.c_str())) return TRUE;
    ApplyDirectorySettings(printer, section, file.c_str());
    return TRUE;
}

BOOL ApplySpoolDirectory(const WCHAR* iniFile, const WCHAR* section, DriverContext* context)
{
    // Null arguments fail; a missing INI is not an error.
    if (iniFile == nullptr || section == nullptr || context == nullptr) return FALSE;
    if (!FileExists(iniFile)) return TRUE;
    WCHAR all[32] = {};
    ReadIniString(section, u"SpoolDirectoryAll", u"OFF", all, 32, iniFile);
    // Only the exact text "ON" selects the value shared by all printers; "on" or any other text
    // writes the value to this printer only.
    const bool forAll = std::u16string_view(all) == u"ON";
    std::u16string value;
    if (ReadPresent(section, u"SpoolDirectory", iniFile, &value)) {
        // Only the drive macro is expanded for the spool folder.
        if (!value.empty()) {
            if (ExpandFolderMacros(&value, false) && FolderExists(value) &&
                value.size() + kSpoolFolderReserve < static_cast<std::size_t>(kPathChars)) {
                if (forAll)
                    WriteDriverRegistryValue(u"SpoolDirectory", value.c_str(), TextBytes(value));
                else
                    SetPrinterText(context->printer, u"SpoolDirectory", value);
            }
        } else if (forAll) {
            WriteDriverRegistryValue(u"SpoolDirectory", u"", sizeof(WCHAR));
        }
    }
    // Both keys are rewritten with null values whatever happened above, keeping the file's time.
    WriteIniKeepingTime(section, u"SpoolDirectory", nullptr, iniFile);
    WriteIniKeepingTime(section, u"SpoolDirectoryAll", nullptr, iniFile);
    return TRUE;
}

BOOL ApplyAnswerFile(DriverContext* context)
{
    // Both a context and its work area are required, because ApplyAnswerUserCode and
    // ApplyAnswerIdentity are passed the context.
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    const std::u16string file = AnswerFile();
    if (file.empty() || !FileExists(file.c_str())) return FALSE;
    const std::u16string section = PrinterSection(context);
    BOOL result = TRUE;
    // Package files are copied only when the section has work. Without a DefaultRst the result is
    // FALSE, and the batch-install mark is set in the answer file, the settings INI and printer
    // data.
    if (!IsAnswerSectionEmpty(file.c_str(), section.c_str())) {
        WCHAR package[kPathChars] = {};
        if (ReadAnswerDefaultRst(package, context)) {
            ExpandToDriverDirectory(package, kPathChars, context);
            const WCHAR* language = GetInstallSectionName(context);
            // Preset and quality files are both installed with copy and mark-done flags, for the
            // printer's install section.
            InstallPresetFiles(package, language, kPackageListsCopy | kPackageListsMarkDone, context, 0, nullptr);
            InstallQualityFiles(package, language, kPackageListsCopy | kPackageListsMarkDone, context);
        } else {
            result = FALSE;
            // The read-only attribute is cleared so that the marks can be written into the answer
            // file.
            ClearReadOnlyAttribute(file.c_str());
            MarkAnswerBatchInstallDone(file.c_str(), section.c_str(), 1);
            MarkBatchInstallDone(GetSettingsIniPath(context), section.c_str(), 1, TRUE, context);
        }
    }
    // The user code and identity are applied even when no package was named.
    ApplyAnswerUserCode(file.c_str(), section.c_str(), context);
    ApplyAnswerIdentity(file.c_str(), section.c_str(), context);
    const std::u16string modelIni = ModelIniOfPrinter(context->printer, context);
    // The model INI's spool keys are applied first and the answer file's second, so where both set
    // the same target the answer file's value is the one left.
    if (!modelIni.empty()) ApplySpoolDirectory(modelIni.c_str(), section.c_str(), context);
    ApplySpoolDirectory(file.c_str(), section.c_str(), context);
    return result;
}

BOOL ApplyAnswerDefaultSettings(std::uint32_t flags, DriverContext* context, BOOL batchReplay)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    const std::u16string file = AnswerFile();
    const std::u16string section = PrinterSection(context);
    // Work alone is enough to proceed.
    const bool work = HasAnswerWork(context) != FALSE;
    const bool terminalServer = IsTerminalServerCached(context->printer) != FALSE;
    bool proceed = work;
    // A batch replay on a terminal server also proceeds when the answer file section still records
    // a batch install as done, even without work.
    if (batchReplay && terminalServer && ReadIniInt(section.c_str(), u"BatchInstallDone", 0, file.c_str()) != 0)
        proceed = true;
    if (!proceed) return FALSE;

    WCHAR package[kPathChars] = {};
    // Because ?: binds more loosely than &&, the stored DefaultRst is used only when there is no
    // work and this is a terminal server; otherwise the answer file's DefaultRst is read.
    const BOOL found =
        !work && terminalServer ? ReadStoredDefaultRst(package, context) : ReadAnswerDefaultRst(package, context);
    // When no package is found the call returns before any mark is written.
    if (!found) return FALSE;
    ExpandToDriverDirectory(package, kPathChars, context);
    const WCHAR* language = GetInstallSectionName(context);
    BOOL result = FALSE;
    // The package applies only with a non-empty install section and a path with a short extension
    // that exists.
    if (language != nullptr && language[0] != 0 && IsUsableSettingsPath(package))
        result = ApplyPackage(flags | kPackageListsMarkDone, context, package, language);
    // Free sizes, stamps and job info follow only a package that applied in full.
    if (result) {
        CopyPackageFreeSizes(package, language, context);
        CopyPackageStamps(package, language, context);
        HandOverPackageJobInfo(context, package, language, file, section);
    }
    // From here on runs whether or not the package applied: the marks are set, and the package
    // path is kept as DefaultRstName.
    ClearReadOnlyAttribute(file.c_str());
    MarkAnswerBatchInstallDone(file.c_str(), section.c_str(), 1);
    MarkBatchInstallDone(GetSettingsIniPath(context), section.c_str(), 1, TRUE, context);
    WriteIniString(section.c_str(), u"DefaultRstName", package, file.c_str());
    // DefaultRst is rewritten with a null value only after its path has been recorded under
    // DefaultRstName.
    WriteIniString(section.c_str(), u"DefaultRst", nullptr, file.c_str());
    return result;
}

BOOL ApplyModelDefaultSettings(std::uint32_t flags, int mode, DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    const std::u16string section = PrinterSection(context);
    WCHAR package[kPathChars] = {};
    // The package named by the model's DefaultRst; a missing one skips straight to the answer file
    // cleanup.
    if (ReadModelDefaultRst(package, context)) {
        ExpandToDriverDirectory(package, kPathChars, context);
        const WCHAR* language = GetInstallSectionName(context);
        if (language != nullptr && language[0] != 0 && IsDefaultPackageFile(package)) {
            // The caller's flags are passed unchanged; no mark-done flag is added here.
            const BOOL installed = InstallPackageLists(package, language, flags, context);
            const int done = installed ? 1 : 0;
            // The done value is 1 or 0 and also goes into the rdmBatchInst item. With mode 2 it
            // stays out of printer data.
            MarkBatchInstallDone(GetSettingsIniPath(context), section.c_str(), done, mode != 2, context);
            SetItemValue(context, rdmBatchInst, static_cast<std::uint32_t>(done));
            // The DefaultRst key is written even when the list install failed.
            WriteDefaultKeys(context, kDefaultKeysPackage, package);
        }
    }
    const std::u16string file = AnswerFile();
    if (!file.empty() && FileExists(file.c_str())) {
        // Both keys of the printer's answer file section are rewritten with null values whenever
        // the file exists. The call returns TRUE once a context is present.
        WriteIniString(section.c_str(), u"DefaultRstName", nullptr, file.c_str());
        WriteIniString(section.c_str(), u"BatchInstallDone", nullptr, file.c_str());
    }
    return TRUE;
}

BOOL RefreshAfterRename(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    HANDLE printer = context->printer;
    // Connections, and printers whose data holds a non-empty ClientName, are left alone.
    if (IsPrinterConnection(context) || !ReadPrinterDataText(printer, u"ClientName", MAX_PATH).empty()) return FALSE;
    // The raw section name is used here; CopyBidiSection sanitizes both names itself.
    const std::u16string section = GetPrinterSectionName(context) ? GetPrinterSectionName(context) : u"";
    const std::u16string stored = ReadPrinterDataText(printer, u"VEXLPrinterName", MAX_PATH);
    // Nothing to do when the recorded name matches the current one, ignoring case. An empty
    // recorded name does not stop the refresh, and the bidi copy then skips itself.
    if (!stored.empty() && lstrcmpiW(stored.c_str(), section.c_str()) == 0) return FALSE;
    {
        // The block runs with the shared-directory bit set, and the bit is restored when the block
        // closes, before the install time is stamped.
        SharedDirectoryScope shared(context);
        WriteDefaultKeys(context, kDefaultKeysInitialise, nullptr);
        CopyBidiSection(context, stored, section.c_str());
        // Run in rename mode, so the package's lists are installed with kPackageListsRenamed.
        ApplyModelDefaultSettings(kPackageListsRenamed, kModelDefaultsRename, context);
        ValidateUserLists(context);
        WriteLocaleDefaults(context);
    }
    // The printer and driver name values are written only after the stamp succeeds; a failed stamp
    // returns FALSE with the names untouched.
    if (!StampInstallTime(printer, kInstallKindInitialised, kStampShared)) return FALSE;
    WritePrinterNameValue(printer, context);
    WriteDriverNameValue(printer, context);
    return TRUE;
}

}  // namespace vexl::ui
