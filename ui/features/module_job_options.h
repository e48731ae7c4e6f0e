// The job options module and its pages.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

int JobOptionModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer);
int JobOptionModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void* privateBuffer);
int JobOptionModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer);

}  // namespace vexl::ui
