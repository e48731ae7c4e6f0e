#include "ui/features/module_chapters.h"

#include "common/storage/module_chapters.h"

namespace vexl::ui {

// Placeholder until the feature's page is built.
int ChapterModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer)
{
    return ChapterModuleCommand(context, command, privateBuffer);
}

int ChapterModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                          LPARAM lParam, void* privateBuffer)
{
    (void)context, (void)page, (void)item, (void)message, (void)wParam, (void)lParam, (void)privateBuffer;
    return 0;
}

int ChapterModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer)
{
    return ChapterModuleEvent(context, event, param, privateBuffer);
}

}  // namespace vexl::ui
