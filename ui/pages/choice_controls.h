// The handlers of the choice controls (lists, combos, owner-drawn rows,
// check lists, the preset picture list), check boxes, radio buttons, static
// texts, pictures, icons, tabs and trees.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// Static texts and group boxes (1, 4, 5, 6, 44-46, 64, 65, 83, 101, 102) and
// the refresh of the push buttons.
void RefreshStaticText(DriverContext* context, PageDesc* page, PageItem* item);
// Type 2, the option picture the engine paints; type 3, the option icon.
void RefreshOptionPicture(DriverContext* context, PageDesc* page, PageItem* item);
void RefreshOptionIcon(DriverContext* context, PageDesc* page, PageItem* item);
// Type 22.
void RefreshCheckBox(DriverContext* context, PageDesc* page, PageItem* item);
int NotifyCheckBox(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam);
int ClickCheckBox(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                  LPARAM lParam);
// Type 41.
void RefreshRadioButton(DriverContext* context, PageDesc* page, PageItem* item);
int NotifyRadioButton(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam);
int ClickRadioButton(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                     LPARAM lParam);
// Types 42, 43 and 48 fill with the offered options; 47 and 49 start empty.
int InitChoiceRows(DriverContext* context, PageDesc* page, PageItem* item);
int InitOwnerDrawnRows(DriverContext* context, PageDesc* page, PageItem* item);
void RefreshChoiceSelection(DriverContext* context, PageDesc* page, PageItem* item);
void RefreshOwnerDrawnCombo(DriverContext* context, PageDesc* page, PageItem* item);
int NotifyChoiceRow(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam);
int OwnerDrawnListMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                          LPARAM lParam);
int OwnerDrawnComboMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                           LPARAM lParam);
int CheckListMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                     LPARAM lParam);
// Type 50, the preset picture list.
int InitPresetIconList(DriverContext* context, PageDesc* page, PageItem* item);
int NotifyPresetIconList(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam);
int PresetIconListMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                          LPARAM lParam);
// Type 104, tabs; type 105, the tree of pages and settings.
int InitTabControl(DriverContext* context, PageDesc* page, PageItem* item);
int TabControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                      LPARAM lParam);
int InitPageTree(DriverContext* context, PageDesc* page, PageItem* item);
int PageTreeMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                    LPARAM lParam);

// Steps the controls of the item's step entries by their steps, within
// their ranges. Always 1.
int StepLinkedValues(DriverContext* context, PageDesc* page, PageItem* item);
// The last visible item of the page whose window contains the screen point.
PageItem* FindControlAtPoint(PageDesc* page, int x, int y);

}  // namespace vexl::ui
