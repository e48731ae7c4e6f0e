// Installing the preset files of the driver package.

#include "common/storage/preset_install.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/devmode_merge.h"
#include "common/core/devmode_services.h"
#include "common/core/settings_modules.h"
#include "common/core/item_queries.h"
#include "common/core/modeldb.h"
#include "common/core/textconv.h"
#include "common/model/constraints.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/module_presets.h"
#include "common/storage/settings_file_names.h"
#include "common/storage/settings_files.h"

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace vexl {

namespace {

constexpr const WCHAR* kConditionSection = u"condition";
constexpr const WCHAR* kDisableSection = u"disable";
constexpr const WCHAR* kNoName = u"NoName";
// Conditions are read from keys ConditionOption<group>_<alternative>: ten groups, each with up to
// ten alternatives tried in order.
constexpr int kConditionGroups = 10;
constexpr int kConditionAlternatives = 10;

// std::to_string yields only ASCII digits and a minus sign, so each char widens to the same UTF-16
// code unit.
std::u16string Decimal(long long value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Folds only the ASCII letters A to Z, so names that differ only in non-ASCII case still compare
// unequal.
WCHAR ToLower(WCHAR c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c;
}

// The file name of path without its extension.
std::u16string_view BaseName(const WCHAR* path)
{
    // Takes the last dot of the name part: "dir\presetA01.rsr" gives "presetA01", and a name with
    // no dot is kept whole.
    const std::u16string_view name(FindFileNamePart(path));
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? name : name.substr(0, dot);
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    // The sizes are checked first because the three-iterator std::equal reads b only over a's
    // length.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](WCHAR x, WCHAR y) { return ToLower(x) == ToLower(y); });
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool EndsToken(char c)
{
    // A token runs up to the end of the text, a blank, or an operator, so "A4&B" splits into "A4"
    // and "B" with no blanks needed.
    return c == '\0' || IsBlank(c) || c == '|' || c == '&';
}

bool HasExtension(const WCHAR* path, const WCHAR* extension)
{
    // Only the found side is lowercased, so the extension argument must be given in lowercase: a
    // file's "RSR" matches u"rsr", but u"RSR" would match nothing.
    std::int32_t length = 0;
    const WCHAR* found = FindExtension(path, &length);
    if (found == nullptr) return false;
    const std::u16string_view wanted(extension);
    if (static_cast<std::size_t>(length) != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (ToLower(found[i]) != wanted[i]) return false;
    }
    return true;
}

bool PassesRules(const WCHAR* path, DriverContext* context)
{
    // All three rules must pass. They run in order (disable section, condition options, tint
    // block) and stop at the first refusal.
    return IsFileEnabledForDriver(path, context) && CheckConditionRules(path, context) &&
           CheckTintBlockRule(path, context);
}

BOOL IsHeaderAccepted(const WCHAR* userCopy, DriverContext* context)
{
    return VerifySettingsFileHeader(userCopy, GetPrinterSectionName(context), kSettingsLoad | kSettingsPresetCarrier,
                                    context, nullptr, nullptr, nullptr, FALSE);
}

// State carried across the entries of one InstallPresetFiles call. count starts at the current
// preset count and rises with each added preset; presets is the list searched for files already
// present; result becomes the call's answer.
struct InstallRun {
    const WCHAR* listFile;
    const WCHAR* section;
    std::uint32_t flags;
    DriverContext* context;
    int presetCount;
    const PresetListEntry* presets;
    int count;
    BOOL result;
};

// Whether the listed file should be added under the run's flags.
bool ShouldAddListedFile(const InstallRun& run, const WCHAR* listed, int index)
{
    // Without kInstallApplyRules, only the disable section decides. With it, every rule must pass;
    // a kInstallRun pass then adds the file. Any other pass adds it only when kInstallOnlyMissing
    // is set, the file's base name is not already in presets, and it is not list entry 1.
    if (!(run.flags & kInstallApplyRules)) return IsFileEnabledForDriver(listed, run.context);
    if (!PassesRules(listed, run.context)) return false;
    if (run.flags & kInstallRun) return true;
    std::int32_t found = 0;
    return !FindPresetByFileName(listed, run.presetCount, run.presets, &found) && index != 1 &&
           (run.flags & kInstallOnlyMissing);
}

// Adds the listed file to the preset list; false when the 16-preset limit stops the run.
bool AddListedFile(InstallRun& run, const WCHAR* listed, const WCHAR* userCopy, int index)
{
    WCHAR name[kPresetTextChars] = {};
    WCHAR comment[kPresetTextChars] = {};
    // Name and comment are read from the listed file even when it is not added.
    ReadPresetNameComment(listed, run.section, name, comment);
    if (ShouldAddListedFile(run, listed, index)) {
        // Returning false makes InstallPresetFiles break its loop, so the entries after a full
        // list are not handled at all.
        if (run.count + 1 > kPresetSlotCount) return false;
        // Flags 0 skip AddInstalledPreset's own rule check, because ShouldAddListedFile already
        // applied the rules.
        AddInstalledPreset(userCopy, name, comment, 0, run.context);
        ++run.count;
        if ((run.flags & kInstallApplyRules) && !(run.flags & kInstallRun) && !IsHeaderAccepted(userCopy, run.context))
            InstallSettingsFileCopy(userCopy, listed, kSettingsPreset, run.context);
    }
    // A refill copies the listed file over the user copy whether or not the file was added.
    if (run.flags & kInstallRefillCopy) InstallSettingsFileCopy(userCopy, listed, kSettingsPreset, run.context);
    return true;
}

// A listed file whose copy already matches the driver directory's needs
// no copy: that counts as success, not as a failed copy.
bool IsListedFileCurrent(const WCHAR* listed, const WCHAR* ownName, DriverContext* context)
{
    WCHAR source[MAX_PATH] = {};
    // The listed file counts as current only when the driver directory holds a file of the same
    // name with file times equal to it.
    BuildDriverDirPath(source, MAX_PATH, ownName, context->printer);
    return source[0] != 0 && FileExists(source) && FileExists(listed) &&
           CompareFileTimes(source, listed, kFileTimesEqual);
}

void RefreshListedFile(InstallRun& run, const WCHAR* listed, const WCHAR* userCopy)
{
    // Each call overwrites run.result, so after the loop the run answers for the last entry
    // refreshed.
    const WCHAR* ownName = FindFileNamePart(listed);
    BOOL copied = InstallDriverFile(listed, ownName, 2, run.context);
    // A kInstallRun pass tries the copy a second time before falling back to the file-time check.
    if (!copied && (run.flags & kInstallRun)) copied = InstallDriverFile(listed, ownName, 2, run.context);
    if (!copied && IsListedFileCurrent(listed, ownName, run.context)) copied = TRUE;
    run.result = copied;
    // A missing user copy is installed from the driver directory in run mode, then made from the
    // listed file if it is still not a settings file. Either way, the entry counts as success.
    if (!FileExists(userCopy)) {
        if (run.flags & kInstallRun) InstallDriverFile(userCopy, FindFileNamePart(userCopy), 1, run.context);
        if (!IsSettingsFile(userCopy, run.context))
            InstallSettingsFileCopy(userCopy, listed, kSettingsPreset, run.context);
        run.result = TRUE;
    } else if (!(run.flags & kInstallKeepExistingCopy)) {
        InstallSettingsFileCopy(userCopy, listed, kSettingsPreset, run.context);
    }
}

// A listed path that does not fit the path buffer is refused, never cut:
// the cut path could name another file.
bool ReadListedPath(const InstallRun& run, const WCHAR* key, WCHAR (&listed)[MAX_PATH])
{
    // The buffer is one longer than MAX_PATH, so an overlong value shows up as a length of
    // MAX_PATH or more instead of being cut to fit. With MAX_PATH 260, a length of 259 is copied
    // with its terminator, and 260 is refused.
    WCHAR text[MAX_PATH + 1] = {};
    const int length = ReadIniString(run.section, key, u"", text, MAX_PATH + 1, run.listFile);
    if (length <= 0 || length >= static_cast<int>(MAX_PATH)) return false;
    std::copy(text, text + length + 1, listed);
    return true;
}

// Handles one list entry; false when the run stops.
bool InstallListedFile(InstallRun& run, int index)
{
    // Entries are numbered from 1, so entry 3 is read under kInstallFileKey followed by "3".
    const std::u16string key = kInstallFileKey + Decimal(index);
    WCHAR listed[MAX_PATH] = {};
    // An entry that cannot be read, expanded or given a user copy path is skipped; only a full
    // preset list stops the run.
    if (!ReadListedPath(run, key.c_str(), listed)) return true;
    if (!ExpandAndCheckInstallPath(listed, MAX_PATH, run.context)) return true;
    WCHAR userCopy[MAX_PATH] = {};
    if (!BuildUserCopyPath(userCopy, listed, MAX_PATH, run.context)) return true;
    AcceptPresetFile(userCopy, run.context);
    // Steps run in a fixed order (add, then refresh, then delete the copy), so a refresh sees the
    // copy that adding may have rewritten.
    if ((run.flags & kInstallAddPresets) && !AddListedFile(run, listed, userCopy, index)) return false;
    if (run.flags & kInstallRefreshFiles) RefreshListedFile(run, listed, userCopy);
    if (run.flags & kInstallDeleteCopy) ForceDeleteFile(userCopy);
    return true;
}

}  // namespace

// ---- INI helpers -------------------------------------------------------------------------------

BOOL ReadIniStringChecked(const WCHAR* file, const WCHAR* section, const WCHAR* key, WCHAR* out)
{
    if (file == nullptr || section == nullptr || key == nullptr || out == nullptr) return FALSE;
    // out is emptied first, so a missing key leaves an empty string. TRUE only when a non-empty
    // value was read; out must hold kPresetTextChars characters.
    out[0] = 0;
    return ReadIniString(section, key, u"", out, kPresetTextChars, file) > 0 ? TRUE : FALSE;
}

BOOL WriteIniNumber(const WCHAR* file, const WCHAR* section, int value, const WCHAR* key)
{
    // The write's outcome is not checked; the answer is always TRUE.
    WriteIniString(section, key, Decimal(value).c_str(), file);
    return TRUE;
}

BOOL ReadPresetNameComment(const WCHAR* file, const WCHAR* section, WCHAR* name, WCHAR* comment)
{
    if (name == nullptr || comment == nullptr) return FALSE;
    // Missing keys leave the buffers empty, which AddInstalledPreset turns into the "NoName" name
    // and an empty comment.
    ReadIniStringChecked(file, section, u"setname", name);
    ReadIniStringChecked(file, section, u"setcomment", comment);
    return TRUE;
}

// ---- presets -------------------------------------------------------------------------------------

BOOL AcceptPresetFile(const WCHAR*, DriverContext*)
{
    // Answers TRUE for every file without looking at its arguments.
    return TRUE;
}

BOOL AddInstalledPreset(const WCHAR* userCopy, const WCHAR* name, const WCHAR* comment, std::uint32_t flags,
                        DriverContext* context)
{
    // A file refused by the rules is left out of the list, yet the answer is still TRUE.
    if ((flags & kInstallApplyRules) && !PassesRules(userCopy, context)) return TRUE;
    const WCHAR* shownName = name != nullptr && name[0] != 0 ? name : kNoName;
    AppendPresetEntry(context, userCopy, shownName, comment != nullptr ? comment : u"");
    return TRUE;
}

BOOL FindPresetByFileName(const WCHAR* path, int count, const PresetListEntry* presets, std::int32_t* index)
{
    // *index is written only when a match is found.
    if (path == nullptr || presets == nullptr || index == nullptr) return FALSE;
    // The whole base name decides: "presetA01" and "presetA02" are two presets.
    const std::u16string_view wanted = BaseName(path);
    for (int i = 0; i < count; ++i) {
        // Extensions are ignored and case is folded, so "PresetA01.rsd" matches a listed
        // "presetA01.rsr".
        if (EqualNoCase(BaseName(presets[i].path), wanted)) {
            *index = i;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL InstallPresetFiles(const WCHAR* listFile, const WCHAR* section, std::uint32_t flags, DriverContext* context,
                        int presetCount, const PresetListEntry* presets)
{
    if (listFile == nullptr || section == nullptr || context == nullptr) return FALSE;
    // The list is cleared before the count is read, so adding without kInstallOnlyMissing empties
    // it even when the list file names no files. A pass with both kInstallRun and
    // kInstallApplyRules keeps the list.
    if ((flags & kInstallAddPresets) && !(flags & kInstallOnlyMissing) &&
        (!(flags & kInstallRun) || !(flags & kInstallApplyRules)))
        ClearPresetList(context);
    InstallRun run{listFile, section, flags, context, presetCount, presets, GetPresetCount(context), TRUE};
    // 0xFFFF marks a missing count key. Like a count of zero or less, it ends the call with TRUE
    // and nothing installed.
    const int listed = ReadIniInt(section, kInstallCountKey, 0xFFFF, listFile);
    if (listed == 0xFFFF || listed <= 0) return TRUE;
    // A settings INI path that is not absolute fails the call before any entry is handled.
    if (!IsAbsolutePath(GetSettingsIniPath(context))) return FALSE;
    const int last = listed < kMaxInstallListFiles ? listed : kMaxInstallListFiles;
    for (int index = 1; index <= last; ++index)
        if (!InstallListedFile(run, index)) break;
    // The done key is written only by a run pass that succeeded.
    if ((flags & kInstallRun) && run.result) WriteIniNumber(listFile, section, 1, kInstallDoneKey);
    return run.result;
}

// ---- acceptance rules --------------------------------------------------------------------------

int ParseConditionToken(const char* text, char* token, BOOL* negated, BOOL* andFollows)
{
    // Answers the characters used, including blanks and one trailing operator, and 0 at the end of
    // text. For "  !A4 & B" it sets negated, token "A4" and andFollows, and answers 7; the next
    // call on " B" gives token "B" and answers 2. A token too long for the buffer is cut, but its
    // rest is still consumed.
    if (text == nullptr || token == nullptr || negated == nullptr || andFollows == nullptr) return 0;
    int at = 0;
    while (IsBlank(text[at])) ++at;
    *negated = FALSE;
    *andFollows = FALSE;
    token[0] = 0;
    if (text[at] == '\0') return 0;
    if (text[at] == '!') {
        *negated = TRUE;
        ++at;
    }
    int length = 0;
    while (!EndsToken(text[at])) {
        if (length < kConditionTokenBytes - 1) token[length++] = text[at];
        ++at;
    }
    token[length] = 0;
    while (IsBlank(text[at])) ++at;
    if (text[at] == '&' || text[at] == '|') {
        *andFollows = text[at] == '&' ? TRUE : FALSE;
        ++at;
    }
    return at;
}

// Terms are taken left to right with no precedence. A false term followed by '&' makes the whole
// expression false at once, so "A & B | C" with A false is false whatever C is. A true term
// followed by '|' skips the next term and keeps true. Text with no terms is false.
bool EvaluateConditionExpression(const char* text, const ConditionTokenTest& holds)
{
    char token[kConditionTokenBytes] = {};
    BOOL negated = FALSE;
    BOOL andFollows = FALSE;
    bool value = false;
    bool skipNext = false;
    int used = 0;
    while ((used = ParseConditionToken(text, token, &negated, &andFollows)) > 0) {
        text += used;
        // A term holds when holds(token) differs from negated, so "!X" is true when X does not
        // hold.
        if (!skipNext) value = holds(token) != static_cast<bool>(negated);
        if (!value && andFollows) return false;
        skipNext = value && !andFollows;
    }
    return value;
}

// Each group reads its alternatives until one is missing or empty and passes when any alternative
// is true. A group with no keys passes. The file passes only when all ten groups pass, so a
// missing group does not end the check.
bool EvaluateConditionSection(const WCHAR* path, const ConditionTokenTest& holds)
{
    for (int group = 0; group < kConditionGroups; ++group) {
        bool passes = true;
        for (int alternative = 0; alternative < kConditionAlternatives; ++alternative) {
            const std::u16string key = u"ConditionOption" + Decimal(group) + u"_" + Decimal(alternative);
            WCHAR expression[kPresetTextChars] = {};
            if (!ReadIniStringChecked(path, kConditionSection, key.c_str(), expression)) break;
            char text[kPresetTextChars * 2] = {};
            // The ANSI buffer is twice the wide length, room for text converted from
            // kPresetTextChars characters.
            WideToAnsi(text, expression, sizeof text);
            passes = EvaluateConditionExpression(text, holds);
            if (passes) break;
        }
        if (!passes) return false;
    }
    return true;
}

BOOL CheckConditionRules(const WCHAR* path, DriverContext* context)
{
    const SymbolEntry* symbol = FindSymbolByName("KSD_ConditionOption");
    // Without the condition symbol, a compiled model or its UI entry, no condition can be tested,
    // and the file is accepted.
    if (symbol == nullptr || context == nullptr || context->compiledModel == nullptr) return TRUE;
    const BlockOffset entry = FindUiEntryByKey(symbol->symbolKey, context);
    if (entry == 0) return TRUE;
    // A token holds when it names a known constant whose option is unavailable on the condition
    // entry; an unknown name never holds.
    const auto holds = [&](const char* name) {
        const ConstantEntry* constant = FindConstantByName(name);
        return constant != nullptr && IsUiOptionUnavailable(entry, constant->optionId, context) != 0;
    };
    return EvaluateConditionSection(path, holds) ? TRUE : FALSE;
}

BOOL IsFileEnabledForDriver(const WCHAR* path, DriverContext* context)
{
    const WCHAR* driver = GetDriverName(context);
    if (path == nullptr || driver == nullptr || driver[0] == 0) return TRUE;
    // A nonzero value under the driver's name in the [disable] section refuses the file. A null
    // path or an empty driver name accepts it.
    return ReadIniInt(kDisableSection, driver, 0, path) == 0 ? TRUE : FALSE;
}

BOOL CheckTintBlockRule(const WCHAR* path, DriverContext* context)
{
    // The rule applies only while the tint-block item is nonzero.
    if (GetItemValue(context, rdmFunc2SelectTintBlockUI) == 0) return TRUE;
    if (path == nullptr) return FALSE;
    const WCHAR* section = nullptr;
    // .rsr files are checked in the printer's section and .rsd files in the language code's
    // section; any other extension, or a watermark item without a name, is refused. The
    // watermark's name is the key, and a nonzero value there refuses the file.
    if (HasExtension(path, u"rsr")) section = GetPrinterSectionName(context);
    if (HasExtension(path, u"rsd")) section = CopyLanguageCode(context);
    const WCHAR* watermark = GetItemName(context, rdmFuncSelectWaterMark);
    if (section == nullptr || watermark == nullptr || watermark[0] == 0) return FALSE;
    return ReadIniInt(section, watermark, 0, path) == 0 ? TRUE : FALSE;
}

// ---- refreshing the installed presets -------------------------------------------------------------

namespace {

// The printer's preset list, at most the sixteen slots whatever "Count" says.
std::vector<PresetListEntry> ReadPresetList(DriverContext* context)
{
    // A count above the slot count is cut to it, and a negative one reads as no presets.
    const int count = std::clamp(GetPresetCount(context), 0, kPresetSlotCount);
    std::vector<PresetListEntry> entries(static_cast<std::size_t>(count));
    const WCHAR* ini = GetSettingsIniPath(context);
    const WCHAR* section = GetPrinterSectionName(context);
    for (int i = 0; i < count; ++i) {
        PresetListEntry& entry = entries[static_cast<std::size_t>(i)];
        WCHAR key[kListKeyChars] = {};
        FormatPresetKey(key, i, kPresetKeyPath);
        ReadIniString(section, key, u"", entry.path, kPresetTextChars, ini);
        FormatPresetKey(key, i, kPresetKeyName);
        ReadIniString(section, key, u"", entry.name, kPresetLongTextChars, ini);
        FormatPresetKey(key, i, kPresetKeyComment);
        ReadIniString(section, key, u"", entry.comment, kPresetLongTextChars, ini);
        // installName is the path with its extension replaced by rsd, and it is what StaysInList
        // compares with the listed names.
        ReplaceExtensionRsd(entry.installName, entry.path, kPresetTextChars);
    }
    return entries;
}

// The file names of every listed file; false when the list is missing or
// one entry is absent or cannot be expanded.
bool ReadListedNames(const WCHAR* listFile, const WCHAR* section, DriverContext* context,
                     std::vector<std::u16string>* names)
{
    const int listed = ReadIniInt(section, kInstallCountKey, 0xFFFF, listFile);
    // Unlike InstallPresetFiles, a count of zero succeeds with no names, and one bad entry fails
    // the whole read instead of being skipped.
    if (listed == 0xFFFF || listed < 0) return false;
    const int last = std::min(listed, kMaxInstallListFiles);
    for (int index = 1; index <= last; ++index) {
        const std::u16string key = kInstallFileKey + Decimal(index);
        WCHAR path[MAX_PATH + 1] = {};
        const int length = ReadIniString(section, key.c_str(), u"", path, MAX_PATH + 1, listFile);
        if (length <= 0 || length >= static_cast<int>(MAX_PATH)) return false;
        if (!ExpandAndCheckInstallPath(path, MAX_PATH, context)) return false;
        names->emplace_back(FindFileNamePart(path));
    }
    return true;
}

bool StaysInList(const PresetListEntry& entry, const std::vector<std::u16string>& listed, DriverContext* context)
{
    // Non-.rsr presets stay only when the file loads without an alert. An .rsr preset stays unless
    // its install name is listed and it then fails the condition or tint-block rule; the disable
    // section is not checked here.
    if (!HasExtension(entry.path, u"rsr")) return IsPresetFileUsable(entry.path, context) != FALSE;
    const std::u16string_view installed(FindFileNamePart(entry.installName));
    for (const std::u16string& name : listed) {
        if (EqualNoCase(name, installed))
            return CheckConditionRules(entry.path, context) && CheckTintBlockRule(entry.path, context);
    }
    return true;
}

}  // namespace

BOOL RefreshInstalledPresets(DriverContext* context)
{
    if (context == nullptr) return FALSE;
    // If the list file or its entries cannot be read, the call fails before the preset list is
    // cleared, so the list is left as it was.
    std::vector<PresetListEntry> entries = ReadPresetList(context);
    WCHAR listFile[MAX_PATH] = {};
    if (!GetDefaultSettingsFileName(listFile, context)) return FALSE;
    const WCHAR* section = GetInstallSectionName(context);
    if (section == nullptr) return FALSE;
    std::vector<std::u16string> listed;
    if (!ReadListedNames(listFile, section, context, &listed)) return FALSE;
    for (PresetListEntry& entry : entries) entry.drop = StaysInList(entry, listed, context) ? 0 : 1;
    ClearPresetList(context);
    for (const PresetListEntry& entry : entries) {
        if (!entry.drop) AppendPresetEntry(context, entry.path, entry.name, entry.comment);
    }
    // Every entry read earlier, dropped ones included, is passed as the list of presets already
    // present, so a dropped file with the same base name is not added back. kInstallOnlyMissing
    // keeps InstallPresetFiles from clearing the list rebuilt here.
    return InstallPresetFiles(listFile, section, kInstallAddPresets | kInstallApplyRules | kInstallOnlyMissing, context,
                              static_cast<int>(entries.size()), entries.data());
}

BOOL IsPresetFileUsable(const WCHAR* path, DriverContext* context)
{
    if (path == nullptr || context == nullptr || context->store == nullptr) return FALSE;
    // Loading the file changes the live store, so its image is captured first and restored on
    // every path after it.
    std::uint8_t* saved = CaptureStoreImage(context);
    if (saved == nullptr) return FALSE;
    LoadSettingsFile(context->printer, path, kSettingsPresetCarrier | kSettingsPreset, context);
    bool usable = true;
    if ((GetSettingsFileError(context) & 1) == 0) {
        const SettingControlRef* ref = FindSettingControl(rdmPresetNo);
        PageDesc* page = ref ? FindPage(context, static_cast<std::int16_t>(ref->pageId)) : nullptr;
        const PageItem* control =
            page ? FindPageControl(context, page, static_cast<std::int16_t>(ref->controlId)) : nullptr;
        const model::BlockOffset entry = control ? services::LookupUiEntry(rdmPresetNo, context) : 0;
        // The file is usable when no rdmPresetNo control, page or UI entry is found, or when that
        // entry has no alert message.
        usable = entry == 0 || GetUiAlertMessage(entry, context) == 0;
    }
    RestoreStoreImage(context, saved);
    return usable ? TRUE : FALSE;
}

}  // namespace vexl
