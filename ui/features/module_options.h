// Installable options and input trays of the device dialog.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

int OptionsModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                          LPARAM lParam, void* privateBuffer);

}  // namespace vexl::ui
