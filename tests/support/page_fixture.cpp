// Property pages of the package printer on a test machine; see page_fixture.h.
#include "support/page_fixture.h"

#include "common/core/items.h"
#include "common/core/store.h"
#include "common/storage/resources.h"
#include "platform/commctrl.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/pictures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vexl::test {

namespace {

// The interface library's process palette belongs to the machine as well:
// the programs with pages forget it with each test machine.
[[maybe_unused]] const bool kPaletteForgottenWithEachMachine = (ForgetWhenAMachineGoes(&ui::ForgetProcessPalette), true);

// The ordinal class atoms a dialog template uses for the predefined window classes: button, edit,
// static, list box, scroll bar and combo box.
constexpr WORD kButtonClass = 0x80;
constexpr WORD kEditClass = 0x81;
constexpr WORD kStaticClass = 0x82;
constexpr WORD kListBoxClass = 0x83;
constexpr WORD kScrollBarClass = 0x84;
constexpr WORD kComboBoxClass = 0x85;
// The Apply button's id. OpenSheetPage gives the frame's Apply button this id, StandInFrameProc
// enables and disables it, and CanApply looks it up in the frames of real sheets as well.
constexpr WORD kApplyButton = 0x3021;

// Templates of installed test pages and their page ids, for the pages that
// a real property sheet creates from a template in memory.
std::vector<std::pair<const void*, WORD>>& TemplatePageIds()
{
    // Function-local static, so it outlives each call. RunSheet appends a pair for each page it
    // makes from a template, SheetPageStart reads the pairs, and TearDown clears them. The
    // template pointers belong to the writers of the installed pages.
    static std::vector<std::pair<const void*, WORD>> ids;
    return ids;
}

// The procedure a real sheet gives a test page made from a template in
// memory: the page id a template of the UI resource library would name
// becomes the context's current page, then PageDialogEntry takes over.
INT_PTR SheetPageStart(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the first message is handled specially; its lParam is the PROPSHEETPAGEW the sheet
    // created the page from.
    if (message == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        auto* context = sheetPage != nullptr ? reinterpret_cast<DriverContext*>(sheetPage->lParam) : nullptr;
        // The sheet's page structure carries the template it was made from, so matching pResource
        // against the recorded templates recovers the page id. If the same template was recorded
        // twice, the last match wins.
        for (const auto& [resource, pageId] : TemplatePageIds()) {
            if (context != nullptr && resource == static_cast<const void*>(sheetPage->pResource))
                context->currentPageId = static_cast<std::int16_t>(pageId);
        }
        // Later messages then go straight to PageDialogEntry, and this first one is forwarded to
        // it just below, so the engine sees WM_INITDIALOG as well.
        SetWindowLongPtrW(page, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&ui::PageDialogEntry));
    }
    return ui::PageDialogEntry(page, message, wParam, lParam);
}

// The stand-in sheet frame: it answers the page's questions to its sheet and
// hands the commands of unknown children to its page, as the sheet does.
INT_PTR StandInFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM)
{
    // The page OpenSheetPage creates has no control id and has a dialog procedure. The frame's
    // buttons all have ids, so the first child that fits both tests is taken as the page.
    const auto currentPage = [frame]() -> HWND {
        for (HWND child = GetWindow(frame, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (GetDlgCtrlID(child) == 0 && GetWindowLongPtrW(child, DWLP_DLGPROC) != 0) return child;
        }
        return nullptr;
    };
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case PSM_GETCURRENTPAGEHWND:
        // A dialog procedure returns a message's result through DWLP_MSGRESULT; returning TRUE
        // makes the dialog manager use it.
        SetWindowLongPtrW(frame, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(currentPage()));
        return TRUE;
    case PSM_CHANGED:
        EnableWindow(GetDlgItem(frame, kApplyButton), TRUE);
        return TRUE;
    case PSM_UNCHANGED:
        EnableWindow(GetDlgItem(frame, kApplyButton), FALSE);
        return TRUE;
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        // OK, Cancel and Apply are swallowed, so the frame never closes or applies by itself. The
        // test closes it through ClosePage.
        if (id == IDOK || id == IDCANCEL || id == kApplyButton) return TRUE;
        // Other commands, such as those of controls a page added to the frame, go to the page with
        // lParam 0, so the page gets no control window with them.
        if (HWND page = currentPage()) SendMessageW(page, WM_COMMAND, wParam, 0);
        return TRUE;
    }
    default:
        // FALSE leaves the message to the default dialog handling.
        return FALSE;
    }
}

// A sheet page is a borderless child dialog (DS_CONTROL) that sits inside a frame. Any other page
// is a captioned popup with a modal frame.
DialogTemplateWriter MakeTemplate(const TestPage& page, bool sheetPage)
{
    const DWORD style = sheetPage ? WS_CHILD | DS_CONTROL | DS_SETFONT
                                  : WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    DialogTemplateWriter writer(style, 0, 0, page.cx, page.cy, page.caption);
    for (const TestPageControl& control : page.controls) {
        const ControlClass kind = ControlClassOfType(control.controlType);
        // When a control has its own style, that style replaces the class default entirely;
        // WS_CHILD and WS_VISIBLE are always added.
        const DWORD controlStyle = WS_CHILD | WS_VISIBLE | (control.style != 0 ? control.style : kind.style);
        // Predefined classes are named by ordinal. The common controls (trackbar, tab, tree view)
        // have ordinal 0 and are named by their class string instead.
        if (kind.classOrdinal != 0)
            writer.item(kind.classOrdinal, controlStyle, control.x, control.y, control.cx, control.cy,
                        control.controlId, control.text);
        else
            writer.item(std::u16string(kind.className), controlStyle, control.x, control.y, control.cx, control.cy,
                        control.controlId, control.text);
    }
    return writer;
}

// Converts one char at a time, so only ASCII text keeps its characters.
std::u16string Widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

}  // namespace

// Maps a page item's control type to a window class and a default style. Any type not listed
// becomes a left-aligned static. For example, type 48 gives an owner-drawn drop-down-list combo
// box that keeps its strings.
ControlClass ControlClassOfType(WORD controlType)
{
    switch (controlType) {
    case 4:
        return {kButtonClass, nullptr, BS_GROUPBOX};
    case 21:
    case 24:
        return {kButtonClass, nullptr, BS_PUSHBUTTON | WS_TABSTOP};
    case 22:
        return {kButtonClass, nullptr, BS_AUTOCHECKBOX | WS_TABSTOP};
    case 41:
        return {kButtonClass, nullptr, BS_AUTORADIOBUTTON | WS_TABSTOP};
    case 42:
        return {kListBoxClass, nullptr, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP};
    case 47:
    case 49:
    case 50:
        return {kListBoxClass, nullptr,
                LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL | WS_TABSTOP};
    case 43:
        return {kComboBoxClass, nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP};
    case 48:
        return {kComboBoxClass, nullptr,
                CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP};
    case 61:
    case 62:
    case 63:
        return {kEditClass, nullptr, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP};
    case 23:
    case 81:
        return {kScrollBarClass, nullptr, SBS_VERT};
    case 82:
    case 84:
        return {kScrollBarClass, nullptr, SBS_HORZ};
    case 85:
        return {0, TRACKBAR_CLASSW, TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP};
    case 104:
        return {0, WC_TABCONTROLW, WS_TABSTOP};
    case 105:
        return {0, WC_TREEVIEWW, WS_BORDER | WS_TABSTOP};
    default:  // the static texts and the pictures
        return {kStaticClass, nullptr, SS_LEFT};
    }
}

void PageTest::SetUp()
{
    UiContextTest::SetUp();
    // Failures the UI driver reports become non-fatal gtest failures, so the test goes on running.
    ui_.setFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
    LoadUiResourceLibrary(context_);
}

void PageTest::TearDown()
{
    // Open pages are closed before the model table comes back, while their descriptors are still
    // in the test table.
    for (HWND page : open_) {
        if (IsWindow(page)) ClosePage(page);
    }
    open_.clear();
    TemplatePageIds().clear();
    // Puts back the model's table that the first InstallPages saved. The test table points into
    // pages_ and installed_, which belong to this fixture.
    if (context_ != nullptr && modelTable_ != nullptr) context_->pageTable = modelTable_;
    modelTable_ = nullptr;
    UiContextTest::TearDown();
}

// Replaces the context's page table with one built from the given pages. A page with no controls
// is copied from the model's page of the same id; a page with controls gets items built from them.
void PageTest::InstallPages(std::vector<TestPage> pages)
{
    ASSERT_NE(context_, nullptr);
    // Saved only on the first call. A later call therefore still copies from the model and not
    // from an earlier test table.
    if (modelTable_ == nullptr) modelTable_ = context_->pageTable;
    installed_.clear();
    pages_.clear();
    for (TestPage& source : pages) {
        auto page = std::make_unique<InstalledPage>();
        page->source = std::move(source);
        PageDesc desc{};
        desc.pageId = page->source.pageId;
        desc.sheetMask = page->source.sheetMask;
        desc.helpId = page->source.helpId;
        if (page->source.symbol != nullptr) {
            const SymbolEntry* symbol = FindSymbolByName(page->source.symbol);
            EXPECT_NE(symbol, nullptr) << page->source.symbol;
            if (symbol != nullptr) desc.symbolKey = symbol->symbolKey;
        }
        if (page->source.controls.empty()) {
            // The model's page of that id.
            PageDesc* model = nullptr;
            // The loop does not stop at the first match, so with duplicate ids the model's last
            // page of that id is used.
            for (int i = 0; modelTable_ != nullptr && i < modelTable_->count; ++i) {
                if (modelTable_->pages[i].pageId == desc.pageId) model = &modelTable_->pages[i];
            }
            EXPECT_NE(model, nullptr) << "page " << desc.pageId;
            if (model != nullptr) {
                // A model page keeps all its fields; only items, itemCount and window are set
                // below.
                desc = *model;
                page->items.assign(model->items, model->items + std::max<int>(model->itemCount, 0));
            }
        } else {
            // Reserving once keeps the stored extra data from moving while elements are added, so
            // the data() pointers placed in the items stay valid.
            page->extraData.reserve(page->source.controls.size());
            for (const TestPageControl& control : page->source.controls) {
                PageItem item{};
                item.controlId = control.controlId;
                item.controlType = control.controlType;
                item.linkedControlId = control.linkedControlId;
                item.flags = control.flags;
                item.restrictionMessageId = control.restrictionMessageId;
                item.lockMessageId = control.lockMessageId;
                item.followUpCommand = control.followUpCommand;
                if (control.symbol != nullptr) {
                    const SymbolEntry* symbol = FindSymbolByName(control.symbol);
                    EXPECT_NE(symbol, nullptr) << control.symbol;
                    if (symbol != nullptr) item.symbolKey = symbol->symbolKey;
                }
                page->extraData.push_back(control.extraData);
                // An empty extraData leaves the item's pointer as zero-initialised.
                if (!control.extraData.empty()) item.extraData = page->extraData.back().data();
                page->items.push_back(item);
            }
        }
        // The items live in the InstalledPage behind a unique_ptr, so moving that pointer into
        // installed_ does not move them.
        desc.items = page->items.empty() ? nullptr : page->items.data();
        desc.itemCount = static_cast<std::int16_t>(page->items.size());
        // A copied model page could carry a window; the page is not open yet.
        desc.window = nullptr;
        pages_.push_back(desc);
        installed_.push_back(std::move(page));
    }
    testTable_.count = static_cast<std::int16_t>(pages_.size());
    testTable_.pages = pages_.data();
    // From here Page, Item and the page engine all find pages through this table.
    context_->pageTable = &testTable_;
}

PageDesc* PageTest::Page(WORD pageId)
{
    return FindPage(context_, static_cast<std::int16_t>(pageId));
}

PageItem* PageTest::Item(WORD pageId, WORD controlId)
{
    PageDesc* page = Page(pageId);
    return page != nullptr ? FindPageControl(context_, page, static_cast<std::int16_t>(controlId)) : nullptr;
}

// Returns null for a page with no controls, which comes from the resource library by id. Each call
// builds a new writer and replaces the previous one, so a pointer returned earlier for that page
// is only good until the next Template, OpenPage or RunModalPage call for it.
const DLGTEMPLATE* PageTest::Template(WORD pageId)
{
    for (auto& page : installed_) {
        if (page->source.pageId != pageId || page->source.controls.empty()) continue;
        // A page is built as a sheet page unless its sheetMask has kSheetSubDialog.
        const bool sheetPage = (page->source.sheetMask & kSheetSubDialog) == 0;
        page->writer = std::make_unique<DialogTemplateWriter>(MakeTemplate(page->source, sheetPage));
        return page->writer->get();
    }
    return nullptr;
}

HWND PageTest::OpenPage(WORD pageId, HWND owner)
{
    // The context names the page before its dialog is created.
    context_->currentPageId = static_cast<std::int16_t>(pageId);
    const HINSTANCE library = LoadUiResourceLibrary(context_);
    HWND page = nullptr;
    for (auto& installed : installed_) {
        if (installed->source.pageId != pageId || installed->source.controls.empty()) continue;
        // Always built as a popup (sheetPage false), whatever the page's sheetMask says.
        installed->writer = std::make_unique<DialogTemplateWriter>(MakeTemplate(installed->source, false));
        page = CreateDialogIndirectParamW(library, installed->writer->get(), owner, ui::PageDialogProc,
                                          reinterpret_cast<LPARAM>(context_));
    }
    // Falls back to the resource library's template only when no installed page with that id has
    // controls. Calling Template here also rebuilds that page's writer.
    if (page == nullptr && Template(pageId) == nullptr)
        page = CreateDialogParamW(library, MAKEINTRESOURCEW(pageId), owner, ui::PageDialogProc,
                                  reinterpret_cast<LPARAM>(context_));
    EXPECT_NE(page, nullptr) << "page " << pageId << " did not open";
    if (page == nullptr) return nullptr;
    ShowWindow(page, SW_SHOW);
    open_.push_back(page);
    // Lets the messages posted during creation run before the test goes on.
    Pump();
    return page;
}

HWND PageTest::OpenSheetPage(WORD pageId, SIZE pageSize)
{
    context_->currentPageId = static_cast<std::int16_t>(pageId);
    const HINSTANCE library = LoadUiResourceLibrary(context_);
    // The frame holds the page 6 pixels in from its top left and its buttons
    // below the page; it grows once the page is made when the page is larger.
    if (pageSize.cx <= 0 || pageSize.cy <= 0) pageSize = kSheetPageSize;
    // Example with a 200×150 page: the frame is 210×178 and the buttons sit at y 160.
    DialogTemplateWriter frameTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0,
                                       static_cast<SHORT>(pageSize.cx + 10), static_cast<SHORT>(pageSize.cy + 28),
                                       u"Printing Preferences");
    const SHORT buttonTop = static_cast<SHORT>(pageSize.cy + 10);
    // This puts three 50-wide buttons 54 apart with Apply's right edge at the page's width. For a
    // 200-wide page, OK is at 42, Cancel at 96, and Apply at 150, ending at 200.
    const SHORT buttonLeft = static_cast<SHORT>(pageSize.cx + 4 - 3 * 54);
    frameTemplate.item(kButtonClass, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, buttonLeft, buttonTop, 50,
                       14, IDOK, u"OK");
    frameTemplate.item(kButtonClass, WS_CHILD | WS_VISIBLE | WS_TABSTOP, static_cast<SHORT>(buttonLeft + 54),
                       buttonTop, 50, 14, IDCANCEL, u"Cancel");
    frameTemplate.item(kButtonClass, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED,
                       static_cast<SHORT>(buttonLeft + 108), buttonTop, 50, 14, kApplyButton, u"&Apply");
    // The frame has no module instance; StandInFrameProc answers what the page asks of its sheet.
    HWND frame = CreateDialogIndirectParamW(nullptr, frameTemplate.get(), nullptr, StandInFrameProc, 0);
    EXPECT_NE(frame, nullptr);
    if (frame == nullptr) return nullptr;
    ShowWindow(frame, SW_SHOW);

    // Kept on the heap in sheetPages_ until the fixture ends, because the page gets a pointer to
    // it through its WM_INITDIALOG.
    auto sheetPage = std::make_unique<PROPSHEETPAGEW>();
    *sheetPage = {};
    sheetPage->dwSize = sizeof(PROPSHEETPAGEW);
    sheetPage->hInstance = library;
    sheetPage->pfnDlgProc = ui::PageDialogEntry;
    sheetPage->lParam = reinterpret_cast<LPARAM>(context_);
    HWND page = nullptr;
    if (const DLGTEMPLATE* made = Template(pageId)) {
        sheetPage->dwFlags = PSP_DLGINDIRECT;
        sheetPage->pResource = made;
        // As a real sheet does, the page's WM_INITDIALOG receives the PROPSHEETPAGEW, with the
        // context in its lParam. SheetPageStart is not used here; currentPageId was already set
        // above.
        page = CreateDialogIndirectParamW(library, made, frame, ui::PageDialogEntry,
                                          reinterpret_cast<LPARAM>(sheetPage.get()));
    } else {
        sheetPage->pszTemplate = MAKEINTRESOURCEW(pageId);
        page = CreateDialogParamW(library, MAKEINTRESOURCEW(pageId), frame, ui::PageDialogEntry,
                                  reinterpret_cast<LPARAM>(sheetPage.get()));
    }
    EXPECT_NE(page, nullptr) << "page " << pageId << " did not open";
    sheetPages_.push_back(std::move(sheetPage));
    if (page == nullptr) {
        DestroyWindow(frame);
        return nullptr;
    }
    // The page is as large as the sheet's page, or as its own template when
    // that is larger (a sheet grows to its largest page).
    RECT own{};
    GetWindowRect(page, &own);
    RECT area{0, 0, pageSize.cx, pageSize.cy};
    // Converts dialog units to pixels with the frame's font; area then takes the larger of that
    // and the page's own window size.
    MapDialogRect(frame, &area);
    area.right = std::max(area.right, own.right - own.left);
    area.bottom = std::max(area.bottom, own.bottom - own.top);
    RECT usual{0, 0, pageSize.cx, pageSize.cy};
    MapDialogRect(frame, &usual);
    // Places the page at 6,6 in pixels; the size follows in the next call.
    MoveWindow(page, 6, 6, 0, 0, FALSE);
    SetWindowPos(page, nullptr, 6, 6, area.right, area.bottom, SWP_NOZORDER);
    // Example: the usual area is 300×225 pixels and the page is 320×225. Then dx is 20 and dy is
    // 0, each other child moves 20 pixels right, and the frame grows 20 pixels wider.
    if (area.right > usual.right || area.bottom > usual.bottom) {
        // A larger page moves the frame's buttons (and any the page added
        // beside them) right and down by as much, and grows the frame.
        const int dx = area.right - usual.right, dy = area.bottom - usual.bottom;
        for (HWND child = GetWindow(frame, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (child == page) continue;
            RECT at{};
            GetWindowRect(child, &at);
            // Turns screen coordinates into the frame's client coordinates, which MoveWindow takes
            // for a child.
            MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&at), 2);
            MoveWindow(child, at.left + dx, at.top + dy, at.right - at.left, at.bottom - at.top, FALSE);
        }
        RECT frameArea{};
        GetWindowRect(frame, &frameArea);
        MoveWindow(frame, frameArea.left, frameArea.top, frameArea.right - frameArea.left + dx,
                   frameArea.bottom - frameArea.top + dy, TRUE);
    }
    ShowWindow(page, SW_SHOW);
    open_.push_back(page);
    Pump();
    // A sheet sends PSN_SETACTIVE when it shows a page.
    Notify(page, PSN_SETACTIVE);
    Pump();
    return page;
}

INT_PTR PageTest::RunModalPage(WORD pageId, std::function<void(HWND page)> script, HWND owner)
{
    context_->currentPageId = static_cast<std::int16_t>(pageId);
    const HINSTANCE library = LoadUiResourceLibrary(context_);
    // The script receives the window recorded in the descriptor of the page the context currently
    // names, or null when no installed page has that id. It is looked up on each call, so it
    // follows a change of page.
    ui_.onIdle([this, script = std::move(script)]() {
        HWND page = Page(static_cast<WORD>(context_->currentPageId)) != nullptr
                        ? static_cast<HWND>(Page(static_cast<WORD>(context_->currentPageId))->window)
                        : nullptr;
        if (script) script(page);
    });
    for (auto& installed : installed_) {
        if (installed->source.pageId != pageId || installed->source.controls.empty()) continue;
        installed->writer = std::make_unique<DialogTemplateWriter>(MakeTemplate(installed->source, false));
        // The first installed page of that id with controls is run from its built popup template.
        // Otherwise the library's resource of that id is used. The modal dialog's end result is
        // returned.
        return DialogBoxIndirectParamW(library, installed->writer->get(), owner, ui::PageDialogProc,
                                       reinterpret_cast<LPARAM>(context_));
    }
    return DialogBoxParamW(library, MAKEINTRESOURCEW(pageId), owner, ui::PageDialogProc,
                           reinterpret_cast<LPARAM>(context_));
}

// Pages built from templates start in SheetPageStart, so the context's current page follows the
// page the sheet creates. Resource pages go straight to PageDialogEntry.
INT_PTR PageTest::RunSheet(const std::vector<WORD>& pageIds, std::function<void(HWND frame)> script)
{
    const HINSTANCE library = LoadUiResourceLibrary(context_);
    std::vector<PROPSHEETPAGEW> sheetPages;
    for (WORD pageId : pageIds) {
        PROPSHEETPAGEW sheetPage{};
        sheetPage.dwSize = sizeof(PROPSHEETPAGEW);
        sheetPage.hInstance = library;
        sheetPage.lParam = reinterpret_cast<LPARAM>(context_);
        if (const DLGTEMPLATE* made = Template(pageId)) {
            sheetPage.dwFlags = PSP_DLGINDIRECT;
            sheetPage.pResource = made;
            sheetPage.pfnDlgProc = SheetPageStart;
            TemplatePageIds().push_back({made, pageId});
        } else {
            sheetPage.pszTemplate = MAKEINTRESOURCEW(pageId);
            sheetPage.pfnDlgProc = ui::PageDialogEntry;
        }
        sheetPages.push_back(sheetPage);
    }
    // An empty list leaves currentPageId as it was.
    if (!pageIds.empty()) context_->currentPageId = static_cast<std::int16_t>(pageIds.front());
    const std::u16string caption = u"Test Printing Preferences";
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(PROPSHEETHEADERW);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hInstance = library;
    header.pszCaption = caption.c_str();
    header.nPages = static_cast<UINT>(sheetPages.size());
    header.ppsp = sheetPages.data();
    // The script runs with the frame once a dialog with this caption appears. The caption string
    // lives until PropertySheetW returns.
    ui_.onDialogCaption(caption, [script = std::move(script)](HWND frame) {
        if (script) script(frame);
    });
    return PropertySheetW(&header);
}

// Sends a property sheet notification the way a sheet would, with the page's parent as sender, and
// returns the page's answer.
LONG_PTR PageTest::Notify(HWND page, UINT code, LPARAM lParam)
{
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = GetParent(page);
    notify.hdr.idFrom = 0;
    notify.hdr.code = code;
    notify.lParam = lParam;
    // Cleared first, so a page that ignores the code reads back 0 and not a result left from an
    // earlier message.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
    return GetWindowLongPtrW(page, DWLP_MSGRESULT);
}

void PageTest::ClosePage(HWND page)
{
    HWND frame = GetParent(page);
    // Clears the descriptor's window and those of its items, so later lookups do not return a
    // destroyed window.
    if (PageDesc* desc = FindPageByWindowOf(page)) {
        desc->window = nullptr;
        for (int i = 0; desc->items != nullptr && i < desc->itemCount; ++i) desc->items[i].window = nullptr;
    }
    DestroyWindow(page);
    // Also destroys the page's parent, which for OpenSheetPage is its frame.
    if (frame != nullptr && IsWindow(frame)) DestroyWindow(frame);
    open_.erase(std::remove(open_.begin(), open_.end(), page), open_.end());
}

// Searches the context's current table; returns null when no descriptor holds that window.
PageDesc* PageTest::FindPageByWindowOf(HWND page)
{
    for (int i = 0; context_->pageTable != nullptr && i < context_->pageTable->count; ++i) {
        if (context_->pageTable->pages[i].window == static_cast<void*>(page)) return &context_->pageTable->pages[i];
    }
    return nullptr;
}

void PageTest::Select(HWND page, WORD controlId, std::u16string_view rowText)
{
    HWND control = Control(page, controlId);
    ASSERT_NE(control, nullptr) << "no control " << controlId;
    const std::vector<std::u16string> rows = ui_.rowTexts(control);
    // Needs an exact match of the whole row text; the first such row is selected.
    const auto found = std::find(rows.begin(), rows.end(), rowText);
    ASSERT_NE(found, rows.end()) << "control " << controlId << " has no row with the text asked";
    ui_.selectRow(control, static_cast<int>(found - rows.begin()));
    Pump();
}

void PageTest::SelectRow(HWND page, WORD controlId, int row)
{
    HWND control = Control(page, controlId);
    ASSERT_NE(control, nullptr) << "no control " << controlId;
    ui_.selectRow(control, row);
    Pump();
}

void PageTest::Type(HWND page, WORD controlId, std::u16string_view text)
{
    HWND control = Control(page, controlId);
    ASSERT_NE(control, nullptr) << "no control " << controlId;
    ui_.setFocus(control);
    // Selects all the text, so the typed text replaces what was there.
    SendMessageW(control, EM_SETSEL, 0, -1);
    ui_.type(control, text);
    Pump();
    // Moving the focus on commits the edit.
    ui_.setFocus(page);
    Pump();
}

void PageTest::Click(HWND page, WORD controlId)
{
    HWND control = Control(page, controlId);
    // Controls the page cannot find, such as the frame's OK or Apply buttons, are looked for in
    // the page's parent.
    if (control == nullptr && GetParent(page) != nullptr) control = GetDlgItem(GetParent(page), controlId);
    ASSERT_NE(control, nullptr) << "no control " << controlId;
    ui_.click(control);
    Pump();
}

// First tries the symbol "KSD_" followed by the name; a name X looks up KSD_X and, if that symbol
// has a positive item id, returns its item. Otherwise it scans the item table for an item whose
// name is the widened name.
SettingItemDescriptor* PageTest::Descriptor(const char* itemName)
{
    const SymbolEntry* symbol = nullptr;
    const std::string name = std::string("KSD_") + itemName;
    symbol = FindSymbolByName(name.c_str());
    if (symbol != nullptr && symbol->itemId > 0) return FindItem(context_, static_cast<std::uint16_t>(symbol->itemId));
    for (int i = 0; context_->itemTable != nullptr && i < context_->itemTable->count; ++i) {
        SettingItemDescriptor& item = context_->itemTable->items[i];
        const WCHAR* itemText = GetItemName(context_, item.id);
        if (itemText != nullptr && std::u16string_view(itemText) == Widen(itemName)) return &item;
    }
    ADD_FAILURE() << "no item " << itemName;
    return nullptr;
}

std::uint32_t PageTest::ItemOption(const char* itemName)
{
    SettingItemDescriptor* item = Descriptor(itemName);
    // Returns 0 when no item is found, so 0 is ambiguous; the lookup has already recorded a
    // failure.
    return item != nullptr ? ReadItemOption(context_, item) : 0;
}

void PageTest::SetOptionOf(const char* itemName, std::uint32_t option)
{
    if (SettingItemDescriptor* item = Descriptor(itemName)) WriteItemOption(context_, item, option);
}

std::uint32_t PageTest::ItemValue(const char* itemName)
{
    SettingItemDescriptor* item = Descriptor(itemName);
    return item != nullptr ? GetItemValue(context_, item->id) : 0;
}

std::filesystem::path PageTest::PicturesFolder()
{
    const char* override = std::getenv("VEXL_PAGE_PICTURES");
    // The environment variable, when set, overrides the folder fixed at build time.
    return override != nullptr ? std::filesystem::path(override) : std::filesystem::path(VEXL_PAGE_PICTURES_DIR);
}

std::filesystem::path PageTest::WritePng(HWND page, const std::string& name)
{
    std::error_code ignored;
    // Errors here are ignored; a folder that could not be made shows up as the failed expectation
    // on writePng.
    std::filesystem::create_directories(PicturesFolder(), ignored);
    const std::filesystem::path file = PicturesFolder() / (name + ".png");
    EXPECT_TRUE(ui_.writePng(page, file)) << file;
    return file;
}

// ---- sheets through the libraries ----------------------------------------------------------------

void SheetTest::SetUp()
{
    PageTest::SetUp();
    const std::u16string folder = kDriverFolder;
    // The driver's libraries and compstui.dll are placed on the test machine before any sheet
    // opens.
    machine::InstallFile(VEXL_TZ16E130_FILE, folder + u"\\TZ16E130.DLL");
    machine::InstallFile(VEXL_TZ16E100_FILE, folder + u"\\TZ16E100.DLL");
    machine::InstallFile(VEXL_COMPSTUI_FILE, u"C:\\WINDOWS\\system32\\compstui.dll");
    // Message boxes get their default answers, so a sheet never waits on one.
    ui_.answerMessageBoxesByDefault(true);
    // A message box takes the focus, as on a desktop: the control the
    // person was in loses it while the box is up.
    ui_.messageBoxesTakeFocus(true);
}

LONG SheetTest::RunDocumentSheet(std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& in,
                                 std::function<void(HWND frame)> script)
{
    // sheetOpened_ records that a sheet with the printer's caption actually appeared.
    ui_.onDialogCaption(SheetCaption(kPrinterName), [this, script](HWND frame) {
        sheetOpened_ = true;
        script(frame);
    });
    std::u16string name = kPrinterName;
    // Takes in as the starting settings, shows the sheet and writes the result into out. Both
    // buffers are passed through AsDevmode.
    return DocumentPropertiesW(nullptr, printer_, name.data(), AsDevmode(out), AsDevmode(in),
                               DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
}

BOOL SheetTest::RunDeviceSheet(std::function<void(HWND frame)> script)
{
    ui_.onDialogCaption(SheetCaption(kPrinterName), [this, script](HWND frame) {
        sheetOpened_ = true;
        script(frame);
    });
    return PrinterPropertiesW(nullptr, printer_);
}

// Copies the devmode into the context's store for a moment, reads the item's value, then restores
// the store's old bytes. Only devmode.size() bytes are saved and restored, so the store must be at
// least that large.
std::uint32_t SheetTest::ValueIn(const std::vector<std::uint8_t>& devmode, std::uint16_t id)
{
    std::vector<std::uint8_t> saved(GetStoreBytes(context_), GetStoreBytes(context_) + devmode.size());
    std::memcpy(GetStoreBytes(context_), devmode.data(), devmode.size());
    const std::uint32_t value = GetItemValue(context_, id);
    std::memcpy(GetStoreBytes(context_), saved.data(), saved.size());
    return value;
}

// Returns the lParam of each list-view row, in row order.
std::vector<LPARAM> ListViewRowData(HWND view)
{
    std::vector<LPARAM> rows;
    const auto count = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        rows.push_back(item.lParam);
    }
    return rows;
}

std::vector<std::uint8_t> SheetTest::DefaultJobDevmode()
{
    std::u16string name = kPrinterName;
    // With no buffers and no flags, the call returns the size the devmode needs.
    const LONG size = DocumentPropertiesW(nullptr, printer_, name.data(), nullptr, nullptr, 0);
    EXPECT_GT(size, 0);
    // At least one byte, so AsDevmode gets a buffer even if the size query fails.
    std::vector<std::uint8_t> devmode(static_cast<std::size_t>(std::max<LONG>(size, 1)));
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), AsDevmode(devmode), nullptr, DM_OUT_BUFFER), IDOK);
    return devmode;
}

HWND SheetTest::ShowSheetPage(HWND frame, WORD pageId)
{
    // Selects tabs 0 to 63 in turn, stopping when the sheet refuses an index or the shown page has
    // the id asked for.
    for (int index = 0; index < 64; ++index) {
        if (!SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(index), 0)) break;
        Pump();
        HWND page = CurrentSheetPage(frame);
        if (page != nullptr && SheetPageId(page) == pageId) return page;
    }
    ADD_FAILURE() << "the sheet has no page " << pageId;
    return nullptr;
}

HWND SheetTest::CurrentSheetPage(HWND frame)
{
    return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
}

WORD SheetTest::SheetPageId(HWND page)
{
    // The page engine keeps its context in the page's window.
    auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER));
    // Returns 0 when the page holds no context, or when no descriptor in its table holds this
    // window.
    if (context == nullptr || context->pageTable == nullptr) return 0;
    for (int i = 0; i < context->pageTable->count; ++i) {
        if (context->pageTable->pages[i].window == static_cast<void*>(page)) return context->pageTable->pages[i].pageId;
    }
    return 0;
}

void SheetTest::PressSheetButton(HWND frame, int button)
{
    SendMessageW(frame, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
    // OK or Cancel can destroy the sheet, so messages are pumped only while the frame still
    // exists.
    if (IsWindow(frame)) Pump();
}

bool SheetTest::CanApply(HWND frame)
{
    HWND apply = GetDlgItem(frame, kApplyButton);
    // False when the frame has no button with that id, as well as when the button is disabled.
    return apply != nullptr && IsWindowEnabled(apply);
}

}  // namespace vexl::test
