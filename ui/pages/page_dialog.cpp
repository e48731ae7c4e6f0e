// The page dialog procedure: the set-up of sheet pages, the message
// prologue, the control loop, closing commands, the property sheet
// notifications with the sheet's apply, the preset-save commands, hover
// help and help; the one-time binding of the page set and the layout pass.
#include "ui/pages/page_dialog.h"

#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/module_events.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/core/textconv.h"
#include "common/core/admin_locks.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_presets.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"
#include "common/storage/resources.h"
#include "platform/clipboard.h"
#include "platform/engine.h"
#include "platform/inifile.h"
#include "platform/property_sheets.h"
#include "ui/base/printer_values.h"
#include "ui/base/ui_context.h"
#include "ui/pages/choice_controls.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/control_hooks.h"
#include "ui/pages/control_subclass.h"
#include "ui/pages/edit_controls.h"
#include "ui/pages/file_dialogs.h"
#include "ui/pages/page_fixups.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/pages/value_change.h"
#include "ui/services/controls.h"
#include "ui/services/messages.h"
#include "ui/services/option_values.h"
#include "ui/services/host_subclassing.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexl::ui {

namespace {

// Bits of workArea->UiFlags. The save-new and save-into bits ask SetUpPresetSaveButtons to turn
// the sheet's OK into preset-save buttons; that function clears both and sets kUiOkIsPresetSave,
// which HandleSheetNotification reads on PSN_APPLY.
constexpr std::uint32_t kUiPresetSaveNew = 0x80000000;
constexpr std::uint32_t kUiPresetSaveInto = 0x40000000;
// Set by SavePresetCommand while a new preset is being saved, and cleared again when the save is
// refused or its name dialog is cancelled.
constexpr std::uint32_t kUiPresetSaving = 0x10000000;
// Cleared by ClosePageCommand when the free-size dialog closes without OK, before the slots are
// loaded again.
constexpr std::uint32_t kUiFreeSizesReload = 0x4000000;
constexpr std::uint32_t kUiOkIsPresetSave = 0x800000;
// A PageItem flag: HandleCommand turns any command from an item that carries it into
// kCmdSaveNewPreset.
constexpr std::uint32_t kFlagPresetSave = 0x2000000;
// A PageItem flag: such an item gets no context help, and a Ctrl+Shift right double-click on it
// sends kEventHiddenFunction to the settings modules.
constexpr std::uint32_t kFlagHiddenFunctionSpot = 0x20000000;
// rdmPresetNo holds kPresetOptionFirst plus the stored preset's row, so option 121 is row 2. Any
// option below this one has no row, and subtracting it wraps to a huge unsigned value that fails
// every `< kPresetRows` test.
constexpr std::uint16_t kPresetOptionFirst = 119;
// The rdmPresetNo option that ReselectPresetKeepingFour sets when the page's choices no longer
// match the preset.
constexpr std::uint16_t kPresetOptionNone = 118;
// Only rows below this count are selected, reselected or written to a stored preset.
constexpr std::uint16_t kPresetRows = 16;
// The feature class passed to IsFeatureClassOn by ApplySheet; it gates the lock steps of the
// document and device sheets.
constexpr std::uint16_t kFeatureClassLocks = 2;

// Resource string ids loaded through LoadUiString: the captions of the preset-save buttons (372,
// 373) and the warnings shown by the preset and file checks below.
constexpr std::uint32_t kStringNewPreset = 372;
constexpr std::uint32_t kStringSavePreset = 373;
constexpr std::uint32_t kStringPresetFixed = 10024;
constexpr std::uint32_t kStringPresetNameTaken = 10052;
constexpr std::uint32_t kStringPresetNameEmpty = 10031;
constexpr std::uint32_t kStringReplacePreset = 10032;
constexpr std::uint32_t kStringFileUnusable = 10043;

// Settings-module events and commands the pages send.
constexpr std::uint32_t kEventPrepareChapters = kModuleEventPrepareModuleData;
constexpr std::uint32_t kEventHiddenFunction = 14;    // PageControlRecord
constexpr std::uint32_t kEventDocumentApplied = 28;   // no record
constexpr std::uint32_t kEventLockDefaultsSaved = 61;  // no record
constexpr std::uint32_t kEventLockDefaultsKept = 62;   // no record
// Sent by ApplySheet to the settings modules before a document sheet is stored, and only when the
// lock feature class is on.
constexpr std::uint16_t kCommandDocumentApply = 326;

// Event 25: a closing command of a page.
constexpr std::uint16_t kPresetNameEdit = 2145;
// The manager page's list. CheckPresetNamesOnClosing selects the duplicate-named row in it and
// sets the list item's value.
constexpr std::uint16_t kManagerList = 2139;
// The preset page's icon list. ReselectPresetKeepingFour does nothing while this item is absent or
// has no window, and resolves option conflicts through its UI entry at the end.
constexpr std::uint16_t kPresetIconList = 2001;
// A preset's name, its end included.
constexpr int kPresetNameChars = 38;
// The preset page's controls after which no preset is chosen again: the
// buttons that open the manager and the utility dialog (what those leave is
// what the sheet holds, an application's settings included, which no preset
// holds), the Change button (its handling takes the preset the sub-sheet
// leaves in force itself, keeping a name typed for it) and the preset-name
// edit (a name typed there is the person's own).
constexpr std::uint16_t kKeepingPresetControls[] = {2002, 2003, 3010, 2408};
// The edits whose file must be usable before OK closes the stamp-image page (101) or the overlay
// page (102).
constexpr std::uint16_t kStampBitmapEdit = 2341;
constexpr std::uint16_t kOverlayFileEdit = 2586;

// Set through SetSheetApplyStep. While it is null, ApplySheet treats the store as having
// succeeded.
SheetApplyStep g_sheetApply = nullptr;
// Set through SetPresetLookups. A null lookup skips its check: the manager closes, and a typed
// name matches no preset.
PresetLookups g_presetLookups{};

// The file-dialog pages (sheet masks 0x100 to 0x2000 and bit 15) are closed
// by their common dialog, not by EndDialog.
bool IsFileDialogMask(const PageDesc* page)
{
    // For example, a mask of 0x4000 (bit 14) gives 0 here, so that page is ended by EndDialog.
    return (page->sheetMask & 0xBF00) != 0;
}

// One engine state per context, shared by every page of the sheet and by its sub-dialogs.
PageEngineState& EngineOf(DriverContext* context)
{
    return context->workArea->pageEngine;
}

DriverContext* ContextOf(HWND page)
{
    // Null until PageDialogProc stores the context on WM_INITDIALOG; messages that arrive before
    // that are not dispatched.
    return reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

void RemoveHoverPopup(DriverContext* context, HWND page)
{
    // Called before commands, notifications, help requests and background erases, and on mouse
    // moves that no control claims.
    UpdateHelpPopup(context, nullptr, page, 0, 0);
}

int ShowPageMessage(DriverContext* context, HWND page, std::uint32_t stringId, UINT style)
{
    // The text is cut to 1024 characters. The caption is the printer section name, or an empty
    // string when there is none.
    WCHAR text[1025];
    LoadUiString(context, stringId, text, static_cast<int>(std::size(text)), TRUE);
    const WCHAR* caption = GetPrinterSectionName(context);
    return MessageBoxW(page, text, caption != nullptr ? caption : u"", style);
}

PageItem* ItemOfControl(PageDesc* page, std::uint16_t controlId)
{
    // A linear search that returns the first item with the id. A null page or item array gives
    // null.
    for (int i = 0; page != nullptr && page->items != nullptr && i < page->itemCount; ++i) {
        if (page->items[i].controlId == controlId) return &page->items[i];
    }
    return nullptr;
}

PageItem* ItemOfWindow(PageDesc* page, HWND window)
{
    // A null window (no capture, for example) gives null, so HandleMouse falls back to the control
    // under the cursor.
    for (int i = 0; window != nullptr && page != nullptr && page->items != nullptr && i < page->itemCount; ++i) {
        if (page->items[i].window == static_cast<void*>(window)) return &page->items[i];
    }
    return nullptr;
}

PageItem* ItemAtCursor(PageDesc* page, LPARAM lParam)
{
    // lParam holds client coordinates as signed 16-bit values; the SHORT casts keep negative
    // positions. FindControlAtPoint works in screen coordinates, as WM_CONTEXTMENU passes them
    // unconverted.
    POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    ClientToScreen(static_cast<HWND>(page->window), &at);
    return FindControlAtPoint(page, at.x, at.y);
}

// ---- 1. the sheet set-up ------------------------------------------------------------------

RECT ChildRect(HWND sheet, HWND child)
{
    // Maps the child's screen rectangle into the sheet's client coordinates; the RECT is passed as
    // its two corner points.
    RECT area{};
    GetWindowRect(child, &area);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

// Room a push button keeps beside its caption: its frame and a margin of 6
// on either side.
constexpr int kButtonTextRoom = 2 * (2 + 6);

// The width a push button needs to show the text whole in its font.
int ButtonWidthFor(HWND button, const WCHAR* text)
{
    // Measures with the button's own font, since WM_GETFONT returns null when the system font is
    // in use. For example, a text 60 pixels wide gives 60 + 16 = 76.
    HDC dc = GetDC(button);
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0));
    const HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(button, dc);
    return size.cx + kButtonTextRoom;
}

// Widens the sheet by the room its button row lacks at the left: the frame
// and its tab control grow to the right and the buttons move with the
// frame's right edge.
void MakeRoomForButtons(HWND sheet, int leftmost)
{
    // The tab control's left edge is the margin the buttons must keep; without a tab control it is
    // 7. For example, margin 7 and leftmost -20 widen the sheet by 27.
    const HWND tab = GetDlgItem(sheet, IDD_PROPSHEET_TAB);
    const int margin = tab != nullptr ? ChildRect(sheet, tab).left : 7;
    const int lacking = margin - leftmost;
    if (lacking <= 0) return;
    RECT frame{};
    GetWindowRect(sheet, &frame);
    MoveWindow(sheet, frame.left, frame.top, frame.right - frame.left + lacking, frame.bottom - frame.top, TRUE);
    // Only the tab control grows. Direct children whose top lies at or below the tab's bottom (the
    // button row) move right by the same amount. Without a tab control, every direct child moves.
    for (HWND child = GetWindow(sheet, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT area = ChildRect(sheet, child);
        if (child == tab)
            MoveWindow(child, area.left, area.top, area.right - area.left + lacking, area.bottom - area.top, TRUE);
        else if (GetParent(child) == sheet && area.top >= (tab != nullptr ? ChildRect(sheet, tab).bottom : 0))
            MoveWindow(child, area.left + lacking, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    }
}

// The sheet's OK button becomes the preset-save button(s) of a preset
// sub-sheet: 11111 saves a new preset, 22222 saves into the current one.
// Each is at least a third wider than OK was and as wide as its text needs;
// a row of buttons that no longer fits widens the sheet.
void SetUpPresetSaveButtons(DriverContext* context, HWND page)
{
    // Does nothing unless a save button was asked for and the sheet has an OK button. Runs on
    // every page's WM_INITDIALOG, so the request bits are cleared once it has worked.
    std::uint32_t& flags = context->workArea->UiFlags;
    const HWND sheet = GetParent(page);
    const HWND ok = sheet != nullptr ? GetDlgItem(sheet, IDOK) : nullptr;
    if ((flags & (kUiPresetSaveNew | kUiPresetSaveInto)) == 0 || ok == nullptr) return;
    // When both bits are set, OK becomes "save into" and a second "save new" button is created to
    // its left.
    const bool saveInto = (flags & kUiPresetSaveInto) != 0;
    const bool both = saveInto && (flags & kUiPresetSaveNew) != 0;
    WCHAR okText[260] = {};
    LoadUiString(context, saveInto ? kStringSavePreset : kStringNewPreset, okText, static_cast<int>(std::size(okText)),
                 FALSE);
    RECT okArea = ChildRect(sheet, ok);
    // For example, an OK 75 pixels wide gives at least 100. The gap between OK and Cancel is
    // reused between the two new buttons; it is 6 when there is no Cancel.
    const int least = MulDiv(okArea.right - okArea.left, 4, 3);
    const HWND cancel = GetDlgItem(sheet, IDCANCEL);
    const int gap = cancel != nullptr ? ChildRect(sheet, cancel).left - okArea.right : 6;
    // The right edge stays where OK's was, and the button grows leftwards.
    okArea.left = okArea.right - std::max(least, ButtonWidthFor(ok, okText));
    MoveWindow(ok, okArea.left, okArea.top, okArea.right - okArea.left, okArea.bottom - okArea.top, TRUE);
    SetWindowTextW(ok, okText);
    // The new id sends the press as a save command. HandleSheetNotification also finds the "save
    // into" button by this id.
    SetWindowLongPtrW(ok, GWLP_ID, saveInto ? kCmdSaveIntoPreset : kCmdSaveNewPreset);
    int leftmost = okArea.left;
    if (both) {
        WCHAR text[260] = {};
        LoadUiString(context, kStringNewPreset, text, static_cast<int>(std::size(text)), FALSE);
        const int width = std::max(least, ButtonWidthFor(ok, text));
        leftmost = okArea.left - gap - width;
        // The copy drops the default-button style so that only the former OK stays default. It
        // also takes OK's extended style, window procedure, user data and font so that it looks
        // and behaves like OK.
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_STYLE)) & ~BS_DEFPUSHBUTTON;
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_EXSTYLE));
        const HWND button = CreateWindowExW(exStyle, u"BUTTON", text, style, leftmost, okArea.top, width,
                                            okArea.bottom - okArea.top, sheet,
                                            reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kCmdSaveNewPreset)),
                                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(ok, GWLP_HINSTANCE)), nullptr);
        if (button != nullptr) {
            SetWindowLongPtrW(button, GWLP_WNDPROC, GetWindowLongPtrW(ok, GWLP_WNDPROC));
            SetWindowLongPtrW(button, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
            SendMessageW(button, WM_SETFONT, static_cast<WPARAM>(SendMessageW(ok, WM_GETFONT, 0, 0)), TRUE);
        }
    }
    // The request bits are cleared so that later pages' initialisation leaves the buttons alone.
    // kUiOkIsPresetSave then routes PSN_APPLY to a save.
    flags &= ~(kUiPresetSaveNew | kUiPresetSaveInto);
    MakeRoomForButtons(sheet, leftmost);
    flags |= kUiOkIsPresetSave;
    RestoreHostSubclassing(context, sheet);
}

void ShowChildren(HWND page, int command)
{
    // Every child is hidden while the page initialises. ScalePageLayout shows again the children
    // that no page item owns once the layout is done.
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        ShowWindow(child, command);
}

// ---- 3. the control loop --------------------------------------------------------------------

INT_PTR RunControlLoop(DriverContext* context, PageDesc* page, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam)
{
    // The message goes to each item in order, and the first item whose filter returns 1 ends the
    // loop. WM_MEASUREITEM reaches items without a window because it arrives before the controls
    // exist.
    if (page == nullptr) return FALSE;
    const bool byId = message == WM_MEASUREITEM || message == WM_DRAWITEM;
    for (int i = 0; page->items != nullptr && i < page->itemCount; ++i) {
        PageItem* item = &page->items[i];
        if (item->window == nullptr && message != WM_MEASUREITEM) continue;
        // For owner-draw messages only the item whose control id is in wParam is asked.
        if (byId && item->controlId != LOWORD(wParam)) continue;
        if (FilterControlMessage(context, page, item, message, wParam, lParam) != 1) continue;
        // For these colour messages a dialog procedure returns the brush itself, so the value the
        // filter left in DWLP_MSGRESULT is returned directly.
        if (message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLORSCROLLBAR)
            return static_cast<INT_PTR>(GetWindowLongPtrW(window, DWLP_MSGRESULT));
        return TRUE;
    }
    return FALSE;
}

// ---- the page's own constraint ---------------------------------------------------------------

// 1 when the page's own UI entry refuses the settings as they stand.
int CheckPageConstraint(DriverContext* context, PageDesc* page)
{
    // A temporary item that carries only the page's symbol key. It returns 0 when the page has no
    // key or no UI entry. ApplyControlValue may also clear state.accepted, and SavePresetCommand
    // and PSN_APPLY both watch for that.
    PageItem check{};
    check.symbolKey = page->symbolKey;
    if (page->symbolKey == 0 || GetControlUiEntry(context, &check) == 0) return 0;
    return ApplyControlValue(context, page, &check, 0, FALSE);
}

// ---- 5. closing a modal page --------------------------------------------------------------------

bool CheckFileOfControl(DriverContext* context, PageDesc* page, HWND window, std::uint16_t controlId)
{
    // The bitmap edit needs a file OpenBitmapFile accepts, and its handle is closed. Any other
    // edit needs a file that opens, is at least 4 characters long and ends in 4 characters
    // MatchesDefaultExtension accepts. For example, a path of length 11 is checked from index 7.
    WCHAR path[MAX_PATH + 1] = {};
    GetDlgItemTextW(window, controlId, path, static_cast<int>(std::size(path)));
    bool usable = false;
    if (controlId == kStampBitmapEdit) {
        HANDLE file = nullptr;
        usable = OpenBitmapFile(path, &file) != 0;
        if (file != nullptr) CloseHandle(file);
    } else {
        const std::size_t length = std::char_traits<WCHAR>::length(path);
        usable = CanOpenFile(path) != 0 && length >= 4 && MatchesDefaultExtension(page, path + length - 4) != 0;
    }
    // A failure warns and clears accepted; ClosePageCommand then returns FALSE, so the dialog
    // stays open.
    if (!usable) {
        ShowPageMessage(context, window, kStringFileUnusable, MB_ICONWARNING);
        EngineOf(context).accepted = 0;
    }
    return usable;
}

// The manager does not close while two stored presets share a name: the
// later of them is selected for renaming.
bool CheckPresetNamesOnClosing(DriverContext* context, PageDesc* page, HWND window)
{
    if (g_presetLookups.findDuplicatePresetName == nullptr) return true;
    // -1 is passed as the starting row. A negative result means no two presets share a name.
    const int row = g_presetLookups.findDuplicatePresetName(context, window, -1);
    if (row < 0) return true;
    // The person is told why the manager stays open, on the row to rename.
    ShowPageMessage(context, window, kStringPresetNameTaken, MB_ICONWARNING);
    // The duplicate row is selected in the list, in the preset selection and in the list item's
    // value (option 119 + row), and its name is put in the name edit with its text selected.
    SendDlgItemMessageW(window, kManagerList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    if (const HWND edit = GetDlgItem(window, kPresetNameEdit)) {
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
    }
    SelectPreset(context, row);
    if (PageItem* list = ItemOfControl(page, kManagerList)) {
        SetControlItemValue(context, list, kPresetOptionFirst + static_cast<std::uint32_t>(row));
        ApplyControlValue(context, page, list, 0, FALSE);
    }
    RefreshPage(context, page, TRUE);
    EngineOf(context).accepted = 0;
    return false;
}

INT_PTR ClosePageCommand(DriverContext* context, PageDesc* page, HWND window, std::uint16_t command)
{
    PageEngineState& state = EngineOf(context);
    PageItem* item = ItemOfControl(page, command);
    // On the option dialog with the device-info flag at 1, the OK item's value is applied whatever
    // command closed the page, and accepted is set to 1 below even on Cancel.
    if (page->pageId == kPageDialogOption && GetDeviceInfoFlag(context) == 1) item = ItemOfControl(page, IDOK);
    if (command == IDOK) {
        // The focus leaves the edit the person is in, as a click on OK
        // takes it: Enter and the button take one road.
        SetFocus(GetDlgItem(window, IDOK));
        // A numeric edit's alert waits in the queue: it is shown first.
        MSG waiting{};
        // PM_NOREMOVE leaves the alert in the queue. DispatchPageMessage shows it later, and OK
        // must be pressed again.
        if (PeekMessageW(&waiting, window, kMsgDeferredAlert, kMsgDeferredAlert, PM_NOREMOVE)) return FALSE;
    }
    // A text refused on the way out keeps the dialog open on its edit.
    if (command != IDCANCEL && command != IDNO && IsEditRefusalWaiting(context, window)) return FALSE;
    // A nonzero result means the item's value was refused. The page refreshes and stays open, and
    // accepted is left as it was.
    if (item != nullptr && ApplyControlValue(context, page, item, 0, FALSE) != 0) {
        RefreshPage(context, page, FALSE);
        return FALSE;
    }
    // Cancel and No mean 0; OK, Yes and Close mean 1.
    state.accepted = command == IDCANCEL || command == IDNO ? 0 : 1;
    switch (page->pageId) {
    case kPageDialogFreesizeInput:
        if (command == IDOK && item != nullptr)
            ResolveOptionConflict(context, page, GetControlUiEntry(context, item), item->followUpCommand);
        break;
    // OK stores the free sizes and rebuilds the paper-size lists. Any other close drops the reload
    // bit and loads the slots again.
    case kPageDialogFreesize:
        if (command == IDOK) {
            if (item != nullptr)
                ResolveOptionConflict(context, page, GetControlUiEntry(context, item), item->followUpCommand);
            StoreFreeSizes(context);
            RefreshByMode(context, 1);
            ReinitPaperSizeCombos(context);
        } else {
            context->workArea->UiFlags &= ~kUiFreeSizesReload;
            LoadAllFreeSizeSlotsOnce(context);
        }
        break;
    case kPageDialogOption:
        if (command == IDOK || GetDeviceInfoFlag(context) == 1) {
            state.accepted = 1;
            ReinitInputTrayCombos(context);
            ReinitOutputTrayCombos(context);
        }
        break;
    case kPageMaintenance:
        // Moving the focus to Close makes the edit that had it give up its text first. If the
        // focus does not move, the message counts as handled and the page stays open.
        if (command == IDCLOSE) {
            const HWND close = GetDlgItem(window, IDCLOSE);
            SetFocus(close);
            if (GetFocus() != close) return TRUE;
        }
        if (!CheckPresetNamesOnClosing(context, page, window)) return FALSE;
        break;
    case kPageDialogStampImage:
        if (command == IDOK && !CheckFileOfControl(context, page, window, kStampBitmapEdit)) return FALSE;
        break;
    case kPageDialogOverlay:
        if (command == IDOK && !CheckFileOfControl(context, page, window, kOverlayFileEdit)) return FALSE;
        break;
    // Every other page lets the settings modules see the closing command, the page and its item
    // (null when no item has the command's id).
    default: {
        PageCommandRecord record{page, item, command};
        NotifySettingsModules(context, kEventPageClosing, &record);
        break;
    }
    }
    // Window handles are cleared on the page and its items, so RunControlLoop and HandleCommand
    // skip them after the close.
    page->window = nullptr;
    for (int i = 0; page->items != nullptr && i < page->itemCount; ++i) page->items[i].window = nullptr;
    // The command becomes the modal result. File-dialog pages return FALSE and are closed by their
    // common dialog.
    if (!IsFileDialogMask(page)) {
        EndDialog(window, command);
        return TRUE;
    }
    return FALSE;
}

// ---- 7. the preset-save commands -----------------------------------------------------------------

void SetPresetName(DriverContext* context, std::uint16_t id, const WCHAR* text, int limit)
{
    // An unknown id does nothing. For example, a 50-character text with limit 37 is stored as its
    // first 36 characters, which fit the 38-character name buffer SavePresetCommand reads back.
    SettingItemDescriptor* item = FindItem(context, id);
    if (item == nullptr) return;
    std::u16string cut(text);
    if (static_cast<int>(cut.size()) >= limit) cut.resize(static_cast<std::size_t>(limit - 1));
    SetItemString(context, item, cut.c_str());
}

// The name of control 2145 against the stored presets: FALSE with the
// user told when the save must not go on.
bool CheckSaveIntoPreset(DriverContext* context, HWND window)
{
    // At most 63 characters are read from the name edit, and an empty name is refused.
    WCHAR name[64] = {};
    GetControlItemText(context, kPresetNameEdit, name, static_cast<int>(std::size(name)));
    if (name[0] == 0) {
        ShowPageMessage(context, window, kStringPresetNameEmpty, MB_ICONWARNING);
        return false;
    }
    // With no stored preset in force (option below 119), this subtraction wraps. A name found in
    // no row then leaves a row of at least 16, and the save is allowed.
    const std::uint32_t current = GetItemOption(context, rdmPresetNo) - kPresetOptionFirst;
    // The preset of that name, the current one first; a name no preset has
    // saves into the current preset.
    const int found = g_presetLookups.findPresetByName != nullptr
                          ? g_presetLookups.findPresetByName(context, name, static_cast<int>(current))
                          : -1;
    const std::uint32_t row = found >= 0 ? static_cast<std::uint32_t>(found) : current;
    // Row 0 and rows that are not writable are refused. For example, current 3 with the name found
    // in row 0 shows the "fixed" warning.
    if (row < kPresetRows && (row == 0 || !IsStoredPresetWritable(context, static_cast<int>(row)))) {
        ShowPageMessage(context, window, kStringPresetFixed, MB_ICONWARNING);
        return false;
    }
    // A name held by another row asks before replacing it. With Yes, for example for row 5,
    // rdmPresetNo becomes 124 and that row is saved.
    if (found >= 0 && row != current) {
        if (ShowPageMessage(context, window, kStringReplacePreset, MB_YESNO | MB_ICONWARNING) != IDYES) return false;
        SetItemOption(context, rdmPresetNo, kPresetOptionFirst + row);
    }
    return true;
}

INT_PTR SavePresetCommand(DriverContext* context, PageDesc* page, HWND window, WPARAM wParam, std::uint16_t command)
{
    std::uint32_t& flags = context->workArea->UiFlags;
    PageEngineState& state = EngineOf(context);
    // Saving a new preset is marked here. Every early return below clears the mark again, except
    // the refused "save into" check, which never sets it.
    if (command == kCmdSaveNewPreset) flags |= kUiPresetSaving;
    // accepted is set to 1 only for the check, so that a clear made by the constraint is visible.
    // The caller's value is put back afterwards.
    const std::int32_t accepted = state.accepted;
    state.accepted = 1;
    const int refused = CheckPageConstraint(context, page);
    const bool cleared = state.accepted == 0;
    state.accepted = accepted;
    if (refused != 0 || cleared) {
        flags &= ~kUiPresetSaving;
        RefreshPage(context, page, FALSE);
        return FALSE;
    }
    // The check uses the real command id in wParam. An item flagged kFlagPresetSave saves as new,
    // and its own id never presses the sheet's OK below.
    if (LOWORD(wParam) == kCmdSaveIntoPreset && !CheckSaveIntoPreset(context, window)) {
        // After a refusal the control hooks are asked to move the focus.
        RunControlHooks(context, page, nullptr, kMsgMoveFocus, 0, 0);
        return FALSE;
    }
    if (command == kCmdSaveNewPreset && LaunchSubDialog(context, kSheetSubDialog, kPageDialogSavePreset, window) == 2) {
        // The cancelled dialog's snapshot brought the request back: it was for that dialog only.
        flags &= ~kUiPresetSaving;
        return FALSE;
    }
    // The wait cursor shows while files are written and is restored before the refresh.
    const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    std::uint32_t row = GetItemOption(context, rdmPresetNo) - kPresetOptionFirst;
    bool appended = false;
    // An option below 119 means no stored preset is in force, so a new file name and list entry
    // are made. For example, with 4 presets the new row is 3 and the option becomes 122. If making
    // the file name or entry fails, the row stays wrapped and nothing is written.
    if (GetItemOption(context, rdmPresetNo) < kPresetOptionFirst) {
        WCHAR file[MAX_PATH] = {};
        WCHAR name[kPresetNameChars] = {};
        WCHAR comment[514] = {};
        SettingItemDescriptor* nameItem = FindItem(context, wdmPresetName);
        SettingItemDescriptor* commentItem = FindItem(context, wdmPresetComment);
        if (nameItem != nullptr) GetItemString(context, nameItem, name, static_cast<int>(std::size(name)));
        if (commentItem != nullptr) GetItemString(context, commentItem, comment, static_cast<int>(std::size(comment)));
        if (MakeNewPresetFileName(context, file) && AppendPresetEntry(context, file, name, comment)) {
            row = static_cast<std::uint32_t>(GetPresetCount(context) - 1);
            SetItemOption(context, rdmPresetNo, kPresetOptionFirst + row);
            appended = true;
        }
    } else {
        // An existing row gets its file name prepared before SaveStoredPreset writes it.
        PreparePresetFileName(context, static_cast<int>(row));
    }
    // Row 0, the printer's first preset, is never written over; but a row
    // just appended for a new preset is written even when it is row 0 (the
    // list held none), or its entry would name a file that was never written.
    if ((row >= 1 || appended) && row < kPresetRows) SaveStoredPreset(context, static_cast<int>(row));
    RefreshPresetCombos(context);
    if (row < kPresetRows) SetItemOption(context, rdmPresetNo, kPresetOptionFirst + row);
    // Only the sheet's own save buttons close the sheet. The flag is cleared first, so the
    // PSN_APPLY raised by the posted OK press runs a real apply instead of posting another save.
    if (LOWORD(wParam) == kCmdSaveNewPreset || LOWORD(wParam) == kCmdSaveIntoPreset) {
        flags &= ~kUiOkIsPresetSave;
        PostMessageW(window, WM_COMMAND, kCmdPressSheetOk, 0);
    }
    SetCursor(previous);
    RefreshPage(context, page, FALSE);
    return FALSE;
}

// The control type of the page's own lists that ReselectPresetKeepingFour carries over. It is also
// one of the three types HandleHoverTimer measures by their dropped-down list.
constexpr WORD kComboControlType = 48;

}  // namespace

// After a handled command on the preset page the current stored preset is
// chosen again, keeping the tray, media, output tray and colour. A choice
// the person made in one of the page's own lists is kept too, with every
// other setting the page shows, as the basic page keeps it; one that the
// preset does not give (a tray aside) leaves the preset, as on the basic page.
void ReselectPresetKeepingFour(DriverContext* context, PageDesc* page, const PageItem* chooser,
                               std::uint32_t presetBefore)
{
    // Runs only when the icon list exists, and only for rows below 16. Option 118 gives 0xFFFF
    // here and returns.
    PageItem* list = ItemOfControl(page, kPresetIconList);
    if (list == nullptr || list->window == nullptr) return;
    const auto row = static_cast<std::uint16_t>(GetItemOption(context, rdmPresetNo) - kPresetOptionFirst);
    if (row >= kPresetRows) return;
    // The first four are kept with the preset named.
    std::vector<std::uint16_t> kept = {dmDefaultSource, rdmMediaType, rdmOutputTrayID, dmColor};
    constexpr std::size_t kKeptWithPreset = 4;
    // A choice made in a list bound to any setting other than the preset number adds the setting
    // of each combo-type item on the page, each only once, after the four fixed ones.
    const bool pageChoice = chooser != nullptr && chooser->item != nullptr && chooser->item->id != rdmPresetNo;
    for (int i = 0; pageChoice && page->items != nullptr && i < page->itemCount; ++i) {
        const PageItem& shown = page->items[i];
        if (shown.item == nullptr || shown.item->id == rdmPresetNo || shown.controlType != kComboControlType) continue;
        if (std::find(kept.begin(), kept.end(), shown.item->id) == kept.end()) kept.push_back(shown.item->id);
    }
    std::vector<std::uint32_t> values;
    // The values are read before SelectPreset loads the row and overwrites them.
    for (const std::uint16_t id : kept) values.push_back(GetItemOption(context, id));
    // The preset in force stays the preset of a choice on the page, and so
    // does a name the person typed for it; the name stays too when the
    // preset in force is chosen again.
    const bool chosenAgain = GetItemOption(context, rdmPresetNo) == presetBefore;
    SettingItemDescriptor* nameItem = pageChoice || chosenAgain ? FindItem(context, wdmPresetName) : nullptr;
    // The name buffer holds the item's length plus its end; when the name is not kept, it is a
    // single empty character.
    std::vector<WCHAR> name(nameItem != nullptr ? ItemLength(*nameItem) + 1 : 1, 0);
    if (nameItem != nullptr) GetItemString(context, nameItem, name.data(), name.size());
    SelectPreset(context, row);
    bool presetsOwn = true;
    // The preset keeps its place only if it gives every page value the person had. For example, if
    // the person picked X in a list and the row loads Y, presetsOwn becomes false. With no page
    // choice this loop does not run.
    for (std::size_t i = kKeptWithPreset; i < kept.size(); ++i)
        presetsOwn = presetsOwn && GetItemOption(context, kept[i]) == values[i];
    // The preset's own load is no change of the person's: naming the preset
    // again keeps the preset marker from taking it for one.
    SetItemOption(context, rdmPresetNo, kPresetOptionFirst + row);
    // Every kept value, the four fixed ones included, is put back over what the preset loaded.
    for (std::size_t i = 0; i < kept.size(); ++i) SetItemOption(context, kept[i], values[i]);
    // A page value the preset does not give leaves no preset in force: the option becomes 118, the
    // selection is cleared and the preset lists are rebuilt.
    if (!presetsOwn) {
        SetItemOption(context, rdmPresetNo, kPresetOptionNone);
        SelectPreset(context, -1);
        RefreshPresetCombos(context);
    } else if (nameItem != nullptr) {
        SetItemString(context, nameItem, name.data());
    }
    // Conflicts are resolved last, through the icon list's UI entry, after all values are back.
    ResolveOptionConflict(context, page, GetControlUiEntry(context, list), list->followUpCommand);
}

namespace {

INT_PTR HandleCommand(DriverContext* context, PageDesc* page, HWND window, WPARAM wParam, LPARAM lParam)
{
    RemoveHoverPopup(context, window);
    std::uint16_t command = LOWORD(wParam);
    // Items flagged as preset-save buttons share the save-new path. LOWORD(wParam) keeps their own
    // id, which SavePresetCommand checks.
    if (const PageItem* source = ItemOfControl(page, command); source != nullptr && (source->flags & kFlagPresetSave))
        command = kCmdSaveNewPreset;
    switch (command) {
    case IDOK:
    case IDCANCEL:
    case IDYES:
    case IDNO:
    case IDCLOSE:
        // Closing commands need a page; without one, they are not handled.
        return page != nullptr ? ClosePageCommand(context, page, window, command) : FALSE;
    case IDHELP: {
        WCHAR help[MAX_PATH] = {};
        GetHelpFilePath(context, help, static_cast<int>(std::size(help)));
        // The page's help id, or 0 when no page is known.
        WinHelpW(window, help, HELP_CONTEXT, page != nullptr ? page->helpId : 0);
        return FALSE;
    }
    case kCmdSaveNewPreset:
    case kCmdSaveIntoPreset:
        return page != nullptr ? SavePresetCommand(context, page, window, wParam, command) : FALSE;
    case kCmdPressSheetOk:
        // Posted to the sheet frame so that the press runs after the current command has returned.
        PostMessageW(GetParent(window), PSM_PRESSBUTTON, PSBTN_OK, 0);
        return FALSE;
    default:
        break;
    }
    if (page == nullptr) return FALSE;
    // The preset number before dispatch, so ReselectPresetKeepingFour can tell whether the same
    // preset was chosen again.
    const std::uint32_t presetBefore = GetItemOption(context, rdmPresetNo);
    for (int i = 0; page->items != nullptr && i < page->itemCount; ++i) {
        PageItem* item = &page->items[i];
        // The first item whose dispatcher returns 1 handles the command; later items are not
        // asked.
        if (item->window == nullptr || DispatchPageCommand(context, page, item, wParam, lParam) != 1) continue;
        // The notifications the page's own refresh raises are no choice of
        // the person: the settings an application handed in stay.
        const PageEngineState& engine = EngineOf(context);
        const bool keeps = std::find(std::begin(kKeepingPresetControls), std::end(kKeepingPresetControls),
                                     item->controlId) != std::end(kKeepingPresetControls);
        // The preset is chosen again only on the preset page, outside a refresh guard and page
        // initialisation, and not for the controls listed in kKeepingPresetControls.
        if (page->pageId == kPagePreset && engine.refreshGuard == 0 && engine.pageInitialising == 0 && !keeps)
            ReselectPresetKeepingFour(context, page, item, presetBefore);
        // PSM_CHANGED marks the page as changed for the sheet only when some setting changed.
        if (AnySettingChanged(context)) SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
        RefreshPage(context, page, FALSE);
        return TRUE;
    }
    return FALSE;
}

// ---- 6. the property sheet notifications ---------------------------------------------------

void ApplyLockData(DriverContext* context)
{
    PageEngineState& state = EngineOf(context);
    // Nothing is done while GetLockInfo reports nonzero, or while no lock data changed.
    if (GetLockInfo(context) != 0 || state.lockDataChanged == 0) return;
    if (IsTrayLocked(context)) {
        // Four bytes of lock bits are read. Bit 1 of the first byte set skips the table search.
        std::uint8_t bits[4] = {};
        ReadLockBits(context->printer, bits, rdmLock000InfoBitDefault);
        // Rows {tray value stored for dmDefaultSource, condition setting}.
        const std::uint32_t lockedTray = GetItemValue(context, wdmLock001Info);
        // The table ends at a row whose two values are both 0. The first row that matches the
        // locked tray and has a nonzero condition setting locks the small paper tray. With no
        // match, the value is left as it was.
        for (const DeviceOptionCode* row = GetTrayValueRemapTable();
             (bits[0] & 2) == 0 && row != nullptr && (row->first != 0 || row->second != 0); ++row) {
            if (row->first != lockedTray || row->second == 0 ||
                GetItemValue(context, static_cast<std::uint16_t>(row->second)) == 0)
                continue;
            SetItemValue(context, rdmLockInfoLockSmallPaperTray, 1);
            break;
        }
    } else {
        SetItemValue(context, rdmLockInfoLockSmallPaperTray, 0);
    }
}

// Tells the person that the settings could not be stored, what he can do,
// and why, in the system's words for the error.
void ShowStoreFailure(DriverContext* context, HWND window, DWORD error)
{
    constexpr std::uint16_t kMsgSettingsNotStored = 10096;
    WCHAR* reason = nullptr;
    // With no error code, or a failed lookup, no reason is given. FORMAT_MESSAGE_ALLOCATE_BUFFER
    // makes the system allocate the text, which LocalFree releases below.
    if (error == ERROR_SUCCESS ||
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&reason), 0, nullptr) == 0)
        reason = nullptr;
    // The system's text ends its line; the message sets its own breaks.
    if (reason != nullptr) {
        // Trailing CR and LF characters are cut. For example, "text\r\n" becomes "text".
        std::size_t length = std::u16string_view(reason).size();
        while (length > 0 && (reason[length - 1] == u'\r' || reason[length - 1] == u'\n')) reason[--length] = 0;
    }
    const MessageRequest request{kMsgSettingsNotStored, 0, MB_ICONEXCLAMATION, MB_OK, nullptr, kMessageText,
                                 0, nullptr, reason};
    // The message is shown over the sheet frame, the page's parent.
    ShowDriverMessage(context, &request, GetParent(window));
    if (reason != nullptr) LocalFree(reason);
}

// False when the settings could not be stored: the person has been told,
// and the sheet stays open with what he set.
bool ApplySheet(DriverContext* context, PageDesc* page, HWND window)
{
    PageEngineState& state = EngineOf(context);
    // subSheet is a mask with bit 0x10, as long as rdmPresentUIMode is not 1.
    const bool document = (page->sheetMask & kSheetDocument) != 0;
    const bool device = (page->sheetMask & kSheetDevice) != 0;
    const bool subSheet = (page->sheetMask & 0x10) != 0 && GetItemValue(context, rdmPresentUIMode) != 1;
    // Only the first page initialised does the work. Every page of a sheet receives PSN_APPLY, so
    // the settings are stored once; the other pages return true.
    if (page->pageId != state.firstPageId || !(document || device || subSheet)) return true;
    const bool locks = IsFeatureClassOn(context, kFeatureClassLocks, 0) != 0;
    if (document && locks) SendSettingsModuleCommand(context, kCommandDocumentApply);
    if (device && locks) ApplyLockData(context);
    // On NT5 and later, the page is marked unchanged and wdmUIStart is 0 while the apply step
    // stores the settings, then 1 again. The last error is cleared first, so the code read on
    // failure is the step's own.
    if (IsNt5OrLater()) {
        SendMessageW(GetParent(window), PSM_UNCHANGED, reinterpret_cast<WPARAM>(window), 0);
        SetItemValue(context, wdmUIStart, 0);
        SetLastError(ERROR_SUCCESS);
        const bool stored = g_sheetApply == nullptr || g_sheetApply(context);
        const DWORD error = stored ? ERROR_SUCCESS : GetLastError();
        SetItemValue(context, wdmUIStart, 1);
        if (!stored) {
            // After a failure the page is marked changed again, so the settings the person set
            // stay pending.
            SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
            ShowStoreFailure(context, window, error);
            return false;
        }
    } else {
        // Before NT5 no store step is called; wdmUIStart is only reset.
        SetItemValue(context, wdmUIStart, 0);
    }
    // After a store, the change marks are cleared and the page refreshed before the modules are
    // told.
    ClearChangeMarks(context);
    RefreshPage(context, page, TRUE);
    if (document) NotifySettingsModules(context, kEventDocumentApplied, nullptr);
    if (device && locks) {
        // The lock lists and presets are announced, and the defaults are written only when the
        // default is locked. The lock values themselves are written unless the printer is a
        // connection.
        if (GetLockInfo(context) == 0 && state.lockDataChanged != 0) {
            NotifySettingsModules(context, kModuleEventLockQualityLists, nullptr);
            NotifySettingsModules(context, kModuleEventLockPresets, nullptr);
            if (IsDefaultLocked(context)) {
                WriteLockDefaultData(context->printer, context);
                SaveDefaultSection(context);
                NotifySettingsModules(context, kEventLockDefaultsSaved, nullptr);
            } else {
                NotifySettingsModules(context, kEventLockDefaultsKept, nullptr);
            }
            if (!IsPrinterConnection(context)) WriteLockValues(context->printer, context);
        }
        // Cleared for any device sheet with locks on, whether the lock steps ran or not.
        state.lockDataChanged = 0;
    }
    return true;
}

// An edit keeps what is typed until it loses the focus. Enter takes the
// sheet's OK without moving the focus, so the edit the person is still in
// is left here as a click elsewhere leaves it: a number is committed (and
// brought into its range), a text is kept or refused. False when a text
// was refused: the page stays, on that edit.
bool LeaveFocusedEdit(DriverContext* context, PageDesc* page, HWND window)
{
    constexpr std::uint16_t kTypeNumberEdit = 63;
    constexpr std::uint16_t kTypeTextEdit = 61;
    constexpr std::uint16_t kTypeMultiLineTextEdit = 62;
    // Only the focused control matters. Number edits get a WM_KILLFOCUS through their dispatcher.
    const HWND focus = GetFocus();
    PageItem* item = focus != nullptr ? FindControlByWindow(context, page, focus) : nullptr;
    if (item != nullptr && item->controlType == kTypeNumberEdit)
        DispatchControlMessage(context, page, item, WM_KILLFOCUS, 0, 0);
    // Text edits get an EN_KILLFOCUS command sent to the page, which goes through PageDialogProc
    // and HandleCommand like a real one.
    if (item != nullptr && (item->controlType == kTypeTextEdit || item->controlType == kTypeMultiLineTextEdit))
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(item->controlId, EN_KILLFOCUS), reinterpret_cast<LPARAM>(focus));
    return !IsEditRefusalWaiting(context, window);
}

// Enter presses a button (the default one, or a sheet's "Save preset")
// while the focus stays in the edit the person typed in. Before anything
// acts on the press (a hook of the dialog, a save), that edit is left as a
// click on the button would leave it: what was typed is kept or refused.
// False when it was refused: the press is dropped and the page stays on
// the edit. Cancel takes what was typed away, and an edit nobody typed in
// holds nothing to leave.
bool LeaveTypedEditForButton(DriverContext* context, PageDesc* page, HWND window, WPARAM wParam, LPARAM lParam)
{
    constexpr std::uint16_t kTypeNumberEdit = 63;
    constexpr std::uint16_t kTypeTextEdit = 61;
    constexpr std::uint16_t kTypeMultiLineTextEdit = 62;
    const std::uint16_t command = LOWORD(wParam);
    // Only clicks pass this test. Posted save commands carry notification code 0 (BN_CLICKED) and
    // a null lParam, so they are checked too.
    if (page == nullptr || HIWORD(wParam) != BN_CLICKED || command == IDCANCEL || command == IDNO) return true;
    const HWND button = reinterpret_cast<HWND>(lParam);
    // A control that is not a button (by WM_GETDLGCODE) leaves the edit alone.
    if (button != nullptr && (SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) == 0) return true;
    const HWND focus = GetFocus();
    const PageItem* item = focus != nullptr ? FindControlByWindow(context, page, focus) : nullptr;
    // Nothing is done when the focus is on the pressed control itself or the edit was not
    // modified.
    if (item == nullptr || item->controlId == command || SendMessageW(focus, EM_GETMODIFY, 0, 0) == 0) return true;
    if (item->controlType != kTypeTextEdit && item->controlType != kTypeMultiLineTextEdit &&
        item->controlType != kTypeNumberEdit)
        return true;
    const bool kept = LeaveFocusedEdit(context, page, window);
    // The modify flag is reset, so a later press does not leave the same text again.
    if (IsWindow(focus)) SendMessageW(focus, EM_SETMODIFY, FALSE, 0);
    return kept;
}

// A page of a sheet whose edit was refused is the page the sheet shows
// when the person answers the refusal, whatever page the refusing apply
// left in front.
void ShowRefusingPage(HWND window, const PageDesc* page)
{
    // Only a page inside a sheet (a child window) switches. A page already in front stays.
    if (page == nullptr || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0) return;
    const HWND frame = GetParent(window);
    const HWND front = frame != nullptr ? reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0))
                                        : nullptr;
    if (front == nullptr || front == window) return;
    // The sheet is switched by the page's id.
    SendMessageW(frame, PSM_SETCURSELID, 0, static_cast<LPARAM>(page->pageId));
}

// TRUE when the notification is answered here; FALSE lets the control loop decide.
bool HandleSheetNotification(DriverContext* context, PageDesc* page, HWND window, const NMHDR* header,
                             INT_PTR* result)
{
    PageEngineState& state = EngineOf(context);
    switch (header->code) {
    case PSN_SETACTIVE:
        // The active page's id is recorded for the context.
        context->currentPageId = static_cast<std::int16_t>(page->pageId);
        RefreshPage(context, page, TRUE);
        return false;
    case PSN_KILLACTIVE:
        // A refused text keeps the page active: TRUE in DWLP_MSGRESULT tells the sheet not to
        // leave it.
        if (LeaveFocusedEdit(context, page, window)) return false;
        SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        *result = TRUE;
        return true;
    case PSN_RESET:
        // A cancelled sheet leaves the settings not accepted.
        state.accepted = 0;
        return false;
    case PSN_HELP: {
        WCHAR help[MAX_PATH] = {};
        GetHelpFilePath(context, help, static_cast<int>(std::size(help)));
        WinHelpW(window, help, HELP_CONTEXT, page->helpId);
        return false;
    }
    case PSN_APPLY:
        break;
    default:
        return false;
    }
    // applyRunning stays 1 only for the apply itself, and is cleared on every path out.
    state.applyRunning = 1;
    // While OK is a preset-save button, the apply is refused and the save command is posted to
    // this page instead; "save into" is chosen when the sheet has that button.
    if ((context->workArea->UiFlags & kUiOkIsPresetSave) != 0) {
        SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        const bool into = GetDlgItem(GetParent(window), kCmdSaveIntoPreset) != nullptr;
        PostMessageW(window, WM_COMMAND, into ? kCmdSaveIntoPreset : kCmdSaveNewPreset, 0);
        state.applyRunning = 0;
        *result = TRUE;
        return true;
    }
    // accepted is set to 1 before the check, so that a clear made by the constraint can be seen.
    state.accepted = 1;
    if (CheckPageConstraint(context, page) != 0 || state.accepted == 0 || IsEditRefusalWaiting(context, window)) {
        // The page the sheet shows is refreshed, or this page when the sheet reports none.
        const HWND current = reinterpret_cast<HWND>(SendMessageW(GetParent(window), PSM_GETCURRENTPAGEHWND, 0, 0));
        RefreshPage(context, FindPageByWindow(context, current != nullptr ? current : window), TRUE);
        SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        state.applyRunning = 0;
        *result = TRUE;
        return true;
    }
    // Success is answered first; a failed store below turns it into a refusal and leaves accepted
    // at 0.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_NOERROR);
    state.accepted = 1;
    if (!ApplySheet(context, page, window)) {
        SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        state.accepted = 0;
        state.applyRunning = 0;
        *result = TRUE;
        return true;
    }
    // On success the notification continues to the control loop with DWLP_MSGRESULT already set.
    state.applyRunning = 0;
    return false;
}

// ---- the hover timer ----------------------------------------------------------------------------

bool IsInside(const RECT& area, POINT at)
{
    // Edges count as inside, right and bottom included.
    return at.x >= area.left && at.x <= area.right && at.y >= area.top && at.y <= area.bottom;
}

void HandleHoverTimer(DriverContext* context, HWND window)
{
    PageEngineState& state = EngineOf(context);
    // The timer fires once: a stale tick with no timer id is ignored, and a live one is killed
    // before anything is shown.
    if (state.hoverTimerId == 0) return;
    KillTimer(window, state.hoverTimerId);
    state.hoverTimerId = 0;
    const HWND hover = static_cast<HWND>(state.hoverControl);
    if (hover == nullptr || state.hoverPopup == nullptr) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT area{};
    const PageItem* item = FindControlByWindow(context, nullptr, hover);
    const std::uint16_t type = item != nullptr ? item->controlType : 0;
    // For these three control types the dropped-down list's rectangle is used, as
    // CB_GETDROPPEDCONTROLRECT returns it in screen coordinates like GetCursorPos.
    if (type == 43 || type == 45 || type == 48)
        SendMessageW(hover, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&area));
    else
        GetWindowRect(hover, &area);
    if (!IsInside(area, cursor)) return;
    const HWND focusParent = GetFocus() != nullptr ? GetParent(GetFocus()) : nullptr;
    const HWND parent = GetParent(hover);
    // The popup shows only when the hovered control shares the focused control's parent, or sits
    // one level below it.
    if (focusParent == nullptr || (parent != focusParent && GetParent(parent) != focusParent)) return;
    // The popup is shown without taking activation from the page.
    ShowWindow(static_cast<HWND>(state.hoverPopup), SW_SHOWNOACTIVATE);
    PaintHelpPopup(context);
}

// ---- the messages of a bound page --------------------------------------------------------------

INT_PTR InitPage(DriverContext* context, PageDesc* page, HWND window)
{
    PageEngineState& state = EngineOf(context);
    // The page stays disabled and marked as initialising until the posted layout pass in
    // ScalePageLayout clears both.
    state.pageInitialising = 1;
    EnableWindow(window, FALSE);
    // On Vista and later the caption's context-help button style is removed.
    if (IsVistaOrLater())
        SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
    WCHAR title[261] = {};
    // A page without a title gets the printer section name.
    if (GetWindowTextW(window, title, static_cast<int>(std::size(title))) == 0) {
        const WCHAR* name = GetPrinterSectionName(context);
        if (name != nullptr) SetWindowTextW(window, name);
    }
    InitPageSet(context, page);
    // A host application that subclasses every dialog gives the page's
    // controls back to their classes before the engine subclasses them.
    RestoreHostSubclassing(context, window);
    // Each item takes its control's window, and its old window procedure is reset before
    // InitPageControl sets the control up.
    for (int i = 0; page->items != nullptr && i < page->itemCount; ++i) {
        PageItem* item = &page->items[i];
        item->window = GetDlgItem(window, item->controlId);
        item->oldWindowProc = nullptr;
        InitPageControl(context, page, item);
    }
    // Posted so the layout runs after WM_INITDIALOG has returned and the sheet has sized the page.
    PostMessageW(window, kMsgLayoutPass, 0, 0);
    return TRUE;
}

INT_PTR HandlePaint(DriverContext* context, PageDesc* page, HWND window)
{
    // Pending changes only refresh the page; BeginPaint is not called, and FALSE leaves painting
    // to the default handling.
    if (AnySettingChanged(context)) {
        RefreshPage(context, page, FALSE);
        return FALSE;
    }
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    // The page is refreshed only for a non-empty update rectangle.
    if (paint.rcPaint.right > paint.rcPaint.left && paint.rcPaint.bottom > paint.rcPaint.top)
        RefreshPage(context, page, FALSE);
    EndPaint(window, &paint);
    return FALSE;
}

INT_PTR HandleMouse(DriverContext* context, PageDesc* page, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A control holding the mouse capture comes before the one under the cursor.
    PageItem* item = ItemOfWindow(page, GetCapture());
    if (item == nullptr) item = ItemAtCursor(page, lParam);
    if (item != nullptr) {
        if (FilterControlMessage(context, page, item, message, wParam, lParam) == 1) return FALSE;
        // A move over the control that is still waiting for its hover timer keeps that timer and
        // its popup.
        if (item->controlId == EngineOf(context).hoverControlId && EngineOf(context).hoverTimerId != 0) return FALSE;
    }
    if (message == WM_MOUSEMOVE) RemoveHoverPopup(context, window);
    return FALSE;
}

INT_PTR DispatchPageMessage(DriverContext* context, PageDesc* page, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // TRUE lets the system give the default focus; without a page there is nothing to set up.
        return page != nullptr ? InitPage(context, page, window) : TRUE;
    case WM_PAINT:
        return HandlePaint(context, page, window);
    case WM_ERASEBKGND:
        // The background erase removes the popup and refreshes; FALSE lets the default erase run.
        RemoveHoverPopup(context, window);
        RefreshPage(context, page, FALSE);
        return FALSE;
    case WM_NCPAINT:
    case WM_LBUTTONDBLCLK:
        return FALSE;
    case WM_HELP: {
        RemoveHoverPopup(context, window);
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        ShowContextHelp(window, info != nullptr ? static_cast<HWND>(info->hItemHandle) : nullptr, WM_HELP);
        return TRUE;
    }
    case WM_CONTEXTMENU: {
        RemoveHoverPopup(context, window);
        // A right click on the page itself looks up the control at the screen point, and
        // hidden-function spots get no help. A click on a child uses that child.
        if (reinterpret_cast<HWND>(wParam) == window) {
            const PageItem* item =
                FindControlAtPoint(page, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
            if (item != nullptr && (item->flags & kFlagHiddenFunctionSpot) == 0)
                ShowContextHelp(window, static_cast<HWND>(item->window), WM_CONTEXTMENU);
        } else {
            ShowContextHelp(window, reinterpret_cast<HWND>(wParam), WM_CONTEXTMENU);
        }
        return TRUE;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        return HandleMouse(context, page, window, message, wParam, lParam);
    case WM_RBUTTONDBLCLK:
        // Only a Ctrl+Shift right double-click on a hidden-function spot reaches the settings
        // modules.
        if ((wParam & (MK_SHIFT | MK_CONTROL)) == (MK_SHIFT | MK_CONTROL)) {
            PageItem* item = ItemAtCursor(page, lParam);
            if (item != nullptr && (item->flags & kFlagHiddenFunctionSpot) != 0) {
                PageControlRecord record{page, item};
                NotifySettingsModules(context, kEventHiddenFunction, &record);
            }
        }
        return FALSE;
    case WM_TIMER:
        HandleHoverTimer(context, window);
        return FALSE;
    case WM_COMMAND:
        return HandleCommand(context, page, window, wParam, lParam);
    case WM_NOTIFY: {
        RemoveHoverPopup(context, window);
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        INT_PTR result = FALSE;
        if (header != nullptr && HandleSheetNotification(context, page, window, header, &result)) return result;
        break;
    }
    case kMsgDeferredAlert: {
        PageItem* item = ItemOfControl(page, static_cast<std::uint16_t>(wParam));
        // wParam is the control id and lParam the conflict's block offset. An alert without an
        // offset shows nothing.
        if (item != nullptr && lParam != 0) {
            PageEngineState& state = EngineOf(context);
            // The control is swapped in for the alert and the outer value put back afterwards, so
            // a nested alert restores it.
            const std::uint16_t outer = std::exchange(state.deferredAlertControl, item->controlId);
            ShowConflictMessage(context, static_cast<BlockOffset>(lParam), window);
            state.deferredAlertControl = outer;
            SetFocus(static_cast<HWND>(item->window));
        }
        return FALSE;
    }
    case kMsgLayoutPass:
        // The layout pass posted by InitPage.
        ScalePageLayout(context, window);
        return FALSE;
    case kMsgRefusedEdit:
        // The refusal ends, the page comes to the front if another one is shown, and the refused
        // edit gets the focus with all its text selected.
        EndEditRefusal(context, window);
        if (const PageItem* item = ItemOfControl(page, static_cast<std::uint16_t>(wParam));
            item != nullptr && item->window != nullptr) {
            ShowRefusingPage(window, page);
            SetFocus(static_cast<HWND>(item->window));
            SendMessageW(static_cast<HWND>(item->window), EM_SETSEL, 0, -1);
        }
        return FALSE;
    default:
        break;
    }
    // Messages not answered above, notifications included, are offered to each control.
    return RunControlLoop(context, page, window, message, wParam, lParam);
}

void LoadPresetNameAndComment(DriverContext* context)
{
    // Only rows below 16 have a stored name and comment.
    const std::uint32_t row = GetItemOption(context, rdmPresetNo) - kPresetOptionFirst;
    if (row >= kPresetRows) return;
    const WCHAR* ini = GetSettingsIniPath(context);
    const WCHAR* printer = GetPrinterSectionName(context);
    if (ini == nullptr || printer == nullptr) return;
    // The printer's section has the printer name with its brackets made commas.
    std::u16string sectionName(printer);
    SanitizeIniSection(sectionName.data());
    const WCHAR* section = sectionName.c_str();
    WCHAR text[1025];
    // The keys are "PresetList" plus the row in decimal, built from the most significant digit;
    // for example, row 12 gives "PresetList12Name" and "PresetList12Comment".
    const std::u16string prefix = u"PresetList" + [row] {
        std::u16string digits;
        std::uint32_t n = row;
        do {
            digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
            n /= 10;
        } while (n != 0);
        return digits;
    }();
    // A missing key reads as an empty string, which clears the stored name.
    GetPrivateProfileStringW(section, (prefix + u"Name").c_str(), u"", text, 1025, ini);
    SetPresetName(context, wdmPresetName, text, 37);
    GetPrivateProfileStringW(section, (prefix + u"Comment").c_str(), u"", text, 1025, ini);
    SetPresetName(context, wdmPresetComment, text, 513);
}

void PrepareWatermark(DriverContext* context)
{
    const std::uint32_t id = GetItemValue(context, rdmWmID);
    // A selected watermark whose id is below the stamp count is loaded only when its kind is 1 to
    // 3; other kinds keep their values. For example, id 5 with 3 stamps clears both the selection
    // and the id.
    if (GetItemValue(context, rdmFuncSelectWaterMark) != 0 && static_cast<int>(id) < GetStampCount(context)) {
        const std::uint32_t kind = GetItemValue(context, rdmWmKind);
        if (kind >= 1 && kind <= 3) {
            LoadStampSlot(context, static_cast<int>(id));
            SetItemValue(context, rdmWmID, id);
        }
        return;
    }
    SetItemValue(context, rdmFuncSelectWaterMark, 0);
    SetItemValue(context, rdmWmID, 0);
}

bool IsBound(const PageDesc* page)
{
    for (int i = 0; page != nullptr && page->items != nullptr && i < page->itemCount; ++i) {
        // A page counts as bound when any item has a nonzero UI entry stored in optionNode.
        if (page->items[i].optionNode != nullptr) return true;
    }
    return false;
}

void BindItems(DriverContext* context)
{
    if (context->pageTable == nullptr) return;
    for (int p = 0; p < context->pageTable->count; ++p) {
        PageDesc& page = context->pageTable->pages[p];
        for (int i = 0; page.items != nullptr && i < page.itemCount; ++i) {
            PageItem& item = page.items[i];
            // An item keeps its descriptor when no setting matches its key.
            if (item.symbolKey != 0) {
                if (SettingItemDescriptor* bound = FindItemByKey(context, item.symbolKey)) item.item = bound;
            }
            std::uint16_t key = item.symbolKey;
            // Items of control type 23 with a linked control take their UI entry from that
            // control's key on the same page.
            if (item.controlType == 23 && item.linkedControlId != 0) {
                if (const PageItem* linked = ItemOfControl(&page, item.linkedControlId)) key = linked->symbolKey;
            }
            // Without a compiled model, or with key 0, the entry is 0, which IsBound reads as
            // unbound.
            const BlockOffset entry = context->compiledModel != nullptr && key != 0 ? FindUiEntryByKey(key, context) : 0;
            // The offset is kept in the pointer field; GetBoundUiEntry turns it back.
            item.optionNode = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(entry));
            // An item without its own alternate id uses its control id.
            if (item.alternateId == 0) item.alternateId = item.controlId;
        }
    }
}

}  // namespace

void SetSheetApplyStep(SheetApplyStep step)
{
    g_sheetApply = step;
}

void SetPresetLookups(const PresetLookups& lookups)
{
    g_presetLookups = lookups;
}

const PresetLookups& GetPresetLookups()
{
    return g_presetLookups;
}

BlockOffset GetBoundUiEntry(const PageItem* item)
{
    // Reverses the store made by BindItems; a null item gives 0.
    return item != nullptr ? static_cast<BlockOffset>(reinterpret_cast<std::uintptr_t>(item->optionNode)) : 0;
}

INT_PTR PageDialogEntry(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only WM_INITDIALOG needs the property sheet page structure; every other message goes
    // straight to the procedure.
    if (message != WM_INITDIALOG) return PageDialogProc(page, message, wParam, lParam);
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* context = sheetPage != nullptr ? reinterpret_cast<DriverContext*>(sheetPage->lParam) : nullptr;
    if (context != nullptr && context->workArea != nullptr) {
        // An integer template id becomes the current page id, which PageDialogProc uses with
        // FindPage.
        if ((sheetPage->dwFlags & PSP_DLGINDIRECT) == 0 && IS_INTRESOURCE(sheetPage->pszTemplate))
            context->currentPageId =
                static_cast<std::int16_t>(reinterpret_cast<std::uintptr_t>(sheetPage->pszTemplate));
        SetUpPresetSaveButtons(context, page);
    }
    ShowChildren(page, SW_HIDE);
    // PageDialogProc reads WM_INITDIALOG's lParam as the context, so the sheet page structure is
    // swapped for it here. Modal pages pass the context directly.
    return PageDialogProc(page, message, wParam, reinterpret_cast<LPARAM>(context));
}

INT_PTR PageDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_MEASUREITEM can arrive before WM_INITDIALOG, so hooks and the cell-size table are asked
    // without a context. A size of 0 or less keeps the system's value.
    if (message == WM_MEASUREITEM) {
        if (RunControlHooks(nullptr, nullptr, nullptr, message, wParam, lParam) == 1) return TRUE;
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (const CellSize* size = FindCellSize(LOWORD(wParam)); size != nullptr && measure != nullptr) {
            if (size->width > 0) measure->itemWidth = static_cast<UINT>(size->width);
            if (size->height > 0) measure->itemHeight = static_cast<UINT>(size->height);
            return TRUE;
        }
    }
    DriverContext* context = nullptr;
    PageDesc* desc = nullptr;
    if (message == WM_INITDIALOG) {
        context = reinterpret_cast<DriverContext*>(lParam);
        // Without a context and its work area, the page is not set up.
        if (context == nullptr || context->workArea == nullptr) return TRUE;
        SetWindowLongPtrW(page, DWLP_USER, lParam);
        desc = FindPage(context, context->currentPageId);
        if (desc != nullptr) desc->window = page;
        PageEngineState& state = EngineOf(context);
        // The first page to initialise becomes the page on which ApplySheet stores the settings.
        if (state.firstPageId == 0 && desc != nullptr) state.firstPageId = desc->pageId;
        // The page set is bound on the first opening. InitPage's later call with the page then
        // returns early.
        InitPageSet(context, nullptr);
    } else {
        context = ContextOf(page);
        if (context == nullptr || context->workArea == nullptr) return FALSE;
        desc = FindPageByWindow(context, page);
        // A window no page owns is left alone, except for WM_MEASUREITEM, which continues without
        // a page.
        if (desc == nullptr && message != WM_MEASUREITEM) return FALSE;
    }
    // The last command is recorded even when the press is dropped below.
    if (message == WM_COMMAND) EngineOf(context).lastCommandId = LOWORD(wParam);
    // A refused edit drops the button press and reports it as handled.
    if (message == WM_COMMAND && !LeaveTypedEditForButton(context, desc, page, wParam, lParam)) return TRUE;
    // The conflict guard is reset for every message before any hook or handler sees it.
    ResetConflictGuard(context, message, wParam, lParam, FALSE);
    if (RunControlHooks(context, desc, nullptr, message, wParam, lParam) == 1) {
        RefreshPage(context, desc, FALSE);
        // A message claimed by a hook refreshes the page. WM_PAINT still returns FALSE so that
        // default painting runs.
        return message == WM_PAINT ? FALSE : TRUE;
    }
    return DispatchPageMessage(context, desc, page, message, wParam, lParam);
}

void InitPageSet(DriverContext* context, PageDesc* page)
{
    if (context == nullptr || context->workArea == nullptr) return;
    ContextWorkArea* area = context->workArea;
    SettingItemDescriptor* uiStart = nullptr;
    // wdmUIStart is written as 1 and its change mark is cleared, so this write counts as no change
    // of the person's.
    if (GetItemOption(context, wdmUIStart, &uiStart) == 0 && uiStart != nullptr) {
        WriteItemOption(context, uiStart, 1);
        uiStart->stateBits = static_cast<std::uint16_t>(uiStart->stateBits & ~kItemChangeMarkMask);
    }
    if (area->chapters == nullptr) {
        // One 38-byte record per chapter. For example, wdmChapterMax 9 gives 10 records (380
        // bytes). The capacity is set only when the allocation succeeds, but the modules are told
        // either way.
        const std::uint32_t records = GetItemValue(context, wdmChapterMax) + 1;
        area->chapters = static_cast<ChapterRecord*>(AllocZeroed(records * 38));
        if (area->chapters != nullptr) area->chapterCapacity = records;
        ModuleDataRecord record{};
        NotifySettingsModules(context, kEventPrepareChapters, &record);
    }
    // The page set is bound once a context: a page whose controls have no UI
    // entries would otherwise be bound (and a snapshot taken) at every opening.
    if (page == nullptr && context->pageTable != nullptr && context->pageTable->count > 0)
        page = &context->pageTable->pages[0];
    // Binding happens once per context, or not at all when the page is already bound.
    if (area->pageEngine.pageSetBound != 0 || IsBound(page)) return;
    area->pageEngine.pageSetBound = 1;
    FixUpLoadedItems(context);
    BindItems(context);
    // RaiseUiFlags is called with 0, and then every UI flag bit is cleared.
    RaiseUiFlags(context, 0);
    area->UiFlags = 0;
    LoadAllFreeSizeSlotsOnce(context);
    PageEngineState& state = area->pageEngine;
    const HMODULE library = LoadUiResourceLibrary(context);
    // The hand cursors come from the UI resource library; with no library, both stay null.
    state.handCursor = library != nullptr ? LoadCursorW(library, MAKEINTRESOURCEW(8000)) : nullptr;
    state.pressedHandCursor = library != nullptr ? LoadCursorW(library, MAKEINTRESOURCEW(8001)) : nullptr;
    state.savedCursor = nullptr;
    state.buttonFaceColour = GetSysColor(COLOR_BTNFACE);
    // The brushes are created only once and then kept.
    if (state.buttonFaceBrush == nullptr) state.buttonFaceBrush = CreateSolidBrush(state.buttonFaceColour);
    if (state.whiteBrush == nullptr) state.whiteBrush = CreateSolidBrush(0xFFFFFF);
    LoadPresetNameAndComment(context);
    PrepareWatermark(context);
    // The user macro number less 32 selects the quality-list slot; for example, 35 loads slot 3.
    if (GetItemValue(context, rdmUseUserMacro) == 1)
        LoadQualityListSlot(context, static_cast<int>(GetItemValue(context, rdmUserPrintMacro)) - 32);
    // Everything loaded above counts as unchanged: the modified flag and every item's change mark
    // are cleared before the snapshot is taken.
    area->settingsModified = 0;
    if (context->itemTable != nullptr) {
        for (int i = 0; i < context->itemTable->count; ++i)
            context->itemTable->items[i].stateBits &= static_cast<std::uint16_t>(~kItemChangeMarkMask);
    }
    PushSettingsSnapshot(context);
}

void ScalePageLayout(DriverContext* context, HWND page)
{
    if (context == nullptr || context->workArea == nullptr || page == nullptr) return;
    RECT client{};
    GetClientRect(page, &client);
    // A margin of 3 is kept at the right and bottom of the client area.
    const int usableWidth = client.right - 3;
    const int usableHeight = client.bottom - 3;
    int right = usableWidth;
    int bottom = usableHeight;
    const auto childRect = [page](HWND child) {
        RECT area{};
        GetWindowRect(child, &area);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&area), 2);
        return area;
    };
    // The extent of the children never falls below the usable size, so children are only shrunk,
    // never enlarged.
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT area = childRect(child);
        right = std::max<int>(right, area.right);
        bottom = std::max<int>(bottom, area.bottom);
    }
    if ((right > usableWidth || bottom > usableHeight) && right > 0 && bottom > 0) {
        for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            const RECT area = childRect(child);
            // Every edge is scaled in proportion. For example, usable width 400 and extent 500
            // move a left edge of 100 to 80.
            const int left = MulDiv(area.left, usableWidth, right);
            const int top = MulDiv(area.top, usableHeight, bottom);
            MoveWindow(child, left, top, MulDiv(area.right, usableWidth, right) - left,
                       MulDiv(area.bottom, usableHeight, bottom) - top, TRUE);
        }
    }
    PageDesc* desc = FindPageByWindow(context, page);
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // Children no page item owns are shown again after InitPage and PageDialogEntry hid them.
        if (desc == nullptr || FindControlByWindow(context, desc, child) == nullptr) ShowWindow(child, SW_SHOW);
    }
    // The page becomes usable and leaves initialisation. The change marks the set-up left are
    // cleared before the first full refresh.
    EnableWindow(page, TRUE);
    context->workArea->pageEngine.pageInitialising = 0;
    ClearChangeMarks(context);
    RefreshPage(context, desc, TRUE);
}

}  // namespace vexl::ui
