/*
 * Routes the window messages of the job-option sheet pages and their modal dialogs to one handler
 * per page, and answers the module's command and event hooks. HandleJobOptionPageMessage picks the
 * handler by page ID. On the OK and apply paths a return of 1 keeps the dialog or sheet open, and
 * 0 lets the default processing go on. Handlers share state through the context: setting items,
 * the UI flags, the scratch text buffer and the page engine's accepted result. The UI flags are
 * raised as the person edits a password or the network key, and are checked and cleared later at
 * OK or apply. Secrets are confirmed by opening a retyping dialog, comparing the two texts and
 * then emptying the retyped copy. The version dialogs put the model's dummy version into the
 * settings while they are open and put the real one back when they close.
 */
#include "ui/features/module_job_options.h"

#include "common/core/admin_locks.h"
#include "common/core/appservices.h"
#include "common/core/charsets.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/paper_values.h"
#include "common/core/printer_facts.h"
#include "common/core/store.h"
#include "common/core/textconv.h"
#include "common/storage/bidi_config.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/job_control.h"
#include "common/storage/module_job_options.h"
#include "common/storage/persistence.h"
#include "common/storage/resources.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/property_sheets.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/windows.h"
#include "ui/base/job_info.h"
#include "ui/features/module_summary.h"
#include "ui/pages/button_controls.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/control_subclass.h"
#include "ui/pages/edit_controls.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/page_fixups.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/pages/value_change.h"
#include "ui/services/constraint_nodes.h"
#include "ui/services/controls.h"
#include "ui/services/device_info.h"
#include "ui/services/option_values.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace vexl::ui {
namespace {

// ---- pages and controls ------------------------------------------------------------------

constexpr std::uint16_t kPagePreset = 1001;
constexpr std::uint16_t kPageBasic = 1002;
constexpr std::uint16_t kPageFinish = 1004;
constexpr std::uint16_t kPageInit = 1010;
constexpr std::uint16_t kPagePrintPost = 1015;
constexpr std::uint16_t kPagePrintType = 1019;
constexpr std::uint16_t kPageVersion = 1025;
constexpr std::uint16_t kPageUserCodeInput = 1027;
constexpr std::uint16_t kPageUserCodeConfirmation = 1028;
constexpr std::uint16_t kPageHiddenFunctions = 1065;
// Opened with LaunchSubDialog by the print-method dialog's OK, so that the method's password is
// typed a second time.
constexpr std::uint16_t kPagePasswordInput = 4005;
constexpr std::uint16_t kPageAdvanced = 4019;
// Opened by the authentication dialog's OK to take the authentication password a second time; 4021
// is opened by the advanced page's apply to take the network key again.
constexpr std::uint16_t kPageAuthPasswordInput = 4020;
constexpr std::uint16_t kPageNetworkKeyInput = 4021;
constexpr std::uint16_t kPageAuthentication = 4022;
constexpr std::uint16_t kPageVersion2 = 4027;
// Opened by the hidden-functions dialog's OK when the third of its switches that this module reads
// is on.
constexpr std::uint16_t kPageDiskLimit = 4029;
constexpr std::uint16_t kPageIntermediateFiles = 4015;

// The hidden-function spot of a page was double-clicked ({page, item}).
constexpr std::uint32_t kEventHiddenFunction = 14;

// The dialogs this module opens are modal dialogs of the sheet group 4.
constexpr std::uint32_t kModalDialogGroup = 4;

// Used to find the OK button's page item, whose value is applied before any check runs, so that a
// refusal from the page engine comes first.
constexpr std::uint16_t kControlOk = IDOK;
constexpr std::uint16_t kControlUserId = 2241;
// These four password edits are what PrintMethodPasswordControl returns; a change in any of them
// raises the unconfirmed-password flag.
constexpr std::uint16_t kControlJobPassword = 2245;
constexpr std::uint16_t kControlStoredPassword = 2533;
constexpr std::uint16_t kControlSavePassword = 3060;
constexpr std::uint16_t kControlPrintAndSavePassword = 3108;
constexpr std::uint16_t kControlOwnerName = 2423;
constexpr std::uint16_t kControlDocumentName = 2532;
// The job-merge name edit: its text is checked against forbidden characters and an existing file,
// and it is read with 65 characters where the other name edits use 17.
constexpr std::uint16_t kControlMergeFileName = 2243;
constexpr std::uint16_t kControlHoldName = 3058;
constexpr std::uint16_t kControlSaveName = 3059;
constexpr std::uint16_t kControlPrintAndSaveName = 3107;
constexpr std::uint16_t kControlRetypedPassword = 2527;
constexpr std::uint16_t kControlNetworkKey = 2988;
constexpr std::uint16_t kControlAuthUserName = 3003;
constexpr std::uint16_t kControlAuthPassword = 3006;
constexpr std::uint16_t kControlDiskLimit = 3110;
constexpr std::uint16_t kControlVersionStatusList = 3086;
constexpr std::uint16_t kControlVersionText = 2361;
// The longest text of a version dialog's control the version goes into.
constexpr int kItemTextChars = 1025;

constexpr std::uint16_t kControlFinishDefault = 2107;
constexpr std::uint16_t kControlStapleType = 2100;
constexpr std::uint16_t kControlPunchType = 2102;

// Clicking this starts a device query with a progress window and then reads the job-control
// values, the same pair of calls the device-query command makes.
constexpr std::uint16_t kControlVersionButton = 2112;
constexpr std::uint16_t kControlPrintArea = 2152;
constexpr std::uint16_t kControlOptionGroup = 2159;
constexpr std::uint16_t kControlOptionButton = 2160;
constexpr std::uint16_t kControlUserCodeButton = 2570;
constexpr std::uint16_t kControlA4Fit = 2877;
constexpr std::uint16_t kControlMultiTrayLabel = 2411;
constexpr std::uint16_t kControlMultiTraySpot = 2540;
// The tray labels of page 1010, in the order they are painted.
constexpr std::uint16_t kInitTrayLabels[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};
// Compared with the model record's machine family; only models of this family get the multi-tray
// label moved.
constexpr std::uint8_t kFamilyMovedMultiTray = 140;

// The combos of the preset and basic pages whose change refreshes the page.
constexpr std::uint16_t kRefreshingCombos[] = {2007, 2017, 2023, 2053, 2070};
// The print type combos of the preset and basic pages.
constexpr std::uint16_t kPrintTypeCombos[] = {2032, 2041};

// The tray-name edits of page 1015: 2193 + 2k for trays k + 1 = 1 to 9.
constexpr std::uint16_t kFirstTrayNameEdit = 2193;
// With 9 edits the last one is 2193 + 2 × 8 = 2209; any ID past that, or an odd step, is not a
// tray-name edit.
constexpr std::uint16_t kTrayNameEdits = 9;

// ---- strings -------------------------------------------------------------------------------

constexpr std::uint16_t kStringPasswordsDiffer = 10034;
constexpr std::uint16_t kStringMergeFileExists = 10050;
constexpr std::uint16_t kStringMergeNameInvalid = 10051;
constexpr std::uint16_t kStringPrintAreaRestart = 10056;
// A region fits the documents of the other standard paper to its own: a
// metric region Letter documents to A4, an inch region A4 documents to Letter.
constexpr std::uint16_t kStringLetterToA4 = 10100;
constexpr std::uint16_t kStringA4ToLetter = 10101;
constexpr std::uint16_t kStringAuthPasswordsDiffer = 12013;
constexpr std::uint16_t kStringNetworkKeysDiffer = 12014;

// Message strings after which page 1019 moves the focus to the user ID; any
// other moves it to the emptied password.
constexpr std::uint16_t kUserIdMessages[] = {10003, 10004, 12025, 12026, 12031};
constexpr std::uint16_t kAuthUserNameMessage = 12015;
constexpr std::uint16_t kAuthPasswordMessage = 12016;

// ---- the settings INI and the model INI ------------------------------------------------------

constexpr WCHAR kMergePathKey[] = u"DrvDefJobMergePath";
// The default folder begins with the Windows-directory macro, which ExpandJobMergeFolder replaces
// before a file path is built.
constexpr WCHAR kMergePathDefault[] = u"<OS>\\Temp\\Rmp";
constexpr WCHAR kMergeExtensionKey[] = u"DrvDefJobMergeFileExt";
constexpr WCHAR kMergeExtensionDefault[] = u"rmp";
constexpr int kMergePathChars = 261;
constexpr int kMergeExtensionChars = 261;
// Both macros are only looked for at the start of the folder value; "<OSDRIVE>" does not start
// with "<OS>" because its fourth character is 'D', so at most one of them matches.
constexpr std::u16string_view kWindowsMacro = u"<OS>";
constexpr std::u16string_view kWindowsDriveMacro = u"<OSDRIVE>";
// Characters a job-merge file name must not hold.
constexpr std::u16string_view kMergeNameForbidden = u"\\/:;,*?<>|\"";

constexpr WCHAR kModelCommonSection[] = u"common";
constexpr WCHAR kDummyVersionKey[] = u"DummyVersion";
constexpr int kVersionChars = 9;

// ---- printer data of the hidden-function and disk-limit dialogs ------------------------------

constexpr WCHAR kRmfSaveValue[] = u"RMFSave";
constexpr WCHAR kRdfSaveValue[] = u"RDFSave";
constexpr WCHAR kDiskLimitValue[] = u"DiskLimit";
// The disk-space value that means nothing has been entered; the disk-limit dialog's OK is refused
// while the setting holds it.
constexpr std::uint32_t kDiskSpaceNotEntered = 0xFFFFFFFF;

// ---- texts read from settings ----------------------------------------------------------------

constexpr int kPrintPasswordChars = 9;     // 8 characters
constexpr int kRetypedTextChars = 257;     // more than any confirmed text, so that a longer retyping differs
constexpr int kJobNameChars = 17;          // 16 characters
constexpr int kMergeNameChars = 65;        // 64 characters
constexpr int kAuthPasswordChars = 193;    // 192 characters
constexpr int kNetworkKeyChars = 33;       // 32 characters
constexpr int kLabelChars = 1025;

// What a print type needs before its job can print: the user ID the
// printer files the job under, the password that releases it; each with
// the message that asks for it (0: not needed).
struct PrintTypeNeeds {
    // The print method number, as PrintMethod reads it.
    std::uint32_t method;
    std::uint16_t userIdMessage;
    std::uint16_t passwordMessage;
};
// Only methods 1 and 2 have a row. NeedsOf gives null for every other method, so those need no
// details and never reopen the print-method dialog after a cancel.
constexpr PrintTypeNeeds kPrintTypeNeeds[] = {
    {1, 10004, 10005},  // locked print
    {2, 10003, 0},      // proof print
};

// The text controls whose text decides the character set, per print method.
struct MethodTexts {
    std::uint32_t method;
    std::uint16_t controls[2];
};

// A second control of 0 marks a row with one text control; SetCharsetOfMethodTexts skips it.
constexpr MethodTexts kMethodTexts[] = {
    {3, {kControlOwnerName, kControlDocumentName}},
    {5, {kControlMergeFileName, 0}},
    {8, {kControlHoldName, 0}},
    {9, {kControlSaveName, 0}},
    {10, {kControlPrintAndSaveName, 0}},
};
constexpr std::uint32_t kMethodJobMerge = 5;

// ---- small helpers ---------------------------------------------------------------------------

HWND WindowOf(const PageDesc* page)
{
    // A null page, or a page whose dialog is not open, gives a null window, and every helper built
    // on this does nothing for it.
    return page != nullptr ? static_cast<HWND>(page->window) : nullptr;
}

HWND ControlWindow(const PageDesc* page, std::uint16_t controlId)
{
    HWND window = WindowOf(page);
    // Null unless the page is open and the dialog has a child with this ID.
    return window != nullptr ? GetDlgItem(window, controlId) : nullptr;
}

std::uint16_t NotifyCode(WPARAM wParam)
{
    // In WM_COMMAND the high word of wParam carries the notification code and the low word the
    // control ID.
    return HIWORD(static_cast<DWORD>(wParam));
}

bool IsCommandOf(std::uint32_t message, WPARAM wParam, std::uint16_t controlId)
{
    return message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == controlId;
}

std::uint32_t PrintMethod(DriverContext* context)
{
    // Only the low byte is the method: a value of 0x0105 gives method 5.
    return GetItemValue(context, rdmPrnMethod) & 0xFF;
}

bool IsClassOn(DriverContext* context, std::uint16_t classId)
{
    // Any nonzero answer counts as on.
    return IsFeatureClassOn(context, classId, 0) != FALSE;
}

// The message of the hook: its string loaded with completion into the
// scratch text buffer, owned by the page, captioned with the printer name.
int ShowPageWarning(DriverContext* context, HWND owner, std::uint16_t stringId)
{
    // The text goes into the shared scratch buffer, so any text a caller still needs must be
    // copied out of that buffer before this call.
    WCHAR* text = context->workArea->scratchText;
    LoadUiString(context, stringId, text, static_cast<int>(std::size(context->workArea->scratchText)), TRUE);
    return MessageBoxW(owner, text, GetPrinterSectionName(context), MB_ICONWARNING | MB_OK);
}

void FocusControl(PageDesc* page, std::uint16_t controlId)
{
    if (HWND control = ControlWindow(page, controlId)) SetFocus(control);
}

// The secret's setting is emptied, its edit shows it empty (whatever was
// typed into it) and takes the focus.
void EmptyAndFocus(DriverContext* context, PageDesc* page, std::uint16_t controlId)
{
    // The setting is emptied before the edit is refreshed from it, so the edit shows the stored
    // empty value and not what was typed.
    SetControlItemText(context, controlId, u"");
    ShowStoredEditText(context, page, controlId);
    FocusControl(page, controlId);
}

void SetItemText(DriverContext* context, std::uint16_t id, const WCHAR* text)
{
    // An ID with no setting item writes nothing.
    if (SettingItemDescriptor* item = FindItem(context, id)) SetItemString(context, item, text);
}

std::u16string ItemText(DriverContext* context, std::uint16_t id, int chars)
{
    // The buffer holds chars characters. A missing item or a failed read gives an empty string;
    // otherwise the text is cut at its first null.
    std::u16string text(static_cast<std::size_t>(chars), u'\0');
    SettingItemDescriptor* item = FindItem(context, id);
    if (item == nullptr || GetItemString(context, item, text.data(), text.size()) == nullptr) return {};
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

std::u16string ControlText(DriverContext* context, std::uint16_t controlId, int chars)
{
    std::u16string text(static_cast<std::size_t>(chars), u'\0');
    const int length = GetControlItemText(context, controlId, text.data(), chars);
    // The control's reported length is held to 0 through chars - 1: with chars 9, a length of 12
    // gives 8 characters, and a negative length gives an empty text.
    text.resize(static_cast<std::size_t>(std::clamp(length, 0, chars - 1)));
    return text;
}

// The sheet (the page's parent) marks its current page changed. A page of a
// modal dialog has no sheet above it; its owner takes the messages as any
// window does.
void MarkSheetChanged(PageDesc* page)
{
    HWND window = WindowOf(page);
    if (window == nullptr) return;
    HWND sheet = GetParent(window);
    if (sheet == nullptr) return;
    // The change is reported for the page the sheet shows, which can be another page than the one
    // whose dialog raised the event.
    const auto current = static_cast<WPARAM>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    SendMessageW(sheet, PSM_CHANGED, current, 0);
}

void MarkPageChanged(PageDesc* page)
{
    HWND window = WindowOf(page);
    // Unlike MarkSheetChanged, this reports the page's own window as changed.
    if (window != nullptr && GetParent(window) != nullptr)
        SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
}

void WritePrinterDword(DriverContext* context, const WCHAR* name, std::uint32_t value)
{
    // Stored as a 4-byte REG_DWORD under the given value name.
    WritePrinterDataTyped(context->printer, &value, sizeof value, REG_DWORD, name, context);
}

// A switch writes its value, or deletes it when it is off.
void WriteSwitchValue(DriverContext* context, const WCHAR* name, std::uint32_t value)
{
    if (value != 0) {
        WritePrinterDword(context, name, value);
        return;
    }
    // DeletePrinterDataW takes a non-const name, so it gets a writable copy. Names longer than 31
    // characters are cut to 31.
    WCHAR valueName[32] = {};
    lstrcpynW(valueName, name, 32);
    DeletePrinterDataW(context->printer, valueName);
}

// ---- the refused change: where the focus goes ------------------------------------------------

int MoveFocusAfterRefusal(DriverContext* context, PageDesc* page, WPARAM messageKey)
{
    // The result is 1 on every path, including a missing page or message entry.
    if (page == nullptr) return 1;
    // wParam carries the key of the refusal's message; its string ID decides where the focus goes.
    const MessageEntry* entry = FindMessageByKey(context, static_cast<std::uint16_t>(messageKey));
    if (entry == nullptr) return 1;
    const std::uint16_t stringId = entry->stringId;
    if (page->pageId == kPagePrintType) {
        if (std::find(std::begin(kUserIdMessages), std::end(kUserIdMessages), stringId) != std::end(kUserIdMessages)) {
            FocusControl(page, kControlUserId);
        } else {
            // Any other refusal on the print-method page empties the password of the method in
            // force and puts the focus there, so a refused password is never left for the person
            // to resubmit as it stands.
            EmptyAndFocus(context, page, PrintMethodPasswordControl(PrintMethod(context)));
        }
    } else if (page->pageId == kPageAuthentication && IsClassOn(context, kFeatureAuthJobValues)) {
        if (stringId == kAuthUserNameMessage) FocusControl(page, kControlAuthUserName);
        if (stringId == kAuthPasswordMessage) FocusControl(page, kControlAuthPassword);
    }
    return 1;
}

// ---- what a print type needs ------------------------------------------------------------------

const PrintTypeNeeds* NeedsOf(std::uint32_t method)
{
    // Linear search of a two-row table; the first row with the method wins.
    for (const PrintTypeNeeds& row : kPrintTypeNeeds)
        if (row.method == method) return &row;
    return nullptr;
}

// The first detail the print type lacks: its control and the message that
// asks for it; control 0 when it lacks none.
struct MissingDetail {
    // A zero control means nothing is missing; the message is meaningful only when the control is
    // set.
    std::uint16_t control = 0;
    std::uint16_t message = 0;
};

// Method 1 with an empty user ID gives {2241, 10004}. With the user ID filled but password 2245
// empty it gives {2245, 10005}. Method 2 with the user ID filled gives {}, because its password
// message is 0.
MissingDetail FindMissingDetail(DriverContext* context, std::uint32_t method)
{
    const PrintTypeNeeds* needs = NeedsOf(method);
    if (needs == nullptr) return {};
    // The user ID is checked first, so when both are empty the user ID is reported and focused.
    if (needs->userIdMessage != 0 && ControlText(context, kControlUserId, kPrintPasswordChars).empty())
        return {kControlUserId, needs->userIdMessage};
    const std::uint16_t password = PrintMethodPasswordControl(method);
    if (needs->passwordMessage != 0 && ControlText(context, password, kPrintPasswordChars).empty())
        return {password, needs->passwordMessage};
    return {};
}

// ---- pages 1001 and 1002 -----------------------------------------------------------------------

// The preset in force, with the name and comment its edits hold.
struct HeldPreset {
    // The full option of the preset-number item, as GetItemOption returns it.
    std::uint32_t option;
    std::u16string name;
    std::u16string comment;
};

std::u16string HeldPresetText(DriverContext* context, std::uint16_t id)
{
    // A missing item leaves the text empty, and restoring writes back the empty text.
    WCHAR text[kItemTextChars] = {};
    if (const SettingItemDescriptor* held = FindItem(context, id)) GetItemString(context, held, text, kItemTextChars);
    return text;
}

HeldPreset ReadHeldPreset(DriverContext* context)
{
    // The preset number, name and comment are read together, so that RestoreHeldPreset can put
    // back exactly the preset the page named before a print-type change.
    return {GetItemOption(context, rdmPresetNo), HeldPresetText(context, wdmPresetName),
            HeldPresetText(context, wdmPresetComment)};
}

void RestoreHeldPreset(DriverContext* context, const HeldPreset& held)
{
    // The number is set before the texts, so the name and comment written next are the ones shown
    // for it.
    SetItemOption(context, rdmPresetNo, held.option);
    if (SettingItemDescriptor* name = FindItem(context, wdmPresetName)) SetItemString(context, name, held.name.c_str());
    if (SettingItemDescriptor* comment = FindItem(context, wdmPresetComment))
        SetItemString(context, comment, held.comment.c_str());
}

// A print type that needs details opens their dialog; when the person
// cancels it, the print type before comes back, so that no job is held for
// details that were never given, and with it the preset that was in force:
// the settings are again the ones it named.
int ChoosePrintType(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam)
{
    // Stands for "no dialog ended". It is set into the engine's accepted field before the combo
    // change is passed on, so a dialog that ends during that call is told apart from one that
    // never opened.
    constexpr std::int32_t kNoDialogEnded = -1;
    PageEngineState& engine = context->workArea->pageEngine;
    const std::uint32_t before = GetItemOption(context, rdmPrnMethod);
    const HeldPreset preset = ReadHeldPreset(context);
    // The earlier accepted value is kept so it can be put back when the combo change opens no
    // dialog.
    const std::int32_t accepted = std::exchange(engine.accepted, kNoDialogEnded);
    NotifyPageControl(context, page, item, wParam, lParam);
    // Example: locked print chosen and its dialog cancelled leaves accepted at 0, so the method
    // goes back to `before` and the preset is restored. A type without a dialog leaves -1, which
    // is replaced by the kept value, and nothing is undone.
    const bool cancelled = engine.accepted == 0;
    if (engine.accepted == kNoDialogEnded) engine.accepted = accepted;
    // The check uses the method now in force, so a cancel is undone only when the new type is one
    // that needs details.
    if (cancelled && NeedsOf(PrintMethod(context)) != nullptr) {
        SetItemOption(context, rdmPrnMethod, before);
        RestoreHeldPreset(context, preset);
    }
    MarkPageChanged(page);
    RefreshPage(context, page, TRUE);
    return 1;
}

// Declared ahead so that the apply path of the preset and basic pages can set the sheet's result;
// defined with the network-key code.
void SetApplyResult(PageDesc* page, LONG_PTR result);

// The page the sheet of `page` shows.
PageDesc* CurrentSheetPage(DriverContext* context, PageDesc* page)
{
    HWND window = WindowOf(page);
    HWND sheet = window != nullptr ? GetParent(window) : nullptr;
    // The sheet answers with the window of the page it shows, which is mapped back to the engine's
    // page descriptor; a missing sheet or window gives null.
    auto current = sheet != nullptr ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
    return current != nullptr ? FindPageByWindow(context, current) : nullptr;
}

// The sheet's OK never sends a print type without what it needs: a print
// type kept from an earlier OK, or one a preset gives, comes without its
// user ID and password. Its dialog asks for them first, as choosing the
// print type does; cancelled, or left without them, the sheet stays open.
// 1 keeps the sheet open.
int AskForMissingPrintTypeDetails(DriverContext* context, PageDesc* page)
{
    const std::uint32_t method = PrintMethod(context);
    // A print type that lacks nothing lets the apply go on at once, with no dialog.
    if (FindMissingDetail(context, method).control == 0) return 0;
    // The details are no settings of a preset: the preset the page names
    // stays named.
    const HeldPreset preset = ReadHeldPreset(context);
    const int answer = LaunchSubDialog(context, kModalDialogGroup, kPagePrintType, WindowOf(page));
    // The preset is restored whatever the dialog's answer, because typing details must not unname
    // the preset the page shows.
    RestoreHeldPreset(context, preset);
    RefreshPage(context, page, TRUE);
    // When the apply arrives while the sheet shows another page, that page is refreshed too, so it
    // shows the details the dialog set.
    if (PageDesc* current = CurrentSheetPage(context, page); current != nullptr && current != page)
        RefreshPage(context, current, TRUE);
    // Accepted but still incomplete is refused like a cancel: the same check runs again after the
    // dialog.
    if (answer != IDCANCEL && FindMissingDetail(context, method).control == 0) return 0;
    // PSNRET_INVALID_NOCHANGEPAGE, handed back through DWLP_MSGRESULT, tells the sheet to refuse
    // the apply and stay on the page.
    SetApplyResult(page, PSNRET_INVALID_NOCHANGEPAGE);
    return 1;
}

int HandlePresetOrBasicPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message,
                            WPARAM wParam, LPARAM lParam)
{
    // PSN_APPLY reaches the page as a WM_NOTIFY with no item; the apply must not go on while the
    // print type lacks details.
    if (item == nullptr && message == WM_NOTIFY && lParam != 0 &&
        reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_APPLY))
        return AskForMissingPrintTypeDetails(context, page);
    // Only combo selection changes of the page's controls are handled from here on.
    if (item == nullptr || message != WM_COMMAND || NotifyCode(wParam) != CBN_SELCHANGE) return 0;
    // A print-type combo goes through ChoosePrintType, which can undo the choice after a cancelled
    // details dialog.
    if (std::find(std::begin(kPrintTypeCombos), std::end(kPrintTypeCombos), item->controlId) !=
            std::end(kPrintTypeCombos) &&
        IsCommandOf(message, wParam, item->controlId))
        return ChoosePrintType(context, page, item, wParam, lParam);
    if (std::find(std::begin(kRefreshingCombos), std::end(kRefreshingCombos), item->controlId) ==
        std::end(kRefreshingCombos))
        return 0;
    if (!IsCommandOf(message, wParam, item->controlId)) return 0;
    // The new value is passed on before the page is marked changed and redrawn, so the refresh
    // shows the settings the selection set.
    NotifyPageControl(context, page, item, wParam, lParam);
    MarkPageChanged(page);
    RefreshPage(context, page, TRUE);
    return 1;
}

// ---- page 1004 ---------------------------------------------------------------------------------

void RunTransactsOfControl(DriverContext* context, PageDesc* page, std::uint16_t controlId)
{
    // The engine looks controls up by a signed 16-bit ID, hence the cast.
    PageItem* control = FindPageControl(context, page, static_cast<std::int16_t>(controlId));
    if (control == nullptr) return;
    const BlockOffset entry = GetControlUiEntry(context, control);
    // An entry offset of 0 means the control has no UI transactions, and nothing runs.
    if (entry != 0) RunUiTransactsUi(entry, context);
}

int HandleFinishPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                     LPARAM lParam)
{
    // The page is handled here only when the admin-locks feature class is on; otherwise every
    // message goes to the default processing.
    if (!IsClassOn(context, kFeatureAdminLocks)) return 0;
    if (item == nullptr || item->controlId != kControlFinishDefault || !IsCommandOf(message, wParam, item->controlId))
        return 0;
    // The default button's own change is passed on first. Then, while the defaults are locked, the
    // staple and punch type transactions run again for each function that is selected, so those
    // combos follow the restored defaults.
    NotifyPageControl(context, page, item, wParam, lParam);
    if (IsDefaultLocked(context)) {
        if (GetItemValue(context, rdmFuncSelectStaple) != 0) RunTransactsOfControl(context, page, kControlStapleType);
        if (GetItemValue(context, rdmFuncSelectPunch) != 0) RunTransactsOfControl(context, page, kControlPunchType);
    }
    // The message counts as handled once the default button's change has been passed on.
    return 1;
}

// ---- page 1010 ---------------------------------------------------------------------------------

// The multi-tray label takes the place of control 2540 on the models that
// have no room for it elsewhere.
void MoveMultiTrayLabel(DriverContext* context, PageDesc* page)
{
    // A missing model record, or any other machine family, leaves the page as designed.
    if (context->modelRecord == nullptr || context->modelRecord->machineFamily != kFamilyMovedMultiTray) return;
    HWND window = WindowOf(page);
    HWND label = ControlWindow(page, kControlMultiTrayLabel);
    HWND spot = ControlWindow(page, kControlMultiTraySpot);
    if (label == nullptr || spot == nullptr) return;
    RECT area{};
    GetWindowRect(spot, &area);
    // Two points turn the spot's screen rectangle into the page's client coordinates, where
    // MoveWindow places child windows.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
    MoveWindow(label, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    InvalidateRect(label, nullptr, TRUE);
    // The label takes the spot's place: the spot's own label is not shown
    // under it.
    if (PageItem* item = FindPageControl(context, page, static_cast<std::int16_t>(kControlMultiTraySpot)))
        item->state = static_cast<std::uint16_t>(item->state | kItemHiddenMask);
    ShowWindow(spot, SW_HIDE);
}

void WarnOfPrintAreaChange(DriverContext* context, PageDesc* page, PageItem* item)
{
    HWND combo = ControlWindow(page, item->controlId);
    if (combo == nullptr) return;
    const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 with no selection, and then no warning is shown.
    if (row < 0) return;
    const auto data = static_cast<std::uint32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    // The warning shows only when the selected row's data differs from the value the setting
    // holds, that is, when the print area really changes.
    if (data != GetControlItemValue(context, item)) ShowPageWarning(context, WindowOf(page), kStringPrintAreaRestart);
}

void PaintInitTrayLabels(DriverContext* context, PageDesc* page, std::uint32_t message)
{
    // Each label present on the page is painted with the same message; labels the page lacks are
    // skipped.
    for (std::uint16_t controlId : kInitTrayLabels)
        if (PageItem* label = FindPageControl(context, page, static_cast<std::int16_t>(controlId)))
            PaintTrayLabelsOfPage(context, page, label, message);
}

void ShowA4FitText(DriverContext* context, PageDesc* page, PageItem* item)
{
    HWND control = ControlWindow(page, item->controlId);
    // A hidden control gets no text.
    if (control == nullptr || !IsWindowVisible(control)) return;
    WCHAR text[kLabelChars] = {};
    // An inch region gets the A4-to-Letter text and any other region the Letter-to-A4 text, as the
    // string constants' comment sets out.
    LoadUiString(context, IsInchPaperRegion(context) ? kStringA4ToLetter : kStringLetterToA4, text, kLabelChars, TRUE);
    SetWindowTextW(control, text);
}

int HandleInitPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                   LPARAM lParam)
{
    (void)lParam;
    if (item == nullptr) {
        // The label is moved when the page is first set up, before it is shown.
        if (message == WM_INITDIALOG) MoveMultiTrayLabel(context, page);
        return 0;
    }
    // A WM_COMMAND from another control is dropped here, so each case below sees commands only
    // from its own control.
    if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) != item->controlId) return 0;
    switch (item->controlId) {
    case kControlVersionButton:
        if (message == WM_COMMAND) {
            QueryDeviceInfoWithProgress(context, WindowOf(page));
            // The version button's command still returns 0, so the default processing of the click
            // goes on after the query.
            GetJobControlValuesIfOn(context, 1);
        }
        return 0;
    case kControlPrintArea:
        if (message == WM_COMMAND && NotifyCode(wParam) == CBN_SELCHANGE) WarnOfPrintAreaChange(context, page, item);
        return 0;
    case kControlOptionGroup:
        // Every message to the option group repaints the tray labels; the group's default
        // processing still goes on.
        PaintInitTrayLabels(context, page, message);
        return 0;
    case kControlOptionButton:
        // The printer is asked; the person hears which way it went. A query
        // that failed, or a printer that may not be asked (where the query
        // succeeds without asking), leaves the settings and the device
        // information as they were, and the person hears that nothing came.
        if (message != WM_COMMAND) return 0;
        // Both calls must succeed for the success message. MayAskPrinter is checked first, so a
        // printer that may not be asked is never queried.
        if (MayAskPrinter(context) == FALSE || RefreshDeviceInfoNow(context, page) == FALSE) {
            ShowDeviceInfoFailedMessage(context, WindowOf(page));
            return 1;
        }
        ShowDeviceInfoMessage(context, WindowOf(page));
        return 1;
    case kControlUserId:
        if (message != WM_PASTE) return 0;
        // Only paste is filtered on this page; typed characters reach the edit unfiltered.
        return FilterJobOptionTyping(page->pageId, item->controlId, message, wParam);
    case kControlUserCodeButton:
        if (message == WM_COMMAND) {
            // The locale is sent inside its own job-info session, which is closed at once.
            OpenJobInfoSession(context);
            SendJobInfoLocale(context);
            CloseJobInfoSession(context);
        }
        return 0;
    case kControlA4Fit:
        if (message == WM_PAINT) ShowA4FitText(context, page, item);
        return 0;
    default:
        // Any other control is handed to the tray-label painter, whose result is the page's
        // answer.
        return PaintTrayLabelsOfPage(context, page, item, message);
    }
}

// ---- page 1015 ---------------------------------------------------------------------------------

int HandlePrintPostPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message,
                        WPARAM wParam, LPARAM lParam)
{
    // Only tray-name edits pass: 2197 gives step 4 and tray 3; 2194 has an odd step and 2211 gives
    // step 18, past the last tray, so both are ignored.
    if (item == nullptr || item->controlId < kFirstTrayNameEdit) return 0;
    const std::uint16_t offset = static_cast<std::uint16_t>(item->controlId - kFirstTrayNameEdit);
    if (offset % 2 != 0 || offset / 2 >= kTrayNameEdits) return 0;
    switch (message) {
    case WM_SETFOCUS:
        // While an edit has the focus the setting holds its tray number, 1 to 9; losing the focus
        // sets 0. The page is refreshed without a full redraw.
        SetItemOption(context, wdmPrintPostTrayNo, offset / 2 + 1u);
        RefreshPage(context, page, FALSE);
        return 0;
    case WM_KILLFOCUS:
        SetItemOption(context, wdmPrintPostTrayNo, 0);
        RefreshPage(context, page, FALSE);
        return 0;
    case WM_COMMAND:
        if (!IsCommandOf(message, wParam, item->controlId) || NotifyCode(wParam) != EN_CHANGE) return 0;
        NotifyPageControl(context, page, item, wParam, lParam);
        // Once the edited name has been passed on, the output tray combos are built again.
        ReinitOutputTrayCombos(context);
        return 1;
    default:
        return 0;
    }
}

// ---- page 1019: the print method ---------------------------------------------------------------

bool IsPasswordControl(std::uint16_t controlId)
{
    // The four password edits of the print methods; only changes in these raise the
    // unconfirmed-password flag.
    return controlId == kControlJobPassword || controlId == kControlStoredPassword ||
           controlId == kControlSavePassword || controlId == kControlPrintAndSavePassword;
}

// The password of the method against its retyping in dialog 4005. 1 keeps
// the print-method dialog open.
int ConfirmPrintPassword(DriverContext* context, PageDesc* page)
{
    // Without the flag, which a password edit raises on change, there is nothing to confirm and
    // the OK goes on.
    if ((GetUiFlags(context) & kUiFlagPasswordUnconfirmed) == 0) return 0;
    const std::uint16_t passwordControl = PrintMethodPasswordControl(PrintMethod(context));
    // The OK button's value is applied first; a nonzero answer from the engine refuses the OK
    // before any retyping is asked for.
    if (PageItem* ok = FindPageControl(context, page, kControlOk); ok != nullptr &&
                                                                  ApplyControlValue(context, page, ok, 0, FALSE) != 0)
        return 1;
    const std::u16string password = ControlText(context, passwordControl, kPrintPasswordChars);
    // An empty password needs no retyping; the flag is still cleared below.
    if (!password.empty()) {
        // The retyping edit is emptied before the dialog opens, so it never starts with an earlier
        // attempt's text.
        SetControlItemText(context, kControlRetypedPassword, u"");
        const int answer = LaunchSubDialog(context, kModalDialogGroup, kPagePasswordInput, WindowOf(page));
        if (answer == IDCANCEL) {
            EmptyAndFocus(context, page, passwordControl);
            return 1;
        }
        // Read with 257 characters, more than any password holds, so a retyping that is longer
        // than the password cannot compare equal.
        const std::u16string retyped = ControlText(context, kControlRetypedPassword, kRetypedTextChars);
        // The retyped copy is not kept once it has been compared.
        SetControlItemText(context, kControlRetypedPassword, u"");
        // Any difference, including length, shows the warning, empties the password and keeps the
        // dialog open; the flag stays raised, so the next OK asks again.
        if (retyped != password) {
            ShowPageWarning(context, WindowOf(page), kStringPasswordsDiffer);
            EmptyAndFocus(context, page, passwordControl);
            return 1;
        }
    }
    // Cleared only after an empty password or a matching retyping.
    ClearUiFlags(context, kUiFlagPasswordUnconfirmed);
    return 0;
}

// 0 when the job-merge file name may be used, else the string of the refusal.
std::uint16_t CheckJobMergeFile(DriverContext* context)
{
    // The folder value is read into the shared scratch buffer and copied into `folder` before the
    // same buffer is reused for the extension.
    const WCHAR* iniPath = GetSettingsIniPath(context);
    const WCHAR* section = GetPrinterSectionName(context);
    WCHAR* value = context->workArea->scratchText;
    ReadIniString(section, kMergePathKey, kMergePathDefault, value, kMergePathChars, iniPath);
    const std::u16string folder = ExpandJobMergeFolder(value);

    const std::u16string name = ControlText(context, kControlMergeFileName, kMergeNameChars);
    // An empty name is accepted without the folder or the file being checked.
    if (name.empty()) return 0;
    // Any one forbidden character, such as '?' or ':', refuses the name before any file is looked
    // at.
    if (name.find_first_of(kMergeNameForbidden) != std::u16string::npos) return kStringMergeNameInvalid;

    ReadIniString(section, kMergeExtensionKey, kMergeExtensionDefault, value, kMergeExtensionChars, iniPath);
    // Example: folder C:\Windows\Temp\Rmp, name "job" and extension "rmp" give
    // C:\Windows\Temp\Rmp\job.rmp. A file that can be opened there refuses the name.
    const std::u16string path = folder + u"\\" + name + u"." + value;
    return CanOpenFile(path.c_str()) ? kStringMergeFileExists : 0;
}

void SetCharsetOfMethodTexts(DriverContext* context, std::uint32_t method)
{
    // Only the method's own row is used. Any of its text controls holding text sets the charset
    // item to the ANSI code, and text in both controls sets it twice.
    for (const MethodTexts& row : kMethodTexts) {
        if (row.method != method) continue;
        for (std::uint16_t controlId : row.controls) {
            if (controlId == 0) continue;
            // The merge-file name is read with its 65-character size; every other name is read
            // with 17.
            const int chars = controlId == kControlMergeFileName ? kMergeNameChars : kJobNameChars;
            if (!ControlText(context, controlId, chars).empty()) SetItemToAnsiCharsetCode(context, rdmCharSet);
        }
    }
}

int ClosePrintMethodDialog(DriverContext* context, PageDesc* page)
{
    // The checks run in order: password confirmation, missing details, then the job-merge file.
    // The first refusal keeps the dialog open, and the charset is set only when every check has
    // passed.
    if (ConfirmPrintPassword(context, page) != 0) return 1;
    const std::uint32_t method = PrintMethod(context);
    if (const MissingDetail missing = FindMissingDetail(context, method); missing.control != 0) {
        // Each refusal shows its own message and puts the focus on the control that holds the
        // problem.
        ShowPageWarning(context, WindowOf(page), missing.message);
        FocusControl(page, missing.control);
        return 1;
    }
    if (method == kMethodJobMerge) {
        if (const std::uint16_t refusal = CheckJobMergeFile(context); refusal != 0) {
            ShowPageWarning(context, WindowOf(page), refusal);
            FocusControl(page, kControlMergeFileName);
            return 1;
        }
    }
    SetCharsetOfMethodTexts(context, method);
    return 0;
}

int HandlePrintMethodPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message,
                          WPARAM wParam, LPARAM lParam)
{
    if (item == nullptr) {
        if (message != WM_COMMAND) return 0;
        const std::uint16_t command = LOWORD(static_cast<DWORD>(wParam));
        // Cancel clears the flag, so a password typed and then abandoned is not asked for again at
        // the next OK.
        if (command == IDCANCEL) ClearUiFlags(context, kUiFlagPasswordUnconfirmed);
        if (command == IDOK) return ClosePrintMethodDialog(context, page);
        return 0;
    }
    // Typing and pasting are filtered for every control of the print-method dialog before any
    // other handling.
    if (message == WM_PASTE || message == WM_CHAR) return FilterJobOptionTyping(page->pageId, item->controlId, message, wParam);
    if (!IsCommandOf(message, wParam, item->controlId) || !IsPasswordControl(item->controlId)) return 0;
    const std::uint16_t code = NotifyCode(wParam);
    if (code != EN_CHANGE && code != EN_UPDATE) return 0;
    // The new text is passed on first, so the state bits read next are the setting's state after
    // this change.
    NotifyPageControl(context, page, item, wParam, lParam);
    const SettingItemDescriptor* setting = item->item != nullptr ? FindItem(context, item->item->id) : nullptr;
    // The flag is raised only when the setting's low two state bits are nonzero and the edit's two
    // state bits at kItemDisabledShift are both zero.
    const bool changed = setting != nullptr && (setting->stateBits & 0x3) != 0;
    const bool enabled = ((item->state >> kItemDisabledShift) & 0x3) == 0;
    if (changed && enabled) RaiseUiFlags(context, kUiFlagPasswordUnconfirmed);
    return 1;
}

// ---- pages 1025 and 4027: the version dialogs ----------------------------------------------------

void ShowDummyVersion(DriverContext* context)
{
    // The saved buffer is cleared before anything else, so when the model names no dummy version
    // there is nothing for RestoreSavedVersion to put back.
    char* saved = context->workArea->features.savedDriverVersion;
    WCHAR dummy[kVersionChars] = {};
    // The DummyVersion key in the model file's common section; an empty default means a model
    // without it shows its real version.
    ReadIniString(kModelCommonSection, kDummyVersionKey, u"", dummy, kVersionChars, GetModelFilePath(context));
    std::memset(saved, 0, sizeof context->workArea->features.savedDriverVersion);
    if (dummy[0] == 0) return;
    SettingItemDescriptor* version = FindItem(context, wdmDriverVersion);
    if (const std::uint8_t* current = GetItemAddress(context, version)) {
        // At most one byte less than the buffer is copied, so the saved text always ends with a
        // zero byte.
        const std::size_t length = std::min<std::size_t>(ItemLength(*version), sizeof context->workArea->features.savedDriverVersion - 1);
        std::memcpy(saved, current, length);
    }
    // A text that fills the field keeps its terminator.
    char ansi[kVersionChars] = {};
    // At most 9 bytes are converted and the ninth is forced to zero, so the dummy version written
    // is at most 8 characters.
    WideToAnsi(ansi, dummy, kVersionChars);
    ansi[kVersionChars - 1] = 0;
    SetItemBytes(context, wdmDriverVersion, ansi, sizeof ansi);
}

void RestoreSavedVersion(DriverContext* context)
{
    char* saved = context->workArea->features.savedDriverVersion;
    // A saved text that starts with a zero byte means nothing was saved, and the setting is left
    // alone.
    if (saved[0] == 0) return;
    SetItemBytes(context, wdmDriverVersion, saved, sizeof context->workArea->features.savedDriverVersion);
    // The buffer is cleared after restoring, so a second close writes nothing.
    std::memset(saved, 0, sizeof context->workArea->features.savedDriverVersion);
}

// The version the dialogs name: the word "Version" of their texts is
// followed by the driver's version text (or the model's dummy version while
// the dialog shows it) in place of the package's number. A text without the
// word is left as it is.
void ShowDriverVersion(DriverContext* context, HWND dialog)
{
    WCHAR version[kItemTextChars] = {};
    const SettingItemDescriptor* descriptor = FindItem(context, wdmDriverVersion);
    // A missing item, a failed read or an empty version leaves both controls' texts as they are.
    if (descriptor == nullptr || GetItemString(context, descriptor, version, kItemTextChars) == nullptr ||
        version[0] == 0)
        return;
    constexpr std::u16string_view kWord = u"Version ";
    for (const WORD controlId : {kControlVersionText, kControlVersionStatusList}) {
        const HWND control = GetDlgItem(dialog, controlId);
        if (control == nullptr) continue;
        WCHAR text[kItemTextChars] = {};
        GetWindowTextW(control, text, kItemTextChars);
        std::u16string shown = text;
        const std::size_t at = shown.find(kWord);
        if (at == std::u16string::npos) continue;
        // The replaced run starts after "Version " and stops at a space, backslash, CR, LF or the
        // end. "Version 1.02 build" becomes "Version " + version + " build"; only the first
        // "Version " is changed.
        const std::size_t from = at + kWord.size();
        std::size_t to = from;
        while (to < shown.size() && shown[to] != u' ' && shown[to] != u'\\' && shown[to] != u'\r' && shown[to] != u'\n') ++to;
        shown.replace(from, to - from, version);
        SetWindowTextW(control, shown.c_str());
    }
}

// Whether the other version dialog is open too: the details dialog opened
// from the version dialog, or the version dialog under the details.
bool IsOtherVersionDialogOpen(DriverContext* context, const PageDesc* page)
{
    // 1025 looks for 4027 and every other page for 1025.
    const std::uint16_t other = page->pageId == kPageVersion ? kPageVersion2 : kPageVersion;
    const PageDesc* desc = FindPage(context, static_cast<std::int16_t>(other));
    // A page counts as open only while its descriptor holds a window.
    return desc != nullptr && desc->window != nullptr;
}

int HandleVersionPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam)
{
    if (item == nullptr) {
        // The first version dialog puts the dummy version in place and the
        // last one to close gives the version back; a dialog opened over
        // the other shows the dummy already there.
        const bool nested = IsOtherVersionDialogOpen(context, page);
        if (message == WM_INITDIALOG) {
            if (!nested) ShowDummyVersion(context);
            // Runs after the dummy version is in place, so the texts show the dummy when the model
            // has one.
            ShowDriverVersion(context, WindowOf(page));
        }
        // Cancel gives the version back too, so that the model's dummy text
        // never stays in the settings.
        const std::uint16_t command = LOWORD(static_cast<DWORD>(wParam));
        if (message == WM_COMMAND && (command == IDOK || command == IDCANCEL) && !nested) RestoreSavedVersion(context);
        return 0;
    }
    // The status list is filled with the settings summary each time it paints.
    if (item->controlId == kControlVersionStatusList && message == WM_PAINT) BuildSettingsSummary(context, page, item);
    return 0;
}

// ---- page 1027: the user code ------------------------------------------------------------------

int HandleUserCodeInputPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message,
                            WPARAM wParam)
{
    if (item != nullptr || !IsCommandOf(message, wParam, IDOK)) return 0;
    // IDNO from the confirmation refuses the user code's OK and keeps its dialog open; any other
    // answer lets the OK go on.
    const int answer = LaunchSubDialog(context, kModalDialogGroup, kPageUserCodeConfirmation, WindowOf(page));
    return answer == IDNO ? 1 : 0;
}

// ---- page 1065: hidden functions; page 4029: the disk limit ----------------------------------------

int HandleHiddenFunctionsPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message,
                              WPARAM wParam)
{
    if (item != nullptr || !IsCommandOf(message, wParam, IDOK)) return 0;
    // Each switch is written as its value when on and its printer-data value deleted when off.
    WriteSwitchValue(context, kRmfSaveValue, GetItemValue(context, rdmHidden2Func3));
    WriteSwitchValue(context, kRdfSaveValue, GetItemValue(context, rdmHidden2Func4));
    // With the third switch off there is no disk limit to ask for, and the OK goes on.
    if (GetItemValue(context, rdmHidden2Func5) == 0) return 0;
    // Cancelling the disk-limit dialog refreshes this dialog and keeps it open; any other answer
    // lets the OK go on.
    if (LaunchSubDialog(context, kModalDialogGroup, kPageDiskLimit, WindowOf(page)) != IDCANCEL) return 0;
    RefreshPage(context, page, TRUE);
    return 1;
}

// ---- page 4015: the spool format ------------------------------------------------------------

// The spool format of the intermediate files dialog is the others page's
// "Spool as EMF" switch, the one the graphics library reads, seen in another
// place: the dialog opens on what the switch says, and its OK sets the switch.
int HandleIntermediateFilesPage(DriverContext* context, PageItem* item, std::uint32_t message, WPARAM wParam)
{
    if (item != nullptr) return 0;
    if (message == WM_INITDIALOG) {
        const std::uint32_t format =
            GetItemValue(context, rdmExtOutputEMFSpool) != 0 ? BF_rdmSpoolType_1 : BF_rdmSpoolType_0;
        if (GetItemValue(context, rdmSpoolType) != format) SetItemValue(context, rdmSpoolType, format);
        return 0;
    }
    if (!IsCommandOf(message, wParam, IDOK)) return 0;
    // Type 1 turns EMF spooling on and any other type turns it off, again written only when
    // different.
    const std::uint32_t emf = GetItemValue(context, rdmSpoolType) == BF_rdmSpoolType_1 ? 1 : 0;
    if (GetItemValue(context, rdmExtOutputEMFSpool) != emf) SetItemValue(context, rdmExtOutputEMFSpool, emf);
    return 0;
}

int HandleDiskLimitPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam)
{
    // Only paste is filtered for the dialog's controls; everything else goes to the default
    // processing.
    if (item != nullptr) return message == WM_PASTE ? FilterJobOptionTyping(page->pageId, item->controlId, message, wParam) : 0;
    if (!IsCommandOf(message, wParam, IDOK)) return 0;
    const std::uint32_t limit = GetItemValue(context, rdmDiskSpace);
    // The value standing for "not entered" keeps the dialog open with the focus on the limit edit,
    // and nothing is written.
    if (limit == kDiskSpaceNotEntered) {
        FocusControl(page, kControlDiskLimit);
        return 1;
    }
    // Any other value, 0 included, is written to the printer data as a DWORD.
    WritePrinterDword(context, kDiskLimitValue, limit);
    return 0;
}

// ---- page 4019: the network key at apply ---------------------------------------------------------

void SetApplyResult(PageDesc* page, LONG_PTR result)
{
    // An apply result only takes effect when set on the page's window under DWLP_MSGRESULT.
    if (HWND window = WindowOf(page)) SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
}

// 1 keeps the sheet open on this page.
int ConfirmNetworkKey(DriverContext* context, PageDesc* page)
{
    HWND window = WindowOf(page);
    HWND sheet = window != nullptr ? GetParent(window) : nullptr;
    // The page the sheet shows is found first; the focus may move only when that page is this one.
    auto currentWindow = sheet != nullptr ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0))
                                          : nullptr;
    PageDesc* current = currentWindow != nullptr ? FindPageByWindow(context, currentWindow) : nullptr;

    if (page->symbolKey != 0) {
        if (const BlockOffset entry = FindUiEntryForSymbol(context, page->symbolKey); entry != 0) {
            // A page item holding only the page's symbol key lets the engine apply the page's own
            // value; its refusal keeps the sheet on this page before the key is looked at.
            PageItem own{};
            own.symbolKey = page->symbolKey;
            if (ApplyControlValue(context, page, &own, 0, FALSE) != 0) {
                RefreshPage(context, page, TRUE);
                SetApplyResult(page, PSNRET_INVALID_NOCHANGEPAGE);
                return 1;
            }
        }
    }
    // Set before the key check, so every path below that does not refuse leaves the apply
    // accepted.
    SetApplyResult(page, PSNRET_NOERROR);
    const std::u16string key = ItemText(context, wdmAuthenticationNetworkKey, kNetworkKeyChars);
    // A retyping is asked for only when authentication and secure mode are both on and a key is
    // stored.
    if (GetItemValue(context, rdmPrnFuncAuthenticationMode) != 0 &&
        GetItemValue(context, rdmPrnFuncAuthenticationSecureMode) != 0 && !key.empty()) {
        // The check copy is emptied both before the dialog and after the comparison, so it never
        // starts filled and is never kept.
        SetItemText(context, wdmChkAuthenticationNetworkKey, u"");
        const int answer = LaunchSubDialog(context, kModalDialogGroup, kPageNetworkKeyInput, window);
        bool refused = answer == IDCANCEL;
        if (!refused && ItemText(context, wdmChkAuthenticationNetworkKey, kRetypedTextChars) != key) {
            ShowPageWarning(context, window, kStringNetworkKeysDiffer);
            refused = true;
        }
        SetItemText(context, wdmChkAuthenticationNetworkKey, u"");
        if (refused) {
            // A refused key is emptied in the settings and in its edit, and the page the sheet
            // shows is refreshed. The due flag stays raised, so the next apply asks again.
            SetItemText(context, wdmAuthenticationNetworkKey, u"");
            ShowStoredEditText(context, page, kControlNetworkKey);
            if (current == page) FocusControl(page, kControlNetworkKey);
            RefreshPage(context, current != nullptr ? current : page, TRUE);
            SetApplyResult(page, PSNRET_INVALID_NOCHANGEPAGE);
            return 1;
        }
    }
    // Cleared only after a key that matched its retyping, or when no key was asked for.
    ClearUiFlags(context, kUiFlagNetworkKeyDue);
    return 0;
}

// A switch turned off greys what it carried: secure authentication goes
// with the user's, and the network key with either. What is greyed is
// emptied where the person sees it, as the sheet's OK would hand it over.
void EmptyUnusedAuthentication(DriverContext* context, PageDesc* page)
{
    // Secure mode cannot stay on with authentication off: it is turned off and the page redrawn.
    const bool authenticated = GetItemValue(context, rdmPrnFuncAuthenticationMode) != 0;
    if (!authenticated && GetItemValue(context, rdmPrnFuncAuthenticationSecureMode) != 0) {
        SetItemValue(context, rdmPrnFuncAuthenticationSecureMode, 0);
        RefreshPage(context, page, TRUE);
    }
    // Example: authentication on and secure mode off with key "abc" stored: the key is emptied,
    // its edit shows it empty and the due flag is cleared.
    if (authenticated && GetItemValue(context, rdmPrnFuncAuthenticationSecureMode) != 0) return;
    // A key that is already empty leaves the due flag as it is.
    if (ItemText(context, wdmAuthenticationNetworkKey, kNetworkKeyChars).empty()) return;
    SetItemText(context, wdmAuthenticationNetworkKey, u"");
    ShowStoredEditText(context, page, kControlNetworkKey);
    ClearUiFlags(context, kUiFlagNetworkKeyDue);
}

int HandleAdvancedPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                       LPARAM lParam)
{
    if (!IsClassOn(context, kFeatureAuthJobValues)) return 0;
    if (item == nullptr) {
        if (message != WM_NOTIFY || lParam == 0) return 0;
        // Every notification to the page updates the help popup first.
        UpdateHelpPopup(context, nullptr, WindowOf(page), 0, 0);
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        // Resetting the sheet drops the pending key check.
        if (code == PSN_RESET) ClearUiFlags(context, kUiFlagNetworkKeyDue);
        // The network key is checked at apply only when its edit got the focus since the flag was
        // last cleared.
        if (code == PSN_APPLY && (GetUiFlags(context) & kUiFlagNetworkKeyDue) != 0)
            return ConfirmNetworkKey(context, page);
        return 0;
    }
    if (item->controlId == kControlNetworkKey) {
        // Focusing the key edit marks the key as due for confirmation at the next apply.
        if (message == WM_SETFOCUS) RaiseUiFlags(context, kUiFlagNetworkKeyDue);
        if (message == WM_CHAR || message == WM_PASTE) return FilterJobOptionTyping(page->pageId, item->controlId, message, wParam);
        if (IsCommandOf(message, wParam, item->controlId) &&
            (NotifyCode(wParam) == EN_CHANGE || NotifyCode(wParam) == EN_UPDATE)) {
            NotifyPageControl(context, page, item, wParam, lParam);
            return 1;
        }
    }
    if (!IsCommandOf(message, wParam, item->controlId)) return 0;
    // A button whose checked state no longer matches its setting has been toggled and not yet
    // passed on: checked with value 0, or unchecked with value 1.
    const bool checked = IsDlgButtonChecked(WindowOf(page), item->controlId) == BST_CHECKED;
    const std::uint32_t value = GetControlItemValue(context, item);
    if ((!checked && value == 1) || (checked && value == 0)) {
        NotifyPageControl(context, page, item, wParam, lParam);
        // After the switch's value is passed on, what the switch no longer carries is emptied.
        EmptyUnusedAuthentication(context, page);
        return 1;
    }
    return 0;
}

// ---- pages 4020 to 4022: authentication ------------------------------------------------------------

// The job-control plug-in gets the filled authentication texts; the others
// are cleared.
void HandOverAuthentication(DriverContext* context)
{
    // The fill state of both fields is asked for in one call, as bits of the answer.
    const std::uint16_t filled = GetFilledAuthenticationFields(context, kAuthUserName | kAuthPassword);
    OpenJobInfoSession(context);
    // A filled user name is written to the job info with its charset; an empty one notifies the
    // plug-in and clears the setting.
    if (filled & kAuthUserName) {
        WriteJobInfoItems(context, 0x800);
        SetAuthCharsetItems(context, kAuthUserNameCharset);
    } else {
        NotifyJobInfoPlugin(context, 9);
        SetItemText(context, wdmAuthenticationUserName, u"");
    }
    if (filled & kAuthPassword) {
        WriteJobInfoItems(context, 0x1000);
        SetAuthCharsetItems(context, kAuthPasswordCharset);
    } else {
        SetItemText(context, wdmAuthenticationPassword, u"");
        WriteJobInfoItems(context, 0x1000);
    }
    // The session opened above is always closed here; no path returns between the two calls.
    CloseJobInfoSession(context);
}

int CloseAuthenticationDialog(DriverContext* context, PageDesc* page)
{
    // The OK button's value is applied first, and a refusal there ends the OK before the password
    // is looked at.
    if (PageItem* ok = FindPageControl(context, page, kControlOk); ok != nullptr &&
                                                                  ApplyControlValue(context, page, ok, 0, FALSE) != 0)
        return 1;
    const std::u16string password = ItemText(context, wdmAuthenticationPassword, kAuthPasswordChars);
    // A retyping is asked for only with authentication on and a password stored.
    if (GetItemValue(context, rdmPrnFuncAuthenticationMode) != 0 && !password.empty()) {
        SetItemText(context, wdmChkAuthenticationPassword, u"");
        const int answer = LaunchSubDialog(context, kModalDialogGroup, kPageAuthPasswordInput, WindowOf(page));
        bool refused = answer == IDCANCEL;
        // Read with 257 characters, so a longer retyping never compares equal to a password of at
        // most 192.
        if (!refused && ItemText(context, wdmChkAuthenticationPassword, kRetypedTextChars) != password) {
            ShowPageWarning(context, WindowOf(page), kStringAuthPasswordsDiffer);
            refused = true;
        }
        // The check copy is emptied whatever the result, before a refusal empties the password and
        // focuses its edit.
        SetItemText(context, wdmChkAuthenticationPassword, u"");
        if (refused) {
            EmptyAndFocus(context, page, kControlAuthPassword);
            return 1;
        }
    }
    // Reached only by an accepted OK, so the job-control plug-in never gets a password that failed
    // its retyping.
    HandOverAuthentication(context);
    return 0;
}

int HandleAuthenticationPages(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message,
                              WPARAM wParam)
{
    if (!IsClassOn(context, kFeatureAuthJobValues)) return 0;
    // On all three pages, typing and pasting into any control are filtered.
    if (item != nullptr)
        return message == WM_CHAR || message == WM_PASTE ? FilterJobOptionTyping(page->pageId, item->controlId, message, wParam) : 0;
    // Only the authentication dialog's own OK runs the checks; the two retyping dialogs close as
    // usual.
    if (page->pageId == kPageAuthentication && IsCommandOf(message, wParam, IDOK))
        return CloseAuthenticationDialog(context, page);
    return 0;
}

}  // namespace

// ---- the hooks -----------------------------------------------------------------------------------

std::uint16_t PrintMethodPasswordControl(std::uint32_t method)
{
    // Method 1 gives 2245, 3 gives 2533 and 9 gives 3108's neighbour 3060. Every other method,
    // such as 5 or 10, gives 3108.
    switch (method) {
    case 1:
        return kControlJobPassword;
    case 3:
        return kControlStoredPassword;
    case 9:
        return kControlSavePassword;
    default:
        return kControlPrintAndSavePassword;
    }
}

std::u16string ExpandJobMergeFolder(std::u16string_view value)
{
    WCHAR windows[MAX_PATH + 1] = {};
    // Compared as prefixes; a value shorter than a macro cannot match it.
    const bool windowsMacro = value.substr(0, kWindowsMacro.size()) == kWindowsMacro;
    const bool driveMacro = value.substr(0, kWindowsDriveMacro.size()) == kWindowsDriveMacro;
    if (!windowsMacro && !driveMacro) return std::u16string(value);
    // The answer is the copied length, 0 on failure or a larger size when the buffer is too small;
    // it is held to MAX_PATH so only characters in the buffer are used, and 0 gives an empty
    // folder.
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
    std::u16string folder(windows, std::min<UINT>(length, MAX_PATH));
    // Example with Windows in C:\Windows: "<OS>\Temp\Rmp" becomes C:\Windows\Temp\Rmp and
    // "<OSDRIVE>\Rmp" becomes C:\Rmp, the drive being the folder's first two characters.
    if (windowsMacro) return folder + std::u16string(value.substr(kWindowsMacro.size()));
    return folder.substr(0, 2) + std::u16string(value.substr(kWindowsDriveMacro.size()));
}

int JobOptionModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer)
{
    (void)privateBuffer;
    // Without a work area no command is handled and 0 is returned.
    if (context == nullptr || context->workArea == nullptr) return 0;
    switch (command) {
    case kCommandDeviceQuery: {
        // The query window is owned by the page with the context's current page ID; a missing page
        // gives no owner window.
        PageDesc* page = FindPage(context, context->currentPageId);
        QueryDeviceInfoWithProgress(context, WindowOf(page));
        GetJobControlValuesIfOn(context, 1);
        return 1;
    }
    case kCommandButtonConflict: {
        PageDesc* page = FindPage(context, context->currentPageId);
        if (page == nullptr) return 1;
        // The control is the one the page engine last recorded a command from; its UI entry, when
        // it has one, decides the conflict.
        const auto controlId = static_cast<std::int16_t>(context->workArea->pageEngine.lastCommandId);
        if (PageItem* control = FindPageControl(context, page, controlId)) {
            if (const BlockOffset entry = GetControlUiEntry(context, control); entry != 0)
                ResolveButtonConflict(context, page, entry);
        }
        return 1;
    }
    case kCommandSeparationCycle:
        SetSeparationCycleFromCopies(context);
        return 1;
    default:
        return 0;
    }
}

int JobOptionModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer)
{
    // Every event but the hidden-function double-click goes to the general job-option event
    // handler.
    if (event != kEventHiddenFunction) return JobOptionModuleEvent(context, event, param, privateBuffer);
    const auto* record = static_cast<const PageControlRecord*>(param);
    if (context == nullptr || context->workArea == nullptr || record == nullptr || record->page == nullptr) return 1;
    // The hidden-functions dialog opens only when the call-source item is 1; every other value
    // ignores the double-click, still answering 1.
    if (GetItemValue(context, rdmCallSrc) != 1) return 1;
    LaunchSubDialog(context, kModalDialogGroup, kPageHiddenFunctions, WindowOf(record->page));
    // An accepted dialog marks the sheet changed so its apply can take effect.
    if (context->workArea->pageEngine.accepted == 1) MarkSheetChanged(record->page);
    return 1;
}

int JobOptionModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void* privateBuffer)
{
    (void)privateBuffer;
    return HandleJobOptionPageMessage(context, page, item, message, wParam, lParam);
}

int HandleJobOptionPageMessage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message,
                               WPARAM wParam, LPARAM lParam)
{
    if (context == nullptr || context->workArea == nullptr) return 0;
    // The move-focus message is handled before the null-page check, because MoveFocusAfterRefusal
    // itself answers 1 for a null page.
    if (message == kMsgMoveFocus) return MoveFocusAfterRefusal(context, page, wParam);
    if (page == nullptr) return 0;
    // Pages this module has no handler for get 0, so the default processing handles them.
    switch (page->pageId) {
    case kPagePreset:
    case kPageBasic:
        return HandlePresetOrBasicPage(context, page, item, message, wParam, lParam);
    case kPageFinish:
        return HandleFinishPage(context, page, item, message, wParam, lParam);
    case kPageInit:
        return HandleInitPage(context, page, item, message, wParam, lParam);
    case kPagePrintPost:
        return HandlePrintPostPage(context, page, item, message, wParam, lParam);
    case kPagePrintType:
        return HandlePrintMethodPage(context, page, item, message, wParam, lParam);
    case kPageVersion:
    case kPageVersion2:
        return HandleVersionPage(context, page, item, message, wParam);
    case kPageUserCodeInput:
        return HandleUserCodeInputPage(context, page, item, message, wParam);
    case kPageHiddenFunctions:
        return HandleHiddenFunctionsPage(context, page, item, message, wParam);
    case kPageDiskLimit:
        return HandleDiskLimitPage(context, page, item, message, wParam);
    case kPageIntermediateFiles:
        return HandleIntermediateFilesPage(context, item, message, wParam);
    case kPageAdvanced:
        return HandleAdvancedPage(context, page, item, message, wParam, lParam);
    case kPageAuthPasswordInput:
    case kPageNetworkKeyInput:
    case kPageAuthentication:
        return HandleAuthenticationPages(context, page, item, message, wParam);
    default:
        return 0;
    }
}

}  // namespace vexl::ui
