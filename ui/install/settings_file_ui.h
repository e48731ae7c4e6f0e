// Settings files where a person is present: the header check that says why
// a file is refused, the administrator-lock check that names the file that
// breaks a lock, the item pass with both, the text export of the printer's
// settings into "TZ00C172.txt", and the printer items written into the
// model's default settings package.
//
// A file of an older minor settings version of this major is brought
// forward by the conversion script after its items are read, by the item
// pass itself: the header check does not convert, so that what is
// converted is what the file held.
#pragma once

#include "common/core/context.h"
#include "common/storage/ini.h"
#include "common/storage/settings_files.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

inline constexpr std::uint16_t kHeaderRefusedMessage = 10023;
inline constexpr std::uint16_t kLockRefusedMessage = 12041;

// The common header check; a refused file is named in message 10023 when
// showMessage is set and flags lack the quality-list bit 0x10.
BOOL VerifySettingsFileHeaderUi(const WCHAR* path, const WCHAR* section, std::uint32_t flags, BOOL showMessage,
                                DriverContext* context, const char* sectionText, IniSectionText* build,
                                std::int32_t* position, BOOL majorOnly);
// The item pass of the common library with these checks: the message of a
// refused header unless flags hold 0x8000, message 12041 for a plain load
// that breaks a lock. The status of the file is kept in the context
// (GetSettingsFileError): 0 accepted, 1 refused by its header (the result
// is then 1 and nothing was read), 2 unreadable, 3 refused under the locks.
BOOL TransferSettingsItemsUi(HANDLE printer, const WCHAR* path, std::uint32_t flags, DriverContext* context);
// Whether section of path keeps every locked value; at the first that it
// would change, message 12041 names the file and the answer is FALSE.
BOOL CheckSettingsFileLocksUi(DriverContext* context, const WCHAR* path, const WCHAR* section, std::uint32_t flags);
// The checks of this library, which process attach puts in place of the
// common ones.
SettingsFileChecks GetInterfaceSettingsFileChecks();

// The settings of the kind in flags as text into "TZ00C172.txt" of the
// settings directory (path only when no directory can be had), in
// "VEXLRsdSection". For flags 0, 2, 0x8000 and 0x8002 the printer's section
// is named after the driver while it runs.
BOOL ExportSettingsText(HANDLE printer, const WCHAR* path, std::uint32_t flags, DriverContext* context);

// The full header and the printer items (10001-10434 and 1452-1542, without
// the user codes) into the language section of the default settings package
// that the model INI names ("DefaultRst"); nothing when it names none.
// FALSE only without a context.
BOOL WriteDefaultRstPrinterItems(DriverContext* context);

}  // namespace vexl::ui
