// Device information from the printer where a person is present: the
// device-information button with its busy window, the decision at
// document-sheet start whether the printer must be asked now, the printer's
// tray defaults applied once per printer to the document settings, and the
// bidirectional INI file "TZ00C171.ini" prepared open to every user.
//
// The query, its parsers and the stored flags are the common library's; this
// library runs them without keeping the library's errors in the context (it
// has no settings-interface record to keep them in), and shows the busy
// window while an interactive query runs.
#pragma once

#include "common/core/context.h"
#include "common/storage/bidi_library.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

inline constexpr std::uint16_t kDeviceQueryBusyString = 7001;
inline constexpr std::uint16_t kDeviceInfoAppliedString = 7002;
inline constexpr std::uint16_t kDeviceInfoFailedString = 7003;

// ---- queries ---------------------------------------------------------------------------------

// RunBidiQuery, recording no error of the status library in the context.
BOOL RunBidiQueryUi(void* reserved, std::uint32_t flags, DriverContext* context);
// The query of QueryPrinterConfig in this library: RunBidiQueryUi, behind
// the busy window when it is interactive (flag 1).
BOOL RunBidiQueryWithBusyWindow(void* reserved, std::uint32_t flags, DriverContext* context);
// The device-information button: 1 at once for a model without
// bidirectional support; otherwise the versions are asked behind the busy
// window, and a failed query (or a printer whose bidirectional support is
// off) clears the system and emulation versions.
BOOL QueryDeviceInfoWithProgress(DriverContext* context, HWND owner);
HWND ShowDeviceQueryBusy(DriverContext* context, HWND owner);
BOOL CloseDeviceQueryBusy(HWND busy);
// Tells the person that what the printer reported was applied.
void ShowDeviceInfoMessage(DriverContext* context, HWND owner);
// Tells the person that the printer could not be asked and nothing changed.
void ShowDeviceInfoFailedMessage(DriverContext* context, HWND owner);

// Channel 15 of a started query: memory type (code 258; no answer or any
// answer but 2 is 1, 2 is 0), then the emulation version (code 2) and the
// other text (code 259), each stored no longer than its setting. Always 1.
BOOL QueryMemoryType(const BidiLibraryInterface* library, HANDLE printer, HANDLE query, DriverContext* context);
// The emulation version alone: FALSE when the channel cannot be opened or
// the answer cannot be held.
BOOL QueryEmulationVersion(const BidiLibraryInterface* library, HANDLE printer, HANDLE query,
                           DriverContext* context);

// ---- document-sheet start --------------------------------------------------------------------

// Whether the device information is at hand: recorded in "TZ00C171.ini"
// (not for a connection) or in printer data, else the printer is asked now
// through the settings modules.
BOOL DecideDeviceInfoAtSheetStart(DriverContext* context, HWND owner);
// Event 17 to the settings modules; their answer.
std::int32_t RefreshDeviceInfoViaModules(DriverContext* context, HWND owner);
// Event 65 to the settings modules; their answer (0 when none answers).
BOOL IsDeviceInfoRefreshForced(DriverContext* context);

// ---- the printer's tray defaults ----------------------------------------------------------------

// Applied once per printer: the mark is BidiExFlag of the printer's section
// of "TZ00C171.ini" when the printer is not a connection and the section has
// it, else bit 0 of printer data "BidiExFlag". When printer data cannot be
// written, the defaults count as applied (they could never be marked).
BOOL AreTrayDefaultsApplied(DriverContext* context);
// The cover, back-cover, multi-purpose and reverse-cover input trays take
// the printer's defaults unless applied; the chapter tray always takes its
// default, also written under "wdmChapterTray" in the settings INI.
void ApplyTrayDefaults(DriverContext* context);
void MarkTrayDefaultsApplied(DriverContext* context);
// Printer data "BidiExFlag" (4 bytes).
BOOL ReadBidiExFlag(DriverContext* context, DWORD* flag);
BOOL WritePrinterBidiExFlag(DriverContext* context, DWORD flag);
// Printer data "BidiFunc" (1 byte).
BOOL ReadBidiFuncData(DriverContext* context, std::uint8_t* bits);
// "BidiExFlag" in the printer's section of "TZ00C171.ini": present (read
// with the default 7), and set.
BOOL HasBidiIniExFlag(DriverContext* context);
BOOL IsBidiIniExFlagSet(DriverContext* context);

// ---- the INI file ------------------------------------------------------------------------------

// "TZ00C171.ini" of the settings directory open to Everyone: an existing
// file gets the Everyone DACL, a missing one is created with it holding CR LF.
void PrepareBidiIniFile(DriverContext* context);

}  // namespace vexl::ui
