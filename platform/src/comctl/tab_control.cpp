// The tab control: a row of tabs, each as wide as its caption and its room,
// in a row 20 high; with TCS_MULTILINE the tabs that do not fit go into
// further rows, the row of the selected tab next to the display area.
// TCN_SELCHANGING and TCN_SELCHANGE tell the parent.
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

// The tabs' rows start 2 pixels in; a row is 18 high, so that a single row
// and its margin take the 20 pixels above the display area.
constexpr LONG kRowStart = 2;
constexpr LONG kTabHeight = 18;
constexpr LONG kTabInset = 4;

// ---- Tab control -------------------------------------------------------------

struct Tab {
    std::u16string text;
    LPARAM param = 0;
    int image = -1;
};

struct TabState : ControlState {
    std::vector<Tab> tabs;
    int cursel = -1;
};

// A tab is as wide as its caption in the control's font and 8 pixels of
// room on either side.
constexpr LONG kTabPadding = 8;

std::vector<LONG> TabWidths(HWND window, const TabState& s)
{
    std::vector<LONG> widths;
    HDC dc = GetDC(window);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (font == nullptr) font = GetStockObject(DEFAULT_GUI_FONT);
    const HGDIOBJ old = SelectObject(dc, font);
    for (const Tab& tab : s.tabs) {
        SIZE size{};
        GetTextExtentPoint32W(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &size);
        widths.push_back(size.cx + 2 * kTabPadding);
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return widths;
}

// Where each tab lies, and how many rows the tabs take, in a control of
// that width.
struct TabLayout {
    std::vector<RECT> rects;
    int rows = 1;
};

bool IsMultiline(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_STYLE) & TCS_MULTILINE) != 0;
}

// The top of the display area under rows of tabs.
LONG AreaTop(int rows)
{
    return kRowStart + rows * kTabHeight;
}

// The tabs fill a row from the left until the next would pass its right
// end; a row of several rows is stretched to the full width, its spare
// room shared among its tabs. The row of the selected tab stands last,
// next to the display area, and the rows after it follow from the top in
// turn, as the rows turn round.
TabLayout LayOutTabs(HWND window, const TabState& s, LONG width)
{
    TabLayout layout;
    const std::vector<LONG> widths = TabWidths(window, s);
    const LONG room = width - 2 * kRowStart;
    std::vector<std::pair<std::size_t, std::size_t>> rows;  // [first, end) of each row
    std::size_t first = 0;
    LONG used = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (IsMultiline(window) && i > first && used + widths[i] > room) {
            rows.emplace_back(first, i);
            first = i;
            used = 0;
        }
        used += widths[i];
    }
    if (!widths.empty()) rows.emplace_back(first, widths.size());
    const int rowCount = static_cast<int>(rows.size());
    layout.rows = std::max(1, rowCount);
    layout.rects.resize(widths.size());
    int selectedRow = rowCount - 1;
    for (int r = 0; r < rowCount; ++r) {
        const auto [begin, end] = rows[static_cast<std::size_t>(r)];
        if (s.cursel >= static_cast<int>(begin) && s.cursel < static_cast<int>(end)) selectedRow = r;
    }
    for (int r = 0; r < rowCount; ++r) {
        const auto [begin, end] = rows[static_cast<std::size_t>(r)];
        const int position = (r - selectedRow - 1 + rowCount) % rowCount;
        const LONG top = kRowStart + position * kTabHeight;
        LONG spare = 0;
        if (rowCount > 1) {
            LONG taken = 0;
            for (std::size_t i = begin; i < end; ++i) taken += widths[i];
            spare = std::max<LONG>(0, room - taken);
        }
        const auto tabs = static_cast<LONG>(end - begin);
        LONG left = kRowStart;
        for (std::size_t i = begin; i < end; ++i) {
            // The last tabs of the row take what the division leaves over.
            const auto index = static_cast<LONG>(i - begin);
            const LONG share = spare / tabs + (index >= tabs - spare % tabs ? 1 : 0);
            layout.rects[i] = RECT{left, top, left + widths[i] + share, top + kTabHeight};
            left = layout.rects[i].right;
        }
    }
    return layout;
}

TabLayout LayOutTabs(HWND window, const TabState& s)
{
    return LayOutTabs(window, s, ClientOf(window).right);
}

// The user's choice of a tab: TCN_SELCHANGING may refuse it.
void SelectTabAsUser(HWND window, int index)
{
    TabState& s = StateOf<TabState>(window);
    if (index == s.cursel || index < 0 || index >= static_cast<int>(s.tabs.size())) return;
    if (NotifyCode(window, TCN_SELCHANGING) != 0 || Peek(window) == nullptr) return;
    StateOf<TabState>(window).cursel = index;
    InvalidateRect(window, nullptr, TRUE);
    NotifyCode(window, TCN_SELCHANGE);
}

void FillTabItem(const Tab& tab, TCITEMW& item)
{
    if (item.mask & TCIF_TEXT) CopyText(tab.text, item.pszText, item.cchTextMax);
    if (item.mask & TCIF_PARAM) item.lParam = tab.param;
    if (item.mask & TCIF_IMAGE) item.iImage = tab.image;
}

void SetTabItem(Tab& tab, const TCITEMW& item)
{
    if (item.mask & TCIF_TEXT) tab.text = TextOf(item.pszText);
    if (item.mask & TCIF_PARAM) tab.param = item.lParam;
    if (item.mask & TCIF_IMAGE) tab.image = item.iImage;
}

// A tab's outline: light on its top and left, shadows on its right, with
// corners cut by a pixel; its bottom stays open.
void PaintTabOutline(HDC dc, const RECT& tab)
{
    FillWindowRectColor(dc, {tab.left, tab.top + 2, tab.left + 1, tab.bottom}, COLOR_BTNHIGHLIGHT);
    FillWindowRectColor(dc, {tab.left + 1, tab.top + 1, tab.left + 2, tab.top + 2}, COLOR_BTNHIGHLIGHT);
    FillWindowRectColor(dc, {tab.left + 2, tab.top, tab.right - 2, tab.top + 1}, COLOR_BTNHIGHLIGHT);
    FillWindowRectColor(dc, {tab.right - 2, tab.top + 1, tab.right - 1, tab.top + 2}, COLOR_3DDKSHADOW);
    FillWindowRectColor(dc, {tab.right - 1, tab.top + 2, tab.right, tab.bottom}, COLOR_3DDKSHADOW);
    FillWindowRectColor(dc, {tab.right - 2, tab.top + 2, tab.right - 1, tab.bottom}, COLOR_BTNSHADOW);
}

// The display area is raised (light above and left, shadows below and
// right); the tabs stand on its top line, and the selected one is raised
// two pixels above the others and a pixel wider on each side, with the line
// under it left out so that it joins its page.
void PaintTabs(HWND window, HDC dc)
{
    const RECT client = ClientOf(window);
    const TabState& s = StateOf<TabState>(window);
    const TabLayout layout = LayOutTabs(window, s, client.right);
    const LONG areaTop = AreaTop(layout.rows);
    FillWindowRectColor(dc, client, COLOR_BTNFACE);
    const RECT page{0, areaTop, client.right, client.bottom};
    DrawRaisedEdge(dc, page);
    const int textColor = IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    for (int i = 0; i < static_cast<int>(s.tabs.size()); ++i) {
        if (i == s.cursel) continue;
        const RECT tab = layout.rects[static_cast<std::size_t>(i)];
        PaintTabOutline(dc, tab);
        DrawWindowText(dc, window, s.tabs[static_cast<std::size_t>(i)].text, {tab.left, tab.top + 1, tab.right, tab.bottom},
                       DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, textColor);
    }
    if (s.cursel >= 0 && s.cursel < static_cast<int>(s.tabs.size())) {
        RECT tab = layout.rects[static_cast<std::size_t>(s.cursel)];
        tab = {tab.left - 2, tab.top - 2, tab.right + 2, tab.bottom + 1};
        FillWindowRectColor(dc, {tab.left, tab.top, tab.right, tab.bottom + 1}, COLOR_BTNFACE);
        PaintTabOutline(dc, tab);
        // The page's light top line runs on either side of the selected tab, not under it.
        FillWindowRectColor(dc, {tab.left + 1, areaTop, tab.right - 2, areaTop + 2}, COLOR_BTNFACE);
        DrawWindowText(dc, window, s.tabs[static_cast<std::size_t>(s.cursel)].text, {tab.left, tab.top, tab.right, tab.bottom},
                       DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, textColor);
        if (GetFocus() == window) DrawFocus(dc, {tab.left + 3, tab.top + 3, tab.right - 3, tab.bottom - 1});
    }
}

}  // namespace

LRESULT TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Peek(window) == nullptr) return 0;
    TabState& s = StateOf<TabState>(window);
    const int count = static_cast<int>(s.tabs.size());
    switch (message) {
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (item == nullptr) return -1;
        const int at = std::clamp(static_cast<int>(wParam), 0, count);
        Tab tab;
        SetTabItem(tab, *item);
        s.tabs.insert(s.tabs.begin() + at, std::move(tab));
        if (s.cursel < 0)
            s.cursel = 0;
        else if (at <= s.cursel && count > 0)
            ++s.cursel;
        InvalidateRect(window, nullptr, TRUE);
        return at;
    }
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        const int index = static_cast<int>(wParam);
        if (item == nullptr || index < 0 || index >= count) return FALSE;
        if (message == TCM_GETITEMW) {
            FillTabItem(s.tabs[static_cast<std::size_t>(index)], *item);
        } else {
            SetTabItem(s.tabs[static_cast<std::size_t>(index)], *item);
            InvalidateRect(window, nullptr, TRUE);
        }
        return TRUE;
    }
    case TCM_DELETEITEM: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= count) return FALSE;
        s.tabs.erase(s.tabs.begin() + index);
        if (index < s.cursel || s.cursel >= static_cast<int>(s.tabs.size())) --s.cursel;
        if (s.tabs.empty()) s.cursel = -1;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        s.tabs.clear();
        s.cursel = -1;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case TCM_GETCURSEL:
        return s.cursel;
    case TCM_GETROWCOUNT:
        return LayOutTabs(window, s).rows;
    case TCM_SETCURSEL: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= count) return -1;
        InvalidateRect(window, nullptr, TRUE);
        return std::exchange(s.cursel, index);
    }
    case TCM_GETITEMRECT: {
        const int index = static_cast<int>(wParam);
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr || index < 0 || index >= count) return FALSE;
        *rect = LayOutTabs(window, s).rects[static_cast<std::size_t>(index)];
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        // FALSE: the display area of a window rectangle; TRUE: the reverse.
        // The rows are those the tabs take in the window's width.
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr) return 0;
        const LONG sign = wParam ? -1 : 1;
        const LONG width = rect->right - rect->left + (wParam ? 2 * kTabInset : 0);
        const int rows = LayOutTabs(window, s, width).rows;
        rect->left += sign * kTabInset;
        rect->top += sign * (AreaTop(rows) + kTabInset);
        rect->right -= sign * kTabInset;
        rect->bottom -= sign * kTabInset;
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const TabLayout layout = LayOutTabs(window, s);
        for (int i = 0; i < count; ++i) {
            if (Contains(layout.rects[static_cast<std::size_t>(i)], at)) {
                SelectTabAsUser(window, i);
                break;
            }
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_LEFT))
            SelectTabAsUser(window, s.cursel - 1);
        else if (wParam == static_cast<WPARAM>(VK_RIGHT))
            SelectTabAsUser(window, s.cursel + 1);
        else
            return DefWindowProcW(window, message, wParam, lParam);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(window, [&](HDC dc) { PaintTabs(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace vexl::windows
