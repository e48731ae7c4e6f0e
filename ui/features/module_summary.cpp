// The settings summary: one multi-line text of the settings in force, a
// line a label and the display text of a setting, built from the line list
// that the control carries. The summary dialog shows it, and the preset
// manager shows the settings of the preset it last selected.
#include "ui/features/module_summary.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/storage/resources.h"
#include "platform/windows.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/controls.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace vexl::ui {

namespace {

constexpr int kSummaryChars = 10240;  // a control with a line list
constexpr int kTextChars = 1025;      // any other control
constexpr int kMinimumFreeChars = 256;
constexpr std::u16string_view kCutMark = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";

constexpr std::uint16_t kSummaryPage = 1020;
constexpr std::uint16_t kSummaryControl = 2248;
constexpr std::uint16_t kManagerStatusControl = 2148;  // the preset manager's summary

// One condition of a visibility rule: the item's stored value is one of
// the values (0xFFFFFFFF ends the list).
struct Condition {
    std::uint16_t itemId;
    std::array<std::uint32_t, 2> values;
};
constexpr std::uint32_t kNone = 0xFFFFFFFF;

constexpr Condition Is(std::uint16_t itemId, std::uint32_t value)
{
    return {itemId, {value, kNone}};
}
constexpr Condition IsOneOf(std::uint16_t itemId, std::uint32_t first, std::uint32_t second)
{
    return {itemId, {first, second}};
}

// A rule: the label it governs, the occurrence of that label in its list
// (-1: every occurrence), and up to two conditions that must all hold.
struct VisibilityRule {
    std::uint16_t label;
    std::int16_t occurrence;
    std::array<Condition, 2> conditions;
    int conditionCount;
};

constexpr VisibilityRule One(std::uint16_t label, Condition a)
{
    return {label, -1, {a, a}, 1};
}
constexpr VisibilityRule Two(std::uint16_t label, Condition a, Condition b)
{
    return {label, -1, {a, b}, 2};
}
constexpr VisibilityRule Nth(std::uint16_t label, std::int16_t occurrence, Condition a, Condition b)
{
    return {label, occurrence, {a, b}, 2};
}

constexpr Condition kWatermarkOn = Is(rdmFuncSelectWaterMark, 1);
constexpr Condition kMarginOn = Is(rdmFuncSelectMargin, 1);
constexpr Condition kNupOn = Is(rdmFuncSelectNup, 1);

// A label that no rule names is always shown. Each label has rules of one
// kind only: either for every occurrence or by occurrence.
constexpr VisibilityRule kVisibilityRules[] = {
    One(1006, Is(rdmScaleType, 3)),
    One(1007, Is(rdmScaleType, 3)),
    One(1008, Is(rdmScaleType, 1)),
    One(1010, Is(rdmFuncSelectCover, 1)),
    One(1011, Is(rdmFuncSelectCover, 1)),
    One(1016, Is(rdmFuncSelectMark, 1)),
    One(1017, Is(rdmFuncSelectMark, 1)),
    One(1020, kNupOn),
    One(1037, kMarginOn),
    One(1038, kMarginOn),
    One(1039, kMarginOn),
    One(1040, kMarginOn),
    One(1041, kMarginOn),
    One(1042, kMarginOn),
    One(1045, kMarginOn),
    One(1046, kMarginOn),
    One(1051, kMarginOn),
    One(1052, kMarginOn),
    One(1053, kMarginOn),
    Two(1022, kWatermarkOn, Is(rdmWmKind, 1)),
    Two(1023, kWatermarkOn, Is(rdmWmKind, 1)),
    Two(1024, kWatermarkOn, Is(rdmWmKind, 1)),
    Two(1025, kWatermarkOn, Is(rdmWmKind, 1)),
    Two(1026, kWatermarkOn, Is(rdmWmKind, 1)),
    Two(1027, kWatermarkOn, Is(rdmWmKind, 1)),
    Two(1028, kWatermarkOn, Is(rdmWmKind, 1)),
    Two(1029, kWatermarkOn, Is(rdmWmKind, 1)),
    Two(1034, kWatermarkOn, Is(rdmWmKind, 2)),
    Two(1035, kWatermarkOn, Is(rdmWmKind, 3)),
    Two(1036, kWatermarkOn, Is(rdmWmKind, 3)),
    Nth(1021, 0, kWatermarkOn, Is(rdmWmKind, 1)),
    Nth(1021, 1, kWatermarkOn, Is(rdmWmKind, 2)),
    Nth(1030, 0, kWatermarkOn, Is(rdmWmKind, 1)),
    Nth(1030, 1, kWatermarkOn, Is(rdmWmKind, 2)),
    Nth(1031, 0, kWatermarkOn, Is(rdmWmKind, 1)),
    Nth(1031, 1, kWatermarkOn, Is(rdmWmKind, 2)),
    Nth(1032, 0, kWatermarkOn, Is(rdmWmKind, 1)),
    Nth(1032, 1, kWatermarkOn, Is(rdmWmKind, 2)),
    Nth(1033, 0, kWatermarkOn, Is(rdmWmKind, 1)),
    Nth(1033, 1, kWatermarkOn, Is(rdmWmKind, 2)),
    Nth(1033, 2, kWatermarkOn, Is(rdmWmKind, 3)),
    Nth(1043, 0, kMarginOn, Is(rdmHFFuncSelectDate, 1)),
    Nth(1043, 1, kMarginOn, Is(rdmHFFuncSelectPage, 1)),
    Nth(1043, 2, kMarginOn, Is(rdmHFFuncSelectString, 1)),
    Nth(1044, 0, kMarginOn, Is(rdmHFFuncSelectDate, 1)),
    Nth(1044, 1, kMarginOn, Is(rdmHFFuncSelectPage, 1)),
    Nth(1044, 2, kMarginOn, Is(rdmHFFuncSelectString, 1)),
    Nth(1201, 0, kNupOn, kNupOn),
    Nth(1201, 1, kNupOn, kNupOn),
    Two(1047, kMarginOn, IsOneOf(rdmShiftDir, 1, 3)),
    Two(1048, kMarginOn, IsOneOf(rdmShiftDir, 2, 4)),
    Two(1049, kMarginOn, IsOneOf(rdmShiftDir, 1, 2)),
    Two(1050, kMarginOn, IsOneOf(rdmShiftDir, 3, 4)),
    One(1057, IsOneOf(rdmOSKind, 1, 2)),
};

bool Holds(DriverContext* context, const Condition& condition)
{
    const std::uint32_t value = GetItemValue(context, condition.itemId);
    for (const std::uint32_t wanted : condition.values)
        if (wanted != kNone && wanted == value) return true;
    return false;
}

bool RuleHolds(DriverContext* context, const VisibilityRule& rule)
{
    for (int i = 0; i < rule.conditionCount; ++i)
        if (!Holds(context, rule.conditions[static_cast<std::size_t>(i)])) return false;
    return true;
}

// Whether the line of this label, the occurrence-th of its label in the
// list, is shown.
bool IsLineShown(DriverContext* context, std::uint16_t label, int occurrence)
{
    for (const VisibilityRule& rule : kVisibilityRules) {
        if (rule.label != label) continue;
        if (rule.occurrence == -1 || rule.occurrence == occurrence) return RuleHolds(context, rule);
    }
    return true;
}

// How many lines before index carry the same label.
int OccurrenceOf(const SummaryLine* lines, int index)
{
    int count = 0;
    for (int i = 0; i < index; ++i)
        if (lines[i].labelStringId == lines[index].labelStringId) ++count;
    return count;
}

int TextLength(const WCHAR* text)
{
    return static_cast<int>(std::char_traits<WCHAR>::length(text));
}

// Appends text within the buffer of size characters; the text is cut to fit.
void Append(WCHAR* buffer, int size, std::u16string_view text)
{
    int length = TextLength(buffer);
    for (const char16_t c : text) {
        if (length >= size - 1) break;
        buffer[length++] = c;
    }
    buffer[length] = 0;
}

// Appends the line's label and its value's text. A line whose value has no
// text to show (an overlay or stamp that has no name) is left out: the
// label is taken back and the answer is false.
bool AppendLine(DriverContext* context, const SummaryLine& line, WCHAR* buffer, int size)
{
    const int start = TextLength(buffer);
    LoadUiString(context, line.labelStringId, buffer + start, size - start, TRUE);
    const int length = TextLength(buffer);
    const std::uint16_t key =
        line.switchKey == 0 || GetItemValueByUiId(context, line.switchKey, nullptr) == 1 ? line.valueKey : 0;
    if (key != 0) {
        FormatItemValueText(context, key, buffer + length, size - length);
        if (length < size - 1 && buffer[length] == 0) {
            buffer[start] = 0;
            return false;
        }
    } else if (line.switchKey != 0) {
        FormatItemValueText(context, line.switchKey, buffer + length, size - length);
    }
    return true;
}

void BuildLineList(DriverContext* context, const SummaryListData& list, WCHAR* buffer, int size)
{
    buffer[0] = 0;
    for (int i = 0; i < list.lineCount && list.lines != nullptr; ++i) {
        const SummaryLine& line = list.lines[i];
        if (!IsLineShown(context, line.labelStringId, OccurrenceOf(list.lines, i))) continue;
        if (!AppendLine(context, line, buffer, size)) continue;
        if (i == list.lineCount - 1) break;
        Append(buffer, size, u"\r\n");
        if (size - TextLength(buffer) < kMinimumFreeChars) {
            Append(buffer, size, kCutMark);
            break;
        }
    }
}

// The text of a control without a line list: its setting's text when the
// setting has storage, else what the window shows.
void BuildPlainText(DriverContext* context, const PageItem* item, HWND window, WCHAR* buffer, int size)
{
    SettingItemDescriptor* descriptor = item->item != nullptr ? FindItem(context, item->item->id) : nullptr;
    if (descriptor != nullptr && ItemArea(*descriptor) != kAreaNone)
        GetItemString(context, descriptor, buffer, size);
    else
        GetWindowTextW(window, buffer, size);
}

// Each backslash followed by the letter n becomes CR LF, in place.
void ExpandLineBreaks(WCHAR* text)
{
    for (WCHAR* at = text; at[0] != 0 && at[1] != 0; ++at) {
        if (at[0] == u'\\' && at[1] == u'n') {
            at[0] = u'\r';
            at[1] = u'\n';
            ++at;
        }
    }
}

}  // namespace

void BuildSettingsSummary(DriverContext* context, PageDesc* /*page*/, PageItem* item)
{
    if (context == nullptr || item == nullptr || item->window == nullptr) return;
    const HWND window = static_cast<HWND>(item->window);
    // Only the two summary texts carry a line list; the same kind of extra
    // data of any other control is its restriction marker.
    const bool summaryText = item->controlId == kManagerStatusControl || item->controlId == kSummaryControl;
    const auto* list = summaryText
                           ? reinterpret_cast<const SummaryListData*>(GetItemExtraData(item, kExtraRestrictionMarker))
                           : nullptr;
    const bool hasLines = list != nullptr && list->lines != nullptr && list->lineCount > 0;
    const int size = hasLines ? kSummaryChars : kTextChars;
    auto* text = static_cast<WCHAR*>(AllocZeroed(static_cast<std::uint32_t>(size * sizeof(WCHAR))));
    auto* old = static_cast<WCHAR*>(AllocZeroed(static_cast<std::uint32_t>(size * sizeof(WCHAR))));
    if (text != nullptr && old != nullptr) {
        if (hasLines)
            BuildLineList(context, *list, text, size);
        else
            BuildPlainText(context, item, window, text, size);
        GetWindowTextW(window, old, size);
        if ((GetWindowLongW(window, GWL_STYLE) & ES_MULTILINE) != 0) ExpandLineBreaks(text);
        if (std::u16string_view(text) != std::u16string_view(old)) SetWindowTextW(window, text);
    }
    FreeIfNotNull(text);
    FreeIfNotNull(old);
}

int SummaryModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM,
                          LPARAM, void*)
{
    if (page != nullptr && page->pageId == kSummaryPage && item != nullptr && item->controlId == kSummaryControl &&
        message == WM_PAINT)
        BuildSettingsSummary(context, page, item);
    return 0;
}

}  // namespace vexl::ui
