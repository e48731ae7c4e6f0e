// Default-settings packages, install lists and the preset refresh.
#include "ui/install/settings_package.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/module_presets.h"
#include "common/storage/persistence.h"
#include "common/storage/preset_install.h"
#include "common/storage/settings_file_names.h"
#include "common/storage/settings_files.h"
#include "platform/windows.h"
#include "ui/install/install_services.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::ui {
namespace {

constexpr int kPathChars = MAX_PATH;
// Passed as the default when a count key is read, so a count equal to it means the key is absent;
// the list is then skipped as if it were empty.
constexpr int kListAbsent = 0xFFFF;
// Entries are numbered from 1, and every loop stops here whatever count the file states.
constexpr int kListLast = 0xFFFE;
// Size, in characters, of the buffer that holds one whole INI section read by
// GetPrivateProfileSectionW.
constexpr int kSectionListChars = 30720;
// At most this many presets are kept in a printer's list.
constexpr int kPresetListLimit = 16;
// Flag bits read by InstallQualityFiles: 0x2 installs each listed file and its user copy, 0x10
// fills the user copy, 0x20 deletes the user copy after its entry, 0x100 retries a failed install
// and records "DrvInstQualityDone", and 0x1000 keeps an existing user copy as it is.
constexpr std::uint32_t kInstallQualityCopy = 0x2;
constexpr std::uint32_t kInstallFillCopy = 0x10;
constexpr std::uint32_t kInstallDeleteUserCopy = 0x20;
constexpr std::uint32_t kInstallMarkDone = 0x100;
constexpr std::uint32_t kInstallKeepCopy = 0x1000;
constexpr std::uint32_t kReinstallMissingPresets = 0xC1;
constexpr int kMessagePresetsDropped = 10017;
constexpr int kMessagePresetRefresh = 7004;
// These are the values of the Win32 styles MB_ICONINFORMATION and MB_OK.
constexpr UINT kIconInformation = 0x40;
constexpr UINT kButtonsOk = 0;

// Each file appears once for each kind, and RefreshCompanionFiles copies only the cache-refresh
// rows. The row with a null name ends the table, and whoever walks it through
// GetCompanionFileTable must stop there.
constexpr CompanionFile kCompanionFiles[] = {
    {kCompanionCacheRefresh, u"TZ16E1MD.VXD"},
    {kCompanionInstall, u"TZ16E1MD.VXD"},
    {kCompanionCacheRefresh, u"TZ16E172.ini"},
    {kCompanionInstall, u"TZ16E172.ini"},
    {0, nullptr},
};

std::u16string Decimal(int value)
{
    // The digits of std::to_string are ASCII, so widening each char keeps the text: 12 becomes
    // u"12" and -3 becomes u"-3".
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

const WCHAR* SettingsIni(DriverContext* context)
{
    return GetSettingsIniPath(context);
}

bool IsAbsolute(const WCHAR* path)
{
    // Only the drive-letter form counts: "C:\x" is absolute here, while a UNC name such as
    // "\\srv\x" or a bare name is not.
    return path != nullptr && path[0] != 0 && path[1] == u':';
}

// The printer's section of the settings INI, as the INI writes it.
std::u16string PrinterSectionOf(DriverContext* context)
{
    const WCHAR* name = GetPrinterSectionName(context);
    // The name is copied so that SanitizeIniSection edits the copy, not the context's own name; a
    // null name gives an empty section.
    std::u16string section = name ? name : u"";
    SanitizeIniSection(section.data());
    return section;
}

// A package's or model INI's file into place: an absolute name is installed
// where it stands, otherwise on NT 5 it is used in the driver directory and
// before NT 5 copied into the system directory.
std::u16string InstallInPlace(const WCHAR* name, DriverContext* context)
{
    // A null or empty name installs nothing and returns an empty string, which every caller tests
    // before using it.
    if (name == nullptr || name[0] == 0) return {};
    if (IsAbsolute(name)) {
        InstallDriverFile(name, nullptr, kInstallCopyWhenMissing + 1, context);
        return name;
    }
    WCHAR path[kPathChars] = {};
    // From NT 5 on, the path is built in the driver directory without a copy; on earlier systems
    // the file is copied first and its path built in the system directory.
    if (IsNt5OrLater()) {
        BuildDriverDirPath(path, kPathChars, name, context->printer);
    } else {
        CopyDriverFileToSystemDir(name, nullptr, 2, context);
        BuildSystemDirPath(path, kPathChars, name);
    }
    return path;
}

// The bundle's sections for one listed file written as whole sections of it.
void ExpandBundleSections(const WCHAR* bundle, const WCHAR* entry, const std::vector<std::u16string>& prefixes)
{
    // A bundle section is named by a prefix followed by the file-name part of the entry. Each
    // section that is found becomes the section named by the prefix alone in the listed file: for
    // prefix "condition" and entry "a.rsr", section [conditiona.rsr] of the bundle is written as
    // [condition] of a.rsr.
    const WCHAR* name = FindFileNamePart(entry);
    std::vector<WCHAR> text(kSectionListChars, 0);
    for (const std::u16string& prefix : prefixes) {
        const std::u16string section = prefix + name;
        // A section that is missing or empty reads as 0 characters and is skipped, so the listed
        // file keeps its own section. Otherwise the whole section of the listed file is replaced.
        if (GetPrivateProfileSectionW(section.c_str(), text.data(), kSectionListChars, bundle) == 0) continue;
        WritePrivateProfileSectionW(prefix.c_str(), text.data(), entry);
    }
}

void ExpandBundle(const WCHAR* package, const WCHAR* language, const WCHAR* countKey, const WCHAR* entryKey,
                  const std::vector<std::u16string>& prefixes, DriverContext* context)
{
    WCHAR bundle[kPathChars] = {};
    // Key 0 of the list names the bundle, and keys 1 to count name the files it expands into;
    // without key 0 nothing is expanded.
    ReadIniString(language, (std::u16string(entryKey) + u"0").c_str(), u"", bundle, kPathChars, package);
    if (bundle[0] == 0) return;
    ExpandToDriverDirectory(bundle, kPathChars, context);
    const int count = ReadIniInt(language, countKey, 0, package);
    for (int entry = 1; entry <= count && entry <= kListLast; ++entry) {
        WCHAR path[kPathChars] = {};
        ReadIniString(language, (entryKey + Decimal(entry)).c_str(), u"", path, kPathChars, package);
        // An empty entry, or one that fails the install-path check, is skipped, and the entries
        // after it are still processed.
        if (path[0] == 0 || !ExpandAndCheckInstallPath(path, kPathChars, context)) continue;
        ExpandBundleSections(bundle, path, prefixes);
    }
}

// The printer's stored preset list.
std::vector<PresetListEntry> ReadPresetList(DriverContext* context)
{
    const WCHAR* ini = SettingsIni(context);
    const WCHAR* section = GetPrinterSectionName(context);
    // Unlike the install lists, the preset keys count from 0. Count is clamped to 0..16, so
    // Count=20 reads PresetList0 to PresetList15, and a negative count gives an empty list.
    int count = ReadIniInt(section, u"Count", 0, ini);
    // The count comes from a file the user may edit.
    if (count < 0) count = 0;
    if (count > kPresetListLimit) count = kPresetListLimit;
    std::vector<PresetListEntry> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        PresetListEntry& entry = entries[static_cast<std::size_t>(i)];
        const std::u16string key = u"PresetList" + Decimal(i);
        ReadIniString(section, key.c_str(), u"", entry.path, kPresetTextChars, ini);
        // installName is the entry's path passed through ReplaceExtensionRsd; ReloadDefaultPresets
        // matches its file-name part against the package's list.
        ReplaceExtensionRsd(entry.installName, entry.path, kPresetTextChars);
        ReadIniString(section, (key + u"Name").c_str(), u"", entry.name, kPresetLongTextChars, ini);
        ReadIniString(section, (key + u"Comment").c_str(), u"", entry.comment, kPresetLongTextChars, ini);
        // drop starts cleared, and ReloadDefaultPresets sets it on each entry it will leave out of
        // the stored list.
        entry.drop = 0;
    }
    return entries;
}

bool HasExtension(const WCHAR* path, const WCHAR* extension)
{
    std::int32_t length = 0;
    const WCHAR* found = FindExtension(path, &length);
    // The comparison ignores case, so "RSB" matches u"rsb"; a path whose extension is missing or
    // empty never matches.
    return found != nullptr && length > 0 && lstrcmpiW(found, extension) == 0;
}

// Whether two readings of the preset list name the same files, names and
// comments in the same order.
bool SamePresetList(const std::vector<PresetListEntry>& a, const std::vector<PresetListEntry>& b)
{
    // Paths are compared without regard to case, names and comments with it. The four-iterator
    // std::equal makes lists of different lengths differ.
    const auto same = [](const PresetListEntry& x, const PresetListEntry& y) {
        return lstrcmpiW(x.path, y.path) == 0 && lstrcmpW(x.name, y.name) == 0 && lstrcmpW(x.comment, y.comment) == 0;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

void MarkPresetRefreshed(DriverContext* context)
{
    // The INI value is the one RunPresetRefresh reads to skip any later refresh; the printer data
    // get the same mark as a 4-byte little-endian 1.
    WriteIniString(GetPrinterSectionName(context), u"PresetRefresh", u"1", SettingsIni(context));
    const BYTE one[4] = {1, 0, 0, 0};
    WritePrinterDataBinary(context->printer, one, sizeof one, u"PresetRefresh", context);
}

}  // namespace

const CompanionFile* GetCompanionFileTable()
{
    return kCompanionFiles;
}

WCHAR* ExpandToDriverDirectory(WCHAR* path, int size, DriverContext* context)
{
    // Null or empty paths, drive-lettered paths and calls without a context come back untouched.
    if (path == nullptr || path[0] == 0 || path[1] == u':' || context == nullptr) return path;
    WCHAR built[kPathChars] = {};
    BuildDriverDirPath(built, kPathChars, path, context->printer);
    // An empty result leaves the path as it was; otherwise the buffer takes the driver-directory
    // path, truncated to size, and the same buffer is returned.
    if (built[0] != 0) lstrcpynW(path, built, size);
    return path;
}

BOOL IsDefaultPackageFile(const WCHAR* path)
{
    // The cheap name tests come first, and the file must exist as well as carry the "rsb"
    // extension.
    return path != nullptr && HasShortExtension(path) && HasExtension(path, u"rsb") && FileExists(path);
}

BOOL LoadDefaultSettingsPackage(const WCHAR* package, const WCHAR* section, DriverContext* context)
{
    // section is not used, and the load results are ignored, so the answer is always TRUE.
    LoadSettingsFile(context->printer, package, kSettingsInstallFile, context);
    (void)section;
    TransferPrinterItems(package, kSettingsInstallFile | kSettingsLoad, context);
    // After the load, rdmPresentUIMode becomes 1 exactly when rdmUIModeChange is nonzero, and 0
    // otherwise.
    SetItemValue(context, rdmPresentUIMode, GetItemValue(context, rdmUIModeChange) != 0 ? 1 : 0);
    return TRUE;
}

BOOL InstallPackageLists(const WCHAR* package, const WCHAR* section, std::uint32_t flags, DriverContext* context)
{
    TransferPrinterItems(package, kSettingsInstallFile | kSettingsLoad, context);
    // Both lists are installed even when the presets fail; the result is TRUE only when both
    // succeeded.
    const BOOL presets = InstallPresetFiles(package, section, flags | 1, context, 0, nullptr);
    const BOOL qualities = InstallQualityFiles(package, section, flags | 1, context);
    return presets && qualities;
}

void ClearQualityList(DriverContext* context)
{
    // Only the count is reset, so later appends overwrite from QualityList0 onward.
    WriteIniString(GetPrinterSectionName(context), u"QualityCount", u"0", SettingsIni(context));
}

void AppendQualityEntry(DriverContext* context, const WCHAR* path, const WCHAR* name)
{
    const WCHAR* ini = SettingsIni(context);
    const WCHAR* section = GetPrinterSectionName(context);
    // An entry is appended at the current count, and the count is then raised: with QualityCount=2
    // this writes QualityList2 and QualityList2Name, then sets QualityCount to 3.
    const int index = ReadIniInt(section, u"QualityCount", 0, ini);
    const std::u16string key = u"QualityList" + Decimal(index);
    WriteIniString(section, key.c_str(), path, ini);
    WriteIniString(section, (key + u"Name").c_str(), name, ini);
    WriteIniString(section, u"QualityCount", Decimal(index + 1).c_str(), ini);
}

BOOL ReadQualityName(const WCHAR* file, const WCHAR* section, WCHAR* out, int size)
{
    if (out == nullptr || size <= 0) return FALSE;
    out[0] = 0;
    // "qualityname" is read from the quality file under the list's section; a missing key leaves
    // out empty and gives FALSE.
    ReadIniString(section, u"qualityname", u"", out, size, file);
    return out[0] != 0;
}

BOOL InstallQualityFiles(const WCHAR* listFile, const WCHAR* section, std::uint32_t flags, DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    // Registering clears the printer's quality list first, so it is rebuilt from this list file
    // alone, even when the file lists nothing.
    if (flags & kPackageListsRegister) ClearQualityList(context);
    const int count = ReadIniInt(section, u"NumDefqualityfiles", kListAbsent, listFile);
    if (count == kListAbsent || count == 0) return TRUE;
    // User copies are placed by the settings INI's path, so without a drive-lettered INI nothing
    // is installed and the answer is FALSE.
    if (!IsAbsolute(SettingsIni(context))) return FALSE;
    BOOL result = TRUE;
    for (int entry = 1; entry <= count && entry <= kListLast; ++entry) {
        WCHAR path[kPathChars] = {};
        ReadIniString(section, (u"Defqualityfiles" + Decimal(entry)).c_str(), u"", path, kPathChars, listFile);
        if (path[0] == 0 || !ExpandAndCheckInstallPath(path, kPathChars, context)) continue;
        WCHAR userCopy[kPathChars] = {};
        // An entry whose user-copy path cannot be built is skipped entirely, deletion included.
        if (!BuildUserCopyPath(userCopy, path, kPathChars, context)) continue;
        if (flags & kPackageListsRegister) {
            WCHAR name[kPathChars] = {};
            ReadQualityName(path, section, name, kPathChars);
            // The stored list records the user copy's path, not the path in the package.
            AppendQualityEntry(context, userCopy, name);
            if (flags & kInstallFillCopy) InstallSettingsFileCopy(userCopy, path, kInstallFillCopy, context);
        }
        if (flags & kInstallQualityCopy) {
            // With 0x100, a failed install is tried once more.
            result = InstallDriverFile(path, nullptr, 2, context);
            if (!result && (flags & kInstallMarkDone)) result = InstallDriverFile(path, nullptr, 2, context);
            // A missing user copy is created: with 0x100 it is installed under the file's own
            // name, and it is filled if it is still not a settings file. This case counts as
            // success. An existing copy is refilled unless 0x1000 is set.
            if (!FileExists(userCopy)) {
                if (flags & kInstallMarkDone) InstallDriverFile(userCopy, FindFileNamePart(path), 1, context);
                if (!IsSettingsFile(userCopy, context))
                    InstallSettingsFileCopy(userCopy, path, kInstallFillCopy, context);
                result = TRUE;
            } else if ((flags & kInstallKeepCopy) == 0) {
                InstallSettingsFileCopy(userCopy, path, kInstallFillCopy, context);
            }
        }
        if (flags & kInstallDeleteUserCopy) ForceDeleteFile(userCopy);
    }
    // The done mark is written into the list file itself, and only when 0x100 was asked for and
    // result is TRUE.
    if ((flags & kInstallMarkDone) && result) WriteIniString(section, u"DrvInstQualityDone", u"1", listFile);
    return result;
}

BOOL CopyPackageFreeSizes(const WCHAR* package, const WCHAR* section, DriverContext* context)
{
    const int count = ReadIniInt(section, u"FreeSizeCount", 0, package);
    for (int slot = 0; slot < count; ++slot) {
        // The fields are cleared before each slot, so values a slot of the package lacks do not
        // carry over from the slot before it.
        SetItemString(context, FindItem(context, wdmFreeSizeName), u"");
        SetItemValue(context, wdmFreeSizeWidth, 0);
        SetItemValue(context, wdmFreeSizeLength, 0);
        SetItemValue(context, wdmFreeSizeTray, 0);
        SetItemValue(context, wdmFreeSizeOrient, 0);
        WCHAR slotSection[kIniSectionChars] = {};
        FormatFreeSizeSection(slotSection, slot, context);
        BOOL loaded = FALSE;
        {
            // The swap is scoped, so the load sees the slot's section and the printer's own
            // section is back before the slot is saved.
            PrinterSectionSwap swap(context, slotSection);
            loaded = LoadSettingsFile(context->printer, package, kSettingsFreeSize, context);
        }
        // A slot that fails to load is not saved.
        if (loaded) SaveFreeSizeSlot(context, slot);
    }
    return TRUE;
}

BOOL CopyPackageStamps(const WCHAR* package, const WCHAR* section, DriverContext* context)
{
    const int count = ReadIniInt(section, u"StampCount", 0, package);
    // The stamp count only grows here; a package with fewer stamps leaves the extra slots in
    // place.
    if (GetStampCount(context) < count) SetStampCount(context, count);
    // Loading stamps can change the selected stamp, so the selection is kept here and put back
    // after the loop.
    const std::uint32_t selected = GetItemValue(context, rdmWmID);
    for (int slot = 0; slot < count; ++slot) {
        WCHAR slotSection[kIniSectionChars] = {};
        FormatStampSection(slotSection, slot, context);
        {
            PrinterSectionSwap swap(context, slotSection);
            LoadSettingsFile(context->printer, package, kSettingsStamp, context);
        }
        // Each slot is saved whether or not its load succeeded.
        SaveStampSlot(context, slot);
    }
    SetItemValue(context, rdmWmID, selected);
    return TRUE;
}

BOOL InstallDefaultPresetFiles(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    WCHAR package[kPathChars] = {};
    // A model without "DefaultRst" is not a failure: nothing is expanded and the answer is TRUE.
    if (!ReadModelDefaultRst(package, context)) return TRUE;
    ExpandToDriverDirectory(package, kPathChars, context);
    const std::u16string language = GetInstallSectionName(context) ? GetInstallSectionName(context) : u"";
    if (language.empty()) return TRUE;
    // The preset bundle fills three sections of each listed file, [condition], [disable] and the
    // language's own section; the quality bundle fills only the language section.
    ExpandBundle(package, language.c_str(), u"NumDeficonfiles", u"Deficonfiles", {u"condition", u"disable", language},
                 context);
    ExpandBundle(package, language.c_str(), u"NumDefqualityfiles", u"Defqualityfiles", {language}, context);
    return TRUE;
}

BOOL InstallListedFiles(const WCHAR* modelIni, const WCHAR* section, DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    const int count = ReadIniInt(section, u"NumInstallfiles", kListAbsent, modelIni);
    if (count == kListAbsent || count == 0) return TRUE;
    for (int entry = 1; entry <= count && entry <= kListLast; ++entry) {
        WCHAR path[kPathChars] = {};
        ReadIniString(section, (u"Installfiles" + Decimal(entry)).c_str(), u"", path, kPathChars, modelIni);
        // Each non-empty entry is expanded and installed; install results are ignored, so the
        // answer is TRUE.
        if (path[0] == 0) continue;
        ExpandInstallPath(path, kPathChars, 0, context);
        InstallDriverFileEx(path, nullptr, 2, context, 1);
    }
    return TRUE;
}

BOOL InstallModelFiles(DriverContext* context, std::uint32_t flags)
{
    if (context == nullptr || context->workArea == nullptr || context->modelRecord == nullptr) return FALSE;
    // The bundles are expanded into the listed files before the package installs them.
    InstallDefaultPresetFiles(context);
    const std::u16string language = GetInstallSectionName(context) ? GetInstallSectionName(context) : u"";
    const std::u16string modelIni = InstallInPlace(context->modelRecord->modelIniName, context);
    if (!modelIni.empty() && !language.empty()) InstallListedFiles(modelIni.c_str(), language.c_str(), context);
    WCHAR package[kPathChars] = {};
    if (!language.empty() && !modelIni.empty()) {
        ReadIniString(language.c_str(), u"DefaultRst", u"", package, kPathChars, modelIni.c_str());
        const std::u16string installed = InstallInPlace(package, context);
        // The package's lists are installed only when the package exists once it has been
        // installed.
        if (!installed.empty() && FileExists(installed.c_str())) {
            // Adding 0x2 makes each list install its files and user copies.
            InstallPresetFiles(installed.c_str(), language.c_str(), flags | kInstallQualityCopy, context, 0, nullptr);
            InstallQualityFiles(installed.c_str(), language.c_str(), flags | kInstallQualityCopy, context);
        }
    }
    // The companion libraries are copied whether or not a language, model INI or package was
    // found.
    CopyDriverFileToSystemDir(context->modelRecord->companionLibrary1, nullptr, 2, context);
    CopyDriverFileToSystemDir(context->modelRecord->companionLibrary2, nullptr, 2, context);
    return TRUE;
}

BOOL InstallPackageFilesInPlace(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr || context->modelRecord == nullptr) return FALSE;
    const std::u16string language = GetInstallSectionName(context) ? GetInstallSectionName(context) : u"";
    const std::u16string modelIni = InstallInPlace(context->modelRecord->modelIniName, context);
    if (!modelIni.empty() && !language.empty()) {
        InstallListedFiles(modelIni.c_str(), language.c_str(), context);
        WCHAR package[kPathChars] = {};
        ReadIniString(language.c_str(), u"DefaultRst", u"", package, kPathChars, modelIni.c_str());
        const std::u16string installed = InstallInPlace(package, context);
        struct PackageList {
            const WCHAR* countKey;
            const WCHAR* entryKey;
        };
        static constexpr PackageList kLists[] = {{u"NumDeficonfiles", u"Deficonfiles"},
                                                 {u"NumDefqualityfiles", u"Defqualityfiles"}};
        for (const PackageList& list : kLists) {
            // When the package is missing, neither list is processed. Here files are only
            // installed: no user copies, list entries or bundle sections are made.
            if (installed.empty() || !FileExists(installed.c_str())) break;
            const int count = ReadIniInt(language.c_str(), list.countKey, 0, installed.c_str());
            for (int entry = 1; entry <= count && entry <= kListLast; ++entry) {
                WCHAR path[kPathChars] = {};
                const std::u16string key = list.entryKey + Decimal(entry);
                ReadIniString(language.c_str(), key.c_str(), u"", path, kPathChars, installed.c_str());
                if (path[0] == 0 || !ExpandAndCheckInstallPath(path, kPathChars, context)) continue;
                InstallDriverFile(path, nullptr, 2, context);
            }
        }
    }
    CopyDriverFileToSystemDir(context->modelRecord->companionLibrary1, nullptr, 2, context);
    CopyDriverFileToSystemDir(context->modelRecord->companionLibrary2, nullptr, 2, context);
    return TRUE;
}

BOOL RefreshCompanionFiles(HANDLE printer)
{
    for (const CompanionFile* row = kCompanionFiles; row->name != nullptr; ++row)
        if (row->kind == kCompanionCacheRefresh) CopyDriverFileToSystemDirFor(row->name, nullptr, 2, printer);
    const ModelRecord* model = GetModelDatabase()->modelRecord;
    if (model != nullptr) {
        CopyDriverFileToSystemDirFor(model->companionLibrary1, nullptr, 2, printer);
        CopyDriverFileToSystemDirFor(model->companionLibrary2, nullptr, 2, printer);
    }
    return TRUE;
}

BOOL ReloadDefaultPresets(DriverContext* context, BOOL ask)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    std::vector<PresetListEntry> entries = ReadPresetList(context);
    WCHAR package[kPathChars] = {};
    // A missing stored "DefaultRst", an absent count, or any listed entry that is empty or fails
    // the path check returns FALSE with the stored list untouched. A count of 0 goes on and only
    // rechecks the entries.
    if (!ReadStoredDefaultRst(package, context)) return FALSE;
    ExpandToDriverDirectory(package, kPathChars, context);
    const std::u16string language = GetInstallSectionName(context) ? GetInstallSectionName(context) : u"";
    const int count = ReadIniInt(language.c_str(), u"NumDeficonfiles", kListAbsent, package);
    if (count == kListAbsent) return FALSE;
    std::vector<std::u16string> listed;
    for (int entry = 1; entry <= count && entry <= kListLast; ++entry) {
        WCHAR path[kPathChars] = {};
        ReadIniString(language.c_str(), (u"Deficonfiles" + Decimal(entry)).c_str(), u"", path, kPathChars, package);
        if (path[0] == 0 || !ExpandAndCheckInstallPath(path, kPathChars, context)) return FALSE;
        listed.emplace_back(FindFileNamePart(path));
    }
    bool dropped = false;
    for (PresetListEntry& entry : entries) {
        std::int32_t length = 0;
        // An entry without an extension is kept as it is.
        if (FindExtension(entry.path, &length) == nullptr || length == 0) continue;
        bool fromPackage = false;
        // An entry comes from the package only when it is an "rsr" file whose installName's
        // file-name part is among the package's listed names.
        if (HasExtension(entry.path, u"rsr")) {
            for (const std::u16string& name : listed)
                if (lstrcmpiW(FindFileNamePart(entry.installName), name.c_str()) == 0) fromPackage = true;
        }
        // Package presets must pass the condition and tint-block rules; any other file must be
        // accepted by AcceptPresetFile.
        const bool usable = fromPackage
                                ? CheckConditionRules(entry.path, context) && CheckTintBlockRule(entry.path, context)
                                : AcceptPresetFile(entry.path, context) != FALSE;
        if (!usable) {
            entry.drop = 1;
            dropped = true;
        }
    }
    // With ask set, a cancelled warning leaves the list unchanged and returns FALSE. Every call in
    // this file passes FALSE, so dropped entries go without a word.
    if (dropped && ask && ShowWarningOkCancel(context, nullptr, kMessagePresetsDropped) != IDOK) return FALSE;
    // The list is rebuilt in its old order, without the dropped entries.
    vexl::ClearPresetList(context);
    for (const PresetListEntry& entry : entries)
        if (!entry.drop) vexl::AppendPresetEntry(context, entry.path, entry.name, entry.comment);
    // The whole array, dropped entries included, goes to the reinstall with its count.
    return InstallPresetFiles(package, language.c_str(), kReinstallMissingPresets, context,
                              static_cast<int>(entries.size()), entries.data());
}

namespace {
// While no runner is set, a document-sheet refresh is never accepted and never marked done.
RequiredOptionsRunner g_requiredOptionsRunner = nullptr;
}  // namespace

void SetRequiredOptionsRunner(RequiredOptionsRunner runner) { g_requiredOptionsRunner = runner; }

BOOL RunPresetRefresh(DriverContext* context, int kind)
{
    if (context == nullptr || context->workArea == nullptr) return TRUE;
    const WCHAR* ini = SettingsIni(context);
    const WCHAR* section = GetPrinterSectionName(context);
    // Only the low byte of "PackInstallDone" counts. A device sheet with value 1 returns without a
    // refresh or a mark. A document sheet becomes a quiet refresh when the printer is
    // bidirectional or that byte is 1.
    const int pack = ReadIniInt(section, u"PackInstallDone", 0, ini) & 0xFF;
    if (kind == kPresetRefreshDeviceSheet && pack == 1) return TRUE;
    if (kind == kPresetRefreshDocumentSheet && (GetItemValue(context, rdmBiDirect) == 1 || pack == 1))
        kind = kPresetRefreshQuiet;
    // Once "PresetRefresh" is set, no kind of refresh runs again.
    if (ReadIniInt(section, u"PresetRefresh", 0, ini) != 0) return TRUE;
    if (kind == kPresetRefreshQuiet) {
        ReloadDefaultPresets(context, FALSE);
        MarkPresetRefreshed(context);
        return TRUE;
    }
    // On a terminal server only the quiet refresh runs; nothing is marked, so a later call tries
    // again.
    if (IsTerminalServerCached(context->printer)) return TRUE;
    if (kind == kPresetRefreshDeviceSheet) {
        // The device sheet refreshes the presets as it opens; the notice
        // tells the person only of a refresh that changed the preset list,
        // after it was done. The presets a new printer was given need none.
        const std::vector<PresetListEntry> before = ReadPresetList(context);
        ReloadDefaultPresets(context, FALSE);
        MarkPresetRefreshed(context);
        if (!SamePresetList(before, ReadPresetList(context)))
            ShowMessageWithStyle(context, nullptr, kMessagePresetRefresh, kIconInformation, kButtonsOk);
        return TRUE;
    }
    if (kind == kPresetRefreshDocumentSheet) {
        // The user accepts the refresh by closing the options page with OK;
        // the printer-side settings chosen there are stored first.
        if (g_requiredOptionsRunner == nullptr || g_requiredOptionsRunner(context) != 1) return TRUE;
        StoreItemsPass(context->printer, context, kAreaPrinter, kStorePrinterSide);
    }
    // Any kind not handled above also reaches this refresh, with its notice.
    ReloadDefaultPresets(context, FALSE);
    MarkPresetRefreshed(context);
    // The notice says the presets have been refreshed: it comes once they
    // are, never for a refresh the person declined on the options page.
    ShowMessageWithStyle(context, nullptr, kMessagePresetRefresh, kIconInformation, kButtonsOk);
    return TRUE;
}

BOOL ReadDefaultRstOf(WCHAR* out, const WCHAR* file, const WCHAR* section)
{
    if (out == nullptr) return FALSE;
    out[0] = 0;
    // out is cleared first, so a FALSE answer always leaves it empty; the file must be
    // drive-lettered, and out must hold MAX_PATH characters.
    if (!IsAbsolute(file) || section == nullptr) return FALSE;
    ReadIniString(section, u"DefaultRst", u"", out, MAX_PATH, file);
    return out[0] != 0;
}

BOOL ReadModelDefaultRst(WCHAR* out, DriverContext* context)
{
    // The model's name is read from its install section.
    return ReadDefaultRstOf(out, GetModelFilePath(context), GetInstallSectionName(context));
}

BOOL ReadStoredDefaultRst(WCHAR* out, DriverContext* context)
{
    // The stored name is read from the printer's section of the settings INI, sanitised the same
    // way the INI writes it.
    return ReadDefaultRstOf(out, GetSettingsIniPath(context), PrinterSectionOf(context).c_str());
}

}  // namespace vexl::ui
