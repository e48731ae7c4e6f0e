// Device information from the printer in the interface library.
#include "ui/services/device_info.h"

#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/printer.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/storage/bidi_answer.h"
#include "common/storage/bidi_config.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/persistence.h"
#include "platform/security.h"
#include "ui/services/messages.h"
#include "ui/services/settings_folder.h"

#include <cstring>
#include <string>

namespace vexl::ui {
namespace {

// Default passed when reading the ex flag key; any other result means the key is present in the
// section.
constexpr int kMissingIniFlag = 7;
// Bit of the ex flag that marks the tray defaults as applied.
constexpr DWORD kTrayDefaultsApplied = 1;
// The bidirectional INI file starts as one empty line.
constexpr char kEmptyIniText[] = "\r\n";

// The input trays that take the printer's defaults once, with their default.
struct TrayDefault {
    // The setting holding the printer's default tray, copied into trayItem.
    std::uint16_t defaultItem;
    std::uint16_t trayItem;
};
// The cover default feeds both the front and the back cover trays.
constexpr TrayDefault kTrayDefaults[] = {
    {rdmCoverDefTray, rdmCoverInputTray},
    {rdmCoverDefTray, rdmBackCoverInputTray},
    {rdmMPDefTray, rdmMPInputTray},
    {rdmReverseCoverDefTray, rdmReverseCoverInputTray},
};

// The status library's errors are not kept in the context while it lives.
class QuietBidiErrors {
public:
    // Detaches the work area's API record for the object's lifetime and puts it back in the
    // destructor, so errors met inside a query are not recorded there, even on an early return.
    // Copying is deleted so the record is restored exactly once.
    explicit QuietBidiErrors(DriverContext* context)
        : work_(context != nullptr ? context->workArea : nullptr), kept_(work_ ? work_->apiRecord : nullptr)
    {
        if (work_) work_->apiRecord = nullptr;
    }
    ~QuietBidiErrors()
    {
        if (work_) work_->apiRecord = kept_;
    }
    QuietBidiErrors(const QuietBidiErrors&) = delete;
    QuietBidiErrors& operator=(const QuietBidiErrors&) = delete;

private:
    ContextWorkArea* work_;
    ApiRecord* kept_;
};

// The busy window shown while it lives.
class BusyWindow {
public:
    // The busy window is opened on construction and closed by the destructor, so every return path
    // closes it.
    BusyWindow(DriverContext* context, HWND owner) : window_(ShowDeviceQueryBusy(context, owner)) {}
    ~BusyWindow() { CloseDeviceQueryBusy(window_); }
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    HWND window_;
};

bool HasWork(DriverContext* context)
{
    // The queries below need a context, its work area and its settings store; callers return early
    // without them.
    return context != nullptr && context->workArea != nullptr && context->store != nullptr;
}

void ZeroItem(DriverContext* context, std::uint16_t id)
{
    SettingItemDescriptor* item = FindItem(context, id);
    std::uint8_t* address = item ? GetItemAddress(context, item) : nullptr;
    // Clears the setting's stored bytes (ItemLength of them) in place; a missing setting or
    // address is skipped.
    if (address) std::memset(address, 0, ItemLength(*item));
}

int ReadBidiIniNumber(DriverContext* context, const WCHAR* key, int fallback)
{
    WCHAR path[MAX_PATH] = {};
    // Without a bidirectional INI path the fallback is returned, as for a missing key.
    if (!GetBidiIniPath(context, path, MAX_PATH)) return fallback;
    return ReadIniInt(GetPrinterSectionName(context), key, fallback, path);
}

// The mark of the tray defaults is kept in the INI file for a printer that
// is not a connection and whose section holds it.
bool IsMarkInIni(DriverContext* context)
{
    return !IsPrinterConnection(context) && HasBidiIniExFlag(context);
}

}  // namespace

// ---- queries ---------------------------------------------------------------------------------

BOOL RunBidiQueryUi(void* reserved, std::uint32_t flags, DriverContext* context)
{
    QuietBidiErrors quiet(context);
    return RunBidiQuery(reserved, flags, context);
}

BOOL RunBidiQueryWithBusyWindow(void* reserved, std::uint32_t flags, DriverContext* context)
{
    // Only interactive queries show a busy window; both paths run the query with errors kept out
    // of the context.
    if ((flags & kBidiQueryInteractive) == 0) return RunBidiQueryUi(reserved, flags, context);
    BusyWindow busy(context, nullptr);
    return RunBidiQueryUi(reserved, flags, context);
}

BOOL QueryDeviceInfoWithProgress(DriverContext* context, HWND owner)
{
    if (!HasWork(context)) return FALSE;
    // A model without bidirectional support counts as success without asking the printer.
    if (!IsBidiSupported(context)) return TRUE;
    BOOL result = FALSE;
    if (IsPrinterBidiEnabled(context) && IsBidiLibraryReady(context, kBidiQueryVersionsOnly)) {
        BusyWindow busy(context, owner);
        result = RunBidiQueryUi(nullptr, kBidiQueryVersionsOnly, context);
    }
    // A query that failed or was not run zeroes both version settings, so no earlier versions stay
    // shown.
    if (!result) {
        ZeroItem(context, rdmSystemVersion);
        ZeroItem(context, rdmEmulationVersion);
    }
    return result;
}

HWND ShowDeviceQueryBusy(DriverContext* context, HWND owner)
{
    return ShowBusyDialogFor(context, owner, kDeviceQueryBusyString);
}

BOOL CloseDeviceQueryBusy(HWND busy)
{
    return CloseBusyDialog(busy);
}

void ShowDeviceInfoMessage(DriverContext* context, HWND owner)
{
    ShowMessageWithStyle(context, owner, kDeviceInfoAppliedString, MB_ICONINFORMATION, MB_OK);
}

void ShowDeviceInfoFailedMessage(DriverContext* context, HWND owner)
{
    ShowWarningOk(context, owner, kDeviceInfoFailedString);
}

BOOL QueryMemoryType(const BidiLibraryInterface* library, HANDLE printer, HANDLE query, DriverContext* context)
{
    // Without a library or work there is nothing to read, and that counts as success.
    if (library == nullptr || !HasWork(context)) return TRUE;
    QuietBidiErrors quiet(context);
    return ReadChannelInfo(BidiQuery{library, printer, query}, context);
}

BOOL QueryEmulationVersion(const BidiLibraryInterface* library, HANDLE printer, HANDLE query,
                           DriverContext* context)
{
    if (library == nullptr || !HasWork(context)) return FALSE;
    QuietBidiErrors quiet(context);
    // A channel that cannot be opened gave no version: that is a failure,
    // not an answer.
    BidiQuery channel{library, printer, query};
    // Failing to open the channel fails the query unless the last error is
    // kBidiErrorTreatedAsDone, in which case the version is still read.
    if (!library->openChannel(printer, &channel.query, kBidiChannel, kBidiChannelOpenArgument) &&
        GetLastError() != kBidiErrorTreatedAsDone)
        return FALSE;
    return ReadEmulationVersionOnChannel(channel, context);
}

// ---- document-sheet start --------------------------------------------------------------------

BOOL DecideDeviceInfoAtSheetStart(DriverContext* context, HWND owner)
{
    if (!HasWork(context)) return FALSE;
    if (!IsBidiSupported(context)) return TRUE;
    // For a local printer whose INI section holds the flag, a set flag only marks the state and a
    // clear one asks the modules to refresh. Otherwise missing printer-data configuration or a
    // forced refresh asks the modules; else the stored function bits are applied without a query.
    if (!IsPrinterConnection(context) && HasBidiIniFlag(context)) {
        if (IsBidiIniFlagSet(context)) return MarkBidiState(context);
        return RefreshDeviceInfoViaModules(context, owner) != 0 ? TRUE : FALSE;
    }
    if (!IsBidiConfiguredInPrinterData(context) || IsDeviceInfoRefreshForced(context))
        return RefreshDeviceInfoViaModules(context, owner) != 0 ? TRUE : FALSE;
    MarkBidiState(context);
    std::uint8_t bits = 0;
    ReadBidiFuncData(context, &bits);
    SetBidiFuncBits(context, bits);
    return TRUE;
}

std::int32_t RefreshDeviceInfoViaModules(DriverContext* context, HWND owner)
{
    (void)owner;  // the busy window of the query is owned by the active window
    // Result stays 0 unless a module fills it in.
    RefreshDeviceRecord record{nullptr, 0};
    NotifySettingsModules(context, kModuleEventRefreshDevice, &record);
    return record.result;
}

BOOL IsDeviceInfoRefreshForced(DriverContext* context)
{
    std::uint32_t answer = 0;
    // Any module that writes a nonzero answer forces the refresh.
    NotifySettingsModules(context, kModuleEventDeviceRefreshForced, &answer);
    return answer != 0 ? TRUE : FALSE;
}

// ---- the printer's tray defaults ----------------------------------------------------------------

BOOL AreTrayDefaultsApplied(DriverContext* context)
{
    // Without work the defaults count as applied, so ApplyTrayDefaults does nothing.
    if (!HasWork(context)) return TRUE;
    bool applied = false;
    if (IsMarkInIni(context)) {
        applied = IsBidiIniExFlagSet(context) != 0;
    } else {
        DWORD flag = 0;
        applied = ReadBidiExFlag(context, &flag) && (flag & kTrayDefaultsApplied) != 0;
    }
    // When the mark is missing and RewriteBidiFlag returns false, the defaults still count as
    // applied and the trays are left alone.
    if (!applied && !RewriteBidiFlag(context)) applied = true;
    return applied ? TRUE : FALSE;
}

void ApplyTrayDefaults(DriverContext* context)
{
    // This only copies the values; the mark is written separately by MarkTrayDefaultsApplied.
    if (AreTrayDefaultsApplied(context)) return;
    for (const TrayDefault& tray : kTrayDefaults)
        SetItemValue(context, tray.trayItem, GetItemValue(context, tray.defaultItem));
    const std::uint32_t chapterTray = GetItemValue(context, rdmChapterDefTray1);
    SetItemValue(context, wdmChapterTray, chapterTray);
    const WCHAR* ini = GetSettingsIniPath(context);
    if (ini == nullptr) return;
    // The chapter tray is also stored as decimal text under "wdmChapterTray" in the printer's
    // section of the settings INI; e.g. value 3 is written as "3".
    const std::string digits = std::to_string(chapterTray);
    const std::u16string text(digits.begin(), digits.end());
    WriteIniString(GetPrinterSectionName(context), u"wdmChapterTray", text.c_str(), ini);
}

void MarkTrayDefaultsApplied(DriverContext* context)
{
    if (!HasWork(context)) return;
    // The mark goes where AreTrayDefaultsApplied reads it: the INI file for a local printer whose
    // section holds it, the printer data otherwise.
    if (IsMarkInIni(context)) {
        WriteBidiExFlag(context, kTrayDefaultsApplied);
    } else {
        WritePrinterBidiExFlag(context, kTrayDefaultsApplied);
    }
}

BOOL ReadBidiExFlag(DriverContext* context, DWORD* flag)
{
    std::uint8_t bytes[4] = {};
    if (!ReadPrinterDataValue(context->printer, bytes, sizeof(bytes), kBidiExFlagName, context)) return FALSE;
    *flag = static_cast<DWORD>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24);
    return TRUE;
}

BOOL WritePrinterBidiExFlag(DriverContext* context, DWORD flag)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(flag), static_cast<std::uint8_t>(flag >> 8),
                                   static_cast<std::uint8_t>(flag >> 16), static_cast<std::uint8_t>(flag >> 24)};
    return WritePrinterDataBinary(context->printer, bytes, sizeof(bytes), kBidiExFlagName, context);
}

BOOL ReadBidiFuncData(DriverContext* context, std::uint8_t* bits)
{
    // Only one byte of the function value is read.
    return ReadPrinterDataValue(context->printer, bits, 1, kBidiFuncName, context);
}

BOOL HasBidiIniExFlag(DriverContext* context)
{
    // True when the key exists at all, whatever its value.
    return ReadBidiIniNumber(context, kBidiExFlagName, kMissingIniFlag) != kMissingIniFlag ? TRUE : FALSE;
}

BOOL IsBidiIniExFlagSet(DriverContext* context)
{
    // A missing key reads as 0, which is not set.
    return ReadBidiIniNumber(context, kBidiExFlagName, 0) != 0 ? TRUE : FALSE;
}

// ---- the INI file ------------------------------------------------------------------------------

void PrepareBidiIniFile(DriverContext* context)
{
    WCHAR path[MAX_PATH] = {};
    if (context == nullptr || !GetBidiIniPath(context, path, MAX_PATH)) return;
    PSECURITY_DESCRIPTOR descriptor = MakeEveryoneAccessDescriptor();
    if (descriptor == nullptr) return;
    // The file is created only when missing, holding a single empty line; an existing file keeps
    // its content.
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
        HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, kEmptyIniText, sizeof(kEmptyIniText) - 1, &written, nullptr);
            CloseHandle(file);
        }
    }
    // A file system that does not take the descriptor at creation gets it here.
    SetFileSecurityW(path, DACL_SECURITY_INFORMATION, descriptor);
    FreeAccessDescriptor(descriptor);
}

}  // namespace vexl::ui
