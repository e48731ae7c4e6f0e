// DEVMODE conversion and the job check.
#include "ui/entry/devmode_conversion.h"

#include "common/core/admin_locks.h"
#include "common/core/caller_devmode.h"
#include "common/core/devmode_merge.h"
#include "common/core/devmode_public.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/core/process.h"
#include "common/core/store.h"
#include "common/model/ui_lookup.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/storage/directories.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/persistence.h"
#include "ui/base/job_info.h"
#include "ui/base/library_state.h"
#include "ui/base/ui_context.h"
#include "ui/install/install_work.h"
#include "ui/install/server_sync.h"
#include "ui/install/upgrade_check.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vexl::ui {
namespace {

constexpr std::uint16_t kCreateInstall = 0x300;
constexpr std::uint16_t kInstallKindFirst = 1;
constexpr std::uint16_t kInstallKindUpgrade = 2;
constexpr std::uint16_t kInstallKindAnswerFile = 3;
constexpr int kInitIncompatible = kInitPrinter;
constexpr int kInitAnswerFile = kInitInstallSettings;
constexpr std::uint16_t kCustomFunctionItem = 1462;
constexpr std::uint32_t kStoreCustomFunctions = 0x80000004;
// Form sizes are in thousandths of a millimetre, DEVMODE paper sizes in tenths, so a job's width
// is multiplied by 100 before Near compares it.
constexpr LONG kFormTolerance = 1000;  // thousandths of a millimetre
// A job whose dmSize reaches these ends holds the form name or the paper width; shorter jobs are
// not written there.
constexpr std::size_t kFormNameEnd = offsetof(DEVMODEW, dmFormName) + sizeof(DEVMODEW::dmFormName);
constexpr std::size_t kPaperWidthEnd = offsetof(DEVMODEW, dmPaperWidth) + sizeof(SHORT);

std::uint16_t Field16(const DEVMODEW* devmode, std::size_t offset)
{
    return GetDevmodeField16(devmode, offset);
}

std::uint32_t TotalSize(const DEVMODEW* devmode)
{
    // The two 16-bit words are summed in 32 bits so the total cannot wrap.
    return std::uint32_t(Field16(devmode, offsetof(DEVMODEW, dmSize))) +
           Field16(devmode, offsetof(DEVMODEW, dmDriverExtra));
}

// A target whose header lies inside the caller's buffer of size bytes and
// whose declared record (dmSize + dmDriverExtra) fits it.
bool FitsItsBuffer(const DEVMODEW* target, LONG size)
{
    // A buffer smaller than the header is rejected before anything in it is read.
    if (size < LONG(CallerDevmode::kHeaderEnd)) return false;
    const CallerDevmode reader(target, static_cast<std::size_t>(size));
    // dmSize 220 with dmDriverExtra 500 in a buffer of 700 bytes is rejected, since 720 exceeds
    // 700.
    return std::uint32_t(reader.DeclaredPublicSize()) + reader.DeclaredDriverExtra() <= std::uint32_t(size);
}

HANDLE OpenByName(LPWSTR name, ACCESS_MASK access)
{
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE printer = nullptr;
    // Answers nullptr on failure; the caller owns a returned handle and must ClosePrinter it.
    return OpenPrinterW(name, &printer, &defaults) ? printer : nullptr;
}

// Printer data "BatchInstallDone" is set.
bool IsBatchInstallDone(HANDLE printer)
{
    WCHAR name[] = u"BatchInstallDone";
    BYTE bytes[4] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer, name, &type, bytes, sizeof bytes, &needed) != ERROR_SUCCESS) return false;
    // Any nonzero byte of a value no longer than four bytes counts as set; a longer value fails
    // the read and counts as not set.
    return bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 0;
}

bool HasStoredDevmode(HANDLE printer)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    // The level-2 info is fetched only to test pDevMode and is freed before returning.
    const bool has = info != nullptr && info->pDevMode != nullptr;
    FreeIfNotNull(info);
    return has;
}

// The store's DEVMODE into out, in out's own layout (its header sizes, which
// the caller's *size covers).
void CopyStoreToOut(DriverContext* context, DEVMODEW* out)
{
    if (out == nullptr) return;
    CopyDevmodeForConversion(reinterpret_cast<const DEVMODEW*>(GetStoreBytes(context)), out);
}

// out into the store: whole when it is the driver's current DEVMODE;
// otherwise its public fields as far as its layout reaches, the store
// keeping its own header words and private part.
void CopyOutToStore(DriverContext* context, const DEVMODEW* out)
{
    if (out == nullptr) return;
    std::uint8_t* store = GetStoreBytes(context);
    // A whole copy happens only when out has the driver's total size and is current;
    // SetStoreAreaOffsets then sets the store's area offsets.
    if (TotalSize(out) == GetDevmodeSize() && IsDevmodeCurrent(out)) {
        std::memcpy(store, out, GetDevmodeSize());
        SetStoreAreaOffsets(store);
        return;
    }
    auto* storeDevmode = reinterpret_cast<DEVMODEW*>(store);
    constexpr std::size_t kHeaderWords[] = {offsetof(DEVMODEW, dmSpecVersion), offsetof(DEVMODEW, dmDriverVersion),
                                            offsetof(DEVMODEW, dmSize), offsetof(DEVMODEW, dmDriverExtra)};
    std::uint16_t kept[std::size(kHeaderWords)];
    // The store's version and size words are saved so the copy of out's public bytes cannot
    // replace them.
    for (std::size_t i = 0; i < std::size(kHeaderWords); ++i) kept[i] = Field16(storeDevmode, kHeaderWords[i]);
    // The copy reaches no further than out's dmSize or the store's public part, whichever is less;
    // the store's private part is left as it was.
    const std::size_t reach = std::min<std::size_t>(Field16(out, offsetof(DEVMODEW, dmSize)), GetPublicDevmodeSize());
    std::memcpy(store, out, reach);
    for (std::size_t i = 0; i < std::size(kHeaderWords); ++i) SetDevmodeField16(storeDevmode, kHeaderWords[i], kept[i]);
}

void SetCustomFunctionDefault(DriverContext* context)
{
    // The custom-function item is reset to its UI default before StoreItemsPass stores the custom
    // functions.
    SetItemValue(context, kCustomFunctionItem, GetUiDefaultValue(kCustomFunctionItem, context));
}

// The driver default after the core found room: the printer's install work
// and the default DEVMODE into out.
// A printer of a terminal server that images a print server's printer
// starts from the server's DEVMODE: taken as it is when it is of this
// version, converted when it is older. Answers the server's kind (0: none).
BYTE TakeServerDevmode(LPWSTR printerName, HANDLE printer, DEVMODEW* out)
{
    // A printer that is not on a terminal server answers 0 and leaves out untouched.
    if (!IsTerminalServer(printer)) return 0;
    ContextHolder context(CreateDriverContextWithFlags(printer, printer, nullptr, kCreateInstall, kCallerPropertySheet),
                          kReleaseDestroy);
    if (!context) return 0;
    std::vector<std::uint8_t> block(GetDevmodeSize(), 0);
    auto* server = reinterpret_cast<DEVMODEW*>(block.data());
    BYTE kind = 0;
    // On a failed fetch the kind as fetched is still answered and out is left untouched.
    if (!FetchServerDevmode(context.get(), server, &kind)) return kind;
    const int state = GetDevmodeVersionState(server);
    // A current server DEVMODE is copied whole; an upgradable one goes through CDM_CONVERT into
    // out; any other state leaves out as it was.
    if (state == kVersionStateCurrent) {
        std::memcpy(out, block.data(), block.size());
    } else if (state == kVersionStateUpgrade) {
        LONG size = static_cast<LONG>(block.size());
        ConvertDevmodeCore(printerName, server, out, &size, CDM_CONVERT);
    }
    return kind;
}

int RunDriverDefault(LPWSTR printerName, DEVMODEW* out)
{
    // Answers kConvertDone or kConvertFailed; out holds at least the size ConvertDevmodeCore
    // checked for CDM_DRIVER_DEFAULT.
    const bool connection = IsConnectionByName(printerName);
    HANDLE printer = OpenByName(printerName, PRINTER_ALL_ACCESS);
    // A connection whose full access is refused is opened read-only instead.
    if (printer == nullptr && connection) printer = OpenByName(printerName, PRINTER_READ);
    if (printer == nullptr) return kConvertFailed;
    int result = kConvertFailed;
    {
        // The shared identity scope covers both roads, including the early return of an
        // already-installed printer.
        SharedIdentityScope shared;
        // An installed printer with a stored DEVMODE only has its model defaults set and the store
        // copied to out; nothing is installed or stamped.
        if (IsBatchInstallDone(printer) && HasStoredDevmode(printer)) {
            if (connection) {
                // A connection is reopened read-only before the context is made; if the reopen
                // fails there is no handle left to close.
                ClosePrinter(printer);
                printer = OpenByName(printerName, PRINTER_READ);
                if (printer == nullptr) return kConvertFailed;
            }
            ContextHolder context(
                CreateDriverContextWithFlags(printer, printer, nullptr, kCreateInstall, kCallerPropertySheet),
                kReleaseDestroy);
            if (context) {
                SetModelDefaults(context.get());
                std::memcpy(out, GetStoreBytes(context.get()), GetDevmodeSize());
                result = kConvertDone;
            }
            ClosePrinter(printer);
            return result;
        }
        BOOL initialised = FALSE;
        {
            // The first installation copies the model's files first, then
            // writes under the settings mutex, and flushes once it is free.
            InstallPackageFilesAhead(printer);
            SettingsMutexStore store(nullptr, printer, InstallRoadInis(printer));
            initialised = InitializePrinterSettings(printer, out, kInitFirstInstall);
            // A failed commit fails the install even when initialisation succeeded.
            if (!store.Commit()) initialised = FALSE;
        }
        if (!initialised) {
            ClosePrinter(printer);
            return kConvertFailed;
        }
    }
    // The server's DEVMODE, when taken, replaces what initialisation wrote to out.
    const BYTE serverKind = TakeServerDevmode(printerName, printer, out);
    // The per-user copy is stamped for a client's printer, the shared one
    // (with the first installation) otherwise.
    const std::u16string name = printerName ? printerName : u"";
    // A name containing \Client or a server kind of kServerKindConfig stamps kStampShared; any
    // other name stamps kStampFirstInstall.
    const std::uint16_t where = name.find(u"\\Client") != std::u16string::npos || serverKind == kServerKindConfig
                                    ? kStampShared
                                    : kStampFirstInstall;
    // Once initialisation succeeded, the answer rests on the stamp alone.
    result = StampInstallTime(printer, kInstallKindFirst, where) ? kConvertDone : kConvertFailed;
    ClosePrinter(printer);
    return result;
}

// The conversion of an older or foreign DEVMODE after the core converted it:
// the printer's settings are upgraded with it.
int RunConvertUpgrade(LPWSTR printerName, const DEVMODEW* in, DEVMODEW* out)
{
    // The state of in is read first; it picks the branch taken under the settings mutex.
    const int state = GetDevmodeVersionState(in);
    HANDLE printer = OpenByName(printerName, IsConnectionByName(printerName) ? PRINTER_READ : PRINTER_ALL_ACCESS);
    if (printer == nullptr) return kConvertFailed;
    WCHAR sharedIni[MAX_PATH] = {};
    // A known shared INI path whose file does not exist means nothing to upgrade and answers done;
    // if no path can be got, the upgrade proceeds.
    if (GetSettingsIniPathForPrinter(sharedIni, 0, printer) && sharedIni[0] != 0 && !FileExists(sharedIni)) {
        // Nothing installed yet: nothing to upgrade.
        ClosePrinter(printer);
        return kConvertDone;
    }
    int result = kConvertDone;
    std::uint16_t kind = kInstallKindUpgrade;
    {
        SharedIdentityScope shared;
        ContextHolder holder(
            CreateDriverContextWithFlags(printer, printer, nullptr, kCreateInstall, kCallerPropertySheet),
            kReleaseDestroy);
        DriverContext* context = holder.get();
        if (context == nullptr) {
            ClosePrinter(printer);
            return kConvertFailed;
        }
        const WCHAR* section = GetPrinterSectionName(context);
        // The model's files are copied before the settings mutex is taken:
        // each copy is flushed to disk. Under the mutex they are then found
        // in place (an answer file that came meanwhile installs them again).
        const bool installedAhead = state != kVersionStateForeign && !HasAnswerWorkForSection(section) &&
                                    !HasModelIniAnswerWork(section, printer);
        if (installedAhead) {
            // For an upgrade, out reaches the store before the model files are installed.
            if (state == kVersionStateUpgrade) CopyOutToStore(context, out);
            InstallModelFiles(context, 0x1000);
        } else {
            InstallPackageFilesAhead(printer);
        }
        // The upgrade writes printer data and the INIs under the settings
        // mutex, which the context itself does not take, and flushes them
        // once it is free.
        SettingsMutexStore store(nullptr, printer, InstallRoadInis(printer));
        SyncJobControlAtInstall(context);
        // Answer-file work is checked again under the mutex and takes precedence over the version
        // state.
        if (HasAnswerWorkForSection(section) || HasModelIniAnswerWork(section, printer)) {
            if (!InitializePrinterSettings(printer, out, kInitAnswerFile)) result = kConvertFailed;
            kind = kInstallKindAnswerFile;
        } else if (state == kVersionStateUpgrade) {
            CheckModelRegistration(context);
            CopyOutToStore(context, out);
            // The model files are installed here only when they were not installed ahead.
            if (!installedAhead) InstallModelFiles(context, 0x1000);
            PrepareModuleData(context);
            SetCustomFunctionDefault(context);
            StoreItemsPass(printer, context, 2, kStoreCustomFunctions);
            // The private part is upgraded from the caller's original in, after the store was
            // filled from the converted out.
            UpgradePrivateDevmode(in, context);
            ReadPrintNotificationSupport(context, 1);
            MergeDevmodeSettings(context, nullptr, kMergeConvertDevmode);
            UpgradeUserLists(printer, context);
            // The store goes back to out only after the merge and the list upgrade, so out carries
            // the upgraded settings.
            CopyStoreToOut(context, out);
            SyncSettingsIniWithModel(context->printer, TRUE, context);
            SecureDataFolder(context);
            // The default section is refreshed only when some lock is set and the default is
            // locked.
            if (IsAnyLockSet(context) && IsDefaultLocked(context)) RefreshDefaultSection(context);
        } else if (state == kVersionStateForeign) {
            if (!InitializePrinterSettings(printer, out, kInitIncompatible)) {
                result = kConvertFailed;
            } else if (out != nullptr) {
                SetModelDefaults(context);
                ReadPrintNotificationSupport(context, 0);
                CopyStoreToOut(context, out);
            }
            kind = kInstallKindFirst;
        } else {
            // A current DEVMODE copies nothing between out and the store; only the model files,
            // INI and custom functions are brought up to date.
            CheckModelRegistration(context);
            if (!installedAhead) InstallModelFiles(context, 0x1000);
            SyncSettingsIniWithModel(context->printer, TRUE, context);
            SetCustomFunctionDefault(context);
            StoreItemsPass(printer, context, 2, kStoreCustomFunctions);
            SecureDataFolder(context);
        }
        // A failed commit fails the conversion whatever branch ran.
        if (!store.Commit()) result = kConvertFailed;
    }
    // The stamp carries the branch's kind: upgrade by default, answer file, or first install for a
    // foreign DEVMODE.
    if (!StampInstallTime(printer, kind, kStampShared)) result = kConvertFailed;
    ClosePrinter(printer);
    return result;
}

bool Near(LONG a, LONG b)
{
    // The difference must be within the tolerance either way; 210000 and 210900 are near, 210000
    // and 211001 are not.
    return a - b <= kFormTolerance && b - a <= kFormTolerance;
}

void TakeForm(const FORM_INFO_1W& form, MatchedForm* out)
{
    out->flags = form.Flags;
    out->size = form.Size;
    out->imageableArea = form.ImageableArea;
    // A longer form name is cut to the length of out->name.
    lstrcpynW(out->name, form.pName ? form.pName : u"", static_cast<int>(std::size(out->name)));
}

// The job DEVMODE takes the matched form, as far as its public part reaches.
void NormaliseJob(DEVMODEW* job, const FORM_INFO_1W& form, std::uint32_t position)
{
    // Fields are written only as far as the job's dmSize reaches; a job ending between the paper
    // width and the form name gets the sizes but no name.
    const std::size_t reach = Field16(job, offsetof(DEVMODEW, dmSize));
    if (reach >= kPaperWidthEnd) {
        // Thousandths become tenths of a millimetre, so a form 210000 wide gives 2100.
        SetDevmodeField16(job, offsetof(DEVMODEW, dmPaperWidth), static_cast<std::uint16_t>(form.Size.cx / 100));
        SetDevmodeField16(job, offsetof(DEVMODEW, dmPaperLength), static_cast<std::uint16_t>(form.Size.cy / 100));
        // dmPaperSize becomes the form's 1-based position in the enumerated list.
        SetDevmodeField16(job, offsetof(DEVMODEW, dmPaperSize), static_cast<std::uint16_t>(position + 1));
    }
    if (reach >= kFormNameEnd) {
        SetDevmodeFields(job, GetDevmodeFields(job) | DM_FORMNAME);
        WCHAR name[CCHFORMNAME] = {};
        // The name goes through a zeroed buffer so the whole dmFormName, tail included, is
        // overwritten.
        lstrcpynW(name, form.pName ? form.pName : u"", CCHFORMNAME);
        std::memcpy(reinterpret_cast<std::uint8_t*>(job) + offsetof(DEVMODEW, dmFormName), name, sizeof name);
    }
}

}  // namespace

// Checks the buffer and fills out for the modes it knows; kConvertContinue leaves the rest of the
// work to the caller.
int ConvertDevmodeCore(LPWSTR, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode)
{
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kConvertFailed;
    }
    const LONG privateSize = static_cast<LONG>(GetPrivateDevmodeSize());
    switch (mode) {
    case CDM_CONVERT:
        // out's header must declare a record that fits *size; on success *size becomes out's
        // declared total.
        if (out != nullptr && in != nullptr && FitsItsBuffer(out, *size) && CopyDevmodeForConversion(in, out) > 0) {
            *size = LONG(TotalSize(out));
            return kConvertDone;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return kConvertFailed;
    case CDM_CONVERT351: {
        // The 3.51 record is kPublicSize351 public bytes followed by this driver's private part.
        const LONG need = privateSize + kPublicSize351;
        // A null or too-small out gets the needed size written back with
        // ERROR_INSUFFICIENT_BUFFER, so the caller can retry with a larger buffer.
        if (out == nullptr || *size < need) {
            *size = need;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return kConvertFailed;
        }
        // out's header is stamped as 3.51 before the copy, since the copy lays in out in the
        // layout its header declares.
        SetDevmodeField16(out, offsetof(DEVMODEW, dmSpecVersion), kSpecVersion351);
        SetDevmodeField16(out, offsetof(DEVMODEW, dmSize), kPublicSize351);
        SetDevmodeField16(out, offsetof(DEVMODEW, dmDriverVersion), kDriverVersion351);
        SetDevmodeField16(out, offsetof(DEVMODEW, dmDriverExtra), static_cast<std::uint16_t>(privateSize));
        if (in != nullptr && CopyDevmodeForConversion(in, out) > 0) {
            *size = need;
            return kConvertDone;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return kConvertFailed;
    }
    case CDM_DRIVER_DEFAULT: {
        // Only the size is checked here; RunDriverDefault fills out afterwards.
        const LONG need = privateSize + LONG(GetPublicDevmodeSize());
        if (out == nullptr || *size < need) {
            *size = need;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return kConvertFailed;
        }
        *size = need;
        return kConvertContinue;
    }
    default:
        // Any other mode continues without work, and ConvertDriverDevmode then answers FALSE,
        // since kConvertContinue is not kConvertDone.
        return kConvertContinue;
    }
}

BOOL ConvertDriverDevmode(LPWSTR printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode)
{
    int result = ConvertDevmodeCore(printerName, in, out, size, mode);
    // Only a continued driver default and a successful CDM_CONVERT get the follow-up work.
    if (mode == CDM_DRIVER_DEFAULT && result == kConvertContinue)
        result = RunDriverDefault(printerName, out);
    else if (mode == CDM_CONVERT && result == kConvertDone)
        result = RunConvertUpgrade(printerName, in, out);
    // The shared identity flag is cleared on every return.
    SetSharedIdentityFlag(0);
    return result == kConvertDone;
}

BOOL IsConnectionByName(const WCHAR* printerName)
{
    if (printerName == nullptr) return FALSE;
    std::u16string name = printerName;
    // A copy is made because OpenByName takes a non-const name.
    HANDLE printer = OpenByName(name.data(), PRINTER_READ);
    if (printer == nullptr) return FALSE;
    const BOOL connection = IsNetworkPrinter(printer);
    ClosePrinter(printer);
    return connection;
}

BOOL CheckJobDevmode(DEVQUERYPRINT_INFO* info)
{
    if (info == nullptr) return FALSE;
    // A job without a DEVMODE, or on a printer that does not pass the upgrade check, is accepted
    // unchecked.
    if (info->pDevMode == nullptr) return TRUE;
    HANDLE printer = info->hPrinter;
    if (!CheckPrinterUpgrade(printer)) return TRUE;
    ContextHolder context(CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet), kReleaseToGeneralCache);
    if (!context) return FALSE;
    // A DEVMODE that fails to merge rejects the job.
    if (!MergeDevmodeSettings(context.get(), info->pDevMode, kMergeQueryPrint)) return FALSE;
    MatchedForm form;
    // The match rewrites the job's paper fields in place; its result does not change the answer.
    MatchDevmodeForm(printer, info->pDevMode, &form);
    return TRUE;
}

int MatchDevmodeForm(HANDLE printer, DEVMODEW* job, MatchedForm* out)
{
    // A null job or out answers kFormNone.
    if (job == nullptr || out == nullptr) return kFormNone;
    std::uint32_t count = 0;
    FORM_INFO_1W* forms = EnumPrinterForms(printer, &count);
    if (forms == nullptr || count == 0) {
        FreeIfNotNull(forms);
        return kFormNone;
    }
    // The job's fields as far as its public record reaches; a field past
    // its dmSize is absent.
    const CallerDevmode reader(job);
    const std::uint32_t fields = reader.Fields();
    const std::int32_t width = reader.Short(offsetof(DEVMODEW, dmPaperWidth)).value_or(0);
    const std::int32_t length = reader.Short(offsetof(DEVMODEW, dmPaperLength)).value_or(0);
    const std::int32_t paper = reader.Short(offsetof(DEVMODEW, dmPaperSize)).value_or(0);
    WCHAR name[CCHFORMNAME] = {};
    // The form name is used only when DM_FORMNAME is set and the name can be read.
    const bool named = (fields & DM_FORMNAME) && reader.FormName(name);
    std::int64_t found = -1;
    int result = kFormNone;
    // Width and length take precedence, then the paper-size position, then the form name.
    if ((fields & DM_PAPERWIDTH) && (fields & DM_PAPERLENGTH) && width > 0 && length > 0) {
        // Tenths become thousandths of a millimetre: a width of 2100 gives 210000.
        const LONG w = LONG(width) * 100;
        const LONG l = LONG(length) * 100;
        for (std::uint32_t i = 0; i < count && found < 0; ++i) {
            if (Near(forms[i].Size.cx, w) && Near(forms[i].Size.cy, l)) found = i;
        }
        if (found < 0) {
            *out = MatchedForm{};
            out->size = {w, l};
            out->imageableArea = {0, 0, w, l};
            result = kFormCustom;
        }
    } else if (fields & DM_PAPERSIZE) {
        // dmPaperSize is a 1-based position among the enumerated forms: 3 with ten forms picks
        // forms[2], while 0 or 11 matches nothing.
        if (paper >= 1 && std::uint32_t(paper) <= count) found = paper - 1;
    } else if (named) {
        for (std::uint32_t i = 0; i < count && found < 0; ++i) {
            if (forms[i].pName != nullptr && lstrcmpW(forms[i].pName, name) == 0) found = i;
        }
    }
    if (found >= 0) {
        TakeForm(forms[found], out);
        NormaliseJob(job, forms[found], static_cast<std::uint32_t>(found));
        result = kFormMatched;
    }
    FreeIfNotNull(forms);
    return result;
}

FORM_INFO_1W* EnumPrinterForms(HANDLE printer, std::uint32_t* count)
{
    // *count is 0 on every failure; a returned buffer is zeroed on allocation and is the caller's
    // to free.
    if (count != nullptr) *count = 0;
    DWORD needed = 0;
    DWORD returned = 0;
    // The first call only asks for the needed size; no forms means no size and a nullptr answer.
    EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
    if (needed == 0) return nullptr;
    auto* forms = static_cast<FORM_INFO_1W*>(AllocZeroed(needed));
    if (forms == nullptr) return nullptr;
    if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(forms), needed, &needed, &returned)) {
        FreeIfNotNull(forms);
        return nullptr;
    }
    if (count != nullptr) *count = returned;
    return forms;
}

}  // namespace vexl::ui
