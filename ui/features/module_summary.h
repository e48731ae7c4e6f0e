// The settings summary.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

// Fills a multi-line text control: the summary when the control carries a
// line list, else its own text with each backslash-n turned into a line
// break. The text is set only when it changed.
void BuildSettingsSummary(DriverContext* context, PageDesc* page, PageItem* item);

int SummaryModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                          LPARAM lParam, void* privateBuffer);

}  // namespace vexl::ui
