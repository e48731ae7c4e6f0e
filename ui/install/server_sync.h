// The configuration of a print server's printer taken by its image on a
// terminal server, through the remote-management library "QXBIDISS.dll":
// the server printer's bidirectional flags file, settings INI, preset and
// quality files and printer data are fetched once at printer
// initialisation, and merged into the printer's own files at the first
// document sheet; the server's DEVMODE is fetched for a DEVMODE conversion.
//
// Progress is kept in printer data "TelvanConnection" and "TelvanIni" and in
// "TelvanFlg" of section [telvan] of the copied settings INI:
//   not synced   absent  absent  absent
//   fetched      1       1       1        (SyncServerConfiguration)
//   applied      1       2       2        (ApplyServerConfigurationAtSheetStart)
// On a terminal server each user has a settings INI of his own, copied from
// the shared one: "applied" says the copy was merged for some user, and the
// user's own INI says whether it was merged for him ("TelvanIni" = 2 in the
// printer's section, with "TelvanInstTime" the install time of the copy it
// went into). The copy stays, so every user's first sheet merges it.
// An operation that fails anywhere leaves the printer's files, printer data
// and progress values as they were, so that the next one tries again: the
// copies it fetched are removed and the server's printer data are taken
// only once every call of the library has answered.
//
// The copies are fetched into, and read back from, the same folder: the
// printer's shared settings directory, then the printer's name without the
// characters a file name cannot hold.
#pragma once

#include "common/core/context.h"
#include "common/storage/server_library.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

inline constexpr const WCHAR* kServerIniProgressName = u"TelvanIni";
inline constexpr const WCHAR* kServerFlagSection = u"telvan";
inline constexpr const WCHAR* kServerFlagKey = u"TelvanFlg";

// Fetches the server's configuration unless it was fetched already; TRUE
// when it is at hand.
BOOL SyncServerConfiguration(DriverContext* context);
// Tells the library to forget what it kept of the printer (a connection
// added); TRUE when it did.
BOOL ClearServerSavedInformation(DriverContext* context);
// At document-sheet start: the fetched configuration merged into the
// user's own files of the printer, once for each user (and again after his
// copy was made afresh); TRUE when it was merged now.
BOOL ApplyServerConfigurationAtSheetStart(DriverContext* context);
// The user's lists were made afresh from the printer's own: the mark that
// the server's configuration went into them goes, so his next sheet merges
// it again.
void ForgetServerMergeForUser(DriverContext* context);
// The server's DEVMODE (GetDevmodeSize bytes) into out for a server of kind
// 18, with the kind handed back; TRUE when out was filled.
BOOL FetchServerDevmode(DriverContext* context, DEVMODEW* out, BYTE* serverKind);

// The server's lists, custom sizes and stamps from the copied settings INI
// into the printer's own settings INI (when it is not the shared one), and
// each copied preset and quality file loaded under serverSection and stored
// into its slot, a file of the user's own preset folder marked as the
// server's ("TelvanFlg" = 2 in section [telvan]). FALSE when there is no copy to merge.
BOOL MergeServerSettingsIni(DriverContext* context, const WCHAR* serverSection);

// The folder of the copies, "<shared settings directory>\<printer>", into
// out (MAX_PATH characters); FALSE when the printer's name leaves no usable
// folder name.
BOOL BuildServerCopyFolder(DriverContext* context, WCHAR* out);

}  // namespace vexl::ui
