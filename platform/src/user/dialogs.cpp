// Dialogs: creation from templates in the order of the dialog manager,
// DefDlgProcW, modal loops with their owners disabled, EndDialog, the
// dialog keys of IsDialogMessageW, and the helpers over dialog items.
#include "user/windows_state.h"

#include "platform/kernel.h"
#include "platform/resources.h"

#include "platform/windows_host.h"
#include "kernel/resource_files.h"

#include <algorithm>
#include <cstring>

namespace vexl::windows {

namespace {

// Byte bound passed as the template length to ParseDialogTemplate for the indirect calls, whose
// callers give no size; 1 << 20 is 1,048,576 bytes.
constexpr std::size_t kInMemoryTemplateLimit = 1 << 20;

// Reads a LONG_PTR stored at a byte offset in the window's extra bytes. It returns 0 for an
// unknown window, a negative index, or a slot that would run past the end. With an 8-byte LONG_PTR
// and 16 extra bytes, index 8 is read and index 9 gives 0. memcpy avoids any alignment assumption
// about the offset.
LONG_PTR DialogSlot(HWND dialog, int index)
{
    Window* w = Peek(dialog);
    if (w == nullptr || index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
    LONG_PTR value = 0;
    std::memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
}

// Creates the DialogState lazily on first use, so any window reached here gets one, even one not
// built from a template. The caller must pass a live Window.
DialogState& DialogOf(Window& w)
{
    if (w.dialog == nullptr) w.dialog = std::make_unique<DialogState>();
    return *w.dialog;
}

// Horizontal dialog units are quarters of the base unit. With a base of 8, 10 units give 10 * 8 /
// 4 = 20 pixels, multiplying first so the division truncates only once.
int DialogUnitsX(int units)
{
    return units * kDialogBaseUnitX / 4;
}

// Vertical dialog units are eighths of the base unit. With a base of 16, 10 units give 10 * 16 / 8
// = 20 pixels.
int DialogUnitsY(int units)
{
    return units * kDialogBaseUnitY / 8;
}

// Messages whose result DefDlgProcW takes straight from the dialog procedure's return value. For
// the others it reads the DWLP_MSGRESULT slot.
bool ResultIsProcValue(UINT message)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

// Controls a dialog's keys move between, descending into child dialogs and
// WS_EX_CONTROLPARENT windows, in z-order.
void CollectControls(HWND parent, std::vector<HWND>& out)
{
    Window* w = Peek(parent);
    if (w == nullptr) return;
    for (HWND child : w->children) {
        Window* c = Peek(child);
        if (c == nullptr) continue;
        // Nested dialogs and control-parent windows are never stops themselves. Their children are
        // gathered only when the container is visible and not disabled, so a hidden or disabled
        // container drops its whole subtree.
        if (c->dialog != nullptr || (c->exStyle & WS_EX_CONTROLPARENT) != 0) {
            if ((c->style & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE) CollectControls(child, out);
            continue;
        }
        out.push_back(child);
    }
}

// Visible (up to the dialog, which may not be shown yet) and enabled.
bool CanFocus(HWND dialog, HWND window)
{
    Window* w = Peek(window);
    if (w == nullptr || (w->style & WS_DISABLED) != 0) return false;
    // The walk stops at the dialog, so the dialog's own visibility is not required. For a window
    // outside the dialog, the walk runs to the root and needs every ancestor visible.
    for (Window* up = w; up != nullptr && up->handle != dialog; up = Peek(up->parent)) {
        if ((up->style & WS_VISIBLE) == 0) return false;
    }
    return true;
}

HWND FirstTabStop(HWND dialog)
{
    return GetNextDlgTabItem(dialog, nullptr, FALSE);
}

// Prefers the focus saved at deactivation, if it is still inside the dialog and focusable.
// Otherwise it uses the first tab stop, and leaves focus alone when there is none.
void RestoreFocus(HWND dialog)
{
    Window* w = Peek(dialog);
    if (w == nullptr) return;
    DialogState& state = DialogOf(*w);
    HWND target = state.savedFocus;
    if (target == nullptr || !IsSelfOrDescendant(dialog, target) || !CanFocus(dialog, target))
        target = FirstTabStop(dialog);
    if (target != nullptr) SetFocus(target);
}

// Returns the first BS_DEFPUSHBUTTON button in the order CollectControls yields, so buttons inside
// visible nested containers count too.
HWND DefaultButton(HWND dialog)
{
    for (HWND control : [&] {
             std::vector<HWND> all;
             CollectControls(dialog, all);
             return all;
         }()) {
        Window* c = Peek(control);
        if (c != nullptr && c->windowClass->name == WC_BUTTON && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            return control;
        }
    }
    return nullptr;
}

// Builds the dialog hidden, stores the procedure, sets the font, creates the items, sends
// WM_INITDIALOG, places focus, notifies the handler, then shows it if the template asks. Any sent
// message can destroy the dialog, so each stage re-checks it with Peek and returns null if it is
// gone.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param,
                        int templateId)
{
    State& state = GetState();
    if (owner != nullptr && Find(owner) == nullptr) return nullptr;
    std::u16string className = WC_DIALOG;
    // An ordinal class goes to CreateWindowExW as MAKEINTRESOURCEW. An empty name keeps WC_DIALOG.
    if (t.windowClass.isOrdinal) {
        className.clear();
    } else if (!t.windowClass.name.empty()) {
        className = t.windowClass.name;
    }
    const bool child = (t.style & WS_CHILD) != 0;
    // Origin and size are converted separately. For x = 10, cx = 100, right is DialogUnitsX(10) +
    // DialogUnitsX(100), so the width is always DialogUnitsX(cx) whatever x truncates to.
    RECT rect{DialogUnitsX(t.x), DialogUnitsY(t.y), DialogUnitsX(t.x) + DialogUnitsX(t.cx),
              DialogUnitsY(t.y) + DialogUnitsY(t.cy)};
    if (!child) {
        POINT origin{};
        // Top-level dialogs are placed relative to the client origin of the owner's root window,
        // unless DS_ABSALIGN keeps the template position as screen coordinates.
        if (owner != nullptr && (t.style & DS_ABSALIGN) == 0) {
            Window* o = Peek(RootOf(owner));
            if (o != nullptr) origin = ClientOrigin(*o);
        }
        // DS_CENTER ignores the template x and y and centres in the owner root's window rectangle,
        // or else the screen. A 200-pixel-wide dialog on a 1024-pixel area gets left = (1024 -
        // 200) / 2 = 412.
        if ((t.style & DS_CENTER) != 0) {
            RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            if (owner != nullptr) GetWindowRect(RootOf(owner), &area);
            const LONG width = rect.right - rect.left;
            const LONG height = rect.bottom - rect.top;
            origin = {area.left + (area.right - area.left - width) / 2,
                      area.top + (area.bottom - area.top - height) / 2};
            rect = {0, 0, width, height};
        }
        rect = {rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
    }
    const LPCWSTR classArg = t.windowClass.isOrdinal ? MAKEINTRESOURCEW(t.windowClass.id) : className.c_str();
    // Created without WS_VISIBLE, so items and WM_INITDIALOG come before it can appear. Child
    // dialogs get WS_EX_CONTROLPARENT, and DS_CONTEXTHELP becomes WS_EX_CONTEXTHELP. The param
    // goes through as creation data.
    const HWND dialog =
        CreateWindowExW(t.exStyle | (child ? WS_EX_CONTROLPARENT : 0) |
                            ((t.style & DS_CONTEXTHELP) != 0 ? WS_EX_CONTEXTHELP : 0),
                        classArg, t.caption.c_str(),
                        t.style & ~WS_VISIBLE, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        owner, nullptr, instance, reinterpret_cast<LPVOID>(param));
    if (dialog == nullptr) return nullptr;
    Window* w = Peek(dialog);
    DialogState& dialogState = DialogOf(*w);
    dialogState.templateId = templateId;
    // DefDlgProcW reads the procedure from this slot. Messages sent during CreateWindowExW arrive
    // before it is set, so the procedure does not see them.
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));

    // Without DS_SETFONT the items still get WM_SETFONT, with a null font. A created font is owned
    // by the DialogState and deleted at WM_NCDESTROY.
    HFONT font = nullptr;
    if ((t.style & DS_SETFONT) != 0) {
        font = CreateDialogFont(t);
        dialogState.font = font;
        SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    for (const DialogItem& item : t.items) {
        if (Peek(dialog) == nullptr) return nullptr;
        std::u16string itemClass;
        LPCWSTR itemClassArg = nullptr;
        // Ordinal item classes map to standard class names when StandardClassName knows the
        // ordinal. Otherwise the ordinal is passed as an atom.
        if (item.windowClass.isOrdinal) {
            const WCHAR* standard = StandardClassName(item.windowClass.id);
            itemClassArg = standard != nullptr ? standard : MAKEINTRESOURCEW(item.windowClass.id);
        } else {
            itemClass = item.windowClass.name;
            itemClassArg = itemClass.c_str();
        }
        // Ordinal text names an image resource. The control is created with empty text, and
        // LoadStaticImage loads the image afterwards.
        const std::u16string text = item.text.isOrdinal ? std::u16string() : item.text.name;
        // Each item gets WS_CHILD and WS_EX_NOPARENTNOTIFY, and its id travels in the HMENU
        // argument. Empty creation data is passed as null.
        const HWND control =
            CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClassArg, text.c_str(), item.style | WS_CHILD,
                            DialogUnitsX(item.x), DialogUnitsY(item.y), DialogUnitsX(item.cx), DialogUnitsY(item.cy),
                            dialog, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)), instance,
                            item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
        if (control == nullptr) {
            // Under DS_NOFAILCREATE a failed item is skipped. Otherwise one failure destroys the
            // whole dialog.
            if ((t.style & DS_NOFAILCREATE) != 0) continue;
            if (Peek(dialog)) DestroyWindow(dialog);
            return nullptr;
        }
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (item.text.isOrdinal) LoadStaticImage(control, instance, item.text.id);
    }
    if (Peek(dialog) == nullptr) return nullptr;
    // The first tab stop is computed before WM_INITDIALOG and passed as its wParam.
    const HWND focus = FirstTabStop(dialog);
    const LRESULT setFocus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    if (Peek(dialog) == nullptr) return nullptr;
    // A nonzero WM_INITDIALOG result asks for default focus, which DS_CONTROL dialogs never take.
    // The first tab stop is looked up again because the init handler may have changed the
    // controls. It is saved so that reactivation restores it.
    if (setFocus != 0 && (t.style & DS_CONTROL) == 0) {
        const HWND target = FirstTabStop(dialog);
        if (target != nullptr) {
            SetFocus(target);
            if (Window* d = Peek(dialog)) DialogOf(*d).savedFocus = target;
        }
    }
    if (Peek(dialog) == nullptr) return nullptr;
    // The creation handler is skipped while buildingAnsweredBox is set.
    if (state.handler.dialogCreated && !state.buildingAnsweredBox) state.handler.dialogCreated(dialog, templateId);
    if (Peek(dialog) && (t.style & WS_VISIBLE) != 0) ShowWindow(dialog, SW_SHOW);
    return Peek(dialog) ? dialog : nullptr;
}

// Only integer resource ids are looked up. A string name fails with ERROR_RESOURCE_NAME_NOT_FOUND,
// as does a missing resource, while unparsable bytes give ERROR_INVALID_DATA.
bool LoadTemplate(HINSTANCE instance, LPCWSTR name, DialogTemplate& out)
{
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    const auto id = static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(name));
    const std::vector<std::uint8_t>* bytes = vexl::platform::FindModuleResource(instance, RT_DIALOG, id);
    if (bytes == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    if (!ParseDialogTemplate(bytes->data(), bytes->size(), out)) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

// String template names record id 0, the same as the indirect calls.
int TemplateIdOf(LPCWSTR name)
{
    return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : 0;
}

}  // namespace

// Registers the loop in state.modalLoops and pumps messages until done() holds, checking it before
// every message. An empty queue waits through WaitForWork. A failed wait or WM_QUIT ends the loop
// with false, and WM_QUIT is posted again so an outer loop also sees it. Messages go through
// IsDialogMessageW first, unless the window is gone. On exit every entry for this window is
// removed.
bool RunModalLoop(HWND window, const std::function<bool()>& done)
{
    State& state = GetState();
    state.modalLoops.push_back({window, done});
    bool ran = true;
    while (!done()) {
        MSG msg{};
        if (!RetrieveMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!WaitForWork(WaitKind::ModalLoop, window)) {
                ran = false;
                break;
            }
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            ran = false;
            break;
        }
        if (Peek(window) == nullptr || !IsDialogMessageW(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    state.modalLoops.erase(std::remove_if(state.modalLoops.begin(), state.modalLoops.end(),
                                          [&](const ModalLoop& loop) { return loop.window == window; }),
                           state.modalLoops.end());
    return ran;
}

namespace {

// The owner is reduced to its root and disabled only if it was enabled, so only an owner this call
// disabled is re-enabled. The template is forced to a popup. The result is -1 on failure, the
// EndDialog value otherwise, or 0 if the dialog was destroyed without EndDialog.
INT_PTR RunModal(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param, int templateId)
{
    if (owner != nullptr) {
        if (Find(owner) == nullptr) return -1;
        owner = RootOf(owner);
    }
    const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    DialogTemplate modal = t;
    modal.style &= ~WS_CHILD;
    modal.style |= WS_POPUP;
    const HWND dialog = [&] {
        // The dialog counts as modal from its WM_INITDIALOG on.
        return CreateFromTemplate(instance, modal, owner, proc, param, templateId);
    }();
    if (dialog == nullptr) {
        if (disableOwner && Peek(owner)) EnableWindow(owner, TRUE);
        return -1;
    }
    // modal is set only after creation returns. An EndDialog made during WM_INITDIALOG therefore
    // hides the dialog, and the ended check on the next line keeps it from being shown.
    DialogOf(*Peek(dialog)).modal = true;
    if (Window* d = Peek(dialog); d != nullptr && !DialogOf(*d).ended) ShowWindow(dialog, SW_SHOW);
    const bool ran = RunModalLoop(dialog, [dialog] {
        Window* d = Peek(dialog);
        return d == nullptr || DialogOf(*d).ended;
    });
    INT_PTR result = ran ? 0 : -1;
    // A loop that could not run says why; closing the dialog must not hide it.
    const DWORD loopError = ran ? 0 : GetLastError();
    if (Window* d = Peek(dialog); ran && d != nullptr) result = DialogOf(*d).result;
    // The owner is re-enabled only if this call disabled it and it still exists.
    if (disableOwner && Peek(owner)) EnableWindow(owner, TRUE);
    if (Peek(dialog)) DestroyWindow(dialog);
    if (!ran) SetLastError(loopError);
    return result;
}

}  // namespace

// Walks back from the control to the nearest sibling with WS_GROUP, or to the first sibling, then
// forward up to the next WS_GROUP sibling. For siblings A(group), B, C, D(group), E and control C,
// the result is A, B, C. A control with WS_GROUP starts its own group, and a window without a
// parent gets an empty group.
std::vector<HWND> GroupOf(HWND control)
{
    std::vector<HWND> group;
    Window* c = Peek(control);
    Window* parent = c ? Peek(c->parent) : nullptr;
    if (parent == nullptr) return group;
    const std::vector<HWND>& siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), control);
    if (at == siblings.end()) return group;
    auto start = at;
    while (start != siblings.begin()) {
        Window* s = Peek(*start);
        if (s != nullptr && (s->style & WS_GROUP) != 0) break;
        --start;
    }
    for (auto it = start; it != siblings.end(); ++it) {
        Window* s = Peek(*it);
        if (it != start && s != nullptr && (s->style & WS_GROUP) != 0) break;
        group.push_back(*it);
    }
    return group;
}

namespace {

bool IsPushButton(LRESULT code)
{
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Sends WM_COMMAND with BN_CLICKED to the dialog as if the button had been clicked. Only a control
// that is found and disabled blocks it.
void PressDialogButton(HWND dialog, int id)
{
    const HWND button = GetDlgItem(dialog, id);
    Window* b = Peek(button);
    if (b != nullptr && (b->style & WS_DISABLED) != 0) return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

}  // namespace

}  // namespace vexl::windows

using namespace vexl::windows;

// ---- Creation ----------------------------------------------------------------------

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    DialogTemplate t;
    if (!LoadTemplate(instance, templateName, t)) return nullptr;
    return CreateFromTemplate(instance, t, owner, proc, param, TemplateIdOf(templateName));
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    DialogTemplate t;
    // Parse failure of an in-memory template reports ERROR_INVALID_DATA.
    if (!ParseDialogTemplate(dialogTemplate, kInMemoryTemplateLimit, t)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return CreateFromTemplate(instance, t, owner, proc, param, 0);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    DialogTemplate t;
    if (!LoadTemplate(instance, templateName, t)) return -1;
    return RunModal(instance, t, owner, proc, param, TemplateIdOf(templateName));
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    DialogTemplate t;
    if (!ParseDialogTemplate(dialogTemplate, kInMemoryTemplateLimit, t)) {
        SetLastError(ERROR_INVALID_DATA);
        return -1;
    }
    return RunModal(instance, t, owner, proc, param, 0);
}

// Only records the result and the ended flag. The modal loop's predicate sees ended and RunModal
// destroys the dialog. A modeless dialog is merely hidden, not destroyed.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    Window* w = Find(dialog);
    if (w == nullptr) return FALSE;
    DialogState& state = DialogOf(*w);
    state.ended = true;
    state.result = result;
    if (!state.modal) ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// ---- The dialog procedure --------------------------------------------------------------

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(dialog);
    if (w == nullptr) return 0;
    // The procedure runs first, and a nonzero return means it handled the message. The window is
    // looked up again afterwards because the procedure may have destroyed the dialog.
    const auto proc = reinterpret_cast<DLGPROC>(DialogSlot(dialog, DWLP_DLGPROC));
    if (proc != nullptr) {
        const INT_PTR handled = proc(dialog, message, wParam, lParam);
        if (handled != 0) {
            if (ResultIsProcValue(message)) return handled;
            // For handled messages outside ResultIsProcValue, the reply is whatever the procedure
            // put in DWLP_MSGRESULT.
            return Peek(dialog) ? DialogSlot(dialog, DWLP_MSGRESULT) : 0;
        }
        w = Peek(dialog);
        if (w == nullptr) return 0;
    }
    switch (message) {
    case WM_INITDIALOG:
        return 0;
    case WM_CLOSE: {
        // Closing is turned into a posted IDCANCEL click, suppressed only when an IDCANCEL control
        // exists and is disabled.
        const HWND cancel = GetDlgItem(dialog, IDCANCEL);
        Window* c = Peek(cancel);
        if (c == nullptr || (c->style & WS_DISABLED) == 0) {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        }
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(dialog, &client);
        // Fills the client area with COLOR_BTNFACE and returns 1 to report the background erased.
        FillWindowRectColor(reinterpret_cast<HDC>(wParam), client, COLOR_BTNFACE);
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(DefaultControlColor(message, reinterpret_cast<HDC>(wParam)));
    case WM_ACTIVATE:
        // On deactivation, the focused descendant, never the dialog itself, is remembered. On
        // activation it is restored, unless FocusRequestedWithin reports a pending focus change
        // inside the dialog.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus != nullptr && IsSelfOrDescendant(dialog, focus) && focus != dialog)
                DialogOf(*w).savedFocus = focus;
        } else if (!FocusRequestedWithin(dialog)) {
            RestoreFocus(dialog);
        }
        return 0;
    case WM_SETFOCUS:
        if (!FocusRequestedWithin(dialog)) RestoreFocus(dialog);
        return 0;
    case WM_NCDESTROY:
        // The pointer is cleared after deletion so the font is deleted only once.
        if (DialogOf(*w).font != nullptr) {
            DeleteDialogFont(DialogOf(*w).font);
            DialogOf(*w).font = nullptr;
        }
        return 0;
    // An explicit DM_SETDEFID id wins; otherwise any BS_DEFPUSHBUTTON is used. For id 1 the reply
    // is MAKELONG(1, DC_HASDEFID), and 0 means no default.
    case DM_GETDEFID: {
        const int id = DialogOf(*w).defaultId;
        if (id != 0) return MAKELONG(static_cast<WORD>(id), DC_HASDEFID);
        const HWND button = DefaultButton(dialog);
        if (button != nullptr) return MAKELONG(static_cast<WORD>(GetDlgCtrlID(button)), DC_HASDEFID);
        return 0;
    }
    // Demotes the current default button and promotes the new one only if it is a plain push
    // button. The id is recorded even when no such control exists.
    case DM_SETDEFID: {
        const HWND old = DefaultButton(dialog);
        if (old != nullptr) SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        const HWND button = GetDlgItem(dialog, static_cast<int>(wParam));
        if (button != nullptr && (Peek(button)->style & BS_TYPEMASK) == BS_PUSHBUTTON) {
            SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        if (Window* d = Peek(dialog)) DialogOf(*d).defaultId = static_cast<int>(wParam);
        return TRUE;
    }
    case WM_GETDLGCODE:
        return 0;
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

// ---- Dialog keys --------------------------------------------------------------------------

BOOL IsDialogMessageW(HWND dialog, LPMSG msg)
{
    // Messages for windows outside the dialog return FALSE, leaving dispatch to the caller. Every
    // other message is consumed here and TRUE returned.
    if (msg == nullptr || Find(dialog) == nullptr) return FALSE;
    if (msg->hwnd == nullptr || !IsSelfOrDescendant(dialog, msg->hwnd)) return FALSE;
    // Only WM_KEYDOWN and WM_CHAR get dialog handling. Other messages, including system keys, are
    // translated and dispatched as is.
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_CHAR;
    if (!key) {
        TranslateMessage(msg);
        DispatchMessageW(msg);
        return TRUE;
    }
    const int vk = static_cast<int>(msg->wParam);
    // The target control is asked with WM_GETDLGCODE, given the message, which keys it wants.
    // DLGC_WANTMESSAGE claims every key.
    const LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    const bool wantsAll = (code & DLGC_WANTMESSAGE) != 0;
    if (msg->message == WM_CHAR) {
        // The characters of the dialog keys go nowhere unless the control wants them.
        const bool dialogKey = vk == 0x09 || vk == 0x0D || vk == 0x1B;
        // A tab character reaches the control under DLGC_WANTTAB. Enter and Escape characters pass
        // only with DLGC_WANTMESSAGE, and characters are dispatched without TranslateMessage.
        if (dialogKey && !wantsAll && !(vk == 0x09 && (code & DLGC_WANTTAB) != 0)) return TRUE;
        DispatchMessageW(msg);
        return TRUE;
    }
    if (!wantsAll) {
        switch (vk) {
        case VK_TAB: {
            if ((code & DLGC_WANTTAB) != 0) break;
            // The high bit of GetKeyState means Shift is down, which moves focus backwards.
            const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            const HWND next = GetNextDlgTabItem(dialog, GetFocus(), back ? TRUE : FALSE);
            if (next != nullptr) {
                SetFocus(next);
                // Controls reporting DLGC_HASSETSEL get all their text selected on entry. The key
                // is consumed even when no next stop exists.
                if ((SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0)
                    SendMessageW(next, EM_SETSEL, 0, -1);
            }
            return TRUE;
        }
        case VK_RETURN: {
            int id = IDOK;
            // Enter presses the focused push button if there is one, else the default id from
            // DM_GETDEFID, else IDOK.
            if (IsPushButton(code) && Peek(msg->hwnd)) {
                id = GetDlgCtrlID(msg->hwnd);
            } else {
                const LRESULT defId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD(static_cast<DWORD_PTR>(defId)) == DC_HASDEFID) id = LOWORD(static_cast<DWORD_PTR>(defId));
            }
            PressDialogButton(dialog, id);
            return TRUE;
        }
        case VK_ESCAPE:
            PressDialogButton(dialog, IDCANCEL);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if ((code & DLGC_WANTARROWS) != 0) break;
            const bool back = vk == VK_LEFT || vk == VK_UP;
            // Arrows move within the focused control's group. A radio button reached this way is
            // clicked so it becomes checked.
            const HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back ? TRUE : FALSE);
            if (next != nullptr && next != GetFocus()) {
                SetFocus(next);
                if ((SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0)
                    SendMessageW(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        // Keys without dialog meaning are translated and dispatched normally.
        default:
            break;
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (Find(dialog) == nullptr) return nullptr;
    std::vector<HWND> all;
    CollectControls(dialog, all);
    // Tab stops are focusable WS_TABSTOP controls, in CollectControls order.
    std::vector<HWND> stops;
    for (HWND c : all) {
        if (CanFocus(dialog, c) && (Peek(c)->style & WS_TABSTOP) != 0) stops.push_back(c);
    }
    if (stops.empty()) return nullptr;
    auto at = std::find(stops.begin(), stops.end(), control);
    if (at == stops.end()) {
        // A control that is no tab stop: continue from its place among all controls.
        auto inAll = std::find(all.begin(), all.end(), control);
        // With no control, or one outside the dialog, the search starts at an end: the last stop
        // for previous, the first otherwise.
        if (control == nullptr || inAll == all.end()) return previous ? stops.back() : stops.front();
        if (previous) {
            // The reverse iterator starts at the control before inAll, so the control itself is
            // skipped. Without a stop before it, the search wraps to the last stop.
            for (auto it = std::make_reverse_iterator(inAll); it != all.rend(); ++it) {
                if (std::find(stops.begin(), stops.end(), *it) != stops.end()) return *it;
            }
            return stops.back();
        }
        for (auto it = std::next(inAll); it != all.end(); ++it) {
            if (std::find(stops.begin(), stops.end(), *it) != stops.end()) return *it;
        }
        return stops.front();
    }
    const auto index = static_cast<std::size_t>(at - stops.begin());
    const std::size_t count = stops.size();
    // Stepping wraps around. With three stops, previous from index 0 gives (0 + 3 - 1) % 3 = 2.
    return stops[previous ? (index + count - 1) % count : (index + 1) % count];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (Find(dialog) == nullptr) return nullptr;
    // With no control, this returns the first tab stop rather than a group member.
    if (control == nullptr) return FirstTabStop(dialog);
    const std::vector<HWND> group = GroupOf(control);
    auto at = std::find(group.begin(), group.end(), control);
    if (at == group.end()) return control;
    const auto count = group.size();
    auto index = static_cast<std::size_t>(at - group.begin());
    // Tries every other member once, cyclically, skipping unfocusable ones. With four members,
    // previous from index 0 tries 3, 2 and 1. The control itself comes back when none qualifies.
    for (std::size_t step = 1; step < count; ++step) {
        const std::size_t candidate = previous ? (index + count - step) % count : (index + step) % count;
        if (CanFocus(dialog, group[candidate])) return group[candidate];
    }
    return control;
}

// ---- Items ------------------------------------------------------------------------

HWND GetDlgItem(HWND dialog, int id)
{
    Window* w = Find(dialog);
    if (w == nullptr) return nullptr;
    // Only direct children are searched, and the first with a matching id wins. A miss sets
    // ERROR_CONTROL_ID_NOT_FOUND.
    for (HWND child : w->children) {
        Window* c = Peek(child);
        if (c != nullptr && static_cast<int>(c->id) == id) return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    Window* w = Find(window);
    return w != nullptr ? static_cast<int>(w->id) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SendMessageW(control, message, wParam, lParam) : 0;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int textMax)
{
    const HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        // A missing control leaves an empty string in any usable buffer.
        if (text != nullptr && textMax > 0) text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, text, textMax));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    const HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated != nullptr) *translated = FALSE;
    WCHAR text[64] = {};
    // Returns early only when the control is missing. Empty text from an existing control fails
    // later, at the digit check.
    if (GetDlgItemTextW(dialog, id, text, 64) == 0 && GetDlgItem(dialog, id) == nullptr) return 0;
    const WCHAR* p = text;
    while (*p == u' ' || *p == u'\t') ++p;
    bool negative = false;
    if (isSigned && *p == u'-') {
        negative = true;
        ++p;
    }
    if (*p < u'0' || *p > u'9') return 0;
    std::uint64_t value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + static_cast<std::uint64_t>(*p - u'0');
        // The signed bound 0x80000000 admits "-2147483648". Any larger value fails during the
        // loop, so "4294967296" unsigned returns 0 untranslated.
        if (value > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
    }
    while (*p == u' ' || *p == u'\t') ++p;
    if (*p != 0) return 0;
    // "2147483648" without a minus sign fits the loop bound but is rejected here when signed.
    if (isSigned && !negative && value > 0x7FFFFFFFull) return 0;
    if (translated != nullptr) *translated = TRUE;
    // Negation wraps modulo 2^32, so "-5" returns 0xFFFFFFFB.
    return negative ? static_cast<UINT>(-static_cast<std::int64_t>(value)) : static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // Signed mode reinterprets the bits, so 0xFFFFFFFF is written as "-1". The ASCII digits are
    // widened one by one to UTF-16.
    const std::string digits = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    const std::u16string text(digits.begin(), digits.end());
    return SetDlgItemTextW(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    const HWND button = GetDlgItem(dialog, id);
    if (button == nullptr) return FALSE;
    SendMessageW(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    const HWND button = GetDlgItem(dialog, id);
    return button != nullptr ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

// Visits every id from firstId to lastId inclusive, checking checkId and unchecking the rest, and
// skips ids with no control. A range with firstId above lastId changes nothing but still returns
// TRUE.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    if (Find(dialog) == nullptr) return FALSE;
    for (int id = firstId; id <= lastId; ++id) {
        const HWND button = GetDlgItem(dialog, id);
        if (button != nullptr) SendMessageW(button, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (Find(dialog) == nullptr || rect == nullptr) return FALSE;
    *rect = {DialogUnitsX(rect->left), DialogUnitsY(rect->top), DialogUnitsX(rect->right), DialogUnitsY(rect->bottom)};
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    // The low word holds the horizontal base unit and the high word the vertical one.
    return static_cast<LONG>(MAKELONG(kDialogBaseUnitX, kDialogBaseUnitY));
}
