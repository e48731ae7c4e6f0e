// The settings lock page of the interface library.
#include "ui/features/module_locks.h"

#include "common/core/admin_locks.h"
#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/printer_facts.h"
#include "common/core/resolution_table.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/core/textconv.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_locks.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"
#include "platform/inifile.h"
#include "ui/base/printer_values.h"
#include "ui/base/ui_context.h"
#include "ui/features/module_summary.h"
#include "ui/install/scenario_package.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/page_refresh.h"
#include "ui/services/controls.h"
#include "ui/services/messages.h"
#include "ui/services/option_values.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <string>

namespace vexl::ui {
namespace {

constexpr std::uint16_t kCommandCopyLocks = 312;
constexpr std::uint16_t kCommandFirstStampLock = 318;
constexpr std::uint16_t kCommandLastStampLock = 322;
constexpr std::uint16_t kCommandResetToPrinterDefault = 323;
constexpr std::uint16_t kCommandMirrorPrintMethod = 326;

constexpr std::int16_t kResolutionBox = 3147;
constexpr std::int16_t kNupText = 3150;
constexpr std::int16_t kNupAllBox = 3151;
constexpr std::int16_t kDefaultButton = 3158;
constexpr std::int16_t kStatusText = 3164;
// The N-up kind control whose options the all-kinds lock lists.
constexpr std::int16_t kNupKindControl = 2083;

// The merge of the printer's defaults: as the device sheet merges.
constexpr std::uint32_t kPrinterDefaultMergeFlags = 0x408000C;
// Stored settings of class 1: the document settings.
constexpr std::int32_t kDocumentSettingsClass = 1;
// The print methods whose lock keeps its own value.
constexpr std::uint32_t kUnmirroredMethods[] = {2, 5, 7};

constexpr int kPresetNameBytes = 37;
constexpr int kPresetCommentBytes = 513;
constexpr int kPresetTextChars = 1025;
constexpr std::uint32_t kFirstPresetOption = 119;
constexpr int kPresetRows = 16;

// The locked values and the setting whose option names each.
struct LockValueText {
    std::int16_t controlId;
    std::uint16_t lockItem;
    std::uint16_t shownAs;
};
constexpr LockValueText kLockValueTexts[] = {
    {3142, wdmLock001Info, dmDefaultSource},
    {3146, wdmLock002Info, rdmMediaType},
    {3144, wdmLock006Info, rdmPrnMethod},
    {3154, wdmLock008Info, dmColor},
};

// The lock status dialog's lines: each lock that is on, by the name of the
// setting it holds and the text of the value it holds it at.
constexpr std::uint32_t kStringLockedDefaults = 12127;
constexpr std::uint32_t kStringNothingLocked = 12128;
constexpr std::uint32_t kStringLocksPending = 12129;
constexpr std::uint32_t kStringLocksInForce = 12130;
constexpr std::uint32_t kStringOn = 370;
constexpr std::uint32_t kStringOff = 371;

std::u16string OptionText(DriverContext* context, std::uint16_t settingId, std::uint32_t storedValue);
std::u16string NupLockText(DriverContext* context, const char16_t* separator);
std::u16string DuplexLockText(DriverContext* context);
std::u16string ResolutionLockText(DriverContext* context);

struct LockStatusLine {
    BOOL (*isLocked)(DriverContext*);
    std::uint32_t nameString;
    std::u16string (*valueText)(DriverContext* context);
};

std::u16string LockedValueText(DriverContext* context, std::int16_t controlId)
{
    for (const LockValueText& row : kLockValueTexts)
        if (row.controlId == controlId)
            return OptionText(context, row.shownAs, GetItemValue(context, row.lockItem));
    return {};
}

const LockStatusLine kLockStatusLines[] = {
    {IsTrayLocked, 12120, [](DriverContext* c) { return LockedValueText(c, 3142); }},
    {IsPrintTypeLocked, 12121, [](DriverContext* c) { return LockedValueText(c, 3144); }},
    {IsMediaLocked, 12122, [](DriverContext* c) { return LockedValueText(c, 3146); }},
    {IsResolutionLocked, 12123, ResolutionLockText},
    {IsNupKindLocked, 12124, [](DriverContext* c) { return NupLockText(c, u", "); }},
    {IsDuplexLocked, 12125, DuplexLockText},
    {IsColorLocked, 12126, [](DriverContext* c) { return LockedValueText(c, 3154); }},
};

// The resolution keys an exported quality file keeps while the resolution is locked.
constexpr std::uint16_t kResolutionLockItems[] = {rdmDstResolutionBoth, rdmDstResolutionW, rdmDstResolutionH};

// An exported file: "<folder>\R" + six base-36 digits + index character + ".ext".
constexpr std::size_t kIndexFromEnd = 5;
constexpr std::size_t kExtensionChars = 3;

std::u16string Decimal(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string OptionText(DriverContext* context, std::uint16_t settingId, std::uint32_t storedValue)
{
    const SettingItemDescriptor* setting = FindItem(context, settingId);
    if (setting == nullptr) return {};
    return LoadUiText(context, MapOptionToStringId(OptionFromStoredValue(context, setting, storedValue)));
}

std::u16string ResolutionLockText(DriverContext* context)
{
    return OptionText(context, rdmLockDstResolutionBoth, GetItemValue(context, rdmLockDstResolutionBoth));
}

// Two-sided printing is locked as the document has it: off, or its kind.
std::u16string DuplexLockText(DriverContext* context)
{
    if (GetItemValue(context, rdmFuncSelectDuplex) == 0) return LoadUiText(context, kStringOff);
    std::u16string kind = OptionText(context, rdmDuplexType, GetItemValue(context, rdmDuplexType));
    return kind.empty() ? LoadUiText(context, kStringOn) : kind;
}

// The pages per sheet the lock holds: every kind the layout offers while
// all of them are locked; else the locked kind, or off while the document
// prints one page a sheet (the kind then names no layout in force).
std::u16string NupLockText(DriverContext* context, const char16_t* separator)
{
    std::u16string text;
    if (GetItemValue(context, rdmLock000InfoBitNupKindAll) != 0) {
        PageItem* kinds = FindPageControl(context, FindPage(context, kPageEdit), kNupKindControl);
        for (const std::uint16_t option : ListOfferedOptions(context, GetControlUiEntry(context, kinds))) {
            if (!text.empty()) text += separator;
            text += LoadUiText(context, MapOptionToStringId(option));
        }
    } else if (GetItemValue(context, rdmFuncSelectNup) == 0) {
        text = LoadUiText(context, kStringOff);
    } else {
        text = OptionText(context, rdmNUPPOSTKind, GetItemValue(context, wdmLock003Info));
    }
    return text;
}

// The lock bits of a run of lock items as printer data keeps them: the
// first item's bit lowest.
std::uint8_t LockBitsOfContext(DriverContext* context, std::uint16_t first, std::uint16_t last)
{
    std::uint8_t bits = 0;
    for (std::uint16_t id = first; id <= last; ++id)
        if (GetItemValue(context, id) != 0) bits = static_cast<std::uint8_t>(bits | (1u << (id - first)));
    return bits;
}

// The locks are in force when the printer keeps the very locks the dialog
// shows and no accepted lock dialog waits for the device sheet's OK: the
// document sheets grey what the kept locks hold.
bool AreShownLocksInForce(DriverContext* context)
{
    if (context->workArea->pageEngine.lockDataChanged != 0) return false;
    std::uint8_t stored[2] = {};
    ReadLockBits(context->printer, &stored[0], kLockBitsDefaultItem);
    ReadLockBits(context->printer, &stored[1], kLockBitsColorItem);
    return stored[0] == LockBitsOfContext(context, rdmLock000InfoBitDefault, rdmLock000InfoBitResolution) &&
           stored[1] == LockBitsOfContext(context, rdmLock001InfoBitColor, rdmLock001InfoBit7);
}

// The locked settings one a line, then, after an empty line, whether the
// locks are in force: kept for the printer already, or waiting for the
// device sheet's OK. With nothing locked, that alone.
std::u16string LockStatusText(DriverContext* context)
{
    std::u16string text;
    for (const LockStatusLine& line : kLockStatusLines) {
        if (!line.isLocked(context)) continue;
        text += LoadUiText(context, line.nameString);
        const std::u16string value = line.valueText(context);
        if (!value.empty()) text += u": " + value;
        text += u"\r\n";
    }
    if (IsDefaultLocked(context)) text += LoadUiText(context, kStringLockedDefaults) + u"\r\n";
    if (text.empty()) return LoadUiText(context, kStringNothingLocked);
    text += u"\r\n";
    text += LoadUiText(context, AreShownLocksInForce(context) ? kStringLocksInForce : kStringLocksPending);
    return text;
}

void SetControlText(PageDesc* page, std::int16_t controlId, const std::u16string& text)
{
    if (page != nullptr && page->window != nullptr)
        SetDlgItemTextW(static_cast<HWND>(page->window), controlId, text.c_str());
}

// The key of an item in a settings file with "Lock" after it.
std::u16string LockKeyOf(DriverContext* context, std::uint16_t id)
{
    const WCHAR* name = GetItemName(context, id);
    return (name != nullptr ? std::u16string(name) : Decimal(id)) + kLockKeySuffix;
}

std::u16string StampLockSection(DriverContext* context, int slot)
{
    return StampSection(slot, context) + kLockKeySuffix;
}

bool IsBase36Digit(WCHAR c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}

WCHAR IndexCharacter(int n)
{
    return static_cast<WCHAR>(n < 10 ? u'0' + n : u'A' + (n - 10));
}

// The path as the exported files are named, or empty when it cannot name
// them: an index character, a "." and a three-character extension at its end.
std::u16string ExportedFileName(const WCHAR* path, std::size_t digitsBefore)
{
    if (path == nullptr) return {};
    std::u16string file(path);
    if (file.size() < kIndexFromEnd + digitsBefore + 1 || file[file.size() - kExtensionChars - 1] != u'.') return {};
    const std::size_t indexAt = file.size() - kIndexFromEnd;
    for (std::size_t i = indexAt - digitsBefore; i < indexAt; ++i)
        if (!IsBase36Digit(file[i])) return {};
    return file;
}

// The member n of the exported files, with the extension given.
void NameMember(std::u16string& file, int n, const WCHAR* extension)
{
    file[file.size() - kIndexFromEnd] = IndexCharacter(n);
    file.replace(file.size() - kExtensionChars, kExtensionChars, extension);
}

void DeleteKey(const WCHAR* section, const std::u16string& key, const std::u16string& file)
{
    WriteIniString(section, key.c_str(), nullptr, file.c_str());
}

int ListedCount(int count)
{
    return std::clamp(count, 0, kScenarioIndexLimit);
}

void CopyAnsi(std::uint8_t* out, int bytes, const WCHAR* text)
{
    if (out == nullptr || bytes <= 0) return;
    std::fill(out, out + bytes, std::uint8_t{0});
    WideToAnsi(reinterpret_cast<char*>(out), text, bytes - 1);
    out[bytes - 1] = 0;
}

bool IsChecked(PageDesc* page, std::int16_t controlId)
{
    return page != nullptr && page->window != nullptr &&
           IsDlgButtonChecked(static_cast<HWND>(page->window), controlId) == BST_CHECKED;
}

// OK of the lock dialog: the administrator confirms; the locked resolution
// is taken and the lock data marked changed for the device sheet's apply.
// 1 keeps the dialog open.
int ConfirmLocks(DriverContext* context, PageDesc* page)
{
    const int answer =
        ShowMessageWithStyle(context, static_cast<HWND>(page->window), kStringLockWarning, MB_ICONWARNING, MB_OKCANCEL);
    if (answer != IDOK) return 1;
    SetItemValue(context, wdmLock007Info, GetItemValue(context, rdmLockDstResolutionBoth));
    context->workArea->pageEngine.lockDataChanged = 1;
    return 0;
}

// A locked resolution never chosen yet (a new printer keeps none) is the
// resolution the document has: the combo shows it, and OK locks what it shows.
// The document names it by its code, or (when its code is none the lock
// offers) by its dots per inch.
void TakeDocumentResolutionIfNoneLocked(DriverContext* context)
{
    const SettingItemDescriptor* locked = FindItem(context, rdmLockDstResolutionBoth);
    if (locked == nullptr || HasOptionForValue(context, locked, GetItemValue(context, rdmLockDstResolutionBoth))) return;
    const std::uint32_t current = GetItemValue(context, rdmDstResolutionBoth);
    if (HasOptionForValue(context, locked, current)) {
        SetItemValue(context, rdmLockDstResolutionBoth, current);
        return;
    }
    const auto dpi = static_cast<std::uint16_t>(GetItemValue(context, rdmDstResolutionW));
    for (std::uint16_t code = FindResolutionCodeByDpi(dpi); code != 0; code = FindNextResolutionCode(dpi, code)) {
        if (HasOptionForValue(context, locked, code)) {
            SetItemValue(context, rdmLockDstResolutionBoth, code);
            return;
        }
    }
}

int HandleLockPage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (item == nullptr) {
        if (message == WM_INITDIALOG) {
            TakeDocumentResolutionIfNoneLocked(context);
            FillLockValueTexts(context, page);
            LoadPresetNameForLockPage(context);
            return 0;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) return ConfirmLocks(context, page);
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    switch (item->controlId) {
    case kResolutionBox:
        NotifyPageControl(context, page, item, wParam, lParam);
        SetItemValue(context, rdmLock000InfoBitResolution, IsChecked(page, kResolutionBox) ? 1 : 0);
        return 1;
    case kNupAllBox: {
        const std::uint32_t value = GetItemValue(context, rdmLock000InfoBitNupKindAll);
        if (IsChecked(page, kNupAllBox) == (value != 0)) return 0;
        NotifyPageControl(context, page, item, wParam, lParam);
        SetItemValue(context, rdmLock000InfoBitNupKindAll, 1 - std::min<std::uint32_t>(value, 1));
        ShowNupLockText(context, page);
        RefreshPage(context, page, TRUE);
        return 1;
    }
    case kDefaultButton:
        NotifyPageControl(context, page, item, wParam, lParam);
        // The button copied the current values into the locks: all their texts follow.
        FillLockValueTexts(context, page);
        RefreshPage(context, page, TRUE);
        return 1;
    default:
        return 0;
    }
}

}  // namespace

// ---- commands --------------------------------------------------------------------------------

void MirrorPrintMethodLock(DriverContext* context)
{
    const std::uint32_t method = GetItemValue(context, rdmPrnMethod);
    if (std::find(std::begin(kUnmirroredMethods), std::end(kUnmirroredMethods), method) != std::end(kUnmirroredMethods))
        return;
    SetItemValue(context, rdmLockPrnMethod, method);
}

void ResetLockSettingsToPrinterDefault(DriverContext* context)
{
    const auto deviceInfo = static_cast<std::uint8_t>(GetItemValue(context, rdmBiDirect));
    const auto bidiBits = static_cast<std::uint8_t>(GetBidiFuncBits(context));
    UsePrinterDefaultDevmode(context);
    SetDeviceInfoFlag(context, deviceInfo);
    SetBidiFuncBits(context, bidiBits);
    LoadStoredItems(context->printer, kDocumentSettingsClass, context);
    MarkDeviceSheetSession(context);
    MergeDevmodeSettings(context, nullptr, kPrinterDefaultMergeFlags);
}

void LoadStampLock(DriverContext* context, int slot)
{
    LoadStampSection(context, StampLockSection(context, slot).c_str());
    SetItemValue(context, rdmWmID, static_cast<std::uint32_t>(slot));
}

void SaveStampLocks(DriverContext* context)
{
    PushSettingsSnapshot(context);
    for (int slot = 0; slot < GetStampCount(context); ++slot) {
        LoadStampSlot(context, slot);
        SetItemValue(context, rdmWmID, static_cast<std::uint32_t>(slot));
        SaveStampSection(context, StampLockSection(context, slot).c_str());
    }
    PopSettingsSnapshot(context, TRUE);
}

void DeleteStampLocks(DriverContext* context)
{
    const WCHAR* ini = GetSettingsIniPath(context);
    if (ini == nullptr) return;
    for (int slot = 0; slot < GetStampCount(context); ++slot) {
        std::u16string section = StampLockSection(context, slot);
        SanitizeIniSection(section.data());
        WritePrivateProfileSectionW(section.c_str(), nullptr, ini);
    }
}

BOOL RemoveLockKeysFromPresetFiles(DriverContext* context, const WCHAR* path)
{
    std::u16string file = ExportedFileName(path, 0);
    const WCHAR* section = GetInstallSectionName(context);
    if (file.empty() || section == nullptr) return FALSE;
    for (int n = 0; n < ListedCount(GetPresetCount(context)); ++n) {
        NameMember(file, n, u"rsd");
        for (const PresetLockGroup& group : kPresetLockGroups) {
            if (GetItemValue(context, group.bitItem) == 0) continue;
            for (std::uint16_t id : group.items)
                if (id != 0) DeleteKey(section, LockKeyOf(context, id), file);
        }
    }
    return TRUE;
}

BOOL RemoveLockKeysFromQualityFiles(DriverContext* context, const WCHAR* path)
{
    std::u16string file = ExportedFileName(path, kBase36Digits);
    const WCHAR* section = GetInstallSectionName(context);
    if (file.empty() || section == nullptr) return FALSE;
    // The quality files carry the next number of the package's own.
    IncrementBase36Field(file.data() + file.size() - kIndexFromEnd - kBase36Digits);
    const bool locked = GetItemValue(context, rdmLock000InfoBitResolution) != 0;
    for (int n = 0; n < ListedCount(GetQualityListCount(context)); ++n) {
        NameMember(file, n, u"rsq");
        if (!locked) continue;
        for (std::uint16_t id : kResolutionLockItems) DeleteKey(section, LockKeyOf(context, id), file);
    }
    return TRUE;
}

// ---- the lock dialog -------------------------------------------------------------------------

void FillLockValueTexts(DriverContext* context, PageDesc* page)
{
    for (const LockValueText& row : kLockValueTexts)
        SetControlText(page, row.controlId, OptionText(context, row.shownAs, GetItemValue(context, row.lockItem)));
    ShowNupLockText(context, page);
}

void ShowNupLockText(DriverContext* context, PageDesc* page)
{
    SetControlText(page, kNupText, NupLockText(context, u"\r\n"));
}

void ShowLockStatus(DriverContext* context, PageDesc* page)
{
    SetControlText(page, kStatusText, LockStatusText(context));
}

void LoadPresetNameForLockPage(DriverContext* context)
{
    std::uint8_t* name = GetPresetNameBuffer(context);
    std::uint8_t* comment = GetPresetCommentBuffer(context);
    const std::uint32_t row = GetItemOption(context, rdmPresetNo) - kFirstPresetOption;
    WCHAR nameText[kPresetTextChars] = {};
    WCHAR commentText[kPresetTextChars] = {};
    const WCHAR* ini = GetSettingsIniPath(context);
    const WCHAR* printer = GetPrinterSectionName(context);
    if (row < static_cast<std::uint32_t>(kPresetRows) && ini != nullptr && printer != nullptr) {
        std::u16string section = printer;
        SanitizeIniSection(section.data());
        WCHAR key[kListKeyChars] = {};
        FormatPresetKey(key, static_cast<int>(row), kPresetKeyName);
        ReadIniString(section.c_str(), key, u"", nameText, kPresetTextChars, ini);
        FormatPresetKey(key, static_cast<int>(row), kPresetKeyComment);
        ReadIniString(section.c_str(), key, u"", commentText, kPresetTextChars, ini);
    }
    CopyAnsi(name, kPresetNameBytes, nameText);
    CopyAnsi(comment, kPresetCommentBytes, commentText);
}

// ---- the hooks -------------------------------------------------------------------------------

int LockModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer)
{
    if (context == nullptr || context->workArea == nullptr) return 0;
    if (command >= kCommandFirstStampLock && command <= kCommandLastStampLock) {
        if (!IsDefaultLocked(context)) return 0;
        LoadStampLock(context, command - kCommandFirstStampLock);
        return 1;
    }
    switch (command) {
    case kCommandResetToPrinterDefault:
        ResetLockSettingsToPrinterDefault(context);
        return 1;
    case kCommandMirrorPrintMethod:
        MirrorPrintMethodLock(context);
        return 1;
    default:
        // 312 and the reset-by-query codes.
        return LockModuleCommand(context, command, privateBuffer);
    }
}

int LockModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                       LPARAM lParam, void*)
{
    if (context == nullptr || context->workArea == nullptr || page == nullptr) return 0;
    if (IsFeatureClassOn(context, kFeatureAdminLocks, 0) == 0) return 0;
    if (item != nullptr && message == WM_COMMAND && LOWORD(wParam) != item->controlId) return 0;
    if (page->pageId == kPageDialogLimitation) return HandleLockPage(context, page, item, message, wParam, lParam);
    if (page->pageId != kPageDialogLimitationStatus) return 0;
    if (item == nullptr && message == WM_INITDIALOG) ShowLockStatus(context, page);
    if (item != nullptr && item->controlId == kStatusText && message == WM_PAINT) {
        ShowLockStatus(context, page);
        BuildSettingsSummary(context, page, item);
    }
    return 0;
}

int LockModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer)
{
    if (context == nullptr || context->workArea == nullptr)
        return LockModuleEvent(context, event, param, privateBuffer);
    switch (event) {
    case kModuleEventLockDefaultsSaved:
        SaveStampLocks(context);
        return 1;
    case kModuleEventLockDefaultsKept:
        DeleteStampLocks(context);
        return 1;
    case kModuleEventScenarioPresets:
        RemoveLockKeysFromPresetFiles(context, static_cast<const WCHAR*>(param));
        return 1;
    case kModuleEventScenarioQualityLists:
        RemoveLockKeysFromQualityFiles(context, static_cast<const WCHAR*>(param));
        return 1;
    default:
        return LockModuleEvent(context, event, param, privateBuffer);
    }
}

}  // namespace vexl::ui
