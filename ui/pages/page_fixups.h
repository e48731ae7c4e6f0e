// Set-up fix-ups of the loaded page table, the engine's built-in page hook
// and the re-initialisation of combos that other settings feed.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

// A control of a page: {page id, control id}; a list ends with page id 0.
struct PageControlRef {
    std::uint16_t pageId;
    std::uint16_t controlId;
};

void FixUpLoadedItems(DriverContext* context);
// Always 0: it never consumes a message.
int PreModuleHook(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                  LPARAM lParam);
int ReinitPageControls(DriverContext* context, const PageControlRef* list);
int ReinitInputTrayCombos(DriverContext* context);
int ReinitPaperSizeCombos(DriverContext* context);
int ReinitOutputTrayCombos(DriverContext* context);
int ReinitLayoutCombos(DriverContext* context);
void RefreshPresetCombos(DriverContext* context);
void ReinitStampCombo(DriverContext* context);

}  // namespace vexl::ui
