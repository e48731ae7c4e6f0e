#include "common/storage/font_lists.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"

#include "common/storage/directories.h"
#include "platform/flush_count.h"
#include "storage/storage_fixture.h"
#include "support/child_process.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexl::test {
namespace {

using PersistenceTest = StorageTest;

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

void SetText(DriverContext* context, std::uint16_t id, const WCHAR* text)
{
    SetItemString(context, FindItem(context, id), text);
}

std::u16string Text(DriverContext* context, std::uint16_t id)
{
    WCHAR out[300] = {};
    GetItemString(context, FindItem(context, id), out, 300);
    return out;
}

// One value of every encoding, stored by one process and loaded by another.
TEST_F(PersistenceTest, EveryEncodingRoundTripsAcrossProcesses)
{
    ASSERT_EQ(RunInChildProcess([] {
                  ModelContext writer;
                  DriverContext* ctx = writer.get();
                  ctx->printer = OpenNamedPrinter(kPrinterName);
                  SetItemValue(ctx, rdmTrayField0, 1);              // u8
                  SetItemValue(ctx, rdmTray1Paper, 0xFEDC);         // u16
                  SetItemValue(ctx, rdmSourceOptionTypeDuplex, 1);  // bit
                  SetText(ctx, rdmDllLogCode, u"12345678");         // ANSI text, full field
                  SetItemValue(ctx, rdmLogging, 513);               // REG_DWORD
                  SetItemValue(ctx, rdmLock000InfoBitTray, 1);      // compound lock bits
                  SetItemValue(ctx, rdmPrnMethod, 255);             // INI u8
                  SetItemValue(ctx, rdmFrontFunc, 0x80000001u);     // INI u32 with bit 31
                  SetItemValue(ctx, rdmActionProof, 1);             // INI compound action word
                  SetText(ctx, wdmOvlPath, u"C:\\forms\\a.ovl");    // INI ANSI text (work area)
                  SetItemValue(ctx, rdmPrnFuncAuthenticationMode, 1);  // bit kept under its item name
                  StoreItem(ctx->printer, ctx, FindItem(ctx, rdmPrnFuncAuthenticationMode), nullptr);
                  // Without the settings modules a mode-2 pass would give every item
                  // its item name as key; the passes run without one here.
                  StoreItemsPass(ctx->printer, ctx, kAreaPrinter, kStorePrinterSide);
                  StoreItemsPass(ctx->printer, ctx, kAreaDevmode, 0);
                  StoreItemsPass(ctx->printer, ctx, kAreaWork, kStoreForce);
                  ClosePrinter(ctx->printer);
                  return ::testing::Test::HasFailure() ? 1 : 0;
              }),
              0);

    EXPECT_EQ(machine::ReadPrinterData(kPrinterName, u"Logging")->type, REG_DWORD);
    EXPECT_EQ(machine::ReadPrinterData(kPrinterName, u"DllUserCode")->bytes, std::string("12345678\0", 9));
    EXPECT_EQ(machine::ReadPrinterData(kPrinterName, u"rdmLock000InfoBit")->bytes, Bytes({0x02}));
    EXPECT_EQ(machine::ReadPrinterData(kPrinterName, u"rdmPrnFuncAuthenticationMode")->bytes, Bytes({1, 0, 0, 0}));
    const std::string ini = ReadHostFile(u"C:\\_vexl\\TZ16E170.ini");
    EXPECT_NE(ini.find("FrontFunc=2147483649"), std::string::npos);
    EXPECT_NE(ini.find("rdmAction=2"), std::string::npos);

    LoadStoredItems(printer_, kAllAreas, context());
    EXPECT_EQ(GetItemValue(context(), rdmTrayField0), 1u);
    EXPECT_EQ(GetItemValue(context(), rdmTray1Paper), 0xFEDCu);
    EXPECT_EQ(GetItemValue(context(), rdmSourceOptionTypeDuplex), 1u);
    EXPECT_EQ(Text(context(), rdmDllLogCode), u"12345678");
    EXPECT_EQ(GetItemValue(context(), rdmLogging), 513u);
    EXPECT_EQ(GetItemValue(context(), rdmLock000InfoBitTray), 1u);
    EXPECT_EQ(GetItemValue(context(), rdmPrnMethod), 255u);
    EXPECT_EQ(GetItemValue(context(), rdmFrontFunc), 0x80000001u);
    EXPECT_EQ(GetItemValue(context(), rdmActionProof), 1u);
    EXPECT_EQ(GetItemValue(context(), rdmActionSecurity), 0u);
    EXPECT_EQ(Text(context(), wdmOvlPath), u"C:\\forms\\a.ovl");
    EXPECT_EQ(GetItemValue(context(), rdmPrnFuncAuthenticationMode), 1u);
}

// The items the later settings fill to their full length: a password, a
// chapter page list, a watermark image path and a tray mask naming tray 29.
TEST_F(PersistenceTest, WidenedItemsRoundTripAcrossProcesses)
{
    const std::u16string password(200, u'p');
    std::u16string pages;
    while (pages.size() < 500) pages += u"12,";
    pages.resize(500);
    const std::u16string image = u"C:\\" + std::u16string(253, u'w') + u".bmp";
    ASSERT_EQ(image.size(), 261u - 1);
    const std::uint32_t trays = (1u << 29) | (1u << 25) | 1u;

    ASSERT_EQ(RunInChildProcess([&] {
                  ModelContext writer;
                  DriverContext* ctx = writer.get();
                  ctx->printer = OpenNamedPrinter(kPrinterName);
                  SetText(ctx, wdmAuthenticationPassword, password.c_str());
                  SetText(ctx, wdmChapterPage, pages.c_str());
                  SetText(ctx, wdmWmImage, image.c_str());
                  SetItemValue(ctx, rdmTrayChapterSep1, trays);
                  SetItemValue(ctx, wdmChapterTray, static_cast<std::uint32_t>(-2));
                  // Items without a key of their own are kept under their item names.
                  StoreItemsPass(ctx->printer, ctx, kAreaPrinter, kPassModeByName);
                  StoreItemsPass(ctx->printer, ctx, kAreaWork, kPassModeByName);
                  ClosePrinter(ctx->printer);
                  return ::testing::Test::HasFailure() ? 1 : 0;
              }),
              0);

    LoadItemsPass(printer_, context(), kAreaPrinter, kPassModeByName, nullptr);
    LoadItemsPass(printer_, context(), kAreaWork, kPassModeByName, nullptr);
    const auto longText = [&](std::uint16_t id) {
        WCHAR out[600] = {};
        GetItemString(context(), FindItem(context(), id), out, 600);
        return std::u16string(out);
    };
    EXPECT_EQ(longText(wdmAuthenticationPassword), password);
    EXPECT_EQ(longText(wdmChapterPage), pages);
    EXPECT_EQ(longText(wdmWmImage), image);
    EXPECT_EQ(GetItemValue(context(), rdmTrayChapterSep1), trays);
    EXPECT_EQ(static_cast<std::int32_t>(GetItemValue(context(), wdmChapterTray)), -2);
}

TEST_F(PersistenceTest, IniNumbersAndLegacyActionKeys)
{
    const WCHAR* ini = u"C:\\_vexl\\TZ16E170.ini";
    WriteIniString(kPrinterName, u"PrnMethod", u"-1", ini);
    WriteIniString(kPrinterName, u"ACT_PROOFPRINT", u"1", ini);
    WriteIniString(kPrinterName, u"APIUseFlag", u"  7zz", ini);
    LoadItemsOfClass(printer_, context(), kAreaDevmode, 0);
    EXPECT_EQ(GetItemValue(context(), rdmPrnMethod), 255u);
    EXPECT_EQ(GetItemValue(context(), rdmAPIUseFlag), 7u);
    EXPECT_EQ(GetItemValue(context(), rdmActionProof), 1u);
    // The first load migrated the member keys into the compound value.
    EXPECT_EQ(ReadIniInt(kPrinterName, u"rdmAction", -1, ini), 2);
}

TEST_F(PersistenceTest, KeepsEmptyIniValueClearsOnlyWhenPresent)
{
    const WCHAR* ini = GetSettingsIniPath(context());
    SetText(context(), rdmCopyProtectChar, u"keep");
    SetText(context(), wdmOvlPath, u"keep");
    SettingItemDescriptor* protect = FindItem(context(), rdmCopyProtectChar);
    SettingItemDescriptor* overlay = FindItem(context(), wdmOvlPath);
    protect->key = u"CopyProtectChar";
    EXPECT_FALSE(LoadItemFromIni(context(), protect, ini, nullptr, nullptr));
    EXPECT_EQ(Text(context(), rdmCopyProtectChar), u"keep");
    WriteIniString(kPrinterName, u"CopyProtectChar", u"", ini);
    WriteIniString(kPrinterName, u"OverlayDataPath", u"", ini);
    EXPECT_TRUE(LoadItemFromIni(context(), protect, ini, nullptr, nullptr));
    EXPECT_EQ(Text(context(), rdmCopyProtectChar), u"");
    EXPECT_FALSE(LoadItemFromIni(context(), overlay, ini, nullptr, nullptr));
    EXPECT_EQ(Text(context(), wdmOvlPath), u"keep");
}

TEST_F(PersistenceTest, PrinterDataValuesAreReadBounded)
{
    SetItemValue(context(), rdmTray1Paper, 0xABCD);
    SettingItemDescriptor* paper = FindItem(context(), rdmTray1Paper);
    // A shorter stored value leaves no stale byte behind it.
    DWORD one = 0x12;
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"Tray1Paper"), REG_BINARY, reinterpret_cast<BYTE*>(&one), 1);
    EXPECT_TRUE(LoadItemFromPrinterData(printer_, context(), paper, 0, nullptr));
    EXPECT_EQ(GetItemValue(context(), rdmTray1Paper), 0x12u);
    // A longer one leaves the item alone.
    DWORD four = 0x11223344;
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"Tray1Paper"), REG_BINARY, reinterpret_cast<BYTE*>(&four), 4);
    EXPECT_FALSE(LoadItemFromPrinterData(printer_, context(), paper, 0, nullptr));
    EXPECT_EQ(GetItemValue(context(), rdmTray1Paper), 0x12u);
    // A text that fills its field is terminated within it.
    const std::string full(9, 'A');
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DllUserCode"), REG_BINARY,
                    reinterpret_cast<BYTE*>(const_cast<char*>(full.data())), 9);
    EXPECT_TRUE(LoadItemFromPrinterData(printer_, context(), FindItem(context(), rdmDllLogCode), 0, nullptr));
    EXPECT_EQ(Text(context(), rdmDllLogCode), u"AAAAAAAA");
}

TEST_F(PersistenceTest, UnchangedPrinterSideItemsAreNotStored)
{
    StoreItemsPass(printer_, context(), kAreaPrinter, kStorePrinterSide);
    EXPECT_FALSE(machine::ReadPrinterData(kPrinterName, u"Tray1Paper"));
    StoreItemsPass(printer_, context(), kAreaPrinter, kStorePrinterSide | kStoreForce);
    EXPECT_EQ(machine::ReadPrinterData(kPrinterName, u"Tray1Paper")->bytes, Bytes({0, 0}));
}

TEST_F(PersistenceTest, LockDefaultDataNeverCarriesHeapAddresses)
{
    std::uint8_t* defaults = ctx_.work()->defaultStore;
    SettingItemDescriptor* fonts = FindItem(context(), rdmDeviceFont);
    std::uint8_t* field = defaults + GetStoreAreaBase(kAreaPrinter) + fonts->offset;
    std::memset(field, 0x5A, 8);
    defaults[0] = 'D';
    ASSERT_TRUE(WriteLockDefaultData(printer_, context()));
    const std::string stored = machine::ReadPrinterData(kPrinterName, u"LockDefaultData")->bytes;
    ASSERT_EQ(stored.size(), kSettingsStoreSize);
    EXPECT_EQ(stored[0], 'D');
    const std::size_t at = GetStoreAreaBase(kAreaPrinter) + fonts->offset;
    EXPECT_EQ(stored.substr(at, 8), std::string(8, '\0'));
    // Read back: a foreign address is zeroed too.
    std::string foreign = stored;
    std::memset(foreign.data() + at, 0x77, 8);
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"), REG_BINARY,
                    reinterpret_cast<BYTE*>(foreign.data()), static_cast<DWORD>(foreign.size()));
    ASSERT_TRUE(ReadLockDefaultData(printer_, context()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 8), std::string(8, '\0'));
}

TEST_F(PersistenceTest, LockDefaultDataOfTheShorterStoreIsReadAndTheRestZeroed)
{
    // Drivers before area 3 grew wrote a store of 10,072 bytes.
    std::uint8_t* defaults = ctx_.work()->defaultStore;
    std::memset(defaults, 0xAA, GetSettingsStoreSize());
    std::string old(10072, '\0');
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(1 + i % 251);
    auto store = [&](std::string blob) {
        return SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"), REG_BINARY,
                               reinterpret_cast<BYTE*>(blob.data()), static_cast<DWORD>(blob.size()));
    };
    ASSERT_EQ(store(old), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(ReadLockDefaultData(printer_, context()));
    EXPECT_EQ(std::memcmp(defaults, old.data(), GetDevmodeSize()), 0);
    EXPECT_EQ(std::memcmp(defaults + 6500, old.data() + 6500, 3572), 0);
    EXPECT_EQ(std::count(defaults + 10072, defaults + GetSettingsStoreSize(), 0), GetSettingsStoreSize() - 10072);

    // A blob of any other size is not a store: nothing changes.
    std::memset(defaults, 0xAA, GetSettingsStoreSize());
    ASSERT_EQ(store(std::string(10000, 'x')), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(ReadLockDefaultData(printer_, context()));
    EXPECT_EQ(defaults[0], 0xAA);
}

TEST_F(PersistenceTest, LockedValuesStopAtTheFirstMissingValue)
{
    SetItemValue(context(), rdmLock000InfoBitTray, 1);
    SetItemValue(context(), rdmLock000InfoBitMedia, 1);
    const std::string tray = Bytes({7, 0, 0, 0});
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockTrayData"), REG_BINARY,
                    reinterpret_cast<BYTE*>(const_cast<char*>(tray.data())), 4);
    EXPECT_FALSE(ApplyLockedValues(printer_, context()));
    EXPECT_EQ(GetItemValue(context(), dmDefaultSource), 7u);
}

TEST_F(PersistenceTest, FontSubstTableWithAMissingHalfStaysEmpty)
{
    FontSubstPair pair{};
    std::memcpy(pair.trueTypeFace, u"Arial", 12);
    std::memcpy(pair.deviceFont, u"Helv", 10);
    ASSERT_TRUE(WriteFontSubstPairs(printer_, &pair, 1, 0));
    const std::string count = Bytes({1, 0});
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"FontTableNum"), REG_BINARY,
                    reinterpret_cast<BYTE*>(const_cast<char*>(count.data())), 2);
    LoadFontSubstTable(printer_, context());
    EXPECT_EQ(GetItemValue(context(), rdmFontTableNum), 1u);
    auto* loaded = static_cast<FontSubstPair*>(GetItemHeapAddress(context(), rdmFontTable));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::u16string(loaded->deviceFont), u"Helv");
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DevFontTable1"));
    LoadFontSubstTable(printer_, context());
    EXPECT_EQ(GetItemValue(context(), rdmFontTableNum), 0u);
    EXPECT_EQ(GetItemHeapAddress(context(), rdmFontTable), nullptr);
    FreeFontListItems(context());
}

TEST_F(PersistenceTest, AFontTableCountFromPrinterDataIsNoLoopBound)
{
    // Three pairs behind a count of 65,535: the read stops at the first
    // missing pair instead of asking for every one of them.
    FontSubstPair pairs[3] = {};
    for (FontSubstPair& pair : pairs) std::memcpy(pair.trueTypeFace, u"Arial", 12);
    ASSERT_TRUE(WriteFontSubstPairs(printer_, pairs, 3, 0));
    const std::string count = Bytes({0xFF, 0xFF});
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"FontTableNum"), REG_BINARY,
                    reinterpret_cast<BYTE*>(const_cast<char*>(count.data())), 2);
    machine::ResetSpoolerCallCounts();
    LoadFontSubstTable(printer_, context());
    EXPECT_LE(machine::SpoolerCallCount("GetPrinterDataW"), 10u);
    EXPECT_EQ(GetItemValue(context(), rdmFontTableNum), 0u);
    EXPECT_EQ(GetItemHeapAddress(context(), rdmFontTable), nullptr);

    // A whole table longer than the list can hold keeps its first pairs.
    std::vector<FontSubstPair> many(kMaxFontSubstPairs + 1);
    ASSERT_TRUE(WriteFontSubstPairs(printer_, many.data(), static_cast<std::uint32_t>(many.size()), 0));
    LoadFontSubstTable(printer_, context());
    EXPECT_EQ(GetItemValue(context(), rdmFontTableNum), kMaxFontSubstPairs);
    FreeFontListItems(context());
}

TEST(StoredLayouts, GoldenBytes)
{
    DeviceFontRecord font{};
    font.id = 0x01020304;
    font.name[0] = u'A';
    font.name[1] = 0x263A;
    std::uint8_t bytes[kDeviceFontRecordSize] = {};
    EncodeDeviceFontRecord(font, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), Bytes({4, 3, 2, 1, 'A', 0, 0x3A, 0x26}));
    EXPECT_EQ(DecodeDeviceFontRecord(bytes).name[1], 0x263A);

    CustomMediaRecord media{};
    media.quot = 2;
    media.charSet = 0x80;
    std::memcpy(media.name, "Thick", 5);
    std::uint8_t record[kCustomMediaRecordSize] = {};
    EncodeCustomMediaRecord(media, record);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 13),
              Bytes({2, 0, 0, 0, 0x80, 0, 0, 0, 'T', 'h', 'i', 'c', 'k'}));
    std::memset(record + 8, 'x', 260);  // no terminator inside the record
    EXPECT_EQ(std::strlen(DecodeCustomMediaRecord(record).name), 259u);
}

TEST_F(PersistenceTest, SpecialFunctionEightFromTheUserInformationFile)
{
    const std::u16string modelIni = std::u16string(kDriverFolder) + u"\\TZ16E172.ini";
    WriteIniString(kPrinterName, u"UserInfomationFile", u"%SYSTEMDRIVE%\\ui.ini", modelIni.c_str());
    WriteIniString(u"Common", u"SectionName", u"Printer", u"C:\\ui.ini");
    WriteIniString(kPrinterName, u"Function8", u"5", u"C:\\ui.ini");
    LoadSpecialFunctions(context());
    EXPECT_EQ(GetItemValue(context(), wdmSpecial8), 5u);
    EXPECT_EQ(GetItemValue(context(), wdmSpecial1), 0u);
}

// A process killed anywhere in its store passes (while it writes its files
// ahead, or puts them in place under the mutex) leaves each file whole, as
// one pass or the next wrote it, and the mutex free; the next store removes
// what it left beside the files.
TEST_F(PersistenceTest, AStoreKilledAtAnyPointLeavesWholeFiles)
{
    for (const int lifetime : {35, 80, 150}) {
        RunInChildProcessUntilKilled(
            [] {
                ModelContext writer;
                DriverContext* ctx = writer.get();
                ctx->printer = OpenNamedPrinter(kPrinterName);
                for (std::uint32_t n = 0;; ++n) {
                    SetItemValue(ctx, rdmLogging, 500 + n % 2);
                    SetItemValue(ctx, rdmFrontFunc, 600 + n % 2);
                    StoreItemsPass(ctx->printer, ctx, kAllAreas, kStoreForce);
                }
            },
            std::chrono::milliseconds(lifetime));
        const auto logging = machine::ReadPrinterData(kPrinterName, u"Logging");
        if (logging) {
            EXPECT_TRUE(logging->bytes == Bytes({0xF4, 1, 0, 0}) || logging->bytes == Bytes({0xF5, 1, 0, 0}));
        }
        const std::string ini = ReadHostFile(u"C:\\_vexl\\TZ16E170.ini");
        EXPECT_TRUE(ini.empty() || ini.find("FrontFunc=600\r\n") != std::string::npos ||
                    ini.find("FrontFunc=601\r\n") != std::string::npos);
    }
    SetItemValue(context(), rdmLogging, 9);
    SetItemValue(context(), rdmFrontFunc, 10);
    ASSERT_TRUE(StoreItemsPass(printer_, context(), kAllAreas, kStoreForce));  // the mutex is free
    EXPECT_EQ(machine::ReadPrinterData(kPrinterName, u"Logging")->bytes, Bytes({9, 0, 0, 0}));
    EXPECT_NE(ReadHostFile(u"C:\\_vexl\\TZ16E170.ini").find("FrontFunc=10\r\n"), std::string::npos);
    for (const std::filesystem::path& folder :
         {machine::Root() / "spooler" / "printers", machine::HostPath(u"C:\\_vexl")}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.find(".~") == std::string::npos && !name.ends_with(".tmp")) << name;
        }
    }
}

// Eight processes store changed passes on one printer at once, each pass
// one value of the printer's data and one of the settings INI, both set to
// the same number, while this process loads the settings again and again.
// Each store writes its two files ahead and puts both in place in its turn
// under one hold of the settings mutex: no pass flushes more than its two
// files (one overtaken by another writer would write and flush them again),
// no load sees the printer's data of one pass beside the INI of another,
// and the files left hold one pass, the last of one writer.
TEST_F(PersistenceTest, StoresOfEightProcessesAtOnceFlushEachFileOnceAndEveryLoadSeesOnePass)
{
    constexpr int kWriters = 8;
    constexpr std::uint32_t kPasses = 16;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char go = 0;
            if (::read(start[0], &go, 1) != 1) ::_exit(3);
            ModelContext writer;
            DriverContext* ctx = writer.get();
            ctx->printer = OpenNamedPrinter(kPrinterName);
            ctx->workArea->useSettingsMutex = 1;  // as a context of a caller that does not hold it
            std::int64_t flushes = 0;
            bool stored = true;
            for (std::uint32_t n = 0; n < kPasses; ++n) {
                const std::uint32_t value = 1000 + 100 * static_cast<std::uint32_t>(w) + n;
                SetItemValue(ctx, rdmLogging, value);
                SetItemValue(ctx, rdmFrontFunc, value);
                const std::int64_t before = machine::FlushesSoFar();
                stored = StoreItemsPass(ctx->printer, ctx, kAllAreas, kStoreForce) && stored;
                flushes += machine::FlushesSoFar() - before;
            }
            ::_exit(!stored ? 1 : flushes > 2 * static_cast<std::int64_t>(kPasses) ? 2 : 0);
        }
        ASSERT_GT(child, 0);
        writers.push_back(child);
    }
    ::close(start[0]);
    // A first pass, so that every load finds both values.
    SetItemValue(context(), rdmLogging, 7);
    SetItemValue(context(), rdmFrontFunc, 7);
    ASSERT_TRUE(StoreItemsPass(printer_, context(), kAllAreas, kStoreForce));
    const std::string go(kWriters, 'g');
    ASSERT_EQ(::write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    ::close(start[1]);

    context()->workArea->useSettingsMutex = 1;
    int loads = 0, mixed = 0, running = kWriters;
    std::string firstMixed;
    while (running > 0) {
        LoadItemsPass(printer_, context(), kAllAreas, 0, nullptr);
        const std::uint32_t data = GetItemValue(context(), rdmLogging), ini = GetItemValue(context(), rdmFrontFunc);
        ++loads;
        if (data != ini && mixed++ == 0) firstMixed = std::to_string(data) + " beside " + std::to_string(ini);
        for (pid_t& writer : writers) {
            int status = 0;
            if (writer <= 0 || ::waitpid(writer, &status, WNOHANG) != writer) continue;
            writer = 0;
            --running;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "1: a store failed; 2: a pass flushed more than its two files";
        }
    }
    context()->workArea->useSettingsMutex = 0;
    EXPECT_GT(loads, 1);
    EXPECT_EQ(mixed, 0) << mixed << " of " << loads << " loads saw two passes, the first " << firstMixed;

    const auto logging = machine::ReadPrinterData(kPrinterName, u"Logging");
    ASSERT_TRUE(logging && logging->bytes.size() == 4);
    std::uint32_t last = 0;
    std::memcpy(&last, logging->bytes.data(), 4);
    EXPECT_EQ(last % 100, kPasses - 1) << last;
    EXPECT_NE(ReadHostFile(u"C:\\_vexl\\TZ16E170.ini").find("FrontFunc=" + std::to_string(last) + "\r\n"),
              std::string::npos)
        << last;
}

// A thread that holds the settings mutex through another library (its own
// copy of the common library, which knows nothing of this one's holds)
// stores while another process's store has passed the disk gate alone and
// waits for that mutex: the thread's store goes on without the gate, and
// both stores end.
TEST_F(PersistenceTest, AStoreUnderTheMutexOfAnotherLibraryDoesNotWaitForTheDiskGate)
{
    using namespace std::chrono_literals;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        ::close(start[1]);
        char go = 0;
        if (::read(start[0], &go, 1) != 1) ::_exit(3);
        ModelContext writer;
        DriverContext* ctx = writer.get();
        ctx->printer = OpenNamedPrinter(kPrinterName);
        ctx->workArea->useSettingsMutex = 1;
        SetItemValue(ctx, rdmLogging, 21);
        SetItemValue(ctx, rdmFrontFunc, 22);
        ::_exit(StoreItemsPass(ctx->printer, ctx, kAllAreas, kStoreForce) ? 0 : 1);
    }
    ASSERT_GT(other, 0);
    ::close(start[0]);
    HANDLE held = CreateMutexW(nullptr, FALSE, u"Global\\VexlMutexTse");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(WaitForSingleObject(held, 0), WAIT_OBJECT_0);
    ASSERT_EQ(::write(start[1], "g", 1), 1);
    ::close(start[1]);
    // The other store passes the gate alone, then waits for the mutex.
    const std::filesystem::path gate = machine::Root() / "disk-gate.lock";
    bool gateTaken = false;
    for (int wait = 0; wait < 2000 && !gateTaken; ++wait) {
        const int fd = ::open(gate.c_str(), O_RDONLY | O_CLOEXEC);
        gateTaken = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);
        if (!gateTaken) std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(gateTaken) << "the other store never passed the gate alone";

    // Were the store to wait for the gate, the other store's end would free it.
    std::promise<void> stored;
    std::future<void> done = stored.get_future();
    bool waitedForGate = false;
    std::thread watch([&] {
        waitedForGate = done.wait_for(30s) != std::future_status::ready;
        if (waitedForGate) ::kill(other, SIGKILL);
    });
    context()->workArea->useSettingsMutex = 1;
    SetItemValue(context(), rdmLogging, 31);
    SetItemValue(context(), rdmFrontFunc, 32);
    EXPECT_TRUE(StoreItemsPass(printer_, context(), kAllAreas, kStoreForce));
    ReleaseMutex(held);
    stored.set_value();
    watch.join();
    EXPECT_FALSE(waitedForGate) << "the store waited for the gate of a store that waits for its mutex";
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    context()->workArea->useSettingsMutex = 0;
    CloseHandle(held);
    // The other store came last: it waited for the mutex.
    EXPECT_EQ(machine::ReadPrinterData(kPrinterName, u"Logging")->bytes, Bytes({21, 0, 0, 0}));
    EXPECT_NE(ReadHostFile(u"C:\\_vexl\\TZ16E170.ini").find("FrontFunc=22\r\n"), std::string::npos);
}

// A store on a full disk answers failure with its cause and changes no file;
// once there is room again the next store writes.
TEST_F(PersistenceTest, AStoreOnAFullDiskAnswersFailureAndChangesNothing)
{
    SetItemValue(context(), rdmLogging, 7);     // printer data
    SetItemValue(context(), rdmFrontFunc, 11);  // the settings INI
    ASSERT_TRUE(StoreItemsPass(printer_, context(), kAllAreas, kStoreForce));
    if (::geteuid() != 0) GTEST_SKIP() << "a small filesystem is mounted only by root";
    std::vector<std::unique_ptr<SmallDisk>> disks;
    for (const std::filesystem::path& folder :
         {machine::Root() / "spooler" / "printers", machine::HostPath(u"C:\\_vexl")}) {
        disks.push_back(std::make_unique<SmallDisk>(folder));
        if (!disks.back()->mounted())
            GTEST_SKIP() << "no small filesystem can be mounted here: " << disks.back()->error();
    }
    std::vector<std::map<std::string, std::string>> before;
    for (const auto& disk : disks) {
        disk->Fill();
        before.push_back(disk->Files());
    }

    SetItemValue(context(), rdmLogging, 8);
    SetItemValue(context(), rdmFrontFunc, 12);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(StoreItemsPass(printer_, context(), kAllAreas, kStoreForce));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    for (std::size_t i = 0; i < disks.size(); ++i) EXPECT_TRUE(disks[i]->Files() == before[i]) << "disk " << i;

    for (const auto& disk : disks) disk->Free();
    EXPECT_TRUE(StoreItemsPass(printer_, context(), kAllAreas, kStoreForce));
    EXPECT_EQ(machine::ReadPrinterData(kPrinterName, u"Logging")->bytes, Bytes({8, 0, 0, 0}));
    EXPECT_NE(ReadHostFile(u"C:\\_vexl\\TZ16E170.ini").find("FrontFunc=12"), std::string::npos);
}

// A pass whose one file cannot be written puts neither in place and answers
// why: the settings INI read-only, or the disk of one of the two files full.
TEST_F(PersistenceTest, APassThatCannotWriteOneOfItsFilesWritesNeither)
{
    const std::filesystem::path printers = machine::Root() / "spooler" / "printers";
    const std::filesystem::path settings = machine::HostPath(u"C:\\_vexl");
    const WCHAR* ini = u"C:\\_vexl\\TZ16E170.ini";
    const struct {
        const char* blocked;
        std::filesystem::path fullDisk;  // empty: the settings INI is made read-only
        DWORD error;
    } cases[] = {
        {"a read-only settings INI", {}, ERROR_ACCESS_DENIED},
        {"the settings INI's disk full", settings, ERROR_DISK_FULL},
        {"the printer's disk full", printers, ERROR_DISK_FULL},
    };
    std::uint32_t value = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        SetItemValue(context(), rdmLogging, ++value);  // printer data
        SetItemValue(context(), rdmFrontFunc, value);  // the settings INI
        ASSERT_TRUE(StoreItemsPass(printer_, context(), kAllAreas, kStoreForce));
        std::unique_ptr<SmallDisk> disk;
        if (c.fullDisk.empty()) {
            ASSERT_TRUE(SetFileAttributesW(ini, FILE_ATTRIBUTE_READONLY));
        } else {
            if (::geteuid() != 0) continue;  // a small filesystem is mounted only by root
            disk = std::make_unique<SmallDisk>(c.fullDisk);
            if (!disk->mounted()) continue;
            disk->Fill();
        }
        const std::string data = machine::ReadPrinterData(kPrinterName, u"Logging")->bytes;
        const std::string text = ReadHostFile(ini);

        SetItemValue(context(), rdmLogging, value + 100);
        SetItemValue(context(), rdmFrontFunc, value + 100);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(StoreItemsPass(printer_, context(), kAllAreas, kStoreForce));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(machine::ReadPrinterData(kPrinterName, u"Logging")->bytes, data);
        EXPECT_EQ(ReadHostFile(ini), text);
        if (c.fullDisk.empty()) SetFileAttributesW(ini, FILE_ATTRIBUTE_NORMAL);
    }
}

}  // namespace
}  // namespace vexl::test
