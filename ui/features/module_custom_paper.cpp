// The custom paper module of the interface library: the commands that
// rebind the size dialog and keep lengths and widths in order, the list of
// the ten custom sizes, the size dialog of the job and the unit dialog.
#include "ui/features/module_custom_paper.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/unit_conversions.h"
#include "common/model/compiled_model.h"
#include "common/model/ui_lookup.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_custom_paper.h"
#include "common/storage/resources.h"
#include "platform/gdi.h"
#include "platform/windows.h"
#include "ui/base/ui_context.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/page_fixups.h"
#include "ui/pages/page_refresh.h"
#include "ui/services/controls.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

namespace vexl::ui {
namespace {

// The six command numbers of the module. CustomPaperModuleCommandUi accepts a command by testing
// the range from kCmdBindPaperSize to kCmdCacheSlot, so the numbers must stay contiguous, with
// these two as the lowest and the highest.
constexpr std::uint16_t kCmdBindPaperSize = 200;
constexpr std::uint16_t kCmdBindPrintSize = 201;
constexpr std::uint16_t kCmdOrderSizes = 202;
constexpr std::uint16_t kCmdPaperSizeTray = 203;
constexpr std::uint16_t kCmdOutputPaperTray = 204;
constexpr std::uint16_t kCmdCacheSlot = 205;

// The controls of the size dialog and the items they show for the paper
// size (command 200) and for the printed size (command 201).
struct SizeBinding {
    // Six slots for each group. A shorter initialiser leaves the remaining slots at zero, and
    // BindSizeControls skips a zero id.
    std::array<std::uint16_t, 6> controls;
    // The item that command 200 binds the group's controls to; command 201 uses printItem instead.
    std::uint16_t paperItem;
    std::uint16_t printItem;
};
// One row per group of controls that share an item. For example, the tray row rebinds only control
// 2697, and its other five slots are zero.
constexpr SizeBinding kSizeBindings[] = {
    {{2682, 2683, 2684, 2685, 2686, 2687}, rdmPaperFreeSizeLength, rdmPrintFreeSizeLength},
    {{2689, 2690, 2691, 2692, 2693, 2694}, rdmPaperFreeSizeWidth, rdmPrintFreeSizeWidth},
    {{2697}, rdmPaperFreeSizeTray, rdmPrintFreeSizeTray},
    {{2701, 2702}, rdmPaperFreeSizeOrient, rdmPrintFreeSizeOrient},
    {{3073, 3074}, wdmPaperFreeSizeOrient2, wdmPrintFreeSizeOrient2},
};

// The length and width pairs that command 202 keeps in order: the length is
// never smaller than the width.
struct SizePair {
    std::uint16_t length;
    std::uint16_t width;
};
// The pair of the current list slot. It is the only pair whose exchange is followed by caching the
// slot.
constexpr SizePair kSlotPair = {wdmFreeSizeLength, wdmFreeSizeWidth};
// The job's paper and printed sizes. They are exchanged when out of order, but nothing is cached
// for them.
constexpr SizePair kJobPairs[] = {
    {rdmPaperFreeSizeLength, rdmPaperFreeSizeWidth},
    {rdmPrintFreeSizeLength, rdmPrintFreeSizeWidth},
};
// This pair is ordered only when the custom paper is in the alternative unit and the size dialog
// edits the paper size.
constexpr SizePair kInchPair = {rdmPaperINCHLength, rdmPaperINCHWidth};

// The controls of the list dialog and of the size dialog.
constexpr std::uint16_t kListTrayCombo = 2217;
// An edit of the list dialog that reports EN_CHANGE or EN_KILLFOCUS re-caches the current row.
// Edit 2365 has no spin and is not a length or width control.
constexpr std::uint16_t kListEdits[] = {2220, 2224, 2365, 2392, 2394, 2398, 2400};
constexpr std::uint16_t kListSpins[] = {2221, 2225, 2393, 2395, 2399, 2401};
constexpr std::uint16_t kListDefaultButton = 2227;
constexpr std::uint16_t kInputEdits[] = {2682, 2683, 2684, 2689, 2690, 2691};
constexpr std::uint16_t kInputSpins[] = {2685, 2686, 2687, 2692, 2693, 2694};
// After the generic handling of a command from one of these controls, the inch paper size is
// clamped, under the same two conditions as kInchPair.
constexpr std::uint16_t kInputInchClamped[] = {2697, 2701, 2702, 2704};
// The length and width controls that GetSizeControlLimits accepts on the list page. The two arrays
// after kListLengthControls serve the size dialog.
constexpr std::uint16_t kListLengthControls[] = {2220, 2221, 2392, 2393, 2400, 2401};
constexpr std::uint16_t kListWidthControls[] = {2224, 2225, 2394, 2395, 2398, 2399};
constexpr std::uint16_t kInputLengthControls[] = {2682, 2683, 2684, 2685, 2686, 2687};
constexpr std::uint16_t kInputWidthControls[] = {2689, 2690, 2691, 2692, 2693, 2694};

// A linear search. The 16-bit ids are compared with a 32-bit id, so any value above 0xFFFF is
// never found.
template <std::size_t N> bool Lists(const std::uint16_t (&ids)[N], std::uint32_t id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Returns a reference into the work area, so callers can both read and assign the row. The list
// dialog and command 205 share this value.
std::int32_t& CurrentRow(DriverContext* context)
{
    return context->workArea->features.freeSizeCurrentRow;
}

// A type value of 1 means the size dialog edits the paper size. Any other value keeps OrderSizes,
// HandleInputDialog and ApplyDisplayUnit away from the inch pair.
bool InputEditsPaperSize(DriverContext* context)
{
    return GetItemValue(context, wdmInputFreeSizeType) == 1;
}

// ---- commands ------------------------------------------------------------------------------

void BindSizeControls(DriverContext* context, bool paper)
{
    // Without a page table there is nothing to rebind, and the call does nothing.
    if (context->pageTable == nullptr) return;
    for (const SizeBinding& binding : kSizeBindings) {
        // When an item is missing, its group keeps whatever binding it had.
        SettingItemDescriptor* descriptor = FindItem(context, paper ? binding.paperItem : binding.printItem);
        if (descriptor == nullptr) continue;
        for (const std::uint16_t id : binding.controls) {
            if (id == 0) continue;
            // Every page of the table is searched, so a control id that appears on several pages
            // is rebound on each of them.
            for (int p = 0; p < context->pageTable->count; ++p) {
                PageItem* control = FindPageControl(context, &context->pageTable->pages[p], static_cast<std::int16_t>(id));
                if (control != nullptr) control->item = descriptor;
            }
        }
    }
}

// Exchanges a pair whose length is below its width; true when it did.
bool OrderPair(DriverContext* context, const SizePair& pair)
{
    const std::uint32_t length = GetItemValue(context, pair.length);
    const std::uint32_t width = GetItemValue(context, pair.width);
    // Equal values stay as they are. For example, length 500 and width 700 become length 700 and
    // width 500, and the call returns true.
    if (length >= width) return false;
    SetItemValue(context, pair.length, width);
    SetItemValue(context, pair.width, length);
    return true;
}

void OrderSizes(DriverContext* context)
{
    // Only the slot pair's values belong to the list row, so only its exchange re-caches
    // CurrentRow.
    if (OrderPair(context, kSlotPair)) CacheFreeSizeSlot(context, CurrentRow(context));
    for (const SizePair& pair : kJobPairs) OrderPair(context, pair);
    if (IsCustomPaperInAltUnit(context) && InputEditsPaperSize(context)) OrderPair(context, kInchPair);
}

// ---- the list dialog -------------------------------------------------------------------------

HWND ListWindow(DriverContext* context, PageDesc* page)
{
    // Null when the page has no size list control. The helpers below ignore a null window.
    PageItem* list = FindPageControl(context, page, static_cast<std::int16_t>(kFreeSizeList));
    return list != nullptr ? ItemWindow(list) : nullptr;
}

void SelectListRow(HWND list, int row)
{
    if (list != nullptr) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

void RepaintList(HWND list)
{
    if (list != nullptr) InvalidateRect(list, nullptr, TRUE);
}

// After an edit or a spin of the list dialog: the current row is selected
// in the list again, cached and redrawn.
void CacheCurrentRow(DriverContext* context, PageDesc* page)
{
    // The selection is restored before the row is cached and redrawn. DrawSizeRow highlights the
    // row by CurrentRow, so the repaint shows the row that was just cached.
    const HWND list = ListWindow(context, page);
    SelectListRow(list, CurrentRow(context));
    CacheFreeSizeSlot(context, CurrentRow(context));
    RepaintList(list);
}

void MakeRowCurrent(DriverContext* context, int row)
{
    CurrentRow(context) = row;
    SelectFreeSizeSlot(context, row);
}

int RestoreDefaultSlots(DriverContext* context, PageDesc* page, PageItem* button, WPARAM wParam, LPARAM lParam)
{
    // The defaults are loaded once. The loop then lets the button's generic handling and the cache
    // run for each of the kFreeSizeSlotCount rows in turn.
    LoadDefaultFreeSizes(context);
    for (int row = 0; row < kFreeSizeSlotCount; ++row) {
        // The row is made current before the button's own handling, so that
        // whatever it caches lands in the row being restored.
        MakeRowCurrent(context, row);
        NotifyPageControl(context, page, button, wParam, lParam);
        CacheFreeSizeSlot(context, row);
    }
    // After the loop, row 0 is both the list's selection and the current row. The list is
    // repainted because its highlight follows CurrentRow, not the selection.
    const HWND list = ListWindow(context, page);
    SelectListRow(list, 0);
    MakeRowCurrent(context, 0);
    RepaintList(list);
    RefreshPage(context, page, FALSE);
    return 1;
}

void FillSizeList(DriverContext* context, HWND window)
{
    // Row r gets the name string kFirstFreeSizeName + r as its item data; for example, row 3 gets
    // 112. DrawSizeRow uses that data both to load the text and to recognise the current row.
    SendMessageW(window, LB_RESETCONTENT, 0, 0);
    for (int row = 0; row < kFreeSizeSlotCount; ++row) {
        const std::uint32_t stringId = kFirstFreeSizeName + static_cast<std::uint32_t>(row);
        const std::u16string name = LoadUiText(context, stringId);
        const LRESULT index = SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // A negative result from LB_ADDSTRING means the row was not added, so it gets no data.
        if (index >= 0) SendMessageW(window, LB_SETITEMDATA, static_cast<WPARAM>(index), stringId);
    }
}

int InitSizeList(DriverContext* context, PageDesc* page, PageItem* list)
{
    const HWND window = ItemWindow(list);
    if (window == nullptr) return 1;
    // The list is refilled only when its row count differs from kFreeSizeSlotCount. A list already
    // holding ten rows keeps them on a later initialisation.
    if (SendMessageW(window, LB_GETCOUNT, 0, 0) != kFreeSizeSlotCount) FillSizeList(context, window);
    SelectListRow(window, 0);
    MakeRowCurrent(context, 0);
    // Passes the generic handling a selection change to row 0 directly, without the caching of the
    // old row that ChangeListRow performs first.
    NotifyPageControl(context, page, list, MAKEWPARAM(kFreeSizeList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(window));
    return 1;
}

int ChangeListRow(DriverContext* context, PageDesc* page, PageItem* list, WPARAM wParam, LPARAM lParam)
{
    // At this point CurrentRow still names the row being left. The first notification and the
    // cache therefore store that row's values before the selection moves.
    NotifyPageControl(context, page, list, wParam, lParam);
    CacheFreeSizeSlot(context, CurrentRow(context));
    const HWND window = ItemWindow(list);
    const auto row = static_cast<int>(SendMessageW(window, LB_GETCURSEL, 0, 0));
    // With no selection, LB_GETCURSEL gives a negative row. In that case only the old row is
    // cached and the current row stays.
    if (row >= 0 && row < kFreeSizeSlotCount) {
        MakeRowCurrent(context, row);
        // A second notification, after the new row is made current, so the generic handling sees
        // the new row.
        NotifyPageControl(context, page, list, wParam, lParam);
        RepaintList(window);
        RefreshPage(context, page, FALSE);
    }
    return 1;
}

// A row of the list: the highlight marks the current row, not the list's
// selection.
int DrawSizeRow(DriverContext* context, PageItem* list, const DRAWITEMSTRUCT* draw)
{
    // Returns 0 (not handled) for a focus-only action and for a row whose data is 0, which covers
    // a row that got no item data.
    if ((draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0 || draw->itemData == 0) return 0;
    const bool disabled = IsWindowEnabled(ItemWindow(list)) == FALSE;
    // For example, with current row 3 the highlighted row is the one whose data is 112.
    const bool current = draw->itemData == static_cast<ULONG_PTR>(CurrentRow(context)) + kFirstFreeSizeName;
    // A disabled list draws every row in greys; this test comes before the current-row test.
    const int background = disabled ? COLOR_BTNFACE : current ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    const int foreground = disabled ? COLOR_GRAYTEXT : current ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    const HDC dc = draw->hDC;
    const COLORREF oldBackground = SetBkColor(dc, GetSysColor(background));
    SetTextColor(dc, GetSysColor(foreground));
    const HBRUSH brush = GetSysColorBrush(background);
    FillRect(dc, &draw->rcItem, brush);
    const std::u16string text = LoadUiText(context, static_cast<std::uint32_t>(draw->itemData));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The text is centred vertically. A row 20 pixels tall with text 16 pixels high starts the
    // text at top + 2.
    const int y = draw->rcItem.top + (draw->rcItem.bottom - draw->rcItem.top - metrics.tmHeight) / 2;
    ExtTextOutW(dc, draw->rcItem.left, y, ETO_CLIPPED, &draw->rcItem, text.c_str(), static_cast<UINT>(text.size()),
                nullptr);
    // The text colour is set to the menu text colour rather than the one it had before; only the
    // background colour is restored.
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBackground);
    if ((draw->itemAction & ODA_FOCUS) != 0 || (draw->itemState & ODS_FOCUS) != 0) DrawFocusRect(dc, &draw->rcItem);
    return 1;
}

int SizeListMessage(DriverContext* context, PageDesc* page, PageItem* list, std::uint32_t message, WPARAM wParam,
                    LPARAM lParam)
{
    switch (message) {
    // Only WM_COMMAND goes on to the notification switch. Any other message apart from
    // initialisation and drawing returns 0.
    case WM_INITDIALOG:
        return InitSizeList(context, page, list);
    case WM_DRAWITEM:
        return lParam != 0 ? DrawSizeRow(context, list, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) : 0;
    case WM_COMMAND:
        break;
    default:
        return 0;
    }
    // Commands from other controls are left to their own handlers.
    if (LOWORD(wParam) != kFreeSizeList) return 0;
    switch (HIWORD(wParam)) {
    case LBN_SELCHANGE:
        return ChangeListRow(context, page, list, wParam, lParam);
    case LBN_SETFOCUS:
        // When focus arrives and the current row is not negative, the list's selection is moved
        // back to the current row. The notification counts as handled either way.
        if (CurrentRow(context) >= 0) {
            SelectListRow(ItemWindow(list), CurrentRow(context));
            if (const HWND dialog = PageWindow(page)) {
                SendMessageW(dialog, WM_LBUTTONDOWN, 0, 0);
                SendMessageW(dialog, WM_LBUTTONUP, 0, 0);
            }
        }
        return 1;
    case LBN_KILLFOCUS:
        return 1;
    default:
        return 0;
    }
}

int HandleListDialog(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                     LPARAM lParam)
{
    // Without an item there is no control to dispatch on, so page-level messages of the list
    // dialog are not handled here.
    if (item == nullptr) return 0;
    const std::uint16_t id = item->controlId;
    if (id == kFreeSizeList) return SizeListMessage(context, page, item, message, wParam, lParam);
    // True only for a WM_COMMAND that comes from this item itself.
    const bool ownCommand = message == WM_COMMAND && LOWORD(wParam) == id;
    if (id == kListTrayCombo && ownCommand) {
        // The tray combo caches the row selected in the list rather than CurrentRow. It returns 0,
        // so the generic handling still processes the combo.
        const auto row = static_cast<int>(SendMessageW(ListWindow(context, page), LB_GETCURSEL, 0, 0));
        CacheFreeSizeSlot(context, row);
        return 0;
    }
    if (Lists(kListEdits, id) && ownCommand) {
        // Any other edit notification is left to the generic handling.
        if (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE) return 0;
        // The generic handling runs first, and then the current row is cached and the list
        // redrawn.
        NotifyPageControl(context, page, item, wParam, lParam);
        CacheCurrentRow(context, page);
        return 1;
    }
    // A spin acts only on a WM_VSCROLL whose lParam is its own window.
    if (Lists(kListSpins, id) && message == WM_VSCROLL && reinterpret_cast<HWND>(lParam) == ItemWindow(item)) {
        DispatchControlMessage(context, page, item, message, wParam, lParam);
        CacheCurrentRow(context, page);
        return 1;
    }
    if (id == kListDefaultButton && ownCommand) return RestoreDefaultSlots(context, page, item, wParam, lParam);
    return 0;
}

// ---- the size dialog -------------------------------------------------------------------------

int HandleInputDialog(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                      LPARAM lParam)
{
    if (item == nullptr) return 0;
    const std::uint16_t id = item->controlId;
    const bool ownCommand = message == WM_COMMAND && LOWORD(wParam) == id;
    // Unlike the list dialog, the size dialog caches no slot. Its edits and spins pass only
    // through the generic handling.
    if (Lists(kInputEdits, id) && ownCommand) {
        if (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE) return 0;
        NotifyPageControl(context, page, item, wParam, lParam);
        return 1;
    }
    if (Lists(kInputSpins, id) && message == WM_VSCROLL && reinterpret_cast<HWND>(lParam) == ItemWindow(item)) {
        DispatchControlMessage(context, page, item, message, wParam, lParam);
        return 1;
    }
    // When the unit or type condition fails, these controls return 0 and the generic handling
    // deals with them.
    if (Lists(kInputInchClamped, id) && ownCommand && IsCustomPaperInAltUnit(context) && InputEditsPaperSize(context)) {
        NotifyPageControl(context, page, item, wParam, lParam);
        ClampInchPaperToLimits(context);
        return 1;
    }
    return 0;
}

// ---- the unit dialog -------------------------------------------------------------------------

PageItem* FirstInputSizeControl(DriverContext* context, BOOL length)
{
    // The size dialog's first length or width control. Its range and default drive the conversions
    // below and IsSizeAtDefault.
    return FindFreeSizeControl(context, FindPage(context, static_cast<std::int16_t>(kFreeSizeInputPage)), length);
}

// The dots of the job's custom size as hundredths of an inch, through
// tenths of a millimetre as the size was shown until now.
std::uint32_t DotsToInchItem(DriverContext* context, std::uint32_t dots, BOOL length)
{
    // A size equal to the control's default goes through GetItemDisplaySize instead of the
    // conversion and the clamp.
    if (IsSizeAtDefault(context, dots, length)) return static_cast<std::uint32_t>(GetItemDisplaySize(context, 0, static_cast<std::int32_t>(dots)));
    std::uint32_t inches = TenthsMmToHundredthsInch(DotsToUnits(kUnitTenthMm, dots, kGeometryDpi));
    if (PageItem* control = FirstInputSizeControl(context, length)) {
        std::uint32_t minimum = 0;
        std::uint32_t maximum = 0;
        GetSizeControlRange(context, FindPage(context, static_cast<std::int16_t>(kFreeSizeInputPage)), control,
                            &minimum, &maximum);
        // The clamp applies only when the control exists and its range is not inverted. Otherwise
        // the converted value stands as it is.
        if (maximum >= minimum) inches = std::clamp(inches, minimum, maximum);
    }
    return inches;
}

// The hundredths of an inch of the job's custom size as dots, through tenths
// of a millimetre, within the range of the size dialog's control.
std::uint32_t InchItemToDots(DriverContext* context, std::uint32_t inches, BOOL length)
{
    const std::uint32_t tenths = HundredthsInchToTenthsMm(inches);
    std::uint32_t dots = UnitsToDots(kUnitTenthMm, tenths, kGeometryDpi);
    if (PageItem* control = FirstInputSizeControl(context, length)) {
        std::uint32_t minimum = 0;
        std::uint32_t maximum = 0;
        GetSizeControlRange(context, FindPage(context, static_cast<std::int16_t>(kFreeSizeInputPage)), control,
                            &minimum, &maximum);
        // The control's range is converted to dots at kGeometryDpi before clamping. An inverted
        // range, before or after conversion, leaves the dots unclamped.
        if (maximum >= minimum) {
            const std::uint32_t low = UnitsToDots(kUnitTenthMm, minimum, kGeometryDpi);
            const std::uint32_t high = UnitsToDots(kUnitTenthMm, maximum, kGeometryDpi);
            if (high >= low) dots = std::clamp(dots, low, high);
        }
    }
    return dots;
}

void ApplyDisplayUnit(DriverContext* context)
{
    // The custom sizes' names carry their sizes: the paper lists show them
    // in the unit now chosen, every slot alike; their form names keep the
    // machine's unit.
    RenameCachedFreeSizeSlots(context);
    ReinitPaperSizeCombos(context);
    // The renaming and the combo refresh above happen on every OK. What follows runs only when the
    // chosen unit differs from the one already stored.
    const std::uint32_t unit = GetItemValue(context, rdmDspUnit);
    if (GetItemValue(context, wdmDspUnit) == unit) return;
    SetItemValue(context, wdmDspUnit, unit);
    // The sizes are converted only when the size dialog edits the paper size.
    if (!InputEditsPaperSize(context)) return;
    // In the alternative unit, the inch items are refilled from the dots items.
    if (IsCustomPaperInAltUnit(context)) {
        SetItemValue(context, rdmPaperINCHLength, DotsToInchItem(context, GetItemValue(context, rdmPaperFreeSizeLength), TRUE));
        SetItemValue(context, rdmPaperINCHWidth, DotsToInchItem(context, GetItemValue(context, rdmPaperFreeSizeWidth), FALSE));
        return;
    }
    // Otherwise, and only when a user paper is selected, the dots items are refilled from the inch
    // items. A side whose dots value equals the control's default keeps that value.
    if (!IsUserPaperSelected(context)) return;
    const struct {
        std::uint16_t dotsItem;
        std::uint16_t inchItem;
        BOOL length;
    } sides[] = {{rdmPaperFreeSizeLength, rdmPaperINCHLength, TRUE}, {rdmPaperFreeSizeWidth, rdmPaperINCHWidth, FALSE}};
    for (const auto& side : sides) {
        if (IsSizeAtDefault(context, GetItemValue(context, side.dotsItem), side.length)) continue;
        SetItemValue(context, side.dotsItem, InchItemToDots(context, GetItemValue(context, side.inchItem), side.length));
    }
}

// The numeric entry behind a control: its default and its range in dots.
std::optional<model::NumericRecord> NumericOf(DriverContext* context, const PageItem* control)
{
    // Gives no record when the context, its compiled model or the control is null.
    if (context == nullptr || context->compiledModel == nullptr || control == nullptr) return std::nullopt;
    const model::UiEntryRecord entry = ReadContextUiEntry(context, GetControlUiEntry(context, control));
    // Only a numeric entry with a non-zero options offset has a record to read.
    if (model::UiKind(entry.type) != model::kUiNumeric || entry.options == 0) return std::nullopt;
    return model::ReadNumericRecord(context->compiledModel, entry.options);
}

std::uint32_t DisplayKind(DriverContext* context)
{
    return IsMetricUnit(context) ? kUnitTenthMm : kUnitHundredthInch;
}

}  // namespace

// ---- the module's hooks ------------------------------------------------------------------------

int CustomPaperModuleCommandUi(DriverContext* context, std::uint16_t command, void*)
{
    // Commands outside 200 to 205 return 0, meaning they are not this module's. A command in range
    // with no work area returns 1 with nothing done.
    if (command < kCmdBindPaperSize || command > kCmdCacheSlot) return 0;
    if (context == nullptr || context->workArea == nullptr) return 1;
    switch (command) {
    case kCmdBindPaperSize:
    case kCmdBindPrintSize:
        BindSizeControls(context, command == kCmdBindPaperSize);
        break;
    case kCmdOrderSizes:
        OrderSizes(context);
        break;
    case kCmdPaperSizeTray:
        // The tray is chosen from the job's paper size. Command 204 does the same from the output
        // paper size.
        SelectFreeSizeTray(context, static_cast<std::uint16_t>(GetItemValue(context, dmPaperSize)), 1);
        break;
    case kCmdOutputPaperTray:
        SelectFreeSizeTray(context, static_cast<std::uint16_t>(GetItemValue(context, rdmOutPaperSize)), 1);
        break;
    case kCmdCacheSlot:
        CacheFreeSizeSlot(context, CurrentRow(context));
        break;
    default:
        break;
    }
    return 1;
}

int CustomPaperModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                              LPARAM lParam, void*)
{
    if (context == nullptr || context->workArea == nullptr || page == nullptr) return 0;
    switch (page->pageId) {
    case kFreeSizeListPage:
        return HandleListDialog(context, page, item, message, wParam, lParam);
    case kFreeSizeInputPage:
        return HandleInputDialog(context, page, item, message, wParam, lParam);
    case kDisplayUnitPage:
        // Only the page-level OK of the unit dialog applies the unit. The hook returns 0 so the
        // dialog's own OK handling still runs.
        if (item == nullptr && message == WM_COMMAND && LOWORD(wParam) == IDOK) ApplyDisplayUnit(context);
        return 0;
    default:
        return 0;
    }
}

// ---- size limits ---------------------------------------------------------------------------------

BOOL GetSizeControlLimits(DriverContext* context, PageDesc* page, PageItem* control, std::uint32_t* max,
                          std::uint32_t* min)
{
    if (context == nullptr || page == nullptr || control == nullptr) return FALSE;
    const std::uint16_t id = control->controlId;
    // On the list page, the list's length and width controls are accepted. On the size dialog's
    // page, the size dialog's controls are accepted. Every other page gives FALSE.
    const bool listed = page->pageId == kFreeSizeListPage
                            ? Lists(kListLengthControls, id) || Lists(kListWidthControls, id)
                            : page->pageId == kFreeSizeInputPage &&
                                  (Lists(kInputLengthControls, id) || Lists(kInputWidthControls, id));
    if (!listed) return FALSE;
    // The common lookup reads the tray and orientation of the current page.
    const std::int16_t current = context->currentPageId;
    context->currentPageId = static_cast<std::int16_t>(page->pageId);
    std::int32_t low = 0;
    std::int32_t high = 0;
    const BOOL found = GetFreeSizeControlLimits(context, control, &low, &high);
    // The original page id is restored whether or not any limits were found.
    context->currentPageId = current;
    if (!found) return FALSE;
    // Negative limits are reported as 0; for example, a low of -5 gives *min = 0.
    if (min != nullptr) *min = static_cast<std::uint32_t>(std::max(low, 0));
    if (max != nullptr) *max = static_cast<std::uint32_t>(std::max(high, 0));
    return TRUE;
}

void GetSizeControlRange(DriverContext* context, PageDesc* page, PageItem* control, std::uint32_t* min,
                         std::uint32_t* max)
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    const std::uint32_t kind = DisplayKind(context);
    // The arguments are passed as &high then &low because GetSizeControlLimits takes the maximum
    // before the minimum.
    if (GetSizeControlLimits(context, page, control, &high, &low)) {
        // Tray limits are converted to display units as they come, with no inward adjustment.
        low = DotsToUnits(kind, low, kGeometryDpi);
        high = DotsToUnits(kind, high, kGeometryDpi);
    } else if (const std::optional<model::NumericRecord> numeric = NumericOf(context, control)) {
        const auto minimum = static_cast<std::uint32_t>(std::max(numeric->minimum, 0));
        const auto maximum = static_cast<std::uint32_t>(std::max(numeric->maximum, 0));
        low = DotsToUnits(kind, minimum, kGeometryDpi);
        // The bounds are moved inwards so that no whole display unit lies outside the range. For
        // example, if minimum 100 dots converts to 8 units and 8 units convert back to 96 dots,
        // low becomes 9.
        if (UnitsToDots(kind, low, kGeometryDpi) < minimum) ++low;
        high = DotsToUnits(kind, maximum, kGeometryDpi);
        // The test high > 0 keeps the decrement from wrapping below zero.
        if (high > 0 && UnitsToDots(kind, high, kGeometryDpi) > maximum) --high;
    }
    // When neither the tray limits nor a numeric record apply, both outputs are 0.
    if (min != nullptr) *min = low;
    if (max != nullptr) *max = high;
}

BOOL IsSizeAtDefault(DriverContext* context, std::uint32_t value, BOOL length)
{
    const std::optional<model::NumericRecord> numeric = NumericOf(context, FirstInputSizeControl(context, length));
    // FALSE when the control has no numeric record or its default is negative.
    return numeric && numeric->defaultValue >= 0 && static_cast<std::uint32_t>(numeric->defaultValue) == value ? TRUE
                                                                                                               : FALSE;
}

}  // namespace vexl::ui
