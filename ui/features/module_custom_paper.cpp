#include "ui/features/module_custom_paper.h"

#include "common/storage/module_custom_paper.h"

namespace vexl::ui {

// Placeholder until the feature's page is built.
int CustomPaperModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer)
{
    return CustomPaperModuleCommand(context, command, privateBuffer);
}

int CustomPaperModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                              LPARAM lParam, void* privateBuffer)
{
    (void)context, (void)page, (void)item, (void)message, (void)wParam, (void)lParam, (void)privateBuffer;
    return 0;
}

}  // namespace vexl::ui
