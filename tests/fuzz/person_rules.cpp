/*
 * Holds the rules a person explorer checks on the printer driver's windows, files and jobs, and
 * the way a broken rule ends the run. A process-wide road records each step of the run; Broken
 * passes over reports that match a known finding and otherwise calls Stop, which prints the road
 * and aborts. The window readers (KindOf, LabelOf, LookAt, ChosenRow) take snapshots that
 * Differences compares, and the face checks read the same DriverContext store, reached through a
 * window's DWLP_USER pointer, to compare it against what is shown. Description commands, string
 * tables and language text sets are built once, on first use, in function-local statics.
 */
#include "person_rules.h"

#include "common/core/context.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/store.h"
#include "fuzz_support.h"
#include "platform/commctrl.h"
#include "platform/machine.h"
#include "platform/property_sheets.h"
#include "platform/spooler.h"
#include "support/choice_census.h"
#include "support/layout_check.h"
#include "support/model_context.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vexl::fuzz::person {

namespace fs = std::filesystem;

// ---- the road ------------------------------------------------------------------------

void Road::Start(std::string machine)
{
    // A new road drops everything from the last one and numbers its steps from 1 again; the
    // machine line comes first and has no number. For example, Start("m") then Step("a") gives
    // "m\n1. a\n".
    lines_.clear();
    steps_ = 0;
    lines_.push_back(std::move(machine));
}

// The step counter counts Step calls only; Box lines between steps do not move it.
void Road::Step(std::string words)
{
    ++steps_;
    lines_.push_back(std::to_string(steps_) + ". " + std::move(words));
}

// Five spaces of indent and no number, so the line reads as detail of the step above it.
void Road::Box(std::string words)
{
    lines_.push_back("     " + std::move(words));
}

std::string Road::Words() const
{
    // Each line ends with a newline, the last one too.
    std::string out;
    for (const std::string& line : lines_) out += line + "\n";
    return out;
}

Road& TheRoad()
{
    // One road per process, shared by every caller and printed by Stop when a rule breaks.
    static Road road;
    return road;
}

namespace {

bool IsKnownFinding(const std::string& report)
{
    // Read once per process. PERSON_TASKS_KNOWN holds texts separated by '|'. An empty piece is
    // skipped: "a||b" gives "a", then skips the piece that starts at the second bar, then gives
    // "b". An unset variable gives no texts, so nothing is known.
    static const std::vector<std::string> known = [] {
        std::vector<std::string> texts;
        const char* given = std::getenv("PERSON_TASKS_KNOWN");
        std::string rest = given != nullptr ? given : "";
        while (!rest.empty()) {
            const std::size_t bar = rest.find('|');
            // With no bar left, substr takes the rest of the string as the last text.
            if (bar != 0) texts.push_back(rest.substr(0, bar));
            rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
        }
        return texts;
    }();
    // A text matches anywhere in the report, including its "rule N is broken: " prefix, so a known
    // text can name a single rule.
    return std::any_of(known.begin(), known.end(),
                       [&](const std::string& text) { return report.find(text) != std::string::npos; });
}

}  // namespace

void Broken(int rule, const std::string& what)
{
    const std::string report = "rule " + std::to_string(rule) + " is broken: " + what;
    // A known finding is logged, cut to its first 200 characters, and the run goes on; any other
    // finding ends the process.
    if (IsKnownFinding(report)) {
        std::fprintf(stderr, "== person_tasks: known: %s\n", report.substr(0, 200).c_str());
        return;
    }
    Stop(rule, what);
}

void Stop(int rule, const std::string& what)
{
    // Stop builds the same report text as Broken but never looks it up among the known findings.
    const std::string report = "rule " + std::to_string(rule) + " is broken: " + what;
    std::fprintf(stderr, "\n== person_tasks: %s\n== the road:\n%s\n", report.c_str(), TheRoad().Words().c_str());
    // Flushed before abort, which ends the process without flushing streams.
    std::fflush(stderr);
    std::abort();
}

// ---- what a person sees ------------------------------------------------------------

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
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

std::u16string ClassOf(HWND window)
{
    // Class names longer than 63 characters are cut off.
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    // Only ASCII capitals are lowered, which is enough to match the lowercase names in kKinds.
    std::u16string out(name);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

std::u16string TextOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // One more unit than the length, for the terminator that GetWindowTextW writes.
    std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
    const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    // Trimmed to the units actually copied; a failed copy (0) gives an empty text.
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

namespace {

struct KindRow {
    const char16_t* className;
    ControlKind kind;
};
// Buttons are absent here: KindOf tells them apart by their style.
constexpr KindRow kKinds[] = {
    {u"combobox", ControlKind::Combo},         {u"listbox", ControlKind::List},
    {u"edit", ControlKind::Edit},              {u"scrollbar", ControlKind::Bar},
    {u"msctls_trackbar32", ControlKind::Trackbar}, {u"syslistview32", ControlKind::ListView},
};

// The kind words that Describe puts in front of a control's id; None and any unlisted kind read
// "control".
const char* KindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Push: return "button";
    case ControlKind::Check: return "check box";
    case ControlKind::Radio: return "radio";
    case ControlKind::Combo: return "combo";
    case ControlKind::List: return "list";
    case ControlKind::Edit: return "edit";
    case ControlKind::Bar: return "scroll bar";
    case ControlKind::Trackbar: return "slider";
    case ControlKind::ListView: return "list view";
    default: return "control";
    }
}

bool Shown(HWND window)
{
    // IsWindowVisible is true only while the window and all its parents have WS_VISIBLE, so
    // controls on a hidden page count as not shown.
    return IsWindowVisible(window) != FALSE;
}

// The row a choice shows as chosen, and its text.
std::pair<int, std::u16string> ChosenRow(HWND control, ControlKind kind)
{
    // Combos and list boxes answer the same questions through different messages, picked here by
    // kind.
    const bool combo = kind == ControlKind::Combo;
    const int row = static_cast<int>(SendMessageW(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
    // No row chosen (a negative answer) gives the row as it is, with an empty text.
    if (row < 0) return {row, {}};
    const auto length = SendMessageW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    // Length plus one, for the terminator the control writes.
    std::u16string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
    const auto copied = SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(row),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
    return {row, text};
}

// A number as a person writes it: digits with one decimal comma or point
// and a sign; its value and the digits after the separator.
struct WrittenNumber {
    // The number, with a decimal comma already read as a point.
    double value = 0;
    // Digits after the separator; 0 when there is none.
    int decimals = 0;
};

std::optional<WrittenNumber> ReadNumber(std::u16string text)
{
    while (!text.empty() && text.back() == u' ') text.pop_back();
    while (!text.empty() && text.front() == u' ') text.erase(text.begin());
    // A blank or empty text is no number.
    if (text.empty()) return std::nullopt;
    std::string ascii;
    // -1 until a separator is seen; a second separator then fails the check below and rejects the
    // text.
    int decimals = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            ascii += static_cast<char>(c);
            if (decimals >= 0) ++decimals;
        } else if ((c == u',' || c == u'.') && decimals < 0) {
            ascii += '.';
            decimals = 0;
        } else if ((c == u'-' || c == u'+') && i == 0) {
            ascii += static_cast<char>(c);
        } else {
            return std::nullopt;
        }
    }
    // Rejects texts of only a sign or a separator ("+", ","), which strtod would otherwise read as
    // 0.
    if (ascii.find_first_of("0123456789") == std::string::npos) return std::nullopt;
    // "5." reads as 5 with 0 decimals; max turns the -1 of a text without a separator into 0.
    return WrittenNumber{std::strtod(ascii.c_str(), nullptr), std::max(decimals, 0)};
}

}  // namespace

ControlKind KindOf(HWND window)
{
    const std::u16string name = ClassOf(window);
    if (name == u"button") {
        // The low four style bits are the button's type.
        switch (GetWindowLongPtrW(window, GWL_STYLE) & 0x0F) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return ControlKind::Check;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return ControlKind::Radio;
        // A group box is a frame, not something a person can choose, so it has no kind.
        case BS_GROUPBOX:
            return ControlKind::None;
        // Push buttons, default push buttons and any other button type all count as buttons.
        default:
            return ControlKind::Push;
        }
    }
    for (const KindRow& row : kKinds)
        if (name == row.className) return row.kind;
    // Statics and every unlisted class are None, which keeps them out of ReachableControls and
    // LookAt.
    return ControlKind::None;
}

std::u16string LabelOf(HWND control)
{
    const ControlKind kind = KindOf(control);
    if (kind == ControlKind::Push || kind == ControlKind::Check || kind == ControlKind::Radio) {
        std::u16string text;
        // A button carries its own text; the '&' mnemonic marks are dropped.
        for (char16_t c : TextOf(control))
            if (c != u'&') text += c;
        return text;
    }
    // The nearest visible text before the control, when no other control
    // shown stands between them (a list without a label of its own is not
    // named after the control before it).
    std::u16string label;
    // Walks the siblings in window order, from the first child up to the control itself; the last
    // label seen before it wins.
    for (HWND child = GetWindow(GetParent(control), GW_CHILD); child != nullptr && child != control;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (!Shown(child)) continue;
        if (ClassOf(child) == u"static") {
            // An empty static keeps the label found so far.
            if (!TextOf(child).empty()) label = TextOf(child);
        } else if (KindOf(child) != ControlKind::None) {
            // Any shown control of a known kind between a label and the control cancels that
            // label.
            label.clear();
        }
    }
    std::u16string text;
    for (char16_t c : label)
        if (c != u'&') text += c;
    return text;
}

std::string Describe(HWND control)
{
    // A kind word, the dialog id and the label in quotes, such as: combo 12 "Size". Failure
    // reports use this form, and IsPersonsNameTooLong finds controls by its "combo N " part.
    return std::string(KindName(KindOf(control))) + " " + std::to_string(GetDlgCtrlID(control)) + " \"" +
           Narrow(LabelOf(control)) + "\"";
}

std::vector<HWND> ReachableControls(HWND surface)
{
    std::vector<HWND> out;
    // Only direct children; controls inside a child window are not reached.
    for (HWND child = GetWindow(surface, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // Hidden or disabled controls are left out, as a person cannot use them.
        if (!Shown(child) || !IsWindowEnabled(child)) continue;
        const ControlKind kind = KindOf(child);
        if (kind != ControlKind::None) out.push_back(child);
    }
    return out;
}

ShownPage LookAt(HWND surface)
{
    ShownPage page;
    // Read once, so every control in the snapshot is judged against the same focus.
    const HWND focus = GetFocus();
    for (HWND child = GetWindow(surface, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!Shown(child)) continue;
        ShownControl shown;
        shown.kind = KindOf(child);
        shown.id = GetDlgCtrlID(child);
        switch (shown.kind) {
        case ControlKind::Check:
        case ControlKind::Radio:
            // 0, 1 or 2 (unchecked, checked, indeterminate).
            shown.state = static_cast<int>(SendMessageW(child, BM_GETCHECK, 0, 0));
            break;
        case ControlKind::Combo:
        case ControlKind::List: {
            // A list that takes several rows at once is a record list, not a choice.
            if (shown.kind == ControlKind::List &&
                (GetWindowLongPtrW(child, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0)
                continue;
            auto [row, text] = ChosenRow(child, shown.kind);
            shown.state = row;
            shown.text = std::move(text);
            break;
        }
        case ControlKind::Edit:
            shown.text = TextOf(child);
            break;
        // Push buttons, bars, sliders, list views and windows of no kind hold no value worth
        // comparing and are not recorded.
        default:
            continue;
        }
        shown.name = Describe(child);
        // A control also counts as focused when the focus is in one of its direct children, such
        // as the edit inside a combo box.
        shown.focused = focus == child || (focus != nullptr && GetParent(focus) == child);
        page.push_back(std::move(shown));
    }
    return page;
}

std::vector<std::pair<int, int>> RowsInView(HWND surface)
{
    std::vector<std::pair<int, int>> rows;
    for (HWND child = GetWindow(surface, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!Shown(child) || KindOf(child) != ControlKind::ListView) continue;
        // Starting from -1 searches from the first item; the answer is the first selected row, or
        // -1 when no row is selected.
        const auto row = static_cast<int>(SendMessageW(child, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        rows.emplace_back(GetDlgCtrlID(child), row);
    }
    return rows;
}

bool SameTyped(const std::u16string& typed, const std::u16string& shown)
{
    // Equal texts need no reading at all; non-numeric texts are the same only when equal.
    if (typed == shown) return true;
    const std::optional<WrittenNumber> a = ReadNumber(typed);
    const std::optional<WrittenNumber> b = ReadNumber(shown);
    if (!a || !b) return false;
    // The edit may write fewer digits than were typed: the same number to
    // the digits it shows.
    const int decimals = std::min(a->decimals, b->decimals);
    // The 1e-9 absorbs the rounding error of the doubles at the exact half-digit edge.
    return std::fabs(a->value - b->value) <= 0.5 * std::pow(10.0, -decimals) + 1e-9;
}

bool BlanksAroundRemoved(const std::u16string& typed, const std::u16string& shown)
{
    const std::size_t first = typed.find_first_not_of(u' ');
    // A typed text of only blanks never counts, even when the shown text is empty.
    if (first == std::u16string::npos) return false;
    // For example, typed "  ab " and shown "ab" match.
    return shown == typed.substr(first, typed.find_last_not_of(u' ') - first + 1);
}

bool ExtensionCompleted(const std::u16string& typed, const std::u16string& shown)
{
    // The shown text must be the typed text plus something more.
    if (shown.size() <= typed.size() || shown.compare(0, typed.size(), typed) != 0) return false;
    const std::size_t lastPart = typed.find_last_of(u'\\');
    // If the last path part of the typed text already has a dot, no completion is expected. The
    // search starts at the last backslash, or at 0 when there is none.
    if (typed.find(u'.', lastPart == std::u16string::npos ? 0 : lastPart) != std::u16string::npos) return false;
    const std::u16string extension = shown.substr(typed.size());
    // The addition must be a dot and then 1 to 4 ASCII letters or digits. For example, typed
    // "C:\out\r" against shown "C:\out\r.prn" counts, but against "C:\out\r.prn1x" it does not.
    return extension.size() >= 2 && extension.size() <= 5 && extension[0] == u'.' &&
           std::all_of(extension.begin() + 1, extension.end(), [](char16_t c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
           });
}

bool NamesNoFile(const std::u16string& name)
{
    // An empty name, or one with a '*' or '?' wildcard, cannot be a single file.
    return name.empty() || name.find_first_of(u"*?") != std::u16string::npos;
}

std::vector<std::string> Differences(const ShownPage& before, const ShownPage& after, const std::vector<int>& skip,
                                     bool focusedToo)
{
    std::vector<std::string> out;
    for (const ShownControl& then : before) {
        // Skipped ids are controls the step itself was meant to change.
        if (std::find(skip.begin(), skip.end(), then.id) != skip.end()) continue;
        const auto now = std::find_if(after.begin(), after.end(), [&](const ShownControl& c) {
            return c.id == then.id && c.kind == then.kind;
        });
        // Controls gone since, controls now holding the focus (unless focusedToo), and controls
        // without an id are not reported. Controls that appear only in the later snapshot are
        // never compared.
        if (now == after.end() || (now->focused && !focusedToo) || then.id == 0) continue;
        // The edit the focus was in has been left since: the blanks around
        // its text went then.
        const bool left = then.focused && BlanksAroundRemoved(then.text, now->text);
        // Edits compare by SameTyped; other controls must keep both their state and their text.
        const bool same = then.kind == ControlKind::Edit ? SameTyped(then.text, now->text) || left
                                                          : then.state == now->state && then.text == now->text;
        if (same) continue;
        // A control with a text is quoted by its text and one without a text by its state number,
        // as in: check box 7 "X" showed 0, now 1.
        out.push_back(then.name + " showed " +
                      (then.kind == ControlKind::Edit || !then.text.empty() ? "\"" + Narrow(then.text) + "\""
                                                                             : std::to_string(then.state)) +
                      ", now " +
                      (now->kind == ControlKind::Edit || !now->text.empty() ? "\"" + Narrow(now->text) + "\""
                                                                             : std::to_string(now->state)));
    }
    return out;
}

// ---- the files a sheet may store -------------------------------------------------------

StoredFiles ReadStoredFiles()
{
    StoredFiles files;
    // The host folder that stands for the machine's C: drive.
    const fs::path drive = machine::HostPath(u"C:\\");
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(drive, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // An error ends the walk early, with the files read so far.
        if (error) break;
        if (!it->is_regular_file()) continue;
        // The key keeps the relative path's own case; only the checks below use the lowered copy.
        const std::string path = fs::relative(it->path(), drive).string();
        std::string lower = path;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // The stand-ins of the outside world keep their own logs and jobs.
        if (lower.rfind("standin/", 0) == 0) continue;
        // Libraries are left out, as the loaded ones keep their files.
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0) continue;
        std::ifstream in(it->path(), std::ios::binary);
        // The whole file is read as bytes, so any change shows up, however small.
        files[path] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

namespace {

// Where a changed file first differs, as the lines before and after (for
// files of text, as the settings INI is); nothing for other files.
std::string FirstChangedLine(const std::string& before, const std::string& after)
{
    // Returns the line around byte `at`, with only printable ASCII kept and cut to 120 characters.
    // When `at` is 0, the line starts at the beginning of the text.
    const auto lineOf = [](const std::string& text, std::size_t at) {
        const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
        const std::size_t end = text.find('\n', from);
        std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        std::string shown;
        for (char c : line)
            if (c >= 0x20 && c < 0x7F) shown += c;
        return shown.substr(0, 120);
    };
    // `at` becomes the first byte that differs, or the length of the shorter text when one is the
    // start of the other.
    std::size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    // Any NUL byte in the new contents marks a file as not text, and it gets no line.
    const bool text = std::none_of(after.begin(), after.end(), [](char c) { return c == 0; });
    if (!text) return {};
    return " at \"" + lineOf(before, at) + "\" -> \"" + lineOf(after, at) + "\"";
}

}  // namespace

// Reports what changed from one snapshot to the next: a path only in `after` was made, a path in
// both with other bytes was changed, and a path only in `before` was removed.
std::vector<std::string> ChangedFiles(const StoredFiles& before, const StoredFiles& after)
{
    std::vector<std::string> out;
    for (const auto& [path, bytes] : after) {
        const auto then = before.find(path);
        if (then == before.end())
            out.push_back(path + " was made");
        else if (then->second != bytes)
            out.push_back(path + " was changed" + FirstChangedLine(then->second, bytes));
    }
    for (const auto& [path, bytes] : before)
        if (after.count(path) == 0) out.push_back(path + " was removed");
    return out;
}

// ---- the job ----------------------------------------------------------------------------

namespace {

// The public fields a job carries, each with the bit that names it. The
// colour is not among them: the description's command groups send no
// command of dmColor's, the job carries it as the colour mode's COLORMODE.
struct PublicField {
    // The field's name as the description's KSD_ lines spell it, for example dmPaperSize.
    const char* name;
    DWORD bit;
    // A pointer to the DEVMODEW member the field's value is read from.
    short DEVMODEW::*member;
};
constexpr PublicField kJobFields[] = {
    {"dmOrientation", DM_ORIENTATION, &DEVMODEW::dmOrientation},
    {"dmPaperSize", DM_PAPERSIZE, &DEVMODEW::dmPaperSize},
    {"dmDefaultSource", DM_DEFAULTSOURCE, &DEVMODEW::dmDefaultSource},
    {"dmPrintQuality", DM_PRINTQUALITY, &DEVMODEW::dmPrintQuality},
    {"dmDuplex", DM_DUPLEX, &DEVMODEW::dmDuplex},
};

// The description's job command of each option of a public field: field
// -> value -> command, from lines such as
// *KSD_dmPaperSize BF_dmPaperSize_9: "@PJL SET PAPER=A4<0D0A>".
const std::map<std::string, std::map<long, std::string>>& DescriptionCommands()
{
    // Parsed once from the package description. As a worked case, the line in the comment above
    // gives the field "dmPaperSize" (after the five characters "*KSD_"), the option suffix 9, and
    // the command "@PJL SET PAPER=A4\r\n" with a written backslash-r backslash-n. That is the
    // escaped form in which the job listing holds its line ends.
    static const std::map<std::string, std::map<long, std::string>> commands = [] {
        std::map<std::string, std::map<long, std::string>> out;
        std::string_view text = PackageDescriptionText();
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Only lines for public fields and for the print size (rdmOutPaperSize) are kept.
            if (line.rfind("*KSD_dm", 0) != 0 && line.rfind("*KSD_rdmOutPaperSize ", 0) != 0) continue;
            const std::size_t space = line.find(' ');
            const std::size_t colon = line.find(": \"");
            // Lines without a space before the ": \"" are not commands.
            if (space == std::string_view::npos || colon == std::string_view::npos || colon < space) continue;
            const std::string field(line.substr(5, space - 5));
            const std::string option(line.substr(space + 1, colon - space - 1));
            const std::string prefix = "BF_" + field + "_";
            // The option must be named "BF_" plus the field plus "_", followed by its value.
            if (option.rfind(prefix, 0) != 0) continue;
            std::string command(line.substr(colon + 3));
            // A command without its closing quote is not taken.
            if (command.empty() || command.back() != '"') continue;
            command.pop_back();
            const std::size_t lineEnd = command.find("<0D0A>");
            // Anything after the first <0D0A> is dropped, and the line end is written as the
            // listing writes it.
            if (lineEnd != std::string::npos) command = command.substr(0, lineEnd) + "\\r\\n";
            if (command.empty() || command == "\\r\\n") continue;
            // A suffix that is not a number reads as 0; a later line for the same field and value
            // replaces the earlier one.
            out[field][std::strtol(option.c_str() + prefix.size(), nullptr, 10)] = command;
        }
        return out;
    }();
    return commands;
}

// The print size a DEVMODE holds (rdmOutPaperSize, in its private part):
// the paper the printer scales the pages onto, or 1024, the document's own.
long PrintSizeOf(const DEVMODEW& devmode)
{
    constexpr long kSameAsPaper = 1024;
    // The public part and the driver's private part, which must follow the DEVMODE in memory.
    const std::size_t size = std::size_t{devmode.dmSize} + devmode.dmDriverExtra;
    // A DEVMODE bigger than the settings store is not read; it counts as having no print size of
    // its own.
    if (size > kSettingsStoreSize) return kSameAsPaper;
    test::ModelContext model;
    std::memcpy(model.bytes(), &devmode, size);
    return static_cast<long>(GetItemValue(model.get(), rdmOutPaperSize));
}

// What the job sends in place of a command it lacks: its line of the same
// setting ("@PJL SET PAPER=A3\r\n" for "@PJL SET PAPER=A4\r\n").
std::string WhatTheJobSays(const std::string& command, const std::string& listing)
{
    const std::size_t equals = command.find('=');
    if (equals == std::string::npos) return " (the job sends no such line)";
    // The command up to and including '=' names the setting, for example "@PJL SET PAPER=". The
    // first line of the listing that starts a setting with that name is quoted back.
    const std::size_t at = listing.find(command.substr(0, equals + 1));
    if (at == std::string::npos) return " (the job sends no such line)";
    // The quoted line stops before its escaped line end, or runs to the end of the listing when
    // there is none.
    const std::size_t end = listing.find("\\r\\n", at);
    return " (the job sends " + listing.substr(at, end == std::string::npos ? std::string::npos : end - at) + ")";
}

}  // namespace

std::vector<std::string> MissingJobCommands(const DEVMODEW& devmode, const std::string& listing)
{
    std::vector<std::string> missing;
    const auto& commands = DescriptionCommands();
    for (const PublicField& field : kJobFields) {
        // Only fields the DEVMODE marks as set are checked, and only those the description has
        // commands for.
        if ((devmode.dmFields & field.bit) == 0) continue;
        auto options = commands.find(field.name);
        if (options == commands.end()) continue;
        long value = devmode.*field.member;
        // A print size chosen is the paper the job asks for.
        if (const auto printSizes = commands.find("rdmOutPaperSize");
            field.bit == DM_PAPERSIZE && printSizes != commands.end()) {
            // The print size takes the place of the paper only when the description has a command
            // for it. 1024, the document's own size, has none, so dmPaperSize stays in use.
            if (const long printSize = PrintSizeOf(devmode); printSizes->second.count(printSize) != 0) {
                options = printSizes;
                value = printSize;
            }
        }
        const auto command = options->second.find(value);
        // A value the description has no command for is not checked.
        if (command == options->second.end()) continue;
        if (listing.find(command->second) == std::string::npos)
            missing.push_back(std::string(field.name) + " " + std::to_string(value) + ": " + command->second +
                              WhatTheJobSays(command->second, listing));
    }
    // Copies are checked with a fixed PJL line, not with a line from the description. For example,
    // dmCopies 3 expects "@PJL SET COPIES=3\r\n" in the listing.
    if ((devmode.dmFields & DM_COPIES) != 0) {
        const std::string copies = "@PJL SET COPIES=" + std::to_string(devmode.dmCopies) + "\\r\\n";
        if (listing.find(copies) == std::string::npos) missing.push_back("dmCopies: " + copies);
    }
    return missing;
}

std::vector<std::string> ChoicesMadeIn(const std::vector<std::uint8_t>& devmode,
                                       const std::vector<std::uint8_t>& unchanged)
{
    // Built once from the document sheet's census. Items with an exception, repeated items, and
    // items without a KSD_ symbol or with a symbol of id 0 are left out.
    static const std::vector<std::pair<std::string, std::uint16_t>> items = [] {
        std::vector<std::pair<std::string, std::uint16_t>> out;
        std::set<std::string> seen;
        for (const test::census::Choice& choice : test::census::DocumentSheetChoices()) {
            // A preset is a stored set of the other choices: those are counted themselves.
            if (choice.item == "rdmPresetNo") continue;
            if (test::census::FindException(choice.item) != nullptr || !seen.insert(choice.item).second) continue;
            const SymbolEntry* symbol = FindSymbolByName(("KSD_" + choice.item).c_str());
            if (symbol != nullptr && symbol->itemId != 0) out.emplace_back(choice.item, symbol->itemId);
        }
        return out;
    }();
    const auto valuesOf = [](const std::vector<std::uint8_t>& bytes, test::ModelContext& model) {
        // At most the store's size is copied; longer inputs are cut off.
        std::memcpy(model.bytes(), bytes.data(), std::min<std::size_t>(bytes.size(), kSettingsStoreSize));
    };
    test::ModelContext chosen, printer;
    valuesOf(devmode, chosen);
    valuesOf(unchanged, printer);
    std::vector<std::string> made;
    for (const auto& [name, id] : items) {
        const std::uint32_t value = GetItemValue(chosen.get(), id);
        // Each item whose value differs from the printer's own is reported by its name and the
        // value chosen, as in "name 3".
        if (value != GetItemValue(printer.get(), id)) made.push_back(name + " " + std::to_string(value));
    }
    return made;
}

// ---- the language -------------------------------------------------------------------------

namespace {

// The quoted text that starts at `open` in a line of a resource script, as
// the script's escapes write it.
std::u16string QuotedText(const std::string& line, std::size_t open)
{
    // Reads from just after the opening quote to the closing one. A doubled quote stands for one
    // quote, \n and \t become a newline and a tab, and a backslash before any other character
    // keeps that character. An unclosed text runs to the end of the line.
    std::string text;
    for (std::size_t at = open + 1; at < line.size(); ++at) {
        if (line[at] == '"') {
            if (at + 1 < line.size() && line[at + 1] == '"') {
                text += '"';
                ++at;
                continue;
            }
            break;
        }
        if (line[at] == '\\' && at + 1 < line.size()) {
            const char next = line[++at];
            text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            continue;
        }
        text += line[at];
    }
    std::u16string wide;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t code32 = c;
        // The lead byte gives the count of continuation bytes: 3, 2, 1 or none.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Keeps the lead byte's value bits. For example, 0xC3 0xA4 gives (0x03 << 6) | 0x24 =
        // 0xE4.
        if (more > 0) code32 = c & (0x3F >> more);
        for (++i; more > 0 && i < text.size(); --more, ++i)
            code32 = (code32 << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        // Code points above the 16-bit range are dropped, not split into surrogates.
        if (code32 < 0x10000) wide += static_cast<char16_t>(code32);
    }
    return wide;
}

// Every line of a language's resource scripts that holds a quoted text,
// with the first such text.
template <typename Use> void ForEachScriptText(const char* code, Use use)
{
    // Each language has two scripts; a script that cannot be opened gives no lines.
    for (const std::string suffix : {".rc", "_pages.rc"}) {
        std::ifstream in(std::string(VEXL_SOURCE_DIR) + "/package/resources/TZ16E1" + code + suffix, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t open = line.find('"');
            // Only the first quoted text of each line is passed on.
            if (open != std::string::npos) use(line, QuotedText(line, open));
        }
    }
}

// The texts of a language's resource scripts: the string table's, the
// captions' and the controls', each the first quoted text of its line.
std::set<std::u16string> ScriptTexts(const char* code)
{
    std::set<std::u16string> texts;
    ForEachScriptText(code, [&](const std::string&, std::u16string text) { texts.insert(std::move(text)); });
    return texts;
}

// The string table of a language: the lines that start with a number.
std::map<int, std::u16string> StringTable(const char* code)
{
    std::map<int, std::u16string> table;
    ForEachScriptText(code, [&](const std::string& line, std::u16string text) {
        std::size_t at = line.find_first_not_of(" \t");
        // Only a line whose first non-blank character is a digit is a string table row, and atoi
        // reads its id.
        if (at == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[at]))) return;
        // If an id appears twice, emplace keeps the first text.
        table.emplace(std::atoi(line.c_str() + at), std::move(text));
    });
    return table;
}

// The texts of one language that the other does not have, with a letter.
std::set<std::u16string> OnlyIn(const char* code, const char* other)
{
    const std::set<std::u16string> mine = ScriptTexts(code);
    const std::set<std::u16string> theirs = ScriptTexts(other);
    std::set<std::u16string> out;
    for (const std::u16string& text : mine) {
        // Texts without an ASCII letter, such as numbers and marks, are alike in both languages
        // and are not counted.
        const bool hasLetter = std::any_of(text.begin(), text.end(), [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        });
        if (hasLetter && theirs.count(text) == 0) out.insert(text);
    }
    return out;
}

std::u16string WithoutPrefixMarks(const std::u16string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An '&' drops out and the character after it is kept, so "&&" gives "&". A lone '&' at
        // the end stays.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> ForeignTexts(HWND window, bool german)
{
    // Built once each; a window of one language is checked against the texts found only in the
    // other.
    static const std::set<std::u16string> usOnly = OnlyIn("US", "GM");
    static const std::set<std::u16string> germanOnly = OnlyIn("GM", "US");
    const std::set<std::u16string>& foreign = german ? usOnly : germanOnly;
    std::vector<std::u16string> shown{TextOf(window)};
    std::vector<HWND> windows{window};
    // Goes through every shown window under `window`, breadth-first, as the list grows while it is
    // read.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        for (HWND child = GetWindow(windows[i], GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!Shown(child)) continue;
            windows.push_back(child);
            const ControlKind kind = KindOf(child);
            // The text of an edit is typed, not the package's, so it is not checked; its children
            // are still walked, as the edit was already added to the list.
            if (kind == ControlKind::Edit) continue;
            shown.push_back(TextOf(child));
            if (kind == ControlKind::Combo || kind == ControlKind::List) {
                // A combo or list also shows its chosen row, which its window text may not hold.
                auto [row, text] = ChosenRow(child, kind);
                (void)row;
                shown.push_back(text);
            }
        }
    }
    std::vector<std::string> out;
    for (const std::u16string& text : shown) {
        // A text counts as foreign as written or with its mnemonic marks removed, and each one is
        // reported only once.
        if (!text.empty() && foreign.count(text) + foreign.count(WithoutPrefixMarks(text)) > 0 &&
            std::find(out.begin(), out.end(), "\"" + Narrow(text) + "\"") == out.end())
            out.push_back("\"" + Narrow(text) + "\"");
    }
    return out;
}

// ---- the layout -------------------------------------------------------------------------

namespace {

// A row too long for the field of a preset or stamp choice that is a name
// the person made (or the copy the driver names after one): a name may run
// longer than any field, which shows it from its start. The package's own
// texts are held whole.
bool IsPersonsNameTooLong(const std::string& fault)
{
    // Taken only for faults about one of these combo ids, written "combo N " as Describe writes
    // them, that quote the row between "its row \"" and "\" needs ".
    static constexpr int kNamedChoices[] = {2036, 2078, 2089, 2095, 2109, 2713, 2921, 3112};
    static const std::string kRow = "its row \"";
    static const std::string kNeeds = "\" needs ";
    const bool named = std::any_of(std::begin(kNamedChoices), std::end(kNamedChoices), [&](int id) {
        return fault.find("combo " + std::to_string(id) + " ") != std::string::npos;
    });
    const std::size_t start = fault.find(kRow);
    const std::size_t end = start == std::string::npos ? start : fault.find(kNeeds, start + kRow.size());
    if (!named || end == std::string::npos) return false;
    // The texts of both languages' scripts, narrowed once so they can be compared with the fault's
    // text.
    static const std::set<std::string> package = [] {
        std::set<std::string> texts;
        for (const char* code : {"US", "GM"})
            for (const std::u16string& text : ScriptTexts(code)) texts.insert(Narrow(text));
        return texts;
    }();
    // A row that is one of the package's own texts is not excused.
    return package.count(fault.substr(start + kRow.size(), end - start - kRow.size())) == 0;
}

}  // namespace

std::vector<std::string> LayoutFaultsOf(HWND window, HWND page, int pageId, const std::vector<std::u16string>* bins)
{
    std::vector<test::LayoutFault> faults;
    // A property sheet has a tab control and a page window apart from the frame; anything else is
    // checked as one dialog.
    const bool sheet = GetDlgItem(window, IDD_PROPSHEET_TAB) != nullptr && page != nullptr && page != window;
    if (sheet) {
        faults = test::LayoutFaults(window);
        test::CheckTabStrip(window, faults);
        // The page's faults are marked as the page's, so they can be told apart from the frame's.
        for (test::LayoutFault& fault : test::LayoutFaults(page, pageId)) faults.push_back({"on its page: " + fault.text});
        if (bins != nullptr) test::CheckTrayNames(page, *bins, faults);
        // Every lock marker on the page must be seen whole inside the sheet's frame.
        for (HWND marker : test::LockMarkers(page)) test::CheckMarkerSeenWhole(window, page, marker, faults);
    } else {
        faults = test::LayoutFaults(window, pageId);
        // A lone dialog checks tray names only when it has a page id.
        if (pageId != 0 && bins != nullptr) test::CheckTrayNames(window, *bins, faults);
    }
    std::vector<std::string> out;
    for (test::LayoutFault& fault : faults)
        if (!IsPersonsNameTooLong(fault.text)) out.push_back(std::move(fault.text));
    return out;
}

}  // namespace vexl::fuzz::person

// ---- what the face says ---------------------------------------------------------------------

namespace vexl::fuzz::person {

namespace {

// The first lock item; the lock items follow one another as the bits of
// the two lock bytes the printer keeps (bit n of rdmLock000InfoBit, then the
// colour lock).
constexpr std::uint16_t kFirstLockItem = rdmLock000InfoBitDefault;
// The colour lock is the ninth item, so its bit is 8.
constexpr std::uint16_t kLastLockItem = rdmLock001InfoBitColor;
// Keeps the bit arithmetic of StoredLockOn true: the nine lock items follow one another.
static_assert(kLastLockItem - kFirstLockItem == 8);

// A lock, by its bit among the stored locks: the name the lock status
// dialog lists it by. Pages per sheet is listed for its kind lock alone.
struct LockName {
    // The lock's bit in the value StoredLocks builds.
    int bit;
    // The string table id of the name the lock status lists.
    int nameText;
};
constexpr LockName kLockNames[] = {{0, 12127}, {1, 12120}, {2, 12122}, {3, 12124},
                                   {5, 12125}, {6, 12121}, {7, 12123}, {8, 12126}};
// The string table id of the status's last line, which must be present for UntrueLockStatus to
// judge the status at all.
constexpr int kLocksInForceText = 12130;
// The paper source of the document sheet's pages.
constexpr int kPaperSourceChoice = 2007;

DriverContext* ContextOf(HWND window)
{
    // The window keeps the driver's context pointer in its dialog user data.
    auto* context = window != nullptr ? reinterpret_cast<DriverContext*>(GetWindowLongPtrW(window, DWLP_USER)) : nullptr;
    // A context without a store or a page table counts as none, so the callers can use both
    // without checking.
    return context != nullptr && context->store != nullptr && context->pageTable != nullptr ? context : nullptr;
}

PageDesc* PageOf(DriverContext* context, HWND window)
{
    // Finds the page entry by its window handle, or null when the page is not in the table.
    for (int i = 0; i < context->pageTable->count; ++i)
        if (context->pageTable->pages[i].window == static_cast<void*>(window)) return &context->pageTable->pages[i];
    return nullptr;
}

bool StoredLockOn(unsigned stored, std::uint16_t lockItem)
{
    // The bit of a lock item is its distance from the first lock item. For example,
    // rdmLock001InfoBitColor is bit 8.
    return ((stored >> (lockItem - kFirstLockItem)) & 1) != 0;
}

}  // namespace

const std::u16string& PackageText(int id, bool german)
{
    // Both tables are read from the scripts on first use.
    static const std::map<int, std::u16string> us = StringTable("US");
    static const std::map<int, std::u16string> gm = StringTable("GM");
    static const std::u16string none;
    const std::map<int, std::u16string>& table = german ? gm : us;
    const auto it = table.find(id);
    // An unknown id gives a reference to an empty text that lasts for the whole process.
    return it == table.end() ? none : it->second;
}

std::vector<std::uint8_t> SettingsOf(HWND window)
{
    DriverContext* context = ContextOf(window);
    if (context == nullptr) return {};
    // The store's bytes up to kPreviewAppFlagOffset; a window without a context gives none.
    return std::vector<std::uint8_t>(context->store->bytes, context->store->bytes + kPreviewAppFlagOffset);
}

std::vector<std::size_t> ChangedSettings(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                                         const std::vector<std::pair<std::size_t, std::size_t>>& skip)
{
    std::vector<std::size_t> changed;
    // Snapshots of different sizes are not compared, and give no changes.
    if (before.size() != after.size()) return changed;
    for (std::size_t at = 0; at < before.size(); ++at) {
        const bool skipped = std::any_of(skip.begin(), skip.end(), [&](const auto& range) {
            // Each skip range is a start and a length. For example, {10, 4} leaves out bytes 10 to
            // 13.
            return at >= range.first && at < range.first + range.second;
        });
        if (!skipped && before[at] != after[at]) changed.push_back(at);
    }
    return changed;
}

std::string SettingNames(const std::vector<std::size_t>& places)
{
    std::vector<std::string> names;
    // Looks at each item id of both runs and names every item whose bytes hold one of the changed
    // places; the names follow id order, not place order.
    for (const ItemIdRun& run : {kFirstItemRun, kSecondItemRun})
        for (std::uint32_t id = run.first; id <= run.last; ++id) {
            const SettingItemDescriptor* item = FindItem(nullptr, static_cast<std::uint16_t>(id));
            // Unknown ids and items of no length hold no bytes.
            if (item == nullptr || ItemLength(*item) == 0) continue;
            const bool changed = std::any_of(places.begin(), places.end(), [&](std::size_t at) {
                return at >= item->offset && at < item->offset + ItemLength(*item);
            });
            if (changed) names.push_back(Narrow(GetItemName(nullptr, item->id)));
        }
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    // If no item holds any changed place, the count of places is reported instead of names.
    return out.empty() ? std::to_string(places.size()) + " bytes of no setting" : out;
}

bool DeviceInformationApplied(HWND window)
{
    DriverContext* context = ContextOf(window);
    // The applied flag is a single byte of the store, which must be exactly 1.
    return context != nullptr && context->store->bytes[kDeviceInfoFlagOffset] == 1;
}

unsigned StoredLocks(HANDLE printer)
{
    unsigned locks = 0;
    const WCHAR* names[] = {u"rdmLock000InfoBit", u"rdmLock001InfoBit"};
    for (int i = 0; i < 2; ++i) {
        WCHAR name[32] = {};
        // Copied into a writable buffer, as GetPrinterDataW takes a non-const name.
        lstrcpynW(name, names[i], 32);
        BYTE byte = 0;
        DWORD type = 0;
        DWORD needed = 0;
        // Each value is read into one byte; a value that is missing, or too big for one byte, adds
        // nothing.
        if (GetPrinterDataW(printer, name, &type, &byte, 1, &needed) == ERROR_SUCCESS)
            locks |= i == 0 ? byte : (byte & 1u) << 8;
    }
    return locks;
}

std::vector<std::string> UntrueLockStatus(const std::u16string& status, unsigned stored, bool german)
{
    std::vector<std::u16string> lines;
    // The status is split at CRLF; `at` may reach the end, so a status ending in CRLF gives an
    // empty last line. For example, "A\r\nB" gives "A" and "B".
    for (std::size_t at = 0; at <= status.size();) {
        const std::size_t end = std::min(status.find(u"\r\n", at), status.size());
        lines.push_back(status.substr(at, end - at));
        at = end + 2;
    }
    std::vector<std::string> untrue;
    // Only a status whose last line is the locks-in-force text is judged; any other status gives
    // no faults.
    if (lines.empty() || lines.back() != PackageText(kLocksInForceText, german)) return untrue;
    for (const LockName& lock : kLockNames) {
        const std::u16string& name = PackageText(lock.nameText, german);
        // A lock is listed when one of the lines before the last is its name alone, or its name
        // followed by ": ".
        const bool listed = std::any_of(lines.begin(), lines.end() - 1, [&](const std::u16string& line) {
            return line == name || line.rfind(name + u": ", 0) == 0;
        });
        const bool kept = ((stored >> lock.bit) & 1) != 0;
        if (listed && !kept) untrue.push_back("it lists \"" + Narrow(name) + "\" in force, which the printer does not lock");
        if (!listed && kept) untrue.push_back("it leaves out \"" + Narrow(name) + "\", which the printer locks");
    }
    return untrue;
}

std::vector<std::string> UntrueLocksOnPage(HWND page, unsigned stored)
{
    std::vector<std::string> untrue;
    DriverContext* context = ContextOf(page);
    PageDesc* desc = context != nullptr ? PageOf(context, page) : nullptr;
    if (desc == nullptr) return untrue;
    const std::vector<HWND> markers = test::LockMarkers(page);
    for (int i = 0; i < desc->itemCount; ++i) {
        const PageItem& item = desc->items[i];
        const auto control = static_cast<HWND>(item.window);
        // Only items whose lockMessageId2 is one of the lock items, and whose control is shown,
        // are checked.
        if (item.lockMessageId2 < kFirstLockItem || item.lockMessageId2 > kLastLockItem || control == nullptr ||
            !Shown(control))
            continue;
        const bool kept = StoredLockOn(stored, item.lockMessageId2);
        const bool marked = std::any_of(markers.begin(), markers.end(), [&](HWND marker) {
            // A marker belongs to the page item whose address it keeps in its user data.
            return reinterpret_cast<const PageItem*>(GetWindowLongPtrW(marker, GWLP_USERDATA)) == &item;
        });
        if (kept && IsWindowEnabled(control))
            untrue.push_back(Describe(control) + " can be changed, yet the printer locks it");
        if (kept && !marked) untrue.push_back(Describe(control) + " shows no lock marker, yet the printer locks it");
        // A marker on an unlocked item is a fault only when the item carries no restriction
        // message.
        if (!kept && marked && item.restrictionMessageId == 0)
            untrue.push_back(Describe(control) + " is marked locked, yet the printer does not lock it");
    }
    return untrue;
}

namespace {

// A control that an option of the printer enables: where the printer has
// one of the values, the control is enabled. The memory that lets the
// printer collate offers Collate in the sort dialog.
struct EnabledByOption {
    int pageId;
    int controlId;
    // Read little-endian below.
    std::size_t setting;  // where the option's setting (a 32-bit value) lies in the store
    std::vector<std::uint32_t> values;
};
// The one rule in force: the memory values listed turn on control 2119 of page 1014.
const EnabledByOption kEnabledByOptions[] = {
    {1014, 2119, ItemStoreOffset(rdmPrinterMemory), {96, 128, 160, 192, 288, 384}},
};

}  // namespace

std::vector<std::string> OptionsNotEnabled(HWND surface, int pageId)
{
    std::vector<std::string> faults;
    DriverContext* context = ContextOf(surface);
    if (context == nullptr) return faults;
    for (const EnabledByOption& row : kEnabledByOptions) {
        const HWND control = GetDlgItem(surface, row.controlId);
        // Only rows for this page are checked; a control that is shown and enabled already agrees
        // with any value.
        if (row.pageId != pageId || control == nullptr || (Shown(control) && IsWindowEnabled(control))) continue;
        const std::uint8_t* at = context->store->bytes + row.setting;
        // Assembled little-endian. For example, the bytes 60 00 00 00 give 96, which is in the
        // list, so a greyed control is a fault.
        const std::uint32_t value = at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
        if (std::find(row.values.begin(), row.values.end(), value) != row.values.end())
            faults.push_back(Describe(control) + " is hidden or greyed, yet the printer's option (" +
                             std::to_string(value) + ") enables it");
    }
    return faults;
}

std::vector<std::string> PresetsNamedOtherwise(HWND surface)
{
    // The preset choices of the sheet's pages and of the Change sub-sheet;
    // the manager's list is a list of its own.
    static constexpr int kNamingChoices[] = {2001, 2036, 2078, 2095, 2109, 2713, 2921, 3112};
    // The settings name preset n as option 119 + n, none as 118.
    constexpr std::uint32_t kFirstPresetOption = 119;
    constexpr std::uint32_t kPresetRows = 16;
    std::vector<std::string> faults;
    DriverContext* context = ContextOf(surface);
    if (context == nullptr) return faults;
    const std::uint32_t option = GetItemOption(context, rdmPresetNo);
    // Options 119 to 134 name presets 0 to 15. An option below 119 wraps around as unsigned and
    // falls outside, so 118 gives -1 (no preset), while 121 gives preset 2.
    const int held = option - kFirstPresetOption < kPresetRows ? static_cast<int>(option - kFirstPresetOption) : -1;
    for (const int id : kNamingChoices) {
        const HWND choice = GetDlgItem(surface, id);
        if (choice == nullptr || !Shown(choice)) continue;
        const bool combo = KindOf(choice) == ControlKind::Combo;
        // The chosen row is compared directly with the preset number, so row n must be preset n
        // and no selection (-1) must be no preset.
        const int shown = static_cast<int>(SendMessageW(choice, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
        if (shown != held)
            faults.push_back(Describe(choice) + " names row " + std::to_string(shown) + ", yet the settings are of " +
                             (held < 0 ? std::string("no preset") : "preset " + std::to_string(held)));
    }
    return faults;
}

std::vector<std::string> TraysNotOffered(HWND page, const std::vector<std::u16string>& bins)
{
    std::vector<std::string> missing;
    const HWND source = GetDlgItem(page, kPaperSourceChoice);
    if (source == nullptr || !Shown(source) || KindOf(source) != ControlKind::Combo) return missing;
    std::vector<std::u16string> rows;
    const int count = static_cast<int>(SendMessageW(source, CB_GETCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        // Length plus one, for the terminator each row is copied with.
        std::vector<WCHAR> text(static_cast<std::size_t>(SendMessageW(source, CB_GETLBTEXTLEN, row, 0)) + 1, 0);
        SendMessageW(source, CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(text.data()));
        rows.emplace_back(text.data());
    }
    for (const std::u16string& bin : bins)
        if (std::find(rows.begin(), rows.end(), bin) == rows.end())
            missing.push_back(Describe(source) + " does not offer \"" + Narrow(bin) + "\", which the printer has");
    return missing;
}

}  // namespace vexl::fuzz::person
