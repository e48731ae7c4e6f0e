// Where an item's value lives inside a store block and how its number is
// read there: the one decode of a descriptor that every typed read uses, and
// that a reader may keep to read the same item again with one word load.
#pragma once

#include "common/core/le.h"
#include "common/core/modeldb.h"
#include "common/core/store_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vexl {

// The place of an item in a store: the first byte of its field and, for a
// number, the 32-bit little-endian word that holds it with the shift and
// mask that take the number out of that word. A number is read from the word
// at its field; a field in the last three bytes of the store is read from the
// store's last word, shifted further. signBit is the top bit of a signed
// number narrower than 32 bits (0 otherwise); mask is 0 for an item that
// holds no number (text and raw items read as 0).
struct ItemPlace {
    std::uint32_t start;
    std::uint32_t wordStart;
    std::uint32_t mask;
    std::uint32_t signBit;
    std::uint8_t shift;
};

namespace item_place_detail {

// How the number of a type code sits in the word at its field.
struct NumberShape {
    std::uint8_t width;  // the bytes the number occupies (a bit item: up to the byte of its bit)
    std::uint8_t shift;  // the number's first bit
    std::uint32_t mask;
    std::uint32_t signBit;
};

constexpr NumberShape ShapeOfNumber(std::uint8_t width, std::uint8_t bits, std::uint8_t shift, bool isSigned)
{
    const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return {width, shift, mask, isSigned ? 1u << (bits - 1) : 0};
}

// Text and raw items have no number: width 0, mask 0. A signed 32-bit number
// needs no widening, so it keeps no sign bit.
constexpr std::array<NumberShape, kTypeCodeMask + 1> kNumberShapes = [] {
    std::array<NumberShape, kTypeCodeMask + 1> shapes{};
    shapes[kValueInt8] = ShapeOfNumber(1, 8, 0, true);
    shapes[kValueUInt8] = ShapeOfNumber(1, 8, 0, false);
    shapes[kValueInt16] = ShapeOfNumber(2, 16, 0, true);
    shapes[kValueUInt16] = ShapeOfNumber(2, 16, 0, false);
    shapes[kValueInt32] = ShapeOfNumber(4, 32, 0, false);
    shapes[kValueUInt32] = ShapeOfNumber(4, 32, 0, false);
    for (std::uint32_t code = kValueBit0; code <= kValueBitLast; ++code) {
        const std::uint32_t bit = code - kValueBit0;
        shapes[code] = ShapeOfNumber(static_cast<std::uint8_t>(bit / 8 + 1), 1, static_cast<std::uint8_t>(bit), false);
    }
    return shapes;
}();

}  // namespace item_place_detail

// The bytes the number of a type code occupies; 0 for text and raw items.
constexpr std::uint32_t ItemNumberWidth(std::uint32_t code)
{
    return code <= kTypeCodeMask ? item_place_detail::kNumberShapes[code].width : 0;
}

// The item's place in a store of the layout; false for no descriptor, area 0,
// or a field that would not lie wholly inside the store.
inline bool FindItemPlace(const SettingItemDescriptor* item, const StoreLayout& layout, ItemPlace* place)
{
    static_assert(kNtStoreLayout.size >= 4 && k9xStoreLayout.size >= 4);
    if (item == nullptr) return false;
    const std::uint32_t area = ItemArea(*item);
    if (area == kAreaNone) return false;
    const item_place_detail::NumberShape& shape = item_place_detail::kNumberShapes[ItemTypeCode(*item)];
    const std::uint32_t start = layout.areaBase[area] + item->offset;
    if (start + std::max<std::uint32_t>(ItemLength(*item), shape.width) > layout.size) return false;
    const std::uint32_t wordStart = std::min(start, layout.size - 4);
    place->start = start;
    place->wordStart = wordStart;
    place->mask = shape.mask;
    place->signBit = shape.signBit;
    place->shift = static_cast<std::uint8_t>(8 * (start - wordStart) + shape.shift);
    return true;
}

// The number of a place out of the word at its wordStart. Flipping the sign
// bit and taking it away again widens a signed number (and leaves an
// unsigned one, whose signBit is 0, as it is).
constexpr std::uint32_t DecodeItemNumber(std::uint32_t word, const ItemPlace& place)
{
    const std::uint32_t value = (word >> place.shift) & place.mask;
    return (value ^ place.signBit) - place.signBit;
}

// The number at the place in a store block of the layout the place was found for.
inline std::uint32_t ReadItemAtPlace(const std::uint8_t* store, const ItemPlace& place)
{
    return DecodeItemNumber(ReadLe32(store + place.wordStart), place);
}

}  // namespace vexl
