/*
 * Drives the printer property sheet shell through compstui.dll's CommonPropertySheetUIW, and one
 * plain PropertySheetW sheet, on a test machine. A driver owned by the tests (StandInDriver)
 * supplies three pages built from dialog templates in a resource DLL loaded as data. PageProc logs
 * each page notification into the driver's events and answers with the flags the test sets.
 * SheetFunction answers the library's reasons: it adds the pages on INIT and reports OK or cancel
 * on DESTROY. Each test registers a script with the UI driver that runs once the modal sheet
 * appears and plays the user; afterwards the test checks the event log, the returned value, the
 * DWORD result and the library's log file.
 */
#include "platform/commctrl.h"
#include "platform/printui.h"
#include "platform/property_sheets.h"
#include "platform/ui_driver.h"
#include "platform/win32.h"
#include "support/test_machine.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vexl::test {
namespace {

// Path where SetUp installs the resource DLL and from which it loads it as a data file.
constexpr char16_t kTestResources[] = u"C:\\WINDOWS\\system32\\TESTRES.DLL";
// Template ids for pages 0, 1 and 2; PageProc logs the page's index, which it receives through
// lParam, not the template id.
constexpr int kPageTemplates[] = {1101, 1102, 1103};
// Sheet caption for the English locale, used where a test waits for the window by caption without
// going through RunSheet.
constexpr char16_t kSheetCaption[] = u"Test printer Properties";

// A driver of the tests' own: three pages whose answers the test sets, and
// a log of what the sheet told them.
struct StandInDriver {
    // Loaded as a data file in SetUp; both the page templates and the info header's hInst come
    // from it.
    HMODULE resources = nullptr;
    // Per page index: when set, PSN_KILLACTIVE answers TRUE, which keeps the sheet on that page.
    bool refuseLeave[3] = {};
    // Per page index: when set, PSN_APPLY answers PSNRET_INVALID, so the sheet shows that page and
    // stays open.
    bool invalid[3] = {};
    // Set by any page's successful apply; on DESTROY it decides between CPSUI_OK and CPSUI_CANCEL.
    bool accepted = false;
    // Entries such as "setactive 1", appended in the order the sheet sends notifications;
    // TakeEvents drains it.
    std::vector<std::string> events;
    std::vector<std::string> reasons;  // what the sheet functions were told beyond INIT and DESTROY
};

// The page and sheet callbacks get no pointer to the fixture, so they reach its driver through
// this global; it is non-null only between SetUp and TearDown.
StandInDriver* g_driver = nullptr;

// Reads the index that WM_INITDIALOG stored in DWLP_USER.
int PageIndex(HWND page)
{
    return static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
}

INT_PTR PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    StandInDriver& driver = *g_driver;
    // A dialog procedure returns a notification's answer through DWLP_MSGRESULT, and TRUE tells
    // the dialog manager to use that value.
    auto answer = [&](LONG_PTR value) {
        SetWindowLongPtrW(page, DWLP_MSGRESULT, value);
        return TRUE;
    };
    switch (message) {
    case WM_INITDIALOG: {
        // For a property sheet page, WM_INITDIALOG's lParam points to the PROPSHEETPAGEW record;
        // SheetFunction put the page index 0..2 into its lParam.
        const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        SetWindowLongPtrW(page, DWLP_USER, record->lParam);
        driver.events.push_back("init " + std::to_string(record->lParam));
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
        // Used to index the three-element flag arrays, so it relies on WM_INITDIALOG having stored
        // 0..2.
        const int index = PageIndex(page);
        const std::string which = " " + std::to_string(index);
        switch (notify->hdr.code) {
        case PSN_SETACTIVE:
            driver.events.push_back("setactive" + which);
            return answer(0);
        case PSN_KILLACTIVE:
            driver.events.push_back("killactive" + which);
            return answer(driver.refuseLeave[index] ? TRUE : FALSE);
        case PSN_APPLY:
            // PSHNOTIFY's lParam is nonzero when OK caused the apply and zero for Apply, so the
            // log separates "ok 0" from "apply 0".
            driver.events.push_back((notify->lParam ? "ok" : "apply") + which);
            // An invalid page leaves accepted unchanged.
            if (driver.invalid[index]) return answer(PSNRET_INVALID);
            driver.accepted = true;
            return answer(PSNRET_NOERROR);
        case PSN_RESET:
            driver.events.push_back("reset" + which);
            return answer(0);
        default:
            return FALSE;
        }
    }
    case WM_COMMAND:
        // A button click or an edit change on a page marks the sheet changed, which enables Apply;
        // the frame's forwarded commands also arrive here.
        if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == EN_CHANGE)
            SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        return FALSE;
    default:
        return FALSE;
    }
}

// Library callback dispatched on info->Reason; it returns 1 for every reason, including reasons it
// does not handle.
LONG SheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    StandInDriver& driver = *g_driver;
    // The library's callback for adding pages and setting results.
    const auto addPage = reinterpret_cast<PFNCOMPROPSHEET>(info->pfnComPropSheet);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        // Adds the three pages; each record carries its index in lParam so that PageProc learns it
        // at WM_INITDIALOG.
        for (int i = 0; i < 3; ++i) {
            PROPSHEETPAGEW page{};
            page.dwSize = sizeof(page);
            page.hInstance = driver.resources;
            page.pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(kPageTemplates[i]));
            page.pfnDlgProc = PageProc;
            page.lParam = i;
            addPage(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                    reinterpret_cast<LPARAM>(CreatePropertySheetPageW(&page)), 0);
        }
        info->UserData = reinterpret_cast<ULONG_PTR>(&driver);
        return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        // With PSUIHDRF_PROPTITLE the library builds the caption from this title in the locale's
        // language, as TheFramesButtonsSpeakTheMachinesLanguage checks.
        header->pTitle = const_cast<LPWSTR>(u"Test printer");
        header->Flags = PSUIHDRF_PROPTITLE;
        header->hInst = driver.resources;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_ICON: {
        auto* icon = reinterpret_cast<PROPSHEETUI_GETICON_INFO*>(lParam);
        // Records the icon width the library asks for; the tests expect 32.
        driver.reasons.push_back("icon " + std::to_string(icon->cxIcon));
        icon->hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        // Records whether the result arrives for this function's own sheet handle ("own") or for
        // another one, together with the result value.
        driver.reasons.push_back(std::string("set-result ") + (set->hSetResult == info->hComPropSheet ? "own " : "other ") +
                                 std::to_string(set->Result));
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        // When accepted, the result is also sent through CPSFUNC_SET_RESULT; the tests expect it
        // to reach the function that added this one, or this function itself when nothing added
        // it.
        info->Result = driver.accepted ? CPSUI_OK : CPSUI_CANCEL;
        if (driver.accepted) addPage(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
        return 1;
    default:
        return 1;
    }
}

using CommonPropertySheetUIWFunction = LONG (*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);

// Fixture that installs the resource DLL and compstui.dll, resolves CommonPropertySheetUIW and
// points g_driver at driver_ for the test's duration.
class PropertySheetTest : public MachineTest {
protected:
    void SetUp() override
    {
        machine::InstallFile(VEXL_TESTRES_FILE, kTestResources);
        machine::InstallFile(VEXL_COMPSTUI_FILE, u"C:\\WINDOWS\\system32\\compstui.dll");
        std::filesystem::create_directories(machine_.host(u"C:\\standin"));
        driver_.resources = LoadLibraryExW(kTestResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(driver_.resources, nullptr);
        compstui_ = LoadLibraryW(u"compstui.dll");
        ASSERT_NE(compstui_, nullptr);
        // The cast goes through a generic function pointer, the usual way to turn GetProcAddress's
        // result into the real signature.
        run_ = reinterpret_cast<CommonPropertySheetUIWFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(compstui_, "CommonPropertySheetUIW")));
        ASSERT_NE(run_, nullptr);
        g_driver = &driver_;
    }
    void TearDown() override
    {
        FreeLibrary(compstui_);
        FreeLibrary(driver_.resources);
        // Cleared last so that no callback can reach a destroyed driver_.
        g_driver = nullptr;
    }

    // Runs the sheet; script plays the user once it is open.
    LONG RunSheet(const std::function<void(HWND sheet)>& script, DWORD& result)
    {
        // The script must be registered before the call, because CommonPropertySheetUIW runs the
        // sheet modally and returns only after it closes; the expected caption follows the
        // machine's locale.
        ui_.onDialogCaption(windows::UiDriver::propertiesCaption(u"Test printer"), script);
        // No parent window and lParam 0; the library writes the sheet's result into result.
        return run_(nullptr, SheetFunction, 0, &result);
    }

    std::string CompstuiLog() const
    {
        // Reads the log through the host path that maps to C:\standin, which SetUp creates; the
        // result is empty when no log exists.
        std::ifstream in(machine_.host(u"C:\\standin\\compstui.log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void ClickTab(HWND sheet, int index)
    {
        HWND tab = GetDlgItem(sheet, IDD_PROPSHEET_TAB);
        RECT item{};
        // A failed rectangle query aborts the helper before it clicks anything.
        ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
        // Clicks the middle of the tab's rectangle, as a user would.
        ui_.click(tab, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
        ui_.pumpUntilIdle();
    }

    static int CurrentPage(HWND sheet)
    {
        // Maps the current page's window back to its index through DWLP_USER.
        return PageIndex(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)));
    }

    // Returns the events and clears them, so each check sees only what happened since the previous
    // take.
    std::vector<std::string> TakeEvents() { return std::exchange(driver_.events, {}); }

    windows::UiDriver ui_;
    StandInDriver driver_;
    HMODULE compstui_ = nullptr;
    CommonPropertySheetUIWFunction run_ = nullptr;
};

using Events = std::vector<std::string>;

TEST_F(PropertySheetTest, PagesSwitchApplyAndCloseWithOkOnlyWhenEveryPageIsValid)
{
    // 99 is neither result the library can report, so a result that is never written shows up.
    DWORD result = 99;
    const LONG answer = RunSheet(
        [&](HWND sheet) {
            // Only the first page exists when the sheet opens; the other pages are created when
            // they are first shown.
            EXPECT_EQ(TakeEvents(), (Events{"init 0", "setactive 0"}));
            HWND apply = GetDlgItem(sheet, IDD_PROPSHEET_APPLYNOW);
            // Apply stays disabled until a page sends PSM_CHANGED.
            EXPECT_FALSE(IsWindowEnabled(apply));

            // A page that refuses to be left keeps the sheet on it.
            driver_.refuseLeave[0] = true;
            ClickTab(sheet, 1);
            // Page 1 is neither created nor activated while page 0 refuses to be left.
            EXPECT_EQ(TakeEvents(), Events{"killactive 0"});
            EXPECT_EQ(CurrentPage(sheet), 0);
            EXPECT_EQ(SendMessageW(GetDlgItem(sheet, IDD_PROPSHEET_TAB), TCM_GETCURSEL, 0, 0), 0);
            driver_.refuseLeave[0] = false;
            ClickTab(sheet, 1);
            EXPECT_EQ(TakeEvents(), (Events{"killactive 0", "init 1", "setactive 1"}));
            EXPECT_EQ(CurrentPage(sheet), 1);

            // A change enables Apply; Apply tells every page made so far and disables it.
            HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            // A click on this control of page 1 reaches PageProc's WM_COMMAND branch, which sends
            // PSM_CHANGED.
            ui_.click(GetDlgItem(page, 1202));
            ui_.pumpUntilIdle();
            EXPECT_TRUE(IsWindowEnabled(apply));
            ui_.pressButton(sheet, IDD_PROPSHEET_APPLYNOW);
            ui_.pumpUntilIdle();
            // Page 2 has not been created yet, so only pages 0 and 1 are told to apply.
            EXPECT_EQ(TakeEvents(), (Events{"killactive 1", "apply 0", "apply 1"}));
            EXPECT_FALSE(IsWindowEnabled(apply));

            // OK with an invalid page shows that page and keeps the sheet open.
            driver_.invalid[2] = true;
            // Visiting page 2 creates it, so that OK reaches all three pages; the events of the
            // switches are then discarded.
            ClickTab(sheet, 2);
            ClickTab(sheet, 0);
            TakeEvents();
            ui_.pressButton(sheet, IDOK);
            ui_.pumpUntilIdle();
            // Page 2 answers invalid, so the sheet activates it instead of closing.
            EXPECT_EQ(TakeEvents(), (Events{"killactive 0", "ok 0", "ok 1", "ok 2", "setactive 2"}));
            ASSERT_TRUE(IsWindow(sheet));
            EXPECT_EQ(CurrentPage(sheet), 2);
            driver_.invalid[2] = false;
            // OK pressed through the sheet's message, as a page presses it.
            PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        },
        result);
    // These events come after the script has returned, while the sheet closes, so they are checked
    // after RunSheet.
    EXPECT_EQ(TakeEvents(), (Events{"killactive 2", "ok 0", "ok 1", "ok 2"}));
    EXPECT_EQ(answer, CPSUI_OK);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(CompstuiLog(), "function 0 1 0 -> 1\nfunction 0 1 0 -> 2\nfunction 0 1 0 -> 3\n"
                             "reason init -> 1 result 0\nreason header -> 1 result 0\nreason icon -> 1 result 0\n"
                             "sheet -> 1\nreason set-result -> 1 result 1\nfunction 9 0 1 -> 1\n"
                             "reason destroy -> 1 result 1\n");
    // The caller's function is asked for the caption's icon, and told the
    // result it set, as nothing added it.
    EXPECT_EQ(driver_.reasons, (Events{"icon 32", "set-result own 1"}));
    // No call during the run used a handle of a destroyed window.
    EXPECT_EQ(ui_.deadHandleCalls(), 0u);
}

TEST_F(PropertySheetTest, CancelResetsThePagesMadeAndReportsCancel)
{
    DWORD result = 99;
    const LONG answer = RunSheet(
        [&](HWND sheet) {
            // Visiting page 1 creates it, so Cancel resets two pages and not page 2.
            ClickTab(sheet, 1);
            TakeEvents();
            ui_.pressButton(sheet, IDCANCEL);
        },
        result);
    EXPECT_EQ(TakeEvents(), (Events{"reset 0", "reset 1"}));
    EXPECT_EQ(answer, CPSUI_CANCEL);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
    // The sheet reported 0, and DESTROY then left the result at cancel.
    EXPECT_NE(CompstuiLog().find("sheet -> 0\nreason destroy -> 1 result 0\n"), std::string::npos);
}

// A spooler's function that adds the driver's function, as the spooler
// routes document properties through the library.
struct Router {
    // Handle returned for the added SheetFunction; it tells a result reported for that child from
    // any other one.
    HANDLE added = nullptr;
    std::vector<std::string> told;
};
Router* g_router = nullptr;

// A spooler-like function: on INIT it adds SheetFunction through the library with lParam 7 and
// fails INIT with -1 when the add returns null.
LONG RouterFunction(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    const auto call = reinterpret_cast<PFNCOMPROPSHEET>(info->pfnComPropSheet);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        g_router->added = reinterpret_cast<HANDLE>(call(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                                        reinterpret_cast<LPARAM>(&SheetFunction), 7));
        return g_router->added != nullptr ? 1 : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        header->pTitle = const_cast<LPWSTR>(u"Test printer");
        header->Flags = PSUIHDRF_PROPTITLE;
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        g_router->told.push_back(std::string(set->hSetResult == g_router->added ? "added " : "other ") +
                                 std::to_string(set->Result));
        // Takes the reported result as its own, so the added function's outcome becomes the
        // router's.
        info->Result = static_cast<ULONG_PTR>(set->Result);
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        g_router->told.push_back("destroy");
        return 1;
    default:
        return 1;
    }
}

TEST_F(PropertySheetTest, AnAddedFunctionsResultGoesToTheFunctionThatAddedIt)
{
    Router router;
    g_router = &router;
    DWORD result = 99;
    ui_.onDialogCaption(kSheetCaption, [&](HWND sheet) {
        // The three pages that SheetFunction added appear in the router's sheet.
        EXPECT_EQ(SendMessageW(GetDlgItem(sheet, IDD_PROPSHEET_TAB), TCM_GETITEMCOUNT, 0, 0), 3);
        driver_.accepted = true;
        ui_.pressButton(sheet, IDOK);
    });
    // Called directly because RunSheet always passes SheetFunction.
    const LONG answer = run_(nullptr, RouterFunction, 0, &result);
    g_router = nullptr;
    EXPECT_EQ(answer, CPSUI_OK);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    // The added function is destroyed first; its result reaches the router.
    EXPECT_EQ(router.told, (Events{"added 1", "destroy"}));
    EXPECT_EQ(CompstuiLog(), "function 0 1 0 -> 1\nfunction 0 1 0 -> 2\nfunction 0 1 0 -> 3\n"
                             "reason init -> 1 result 0\nfunction 5 1 1 -> 1\nreason init -> 1 result 0\n"
                             "reason header -> 1 result 0\nreason icon -> 1 result 0\nsheet -> 1\n"
                             "reason set-result -> 1 result 1\nfunction 9 0 1 -> 1\n"
                             "reason destroy -> 1 result 1\nreason destroy -> 1 result 1\n");
}

// A driver adds buttons of its own to the frame and renumbers OK: their
// commands reach the current page, and PSBTN_OK still presses OK.
TEST_F(PropertySheetTest, TheFrameForwardsUnknownCommandsAndPressesARenumberedOk)
{
    DWORD result = 99;
    const LONG answer = RunSheet(
        [&](HWND sheet) {
            RECT client{};
            GetClientRect(sheet, &client);
            // A push button with an id the frame does not know, placed at the bottom left of the
            // frame's client area.
            HWND save = CreateWindowExW(0, WC_BUTTON, u"Save", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 2,
                                        client.bottom - 16, 30, 14, sheet,
                                        reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(11111)), nullptr, nullptr);
            ASSERT_NE(save, nullptr);
            ui_.click(save);
            ui_.pumpUntilIdle();
            // Apply is enabled only if the frame passed the click on to the current page, whose
            // WM_COMMAND branch sends PSM_CHANGED.
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, IDD_PROPSHEET_APPLYNOW)));
            // Renumbers OK, so PSM_PRESSBUTTON must find the button by something other than the
            // IDOK id.
            SetWindowLongPtrW(GetDlgItem(sheet, IDOK), GWLP_ID, 22222);
            driver_.accepted = true;
            PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        },
        result);
    EXPECT_EQ(answer, CPSUI_OK);
}

// The frame's title and its own buttons are written in the language of the
// machine's locale, as the system writes them.
TEST_F(PropertySheetTest, TheFramesButtonsSpeakTheMachinesLanguage)
{
    struct Case {
        LCID locale;
        std::u16string title, ok, cancel, apply, close;
    };
    const Case cases[] = {
        {0x0409, u"Test printer Properties", u"OK", u"Cancel", u"&Apply", u"Close"},
        {0x0407, u"Eigenschaften von Test printer", u"OK", u"Abbrechen", u"\u00DC&bernehmen", u"Schlie\u00DFen"},
        // a language of none of its own: English
        {0x0411, u"Test printer Properties", u"OK", u"Cancel", u"&Apply", u"Close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The locale is saved in the machine profile before each run, so the frame is built in
        // that language.
        machine::Profile profile = machine::LoadProfile();
        profile.locale = c.locale;
        machine::SaveProfile(profile);
        DWORD result = 0;
        RunSheet(
            [&](HWND sheet) {
                EXPECT_EQ(ui_.text(sheet), c.title);
                EXPECT_EQ(ui_.text(GetDlgItem(sheet, IDOK)), c.ok);
                EXPECT_EQ(ui_.text(GetDlgItem(sheet, IDCANCEL)), c.cancel);
                EXPECT_EQ(ui_.text(GetDlgItem(sheet, IDD_PROPSHEET_APPLYNOW)), c.apply);
                // Renames OK to Close in the locale's language.
                SendMessageW(sheet, PSM_CANCELTOCLOSE, 0, 0);
                EXPECT_EQ(ui_.text(GetDlgItem(sheet, IDOK)), c.close);
                PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
            },
            result);
    }
}

// The caption's "?" button goes with PSH_NOCONTEXTHELP.
TEST_F(PropertySheetTest, NoContextHelpLeavesTheFrameWithoutItsQuestionButton)
{
    // The first pass has no flags and the second has PSH_NOCONTEXTHELP; each pass builds its own
    // page and header.
    for (DWORD flags : {DWORD{0}, PSH_NOCONTEXTHELP}) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof(page);
        page.hInstance = driver_.resources;
        page.pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(kPageTemplates[0]));
        page.pfnDlgProc = PageProc;
        HPROPSHEETPAGE pages[] = {CreatePropertySheetPageW(&page)};
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof(header);
        header.dwFlags = flags;
        header.pszCaption = kSheetCaption;
        header.nPages = 1;
        header.phpage = pages;
        LONG_PTR exStyle = 0;
        ui_.onDialogCaption(kSheetCaption, [&](HWND sheet) {
            exStyle = GetWindowLongPtrW(sheet, GWL_EXSTYLE);
            ui_.pressButton(sheet, IDCANCEL);
        });
        // Returns after the script presses Cancel.
        PropertySheetW(&header);
        // The caption's "?" comes from WS_EX_CONTEXTHELP, which should be present only without the
        // flag.
        EXPECT_EQ((exStyle & WS_EX_CONTEXTHELP) != 0, flags == 0);
    }
}

// The page lies over the tab control's body: the page is painted after the
// tab control, and the tab control (WS_CLIPSIBLINGS) paints around it.
TEST_F(PropertySheetTest, ThePageShowsOverTheTabControlAfterEveryPaint)
{
    DWORD result = 0;
    RunSheet(
        [&](HWND sheet) {
            // Lets the first paint finish before the pixel is read.
            ui_.pumpUntilIdle();
            HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            HWND edit = GetDlgItem(page, 1201);
            ASSERT_NE(edit, nullptr);
            // A pixel inside the page's edit control has the window color, so the tab control's
            // body was not painted over the page.
            EXPECT_EQ(ui_.pixel(edit, 3, 3), GetSysColor(COLOR_WINDOW));
            // Makes the tab control erase and repaint itself; the page must still show afterwards.
            InvalidateRect(GetDlgItem(sheet, IDD_PROPSHEET_TAB), nullptr, TRUE);
            ui_.pumpUntilIdle();
            EXPECT_EQ(ui_.pixel(edit, 3, 3), GetSysColor(COLOR_WINDOW));
            ui_.pressButton(sheet, IDCANCEL);
        },
        result);
}

}  // namespace
}  // namespace vexl::test
