#include "person_explorer.h"

#include "support/choice_census.h"

#include "common/core/context.h"
#include "common/core/item_ids.h"
#include "common/core/store.h"
#include "host/engine/print_job.h"
#include "platform/commctrl.h"
#include "platform/file_dialogs.h"
#include "platform/gdi_surface.h"
#include "platform/machine.h"
#include "platform/property_sheets.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"
#include "support/integration_fixture.h"
#include "support/layout_check.h"
#include "vexl_dump.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vexl::fuzz::person {

// Texts a person types: numbers as people write them, signs, decimal
// commas and points, long runs, spaces, nothing, quotes and percent signs,
// another script, text the machine's code page cannot hold, and names and
// secrets of the tasks.
const std::vector<std::u16string> kTexts = {
    u"2",          u"0",          u"12",           u"-5",         u"+3",           u"12,5",
    u"12.5",       u"999999999",  u"1,000.5",      u"0,01",       u"   ",          u"",
    u"\"",         u"%",          u"100%",         u"say \"hi\"", u"DRAFT ΑΒΓ",    u"極秘",
    u"Ωmega",      u"COPY 極",    u"A5 handouts",  u"Two-sided",  u"My Set",       u"4711",
    u"4712",       u"Abc",        u"CONFIDENTIAL", u"1-3,5",      u"148",          u"210",
    u"297",        u"105,5",      u"5.83",         u"8,27",       u"Geheim",       u"User 7",
    std::u16string(40, u'9'),     std::u16string(300, u'x'),      u"Müller Größe",  u"ÄÖÜ ß",
    u"Dvořák",     u"2,5",        u"1.5",
};

namespace {

// A road is at most so long (a step is some tens of milliseconds in a
// sanitizer build); past its steps the person closes what is open.
constexpr std::size_t kMostOpenings = 12;
constexpr std::size_t kMostActions = 160;
constexpr std::size_t kMostLoopSteps = kMostActions + 120;
constexpr int kMostEndAttempts = 8;
constexpr WORD kApplyButton = 0x3021;

struct KeyRow {
    int virtualKey;
    bool shift;
    const char* name;
};
constexpr KeyRow kKeys[] = {
    {VK_TAB, false, "Tab"},     {VK_TAB, true, "Shift+Tab"},  {VK_RETURN, false, "Enter"},
    {VK_ESCAPE, false, "Esc"},  {VK_UP, false, "Up"},          {VK_DOWN, false, "Down"},
    {VK_LEFT, false, "Left"},   {VK_RIGHT, false, "Right"},    {VK_SPACE, false, "Space"},
    {VK_HOME, false, "Home"},   {VK_END, false, "End"},        {VK_BACK, false, "Backspace"},
};
static_assert(std::size(kKeys) == static_cast<std::size_t>(Key::Count));

const char* const kClosingNames[] = {"OK", "Cancel", "Apply", "Enter", "Esc", "the close box"};
static_assert(std::size(kClosingNames) == static_cast<std::size_t>(Closing::Count));

// A paper an application may ask for: its DEVMODE number.
constexpr short kApplicationPapers[] = {DMPAPER_LETTER, DMPAPER_A4, DMPAPER_A5, DMPAPER_LEGAL, 13, DMPAPER_A3, 0, 9999};

// Controls that pick what a page shows rather than a setting: the option of
// the options page whose details it shows, the tray list beside it, and the
// font substitution page's finder, which picks the TrueType font whose
// printer font the page shows.
const std::vector<int> kShowingChoices = {2164, 2166, 2383};
// The options page's details of the tray in view (paper, paper type,
// orientation, lock): a printer that answers reports them for each of its
// trays, and the device sheet takes its report at every opening.
const std::vector<int> kTrayDetailsReported = {2168, 2170, 2173, 2175, 2551};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "; ") + line;
    return out;
}

// Dialogs that store what the person does in them at once, without an OK:
// the preset manager moves, deletes, loads and renames presets as they
// are done.
constexpr int kStoringDialogs[] = {1007};

// The messages that say something was done, and the dialog that says
// which locks are in force.
constexpr int kPrinterInfoAppliedText = 7002;
constexpr int kPresetsRefreshedText = 7004;
constexpr int kChangedForPrintTypeText = 10012;
constexpr int kLockStatusDialog = 4032;
constexpr int kLockStatusText = 3164;

// The preset choices of the pages.
constexpr int kPresetChoices[] = {2001, 2036, 2078, 2095, 2109, 2139, 2713, 2921, 3112};
// The preset-name edits of the pages.
constexpr int kPresetNameEdits[] = {2388, 2389, 2390, 2391, 2408, 2733, 2924, 3113};

// What a page shown at OK shows once OK has renamed the preset in force
// with the name typed for it: its preset choices name it so.
ShownPage RenamedAtOk(ShownPage shown)
{
    const auto edit = std::find_if(shown.begin(), shown.end(), [](const ShownControl& c) {
        return c.kind == ControlKind::Edit &&
               std::find(std::begin(kPresetNameEdits), std::end(kPresetNameEdits), c.id) != std::end(kPresetNameEdits);
    });
    if (edit == shown.end() || edit->text.empty()) return shown;
    const std::u16string name = edit->text;
    for (ShownControl& c : shown) {
        // The lists' rows are texts of their own; the combos show the name.
        if (c.kind == ControlKind::Combo &&
            std::find(std::begin(kPresetChoices), std::end(kPresetChoices), c.id) != std::end(kPresetChoices))
            c.text = name;
    }
    return shown;
}

// The page of the driver a window is: the page engine keeps its context
// in the page's window.
int PageIdOf(HWND window)
{
    auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(window, DWLP_USER));
    if (context == nullptr || context->pageTable == nullptr) return 0;
    for (int i = 0; i < context->pageTable->count; ++i) {
        if (context->pageTable->pages[i].window == static_cast<void*>(window)) return context->pageTable->pages[i].pageId;
    }
    return 0;
}

std::u16string TabText(HWND tabs, int index)
{
    WCHAR text[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

std::vector<int> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

const char* AnswerName(int answer)
{
    switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    default: return "?";
    }
}

bool Contains(const std::vector<int>& values, int value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::string Quoted(const std::u16string& text)
{
    if (text.size() > 48) return "\"" + Narrow(text.substr(0, 40)) + "...\" (" + std::to_string(text.size()) + " characters)";
    return "\"" + Narrow(text) + "\"";
}

}  // namespace

Explorer::Explorer(const std::uint8_t* data, std::size_t size) : input_(data, size) {}

void Explorer::Run()
{
    const std::uint8_t machineByte = input_.Byte();
    MachineChoice choice;
    choice.german = (machineByte & 1) != 0;
    choice.terminalServer = (machineByte & 2) != 0;
    choice.answering = (machineByte & 4) != 0;
    german_ = choice.german;
    answering_ = choice.answering;
    TheRoad().Start(std::string("A printer added with AddPrinterW on a ") + (german_ ? "German" : "US") + " machine" +
                    (choice.terminalServer ? ", the user on a terminal server" : "") +
                    (choice.answering ? ", the printer answering with its trays, options and memory" : "") + ":");
    printer_ = SetUpMachine(choice);
    if (printer_ == nullptr) Stop(1, "the printer could not be added");

    ui_.answerMessageBoxesByDefault(true);
    ui_.messageBoxesTakeFocus(true);
    ui_.setAutoAdvance(true);
    ui_.setFailureHandler([](const std::string& message) { Stop(1, message); });
    ui_.chooseMessageBoxAnswers([this](const windows::MessageBoxRecord& box) { return AnswerBox(box); });
    // Whatever an earlier road parked in the libraries has had its time.
    ui_.advance(3'600'000);
    // The texts earlier roads drew went with their windows; the layout check
    // reads those of this road's, and a long run's log would grow with every
    // road it made.
    gdi::ClearTextLog();

    std::size_t gdiLeft = ui_.gdiLeaks();
    for (std::size_t opened = 0; opened < kMostOpenings && !input_.empty() && loopSteps_ <= kMostActions; ++opened) {
        Open(input_.Byte());
        // Rule 1: a closed sheet and a printed job leave no GDI object and
        // no DC behind.
        if (const std::size_t left = ui_.gdiLeaks(); left > gdiLeft) {
            Broken(1, std::to_string(left - gdiLeft) + " GDI objects or DCs are left behind");
            gdiLeft = left;
        }
    }
    if (std::getenv("PERSON_TASKS_ROAD") != nullptr) std::fprintf(stderr, "%s", TheRoad().Words().c_str());
    ClosePrinter(printer_);
    printer_ = nullptr;
}

// ---- with no sheet open --------------------------------------------------------------

std::vector<std::uint8_t> Explorer::PrinterDevmode()
{
    const LONG size = DocumentPropertiesW(nullptr, printer_, printerName_.data(), nullptr, nullptr, 0);
    if (size <= 0) Stop(1, "the printer names no DEVMODE size");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size), 0);
    if (DocumentPropertiesW(nullptr, printer_, printerName_.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                            DM_OUT_BUFFER) != IDOK)
        Stop(1, "the printer hands back no DEVMODE of its own");
    return out;
}

std::vector<std::uint8_t> Explorer::ApplicationDevmode()
{
    std::vector<std::uint8_t> devmode = PrinterDevmode();
    auto* fields = reinterpret_cast<DEVMODEW*>(devmode.data());
    fields->dmOrientation = static_cast<short>(input_.Byte() % 2 + 1);
    fields->dmPaperSize = kApplicationPapers[input_.Byte() % std::size(kApplicationPapers)];
    fields->dmCopies = static_cast<short>(input_.Byte() % 5 + 1);
    fields->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    return devmode;
}

void Explorer::Open(std::uint8_t action)
{
    switch (static_cast<Opening>(action % static_cast<std::uint8_t>(Opening::Count))) {
    case Opening::DocumentSheet:
        RunDocumentSheet(PrinterDevmode(), "the document sheet on the printer's own DEVMODE");
        break;
    case Opening::HandedBackSheet:
        if (handedBack_.empty())
            RunDocumentSheet(PrinterDevmode(), "the document sheet on the printer's own DEVMODE");
        else
            RunDocumentSheet(handedBack_, "the document sheet on the DEVMODE handed back last");
        break;
    case Opening::ApplicationSheet: {
        std::vector<std::uint8_t> in = ApplicationDevmode();
        const auto* fields = reinterpret_cast<const DEVMODEW*>(in.data());
        RunDocumentSheet(in, "the document sheet on an application's DEVMODE (orientation " +
                                 std::to_string(fields->dmOrientation) + ", paper " +
                                 std::to_string(fields->dmPaperSize) + ", " + std::to_string(fields->dmCopies) +
                                 " copies)");
        break;
    }
    case Opening::DeviceSheet:
        RunDeviceSheet();
        break;
    default:
        PrintHandedBack();
        break;
    }
}

void Explorer::RunDocumentSheet(std::vector<std::uint8_t> in, const std::string& words)
{
    TheRoad().Step("opens " + words);
    std::vector<std::uint8_t> out(in.size(), 0xCD);
    const std::vector<std::uint8_t> untouched = out;
    storedBeforeSheet_ = ReadStoredFiles();
    StartSheet();
    const LONG answer = DocumentPropertiesW(nullptr, printer_, printerName_.data(),
                                            reinterpret_cast<DEVMODEW*>(out.data()),
                                            reinterpret_cast<DEVMODEW*>(in.data()),
                                            DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    typed_.reset();
    if (FrontWindow()) Stop(1, "the sheet returned with a window still open: " + Narrow(ui_.openWindows()));
    TheRoad().Step(std::string("the sheet answers ") + (answer == IDOK ? "OK" : answer == IDCANCEL ? "Cancel" : std::to_string(answer)));
    if (answer == IDOK) {
        handedBack_ = out;
        if (shownAtOk_) {
            // Rule 4: the handed-back DEVMODE opened in a new sheet.
            StartCheckSheet();
            std::vector<std::uint8_t> again = out;
            std::vector<std::uint8_t> ignored(out.size(), 0);
            DocumentPropertiesW(nullptr, printer_, printerName_.data(), reinterpret_cast<DEVMODEW*>(ignored.data()),
                                reinterpret_cast<DEVMODEW*>(again.data()), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
            verifying_ = false;
        }
    } else if (answer == IDCANCEL) {
        // Rule 5: a cancelled sheet hands back nothing and stores nothing of its own.
        if (out != untouched) Broken(5, "the cancelled document sheet wrote into the caller's DEVMODE");
        if (!storedAtOnce_) {
            const std::vector<std::string> changed = ChangedFiles(storedAtOpening_, ReadStoredFiles());
            if (!changed.empty()) Broken(5, "the cancelled document sheet stored: " + Joined(changed));
        }
    }
    shownAtOk_.reset();
}

void Explorer::RunDeviceSheet()
{
    TheRoad().Step("opens the device sheet");
    deviceSheet_ = true;
    storedBeforeSheet_ = ReadStoredFiles();
    StartSheet();
    const BOOL answer = PrinterPropertiesW(nullptr, printer_);
    typed_.reset();
    if (FrontWindow()) Stop(1, "the device sheet returned with a window still open: " + Narrow(ui_.openWindows()));
    TheRoad().Step(std::string("the device sheet closes"));
    (void)answer;
    if (shownAtOk_) {
        StartCheckSheet();
        PrinterPropertiesW(nullptr, printer_);
        verifying_ = false;
    } else if (!storedAtOnce_) {
        const std::vector<std::string> changed = ChangedFiles(storedAtOpening_, ReadStoredFiles());
        if (!changed.empty()) Broken(5, "the cancelled device sheet stored: " + Joined(changed));
    }
    deviceSheet_ = false;
    shownAtOk_.reset();
}

void Explorer::PrintHandedBack()
{
    const std::vector<std::uint8_t> devmode = handedBack_.empty() ? PrinterDevmode() : handedBack_;
    TheRoad().Step(std::string("prints a page with ") +
                   (handedBack_.empty() ? "the printer's own DEVMODE" : "the DEVMODE handed back last"));
    host::JobOptions options;
    options.driverPath = std::u16string(test::kDriverFolder) + u"\\TZ16E100.DLL";
    options.interfacePath = std::u16string(test::kDriverFolder) + u"\\TZ16E130.DLL";
    options.printerName = printerName_;
    options.devmode = devmode;
    options.reportEveryCall = false;
    const host::Page page = host::PageBuilder().Rectangle(RECTL{100, 100, 400, 300}, host::Rgb(0, 0, 0)).Build();
    const host::JobReport report = host::PrintJob(options, {page});
    if (!report.completed) Broken(6, "the job did not complete: " + report.failure);
    const std::filesystem::path job = machine::HostPath(u"C:\\standin\\spool\\job-1.bin");
    std::ifstream file(job, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const dump::DecodeResult decoded = dump::DecodeJobStream(bytes);
    if (!decoded.ok()) Broken(6, "the job does not decode: " + decoded.violation->detail);
    const std::string& listing = decoded.listing;
    // What the DEVMODE holds, the job carries.
    const std::vector<std::string> missing =
        MissingJobCommands(*reinterpret_cast<const DEVMODEW*>(devmode.data()), listing);
    if (!missing.empty()) Broken(6, "the job lacks what the DEVMODE holds: " + Joined(missing));
    // A choice the census counts, held otherwise than in the printer's own
    // DEVMODE, makes another job than that DEVMODE's.
    if (!handedBack_.empty()) {
        const std::vector<std::uint8_t> own = PrinterDevmode();
        if (const std::vector<std::string> made = ChoicesMadeIn(devmode, own); !made.empty()) {
            options.devmode = own;
            const host::JobReport ownReport = host::PrintJob(options, {page});
            std::ifstream ownFile(job, std::ios::binary);
            const std::vector<std::uint8_t> ownBytes((std::istreambuf_iterator<char>(ownFile)),
                                                     std::istreambuf_iterator<char>());
            if (ownReport.completed && test::census::WithoutClock(dump::DecodeJobStream(ownBytes).listing) ==
                                            test::census::WithoutClock(listing))
                Broken(6, "the job carries none of the choices made: " + Joined(made));
        }
    }
    // A job held back for the person's password or ID carries them.
    if (listing.find("HOLDTYPE=PRIVATE") != std::string::npos && listing.find("JOBPASSWORD") == std::string::npos)
        Broken(6, "a locked print without its password");
    std::error_code error;
    std::filesystem::remove(job, error);
}

// ---- the step of a waiting loop ------------------------------------------------------

void Explorer::StartSheet()
{
    shownAtOk_.reset();
    leftAtOk_.clear();
    leftPages_.clear();
    pageInFront_ = 0;
    storedAtOnce_ = false;
    seenWindows_.clear();
    cancelled_.clear();
    outerSheet_ = nullptr;
    dialogsOpened_ = 0;
    ui_.onIdle([this] { Step(); });
}

void Explorer::StartCheckSheet()
{
    verifying_ = true;
    verified_ = false;
    seenWindows_.clear();
    cancelled_.clear();
    outerSheet_ = nullptr;
    ui_.onIdle([this] { Step(); });
}

std::optional<Explorer::Front> Explorer::FrontWindow() const
{
    for (HWND top : ui_.topWindows()) {
        if (ClassOf(top) != u"#32770") continue;
        Front front;
        front.window = top;
        front.sheet = GetDlgItem(top, IDD_PROPSHEET_TAB) != nullptr;
        front.surface = front.sheet ? reinterpret_cast<HWND>(SendMessageW(top, PSM_GETCURRENTPAGEHWND, 0, 0)) : top;
        if (front.surface == nullptr) front.surface = top;
        front.pageId = PageIdOf(front.surface);
        if (front.sheet) {
            const HWND tabs = GetDlgItem(top, IDD_PROPSHEET_TAB);
            const int tab = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
            front.name = "sheet \"" + Narrow(TextOf(top)) + "\", page " + std::to_string(front.pageId) + " \"" +
                         Narrow(TabText(tabs, tab)) + "\"";
        } else {
            front.name = "dialog " + std::to_string(front.pageId) + " \"" + Narrow(TextOf(top)) + "\"";
        }
        return front;
    }
    return std::nullopt;
}

void Explorer::AdvanceToTimers()
{
    DWORD soonest = 0xFFFFFFFF;
    const DWORD now = GetTickCount();
    for (const windows::TimerRecord& timer : ui_.timers()) {
        const auto left = static_cast<std::int32_t>(timer.due - now);
        soonest = std::min<DWORD>(soonest, left > 0 ? static_cast<DWORD>(left) : 0);
    }
    if (soonest <= 2000) ui_.advance(soonest);
}

void Explorer::Step()
{
    // A step stays ready for the next loop that waits, the one this step
    // may open included.
    ui_.onIdle([this] { Step(); });
    if (++loopSteps_ > kMostLoopSteps) Stop(1, "the road does not end: " + Narrow(ui_.openWindows()));
    AdvanceToTimers();
    const std::optional<Front> front = FrontWindow();
    if (!front) Stop(1, "a modal loop waits with no window in front: " + Narrow(ui_.openWindows()));
    if (std::find(seenWindows_.begin(), seenWindows_.end(), front->window) == seenWindows_.end()) {
        if (seenWindows_.empty()) {
            outerSheet_ = front->window;
            // What opening the sheet stores (a refresh of the presets once
            // a printer, a user's first merge) is no doing of the person's:
            // Cancel keeps what there was when the sheet came up.
            if (!verifying_) storedAtOpening_ = ReadStoredFiles();
            // The trays the printer offers once the sheet is up: a sheet that
            // asks the printer as it opens keeps the trays it reports.
            if (!verifying_ && !deviceSheet_) bins_ = test::BinNames(printerName_);
        }
        seenWindows_.push_back(front->window);
        // What a dialog says as it comes up is held to the truth too.
        if (!verifying_) CheckLocksAndTrays(*front);
        if (std::find(std::begin(kStoringDialogs), std::end(kStoringDialogs), front->pageId) !=
            std::end(kStoringDialogs)) {
            storedAtOnce_ = true;
            ++storesAtOnce_;
        }
        ++dialogsOpened_;
    }
    if (verifying_) {
        VerifyShownAtOk(*front);
        return;
    }
    // Rule 5: what a dialog's OK or the sheet's Apply stored at once is the
    // sheet's from then on; a Cancel later keeps the files as they were
    // once the person was back on the sheet, not every file for the rest
    // of the sheet.
    if (storedAtOnce_ && front->window == outerSheet_) {
        storedAtOpening_ = ReadStoredFiles();
        storedAtOnce_ = false;
    }
    if (front->sheet && front->window == outerSheet_) NoteSheetPage(*front);
    stepBoxes_ = ui_.messageBoxLog().size();
    if (input_.empty() || loopSteps_ > kMostActions) {
        EndFront(*front);
    } else {
        endAttempts_ = 0;
        Perform(*front);
    }
    CheckAfterStep();
}

Explorer::PickSpec Explorer::ReadPick(std::uint8_t action)
{
    if ((action & kById) != 0) return {true, input_.Le16()};
    return {false, input_.Byte()};
}

HWND Explorer::Resolve(const Front& front, const PickSpec& pick, std::vector<ControlKind> kinds) const
{
    std::vector<HWND> candidates;
    for (HWND control : ReachableControls(front.surface))
        if (std::find(kinds.begin(), kinds.end(), KindOf(control)) != kinds.end()) candidates.push_back(control);
    if (pick.byId) {
        for (HWND control : candidates)
            if (GetDlgCtrlID(control) == pick.value) return control;
        return nullptr;
    }
    return candidates.empty() ? nullptr : candidates[static_cast<std::size_t>(pick.value) % candidates.size()];
}

std::u16string Explorer::ReadLiteral()
{
    std::u16string text;
    const std::size_t length = input_.Byte() % 65;
    for (std::size_t i = 0; i < length && !input_.empty(); ++i) {
        const auto c = static_cast<char16_t>(input_.Le16());
        if (c >= 0x20 && (c < 0xD800 || c > 0xDFFF)) text += c;
    }
    return text;
}

Explorer::ChoiceSpec Explorer::ReadChoice()
{
    ChoiceSpec choice;
    choice.row = input_.Byte();
    choice.way = input_.Byte();
    if ((choice.way & kChoiceByText) != 0) choice.text = ReadLiteral();
    return choice;
}

Explorer::TypedSpec Explorer::ReadTyped()
{
    const std::uint8_t pick = input_.Byte();
    TypedSpec typed;
    typed.adding = (pick & 0x80) != 0;
    typed.text = (pick & 0x7F) == kLiteralText ? ReadLiteral() : kTexts[(pick & 0x7F) % kTexts.size()];
    return typed;
}

void Explorer::Perform(const Front& front)
{
    const std::uint8_t action = input_.Byte();
    // An answer for a box that has not come up yet: it answers the next
    // box that comes before the person acts again (one the step before
    // brought about, shown when its message is handled).
    if ((action & 0xF0) == kAnswerMark) {
        pendingAnswer_ = action;
        return;
    }
    pendingAnswer_.reset();
    ShownPage before = LookAt(front.surface);
    const std::vector<std::uint8_t> settingsBefore = SettingsOf(front.surface);
    changedForPrintType_ = false;
    const std::size_t dialogsBefore = dialogsOpened_;
    const std::size_t storesBefore = storesAtOnce_;
    bool byButton = false;  // a push button was clicked: it changes no setting of its own
    switch (static_cast<Act>(action & 7)) {
    case Act::Tab: {
        const std::uint8_t index = input_.Byte();
        if (front.sheet) ClickTab(front, index);
        return;
    }
    case Act::Click: {
        const PickSpec pick = ReadPick(action);
        if (HWND control = Resolve(front, pick, {ControlKind::Push, ControlKind::Check, ControlKind::Radio})) {
            const int id = GetDlgCtrlID(control);
            // A press of Cancel takes what was typed with it.
            if (id != IDCANCEL && id != IDNO && FocusLeavesTyped(control)) before = LookAt(front.surface);
            byButton = KindOf(control) == ControlKind::Push;
            if (IsWindow(control) && IsWindowVisible(control) && IsWindowEnabled(control)) ClickControl(front, control);
        }
        break;
    }
    case Act::Choose: {
        const PickSpec pick = ReadPick(action);
        const ChoiceSpec choice = ReadChoice();
        if (HWND control = Resolve(front, pick, {ControlKind::Combo, ControlKind::List, ControlKind::ListView})) {
            if (FocusLeavesTyped(control)) before = LookAt(front.surface);
            if (IsWindow(control) && IsWindowVisible(control) && IsWindowEnabled(control))
                Choose(front, control, choice);
        }
        break;
    }
    case Act::Type: {
        const PickSpec pick = ReadPick(action);
        const TypedSpec typed = ReadTyped();
        if (HWND edit = Resolve(front, pick, {ControlKind::Edit})) TypeInto(front, edit, typed);
        break;
    }
    case Act::Key: {
        const auto key = static_cast<Key>(input_.Byte() % static_cast<std::uint8_t>(Key::Count));
        TheRoad().Step(front.name + ": presses " + kKeys[static_cast<std::size_t>(key)].name);
        // Enter and Esc may end the dialog as its OK and Cancel do.
        if (key == Key::Enter || key == Key::Escape) NoteEnding(front, key == Key::Escape);
        // Up and Down step the number typed in an edit: that is the
        // person's doing, as a spin beside it is.
        if ((key == Key::Up || key == Key::Down) && typed_ && GetFocus() == typed_->edit) typed_.reset();
        // Space and Backspace in an edit type there as keys of text do:
        // what the person typed is the text the edit holds after them.
        const HWND focus = GetFocus();
        const bool typing = (key == Key::Space || key == Key::Back) && focus != nullptr && IsChild(front.window, focus) &&
                            KindOf(focus) == ControlKind::Edit;
        const std::size_t boxes = ui_.messageBoxLog().size();
        PressKey(key);
        if (typing && IsWindow(focus) && GetFocus() == focus) {
            if (typed_ && typed_->edit == focus)
                typed_->text = TextOf(focus);
            else if (!typed_)
                typed_ = Typed{focus, front.window, TextOf(focus), Describe(focus), boxes, GetParent(focus)};
        }
        break;
    }
    case Act::Close:
        CloseBy(front, static_cast<Closing>(input_.Byte() % static_cast<std::uint8_t>(Closing::Count)));
        return;
    case Act::Look:
        if (front.sheet) LookAway(front);
        return;
    case Act::Adjust: {
        const PickSpec pick = ReadPick(action);
        const std::uint8_t code = input_.Byte();
        if (HWND control = Resolve(front, pick, {ControlKind::Bar, ControlKind::Trackbar})) Adjust(control, code);
        break;
    }
    }
    // A dialog inside that stored at once (a preset saved) has changed
    // what the page may show.
    if (IsWindow(front.surface) && storesAtOnce_ == storesBefore)
        CheckAfterDialog(front, before, byButton ? &settingsBefore : nullptr, dialogsBefore,
                         static_cast<Act>(action & 7) == Act::Choose || static_cast<Act>(action & 7) == Act::Key);
    if (changedForPrintType_) CheckChangedForPrintType(front, settingsBefore);
}

Explorer::ShownAtOk Explorer::LookAtSheetPage(const Front& front) const
{
    return ShownAtOk{static_cast<int>(SendMessageW(GetDlgItem(front.window, IDD_PROPSHEET_TAB), TCM_GETCURSEL, 0, 0)),
                     front.pageId, LookAt(front.surface), RowsInView(front.surface)};
}

// What the person sees of the sheet's page in front before each step; the
// page in front before it is left then, with the settings as they are once
// it was left.
void Explorer::NoteSheetPage(const Front& front)
{
    if (front.pageId == 0) return;
    if (pageInFront_ != front.pageId) {
        // A page left by a step that brought a message (a refusal that
        // moved the sheet) may have changed after the person last saw it.
        const bool said = ui_.messageBoxLog().size() != stepBoxes_;
        if (const auto left = leftPages_.find(pageInFront_); left != leftPages_.end() && !said) {
            left->second.left = true;
            left->second.settings = SettingsOf(front.surface);
        } else if (left != leftPages_.end()) {
            leftPages_.erase(left);
        }
        pageInFront_ = front.pageId;
    }
    leftPages_[front.pageId] = LeftPage{LookAtSheetPage(front), {}, false};
}

void Explorer::ClickTab(const Front& front, int index)
{
    const HWND tabs = GetDlgItem(front.window, IDD_PROPSHEET_TAB);
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    if (count <= 0) return;
    index %= count;
    TheRoad().Step(front.name + ": clicks the tab \"" + Narrow(TabText(tabs, index)) + "\"");
    RECT tab{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab));
    ui_.click(tabs, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
}

void Explorer::ClickControl(const Front& front, HWND control)
{
    TheRoad().Step(front.name + ": clicks " + Describe(control));
    // A dialog's own OK and Cancel end it as the closing actions do.
    const int id = GetDlgCtrlID(control);
    if (!front.sheet && (id == IDOK || id == IDCANCEL)) NoteEnding(front, id == IDCANCEL);
    ui_.click(control);
}

void Explorer::Choose(const Front& front, HWND control, const ChoiceSpec& choice)
{
    const ControlKind kind = KindOf(control);
    if ((choice.way & kChoiceByKeyboard) != 0) {
        const bool up = (choice.way & kChoiceUp) != 0;
        TheRoad().Step(front.name + ": presses " + (up ? "Up" : "Down") + " in " + Describe(control));
        ui_.setFocus(control);
        PressKey(up ? Key::Up : Key::Down);
        return;
    }
    const bool combo = kind == ControlKind::Combo;
    const int count = kind == ControlKind::ListView
                          ? static_cast<int>(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0))
                          : static_cast<int>(SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    if (count <= 0) return;
    int chosen = choice.row % count;
    if ((choice.way & kChoiceByText) != 0) {
        // The first row that starts with the text.
        const std::vector<std::u16string> rows = kind == ControlKind::ListView ? std::vector<std::u16string>{}
                                                                               : ui_.rowTexts(control);
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const std::u16string& row) {
            return !choice.text.empty() && row.rfind(choice.text, 0) == 0;
        });
        if (at == rows.end()) return;
        chosen = static_cast<int>(at - rows.begin());
    }
    if (kind == ControlKind::ListView) {
        RECT area{};
        area.left = LVIR_BOUNDS;
        SendMessageW(control, LVM_GETITEMRECT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(&area));
        TheRoad().Step(front.name + ": clicks row " + std::to_string(chosen) + " of " + Describe(control));
        ui_.click(control, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
        return;
    }
    const std::vector<std::u16string> rows = ui_.rowTexts(control);
    const bool atMark = !combo && (choice.way & kChoiceAtMark) != 0;
    TheRoad().Step(front.name + ": " + (atMark ? "clicks the mark of " : "chooses ") +
                   Quoted(rows[static_cast<std::size_t>(chosen)]) + " in " + Describe(control));
    const bool again = ui_.cursel(control) == chosen;
    const bool preset = std::find(std::begin(kPresetChoices), std::end(kPresetChoices), GetDlgCtrlID(control)) !=
                        std::end(kPresetChoices);
    const ShownPage before = LookAt(front.surface);
    const std::size_t boxes = ui_.messageBoxLog().size();
    RECT area{};
    RECT client{};
    GetClientRect(control, &client);
    const bool seen = !combo &&
                      SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(&area)) !=
                          LB_ERR &&
                      area.top >= 0 && area.bottom <= client.bottom;
    if (seen)
        ui_.click(control, atMark ? area.left + 4 : (area.left + area.right) / 2, (area.top + area.bottom) / 2);
    else
        ui_.selectRow(control, chosen);
    // Rule 7: the preset a preset choice shows is the one the sheet holds,
    // so choosing it again changes nothing.
    if (again && preset && IsWindow(front.surface) && ui_.messageBoxLog().size() == boxes) {
        const std::vector<std::string> changed = Differences(before, LookAt(front.surface));
        if (!changed.empty()) Broken(7, "choosing the preset shown again changed what the page shows: " + Joined(changed));
    }
}

void Explorer::TypeInto(const Front& front, HWND edit, const TypedSpec& typed)
{
    const bool adding = typed.adding;
    const std::u16string& text = typed.text;
    TheRoad().Step(front.name + ": " + (adding ? "adds " : "types ") + Quoted(text) + " into " + Describe(edit));
    ui_.setFocus(edit);
    if (!adding) SendMessageW(edit, EM_SETSEL, 0, -1);
    const std::size_t boxes = ui_.messageBoxLog().size();
    if (text.empty()) {
        PressKey(Key::Back);
    } else {
        ui_.type(edit, text);
    }
    if (IsWindow(edit) && GetFocus() == edit)
        typed_ = Typed{edit, front.window, TextOf(edit), Describe(edit), boxes, GetParent(edit)};
}

void Explorer::PressKey(Key key)
{
    const KeyRow& row = kKeys[static_cast<std::size_t>(key)];
    if (row.shift) ui_.key(VK_SHIFT, true);
    ui_.key(row.virtualKey, true);
    ui_.key(row.virtualKey, false);
    if (row.shift) ui_.key(VK_SHIFT, false);
}

void Explorer::NoteEnding(const Front& front, bool cancel)
{
    if (front.sheet && front.window == outerSheet_) {
        // What is typed into the sheet being cancelled goes with it too.
        if (cancel) cancelled_.push_back({front.window, true});
        shownAtOk_.reset();
        leftAtOk_.clear();
        if (cancel) return;
        shownAtOk_ = LookAtSheetPage(front);
        // The pages left before: each as the person last saw it, when no
        // setting changed since (a change on another page may change what
        // a page shows once it is drawn again).
        const std::vector<std::uint8_t> settings = SettingsOf(front.surface);
        for (const auto& [pageId, page] : leftPages_)
            if (pageId != front.pageId && page.left && page.settings == settings) leftAtOk_.push_back(page.look);
        return;
    }
    // A dialog's OK and a sub-sheet's OK may store at once.
    if (!cancel) {
        storedAtOnce_ = true;
        ++storesAtOnce_;
    }
    cancelled_.push_back({front.window, cancel});
}

void Explorer::CloseBy(const Front& front, Closing way)
{
    TheRoad().Step(front.name + ": closes it by " + kClosingNames[static_cast<std::size_t>(way)]);
    const bool ok = way == Closing::Ok || way == Closing::Enter;
    const bool cancel = way == Closing::Cancel || way == Closing::Escape || way == Closing::CloseBox;
    if (way == Closing::Apply) storedAtOnce_ = true;
    const std::size_t boxes = ui_.messageBoxLog().size();
    const std::size_t dialogs = dialogsOpened_;
    // The system's file dialog takes OK on a name of no file as a look
    // elsewhere: nothing named, a pattern (the files listed anew) or a
    // folder (opened); it stays open on purpose and says nothing.
    const HWND fileName = GetDlgItem(front.window, edt1);
    const bool fileDialog = fileName != nullptr && GetDlgItem(front.window, lst1) != nullptr;
    const bool namesNoFile = fileDialog && NamesNoFile(TextOf(fileName));
    if (ok || cancel) NoteEnding(front, cancel);
    bool pressed = false;
    const auto press = [&](int id) {
        HWND button = GetDlgItem(front.window, id);
        pressed = button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button);
        if (pressed)
            ui_.click(button);
        else
            TheRoad().Box("(there is no such button to press)");
    };
    switch (way) {
    case Closing::Ok: press(IDOK); break;
    case Closing::Cancel: press(IDCANCEL); break;
    case Closing::Apply: if (front.sheet) press(kApplyButton); break;
    case Closing::Enter: PressKey(Key::Enter); break;
    case Closing::Escape: PressKey(Key::Escape); break;
    case Closing::CloseBox:
        PostMessageW(front.window, WM_CLOSE, 0, 0);
        ui_.pumpUntilIdle();
        break;
    default: break;
    }
    // Rule 3: a dialog of the driver that stays open on OK has said why.
    const bool folderOpened = fileDialog && IsWindow(fileName) && TextOf(fileName).empty();
    if (way == Closing::Ok && pressed && !front.sheet && front.pageId != 0 && ui_.dialog(front.pageId) == front.window &&
        ui_.messageBoxLog().size() == boxes && dialogsOpened_ == dialogs && !namesNoFile && !folderOpened)
        Broken(3, front.name + " stayed open after OK, and no message said why");
}

void Explorer::LookAway(const Front& front)
{
    const HWND tabs = GetDlgItem(front.window, IDD_PROPSHEET_TAB);
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    const int here = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    if (count < 2 || here < 0) return;
    TheRoad().Step(front.name + ": looks at the next page and comes back");
    const ShownPage before = LookAt(front.surface);
    const std::size_t boxes = ui_.messageBoxLog().size();
    const auto click = [&](int index) {
        RECT tab{};
        SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab));
        ui_.click(tabs, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    };
    click((here + 1) % count);
    if (!IsWindow(front.window) || ui_.messageBoxLog().size() != boxes) return;
    click(here);
    if (!IsWindow(front.surface) || ui_.messageBoxLog().size() != boxes) return;
    // Rule 2: the page drawn anew from the settings shows what it showed,
    // but for the control the focus was in (what is typed there is held
    // when the focus leaves it, by rule 3).
    ShownPage unfocused = before;
    std::erase_if(unfocused, [](const ShownControl& c) { return c.focused; });
    const std::vector<std::string> changed = Differences(unfocused, LookAt(front.surface), kShowingChoices);
    if (!changed.empty()) Broken(2, "the page shown again differs: " + Joined(changed));
}

void Explorer::Adjust(HWND control, std::uint8_t code)
{
    static constexpr WORD kCodes[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
    static constexpr const char* kNames[] = {"a line up", "a line down", "a page up", "a page down"};
    TheRoad().Step("moves " + Describe(control) + " " + kNames[code % 4]);
    // A spin beside an edit moves what was typed there: that is the
    // person's doing, not the edit's.
    typed_.reset();
    if (KindOf(control) == ControlKind::Trackbar) {
        ui_.setFocus(control);
        PressKey(code % 2 == 0 ? Key::Left : Key::Right);
    } else {
        ui_.scroll(control, kCodes[code % 4], 0);
    }
}

void Explorer::EndFront(const Front& front)
{
    if (front.window != endingWindow_) {
        endingWindow_ = front.window;
        endAttempts_ = 0;
    }
    if (++endAttempts_ > kMostEndAttempts)
        Stop(1, "a dialog the person cannot close: " + front.name + ": " + Narrow(ui_.openWindows()));
    static constexpr Closing kEndings[] = {Closing::Cancel, Closing::Escape, Closing::CloseBox};
    CloseBy(front, kEndings[(endAttempts_ - 1) % std::size(kEndings)]);
}

int Explorer::AnswerBox(const windows::MessageBoxRecord& box)
{
    const std::vector<int> buttons = ButtonsOf(box.style);
    const int byDefault = buttons[std::min<std::size_t>((box.style & MB_DEFMASK) >> 8, buttons.size() - 1)];
    // The answer is the next byte when it is one (kAnswerMark in its high
    // bits); else the person presses Enter, and the road's bytes stay.
    InputReader ahead = input_;
    std::uint8_t next = ahead.Byte();
    bool given = !verifying_ && !input_.empty() && (next & 0xF0) == kAnswerMark;
    if (given) {
        input_.Byte();
    } else if (pendingAnswer_ && !verifying_) {
        next = *pendingAnswer_;
        given = true;
    }
    pendingAnswer_.reset();
    const auto pick = static_cast<Answer>(given ? (next & 0x0F) % static_cast<std::uint8_t>(Answer::Count)
                                                : static_cast<std::uint8_t>(Answer::Enter));
    int answer = byDefault;
    const char* how = "Enter";
    switch (pick) {
    case Answer::Ok: answer = Contains(buttons, IDOK) ? IDOK : byDefault; how = "OK"; break;
    case Answer::Cancel: answer = Contains(buttons, IDCANCEL) ? IDCANCEL : byDefault; how = "Cancel"; break;
    case Answer::Yes: answer = Contains(buttons, IDYES) ? IDYES : byDefault; how = "Yes"; break;
    case Answer::No: answer = Contains(buttons, IDNO) ? IDNO : byDefault; how = "No"; break;
    case Answer::Escape:
    case Answer::CloseBox:
        // Esc and the close box answer Cancel, or OK on a box of OK alone;
        // a box of Yes and No has neither.
        how = pick == Answer::Escape ? "Esc" : "its close box";
        answer = Contains(buttons, IDCANCEL) ? IDCANCEL : buttons.size() == 1 ? IDOK : byDefault;
        break;
    default: break;
    }
    TheRoad().Box("a message box \"" + Narrow(box.text) + "\": answered by " + how + " (" + AnswerName(answer) + ")");
    CheckClaim(box);
    // Rule 3: a refusal is said once; the same box again in one action
    // (the focus the first box took refused the text once more) says
    // nothing new.
    const auto& boxes = ui_.messageBoxLog();
    if (!verifying_ && boxes.size() > stepBoxes_ && boxes.back().text == box.text && boxes.back().owner == box.owner)
        Broken(3, "the message \"" + Narrow(box.text) + "\" came twice for one action");
    return answer;
}

// ---- the rules -------------------------------------------------------------------------

void Explorer::CheckAfterStep()
{
    CheckTyped();
    const std::optional<Front> front = FrontWindow();
    if (!front) return;
    // Rule 8: the layout check on what the person sees now.
    const std::vector<std::string> faults = LayoutFaultsOf(front->window, front->surface, front->pageId, deviceSheet_ ? nullptr : &bins_);
    if (!faults.empty()) Broken(8, front->name + ": " + faults.front());
    const std::vector<std::string> foreign = ForeignTexts(front->window, german_);
    if (!foreign.empty()) Broken(8, front->name + " shows texts of the other language: " + Joined(foreign));
    CheckLocksAndTrays(*front);
    // Rule 7: a preset choice names the preset the settings are of.
    const std::vector<std::string> named = PresetsNamedOtherwise(front->surface);
    if (!named.empty()) Broken(7, front->name + ": " + Joined(named));
}

// The mouse or the keyboard takes the focus to the control before the
// control acts: rule 3 is held there, where the focus leaves the edit typed
// in, not after what the control then does (a preset chosen brings its own
// name). True when the focus moved: what a refusal then put back is the
// page as the control found it.
bool Explorer::FocusLeavesTyped(HWND control)
{
    if (!typed_ || typed_->edit == control || !IsWindow(control)) return false;
    ui_.setFocus(control);
    CheckTyped();
    return true;
}

void Explorer::CheckTyped()
{
    if (!typed_) return;
    const Typed typed = *typed_;
    const bool boxCame = ui_.messageBoxLog().size() > typed.boxes;
    if (!IsWindow(typed.edit)) {
        typed_.reset();
        // Rule 3: a refusal said, yet the dialog it was typed in closed by
        // OK. A box of the dialog under it (what that dialog asks once this
        // one has closed) is no refusal of the text, nor is a question the
        // person answered yes (the system's file dialog asks before it puts
        // the right extension on a name).
        const auto& boxes = ui_.messageBoxLog();
        const auto agreed = [](const windows::MessageBoxRecord& box) {
            return (box.style & MB_TYPEMASK) != MB_OK && (box.answer == IDOK || box.answer == IDYES);
        };
        const bool refusalCame = std::any_of(boxes.begin() + static_cast<std::ptrdiff_t>(typed.boxes), boxes.end(),
                                             [&](const windows::MessageBoxRecord& box) {
                                                 return (box.owner == nullptr || box.owner == typed.page ||
                                                         box.owner == typed.window) &&
                                                        !agreed(box);
                                             });
        const auto ended = std::find_if(cancelled_.rbegin(), cancelled_.rend(),
                                         [&](const std::pair<HWND, bool>& end) { return end.first == typed.window; });
        if (refusalCame && ended != cancelled_.rend() && !ended->second)
            Broken(3, "the text typed into " + typed.name + " was refused, yet its dialog closed by OK");
        return;
    }
    if (GetFocus() == typed.edit) return;
    typed_.reset();
    if (boxCame) return;
    // What is typed into a dialog being cancelled goes with it.
    const auto ending = std::find_if(cancelled_.rbegin(), cancelled_.rend(),
                                     [&](const std::pair<HWND, bool>& end) { return end.first == typed.window; });
    if (ending != cancelled_.rend() && ending->second) return;
    const std::u16string shown = TextOf(typed.edit);
    const bool fileName = GetDlgCtrlID(typed.edit) == edt1;
    if (!SameTyped(typed.text, shown) && !BlanksAroundRemoved(typed.text, shown) &&
        !(fileName && ExtensionCompleted(typed.text, shown)))
        Broken(3, typed.name + " lost the focus showing " + Quoted(shown) + " where " + Quoted(typed.text) +
                      " was typed, and no message said why");
}

void Explorer::CheckAfterDialog(const Front& front, const ShownPage& before, const std::vector<std::uint8_t>* settingsBefore,
                                std::size_t dialogsBefore, bool chosen)
{
    // Rule 5: a dialog that came up in this action and was cancelled
    // leaves the page under it as it was.
    if (dialogsOpened_ == dialogsBefore || cancelled_.empty()) return;
    const HWND opened = seenWindows_[dialogsBefore];
    const auto ended = std::find_if(cancelled_.begin(), cancelled_.end(),
                                    [&](const std::pair<HWND, bool>& end) { return end.first == opened; });
    if (ended == cancelled_.end() || !ended->second) return;
    // A choice that opened the dialog (by the mouse or a key) stays the
    // person's own, and may leave the preset in force: the preset's name is
    // rule 7's.
    std::vector<int> skip = kShowingChoices;
    if (chosen) {
        skip.insert(skip.end(), std::begin(kPresetChoices), std::end(kPresetChoices));
        skip.insert(skip.end(), std::begin(kPresetNameEdits), std::end(kPresetNameEdits));
    }
    const std::vector<std::string> changed = Differences(before, LookAt(front.surface), skip);
    if (!changed.empty()) Broken(5, "a dialog cancelled changed " + front.name + ": " + Joined(changed));
    // What the page does not show is kept too: a dialog a button opened and
    // Cancel ended leaves every setting as it was.
    if (settingsBefore == nullptr || !IsWindow(front.surface)) return;
    const std::vector<std::size_t> settings = ChangedSettings(*settingsBefore, SettingsOf(front.surface), {});
    if (!settings.empty()) Broken(5, "a dialog cancelled changed the settings of " + front.name + ": " + SettingNames(settings));
}

// Rule 9: a message that says something was done comes once it is done:
// the printer's information is in the settings, the stored presets were
// written anew since the person opened the sheet. The settings changed for
// the print type are looked at once the action is done (the message comes
// before the change it tells of is made).
void Explorer::CheckClaim(const windows::MessageBoxRecord& box)
{
    if (verifying_) return;
    if (box.text == PackageText(kPrinterInfoAppliedText, german_)) {
        if (!DeviceInformationApplied(box.owner))
            Broken(9, "a message says the printer's information was applied, yet the settings do not carry it");
    } else if (box.text == PackageText(kPresetsRefreshedText, german_)) {
        if (ChangedFiles(storedBeforeSheet_, ReadStoredFiles()).empty())
            Broken(9, "a message says the stored presets were refreshed, yet no stored file changed");
    } else if (box.text == PackageText(kChangedForPrintTypeText, german_)) {
        changedForPrintType_ = true;
    }
}

void Explorer::CheckChangedForPrintType(const Front& front, const std::vector<std::uint8_t>& before)
{
    if (!IsWindow(front.surface)) return;
    // The print type and its lock's copy, a byte each.
    const std::vector<std::pair<std::size_t, std::size_t>> printType = {{ItemStoreOffset(rdmPrnMethod), 1},
                                                                        {kLockPrnMethodOffset, 1}};
    if (ChangedSettings(before, SettingsOf(front.surface), printType).empty())
        Broken(9, "a message says the settings were changed to match the print type, yet only the print type changed");
}

// Rule 9: what the page in front says of locks and options is true. A page
// of the document sheet holds the locks the printer keeps; the lock status
// says in force only what the printer keeps; the paper source offers every
// tray the printer has, and what the printer's memory enables is enabled.
void Explorer::CheckLocksAndTrays(const Front& front)
{
    if (front.pageId == kLockStatusDialog) {
        const std::vector<std::string> untrue = UntrueLockStatus(TextOf(GetDlgItem(front.window, kLockStatusText)),
                                                                 StoredLocks(printer_), german_);
        if (!untrue.empty()) Broken(9, front.name + " says the locks are in force, yet " + Joined(untrue));
    }
    if (deviceSheet_) return;
    const std::vector<std::string> greyed = OptionsNotEnabled(front.surface, front.pageId);
    if (!greyed.empty()) Broken(9, front.name + ": " + Joined(greyed));
    if (!front.sheet) return;
    const std::vector<std::string> untrue = UntrueLocksOnPage(front.surface, StoredLocks(printer_));
    if (!untrue.empty()) Broken(9, front.name + ": " + Joined(untrue));
    const std::vector<std::string> missing = TraysNotOffered(front.surface, bins_);
    if (!missing.empty()) Broken(9, front.name + ": " + Joined(missing));
}

void Explorer::ClickRowInView(HWND list, int row)
{
    if (list == nullptr || row < 0 ||
        SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == row)
        return;
    RECT area{};
    area.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&area));
    TheRoad().Step("(the check clicks row " + std::to_string(row) + " of " + Describe(list) + " into view)");
    ui_.click(list, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
}

void Explorer::VerifyShownAtOk(const Front& front)
{
    if (!verified_) {
        verified_ = true;
        endAttempts_ = 0;
        TheRoad().Step("(the check opens a new sheet on what OK handed back, page " +
                       std::to_string(shownAtOk_->pageId) + ")");
        if (front.sheet) {
            VerifyPage(front, *shownAtOk_);
            for (const ShownAtOk& left : leftAtOk_) {
                if (!IsWindow(front.window)) break;
                TheRoad().Step("(the check looks at page " + std::to_string(left.pageId) + " as last seen)");
                VerifyPage(front, left);
            }
        }
    }
    if (++endAttempts_ > kMostEndAttempts) Stop(1, "the sheet of the check cannot be closed");
    if (!IsWindow(front.window)) return;
    if (front.sheet)
        SendMessageW(front.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    else
        PostMessageW(front.window, WM_CLOSE, 0, 0);
}

// Rule 4: the page of the new sheet shows what it showed, every control
// included, the one the new sheet put the focus on too.
void Explorer::VerifyPage(const Front& front, const ShownAtOk& shown)
{
    const HWND tabs = GetDlgItem(front.window, IDD_PROPSHEET_TAB);
    RECT tab{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(shown.tab), reinterpret_cast<LPARAM>(&tab));
    ui_.click(tabs, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    const std::optional<Front> now = FrontWindow();
    if (!now || now->pageId != shown.pageId) return;
    // The record a list had in view (the tray of the options page) is a
    // view, not a setting: the same one is clicked into view before the
    // page is held to what it showed.
    for (const auto& [id, row] : shown.rowsInView) ClickRowInView(GetDlgItem(now->surface, id), row);
    std::vector<int> skip = kShowingChoices;
    if (deviceSheet_ && answering_) skip.insert(skip.end(), kTrayDetailsReported.begin(), kTrayDetailsReported.end());
    const std::vector<std::string> changed = Differences(RenamedAtOk(shown.shown), LookAt(now->surface), skip, true);
    if (!changed.empty()) Broken(4, "after OK, " + now->name + " shows otherwise: " + Joined(changed));
}

}  // namespace vexl::fuzz::person
