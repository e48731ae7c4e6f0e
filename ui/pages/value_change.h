// A control's new value against the model's constraints: the value is
// written, the alert list evaluated, the box shown now or deferred, and the
// value kept or taken back; conflicts open their follow-up dialogs.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "common/model/compiled_model.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

using model::BlockOffset;

// 1 when an alert refused the change (and it was taken back), 0 otherwise.
// With store FALSE only the item's constraints are checked.
int ApplyControlValue(DriverContext* context, PageDesc* page, PageItem* item, int value, BOOL store);
int StoreControlValue(DriverContext* context, PageDesc* page, PageItem* item, int value);
// The alert's message box: the MessageBoxW result, 0 without a message.
int ShowConflictMessage(DriverContext* context, BlockOffset alert, HWND owner);
// 1 when a follow-up dialog was opened.
int ResolveOptionConflict(DriverContext* context, PageDesc* page, BlockOffset uiEntry, std::uint16_t followUpMode);
// The message-box answer, 0 when no alert fires.
int ResolveButtonConflict(DriverContext* context, PageDesc* page, BlockOffset uiEntry);
void RefreshByMode(DriverContext* context, std::uint16_t mode);
BOOL AnySettingChanged(DriverContext* context);
void ClearChangeMarks(DriverContext* context);

}  // namespace vexl::ui
