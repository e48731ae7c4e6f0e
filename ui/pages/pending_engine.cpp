// Placeholders of the page engine functions that are not written yet;
// each goes when its real definition lands.
#pragma GCC diagnostic ignored "-Wunused-parameter"

#include "ui/pages/control_behavior.h"
#include "ui/pages/control_hooks.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/page_fixups.h"
#include "ui/pages/page_refresh.h"

namespace vexl::ui {

// Returns a null pointer for every control type, so a lookup through this function never finds a
// behaviour.
const ControlBehavior* FindControlBehavior(std::uint16_t controlType) { return {}; }
// Returns 0 and leaves the item and the page untouched.
int InitPageControl(DriverContext* context, PageDesc* page, PageItem* item) { return {}; }
// Does nothing, so the control keeps whatever state it already shows.
void RefreshPageControl(DriverContext* context, PageDesc* page, PageItem* item) {}
// Returns 0 for every notification, whatever wParam and lParam carry.
int NotifyPageControl(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam) { return {}; }
int DispatchPageCommand(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam) { return {}; }
// Returns 0 for every message; the item, the page and the context are not read.
int DispatchControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
int FilterControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
void SelectComboByData(DriverContext* context, PageDesc* page, std::uint16_t controlId, int data) {}
// Returns 0, so a caller sees no hook acting on the message.
int RunControlHooks(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
// Both dialog procedures return 0 as INT_PTR for every message, including the first one a dialog
// receives.
INT_PTR PageDialogEntry(HWND page, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
INT_PTR PageDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
// Leaves the page set and the layout as they are.
void InitPageSet(DriverContext* context, PageDesc* page) {}
void ScalePageLayout(DriverContext* context, HWND page) {}
void FixUpLoadedItems(DriverContext* context) {}
int PreModuleHook(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
// Returns 0 whatever the list holds, including a null list; the tray, paper size, output tray and
// layout variants below also return 0.
int ReinitPageControls(DriverContext* context, const PageControlRef* list) { return {}; }
int ReinitInputTrayCombos(DriverContext* context) { return {}; }
int ReinitPaperSizeCombos(DriverContext* context) { return {}; }
int ReinitOutputTrayCombos(DriverContext* context) { return {}; }
int ReinitLayoutCombos(DriverContext* context) { return {}; }
void RefreshPresetCombos(DriverContext* context) {}
void ReinitStampCombo(DriverContext* context) {}
// Does nothing for either value of all.
void RefreshPage(DriverContext* context, PageDesc* page, BOOL all) {}

}  // namespace vexl::ui
