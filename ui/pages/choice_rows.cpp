// The shared helpers of the choice, button and tray-label handlers.
#include "ui/pages/choice_rows.h"

#include "common/core/items.h"
#include "common/core/printer_facts.h"
#include "common/model/compile_state.h"
#include "common/model/constraints.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/resources.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/controls.h"

#include <algorithm>
#include <cstdio>

namespace vexl::ui {
namespace {

// Gives the page handlers their shared lookups: the setting descriptor and option value behind a
// page item, the walk over a UI entry's offered options, UI strings, item extra data and state
// bits, and reads and writes in the printer's INI section. It also holds an integer formatter for
// UI strings that accepts only integer conversions, rebuilds each one as a long long snprintf
// spec, and copies every other character unchanged. kUiTextChars is the UI string buffer length,
// terminator included.
constexpr int kUiTextChars = 1025;
// A UI entry lists far fewer options; the walk stops here should a broken
// model link its options in a circle.
constexpr int kMaxListedOptions = 4096;

// Bits 24 to 29 of the type word; for example 0x05000000 gives 5.
constexpr std::uint32_t TypeCode(std::uint32_t typeWord)
{
    return (typeWord >> 24) & 0x3F;
}

// Only the low byte of the type is compared, so any flags in the high byte do not matter.
bool IsPickEntry(std::uint16_t type)
{
    return (type & 0xFF) == model::kUiPickOne || (type & 0xFF) == model::kUiPickMany;
}

// One integer conversion of a format at text[at] (the character after '%'):
// its flags, width, precision, length and conversion; 0 when it is not one.
struct IntegerConversion {
    std::size_t length = 0;  // characters after the '%'
    char spec[24] = {};      // the conversion for snprintf, "%...lld" form
};

// Copies the flags, at most three width digits, an optional '.' with at most three precision
// digits, drops any l/h length letters, and needs d, i, u, x or X; "ll" is always added. For
// example "%05ld" read from after the '%' gives spec "%05lld" and length 4.
IntegerConversion ReadIntegerConversion(std::u16string_view text, std::size_t at)
{
    IntegerConversion conversion;
    std::string spec = "%";
    std::size_t i = at;
    while (i < text.size() && std::u16string_view(u"-+ 0#").find(text[i]) != std::u16string_view::npos) {
        spec += static_cast<char>(text[i++]);
    }
    // Width and precision are bounded so the text stays within the buffer's
    // reach; a longer run is not a conversion of ours.
    const auto digits = [&](std::size_t limit) {
        std::size_t count = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            // A fourth digit rejects the whole conversion, which caps snprintf's output below the
            // digits buffer of FormatOptionText.
            if (++count > limit) return false;
            spec += static_cast<char>(text[i++]);
        }
        return true;
    };
    if (!digits(3)) return {};
    if (i < text.size() && text[i] == u'.') {
        spec += '.';
        ++i;
        if (!digits(3)) return {};
    }
    while (i < text.size() && (text[i] == u'l' || text[i] == u'h')) ++i;
    if (i >= text.size()) return {};
    const char16_t letter = text[i];
    if (letter != u'd' && letter != u'i' && letter != u'u' && letter != u'x' && letter != u'X') return {};
    spec += "ll";
    spec += static_cast<char>(letter);
    // The flag loop has no limit, so a long run of flags would overflow spec; such a run is
    // refused instead, leaving room for the terminator.
    if (spec.size() >= sizeof(conversion.spec)) return {};
    spec.copy(conversion.spec, spec.size());
    conversion.length = i - at + 1;
    return conversion;
}

}  // namespace

SettingItemDescriptor* ItemDescriptor(DriverContext* context, const PageItem* item)
{
    // A null context, a null item, or an item without a setting gives null.
    if (context == nullptr || item == nullptr || item->item == nullptr) return nullptr;
    return FindItem(context, item->item->id);
}

std::uint32_t ItemOptionValue(DriverContext* context, const PageItem* item)
{
    const SettingItemDescriptor* descriptor = ItemDescriptor(context, item);
    return descriptor != nullptr ? ReadItemOption(context, descriptor) : 0;
}

std::vector<std::uint16_t> ListOfferedOptions(DriverContext* context, model::BlockOffset entry)
{
    std::vector<std::uint16_t> options;
    if (context == nullptr || entry == 0) return options;
    const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
    if (!IsPickEntry(record.type)) return options;
    model::BlockOffset option = record.options;
    // The walk stops at offset 0, at kMaxListedOptions, at an option id of 0, or when
    // NextPickOption returns the same offset.
    for (int count = 0; option != 0 && count < kMaxListedOptions; ++count) {
        const std::uint16_t id = GetOptionEntryValue(context, entry, option, nullptr);
        if (id == 0) break;
        // Unavailable options are skipped, but the walk goes on past them.
        if (IsUiOptionUnavailable(entry, id, context) == 0) options.push_back(id);
        const model::BlockOffset next = NextPickOption(context, entry, option);
        if (next == option) break;
        option = next;
    }
    return options;
}

bool IsOptionRestricted(DriverContext* context, model::BlockOffset entry, std::uint16_t optionId)
{
    return context != nullptr && entry != 0 && IsUiOptionRestricted(entry, optionId, context) != 0;
}

std::u16string LoadUiText(DriverContext* context, std::uint32_t stringId, bool complete)
{
    // The buffer starts zero-filled and is then cut at its first terminator.
    std::u16string text(kUiTextChars, u'\0');
    LoadUiString(context, stringId, text.data(), kUiTextChars, complete ? TRUE : FALSE);
    text.resize(std::u16string_view(text.c_str()).size());
    return text;
}

const std::uint16_t* ExtraDataOfKind(const PageItem* item, std::uint16_t kind)
{
    return GetItemExtraData(const_cast<PageItem*>(item), kind);
}

const RestrictionMarker* EnabledRestrictionMarker(const PageItem* item)
{
    // Null both when the item has no kind 4 data and when the marker's enabled word is 0.
    const auto* marker = reinterpret_cast<const RestrictionMarker*>(ExtraDataOfKind(item, 4));
    return marker != nullptr && marker->enabled != 0 ? marker : nullptr;
}

bool IsItemDisabled(const PageItem* item)
{
    // The disabled field is two bits wide, and either bit marks the item disabled.
    return item != nullptr && ((item->state >> kItemDisabledShift) & 0x3) != 0;
}

bool IsItemHidden(const PageItem* item)
{
    return item != nullptr && (item->state & kItemHiddenMask) != 0;
}

HWND ItemWindow(const PageItem* item)
{
    return item != nullptr ? static_cast<HWND>(item->window) : nullptr;
}

HWND PageWindow(const PageDesc* page)
{
    return page != nullptr ? static_cast<HWND>(page->window) : nullptr;
}

bool IsSameOption(const SettingItemDescriptor* descriptor, std::uint32_t a, std::uint32_t b)
{
    const std::uint32_t code = descriptor != nullptr ? TypeCode(descriptor->typeWord) : 0;
    // For example, under codes 2 and 5, 0x00010003 and 0x00020003 are the same option.
    if (code == 2 || code == 5) return (a & 0xFFFF) == (b & 0xFFFF);
    return a == b;
}

std::u16string ReadPrinterIniText(DriverContext* context, const WCHAR* key, int size)
{
    const WCHAR* name = GetPrinterSectionName(context);
    const WCHAR* file = GetSettingsIniPath(context);
    // When any piece is missing, the result is empty and nothing is read.
    if (name == nullptr || file == nullptr || key == nullptr || size <= 0) return {};
    std::u16string section = name;
    // The sanitising works on a copy, so the context's section name is left as it is.
    SanitizeIniSection(section.data());
    std::u16string text(static_cast<std::size_t>(size), u'\0');
    ReadIniString(section.c_str(), key, u"", text.data(), size, file);
    text.resize(std::u16string_view(text.c_str()).size());
    return text;
}

BOOL WritePrinterIniText(DriverContext* context, const WCHAR* key, const WCHAR* value)
{
    const WCHAR* name = GetPrinterSectionName(context);
    const WCHAR* file = GetSettingsIniPath(context);
    if (name == nullptr || file == nullptr || key == nullptr) return FALSE;
    std::u16string section = name;
    SanitizeIniSection(section.data());
    return WriteIniString(section.c_str(), key, value, file);
}

int FormatOptionText(const WCHAR* format, std::int32_t value, WCHAR* out, int size)
{
    // Writes nothing and returns 0 when there is no output buffer.
    if (out == nullptr || size <= 0) return 0;
    std::u16string text;
    const std::u16string_view source = format != nullptr ? std::u16string_view(format) : std::u16string_view();
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] != u'%') {
            text += source[i];
            continue;
        }
        // "%%" gives one '%'.
        if (i + 1 < source.size() && source[i + 1] == u'%') {
            text += u'%';
            ++i;
            continue;
        }
        const IntegerConversion conversion = ReadIntegerConversion(source, i + 1);
        // A '%' that starts no accepted conversion is copied, and the characters after it are then
        // copied as plain text, so "%s" comes out as "%s".
        if (conversion.length == 0) {
            text += u'%';
            continue;
        }
        // Unsigned and hexadecimal conversions show the value's 32 bits.
        const char letter = conversion.spec[std::char_traits<char>::length(conversion.spec) - 1];
        // Signed conversions sign-extend the value; the others go through uint32_t, so -1 with %x
        // prints ffffffff and not the 64-bit pattern.
        const long long argument = (letter == 'd' || letter == 'i')
                                       ? static_cast<long long>(value)
                                       : static_cast<long long>(static_cast<std::uint32_t>(value));
        // Width and precision have at most three digits each, so one conversion prints at most
        // about a thousand characters, which fits.
        char digits[1100] = {};
        std::snprintf(digits, sizeof(digits), conversion.spec, argument);
        for (const char* c = digits; *c != 0; ++c) text += static_cast<char16_t>(*c);
        // This leaves i on the conversion letter, and the loop's ++i steps past it.
        i += conversion.length;
    }
    // For example, size 4 with text "12345" writes "123" plus the terminator and returns 3.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    text.copy(out, length);
    out[length] = 0;
    return static_cast<int>(length);
}

}  // namespace vexl::ui
