// The property-sheet frame: PropertySheetW builds the frame as a dialog
// from a template made in memory (tab control, OK, Cancel, Apply, Help) and
// runs it as a modal dialog; the pages are child dialogs made from their
// own templates the first time they are shown.
#include "platform/property_sheets.h"

#include "platform/commctrl.h"
#include "platform/kernel.h"
#include "platform/resources.h"

#include "user/dialog_template_writer.h"
#include "platform/windows_host.h"
#include "comctl/property_title.h"
#include "user/system_texts.h"
#include "user/windows_state.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The object an HPROPSHEETPAGE points at: CreatePropertySheetPageW allocates one holding a
// full-size copy of the caller's page record, and DestroyPropertySheetPage deletes it.
struct PSP {
    PROPSHEETPAGEW page{};
};

namespace vexl::windows {
namespace {

// Layout distances in pixels: kMargin surrounds the tab control and sits under it, and buttons are
// kButtonWidth wide unless their text needs more, kButtonHeight tall and kButtonGap apart.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
// Beside a button's text: its frame and a margin on each side.
constexpr int kButtonTextRoom = 2 * (2 + 8);
// Styles cleared from a page's own template so it becomes a borderless child. WS_VISIBLE is among
// them, so a new page stays hidden until ActivatePage shows it.
constexpr DWORD kPageStylesRemoved = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | WS_DISABLED;

// One page the frame keeps. changed is set and cleared by PSM_CHANGED and PSM_UNCHANGED and
// cleared by a successful PSN_APPLY; it drives the Apply button.
struct SheetPage {
    PROPSHEETPAGEW page{};  // the frame's copy, handed to WM_INITDIALOG
    // Null until CreatePage first builds the page.
    HWND window = nullptr;
    bool changed = false;
    std::vector<std::uint8_t> templateBytes;  // with the child styles a page gets
    SIZE size{};                              // in pixels
};

// State of one PropertySheetW call, living on its stack through the whole modal loop; FrameProc
// reaches it through DWLP_USER. pages holds only pages whose templates loaded, so an index here
// can differ from the header's index for the same page.
struct Sheet {
    const PROPSHEETHEADERW* header = nullptr;
    std::vector<std::unique_ptr<SheetPage>> pages;
    // -1 before the first page is active and while a tab switch is in progress.
    int current = -1;
    // Index into pages of the page shown first, already bounded by PropertySheetW.
    int start = 0;
    bool hasHelp = false;
    // The largest page width and the largest page height, taken separately, in pixels.
    SIZE pageSize{};
    std::u16string caption;
    // Replaced by the first kept page's font when that page's template has DS_SETFONT.
    std::u16string fontFace = u"DejaVu Sans";
    WORD fontSize = 8;
};

// ---- The templates -------------------------------------------------------------

struct FrameItem {
    // One frame control: the style, id, class and text handed to the template writer.
    DWORD style;
    int id;
    const WCHAR* windowClass;
    const WCHAR* text;
};

// The frame's template: its controls are placed in pixels at WM_INITDIALOG.
std::vector<std::uint8_t> FrameTemplate(const Sheet& sheet)
{
    // The tab control, OK and Cancel always come first; Apply and Help follow only as the flags
    // ask. Item order here is the frame's tab order.
    std::vector<FrameItem> items = {
        {WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE, IDD_PROPSHEET_TAB, WC_TABCONTROLW, u""},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, WC_BUTTON, SystemTextOf(SystemText::kOk)},
        {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, WC_BUTTON, SystemTextOf(SystemText::kCancel)},
    };
    // Apply starts disabled because no page has changed yet. Without it, GetDlgItem finds nothing
    // and UpdateApply, PressButton and LayOut skip it.
    if (!(sheet.header->dwFlags & PSH_NOAPPLYNOW))
        items.push_back({WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, IDD_PROPSHEET_APPLYNOW, WC_BUTTON,
                         SystemTextOf(SystemText::kApply)});
    // PropertySheetW sets hasHelp before this runs, so it is true when the header or any kept page
    // asks for help.
    if (sheet.hasHelp)
        items.push_back(
            {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDHELP, WC_BUTTON, SystemTextOf(SystemText::kHelp)});
    // The caption's "?" button, unless the sheet asks for none.
    const DWORD contextHelp = (sheet.header->dwFlags & PSH_NOCONTEXTHELP) ? 0 : DS_CONTEXTHELP;
    // Position and size are 0 here; LayOut sets them in pixels. WS_EX_CONTROLPARENT lets keyboard
    // navigation enter the child pages.
    DialogTemplateWriter out(DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU | contextHelp,
                             WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, 0, 0, sheet.caption, sheet.fontSize,
                             sheet.fontFace);
    for (const FrameItem& item : items) out.item(item.style, item.id, item.windowClass, item.text, 0, 0, 0, 0);
    return out.bytes();
}

// A page's template as a child of the frame: the frame draws no caption for
// it and shows it itself.
bool LoadPageTemplate(SheetPage& entry)
{
    const PROPSHEETPAGEW& page = entry.page;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // A template in memory carries no size to check it against: only the
    // templates of a module's resources make pages.
    if (page.dwFlags & PSP_DLGINDIRECT) return false;
    // The page's RT_DIALOG resource in its own module; if none is found, the page is dropped.
    HRSRC found = FindResourceW(page.hInstance, page.pszTemplate, RT_DIALOG);
    if (found == nullptr) return false;
    data = static_cast<const std::uint8_t*>(LockResource(LoadResource(page.hInstance, found)));
    size = SizeofResource(page.hInstance, found);
    DialogTemplate parsed;
    // Parsing comes first, to check the bytes and learn their layout; only a template that parses
    // is copied.
    if (!ParseDialogTemplate(data, size, parsed)) return false;
    entry.templateBytes.assign(data, data + size);
    // The style DWORD is at offset 0 in a plain DLGTEMPLATE and at offset 12 in DLGTEMPLATEEX,
    // after dlgVer, signature, helpID and exStyle.
    const std::size_t styleAt = parsed.extended ? 12 : 0;
    if (entry.templateBytes.size() < styleAt + 4) return false;
    DWORD style = 0;
    // memcpy reads and writes the style without assuming the bytes are aligned.
    std::memcpy(&style, entry.templateBytes.data() + styleAt, 4);
    style = (style & ~kPageStylesRemoved) | WS_CHILD | DS_CONTROL | DS_3DLOOK;
    std::memcpy(entry.templateBytes.data() + styleAt, &style, 4);
    // Dialog units to pixels, multiplying before the truncating division. For example, if
    // kDialogBaseUnitX were 6, a width of 212 units would give 212 * 6 / 4 = 318 pixels.
    entry.size = {parsed.cx * kDialogBaseUnitX / 4, parsed.cy * kDialogBaseUnitY / 8};
    return true;
}

// ---- The frame -----------------------------------------------------------------

Sheet* SheetOf(HWND frame)
{
    // Zero until FrameProc stores the Sheet at WM_INITDIALOG.
    return reinterpret_cast<Sheet*>(GetWindowLongPtrW(frame, DWLP_USER));
}

// Sends a PSHNOTIFY to a page as WM_NOTIFY and returns what SendMessageW returns. A page not made
// yet, or already destroyed, gets nothing and counts as 0, which callers read as no objection.
LRESULT NotifyPage(HWND frame, HWND page, UINT code, LPARAM lParam)
{
    if (page == nullptr || !IsWindow(page)) return 0;
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = frame;
    notify.hdr.idFrom = 0;
    notify.hdr.code = code;
    notify.lParam = lParam;
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

// The tab control's window rectangle is mapped from screen to frame client coordinates, then
// TCM_ADJUSTRECT with FALSE shrinks it to the display area inside the tabs and border.
RECT PageArea(HWND frame)
{
    RECT area{};
    HWND tab = GetDlgItem(frame, IDD_PROPSHEET_TAB);
    GetWindowRect(tab, &area);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&area), 2);
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    return area;
}

// Makes page index the first time only; for a page already made it reports whether its window
// still exists. The WM_INITDIALOG lParam points at entry.page, the frame's copy, which lives as
// long as the Sheet.
bool CreatePage(HWND frame, Sheet& sheet, int index)
{
    SheetPage& entry = *sheet.pages[static_cast<std::size_t>(index)];
    if (entry.window != nullptr) return IsWindow(entry.window) != FALSE;
    if (entry.templateBytes.empty()) return false;
    entry.window =
        CreateDialogIndirectParamW(entry.page.hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(entry.templateBytes.data()),
                                   frame, entry.page.pfnDlgProc, reinterpret_cast<LPARAM>(&entry.page));
    if (entry.window == nullptr) return false;
    // Over the tab control, which clips itself to its siblings; in the page
    // area as it stands after the page's set-up, which may have widened the frame.
    const RECT area = PageArea(frame);
    // Without SWP_SHOWWINDOW the new page stays hidden here; ActivatePage shows it.
    SetWindowPos(entry.window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOACTIVATE);
    return true;
}

// Shows page index; with askCurrent the current page may refuse to go.
bool ActivatePage(HWND frame, Sheet& sheet, int index, bool askCurrent)
{
    // An index out of range fails, so callers can fall back to another page.
    if (index < 0 || index >= static_cast<int>(sheet.pages.size())) return false;
    // Selecting the page already shown succeeds with no notifications.
    if (index == sheet.current) return true;
    if (askCurrent && sheet.current >= 0) {
        HWND old = sheet.pages[static_cast<std::size_t>(sheet.current)]->window;
        // A nonzero PSN_KILLACTIVE answer keeps the current page.
        if (NotifyPage(frame, old, PSN_KILLACTIVE, 0) != FALSE) return false;
    }
    // The new page is made before the old one is hidden, so a failure leaves the old page showing
    // and current unchanged.
    if (!CreatePage(frame, sheet, index)) return false;
    if (sheet.current >= 0) {
        if (HWND old = sheet.pages[static_cast<std::size_t>(sheet.current)]->window) ShowWindow(old, SW_HIDE);
    }
    sheet.current = index;
    HWND page = sheet.pages[static_cast<std::size_t>(index)]->window;
    // Keeps the tab selection in step when the change comes from a message rather than a click.
    SendMessageW(GetDlgItem(frame, IDD_PROPSHEET_TAB), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    // PSN_SETACTIVE comes before the page is shown, and its answer is not read.
    NotifyPage(frame, page, PSN_SETACTIVE, 0);
    // The page may have destroyed itself while handling PSN_SETACTIVE.
    if (IsWindow(page)) ShowWindow(page, SW_SHOW);
    return true;
}

// Apply is enabled exactly when at least one page is marked changed.
void UpdateApply(HWND frame, const Sheet& sheet)
{
    const bool anyChanged =
        std::any_of(sheet.pages.begin(), sheet.pages.end(), [](const auto& page) { return page->changed; });
    if (HWND apply = GetDlgItem(frame, IDD_PROPSHEET_APPLYNOW)) EnableWindow(apply, anyChanged ? TRUE : FALSE);
}

// OK (close) or Apply: the current page may refuse to be left, then every
// page made so far applies, in page order, until one says it is invalid.
void ApplyPages(HWND frame, Sheet& sheet, bool close)
{
    if (sheet.current >= 0 &&
        NotifyPage(frame, sheet.pages[static_cast<std::size_t>(sheet.current)]->window, PSN_KILLACTIVE, 0) != FALSE)
        return;
    // Pages never shown have no window and are skipped.
    for (std::size_t i = 0; i < sheet.pages.size(); ++i) {
        SheetPage& page = *sheet.pages[i];
        if (page.window == nullptr || !IsWindow(page.window)) continue;
        // lParam TRUE tells the page the sheet is closing.
        const LRESULT answer = NotifyPage(frame, page.window, PSN_APPLY, close ? TRUE : FALSE);
        // Stops if a page's handler destroyed the frame.
        if (!IsWindow(frame)) return;
        // The failing page is shown without asking the current one, and later pages are not
        // applied. Its changed flag and those of later pages stay set, and the sheet stays open.
        if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) {
            ActivatePage(frame, sheet, static_cast<int>(i), false);
            return;
        }
        page.changed = false;
    }
    UpdateApply(frame, sheet);
    // PropertySheetW then returns 1.
    if (close) EndDialog(frame, 1);
}

// Every page made so far gets PSN_RESET and its answer is ignored; then the frame ends with 0.
void CancelSheet(HWND frame, Sheet& sheet)
{
    for (const auto& page : sheet.pages)
        if (page->window != nullptr) NotifyPage(frame, page->window, PSN_RESET, FALSE);
    if (IsWindow(frame)) EndDialog(frame, 0);
}

// Unknown PSBTN codes do nothing.
void PressButton(HWND frame, Sheet& sheet, int button)
{
    switch (button) {
    case PSBTN_OK:
        ApplyPages(frame, sheet, true);
        break;
    case PSBTN_APPLYNOW:
        // Apply goes through only while its button exists and is enabled, that is, while some page
        // is changed.
        if (HWND apply = GetDlgItem(frame, IDD_PROPSHEET_APPLYNOW); apply != nullptr && IsWindowEnabled(apply))
            ApplyPages(frame, sheet, false);
        break;
    case PSBTN_CANCEL:
        CancelSheet(frame, sheet);
        break;
    case PSBTN_HELP:
        if (sheet.current >= 0)
            NotifyPage(frame, sheet.pages[static_cast<std::size_t>(sheet.current)]->window, PSN_HELP, 0);
        break;
    default:
        break;
    }
}

// The width of the text as the button draws it: a prefix mark is not drawn.
int ButtonTextWidth(HWND button, std::u16string text)
{
    // Drops each '&' that has a character after it and keeps that character: "&&" gives "&" and
    // "E&xit" gives "Exit", while a trailing '&' is kept.
    std::u16string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    HDC dc = GetDC(button);
    // Measures with the button's font, selected into the DC and then put back; with no font, the
    // DC's default is used.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
    const HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(button, dc);
    return size.cx;
}

// The width all the frame's buttons share: the usual one, or wider where a
// language's text needs more room beside the button's frame and margins
// (the OK button's "Close" included, which it may come to say).
int FrameButtonWidth(HWND frame)
{
    // Starts at kButtonWidth and only grows. For example, a Cancel text 62 pixels wide needs 62 +
    // 20 = 82, so every button becomes 82 wide.
    int width = kButtonWidth;
    for (int id : {IDHELP, IDD_PROPSHEET_APPLYNOW, IDCANCEL, IDOK}) {
        HWND button = GetDlgItem(frame, id);
        if (button == nullptr) continue;
        WCHAR text[64] = {};
        // A text longer than 63 characters is measured cut at 63.
        GetWindowTextW(button, text, 64);
        width = std::max(width, ButtonTextWidth(button, text) + kButtonTextRoom);
        // PSM_CANCELTOCLOSE later sets OK to Close with no new layout, so that text is measured
        // now.
        if (id == IDOK)
            width = std::max(width, ButtonTextWidth(button, SystemTextOf(SystemText::kClose)) + kButtonTextRoom);
    }
    return width;
}

// Tab control, page area and the buttons in a row under it, right-aligned.
// The tab control is as large as the page area and the rows its tabs take
// at that width: a sheet whose tabs need more rows grows to hold them.
void LayOut(HWND frame, Sheet& sheet)
{
    HWND tab = GetDlgItem(frame, IDD_PROPSHEET_TAB);
    // TCM_ADJUSTRECT with TRUE grows the page size to the tab control's window rectangle, tabs
    // included. Its left and top may go negative, so only the width and height are used.
    RECT tabArea{0, 0, sheet.pageSize.cx, sheet.pageSize.cy};
    SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabArea));
    const int tabWidth = tabArea.right - tabArea.left;
    const int tabHeight = tabArea.bottom - tabArea.top;
    // FALSE skips repainting, since the frame is not shown yet.
    MoveWindow(tab, kMargin, kMargin, tabWidth, tabHeight, FALSE);
    // For example, a tab control 300 by 250 gives a frame 314 wide, buttons at 7 + 250 + 7 = 264,
    // and a frame height of 264 + 23 + 7 = 294.
    const int width = tabWidth + 2 * kMargin;
    const int buttonTop = kMargin + tabHeight + kMargin;
    // Buttons are placed right to left: Help, Apply, Cancel, OK. From the left, the row reads OK,
    // Cancel, Apply, Help, and a missing button leaves no gap. With right at 307 and 75-wide
    // buttons, the first sits at 232 and the next ends at 226.
    int right = width - kMargin;
    const int buttonWidth = FrameButtonWidth(frame);
    for (int id : {IDHELP, IDD_PROPSHEET_APPLYNOW, IDCANCEL, IDOK}) {
        HWND button = GetDlgItem(frame, id);
        if (button == nullptr) continue;
        MoveWindow(button, right - buttonWidth, buttonTop, buttonWidth, kButtonHeight, FALSE);
        right -= buttonWidth + kButtonGap;
    }
    RECT place{};
    GetWindowRect(frame, &place);
    // With an owner, the frame goes 20 pixels right of and below the owner's top-left corner;
    // otherwise it stays where the dialog manager put it.
    if (HWND owner = GetWindow(frame, GW_OWNER)) {
        RECT ownerRect{};
        GetWindowRect(owner, &ownerRect);
        place.left = ownerRect.left + 20;
        place.top = ownerRect.top + 20;
    }
    MoveWindow(frame, place.left, place.top, width, buttonTop + kButtonHeight + kMargin, FALSE);
}

INT_PTR FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A dialog procedure returns results through DWLP_MSGRESULT; returning TRUE marks the message
    // handled.
    auto answer = [&](LRESULT value) {
        SetWindowLongPtrW(frame, DWLP_MSGRESULT, value);
        return TRUE;
    };
    if (message == WM_INITDIALOG) {
        // The Sheet is stored before any page is made, so messages sent during page set-up can
        // find it.
        auto* sheet = reinterpret_cast<Sheet*>(lParam);
        SetWindowLongPtrW(frame, DWLP_USER, lParam);
        HWND tab = GetDlgItem(frame, IDD_PROPSHEET_TAB);
        // One tab per kept page, in order, so a tab index is a page index.
        for (std::size_t i = 0; i < sheet->pages.size(); ++i) {
            DialogTemplate parsed;
            const auto& bytes = sheet->pages[i]->templateBytes;
            std::u16string title;
            // With PSP_USETITLE the title is pszTitle, either a string resource id loaded from the
            // page's module (at most 255 characters) or a string. Otherwise it is the template's
            // caption, and a null title leaves the tab empty.
            if (sheet->pages[i]->page.dwFlags & PSP_USETITLE) {
                const LPCWSTR name = sheet->pages[i]->page.pszTitle;
                if (name != nullptr && IS_INTRESOURCE(name)) {
                    WCHAR text[256] = {};
                    LoadStringW(sheet->pages[i]->page.hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)),
                                text, 256);
                    title = text;
                } else if (name != nullptr) {
                    title = name;
                }
            } else if (!bytes.empty() && ParseDialogTemplate(bytes.data(), bytes.size(), parsed)) {
                title = parsed.caption;
            }
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = title.data();
            SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
        // Layout comes before the callback and before the first page, so the page area is known
        // when that page is made.
        LayOut(frame, *sheet);
        if (sheet->header->dwFlags & PSH_USECALLBACK && sheet->header->pfnCallback)
            sheet->header->pfnCallback(frame, PSCB_INITIALIZED, 0);
        // If the start page cannot be made, the first page is tried. Returning FALSE keeps the
        // dialog manager from setting the focus.
        if (!ActivatePage(frame, *sheet, sheet->start, false)) ActivatePage(frame, *sheet, 0, false);
        return FALSE;
    }
    Sheet* sheet = SheetOf(frame);
    // Messages that come before WM_INITDIALOG find no Sheet and get default handling.
    if (sheet == nullptr) return FALSE;
    switch (message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only notifications from the tab control are handled here.
        if (header == nullptr || header->idFrom != static_cast<UINT_PTR>(IDD_PROPSHEET_TAB)) return FALSE;
        // Answering TRUE to TCN_SELCHANGING keeps the current tab.
        if (header->code == TCN_SELCHANGING) {
            const bool refused =
                sheet->current >= 0 && NotifyPage(frame, sheet->pages[static_cast<std::size_t>(sheet->current)]->window,
                                                  PSN_KILLACTIVE, 0) != FALSE;
            return answer(refused ? TRUE : FALSE);
        }
        if (header->code == TCN_SELCHANGE) {
            const int chosen = static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0));
            const int back = sheet->current;
            // The tab shows the new page already; a page that cannot be made puts it back.
            sheet->current = -1;
            if (back >= 0) {
                if (HWND old = sheet->pages[static_cast<std::size_t>(back)]->window) ShowWindow(old, SW_HIDE);
            }
            if (!ActivatePage(frame, *sheet, chosen, false)) {
                sheet->current = back;
                if (back >= 0) {
                    SendMessageW(header->hwndFrom, TCM_SETCURSEL, static_cast<WPARAM>(back), 0);
                    if (HWND old = sheet->pages[static_cast<std::size_t>(back)]->window) ShowWindow(old, SW_SHOW);
                }
            }
            return answer(0);
        }
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const HWND from = reinterpret_cast<HWND>(lParam);
        // A command counts as a frame button only if it comes from a direct child of the frame or
        // from no control, such as Enter or Escape giving IDOK or IDCANCEL; anything else goes on
        // to the current page.
        const bool frameButton = from == nullptr || GetParent(from) == frame;
        if (frameButton && id == IDOK)
            PressButton(frame, *sheet, PSBTN_OK);
        else if (frameButton && id == IDCANCEL)
            PressButton(frame, *sheet, PSBTN_CANCEL);
        else if (frameButton && id == IDD_PROPSHEET_APPLYNOW)
            PressButton(frame, *sheet, PSBTN_APPLYNOW);
        else if (frameButton && id == IDHELP)
            PressButton(frame, *sheet, PSBTN_HELP);
        else if (sheet->current >= 0)
            SendMessageW(sheet->pages[static_cast<std::size_t>(sheet->current)]->window, WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    // wParam is the page's window. A window that matches no page changes no flag, but Apply is
    // still recomputed.
    case PSM_CHANGED:
    case PSM_UNCHANGED:
        for (const auto& page : sheet->pages)
            if (page->window == reinterpret_cast<HWND>(wParam)) page->changed = message == PSM_CHANGED;
        UpdateApply(frame, *sheet);
        return answer(0);
    case PSM_PRESSBUTTON:
        PressButton(frame, *sheet, static_cast<int>(wParam));
        return answer(0);
    // Applies without closing and answers TRUE whatever the outcome.
    case PSM_APPLY:
        ApplyPages(frame, *sheet, false);
        return answer(TRUE);
    case PSM_GETCURRENTPAGEHWND:
        return answer(sheet->current >= 0
                          ? reinterpret_cast<LRESULT>(sheet->pages[static_cast<std::size_t>(sheet->current)]->window)
                          : 0);
    case PSM_GETTABCONTROL:
        return answer(reinterpret_cast<LRESULT>(GetDlgItem(frame, IDD_PROPSHEET_TAB)));
    case PSM_SETCURSEL: {
        int index = static_cast<int>(wParam);
        // A nonzero lParam naming a page window overrides the wParam index; the current page is
        // asked first.
        for (std::size_t i = 0; lParam != 0 && i < sheet->pages.size(); ++i)
            if (reinterpret_cast<LPARAM>(sheet->pages[i]->window) == lParam) index = static_cast<int>(i);
        return answer(ActivatePage(frame, *sheet, index, true) ? TRUE : FALSE);
    }
    case PSM_SETCURSELID: {
        // The page made from the dialog template of that resource id.
        for (std::size_t i = 0; i < sheet->pages.size(); ++i) {
            const PROPSHEETPAGEW& page = sheet->pages[i]->page;
            // Only pages made from a module resource with an integer id can match, and the first
            // match is used.
            if ((page.dwFlags & PSP_DLGINDIRECT) == 0 && IS_INTRESOURCE(page.pszTemplate) &&
                reinterpret_cast<std::uintptr_t>(page.pszTemplate) == static_cast<std::uintptr_t>(lParam))
                return answer(ActivatePage(frame, *sheet, static_cast<int>(i), true) ? TRUE : FALSE);
        }
        return answer(FALSE);
    }
    case PSM_SETTITLEW: {
        const auto* title = reinterpret_cast<LPCWSTR>(lParam);
        std::u16string caption = title != nullptr && !IS_INTRESOURCE(title) ? title : u"";
        // As CaptionOf does for the header, PSH_PROPTITLE passes the caption through
        // PropertiesTitle.
        if (wParam & PSH_PROPTITLE) caption = PropertiesTitle(caption);
        SetWindowTextW(frame, caption.c_str());
        return answer(0);
    }
    case PSM_CANCELTOCLOSE:
        // From here on, Cancel is disabled and OK reads Close; FrameButtonWidth already sized the
        // buttons for that text.
        if (HWND cancel = GetDlgItem(frame, IDCANCEL)) EnableWindow(cancel, FALSE);
        SetDlgItemTextW(frame, IDOK, SystemTextOf(SystemText::kClose));
        return answer(0);
    default:
        return FALSE;
    }
}

// A string resource id is loaded from the header's module (at most 255 characters), a string is
// taken as given, and null gives an empty caption.
std::u16string CaptionOf(const PROPSHEETHEADERW& header)
{
    std::u16string caption;
    if (header.pszCaption != nullptr && IS_INTRESOURCE(header.pszCaption)) {
        WCHAR text[256] = {};
        LoadStringW(header.hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(header.pszCaption)), text, 256);
        caption = text;
    } else if (header.pszCaption != nullptr) {
        caption = header.pszCaption;
    }
    if (header.dwFlags & PSH_PROPTITLE) caption = PropertiesTitle(caption);
    return caption;
}

}  // namespace
}  // namespace vexl::windows

using namespace vexl::windows;

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page)
{
    // Records at least as long as the part before pfnCallback are accepted. At most a full
    // PROPSHEETPAGEW is copied, and fields past the caller's dwSize stay zero because the PSP is
    // value-initialized.
    if (page == nullptr || page->dwSize < offsetof(PROPSHEETPAGEW, pfnCallback)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto handle = std::make_unique<PSP>();
    std::memcpy(&handle->page, page, std::min<std::size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)));
    handle->page.dwSize = sizeof(PROPSHEETPAGEW);
    // Without PSP_USECALLBACK the callback is dropped, so DestroyPropertySheetPage will not call
    // it either.
    if (!(handle->page.dwFlags & PSP_USECALLBACK)) handle->page.pfnCallback = nullptr;
    // PSPCB_CREATE answering 0 refuses the page; unique_ptr frees it and no reference is counted.
    if (handle->page.pfnCallback && handle->page.pfnCallback(nullptr, PSPCB_CREATE, &handle->page) == 0) return nullptr;
    // Counted once per handle and undone in DestroyPropertySheetPage.
    if (handle->page.dwFlags & PSP_USEREFPARENT && handle->page.pcRefParent) ++*handle->page.pcRefParent;
    return handle.release();
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page)
{
    // A null handle gives FALSE.
    if (page == nullptr) return FALSE;
    if (page->page.pfnCallback) page->page.pfnCallback(nullptr, PSPCB_RELEASE, &page->page);
    if (page->page.dwFlags & PSP_USEREFPARENT && page->page.pcRefParent) --*page->page.pcRefParent;
    delete page;
    return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header)
{
    // Returns -1 for a bad header, when no page loads, or when DialogBoxIndirectParamW fails;
    // otherwise it returns 1 when OK ends the sheet and 0 when Cancel does.
    if (header == nullptr || header->dwSize < offsetof(PROPSHEETHEADERW, pfnCallback)) return -1;
    Sheet sheet;
    sheet.header = header;
    sheet.caption = CaptionOf(*header);
    sheet.hasHelp = (header->dwFlags & PSH_HASHELP) != 0;
    std::vector<HPROPSHEETPAGE> handles;
    for (UINT i = 0; i < header->nPages; ++i) {
        auto page = std::make_unique<SheetPage>();
        if (header->dwFlags & PSH_PROPSHEETPAGE) {
            const auto* pages = reinterpret_cast<const std::uint8_t*>(header->ppsp);
            // With PSH_PROPSHEETPAGE, ppsp is an array whose stride is the first record's dwSize;
            // each record is copied up to its own dwSize.
            const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(pages + i * header->ppsp->dwSize);
            std::memcpy(&page->page, record, std::min<std::size_t>(record->dwSize, sizeof(PROPSHEETPAGEW)));
        } else {
            HPROPSHEETPAGE handle = header->phpage[i];
            // Every non-null handle is kept and destroyed after the dialog, including one whose
            // template fails to load.
            if (handle == nullptr) continue;
            handles.push_back(handle);
            page->page = handle->page;
        }
        if (!LoadPageTemplate(*page)) continue;  // a page without a template is left out
        sheet.hasHelp = sheet.hasHelp || (page->page.dwFlags & PSP_HASHELP) != 0;
        // For example, pages of 300 by 200 and 250 by 240 give a page area of 300 by 240.
        sheet.pageSize.cx = std::max(sheet.pageSize.cx, page->size.cx);
        sheet.pageSize.cy = std::max(sheet.pageSize.cy, page->size.cy);
        // Only the first kept page's font sets the frame's font.
        if (sheet.pages.empty()) {
            DialogTemplate parsed;
            if (ParseDialogTemplate(page->templateBytes.data(), page->templateBytes.size(), parsed) &&
                (parsed.style & DS_SETFONT)) {
                sheet.fontFace = parsed.faceName;
                sheet.fontSize = parsed.pointSize;
            }
        }
        sheet.pages.push_back(std::move(page));
    }
    INT_PTR result = -1;
    if (!sheet.pages.empty()) {
        sheet.start = (header->dwFlags & PSH_USEPSTARTPAGE) ? 0 : static_cast<int>(header->nStartPage);
        // An out-of-range start page falls back to the first kept page.
        if (sheet.start >= static_cast<int>(sheet.pages.size())) sheet.start = 0;
        // The frame template stays alive on this stack while the dialog runs.
        const std::vector<std::uint8_t> frame = FrameTemplate(sheet);
        result = DialogBoxIndirectParamW(header->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(frame.data()),
                                         header->hwndParent, FrameProc, reinterpret_cast<LPARAM>(&sheet));
    }
    // The error is saved first so the pages' release callbacks cannot overwrite the reason for a
    // -1 result.
    const DWORD error = GetLastError();
    for (HPROPSHEETPAGE handle : handles) DestroyPropertySheetPage(handle);
    if (result < 0) SetLastError(error);
    return result;
}
