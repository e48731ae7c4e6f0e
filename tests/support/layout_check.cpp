// The layout check of a page or dialog as a person sees it (see
// layout_check.h).
#include "support/layout_check.h"

#include "common/core/context.h"
#include "platform/commctrl.h"
#include "platform/gdi_surface.h"
#include "platform/property_sheets.h"
#include "platform/spooler_driver.h"
#include "ui/pages/choice_rows.h"
#include "ui/services/controls.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

// The lists whose rows all belong on the page: the page order and the
// binding of the layout page and the installed options of the options page.
const std::set<int> kListsShownInFull = {2085, 2087, 2164};

// Names the package keeps only as stand-ins for the text a person should
// read: a numbered function or module text.
const std::u16string kPlaceholderStarts[] = {u"Special function ", u"Sonderfunktion ", u"Module text ",
                                             u"Modultext "};

// Known faults of other pages, each left to the change that mends it: the
// page and the control, or 0 for every control of the page.
struct KnownFault {
    int page;
    int control;
    const char* kind;  // "placeholder", "empty list" or "nothing chosen"
};
constexpr KnownFault kKnownFaults[] = {
    // The finishing page's punch type: this check turns punching on, which
    // a person cannot on a model without punch types (the page hides it).
    {1004, 2102, "empty list"},
    // The paper source of a stored custom size that holds none yet.
    {1017, 2217, "nothing chosen"},
};

// The preset choices of the pages: a printer that keeps no stored preset
// (the package's presets come with its install) offers none there, and a
// choice names no preset while the settings are none of the presets'.
const std::set<int> kPresetChoices = {2001, 2036, 2078, 2095, 2109, 2139, 2713, 2921, 3112};

bool IsKnownFault(int page, int control, const char* kind)
{
    for (const KnownFault& known : kKnownFaults)
        if (known.page == page && (known.control == 0 || known.control == control) && std::string(known.kind) == kind)
            return true;
    return false;
}

// The headings of a list's columns: each stands just over its list, within
// the list's width, so that it names what lies under it.
struct ListHeading {
    int heading;
    int list;
};
constexpr ListHeading kListHeadings[] = {{2380, 2385}, {2382, 2385}, {2289, 2385}, {2290, 2385}, {2804, 2800},
                                         {2805, 2800}, {2806, 2800}, {2807, 2800}, {2808, 2800}};
constexpr int kHeadingGap = 4;

// Room a control keeps beside its text: a push button's frame and a margin
// of 6 on each side, a check box's mark and gap, a group box's caption inset
// and gap.
constexpr int kPushPadding = 2 * (2 + 6);
constexpr int kMarkRoom = 17;
constexpr int kGroupRoom = 18;
constexpr int kColumnPadding = 12;
// A combo's field: its drop button at the right and the text's inset.
constexpr int kComboButtonRoom = 17 + 2;
// A list's row: the text's inset at the left.
constexpr int kRowInset = 2;

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::u16string ClassName(HWND window)
{
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    std::u16string out(name);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

std::u16string TextOf(HWND window)
{
    WCHAR text[512] = {};
    GetWindowTextW(window, text, 512);
    // A prefix mark is not drawn; "&&" draws one "&".
    std::u16string out;
    for (const WCHAR* at = text; *at != 0; ++at) {
        if (*at == u'&' && at[1] != 0) ++at;
        out += *at;
    }
    return out;
}

// The text's size in the window's font, as the window layer measures it.
SIZE TextExtent(HWND window, const std::u16string& text, UINT wrapWidth = 0)
{
    HDC dc = GetDC(window);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    const HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    if (wrapWidth == 0) {
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    } else {
        RECT area{0, 0, static_cast<LONG>(wrapWidth), 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        size = {area.right, area.bottom};
    }
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

RECT RectIn(HWND page, HWND control)
{
    RECT area{};
    GetWindowRect(control, &area);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A static without text, frame or picture shows nothing (the pages keep
// such statics as marks of where something goes): it covers nothing.
bool ShowsNothing(HWND control)
{
    if (ClassName(control) != u"static") return false;
    const LONG_PTR kind = GetWindowLongPtrW(control, GWL_STYLE) & SS_TYPEMASK;
    return (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_LEFTNOWORDWRAP) &&
           TextOf(control).empty() && (GetWindowLongPtrW(control, GWL_STYLE) & WS_BORDER) == 0;
}

// A control that holds others: a group box or a tab control.
bool IsContainer(HWND control)
{
    const std::u16string name = ClassName(control);
    if (name == u"systabcontrol32") return true;
    return name == u"button" && (GetWindowLongPtrW(control, GWL_STYLE) & 0x0F) == BS_GROUPBOX;
}

std::string Describe(HWND control)
{
    return std::to_string(GetDlgCtrlID(control)) + " \"" + Narrow(TextOf(control)) + "\"";
}

// A row of a list whose text is wider than the room the list gives it.
void AddRowFault(HWND control, const std::u16string& text, LONG needs, LONG room, std::vector<LayoutFault>& faults)
{
    faults.push_back({"list " + Describe(control) + ": its row \"" + Narrow(text) + "\" needs " + std::to_string(needs) +
                      " px, has " + std::to_string(room)});
}

// Where a list draws the texts of its rows: from the left edge on, on one
// line or wrapped into lines within a height.
struct RowTextPlace {
    LONG left = 0;
    bool wraps = false;
    LONG height = 0;
};

// Where the list drew the text of its rows: the leftmost start of a text it
// drew that is one of its rows (none when it drew none of them).
std::optional<RowTextPlace> DrawnTextPlace(HWND list, const std::vector<std::u16string>& rows)
{
    std::optional<RowTextPlace> place;
    for (const gdi::TextOp& op : gdi::TextLog()) {
        if (op.window != list || op.text.empty() || std::find(rows.begin(), rows.end(), op.text) == rows.end())
            continue;
        const bool drawText = op.call == gdi::TextCall::drawText;
        if (drawText && (op.flags & DT_CALCRECT) != 0) continue;
        const LONG x = drawText ? op.rect.left : op.origin.x;
        const RowTextPlace here{x, drawText && (op.flags & (DT_WORDBREAK | DT_SINGLELINE)) == DT_WORDBREAK,
                                op.rect.bottom - op.rect.top};
        // A row of one line may stand centred lower in its row: the row's
        // whole height is the tallest area a text was given.
        if (!place || x < place->left)
            place = here;
        else if (x == place->left)
            place->height = std::max(place->height, here.height);
    }
    return place;
}

// Each row's text fits between where the list draws its texts and the right
// edge of a row: on its line, or in the lines it wraps into.
void CheckRowTexts(HWND control, const std::vector<std::u16string>& rows, const RowTextPlace& place, LONG rowRight,
                   std::vector<LayoutFault>& faults)
{
    const LONG room = rowRight - place.left;
    for (const std::u16string& text : rows) {
        if (text.empty()) continue;
        if (!place.wraps) {
            const LONG needs = TextExtent(control, text).cx;
            if (needs > room) AddRowFault(control, text, needs, room, faults);
            continue;
        }
        const SIZE wrapped = TextExtent(control, text, static_cast<UINT>(std::max<LONG>(1, room)));
        if (wrapped.cx > room || wrapped.cy > place.height)
            faults.push_back({"list " + Describe(control) + ": its row \"" + Narrow(text) + "\" needs " +
                              std::to_string(wrapped.cx) + " x " + std::to_string(wrapped.cy) + " px, has " +
                              std::to_string(room) + " x " + std::to_string(place.height)});
    }
}

// The rows of a list box: each fits the width of a row (left of the scroll
// bar when it shows) from where the list draws its texts: beside the row's
// inset, or where the owner of an owner-drawn list drew them (after a row's
// picture).
void CheckListBoxRows(HWND control, std::vector<LayoutFault>& faults)
{
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    const bool ownerDrawn = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    if (ownerDrawn && (style & LBS_HASSTRINGS) == 0) return;
    const int count = static_cast<int>(SendMessageW(control, LB_GETCOUNT, 0, 0));
    const int top = static_cast<int>(SendMessageW(control, LB_GETTOPINDEX, 0, 0));
    RECT row{};
    if (count <= 0 || SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(top), reinterpret_cast<LPARAM>(&row)) ==
                          LB_ERR)
        return;
    std::vector<std::u16string> rows;
    for (int i = 0; i < count; ++i) {
        WCHAR text[256] = {};
        if (SendMessageW(control, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= 256) continue;
        SendMessageW(control, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        rows.push_back(text);
    }
    const std::optional<RowTextPlace> drawn =
        ownerDrawn ? DrawnTextPlace(control, rows) : RowTextPlace{row.left + kRowInset, false, 0};
    if (drawn) CheckRowTexts(control, rows, *drawn, row.right, faults);
}

// The cells of a report list: each text fits its column beside the cell's
// inset, and no column reaches past the list's right edge. An owner-drawn
// list's first column is checked from where its owner drew the texts.
void CheckListViewRows(HWND control, std::vector<LayoutFault>& faults)
{
    const bool ownerDrawn = (GetWindowLongPtrW(control, GWL_STYLE) & LVS_OWNERDRAWFIXED) != 0;
    RECT client{};
    GetClientRect(control, &client);
    const int count = static_cast<int>(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0));
    LONG left = 0;
    for (int column = 0; column < 32; ++column) {
        LVCOLUMNW info{};
        info.mask = LVCF_WIDTH;
        if (SendMessageW(control, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info)) == 0)
            break;
        std::vector<std::u16string> rows;
        for (int i = 0; i < count; ++i) {
            WCHAR text[256] = {};
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = 256;
            SendMessageW(control, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            rows.push_back(text);
        }
        const LONG right = std::min<LONG>(left + info.cx, client.right);
        if (!ownerDrawn) {
            CheckRowTexts(control, rows, RowTextPlace{left + kRowInset, false, 0}, right, faults);
        } else if (column == 0) {
            if (const std::optional<RowTextPlace> drawn = DrawnTextPlace(control, rows))
                CheckRowTexts(control, rows, *drawn, right, faults);
        }
        left += info.cx;
    }
}

// The faults of a text that must fit its control.
void CheckTexts(HWND control, std::vector<LayoutFault>& faults)
{
    const std::u16string name = ClassName(control);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    RECT client{};
    GetClientRect(control, &client);
    const auto tooWide = [&](const std::u16string& text, LONG room, const char* what) {
        if (text.empty()) return;
        const SIZE size = TextExtent(control, text);
        if (size.cx > room)
            faults.push_back({std::string(what) + " " + Describe(control) + " needs " + std::to_string(size.cx) +
                              " px, has " + std::to_string(room)});
    };
    if (name == u"static") {
        const LONG_PTR kind = style & SS_TYPEMASK;
        if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT && kind != SS_LEFTNOWORDWRAP) return;
        const std::u16string text = TextOf(control);
        if (text.empty()) return;
        if (kind == SS_LEFTNOWORDWRAP) {
            tooWide(text, client.right, "text");
            return;
        }
        // A wrapping text: each word fits the width and the lines its height.
        const SIZE wrapped = TextExtent(control, text, static_cast<UINT>(std::max<LONG>(1, client.right)));
        if (wrapped.cx > client.right || wrapped.cy > client.bottom)
            faults.push_back({"text " + Describe(control) + " needs " + std::to_string(wrapped.cx) + " x " +
                              std::to_string(wrapped.cy) + " px, has " + std::to_string(client.right) + " x " +
                              std::to_string(client.bottom)});
    } else if (name == u"button") {
        const LONG_PTR kind = style & 0x0F;
        const std::u16string text = TextOf(control);
        if (kind == BS_GROUPBOX) {
            tooWide(text, client.right - kGroupRoom, "group caption");
        } else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                   kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE) {
            tooWide(text, client.right - kMarkRoom, "check box");
        } else {
            tooWide(text, client.right - kPushPadding, "button");
        }
    } else if (name == u"systabcontrol32") {
        const int count = static_cast<int>(SendMessageW(control, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[128] = {};
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = 128;
            SendMessageW(control, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            RECT tab{};
            SendMessageW(control, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
            tooWide(text, tab.right - tab.left - kColumnPadding, "tab");
        }
    } else if (name == u"combobox") {
        // The field is wide enough for the longest of its rows.
        const int count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
        std::u16string longest;
        LONG widest = 0;
        for (int i = 0; i < count; ++i) {
            WCHAR text[256] = {};
            if (SendMessageW(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= 256) continue;
            if (SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)) <= 0)
                continue;
            const LONG width = TextExtent(control, text).cx;
            if (width > widest) {
                widest = width;
                longest = text;
            }
        }
        const LONG room = client.right - kComboButtonRoom;
        if (widest > room)
            faults.push_back({"combo " + Describe(control) + ": its row \"" + Narrow(longest) + "\" needs " +
                              std::to_string(widest) + " px, has " + std::to_string(room)});
    } else if (name == u"listbox") {
        CheckListBoxRows(control, faults);
    } else if (name == u"syslistview32") {
        CheckListViewRows(control, faults);
        for (int column = 0; column < 32; ++column) {
            WCHAR text[128] = {};
            LVCOLUMNW info{};
            info.mask = LVCF_TEXT | LVCF_WIDTH;
            info.pszText = text;
            info.cchTextMax = 128;
            if (SendMessageW(control, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info)) ==
                0)
                break;
            tooWide(text, info.cx - kColumnPadding, "list header");
        }
    }
}

// The faults of a list: no whole row, or not all the rows of a list shown in full.
void CheckRows(HWND control, std::vector<LayoutFault>& faults)
{
    const std::u16string name = ClassName(control);
    RECT client{};
    GetClientRect(control, &client);
    int rowHeight = 0, rows = 0, room = client.bottom;
    if (name == u"listbox") {
        rowHeight = static_cast<int>(SendMessageW(control, LB_GETITEMHEIGHT, 0, 0));
        rows = static_cast<int>(SendMessageW(control, LB_GETCOUNT, 0, 0));
        if ((GetWindowLongPtrW(control, GWL_STYLE) & LBS_MULTICOLUMN) != 0) rows = std::min(rows, 1);
    } else if (name == u"syslistview32") {
        rows = static_cast<int>(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0));
        RECT row{};
        row.left = LVIR_BOUNDS;
        if (rows > 0 && SendMessageW(control, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)) != 0) {
            rowHeight = row.bottom - row.top;
            room = client.bottom - row.top;
        }
    } else {
        return;
    }
    if (rowHeight <= 0) return;
    const int shown = room / rowHeight;
    if (shown < 1)
        faults.push_back({"list " + Describe(control) + " shows no whole row of " + std::to_string(rowHeight) +
                          " px in " + std::to_string(room)});
    else if (kListsShownInFull.count(GetDlgCtrlID(control)) != 0 && shown < rows)
        faults.push_back({"list " + Describe(control) + " shows " + std::to_string(shown) + " of its " +
                          std::to_string(rows) + " rows"});
}

// The faults of the page's list headings: one that stands elsewhere than
// just over its list heads nothing.
void CheckHeadings(HWND page, std::vector<LayoutFault>& faults)
{
    for (const ListHeading& row : kListHeadings) {
        const HWND heading = GetDlgItem(page, row.heading);
        if (heading == nullptr || (GetWindowLongPtrW(heading, GWL_STYLE) & WS_VISIBLE) == 0) continue;
        const HWND list = GetDlgItem(page, row.list);
        const RECT over = RectIn(page, heading);
        const RECT under = list != nullptr ? RectIn(page, list) : RECT{};
        const bool heads = list != nullptr && (GetWindowLongPtrW(list, GWL_STYLE) & WS_VISIBLE) != 0 &&
                           over.bottom <= under.top && over.bottom >= under.top - kHeadingGap &&
                           over.left >= under.left && over.right <= under.right;
        if (!heads) faults.push_back({"heading " + Describe(heading) + " stands over no list"});
    }
}

DriverContext* g_rowNames = nullptr;

std::u16string DrawnRowName(HWND list, int row)
{
    if (g_rowNames == nullptr) return {};
    const auto option = static_cast<std::uint32_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    return option != 0 ? ui::LoadUiText(g_rowNames, ui::MapOptionToStringId(option)) : std::u16string();
}

// The rows a list or combo offers, as a person reads them.
std::vector<std::u16string> RowTexts(HWND control)
{
    const std::u16string name = ClassName(control);
    std::vector<std::u16string> rows;
    if (name == u"combobox" || name == u"listbox") {
        const bool combo = name == u"combobox";
        const int count = static_cast<int>(SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[256] = {};
            const UINT lengthMessage = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
            if (SendMessageW(control, lengthMessage, static_cast<WPARAM>(i), 0) >= 256) continue;
            SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            rows.emplace_back(text[0] != 0 || combo ? std::u16string(text) : DrawnRowName(control, i));
        }
    } else if (name == u"syslistview32") {
        const int count = static_cast<int>(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[256] = {};
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = text;
            item.cchTextMax = 256;
            SendMessageW(control, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            rows.emplace_back(text);
        }
    }
    return rows;
}

// The faults of what a control offers: a placeholder for a name, a list a
// person can open that offers nothing, or a drop-down choice with rows and
// none of them chosen.
void CheckOffers(int pageId, HWND control, std::vector<LayoutFault>& faults)
{
    const int id = GetDlgCtrlID(control);
    std::vector<std::u16string> texts = RowTexts(control);
    texts.push_back(TextOf(control));
    for (const std::u16string& text : texts) {
        for (const std::u16string& start : kPlaceholderStarts) {
            if (text.rfind(start, 0) != 0 || IsKnownFault(pageId, id, "placeholder")) continue;
            faults.push_back({"control " + Describe(control) + " shows the placeholder \"" + Narrow(text) + "\""});
        }
    }
    // A drop-down choice, or a list of pictured options; the lists of a
    // page's own records (files, presets, chapters) may well be empty.
    const bool combo = ClassName(control) == u"combobox";
    const bool optionList =
        ClassName(control) == u"listbox" && (GetWindowLongPtrW(control, GWL_STYLE) & LBS_OWNERDRAWFIXED) != 0;
    if (!(combo || optionList) || IsWindowEnabled(control) == FALSE) return;
    const std::size_t rows = texts.size() - 1;
    if (rows == 0 && !IsKnownFault(pageId, id, "empty list") && kPresetChoices.count(id) == 0)
        faults.push_back({"choice " + Describe(control) + " offers nothing"});
    if (!combo) return;
    // A preset choice names no preset while the settings are none of them.
    if (rows > 0 && SendMessageW(control, CB_GETCURSEL, 0, 0) < 0 &&
        !IsKnownFault(pageId, id, "nothing chosen") && kPresetChoices.count(id) == 0)
        faults.push_back({"choice " + Describe(control) + " shows none of its " + std::to_string(rows) + " rows"});
}

}  // namespace

std::vector<LayoutFault> LayoutFaults(HWND page, int pageId)
{
    std::vector<LayoutFault> faults;
    RECT area{};
    GetClientRect(page, &area);
    std::vector<HWND> shown;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
        const RECT rect = RectIn(page, child);
        if (rect.right <= rect.left || rect.bottom <= rect.top) continue;
        // A lock marker is judged by its own rule (CheckMarkerSeenWhole).
        const bool marker = GetDlgCtrlID(child) == 0 && GetWindowLongPtrW(child, GWLP_USERDATA) != 0;
        if (!ShowsNothing(child) && !marker) shown.push_back(child);
        if (!Inside(rect, area))
            faults.push_back({"control " + Describe(child) + " leaves the page"});
        CheckTexts(child, faults);
        CheckRows(child, faults);
        if (pageId != 0) CheckOffers(pageId, child, faults);
    }
    CheckHeadings(page, faults);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const RECT a = RectIn(page, shown[i]);
            const RECT b = RectIn(page, shown[j]);
            if (!Overlap(a, b)) continue;
            const auto holds = [](HWND outer, const RECT& outerRect, const RECT& inner) {
                if (!IsContainer(outer) || !Inside(inner, outerRect)) return false;
                // Inside a group box, below the line of its caption.
                const std::u16string caption = ClassName(outer) == u"button" ? TextOf(outer) : std::u16string();
                return caption.empty() || inner.top >= outerRect.top + TextExtent(outer, caption).cy;
            };
            if (holds(shown[i], a, b) || holds(shown[j], b, a)) continue;
            faults.push_back({"controls " + Describe(shown[i]) + " and " + Describe(shown[j]) + " overlap"});
        }
    }
    return faults;
}
// The faults of a sheet's tab strip: a tab not whole inside the tab control
// above its display area, two tabs over one another, no tab chosen, or the
// chosen tab in a row away from the page.
void CheckTabStrip(HWND frame, std::vector<LayoutFault>& faults)
{
    const HWND tabs = GetDlgItem(frame, IDD_PROPSHEET_TAB);
    RECT strip{};
    GetClientRect(tabs, &strip);
    RECT area = strip;
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    strip.bottom = area.top;
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    std::vector<RECT> rects(static_cast<std::size_t>(count));
    const auto describe = [&](int i) {
        WCHAR text[128] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        return "tab " + std::to_string(i) + " \"" + Narrow(text) + "\"";
    };
    for (int i = 0; i < count; ++i) {
        RECT& rect = rects[static_cast<std::size_t>(i)];
        SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect));
        if (!Inside(rect, strip) || rect.right <= rect.left) faults.push_back({describe(i) + " is not whole in its strip"});
        for (int j = 0; j < i; ++j)
            if (Overlap(rect, rects[static_cast<std::size_t>(j)]))
                faults.push_back({describe(j) + " and " + describe(i) + " overlap"});
    }
    const int chosen = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    if (chosen < 0 || chosen >= count) {
        faults.push_back({"no tab is chosen"});
        return;
    }
    for (const RECT& rect : rects)
        if (rect.bottom > rects[static_cast<std::size_t>(chosen)].bottom)
            faults.push_back({"the chosen " + describe(chosen) + " stands in a row away from the page"});
}

// The trays the printer offers, as DeviceCapabilitiesW names them.
std::vector<std::u16string> BinNames(const std::u16string& printer)
{
    const int count = DeviceCapabilitiesW(printer.c_str(), nullptr, DC_BINNAMES, nullptr, nullptr);
    std::vector<WCHAR> slots(static_cast<std::size_t>(std::max(count, 0)) * 24 + 1, 0);
    DeviceCapabilitiesW(printer.c_str(), nullptr, DC_BINNAMES, slots.data(), nullptr);
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(slots.data() + i * 24);
    return names;
}

namespace {

// The tray a text names at its start ("Tray 2: A4", "Fach 3"), or nothing.
std::u16string TrayNamed(const std::u16string& text)
{
    for (const std::u16string word : {u"Tray ", u"Fach "}) {
        if (text.rfind(word, 0) != 0) continue;
        std::size_t end = word.size();
        while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
        if (end > word.size()) return text.substr(0, end);
    }
    return {};
}

}  // namespace

// The faults of the trays a page names: a label, a row or a choice that
// names a tray the printer does not offer.
void CheckTrayNames(HWND page, const std::vector<std::u16string>& bins, std::vector<LayoutFault>& faults)
{
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
        std::vector<std::u16string> texts = RowTexts(child);
        texts.push_back(TextOf(child));
        for (const std::u16string& text : texts) {
            const std::u16string tray = TrayNamed(text);
            if (tray.empty() || std::find(bins.begin(), bins.end(), tray) != bins.end()) continue;
            faults.push_back({"control " + Describe(child) + " names " + Narrow(tray) + ", which the printer does not offer"});
        }
    }
}

// The lock markers of a page: its children without a control id that carry
// the page item of the control they mark.
std::vector<HWND> LockMarkers(HWND page)
{
    std::vector<HWND> markers;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgCtrlID(child) == 0 && GetWindowLongPtrW(child, GWLP_USERDATA) != 0) markers.push_back(child);
    return markers;
}

namespace {

// What a control shows of its area: a one-line label left-aligned in its
// field only its text.
RECT ShownArea(HWND frame, HWND control)
{
    RECT area = RectIn(frame, control);
    const LONG_PTR kind = GetWindowLongPtrW(control, GWL_STYLE) & SS_TYPEMASK;
    if (ClassName(control) != u"static" || (kind != SS_LEFT && kind != SS_LEFTNOWORDWRAP)) return area;
    const SIZE text = TextExtent(control, TextOf(control));
    if (text.cy <= area.bottom - area.top) area.right = std::min(area.right, area.left + text.cx);
    return area;
}

}  // namespace

// The faults of a lock marker: hidden, outside the part of the page the
// sheet shows, or over or under another control, so that a person sees
// either not all of the marker or not all of the control.
void CheckMarkerSeenWhole(HWND frame, HWND page, HWND marker, std::vector<LayoutFault>& faults)
{
    const RECT spot = RectIn(frame, marker);
    RECT shown{};
    GetClientRect(page, &shown);
    MapWindowPoints(page, frame, reinterpret_cast<POINT*>(&shown), 2);
    RECT frameArea{};
    GetClientRect(frame, &frameArea);
    IntersectRect(&shown, &shown, &frameArea);
    const auto* marked = reinterpret_cast<const PageItem*>(GetWindowLongPtrW(marker, GWLP_USERDATA));
    const std::string which = "the marker of " + std::to_string(marked->controlId);
    if (!IsWindowVisible(marker)) faults.push_back({which + " is hidden"});
    if (!Inside(spot, shown)) faults.push_back({which + " is not whole in the page"});
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == marker || !IsWindowVisible(child) || ShowsNothing(child) || IsContainer(child)) continue;
        if (Overlap(ShownArea(frame, child), spot)) faults.push_back({which + " lies over control " + Describe(child)});
    }
}

void NameDrawnRowsBy(DriverContext* context)
{
    g_rowNames = context;
}

}  // namespace vexl::test
