// Every page and dialog of the package as a person sees it, in both
// languages: a sheet's page at the sheet's page size (that of its largest
// page), a dialog at its own.
// No control lies outside its page or over another, every list shows a
// whole row and the lists a page shows in full show all their rows, and no
// text is wider than its control as the window layer measures it (a push
// button keeps a margin beside its caption, a list's rows fit its width),
// and the headings of a list
// stand just over it. Each page
// is written as a picture (layout-<language>-<page>.png).
//
// The property sheets as a person opens them on a machine of each language,
// on a printer added through the spooler with the package installed as its
// setup installs it there (the document sheet, the device sheet and their
// sub-sheets): every tab
// lies whole inside its tab control, apart from the others, the chosen one
// in the row next to the page, and a click on each tab shows its page; the
// sheet's own controls and each page it shows keep the rules above
// (sheet-<language>-<sheet>-<page>.png).
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/languages.h"
#include "common/storage/resources.h"
#include "platform/commctrl.h"
#include "platform/gdi_surface.h"
#include "platform/printui.h"
#include "platform/property_sheets.h"
#include "platform/spooler_driver.h"
#include "platform/windows_host.h"
#include "added_printer_sheet.h"
#include "support/page_fixture.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/file_dialogs.h"
#include "ui/pages/page_fixups.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

// The lists whose rows all belong on the page: the page order and the
// binding of the layout page and the installed options of the options page.
const std::set<int> kListsShownInFull = {2085, 2087, 2164};

// Combos whose field is still narrower than their longest row: the print
// type of the basic page beside its pictures.
const std::set<int> kCombosLeftNarrow = {2041};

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

// The preset choices of the pages: the printers of these checks keep no
// stored preset (the package's presets come with its install), so they
// offer nothing here.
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
constexpr ListHeading kListHeadings[] = {{2380, 2385}, {2382, 2385}, {2289, 2385}, {2290, 2385}};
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

struct Fault {
    std::string text;
};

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
void AddRowFault(HWND control, const std::u16string& text, LONG needs, LONG room, std::vector<Fault>& faults)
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
                   std::vector<Fault>& faults)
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
void CheckListBoxRows(HWND control, std::vector<Fault>& faults)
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
void CheckListViewRows(HWND control, std::vector<Fault>& faults)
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
void CheckTexts(HWND control, std::vector<Fault>& faults)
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
        if (widest > room && kCombosLeftNarrow.count(GetDlgCtrlID(control)) == 0)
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
void CheckRows(HWND control, std::vector<Fault>& faults)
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
void CheckHeadings(HWND page, std::vector<Fault>& faults)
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

// The context whose UI strings name the rows of the lists that draw their
// option's name without keeping it as the row's text (the check lists).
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
void CheckOffers(int pageId, HWND control, std::vector<Fault>& faults)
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
    if (rows > 0 && SendMessageW(control, CB_GETCURSEL, 0, 0) < 0 &&
        !IsKnownFault(pageId, id, "nothing chosen"))
        faults.push_back({"choice " + Describe(control) + " shows none of its " + std::to_string(rows) + " rows"});
}

std::vector<Fault> LayoutFaults(HWND page, int pageId = 0)
{
    std::vector<Fault> faults;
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

// The language of the machine a check's printer is installed on.
UiLanguage LanguageOf(const std::string& code)
{
    return code == "gm" ? UiLanguage::GM : UiLanguage::US;
}

class PageLayoutCheckTest : public PageTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The pages are those of a printer added through the spooler on a
    // machine of the check's language, so that it initialises as an install
    // of that language: its settings, lists and resource library are the
    // install's own.
    void SetUp() override
    {
        PageTest::SetUp();
        const UiLanguage language = LanguageOf(GetParam());
        if (language != UiLanguage::US) UseMachineOfLanguage(language);
        InstallPackageFiles(language);
        ASSERT_TRUE(AddPackageDriver(language));
        added_ = AddPackagePrinter(u"Office");
        ASSERT_NE(added_, nullptr);
        ReleaseDriverContext(context_, kReleaseDestroy);
        context_ = CreateDriverContext(added_, added_, nullptr, kCallerPropertySheet);
        ASSERT_NE(context_, nullptr);
        ASSERT_EQ(GetItemValue(context_, rdmLanguageID),
                  LanguageIdFromFileName(PackageLanguageOf(language).helpFile, context_));
        ASSERT_NE(LoadUiResourceLibrary(context_), nullptr);
        ui::FixUpLoadedItems(context_);
        ui_.answerMessageBoxesByDefault(true);
        g_rowNames = context_;
        // The switches on, so that the controls they show are looked at too.
        for (const std::uint16_t item : {rdmFuncSelectNup, rdmFuncSelectDuplex, rdmFuncSelectWaterMark,
                                         rdmFuncSelectStaple, rdmFuncSelectPunch, rdmFuncSelectFold})
            SetItemValue(context_, item, 1);
    }
    void TearDown() override
    {
        g_rowNames = nullptr;
        PageTest::TearDown();
        if (added_ != nullptr) ClosePrinter(added_);
    }

    HANDLE added_ = nullptr;
};

// Every page of the package's page table but the file dialogs, which are
// parts of the system's open and save dialogs.
TEST_P(PageLayoutCheckTest, EveryPageFitsAndShowsItsTexts)
{
    const PageTable* table = context_->pageTable;
    ASSERT_NE(table, nullptr);
    std::map<int, std::vector<Fault>> faultsByPage;
    constexpr std::uint32_t kSheets = kSheetDocument | kSheetDevice | kSheetGroupEdit | kSheetGroupOwn;
    // A sheet's page is as large as the largest page of the sheet and at
    // least the usual page size, as the property sheet makes it.
    const auto templateSize = [this](WORD pageId) {
        windows::DialogTemplate dialog;
        const HMODULE library = LoadUiResourceLibrary(context_);
        HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(pageId), MAKEINTRESOURCEW(5));
        if (found == nullptr ||
            !windows::ParseDialogTemplate(LockResource(LoadResource(library, found)), SizeofResource(library, found),
                                          dialog))
            return SIZE{};
        return SIZE{dialog.cx, dialog.cy};
    };
    const auto sheetPageSize = [&](std::uint32_t mask) {
        SIZE size = kSheetPageSize;
        for (int j = 0; j < table->count; ++j) {
            if ((table->pages[j].sheetMask & mask & kSheets) == 0) continue;
            const SIZE other = templateSize(static_cast<WORD>(table->pages[j].pageId));
            size = {std::max(size.cx, other.cx), std::max(size.cy, other.cy)};
        }
        return size;
    };
    for (int i = 0; i < table->count; ++i) {
        const WORD pageId = static_cast<WORD>(table->pages[i].pageId);
        const std::uint32_t mask = table->pages[i].sheetMask;
        if ((mask & 0x3F00) != 0) continue;
        SCOPED_TRACE(pageId);
        const bool sheetPage = (mask & kSheets) != 0;
        HWND page = sheetPage ? OpenSheetPage(pageId, sheetPageSize(mask)) : OpenPage(pageId);
        if (page == nullptr) continue;
        WritePng(page, std::string("layout-") + GetParam() + "-" + std::to_string(pageId));
        for (Fault& fault : LayoutFaults(page, pageId)) faultsByPage[pageId].push_back(std::move(fault));
        ClosePage(page);
    }
    for (const auto& [pageId, faults] : faultsByPage) {
        for (const Fault& fault : faults) ADD_FAILURE() << "page " << pageId << ": " << fault.text;
    }
}

// The file pages, each as the open or save dialog it opens with its
// template: the dialog's own controls and the page's.
TEST_P(PageLayoutCheckTest, EveryFileDialogFitsAndShowsItsTexts)
{
    const PageTable* table = context_->pageTable;
    ASSERT_NE(table, nullptr);
    int looked = 0;
    for (int i = 0; i < table->count; ++i) {
        PageDesc* page = &table->pages[i];
        if (!ui::IsFileDialogPage(page)) continue;
        const WORD pageId = static_cast<WORD>(page->pageId);
        SCOPED_TRACE(pageId);
        ui_.onIdle([&] {
            const std::vector<HWND> shown = ui_.topWindows();
            ASSERT_FALSE(shown.empty());
            const HWND dialog = shown.front();
            ++looked;
            WritePng(dialog, std::string("layout-") + GetParam() + "-" + std::to_string(pageId));
            for (const Fault& fault : LayoutFaults(dialog, pageId)) ADD_FAILURE() << "page " << pageId << ": " << fault.text;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        ui::LaunchSubDialog(context_, 0, pageId, nullptr);
    }
    EXPECT_EQ(looked, 6);  // 4001 to 4003 and 4007 to 4009
}

INSTANTIATE_TEST_SUITE_P(Languages, PageLayoutCheckTest, ::testing::Values("us", "gm"));

// ---- the property sheets ---------------------------------------------------------------------

// The faults of a sheet's tab strip: a tab not whole inside the tab control
// above its display area, two tabs over one another, no tab chosen, or the
// chosen tab in a row away from the page.
void CheckTabStrip(HWND frame, std::vector<Fault>& faults)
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

// The faults of the trays a page names: a label, a row or a choice that
// names a tray the printer does not offer.
void CheckTrayNames(HWND page, const std::vector<std::u16string>& bins, std::vector<Fault>& faults)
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

// The faults of a lock marker: hidden, outside the part of the page the
// sheet shows, or over or under another control, so that a person sees
// either not all of the marker or not all of the control.
void CheckMarkerSeenWhole(HWND frame, HWND page, HWND marker, std::vector<Fault>& faults)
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

// The printer of a check: added through the spooler on a machine of the
// language, with the package installed as its setup installs it there.
class SheetLayoutCheckTest : public AddedPrinterSheet, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        language_ = LanguageOf(GetParam());
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    }

    // The device sheet of the added printer; what PrinterPropertiesW answers.
    BOOL RunAddedDeviceSheet(std::function<void(HWND frame)> script)
    {
        ui_.onDialogCaption(SheetCaption(addedName_), [this, script](HWND frame) {
            sheetOpened_ = true;
            script(frame);
        });
        return PrinterPropertiesW(nullptr, added_);
    }

    // Whether the page is one of an install of the check's language: the
    // printer's language as the page's context holds it.
    bool SpeaksTheInstallsLanguage(HWND page)
    {
        auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER));
        const std::uint16_t expected =
            LanguageIdFromFileName(PackageLanguageOf(language_).helpFile, context_);
        return context != nullptr && GetItemValue(context, rdmLanguageID) == expected;
    }

    // Looks at the sheet as a person does: clicks each of its tabs in turn
    // and checks the sheet and the page each shows; the pages the tabs
    // reached, in tab order (0 for a tab that showed no page of its own).
    std::vector<WORD> LookAtSheet(HWND frame, const std::string& name)
    {
        SCOPED_TRACE(name);
        const HWND tabs = GetDlgItem(frame, IDD_PROPSHEET_TAB);
        const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
        std::vector<WORD> reached;
        const std::vector<std::u16string> bins = BinNames(addedName_);
        for (int i = 0; i < count; ++i) {
            RECT tab{};
            SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
            ui_.click(tabs, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
            Pump();
            const HWND page = CurrentSheetPage(frame);
            const bool shown = SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == i && page != nullptr && ui_.visible(page);
            const WORD pageId = shown ? SheetPageId(page) : WORD{0};
            if (shown) {
                EXPECT_TRUE(SpeaksTheInstallsLanguage(page)) << name << " page " << pageId;
            }
            reached.push_back(pageId);
            const std::string where = name + " page " + std::to_string(pageId);
            WritePng(frame, std::string("sheet-") + GetParam() + "-" + name + "-" + std::to_string(pageId));
            std::vector<Fault> faults = LayoutFaults(frame);
            CheckTabStrip(frame, faults);
            if (shown) {
                for (Fault& fault : LayoutFaults(page, pageId)) faults.push_back({"on its page: " + fault.text});
                CheckTrayNames(page, bins, faults);
                for (HWND marker : LockMarkers(page)) CheckMarkerSeenWhole(frame, page, marker, faults);
                markers_ += static_cast<int>(LockMarkers(page).size());
            }
            for (const Fault& fault : faults) ADD_FAILURE() << where << ": " << fault.text;
        }
        return reached;
    }

    // The sub-sheet the control of the page opens, looked at; then cancelled.
    std::vector<WORD> LookAtSubSheet(HWND page, WORD control, const std::string& name)
    {
        std::vector<WORD> reached;
        ui_.onIdle([&] {
            const std::vector<HWND> shown = ui_.topWindows();
            ASSERT_FALSE(shown.empty());
            const HWND sheet = shown.front();
            reached = LookAtSheet(sheet, name);
            PressSheetButton(sheet, PSBTN_CANCEL);
        });
        Click(page, control);
        return reached;
    }

    int markers_ = 0;  // the lock markers the sheets looked at showed
};

using PageIds = std::vector<WORD>;

TEST_P(SheetLayoutCheckTest, EveryTabOfTheDocumentSheetAndItsSubSheetsLiesWholeAndShowsItsPage)
{
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        EXPECT_EQ(LookAtSheet(frame, "document"), (PageIds{1001, 1002, 1003, 1004, 1005, 1006}));
        // The presets' Change opens the sheet of the settings a preset keeps.
        EXPECT_EQ(LookAtSubSheet(ShowSheetPage(frame, 1001), 2003, "presets"),
                  (PageIds{1002, 1003, 1004, 1005, 1006}));
        // The covers and marks, with master printing once.
        EXPECT_EQ(LookAtSubSheet(ShowSheetPage(frame, 1004), 3309, "covers"), (PageIds{1042, 4016}));
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(sheetOpened_);
}

TEST_P(SheetLayoutCheckTest, EveryTabOfTheDeviceSheetLiesWholeAndShowsItsPage)
{
    EXPECT_TRUE(RunAddedDeviceSheet([&](HWND frame) {
        EXPECT_EQ(LookAtSheet(frame, "device"), (PageIds{1010, 1011, 1009, 1008, 1015, 4019}));
        PressSheetButton(frame, PSBTN_CANCEL);
    }));
    EXPECT_TRUE(sheetOpened_);
}

// The dialogs of the finishing page that choose a tray (the chapters, and
// the covers and marks of the covers sub-sheet) name only the trays the
// printer offers.
TEST_P(SheetLayoutCheckTest, TheTrayDialogsNameOnlyTheTraysThePrinterOffers)
{
    const std::vector<std::u16string> bins = BinNames(addedName_);
    std::vector<WORD> looked;
    const auto lookAt = [&](HWND owner, WORD launcher, WORD dialogId) {
        ui_.onDialog(dialogId, [&, dialogId](HWND dialog) {
            looked.push_back(dialogId);
            Pump();
            std::vector<Fault> faults = LayoutFaults(dialog, dialogId);
            CheckTrayNames(dialog, bins, faults);
            for (const Fault& fault : faults) ADD_FAILURE() << "page " << dialogId << ": " << fault.text;
            ui_.pressButton(dialog, IDCANCEL);
        });
        Click(owner, launcher);
    };
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        HWND finish = ShowSheetPage(frame, 1004);
        ASSERT_NE(finish, nullptr);
        lookAt(finish, 3308, 1044);
        ui_.onIdle([&] {
            const std::vector<HWND> shown = ui_.topWindows();
            ASSERT_FALSE(shown.empty());
            const HWND sheet = shown.front();
            HWND covers = CurrentSheetPage(sheet);
            for (const auto& [button, dialogId] : {std::pair<WORD, WORD>{3340, 1030}, {3341, 1031}, {3342, 1043}, {3343, 4014}})
                lookAt(covers, button, dialogId);
            PressSheetButton(sheet, PSBTN_CANCEL);
        });
        Click(finish, 3309);
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_EQ(looked, (std::vector<WORD>{1044, 1030, 1031, 1043, 4014}));
}

// The administrator locks the paper source and the colour mode in the lock
// dialog of the device sheet: the dialog names what it locks, its status
// lists the two locks, and the document sheet an application then opens
// shows each locked control's marker whole.
TEST_P(SheetLayoutCheckTest, LockedSettingsAreListedAndMarkedWhole)
{
    const bool german = std::string(GetParam()) == "gm";
    ui_.answerMessageBoxesByDefault(true);
    std::u16string status;
    std::u16string resolution, nup;
    EXPECT_TRUE(RunAddedDeviceSheet([&](HWND frame) {
        HWND init = ShowSheetPage(frame, 1010);
        ASSERT_NE(init, nullptr);
        ui_.onDialog(4031, [&](HWND lock) {
            Click(lock, 3141);
            Click(lock, 3153);
            resolution = ui_.text(Control(lock, 3148));
            nup = ui_.text(Control(lock, 3150));
            WritePng(lock, std::string("locks-") + GetParam() + "-4031");
            for (const Fault& fault : LayoutFaults(lock, 4031)) ADD_FAILURE() << "page 4031: " << fault.text;
            ui_.onDialog(4032, [&](HWND statusDialog) {
                status = ui_.text(Control(statusDialog, 3164));
                WritePng(statusDialog, std::string("locks-") + GetParam() + "-4032");
                for (const Fault& fault : LayoutFaults(statusDialog, 4032)) ADD_FAILURE() << "page 4032: " << fault.text;
                ui_.pressButton(statusDialog, IDOK);
            });
            Click(lock, 3157);
            ui_.pressButton(lock, IDOK);
        });
        Click(init, 3310);
        PressSheetButton(frame, PSBTN_OK);
    }));
    // The lock dialog shows the resolution it holds and the pages per sheet
    // the document prints: one a sheet, so N-up is off.
    EXPECT_EQ(resolution, u"600 dpi");
    EXPECT_EQ(nup, german ? u"Aus" : u"Off");
    // The status names both locks, each with its value, and says they wait
    // for the device sheet's OK.
    const std::u16string source = german ? u"Papierzufuhr: " : u"Paper source: ";
    const std::u16string colour = german ? u"Farbmodus: " : u"Colour mode: ";
    EXPECT_NE(status.find(source), std::u16string::npos) << Narrow(status);
    EXPECT_NE(status.find(colour), std::u16string::npos) << Narrow(status);
    EXPECT_EQ(status.find(german ? u"Druckart" : u"Print type"), std::u16string::npos) << Narrow(status);
    EXPECT_NE(status.find(u"Status: "), std::u16string::npos) << Narrow(status);

    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        LookAtSheet(frame, "locked");
        ASSERT_NE(ShowSheetPage(frame, 1002), nullptr);
        WritePng(frame, std::string("locked-") + GetParam() + "-1002");
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    // The basic page marks the paper source and the colour mode.
    EXPECT_GE(markers_, 2);
}

// The administrator locks the resolution, the pages per sheet and two-sided
// printing, settings that stand close together: on every tab of the
// document sheet each marker lies whole beside its control, over no
// control (shown then or later) and no other marker.
TEST_P(SheetLayoutCheckTest, MarkersOfNeighbouringLocksKeepClearOfControlsAndOfEachOther)
{
    constexpr WORD kResolutionLock = 3147, kNupLock = 3149, kDuplexLock = 3152;
    ui_.answerMessageBoxesByDefault(true);
    EXPECT_TRUE(RunAddedDeviceSheet([&](HWND frame) {
        ui_.onDialog(4031, [&](HWND lock) {
            for (const WORD box : {kResolutionLock, kNupLock, kDuplexLock}) Click(lock, box);
            ui_.pressButton(lock, IDOK);
        });
        Click(ShowSheetPage(frame, 1010), 3310);
        PressSheetButton(frame, PSBTN_OK);
    }));
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        LookAtSheet(frame, "neighbouring-locks");
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_GE(markers_, 3);
}

INSTANTIATE_TEST_SUITE_P(Languages, SheetLayoutCheckTest, ::testing::Values("us", "gm"));

}  // namespace
}  // namespace vexl::test
