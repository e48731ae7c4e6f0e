// The common controls: trackbar, tab control, tree view and the report list
// view. Each keeps its state beside the window and tells its parent what the
// user did as Windows does (WM_HSCROLL/WM_VSCROLL for the trackbar, WM_NOTIFY
// for the others). Geometry is fixed so that tests can click exactly: a tab
// is 12 pixels plus 6 a character wide and the tab row 20 high; tree and
// list rows are 16 high unless an owner-drawn list measures its own.
#include "platform/commctrl.h"
#include "platform/gdi.h"

#include "platform/commctrl_host.h"
#include "comctl/controls.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace vexl::windows {

LRESULT Notify(HWND control, NMHDR& header)
{
    Window* w = Peek(control);
    if (w == nullptr || w->parent == nullptr) return 0;
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(w->id);
    return SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&header));
}

LRESULT NotifyCode(HWND control, UINT code)
{
    NMHDR header{nullptr, 0, code};
    return Notify(control, header);
}

void CopyText(const std::u16string& text, LPWSTR out, int outMax)
{
    if (out == nullptr || outMax <= 0) return;
    const std::size_t take = std::min(text.size(), static_cast<std::size_t>(outMax) - 1);
    text.copy(out, take);
    out[take] = 0;
}

std::u16string TextOf(LPCWSTR text)
{
    return text != nullptr ? std::u16string(text) : std::u16string();
}

RECT ClientOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

void RegisterCommonControlClasses()
{
    State& state = GetState();
    const std::pair<const WCHAR*, WNDPROC> entries[] = {
        {TRACKBAR_CLASSW, TrackbarProc},
        {WC_TABCONTROLW, TabProc},
        {WC_TREEVIEWW, TreeProc},
        {WC_LISTVIEWW, ListViewProc},
    };
    for (const auto& [name, proc] : entries) {
        auto windowClass = std::make_shared<WindowClass>();
        windowClass->name = name;
        windowClass->atom = state.nextAtom++;
        windowClass->style = CS_DBLCLKS | CS_GLOBALCLASS;
        windowClass->proc = proc;
        windowClass->cursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass->system = true;
        state.classes[Upper(name)] = windowClass;
    }
}

}  // namespace vexl::windows

void InitCommonControls() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init != nullptr && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
