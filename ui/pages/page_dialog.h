// The page dialog procedure: one window procedure serves every page of the
// driver's sheets, sub-sheets and modal dialogs. It binds each control to
// its window, hands messages to the hook chain and the control types, keeps
// the page fresh, and makes the sheet-level decisions (closing, the preset
// save buttons, the property sheet notifications, help, hover help).
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "common/model/compiled_model.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// Private messages and commands of the pages.
inline constexpr UINT kMsgDeferredAlert = 0x8001;   // wParam control id, lParam the alert
inline constexpr UINT kMsgAutoRepeat = 0x8002;      // low word of wParam: the message to repeat, 0 stops
inline constexpr UINT kMsgDuplicatePreset = 0x8004;
inline constexpr UINT kMsgLayoutPass = 0x8006;
inline constexpr UINT kMsgMoveFocus = 0x8007;       // offered through the hook chain only, never posted
// Posted after a text edit refused what was typed (wParam its control id):
// the edit takes the focus back. While it waits, a closing command of the
// page stays on that edit.
inline constexpr UINT kMsgRefusedEdit = 0x8009;
inline constexpr std::uint16_t kCmdSaveNewPreset = 11111;
inline constexpr std::uint16_t kCmdSaveIntoPreset = 22222;
inline constexpr std::uint16_t kCmdPressSheetOk = 32771;

// Settings-module event 25: a modal page closes with the command (1 OK,
// 2 Cancel, ...) of its control.
inline constexpr std::uint32_t kEventPageClosing = 25;
struct PageCommandRecord {
    PageDesc* page;
    PageItem* control;
    std::uint32_t command;
};

// The procedure of pages inside a property sheet: the sheet set-up at
// WM_INITDIALOG, then PageDialogProc.
INT_PTR PageDialogEntry(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure of modal pages (the context is the creation parameter) and
// the body of PageDialogEntry.
INT_PTR PageDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Binds every PageItem of the context to its descriptor and UI entry once;
// page NULL takes the first page of the table.
void InitPageSet(DriverContext* context, PageDesc* page);
// The deferred, shrink-only layout pass.
void ScalePageLayout(DriverContext* context, HWND page);
// The sheet's storing of the settings at PSN_APPLY on its first page: the
// sheets put it in place (the pages do not reach the sheets). FALSE, with
// the last error, when the settings could not be stored: the person is told
// and the sheet stays open.
using SheetApplyStep = BOOL (*)(DriverContext* context);
void SetSheetApplyStep(SheetApplyStep step);
// The preset lookups of the feature pages that the page procedure uses
// when it saves into a preset and when the preset manager closes (the pages
// do not reach the features: the library puts them in place). Without them
// a save keeps the current preset and the manager closes unchecked.
struct PresetLookups {
    // The stored preset of exactly that name, preferred first; -1 for none.
    int (*findPresetByName)(DriverContext* context, const WCHAR* name, int preferred);
    // With index -1 the later preset of the first pair with the same name; -1 for none.
    int (*findDuplicatePresetName)(DriverContext* context, HWND dialog, int index);
    // The name (which 1) or comment (which 2) of the preset of a row of the
    // preset list into out (1,025 characters); its length. The hover help
    // of the preset list shows the comment.
    int (*readPresetRowString)(DriverContext* context, PageItem* list, int row, int which, WCHAR* out);
};
void SetPresetLookups(const PresetLookups& lookups);
const PresetLookups& GetPresetLookups();
// After a handled command on the preset page the current stored preset is
// chosen again, keeping the tray, media, output tray and colour, and a
// choice the person made in one of the page's own lists (the chooser);
// presetBefore is the preset setting's option before the command.
void ReselectPresetKeepingFour(DriverContext* context, PageDesc* page, const PageItem* chooser,
                               std::uint32_t presetBefore);
// The UI entry InitPageSet bound to the item (a spin control takes the one
// of the control it steps); 0 before the binding or without one.
model::BlockOffset GetBoundUiEntry(const PageItem* item);

}  // namespace vexl::ui
