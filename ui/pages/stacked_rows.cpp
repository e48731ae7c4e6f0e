// The print type dialog asks only for what its print type uses, the
// chapter dialog names only the trays its chapters use and the sort dialog
// only the sorts the printer offers: their rows are stacked so that the
// rows left out leave no hole; the copy protection dialog's buttons stand
// under the lowest control it shows. The layout page's groups that are off leave
// no band: each group shown stands under the one shown above it.
#include "ui/pages/stacked_rows.h"

#include "common/core/item_ids.h"
#include "platform/windows.h"
#include "ui/pages/choice_rows.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace vexl::ui {
namespace {

constexpr int kLabelIdOffset = 20000;  // a control's label has the control's id plus this

// A page's rows, top to bottom as the template places them (one control
// each, with its label), and the controls that stand under the rows.
struct StackedRowsPage {
    std::uint16_t pageId;
    std::uint16_t rows[12];
    std::uint16_t below[2];
};

constexpr StackedRowsPage kStackedRowsPages[] = {
    {kPageDialogPrinttype,
     {2241, 2245, 2533, 3060, 3108, 2423, 2532, 2243, 3058, 3059, 3107},
     {IDOK, IDCANCEL}},
    // The chapter dialog's trays: one line for each tray the chapters use.
    {kPageDialogChapter, {2772, 2782, 2783, 2786}, {IDOK, IDCANCEL}},
    // The sort dialog: Group, and Collate where the printer can collate.
    {kPageDialogSort, {2120, 2119}, {IDOK, IDCANCEL}},
};

const StackedRowsPage* FindStackedRowsPage(std::uint16_t pageId)
{
    const auto found = std::find_if(std::begin(kStackedRowsPages), std::end(kStackedRowsPages),
                                    [pageId](const StackedRowsPage& row) { return row.pageId == pageId; });
    return found != std::end(kStackedRowsPages) ? found : nullptr;
}

RECT AreaOnPage(HWND page, HWND child)
{
    RECT area{};
    GetWindowRect(child, &area);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

void MoveBy(HWND page, HWND child, int dy)
{
    if (child == nullptr || dy == 0) return;
    const RECT area = AreaOnPage(page, child);
    MoveWindow(child, area.left, area.top + dy, area.right - area.left, area.bottom - area.top, TRUE);
}

struct Row {
    HWND control;
    HWND label;
    const PageItem* item;
    RECT area;
    bool shown;
};

// A column of a page whose groups of controls come and go: each group
// (its controls with their labels) stands a gap under the last group shown
// above it, so that a hidden group leaves no band; the first group of a
// column, always shown, stays where the template puts it.
struct ColumnGroups {
    std::uint16_t pageId;
    std::uint16_t groups[4][8];
};

constexpr ColumnGroups kColumnGroups[] = {
    // The layout page: at the left pages per sheet with its kind and order,
    // then the stamp and the copy protection; at the right two-sided printing with its binding and
    // the preview beside it, then the stamp's buttons.
    {kPageEdit, {{2084}, {2083}, {2085}, {2088, 2089, 2927, 2928, 2929, 2974}}},
    {kPageEdit, {{2086}, {2087, 2039}, {2090, 2406, 2091, 2093, 2092, 2407, 3306, 3339}}},
};
constexpr int kGroupGapUnits = 3;  // dialog units between two groups

// Dialogs of two columns whose controls come and go: the buttons stand a
// little under the lowest control shown, and the dialog shrinks or grows
// with them, so that a hidden control leaves no room above the buttons.
constexpr std::uint16_t kButtonsUnderShownControls[] = {kPageDialogIllegalcopyProtect};
constexpr int kButtonGapUnits = 7;  // dialog units between the lowest control and the buttons

// A group's controls, their labels and the lock markers beside them,
// shown or not.
struct GroupWindow {
    HWND window;
    RECT area;
    bool shown;
};

// The lock markers of the control: the page's children without an id that
// carry its page item.
void AddLockMarkers(HWND page, const PageItem* item, std::vector<HWND>& windows)
{
    if (item == nullptr) return;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == 0 && GetWindowLongPtrW(child, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(item))
            windows.push_back(child);
    }
}

std::vector<GroupWindow> GroupWindows(DriverContext* context, PageDesc* page, const std::uint16_t (&group)[8])
{
    const HWND pageWindow = PageWindow(page);
    std::vector<HWND> members;
    for (const std::uint16_t controlId : group) {
        if (controlId == 0) break;
        for (const int id : {static_cast<int>(controlId), controlId + kLabelIdOffset})
            if (const HWND window = GetDlgItem(pageWindow, id)) members.push_back(window);
        AddLockMarkers(pageWindow, FindPageControl(context, page, static_cast<std::int16_t>(controlId)), members);
    }
    std::vector<GroupWindow> windows;
    for (const HWND window : members)
        windows.push_back({window, AreaOnPage(pageWindow, window), (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0});
    return windows;
}

void StackColumnGroups(DriverContext* context, PageDesc* page, const ColumnGroups& column)
{
    const HWND pageWindow = PageWindow(page);
    RECT gap{0, 0, 0, kGroupGapUnits};
    MapDialogRect(pageWindow, &gap);
    bool first = true;
    int next = 0;  // where the next group shown starts
    for (const auto& group : column.groups) {
        const std::vector<GroupWindow> windows = GroupWindows(context, page, group);
        int top = 0;
        int bottom = 0;
        bool shown = false;
        for (const GroupWindow& window : windows) {
            if (!window.shown) continue;
            top = shown ? std::min<int>(top, window.area.top) : window.area.top;
            bottom = shown ? std::max<int>(bottom, window.area.bottom) : window.area.bottom;
            shown = true;
        }
        if (!shown) continue;
        const int dy = first ? 0 : next - top;
        for (const GroupWindow& window : windows) MoveBy(pageWindow, window.window, dy);
        next = bottom + dy + gap.bottom;
        first = false;
    }
}

}  // namespace

namespace {

bool IsDialogButton(HWND child)
{
    const int id = GetDlgCtrlID(child);
    return id == IDOK || id == IDCANCEL;
}

// Moves the buttons of a dialog of its own under the lowest control shown;
// the same controls shown give the same places, however often it runs.
void PlaceButtonsUnderShownControls(HWND dialog)
{
    if ((GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD) != 0) return;
    int lowest = 0;
    int buttonsTop = -1;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        const RECT area = AreaOnPage(dialog, child);
        if (IsDialogButton(child)) {
            buttonsTop = buttonsTop < 0 ? area.top : std::min<int>(buttonsTop, area.top);
        } else {
            lowest = std::max<int>(lowest, area.bottom);
        }
    }
    if (buttonsTop < 0 || lowest == 0) return;
    RECT gap{0, 0, 0, kButtonGapUnits};
    MapDialogRect(dialog, &gap);
    const int dy = lowest + gap.bottom - buttonsTop;
    if (dy == 0) return;
    for (const int id : {IDOK, IDCANCEL}) MoveBy(dialog, GetDlgItem(dialog, id), dy);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void StackShownRows(DriverContext* context, PageDesc* page)
{
    if (page == nullptr || page->window == nullptr) return;
    for (const ColumnGroups& column : kColumnGroups)
        if (column.pageId == page->pageId) StackColumnGroups(context, page, column);
    if (std::find(std::begin(kButtonsUnderShownControls), std::end(kButtonsUnderShownControls), page->pageId) !=
        std::end(kButtonsUnderShownControls))
        PlaceButtonsUnderShownControls(PageWindow(page));
    const StackedRowsPage* layout = FindStackedRowsPage(static_cast<std::uint16_t>(page->pageId));
    if (layout == nullptr) return;
    const HWND window = PageWindow(page);
    std::vector<Row> rows;
    for (const std::uint16_t controlId : layout->rows) {
        if (controlId == 0) break;
        const PageItem* item = FindPageControl(context, page, static_cast<std::int16_t>(controlId));
        if (item == nullptr || item->window == nullptr) continue;
        const HWND control = ItemWindow(item);
        rows.push_back({control, GetDlgItem(window, controlId + kLabelIdOffset), item, AreaOnPage(window, control),
                        !IsItemHidden(item)});
    }
    if (rows.size() < 2) return;
    // The places the rows stand in, from the top: the shown rows take the
    // first places in their order, the hidden ones the rest.
    std::vector<int> places;
    for (const Row& row : rows) places.push_back(row.area.top);
    std::sort(places.begin(), places.end());
    const int pitch = places[1] - places[0];
    std::size_t next = 0;
    int lastShownBottom = places.front() - pitch / 2;
    for (const bool shown : {true, false}) {
        for (const Row& row : rows) {
            if (row.shown != shown) continue;
            const int top = places[next++];
            if (shown) lastShownBottom = top + (row.area.bottom - row.area.top);
            const int dy = top - row.area.top;
            // A row's lock markers go with it.
            std::vector<HWND> windows{row.control, row.label};
            AddLockMarkers(window, row.item, windows);
            for (const HWND moved : windows) MoveBy(window, moved, dy);
        }
    }
    // The controls under the rows keep half a row's pitch below the last
    // row shown; a dialog of its own grows or shrinks with them.
    int dy = 0;
    for (const std::uint16_t controlId : layout->below) {
        const HWND control = GetDlgItem(window, controlId);
        if (control == nullptr) continue;
        if (dy == 0) dy = lastShownBottom + pitch / 2 - AreaOnPage(window, control).top;
        MoveBy(window, control, dy);
    }
    if (dy == 0 || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0) return;
    RECT frame{};
    GetWindowRect(window, &frame);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vexl::ui
