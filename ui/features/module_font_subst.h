// Font substitution: the face list and the device font list.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

int FontSubstModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void* privateBuffer);

}  // namespace vexl::ui
