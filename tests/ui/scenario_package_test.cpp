// The install-scenario package: its time-coded names, what a save writes
// into the package and the list file, and what deleting a settings file
// deletes with it.
#include "ui/install/scenario_package.h"

#include "common/core/printer_facts.h"
#include "common/storage/ini_lists.h"
#include "common/storage/settings_files.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vexl::test {
namespace {

using namespace ui;
namespace fs = std::filesystem;

constexpr const WCHAR* kChosen = u"C:\\Users\\user\\office.rst";
constexpr const WCHAR* kList = u"C:\\Users\\user\\office.lst";
constexpr const WCHAR* kVexlFolder = u"C:\\_vexl\\vexl";

// Returns the digits EncodeBase36 writes; the extra zeroed WCHAR ends the string.
std::u16string Encoded(std::uint32_t value)
{
    WCHAR out[kBase36Digits + 1] = {};
    EncodeBase36(value, out);
    return out;
}

// Every month counts as 31 days from 1970-01-01, so 2026-01-31 13:45:10 gives 56*12*31*86400 +
// 30*86400 + 49510 = 1802526310.
TEST(ScenarioTimeCode, IsSecondsOfThirtyOneDayMonthsInSixBase36Digits)
{
    const struct {
        SYSTEMTIME time;
        std::uint32_t seconds;
        const char16_t* digits;
    } rows[] = {
        {{1970, 1, 0, 1, 0, 0, 0, 0}, 0u, u"000000"},
        {{2026, 1, 0, 31, 13, 45, 10, 0}, 1802526310u, u"TT6E7A"},
        {{2000, 2, 0, 29, 12, 0, 0, 0}, 969364800u, u"G14UO0"},
        // Past 36^6 the digits wrap.
        {{2037, 12, 0, 31, 23, 59, 59, 0}, 2185574399u, u"058FZZ"},
    };
    // In the 2037 row, 2185574399 minus 36^6 (2176782336) leaves 8792063, and 8792063 encodes as
    // 058FZZ.
    for (const auto& row : rows) {
        EXPECT_EQ(LocalTimeSeconds(row.time), row.seconds);
        EXPECT_EQ(Encoded(row.seconds), row.digits);
    }

    const struct {
        const char16_t* before;
        const char16_t* after;
    } steps[] = {{u"000009", u"00000A"}, {u"00000Z", u"000010"}, {u"058FZZ", u"058G00"}, {u"ZZZZZZ", u"000000"}};
    // Increment carries like an odometer: 9 goes to A, Z goes to 0 with a carry, and ZZZZZZ rolls
    // over to 000000. Decrement undoes each of these steps exactly.
    for (const auto& step : steps) {
        std::u16string field = step.before;
        IncrementBase36Field(field.data());
        EXPECT_EQ(field, step.after);
        DecrementBase36Field(field.data());
        EXPECT_EQ(field, step.before);
    }
}

class ScenarioPackageTest : public UiContextTest {
protected:
    void SetUp() override
    {
        machine::Profile profile = machine::LoadProfile();
        // The clock is fixed before the base SetUp, so every name in these tests starts from code
        // 058FZZ and folder time 20371231235959.
        profile.fixedLocalTime = "2037-12-31 23:59:59.000";
        machine::SaveProfile(profile);
        UiContextTest::SetUp();
        // The install section that the package's main and part files are read under.
        language_ = GetInstallSectionName(context_);
    }

    // Two presets, one quality list, one stamp and the ten custom sizes.
    void WriteLists()
    {
        // Fills the printer ini's lists, then the item files they point to. Only user0001.rst gets
        // a condition section, so a test can see that extra sections travel with their own preset
        // alone.
        const WCHAR* ini = ini_.c_str();
        const WCHAR* section = section_.c_str();
        const struct {
            const WCHAR* key;
            const WCHAR* value;
        } keys[] = {
            {u"Count", u"2"},
            {u"PresetList0", u"C:\\_vexl\\user0001.rst"},
            {u"PresetList0Name", u"Draft"},
            {u"PresetList0Comment", u"Quick proofs"},
            {u"PresetList1", u"C:\\_vexl\\user0002.rst"},
            {u"PresetList1Name", u"Both sides"},
            {u"PresetList1Comment", u""},
            {u"QualityCount", u"1"},
            {u"QualityList0", u"C:\\_vexl\\user0001.rsr"},
            {u"QualityList0Name", u"Fine"},
        };
        for (const auto& key : keys) WritePrivateProfileStringW(section, key.key, key.value, ini);
        WritePrivateProfileStringW(section, u"dmCopies", u"3", u"C:\\_vexl\\user0001.rst");
        WritePrivateProfileStringW(u"condition", u"rule1", u"a", u"C:\\_vexl\\user0001.rst");
        WritePrivateProfileStringW(section, u"dmCopies", u"4", u"C:\\_vexl\\user0002.rst");
        WritePrivateProfileStringW(section, u"rdmPrintQuality", u"2", u"C:\\_vexl\\user0001.rsr");
        // All ten custom size slots get a section; the missing-size test deletes one of them
        // again.
        for (int slot = 0; slot < 10; ++slot) {
            const std::u16string size = FreeSizeSection(slot, context_);
            WritePrivateProfileStringW(size.c_str(), u"wdmFreeSizeName", (u"Size " + Decimal(slot)).c_str(), ini);
        }
        SetStampCount(context_, 1);
        WritePrivateProfileStringW(StampSection(0, context_).c_str(), u"wdmWmChar", u"PROOF", ini);
    }

    static std::u16string Decimal(int value)
    {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }

    // The path comes first, then the settings are saved into it, then the export adds the lists
    // and part files. A failure only fails an EXPECT, and the path is still returned.
    std::u16string Export()
    {
        WCHAR package[MAX_PATH] = {};
        EXPECT_TRUE(MakeScenarioPath(kChosen, package, context_));
        EXPECT_TRUE(SaveSettingsFile(printer_, package, kSettingsLanguageSection, context_));
        EXPECT_TRUE(ExportInstallScenario(kChosen, package, context_));
        return package;
    }

    std::u16string language_;
};

TEST_F(ScenarioPackageTest, ASaveWritesThePackageAndAListFileThatNamesEveryPart)
{
    WriteLists();
    const std::u16string package = Export();
    // The folder is the fixed local time as YYYYMMDDhhmmss followed by the chosen file's base
    // name.
    const std::u16string folder = std::u16string(kVexlFolder) + u"\\20371231235959office";
    // The package uses code 058FZZ with index 1. The presets use 058FZZ with 0 and 1, and the
    // quality file the next code, 058G00, with 0, as the increment table shows.
    EXPECT_EQ(package, folder + u"\\R058FZZ1.rsb");
    const std::u16string draft = folder + u"\\R058FZZ0.rsd", sides = folder + u"\\R058FZZ1.rsd";
    const std::u16string fine = folder + u"\\R058G000.rsq";

    // The list file beside the chosen file.
    const WCHAR* list = kList;
    EXPECT_EQ(IniText(list, kScenarioSection, u"VORNAVEXLDriverFileList"), u"1");
    EXPECT_EQ(IniText(list, kScenarioSection, u"DefaultRst"), package);
    EXPECT_EQ(IniText(list, kScenarioSection, u"OtherFiles1"), draft);
    EXPECT_EQ(IniText(list, kScenarioSection, u"OtherFiles2"), sides);
    EXPECT_EQ(IniText(list, kScenarioSection, u"OtherFiles3"), fine);
    // Only three part files exist, so the fourth key reads as IniText's "<absent>".
    EXPECT_EQ(IniText(list, kScenarioSection, u"OtherFiles4"), u"<absent>");
    EXPECT_EQ(IniText(list, kScenarioSection, u"DriverVersion"), u"7.60");
    EXPECT_EQ(IniText(list, kScenarioSection, u"DrvInst"), kDriverName);
    EXPECT_EQ(IniText(kChosen, kScenarioSection, u"DriverType"), u"VEXL");

    // The main file: install lists, header, printer items, sizes and stamps.
    const WCHAR* main = package.c_str();
    const WCHAR* language = language_.c_str();
    EXPECT_EQ(IniText(main, language, u"NumDeficonfiles"), u"2");
    // The install lists name each part by %sysdir% and its file name alone, without the package
    // folder.
    EXPECT_EQ(IniText(main, language, u"Deficonfiles1"), u"%sysdir%R058FZZ0.rsd");
    EXPECT_EQ(IniText(main, language, u"Deficonfiles2"), u"%sysdir%R058FZZ1.rsd");
    EXPECT_EQ(IniText(main, language, u"NumDefqualityfiles"), u"1");
    EXPECT_EQ(IniText(main, language, u"Defqualityfiles1"), u"%sysdir%R058G000.rsq");
    EXPECT_EQ(IniText(main, language, u"RstVersion"), u"322");
    EXPECT_NE(IniText(main, language, u"rdmMemoryType"), u"<absent>");
    EXPECT_EQ(IniText(main, language, u"FreeSizeCount"), u"10");
    EXPECT_EQ(IniText(main, FreeSizeSection(9, context_).c_str(), u"wdmFreeSizeName"), u"Size 9");
    EXPECT_EQ(IniText(main, language, u"StampCount"), u"1");
    EXPECT_EQ(IniText(main, StampSection(0, context_).c_str(), u"wdmWmChar"), u"PROOF");
    EXPECT_EQ(IniText(main, kScenarioSection, u"DefaultRstName"), kChosen);

    // The preset and quality files.
    EXPECT_EQ(IniText(draft.c_str(), language, u"dmCopies"), u"3");
    // A preset's list name and comment are written into its own file as setname and setcomment.
    EXPECT_EQ(IniText(draft.c_str(), language, u"setname"), u"Draft");
    EXPECT_EQ(IniText(draft.c_str(), language, u"setcomment"), u"Quick proofs");
    EXPECT_EQ(IniText(draft.c_str(), u"condition", u"rule1"), u"a");
    EXPECT_EQ(IniText(sides.c_str(), language, u"dmCopies"), u"4");
    EXPECT_EQ(IniText(sides.c_str(), u"condition", u"rule1"), u"<absent>");
    EXPECT_EQ(IniText(fine.c_str(), language, u"rdmPrintQuality"), u"2");
    EXPECT_EQ(IniText(fine.c_str(), language, u"qualityname"), u"Fine");
    EXPECT_EQ(IniText(fine.c_str(), kScenarioSection, u"DriverType"), u"VEXL");
}

TEST_F(ScenarioPackageTest, AMissingCustomSizeSectionFailsTheExportAndTheCallerLeavesNoPackage)
{
    WriteLists();
    // A null key and value remove the whole section for slot 4, which is what makes the export
    // fail.
    WritePrivateProfileStringW(FreeSizeSection(4, context_).c_str(), nullptr, nullptr, ini_.c_str());
    WCHAR package[MAX_PATH] = {};
    ASSERT_TRUE(MakeScenarioPath(kChosen, package, context_));
    EXPECT_FALSE(ExportInstallScenario(kChosen, package, context_));
    // After the failed export the caller removes the package folder, but the shared vexl folder
    // stays.
    EXPECT_TRUE(DeleteScenarioFolder(package));
    EXPECT_FALSE(fs::exists(machine::HostPath(package).parent_path()));
    EXPECT_TRUE(fs::exists(machine::HostPath(kVexlFolder)));
}

TEST_F(ScenarioPackageTest, ALongBaseNameIsCutSoThatThePackagePathStaysBelow260)
{
    // With a 240-character base name the package path is cut to 259 characters, and its folder is
    // still created.
    const std::u16string chosen = u"C:\\Users\\user\\" + std::u16string(240, u'n') + u".rst";
    WCHAR package[MAX_PATH] = {};
    ASSERT_TRUE(MakeScenarioPath(chosen.c_str(), package, context_));
    const std::u16string path = package;
    EXPECT_EQ(path.size(), 259u);
    EXPECT_TRUE(fs::is_directory(machine::HostPath(path).parent_path()));
}

// The list file is text beside a file chosen anywhere: only a package folder
// of the shared settings directory goes with it.
TEST_F(ScenarioPackageTest, DeletingTheSettingsFileDeletesOnlyItsOwnPackage)
{
    WriteLists();
    const std::u16string package = Export();
    // Deleting the chosen file removes its package folder and the list file beside it, but not the
    // shared folder.
    ASSERT_TRUE(DeleteScenarioPackage(kChosen, context_));
    EXPECT_FALSE(fs::exists(machine::HostPath(package).parent_path()));
    EXPECT_FALSE(fs::exists(machine::HostPath(kList)));
    EXPECT_TRUE(fs::exists(machine::HostPath(kVexlFolder)));

    const struct {
        const char* what;
        const WCHAR* named;
        const WCHAR* victim;
    } rows[] = {
        {"a folder of the user", u"C:\\Users\\user\\docs\\R0000001.rsb", u"C:\\Users\\user\\docs\\letter.txt"},
        {"the settings directory itself", u"C:\\_vexl\\R0000001.rsb", u"C:\\_vexl\\keep.ini"},
        {"another name in a package folder", u"C:\\_vexl\\vexl\\20370101000000x\\keep.rsb",
         u"C:\\_vexl\\vexl\\20370101000000x\\keep.rsb"},
        {"a folder without the time", u"C:\\_vexl\\vexl\\office\\R0000001.rsb",
         u"C:\\_vexl\\vexl\\office\\R0000001.rsb"},
        {"a relative name", u"R0000001.rsb", u"C:\\R0000001.rsb"},
        {"nothing", u"", u"C:\\Users\\user\\keep.txt"},
    };
    // In each row the list's DefaultRst names something that is not a time-coded package file
    // under the vexl folder. The delete still succeeds and removes the list, but the victim
    // survives.
    for (const auto& row : rows) {
        machine::WriteFile(row.victim, "keep");
        machine::WriteFile(kList, "");
        WritePrivateProfileStringW(kScenarioSection, u"DefaultRst", row.named, kList);
        EXPECT_TRUE(DeleteScenarioPackage(kChosen, context_)) << row.what;
        EXPECT_TRUE(fs::exists(machine::HostPath(row.victim))) << row.what;
        EXPECT_FALSE(fs::exists(machine::HostPath(kList))) << row.what;
    }

    // Without a list file nothing else is deleted.
    machine::WriteFile(u"C:\\Users\\user\\office.rst.keep", "keep");
    // With no list file, the delete succeeds and leaves files next to the chosen one alone.
    EXPECT_TRUE(DeleteScenarioPackage(kChosen, context_));
    EXPECT_TRUE(fs::exists(machine::HostPath(u"C:\\Users\\user\\office.rst.keep")));
}

}  // namespace
}  // namespace vexl::test
