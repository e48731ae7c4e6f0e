// Document properties with or without the printing-preferences sheet,
// advanced document properties and the printer's property sheet.
#include "ui/sheets/document_properties.h"

#include "common/core/devmode_merge.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/core/store.h"
#include "common/storage/bidi_config.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"
#include "platform/errors.h"
#include "platform/windows.h"
#include "platform/spooler.h"
#include "ui/base/ui_context.h"
#include "ui/install/answer_file.h"
#include "ui/install/upgrade_check.h"
#include "ui/services/controls.h"
#include "ui/sheets/property_sheets.h"
#include "ui/sheets/sheet_apply.h"

namespace vexl::ui {

namespace {

// The advanced-properties call always shows the sheet and copies its result into the caller's
// output DEVMODE, whatever mode the caller could have passed.
constexpr DWORD kAdvancedMode = DM_COPY | DM_PROMPT | DM_ADVANCED;
// Added to the caller's mode when its input DEVMODE is merged without a sheet; the value goes to
// MergeDevmodeSettings as it stands.
constexpr DWORD kMergeNoSheet = 0x22000008;

// The byte count the caller must provide, returned for every size query.
LONG DevmodeSize() { return static_cast<LONG>(GetDevmodeSize()); }

}  // namespace

// Mode 0 or no output buffer is a size query, answered before the upgrade check. Otherwise the
// outcome is mapped: positive (the sheet's CPSUI_OK, or 1 from the no-sheet build) gives IDOK, 0
// (CPSUI_CANCEL) gives IDCANCEL, and a negative failure passes through unchanged.
LONG HandleDocumentProperties(HWND window, HANDLE printer, PWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode)
{
    if (mode == 0 || out == nullptr) return DevmodeSize();
    CheckPrinterUpgrade(printer);
    const LONG result = ShowDocumentProperties(window, printer, device, out, in, mode);
    if (result > 0) return IDOK;
    return result == 0 ? IDCANCEL : result;
}

LONG HandleAdvancedDocumentProperties(HWND window, HANDLE printer, PWSTR device, DEVMODEW* out, DEVMODEW* in)
{
    if (out == nullptr) return DevmodeSize();
    CheckPrinterUpgrade(printer);
    // Only a positive outcome gives 1; Cancel (0) and failure (-1) both give 0.
    return ShowDocumentProperties(window, printer, device, out, in, kAdvancedMode) > 0 ? 1 : 0;
}

// A user who may not write the printer's data gets the sheet read-only.
// When the sheet cannot run at all the call fails.
BOOL ShowPrinterProperties(HWND window, HANDLE printer)
{
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    // The write of "Permission" is the permission test. When it fails, the sheet is marked
    // DPS_NOPERMISSION, which InitDeviceSheet turns into a read-only sheet. When it succeeds, the
    // value 1 stays in the printer data.
    const DWORD probe = 1;
    if (SetPrinterDataW(printer, const_cast<LPWSTR>(u"Permission"), REG_DWORD,
                        reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&probe)), sizeof(probe)) != ERROR_SUCCESS)
        header.Flags = DPS_NOPERMISSION;
    // result comes back as the sheet's Result, where CPSUI_OK is 1 and CPSUI_CANCEL 0. So Cancel
    // makes the call return FALSE, while a compstui that cannot run fails with
    // ERROR_NOT_SUPPORTED.
    LONG result = 1;
    if (CallCommonPropertySheetUI(window, RunDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result) < 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return result != 0 ? TRUE : FALSE;
}

LONG ShowDocumentProperties(HWND window, HANDLE printer, PWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode)
{
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    header.pszPrinterName = device;
    header.pdmIn = in;
    header.pdmOut = out;
    header.fMode = mode;
    // Without DM_PROMPT no sheet is shown; the DEVMODE is built directly and that result is
    // returned.
    if ((mode & DM_PROMPT) == 0) return BuildDocumentDevmodeNoSheet(&header);
    // Starts as CPSUI_CANCEL, so a sheet that sets no result counts as cancelled; -1 is returned
    // only when compstui could not be called.
    LONG result = CPSUI_CANCEL;
    if (CallCommonPropertySheetUI(window, RunDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result) < 0)
        return -1;
    return result;
}

LONG BuildDocumentDevmodeNoSheet(DOCUMENTPROPERTYHEADER* header)
{
    if (header == nullptr) return -1;
    // cbOut is filled on every call, size queries included, before any other check.
    header->cbOut = GetDevmodeSize();
    const DWORD mode = header->fMode;
    if (mode == 0 || header->pdmOut == nullptr) return DevmodeSize();
    DriverContext* context = CreateDriverContextForMode(header->hPrinter, header->hPrinter, nullptr,
                                                        kCallerDocumentProperties, static_cast<std::int32_t>(mode));
    if (context == nullptr) return -1;
    if (context->compiledModel == nullptr) {
        ReleaseDriverContextDefault(context);
        return -1;
    }
    ResetStaleSheetStore(context);
    SheetSession session;
    session.kind = kDocumentSheet;
    session.mode = mode;
    session.input = header->pdmIn;
    session.output = header->pdmOut;
    AttachSheetSession(context, &session);
    RefreshAfterRename(context);

    SetDocumentCallSource(context, mode);
    SetItemValue(context, rdmPropertyType, 0);
    SetItemValue(context, rdmNoPermission, (mode & DM_NOPERMISSION) ? 1 : 0);
    SetItemValue(context, rdmServerClientMode, IsPrinterConnection(context) ? 1 : 0);
    SetItemValue(context, rdmJBInstalled, IsCompanionFunctionInstalled(2, context) ? 1 : 0);
    SetItemValue(context, rdmPLInstalled, IsCompanionFunctionInstalled(8, context) ? 1 : 0);
    // The companion and user-code values found for this printer are read before the merge and
    // written back after it, so that whatever the caller's DEVMODE carried for them is replaced.
    const std::uint32_t binding = GetItemValue(context, rdmJBInstalled);
    const std::uint32_t preview = GetItemValue(context, rdmPLInstalled);
    const bool userCode = GetItemValue(context, rdmUserCodeGet) == 1;

    context->workArea->documentPropertiesMode = mode;
    LONG result = 1;
    // Only DM_MODIFY with an input DEVMODE merges; otherwise the context's own settings are what
    // gets written out.
    const bool merged = (mode & DM_MODIFY) && header->pdmIn != nullptr;
    if (merged) {
        if (!MergeDevmodeSettings(context, header->pdmIn, mode | kMergeNoSheet)) {
            result = -1;
        } else {
            SetItemValue(context, rdmJBInstalled, binding);
            SetItemValue(context, rdmPLInstalled, preview);
            SetItemValue(context, rdmUserCodeGet, userCode ? 1 : 0);
            SetItemValue(context, rdmUserCodeDLL, userCode ? 1 : 0);
        }
    }
    // A failed merge leaves result at -1 and writes nothing; a good one writes the output only for
    // DM_UPDATE or DM_COPY.
    if (result == 1 && (mode & (DM_UPDATE | DM_COPY))) WriteDocumentDevmodeOut(context);
    // The session lives on this stack frame, so it is detached before the context is released.
    AttachSheetSession(context, nullptr);
    // A context that took a caller's DEVMODE holds that caller's settings:
    // it goes at once, so that the next call is not handed them.
    if (merged)
        ReleaseDriverContextAs(context, kReleaseDestroy);
    else
        ReleaseDriverContextDefault(context);
    return result;
}

}  // namespace vexl::ui
