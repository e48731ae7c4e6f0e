// The LISTBOX and COMBOBOX classes: rows of text and data, the selection,
// the owner-draw protocol (WM_MEASUREITEM at creation, WM_DRAWITEM per
// visible row, ODA_SELECT and ODA_FOCUS for changes) and the notifications.
#include "user/windows_state.h"

#include <algorithm>
#include <cstring>

namespace vexl::windows {

namespace {

// The row height until an owner-draw measure, LB_SETITEMHEIGHT or CB_SETITEMHEIGHT changes it. It
// is also the combo field's first height.
constexpr UINT kDefaultItemHeight = 16;
// Width of the drop button at the right of a combo. FieldRect stops this far from the right edge.
constexpr int kComboButtonWidth = 17;
// A dropped list shows at most this many rows unless the creation height asks for more.
constexpr UINT kDropDownRows = 8;

// selected is the flag that LB_SETSEL sets, separate from RowList::cursel. RowState treats either
// one as selected. data holds the add's lParam in lists without strings.
struct Row {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

// The rows and selection both classes keep.
struct RowList {
    std::vector<Row> rows;
    // -1 means no selection. insert and erase shift this value so it keeps naming the same row.
    int cursel = -1;
    // False only for owner-drawn lists without the HASSTRINGS style. Then an add keeps lParam as
    // data, and find compares data.
    bool hasStrings = true;
    // Sorting applies only to added rows, and only when rows have strings.
    bool sorted = false;

    // The cast makes a WPARAM of -1 huge, so it fails as well. With 3 rows, only 0, 1 and 2 pass.
    bool valid(WPARAM index) const { return static_cast<std::size_t>(index) < rows.size(); }

    // The index the row lands at, or -1 (LB_ERR). Only an added row (index
    // -1 from LB_ADDSTRING) finds its place in a sorted list; an inserted
    // one goes where it is put, -1 at the end.
    int insert(int index, LPARAM lParam, bool added = false)
    {
        Row row;
        if (hasStrings) {
            const auto text = reinterpret_cast<LPCWSTR>(lParam);
            // lParam points to the text. A null pointer adds an empty row.
            row.text = text != nullptr ? text : u"";
        } else {
            row.data = static_cast<ULONG_PTR>(lParam);
        }
        // The row goes before the first row whose upper-cased text is greater, so equal texts keep
        // the order they were added in. Adding "b" to a, B, c lands at index 2, after B.
        if (added && sorted && hasStrings) {
            const std::u16string key = Upper(row.text);
            auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return Upper(r.text) > key; });
            index = static_cast<int>(at - rows.begin());
        }
        // A negative or too-large index appends at the end.
        if (index < 0 || static_cast<std::size_t>(index) > rows.size()) index = static_cast<int>(rows.size());
        rows.insert(rows.begin() + index, std::move(row));
        // A selection at or after the new row moves down one: cursel 2 with an insert at 1 becomes
        // 3.
        if (cursel >= index) ++cursel;
        return index;
    }

    LRESULT erase(WPARAM index)
    {
        // Returns the number of rows left, or -1 for an index outside the list.
        if (!valid(index)) return -1;
        const int i = static_cast<int>(index);
        rows.erase(rows.begin() + i);
        // Erasing the selected row clears the selection. Erasing a row above it moves the
        // selection up one.
        if (cursel == i) {
            cursel = -1;
        } else if (cursel > i) {
            --cursel;
        }
        return static_cast<LRESULT>(rows.size());
    }

    // Case-insensitive: the whole text (exact) or its start, searching after start.
    int find(WPARAM start, LPARAM lParam, bool exact) const
    {
        const auto text = reinterpret_cast<LPCWSTR>(lParam);
        // A null key or an empty list gives -1. In a data list this means a data value of 0 is
        // never found.
        if (text == nullptr || rows.empty()) return -1;
        const std::u16string key = Upper(text);
        const std::size_t count = rows.size();
        // The search starts after start and wraps, so each row is tried once. With 5 rows and
        // start 3 the order is 4, 0, 1, 2, 3. An invalid start such as -1 begins at row 0.
        const std::size_t first = valid(start) ? static_cast<std::size_t>(start) + 1 : 0;
        for (std::size_t step = 0; step < count; ++step) {
            const std::size_t i = (first + step) % count;
            if (!hasStrings) {
                // Without strings, lParam is compared as data, and exact makes no difference.
                if (rows[i].data == static_cast<ULONG_PTR>(lParam)) return static_cast<int>(i);
                continue;
            }
            const std::u16string candidate = Upper(rows[i].text);
            // The prefix test compares the first key.size() units. A key longer than the row
            // fails, and an empty key matches any row.
            if (exact ? candidate == key : candidate.compare(0, key.size(), key) == 0) return static_cast<int>(i);
        }
        return -1;
    }

    // LB_GETTEXT / CB_GETLBTEXT: the text, or the data of a list without strings.
    LRESULT copyText(WPARAM index, LPARAM buffer) const
    {
        if (!valid(index)) return -1;
        // The buffer must have room for the text plus a terminating zero. LB_GETTEXTLEN and
        // CB_GETLBTEXTLEN give the length to allow for.
        const Row& row = rows[index];
        if (!hasStrings) {
            // A list without strings writes the row's raw ULONG_PTR into the buffer and returns
            // its size.
            if (buffer != 0) std::memcpy(reinterpret_cast<void*>(buffer), &row.data, sizeof row.data);
            return static_cast<LRESULT>(sizeof row.data);
        }
        if (buffer != 0) {
            auto* out = reinterpret_cast<LPWSTR>(buffer);
            std::copy(row.text.begin(), row.text.end(), out);
            out[row.text.size()] = 0;
        }
        // The length is in UTF-16 units, not counting the terminator.
        return static_cast<LRESULT>(row.text.size());
    }

    LRESULT textLength(WPARAM index) const
    {
        if (!valid(index)) return -1;
        // Returns the same count copyText returns for that row.
        return hasStrings ? static_cast<LRESULT>(rows[index].text.size()) : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
};

// Per-window list box state. top is the first row shown. caret is the row that gets the focus
// rectangle, apart from the selection. columnWidth 0 means one column as wide as the client area.
struct ListState : ControlState {
    RowList list;
    int top = 0;
    int caret = 0;
    UINT itemHeight = kDefaultItemHeight;
    int columnWidth = 0;
    bool focused = false;
};

// Per-window combo state. droppedHeight holds the window's height at creation, which covers field
// and list together. fieldHeight is the height of the field's text. limit caps the text typed in.
struct ComboState : ControlState {
    RowList list;
    bool dropped = false;
    HWND dropList = nullptr;  // the ComboLBox popup while dropped
    UINT fieldHeight = kDefaultItemHeight;
    UINT itemHeight = kDefaultItemHeight;
    int droppedHeight = 0;
    bool focused = false;
    // The typing limit until CB_LIMITTEXT changes it.
    std::size_t limit = 30000;
};

UINT MeasureItem(HWND control, UINT type, int itemId, UINT height)
{
    Window* w = Peek(control);
    // With no window or no parent, the given height comes back unchanged. It also comes back
    // unchanged if the parent leaves itemHeight alone.
    if (w == nullptr || w->parent == nullptr) return height;
    RECT client{};
    GetClientRect(control, &client);
    MEASUREITEMSTRUCT measure{
        type, static_cast<UINT>(w->id), static_cast<UINT>(itemId), static_cast<UINT>(client.right), height, 0};
    SendMessageW(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&measure));
    return measure.itemHeight;
}

void SendDrawItem(HWND control, HDC dc, UINT type, int itemId, UINT action, UINT state, RECT rect, ULONG_PTR data)
{
    Window* w = Peek(control);
    if (w == nullptr || w->parent == nullptr) return;
    // A disabled control adds ODS_DISABLED to whatever state the caller passed.
    if (!IsWindowEnabled(control)) state |= ODS_DISABLED;
    DRAWITEMSTRUCT item{type, static_cast<UINT>(w->id), static_cast<UINT>(itemId), action, state, control, dc, rect,
                        data};
    SendOwnerDraw(control, item);
}

// ---- LISTBOX ------------------------------------------------------------------

ListState& ListOf(HWND window)
{
    // Peek must find the window, since it is dereferenced. The lambda sets up the rows from the
    // style: owner-drawn lists keep strings only with LBS_HASSTRINGS, and LBS_SORT turns on sorted
    // adds.
    return StateOf<ListState>(*Peek(window), [](const Window& w, ListState& state) {
        const bool ownerDraw = (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
        state.list.hasStrings = !ownerDraw || (w.style & LBS_HASSTRINGS) != 0;
        state.list.sorted = (w.style & LBS_SORT) != 0;
    });
}

bool IsOwnerDrawList(HWND window)
{
    Window* w = Peek(window);
    return w != nullptr && (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

bool IsMultiColumn(HWND window)
{
    const Window* w = Peek(window);
    return w != nullptr && (w->style & LBS_MULTICOLUMN) != 0;
}

// The rows of the given height one column (or the single column) holds.
int RowsInHeight(HWND window, LONG height)
{
    const ListState& s = ListOf(window);
    // The height is at least 1, so the division cannot be by zero, and the result is at least 1.
    // 100 pixels of 16-pixel rows gives 6, and 10 pixels gives 1.
    return std::max(1, static_cast<int>(height / static_cast<LONG>(std::max<UINT>(1, s.itemHeight))));
}

// ---- The columns of a multi-column list box ----
// A multi-column list box lays its rows out top to bottom in columns side
// by side; its first shown row (top) is the first row of a column, and it
// scrolls a column at a time. With WS_HSCROLL, a list whose columns do not
// all fit whole shows a horizontal scroll bar at its bottom edge, inside its
// border, and its columns hold the rows above the bar.

LONG ColumnWidth(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    const ListState& s = ListOf(window);
    // Never below 1, because WholeColumns divides by it.
    return std::max<LONG>(1, s.columnWidth > 0 ? s.columnWidth : client.right);
}

// The columns shown whole side by side (at least one).
int WholeColumns(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    // A 250-pixel client area with 100-pixel columns gives 2.
    return std::max(1, static_cast<int>(client.right / ColumnWidth(window)));
}

int ColumnsFor(int rows, int perColumn)
{
    // Rounds up: 13 rows at 6 per column need 3 columns. perColumn is at least 1 from
    // RowsInHeight.
    return (rows + perColumn - 1) / perColumn;
}

bool ShowsHorizontalBar(HWND window)
{
    const Window* w = Peek(window);
    if (w == nullptr || (w->style & WS_HSCROLL) == 0 || !IsMultiColumn(window)) return false;
    RECT client{};
    GetClientRect(window, &client);
    const int rows = static_cast<int>(ListOf(window).list.rows.size());
    // Decided with the full client height, before the bar takes its space, so the answer does not
    // depend on itself. VisibleRows then counts rows above the bar.
    return ColumnsFor(rows, RowsInHeight(window, client.bottom)) > WholeColumns(window);
}

int VisibleRows(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    LONG height = client.bottom;
    // While the bar shows, rows fit only above its top.
    if (ShowsHorizontalBar(window)) height = InnerHorizontalBarRect(window).top;
    return RowsInHeight(window, height);
}

// The columns as the horizontal bar shows them: all of them, the whole
// ones shown, and the first shown.
InnerScroll ColumnsOfList(HWND window)
{
    const ListState& s = ListOf(window);
    const int perColumn = VisibleRows(window);
    // Gives {all columns, whole columns, first shown column}. For example, 20 rows at 6 per
    // column, 2 whole columns and top 12 give {4, 2, 2}.
    return {ColumnsFor(static_cast<int>(s.list.rows.size()), perColumn), WholeColumns(window), s.top / perColumn};
}

// The first shown row of a multi-column list is the first row of its
// column, and no later than the column that shows the last columns whole.
void AlignTopToColumn(HWND window)
{
    if (!IsMultiColumn(window)) return;
    ListState& s = ListOf(window);
    const int perColumn = VisibleRows(window);
    // Rounds top down to the first row of its column and keeps the column no later than LastTopOf.
    // At 6 rows per column, a top of 9 becomes 6.
    const int column = std::clamp(s.top / perColumn, 0, LastTopOf(ColumnsOfList(window)));
    s.top = column * perColumn;
}

void ScrollToColumn(HWND window, int column)
{
    ListState& s = ListOf(window);
    // The column is clamped first and then turned into a row index. A repaint happens only when
    // top changes.
    const int top = std::clamp(column, 0, LastTopOf(ColumnsOfList(window))) * VisibleRows(window);
    if (top == s.top) return;
    s.top = top;
    InvalidateRect(window, nullptr, TRUE);
}

// A click on the horizontal bar; false when the point is not on it.
bool ClickHorizontalBar(HWND window, POINT point)
{
    if (!ShowsHorizontalBar(window) || !Contains(InnerHorizontalBarRect(window), point)) return false;
    // The bar works out which column the click asks for.
    ScrollToColumn(window, ClickInnerHorizontalBar(window, point, ColumnsOfList(window)));
    return true;
}

// WM_HSCROLL to a multi-column list: the columns move as the bar's parts move them.
void ScrollColumns(HWND window, WORD code, int position)
{
    const InnerScroll columns = ColumnsOfList(window);
    switch (code) {
    case SB_LINELEFT:
        ScrollToColumn(window, columns.top - 1);
        break;
    case SB_LINERIGHT:
        ScrollToColumn(window, columns.top + 1);
        break;
    case SB_PAGELEFT:
        ScrollToColumn(window, columns.top - columns.visible);
        break;
    case SB_PAGERIGHT:
        ScrollToColumn(window, columns.top + columns.visible);
        break;
    case SB_LEFT:
        ScrollToColumn(window, 0);
        break;
    case SB_RIGHT:
        ScrollToColumn(window, LastTopOf(columns));
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb position is taken directly as a column number. ScrollToColumn clamps it.
        ScrollToColumn(window, position);
        break;
    default:
        break;
    }
}

// ---- The vertical scroll bar of a list box ----
// A single-column list with WS_VSCROLL whose rows do not all fit shows a
// vertical scroll bar at its right edge, inside its border: two arrow
// buttons and a thumb as long as the part of the rows shown.

bool ShowsVerticalBar(HWND window)
{
    const Window* w = Peek(window);
    if (w == nullptr || (w->style & WS_VSCROLL) == 0 || (w->style & LBS_MULTICOLUMN) != 0) return false;
    // Only single-column lists get this bar, and only while their rows do not all fit.
    return static_cast<int>(ListOf(window).list.rows.size()) > VisibleRows(window);
}

InnerScroll ScrollOfList(HWND window)
{
    const ListState& s = ListOf(window);
    // Rows stand in for scroll units here: {all rows, rows shown, first row shown}.
    return {static_cast<int>(s.list.rows.size()), VisibleRows(window), s.top};
}

void PaintVerticalBar(HWND window, HDC dc)
{
    PaintInnerVerticalBar(window, dc, ScrollOfList(window));
}

// A click on the bar; false when the point is not on the bar.
bool ClickVerticalBar(HWND window, POINT point)
{
    if (!ShowsVerticalBar(window) || !Contains(InnerVerticalBarRect(window), point)) return false;
    ListState& s = ListOf(window);
    // The bar's click gives the new top row, and a repaint follows only if it moved.
    const int top = ClickInnerVerticalBar(window, point, ScrollOfList(window));
    if (top != s.top) {
        s.top = top;
        InvalidateRect(window, nullptr, TRUE);
    }
    return true;
}

// The row's rectangle in client coordinates (columns side by side for
// LBS_MULTICOLUMN), left of the scroll bar when it shows.
RECT RowRect(HWND window, int row)
{
    Window* w = Peek(window);
    const ListState& s = ListOf(window);
    RECT client{};
    GetClientRect(window, &client);
    const auto height = static_cast<LONG>(s.itemHeight);
    // At 6 rows per column with 100-pixel columns, 16-pixel rows and top 6, row 14 sits in shown
    // column 2 - 1 = 1 at y 32, giving {100, 32, 200, 48}. Rows before top get a negative column,
    // left of the client area.
    if ((w->style & LBS_MULTICOLUMN) != 0) {
        const int perColumn = VisibleRows(window);
        const LONG width = ColumnWidth(window);
        const int topColumn = s.top / perColumn;
        const int column = row / perColumn - topColumn;
        const LONG y = (row % perColumn) * height;
        return {column * width, y, column * width + width, y + height};
    }
    // Rows above top get a negative y.
    const LONG y = (row - s.top) * height;
    const LONG right = ShowsVerticalBar(window) ? InnerVerticalBarRect(window).left : client.right;
    return {0, y, right, y + height};
}

UINT RowState(HWND window, int row)
{
    const ListState& s = ListOf(window);
    UINT state = 0;
    // row must be valid. The focus state goes only to the caret row, and only while the list has
    // focus.
    if (row == s.list.cursel || s.list.rows[static_cast<std::size_t>(row)].selected) state |= ODS_SELECTED;
    if (s.focused && row == s.caret) state |= ODS_FOCUS;
    return state;
}

void DrawListRow(HWND window, HDC dc, int row, UINT action)
{
    ListState& s = ListOf(window);
    // Invalid rows are ignored, so callers may pass -1 for "no selection" freely.
    if (row < 0 || !s.list.valid(static_cast<WPARAM>(row))) return;
    const RECT rect = RowRect(window, row);
    const Row& item = s.list.rows[static_cast<std::size_t>(row)];
    // Owner-drawn lists have the parent draw each row with its data. Other lists fill the row and
    // draw the text 2 pixels in.
    if (IsOwnerDrawList(window)) {
        SendDrawItem(window, dc, ODT_LISTBOX, row, action, RowState(window, row), rect, item.data);
        return;
    }
    const bool selected = (RowState(window, row) & ODS_SELECTED) != 0;
    FillWindowRectColor(dc, rect, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    DrawWindowText(dc, window, item.text, {rect.left + 2, rect.top, rect.right, rect.bottom},
                   DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    if ((RowState(window, row) & ODS_FOCUS) != 0) DrawFocus(dc, rect);
}

bool RowVisible(HWND window, int row)
{
    const ListState& s = ListOf(window);
    RECT client{};
    GetClientRect(window, &client);
    // Rows before top are hidden. A row that merely starts above the bottom, or left of the right
    // edge, counts as shown, so a partly shown last row is drawn.
    if (row < s.top) return false;
    const RECT rect = RowRect(window, row);
    return rect.top < client.bottom && rect.left < client.right;
}

// Redraws rows at once with the action (owner-drawn lists get WM_DRAWITEM).
void RedrawRows(HWND window, std::initializer_list<int> rows, UINT action)
{
    Window* w = Peek(window);
    // Nothing is drawn while WM_SETREDRAW has turned redraw off or the window is hidden. Turning
    // redraw back on repaints everything.
    if (w == nullptr || !w->redraw || !IsWindowVisible(window)) return;
    HDC dc = GetDC(window);
    for (int row : rows) {
        if (row >= 0 && RowVisible(window, row)) DrawListRow(window, dc, row, action);
    }
    ReleaseDC(window, dc);
}

void PaintList(HWND window, HDC dc)
{
    ListState& s = ListOf(window);
    RECT client{};
    GetClientRect(window, &client);
    // The parent picks the background brush through WM_CTLCOLORLISTBOX.
    HBRUSH brush = ControlColor(window, WM_CTLCOLORLISTBOX, dc);
    FillWindowRect(dc, client, brush);
    // Rows after top are laid out in order, so the loop stops at the first row that is not shown.
    for (int row = s.top; row < static_cast<int>(s.list.rows.size()) && RowVisible(window, row); ++row) {
        DrawListRow(window, dc, row, ODA_DRAWENTIRE);
    }
    // The bars are painted after the rows, covering any row beneath them. The border frame goes on
    // last.
    if (ShowsVerticalBar(window)) PaintVerticalBar(window, dc);
    if (ShowsHorizontalBar(window)) PaintInnerHorizontalBar(window, dc, ColumnsOfList(window));
    Window* w = Peek(window);
    if (w != nullptr && ((w->style & WS_BORDER) != 0 || (w->exStyle & WS_EX_CLIENTEDGE) != 0)) {
        FrameWindowRect(dc, client, COLOR_BTNSHADOW);
    }
}

// A multi-column list scrolls the row's column into view whole.
void EnsureColumnVisible(HWND window, int row)
{
    const InnerScroll columns = ColumnsOfList(window);
    const int column = row / VisibleRows(window);
    // Scrolls just far enough that the row's column becomes the first or the last whole column.
    // With 2 whole columns and top 0, a row in column 3 scrolls to column 2.
    if (column < columns.top)
        ScrollToColumn(window, column);
    else if (column >= columns.top + columns.visible)
        ScrollToColumn(window, column - columns.visible + 1);
}

void EnsureVisible(HWND window, int row)
{
    ListState& s = ListOf(window);
    if (row < 0) return;
    if (IsMultiColumn(window)) {
        EnsureColumnVisible(window, row);
        return;
    }
    // A row above top becomes the top. A row below the shown rows becomes the last one shown: with
    // 6 shown, row 10 makes top 5.
    if (row < s.top) {
        s.top = row;
    } else if (row >= s.top + VisibleRows(window)) {
        s.top = row - VisibleRows(window) + 1;
    } else {
        return;
    }
    InvalidateRect(window, nullptr, TRUE);
}

// Moves the selection as the user does, with LBN_SELCHANGE (LBS_NOTIFY).
void SelectByUser(HWND window, int row)
{
    ListState& s = ListOf(window);
    if (!s.list.valid(static_cast<WPARAM>(row))) return;
    const int old = s.list.cursel;
    const int oldCaret = s.caret;
    s.list.cursel = row;
    s.caret = row;
    // Scrolling comes before the redraws, so the rows are drawn where they now stand.
    EnsureVisible(window, row);
    // The old and new selection get ODA_SELECT, and the old and new caret get ODA_FOCUS, only when
    // each one changed.
    if (old != row) RedrawRows(window, {old, row}, ODA_SELECT);
    if (oldCaret != row) RedrawRows(window, {oldCaret, row}, ODA_FOCUS);
    // Peek again, because the owner-draw sends may have destroyed the window. LBN_SELCHANGE is
    // sent even when the row was already selected.
    if (Peek(window) && (Peek(window)->style & LBS_NOTIFY) != 0) NotifyParent(window, LBN_SELCHANGE);
}

int RowAt(HWND window, LPARAM lParam)
{
    const ListState& s = ListOf(window);
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Only shown rows are tested. A point on no row gives -1.
    for (int row = s.top; row < static_cast<int>(s.list.rows.size()) && RowVisible(window, row); ++row) {
        if (Contains(RowRect(window, row), point)) return row;
    }
    return -1;
}

// ---- COMBOBOX ------------------------------------------------------------------

ComboState& ComboOf(HWND window)
{
    // The same setup as ListOf, using the CBS_ styles.
    return StateOf<ComboState>(*Peek(window), [](const Window& w, ComboState& state) {
        const bool ownerDraw = (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
        state.list.hasStrings = !ownerDraw || (w.style & CBS_HASSTRINGS) != 0;
        state.list.sorted = (w.style & CBS_SORT) != 0;
    });
}

bool IsOwnerDrawCombo(HWND window)
{
    Window* w = Peek(window);
    return w != nullptr && (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

DWORD ComboKind(HWND window)
{
    // The low two style bits, compared with CBS_SIMPLE and CBS_DROPDOWNLIST. Peek must find the
    // window.
    return Peek(window)->style & 0x3;
}

// The combo's text follows its selection.
void SyncComboText(HWND window)
{
    Window* w = Peek(window);
    ComboState& s = ComboOf(window);
    // A combo without strings keeps its text, since its owner draws the field from the selection.
    if (s.list.hasStrings) {
        w->text = s.list.cursel >= 0 ? s.list.rows[static_cast<std::size_t>(s.list.cursel)].text : u"";
    }
    InvalidateRect(window, nullptr, FALSE);
}

RECT FieldRect(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    // The field spans the client width less the button, and fieldHeight plus 6 pixels of frame, no
    // taller than the client. A fieldHeight of 16 gives 22.
    return {0, 0, std::max<LONG>(0, client.right - kComboButtonWidth),
            std::min<LONG>(client.bottom, ComboOf(window).fieldHeight + 6)};
}

RECT DroppedRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    const ComboState& s = ComboOf(window);
    // Between 1 and kDropDownRows rows.
    const LONG rows =
        static_cast<LONG>(std::min<std::size_t>(std::max<std::size_t>(s.list.rows.size(), 1), kDropDownRows));
    // The creation height less the current height is what the list was given. Created 150 tall and
    // now 22 leaves 128.
    const LONG fromTemplate = s.droppedHeight - (rect.bottom - rect.top);
    // When that is not positive, the list takes its rows plus 2 pixels of border: 3 rows of 16
    // make 50.
    const LONG height = fromTemplate > 0 ? fromTemplate : rows * static_cast<LONG>(s.itemHeight) + 2;
    // In screen coordinates, directly below the combo and just as wide.
    return {rect.left, rect.bottom, rect.right, rect.bottom + height};
}

// The combo's drop button: a downward arrow of four rows, 7 to 1 pixels
// wide, in the middle of the button.
void PaintDropArrow(HDC dc, const RECT& button, int color)
{
    constexpr LONG kArrowRows = 4;
    const LONG middle = (button.left + button.right) / 2;
    const LONG top = (button.top + button.bottom - kArrowRows) / 2;
    for (LONG row = 0; row < kArrowRows; ++row) {
        // Row 0 has half 3, so it is 7 pixels wide. Row 3 has half 0, so it is 1 pixel.
        const LONG half = kArrowRows - 1 - row;
        FillWindowRectColor(dc, {middle - half, top + row, middle + half + 1, top + row + 1}, color);
    }
}

void PaintCombo(HWND window, HDC dc)
{
    Window* w = Peek(window);
    ComboState& s = ComboOf(window);
    RECT client{};
    GetClientRect(window, &client);
    const bool list = ComboKind(window) == CBS_DROPDOWNLIST;
    // A disabled combo asks for the colours of a static, as a disabled edit
    // does, so that its field shows the face colour and not a white field.
    const UINT colorMessage =
        !IsWindowEnabled(window) ? WM_CTLCOLORSTATIC : (list ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
    HBRUSH brush = ControlColor(window, colorMessage, dc);
    FillWindowRect(dc, client, brush);
    const RECT field = FieldRect(window);
    if (IsOwnerDrawCombo(window)) {
        UINT state = ODS_COMBOBOXEDIT;
        // The parent draws the field with the selected row's data, with itemID -1 when nothing is
        // selected. ODS_SELECTED and ODS_FOCUS are set only while focused and closed.
        if (s.focused && !s.dropped) state |= ODS_SELECTED | ODS_FOCUS;
        const ULONG_PTR data = s.list.cursel >= 0 ? s.list.rows[static_cast<std::size_t>(s.list.cursel)].data : 0;
        SendDrawItem(window, dc, ODT_COMBOBOX, s.list.cursel, ODA_DRAWENTIRE, state, field, data);
    } else {
        DrawWindowText(dc, window, w->text, {field.left + 2, field.top, field.right, field.bottom},
                       DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                       IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    }
    const RECT button{field.right, 0, client.right, field.bottom};
    FillWindowRectColor(dc, button, COLOR_BTNFACE);
    PaintDropArrow(dc, button, IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // One frame goes round the field and the button together.
    FrameWindowRect(dc, {0, 0, client.right, field.bottom}, COLOR_BTNSHADOW);
}

// The popup list of a dropped combo: its rows below the combo, drawn (for
// owner-drawn combos) by the combo's parent; it holds the mouse while open.
struct DropListState : ControlState {
    // The owning combo. ComboOfList only trusts it while Peek still finds that window.
    HWND combo = nullptr;
    bool sawButtonDown = false;  // the press that opened the list was before it
};

void CloseDropList(HWND window)
{
    ComboState& s = ComboOf(window);
    const HWND list = s.dropList;
    // dropList is cleared before DestroyWindow. A WM_CAPTURECHANGED the list receives then no
    // longer matches, and ShowDropDown is not entered again.
    s.dropList = nullptr;
    if (list != nullptr && Peek(list)) DestroyWindow(list);
}

void ShowDropDown(HWND window, bool show)
{
    ComboState& s = ComboOf(window);
    // CBS_SIMPLE combos never drop. A request for the state the combo is already in does nothing.
    if (ComboKind(window) == CBS_SIMPLE || s.dropped == show) return;
    if (show) {
        // The parent hears CBN_DROPDOWN before the list exists and may destroy the combo. That is
        // why Peek is checked after each send and the state is fetched again.
        NotifyParent(window, CBN_DROPDOWN);
        if (Peek(window) == nullptr) return;
        ComboState& state = ComboOf(window);
        state.dropped = true;
        const RECT rect = DroppedRect(window);
        const HWND list =
            CreateWindowExW(WS_EX_TOOLWINDOW, WC_COMBOLBOX, u"", WS_POPUP | WS_BORDER, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top, window, nullptr, nullptr, nullptr);
        if (list == nullptr || Peek(window) == nullptr) return;
        // The list is linked to the combo before it is shown, because DropListProc finds the combo
        // through this link.
        StateOf<DropListState>(list).combo = window;
        ComboOf(window).dropList = list;
        // SW_SHOWNA shows the list without activating it, so the combo keeps the focus.
        ShowWindow(list, SW_SHOWNA);
        // With capture, every mouse message comes to the list, including clicks outside it, which
        // close it.
        SetCapture(list);
    } else {
        // dropped is cleared first, so a ShowDropDown reached while the list is torn down returns
        // early.
        s.dropped = false;
        CloseDropList(window);
        // CBN_CLOSEUP follows the destroy, and only if the combo still exists.
        if (Peek(window)) NotifyParent(window, CBN_CLOSEUP);
    }
    if (Peek(window)) InvalidateRect(window, nullptr, FALSE);
}

HWND ComboOfList(HWND list)
{
    auto* state = ControlOf<DropListState>(list);
    return state != nullptr && Peek(state->combo) ? state->combo : nullptr;
}

RECT DropRowRect(HWND list, int row)
{
    RECT client{};
    GetClientRect(list, &client);
    const auto height = static_cast<LONG>(ComboOf(ComboOfList(list)).itemHeight);
    // Row n starts at n * itemHeight. The dropped list has no scrolling.
    return {0, row * height, client.right, (row + 1) * height};
}

void PaintDropList(HWND list, HDC dc)
{
    const HWND combo = ComboOfList(list);
    if (combo == nullptr) return;
    ComboState& s = ComboOf(combo);
    RECT client{};
    GetClientRect(list, &client);
    HBRUSH brush = ControlColor(combo, WM_CTLCOLORLISTBOX, dc);
    FillWindowRect(dc, client, brush);
    for (int row = 0; row < static_cast<int>(s.list.rows.size()); ++row) {
        const RECT rect = DropRowRect(list, row);
        // Rows that start below the bottom are not drawn.
        if (rect.top >= client.bottom) break;
        const Row& item = s.list.rows[static_cast<std::size_t>(row)];
        const bool selected = row == s.list.cursel;
        if (IsOwnerDrawCombo(combo)) {
            // The combo's parent draws each row. ODS_SELECTED is set only for the current
            // selection.
            SendDrawItem(combo, dc, ODT_COMBOBOX, row, ODA_DRAWENTIRE, selected ? ODS_SELECTED : 0u, rect, item.data);
            continue;
        }
        FillWindowRectColor(dc, rect, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        DrawWindowText(dc, list, item.text, {rect.left + 2, rect.top, rect.right, rect.bottom},
                       DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    }
}

void SelectComboByUser(HWND window, int row)
{
    ComboState& s = ComboOf(window);
    // Invalid rows and the row already selected are ignored, so no CBN_SELCHANGE is sent without a
    // change.
    if (!s.list.valid(static_cast<WPARAM>(row)) || row == s.list.cursel) return;
    s.list.cursel = row;
    SyncComboText(window);
    NotifyParent(window, CBN_SELCHANGE);
}

void TypeIntoCombo(HWND window, WCHAR c)
{
    Window* w = Peek(window);
    ComboState& s = ComboOf(window);
    // 0x08 removes the last character. Other codes below 0x20 are ignored. Printable ones are
    // appended at the end while the text is under the limit.
    if (c == 0x08) {
        if (w->text.empty()) return;
        w->text.pop_back();
    } else if (c >= 0x20 && w->text.size() < s.limit) {
        w->text.push_back(c);
    } else {
        return;
    }
    InvalidateRect(window, nullptr, FALSE);
    // CBN_EDITUPDATE comes first. CBN_EDITCHANGE follows only if the combo survived the first.
    NotifyParent(window, CBN_EDITUPDATE);
    if (Peek(window)) NotifyParent(window, CBN_EDITCHANGE);
}

}  // namespace

// A click on a row of the dropped list chooses it: the selection changes
// (CBN_SELCHANGE), is confirmed (CBN_SELENDOK) and the list closes
// (CBN_CLOSEUP). A click elsewhere closes it with CBN_SELENDCANCEL.
LRESULT DropListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND combo = ComboOfList(list);
    switch (message) {
    case WM_NCHITTEST:
        // The whole popup counts as client, border included.
        return HTCLIENT;
    case WM_MOUSEACTIVATE:
        // Clicking the popup never activates it, so focus stays with the combo's window.
        return MA_NOACTIVATE;
    case WM_LBUTTONUP: {
        if (combo == nullptr) return 0;
        RECT client{};
        GetClientRect(list, &client);
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int row = -1;
        if (Contains(client, point)) {
            // Capture gives coordinates relative to the list. A point inside picks row y /
            // itemHeight: y 40 with 16-pixel rows is row 2. Points past the last row, or outside
            // the list, give -1.
            const auto height = static_cast<LONG>(std::max<UINT>(1, ComboOf(combo).itemHeight));
            row = static_cast<int>(point.y / height);
            if (!ComboOf(combo).list.valid(static_cast<WPARAM>(row))) row = -1;
        }
        // Releasing the press that opened the list away from its rows keeps it open.
        auto* state = ControlOf<DropListState>(list);
        if (row < 0 && state != nullptr && !state->sawButtonDown) return 0;
        if (row >= 0) {
            // CBN_SELCHANGE goes out only if the row changed. CBN_SELENDOK follows whenever the
            // combo still exists.
            SelectComboByUser(combo, row);
            if (Peek(combo)) NotifyParent(combo, CBN_SELENDOK);
        } else {
            // combo is known to be non-null here from the check at the top of this case.
            NotifyParent(combo, CBN_SELENDCANCEL);
        }
        // This destroys the list window itself, so nothing after it touches the list.
        if (Peek(combo)) ShowDropDown(combo, false);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The press that opened the list went to the combo. So a release with no press seen first
        // is that opening click.
        if (auto* state = ControlOf<DropListState>(list)) state->sawButtonDown = true;
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the mouse to anything else closes the list.
        if (combo != nullptr && ComboOf(combo).dropList == list && reinterpret_cast<HWND>(lParam) != list) {
            ShowDropDown(combo, false);
        }
        return 0;
    case WM_ERASEBKGND:
        // Returns 1 without erasing, because PaintDropList fills the whole client area itself.
        return 1;
    case WM_PAINT:
        return PaintWith(list, [&](HDC dc) { PaintDropList(list, dc); });
    default:
        return DefWindowProcW(list, message, wParam, lParam);
    }
}

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Peek(window);
    if (w == nullptr) return 0;
    ListState& s = ListOf(window);
    switch (message) {
    case WM_CREATE:
        // For either owner-draw style, the height measured for row 0 becomes the height of every
        // row.
        if (IsOwnerDrawList(window)) s.itemHeight = MeasureItem(window, ODT_LISTBOX, 0, s.itemHeight);
        return 0;
    case WM_GETDLGCODE:
        // In a dialog, arrow keys and characters come to the list.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_RESETCONTENT:
        s.list.rows.clear();
        s.list.cursel = -1;
        // top and caret go back to 0 along with the selection.
        s.top = s.caret = 0;
        InvalidateRect(window, nullptr, TRUE);
        return LB_OKAY;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        // LB_ADDSTRING passes -1 and added, so a sorted list places the row. LB_INSERTSTRING puts
        // it at wParam.
        const int index = s.list.insert(message == LB_ADDSTRING ? -1 : static_cast<int>(wParam), lParam,
                                        message == LB_ADDSTRING);
        // Each new row is measured by the parent, but the answer is not stored, and rows are still
        // laid out at s.itemHeight.
        if ((w->style & LBS_OWNERDRAWVARIABLE) != 0) MeasureItem(window, ODT_LISTBOX, index, s.itemHeight);
        InvalidateRect(window, nullptr, TRUE);
        return index;
    }
    case LB_DELETESTRING: {
        const LRESULT count = s.list.erase(wParam);
        if (count != LB_ERR) {
            // top is kept within the rows left: with 5 left it is at most 4, and with none it is
            // 0. It is then aligned to its column.
            s.top = std::min(s.top, std::max(0, static_cast<int>(count) - 1));
            AlignTopToColumn(window);
            InvalidateRect(window, nullptr, TRUE);
        }
        return count;
    }
    case LB_GETCOUNT:
        return static_cast<LRESULT>(s.list.rows.size());
    case LB_GETCURSEL:
        return s.list.cursel;
    case LB_SETCURSEL: {
        const int old = s.list.cursel;
        const auto row = static_cast<int>(wParam);
        // Any out-of-range index, -1 included, clears the selection. -1 returns 0, and other
        // indexes return LB_ERR.
        if (!s.list.valid(wParam)) {
            s.list.cursel = -1;
            RedrawRows(window, {old}, ODA_SELECT);
            return row == -1 ? 0 : LB_ERR;
        }
        s.list.cursel = row;
        // The caret follows the selection. No LBN_SELCHANGE is sent, because only moves by the
        // user notify.
        s.caret = row;
        EnsureVisible(window, row);
        if (old != row) RedrawRows(window, {old, row}, ODA_SELECT);
        return row;
    }
    case LB_SETSEL: {
        const auto row = static_cast<int>(lParam);
        if (row == -1) {
            // Row -1 sets or clears the flag on every row. A nonzero wParam sets it.
            for (Row& r : s.list.rows) r.selected = wParam != 0;
        } else if (s.list.valid(static_cast<WPARAM>(row))) {
            s.list.rows[static_cast<std::size_t>(row)].selected = wParam != 0;
        } else {
            return LB_ERR;
        }
        InvalidateRect(window, nullptr, FALSE);
        return LB_OKAY;
    }
    case LB_GETSEL:
        if (!s.list.valid(wParam)) return LB_ERR;
        return (RowState(window, static_cast<int>(wParam)) & ODS_SELECTED) != 0 ? 1 : 0;
    case LB_GETSELCOUNT:
        // Counts only LB_SETSEL flags, not cursel, although LB_GETSEL counts both.
        return std::count_if(s.list.rows.begin(), s.list.rows.end(), [](const Row& r) { return r.selected; });
    case LB_GETTEXT:
        return s.list.copyText(wParam, lParam);
    case LB_GETTEXTLEN:
        return s.list.textLength(wParam);
    case LB_SETITEMDATA:
        if (!s.list.valid(wParam)) return LB_ERR;
        s.list.rows[wParam].data = static_cast<ULONG_PTR>(lParam);
        return LB_OKAY;
    case LB_GETITEMDATA:
        if (!s.list.valid(wParam)) return LB_ERR;
        return static_cast<LRESULT>(s.list.rows[wParam].data);
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SETTOPINDEX:
        // Index 0 is also allowed on an empty list.
        if (!s.list.valid(wParam) && !(wParam == 0 && s.list.rows.empty())) return LB_ERR;
        s.top = static_cast<int>(wParam);
        AlignTopToColumn(window);
        InvalidateRect(window, nullptr, TRUE);
        return LB_OKAY;
    case LB_GETITEMRECT:
        if (!s.list.valid(wParam) || lParam == 0) return LB_ERR;
        *reinterpret_cast<LPRECT>(lParam) = RowRect(window, static_cast<int>(wParam));
        return LB_OKAY;
    case LB_SETITEMHEIGHT:
        // Only heights 1 to 255, taken from the low word of lParam, are accepted.
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) == 0 || LOWORD(static_cast<DWORD_PTR>(lParam)) > 255) return LB_ERR;
        s.itemHeight = LOWORD(static_cast<DWORD_PTR>(lParam));
        InvalidateRect(window, nullptr, TRUE);
        return LB_OKAY;
    case LB_GETITEMHEIGHT:
        return static_cast<LRESULT>(s.itemHeight);
    case LB_SETCOLUMNWIDTH:
        // Used from the next layout on; there is no repaint here.
        s.columnWidth = static_cast<int>(wParam);
        return 0;
    case LB_SETCARETINDEX:
        if (!s.list.valid(wParam)) return LB_ERR;
        // Moves the focus rectangle's row with no repaint and no change to the selection.
        s.caret = static_cast<int>(wParam);
        return LB_OKAY;
    case LB_GETCARETINDEX:
        return s.caret;
    case LB_FINDSTRING:
        return s.list.find(wParam, lParam, false);
    case LB_FINDSTRINGEXACT:
        return s.list.find(wParam, lParam, true);
    case LB_SELECTSTRING: {
        const int row = s.list.find(wParam, lParam, false);
        if (row < 0) return LB_ERR;
        // Goes through LB_SETCURSEL, so the caret and scrolling update as for a direct set, and no
        // LBN_SELCHANGE is sent.
        return SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    }
    case WM_SETREDRAW:
        w->redraw = wParam != 0;
        if (w->redraw) InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != window) SetFocus(window);
        // SetFocus sends focus messages that can destroy the list, so it is looked up again. The
        // scroll bars take a click before the rows do.
        if (Peek(window) == nullptr) return 0;
        if (ClickVerticalBar(window, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) return 0;
        if (ClickHorizontalBar(window, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) return 0;
        const int row = RowAt(window, lParam);
        if (row >= 0) SelectByUser(window, row);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // A second click on a scroll bar scrolls on, as the first did.
        if (ClickVerticalBar(window, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) return 0;
        if (ClickHorizontalBar(window, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) return 0;
        // A double click does not select again. It only sends LBN_DBLCLK on a row, and only with
        // LBS_NOTIFY.
        if (RowAt(window, lParam) >= 0 && (w->style & LBS_NOTIFY) != 0) NotifyParent(window, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN: {
        const int count = static_cast<int>(s.list.rows.size());
        if (count == 0) return 0;
        // Moves start from the selection, or from the caret when nothing is selected.
        const int from = s.list.cursel < 0 ? s.caret : s.list.cursel;
        int to = from;
        switch (static_cast<int>(wParam)) {
        case VK_UP:
            to = from - 1;
            break;
        case VK_DOWN:
            // With nothing selected, Down goes to row 0 rather than past the caret.
            to = s.list.cursel < 0 ? 0 : from + 1;
            break;
        // Left and right go to the row beside in a multi-column list, and
        // work as up and down in a single column.
        case VK_LEFT:
            // In a multi-column list, VisibleRows rows make one column, so this moves one column
            // over.
            to = from - (IsMultiColumn(window) ? VisibleRows(window) : 1);
            break;
        case VK_RIGHT:
            to = s.list.cursel < 0 ? 0 : from + (IsMultiColumn(window) ? VisibleRows(window) : 1);
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = count - 1;
            break;
        case VK_PRIOR:
            to = from - VisibleRows(window);
            break;
        case VK_NEXT:
            to = from + VisibleRows(window);
            break;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
        }
        // Clamped, so Up on row 0 stays at 0. When the row does not change, nothing is sent.
        to = std::clamp(to, 0, count - 1);
        if (to != s.list.cursel) SelectByUser(window, to);
        return 0;
    }
    case WM_SETFOCUS:
        s.focused = true;
        // Only the caret row is redrawn, with ODA_FOCUS.
        RedrawRows(window, {s.caret}, ODA_FOCUS);
        if (Peek(window) && (Peek(window)->style & LBS_NOTIFY) != 0) NotifyParent(window, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        RedrawRows(window, {s.caret}, ODA_FOCUS);
        if (Peek(window) && (Peek(window)->style & LBS_NOTIFY) != 0) NotifyParent(window, LBN_KILLFOCUS);
        return 0;
    case WM_HSCROLL:
        // The low word is the scroll code and the high word the signed thumb position.
        if (IsMultiColumn(window)) ScrollColumns(window, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
        return 0;
    case WM_ENABLE:
        // A full repaint, so owner-drawn rows are drawn again with or without ODS_DISABLED.
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(window, [&](HDC dc) { PaintList(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Peek(window);
    if (w == nullptr) return 0;
    ComboState& s = ComboOf(window);
    switch (message) {
    case WM_CREATE: {
        if (IsOwnerDrawCombo(window)) {
            // The selection field first, then the list rows.
            s.fieldHeight = MeasureItem(window, ODT_COMBOBOX, -1, s.fieldHeight);
            if (Peek(window) == nullptr) return -1;
            // The height measured for row 0 becomes the height of every row.
            s.itemHeight = MeasureItem(window, ODT_COMBOBOX, 0, s.itemHeight);
        }
        // The window keeps the selection field; the template's height is the
        // dropped list's.
        if (Peek(window) && ComboKind(window) != CBS_SIMPLE) {
            Window* self = Peek(window);
            // droppedHeight keeps the created height, and the window shrinks to the field plus 6
            // pixels: 22 with a 16-pixel field.
            s.droppedHeight = self->rect.bottom - self->rect.top;
            self->rect.bottom = self->rect.top + static_cast<LONG>(s.fieldHeight) + 6;
        }
        return 0;
    }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // While dropped, Return and Escape key presses go to the combo rather than the dialog, so
        // they close the list. lParam may be null.
        if (s.dropped && msg != nullptr && msg->message == WM_KEYDOWN &&
            (msg->wParam == static_cast<WPARAM>(VK_RETURN) || msg->wParam == static_cast<WPARAM>(VK_ESCAPE))) {
            code |= DLGC_WANTMESSAGE;
        }
        return code;
    }
    case CB_RESETCONTENT:
        s.list.rows.clear();
        s.list.cursel = -1;
        // Clearing the rows also clears the combo's text.
        SyncComboText(window);
        return CB_OKAY;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const int index = s.list.insert(message == CB_ADDSTRING ? -1 : static_cast<int>(wParam), lParam,
                                        message == CB_ADDSTRING);
        // The same measure without storing the answer as for list boxes. There is no repaint,
        // since a closed combo shows only its selection.
        if ((w->style & CBS_OWNERDRAWVARIABLE) != 0) MeasureItem(window, ODT_COMBOBOX, index, s.itemHeight);
        return index;
    }
    case CB_DELETESTRING: {
        const int old = s.list.cursel;
        const LRESULT count = s.list.erase(wParam);
        // The text is synced again only when the erase changed cursel, whether it was cleared or
        // shifted.
        if (count != CB_ERR && old != s.list.cursel) SyncComboText(window);
        return count;
    }
    case CB_GETCOUNT:
        return static_cast<LRESULT>(s.list.rows.size());
    case CB_GETCURSEL:
        return s.list.cursel;
    case CB_SETCURSEL: {
        const bool valid = s.list.valid(wParam);
        // Any invalid index, -1 included, clears the selection and the text, and returns CB_ERR.
        s.list.cursel = valid ? static_cast<int>(wParam) : -1;
        SyncComboText(window);
        return valid ? static_cast<LRESULT>(wParam) : CB_ERR;
    }
    case CB_GETLBTEXT:
        return s.list.copyText(wParam, lParam);
    case CB_GETLBTEXTLEN:
        return s.list.textLength(wParam);
    case CB_SETITEMDATA:
        if (!s.list.valid(wParam)) return CB_ERR;
        s.list.rows[wParam].data = static_cast<ULONG_PTR>(lParam);
        return CB_OKAY;
    case CB_GETITEMDATA:
        if (!s.list.valid(wParam)) return CB_ERR;
        return static_cast<LRESULT>(s.list.rows[wParam].data);
    case CB_FINDSTRING:
        return s.list.find(wParam, lParam, false);
    case CB_FINDSTRINGEXACT:
        return s.list.find(wParam, lParam, true);
    case CB_SELECTSTRING: {
        const int row = s.list.find(wParam, lParam, false);
        if (row < 0) return CB_ERR;
        // The selection is set directly, without CBN_SELCHANGE.
        s.list.cursel = row;
        SyncComboText(window);
        return row;
    }
    case CB_GETDROPPEDSTATE:
        return s.dropped ? TRUE : FALSE;
    case CB_SHOWDROPDOWN:
        ShowDropDown(window, wParam != 0);
        // Always returns TRUE, whether or not the state changed.
        return TRUE;
    case CB_GETDROPPEDCONTROLRECT:
        // The combo as it stands dropped: its field and its list together.
        if (lParam != 0) {
            RECT field{};
            // The top and sides come from the combo's window rectangle, and the bottom from the
            // dropped list's, all in screen coordinates.
            GetWindowRect(window, &field);
            const RECT list = DroppedRect(window);
            *reinterpret_cast<LPRECT>(lParam) = {field.left, field.top, field.right, list.bottom};
        }
        return CB_OKAY;
    case CB_SETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1) {
            // wParam -1 sets the field height and resizes the window to it plus 6 pixels. Any
            // other wParam sets the one height every row uses.
            s.fieldHeight = LOWORD(static_cast<DWORD_PTR>(lParam));
            w->rect.bottom = w->rect.top + static_cast<LONG>(s.fieldHeight) + 6;
        } else {
            s.itemHeight = LOWORD(static_cast<DWORD_PTR>(lParam));
        }
        InvalidateRect(window, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETITEMHEIGHT:
        return static_cast<int>(wParam) == -1 ? s.fieldHeight : s.itemHeight;
    case CB_LIMITTEXT:
        // 0 means the largest limit. TypeIntoCombo compares the text length against it.
        s.limit = wParam == 0 ? 0x7FFFFFFE : wParam;
        return TRUE;
    case WM_SETTEXT:
        if (ComboKind(window) == CBS_DROPDOWNLIST) {
            // A drop-down list only takes text that exactly matches a row, ignoring case, searched
            // from row 0, and that row becomes the selection. Other kinds store the text as sent.
            const int row = s.list.find(static_cast<WPARAM>(-1), lParam, true);
            if (row < 0) return CB_ERR;
            s.list.cursel = row;
            SyncComboText(window);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CHAR:
        // Typing edits the combo's own text only in kinds whose field is editable. The selection
        // is left alone.
        if (ComboKind(window) != CBS_DROPDOWNLIST) TypeIntoCombo(window, static_cast<WCHAR>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != window) SetFocus(window);
        // A click opens or closes the list. Peek is checked because the focus change may destroy
        // the combo.
        if (Peek(window)) ShowDropDown(window, !ComboOf(window).dropped);
        return 0;
    case WM_KEYDOWN: {
        const int count = static_cast<int>(s.list.rows.size());
        switch (static_cast<int>(wParam)) {
        case VK_F4:
            ShowDropDown(window, !s.dropped);
            return 0;
        case VK_RETURN:
            if (s.dropped) {
                // Return and Escape act only while dropped. A selection made with the arrows while
                // dropped stays in place either way.
                NotifyParent(window, CBN_SELENDOK);
                if (Peek(window)) ShowDropDown(window, false);
            }
            return 0;
        case VK_ESCAPE:
            if (s.dropped) {
                NotifyParent(window, CBN_SELENDCANCEL);
                if (Peek(window)) ShowDropDown(window, false);
            }
            return 0;
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END: {
            if (count == 0) return 0;
            int to = s.list.cursel;
            // With nothing selected, Up and Down both land on 0. The clamp keeps the ends in
            // range, and no change means no notification.
            if (wParam == static_cast<WPARAM>(VK_UP)) to = to < 0 ? 0 : to - 1;
            if (wParam == static_cast<WPARAM>(VK_DOWN)) to = to + 1;
            if (wParam == static_cast<WPARAM>(VK_HOME)) to = 0;
            if (wParam == static_cast<WPARAM>(VK_END)) to = count - 1;
            SelectComboByUser(window, std::clamp(to, 0, count - 1));
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
        }
    }
    case WM_SETFOCUS:
        s.focused = true;
        InvalidateRect(window, nullptr, FALSE);
        NotifyParent(window, CBN_SETFOCUS);
        return 0;
    case WM_DESTROY:
        // The popup goes away with the combo.
        CloseDropList(window);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        // Losing focus closes the list, with CBN_CLOSEUP, before CBN_KILLFOCUS.
        ShowDropDown(window, false);
        if (Peek(window)) InvalidateRect(window, nullptr, FALSE);
        if (Peek(window)) NotifyParent(window, CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(window, [&](HDC dc) { PaintCombo(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The user's choice of a list or combo row, as the test driver makes it.
void SelectRowAsUser(HWND window, int row)
{
    Window* w = Peek(window);
    if (w == nullptr) return;
    // The class is matched by name. Any other class is ignored. Both paths send the notifications
    // a user's choice sends.
    if (w->windowClass->name == WC_LISTBOX) {
        SelectByUser(window, row);
    } else if (w->windowClass->name == WC_COMBOBOX) {
        SelectComboByUser(window, row);
    }
}

}  // namespace vexl::windows
