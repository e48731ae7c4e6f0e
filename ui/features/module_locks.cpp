#include "ui/features/module_locks.h"

#include "common/storage/module_locks.h"

namespace vexl::ui {

// Placeholder until the feature's page is built.
int LockModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer)
{
    return LockModuleCommand(context, command, privateBuffer);
}

int LockModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                       LPARAM lParam, void* privateBuffer)
{
    (void)context, (void)page, (void)item, (void)message, (void)wParam, (void)lParam, (void)privateBuffer;
    return 0;
}

int LockModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer)
{
    return LockModuleEvent(context, event, param, privateBuffer);
}

}  // namespace vexl::ui
