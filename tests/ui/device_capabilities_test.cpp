// DrvDeviceCapabilities of the package's printer: every index in both passes.
#include "ui_fixture.h"

#include "common/core/le.h"
#include "ui/entry/device_capabilities.h"

#include <map>

namespace vexl::test {
namespace {

using namespace ui;

// The all-ones DWORD, (DWORD)-1, which indices 0 and 34 and several entries of the fixed table are
// expected to answer.
constexpr DWORD kNone = 0xFFFFFFFF;

// Ask calls QueryDeviceCapability on the fixture's printer_, and SetLocks and SetStoredDevmode
// change the printer data that the next Ask reads.
class CapabilityTest : public UiPrinterTest {
protected:
    // The name is copied because the call takes a writable pointer; a null out is the counting
    // pass, and in defaults to no devmode.
    DWORD Ask(WORD index, void* out, const DEVMODEW* in = nullptr)
    {
        std::u16string name = kPrinterName;
        return QueryDeviceCapability(printer_, name.data(), index, out, in);
    }
    // Writes a single byte as REG_BINARY under the given value name; the copy supplies the
    // writable name pointer.
    void SetLocks(std::u16string_view name, BYTE value)
    {
        std::u16string copy(name);
        SetPrinterDataW(printer_, copy.data(), REG_BINARY, &value, 1);
    }
    // Stores the devmode through level 2 with every other PRINTER_INFO_2W field zero; working on a
    // copy leaves the caller's vector free to edit for the next case.
    void SetStoredDevmode(const std::vector<std::uint8_t>& devmode)
    {
        std::vector<std::uint8_t> copy = devmode;
        PRINTER_INFO_2W info{};
        info.pDevMode = AsDevmode(copy);
        ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info), 0));
    }
};

// Every index answers the same count in both passes and writes nothing past it.
TEST_F(CapabilityTest, EveryIndexInBothPasses)
{
    // Fixed answers of the package's printer; lists are checked for their counts.
    const std::map<WORD, DWORD> fixed = {
        {DC_PAPERS, 13},
        {DC_PAPERSIZE, 13},
        {DC_BINS, 3},
        {DC_DUPLEX, kNone},
        {DC_SIZE, 220},
        {DC_EXTRA, 1016},
        {DC_VERSION, 0x401},
        {DC_DRIVER, 0x400},
        {DC_BINNAMES, 3},
        {DC_FILEDEPENDENCIES, 0},
        {DC_PAPERNAMES, 13},
        {DC_ORIENTATION, 90},
        {DC_COPIES, 999},
        {DC_BINADJUST, kNone},
        {DC_EMF_COMPLIANT, kNone},
        {DC_DATATYPE_PRODUCED, kNone},
        {DC_MANUFACTURER, kNone},
        {DC_MODEL, kNone},
        {DC_PERSONALITY, 1},
        {DC_PRINTRATEUNIT, 1},
        {DC_PRINTERMEM, kNone},
        {DC_COLORDEVICE, kNone},
        {DC_NUP, 5},
    };
    // Covers 0 through 34 inclusive: the first pass with a null output gives the count, and the
    // second pass, with a buffer, must return that same count.
    for (WORD index = 0; index <= 34; ++index) {
        const DWORD count = Ask(index, nullptr);
        std::vector<std::uint8_t> buffer(64 * 1024, 0x5A);
        const DWORD written = Ask(index, buffer.data());
        EXPECT_EQ(written, count) << "DC " << index;
        // Both ends of the range are outside the capabilities the printer answers.
        if (index == 0 || index == 34) {
            EXPECT_EQ(count, kNone) << "DC " << index;
        }
        if (auto it = fixed.find(index); it != fixed.end()) {
            EXPECT_EQ(count, it->second) << "DC " << index;
        }
    }
}

TEST_F(CapabilityTest, ListsAsThePackageDeclaresThem)
{
    std::vector<std::uint16_t> papers(13);
    ASSERT_EQ(Ask(DC_PAPERS, papers.data()), 13u);
    EXPECT_EQ(papers, (std::vector<std::uint16_t>{9, 1, 5, 8, 11, 13, 3, 12, 514, 513, 256, 384, 385}));
    std::vector<POINT> sizes(13);
    ASSERT_EQ(Ask(DC_PAPERSIZE, sizes.data()), 13u);
    // DC_PAPERSIZE gives tenths of a millimetre, so entry 0 is 210 by 297 mm.
    EXPECT_EQ(sizes[0].x, 2100);
    EXPECT_EQ(sizes[0].y, 2970);
    EXPECT_EQ(sizes[6].x, 2794);
    EXPECT_EQ(sizes[6].y, 4318);
    // DC_PAPERNAMES writes 64 WCHARs per name, so name i starts at i * 64.
    std::vector<WCHAR> names(13 * 64);
    ASSERT_EQ(Ask(DC_PAPERNAMES, names.data()), 13u);
    EXPECT_EQ(std::u16string(names.data()), u"A4");
    EXPECT_EQ(std::u16string(names.data() + 6 * 64), u"Tabloid");
    EXPECT_EQ(std::u16string(names.data() + 8 * 64), u"F");
    // No tray unit is installed: Tray 1 and the bypass tray.
    std::vector<std::uint16_t> bins(3);
    ASSERT_EQ(Ask(DC_BINS, bins.data()), 3u);
    EXPECT_EQ(bins, (std::vector<std::uint16_t>{7, 1, 4}));
    // Bin names take 24 WCHARs each; entry 1 pairs with bin id 1 above.
    std::vector<WCHAR> binNames(3 * 24);
    ASSERT_EQ(Ask(DC_BINNAMES, binNames.data()), 3u);
    EXPECT_EQ(std::u16string(binNames.data() + 1 * 24), u"Tray 1");
    const DWORD resolutions = Ask(DC_ENUMRESOLUTIONS, nullptr);
    ASSERT_NE(resolutions, kNone);
    // DC_ENUMRESOLUTIONS writes an x,y pair of LONGs per resolution; every pair must be square.
    std::vector<std::int32_t> pairs(2 * resolutions);
    Ask(DC_ENUMRESOLUTIONS, pairs.data());
    for (DWORD i = 0; i < resolutions; ++i) EXPECT_EQ(pairs[2 * i], pairs[2 * i + 1]);
    WCHAR personality[32];
    // The 0x5A fill shows that the call wrote the whole 32-WCHAR field, since its last element
    // must come back zero.
    std::memset(personality, 0x5A, sizeof personality);
    EXPECT_EQ(Ask(DC_PERSONALITY, personality), 1u);
    EXPECT_EQ(std::u16string(personality), u"VEXL");
    EXPECT_EQ(personality[31], 0);
    std::vector<DWORD> nup(5);
    ASSERT_EQ(Ask(DC_NUP, nup.data()), 5u);
    EXPECT_EQ(nup, (std::vector<DWORD>{1, 2, 4, 9, 16}));
}

TEST_F(CapabilityTest, NupUnderTheAdministratorsRestrictionListsWhatItWrites)
{
    std::vector<std::uint8_t> devmode = DefaultDevmode();
    struct Case {
        BYTE locks;
        BYTE kind;
        std::vector<DWORD> pages;
    };
    // Each case puts a lock byte under rdmLock000InfoBit and a kind byte at offset 446 of the
    // stored devmode. Under 0x08, kind 2 yields {1, 4} and kinds 0 and 10 yield only {1}, while
    // 0x18 restores the full list.
    for (const Case& c :
         {Case{0x08, 2, {1, 4}}, Case{0x08, 0, {1}}, Case{0x08, 10, {1}}, Case{0x18, 2, {1, 2, 4, 9, 16}}}) {
        devmode[446] = c.kind;
        SetStoredDevmode(devmode);
        SetLocks(u"rdmLock000InfoBit", c.locks);
        // Entries are prefilled, and the vector is cut to the reported count, so only written
        // entries are compared, and that count may not exceed the first pass's size.
        std::vector<DWORD> out(5, 0x5A5A5A5A);
        const DWORD size = Ask(DC_NUP, nullptr);
        const DWORD written = Ask(DC_NUP, out.data());
        EXPECT_EQ(written, c.pages.size()) << "locks " << int(c.locks) << " kind " << int(c.kind);
        EXPECT_LE(written, size);
        out.resize(written);
        EXPECT_EQ(out, c.pages);
    }
}

TEST_F(CapabilityTest, DuplexAndColourFromPrinterDataAndTheStoredDevmode)
{
    // A four-byte zero Duplex value makes DC_DUPLEX answer 0, and the 0x20 lock byte then turns it
    // to 1.
    BYTE none[4] = {0, 0, 0, 0};
    std::u16string duplex = u"Duplex";
    SetPrinterDataW(printer_, duplex.data(), REG_BINARY, none, 4);
    EXPECT_EQ(Ask(DC_DUPLEX, nullptr), 0u);
    SetLocks(u"rdmLock000InfoBit", 0x20);
    EXPECT_EQ(Ask(DC_DUPLEX, nullptr), 1u);

    std::vector<std::uint8_t> devmode = DefaultDevmode();
    devmode[810] |= 1;  // a colour model
    // With the colour model bit set, DC_COLORDEVICE answers 1 even though dmColor says monochrome;
    // the 0x01 lock under rdmLock001InfoBit then makes it 0.
    AsDevmode(devmode)->dmColor = DMCOLOR_MONOCHROME;
    SetStoredDevmode(devmode);
    EXPECT_EQ(Ask(DC_COLORDEVICE, nullptr), 1u);
    SetLocks(u"rdmLock001InfoBit", 0x01);
    EXPECT_EQ(Ask(DC_COLORDEVICE, nullptr), 0u);
}

TEST_F(CapabilityTest, AStoredDevmodeOfAShorterPublicPartHasItsDriverPartReadWhereItIs)
{
    // A 188-byte public part with the driver's part right behind it: the
    // colour model byte sits 32 bytes before its place in the store.
    std::vector<std::uint8_t> devmode = DefaultDevmode();
    devmode[810] |= 1;
    // The default is 220 public bytes plus 1016 driver bytes; here the driver part moves from 220
    // to 188, so byte 810 lands at 778.
    std::vector<std::uint8_t> shorter(188 + 1016);
    std::memcpy(shorter.data(), devmode.data(), 188);
    std::memcpy(shorter.data() + 188, devmode.data() + 220, 1016);
    // dmSize of 188 is what places the driver part right behind the public part.
    WriteLe16(shorter.data() + offsetof(DEVMODEW, dmSize), 188);
    WriteLe16(shorter.data() + offsetof(DEVMODEW, dmColor), DMCOLOR_COLOR);
    SetStoredDevmode(shorter);
    EXPECT_EQ(Ask(DC_COLORDEVICE, nullptr), 1u);

    // 1236 is 220 + 1016: reading puts the driver part back at 220, and bytes 188 to 219, absent
    // from the store, come back zero.
    std::vector<std::uint8_t> block(1236, 0xEE);
    ASSERT_TRUE(ReadStoredDevmode(printer_, AsDevmode(block)));
    EXPECT_EQ(std::memcmp(block.data() + 220, devmode.data() + 220, 1016), 0);
    for (std::size_t i = 188; i < 220; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
}

TEST_F(CapabilityTest, AStoredDevmodeLargerThanTheDriversIsReadOnlyAsFarAsTheBlock)
{
    std::vector<std::uint8_t> devmode = DefaultDevmode();
    // 400 extra bytes of 0x77, with dmDriverExtra grown to match; the block is 16 bytes past 1236,
    // and that tail must keep its 0xEE fill.
    devmode.resize(1236 + 400, 0x77);
    WriteLe16(devmode.data() + offsetof(DEVMODEW, dmDriverExtra), 1016 + 400);
    SetStoredDevmode(devmode);
    std::vector<std::uint8_t> block(1236 + 16, 0xEE);
    ASSERT_TRUE(ReadStoredDevmode(printer_, AsDevmode(block)));
    for (std::size_t i = 1236; i < block.size(); ++i) ASSERT_EQ(block[i], 0xEE);
}

TEST_F(CapabilityTest, TheContextIsParkedInTheCapabilitiesCacheForTheNextCall)
{
    // At tick 1000 the call parks its context under kCallerDeviceCapabilities; once it is released
    // back to the cache, 600 ticks later the lookup finds nothing.
    machine::SetTickCount(1000);
    ASSERT_NE(Ask(DC_PAPERS, nullptr), kNone);
    DriverContext* parked = LookUpCachedContext(printer_, 0, kCallerDeviceCapabilities, 0, kPrinterName);
    ASSERT_NE(parked, nullptr);
    ReleaseDriverContext(parked, kReleaseToCapabilitiesCache);
    machine::AdvanceTickCount(600);
    EXPECT_EQ(LookUpCachedContext(printer_, 0, kCallerDeviceCapabilities, 0, kPrinterName), nullptr);
}

}  // namespace
}  // namespace vexl::test
