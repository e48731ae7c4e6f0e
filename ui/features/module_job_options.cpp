#include "ui/features/module_job_options.h"

#include "common/storage/module_job_options.h"

namespace vexl::ui {

// Placeholder until the feature's page is built.
int JobOptionModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer)
{
    return JobOptionModuleCommand(context, command, privateBuffer);
}

int JobOptionModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void* privateBuffer)
{
    (void)context, (void)page, (void)item, (void)message, (void)wParam, (void)lParam, (void)privateBuffer;
    return 0;
}

int JobOptionModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer)
{
    return JobOptionModuleEvent(context, event, param, privateBuffer);
}

}  // namespace vexl::ui
