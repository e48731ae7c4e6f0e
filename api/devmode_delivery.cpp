/*
 * Hands a caller the instance's DEVMODE, built in one of three ways or merged from a caller's
 * copy. GetInstanceDevmode acts on the first of the model-defaults, rebuild and rederive bits.
 * Each runs a chain of resets, refreshes and a remerge on the instance's settings store, then puts
 * back the UI-mode item it saved and copies the store out through HandOut. GetInstanceDevmodeEx
 * also merges a caller DEVMODE, which TakeCallerDevmode first bounds and copies into a zeroed
 * buffer. Every merge goes through RemergeKeepingRestricted. It wraps RemergeDevmode so that
 * restricted finishing values, the adjust mode and a flagged custom paper size survive the merge.
 */
#include "api/devmode_delivery.h"

#include "api/frame.h"
#include "api/item_helpers.h"
#include "api/job_control.h"
#include "api/versions.h"
#include "common/core/appservices.h"
#include "common/core/caller_devmode.h"
#include "common/core/devmode_merge.h"
#include "common/core/devmode_public.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/paper_sync.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/core/admin_locks.h"
#include "common/model/capabilities.h"
#include "common/model/constraints.h"
#include "common/model/resolution.h"
#include "common/model/ui_lookup.h"
#include "common/storage/bidi_config.h"
#include "common/storage/font_lists.h"
#include "common/storage/ini_lists.h"
#include "common/storage/persistence.h"
#include "common/storage/preset_install.h"
#include "platform/spooler_driver.h"
#include "platform/printui.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace vexl::api {

namespace {

// The job-control values a request loads: user code, owner, document,
// passwords and the authentication data.
constexpr std::uint32_t kDevmodeJobControlMask = 0x389F;
// The UI flag that a request clears with the UI-mode state.
constexpr std::uint32_t kUiModeChangeUiFlag = 0x4000000;
// The machine whose engine has the resolution limits, and its memory sizes.
constexpr std::uint32_t kLimitedEngineMachine = 130;
// Compared with rdmPrinterMemory in NeedsResolutionFallback; the larger size applies only when
// both CF-unit items are nonzero.
constexpr std::uint32_t kBaseMemory = 32;
constexpr std::uint32_t kBaseMemoryWithUnit = 160;
// Written to both destination resolution items when a fallback is needed; a dmPrintQuality equal
// to this also lets IsPageWithinEngineLimits skip its dot-limit checks.
constexpr std::uint32_t kFallbackResolution = 600;
constexpr std::uint32_t kFallbackResolutionBoth = 3;
constexpr std::uint32_t kHighResolutionBoth = 4;
// User macros of the quality-list slots, and the one stored in slot 128.
constexpr std::uint32_t kFirstListMacro = 32;
// Macros 32 to 39 map to quality-list slots 0 to 7 through macro - kFirstListMacro, so macro 35
// loads slot 3.
constexpr std::uint32_t kLastListMacro = 39;
// RunRederive saves slot 128 only while the user macro is on and set to this value.
constexpr std::uint32_t kSlot128Macro = 160;
constexpr int kQualitySlot128 = 128;
// The 9x private header: field offsets in the private part.
constexpr std::size_t k9xSignature = 0;
constexpr std::size_t k9xSignatureWord = 4;
constexpr std::size_t k9xSecondSignature = 8;
constexpr std::size_t k9xSecondWord = 12;
constexpr std::size_t k9xIniName = 16;
constexpr std::size_t k9xVersion1 = 32;
constexpr std::size_t k9xVersion2 = 48;
// Used as a width, not an offset: the three 16-byte text fields fill bytes 16 to 63, just before
// the zeroed run.
constexpr std::size_t k9xTextField = 16;
// WriteWin9xPrivateNames clears bytes 64 up to 136, which is k9xHeaderEnd - k9xZeroFields = 73
// bytes.
constexpr std::size_t k9xZeroFields = 64;
constexpr std::size_t k9xHeaderEnd = 137;
constexpr std::uint16_t kSpecVersion9x = 0x400;

// The store's bytes begin with the public DEVMODE; the callers below treat a null result as having
// no store to work on.
DEVMODEW* StoreDevmodeOf(DriverContext* instance)
{
    return reinterpret_cast<DEVMODEW*>(GetStoreBytes(instance));
}

std::uint32_t ItemValue(DriverContext* instance, std::uint16_t item)
{
    return GetItemValue(instance, item);
}

// Points the API record at chapter 0 before a request works on the store; does nothing without a
// work area or API record.
void SetCurrentChapterSlot(DriverContext* instance)
{
    if (instance->workArea && instance->workArea->apiRecord) instance->workArea->apiRecord->chapterIndex = 0;
}

// The item to its model default option.
void ResetToModelDefault(DriverContext* instance, std::uint16_t item)
{
    // An item with no descriptor is left as it is.
    if (SettingItemDescriptor* descriptor = FindItem(instance, item))
        WriteItemOption(instance, descriptor, GetUiDefaultValue(item, instance));
}

// The refreshes a request asks for beside its work: the bidirectional
// configuration (requests 1 and 2), print notification (API 10 on) and
// the installed presets (API 11 on).
void RunRefreshSteps(DriverContext* instance, std::uint32_t flags, bool withBidi)
{
    // Only model-defaults and rebuild pass withBidi; the INI settings load only when their flag is
    // set, but the live query runs whenever the refresh bit is set.
    if (withBidi && (flags & kDevmodeBidiRefresh)) {
        if (IsBidiIniFlagSet(instance)) LoadBidiIniSettings(instance);
        QueryBidiConfigNow(instance);
    }
    const int version = GetApiVersionInForce();
    if ((flags & kDevmodeNotificationRefresh) && version >= 10) ReadPrintNotificationSupport(instance, 1);
    if ((flags & kDevmodePresetRefresh) && version >= 11) RefreshInstalledPresets(instance);
}

void RunModelDefaults(DriverContext* instance, std::uint32_t flags)
{
    // The error is cleared first, so a request that completes reports no error.
    SetApiLastError(instance, kApiErrorNone);
    // With feature class 2 on and the default locked, only the default section is refreshed and
    // the method returns after the refresh steps. Stored items, job control and the remerge then
    // leave the locked default alone.
    const bool locked = IsFeatureClassOn(instance, 2, 0) && IsDefaultLocked(instance);
    if (locked) {
        RefreshDefaultSection(instance);
    } else {
        SetModelDefaults(instance);
        PrepareApiDevmodeHeader(instance);
        ResetApiDevmodeState(instance, flags);
        FreeFontListItems(instance);
        ApplyStoredBidiConfig(instance);
    }
    // The refresh steps run in both branches, before the locked case returns.
    RunRefreshSteps(instance, flags, true);
    if (locked) return;
    LoadStoredItems(instance->printer, 1, instance);
    LoadJobControlValues(instance, kDevmodeJobControlMask);
    SetLocaleItems(instance);
    // On sub-code 1 the paper size comes from the first locale value, after SetLocaleItems has set
    // them.
    if (instance->modelRecord && instance->modelRecord->machineSubCode == 1 && instance->workArea)
        SetItemValue(instance, dmPaperSize, instance->workArea->localeValues[0]);
    RemergeKeepingRestricted(instance, nullptr);
}

// The store replaced by a new one built from the printer's stored settings.
// The new store is made first: when it cannot be, the old one stays.
bool RunRebuild(DriverContext* instance, std::uint32_t flags)
{
    // The new store is built before the old one is freed; on failure GetInstanceDevmode reports
    // kApiErrorFailure and the old store stays in use.
    SettingsStore* rebuilt = CreateDefaultDevmode(instance, 0);
    if (rebuilt == nullptr) return false;
    SetApiLastError(instance, kApiErrorNone);
    FreeFontListItems(instance);
    // Font list items are freed before the store they belong to is swapped.
    FreeIfNotNull(instance->store);
    instance->store = rebuilt;
    ApplyStoredBidiConfig(instance);
    ResetApiDevmodeState(instance, flags);
    RunRefreshSteps(instance, flags, true);
    ResetShiftDefaults(instance);
    // Margin items are reset only while the margin function is off.
    if (ItemValue(instance, rdmFuncSelectMargin) == 0) ResetMarginItems(instance);
    LoadJobControlValues(instance, kDevmodeJobControlMask);
    SetTerminalServerFlag(instance, IsTerminalServer(instance->printer) ? 1 : 0);
    SetAdminFlag(instance, IsUserAdministrator() ? 1 : 0);
    RemergeKeepingRestricted(instance, nullptr);
    return true;
}

void RunRederive(DriverContext* instance, std::uint32_t flags)
{
    ResetApiDevmodeState(instance, flags);
    RunRefreshSteps(instance, flags, false);
    // For resolution entry kind 1 the both-resolution UI transacts run before the fallback check
    // reads the resolution.
    if (GetResolutionEntryKind(instance) == 1) RunResolutionBothTransacts(instance);
    // The fallback forces 600 by 600 and both-value 3, then resyncs the public DEVMODE from the
    // items with mode 3 before the remerge.
    if (NeedsResolutionFallback(instance)) {
        SetItemValue(instance, rdmDstResolutionW, kFallbackResolution);
        SetItemValue(instance, rdmDstResolutionH, kFallbackResolution);
        SetItemValue(instance, rdmDstResolutionBoth, kFallbackResolutionBoth);
        SyncDevmodeAfterLoad(StoreDevmodeOf(instance), instance, 3);
    }
    RemergeKeepingRestricted(instance, nullptr);
    // Runs after the remerge, so slot 128 stores the merged settings.
    if (ItemValue(instance, rdmUseUserMacro) == 1 && ItemValue(instance, rdmUserPrintMacro) == kSlot128Macro)
        SaveQualityListSlot(instance, kQualitySlot128);
}

// The request acted on: the first of 1, 2 and 4 in the word, else 0.
std::uint32_t ActedRequest(std::uint32_t flags)
{
    // Precedence follows the list: flags holding both 2 and 4 act as 2 (rebuild). A word with none
    // of the three gives 0, which the caller reports as an unknown request.
    for (std::uint32_t request : {kDevmodeModelDefaults, kDevmodeRebuild, kDevmodeRederive}) {
        if (flags & request) return request;
    }
    return 0;
}

// The printer interface library checks the printer first on Windows 9x.
void AskFieldsOn9x(DriverContext* instance)
{
    // Asks only for DC_FIELDS and discards the result; skipped off 9x or without a work area.
    if (!IsWin9x() || instance->workArea == nullptr) return;
    DeviceCapabilitiesW(instance->workArea->printerName, nullptr, DC_FIELDS, nullptr, nullptr);
}

// A width and length the public DEVMODE flags in place of a paper size.
struct PublicPaperSize {
    bool flagged;
    std::uint16_t width;
    std::uint16_t length;
};

void KeepPaperSize(DEVMODEW* devmode, std::uint16_t width, std::uint16_t length)
{
    // Sets both dimension bits and clears DM_PAPERSIZE, so the public DEVMODE describes the paper
    // by width and length alone.
    SetDevmodeFields(devmode, (GetDevmodeFields(devmode) | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DM_PAPERSIZE);
    SetDevmodeField16(devmode, offsetof(DEVMODEW, dmPaperWidth), width);
    SetDevmodeField16(devmode, offsetof(DEVMODEW, dmPaperLength), length);
}

PublicPaperSize TakeFlaggedPaperSize(DriverContext* instance)
{
    const DEVMODEW* devmode = StoreDevmodeOf(instance);
    const std::uint32_t fields = GetDevmodeFields(devmode);
    const std::uint16_t width = GetDevmodeField16(devmode, offsetof(DEVMODEW, dmPaperWidth));
    const std::uint16_t length = GetDevmodeField16(devmode, offsetof(DEVMODEW, dmPaperLength));
    // Flagged needs both dimension bits, DM_PAPERSIZE clear and both sizes nonzero; a 2100 by 0
    // size is not flagged.
    const bool flagged =
        (fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH) && !(fields & DM_PAPERSIZE) && width != 0 && length != 0;
    return {flagged, width, length};
}

// With a null out only the size is returned; otherwise the full store size is copied, so out must
// hold GetDevmodeSize() bytes.
int HandOut(DriverContext* instance, DEVMODEW* out)
{
    const std::uint32_t size = GetDevmodeSize();
    if (out != nullptr) std::memcpy(out, GetStoreBytes(instance), size);
    return static_cast<int>(size);
}

void WriteAnsiField(std::uint8_t* field, std::size_t size, const WCHAR* text)
{
    std::memset(field, 0, size);
    if (text == nullptr || text[0] == 0) return;
    char converted[k9xTextField] = {};
    const int written = WideCharToMultiByte(CP_ACP, 0, text, -1, converted, static_cast<int>(size), nullptr, nullptr);
    // A text that does not fit is cut, and the field keeps its terminator.
    const std::size_t length = written > 0 ? strnlen(converted, size - 1) : 0;
    // strnlen stops at size - 1, so the field's last byte keeps the zero from the memset.
    std::memcpy(field, converted, length);
}

}  // namespace

// ---- the requests ---------------------------------------------------------------------------------

int GetInstanceDevmode(DriverContext* instance, std::uint32_t flags, DEVMODEW* out)
{
    // A null instance returns -1 without an error code, as there is nowhere to record it.
    if (instance == nullptr) return -1;
    InstancePrinter printer(instance);
    // The printer must be open for any request; otherwise the request fails with kApiErrorFailure.
    if (!printer.IsOpen()) {
        SetApiLastError(instance, kApiErrorFailure);
        return -1;
    }
    const std::uint32_t request = ActedRequest(flags);
    if (request == 0) {
        SetApiLastError(instance, kApiErrorUnknownRequest);
        return -1;
    }
    AskFieldsOn9x(instance);
    const std::uint32_t uiMode = ItemValue(instance, rdmUIModeChange);
    SetCurrentChapterSlot(instance);
    if (request == kDevmodeModelDefaults) {
        RunModelDefaults(instance, flags);
    } else if (request == kDevmodeRebuild) {
        // Rebuild is the only request that can fail here.
        if (!RunRebuild(instance, flags)) {
            SetApiLastError(instance, kApiErrorFailure);
            return -1;
        }
    } else {
        RunRederive(instance, flags);
    }
    SetItemValue(instance, rdmUIModeChange, uiMode);
    return HandOut(instance, out);
}

int GetInstanceDevmodeEx(DriverContext* instance, std::uint32_t flags, DEVMODEW* out, const DEVMODEW* in)
{
    // Any of the three request bits sends the call to GetInstanceDevmode, so in is ignored then.
    if (flags & (kDevmodeModelDefaults | kDevmodeRebuild | kDevmodeRederive))
        return GetInstanceDevmode(instance, flags, out);
    if (instance == nullptr) return -1;
    InstancePrinter printer(instance);
    if (!printer.IsOpen()) {
        SetApiLastError(instance, kApiErrorFailure);
        return -1;
    }
    // Without a request bit, the merge bit must be the only bit set.
    if (flags != kDevmodeMergeCaller) {
        SetApiLastError(instance, kApiErrorUnknownRequest);
        return -1;
    }
    // Sized to the driver's full DEVMODE and zero-filled, so a short caller copy leaves the tail
    // zero.
    std::vector<std::uint8_t> caller(GetDevmodeSize(), 0);
    if (in == nullptr || !TakeCallerDevmode(in, caller.data())) {
        SetApiLastError(instance, kApiErrorNoInput);
        return -1;
    }
    AskFieldsOn9x(instance);
    SetCurrentChapterSlot(instance);
    // A failed caller merge returns before any reset, so the later steps never run on a
    // half-merged store.
    if (!RemergeKeepingRestricted(instance, reinterpret_cast<const DEVMODEW*>(caller.data()))) {
        SetApiLastError(instance, kApiErrorFailure);
        return -1;
    }
    const std::uint32_t uiMode = ItemValue(instance, rdmUIModeChange);
    // The paper sync of the steps below derives the public paper fields from
    // the paper item again; a custom size the caller flagged is put back
    // after the last merge, as the first one kept it.
    const PublicPaperSize kept = TakeFlaggedPaperSize(instance);
    // The merge flag holds none of the request bits, so the reset leaves both user macro items
    // untouched.
    ResetApiDevmodeState(instance, kDevmodeMergeCaller);
    ResetShiftDefaults(instance);
    if (ItemValue(instance, rdmFuncSelectMargin) == 0) ResetMarginItems(instance);
    LoadJobControlValues(instance, kDevmodeJobControlMask);
    RemergeKeepingRestricted(instance, nullptr);
    // Applied after the last remerge, because the paper sync inside it rederives the public paper
    // fields.
    if (kept.flagged) KeepPaperSize(StoreDevmodeOf(instance), kept.width, kept.length);
    SetItemValue(instance, rdmUIModeChange, uiMode);
    return HandOut(instance, out);
}

BOOL TakeCallerDevmode(const DEVMODEW* caller, std::uint8_t* out)
{
    // The output is zeroed first, so every FALSE return leaves it all zero.
    const std::uint32_t capacity = GetDevmodeSize();
    std::memset(out, 0, capacity);
    if (caller == nullptr) return FALSE;
    // The header up to dmFields is read first, and only that.
    const CallerDevmode declared(caller);
    const std::size_t publicSize = declared.PublicSize();
    const std::size_t driverExtra = declared.DriverExtra();
    // Rejects a public size under the minimum, above the 401 layout or above the buffer; checking
    // capacity here also keeps capacity - publicSize below from wrapping.
    if (publicSize < kMinPublicDevmodeSize || publicSize > kDevmodeSize401 || publicSize > capacity) return FALSE;
    // Example: capacity 1000, publicSize 220, driverExtra 900 gives 900 > 780, so the driver part
    // is dropped.
    const bool withDriverPart = driverExtra != 0 && driverExtra <= capacity - publicSize;
    std::memcpy(out, declared.Devmode(), publicSize);
    if (withDriverPart) {
        std::memcpy(out + publicSize, declared.DriverPart(), driverExtra);
    } else {
        // The copied header still carries the caller's dmDriverExtra, so it is zeroed to match the
        // missing driver part.
        WriteLe16(out + offsetof(DEVMODEW, dmDriverExtra), 0);
    }
    return TRUE;
}

// ---- rebuild steps ---------------------------------------------------------------------------------

void PrepareApiDevmodeHeader(DriverContext* instance)
{
    DEVMODEW* devmode = StoreDevmodeOf(instance);
    if (devmode == nullptr) return;
    // On 9x the spec version is set to 0x400 and DM_MEDIATYPE is added to the existing fields.
    if (IsWin9x()) {
        SetDevmodeField16(devmode, offsetof(DEVMODEW, dmSpecVersion), kSpecVersion9x);
        SetDevmodeFields(devmode, GetDevmodeFields(devmode) | DM_MEDIATYPE);
    }
    SetOsKindItem(instance);
    WriteWin9xPrivateSignature(instance);
    WriteWin9xPrivateNames(instance);
}

// Sets exactly one of four OS kinds: 9x splits into 98/Me and 95, and the rest into NT 5 or later
// and NT 4.
void SetOsKindItem(DriverContext* instance)
{
    if (IsWin9x()) {
        if (IsWin98OrMe()) {
            SetOsKindWin98(instance);
        } else {
            SetOsKindWin95(instance);
        }
    } else if (IsNt5OrLater()) {
        SetOsKindNt5(instance);
    } else {
        SetOsKindNt4(instance);
    }
}

void WriteWin9xPrivateSignature(DriverContext* instance)
{
    // Runs only on 9x and only when a private part exists; the names writer below does the same.
    std::uint8_t* part = IsWin9x() ? GetPrivateDevmode(instance) : nullptr;
    if (part == nullptr) return;
    std::memcpy(part + k9xSignature, "VEXL", 4);
    WriteLe32(part + k9xSignatureWord, 0);
    std::memcpy(part + k9xSecondSignature, "VEXL", 4);
    // The second word copies the first, which was just written as 0.
    WriteLe32(part + k9xSecondWord, ReadLe32(part + k9xSignatureWord));
}

void WriteWin9xPrivateNames(DriverContext* instance)
{
    std::uint8_t* part = IsWin9x() ? GetPrivateDevmode(instance) : nullptr;
    if (part == nullptr) return;
    const ModelRecord* record = instance->modelRecord;
    // Without a model record all three text fields stay empty.
    WriteAnsiField(part + k9xIniName, k9xTextField, record ? record->settingsIniName : nullptr);
    WriteAnsiField(part + k9xVersion1, k9xTextField, record ? record->versionText1 : nullptr);
    WriteAnsiField(part + k9xVersion2, k9xTextField, record ? record->versionText2 : nullptr);
    std::memset(part + k9xZeroFields, 0, k9xHeaderEnd - k9xZeroFields);
}

void ResetApiDevmodeState(DriverContext* instance, std::uint32_t flags)
{
    // Every request clears the UI-mode item, its flag and the UI flag, whichever bits it carries.
    SetItemValue(instance, rdmUIModeChange, 0);
    SetUiModeChangeFlagOff(instance);
    ClearUiFlags(instance, kUiModeChangeUiFlag);
    // Model defaults clears both user macro items; rebuild under API versions before 6 keeps the
    // plane values of a list macro. Rederive and caller merge leave the macro items alone.
    if (!(flags & kDevmodeRederive)) {
        if (flags & kDevmodeModelDefaults) {
            SetItemValue(instance, rdmUseUserMacro, 0);
            SetItemValue(instance, rdmUserPrintMacro, 0);
        } else if ((flags & kDevmodeRebuild) && GetApiVersionInForce() < 6) {
            KeepUserMacroPlanes(instance);
        }
    }
    UpdateDependentSettings(instance, 1);
}

void ResetShiftDefaults(DriverContext* instance)
{
    std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    // Direction and X margin are reset only when the range query returns 0; any other result
    // leaves them.
    if (GetShiftMarginRange(instance, &xMin, &xMax, &yMin, &yMax) != 0) return;
    ResetToModelDefault(instance, rdmShiftDir);
    ResetToModelDefault(instance, rdmShiftMarginX);
}

void ResetMarginItems(DriverContext* instance)
{
    // Direction goes back to the model default, while every listed margin, header-footer, crop and
    // creep item is set to 0.
    ResetToModelDefault(instance, rdmShiftDir);
    for (std::uint16_t item : {rdmShiftMarginX, rdmShiftMarginY, rdmMarginOdd, rdmMarginEven, rdmHFFuncSelectDate,
                               rdmHFFuncSelectPage, rdmHFFuncSelectString, rdmFunc2SelectEdgeCorner, rdmFuncSelectCrops,
                               rdmFuncSelectCropsFirst, rdmCreepMarginInside, rdmCreepMarginOutside}) {
        SetItemValue(instance, item, 0);
    }
}

void KeepUserMacroPlanes(DriverContext* instance)
{
    const std::uint32_t macro = ItemValue(instance, rdmUserPrintMacro);
    // Acts only while the user macro is on and the macro lies in 32 to 39.
    if (ItemValue(instance, rdmUseUserMacro) != 1 || macro < kFirstListMacro || macro > kLastListMacro) return;
    constexpr std::uint16_t planes[] = {rdmPlaneUseCMYKCyan, rdmPlaneUseCMYKMagenta, rdmPlaneUseCMYKYellow,
                                        rdmPlaneUseCMYKBlack};
    std::uint32_t values[std::size(planes)] = {};
    // The slot is loaded between a snapshot push and pop; only the four plane values read in
    // between are written back after the pop.
    PushSettingsSnapshot(instance);
    LoadQualityListSlot(instance, static_cast<int>(macro - kFirstListMacro));
    for (std::size_t i = 0; i < std::size(planes); ++i) values[i] = ItemValue(instance, planes[i]);
    PopSettingsSnapshot(instance, TRUE);
    for (std::size_t i = 0; i < std::size(planes); ++i) SetItemValue(instance, planes[i], values[i]);
}

void RunResolutionBothTransacts(DriverContext* instance)
{
    // The work-prompt item is 1 only while the both-resolution transacts run, and 0 again
    // afterwards.
    SetItemValue(instance, wdmCtrlWorkPrompt, 1);
    if (BlockOffset entry = FindItemUiEntry(rdmDstResolutionBoth, instance)) RunUiTransacts(entry, instance);
    SetItemValue(instance, wdmCtrlWorkPrompt, 0);
}

// Keeps the duplex, staple, punch and fold types whose switch is restricted, and runs the merge
// with adjust mode off. It then derives dmCollate from the sort function.
int RemergeKeepingRestricted(DriverContext* instance, const DEVMODEW* devmode)
{
    struct KeptPair {
        std::uint16_t switchItem;
        std::uint16_t valueItem;
        bool kept;
        std::uint32_t value;
    };
    KeptPair pairs[] = {
        {rdmFuncSelectDuplex, rdmDuplexType, false, 0},
        {rdmFuncSelectStaple, rdmStapleType, false, 0},
        {rdmFuncSelectPunch, rdmPunchType, false, 0},
        {rdmFuncSelectFold, rdmFoldType, false, 0},
    };
    auto restricted = [instance](std::uint16_t switchItem) {
        const BlockOffset entry = FindItemUiEntry(switchItem, instance);
        return entry != 0 && IsUiOptionRestricted(entry, 0, instance) == 1;
    };
    for (KeptPair& pair : pairs) {
        // A value is saved only when its switch is restricted before the merge, and restored only
        // if the switch is still restricted after it.
        if (!restricted(pair.switchItem)) continue;
        pair.kept = true;
        pair.value = ItemValue(instance, pair.valueItem);
    }
    // Adjust mode is held at 0 during the merge and set back to 1 only if it was 1.
    const bool adjusting = ItemValue(instance, rdmAdjustMode) == 1;
    if (adjusting) SetItemValue(instance, rdmAdjustMode, 0);
    const int merged = RemergeDevmode(instance, devmode);
    if (adjusting) SetItemValue(instance, rdmAdjustMode, 1);
    for (const KeptPair& pair : pairs) {
        if (pair.kept && restricted(pair.switchItem)) SetItemValue(instance, pair.valueItem, pair.value);
    }
    // dmCollate becomes 1 for any nonzero sort function, else 0.
    SetItemValue(instance, dmCollate, ItemValue(instance, rdmFuncSelectSort) != 0 ? 1 : 0);
    return merged;
}

int RemergeDevmode(DriverContext* instance, const DEVMODEW* devmode)
{
    // With no caller DEVMODE the store merges into itself, reading a copy of its bytes under
    // kRemergeOwnFlags.
    std::vector<std::uint8_t> own;
    const DEVMODEW* source = devmode;
    std::uint32_t flags = kRemergeCallerFlags;
    if (source == nullptr) {
        const std::uint8_t* bytes = GetStoreBytes(instance);
        if (bytes == nullptr) return 0;
        own.assign(bytes, bytes + GetDevmodeSize());
        source = reinterpret_cast<const DEVMODEW*>(own.data());
        flags = kRemergeOwnFlags;
    }
    const CallerDevmode reader(source);
    const std::uint32_t sourceFields = reader.Fields();
    const std::uint16_t width = reader.Field16(offsetof(DEVMODEW, dmPaperWidth)).value_or(0);
    const std::uint16_t length = reader.Field16(offsetof(DEVMODEW, dmPaperLength)).value_or(0);
    // Unlike TakeFlaggedPaperSize, DM_PAPERSIZE is not checked: any source with both dimension
    // bits and nonzero sizes keeps its size.
    const bool keepSize =
        (sourceFields & DM_PAPERLENGTH) && (sourceFields & DM_PAPERWIDTH) && width != 0 && length != 0;
    const int merged = MergeDevmode(instance, source, flags);
    if (keepSize) KeepPaperSize(StoreDevmodeOf(instance), width, length);
    const SettingControlRef* controls = GetSettingControlTable();
    // The media-type UI transacts run once for each control row whose item is rdmMediaType.
    for (int i = 0; i < GetSettingControlCount(); ++i) {
        if (controls[i].item != rdmMediaType) continue;
        if (BlockOffset entry = FindItemUiEntry(rdmMediaType, instance)) RunUiTransacts(entry, instance);
    }
    return merged;
}

BOOL DuplexTypeHasMargins(std::uint32_t type)
{
    // Duplex types 1 to 3 have margins; 0 and anything above 3 do not.
    return type >= 1 && type <= 3 ? TRUE : FALSE;
}

BOOL IsPageWithinEngineLimits(DriverContext* instance)
{
    DEVMODEW* devmode = StoreDevmodeOf(instance);
    if (devmode == nullptr) return FALSE;
    const std::uint32_t fields = GetDevmodeFields(devmode);
    // Print quality is synced from the resolution before the checks. Source paper comes from the
    // public size when both dimension bits are set, else from the paper item.
    SyncPrintQualityFromResolution(devmode, instance);
    if ((fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH)) {
        SetSourcePaperFromPublicSize(devmode, instance);
    } else {
        SetSourcePaper(static_cast<std::uint16_t>(ItemValue(instance, dmPaperSize)), dmPaperSize, instance, devmode);
    }
    SetOutputPaper(static_cast<std::uint16_t>(ItemValue(instance, rdmOutPaperSize)), rdmOutPaperSize, instance,
                   devmode);
    // A quality of 600 passes without the dot-limit checks.
    if (GetDevmodeField16(devmode, offsetof(DEVMODEW, dmPrintQuality)) == kFallbackResolution) return TRUE;
    return IsDstPageWithinDotLimit(instance) && IsScaledSrcPageWithinDotLimit(instance) ? TRUE : FALSE;
}

BOOL NeedsResolutionFallback(DriverContext* instance)
{
    // Only machine 130 can need the fallback.
    if (ItemValue(instance, rdmMachineID) != kLimitedEngineMachine) return FALSE;
    const bool cutterUnit =
        ItemValue(instance, rdmOutOptionSupportCFUnit) != 0 && ItemValue(instance, rdmOutputOptionTypeCFUnit) != 0;
    const std::uint32_t baseMemory = cutterUnit ? kBaseMemoryWithUnit : kBaseMemory;
    // A page over the engine limits needs the fallback. Otherwise it is needed only for duplex on
    // with a duplex unit, base memory and both-resolution 4.
    if (!IsPageWithinEngineLimits(instance)) return TRUE;
    return HasDuplexUnit(instance) && ItemValue(instance, rdmFuncSelectDuplex) != 0 &&
                   ItemValue(instance, rdmPrinterMemory) == baseMemory &&
                   ItemValue(instance, rdmDstResolutionBoth) == kHighResolutionBoth
               ? TRUE
               : FALSE;
}

// Reads three little-endian 32-bit words at bytes 4, 8 and 12: the paper item, width and length,
// with width and length cut to 16 bits. The DEVMODE is then flagged as a custom size.
void ApplyCustomPaperSize(DriverContext* instance, const void* structure)
{
    DEVMODEW* devmode = StoreDevmodeOf(instance);
    if (devmode == nullptr || structure == nullptr) return;
    const auto* bytes = static_cast<const std::uint8_t*>(structure);
    SetItemValue(instance, dmPaperSize, ReadLe32(bytes + 4));
    SetDevmodeField16(devmode, offsetof(DEVMODEW, dmPaperWidth), static_cast<std::uint16_t>(ReadLe32(bytes + 8)));
    SetDevmodeField16(devmode, offsetof(DEVMODEW, dmPaperLength), static_cast<std::uint16_t>(ReadLe32(bytes + 12)));
    SetDevmodeFields(devmode, (GetDevmodeFields(devmode) | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DM_PAPERSIZE);
}

}  // namespace vexl::api
