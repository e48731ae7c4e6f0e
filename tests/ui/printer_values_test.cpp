// The printer-data and registry values of the interface library, byte for
// byte, the font tables, the lock values and the DEVMODE a document sheet
// writes out.
#include "ui/base/printer_values.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/paper_sync.h"
#include "common/core/store.h"
#include "common/storage/directories.h"
#include "common/storage/font_lists.h"
#include "common/storage/persistence.h"
#include "platform/printers.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/storage/ini.h"
#include "ui/base/job_ticket.h"
#include "ui/sheets/sheet_apply.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

// Holds one value read back from printer data or the registry. found is true only when the read
// call returned ERROR_SUCCESS; otherwise type and bytes are whatever the failed read left.
struct Value {
    DWORD type = 0;
    std::vector<std::uint8_t> bytes;
    bool found = false;
};

// Reads a printer-data value in two calls. The first passes a null buffer of size 0 only to learn
// the needed byte count. The second reads into a buffer of exactly that size. The name is copied
// into a mutable string because GetPrinterDataW takes a non-const pointer.
Value ReadValue(HANDLE printer, const std::u16string& name)
{
    Value value;
    std::u16string valueName = name;
    DWORD needed = 0;
    GetPrinterDataW(printer, valueName.data(), &value.type, nullptr, 0, &needed);
    value.bytes.resize(needed);
    value.found =
        GetPrinterDataW(printer, valueName.data(), &value.type, value.bytes.data(), needed, &needed) == ERROR_SUCCESS;
    return value;
}

// Encodes text as UTF-16 little-endian, low byte first, optionally followed by a two-byte
// terminator. For example, u"AB" with terminated true gives 41 00 42 00 00 00, the layout of a
// REG_SZ value that includes its terminator.
std::vector<std::uint8_t> TextBytes(std::u16string_view text, bool terminated)
{
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminated) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Gives each test its own driver context. If Create returns null, the ASSERT in SetUp stops the
// test. TearDown checks for null, so a failed SetUp never releases a context it does not have.
class PrinterValuesTest : public UiPrinterTest {
protected:
    void SetUp() override
    {
        UiPrinterTest::SetUp();
        context_ = Create();
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override
    {
        if (context_) ReleaseDriverContext(context_, kReleaseDestroy);
        UiPrinterTest::TearDown();
    }
    DriverContext* context_ = nullptr;
};

TEST_F(PrinterValuesTest, FileNamesAndNamesAreStoredWithTheirExactByteCounts)
{
    // The ED file name is put into the model file's DriversFileName section first, so the stored
    // "VXED.DLL" can only have come from there.
    WritePrivateProfileStringW(u"DriversFileName", u"DriverEDFileName", u"VXED.DLL", GetModelFilePath(context_));
    EXPECT_TRUE(ui::WriteDriverFileNames(printer_, context_));
    EXPECT_TRUE(ui::WritePrinterNameValue(printer_, context_));
    EXPECT_TRUE(ui::WriteDriverNameValue(printer_, context_));
    EXPECT_TRUE(ui::WriteLogFileName(TRUE, context_));

    // The spool library and ini names come from the model record and are expected without a
    // terminator. Every other name is expected with one.
    const ModelRecord* record = context_->modelRecord;
    const struct {
        std::u16string name;
        std::vector<std::uint8_t> bytes;
    } expected[] = {
        {u"SPLUserModePrinterDriver", TextBytes(record->spoolLibraryName, false)},
        {u"DriverIniFileName", TextBytes(record->settingsIniName, false)},
        {u"DriverGRFileName", TextBytes(u"TZ16E100.DLL", true)},
        {u"DriverEDFileName", TextBytes(u"VXED.DLL", true)},
        {u"VEXLPrinterName", TextBytes(kPrinterName, true)},
        {u"DriverName", TextBytes(kDriverName, true)},
        {u"LogFileName", TextBytes(u"TZ16E100.log", true)},
    };
    for (const auto& value : expected) {
        SCOPED_TRACE(std::string(value.name.begin(), value.name.end()));
        // Reads through the machine's printer store rather than GetPrinterDataW, so the check sees
        // the raw stored type and bytes.
        const std::optional<machine::PrinterData> stored = machine::ReadPrinterData(kPrinterName, value.name);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->type, REG_SZ);
        EXPECT_EQ(std::vector<std::uint8_t>(stored->bytes.begin(), stored->bytes.end()), value.bytes);
    }

    // 261 WCHARs: up to 260 characters plus the terminator.
    WCHAR name[261] = {};
    EXPECT_TRUE(ui::ReadPrinterNameValue(printer_, name, context_));
    EXPECT_EQ(std::u16string(name), kPrinterName);
}

TEST_F(PrinterValuesTest, AShorterCurrentFontTableLeavesNoPairsOfTheLongerOneBehind)
{
    // Five pairs, each with only its first character set and the rest zero. Pair i holds 'A'+i and
    // 'a'+i.
    std::vector<FontSubstPair> pairs(5);
    for (int i = 0; i < 5; ++i) {
        pairs[i].trueTypeFace[0] = static_cast<char16_t>(u'A' + i);
        pairs[i].deviceFont[0] = static_cast<char16_t>(u'a' + i);
    }
    ASSERT_TRUE(ui::WriteFontTables(printer_, pairs.data(), 5, 0));
    // Rewriting with three pairs after five must delete entries 4 and 5. Otherwise a reader of the
    // longer table would still find them.
    ASSERT_TRUE(ui::WriteFontTables(printer_, pairs.data(), 3, 0));
    for (const char16_t* prefix : {u"TTFontTable", u"DevFontTable"}) {
        for (int n = 1; n <= 5; ++n) {
            // The value name is the prefix plus one digit, which covers n from 1 to 5 only.
            const Value value = ReadValue(printer_, prefix + std::u16string(1, static_cast<char16_t>(u'0' + n)));
            EXPECT_EQ(value.found, n <= 3) << n;
            if (n <= 3) {
                // Each stored table entry is a 64-byte binary value.
                EXPECT_EQ(value.bytes.size(), 64u);
            }
        }
    }
    // Both counts are stored as two bytes, little-endian.
    EXPECT_EQ(ReadValue(printer_, u"LastFontTableNum").bytes, (std::vector<std::uint8_t>{3, 0}));
    EXPECT_EQ(ReadValue(printer_, u"FontTableNum").bytes, (std::vector<std::uint8_t>{3, 0}));
    const Value first = ReadValue(printer_, u"DevFontTable1");
    EXPECT_EQ(first.bytes[0], 'a');
    EXPECT_EQ(first.type, REG_BINARY);

    // The default table has names of its own and comes back as the store's table.
    ASSERT_TRUE(ui::WriteFontTables(printer_, pairs.data(), 2, kFontsDefaultTable));
    EXPECT_EQ(ReadValue(printer_, u"DefFontTableNum").bytes, (std::vector<std::uint8_t>{2, 0}));
    EXPECT_TRUE(ReadValue(printer_, u"TTFontDefTable2").found);
    EXPECT_TRUE(ui::LoadDefaultFontTable(printer_, context_));
    // Loading puts the default table into the store's heap item. table[1] is the second pair, so
    // it holds 'B' and 'b'.
    ASSERT_EQ(GetItemValue(context_, rdmFontTableNum), 2u);
    const auto* table = static_cast<const FontSubstPair*>(GetItemHeapAddress(context_, rdmFontTable));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[1].trueTypeFace[0], u'B');
    EXPECT_EQ(table[1].deviceFont[0], u'b');
}

// Creates the key under HKEY_LOCAL_MACHINE if it is missing. The caller gives the size in bytes
// including any terminator; for example, u"1" is 4 bytes.
void SetMachineValue(const WCHAR* keyPath, const WCHAR* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

// Reads into a fixed 520-byte buffer, room for 260 UTF-16 characters. When the key or value is
// missing, found is false and bytes is empty.
Value ReadMachineValue(const WCHAR* keyPath, const WCHAR* name)
{
    Value value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return value;
    value.bytes.resize(520);
    DWORD size = 520;
    value.found = RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size) == ERROR_SUCCESS;
    value.bytes.resize(value.found ? size : 0);
    RegCloseKey(key);
    return value;
}

TEST_F(PrinterValuesTest, RegistryValuesFollowTheirTypes)
{
    const WCHAR* setup = u"Software\\VORNA\\VexlDrvCustomSetup";
    // With no value at all the setting is off. A REG_SZ "1" also leaves it off, so only a
    // REG_DWORD of 1 turns it on.
    EXPECT_FALSE(ui::IsSaveDeviceSetupOn(context_));
    SetMachineValue(setup, u"SaveDeviceSetup", REG_SZ, u"1", 4);
    EXPECT_FALSE(ui::IsSaveDeviceSetupOn(context_));
    const DWORD one = 1;
    SetMachineValue(setup, u"SaveDeviceSetup", REG_DWORD, &one, 4);
    EXPECT_TRUE(ui::IsSaveDeviceSetupOn(context_));

    const WCHAR* printLog = u"Software\\VORNA\\PrintLog";
    const DWORD ten = 10;
    // The directory is only a terminator (2 bytes) and the size is 10. EnsurePrintLogDefaults
    // replaces the empty directory with the default and keeps the existing size.
    SetMachineValue(printLog, u"LogFileDirectory", REG_SZ, u"", 2);
    SetMachineValue(printLog, u"MaxLogFileSize", REG_DWORD, &ten, 4);
    EXPECT_TRUE(ui::EnsurePrintLogDefaults(context_));
    EXPECT_EQ(ReadMachineValue(printLog, u"LogFileDirectory").bytes, TextBytes(u"C:\\WINDOWS\\temp\\PrintLog", true));
    EXPECT_EQ(ReadMachineValue(printLog, u"MaxLogFileSize").bytes, (std::vector<std::uint8_t>{10, 0, 0, 0}));

    // 14 bytes are six characters of "D:\cfg" (12 bytes) plus a 2-byte terminator.
    EXPECT_TRUE(ui::WriteDriverRegistryValue(u"_VEXLDirectory", u"D:\\cfg", 14));
    const Value directory = ReadMachineValue(u"SOFTWARE\\VORNA\\VexlDrv", u"_VEXLDirectory");
    EXPECT_EQ(directory.type, REG_SZ);
    // Reading a text gives it its terminator.
    EXPECT_EQ(directory.bytes, TextBytes(u"D:\\cfg", true));
}

TEST_F(PrinterValuesTest, LockValuesAreWrittenOnlyForTheLocksThatAreOn)
{
    // Only the NUP-kind lock bit is on. Its two values are written as 4-byte little-endian numbers
    // 2 and 3, and the locks that are off leave no values.
    SetItemValue(context_, rdmLock000InfoBitNupKind, 1);
    SetItemValue(context_, rdmNUPPOSTKind, 2);
    SetItemValue(context_, rdmNUPType, 3);
    EXPECT_TRUE(ui::WriteLockValues(printer_, context_));
    EXPECT_EQ(ReadValue(printer_, u"LockNUPPOSTKindData").bytes, (std::vector<std::uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(ReadValue(printer_, u"LockNUPTypeData").bytes, (std::vector<std::uint8_t>{3, 0, 0, 0}));
    for (const char16_t* other :
         {u"LockTrayData", u"LockMediaData", u"LockPrnMethodData", u"LockColorData", u"LockDuplexTypeData"})
        EXPECT_FALSE(ReadValue(printer_, other).found);

    // A failed write stops the ones after it.
    SetItemValue(context_, rdmLock000InfoBitDuplex, 1);
    // The NUP type value is deleted first so that it will be found again only if the failing run
    // rewrites it. Neither it nor the newly locked duplex value appears.
    DeletePrinterDataW(printer_, std::u16string(u"LockNUPTypeData").data());
    machine::SetSpoolerFailure(kPrinterName, "SetPrinterDataW", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ui::WriteLockValues(printer_, context_));
    machine::ClearSpoolerFailures(kPrinterName);
    EXPECT_FALSE(ReadValue(printer_, u"LockNUPTypeData").found);
    EXPECT_FALSE(ReadValue(printer_, u"LockDuplexTypeData").found);
}

TEST_F(PrinterValuesTest, ADocumentSheetWritesItsDevmodeOutWithTheCollateRule)
{
    // Whether collation is available decides which set of cases applies.
    const bool collation = IsCollateAvailable(context_) != FALSE;
    const std::vector<std::uint8_t> defaults = DevmodeBytes(context_);
    // mode is the sheet's DEVMODE mode. inputCollate sets or clears DM_COLLATE in the input. sort
    // goes into rdmFuncSelectSort. outFlag and outCollate are the expected output. For example,
    // with collation, DM_COPY, no input collate and sort 1, the output has DM_COLLATE set and
    // dmCollate 1.
    struct Case {
        DWORD mode;
        bool inputCollate;
        std::uint32_t sort;
        bool outFlag;
        short outCollate;
    };
    // With collation the copied collate fields stay when the caller asked
    // for collation in a mode that keeps it, else they follow the sort
    // setting; without collation the output has none.
    const std::vector<Case> cases =
        collation
            ? std::vector<Case>{{DM_COPY, true, 0, true, 7}, {DM_COPY, false, 1, true, 1}, {DM_COPY, false, 0, true, 0}}
            : std::vector<Case>{{DM_COPY, true, 1, false, 0}, {DM_COPY, false, 1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "collate " << c.inputCollate << " sort " << c.sort);
        SetItemValue(context_, rdmFuncSelectSort, c.sort);
        // Every case starts from the same default bytes, so no case sees an earlier one's changes.
        std::vector<std::uint8_t> input = defaults;
        DEVMODEW* in = AsDevmode(input);
        in->dmFields = c.inputCollate ? in->dmFields | DM_COLLATE : in->dmFields & ~DM_COLLATE;
        std::vector<std::uint8_t> output(defaults.size(), 0);
        // The store's own DEVMODE carries a marker collate value for the copy.
        reinterpret_cast<DEVMODEW*>(GetStoreBytes(context_))->dmCollate = 7;
        // The session is attached only around the write and detached right after, so each case
        // begins with no sheet attached.
        ui::SheetSession session;
        session.kind = ui::kDocumentSheet;
        session.mode = c.mode;
        session.input = in;
        session.output = AsDevmode(output);
        ui::AttachSheetSession(context_, &session);
        EXPECT_TRUE(ui::WriteDocumentDevmodeOut(context_));
        ui::AttachSheetSession(context_, nullptr);
        EXPECT_EQ((AsDevmode(output)->dmFields & DM_COLLATE) != 0, c.outFlag);
        EXPECT_EQ(AsDevmode(output)->dmCollate, c.outCollate);
    }
}

// A ticket that came in with a DEVMODE is consumed there: the DEVMODE a
// document sheet hands back for a copy carries capabilities and no ticket,
// so a scale the user changed after the ticket set it stays as the user set it.
TEST_F(PrinterValuesTest, ADevmodeWrittenOutForACopyCarriesNoTicket)
{
    std::vector<std::uint8_t> ticketed = DevmodeBytes(context_);
    ASSERT_GE(ticketed.size(), ui::kTicketOffset + ui::kTicketBytes);
    // Ticket byte 1 marks the ticket valid, and byte 10 asks for scale 150. The merge applies it,
    // so the store's scale is 150.
    ticketed[ui::kTicketOffset + 1] = 1;  // valid
    ticketed[ui::kTicketOffset + 10] = 150;
    ASSERT_TRUE(MergeDevmodeSettings(context_, AsDevmode(ticketed), kMergeDocumentPropertiesNoSheet));
    ASSERT_EQ(GetItemValue(context_, rdmScaleH), 150u);

    // The handed-back buffer starts zeroed, with only dmSize and dmDriverExtra copied, so anything
    // the write leaves in the ticket area would show up as non-zero.
    std::vector<std::uint8_t> handedBack(ticketed.size(), 0);
    AsDevmode(handedBack)->dmSize = AsDevmode(ticketed)->dmSize;
    AsDevmode(handedBack)->dmDriverExtra = AsDevmode(ticketed)->dmDriverExtra;
    ui::SheetSession session;
    session.kind = ui::kDocumentSheet;
    session.mode = DM_COPY;
    session.input = AsDevmode(ticketed);
    session.output = AsDevmode(handedBack);
    ui::AttachSheetSession(context_, &session);
    EXPECT_TRUE(ui::WriteDocumentDevmodeOut(context_));
    ui::AttachSheetSession(context_, nullptr);
    for (std::size_t i = 0; i < ui::kTicketBytes; ++i) ASSERT_EQ(handedBack[ui::kTicketOffset + i], 0) << i;
    EXPECT_EQ(handedBack[ui::kTicketCapsOffset + 17], 1);  // the capabilities are written

    // The user sets 100 % on the DEVMODE handed back and prints with it.
    DriverContext* job = Create();
    ASSERT_NE(job, nullptr);
    std::memcpy(GetStoreBytes(job), handedBack.data(), handedBack.size());
    SetItemValue(job, rdmScaleH, 100);
    std::memcpy(handedBack.data(), GetStoreBytes(job), handedBack.size());
    ASSERT_TRUE(MergeDevmodeSettings(job, AsDevmode(handedBack), kMergeStartDoc));
    EXPECT_EQ(GetItemValue(job, rdmScaleH), 100u);
    ReleaseDriverContext(job, kReleaseDestroy);
}

// Applying the device sheet refreshes the model's install defaults: the
// answer file's marks of an earlier installation go.
TEST_F(PrinterValuesTest, ApplyingTheDeviceSheetRefreshesTheInstallDefaults)
{
    const WCHAR* answerFile = u"C:\\WINDOWS\\system32\\VEXL.ini";
    std::u16string section = GetPrinterSectionName(context_);
    // The section name is passed through SanitizeIniSection in place. The old keys are written
    // under that name and checked there after the save.
    SanitizeIniSection(section.data());
    WritePrivateProfileStringW(section.c_str(), u"DefaultRstName", u"C:\\old.rsb", answerFile);
    WritePrivateProfileStringW(section.c_str(), u"BatchInstallDone", u"1", answerFile);
    ui::SheetSession session;
    session.kind = ui::kDeviceSheet;
    ui::AttachSheetSession(context_, &session);
    EXPECT_TRUE(ui::SaveSheetSettings(context_));
    ui::AttachSheetSession(context_, nullptr);
    for (const WCHAR* key : {u"DefaultRstName", u"BatchInstallDone"}) {
        WCHAR value[32] = {};
        // "<absent>" is returned only when the key is gone from the section.
        GetPrivateProfileStringW(section.c_str(), key, u"<absent>", value, 32, answerFile);
        EXPECT_EQ(std::u16string(value), u"<absent>");
    }
}

// Records each sheet callback as its function and result pair, and always answers 1. calls is
// static and shared, so each test clears it before use.
struct CallbackLog {
    static inline std::vector<std::pair<UINT, LPARAM>> calls;
    static LONG_PTR Record(HANDLE, UINT function, LPARAM, LPARAM result)
    {
        calls.emplace_back(function, result);
        return 1;
    }
};

TEST_F(PrinterValuesTest, ApplyingTheDeviceSheetTellsTheSpoolerAndTheSheetOnce)
{
    CallbackLog::calls.clear();
    ui::SheetSession session;
    session.kind = ui::kDeviceSheet;
    session.callback = CallbackLog::Record;
    ui::AttachSheetSession(context_, &session);
    // The count is taken before the apply, so exactly one SetPrinterW call must come from it.
    const unsigned before = machine::SpoolerCallCount("SetPrinterW");
    EXPECT_TRUE(ui::ApplyDeviceSettings(context_));
    ui::AttachSheetSession(context_, nullptr);
    EXPECT_EQ(machine::SpoolerCallCount("SetPrinterW"), before + 1);
    ASSERT_EQ(CallbackLog::calls.size(), 1u);
    // The sheet hears once, with a set-result of OK.
    EXPECT_EQ(CallbackLog::calls[0], (std::pair<UINT, LPARAM>{ui::CPSFUNC_SET_RESULT, ui::CPSUI_OK}));

    // A document sheet opened without DM_UPDATE or DM_COPY tells the sheet nothing.
    CallbackLog::calls.clear();
    // The same session is reused as a document sheet with mode 0, which has neither DM_UPDATE nor
    // DM_COPY.
    session.kind = ui::kDocumentSheet;
    session.mode = 0;
    ui::AttachSheetSession(context_, &session);
    ui::ApplyDeviceSettings(context_);
    ui::AttachSheetSession(context_, nullptr);
    EXPECT_TRUE(CallbackLog::calls.empty());
}

}  // namespace
}  // namespace vexl::test
