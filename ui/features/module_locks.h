// The settings lock page and its status page: the administrator's lock
// dialog shows the locked values, asks before its locks are kept, and marks
// the lock data changed so that the device sheet's apply writes them; the
// module's commands reset settings under the default lock, stamp the stamp
// slots' lock sections, and take the lock keys out of exported preset and
// quality files.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

inline constexpr std::uint16_t kStringLockWarning = 12034;

// rdmLockPrnMethod follows rdmPrnMethod, except for the methods 2, 5 and 7.
void MirrorPrintMethodLock(DriverContext* context);
// The printer's stored default DEVMODE and stored settings, merged as the
// device sheet merges, with the device-information flag and the
// bidirectional function bits kept.
void ResetLockSettingsToPrinterDefault(DriverContext* context);
// The stamp of the slot from its lock section of the settings INI.
void LoadStampLock(DriverContext* context, int slot);
void SaveStampLocks(DriverContext* context);
void DeleteStampLocks(DriverContext* context);
// The exported files are named by the path given: its fifth character from
// the end is the file's index character. FALSE when the path cannot name
// them (too short, no extension, no base-36 field for the quality files).
BOOL RemoveLockKeysFromPresetFiles(DriverContext* context, const WCHAR* path);
BOOL RemoveLockKeysFromQualityFiles(DriverContext* context, const WCHAR* path);

// The texts of the lock dialog's locked values, and the N-up text alone.
void FillLockValueTexts(DriverContext* context, PageDesc* page);
void ShowNupLockText(DriverContext* context, PageDesc* page);
// The lock status dialog's text: the locked settings with their values, one
// a line, and whether the locks are in force.
void ShowLockStatus(DriverContext* context, PageDesc* page);
void LoadPresetNameForLockPage(DriverContext* context);

int LockModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer);
int LockModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                       LPARAM lParam, void* privateBuffer);
int LockModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer);

}  // namespace vexl::ui
