/*
 * Converts setting values to and from the value texts of PJL command lines, reading everything
 * from the context's compiled model. FindUiEntryForVariable picks the UI entry of an item, and
 * GetPjlCommandTexts and GetPjlNumericRange read that entry's command pair and numeric range.
 * FormatPjlValue and ParsePjlValue turn a stored value into text and back according to a
 * PjlValueFormat. BuildWatermarkBlock drives these over the watermark field table and wraps each
 * formatted value in its entry's before and after texts. A null context or a zero entry offset
 * gives an empty string or no value throughout.
 */
#include "api/pjl_values.h"

#include "api/pjl_lines.h"

#include "common/core/items.h"
#include "common/core/textconv.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

namespace vexl::api {

namespace {

// Emission kind of items whose values are also scaled by the output resolution against
// kBaseResolution (see ScaleOf).
constexpr std::uint16_t kEmitScaledByResolution = 2;
// Resolution at which a resolution-scaled value is written unchanged; it is also used when the
// resolution item is 0 or negative.
constexpr std::int64_t kBaseResolution = 1200;

// Every model lookup in this file goes through this, so a null context reads as having no model.
const CompiledModel* ModelOf(DriverContext* context)
{
    return context ? context->compiledModel : nullptr;
}

// The scale of a numeric entry's value in its texts: the seventh (m) and
// eighth (d) numbers of the range, and the output resolution for items
// written at it. Descriptions may give fewer than eight numbers, and the
// resolution may be unset: a missing factor does not scale.
struct NumericScale {
    std::int64_t multiplier;
    std::int64_t divisor;
};

NumericScale ScaleOf(DriverContext* context, std::uint32_t item, const model::NumericRecord& range)
{
    // A zero factor becomes 1, so the divisor taken from the range is never 0. Example:
    // moreValues[2] = 10 and moreValues[3] = 0 give 10/1.
    NumericScale scale{range.moreValues[2] != 0 ? range.moreValues[2] : 1,
                       range.moreValues[3] != 0 ? range.moreValues[3] : 1};
    SettingItemDescriptor* descriptor = FindItem(context, static_cast<std::uint16_t>(item));
    if (descriptor && descriptor->emissionKind == kEmitScaledByResolution) {
        // The item is read as a signed 16-bit number. Example: resolution 600 on a 1/1 range gives
        // multiplier 600 and divisor 1200, so 100 is written as 50; resolution 0 gives 1200/1200,
        // which changes nothing.
        const auto resolution = static_cast<std::int16_t>(GetItemValue(context, rdmDstResolutionW));
        scale.multiplier *= resolution > 0 ? resolution : kBaseResolution;
        scale.divisor *= kBaseResolution;
    }
    return scale;
}

// A non-zero value never becomes 0 on the way.
std::int64_t ScaleValue(std::int64_t value, std::int64_t multiplier, std::int64_t divisor)
{
    // Integer division truncates toward zero. Example: value 1 with multiplier 600 and divisor
    // 1200 gives 600 / 1200 = 0, so 1 is returned instead.
    const std::int64_t scaled = value * multiplier / divisor;
    return scaled == 0 && value != 0 ? 1 : scaled;
}

std::string FormatEnumeration(DriverContext* context, const model::UiEntryRecord& entry, std::uint32_t option)
{
    const CompiledModel* model = ModelOf(context);
    if (!model::IsPickKind(entry.type)) return {};
    // Walks the entry's option chain until a next offset of 0, and the first option with the
    // wanted id gives its invocation text. No match, or an entry that is not a pick kind, gives an
    // empty string, which BuildWatermarkBlock treats as nothing to write.
    for (BlockOffset at = entry.options; at != 0;) {
        const model::UiOptionRecord record = model::ReadUiOption(model, at, entry.type);
        if (record.optionId == option) return std::string(model::ReadBlockText(model, record.invocation));
        at = record.next;
    }
    return {};
}

std::string FormatString(DriverContext* context, std::uint32_t item)
{
    SettingItemDescriptor* descriptor = FindItem(context, static_cast<std::uint16_t>(item));
    if (!descriptor) return {};
    // One element more than the item length leaves room for a terminating zero.
    std::vector<WCHAR> wide(ItemLength(*descriptor) + 1, 0);
    // A failed read and an empty string both give an empty result, so an empty text item is not
    // written.
    if (!GetItemString(context, descriptor, wide.data(), wide.size()) || wide[0] == 0) return {};
    // Each UTF-16 unit takes at most two bytes of a double-byte code page.
    std::vector<char> ansi(2 * wide.size() + 1, 0);
    WideToAnsi(ansi.data(), wide.data(), static_cast<int>(ansi.size()));
    if (ansi[0] == '\0') return {};
    // The quotes belong to the value text; BuildWatermarkBlock strips matching quotes from the
    // command texts so they are not doubled.
    return "\"" + std::string(ansi.data()) + "\"";
}

std::string FormatBoolean(DriverContext* context, const model::UiEntryRecord& entry, std::uint32_t value)
{
    // Only a boolean entry with a record behind its options offset formats; any non-zero value
    // selects the true invocation.
    if (model::UiKind(entry.type) != model::kUiBoolean || entry.options == 0) return {};
    const model::BooleanRecord record = model::ReadBooleanRecord(ModelOf(context), entry.options);
    return std::string(
        model::ReadBlockText(ModelOf(context), value != 0 ? record.trueInvocation : record.falseInvocation));
}

std::optional<std::int64_t> ParseDecimal(std::string_view text)
{
    // std::from_chars does not accept a leading plus sign, so one is dropped first.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: empty text, trailing characters or a value beyond int64
    // give no value.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    // Values outside int32 are clamped, so "5000000000" gives 2147483647.
    return std::clamp(number, kLow, kHigh);
}

PjlValueFormat FormatOfField(std::uint32_t format)
{
    // kWatermarkFormatLiteral rows are handled in BuildWatermarkBlock before this is called; any
    // format not listed falls to enumeration.
    switch (format) {
    case kWatermarkFormatString:
        return PjlValueFormat::kString;
    case kWatermarkFormatBoolean:
        return PjlValueFormat::kBoolean;
    case kWatermarkFormatNumeric:
        return PjlValueFormat::kNumeric;
    default:
        return PjlValueFormat::kEnumeration;
    }
}

}  // namespace

PjlValueFormat PjlFormatOfKind(std::uint32_t kind)
{
    // The numeric bit is tested first, so a kind with both bits is numeric and a kind with neither
    // is an enumeration.
    if (kind & kPjlKindNumeric) return PjlValueFormat::kNumeric;
    if (kind & kPjlKindString) return PjlValueFormat::kString;
    return PjlValueFormat::kEnumeration;
}

BlockOffset FindUiEntryForVariable(DriverContext* context, std::uint32_t item, std::uint32_t variant)
{
    const CompiledModel* model = ModelOf(context);
    if (!model || item == 0) return 0;
    BlockOffset first = 0, lastOfVariant = 0;
    // Scans the whole UI list. The first entry of the item and variant that has commands wins at
    // once; otherwise the last such entry without commands is used, then the first entry of the
    // item in any variant, then 0.
    for (BlockOffset at = model::GetFirstUiEntry(model); at != 0;) {
        const model::UiEntryRecord entry = model::ReadUiEntry(model, at);
        if (entry.itemId == item) {
            if (first == 0) first = at;
            if (entry.variant == variant) {
                if (entry.commands != 0) return at;
                lastOfVariant = at;
            }
        }
        at = entry.next;
    }
    return lastOfVariant != 0 ? lastOfVariant : first;
}

PjlCommandTexts GetPjlCommandTexts(DriverContext* context, BlockOffset entry)
{
    const CompiledModel* model = ModelOf(context);
    if (!model || entry == 0) return {};
    const model::UiEntryRecord record = model::ReadUiEntry(model, entry);
    if (record.commands == 0) return {};
    const model::CommandPairRecord pair = model::ReadCommandPair(model, record.commands);
    return {model::ReadBlockText(model, pair.before), model::ReadBlockText(model, pair.after)};
}

std::optional<model::NumericRecord> GetPjlNumericRange(DriverContext* context, BlockOffset entry)
{
    const CompiledModel* model = ModelOf(context);
    if (!model || entry == 0) return std::nullopt;
    const model::UiEntryRecord record = model::ReadUiEntry(model, entry);
    if (model::UiKind(record.type) != model::kUiNumeric || record.options == 0) return std::nullopt;
    return model::ReadNumericRecord(model, record.options);
}

std::string FormatPjlValue(DriverContext* context, std::uint32_t item, BlockOffset entry, PjlValueFormat format,
                           std::uint32_t option)
{
    if (!ModelOf(context) || entry == 0) return {};
    const model::UiEntryRecord record = model::ReadUiEntry(ModelOf(context), entry);
    switch (format) {
    case PjlValueFormat::kEnumeration:
        return FormatEnumeration(context, record, option);
    case PjlValueFormat::kNumeric: {
        const std::optional<model::NumericRecord> range = GetPjlNumericRange(context, entry);
        // A numeric entry without a range formats as "0" rather than an empty string, so its row
        // is still written.
        if (!range) return "0";
        const NumericScale scale = ScaleOf(context, item, *range);
        // The option is read as signed 32-bit, so a stored negative keeps its sign. Example:
        // option 100 with multiplier 10 and divisor 1 gives "1000".
        return std::to_string(ScaleValue(static_cast<std::int32_t>(option), scale.multiplier, scale.divisor));
    }
    case PjlValueFormat::kString:
        return FormatString(context, item);
    case PjlValueFormat::kBoolean:
        return FormatBoolean(context, record, option);
    }
    return {};
}

std::optional<std::uint32_t> ParsePjlValue(DriverContext* context, std::uint32_t item, BlockOffset entry,
                                           PjlValueFormat format, std::string_view text)
{
    const CompiledModel* model = ModelOf(context);
    if (!model || entry == 0) return std::nullopt;
    const model::UiEntryRecord record = model::ReadUiEntry(model, entry);
    switch (format) {
    case PjlValueFormat::kEnumeration:
        // Unlike the other formats, an enumeration with no matching option, or an entry that is
        // not a pick kind, gives 0 rather than no value.
        if (!model::IsPickKind(record.type)) return 0u;
        for (BlockOffset at = record.options; at != 0;) {
            const model::UiOptionRecord option = model::ReadUiOption(model, at, record.type);
            // Options without invocation text cannot match and are passed over.
            if (option.invocation != 0 && model::ReadBlockText(model, option.invocation) == text)
                return option.optionId;
            at = option.next;
        }
        return 0u;
    case PjlValueFormat::kNumeric: {
        const std::optional<std::int64_t> number = ParseDecimal(text);
        if (!number) return std::nullopt;
        const std::optional<model::NumericRecord> range = GetPjlNumericRange(context, entry);
        // Without a range, the parsed number, already clamped to int32, is returned as its
        // unsigned bit pattern.
        if (!range) return static_cast<std::uint32_t>(*number);
        const NumericScale scale = ScaleOf(context, item, *range);
        // Multiplier and divisor are swapped to undo the scaling done in FormatPjlValue. Example:
        // text "50" with multiplier 600 and divisor 1200 gives 50 * 1200 / 600 = 100.
        const std::int64_t value = std::clamp<std::int64_t>(ScaleValue(*number, scale.divisor, scale.multiplier),
                                                            std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max());
        // The clamped result goes back through int32, so a negative value keeps its
        // two's-complement bits; -1 becomes 0xFFFFFFFF.
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    }
    case PjlValueFormat::kString:
    case PjlValueFormat::kBoolean:
        // Strings and booleans have no parse and give no value.
        return std::nullopt;
    }
    return std::nullopt;
}

std::string BuildWatermarkBlock(DriverContext* context, std::uint32_t kind)
{
    std::string block;
    // A null table gives an empty block whatever the count says.
    const WatermarkField* fields = GetWatermarkListTable();
    const int count = GetWatermarkListCount();
    for (int i = 0; fields && i < count; ++i) {
        const WatermarkField& field = fields[i];
        // Rows for another kind are passed over; kWatermarkAnyKind rows apply to every kind.
        if (field.selector != kind && field.selector != kWatermarkAnyKind) continue;
        if (field.format == kWatermarkFormatLiteral) {
            // A literal row appends a set line built from the table's literals 0 and 1 rather than
            // from a UI entry.
            AppendPjlSetLine(block, GetWatermarkListLiteral(0), GetWatermarkListLiteral(1));
            continue;
        }
        // Variant 0 is asked for; an item with no UI entry writes nothing.
        const BlockOffset entry = FindUiEntryForVariable(context, field.item, 0);
        if (entry == 0) continue;
        // A switch row reads the stored value, whose options (when the item
        // has a value map) carry ids of their own; the other rows read the
        // option.
        const auto item = static_cast<std::uint16_t>(field.item);
        const std::uint32_t value = field.format == kWatermarkFormatBoolean ? GetItemValue(context, item)
                                                                            : GetItemOption(context, item);
        const std::string text = FormatPjlValue(context, field.item, entry, FormatOfField(field.format), value);
        // A row whose value formats as empty is dropped, and its skipCount is then not applied.
        if (text.empty()) continue;
        // The quotes of a quoted value come with the value text, not with
        // the command around it.
        PjlCommandTexts commands = GetPjlCommandTexts(context, entry);
        if (commands.before.ends_with('"')) commands.before.remove_suffix(1);
        if (commands.after.starts_with('"')) commands.after.remove_prefix(1);
        block += commands.before;
        block += text;
        block += commands.after;
        // A switched-off row hides the rows that only matter when it is on
        // (the start and end page of a watermark on every page).
        if (field.skipCount != 0 && value == 0) i += static_cast<int>(field.skipCount);
    }
    return block;
}

}  // namespace vexl::api
