#include "ui/features/module_color_profiles.h"

#include "common/storage/module_color_profiles.h"

namespace vexl::ui {

// Placeholder until the feature's page is built.
int ColorModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer)
{
    return ColorModuleCommand(context, command, privateBuffer);
}

int ColorModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                        LPARAM lParam, void* privateBuffer)
{
    (void)context, (void)page, (void)item, (void)message, (void)wParam, (void)lParam, (void)privateBuffer;
    return 0;
}

}  // namespace vexl::ui
