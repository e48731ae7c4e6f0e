// vexl-sheet: opens a property page of the demonstration printer through the
// page engine, acts on it as a user would and writes a picture of it.
//
//   vexl-sheet <machine folder> <page id> <picture.png> [action ...]
//   vexl-sheet <machine folder> --document-sheet <folder>
//   vexl-sheet <machine folder> --all-pages <folder>
//   vexl-sheet <machine folder> --controls <page id>
//   vexl-sheet <machine folder> --sheet <folder> <DEVMODE file> [--replace] [page <id> | action ...] ... [ok | cancel]
//   vexl-sheet <machine folder> --device-sheet <folder> [page <id> | action ...] ... [ok | cancel]
//   vexl-sheet --help
//
// The machine is one that "vexl-print setup" made. A page of the document or
// device sheet opens as the one page of a property sheet (its procedure is
// the engine's PageDialogEntry); any other page opens as a modal dialog
// (PageDialogProc). The actions, in order:
//
//   select <control id> <row text>   picks the combo or list row with that text
//   type <control id> <text>         replaces the edit's text by typing it
//   click <control id>               clicks the control (of the page, else of the sheet)
//   dialog-ok, dialog-cancel         presses OK or Cancel of the dialog an earlier action opened
//
// A dialog that an action opens (its modal loop runs before the action
// returns) takes the actions that follow until dialog-ok or dialog-cancel
// answers it; one that no action answers is cancelled and the run fails.
// Typing into a list or a drop-down list fails: a person chooses its row.
//
// After the actions the picture is written and the page is cancelled, so the
// printer's settings stay as they were. A message box an action raises
// answers its default button; its picture is written first, beside the
// page's: <picture>-box-<n>.png, and its caption and text are printed
// after the picture's name. "--document-sheet" writes
// page-<id>.png for every page of the document sheet into the folder,
// "--all-pages" for every page of the printer: both sheets, the sub-sheets,
// every dialog and the file dialogs.
// "--controls" lists the controls of a page, a line each: the control id,
// its window class and control type, the text it shows (a list's or combo
// box's chosen row), the setting it is bound to, and "hidden" or "greyed"
// for a control the page does not show or offer now. A "select" whose text
// is no row of the control names the rows it has; an action on a hidden or
// greyed control fails, as a person could not take it.
//
// "--sheet" opens the whole document sheet as an application does, through
// DocumentPropertiesW with a prompt (the spooler, compstui.dll and the
// printer interface library), starting from the DEVMODE the file holds, or
// from the printer's when it holds none. "page
// <id>" shows that page of the sheet; the actions act on the page shown.
// Each page shown is written as page-<id>.png into the folder after its
// actions; then "ok" or "cancel" (cancel when neither is given) closes the
// sheet; a run in which an action failed closes it with Cancel, so that
// nothing is stored. After OK the DEVMODE that came back is written to the
// file (a new file renamed over the old one) and its main fields are listed.
// An existing file is replaced only when it is a DEVMODE of the printer (as
// vexl-sheet writes one) or "--replace" is given. "--device-sheet" opens the
// printer's Properties (PrinterPropertiesW) and runs the same steps.
// Exit codes: 0 done, 1 a page could not be opened, an action failed or the
// DEVMODE file could not be written, 2 a usage fault or an input refused
// (only a usage fault repeats the usage).
#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "common/storage/resources.h"
#include "common/wiring.h"
#include "platform/machine.h"
#include "platform/printers.h"
#include "platform/property_sheets.h"
#include "platform/ui_driver.h"
#include "platform/spooler_driver.h"
#include "platform/windows.h"
#include "demo_printer.h"
#include "ui/base/ui_context.h"
#include "ui/library.h"
#include "ui/pages/file_dialogs.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/device_info.h"
#include "ui/services/messages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vexl;

constexpr int kBusyDialogPage = 4006;

// An input the program will not take (a file, a folder, a machine): one line, exit code 2.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Words that are not one of the program's forms: the line and the usage, exit code 2.
struct UsageFault : Refusal {
    using Refusal::Refusal;
};

struct Action {
    std::string verb;
    int controlId = 0;
    std::u16string text;
};

// The actions of a whole sheet: the page to show, the actions, how it closes.
struct SheetStep {
    int pageId = 0;
    std::vector<Action> actions;
};

std::u16string Widen(const std::string& text)
{
    // The arguments are UTF-8; the characters of the pages' texts are within the BMP.
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t code = c;
        int extra = 0;
        if (c >= 0xF0) {
            code = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            code = c & 0x1F;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) code = (code << 6) | (text[i] & 0x3F);
        out.push_back(code > 0xFFFF ? u'?' : static_cast<char16_t>(code));
    }
    return out;
}

std::string Narrow(std::u16string_view text)
{
    // UTF-8, as the arguments come.
    std::string out;
    for (char16_t c : text) {
        if (c == 0) break;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int ParseId(const std::string& text, const char* what)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || value <= 0 || value > 0xFFFF)
        throw UsageFault(std::string(what) + " \"" + text + "\" is not a number from 1 to 65535");
    return static_cast<int>(value);
}

std::vector<Action> ParseActions(const std::vector<std::string>& words)
{
    std::vector<Action> actions;
    for (std::size_t i = 0; i < words.size();) {
        Action action;
        action.verb = words[i];
        if (action.verb == "dialog-ok" || action.verb == "dialog-cancel") {
            actions.push_back(action);
            ++i;
            continue;
        }
        const bool withText = action.verb == "select" || action.verb == "type";
        if (!withText && action.verb != "click")
            throw UsageFault("unknown action \"" + action.verb + "\" (select, type, click, dialog-ok or dialog-cancel)");
        const std::size_t needed = withText ? 3 : 2;
        if (i + needed > words.size()) throw UsageFault("action \"" + action.verb + "\" lacks its arguments");
        action.controlId = ParseId(words[i + 1], "control id");
        if (withText) action.text = Widen(words[i + 2]);
        actions.push_back(action);
        i += needed;
    }
    return actions;
}

// Whether the control is of the window class, by its name in any case.
bool HasClass(HWND control, std::u16string_view other)
{
    WCHAR className[64] = {};
    GetClassNameW(control, className, 64);
    const std::u16string_view name = className;
    return name.size() == other.size() && std::equal(name.begin(), name.end(), other.begin(), [](char16_t a, char16_t b) {
               return std::towlower(a) == std::towlower(b);
           });
}

// Whether a person can type into the control: an edit, or a combo box with an edit.
bool TakesTyping(HWND control)
{
    if (HasClass(control, u"Edit")) return true;
    if (!HasClass(control, u"ComboBox")) return false;
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    return (style & 3) != CBS_DROPDOWNLIST;
}

// A message box as one line: its caption and its text, the lines of the
// text joined.
std::string BoxText(const windows::MessageBoxRecord& box)
{
    std::string text = Narrow(box.text);
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return "message box \"" + Narrow(box.caption) + "\": " + text;
}

class PageSession {
public:
    PageSession(DriverContext* context) : context_(context)
    {
        ui_.setFailureHandler([this](const std::string& message) { failures_.push_back(message); });
        ui_.answerMessageBoxesByDefault(true);
        // A message box the actions raise answers its default button; the
        // person sees it first: it is written beside the page's picture, and
        // what it says follows the picture's name.
        ui_.onMessageBoxUp([this](HWND box) {
            if (boxStem_.empty()) return;
            const fs::path picture = boxStem_.string() + "-box-" + std::to_string(++boxCount_) + ".png";
            if (ui_.writePng(box, picture))
                std::cout << picture.string() << "\n";
            else
                failures_.push_back("the picture " + picture.string() + " could not be written");
            if (!ui_.messageBoxLog().empty()) std::cout << "  " << BoxText(ui_.messageBoxLog().back()) << "\n";
        });
    }

    // Pictures of the message boxes go to <stem>-box-<n>.png from now on.
    void PictureBoxesAs(const fs::path& stem)
    {
        boxStem_ = stem;
        boxCount_ = 0;
    }

    // Opens the page, runs the actions, writes the picture; FALSE with the
    // reasons on standard error when something failed.
    bool Run(int pageId, const fs::path& picture, const std::vector<Action>& actions)
    {
        PageDesc* page = FindPage(context_, static_cast<std::int16_t>(pageId));
        if (page == nullptr) {
            std::cerr << "vexl-sheet: the printer has no page " << pageId << "\n";
            return false;
        }
        const HINSTANCE library = LoadUiResourceLibrary(context_);
        context_->currentPageId = static_cast<std::int16_t>(pageId);
        if (!picture.empty()) PictureBoxesAs(fs::path(picture).replace_extension());
        bool scripted = false;
        const auto script = [&](HWND window, HWND frame) {
            scripted = true;
            RunAll(window, frame, actions);
            ui_.pumpUntilIdle();
            if (listControls_)
                ListControls(page, window);
            else if (!ui_.writePng(frame != nullptr ? frame : window, picture))
                failures_.push_back("the picture " + picture.string() + " could not be written");
            if (frame != nullptr)
                PostMessageW(frame, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            else
                PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        };
        INT_PTR result = -1;
        if ((page->sheetMask & (kSheetDocument | kSheetDevice | kSheetGroupEdit | kSheetGroupOwn)) != 0) {
            const std::u16string caption = u"Page " + Widen(std::to_string(pageId));
            ui_.onDialogCaption(caption, [&](HWND frame) {
                const HWND current = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
                script(current, frame);
            });
            PROPSHEETPAGEW sheetPage{};
            sheetPage.dwSize = sizeof(sheetPage);
            sheetPage.hInstance = library;
            sheetPage.pszTemplate = MAKEINTRESOURCEW(pageId);
            sheetPage.pfnDlgProc = vexl::ui::PageDialogEntry;
            sheetPage.lParam = reinterpret_cast<LPARAM>(context_);
            PROPSHEETHEADERW header{};
            header.dwSize = sizeof(header);
            header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
            header.hInstance = library;
            header.pszCaption = caption.c_str();
            header.nPages = 1;
            header.ppsp = &sheetPage;
            result = PropertySheetW(&header);
        } else if (pageId == kBusyDialogPage) {
            // The busy dialog is modeless and shows what the driver waits for:
            // here the reading of the printer's device information.
            HWND busy = vexl::ui::ShowBusyDialogFor(context_, nullptr, vexl::ui::kDeviceQueryBusyString);
            if (busy != nullptr) {
                ui_.pumpUntilIdle();
                script(busy, nullptr);
                vexl::ui::CloseBusyDialog(busy);
            }
        } else {
            if (vexl::ui::IsFileDialogPage(page)) {
                // A file page is the open or save dialog the page engine
                // shows with the page's template: the person sees, acts on
                // and cancels that dialog.
                ui_.onIdle([&] {
                    const std::vector<HWND> shown = ui_.topWindows();
                    if (!shown.empty()) script(shown.front(), nullptr);
                });
                result = vexl::ui::LaunchSubDialog(context_, 0, static_cast<std::uint16_t>(pageId), nullptr);
            } else {
                ui_.onIdle([&] { script(static_cast<HWND>(page->window), nullptr); });
                result = DialogBoxParamW(library, MAKEINTRESOURCEW(pageId), nullptr, vexl::ui::PageDialogProc,
                                         reinterpret_cast<LPARAM>(context_));
            }
        }
        if (!scripted) {
            std::cerr << "vexl-sheet: page " << pageId
                      << " could not be opened: the UI resource library has no dialog template for it"
                      << " (result " << result << ")\n";
            return false;
        }
        for (const std::string& failure : failures_) std::cerr << "vexl-sheet: page " << pageId << ": " << failure << "\n";
        const bool ok = failures_.empty();
        failures_.clear();
        return ok;
    }

    // The next Run lists the page's controls instead of writing its picture.
    void ListInstead() { listControls_ = true; }

    // The pages from now on open on this context's settings.
    void UseContext(DriverContext* context) { context_ = context; }

private:
    // Runs the actions in the page; a dialog that one of them opens takes
    // the actions after it until dialog-ok or dialog-cancel closes it.
    void RunAll(HWND page, HWND frame, const std::vector<Action>& actions)
    {
        std::size_t next = 0;
        RunActions(page, frame, actions, next);
        if (next < actions.size() && failures_.empty())
            failures_.push_back(actions[next].verb + ": no dialog is open to answer (an action before it opens one)");
    }

    void RunActions(HWND window, HWND frame, const std::vector<Action>& actions, std::size_t& next)
    {
        while (next < actions.size() && failures_.empty()) {
            const Action& action = actions[next];
            if (action.verb == "dialog-ok" || action.verb == "dialog-cancel") return;
            ++next;
            // A dialog the action opens runs its own loop before the action
            // returns: the next idle wait of that loop hands it the actions.
            auto pending = std::make_shared<bool>(true);
            const std::vector<HWND> before = ui_.topWindows();
            ui_.onIdle([this, pending, before, &actions, &next, action] {
                if (!*pending) return;
                *pending = false;
                AnswerOpenedDialog(before, actions, next, action);
            });
            Act(window, frame, action);
            *pending = false;
        }
    }

    // The idle waits a dialog's answer looks for the dialog it opens in.
    static constexpr int kIdleLooks = 3;

    // A dialog that the answer to `answered` opens (OK of a print type's
    // details asks for the password again) takes the actions after the
    // answer, as a dialog an action opens does. The next idle waits look for
    // it while `answered` is still open; a closed one opened nothing.
    void AnswerWhatOpens(HWND answered, std::vector<HWND> open, const std::vector<Action>& actions,
                         std::size_t& next, Action answer, int looks)
    {
        ui_.onIdle([this, answered, open, &actions, &next, answer, looks] {
            if (!IsWindow(answered)) return;
            for (HWND shown : ui_.topWindows()) {
                if (std::find(open.begin(), open.end(), shown) == open.end()) {
                    AnswerOpenedDialog(open, actions, next, answer);
                    return;
                }
            }
            if (looks > 1) AnswerWhatOpens(answered, open, actions, next, answer, looks - 1);
        });
    }

    void AnswerOpenedDialog(const std::vector<HWND>& before, const std::vector<Action>& actions, std::size_t& next,
                            const Action& opener)
    {
        HWND dialog = nullptr;
        for (HWND shown : ui_.topWindows())
            if (std::find(before.begin(), before.end(), shown) == before.end()) dialog = dialog ? dialog : shown;
        if (dialog == nullptr) return;
        RunActions(dialog, nullptr, actions, next);
        ui_.pumpUntilIdle();
        if (next < actions.size() && failures_.empty()) {
            // The answer may open a dialog of its own (OK of a print type's
            // details asks for the password again): it takes the actions
            // after the answer, as a dialog an action opens does.
            const Action answer = actions[next++];
            AnswerWhatOpens(dialog, ui_.topWindows(), actions, next, answer, kIdleLooks);
            ui_.pressButton(dialog, answer.verb == "dialog-ok" ? IDOK : IDCANCEL);
            return;
        }
        // Nothing answers the dialog: it is cancelled, and the run fails.
        if (failures_.empty())
            failures_.push_back(opener.verb + (opener.controlId != 0 ? " " + std::to_string(opener.controlId) : "") +
                                " opened the dialog \"" +
                                Narrow(ui_.text(dialog)) +
                                "\", which no action answered (end its actions with dialog-ok or dialog-cancel); "
                                "it was cancelled");
        ui_.pressButton(dialog, IDCANCEL);
    }

    void ListControls(PageDesc* page, HWND window)
    {
        std::cout << "page " << page->pageId << ": id, window class (control type), text, setting\n";
        for (int i = 0; i < page->itemCount; ++i) {
            const PageItem& item = page->items[i];
            const HWND control = window != nullptr ? GetDlgItem(window, item.controlId) : nullptr;
            if (control == nullptr) continue;
            WCHAR className[64] = {};
            GetClassNameW(control, className, 64);
            std::u16string text = ui_.text(control);
            const std::vector<std::u16string> rows = ui_.rowTexts(control);
            const int chosen = rows.empty() ? -1 : ui_.cursel(control);
            if (chosen >= 0 && chosen < static_cast<int>(rows.size())) text = rows[static_cast<std::size_t>(chosen)];
            const SymbolEntry* symbol = item.symbolKey != 0 ? FindSymbolByKey(item.symbolKey) : nullptr;
            const bool hidden = (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) == 0;
            std::cout << "  " << item.controlId << "\t" << Narrow(className) << " (" << item.controlType << ")\t\""
                      << Narrow(text) << "\"\t" << (symbol != nullptr && symbol->name != nullptr ? symbol->name : "-")
                      << (hidden ? "\thidden" : !IsWindowEnabled(control) ? "\tgreyed" : "") << "\n";
        }
    }

    // Chooses the row as a person does: a list box's row by a click on it
    // (on a list of check rows, such as the installed options, the click
    // ticks or clears the row), a combo box's row through the list.
    void SelectRow(HWND control, int row)
    {
        RECT rect{};
        if (HasClass(control, u"ListBox") &&
            SendMessageW(control, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0) != LB_ERR &&
            SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect)) != LB_ERR) {
            ui_.click(control, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
            return;
        }
        ui_.selectRow(control, row);
    }

    void Act(HWND page, HWND frame, const Action& action)
    {
        HWND control = page != nullptr ? GetDlgItem(page, action.controlId) : nullptr;
        if (control == nullptr && frame != nullptr && action.verb == "click") control = GetDlgItem(frame, action.controlId);
        if (control == nullptr) {
            failures_.push_back(action.verb + ": the page has no control " + std::to_string(action.controlId));
            return;
        }
        // A person acts only on what the page shows and offers.
        if ((GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) == 0) {
            failures_.push_back(action.verb + ": control " + std::to_string(action.controlId) +
                                " is hidden on the page now");
            return;
        }
        if (!IsWindowEnabled(control)) {
            failures_.push_back(action.verb + ": control " + std::to_string(action.controlId) +
                                " is greyed on the page now");
            return;
        }
        if (action.verb == "select") {
            const std::vector<std::u16string> rows = ui_.rowTexts(control);
            const auto found = std::find(rows.begin(), rows.end(), action.text);
            if (found == rows.end()) {
                std::string known;
                for (const std::u16string& row : rows) known += (known.empty() ? "\"" : ", \"") + Narrow(row) + "\"";
                failures_.push_back("select: control " + std::to_string(action.controlId) + " has no row \"" +
                                    Narrow(action.text) + "\"; its rows are: " + (known.empty() ? "(none)" : known));
                return;
            }
            SelectRow(control, static_cast<int>(found - rows.begin()));
        } else if (action.verb == "type") {
            if (!TakesTyping(control)) {
                failures_.push_back("type: control " + std::to_string(action.controlId) +
                                    " takes no typing (a list or drop-down list: choose a row with select)");
                return;
            }
            ui_.setFocus(control);
            SendMessageW(control, EM_SETSEL, 0, -1);
            ui_.type(control, action.text);
            ui_.setFocus(page);
        } else {
            ui_.click(control);
        }
        ui_.pumpUntilIdle();
    }

    DriverContext* context_;
    bool listControls_ = false;
    fs::path boxStem_;
    int boxCount_ = 0;
    vexl::windows::UiDriver ui_;
    std::vector<std::string> failures_;

    friend class SheetSession;
};

// The page of the sheet in that window: the page engine keeps its context
// in the page's window.
int PageIdOf(HWND page)
{
    auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER));
    if (page == nullptr || context == nullptr || context->pageTable == nullptr) return 0;
    for (int i = 0; i < context->pageTable->count; ++i) {
        if (context->pageTable->pages[i].window == static_cast<void*>(page)) return context->pageTable->pages[i].pageId;
    }
    return 0;
}

// The whole document sheet as an application opens it.
class SheetSession {
public:
    explicit SheetSession(PageSession& pages) : pages_(pages) {}

    // Runs the sheet, starting from the DEVMODE `start` (empty: the
    // printer's); TRUE when every step went through. `accepted` tells
    // whether the sheet closed with OK; `devmode` is then what came back.
    bool Run(HANDLE printer, const fs::path& folder, const std::vector<SheetStep>& steps, bool ok,
             const std::vector<std::uint8_t>& start, bool& accepted, std::vector<std::uint8_t>& devmode)
    {
        std::u16string name = vexl::host::kDemoPrinterName;
        const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
        if (size <= 0) {
            std::cerr << "vexl-sheet: the printer's library gives no DEVMODE size\n";
            return false;
        }
        std::vector<std::uint8_t> in(static_cast<std::size_t>(size));
        devmode.assign(in.size(), 0);
        if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(in.data()), nullptr,
                                DM_OUT_BUFFER) != IDOK) {
            std::cerr << "vexl-sheet: the printer's library gives no DEVMODE\n";
            return false;
        }
        if (!start.empty()) in = start;
        bool opened = false;
        Script(name, folder, steps, ok, opened);
        const LONG answer =
            DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()),
                                reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        accepted = answer == IDOK;
        if (!opened) {
            std::cerr << "vexl-sheet: the document sheet did not open (DocumentPropertiesW answered " << answer
                      << "; is compstui.dll on the machine?)\n";
            return false;
        }
        return Finish();
    }

    // Runs the device sheet (the printer's Properties) as an application
    // opens it; `accepted` tells whether it closed with OK, after which the
    // printer interface library keeps what it stores of the printer's settings.
    bool RunDevice(HANDLE printer, const fs::path& folder, const std::vector<SheetStep>& steps, bool ok,
                   bool& accepted)
    {
        std::u16string name = vexl::host::kDemoPrinterName;
        bool opened = false;
        Script(name, folder, steps, ok, opened);
        const BOOL shown = PrinterPropertiesW(nullptr, printer);
        if (!opened) {
            std::cerr << "vexl-sheet: the device sheet did not open (PrinterPropertiesW answered " << shown
                      << ", last error " << GetLastError() << ")\n";
            return false;
        }
        accepted = shown && ok && pages_.failures_.empty();
        return Finish();
    }

private:
    // The person's steps for the sheet of the printer; the sheet closes with
    // OK when asked and nothing failed, else with Cancel: a run that failed
    // stores nothing.
    void Script(const std::u16string& name, const fs::path& folder, const std::vector<SheetStep>& steps, bool ok,
                bool& opened)
    {
        pages_.ui_.onDialogCaption(windows::UiDriver::propertiesCaption(name), [this, &folder, &steps, ok, &opened](HWND frame) {
            opened = true;
            for (const SheetStep& step : steps)
                if (pages_.failures_.empty()) RunStep(frame, folder, step);
            pages_.ui_.pressButton(frame, ok && pages_.failures_.empty() ? IDOK : IDCANCEL);
        });
    }

    bool Finish()
    {
        for (const std::string& failure : pages_.failures_) std::cerr << "vexl-sheet: " << failure << "\n";
        const bool clean = pages_.failures_.empty();
        pages_.failures_.clear();
        return clean;
    }

    void RunStep(HWND frame, const fs::path& folder, const SheetStep& step)
    {
        HWND page = ShowPage(frame, step.pageId);
        if (page == nullptr) {
            pages_.failures_.push_back("the document sheet has no page " + std::to_string(step.pageId));
            return;
        }
        const fs::path picture = folder / ("page-" + std::to_string(step.pageId) + ".png");
        pages_.PictureBoxesAs(fs::path(picture).replace_extension());
        pages_.RunAll(page, frame, step.actions);
        pages_.ui_.pumpUntilIdle();
        if (pages_.ui_.writePng(frame, picture))
            std::cout << picture.string() << "\n";
        else
            pages_.failures_.push_back("the picture " + picture.string() + " could not be written");
    }

    HWND ShowPage(HWND frame, int pageId)
    {
        for (int index = 0; SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(index), 0); ++index) {
            pages_.ui_.pumpUntilIdle();
            HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (PageIdOf(page) == pageId) return page;
        }
        return nullptr;
    }

    PageSession& pages_;
};

// The steps of "--sheet": "page <id>" starts a step; the actions belong to
// the step before them; "ok" or "cancel" ends the list.
std::vector<SheetStep> ParseSheetSteps(const std::vector<std::string>& words, bool& ok)
{
    std::vector<SheetStep> steps;
    ok = false;
    std::vector<std::string> pending;
    auto flush = [&] {
        if (pending.empty()) return;
        if (steps.empty()) throw UsageFault("an action comes before the first \"page <id>\"");
        std::vector<Action> actions = ParseActions(pending);
        steps.back().actions.insert(steps.back().actions.end(), actions.begin(), actions.end());
        pending.clear();
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "page") {
            flush();
            if (i + 1 >= words.size()) throw UsageFault("\"page\" lacks its page id");
            steps.push_back(SheetStep{ParseId(words[++i], "page id"), {}});
        } else if (words[i] == "ok" || words[i] == "cancel") {
            if (i + 1 != words.size()) throw UsageFault("\"" + words[i] + "\" must be the last word");
            flush();
            ok = words[i] == "ok";
        } else {
            pending.push_back(words[i]);
        }
    }
    flush();
    return steps;
}

// The DEVMODE's main fields, a line each.
void ListDevmode(const std::vector<std::uint8_t>& bytes)
{
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(bytes.data());
    std::cout << "DEVMODE: paper " << devmode->dmPaperSize << ", orientation " << devmode->dmOrientation
              << ", copies " << devmode->dmCopies << ", duplex " << devmode->dmDuplex << ", resolution "
              << devmode->dmPrintQuality << " x " << devmode->dmYResolution << ", colour " << devmode->dmColor << "\n";
}

// A folder for pictures: one that exists, or one that can be made; never a file.
void TakeFolder(const fs::path& folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (fs::exists(status) && !fs::is_directory(status))
        throw Refusal(folder.string() + " is a file, not a folder for the pictures (give a folder)");
    // A folder still to be made needs a folder to be made in.
    fs::path parent = folder.parent_path();
    while (!parent.empty() && !fs::exists(fs::status(parent, error)) && parent != parent.parent_path())
        parent = parent.parent_path();
    if (!parent.empty() && fs::exists(fs::status(parent, error)) && !fs::is_directory(fs::status(parent, error)))
        throw Refusal(parent.string() + " is a file, so the folder " + folder.string() +
                      " for the pictures cannot be made (give a folder)");
}

// Makes the folder for the pictures; a refusal with the reason when it cannot.
void MakeFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw Refusal("the folder " + folder.string() + " for the pictures cannot be made (" + error.message() + ")");
}

// The DEVMODE file of --sheet: a new file, or one that holds a DEVMODE with
// a driver part, as this program writes them; anything else only with
// --replace. Answers the DEVMODE the file holds (empty for a new file or one
// that holds none), which the sheet starts from.
std::vector<std::uint8_t> CheckDevmodeFile(const fs::path& file, bool replace)
{
    std::error_code error;
    // The file is written as a new file in its folder and renamed over the
    // old one: the folder must be there and take new files.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const fs::file_status folderStatus = fs::status(folder, error);
    if (!fs::exists(folderStatus))
        throw Refusal("the folder " + folder.string() + " of the DEVMODE file does not exist; nothing was written");
    if (!fs::is_directory(folderStatus))
        throw Refusal(folder.string() + " is not a folder, so the DEVMODE file " + file.string() +
                      " cannot be written there; nothing was written");
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        throw Refusal("the folder " + folder.string() + " of the DEVMODE file takes no new files (" +
                      std::strerror(errno) + "); nothing was written");
    const fs::file_status status = fs::status(file, error);
    if (fs::is_directory(status)) throw Refusal(file.string() + " is a folder, not a DEVMODE file");
    if (!fs::exists(status)) return {};
    std::vector<std::uint8_t> bytes;
    if (fs::is_regular_file(status)) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool devmode = false;
    if (bytes.size() >= sizeof(DEVMODEW)) {
        DEVMODEW header{};
        std::memcpy(&header, bytes.data(), sizeof header);
        devmode = header.dmSize == sizeof(DEVMODEW) && header.dmDriverExtra > 0 &&
                  bytes.size() == std::size_t(header.dmSize) + header.dmDriverExtra;
    }
    if (devmode) return bytes;
    if (replace) return {};
    throw Refusal(file.string() + " exists and is not a DEVMODE of the printer; nothing was written (give " +
                  "--replace after the file name to overwrite it, or another file)");
}

// Writes the DEVMODE as a new file beside the given one and renames it over
// it, so that the file is either the old one or the whole new one.
void WriteDevmodeFile(const fs::path& file, const std::vector<std::uint8_t>& devmode)
{
    const fs::path written = fs::path(file.string() + ".new");
    bool ok = false;
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(devmode.data()), static_cast<std::streamsize>(devmode.size()));
        out.flush();
        ok = out.good();
    }
    std::error_code error;
    if (ok) fs::rename(written, file, error);
    if (!ok || error) {
        const std::string why = error ? error.message() : std::string(std::strerror(errno));
        fs::remove(written, error);
        throw std::runtime_error("the DEVMODE file " + file.string() + " could not be written (" + why +
                                 "); nothing was written");
    }
}

void UseMachine(const fs::path& root)
{
    std::error_code error;
    if (!fs::is_regular_file(root / "machine.profile", error))
        throw Refusal("no machine at " + root.string() + " (make one with vexl-print setup)");
    vexl::machine::Use(root);
}

void PrintUsage(std::ostream& out)
{
    out << "usage: vexl-sheet <machine folder> <page id> <picture.png> [action] ...\n"
           "       vexl-sheet <machine folder> --document-sheet <folder>\n"
           "       vexl-sheet <machine folder> --all-pages <folder>\n"
           "       vexl-sheet <machine folder> --controls <page id>\n"
           "       vexl-sheet <machine folder> --sheet <folder> <DEVMODE file> [--replace] [page <id> | action] ..."
           " [ok | cancel]\n"
           "       vexl-sheet <machine folder> --device-sheet <folder> [page <id> | action] ... [ok | cancel]\n"
           "actions: select <id> <row text> | type <id> <text> | click <id> | dialog-ok | dialog-cancel\n"
           "  (a dialog an action opens takes the actions after it until dialog-ok or dialog-cancel answers it)\n"
           "Pictures go where the arguments say: <picture.png>, or page-<id>.png in the folder; a message box an\n"
           "action raises beside them, as <picture>-box-<n>.png.\n";
}

int Main(const std::vector<std::string>& args)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        PrintUsage(std::cout);
        return 0;
    }
    if (args.size() < 3) throw UsageFault("too few arguments");
    // The words are checked before anything of the machine is touched.
    bool closeWithOk = false;
    bool replace = false;
    std::vector<std::uint8_t> startDevmode;
    std::vector<SheetStep> steps;
    if (args[1] == "--device-sheet") {
        steps = ParseSheetSteps(std::vector<std::string>(args.begin() + 3, args.end()), closeWithOk);
        TakeFolder(args[2]);
    } else if (args[1] == "--sheet") {
        if (args.size() < 4) throw UsageFault("--sheet needs a folder and a DEVMODE file");
        std::size_t first = 4;
        if (args.size() > 4 && args[4] == "--replace") {
            replace = true;
            ++first;
        }
        steps = ParseSheetSteps(std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(first), args.end()),
                                closeWithOk);
        TakeFolder(args[2]);
        startDevmode = CheckDevmodeFile(args[3], replace);
    } else if (args[1] == "--document-sheet" || args[1] == "--all-pages") {
        if (args.size() != 3) throw UsageFault(args[1] + " takes one folder");
        TakeFolder(args[2]);
    } else if (args[1] == "--controls") {
        if (args.size() != 3) throw UsageFault("--controls takes one page id");
        ParseId(args[2], "page id");
    }
    std::vector<Action> pageActions;
    if (args[1] != "--sheet" && args[1] != "--device-sheet" && args[1] != "--document-sheet" &&
        args[1] != "--all-pages" && args[1] != "--controls") {
        ParseId(args[1], "page id");
        pageActions = ParseActions(std::vector<std::string>(args.begin() + 3, args.end()));
    }
    // The sheets use the machine beside its other commands, never while a setup makes it anew.
    const vexl::host::MachineTurn turn(args[0], vexl::host::MachineTurn::Kind::use, "vexl-sheet");
    UseMachine(args[0]);
    vexl::RunProcessAttach();
    vexl::ui::UseInterfaceLibraryServices();
    std::u16string name = u"VEXL Demo";
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        throw Refusal("no printer \"VEXL Demo\" on the machine (make it with vexl-print setup)");
    DriverContext* context = vexl::ui::CreateDriverContext(printer, printer, nullptr, vexl::kCallerPropertySheet);
    if (context == nullptr) {
        ClosePrinter(printer);
        std::cerr << "vexl-sheet: no driver context for the printer\n";
        return 1;
    }
    bool ok = true;
    {
        PageSession session(context);
        if (args[1] == "--sheet") {
            const fs::path folder = args[2];
            MakeFolder(folder);
            SheetSession sheet(session);
            bool accepted = false;
            std::vector<std::uint8_t> devmode;
            if (!startDevmode.empty())
                std::cout << "the sheet starts from the DEVMODE of " << args[3] << "\n";
            ok = sheet.Run(printer, folder, steps, closeWithOk, startDevmode, accepted, devmode);
            if (ok && accepted) {
                WriteDevmodeFile(args[3], devmode);
                ListDevmode(devmode);
                std::cout << "DEVMODE file: " << args[3] << "\n";
            } else if (ok) {
                std::cout << "the sheet was cancelled; no DEVMODE file written\n";
            }
        } else if (args[1] == "--device-sheet") {
            const fs::path folder = args[2];
            MakeFolder(folder);
            SheetSession sheet(session);
            bool accepted = false;
            ok = sheet.RunDevice(printer, folder, steps, closeWithOk, accepted);
            if (ok)
                std::cout << (accepted ? "the device sheet was closed with OK\n"
                                       : "the device sheet was cancelled; the printer's settings stay as they were\n");
        } else if (args[1] == "--controls") {
            session.ListInstead();
            ok = session.Run(ParseId(args[2], "page id"), fs::path(), {});
        } else if (args[1] == "--document-sheet" || args[1] == "--all-pages") {
            const bool all = args[1] == "--all-pages";
            const fs::path folder = args[2];
            MakeFolder(folder);
            for (int i = 0; context->pageTable != nullptr && i < context->pageTable->count; ++i) {
                const PageDesc& page = context->pageTable->pages[i];
                if (!all && (page.sheetMask & kSheetDocument) == 0) continue;
                const fs::path picture = folder / ("page-" + std::to_string(page.pageId) + ".png");
                // Each page opens on the printer's settings, as it does for a
                // person who opens it alone: what an earlier page proposed
                // and was cancelled (a new preset's name) stays with it.
                DriverContext* own = vexl::ui::CreateDriverContext(printer, printer, nullptr, vexl::kCallerPropertySheet);
                if (own == nullptr) {
                    std::cerr << "vexl-sheet: page " << page.pageId << ": no driver context for the printer\n";
                    ok = false;
                    continue;
                }
                session.UseContext(own);
                if (session.Run(page.pageId, picture, {}))
                    std::cout << picture.string() << "\n";
                else
                    ok = false;
                session.UseContext(context);
                vexl::ReleaseDriverContext(own, vexl::kReleaseDestroy);
            }
        } else {
            ok = session.Run(ParseId(args[1], "page id"), args[2], pageActions);
            if (ok) std::cout << args[2] << "\n";
        }
    }
    vexl::ReleaseDriverContext(context, vexl::kReleaseDestroy);
    ClosePrinter(printer);
    // As the library's process detach: the compiled models and parked contexts go.
    vexl::RunProcessDetach();
    return ok ? 0 : 1;
}

}  // namespace

// What could not be written to standard output is a failure too.
int WithOutputWritten(int code)
{
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0) return code;
    std::cerr << "vexl-sheet: standard output could not be written (" << std::strerror(errno) << ")\n";
    return code == 0 ? 1 : code;
}

int main(int argc, char** argv)
{
    try {
        return WithOutputWritten(Main(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const UsageFault& fault) {
        std::cerr << "vexl-sheet: " << fault.what() << "\n";
        PrintUsage(std::cerr);
        return 2;
    } catch (const Refusal& refusal) {
        std::cerr << "vexl-sheet: " << refusal.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "vexl-sheet: " << error.what() << "\n";
        return 1;
    }
}
