// Watermarks and stamps: the stamp controls and dialogs, the font choosers,
// the header and footer dialog and the copy-protect dialog.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

int WatermarkModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void* privateBuffer);
int WatermarkModuleEvent(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer);

}  // namespace vexl::ui
