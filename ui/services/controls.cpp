// Option-node and control-value helpers, display texts, names and paths.
#include "ui/services/controls.h"

#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/languages.h"
#include "common/core/memory.h"
#include "common/core/module_events.h"
#include "common/core/option_strings.h"
#include "common/core/printer.h"
#include "common/core/settings_modules.h"
#include "common/core/unit_conversions.h"
#include "common/model/capabilities.h"
#include "common/model/constraints.h"
#include "common/model/judge_eval.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/resources.h"
#include "ui/base/job_strings.h"
#include "ui/base/printer_values.h"
#include "ui/base/text_buffers.h"
#include "ui/services/option_values.h"
#include "ui/services/settings_folder.h"

#include <string>

namespace vexl::ui {
namespace {

// Feature class that IsControlAdminLocked asks IsFeatureClassOn about; while it is off, no control
// counts as admin-locked.
constexpr std::uint16_t kFeatureAdminLock = 2;
// Event-mask bit of a setting that makes a numeric value show as its display size with a fixed
// decimal part instead of a plain integer.
constexpr std::uint32_t kEventMaskDisplaySize = 0x80000000;
// UI string ids for the on and off texts of a Boolean setting and for a value with no known text.
constexpr std::uint32_t kBooleanOnString = 370;
constexpr std::uint32_t kBooleanOffString = 371;
constexpr std::uint32_t kUnknownValueString = 96;
// Capacity in characters, terminator included, of the text buffers handed to the string loaders
// below.
constexpr int kStringChars = 1025;

// The texts of the stamp kinds 1 (text), 2 (image) and 3 (combined).
constexpr const char16_t* kStampKindTexts[] = {u"文字ｽﾀﾝﾌﾟ", u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ", u"合成"};
// The controls that show a stamp's name, by kind.
constexpr std::uint16_t kStampNameControls[] = {2310, 2339, 2584};
// A paper's name in the lists, as DC_PAPERNAMES hands it out.
constexpr std::uint32_t kPaperNameChars = 64;

// Null-tolerant access to the compiled model, so each helper can test one pointer for both a
// missing context and a missing model.
const CompiledModel* ModelOf(DriverContext* context)
{
    return context != nullptr ? context->compiledModel : nullptr;
}

// The Exclusive record behind a UI entry, or a default record when the entry has none or there is
// no model; callers then see zero judges and a zero rule list.
model::ExclusiveBlockRecord ExclusiveOf(DriverContext* context, BlockOffset entry)
{
    const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
    if (record.exclusive == 0 || ModelOf(context) == nullptr) return {};
    return model::ReadExclusiveRecord(ModelOf(context), record.exclusive);
}

// Only the type word of the entry record is used; the low byte holds the kind, as IsPickEntry and
// the switch in FormatItemValueText test it.
std::uint16_t EntryType(DriverContext* context, BlockOffset entry)
{
    return ReadContextUiEntry(context, entry).type;
}

bool IsPickEntry(std::uint16_t type)
{
    // Only the low byte of the type is compared, so any flags in the high byte do not change the
    // kind.
    return (type & 0xFF) == model::kUiPickOne || (type & 0xFF) == model::kUiPickMany;
}

// A judge of the record or of any of its rules, chosen by the member.
template <typename Judge> bool AnyJudgeRefersToChange(DriverContext* context, BlockOffset entry, Judge judgeOf)
{
    // judgeOf picks one of the two judges of a record, so the same walk serves the hidden test
    // (j1) and the disabled test (j2). The record's own judge is tested first, then each option
    // rule in list order.
    const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
    if (record.exclusive == 0 || ModelOf(context) == nullptr) return false;
    const model::ExclusiveBlockRecord exclusive = model::ReadExclusiveRecord(ModelOf(context), record.exclusive);
    if (JudgeRefersToChangedSetting(context, judgeOf(exclusive.j1, exclusive.j2))) return true;
    for (BlockOffset rule = exclusive.items; rule != 0;) {
        const model::OptionRuleRecord option = model::ReadOptionRule(ModelOf(context), rule);
        if (JudgeRefersToChangedSetting(context, judgeOf(option.j1, option.j2))) return true;
        // A rule that points to itself ends the walk as a next of 0 does, so a self-linked last
        // rule cannot loop forever.
        if (option.next == rule) break;
        rule = option.next;
    }
    return false;
}

std::u16string LoadText(DriverContext* context, std::uint32_t id)
{
    // The loader writes into a fixed buffer; the string is then cut at the first terminator, so an
    // id with no text gives an empty string.
    std::u16string text(kStringChars, u'\0');
    LoadUiString(context, id, text.data(), kStringChars, TRUE);
    text.resize(std::u16string_view(text.c_str()).size());
    return text;
}

std::u16string PickText(DriverContext* context, std::uint32_t value)
{
    const std::uint32_t id = MapOptionToStringId(value);
    std::u16string text = LoadText(context, id);
    // A missing string still shows something: for string id 512 the text becomes "512 is not
    // string-ID", with the mapped id, not the option id.
    if (text.empty()) text = DecimalText(id) + u" is not string-ID";
    return text;
}

std::u16string SignedText(std::int64_t value)
{
    // A negative value is negated and formatted unsigned, with the sign put in front, e.g. -42
    // gives "-42".
    return value < 0 ? u"-" + DecimalText(static_cast<unsigned long long>(-value))
                     : DecimalText(static_cast<unsigned long long>(value));
}

std::u16string NumericText(DriverContext* context, const SettingItemDescriptor* item, BlockOffset entry,
                           std::uint32_t value)
{
    std::u16string text;
    // A display-size setting shows one decimal in metric units and two otherwise. Metric size
    // 1234: 1234 / 10 = 123, remainder 4, giving "123.4". Non-metric size 5: whole 0, remainder
    // "5" padded to "05", giving "0.05".
    if (item->eventMask & kEventMaskDisplaySize) {
        const std::int32_t size = GetItemDisplaySize(context, item->id, static_cast<std::int32_t>(value));
        const bool metric = IsMetricUnit(context) != FALSE;
        const std::int32_t scale = metric ? 10 : 100;
        const std::int32_t whole = size / scale;
        std::u16string fraction = DecimalText(static_cast<unsigned>(std::abs(size % scale)));
        while (fraction.size() < (metric ? 1u : 2u)) fraction.insert(fraction.begin(), u'0');
        text = SignedText(whole) + u"." + fraction;
        // The decimal point is switched to a comma in a copy, because UseDecimalComma edits a
        // mutable buffer in place.
        if (UsesDecimalComma(context)) {
            std::u16string buffer = text;
            UseDecimalComma(buffer.data());
            text = buffer;
        }
    } else {
        text = SignedText(static_cast<std::int32_t>(value));
    }
    // A numeric entry's record may name a UI string (leadingValue) that is added after the number,
    // so with no such string only the digits show.
    const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
    if (record.options != 0 && ModelOf(context) != nullptr) {
        const model::NumericRecord numeric = model::ReadNumericRecord(ModelOf(context), record.options);
        if (numeric.leadingValue != 0) text += LoadText(context, numeric.leadingValue);
    }
    return text;
}

std::u16string IdentityText(DriverContext* context, std::uint16_t itemId, std::uint32_t value)
{
    // A stamp kind outside 1 to 3 gets the unknown-value text instead of indexing past
    // kStampKindTexts.
    if (itemId == rdmWmKind) {
        if (value >= 1 && value <= 3) return kStampKindTexts[value - 1];
        return LoadText(context, kUnknownValueString);
    }
    // A stamp's id is shown as the name in the control that belongs to the current stamp kind,
    // read back from that control's text, not from the id value itself.
    if (itemId == rdmWmID) {
        const std::uint32_t kind = GetItemValue(context, rdmWmKind);
        if (kind < 1 || kind > 3) return LoadText(context, kUnknownValueString);
        WCHAR name[kStringChars] = {};
        GetControlItemText(context, kStampNameControls[kind - 1], name, kStringChars);
        return name;
    }
    // Any other setting without a known entry kind shows its value as a signed 32-bit number.
    return SignedText(static_cast<std::int32_t>(value));
}

std::u16string DriverFolder(HANDLE printer)
{
    WCHAR folder[MAX_PATH] = {};
    GetDriverDirectoryForPrinter(printer, folder);
    return folder;
}

}  // namespace

std::u16string LoadOptionText(DriverContext* context, std::uint16_t itemId, std::uint16_t optionId)
{
    // Paper-list items take their names from the paper-name loader, limited to kPaperNameChars
    // characters; every other item loads the option id as a UI string id.
    if (!IsPaperListItem(itemId)) return LoadText(context, optionId);
    WCHAR name[kPaperNameChars + 1] = {};
    LoadPaperOptionName(context, itemId, optionId, name, kPaperNameChars);
    return name;
}

std::uint32_t MapOptionToStringId(std::uint32_t optionId)
{
    // Every row is checked in table order against the id mapped so far, so mappings chain: with
    // rows 5→20 and then 20→30, option 5 ends as 30, while with the rows reversed it ends as 20.
    std::uint32_t id = optionId;
    for (const OptionStringRow& row : GetOptionStringTable()) {
        if (row.optionId == id) id = row.stringId;
    }
    return id;
}

BlockOffset GetControlUiEntry(DriverContext* context, const PageItem* item)
{
    // A control whose symbol key is 0 has no UI entry by definition; the lookup is not tried.
    if (context == nullptr || item == nullptr || item->symbolKey == 0) return 0;
    return FindUiEntryByKey(item->symbolKey, context);
}

std::uint16_t GetOptionEntryValue(DriverContext* context, BlockOffset entry, BlockOffset option, BlockOffset* rule)
{
    // rule is cleared first, so every early return leaves it 0.
    if (rule != nullptr) *rule = 0;
    if (ModelOf(context) == nullptr || entry == 0 || option == 0) return 0;
    const std::uint16_t type = EntryType(context, entry);
    std::uint16_t value = 0;
    if (IsPickEntry(type)) {
        value = model::ReadUiOption(ModelOf(context), option, type).optionId;
    } else if ((type & 0xFF) == model::kUiString) {
        // For a String entry the option offset points at a 16-bit value in the model, read as it
        // stands.
        value = model::ReadBlock16(ModelOf(context), option);
    }
    // The rule list is handed out only for a nonzero value; it is the first rule of the entry's
    // Exclusive record, or 0 when that record has none.
    if (rule != nullptr && value != 0) *rule = ExclusiveOf(context, entry).items;
    return value;
}

std::uint32_t GetOptionHiddenState(DriverContext* context, BlockOffset entry, std::uint16_t value)
{
    if (context == nullptr || entry == 0) return 0;
    // The entry-wide answer (option 0) wins when nonzero; only pick entries are then asked again
    // for the control's own option value.
    if (const std::uint32_t hidden = IsUiOptionUnavailable(entry, 0, context)) return hidden;
    return IsPickEntry(EntryType(context, entry)) ? IsUiOptionUnavailable(entry, value, context) : 0;
}

int GetKeyHiddenState(DriverContext* context, const PageItem* item)
{
    if (context == nullptr || item == nullptr || item->symbolKey == 0) return -1;
    return IsKeyOptionUnavailable(item->symbolKey, 0, context);
}

int GetKeyRestrictedState(DriverContext* context, const PageItem* item)
{
    if (context == nullptr || item == nullptr || item->symbolKey == 0) return -1;
    return IsKeyOptionRestricted(item->symbolKey, 0, context);
}

std::uint32_t UpdateControlDisabledState(DriverContext* context, PageDesc* page, PageItem* item)
{
    if (context == nullptr || item == nullptr) return 0;
    // The disabled state now shown sits in bits 2-3 of the item state; it is passed to the modules
    // with the event.
    const std::uint32_t current = (item->state >> kItemDisabledShift) & 0x3;
    const BlockOffset entry = GetControlUiEntry(context, item);
    DisabledStateEvent event{item, page, 0, item->controlId, entry, current};
    NotifySettingsModules(context, kModuleEventMayShowControl, &event);
    // A module that decided answers through the record; without a UI entry
    // the item's state stands as the modules left it.
    if (event.decided != 0) return event.result & 0x3;
    // Without a UI entry the symbol's Exclusive record decides when there is one; -1 from
    // GetKeyRestrictedState means no record, and the item's current bits are returned unchanged.
    if (entry == 0) {
        // A control whose symbol has an Exclusive record but no UI entry (a
        // button, a list the description offers no options for) is greyed
        // while the record's refusing judge holds; without a record its
        // state stands as the modules left it.
        const int restricted = GetKeyRestrictedState(context, item);
        return restricted >= 0 ? static_cast<std::uint32_t>(restricted) & 0x3 : (item->state >> kItemDisabledShift) & 0x3;
    }
    // The entry-wide restriction comes first; for pick entries, when that is 0, the control id is
    // asked as an option value, so each radio or check control of a list can be greyed separately.
    std::uint32_t restricted = IsUiOptionRestricted(entry, 0, context);
    if (restricted == 0 && IsPickEntry(EntryType(context, entry)))
        restricted = IsUiOptionRestricted(entry, item->controlId, context);
    return restricted;
}

BOOL JudgeRefersToChangedSetting(DriverContext* context, BlockOffset judge)
{
    const CompiledModel* block = ModelOf(context);
    // A zero judge offset means no judge, which never refers to a change.
    if (block == nullptr || judge == 0) return FALSE;
    // Judges are a run of fixed-size ops starting at the offset; the scan stops at an end code, an
    // operator whose operand is the end code, or the end of the model block. The 64-bit counter
    // keeps the bound test from wrapping near the end of the block.
    for (std::uint64_t at = judge; at + model::kJudgeOpSize <= block->totalSize; at += model::kJudgeOpSize) {
        const model::JudgeOpRecord op = model::ReadJudgeOp(block, static_cast<std::uint32_t>(at));
        if (op.kind == model::kJudgeEndCode || (op.kind == model::kJudgeOperator && op.operand == model::kJudgeEndCode))
            return FALSE;
        if (op.kind != model::kJudgeItem) continue;
        const SettingItemDescriptor* item = FindItem(context, op.operand);
        // Only item ops matter; a judge counts as changed when any item it reads has its low two
        // state bits equal to 1.
        if (item != nullptr && (item->stateBits & 0x3) == 1) return TRUE;
    }
    return FALSE;
}

BOOL NeedsDisabledRefresh(DriverContext* context, PageDesc* page, PageItem* item)
{
    if (context == nullptr || item == nullptr) return FALSE;
    // The state shown now, taken before the modules are asked: a module may
    // write its decision into the item while it answers.
    const std::uint32_t shown = (item->state >> kItemDisabledShift) & 0x3u;
    const BlockOffset entry = GetControlUiEntry(context, item);
    if (entry == 0) {
        // With neither an entry nor an Exclusive record there is nothing to re-evaluate, so no
        // refresh.
        if (GetKeyRestrictedState(context, item) < 0) return FALSE;
        return UpdateControlDisabledState(context, page, item) != shown ? TRUE : FALSE;
    }
    // A new result that differs from the shown state needs a refresh; otherwise a refresh is still
    // asked for when any disabled judge (j2) of the record or its rules reads a changed setting.
    if (UpdateControlDisabledState(context, page, item) != shown) return TRUE;
    return AnyJudgeRefersToChange(context, entry, [](BlockOffset, BlockOffset j2) { return j2; }) ? TRUE : FALSE;
}

BOOL NeedsHiddenRefresh(DriverContext* context, PageItem* item)
{
    if (context == nullptr || item == nullptr) return FALSE;
    const BlockOffset entry = GetControlUiEntry(context, item);
    if (entry == 0) {
        const int hidden = GetKeyHiddenState(context, item);
        // A key without a record (-1) never needs a refresh; otherwise the record's hidden state
        // is compared with the item's low two bits.
        return hidden >= 0 && static_cast<std::uint32_t>(hidden) != (item->state & kItemHiddenMask) ? TRUE : FALSE;
    }
    // Same order as the disabled test: a state change first, then any hidden judge (j1) that reads
    // a changed setting.
    if (GetOptionHiddenState(context, entry, item->controlId) != (item->state & kItemHiddenMask)) return TRUE;
    return AnyJudgeRefersToChange(context, entry, [](BlockOffset j1, BlockOffset) { return j1; }) ? TRUE : FALSE;
}

PageDesc* FindPageByWindow(DriverContext* context, HWND window)
{
    if (context == nullptr || context->pageTable == nullptr || window == nullptr) return nullptr;
    // Linear search in table order; the first page with that window wins.
    for (int i = 0; i < context->pageTable->count; ++i) {
        PageDesc& page = context->pageTable->pages[i];
        if (page.window == static_cast<void*>(window)) return &page;
    }
    return nullptr;
}

PageItem* FindControlByWindow(DriverContext* context, PageDesc* page, HWND window)
{
    if (context == nullptr || window == nullptr) return nullptr;
    // The lambda tolerates a page without an item array. With a given page only that page is
    // searched; otherwise pages are searched in table order and the first match wins.
    const auto search = [&](PageDesc& in) -> PageItem* {
        for (int i = 0; in.items != nullptr && i < in.itemCount; ++i) {
            if (in.items[i].window == static_cast<void*>(window)) return &in.items[i];
        }
        return nullptr;
    };
    if (page != nullptr) return search(*page);
    if (context->pageTable == nullptr) return nullptr;
    for (int i = 0; i < context->pageTable->count; ++i) {
        if (PageItem* found = search(context->pageTable->pages[i])) return found;
    }
    return nullptr;
}

std::uint32_t GetItemValueByUiId(DriverContext* context, std::uint16_t symbolKey, SettingItemDescriptor** out)
{
    // The descriptor is handed out even when null, so a caller can tell a missing setting from a
    // value of 0.
    SettingItemDescriptor* item = context != nullptr ? FindItemByKey(context, symbolKey) : nullptr;
    if (out != nullptr) *out = item;
    return item != nullptr ? ReadItemOption(context, item) : 0;
}

std::uint32_t GetControlItemValue(DriverContext* context, const PageItem* item)
{
    if (context == nullptr || item == nullptr || item->item == nullptr) return 0;
    // The descriptor is looked up again by the item's setting id rather than used from the page
    // item, so the value comes from the context's own descriptor.
    const SettingItemDescriptor* descriptor = FindItem(context, item->item->id);
    return descriptor != nullptr ? ReadItemOption(context, descriptor) : 0;
}

std::uint32_t SetControlItemValue(DriverContext* context, const PageItem* item, std::uint32_t value)
{
    if (context == nullptr || item == nullptr || item->item == nullptr) return 0;
    SettingItemDescriptor* descriptor = FindItem(context, item->item->id);
    if (descriptor == nullptr) return 0;
    WriteItemOption(context, descriptor, value);
    // The written value is returned, so 0 cannot tell a failure from a written 0.
    return value;
}

BOOL IsControlAdminLocked(DriverContext* context, const PageItem* item)
{
    // The lock is only considered while feature class 2 is on and the item carries a lock message
    // id.
    if (context == nullptr || item == nullptr || !IsFeatureClassOn(context, kFeatureAdminLock, 0) ||
        item->lockMessageId == 0)
        return FALSE;
    const BlockOffset entry = GetControlUiEntry(context, item);
    const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
    // Precedence: the lock judge (j3) of the option rule for the control's id, then the record's
    // lock judge, then the item's second lock id read as a setting whose nonzero value means
    // locked. A judge that is present decides alone, even when it is false.
    if (record.exclusive != 0) {
        const BlockOffset rule = FindOptionRule(context, record.exclusive, item->controlId);
        if (rule != 0) {
            const model::OptionRuleRecord option = model::ReadOptionRule(ModelOf(context), rule);
            if (option.j3 != 0) return EvaluateJudge(option.j3, context) != 0 ? TRUE : FALSE;
        }
        const model::ExclusiveBlockRecord exclusive = model::ReadExclusiveRecord(ModelOf(context), record.exclusive);
        if (exclusive.j3 != 0) return EvaluateJudge(exclusive.j3, context) != 0 ? TRUE : FALSE;
    }
    return item->lockMessageId2 != 0 && GetItemValue(context, item->lockMessageId2) != 0 ? TRUE : FALSE;
}

void FormatItemValueText(DriverContext* context, std::uint16_t symbolKey, WCHAR* buffer, int size)
{
    // The buffer is emptied first, so a missing setting leaves an empty text.
    if (buffer == nullptr || size <= 0) return;
    buffer[0] = 0;
    SettingItemDescriptor* item = nullptr;
    const std::uint32_t value = GetItemValueByUiId(context, symbolKey, &item);
    if (item == nullptr) return;
    // A symbol that names a setting without an entry of its own shows the
    // setting as its own entry does.
    BlockOffset entry = FindUiEntryByKey(symbolKey, context);
    // A symbol key without its own entry falls back to the entry of the setting id.
    if (entry == 0) entry = FindUiEntry(item->id, context);
    // A setting with options but no entry (the text, line-art and image
    // variants of a colour setting) shows its option's text all the same.
    const bool hasOptions = item->side != nullptr && item->side->valueMap != nullptr;
    // With neither an entry nor a value map the type comes from entry 0 and usually falls to the
    // default case, which prints the identity text.
    const std::uint16_t type = entry == 0 && hasOptions ? model::kUiPickOne : EntryType(context, entry);
    std::u16string text;
    switch (type & 0xFF) {
    case model::kUiPickOne:
    case model::kUiPickMany:
        text = PickText(context, value);
        break;
    case model::kUiBoolean:
        text = LoadText(context, value != 0 ? kBooleanOnString : kBooleanOffString);
        break;
    case model::kUiNumeric:
        text = NumericText(context, item, entry, value);
        break;
    case model::kUiString: {
        WCHAR setting[kStringChars] = {};
        GetItemString(context, item, setting, kStringChars);
        text = setting;
        break;
    }
    default:
        text = IdentityText(context, item->id, value);
        break;
    }
    // CopyCut truncates to size characters and terminates, as the header promises.
    CopyCut(buffer, size, text);
}

// ---- names and paths ---------------------------------------------------------------------

BOOL IsHostExplorer()
{
    WCHAR module[MAX_PATH] = {};
    WCHAR shell[MAX_PATH] = {};
    // A zero length or a path as long as the buffer (possibly cut short) cannot be compared, so
    // the process does not count as the shell.
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return FALSE;
    BuildWindowsDirPath(shell, MAX_PATH, u"explorer.exe");
    // The full module path is compared without case against the Windows folder's explorer.exe, so
    // a copy run from another folder does not match.
    return shell[0] != 0 && EqualNoCase(module, shell) ? TRUE : FALSE;
}

WCHAR* CopyPrinterName(const PRINTER_INFO_2W* info, WCHAR* buffer, int capacity)
{
    if (info != nullptr && info->pPrinterName != nullptr) CopyIfFits(buffer, capacity, TextView(info->pPrinterName));
    return buffer;
}

WCHAR* GetPrinterNameUi(HANDLE printer, WCHAR* buffer, int capacity)
{
    // The level-2 info is fetched only for a printer handle and freed after the name is copied.
    auto* info = static_cast<PRINTER_INFO_2W*>(printer != nullptr ? GetPrinterInfo(printer, 2) : nullptr);
    CopyPrinterName(info, buffer, capacity);
    FreeIfNotNull(info);
    return buffer;
}

WCHAR* GetDriverNameUi(DriverContext* context, HANDLE printer, WCHAR* buffer, int capacity)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(printer != nullptr ? GetPrinterInfo(printer, 2) : nullptr);
    // An empty or missing driver name in the printer info leads to the model record's fallback
    // name; with neither, the buffer is left as it was.
    const std::u16string_view name = info != nullptr ? TextView(info->pDriverName) : std::u16string_view();
    if (!name.empty()) {
        CopyIfFits(buffer, capacity, name);
    } else if (context != nullptr && context->modelRecord != nullptr) {
        CopyIfFits(buffer, capacity, TextView(context->modelRecord->driverNameFallback));
    }
    FreeIfNotNull(info);
    return buffer;
}

const WCHAR* InitLanguageFromHelpFileUi(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return nullptr;
    ContextWorkArea* work = context->workArea;
    // Creation mode 1 reads the language from the help file, any other mode uses the installed
    // language. The code is kept in the work area, so the returned pointer lives as long as the
    // work area.
    const WCHAR* code =
        (work->creationMode & kCreateModeMask) == 1 ? GetHelpLanguageCode(context) : GetInstalledLanguageCode(context);
    CopyCut(work->languageCode, static_cast<int>(std::size(work->languageCode)), TextView(code));
    return work->languageCode;
}

BOOL GetSettingsIniPathUi(DriverContext* context, WCHAR* out, std::uint16_t perUser, HANDLE printer)
{
    if (context == nullptr || context->modelRecord == nullptr || out == nullptr) return FALSE;
    WCHAR folder[MAX_PATH] = {};
    int length = 0;
    if (perUser == 1) {
        // perUser 1 uses the per-user folder, which needs no printer; any other value uses the
        // printer's folder built from its level-2 info.
        length = GetUserSettingsDirectoryNoContext(folder, MAX_PATH);
    } else {
        auto* info = static_cast<PRINTER_INFO_2W*>(printer != nullptr ? GetPrinterInfo(printer, 2) : nullptr);
        length = GetSettingsFolderForPrinterInfo(folder, MAX_PATH, printer, info);
        FreeIfNotNull(info);
    }
    // An empty or failed folder lookup stops here, leaving out untouched.
    if (length <= 0) return FALSE;
    return CopyIfFits(out, MAX_PATH,
                      std::u16string(TextView(folder)) + u"\\" +
                          std::u16string(TextView(context->modelRecord->settingsIniName))) > 0;
}

BOOL GetModelIniPathUi(DriverContext* context, WCHAR* out, HANDLE printer)
{
    if (context == nullptr || context->modelRecord == nullptr || out == nullptr) return FALSE;
    const std::u16string_view name = TextView(context->modelRecord->modelIniName);
    // A name whose second character is ':' (e.g. "C:\x.ini") is taken as a full path; any other
    // name is joined directly to the driver folder, with no separator added.
    if (name.size() >= 2 && name[1] == u':') return CopyIfFits(out, MAX_PATH, name) > 0;
    return CopyIfFits(out, MAX_PATH, DriverFolder(printer) + std::u16string(name)) > 0;
}

BOOL GetHelpFilePath(DriverContext* context, WCHAR* out, int size)
{
    if (context == nullptr || out == nullptr || size <= 0) return FALSE;
    WCHAR help[MAX_PATH] = {};
    // A HelpFileName value stored for the printer wins; otherwise the resource library path has
    // its last three characters swapped, e.g. "ui.dll" becoming "ui.hlp".
    if (ReadHelpFileNameValue(context->printer, help, MAX_PATH))
        return CopyIfFits(out, size, DriverFolder(context->printer) + std::u16string(TextView(help))) > 0;
    std::u16string library(TextView(GetUiResourceLibraryPath(context)));
    // A path shorter than three characters has no extension to replace.
    if (library.size() < 3) return FALSE;
    library.replace(library.size() - 3, 3, u"hlp");
    return CopyIfFits(out, size, library) > 0;
}

BOOL GetPictureLibraryPath(DriverContext* context, WCHAR* out, int size)
{
    if (context == nullptr || out == nullptr || size <= 0) return FALSE;
    std::u16string name = GetUiResourceLibraryName(context);
    if (name.size() < 8) return FALSE;
    // With a four-character extension such as ".dll", these are the fourth, second and first
    // characters before the dot.
    name[name.size() - 8] = u'C';
    name[name.size() - 6] = u'X';
    name[name.size() - 5] = u'X';
    return CopyIfFits(out, size, DriverFolder(context->printer) + name) > 0;
}

}  // namespace vexl::ui
