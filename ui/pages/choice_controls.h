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

// Extra data kind 5 of a push button: the controls it steps together, each
// by its own signed step (the colour balance buttons step three sliders).
struct StepEntry {
    std::uint16_t controlId;
    std::int16_t step;
};
struct StepData {
    std::uint16_t kind;  // 5
    std::int16_t count;
    const StepEntry* entries;
};

// Extra data kind 6 of a tab control: per tab its caption and the controls
// shown while it is selected.
struct TabRecord {
    std::uint16_t captionId;
    std::int16_t controlCount;
    const std::uint16_t* controlIds;
};
struct TabData {
    std::uint16_t kind;  // 6
    std::uint16_t count;
    const TabRecord* tabs;
};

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
// Type 50, the preset picture list: its row follows the preset the settings are of.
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
