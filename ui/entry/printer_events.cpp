// Printer events and the driver upgrade.
#include "ui/entry/printer_events.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/process.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/persistence.h"
#include "platform/spooler.h"
#include "ui/base/job_info.h"
#include "ui/base/library_state.h"
#include "ui/base/ui_context.h"
#include "ui/install/install_work.h"
#include "ui/install/upgrade_check.h"

#include <initializer_list>

namespace vexl::ui {
namespace {

// Codes sent in this order to the job info plugin when a connection is deleted, all inside one job
// info session.
constexpr int kNotifyConnectionGone[] = {2, 3, 4, 5, 8, 9, 10};
// Codes NotifyPlugin sends, in this order, when a printer is deleted.
constexpr int kNotifyPrinterGone[] = {256, 257, 258};

// The printer opened by name with the first of the rights that the spooler grants.
HANDLE OpenWithRights(LPWSTR name, std::initializer_list<ACCESS_MASK> rights)
{
    // The rights are tried in list order. A failed open, or a success that still leaves a null
    // handle, moves on to the next right. When every right fails, or the list is empty, the result
    // is nullptr.
    for (ACCESS_MASK access : rights) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE printer = nullptr;
        if (OpenPrinterW(name, &printer, &defaults) && printer != nullptr) return printer;
    }
    return nullptr;
}

HANDLE OpenForCleanUp(LPWSTR name)
{
    // The open falls back from full printer rights to server rights and then to use rights, so
    // clean-up still gets a handle when the broader rights are refused.
    return OpenWithRights(name, {PRINTER_ALL_ACCESS, SERVER_ALL_ACCESS, PRINTER_ACCESS_USE});
}

// Closes the printer when the work ends, whichever way it ends.
class PrinterHolder {
public:
    // Owns the handle from here on; a nullptr holder closes nothing.
    explicit PrinterHolder(HANDLE printer) : printer_(printer) {}
    ~PrinterHolder()
    {
        if (printer_ != nullptr) ClosePrinter(printer_);
    }
    // Copying is deleted so the handle is closed exactly once.
    PrinterHolder(const PrinterHolder&) = delete;
    PrinterHolder& operator=(const PrinterHolder&) = delete;
    HANDLE get() const { return printer_; }

private:
    HANDLE printer_;
};

// The spooler's identity for a scope: the client's comes back at its end.
class SpoolerIdentity {
public:
    // The token from reverting is kept and handed back at scope end; a null token makes
    // ImpersonateClient return FALSE without impersonating.
    SpoolerIdentity() : token_(RevertToSpooler()) {}
    ~SpoolerIdentity() { ImpersonateClient(token_); }
    SpoolerIdentity(const SpoolerIdentity&) = delete;
    SpoolerIdentity& operator=(const SpoolerIdentity&) = delete;

private:
    HANDLE token_;
};

// The session is opened before the first code and closed after the last, and the codes go out in
// array order.
void NotifyPlugin(DriverContext* context, const int* codes, std::size_t count)
{
    OpenJobInfoSession(context);
    for (std::size_t i = 0; i < count; ++i) NotifyJobInfoPlugin(context, codes[i]);
    CloseJobInfoSession(context);
}

}  // namespace

HANDLE RevertToSpooler()
{
    return RevertToPrinterSelf();
}

BOOL ImpersonateClient(HANDLE token)
{
    // A null token is refused with FALSE, and ImpersonatePrinterClient is not called.
    return token != nullptr ? ImpersonatePrinterClient(token) : FALSE;
}

BOOL HandlePrinterEvent(LPWSTR printerName, int event, DWORD, LPARAM)
{
    // Adding a connection, deleting one and refreshing the cache run under the spooler identity
    // for the whole work call. Initialisation takes its own identity inside InitializePrinterWork,
    // and deletion runs under the caller's.
    switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION: {
        SpoolerIdentity spooler;
        return AddConnectionWork(printerName);
    }
    case PRINTER_EVENT_DELETE_CONNECTION: {
        SpoolerIdentity spooler;
        // The result is ignored, so deleting a connection always reports TRUE.
        DeleteConnectionWork(printerName);
        return TRUE;
    }
    case PRINTER_EVENT_INITIALIZE:
        return InitializePrinterWork(printerName);
    case PRINTER_EVENT_DELETE:
        DeletePrinterWork(printerName);
        return TRUE;
    case PRINTER_EVENT_CACHE_REFRESH: {
        SpoolerIdentity spooler;
        return CacheRefreshWork(printerName);
    }
    default:
        return TRUE;
    }
}

BOOL AddConnectionWork(LPWSTR printerName)
{
    // Full access is tried first and read access second; a printer that opens with neither fails
    // the event.
    PrinterHolder printer(OpenWithRights(printerName, {PRINTER_ALL_ACCESS, PRINTER_READ}));
    if (printer.get() == nullptr) return FALSE;
    BOOL initialised = FALSE;
    {
        // The connection's settings are written under the settings mutex,
        // and flushed once it is free.
        SharedIdentityScope shared;
        InstallPackageFilesAhead(printer.get());
        SettingsMutexStore store(nullptr, printer.get(), InstallRoadInis(printer.get()));
        initialised = InitializePrinterSettings(printer.get(), nullptr, kInitConnection);
        // A failed commit turns the result to FALSE even when the settings were initialised.
        if (!store.Commit()) initialised = FALSE;
    }
    // The stamp runs after the store scope has closed, and it runs even when initialisation
    // failed; the event succeeds only if both steps succeed.
    const BOOL stamped = StampInstallTime(printer.get(), kInstallKindInitialised, kStampShared);
    return initialised && stamped;
}

BOOL DeleteConnectionWork(LPWSTR printerName)
{
    PrinterHolder printer(OpenForCleanUp(printerName));
    if (printer.get() == nullptr) return FALSE;
    // Without a context there is nothing to clear, and the event still reports TRUE; only a
    // printer that cannot be opened gives FALSE.
    ContextHolder context(CreateDriverContext(printer.get(), printer.get(), nullptr, kCallerPropertySheet),
                          kReleaseDestroy);
    if (!context) return TRUE;
    OpenJobInfoSession(context.get());
    // The user code is emptied first and then written under the user-code mask, before the plugin
    // hears the connection-gone codes.
    SetItemString(context.get(), FindItem(context.get(), rdmUserCode), u"");
    WriteJobInfoItems(context.get(), kJobInfoUserCodeMask);
    for (int code : kNotifyConnectionGone) NotifyJobInfoPlugin(context.get(), code);
    CloseJobInfoSession(context.get());
    // A later connection of the same name is initialised again.
    const WCHAR* settingsIni = GetSettingsIniPath(context.get());
    const WCHAR* section = GetPrinterSectionName(context.get());
    WriteIniString(section, u"BatchInstallDone", u"0", settingsIni);
    // The install version is emptied together with the batch flag.
    WriteIniString(section, u"DrvInstVersion", u"", settingsIni);
    return TRUE;
}

BOOL InitializePrinterWork(LPWSTR printerName)
{
    PrinterHolder printer(OpenWithRights(printerName, {PRINTER_ALL_ACCESS}));
    if (printer.get() == nullptr) return FALSE;
    // Declared before the shared scope, so the shared scope ends first and the client identity
    // comes back last.
    SpoolerIdentity spooler;
    SharedIdentityScope shared;
    // A printer whose batch install is recorded as done succeeds at once, without its settings
    // being written again.
    if (ReadBatchInstallDoneData(printer.get())) return TRUE;
    // With install settings the printer is set up at its first conversion.
    if (IsNt5OrLater() && HasAnswerSection(printer.get())) return TRUE;
    BOOL initialised = FALSE;
    {
        // The model's files are copied before the settings mutex is
        // taken; the settings are written under it and flushed once it is free.
        InstallPackageFilesAhead(printer.get());
        SettingsMutexStore store(nullptr, printer.get(), InstallRoadInis(printer.get()));
        initialised = InitializePrinterSettings(printer.get(), nullptr, kInitPrinter);
        if (!store.Commit()) initialised = FALSE;
    }
    // Reached only on the path that initialised; the early returns above leave the flag untouched.
    SetSharedIdentityFlag(0);
    const BOOL stamped = StampInstallTime(printer.get(), kInstallKindInitialised, kStampShared);
    return initialised && stamped;
}

BOOL DeletePrinterWork(LPWSTR printerName)
{
    PrinterHolder printer(OpenForCleanUp(printerName));
    if (printer.get() == nullptr) return FALSE;
    ContextHolder context(CreateDriverContext(printer.get(), printer.get(), nullptr, kCallerPropertySheet),
                          kReleaseDestroy);
    // The result is TRUE whether or not a context could be made and the plugin notified.
    if (context) NotifyPlugin(context.get(), kNotifyPrinterGone, std::size(kNotifyPrinterGone));
    return TRUE;
}

BOOL CacheRefreshWork(LPWSTR printerName)
{
    PrinterHolder printer(OpenForCleanUp(printerName));
    if (printer.get() == nullptr) return FALSE;
    // Success depends only on opening the printer; RefreshCompanionFiles' outcome is not checked.
    RefreshCompanionFiles(printer.get());
    return TRUE;
}

BOOL UpgradePrinterData(DWORD level, LPBYTE info)
{
    // The cast reads nothing by itself; the fields are used only once level is 1 and info is
    // non-null.
    const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(info);
    HANDLE opened = nullptr;
    if (level == 1 && upgrade != nullptr && upgrade->pPrinterName != nullptr)
        opened = OpenWithRights(upgrade->pPrinterName, {PRINTER_ALL_ACCESS});
    if (opened == nullptr) {
        // A wrong level, missing info, missing name and a failed open all give the same error.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PrinterHolder printer(opened);
    // Only an answer of exactly 1 goes on to write the driver file names; any other answer fails
    // with nothing written.
    if (CheckPrinterUpgrade(printer.get()) != 1) return FALSE;
    ContextHolder context(CreateDriverContext(printer.get(), printer.get(), nullptr, kCallerPropertySheet),
                          kReleaseDestroy);
    if (!context) return FALSE;
    return WriteDriverFileNames(printer.get(), context.get());
}

}  // namespace vexl::ui
