// The device font a TrueType face prints as on the printer.
#include "graphics/font_substitution.h"

#include "common/core/font_records.h"
#include "common/core/items.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vexl {
namespace {

// A stored name holds at most this many characters before its terminator.
constexpr std::size_t kNameChars = kFontNameBytes / sizeof(WCHAR) - 1;

struct DeviceFonts {
    const DeviceFontRecord* records;
    std::uint32_t count;
};

DeviceFonts DeviceFontsOf(DriverContext* context, std::uint16_t countItem, std::uint16_t addressItem)
{
    const auto* records = static_cast<const DeviceFontRecord*>(GetItemHeapAddress(context, addressItem));
    const std::uint32_t count = GetHeapListCount(context, countItem, addressItem, sizeof(DeviceFontRecord));
    return {records, records != nullptr ? count : 0};
}

// Two names as a stored record compares them: up to the characters it holds.
bool SameFontName(const WCHAR* stored, const WCHAR* name)
{
    const std::u16string_view a(stored, std::char_traits<char16_t>::length(stored));
    const std::u16string_view b(name, std::char_traits<char16_t>::length(name));
    return !a.empty() && a.substr(0, kNameChars) == b.substr(0, kNameChars);
}

}  // namespace

const WCHAR* SubstituteDeviceFont(DriverContext* context, const WCHAR* family, const WCHAR* face)
{
    if (context == nullptr || context->store == nullptr || family == nullptr || face == nullptr) return nullptr;
    const WCHAR* names[] = {family, face};
    // The printer's own device fonts, then its option fonts; the first of
    // them is every unlisted face's.
    const DeviceFonts lists[] = {DeviceFontsOf(context, rdmDeviceFontNum, rdmDeviceFont),
                                 DeviceFontsOf(context, rdmOptionFontNum, rdmOptionFont)};
    const WCHAR* first = nullptr;
    for (const DeviceFonts& list : lists) {
        for (std::uint32_t i = 0; i < list.count; ++i) {
            if (first == nullptr) first = list.records[i].name;
            for (const WCHAR* name : names)
                if (SameFontName(list.records[i].name, name)) return nullptr;
        }
    }
    if (first == nullptr || first[0] == 0) return nullptr;
    const auto* pairs = static_cast<const FontSubstPair*>(GetItemHeapAddress(context, rdmFontTable));
    const std::uint32_t count =
        pairs != nullptr ? GetHeapListCount(context, rdmFontTableNum, rdmFontTable, sizeof(FontSubstPair)) : 0;
    for (const WCHAR* name : names)
        for (std::uint32_t i = 0; i < count; ++i)
            if (SameFontName(pairs[i].trueTypeFace, name) && pairs[i].deviceFont[0] != 0) return pairs[i].deviceFont;
    return first;
}

}  // namespace vexl
