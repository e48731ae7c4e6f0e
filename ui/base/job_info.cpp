// The interface library's client of the job-control plug-in.
#include "ui/base/job_info.h"

#include "common/core/items.h"
#include "common/core/languages.h"
#include "common/core/modeldb.h"
#include "common/core/printer.h"
#include "common/storage/ini.h"
#include "common/storage/job_control.h"
#include "common/storage/persistence.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "ui/base/printer_values.h"

namespace vexl::ui {
namespace {

// Each row pairs a job-control id with its bit in the request masks and the settings item it maps
// to. Rows with item 0 (ids 256 to 258) are skipped by the load and store loops and reached only
// by EmptyJobInfoSettings.
constexpr JobInfoRow kJobInfoRows[] = {
    {1, 0x1, rdmUserCode},
    {2, 0x2, rdmOwnerName},
    {3, 0x4, rdmJOBPassword},
    {4, 0x8, rdmUserID},
    {5, 0x10, rdmDocumentName},
    {6, 0x20, rdmTelNo},
    {7, 0x40, rdmTelLine},
    {8, 0x80, rdmStoredPassword},
    {256, 0x100, 0},
    {257, 0x200, 0},
    {258, 0x400, 0},
    {9, 0x800, wdmAuthenticationUserName},
    {10, 0x1000, wdmAuthenticationPassword},
    {11, 0x2000, wdmAuthenticationNetworkKey},
};

// The status openSession gives on success, compared in ProbeJobControlConnection.
constexpr int kJobControlOpened = 0;
// The user code holds up to 9 characters; every buffer for it adds one for the terminator.
constexpr int kUserCodeChars = 9;

// The job-control build switch: always on.
bool IsJobControlEnabled()
{
    return true;
}

// A connection counts only when both the plug-in interface and an open connection are bound, so
// callers may call through iface afterwards.
bool HasConnection(DriverContext* context)
{
    const JobControlBinding& binding = context->workArea->jobControl;
    return binding.iface != nullptr && binding.connection != nullptr;
}

// A one-byte printer-data value; FALSE when it cannot be read.
BOOL ReadPrinterByte(HANDLE printer, const WCHAR* name, BYTE* out)
{
    WCHAR valueName[32] = {};
    // The name goes into a writable 32-character buffer, so anything past 31 characters is cut.
    lstrcpynW(valueName, name, 32);
    DWORD type = 0;
    DWORD needed = 0;
    *out = 0;
    // Only one byte of room is given, so a longer value does not return ERROR_SUCCESS and the
    // result is FALSE.
    return GetPrinterDataW(printer, valueName, &type, out, 1, &needed) == ERROR_SUCCESS;
}

}  // namespace

const JobInfoRow* GetJobInfoTable(int* count)
{
    // count is optional; pass null to get only the table.
    if (count != nullptr) *count = static_cast<int>(std::size(kJobInfoRows));
    return kJobInfoRows;
}

void RegisterJobControlPrinter(DriverContext* context)
{
    // These wrappers each forward one request code to JobControlRequest, with a JobInfoRow bit
    // mask for the item requests and 0 otherwise.
    if (IsJobControlEnabled()) JobControlRequest(context, kJobControlOpenPrinter, 0);
}
void OpenJobInfoSession(DriverContext* context)
{
    if (IsJobControlEnabled()) JobControlRequest(context, kJobControlOpenKept, 0);
}
void CloseJobInfoSession(DriverContext* context)
{
    if (IsJobControlEnabled()) JobControlRequest(context, kJobControlCloseKept, 0);
}
void RequestReadJobInfoItems(DriverContext* context, std::uint32_t mask)
{
    if (IsJobControlEnabled()) JobControlRequest(context, kJobControlReadValues, mask);
}
void WriteJobInfoItems(DriverContext* context, std::uint32_t mask)
{
    if (IsJobControlEnabled()) JobControlRequest(context, kJobControlWriteValues, mask);
}
void ClearJobInfoItems(DriverContext* context, std::uint32_t mask)
{
    if (IsJobControlEnabled()) JobControlRequest(context, kJobControlClearValues, mask);
}

int NotifyJobInfoPlugin(DriverContext* context, int code)
{
    // The result is 0 with no connection or no notify entry, otherwise whatever the plug-in
    // returns.
    if (!IsJobControlEnabled() || context == nullptr || !HasConnection(context)) return 0;
    const JobControlBinding& binding = context->workArea->jobControl;
    if (binding.iface->notify == nullptr) return 0;
    return binding.iface->notify(binding.connection, static_cast<DWORD>(code));
}

void SendJobInfoLocale(DriverContext* context)
{
    if (!IsJobControlEnabled() || context == nullptr || !HasConnection(context)) return;
    const JobControlBinding& binding = context->workArea->jobControl;
    if (binding.iface->setLocale == nullptr) return;
    std::uint16_t sublanguage = 0;
    // The language item is narrowed to a byte before the lookup.
    const auto language = static_cast<std::uint8_t>(GetItemValue(context, rdmLanguageID));
    const std::uint8_t primary = GetLanguageLangId(language, &sublanguage);
    JobControlLocaleRecord record{};
    record.size = sizeof record;
    record.primaryLanguage = primary;
    // Sublanguage above a 10-bit primary; e.g. primary 0x09 with sublanguage 1 gives 0x0409.
    record.langId = static_cast<std::uint16_t>(sublanguage << 10 | primary);
    binding.iface->setLocale(binding.connection, kJobControlLocaleKind, &record);
}

int LoadJobInfoItemsFromPrinterData(DriverContext* context, std::uint32_t mask)
{
    if (!IsJobControlEnabled() || context == nullptr) return 0;
    for (const JobInfoRow& row : kJobInfoRows) {
        // A row is loaded only when its bit is in mask and it has a settings item; the function
        // returns 0 whatever happens.
        if ((mask & row.maskBit) && row.item != 0)
            LoadSettingFromPrinterData(context->printer, context, FindItem(context, row.item));
    }
    return 0;
}

int StoreJobInfoItems(DriverContext* context, std::uint32_t mask)
{
    if (!IsJobControlEnabled() || context == nullptr) return 0;
    for (const JobInfoRow& row : kJobInfoRows) {
        if ((mask & row.maskBit) && row.item != 0)
            StoreSettingToPrinterData(context->printer, context, FindItem(context, row.item));
    }
    return 0;
}

void EmptyJobInfoSettings(DriverContext* context, std::uint32_t mask)
{
    if (!IsJobControlEnabled() || context == nullptr) return;
    for (const JobInfoRow& row : kJobInfoRows) {
        // Unlike load and store, clearing goes by job-control id, so the rows with item 0 are
        // cleared too.
        if (mask & row.maskBit) ClearJobControlValue(context, row.id);
    }
}

BOOL ProbeJobControlConnection(DriverContext* context)
{
    if (!IsJobControlEnabled() || context == nullptr) return FALSE;
    JobControlBinding& binding = context->workArea->jobControl;
    // A nonzero bind result ends the probe with FALSE before any unbind.
    if (BindJobControlPlugin(&binding, context) != 0) return FALSE;
    BOOL open = FALSE;
    // An already open connection counts as reachable without opening another.
    if (binding.connection != nullptr) {
        open = TRUE;
    } else if (binding.iface != nullptr && binding.iface->openSession != nullptr) {
        WCHAR section[261] = {};
        // The printer name, cut to 260 characters, is the section handed to openSession.
        lstrcpynW(section, context->workArea->printerName, 261);
        if (binding.iface->openSession(section, &binding.connection) == kJobControlOpened) {
            open = TRUE;
            // The session was opened only to test, so it is closed at once.
            CloseJobControlSession(context);
        }
        // The connection is nulled whether or not the open succeeded, so this branch leaves no
        // connection bound.
        binding.connection = nullptr;
    }
    UnbindJobControlPlugin(&binding, context);
    return open;
}

BOOL ReadServerUserCode(DriverContext* context)
{
    // When IsPrinterConnection holds, the server path and LoadUserCodeUnlessServer are both
    // skipped and the result is FALSE.
    if (context == nullptr || IsPrinterConnection(context)) return FALSE;
    BYTE serverUse = 0;
    // Only a readable, nonzero ServerUse byte takes the server path; otherwise
    // LoadUserCodeUnlessServer gives the result.
    if (ReadPrinterByte(context->printer, u"ServerUse", &serverUse) && serverUse != 0) {
        BYTE use = 0;
        // If UserCodeUse cannot be read, ReadPrinterByte has already set use to 0, so the log code
        // is switched off.
        ReadPrinterByte(context->printer, u"UserCodeUse", &use);
        SetItemValue(context, rdmLogCodeUse, use);
        char code[kUserCodeChars + 1] = {};
        WCHAR name[] = u"UserCode";
        DWORD type = 0;
        DWORD needed = 0;
        // At most 9 ANSI bytes are read into a zeroed 10-byte buffer, so the code stays terminated
        // even when it fills all 9.
        GetPrinterDataW(context->printer, name, &type, reinterpret_cast<BYTE*>(code), kUserCodeChars, &needed);
        WCHAR text[kUserCodeChars + 1] = {};
        MultiByteToWideChar(CP_ACP, 0, code, -1, text, kUserCodeChars + 1);
        // Forces termination of the converted text at the 9-character limit.
        text[kUserCodeChars] = 0;
        SetItemString(context, FindItem(context, rdmLogCode), text);
        return TRUE;
    }
    return LoadUserCodeUnlessServer(context);
}

int LoadUserCodeFromPrinterData(DriverContext* context)
{
    // Every path returns 1, including a null context.
    if (context == nullptr) return 1;
    // The code is copied only when ReadServerUserCode succeeds and the log code is in use.
    if (ReadServerUserCode(context) && GetItemValue(context, rdmLogCodeUse) != 0) {
        WCHAR code[kUserCodeChars + 1] = {};
        GetItemString(context, FindItem(context, rdmLogCode), code, kUserCodeChars + 1);
        code[kUserCodeChars] = 0;
        // An empty log code leaves the user code item and the job-control values unchanged.
        if (code[0] != 0) {
            SetItemString(context, FindItem(context, rdmUserCode), code);
            SetJobControlValuesIfOn(context, kJobInfoUserCodeMask);
        }
    }
    return 1;
}

void SyncJobControlAtInstall(DriverContext* context)
{
    if (!IsJobControlEnabled() || context == nullptr) return;
    // Registering and loading the user code happen only when the probe finds no reachable session;
    // the driver-mask values are set either way.
    if (!ProbeJobControlConnection(context)) {
        RegisterJobControlPrinter(context);
        LoadUserCodeFromPrinterData(context);
    }
    SetJobControlValuesIfOn(context, kJobInfoDriverMask);
}

}  // namespace vexl::ui
