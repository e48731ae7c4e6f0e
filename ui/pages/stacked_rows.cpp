// The print type dialog asks only for what its print type uses, and the
// chapter dialog names only the trays its chapters use: their rows are
// stacked so that the rows left out leave no hole.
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
    RECT area;
    bool shown;
};

}  // namespace

void StackShownRows(DriverContext* context, PageDesc* page)
{
    if (page == nullptr || page->window == nullptr) return;
    const StackedRowsPage* layout = FindStackedRowsPage(static_cast<std::uint16_t>(page->pageId));
    if (layout == nullptr) return;
    const HWND window = PageWindow(page);
    std::vector<Row> rows;
    for (const std::uint16_t controlId : layout->rows) {
        if (controlId == 0) break;
        const PageItem* item = FindPageControl(context, page, static_cast<std::int16_t>(controlId));
        if (item == nullptr || item->window == nullptr) continue;
        const HWND control = ItemWindow(item);
        rows.push_back({control, GetDlgItem(window, controlId + kLabelIdOffset), AreaOnPage(window, control),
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
            MoveBy(window, row.control, dy);
            MoveBy(window, row.label, dy);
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
