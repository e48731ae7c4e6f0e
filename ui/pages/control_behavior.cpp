// The control-type behaviour table and the dispatchers that reach it. Each
// dispatcher asks the control hook chain first; only then the type's slot.
#include "ui/pages/control_behavior.h"

#include "ui/pages/button_controls.h"
#include "ui/pages/choice_controls.h"
#include "ui/pages/control_hooks.h"
#include "ui/pages/control_subclass.h"
#include "ui/pages/edit_controls.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/controls.h"

#include <array>

namespace vexl::ui {

namespace {

// Maps each page control type to its handlers and routes the page's events to them.
// Initialization, refresh, commands and filtered messages first run the control hook chain with
// WM_INITDIALOG, WM_PAINT, WM_COMMAND or the message itself; a hook result of 1 for the first two,
// or any nonzero result for the others, keeps the row's handler from running. Initialization also
// subclasses the control's window once. A nonzero result of a command or of most filtered messages
// queues a WM_PAINT to the page. kPresetIconList is compared against control ids, not control
// types.
constexpr std::uint16_t kPresetIconList = 2001;
// A control type, compared against controlType.
constexpr std::uint16_t kSelfPaintedSlider = 84;

// The static texts of every spare type show the value text of their setting.
constexpr ControlBehavior StaticRow(std::uint16_t type)
{
    // Static rows carry only a refresh handler and the shared window procedure.
    return {type, nullptr, nullptr, RefreshStaticText, nullptr, nullptr, PageControlProc};
}

// Lookup is a linear scan in the order written, so if a type appears twice, its first row wins.
// Adding a row needs the array size raised, or the initializer list no longer compiles.
const std::array<ControlBehavior, 34> kControlBehaviors = {{
    StaticRow(1),
    {2, CyclePictureOption, nullptr, RefreshOptionPicture, nullptr, nullptr, PageControlProc},
    {3, CyclePictureOption, nullptr, RefreshOptionIcon, nullptr, nullptr, PageControlProc},
    StaticRow(4),
    StaticRow(5),
    StaticRow(6),
    {21, nullptr, InitCaptionButton, RefreshStaticText, NotifyButton, DrawButtonControl, ButtonControlProc},
    {24, nullptr, InitTwoPartCaptionButton, RefreshStaticText, NotifyButton, DrawButtonControl, ButtonControlProc},
    {22, ClickCheckBox, nullptr, RefreshCheckBox, NotifyCheckBox, nullptr, PageControlProc},
    {41, ClickRadioButton, nullptr, RefreshRadioButton, NotifyRadioButton, nullptr, PageControlProc},
    {42, nullptr, InitChoiceRows, RefreshChoiceSelection, NotifyChoiceRow, nullptr, PageControlProc},
    {43, nullptr, InitChoiceRows, RefreshChoiceSelection, NotifyChoiceRow, nullptr, PageControlProc},
    StaticRow(44),
    StaticRow(45),
    StaticRow(46),
    {47, nullptr, InitOwnerDrawnRows, nullptr, NotifyChoiceRow, OwnerDrawnListMessage, PageControlProc},
    {48, nullptr, InitChoiceRows, RefreshOwnerDrawnCombo, NotifyChoiceRow, OwnerDrawnComboMessage, PageControlProc},
    {49, nullptr, InitOwnerDrawnRows, nullptr, NotifyChoiceRow, CheckListMessage, PageControlProc},
    {50, nullptr, InitPresetIconList, RefreshChoiceSelection, NotifyPresetIconList, PresetIconListMessage,
     PageControlProc},
    {61, nullptr, InitTextEdit, RefreshTextEdit, NotifyTextEdit, nullptr, PageControlProc},
    {62, nullptr, InitTextEdit, RefreshTextEdit, NotifyTextEdit, nullptr, PageControlProc},
    {63, nullptr, InitNumberEdit, RefreshNumberEdit, NotifyNumberEdit, NumberEditMessage, PageControlProc},
    {23, nullptr, InitSpinControl, RefreshSpinControl, nullptr, SpinControlMessage, PageControlProc},
    StaticRow(64),
    StaticRow(65),
    {81, nullptr, InitSpinControl, RefreshSpinControl, nullptr, SpinControlMessage, PageControlProc},
    {82, nullptr, InitSliderControl, RefreshSliderControl, nullptr, SliderControlMessage, PageControlProc},
    StaticRow(83),
    {84, nullptr, InitSliderControl, RefreshSliderControl, nullptr, SliderControlMessage, PageControlProc},
    {85, nullptr, InitTrackbar, RefreshTrackbar, nullptr, TrackbarMessage, PageControlProc},
    StaticRow(101),
    StaticRow(102),
    {104, nullptr, InitTabControl, nullptr, nullptr, TabControlMessage, PageControlProc},
    {105, nullptr, InitPageTree, nullptr, nullptr, PageTreeMessage, PageControlProc},
}};

const ControlBehavior* BehaviorOf(const PageItem* item)
{
    return item != nullptr ? FindControlBehavior(item->controlType) : nullptr;
}

void RepaintPage(const PageDesc* page)
{
    // The repaint is posted, so it runs after the current handler has returned.
    if (page != nullptr && page->window != nullptr) PostMessageW(static_cast<HWND>(page->window), WM_PAINT, 0, 0);
}

bool IsHidden(const PageItem* item)
{
    return (item->state & kItemHiddenMask) == 1;
}

}  // namespace

const ControlBehavior* FindControlBehavior(std::uint16_t controlType)
{
    for (const ControlBehavior& row : kControlBehaviors) {
        // Returns null for a type with no row.
        if (row.controlType == controlType) return &row;
    }
    return nullptr;
}

int InitPageControl(DriverContext* context, PageDesc* page, PageItem* item)
{
    if (item == nullptr) return 0;
    // A hook result of 1 skips the subclassing and the type's init, and returns 0.
    if (RunControlHooks(context, page, item, WM_INITDIALOG, 0, 0) == 1) return 0;
    const ControlBehavior* row = BehaviorOf(item);
    if (row == nullptr) return 0;
    // The oldWindowProc check keeps a repeated init from subclassing the window twice and losing
    // the first saved procedure.
    if (row->windowProc != nullptr && item->oldWindowProc == nullptr && item->window != nullptr) {
        const HWND window = static_cast<HWND>(item->window);
        const LONG_PTR previous =
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(row->windowProc));
        item->oldWindowProc = reinterpret_cast<void*>(previous);
        // The window's user data now points at the item, so the item must stay alive as long as
        // the window can get messages.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(item));
    }
    return row->init != nullptr ? row->init(context, page, item) : 0;
}

void RefreshPageControl(DriverContext* context, PageDesc* page, PageItem* item)
{
    if (item == nullptr) return;
    if (RunControlHooks(context, page, item, WM_PAINT, 0, 0) == 1) return;
    const ControlBehavior* row = BehaviorOf(item);
    if (row != nullptr && row->refresh != nullptr) row->refresh(context, page, item);
}

int NotifyPageControl(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam)
{
    // No hooks run here; callers that want the hooks run them first.
    const ControlBehavior* row = BehaviorOf(item);
    return row != nullptr && row->notify != nullptr ? row->notify(context, page, item, wParam, lParam) : 0;
}

int DispatchPageCommand(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam)
{
    if (item == nullptr) return 0;
    int result = RunControlHooks(context, page, item, WM_COMMAND, wParam, lParam);
    // The type's notify handler runs only when no hook handled the command and the command's low
    // word is this item's id.
    if (result == 0 && item->controlId == LOWORD(wParam)) result = NotifyPageControl(context, page, item, wParam, lParam);
    if (result != 0) RepaintPage(page);
    return result;
}

int DispatchControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                           LPARAM lParam)
{
    if (item == nullptr) return 0;
    // The self-painted slider takes its button presses in its own procedure.
    if (message == WM_LBUTTONDOWN && item->controlType == kSelfPaintedSlider) return 0;
    const ControlBehavior* row = BehaviorOf(item);
    return row != nullptr && row->message != nullptr ? row->message(context, page, item, message, wParam, lParam)
                                                     : 0;
}

int FilterControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                         LPARAM lParam)
{
    if (item == nullptr) return 0;
    // Right-button presses on the preset icon list return 0 before any hook runs.
    if (message == WM_RBUTTONDOWN && item->controlId == kPresetIconList) return 0;
    if (IsHidden(item)) return 0;
    int result = RunControlHooks(context, page, item, message, wParam, lParam);
    if (result == 0) result = DispatchControlMessage(context, page, item, message, wParam, lParam);
    // Drawing and colour messages never queue a repaint, whatever their result.
    if (result != 0 && message != WM_DRAWITEM && message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR)
        RepaintPage(page);
    return result;
}

void SelectComboByData(DriverContext* context, PageDesc* page, std::uint16_t controlId, int data)
{
    if (page == nullptr) return;
    PageItem* item = FindPageControl(context, page, static_cast<std::int16_t>(controlId));
    if (item == nullptr) return;
    HWND combo = static_cast<HWND>(item->window);
    // A control without a stored window is looked up as a child of the page window.
    if (combo == nullptr && page->window != nullptr) combo = GetDlgItem(static_cast<HWND>(page->window), controlId);
    if (combo == nullptr) return;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        // Rows are matched by their item data taken as int, and the first match is selected.
        if (static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0)) != data) continue;
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
        // Calling NotifyPageControl directly runs no hooks and posts no repaint; when no row
        // matches, the selection stays as it was and no notification is sent.
        NotifyPageControl(context, page, item, MAKEWPARAM(controlId, CBN_SELCHANGE), 0);
        return;
    }
}

}  // namespace vexl::ui
