// The interface library's preset, quality, stamp, custom-size and font lists.
#include "ui/services/stored_presets.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/paper_sync.h"
#include "common/core/settings_modules.h"
#include "common/core/textconv.h"
#include "common/core/unit_conversions.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/resources.h"
#include "common/storage/settings_file_names.h"
#include "common/storage/settings_files.h"
#include "ui/base/printer_values.h"
#include "ui/base/text_buffers.h"
#include "ui/services/messages.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::ui {

// TRUE for the two item ids whose text names a stored list entry.
bool IsStoredListName(std::uint16_t itemId)
{
    return itemId == wdmFreeSizeName || itemId == wdmUserSetName;
}
namespace {

// Character size of the buffers for preset, list and paper names and comments.
constexpr int kTextChars = 1025;
// Character size of the buffer for a file's Readonly value.
constexpr int kReadonlyChars = 16;
// Byte size of each ANSI name written into a paper table row.
constexpr int kFreeSizeNameBytes = 63;
constexpr std::uint32_t kDefaultFreeWidth = 9921;  // A4 in 1/1200 inch
// A4 length: 297 mm is about 11.69 inches, and times 1200 gives 14031.
constexpr std::uint32_t kDefaultFreeLength = 14031;
constexpr std::uint32_t kDefaultFreeTray = 4;
constexpr std::uint32_t kDefaultFreeOrientation = 1;
// Row r of the custom sizes takes its name from UI string 109 + r.
constexpr std::uint32_t kFirstFreeSizeString = 109;
// The DEVMODE paper size value of a user-defined size.
constexpr std::uint32_t kUserPaperSize = 256;

// Every public function here checks for a context with a work area first.
bool HasWork(DriverContext* context)
{
    return context != nullptr && context->workArea != nullptr;
}

std::u16string PrinterSection(DriverContext* context)
{
    std::u16string section(TextView(GetPrinterSectionName(context)));
    // The printer's name is made fit to be an INI section; an empty name stays empty.
    if (!section.empty()) SanitizeIniSection(section.data());
    return section;
}

const WCHAR* SettingsIni(DriverContext* context)
{
    return GetSettingsIniPath(context);
}

std::u16string ReadPrinterText(DriverContext* context, const std::u16string& key, int size = MAX_PATH)
{
    std::u16string value(static_cast<std::size_t>(size), u'\0');
    ReadIniString(PrinterSection(context).c_str(), key.c_str(), u"", value.data(), size, SettingsIni(context));
    // The buffer is cut at its first null, so a missing key yields an empty string with no
    // trailing zeros.
    value.resize(std::u16string_view(value.c_str()).size());
    return value;
}

std::u16string PresetKeyOf(int slot, int kind)
{
    WCHAR key[kListKeyChars] = {};
    FormatPresetKey(key, slot, kind);
    return key;
}

std::u16string QualityKeyOf(int slot)
{
    WCHAR key[kListKeyChars] = {};
    FormatQualityKey(key, slot);
    return key;
}

// Valid slots are 0 up to kPresetSlotCount - 1; SelectPreset takes anything else, such as -1, to
// mean no preset.
bool IsPresetSlot(int index)
{
    return index >= 0 && index < kPresetSlotCount;
}

// Readonly of the file's printer section (16 characters), "" when absent.
std::u16string ReadReadonlyMark(DriverContext* context, const std::u16string& file)
{
    WCHAR value[kReadonlyChars] = {};
    // Read from the preset's own file, not from the settings INI.
    ReadIniString(PrinterSection(context).c_str(), u"Readonly", u"", value, kReadonlyChars, file.c_str());
    return value;
}

void SetItemText(DriverContext* context, std::uint16_t itemId, const WCHAR* text)
{
    // An item id the context does not have is ignored.
    if (SettingItemDescriptor* item = FindItem(context, itemId)) SetItemString(context, item, text);
}

// The preset's name and comment from the key's "Name" and "Comment".
void TakePresetTexts(DriverContext* context, const std::u16string& key)
{
    SetItemText(context, wdmPresetName, ReadPrinterText(context, key + u"Name", kTextChars).c_str());
    SetItemText(context, wdmPresetComment, ReadPrinterText(context, key + u"Comment", kTextChars).c_str());
}

// The stamp a preset selects is loaded again, or the watermark switched
// off when the preset's stamp is not in the list.
void TakePresetStamp(DriverContext* context)
{
    const std::uint32_t stamp = GetItemValue(context, rdmWmID);
    const bool on = GetItemValue(context, rdmFuncSelectWaterMark) != 0;
    // The stamp is kept only with the watermark on and its id below the stamp count; e.g. id 5
    // with 3 stamps turns the watermark off and sets id 0.
    if (on && stamp < static_cast<std::uint32_t>(GetStampCount(context))) {
        const std::uint32_t kind = GetItemValue(context, rdmWmKind);
        // Only kinds 1 to 3 reload the slot; the id is set again after the load.
        if (kind >= 1 && kind <= 3) {
            LoadStampSlot(context, static_cast<int>(stamp));
            SetItemValue(context, rdmWmID, stamp);
        }
        return;
    }
    SetItemValue(context, rdmFuncSelectWaterMark, 0);
    SetItemValue(context, rdmWmID, 0);
}

// A user copy of an installed preset: the path's last character is 'R'.
bool IsUserCopyPath(std::u16string_view path)
{
    return path.size() >= 3 && (path.back() == u'R' || path.back() == u'r');
}

std::u16string UserPresetName(const std::u16string& folder, int number)
{
    // Numbers are padded to four digits: 7 gives "user0007.rst", while 12345 keeps all five
    // digits.
    std::u16string digits = DecimalText(static_cast<unsigned>(number));
    while (digits.size() < 4) digits.insert(digits.begin(), u'0');
    return folder + u"\\user" + digits + u".rst";
}

std::u16string ModelIni(DriverContext* context)
{
    return std::u16string(TextView(GetModelFilePath(context)));
}

// A custom-size section named with the language code of the settings copy.
const SettingItemDescriptor* Descriptor(DriverContext* context, std::uint16_t id)
{
    // Null when the context has no item of that id.
    return FindItem(context, id);
}

}  // namespace

std::u16string PresetFolder(DriverContext* context)
{
    if (!HasWork(context)) return {};
    WCHAR folder[MAX_PATH] = {};
    // On a terminal server each user gets a folder unless the caller asks for the shared settings
    // folder.
    const bool perUser =
        IsTerminalServer(context->printer) && !(context->workArea->callerKind & kCallerSharedSettingsDirectory);
    if (perUser ? GetUserSettingsDirectory(folder, MAX_PATH, context) <= 0
                : GetSettingsDirectory(folder, MAX_PATH, context) <= 0)
        return {};
    return folder;
}

// ---- stored presets ----------------------------------------------------------------------

namespace {

// Loads the preset's settings file; false when the file cannot be used, the
// settings-file error word left as the load left it.
bool LoadPresetFile(DriverContext* context, const std::u16string& key)
{
    std::u16string path = ReadPrinterText(context, key);
    // A key with no file falls back to preset 0's file.
    if (path.empty()) path = ReadPrinterText(context, PresetKeyOf(0, kPresetKeyPath));
    // The error word is reset first so only this load's outcome is judged.
    SetSettingsFileError(context, kSettingsFileAccepted);
    LoadSettingsFile(context->printer, path.c_str(), kSettingsPresetCarrier | kSettingsPreset, context);
    return GetSettingsFileError(context) == kSettingsFileAccepted;
}

}  // namespace

BOOL LookAtStoredPreset(DriverContext* context, const WCHAR* key)
{
    if (!HasWork(context) || key == nullptr) return FALSE;
    // A snapshot captured for the key is restored instead of reading the file again.
    if (ManagePresetSnapshots(context, key, kSnapshotRestore)) return TRUE;
    const std::u16string keyText(key);
    const bool usable = LoadPresetFile(context, keyText);
    // The error word is cleared so a failed look leaves no error behind.
    SetSettingsFileError(context, kSettingsFileAccepted);
    if (!usable) return FALSE;
    TakePresetTexts(context, keyText);
    TakePresetStamp(context);
    // The loaded result is captured for the key so the next look or load restores it.
    ManagePresetSnapshots(context, key, kSnapshotCapture);
    NotifyModulesRevalidate(context);
    return TRUE;
}

void LoadStoredPreset(DriverContext* context, const WCHAR* key)
{
    if (!HasWork(context) || key == nullptr) return;
    // A restored snapshot already holds the texts and stamp, so nothing more is done.
    if (ManagePresetSnapshots(context, key, kSnapshotRestore)) return;
    const std::u16string keyText(key);
    const bool unusable = !LoadPresetFile(context, keyText);
    if (unusable) {
        // The file is dropped from its slot and preset 0 takes its place.
        WriteIniString(PrinterSection(context).c_str(), key, u"", SettingsIni(context));
        SetSettingsFileError(context, kSettingsFileAccepted);
        const std::u16string first = ReadPrinterText(context, PresetKeyOf(0, kPresetKeyPath));
        // Preset 0 loads without the carrier flag, only as a preset.
        LoadSettingsFile(context->printer, first.c_str(), kSettingsPreset, context);
    }
    // Name and comment still come from the requested key, even after falling back to preset 0.
    TakePresetTexts(context, keyText);
    TakePresetStamp(context);
    ManagePresetSnapshots(context, key, kSnapshotCapture);
    // The warning comes after the capture, so the fallback is what a later restore gives.
    if (unusable) ShowUnusablePresetWarning(context);
    NotifyModulesRevalidate(context);
}

void SelectPreset(DriverContext* context, int index)
{
    if (!HasWork(context)) return;
    if (IsPresetSlot(index)) {
        LoadStoredPreset(context, PresetKeyOf(index, kPresetKeyPath).c_str());
        return;
    }
    // Any index outside the slots only clears the preset's name and comment.
    SetItemText(context, wdmPresetName, u"");
    SetItemText(context, wdmPresetComment, u"");
}

namespace {

// The settings an application sets through the public fields of its DEVMODE
// (a standard paper's length and width are its own, whatever the fields say).
constexpr std::uint16_t kPageSetupItems[] = {dmOrientation, dmPaperSize, dmScale, dmCopies, dmDuplex, dmCollate};
// rdmPresetNo as the DEVMODE keeps it: the row of the stored preset, 255 for none.
constexpr std::uint32_t kStoredNoPreset = 255;

std::vector<std::uint32_t> PageSetupOf(DriverContext* context)
{
    std::vector<std::uint32_t> values;
    // Values follow the order of kPageSetupItems, so two lists compare item by item.
    for (const std::uint16_t id : kPageSetupItems) values.push_back(GetItemValue(context, id));
    return values;
}

}  // namespace

// An application's DEVMODE keeps the preset it was made with, and may come
// back with a paper or copies of the application's own. The preset is taken
// as choosing it would take it, in a snapshot given back at once.
void UnnamePresetOfOtherSetup(DriverContext* context)
{
    if (!HasWork(context)) return;
    const std::uint32_t row = GetItemValue(context, rdmPresetNo);
    // The row must be a slot and below the preset count, so 255 ends here.
    if (!IsPresetSlot(static_cast<int>(row)) || static_cast<int>(row) >= GetPresetCount(context)) return;
    const std::u16string key = PresetKeyOf(static_cast<int>(row), kPresetKeyPath);
    if (ReadPrinterText(context, key).empty()) return;
    const std::vector<std::uint32_t> shown = PageSetupOf(context);
    PushSettingsSnapshot(context);
    // Only a look: a preset whose file cannot be used names no setup, and
    // stays listed as it is until a person chooses it (a sheet cancelled
    // after this look changes no stored preset).
    const bool same = LookAtStoredPreset(context, key.c_str()) && PageSetupOf(context) == shown;
    // The settings pushed before the look are given back, so the look changes nothing shown.
    PopSettingsSnapshot(context, TRUE);
    if (same) return;
    // E.g. a DEVMODE naming row 2 with 3 copies, where the preset's file has 1 copy, makes the
    // lists differ and the preset is unnamed.
    SetItemValue(context, rdmPresetNo, kStoredNoPreset);
    SelectPreset(context, -1);
}

void LoadInstalledPresetCopy(DriverContext* context, int index)
{
    if (!HasWork(context) || !IsPresetSlot(index)) return;
    const std::u16string key = PresetKeyOf(index, kPresetKeyPath);
    const std::u16string path = ReadPrinterText(context, key);
    if (path.empty()) return;
    WCHAR rsd[MAX_PATH] = {};
    WCHAR copy[MAX_PATH] = {};
    // The copy is the preset file's name with extension "rsd", looked for in the settings folder.
    if (!ReplaceExtension(rsd, FindFileNamePart(path.c_str()), u"rsd")) return;
    BuildSettingsDirPath(copy, MAX_PATH, rsd, context);
    // A missing copy or a snapshot already held for the key leaves the settings as they are.
    if (copy[0] == 0 || !FileExists(copy) || ManagePresetSnapshots(context, key.c_str(), kSnapshotRestore)) return;
    {
        // The block limits the section swap to the load, so the texts below are read under the
        // printer's own section.
        const PrinterSectionSwap section(context, CopyLanguageCode(context));
        LoadSettingsFile(context->printer, copy, kSettingsPresetCarrier | kSettingsPreset, context);
    }
    TakePresetTexts(context, key);
    TakePresetStamp(context);
    ManagePresetSnapshots(context, key.c_str(), kSnapshotCapture);
    NotifyModulesRevalidate(context);
}

BOOL SavePresetFileByKey(DriverContext* context, const WCHAR* key)
{
    if (!HasWork(context) || key == nullptr) return FALSE;
    const std::u16string path = ReadPrinterText(context, key);
    // A slot with no file writes nothing and returns FALSE.
    if (path.empty()) return FALSE;
    const BOOL saved = SaveSettingsFile(context->printer, path.c_str(), kSettingsPreset, context);
    // Snapshots are freed after any save attempt, so no captured state older than the file is
    // restored later.
    ManagePresetSnapshots(context, nullptr, kSnapshotFreeAll);
    return saved;
}

BOOL SavePresetByKey(DriverContext* context, const WCHAR* key)
{
    if (!SavePresetFileByKey(context, key)) return FALSE;
    const std::u16string keyText(key);
    const std::u16string section = PrinterSection(context);
    const std::pair<std::uint16_t, const WCHAR*> texts[] = {{wdmPresetName, u"Name"}, {wdmPresetComment, u"Comment"}};
    for (const auto& [item, suffix] : texts) {
        WCHAR value[kTextChars] = {};
        // A missing item writes an empty value.
        if (const SettingItemDescriptor* descriptor = Descriptor(context, item))
            GetItemString(context, descriptor, value, kTextChars);
        WriteIniString(section.c_str(), (keyText + suffix).c_str(), value, SettingsIni(context));
    }
    return TRUE;
}

BOOL SaveStoredPreset(DriverContext* context, int index)
{
    if (!IsPresetSlot(index)) return FALSE;
    return SavePresetByKey(context, PresetKeyOf(index, kPresetKeyPath).c_str());
}

BOOL SavePresetFileForSlot(DriverContext* context, int index)
{
    if (!IsPresetSlot(index)) return FALSE;
    return SavePresetFileByKey(context, PresetKeyOf(index, kPresetKeyPath).c_str());
}

BOOL IsPresetWritable(DriverContext* context, const WCHAR* file)
{
    if (!HasWork(context) || file == nullptr) return FALSE;
    // Only Readonly=1 in the file's printer section makes it read-only; an absent key or any other
    // value is writable.
    return ReadIniInt(PrinterSection(context).c_str(), u"Readonly", 0, file) != 1;
}

BOOL IsStoredPresetWritable(DriverContext* context, int index)
{
    if (!HasWork(context) || !IsPresetSlot(index)) return FALSE;
    const std::u16string path = ReadPrinterText(context, PresetKeyOf(index, kPresetKeyPath));
    return IsPresetWritable(context, path.c_str());
}

BOOL PreparePresetFileName(DriverContext* context, int index)
{
    if (!HasWork(context) || !IsPresetSlot(index)) return FALSE;
    const std::u16string key = PresetKeyOf(index, kPresetKeyPath);
    const std::u16string path = ReadPrinterText(context, key);
    // An existing path is kept unless it ends in 'R'; an empty path or a user copy gets a new
    // file.
    if (!path.empty() && !IsUserCopyPath(path)) return TRUE;
    WCHAR fresh[MAX_PATH] = {};
    if (!MakeNewPresetFileName(context, fresh)) return FALSE;
    return WriteIniString(PrinterSection(context).c_str(), key.c_str(), fresh, SettingsIni(context));
}

namespace {

BOOL MakeFreePresetFileName(DriverContext* context, WCHAR* out, int limit, const std::vector<std::u16string>& taken)
{
    if (out == nullptr) return FALSE;
    out[0] = 0;
    if (!HasWork(context)) return FALSE;
    const std::u16string folder = PresetFolder(context);
    if (folder.empty()) return FALSE;
    const std::u16string section = PrinterSection(context);
    const auto isTaken = [&](const std::u16string& name) {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const std::u16string& path) { return lstrcmpiW(path.c_str(), name.c_str()) == 0; });
    };
    // Names are tried from user0000 up to limit - 1; limit 0 or below tries none.
    for (int number = 0; number < limit; ++number) {
        const std::u16string name = UserPresetName(folder, number);
        // A name is free when its file has no RstMachine value (a missing file reads 0) and it is
        // not in taken, compared without case.
        if (ReadIniInt(section.c_str(), u"RstMachine", 0, name.c_str()) == 0 && !isTaken(name))
            return CopyIfFits(out, MAX_PATH, name) > 0;
    }
    // Every name is in use: none is handed out, so no preset is written over.
    return FALSE;
}

}  // namespace

BOOL MakeNewPresetFileNameWithin(DriverContext* context, WCHAR* out, int limit)
{
    // No names are reserved besides those in use on disk.
    return MakeFreePresetFileName(context, out, limit, {});
}

BOOL MakeNewPresetFileName(DriverContext* context, WCHAR* out)
{
    return MakeNewPresetFileNameWithin(context, out, kPresetFileNameLimit);
}

BOOL MakeNewPresetFileNameBesides(DriverContext* context, WCHAR* out, const std::vector<std::u16string>& taken)
{
    return MakeFreePresetFileName(context, out, kPresetFileNameLimit, taken);
}

// The raw storage of the preset name item; null without a work area or the item.
std::uint8_t* GetPresetNameBuffer(DriverContext* context)
{
    const SettingItemDescriptor* item = HasWork(context) ? Descriptor(context, wdmPresetName) : nullptr;
    return item != nullptr ? GetItemAddress(context, item) : nullptr;
}

std::uint8_t* GetPresetCommentBuffer(DriverContext* context)
{
    const SettingItemDescriptor* item = HasWork(context) ? Descriptor(context, wdmPresetComment) : nullptr;
    return item != nullptr ? GetItemAddress(context, item) : nullptr;
}

// ---- quality lists --------------------------------------------------------------------------

namespace {

void SaveQualityListName(DriverContext* context, const WCHAR* key)
{
    WCHAR name[kTextChars] = {};
    if (const SettingItemDescriptor* item = Descriptor(context, wdmUserSetName))
        GetItemString(context, item, name, kTextChars);
    WriteIniString(PrinterSection(context).c_str(), (std::u16string(key) + u"Name").c_str(), name,
                   SettingsIni(context));
}

int QualityListCount(DriverContext* context)
{
    // A negative count is taken as 0.
    return std::max(GetQualityListCount(context), 0);
}

// A list that had no file gets a new one, named like the user's other
// settings files so that it never takes the name of a preset's file.
bool GiveQualityListAFile(DriverContext* context, const std::u16string& key)
{
    WCHAR fresh[MAX_PATH] = {};
    if (!MakeNewPresetFileName(context, fresh)) return false;
    return WriteIniString(PrinterSection(context).c_str(), key.c_str(), fresh, SettingsIni(context)) != FALSE;
}

}  // namespace

QualityListSave SaveQualityListAs(DriverContext* context, int index)
{
    if (!HasWork(context) || index < 0) return QualityListSave::kFailed;
    const int count = QualityListCount(context);
    // The lists are kept one after another: a new list is the next one.
    if (index > count) return QualityListSave::kNotNext;
    const std::u16string key = QualityKeyOf(index);
    const bool hadFile = !ReadPrinterText(context, key).empty();
    if (!hadFile && !GiveQualityListAFile(context, key)) return QualityListSave::kFailed;
    const std::u16string path = ReadPrinterText(context, key);
    if (!SaveSettingsFile(context->printer, path.c_str(), kSettingsQualityList, context)) {
        // A file name given only for this save is removed again when the save fails.
        if (!hadFile) WriteIniString(PrinterSection(context).c_str(), key.c_str(), nullptr, SettingsIni(context));
        return QualityListSave::kFailed;
    }
    SaveQualityListName(context, key.c_str());
    // Only an appended list raises QualityCount, e.g. 2 becomes 3.
    if (index == count)
        WriteIniString(PrinterSection(context).c_str(), u"QualityCount", DecimalText(static_cast<unsigned>(count) + 1).c_str(), SettingsIni(context));
    return QualityListSave::kSaved;
}

void LoadQualityListName(DriverContext* context, int index)
{
    if (!HasWork(context)) return;
    const std::u16string key = QualityKeyOf(index);
    const std::u16string path = ReadPrinterText(context, key);
    WCHAR copy[MAX_PATH] = {};
    WCHAR rsq[MAX_PATH] = {};
    // The name is read from the user copy's "rsq" file, whose section is the copy's language code.
    if (path.empty() || !BuildUserCopyPath(copy, path.c_str(), MAX_PATH, context) ||
        !ReplaceExtension(rsq, copy, u"rsq"))
        return;
    WCHAR name[kTextChars] = {};
    ReadIniString(CopyLanguageCode(context), u"qualityname", u"", name, kTextChars, rsq);
    // A list the person saved has no install copy; its name is the one
    // the list was saved under.
    if (name[0] == 0) {
        SetItemText(context, wdmUserSetName, ReadPrinterText(context, key + u"Name", kTextChars).c_str());
        return;
    }
    SetItemText(context, wdmUserSetName, name);
}

void LoadQualityFileForSlot(DriverContext* context, int index)
{
    LoadQualityFileSlot(context, index);
}

// ---- stamps -----------------------------------------------------------------------------------

BOOL DeleteStamp(DriverContext* context, int index)
{
    if (!HasWork(context)) return FALSE;
    const int count = GetStampCount(context);
    if (index < 0 || index >= count) return FALSE;
    // The snapshot keeps the current settings, which loading each stamp replaces.
    PushSettingsSnapshot(context);
    // The count goes to 0 first so that saving stamp b - 1 does not raise it.
    SetStampCount(context, 0);
    // Each later stamp moves down one: with 4 stamps, deleting 1 saves 2 as 1 and 3 as 2, then the
    // count becomes 3.
    for (int b = index + 1; b < count; ++b) {
        LoadStampSlot(context, b);
        SaveStampSlot(context, b - 1);
    }
    PopSettingsSnapshot(context, TRUE);
    // The count, lowered by one, is what is returned.
    const BOOL written = SetStampCount(context, count - 1);
    ManagePresetSnapshots(context, nullptr, kSnapshotFreeAll);
    return written;
}

int ReadStampCount(const WCHAR* file, const WCHAR* section)
{
    // A missing key counts as 0 stamps.
    return ReadIniInt(section, u"StampCount", 0, file);
}

int GetModelStampCount(DriverContext* context)
{
    if (!HasWork(context)) return 0;
    const std::u16string model = ModelIni(context);
    return ReadStampCount(model.c_str(), CopyLanguageCode(context));
}

void LoadStampFromFile(DriverContext* context, const WCHAR* file, const WCHAR* section, int slot)
{
    if (!HasWork(context) || file == nullptr) return;
    // Slot 2 with section S reads the section "Stamp2S" of the file.
    const std::u16string stamp =
        u"Stamp" + DecimalText(static_cast<unsigned>(slot)) + std::u16string(TextView(section));
    const PrinterSectionSwap swap(context, stamp.c_str());
    LoadSettingsFile(context->printer, file, kSettingsStamp, context);
}

void LoadModelStamp(DriverContext* context, int slot)
{
    if (!HasWork(context)) return;
    const std::u16string model = ModelIni(context);
    LoadStampFromFile(context, model.c_str(), CopyLanguageCode(context), slot);
}

// ---- custom paper sizes -----------------------------------------------------------------

void LoadDefaultFreeSizes(DriverContext* context)
{
    if (!HasWork(context)) return;
    const std::u16string model = ModelIni(context);
    const WCHAR* widthKey = GetItemName(context, wdmFreeSizeWidth);
    const WCHAR* lengthKey = GetItemName(context, wdmFreeSizeLength);
    const WCHAR* trayKey = GetItemName(context, wdmFreeSizeTray);
    const WCHAR* orientKey = GetItemName(context, wdmFreeSizeOrient);
    for (int row = 0; row < kFreeSizeSlotCount; ++row) {
        // Rows are filled in place in the work area's paper table.
        PaperSizeRow& paper = context->workArea->paperTable[row];
        WCHAR name[kTextChars] = {};
        LoadUiString(context, kFirstFreeSizeString + static_cast<std::uint32_t>(row), name, kTextChars, FALSE);
        // The same name fills the display and user names; the second display name comes from the
        // TRUE variant of the string.
        WideToAnsi(paper.displayName, name, kFreeSizeNameBytes);
        WideToAnsi(paper.userName, name, kFreeSizeNameBytes);
        LoadUiString(context, kFirstFreeSizeString + static_cast<std::uint32_t>(row), name, kTextChars, TRUE);
        WideToAnsi(paper.secondDisplayName, name, kFreeSizeNameBytes);
        const std::u16string section = FreeSizeSection(row, context);
        const auto read = [&](const WCHAR* key, std::uint32_t fallback) {
            // A missing key, or an item without a name, takes the fallback; row 0 with no INI
            // values is 9921 by 14031.
            return key != nullptr ? static_cast<std::uint32_t>(
                                        ReadIniInt(section.c_str(), key, static_cast<int>(fallback), model.c_str()))
                                  : fallback;
        };
        paper.width = read(widthKey, kDefaultFreeWidth);
        paper.length = read(lengthKey, kDefaultFreeLength);
        paper.tray = static_cast<std::uint16_t>(read(trayKey, kDefaultFreeTray));
        paper.orientation = static_cast<std::uint16_t>(read(orientKey, kDefaultFreeOrientation));
    }
}

BOOL StoreFreeSizes(DriverContext* context)
{
    if (!HasWork(context)) return FALSE;
    PushSettingsSnapshot(context);
    for (int row = 0; row < kFreeSizeSlotCount; ++row) {
        // Each row is selected into the settings before it is saved; the snapshot then gives the
        // settings back.
        SelectFreeSizeSlot(context, row);
        SaveFreeSizeSlot(context, row);
    }
    PopSettingsSnapshot(context, TRUE);
    return TRUE;
}

int GetModelFreeSizeCount(DriverContext* context)
{
    if (!HasWork(context)) return 0;
    const std::u16string model = ModelIni(context);
    const int count = ReadIniInt(CopyLanguageCode(context), u"FreeSizeCount", 0, model.c_str());
    // Only a count equal to kFreeSizeSlotCount is accepted; any other value gives 0.
    return count == kFreeSizeSlotCount ? count : 0;
}

BOOL WriteFreeSizeCount(DriverContext* context, int count)
{
    if (!HasWork(context)) return FALSE;
    return WriteIniString(CopyLanguageCode(context), u"FreeSizeCount",
                          DecimalText(static_cast<unsigned>(count < 0 ? 0 : count)).c_str(), SettingsIni(context));
}

void LoadModelFreeSize(DriverContext* context, int slot)
{
    if (!HasWork(context)) return;
    // Cleared first, so values absent from the section end up empty or zero.
    SetItemText(context, wdmFreeSizeName, u"");
    SetItemValue(context, wdmFreeSizeWidth, 0);
    SetItemValue(context, wdmFreeSizeLength, 0);
    const std::u16string model = ModelIni(context);
    const std::u16string section = FreeSizeSection(slot, context);
    const PrinterSectionSwap swap(context, section.c_str());
    LoadSettingsFile(context->printer, model.c_str(), kSettingsFreeSize, context);
}

BOOL IsUserPaperSelected(DriverContext* context)
{
    // TRUE only with metric units and the user-defined paper size.
    return HasWork(context) && IsMetricUnit(context) && GetItemValue(context, dmPaperSize) == kUserPaperSize;
}

// ---- fonts ---------------------------------------------------------------------------------------

namespace {

// A view of a heap list of device font records and their count.
struct FontList {
    const DeviceFontRecord* records;
    std::uint32_t count;
};

FontList DeviceFontList(DriverContext* context, std::uint16_t countItem, std::uint16_t addressItem)
{
    // The count comes from GetHeapListCount, given the record size.
    return {static_cast<const DeviceFontRecord*>(GetItemHeapAddress(context, addressItem)),
            GetHeapListCount(context, countItem, addressItem, sizeof(DeviceFontRecord))};
}

}  // namespace

int GetDeviceFontCount(DriverContext* context)
{
    if (!HasWork(context)) return 0;
    // Device fonts and option fonts are counted together.
    return static_cast<int>(DeviceFontList(context, rdmDeviceFontNum, rdmDeviceFont).count +
                            DeviceFontList(context, rdmOptionFontNum, rdmOptionFont).count);
}

const WCHAR* GetDeviceFontName(DriverContext* context, int index)
{
    if (!HasWork(context) || index < 0) return u"";
    std::uint32_t at = static_cast<std::uint32_t>(index);
    // Device fonts come first: with 5 device and 3 option fonts, index 6 is option font 1; an
    // index past both gives "".
    for (const FontList list : {DeviceFontList(context, rdmDeviceFontNum, rdmDeviceFont),
                                DeviceFontList(context, rdmOptionFontNum, rdmOptionFont)}) {
        if (at < list.count) return list.records != nullptr ? list.records[at].name : u"";
        at -= list.count;
    }
    return u"";
}

void SetFontSubstTable(DriverContext* context, int count, FontSubstPair* rows)
{
    if (!HasWork(context)) return;
    ContextWorkArea* work = context->workArea;
    void* current = GetItemHeapAddress(context, rdmFontTable);
    // The first change parks the table in force as pendingFontTable and detaches it, so a later
    // replacement never frees it.
    if (work->pendingFontTable == nullptr && current != nullptr) {
        // The table in force before the first change stays for a cancel.
        work->pendingFontTable = current;
        SetItemHeapAddress(context, rdmFontTable, nullptr);
        current = nullptr;
    }
    // Null rows drop any table set since then and load the default table.
    if (rows == nullptr) {
        if (current != nullptr && current != work->pendingFontTable) {
            FreeIfNotNull(current);
            SetItemHeapAddress(context, rdmFontTable, nullptr);
        }
        LoadDefaultFontTable(context->printer, context);
        return;
    }
    // Rows become the item's heap table and are freed by the next change unless they are the
    // parked table.
    if (current != nullptr && current != work->pendingFontTable) FreeIfNotNull(current);
    SetItemValue(context, rdmFontTableNum, static_cast<std::uint32_t>(count < 0 ? 0 : count));
    SetItemHeapAddress(context, rdmFontTable, rows);
}

const WCHAR* FindSubstituteFont(DriverContext* context, const WCHAR* trueTypeFace)
{
    if (!HasWork(context)) return u"";
    const auto* rows = static_cast<const FontSubstPair*>(GetItemHeapAddress(context, rdmFontTable));
    const std::uint32_t count = GetHeapListCount(context, rdmFontTableNum, rdmFontTable, sizeof(FontSubstPair));
    for (std::uint32_t i = 0; rows != nullptr && trueTypeFace != nullptr && i < count; ++i) {
        // Faces must match exactly, case included.
        if (lstrcmpW(rows[i].trueTypeFace, trueTypeFace) == 0) return rows[i].deviceFont;
    }
    // No match, or no table, gives the first device font, or "" when there is none.
    return GetDeviceFontName(context, 0);
}

// ---- rebuilds ---------------------------------------------------------------------------------

void RebuildPresetFiles(DriverContext* context)
{
    if (!HasWork(context)) return;
    PushSettingsSnapshot(context);
    // At most kPresetSlotCount presets are rebuilt.
    const int count = std::min(GetPresetCount(context), kPresetSlotCount);
    for (int index = 0; index < count; ++index) {
        const std::u16string key = PresetKeyOf(index, kPresetKeyPath);
        const std::u16string path = ReadPrinterText(context, key);
        // The mark is read before saving, while the file still has it.
        const std::u16string mark = path.empty() ? std::u16string() : ReadReadonlyMark(context, path);
        LoadInstalledPresetCopy(context, index);
        // Selecting loads the preset, so the save writes the settings just loaded.
        SelectPreset(context, index);
        SaveStoredPreset(context, index);
        // Saving rewrites the preset's section; a read-only mark comes back.
        if (!mark.empty()) WriteIniString(PrinterSection(context).c_str(), u"Readonly", mark.c_str(), path.c_str());
    }
    PopSettingsSnapshot(context, TRUE);
}

void RebuildQualityLists(DriverContext* context)
{
    if (!HasWork(context)) return;
    PushSettingsSnapshot(context);
    const int count = GetQualityListCount(context);
    for (int index = 0; index < count; ++index) {
        // The file and the list are loaded before the slot is saved again.
        LoadQualityFileSlot(context, index);
        LoadQualityListSlot(context, index);
        SaveQualityListSlot(context, index);
    }
    PopSettingsSnapshot(context, TRUE);
}

void RebuildStamps(DriverContext* context)
{
    if (!HasWork(context)) return;
    PushSettingsSnapshot(context);
    const int count = GetStampCount(context);
    for (int index = 0; index < count; ++index) {
        // Each stamp is loaded and saved back into the same slot.
        LoadStampSlot(context, index);
        SaveStampSlot(context, index);
    }
    PopSettingsSnapshot(context, TRUE);
}

void RebuildFreeSizes(DriverContext* context)
{
    if (!HasWork(context)) return;
    PushSettingsSnapshot(context);
    for (int slot = 0; slot < kFreeSizeSlotCount; ++slot) {
        // Each custom size is loaded and saved back into the same slot.
        LoadFreeSizeSlot(context, slot);
        SaveFreeSizeSlot(context, slot);
    }
    PopSettingsSnapshot(context, TRUE);
}

}  // namespace vexl::ui
