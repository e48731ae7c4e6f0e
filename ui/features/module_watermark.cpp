// Watermarks and stamps: the stamp list of the edit page with its new, edit
// and delete buttons, the stamp dialogs, the TrueType font choosers of the
// stamp, header/footer and copy-protect dialogs, the layout of the
// header/footer dialog, and the enable states and preview overlays.
#include "ui/features/module_watermark.h"

#include "common/core/admin_locks.h"
#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/core/switches.h"
#include "common/core/unit_conversions.h"
#include "common/storage/directories.h"
#include "common/storage/ini_lists.h"
#include "common/storage/resources.h"
#include "ui/features/module_font_subst.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/edit_controls.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/preview.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/pages/value_change.h"
#include "ui/services/controls.h"
#include "ui/services/messages.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace vexl::ui {
namespace {

// ---- pages and controls ---------------------------------------------------------------------

constexpr std::uint16_t kPageEdit = 1003;
constexpr std::uint16_t kPageStampText = 1022;
constexpr std::uint16_t kPageStampImage = 1023;
constexpr std::uint16_t kPageMargin = 1024;
constexpr std::uint16_t kPageOverlay = 1037;
constexpr std::uint16_t kPageCopyProtect = 4017;

constexpr std::uint16_t kStampCheck = 2088;
constexpr std::uint16_t kStampList = 2089;
constexpr std::uint16_t kEditButton = 2090;
constexpr std::uint16_t kNewTextButton = 2091;
constexpr std::uint16_t kNewImageButton = 2092;
constexpr std::uint16_t kPageDefaultButton = 2093;
constexpr std::uint16_t kDeleteButton = 2406;
constexpr std::uint16_t kNewOverlayButton = 2407;

constexpr std::uint16_t kTextNameEdit = 2310;
constexpr std::uint16_t kTextEdit = 2312;
constexpr std::uint16_t kImageNameEdit = 2339;
constexpr std::uint16_t kImageFileEdit = 2341;
constexpr std::uint16_t kOverlayNameEdit = 2584;
constexpr std::uint16_t kOverlayFileEdit = 2586;

constexpr std::uint16_t kMarginEdits[] = {2396, 2605, 2352, 2355};
// A control's label carries the control's id raised by 20000.
constexpr std::uint16_t kMarginLabelBase = 20000;
constexpr std::uint16_t kUnitMillimetreString = 153;
constexpr std::uint16_t kUnitInchString = 154;

// UiFlags requests of a stamp dialog: 0x20000000 starts a new stamp (the low
// word names the dialog's default button), 0x2000000 titles an edited one
// (the low word is the title string).
constexpr std::uint32_t kRequestNewStamp = 0x20000000;
constexpr std::uint32_t kRequestStampTitle = 0x2000000;

constexpr std::uint16_t kFixedStampMessage = 10041;
// A stamp text the job cannot carry: characters outside the code page the
// job is written in, or the quotation mark that ends the job's text.
constexpr std::uint16_t kStampCharactersMessage = 10080;
constexpr std::uint16_t kStampQuoteMessage = 10081;
constexpr std::uint16_t kStampNameEmptyMessage = 10093;
// The deletion is confirmed by 10029, or by 10063 while the overlay button
// is hidden.
constexpr std::uint16_t kConfirmDeleteMessage = 10029;
constexpr std::uint16_t kConfirmDeleteNoOverlayMessage = 10063;

// The three stamp kinds and their dialogs.
struct StampKind {
    std::uint8_t kind;
    std::uint16_t newButton;
    std::uint16_t dialog;
    std::uint16_t defaultButton;
    std::uint16_t nameEdit;
    std::uint16_t titleString;
};
constexpr StampKind kStampKinds[] = {
    {1, kNewTextButton, kPageStampText, 2330, kTextNameEdit, 5005},
    {2, kNewImageButton, kPageStampImage, 2347, kImageNameEdit, 5006},
    {3, kNewOverlayButton, kPageOverlay, 2581, kOverlayNameEdit, 5007},
};

const StampKind* StampKindOf(std::uint32_t kind)
{
    for (const StampKind& row : kStampKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

const StampKind* StampKindOfButton(std::uint16_t button)
{
    for (const StampKind& row : kStampKinds)
        if (row.newButton == button) return &row;
    return nullptr;
}

const StampKind* StampKindOfDialog(std::uint16_t dialog)
{
    for (const StampKind& row : kStampKinds)
        if (row.dialog == dialog) return &row;
    return nullptr;
}

// The font choosers: the combo, the ANSI name item it stores into and the
// dialog's default button, which resets it.
struct FontChooser {
    std::uint16_t page;
    std::uint16_t combo;
    std::uint16_t nameItem;
    std::uint16_t defaultButton;
};
constexpr FontChooser kFontChoosers[] = {
    {kPageStampText, 2314, wdmWmFontName, 2330},
    {kPageMargin, 2647, rdmHFFontName, 2357},
    {kPageCopyProtect, 2948, rdmCopyProtectFontName, 2973},
};

const FontChooser* ChooserOfCombo(std::uint16_t page, std::uint16_t combo)
{
    for (const FontChooser& row : kFontChoosers)
        if (row.page == page && row.combo == combo) return &row;
    return nullptr;
}

const FontChooser* ChooserOfButton(std::uint16_t page, std::uint16_t button)
{
    for (const FontChooser& row : kFontChoosers)
        if (row.page == page && row.defaultButton == button) return &row;
    return nullptr;
}

// The controls of the header/footer dialog that collapse into the corner
// of 3199, and the ones that move up to its top.
constexpr std::uint16_t kMarginLayoutAnchor = 3199;
constexpr std::uint16_t kCollapsedControls[] = {3181, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3189,
                                                3190, 3191, 3192, 3193, 3194, 3195, 3198, 3209};
constexpr std::uint16_t kRaisedControls[] = {IDOK, IDCANCEL, IDHELP, 2357};
constexpr std::uint16_t kMarginNote = 2505;
constexpr std::uint16_t kMarginNoteAnchor = 2664;
constexpr std::uint32_t kBuildFeatureKeepMarginLayout = 6;

constexpr int kFaceChars = LF_FACESIZE;

// ---- small helpers -----------------------------------------------------------------------------

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return window != nullptr ? SendMessageW(window, message, wParam, lParam) : 0;
}

std::u16string ComboRowText(HWND combo, int row)
{
    return ReadRowText(combo, row, true);
}

int RowCount(HWND combo)
{
    const LRESULT count = Send(combo, CB_GETCOUNT);
    return count > 0 ? static_cast<int>(count) : 0;
}

int SelectedRow(HWND combo)
{
    const LRESULT row = Send(combo, CB_GETCURSEL);
    return row >= 0 ? static_cast<int>(row) : -1;
}

void NumberRows(HWND combo)
{
    const int count = RowCount(combo);
    for (int row = 0; row < count; ++row) Send(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), row);
}

std::u16string ItemText(DriverContext* context, std::uint16_t id)
{
    WCHAR text[260] = {};
    GetItemString(context, FindItem(context, id), text, std::size(text));
    return text;
}

void SetItemText(DriverContext* context, std::uint16_t id, const WCHAR* text)
{
    SetItemString(context, FindItem(context, id), text);
}

// A look at other stamp slots that leaves the settings as they were: a
// private copy of the store and of the change marks, so that the user's
// pending changes keep their marks.
class StoreLook {
public:
    explicit StoreLook(DriverContext* context)
        : context_(context),
          image_(CaptureStoreImage(context)),
          marks_(image_ != nullptr ? SaveItemTableState(context) : nullptr),
          uiFlags_(context->workArea->UiFlags),
          modified_(context->workArea->settingsModified)
    {
        if (image_ == nullptr) PushSettingsSnapshot(context);
    }
    ~StoreLook()
    {
        if (image_ == nullptr) {
            PopSettingsSnapshot(context_, TRUE);
            return;
        }
        RestoreStoreImage(context_, image_);
        RestoreItemTableState(context_, marks_);
        context_->workArea->UiFlags = uiFlags_;
        context_->workArea->settingsModified = modified_;
    }
    StoreLook(const StoreLook&) = delete;
    StoreLook& operator=(const StoreLook&) = delete;

private:
    DriverContext* context_;
    std::uint8_t* image_;
    ItemTable* marks_;
    std::uint32_t uiFlags_;
    std::uint32_t modified_;
};

// The entry's name as the list shows it: the text stamp's name, the bitmap
// or overlay's name, or "read error" for a slot of any other kind.
std::u16string StampRowName(DriverContext* context)
{
    switch (GetItemValue(context, rdmWmKind)) {
    case 1:
        return ItemText(context, wdmWmCharName);
    case 2:
    case 3:
        return ItemText(context, wdmWmImageName);
    default:
        return u"read error";
    }
}

// The name the dialog of the kind just gave its entry.
std::u16string StampNameOfKind(DriverContext* context, const StampKind& kind)
{
    return kind.kind == 1 ? ItemText(context, wdmWmCharName) : ItemText(context, wdmWmImageName);
}

// ---- the font choosers --------------------------------------------------------------------------

void EnumerateFaces(DriverContext* context, PageItem* control)
{
    WCHAR scratch[kFontRowChars] = {};
    FontFaceTarget target{context, control, scratch};
    const HDC desktop = GetDC(nullptr);
    EnumFontFamiliesW(desktop, nullptr, AddFontFaceProc, reinterpret_cast<LPARAM>(&target));
    ReleaseDC(nullptr, desktop);
}

// Selects the row of the face (row 0 when no row has it) and answers the
// face taken; the combo's item follows the row without a change mark.
std::u16string SelectFace(DriverContext* context, PageItem* combo, const std::u16string& face)
{
    const HWND window = ItemWindow(combo);
    int row = FindExactComboRow(window, face.c_str());
    if (row < 0) row = 0;
    Send(window, CB_SETCURSEL, static_cast<WPARAM>(row));
    if (combo->item != nullptr) {
        if (const SettingItemDescriptor* item = FindItem(context, combo->item->id))
            StoreItemValue(context, item, static_cast<std::uint32_t>(row));
    }
    return RowCount(window) > 0 ? ComboRowText(window, row) : face;
}

std::u16string UiFontName(DriverContext* context)
{
    WCHAR face[kFaceChars] = {};
    GetUiFontName(context, face);
    return face;
}

// ---- page 1003 and the stamp dialogs ---------------------------------------------------------

// The list's rows, one per stored stamp (at most kMaxStampRows), each with
// its index as data; the row of rdmWmID selected.
void FillStampList(DriverContext* context, HWND list)
{
    int count = GetStampCount(context);
    if (count < 0) count = 0;
    if (count > kMaxStampRows) count = kMaxStampRows;
    {
        StoreLook look(context);
        for (int slot = 0; slot < count; ++slot) {
            LoadStampSlot(context, slot);
            SetItemValue(context, rdmWmID, static_cast<std::uint32_t>(slot));
            const std::u16string name = StampRowName(context);
            const LRESULT row = Send(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            if (row >= 0) Send(list, CB_SETITEMDATA, static_cast<WPARAM>(row), slot);
        }
    }
    Send(list, CB_SETCURSEL, GetItemValue(context, rdmWmID));
}

void RepaintStampButtons(DriverContext* context, PageDesc* page)
{
    for (const std::uint16_t id : {kEditButton, kNewTextButton, kNewImageButton, kNewOverlayButton}) {
        if (const HWND window = FindControlWindow(context, page, id)) InvalidateRect(window, nullptr, TRUE);
    }
}

// Opens the stamp dialog; the request raised for it is taken back whatever
// the dialog's end, so that a cancelled dialog does not leave it for the
// next one (a cancel restores UiFlags as they were before the dialog).
bool RunStampDialog(DriverContext* context, PageDesc* page, std::uint16_t dialog, std::uint32_t request)
{
    RaiseUiFlags(context, request);
    const int result = LaunchSubDialog(context, 4, dialog, PageWindow(page));
    ClearUiFlags(context, (request & ~kUiFlagsControlIdMask) | kUiFlagsControlIdMask);
    return result == IDOK;
}

// Step after a dialog ended with OK: the row becomes the current stamp and
// the watermark items are stored into its slot.
void StoreStampRow(DriverContext* context, PageDesc* page, PageItem* list, int row)
{
    const HWND window = ItemWindow(list);
    SetControlItemValue(context, list, static_cast<std::uint32_t>(row));
    Send(window, CB_SETCURSEL, static_cast<WPARAM>(row));
    SaveStampSlot(context, row);
    NumberRows(window);
    RepaintStampButtons(context, page);
}

int NewStamp(DriverContext* context, PageDesc* page, const StampKind& kind)
{
    PageItem* list = FindPageControl(context, page, kStampList);
    const HWND window = ItemWindow(list);
    if (window == nullptr || RowCount(window) >= kMaxStampRows) return 1;
    if (kind.kind == 1 && IsFeatureClassOn(context, kFeatureAdminLocks, 0))
        SetItemValue(context, wdmWorkFuncValidDefaultStamp, 0);
    if (!RunStampDialog(context, page, kind.dialog, kRequestNewStamp | kind.defaultButton)) return 1;
    SetItemValue(context, rdmWmKind, kind.kind);
    const std::u16string name = StampNameOfKind(context, kind);
    const LRESULT row = Send(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (row < 0) return 1;
    StoreStampRow(context, page, list, static_cast<int>(row));
    return 1;
}

int EditStamp(DriverContext* context, PageDesc* page)
{
    PageItem* list = FindPageControl(context, page, kStampList);
    const HWND window = ItemWindow(list);
    const int row = SelectedRow(window);
    if (row < 0) return 1;
    if (IsFeatureClassOn(context, kFeatureAdminLocks, 0)) SetItemValue(context, wdmWorkFuncValidDefaultStamp, 1);
    const StampKind* kind = StampKindOf(GetItemValue(context, rdmWmKind));
    if (kind == nullptr) return 1;
    if (!RunStampDialog(context, page, kind->dialog, kRequestStampTitle | kind->titleString)) return 1;
    const std::u16string name = StampNameOfKind(context, *kind);
    Send(window, CB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(name.c_str()));
    Send(window, CB_DELETESTRING, static_cast<WPARAM>(row + 1));
    StoreStampRow(context, page, list, row);
    return 1;
}

int DeleteStampRow(DriverContext* context, PageDesc* page)
{
    PageItem* list = FindPageControl(context, page, kStampList);
    const HWND window = ItemWindow(list);
    const int row = SelectedRow(window);
    if (row < 0) return 1;
    const HWND owner = PageWindow(page);
    if (row < kFixedStampRows) {
        ShowMessageWithStyle(context, owner, kFixedStampMessage, MB_ICONWARNING, MB_OK);
        return 1;
    }
    const HWND overlayButton = FindControlWindow(context, page, kNewOverlayButton);
    const bool overlays = overlayButton != nullptr && IsWindowVisible(overlayButton);
    const int question = overlays ? kConfirmDeleteMessage : kConfirmDeleteNoOverlayMessage;
    if (ShowMessageWithStyle(context, owner, question, 0, MB_OKCANCEL) != IDOK) return 1;

    Send(window, CB_DELETESTRING, static_cast<WPARAM>(row));
    DeleteStamp(context, row);
    NumberRows(window);
    std::uint32_t current = GetItemOption(context, rdmWmID);
    if (current >= static_cast<std::uint32_t>(RowCount(window))) current = 0;
    LoadStampSlot(context, static_cast<int>(current));
    SetControlItemValue(context, list, current);
    Send(window, CB_SETCURSEL, current);
    InvalidateRect(window, nullptr, TRUE);
    PageDesc* editPage = FindPage(context, kPageEdit);
    if (PageItem* check = FindPageControl(context, editPage, kStampCheck); check != nullptr)
        SetControlItemValue(context, check, 0);
    else
        SetItemOption(context, rdmFuncSelectWaterMark, 0);
    return 1;
}

int ClickStampCheck(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam)
{
    const std::uint32_t checked = Send(ItemWindow(item), BM_GETCHECK) == BST_CHECKED ? 1 : 0;
    if (checked == GetControlItemValue(context, item)) return 0;
    if (checked != 0) {
        const int row = SelectedRow(FindControlWindow(context, page, kStampList));
        if (row >= 0) {
            LoadStampSlot(context, row);
            SetItemValue(context, rdmWmID, static_cast<std::uint32_t>(row));
        }
    }
    NotifyPageControl(context, page, item, wParam, lParam);
    return 1;
}

int ChooseStampRow(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam)
{
    const int row = SelectedRow(ItemWindow(item));
    if (row < 0) return 1;
    LoadStampSlot(context, row);
    SetControlItemValue(context, item, static_cast<std::uint32_t>(row));
    NotifyPageControl(context, page, item, wParam, lParam);
    return 1;
}

// Page-level set-up of the edit page and the stamp dialogs.
void SetUpStampPage(DriverContext* context, PageDesc* page)
{
    const HWND dialog = PageWindow(page);
    const std::uint32_t flags = GetUiFlags(context);
    if ((flags & kRequestNewStamp) != 0) {
        const auto controlId = static_cast<std::uint16_t>(flags & kUiFlagsControlIdMask);
        ClearUiFlags(context, kRequestNewStamp | kUiFlagsControlIdMask);
        if (PageItem* control = FindPageControl(context, page, static_cast<std::int16_t>(controlId)))
            ResolveOptionConflict(context, page, GetControlUiEntry(context, control), 0);
        // The name, text and file items of every kind start empty, so that a
        // new stamp carries nothing of the one shown before.
        for (const std::uint16_t id :
             {kTextNameEdit, kImageNameEdit, kOverlayNameEdit, kTextEdit, kImageFileEdit, kOverlayFileEdit}) {
            if (PageItem* edit = FindPageControl(context, nullptr, static_cast<std::int16_t>(id));
                edit != nullptr && edit->item != nullptr)
                SetItemText(context, edit->item->id, u"");
        }
        const auto font = reinterpret_cast<HFONT>(Send(dialog, WM_GETFONT));
        LOGFONTW logFont{};
        if (font != nullptr && GetObjectW(font, sizeof(LOGFONTW), &logFont) == static_cast<int>(sizeof(LOGFONTW)))
            SetItemText(context, wdmWmFontName, logFont.lfFaceName);
    }
    if ((flags & kRequestStampTitle) != 0) {
        const auto stringId = static_cast<std::uint16_t>(GetUiFlags(context) & kUiFlagsControlIdMask);
        ClearUiFlags(context, kRequestStampTitle | kUiFlagsControlIdMask);
        WCHAR title[260] = {};
        if (stringId != 0) LoadUiString(context, stringId, title, static_cast<int>(std::size(title)), TRUE);
        if (title[0] != 0) SetWindowTextW(dialog, title);
    }
    if (const StampKind* kind = StampKindOfDialog(page->pageId)) SetItemValue(context, rdmWmKind, kind->kind);
}

int HandleFontChooser(DriverContext* context, PageDesc* page, PageItem* item, const FontChooser& chooser,
                      UINT message, WPARAM wParam)
{
    if (message == WM_INITDIALOG) {
        FillFontFaceCombo(context, page, item, chooser.nameItem);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (HIWORD(wParam) == CBN_SELCHANGE) StoreFontFaceChoice(context, page, item, chooser.nameItem);
    return 1;
}

bool IsStampDialogDefaultButton(const PageDesc* page, const PageItem* item)
{
    const StampKind* kind = StampKindOfDialog(page->pageId);
    return kind != nullptr && item->controlId == kind->defaultButton;
}

// The default button of a stamp dialog fills the dialog with the defaults
// and nothing more: the stamp is stored into its slot only when the dialog
// ends with OK, so its store follow-up is left out here. Any other button
// runs its whole handling.
void RunDefaultButton(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam)
{
    if (!IsStampDialogDefaultButton(page, item)) {
        NotifyPageControl(context, page, item, wParam, lParam);
        return;
    }
    const BlockOffset entry = GetControlUiEntry(context, item);
    if (entry != 0 && ResolveButtonConflict(context, page, entry) == 0) ResolveOptionConflict(context, page, entry, 0);
    RefreshPage(context, page, TRUE);
}

int HandleChooserOrReset(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                         LPARAM lParam, bool* taken)
{
    *taken = true;
    if (const FontChooser* chooser = ChooserOfCombo(page->pageId, item->controlId))
        return HandleFontChooser(context, page, item, *chooser, message, wParam);
    if (const FontChooser* chooser = ChooserOfButton(page->pageId, item->controlId)) {
        if (message != WM_COMMAND) return 0;
        RunDefaultButton(context, page, item, wParam, lParam);
        ResetFontFaceCombo(context, page, item, chooser->nameItem, chooser->combo);
        return 1;
    }
    if (IsStampDialogDefaultButton(page, item)) {
        if (message != WM_COMMAND) return 0;
        RunDefaultButton(context, page, item, wParam, lParam);
        return 1;
    }
    *taken = false;
    return 0;
}

// The characters of the ANSI code page the stamps are kept and printed in.
bool IsInAnsiCodePage(const std::u16string& text)
{
    if (text.empty()) return true;
    BOOL usedDefault = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, &usedDefault);
    return bytes > 0 && usedDefault == FALSE;
}

// Why the job could not carry the stamp text as typed; 0 when it can.
std::uint16_t StampTextRefusal(const std::u16string& text)
{
    if (text.find(u'"') != std::u16string::npos) return kStampQuoteMessage;
    return IsInAnsiCodePage(text) ? 0 : kStampCharactersMessage;
}

// Why the stamp list could not keep the name as typed; 0 when it can.
std::uint16_t StampNameRefusal(const std::u16string& text)
{
    return IsInAnsiCodePage(text) ? 0 : kStampCharactersMessage;
}

// The stamp dialogs' edits whose text is checked, each with its check.
struct CheckedStampEdit {
    std::uint16_t page;
    std::uint16_t control;
    std::uint16_t (*refusal)(const std::u16string& text);
};
constexpr CheckedStampEdit kCheckedStampEdits[] = {
    {kPageStampText, kTextEdit, StampTextRefusal},
    {kPageStampText, kTextNameEdit, StampNameRefusal},
    {kPageStampImage, kImageNameEdit, StampNameRefusal},
    {kPageOverlay, kOverlayNameEdit, StampNameRefusal},
};

const CheckedStampEdit* CheckedStampEditOf(const PageDesc* page, const PageItem* item)
{
    for (const CheckedStampEdit& row : kCheckedStampEdits)
        if (row.page == page->pageId && row.control == item->controlId) return &row;
    return nullptr;
}

std::u16string WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
}

// A checked edit of a stamp dialog: the text is kept and printed as typed,
// so a text the stamp cannot keep is never stored. It is left as typed
// while the person types and refused with the reason when the person
// leaves the edit. Any other text goes on to the edit's own handling.
int HandleCheckedStampEdit(DriverContext* context, PageDesc* page, PageItem* item, const CheckedStampEdit& edit,
                           UINT message, WPARAM wParam)
{
    if (message != WM_COMMAND || item->item == nullptr) return 0;
    const WORD code = HIWORD(wParam);
    if (code != EN_CHANGE && code != EN_UPDATE && code != EN_KILLFOCUS) return 0;
    const std::uint16_t refusal = edit.refusal(WindowText(ItemWindow(item)));
    if (refusal == 0) return 0;
    if (code == EN_KILLFOCUS) RefuseEditText(context, page, item, refusal);
    return 1;
}

// A stamp is listed by its name: the OK of a stamp dialog with the name
// left empty is refused, and the dialog stays on the name edit.
bool RefuseStampWithoutName(DriverContext* context, PageDesc* page)
{
    const StampKind* kind = StampKindOfDialog(page->pageId);
    PageItem* edit = kind != nullptr ? FindPageControl(context, page, static_cast<std::int16_t>(kind->nameEdit)) : nullptr;
    if (edit == nullptr || edit->window == nullptr || !WindowText(ItemWindow(edit)).empty()) return false;
    RefuseEditText(context, page, edit, kStampNameEmptyMessage);
    return true;
}

int HandleStampControls(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                        LPARAM lParam)
{
    if (item == nullptr) {
        if (message == WM_INITDIALOG) SetUpStampPage(context, page);
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK && RefuseStampWithoutName(context, page)) return 1;
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) != item->controlId) return 0;
    bool taken = false;
    const int chooser = HandleChooserOrReset(context, page, item, message, wParam, lParam, &taken);
    if (taken) return chooser;
    if (const CheckedStampEdit* edit = CheckedStampEditOf(page, item))
        return HandleCheckedStampEdit(context, page, item, *edit, message, wParam);
    if (page->pageId != kPageEdit) return 0;

    if (item->controlId == kStampList) {
        if (message == WM_INITDIALOG) {
            if (RowCount(ItemWindow(item)) == 0) FillStampList(context, ItemWindow(item));
            return 1;
        }
        if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE)
            return ChooseStampRow(context, page, item, wParam, lParam);
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    switch (item->controlId) {
    case kStampCheck:
        return ClickStampCheck(context, page, item, wParam, lParam);
    case kPageDefaultButton:
        NotifyPageControl(context, page, item, wParam, lParam);
        LoadStampSlot(context, static_cast<int>(GetItemValue(context, rdmWmID)));
        return 1;
    case kEditButton:
        return RowCount(FindControlWindow(context, page, kStampList)) > 0 ? EditStamp(context, page) : 1;
    case kDeleteButton:
        return DeleteStampRow(context, page);
    default:
        break;
    }
    if (const StampKind* kind = StampKindOfButton(item->controlId)) return NewStamp(context, page, *kind);
    return 0;
}

// ---- the header/footer dialog ---------------------------------------------------------------------

RECT WindowRectOf(HWND window)
{
    RECT rect{};
    if (window != nullptr) GetWindowRect(window, &rect);
    return rect;
}

void MoveControl(HWND control, int x, int y, int width, int height)
{
    if (control != nullptr) MoveWindow(control, x, y, width, height, TRUE);
}

// The edge, crop and creep controls this build does not offer fold into the
// corner of 3199, the buttons move up to its top and the dialog shrinks to
// end below them; it is placed at the owner's top-left corner, one button
// height down.
void LayOutMarginDialog(HWND dialog)
{
    const HWND anchor = GetDlgItem(dialog, kMarginLayoutAnchor);
    const HWND ok = GetDlgItem(dialog, IDOK);
    if (anchor == nullptr || ok == nullptr) return;
    const RECT anchorScreen = WindowRectOf(anchor);
    RECT corner = anchorScreen;
    ScreenRectToClient(dialog, &corner);
    for (const std::uint16_t id : kCollapsedControls) MoveControl(GetDlgItem(dialog, id), corner.left, corner.top, 1, 1);

    const RECT okScreen = WindowRectOf(ok);
    for (const std::uint16_t id : kRaisedControls) {
        const HWND control = GetDlgItem(dialog, id);
        if (control == nullptr) continue;
        RECT rect = WindowRectOf(control);
        ScreenRectToClient(dialog, &rect);
        MoveControl(control, rect.left, corner.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    if (const HWND note = GetDlgItem(dialog, kMarginNote); note != nullptr) {
        if (const HWND noteAnchor = GetDlgItem(dialog, kMarginNoteAnchor); noteAnchor != nullptr) {
            RECT rect = WindowRectOf(note);
            ScreenRectToClient(dialog, &rect);
            RECT top = WindowRectOf(noteAnchor);
            ScreenRectToClient(dialog, &top);
            MoveControl(note, rect.left, top.top, rect.right - rect.left, rect.bottom - rect.top);
        }
    }

    // The line marked where the buttons go; left without height, it paints
    // nothing over their top edges.
    MoveControl(anchor, corner.left, corner.top, corner.right - corner.left, 0);

    const RECT frame = WindowRectOf(dialog);
    const int height = (anchorScreen.bottom - frame.top) + (frame.bottom - okScreen.top);
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner == nullptr) owner = GetParent(dialog);
    const RECT ownerRect = owner != nullptr ? WindowRectOf(owner) : frame;
    MoveWindow(dialog, ownerRect.left, ownerRect.top + (okScreen.bottom - okScreen.top), frame.right - frame.left,
               height, TRUE);
}

// The margin edits show their lengths in the unit of display; their
// labels name it, in place of the millimetres the dialog's texts carry.
void NameMarginUnit(DriverContext* context, HWND dialog)
{
    constexpr std::u16string_view kTemplateUnit = u"(mm)";
    constexpr int kLabelChars = 260;
    WCHAR unit[32] = {};
    LoadUiString(context, IsMetricUnit(context) ? kUnitMillimetreString : kUnitInchString, unit,
                 static_cast<int>(std::size(unit)), TRUE);
    if (unit[0] == 0) return;
    const std::u16string named = u"(" + std::u16string(unit) + u")";
    for (const std::uint16_t id : kMarginEdits) {
        const HWND label = GetDlgItem(dialog, kMarginLabelBase + id);
        if (label == nullptr) continue;
        WCHAR text[kLabelChars] = {};
        GetWindowTextW(label, text, kLabelChars);
        std::u16string shown = text;
        const std::size_t at = shown.find(kTemplateUnit);
        if (at == std::u16string::npos) continue;
        shown.replace(at, kTemplateUnit.size(), named);
        SetWindowTextW(label, shown.c_str());
    }
}

int HandleMarginDialog(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                       LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) != item->controlId) return 0;
    bool taken = false;
    const int chooser = HandleChooserOrReset(context, page, item, message, wParam, lParam, &taken);
    if (taken) return chooser;
    if (message != WM_COMMAND) return 0;
    for (const std::uint16_t id : kMarginEdits) {
        if (item->controlId != id) continue;
        const WORD code = HIWORD(wParam);
        if (code != EN_KILLFOCUS && code != EN_CHANGE) return 0;
        NotifyPageControl(context, page, item, wParam, lParam);
        RefreshPage(context, page, TRUE);
        return 1;
    }
    return 0;
}

int HandleCopyProtectDialog(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                            LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) != item->controlId) return 0;
    bool taken = false;
    return HandleChooserOrReset(context, page, item, message, wParam, lParam, &taken);
}

// ---- event 3 ---------------------------------------------------------------------------------------

bool IsStampListButton(std::uint16_t controlId)
{
    return controlId == kDeleteButton || controlId == kNewTextButton || controlId == kNewImageButton ||
           controlId == kNewOverlayButton;
}

int DecideStampButtonState(DriverContext* context, DisabledStateEvent* event)
{
    PageItem* item = event->item;
    const HWND list = FindControlWindow(context, event->page, kStampList);
    if (list == nullptr) return 1;
    const bool disabled = item->controlId == kDeleteButton ? SelectedRow(list) < kFixedStampRows
                                                             : RowCount(list) >= kMaxStampRows;
    // The decision is answered, never written into the item: the engine
    // asks before a refresh whether the state shown is still right, and an
    // item already changed would answer that it is.
    if (disabled) {
        event->result = 1;
        event->decided = 1;
    } else if (event->entry == 0) {
        // Without a UI entry the button is greyed only while its key's
        // constraint refuses it (the stamp switch off), else enabled.
        const int restricted = GetKeyRestrictedState(context, item);
        event->result = restricted > 0 ? static_cast<std::uint32_t>(restricted) & 0x3 : 0;
        event->decided = 1;
    }
    return 1;
}

}  // namespace

// ---- the font enumeration and the choosers --------------------------------------------------------------

int AddFontFaceProc(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD fontType, LPARAM lParam)
{
    auto* target = reinterpret_cast<FontFaceTarget*>(lParam);
    if (logFont == nullptr || target == nullptr || target->control == nullptr) return 1;
    if ((fontType & TRUETYPE_FONTTYPE) == 0 || logFont->lfFaceName[0] == u'@') return 1;
    WCHAR face[kFaceChars] = {};
    for (int i = 0; i + 1 < kFaceChars && logFont->lfFaceName[i] != 0; ++i) face[i] = logFont->lfFaceName[i];
    const HWND window = ItemWindow(target->control);
    if (target->control->controlId == kFontFaceList) {
        if (target->scratch == nullptr) return 1;
        FormatFontSubstRow(target->scratch, kFontRowChars, face, FindSubstituteFont(target->context, face));
        Send(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(target->scratch));
        return 1;
    }
    const LRESULT row = Send(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
    if (row >= 0) Send(window, CB_SETITEMDATA, static_cast<WPARAM>(row), row);
    return 1;
}

HWND FindControlWindow(DriverContext* context, PageDesc* page, std::uint16_t controlId)
{
    if (PageItem* item = FindPageControl(context, page, static_cast<std::int16_t>(controlId));
        item != nullptr && item->window != nullptr)
        return ItemWindow(item);
    const HWND window = PageWindow(page);
    return window != nullptr ? GetDlgItem(window, controlId) : nullptr;
}

std::u16string ReadRowText(HWND window, int row, bool combo)
{
    const LRESULT length = Send(window, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(row));
    if (length < 0) return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const LRESULT copied = Send(window, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(row),
                                reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

int FindExactComboRow(HWND combo, const WCHAR* text)
{
    if (combo == nullptr || text == nullptr) return -1;
    const std::u16string wanted = text;
    const int count = RowCount(combo);
    for (int row = 0; row < count; ++row)
        if (ComboRowText(combo, row) == wanted) return row;
    return -1;
}

void FillFontFaceCombo(DriverContext* context, PageDesc* page, PageItem* combo, std::uint16_t nameItem)
{
    const HWND window = ItemWindow(combo);
    if (context == nullptr || window == nullptr) return;
    Send(window, CB_RESETCONTENT);
    EnumerateFaces(context, combo);
    NumberRows(window);
    const std::u16string stored = ItemText(context, nameItem);
    if (FindExactComboRow(window, stored.c_str()) >= 0) {
        SelectFace(context, combo, stored);
    } else {
        const std::u16string taken = SelectFace(context, combo, UiFontName(context));
        SetItemText(context, nameItem, taken.c_str());
    }
    RefreshPageControl(context, page, combo);
}

void StoreFontFaceChoice(DriverContext* context, PageDesc*, PageItem* combo, std::uint16_t nameItem)
{
    const HWND window = ItemWindow(combo);
    const int row = SelectedRow(window);
    if (context == nullptr || row < 0) return;
    SetControlItemValue(context, combo, static_cast<std::uint32_t>(row));
    SetItemText(context, nameItem, ComboRowText(window, row).c_str());
}

void ResetFontFaceCombo(DriverContext* context, PageDesc* page, PageItem*, std::uint16_t nameItem,
                        std::uint16_t comboId)
{
    PageItem* combo = FindPageControl(context, page, static_cast<std::int16_t>(comboId));
    if (context == nullptr || combo == nullptr || combo->window == nullptr) return;
    std::u16string face = UiFontName(context);
    const bool keepLocked = IsFeatureClassOn(context, kFeatureAdminLocks, 0) && IsDefaultLocked(context);
    if (keepLocked && (nameItem == rdmHFFontName || nameItem == rdmCopyProtectFontName))
        face = ItemText(context, nameItem);
    const std::u16string taken = SelectFace(context, combo, face);
    const int row = SelectedRow(ItemWindow(combo));
    SetControlItemValue(context, combo, static_cast<std::uint32_t>(row < 0 ? 0 : row));
    SetItemText(context, nameItem, taken.c_str());
}

int ScreenRectToClient(HWND window, RECT* rect)
{
    if (rect == nullptr) return 1;
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    ScreenToClient(window, &corners[0]);
    ScreenToClient(window, &corners[1]);
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return 1;
}

// ---- the module's hooks ------------------------------------------------------------------------------

int WatermarkModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void*)
{
    if (context == nullptr || context->workArea == nullptr || page == nullptr) return 0;
    switch (page->pageId) {
    case kPageEdit:
    case kPageStampText:
    case kPageStampImage:
    case kPageOverlay:
        return HandleStampControls(context, page, item, message, wParam, lParam);
    case kPageMargin:
        if (item == nullptr) {
            if (message == WM_INITDIALOG) NameMarginUnit(context, PageWindow(page));
            if (message == WM_INITDIALOG && !IsBuildFeatureOn(kBuildFeatureKeepMarginLayout))
                LayOutMarginDialog(PageWindow(page));
            return 0;
        }
        return HandleMarginDialog(context, page, item, message, wParam, lParam);
    case kPageCopyProtect:
        return item != nullptr ? HandleCopyProtectDialog(context, page, item, message, wParam, lParam) : 0;
    default:
        return 0;
    }
}

int WatermarkModuleEvent(DriverContext* context, std::uint32_t event, void* param, void*)
{
    if (context == nullptr || param == nullptr) return 0;
    if (event == kModuleEventMayShowControl) {
        auto* record = static_cast<DisabledStateEvent*>(param);
        if (record->item == nullptr || !IsStampListButton(record->item->controlId)) return 0;
        return DecideStampButtonState(context, record);
    }
    if (event == kModuleEventPreviewPagePicture) {
        const auto* record = static_cast<const PreviewPageEvent*>(param);
        const HDC dc = static_cast<HDC>(record->dc);
        DrawWatermarkPreview(context, record->control, record->width, record->height, dc, record->area);
        DrawCopyProtectPreview(context, record->control, record->width, record->height, dc, record->area);
        return 1;
    }
    return 0;
}

}  // namespace vexl::ui
