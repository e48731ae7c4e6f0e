// The document and device property sheets over the PROPSHEETUI reasons.
#include "ui/sheets/property_sheets.h"

#include "common/core/appservices.h"
#include "common/core/devmode_merge.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/module_events.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/core/switches.h"
#include "common/storage/bidi_config.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/storage/directories.h"
#include "common/storage/font_lists.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/job_control.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"
#include "common/storage/resources.h"
#include "common/storage/settings_files.h"
#include "platform/modules.h"
#include "platform/property_sheets.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "ui/base/job_info.h"
#include "ui/base/library_state.h"
#include "ui/base/ui_context.h"
#include "ui/install/answer_file.h"
#include "ui/install/locale_defaults.h"
#include "ui/install/server_sync.h"
#include "ui/install/settings_file_ui.h"
#include "ui/install/settings_package.h"
#include "ui/install/upgrade_check.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/controls.h"
#include "ui/services/device_info.h"
#include "ui/services/option_values.h"
#include "ui/services/stored_presets.h"
#include "ui/sheets/document_properties.h"
#include "ui/sheets/sheet_apply.h"

#include <memory>
#include <string>

namespace vexl::ui {

namespace {

constexpr LONG kSheetFailed = -1;
constexpr LONG kSheetDone = 1;
constexpr ULONG_PTR kSheetIconId = 64082;
constexpr WORD kHeaderFlags = 6;  // PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE
// Merge flags of the document sheet. The Notify variant is used when rdmPresentUIMode is 0, after
// the print notification support has been read.
constexpr DWORD kMergeDocumentSheet = 0x2000000;
constexpr DWORD kMergeDocumentSheetNotify = 0x2400000;
// Merge flags of the device sheet, which merges no input DEVMODE.
constexpr DWORD kMergeDeviceSheet = 0x400000A;
// Job-control masks: the network-key mask is read at device-sheet INIT; the others go to
// WriteJobInfoItems and RequestReadJobInfoItems when a document sheet is accepted.
constexpr std::uint32_t kJobMaskNetworkKey = 0x2000;
constexpr std::uint32_t kJobMaskDocumentSheet = 158;
constexpr std::uint32_t kJobMaskPassword = 0x1000;
constexpr std::uint32_t kJobMaskUserCode = 1;
constexpr int kJobNotifyUserName = 9;
constexpr int kSyncDocument = 4;
// The installer's hand-over file, looked for in the printer's settings directory.
constexpr WCHAR kInstallerIni[] = u"TZ00C170.ini";
// Opened under HKEY_LOCAL_MACHINE. Its SaveDeviceSetup value decides whether the printer's items
// are exported when a sheet closes with OK.
constexpr WCHAR kCustomSetupKey[] = u"Software\\VORNA\\VexlDrvCustomSetup";

// What a sheet keeps from INIT to DESTROY beside the context.
struct SheetRun {
    // Its address is attached to the context while the sheet runs, so the run must not be freed
    // before EndRun detaches it.
    SheetSession session;
    DriverContext* context = nullptr;
    // 1 for a writable device sheet and 0 for a read-only one; document sheets leave it at 0 and
    // never read it.
    std::int32_t permission = 0;
    // Whether this document sheet applied the printer's reported trays at
    // INIT: only then are they marked applied when it closes. Trays the
    // printer reports later in the sheet (a refresh from the printer) were
    // never applied, and a later sheet applies them.
    bool traysApplied = false;
    // The store just after INIT, with copies of its lists, when the
    // printer's reported values were applied then; what Cancel returns to.
    // The sheet owns it: it goes with the sheet on every road, not only on
    // the one that restores it.
    std::uint8_t* cancelSnapshot = nullptr;
};

// UserData holds the run from StartRun until EndRun clears it; before INIT or after DESTROY it is
// null.
SheetRun* RunOf(PROPSHEETUI_INFO* info) { return reinterpret_cast<SheetRun*>(info->UserData); }

void EndRun(PROPSHEETUI_INFO* info, SheetRun* run)
{
    // The snapshot is discarded on every close; when DestroyDocumentSheet restored it, the pointer
    // is already null here. The session is detached before the context and the run go, since it
    // points into the run.
    DiscardStoreImage(run->context, run->cancelSnapshot);
    run->cancelSnapshot = nullptr;
    AttachSheetSession(run->context, nullptr);
    // The sheet's context holds what the application handed in and what the
    // person chose: it goes at once rather than waiting for the next caller.
    ReleaseDriverContextAs(run->context, kReleaseDestroy);
    delete run;
    // Cleared so that reasons arriving after DESTROY find no run and fail in DispatchReason.
    info->UserData = 0;
}

LONG_PTR CallSheet(const SheetSession& session, UINT function, LPARAM first, LPARAM second)
{
    // With no callback the call reports 0, the same answer as a refusal, so AddDriverPages counts
    // no page.
    return session.callback != nullptr ? session.callback(session.sheet, function, first, second) : 0;
}

// The sheet's outcome, told to compstui when it is OK; the context goes.
LONG EndSheet(PROPSHEETUI_INFO* info, SheetRun* run, bool ok)
{
    // Result is set for both outcomes, but only OK is passed on through CPSFUNC_SET_RESULT; the
    // return value is kSheetDone either way.
    info->Result = ok ? CPSUI_OK : CPSUI_CANCEL;
    if (ok) CallSheet(run->session, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
    EndRun(info, run);
    return kSheetDone;
}

// The context of a sheet: none, or none with a compiled model, is a failure.
DriverContext* OpenSheetContext(HANDLE printer)
{
    DriverContext* context = CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet);
    if (context == nullptr) return nullptr;
    if (context->compiledModel == nullptr) {
        ReleaseDriverContextDefault(context);
        return nullptr;
    }
    return context;
}

}  // namespace

void ResetStaleSheetStore(DriverContext* context)
{
    // The store counts as current only when dmSize plus dmDriverExtra equals the driver's DEVMODE
    // size and the bytes pass IsDevmodeCurrent. A store whose extra part has another length, for
    // example, is reset to the model defaults, its font list items are freed, and the stored bidi
    // configuration is applied over it.
    const std::uint32_t size = GetItemValue(context, dmSize) + GetItemValue(context, dmDriverExtra);
    if (size == GetDevmodeSize() && IsDevmodeCurrent(GetStoreBytes(context))) return;
    SetModelDefaults(context);
    FreeFontListItems(context);
    ApplyStoredBidiConfig(context);
}

void SyncServerConfigurationAtSheetStart(DriverContext* context)
{
    // A print server's configuration fetched at initialisation is merged
    // into the printer's own files at the first document sheet.
    if (IsBuildFeatureOn(kFeatureRemoteManagement)) ApplyServerConfigurationAtSheetStart(context);
}

void SetDocumentCallSource(DriverContext* context, DWORD mode)
{
    // Windows 2000 before SP4 always gets call source 1. Elsewhere only a DM_USER_DEFAULT call
    // gets 1, except on Windows 2000 SP4 when the host is not Explorer, which gets 0. Every call
    // without DM_USER_DEFAULT gets 0.
    if (IsWindows2000BeforeSp4()) {
        SetItemValue(context, rdmCallSrc, 1);
        SetOsKindNt5(context);
        return;
    }
    std::uint32_t callSource = 0;
    if (mode & DM_USER_DEFAULT) callSource = (IsWindows2000Sp4() && !IsHostExplorer()) ? 0 : 1;
    SetItemValue(context, rdmCallSrc, callSource);
    if (IsNt5OrLater())
        SetOsKindNt5(context);
    else
        SetOsKindNt4(context);
}

namespace {

// The installer's hand-over: the display language it chose, or the locale
// defaults of a new install.
void TakeInstallerChoices(DriverContext* context)
{
    WCHAR folder[MAX_PATH] = {};
    // With no settings directory, or no hand-over file in it, nothing is taken.
    if (GetSettingsDirectory(folder, MAX_PATH, context) <= 0) return;
    std::u16string ini(folder);
    if (!ini.empty() && ini.back() != u'\\') ini += u'\\';
    ini += kInstallerIni;
    if (GetFileAttributesW(ini.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    std::u16string section(GetPrinterSectionName(context) ? GetPrinterSectionName(context) : u"");
    if (!section.empty()) SanitizeIniSection(section.data());
    // VexlInstDone is read from the printer's sanitized section, with -1 as the default. A value
    // of 1 takes DispLang as the language, and 0 applies the locale defaults. A missing value or
    // any other value changes nothing.
    const auto done = static_cast<std::int8_t>(ReadIniInt(section.c_str(), u"VexlInstDone", -1, ini.c_str()));
    if (done == 1)
        SetItemValue(context, rdmLanguageID,
                     static_cast<std::uint8_t>(ReadIniInt(section.c_str(), u"DispLang", 0, ini.c_str())));
    else if (done == 0)
        ApplyLocaleDefaults(context);
}

void SetPlatformKind(DriverContext* context)
{
    if (IsNt5OrLater())
        SetOsKindNt5(context);
    else
        SetOsKindNt4(context);
}

void SetCompanionFlags(DriverContext* context)
{
    // Each flag is stored as 0 or 1. The document paths read them back before a merge and restore
    // them after it.
    SetItemValue(context, rdmJBInstalled, IsCompanionFunctionInstalled(2, context) ? 1 : 0);
    SetItemValue(context, rdmPLInstalled, IsCompanionFunctionInstalled(8, context) ? 1 : 0);
}

bool IsSaveDeviceSetupOn()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCustomSetupKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    BYTE data[8] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    const LONG read = RegQueryValueExW(key, u"SaveDeviceSetup", nullptr, &type, data, &size);
    RegCloseKey(key);
    // Only a REG_DWORD whose first two bytes are 1 and 0 turns the setting on. The DWORD 1 (bytes
    // 01 00 00 00) does; 257 (01 01 ...) does not. A missing key or value is off.
    return read == ERROR_SUCCESS && size >= 2 && data[0] == 1 && data[1] == 0 && type == REG_DWORD;
}

// With SaveDeviceSetup on, the printer's items go into the model's default
// settings file (DefaultRst of the model INI) and are exported as text.
void ExportDeviceSetup(DriverContext* context)
{
    if (!IsSaveDeviceSetupOn()) return;
    WriteDefaultRstPrinterItems(context);
    ExportPrinterItems(nullptr, 8, context);
}

// Whether the printer's reported values (the tray defaults) are wanted for
// the document: the flag of "TZ00C171.ini" for a printer that is not a
// connection and whose section has it, otherwise the printer data mark that
// the device information was obtained.
bool AreDeviceValuesWanted(DriverContext* context)
{
    if (!IsPrinterConnection(context) && HasBidiIniFlag(context)) return IsBidiIniFlagSet(context) != 0;
    return IsBidiConfiguredInPrinterData(context) != 0;
}

// Read once at document-sheet INIT. Due() then decides both applications of the tray defaults and,
// through SheetRun::traysApplied, what the close does.
struct DeviceValueState {
    bool wanted;
    bool applied;
    bool Due() const { return wanted && !applied; }
};

DeviceValueState ReadDeviceValueState(DriverContext* context)
{
    return {AreDeviceValuesWanted(context), AreTrayDefaultsApplied(context) != 0};
}

SheetRun* StartRun(PROPSHEETUI_INFO* info, DriverContext* context, std::uint32_t kind)
{
    // The compstui callback and sheet handle go into the session, which AddDriverPages requires,
    // so a run must exist before pages are added.
    auto* run = new SheetRun{};
    run->context = context;
    run->session.kind = kind;
    run->session.callback = reinterpret_cast<ComPropSheetCallback>(info->pfnComPropSheet);
    run->session.sheet = info->hComPropSheet;
    info->UserData = reinterpret_cast<ULONG_PTR>(run);
    AttachSheetSession(context, &run->session);
    return run;
}

LONG FillInfoHeader(LPARAM lParam, LPWSTR printerName)
{
    auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
    if (header == nullptr) return kSheetFailed;
    header->Flags = kHeaderFlags;
    header->pTitle = printerName;
    header->hInst = GetLibraryModule();
    header->IconID = kSheetIconId;
    return kSheetDone;
}

// ---- the device sheet -----------------------------------------------------------------------------

LONG InitDeviceSheet(PROPSHEETUI_INFO* info, const DEVICEPROPERTYHEADER* header)
{
    // The steps run in order on the new context. A stale store is reset first, so every later step
    // works on current settings. The installer choices, the terminal-server and admin flags and,
    // for a local printer with the flag set, the bidi INI settings are then taken before the
    // merge.
    DriverContext* context = OpenSheetContext(header->hPrinter);
    if (context == nullptr) return kSheetFailed;
    const bool readOnly = (header->Flags & DPS_NOPERMISSION) != 0;
    ResetStaleSheetStore(context);
    RefreshAfterRename(context);
    TakeInstallerChoices(context);
    SetItemValue(context, rdmTSE, IsTerminalServer(header->hPrinter) ? 1 : 0);
    SetItemValue(context, rdmAdmin, IsAdministratorOrUnchecked(context) ? 1 : 0);
    if (!IsPrinterConnection(context) && IsBidiIniFlagSet(context)) LoadBidiIniSettings(context);
    RefreshDeviceRecord refresh{};
    NotifySettingsModules(context, kModuleEventRefreshDevice, &refresh);
    SetPlatformKind(context);
    // The device sheet always counts as call source 1, unlike the document sheet, whose source
    // depends on the mode.
    SetItemValue(context, rdmCallSrc, 1);
    MarkDeviceSheetSession(context);
    SetItemValue(context, rdmNoPermission, readOnly ? 1 : 0);
    SetCompanionFlags(context);
    GetJobControlValuesIfOn(context, kJobMaskNetworkKey);
    // Presets are refreshed only by a writable sheet whose rdmBiDirect is 0.
    if (GetItemValue(context, rdmNoPermission) == 0 && GetItemValue(context, rdmBiDirect) == 0)
        RunPresetRefresh(context, kPresetRefreshDeviceSheet);
    // The merge takes no caller DEVMODE. On failure the context is released the default way, and
    // no run is made.
    if (!MergeDevmodeSettings(context, nullptr, kMergeDeviceSheet)) {
        ReleaseDriverContextDefault(context);
        return kSheetFailed;
    }
    SetLocaleItems(context);
    SheetRun* run = StartRun(info, context, kDeviceSheet);
    run->permission = readOnly ? 0 : 1;
    // The number of added pages is not looked at, so INIT succeeds even when no page was added.
    AddDriverPages(context, kSheetDevice);
    return kSheetDone;
}

LONG DestroyDeviceSheet(PROPSHEETUI_INFO* info, SheetRun* run)
{
    DriverContext* context = run->context;
    // accepted is set to 0 by AddDriverPages; any value but 1 closes the sheet as Cancel with
    // nothing stored.
    if (context->workArea->pageEngine.accepted != 1) return EndSheet(info, run, false);
    // A read-only sheet closed with OK stores nothing, and its OK stands.
    if (run->permission == 1) {
        SaveSheetSettings(context);
        ExportDeviceSetup(context);
        RunPresetRefresh(context, kPresetRefreshQuiet);
        // The bidi INI section is deleted only when RewriteBidiFlag reports nonzero.
        if (RewriteBidiFlag(context)) DeleteBidiIniSection(context);
    }
    return EndSheet(info, run, true);
}

// ---- the document sheet -----------------------------------------------------------------------------

LONG InitDocumentSheet(PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* header)
{
    // Works like the device-sheet INIT, but also merges a print server's configuration and decides
    // the printer's device information before the tray defaults are judged.
    DriverContext* context = OpenSheetContext(header->hPrinter);
    if (context == nullptr) return kSheetFailed;
    ResetStaleSheetStore(context);
    RefreshAfterRename(context);
    SyncServerConfigurationAtSheetStart(context);
    TakeInstallerChoices(context);
    SetItemValue(context, rdmTSE, IsTerminalServer(header->hPrinter) ? 1 : 0);
    SetItemValue(context, rdmAdmin, IsAdministratorOrUnchecked(context) ? 1 : 0);
    DWORD mergeFlags = kMergeDocumentSheet;
    // With rdmPresentUIMode 0, the notification support is read and the merge gets the Notify
    // flags.
    if (GetItemValue(context, rdmPresentUIMode) == 0) {
        ReadPrintNotificationSupport(context, 1);
        mergeFlags = kMergeDocumentSheetNotify;
    }
    if (!IsPrinterConnection(context) && IsBidiIniFlagSet(context)) LoadBidiIniSettings(context);
    // The printer is asked only when its device information is not at hand.
    DecideDeviceInfoAtSheetStart(context, nullptr);
    const DeviceValueState values = ReadDeviceValueState(context);
    // The trays are applied before the merge, and again after it, only when the printer's values
    // are wanted and not yet applied.
    if (values.Due()) ApplyTrayDefaults(context);

    const DWORD mode = header->fMode;
    SetDocumentCallSource(context, mode);
    SetItemValue(context, rdmPropertyType, 0);
    SetItemValue(context, rdmNoPermission, (mode & DM_NOPERMISSION) ? 1 : 0);
    SetCompanionFlags(context);
    const std::uint32_t binding = GetItemValue(context, rdmJBInstalled);
    const std::uint32_t preview = GetItemValue(context, rdmPLInstalled);
    const bool userCode = GetItemValue(context, rdmUserCodeGet) == 1;
    const bool writable = GetItemValue(context, rdmNoPermission) == 0;
    // On Windows 2000 before SP4, the refresh needs a writable sheet and a successful store of the
    // duplex source option type to the printer data; that store is not tried for a read-only
    // sheet. Elsewhere it needs a writable sheet with call source 1.
    if (IsWindows2000BeforeSp4() ? (writable && StoreItemToPrinterData(context->printer, context, FindItem(context, rdmSourceOptionTypeDuplex)))
                                 : (writable && GetItemValue(context, rdmCallSrc) == 1))
        RunPresetRefresh(context, kPresetRefreshDocumentSheet);
    // The caller's mode is added to the merge flags. A failed merge releases the context and fails
    // INIT with no run made.
    if (!MergeDevmodeSettings(context, header->pdmIn, mergeFlags | mode)) {
        ReleaseDriverContextDefault(context);
        return kSheetFailed;
    }
    // The values read before the merge are written back, so the caller's DEVMODE does not decide
    // them.
    SetItemValue(context, rdmJBInstalled, binding);
    SetItemValue(context, rdmPLInstalled, preview);
    SetItemValue(context, rdmUserCodeGet, userCode ? 1 : 0);
    SetItemValue(context, rdmUserCodeDLL, userCode ? 1 : 0);
    SetLocaleItems(context);
    std::uint8_t* snapshot = nullptr;
    if (values.Due()) {
        // The merge may have put back the document's trays.
        ApplyTrayDefaults(context);
        // The snapshot is what Cancel returns to. When it cannot be taken, INIT fails rather than
        // open a sheet whose Cancel could not restore it.
        snapshot = CaptureStoreImage(context);
        if (snapshot == nullptr) {
            ReleaseDriverContextDefault(context);
            return kSheetFailed;
        }
    }

    SheetRun* run = StartRun(info, context, kDocumentSheet);
    run->traysApplied = values.Due();
    run->cancelSnapshot = snapshot;
    run->session.mode = mode;
    run->session.input = header->pdmIn;
    run->session.output = header->pdmOut;
    // Cleared here; at Cancel, DestroyDocumentSheet treats a nonzero value as an Apply during this
    // sheet.
    context->workArea->applyInProgress = 0;
    AddDriverPages(context, kSheetDocument);
    // Checked only when the caller handed in a DEVMODE, after the pages are added.
    if (header->pdmIn != nullptr) UnnamePresetOfOtherSetup(context);
    return kSheetDone;
}

// The job-control plug-in gets the document's job values; the user name and
// password that are not filled are cleared.
void HandOverJobValues(DriverContext* context)
{
    // The order matters. The document's job items are written first, and the unfilled fields are
    // cleared after that. A cleared password is written again under the password mask, so the
    // plug-in gets the empty value. The user code is requested before the session closes.
    OpenJobInfoSession(context);
    WriteJobInfoItems(context, kJobMaskDocumentSheet);
    const std::uint16_t filled = GetFilledAuthenticationFields(context, kAuthUserName | kAuthPassword);
    if ((filled & kAuthUserName) == 0) {
        NotifyJobInfoPlugin(context, kJobNotifyUserName);
        if (SettingItemDescriptor* item = FindItem(context, wdmAuthenticationUserName)) SetItemString(context, item, u"");
    }
    if ((filled & kAuthPassword) == 0) {
        if (SettingItemDescriptor* item = FindItem(context, wdmAuthenticationPassword)) SetItemString(context, item, u"");
        WriteJobInfoItems(context, kJobMaskPassword);
    }
    RequestReadJobInfoItems(context, kJobMaskUserCode);
    CloseJobInfoSession(context);
}

LONG DestroyDocumentSheet(PROPSHEETUI_INFO* info, SheetRun* run)
{
    DriverContext* context = run->context;
    const DWORD mode = run->session.mode;
    const bool valuesDue = run->traysApplied;
    // There are four ways to close. OK hands over the job values, stores the items for DM_UPDATE
    // or DM_COPY, marks the trays and exports. Cancel after Apply on NT 5.0 or later keeps what
    // Apply stored. Cancel after tray values were applied restores the snapshot. Any other Cancel
    // stores nothing.
    if (context->workArea->pageEngine.accepted == 1) {
        HandOverJobValues(context);
        if (mode & (DM_UPDATE | DM_COPY)) SaveDocumentSheetItems(context, kSyncDocument);
        if (valuesDue) MarkTrayDefaultsApplied(context);
        ExportDeviceSetup(context);
        return EndSheet(info, run, true);
    }
    // Cancel after Apply (NT 5.0 or later): what Apply stored stays and is
    // the result.
    if (IsNt5OrLater() && context->workArea->applyInProgress != 0) {
        if (valuesDue) MarkTrayDefaultsApplied(context);
        return EndSheet(info, run, true);
    }
    // Cancel after the printer's values were applied at INIT: the settings
    // go back to the state just after INIT, with those values, and are
    // written out, so that the values count as applied.
    if (valuesDue) {
        // The pointer is cleared after the restore, so EndRun does not discard it. Without a
        // snapshot, the trays are still marked applied and the outcome is still OK.
        if (run->cancelSnapshot != nullptr) {
            RestoreStoreImage(context, run->cancelSnapshot);
            run->cancelSnapshot = nullptr;
            SaveDocumentSheetItems(context, kSyncDocument);
        }
        MarkTrayDefaultsApplied(context);
        return EndSheet(info, run, true);
    }
    return EndSheet(info, run, false);
}

LONG DispatchReason(PROPSHEETUI_INFO* info, LPARAM lParam, LPWSTR printerName,
                    LONG (*destroy)(PROPSHEETUI_INFO*, SheetRun*))
{
    SheetRun* run = RunOf(info);
    // INIT is handled before this point, so a missing run means INIT failed or DESTROY already
    // ran; every reason then fails.
    if (run == nullptr) return kSheetFailed;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return FillInfoHeader(lParam, printerName);
    case PROPSHEETUI_REASON_DESTROY:
        return destroy(info, run);
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        // A null SETRESULT_INFO leaves Result as it was, but the reason still succeeds.
        if (result != nullptr) info->Result = static_cast<ULONG_PTR>(result->Result);
        return kSheetDone;
    }
    case PROPSHEETUI_REASON_GET_ICON:
        // GET_ICON is answered with failure; the icon is named only through IconID in the info
        // header.
        return kSheetFailed;
    default:
        return kSheetDone;
    }
}

}  // namespace

LONG RunDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    // A null info is the call for a DEVMODE without a sheet. The upgrade check runs only when a
    // DEVMODE will be built (mode nonzero and an output buffer), so a size query never fails on
    // it.
    if (info == nullptr) {
        auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
        if (header == nullptr) return kSheetFailed;
        if (header->fMode != 0 && header->pdmOut != nullptr && !CheckPrinterUpgrade(header->hPrinter))
            return kSheetFailed;
        return BuildDocumentDevmodeNoSheet(header);
    }
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    if (header == nullptr) return kSheetFailed;
    // Every reason with a sheet, DESTROY included, fails when the upgrade check fails.
    if (!CheckPrinterUpgrade(header->hPrinter)) return kSheetFailed;
    if (info->Reason == PROPSHEETUI_REASON_INIT) return InitDocumentSheet(info, header);
    return DispatchReason(info, lParam, header->pszPrinterName, DestroyDocumentSheet);
}

LONG RunDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    if (info == nullptr) return kSheetFailed;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    if (header == nullptr) return kSheetFailed;
    // DESTROY skips the upgrade check, so that the run and its context are always released.
    if (info->Reason != PROPSHEETUI_REASON_DESTROY && !CheckPrinterUpgrade(header->hPrinter)) return kSheetFailed;
    if (info->Reason == PROPSHEETUI_REASON_INIT) return InitDeviceSheet(info, header);
    if (SheetRun* run = RunOf(info); run != nullptr) {
        // For every reason after a successful INIT, DESTROY included, the printer's directory
        // publication is updated through SetPrinter level 7 with DSPRINT_UPDATE; its result is not
        // checked.
        PRINTER_INFO_7W update{nullptr, DSPRINT_UPDATE};
        SetPrinterW(run->context->printer, 7, reinterpret_cast<LPBYTE>(&update), 0);
    }
    return DispatchReason(info, lParam, header->pszPrinterName, DestroyDeviceSheet);
}

DriverContext* GetSheetContext(const PROPSHEETUI_INFO* info)
{
    // Null for a null info, before INIT and after DESTROY.
    const auto* run = info != nullptr ? reinterpret_cast<const SheetRun*>(info->UserData) : nullptr;
    return run != nullptr ? run->context : nullptr;
}

int RunRequiredOptionsPage(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return 0;
    PageEngineState& engine = context->workArea->pageEngine;
    // The flag is on only while the option sub-dialog runs. The answer is 1 only when the dialog
    // returned a positive value and accepted is 1.
    engine.requiredOptions = 1;
    const int result = LaunchSubDialog(context, kSheetSubDialog, kPageDialogOption, nullptr);
    engine.requiredOptions = 0;
    return result > 0 && engine.accepted == 1 ? 1 : 0;
}

int AddDriverPages(DriverContext* context, std::uint16_t sheetMask)
{
    // Returns 0 without a page table, or without an attached session that has both a callback and
    // a sheet; StartRun must therefore come first.
    if (context == nullptr || context->workArea == nullptr || context->pageTable == nullptr) return 0;
    const SheetSession* session = FindSheetSession(context);
    if (session == nullptr || session->callback == nullptr || session->sheet == nullptr) return 0;
    // accepted starts at 0, so a sheet closed without acceptance is a Cancel to the destroy
    // handlers.
    context->workArea->pageEngine.accepted = 0;
    int added = 0;
    for (int i = 0; i < context->pageTable->count; ++i) {
        const PageDesc& page = context->pageTable->pages[i];
        // A page is offered only when its sheetMask shares a bit with the requested mask and, for
        // a page with a symbolKey, IsUiJudgeTrue is false for it.
        if ((page.sheetMask & sheetMask) == 0) continue;
        if (page.symbolKey != 0 && IsUiJudgeTrue(context, page.symbolKey)) continue;
        PROPSHEETPAGEW sheetPage{};
        sheetPage.dwSize = sizeof(sheetPage);
        sheetPage.dwFlags = PSP_HASHELP;
        sheetPage.hInstance = LoadUiResourceLibrary(context);
        sheetPage.pszTemplate = MAKEINTRESOURCEW(page.pageId);
        sheetPage.pfnDlgProc = PageDialogEntry;
        sheetPage.lParam = reinterpret_cast<LPARAM>(context);
        HPROPSHEETPAGE handle = CreatePropertySheetPageW(&sheetPage);
        // Only pages that compstui answered with a nonzero value are counted.
        if (CallSheet(*session, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle), 0) != 0) ++added;
    }
    return added;
}

LONG CallCommonPropertySheetUI(HWND parent, PFNPROPSHEETUI sheet, LPARAM header, LONG* result)
{
    using CommonPropertySheetUIW = LONG (*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
    // compstui is loaded and freed on each call. A missing library or entry point returns -1 and
    // leaves *result untouched.
    HMODULE library = LoadLibraryW(u"compstui.dll");
    if (library == nullptr) return -1;
    auto entry = reinterpret_cast<CommonPropertySheetUIW>(reinterpret_cast<void*>(GetProcAddress(library, "CommonPropertySheetUIW")));
    if (entry == nullptr) {
        FreeLibrary(library);
        return -1;
    }
    // *result is both input and output: its value is passed in as compstui's result, and the final
    // value is written back.
    DWORD word = result != nullptr ? static_cast<DWORD>(*result) : 0;
    const LONG answer = entry(parent, sheet, header, &word);
    if (result != nullptr) *result = static_cast<LONG>(word);
    FreeLibrary(library);
    return answer;
}

}  // namespace vexl::ui
