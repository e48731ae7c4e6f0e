/*
 * Emulates the Win32 menu calls inside the process, with no real menus behind them. Menus live in
 * one process-wide map, keyed by handles counted up from a fixed base. LoadMenuW parses a resource
 * template into a tree of MenuItemInfo, and CreateMenuFrom gives every level its own handle. The
 * query and edit calls find an item by position or by command id through FindItem. TrackPopupMenu
 * runs no modal loop. It takes the next script queued by OnMenu, shows a painted window of the
 * menu while that script answers, checks the choice and logs each tracking, so scripts must be
 * queued before the code under test tracks a menu.
 */
#include "platform/menus.h"

#include "platform/kernel.h"
#include "platform/resources.h"

#include "platform/menus_host.h"
#include "user/windows_state.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>

namespace vexl::windows {
namespace {

// Bounds the recursion in FindItem, Describe and ParseLevel. A template may nest levels 0 to 16; a
// deeper one is rejected.
constexpr int kMaxMenuDepth = 16;
constexpr std::uintptr_t kFirstMenu = 0x00A00000;
// The option bits an item keeps; others, such as MF_END, are dropped when parsing.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP;

struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    std::u16string text;
    // A submenu owned by this item; DestroyMenu destroys it along with its parent.
    HMENU popup = nullptr;
};

struct Menus {
    std::uintptr_t next = kFirstMenu;
    std::map<std::uintptr_t, std::vector<MenuItem>> menus;  // living menus by handle
    // Answers for tracked popups, used first in, first out, one per tracking.
    std::deque<MenuScript> scripts;
    std::vector<MenuShown> log;
};

Menus& MenuState()
{
    // Allocated and never deleted, so the state is never destroyed and calls made during static
    // destruction still find it.
    static Menus& menus = *new Menus;
    return menus;
}

std::vector<MenuItem>* FindMenu(HMENU menu)
{
    auto found = MenuState().menus.find(reinterpret_cast<std::uintptr_t>(menu));
    if (found != MenuState().menus.end()) return &found->second;
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
}

HMENU CreateMenuFrom(const std::vector<MenuItemInfo>& items)
{
    Menus& state = MenuState();
    // The parent takes its handle before its submenus, so a menu with one popup gets the base
    // value and its popup the base plus one.
    const std::uintptr_t handle = state.next++;
    std::vector<MenuItem> menu;
    for (const MenuItemInfo& info : items) {
        MenuItem item{info.flags, info.id, info.text, nullptr};
        if (info.flags & MF_POPUP) item.popup = CreateMenuFrom(info.popup);
        menu.push_back(std::move(item));
    }
    state.menus.emplace(handle, std::move(menu));
    return reinterpret_cast<HMENU>(handle);
}

// The item a position or a command id names; by command the submenus are
// searched too, depth first, as Windows does.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, int depth = 0)
{
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items) return nullptr;
    // By position there is no descent into submenus, and an index past the end gives null without
    // setting an error.
    if (flags & MF_BYPOSITION) return item < items->size() ? &(*items)[item] : nullptr;
    for (MenuItem& candidate : *items) {
        // A popup item is searched into but never matched by id itself; for a menu [File popup
        // [Open id 10]], id 10 finds Open inside File.
        if (candidate.popup && depth < kMaxMenuDepth) {
            if (MenuItem* inner = FindItem(candidate.popup, item, flags, depth + 1)) return inner;
        } else if (!(candidate.flags & MF_SEPARATOR) && candidate.id == item) {
            return &candidate;
        }
    }
    return nullptr;
}

std::vector<MenuItemInfo> Describe(HMENU menu, int depth = 0)
{
    std::vector<MenuItemInfo> out;
    const std::vector<MenuItem>* items = FindMenu(menu);
    if (!items) return out;
    for (const MenuItem& item : *items) {
        MenuItemInfo info{item.flags, item.id, item.text, {}};
        // Submenus below the depth limit come out with an empty popup list.
        if (item.popup && depth < kMaxMenuDepth) info.popup = Describe(item.popup, depth + 1);
        out.push_back(std::move(info));
    }
    return out;
}

// Reads one level of a menu template: items until the one marked MF_END.
bool ParseLevel(const std::uint8_t* data, std::size_t size, std::size_t& at, int depth,
                std::vector<MenuItemInfo>& items)
{
    if (depth > kMaxMenuDepth) return false;
    for (;;) {
        // Every step checks that at most size bytes are consumed, so at never passes size and this
        // subtraction cannot wrap.
        if (size - at < 2) return false;
        MenuItemInfo item;
        // Template words are 16-bit little endian: options, then an id for non-popup items only,
        // then NUL-terminated UTF-16 text.
        const UINT options = static_cast<UINT>(data[at] | (data[at + 1] << 8));
        at += 2;
        if (!(options & MF_POPUP)) {
            if (size - at < 2) return false;
            item.id = static_cast<UINT>(data[at] | (data[at + 1] << 8));
            at += 2;
        }
        for (;;) {
            if (size - at < 2) return false;
            const char16_t c = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
            at += 2;
            if (c == 0) break;
            item.text.push_back(c);
        }
        item.flags = options & (kStateFlags | MF_POPUP);
        // An item that is not a popup, with id 0 and no text, becomes a separator.
        if (!(options & MF_POPUP) && item.id == 0 && item.text.empty()) item.flags |= MF_SEPARATOR;
        // A popup's children follow its text directly, and the recursion leaves at just past them.
        if ((options & MF_POPUP) && !ParseLevel(data, size, at, depth + 1, item.popup)) return false;
        items.push_back(std::move(item));
        // MF_END closes this level; on a popup it is only seen after that popup's own children are
        // parsed.
        if (options & MF_END) return true;
    }
}

}  // namespace

bool ParseMenuTemplate(const void* data, std::size_t size, std::vector<MenuItemInfo>& items)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    items.clear();
    if (!bytes || size < 4) return false;
    const unsigned version = bytes[0] | (bytes[1] << 8);
    // The second header word counts extra header bytes to skip; with 0, items start at byte 4.
    const std::size_t offset = bytes[2] | (bytes[3] << 8);
    // Since size is at least 4 here, comparing against size - 4 cannot wrap.
    if (version != 0 || offset > size - 4) return false;
    std::size_t at = 4 + offset;
    return ParseLevel(bytes, size, at, 0, items);
}

void OnMenu(MenuScript script)
{
    MenuState().scripts.push_back(std::move(script));
}

const std::vector<MenuShown>& MenuLog()
{
    return MenuState().log;
}

// next is left as it is, so handles from before a reset never name a newer menu.
void ResetMenus()
{
    Menus& state = MenuState();
    state.menus.clear();
    state.scripts.clear();
    state.log.clear();
}

}  // namespace vexl::windows

using namespace vexl::windows;

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name)
{
    HRSRC found = FindResourceW(instance, name, RT_MENU);
    if (!found) return nullptr;
    std::vector<MenuItemInfo> items;
    if (!ParseMenuTemplate(LockResource(LoadResource(instance, found)), SizeofResource(instance, found), items)) {
        // A failed FindResourceW returns before this and leaves its own error in place.
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return CreateMenuFrom(items);
}

BOOL DestroyMenu(HMENU menu)
{
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items) return FALSE;
    // The items are moved out before the erase, so the loop never reads a freed map node.
    const std::vector<MenuItem> gone = std::move(*items);
    MenuState().menus.erase(reinterpret_cast<std::uintptr_t>(menu));
    for (const MenuItem& item : gone)
        if (item.popup) DestroyMenu(item.popup);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    return MenuState().menus.count(reinterpret_cast<std::uintptr_t>(menu)) ? TRUE : FALSE;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    MenuItem* item = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return item ? item->popup : nullptr;
}

int GetMenuItemCount(HMENU menu)
{
    const std::vector<MenuItem>* items = FindMenu(menu);
    return items ? static_cast<int>(items->size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    const MenuItem* item = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // A popup item or a missing position gives 0xFFFFFFFF.
    return item && !item->popup ? item->id : static_cast<UINT>(-1);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    const MenuItem* found = FindItem(menu, item, flags);
    if (!found) return static_cast<UINT>(-1);
    if (!found->popup) return found->flags;
    // For a popup, the item count is shifted above the low byte of the flags: 3 items with
    // MF_POPUP (0x10) give 0x310.
    return (static_cast<UINT>(GetMenuItemCount(found->popup)) << 8) | (found->flags & 0xFF);
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int textMax, UINT flags)
{
    const MenuItem* found = FindItem(menu, item, flags);
    if (!found) return 0;
    // With no buffer, the full length is returned, with no room counted for the terminator.
    if (!text || textMax <= 0) return static_cast<int>(found->text.size());
    // One slot is kept for the terminator: with textMax 4 and "Open\tCtrl+O", "Ope" is copied and
    // 3 is returned. The text includes any shortcut after the tab.
    const std::size_t take = std::min(found->text.size(), static_cast<std::size_t>(textMax) - 1);
    found->text.copy(text, take);
    text[take] = 0;
    return static_cast<int>(take);
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    // enable also carries MF_BYPOSITION for the lookup. Only the gray and disabled bits are
    // replaced, and their old value is returned, or -1 if no item matches.
    MenuItem* found = FindItem(menu, item, enable);
    if (!found) return -1;
    const UINT previous = found->flags & (MF_GRAYED | MF_DISABLED);
    found->flags = (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    // As in EnableMenuItem, check both selects the lookup and sets MF_CHECKED; the old bit is
    // returned.
    MenuItem* found = FindItem(menu, item, check);
    if (!found) return static_cast<DWORD>(-1);
    const UINT previous = found->flags & MF_CHECKED;
    found->flags = (found->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

namespace {

// ---- The window of a popup menu ----
// While its script answers, a popup shows as a window owned by the window
// it was tracked for: a row an item, so that a picture of the owner shows it.

constexpr WCHAR kMenuClass[] = u"#32768";
// Pixel sizes: an item row, a separator row, the left margin that holds the check mark, and the
// right margin and label-to-shortcut gap.
constexpr int kMenuRow = 19;
constexpr int kMenuSeparator = 8;
constexpr int kMenuTextLeft = 20;
constexpr int kMenuTextRight = 16;

std::u16string_view LabelOf(const MenuItemInfo& item)
{
    // The label is the text before the first tab, or all of it when there is no tab.
    return std::u16string_view(item.text).substr(0, item.text.find(u'\t'));
}

std::u16string_view ShortcutOf(const MenuItemInfo& item)
{
    const std::size_t tab = item.text.find(u'\t');
    return tab == std::u16string::npos ? std::u16string_view() : std::u16string_view(item.text).substr(tab + 1);
}

bool IsSeparator(const MenuItemInfo& item)
{
    return (item.flags & MF_SEPARATOR) != 0;
}

int TextWidth(HDC dc, std::u16string_view text)
{
    RECT rect{};
    // DT_CALCRECT only measures; nothing is drawn.
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
    return rect.right - rect.left;
}

SIZE MeasureMenu(HWND window, const std::vector<MenuItemInfo>& items)
{
    HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int labels = 0, shortcuts = 0, height = 2;
    for (const MenuItemInfo& item : items) {
        height += IsSeparator(item) ? kMenuSeparator : kMenuRow;
        labels = std::max(labels, TextWidth(dc, LabelOf(item)));
        shortcuts = std::max(shortcuts, TextWidth(dc, ShortcutOf(item)));
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // Widest label 60 and widest shortcut 40 give 20 + 60 + 40 + 16 + 16 = 152; two items and a
    // separator give a height of 2 + 19 + 19 + 8 + 2 = 50.
    return {kMenuTextLeft + labels + (shortcuts > 0 ? shortcuts + kMenuTextRight : 0) + kMenuTextRight, height + 2};
}

void PaintMenu(HWND window, HDC dc, const std::vector<MenuItemInfo>& items)
{
    RECT client{};
    GetClientRect(window, &client);
    FillWindowRectColor(dc, client, COLOR_MENU);
    // Starts at the same 2-pixel inset that MeasureMenu counts.
    int top = 2;
    for (const MenuItemInfo& item : items) {
        if (IsSeparator(item)) {
            // An etched line across the middle of the separator row: shadow above, highlight
            // below.
            const int middle = top + kMenuSeparator / 2 - 1;
            FillWindowRectColor(dc, {2, middle, client.right - 2, middle + 1}, COLOR_BTNSHADOW);
            FillWindowRectColor(dc, {2, middle + 1, client.right - 2, middle + 2}, COLOR_BTNHIGHLIGHT);
            top += kMenuSeparator;
            continue;
        }
        const int colour = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0 ? COLOR_GRAYTEXT : COLOR_MENUTEXT;
        const RECT row{kMenuTextLeft, top, client.right - kMenuTextRight, top + kMenuRow};
        DrawWindowText(dc, window, std::u16string(LabelOf(item)), row, DT_LEFT | DT_VCENTER | DT_SINGLELINE, colour);
        DrawWindowText(dc, window, std::u16string(ShortcutOf(item)), row, DT_RIGHT | DT_VCENTER | DT_SINGLELINE,
                       colour);
        if ((item.flags & MF_CHECKED) != 0) {
            // A check mark: a short stroke down and a long one up.
            const int x = 6, y = top + kMenuRow / 2;
            for (int i = 0; i < 3; ++i) FillWindowRectColor(dc, {x + i, y - 1 + i, x + i + 1, y + 2 + i}, colour);
            for (int i = 0; i < 5; ++i) FillWindowRectColor(dc, {x + 3 + i, y + 1 - i, x + 4 + i, y + 4 - i}, colour);
        }
        // Items with submenus get an arrow, whether marked MF_POPUP or just holding children.
        if ((item.flags & MF_POPUP) != 0 || !item.popup.empty()) {
            const int x = client.right - 10, y = top + kMenuRow / 2;
            // A right-pointing triangle: columns of 7, 5, 3 and 1 pixels.
            for (int i = 0; i < 4; ++i) FillWindowRectColor(dc, {x + i, y - 3 + i, x + i + 1, y + 4 - i}, colour);
        }
        top += kMenuRow;
    }
}

LRESULT MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    // The pointer that ShowMenuWindow stores; until then it is null and paint draws no items.
    const auto* items = reinterpret_cast<const std::vector<MenuItemInfo>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return PaintWith(window, [&](HDC dc) {
        if (items != nullptr) PaintMenu(window, dc, *items);
    });
}

// Shows the menu's window at the point, placed as the flags align it; the
// caller destroys it.
HWND ShowMenuWindow(const MenuShown& shown)
{
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    // The class is registered on first use only.
    if (!GetClassInfoExW(nullptr, kMenuClass, &known)) {
        WNDCLASSW menuClass{};
        menuClass.style = CS_SAVEBITS;
        menuClass.lpfnWndProc = MenuWindowProc;
        menuClass.lpszClassName = kMenuClass;
        RegisterClassW(&menuClass);
    }
    // Created at 1 by 1 because measuring needs the window's DC; it is sized after.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kMenuClass, u"", WS_POPUP | WS_BORDER, shown.x, shown.y, 1, 1,
                                  shown.owner, nullptr, nullptr, nullptr);
    if (window == nullptr) return nullptr;
    // Set before showing, so the first paint already finds the items.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shown.items));
    const SIZE size = MeasureMenu(window, shown.items);
    int x = shown.x, y = shown.y;
    // With x 100 and width 152, TPM_RIGHTALIGN puts the left edge at -52 and TPM_CENTERALIGN at
    // 24.
    if ((shown.flags & TPM_RIGHTALIGN) != 0) x -= size.cx;
    else if ((shown.flags & TPM_CENTERALIGN) != 0) x -= size.cx / 2;
    if ((shown.flags & TPM_BOTTOMALIGN) != 0) y -= size.cy;
    else if ((shown.flags & TPM_VCENTERALIGN) != 0) y -= size.cy / 2;
    SetWindowPos(window, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window, SW_SHOWNA);
    // Paints at once, so the owner's picture taken by the script shows the menu.
    UpdateWindow(window);
    return window;
}

// Shows the popup to the script; the id chosen, or 0.
UINT TrackMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    Menus& state = MenuState();
    // A bad menu or owner returns 0 with nothing logged.
    if (!FindMenu(menu) || !IsWindow(owner)) return 0;
    MenuShown shown{owner, x, y, flags, Describe(menu), 0};
    // With no script queued, the tracking is logged with 0 chosen and a failure is reported.
    if (state.scripts.empty()) {
        state.log.push_back(shown);
        ReportFailure("a popup menu nobody answers, with " + std::to_string(shown.items.size()) + " items");
        return 0;
    }
    // Popped before the script runs, so a popup tracked from inside the script takes the next
    // script.
    const MenuScript script = std::move(state.scripts.front());
    state.scripts.pop_front();
    shown.window = ShowMenuWindow(shown);
    const UINT chosen = script(shown);
    // Destroyed before shown is moved into the log, since the window's user data points at
    // shown.items.
    if (shown.window != nullptr && IsWindow(shown.window)) DestroyWindow(shown.window);
    shown.window = nullptr;
    if (chosen != 0) {
        // The choice is checked by command against the live menu, submenus included.
        const MenuItem* item = FindItem(menu, chosen, MF_BYCOMMAND);
        if (item == nullptr || (item->flags & (MF_GRAYED | MF_DISABLED)) || item->popup) {
            // A rejected choice is logged with 0 chosen.
            state.log.push_back(shown);
            ReportFailure("the menu script chose item " + std::to_string(chosen) +
                          (item == nullptr ? ", which the menu does not have" : ", which cannot be chosen"));
            return 0;
        }
    }
    shown.chosen = chosen;
    state.log.push_back(std::move(shown));
    return chosen;
}

}  // namespace

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    const UINT chosen = TrackMenu(menu, flags, x, y, owner);
    // With TPM_RETURNCMD the id is returned as is, and no WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen == 0) return FALSE;
    // Posted, not sent, so the owner handles it after this returns.
    if (!(flags & TPM_NONOTIFY)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS)
{
    // The TPMPARAMS are ignored, as TrackPopupMenu ignores its rectangle.
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}
