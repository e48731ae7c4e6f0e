// The control hook chain: the engine's built-in page hook, then the page
// hook of each settings module in table order. The first answer that is not
// 0 ends the chain; only the answer 1 makes the engine skip a control type's
// own init or refresh.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

// context, page and item may be NULL; without a context only the built-in
// hook runs. 0: nobody took the message.
int RunControlHooks(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                    LPARAM lParam);

}  // namespace vexl::ui
