// Window classes and windows: creation and destruction, the fields behind
// Get/SetWindowLongPtrW, text, the parent and owner links, the z-order of
// siblings and geometry.
#include "user/windows_state.h"

#include "kernel/profile.h"

#include "platform/clipboard.h"
#include "platform/clipboard_host.h"
#include "platform/kernel.h"
#include "platform/machine.h"
#include "platform/menus.h"
#include "platform/menus_host.h"
#include "platform/windows_host.h"

#include <algorithm>
#include <cstring>

namespace vexl::windows {

namespace {

// The desktop: the parent of top-level windows for GetAncestor and the
// window of GetDC(NULL). It is never destroyed.
constexpr ULONG_PTR kDesktopHandle = 0x10000;
// Screen size given to the desktop's rect when CreateDesktop builds it.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// The desktop goes into state.windows so Peek finds it, but not into state.topLevel, so tree walks
// (ResetWindows, EnumChildWindows, WindowFromPoint, FindTopLevel) never visit it. Its class record
// is not put into state.classes, so FindClass and UnregisterClassW cannot reach it.
void CreateDesktop(State& state)
{
    auto desktop = std::make_unique<Window>();
    desktop->handle = reinterpret_cast<HWND>(kDesktopHandle);
    desktop->windowClass = std::make_shared<WindowClass>();
    desktop->windowClass->name = u"#32769";
    desktop->windowClass->system = true;
    desktop->proc = DefWindowProcW;
    desktop->style = WS_VISIBLE | WS_POPUP;
    desktop->rect = {0, 0, kScreenWidth, kScreenHeight};
    state.windows[kDesktopHandle] = std::move(desktop);
}

bool IsDesktop(HWND window)
{
    // Only the handle value is compared; no lookup in state.windows is made.
    return reinterpret_cast<ULONG_PTR>(window) == kDesktopHandle;
}

std::shared_ptr<WindowClass> FindClass(LPCWSTR name)
{
    // State is fetched before the null check so the desktop and system classes exist by the time
    // any lookup runs.
    State& state = GetState();
    if (name == nullptr) return nullptr;
    // Atom-form names are matched by a linear scan of the atom fields. String names go through the
    // uppercased key, so matching ignores case for ASCII letters only.
    if (IS_INTRESOURCE(name)) {
        const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& [key, windowClass] : state.classes) {
            if (windowClass->atom == atom) return windowClass;
        }
        return nullptr;
    }
    auto found = state.classes.find(Upper(name));
    return found == state.classes.end() ? nullptr : found->second;
}

// Registers a class under its uppercased name and returns its atom, or 0 with the last error set.
// Atoms come from a counter that only grows, so an unregistered class's atom is not handed out
// again.
ATOM AddClass(WindowClass record)
{
    State& state = GetState();
    const std::u16string key = Upper(record.name);
    // RegisterClassW turns atom-form names into an empty string, so those end up rejected here.
    if (key.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (state.classes.count(key) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    record.atom = state.nextAtom++;
    // A negative byte count gives an empty class extra area; for example, classExtra = -4 leaves
    // extra.size() at 0.
    record.extra.assign(static_cast<std::size_t>(std::max(0, record.classExtra)), 0);
    auto windowClass = std::make_shared<WindowClass>(std::move(record));
    state.classes[key] = windowClass;
    return windowClass->atom;
}

// Returns the vector holding the window's z-order: the parent's children, or state.topLevel when
// there is no parent or the parent handle is dead. The front of the vector is the top, as
// GetTopWindow and SetWindowPos's HWND_TOP case treat it.
std::vector<HWND>& SiblingsOf(State& state, const Window& window)
{
    if (window.parent != nullptr) {
        if (Window* parent = Peek(window.parent)) return parent->children;
    }
    return state.topLevel;
}

void Unlink(State& state, Window& window)
{
    std::vector<HWND>& siblings = SiblingsOf(state, window);
    // Removes every copy of the handle from the sibling list. The window itself stays in
    // state.windows.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window.handle), siblings.end());
}

// The windows of the tree under window, parents before children.
void CollectTree(HWND window, std::vector<HWND>& out)
{
    // Dead handles are skipped, so a stale child entry adds nothing. The order is pre-order: if A
    // has children B and C, and B has child D, out becomes A, B, D, C.
    Window* w = Peek(window);
    if (w == nullptr) return;
    out.push_back(window);
    for (HWND child : w->children) CollectTree(child, out);
}

void SendDestroyMessages(HWND window)
{
    // WM_DESTROY parent first, then WM_NCDESTROY children first.
    std::vector<HWND> tree;
    // The tree is gathered once, before any message is sent. Windows that handlers create during
    // destruction are not reached, and members that an earlier handler already removed are skipped
    // by the Peek checks.
    CollectTree(window, tree);
    for (HWND member : tree) {
        if (Peek(member)) SendMessageW(member, WM_DESTROY, 0, 0);
    }
    // Walking pre-order backwards puts children before parents: A, B, D, C becomes C, D, B, A.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        if (Peek(*it)) SendMessageW(*it, WM_NCDESTROY, 0, 0);
    }
}

// Removes a window and its subtree from every piece of state without sending any message. Children
// go first so that, while each child unlinks, its parent is still in state.windows and SiblingsOf
// returns the parent's children list.
void ForgetWindow(State& state, HWND window)
{
    Window* w = Peek(window);
    if (w == nullptr) return;
    // The loop runs over a copy because each child's Unlink erases it from w->children during the
    // iteration.
    for (HWND child : std::vector<HWND>(w->children)) ForgetWindow(state, child);
    state.timers.erase(std::remove_if(state.timers.begin(), state.timers.end(),
                                      [&](const Timer& timer) { return timer.window == window; }),
                       state.timers.end());
    state.posted.erase(
        std::remove_if(state.posted.begin(), state.posted.end(), [&](const MSG& msg) { return msg.hwnd == window; }),
        state.posted.end());
    if (state.focus == window) state.focus = nullptr;
    if (state.capture == window) state.capture = nullptr;
    if (state.active == window) state.active = nullptr;
    // The stored last click is dropped, so a later click on a reused position cannot pair with a
    // click on this window.
    if (state.lastClickWindow == window) state.haveLastClick = false;
    ForgetFrameBars(window);
    SurfaceDestroyed(window);
    if (w->dialog != nullptr && w->dialog->font != nullptr) {
        // A window forgotten without WM_NCDESTROY still gives its font back.
        DeleteDialogFont(w->dialog->font);
        w->dialog->font = nullptr;
    }
    Unlink(state, *w);
    // The erase destroys the Window that w points to, so it must come last.
    state.windows.erase(reinterpret_cast<ULONG_PTR>(window));
}

// Activates the next top-level window after the active one went away: its
// owner when that can take it, else the topmost visible, enabled one.
void ActivateAfter(HWND owner)
{
    State& state = GetState();
    // Returns early if something already took activation, for example a handler that ran during
    // the destroy messages.
    if (state.active != nullptr) return;
    Window* candidate = Peek(owner);
    // The masked compare equals WS_VISIBLE only when the window is visible and not disabled.
    if (candidate == nullptr || (candidate->style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) {
        candidate = nullptr;
        // topLevel is in z-order with the topmost window first, so the first match is the topmost
        // qualifying window.
        for (HWND top : state.topLevel) {
            Window* w = Peek(top);
            if (w && (w->style & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE) {
                candidate = w;
                break;
            }
        }
    }
    if (candidate != nullptr) SetActiveWindow(candidate->handle);
}

// Checks that the byte range [index, index + size) lies inside the window's extra area. With 16
// bytes and size 8, index 8 passes (8 + 8 <= 16) and index 9 fails. A negative index is rejected
// before the cast to size_t.
bool ExtraSlot(Window& window, int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) + size <= window.extra.size();
}

}  // namespace

State& GetState()
{
    // The state is created with new on the first call and never deleted, and the desktop is built
    // inside that initializer.
    static State* state = [] {
        auto* created = new State;
        CreateDesktop(*created);
        return created;
    }();
    static bool registered = false;
    if (!registered) {
        // The flag is set before RegisterSystemClasses runs. Any GetState call made during
        // registration, such as the one in RegisterClassW, therefore returns the state instead of
        // registering again.
        registered = true;
        RegisterSystemClasses();
    }
    return *state;
}

Window* Peek(HWND window)
{
    // Plain lookup with no error and no counting; internal code uses it after each message to tell
    // whether a handler destroyed the window.
    if (window == nullptr) return nullptr;
    State& state = GetState();
    auto found = state.windows.find(reinterpret_cast<ULONG_PTR>(window));
    return found == state.windows.end() ? nullptr : found->second.get();
}

Window* Find(HWND window)
{
    // Like Peek, but a miss sets ERROR_INVALID_WINDOW_HANDLE. Only non-null handles are counted in
    // deadHandleCalls; a null handle sets the error without being counted.
    Window* w = Peek(window);
    if (w == nullptr) {
        if (window != nullptr) ++GetState().deadHandleCalls;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w;
}

std::uint64_t DeadHandleCalls()
{
    // This count is zeroed again by ResetWindows.
    return GetState().deadHandleCalls;
}

void ResetWindows()
{
    // Returns all window and input state to its starting point without sending messages. The
    // desktop survives because it is not in topLevel, and system classes survive the class sweep.
    State& state = GetState();
    // The loop iterates a copy because ForgetWindow unlinks each window from state.topLevel.
    for (HWND top : std::vector<HWND>(state.topLevel)) ForgetWindow(state, top);
    for (auto it = state.classes.begin(); it != state.classes.end();) {
        // Erasing returns the next iterator, so non-system classes are removed while system ones
        // are stepped over.
        it = it->second->system ? std::next(it) : state.classes.erase(it);
    }
    state.posted.clear();
    state.input.clear();
    state.timers.clear();
    state.quit = false;
    state.focus = state.active = state.capture = nullptr;
    std::memset(state.keyState, 0, sizeof state.keyState);
    std::memset(state.asyncKeyState, 0, sizeof state.asyncKeyState);
    state.haveLastClick = false;
    state.deadHandleCalls = 0;
    state.modalLoops.clear();
    state.handler = {};
    state.failed = false;
    state.cursor = nullptr;
    ResetMenus();
    ResetClipboardAndLogs();
}

// Only a to z are mapped; other characters stay as they are, so u"straße" becomes u"STRAßE".
std::u16string Upper(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return out;
}

bool IsEmpty(const RECT& rect)
{
    // A zero or negative width or height counts as empty; for example, {5, 5, 5, 10} is empty.
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT out{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
    // An empty overlap is normalized to all zeros. {0,0,10,10} and {20,20,30,30} first give
    // {20,20,10,10}, which is empty, so the result is {}.
    if (IsEmpty(out)) out = {};
    return out;
}

RECT Union(const RECT& a, const RECT& b)
{
    // An empty operand adds nothing, so the union of an empty rect and b is b unchanged.
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool Contains(const RECT& rect, POINT point)
{
    // The test is half-open: the right and bottom edges are excluded, so (10, 5) is not inside {0,
    // 0, 10, 10}.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// Child rects are stored relative to the parent's client area, and the client area here equals the
// window area. Summing the left/top of the window and each ancestor therefore gives the screen
// position; a parent at (100, 50) with a child at (10, 20) gives (110, 70).
POINT ClientOrigin(const Window& window)
{
    POINT origin{window.rect.left, window.rect.top};
    for (Window* parent = Peek(window.parent); parent != nullptr; parent = Peek(parent->parent)) {
        origin.x += parent->rect.left;
        origin.y += parent->rect.top;
    }
    return origin;
}

HWND RootOf(HWND window)
{
    // The walk follows parent links only, not owners. If a parent link names a dead handle, Peek
    // yields null and the result is null.
    Window* w = Peek(window);
    while (w != nullptr && w->parent != nullptr) w = Peek(w->parent);
    return w ? w->handle : nullptr;
}

bool IsSelfOrDescendant(HWND ancestor, HWND window)
{
    // The window itself counts, so IsSelfOrDescendant(a, a) is true for a live a.
    for (Window* w = Peek(window); w != nullptr; w = Peek(w->parent)) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

// Sends WM_COMMAND to the parent with the control id in the low word, the code in the high word
// and the control handle in lParam. The id is truncated to 16 bits, and a control without a parent
// gets 0 and sends nothing.
LRESULT NotifyParent(HWND control, WORD code)
{
    Window* w = Peek(control);
    if (w == nullptr || w->parent == nullptr) return 0;
    return SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
                        reinterpret_cast<LPARAM>(control));
}

}  // namespace vexl::windows

using namespace vexl::windows;

// ---- Classes -------------------------------------------------------------------

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    // A null struct, class name or window procedure is rejected before any state is touched.
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Makes sure the state and system classes exist, so a user class reusing a system name fails
    // as a duplicate.
    GetState();
    WindowClass record;
    // An atom-form name becomes empty, which AddClass rejects. lpszMenuName is not kept, so
    // GetClassInfoW reports it as null.
    record.name = IS_INTRESOURCE(windowClass->lpszClassName) ? u"" : windowClass->lpszClassName;
    record.style = windowClass->style;
    record.proc = windowClass->lpfnWndProc;
    record.classExtra = windowClass->cbClsExtra;
    record.windowExtra = windowClass->cbWndExtra;
    record.instance = windowClass->hInstance;
    record.icon = windowClass->hIcon;
    record.cursor = windowClass->hCursor;
    record.background = windowClass->hbrBackground;
    return AddClass(std::move(record));
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    // cbSize must match exactly. hIconSm is dropped, and the fields are rebuilt as a WNDCLASSW in
    // its field order.
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WNDCLASSW plain{windowClass->style,        windowClass->lpfnWndProc,   windowClass->cbClsExtra,
                          windowClass->cbWndExtra,   windowClass->hInstance,     windowClass->hIcon,
                          windowClass->hCursor,      windowClass->hbrBackground, windowClass->lpszMenuName,
                          windowClass->lpszClassName};
    return RegisterClassW(&plain);
}

// The instance argument is ignored. System classes are reported as not existing, so they cannot be
// removed.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    State& state = GetState();
    auto windowClass = FindClass(className);
    if (windowClass == nullptr || windowClass->system) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Every window still in the map counts, including ones marked as destroying.
    for (auto& [handle, window] : state.windows) {
        if (window->windowClass == windowClass) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    // The map entry is erased by its uppercased key. Callers already holding the shared_ptr keep
    // the record alive.
    state.classes.erase(Upper(windowClass->name));
    return TRUE;
}

// The instance argument is ignored, and a null out reports the same error as a missing class.
BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* out)
{
    GetState();
    auto windowClass = FindClass(className);
    if (windowClass == nullptr || out == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = {windowClass->style,       windowClass->proc,       windowClass->classExtra,
            windowClass->windowExtra, windowClass->instance,   windowClass->icon,
            windowClass->cursor,      windowClass->background, nullptr,
            windowClass->name.c_str()};
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out)
{
    // GetClassInfoW does the lookup and error setting; the result is then widened, with hIconSm
    // left null.
    WNDCLASSW plain{};
    if (out == nullptr || !GetClassInfoW(instance, className, &plain)) return FALSE;
    *out = {sizeof(WNDCLASSEXW), plain.style,   plain.lpfnWndProc,   plain.cbClsExtra,   plain.cbWndExtra,
            plain.hInstance,     plain.hIcon,   plain.hCursor,       plain.hbrBackground, plain.lpszMenuName,
            plain.lpszClassName, nullptr};
    return TRUE;
}

// Copies at most classNameMax - 1 characters and always terminates. For "Button" with classNameMax
// 4, the buffer gets "But" and 3 is returned.
int GetClassNameW(HWND window, LPWSTR className, int classNameMax)
{
    Window* w = Find(window);
    if (w == nullptr || className == nullptr || classNameMax <= 0) return 0;
    const auto count = std::min<std::size_t>(w->windowClass->name.size(), static_cast<std::size_t>(classNameMax - 1));
    std::copy_n(w->windowClass->name.begin(), count, className);
    className[count] = 0;
    return static_cast<int>(count);
}

// The named negative indices are handled first; any other index is a byte offset into the class
// extra area.
ULONG_PTR GetClassLongPtrW(HWND window, int index)
{
    Window* w = Find(window);
    if (w == nullptr) return 0;
    const WindowClass& c = *w->windowClass;
    switch (index) {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
        return c.style;
    default:
        break;
    }
    // Same bounds rule as ExtraSlot, applied to the class extra area and ULONG_PTR size.
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
        ULONG_PTR value = 0;
        std::memcpy(&value, c.extra.data() + index, sizeof value);
        return value;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// ---- Creation and destruction ------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    State& state = GetState();
    auto windowClass = FindClass(className);
    if (windowClass == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // A message-only parent is dropped, so the result becomes an ordinary top-level window.
    if (parent == HWND_MESSAGE) parent = nullptr;
    Window* parentWindow = nullptr;
    // The desktop as parent also means no parent. Any other parent must be a live window, or
    // creation fails with Find's error.
    if (parent != nullptr && !IsDesktop(parent)) {
        parentWindow = Find(parent);
        if (parentWindow == nullptr) return nullptr;
    }
    // A window with WS_CHILD needs a real parent window.
    if ((style & WS_CHILD) != 0 && parentWindow == nullptr) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }

    // Handles come from a counter that grows by 4, so a handle is not reused while the state
    // lives.
    const auto handle = reinterpret_cast<HWND>(state.nextHandle);
    state.nextHandle += 4;
    auto window = std::make_unique<Window>();
    window->handle = handle;
    window->windowClass = windowClass;
    window->proc = windowClass->proc;
    window->style = style;
    window->exStyle = exStyle;
    window->instance = instance;
    window->extra.assign(static_cast<std::size_t>(std::max(0, windowClass->windowExtra)), 0);
    // CW_USEDEFAULT in x zeroes both x and y, and in width zeroes both width and height.
    // (CW_USEDEFAULT, 100, 200, 50) gives the rect {0, 0, 200, 50}.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    window->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    // A child is appended at the back of its parent's list, which is the bottom of the z-order,
    // and its id is taken from menuOrId. A top-level window is inserted at the front of topLevel,
    // the top.
    if ((style & WS_CHILD) != 0) {
        window->parent = parent;
        window->id = static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(menuOrId));
        parentWindow->children.push_back(handle);
    } else {
        // A top-level window's owner is the top-level window of what it names.
        window->owner = parentWindow ? RootOf(parent) : nullptr;
        state.topLevel.insert(state.topLevel.begin(), handle);
    }
    // Atom-form names are ignored, so the window text stays empty.
    if (windowName != nullptr && !IS_INTRESOURCE(windowName)) window->text = windowName;
    // The window is stored before any message, so Peek and Find work inside the creation handlers.
    state.windows[reinterpret_cast<ULONG_PTR>(handle)] = std::move(window);

    CREATESTRUCTW create{param,      instance,  menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    // The window is created hidden; WS_VISIBLE shows it after WM_CREATE.
    Peek(handle)->style &= ~WS_VISIBLE;
    // WM_NCCREATE returning 0, or WM_CREATE returning -1, fails creation. If the window is still
    // alive it is destroyed, so WM_DESTROY and WM_NCDESTROY are still sent.
    if (SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == 0 ||
        (Peek(handle) && SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1)) {
        if (Peek(handle)) DestroyWindow(handle);
        return nullptr;
    }
    Window* created = Peek(handle);
    if (created == nullptr) return nullptr;
    // The initial rect is copied because handlers may move the window. WM_SIZE and WM_MOVE pack
    // 16-bit values: {10, 20, 310, 220} gives WM_SIZE with 300 in the low word and 200 in the high
    // word.
    const RECT rect = created->rect;
    SendMessageW(handle, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(rect.right - rect.left), static_cast<WORD>(rect.bottom - rect.top)));
    if (Peek(handle))
        SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rect.left), static_cast<WORD>(rect.top)));
    // The style argument as passed decides the show, since the stored style had WS_VISIBLE
    // cleared.
    if (Peek(handle) && (style & WS_VISIBLE) != 0) ShowWindow(handle, SW_SHOW);
    return Peek(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND window)
{
    State& state = GetState();
    // The desktop cannot be destroyed and reports ERROR_ACCESS_DENIED.
    if (IsDesktop(window)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Window* w = Find(window);
    if (w == nullptr) return FALSE;
    // Calls made again from handlers while destruction is under way return TRUE without doing
    // anything.
    if (w->destroying) return TRUE;
    // Owned windows go first.
    for (HWND top : std::vector<HWND>(state.topLevel)) {
        Window* owned = Peek(top);
        if (owned && owned->owner == window && !owned->destroying) DestroyWindow(top);
    }
    std::vector<HWND> tree;
    CollectTree(window, tree);
    // The whole subtree is marked first, so DestroyWindow calls from handlers return early and
    // FindTopLevel skips these windows.
    for (HWND member : tree) Peek(member)->destroying = true;
    // The pointer is fetched again after the owned-window destroys have run their handlers.
    w = Peek(window);
    const bool wasTopLevel = w->parent == nullptr;
    const HWND owner = w->owner;
    const bool wasActive = state.active == window;
    // A visible child hands its area back to its parent for repainting, unless the parent is also
    // being destroyed.
    if (w->parent != nullptr && (w->style & WS_VISIBLE) != 0) {
        Window* parent = Peek(w->parent);
        if (parent != nullptr && !parent->destroying) InvalidateRect(w->parent, &w->rect, TRUE);
    }
    // Focus is dropped without messages, while capture loss sends WM_CAPTURECHANGED.
    for (HWND member : tree) {
        if (state.focus == member) state.focus = nullptr;
        if (state.capture == member) {
            state.capture = nullptr;
            SendMessageW(member, WM_CAPTURECHANGED, 0, 0);
        }
    }
    // Activation is cleared before the destroy messages, so handlers see no active window.
    if (wasActive) state.active = nullptr;
    SendDestroyMessages(window);
    ForgetWindow(state, window);
    // The next activation is chosen only when an active top-level window went away. It uses the
    // owner saved before ForgetWindow freed the record.
    if (wasTopLevel && wasActive) ActivateAfter(owner);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    // Uses Peek, so a dead handle neither sets the last error nor counts as a dead-handle call.
    return Peek(window) != nullptr ? TRUE : FALSE;
}

// Each window from this one up the parent chain must have WS_VISIBLE set, so a hidden ancestor
// hides it.
BOOL IsWindowVisible(HWND window)
{
    Window* w = Find(window);
    for (; w != nullptr; w = Peek(w->parent)) {
        if ((w->style & WS_VISIBLE) == 0) return FALSE;
    }
    // A null or dead handle never enters the loop and ends up FALSE here.
    return window != nullptr && Peek(window) != nullptr ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    Window* w = Find(window);
    // Only the window's own flag is checked; disabled ancestors do not matter.
    return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Returns the previous disabled state, TRUE if the window was disabled.
BOOL EnableWindow(HWND window, BOOL enable)
{
    State& state = GetState();
    Window* w = Find(window);
    if (w == nullptr) return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) != 0 ? TRUE : FALSE;
    // When nothing changes there is no message: enabling an enabled window compares true == true
    // and returns FALSE.
    if ((enable != FALSE) == (wasDisabled == FALSE)) return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // Disabling releases capture held by the window or any descendant.
        if (state.capture != nullptr && IsSelfOrDescendant(window, state.capture)) ReleaseCapture();
        // Focus is cleared only when the window is a child, so a disabled top-level window keeps
        // focus.
        if (state.focus != nullptr && IsSelfOrDescendant(window, state.focus) && Peek(window)->parent != nullptr) {
            SetFocus(nullptr);
        }
    }
    // Each step checks again because the handlers may have destroyed the window.
    if (Peek(window)) SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if (Peek(window)) InvalidateRect(window, nullptr, TRUE);
    return wasDisabled;
}

// Any command other than SW_HIDE shows the window, and the previous visibility is returned. If
// there is no change, nothing is sent.
BOOL ShowWindow(HWND window, int command)
{
    State& state = GetState();
    Window* w = Find(window);
    if (w == nullptr) return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
    const bool show = command != SW_HIDE;
    if (show == (wasVisible != FALSE)) return wasVisible;
    // WM_SHOWWINDOW goes out before the style changes, so the handler still sees the old
    // visibility.
    SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    w = Peek(window);
    if (w == nullptr) return wasVisible;
    if (show) {
        w->style |= WS_VISIBLE;
        InvalidateRect(window, nullptr, TRUE);
        const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
        // Only enabled top-level windows are activated, and SW_SHOWNA and SW_SHOWNOACTIVATE skip
        // even that.
        if (w->parent == nullptr && activate && (w->style & WS_DISABLED) == 0) SetActiveWindow(window);
    } else {
        // The parent is invalidated before WS_VISIBLE is cleared, using the area the child
        // covered.
        if (w->parent != nullptr) InvalidateRect(w->parent, &w->rect, TRUE);
        w->style &= ~WS_VISIBLE;
        // For a child, focus inside the hidden subtree moves to its parent.
        if (state.focus != nullptr && IsSelfOrDescendant(window, state.focus) && w->parent != nullptr) {
            SetFocus(w->parent);
        }
        // A hidden active window gives up activation: the state is cleared before WM_ACTIVATE,
        // then ActivateAfter picks a successor.
        if (state.active == window) {
            state.active = nullptr;
            SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
            if (Peek(window)) ActivateAfter(Peek(window)->owner);
        }
    }
    return wasVisible;
}

// ---- Relations -----------------------------------------------------------------

BOOL IsChild(HWND parent, HWND window)
{
    // The search starts at the parent, so a window is not its own child; only parent links count,
    // not owners.
    Window* w = Find(window);
    if (w == nullptr) return FALSE;
    for (Window* up = Peek(w->parent); up != nullptr; up = Peek(up->parent)) {
        if (up->handle == parent) return TRUE;
    }
    return FALSE;
}

// A child reports its parent and a popup its owner. A top-level window without WS_POPUP reports
// null even if it has an owner.
HWND GetParent(HWND window)
{
    Window* w = Find(window);
    if (w == nullptr) return nullptr;
    if ((w->style & WS_CHILD) != 0) return w->parent;
    return (w->style & WS_POPUP) != 0 ? w->owner : nullptr;
}

// Moves the window to the front of its new sibling list, or of topLevel for null or the desktop.
// The style and owner are not changed.
HWND SetParent(HWND window, HWND newParent)
{
    State& state = GetState();
    Window* w = Find(window);
    if (w == nullptr) return nullptr;
    if (newParent != nullptr && !IsDesktop(newParent)) {
        // The new parent must be live, and neither the window nor one of its descendants, which
        // would make a cycle.
        if (Find(newParent) == nullptr || IsSelfOrDescendant(window, newParent)) return nullptr;
    } else {
        newParent = nullptr;
    }
    // The old parent is returned, with the desktop standing in for "no parent".
    const HWND old = w->parent ? w->parent : reinterpret_cast<HWND>(kDesktopHandle);
    Unlink(state, *w);
    w->parent = newParent;
    if (newParent != nullptr) {
        Peek(newParent)->children.insert(Peek(newParent)->children.begin(), window);
    } else {
        state.topLevel.insert(state.topLevel.begin(), window);
    }
    return old;
}

HWND GetAncestor(HWND window, UINT flags)
{
    Window* w = Find(window);
    if (w == nullptr) return nullptr;
    // Unknown flags give null without setting an error.
    switch (flags) {
    case GA_PARENT:
        return w->parent ? w->parent : reinterpret_cast<HWND>(kDesktopHandle);
    case GA_ROOT:
        return RootOf(window);
    // Alternates between the parent-chain root and its owner. For child C of dialog D owned by M,
    // the root of C is D; D's owner is M; the root of M is M, which has no owner, so M is
    // returned.
    case GA_ROOTOWNER: {
        HWND root = RootOf(window);
        while (Window* r = Peek(root)) {
            if (r->owner == nullptr) break;
            root = RootOf(r->owner);
        }
        return root;
    }
    default:
        return nullptr;
    }
}

HWND GetWindow(HWND window, UINT relation)
{
    State& state = GetState();
    Window* w = Find(window);
    if (w == nullptr) return nullptr;
    // GW_CHILD gives the top child, and GW_OWNER gives an owner only for top-level windows.
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER) return w->parent == nullptr ? w->owner : nullptr;
    // The sibling relations walk the z-order vector, with the top at the front. For [A, B, C],
    // GW_HWNDNEXT of B is C and GW_HWNDPREV of A is null.
    const std::vector<HWND>& siblings = SiblingsOf(state, *w);
    auto at = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        return (at == siblings.end() || std::next(at) == siblings.end()) ? nullptr : *std::next(at);
    case GW_HWNDPREV:
        return (at == siblings.begin() || at == siblings.end()) ? nullptr : *std::prev(at);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetTopWindow(HWND window)
{
    State& state = GetState();
    // Null or the desktop gives the topmost top-level window.
    if (window == nullptr || IsDesktop(window)) return state.topLevel.empty() ? nullptr : state.topLevel.front();
    return GetWindow(window, GW_CHILD);
}

HWND GetDesktopWindow()
{
    // Creates the state, and with it the desktop, on first use.
    GetState();
    return reinterpret_cast<HWND>(kDesktopHandle);
}

namespace {

constexpr char16_t kTaskbarClass[] = u"Shell_TrayWnd";
// The taskbar's height in pixels, measured up from the bottom of the screen.
constexpr int kTaskbarHeight = 30;

// A null class or name matches anything. Atoms are compared by value and names with Upper, so an
// empty window text matches u"".
bool MatchesFind(const Window& w, LPCWSTR className, LPCWSTR windowName)
{
    if (className != nullptr) {
        if (IS_INTRESOURCE(className)) {
            if (w.windowClass->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))) return false;
        } else if (Upper(w.windowClass->name) != Upper(className)) {
            return false;
        }
    }
    return windowName == nullptr || Upper(w.text) == Upper(windowName);
}

HWND FindTopLevel(LPCWSTR className, LPCWSTR windowName)
{
    // Top-level windows are scanned in z-order from the top, so the topmost match wins; windows
    // being destroyed are skipped.
    for (HWND top : GetState().topLevel) {
        const Window* w = Peek(top);
        if (w != nullptr && !w->destroying && MatchesFind(*w, className, windowName)) return top;
    }
    return nullptr;
}

// The shell's taskbar along the bottom of the screen, made when it is first
// looked for on a machine that has one.
HWND MakeTaskbar()
{
    // A profile without a taskbar gives null.
    if (!vexl::machine::CurrentProfile()->taskbar) return nullptr;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = kTaskbarClass;
    // The result is not checked. On a repeat call the class already exists, so registration fails
    // but CreateWindowExW still finds the class.
    RegisterClassExW(&windowClass);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The window is WS_POPUP without WS_VISIBLE, so it stays hidden and is never activated. A
    // screen 768 pixels tall would place it at y = 738.
    return CreateWindowExW(WS_EX_TOOLWINDOW, kTaskbarClass, u"", WS_POPUP, 0, height - kTaskbarHeight, width,
                           kTaskbarHeight, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    // An existing window is returned first. The taskbar is made on demand only for its class name
    // with a null or empty title.
    if (HWND found = FindTopLevel(className, windowName)) return found;
    const bool taskbar = className != nullptr && !IS_INTRESOURCE(className) && Upper(className) == Upper(kTaskbarClass);
    if (taskbar && (windowName == nullptr || *windowName == 0)) return MakeTaskbar();
    // A plain miss clears the last error to ERROR_SUCCESS.
    SetLastError(ERROR_SUCCESS);
    return nullptr;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param)
{
    // The tree is collected before any callback, so windows a callback creates are not visited and
    // destroyed ones are skipped.
    std::vector<HWND> tree;
    if (parent == nullptr || IsDesktop(parent)) {
        // For null or the desktop, every top-level window and all its descendants are visited.
        for (HWND top : GetState().topLevel) CollectTree(top, tree);
    } else {
        if (Find(parent) == nullptr) return FALSE;
        CollectTree(parent, tree);
        // The parent heads its own pre-order list and is removed, so only descendants are
        // reported.
        tree.erase(tree.begin());
    }
    for (HWND child : tree) {
        // A callback returning FALSE stops the walk and makes the result FALSE.
        if (Peek(child) && !proc(child, param)) return FALSE;
    }
    return TRUE;
}

// ---- Fields ------------------------------------------------------------------

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    // Named negative indices come first; any other index is a byte offset into the window extra
    // area.
    Window* w = Find(window);
    if (w == nullptr) return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        // Gives the parent for a child, and the owner otherwise.
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        // Going through LONG sign-extends, so a style with the top bit set comes back negative.
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    default:
        break;
    }
    if (ExtraSlot(*w, index, sizeof(LONG_PTR))) {
        LONG_PTR value = 0;
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    Window* w = Find(window);
    if (w == nullptr) return 0;
    // Each case returns the old value; on failure the result is 0 and the last error is set.
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(w->proc);
        // A null procedure is refused and the current one is kept.
        if (value == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        w->proc = reinterpret_cast<WNDPROC>(value);
        return previous;
    case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return previous;
    case GWLP_HWNDPARENT:
        previous = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        // Only top-level windows get a new owner; for a child the parent is returned and nothing
        // changes.
        if (w->parent == nullptr) w->owner = reinterpret_cast<HWND>(value);
        return previous;
    case GWLP_ID:
        previous = w->id;
        w->id = value;
        return previous;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        DWORD& slot = index == GWL_STYLE ? w->style : w->exStyle;
        previous = static_cast<LONG_PTR>(static_cast<LONG>(slot));
        // Only the low 32 bits of value are stored.
        const DWORD newValue = static_cast<DWORD>(value);
        const DWORD oldValue = slot;
        slot = newValue;
        // Only a change in visibility repaints, and only inside a parent. Focus, activation and
        // messages are left alone.
        if (index == GWL_STYLE && (oldValue & WS_VISIBLE) != (newValue & WS_VISIBLE)) {
            // Flipping WS_VISIBLE directly repaints like ShowWindow without messages.
            if (w->parent != nullptr) InvalidateRect(w->parent, &w->rect, TRUE);
        }
        return previous;
    }
    case GWLP_USERDATA:
        previous = w->userData;
        w->userData = value;
        return previous;
    default:
        break;
    }
    if (ExtraSlot(*w, index, sizeof(LONG_PTR))) {
        // The old bytes are read before the new ones are written, so the previous value can be
        // returned.
        std::memcpy(&previous, w->extra.data() + index, sizeof previous);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return previous;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG GetWindowLongW(HWND window, int index)
{
    // The pointer-sized result is truncated to 32 bits.
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value)
{
    // The LONG is sign-extended into LONG_PTR before storing.
    return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// ---- Text ----------------------------------------------------------------------

int GetWindowTextW(HWND window, LPWSTR text, int textMax)
{
    if (Find(window) == nullptr) {
        // A dead handle still leaves an empty string in a usable buffer.
        if (text != nullptr && textMax > 0) text[0] = 0;
        return 0;
    }
    if (text == nullptr || textMax <= 0) return 0;
    // The text comes through WM_GETTEXT, so the window procedure decides the result and the count
    // returned.
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(textMax), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND window)
{
    if (Find(window) == nullptr) return 0;
    // Answered by the window procedure through WM_GETTEXTLENGTH, not read from the stored text.
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    if (Find(window) == nullptr) return FALSE;
    // The stored text changes only if the window procedure saves it; success is the handler's
    // nonzero return.
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

// ---- Geometry --------------------------------------------------------------------

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    Window* w = Find(window);
    if (w == nullptr || rect == nullptr) return FALSE;
    // The parent at (100, 50) and the child rect {10, 20, 60, 40} give {110, 70, 160, 90}.
    const POINT origin = ClientOrigin(*w);
    *rect = {origin.x, origin.y, origin.x + (w->rect.right - w->rect.left), origin.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    Window* w = Find(window);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    State& state = GetState();
    Window* w = Find(window);
    if (w == nullptr) return FALSE;
    const RECT old = w->rect;
    RECT rect = old;
    // A move keeps the size: {10, 10, 110, 60} moved to (20, 30) becomes {20, 30, 120, 80}.
    if ((flags & SWP_NOMOVE) == 0) {
        rect.right += x - rect.left;
        rect.bottom += y - rect.top;
        rect.left = x;
        rect.top = y;
    }
    if ((flags & SWP_NOSIZE) == 0) {
        rect.right = rect.left + std::max(0, width);
        rect.bottom = rect.top + std::max(0, height);
    }
    WINDOWPOS pos{window, insertAfter, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags};
    // Handlers see the proposed position, but pos is not read back; the rect applied is the one
    // computed above.
    SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    w = Peek(window);
    if (w == nullptr) return FALSE;
    // Naming the window itself leaves the order alone. HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST
    // all go to the front, with no separate topmost band, and HWND_BOTTOM goes to the back.
    if ((flags & SWP_NOZORDER) == 0 && insertAfter != window) {
        std::vector<HWND>& siblings = SiblingsOf(state, *w);
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
        if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            siblings.insert(siblings.begin(), window);
        } else if (insertAfter == HWND_BOTTOM) {
            siblings.push_back(window);
        } else {
            auto at = std::find(siblings.begin(), siblings.end(), insertAfter);
            // After a named sibling; an unknown handle lands at the bottom.
            siblings.insert(at == siblings.end() ? siblings.end() : std::next(at), window);
        }
    }
    w->rect = rect;
    const bool moved = old.left != rect.left || old.top != rect.top;
    const bool sized = old.right - old.left != rect.right - rect.left || old.bottom - old.top != rect.bottom - rect.top;
    // Only a size change of a top-level window is reported to its surface.
    if (sized && w->parent == nullptr) SurfaceChanged(window);
    // The old area in the parent and the whole window are invalidated, unless the window is hidden
    // or SWP_NOREDRAW is set.
    if ((flags & SWP_NOREDRAW) == 0 && (moved || sized) && (w->style & WS_VISIBLE) != 0) {
        if (w->parent != nullptr) {
            InvalidateRect(w->parent, &old, TRUE);
        }
        InvalidateRect(window, nullptr, TRUE);
    }
    SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // WM_MOVE and WM_SIZE are sent only for real changes, after WM_WINDOWPOSCHANGED; show and hide
    // come last.
    if (Peek(window) && moved) {
        SendMessageW(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rect.left), static_cast<WORD>(rect.top)));
    }
    if (Peek(window) && sized) {
        SendMessageW(window, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(rect.right - rect.left), static_cast<WORD>(rect.bottom - rect.top)));
    }
    if (Peek(window) && (flags & SWP_SHOWWINDOW) != 0)
        ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (Peek(window) && (flags & SWP_HIDEWINDOW) != 0) ShowWindow(window, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    // Keeps the z-order and activation and skips the repaint when repaint is FALSE.
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    Window* w = Find(window);
    if (w == nullptr || point == nullptr) return FALSE;
    // Adds the window's screen origin; the inverse of ScreenToClient.
    const POINT origin = ClientOrigin(*w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    Window* w = Find(window);
    if (w == nullptr || point == nullptr) return FALSE;
    // Subtracts the window's screen origin; the inverse of ClientToScreen.
    const POINT origin = ClientOrigin(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT fromOrigin{}, toOrigin{};
    // Null or the desktop stands for screen coordinates with a zero origin; a dead handle returns
    // 0 and maps nothing.
    if (from != nullptr && !IsDesktop(from)) {
        Window* w = Find(from);
        if (w == nullptr) return 0;
        fromOrigin = ClientOrigin(*w);
    }
    if (to != nullptr && !IsDesktop(to)) {
        Window* w = Find(to);
        if (w == nullptr) return 0;
        toOrigin = ClientOrigin(*w);
    }
    const LONG dx = fromOrigin.x - toOrigin.x;
    const LONG dy = fromOrigin.y - toOrigin.y;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The offset is packed with dx in the low word and dy in the high word. Mapping from a child
    // at (110, 70) to the screen returns dx 110, dy 70; negative offsets are truncated to WORD.
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

namespace {

// The deepest visible child of window under the point (screen coordinates),
// skipping disabled ones when asked.
HWND DeepestAt(HWND window, POINT point, bool skipDisabled)
{
    Window* w = Peek(window);
    if (w == nullptr) return nullptr;
    // The point is turned into this window's client coordinates, because child rects are relative
    // to the parent.
    const POINT origin = ClientOrigin(*w);
    const POINT local{point.x - origin.x, point.y - origin.y};
    for (HWND child : w->children) {
        Window* c = Peek(child);
        if (c == nullptr || (c->style & WS_VISIBLE) == 0) continue;
        if (skipDisabled && (c->style & WS_DISABLED) != 0) continue;
        // Children are tried from the top of the z-order down. If no child contains the point, the
        // window itself is returned.
        if (Contains(c->rect, local)) return DeepestAt(child, point, skipDisabled);
    }
    return window;
}

}  // namespace

HWND WindowFromPoint(POINT point)
{
    // Top-level rects are in screen coordinates and are scanned from the top; disabled windows are
    // not skipped. A point outside every visible window gives null.
    for (HWND top : GetState().topLevel) {
        Window* w = Peek(top);
        if (w == nullptr || (w->style & WS_VISIBLE) == 0) continue;
        if (Contains(w->rect, point)) return DeepestAt(top, point, false);
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    Window* w = Find(parent);
    if (w == nullptr) return nullptr;
    const RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    // The point is in the parent's client coordinates, and a point outside the client area gives
    // null.
    if (!Contains(client, point)) return nullptr;
    for (HWND child : w->children) {
        Window* c = Peek(child);
        // Only direct children are tested, including hidden and disabled ones. The parent itself
        // is returned when none contains the point.
        if (c != nullptr && Contains(c->rect, point)) return child;
    }
    return parent;
}
