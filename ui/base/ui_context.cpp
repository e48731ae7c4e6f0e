// The interface library's driver context.
#include "ui/base/ui_context.h"

#include "common/core/devmode_merge.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/paper_sync.h"
#include "common/core/printer.h"
#include "common/core/store.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/job_control.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"
#include "ui/base/job_info.h"
#include "ui/base/job_strings.h"
#include "ui/base/library_state.h"
#include "ui/base/printer_values.h"

namespace vexl::ui {
namespace {

// These are the values of flags & kCreateModeMask that CreateDriverContextUi acts on.
constexpr std::uint16_t kModeFull = 0;
constexpr std::uint16_t kModeInstall = 1;
constexpr const WCHAR* kAnswerFileName = u"VEXL.ini";
constexpr const WCHAR* kInstallMarkKey = u"DrvInstSet";
constexpr DWORD kWindows2000Major = 5;
constexpr DWORD kWindows2000Minor = 0;
constexpr WORD kServicePack4 = 4;

// The printer's section in the install answer file: its name with '[' and
// ']' made ','.
void AnswerFileSection(DriverContext* context, WCHAR* out, int size)
{
    const WCHAR* name = GetPrinterSectionName(context);
    lstrcpynW(out, name ? name : u"", size);
    SanitizeIniSection(out);
}

// The install answer file hands the printer's job information to the
// job-control plug-in once: at the first full context after the mark.
void HandOverInstallJobInfo(DriverContext* context)
{
    WCHAR file[MAX_PATH] = {};
    // An empty answer-file path means there is nothing to hand over.
    if (BuildSystemDirPath(file, MAX_PATH, kAnswerFileName)[0] == 0) return;
    WCHAR section[261] = {};
    AnswerFileSection(context, section, 261);
    // Nothing happens without a nonzero mark in the printer's section.
    if (GetPrivateProfileIntW(section, kInstallMarkKey, 0, file) == 0) return;
    LoadJobInfoItemsFromPrinterData(context, kInstallJobInfoMask);
    SetJobControlValuesIfOn(context, kInstallJobInfoMask);
    // The user code is handed to job control only when its setting could be loaded from printer
    // data.
    if (LoadSettingFromPrinterData(context->printer, context, FindItem(context, rdmUserCode)))
        SetJobControlValuesIfOn(context, kJobInfoUserCodeMask);
    // The mark is reset to "0" after the handover, so later contexts skip it until the mark is set
    // again.
    WritePrivateProfileStringW(section, kInstallMarkKey, u"0", file);
}

BOOL ReadVersion(OSVERSIONINFOEXW* version)
{
    *version = OSVERSIONINFOEXW{};
    version->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    return GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(version));
}

bool IsWindows2000(const OSVERSIONINFOEXW& version)
{
    return version.dwMajorVersion == kWindows2000Major && version.dwMinorVersion == kWindows2000Minor;
}

std::uint32_t ReadFlag(DriverContext* context, std::uint16_t item)
{
    return GetItemValue(context, item);
}

}  // namespace

DriverContext* CreateDriverContextUi(HANDLE printer, HANDLE secondPrinter, void*, std::uint16_t flags,
                                     std::uint32_t callerKind, std::int32_t selector, const PRINTER_INFO_2W* info)
{
    // The shared-identity bit is added to the caller kind before the cache lookup, so the lookup
    // and any new context see it.
    if (GetSharedIdentityFlag() == 1) callerKind |= kCallerSharedIdentity;
    PRINTER_INFO_2W* fetched = nullptr;
    // Printer information is fetched only when the caller gave none; only a fetched block is freed
    // at the end.
    if (info == nullptr) {
        fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
        info = fetched;
    }
    // An EnablePdev caller is looked up and created as the stored kind.
    if (callerKind == kCallerEnablePdev) callerKind = kCallerEnablePdevStored;

    // A parked context comes back as it is.
    DriverContext* context =
        LookUpCachedContext(printer, flags, callerKind, selector, info ? info->pPrinterName : nullptr);
    if (context == nullptr) {
        context = CreateDriverContextEx(printer, secondPrinter, flags, callerKind, selector, info);
        // A context taken from the cache skips the mode steps below, which run only for a newly
        // created one.
        const std::uint16_t mode = flags & kCreateModeMask;
        if (context != nullptr && mode == kModeInstall) {
            // At most 31 characters of the help language code fit, plus the terminator.
            lstrcpynW(context->workArea->languageCode, GetHelpLanguageCode(context), 32);
        }
        if (context != nullptr && mode == kModeFull) {
            // Job information is handed over before the settings copy is saved, so the copy is
            // taken after the job information is loaded.
            HandOverInstallJobInfo(context);
            SaveSettingsCopy(context);
        }
    }
    FreeIfNotNull(fetched);
    return context;
}

DriverContext* CreateDriverContext(HANDLE printer, HANDLE secondPrinter, void* reserved, std::uint32_t callerKind)
{
    return CreateDriverContextUi(printer, secondPrinter, reserved, 0, callerKind, 0, nullptr);
}

DriverContext* CreateDriverContextWithFlags(HANDLE printer, HANDLE secondPrinter, void* reserved, std::uint16_t flags,
                                            std::uint32_t callerKind)
{
    return CreateDriverContextUi(printer, secondPrinter, reserved, flags, callerKind, 0, nullptr);
}

DriverContext* CreateDriverContextForMode(HANDLE printer, HANDLE secondPrinter, void* reserved,
                                          std::uint32_t callerKind, std::int32_t selector)
{
    return CreateDriverContextUi(printer, secondPrinter, reserved, 0, callerKind, selector, nullptr);
}

DriverContext* CreateDriverContextWithInfo(HANDLE printer, HANDLE secondPrinter, void* reserved,
                                           std::uint32_t callerKind, const PRINTER_INFO_2W* info)
{
    return CreateDriverContextUi(printer, secondPrinter, reserved, 0, callerKind, 0, info);
}

void ReleaseDriverContextAs(DriverContext* context, std::uint16_t releaseType)
{
    vexl::ReleaseDriverContext(context, releaseType);
}

BOOL IsLocalPrinter(HANDLE printer)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    // FALSE also when the printer's information cannot be fetched.
    const BOOL local = info != nullptr && !IsPrinterInfoConnection(info);
    FreeIfNotNull(info);
    return local;
}

BOOL IsPrinterInfoConnection(const PRINTER_INFO_2W* info)
{
    // An information block counts as a connection when it names a server.
    return info != nullptr && info->pServerName != nullptr;
}

BOOL IsWindows2000BeforeSp4()
{
    OSVERSIONINFOEXW version;
    // Both checks need version 5.0; a failed version read answers FALSE.
    return ReadVersion(&version) && IsWindows2000(version) && version.wServicePackMajor < kServicePack4;
}

BOOL IsWindows2000Sp4()
{
    OSVERSIONINFOEXW version;
    return ReadVersion(&version) && IsWindows2000(version) && version.wServicePackMajor == kServicePack4;
}

BOOL ReadAdminChangeMark(HANDLE printer, std::uint32_t* value)
{
    BYTE bytes[4] = {};
    DWORD type = 0;
    DWORD needed = 0;
    WCHAR name[] = u"AdminChange";
    if (GetPrinterDataW(printer, name, &type, bytes, sizeof bytes, &needed) != ERROR_SUCCESS) return FALSE;
    // The bytes are joined as little-endian, so 01 00 00 00 reads as 1.
    const std::uint32_t read = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                               std::uint32_t(bytes[3]) << 24;
    // The value is written whenever the read succeeded, including 0, but the answer is TRUE only
    // for a nonzero mark.
    if (value != nullptr) *value = read;
    return read != 0;
}

// Each getter answers the named item's stored value unchanged; each setter below passes a fixed 0
// or 1.
std::uint32_t GetInstallUserCodeFlag(DriverContext* context)
{
    return ReadFlag(context, rdmPrintLog);
}
std::uint32_t GetDeviceInfoFlag(DriverContext* context)
{
    return ReadFlag(context, rdmBiDirect);
}
std::uint32_t GetNoPermissionFlag(DriverContext* context)
{
    return ReadFlag(context, rdmNoPermission);
}
std::uint32_t GetUiModeChangeFlag(DriverContext* context)
{
    return ReadFlag(context, rdmPresentUIMode);
}
std::uint32_t GetDllUserCodeFlag(DriverContext* context)
{
    return ReadFlag(context, rdmUserCodeGet);
}
void SetDefaultsModeFlagOff(DriverContext* context)
{
    SetDefaultsModeFlag(context, 0);
}
void SetPackageImportFlagOff(DriverContext* context)
{
    SetPackageImportFlag(context, 0);
}
void SetInstallUserCodeFlagOn(DriverContext* context)
{
    SetInstallUserCodeFlag(context, 1);
}
void SetNoPermissionFlagOn(DriverContext* context)
{
    SetNoPermissionFlag(context, 1);
}
void SetDllUserCodeFlagOn(DriverContext* context)
{
    SetDllUserCodeFlag(context, 1);
}
void MarkDeviceSheetSession(DriverContext* context)
{
    SetDeviceSheetFlag(context, 1);
}
void SetDllUserCodeFlag2On(DriverContext* context)
{
    SetDllUserCodeFlag2(context, 1);
}

void InitPrivateRuntimeFlagsUi(DriverContext* context)
{
    // Without store bytes no runtime flag is set.
    if (GetStoreBytes(context) == nullptr) return;
    InitPrivateRuntimeFlags(context);
    // The companion applications are this library's to find.
    SetBindingAppFlag(context, IsCompanionFunctionInstalled(2, context) ? 1 : 0);
    SetPreviewAppFlag(context, IsCompanionFunctionInstalled(8, context) ? 1 : 0);
}

std::uint16_t SelectFreeSizeTray(DriverContext* context, std::uint16_t paperId, std::uint8_t mode)
{
    // Paper that is not free size selects nothing and answers 0.
    if (!IsFreeSizePaper(paperId)) return 0;
    const int slot = GetSlotForPaperId(paperId, context);
    // The free size is cached with the slot before the slot is range-checked.
    CachePrintFreeSize(context, paperId, slot);
    if (slot < 0 || slot >= kPaperTableRows) return 0;
    const std::uint16_t tray = context->workArea->paperTable[slot].tray;
    // Mode 0 only answers the slot's tray; mode 1 makes it the default source and answers 1; any
    // other mode answers 0.
    if (mode == 0) return tray;
    if (mode == 1) {
        SetItemValue(context, dmDefaultSource, tray);
        return 1;
    }
    return 0;
}

}  // namespace vexl::ui
