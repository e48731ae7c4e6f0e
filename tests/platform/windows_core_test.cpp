/*
 * Exercises the emulated Win32 window layer: ordered message checks, queue retrieval order and
 * filters, destruction, window fields and subclassing, z-order and visibility, timers, painting,
 * focus and capture, mouse and keyboard routing, and cursors. Each test builds windows with the
 * fixture's topLevel and child helpers and moves them forward through its driver, which pumps
 * messages, advances the clock and synthesizes input. Results are checked through the Win32 calls
 * themselves or through the Recorder log of messages each window received. A test that installs
 * Recorder::answer handles the messages it chooses by returning true and setting the result.
 */
#include "ui_fixture.h"

#include "platform/kernel.h"
#include "platform/machine.h"

namespace vexl::test {
namespace {

using WindowCore = UiTest;

// ReceivedInOrder returns an AssertionResult, so a failure carries a readable message; the three
// sends give the window the sequence kFirst, kSecond, kFirst.
TEST_F(WindowCore, ReceivedInOrderComparesOnlyTheKindsItNamesAndShowsWhatCame)
{
    HWND window = topLevel();
    constexpr UINT kFirst = WM_USER + 1;
    constexpr UINT kSecond = WM_USER + 2;
    SendMessageW(window, kFirst, 0, 0);
    SendMessageW(window, kSecond, 0, 0);
    SendMessageW(window, kFirst, 0, 0);

    EXPECT_TRUE(ReceivedInOrder(window, {kFirst, kSecond, kFirst}));
    // With a null window the check is still expected to pass for kSecond, which the test window
    // did receive.
    EXPECT_TRUE(ReceivedInOrder(nullptr, {kSecond}));
    const testing::AssertionResult swapped = ReceivedInOrder(window, {kSecond, kFirst, kFirst});
    EXPECT_FALSE(swapped);
    // The failure text lists the received kinds of interest, then the expected ones, in hex:
    // WM_USER is 0x400, so kFirst prints as 0x401 and kSecond as 0x402.
    EXPECT_STREQ(swapped.message(), "messages 0x401, 0x402, 0x401, expected 0x402, 0x401, 0x401");
    // A matching prefix is not enough: three messages of these kinds arrived, so an expectation of
    // only two fails.
    EXPECT_FALSE(ReceivedInOrder(window, {kFirst, kSecond}));
    DestroyWindow(window);
}

TEST_F(WindowCore, QueueAnswersPostedThenPaintThenTimersWithinItsFilters)
{
    HWND top = topLevel();
    HWND inner = child(top, u"Recorder", 0, 10, 10, 50, 50, 7);
    HWND other = topLevel(500, 100);
    // Pumping first delivers whatever creating the windows queued, so the drain below sees only
    // what this test adds.
    driver.pumpUntilIdle();
    SetTimer(top, 1, 100, nullptr);
    driver.advance(0);
    // Moving the machine clock past the 100 ms period without pumping leaves the timer due but not
    // yet delivered.
    vexl::machine::AdvanceTickCount(150);
    InvalidateRect(inner, nullptr, FALSE);
    PostMessageW(other, WM_USER + 1, 0, 0);
    PostMessageW(inner, 0x8001, 0, 0);

    MSG msg{};
    // A filter on the window takes its descendants; the range takes one message.
    ASSERT_TRUE(PeekMessageW(&msg, top, 0x8001, 0x8001, PM_NOREMOVE));
    // The only message in range is inner's, and inner is a child of top, so it is found and
    // reports its own handle.
    EXPECT_EQ(msg.hwnd, inner);
    // other is not an ancestor of inner, so the same range finds nothing under it.
    EXPECT_FALSE(PeekMessageW(&msg, other, 0x8001, 0x8001, PM_NOREMOVE));

    std::vector<std::pair<HWND, UINT>> order;
    // The drain order is the retrieval priority under test: both posted messages in posting order,
    // although they target different windows, then the paint generated from inner's update region,
    // then top's due timer.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.emplace_back(msg.hwnd, msg.message);
        DispatchMessageW(&msg);
        // Killing the timer as soon as its WM_TIMER has come keeps the drain to a single timer
        // message.
        if (msg.message == WM_TIMER) KillTimer(top, 1);
    }
    const std::vector<std::pair<HWND, UINT>> expected{
        {other, WM_USER + 1}, {inner, 0x8001}, {inner, WM_PAINT}, {top, WM_TIMER}};
    EXPECT_EQ(order, expected);
}

TEST_F(WindowCore, ReversedRangeAndQuitFollowWin32)
{
    HWND top = topLevel();
    driver.pumpUntilIdle();
    PostMessageW(top, WM_USER, 0, 0);
    PostMessageW(top, WM_APP, 0, 0);
    MSG msg{};
    // Min above max admits what lies outside (max, min).
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_APP));
    PostQuitMessage(3);
    // GetMessageW returns FALSE when it retrieves WM_QUIT, and the code given to PostQuitMessage
    // arrives in wParam.
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WindowCore, DestroyOrderAndDeadHandlesAnswerAsWin32AndAreCounted)
{
    HWND top = topLevel();
    HWND a = child(top, u"Recorder", 0, 0, 0, 10, 10, 1);
    HWND b = child(a, u"Recorder", 0, 0, 0, 5, 5, 2);
    SetTimer(b, 9, 50, nullptr);
    SetFocus(b);
    SetCapture(a);
    PostMessageW(b, WM_USER, 0, 0);
    // Clearing the log leaves only the messages that DestroyWindow causes.
    Recorder::log().clear();

    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Received& r : Recorder::log()) {
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) order.emplace_back(r.window, r.message);
    }
    // WM_DESTROY goes from the parent down to the deepest descendant, and WM_NCDESTROY comes back
    // from the deepest up to top.
    const std::vector<std::pair<HWND, UINT>> expected{{top, WM_DESTROY}, {a, WM_DESTROY},   {b, WM_DESTROY},
                                                      {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    // The focus on b, the capture on a, b's timer and the message posted to b all go with the
    // destroyed windows.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(driver.timers().empty());
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    // Every call below except IsWindow uses a destroyed handle and is expected to count once, five
    // in all.
    const auto before = driver.deadHandleCalls();
    EXPECT_FALSE(IsWindow(b));  // asking is no misuse
    EXPECT_EQ(SendMessageW(b, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
    EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), 0);
    // The error code is the one left by the failed GetWindowLongPtrW on the destroyed top.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(GetParent(b), nullptr);
    EXPECT_FALSE(SetWindowTextW(a, u"x"));
    EXPECT_EQ(driver.deadHandleCalls(), before + 5);

    // Handles are never handed out again.
    HWND again = topLevel();
    EXPECT_NE(again, top);
    EXPECT_NE(again, a);
    EXPECT_NE(again, b);
}

LRESULT UpperCaseFilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Holds the procedure that UpperCaseFilter replaced; the test stores it from SetWindowLongPtrW
// before any message reaches the filter, and the filter forwards every message to it.
WNDPROC g_previous = nullptr;

// For WM_SETTEXT it copies the text, turns ASCII a to z into capitals by subtracting 32 (u'a',
// 0x61, becomes u'A', 0x41) and passes the copy on; the copy lives until the forwarded call
// returns. Every other message goes on unchanged.
LRESULT UpperCaseFilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT) {
        std::u16string text = reinterpret_cast<LPCWSTR>(lParam);
        for (auto& c : text) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
        return CallWindowProcW(g_previous, window, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    return CallWindowProcW(g_previous, window, message, wParam, lParam);
}

TEST_F(WindowCore, FieldsAndSubclassingThroughTheProcedureSlot)
{
    HWND top = topLevel();
    HWND control = child(top, u"Recorder", WS_TABSTOP, 5, 6, 30, 20, 11, u"first");
    // Setting GWLP_WNDPROC returns the procedure it replaced, which for a Recorder child is
    // Recorder::Proc.
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(UpperCaseFilter)));
    EXPECT_EQ(g_previous, &Recorder::Proc);
    EXPECT_EQ(GetWindowLongPtrW(control, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(UpperCaseFilter));
    SetWindowTextW(control, u"abc");
    // SetWindowTextW sends WM_SETTEXT through the new procedure, so the stored text is the
    // uppercased copy.
    EXPECT_EQ(driver.text(control), u"ABC");

    // Setting a field returns its old value: the id 11 given at creation here, and 0 below for
    // user data never set.
    EXPECT_EQ(SetWindowLongPtrW(control, GWLP_ID, 0x3021), 11);
    EXPECT_EQ(GetDlgItem(top, 0x3021), control);
    EXPECT_EQ(SetWindowLongPtrW(control, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(GetWindowLongPtrW(control, GWLP_USERDATA), 42);
    EXPECT_EQ(GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP, LONG_PTR(WS_TABSTOP));
    EXPECT_EQ(GetParent(control), top);

    RECT rect{};
    GetWindowRect(control, &rect);
    // The expected screen position is the child's offset 5, 6 added to the position topLevel gives
    // a window by default.
    EXPECT_EQ(rect.left, 105);
    EXPECT_EQ(rect.top, 106);
    POINT point{0, 0};
    // Mapping the control's origin into top's coordinates gives back that same offset.
    MapWindowPoints(control, top, &point, 1);
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 6);
}

TEST_F(WindowCore, ZOrderOfSiblingsAndVisibilityOfAncestors)
{
    HWND top = topLevel();
    HWND first = child(top, u"Recorder", 0, 0, 0, 10, 10, 1);
    HWND second = child(top, u"Recorder", 0, 0, 0, 10, 10, 2);
    HWND third = child(top, u"Recorder", 0, 0, 0, 10, 10, 3);
    // Children are kept in creation order, with the first created at the top of the z-order.
    EXPECT_EQ(GetWindow(top, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(third, GW_HWNDPREV), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDLAST), third);
    // Inserting first after third moves it to the end, leaving second, third, first.
    SetWindowPos(first, third, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(driver.children(top), (std::vector<HWND>{second, third, first}));
    SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), first);

    // Hiding the parent leaves the child's own WS_VISIBLE bit set, while IsWindowVisible also
    // looks at the ancestors.
    ShowWindow(top, SW_HIDE);
    EXPECT_TRUE(GetWindowLongPtrW(second, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(second));
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(second));
    EnableWindow(top, FALSE);
    EXPECT_FALSE(IsWindowEnabled(top));
    EXPECT_TRUE(IsWindowEnabled(second));  // enabled reads the window's own style
}

TEST_F(WindowCore, TimersFollowTheMachineClock)
{
    HWND top = topLevel();
    driver.pumpUntilIdle();
    SetTimer(top, 5, 200, nullptr);
    Recorder::log().clear();
    // One millisecond short of the 200 ms period delivers nothing; the next millisecond delivers
    // the first tick.
    driver.advance(199);
    EXPECT_TRUE(Recorder::messages(top, {WM_TIMER}).empty());
    driver.advance(1);
    EXPECT_EQ(Recorder::messages(top, {WM_TIMER}).size(), 1u);
    driver.advance(400);  // one tick per pump, rescheduled from when it came
    // Two whole periods passed in that single advance, yet the count rises by only one.
    EXPECT_EQ(Recorder::messages(top, {WM_TIMER}).size(), 2u);
    EXPECT_TRUE(KillTimer(top, 5));
    // The second kill fails because the timer is already gone, and later time brings no more
    // ticks.
    EXPECT_FALSE(KillTimer(top, 5));
    driver.advance(1000);
    EXPECT_EQ(Recorder::messages(top, {WM_TIMER}).size(), 2u);
}

// CountTimer adds 1 and OtherTimer adds 100, so a call to the wrong procedure shows up as a
// different count.
int g_timerCalls = 0;
void CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++g_timerCalls; }
void OtherTimer(HWND, UINT, UINT_PTR, DWORD) { g_timerCalls += 100; }

TEST_F(WindowCore, DispatchCallsOnlyATimerProcedureThatSetTimerRegistered)
{
    HWND top = topLevel();
    driver.pumpUntilIdle();
    g_timerCalls = 0;
    // SetTimer on a window returns the id it was given.
    ASSERT_EQ(SetTimer(top, 7, 100, CountTimer), 7u);

    struct Case {
        const char* what;
        UINT_PTR id;
        LPARAM proc;
        int calls;
    };
    // DispatchMessageW treats a WM_TIMER lParam as a timer procedure; each case expects it to be
    // called only when it matches the procedure registered for that window and id, and the
    // dispatch to return 0 either way.
    const Case cases[] = {
        {"the registered procedure", 7, reinterpret_cast<LPARAM>(&CountTimer), 1},
        {"a made-up address", 7, static_cast<LPARAM>(0x4141414141), 0},
        {"another procedure", 7, reinterpret_cast<LPARAM>(&OtherTimer), 0},
        {"another id", 8, reinterpret_cast<LPARAM>(&CountTimer), 0},
    };
    for (const Case& c : cases) {
        g_timerCalls = 0;
        // The MSG fields are the window, the message, the timer id in wParam, the procedure in
        // lParam, the time and the point.
        const MSG msg{top, WM_TIMER, c.id, c.proc, 0, {}};
        EXPECT_EQ(DispatchMessageW(&msg), 0) << c.what;
        EXPECT_EQ(g_timerCalls, c.calls) << c.what;
    }

    // The message loop hands a due timer to its procedure.
    g_timerCalls = 0;
    // Advancing the clock by the full 100 ms makes the timer due, and the pump hands it to
    // CountTimer.
    driver.advance(100);
    EXPECT_EQ(g_timerCalls, 1);
    EXPECT_TRUE(KillTimer(top, 7));
    g_timerCalls = 0;
    // The same message that called CountTimer before the kill calls nothing afterward.
    const MSG stale{top, WM_TIMER, 7, reinterpret_cast<LPARAM>(&CountTimer), 0, {}};
    DispatchMessageW(&stale);
    EXPECT_EQ(g_timerCalls, 0) << "a killed timer's procedure";
    DestroyWindow(top);
}

TEST_F(WindowCore, PaintComesFromTheUpdateRegionAndAPostedPaintFindsItEmpty)
{
    HWND top = topLevel();
    driver.pumpUntilIdle();
    Recorder::log().clear();
    std::vector<RECT> painted;
    std::vector<BOOL> erased;
    // Handles only top's WM_PAINT, recording the paint rectangle and erase flag that BeginPaint
    // reports; other messages return false and are left alone.
    Recorder::answer() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (window != top || message != WM_PAINT) return false;
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        painted.push_back(paint.rcPaint);
        erased.push_back(paint.fErase);
        EndPaint(window, &paint);
        result = 0;
        return true;
    };
    RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
    // The two rectangles merge into one update region and one WM_PAINT whose paint rectangle is
    // their bounds: left 10 from a, top 5 from b, right 40 from b, bottom 20 from a.
    InvalidateRect(top, &a, FALSE);
    InvalidateRect(top, &b, TRUE);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
    driver.pumpUntilIdle();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 10);
    EXPECT_EQ(painted[0].top, 5);
    EXPECT_EQ(painted[0].right, 40);
    EXPECT_EQ(painted[0].bottom, 20);
    // Only b asked for erasing, and a single WM_ERASEBKGND covers the merged region.
    EXPECT_EQ(Recorder::messages(top, {WM_ERASEBKGND}).size(), 1u);
    // EndPaint validated the region, so nothing remains to update.
    EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));

    // A posted WM_PAINT is still dispatched, but BeginPaint then finds no update region and
    // reports an empty rectangle.
    PostMessageW(top, WM_PAINT, 0, 0);
    driver.pumpUntilIdle();
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_TRUE(painted[1].right <= painted[1].left);

    InvalidateRect(top, nullptr, FALSE);
    // Validating before the pump empties the region again, so no WM_PAINT is generated.
    ValidateRect(top, nullptr);
    driver.pumpUntilIdle();
    EXPECT_EQ(painted.size(), 2u);
}

TEST_F(WindowCore, WindowsPaintIntoTheirTopLevelSurfaceAtTheirOrigin)
{
    HWND top = topLevel(50, 50, 200, 100);
    HWND inner = child(top, u"Recorder", 0, 20, 10, 60, 40, 1);
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF blue = RGB(0, 0, 255);
    // Taken so the count can be compared once the test has freed the GDI objects it created.
    const std::size_t leaksBefore = driver.gdiLeaks();
    Recorder::answer() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_PAINT) return false;
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        HBRUSH brush = CreateSolidBrush(window == top ? red : blue);
        RECT all{0, 0, 1000, 1000};
        FillRect(dc, &all, brush);  // the DC clips to the window
        DeleteObject(brush);
        EndPaint(window, &paint);
        result = 0;
        return true;
    };
    driver.pumpUntilIdle();
    // Pixels are addressed in each window's own coordinates; inner covers top's x 20 to 79 and y
    // 10 to 49, so top's (19, 10) is red, (20, 10) is inner's first pixel, inner's (59, 39) its
    // last, and top's (80, 50) lies just past inner's corner.
    EXPECT_EQ(driver.pixel(top, 0, 0), red);
    EXPECT_EQ(driver.pixel(top, 19, 10), red);
    EXPECT_EQ(driver.pixel(top, 20, 10), blue);
    EXPECT_EQ(driver.pixel(inner, 0, 0), blue);
    EXPECT_EQ(driver.pixel(inner, 59, 39), blue);
    EXPECT_EQ(driver.pixel(top, 80, 50), red);

    // Repainting the parent repaints the child it covers.
    InvalidateRect(top, nullptr, TRUE);
    driver.pumpUntilIdle();
    EXPECT_EQ(driver.pixel(inner, 5, 5), blue);
    // A child that paints while its parent's paint is still due paints
    // again after the parent has painted over it.
    InvalidateRect(top, nullptr, TRUE);
    // UpdateWindow paints inner at once while top still has a full invalidation pending; top's
    // later paint covers that area, and inner is expected to end up blue again.
    UpdateWindow(inner);
    driver.pumpUntilIdle();
    EXPECT_EQ(driver.pixel(inner, 5, 5), blue);
    EXPECT_EQ(driver.pixel(top, 0, 0), red);
    // A hidden child leaves its place to be painted by the parent.
    ShowWindow(inner, SW_HIDE);
    driver.pumpUntilIdle();
    // Top's point (30, 20) lies inside the area inner used to cover.
    EXPECT_EQ(driver.pixel(top, 30, 20), red);

    // A bitmap static shows its picture.
    HBITMAP picture = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, picture);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT square{0, 0, 2, 2};
    FillRect(memory, &square, green);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(green);
    HWND marker = child(top, u"Static", SS_BITMAP, 100, 60, 10, 10, 2);
    SendMessageW(marker, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    driver.pumpUntilIdle();
    EXPECT_EQ(driver.pixel(marker, 1, 1), RGB(0, 255, 0));
    // The static goes with top before the bitmap is deleted, after which the GDI count must be
    // back at its starting value.
    DestroyWindow(top);
    DeleteObject(picture);
    EXPECT_EQ(driver.gdiLeaks(), leaksBefore);
}

TEST_F(WindowCore, FocusActivationAndCaptureSendTheirMessages)
{
    HWND top = topLevel();
    HWND a = child(top, u"Recorder", 0, 0, 0, 10, 10, 1);
    HWND b = child(top, u"Recorder", 0, 20, 0, 10, 10, 2);
    driver.pumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), top);
    SetFocus(a);
    Recorder::log().clear();
    // SetFocus returns the window that had the focus; the change sends exactly two messages, each
    // carrying the other window in wParam.
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(Recorder::log().size(), 2u);
    EXPECT_EQ(Recorder::log()[0].window, a);
    EXPECT_EQ(Recorder::log()[0].message, UINT(WM_KILLFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(Recorder::log()[0].wParam), b);
    EXPECT_EQ(Recorder::log()[1].window, b);
    EXPECT_EQ(Recorder::log()[1].message, UINT(WM_SETFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(Recorder::log()[1].wParam), a);

    SetCapture(a);
    Recorder::log().clear();
    // Taking the capture from a sends WM_CAPTURECHANGED to a, and releasing it sends one to b.
    SetCapture(b);
    EXPECT_EQ(Recorder::messages(a, {WM_CAPTURECHANGED}).size(), 1u);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Recorder::messages(b, {WM_CAPTURECHANGED}).size(), 1u);
}

TEST_F(WindowCore, MouseRoutingHitTestsThroughTransparentAndDisabledWindows)
{
    HWND top = topLevel(0, 0, 300, 200);
    HWND below = child(top, u"Recorder", 0, 10, 10, 100, 100, 1);
    HWND label = child(top, u"Static", 0, 10, 10, 100, 20, 2, u"label");
    HWND off = child(top, u"Recorder", WS_DISABLED, 150, 10, 50, 50, 3);
    // The static sits above the recorder in z-order.
    SetWindowPos(label, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    driver.pumpUntilIdle();
    Recorder::log().clear();

    driver.click(label, 5, 5);  // the static lets the mouse through to the window below
    // Each mouse message reaches below after a WM_SETCURSOR of its own, giving three pairs for the
    // move, the press and the release.
    auto routed = Recorder::messages(below, {WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP});
    EXPECT_EQ(routed, (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_SETCURSOR,
                                         WM_LBUTTONUP}));
    for (const Received& r : Recorder::log()) {
        // label and below share the origin 10, 10, so the click at label's 5, 5 arrives at below's
        // 5, 5, with the left button flagged in wParam.
        if (r.window == below && r.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(GET_X_LPARAM(r.lParam), 5);
            EXPECT_EQ(GET_Y_LPARAM(r.lParam), 5);
            EXPECT_EQ(r.wParam, MK_LBUTTON);
        }
    }

    Recorder::log().clear();
    driver.click(off, 5, 5);  // a disabled child gives the mouse to its parent
    EXPECT_TRUE(Recorder::messages(off, {WM_LBUTTONDOWN}).empty());
    EXPECT_EQ(Recorder::messages(top, {WM_LBUTTONDOWN}).size(), 1u);

    Recorder::log().clear();
    // The capture is given to the disabled child, and a click over below is still expected to
    // reach it.
    SetCapture(off);
    driver.click(below, 1, 1);  // capture takes the mouse wherever it is
    EXPECT_EQ(Recorder::messages(off, {WM_LBUTTONDOWN}).size(), 1u);
    ReleaseCapture();

    // A second click in time and place is a double click for CS_DBLCLKS classes.
    Recorder::log().clear();
    driver.doubleClick(below, 50, 50);
    EXPECT_EQ(Recorder::messages(below, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
    // One more click at the same spot, then a pause one millisecond past GetDoubleClickTime, so
    // the click after the pause arrives as a plain press.
    driver.click(below, 50, 50);
    driver.advance(GetDoubleClickTime() + 1);
    Recorder::log().clear();
    driver.click(below, 50, 50);
    EXPECT_EQ(Recorder::messages(below, {WM_LBUTTONDBLCLK}).size(), 0u);
}

TEST_F(WindowCore, KeysGoToTheFocusWithStateAndCharacters)
{
    HWND top = topLevel();
    HWND input = child(top, u"Recorder", 0, 0, 0, 10, 10, 1);
    driver.setFocus(input);
    SHORT during = 0;
    Recorder::answer() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        // GetKeyState inside the key-down handler already reflects the press; a negative value
        // means the key is down.
        if (message == WM_KEYDOWN) during = GetKeyState(VK_SHIFT);
        return false;
    };
    driver.key(VK_SHIFT, true);
    EXPECT_LT(during, 0);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    driver.key(VK_SHIFT, false);
    // After the release the async state reads 0.
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    Recorder::log().clear();
    // Each typed character, including the non-ASCII u00e9, reaches the focus as one WM_CHAR
    // carrying its UTF-16 code unit.
    driver.type(input, u"a\u00e9");
    std::vector<WPARAM> chars;
    for (const Received& r : Recorder::log()) {
        if (r.message == WM_CHAR && r.window == input) chars.push_back(r.wParam);
    }
    EXPECT_EQ(chars, (std::vector<WPARAM>{u'a', 0xE9}));
}

TEST_F(WindowCore, CursorsComeFromLoadCursorAndClassCursorsAreSetOnHover)
{
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    EXPECT_NE(arrow, nullptr);
    // Distinct system cursors get distinct handles, loading the same one twice gives the same
    // handle, and an id the loader does not know gives nullptr.
    EXPECT_NE(arrow, hand);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    // SetCursor returns the cursor it replaces, which is nullptr at first in this fixture.
    EXPECT_EQ(SetCursor(hand), nullptr);
    EXPECT_EQ(SetCursor(arrow), hand);

    HWND top = topLevel(0, 0, 200, 200);
    HWND edit = child(top, u"Edit", 0, 10, 10, 100, 20, 1);
    driver.pumpUntilIdle();
    // Clearing the cursor first means the expected I-beam can only come from hovering over the
    // edit, whose rectangle contains the point 20, 15.
    SetCursor(nullptr);
    driver.mouseMove({20, 15});
    EXPECT_EQ(driver.cursor(), LoadCursorW(nullptr, IDC_IBEAM));
    (void)edit;
}

}  // namespace
}  // namespace vexl::test
