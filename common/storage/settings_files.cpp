// Settings files: section choice, header, the lock test, the item group of
// the kind flags, the transfer of each item under its item name, and the
// work around a load or a write that keeps the lists, the printer-side
// export and the user copies in step with the files.
#include "common/storage/settings_files.h"

#include "common/core/admin_locks.h"
#include "common/core/appservices.h"
#include "common/core/devmode_merge.h"
#include "common/core/devmode_public.h"
#include "common/core/item_layout.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/module_events.h"
#include "common/core/paper_sync.h"
#include "common/core/process.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_file_names.h"
#include "platform/devmode.h"
#include "platform/inifile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vexl {
namespace {

// Item groups of the descriptors' state bits.
constexpr std::uint16_t kPresetItemBits = 0x0C;
// A quality-list pass keeps the items with either kQualityItemBits bit, a stamp pass those with
// either kStampItemBits bit; kStampItemMark is the one ItemsOfPass sets on the stamp extras.
constexpr std::uint16_t kQualityItemBits = 0x30;
constexpr std::uint16_t kStampItemBits = 0xC0;
constexpr std::uint16_t kStampItemMark = 0x40;

// Items 1022 to 1032 travel with stamps; a stamp pass makes them stamp items.
constexpr std::uint16_t kFirstStampExtraItem = kStampExtraItems.first;
constexpr std::uint16_t kLastStampExtraItem = kStampExtraItems.last;

// The part of the item table that files carry, and the run of private
// run-time items and judges that no file carries.
constexpr std::uint16_t kLastFileItem = kFileItems.last;
constexpr std::uint16_t kFirstRunTimeItem = kRunTimeItems.first;
constexpr std::uint16_t kLastRunTimeItem = kRunTimeItems.last;
constexpr std::uint16_t kFirstJudgeItem = kFinishingJudgeItems.first;
constexpr std::uint16_t kLastJudgeItem = kFinishingJudgeItems.last;
constexpr std::uint16_t kLastUnnamedItem = kPublicDevmodeItems.last;
// IsRsdItem refuses items 1 to 5, so install files never carry these DEVMODE header items.
constexpr std::uint16_t kLastDevmodeHeaderItem = 5;

// The printer-side items, with the user codes first.
constexpr std::uint16_t kFirstPrinterItem = kPrinterItems.first;
constexpr std::uint16_t kLastUserCodeItem = kUserCodeItems.last;
constexpr std::uint16_t kLastPrinterItem = kPrinterItems.last;
constexpr std::uint16_t kFirstPrinterNameItem = kPrinterNameItems.first;
constexpr std::uint16_t kLastPrinterNameItem = kPrinterNameItems.last;
constexpr std::uint16_t kFirstLockItem = kLockItems.first;

// The default of the header reads: a missing key answers 0xFFFF, and a key that holds 0xFFFF reads
// the same as a missing one. ReadSettingsFileOSKind also answers it when there is no work area.
constexpr std::uint16_t kNoVersion = 0xFFFF;
// Conversion runs only when both the file's version and the model's version are 300 or more.
constexpr std::uint16_t kFirstConvertedVersion = 300;
// A plain load leaves rdmPresetNo at 255, in LoadItems and again in FinishPlainLoad.
constexpr std::uint32_t kUnsetPresetNo = 255;
constexpr std::uint32_t kLoadMergeFlags = kMergeNoReload | kMergeFromCaller;
// Administrator locks (optional behaviour class 2).
constexpr std::uint16_t kLockFeatureClass = 2;
// The size in characters of the buffer CopyRuleSection passes to GetPrivateProfileSectionW; a
// longer section comes back cut to fit.
constexpr int kSectionBufferChars = 30720;
constexpr int kValueChars = 261;
// User print macros 32 to 39 stand for quality-list slots 0 to 7: macro 35 is slot 3, and macro 40
// or 31 has no slot.
constexpr std::uint32_t kUserMacroBase = 32;
constexpr std::uint32_t kUserMacroCount = 8;

constexpr std::uint16_t kFreeSizeItems[] = {wdmFreeSizeName, wdmFreeSizeWidth, wdmFreeSizeLength, wdmFreeSizeTray,
                                            wdmFreeSizeOrient};
constexpr std::uint16_t kSrcFreeSizeItems[] = {wdmSrcFreeSizeName, wdmSrcFreeSizeWidth, wdmSrcFreeSizeLength,
                                               wdmSrcFreeSizeTray, wdmSrcFreeSizeOrient};

// Secrets that no file ever holds.
constexpr std::uint16_t kSecretItems[] = {wdmAuthenticationPassword, wdmAuthenticationNetworkKey,
                                          wdmChkAuthenticationPassword, wdmChkAuthenticationNetworkKey};
// Job texts that presets neither load nor (with rdmDiskSpace) write.
constexpr std::uint16_t kJobTextItems[] = {rdmJOBPassword,         rdmStoredPassword,    rdmPausePrintFileName,
                                           rdmSavePrintFileName,   rdmSavePrintPassword, rdmPrintAndSavePassword,
                                           rdmPrintAndSaveFileName};
// Printer-side items that stay out of the printer-item group: the user
// codes, the font tables and the authentication modes.
constexpr std::uint16_t kPrinterItemExceptions[] = {10001, 10002, 10003, 10004, 10005, 10006, 10007,
                                                    10008, 10009, 10010, 10011, 10354, 10355};
// TransferLockAndAuthItems always takes these two items, and lock items only on a write with the
// lock feature on.
constexpr std::uint16_t kAuthModeItems[] = {rdmPrnFuncAuthenticationMode, rdmPrnFuncAuthenticationSecureMode};

// The lockable items in the order of the test, with their lock.
struct LockedItem {
    std::uint16_t id;
    BOOL (*isLocked)(DriverContext*);
};
// CheckFileAgainstLocks tests the entries in this order and stops at the first locked one the file
// does not match; the two N-up items share one lock test, as the three resolution items do.
constexpr LockedItem kLockedItems[] = {
    {dmDefaultSource, IsTrayLocked},
    {rdmMediaType, IsMediaLocked},
    {rdmFuncSelectNup, IsNupKindLocked},
    {rdmNUPPOSTKind, IsNupKindLocked},
    {rdmPrnMethod, IsPrintTypeLocked},
    {rdmFuncSelectDuplex, IsDuplexLocked},
    {dmColor, IsColorLocked},
    {rdmDstResolutionBoth, IsResolutionLocked},
    {rdmDstResolutionW, IsResolutionLocked},
    {rdmDstResolutionH, IsResolutionLocked},
};

template <std::size_t N> bool IsListed(std::uint16_t id, const std::uint16_t (&list)[N])
{
    return std::find(list, list + N, id) != list + N;
}

bool InRange(std::uint16_t id, std::uint16_t first, std::uint16_t last)
{
    return id >= first && id <= last;
}
bool IsFontTableItem(std::uint16_t id)
{
    return InRange(id, rdmFontTableNum, rdmOptionFont);
}
bool HasFlag(std::uint32_t flags, std::uint32_t flag)
{
    return (flags & flag) != 0;
}
bool IsLoad(std::uint32_t flags)
{
    return HasFlag(flags, kSettingsLoad);
}
bool IsPlainLoad(std::uint32_t flags)
{
    // Plain means exactly kSettingsLoad: any further bit, such as a preset or stamp bit, makes the
    // load not plain.
    return flags == kSettingsLoad;
}
bool IsPlainWrite(std::uint32_t flags)
{
    return flags == kSettingsWrite;
}
bool IsLockFeatureOn(DriverContext* context)
{
    return IsFeatureClassOn(context, kLockFeatureClass, 0) != 0;
}
bool IsPresetItem(const SettingItemDescriptor& item)
{
    return (item.stateBits & kPresetItemBits) != 0;
}

std::u16string Decimal(std::uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A decimal text without sign; false for anything else.
bool ParseDecimal(const WCHAR* text, std::uint32_t* value)
{
    // The sum is kept in 64 bits so that overflow is seen after each digit: "4294967295" passes,
    // "4294967296" fails, "007" gives 7, and "" or "-1" fail.
    std::uint64_t result = 0;
    if (text == nullptr || *text == 0) return false;
    for (; *text; ++text) {
        if (*text < u'0' || *text > u'9') return false;
        result = result * 10 + static_cast<std::uint32_t>(*text - u'0');
        if (result > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<std::uint32_t>(result);
    return true;
}

std::u16string Sanitized(const WCHAR* name)
{
    // The name is copied before SanitizeIniSection changes it, so the caller's text stays as it
    // was; a null name gives an empty section.
    std::u16string section = name ? name : u"";
    SanitizeIniSection(section.data());
    return section;
}

// The current section as the work area names it, unsanitised.
std::u16string CurrentSectionName(DriverContext* context)
{
    const WCHAR* name = GetPrinterSectionName(context);
    return name ? name : u"";
}

std::u16string PrinterSection(DriverContext* context)
{
    return Sanitized(GetPrinterSectionName(context));
}
std::u16string LanguageSection(DriverContext* context)
{
    return Sanitized(CopyLanguageCode(context));
}

// The section of a transfer: the language section or the printer's for
// the language form, the language section for an install file on load,
// the preset section, otherwise the current section.
std::u16string SectionOfTransfer(DriverContext* context, std::uint32_t flags)
{
    const bool load = IsLoad(flags);
    // The language form comes first: its load reads the language section and its write goes to the
    // printer section. An install-file load also reads the language section, and a
    // kSettingsRsdSection pass uses kRsdSectionName for load and write alike.
    if (HasFlag(flags, kSettingsLanguageForm)) return load ? LanguageSection(context) : PrinterSection(context);
    if (load && HasFlag(flags, kSettingsInstallFile)) return LanguageSection(context);
    if (HasFlag(flags, kSettingsRsdSection)) return kRsdSectionName;
    return PrinterSection(context);
}

// The key of an item in a file: its name, or its decimal id for the
// unnamed DEVMODE items.
std::u16string KeyOf(const SettingItemDescriptor& item)
{
    // An item without a side name is keyed by its decimal id, so item 12 is stored under "12";
    // IsSkipped keeps unnamed items only up to kLastUnnamedItem, so only public DEVMODE items get
    // such keys.
    if (item.side && item.side->name) return item.side->name;
    return Decimal(item.id);
}

bool IsSkippedByModule(DriverContext* context, SettingItemDescriptor& item)
{
    // The event starts with skip 0, and any settings module that handles kModuleEventSkipFileItem
    // can set it to keep the item out of the pass.
    FileItemEvent event{&item, 0};
    NotifySettingsModules(context, kModuleEventSkipFileItem, &event);
    return event.skip != 0;
}

// Whether the item stays out of the pass that flags describe.
bool IsSkipped(DriverContext* context, SettingItemDescriptor& item, std::uint32_t flags)
{
    const std::uint16_t id = item.id;
    const bool load = IsLoad(flags);
    // Items outside the preset group are dropped from a preset load, from the driver-section test
    // and from the language form; a preset write with none of these bits still keeps them.
    if (HasFlag(flags, kSettingsPreset) && !IsPresetItem(item) &&
        (load || HasFlag(flags, kSettingsDriverSectionTest) || HasFlag(flags, kSettingsLanguageForm)))
        return true;
    if (HasFlag(flags, kSettingsQualityList) && !(item.stateBits & kQualityItemBits)) return true;
    // The stamp extras are dropped from every write that is not a stamp pass, while loads of any
    // kind still read them.
    if (HasFlag(flags, kSettingsStamp)) {
        if (!(item.stateBits & kStampItemBits)) return true;
    } else if (!load && InRange(id, kFirstStampExtraItem, kLastStampExtraItem)) {
        return true;
    }
    // The tests run in this order, and the module event at the next step is sent only for items
    // that the earlier tests kept.
    if (HasFlag(flags, kSettingsInstallFile) && !IsRsdItem(&item)) return true;
    if (IsSkippedByModule(context, item)) return true;
    if (HasFlag(flags, kSettingsWorkArea) && ItemArea(item) != kAreaWork) return true;
    if (HasFlag(flags, kSettingsPrinterItems) && !IsPrinterIniItem(&item)) return true;
    // A plain load takes only preset-load items, and never the two job-notification support items.
    if (IsPlainLoad(flags) && (!IsPresetLoadItem(&item) || !IsNotNotificationSupportItem(&item))) return true;
    if (HasFlag(flags, kSettingsRsdSection) && !IsPresetItem(item)) return true;
    if (IsListed(id, kSecretItems)) return true;
    if (HasFlag(flags, kSettingsInstallFile) && !IsNotNotificationItem(&item)) return true;
    // With the lock feature on, item 0 and the lock-info items wdmLock000Info to wdmLock015Info
    // stay out of every pass.
    if (IsLockFeatureOn(context) && !IsNotLockInfoItem(id)) return true;
    if (IsPlainWrite(flags) && !IsPresetSaveItem(&item)) return true;
    // Last, an item needs a side; one without a name is kept only up to kLastUnnamedItem, where
    // KeyOf gives its decimal id.
    return item.side == nullptr || (item.side->name == nullptr && id > kLastUnnamedItem);
}

std::vector<SettingItemDescriptor*> SizeItemsOfPass(DriverContext* context, const std::uint16_t (&ids)[5])
{
    std::vector<SettingItemDescriptor*> items;
    for (std::uint16_t id : ids)
        if (SettingItemDescriptor* item = FindItem(context, id)) items.push_back(item);
    return items;
}

// The descriptors of the pass, in item-table order (the five size items for
// the custom-size kinds).
std::vector<SettingItemDescriptor*> ItemsOfPass(DriverContext* context, std::uint32_t flags)
{
    // The source sizes are tested first, so flags with both size bits give the source items; these
    // lists do not go through IsSkipped.
    if (HasFlag(flags, kSettingsSrcFreeSize)) return SizeItemsOfPass(context, kSrcFreeSizeItems);
    if (HasFlag(flags, kSettingsFreeSize)) return SizeItemsOfPass(context, kFreeSizeItems);
    std::vector<SettingItemDescriptor*> items;
    ItemTable* table = context->itemTable;
    for (int i = 0; table && i < table->count; ++i) {
        SettingItemDescriptor& item = table->items[i];
        // Item 0 and the whole run from the first run-time item to the last judge item are never
        // carried; items past kLastFileItem come only with kSettingsPrinterItems.
        if (item.id == 0 || InRange(item.id, kFirstRunTimeItem, kLastJudgeItem)) continue;
        if (item.id > kLastFileItem && !HasFlag(flags, kSettingsPrinterItems)) continue;
        // The mark is set before IsSkipped so that the stamp test keeps the extras; it is written
        // into the shared descriptor and stays set after the pass.
        if (HasFlag(flags, kSettingsStamp) && InRange(item.id, kFirstStampExtraItem, kLastStampExtraItem))
            item.stateBits |= kStampItemMark;
        if (!IsSkipped(context, item, flags)) items.push_back(&item);
    }
    return items;
}

// ---- header -----------------------------------------------------------------------------------------

bool IsSizeOrStampKind(std::uint32_t flags)
{
    return HasFlag(flags, kSettingsStamp | kSettingsFreeSize);
}
bool HasNoHeader(std::uint32_t flags)
{
    // No header for a source-size or install-file pass unless a stamp or custom-size bit is also
    // set: kSettingsSrcFreeSize alone has no header, kSettingsSrcFreeSize with kSettingsFreeSize
    // writes the version key.
    return !IsSizeOrStampKind(flags) && HasFlag(flags, kSettingsSrcFreeSize | kSettingsInstallFile);
}

std::uint16_t ModelVersion(DriverContext* context)
{
    return static_cast<std::uint16_t>(context->modelRecord ? context->modelRecord->privateVersion : 0);
}
std::uint32_t MachineFamily(DriverContext* context)
{
    return context->modelRecord ? context->modelRecord->machineFamily : 0;
}

// One header key: from the in-memory section when given, else from the file.
int ReadHeaderKey(const WCHAR* path, const WCHAR* section, const char* sectionText, std::int32_t* position,
                  const WCHAR* key)
{
    if (sectionText) {
        std::int32_t start = 0;
        // When the caller gives no position, a local one starting at 0 is passed in its place.
        return ReadIniIntFromText(key, kNoVersion, sectionText, position ? position : &start);
    }
    return ReadIniInt(section, key, kNoVersion, path);
}

bool IsSameVersion(std::uint16_t version, std::uint16_t model, BOOL majorOnly)
{
    // The major test compares hundreds: 412 and 455 are the same major, 412 and 512 are not.
    return majorOnly ? SameVersionMajor(version, model) != 0 : version == model;
}

// A file of an older minor version of this major: the conversion script
// brings what was read forward to the model's version.
void ConvertFileSettings(DriverContext* context, int version)
{
    const std::uint16_t model = ModelVersion(context);
    // Nothing is converted unless both versions are at least 300 and CompareDevmodeVersion reports
    // an upgrade from the file's version to the model's.
    if (version < kFirstConvertedVersion || model < kFirstConvertedVersion) return;
    if (CompareDevmodeVersion(static_cast<std::uint32_t>(version), model) != kVersionStateUpgrade) return;
    RunDevmodeConvertScript(static_cast<std::uint32_t>(version), model, context);
}

// ---- the item pass -------------------------------------------------------------------------------------

// Points the item's key (and, when given, its section) at the file's names
// for one call and puts them back.
class ItemKeyScope {
public:
    // The old key and section are kept at construction and written back by the destructor. The key
    // text must outlive the scope: callers declare their key string before the scope, so the scope
    // is destroyed first.
    ItemKeyScope(SettingItemDescriptor* item, const WCHAR* key, const WCHAR* section = nullptr)
        : item_(item), key_(item->key), section_(item->iniSection)
    {
        item_->key = key;
        if (section) item_->iniSection = section;
    }
    ~ItemKeyScope()
    {
        item_->key = key_;
        item_->iniSection = section_;
    }
    ItemKeyScope(const ItemKeyScope&) = delete;
    ItemKeyScope& operator=(const ItemKeyScope&) = delete;

private:
    SettingItemDescriptor* item_;
    const WCHAR* key_;
    const WCHAR* section_;
};

// rdmLockInfoLockInfo holds whether any lock is set while it is written.
class LockInfoScope {
public:
    // While active, the item is set to 1 when IsAnyLockSet reports a lock and to 0 otherwise, and
    // the destructor puts back the value it had before.
    LockInfoScope(DriverContext* context, bool active) : context_(context), active_(active)
    {
        if (!active_) return;
        kept_ = GetItemValue(context_, rdmLockInfoLockInfo);
        SetItemValue(context_, rdmLockInfoLockInfo, IsAnyLockSet(context_) ? 1 : 0);
    }
    ~LockInfoScope()
    {
        if (active_) SetItemValue(context_, rdmLockInfoLockInfo, kept_);
    }
    LockInfoScope(const LockInfoScope&) = delete;
    LockInfoScope& operator=(const LockInfoScope&) = delete;

private:
    DriverContext* context_;
    bool active_;
    std::uint32_t kept_ = 0;
};

void MarkItemRead(DriverContext* context, SettingItemDescriptor* item)
{
    // The change marks are cleared and bit 0 set, and the work area is flagged as modified.
    item->stateBits = static_cast<std::uint16_t>((item->stateBits & ~kItemChangeMarkMask) | 1);
    context->workArea->settingsModified = 1;
}

// The checks TransferSettingsItems uses; SetSettingsFileChecks replaces them and
// GetDefaultSettingsFileChecks gives the starting pair.
SettingsFileChecks g_checks{VerifySettingsFileHeader, CheckFileAgainstLocks};

bool IsLockRefused(DriverContext* context, const WCHAR* path, const std::u16string& section, std::uint32_t flags,
                   const SettingsFileChecks& checks)
{
    // Only a plain load with the lock feature on and some lock set is tested, and it is refused
    // when checkLocks rejects the file.
    return IsPlainLoad(flags) && IsLockFeatureOn(context) && IsAnyLockSet(context) &&
           !checks.checkLocks(context, path, section.c_str(), flags);
}

// A file's sort is read by its collate field where it holds both: the
// collate field has always said whether the copies are collated, while
// files of older drivers number the sort types otherwise (Collate 0,
// Group 1).
class SortFields {
public:
    void Note(std::uint16_t id)
    {
        collate_ = collate_ || id == dmCollate;
        sortType_ = sortType_ || id == rdmSortType;
    }
    void FollowCollateField(DriverContext* context) const
    {
        // Nothing changes unless this pass read both fields; then collate is chosen when dmCollate
        // is 1 and collation is available.
        if (!collate_ || !sortType_) return;
        ChooseCollate(context, GetItemValue(context, dmCollate) == 1 && IsCollateAvailable(context));
    }

private:
    bool collate_ = false;
    bool sortType_ = false;
};

BOOL LoadItems(const WCHAR* path, std::uint32_t flags, DriverContext* context, const SettingsFileChecks& checks)
{
    // The text buffer is freed by FreeTextBuffer at the end of every path that follows a
    // successful read.
    char* text = ReadWholeTextFile(path, FALSE);
    if (text == nullptr) {
        SetSettingsFileError(context, kSettingsFileUnreadable);
        return FALSE;
    }
    const std::u16string section = SectionOfTransfer(context, flags);
    const char* body = FindIniSectionInText(section.c_str(), text);
    std::int32_t position = 0;
    BOOL result = TRUE;
    // A refused header records kSettingsFileHeaderRefused and reads no item, yet the answer stays
    // TRUE; LoadSettingsFile acts on that status for quality lists.
    if (!checks.verifyHeader(path, section.c_str(), flags, context, body, nullptr, &position, TRUE)) {
        SetSettingsFileError(context, kSettingsFileHeaderRefused);
    } else if (IsLockRefused(context, path, section, flags, checks)) {
        SetSettingsFileError(context, kSettingsFileLocked);
        result = FALSE;
    } else {
        // Headerless passes, the language form and a file without the section get kNoVersion,
        // which ConvertFileSettings passes on to CompareDevmodeVersion.
        const int version = HasNoHeader(flags) || HasFlag(flags, kSettingsLanguageForm) || body == nullptr
                                ? kNoVersion
                                : ReadHeaderKey(path, section.c_str(), body, nullptr, u"RstVersion");
        // verifyHeader was given this position, so it is set back to 0 before the items are read.
        position = 0;
        SortFields sort;
        for (SettingItemDescriptor* item : ItemsOfPass(context, flags)) {
            const std::u16string key = KeyOf(*item);
            ItemKeyScope scope(item, key.c_str());
            // An item that cannot be read, or any item when the section is missing, makes the
            // answer FALSE while the rest are still read.
            if (body && LoadItemFromIni(context, item, path, body, &position)) {
                MarkItemRead(context, item);
                sort.Note(item->id);
            } else {
                result = FALSE;
            }
        }
        if (IsPlainLoad(flags)) SetItemValue(context, rdmPresetNo, kUnsetPresetNo);
        ConvertFileSettings(context, version);
        sort.FollowCollateField(context);
    }
    FreeTextBuffer(text);
    return result;
}

BOOL WriteItems(const WCHAR* path, std::uint32_t flags, DriverContext* context, const SettingsFileChecks& checks)
{
    const std::u16string section = SectionOfTransfer(context, flags);
    IniSectionText text;
    AppendIniSectionHeader(&text, section.c_str());
    // On a write, verifyHeader puts the header keys into the section text; its answer is not used.
    checks.verifyHeader(path, section.c_str(), flags, context, nullptr, &text, nullptr, TRUE);
    for (SettingItemDescriptor* item : ItemsOfPass(context, flags)) {
        const std::u16string key = KeyOf(*item);
        ItemKeyScope scope(item, key.c_str());
        StoreItemToIni(context, item, path, &text);
    }
    // A plain write also exports the printer-side items: the install-file flag makes
    // ExportPrinterItems write them to the export file in the settings directory.
    if (IsPlainWrite(flags)) ExportPrinterItems(path, kSettingsInstallFile, context);
    // The whole section is replaced in one rewrite, so keys of items this pass left out are no
    // longer in it.
    return RewriteIniSection(context, path, section.c_str(), text.bytes.data(),
                             static_cast<std::uint32_t>(text.bytes.size()));
}

// ---- after a plain load -------------------------------------------------------------------------------

// Item values kept aside as bytes and put back.
class KeptItems {
public:
    // Each item of first to last that exists and has an address is copied as ItemLength bytes; the
    // 32-bit counter lets last be 0xFFFF without the loop wrapping.
    KeptItems(DriverContext* context, std::uint16_t first, std::uint16_t last) : context_(context)
    {
        for (std::uint32_t id = first; id <= last; ++id) {
            SettingItemDescriptor* item = FindItem(context, static_cast<std::uint16_t>(id));
            const std::uint8_t* address = item ? GetItemAddress(context, item) : nullptr;
            if (address) values_.push_back({item, std::vector<std::uint8_t>(address, address + ItemLength(*item))});
        }
    }
    void Restore()
    {
        for (auto& [item, bytes] : values_) WriteItemBytes(context_, item, bytes.data(), bytes.size());
    }

private:
    DriverContext* context_;
    std::vector<std::pair<SettingItemDescriptor*, std::vector<std::uint8_t>>> values_;
};

int FreeSizeSlotOf(std::uint32_t paperId)
{
    // A custom-size paper id gives its slot, counted from kFirstFreeSizePaperId: that id plus 2 is
    // slot 2; any other id gives -1.
    return IsFreeSizePaperId(paperId) ? static_cast<int>(paperId - kFirstFreeSizePaperId) : -1;
}

int UserQualitySlot(DriverContext* context)
{
    const std::uint32_t macro = GetItemValue(context, rdmUserPrintMacro);
    // The macro counts only when rdmUseUserMacro is 1 and the macro is one of the eight user
    // macros.
    if (GetItemValue(context, rdmUseUserMacro) != 1 || macro < kUserMacroBase ||
        macro >= kUserMacroBase + kUserMacroCount)
        return -1;
    return static_cast<int>(macro - kUserMacroBase);
}

void StoreLoadedFreeSizes(DriverContext* context)
{
    // The output size's slot is saved and then cached; the source size's slot is cached, selected
    // and then saved.
    const int output = FreeSizeSlotOf(GetItemValue(context, rdmOutPaperSize));
    if (output >= 0) {
        SaveFreeSizeSlot(context, output);
        CacheFreeSizeSlot(context, output);
    }
    const int source = FreeSizeSlotOf(GetItemValue(context, dmPaperSize));
    if (source >= 0) {
        CacheSrcFreeSizeSlot(context, source);
        SelectFreeSizeSlot(context, source);
        SaveFreeSizeSlot(context, source);
    }
}

void StoreLoadedStamp(DriverContext* context)
{
    if (GetItemValue(context, rdmFuncSelectWaterMark) == 0) return;
    const std::uint32_t count = static_cast<std::uint32_t>(std::max(GetStampCount(context), 0));
    std::uint32_t stamp = GetItemValue(context, rdmWmID);
    // A stamp id past the last stamp is set to the count: with 3 stamps, id 7 becomes 3. A
    // negative count is taken as 0.
    if (stamp >= count) {
        stamp = count;
        SetItemValue(context, rdmWmID, stamp);
    }
    SaveStampSlot(context, static_cast<int>(stamp));
}

// Settings of a system without colour matching of its own, or without
// media types in the public DEVMODE, are brought to this one.
void AdaptToOSKind(DriverContext* context, std::uint32_t osKind)
{
    std::uint32_t fields = GetItemValue(context, dmFields);
    // Kinds 0 and 1 get ICM method and intent 1 with their dmFields bits cleared, colour matching
    // off and the ICM options from the description. The media-type field is set for kinds 0 and 3
    // and cleared for the rest: kind 2 keeps its ICM items and loses DM_MEDIATYPE.
    if (osKind == 0 || osKind == 1) {
        SetItemValue(context, dmICMMethod, 1);
        SetItemValue(context, dmICMIntent, 1);
        fields &= ~(DM_ICMMETHOD | DM_ICMINTENT);
        SetItemValue(context, rdmColorMatching, 0);
        // The description's default is an option; the one-byte items hold
        // the stored value that option stands for.
        SetItemOption(context, rdmICMType, GetUiDefaultValue(rdmICMType, context));
        SetItemOption(context, rdmICMIntent, GetUiDefaultValue(rdmICMIntent, context));
    }
    if (osKind == 0 || osKind == 3) {
        fields |= DM_MEDIATYPE;
    } else {
        fields &= ~DM_MEDIATYPE;
    }
    SetItemValue(context, dmFields, fields);
    SetItemValue(context, rdmOSKind, osKind);
}

// rdmUIModeChange and rdmAdjustMode are held at 0 while the DEVMODE is merged.
void MergeLoadedSettings(DriverContext* context)
{
    // Only items that held 1 are cleared and set back to 1; any other value is left as it was
    // during the merge.
    const bool uiModeChange = GetItemValue(context, rdmUIModeChange) == 1;
    const bool adjustMode = GetItemValue(context, rdmAdjustMode) == 1;
    if (uiModeChange) SetItemValue(context, rdmUIModeChange, 0);
    if (adjustMode) SetItemValue(context, rdmAdjustMode, 0);
    SetLocaleItems(context);
    MergeDevmode(context, nullptr, kLoadMergeFlags);
    if (uiModeChange) SetItemValue(context, rdmUIModeChange, 1);
    if (adjustMode) SetItemValue(context, rdmAdjustMode, 1);
}

void FinishPlainLoad(DriverContext* context, KeptItems& specials, std::uint32_t osKind)
{
    // The special items are put back first, so values the file gave wdmSpecial1 to wdmSpecial16 do
    // not stay. The OS kind passed in is the one the context held before the load.
    specials.Restore();
    StoreLoadedFreeSizes(context);
    StoreLoadedStamp(context);
    AdaptToOSKind(context, osKind);
    if (const int slot = UserQualitySlot(context); slot >= 0) SaveQualityListSlot(context, slot);
    SetItemValue(context, rdmPresetNo, kUnsetPresetNo);
    MergeLoadedSettings(context);
    NotifyModulesRevalidate(context);
}

// ---- writing ---------------------------------------------------------------------------------------

// The current lists brought into the items, so that they travel with the file.
void TakeListsIntoItems(DriverContext* context)
{
    // The lists are loaded into the store; SaveSettingsItemsFile copies the store before and
    // writes the copy back after, so these changes reach only the file.
    if (const int source = FreeSizeSlotOf(GetItemValue(context, dmPaperSize)); source >= 0)
        LoadSrcFreeSizeSlot(context, source);
    if (const int output = FreeSizeSlotOf(GetItemValue(context, rdmOutPaperSize)); output >= 0)
        LoadFreeSizeSlot(context, output);
    if (GetItemValue(context, rdmFuncSelectWaterMark) != 0)
        LoadStampSlot(context, static_cast<int>(GetItemValue(context, rdmWmID)));
    if (const int slot = UserQualitySlot(context); slot >= 0) LoadQualityListSlot(context, slot);
    PrepareModuleData(context);
    SyncDevmodeAfterLoad(reinterpret_cast<DEVMODEW*>(context->store->bytes), context, 0);
}

BOOL WritePasses(HANDLE printer, const WCHAR* path, std::uint32_t flags, DriverContext* context)
{
    // Both passes run even when the first one fails; the answer is TRUE only when both succeed.
    const BOOL items = TransferSettingsItems(printer, path, flags, context);
    const BOOL locks = TransferLockAndAuthItems(path, flags, context, kFirstPrinterItem, kLastPrinterItem);
    return items && locks ? TRUE : FALSE;
}

bool HasWork(DriverContext* context)
{
    return context != nullptr && context->workArea != nullptr;
}

// Whether section of path holds "RstVersion", whatever its value.
bool HasVersionKey(const WCHAR* path, const std::u16string& section)
{
    WCHAR value[kValueChars] = {};
    // "*" is the default, so a file whose RstVersion value is "*" reads as having no key.
    ReadIniString(section.c_str(), u"RstVersion", u"*", value, kValueChars, path);
    return std::u16string_view(value) != u"*";
}

void CopyRuleSection(const WCHAR* section, const WCHAR* from, const WCHAR* to)
{
    WriteIniString(section, nullptr, nullptr, to);
    std::vector<WCHAR> text(kSectionBufferChars, 0);
    // The target section is rewritten only when the source section has text.
    if (GetPrivateProfileSectionW(section, text.data(), kSectionBufferChars, from) > 0)
        WritePrivateProfileSectionW(section, text.data(), to);
}

// A write's answer once its files are put in place: a file that could not
// be written answers FALSE and names its error as the settings-file error,
// as a failed rewrite does.
BOOL WrittenAfterCommit(SettingsMutexStore& store, BOOL result, DriverContext* context)
{
    // A failed commit keeps the system error, records it as the settings-file error only when no
    // earlier error was recorded (ERROR_WRITE_FAULT when the system error is 0), and sets it again
    // as the last error for the caller.
    if (store.Commit()) return result;
    const DWORD error = GetLastError();
    if (GetSettingsFileError(context) == kSettingsFileAccepted)
        SetSettingsFileError(context, static_cast<int>(error ? error : ERROR_WRITE_FAULT));
    SetLastError(error);
    return FALSE;
}

std::u16string PrinterItemsExportPath(DriverContext* context)
{
    WCHAR exported[MAX_PATH] = {};
    BuildSettingsDirPath(exported, MAX_PATH, kPrinterItemsExportName, context);
    return exported;
}

}  // namespace

// ---- the current section ---------------------------------------------------------------------------

PrinterSectionSwap::PrinterSectionSwap(DriverContext* context, const WCHAR* section)
    : context_(context), kept_(GetPrinterSectionName(context) ? GetPrinterSectionName(context) : u"")
{
    // The current name is kept both in kept_ and in the work area's savedSectionName; the new name
    // goes into printerName, cut to kIniSectionChars, and the destructor puts the kept name back.
    ContextWorkArea* work = context_->workArea;
    lstrcpynW(work->savedSectionName, kept_.c_str(), kIniSectionChars);
    lstrcpynW(work->printerName, section ? section : u"", kIniSectionChars);
}

PrinterSectionSwap::~PrinterSectionSwap()
{
    lstrcpynW(context_->workArea->printerName, kept_.c_str(), kIniSectionChars);
}

// ---- loading ----------------------------------------------------------------------------------------

SettingsFileChecks GetDefaultSettingsFileChecks()
{
    return SettingsFileChecks{VerifySettingsFileHeader, CheckFileAgainstLocks};
}

void SetSettingsFileChecks(const SettingsFileChecks& checks)
{
    const SettingsFileChecks defaults = GetDefaultSettingsFileChecks();
    // A null entry falls back to its default, so empty checks restore both defaults.
    g_checks.verifyHeader = checks.verifyHeader ? checks.verifyHeader : defaults.verifyHeader;
    g_checks.checkLocks = checks.checkLocks ? checks.checkLocks : defaults.checkLocks;
}

BOOL TransferSettingsItems(HANDLE printer, const WCHAR* path, std::uint32_t flags, DriverContext* context)
{
    return TransferSettingsItemsWith(printer, path, flags, context, g_checks);
}

BOOL TransferSettingsItemsWith(HANDLE, const WCHAR* path, std::uint32_t flags, DriverContext* context,
                               const SettingsFileChecks& checks)
{
    // The error is reset to accepted before the path test, so a relative path answers FALSE with
    // the status still accepted.
    if (!HasWork(context)) return FALSE;
    SetSettingsFileError(context, kSettingsFileAccepted);
    if (!IsAbsolutePath(path)) return FALSE;
    const BOOL result =
        IsLoad(flags) ? LoadItems(path, flags, context, checks) : WriteItems(path, flags, context, checks);
    // The modules are told of the transfer after a load or a write whatever its answer.
    FileTransferEvent event{flags, path};
    NotifySettingsModules(context, kModuleEventFileTransferred, &event);
    return result;
}

std::u16string GetPlainLoadSection(const WCHAR* path, DriverContext* context)
{
    if (!HasWork(context)) return {};
    const WCHAR* driver = GetDriverName(context);
    // The driver's section is used only when the file has RstVersion under its sanitised name;
    // otherwise the current section is kept. The returned name is unsanitised.
    if (driver != nullptr && driver[0] != 0 && IsAbsolutePath(path) && HasVersionKey(path, Sanitized(driver)))
        return driver;
    return CurrentSectionName(context);
}

BOOL LoadSettingsFile(HANDLE printer, const WCHAR* path, std::uint32_t flags, DriverContext* context)
{
    if (!HasWork(context) || !IsAbsolutePath(path)) return FALSE;
    flags = (flags | kSettingsLoad) & ~kSettingsWrite;
    // A plain load may carry kSettingsPresetCarrier beside kSettingsLoad, nothing else.
    const bool plain = (flags & ~kSettingsPresetCarrier) == kSettingsLoad;
    // What the load stores goes to the printer, the settings INI and the
    // printer items' export; flushed once the mutex is free.
    SettingsMutexStore store(context, context->printer,
                             {path, PrinterItemsExportPath(context).c_str(), GetSettingsIniPath(context)});
    // The special items and the OS kind are taken before the transfer, for FinishPlainLoad.
    KeptItems specials(context, wdmSpecial1, wdmSpecial16);
    const std::uint32_t osKind = GetItemValue(context, rdmOSKind);
    BOOL result = FALSE;
    int status = kSettingsFileAccepted;
    {
        std::optional<PrinterSectionSwap> swap;
        if (plain || HasFlag(flags, kSettingsDriverSectionTest)) {
            const std::u16string section = GetPlainLoadSection(path, context);
            // The section is swapped only when it differs from the current one.
            if (section != CurrentSectionName(context)) swap.emplace(context, section.c_str());
        }
        result = TransferSettingsItems(printer, path, flags, context);
        status = GetSettingsFileError(context);
        // Nothing was read from a refused or unreadable file: its
        // authentication modes are not taken either.
        if (status == kSettingsFileAccepted)
            result = TransferLockAndAuthItems(path, flags, context, kFirstPrinterItem, kLastPrinterItem) && result;
    }
    // Only an accepted plain load is finished; the commit follows, and a failed commit makes the
    // answer FALSE.
    if (plain && status == kSettingsFileAccepted) FinishPlainLoad(context, specials, osKind);
    if (!store.Commit()) result = FALSE;
    // A quality list of another version is installed as a copy, written
    // outside the mutex like the rest.
    if (HasFlag(flags, kSettingsQualityList) && status == kSettingsFileHeaderRefused) {
        WCHAR installed[MAX_PATH] = {};
        if (BuildDriverRsqPath(installed, path, MAX_PATH, context))
            InstallSettingsFileCopy(path, installed, kSettingsQualityList, context);
        result = TRUE;
    }
    // The load's status is set again last, since the copy's own load and save reset the error.
    SetSettingsFileError(context, status);
    return result;
}

// ---- writing ----------------------------------------------------------------------------------------

BOOL SaveSettingsFile(HANDLE printer, const WCHAR* path, std::uint32_t flags, DriverContext* context)
{
    if (!HasWork(context) || !IsAbsolutePath(path)) return FALSE;
    std::u16string section;
    // With the language-section flag the flag is removed and the language code becomes the
    // section; a write with no bits but kSettingsWrite and kSettingsPresetCarrier uses the
    // driver's name. An empty section keeps the current one.
    if (HasFlag(flags, kSettingsLanguageSection)) {
        flags &= ~kSettingsLanguageSection;
        section = CopyLanguageCode(context) ? CopyLanguageCode(context) : u"";
    } else if ((flags & ~(kSettingsWrite | kSettingsPresetCarrier)) == 0) {
        section = GetDriverName(context) ? GetDriverName(context) : u"";
    }
    std::optional<PrinterSectionSwap> swap;
    if (!section.empty()) swap.emplace(context, section.c_str());
    return SaveSettingsItemsFile(printer, path, flags, context);
}

BOOL SaveSettingsItemsFile(HANDLE printer, const WCHAR* path, std::uint32_t flags, DriverContext* context)
{
    if (!HasWork(context) || context->store == nullptr || !IsAbsolutePath(path)) return FALSE;
    flags = (flags | kSettingsWrite) & ~kSettingsLoad;
    // The file, the printer items' export and what a module stores are
    // flushed once the mutex is free.
    SettingsMutexStore store(context, context->printer,
                             {path, PrinterItemsExportPath(context).c_str(), GetSettingsIniPath(context)});
    BOOL result = FALSE;
    // A pass with any bit other than write, preset and preset carrier writes straight from the
    // items. A plain or preset write takes the lists into the store first and then writes back its
    // copy of kSettingsStoreSize bytes, so the context is as before.
    if (flags & ~(kSettingsWrite | kSettingsPreset | kSettingsPresetCarrier)) {
        result = WritePasses(printer, path, flags, context);
    } else {
        const std::vector<std::uint8_t> kept(context->store->bytes, context->store->bytes + kSettingsStoreSize);
        TakeListsIntoItems(context);
        result = WritePasses(printer, path, flags, context);
        std::memcpy(context->store->bytes, kept.data(), kSettingsStoreSize);
    }
    return WrittenAfterCommit(store, result, context);
}

BOOL TransferLockAndAuthItems(const WCHAR* path, std::uint32_t flags, DriverContext* context, std::uint16_t first,
                              std::uint16_t last)
{
    if (!HasWork(context) || !IsAbsolutePath(path)) return FALSE;
    const bool write = IsPlainWrite(flags);
    // Only a plain write, or a plain load when RewriteBidiFlag is set, does anything; every other
    // pass answers TRUE.
    if (!write && !(IsPlainLoad(flags) && RewriteBidiFlag(context))) return TRUE;
    const std::u16string section = SectionOfTransfer(context, flags);
    const bool locks = write && IsLockFeatureOn(context);
    BOOL result = TRUE;
    for (std::uint32_t id = first; id <= last; ++id) {
        const std::uint16_t itemId = static_cast<std::uint16_t>(id);
        // The authentication modes are always taken; lock items only on a write with the lock
        // feature on, never item 0.
        if (!IsListed(itemId, kAuthModeItems) && !(locks && itemId != 0 && IsLockItem(itemId))) continue;
        SettingItemDescriptor* item = FindItem(context, itemId);
        if (item == nullptr || item->side == nullptr || item->side->name == nullptr) continue;
        ItemKeyScope scope(item, item->side->name, section.c_str());
        if (write) {
            LockInfoScope lockInfo(context, itemId == rdmLockInfoLockInfo);
            // Each item is written even after an earlier one failed; the answer is FALSE if any
            // failed.
            result = StoreItemToIni(context, item, path, nullptr) && result;
        } else if (LoadItemFromIni(context, item, path, nullptr, nullptr)) {
            // Once an item has failed to load, the items loaded after it are not stored to printer
            // data.
            if (result) StoreItemToPrinterData(context->printer, context, item);
        } else {
            result = FALSE;
        }
    }
    return result;
}

// ---- header ----------------------------------------------------------------------------------------

BOOL SameVersionMajor(std::uint16_t a, std::uint16_t b)
{
    // Integer division compares the hundreds: 412 / 100 and 455 / 100 are both 4.
    return a / 100 == b / 100;
}

void WriteSettingsFileHeader(const WCHAR* path, IniSectionText* build, DriverContext* context, const WCHAR* section,
                             BOOL versionOnly)
{
    struct HeaderKey {
        const WCHAR* key;
        std::uint32_t value;
    };
    const HeaderKey keys[] = {{u"RstVersion", ModelVersion(context)},
                              {u"RstMachine", MachineFamily(context)},
                              {u"RstLanguage", GetItemValue(context, rdmLanguageID)},
                              {u"RstOSKind", GetItemValue(context, rdmOSKind)}};
    for (const HeaderKey& entry : keys) {
        const std::u16string value = Decimal(entry.value);
        if (build) {
            AppendIniKeyValue(build, entry.key, value.c_str());
        } else {
            WriteIniString(section, entry.key, value.c_str(), path);
        }
        // A version-only header stops after the first key, so it holds RstVersion alone.
        if (versionOnly) return;
    }
}

BOOL VerifySettingsFileHeader(const WCHAR* path, const WCHAR* section, std::uint32_t flags, DriverContext* context,
                              const char* sectionText, IniSectionText* build, std::int32_t* position, BOOL majorOnly)
{
    if (HasNoHeader(flags)) return TRUE;
    if (!IsLoad(flags)) {
        WriteSettingsFileHeader(path, build, context, section, IsSizeOrStampKind(flags) ? TRUE : FALSE);
        return TRUE;
    }
    if (HasFlag(flags, kSettingsLanguageForm)) return TRUE;
    const auto read = [&](const WCHAR* key) { return ReadHeaderKey(path, section, sectionText, position, key); };
    const int version = read(u"RstVersion");
    const std::uint16_t model = ModelVersion(context);
    // Stamps and custom sizes of any settings version are taken: an older
    // one is brought forward by the conversion script after the load.
    if (IsSizeOrStampKind(flags)) return TRUE;
    if (version == kNoVersion) return FALSE;
    if (!IsSameVersion(static_cast<std::uint16_t>(version), model, majorOnly)) return FALSE;
    const int machine = read(u"RstMachine");
    const int language = read(u"RstLanguage");
    // The file passes only when both RstMachine and RstLanguage are present and match the model's
    // machine family and the context's language.
    return machine != kNoVersion && static_cast<std::uint32_t>(machine) == MachineFamily(context) &&
                   language != kNoVersion &&
                   static_cast<std::uint32_t>(language) == GetItemValue(context, rdmLanguageID)
               ? TRUE
               : FALSE;
}

std::uint32_t ReadSettingsFileOSKind(const WCHAR* path, DriverContext* context)
{
    // The OS kind is read from the printer section; no work area, or no key, answers kNoVersion.
    if (!HasWork(context)) return kNoVersion;
    return static_cast<std::uint32_t>(ReadIniInt(PrinterSection(context).c_str(), u"RstOSKind", kNoVersion, path));
}

// ---- administrator locks ---------------------------------------------------------------------------

BOOL CheckFileAgainstLocks(DriverContext* context, const WCHAR* path, const WCHAR* section, std::uint32_t)
{
    for (const LockedItem& locked : kLockedItems) {
        SettingItemDescriptor* item = FindItem(context, locked.id);
        if (item == nullptr) continue;
        const std::u16string key = KeyOf(*item);
        if (!CheckLockedKey(context, path, section, key.c_str(), locked.id)) return FALSE;
    }
    return TRUE;
}

BOOL CheckLockedKey(DriverContext* context, const WCHAR* path, const WCHAR* section, const WCHAR* key,
                    std::uint16_t itemId)
{
    const LockedItem* locked = std::find_if(std::begin(kLockedItems), std::end(kLockedItems),
                                            [&](const LockedItem& entry) { return entry.id == itemId; });
    // Items not in kLockedItems, or whose lock is off, always pass.
    if (locked == std::end(kLockedItems) || !locked->isLocked(context)) return TRUE;
    WCHAR text[kValueChars] = {};
    std::uint32_t value = 0;
    ReadIniString(section, key, u"", text, kValueChars, path);
    // An empty or non-decimal value is refused for a locked item.
    if (!ParseDecimal(text, &value)) return FALSE;
    // With every N-up kind locked, any post kind from 1 to 4 is accepted; other locked items must
    // equal the current value.
    if (itemId == rdmNUPPOSTKind && IsNupKindAllLocked(context)) return value >= 1 && value <= 4 ? TRUE : FALSE;
    return value == GetItemValue(context, itemId) ? TRUE : FALSE;
}

// ---- item filters ---------------------------------------------------------------------------------

BOOL IsRsdItem(const SettingItemDescriptor* item)
{
    // A null item, or any of items 0 to 5, is not an install-file item.
    return item && item->id > kLastDevmodeHeaderItem ? TRUE : FALSE;
}

BOOL IsPresetLoadItem(const SettingItemDescriptor* item)
{
    if (!IsRsdItem(item)) return FALSE;
    const std::uint16_t id = item->id;
    // A preset load leaves out the run-time items, the judges, the run after the file items up to
    // the printer names, the printer-side items and the job texts.
    return !InRange(id, kFirstRunTimeItem, kLastRunTimeItem) && !InRange(id, kFirstJudgeItem, kLastJudgeItem) &&
                   !InRange(id, kLastFileItem + 1, kLastPrinterNameItem) &&
                   !InRange(id, kFirstPrinterItem, kLastPrinterItem) && !IsListed(id, kJobTextItems)
               ? TRUE
               : FALSE;
}

BOOL IsPresetSaveItem(const SettingItemDescriptor* item)
{
    // A preset write leaves out item 0, rdmDiskSpace and the job texts.
    return item && item->id != 0 && item->id != rdmDiskSpace && !IsListed(item->id, kJobTextItems) ? TRUE : FALSE;
}

BOOL IsPrinterIniItem(const SettingItemDescriptor* item)
{
    return item && InRange(item->id, kFirstPrinterItem, kLastPrinterItem) && !IsListed(item->id, kPrinterItemExceptions)
               ? TRUE
               : FALSE;
}

BOOL IsNotAuthSecretItem(const SettingItemDescriptor* item)
{
    return item && item->id != 0 && !InRange(item->id, wdmAuthenticationPassword, wdmChkAuthenticationNetworkKey)
               ? TRUE
               : FALSE;
}

BOOL IsNotNotificationSupportItem(const SettingItemDescriptor* item)
{
    return item && item->id != 0 && item->id != rdmSupportFunc2SelectJobComplete &&
                   item->id != rdmSupportFunc2SelectJobErr
               ? TRUE
               : FALSE;
}

BOOL IsNotNotificationItem(const SettingItemDescriptor* item)
{
    return IsNotNotificationSupportItem(item) && item->id != rdmFunc2SelectJobComplete &&
                   item->id != rdmFunc2SelectJobErr
               ? TRUE
               : FALSE;
}

BOOL IsNotLockInfoItem(std::uint16_t itemId)
{
    return itemId != 0 && !InRange(itemId, wdmLock000Info, wdmLock015Info) ? TRUE : FALSE;
}

BOOL IsLockItem(std::uint16_t itemId)
{
    // Item 0 counts as a lock item here; TransferLockAndAuthItems excludes it on its own.
    return itemId == 0 || itemId == rdmLockInfoLockInfo || InRange(itemId, kFirstLockItem, kLastPrinterItem) ? TRUE
                                                                                                             : FALSE;
}

// ---- printer-side settings --------------------------------------------------------------------------

BOOL ExportPrinterItems(const WCHAR* path, std::uint32_t flags, DriverContext* context)
{
    WCHAR exported[MAX_PATH] = {};
    // With the install-file flag the given path is replaced by the export file in the settings
    // directory.
    if (HasFlag(flags, kSettingsInstallFile)) {
        BuildSettingsDirPath(exported, MAX_PATH, kPrinterItemsExportName, context);
        path = exported;
    }
    return TransferPrinterItems(path, flags | kSettingsWrite, context);
}

BOOL TransferPrinterItems(const WCHAR* path, std::uint32_t flags, DriverContext* context)
{
    if (!HasWork(context) || !IsAbsolutePath(path)) return FALSE;
    const bool write = HasFlag(flags, kSettingsWrite);
    // Only a load of an install file reads the language section; every write and every other load
    // uses the printer-items section.
    const std::u16string section =
        !write && HasFlag(flags, kSettingsInstallFile) ? LanguageSection(context) : kPrinterItemsSectionName;
    IniSectionText text;
    if (write) AppendIniSectionHeader(&text, section.c_str());
    IniSectionText* build = write ? &text : nullptr;
    TransferItemRange(path, flags, context, section.c_str(), build, kFirstPrinterItem, kLastPrinterItem);
    TransferItemRange(path, flags, context, section.c_str(), build, kFirstPrinterNameItem, kLastPrinterNameItem);
    if (!write) return TRUE;
    return RewriteIniSection(context, path, section.c_str(), text.bytes.data(),
                             static_cast<std::uint32_t>(text.bytes.size()));
}

void TransferItemRange(const WCHAR* path, std::uint32_t flags, DriverContext* context, const WCHAR* section,
                       IniSectionText* text, std::uint16_t first, std::uint16_t last)
{
    if (!HasWork(context) || section == nullptr) return;
    const bool write = HasFlag(flags, kSettingsWrite);
    // The font tables are kept before the range and put back after it, so a load never changes
    // them; a write stores "0" for each.
    KeptItems fontTables(context, rdmFontTableNum, rdmOptionFont);
    for (std::uint32_t id = first; id <= last; ++id) {
        const std::uint16_t itemId = static_cast<std::uint16_t>(id);
        // Install files skip the user codes at the start of the printer-side items.
        if (HasFlag(flags, kSettingsInstallFile) && InRange(itemId, kFirstPrinterItem, kLastUserCodeItem)) continue;
        SettingItemDescriptor* item = FindItem(context, itemId);
        if (item == nullptr || item->side == nullptr || item->side->name == nullptr) continue;
        if (IsFontTableItem(itemId)) {
            if (write && text) AppendIniKeyValue(text, item->side->name, u"0");
            if (write && !text) WriteIniString(section, item->side->name, u"0", path);
            continue;
        }
        ItemKeyScope scope(item, item->side->name, section);
        if (write) {
            LockInfoScope lockInfo(context, itemId == rdmLockInfoLockInfo && IsLockFeatureOn(context));
            StoreItemToIni(context, item, path, text);
        } else {
            LoadItemFromIni(context, item, path, nullptr, nullptr);
        }
    }
    fontTables.Restore();
}

// ---- user copies -------------------------------------------------------------------------------------

void InstallSettingsFileCopy(const WCHAR* userCopy, const WCHAR* installed, std::uint32_t flags, DriverContext* context)
{
    if (!HasWork(context) || !IsAbsolutePath(userCopy) || !IsAbsolutePath(installed)) return;
    // The condition and disable sections are copied from the installed file before the settings
    // move.
    CopyRuleSection(u"condition", installed, userCopy);
    CopyRuleSection(u"disable", installed, userCopy);
    // The load and the save run between PushSettingsSnapshot and PopSettingsSnapshot, both with
    // kSettingsLanguageForm added: the load reads the language section and the save writes the
    // printer section.
    PushSettingsSnapshot(context);
    LoadSettingsFile(context->printer, installed, flags | kSettingsLanguageForm, context);
    SaveSettingsFile(context->printer, userCopy, flags | kSettingsLanguageForm, context);
    WCHAR readOnly[kValueChars] = {};
    ReadIniString(LanguageSection(context).c_str(), u"Readonly", u"", readOnly, kValueChars, installed);
    // A non-empty Readonly value of the installed file's language section is copied to the user
    // copy's printer section.
    if (readOnly[0] != 0) WriteIniString(PrinterSection(context).c_str(), u"Readonly", readOnly, userCopy);
    PopSettingsSnapshot(context, TRUE);
}

BOOL IsSettingsFile(const WCHAR* path, DriverContext* context)
{
    // A settings file is one whose printer section holds an RstVersion key, whatever its value.
    return HasWork(context) && IsAbsolutePath(path) && HasVersionKey(path, PrinterSection(context)) ? TRUE : FALSE;
}

}  // namespace vexl
