// Installing a printer: the INI write that keeps a file's time, the locale
// defaults, the install answer file's identity and folder keys, the
// per-printer initialisation and the printer events.
#include "ui_fixture.h"

#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/storage/directories.h"
#include "common/storage/font_lists.h"
#include "common/storage/ini.h"
#include "common/storage/install_files.h"
#include "common/storage/persistence.h"
#include "platform/locale.h"
#include "platform/printers.h"
#include "platform/registry.h"
#include "ui/base/printer_values.h"
#include "ui/entry/printer_events.h"
#include "ui/install/install_work.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

namespace vexl::test {
namespace {

using namespace ui;

// Answer file that every answer-file test rewrites with machine::WriteFile before each call, so no
// row sees keys left over from an earlier one.
constexpr const WCHAR* kAnswerPath = u"C:\\WINDOWS\\system32\\VEXL.ini";
// Section used for all answer-file and settings-INI lookups below; the answer files spell the same
// text inside brackets, so if the two differ every lookup returns the absent marker.
constexpr const WCHAR* kSection = u"Office ,2nd floor,";

// Returns the marker "<absent>" when the key is missing, which lets callers tell a deleted key
// from one set to an empty string; values longer than 299 characters come back cut short.
std::u16string ReadIni(const WCHAR* file, const WCHAR* section, const WCHAR* key)
{
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section, key, u"<absent>", value, 300, file);
    return value;
}

// Looks the item up by id and copies its text, so an item with no text gives an empty string
// rather than the absent marker.
std::u16string ItemText(DriverContext* context, std::uint16_t id)
{
    WCHAR text[300] = {};
    GetItemString(context, FindItem(context, id), text, 300);
    return text;
}

// Passes the buffer size in bytes through sizeof, not in characters; a failed read gives
// "<absent>" so a value written as empty still compares as "".
std::u16string RegistryText(const WCHAR* name)
{
    WCHAR value[MAX_PATH] = {};
    if (!ReadDriverRegistryValue(name, value, sizeof value)) return u"<absent>";
    return value;
}

// The last-write time in the 100-ns units of a FILETIME.
long long ModifiedTime(const WCHAR* path)
{
    // Returns -1 if the host file cannot be stat'ed; otherwise seconds times 10,000,000 plus
    // nanoseconds divided by 100, e.g. 1 s and 500 ns give 10,000,005. The count starts at the
    // host epoch, so only comparisons between two readings mean anything.
    struct stat status {};
    if (stat(machine::HostPath(path).c_str(), &status) != 0) return -1;
    return static_cast<long long>(status.st_mtim.tv_sec) * 10000000LL + status.st_mtim.tv_nsec / 100;
}

// Reads the raw bytes with no newline translation, so two readings can be compared byte for byte.
std::string ReadHostFile(const WCHAR* path)
{
    std::ifstream file(machine::HostPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Loads the whole profile, changes only locale and country and saves it back, so the other profile
// fields stay as they were.
void SetLocale(LCID locale, int country)
{
    machine::Profile profile = machine::LoadProfile();
    profile.locale = locale;
    profile.country = country;
    machine::SaveProfile(profile);
}

TEST_F(UiPrinterTest, WriteIniKeepingTimePutsTheLastWriteTimeBackAndCreatesAMissingFile)
{
    const WCHAR* file = u"C:\\WINDOWS\\kept.ini";
    machine::WriteFile(file, "[A]\r\nk=1\r\n");
    const std::filesystem::path host = machine::HostPath(file);
    // Backdates the file by 30 hours so that a write that failed to restore the time could not
    // land on the same timestamp by chance.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(30);
    std::filesystem::last_write_time(host, old);
    const long long before = ModifiedTime(file);

    EXPECT_TRUE(WriteIniKeepingTime(u"A", u"k", u"2", file));
    EXPECT_EQ(ReadIni(file, u"A", u"k"), u"2");
    // The rewrite changed the value, yet the last-write time must equal the backdated reading.
    EXPECT_EQ(ModifiedTime(file), before);
    // A null value deletes the key, and that call also reports success.
    EXPECT_TRUE(WriteIniKeepingTime(u"A", u"k", nullptr, file));
    EXPECT_EQ(ReadIni(file, u"A", u"k"), u"<absent>");

    // A file that does not exist yet is created, so success does not depend on there being an old
    // time to restore.
    const WCHAR* missing = u"C:\\WINDOWS\\new.ini";
    EXPECT_TRUE(WriteIniKeepingTime(u"B", u"x", u"y", missing));
    EXPECT_EQ(ReadIni(missing, u"B", u"x"), u"y");
}

// One row per locale: the profile to set and the paper, unit and locale-class item values expected
// afterwards.
struct LocaleCase {
    LCID locale;
    int country;
    std::uint32_t paper;
    std::uint32_t unit;
    std::uint32_t localeClass;
};

TEST_F(UiPrinterTest, LocaleDefaultsFollowTheCountryAndTakeWaitingValuesOnce)
{
    // Each row uses a different locale and country; the expected paper is 9 for the first row and
    // 1 for the other two, and the unit is 0 for the first row and 1 for the rest.
    const LocaleCase cases[] = {
        {0x0809, 44, 9, 0, 0},
        {0x0409, 1, 1, 1, 1},
        {0x0416, 55, 1, 1, 5},
    };
    // INI where the locale defaults are recorded under kSection; the second half of the test also
    // seeds it with values that wait to be applied.
    const std::u16string userCodeIni = u"C:\\_vexl\\TZ00C170.ini";
    for (const LocaleCase& row : cases) {
        SCOPED_TRACE(row.country);
        SetLocale(row.locale, row.country);
        DriverContext* context = Create();
        ASSERT_NE(context, nullptr);
        ApplyLocaleDefaults(context);
        EXPECT_EQ(GetItemValue(context, dmPaperSize), row.paper);
        EXPECT_EQ(GetItemValue(context, rdmDspUnit), row.unit);
        EXPECT_EQ(GetItemValue(context, rdmLocaleID), row.localeClass);
        // The recorded DefPaper is compared as one character '0' + paper, e.g. paper 9 gives "9",
        // so this check holds only for paper values 0 to 9.
        EXPECT_EQ(ReadIni(userCodeIni.c_str(), kSection, u"DefPaper"), std::u16string(1, u'0' + row.paper));
        ReleaseDriverContext(context, kReleaseDestroy);
    }

    // Values an installer left wait for one application; then the locale counts again.
    SetLocale(0x0409, 1);
    // VexlInstDone=0 marks the keys below as waiting. After the first apply it reads "1", so the
    // second apply goes back to the US locale and the paper changes from 9 to 1.
    WritePrivateProfileStringW(kSection, u"VexlInstDone", u"0", userCodeIni.c_str());
    WritePrivateProfileStringW(kSection, u"DispLang", u"1", userCodeIni.c_str());
    WritePrivateProfileStringW(kSection, u"DefPaper", u"9", userCodeIni.c_str());
    WritePrivateProfileStringW(kSection, u"DefUnit", u"0", userCodeIni.c_str());
    WritePrivateProfileStringW(kSection, u"UserCode", u"1", userCodeIni.c_str());
    WritePrivateProfileStringW(kSection, u"UserCodeString", u"4711", userCodeIni.c_str());
    DriverContext* context = Create();
    ASSERT_NE(context, nullptr);
    ApplyLocaleDefaults(context);
    EXPECT_EQ(GetItemValue(context, dmPaperSize), 9u);
    EXPECT_EQ(GetItemValue(context, rdmDspUnit), 0u);
    // UserCode and UserCodeString become the log-code switch and the log code text.
    EXPECT_EQ(GetItemValue(context, rdmLogCodeUse), 1u);
    EXPECT_EQ(ItemText(context, rdmLogCode), u"4711");
    EXPECT_EQ(ReadIni(userCodeIni.c_str(), kSection, u"VexlInstDone"), u"1");
    ApplyLocaleDefaults(context);
    EXPECT_EQ(GetItemValue(context, dmPaperSize), 1u);
    ReleaseDriverContext(context, kReleaseDestroy);
}

// Expected outcome of one answer file: the return value, the identity items, the authentication
// options, the answer flags and whether DrvInstSet was written.
struct IdentityCase {
    const char* name;
    std::string keys;
    BOOL result;
    std::u16string userId;
    std::u16string owner;
    std::uint32_t authMode;
    std::uint32_t secureMode;
    std::u16string networkKey;
    std::uint8_t flags;
    std::u16string drvInstSet;
};

TEST_F(UiPrinterTest, AnswerIdentityKeysAreCheckedAppliedAndDeleted)
{
    // A nine-character user id is refused but the call still returns TRUE. A network key raises
    // both modes to 1 and sets flags 0x07 even when the mode key is 0. Secure mode 0 alone gives
    // modes 1/0 and flags 0x03. A key with a blank gives modes 1/1, no flags and no DrvInstSet.
    // Only the row with no identity key returns FALSE.
    const IdentityCase cases[] = {
        {"user id of nine characters is refused", "SetUserID=ABCDEFGHI\r\n", TRUE, u"", u"", 0, 0, u"", 0, u"<absent>"},
        {"user id and an owner of sixteen characters", "SetUserID=Ab12\r\nSetOwnerID=0123456789abcde!\r\n", TRUE,
         u"Ab12", u"0123456789abcde!", 0, 0, u"", 0, u"1"},
        {"a network key overrides the mode key", "SetAuthenticationNetworkKey=key1\r\nSetAuthenticationMode=0\r\n",
         TRUE, u"", u"", 1, 1, u"key1", 0x07, u"1"},
        {"secure mode 0 alone switches the authentication on", "SetAuthenticationSecureMode=0\r\n", TRUE, u"", u"", 1,
         0, u"", 0x03, u"1"},
        {"a network key with a blank is ignored but its key goes", "SetAuthenticationNetworkKey=a b\r\n", TRUE, u"",
         u"", 1, 1, u"", 0, u"<absent>"},
        {"nothing to apply", "Other=1\r\n", FALSE, u"", u"", 0, 0, u"", 0, u"<absent>"},
    };
    for (const IdentityCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The answer file is rewritten for each row so that keys deleted or DrvInstSet written by
        // one row do not carry into the next.
        machine::WriteFile(kAnswerPath, "[Office ,2nd floor,]\r\n" + row.keys);
        DriverContext* context = Create();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(ApplyAnswerIdentity(kAnswerPath, kSection, context), row.result);
        EXPECT_EQ(ItemText(context, rdmUserID), row.userId);
        EXPECT_EQ(ItemText(context, rdmOwnerName), row.owner);
        EXPECT_EQ(GetItemOption(context, rdmPrnFuncAuthenticationMode), row.authMode);
        EXPECT_EQ(GetItemOption(context, rdmPrnFuncAuthenticationSecureMode), row.secureMode);
        EXPECT_EQ(ItemText(context, wdmAuthenticationNetworkKey), row.networkKey);
        // The flags are read from the work area, not from an item.
        EXPECT_EQ(context->workArea->answerFlags, row.flags);
        EXPECT_EQ(ReadIni(kAnswerPath, kSection, u"DrvInstSet"), row.drvInstSet);
        // Every identity key must be gone after the call, whether it was applied, refused or
        // overridden.
        for (const WCHAR* key : {u"SetUserID", u"SetOwnerID", u"SetAuthenticationNetworkKey",
                                 u"SetAuthenticationSecureMode", u"SetAuthenticationMode"})
            EXPECT_EQ(ReadIni(kAnswerPath, kSection, key), u"<absent>");
        ReleaseDriverContext(context, kReleaseDestroy);
    }
}

TEST_F(UiPrinterTest, AnswerUserCodeTakesEightDigitsAndRefusesLetters)
{
    struct Case {
        std::string value;
        std::u16string code;
        std::uint32_t use;
    };
    // A code with a letter changes nothing; nine digits give their first eight.
    const Case cases[] = {{"12a4", u"", 0}, {"123456789", u"12345678", 1}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.value);
        machine::WriteFile(kAnswerPath, "[Office ,2nd floor,]\r\nSetUserCode=" + row.value + "\r\n");
        DriverContext* context = Create();
        ASSERT_NE(context, nullptr);
        EXPECT_TRUE(ApplyAnswerUserCode(kAnswerPath, kSection, context));
        EXPECT_EQ(ItemText(context, rdmLogCode), row.code);
        EXPECT_EQ(GetItemValue(context, rdmLogCodeUse), row.use);
        EXPECT_EQ(ReadIni(kAnswerPath, kSection, u"SetUserCode"), u"<absent>");
        ReleaseDriverContext(context, kReleaseDestroy);
    }
}

TEST_F(UiPrinterTest, AnswerDirectoryKeysExpandCheckAndAlwaysGo)
{
    // Writing a file inside C:\data creates that folder, so the first row's folder exists and
    // C:\missing does not.
    machine::WriteFile(u"C:\\data\\.keep", "");
    struct Case {
        std::string value;
        std::u16string registry;
    };
    // 300 characters after the expanded system root make the path longer than MAX_PATH.
    const std::string longTail(300, 'x');
    const Case cases[] = {
        {"%systemdrive%\\data", u"C:\\data\\_vexl"},
        {"C:\\missing", u"<absent>"},
        {"", u""},
        // Far too long once expanded: ignored, not written past a path.
        {"%SYSTEMROOT%\\" + longTail, u"<absent>"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.value);
        HKEY key = nullptr;
        // The registry value is deleted before each row so that an expected "<absent>" cannot be
        // met, or missed, because of a value an earlier row stored; if the key cannot be opened
        // there is nothing to delete.
        if (RegOpenKeyW(HKEY_LOCAL_MACHINE, kDriverRegistryKey, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, kDirectoryValueName);
            RegCloseKey(key);
        }
        machine::WriteFile(kAnswerPath, "[Office ,2nd floor,]\r\nVEXLDirectory=" + row.value +
                                            "\r\nVEXLDirectoryClient=D:\\clients\r\n");
        // Returns TRUE for every row, including those whose folder is refused.
        EXPECT_TRUE(ApplyAnswerDirectorySettings(printer_, kSection));
        EXPECT_EQ(RegistryText(kDirectoryValueName), row.registry);
        // Both directory keys are removed from the answer file in every case.
        EXPECT_EQ(ReadIni(kAnswerPath, kSection, u"VEXLDirectory"), u"<absent>");
        EXPECT_EQ(ReadIni(kAnswerPath, kSection, u"VEXLDirectoryClient"), u"<absent>");
    }
    // The client folder is stored as the printer's data rather than in the registry. It is checked
    // once after the loop, against the value written by the last row, and compared as the bytes of
    // the wide text.
    const auto client = machine::ReadPrinterData(kPrinterName, u"_VEXLDirectoryClient");
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(client->bytes, WideTextData(u"D:\\clients").bytes);
}

TEST_F(UiPrinterTest, AnswerWorkCountsOnlyTheKeysThatCarryWork)
{
    struct Case {
        std::string keys;
        BOOL empty;
    };
    // Spool directory keys and a DefaultRst with no value count as no work. A SetUserCode with an
    // empty value, an authentication mode that is not a number, and a DefaultRst that names a
    // package each count as work.
    const Case cases[] = {
        {"SpoolDirectory=C:\\spool\r\nSpoolDirectoryAll=ON\r\n", TRUE},
        {"DefaultRst=\r\n", TRUE},
        {"SetUserCode=\r\n", FALSE},
        {"SetAuthenticationMode=x\r\n", FALSE},
        {"DefaultRst=pkg.rsb\r\n", FALSE},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.keys);
        machine::WriteFile(kAnswerPath, "[Office ,2nd floor,]\r\n" + row.keys);
        EXPECT_EQ(IsAnswerSectionEmpty(kAnswerPath, kSection), row.empty);
        // The printer's own section is found by its bracket-safe name.
        EXPECT_EQ(HasAnswerSection(printer_), !row.empty);
    }
}

TEST_F(UiPrinterTest, ConversionInitialisationWritesNoMoreThanTheCallerDeclared)
{
    std::vector<std::uint8_t> defaults = DefaultDevmode();
    // 420 bytes for the DEVMODE and its private part, followed by 64 guard bytes; everything
    // starts as 0xEE so any stray write shows.
    std::vector<std::uint8_t> out(420 + 64, 0xEE);
    std::memcpy(out.data(), defaults.data(), 220);
    // The two bytes of dmDriverExtra are written little-endian as 200; with the copied 220-byte
    // header this declares 420 bytes in all.
    out[offsetof(DEVMODEW, dmDriverExtra)] = 200;
    out[offsetof(DEVMODEW, dmDriverExtra) + 1] = 0;
    EXPECT_TRUE(InitializePrinterSettings(printer_, AsDevmode(out), kInitInstallSettings));
    // Every guard byte past the declared 420 must still be 0xEE.
    for (std::size_t i = 420; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;

    // The first installation writes the whole default DEVMODE, and nothing without a buffer.
    std::vector<std::uint8_t> full(1236, 0);
    EXPECT_TRUE(InitializePrinterSettings(printer_, AsDevmode(full), kInitFirstInstall));
    EXPECT_EQ(full[offsetof(DEVMODEW, dmSize)], defaults[offsetof(DEVMODEW, dmSize)]);
    // With no buffer the first-install mode still succeeds, while mode 3 with no buffer fails.
    EXPECT_TRUE(InitializePrinterSettings(printer_, nullptr, kInitFirstInstall));
    EXPECT_FALSE(InitializePrinterSettings(printer_, nullptr, 3));
}

// What one initialisation leaves on a clean printer, per base mode: the
// printer data the spooler's printer and a connection get, the version in
// the settings INI, and the default DEVMODE in the caller's buffer.
TEST_F(UiPrinterTest, InitialisationLeavesWhatItsBaseModeCalls)
{
    // One base mode: whether a DEVMODE buffer is passed, and which printer data and INI keys
    // should exist afterwards.
    struct Row {
        const char* what;
        int mode;
        bool buffer;
        bool printerValues;  // VEXLPrinterName, DriverName, LogFileName
        bool version;        // DrvInstVersion
    };
    const Row rows[] = {
        {"first installation with a buffer", kInitFirstInstall, true, true, true},
        {"first installation without a buffer", kInitFirstInstall, false, true, true},
        {"the spooler's printer", kInitPrinter, false, true, true},
        {"a connection", kInitConnection, false, false, false},
    };
    const std::vector<std::uint8_t> defaults = DefaultDevmode();
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        machine::PrinterSetup setup;
        // Each row adds a new printer named "Golden 0", "Golden 1" and so on, so it starts clean
        // and no row sees another row's data.
        setup.name = u"Golden " + std::u16string(1, char16_t(u'0' + index++));
        setup.driverName = kDriverName;
        setup.driverDirectory = kDriverFolder;
        setup.driverFile = u"TZ16E100.DLL";
        setup.configFile = u"TZ16E130.DLL";
        setup.dataFile = u"TZ16E1MD.VXD";
        setup.helpFile = u"TZ16E1US.HLP";
        machine::AddPrinter(setup);
        std::u16string name = setup.name;
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));

        // The buffer is prefilled with 0xEE; rows that pass no buffer expect it untouched, and
        // rows that pass it expect the default header.
        std::vector<std::uint8_t> out(defaults.size(), 0xEE);
        EXPECT_TRUE(InitializePrinterSettings(printer, row.buffer ? AsDevmode(out) : nullptr, row.mode));
        ClosePrinter(printer);

        // The failure message narrows the first four UTF-16 units to char, e.g. "VEXL", "Driv",
        // "LogF"; this reads correctly only for ASCII names.
        for (const WCHAR* value : {u"VEXLPrinterName", u"DriverName", u"LogFileName"})
            EXPECT_EQ(machine::ReadPrinterData(name, value).has_value(), row.printerValues)
                << std::string(value, value + 4);
        EXPECT_EQ(machine::ReadPrinterData(name, u"HelpFileName").has_value(), row.printerValues);
        // The install version is looked up in the settings INI under a section named after the
        // printer.
        EXPECT_EQ(ReadIni(u"C:\\_vexl\\TZ16E170.ini", name.c_str(), u"DrvInstVersion") != u"<absent>", row.version);
        if (row.buffer) {
            // Only the bytes before dmFields are compared with the defaults.
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + offsetof(DEVMODEW, dmFields)),
                      std::vector<std::uint8_t>(defaults.begin(), defaults.begin() + offsetof(DEVMODEW, dmFields)));
        } else {
            EXPECT_EQ(out, std::vector<std::uint8_t>(defaults.size(), 0xEE));
        }
    }
}

// The printer's default font substitution table is the model's, written by
// the first initialisation and kept by every later one, so that restoring
// the defaults gives back the table the printer started with.
TEST_F(UiPrinterTest, TheDefaultFontTableIsWrittenOnceAndRestored)
{
    // Reads DefFontTableNum afresh each time it is called, so later reads see the latest write.
    const auto count = [&] { return machine::ReadPrinterData(kPrinterName, u"DefFontTableNum"); };
    // Deleting the count first means the next initialisation has to write the table itself.
    DeletePrinterDataW(printer_, std::u16string(u"DefFontTableNum").data());
    ASSERT_TRUE(InitializePrinterSettings(printer_, nullptr, kInitPrinter));
    const auto written = count();
    ASSERT_TRUE(written.has_value());

    // A default of the printer's own is not replaced by the next initialisation.
    FontSubstPair own{};
    own.trueTypeFace[0] = u'T';
    own.deviceFont[0] = u'D';
    // Replaces the default table with one pair: TrueType face "T" and device font "D".
    ASSERT_TRUE(WriteFontTables(printer_, &own, 1, kFontsDefaultTable));
    ASSERT_TRUE(InitializePrinterSettings(printer_, nullptr, kInitPrinter));
    ASSERT_TRUE(count().has_value());
    // The count stays one pair, stored as two little-endian bytes, so the initialisation kept the
    // printer's own table instead of writing the model's again.
    EXPECT_EQ(count()->bytes, std::string("\x01\0", 2));
    DriverContext* context = ui::CreateDriverContext(printer_, printer_, nullptr, kCallerPropertySheet);
    ASSERT_NE(context, nullptr);
    // Loading the defaults into a property-sheet context must give back that one pair, with device
    // font 'D'.
    EXPECT_TRUE(LoadDefaultFontTable(printer_, context));
    ASSERT_EQ(GetItemValue(context, rdmFontTableNum), 1u);
    const auto* table = static_cast<const FontSubstPair*>(GetItemHeapAddress(context, rdmFontTable));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0].deviceFont[0], u'D');
    ReleaseDriverContext(context, kReleaseDestroy);
}

TEST_F(UiPrinterTest, AnEmptyConfiguredDirectoryNeverRemovesTheDefaultFolder)
{
    // Another printer's section in the shared settings INI; it must still hold Count=0 after an
    // install whose configured directory is empty.
    machine::WriteFile(u"C:\\_vexl\\TZ16E170.ini", "[Other printer]\r\nCount=0\r\n");
    machine::WriteFile(kAnswerPath, "[Office ,2nd floor,]\r\nVEXLDirectory=\r\n");
    EXPECT_TRUE(InitializePrinterSettings(printer_, nullptr, kInitFirstInstall));
    // The empty directory is stored as an empty registry string, not left absent.
    EXPECT_EQ(RegistryText(kDirectoryValueName), u"");
    EXPECT_EQ(ReadIni(u"C:\\_vexl\\TZ16E170.ini", u"Other printer", u"Count"), u"0");
}

TEST_F(UiPrinterTest, PrinterEventsOpenWithFallbacksAndAlwaysRestoreTheIdentity)
{
    // Kept in a mutable string because HandlePrinterEvent takes a non-const pointer.
    std::u16string name = kPrinterName;
    // Already installed: nothing to do, and the client's identity and the flag come back.
    const BYTE one[4] = {1, 0, 0, 0};
    WCHAR value[] = u"BatchInstallDone";
    ASSERT_EQ(SetPrinterDataW(printer_, value, REG_BINARY, const_cast<BYTE*>(one), 4), ERROR_SUCCESS);
    // Counts are reset so that the checks below count only this event's spooler calls.
    machine::ResetSpoolerCallCounts();
    EXPECT_TRUE(HandlePrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_FALSE(machine::IsSpoolerIdentity());
    EXPECT_EQ(GetSharedIdentityFlag(), 0u);
    EXPECT_EQ(machine::SpoolerCallCount("RevertToPrinterSelf"), 1u);
    EXPECT_EQ(machine::SpoolerCallCount("ImpersonatePrinterClient"), 1u);
    // Every printer the event opens is also closed.
    EXPECT_EQ(machine::SpoolerCallCount("OpenPrinterW"), machine::SpoolerCallCount("ClosePrinter"));

    // Without the right to administer the printer a connection is opened to read.
    machine::PrinterSetup setup;
    setup.name = u"\\\\srv\\Shared";
    setup.serverName = u"\\\\srv";
    setup.driverName = kDriverName;
    setup.driverDirectory = kDriverFolder;
    setup.driverFile = u"TZ16E100.DLL";
    setup.configFile = u"TZ16E130.DLL";
    setup.dataFile = u"TZ16E1MD.VXD";
    // Administration is refused for this printer; the event must still succeed and is expected to
    // call OpenPrinterW at least twice.
    setup.administrationAllowed = false;
    machine::AddPrinter(setup);
    machine::ResetSpoolerCallCounts();
    std::u16string connection = setup.name;
    EXPECT_TRUE(HandlePrinterEvent(connection.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    EXPECT_GE(machine::SpoolerCallCount("OpenPrinterW"), 2u);
    EXPECT_FALSE(machine::IsSpoolerIdentity());

    // A failed revert skips the way back and still does the work.
    machine::SetRevertFailure(true);
    EXPECT_TRUE(HandlePrinterEvent(name.data(), PRINTER_EVENT_DELETE_CONNECTION, 0, 0));
    machine::SetRevertFailure(false);
    EXPECT_FALSE(machine::IsSpoolerIdentity());

    // An event code the handler does not handle still returns TRUE.
    EXPECT_TRUE(HandlePrinterEvent(name.data(), 99, 0, 0));
}

TEST_F(UiPrinterTest, DriverUpgradeAcceptsOnlyLevelOne)
{
    std::u16string name = kPrinterName;
    std::u16string directory = kDriverFolder;
    DRIVER_UPGRADE_INFO_1W info{name.data(), directory.data()};
    // The error is cleared before each call so the check sees only the code set by that call.
    SetLastError(0);
    EXPECT_FALSE(UpgradePrinterData(2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    // Level 1 with no info buffer is refused with the same error as a wrong level.
    EXPECT_FALSE(UpgradePrinterData(1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

using namespace ui;

// Settings INI shared by the printers; the version, list and default-key checks below all read it.
constexpr const WCHAR* kSettings = u"C:\\_vexl\\TZ16E170.ini";

// Before each test, copies the model INI and the default package from the package folder into the
// driver folder, since the calls under test read both from there.
class InstallIniTest : public UiPrinterTest {
protected:
    void SetUp() override
    {
        UiPrinterTest::SetUp();
        for (const char* name : {"TZ16E172.ini", "VXDEF.rsb"}) {
            const std::string file = name;
            // The ASCII file name is widened one character at a time to build the destination
            // path.
            machine::InstallFile(kPackageFolder / file,
                                 std::u16string(kDriverFolder) + u"\\" + std::u16string(file.begin(), file.end()));
        }
    }
};

TEST_F(InstallIniTest, ListsAreCopiedOnlyIntoANewOrOutdatedSettingsIni)
{
    // "322" matches the version the copy writes and "222" is older; only the older one makes the
    // lists be copied again.
    for (const std::u16string version : {u"322", u"222"}) {
        SCOPED_TRACE(std::string(version.begin(), version.end()));
        machine::WriteFile(kSettings, "[us]\r\nRstVersion=" + std::string(version.begin(), version.end()) +
                                          "\r\nFreeSizeCount=3\r\n");
        DriverContext* context = Create();
        ASSERT_NE(context, nullptr);
        EXPECT_TRUE(SyncSettingsIniWithModel(printer_, FALSE, context));
        const bool copied = version == u"222";
        // With the older version FreeSizeCount goes from 3 to 10, the model's first stamp appears
        // and RstVersion is raised to "322"; with the current version all three stay as they were.
        EXPECT_EQ(ReadIni(kSettings, u"us", u"FreeSizeCount"), copied ? u"10" : u"3");
        EXPECT_EQ(ReadIni(kSettings, u"Stamp1us", u"wdmWmChar"), copied ? u"DRAFT" : u"<absent>");
        EXPECT_EQ(ReadIni(kSettings, u"us", u"RstVersion"), copied ? u"322" : version);
        // The model package's custom sizes go in either way, and the model INI is marked.
        EXPECT_EQ(ReadIni(kSettings, u"FreeSize0us", u"wdmFreeSizeName"), u"Photo");
        ReleaseDriverContext(context, kReleaseDestroy);
    }
    const std::u16string modelIni = std::u16string(kDriverFolder) + u"\\TZ16E172.ini";
    // After syncing, the model INI in the driver folder is marked with BatchInstallDone=1.
    EXPECT_EQ(ReadIni(modelIni.c_str(), u"BatchInstallDone", u"BatchInstallDone"), u"1");
}

TEST_F(InstallIniTest, UpgradeKeepsModelKeysTheUserChangedAndEmptiesTheOnesTheModelLeftEmpty)
{
    // The user has changed one model key and one key that the model leaves empty.
    machine::WriteFile(kSettings, "[Office ,2nd floor,]\r\nDrvDefJobMergeFileExt=old\r\nMergeKey=old\r\n");
    DriverContext* context = Create();
    ASSERT_NE(context, nullptr);
    // Upgrade mode keeps the user's DrvDefJobMergeFileExt, empties MergeKey, writes
    // PresetRefresh=1 and does not write the preview path.
    EXPECT_TRUE(WriteDefaultKeys(context, kDefaultKeysUpgrade, nullptr));
    EXPECT_EQ(ReadIni(kSettings, kSection, u"DrvDefJobMergeFileExt"), u"old");
    EXPECT_EQ(ReadIni(kSettings, kSection, u"MergeKey"), u"");
    EXPECT_EQ(ReadIni(kSettings, kSection, u"PresetRefresh"), u"1");
    EXPECT_EQ(ReadIni(kSettings, kSection, u"DrvDefPreviewPath"), u"<absent>");

    // Initialise mode overwrites the same keys with the model defaults and sets PresetRefresh to
    // 0.
    EXPECT_TRUE(WriteDefaultKeys(context, kDefaultKeysInitialise, nullptr));
    EXPECT_EQ(ReadIni(kSettings, kSection, u"DrvDefJobMergeFileExt"), u"rmp");
    EXPECT_EQ(ReadIni(kSettings, kSection, u"DrvDefPreviewPath"), u"C:\\_vexl\\PREVIEW");
    EXPECT_EQ(ReadIni(kSettings, kSection, u"PresetRefresh"), u"0");
    ReleaseDriverContext(context, kReleaseDestroy);
}

TEST_F(InstallIniTest, IncompleteStampsAreFilledFromTheModelAndTheUsersValuesKept)
{
    // A text stamp needs no image name; an empty order does need repair.
    std::string stamp = "[us]\r\nStampCount=1\r\nFreeSizeCount=0\r\n[Stamp0us]\r\n";
    const std::u16string modelIni = std::u16string(kDriverFolder) + u"\\TZ16E172.ini";
    // Copies each listed key's value from the model's first stamp, so the stamp is complete except
    // for the text and image keys added below.
    for (const char* key : {"rdmWmKind",           "wdmWmOpaque",
                            "wdmWmUnit",           "wdmWmDensity",
                            "wdmWmEffect",         "wdmWmPosi",
                            "wdmWmPosiTile",       "wdmWmPage",
                            "wdmWmStartPage",      "wdmWmEndPage",
                            "wdmWmAngle",          "rdmWmID",
                            "wdmWmFontName",       "wdmWmFontPoint",
                            "wdmWmColor",          "wdmWmColorR",
                            "wdmWmColorG",         "wdmWmColorB",
                            "wdmWmFontStyle",      "wdmWmFontScale",
                            "wdmWmFont",           "wdmWMPrinterStamp2PlanePrint",
                            "wdmWMFuncSelectOrder"}) {
        const std::u16string wide(key, key + std::strlen(key));
        const std::u16string value = ReadIni(modelIni.c_str(), u"Stamp0us", wide.c_str());
        stamp += std::string(key) + "=" + std::string(value.begin(), value.end()) + "\r\n";
    }
    // A text stamp with the user's own text and empty image keys.
    stamp += "wdmWmChar=MINE\r\nwdmWmCharName=Mine\r\nwdmWmImage=\r\nwdmWmImageName=\r\n";
    machine::WriteFile(kSettings, stamp);
    DriverContext* context = Create();
    ASSERT_NE(context, nullptr);
    // The first check accepts the stamp as it is: StampCount stays 1.
    EXPECT_TRUE(ValidateUserLists(context));
    EXPECT_EQ(ReadIni(kSettings, u"us", u"StampCount"), u"1");

    // Blanking the order key makes the stamp incomplete, so the next check repairs the list:
    // StampCount becomes 5, the user's stamp stays first with its text "MINE", and the model's
    // "DRAFT" stamp is second.
    WritePrivateProfileStringW(u"Stamp0us", u"wdmWMFuncSelectOrder", u"", kSettings);
    EXPECT_TRUE(ValidateUserLists(context));
    EXPECT_EQ(ReadIni(kSettings, u"us", u"StampCount"), u"5");
    EXPECT_NE(ReadIni(kSettings, u"Stamp0us", u"wdmWMFuncSelectOrder"), u"");
    EXPECT_EQ(ReadIni(kSettings, u"Stamp0us", u"wdmWmChar"), u"MINE");
    EXPECT_EQ(ReadIni(kSettings, u"Stamp1us", u"wdmWmChar"), u"DRAFT");
    // Once repaired, the lists are left alone.
    const std::string repaired = ReadHostFile(kSettings);
    EXPECT_TRUE(ValidateUserLists(context));
    EXPECT_EQ(ReadHostFile(kSettings), repaired);
    ReleaseDriverContext(context, kReleaseDestroy);
}

TEST_F(InstallIniTest, QualityListsFollowTheInstallFlags)
{
    machine::InstallFile(kPackageFolder / "VXFINE.rsq", std::u16string(kDriverFolder) + u"\\VXFINE.rsq");
    const std::u16string package = std::u16string(kDriverFolder) + u"\\VXDEF.rsb";
    DriverContext* context = Create();
    ASSERT_NE(context, nullptr);
    // With bits 0x2 and 0x100 the call copies the .rsq and writes the .rsr into C:\_vexl, and
    // marks the package with DrvInstQualityDone=1.
    EXPECT_TRUE(InstallQualityFiles(package.c_str(), u"us", 0x2 | 0x100, context));
    EXPECT_TRUE(FileExists(u"C:\\_vexl\\VXFINE.rsq"));
    EXPECT_TRUE(FileExists(u"C:\\_vexl\\VXFINE.rsr"));
    EXPECT_EQ(ReadIni(package.c_str(), u"us", u"DrvInstQualityDone"), u"1");

    // Bit 0x1 writes the quality list into the settings INI: one entry, its .rsr path and its name
    // "Fine".
    EXPECT_TRUE(InstallQualityFiles(package.c_str(), u"us", 0x1, context));
    EXPECT_EQ(ReadIni(kSettings, kSection, u"QualityCount"), u"1");
    EXPECT_EQ(ReadIni(kSettings, kSection, u"QualityList0"), u"C:\\_vexl\\VXFINE.rsr");
    EXPECT_EQ(ReadIni(kSettings, kSection, u"QualityList0Name"), u"Fine");

    // Bit 0x20 deletes the installed .rsr file.
    EXPECT_TRUE(InstallQualityFiles(package.c_str(), u"us", 0x20, context));
    EXPECT_FALSE(FileExists(u"C:\\_vexl\\VXFINE.rsr"));

    // A section without a list installs nothing and clears the list all the same.
    EXPECT_TRUE(InstallQualityFiles(package.c_str(), u"fr", 0x1, context));
    // The section that has no list resets QualityCount to 0.
    EXPECT_EQ(ReadIni(kSettings, kSection, u"QualityCount"), u"0");
    ReleaseDriverContext(context, kReleaseDestroy);
}

}  // namespace
}  // namespace vexl::test
