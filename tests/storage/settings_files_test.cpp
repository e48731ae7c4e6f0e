// Settings files: what a write leaves in the file, which headers a load
// accepts, the administrator-lock test, the printer-side export and the
// user copies of installed files.
#include "common/storage/settings_files.h"

#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/process.h"
#include "common/core/store.h"
#include "common/storage/bidi_config.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/install_files.h"
#include "storage/storage_fixture.h"
#include "support/flush_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

// The settings file the tests save to and reload from; the export checked in the write and flush
// tests is written to the same folder.
constexpr const WCHAR* kFile = u"C:\\_vexl\\Office.rst";
// The flags are OR-ed into one preset load, used where a refused or missing header must leave the
// items untouched.
constexpr std::uint32_t kPresetLoad = kSettingsPresetCarrier | kSettingsPreset;

// Extends StorageTest with helpers that build the exact text a write is expected to leave, so
// tests can compare by prefix or substring.
class SettingsFiles : public StorageTest {
protected:
    // Loads and user copies put the settings on the snapshot stack.
    void SetUp() override
    {
        StorageTest::SetUp();
        // Each snapshot level gets its own zeroed buffer of kSettingsStoreSize bytes; the work
        // area keeps raw pointers into these vectors, so they must stay unresized for as long as
        // the test runs.
        for (int level = 0; level < kStoreSnapshotLevels; ++level) {
            snapshots_[level].assign(kSettingsStoreSize, 0);
            ctx_.work()->storeSnapshots[level] = snapshots_[level].data();
        }
        // Language 1 is what Header(1) writes and what the header test accepts, while Header(2) is
        // refused as another language.
        SetItemValue(context(), rdmLanguageID, 1);
    }
    std::string FileText(std::u16string_view path) { return ReadHostFile(path); }
    std::string DriverSection() { return "[" + Narrow(GetDriverName(context())) + "]\r\n"; }
    std::string PrinterSection()
    {
        // The section name is sanitized in place before bracketing, so the expected text matches
        // the name as it appears in the saved files.
        std::u16string name = GetPrinterSectionName(context());
        SanitizeIniSection(name.data());
        return "[" + Narrow(name) + "]\r\n";
    }
    // Each UTF-16 unit is cut to a char, so only ASCII names such as section names and language
    // codes compare correctly.
    static std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }
    // Builds the three header lines in the order version, machine, language, each ending in CRLF;
    // for example, Header(1) ends with "RstLanguage=1\r\n".
    std::string Header(std::uint32_t language)
    {
        return "RstVersion=" + std::to_string(context()->modelRecord->privateVersion) +
               "\r\nRstMachine=" + std::to_string(context()->modelRecord->machineFamily) +
               "\r\nRstLanguage=" + std::to_string(language) + "\r\n";
    }
    // Load returns a BOOL that is separate from GetSettingsFileError: a missing file can return
    // TRUE while its header is refused, so tests check both.
    BOOL Load(const WCHAR* path, std::uint32_t flags) { return LoadSettingsFile(printer_, path, flags, context()); }
    BOOL Save(const WCHAR* path, std::uint32_t flags) { return SaveSettingsFile(printer_, path, flags, context()); }

    // One buffer per snapshot level, owned here and pointed to by the work area.
    std::vector<std::uint8_t> snapshots_[kStoreSnapshotLevels];
};

TEST_F(SettingsFiles, PlainWriteReadsBackAndExportsThePrinterSide)
{
    // These values differ from the ones set before the reload, so the reload proves they came from
    // the file; the two passwords are set only to show they are never written.
    SetItemValue(context(), dmColor, 2);
    SetItemValue(context(), rdmEmulation, 3);
    SetItemString(context(), FindItem(context(), rdmJOBPassword), u"1234");
    SetItemString(context(), FindItem(context(), wdmAuthenticationPassword), u"secret");
    ASSERT_TRUE(Save(kFile, kSettingsWrite));

    const std::string text = FileText(kFile);
    // rfind(x, 0) == 0 is a starts-with test: the file must open with the driver section, then the
    // header, then the RstOSKind line, in that order.
    EXPECT_EQ(text.rfind(DriverSection() + Header(1) +
                             "RstOSKind=" + std::to_string(GetItemValue(context(), rdmOSKind)) + "\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("dmColor=2\r\n"), std::string::npos);
    // Neither the password key names nor the value "secret" may appear anywhere in the file.
    EXPECT_EQ(text.find("rdmJOBPassword"), std::string::npos);
    EXPECT_EQ(text.find("wdmAuthenticationPassword"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);

    // The same Save also wrote this printer-side export, which starts with its own section and
    // leaves rdmUserCode out.
    const std::string exported = FileText(u"C:\\_vexl\\TZ00C172.txt");
    EXPECT_EQ(exported.rfind("[VEXLPrnSection]\r\n", 0), 0u) << exported;
    EXPECT_NE(exported.find("rdmFontTable=0\r\n"), std::string::npos);
    EXPECT_EQ(exported.find("rdmUserCode"), std::string::npos);

    SetItemValue(context(), dmColor, 1);
    SetItemValue(context(), rdmEmulation, 0);
    // The return value is not checked here; the result is read through GetSettingsFileError.
    Load(kFile, kSettingsLoad);
    EXPECT_EQ(GetSettingsFileError(context()), kSettingsFileAccepted);
    EXPECT_EQ(GetItemValue(context(), dmColor), 2u);
    EXPECT_EQ(GetItemValue(context(), rdmEmulation), 3u);
}

// A file's sort is read by its collate field, which every driver kept with
// it: files of an older driver numbered Collate 0 and Group 1.
TEST_F(SettingsFiles, AFilesSortIsReadByItsCollateField)
{
    struct Case {
        const char* what;
        const char* sortType;
        const char* collate;
        std::uint32_t sort;  // the sort type read
    };
    // Only dmCollate decides the sort read. For example, in "the older Collate" the file says
    // rdmSortType=0, yet the load reads 1 because dmCollate=1.
    const Case cases[] = {
        {"the older Collate", "rdmSortType=0", "dmCollate=1", 1},
        {"the older Group", "rdmSortType=1", "dmCollate=0", 0},
        {"Collate", "rdmSortType=1", "dmCollate=1", 1},
        {"Group", "rdmSortType=0", "dmCollate=0", 0},
    };
    SetItemValue(context(), rdmPrinterMemory, 128);
    ASSERT_TRUE(Save(kFile, kSettingsWrite));
    const std::string saved = FileText(kFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case edits a fresh copy of the saved text, so edits from one case never reach the
        // next.
        std::string text = saved;
        for (const char* line : {c.sortType, c.collate}) {
            // The key keeps the text up to and including '=', so "dmCollate=1" gives "dmCollate=".
            const std::string key = std::string(line).substr(0, std::string(line).find('=') + 1);
            // Searching for "\n" plus the key matches only at the start of a line, never at the
            // tail of a longer key.
            const std::size_t at = text.find("\n" + key);
            ASSERT_NE(at, std::string::npos) << key;
            // Replaces from the line start up to the '\r', keeping the CRLF; the length is the
            // '\r' position minus at+1.
            text.replace(at + 1, text.find('\r', at + 1) - at - 1, line);
        }
        machine::WriteFile(kFile, text);
        // The value 2 is expected by no case, so a load that ignored the file would fail the
        // check.
        SetItemValue(context(), rdmSortType, 2);
        Load(kFile, kSettingsLoad);
        EXPECT_EQ(GetSettingsFileError(context()), kSettingsFileAccepted);
        EXPECT_EQ(GetItemValue(context(), rdmSortType), c.sort);
        EXPECT_EQ(GetItemValue(context(), rdmFuncSelectSort), c.sort);
    }
}

// Writing and loading a settings file flush their files to disk only while
// the settings mutex is free: the file, the printer items' export, the
// printer data and the settings INI.
TEST_F(SettingsFiles, TransfersFlushNothingUnderTheSettingsMutex)
{
    // Turns on the settings mutex in the work area for the rest of the test.
    ctx_.work()->useSettingsMutex = 1;
    {
        // The watch sees a write made at once under the mutex.
        FlushesUnderSettingsMutex watch;
        // A write flushed while the lock is held must show up in the watch, so an empty list later
        // means no flush happened under the mutex, not that the watch saw nothing.
        LockSettingsMutex(context());
        WritePrivateProfileStringW(u"Section", u"Key", u"1", u"C:\\_vexl\\other.ini");
        UnlockSettingsMutex(context());
        ASSERT_EQ(watch.files().size(), 1u);
        EXPECT_EQ(watch.files()[0].rfind("other.ini", 0), 0u) << watch.files()[0];
    }
    SetItemValue(context(), dmColor, 2);
    // This second watch spans both the save and the load.
    FlushesUnderSettingsMutex watch;
    ASSERT_TRUE(Save(kFile, kSettingsWrite));
    EXPECT_NE(FileText(u"C:\\_vexl\\TZ00C172.txt").find("rdmFontTable=0\r\n"), std::string::npos);
    SetItemValue(context(), dmColor, 1);
    Load(kFile, kSettingsLoad);
    EXPECT_EQ(GetSettingsFileError(context()), kSettingsFileAccepted);
    EXPECT_EQ(GetItemValue(context(), dmColor), 2u);
    // At least two flushes must have happened, and the empty list shows that none of them happened
    // under the mutex.
    EXPECT_GE(watch.total(), 2);
    EXPECT_EQ(watch.files(), std::vector<std::string>{});
}

// Each file is offered to a preset load that would set rdmScaleType to 3.
TEST_F(SettingsFiles, HeadersThatAreNotAcceptedLoadNothing)
{
    const std::string version = std::to_string(context()->modelRecord->privateVersion);
    const std::string machine = std::to_string(context()->modelRecord->machineFamily);
    struct Case {
        const char* name;
        std::string header;
        int status;
        // Whether the load stepped wdmConvertVersion above 310.
        bool converted;
    };
    // Version 310 is accepted as an older minor version and converted, 222 is refused as another
    // major version, and a missing language line or an empty header is refused.
    const Case cases[] = {
        {"accepted", Header(1), kSettingsFileAccepted, false},
        {"older minor version", "RstVersion=310\r\nRstMachine=" + machine + "\r\nRstLanguage=1\r\n",
         kSettingsFileAccepted, true},
        {"other language", Header(2), kSettingsFileHeaderRefused, false},
        {"other major version", "RstVersion=222\r\nRstMachine=" + machine + "\r\nRstLanguage=1\r\n",
         kSettingsFileHeaderRefused, false},
        {"other machine", "RstVersion=" + version + "\r\nRstMachine=1\r\nRstLanguage=1\r\n", kSettingsFileHeaderRefused,
         false},
        {"no language", "RstVersion=" + version + "\r\nRstMachine=" + machine + "\r\n", kSettingsFileHeaderRefused,
         false},
        {"no header", "", kSettingsFileHeaderRefused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the printer section, the header under test and one item line, so only
        // the header differs between cases.
        machine::WriteFile(kFile, PrinterSection() + c.header + "rdmScaleType=3\r\n");
        // Both items are reset before each case, so one case's result cannot carry into the next.
        SetItemValue(context(), rdmScaleType, 0);
        SetItemValue(context(), wdmConvertVersion, 0);
        Load(kFile, kPresetLoad);
        EXPECT_EQ(GetSettingsFileError(context()), c.status);
        // rdmScaleType becomes 3 only when the header is accepted and otherwise stays at 0.
        EXPECT_EQ(GetItemValue(context(), rdmScaleType), c.status == kSettingsFileAccepted ? 3u : 0u);
        // The conversion script steps an older file forward after its items are read.
        EXPECT_EQ(GetItemValue(context(), wdmConvertVersion) > 310, c.converted);
    }
}

TEST_F(SettingsFiles, MissingAndUnreadableFiles)
{
    SetItemValue(context(), rdmScaleType, 2);
    // A missing file in an existing folder loads as TRUE with a refused header, and the file is
    // created.
    EXPECT_TRUE(Load(u"C:\\_vexl\\Missing.rst", kPresetLoad));
    EXPECT_EQ(GetSettingsFileError(context()), kSettingsFileHeaderRefused);
    EXPECT_TRUE(FileExists(u"C:\\_vexl\\Missing.rst"));

    // A missing folder or a relative path makes Load return FALSE.
    EXPECT_FALSE(Load(u"C:\\Missing\\Office.rst", kSettingsLoad));
    EXPECT_EQ(GetSettingsFileError(context()), kSettingsFileUnreadable);
    EXPECT_FALSE(Load(u"relative.rst", kSettingsLoad));
    // None of the three loads changed the item.
    EXPECT_EQ(GetItemValue(context(), rdmScaleType), 2u);
}

TEST_F(SettingsFiles, LockedTrayRefusesAFileOfAnotherTray)
{
    SetItemValue(context(), dmDefaultSource, 3);
    ASSERT_TRUE(Save(kFile, kSettingsWrite));
    SetItemValue(context(), dmDefaultSource, 1);
    SetItemValue(context(), rdmEmulation, 2);

    // With the tray lock set, a file saved with tray 3 is refused while the current tray is 1. The
    // whole file is refused, so rdmEmulation keeps 2 as well.
    SetItemValue(context(), rdmLock000InfoBitTray, 1);
    EXPECT_FALSE(Load(kFile, kSettingsLoad));
    EXPECT_EQ(GetSettingsFileError(context()), kSettingsFileLocked);
    EXPECT_EQ(GetItemValue(context(), dmDefaultSource), 1u);
    EXPECT_EQ(GetItemValue(context(), rdmEmulation), 2u);

    // Once the lock is cleared, the same file loads normally.
    SetItemValue(context(), rdmLock000InfoBitTray, 0);
    Load(kFile, kSettingsLoad);
    EXPECT_EQ(GetSettingsFileError(context()), kSettingsFileAccepted);
    EXPECT_EQ(GetItemValue(context(), dmDefaultSource), 3u);
}

TEST_F(SettingsFiles, UserCopyOfAnInstalledQualityList)
{
    const std::u16string installed = std::u16string(kDriverFolder) + u"\\Fine.rsq";
    const std::u16string language = CopyLanguageCode(context());
    // The installed list holds condition and disable sections plus a language section carrying
    // Readonly and rdmAdjustObject=3.
    machine::WriteFile(installed, "[condition]\r\nmodel=1\r\n[disable]\r\nkey=2\r\n[" + Narrow(language) +
                                      "]\r\nReadonly=1\r\nrdmAdjustObject=3\r\n");
    // A stale user copy with no header.
    machine::WriteFile(u"C:\\_vexl\\Fine.rsq", "[condition]\r\nstale=1\r\n");
    SetItemValue(context(), rdmAdjustObject, 1);

    // A copy without a header is refilled from the driver directory.
    EXPECT_TRUE(Load(u"C:\\_vexl\\Fine.rsq", kSettingsQualityList));
    EXPECT_EQ(GetSettingsFileError(context()), kSettingsFileHeaderRefused);
    EXPECT_EQ(GetItemValue(context(), rdmAdjustObject), 1u);

    const std::string copy = FileText(u"C:\\_vexl\\Fine.rsq");
    EXPECT_NE(copy.find("[condition]\r\nmodel=1\r\n"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("stale"), std::string::npos);
    EXPECT_NE(copy.find("[disable]\r\nkey=2\r\n"), std::string::npos);
    // The rebuilt copy gains the printer section and header, which is why the copy is a settings
    // file but the installed file is not.
    EXPECT_NE(copy.find(PrinterSection() + Header(1)), std::string::npos);
    EXPECT_NE(copy.find("Readonly=1"), std::string::npos);
    EXPECT_TRUE(IsSettingsFile(u"C:\\_vexl\\Fine.rsq", context()));
    EXPECT_FALSE(IsSettingsFile(installed.c_str(), context()));

    // The rebuilt copy is now accepted and yields rdmAdjustObject=3.
    EXPECT_TRUE(Load(u"C:\\_vexl\\Fine.rsq", kSettingsQualityList));
    EXPECT_EQ(GetSettingsFileError(context()), kSettingsFileAccepted);
    EXPECT_EQ(GetItemValue(context(), rdmAdjustObject), 3u);
}

TEST_F(SettingsFiles, PrinterItemsTravelAsGroup256)
{
    // Printer memory is saved as 512, cleared to 0, and must come back as 512 from the load, with
    // the flag set afterwards.
    SetItemValue(context(), rdmPrinterMemory, 512);
    ASSERT_TRUE(SaveBidiIniSettings(context()));
    SetItemValue(context(), rdmPrinterMemory, 0);
    ASSERT_TRUE(LoadBidiIniSettings(context()));
    EXPECT_EQ(GetItemValue(context(), rdmPrinterMemory), 512u);
    EXPECT_TRUE(IsBidiIniFlagSet(context()));
}

}  // namespace
}  // namespace vexl::test
