// A control's new value against the model's constraints.
#include "ui/pages/value_change.h"

#include "common/core/devmode_services.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/paper_values.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/model/constraints.h"
#include "common/model/ui_lookup.h"
#include "common/storage/resources.h"
#include "platform/property_sheets.h"
#include "platform/windows.h"
#include "ui/pages/control_hooks.h"
#include "ui/pages/control_subclass.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/constraint_nodes.h"
#include "ui/services/controls.h"
#include "ui/services/stored_presets.h"

#include <string>
#include <string_view>

namespace vexl::ui {
namespace {

// The numeric edit's alert box waits in the page's queue until the edit's
// own handling is over.
constexpr UINT kDeferredAlertMessage = 0x8001;
// Offered through the hook chain after a refused change, so that a page
// hook can move the focus; never posted.
constexpr UINT kChangeRefusedHookMessage = 0x8007;
constexpr std::uint16_t kNumberEditType = 63;
constexpr std::uint16_t kPresetListControl = 2001;
constexpr std::uint32_t kSubDialogGroup = 4;
constexpr int kSubDialogOk = 1;
// rdmPresetNo: 119 + row for the stored presets, 118 for none.
constexpr std::uint16_t kFirstPresetOption = 119;
// A caption holds at most 63 characters, whether a string or the printer name.
constexpr std::size_t kCaptionChars = 63;
constexpr int kMessageChars = 1025;

// Follow-up modes that RefreshByMode carries out itself.
constexpr std::uint16_t kModePaperChanged = 1;
constexpr std::uint16_t kModePresetSave = 2;
constexpr std::uint16_t kModeInputUserSize = 3;
constexpr std::uint16_t kModeOutputUserSize = 4;
constexpr std::uint32_t kUiFlagPresetSaveRunning = 0x10000000;

// Alerts whose change stays whatever the box is answered, by print method.
struct PrintMethodAlert {
    std::uint32_t printMethod;
    std::uint16_t textId;
};
constexpr PrintMethodAlert kAlertsThatNeverRevert[] = {{56, 10011}, {56, 10012}, {13360, 12061}};

model::AlertRecordView ReadAlert(DriverContext* context, BlockOffset alert)
{
    return model::ReadAlertEntry(context->compiledModel, alert);
}

BlockOffset AlertListOf(DriverContext* context, BlockOffset entry)
{
    const BlockOffset record = ReadContextUiEntry(context, entry).exclusive;
    if (record == 0 || context->compiledModel == nullptr) return 0;
    return model::ReadExclusiveRecord(context->compiledModel, record).alerts;
}

// The alert entry that fires for the UI entry, 0 when none does.
BlockOffset FiringAlertOf(DriverContext* context, BlockOffset entry)
{
    if (GetUiAlertMessage(entry, context) == 0) return 0;
    const BlockOffset alerts = AlertListOf(context, entry);
    return alerts != 0 ? FindFiringAlertEntry(alerts, context) : 0;
}

bool NeverReverts(DriverContext* context, const model::AlertRecordView& alert)
{
    const MessageEntry* message = FindMessageByKey(context, alert.messageKey);
    if (message == nullptr) return false;
    const std::uint32_t method = GetItemOption(context, rdmPrnMethod);
    for (const PrintMethodAlert& row : kAlertsThatNeverRevert)
        if (row.printMethod == method && row.textId == message->stringId) return true;
    return false;
}

// An OK/Cancel box answered OK, or an OK-only information box: the change stays.
bool KeepsChange(const model::AlertRecordView& alert, int answer)
{
    const UINT buttons = alert.buttons & MB_TYPEMASK;
    const UINT icon = alert.icon & MB_ICONMASK;
    return (buttons == MB_OKCANCEL && answer == IDOK) || (buttons == MB_OK && icon == MB_ICONINFORMATION);
}

std::uint16_t PresetOption(DriverContext* context)
{
    return static_cast<std::uint16_t>(GetItemOption(context, rdmPresetNo));
}

// A transaction or an answer that moved rdmPresetNo loads that preset, and
// the preset list follows.
void ReselectPreset(DriverContext* context, PageDesc* page, std::uint16_t before)
{
    const std::uint16_t now = PresetOption(context);
    if (now == before) return;
    const std::uint16_t row = static_cast<std::uint16_t>(now - kFirstPresetOption);
    SelectPreset(context, row);
    SetItemOption(context, rdmPresetNo, static_cast<std::uint16_t>(row + kFirstPresetOption));
    PageItem* list = FindPageControl(context, page, kPresetListControl);
    if (list == nullptr || list->window == nullptr) return;
    SendMessageW(static_cast<HWND>(list->window), LB_SETCURSEL, row, 0);
    RefreshPage(context, page, TRUE);
}

// The follow-up page runs as a modal sub-dialog under the conflict guard;
// the page shows again what the dialog left unless it ended with OK.
void RunFollowUpPage(DriverContext* context, PageDesc* page, BlockOffset entry, std::uint16_t pageId)
{
    PageEngineState& engine = context->workArea->pageEngine;
    engine.conflictGuard = 1;
    engine.conflictGuardEntry = entry;
    if (LaunchSubDialog(context, kSubDialogGroup, pageId, static_cast<HWND>(page->window)) != kSubDialogOk)
        RefreshPage(context, page, TRUE);
}

// The property sheet whose page the window is; null for a dialog of its own.
HWND SheetFrameOf(HWND window)
{
    HWND parent = window != nullptr ? GetParent(window) : nullptr;
    if (parent == nullptr) return nullptr;
    if (SendMessageW(parent, PSM_GETCURRENTPAGEHWND, 0, 0) == 0) return nullptr;
    return parent;
}

// Whether the page is a tab of a property sheet rather than a dialog.
bool IsSheetTab(const PageDesc* page)
{
    return page != nullptr && (page->sheetMask & (kSheetDocument | kSheetDevice | kSheetGroupEdit)) != 0;
}

// The answer's settings are made, then the page it names follows: a tab of
// the sheet the person is in is shown as the sheet's page (made now when it
// was never opened); any other page opens as its own dialog.
void ApplyAnswerAndFollow(DriverContext* context, PageDesc* page, BlockOffset entry, BlockOffset alertEntry,
                          int answer)
{
    const std::uint16_t pageId = ApplyAlertAnswer(alertEntry, answer, context);
    if (pageId == 0 || page == nullptr || page->window == nullptr) return;
    const PageDesc* named = FindPage(context, static_cast<std::int16_t>(pageId));
    if (named != nullptr && named->window != nullptr) return;
    if (IsSheetTab(named) && IsSheetTab(page)) {
        if (HWND frame = SheetFrameOf(static_cast<HWND>(page->window));
            frame != nullptr && SendMessageW(frame, PSM_SETCURSELID, 0, pageId) != FALSE)
            return;
    }
    RunFollowUpPage(context, page, entry, pageId);
}

std::u16string Caption(DriverContext* context, std::uint16_t captionId)
{
    std::u16string caption;
    if (captionId != 0) {
        WCHAR text[kCaptionChars + 1] = {};
        LoadUiString(context, captionId, text, static_cast<int>(kCaptionChars + 1), TRUE);
        caption = text;
    } else if (const WCHAR* name = GetPrinterSectionName(context)) {
        // Printer names run to 220 characters: the caption takes the first 63.
        caption = std::u16string_view(name).substr(0, kCaptionChars);
    }
    return caption;
}

// Whether the edit's deferred box is up or already waits in the page's
// queue: once is enough, or the focus the box takes and hands back would
// queue it again and again.
bool IsDeferredAlertPending(DriverContext* context, PageDesc* page, PageItem* item)
{
    if (context->workArea->pageEngine.deferredAlertControl == item->controlId) return true;
    MSG waiting{};
    return PeekMessageW(&waiting, static_cast<HWND>(page->window), kDeferredAlertMessage, kDeferredAlertMessage,
                        PM_NOREMOVE) != FALSE &&
           waiting.wParam == item->controlId;
}

}  // namespace

int ApplyControlValue(DriverContext* context, PageDesc* page, PageItem* item, int value, BOOL store)
{
    if (context == nullptr || page == nullptr || item == nullptr || context->workArea == nullptr) return 0;
    UpdateHelpPopup(context, nullptr, static_cast<HWND>(page->window), 0, 0);
    std::uint32_t previous = 0;
    if (store) {
        previous = GetControlItemValue(context, item);
        SetControlItemValue(context, item, static_cast<std::uint32_t>(value));
    }
    const BlockOffset entry = GetControlUiEntry(context, item);
    if (entry == 0) return 0;
    const std::uint16_t presetBefore = PresetOption(context);

    // Under PSN_APPLY the evaluation leaves no change marks behind.
    ItemTable* saved = context->workArea->pageEngine.applyRunning ? SaveItemTableState(context) : nullptr;
    const std::uint16_t messageKey = GetUiAlertMessage(entry, context);
    if (saved != nullptr) RestoreItemTableState(context, saved);

    if (messageKey == 0) {
        ResolveOptionConflict(context, page, entry, item->followUpCommand);
        ReselectPreset(context, page, presetBefore);
        return 0;
    }
    const BlockOffset alertList = AlertListOf(context, entry);
    const BlockOffset alertEntry = alertList != 0 ? FindFiringAlertEntry(alertList, context) : 0;
    if (alertEntry == 0) return 0;
    const model::AlertRecordView alert = ReadAlert(context, alertEntry);

    int answer = IDOK;
    if (item->controlType == kNumberEditType) {
        // The box waits until the edit's own handling is over; the value stays.
        if (!IsDeferredAlertPending(context, page, item))
            PostMessageW(static_cast<HWND>(page->window), kDeferredAlertMessage, item->controlId,
                         static_cast<LPARAM>(alertEntry));
    } else {
        answer = ShowConflictMessage(context, alertEntry, static_cast<HWND>(page->window));
    }

    if (NeverReverts(context, alert)) {
        ApplyAnswerAndFollow(context, page, entry, alertEntry, answer);
        return 0;
    }
    if (KeepsChange(alert, answer)) {
        ApplyAnswerAndFollow(context, page, entry, alertEntry, answer);
        ReselectPreset(context, page, presetBefore);
        return 0;
    }
    if (store) SetControlItemValue(context, item, previous);
    ApplyAnswerAndFollow(context, page, entry, alertEntry, answer);
    ControlValueEvent refused{item, static_cast<std::int32_t>(previous)};
    services::NotifySettingsModules(context, kModuleEventPaperClamp, &refused);
    ReselectPreset(context, page, presetBefore);
    RunControlHooks(context, page, item, kChangeRefusedHookMessage, alert.messageKey, 0);
    return 1;
}

int StoreControlValue(DriverContext* context, PageDesc* page, PageItem* item, int value)
{
    return ApplyControlValue(context, page, item, value, TRUE);
}

int ShowConflictMessage(DriverContext* context, BlockOffset alert, HWND owner)
{
    if (context == nullptr || context->workArea == nullptr || context->compiledModel == nullptr || alert == 0) return 0;
    const model::AlertRecordView record = ReadAlert(context, alert);
    const MessageEntry* message = FindMessageByKey(context, record.messageKey);
    if (message == nullptr) return 0;
    // The caption id stands in the message's first word after the text id.
    const std::u16string caption = Caption(context, message->reserved1);
    WCHAR* text = context->workArea->scratchText;
    LoadUiString(context, message->stringId, text, kMessageChars, TRUE);
    PostMessageW(owner, WM_PAINT, 0, 0);
    return MessageBoxW(owner, text, caption.c_str(), static_cast<UINT>(record.buttons) | record.icon);
}

int ResolveOptionConflict(DriverContext* context, PageDesc* page, BlockOffset uiEntry, std::uint16_t followUpMode)
{
    if (context == nullptr || context->workArea == nullptr || uiEntry == 0) return 0;
    const PageEngineState& engine = context->workArea->pageEngine;
    if (engine.conflictGuard != 0 && engine.conflictGuardEntry == uiEntry) return 0;
    EntryChangedEvent changed{page, uiEntry};
    services::NotifySettingsModules(context, kModuleEventPaperEntryChanged, &changed);
    const std::uint16_t pageId = services::RunUiTransacts(uiEntry, context);
    RefreshByMode(context, followUpMode);
    if (pageId == 0 || page == nullptr) return 0;
    RunFollowUpPage(context, page, uiEntry, pageId);
    return 1;
}

int ResolveButtonConflict(DriverContext* context, PageDesc* page, BlockOffset uiEntry)
{
    if (context == nullptr || context->workArea == nullptr || uiEntry == 0) return 0;
    const BlockOffset alert = FiringAlertOf(context, uiEntry);
    if (alert == 0) return 0;
    const int answer = ShowConflictMessage(context, alert, page != nullptr ? static_cast<HWND>(page->window) : nullptr);
    const std::uint16_t pageId = ApplyAlertAnswer(alert, answer, context);
    if (pageId != 0 && page != nullptr) RunFollowUpPage(context, page, uiEntry, pageId);
    return answer;
}

void RefreshByMode(DriverContext* context, std::uint16_t mode)
{
    if (context == nullptr) return;
    switch (mode) {
    case kModePaperChanged:
    case kModeInputUserSize:
    case kModeOutputUserSize:
        SyncPaperAfterChange(context, static_cast<std::int16_t>(mode));
        break;
    case kModePresetSave:
        RaiseUiFlags(context, kUiFlagPresetSaveRunning);
        break;
    default:
        SendSettingsModuleCommand(context, mode);
        break;
    }
}

BOOL AnySettingChanged(DriverContext* context)
{
    const ItemTable* table = context != nullptr ? context->itemTable : nullptr;
    if (table == nullptr || table->items == nullptr) return FALSE;
    for (int i = 0; i < table->count; ++i)
        if (table->items[i].stateBits & kItemChangeMarkMask) return TRUE;
    return FALSE;
}

void ClearChangeMarks(DriverContext* context)
{
    ItemTable* table = context != nullptr ? context->itemTable : nullptr;
    if (table == nullptr || table->items == nullptr) return;
    for (int i = 0; i < table->count; ++i)
        table->items[i].stateBits = static_cast<std::uint16_t>(table->items[i].stateBits & ~kItemChangeMarkMask);
}

}  // namespace vexl::ui
