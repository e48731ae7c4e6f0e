// Upkeep of the printer's settings INI.
#include "ui/install/install_ini.h"

#include "common/core/devmode_services.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/module_events.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/core/settings_modules.h"
#include "common/core/switches.h"
#include "common/storage/bidi_config.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_files.h"
#include "ui/install/install_services.h"
#include "ui/install/locale_defaults.h"
#include "ui/install/server_sync.h"
#include "ui/install/settings_package.h"
#include "ui/install/upgrade_check.h"

#include <string>
#include <vector>

namespace vexl::ui {
namespace {

// Read length for one INI value in ReadText, terminator not included.
constexpr int kValueChars = 260;
// Appears only as a declaration in this file.
constexpr int kSectionListChars = 30720;
// The number of free-size slots that ValidateUserLists checks; a model count other than this is
// treated as 0.
constexpr int kFreeSizeSlots = 10;
// Settings-module event 15: the modules copy their own sections of the
// model INI into the settings INI ({modelIni, settingsIni, 1} when the copy
// was not needed).

enum class KeyKind { FromModel, Package, PresetRefresh };
// One key that WriteDefaultKeys maintains. FromModel keys are copied from the model INI's language
// section, the Package key receives the package path, and PresetRefresh receives "1" or "0".
struct DefaultKey {
    const WCHAR* key;
    KeyKind kind;
    bool bySystem;  // the model INI key ends in "2k" (NT 5 and later) or "nt"
};

constexpr DefaultKey kDefaultKeys[] = {
    {u"MergeKey", KeyKind::FromModel, false},
    {u"MergeSubKey", KeyKind::FromModel, false},
    {u"MergeFilePath", KeyKind::FromModel, false},
    {u"MergeFileName", KeyKind::FromModel, false},
    {u"DrvDefJobMergeFileName", KeyKind::FromModel, false},
    {u"DrvDefJobMergeFileExt", KeyKind::FromModel, false},
    {u"DrvDefJobMergePath", KeyKind::FromModel, true},
    {u"APIJobMergeFileName", KeyKind::FromModel, false},
    {u"APIJobMergePath", KeyKind::FromModel, false},
    {u"APIUseFlag", KeyKind::FromModel, false},
    {u"DriverJobMergeFileName", KeyKind::FromModel, false},
    {u"DriverJobMergePath", KeyKind::FromModel, false},
    {u"SAVEPrnMethod", KeyKind::FromModel, false},
    {u"SAVEACT_FILEMERGEPRINT", KeyKind::FromModel, false},
    {u"APIAPLName", KeyKind::FromModel, false},
    {u"APIAPLInfo", KeyKind::FromModel, false},
    {u"DefaultRst", KeyKind::Package, false},
    {u"PresetRefresh", KeyKind::PresetRefresh, false},
    {u"DrvDefPreviewPath", KeyKind::FromModel, true},
};

// The per-slot free-size items. The repair check skips the name, so an empty name is allowed.
constexpr std::uint16_t kFreeSizeItems[] = {wdmFreeSizeName, wdmFreeSizeWidth, wdmFreeSizeLength, wdmFreeSizeTray,
                                            wdmFreeSizeOrient};

// The per-slot stamp items; the character and image items are checked only for a stamp of the
// matching kind.
constexpr std::uint16_t kStampItems[] = {rdmWmKind,           wdmWmOpaque,
                                         wdmWmUnit,           wdmWmDensity,
                                         wdmWmEffect,         wdmWmPosi,
                                         wdmWmPosiTile,       wdmWmPage,
                                         wdmWmStartPage,      wdmWmEndPage,
                                         wdmWmAngle,          rdmWmID,
                                         wdmWmFontName,       wdmWmFontPoint,
                                         wdmWmColor,          wdmWmColorR,
                                         wdmWmColorG,         wdmWmColorB,
                                         wdmWmFontStyle,      wdmWmFontScale,
                                         wdmWmChar,           wdmWmImage,
                                         wdmWmCharName,       wdmWmImageName,
                                         wdmWmFont,           wdmWMPrinterStamp2PlanePrint,
                                         wdmWMFuncSelectOrder};

// Language-section keys copied from the model INI after the lists in CopyUserListsOnUpgrade.
constexpr const WCHAR* kLanguageKeys[] = {u"RstVersion", u"bIsBIDISupportForVEXLModel", u"bIsBIDISupportForVEXLFont",
                                          u"bIsBIDISupportForVEXL"};

// The install kind stamped after a rename.

constexpr int kStampKindText = 1;
// A stamp kind read from rdmWmKind; it decides whether the image items must be filled, as
// kStampKindText does for the character items.
constexpr int kStampKindImage = 2;

// True for a null pointer and for an empty string.
bool IsEmpty(const WCHAR* text)
{
    return text == nullptr || text[0] == 0;
}

// A missing key reads as empty; longer values are cut to chars characters, 260 by default.
std::u16string ReadText(const WCHAR* section, const WCHAR* key, const WCHAR* file, int chars = kValueChars)
{
    std::vector<WCHAR> buffer(static_cast<std::size_t>(chars) + 1, 0);
    ReadIniString(section, key, u"", buffer.data(), chars, file);
    return buffer.data();
}

// A key that is there with nothing after the '=': a key the section does not
// hold is not empty (the list saves leave some items out of their sections).
bool HasEmptyValue(const WCHAR* section, const WCHAR* key, const WCHAR* file)
{
    // A two-character buffer is enough: a missing key gives "*", a key with text gives its first
    // character, and only a present but empty key gives a zero. Example: "Width=" is empty,
    // "Width=5" and no Width line are not.
    WCHAR value[2] = {};
    ReadIniString(section, key, u"*", value, 2, file);
    return value[0] == 0;
}

// Example: -3 becomes "-3". The ASCII digits are widened one by one into UTF-16.
std::u16string Decimal(int value)
{
    std::u16string text;
    const std::string digits = std::to_string(value);
    text.assign(digits.begin(), digits.end());
    return text;
}

// The model INI key of a kind-0 key.
std::u16string ModelKeyName(const DefaultKey& key)
{
    // Example: DrvDefJobMergePath is read from the model INI as "DrvDefJobMergePath2k" on NT 5 or
    // later and "DrvDefJobMergePathnt" before; keys without bySystem keep their name.
    std::u16string name = key.key;
    if (key.bySystem) name += IsNt5OrLater() ? u"2k" : u"nt";
    return name;
}

bool ReadPrinterDataDword(HANDLE printer, const WCHAR* name, std::uint32_t* value)
{
    BYTE bytes[4] = {};
    // A failed read leaves *value unchanged; the caller starts from 0.
    if (!ReadPrinterDataValue(printer, bytes, sizeof bytes, name, nullptr)) return false;
    *value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
             std::uint32_t(bytes[3]) << 24;
    return true;
}

void SendListCopyEvent(DriverContext* context, const WCHAR* modelIni, const WCHAR* settingsIni, bool unchanged)
{
    // The third field is 1 when the settings INI was already current and nothing was copied, and 0
    // after a copy.
    ListCopyEvent event{modelIni, settingsIni, unchanged ? 1u : 0u};
    NotifySettingsModules(context, kModuleEventCopyProfileCounters, &event);
}

// Loads one section of another file into the settings of the kind, the
// current section switched to it for the load.
void LoadSectionOfFile(DriverContext* context, const WCHAR* file, const std::u16string& section, std::uint32_t kind)
{
    // The swap object lives to the end of the function, so the load runs under the switched
    // section.
    PrinterSectionSwap swap(context, section.c_str());
    LoadSettingsFile(context->printer, file, kind, context);
}

bool FreeSizesNeedRepair(const WCHAR* settingsIni, int modelCount, DriverContext* context)
{
    // A model count that is neither 0 nor the slot count needs repair.
    if (modelCount != 0 && modelCount != kFreeSizeSlots) return true;
    // All ten slots are checked whatever the model count. Example: "Width=" empty in slot 3 is
    // enough to repair.
    for (int slot = 0; slot < kFreeSizeSlots; ++slot) {
        const std::u16string section = FreeSizeSection(slot, context);
        for (std::uint16_t item : kFreeSizeItems) {
            if (item == wdmFreeSizeName) continue;
            if (HasEmptyValue(section.c_str(), GetItemName(context, item), settingsIni)) return true;
        }
    }
    return false;
}

bool StampItemMustBeFilled(std::uint16_t item, int kind)
{
    // Example: with kind 1 the character items must be filled and the image items are skipped;
    // with kind 0 both pairs are skipped.
    if (item == wdmWmChar || item == wdmWmCharName) return kind == kStampKindText;
    if (item == wdmWmImage || item == wdmWmImageName) return kind == kStampKindImage;
    return true;
}

bool StampsNeedRepair(const WCHAR* settingsIni, int count, DriverContext* context)
{
    // A settings INI with no stamps is always repaired.
    if (count < 1) return true;
    for (int slot = 0; slot < count; ++slot) {
        const std::u16string section = StampSection(slot, context);
        // The kind comes from each slot of the settings INI, so each slot is checked against its
        // own kind.
        const int kind = ReadIniInt(section.c_str(), GetItemName(context, rdmWmKind), 0, settingsIni);
        for (std::uint16_t item : kStampItems) {
            if (!StampItemMustBeFilled(item, kind)) continue;
            if (HasEmptyValue(section.c_str(), GetItemName(context, item), settingsIni)) return true;
        }
    }
    return false;
}

void RepairFreeSizes(DriverContext* context, const WCHAR* settingsIni, const WCHAR* modelIni, const WCHAR* language,
                     int modelCount)
{
    // The repair runs on a snapshot of the settings, so the context's current values come back
    // afterwards.
    PushSettingsSnapshot(context);
    // With modelCount 0 the count is written as "0" and no slot is rebuilt.
    WriteIniString(language, u"FreeSizeCount", Decimal(modelCount).c_str(), settingsIni);
    for (int slot = 0; slot < modelCount; ++slot) {
        // The slot's name, width and length are cleared before the model section loads, so keys
        // the model lacks do not carry values over from the previous slot.
        SetItemString(context, FindItem(context, wdmFreeSizeName), u"");
        SetItemValue(context, wdmFreeSizeWidth, 0);
        SetItemValue(context, wdmFreeSizeLength, 0);
        LoadSectionOfFile(context, modelIni, FreeSizeSection(slot, context), kSettingsFreeSize);
        // Saves the loaded values into the settings INI as this slot.
        SaveFreeSizeSlot(context, slot);
    }
    PopSettingsSnapshot(context, TRUE);
}

void RepairStamps(DriverContext* context, const WCHAR* modelIni, int count, int modelCount)
{
    PushSettingsSnapshot(context);
    // Example: one stamp against three in the model raises the count to 3. Slots past the model's
    // count are rebuilt from model slot 0.
    if (count < modelCount) {
        SetStampCount(context, modelCount);
        count = modelCount;
    }
    for (int slot = 0; slot < count; ++slot) {
        // The model's stamp first, the user's values over it: what the user
        // left empty comes from the model.
        LoadSectionOfFile(context, modelIni, StampSection(slot < modelCount ? slot : 0, context), kSettingsStamp);
        LoadStampSlot(context, slot);
        SaveStampSlot(context, slot);
    }
    PopSettingsSnapshot(context, TRUE);
}

}  // namespace

BOOL WriteIniKeepingTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file)
{
    // Open, time read, write, then time set again: the INI gets its content change while keeping
    // the last-write time it had before.
    FILETIME lastWrite{};
    bool timeRead = false;
    HANDLE handle =
        CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        timeRead = GetFileTime(handle, nullptr, nullptr, &lastWrite) != FALSE;
        CloseHandle(handle);
    }
    const BOOL written = WriteIniString(section, key, value, file);
    // The time is restored only when it could be read first; the result is the write's, not the
    // time's.
    if (timeRead) {
        handle =
            CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            SetFileTime(handle, nullptr, nullptr, &lastWrite);
            CloseHandle(handle);
        }
    }
    return written;
}

// kDefaultKeysPackage writes the package path into the Package keys only. Modes other than
// initialise and upgrade do nothing and return TRUE.
BOOL WriteDefaultKeys(DriverContext* context, int mode, const WCHAR* package)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    const WCHAR* settingsIni = GetSettingsIniPath(context);
    const WCHAR* section = GetPrinterSectionName(context);
    if (mode == kDefaultKeysPackage) {
        // A missing settings INI, section or package fails the call without writing.
        if (IsEmpty(settingsIni) || IsEmpty(section) || IsEmpty(package)) return FALSE;
        for (const DefaultKey& key : kDefaultKeys)
            if (key.kind == KeyKind::Package) WriteIniString(section, key.key, package, settingsIni);
        return TRUE;
    }
    if (mode != kDefaultKeysInitialise && mode != kDefaultKeysUpgrade) return TRUE;
    const WCHAR* language = GetStampCounterSection(context);
    if (IsEmpty(settingsIni) || IsEmpty(section) || IsEmpty(language)) return FALSE;
    const WCHAR* modelIni = GetModelFilePath(context);
    for (const DefaultKey& key : kDefaultKeys) {
        if (key.kind == KeyKind::FromModel) {
            // Values come from the model INI's stamp-counter section, under the NT-specific name
            // for bySystem keys.
            const std::u16string value = ReadText(language, ModelKeyName(key).c_str(), modelIni);
            // On initialise every FromModel key is written with the model value, empty or not. On
            // upgrade only the keys whose model value is empty are written.
            if (mode == kDefaultKeysInitialise || value.empty())
                WriteIniString(section, key.key, value.c_str(), settingsIni);
        } else if (key.kind == KeyKind::PresetRefresh) {
            std::uint32_t refreshed = 0;
            // An upgrade always writes "1". An initialise writes "1" only when the printer's
            // PresetRefresh data holds a non-zero DWORD.
            const bool on = mode == kDefaultKeysUpgrade ||
                            (ReadPrinterDataDword(context->printer, u"PresetRefresh", &refreshed) && refreshed != 0);
            WriteIniString(section, key.key, on ? u"1" : u"0", settingsIni);
        }
    }
    // A store that was not written is the caller's failure, with its cause.
    return StoreRegularItems(context->printer, context);
}

// Writes the job-merge and preview paths for the printer's section, named by its level-2 printer
// name, below the user settings directory.
BOOL SetDefaultDataPaths(HANDLE printer)
{
    WCHAR settingsIni[MAX_PATH] = {};
    // An INI path that cannot be found, or comes back empty, fails the call.
    if (!GetSettingsIniPathForPrinter(settingsIni, 1, printer) || settingsIni[0] == 0) return FALSE;
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    if (info == nullptr) return FALSE;
    const std::u16string section = info->pPrinterName ? info->pPrinterName : u"";
    FreeIfNotNull(info);
    WCHAR directory[MAX_PATH] = {};
    if (GetUserSettingsDirectoryNoContext(directory, MAX_PATH) == 0 || section.empty()) return FALSE;
    const std::u16string base = directory;
    BOOL written = WriteIniString(section.c_str(), u"DrvDefJobMergePath", (base + u"\\RMP").c_str(), settingsIni);
    // Both writes are attempted; &= keeps a failure of either.
    written &= WriteIniString(section.c_str(), u"DrvDefPreviewPath", (base + u"\\PREVIEW").c_str(), settingsIni);
    return written;
}

// The printer handle is not used. With versionOnly only RstVersion is copied; otherwise the user
// lists are brought up to date. Printer information and free sizes are copied in both cases, and
// TRUE is returned whatever those copies did.
BOOL SyncSettingsIniWithModel(HANDLE, BOOL versionOnly, DriverContext* context)
{
    if (context == nullptr || context->modelRecord == nullptr) return FALSE;
    const WCHAR* modelIni = GetModelFilePath(context);
    WCHAR settingsIni[MAX_PATH] = {};
    BuildSettingsDirPath(settingsIni, MAX_PATH, context->modelRecord->settingsIniName, context);
    if (IsEmpty(modelIni) || settingsIni[0] == 0) return FALSE;
    if (versionOnly)
        CopyLanguageVersion(settingsIni, modelIni, context);
    else
        CopyUserListsOnUpgrade(settingsIni, modelIni, context);
    CopyPrinterInformation(settingsIni, modelIni);
    CopyFreeSizes(settingsIni, modelIni, context);
    return TRUE;
}

BOOL CopyLanguageVersion(const WCHAR* settingsIni, const WCHAR* modelIni, DriverContext* context)
{
    const WCHAR* language = GetStampCounterSection(context);
    if (IsEmpty(language)) return FALSE;
    // The model's RstVersion is written even when it is empty.
    return WriteIniString(language, u"RstVersion", ReadText(language, u"RstVersion", modelIni).c_str(), settingsIni);
}

BOOL CopyPrinterInformation(const WCHAR* settingsIni, const WCHAR* modelIni)
{
    // Copies PrinterInformation's VORNAINFO from the model INI; an empty model value is written as
    // empty.
    const std::u16string value = ReadText(u"PrinterInformation", u"VORNAINFO", modelIni);
    return WriteIniString(u"PrinterInformation", u"VORNAINFO", value.c_str(), settingsIni);
}

BOOL CopyUserListsOnUpgrade(const WCHAR* settingsIni, const WCHAR* modelIni, DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    const WCHAR* language = GetStampCounterSection(context);
    if (IsEmpty(GetPrinterSectionName(context)) || IsEmpty(language)) return FALSE;
    int absent = 0;
    // Outdated when the settings INI is missing, when its language section is outdated, or when
    // any absence is reported.
    const bool outdated =
        !FileExists(settingsIni) || IsLanguageSectionOutdated(settingsIni, context, &absent) || absent != 0;
    if (!outdated) {
        // A current INI gets only the event, marked unchanged, so the modules can skip their own
        // copies.
        SendListCopyEvent(context, modelIni, settingsIni, true);
        return TRUE;
    }
    // Used for both the free-size and the stamp lists. The model's count is written first, then
    // every item of every slot, empty values included. A slot's RstVersion is copied only when the
    // model has one.
    const auto copyLists = [&](const WCHAR* countKey, auto sectionOf, const auto& items) {
        const int count = ReadIniInt(language, countKey, 0, modelIni);
        WriteIniString(language, countKey, Decimal(count).c_str(), settingsIni);
        for (int slot = 0; slot < count; ++slot) {
            const std::u16string section = sectionOf(slot, context);
            const std::u16string version = ReadText(section.c_str(), u"RstVersion", modelIni);
            if (!version.empty()) WriteIniString(section.c_str(), u"RstVersion", version.c_str(), settingsIni);
            for (std::uint16_t item : items) {
                const WCHAR* key = GetItemName(context, item);
                WriteIniString(section.c_str(), key, ReadText(section.c_str(), key, modelIni).c_str(), settingsIni);
            }
        }
    };
    copyLists(u"FreeSizeCount", FreeSizeSection, kFreeSizeItems);
    copyLists(u"StampCount", StampSection, kStampItems);
    SendListCopyEvent(context, modelIni, settingsIni, false);
    // The language keys, RstVersion among them, are copied last, after both lists and the event.
    for (const WCHAR* key : kLanguageKeys)
        WriteIniString(language, key, ReadText(language, key, modelIni).c_str(), settingsIni);
    return TRUE;
}

BOOL CopyFreeSizes(const WCHAR* settingsIni, const WCHAR* modelIni, DriverContext* context)
{
    WCHAR package[MAX_PATH] = {};
    // The values come from the model's DefaultRst package, but the slot count comes from the model
    // INI.
    if (!ReadModelDefaultRst(package, context)) return FALSE;
    ExpandToDriverDirectory(package, MAX_PATH, context);
    if (!FileExists(package)) return FALSE;
    const WCHAR* language = GetStampCounterSection(context);
    if (IsEmpty(language)) return FALSE;
    const int count = ReadIniInt(language, u"FreeSizeCount", 0, modelIni);
    for (int slot = 0; slot < count; ++slot) {
        const std::u16string section = FreeSizeSection(slot, context);
        for (std::uint16_t item : kFreeSizeItems) {
            const WCHAR* key = GetItemName(context, item);
            const std::u16string value = ReadText(section.c_str(), key, package);
            // Only non-empty package values overwrite the settings INI.
            if (!value.empty()) WriteIniString(section.c_str(), key, value.c_str(), settingsIni);
        }
    }
    // Sets BatchInstallDone=1 in the model INI's section of that name, keeping its last-write
    // time.
    WriteIniKeepingTime(u"BatchInstallDone", u"BatchInstallDone", u"1", modelIni);
    return TRUE;
}

BOOL ValidateUserLists(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    // Null paths become empty strings, which fail the check below.
    const std::u16string modelIni = GetModelFilePath(context) ? GetModelFilePath(context) : u"";
    const std::u16string settingsIni = GetSettingsIniPath(context) ? GetSettingsIniPath(context) : u"";
    const WCHAR* language = GetStampCounterSection(context);
    if (modelIni.empty() || settingsIni.empty() || IsEmpty(GetPrinterSectionName(context)) || IsEmpty(language))
        return FALSE;
    const std::u16string languageSection = language;

    const int modelSizes = ReadIniInt(language, u"FreeSizeCount", 0, modelIni.c_str());
    // Example: a model count of 8 is treated as 0, so a repair writes a count of 0 and rebuilds no
    // slot.
    const int sizes = modelSizes == kFreeSizeSlots ? modelSizes : 0;
    if (FreeSizesNeedRepair(settingsIni.c_str(), sizes, context))
        RepairFreeSizes(context, settingsIni.c_str(), modelIni.c_str(), languageSection.c_str(), sizes);

    // The stamp count is read from the settings INI and the model's separately; RepairStamps
    // raises the former to the latter when lower.
    const int stamps = ReadIniInt(languageSection.c_str(), u"StampCount", 0, settingsIni.c_str());
    const int modelStamps = ReadIniInt(languageSection.c_str(), u"StampCount", 0, modelIni.c_str());
    if (StampsNeedRepair(settingsIni.c_str(), stamps, context))
        RepairStamps(context, modelIni.c_str(), stamps, modelStamps);
    return TRUE;
}

BOOL UpgradeUserLists(HANDLE printer, DriverContext* context)
{
    // A null context is not an error.
    if (context == nullptr) return TRUE;
    if (!IsPrinterConnection(context)) StoreFontListsIfChanged(printer, context);
    const BOOL keys = WriteDefaultKeys(context, kDefaultKeysUpgrade, nullptr);
    // The error is captured straight after WriteDefaultKeys, before the rebuilds can change it,
    // and set again just before returning FALSE.
    const DWORD error = keys ? ERROR_SUCCESS : GetLastError();
    // The rebuilds run even when the keys failed.
    RebuildPresetFiles(context);
    RebuildQualityLists(context);
    RebuildStamps(context);
    RebuildFreeSizes(context);
    // Settings that were not stored fail the upgrade, so that it runs again;
    // a printer without a settings INI or section has nothing to store.
    if (keys || IsEmpty(GetSettingsIniPath(context)) || IsEmpty(GetPrinterSectionName(context)) ||
        IsEmpty(GetStampCounterSection(context)))
        return TRUE;
    SetLastError(error);
    return FALSE;
}

int RunInstallTimeSync(int selector, DriverContext* context)
{
    // The installation's import of a print server's configuration.
    if (!IsBuildFeatureOn(kFeatureRemoteManagement) || selector != kInstallSyncSelector) return 0;
    return SyncServerConfiguration(context);
}

}  // namespace vexl::ui
