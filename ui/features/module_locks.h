// The settings lock page and its status page.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

int LockModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer);
int LockModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                       LPARAM lParam, void* privateBuffer);
int LockModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer);

}  // namespace vexl::ui
