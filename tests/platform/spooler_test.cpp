/*
 * Tests the emulated print spooler: opening printers by name, packing printer, driver, form and
 * job records into the caller's block with the size-then-fill protocol, and storing printer data
 * alone or in batches. Each SpoolerTest case starts from SetUp, which adds the printer
 * LocalPrinter describes and zeroes the call counts. Cases open handles through Open, fetch
 * records through FetchBlock, and read texts through TextIn, so every pointer must land inside the
 * block that carried it. Printer data cases compare what reads through a handle see with what
 * machine::ReadPrinterData finds in the printer's file, and use PrinterFileIdentity and
 * PreparedPrinterFiles to tell whether a batch replaced the file or left a file written ahead. A
 * batch runs Begin, then sets and deletes, optionally Prepare, then End, EndPrepared or Abandon.
 */
#include "platform/flush_count.h"
#include "platform/inifile.h"
#include "platform/kernel.h"
#include "platform/printers.h"
#include "platform/spooler.h"

#include "support/child_process.h"
#include "support/test_machine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vexl::test {
namespace {

// A public DEVMODE followed by driverExtra private bytes 0, 1, 2, ...
std::string MakeDevmode(std::u16string_view deviceName, WORD driverExtra, SHORT orientation = DMORIENT_PORTRAIT)
{
    // Zero-initialised so the tail of dmDeviceName and every field not set below are zero, which
    // the byte-for-byte comparisons against spooler output depend on.
    DEVMODEW devmode{};
    std::copy(deviceName.begin(), deviceName.end(), devmode.dmDeviceName);
    devmode.dmSpecVersion = DM_SPECVERSION;
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmDriverExtra = driverExtra;
    // Only orientation and paper size are marked as set; the other public fields stay zero.
    devmode.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    devmode.dmOrientation = orientation;
    devmode.dmPaperSize = 9;
    // The public part goes in as raw bytes, so the result is dmSize + dmDriverExtra bytes long;
    // with driverExtra 4 it is sizeof(DEVMODEW) + 4 bytes ending 0, 1, 2, 3.
    std::string bytes(reinterpret_cast<const char*>(&devmode), sizeof devmode);
    // The cast keeps the low byte of i, so the 1016 private bytes of LocalPrinter repeat the run
    // 0..255, which lets a copy that drops or shifts bytes show up in a memcmp.
    for (WORD i = 0; i < driverExtra; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// The printer every SpoolerTest case starts with: local with bidi enabled, a driver folder given
// without a closing backslash, four named driver files and two dependent ones, a DEVMODE carrying
// 1016 private bytes, and one REG_SZ value.
machine::PrinterSetup LocalPrinter()
{
    machine::PrinterSetup setup;
    setup.name = u"VEXL Color 4500";
    setup.driverName = u"VEXL Color 4500 PCL";
    setup.portName = u"IP_10.0.0.5";
    setup.comment = u"second floor";
    setup.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    setup.driverDirectory = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";
    setup.driverFile = u"TZ16E100.DLL";
    setup.dataFile = u"TZ16E172.ini";
    setup.configFile = u"TZ16E130.DLL";
    setup.helpFile = u"TZ16E1EN.HLP";
    setup.dependentFiles = {u"TZ16E140.DLL", u"TZ16E1EN.DLL"};
    setup.devmode = MakeDevmode(u"VEXL Color 4500", 1016);
    // "help" in UTF-16 with its terminator: five units of two bytes, so 10 bytes, the size the
    // policy test expects GetPrinterDataW to report.
    setup.printerData[u"HelpFileName"] = {REG_SZ, std::string("h\0e\0l\0p\0\0\0", 10)};
    return setup;
}

// Fixture for the spooler cases; MachineTest supplies the emulated machine each case runs on.
class SpoolerTest : public MachineTest {
protected:
    void SetUp() override
    {
        // Adding before the counts are reset keeps whatever AddPrinter calls out of the counts, so
        // the injected-failure case sees only its own OpenPrinterW.
        machine::AddPrinter(LocalPrinter());
        machine::ResetSpoolerCallCounts();
    }

    // Opens by name (matched in any case) with optional access defaults; on failure records the
    // last error and returns the nullptr OpenPrinterW leaves. EXPECT is used rather than ASSERT
    // because ASSERT cannot return a value from a non-void function.
    HANDLE Open(std::u16string name = u"VEXL Color 4500", PRINTER_DEFAULTSW* defaults = nullptr)
    {
        HANDLE printer = nullptr;
        // The name is copied into a local string because OpenPrinterW takes a non-const pointer.
        EXPECT_TRUE(OpenPrinterW(name.data(), &printer, defaults)) << GetLastError();
        return printer;
    }
};

// True when the whole range [pointer, pointer + bytes) lies in the block. In a 100-byte block, a
// pointer at offset 96 passes with 4 bytes (96 + 4 = 100) and fails with 5.
bool Inside(const void* pointer, std::size_t bytes, const std::vector<BYTE>& block)
{
    const auto* p = static_cast<const BYTE*>(pointer);
    return p >= block.data() && p + bytes <= block.data() + block.size();
}

// A text of the block: it must lie inside the block, terminator included.
std::u16string TextIn(const WCHAR* text, const std::vector<BYTE>& block)
{
    // A null pointer becomes a marker text, so a comparison against an expected text fails
    // readably instead of dereferencing null.
    if (!text) return u"<null>";
    const std::u16string value(text);
    // The range includes the terminator: a four-character text must have 10 bytes inside the
    // block.
    EXPECT_TRUE(Inside(text, (value.size() + 1) * sizeof(WCHAR), block));
    return value;
}

// Fetches a block the way the driver does (size first, then the block) and
// checks the protocol on the way: no buffer and one byte short are refused
// with ERROR_INSUFFICIENT_BUFFER and the size, and the short block is left alone.
std::vector<BYTE> FetchBlock(const std::function<BOOL(LPBYTE, DWORD, LPDWORD)>& call)
{
    DWORD needed = 0;
    // Cleared first so the check below sees the error this call set, not one left by an earlier
    // call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_GT(needed, 0u);
    // Without this return, needed - 1 below would wrap to 0xFFFFFFFF and the short call would be
    // told of a huge buffer.
    if (needed == 0) return {};

    // The 0xCD fill lets the check after the short call see any byte that call wrote.
    std::vector<BYTE> block(needed, 0xCD);
    DWORD again = 0;
    EXPECT_FALSE(call(block.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The short call must report the same size again, so the size cannot depend on the buffer
    // offered.
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](BYTE b) { return b == 0xCD; }));
    // The full call; its failure is only recorded, and the block is returned either way for the
    // caller's own checks.
    EXPECT_TRUE(call(block.data(), needed, &again));
    return block;
}

// Sets fields of a DEVMODEW and checks the little-endian bytes land at the public offsets, so
// records built here and those the spooler hands out agree on layout.
TEST(DevmodeRecord, WritesTheFieldsAtTheirPublicOffsets)
{
    DEVMODEW devmode{};
    devmode.dmDeviceName[0] = u'V';
    devmode.dmSpecVersion = DM_SPECVERSION;
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmDriverExtra = 1016;
    devmode.dmFields = DM_ORIENTATION | DM_COLLATE | DM_NUP;
    devmode.dmOrientation = DMORIENT_LANDSCAPE;
    devmode.dmCopies = 3;
    devmode.dmCollate = DMCOLLATE_TRUE;
    devmode.dmFormName[0] = u'A';
    devmode.dmLogPixels = 96;
    devmode.dmNup = DMNUP_ONEUP;
    devmode.dmMediaType = 0x101;
    devmode.dmPanningHeight = 0xA1B2C3D4;
    std::vector<BYTE> bytes(sizeof devmode);
    std::memcpy(bytes.data(), &devmode, sizeof devmode);

    // Each entry is an offset and the bytes expected there. Example: dmDriverExtra 1016 is 0x03F8,
    // stored low byte first as F8 03 at 70; dmFields DM_ORIENTATION | DM_COLLATE | DM_NUP is
    // 0x00008041, stored as 41 80 00 00 at 72; dmSize 220 is DC 00 at 68.
    const struct {
        std::size_t offset;
        std::vector<BYTE> expected;
    } golden[] = {
        {0, {'V', 0}},
        {64, {0x01, 0x04}},
        {68, {0xDC, 0x00}},
        {70, {0xF8, 0x03}},
        {72, {0x41, 0x80, 0, 0}},
        {76, {2, 0}},
        {86, {3, 0}},
        {100, {1, 0}},
        {102, {'A', 0}},
        {166, {96, 0}},
        {180, {2, 0, 0, 0}},
        {196, {0x01, 0x01, 0, 0}},
        {216, {0xD4, 0xC3, 0xB2, 0xA1}},
    };
    for (const auto& g : golden) {
        // Names the failing offset in the test output.
        SCOPED_TRACE(g.offset);
        EXPECT_TRUE(std::equal(g.expected.begin(), g.expected.end(), bytes.begin() + g.offset));
    }
}

TEST_F(SpoolerTest, GetPrinterLevel2PacksTextsAndDevmodeIntoTheCallersBlock)
{
    HANDLE printer = Open();
    const std::vector<BYTE> block = FetchBlock(
        [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetPrinterW(printer, 2, buffer, size, needed); });
    ASSERT_FALSE(block.empty());
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    // A local printer reports no server.
    EXPECT_EQ(info->pServerName, nullptr);
    EXPECT_EQ(TextIn(info->pPrinterName, block), u"VEXL Color 4500");
    EXPECT_EQ(TextIn(info->pDriverName, block), u"VEXL Color 4500 PCL");
    EXPECT_EQ(TextIn(info->pPortName, block), u"IP_10.0.0.5");
    EXPECT_EQ(TextIn(info->pComment, block), u"second floor");
    EXPECT_EQ(info->Attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);

    const std::string devmode = MakeDevmode(u"VEXL Color 4500", 1016);
    ASSERT_NE(info->pDevMode, nullptr);
    // Asserted before the memcmp so the comparison never reads past the end of the block.
    ASSERT_TRUE(Inside(info->pDevMode, devmode.size(), block));
    // The whole DEVMODE is compared, the 1016 private bytes included, so the spooler must copy the
    // private part as well as the header.
    EXPECT_EQ(std::memcmp(info->pDevMode, devmode.data(), devmode.size()), 0);
    // The DEVMODE must be aligned within the block so its fields can be read in place, as the
    // checks on dmOrientation elsewhere do.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info->pDevMode) % alignof(DEVMODEW), 0u);

    DWORD needed = 0;
    // Level 5 is refused with ERROR_INVALID_LEVEL even with no buffer, rather than with a size
    // request.
    EXPECT_FALSE(GetPrinterW(printer, 5, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    ClosePrinter(printer);
}

TEST_F(SpoolerTest, AConnectionNamesItsServer)
{
    machine::PrinterSetup setup = LocalPrinter();
    // A connection's name carries its server prefix, and serverName repeats that prefix.
    setup.name = u"\\\\PrintSrv\\VEXL Color 4500";
    setup.serverName = u"\\\\PrintSrv";
    setup.attributes = PRINTER_ATTRIBUTE_NETWORK;
    // No DEVMODE stored, so the record below must carry a null pDevMode.
    setup.devmode.clear();
    machine::AddPrinter(setup);

    // Opened in lower case: the lookup ignores case, while the record still shows the names as
    // stored.
    HANDLE printer = Open(u"\\\\printsrv\\vexl color 4500");
    const std::vector<BYTE> block = FetchBlock(
        [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetPrinterW(printer, 2, buffer, size, needed); });
    ASSERT_FALSE(block.empty());
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    EXPECT_EQ(TextIn(info->pServerName, block), u"\\\\PrintSrv");
    EXPECT_EQ(TextIn(info->pPrinterName, block), u"\\\\PrintSrv\\VEXL Color 4500");
    EXPECT_EQ(info->pDevMode, nullptr);
    ClosePrinter(printer);
}

TEST_F(SpoolerTest, GetPrinterDriverLevel3JoinsTheDriverFolderAndFiles)
{
    HANDLE printer = Open();
    const std::vector<BYTE> block = FetchBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
        return GetPrinterDriverW(printer, nullptr, 3, buffer, size, needed);
    });
    ASSERT_FALSE(block.empty());
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(block.data());
    // The expected folder has a backslash that LocalPrinter's driverDirectory lacks; the spooler
    // must add one between folder and file.
    const std::u16string folder = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
    EXPECT_EQ(info->cVersion, 3u);
    EXPECT_EQ(TextIn(info->pName, block), u"VEXL Color 4500 PCL");
    EXPECT_EQ(TextIn(info->pEnvironment, block), u"Windows NT x86");
    EXPECT_EQ(TextIn(info->pDriverPath, block), folder + u"TZ16E100.DLL");
    EXPECT_EQ(TextIn(info->pDataFile, block), folder + u"TZ16E172.ini");
    EXPECT_EQ(TextIn(info->pConfigFile, block), folder + u"TZ16E130.DLL");
    EXPECT_EQ(TextIn(info->pHelpFile, block), folder + u"TZ16E1EN.HLP");
    // The dependent files: a list ended by an empty text, all inside the block.
    const std::u16string first = TextIn(info->pDependentFiles, block);
    // The second dependent file starts just past the first one's terminator.
    const WCHAR* second = info->pDependentFiles + first.size() + 1;
    EXPECT_EQ(first, folder + u"TZ16E140.DLL");
    EXPECT_EQ(TextIn(second, block), folder + u"TZ16E1EN.DLL");
    // An empty text ends the list; TextIn also checks that its terminator lies inside the block.
    EXPECT_EQ(TextIn(second + std::char_traits<char16_t>::length(second) + 1, block), u"");

    DWORD needed = 0;
    // Level 4 is refused with ERROR_INVALID_LEVEL.
    EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 4, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    ClosePrinter(printer);
}

// A driver folder ending with a backslash gets no second one, a file named
// by a full path keeps it, a printer without a driver folder hands its file
// names out as they are, and a printer without a help file has none.
TEST_F(SpoolerTest, GetPrinterDriverPathsKeepFullNamesAndOneSeparator)
{
    // Each case pairs a driver folder and data file with the path expected back: a folder already
    // ending in a backslash, a drive path, a UNC path, and no folder at all.
    struct Case {
        std::u16string driverDirectory;
        std::u16string dataFile;
        std::u16string dataPath;
    } cases[] = {
        {u"C:\\Drivers\\", u"TZ16E172.ini", u"C:\\Drivers\\TZ16E172.ini"},
        {u"C:\\Drivers", u"D:\\Other\\TZ16E172.ini", u"D:\\Other\\TZ16E172.ini"},
        {u"C:\\Drivers", u"\\\\Srv\\Share\\TZ16E172.ini", u"\\\\Srv\\Share\\TZ16E172.ini"},
        {u"", u"TZ16E172.ini", u"TZ16E172.ini"},
    };
    for (const Case& c : cases) {
        machine::PrinterSetup setup = LocalPrinter();
        setup.driverDirectory = c.driverDirectory;
        setup.dataFile = c.dataFile;
        // Without a help file the level-3 record must carry a null pHelpFile.
        setup.helpFile.clear();
        // The dependent list holds the data file again, so the first list entry must follow the
        // same joining rule.
        setup.dependentFiles = {c.dataFile};
        // Added under LocalPrinter's name, so the following Open reaches this setup; the case
        // depends on a second AddPrinter with that name replacing the earlier one.
        machine::AddPrinter(setup);
        HANDLE printer = Open();
        // Both level 2 and level 3 are fetched, so the joining rule must hold for each level.
        const std::vector<BYTE> level2 = FetchBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
            return GetPrinterDriverW(printer, nullptr, 2, buffer, size, needed);
        });
        const std::vector<BYTE> level3 = FetchBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
            return GetPrinterDriverW(printer, nullptr, 3, buffer, size, needed);
        });
        ASSERT_FALSE(level2.empty());
        ASSERT_FALSE(level3.empty());
        const auto* info2 = reinterpret_cast<const DRIVER_INFO_2W*>(level2.data());
        const auto* info3 = reinterpret_cast<const DRIVER_INFO_3W*>(level3.data());
        EXPECT_EQ(TextIn(info2->pDataFile, level2), c.dataPath);
        EXPECT_EQ(TextIn(info3->pDataFile, level3), c.dataPath);
        EXPECT_EQ(TextIn(info3->pDependentFiles, level3), c.dataPath);
        EXPECT_EQ(info3->pHelpFile, nullptr);
        ClosePrinter(printer);
    }
}

TEST_F(SpoolerTest, PrinterDataRoundTripsWithItsType)
{
    HANDLE printer = Open();
    // A REG_DWORD value's bytes are the four bytes of this DWORD in memory order.
    const DWORD logging = 7;
    const struct {
        std::u16string name;
        machine::PrinterData value;
    } cases[] = {
        {u"Logging", {REG_DWORD, std::string(reinterpret_cast<const char*>(&logging), 4)}},
        {u"DeviceFont", {REG_BINARY, std::string("\0\x01\t\n%\xff", 6)}},
        {u"_VEXLDirectoryClient", {REG_SZ, std::string("D\0:\0\0\0", 6)}},
        {u"Stempel \u00C4\U0001F5A8", {REG_BINARY, std::string("\x01", 1)}},  // a pair is one character
    };
    for (const auto& c : cases) {
        // Narrowing keeps only the low byte of each unit, enough to label the case in the output.
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        std::u16string name = c.name;
        // Copied because SetPrinterDataW takes a non-const buffer.
        std::string bytes = c.value.bytes;
        ASSERT_EQ(SetPrinterDataW(printer, name.data(), c.value.type, reinterpret_cast<BYTE*>(bytes.data()),
                                  static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);

        // No buffer and a short one: ERROR_MORE_DATA, the size, nothing copied.
        DWORD type = 0;
        DWORD needed = 0;
        // Without a buffer the call reports the stored size in bytes, e.g. 4 for the DWORD case.
        EXPECT_EQ(GetPrinterDataW(printer, name.data(), &type, nullptr, 0, &needed), ERROR_MORE_DATA);
        EXPECT_EQ(needed, bytes.size());
        // The '#' fill lets the next check see any byte the short call copied.
        std::string read(needed, '#');
        EXPECT_EQ(
            GetPrinterDataW(printer, name.data(), &type, reinterpret_cast<BYTE*>(read.data()), needed - 1, &needed),
            ERROR_MORE_DATA);
        EXPECT_EQ(read, std::string(needed, '#'));
        EXPECT_EQ(GetPrinterDataW(printer, name.data(), &type, reinterpret_cast<BYTE*>(read.data()), needed, &needed),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, c.value.type);
        EXPECT_EQ(read, c.value.bytes);
        // The printer is named in lower case here: the file is found whatever the case of the
        // name, and holds the same type and bytes.
        EXPECT_EQ(machine::ReadPrinterData(u"vexl color 4500", c.name), c.value);
    }

    // Differs from "DeviceFont" only in case, so deleting by this name shows that value names
    // match in any case.
    std::u16string name = u"deviceFONT";
    ASSERT_EQ(DeletePrinterDataW(printer, name.data()), ERROR_SUCCESS);
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer, name.data(), nullptr, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND);
    // A second delete of a missing value reports ERROR_FILE_NOT_FOUND too.
    EXPECT_EQ(DeletePrinterDataW(printer, name.data()), ERROR_FILE_NOT_FOUND);
    ClosePrinter(printer);
}

// The printer's file keeps names as UTF-8, which cannot carry a surrogate
// without its pair: such a name is refused, in a batch or not, and nothing
// is stored under another name in its place.
TEST_F(SpoolerTest, AValueNameWithAnUnpairedSurrogateIsRefused)
{
    HANDLE printer = Open();
    BYTE one = 1;
    for (const bool batch : {false, true}) {
        // A high surrogate with nothing after it, a low surrogate with nothing before it, and a
        // low then high surrogate in reversed order.
        for (const std::u16string& bad : {std::u16string(u"Tray\xD800"), std::u16string(u"\xDC00Tray"),
                                          std::u16string(u"A\xDC00\xD800" u"B")}) {
            SCOPED_TRACE(batch ? "in a batch" : "at once");
            if (batch) {
                ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
            }
            std::u16string name = bad;
            // The set is refused with ERROR_INVALID_PARAMETER, in a batch as well as alone.
            EXPECT_EQ(SetPrinterDataW(printer, name.data(), REG_BINARY, &one, 1), ERROR_INVALID_PARAMETER);
            if (batch) {
                // The batch still ends successfully although its only change was refused.
                EXPECT_EQ(EndPrinterDataBatch(printer), ERROR_SUCCESS);
            }
            DWORD needed = 0;
            EXPECT_EQ(GetPrinterDataW(printer, name.data(), nullptr, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND);
            // Each lone surrogate becomes U+FFFD, the replacement character, and the check below
            // makes sure nothing was stored under that name either.
            std::u16string replaced = bad;
            for (char16_t& c : replaced) {
                if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
            }
            EXPECT_FALSE(machine::ReadPrinterData(u"VEXL Color 4500", replaced));
        }
    }
    ClosePrinter(printer);
}

TEST_F(SpoolerTest, AnAbandonedBatchLeavesThePrinterDataAsStored)
{
    HANDLE printer = Open();
    std::u16string copies = u"Copies", help = u"HelpFileName";
    BYTE three = 3;
    ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &three, 1), ERROR_SUCCESS);
    // Deleting inside the batch; after the abandon the stored value must still be there.
    EXPECT_EQ(DeletePrinterDataW(printer, help.data()), ERROR_SUCCESS);
    EXPECT_EQ(AbandonPrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_FALSE(machine::ReadPrinterData(u"VEXL Color 4500", u"Copies"));
    EXPECT_TRUE(machine::ReadPrinterData(u"VEXL Color 4500", u"HelpFileName"));
    BYTE read = 0;
    DWORD needed = 0;
    // After the abandon, reads through the handle see the stored state again, not the batch's.
    EXPECT_EQ(GetPrinterDataW(printer, copies.data(), nullptr, &read, 1, &needed), ERROR_FILE_NOT_FOUND)
        << "reads through the handle no longer see the dropped changes";
    // A second abandon finds no open batch and is refused.
    EXPECT_EQ(AbandonPrinterDataBatch(printer), ERROR_INVALID_PARAMETER);  // no batch is open
    ClosePrinter(printer);
}

// The identity of the printer's file: a replace makes a new one.
ino_t PrinterFileIdentity()
{
    // Returns the inode of the first .printer file in the folder, or 0 when none is found or stat
    // fails; it is meaningful only while the folder holds one printer's file, as in the cases that
    // call it.
    for (const auto& entry : std::filesystem::directory_iterator(machine::Root() / "spooler" / "printers")) {
        struct stat status {};
        if (entry.path().extension() == ".printer" && ::stat(entry.path().c_str(), &status) == 0) return status.st_ino;
    }
    return 0;
}

TEST_F(SpoolerTest, ABatchOfTheStoredValuesLeavesThePrinterFileAndAChangeReplacesIt)
{
    HANDLE printer = Open();
    std::u16string copies = u"Copies", tray = u"Tray";
    BYTE three = 3, two = 2;
    ASSERT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &three, 1), ERROR_SUCCESS);
    ASSERT_EQ(SetPrinterDataW(printer, tray.data(), REG_BINARY, &two, 1), ERROR_SUCCESS);
    const ino_t stored = PrinterFileIdentity();
    // Zero would mean no printer file was found, which would make every later identity comparison
    // meaningless.
    ASSERT_NE(stored, 0u);

    ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
    // The batch rewrites both values with the bytes and types already stored, so ending it must
    // leave the file in place.
    EXPECT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &three, 1), ERROR_SUCCESS);
    EXPECT_EQ(SetPrinterDataW(printer, tray.data(), REG_BINARY, &two, 1), ERROR_SUCCESS);
    EXPECT_EQ(EndPrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(PrinterFileIdentity(), stored) << "nothing changed: no replace";

    // The same bytes of another type are a change.
    ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &three, 1), ERROR_SUCCESS);
    // One byte 2 again, but as REG_DWORD instead of REG_BINARY: a type change alone counts as a
    // change and replaces the file.
    EXPECT_EQ(SetPrinterDataW(printer, tray.data(), REG_DWORD, &two, 1), ERROR_SUCCESS);
    EXPECT_EQ(EndPrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_NE(PrinterFileIdentity(), stored);
    EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Tray"),
              (machine::PrinterData{REG_DWORD, std::string("\x02", 1)}));
    EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Copies"),
              (machine::PrinterData{REG_BINARY, std::string("\x03", 1)}));

    // Written ahead, the same: the stored values, named in another case,
    // leave the file; a change so named replaces the value it names.
    std::u16string upperCopies = u"COPIES", upperTray = u"TRAY";
    BYTE four = 4;
    const ino_t changed = PrinterFileIdentity();
    ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
    // The names differ from the stored ones only in case, and the values and types match what is
    // stored, so prepare and end must leave the file alone.
    EXPECT_EQ(SetPrinterDataW(printer, upperCopies.data(), REG_BINARY, &three, 1), ERROR_SUCCESS);
    EXPECT_EQ(SetPrinterDataW(printer, upperTray.data(), REG_DWORD, &two, 1), ERROR_SUCCESS);
    EXPECT_EQ(PreparePrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(EndPreparedPrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(PrinterFileIdentity(), changed) << "nothing changed: no replace";
    ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
    // A new byte under the upper-case name changes the value stored as "Copies" and replaces the
    // file.
    EXPECT_EQ(SetPrinterDataW(printer, upperCopies.data(), REG_BINARY, &four, 1), ERROR_SUCCESS);
    EXPECT_EQ(PreparePrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(EndPreparedPrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_NE(PrinterFileIdentity(), changed);
    EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Copies"),
              (machine::PrinterData{REG_BINARY, std::string("\x04", 1)}));
    for (const auto& entry : std::filesystem::directory_iterator(machine::Root() / "spooler" / "printers")) {
        if (entry.path().extension() != ".printer") continue;
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The file keeps each value name between tabs; the stored value keeps its first spelling,
        // and no second entry appears under the upper-case one.
        EXPECT_NE(text.find("\tCopies\t"), std::string::npos);
        EXPECT_EQ(text.find("COPIES"), std::string::npos) << "one value, under its first name";
    }
    ClosePrinter(printer);
}

TEST_F(SpoolerTest, ABatchWritesItsPrinterDataInOneReplaceOverWhatOthersWroteMeanwhile)
{
    HANDLE printer = Open();
    HANDLE other = Open();
    std::u16string copies = u"Copies", tray = u"Tray", help = u"HelpFileName", foreign = u"Foreign";
    BYTE three = 3, two = 2, seven = 7;
    ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &three, 1), ERROR_SUCCESS);
    EXPECT_EQ(SetPrinterDataW(printer, tray.data(), REG_BINARY, &two, 1), ERROR_SUCCESS);
    EXPECT_EQ(DeletePrinterDataW(printer, help.data()), ERROR_SUCCESS);
    // The value was deleted earlier in the same batch, so the batch's view no longer has it.
    EXPECT_EQ(DeletePrinterDataW(printer, help.data()), ERROR_FILE_NOT_FOUND);
    // Reads through the handle see the batch; the printer's file does not.
    BYTE read = 0;
    DWORD needed = 0;
    // Reads through the batch's handle see its pending value 3, while the file below has none yet.
    EXPECT_EQ(GetPrinterDataW(printer, copies.data(), nullptr, &read, 1, &needed), ERROR_SUCCESS);
    EXPECT_EQ(read, 3);
    EXPECT_FALSE(machine::ReadPrinterData(u"VEXL Color 4500", u"Copies"));
    EXPECT_TRUE(machine::ReadPrinterData(u"VEXL Color 4500", u"HelpFileName"));
    // Another handle writes at once, and its value stays.
    EXPECT_EQ(SetPrinterDataW(other, foreign.data(), REG_BINARY, &seven, 1), ERROR_SUCCESS);
    EXPECT_TRUE(machine::ReadPrinterData(u"VEXL Color 4500", u"Foreign"));

    // Ending applies the batch's sets and delete over the file as it is now, so the other handle's
    // value stays beside them.
    EXPECT_EQ(EndPrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Copies"),
              (machine::PrinterData{REG_BINARY, std::string("\x03", 1)}));
    EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Tray"),
              (machine::PrinterData{REG_BINARY, std::string("\x02", 1)}));
    EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Foreign"),
              (machine::PrinterData{REG_BINARY, std::string("\x07", 1)}));
    EXPECT_FALSE(machine::ReadPrinterData(u"VEXL Color 4500", u"HelpFileName"));
    // The batch is gone after the end, so ending again is refused.
    EXPECT_EQ(EndPrinterDataBatch(printer), ERROR_INVALID_PARAMETER);  // no batch is open
    ClosePrinter(other);
    ClosePrinter(printer);
}

// The files beside the printer's file that a replace writes ahead.
int PreparedPrinterFiles()
{
    // Counts the files whose names contain ".printer.~", the files a prepare writes beside the
    // printer's file.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(machine::Root() / "spooler" / "printers"))
        count += entry.path().filename().string().find(".printer.~") != std::string::npos;
    return count;
}

// A batch's file is written ahead of its end; the end puts it in place when
// nothing came in between, and otherwise makes the batch's changes again on
// the printer as stored then.
TEST_F(SpoolerTest, ABatchWrittenAheadKeepsWhatCameInBetween)
{
    // What happens between the prepare and the end: nothing, a write by another handle, a further
    // change in the batch, or an abandon.
    enum class Between { Nothing, OtherHandleWrites, BatchGrows, Abandoned };
    for (const Between between :
         {Between::Nothing, Between::OtherHandleWrites, Between::BatchGrows, Between::Abandoned}) {
        SCOPED_TRACE(static_cast<int>(between));
        HANDLE printer = Open();
        HANDLE other = Open();
        std::u16string copies = u"Copies", tray = u"Tray", foreign = u"Foreign";
        BYTE one = 1, three = 3, seven = 7;
        // Copies starts at 1 in each case, so an abandoned batch leaves 1 and an ended one 3.
        ASSERT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &one, 1), ERROR_SUCCESS);
        // The result is ignored because the value may be missing.
        DeletePrinterDataW(printer, tray.data());  // left by the case before, or none
        DeletePrinterDataW(printer, foreign.data());
        const ino_t stored = PrinterFileIdentity();

        ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
        EXPECT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &three, 1), ERROR_SUCCESS);
        EXPECT_EQ(PreparePrinterDataBatch(printer), ERROR_SUCCESS);
        // Preparing writes one file beside the printer's file, while the printer's file itself is
        // left unchanged.
        EXPECT_EQ(PreparedPrinterFiles(), 1);
        EXPECT_EQ(PrinterFileIdentity(), stored) << "written ahead, not yet in place";
        if (between == Between::OtherHandleWrites) {
            // The file written ahead lacks this value, so the end must redo the batch on the
            // printer as stored now to keep it.
            EXPECT_EQ(SetPrinterDataW(other, foreign.data(), REG_BINARY, &seven, 1), ERROR_SUCCESS);
        }
        if (between == Between::BatchGrows) {
            // A change made after the prepare is not in the file written ahead; the end must still
            // store it.
            EXPECT_EQ(SetPrinterDataW(printer, tray.data(), REG_BINARY, &seven, 1), ERROR_SUCCESS);
        }
        if (between == Between::Abandoned) {
            // Abandoning must also remove the file written ahead, which the count below checks.
            EXPECT_EQ(AbandonPrinterDataBatch(printer), ERROR_SUCCESS);
        } else {
            EXPECT_EQ(EndPrinterDataBatch(printer), ERROR_SUCCESS);
        }
        RemoveReplacedFiles();  // the old version, kept past the end's locks

        EXPECT_EQ(PreparedPrinterFiles(), 0) << "nothing is left beside the printer's file";
        // Only the abandoned case keeps the value set before the batch.
        const BYTE copiesNow = between == Between::Abandoned ? 1 : 3;
        EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Copies"),
                  (machine::PrinterData{REG_BINARY, std::string(1, static_cast<char>(copiesNow))}));
        EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Foreign").has_value(),
                  between == Between::OtherHandleWrites);
        EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Tray").has_value(), between == Between::BatchGrows);
        ClosePrinter(other);
        ClosePrinter(printer);
    }
    HANDLE printer = Open();
    // Preparing with no batch open is refused.
    EXPECT_EQ(PreparePrinterDataBatch(printer), ERROR_INVALID_PARAMETER);  // no batch is open
    ClosePrinter(printer);
}

// A batch that must not be written under the caller's lock ends only by
// putting its file written ahead in place: when the printer changed in
// between, it stays open to be written ahead again, and nothing is lost.
TEST_F(SpoolerTest, ABatchEndedOnlyFromItsFileWrittenAheadIsRedoneWhenOvertaken)
{
    HANDLE printer = Open();
    HANDLE other = Open();
    std::u16string copies = u"Copies", foreign = u"Foreign";
    BYTE three = 3, seven = 7;
    ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &three, 1), ERROR_SUCCESS);
    EXPECT_EQ(PreparePrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(SetPrinterDataW(other, foreign.data(), REG_BINARY, &seven, 1), ERROR_SUCCESS);
    // The other handle wrote after the prepare, so the file written ahead is stale: the end
    // reports ERROR_RETRY and leaves the batch open without storing it.
    EXPECT_EQ(EndPreparedPrinterDataBatch(printer), ERROR_RETRY);
    EXPECT_FALSE(machine::ReadPrinterData(u"VEXL Color 4500", u"Copies")) << "not yet written";

    // Preparing again builds on the printer as it is now, and this time the end puts the file in
    // place.
    EXPECT_EQ(PreparePrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(EndPreparedPrinterDataBatch(printer), ERROR_SUCCESS);
    RemoveReplacedFiles();
    // The abandon is refused, which shows the successful end closed the batch.
    EXPECT_EQ(AbandonPrinterDataBatch(printer), ERROR_INVALID_PARAMETER) << "the batch has ended";
    EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Copies"),
              (machine::PrinterData{REG_BINARY, std::string(1, '\3')}));
    EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Foreign"),
              (machine::PrinterData{REG_BINARY, std::string(1, '\7')}));
    // No file written ahead is left once the batch has ended and the replaced one is removed.
    EXPECT_EQ(PreparedPrinterFiles(), 0);
    ClosePrinter(other);
    ClosePrinter(printer);
}

// A batch written ahead and then overtaken by another writer is prepared
// again: when its changes make the same file of the printer as it is now
// (the other writer changed only a value the batch sets too), the file
// written ahead stays, with no write or flush; otherwise the new file is
// written, and what the other writer stored stays.
TEST_F(SpoolerTest, ABatchPreparedAgainKeepsItsFileWrittenAheadOnlyWhenItsBytesStay)
{
    struct Case {
        const char* between;
        const char16_t* name;
        BYTE value;
        bool sameBytes;
    };
    // When the other writer sets Copies, the batch's own value 3 overrides it and the file
    // prepared again has the same bytes; when it sets Foreign, the bytes differ.
    for (const Case& c : {Case{"the batch's own value", u"Copies", 5, true}, Case{"another value", u"Foreign", 7, false}}) {
        SCOPED_TRACE(c.between);
        HANDLE printer = Open();
        HANDLE other = Open();
        std::u16string copies = u"Copies", foreign = u"Foreign", name = c.name;
        BYTE one = 1, three = 3, value = c.value;
        ASSERT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &one, 1), ERROR_SUCCESS);
        DeletePrinterDataW(printer, foreign.data());  // left by the case before, or none
        ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
        EXPECT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &three, 1), ERROR_SUCCESS);
        EXPECT_EQ(PreparePrinterDataBatch(printer), ERROR_SUCCESS);
        EXPECT_EQ(SetPrinterDataW(other, name.data(), REG_BINARY, &value, 1), ERROR_SUCCESS);
        // Flushes counted from here, so the difference below covers only the second prepare.
        const std::int64_t flushes = machine::FlushesSoFar();
        EXPECT_EQ(PreparePrinterDataBatch(printer), ERROR_SUCCESS);
        // Same bytes: no write and no flush; other bytes: the new file is written with one flush.
        EXPECT_EQ(machine::FlushesSoFar() - flushes, c.sameBytes ? 0 : 1);
        // One file written ahead either way: a new one takes the old one's place.
        EXPECT_EQ(PreparedPrinterFiles(), 1);
        EXPECT_EQ(EndPreparedPrinterDataBatch(printer), ERROR_SUCCESS);
        RemoveReplacedFiles();

        EXPECT_EQ(PreparedPrinterFiles(), 0);
        EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Copies"),
                  (machine::PrinterData{REG_BINARY, std::string(1, '\3')}));
        // Foreign is kept only in the case where the other writer set it.
        EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"Foreign").has_value(), !c.sameBytes);
        ClosePrinter(other);
        ClosePrinter(printer);
    }
}

// A batch as a store pass makes it: written ahead, then put in place.
void StoreInBatch(HANDLE printer, const std::function<void()>& changes)
{
    // ASSERT is usable here because the helper returns void; a failure leaves the helper early.
    ASSERT_EQ(BeginPrinterDataBatch(printer), ERROR_SUCCESS);
    changes();
    EXPECT_EQ(PreparePrinterDataBatch(printer), ERROR_SUCCESS);
    EXPECT_EQ(EndPreparedPrinterDataBatch(printer), ERROR_SUCCESS);
    // Clears the replaced version so later file counts and reads see only the current file.
    RemoveReplacedFiles();
}

// Returns the value's first byte, or 0 when the read fails or the value is missing; the cases that
// use it store only nonzero values, so 0 means absent.
BYTE ReadByte(HANDLE printer, std::u16string name)
{
    BYTE value = 0;
    DWORD needed = 0;
    return GetPrinterDataW(printer, name.data(), nullptr, &value, 1, &needed) == ERROR_SUCCESS ? value : 0;
}

// The next batch starts from the printer as the batch before it stored it,
// and sees what another writer changed between them; nothing is lost.
TEST_F(SpoolerTest, ABatchAfterAnotherStartsFromThePrinterAsStored)
{
    // Static so the capture-less lambdas below, including the one run in a child process, can name
    // these without capturing them.
    static std::u16string copies = u"Copies", tray = u"Tray", foreign = u"Foreign";
    static BYTE two = 2, three = 3, seven = 7;
    const struct Writer {
        const char* name;
        std::function<void(HANDLE other)> writeForeign;
    } writers[] = {
        {"nobody", [](HANDLE) {}},
        {"another handle",
         [](HANDLE other) { EXPECT_EQ(SetPrinterDataW(other, foreign.data(), REG_BINARY, &seven, 1), ERROR_SUCCESS); }},
        {"another process",
         [](HANDLE) {
             // The child opens its own handle; its exit codes 1 and 2 tell a failed open from a
             // failed write, and 0 means success.
             EXPECT_EQ(RunInChildProcess([] {
                           HANDLE printer = nullptr;
                           std::u16string name = u"VEXL Color 4500";
                           if (!OpenPrinterW(name.data(), &printer, nullptr)) return 1;
                           const DWORD error = SetPrinterDataW(printer, foreign.data(), REG_BINARY, &seven, 1);
                           ClosePrinter(printer);
                           return error == ERROR_SUCCESS ? 0 : 2;
                       }),
                       0);
         }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        HANDLE printer = Open();
        HANDLE other = Open();
        // Clears values the previous writer case left, so each case starts from the same stored
        // state.
        DeletePrinterDataW(printer, tray.data());  // left by the case before, or none
        DeletePrinterDataW(printer, foreign.data());
        // ERROR_SUCCESS is 0, which is what the 0u here compares against.
        StoreInBatch(printer, [&] { EXPECT_EQ(SetPrinterDataW(printer, copies.data(), REG_BINARY, &three, 1), 0u); });
        writer.writeForeign(other);
        const bool written = std::string(writer.name) != "nobody";

        StoreInBatch(printer, [&] {
            // Inside the second batch, reads see what the first batch stored plus what the other
            // writer added after it.
            EXPECT_EQ(ReadByte(printer, copies), 3);
            EXPECT_EQ(ReadByte(printer, foreign), written ? 7 : 0);
            EXPECT_EQ(SetPrinterDataW(printer, tray.data(), REG_BINARY, &two, 1), ERROR_SUCCESS);
        });
        // Both handles, the batch's and the other one, must read the same stored state.
        for (HANDLE handle : {printer, other}) {
            EXPECT_EQ(ReadByte(handle, copies), 3);
            EXPECT_EQ(ReadByte(handle, tray), 2);
            EXPECT_EQ(ReadByte(handle, foreign), written ? 7 : 0);
        }
        // The file itself holds what the reads saw.
        const std::vector<std::uint8_t> bytes =
            ReadHostFileBytes(machine::Root() / "spooler" / "printers" / "VEXL%20COLOR%204500.printer");
        const std::string file(bytes.begin(), bytes.end());
        for (const char* name : {"\tCopies\t", "\tTray\t"}) EXPECT_NE(file.find(name), std::string::npos) << name;
        EXPECT_EQ(file.find("\tForeign\t") != std::string::npos, written);
        ClosePrinter(other);
        ClosePrinter(printer);
    }
}

TEST_F(SpoolerTest, ChangesAreSeenByAnotherProcess)
{
    // The parent has read the printer (and keeps its parse); the child writes
    // printer data and a new default DEVMODE through its own handle.
    EXPECT_FALSE(machine::ReadPrinterData(u"VEXL Color 4500", u"BatchInstallDone"));
    ASSERT_EQ(RunInChildProcess([] {
                  HANDLE printer = nullptr;
                  // The child opens by an upper-case name; the lookup still finds the same
                  // printer.
                  std::u16string name = u"VEXL COLOR 4500";
                  if (!OpenPrinterW(name.data(), &printer, nullptr)) return 1;
                  std::u16string value = u"BatchInstallDone";
                  DWORD done = 1;
                  // SetPrinterDataW returns an error code, so any nonzero result means failure.
                  if (SetPrinterDataW(printer, value.data(), REG_BINARY, reinterpret_cast<BYTE*>(&done), 4)) return 2;
                  std::string devmode = MakeDevmode(u"VEXL Color 4500", 8, DMORIENT_LANDSCAPE);
                  PRINTER_INFO_2W info{};
                  info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
                  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
                  // Level 2 with only the DEVMODE and attributes filled in; the texts are null.
                  if (!SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&info), 0)) return 3;
                  return ClosePrinter(printer) ? 0 : 4;
              }),
              0);

    const DWORD done = 1;
    EXPECT_EQ(machine::ReadPrinterData(u"VEXL Color 4500", u"BatchInstallDone"),
              (machine::PrinterData{REG_BINARY, std::string(reinterpret_cast<const char*>(&done), 4)}));
    HANDLE printer = Open();
    const std::vector<BYTE> block = FetchBlock(
        [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetPrinterW(printer, 2, buffer, size, needed); });
    ASSERT_FALSE(block.empty());
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    EXPECT_EQ(info->Attributes, PRINTER_ATTRIBUTE_LOCAL);
    EXPECT_EQ(TextIn(info->pComment, block), u"second floor");  // a NULL text keeps the stored one
    ASSERT_NE(info->pDevMode, nullptr);
    EXPECT_EQ(info->pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
    // The child's DEVMODE with 8 private bytes replaced the one carrying 1016.
    EXPECT_EQ(info->pDevMode->dmDriverExtra, 8);
    ClosePrinter(printer);
}

// A printer's file is named by its name folded to capitals, each byte of
// the folded UTF-8 outside A-Z, 0-9, '-' and '_' written as %XX: a name in
// another case finds the same file, and names apart only in such bytes do not.
TEST_F(SpoolerTest, APrinterFileIsNamedByItsFoldedNameAndOpensInAnyCase)
{
    // Example: "a.b c-1_2" folds to "A.B C-1_2"; '.' (0x2E) and ' ' (0x20) are escaped, giving
    // "A%2EB%20C-1_2". 'ü' folds to 'Ü', UTF-8 C3 9C; 'ÿ' folds to 'Ÿ', U+0178, UTF-8 C5 B8. '%'
    // itself is escaped as %25, so "a%20b" cannot share a file with "a b".
    const struct Case {
        std::u16string name, otherCase;
        const char* file;
    } cases[] = {
        {u"a.b c-1_2", u"A.B C-1_2", "A%2EB%20C-1_2.printer"},
        {u"b\u00fcro", u"B\u00dcRO", "B%C3%9CRO.printer"},
        {u"x\u00ff", u"X\u0178", "X%C5%B8.printer"},
        {u"a b", u"A B", "A%20B.printer"},
        {u"a%20b", u"A%20B", "A%2520B.printer"},
    };
    for (const Case& c : cases) {
        machine::PrinterSetup setup = LocalPrinter();
        setup.name = c.name;
        // Each case adds another printer beside the one from SetUp.
        machine::AddPrinter(setup);
        EXPECT_TRUE(std::filesystem::exists(machine::Root() / "spooler" / "printers" / c.file)) << c.file;
        // Opened by the other spelling, which must reach the file written for the first.
        HANDLE printer = Open(c.otherCase);
        const std::vector<BYTE> block = FetchBlock(
            [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetPrinterW(printer, 2, buffer, size, needed); });
        ASSERT_FALSE(block.empty());
        // The record gives the name as it was added, not as it was opened.
        EXPECT_EQ(TextIn(reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pPrinterName, block), c.name);
        ClosePrinter(printer);
    }
}

TEST_F(SpoolerTest, OpensByNameWithDistinctHandles)
{
    std::u16string unknown = u"No Such Printer";
    // Set to a non-null value so the check below shows a failed open writes nullptr to the handle.
    HANDLE printer = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(OpenPrinterW(unknown.data(), &printer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(printer, nullptr);

    HANDLE first = Open();
    HANDLE second = Open(u"vexl color 4500");
    EXPECT_NE(first, second);
    EXPECT_TRUE(ClosePrinter(first));
    // Closing a handle twice fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(ClosePrinter(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(second, 2, nullptr, 0, &needed));
    // ERROR_INSUFFICIENT_BUFFER is the normal size request, which shows the second handle was not
    // closed with the first.
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);  // the other handle still works

    // A removed printer is gone for open handles and new opens alike.
    ASSERT_TRUE(machine::RemovePrinter(u"VEXL COLOR 4500"));
    // The still-open handle is refused after the printer is removed.
    EXPECT_FALSE(GetPrinterW(second, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    std::u16string name = u"VEXL Color 4500";
    EXPECT_FALSE(OpenPrinterW(name.data(), &printer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    ClosePrinter(second);
}

TEST_F(SpoolerTest, ThePrintersPolicyRefusesAdministrationOrDataWrites)
{
    machine::PrinterSetup setup = LocalPrinter();
    setup.administrationAllowed = false;
    setup.printerDataReadOnly = true;
    machine::AddPrinter(setup);

    // Administer access is refused for either mask when administration is not allowed.
    for (ACCESS_MASK access : {PRINTER_ACCESS_ADMINISTER, PRINTER_ALL_ACCESS}) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE refused = nullptr;
        std::u16string name = setup.name;
        EXPECT_FALSE(OpenPrinterW(name.data(), &refused, &defaults));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    PRINTER_DEFAULTSW readOnly{nullptr, nullptr, PRINTER_READ};
    // Read access is granted; the handle is closed at once.
    ClosePrinter(Open(setup.name, &readOnly));

    HANDLE printer = Open();
    PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
    // Level-7 directory actions count as administration and are refused.
    EXPECT_FALSE(SetPrinterW(printer, 7, reinterpret_cast<BYTE*>(&publish), 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    std::u16string name = u"HelpFileName";
    BYTE byte = 1;
    EXPECT_EQ(SetPrinterDataW(printer, name.data(), REG_BINARY, &byte, 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeletePrinterDataW(printer, name.data()), ERROR_ACCESS_DENIED);
    DWORD needed = 0;
    // Reads still work when printer data is read-only; 10 is the size of the HelpFileName value
    // from LocalPrinter.
    EXPECT_EQ(GetPrinterDataW(printer, name.data(), nullptr, nullptr, 0, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(needed, 10u);
    ClosePrinter(printer);
}

TEST_F(SpoolerTest, SetPrinterStoresTheDirectoryActionAndRefusesBadInput)
{
    HANDLE printer = Open();
    std::u16string guid = u"{6F1B0C2E-0000-0000-0000-000000000001}";
    PRINTER_INFO_7W publish{guid.data(), DSPRINT_PUBLISH};
    ASSERT_TRUE(SetPrinterW(printer, 7, reinterpret_cast<BYTE*>(&publish), 0));
    PRINTER_INFO_7W update{nullptr, DSPRINT_UPDATE};
    // The update carries no GUID; the record below keeps the one the publish stored, with the new
    // action.
    ASSERT_TRUE(SetPrinterW(printer, 7, reinterpret_cast<BYTE*>(&update), 0));
    const std::vector<BYTE> block = FetchBlock(
        [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetPrinterW(printer, 7, buffer, size, needed); });
    ASSERT_FALSE(block.empty());
    const auto* info = reinterpret_cast<const PRINTER_INFO_7W*>(block.data());
    EXPECT_EQ(TextIn(info->pszObjectGUID, block), guid);
    EXPECT_EQ(info->dwAction, DSPRINT_UPDATE);

    // Level 0 is refused with ERROR_INVALID_LEVEL.
    EXPECT_FALSE(SetPrinterW(printer, 0, nullptr, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    // A DEVMODE whose header claims more than a public DEVMODE is refused, not copied.
    std::string devmode = MakeDevmode(u"X", 0);
    const WORD tooLarge = 4000;
    // dmSize is overwritten to claim more than a public DEVMODEW.
    std::memcpy(devmode.data() + offsetof(DEVMODEW, dmSize), &tooLarge, sizeof tooLarge);
    PRINTER_INFO_2W info2{};
    info2.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
    EXPECT_FALSE(SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&info2), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ClosePrinter(printer);

    // A setup whose DEVMODE bytes do not match their header is not stored.
    machine::PrinterSetup setup = LocalPrinter();
    // One byte short of dmSize + dmDriverExtra, which AddPrinter refuses by throwing
    // std::invalid_argument.
    setup.devmode.resize(setup.devmode.size() - 1);
    EXPECT_THROW(machine::AddPrinter(setup), std::invalid_argument);
}

TEST_F(SpoolerTest, InjectedFailuresReachEveryProcessAndCallsAreCounted)
{
    HANDLE printer = Open();
    // The failure is injected for GetPrinterW on this printer only; other calls keep working.
    machine::SetSpoolerFailure(u"VEXL Color 4500", "GetPrinterW", ERROR_NOT_ENOUGH_MEMORY);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);  // other calls go on working
    // The child opens its own handle and meets the same injected failure, so injected failures are
    // not confined to the process that set them.
    EXPECT_EQ(RunInChildProcess([] {
                  HANDLE child = nullptr;
                  std::u16string name = u"VEXL Color 4500";
                  DWORD size = 0;
                  if (!OpenPrinterW(name.data(), &child, nullptr)) return 1;
                  return !GetPrinterW(child, 2, nullptr, 0, &size) && GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? 0 : 2;
              }),
              0);

    machine::SetSpoolerFailure(u"VEXL Color 4500", "GetPrinterDataW", ERROR_ACCESS_DENIED);
    std::u16string name = u"HelpFileName";
    // The injected error is returned in place of the size request.
    EXPECT_EQ(GetPrinterDataW(printer, name.data(), nullptr, nullptr, 0, &needed), ERROR_ACCESS_DENIED);

    machine::ClearSpoolerFailures(u"VEXL Color 4500");
    // After clearing, the call gives the normal size request again.
    EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Two GetPrinterW calls in this process, failed or not; the child's call is not among them.
    // Failed calls count too, as the single GetPrinterDataW shows.
    EXPECT_EQ(machine::SpoolerCallCount("GetPrinterW"), 2u);
    EXPECT_EQ(machine::SpoolerCallCount("OpenPrinterW"), 1u);
    EXPECT_EQ(machine::SpoolerCallCount("GetPrinterDataW"), 1u);
    machine::ResetSpoolerCallCounts();
    EXPECT_EQ(machine::SpoolerCallCount("GetPrinterW"), 0u);
    ClosePrinter(printer);
}

TEST_F(SpoolerTest, EnumeratesFormsAndReadsJobs)
{
    // Sizes are in thousandths of a millimetre; A4 gets no imageable area here.
    machine::AddForm(u"A4", {210000, 297000});
    // Letter gets an explicit imageable area and the builtin flag.
    machine::AddForm(u"Letter", {215900, 279400}, RECTL{5000, 5000, 210900, 274400}, FORM_BUILTIN);
    HANDLE printer = Open();

    // Starts at 99 so the check below shows the call wrote the count.
    DWORD returned = 99;
    const std::vector<BYTE> forms = FetchBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
        return EnumFormsW(printer, 1, buffer, size, needed, &returned);
    });
    ASSERT_EQ(returned, 2u);
    const auto* form = reinterpret_cast<const FORM_INFO_1W*>(forms.data());
    EXPECT_EQ(TextIn(form[0].pName, forms), u"A4");
    // Without an imageable area given, A4's area reaches the page's full height.
    EXPECT_EQ(form[0].ImageableArea.bottom, 297000);
    EXPECT_EQ(TextIn(form[1].pName, forms), u"Letter");
    EXPECT_EQ(form[1].Flags, FORM_BUILTIN);
    EXPECT_EQ(form[1].ImageableArea.left, 5000);

    machine::JobSetup job;
    job.id = 12;
    job.document = u"Quarterly report";
    job.userName = u"alice";
    job.totalPages = 4;
    job.submitted = {2026, 1, 6, 31, 13, 45, 10, 250};
    // Four private bytes, so the job's DEVMODE must have sizeof(DEVMODEW) + 4 bytes inside the
    // level-2 block.
    job.devmode = MakeDevmode(u"VEXL Color 4500", 4);
    machine::AddJob(u"VEXL Color 4500", job);

    const std::vector<BYTE> level1 = FetchBlock(
        [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetJobW(printer, 12, 1, buffer, size, needed); });
    ASSERT_FALSE(level1.empty());
    const auto* info1 = reinterpret_cast<const JOB_INFO_1W*>(level1.data());
    EXPECT_EQ(TextIn(info1->pUserName, level1), u"alice");
    EXPECT_EQ(info1->TotalPages, 4u);
    // The milliseconds, the last field of the time submitted, come back unchanged.
    EXPECT_EQ(info1->Submitted.wMilliseconds, 250);

    const std::vector<BYTE> level2 = FetchBlock(
        [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetJobW(printer, 12, 2, buffer, size, needed); });
    ASSERT_FALSE(level2.empty());
    const auto* info2 = reinterpret_cast<const JOB_INFO_2W*>(level2.data());
    EXPECT_EQ(TextIn(info2->pDocument, level2), u"Quarterly report");
    EXPECT_EQ(TextIn(info2->pDriverName, level2), u"VEXL Color 4500 PCL");
    // Asserted so a DEVMODE that is missing or cut short fails here.
    ASSERT_TRUE(Inside(info2->pDevMode, sizeof(DEVMODEW) + 4, level2));

    DWORD needed = 0;
    // Job 13 was never added; asking for it gives ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(GetJobW(printer, 13, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ClosePrinter(printer);
}

}  // namespace
}  // namespace vexl::test
