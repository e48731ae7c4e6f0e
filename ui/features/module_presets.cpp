// Presets: the preset choosers of the document pages, the preset icon page
// with its Default, Change and Utility buttons and its right-click menu, the
// preset manager (move, delete, load, refresh, name and comment) and the
// dialog that names a new preset. A stored preset is a settings file listed
// in the printer's section of the settings INI as "PresetList<n>" with
// "Name" and "Comment"; preset n is option 119 + n of rdmPresetNo.
#include "ui/features/module_presets.h"

#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/module_events.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/storage/bidi_config.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_presets.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"
#include "common/storage/resources.h"
#include "common/storage/settings_files.h"
#include "platform/files.h"
#include "platform/inifile.h"
#include "platform/menus.h"
#include "platform/property_sheets.h"
#include "platform/windows.h"
#include "ui/base/text_buffers.h"
#include "ui/features/module_summary.h"
#include "ui/install/settings_package.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/edit_controls.h"
#include "ui/pages/file_dialogs.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/page_fixups.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/pages/value_change.h"
#include "ui/services/controls.h"
#include "ui/services/option_values.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexl::ui {

namespace {

constexpr std::uint16_t kOptionNoPreset = 118;
constexpr std::uint16_t kOptionFirstPreset = 119;
constexpr int kPresetRows = 16;
constexpr int kNameChars = 260;    // a stored name as the lookups read it
constexpr int kTextChars = 1025;   // a name, comment or path as the lists read it
constexpr int kStemChars = 32;     // a key stem string
constexpr std::uint16_t kManagerListItem = 1544;

constexpr std::uint16_t kPagePreset = 1001;
constexpr std::uint16_t kPresetPageNameEdit = 2408;
constexpr std::uint16_t kPageManager = 1007;
constexpr std::uint16_t kPageSavePreset = 1032;
constexpr std::uint16_t kPageEdit = 1003;

// Page 1001.
constexpr std::uint16_t kIconList = 2001;
constexpr std::uint16_t kManageOnPresetPage = 2002;
constexpr std::uint16_t kChangeButton = 2003;
constexpr std::uint16_t kDefaultButton = 2034;
constexpr std::uint16_t kUtilityButton = 3010;
constexpr std::uint16_t kPresetMenu = 20001;
constexpr std::uint16_t kMenuChange = 20002;
constexpr std::uint16_t kMenuManage = 20003;

// The manager.
constexpr std::uint16_t kManagerList = 2139;
constexpr std::uint16_t kDeleteButton = 2140;
constexpr std::uint16_t kRefreshButton = 2141;
constexpr std::uint16_t kLoadButton = 2142;
constexpr std::uint16_t kMoveBackButton = 2143;
constexpr std::uint16_t kMoveNextButton = 2144;
constexpr std::uint16_t kManagerNameEdit = 2145;
constexpr std::uint16_t kManagerCommentEdit = 2146;
constexpr std::uint16_t kManagerStatus = 2148;
constexpr std::uint16_t kManagerSave = 2705;
constexpr std::uint16_t kSettingsFilesButton = 3314;
constexpr std::int32_t kFileActionRead = 5002;

// The save dialog.
constexpr std::uint16_t kSaveNameEdit = 2452;

constexpr std::uint32_t kUiChangeOffersNew = 0x80000000;
constexpr std::uint32_t kUiChangeOffersSave = 0x40000000;
constexpr std::uint32_t kUiSavingNewPreset = 0x10000000;
constexpr std::uint32_t kUiConflictOfControl = 0x20000000;
constexpr std::uint32_t kUiControlIdMask = 0xFFFF;

constexpr std::uint32_t kStringCopyOf = 564;
constexpr std::uint32_t kStringFixedPreset = 10024;
constexpr std::uint32_t kStringNameEmpty = 10031;
constexpr std::uint32_t kStringReplacePreset = 10032;
constexpr std::uint32_t kStringPresetsFull = 10049;
constexpr std::uint32_t kStringNameTaken = 10052;
constexpr std::uint32_t kStringNotRenamable = 10091;

constexpr std::uint32_t kEventDocumentApplied = 28;  // the document sheet stored its settings

constexpr std::uint16_t kFeatureUtility = 1;
constexpr std::uint16_t kFirstCustomMediaItem = 1494;
constexpr std::uint16_t kLastCustomMediaItem = 1542;

// The preset controls of a page: the preset combo, the name edit (0: not
// hooked) and the manage button.
struct PresetPageControls {
    std::uint16_t pageId;
    std::uint16_t combo;
    std::uint16_t nameEdit;
    std::uint16_t manageButton;
};
constexpr PresetPageControls kPresetPages[] = {
    {1002, 2036, 2388, 2037}, {1003, 2078, 2389, 2079},
    {1004, 2095, 2390, 2096}, {1005, 2109, 2391, 2114},
    {1042, 2713, 2733, 2714}, {4016, 2921, 2924, 2922},
    {4030, 3112, 3113, 3114}, {kPagePreset, 0, kPresetPageNameEdit, 2002},
};

// The name edit that takes the focus after a refused preset name.
struct FocusEdit {
    std::uint16_t pageId;
    std::uint16_t edit;
};
constexpr FocusEdit kFocusEdits[] = {{1002, 2388}, {1003, 2389}, {1004, 2390}, {1005, 2391},
                                     {1042, 2733}, {4016, 2924}, {4030, 3113}, {kPageSavePreset, kSaveNameEdit}};

// While the manager is open on a context: the settings the sheet holds (a
// store image, replaced by a settings file read from the manager), the row
// of the stored preset they belong to and the row the person last chose in
// the list (or loaded from a file), both followed through the manager's
// moves and deletes (-1: none).
struct ManagerSession {
    std::uint8_t* sheetImage = nullptr;
    int sheetPresetRow = -1;
    int chosenRow = -1;
    // The sheet holds a name the person typed for its preset, which the
    // manager has not renamed since.
    bool sheetNameTyped = false;
    // The sheet's settings were of a stored preset when the manager opened.
    bool sheetHadPreset = false;
};

// A row followed through the swap of rows a and b.
void FollowSwap(int& row, int a, int b)
{
    if (row == a)
        row = b;
    else if (row == b)
        row = a;
}

std::mutex g_sessionsLock;

std::map<const DriverContext*, ManagerSession>& Sessions()
{
    static std::map<const DriverContext*, ManagerSession> sessions;
    return sessions;
}

// The open manager's session of the context, nullptr when none is open.
ManagerSession* FindManagerSession(const DriverContext* context)
{
    std::lock_guard guard(g_sessionsLock);
    const auto found = Sessions().find(context);
    return found != Sessions().end() ? &found->second : nullptr;
}

ManagerSession& OpenManagerSession(const DriverContext* context)
{
    std::lock_guard guard(g_sessionsLock);
    return Sessions()[context];
}

void CloseManagerSession(const DriverContext* context)
{
    std::lock_guard guard(g_sessionsLock);
    Sessions().erase(context);
}

// A name the person typed into a page's preset-name edit, by context: the
// row of the preset in force then (-1 for none). The sheet's OK renames that
// preset, or refuses the name where there is none of the person's own.
std::map<const DriverContext*, int>& TypedNameRows()
{
    static std::map<const DriverContext*, int> rows;
    return rows;
}

void NoteTypedName(const DriverContext* context, int row)
{
    std::lock_guard guard(g_sessionsLock);
    TypedNameRows()[context] = row;
}

void ForgetTypedName(const DriverContext* context)
{
    std::lock_guard guard(g_sessionsLock);
    TypedNameRows().erase(context);
}

// The row a typed name was given for; false when no name was typed.
bool FindTypedName(const DriverContext* context, int& row)
{
    std::lock_guard guard(g_sessionsLock);
    const auto found = TypedNameRows().find(context);
    if (found == TypedNameRows().end()) return false;
    row = found->second;
    return true;
}

// ---- small helpers -------------------------------------------------------------------------------

std::u16string PresetKey(int row)
{
    return u"PresetList" + DecimalText(static_cast<unsigned>(row));
}

int StoredPresetCount(DriverContext* context)
{
    return std::clamp(GetPresetCount(context), 0, kPresetRows);
}

// The current stored preset (rdmPresetNo - 119); negative or beyond 15 when none.
int CurrentPresetRow(DriverContext* context)
{
    return static_cast<int>(GetItemOption(context, rdmPresetNo)) - kOptionFirstPreset;
}

void SetPresetOption(DriverContext* context, int row)
{
    SetItemOption(context, rdmPresetNo, static_cast<std::uint32_t>(row + kOptionFirstPreset));
}

// The printer's section of the settings INI and of settings files: the
// printer name with its brackets made commas.
std::u16string PrinterSection(DriverContext* context)
{
    const WCHAR* name = GetPrinterSectionName(context);
    std::u16string section = name != nullptr ? name : u"";
    SanitizeIniSection(section.data());
    return section;
}

std::u16string StoredName(DriverContext* context, int row)
{
    return ReadPrinterIniText(context, (PresetKey(row) + u"Name").c_str(), kNameChars);
}

HWND PageWindowOf(const PageDesc* page)
{
    return page != nullptr ? static_cast<HWND>(page->window) : nullptr;
}

HWND ControlWindow(const PageDesc* page, std::uint16_t controlId)
{
    const HWND window = PageWindowOf(page);
    return window != nullptr ? GetDlgItem(window, controlId) : nullptr;
}

bool IsCommandOf(std::uint32_t message, WPARAM wParam, const PageItem* item)
{
    return message == WM_COMMAND && item != nullptr && LOWORD(wParam) == item->controlId;
}

void ShowPresetMessage(DriverContext* context, HWND owner, std::uint32_t stringId, UINT style)
{
    WCHAR text[kTextChars] = {};
    LoadUiString(context, stringId, text, static_cast<int>(std::size(text)), TRUE);
    const WCHAR* caption = GetPrinterSectionName(context);
    MessageBoxW(owner, text, caption != nullptr ? caption : u"", style);
}

int AskPresetQuestion(DriverContext* context, HWND owner, std::uint32_t stringId)
{
    WCHAR text[kTextChars] = {};
    LoadUiString(context, stringId, text, static_cast<int>(std::size(text)), TRUE);
    const WCHAR* caption = GetPrinterSectionName(context);
    return MessageBoxW(owner, text, caption != nullptr ? caption : u"", MB_YESNO | MB_ICONWARNING);
}

// The text a setting holds.
std::u16string HeldText(DriverContext* context, std::uint16_t id)
{
    WCHAR text[kTextChars] = {};
    if (const SettingItemDescriptor* item = FindItem(context, id)) GetItemString(context, item, text, kTextChars);
    return text;
}

// A text as the setting would hold it (cut to its length, in its character
// set), for comparing a stored preset's name with the one shown.
std::u16string TextAsHeld(DriverContext* context, std::uint16_t id, const std::u16string& text)
{
    SettingItemDescriptor* item = FindItem(context, id);
    if (item == nullptr) return text;
    const std::u16string current = HeldText(context, id);
    if (current == text) return text;
    SetItemString(context, item, text.c_str());
    const std::u16string held = HeldText(context, id);
    SetItemString(context, item, current.c_str());
    return held;
}

void FocusControl(const PageDesc* page, std::uint16_t controlId)
{
    if (const HWND control = ControlWindow(page, controlId)) SetFocus(control);
}

// The preset icon list of page 1001 takes the value of rdmPresetNo under
// the constraints, wherever the page is.
void ApplyIconListValue(DriverContext* context)
{
    PageDesc* page = FindPage(context, kPagePreset);
    PageItem* list = page != nullptr ? FindPageControl(context, page, kIconList) : nullptr;
    if (list != nullptr) ApplyControlValue(context, page, list, 0, FALSE);
}

// The preset of the row becomes the current one.
void TakeStoredPreset(DriverContext* context, int row)
{
    SelectPreset(context, row);
    SetPresetOption(context, row);
    ApplyIconListValue(context);
}

const PresetPageControls* PresetControlsOf(const PageDesc* page)
{
    for (const PresetPageControls& row : kPresetPages)
        if (page != nullptr && row.pageId == page->pageId) return &row;
    return nullptr;
}

std::u16string RowStem(HWND list, int row)
{
    if (list == nullptr || row < 0) return {};
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length <= 0 || length > kTextChars) return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// ---- the preset combos, name edits and manage buttons --------------------------------------------

int InitPresetCombo(DriverContext* context, PageItem* item)
{
    const HWND combo = static_cast<HWND>(item->window);
    if (item->item == nullptr || combo == nullptr) return 0;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const int count = StoredPresetCount(context);
    for (const std::uint16_t option : ListOfferedOptions(context, GetControlUiEntry(context, item))) {
        if (SendMessageW(combo, CB_GETCOUNT, 0, 0) >= count) break;
        WCHAR stem[kStemChars] = {};
        LoadUiString(context, option, stem, kStemChars, TRUE);
        const std::u16string name = ReadPrinterIniText(context, (std::u16string(stem) + u"Name").c_str(), kTextChars);
        const LRESULT row = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (row >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), option);
    }
    const int current = CurrentPresetRow(context);
    if (current >= 0) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
    return 1;
}

int ChoosePresetInCombo(DriverContext* context, PageDesc* page, PageItem* item)
{
    const HWND combo = static_cast<HWND>(item->window);
    if (combo == nullptr) return 1;
    const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (row < 0 || row >= kPresetRows) return 1;
    const auto option = static_cast<std::uint32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    // The preset that is current already is not loaded again.
    if (option == GetControlItemValue(context, item)) return 1;
    ManagePresetSnapshots(context, nullptr, 3);
    SelectPreset(context, static_cast<int>(row));
    SetControlItemValue(context, item, option);
    ApplyIconListValue(context);
    RefreshPresetCombos(context);
    RefreshPage(context, page, TRUE);
    if (const HWND window = PageWindowOf(page))
        SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    return 1;
}

void ApplySavedDeviceValues(DriverContext* context)
{
    SavedDeviceValue*& saved = context->workArea->features.savedDeviceValues;
    if (saved == nullptr) return;
    ItemTable* table = context->itemTable;
    for (const SavedDeviceValue* value = saved; value->itemIndex != 0 || value->option != 0; ++value) {
        if (table != nullptr && static_cast<int>(value->itemIndex) < table->count)
            WriteItemOption(context, &table->items[value->itemIndex], value->option);
    }
    FreeIfNotNull(saved);
    saved = nullptr;
    ReinitInputTrayCombos(context);
    ReinitOutputTrayCombos(context);
    ReinitPaperSizeCombos(context);
}

// The stored preset's name and comment become the current ones, without
// its settings; an index of no stored preset empties both.
void TakePresetTextsOnly(DriverContext* context, int row)
{
    const bool stored = row >= 0 && row < StoredPresetCount(context);
    const std::u16string name = stored ? ReadPrinterIniText(context, (PresetKey(row) + u"Name").c_str(), kTextChars) : u"";
    const std::u16string comment =
        stored ? ReadPrinterIniText(context, (PresetKey(row) + u"Comment").c_str(), kTextChars) : u"";
    // A text that is already current is not written again, so it is not
    // marked changed.
    for (const auto& [id, text] : {std::pair{wdmPresetName, &name}, std::pair{wdmPresetComment, &comment}}) {
        SettingItemDescriptor* item = FindItem(context, id);
        WCHAR current[kTextChars] = {};
        if (item != nullptr) GetItemString(context, item, current, kTextChars);
        if (item != nullptr && *text != current) SetItemString(context, item, text->c_str());
    }
}

// The settings the manager leaves the sheet with. A row the person chose
// (in the list, or by loading a file) that still stands is taken with its
// stored settings, unless it is the preset the sheet's settings belong to.
// Otherwise the sheet keeps its own settings (unsaved changes included, or
// a settings file read from the manager), named by their preset wherever
// moves put its row, or by none when it was deleted: a selection that only
// slid onto a row after a delete never replaces them.
void CloseManager(DriverContext* context, ManagerSession& session)
{
    std::uint8_t* sheet = session.sheetImage;
    session.sheetImage = nullptr;
    const int count = StoredPresetCount(context);
    const bool chosenStands = session.chosenRow >= 0 && session.chosenRow < count;
    const bool sheetsOwn = !chosenStands || session.chosenRow == session.sheetPresetRow;
    const int row = chosenStands ? session.chosenRow : session.sheetPresetRow;
    const bool storedRow = row >= 0 && row < count;
    if (sheetsOwn && sheet != nullptr)
        RestoreStoreImage(context, sheet);
    else
        DiscardStoreImage(context, sheet);
    ApplySavedDeviceValues(context);
    if (sheetsOwn) {
        if (storedRow) {
            SetPresetOption(context, row);
            // A name the person typed for the sheet's preset stays, under
            // its row wherever moves put it.
            const bool typed = session.sheetNameTyped && row == session.sheetPresetRow;
            const std::u16string name = HeldText(context, wdmPresetName);
            TakePresetTextsOnly(context, row);
            SettingItemDescriptor* nameItem = FindItem(context, wdmPresetName);
            if (typed && nameItem != nullptr) {
                SetItemString(context, nameItem, name.c_str());
                NoteTypedName(context, row);
            }
        } else {
            SetItemOption(context, rdmPresetNo, kOptionNoPreset);
            // The preset the settings were of is gone: nothing names it any more.
            if (session.sheetHadPreset) {
                TakePresetTextsOnly(context, -1);
                ForgetTypedName(context);
            }
        }
        return;
    }
    TakeStoredPreset(context, storedRow ? row : 0);
}

// Why a name typed on a page cannot rename the preset in force; 0 when it can.
std::uint32_t RenameRefusal(DriverContext* context, int row, const std::u16string& name)
{
    if (name.empty()) return kStringNameEmpty;
    // The default preset is never written, and no preset has no name to change.
    if (row < 1 || row >= StoredPresetCount(context)) return kStringNotRenamable;
    const int found = FindPresetByName(context, name.c_str(), row);
    if (found >= 0 && found != row) return kStringNameTaken;
    return 0;
}

// The name of the preset in force as the name setting holds it; empty for none.
std::u16string OwnPresetName(DriverContext* context, int row)
{
    if (row < 0 || row >= StoredPresetCount(context)) return {};
    return TextAsHeld(context, wdmPresetName, StoredName(context, row));
}

// A name typed into a page's preset-name edit stays as typed: it is the
// name a "Save preset" of the Change sub-sheet stores the settings under,
// and the sheet's OK renames the preset in force with it.
void LeavePresetNameEdit(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam)
{
    NotifyPageControl(context, page, item, wParam, lParam);
    const HWND window = PageWindowOf(page);
    if (window != nullptr && IsEditRefusalWaiting(context, window)) return;
    const int row = CurrentPresetRow(context);
    if (HeldText(context, wdmPresetName) == OwnPresetName(context, row))
        ForgetTypedName(context);
    else
        NoteTypedName(context, row);
}

// The page of the sheet in front when it is a page with a preset-name
// edit; else the page given.
PageDesc* PresetPageInFront(DriverContext* context, PageDesc* page)
{
    const HWND window = PageWindowOf(page);
    const HWND frame = window != nullptr ? GetParent(window) : nullptr;
    const HWND front = frame != nullptr ? reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0))
                                        : nullptr;
    if (front == nullptr || front == window) return page;
    for (const PresetPageControls& controls : kPresetPages) {
        PageDesc* shown = FindPage(context, static_cast<std::int16_t>(controls.pageId));
        if (shown != nullptr && shown->window == front) return shown;
    }
    return page;
}

// Whether the sheet may take its OK with the name typed for its preset: a
// name is refused, with the preset's own shown again, where it would rename
// the default preset or no preset, or is empty or another preset's.
bool AcceptTypedName(DriverContext* context, PageDesc* page)
{
    int typedRow = -1;
    if (!FindTypedName(context, typedRow)) return true;
    const int row = CurrentPresetRow(context);
    const std::u16string name = HeldText(context, wdmPresetName);
    const std::u16string own = OwnPresetName(context, row);
    // A preset chosen since brought its own name.
    if (typedRow != row || name == own) {
        ForgetTypedName(context);
        return true;
    }
    const std::uint32_t refusal = RenameRefusal(context, row, name);
    if (refusal == 0) return true;
    ForgetTypedName(context);
    if (SettingItemDescriptor* nameItem = FindItem(context, wdmPresetName))
        SetItemString(context, nameItem, own.c_str());
    for (const PresetPageControls& controls : kPresetPages) {
        PageDesc* open = FindPage(context, static_cast<std::int16_t>(controls.pageId));
        if (open != nullptr && open->window != nullptr) ShowStoredEditText(context, open, controls.nameEdit);
    }
    // The reason is shown over the page the person is on when it has a
    // name edit (the name was typed there), else over the preset page, and
    // the sheet stays on that page with the person on its name edit.
    PageDesc* refusing = PresetPageInFront(context, page);
    const PresetPageControls* controls = PresetControlsOf(refusing);
    PageItem* edit = controls != nullptr
                         ? FindPageControl(context, refusing, static_cast<std::int16_t>(controls->nameEdit))
                         : nullptr;
    if (edit != nullptr && edit->window != nullptr)
        RefuseEditText(context, refusing, edit, static_cast<std::uint16_t>(refusal));
    else
        ShowPresetMessage(context, PageWindowOf(page), refusal, MB_ICONWARNING);
    return false;
}

// When the document sheet applies, the preset whose name the person typed
// takes it in the list; its settings file is left as it is, as the
// settings handed back may be an application's own.
void RenameTypedPreset(DriverContext* context)
{
    int row = -1;
    const bool typed = FindTypedName(context, row);
    ForgetTypedName(context);
    if (!typed || row < 1 || row != CurrentPresetRow(context) || row >= StoredPresetCount(context)) return;
    const std::u16string name = HeldText(context, wdmPresetName);
    if (RenameRefusal(context, row, name) != 0 || name == OwnPresetName(context, row)) return;
    WritePrinterIniText(context, (PresetKey(row) + u"Name").c_str(), name.c_str());
    ManagePresetSnapshots(context, nullptr, 3);
    RefreshPresetCombos(context);
}

// The manager opens on the current preset's row with its stored settings;
// the sheet's own settings wait in the manager's session for its
// settings-file dialog and for the close.
int RunManageButton(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam)
{
    const std::uint32_t option = GetItemOption(context, rdmPresetNo);
    const int row = static_cast<int>(option) - kOptionFirstPreset;
    ManagerSession& session = OpenManagerSession(context);
    DiscardStoreImage(context, session.sheetImage);
    session.sheetImage = CaptureStoreImage(context);
    session.sheetPresetRow = row >= 0 && row < StoredPresetCount(context) ? row : -1;
    session.sheetHadPreset = session.sheetPresetRow >= 0;
    session.chosenRow = -1;
    int typedRow = -1;
    session.sheetNameTyped = FindTypedName(context, typedRow) && typedRow == session.sheetPresetRow;
    SetItemOption(context, kManagerListItem, option);
    SelectPreset(context, row);
    ApplyIconListValue(context);
    // The button's own handling opens the manager.
    NotifyPageControl(context, page, item, wParam, lParam);
    CloseManager(context, session);
    CloseManagerSession(context);
    RefreshPresetCombos(context);
    RefreshPage(context, page, TRUE);
    return 1;
}

int HandlePresetControls(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message,
                         WPARAM wParam, LPARAM lParam, const PresetPageControls& controls)
{
    if (controls.combo != 0 && item->controlId == controls.combo) {
        if (message == WM_INITDIALOG) return InitPresetCombo(context, item);
        if (IsCommandOf(message, wParam, item)) return ChoosePresetInCombo(context, page, item);
        return 0;
    }
    if (controls.nameEdit != 0 && item->controlId == controls.nameEdit) {
        if (!IsCommandOf(message, wParam, item) || HIWORD(wParam) != EN_KILLFOCUS) return 0;
        LeavePresetNameEdit(context, page, item, wParam, lParam);
        RefreshPresetCombos(context);
        return 1;
    }
    if (item->controlId == controls.manageButton && IsCommandOf(message, wParam, item))
        return RunManageButton(context, page, item, wParam, lParam);
    return -1;
}

// ---- page 1001 -------------------------------------------------------------------------------------

bool IsUsable(DriverContext* context, PageDesc* page, std::uint16_t controlId)
{
    const PageItem* control = FindPageControl(context, page, static_cast<std::int16_t>(controlId));
    return control != nullptr && control->window != nullptr && !IsItemHidden(control) && !IsItemDisabled(control);
}

void ShowPresetMenu(DriverContext* context, PageDesc* page, PageItem* list, LPARAM lParam)
{
    const HWND window = static_cast<HWND>(list->window);
    if (window == nullptr || !IsWindowEnabled(window)) return;
    // The row under the mouse is selected first, as a left click does.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, lParam);
    SendMessageW(window, WM_LBUTTONUP, 0, lParam);
    const HMODULE library = LoadUiResourceLibrary(context);
    const HMENU menu = library != nullptr ? LoadMenuW(library, MAKEINTRESOURCEW(kPresetMenu)) : nullptr;
    if (menu == nullptr) return;
    if (const HMENU popup = GetSubMenu(menu, 0)) {
        if (!IsUsable(context, page, kManageOnPresetPage)) EnableMenuItem(popup, 0, MF_BYPOSITION | MF_GRAYED);
        if (!IsUsable(context, page, kChangeButton)) EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED);
        POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ClientToScreen(window, &at);
        TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, PageWindowOf(page), nullptr);
    }
    DestroyMenu(menu);
}

int HandleIconList(DriverContext* context, PageDesc* page, PageItem* list, std::uint32_t message, WPARAM wParam,
                   LPARAM lParam)
{
    const HWND window = PageWindowOf(page);
    if (message == WM_COMMAND && window != nullptr) {
        if (LOWORD(wParam) == kMenuChange) PostMessageW(window, WM_COMMAND, kChangeButton, 0);
        if (LOWORD(wParam) == kMenuManage) PostMessageW(window, WM_COMMAND, kManageOnPresetPage, 0);
    } else if (message == WM_LBUTTONDBLCLK && window != nullptr) {
        if (IsUsable(context, page, kChangeButton)) PostMessageW(window, WM_COMMAND, kChangeButton, 0);
    } else if (message == WM_RBUTTONDOWN) {
        ShowPresetMenu(context, page, list, lParam);
    }
    return 0;
}

// After a Change sub-sheet that was not accepted the watermark follows the
// stored stamps again.
void RealignWatermark(DriverContext* context)
{
    const std::uint32_t id = GetItemValue(context, rdmWmID);
    if (GetItemValue(context, rdmFuncSelectWaterMark) != 0 && static_cast<int>(id) < GetStampCount(context)) {
        LoadStampSlot(context, static_cast<int>(id));
        const std::uint32_t kind = GetItemValue(context, rdmWmKind);
        if (kind >= 1 && kind <= 3) SetItemValue(context, rdmWmID, id);
        return;
    }
    SetItemValue(context, rdmFuncSelectWaterMark, 0);
    SetItemValue(context, rdmWmID, 0);
}

// The Change sub-sheet changes the preset in force: a save stores it (or a
// new preset, which is then in force), and the sheet takes the preset in
// force as stored, as after a choice on the page; a name the person typed
// for it before stays, as the manager keeps it.
int RunChangeButton(DriverContext* context, PageDesc* page, PageItem* button)
{
    const int count = StoredPresetCount(context);
    std::uint32_t offers = kUiChangeOffersNew;
    if (IsStoredPresetWritable(context, CurrentPresetRow(context)))
        offers = count >= kPresetRows ? kUiChangeOffersSave : kUiChangeOffersNew | kUiChangeOffersSave;
    RaiseUiFlags(context, offers);
    if (GetItemOption(context, rdmPresetNo) == kOptionNoPreset) {
        if (PageItem* list = FindPageControl(context, page, kIconList))
            ResolveOptionConflict(context, page, GetControlUiEntry(context, list), list->followUpCommand);
    }
    int typedRow = -1;
    const bool typed = FindTypedName(context, typedRow);
    const std::u16string typedName = HeldText(context, wdmPresetName);
    const std::uint32_t presetBefore = GetItemOption(context, rdmPresetNo);
    const int result = LaunchSubDialog(context, kSheetGroupEdit, kPageEdit, PageWindowOf(page));
    const bool accepted = result > 0 && context->workArea->pageEngine.accepted == 1;
    // The request was for this sub-sheet only: a cancelled sheet must not
    // hand it on to the next sheet that opens.
    context->workArea->UiFlags &= ~(kUiChangeOffersNew | kUiChangeOffersSave | kUiSavingNewPreset);
    if (!accepted) RealignWatermark(context);
    const int grown = StoredPresetCount(context);
    if (grown == count + 1) TakeStoredPreset(context, grown - 1);
    ReselectPresetKeepingFour(context, page, button, presetBefore);
    SettingItemDescriptor* nameItem = FindItem(context, wdmPresetName);
    if (typed && typedRow == CurrentPresetRow(context) && nameItem != nullptr) {
        SetItemString(context, nameItem, typedName.c_str());
        NoteTypedName(context, typedRow);
    }
    // The sub-sheet's choices and saves show on the preset controls of the
    // sheet's pages behind it too; however it ended, those list the stored
    // presets as they are now and show the preset in force.
    RefreshPresetCombos(context);
    if (button->window != nullptr) InvalidateRect(static_cast<HWND>(button->window), nullptr, TRUE);
    return 1;
}

void ResolveRaisedConflict(DriverContext* context, PageDesc* page)
{
    std::uint32_t& flags = context->workArea->UiFlags;
    if ((flags & kUiConflictOfControl) == 0) return;
    const auto controlId = static_cast<std::int16_t>(flags & kUiControlIdMask);
    flags &= ~(kUiConflictOfControl | kUiControlIdMask);
    if (PageItem* control = FindPageControl(context, page, controlId))
        ResolveOptionConflict(context, page, GetControlUiEntry(context, control), control->followUpCommand);
}

int HandlePresetPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                     LPARAM lParam)
{
    if (item == nullptr) {
        ResolveRaisedConflict(context, page);
        return 0;
    }
    if (item->controlId == kIconList) return HandleIconList(context, page, item, message, wParam, lParam);
    if (!IsCommandOf(message, wParam, item)) return 0;
    switch (item->controlId) {
    case kDefaultButton:
        TakeStoredPreset(context, 0);
        RefreshPresetCombos(context);
        RefreshPage(context, page, TRUE);
        return 1;
    case kChangeButton:
        return RunChangeButton(context, page, item);
    case kUtilityButton:
        if (!IsFeatureClassOn(context, kFeatureUtility, 0)) return 0;
        ReadPrintNotificationSupport(context, 1);
        NotifyPageControl(context, page, item, wParam, lParam);
        return 1;
    default:
        return 0;
    }
}

// ---- the save dialog -----------------------------------------------------------------------------

std::u16string CurrentPresetName(DriverContext* context)
{
    WCHAR name[kTextChars] = {};
    if (const SettingItemDescriptor* item = FindItem(context, wdmPresetName))
        GetItemString(context, item, name, kTextChars);
    return name;
}

// The name the dialog proposes for a copy of a stored preset.
void ProposeCopyName(DriverContext* context)
{
    const std::u16string name = CurrentPresetName(context);
    if (FindPresetByName(context, name.c_str(), CurrentPresetRow(context)) < 0) return;
    WCHAR prefix[kTextChars] = {};
    LoadUiString(context, kStringCopyOf, prefix, kTextChars, TRUE);
    const std::u16string proposed = std::u16string(prefix) + name;
    SetControlItemText(context, kSaveNameEdit, proposed.c_str());
}

// Whether the name of the dialog may be saved; the row to save into in
// rdmPresetNo (118 for a new preset).
bool AcceptPresetName(DriverContext* context, HWND dialog)
{
    const std::u16string name = CurrentPresetName(context);
    if (name.empty()) {
        ShowPresetMessage(context, dialog, kStringNameEmpty, MB_ICONWARNING);
        return false;
    }
    const int current = CurrentPresetRow(context);
    int row = FindPresetByName(context, name.c_str(), current);
    if (current >= 0) {
        if (row < 0) {
            row = current;
        } else if (row != current) {
            ShowPresetMessage(context, dialog, kStringNameTaken, MB_ICONWARNING);
            return false;
        }
    }
    if (row < 0 && GetPresetCount(context) >= kPresetRows) {
        ShowPresetMessage(context, dialog, kStringPresetsFull, MB_ICONWARNING);
        return false;
    }
    // The default preset is never written, so its name is refused like a
    // preset that must not be overwritten.
    if (row == 0 || (row > 0 && !IsStoredPresetWritable(context, row))) {
        ShowPresetMessage(context, dialog, kStringFixedPreset, MB_ICONWARNING);
        return false;
    }
    if (row >= 1 && GetItemOption(context, rdmPresetNo) == kOptionNoPreset &&
        AskPresetQuestion(context, dialog, kStringReplacePreset) != IDYES)
        return false;
    SetItemOption(context, rdmPresetNo, row >= 0 ? static_cast<std::uint32_t>(row + kOptionFirstPreset) : kOptionNoPreset);
    return true;
}

int HandleSaveDialog(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam)
{
    if (item != nullptr) return 0;
    std::uint32_t& flags = context->workArea->UiFlags;
    if ((flags & kUiSavingNewPreset) != 0) {
        SetItemOption(context, rdmPresetNo, kOptionNoPreset);
        flags &= ~kUiSavingNewPreset;
    }
    if (message == WM_INITDIALOG) ProposeCopyName(context);
    if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
    if (AcceptPresetName(context, PageWindowOf(page))) return 0;
    FocusControl(page, kSaveNameEdit);
    return 1;
}

// ---- the manager ------------------------------------------------------------------------------------

struct Manager {
    DriverContext* context;
    PageDesc* page;
    PageItem* list;
    HWND listWindow;
};

int SelectedRow(const Manager& m)
{
    return static_cast<int>(SendMessageW(m.listWindow, LB_GETCURSEL, 0, 0));
}

int RowCount(const Manager& m)
{
    return static_cast<int>(SendMessageW(m.listWindow, LB_GETCOUNT, 0, 0));
}

void SetListRow(const Manager& m, int row)
{
    SetControlItemValue(m.context, m.list, static_cast<std::uint32_t>(row + kOptionFirstPreset));
}

void ShowRowTexts(const Manager& m, int row)
{
    WCHAR text[kTextChars] = {};
    ReadPresetRowString(m.context, m.list, row, 1, text);
    SetControlItemText(m.context, kManagerNameEdit, text);
    ReadPresetRowString(m.context, m.list, row, 2, text);
    SetControlItemText(m.context, kManagerCommentEdit, text);
}

// The row becomes the manager's selection and the settings in force.
void TakeManagerRow(const Manager& m, int row)
{
    SendMessageW(m.listWindow, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SelectPreset(m.context, row);
    SetListRow(m, row);
    ApplyControlValue(m.context, m.page, m.list, 0, FALSE);
}

// A row the person picks in the list: the list's own handling takes it,
// and the manager remembers it as the person's choice.
int ChooseManagerRow(const Manager& m, PageItem* list, WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != LBN_SELCHANGE) return 0;
    NotifyPageControl(m.context, m.page, list, wParam, lParam);
    const int row = static_cast<int>(GetControlItemValue(m.context, m.list)) - kOptionFirstPreset;
    if (ManagerSession* session = FindManagerSession(m.context))
        session->chosenRow = row >= 0 && row < StoredPresetCount(m.context) ? row : -1;
    return 1;
}

int MoveRow(const Manager& m, int step)
{
    const int selected = SelectedRow(m);
    const int rows = RowCount(m);
    int target = selected;
    if (step < 0 && selected > 0) target = selected - 1;
    if (step > 0 && selected < rows - 1) target = selected + 1;
    // The default preset never moves, and nothing moves onto it.
    if (target == selected || selected < 1 || target < 1) return 1;
    SwapPresetRows(m.context, m.list, selected, target);
    RefreshPresetCombos(m.context);
    SendMessageW(m.listWindow, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
    SetListRow(m, target);
    ShowRowTexts(m, target);
    RefreshPage(m.context, m.page, FALSE);
    return 1;
}

int DeleteRow(const Manager& m, PageItem* button)
{
    const int selected = SelectedRow(m);
    const int rows = RowCount(m);
    if (selected < 1 || selected >= rows) return 1;
    // The description asks first; only an OK deletes.
    if (ResolveButtonConflict(m.context, m.page, GetControlUiEntry(m.context, button)) != IDOK) return 1;
    for (int row = selected; row < rows - 1; ++row) SwapPresetRows(m.context, m.list, row, row + 1);
    RemoveLastPresetRow(m.context, m.list, rows - 1);
    RefreshPresetCombos(m.context);
    const int next = selected == rows - 1 ? rows - 2 : selected;
    TakeManagerRow(m, next);
    ShowRowTexts(m, next);
    RefreshPage(m.context, m.page, TRUE);
    return 1;
}

// The file name without its folder and without its last extension.
std::u16string NameOfFile(std::u16string_view path)
{
    const std::size_t slash = path.find_last_of(u"\\/");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::u16string(name);
}

// Whether a listed preset has the name already.
bool IsPresetNameTaken(DriverContext* context, std::u16string_view name)
{
    for (int row = 0; row < StoredPresetCount(context); ++row)
        if (StoredName(context, row) == name) return true;
    return false;
}

// The name with the ending, the name cut so that the whole fits what the
// name setting holds.
std::u16string NameWithEnding(DriverContext* context, std::u16string name, const std::u16string& ending)
{
    const std::u16string held = TextAsHeld(context, wdmPresetName, name + ending);
    if (held.size() < name.size() + ending.size())
        name.resize(held.size() > ending.size() ? held.size() - ending.size() : 0);
    while (!name.empty() && TextAsHeld(context, wdmPresetName, name + ending) != name + ending) name.pop_back();
    return name + ending;
}

// A name no listed preset has for a preset whose own name another has:
// "Copy of <name>", else "Copy of <name> (2)", "(3)" and on.
std::u16string FreeCopyName(DriverContext* context, const std::u16string& name)
{
    WCHAR prefix[kTextChars] = {};
    LoadUiString(context, kStringCopyOf, prefix, kTextChars, TRUE);
    const std::u16string copy = std::u16string(prefix) + name;
    std::u16string candidate = NameWithEnding(context, copy, u"");
    for (unsigned number = 2; IsPresetNameTaken(context, candidate) && number <= kPresetRows + 1; ++number)
        candidate = NameWithEnding(context, copy, u" (" + DecimalText(number) + u")");
    return candidate;
}

// Whether two paths name one file (Windows paths: case does not matter).
bool IsSameFile(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The row that lists the file already, -1 when none does.
int FindListedFileRow(DriverContext* context, const std::u16string& path)
{
    for (int row = 0; row < StoredPresetCount(context); ++row)
        if (IsSameFile(ReadPrinterIniText(context, PresetKey(row).c_str(), kTextChars), path)) return row;
    return -1;
}

// The row becomes the person's choice in the manager and the settings in force.
void ChooseLoadedRow(const Manager& m, int row)
{
    if (ManagerSession* session = FindManagerSession(m.context)) session->chosenRow = row;
    SelectPreset(m.context, row);
    SetListRow(m, row);
    ApplyControlValue(m.context, m.page, m.list, 0, FALSE);
    RefreshPresetCombos(m.context);
    SetListRow(m, row);
    RefreshPage(m.context, m.page, TRUE);
}

bool ImportPresetFile(const Manager& m, const std::u16string& path)
{
    // A file the list holds already is chosen in its row, not listed twice.
    if (const int listed = FindListedFileRow(m.context, path); listed >= 0) {
        ChooseLoadedRow(m, listed);
        return true;
    }
    if (GetPresetCount(m.context) >= kPresetRows) {
        ShowPresetMessage(m.context, m.listWindow != nullptr ? GetParent(m.listWindow) : nullptr, kStringPresetsFull,
                          MB_ICONWARNING);
        return false;
    }
    const std::u16string section = PrinterSection(m.context);
    WCHAR name[kTextChars] = {};
    WCHAR comment[kTextChars] = {};
    const WCHAR* nameKey = GetItemName(m.context, wdmPresetName);
    const WCHAR* commentKey = GetItemName(m.context, wdmPresetComment);
    GetPrivateProfileStringW(section.c_str(), nameKey != nullptr ? nameKey : u"wdmPresetName", u"", name, kTextChars,
                             path.c_str());
    GetPrivateProfileStringW(section.c_str(), commentKey != nullptr ? commentKey : u"wdmPresetComment", u"", comment,
                             kTextChars, path.c_str());
    // A file without a preset name, or with one another row has (a preset
    // saved to a file and loaded back), is listed under the file's own name;
    // when a row has that too (the file is named after the preset), under a
    // copy's name: no two rows share a name, which the manager would refuse
    // to close on.
    std::u16string shown = name;
    if (shown.empty() || IsPresetNameTaken(m.context, shown)) {
        const std::u16string fileName = NameOfFile(path);
        if (!IsPresetNameTaken(m.context, fileName))
            shown = fileName;
        else
            shown = FreeCopyName(m.context, shown.empty() ? fileName : shown);
    }
    if (!AppendPresetEntry(m.context, path.c_str(), shown.c_str(), comment)) return false;
    // The file loaded is the person's choice.
    ChooseLoadedRow(m, StoredPresetCount(m.context) - 1);
    return true;
}

int LoadFiles(const Manager& m, PageItem* button, WPARAM wParam, LPARAM lParam)
{
    if (RowCount(m) >= kPresetRows) return 1;
    WCHAR* last = GetLastFilePath(m.context);
    if (last == nullptr) return 1;
    last[0] = 0;
    NotifyPageControl(m.context, m.page, button, wParam, lParam);
    // A dialog that ended with OK left its file behind.
    if (last[0] == 0) return 1;
    const std::u16string chosen(last);
    for (const std::u16string& file : SplitChosenFiles(chosen, GetLastFileNameOffset(m.context)))
        if (!ImportPresetFile(m, file)) break;
    return 1;
}

bool IsCustomMediaItem(DriverContext* context, const SettingItemDescriptor* item)
{
    return item->id >= kFirstCustomMediaItem && item->id <= kLastCustomMediaItem && IsCustomMediaEnabled(context);
}

void SaveDeviceValues(DriverContext* context)
{
    SavedDeviceValue*& saved = context->workArea->features.savedDeviceValues;
    FreeIfNotNull(saved);
    saved = nullptr;
    ItemTable* table = context->itemTable;
    if (table == nullptr || table->items == nullptr) return;
    std::vector<SavedDeviceValue> values;
    for (int i = 0; i < table->count; ++i) {
        const SettingItemDescriptor* item = &table->items[i];
        if (IsPrinterIniItem(item) || IsCustomMediaItem(context, item))
            values.push_back({static_cast<std::uint32_t>(i), ReadItemOption(context, item)});
    }
    saved = static_cast<SavedDeviceValue*>(
        AllocZeroed(static_cast<std::uint32_t>((values.size() + 1) * sizeof(SavedDeviceValue))));
    if (saved != nullptr) std::copy(values.begin(), values.end(), saved);
}

// The stored preset's settings file, empty beyond the stored rows.
std::u16string PresetFileOfRow(DriverContext* context, int row)
{
    if (row < 0 || row >= StoredPresetCount(context)) return {};
    return ReadPrinterIniText(context, PresetKey(row).c_str(), kTextChars);
}

// The row that lists the settings file now, -1 when none does.
int FindPresetFileRow(DriverContext* context, const std::u16string& file)
{
    for (int row = 0; !file.empty() && row < StoredPresetCount(context); ++row)
        if (PresetFileOfRow(context, row) == file) return row;
    return -1;
}

int RefreshFromPrinter(const Manager& m)
{
    RefreshDeviceInfoNow(m.context, m.page);
    SaveDeviceValues(m.context);
    // The list is read again: the sheet's preset is found by its file.
    ManagerSession* session = FindManagerSession(m.context);
    const std::u16string sheetFile = session != nullptr ? PresetFileOfRow(m.context, session->sheetPresetRow) : u"";
    const std::u16string chosenFile = session != nullptr ? PresetFileOfRow(m.context, session->chosenRow) : u"";
    ReloadDefaultPresets(m.context, TRUE);
    if (session != nullptr) {
        session->sheetPresetRow = FindPresetFileRow(m.context, sheetFile);
        session->chosenRow = FindPresetFileRow(m.context, chosenFile);
    }
    const int duplicate = PostDuplicatePresetName(m.context, PageWindowOf(m.page), -1);
    const int row = duplicate >= 0 ? duplicate : 0;
    RefreshPresetCombos(m.context);
    SendMessageW(m.listWindow, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    if (const HWND edit = ControlWindow(m.page, kManagerNameEdit)) {
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
    }
    TakeManagerRow(m, row);
    RefreshPage(m.context, m.page, TRUE);
    return 1;
}

// The settings-file dialog works on the settings the sheet holds: New
// writes them into the file and its install package, and a file Read
// becomes them, of no stored preset, with no row of the list selected.
// The manager goes on with its own settings otherwise.
int RunSettingsFiles(const Manager& m, PageItem* button, WPARAM wParam, LPARAM lParam)
{
    ManagerSession* session = FindManagerSession(m.context);
    std::uint8_t* managers = CaptureStoreImage(m.context);
    if (managers == nullptr || session == nullptr || session->sheetImage == nullptr) {
        DiscardStoreImage(m.context, managers);
        return 0;
    }
    RestoreStoreImage(m.context, session->sheetImage);
    session->sheetImage = nullptr;
    NotifyPageControl(m.context, m.page, button, wParam, lParam);
    const PageEngineState& engine = m.context->workArea->pageEngine;
    if (engine.accepted != 1 || engine.fileActionCode != kFileActionRead) {
        session->sheetImage = CaptureStoreImage(m.context);
        RestoreStoreImage(m.context, managers);
        RefreshPage(m.context, m.page, TRUE);
        return 1;
    }
    DiscardStoreImage(m.context, managers);
    SetItemOption(m.context, rdmPresetNo, kOptionNoPreset);
    SelectPreset(m.context, -1);
    session->sheetImage = CaptureStoreImage(m.context);
    session->sheetPresetRow = -1;
    session->chosenRow = -1;
    SendMessageW(m.listWindow, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetItemOption(m.context, kManagerListItem, kOptionNoPreset);
    RefreshPresetCombos(m.context);
    RefreshPage(m.context, m.page, TRUE);
    return 1;
}

// The default preset (row 0) and no row have no texts the manager writes:
// a name or comment changed there is refused, and the row's own shown again.
void RefuseRowTextsChange(const Manager& m, PageItem* edit, int row)
{
    const bool listed = row >= 0 && row < StoredPresetCount(m.context);
    const std::uint16_t id = edit->controlId == kManagerNameEdit ? wdmPresetName : wdmPresetComment;
    WCHAR own[kTextChars] = {};
    if (listed) ReadPresetRowString(m.context, m.list, row, edit->controlId == kManagerNameEdit ? 1 : 2, own);
    if (HeldText(m.context, id) == TextAsHeld(m.context, id, own)) return;
    if (listed) {
        ShowRowTexts(m, row);
    } else if (SettingItemDescriptor* item = FindItem(m.context, id)) {
        SetItemString(m.context, item, own);
    }
    RefuseEditText(m.context, m.page, edit, static_cast<std::uint16_t>(kStringNotRenamable));
}

// The edited name and comment go into the selected preset: its settings
// file is written only when it may be, else only its listed texts change.
// An empty name is refused by the name edit alone, once, and the name edit
// keeps the focus; the comment edit then keeps its text without storing
// the preset, so the two edits never hand the focus back and forth.
int LeaveTextEdit(const Manager& m, PageItem* edit, WPARAM wParam, LPARAM lParam)
{
    NotifyPageControl(m.context, m.page, edit, wParam, lParam);
    if (HIWORD(wParam) != EN_KILLFOCUS) return 1;
    const HWND dialog = PageWindowOf(m.page);
    if (dialog != nullptr && IsEditRefusalWaiting(m.context, dialog)) return 1;
    const int row = static_cast<int>(GetControlItemValue(m.context, m.list)) - kOptionFirstPreset;
    if (row < 1 || row >= kPresetRows) {
        RefuseRowTextsChange(m, edit, row);
        return 1;
    }
    if (ManagerSession* session = FindManagerSession(m.context); session != nullptr && session->sheetPresetRow == row)
        session->sheetNameTyped = false;
    const std::u16string name = CurrentPresetName(m.context);
    if (name.empty()) {
        if (edit->controlId != kManagerNameEdit) return 1;
        // The name edit is refused as every text edit is: once, and it has
        // the focus back once the focus on its way elsewhere has arrived.
        RefuseEditText(m.context, m.page, edit, static_cast<std::uint16_t>(kStringNameEmpty));
        SendMessageW(m.listWindow, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        return 1;
    }
    if (IsStoredPresetWritable(m.context, row) && PreparePresetFileName(m.context, row)) {
        SaveStoredPreset(m.context, row);
        return 1;
    }
    WCHAR comment[kTextChars] = {};
    if (const SettingItemDescriptor* item = FindItem(m.context, wdmPresetComment))
        GetItemString(m.context, item, comment, kTextChars);
    WritePresetRowTexts(m.context, m.list, row, name.c_str(), comment);
    return 1;
}

int HandleManager(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                  LPARAM lParam)
{
    if (item == nullptr && message == WM_INITDIALOG) {
        // A list that an earlier manager left behind is dropped with its memory.
        FreeIfNotNull(context->workArea->features.savedDeviceValues);
        context->workArea->features.savedDeviceValues = nullptr;
        return 0;
    }
    PageItem* list = FindPageControl(context, page, kManagerList);
    const Manager m{context, page, list, list != nullptr ? static_cast<HWND>(list->window) : nullptr};
    if (list == nullptr || m.listWindow == nullptr) return 0;
    if (item == nullptr) {
        if (message != kMsgDuplicatePreset) return 0;
        const int row = static_cast<int>(wParam);
        ShowPresetMessage(context, PageWindowOf(page), kStringNameTaken, MB_ICONWARNING);
        FocusControl(page, kManagerNameEdit);
        TakeManagerRow(m, row);
        RefreshPage(context, page, TRUE);
        return 1;
    }
    if (item->controlId == kManagerStatus) {
        if (message == WM_PAINT) BuildSettingsSummary(context, page, item);
        return 0;
    }
    if (!IsCommandOf(message, wParam, item)) return 0;
    switch (item->controlId) {
    case kManagerList:
        return ChooseManagerRow(m, item, wParam, lParam);
    case kMoveBackButton:
        return MoveRow(m, -1);
    case kMoveNextButton:
        return MoveRow(m, 1);
    case kDeleteButton:
        return DeleteRow(m, item);
    case kLoadButton:
        return LoadFiles(m, item, wParam, lParam);
    case kRefreshButton:
        return RefreshFromPrinter(m);
    case kSettingsFilesButton:
        return RunSettingsFiles(m, item, wParam, lParam);
    case kManagerNameEdit:
    case kManagerCommentEdit:
        if (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != EN_KILLFOCUS) return 0;
        return LeaveTextEdit(m, item, wParam, lParam);
    default:
        return 0;
    }
}

// ---- the enable states of the manager's buttons ------------------------------------------------------

// Whether the control is disabled for the selected row; -1 for a control
// this module does not decide.
int ManagerButtonDisabled(std::uint16_t controlId, int row, int count, int rows)
{
    switch (controlId) {
    case kMoveBackButton:
        return !(row >= 2 && row < count);
    case kMoveNextButton:
        return !(row >= 1 && row < count - 1);
    case kDeleteButton:
        return !(row >= 1 && row < count);
    case kLoadButton:
        return !(rows <= kPresetRows - 1);
    case kManagerSave:
        return !(row >= 0);
    default:
        return -1;
    }
}

}  // namespace

int PresetModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                         LPARAM lParam, void*)
{
    if (context == nullptr || context->workArea == nullptr) return 0;
    if (message == kMsgMoveFocus && page != nullptr) {
        for (const FocusEdit& row : kFocusEdits) {
            if (row.pageId != page->pageId) continue;
            FocusControl(page, row.edit);
            return 1;
        }
    }
    if (page == nullptr) return 0;
    // The sheet's OK takes a typed preset name or refuses it; a cancelled
    // sheet renames nothing. The Change sub-sheet leaves the name to its
    // save buttons and to the sheet under it.
    if (item == nullptr && message == WM_NOTIFY && lParam != 0 &&
        (context->workArea->UiFlags & (kUiChangeOffersNew | kUiChangeOffersSave)) == 0) {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        if (code == static_cast<UINT>(PSN_RESET)) ForgetTypedName(context);
        if (code == static_cast<UINT>(PSN_APPLY) && !AcceptTypedName(context, page)) {
            if (const HWND window = PageWindowOf(page))
                SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
            return 1;
        }
    }
    if (page->pageId == kPageSavePreset) return HandleSaveDialog(context, page, item, message, wParam);
    if (page->pageId == kPageManager) return HandleManager(context, page, item, message, wParam, lParam);
    if (item != nullptr) {
        if (const PresetPageControls* controls = PresetControlsOf(page)) {
            const int handled = HandlePresetControls(context, page, item, message, wParam, lParam, *controls);
            if (handled >= 0) return handled;
        }
    }
    if (page->pageId == kPagePreset) return HandlePresetPage(context, page, item, message, wParam, lParam);
    return 0;
}

int PresetModuleEvent(DriverContext* context, std::uint32_t event, void* param, void*)
{
    if (event == kEventDocumentApplied && context != nullptr && context->workArea != nullptr) {
        RenameTypedPreset(context);
        return 0;
    }
    if (event != kModuleEventMayShowControl || param == nullptr || context == nullptr) return 0;
    auto* record = static_cast<DisabledStateEvent*>(param);
    // Only the manager's buttons are decided here: any other control of any
    // page passes without the stored presets being counted.
    if (record->item == nullptr || ManagerButtonDisabled(record->item->controlId, 0, 0, 0) < 0) return 0;
    const std::uint32_t option = GetItemOption(context, kManagerListItem);
    const int row = option >= kOptionFirstPreset ? static_cast<int>(option) - kOptionFirstPreset : -1;
    const int count = StoredPresetCount(context);
    PageDesc* manager = FindPage(context, kPageManager);
    const HWND list = ControlWindow(manager, kManagerList);
    const int rows = list != nullptr ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : count;
    const int disabled = ManagerButtonDisabled(record->item->controlId, row, count, rows);
    if (disabled < 0) return 0;
    record->item->state = static_cast<std::uint16_t>((record->item->state & ~(0x3u << kItemDisabledShift)) |
                                                     (static_cast<unsigned>(disabled) << kItemDisabledShift));
    record->result = static_cast<std::uint32_t>(disabled);
    record->decided = 1;
    return 1;
}

int FindPresetByName(DriverContext* context, const WCHAR* name, int preferred)
{
    if (context == nullptr || name == nullptr) return -1;
    const std::u16string_view wanted(name);
    const int count = StoredPresetCount(context);
    int first = -1;
    for (int row = 0; row < count; ++row) {
        if (StoredName(context, row) != wanted) continue;
        if (row == preferred) return row;
        if (first < 0) first = row;
    }
    return first;
}

int FindDuplicatePresetName(DriverContext* context, HWND dialog, int index)
{
    if (context == nullptr) return -1;
    const int count = StoredPresetCount(context);
    std::vector<std::u16string> names;
    for (int row = 0; row < count; ++row) names.push_back(StoredName(context, row));
    if (index == -1) {
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                if (!names[static_cast<std::size_t>(i)].empty() && names[static_cast<std::size_t>(i)] == names[static_cast<std::size_t>(j)]) return j;
        return -1;
    }
    WCHAR edited[kNameChars] = {};
    if (dialog != nullptr) GetDlgItemTextW(dialog, kManagerNameEdit, edited, kNameChars);
    if (edited[0] == 0) return -1;
    for (int j = 0; j < count; ++j)
        if (j != index && names[static_cast<std::size_t>(j)] == edited) return index > 0 ? index : j;
    return -1;
}

int PostDuplicatePresetName(DriverContext* context, HWND dialog, int index)
{
    const int row = FindDuplicatePresetName(context, dialog, index);
    if (row >= 0 && dialog != nullptr) PostMessageW(dialog, kMsgDuplicatePreset, static_cast<WPARAM>(row), 0);
    return row;
}

int ReadPresetRowString(DriverContext* context, PageItem* list, int row, int which, WCHAR* out)
{
    if (out == nullptr) return 0;
    out[0] = 0;
    if (context == nullptr || list == nullptr || (which != 1 && which != 2)) return 0;
    const std::u16string stem = RowStem(static_cast<HWND>(list->window), row);
    if (stem.empty()) return 0;
    const std::u16string text =
        ReadPrinterIniText(context, (stem + (which == 1 ? u"Name" : u"Comment")).c_str(), kTextChars);
    const std::size_t length = std::min<std::size_t>(text.size(), kTextChars - 1);
    std::copy_n(text.begin(), length, out);
    out[length] = 0;
    return static_cast<int>(length);
}

std::vector<std::u16string> SplitChosenFiles(std::u16string_view text, int nameOffset)
{
    if (nameOffset < 1 || static_cast<std::size_t>(nameOffset) > text.size()) return {std::u16string(text)};
    if (text[static_cast<std::size_t>(nameOffset) - 1] != u' ') return {std::u16string(text)};
    std::u16string folder(text.substr(0, static_cast<std::size_t>(nameOffset) - 1));
    if (folder.empty() || folder.back() != u'\\') folder += u'\\';
    std::vector<std::u16string> files;
    const auto namesFile = [&folder](const std::u16string& name) {
        const DWORD attributes = GetFileAttributesW((folder + name).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    };
    for (const std::u16string& name : SplitFileNames(text.substr(static_cast<std::size_t>(nameOffset)), namesFile))
        files.push_back(folder + name);
    return files;
}

BOOL SwapIniValues(const WCHAR* section, const WCHAR* keyA, const WCHAR* keyB, const WCHAR* file)
{
    if (section == nullptr || keyA == nullptr || keyB == nullptr || file == nullptr) return FALSE;
    WCHAR a[kTextChars] = {};
    WCHAR b[kTextChars] = {};
    GetPrivateProfileStringW(section, keyA, u"", a, kTextChars, file);
    GetPrivateProfileStringW(section, keyB, u"", b, kTextChars, file);
    return WritePrivateProfileStringW(section, keyA, b, file) && WritePrivateProfileStringW(section, keyB, a, file)
               ? TRUE
               : FALSE;
}

BOOL SwapPresetRows(DriverContext* context, PageItem* list, int rowA, int rowB)
{
    if (context == nullptr || list == nullptr) return FALSE;
    const std::u16string a = RowStem(static_cast<HWND>(list->window), rowA);
    const std::u16string b = RowStem(static_cast<HWND>(list->window), rowB);
    const WCHAR* file = GetSettingsIniPath(context);
    const std::u16string section = PrinterSection(context);
    if (a.empty() || b.empty() || file == nullptr || section.empty()) return FALSE;
    for (const char16_t* suffix : {u"", u"Name", u"Comment"})
        SwapIniValues(section.c_str(), (a + suffix).c_str(), (b + suffix).c_str(), file);
    ManagePresetSnapshots(context, nullptr, 3);
    // The sheet's preset and the person's choice go with their rows.
    if (ManagerSession* session = FindManagerSession(context)) {
        FollowSwap(session->sheetPresetRow, rowA, rowB);
        FollowSwap(session->chosenRow, rowA, rowB);
    }
    return TRUE;
}

BOOL WritePresetRowTexts(DriverContext* context, PageItem* list, int row, const WCHAR* name, const WCHAR* comment)
{
    if (context == nullptr || list == nullptr) return FALSE;
    const std::u16string stem = RowStem(static_cast<HWND>(list->window), row);
    if (stem.empty()) return FALSE;
    WritePrinterIniText(context, (stem + u"Name").c_str(), name != nullptr ? name : u"");
    WritePrinterIniText(context, (stem + u"Comment").c_str(), comment != nullptr ? comment : u"");
    ManagePresetSnapshots(context, nullptr, 3);
    return TRUE;
}

BOOL RemoveLastPresetRow(DriverContext* context, PageItem* list, int row)
{
    if (context == nullptr || list == nullptr) return FALSE;
    const std::u16string stem = RowStem(static_cast<HWND>(list->window), row);
    if (stem.empty()) return FALSE;
    for (const char16_t* suffix : {u"", u"Name", u"Comment"}) WritePrinterIniText(context, (stem + suffix).c_str(), u"");
    const int count = GetPresetCount(context);
    WritePrinterIniText(context, u"Count", DecimalText(static_cast<unsigned>(std::max(count - 1, 0))).c_str());
    ManagePresetSnapshots(context, nullptr, 3);
    if (ManagerSession* session = FindManagerSession(context)) {
        if (session->sheetPresetRow == row) session->sheetPresetRow = -1;
        if (session->chosenRow == row) session->chosenRow = -1;
    }
    return TRUE;
}

}  // namespace vexl::ui
