// The person explorer: an input read as a person's road through the
// driver's face, played through the UI driver on a printer added with
// AddPrinterW, the rules of person_rules.h checked after every step.
//
// The input: a first byte for the machine (bit 0: German, bit 1: a user of
// a terminal server, bit 2: a printer that answers the status library),
// then actions. With no sheet open an action opens one
// or prints; with a sheet or dialog in front it acts there. An action is a
// byte whose low bits name it (below) and whose high bit says that the
// control it acts on is named by its id (two bytes, little-endian) rather
// than by its place among those it could be (one byte). A message box is
// answered by the next byte when that is an answer (0xA0 and an Answer),
// else by Enter. At the end of the input every dialog and sheet still open
// is cancelled.
#pragma once

#include "fuzz_support.h"
#include "person_machine.h"
#include "person_rules.h"
#include "platform/ui_driver.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexl::fuzz::person {

// The actions with no sheet open (the action byte modulo their count).
enum class Opening : std::uint8_t {
    DocumentSheet = 0,         // on the printer's own DEVMODE
    HandedBackSheet = 1,       // on the DEVMODE the last sheet handed back
    ApplicationSheet = 2,      // on an application's DEVMODE: orientation, paper, copies bytes follow
    DeviceSheet = 3,
    Print = 4,                 // the DEVMODE handed back last (or the printer's own)
    Count = 5,
};

// The actions on the sheet or dialog in front (the low three bits).
enum class Act : std::uint8_t {
    Tab = 0,      // index byte
    Click = 1,    // a button, check box or radio
    Choose = 2,   // a combo, list or list view; row byte, way byte (kChoice...)
    Type = 3,     // an edit; text byte (kTexts, bit 7: added to the text), a literal's length and units
    Key = 4,      // key byte (kKeys)
    Close = 5,    // way byte (kCloses)
    Look = 6,     // the sheet's next page and back
    Adjust = 7,   // a scroll bar or slider; code byte
};
inline constexpr std::uint8_t kById = 0x80;
// The way a row is chosen: by the mouse on the row (none of these), by an
// arrow key down or up, on the row's mark (a check list's box), or the row
// whose text starts with a literal that follows (its length, its units).
inline constexpr std::uint8_t kChoiceByKeyboard = 1;
inline constexpr std::uint8_t kChoiceUp = 2;
inline constexpr std::uint8_t kChoiceAtMark = 4;
inline constexpr std::uint8_t kChoiceByText = 8;

// The texts a person types (the text byte below kLiteralText picks one).
extern const std::vector<std::u16string> kTexts;
inline constexpr std::uint8_t kLiteralText = 0x7F;

enum class Key : std::uint8_t { Tab, ShiftTab, Enter, Escape, Up, Down, Left, Right, Space, Home, End, Back, Count };
enum class Closing : std::uint8_t { Ok, Cancel, Apply, Enter, Escape, CloseBox, Count };
enum class Answer : std::uint8_t { Ok, Cancel, Yes, No, Enter, Escape, CloseBox, Count };
inline constexpr std::uint8_t kAnswerMark = 0xA0;

class Explorer {
public:
    Explorer(const std::uint8_t* data, std::size_t size);
    void Run();

private:
    struct Front {
        HWND window = nullptr;   // the sheet frame or the dialog
        HWND surface = nullptr;  // the page shown, or the dialog
        int pageId = 0;
        bool sheet = false;
        std::string name;        // as the road names it
    };
    // What a person typed into an edit that still has the focus.
    struct Typed {
        HWND edit = nullptr;
        HWND window = nullptr;
        std::u16string text;
        std::string name;
        std::size_t boxes = 0;  // message boxes before it was typed
        HWND page = nullptr;    // the edit's parent: the page or the dialog
    };
    // What a page of the sheet showed: the page in front when its sheet's
    // OK was pressed, or a page as the person last saw it.
    struct ShownAtOk {
        int tab = 0;
        int pageId = 0;
        ShownPage shown;
        std::vector<std::pair<int, int>> rowsInView;
    };
    // A page the person left: what it showed last, and the settings once it
    // was left (a page whose settings changed since may show otherwise).
    struct LeftPage {
        ShownAtOk look;
        std::vector<std::uint8_t> settings;
        bool left = false;
    };

    // With no sheet open.
    void Open(std::uint8_t action);
    void RunDocumentSheet(std::vector<std::uint8_t> in, const std::string& words);
    void RunDeviceSheet();
    void PrintHandedBack();
    std::vector<std::uint8_t> PrinterDevmode();
    std::vector<std::uint8_t> ApplicationDevmode();

    // A sheet the person opens, and one the check opens.
    void StartSheet();
    void StartCheckSheet();
    // The step of a waiting loop: one action on the window in front.
    void Step();
    std::optional<Front> FrontWindow() const;
    void Perform(const Front& front);
    void EndFront(const Front& front);
    // What an action names, read before the window is looked at, so that
    // an action on a control that is not there still takes its bytes.
    struct PickSpec {
        bool byId = false;
        int value = 0;
    };
    struct ChoiceSpec {
        std::uint8_t row = 0;
        std::uint8_t way = 0;
        std::u16string text;
    };
    struct TypedSpec {
        bool adding = false;
        std::u16string text;
    };
    PickSpec ReadPick(std::uint8_t action);
    ChoiceSpec ReadChoice();
    TypedSpec ReadTyped();
    std::u16string ReadLiteral();
    HWND Resolve(const Front& front, const PickSpec& pick, std::vector<ControlKind> kinds) const;
    void ClickTab(const Front& front, int index);
    void ClickControl(const Front& front, HWND control);
    void Choose(const Front& front, HWND control, const ChoiceSpec& choice);
    void TypeInto(const Front& front, HWND edit, const TypedSpec& typed);
    void PressKey(Key key);
    void CloseBy(const Front& front, Closing way);
    // The person ends the window in front by OK or Enter, or by Cancel, Esc
    // or its close box (whether it ends is the window's to say).
    void NoteEnding(const Front& front, bool cancel);
    void LookAway(const Front& front);
    void Adjust(HWND control, std::uint8_t code);
    int AnswerBox(const windows::MessageBoxRecord& box);
    void AdvanceToTimers();

    // The rules.
    void CheckAfterStep();
    void CheckTyped();
    bool FocusLeavesTyped(HWND control);
    void CheckAfterDialog(const Front& front, const ShownPage& before, const std::vector<std::uint8_t>* settingsBefore,
                          std::size_t dialogsBefore, bool chosen);
    void CheckClaim(const windows::MessageBoxRecord& box);
    void CheckChangedForPrintType(const Front& front, const std::vector<std::uint8_t>& before);
    void CheckLocksAndTrays(const Front& front);
    void VerifyShownAtOk(const Front& front);
    void VerifyPage(const Front& front, const ShownAtOk& shown);
    void NoteSheetPage(const Front& front);
    ShownAtOk LookAtSheetPage(const Front& front) const;
    void ClickRowInView(HWND list, int row);

    InputReader input_;
    windows::UiDriver ui_;
    HANDLE printer_ = nullptr;
    std::u16string printerName_ = kAddedPrinter;
    bool german_ = false;
    bool answering_ = false;  // the printer answers with its trays, options and memory
    std::vector<std::uint8_t> handedBack_;
    std::size_t loopSteps_ = 0;
    int endAttempts_ = 0;
    std::size_t stepBoxes_ = 0;  // the message boxes before the step in hand
    HWND endingWindow_ = nullptr;

    // What the rules follow.
    std::optional<Typed> typed_;
    std::optional<std::uint8_t> pendingAnswer_;  // an answer read before its box came up
    std::optional<ShownAtOk> shownAtOk_;
    std::vector<ShownAtOk> leftAtOk_;         // the other pages held at OK
    std::map<int, LeftPage> leftPages_;       // the sheet's pages the person saw, by page id
    int pageInFront_ = 0;
    bool deviceSheet_ = false;      // the device sheet is open, or its check
    std::vector<std::u16string> bins_;  // the trays the printer offers while a document sheet is open
    bool verifying_ = false;        // a sheet opened to look at what OK handed back
    bool verified_ = false;
    // The dialogs that came up, and how each one ended (by its window).
    std::size_t dialogsOpened_ = 0;
    std::vector<HWND> seenWindows_;
    HWND outerSheet_ = nullptr;
    std::vector<std::pair<HWND, bool>> cancelled_;  // a dialog and whether Cancel, Esc or its close box ended it
    StoredFiles storedAtOpening_;   // the machine's files when the sheet came up
    StoredFiles storedBeforeSheet_;  // the machine's files before the person opened the sheet
    bool changedForPrintType_ = false;  // a message of this action said the settings were changed
    bool storedAtOnce_ = false;     // a dialog's OK or the sheet's Apply stored since the person was last on the sheet
    std::size_t storesAtOnce_ = 0;  // the times a dialog stored at once, in this input
};

}  // namespace vexl::fuzz::person
