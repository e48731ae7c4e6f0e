#include "ui/features/module_presets.h"

namespace vexl::ui {

// Placeholder until the feature's page is built.
int PresetModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                         LPARAM lParam, void* privateBuffer)
{
    (void)context, (void)page, (void)item, (void)message, (void)wParam, (void)lParam, (void)privateBuffer;
    return 0;
}

int PresetModuleEvent(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer)
{
    (void)context, (void)event, (void)param, (void)privateBuffer;
    return 0;
}

}  // namespace vexl::ui
