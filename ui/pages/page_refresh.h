// The refresh of a page after a change: every control is shown, hidden,
// enabled or disabled by the constraints, with lock markers and the preset
// marker, and shows its setting's value.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

namespace vexl::ui {

// With all TRUE every control is treated as changed.
void RefreshPage(DriverContext* context, PageDesc* page, BOOL all);

}  // namespace vexl::ui
