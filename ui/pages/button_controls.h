// Tray labels, the owner-drawn push buttons (types 21 and 24) with their
// caption table, and the icons and tips of owner-drawn combo rows.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// The three ways a tray label is painted.
enum TrayLabelVariant : int {
    kTrayLabelFull = 0,      // name, paper, icon and media
    kTrayLabelNoMedia = 1,
    kTrayLabelNameOnly = 2,
};

int PaintTrayLabel(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex,
                   TrayLabelVariant variant);
int PaintTrayLabelFull(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex);
int PaintTrayLabelNoMedia(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex);
int PaintTrayLabelNameOnly(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex);
int PaintTrayLabelsOfPage(DriverContext* context, PageDesc* page, PageItem* item, UINT message);
// Whether the tray of a tray index is among the paper sources the printer
// offers now, as DeviceCapabilitiesW lists them (the installed tray units
// decide); a tray the model has no paper source for is never offered.
bool IsTrayOffered(DriverContext* context, int trayIndex);
// The hidden state of a label of the tray page (1010): 1 while it names a
// tray that the printer does not offer now (one DeviceCapabilitiesW does
// not list), 0 while it does; -1 for any other control.
int TrayPageLabelHiddenState(DriverContext* context, const PageDesc* page, const PageItem* item);
// The hidden state of a name edit of the output tray names page (1015): 1
// while it names an output tray that the output tray list does not offer
// now, 0 while it does; -1 for any other control.
int OutputTrayNameHiddenState(DriverContext* context, const PageDesc* page, const PageItem* item);
// Stacks the tray page's shown labels from the top of their group, in tray
// order, so that hidden trays leave no gaps.
void StackTrayPageLabels(DriverContext* context, PageDesc* page);

void LoadButtonCaptionId(DriverContext* context, PageItem* item);
void ClearButtonCaptionId(DriverContext* context);
std::uint16_t GetComboItemIcon(const PageItem* item, std::uint16_t optionId);
std::uint16_t GetComboItemTip(const PageItem* item, std::uint16_t optionId);

// The handlers of types 21 and 24.
int InitCaptionButton(DriverContext* context, PageDesc* page, PageItem* item);
int InitTwoPartCaptionButton(DriverContext* context, PageDesc* page, PageItem* item);
int NotifyButton(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam);
int DrawButtonControl(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                      LPARAM lParam);
LRESULT ButtonControlProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vexl::ui
