// Messages: send, post, the queue with its priorities and filters, timers on
// the machine's tick count, the default window procedure, focus,
// activation, capture, the user's mouse and key input, and cursors.
#include "user/windows_state.h"

#include "platform/kernel.h"
#include "platform/resources.h"

#include "kernel/resource_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace vexl::windows {

namespace {

// Upper bound in milliseconds between two presses that Convert turns into a double click;
// GetDoubleClickTime reports the same value.
constexpr UINT kDoubleClickTime = 500;
// Largest distance in pixels, on each axis separately, between two presses that can still form a
// double click.
constexpr int kDoubleClickDistance = 4;
// SetTimer raises any smaller elapse to this value, so SetTimer with 0 still fires every 10 ms and
// never spins on a zero interval.
constexpr UINT kTimerMinimum = 10;
// PumpPending reports failure once this many messages have been taken without its stop condition
// becoming true.
constexpr int kPumpLimit = 100000;
// Resource types FindModuleResource is asked for by LoadCursorW: the group type first, then the
// single cursor type.
constexpr WORD kRtCursor = 1;
constexpr WORD kRtGroupCursor = 12;

// Both bounds zero means no filter. In a reversed range, for example min 0x200 and max 0x100,
// message 0x300 passes while 0x150 does not.
bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
    if (filterMin == 0 && filterMax == 0) return true;
    if (filterMin <= filterMax) return message >= filterMin && message <= filterMax;
    // A reversed range admits everything outside it.
    return message >= filterMin || message <= filterMax;
}

// Whether a filter lets through what comes from outside the program: the
// person's keys and mouse, or the clock's ticks. Only a look that could see
// them waits on the person or on time.
bool AdmitsOutsideEvents(UINT filterMin, UINT filterMax)
{
    // A closed range of message numbers; first and last are both included.
    struct Range {
        UINT first;
        UINT last;
    };
    static constexpr Range kOutside[] = {{WM_KEYFIRST, WM_KEYLAST}, {WM_TIMER, WM_TIMER}, {WM_MOUSEFIRST, WM_MOUSELAST}};
    // Each message in each range is run through InRange, so reversed and empty filters are judged
    // the same way Retrieve judges them; the first number that passes answers true.
    for (const Range& range : kOutside)
        for (UINT message = range.first; message <= range.last; ++message)
            if (InRange(message, filterMin, filterMax)) return true;
    return false;
}

// A null filter matches every message, including those posted with no window. The value -1 matches
// only windowless messages. Any other filter matches its own window and the windows below it.
bool MatchesWindow(HWND filter, HWND window)
{
    if (filter == nullptr) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return window == nullptr;
    return window != nullptr && IsSelfOrDescendant(filter, window);
}

// Compares through a signed difference so the tick count may wrap: due 0xFFFFFFF0 and now 0x10
// differ by +0x20, so the timer counts as due, where a plain unsigned comparison would say it is
// not.
bool Due(const Timer& timer, DWORD now)
{
    return static_cast<std::int32_t>(now - timer.due) >= 0;
}

bool IsMouseDown(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

// A hit-test result: the window found and the WM_NCHITTEST code it answered.
struct Hit {
    HWND window;
    LRESULT code;
};

// Searches depth first. Children are tried in list order, so the topmost child is tried first. A
// child is skipped unless it is visible, enabled and contains the point in its parent's client
// coordinates. Only when no child claims the point is the window itself asked.
std::optional<Hit> HitWithin(HWND window, POINT screen)
{
    Window* w = Peek(window);
    if (w == nullptr) return std::nullopt;
    const POINT origin = ClientOrigin(*w);
    const POINT local{screen.x - origin.x, screen.y - origin.y};
    // Iterates a copy of the child list, because the WM_NCHITTEST handlers reached by recursion
    // may create or destroy windows.
    for (HWND child : std::vector<HWND>(w->children)) {
        Window* c = Peek(child);
        if (c == nullptr || (c->style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE || !Contains(c->rect, local))
            continue;
        if (auto hit = HitWithin(child, screen)) return hit;
    }
    const LRESULT code =
        SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    // A transparent answer gives up this window, so the caller goes on to the next sibling or to
    // the parent.
    if (code == HTTRANSPARENT) return std::nullopt;
    return Hit{window, code};
}

// The first visible top-level window whose rectangle contains the point decides the result. A
// disabled one stops the search with HTERROR, which Convert later drops because it is not
// HTCLIENT.
std::optional<Hit> HitTest(POINT screen)
{
    for (HWND top : std::vector<HWND>(GetState().topLevel)) {
        Window* w = Peek(top);
        if (w == nullptr || (w->style & WS_VISIBLE) == 0 || !Contains(w->rect, screen)) continue;
        if ((w->style & WS_DISABLED) != 0) return Hit{top, HTERROR};
        if (auto hit = HitWithin(top, screen)) return hit;
    }
    return std::nullopt;
}

// Uses the fixed distance from each button's down message to its double-click message, which is
// the same for the left, right and middle buttons; for example WM_RBUTTONDOWN becomes
// WM_RBUTTONDBLCLK.
UINT DoubleClickOf(UINT message)
{
    return message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
}

// Turns the event into the message it makes, routing mouse events through
// hit testing and WM_SETCURSOR; false when no window takes it.
bool Convert(InputEvent& event)
{
    State& state = GetState();
    // Retrieve may look at the same front event many times while a filter holds it back. Caching
    // the result keeps click counting and WM_SETCURSOR from running again.
    if (event.converted) return !event.dropped;
    event.converted = true;
    // Starts as dropped, so that every early return below reports the event as one no window
    // takes.
    event.dropped = true;
    const DWORD now = GetTickCount();
    if (event.kind == InputEvent::Kind::Key) {
        // Keys go to the focus window, or to the active window when nothing has focus. lParam
        // carries a repeat count of 1; a key-up also sets bits 30 and 31, giving 0xC0000001.
        HWND target = state.focus ? state.focus : state.active;
        if (target == nullptr) return false;
        const bool up = event.message == WM_KEYUP || event.message == WM_SYSKEYUP;
        const LPARAM flags = 1 | (up ? (LPARAM(1) << 30) | (LPARAM(1) << 31) : 0);
        event.msg = {target, event.message, static_cast<WPARAM>(event.virtualKey), flags, now, state.cursorPos};
        event.dropped = false;
        return true;
    }
    // The cursor position follows every mouse event, including events that are dropped later.
    state.cursorPos = event.point;
    HWND target = nullptr;
    LRESULT code = HTCLIENT;
    // With capture set, every mouse event goes to the capture window as a client-area event, with
    // no hit test and no WM_SETCURSOR. Its coordinates may then fall outside the client area.
    if (state.capture != nullptr) {
        target = state.capture;
    } else {
        auto hit = HitTest(event.point);
        if (!hit) return false;
        target = hit->window;
        code = hit->code;
        if (Peek(target)) {
            // WM_SETCURSOR goes out before the hit code is checked, so the cursor is updated over
            // borders and over disabled windows too.
            SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                         MAKELPARAM(static_cast<WORD>(code), static_cast<WORD>(event.message)));
        }
    }
    Window* w = Peek(target);
    // Only client-area hits become messages; no non-client mouse messages are produced. The target
    // is checked again because WM_SETCURSOR may have destroyed it.
    if (w == nullptr || code != HTCLIENT) return false;
    UINT message = event.message;
    if (IsMouseDown(message)) {
        // A click activates the window's top-level window unless it answers
        // WM_MOUSEACTIVATE otherwise (a drop-down list does).
        const HWND root = RootOf(target);
        // A disabled top-level window is never activated by a click, and no WM_MOUSEACTIVATE is
        // sent while the root is already active.
        if (root != state.active && Peek(root) && (Peek(root)->style & WS_DISABLED) == 0) {
            const LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                                MAKELPARAM(static_cast<WORD>(code), static_cast<WORD>(message)));
            // Both "eat" answers consume the click entirely; only MA_ACTIVATEANDEAT activates the
            // root first.
            if (answer == MA_NOACTIVATEANDEAT || answer == MA_ACTIVATEANDEAT) {
                if (answer == MA_ACTIVATEANDEAT && Peek(root)) SetActiveWindow(root);
                return false;
            }
            if (answer != MA_NOACTIVATE && Peek(root)) SetActiveWindow(root);
        }
        // Activation sends messages that may have destroyed the target, so it is looked up again.
        w = Peek(target);
        if (w == nullptr) return false;
        // Example: a press at (10,10) at tick 1000, then the same button at (13,8) at tick 1400 on
        // the same window, is within 4 pixels and 500 ms. The unsigned tick difference stays
        // correct across a wrap.
        const bool sameSpot = state.haveLastClick && state.lastClickWindow == target &&
                              state.lastClickMessage == message &&
                              std::abs(event.point.x - state.lastClickPoint.x) <= kDoubleClickDistance &&
                              std::abs(event.point.y - state.lastClickPoint.y) <= kDoubleClickDistance &&
                              now - state.lastClickTime <= kDoubleClickTime;
        // After a double click the record is cleared, so a third press starts a new pair. Without
        // CS_DBLCLKS the second press simply becomes the new first one.
        if (sameSpot && (w->windowClass->style & CS_DBLCLKS) != 0) {
            message = DoubleClickOf(message);
            state.haveLastClick = false;
        } else {
            state.haveLastClick = true;
            state.lastClickWindow = target;
            state.lastClickMessage = message;
            state.lastClickTime = now;
            state.lastClickPoint = event.point;
        }
    }
    const POINT origin = ClientOrigin(*w);
    const POINT client{event.point.x - origin.x, event.point.y - origin.y};
    // wParam carries the event's key flags. Client coordinates are packed as 16-bit words, so a
    // negative x under capture, say -3, reads back as -3 through GET_X_LPARAM.
    event.msg = {
        target, message,    event.keyFlags, MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)),
        now,    event.point};
    event.dropped = false;
    return true;
}

// Keeps the key table in step with input that has been taken or dropped. Bit 0x80 means down and
// bit 0x01 is the toggle.
void ApplyToKeyState(const InputEvent& event)
{
    State& state = GetState();
    // The toggle flips only on a transition from up to down, so auto-repeat leaves it alone.
    // Starting at 0x00, the sequence down, up, down, up gives 0x81, 0x01, 0x80, 0x00.
    auto set = [&](int vk, bool down) {
        if (down && (state.keyState[vk] & 0x80) == 0) state.keyState[vk] ^= 0x01;  // toggle
        state.keyState[vk] = static_cast<BYTE>((state.keyState[vk] & 0x01) | (down ? 0x80 : 0));
    };
    switch (event.message) {
    case WM_LBUTTONDOWN:
        set(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        set(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
        set(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        set(VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
        set(VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        set(VK_MBUTTON, false);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        set(event.virtualKey & 0xFF, true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        set(event.virtualKey & 0xFF, false);
        break;
    default:
        break;
    }
}

// A parent is checked before its children, and an invisible window hides its whole subtree. The
// filter applies only at the window that has an update region, so a parent that does not match
// still lets its children be searched.
bool FindPaint(HWND window, HWND filter, MSG* msg)
{
    Window* w = Peek(window);
    if (w == nullptr || (w->style & WS_VISIBLE) == 0) return false;
    if (!IsEmpty(w->update) && MatchesWindow(filter, window)) {
        *msg = {window, WM_PAINT, 0, 0, GetTickCount(), GetState().cursorPos};
        return true;
    }
    // Siblings paint bottom-up, so that the one on top is drawn last.
    for (auto child = w->children.rbegin(); child != w->children.rend(); ++child) {
        if (FindPaint(*child, filter, msg)) return true;
    }
    return false;
}

// The next message of the queue in priority order, without waiting.
bool Retrieve(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, UINT flags)
{
    State& state = GetState();
    // Without PM_REMOVE, the message is reported and left exactly where it was, and no timer is
    // rescheduled.
    const bool remove = (flags & PM_REMOVE) != 0;
    // 1. Posted messages, first in first out.
    for (auto it = state.posted.begin(); it != state.posted.end(); ++it) {
        // Posted messages that fail the filters are skipped but keep their place.
        if (!InRange(it->message, filterMin, filterMax) || !MatchesWindow(filter, it->hwnd)) continue;
        *msg = *it;
        // Erasing invalidates the iterator, which is safe only because the function returns
        // straight after.
        if (remove) state.posted.erase(it);
        state.messageTime = msg->time;
        return true;
    }
    // Quit is a flag, not a queued message, so it comes only after every matching posted message.
    // PM_NOREMOVE leaves the flag set.
    if (state.quit && InRange(WM_QUIT, filterMin, filterMax)) {
        *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0, GetTickCount(), state.cursorPos};
        if (remove) state.quit = false;
        return true;
    }
    // 2. The user's input, in order; events no window takes are dropped.
    while (!state.input.empty()) {
        InputEvent& event = state.input.front();
        if (!Convert(event)) {
            ApplyToKeyState(event);
            state.input.pop_front();
            continue;
        }
        // Input is strictly ordered: if the front event fails the filter, later input is not
        // looked at and the search moves on to paints and timers.
        if (!InRange(event.msg.message, filterMin, filterMax) || !MatchesWindow(filter, event.msg.hwnd)) break;
        *msg = event.msg;
        if (remove) {
            ApplyToKeyState(event);
            // Records the key-down and its own character so that TranslateMessage can prefer it to
            // the layout-free mapping. WM_SYSKEYDOWN is not recorded.
            if (event.msg.message == WM_KEYDOWN) {
                state.lastKeyDown = event.msg;
                state.lastKeyChar = event.character;
            }
            state.input.pop_front();
        }
        state.messageTime = msg->time;
        state.messagePos = msg->pt;
        return true;
    }
    // 3. Paints of windows with an update region.
    if (InRange(WM_PAINT, filterMin, filterMax)) {
        for (HWND top : state.topLevel) {
            if (FindPaint(top, filter, msg)) {
                if (remove) state.synthesizedPaint = msg->hwnd;
                return true;
            }
        }
    }
    // 4. Due timers, the earliest first.
    if (InRange(WM_TIMER, filterMin, filterMax)) {
        const DWORD now = GetTickCount();
        Timer* next = nullptr;
        // Picks the earliest due timer using the same signed comparison as Due. Among equal due
        // times, the one first in the list wins.
        for (Timer& timer : state.timers) {
            if (!Due(timer, now) || !MatchesWindow(filter, timer.window)) continue;
            if (next == nullptr || static_cast<std::int32_t>(timer.due - next->due) < 0) next = &timer;
        }
        if (next != nullptr) {
            *msg = {next->window, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc), now, state.cursorPos};
            // Rescheduling counts from now, not from the old due time, so missed periods do not
            // pile up. With interval 100, due 1000 and a retrieval at 1350, one WM_TIMER is
            // produced and the next is due at 1450.
            if (remove) next->due = now + next->interval;
            state.messageTime = now;
            return true;
        }
    }
    return false;
}

// The timer procedure SetTimer registered for this window and id, when it is
// the one a WM_TIMER names; null for any other value.
TIMERPROC RegisteredTimerProc(const State& state, HWND window, UINT_PTR id, LPARAM named)
{
    for (const Timer& timer : state.timers) {
        // Window, id and procedure pointer must all match. After KillTimer, or a SetTimer with
        // another procedure, an old WM_TIMER finds nothing.
        if (timer.window == window && timer.id == id && timer.proc != nullptr &&
            reinterpret_cast<LPARAM>(timer.proc) == named) {
            return timer.proc;
        }
    }
    return nullptr;
}

}  // namespace

bool RetrieveMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, UINT flags)
{
    // Gives code outside this unit access to the queue walk without any waiting.
    return Retrieve(msg, filter, filterMin, filterMax, flags);
}

bool WaitForWork(WaitKind kind, HWND modalWindow)
{
    State& state = GetState();
    // After a failure has been reported, every wait answers false, so every open loop ends.
    if (state.failed) return false;
    if (state.handler.wait) return state.handler.wait(kind, modalWindow);
    // With no handler, a peek never waits. A blocking wait then either sets the error code or,
    // when a fail handler exists, reports the windows left open.
    if (kind == WaitKind::Peek) return false;
    if (!state.handler.fail) {
        // Nobody plays the user: as on a system without a desktop, the loop
        // ends and the call that opened it fails; the caller's process goes on.
        SetLastError(ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION);
        return false;
    }
    ReportFailure("UI idle with a modal loop open: " + [] {
        std::string out;
        // Characters outside ASCII become '?', so the UTF-16 description fits the narrow failure
        // message.
        for (char16_t c : DescribeOpenWindows()) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }());
    return false;
}

void ReportFailure(const std::string& message)
{
    State& state = GetState();
    // Sets the flag before calling the handler, so waits that run during or after the handler
    // already see the failure. Without a handler, the message goes to stderr and the process
    // aborts.
    state.failed = true;
    if (state.handler.fail) {
        state.handler.fail(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

HWND DialogOfMessage(const MSG& msg)
{
    // A message for any control in a dialog maps to that dialog's top-level window, so
    // IsDialogMessageW sees keys sent to the controls.
    const HWND root = RootOf(msg.hwnd);
    Window* w = Peek(root);
    return w != nullptr && w->dialog != nullptr ? root : nullptr;
}

// Dispatches without ever waiting. It stops when the stop condition holds, the queue is empty,
// WM_QUIT arrives or the limit is reached.
void PumpPending(const std::function<bool()>& stop)
{
    State& state = GetState();
    for (int count = 0; !stop(); ++count) {
        // The limit is checked before each retrieval, so exactly 100000 messages are dispatched
        // before the failure is reported.
        if (count == kPumpLimit) {
            ReportFailure("UI never idle: messages keep coming");
            return;
        }
        MSG msg{};
        if (!Retrieve(&msg, nullptr, 0, 0, PM_REMOVE)) return;
        if (msg.message == WM_QUIT) {
            // A quit taken here goes back into the flag, so the enclosing GetMessage loop still
            // receives WM_QUIT.
            state.quit = true;
            state.quitCode = static_cast<int>(msg.wParam);
            return;
        }
        const HWND dialog = DialogOfMessage(msg);
        if (dialog == nullptr || !IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Lists visible top-level windows as quoted text followed by the class name in brackets, separated
// by commas, or "(none)" when there are none.
std::u16string DescribeOpenWindows()
{
    std::u16string out;
    for (HWND top : GetState().topLevel) {
        Window* w = Peek(top);
        if (w == nullptr || (w->style & WS_VISIBLE) == 0) continue;
        if (!out.empty()) out += u", ";
        out += u"\"" + w->text + u"\" (" + w->windowClass->name + u")";
    }
    return out.empty() ? u"(none)" : out;
}

// A key's character without a keyboard layout: letters, digits, space and
// the control keys a dialog uses.
WCHAR CharacterOfKey(int virtualKey, bool shift)
{
    // Letters are lowercased unless shift is down: 'A' (65) plus 32 gives 'a'. Digits ignore
    // shift.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<WCHAR>(shift ? virtualKey : virtualKey + 32);
    if (virtualKey >= '0' && virtualKey <= '9') return static_cast<WCHAR>(virtualKey);
    switch (virtualKey) {
    case VK_SPACE:
        return u' ';
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return 0x09;
    case VK_RETURN:
        return 0x0D;
    case VK_ESCAPE:
        return 0x1B;
    default:
        return 0;
    }
}

}  // namespace vexl::windows

using namespace vexl::windows;

// ---- Sending and posting ---------------------------------------------------------

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Calls the window procedure directly and synchronously. A handle that is not found gives 0.
    Window* w = Find(window);
    if (w == nullptr) return 0;
    return w->proc(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& state = GetState();
    // A null window is allowed and posts a message with no window. Each posted message is stamped
    // with the current tick count and cursor position.
    if (window != nullptr && Find(window) == nullptr) return FALSE;
    state.posted.push_back({window, message, wParam, lParam, GetTickCount(), state.cursorPos});
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // Only one WM_QUIT can be pending; a second call replaces the exit code.
    State& state = GetState();
    state.quit = true;
    state.quitCode = exitCode;
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (msg == nullptr) return FALSE;
    // Besides null and live windows, -1 is accepted as the filter that selects windowless
    // messages.
    if (window != nullptr && window != reinterpret_cast<HWND>(-1) && Find(window) == nullptr) return FALSE;
    if (Retrieve(msg, window, filterMin, filterMax, removeFlags)) return TRUE;
    // A polling loop gives the driver its turn; whatever it does shows on the
    // next call. A look for the program's own messages alone (a queued alert,
    // a stop message) is no poll: the person's clicks and keys wait in the
    // queue meanwhile, as they do on a desktop, and are not handled inside it.
    if (!AdmitsOutsideEvents(filterMin, filterMax)) return FALSE;
    // The result of the wait is ignored; only the second Retrieve decides what is returned.
    WaitForWork(WaitKind::Peek, nullptr);
    return Retrieve(msg, window, filterMin, filterMax, removeFlags) ? TRUE : FALSE;
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (msg == nullptr) return FALSE;
    // An unknown window gives -1, which callers must tell apart from FALSE.
    if (window != nullptr && window != reinterpret_cast<HWND>(-1) && Find(window) == nullptr) return -1;
    for (;;) {
        if (Retrieve(msg, window, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
        // The active window is passed as the window the modal loop belongs to.
        if (!WaitForWork(WaitKind::GetMessage, GetActiveWindow())) {
            // Nothing will ever come: end the caller's loop as WM_QUIT would.
            *msg = {nullptr, WM_QUIT, 0, 0, GetTickCount(), {}};
            return FALSE;
        }
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    State& state = GetState();
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    WCHAR character = 0;
    // Uses the character recorded with the key-down when hwnd, key and time all match the last one
    // removed. Otherwise the character comes from the layout-free mapping, with shift taken from
    // the key table.
    if (msg->hwnd == state.lastKeyDown.hwnd && msg->wParam == state.lastKeyDown.wParam &&
        msg->time == state.lastKeyDown.time && state.lastKeyChar != 0) {
        character = state.lastKeyChar;
    } else {
        character = CharacterOfKey(static_cast<int>(msg->wParam), (state.keyState[VK_SHIFT] & 0x80) != 0);
    }
    if (character == 0) return FALSE;
    // The character is posted, and posted messages come before input, so WM_CHAR arrives ahead of
    // the next key event. It carries the key-down's lParam.
    PostMessageW(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, character, msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    State& state = GetState();
    if (msg == nullptr) return 0;
    // A timer with a procedure is handled entirely here and never reaches the window procedure.
    // The procedure's fourth argument is the current tick count.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a procedure SetTimer registered for this window and id is called;
        // a WM_TIMER with any other lParam (posted by anyone) is dropped.
        if (const TIMERPROC proc = RegisteredTimerProc(state, msg->hwnd, msg->wParam, msg->lParam)) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        }
        return 0;
    }
    if (msg->hwnd == nullptr) return 0;
    Window* w = Find(msg->hwnd);
    if (w == nullptr) return 0;
    // Only a WM_PAINT that Retrieve made up is checked; a posted WM_PAINT is not. The mark is
    // cleared before the call, so a nested dispatch does not check it twice.
    const bool synthesizedPaint = msg->message == WM_PAINT && state.synthesizedPaint == msg->hwnd;
    if (synthesizedPaint) state.synthesizedPaint = nullptr;
    const RECT before = w->update;
    const LRESULT result = w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // A paint that left its region as it was would come back for ever.
    if (synthesizedPaint) {
        // The window is looked up again because its procedure may have destroyed it.
        Window* after = Peek(msg->hwnd);
        if (after != nullptr && !IsEmpty(after->update) && after->update.left == before.left &&
            after->update.top == before.top && after->update.right == before.right &&
            after->update.bottom == before.bottom) {
            after->update = {};
            after->erase = false;
        }
    }
    return result;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null procedure gives 0 without calling anything.
    return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

DWORD GetMessageTime()
{
    return GetState().messageTime;
}

DWORD GetMessagePos()
{
    // Only input messages update this position. Each coordinate is cut to 16 bits when packed.
    const POINT pt = GetState().messagePos;
    return MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
}

// ---- The default procedure ----------------------------------------------------------

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(window);
    if (w == nullptr) return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    // The whole window rectangle counts as client area, so this default never returns a border or
    // caption code.
    case WM_NCHITTEST: {
        RECT rect{};
        GetWindowRect(window, &rect);
        return Contains(rect, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) ? HTCLIENT : HTNOWHERE;
    }
    case WM_SETCURSOR: {
        // The parent decides first, and a non-zero answer ends the search. The window is looked up
        // again because that call may destroy it.
        if (w->parent != nullptr && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam) != 0) return TRUE;
        w = Peek(window);
        // The class cursor is set only by the window the cursor is actually over. A parent reached
        // through forwarding sees another window in wParam and leaves the cursor alone.
        if (w != nullptr && reinterpret_cast<HWND>(wParam) == window &&
            LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT && w->windowClass->cursor != nullptr) {
            SetCursor(w->windowClass->cursor);
        }
        return FALSE;
    }
    case WM_SETTEXT: {
        const auto text = reinterpret_cast<LPCWSTR>(lParam);
        w->text = text != nullptr ? std::u16string(text) : std::u16string();
        // Child windows are always repainted; top-level windows only when visible.
        if (w->parent != nullptr || (w->style & WS_VISIBLE) != 0) InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (buffer == nullptr || wParam == 0) return 0;
        // Copies at most wParam-1 characters plus a terminator. With wParam 5 and the text "Hello
        // world", it writes "Hell" and returns 4.
        const std::size_t count = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::copy_n(w->text.begin(), count, buffer);
        buffer[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam asks for a redraw.
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) != 0) InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // Begin and End validate the update region, so the synthesized paint does not come back.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = w->windowClass->background;
        // A null brush skips erasing and returns 0. A brush value of 6, for example, becomes
        // GetSysColorBrush(5).
        if (brush == nullptr) return 0;
        // A class brush may be a system colour index plus one.
        if (reinterpret_cast<ULONG_PTR>(brush) <= 31)
            brush = GetSysColorBrush(static_cast<int>(reinterpret_cast<ULONG_PTR>(brush)) - 1);
        RECT client{};
        GetClientRect(window, &client);
        FillWindowRect(reinterpret_cast<HDC>(wParam), client, brush);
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
    case WM_HELP:
    case WM_CONTEXTMENU:
        // These messages bubble up the parent chain; a top-level window answers 0.
        if (w->parent != nullptr) return SendMessageW(w->parent, message, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        // The client point is turned into screen coordinates for WM_CONTEXTMENU. That message goes
        // to the window itself, whose default then passes it to the parent.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &pt);
        SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_F1)) {
            // The HELPINFO lives on the stack, so its pointer is valid only while the send runs.
            HELPINFO help{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<int>(w->id), window, 0, GetState().cursorPos};
            SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
        }
        return 0;
    case WM_ACTIVATE:
        // Activation gives focus to the window itself unless a SetFocus in progress is aiming at
        // it or a window below it, so the requested child keeps its focus.
        if (LOWORD(wParam) != WA_INACTIVE && !FocusRequestedWithin(window)) SetFocus(window);
        return 0;
    case WM_MOUSEACTIVATE:
        if (w->parent != nullptr) {
            // The parent's non-zero answer wins; otherwise the default is MA_ACTIVATE.
            const LRESULT answer = SendMessageW(w->parent, message, wParam, lParam);
            if (answer != 0) return answer;
        }
        return MA_ACTIVATE;
    case WM_CANCELMODE:
        if (GetState().capture == window) ReleaseCapture();
        return 0;
    case WM_SETREDRAW:
        w->redraw = wParam != 0;
        return 0;
    default:
        return 0;
    }
}

// ---- Timers ----------------------------------------------------------------------

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    State& state = GetState();
    if (window != nullptr && Find(window) == nullptr) return 0;
    // A timer without a window ignores the given id and gets the next free id from the counter.
    if (window == nullptr) id = state.nextTimerId++;
    const UINT interval = std::max(elapse, kTimerMinimum);
    const DWORD due = GetTickCount() + interval;
    for (Timer& timer : state.timers) {
        // Setting an existing window and id replaces its interval, procedure and due time, so the
        // countdown restarts from now.
        if (timer.window == window && timer.id == id) {
            timer = {window, id, interval, due, proc};
            // A window timer with id 0 reports 1, so success never looks like failure.
            return window != nullptr ? (id != 0 ? id : 1) : id;
        }
    }
    state.timers.push_back({window, id, interval, due, proc});
    return window != nullptr ? (id != 0 ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    State& state = GetState();
    if (window != nullptr && Find(window) == nullptr) return FALSE;
    const auto before = state.timers.size();
    state.timers.erase(std::remove_if(state.timers.begin(), state.timers.end(),
                                      [&](const Timer& t) { return t.window == window && t.id == id; }),
                       state.timers.end());
    // Timers produced by Retrieve are never queued, so this clears only WM_TIMER messages that
    // were posted for that window and id.
    state.posted.erase(
        std::remove_if(state.posted.begin(), state.posted.end(),
                       [&](const MSG& m) { return m.hwnd == window && m.message == WM_TIMER && m.wParam == id; }),
        state.posted.end());
    // TRUE only when a timer was actually removed.
    return state.timers.size() != before ? TRUE : FALSE;
}

// ---- Focus, activation, capture ----------------------------------------------------

HWND SetFocus(HWND window)
{
    State& state = GetState();
    const HWND old = state.focus;
    // Clearing focus sends WM_KILLFOCUS with no successor window.
    if (window == nullptr) {
        state.focus = nullptr;
        if (old != nullptr && Peek(old)) SendMessageW(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    Window* w = Find(window);
    if (w == nullptr) return nullptr;
    // Focusing the window that already has focus sends no messages.
    if (window == old) return old;
    const HWND root = RootOf(window);
    if (root != state.active) {
        // The request is saved and restored around activation, so nested SetFocus calls each see
        // their own target while WM_ACTIVATE runs.
        const HWND outerRequest = state.focusRequest;
        state.focusRequest = window;
        SetActiveWindow(root);
        state.focusRequest = outerRequest;
        // Activation may already have focused the window, through a handler, or destroyed it;
        // either way nothing more is sent.
        if (state.focus == window || Peek(window) == nullptr) return old;
    }
    // This may differ from the old focus, because deactivating the old root clears focus inside
    // it.
    const HWND previous = state.focus;
    if (previous != nullptr && Peek(previous))
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // A WM_KILLFOCUS handler may have destroyed the target.
    if (Peek(window) == nullptr) return old;
    state.focus = window;
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return old;
}

namespace vexl::windows {

bool FocusRequestedWithin(HWND window)
{
    const HWND request = GetState().focusRequest;
    // True while a SetFocus call targets this window or a window below it.
    return request != nullptr && IsSelfOrDescendant(window, request);
}

}  // namespace vexl::windows

HWND GetFocus()
{
    return GetState().focus;
}

HWND GetActiveWindow()
{
    return GetState().active;
}

HWND SetActiveWindow(HWND window)
{
    State& state = GetState();
    const HWND old = state.active;
    if (window != nullptr) {
        if (Find(window) == nullptr) return nullptr;
        // Any window is reduced to its top-level root; null deactivates everything.
        window = RootOf(window);
    }
    if (window == old) return old;
    // The new value is stored before any message goes out, so the handlers already see the new
    // active window.
    state.active = window;
    if (old != nullptr && Peek(old)) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(window));
    }
    if (state.focus != nullptr && old != nullptr && IsSelfOrDescendant(old, state.focus)) {
        const HWND lost = state.focus;
        state.focus = nullptr;
        if (Peek(lost)) SendMessageW(lost, WM_KILLFOCUS, 0, 0);
    }
    // The new window gets its activation messages only if deactivation handlers did not activate
    // another window in the meantime.
    if (window != nullptr && Peek(window) && state.active == window) {
        SendMessageW(window, WM_NCACTIVATE, TRUE, 0);
        SendMessageW(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    }
    return old;
}

HWND GetForegroundWindow()
{
    // Foreground and active are one and the same state here.
    return GetState().active;
}

BOOL SetForegroundWindow(HWND window)
{
    if (Find(window) == nullptr) return FALSE;
    SetActiveWindow(window);
    return TRUE;
}

HWND SetCapture(HWND window)
{
    State& state = GetState();
    // A null window clears capture like ReleaseCapture, but the old window is told the new value,
    // which is null.
    if (window != nullptr && Find(window) == nullptr) return nullptr;
    const HWND old = state.capture;
    state.capture = window;
    // Setting capture again on the same window sends nothing.
    if (old != nullptr && old != window && Peek(old)) {
        SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    }
    return old;
}

BOOL ReleaseCapture()
{
    State& state = GetState();
    const HWND old = state.capture;
    state.capture = nullptr;
    if (old != nullptr && Peek(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    // Always reports success, even when nothing was captured.
    return TRUE;
}

HWND GetCapture()
{
    return GetState().capture;
}

// ---- Keyboard and mouse state, cursors ----------------------------------------------

SHORT GetKeyState(int virtualKey)
{
    const BYTE value = GetState().keyState[virtualKey & 0xFF];
    // A down key sets the high bits so the SHORT is negative. For example, 0x81 gives 0xFF81,
    // which is -127: down and toggled.
    return static_cast<SHORT>(((value & 0x80) != 0 ? 0xFF80 : 0) | (value & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    // Reads its own table, not the one input updates, and reports only the down state as 0x8000.
    const BYTE value = GetState().asyncKeyState[virtualKey & 0xFF];
    return static_cast<SHORT>((value & 0x80) != 0 ? 0x8000 : 0);
}

UINT GetDoubleClickTime()
{
    return kDoubleClickTime;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    State& state = GetState();
    if (name == nullptr) return nullptr;
    if (instance == nullptr) {
        // Without an instance, only integer ids from the system list are accepted. The handle is
        // the id offset by a fixed constant, so the same id always gives the same handle.
        if (!IS_INTRESOURCE(name)) return nullptr;
        const auto id = reinterpret_cast<ULONG_PTR>(name);
        static constexpr ULONG_PTR kSystemCursors[] = {32512, 32513, 32514, 32515, 32516,
                                                       32646, 32648, 32649, 32650, 32651};
        if (std::find(std::begin(kSystemCursors), std::end(kSystemCursors), id) == std::end(kSystemCursors)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        return reinterpret_cast<HCURSOR>(0x20000 + id);
    }
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = reinterpret_cast<ULONG_PTR>(name);
    auto key = std::make_pair(instance, id);
    // Handles are cached per instance and id, so repeated loads return the same handle.
    if (auto found = state.cursors.find(key); found != state.cursors.end()) return found->second;
    const auto resourceId = static_cast<std::uint32_t>(id);
    // The resource must exist as a cursor group or as a single cursor.
    if (vexl::platform::FindModuleResource(instance, kRtGroupCursor, resourceId) == nullptr &&
        vexl::platform::FindModuleResource(instance, kRtCursor, resourceId) == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto cursor = reinterpret_cast<HCURSOR>(state.nextCursor);
    // New handles advance by 4 from the counter and are never reused.
    state.nextCursor += 4;
    state.cursors[key] = cursor;
    return cursor;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    State& state = GetState();
    const HCURSOR old = state.cursor;
    // Only records the handle; nothing is drawn.
    state.cursor = cursor;
    return old;
}

HCURSOR GetCursor()
{
    return GetState().cursor;
}

BOOL SetCursorPos(int x, int y)
{
    // No mouse message is produced. The next mouse event overwrites this position with its own
    // point.
    GetState().cursorPos = {x, y};
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (point == nullptr) return FALSE;
    *point = GetState().cursorPos;
    return TRUE;
}
