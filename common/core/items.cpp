// Typed item access, value maps, text items and change marks.
#include "common/core/items.h"

#include "common/core/item_place.h"
#include "common/core/le.h"
#include "common/core/store.h"
#include "common/core/store_layout.h"
#include "common/core/textconv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace vexl {
namespace {

// Value-initialized, so every function pointer is null until SetItemServices installs one; each
// use in this file checks its pointer before calling it.
ItemServices g_services{};

// The dmOrientation value that selects the landscape value map for rdmNUPType and rdmDuplexType.
constexpr std::uint32_t kLandscape = 2;
constexpr std::uint16_t kHeapListItemsList = 2;  // numbered list of the font-list count and address items
// The rdmScaleType value under which a write of rdmScaleH is also made to rdmScaleV.
constexpr std::uint32_t kScaleTypeCoupled = 1;
// Handed back by GetItemString for an item that is neither ANSI nor wide text.
constexpr WCHAR kWrongText[] = u"wrong";
// Heap-address items are recognised by a length equal to sizeof(void*), so the stored field and
// the native pointer must both be 8 bytes.
static_assert(sizeof(void*) == 8, "heap-address items keep an 8-byte native pointer");

bool IsBitCode(std::uint32_t code)
{
    return code >= kValueBit0 && code <= kValueBitLast;
}
// Numeric means the contiguous integer codes from kValueInt8 to kValueUInt32 plus every bit code.
// These items take a number and refuse bytes.
bool IsNumericCode(std::uint32_t code)
{
    return (code >= kValueInt8 && code <= kValueUInt32) || IsBitCode(code);
}
bool IsAnsiCode(std::uint32_t code)
{
    return code == kValueAnsiText || code == kValueAnsiText2;
}
bool IsWideCode(std::uint32_t code)
{
    return code == kValueWideText || code == kValueWideText2;
}

// The item's bytes inside a store block, or NULL: an item that would not lie
// wholly inside the block has no address.
inline std::uint8_t* AddressIn(std::uint8_t* store, const SettingItemDescriptor* item)
{
    ItemPlace place;
    // The place is computed against the layout from GetStoreLayout, so the block must be laid out
    // that way. Only start is used here; wordStart and the shift serve number reads.
    if (store == nullptr || !FindItemPlace(item, GetStoreLayout(), &place)) return nullptr;
    return store + place.start;
}

// The number of the item inside a store block; 0 without a place.
inline std::uint32_t ReadNumberIn(const std::uint8_t* store, const SettingItemDescriptor* item)
{
    ItemPlace place;
    // For example, an Int8 item at byte 10 of a 100-byte store gets wordStart 10, shift 0, mask
    // 0xFF and signBit 0x80. The byte 0xFE becomes (0xFE ^ 0x80) - 0x80 = 0xFFFFFFFE, which is -2.
    if (store == nullptr || !FindItemPlace(item, GetStoreLayout(), &place)) return 0;
    return ReadItemAtPlace(store, place);
}

const std::uint8_t* CurrentStoreOf(DriverContext* context)
{
    // A null context or a missing store gives NULL, which AddressIn turns into no address and
    // ReadNumberIn turns into 0.
    return context && context->store ? context->store->bytes : nullptr;
}

std::uint8_t* SavedStoreOf(DriverContext* context)
{
    // The saved and default copies live in the work area. Without one, reads of them give 0 and
    // writes to them do nothing.
    return context && context->workArea ? context->workArea->savedStore : nullptr;
}

std::uint8_t* DefaultStoreOf(DriverContext* context)
{
    return context && context->workArea ? context->workArea->defaultStore : nullptr;
}

// A bit item names bit (code - 16) of the little-endian word at its offset:
// bit b of byte b / 8.
struct BitPlace {
    std::uint8_t* byte;
    std::uint8_t mask;
};

BitPlace PlaceOfBit(std::uint8_t* address, std::uint32_t code)
{
    // For example, code kValueBit0 + 11 names bit 11, which is byte address + 1 with mask 1 << 3 =
    // 0x08.
    std::uint32_t bit = code - kValueBit0;
    return {address + bit / 8, static_cast<std::uint8_t>(1u << (bit % 8))};
}

void EncodeValue(std::uint8_t* address, const SettingItemDescriptor& item, std::uint32_t value)
{
    std::uint32_t code = ItemTypeCode(item);
    // A bit item changes only its own bit and leaves its sibling bits in the byte as they are. Any
    // nonzero value sets the bit.
    if (IsBitCode(code)) {
        BitPlace place = PlaceOfBit(address, code);
        *place.byte = value ? (*place.byte | place.mask) : (*place.byte & ~place.mask);
        return;
    }
    // Narrow writes keep only the low bytes: 0x1FF into an 8-bit item stores 0xFF, and -1
    // (0xFFFFFFFF) into an Int16 stores 0xFFFF.
    switch (code) {
    case kValueInt8:
    case kValueUInt8:
        address[0] = static_cast<std::uint8_t>(value);
        break;
    case kValueInt16:
    case kValueUInt16:
        WriteLe16(address, static_cast<std::uint16_t>(value));
        break;
    case kValueInt32:
    case kValueUInt32:
        WriteLe32(address, value);
        break;
    default:
        break;  // text and raw items take no number
    }
}

// Copies at most the field's length and zero-fills the rest. Numeric and bit
// items are left alone: zeroing a bit item's word would clear its siblings.
bool EncodeBytes(std::uint8_t* address, const SettingItemDescriptor& item, const void* data, std::size_t bytes)
{
    // Returning false lets callers skip the change mark and events when a number-holding item is
    // handed bytes.
    if (IsNumericCode(ItemTypeCode(item))) return false;
    std::size_t length = ItemLength(item);
    // Null data copies nothing, so the whole field is zeroed. Oversized data is cut: 10 bytes into
    // a 6-byte field copies 6. Because take never exceeds length, the fill size cannot wrap.
    std::size_t take = data ? (bytes < length ? bytes : length) : 0;
    if (take) std::memcpy(address, data, take);
    std::memset(address + take, 0, length - take);
    return true;
}

void MarkWritten(DriverContext* context, SettingItemDescriptor* item)
{
    // The change-mark bits are cleared and the lowest is set, and the other state bits are kept.
    // Callers reach this only after GetItemAddress gave an address, which requires a non-null
    // context.
    item->stateBits = static_cast<std::uint16_t>((item->stateBits & ~kItemChangeMarkMask) | 1);
    // Besides the item's own mark, the whole store is flagged as modified.
    if (context->workArea) context->workArea->settingsModified = 1;
}

void RaiseItemEvents(DriverContext* context, const SettingItemDescriptor* item)
{
    // Only the item's bits inside kUiFlagsItemEventMask are raised. The zero check matters because
    // RaiseUiFlags(0) would clear the whole word.
    std::uint32_t events = item->eventMask & kUiFlagsItemEventMask;
    if (events) RaiseUiFlags(context, events);
}

// The row of a stored value in a value map, or NULL.
const ValueMapEntry* FindRowIn(const ValueMapEntry* list, std::uint32_t stored)
{
    if (list == nullptr) return nullptr;
    // The list ends at a row whose optionId is 0. Rows marked kNoOption are skipped, so a stored
    // value mapped to no option counts as unmapped. When stored values repeat, the first row wins.
    for (; list->optionId != 0; ++list) {
        if (list->storedValue == stored && list->optionId != kNoOption) return list;
    }
    return nullptr;
}

void* ReadAddressField(const std::uint8_t* field)
{
    // memcpy reads the pointer without requiring the field to be pointer-aligned. A null field,
    // meaning the item has no address, reads as NULL.
    void* address = nullptr;
    if (field) std::memcpy(&address, field, sizeof(address));
    return address;
}

void WriteAddressField(std::uint8_t* field, void* address)
{
    if (field) std::memcpy(field, &address, sizeof(address));
}

bool IsHeapAddressItem(const SettingItemDescriptor* item)
{
    // All three tests must pass: raw type, a length of exactly one pointer, and membership in
    // kHeapAddressItems. Any other descriptor is never read or written as a pointer.
    if (item == nullptr || ItemTypeCode(*item) != kValueRaw || ItemLength(*item) != sizeof(void*)) return false;
    for (std::uint16_t id : kHeapAddressItems) {
        if (item->id == id) return true;
    }
    return false;
}

}  // namespace

const ItemServices& GetItemServices()
{
    return g_services;
}
void SetItemServices(const ItemServices& services)
{
    // The whole struct is replaced, so any service left unset in the argument becomes null.
    g_services = services;
}

// ---- addresses -------------------------------------------------------------------

std::uint8_t* GetItemAddress(DriverContext* context, const SettingItemDescriptor* item)
{
    // This is the same lookup as CurrentStoreOf but keeps the pointer mutable for writers.
    return AddressIn(context && context->store ? context->store->bytes : nullptr, item);
}

std::uint8_t* GetSavedItemAddress(DriverContext* context, const SettingItemDescriptor* item)
{
    return AddressIn(SavedStoreOf(context), item);
}

std::uint8_t* GetDefaultItemAddress(DriverContext* context, const SettingItemDescriptor* item)
{
    return AddressIn(DefaultStoreOf(context), item);
}

// ---- reads -------------------------------------------------------------------------

std::uint32_t ReadItemValue(DriverContext* context, const SettingItemDescriptor* item)
{
    return ReadNumberIn(CurrentStoreOf(context), item);
}

const std::uint8_t* GetItemAddressInStore(const std::uint8_t* store, const SettingItemDescriptor* item)
{
    // The cast only lets the shared AddressIn be reused; the result goes back to the caller as
    // const.
    return AddressIn(const_cast<std::uint8_t*>(store), item);
}

std::uint32_t ReadItemValueInStore(const std::uint8_t* store, const SettingItemDescriptor* item)
{
    return ReadNumberIn(store, item);
}

std::uint32_t ReadSavedItemValue(DriverContext* context, const SettingItemDescriptor* item)
{
    return ReadNumberIn(SavedStoreOf(context), item);
}

std::uint32_t ReadDefaultItemValue(DriverContext* context, const SettingItemDescriptor* item)
{
    return ReadNumberIn(DefaultStoreOf(context), item);
}

std::uint32_t GetItemValue(DriverContext* context, std::uint16_t id, SettingItemDescriptor** out)
{
    // An unknown id or a null context gives a null descriptor, which reads as 0. *out is set to
    // that null, so a caller can tell a missing item from a stored 0.
    SettingItemDescriptor* item = context ? FindItem(context, id) : nullptr;
    if (out) *out = item;
    return ReadItemValue(context, item);
}

std::uint32_t GetSavedItemValue(DriverContext* context, std::uint16_t id, SettingItemDescriptor** out)
{
    SettingItemDescriptor* item = context ? FindItem(context, id) : nullptr;
    if (out) *out = item;
    return ReadSavedItemValue(context, item);
}

std::uint32_t GetDefaultItemValue(DriverContext* context, std::uint16_t id, SettingItemDescriptor** out)
{
    SettingItemDescriptor* item = context ? FindItem(context, id) : nullptr;
    if (out) *out = item;
    return ReadDefaultItemValue(context, item);
}

// ---- value maps --------------------------------------------------------------------------

// The second list applies to rdmNUPType and rdmDuplexType in landscape, and to
// rdmPunchType and rdmStapleType while finishing positions are read in
// landscape terms; it follows the terminator of the first.
ItemValueMaps GetItemValueMaps(const SettingItemDescriptor* item)
{
    // If the item has no side data or no map, both lists are NULL.
    if (item == nullptr || item->side == nullptr || item->side->valueMap == nullptr) return {};
    const ValueMapEntry* first = item->side->valueMap;
    if (item->id != rdmNUPType && item->id != rdmDuplexType && item->id != rdmPunchType && item->id != rdmStapleType)
        return {first, nullptr};
    // The landscape list starts one past the portrait terminator. For example, with portrait rows
    // at [0..2] and the terminator at [3], landscape rows begin at [4].
    const ValueMapEntry* second = first;
    while (second->optionId != 0) ++second;
    return {first, second + 1};
}

const ValueMapEntry* SelectItemValueMap(DriverContext* context, const SettingItemDescriptor* item)
{
    const ItemValueMaps maps = GetItemValueMaps(item);
    if (maps.landscape == nullptr) return maps.portrait;
    // N-up and duplex follow dmOrientation == 2. Punch and staple ask the finishing service and
    // fall back to portrait when it is unset.
    const bool landscape = item->id == rdmNUPType || item->id == rdmDuplexType
                               ? GetItemValue(context, dmOrientation) == kLandscape
                               : g_services.isFinishingLandscape && g_services.isFinishingLandscape(context);
    return landscape ? maps.landscape : maps.portrait;
}

std::uint32_t OptionInValueMap(const ValueMapEntry* list, std::uint32_t stored)
{
    const ValueMapEntry* row = FindRowIn(list, stored);
    // A stored value the map does not know passes through unchanged as its own option.
    return row ? row->optionId : stored;
}

std::uint32_t OptionFromStoredValue(DriverContext* context, const SettingItemDescriptor* item, std::uint32_t stored)
{
    return OptionInValueMap(SelectItemValueMap(context, item), stored);
}

std::uint32_t StoredValueFromOption(DriverContext* context, const SettingItemDescriptor* item, std::uint32_t option)
{
    const ValueMapEntry* list = SelectItemValueMap(context, item);
    if (list == nullptr) return option;
    // The option is cut to 16 bits before comparing, so 0x10005 matches a row whose optionId is 5.
    // If no row matches, the option itself is stored.
    for (; list->optionId != 0; ++list) {
        if (list->optionId == static_cast<std::uint16_t>(option)) return list->storedValue;
    }
    return option;
}

BOOL HasOptionForValue(DriverContext* context, const SettingItemDescriptor* item, std::uint32_t stored)
{
    // This is true only for a row that FindRowIn accepts, so a row marked kNoOption answers false.
    return FindRowIn(SelectItemValueMap(context, item), stored) ? 1 : 0;
}

std::uint32_t ReadItemOption(DriverContext* context, const SettingItemDescriptor* item)
{
    // The read comes first. A null item reads 0, and the early return below then hands back that
    // 0.
    const std::uint32_t stored = ReadNumberIn(CurrentStoreOf(context), item);
    // Most items have no value map: their option is the stored value.
    if (item == nullptr || item->side == nullptr || item->side->valueMap == nullptr) return stored;
    return OptionInValueMap(SelectItemValueMap(context, item), stored);
}

std::uint32_t GetItemOption(DriverContext* context, std::uint16_t id, SettingItemDescriptor** out)
{
    SettingItemDescriptor* item = context ? FindItem(context, id) : nullptr;
    if (out) *out = item;
    return ReadItemOption(context, item);
}

// ---- writes into the current store ---------------------------------------------------------

void StoreItemValue(DriverContext* context, const SettingItemDescriptor* item, std::uint32_t value)
{
    // Writes the value only: no change mark, no settingsModified, no scale coupling and no events.
    if (std::uint8_t* address = GetItemAddress(context, item)) EncodeValue(address, *item, value);
}

void WriteItemValue(DriverContext* context, SettingItemDescriptor* item, std::uint32_t value)
{
    std::uint8_t* address = GetItemAddress(context, item);
    if (address == nullptr) return;
    EncodeValue(address, *item, value);
    // The item is marked even when the new value equals the old one.
    MarkWritten(context, item);
    // With coupled scaling, SetItemValue writes rdmScaleV through this same path, so V gets its
    // own mark and events before H's events are raised. Writing V does not loop back to H.
    if (item->id == rdmScaleH && GetItemValue(context, rdmScaleType) == kScaleTypeCoupled) {
        SetItemValue(context, rdmScaleV, value);
    }
    RaiseItemEvents(context, item);
}

void SetItemValue(DriverContext* context, std::uint16_t id, std::uint32_t value)
{
    if (context) WriteItemValue(context, FindItem(context, id), value);
}

void WriteItemBytes(DriverContext* context, SettingItemDescriptor* item, const void* data, std::size_t bytes)
{
    std::uint8_t* address = GetItemAddress(context, item);
    // For numeric and bit items EncodeBytes refuses, so nothing is marked and no events are
    // raised.
    if (address == nullptr || !EncodeBytes(address, *item, data, bytes)) return;
    MarkWritten(context, item);
    RaiseItemEvents(context, item);
}

void SetItemBytes(DriverContext* context, std::uint16_t id, const void* data, std::size_t bytes)
{
    if (context) WriteItemBytes(context, FindItem(context, id), data, bytes);
}

void WriteItemOption(DriverContext* context, SettingItemDescriptor* item, std::uint32_t option)
{
    // The option is turned into a stored value through the map for the present orientation, then
    // written in full with all side effects.
    WriteItemValue(context, item, StoredValueFromOption(context, item, option));
}

void SetItemOption(DriverContext* context, std::uint16_t id, std::uint32_t option)
{
    if (context) WriteItemOption(context, FindItem(context, id), option);
}

// ---- writes into the saved copy --------------------------------------------------------------

void WriteSavedItemValue(DriverContext* context, const SettingItemDescriptor* item, std::uint32_t value)
{
    // Unlike WriteItemValue, this sets no mark, does not flag the store, skips the coupling and
    // raises no events.
    if (std::uint8_t* address = GetSavedItemAddress(context, item)) EncodeValue(address, *item, value);
}

void SetSavedItemValue(DriverContext* context, std::uint16_t id, std::uint32_t value)
{
    if (context) WriteSavedItemValue(context, FindItem(context, id), value);
}

void WriteSavedItemBytes(DriverContext* context, const SettingItemDescriptor* item, const void* data, std::size_t bytes)
{
    if (std::uint8_t* address = GetSavedItemAddress(context, item)) EncodeBytes(address, *item, data, bytes);
}

void ResetItemToModelDefault(DriverContext* context, SettingItemDescriptor* item)
{
    if (context == nullptr || item == nullptr) return;
    // Without the service the option is 0, and it then goes through the value map like any other
    // option.
    std::uint32_t option = g_services.getUiDefaultValue ? g_services.getUiDefaultValue(item->id, context) : 0;
    WriteItemOption(context, item, option);
}

void SetItemModelValue(DriverContext* context, std::uint16_t id, std::uint32_t value)
{
    SettingItemDescriptor* item = context ? FindItem(context, id) : nullptr;
    // Unknown ids and heap-list count and address items are left unchanged.
    if (item == nullptr || IsHeapListItem(id)) return;
    std::uint32_t code = ItemTypeCode(*item);
    // For numeric and bit items the value is taken as an option id and mapped to a stored value.
    if (IsNumericCode(code)) {
        WriteItemOption(context, item, value);
        return;
    }
    if (!IsAnsiCode(code) && !IsWideCode(code)) return;
    ContextWorkArea* work = context->workArea;
    if (work == nullptr) return;
    constexpr int kScratchChars = static_cast<int>(sizeof(work->scratchText) / sizeof(WCHAR));
    // The scratch buffer is zeroed first so an unset service or an empty string leaves empty text,
    // which clears the field. The last character is then forced to 0 in case the service filled
    // the buffer.
    std::memset(work->scratchText, 0, sizeof(work->scratchText));
    if (g_services.loadUiString) g_services.loadUiString(context, value, work->scratchText, kScratchChars);
    work->scratchText[kScratchChars - 1] = 0;
    SetItemString(context, item, work->scratchText);
}

// ---- text --------------------------------------------------------------------------------------

std::uint8_t* GetItemString(DriverContext* context, const SettingItemDescriptor* item, WCHAR* out, std::size_t outChars)
{
    // outChars 0 is refused because there would be no room for the terminator.
    if (context == nullptr || item == nullptr || out == nullptr || outChars == 0) return nullptr;
    std::uint8_t* address = GetItemAddress(context, item);
    if (address == nullptr) return nullptr;
    std::uint32_t code = ItemTypeCode(*item);
    std::size_t length = ItemLength(*item);
    if (IsAnsiCode(code)) {
        // The field may be full: take it only up to its length, terminated.
        const char* field = reinterpret_cast<const char*>(address);
        // strnlen stops at the field's length, so a full field with no terminator is still read
        // within bounds.
        std::string text(field, strnlen(field, length));
        // Capacity is the smaller of outChars and the text length + 1. For "abc" with outChars 2,
        // out[1] is forced to 0, so at most one character survives.
        std::size_t capacity = outChars < text.size() + 1 ? outChars : text.size() + 1;
        AnsiToWide(out, text.c_str(), static_cast<int>(capacity));
        out[capacity - 1] = 0;
        return address;
    }
    std::size_t copied = 0;
    if (IsWideCode(code)) {
        // The copy stops at the field's character count, at one short of outChars, or at a 0 unit.
        // A 10-byte field holds 5 units, and outChars 3 copies at most 2.
        std::size_t fieldChars = length / 2;
        for (; copied < fieldChars && copied + 1 < outChars; ++copied) {
            WCHAR ch;
            std::memcpy(&ch, address + 2 * copied, sizeof(ch));
            if (ch == 0) break;
            out[copied] = ch;
        }
    } else {
        // An item that is not text gets "wrong", cut to fit out.
        for (; kWrongText[copied] != 0 && copied + 1 < outChars; ++copied) out[copied] = kWrongText[copied];
    }
    out[copied] = 0;
    return address;
}

std::uint8_t* SetItemString(DriverContext* context, SettingItemDescriptor* item, const WCHAR* text)
{
    if (context == nullptr || item == nullptr || text == nullptr) return nullptr;
    std::uint8_t* address = GetItemAddress(context, item);
    if (address == nullptr) return nullptr;
    std::uint32_t code = ItemTypeCode(*item);
    // A numeric item is written 0 and the text is ignored.
    if (IsNumericCode(code)) {
        WriteItemValue(context, item, 0);
        return address;
    }
    // The field is zero-filled first, with mark and events, so the copies below need not write a
    // terminator or clear the tail.
    WriteItemBytes(context, item, nullptr, 0);
    std::size_t length = ItemLength(*item);
    if (IsAnsiCode(code)) {
        WideToAnsi(reinterpret_cast<char*>(address), text, static_cast<int>(length));
    } else if (IsWideCode(code)) {
        std::size_t fieldChars = length / 2;
        // The bound i + 1 < fieldChars keeps the last unit as the 0 from the fill: a 5-unit field
        // holds at most 4 characters.
        for (std::size_t i = 0; i + 1 < fieldChars && text[i] != 0; ++i) {
            std::memcpy(address + 2 * i, &text[i], sizeof(WCHAR));
        }
    }
    return address;
}

// ---- heap-address items -----------------------------------------------------------------------------

BOOL IsHeapListItem(std::uint16_t id)
{
    return IsValueInNumberedList(kHeapListItemsList, id);
}

std::uint32_t GetHeapListCount(DriverContext* context, std::uint16_t countItem, std::uint16_t addressItem,
                               std::uint32_t recordSize)
{
    void* block = GetItemHeapAddress(context, addressItem);
    if (block == nullptr || recordSize == 0) return 0;
    // Room is the block's heap size divided by the record size. A 100-byte block with 24-byte
    // records gives room 4, so a count item of 7 answers 4.
    const std::uint64_t room = GlobalSize(block) / recordSize;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(GetItemValue(context, countItem), room));
}

void* GetItemHeapAddress(DriverContext* context, std::uint16_t id)
{
    SettingItemDescriptor* item = context ? FindItem(context, id) : nullptr;
    // A descriptor that fails IsHeapAddressItem, or an item without an address, gives NULL.
    return IsHeapAddressItem(item) ? ReadAddressField(GetItemAddress(context, item)) : nullptr;
}

void SetItemHeapAddress(DriverContext* context, std::uint16_t id, void* address)
{
    SettingItemDescriptor* item = context ? FindItem(context, id) : nullptr;
    if (IsHeapAddressItem(item)) WriteAddressField(GetItemAddress(context, item), address);
}

void* GetSavedItemHeapAddress(DriverContext* context, std::uint16_t id)
{
    SettingItemDescriptor* item = context ? FindItem(context, id) : nullptr;
    return IsHeapAddressItem(item) ? ReadAddressField(GetSavedItemAddress(context, item)) : nullptr;
}

void SetSavedItemHeapAddress(DriverContext* context, std::uint16_t id, void* address)
{
    SettingItemDescriptor* item = context ? FindItem(context, id) : nullptr;
    if (IsHeapAddressItem(item)) WriteAddressField(GetSavedItemAddress(context, item), address);
}

void ClearHeapAddressItems(DriverContext* context, std::uint8_t* storeImage)
{
    for (std::uint16_t id : kHeapAddressItems) {
        SettingItemDescriptor* item = FindItem(context, id);
        // This writes into the image that was passed in, not the context's store, and places the
        // fields with the current layout.
        if (IsHeapAddressItem(item)) WriteAddressField(AddressIn(storeImage, item), nullptr);
    }
}

// ---- work-area words -----------------------------------------------------------------------------------

void SetSettingsFileError(DriverContext* context, int result)
{
    // Stored as an unsigned word and cast back in GetSettingsFileError, so negative results
    // round-trip. Without a work area the getter answers 0.
    if (context && context->workArea) context->workArea->settingsFileResult = static_cast<std::uint32_t>(result);
}

int GetSettingsFileError(DriverContext* context)
{
    return context && context->workArea ? static_cast<int>(context->workArea->settingsFileResult) : 0;
}

void RaiseUiFlags(DriverContext* context, std::uint32_t flags)
{
    if (context == nullptr || context->workArea == nullptr) return;
    std::uint32_t& word = context->workArea->UiFlags;
    // Raising 0 clears every bit of the word rather than doing nothing.
    if (flags == 0) {
        word = 0;
        return;
    }
    // Bits 0-15 hold one control id: a new one replaces the old.
    if (flags & kUiFlagsControlIdMask) word &= ~kUiFlagsControlIdMask;
    // Other bits accumulate. For example, word 0x00010005 raised with 0x00000007 becomes
    // 0x00010007, because the old control id 5 is replaced by 7 and bit 16 is kept.
    word |= flags;
}

std::uint32_t GetUiFlags(DriverContext* context)
{
    return context && context->workArea ? context->workArea->UiFlags : 0;
}

void ClearUiFlags(DriverContext* context, std::uint32_t mask)
{
    if (context == nullptr || context->workArea == nullptr) return;
    ContextWorkArea* work = context->workArea;
    work->UiFlags &= ~mask;
    // The comparison is numeric, so only masks with a bit at 0x10000000 or above also clear the
    // snapshots. A mask of 0x00010000 clears only the live word.
    if (mask >= kUiFlagsClearSnapshotsFrom) {
        for (std::uint32_t& copy : work->uiFlagsSnapshots) copy &= ~mask;
    }
}

}  // namespace vexl
