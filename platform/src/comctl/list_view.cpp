// The report list view: columns under a header, rows 16 high unless an
// owner-drawn list measures its own, the state bits of each row.
#include "platform/commctrl.h"
#include "platform/gdi.h"

#include "platform/commctrl_host.h"
#include "comctl/controls.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace vexl::windows {
namespace {

// Implements a report-style list view whose columns, rows, scroll top and row height live in a
// ListViewState kept beside the window; kHeaderHeight is the pixel height of the column header
// row, which is left out under LVS_NOCOLUMNHEADER. ListViewProc maps LVM_ messages and input onto
// that state. Every change to a row's state bits after insertion goes through SetRowState, which
// repaints the row and sends LVN_ITEMCHANGED to the parent. Because notifications, WM_DRAWITEM and
// WM_MEASUREITEM are sent to the parent, loops recheck Peek(window) after each send and stop once
// the window is gone. ListViewRows and ListViewRowPoint let callers outside the control read rows
// and find a point to click.
constexpr LONG kHeaderHeight = 20;

// ---- List view ---------------------------------------------------------------

struct ListColumn {
    std::u16string text;
    // Width in pixels; RowsWidth sums these, so every row rectangle spans all columns.
    int width = 0;
    // Stored and returned by LVM_GETCOLUMNW only; painting ignores it.
    int format = 0;
};

struct ListRow {
    // May hold fewer entries than there are columns; a missing entry reads back as empty and is
    // not painted.
    std::vector<std::u16string> texts;  // by column
    // Handed back to the parent in LVN_ITEMCHANGED and as itemData in WM_DRAWITEM.
    LPARAM param = 0;
    // LVIS_ bits; an insert sets them directly, and afterwards only SetRowState changes them.
    UINT state = 0;
};

struct ListViewState : ControlState {
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
    // Index of the first row drawn under the header; RowRect measures from it, so rows above it
    // get rectangles above the header.
    int top = 0;
    // Stays kRowHeight unless the parent's WM_MEASUREITEM reply at creation gives a positive
    // height.
    LONG rowHeight = kRowHeight;
    // Only stored and returned; nothing here draws or behaves differently because of it.
    DWORD extendedStyle = 0;
};

LONG HeaderHeight(HWND window)
{
    // Dereferences Peek without a check, so callers must already know the window exists.
    return (Peek(window)->style & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight;
}

LONG RowsWidth(const ListViewState& s)
{
    // Example: columns 100 and 60 wide give 160; with no columns, rows are 0 wide.
    LONG width = 0;
    for (const ListColumn& column : s.columns) width += column.width;
    return width;
}

RECT RowRect(HWND window, const ListViewState& s, int row)
{
    // Example: header 20, rowHeight 16, top 2, row 5 gives top 20 + 3 * 16 = 68 and bottom 84.
    const LONG top = HeaderHeight(window) + (row - s.top) * s.rowHeight;
    return RECT{0, top, RowsWidth(s), top + s.rowHeight};
}

void NotifyItemChanged(HWND window, int row, UINT oldState, UINT newState, LPARAM param)
{
    NMLISTVIEW change{};
    change.hdr.code = LVN_ITEMCHANGED;
    change.iItem = row;
    change.uNewState = newState;
    change.uOldState = oldState;
    // Always reported as a state change; iSubItem stays 0 from value-initialization.
    change.uChanged = LVIF_STATE;
    change.lParam = param;
    Notify(window, change.hdr);
}

// Sets the state bits of a row and tells the parent when they changed.
void SetRowState(HWND window, int row, UINT state, UINT mask)
{
    ListViewState& s = StateOf<ListViewState>(window);
    // Rows out of range are ignored without any notification.
    if (row < 0 || row >= static_cast<int>(s.rows.size())) return;
    ListRow& r = s.rows[static_cast<std::size_t>(row)];
    const UINT old = r.state;
    // Only bits in mask change: old SELECTED|FOCUSED with state 0 and mask SELECTED leaves
    // FOCUSED. If nothing changes, nothing is repainted or sent.
    r.state = (old & ~mask) | (state & mask);
    if (r.state == old) return;
    // The row is repainted and the parent told only after r.state holds the new bits, so a parent
    // that reads the state in its handler sees them.
    const RECT rect = RowRect(window, s, row);
    InvalidateRect(window, &rect, TRUE);
    NotifyItemChanged(window, row, old, r.state, r.param);
}

// A state set on one row; a single-selection view, or the focus, leaves the
// other rows first.
void SetState(HWND window, int row, UINT state, UINT mask)
{
    const bool single = (Peek(window)->style & LVS_SINGLESEL) != 0;
    // LVIS_FOCUSED is always exclusive; LVIS_SELECTED is exclusive only under LVS_SINGLESEL.
    const UINT exclusive = (single ? LVIS_SELECTED : 0) | LVIS_FOCUSED;
    // Only bits being set count: selecting in a multi-select view, or clearing any bit, gives 0
    // and leaves other rows alone.
    const UINT taken = state & mask & exclusive;
    if (taken != 0) {
        // Each SetRowState may send to the parent, so the row count is reread and the window
        // rechecked on every pass.
        for (int other = 0; other < static_cast<int>(StateOf<ListViewState>(window).rows.size()); ++other)
            if (other != row && Peek(window)) SetRowState(window, other, 0, taken);
    }
    // Runs after the other rows are cleared, so the parent hears the old row lose the bit before
    // this row gains it.
    if (Peek(window)) SetRowState(window, row, state, mask);
}

// The user's click on a row: it becomes the selection and the focus.
void SelectListRowAsUser(HWND window, int row)
{
    ListViewState& s = StateOf<ListViewState>(window);
    // A click below the last row lands here out of range and changes nothing.
    if (row < 0 || row >= static_cast<int>(s.rows.size())) return;
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    // Unlike SetState, selection is cleared on other rows even without LVS_SINGLESEL.
    for (int other = 0; other < static_cast<int>(s.rows.size()) && Peek(window); ++other)
        if (other != row) SetRowState(window, other, 0, both);
    if (Peek(window)) SetRowState(window, row, both, both);
}

int FindRow(const ListViewState& s, int start, UINT flags)
{
    // Flags with neither bit make wanted 0, so the first row after start matches.
    const UINT wanted = ((flags & LVNI_SELECTED) ? LVIS_SELECTED : 0) | ((flags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0);
    // The search begins after start, so start -1 (or less) begins at row 0 and start 2 at row 3.
    for (int row = std::max(-1, start) + 1; row < static_cast<int>(s.rows.size()); ++row)
        if ((s.rows[static_cast<std::size_t>(row)].state & wanted) == wanted) return row;
    return -1;
}

void FillListItem(const ListRow& row, LVITEMW& item)
{
    if (item.mask & LVIF_TEXT) {
        // A negative iSubItem reads column 0; a column past the row's texts yields an empty
        // string.
        const std::size_t column = static_cast<std::size_t>(std::max(0, item.iSubItem));
        CopyText(column < row.texts.size() ? row.texts[column] : std::u16string(), item.pszText, item.cchTextMax);
    }
    if (item.mask & LVIF_PARAM) item.lParam = row.param;
    // Only the bits the caller asked for in stateMask are returned.
    if (item.mask & LVIF_STATE) item.state = row.state & item.stateMask;
}

void SetRowText(ListRow& row, int column, LPCWSTR text)
{
    if (column < 0) return;
    // Grows texts so the column exists, filling gaps with empty strings; a null text is stored as
    // empty.
    if (row.texts.size() <= static_cast<std::size_t>(column)) row.texts.resize(static_cast<std::size_t>(column) + 1);
    row.texts[static_cast<std::size_t>(column)] = TextOf(text);
}

void PaintListView(HWND window, HDC dc)
{
    const RECT client = ClientOf(window);
    ListViewState& s = StateOf<ListViewState>(window);
    // The whole client area is filled here, which is why WM_ERASEBKGND does nothing.
    FillWindowRectColor(dc, client, COLOR_WINDOW);
    const Window* w = Peek(window);
    if (HeaderHeight(window) > 0) {
        LONG left = 0;
        for (const ListColumn& column : s.columns) {
            const RECT cell{left, 0, left + column.width, kHeaderHeight};
            FillWindowRectColor(dc, cell, COLOR_BTNFACE);
            FrameWindowRect(dc, cell, COLOR_BTNSHADOW);
            // Header text is inset 4 pixels from the cell's left edge.
            DrawWindowText(dc, window, column.text, RECT{cell.left + 4, 0, cell.right, cell.bottom},
                           DT_LEFT | DT_VCENTER | DT_SINGLELINE, COLOR_BTNTEXT);
            left += column.width;
        }
    }
    // Under LVS_OWNERDRAWFIXED the parent draws each visible row through WM_DRAWITEM instead of
    // this code.
    const bool ownerDraw = (w->style & LVS_OWNERDRAWFIXED) != 0;
    // ODS_FOCUS is reported only while the control itself has keyboard focus.
    const bool focused = GetFocus() == window;
    for (int row = s.top; row < static_cast<int>(s.rows.size()); ++row) {
        const RECT rect = RowRect(window, s, row);
        // Painting starts at s.top and stops at the first row whose top reaches the client bottom.
        if (rect.top >= client.bottom) break;
        const ListRow& r = s.rows[static_cast<std::size_t>(row)];
        if (ownerDraw) {
            DRAWITEMSTRUCT draw{};
            draw.CtlType = ODT_LISTVIEW;
            draw.CtlID = static_cast<UINT>(w->id);
            draw.itemID = static_cast<UINT>(row);
            draw.itemAction = ODA_DRAWENTIRE;
            draw.itemState = ((r.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                             ((focused && (r.state & LVIS_FOCUSED)) ? ODS_FOCUS : 0);
            draw.hwndItem = window;
            draw.hDC = dc;
            draw.rcItem = rect;
            draw.itemData = static_cast<ULONG_PTR>(r.param);
            SendMessageW(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&draw));
            // Stops painting if the window went away while the parent handled WM_DRAWITEM.
            if (Peek(window) == nullptr) return;
            continue;
        }
        const bool selected = (r.state & LVIS_SELECTED) != 0;
        // Only selection is drawn here; the focused row gets no mark of its own.
        if (selected) FillWindowRectColor(dc, rect, COLOR_HIGHLIGHT);
        LONG left = 0;
        for (std::size_t column = 0; column < s.columns.size(); ++column) {
            const LONG width = s.columns[column].width;
            // Cells are inset 2 pixels, clipped to the column width and ended with an ellipsis
            // when too long.
            if (column < r.texts.size())
                DrawWindowText(dc, window, r.texts[column], RECT{left + 2, rect.top, left + width, rect.bottom},
                               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                               selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
            left += width;
        }
    }
}

}  // namespace

LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // count is taken before the switch, so it is the row count before any insert or delete in this
    // message.
    if (Peek(window) == nullptr) return 0;
    ListViewState& s = StateOf<ListViewState>(window);
    const int count = static_cast<int>(s.rows.size());
    switch (message) {
    case WM_CREATE: {
        Window* w = Peek(window);
        if ((w->style & LVS_OWNERDRAWFIXED) && w->parent) {
            // The parent gets kRowHeight as the default itemHeight; a reply of 0 keeps 16.
            MEASUREITEMSTRUCT measure{ODT_LISTVIEW, static_cast<UINT>(w->id), 0, 0, static_cast<UINT>(kRowHeight), 0};
            SendMessageW(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&measure));
            if (Peek(window) && measure.itemHeight > 0) StateOf<ListViewState>(window).rowHeight = measure.itemHeight;
        }
        return 0;
    }
    case LVM_INSERTCOLUMNW: {
        const auto* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (column == nullptr) return -1;
        // An index past the end appends; the index actually used is returned.
        const int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(s.columns.size()));
        ListColumn added;
        if (column->mask & LVCF_TEXT) added.text = TextOf(column->pszText);
        if (column->mask & LVCF_WIDTH) added.width = column->cx;
        if (column->mask & LVCF_FMT) added.format = column->fmt;
        s.columns.insert(s.columns.begin() + at, std::move(added));
        InvalidateRect(window, nullptr, TRUE);
        return at;
    }
    case LVM_GETCOLUMNW: {
        auto* column = reinterpret_cast<LVCOLUMNW*>(lParam);
        const std::size_t index = wParam;
        if (column == nullptr || index >= s.columns.size()) return FALSE;
        const auto& from = s.columns[index];
        if (column->mask & LVCF_TEXT) CopyText(from.text, column->pszText, column->cchTextMax);
        if (column->mask & LVCF_WIDTH) column->cx = from.width;
        if (column->mask & LVCF_FMT) column->fmt = from.format;
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        const std::size_t column = wParam;
        return column < s.columns.size() ? s.columns[column].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        const std::size_t column = wParam;
        if (column >= s.columns.size()) return FALSE;
        // The low word is read as signed 16 bits, so 0xFFFF becomes -1.
        s.columns[column].width = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMCOUNT:
        return count;
    case LVM_INSERTITEMW: {
        // An insert never notifies, even with LVIS_SELECTED in its state.
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        // Only sub-item 0 may be inserted, and only its text is set.
        if (item == nullptr || item->iSubItem != 0) return -1;
        // Example: iItem 99 into 3 rows inserts at 3.
        const int at = std::clamp(item->iItem, 0, count);
        ListRow row;
        if (item->mask & LVIF_TEXT) SetRowText(row, 0, item->pszText);
        if (item->mask & LVIF_PARAM) row.param = item->lParam;
        if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
        s.rows.insert(s.rows.begin() + at, std::move(row));
        InvalidateRect(window, nullptr, TRUE);
        return at;
    }
    case LVM_DELETEITEM: {
        const int row = static_cast<int>(wParam);
        if (row < 0 || row >= count) return FALSE;
        s.rows.erase(s.rows.begin() + row);
        // count is the old size, so count - 2 is the new last index: deleting from 5 rows clamps
        // top to 0..3.
        s.top = std::clamp(s.top, 0, std::max(0, count - 2));
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case LVM_DELETEALLITEMS:
        s.rows.clear();
        s.top = 0;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (item == nullptr) return FALSE;
        const int row = static_cast<int>(static_cast<INT_PTR>(wParam));
        // Row -1 sets the bits on each row directly, bypassing SetState's handling of exclusive
        // bits.
        if (row == -1) {
            for (int each = 0; each < count && Peek(window); ++each)
                SetRowState(window, each, item->state, item->stateMask);
            return TRUE;
        }
        if (row < 0 || row >= count) return FALSE;
        SetState(window, row, item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        const int row = static_cast<int>(wParam);
        // lParam is the mask of state bits returned.
        return row >= 0 && row < count ? s.rows[static_cast<std::size_t>(row)].state & static_cast<UINT>(lParam) : 0;
    }
    case LVM_GETNEXTITEM:
        // wParam is read as signed so that -1 starts the search at row 0.
        return FindRow(s, static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<UINT>(lParam));
    case LVM_GETITEMW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (item == nullptr || item->iItem < 0 || item->iItem >= count) return FALSE;
        FillListItem(s.rows[static_cast<std::size_t>(item->iItem)], *item);
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        const int row = static_cast<int>(wParam);
        if (item == nullptr || row < 0 || row >= count) return 0;
        // A copy keeps the caller's mask; the length returned is what was written, at most
        // cchTextMax - 1.
        LVITEMW text = *item;
        text.mask = LVIF_TEXT;
        FillListItem(s.rows[static_cast<std::size_t>(row)], text);
        return text.pszText ? static_cast<LRESULT>(std::u16string_view(text.pszText).size()) : 0;
    }
    case LVM_SETITEMW:
    case LVM_SETITEMTEXTW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        // LVM_SETITEMW takes the row from iItem, LVM_SETITEMTEXTW from wParam, and the latter
        // always sets the text of iSubItem.
        const int row = message == LVM_SETITEMW ? (item ? item->iItem : -1) : static_cast<int>(wParam);
        if (item == nullptr || row < 0 || row >= count) return FALSE;
        ListRow& r = s.rows[static_cast<std::size_t>(row)];
        if (message == LVM_SETITEMTEXTW || (item->mask & LVIF_TEXT)) SetRowText(r, item->iSubItem, item->pszText);
        if (message == LVM_SETITEMW && (item->mask & LVIF_PARAM)) r.param = item->lParam;
        InvalidateRect(window, nullptr, TRUE);
        // State goes through SetState, after the other fields, so exclusive bits leave other rows
        // and the parent is told.
        if (message == LVM_SETITEMW && (item->mask & LVIF_STATE)) SetState(window, row, item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        const int row = static_cast<int>(wParam);
        if (rect == nullptr || row < 0 || row >= count) return FALSE;
        *rect = RowRect(window, s, row);
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        return s.top;
    case LVM_ENSUREVISIBLE: {
        const int row = static_cast<int>(wParam);
        if (row < 0 || row >= count) return FALSE;
        // At least one row counts as visible. Example: client bottom 100, header 20, height 16
        // gives 5; row 9 with top 0 sets top to 5.
        const LONG visible = std::max<LONG>(1, (ClientOf(window).bottom - HeaderHeight(window)) / s.rowHeight);
        if (row < s.top)
            s.top = row;
        else if (row >= s.top + visible)
            s.top = row - static_cast<int>(visible) + 1;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A zero mask means every bit; the previous style is returned.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : ~DWORD{0};
        const DWORD old = s.extendedStyle;
        s.extendedStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return s.extendedStyle;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(window);
        // SetFocus sends WM_SETFOCUS and NM_SETFOCUS to the parent, so the window is rechecked.
        if (Peek(window) == nullptr) return 0;
        const LONG y = GET_Y_LPARAM(lParam) - HeaderHeight(window);
        // Clicks on the header are ignored. Example: y 60, header 20 gives 40 / 16 = row top + 2.
        if (y >= 0) SelectListRowAsUser(window, s.top + static_cast<int>(y / s.rowHeight));
        return 0;
    }
    case WM_KEYDOWN: {
        // With no focused row focus is -1, so both Up and Down select row 0; in an empty list Down
        // gives -1, which is ignored.
        const int focus = FindRow(s, -1, LVNI_FOCUSED);
        if (wParam == static_cast<WPARAM>(VK_UP))
            SelectListRowAsUser(window, std::max(0, focus - 1));
        else if (wParam == static_cast<WPARAM>(VK_DOWN))
            SelectListRowAsUser(window, std::min(count - 1, focus + 1));
        else
            return DefWindowProcW(window, message, wParam, lParam);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, TRUE);
        NotifyCode(window, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_ERASEBKGND:
        // Returning 1 claims the erase; PaintListView fills the background itself.
        return 1;
    case WM_PAINT:
        return PaintWith(window, [&](HDC dc) { PaintListView(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::vector<ListViewRow> ListViewRows(HWND window)
{
    std::vector<ListViewRow> rows;
    Window* w = Peek(window);
    // Any window that is not a list view yields no rows.
    if (w == nullptr || w->windowClass->name != WC_LISTVIEWW) return rows;
    for (const ListRow& row : StateOf<ListViewState>(window).rows)
        rows.push_back({row.texts.empty() ? std::u16string() : row.texts.front(), row.param, row.state});
    return rows;
}

POINT ListViewRowPoint(HWND window, int row)
{
    Window* w = Peek(window);
    if (w == nullptr || w->windowClass->name != WC_LISTVIEWW) return POINT{-1, -1};
    const ListViewState& s = StateOf<ListViewState>(window);
    // The row is not range-checked; any index gets a point computed from RowRect.
    const RECT rect = RowRect(window, s, row);
    // Example: a 160-wide row 0 with top 0 and a header gives x = min(4, 80) = 4 and y = (20 + 36)
    // / 2 = 28.
    return POINT{std::min<LONG>(4, rect.right / 2), (rect.top + rect.bottom) / 2};
}

}  // namespace vexl::windows
