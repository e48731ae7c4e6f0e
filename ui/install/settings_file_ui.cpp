// Settings files where a person is present, and the text export.
#include "ui/install/settings_file_ui.h"

#include "common/core/file_names.h"
#include "common/core/item_layout.h"
#include "common/core/printer_facts.h"
#include "common/storage/directories.h"
#include "common/storage/settings_files.h"
#include "ui/install/settings_package.h"
#include "ui/services/messages.h"

#include <optional>

namespace vexl::ui {
namespace {

// A file read with the quality-list flag is refused without a message, even when the caller asked
// for one.
constexpr std::uint32_t kQuietHeaderFlag = kSettingsQualityList;
// A file read as a preset carrier (bit 15) tells nothing itself: its caller
// speaks for it.
constexpr std::uint32_t kQuietPassFlag = kSettingsPresetCarrier;
// Every export adds these two bits to the caller's flags, so the pass writes under the RSD section
// whatever kind of settings the flags name.
constexpr std::uint32_t kExportFlags = kSettingsRsdSection | kSettingsWrite;
// The printer items are written into the default package as into an install file.
constexpr std::uint32_t kPrinterItemsWrite = kSettingsWrite | kSettingsInstallFile;

// Flags whose export names the section after the driver.
constexpr std::uint32_t kDriverSectionExports[] = {0, kSettingsWrite, kSettingsPresetCarrier,
                                                    kSettingsPresetCarrier | kSettingsWrite};

// Called with the caller's flags before kExportFlags is added, and only an exact match counts: a
// kind with any other bit set exports under the printer's own section name.
bool ExportsUnderDriverName(std::uint32_t flags)
{
    for (std::uint32_t listed : kDriverSectionExports)
        if (flags == listed) return true;
    return false;
}

// The header check of the item pass: it speaks unless the file is read as a
// preset carrier.
BOOL VerifyHeaderInPass(const WCHAR* path, const WCHAR* section, std::uint32_t flags, DriverContext* context,
                        const char* sectionText, IniSectionText* build, std::int32_t* position, BOOL majorOnly)
{
    // The preset-carrier bit silences only the header message; the lock check keeps its own
    // message.
    const BOOL showMessage = (flags & kQuietPassFlag) == 0 ? TRUE : FALSE;
    return VerifySettingsFileHeaderUi(path, section, flags, showMessage, context, sectionText, build, position,
                                      majorOnly);
}

}  // namespace

BOOL VerifySettingsFileHeaderUi(const WCHAR* path, const WCHAR* section, std::uint32_t flags, BOOL showMessage,
                                DriverContext* context, const char* sectionText, IniSectionText* build,
                                std::int32_t* position, BOOL majorOnly)
{
    // An accepted header returns at once, so a message only ever follows a refusal.
    if (VerifySettingsFileHeader(path, section, flags, context, sectionText, build, position, majorOnly)) return TRUE;
    // Both conditions must hold: the caller asked for a message, and the file is not read with the
    // quality-list bit.
    if (showMessage && (flags & kQuietHeaderFlag) == 0)
        ShowWarningWithText(context, nullptr, kHeaderRefusedMessage, path);
    return FALSE;
}

BOOL CheckSettingsFileLocksUi(DriverContext* context, const WCHAR* path, const WCHAR* section, std::uint32_t flags)
{
    // Only a refusal reaches the message, which names the path of the file that would change a
    // locked value.
    if (CheckFileAgainstLocks(context, path, section, flags)) return TRUE;
    ShowWarningWithText(context, nullptr, kLockRefusedMessage, path);
    return FALSE;
}

SettingsFileChecks GetInterfaceSettingsFileChecks()
{
    // Handing these two to the common item pass makes every refusal it meets speak to the person.
    return SettingsFileChecks{VerifyHeaderInPass, CheckSettingsFileLocksUi};
}

BOOL TransferSettingsItemsUi(HANDLE printer, const WCHAR* path, std::uint32_t flags, DriverContext* context)
{
    return TransferSettingsItemsWith(printer, path, flags, context, GetInterfaceSettingsFileChecks());
}

BOOL ExportSettingsText(HANDLE printer, const WCHAR* path, std::uint32_t flags, DriverContext* context)
{
    // Without a work area nothing is exported, and the answer is FALSE.
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    WCHAR target[MAX_PATH] = {};
    BuildSettingsDirPath(target, MAX_PATH, kPrinterItemsExportName, context);
    // An empty target means no settings directory could be had, so the caller's path is used.
    const WCHAR* file = target[0] != 0 ? target : path;
    std::optional<PrinterSectionSwap> swap;
    // The optional keeps the swap alive until the function returns, so the whole transfer below
    // runs under the driver's name.
    if (ExportsUnderDriverName(flags) && GetDriverName(context) != nullptr) swap.emplace(context, GetDriverName(context));
    return TransferSettingsItemsUi(printer, file, flags | kExportFlags, context);
}

BOOL WriteDefaultRstPrinterItems(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    WCHAR package[MAX_PATH] = {};
    const WCHAR* language = GetInstallSectionName(context);
    // A missing install section or a model INI without "DefaultRst" is not a failure: nothing is
    // written and the answer is TRUE.
    if (language == nullptr || !ReadModelDefaultRst(package, context)) return TRUE;
    ExpandToDriverDirectory(package, MAX_PATH, context);
    // A name that is still relative after expansion, because no driver directory could be built,
    // is left unwritten.
    if (!IsAbsolutePath(package)) return TRUE;
    WriteSettingsFileHeader(package, nullptr, context, language, FALSE);
    // The two item ranges go into the same language section, right after the header.
    TransferItemRange(package, kPrinterItemsWrite, context, language, nullptr, kPrinterItems.first,
                      kPrinterItems.last);
    TransferItemRange(package, kPrinterItemsWrite, context, language, nullptr, kPrinterNameItems.first,
                      kPrinterNameItems.last);
    return TRUE;
}

}  // namespace vexl::ui
