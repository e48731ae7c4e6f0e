#include "ui/features/module_font_subst.h"

namespace vexl::ui {

// Placeholder until the feature's page is built.
int FontSubstModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void* privateBuffer)
{
    (void)context, (void)page, (void)item, (void)message, (void)wParam, (void)lParam, (void)privateBuffer;
    return 0;
}

}  // namespace vexl::ui
