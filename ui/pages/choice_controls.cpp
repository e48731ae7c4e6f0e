// The handlers of the choice controls, check boxes, radio buttons, static
// texts, pictures, tabs and trees.
//
// Every list and combo row carries an option id as its data and shows the UI
// string of that id. A choice goes through the value change of the page
// engine, which judges it against the model's constraints and alerts.
#include "ui/pages/choice_controls.h"

#include "common/core/devmode_services.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/model/compile_state.h"
#include "common/model/compiled_model.h"
#include "common/model/ui_lookup.h"
#include "common/storage/ini_lists.h"
#include "platform/clipboard.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/property_sheets.h"
#include "platform/text.h"
#include "ui/base/text_buffers.h"
#include "ui/pages/button_controls.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/control_subclass.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/pictures.h"
#include "ui/pages/preview.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/pages/value_change.h"
#include "ui/services/controls.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::ui {
namespace {

constexpr std::uint16_t kTypeComboBox = 43;
constexpr std::uint16_t kTypeOwnerDrawnList = 47;
constexpr std::uint16_t kTypeOwnerDrawnCombo = 48;

// Picture rows: an owner-drawn list that draws each row as a picture.
constexpr std::uint32_t kFlagPictureRows = 0x8000000;

// The room between a picture row's picture and its text, in pixels.
constexpr int kPictureTextGap = 6;

constexpr std::uint16_t kExtraSteps = 5;
constexpr std::uint16_t kExtraTabs = 6;

// The presets the preset list chooses among, and the settings that let a
// conflicting preset open its follow-up dialog.
constexpr std::uint16_t kItemHiddenFunc13 = 362;
constexpr std::uint16_t kItemHiddenFunc14 = 363;
constexpr int kPresetTextChars = 1025;
// The check pictures of a check list's rows.
constexpr std::uint32_t kCheckOff = 7001;
constexpr std::uint32_t kCheckOffDisabled = 7002;
constexpr std::uint32_t kCheckOn = 7003;
constexpr std::uint32_t kCheckOnDisabled = 7004;

// The messages of a list box or of a combo box for the same row operation.
struct RowMessages {
    UINT reset;
    UINT add;
    UINT setData;
    UINT getData;
    UINT count;
    UINT getSelection;
    UINT setSelection;
    UINT getText;
    UINT getTextLength;
};

constexpr RowMessages kListRows{LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, LB_GETITEMDATA, LB_GETCOUNT,
                                LB_GETCURSEL,    LB_SETCURSEL, LB_GETTEXT,     LB_GETTEXTLEN};
constexpr RowMessages kComboRows{CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA, CB_GETCOUNT,
                                 CB_GETCURSEL,    CB_SETCURSEL, CB_GETLBTEXT,   CB_GETLBTEXTLEN};

bool IsComboType(std::uint16_t type)
{
    return type == kTypeComboBox || type == kTypeOwnerDrawnCombo;
}

const RowMessages& RowsOf(const PageItem* item)
{
    return IsComboType(item->controlType) ? kComboRows : kListRows;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return window != nullptr ? SendMessageW(window, message, wParam, lParam) : 0;
}

int RowCount(HWND window, const RowMessages& rows)
{
    return static_cast<int>(Send(window, rows.count));
}

std::uint32_t RowData(HWND window, const RowMessages& rows, int row)
{
    return static_cast<std::uint32_t>(Send(window, rows.getData, static_cast<WPARAM>(row)));
}

int SelectedRow(HWND window, const RowMessages& rows)
{
    return static_cast<int>(Send(window, rows.getSelection));
}

// The row's text, however long the control says it is.
std::u16string RowText(HWND window, const RowMessages& rows, int row)
{
    const LRESULT length = Send(window, rows.getTextLength, static_cast<WPARAM>(row));
    if (length <= 0) return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    Send(window, rows.getText, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::u16string_view(text.c_str()).size());
    return text;
}

void AddRow(HWND window, const RowMessages& rows, const std::u16string& text, std::uint32_t data)
{
    const LRESULT row = Send(window, rows.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (row >= 0) Send(window, rows.setData, static_cast<WPARAM>(row), static_cast<LPARAM>(data));
}

// The first row whose data is the value, or -1. Combo boxes compare the
// 16-bit settings by their low 16 bits; list boxes compare the whole value.
int FindRowOfValue(HWND window, const PageItem* item, const SettingItemDescriptor* descriptor, std::uint32_t value)
{
    const RowMessages& rows = RowsOf(item);
    const int count = RowCount(window, rows);
    for (int row = 0; row < count; ++row) {
        const std::uint32_t data = RowData(window, rows, row);
        const bool same = IsComboType(item->controlType) ? IsSameOption(descriptor, data, value) : data == value;
        if (same) return row;
    }
    return -1;
}

void SelectRow(HWND window, const RowMessages& rows, int row)
{
    if (SelectedRow(window, rows) != row) Send(window, rows.setSelection, static_cast<WPARAM>(row));
}

// Fills the rows of the listed options; with texts FALSE the rows are empty
// and the control draws them itself.
void FillOptionRows(DriverContext* context, PageItem* item, bool texts)
{
    const HWND window = ItemWindow(item);
    const RowMessages& rows = RowsOf(item);
    Send(window, rows.reset);
    const SettingItemDescriptor* descriptor = ItemDescriptor(context, item);
    const std::uint16_t itemId = descriptor != nullptr ? descriptor->id : 0;
    for (const std::uint16_t option : ListOfferedOptions(context, GetControlUiEntry(context, item))) {
        AddRow(window, rows, texts ? LoadOptionText(context, itemId, option) : std::u16string(), option);
    }
}

// The information box of a refused, restricted option.
void ShowRestrictionMessage(DriverContext* context, const PageItem* item)
{
    const std::u16string text = LoadUiText(context, item->restrictionMessageId);
    MessageBoxW(ItemWindow(item), text.c_str(), u"Information", MB_ICONINFORMATION);
}

// Whether the item refuses the option: restricted, with an enabled marker
// and a message to say so.
bool RefusesOption(DriverContext* context, const PageItem* item, std::uint16_t option)
{
    return EnabledRestrictionMarker(item) != nullptr && item->restrictionMessageId != 0 &&
           IsOptionRestricted(context, GetControlUiEntry(context, item), option);
}

void SendPageChanged(const PageDesc* page)
{
    const HWND window = PageWindow(page);
    if (window == nullptr) return;
    if (const HWND sheet = GetParent(window)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
}

// ---- owner drawing -----------------------------------------------------------------------

bool IsRowDrawn(const DRAWITEMSTRUCT* draw)
{
    return draw->itemAction == ODA_DRAWENTIRE || draw->itemAction == ODA_SELECT;
}

bool HasFocus(const DRAWITEMSTRUCT* draw)
{
    return draw->itemAction == ODA_FOCUS || (draw->itemState & ODS_FOCUS) != 0;
}

const DRAWITEMSTRUCT* DrawItemFor(const PageItem* item, UINT message, LPARAM lParam)
{
    if (message != WM_DRAWITEM || lParam == 0) return nullptr;
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    return draw->CtlID == item->controlId ? draw : nullptr;
}

// The row's background: the face colour while the item is disabled, the
// highlight when the row is selected, else the window colour.
int RowBackground(const PageItem* item, const DRAWITEMSTRUCT* draw, int normal = COLOR_WINDOW)
{
    if (IsItemDisabled(item)) return COLOR_BTNFACE;
    return (draw->itemState & ODS_SELECTED) != 0 ? COLOR_HIGHLIGHT : normal;
}

int RowTextColour(const PageItem* item, const DRAWITEMSTRUCT* draw)
{
    if (IsItemDisabled(item)) return COLOR_GRAYTEXT;
    return (draw->itemState & ODS_SELECTED) != 0 ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
}

int RowHeight(const RECT& area)
{
    return area.bottom - area.top;
}

void FillRow(HDC dc, const RECT& area, int colourIndex)
{
    FillRect(dc, &area, GetSysColorBrush(colourIndex));
}

// Text at the left of the area, vertically centred, clipped to it and drawn
// on its background.
void DrawRowText(HDC dc, RECT area, const std::u16string& text, COLORREF colour, COLORREF background)
{
    const COLORREF oldText = SetTextColor(dc, colour);
    const COLORREF oldBack = SetBkColor(dc, background);
    const int oldMode = SetBkMode(dc, OPAQUE);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
}

// A text row of an owner-drawn combo or list: a restricted option with a
// marker picture is grey and shows the marker in the row's square at the
// left; an option with a row icon shows its icon there.
void DrawTextRow(DriverContext* context, const PageItem* item, const DRAWITEMSTRUCT* draw, const std::u16string& text,
                 int background, bool rowIcons)
{
    const auto option = static_cast<std::uint16_t>(draw->itemData);
    RECT area = draw->rcItem;
    int colour = RowTextColour(item, draw);
    std::uint32_t picture = 0;
    const RestrictionMarker* marker = EnabledRestrictionMarker(item);
    if (marker != nullptr && marker->pictureId != 0 && IsOptionRestricted(context, GetControlUiEntry(context, item), option)) {
        colour = COLOR_GRAYTEXT;
        picture = marker->pictureId;
        area.left += RowHeight(area);
    } else if (rowIcons && GetComboItemIcon(item, option) != 0) {
        picture = GetComboItemIcon(item, option);
        area.left += RowHeight(area);
    }
    DrawRowText(draw->hDC, area, text, GetSysColor(colour), GetSysColor(background));
    PlaceRowPicture(context, draw->hDC, draw->rcItem, picture);
}

// A text in the area, broken into lines at word ends where it is wider,
// centred vertically as a whole (or each line horizontally when centred),
// clipped to the area and drawn on its background.
void DrawWrappedRowText(HDC dc, RECT area, const std::u16string& text, COLORREF colour, COLORREF background,
                        bool centred)
{
    const UINT format = DT_WORDBREAK | DT_NOPREFIX | (centred ? DT_CENTER : DT_LEFT);
    RECT measured = area;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
    const int height = measured.bottom - measured.top;
    if (height < area.bottom - area.top) area.top += (area.bottom - area.top - height) / 2;
    const COLORREF oldText = SetTextColor(dc, colour);
    const COLORREF oldBack = SetBkColor(dc, background);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
    SetBkMode(dc, oldMode);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
}

// Rows are drawn in the control's own font, whatever the DC came with; the
// returned object goes back with RestoreRowFont.
HGDIOBJ SelectRowFont(const DRAWITEMSTRUCT* draw)
{
    const auto font = reinterpret_cast<HFONT>(Send(draw->hwndItem, WM_GETFONT));
    return font != nullptr ? SelectObject(draw->hDC, font) : nullptr;
}

void RestoreRowFont(const DRAWITEMSTRUCT* draw, HGDIOBJ old)
{
    if (old != nullptr) SelectObject(draw->hDC, old);
}

// A picture row: the option's picture with the row's colour under its
// transparent pixels, and the option's name. A row tall enough for both
// shows the picture at its top, centred, and the name under it; otherwise
// the picture sits at the row's left and the name beside it, on as many
// lines as the row holds.
void DrawPictureRow(DriverContext* context, PageDesc* page, PageItem* item, const DRAWITEMSTRUCT* draw,
                    const std::u16string& text, int background)
{
    const auto option = static_cast<std::uint32_t>(draw->itemData);
    const PictureLayoutRow* layout = FindPictureLayout(option);
    const int pictureWidth = layout != nullptr ? layout->width : RowHeight(draw->rcItem);
    const int pictureHeight = layout != nullptr ? layout->height : RowHeight(draw->rcItem);
    const HGDIOBJ oldFont = SelectRowFont(draw);
    TEXTMETRICW metrics{};
    GetTextMetricsW(draw->hDC, &metrics);
    const bool stacked = RowHeight(draw->rcItem) >= pictureHeight + kPictureTextGap / 2 + metrics.tmHeight;

    PageEngineState& pictures = GetPictureState(context);
    const COLORREF saved = pictures.pictureBackground;
    pictures.pictureBackground = GetSysColor(background);
    RECT area = draw->rcItem;
    if (stacked) {
        const int top = (RowHeight(area) - pictureHeight - metrics.tmHeight) / 2;
        DrawTransparentPicture(context, page, item, draw->hDC, &area, (area.right - area.left) / 2, top, option,
                               kPictureCentreX, 1);
        area.top += top + pictureHeight;
    } else {
        DrawTransparentPicture(context, page, item, draw->hDC, &area, 2, RowHeight(area) / 2, option,
                               kPictureMiddleY, 1);
        area.left += 2 + pictureWidth + kPictureTextGap;
    }
    pictures.pictureBackground = saved;
    if (!text.empty())
        DrawWrappedRowText(draw->hDC, area, text, GetSysColor(RowTextColour(item, draw)), GetSysColor(background),
                           stacked);
    RestoreRowFont(draw, oldFont);
}

void DrawRowFocus(const DRAWITEMSTRUCT* draw)
{
    if (HasFocus(draw)) DrawFocusRect(draw->hDC, &draw->rcItem);
}

// While the combo's list is dropped, the hover help of the selected row
// shows beside it: at the combo's right edge and the row's bottom.
void ShowRowHelp(DriverContext* context, PageDesc* page, PageItem* item, const DRAWITEMSTRUCT* draw)
{
    const HWND combo = ItemWindow(item);
    const HWND pageWindow = PageWindow(page);
    if (pageWindow == nullptr || Send(combo, CB_GETDROPPEDSTATE) == 0) return;
    RECT comboArea{};
    RECT dropped{};
    GetWindowRect(combo, &comboArea);
    Send(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    POINT at{comboArea.right, dropped.top + draw->rcItem.bottom};
    ScreenToClient(pageWindow, &at);
    ShowHelpPopup(context, item, pageWindow, at.x, at.y, static_cast<int>(draw->itemID));
}

// WM_CTLCOLORLISTBOX of an owner-drawn list: white, or the face colour
// while the item is disabled. The brush goes back through the page's
// message result.
int AnswerListColour(DriverContext* context, PageDesc* page, PageItem* item, UINT message, LPARAM lParam)
{
    if (message != WM_CTLCOLORLISTBOX || reinterpret_cast<HWND>(lParam) != ItemWindow(item)) return 0;
    const PageEngineState& engine = context->workArea->pageEngine;
    void* brush = IsItemDisabled(item) ? engine.buttonFaceBrush : engine.whiteBrush;
    if (brush == nullptr) brush = GetSysColorBrush(IsItemDisabled(item) ? COLOR_BTNFACE : COLOR_WINDOW);
    if (const HWND window = PageWindow(page)) SetWindowLongPtrW(window, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
    return 1;
}

// ---- check lists -----------------------------------------------------------------------------

// The setting of a check-list row: the item's extra data lists one setting
// id per row.
std::uint16_t CheckListSetting(const PageItem* item, int row)
{
    if (item->extraData == nullptr || row < 0) return 0;
    return static_cast<const std::uint16_t*>(item->extraData)[row];
}

int DrawCheckListRow(DriverContext* context, PageItem* item, const DRAWITEMSTRUCT* draw)
{
    if (IsRowDrawn(draw) && draw->itemData != 0 && draw->itemID != static_cast<UINT>(-1)) {
        const auto option = static_cast<std::uint16_t>(draw->itemData);
        const bool disabled =
            IsItemDisabled(item) || IsOptionRestricted(context, GetControlUiEntry(context, item), option);
        FillRow(draw->hDC, draw->rcItem, disabled ? COLOR_BTNFACE : COLOR_WINDOW);
        // The check picture at the row's left: on or off, enabled or not.
        const bool on = GetItemOption(context, CheckListSetting(item, static_cast<int>(draw->itemID))) != 0;
        PlaceRowPicture(context, draw->hDC, draw->rcItem,
                        on ? (disabled ? kCheckOnDisabled : kCheckOn) : (disabled ? kCheckOffDisabled : kCheckOff));
        const HGDIOBJ oldFont = SelectRowFont(draw);
        TEXTMETRICW metrics{};
        GetTextMetricsW(draw->hDC, &metrics);
        RECT label = draw->rcItem;
        label.left += 2 * metrics.tmHeight;
        DrawRowText(draw->hDC, label, LoadUiText(context, option), GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT),
                    GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
        RestoreRowFont(draw, oldFont);
    }
    DrawRowFocus(draw);
    return 1;
}

// A release of the left button over the list, or a space, turns the
// selected row's setting over; the sheet hears of a change either way.
void ToggleCheckListRow(DriverContext* context, PageDesc* page, PageItem* item)
{
    const HWND window = ItemWindow(item);
    const int row = SelectedRow(window, kListRows);
    if (row >= 0 && !IsItemDisabled(item)) {
        if (const std::uint16_t setting = CheckListSetting(item, row)) {
            SetItemOption(context, setting, GetItemOption(context, setting) != 0 ? 0 : 1);
            InvalidateRect(window, nullptr, TRUE);
        }
    }
    SendPageChanged(page);
}

// ---- the preset picture list ---------------------------------------------------------------

// The row's key stem with "Name" or "Comment", from the printer's section.
std::u16string ReadPresetRowText(DriverContext* context, PageItem* list, int row, const char16_t* suffix)
{
    const std::u16string stem = RowText(ItemWindow(list), kListRows, row);
    if (stem.empty()) return {};
    return ReadPrinterIniText(context, (stem + suffix).c_str(), kPresetTextChars);
}

// The preset of the row into the settings, and its option id into the setting.
void TakePresetOfRow(DriverContext* context, PageItem* item, int row)
{
    const HWND window = ItemWindow(item);
    const std::u16string key = RowText(window, kListRows, row);
    LoadStoredPreset(context, key.c_str());
    if (SettingItemDescriptor* descriptor = ItemDescriptor(context, item))
        WriteItemOption(context, descriptor, RowData(window, kListRows, row));
}

// The settings a selected preset row keeps from the current settings, so
// that its thumbnail shows the tray, media, output tray and colour in use.
constexpr std::uint16_t kPresetRowKeptItems[] = {dmDefaultSource, rdmMediaType, rdmOutputTrayID, dmColor};

// Loads the row's preset into the settings (inside a snapshot that the
// caller pops with restore) for its thumbnail.
void TakePresetForThumbnail(DriverContext* context, PageItem* item, const DRAWITEMSTRUCT* draw)
{
    std::uint32_t kept[std::size(kPresetRowKeptItems)] = {};
    for (std::size_t i = 0; i < std::size(kPresetRowKeptItems); ++i)
        kept[i] = GetItemValue(context, kPresetRowKeptItems[i]);
    // A preset whose file cannot be used is drawn with the settings as they
    // are; only a person's choice of it drops it from the list.
    LookAtStoredPreset(context, RowText(ItemWindow(item), kListRows, static_cast<int>(draw->itemID)).c_str());
    if ((draw->itemState & ODS_SELECTED) != 0 && draw->itemAction != ODA_SELECT) {
        for (std::size_t i = 0; i < std::size(kPresetRowKeptItems); ++i)
            SetItemValue(context, kPresetRowKeptItems[i], kept[i]);
    }
    // The preset's settings made consistent as a change of the list would;
    // no follow-up dialog opens from a drawing.
    const model::BlockOffset entry = GetControlUiEntry(context, item);
    if (entry != 0) services::RunUiTransacts(entry, context);
}

// A preset row shows the preset's name, centred at the bottom of the row in
// the page's font, and above it the thumbnail: the layered picture of the
// linked preview drawn from the preset's settings. The settings are back as
// they were when the row is drawn.
int DrawPresetRow(DriverContext* context, PageDesc* page, PageItem* item, const DRAWITEMSTRUCT* draw)
{
    if (IsRowDrawn(draw)) {
        PushSettingsSnapshot(context);
        TakePresetForThumbnail(context, item, draw);
    }
    if (IsRowDrawn(draw) && draw->itemData != 0 && draw->itemID != static_cast<UINT>(-1)) {
        const bool selected = (draw->itemState & ODS_SELECTED) != 0;
        const bool disabled = IsItemDisabled(item);
        const COLORREF background = disabled   ? GetSysColor(COLOR_BTNFACE)
                                    : selected ? GetSysColor(COLOR_HIGHLIGHT)
                                               : RGB(255, 255, 255);
        const COLORREF colour = selected   ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                : disabled ? GetSysColor(COLOR_GRAYTEXT)
                                           : RGB(0, 0, 0);
        const HBRUSH brush = CreateSolidBrush(background);
        FillRect(draw->hDC, &draw->rcItem, brush);
        DeleteObject(brush);
        const std::u16string name = ReadPresetRowText(context, item, static_cast<int>(draw->itemID), u"Name");
        const auto font = reinterpret_cast<HFONT>(Send(PageWindow(page), WM_GETFONT));
        const HGDIOBJ oldFont = font != nullptr ? SelectObject(draw->hDC, font) : nullptr;
        const COLORREF oldText = SetTextColor(draw->hDC, colour);
        const int oldMode = SetBkMode(draw->hDC, TRANSPARENT);
        RECT area = draw->rcItem;
        DrawTextW(draw->hDC, name.c_str(), static_cast<int>(name.size()), &area,
                  DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        TEXTMETRICW metrics{};
        GetTextMetricsW(draw->hDC, &metrics);
        SetBkMode(draw->hDC, oldMode);
        SetTextColor(draw->hDC, oldText);
        if (oldFont != nullptr) SelectObject(draw->hDC, oldFont);
        RECT thumbnail = draw->rcItem;
        thumbnail.bottom -= metrics.tmHeight;
        // The linked preview of the page; the manager, which has none of its
        // own, draws with the preview of another page of the sheet.
        const auto linked = static_cast<std::int16_t>(item->linkedControlId);
        PageItem* preview = linked != 0 ? FindPageControl(context, page, linked) : nullptr;
        if (preview == nullptr && linked != 0) preview = FindPageControl(context, nullptr, linked);
        if (preview != nullptr && thumbnail.bottom > thumbnail.top) {
            // The thumbnail stands on the cell's own colour.
            PageEngineState& pictures = GetPictureState(context);
            const COLORREF saved = pictures.pictureBackground;
            pictures.pictureBackground = background;
            DrawOptionPicture(context, page, preview, draw->hDC, &thumbnail);
            pictures.pictureBackground = saved;
        }
    }
    if (IsRowDrawn(draw)) PopSettingsSnapshot(context, TRUE);
    DrawRowFocus(draw);
    return 1;
}

// ---- tabs ------------------------------------------------------------------------------------

// Shows the controls of the selected tab and hides those of every other.
void ShowTabControls(const PageDesc* page, const TabData* tabs, int selected)
{
    const HWND window = PageWindow(page);
    if (window == nullptr || tabs->tabs == nullptr) return;
    for (int pass = 0; pass < 2; ++pass) {
        for (int tab = 0; tab < tabs->count; ++tab) {
            const bool shown = tab == selected;
            if (shown != (pass == 1)) continue;  // hide first, then show
            const TabRecord& record = tabs->tabs[tab];
            for (int i = 0; record.controlIds != nullptr && i < record.controlCount; ++i) {
                if (const HWND control = GetDlgItem(window, record.controlIds[i]))
                    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
            }
        }
    }
}

const TabData* TabDataOf(const PageItem* item)
{
    return reinterpret_cast<const TabData*>(ExtraDataOfKind(item, kExtraTabs));
}

// ---- trees -----------------------------------------------------------------------------------

HTREEITEM InsertTreeEntry(HWND tree, HTREEITEM parent, std::u16string text, DriverContext* context)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = text.data();
    insert.item.lParam = reinterpret_cast<LPARAM>(context);
    return reinterpret_cast<HTREEITEM>(Send(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

std::u16string AnsiToText(const char* text)
{
    if (text == nullptr || *text == 0) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(std::u16string_view(wide.c_str()).size());
    return wide;
}

// "symbol：value" of a control, or "none" without a symbol.
std::u16string TreeControlText(DriverContext* context, const PageItem& control)
{
    const SymbolEntry* symbol = control.symbolKey != 0 ? FindSymbolByKey(control.symbolKey) : nullptr;
    if (symbol == nullptr || symbol->name == nullptr) return u"none";
    const auto value = static_cast<std::int32_t>(ItemOptionValue(context, &control));
    const std::u16string number =
        value < 0 ? u"-" + DecimalText(0ull - static_cast<unsigned long long>(static_cast<long long>(value)))
                  : DecimalText(static_cast<unsigned long long>(value));
    return AnsiToText(symbol->name) + u"\uFF1A" + number;
}

}  // namespace

// ---- static texts, pictures, check boxes, radio buttons ----------------------------------------

void RefreshStaticText(DriverContext* context, PageDesc*, PageItem* item)
{
    if (ItemDescriptor(context, item) == nullptr) return;
    const model::BlockOffset entry = GetControlUiEntry(context, item);
    if (entry == 0) return;
    const auto value = static_cast<std::int32_t>(ItemOptionValue(context, item));
    std::u16string shown;
    bool formatted = false;
    for (const std::uint16_t option : ListOfferedOptions(context, entry)) {
        const std::u16string format = LoadUiText(context, option, false);
        if (format.empty()) continue;
        WCHAR text[1025] = {};
        FormatOptionText(format.c_str(), value, text, 1025);
        shown = text;
        formatted = true;
    }
    if (formatted) SetWindowTextW(ItemWindow(item), shown.c_str());
}

// A picture is drawn again only when what it shows may have changed: a
// change that leaves its layers, their brightness and its size as they were
// when it was last painted leaves it as it is.
void RefreshOptionPicture(DriverContext* context, PageDesc* page, PageItem* item)
{
    const HWND window = ItemWindow(item);
    if (window == nullptr) return;
    const std::uint64_t recipe = OptionPictureRecipe(context, page, item);
    if (recipe != 0 && recipe == PaintedPictureRecipe(context, window)) return;
    InvalidateRect(window, nullptr, TRUE);
}

// The icons of the options, the option id as icon id, at the control's
// top-left corner: a PickOne entry shows the current option's icon (the
// first listed option's when the control is linked), any other entry the
// icons of all its listed options, one over the other.
void RefreshOptionIcon(DriverContext* context, PageDesc*, PageItem* item)
{
    const HWND window = ItemWindow(item);
    const model::BlockOffset entry = GetControlUiEntry(context, item);
    if (window == nullptr || entry == 0) return;
    const std::vector<std::uint16_t> options = ListOfferedOptions(context, entry);
    if ((ReadContextUiEntry(context, entry).type & 0xFF) != model::kUiPickOne) {
        for (const std::uint16_t option : options) DrawIconPicture(context, window, option);
    } else if (item->linkedControlId != 0) {
        if (!options.empty()) DrawIconPicture(context, window, options.front());
    } else {
        DrawIconPicture(context, window, ItemOptionValue(context, item));
    }
}

void RefreshCheckBox(DriverContext* context, PageDesc*, PageItem* item)
{
    if (ItemDescriptor(context, item) == nullptr) return;
    Send(ItemWindow(item), BM_SETCHECK, static_cast<WPARAM>(ItemOptionValue(context, item)));
}

int NotifyCheckBox(DriverContext* context, PageDesc* page, PageItem* item, WPARAM, LPARAM)
{
    if (ItemDescriptor(context, item) == nullptr) return 0;
    const bool checked = Send(ItemWindow(item), BM_GETCHECK) == BST_CHECKED;
    const std::uint32_t value = ItemOptionValue(context, item);
    if ((checked && value == 0) || (!checked && value == 1)) {
        StoreControlValue(context, page, item, value == 0 ? 1 : 0);
        return 1;
    }
    return 0;
}

int ClickCheckBox(DriverContext* context, PageDesc* page, PageItem* item, UINT, WPARAM, LPARAM)
{
    if (ItemDescriptor(context, item) == nullptr) return 0;
    StoreControlValue(context, page, item, ItemOptionValue(context, item) == 0 ? 1 : 0);
    return 1;
}

void RefreshRadioButton(DriverContext* context, PageDesc*, PageItem* item)
{
    if (ItemDescriptor(context, item) == nullptr) return;
    const bool mine = ItemOptionValue(context, item) == item->controlId;
    Send(ItemWindow(item), BM_SETCHECK, mine ? BST_CHECKED : BST_UNCHECKED);
}

int NotifyRadioButton(DriverContext* context, PageDesc* page, PageItem* item, WPARAM, LPARAM)
{
    if (ItemDescriptor(context, item) == nullptr) return 0;
    const bool checked = Send(ItemWindow(item), BM_GETCHECK) == BST_CHECKED;
    const bool mine = ItemOptionValue(context, item) == item->controlId;
    if (checked == mine) return 0;
    StoreControlValue(context, page, item, item->controlId);
    return 1;
}

int ClickRadioButton(DriverContext* context, PageDesc* page, PageItem* item, UINT, WPARAM, LPARAM)
{
    if (ItemDescriptor(context, item) == nullptr) return 0;
    StoreControlValue(context, page, item, item->controlId);
    return 1;
}

// ---- lists and combos --------------------------------------------------------------------------

int InitChoiceRows(DriverContext* context, PageDesc* page, PageItem* item)
{
    if (ItemWindow(item) == nullptr) return 0;
    FillOptionRows(context, item, true);
    // A freshly filled owner-drawn combo shows the setting as a plain combo
    // does; its later refreshes follow only a written setting.
    RefreshChoiceSelection(context, page, item);
    return 1;
}

int InitOwnerDrawnRows(DriverContext* context, PageDesc* page, PageItem* item)
{
    if (ItemWindow(item) == nullptr) return 0;
    // An owner-drawn list keeps each option's name as its row's text, which
    // its text rows show; a check list draws its labels from the options.
    FillOptionRows(context, item, item->controlType == kTypeOwnerDrawnList);
    RefreshChoiceSelection(context, page, item);
    return 1;
}

void RefreshChoiceSelection(DriverContext* context, PageDesc*, PageItem* item)
{
    const SettingItemDescriptor* descriptor = ItemDescriptor(context, item);
    const HWND window = ItemWindow(item);
    if (descriptor == nullptr || window == nullptr) return;
    const int row = FindRowOfValue(window, item, descriptor, ReadItemOption(context, descriptor));
    SelectRow(window, RowsOf(item), row);
}

void RefreshOwnerDrawnCombo(DriverContext* context, PageDesc*, PageItem* item)
{
    const SettingItemDescriptor* descriptor = ItemDescriptor(context, item);
    const HWND window = ItemWindow(item);
    if (descriptor == nullptr || window == nullptr || (descriptor->stateBits & 0x3) == 0) return;
    const int row = FindRowOfValue(window, item, descriptor, ReadItemOption(context, descriptor));
    if (row >= 0) SelectRow(window, kComboRows, row);
}

int NotifyChoiceRow(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM)
{
    const SettingItemDescriptor* descriptor = ItemDescriptor(context, item);
    const HWND window = ItemWindow(item);
    if (descriptor == nullptr || window == nullptr) return 0;
    const WORD code = HIWORD(wParam);
    const RowMessages& rows = RowsOf(item);
    const bool combo = IsComboType(item->controlType);
    if (combo ? (code != CBN_SELCHANGE || page == nullptr || page->pageId != context->currentPageId)
              : code != LBN_SELCHANGE)
        return 0;

    const std::uint32_t old = ReadItemOption(context, descriptor);
    const int row = SelectedRow(window, rows);
    if (row < 0) return 0;
    const std::uint32_t chosen = RowData(window, rows, row);
    const bool same = combo ? IsSameOption(descriptor, chosen, old) : chosen == old;
    if (!combo && same) return 0;

    if (RefusesOption(context, item, static_cast<std::uint16_t>(chosen))) {
        ShowRestrictionMessage(context, item);
        SelectRow(window, rows, FindRowOfValue(window, item, descriptor, old));
        return 1;
    }
    if (same) {
        ApplyControlValue(context, page, item, static_cast<int>(chosen), FALSE);
        return 1;
    }
    StoreControlValue(context, page, item, static_cast<int>(chosen));
    if (combo && !IsSameOption(descriptor, ReadItemOption(context, descriptor), old)) {
        ControlEventRecord event{item};
        NotifySettingsModules(context, kModuleEventControlCreated, &event);
    }
    return 1;
}

int OwnerDrawnListMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM,
                          LPARAM lParam)
{
    if (AnswerListColour(context, page, item, message, lParam)) return 1;
    const DRAWITEMSTRUCT* draw = DrawItemFor(item, message, lParam);
    if (draw == nullptr) return 0;
    if (IsRowDrawn(draw) && draw->itemData != 0 && draw->itemID != static_cast<UINT>(-1)) {
        const int background = RowBackground(item, draw);
        FillRow(draw->hDC, draw->rcItem, background);
        // A picture row shows its option's picture; an option that has no
        // picture in the libraries shows its name as a text row does. A row
        // without a text of its own shows its option's string.
        const auto option = static_cast<std::uint32_t>(draw->itemData);
        if ((item->flags & kFlagPictureRows) == 0 || !HasPicture(context, option)) {
            std::u16string text = RowText(ItemWindow(item), kListRows, static_cast<int>(draw->itemID));
            if (text.empty()) text = LoadUiText(context, option);
            const HGDIOBJ oldFont = SelectRowFont(draw);
            DrawTextRow(context, item, draw, text, background, false);
            RestoreRowFont(draw, oldFont);
        } else {
            std::u16string text = RowText(ItemWindow(item), kListRows, static_cast<int>(draw->itemID));
            if (text.empty()) text = LoadUiText(context, option);
            DrawPictureRow(context, page, item, draw, text, background);
        }
    }
    DrawRowFocus(draw);
    return 1;
}

int OwnerDrawnComboMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM,
                           LPARAM lParam)
{
    const DRAWITEMSTRUCT* draw = DrawItemFor(item, message, lParam);
    if (draw == nullptr) return 0;
    if (IsRowDrawn(draw)) {
        const int background = RowBackground(item, draw);
        FillRow(draw->hDC, draw->rcItem, background);
        if (draw->itemID != static_cast<UINT>(-1)) {
            if (background == COLOR_HIGHLIGHT) ShowRowHelp(context, page, item, draw);
            const std::u16string text = RowText(ItemWindow(item), kComboRows, static_cast<int>(draw->itemID));
            const HGDIOBJ oldFont = SelectRowFont(draw);
            DrawTextRow(context, item, draw, text, background, true);
            RestoreRowFont(draw, oldFont);
        }
    }
    DrawRowFocus(draw);
    return 1;
}

int CheckListMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                     LPARAM lParam)
{
    if (AnswerListColour(context, page, item, message, lParam)) return 1;
    if (message == WM_LBUTTONUP || (message == WM_CHAR && wParam == u' ')) {
        ToggleCheckListRow(context, page, item);
        return 0;
    }
    const DRAWITEMSTRUCT* draw = DrawItemFor(item, message, lParam);
    return draw != nullptr ? DrawCheckListRow(context, item, draw) : 0;
}

// ---- the preset picture list ---------------------------------------------------------------

int InitPresetIconList(DriverContext* context, PageDesc* page, PageItem* item)
{
    const HWND window = ItemWindow(item);
    if (window == nullptr) return 0;
    Send(window, LB_RESETCONTENT);
    // The list's columns are its cells: as wide as a cell is, one preset each.
    if (const CellSize* cell = FindCellSize(item->controlId); cell != nullptr && cell->width > 0)
        SendMessageW(window, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(cell->width), 0);
    const int presets = GetPresetCount(context);
    for (const std::uint16_t option : ListOfferedOptions(context, GetControlUiEntry(context, item))) {
        if (RowCount(window, kListRows) >= presets) break;
        AddRow(window, kListRows, LoadUiText(context, option), option);
    }
    RefreshChoiceSelection(context, page, item);
    return 1;
}

int NotifyPresetIconList(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM)
{
    const HWND window = ItemWindow(item);
    if (HIWORD(wParam) != LBN_SELCHANGE || window == nullptr || ItemDescriptor(context, item) == nullptr) return 0;
    const int row = SelectedRow(window, kListRows);
    if (row < 0) return 0;
    // The preset in force is not loaded again: a name typed for it stays.
    if (static_cast<std::uint32_t>(RowData(window, kListRows, row)) == GetControlItemValue(context, item)) return 1;
    ManagePresetSnapshots(context, nullptr, 3);
    PushSettingsSnapshot(context);
    TakePresetOfRow(context, item, row);
    const auto chosen = static_cast<int>(RowData(window, kListRows, row));
    if (ApplyControlValue(context, page, item, chosen, FALSE) != 0) {
        // The preset breaks the constraints: back to what was, with a beep,
        // and the first preset is taken instead.
        PopSettingsSnapshot(context, TRUE);
        MessageBeep(0xFFFFFFFF);
        TakePresetOfRow(context, item, 0);
        if (GetItemOption(context, kItemHiddenFunc13) != 0 || GetItemOption(context, kItemHiddenFunc14) != 0)
            ResolveOptionConflict(context, page, GetControlUiEntry(context, item), item->followUpCommand);
        RefreshChoiceSelection(context, page, item);
    } else {
        PopSettingsSnapshot(context, FALSE);
    }
    RefreshPage(context, page, TRUE);
    return 1;
}

int PresetIconListMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM,
                          LPARAM lParam)
{
    const DRAWITEMSTRUCT* draw = DrawItemFor(item, message, lParam);
    return draw != nullptr ? DrawPresetRow(context, page, item, draw) : 0;
}

// ---- tabs and trees ----------------------------------------------------------------------------

int InitTabControl(DriverContext* context, PageDesc* page, PageItem* item)
{
    const TabData* tabs = TabDataOf(item);
    const HWND window = ItemWindow(item);
    if (tabs == nullptr || tabs->tabs == nullptr || window == nullptr) return 0;
    for (int tab = 0; tab < tabs->count; ++tab) {
        std::u16string caption = LoadUiText(context, tabs->tabs[tab].captionId);
        TCITEMW record{};
        record.mask = TCIF_TEXT | TCIF_PARAM;
        record.pszText = caption.data();
        record.lParam = reinterpret_cast<LPARAM>(context);
        Send(window, TCM_INSERTITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&record));
    }
    Send(window, TCM_SETCURSEL, 0);
    ShowTabControls(page, tabs, 0);
    return 1;
}

int TabControlMessage(DriverContext*, PageDesc* page, PageItem* item, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY || lParam == 0) return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const TabData* tabs = TabDataOf(item);
    if (header->code != TCN_SELCHANGE || header->hwndFrom != ItemWindow(item) || tabs == nullptr) return 0;
    ShowTabControls(page, tabs, static_cast<int>(Send(ItemWindow(item), TCM_GETCURSEL)));
    return 0;
}

int InitPageTree(DriverContext* context, PageDesc*, PageItem* item)
{
    const HWND tree = ItemWindow(item);
    if (tree == nullptr || context == nullptr || context->pageTable == nullptr) return 0;
    Send(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    for (int i = 0; i < context->pageTable->count; ++i) {
        const PageDesc& page = context->pageTable->pages[i];
        const HTREEITEM parent = InsertTreeEntry(tree, TVI_ROOT, AnsiToText(page.symbol), context);
        for (int c = 0; page.items != nullptr && c < page.itemCount; ++c)
            InsertTreeEntry(tree, parent, TreeControlText(context, page.items[c]), context);
    }
    return 1;
}

int PageTreeMessage(DriverContext*, PageDesc*, PageItem*, UINT, WPARAM, LPARAM)
{
    return 0;
}

// ---- linked steps and hit tests ----------------------------------------------------------------

int StepLinkedValues(DriverContext* context, PageDesc* page, PageItem* item)
{
    const auto* steps = reinterpret_cast<const StepData*>(ExtraDataOfKind(item, kExtraSteps));
    if (steps == nullptr || steps->entries == nullptr || context == nullptr) return 1;
    for (int i = 0; i < steps->count; ++i) {
        const StepEntry& step = steps->entries[i];
        PageItem* target = FindPageControl(context, page, static_cast<std::int16_t>(step.controlId));
        if (target == nullptr || ItemDescriptor(context, target) == nullptr) continue;
        const model::UiEntryRecord entry = ReadContextUiEntry(context, GetControlUiEntry(context, target));
        if ((entry.type & 0xFF) != model::kUiNumeric || entry.options == 0 || context->compiledModel == nullptr)
            continue;
        const model::NumericRecord range = model::ReadNumericRecord(context->compiledModel, entry.options);
        const std::int64_t value =
            static_cast<std::int64_t>(static_cast<std::int32_t>(GetControlItemValue(context, target))) + step.step;
        const std::int64_t clamped = std::clamp<std::int64_t>(value, range.minimum, std::max(range.minimum, range.maximum));
        SetControlItemValue(context, target, static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped)));
    }
    return 1;
}

PageItem* FindControlAtPoint(PageDesc* page, int x, int y)
{
    if (page == nullptr || page->items == nullptr) return nullptr;
    for (int i = page->itemCount - 1; i >= 0; --i) {
        PageItem& item = page->items[i];
        if (item.window == nullptr || IsItemHidden(&item)) continue;
        RECT area{};
        if (!GetWindowRect(ItemWindow(&item), &area)) continue;
        if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) return &item;
    }
    return nullptr;
}

}  // namespace vexl::ui
