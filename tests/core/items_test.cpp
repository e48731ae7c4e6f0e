// Typed item access: value types with sentinels around each field, value
// maps, text items, change marks and UiFlags.
#include "common/core/items.h"

#include "common/core/appservices.h"
#include "common/core/le.h"
#include "common/core/store_layout.h"
#include "common/wiring.h"
#include "support/model_context.h"
#include "support/scoped_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vexl {
namespace {

using test::ModelContextTest;

// Every byte of the store is set to this value before a write, so a byte that the write touches
// outside its field shows up as a difference from the copy.
constexpr std::uint8_t kSentinel = 0x5A;

// Each test checks a write against a snapshot of the store: FillStore sets and copies the store,
// the access under test runs, and ExpectUnchangedOutside compares every byte outside the item's
// field with that copy.
class ItemAccessTest : public ModelContextTest {
protected:
    // Fills the store with the sentinel and remembers it.
    void FillStore(std::uint8_t byte = kSentinel)
    {
        // The copy is taken after the fill, so it is the state the comparison expects; a case that
        // skips FillStore compares against the previous case's snapshot.
        std::memset(ctx_.bytes(), byte, kSettingsStoreSize);
        before_.assign(ctx_.bytes(), ctx_.bytes() + kSettingsStoreSize);
    }
    // The store bytes outside [from, from + count) are as they were.
    void ExpectUnchangedOutside(std::size_t from, std::size_t count, const char* what)
    {
        // A count of 0 leaves no byte excluded, so the whole store is checked. The walk stops at
        // the first changed byte, and a stray write therefore gives one failure, not one per byte.
        for (std::size_t b = 0; b < kSettingsStoreSize; ++b) {
            if (b >= from && b < from + count) continue;
            if (ctx_.bytes()[b] != before_[b]) {
                ADD_FAILURE() << what << ": byte " << b << " changed";
                return;
            }
        }
    }
    // This relies on GetItemAddress pointing into ctx_.bytes(); the difference is the field's byte
    // offset in the store.
    std::size_t StoreOffset(std::uint16_t id)
    {
        return static_cast<std::size_t>(GetItemAddress(context(), ctx_.item(id)) - ctx_.bytes());
    }
    std::vector<std::uint8_t> before_;
};

TEST_F(ItemAccessTest, NumericTypesReadAndWriteOnlyTheirField)
{
    // The written values are wider than the fields, so readBack shows how each type narrows and
    // widens: Int8 0xFF reads back sign-extended as 0xFFFFFFFF, UInt8 0x1FF keeps its low byte
    // 255, and UInt16 0x1FFFF keeps 0xFFFF.
    struct Case {
        std::uint16_t id;
        std::uint32_t code;
        std::uint32_t written;
        std::uint32_t readBack;
    } cases[] = {
        {rdmBrightness, kValueInt8, 0xFF, 0xFFFFFFFF},        {rdmMachineID, kValueUInt8, 0x1FF, 255},
        {rdmMarginOdd, kValueInt16, 0xFFFF, 0xFFFFFFFF},      {rdmScaleH, kValueUInt16, 0x1FFFF, 0xFFFF},
        {rdmMediaType, kValueUInt32, 0xDEADBEEF, 0xDEADBEEF},
    };
    // The store is refilled for each case so that only this case's write can change it.
    for (const Case& c : cases) {
        FillStore();
        SettingItemDescriptor* item = ctx_.item(c.id);
        ASSERT_EQ(ItemTypeCode(*item), c.code) << c.id;
        SetItemValue(context(), c.id, c.written);
        EXPECT_EQ(GetItemValue(context(), c.id), c.readBack) << c.id;
        ExpectUnchangedOutside(StoreOffset(c.id), ItemLength(*item), "numeric");
    }
}

TEST_F(ItemAccessTest, BitItemTouchesOnlyItsBit)
{
    // rdmFuncSelectBack is bit 3 of the second byte: bit 11 of its word.
    SettingItemDescriptor* back = ctx_.item(rdmFuncSelectBack);
    // Type code 27 is what this item reports; the asserts below follow from its bit lying in a
    // 32-bit word shared with other bit items.
    ASSERT_EQ(ItemTypeCode(*back), 27u);
    std::size_t at = StoreOffset(rdmFuncSelectBack);

    FillStore(0);
    // Written little-endian, 1 << 11 lands as bit 3 of the byte at at + 1. The neighbouring
    // rdmFuncSelectMark reads 0, so the read picks out only this item's bit.
    WriteLe32(ctx_.bytes() + at, 1u << 11);
    EXPECT_EQ(GetItemValue(context(), rdmFuncSelectBack), 1u);
    EXPECT_EQ(GetItemValue(context(), rdmFuncSelectMark), 0u);

    // Clearing the bit in an all-ones store must leave the other 31 bits of the shared word set,
    // so the word reads ~(1 << 11).
    FillStore(0xFF);
    SetItemValue(context(), rdmFuncSelectBack, 0);
    EXPECT_EQ(ReadLe32(ctx_.bytes() + at), ~(1u << 11));
    // Only the four bytes of the shared word may differ from the snapshot.
    ExpectUnchangedOutside(at, 4, "bit");
    SetItemValue(context(), rdmFuncSelectBack, 7);  // any non-zero sets it
    EXPECT_EQ(ReadLe32(ctx_.bytes() + at), 0xFFFFFFFFu);
}

// A number in the last bytes of the store is read whole, and no read reaches
// past the store's end: a field that would not fit there has no address.
TEST(ItemPlaces, NumbersAtTheEndOfTheStoreReadWhole)
{
    // No context is used here: the fields are read from a plain buffer of the layout's size.
    const StoreLayout& layout = GetStoreLayout();
    std::vector<std::uint8_t> store(layout.size, 0);
    // The store ends with the bytes 11 82 7F F0. Read little-endian, a UInt32 four bytes from the
    // end is 0xF07F8211. An Int16 two from the end is 0xF07F, which is negative and reads
    // 0xFFFFF07F. Bit 9 of the word 82 7F (0x7F82) is 1.
    const std::uint8_t last[] = {0x11, 0x82, 0x7F, 0xF0};
    std::memcpy(store.data() + layout.size - 4, last, 4);
    struct Case {
        std::uint32_t code;
        std::uint32_t width;
        std::uint32_t fromEnd;  // the field starts this many bytes before the end
        std::uint32_t expected;
        bool placed;
    } cases[] = {
        {kValueInt8, 1, 1, 0xFFFFFFF0, true},      {kValueUInt8, 1, 1, 0xF0, true},
        {kValueInt8, 1, 3, 0xFFFFFF82, true},      {kValueUInt8, 1, 3, 0x82, true},
        {kValueInt16, 2, 2, 0xFFFFF07F, true},     {kValueUInt16, 2, 3, 0x7F82, true},
        {kValueUInt32, 4, 4, 0xF07F8211, true},    {kValueInt32, 4, 4, 0xF07F8211, true},
        {kValueBit0 + 7, 1, 1, 1, true},           {kValueBit0 + 3, 1, 1, 0, true},
        {kValueBit0 + 15, 2, 2, 1, true},          {kValueBit0 + 8, 2, 2, 0, true},
        {kValueBit0 + 9, 2, 3, 1, true},           // bit 1 of the byte before the last
        {kValueInt16, 2, 1, 0, false},             {kValueUInt32, 4, 3, 0, false},
        {kValueBit0 + 8, 1, 1, 0, false},          // its bit lies in the byte after the end
    };
    for (const Case& c : cases) {
        SettingItemDescriptor item{};
        // The area and type code are shifted into place and the width sits unshifted in the low
        // bits of the type word.
        item.typeWord = (kAreaWork << kTypeAreaShift) | (c.code << kTypeCodeShift) | c.width;
        // The offset is relative to the work area's base, so the field starts at layout.size -
        // fromEnd; for example, fromEnd 4 gives the last four bytes.
        item.offset = static_cast<std::uint16_t>(layout.size - c.fromEnd - layout.areaBase[kAreaWork]);
        EXPECT_EQ(ReadItemValueInStore(store.data(), &item), c.expected) << c.code << " at end - " << c.fromEnd;
        // Fields that would reach past the end both read 0 and have a null address, e.g. an Int16
        // starting at the last byte.
        EXPECT_EQ(GetItemAddressInStore(store.data(), &item) != nullptr, c.placed) << c.code;
    }
}

// A text longer than its field is cut so that the terminator still fits; the expected readBack
// values show the cut length for each field.
TEST_F(ItemAccessTest, TextWritesStayInsideTheirField)
{
    struct Case {
        std::uint16_t id;
        const char16_t* text;
        const char16_t* readBack;
    } cases[] = {
        {rdmUserID, u"ABCDEFGHIJKLMNOP", u"ABCDEFGH"},  // 9 bytes: 8 characters and the terminator
        {rdmUserID, u"ab", u"ab"},
        {dmDeviceName, u"0123456789012345678901234567890123456789", u"0123456789012345678901234567890"},
        {wdmPresetName, u"", u""},
    };
    for (const Case& c : cases) {
        FillStore();
        SettingItemDescriptor* item = ctx_.item(c.id);
        ASSERT_NE(SetItemString(context(), item, c.text), nullptr);
        ExpectUnchangedOutside(StoreOffset(c.id), ItemLength(*item), "text");
        // The field's last byte is 0 after every write, including the ones that cut the text.
        EXPECT_EQ(ctx_.bytes()[StoreOffset(c.id) + ItemLength(*item) - 1], 0) << c.id;
        // 600 characters are more than any field here holds, so the output buffer never limits
        // these reads.
        WCHAR out[600];
        ASSERT_NE(GetItemString(context(), item, out, std::size(out)), nullptr);
        EXPECT_EQ(std::u16string(out), c.readBack) << c.id;
    }
}

TEST_F(ItemAccessTest, TextReadsOfFullFieldsAreBoundedAndTerminated)
{
    // With 'X' in every byte no terminator exists, so only the field's length can stop the read.
    FillStore('X');  // no terminator anywhere
    WCHAR out[64];
    // The output is pre-filled with a non-zero character, so a missing terminator would not be
    // hidden by a zero left in the buffer.
    std::fill(std::begin(out), std::end(out), u'?');
    GetItemString(context(), ctx_.item(rdmUserID), out, std::size(out));
    EXPECT_EQ(std::u16string(out), u"XXXXXXXXX");  // the 9 bytes of the field, no more

    WCHAR small[4];
    // Here the buffer is the limit: 4 slots give 3 characters and the terminator.
    GetItemString(context(), ctx_.item(rdmUserID), small, std::size(small));
    EXPECT_EQ(std::u16string(small), u"XXX");

    GetItemString(context(), ctx_.item(dmFormName), out, std::size(out));
    EXPECT_EQ(std::u16string(out).size(), 32u);  // 64 bytes of 'X' are 32 characters

    // Asked for text, a numeric item gives the fixed text "wrong" and not its field's bytes.
    GetItemString(context(), ctx_.item(rdmScaleH), out, std::size(out));
    EXPECT_EQ(std::u16string(out), u"wrong");
    // A null output buffer makes the read return null.
    EXPECT_EQ(GetItemString(context(), ctx_.item(rdmUserID), nullptr, 4), nullptr);
}

TEST_F(ItemAccessTest, BytesFromAShortSourceZeroFillTheField)
{
    FillStore();
    // Only two source bytes are given, so the rest of the field is written with zeros and nothing
    // past it changes.
    SetItemBytes(context(), rdmOther, "ab", 2);
    SettingItemDescriptor* other = ctx_.item(rdmOther);
    const std::uint8_t* field = GetItemAddress(context(), other);
    EXPECT_EQ(field[0], 'a');
    EXPECT_EQ(field[1], 'b');
    for (std::uint32_t i = 2; i < ItemLength(*other); ++i) EXPECT_EQ(field[i], 0) << i;
    ExpectUnchangedOutside(StoreOffset(rdmOther), ItemLength(*other), "bytes");

    // Bytes never go into a bit item's shared word.
    FillStore(0xFF);
    // With a null source and length 0 on a bit item, ExpectUnchangedOutside(0, 0, ...) checks the
    // whole store, so no byte may change.
    SetItemBytes(context(), rdmFuncSelectBack, nullptr, 0);
    ExpectUnchangedOutside(0, 0, "bit word");
}

TEST_F(ItemAccessTest, WriteMarksTheItemAndRaisesItsEvents)
{
    SettingItemDescriptor* item = ctx_.item(rdmCopyProtectChar);
    // Of the three bits, only 0x00020000 falls within 0x11F0000; 0x400 and 0x02000000 lie outside
    // it, so UiFlags ends as 0x00020000.
    item->eventMask = 0x00020000 | 0x00000400 | 0x02000000;  // only bits of 0x11F0000 are raised
    SetItemString(context(), item, u"");
    EXPECT_EQ(item->stateBits & kItemChangeMarkMask, 1);
    EXPECT_EQ(ctx_.work()->settingsModified, 1u);
    EXPECT_EQ(GetUiFlags(context()), 0x00020000u);
    EXPECT_EQ(GetItemAddress(context(), item)[0], 0);

    // The saved copy takes writes without marks.
    SettingItemDescriptor* scale = ctx_.item(rdmScaleV);
    // The saved copy is separate from the live store: the live value stays 0 and the item gets no
    // change mark.
    SetSavedItemValue(context(), rdmScaleV, 77);
    EXPECT_EQ(GetSavedItemValue(context(), rdmScaleV), 77u);
    EXPECT_EQ(GetItemValue(context(), rdmScaleV), 0u);
    EXPECT_EQ(scale->stateBits & kItemChangeMarkMask, 0);
}

TEST_F(ItemAccessTest, ScaleHCarriesScaleVOnlyWithScaleType1)
{
    // With rdmScaleType 0, a write of rdmScaleH leaves rdmScaleV as it was. With type 1, the same
    // value is copied into rdmScaleV, and that copy marks rdmScaleV as changed.
    SetItemValue(context(), rdmScaleType, 0);
    SetItemValue(context(), rdmScaleH, 150);
    EXPECT_EQ(GetItemValue(context(), rdmScaleV), 0u);
    SetItemValue(context(), rdmScaleType, 1);
    SetItemValue(context(), rdmScaleH, 150);
    EXPECT_EQ(GetItemValue(context(), rdmScaleV), 150u);
    EXPECT_EQ(ctx_.item(rdmScaleV)->stateBits & kItemChangeMarkMask, 1);
}

TEST_F(ItemAccessTest, NupValueMapFollowsOrientation)
{
    // rdmNUPType is stored as a number and shown as an option whose id depends on dmOrientation:
    // stored 37 is one option in orientation 1 and another, the L variant, in orientation 2.
    // Stored 33 keeps its plain option in orientation 2.
    SettingItemDescriptor* nup = ctx_.item(rdmNUPType);
    struct Case {
        std::uint32_t orientation;
        std::uint32_t stored;
        std::uint32_t option;
        BOOL hasOption;
    } cases[] = {
        {1, 37, option_ids::BF_rdmNUPType_37, 1},
        {2, 37, option_ids::BF_rdmNUPType_37L, 1},
        {1, 2, option_ids::BF_rdmNUPType_2, 1},
        {2, 2, option_ids::BF_rdmNUPType_2L, 1},
        {2, 33, option_ids::BF_rdmNUPType_33, 1},
        {1, 255, 255, 0},  // a row without an option
        {2, 77, 77, 0},    // no row
    };
    // Values with no option (255 has a row without one, 77 has no row) come back from
    // GetItemOption unchanged, and HasOptionForValue gives 0 for them.
    for (const Case& c : cases) {
        SetItemValue(context(), dmOrientation, c.orientation);
        SetItemValue(context(), rdmNUPType, c.stored);
        EXPECT_EQ(GetItemOption(context(), rdmNUPType), c.option) << c.orientation << "/" << c.stored;
        EXPECT_EQ(HasOptionForValue(context(), nup, c.stored), c.hasOption);
        if (c.hasOption) {
            // For values that have an option, the option maps back to the same stored number.
            EXPECT_EQ(StoredValueFromOption(context(), nup, c.option), c.stored);
        }
    }
    SetItemValue(context(), dmOrientation, 2);
    // A landscape option written as an option is stored as its number, 38.
    SetItemOption(context(), rdmNUPType, option_ids::BF_rdmNUPType_38L);
    EXPECT_EQ(GetItemValue(context(), rdmNUPType), 38u);
    // An item without a value map passes the number through unchanged.
    EXPECT_EQ(StoredValueFromOption(context(), ctx_.item(rdmScaleH), 42), 42u);  // no map
}

TEST_F(ItemAccessTest, UiFlagsRaiseAndClear)
{
    ContextWorkArea* work = ctx_.work();
    // The low 16 bits hold a control id, and the bits above are flags.
    work->UiFlags = 1110 | (1u << 17);
    // Raising merges the flag bits and replaces the id when the new low part is non-zero: 1110
    // with bit 17, raised by 2001 with bit 24, gives 2001 with bits 17 and 24.
    RaiseUiFlags(context(), 2001 | (1u << 24));
    EXPECT_EQ(GetUiFlags(context()), 2001u | (1u << 17) | (1u << 24));
    RaiseUiFlags(context(), 1u << 18);  // no control id: the old one stays
    EXPECT_EQ(GetUiFlags(context()) & 0xFFFF, 2001u);
    // Raising 0 clears the whole word, id and flags.
    RaiseUiFlags(context(), 0);
    EXPECT_EQ(GetUiFlags(context()), 0u);

    // Clearing 0x1 changes only UiFlags and leaves the snapshots alone; clearing 0x20000000 also
    // clears it in every snapshot, which turns 0x30000001 into 0x10000001 there.
    for (std::uint32_t& copy : work->uiFlagsSnapshots) copy = 0x30000001;
    work->UiFlags = 0x30000001;
    ClearUiFlags(context(), 0x00000001);
    EXPECT_EQ(work->UiFlags, 0x30000000u);
    EXPECT_EQ(work->uiFlagsSnapshots[0], 0x30000001u);
    ClearUiFlags(context(), 0x20000000);
    EXPECT_EQ(work->UiFlags, 0x10000000u);
    for (std::uint32_t copy : work->uiFlagsSnapshots) EXPECT_EQ(copy, 0x10000001u);
}

// It copies at most outChars - 1 characters, always terminates, and returns the count; only id
// 15000 has a text.
int LoadFixtureString(DriverContext*, std::uint32_t id, WCHAR* out, int outChars)
{
    const char16_t* text = id == 15000 ? u"Stamp text" : u"";
    int n = 0;
    for (; text[n] && n + 1 < outChars; ++n) out[n] = text[n];
    out[n] = 0;
    return n;
}

// A model value is read as an option id for an item with a value map (mapped through the current
// orientation) and as a string id, loaded through the services, for a text item.
TEST_F(ItemAccessTest, ModelValueIsAnOptionOrAStringId)
{
    test::ScopedItemServices services(ItemServices{LoadFixtureString, nullptr, nullptr, nullptr});
    SetItemValue(context(), dmOrientation, 1);
    SetItemModelValue(context(), rdmNUPType, option_ids::BF_rdmNUPType_34);  // stored 34 in portrait
    EXPECT_EQ(GetItemValue(context(), rdmNUPType), 34u);
    SetItemModelValue(context(), rdmHFString, 15000);
    WCHAR out[40];
    GetItemString(context(), ctx_.item(rdmHFString), out, std::size(out));
    EXPECT_EQ(std::u16string(out), u"Stamp text");
    // An unknown id and a raw item are both ignored, so the heap address slot stays null.
    SetItemModelValue(context(), 1600, 1);          // no such item: nothing happens
    SetItemModelValue(context(), rdmFontTable, 5);  // raw items are left alone
    EXPECT_EQ(GetItemHeapAddress(context(), rdmFontTable), nullptr);
}

// Only rdmDuplexType has a UI default; 0 is returned for every other item.
std::uint32_t DuplexDefaultOnly(std::uint16_t itemId, DriverContext*)
{
    return itemId == rdmDuplexType ? option_ids::BF_rdmDuplexType_1 : 0;
}

// Resetting takes the UI default as an option and stores it through the value map under the
// current orientation (2 here), and it marks the item as changed.
TEST_F(ItemAccessTest, ResetToModelDefaultWritesTheUiDefaultAsAnOption)
{
    SettingItemDescriptor* duplex = ctx_.item(rdmDuplexType);
    SetItemValue(context(), dmOrientation, 2);
    SetItemValue(context(), rdmDuplexType, 0);
    duplex->stateBits = 0;

    {
        test::ScopedItemServices services(ItemServices{nullptr, nullptr, nullptr, DuplexDefaultOnly});
        ResetItemToModelDefault(context(), duplex);
        EXPECT_EQ(GetItemValue(context(), rdmDuplexType), 1u);  // the long edge is the top of a landscape page
        EXPECT_EQ(duplex->stateBits & kItemChangeMarkMask, 1);
    }

    // Without a UI default service no item has a UI default: option 0 is stored as 0.
    test::ScopedItemServices none(ItemServices{});
    ResetItemToModelDefault(context(), duplex);
    EXPECT_EQ(GetItemValue(context(), rdmDuplexType), 0u);
    // A null descriptor is accepted and does nothing.
    ResetItemToModelDefault(context(), nullptr);  // nothing to reset
}

TEST_F(ItemAccessTest, MissingStoreOrCopyReadsZeroAndWritesNothing)
{
    SettingItemDescriptor* descriptor = nullptr;
    // An unknown id reads 0 and sets the descriptor output to null.
    EXPECT_EQ(GetItemValue(context(), 1600, &descriptor), 0u);
    EXPECT_EQ(descriptor, nullptr);

    ctx_.work()->defaultStore = nullptr;
    EXPECT_EQ(GetDefaultItemValue(context(), rdmScaleH), 0u);
    EXPECT_EQ(GetDefaultItemAddress(context(), ctx_.item(rdmScaleH)), nullptr);

    // A copy of the context is changed, so the fixture's own context keeps its store. Through the
    // copy a write is dropped, a read gives 0, and neither a change mark nor settingsModified
    // moves.
    DriverContext bare = *context();
    bare.store = nullptr;
    SetItemValue(&bare, rdmScaleH, 5);
    EXPECT_EQ(GetItemValue(&bare, rdmScaleH), 0u);
    EXPECT_EQ(ctx_.item(rdmScaleH)->stateBits & kItemChangeMarkMask, 0);
    EXPECT_EQ(ctx_.work()->settingsModified, 0u);
}

TEST_F(ItemAccessTest, HeapAddressesNeverLeaveTheProcess)
{
    int fonts[3] = {};
    SetItemHeapAddress(context(), rdmFontTable, fonts);
    SetItemHeapAddress(context(), rdmDeviceFont, fonts + 1);
    EXPECT_EQ(GetItemHeapAddress(context(), rdmFontTable), fonts);
    EXPECT_EQ(GetItemHeapAddress(context(), rdmScaleH), nullptr);  // not an address item

    // The rest of the fixture store is zero, so an all-zero image after clearing shows that each
    // address written above was cleared in the copy.
    std::vector<std::uint8_t> image(ctx_.bytes(), ctx_.bytes() + kSettingsStoreSize);
    ClearHeapAddressItems(context(), image.data());
    std::vector<std::uint8_t> zero(kSettingsStoreSize, 0);
    EXPECT_EQ(image, zero);
    EXPECT_EQ(GetItemHeapAddress(context(), rdmDeviceFont), fonts + 1);  // the store keeps them
    // None of them lies in the DEVMODE that travels.
    for (std::uint16_t id : kHeapAddressItems) EXPECT_EQ(ItemArea(*ctx_.item(id)), kAreaPrinter);
}

TEST_F(ItemAccessTest, SettingsFileResult)
{
    // The error value round-trips as it was set.
    SetSettingsFileError(context(), 3);
    EXPECT_EQ(GetSettingsFileError(context()), 3);
}

TEST(FeatureClasses, OnForClassesZeroToFive)
{
    // Classes 0 to 5 are on and 6 and 0xFFFF are off, all with a null context.
    for (std::uint16_t c = 0; c <= 5; ++c) EXPECT_EQ(IsFeatureClassOn(nullptr, c, 0), 1) << c;
    EXPECT_EQ(IsFeatureClassOn(nullptr, 6, 0), 0);
    EXPECT_EQ(IsFeatureClassOn(nullptr, 0xFFFF, 0), 0);
    std::uint32_t word = 0x10002;  // the low 16 bits of the class word
    // Narrowed to 16 bits, 0x10002 is class 2, which is on.
    EXPECT_EQ(IsFeatureClassOn(nullptr, static_cast<std::uint16_t>(word), 0), 1);
}

}  // namespace
}  // namespace vexl
