// The common subclass procedure of the bound controls: painting of sliders,
// hot spots with the hand cursor, clicks on pictures and tray spots, the
// slider press, arrow-key stepping of numeric edits, character and paste
// filters, and the auto-repeat of stepping buttons.
#include "ui/pages/control_subclass.h"

#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/languages.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/core/textconv.h"
#include "common/core/unit_conversions.h"
#include "common/model/compile_state.h"
#include "common/model/ui_lookup.h"
#include "common/storage/module_custom_paper.h"
#include "platform/property_sheets.h"
#include "ui/pages/choice_controls.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/control_hooks.h"
#include "ui/pages/edit_controls.h"
#include "ui/pages/preview.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/controls.h"
#include "ui/services/messages.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::ui {

namespace {

constexpr UINT kAutoRepeatMessage = 0x8002;
constexpr UINT_PTR kRepeatTimer = 2;
constexpr UINT kRepeatMs = 100;
constexpr int kRepeatDelayTicks = 3;

constexpr std::uint16_t kTypeStatic = 1;
constexpr std::uint16_t kTypePicture = 2;
constexpr std::uint16_t kTypeIcon = 3;
constexpr std::uint16_t kTypeGroupBox = 4;
constexpr std::uint16_t kTypeButton = 21;
constexpr std::uint16_t kTypeIconPicture = 47;
constexpr std::uint16_t kTypeCheckList = 49;
constexpr std::uint16_t kTypeIconList = 50;
constexpr std::uint16_t kTypeTextEdit = 61;
constexpr std::uint16_t kTypeNumberEdit = 63;
constexpr std::uint16_t kTypeSlider = 84;
constexpr std::uint16_t kTypeNoControl = 104;
constexpr std::uint16_t kExtraStepping = 5;

constexpr std::uint16_t kPreviewPicture = 2039;
constexpr std::uint16_t kPrinterPicture = 2067;
constexpr std::uint16_t kExtensionsPicture = 3203;
constexpr std::uint16_t kInputTrayCombo = 2007;
constexpr std::uint16_t kOutputTrayCombo = 2066;
constexpr std::uint16_t kNoHotIconPicture = 2164;

constexpr std::uint32_t kFlagNoArrowKeys = 0x200000;
constexpr std::uint16_t kAsciiOnly = 2;
constexpr std::uint16_t kStringPlainCharactersOnly = 10097;
constexpr std::uint16_t kLockFeatureClass = 2;

bool IsHidden(const PageItem* item) { return (item->state & kItemHiddenMask) != 0; }
bool IsDisabled(const PageItem* item) { return ((item->state >> kItemDisabledShift) & 0x3) != 0; }
bool IsSteppingButton(PageItem* item)
{
    return item->controlType == kTypeButton && GetItemExtraData(item, kExtraStepping) != nullptr;
}

PageEngineState& Engine(DriverContext* context) { return context->workArea->pageEngine; }

LRESULT Previous(PageItem* item, HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto procedure = reinterpret_cast<WNDPROC>(item->oldWindowProc);
    return procedure != nullptr ? CallWindowProcW(procedure, control, message, wParam, lParam)
                                : DefWindowProcW(control, message, wParam, lParam);
}

PageItem* FindPageItem(PageDesc* page, std::uint16_t controlId)
{
    for (int i = 0; i < page->itemCount; ++i)
        if (page->items[i].controlId == controlId) return &page->items[i];
    return nullptr;
}

PageItem* FindItemOnAnyPage(DriverContext* context, std::uint16_t controlId)
{
    for (int p = 0; p < context->pageTable->count; ++p)
        if (PageItem* item = FindPageItem(&context->pageTable->pages[p], controlId)) return item;
    return nullptr;
}

bool IsUsable(const PageItem* item) { return item != nullptr && item->window != nullptr && !IsHidden(item) && !IsDisabled(item); }

// ---- cursor -----------------------------------------------------------------------------------

bool ShowsHand(DriverContext* context)
{
    HCURSOR current = GetCursor();
    return current != nullptr &&
           (current == Engine(context).handCursor || current == Engine(context).pressedHandCursor);
}

void SetHandCursor(DriverContext* context)
{
    if (Engine(context).handCursor == nullptr || ShowsHand(context)) return;
    Engine(context).savedCursor = SetCursor(static_cast<HCURSOR>(Engine(context).handCursor));
}

void RestoreCursor(DriverContext* context)
{
    if (Engine(context).savedCursor == nullptr) return;
    SetCursor(static_cast<HCURSOR>(Engine(context).savedCursor));
    Engine(context).savedCursor = nullptr;
}

void SwapHand(void* from, void* to)
{
    if (from != nullptr && to != nullptr && GetCursor() == from) SetCursor(static_cast<HCURSOR>(to));
}

// ---- tray pictures -------------------------------------------------------------------------

// The hot-spot rules of the tray pictures of this printer family, in
// pixels of the picture control. The printer picture (2067) stacks its
// trays below the printer's body, 8 pixels each, with the bypass tray at
// the body's side; trays 2 to 4 answer only while as many tray units are
// installed. The output unit (3203) is measured from the control's right
// edge, its three trays below it.
constexpr std::uint16_t kTray1 = option_ids::BF_dmDefaultSource_1;
constexpr std::uint16_t kTray2 = option_ids::BF_dmDefaultSource_3;
constexpr std::uint16_t kTray3 = option_ids::BF_dmDefaultSource_2;
constexpr std::uint16_t kTray4 = option_ids::BF_dmDefaultSource_256;
constexpr std::uint16_t kBypassTray = option_ids::BF_dmDefaultSource_4;

PictureHotspot kInputTrayHotspots[] = {
    {6196, RECT{0, 24, 64, 32}, 0, kTray1, 0, 0, nullptr},
    {6197, RECT{0, 32, 64, 40}, 0, kTray2, rdm1StepOptionNum, 1, nullptr},
    {6197, RECT{0, 32, 64, 40}, 0, kTray2, rdm1StepOptionNum, 2, nullptr},
    {6197, RECT{0, 32, 64, 40}, 0, kTray2, rdm1StepOptionNum, 3, nullptr},
    {6198, RECT{0, 40, 64, 48}, 0, kTray3, rdm1StepOptionNum, 2, nullptr},
    {6198, RECT{0, 40, 64, 48}, 0, kTray3, rdm1StepOptionNum, 3, nullptr},
    {6199, RECT{0, 48, 64, 56}, 0, kTray4, rdm1StepOptionNum, 3, nullptr},
    {6200, RECT{64, 12, 78, 18}, 0, kBypassTray, 0, 0, nullptr},
    {0, RECT{}, 0, 0, 0, 0, nullptr},
};
PictureHotspot kOutputTrayHotspots[] = {
    {6202, RECT{0, 16, -48, 24}, 0, option_ids::BF_rdmOutputTrayID_1, 0, 0, nullptr},
    {6203, RECT{0, 24, -48, 32}, 0, option_ids::BF_rdmOutputTrayID_2, 0, 0, nullptr},
    {6204, RECT{0, 32, -48, 40}, 0, option_ids::BF_rdmOutputTrayID_3, 0, 0, nullptr},
    {0, RECT{}, 0, 0, 0, 0, nullptr},
};
PictureHotspot* GetInputTrayHotspots(DriverContext*) { return kInputTrayHotspots; }
PictureHotspot* GetOutputTrayHotspots(DriverContext*) { return kOutputTrayHotspots; }

bool IsTrayPicture(const PageItem* item)
{
    return item->controlId == kPrinterPicture || item->controlId == kExtensionsPicture;
}

// The point relative to the picture: from its left edge, or for the
// extensions picture from its right edge (negative x).
POINT RelativeToPicture(const PageItem* item, HWND control, POINT screen)
{
    RECT window{};
    GetWindowRect(control, &window);
    const int x = item->controlId == kExtensionsPicture ? screen.x - window.right : screen.x - window.left;
    return POINT{x, screen.y - window.top};
}

struct TrayHit {
    PictureHotspot* rule = nullptr;
    RECT area{};
    std::uint16_t combo = 0;
};

TrayHit FindTrayHit(DriverContext* context, PageDesc* page, POINT relative)
{
    TrayHit hit;
    struct Kind {
        std::uint16_t combo;
        PictureHotspot* (*rules)(DriverContext*);
    };
    for (const Kind& kind : {Kind{kInputTrayCombo, GetInputTrayHotspots}, Kind{kOutputTrayCombo, GetOutputTrayHotspots}}) {
        PageItem* combo = FindPageItem(page, kind.combo);
        if (!IsUsable(combo)) continue;
        hit.rule = FindPictureHotspot(context, &hit.area, &relative, kind.rules(context));
        if (hit.rule != nullptr) {
            hit.combo = kind.combo;
            return hit;
        }
    }
    return TrayHit{};
}

// ---- hover and hot spots ------------------------------------------------------------------------

bool ContainsInclusive(const RECT& r, POINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// A later, upper control or a plain child window owns the point.
bool IsCoveredByAnother(DriverContext* context, PageDesc* page, PageItem* item, HWND pageWindow, POINT screen)
{
    for (HWND child = GetWindow(pageWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (FindControlByWindow(context, page, child) != nullptr) continue;
        RECT r{};
        GetWindowRect(child, &r);
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return true;
    }
    bool after = false;
    for (int i = 0; i < page->itemCount; ++i) {
        PageItem& other = page->items[i];
        if (&other == item) {
            after = true;
            continue;
        }
        if (!after || other.controlType == kTypeNoControl || IsHidden(&other) || other.window == nullptr) continue;
        RECT r{};
        GetWindowRect(static_cast<HWND>(other.window), &r);
        if (ContainsInclusive(r, screen)) return true;
    }
    return false;
}

// The control of a linked key: by control id on any page, else the first
// visible and enabled item of that symbol key.
PageItem* FindLinkedControl(DriverContext* context, std::uint16_t key)
{
    if (PageItem* item = FindItemOnAnyPage(context, key)) return item;
    for (int p = 0; p < context->pageTable->count; ++p) {
        PageDesc& page = context->pageTable->pages[p];
        for (int i = 0; i < page.itemCount; ++i) {
            PageItem& item = page.items[i];
            if (item.symbolKey == key && !IsHidden(&item) && !IsDisabled(&item)) return &item;
        }
    }
    return nullptr;
}

// Whether the point is on the picture of one of the options a linked
// picture offers: the layout rows past the base row 0, whose rectangles lie
// relative to the control, while the linked control can take a click.
bool IsOnOptionPicture(DriverContext* context, PageItem* item, HWND control, POINT screen)
{
    if (item->controlId == kPreviewPicture || item->linkedControlId == 0) return false;
    const model::BlockOffset entry = GetControlUiEntry(context, item);
    const PictureLayoutRow* table = GetPictureLayoutTable();
    if (entry == 0 || table == nullptr || table->pictureId == 0) return false;
    RECT window{};
    GetWindowRect(control, &window);
    const POINT at{screen.x - window.left, screen.y - window.top};
    bool hot = false;
    for (const std::uint16_t option : ListOfferedOptions(context, entry)) {
        if (option == 0 || IsOptionRestricted(context, entry, option)) continue;
        for (const PictureLayoutRow* row = table + 1; row->pictureId != 0 && !hot; ++row) {
            hot = row->pictureId == option && at.x >= row->x && at.x < row->x + row->width && at.y >= row->y &&
                  at.y < row->y + row->height;
        }
    }
    if (!hot) return false;
    const PageItem* linked = FindLinkedControl(context, item->linkedControlId);
    return linked == nullptr || (!IsHidden(linked) && !IsDisabled(linked));
}

// Whether the point (screen) is on an arrow of a slider whose value stands
// at that arrow's limit: the left arrow at or below the minimum, the right
// one at or above the maximum. The bar's position is the value as shown
// (a reversed slider shows it mirrored in its range).
bool IsSliderArrowAtLimit(PageItem* item, HWND control, POINT screen)
{
    if (item->controlType != kTypeSlider || item->item == nullptr) return false;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(control, SB_CTL, &info) || info.nMax <= info.nMin) return false;
    RECT client{};
    GetClientRect(control, &client);
    POINT at = screen;
    ScreenToClient(control, &at);
    if (at.y < client.top || at.y >= client.bottom) return false;
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    if (at.x >= client.left && at.x < client.left + arrow) return info.nPos <= info.nMin;
    if (at.x >= client.right - arrow && at.x < client.right) return info.nPos >= info.nMax;
    return false;
}

LRESULT HitTest(DriverContext* context, PageDesc* page, PageItem* item, HWND control, WPARAM wParam, LPARAM lParam)
{
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HWND pageWindow = static_cast<HWND>(page->window);
    if (pageWindow == nullptr || IsCoveredByAnother(context, page, item, pageWindow, screen)) {
        // The pointer is off this control's spots: a hand that a hot spot
        // left goes, or a click on the window that owns the point would be
        // taken for a click on a picture.
        RestoreCursor(context);
        return Previous(item, control, WM_NCHITTEST, wParam, lParam);
    }

    RECT window{};
    GetWindowRect(control, &window);
    POINT popup{window.left, window.bottom + 4};
    bool hot = false;
    const std::uint16_t type = item->controlType;
    const bool usable = !IsHidden(item) && !IsDisabled(item);
    if (usable && (type == kTypeIconPicture || type == kTypeIconList)) {
        hot = !(type == kTypeIconPicture && item->controlId == kNoHotIconPicture);
    } else if (usable && type == kTypePicture && IsTrayPicture(item)) {
        item->hoverStringId = 0;
        const TrayHit hit = FindTrayHit(context, page, RelativeToPicture(item, control, screen));
        if (hit.rule != nullptr) {
            hot = true;
            item->hoverStringId = hit.rule->value;
            popup = item->controlId == kExtensionsPicture ? POINT{window.right + hit.area.left, window.top + hit.area.top}
                                                          : POINT{window.left + hit.area.right, window.top + hit.area.top};
        }
    } else if (usable && type == kTypePicture) {
        hot = IsOnOptionPicture(context, item, control, screen);
    }
    if (hot)
        SetHandCursor(context);
    else
        RestoreCursor(context);

    if (type == kTypeIconList) {
        const CellSize* cell = FindCellSize(item->controlId);
        if (cell != nullptr && cell->width > 0 && screen.y < window.top + cell->height) {
            const int column = (screen.x - window.left) / cell->width;
            popup = POINT{window.left + column * cell->width + cell->width / 2, window.top + cell->height / 2};
        }
    }
    ScreenToClient(pageWindow, &popup);
    UpdateHelpPopup(context, item, pageWindow, popup.x, popup.y);
    if (type >= kTypeStatic && type <= kTypeGroupBox) return HTCLIENT;
    if (IsSliderArrowAtLimit(item, control, screen)) return HTERROR;
    return Previous(item, control, WM_NCHITTEST, wParam, lParam);
}

// ---- clicks on pictures ----------------------------------------------------------------------------

void PostPagePaint(PageDesc* page)
{
    if (page->window != nullptr) PostMessageW(static_cast<HWND>(page->window), WM_PAINT, 0, 0);
}

bool ClickTrayPicture(DriverContext* context, PageDesc* page, PageItem* item, HWND control, POINT screen)
{
    const TrayHit hit = FindTrayHit(context, page, RelativeToPicture(item, control, screen));
    if (hit.rule == nullptr) return false;
    if (hit.combo == kInputTrayCombo && IsFeatureClassOn(context, kLockFeatureClass, 0) &&
        GetItemValue(context, rdmLock000InfoBitTray) != 0 && hit.rule->value != GetItemValue(context, wdmLock001Info))
        return false;
    SelectComboByData(context, page, hit.combo, hit.rule->value);
    PostPagePaint(page);
    HWND pageWindow = static_cast<HWND>(page->window);
    SendMessageW(GetParent(pageWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(pageWindow), 0);
    return true;
}

// The control a picture click changes: the linked control, else the next
// usable control of the symbol after the one of the current value.
PageItem* FindClickTarget(DriverContext* context, PageDesc* page, PageItem* item)
{
    if (item->linkedControlId == 0) return item;
    if (PageItem* linked = FindItemOnAnyPage(context, item->linkedControlId)) return linked;
    const std::uint32_t current = GetControlItemValue(context, item);
    PageItem* first = nullptr;
    bool afterCurrent = false;
    for (int i = 0; i < page->itemCount; ++i) {
        PageItem& other = page->items[i];
        if (other.symbolKey != item->linkedControlId) continue;
        if (afterCurrent && IsUsable(&other)) return &other;
        if (other.controlId == current) afterCurrent = true;
        if (first == nullptr && IsUsable(&other) && other.controlId != current) first = &other;
    }
    return first;
}

LRESULT ClickPicture(DriverContext* context, PageDesc* page, PageItem* item, HWND control, WPARAM wParam, LPARAM lParam)
{
    const bool picture = item->controlType == kTypePicture || item->controlType == kTypeIcon;
    // Only a control that has hot spots takes a click under the hand as a
    // picture click; any other (a check box, a button that holds the mouse
    // until its button-up) gets its click as it is.
    const bool hotSpots = item->controlType == kTypeIconPicture || item->controlType == kTypeIconList;
    if (!picture && !(hotSpots && Engine(context).savedCursor != nullptr))
        return Previous(item, control, WM_LBUTTONUP, wParam, lParam);
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(control, &screen);
    RECT window{};
    GetWindowRect(control, &window);
    if (!ContainsInclusive(window, screen)) return Previous(item, control, WM_LBUTTONUP, wParam, lParam);
    if (IsTrayPicture(item)) {
        if (ClickTrayPicture(context, page, item, control, screen)) return 0;
        return Previous(item, control, WM_LBUTTONUP, wParam, lParam);
    }
    PageItem* target = FindClickTarget(context, page, item);
    if (!IsUsable(target)) return Previous(item, control, WM_LBUTTONUP, wParam, lParam);
    const ControlBehavior* behaviour = FindControlBehavior(target->controlType);
    if (behaviour != nullptr && behaviour->pictureClick != nullptr &&
        behaviour->pictureClick(context, page, target, WM_LBUTTONUP, wParam, lParam) != 0) {
        SetFocus(static_cast<HWND>(target->window));
        PostPagePaint(page);
        return 0;
    }
    return Previous(item, control, WM_LBUTTONUP, wParam, lParam);
}

// ---- keys and characters -----------------------------------------------------------------------------

model::UiEntryRecord EntryOf(DriverContext* context, PageItem* item, BlockOffset* entry)
{
    *entry = GetControlUiEntry(context, item);
    return *entry != 0 ? ReadContextUiEntry(context, *entry) : model::UiEntryRecord{};
}

// Arrow keys step a numeric edit by the unit it shows, within its limits
// (the edit's own rule); a control without a numeric value record is left
// to its class.
LRESULT StepNumberEdit(DriverContext* context, PageDesc* page, PageItem* item, HWND control, WPARAM key, LPARAM lParam)
{
    if (StepNumberEditByArrow(context, page, item, key == VK_UP) == 0)
        return Previous(item, control, WM_KEYDOWN, key, lParam);
    PostPagePaint(page);
    return 0;
}

int AnsiBytes(const std::u16string& text)
{
    if (text.empty()) return 0;
    std::vector<char> bytes(text.size() * 2 + 1, 0);
    WideToAnsi(bytes.data(), text.c_str(), static_cast<int>(bytes.size()));
    return static_cast<int>(std::string(bytes.data()).size());
}

// The string value record of a text edit, or nothing.
bool ReadStringRecordOf(DriverContext* context, PageItem* item, model::StringRecord* out)
{
    BlockOffset entry = 0;
    const model::UiEntryRecord record = EntryOf(context, item, &entry);
    if (entry == 0 || (record.type & 0xFF) != model::kUiString || record.options == 0) return false;
    *out = model::ReadStringRecord(context->compiledModel, record.options);
    return true;
}

std::u16string TextWithoutSelection(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    std::vector<WCHAR> text(static_cast<std::size_t>(length) + 1, 0);
    GetWindowTextW(control, text.data(), length + 1);
    std::u16string whole(text.data());
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start < end && end <= whole.size()) whole.erase(start, end - start);
    return whole;
}

// The edit whose refused key was last said: a person typing on is told
// once, not at every key, until the edit is left.
struct RefusedKeys {
    HWND edit = nullptr;
    bool saying = false;
};

RefusedKeys& KeysRefused()
{
    thread_local RefusedKeys refused;
    return refused;
}

// A key an edit of plain letters and digits cannot keep is not taken, and
// the person is told so when the key comes, over the page or dialog.
void SayKeyNotTaken(DriverContext* context, HWND control)
{
    RefusedKeys& refused = KeysRefused();
    if (refused.edit == control || refused.saying) return;
    refused.edit = control;
    refused.saying = true;
    ShowWarningOk(context, GetParent(control), kStringPlainCharactersOnly);
    refused.saying = false;
    if (IsWindow(control) && GetFocus() != control) SetFocus(control);
}

void ForgetRefusedKeys(HWND control)
{
    RefusedKeys& refused = KeysRefused();
    if (!refused.saying && refused.edit == control) refused.edit = nullptr;
}

bool AcceptsTextChar(DriverContext* context, PageItem* item, HWND control, WCHAR character)
{
    model::StringRecord record{};
    if (!ReadStringRecordOf(context, item, &record)) return true;
    if (character == u'\b') return true;
    if (record.characterSet == kAsciiOnly) {
        const bool plain = (character >= u'0' && character <= u'9') || (character >= u'A' && character <= u'Z') ||
                           (character >= u'a' && character <= u'z');
        if (!plain) {
            SayKeyNotTaken(context, control);
            return false;
        }
    }
    const int charBytes = AnsiBytes(std::u16string(1, character));
    return record.maxLength - 1 >= AnsiBytes(TextWithoutSelection(control)) + (charBytes > 1 ? 2 : 1);
}

bool AcceptsPaste(DriverContext* context, PageItem* item, HWND control)
{
    model::StringRecord record{};
    if (!ReadStringRecordOf(context, item, &record)) return true;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start < end) return true;
    const int length = GetWindowTextLengthW(control);
    std::vector<WCHAR> text(static_cast<std::size_t>(length) + 1, 0);
    GetWindowTextW(control, text.data(), length + 1);
    return AnsiBytes(text.data()) < record.maxLength - 1;
}

// ---- auto-repeat -----------------------------------------------------------------------------------

// Steps the button once at once, then every 100 ms after a delay of three
// ticks while the pointer stays on it. The loop waits for messages and ends
// on the stop message, on a lost capture or mouse button, or when the
// button goes away or is disabled.
LRESULT RunAutoRepeat(DriverContext* context, PageDesc* page, PageItem* item, HWND control, UINT startMessage)
{
    StepLinkedValues(context, page, item);
    PostPagePaint(page);
    SetTimer(control, kRepeatTimer, kRepeatMs, nullptr);
    int delay = kRepeatDelayTicks;
    bool inside = true;
    const bool byKey = startMessage == WM_KEYDOWN;
    MSG msg{};
    for (;;) {
        if (!IsWindow(control) || !IsWindowEnabled(control)) break;
        if (!byKey && (GetKeyState(VK_LBUTTON) & 0x8000) == 0 && GetCapture() != control &&
            !PeekMessageW(&msg, control, kAutoRepeatMessage, kAutoRepeatMessage, PM_NOREMOVE))
            break;
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.hwnd == control && msg.message == kAutoRepeatMessage) break;
        if (msg.hwnd == control && (msg.message == WM_CAPTURECHANGED || msg.message == WM_CANCELMODE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            break;
        }
        if (msg.hwnd == control && msg.message == WM_TIMER && msg.wParam == kRepeatTimer) {
            if (delay > 0)
                --delay;
            else if (inside) {
                StepLinkedValues(context, page, item);
                PostPagePaint(page);
            }
            continue;
        }
        if (msg.message == WM_MOUSEMOVE && !byKey) {
            POINT at{};
            GetCursorPos(&at);
            HWND pageWindow = static_cast<HWND>(page->window);
            ScreenToClient(pageWindow, &at);
            inside = FindControlAtPoint(page, at.x, at.y) == item;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (IsWindow(control)) KillTimer(control, kRepeatTimer);
    return 0;
}

// ---- painting --------------------------------------------------------------------------------------

// Siblings above the control are cut out of the paint, except those that
// enclose it (group boxes). A sibling that does not overlap the control
// has nothing to cut.
void ExcludeUpperSiblings(HWND control, HDC dc)
{
    RECT own{};
    GetWindowRect(control, &own);
    for (HWND sibling = GetWindow(control, GW_HWNDPREV); sibling != nullptr; sibling = GetWindow(sibling, GW_HWNDPREV)) {
        if (!IsWindowVisible(sibling)) continue;
        RECT r{};
        GetWindowRect(sibling, &r);
        if (r.left <= own.left && r.top <= own.top && r.right >= own.right && r.bottom >= own.bottom) continue;
        if (r.right <= own.left || r.left >= own.right || r.bottom <= own.top || r.top >= own.bottom) continue;
        ExcludeClipRect(dc, r.left - own.left, r.top - own.top, r.right - own.left, r.bottom - own.top);
    }
}

LRESULT PaintSlider(DriverContext* context, PageDesc* page, PageItem* item, HWND control)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(control, &paint);
    ExcludeUpperSiblings(control, dc);
    SliderDirectionEvent event{item, 0};
    NotifySettingsModules(context, kModuleEventReversedSlider, &event);
    Engine(context).paintDc = dc;
    PaintSliderControl(context, page, item, dc);
    Engine(context).paintDc = nullptr;
    EndPaint(control, &paint);
    return 0;
}

// A picture control (the preview, the tray pictures) paints its layered
// option picture.
LRESULT PaintPicture(DriverContext* context, PageDesc* page, PageItem* item, HWND control)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(control, &paint);
    ExcludeUpperSiblings(control, dc);
    Engine(context).paintDc = dc;
    DrawOptionPicture(context, page, item, nullptr, nullptr);
    Engine(context).paintDc = nullptr;
    // Only a paint of the whole picture shows one recipe throughout.
    RECT client{};
    GetClientRect(control, &client);
    const bool whole = paint.rcPaint.left <= 0 && paint.rcPaint.top <= 0 && paint.rcPaint.right >= client.right &&
                       paint.rcPaint.bottom >= client.bottom;
    RememberPaintedPicture(context, control, whole ? OptionPictureRecipe(context, page, item) : 0);
    EndPaint(control, &paint);
    return 0;
}

LRESULT EraseBackground(DriverContext* context, PageItem* item, HWND control, WPARAM wParam)
{
    RECT client{};
    GetClientRect(control, &client);
    HBRUSH brush = nullptr;
    if (IsDisabled(item))
        brush = static_cast<HBRUSH>(Engine(context).buttonFaceBrush);
    else if (item->controlType == kTypeIconPicture)
        brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    else
        brush = static_cast<HBRUSH>(Engine(context).whiteBrush);
    if (brush == nullptr) brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
    return TRUE;
}

LRESULT PressSlider(DriverContext* context, PageDesc* page, PageItem* item, HWND control, UINT message, WPARAM wParam,
                    LPARAM lParam)
{
    if (IsHidden(item) || IsDisabled(item)) return 0;
    // A press on an arrow whose limit is reached changes nothing.
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(control, &screen);
    if (IsSliderArrowAtLimit(item, control, screen)) return 0;
    UpdateHelpPopup(context, nullptr, static_cast<HWND>(page->window), 0, 0);
    DispatchControlMessage(context, page, item, WM_LBUTTONDOWN, wParam, lParam);
    return Previous(item, control, message, wParam, lParam);
}

LRESULT HandleMessage(DriverContext* context, PageDesc* page, PageItem* item, HWND control, UINT message, WPARAM wParam,
                      LPARAM lParam)
{
    const std::uint16_t type = item->controlType;
    switch (message) {
    case WM_PAINT:
        if (type == kTypeSlider) return PaintSlider(context, page, item, control);
        if (type == kTypePicture) return PaintPicture(context, page, item, control);
        break;
    case WM_KILLFOCUS:
        if (type == kTypeTextEdit) ForgetRefusedKeys(control);
        if (type == kTypeNumberEdit) DispatchControlMessage(context, page, item, message, wParam, lParam);
        if (type == kTypeSlider) InvalidateRect(control, nullptr, TRUE);
        break;
    case WM_SETCURSOR:
        if (ShowsHand(context)) return TRUE;
        break;
    case WM_ERASEBKGND:
        if (type == kTypeIconList || type == kTypeIconPicture || (type == kTypePicture && item->controlId == kPreviewPicture))
            return EraseBackground(context, item, control, wParam);
        break;
    case WM_NCHITTEST:
        return HitTest(context, page, item, control, wParam, lParam);
    case WM_MOUSEMOVE:
        if (wParam & MK_LBUTTON) SwapHand(Engine(context).handCursor, Engine(context).pressedHandCursor);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (message == WM_LBUTTONDOWN) SwapHand(Engine(context).handCursor, Engine(context).pressedHandCursor);
        if (IsSteppingButton(item)) PostMessageW(control, kAutoRepeatMessage, message, 0);
        if (type == kTypeSlider) return PressSlider(context, page, item, control, message, wParam, lParam);
        break;
    case WM_LBUTTONUP:
        PostMessageW(control, kAutoRepeatMessage, 0, 0);
        SwapHand(Engine(context).pressedHandCursor, Engine(context).handCursor);
        if (type == kTypeCheckList) DispatchControlMessage(context, page, item, message, wParam, lParam);
        if (type == kTypeSlider && (IsHidden(item) || IsDisabled(item))) return 0;
        return ClickPicture(context, page, item, control, wParam, lParam);
    case WM_RBUTTONDOWN:
        if (wParam & MK_LBUTTON) PostMessageW(control, WM_LBUTTONUP, 0, lParam);
        break;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && IsSteppingButton(item))
            return HandleMessage(context, page, item, control, WM_LBUTTONDOWN, 0, 0);
        if ((wParam == VK_UP || wParam == VK_DOWN) && type == kTypeNumberEdit && (item->flags & kFlagNoArrowKeys) == 0)
            return StepNumberEdit(context, page, item, control, wParam, lParam);
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE && IsSteppingButton(item))
            return HandleMessage(context, page, item, control, WM_LBUTTONUP, 0, 0);
        break;
    case WM_CHAR:
        if (type == kTypeCheckList) DispatchControlMessage(context, page, item, message, wParam, lParam);
        if (type == kTypeNumberEdit && !IsNumericChar(context, static_cast<WCHAR>(wParam))) return 0;
        if (type == kTypeTextEdit && !AcceptsTextChar(context, item, control, static_cast<WCHAR>(wParam))) return 0;
        break;
    case WM_PASTE:
        if (type == kTypeTextEdit && !AcceptsPaste(context, item, control)) return 0;
        break;
    case kAutoRepeatMessage:
        if (LOWORD(wParam) != 0 && IsSteppingButton(item))
            return RunAutoRepeat(context, page, item, control, static_cast<UINT>(wParam));
        return 0;
    default:
        break;
    }
    return Previous(item, control, message, wParam, lParam);
}

}  // namespace

LRESULT PageControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* item = reinterpret_cast<PageItem*>(GetWindowLongPtrW(control, GWLP_USERDATA));
    if (item == nullptr) return 0;
    auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(GetParent(control), DWLP_USER));
    PageDesc* page = context != nullptr && context->workArea != nullptr && context->pageTable != nullptr
                         ? FindPageByWindow(context, GetParent(control))
                         : nullptr;
    if (page == nullptr) return Previous(item, control, message, wParam, lParam);
    if (RunControlHooks(context, page, item, message, wParam, lParam) == 1) return 0;
    return HandleMessage(context, page, item, control, message, wParam, lParam);
}

// The keys a number edit shows as they are typed: digits, either decimal
// separator and a sign. A separator of the other kind or a sign where the
// edit takes none is not dropped under the person's fingers: the edit shows
// it, and refuses the text with its range when the person leaves it.
BOOL IsNumericChar(DriverContext* /*context*/, WCHAR character)
{
    if (character >= u'0' && character <= u'9') return TRUE;
    if (character == u'\b') return TRUE;
    return character == u',' || character == u'.' || character == u'-' ? TRUE : FALSE;
}

PictureHotspot* FindPictureHotspot(DriverContext* context, RECT* area, const POINT* point, PictureHotspot* rules)
{
    if (context == nullptr || area == nullptr || point == nullptr || rules == nullptr) return nullptr;
    for (PictureHotspot* rule = rules; rule->value != 0; ++rule) {
        if (rule->conditionSetting != 0 && GetItemValue(context, rule->conditionSetting) != 1) continue;
        if (rule->secondSetting != 0 &&
            GetItemValue(context, static_cast<std::uint16_t>(rule->secondSetting)) != rule->secondOption)
            continue;
        RECT shifted = rule->area;
        for (const HotspotShift* shift = rule->shifts; shift != nullptr && shift->setting != 0; ++shift) {
            if (GetItemValue(context, shift->setting) != 1) continue;
            OffsetRect(&shifted, shift->dx, shift->dy);
        }
        const POINT p = *point;
        const bool inY = shifted.top <= p.y && p.y < shifted.bottom;
        const bool inX = p.x >= 0 ? (shifted.left <= p.x && p.x < shifted.right)
                                  : (shifted.right <= p.x && p.x < shifted.left);
        if (inX && inY) {
            *area = shifted;
            return rule;
        }
    }
    return nullptr;
}

}  // namespace vexl::ui
