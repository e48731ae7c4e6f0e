// The tab control: a row of tabs, each 12 pixels plus 6 a character wide in
// a row 20 high; TCN_SELCHANGING and TCN_SELCHANGE tell the parent.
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

constexpr LONG kTabRowHeight = 20;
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

RECT TabRect(const TabState& s, int index)
{
    LONG left = 2;
    for (int i = 0; i < index; ++i) left += 12 + 6 * static_cast<LONG>(s.tabs[static_cast<std::size_t>(i)].text.size());
    const LONG width = 12 + 6 * static_cast<LONG>(s.tabs[static_cast<std::size_t>(index)].text.size());
    return RECT{left, 2, left + width, kTabRowHeight};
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

void PaintTabs(HWND window, HDC dc)
{
    const RECT client = ClientOf(window);
    const TabState& s = StateOf<TabState>(window);
    FillWindowRectColor(dc, client, COLOR_BTNFACE);
    FrameWindowRect(dc, RECT{0, kTabRowHeight, client.right, client.bottom}, COLOR_BTNSHADOW);
    for (int i = 0; i < static_cast<int>(s.tabs.size()); ++i) {
        RECT tab = TabRect(s, i);
        if (i == s.cursel) tab.top -= 2;
        FrameWindowRect(dc, tab, i == s.cursel ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
        DrawWindowText(dc, window, s.tabs[static_cast<std::size_t>(i)].text, tab,
                       DT_CENTER | DT_VCENTER | DT_SINGLELINE, COLOR_BTNTEXT);
    }
    if (GetFocus() == window && s.cursel >= 0) DrawFocus(dc, TabRect(s, s.cursel));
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
        *rect = TabRect(s, index);
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        // FALSE: the display area of a window rectangle; TRUE: the reverse.
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr) return 0;
        const LONG sign = wParam ? -1 : 1;
        rect->left += sign * kTabInset;
        rect->top += sign * (kTabRowHeight + kTabInset);
        rect->right -= sign * kTabInset;
        rect->bottom -= sign * kTabInset;
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (int i = 0; i < count; ++i) {
            if (Contains(TabRect(s, i), at)) {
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
