// The install-scenario package.
#include "ui/install/scenario_package.h"

#include "common/core/admin_locks.h"
#include "common/core/appservices.h"
#include "common/core/file_names.h"
#include "common/core/item_layout.h"
#include "common/core/module_events.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/settings_files.h"
#include "platform/inifile.h"
#include "ui/services/settings_folder.h"

#include <string>
#include <string_view>
#include <vector>

namespace vexl::ui {
namespace {

// Size in characters of every path and value buffer here; the package path handed back to the
// caller is cut to it as well.
constexpr int kPathChars = MAX_PATH;
// "\vexl\", the 14 time digits, the backslash, the 12 characters of the
// main file name and the terminator.
constexpr int kPackagePathOverhead = 34;
// Digits of the folder's time prefix: four for the year, then two each for month, day, hour,
// minute and second.
constexpr int kTimeDigits = 14;
// Capacity in characters of the buffers that hold a whole section, or the null-separated list of
// section names.
constexpr int kSectionChars = 32767;
// Upper bound on the custom-size sections copied into the package, and the count assumed when the
// model has no stamp counter section.
constexpr int kFreeSizeSections = 10;
constexpr std::uint32_t kPackageItemsWrite = kSettingsWrite | kSettingsInstallFile;
constexpr const WCHAR* kPackageFolderName = u"vexl";
// Prefixed to every install entry in the package, so an entry reads "%sysdir%" followed by the
// member's file name.
constexpr const WCHAR* kSysdirMacro = u"%sysdir%";
// "R" + six digits + index character + "." + extension.
constexpr std::size_t kPackageFileChars = 12;
// Layout of a package file name: 'R' at 0, six digits at 1 to 6, index at 7, '.' at 8, extension
// at 9 to 11. That makes the 12 characters of kPackageFileChars.
constexpr std::size_t kDigitsAt = 1;
constexpr std::size_t kIndexAt = kDigitsAt + kBase36Digits;

// std::to_string yields only ASCII digits and '-', so each char widens unchanged; -5 becomes
// u"-5".
std::u16string Decimal(long long value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A null pointer becomes an empty view, so callers treat missing text like empty text.
std::u16string_view TextView(const WCHAR* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Expects 0 to 35: 9 gives '9', 10 gives 'A', 35 gives 'Z'. Callers keep to this range through
// value % 36 and ClampedCount.
WCHAR Base36Digit(std::uint32_t value)
{
    return static_cast<WCHAR>(value < 10 ? u'0' + value : u'A' + (value - 10));
}

// Only digits and uppercase letters are accepted. A lowercase letter gives -1, so it fails
// IsBase36Field.
int Base36Value(WCHAR digit)
{
    if (digit >= u'0' && digit <= u'9') return digit - u'0';
    if (digit >= u'A' && digit <= u'Z') return digit - u'A' + 10;
    return -1;
}

// Member index k from 0 to 35 becomes '0' to 'Z'; the eleventh preset (k = 10) gets 'A'.
WCHAR IndexCharacter(int k)
{
    return Base36Digit(static_cast<std::uint32_t>(k));
}

// The folder part of a path (up to its last backslash), and the file part.
std::u16string FolderOf(std::u16string_view path)
{
    // A path without a backslash has no folder and gives an empty string; DeleteScenarioFolder
    // refuses such a path.
    const std::size_t slash = path.rfind(u'\\');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash));
}
std::u16string FileOf(std::u16string_view path)
{
    const std::size_t slash = path.rfind(u'\\');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The chosen file's name up to its last ".".
std::u16string BaseNameOf(const WCHAR* chosenFile)
{
    // For "C:\x\my.set.ini" the result is "my.set". A name with no dot comes back whole.
    const std::u16string name = FileOf(TextView(chosenFile));
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

// The chosen file with the text after its last "." replaced by "lst".
std::u16string ListFileOf(const WCHAR* chosenFile)
{
    // A null chosenFile gives an empty path, and so the bare name ".lst".
    const std::u16string path = TextView(chosenFile).data() ? std::u16string(TextView(chosenFile)) : u"";
    const std::size_t dot = path.rfind(u'.');
    const std::size_t slash = path.rfind(u'\\');
    // A dot that lies only in a folder name does not count. "C:\a.b\file" gives "C:\a.b\file.lst",
    // and "C:\x\s.ini" gives "C:\x\s.lst".
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return path + u".lst";
    return path.substr(0, dot + 1) + u"lst";
}

// A file of the package: the main file's name with its index character and
// extension replaced.
std::u16string MemberName(std::u16string_view mainFile, WCHAR index, const WCHAR* extension)
{
    // Any name not exactly 12 characters gives an empty string. With "R0A1B2C1.rsb", index '3' and
    // "rsd", the first eight characters "R0A1B2C3" are kept and ".rsd" is added.
    std::u16string name(mainFile);
    if (name.size() != kPackageFileChars) return {};
    name[kIndexAt] = index;
    return name.substr(0, kIndexAt + 1) + u"." + extension;
}

bool IsBase36Field(std::u16string_view field)
{
    // Exactly six characters, each a digit or an uppercase letter.
    if (field.size() != static_cast<std::size_t>(kBase36Digits)) return false;
    for (WCHAR c : field)
        if (Base36Value(c) < 0) return false;
    return true;
}

bool SameTextNoCase(std::u16string_view a, std::u16string_view b)
{
    // The length check decides most mismatches; lstrcmpiW then compares case-insensitively, on
    // copies that are sure to be null-terminated.
    if (a.size() != b.size()) return false;
    const std::u16string left(a), right(b);
    return lstrcmpiW(left.c_str(), right.c_str()) == 0;
}

// Sections are copied whole through one buffer.
class SectionCopier {
public:
    // A single buffer is allocated per export and reused for every section copy.
    SectionCopier() : buffer_(kSectionChars, 0) {}
    // FALSE when the source has no such section or the target cannot be written.
    bool Copy(const WCHAR* fromSection, const WCHAR* fromFile, const WCHAR* toSection, const WCHAR* toFile)
    {
        // Sanitizing works in place, so it runs on local copies and the caller's strings are left
        // as they were.
        std::u16string from = fromSection, to = toSection;
        SanitizeIniSection(from.data());
        SanitizeIniSection(to.data());
        // Zero-filling before each read means a read that returns nothing still leaves an empty,
        // double-null-terminated block to write.
        buffer_.assign(kSectionChars, 0);
        const DWORD length = GetPrivateProfileSectionW(from.c_str(), buffer_.data(), kSectionChars, fromFile);
        // A length of 0 means either an empty section or no section at all. Only a missing section
        // fails; an existing empty one is written as empty.
        if (length == 0 && !HasSection(from.c_str(), fromFile)) return false;
        return WritePrivateProfileSectionW(to.c_str(), buffer_.data(), toFile) != 0;
    }
    // The sections of the file whose names are listed.
    static bool HasSection(const WCHAR* section, const WCHAR* file)
    {
        std::vector<WCHAR> names(kSectionChars, 0);
        // The names come back null-separated. The walk steps one name length plus one at a time
        // and stops at the returned length or at an empty name.
        const DWORD length = GetPrivateProfileSectionNamesW(names.data(), kSectionChars, file);
        for (DWORD at = 0; at < length && names[at] != 0;) {
            const std::u16string_view name(names.data() + at);
            if (SameTextNoCase(name, section)) return true;
            at += static_cast<DWORD>(name.size()) + 1;
        }
        return false;
    }

private:
    std::vector<WCHAR> buffer_;
};

// The work of one export.
struct ScenarioExport {
    // Interface settings of the printer being exported; every read, transfer and stamp goes
    // through it.
    DriverContext* context;
    const WCHAR* chosenFile;
    // The full path of the main ".rsb" file; folder and mainFile are its two halves.
    std::u16string package;
    std::u16string folder;
    std::u16string mainFile;
    std::u16string qualityMainFile;  // the main file's name with the digits increased
    std::u16string language;
    std::u16string printerSection;
    std::u16string settingsIni;
    // Counts of presets and quality lists, each clamped to 0..kScenarioIndexLimit by
    // ExportInstallScenario before any file is named.
    int presets = 0;
    int qualityLists = 0;
    SectionCopier sections;

    // With main file "R0A1B2C1.rsb", preset 0 is "R0A1B2C0.rsd" and quality list 0 is
    // "R0A1B2D0.rsq". The quality names use the raised digits, so they never share a stem with a
    // preset.
    std::u16string PresetFile(int k) const { return MemberName(mainFile, IndexCharacter(k), u"rsd"); }
    std::u16string QualityFile(int k) const { return MemberName(qualityMainFile, IndexCharacter(k), u"rsq"); }
    std::u16string InFolder(const std::u16string& name) const { return folder + u"\\" + name; }
};

// Clamps to 0..36, e.g. -2 gives 0 and 40 gives 36, so every index stays a single character from
// '0' to 'Z'.
int ClampedCount(int count)
{
    if (count < 0) return 0;
    return count > kScenarioIndexLimit ? kScenarioIndexLimit : count;
}

std::u16string ReadSettingsText(const ScenarioExport& work, const std::u16string& key)
{
    // The key is read from the printer's section of the settings INI; a missing key yields an
    // empty string.
    WCHAR value[kPathChars] = {};
    ReadIniString(work.printerSection.c_str(), key.c_str(), u"", value, kPathChars, work.settingsIni.c_str());
    return value;
}

bool WriteText(const WCHAR* section, const std::u16string& key, const std::u16string& value, const WCHAR* file)
{
    return WriteIniString(section, key.c_str(), value.c_str(), file) != 0;
}

// The install lists, header, printer items, custom sizes, stamps and the
// scenario stamp of the main file.
bool WritePackageMainKeys(ScenarioExport& work)
{
    const WCHAR* package = work.package.c_str();
    const WCHAR* language = work.language.c_str();
    // The install entries are numbered from 1 while file indexes start at 0. "Deficonfiles1" names
    // "%sysdir%" plus preset file 0. Each loop stops at the first failed write.
    bool written = WriteText(language, u"NumDeficonfiles", Decimal(work.presets), package);
    for (int k = 0; written && k < work.presets; ++k)
        written = WriteText(language, u"Deficonfiles" + Decimal(k + 1), kSysdirMacro + work.PresetFile(k), package);
    written = written && WriteText(language, u"NumDefqualityfiles", Decimal(work.qualityLists), package);
    for (int k = 0; written && k < work.qualityLists; ++k)
        written =
            WriteText(language, u"Defqualityfiles" + Decimal(k + 1), kSysdirMacro + work.QualityFile(k), package);
    if (!written) return false;
    // The results of the header, the item transfers and the scenario stamp are not checked. Only
    // the WriteText writes and the section copies can fail this step.
    WriteSettingsFileHeader(package, nullptr, work.context, language, FALSE);
    TransferItemRange(package, kPackageItemsWrite, work.context, language, nullptr, kPrinterItems.first,
                      kPrinterItems.last);
    TransferItemRange(package, kPackageItemsWrite, work.context, language, nullptr, kPrinterNameItems.first,
                      kPrinterNameItems.last);
    // The custom sizes the settings INI holds: all ten slots, or as many as
    // a model with another count left there (a model whose count is not 10
    // starts without sizes).
    const WCHAR* counter = GetStampCounterSection(work.context);
    // Without a stamp counter section the model is taken to hold all ten slots.
    const int heldSizes = counter != nullptr ? ReadIniInt(counter, u"FreeSizeCount", kFreeSizeSections,
                                                          work.settingsIni.c_str())
                                             : kFreeSizeSections;
    // Clamped to 0..10: -3 gives 0, 12 gives 10, 7 stays 7.
    const int sizes = heldSizes < 0 ? 0 : (heldSizes < kFreeSizeSections ? heldSizes : kFreeSizeSections);
    if (!WriteText(language, u"FreeSizeCount", Decimal(sizes), package)) return false;
    for (int slot = 0; slot < sizes; ++slot) {
        const std::u16string section = FreeSizeSection(slot, work.context);
        // Each slot's section is copied under the same name. A slot section missing from the
        // settings INI fails the whole export.
        if (!work.sections.Copy(section.c_str(), work.settingsIni.c_str(), section.c_str(), package)) return false;
    }
    // A negative stamp count is written as 0.
    const int stamps = GetStampCount(work.context) > 0 ? GetStampCount(work.context) : 0;
    if (!WriteText(language, u"StampCount", Decimal(stamps), package)) return false;
    for (int slot = 0; slot < stamps; ++slot) {
        const std::u16string section = StampSection(slot, work.context);
        if (!work.sections.Copy(section.c_str(), work.settingsIni.c_str(), section.c_str(), package)) return false;
    }
    WriteScenarioStamp(package, work.context);
    // Records the full path of the file the person chose in the package's scenario section.
    return WriteText(kScenarioSection, u"DefaultRstName", work.chosenFile, package);
}

// The main file's keys, a thousand and more, are written in one batch of
// the file: written one by one, each would read and write the file again.
bool WritePackageMain(ScenarioExport& work)
{
    const WCHAR* package = work.package.c_str();
    // If the batch cannot begin, the keys are still written one by one and no end call is made.
    const bool batched = BeginProfileBatch(package) != FALSE;
    const bool written = WritePackageMainKeys(work);
    // The batch is closed even when a write failed. The result is true only when the keys were
    // written and any open batch closed successfully.
    return (!batched || EndProfileBatch(package) != FALSE) && written;
}

// One preset or quality file: the list entry's file gives its printer
// section to the member's language section.
bool WriteMemberSettings(ScenarioExport& work, const std::u16string& source, const std::u16string& member)
{
    // An empty source (no list entry in the settings INI) fails. Otherwise the source file's
    // printer section becomes the member's language section, replacing what was there.
    return !source.empty() && work.sections.Copy(work.printerSection.c_str(), source.c_str(),
                                                 work.language.c_str(), member.c_str());
}

bool ExportPresetFiles(ScenarioExport& work)
{
    for (int k = 0; k < work.presets; ++k) {
        // The settings INI numbers its list keys from 0, e.g. "PresetList0", "PresetList0Name",
        // "PresetList0Comment".
        const std::u16string key = u"PresetList" + Decimal(k);
        const std::u16string source = ReadSettingsText(work, key);
        const std::u16string member = work.InFolder(work.PresetFile(k));
        if (!WriteMemberSettings(work, source, member)) return false;
        const WCHAR* language = work.language.c_str();
        if (!WriteText(language, u"setname", ReadSettingsText(work, key + u"Name"), member.c_str()) ||
            !WriteText(language, u"setcomment", ReadSettingsText(work, key + u"Comment"), member.c_str()))
            return false;
        // Rule sections are copied only when the source has them, and a failed copy here does not
        // stop the export.
        for (const WCHAR* rules : {u"condition", u"disable"})
            if (SectionCopier::HasSection(rules, source.c_str()))
                work.sections.Copy(rules, source.c_str(), rules, member.c_str());
        WriteScenarioStamp(member.c_str(), work.context);
    }
    return true;
}

bool ExportQualityFiles(ScenarioExport& work)
{
    // Quality files take only a name: no comment and no rule sections.
    for (int k = 0; k < work.qualityLists; ++k) {
        const std::u16string key = u"QualityList" + Decimal(k);
        const std::u16string member = work.InFolder(work.QualityFile(k));
        if (!WriteMemberSettings(work, ReadSettingsText(work, key), member)) return false;
        if (!WriteText(work.language.c_str(), u"qualityname", ReadSettingsText(work, key + u"Name"), member.c_str()))
            return false;
        WriteScenarioStamp(member.c_str(), work.context);
    }
    return true;
}

bool WriteScenarioList(ScenarioExport& work)
{
    const std::u16string list = ListFileOf(work.chosenFile);
    const WCHAR* file = list.c_str();
    // "DefaultRst" holds the package path that DeleteScenarioPackage reads back later.
    bool written = WriteText(kScenarioSection, u"VORNAVEXLDriverFileList", u"1", file) &&
                   WriteText(kScenarioSection, u"DefaultRst", work.package, file);
    // n runs from 1 across both lists. With two presets and one quality list, OtherFiles1 and
    // OtherFiles2 name the presets and OtherFiles3 names the quality file.
    int n = 1;
    for (int k = 0; written && k < work.presets; ++k)
        written = WriteText(kScenarioSection, u"OtherFiles" + Decimal(n++), work.InFolder(work.PresetFile(k)), file);
    for (int k = 0; written && k < work.qualityLists; ++k)
        written = WriteText(kScenarioSection, u"OtherFiles" + Decimal(n++), work.InFolder(work.QualityFile(k)), file);
    return written && WriteScenarioStamp(file, work.context);
}

bool IsLockEventWanted(DriverContext* context)
{
    // Modules are notified only when the admin-lock feature class is on and at least one lock is
    // set.
    return IsFeatureClassOn(context, kFeatureAdminLocks, 0) && IsAnyLockSet(context);
}

void NotifyLockModules(ScenarioExport& work, std::uint32_t event)
{
    if (IsLockEventWanted(work.context))
        NotifySettingsModules(work.context, event, const_cast<WCHAR*>(work.package.c_str()));
}

int SharedSettingsDirectory(WCHAR* out, DriverContext* context)
{
    // Without a context, the directory is asked for with no printer.
    return context != nullptr ? GetSettingsDirectory(out, kPathChars, context)
                              : GetSettingsDirectoryForPrinter(out, kPathChars, nullptr);
}

}  // namespace

// ---- the time code ---------------------------------------------------------------------------

std::uint32_t LocalTimeSeconds(const SYSTEMTIME& time)
{
    // Every month counts 31 days and every year 372. Two times one day apart differ by 86400
    // seconds, and the same day of consecutive months by 2678400, whatever the month's real
    // length.
    const std::uint32_t days = (static_cast<std::uint32_t>(time.wYear) - 1970u) * 372u +
                               (static_cast<std::uint32_t>(time.wMonth) - 1u) * 31u +
                               (static_cast<std::uint32_t>(time.wDay) - 1u);
    return ((days * 24u + time.wHour) * 60u + time.wMinute) * 60u + time.wSecond;
}

// Digits are filled from the right, so value 37 (1 × 36 + 1) gives "000011". Anything from 36^6
// upward keeps only its low six digits.
void EncodeBase36(std::uint32_t value, WCHAR* out)
{
    for (int digit = kBase36Digits - 1; digit >= 0; --digit) {
        out[digit] = Base36Digit(value % 36u);
        value /= 36u;
    }
}

// '9' steps to 'A' because letters do not follow digits in character order. 'Z' wraps to '0' and
// carries: "00000Z" becomes "000010", and "ZZZZZZ" becomes "000000".
void IncrementBase36Field(WCHAR* field)
{
    for (int digit = kBase36Digits - 1; digit >= 0; --digit) {
        if (field[digit] == u'9') {
            field[digit] = u'A';
            return;
        }
        if (field[digit] != u'Z') {
            ++field[digit];
            return;
        }
        field[digit] = u'0';
    }
}

// The mirror of the increment: 'A' steps down to '9', and '0' wraps to 'Z' and borrows. "000010"
// becomes "00000Z", and "000000" becomes "ZZZZZZ".
void DecrementBase36Field(WCHAR* field)
{
    for (int digit = kBase36Digits - 1; digit >= 0; --digit) {
        if (field[digit] == u'A') {
            field[digit] = u'9';
            return;
        }
        if (field[digit] != u'0') {
            --field[digit];
            return;
        }
        field[digit] = u'Z';
    }
}

// ---- the package ------------------------------------------------------------------------------

BOOL WriteScenarioStamp(const WCHAR* file, DriverContext* context)
{
    // With no context or model record, DriverVersion and DrvInst are written empty.
    const WCHAR* version = context && context->modelRecord ? context->modelRecord->descriptionVersion : nullptr;
    const WCHAR* driver = context ? GetDriverName(context) : nullptr;
    WriteIniString(kScenarioSection, u"DriverType", u"VEXL", file);
    WriteIniString(kScenarioSection, u"RstFileOSVersion", u"1", file);
    WriteIniString(kScenarioSection, u"DriverVersion", version ? version : u"", file);
    WriteIniString(kScenarioSection, u"DrvInst", driver ? driver : u"", file);
    return TRUE;
}

BOOL MakeScenarioPath(const WCHAR* chosenFile, WCHAR* packagePath, DriverContext* context)
{
    if (chosenFile == nullptr || packagePath == nullptr || context == nullptr) return FALSE;
    // Cleared so that a return before the end leaves an empty path. Once the directory is known,
    // the path is written even when a folder could not be made.
    packagePath[0] = 0;
    WCHAR directory[kPathChars] = {};
    const int length = GetSettingsDirectory(directory, kPathChars, context);
    if (length <= 0) return FALSE;
    std::u16string base = BaseNameOf(chosenFile);
    // The base name is cut so the whole path fits. With a directory 200 characters long, keep =
    // 260 - 200 - 34 = 26 characters of base name.
    const int keep = kPathChars - length - kPackagePathOverhead;
    base.resize(keep > 0 ? std::min<std::size_t>(base.size(), static_cast<std::size_t>(keep)) : 0);

    // Each later folder is attempted only while every earlier one was made.
    bool made = CreateDataFolderForContext(context) != 0;
    std::u16string folder = std::u16string(directory) + u"\\" + kPackageFolderName;
    made = made && CreateFolder(folder.c_str());
    SYSTEMTIME now{};
    GetLocalTime(&now);
    WCHAR time[kTimeDigits + 1] = {};
    // The weights put the fields side by side as yyyymmddhhmmss. For a four-digit year that is the
    // 14 digits kept by lstrcpynW.
    const std::u16string stamp = Decimal(10000000000LL * now.wYear + 100000000LL * now.wMonth +
                                         1000000LL * now.wDay + 10000LL * now.wHour + 100LL * now.wMinute +
                                         now.wSecond);
    lstrcpynW(time, stamp.c_str(), kTimeDigits + 1);
    // The chosen file "C:\x\report.ini" gives a package folder named with the 14 time digits
    // followed by "report".
    folder += u"\\" + std::u16string(time) + base;
    made = made && CreateFolder(folder.c_str());
    WCHAR digits[kBase36Digits + 1] = {};
    // The digits come from the same GetLocalTime reading as the folder name. Index '1' and ".rsb"
    // are what IsScenarioPackagePath demands of a main file.
    EncodeBase36(LocalTimeSeconds(now), digits);
    const std::u16string path = folder + u"\\R" + digits + u"1.rsb";
    lstrcpynW(packagePath, path.c_str(), kPathChars);
    return made ? TRUE : FALSE;
}

BOOL ExportInstallScenario(const WCHAR* chosenFile, const WCHAR* packagePath, DriverContext* context)
{
    if (chosenFile == nullptr || packagePath == nullptr || context == nullptr || context->workArea == nullptr)
        return FALSE;
    const WCHAR* settingsIni = GetSettingsIniPath(context);
    const WCHAR* language = GetInstallSectionName(context);
    const std::u16string mainFile = FileOf(packagePath);
    // MemberName and the digit increment depend on this 12-character shape, so any other main file
    // name is refused before anything is written.
    if (settingsIni == nullptr || language == nullptr || mainFile.size() != kPackageFileChars ||
        !IsBase36Field(std::u16string_view(mainFile).substr(kDigitsAt, kBase36Digits)))
        return FALSE;
    // mainFile is passed twice: once as the main name, and once as the start of the quality name
    // raised below.
    ScenarioExport work{context, chosenFile, packagePath, FolderOf(packagePath), mainFile, mainFile, language,
                        GetPrinterSectionName(context), settingsIni, 0, 0, SectionCopier()};
    // The digits are raised in place, e.g. "R0A1B2C1.rsb" becomes "R0A1B2D1.rsb", which
    // QualityFile then uses as its stem.
    IncrementBase36Field(work.qualityMainFile.data() + kDigitsAt);
    work.presets = ClampedCount(GetPresetCount(context));
    work.qualityLists = ClampedCount(GetQualityListCount(context));

    // Steps run in order and stop at the first failure; each notification follows only a
    // successful file step. The list file comes last, so a failed export leaves no list naming its
    // package.
    bool done = WriteScenarioStamp(chosenFile, context) && WritePackageMain(work) && ExportPresetFiles(work);
    if (done) NotifyLockModules(work, kModuleEventScenarioPresets);
    done = done && ExportQualityFiles(work);
    if (done) NotifyLockModules(work, kModuleEventScenarioQualityLists);
    return done && WriteScenarioList(work) ? TRUE : FALSE;
}

BOOL DeleteScenarioFolder(const WCHAR* packagePath)
{
    const std::u16string folder = FolderOf(TextView(packagePath));
    if (folder.empty()) return FALSE;
    // If the files cannot all be deleted, the folder is kept.
    if (!DeleteFilesByPattern((folder + u"\\*.*").c_str())) return FALSE;
    // RemoveDirectoryW removes only an empty folder, so a subfolder left inside makes this fail.
    return RemoveDirectoryW(folder.c_str());
}

BOOL IsScenarioPackagePath(const WCHAR* packagePath, const WCHAR* directory)
{
    const std::u16string_view path = TextView(packagePath);
    // A relative path, an empty directory or a path of MAX_PATH characters or more is refused
    // before any parsing.
    if (path.empty() || TextView(directory).empty() || path.size() >= kPathChars || !IsAbsolutePath(packagePath))
        return FALSE;
    const std::u16string file = FileOf(path);
    // The main file's shape: 'R' in either case, index '1', ".rsb" in any case, and six digits
    // that must be uppercase, since lowercase letters fail IsBase36Field.
    if (file.size() != kPackageFileChars || (file[0] != u'R' && file[0] != u'r') || file[kIndexAt] != u'1' ||
        !SameTextNoCase(std::u16string_view(file).substr(kIndexAt + 1), u".rsb") ||
        !IsBase36Field(std::u16string_view(file).substr(kDigitsAt, kBase36Digits)))
        return FALSE;
    const std::u16string folder = FolderOf(path);
    // The package folder's name must begin with 14 ASCII digits; any base name may follow,
    // including none.
    const std::u16string name = FileOf(folder);
    if (name.size() < static_cast<std::size_t>(kTimeDigits)) return FALSE;
    for (int i = 0; i < kTimeDigits; ++i)
        if (name[static_cast<std::size_t>(i)] < u'0' || name[static_cast<std::size_t>(i)] > u'9') return FALSE;
    // The folder must sit directly in "<directory>\vexl", compared case-insensitively, so a path
    // with extra folders or under another directory is refused.
    const std::u16string expectedParent = std::u16string(TextView(directory)) + u"\\" + kPackageFolderName;
    return SameTextNoCase(FolderOf(folder), expectedParent) ? TRUE : FALSE;
}

BOOL DeleteScenarioPackage(const WCHAR* chosenFile, DriverContext* context)
{
    if (chosenFile == nullptr) return FALSE;
    const std::u16string list = ListFileOf(chosenFile);
    // Without a list file there is nothing to delete, and this counts as success.
    if (GetFileAttributesW(list.c_str()) == INVALID_FILE_ATTRIBUTES) return TRUE;
    WCHAR package[kPathChars] = {};
    // A missing "DefaultRst" leaves an empty path, which IsScenarioPackagePath refuses.
    ReadIniString(kScenarioSection, u"DefaultRst", u"", package, kPathChars, list.c_str());
    WCHAR directory[kPathChars] = {};
    // The list file is text beside a file chosen anywhere: only a package
    // folder of this computer's shared settings directory is deleted by it.
    if (SharedSettingsDirectory(directory, context) > 0 && IsScenarioPackagePath(package, directory))
        DeleteScenarioFolder(package);
    // The list file is removed whether or not the package folder was deleted or even qualified.
    ForceDeleteFile(list.c_str());
    return TRUE;
}

}  // namespace vexl::ui
