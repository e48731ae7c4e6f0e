// The control hook chain: the built-in page hook first, then the page hook
// of each settings module of the context, in table order.
#include "ui/pages/control_hooks.h"

#include "common/core/settings_modules.h"
#include "ui/pages/page_fixups.h"

namespace vexl::ui {

int RunControlHooks(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                    LPARAM lParam)
{
    int result = PreModuleHook(context, page, item, message, wParam, lParam);
    if (result != 0 || context == nullptr || context->workArea == nullptr) return result;
    const SettingsModuleTable* table = context->workArea->moduleTable;
    if (table == nullptr || table->rows == nullptr) return 0;
    for (int row = 0; row < table->count && result == 0; ++row) {
        const SettingsModule& module = table->rows[row];
        if (module.page != nullptr)
            result = module.page(context, page, item, message, wParam, lParam, module.privateBuffer);
    }
    return result;
}

}  // namespace vexl::ui
