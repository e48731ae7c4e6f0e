/*
 * Drives Win32 dialogs, message boxes and polling loops through the scripted driver of the UiTest
 * fixture and checks what the dialog code and the loops see. The session test runs a settings
 * dialog from start to end: SettingsProc, NumberFilter and DetailsProc share the Session reached
 * through g_session and log each event, while callbacks registered with driver.onDialogCaption
 * play the user inside the modal loop. The other tests check that message boxes pump queued
 * messages or skip them and take their answers from the script. They also check that busy loops
 * polling PeekMessageW get clock ticks and button releases from idle callbacks, and which
 * PeekMessageW filters count as a poll that gives the script a turn.
 */
#include "support/dialog_template.h"
#include "ui_fixture.h"

#include "platform/kernel.h"

#include <cstdlib>
#include <filesystem>

namespace vexl::test {
namespace {

// A settings dialog as a driver would write one: a number edit that a
// subclass filters to digits and the decimal comma, a paper combo, a button
// that opens a details dialog, and OK that checks the number first.
constexpr int kNumber = 61;
constexpr int kPaper = 43;
constexpr int kDetails = 11111;
constexpr int kDetailsCheck = 22;

// Shared by the three window procedures, whose signatures are fixed, so they reach it through
// g_session; it must outlive every dialog it serves, and events is the ordered log compared at the
// end.
struct Session {
    WNDPROC editProc = nullptr;
    std::vector<std::u16string> events;
    std::u16string acceptedNumber;
    ULONG_PTR acceptedPaper = 0;
    bool detailsChecked = false;
    // Built once and reused each time the Details button opens the dialog; the test adds its items
    // before the settings dialog runs.
    DialogTemplateWriter details{DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION, 20, 20, 120, 60, u"Details"};
};

// Points at the running test's Session and is reset to null at its end.
Session* g_session = nullptr;

// Accepts digits, the comma and backspace (0x08); any other character is logged and swallowed by
// returning 0 without calling the edit, so it never reaches the text and no EN_CHANGE follows.
// Typing "12.5x,75" refuses '.' and 'x' and leaves "125,75".
LRESULT NumberFilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR) {
        const auto c = static_cast<WCHAR>(wParam);
        if (!((c >= u'0' && c <= u'9') || c == u',' || c == 0x08)) {
            g_session->events.push_back(u"refused " + std::u16string(1, c));
            return 0;
        }
    }
    // Every other message, accepted characters included, goes to the original procedure saved in
    // WM_INITDIALOG.
    return CallWindowProcW(g_session->editProc, window, message, wParam, lParam);
}

INT_PTR DetailsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // Shows the last accepted value, so reopening the dialog keeps the earlier choice.
        CheckDlgButton(dialog, kDetailsCheck, g_session->detailsChecked ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // Only OK copies the box back, and Cancel leaves detailsChecked as it was; EndDialog hands
        // the button id back as DialogBoxIndirectParamW's result.
        if (LOWORD(wParam) == IDOK)
            g_session->detailsChecked = IsDlgButtonChecked(dialog, kDetailsCheck) == BST_CHECKED;
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

INT_PTR SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    Session& s = *g_session;
    switch (message) {
    case WM_INITDIALOG: {
        HWND number = GetDlgItem(dialog, kNumber);
        // SetWindowLongPtrW returns the previous procedure, which NumberFilter forwards to;
        // subclassing here, once the controls exist, sets editProc before the first character
        // arrives.
        s.editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(number, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NumberFilter)));
        // Six characters: "125,75" just fits, and the 16-character buffer read on OK always has
        // room.
        SendMessageW(number, EM_SETLIMITTEXT, 6, 0);
        HWND paper = GetDlgItem(dialog, kPaper);
        // Each paper id goes in as item data, so OK reads the id of the selection, not its row;
        // the list is unsorted, so CB_ADDSTRING returns the rows 0, 1 and 2 in this order.
        const std::pair<const WCHAR*, ULONG_PTR> papers[] = {{u"A4", 9}, {u"Letter", 1}, {u"A3", 8}};
        for (const auto& [name, id] : papers) {
            const auto row = SendMessageW(paper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            SendMessageW(paper, CB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(id));
        }
        // The first row is preselected, so OK without any change reports 9.
        SendMessageW(paper, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kPaper:
            // Only selection and text changes are logged; other notifications from these controls
            // are still claimed by returning TRUE.
            if (HIWORD(wParam) == CBN_SELCHANGE) s.events.push_back(u"paper changed");
            return TRUE;
        case kNumber:
            if (HIWORD(wParam) == EN_CHANGE) s.events.push_back(u"number changed");
            return TRUE;
        case kDetails:
            s.events.push_back(
                u"details " +
                std::u16string(1, static_cast<char16_t>(u'0' + DialogBoxIndirectParamW(nullptr, s.details.get(), dialog,
                                                                                       DetailsProc, 0))));
            return TRUE;
        case IDOK: {
            WCHAR text[16] = {};
            GetDlgItemTextW(dialog, kNumber, text, 16);
            // An empty number or a leading comma keeps the dialog open with a warning and puts
            // focus back in the edit.
            if (text[0] == 0 || text[0] == u',') {
                MessageBoxW(dialog, u"Enter a number.", u"Settings", MB_OK | MB_ICONWARNING);
                SetFocus(GetDlgItem(dialog, kNumber));
                return TRUE;
            }
            s.acceptedNumber = text;
            HWND paper = GetDlgItem(dialog, kPaper);
            // CB_GETCURSEL gives the row and CB_GETITEMDATA its stored id: row 2, "A3", gives 8.
            s.acceptedPaper = static_cast<ULONG_PTR>(
                SendMessageW(paper, CB_GETITEMDATA, static_cast<WPARAM>(SendMessageW(paper, CB_GETCURSEL, 0, 0)), 0));
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

TEST_F(UiTest, ADialogDrivenThroughAWholeSession)
{
    Session session;
    g_session = &session;
    // The details items must be in place before the Details button is pressed, because the
    // template is read when that dialog opens.
    session.details.item(0x80, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 12, kDetailsCheck, u"Duplex");
    session.details.item(0x80, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 10, 40, 40, 14, IDOK, u"OK");
    DialogTemplateWriter settings(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 220, 120,
                                  u"Settings");
    settings.item(0x82, SS_LEFT | WS_VISIBLE, 10, 10, 50, 10, 100, u"Scale:")
        .item(0x81, ES_AUTOHSCROLL | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 60, 10, 60, 12, kNumber)
        .item(0x85, CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL, 60, 30, 80, 80, kPaper)
        .item(0x80, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 150, 30, 60, 14, kDetails, u"Details...")
        .item(0x80, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 100, 100, 50, 14, IDOK, u"OK")
        .item(0x80, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 160, 100, 50, 14, IDCANCEL, u"Cancel");
    HWND owner = topLevel(0, 0, 640, 480);
    driver.pumpUntilIdle();

    // The baseline is taken before the dialog creates its font, so the final comparison covers the
    // whole dialog.
    const std::size_t leaksBefore = driver.gdiLeaks();
    // Scripts the answer for the warning box that the empty OK press below raises.
    driver.onMessageBox(u"number", IDOK);
    // Runs once the Settings dialog appears, inside the modal loop of the DialogBoxIndirectParamW
    // call below; the whole user session happens in this callback.
    driver.onDialogCaption(u"Settings", [&](HWND dialog) {
        HWND number = driver.ctl(dialog, kNumber);
        EXPECT_EQ(driver.focus(), number);  // the first tab stop
        driver.pressButton(dialog, IDOK);   // empty: the box, and focus back to the number
        EXPECT_EQ(driver.messageBoxLog().size(), 1u);
        EXPECT_EQ(driver.focus(), number);

        // Eight characters typed: NumberFilter refuses two, and each of the six accepted ones
        // sends EN_CHANGE.
        driver.type(number, u"12.5x,75");
        EXPECT_EQ(driver.text(number), u"125,75");
        // What the user sees: the edit drew its text, the dialog its face colour.
        const auto drawn = driver.textOps(number);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back().text, u"125,75");
        EXPECT_EQ(drawn.back().face, u"MS Shell Dlg");
        EXPECT_EQ(driver.pixel(dialog, 1, 1), GetSysColor(COLOR_BTNFACE));
        // The picture is written only when the variable is set; no check depends on it.
        if (const char* pictures = std::getenv("VEXL_UI_PICTURES")) {
            driver.writePng(dialog, std::filesystem::path(pictures) / "settings.png");
        }

        HWND paper = driver.ctl(dialog, kPaper);
        EXPECT_EQ(driver.rowTexts(paper), (std::vector<std::u16string>{u"A4", u"Letter", u"A3"}));
        // Selecting row 2 sends CBN_SELCHANGE, logged as "paper changed".
        driver.selectRow(paper, 2);
        EXPECT_EQ(driver.text(paper), u"A3");

        // Registered before the button press so that it runs when Details appears; while Details
        // is open, the settings dialog is disabled as its owner.
        driver.onDialogCaption(u"Details", [&](HWND details) {
            EXPECT_FALSE(driver.enabled(dialog));
            driver.click(driver.ctl(details, kDetailsCheck));
            // Enter takes the Details OK default button, which copies the checked box back; the
            // dialog returns IDOK, logged as "details 1".
            driver.key(VK_RETURN, true);
        });
        driver.pressButton(dialog, kDetails);
        EXPECT_TRUE(driver.enabled(dialog));
        EXPECT_EQ(driver.dialog(0), dialog);

        driver.setFocus(number);
        // With "125,75" in the edit the number check passes and the dialog ends with IDOK.
        driver.key(VK_RETURN, true);  // Enter is the default button
    });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, settings.get(), owner, SettingsProc, 0), IDOK);

    EXPECT_EQ(session.acceptedNumber, u"125,75");
    EXPECT_EQ(session.acceptedPaper, 8u);
    EXPECT_TRUE(session.detailsChecked);
    // One "number changed" per accepted character, with the refusals at the points where they were
    // typed.
    const std::vector<std::u16string> expected{
        u"number changed", u"number changed", u"refused .",      u"number changed", u"refused x",
        u"number changed", u"number changed", u"number changed", u"paper changed",  u"details 1",
    };
    EXPECT_EQ(session.events, expected);
    ASSERT_EQ(driver.messageBoxLog().size(), 1u);
    EXPECT_EQ(driver.messageBoxLog()[0].caption, u"Settings");
    EXPECT_EQ(driver.messageBoxLog()[0].style, MB_OK | MB_ICONWARNING);
    // Once the dialog has closed, only the owner is left and activation has returned to it.
    EXPECT_EQ(driver.topWindows(), (std::vector<HWND>{owner}));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_TRUE(driver.failures().empty());
    EXPECT_EQ(driver.deadHandleCalls(), 0u);
    EXPECT_EQ(driver.gdiLeaks(), leaksBefore);  // the dialog's font went with it
    g_session = nullptr;
}

TEST_F(UiTest, MessageBoxesPumpFirstAndAnswerFromTheScript)
{
    HWND owner = topLevel();
    driver.pumpUntilIdle();
    // Clearing the log makes the counts below count only the posts made here.
    Recorder::log().clear();
    PostMessageW(owner, WM_PAINT, 0, 0);
    driver.onMessageBox(u"", IDNO);
    EXPECT_EQ(MessageBoxW(owner, u"Save?", u"Question", MB_YESNOCANCEL), IDNO);
    // With pumping on, the posted WM_PAINT is dispatched before the box answers.
    EXPECT_EQ(Recorder::messages(owner, {WM_PAINT}).size(), 1u);  // dispatched before the answer

    // With pumping off, the second WM_PAINT stays queued, so the count stays at 1.
    driver.pumpBeforeMessageBox(false);
    PostMessageW(owner, WM_PAINT, 0, 0);
    driver.answerMessageBoxesByDefault(true);
    // The default answer follows MB_DEFBUTTON2, the second button, Cancel; the null caption is
    // logged as "Error".
    EXPECT_EQ(MessageBoxW(owner, u"Retry?", nullptr, MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(Recorder::messages(owner, {WM_PAINT}).size(), 1u);
    EXPECT_EQ(driver.messageBoxLog().back().caption, u"Error");

    driver.answerMessageBoxesByDefault(false);
    // With neither a script nor default answers, the box returns 0 and the driver records a
    // failure that names the box text.
    expectFailure = true;
    EXPECT_EQ(MessageBoxW(owner, u"Nobody expects me", u"Surprise", MB_OK), 0);
    ASSERT_EQ(driver.failures().size(), 1u);
    EXPECT_NE(driver.failures()[0].find("Nobody expects me"), std::string::npos);
}

TEST_F(UiTest, PollingLoopsGetTheClockAndTheButtonUpFromTheScript)
{
    // The shape of an auto-repeat loop: while the button is down, act every
    // 100 ms, seeing timer ticks and the release only through PeekMessageW.
    HWND owner = topLevel();
    driver.pumpUntilIdle();
    POINT at{10, 10};
    driver.mouseButton(at, true);
    int steps = 0;
    // Each idle step runs on a poll with nothing else queued: two advance the clock by 100 ms, and
    // the third releases the button.
    driver.onIdle([&] { driver.advance(100); });
    driver.onIdle([&] { driver.advance(100); });
    driver.onIdle([&] { driver.mouseButton(at, false); });
    DWORD last = GetTickCount();
    MSG msg{};
    // GetAsyncKeyState is negative while the button is held, so the loop ends only at the third
    // step.
    while (GetAsyncKeyState(VK_LBUTTON) < 0) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // One step per 100 ms of ticks: the two advances give 2, and the release ends the loop
        // before a third.
        if (GetTickCount() - last >= 100) {
            ++steps;
            last = GetTickCount();
        }
    }
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(driver.failures().empty());

    // With nothing scripted such a loop fails instead of spinning for ever.
    expectFailure = true;
    driver.mouseButton(at, true);
    while (GetAsyncKeyState(VK_LBUTTON) < 0) PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    ASSERT_EQ(driver.failures().size(), 1u);
    EXPECT_NE(driver.failures()[0].find("polling loop"), std::string::npos);
    (void)owner;
}

// A look at the queue for the program's own messages (a queued alert, a
// stop message) is no poll: the person's next step waits for a loop that
// can take it, as clicks and keys wait in the queue on a desktop. A look that
// could see the person's keys or mouse, or the clock, is a poll and gives
// the person a turn.
TEST_F(UiTest, OnlyALookThatCouldSeeThePersonOrTheClockGivesAStep)
{
    HWND owner = topLevel();
    driver.pumpUntilIdle();
    struct Case {
        UINT first;
        UINT last;
        bool turn;
    };
    // Ranges that cannot hold input or timer messages give no turn; 0 to 0 is no filter and gives
    // one.
    const Case cases[] = {
        {0x8001, 0x8001, false},       {WM_COMMAND, WM_COMMAND, false}, {WM_APP, 0xBFFF, false},
        {0, 0, true},                  {WM_KEYDOWN, WM_KEYDOWN, true},  {WM_LBUTTONDOWN, WM_LBUTTONUP, true},
        {WM_TIMER, WM_TIMER, true},    {0x8001, WM_COMMAND, true},  // reversed: everything outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        bool stepped = false;
        // One step is queued for each case.
        driver.onIdle([&] { stepped = true; });
        MSG msg{};
        // PM_NOREMOVE leaves the queue as it was, so only the step changes.
        PeekMessageW(&msg, owner, c.first, c.last, PM_NOREMOVE);
        EXPECT_EQ(stepped, c.turn);
        // A step not taken waits for the next poll.
        if (!stepped) PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        // Either way the step has now been taken, so the next case starts with none queued.
        EXPECT_TRUE(stepped);
    }
    EXPECT_TRUE(driver.failures().empty());
}

}  // namespace
}  // namespace vexl::test
