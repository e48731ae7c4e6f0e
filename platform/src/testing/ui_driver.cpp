// The test driver: the user's input through the queue, scripts for dialogs
// and message boxes, the clock, and read-back of window state.
#include "platform/ui_driver.h"

#include "platform/kernel.h"
#include "platform/machine.h"

#include "platform/windows_host.h"
#include "comctl/property_title.h"
#include "user/window_picture.h"
#include "user/windows_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vexl::windows {

namespace {

// The tick count the machine clock is set to when a driver is constructed; advance() and timer
// auto-advance add to it from there.
constexpr DWORD kStartTicks = 1'000'000;
// Polls of a loop that finds nothing to do before it counts as stuck.
constexpr int kFruitlessPeekLimit = 10000;
constexpr int kPacketKey = 0xE7;

// Keeps each UTF-16 unit below 0x80 as its ASCII character and turns every other unit into '?', so
// failure messages print as plain bytes; u"Été" becomes "?t?".
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Only the most recent modal loop counts; with none open the answer is false. A loop ends by its
// own done predicate, or, when it has none, once its window handle no longer resolves.
bool InnermostLoopEnded()
{
    State& state = GetState();
    if (state.modalLoops.empty()) return false;
    const ModalLoop& loop = state.modalLoops.back();
    return loop.done ? loop.done() : Peek(loop.window) == nullptr;
}

// Builds the MK_ flag word from the "down" bit of the simulated key state; Shift held with the
// left button down gives MK_SHIFT | MK_LBUTTON.
WPARAM ModifierFlags()
{
    const State& state = GetState();
    WPARAM flags = 0;
    if ((state.asyncKeyState[VK_SHIFT] & 0x80) != 0) flags |= MK_SHIFT;
    if ((state.asyncKeyState[VK_CONTROL] & 0x80) != 0) flags |= MK_CONTROL;
    if ((state.asyncKeyState[VK_LBUTTON] & 0x80) != 0) flags |= MK_LBUTTON;
    if ((state.asyncKeyState[VK_RBUTTON] & 0x80) != 0) flags |= MK_RBUTTON;
    if ((state.asyncKeyState[VK_MBUTTON] & 0x80) != 0) flags |= MK_MBUTTON;
    return flags;
}

// Whether the window is, or lies in, a dialog that has ended: it stays a
// window until its modal loop returns, but a person no longer sees it, so
// a click meant for it must not reach what lies beneath it.
bool InEndedDialog(HWND window)
{
    // Walks from the window itself up through its parents until a handle no longer resolves; any
    // ended dialog on the way counts.
    for (Window* w = Peek(window); w != nullptr; w = Peek(w->parent)) {
        if (w->dialog != nullptr && w->dialog->ended) return true;
    }
    return false;
}

// Sets or clears only bit 0x80, the bit ModifierFlags and key() test, and leaves the other bits;
// the key code is masked to its low byte before indexing.
void SetAsync(int virtualKey, bool down)
{
    BYTE& value = GetState().asyncKeyState[virtualKey & 0xFF];
    value = static_cast<BYTE>(down ? (value | 0x80) : (value & ~0x80));
}

// The key that types the character, or the packet key for characters no
// key has.
int KeyOf(WCHAR c)
{
    // Lowercase letters map to the uppercase key, so 'c' gives 'C'; uppercase letters and digits
    // are their own key codes.
    if (c >= u'a' && c <= u'z') return c - u'a' + 'A';
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return c;
    switch (c) {
    case u' ':
        return VK_SPACE;
    case 0x08:
        return VK_BACK;
    case u'\t':
        return VK_TAB;
    case u'\r':
        return VK_RETURN;
    case 0x1B:
        return VK_ESCAPE;
    default:
        return kPacketKey;
    }
}

// Picks the button that a message box's default-button bits select. The row is the MB_TYPEMASK
// value, and unknown types use the OK-only row. MB_YESNO | MB_DEFBUTTON2 gives row 4 and index
// 0x100 >> 8 = 1, so IDNO. MB_OKCANCEL | MB_DEFBUTTON3 asks for index 2, which is clamped to 1, so
// IDCANCEL.
int DefaultAnswer(UINT type)
{
    static const std::vector<int> kButtons[] = {
        {IDOK},        {IDOK, IDCANCEL},    {IDABORT, IDRETRY, IDIGNORE},       {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO}, {IDRETRY, IDCANCEL}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
    };
    const UINT kind = type & MB_TYPEMASK;
    const std::vector<int>& buttons = kind < 7 ? kButtons[kind] : kButtons[0];
    const std::size_t index = std::min<std::size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
    return buttons[index];
}

}  // namespace

// Resets the shared window state and sets the clock before anything else runs. It then routes
// every hook in the state's handler to this driver's members. The lambdas capture this, so they
// are only valid while the driver lives, and the destructor calls ResetWindows again.
UiDriver::UiDriver()
{
    ResetWindows();
    vexl::machine::SetTickCount(kStartTicks);
    State& state = GetState();
    state.handler.wait = [this](WaitKind kind, HWND modal) { return wait(static_cast<int>(kind), modal); };
    state.handler.dialogCreated = [this](HWND dialog, int templateId) { dialogCreated(dialog, templateId); };
    state.handler.messageBox = [this](HWND owner, const std::u16string& text, const std::u16string& caption,
                                      UINT type) { return messageBox(owner, text, caption, type); };
    state.handler.messageBoxClosed = [this](int answer) { messageBoxClosed(answer); };
    state.handler.messageBoxUp = [this](HWND box) { messageBoxUp(box); };
    state.handler.fail = [this](const std::string& message) { fail(message); };
}

UiDriver::~UiDriver()
{
    ResetWindows();
}

// ---- Scripts ----------------------------------------------------------------------

void UiDriver::onDialog(int templateId, DialogScript script)
{
    // Each waiter serves one dialog. Template waiters keep an empty caption, which is how
    // dialogCreated tells them apart from caption waiters.
    dialogWaiters_.push_back({templateId, {}, std::move(script)});
}

std::u16string UiDriver::propertiesCaption(const std::u16string& name)
{
    // Gives a test the caption PropertiesTitle builds for the name, so it can pass the same text
    // to onDialogCaption.
    return PropertiesTitle(name);
}

void UiDriver::onDialogCaption(std::u16string caption, DialogScript script)
{
    // Caption waiters store template 0 and match any dialog whose window text equals the caption
    // exactly, whatever its template.
    dialogWaiters_.push_back({0, std::move(caption), std::move(script)});
}

void UiDriver::onMessageBox(std::u16string match, int answer)
{
    // An empty match string matches any box text. messageBox erases an entry once it is used, so
    // each answer serves one box.
    messageBoxAnswers_.push_back({std::move(match), answer});
}

void UiDriver::onMessageBoxUp(std::function<void(HWND box)> look)
{
    // Only one watcher is kept; a later call replaces it.
    boxWatcher_ = std::move(look);
}

void UiDriver::onIdle(std::function<void()> step)
{
    // Idle steps run one per wait() call, in the order added, and only when no pending script was
    // due.
    idleSteps_.push_back(std::move(step));
}

void UiDriver::answerMessageBoxesByDefault(bool on)
{
    // With this on, a box that no scripted answer or chooser settles gets the button its type
    // marks as default.
    answerByDefault_ = on;
}

void UiDriver::chooseMessageBoxAnswers(std::function<int(const MessageBoxRecord& box)> chooser)
{
    boxChooser_ = std::move(chooser);
}

void UiDriver::pumpBeforeMessageBox(bool on)
{
    // With this on, messageBox first pumps the messages already queued, so they are handled before
    // the box's answer returns.
    pumpBeforeMessageBox_ = on;
}

void UiDriver::messageBoxesTakeFocus(bool on)
{
    messageBoxesTakeFocus_ = on;
}

void UiDriver::setAutoAdvance(bool on)
{
    // With auto advance on, an idle wait jumps the clock to the nearest timer instead of failing.
    autoAdvance_ = on;
}

void UiDriver::setFailureHandler(std::function<void(const std::string&)> handler)
{
    // Once a handler is set, fail reports to it and returns instead of aborting the process.
    failureHandler_ = std::move(handler);
}

// The first matching waiter in queue order wins and is removed. Its script does not run here: it
// is parked in pendingScripts_ until wait() serves that dialog. Caption matches compare against
// the window text at creation time, and template matches need a non-zero template id.
void UiDriver::dialogCreated(HWND dialog, int templateId)
{
    Window* w = Peek(dialog);
    if (w == nullptr) return;
    for (auto it = dialogWaiters_.begin(); it != dialogWaiters_.end(); ++it) {
        const bool matches =
            it->caption.empty() ? (templateId != 0 && it->templateId == templateId) : it->caption == w->text;
        if (!matches) continue;
        // A caption match while a box is shown as a window gets wrapped: the box is redrawn, the
        // watcher sees it, and then the script presses its button.
        if (!it->caption.empty() && !shownBoxes_.empty()) {
            // A shown message box: the watcher sees it painted before its script runs.
            pendingScripts_.push_back({dialog, [this, script = std::move(it->script)](HWND box) {
                                           RedrawWindow(box, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                                           messageBoxUp(box);
                                           script(box);
                                       }});
            dialogWaiters_.erase(it);
            return;
        }
        pendingScripts_.push_back({dialog, std::move(it->script)});
        dialogWaiters_.erase(it);
        return;
    }
}

// Runs only the first pending entry for the dialog. It removes the entry before calling the
// script, so a wait nested inside the script cannot run it a second time.
bool UiDriver::runPendingScript(HWND dialog)
{
    for (auto it = pendingScripts_.begin(); it != pendingScripts_.end(); ++it) {
        if (it->dialog != dialog) continue;
        DialogScript script = std::move(it->script);
        pendingScripts_.erase(it);
        script(dialog);
        return true;
    }
    return false;
}

// Moves the clock to the earliest due timer, using a signed difference so overdue timers count as
// zero. With now at 1,000,000 and timers due at 1,000,250 and 999,990, the gaps are 250 and -10,
// so the wait is 0. The clock stays put, but the method still returns true.
bool UiDriver::advanceToNextTimer()
{
    const State& state = GetState();
    if (state.timers.empty()) return false;
    const DWORD now = GetTickCount();
    DWORD wait = 0xFFFFFFFF;
    for (const Timer& timer : state.timers) {
        const auto left = static_cast<std::int32_t>(timer.due - now);
        wait = std::min<DWORD>(wait, left > 0 ? static_cast<DWORD>(left) : 0);
    }
    vexl::machine::AdvanceTickCount(wait);
    return true;
}

// Window loops call this when they find nothing queued. The priority is: the modal window's own
// script, then a modeless dialog's script (not for polls), then an idle step, then a clock jump,
// then failure. It returns true after doing something, and false when it did nothing or failed.
bool UiDriver::wait(int kind, HWND modalWindow)
{
    State& state = GetState();
    // After a failure every wait returns false at once, so nested loops unwind.
    if (state.failed) return false;
    const auto waitKind = static_cast<WaitKind>(kind);
    if (modalWindow != nullptr && runPendingScript(modalWindow)) {
        fruitlessPeeks_ = 0;
        return true;
    }
    // A modeless dialog's script runs when any loop other than a poll waits.
    if (waitKind != WaitKind::Peek) {
        // A pending modal dialog is skipped here and waits for its own loop; the first live
        // modeless one runs, and the method returns right after it.
        for (const PendingScript& pending : pendingScripts_) {
            Window* w = Peek(pending.dialog);
            if (w != nullptr && (w->dialog == nullptr || !w->dialog->modal)) {
                fruitlessPeeks_ = 0;
                return runPendingScript(pending.dialog);
            }
        }
    }
    if (!idleSteps_.empty()) {
        auto step = std::move(idleSteps_.front());
        idleSteps_.erase(idleSteps_.begin());
        fruitlessPeeks_ = 0;
        step();
        return true;
    }
    if (autoAdvance_ && advanceToNextTimer()) {
        fruitlessPeeks_ = 0;
        return true;
    }
    // Polling loops get kFruitlessPeekLimit empty tries. The counter resets whenever a script,
    // step or clock jump happens.
    if (waitKind == WaitKind::Peek) {
        if (++fruitlessPeeks_ < kFruitlessPeekLimit) return false;
        fail("UI idle in a polling loop: " + Narrow(DescribeOpenWindows()));
        return false;
    }
    // A blocking loop with nothing left to do would never wake, so it fails on the first empty
    // wait.
    fail("UI idle with a modal loop open: " + Narrow(DescribeOpenWindows()));
    return false;
}

void UiDriver::fail(const std::string& message)
{
    State& state = GetState();
    // The flag is set first, so pump predicates and later waits stop even while the handler runs.
    state.failed = true;
    failures_.push_back(message);
    // Loops that poll the buttons end too.
    std::fill(std::begin(state.asyncKeyState), std::end(state.asyncKeyState), BYTE(0));
    if (failureHandler_) {
        failureHandler_(message);
        return;
    }
    // Without a handler the message goes to stderr and the process aborts.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

// The answer comes from the first source that applies: a scripted answer, the chooser, the default
// button, or a dialog script that presses a button on a shown box. Otherwise the call fails. Every
// path except failure records the box in messageBoxes_.
int UiDriver::messageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type)
{
    if (pumpBeforeMessageBox_) PumpPending([] { return GetState().failed; });
    // A box that takes the focus: what its loss makes the window post is
    // dispatched by the box's own loop while it is up.
    const HWND focused = messageBoxesTakeFocus_ ? GetFocus() : nullptr;
    // The focus is dropped and pumped away before the box answers, and put back only if the window
    // still exists.
    if (focused != nullptr) {
        SetFocus(nullptr);
        PumpPending([] { return GetState().failed; });
    }
    MessageBoxRecord record{owner, text, caption, type, 0};
    // Finds the first entry in order whose match is empty or appears anywhere in the box text.
    auto answer = std::find_if(messageBoxAnswers_.begin(), messageBoxAnswers_.end(), [&](const MessageBoxAnswer& a) {
        return a.match.empty() || text.find(a.match) != std::u16string::npos;
    });
    const bool scriptWaits = std::any_of(dialogWaiters_.begin(), dialogWaiters_.end(), [&](const DialogWaiter& w) {
        return !w.caption.empty() && w.caption == caption;
    });
    // The chooser is asked only when no scripted answer matched; a result of 0 means it declines.
    const int chosen = answer == messageBoxAnswers_.end() && boxChooser_ ? boxChooser_(record) : 0;
    if (answer != messageBoxAnswers_.end()) {
        record.answer = answer->answer;
        messageBoxAnswers_.erase(answer);
    } else if (chosen != 0) {
        record.answer = chosen;
    } else if (answerByDefault_) {
        record.answer = DefaultAnswer(type);
    } else if (scriptWaits) {
        // The box shows as a window; its dialog script presses a button.
        shownBoxes_.push_back(messageBoxes_.size());
        messageBoxes_.push_back(record);
        // kShowMessageBox tells the caller to show the box as a window rather than return an
        // answer now.
        return kShowMessageBox;
    } else {
        messageBoxes_.push_back(record);
        fail("message box nobody answers: \"" + Narrow(caption) + "\": " + Narrow(text));
        return 0;
    }
    messageBoxes_.push_back(record);
    if (focused != nullptr && IsWindow(focused)) SetFocus(focused);
    return record.answer;
}

void UiDriver::messageBoxUp(HWND box)
{
    if (boxWatcher_) boxWatcher_(box);
}

void UiDriver::messageBoxClosed(int answer)
{
    // The most recently shown box gets the answer; a close with no shown box is ignored.
    if (shownBoxes_.empty()) return;
    messageBoxes_[shownBoxes_.back()].answer = answer;
    shownBoxes_.pop_back();
}

// ---- Input -------------------------------------------------------------------

void UiDriver::queueMouse(UINT message, POINT screen)
{
    State& state = GetState();
    // Button state is updated before the event is built, so a down event carries its own button
    // flag in keyFlags while the matching up event does not. This only queues; callers pump.
    switch (message) {
    case WM_LBUTTONDOWN:
        SetAsync(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        SetAsync(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
        SetAsync(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        SetAsync(VK_RBUTTON, false);
        break;
    default:
        break;
    }
    InputEvent event;
    event.kind = InputEvent::Kind::Mouse;
    event.message = message;
    event.point = screen;
    event.keyFlags = ModifierFlags();
    state.input.push_back(event);
}

void UiDriver::click(HWND window)
{
    // Clicks the client centre: a 100 by 30 client area gives (50, 15). For a gone window the
    // rectangle stays zero and the other overload reports the failure.
    RECT client{};
    if (Peek(window) != nullptr) GetClientRect(window, &client);
    click(window, client.right / 2, client.bottom / 2);
}

void UiDriver::click(HWND window, int x, int y)
{
    if (Peek(window) == nullptr) {
        fail("click on a window that is gone");
        return;
    }
    // Clicks on an ended dialog are dropped without a failure.
    if (InEndedDialog(window)) return;
    POINT point{x, y};
    ClientToScreen(window, &point);
    // The move comes before the press, as a real mouse reaches the point before pressing.
    queueMouse(WM_MOUSEMOVE, point);
    queueMouse(WM_LBUTTONDOWN, point);
    queueMouse(WM_LBUTTONUP, point);
    pumpUntilIdle();
}

void UiDriver::doubleClick(HWND window, int x, int y)
{
    if (Peek(window) == nullptr) {
        fail("double click on a window that is gone");
        return;
    }
    if (InEndedDialog(window)) return;
    POINT point{x, y};
    ClientToScreen(window, &point);
    queueMouse(WM_MOUSEMOVE, point);
    // Both press pairs are queued back to back at one point, with no clock change between them.
    for (int i = 0; i < 2; ++i) {
        queueMouse(WM_LBUTTONDOWN, point);
        queueMouse(WM_LBUTTONUP, point);
    }
    pumpUntilIdle();
}

void UiDriver::rightClick(HWND window, int x, int y)
{
    if (Peek(window) == nullptr) {
        fail("right click on a window that is gone");
        return;
    }
    if (InEndedDialog(window)) return;
    POINT point{x, y};
    ClientToScreen(window, &point);
    queueMouse(WM_MOUSEMOVE, point);
    queueMouse(WM_RBUTTONDOWN, point);
    queueMouse(WM_RBUTTONUP, point);
    pumpUntilIdle();
}

void UiDriver::mouseMove(POINT screen)
{
    // Takes screen coordinates and does no gone-window check.
    queueMouse(WM_MOUSEMOVE, screen);
    pumpUntilIdle();
}

void UiDriver::mouseButton(POINT screen, bool down)
{
    queueMouse(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, screen);
    pumpUntilIdle();
}

void UiDriver::key(int virtualKey, bool down)
{
    State& state = GetState();
    // The key state is set before the character is looked up, and only a down event gets a
    // character, using the Shift state of that moment.
    SetAsync(virtualKey, down);
    InputEvent event;
    event.kind = InputEvent::Kind::Key;
    event.message = down ? WM_KEYDOWN : WM_KEYUP;
    event.virtualKey = virtualKey;
    if (down) event.character = CharacterOfKey(virtualKey, (state.asyncKeyState[VK_SHIFT] & 0x80) != 0);
    state.input.push_back(event);
    pumpUntilIdle();
}

void UiDriver::type(HWND window, std::u16string_view text)
{
    if (Peek(window) == nullptr) {
        fail("typing into a window that is gone");
        return;
    }
    // Focus goes through setFocus, which pumps, before any character is queued.
    if (GetFocus() != window) setFocus(window);
    State& state = GetState();
    // Every character queues a down event carrying it and an up event with character 0, all before
    // a single pump; u"é" has no key, so it goes out on the packet key.
    for (WCHAR c : text) {
        InputEvent down;
        down.kind = InputEvent::Kind::Key;
        down.message = WM_KEYDOWN;
        down.virtualKey = KeyOf(c);
        down.character = c;
        InputEvent up = down;
        up.message = WM_KEYUP;
        up.character = 0;
        state.input.push_back(down);
        state.input.push_back(up);
    }
    pumpUntilIdle();
}

void UiDriver::setClipboardText(std::u16string text)
{
    SetClipboardUnicodeText(text);
}

void UiDriver::paste(HWND window, std::u16string text)
{
    if (Peek(window) == nullptr) {
        fail("paste into a window that is gone");
        return;
    }
    // The clipboard is replaced and WM_PASTE is sent straight to the window, not queued.
    SetClipboardUnicodeText(text);
    SendMessageW(window, WM_PASTE, 0, 0);
    pumpUntilIdle();
}

void UiDriver::setFocus(HWND window)
{
    SetFocus(window);
    pumpUntilIdle();
}

void UiDriver::selectRow(HWND window, int row)
{
    if (Peek(window) == nullptr) {
        fail("selecting a row of a window that is gone");
        return;
    }
    // The focus changes without a pump of its own; the single pump comes after the selection.
    if (GetFocus() != window) SetFocus(window);
    SelectRowAsUser(window, row);
    pumpUntilIdle();
}

void UiDriver::scroll(HWND bar, WORD code, int pos)
{
    Window* w = Peek(bar);
    if (w == nullptr || w->parent == nullptr) {
        fail("scrolling a bar that is gone");
        return;
    }
    // Orientation comes from SBS_VERT, and the message goes to the parent. The position is cut to
    // 16 bits, so 70000 arrives as 4464.
    const UINT message = (w->style & SBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(w->parent, message, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(bar));
    pumpUntilIdle();
}

void UiDriver::pressButton(HWND dialog, int id)
{
    if (InEndedDialog(dialog)) return;
    Window* d = Peek(dialog);
    HWND button = nullptr;
    if (d != nullptr) {
        // The loop does not stop early, so the last child with the id wins. ctl() instead returns
        // the first.
        for (HWND child : d->children) {
            if (Window* c = Peek(child); c != nullptr && static_cast<int>(c->id) == id) button = child;
        }
    }
    // The button must also be visible and enabled, as a person could only press it then.
    if (button == nullptr || !IsWindowVisible(button) || !IsWindowEnabled(button)) {
        fail("no button " + std::to_string(id) + " to press in " + Narrow(d ? d->text : u"(a closed dialog)"));
        return;
    }
    click(button);
}

void UiDriver::advance(DWORD milliseconds)
{
    // The clock moves first, then the pump handles whatever the new time makes due.
    vexl::machine::AdvanceTickCount(milliseconds);
    pumpUntilIdle();
}

void UiDriver::pumpUntilIdle()
{
    // Stops once a failure is recorded or the innermost modal loop has ended, so an action that
    // closes a dialog hands control back to the test.
    PumpPending([] { return GetState().failed || InnermostLoopEnded(); });
}

// ---- Read-back ------------------------------------------------------------------

HWND UiDriver::ctl(HWND dialog, int id) const
{
    // Only direct children are searched, and the first with the id is returned.
    Window* d = Peek(dialog);
    if (d == nullptr) return nullptr;
    for (HWND child : d->children) {
        if (Window* c = Peek(child); c != nullptr && static_cast<int>(c->id) == id) return child;
    }
    return nullptr;
}

std::u16string UiDriver::text(HWND window) const
{
    Window* w = Peek(window);
    return w != nullptr ? w->text : std::u16string();
}

bool UiDriver::visible(HWND window) const
{
    return Peek(window) != nullptr && IsWindowVisible(window);
}

bool UiDriver::ended(HWND window) const
{
    // True only for a live window that is, or lies in, an ended dialog.
    return Peek(window) != nullptr && InEndedDialog(window);
}

bool UiDriver::enabled(HWND window) const
{
    Window* w = Peek(window);
    return w != nullptr && (w->style & WS_DISABLED) == 0;
}

int UiDriver::checked(HWND window) const
{
    // Gives 0 for a gone window, the same as an unchecked button.
    return Peek(window) != nullptr ? static_cast<int>(SendMessageW(window, BM_GETCHECK, 0, 0)) : 0;
}

int UiDriver::cursel(HWND window) const
{
    // Gives -1 for a gone window. Combo boxes are told apart by class name, and any other class is
    // asked with list box messages.
    Window* w = Peek(window);
    if (w == nullptr) return -1;
    const bool combo = w->windowClass->name == WC_COMBOBOX;
    return static_cast<int>(SendMessageW(window, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
}

ULONG_PTR UiDriver::curselData(HWND window) const
{
    const int row = cursel(window);
    // Gives 0 when nothing is selected, the same value a row with no data has.
    if (row < 0) return 0;
    const bool combo = Peek(window)->windowClass->name == WC_COMBOBOX;
    return static_cast<ULONG_PTR>(SendMessageW(window, combo ? CB_GETITEMDATA : LB_GETITEMDATA, row, 0));
}

std::vector<std::u16string> UiDriver::rowTexts(HWND window) const
{
    std::vector<std::u16string> out;
    Window* w = Peek(window);
    if (w == nullptr) return out;
    const bool combo = w->windowClass->name == WC_COMBOBOX;
    const auto count = SendMessageW(window, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        const auto length = SendMessageW(window, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
        // Asks for each row's length and allocates 8 spare units. The string is trimmed to the
        // count actually copied, and a negative count leaves it empty.
        std::u16string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 8, u'\0');
        const auto copied = SendMessageW(window, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(row),
                                         reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
        out.push_back(text);
    }
    return out;
}

std::vector<ULONG_PTR> UiDriver::rowData(HWND window) const
{
    std::vector<ULONG_PTR> out;
    Window* w = Peek(window);
    if (w == nullptr) return out;
    const bool combo = w->windowClass->name == WC_COMBOBOX;
    const auto count = SendMessageW(window, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        out.push_back(static_cast<ULONG_PTR>(
            SendMessageW(window, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(row), 0)));
    }
    return out;
}

RECT UiDriver::rect(HWND window) const
{
    RECT out{};
    if (Peek(window) != nullptr) GetWindowRect(window, &out);
    return out;
}

std::vector<HWND> UiDriver::children(HWND window) const
{
    Window* w = Peek(window);
    return w != nullptr ? w->children : std::vector<HWND>();
}

std::vector<HWND> UiDriver::topWindows() const
{
    std::vector<HWND> out;
    for (HWND top : GetState().topLevel) {
        // Only windows whose WS_VISIBLE style bit is set are listed, in top-level order.
        if (Window* w = Peek(top); w != nullptr && (w->style & WS_VISIBLE) != 0) out.push_back(top);
    }
    return out;
}

HWND UiDriver::dialog(int templateId) const
{
    // Gives the first live dialog with the template that has not ended, in the window table's
    // iteration order.
    for (auto& [handle, window] : GetState().windows) {
        if (window->dialog != nullptr && window->dialog->templateId == templateId && !window->dialog->ended) {
            return window->handle;
        }
    }
    return nullptr;
}

std::u16string UiDriver::openWindows() const
{
    return DescribeOpenWindows();
}

std::vector<TimerRecord> UiDriver::timers() const
{
    std::vector<TimerRecord> out;
    // Gives a copy of the timers; later changes to the table do not show in it.
    for (const Timer& timer : GetState().timers) out.push_back({timer.window, timer.id, timer.interval, timer.due});
    return out;
}

HCURSOR UiDriver::cursor() const
{
    return GetCursor();
}

HWND UiDriver::focus() const
{
    return GetFocus();
}

std::uint64_t UiDriver::deadHandleCalls() const
{
    return DeadHandleCalls();
}

COLORREF UiDriver::pixel(HWND window, int x, int y) const
{
    Window* w = Peek(window);
    Window* root = Peek(RootOf(window));
    if (w == nullptr || root == nullptr) return CLR_INVALID;
    // The surface belongs to the root window, so the point is shifted from this window's client
    // origin to the root's. With origins (110, 60) and (10, 30), pixel(5, 5) reads (105, 35).
    const POINT origin = ClientOrigin(*w);
    const POINT rootOrigin = ClientOrigin(*root);
    return vexl::gdi::SurfacePixel(WindowSurface(window), x + origin.x - rootOrigin.x, y + origin.y - rootOrigin.y);
}

std::vector<vexl::gdi::TextOp> UiDriver::textOps(HWND window) const
{
    std::vector<vexl::gdi::TextOp> out;
    for (const vexl::gdi::TextOp& op : vexl::gdi::TextLog()) {
        if (op.window == window) out.push_back(op);
    }
    return out;
}

std::size_t UiDriver::gdiLeaks() const
{
    // Live GDI objects and device contexts are added into one count.
    return vexl::gdi::LiveObjects().size() + vexl::gdi::LiveDCs().size();
}

COLORREF WindowPicture::at(int x, int y) const
{
    // Out-of-range points give CLR_INVALID. Pixels are stored row by row, so (3, 2) in a 10-wide
    // picture is index 23.
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

WindowPicture UiDriver::picture(HWND window) const
{
    WindowPicture out;
    if (Peek(window) == nullptr) return out;
    // Gives an empty picture for a gone window or a failed compose. Otherwise it copies the
    // surface pixel by pixel and deletes it.
    HBITMAP surface = ComposeWindowPicture(window, out.client);
    if (surface == nullptr) return out;
    const SIZE size = vexl::gdi::SurfaceSize(surface);
    out.width = size.cx;
    out.height = size.cy;
    out.pixels.reserve(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
    for (int y = 0; y < size.cy; ++y) {
        for (int x = 0; x < size.cx; ++x) out.pixels.push_back(vexl::gdi::SurfacePixel(surface, x, y));
    }
    vexl::gdi::DeleteSurface(surface);
    return out;
}

bool UiDriver::writePng(HWND window, const std::filesystem::path& file) const
{
    if (Peek(window) == nullptr) return false;
    POINT clientAt{};
    // Fails for a gone window, a failed compose or a failed write. The composed surface is deleted
    // whether or not the write succeeds.
    HBITMAP surface = ComposeWindowPicture(window, clientAt);
    if (surface == nullptr) return false;
    const bool written = vexl::gdi::WritePng(surface, file);
    vexl::gdi::DeleteSurface(surface);
    return written;
}

}  // namespace vexl::windows
