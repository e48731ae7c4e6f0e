// The rules the person explorer holds the driver's face to, and the road
// that is printed when one breaks.
//
//  1. Nothing crashes, hangs, leaks or trips a sanitizer; every modal loop
//     ends with its owner.
//  2. A bound control shows what its setting holds: looked at again after
//     its page was left and shown again, every control without the focus
//     shows what it showed (its page is drawn anew from the settings then).
//  3. What a person typed is kept as typed or refused: when the focus
//     leaves the edit, its text is the text typed (a number as its format
//     shows it), or a message said why not; a dialog or sheet whose edit
//     was refused at OK or Enter is still open.
//  4. OK hands back what was shown: the DEVMODE a sheet's OK handed back (or
//     the device settings it stored), opened in a new sheet, shows the page
//     in front at OK as it was then, and every other page of the sheet as
//     the person last saw it, when no setting changed since it was left;
//     the control with the focus included.
//  5. Cancel keeps: a dialog ended by Cancel, Esc or its close box leaves
//     the page under it as it was before it opened, and a dialog opened by
//     a button leaves the settings too; a sheet's Cancel leaves every stored
//     file as it was when the sheet came up, or, after a dialog's OK or the
//     sheet's Apply stored at once, as it was when the person was back on
//     the sheet. Nothing is stored by a step that ends no dialog by OK (a
//     refused OK stores nothing), but in the dialogs that store as they
//     are used.
//  6. What is handed back prints as it reads: the job printed with a
//     handed-back DEVMODE decodes cleanly, a print type that holds a
//     job back for an ID or a password carries them, and a choice the
//     choice census counts is in the job: a DEVMODE that holds such a
//     choice otherwise than the printer's own prints another job.
//  7. A preset named is the preset held: choosing again the preset a preset
//     choice shows changes nothing the page shows.
//  8. The page looks right in every state reached: the layout check holds
//     on the page or dialog in front after every step.
//  9. The face says what is true: a message that says something was done
//     comes when it is done (the printer's information applied, the stored
//     presets refreshed, the settings changed for the print type); the lock
//     status says in force only the locks the printer keeps; a page of the
//     document sheet holds every lock the printer keeps (its control greyed
//     and marked) and marks no other; the paper source offers every tray
//     the printer has, and what its memory enables is enabled.
#pragma once

#include "platform/devmode.h"
#include "platform/windows.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vexl::fuzz::person {

// ---- the road ------------------------------------------------------------------------

// The person's steps in words, for the report of a broken rule.
class Road {
public:
    void Start(std::string machine);
    void Step(std::string words);
    // A message box the person answered, under the step that brought it.
    void Box(std::string words);
    std::string Words() const;
    std::size_t steps() const { return steps_; }

private:
    std::vector<std::string> lines_;
    std::size_t steps_ = 0;
};

Road& TheRoad();

// A broken rule: its report with the road, and the end of the process.
// While a fault is being mended, a long run may pass over its finding: a
// finding whose report holds one of the texts of PERSON_TASKS_KNOWN
// (separated by "|") is counted on one line and the road goes on.
void Broken(int rule, const std::string& what);
// A broken rule the road cannot go on from (a crash, a hang, a window that
// will not close), known or not.
[[noreturn]] void Stop(int rule, const std::string& what);

// ---- what a person sees ------------------------------------------------------------

std::string Narrow(const std::u16string& text);
std::u16string ClassOf(HWND window);  // lower case
std::u16string TextOf(HWND window);

enum class ControlKind { None, Push, Check, Radio, Combo, List, Edit, Bar, Trackbar, ListView };
ControlKind KindOf(HWND window);
// What a person reads as the control's name: its own text, or the label
// standing before it.
std::u16string LabelOf(HWND control);
// "combo 2017 "Paper size:"".
std::string Describe(HWND control);

// The controls of a page or dialog a person can act on: visible and
// enabled, not part of another control, in the window's order.
std::vector<HWND> ReachableControls(HWND surface);

// What a control shows of its setting.
struct ShownControl {
    int id = 0;
    ControlKind kind = ControlKind::None;
    std::string name;    // Describe()
    std::u16string text;  // an edit's text, a choice's chosen row
    int state = 0;        // a button's check state, a choice's chosen row
    bool focused = false;
};
using ShownPage = std::vector<ShownControl>;

// The bound controls a page shows (check boxes, radios, choices, edits).
ShownPage LookAt(HWND surface);
// The row each record list of a page has in view (its id, the selected
// row): which record the controls beside it show, not a setting.
std::vector<std::pair<int, int>> RowsInView(HWND surface);

// Whether an edit shows the text a person typed: the same text, or the
// same number as the edit's format writes it.
bool SameTyped(const std::u16string& typed, const std::u16string& shown);
// A text edit that does not keep spaces drops the blanks around a text
// when the focus leaves it and shows what it kept at once; a text of blanks
// alone is refused with a message.
bool BlanksAroundRemoved(const std::u16string& typed, const std::u16string& shown);
// A file dialog completes a file name typed without an extension with the
// extension of the file type it lists, and shows it in its name edit.
bool ExtensionCompleted(const std::u16string& typed, const std::u16string& shown);
// A file dialog's name that names no file: nothing, or a pattern of names.
bool NamesNoFile(const std::u16string& name);

// What differs between two looks at the same page; ids in `skip` are left
// out, and so are the controls with the focus in the second look unless
// `focusedToo` (a page opened anew holds the focus on a control that shows
// its setting as any other does); an edit with the focus in the first has
// lost no more than the blanks around its text.
std::vector<std::string> Differences(const ShownPage& before, const ShownPage& after, const std::vector<int>& skip = {},
                                     bool focusedToo = false);

// ---- the files a sheet may store -------------------------------------------------------

// Every file of the machine's drive as path -> bytes, but the spooled jobs
// and the libraries.
using StoredFiles = std::map<std::string, std::string>;
StoredFiles ReadStoredFiles();
std::vector<std::string> ChangedFiles(const StoredFiles& before, const StoredFiles& after);

// ---- the job ----------------------------------------------------------------------------

// What the job of a DEVMODE lacks: for each public field the DEVMODE names
// whose value has a job command in the package's description, that
// command, as the decoded job's listing would show it.
std::vector<std::string> MissingJobCommands(const DEVMODEW& devmode, const std::string& listing);
// The choices of the document sheet's census (its controls' settings, but
// those the census tables as not the printer's matter) that the DEVMODE
// holds otherwise than `unchanged`: each of them
// changes the job, so a job that equals the unchanged DEVMODE's lacks them.
std::vector<std::string> ChoicesMadeIn(const std::vector<std::uint8_t>& devmode,
                                       const std::vector<std::uint8_t>& unchanged);

// ---- the language -------------------------------------------------------------------------

// The texts the window and its visible controls show (its caption, labels,
// buttons and the rows of its choices) that are the package's texts of the
// other language only: a German machine shows no English text of the
// package, a US one no German.
std::vector<std::string> ForeignTexts(HWND window, bool german);

// ---- the layout -------------------------------------------------------------------------

// The layout check's faults of the sheet (its tabs, its own controls and
// the page it shows) or of the dialog in front; page id 0: not a page of
// the driver. The trays a page names are held to the bins given (none: not
// held, as on the device sheet, where the person installs them).
std::vector<std::string> LayoutFaultsOf(HWND window, HWND page, int pageId, const std::vector<std::u16string>* bins);

// ---- what the face says -------------------------------------------------------------------

// A text of the package's string table in the machine's language (empty
// when the table has none of that number).
const std::u16string& PackageText(int id, bool german);

// The settings a page or dialog of the driver holds: its context's store up
// to the run-time flags; empty for another window.
std::vector<std::uint8_t> SettingsOf(HWND window);
// The places where two looks at the settings differ, but in the ranges
// (offset, bytes) skipped.
std::vector<std::size_t> ChangedSettings(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                                         const std::vector<std::pair<std::size_t, std::size_t>>& skip);
// The names of the settings the places of the store belong to.
std::string SettingNames(const std::vector<std::size_t>& places);
// Whether the settings of the window's context carry the printer's
// device information.
bool DeviceInformationApplied(HWND window);

// The locks the printer keeps: bit n of its first lock byte as bit n, the
// colour lock as bit 8.
unsigned StoredLocks(HANDLE printer);
// What a lock status text that says the locks are in force lists
// otherwise than the printer keeps them.
std::vector<std::string> UntrueLockStatus(const std::u16string& status, unsigned stored, bool german);
// A document sheet's page against the locks the printer keeps: a locked
// control that can be changed or shows no marker, a control marked locked
// that the printer does not lock.
std::vector<std::string> UntrueLocksOnPage(HWND page, unsigned stored);
// The controls of a page or dialog that an option the printer has (its
// memory) enables, hidden or greyed.
std::vector<std::string> OptionsNotEnabled(HWND surface, int pageId);
// The trays the printer has that the paper source of a page does not offer.
std::vector<std::string> TraysNotOffered(HWND page, const std::vector<std::u16string>& bins);
// The preset choices of a page that name another preset than the one the
// settings are of (or a preset, when they are of none).
std::vector<std::string> PresetsNamedOtherwise(HWND surface);

}  // namespace vexl::fuzz::person
