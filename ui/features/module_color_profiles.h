// Colour adjustment, quality lists and colour profiles.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

int ColorModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer);
int ColorModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                        LPARAM lParam, void* privateBuffer);

}  // namespace vexl::ui
