// The options module of the interface library: the device dialog's check
// list of installable options, kept consistent by the option rule table,
// and the report view of the input trays with the paper, media, orientation
// and lock of each tray.
#include "ui/features/module_options.h"

#include "common/core/devmode_services.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/model/ui_lookup.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_chapters.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/property_sheets.h"
#include "platform/windows.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/pictures.h"
#include "ui/services/controls.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

namespace vexl::ui {
namespace {

// ---- the option rule table ------------------------------------------------------------------

// A rule's item is the setting that tells the option apart (the number of
// one-step trays, the memory size); its second item the kind of option the
// first one needs, which switching the option off leaves as it is.
constexpr OptionSetting kOneStepOff[] = {{rdm1StepOptionNum, 0}, {0, 0}};
constexpr OptionSetting kMemoryOff[] = {{rdmMemoryType, 1}, {rdmPrinterMemory, 32}, {0, 0}};
constexpr OptionSetting kNone[] = {{0, 0}};

// The memory rows store the installed memory in megabytes, the unit the
// standard memory of the off-list and the collate test read.
constexpr std::uint32_t kMemory32Option = 32;
constexpr std::uint32_t kMemory96Option = 96;

constexpr OptionRule kOptionRules[] = {
    {143, rdm1StepOptionNum, 1, rdmSourceOptionType1Step, 1, nullptr, nullptr, kNone, kOneStepOff, 1, 1},
    {144, rdm1StepOptionNum, 2, rdmSourceOptionType1Step, 1, nullptr, nullptr, kNone, kOneStepOff, 1, 1},
    {446, rdm1StepOptionNum, 3, rdmSourceOptionType1Step, 1, nullptr, nullptr, kNone, kOneStepOff, 1, 1},
    {447, rdm1StepOptionNum, 4, rdmSourceOptionType1Step, 1, nullptr, nullptr, kNone, kOneStepOff, 1, 1},
    {8, rdmSourceOptionTypeMulti, 1, 0, 0, nullptr, nullptr, kNone, kNone, 1, 1},
    {344, rdmPrinterMemory, kMemory32Option, 0, 0, nullptr, nullptr, kNone, kMemoryOff, 0, 1},
    {348, rdmPrinterMemory, kMemory96Option, 0, 0, nullptr, nullptr, kNone, kMemoryOff, 0, 1},
    {0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

// Rows without a rule whose keys are remote output options: usable only
// while the remote output is installed.
constexpr std::uint16_t kFirstRemoteKey = 285;
constexpr std::uint16_t kLastRemoteKey = 288;

// Check pictures of the option rows: off, on, and their disabled forms.
constexpr std::uint32_t kPictureOff = 7001;
constexpr std::uint32_t kPictureOffDisabled = 7002;
constexpr std::uint32_t kPictureOn = 7003;
constexpr std::uint32_t kPictureOnDisabled = 7004;
// Round pictures of the rows whose options exclude one another (their rules
// set one setting to different values): off, on, and their disabled forms.
constexpr std::uint32_t kRadioOff = 7007;
constexpr std::uint32_t kRadioOffDisabled = 7008;
constexpr std::uint32_t kRadioOn = 7009;
constexpr std::uint32_t kRadioOnDisabled = 7010;

// The headings of the option list: the rows of the options that set one
// setting (the tray units, the memory) stand under the heading of their
// group. A heading row carries its string id as its data; no rule has such
// a key.
struct OptionGroupHeading {
    std::uint16_t item;
    std::uint16_t heading;
};
constexpr OptionGroupHeading kOptionGroupHeadings[] = {
    {rdm1StepOptionNum, 12131},
    {rdmPrinterMemory, 12132},
};

// ---- the trays ---------------------------------------------------------------------------------

// The per-tray settings: a run of 32 items each, indexed by the tray class.
constexpr std::uint16_t kTrayFieldItems = rdmTrayField0;
constexpr std::uint16_t kTrayOrientItems = rdmTrayOrient0;
constexpr std::uint16_t kTrayPaperItems = rdmTray1Paper;
constexpr std::uint16_t kTrayMediaItems = rdmTray1Media;
constexpr std::uint16_t kTrayLockItems = rdmTrayLock0;
constexpr std::uint32_t kTrayClasses = 32;

// The work items of the dialog's controls.
constexpr std::uint16_t kOptionListItem = 1545;
constexpr std::uint16_t kSelectedTrayItem = 1546;
constexpr std::uint16_t kTrayPaperItem = 1547;
constexpr std::uint16_t kTrayMediaItem = 1548;
constexpr std::uint16_t kTrayOrientItem = 1549;
constexpr std::uint16_t kTrayLockItem = 1552;

constexpr std::uint16_t kPaperCombo = 2168;
constexpr std::uint16_t kMediaCombo = 2170;
constexpr std::uint16_t kPortraitRadio = 2173;
constexpr std::uint16_t kLandscapeRadio = 2175;
constexpr std::uint16_t kLockCheck = 2551;
constexpr std::uint16_t kDefaultButton = 2176;

// The tray the view chooses first when the model offers it.
constexpr std::uint32_t kPreferredTray = 2;
constexpr std::uint32_t kFirstColumnTitle = 6001;
constexpr int kColumns = 4;
constexpr std::uint32_t kFeedPicture = 6193;

// ---- rules -----------------------------------------------------------------------------------------

bool HoldsAll(DriverContext* context, const OptionSetting* list)
{
    if (list == nullptr || list->item == 0) return false;
    for (; list->item != 0; ++list)
        if (GetItemOption(context, list->item) != list->value) return false;
    return true;
}

void ApplyList(DriverContext* context, const OptionSetting* list)
{
    for (; list != nullptr && list->item != 0; ++list) SetItemOption(context, list->item, list->value);
}

void SwitchOn(DriverContext* context, const OptionRule* rule)
{
    SetItemOption(context, rule->item, rule->value);
    if (rule->secondItem != 0) SetItemOption(context, rule->secondItem, rule->secondValue);
    ApplyList(context, rule->onList);
}

// Off, a yes/no item takes the other value; an item that counts or sizes
// the option is left to the off-list, which says what it becomes (its
// "other value" would wrap below 0).
void SwitchOff(DriverContext* context, const OptionRule* rule)
{
    if (rule->value <= 1) SetItemOption(context, rule->item, 1 - rule->value);
    ApplyList(context, rule->offList);
}

bool ConditionHolds(DriverContext* context, const OptionRule* rule)
{
    return rule != nullptr && HoldsAll(context, rule->condition);
}

// ---- small window helpers ---------------------------------------------------------------------

PageItem* ControlOf(DriverContext* context, PageDesc* page, std::uint16_t id)
{
    return FindPageControl(context, page, static_cast<std::int16_t>(id));
}

HWND WindowOf(DriverContext* context, PageDesc* page, std::uint16_t id)
{
    PageItem* control = ControlOf(context, page, id);
    return control != nullptr ? ItemWindow(control) : nullptr;
}

void Repaint(HWND window)
{
    if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
}

void MarkSheetChanged(const PageDesc* page)
{
    const HWND window = PageWindow(page);
    if (window == nullptr) return;
    if (const HWND sheet = GetParent(window)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
}

// The row's text centred in its height, clipped to the area and drawn on
// the background colour.
void DrawCellText(HDC dc, const RECT& area, int x, const std::u16string& text)
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int y = area.top + (area.bottom - area.top - metrics.tmHeight) / 2;
    ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &area, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

bool IsRowDraw(const DRAWITEMSTRUCT* draw)
{
    return (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0;
}

bool HasFocus(const DRAWITEMSTRUCT* draw)
{
    return (draw->itemAction & ODA_FOCUS) != 0 || (draw->itemState & ODS_FOCUS) != 0;
}

// ---- the tray of the view ------------------------------------------------------------------

std::uint32_t SelectedTrayClass(DriverContext* context)
{
    return MapTrayClass(GetItemValue(context, kSelectedTrayItem));
}

std::uint16_t TrayItem(std::uint16_t first, std::uint32_t trayClass)
{
    return static_cast<std::uint16_t>(first + trayClass);
}

bool HasSelectedTray(DriverContext* context)
{
    return GetItemValue(context, kSelectedTrayItem) != 0 && SelectedTrayClass(context) < kTrayClasses;
}

// The four controls show the selected tray's paper, media, orientation and
// lock.
void LoadTrayControls(DriverContext* context)
{
    if (!HasSelectedTray(context)) return;
    const std::uint32_t c = SelectedTrayClass(context);
    SetItemValue(context, kTrayPaperItem, GetItemValue(context, TrayItem(kTrayPaperItems, c)));
    SetItemValue(context, kTrayMediaItem, GetItemValue(context, TrayItem(kTrayMediaItems, c)));
    SetItemValue(context, kTrayOrientItem,
                 GetItemValue(context, TrayItem(kTrayOrientItems, c)) != 0 ? kLandscapeRadio : kPortraitRadio);
    SetItemValue(context, kTrayLockItem, GetItemValue(context, TrayItem(kTrayLockItems, c)));
}

// A tray the printer has not reported yet holds the description's default
// paper and paper type, so that its controls and its row show them.
void FillUnreportedTray(DriverContext* context, std::uint32_t c)
{
    for (const auto& [control, trays] : {std::pair{kTrayPaperItem, kTrayPaperItems}, std::pair{kTrayMediaItem, kTrayMediaItems}}) {
        const std::uint16_t tray = TrayItem(trays, c);
        const std::uint32_t option = GetUiDefaultValue(control, context);
        if (GetItemValue(context, tray) != 0 || option == 0) continue;
        SetItemOption(context, control, option);
        SetItemValue(context, tray, GetItemValue(context, control));
    }
}

void SetIfDifferent(DriverContext* context, std::uint16_t item, std::uint32_t value)
{
    if (GetItemValue(context, item) != value) SetItemValue(context, item, value);
}

bool IsTrayOptionUnavailable(DriverContext* context, model::BlockOffset entry, std::uint32_t option)
{
    return option > 0xFFFF || services::IsUiOptionUnavailable(entry, static_cast<std::uint16_t>(option), context) != 0;
}

// An unavailable tray still counts as present when the remap table names it
// beside a tray option that is available.
bool PresentByRemap(DriverContext* context, model::BlockOffset entry, std::uint32_t option)
{
    for (const DeviceOptionCode* row = GetTrayValueRemapTable(); row != nullptr && (row->first | row->second) != 0;
         ++row) {
        if (row->first != option && row->second != option) continue;
        if (!IsTrayOptionUnavailable(context, entry, row->first) || !IsTrayOptionUnavailable(context, entry, row->second))
            return true;
    }
    return false;
}

// The columns share the view's width: each is as wide as its title in the
// view's font with room on either side, and what is left of the width is
// shared out evenly.
void InsertTrayColumns(DriverContext* context, HWND view)
{
    if (SendMessageW(view, LVM_GETCOLUMNWIDTH, 0, 0) != 0) return;
    RECT client{};
    GetClientRect(view, &client);
    constexpr int kTitleRoom = 16;
    std::array<std::u16string, kColumns> titles;
    std::array<int, kColumns> widths{};
    int used = 0;
    HDC dc = GetDC(view);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(view, WM_GETFONT, 0, 0));
    const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    for (int column = 0; column < kColumns; ++column) {
        titles[column] = LoadUiText(context, kFirstColumnTitle + static_cast<std::uint32_t>(column));
        SIZE size{};
        GetTextExtentPoint32W(dc, titles[column].c_str(), static_cast<int>(titles[column].size()), &size);
        widths[column] = size.cx + kTitleRoom;
        used += widths[column];
    }
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    ReleaseDC(view, dc);
    const int spare = std::max(0, static_cast<int>(client.right - client.left) - used) / kColumns;
    for (int column = 0; column < kColumns; ++column) {
        LVCOLUMNW record{};
        record.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        record.cx = widths[column] + spare;
        record.pszText = titles[column].data();
        record.iSubItem = column;
        SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&record));
    }
}

// Fills the view with the trays the model offers now, keeps the installed
// bit of every tray in step, and shows the chosen tray in the controls.
int InitTrayView(DriverContext* context, PageDesc* page, PageItem* view)
{
    const HWND window = ItemWindow(view);
    if (window == nullptr || SendMessageW(window, LVM_GETITEMCOUNT, 0, 0) != 0) return 1;
    if (context->workArea->pageEngine.refreshGuard != 0) return 1;
    InsertTrayColumns(context, window);
    const model::BlockOffset entry = GetControlUiEntry(context, view);
    const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
    std::vector<std::uint16_t> available;
    model::BlockOffset at = entry != 0 ? record.options : 0;
    for (int guard = 0; at != 0 && guard < 256; ++guard) {
        const std::uint16_t option = GetOptionEntryValue(context, entry, at, nullptr);
        if (option == 0) break;
        const std::uint32_t c = MapTrayClass(option);
        bool present = true;
        if (!IsTrayOptionUnavailable(context, entry, option)) {
            available.push_back(option);
        } else {
            present = PresentByRemap(context, entry, option);
        }
        if (c < kTrayClasses) {
            const std::uint16_t field = TrayItem(kTrayFieldItems, c);
            if (present && GetItemValue(context, field) == 0) SetItemValue(context, field, 1);
            if (!present && GetItemValue(context, field) == 1) SetItemValue(context, field, 0);
            if (present) FillUnreportedTray(context, c);
        }
        const model::BlockOffset next = NextPickOption(context, entry, at);
        if (next == at) break;
        at = next;
    }
    // The preferred tray when the model offers it, else the first tray offered.
    std::uint32_t chosen = available.empty() ? 0 : available.front();
    for (const std::uint16_t option : available)
        if (option == kPreferredTray) chosen = option;
    SetItemValue(context, kSelectedTrayItem, chosen);
    context->workArea->features.trayViewFilling = 1;
    for (const std::uint16_t option : available) {
        std::u16string name = LoadUiText(context, option);
        LVITEMW row{};
        row.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        row.iItem = static_cast<int>(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
        row.pszText = name.data();
        row.lParam = option;
        row.stateMask = LVIS_SELECTED;
        row.state = option == chosen ? LVIS_SELECTED : 0;
        SendMessageW(window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
    }
    context->workArea->features.trayViewFilling = 0;
    LoadTrayControls(context);
    (void)page;
    return 1;
}

void RebuildTrayView(DriverContext* context, PageDesc* page)
{
    PageItem* view = ControlOf(context, page, kTrayView);
    if (view == nullptr || ItemWindow(view) == nullptr) return;
    SendMessageW(ItemWindow(view), LVM_DELETEALLITEMS, 0, 0);
    InitPageControl(context, page, view);
}

int TrayItemChanged(DriverContext* context, PageDesc* page, const NMLISTVIEW* change)
{
    NotifySettingsModules(context, kModuleEventRevalidateChapters, nullptr);
    if (context->workArea->features.trayViewFilling != 0) return 0;
    if ((change->uNewState & LVIS_SELECTED) == 0) return 0;
    const auto tray = static_cast<std::uint32_t>(change->lParam);
    if (tray == GetItemValue(context, kSelectedTrayItem)) return 0;
    SetItemValue(context, kSelectedTrayItem, tray);
    LoadTrayControls(context);
    RefreshPage(context, page, FALSE);
    return 0;
}

// A tray row: its name, its paper, the feed picture of its orientation and
// its media, each in its column.
int DrawTrayRow(DriverContext* context, PageDesc* page, PageItem* view, const DRAWITEMSTRUCT* draw)
{
    if (!IsRowDraw(draw)) return 0;
    const HWND window = ItemWindow(view);
    const bool disabled = IsWindowEnabled(window) == FALSE;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const int background = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    const int foreground = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    const HDC dc = draw->hDC;
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    const COLORREF oldBackground = SetBkColor(dc, GetSysColor(background));
    SetTextColor(dc, GetSysColor(foreground));

    const auto option = static_cast<std::uint32_t>(draw->itemData);
    const std::uint32_t c = MapTrayClass(option);
    const bool known = c < kTrayClasses;
    const std::uint32_t paper = known ? GetItemValue(context, TrayItem(kTrayPaperItems, c)) : 0;
    const std::uint32_t media = known ? GetItemValue(context, TrayItem(kTrayMediaItems, c)) : 0;
    const bool landscape = known && GetItemValue(context, TrayItem(kTrayOrientItems, c)) != 0;
    const bool feedTypeOne = GetItemValue(context, rdmMachineTypeFeed) == 1;
    const std::uint32_t picture = landscape == feedTypeOne ? kFeedPicture + 1 : kFeedPicture;
    const SettingItemDescriptor* paperItem = FindItem(context, kTrayPaperItem);
    const SettingItemDescriptor* mediaItem = FindItem(context, kTrayMediaItem);
    const std::u16string texts[kColumns] = {
        LoadUiText(context, option),
        paperItem != nullptr ? LoadUiText(context, OptionFromStoredValue(context, paperItem, paper)) : u"",
        u"",
        mediaItem != nullptr ? LoadUiText(context, OptionFromStoredValue(context, mediaItem, media)) : u"",
    };
    int left = draw->rcItem.left;
    for (int column = 0; column < kColumns; ++column) {
        const auto width = static_cast<int>(SendMessageW(window, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
        RECT cell{left, draw->rcItem.top, column == kColumns - 1 ? draw->rcItem.right : left + width,
                  draw->rcItem.bottom};
        DrawCellText(dc, cell, cell.left + 2, texts[column]);
        if (column == 2) {
            // Centred in its cell, whose origin the offsets are taken from.
            DrawTransparentPicture(context, page, view, dc, &cell, (cell.right - cell.left) / 2,
                                   (cell.bottom - cell.top) / 2, picture, kPictureOverTarget | kPictureCentred, 1);
        }
        left += width;
    }
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBackground);
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    if (HasFocus(draw)) DrawFocusRect(dc, &draw->rcItem);
    return 1;
}

int TrayViewMessage(DriverContext* context, PageDesc* page, PageItem* view, std::uint32_t message, WPARAM wParam,
                    LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return InitTrayView(context, page, view);
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->idFrom != kTrayView || header->code != LVN_ITEMCHANGED) return 0;
        return TrayItemChanged(context, page, reinterpret_cast<const NMLISTVIEW*>(lParam));
    }
    case WM_DRAWITEM:
        return lParam != 0 ? DrawTrayRow(context, page, view, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) : 0;
    case WM_COMMAND:
        return LOWORD(wParam) == kTrayView ? 1 : 0;
    default:
        return 0;
    }
}

// ---- the option list ---------------------------------------------------------------------------

// Whether the row of the key is disabled: the list is, the rule's condition
// holds, or a remote output option has no remote output.
bool IsOptionRowDisabled(DriverContext* context, HWND list, std::uint16_t key)
{
    if (IsWindowEnabled(list) == FALSE) return true;
    if (const OptionRule* rule = FindInstalledOptionRule(key, 0)) return ConditionHolds(context, rule);
    return key >= kFirstRemoteKey && key <= kLastRemoteKey && GetItemValue(context, rdmOutputOptionTypeRemote) == 0;
}

// Whether another rule sets the rule's setting to another value: the
// options exclude one another, so the row is drawn as a round choice.
bool ExcludesOthers(const OptionRule* rule)
{
    for (const OptionRule* other = kOptionRules; other->key != 0; ++other)
        if (other != rule && other->item == rule->item && other->value != rule->value) return true;
    return false;
}

const OptionGroupHeading* GroupOf(std::uint16_t key)
{
    const OptionRule* rule = FindInstalledOptionRule(key, 0);
    if (rule == nullptr) return nullptr;
    for (const OptionGroupHeading& group : kOptionGroupHeadings)
        if (group.item == rule->item) return &group;
    return nullptr;
}

bool IsHeadingRow(ULONG_PTR data)
{
    for (const OptionGroupHeading& group : kOptionGroupHeadings)
        if (group.heading == data) return true;
    return false;
}

ULONG_PTR RowKey(HWND list, LRESULT row)
{
    return row >= 0 ? static_cast<ULONG_PTR>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0)) : 0;
}

// Puts the heading of each group over the first of its rows, once after
// the rows are filled.
void InsertGroupHeadings(DriverContext* context, HWND list)
{
    if (list == nullptr) return;
    const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int row = 0; row < count; ++row)
        if (IsHeadingRow(RowKey(list, row))) return;
    const OptionGroupHeading* previous = nullptr;
    for (int row = 0; row < static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); ++row) {
        const OptionGroupHeading* group = GroupOf(static_cast<std::uint16_t>(RowKey(list, row)));
        if (group != nullptr && group != previous) {
            const std::u16string text = LoadUiText(context, group->heading);
            SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.c_str()));
            SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), group->heading);
            ++row;
        }
        previous = group;
    }
}

// A heading row: its text on the page's colour, with no check picture, so
// that it reads as the caption of the rows under it and not as a choice.
int DrawHeadingRow(DriverContext* context, const DRAWITEMSTRUCT* draw)
{
    const HDC dc = draw->hDC;
    const COLORREF oldBackground = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawCellText(dc, draw->rcItem, draw->rcItem.left + 2, LoadUiText(context, static_cast<std::uint32_t>(draw->itemData)));
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBackground);
    return 1;
}

int DrawOptionRow(DriverContext* context, PageDesc*, PageItem* list, const DRAWITEMSTRUCT* draw)
{
    if (!IsRowDraw(draw) || draw->itemData == 0) return 0;
    if (IsHeadingRow(draw->itemData)) return DrawHeadingRow(context, draw);
    const auto key = static_cast<std::uint16_t>(draw->itemData);
    const bool disabled = IsOptionRowDisabled(context, ItemWindow(list), key);
    const OptionRule* rule = FindInstalledOptionRule(key, 0);
    const bool on = rule != nullptr && IsInstalledOptionOn(context, rule);
    const bool round = rule != nullptr && ExcludesOthers(rule);
    const std::uint32_t picture = round ? (on ? (disabled ? kRadioOnDisabled : kRadioOn)
                                              : (disabled ? kRadioOffDisabled : kRadioOff))
                                        : (on ? (disabled ? kPictureOnDisabled : kPictureOn)
                                              : (disabled ? kPictureOffDisabled : kPictureOff));
    const HDC dc = draw->hDC;
    const COLORREF oldBackground = SetBkColor(dc, GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    DrawCellText(dc, draw->rcItem, draw->rcItem.left + 2 * metrics.tmHeight, LoadUiText(context, key));
    // The check picture in the square at the row's origin, left of the text
    // it must not cover.
    PlaceRowPicture(context, dc, draw->rcItem, picture);
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBackground);
    if (HasFocus(draw)) DrawFocusRect(dc, &draw->rcItem);
    return 1;
}

int ToggleSelectedOption(DriverContext* context, PageDesc* page, PageItem* list)
{
    const HWND window = ItemWindow(list);
    const LRESULT row = SendMessageW(window, LB_GETCURSEL, 0, 0);
    if (IsHeadingRow(RowKey(window, row))) {
        // A heading is no choice: nothing is chosen or toggled.
        SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return 0;
    }
    const auto key = static_cast<std::uint16_t>(RowKey(window, row));
    const OptionRule* rule = FindInstalledOptionRule(key, 0);
    if (rule != nullptr && IsWindowEnabled(window) != FALSE && ToggleInstalledOption(context, rule)) {
        const std::uint32_t bits = EnforceOptionRules(context, rule);
        if (rule->redraw != 0 || (bits & kRulesRepaintOptions) != 0) Repaint(window);
        if (rule->refreshTrays != 0 || (bits & kRulesRebuildTrays) != 0) RebuildTrayView(context, page);
    }
    SetItemValue(context, kOptionListItem, 0);
    NotifyPageControl(context, page, list, MAKEWPARAM(kOptionCheckList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(window));
    MarkSheetChanged(page);
    RefreshPage(context, page, FALSE);
    return 0;
}

int OptionListMessage(DriverContext* context, PageDesc* page, PageItem* list, std::uint32_t message, WPARAM wParam,
                      LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONUP:
        return ToggleSelectedOption(context, page, list);
    case WM_CHAR:
        return wParam == u' ' ? ToggleSelectedOption(context, page, list) : 0;
    case WM_DRAWITEM:
        return lParam != 0 ? DrawOptionRow(context, page, list, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) : 0;
    case WM_PAINT:
        // The page's refresh of the list, after its rows were filled.
        InsertGroupHeadings(context, ItemWindow(list));
        return 0;
    case WM_COMMAND:
        // Moving onto a heading chooses nothing.
        return LOWORD(wParam) == kOptionCheckList && HIWORD(wParam) == LBN_SELCHANGE &&
                       IsHeadingRow(RowKey(ItemWindow(list), SendMessageW(ItemWindow(list), LB_GETCURSEL, 0, 0)))
                   ? 1
                   : 0;
    default:
        return 0;
    }
}

// ---- the tray's controls -------------------------------------------------------------------------

int StoreTrayValue(DriverContext* context, PageDesc* page, PageItem* control, WPARAM wParam, LPARAM lParam,
                   std::uint16_t controlItem, std::uint16_t firstTrayItem)
{
    NotifyPageControl(context, page, control, wParam, lParam);
    if (HasSelectedTray(context))
        SetIfDifferent(context, TrayItem(firstTrayItem, SelectedTrayClass(context)), GetItemValue(context, controlItem));
    Repaint(WindowOf(context, page, kTrayView));
    return 1;
}

int OrientationMessage(DriverContext* context, PageDesc* page, PageItem* radio, std::uint32_t message, WPARAM wParam,
                       LPARAM lParam)
{
    const bool command = message == WM_COMMAND;
    if (command) NotifyPageControl(context, page, radio, wParam, lParam);
    const std::uint32_t shown = GetItemValue(context, kTrayOrientItem);
    if (!HasSelectedTray(context) || (shown != kPortraitRadio && shown != kLandscapeRadio)) return command ? 1 : 0;
    const std::uint32_t landscape = shown != kPortraitRadio ? 1 : 0;
    const std::uint16_t item = TrayItem(kTrayOrientItems, SelectedTrayClass(context));
    if (GetItemValue(context, item) != landscape || command) {
        SetIfDifferent(context, item, landscape);
        Repaint(WindowOf(context, page, kTrayView));
    }
    if (!command) return 0;
    MarkSheetChanged(page);
    RefreshPage(context, page, TRUE);
    return 1;
}

int RestoreDefaults(DriverContext* context, PageDesc* page, PageItem* button, WPARAM wParam, LPARAM lParam)
{
    NotifyPageControl(context, page, button, wParam, lParam);
    MarkSheetChanged(page);
    Repaint(WindowOf(context, page, kOptionCheckList));
    RebuildTrayView(context, page);
    RefreshPage(context, page, TRUE);
    return 1;
}

int HandleOptionsPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                      LPARAM lParam)
{
    if (item == nullptr) return 0;
    const std::uint16_t id = item->controlId;
    const bool ownCommand = message == WM_COMMAND && LOWORD(wParam) == id;
    switch (id) {
    case kOptionCheckList:
        return OptionListMessage(context, page, item, message, wParam, lParam);
    case kTrayView:
        return TrayViewMessage(context, page, item, message, wParam, lParam);
    case kPaperCombo:
        return ownCommand && HIWORD(wParam) == CBN_SELCHANGE
                   ? StoreTrayValue(context, page, item, wParam, lParam, kTrayPaperItem, kTrayPaperItems)
                   : 0;
    case kMediaCombo:
        return ownCommand && HIWORD(wParam) == CBN_SELCHANGE
                   ? StoreTrayValue(context, page, item, wParam, lParam, kTrayMediaItem, kTrayMediaItems)
                   : 0;
    case kLockCheck:
        return ownCommand ? StoreTrayValue(context, page, item, wParam, lParam, kTrayLockItem, kTrayLockItems) : 0;
    case kPortraitRadio:
    case kLandscapeRadio:
        return ownCommand || message == WM_PAINT ? OrientationMessage(context, page, item, message, wParam, lParam) : 0;
    case kDefaultButton:
        return ownCommand ? RestoreDefaults(context, page, item, wParam, lParam) : 0;
    default:
        return 0;
    }
}

}  // namespace

// ---- the rules -----------------------------------------------------------------------------------

const OptionRule* FindInstalledOptionRule(std::uint16_t key, std::uint32_t)
{
    if (key == 0) return nullptr;
    for (const OptionRule* rule = kOptionRules; rule->key != 0; ++rule)
        if (rule->key == key) return rule;
    return nullptr;
}

BOOL IsInstalledOptionOn(DriverContext* context, const OptionRule* rule)
{
    if (context == nullptr || rule == nullptr) return FALSE;
    if (GetItemOption(context, rule->item) != rule->value) return FALSE;
    return rule->secondItem == 0 || GetItemOption(context, rule->secondItem) == rule->secondValue ? TRUE : FALSE;
}

BOOL ToggleInstalledOption(DriverContext* context, const OptionRule* rule)
{
    if (context == nullptr || rule == nullptr || ConditionHolds(context, rule)) return FALSE;
    if (IsInstalledOptionOn(context, rule))
        SwitchOff(context, rule);
    else
        SwitchOn(context, rule);
    return TRUE;
}

std::uint32_t EnforceOptionRules(DriverContext* context, const OptionRule* changed)
{
    std::uint32_t bits = 0;
    for (const OptionRule* rule = kOptionRules; rule->key != 0; ++rule) {
        const OptionRequirement* needs = rule->requirements;
        if (needs == nullptr || needs->present == 0 || !IsInstalledOptionOn(context, rule)) continue;
        bool met = false;
        for (const OptionRequirement* need = needs; need->present != 0 && !met; ++need)
            met = IsInstalledOptionOn(context, FindInstalledOptionRule(need->key, 0)) != FALSE;
        if (met) continue;
        const OptionRule* first = FindInstalledOptionRule(needs[0].key, 0);
        const OptionRule* pick = first;
        if ((first == nullptr || first == changed) && needs[1].present != 0) pick = FindInstalledOptionRule(needs[1].key, 0);
        if (pick == nullptr) continue;
        SetItemOption(context, pick->item, pick->value);
        if (pick->secondItem != 0) SetItemOption(context, pick->secondItem, pick->secondValue);
        if (pick->refreshTrays != 0) bits |= kRulesRebuildTrays;
        if (pick->redraw != 0) bits |= kRulesRepaintOptions;
    }
    return bits;
}

int OptionsModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                          LPARAM lParam, void*)
{
    if (context == nullptr || context->workArea == nullptr || page == nullptr || page->pageId != kOptionsPage) return 0;
    return HandleOptionsPage(context, page, item, message, wParam, lParam);
}

}  // namespace vexl::ui
