// Custom paper size: the size list, the size dialog and the unit dialog.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

int CustomPaperModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer);
int CustomPaperModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                              LPARAM lParam, void* privateBuffer);

}  // namespace vexl::ui
