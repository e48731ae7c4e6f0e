// Presets: the preset combos, name edits and manage buttons of the pages,
// the preset icon page, the preset manager and the save dialog.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

int PresetModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                         LPARAM lParam, void* privateBuffer);
int PresetModuleEvent(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer);

}  // namespace vexl::ui
