// Settings files where a person is present: the header refusal and the lock
// refusal told in a message, the conversion of an older settings version,
// the text export and the printer items in the default settings package.
#include "ui/install/settings_file_ui.h"

#include "common/core/printer_facts.h"
#include "common/storage/settings_files.h"
#include "platform/ui_driver.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vexl::test {
namespace {

using namespace ui;

constexpr const WCHAR* kFile = u"C:\\Users\\user\\office.rst";
constexpr const WCHAR* kExportFile = u"C:\\_vexl\\TZ00C172.txt";

class SettingsFileUiTest : public UiContextTest {
protected:
    void SetUp() override
    {
        UiContextTest::SetUp();
        driver_.setFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
        driver_.answerMessageBoxesByDefault(true);
    }

    // A settings file of the current settings with seven copies, its header
    // then changed by the row.
    void WriteFile(const WCHAR* key, const WCHAR* value)
    {
        const std::uint32_t copies = GetItemValue(context_, dmCopies);
        SetItemValue(context_, dmCopies, 7);
        ASSERT_TRUE(SaveSettingsFile(printer_, kFile, kSettingsWrite, context_));
        SetItemValue(context_, dmCopies, copies);
        if (key) WritePrivateProfileStringW(kDriverName, key, value, kFile);
    }

    std::size_t Messages() const { return driver_.messageBoxLog().size(); }

    windows::UiDriver driver_;
};

TEST_F(SettingsFileUiTest, AFileOfAnotherMachineOrVersionIsRefusedWithOneMessage)
{
    const std::string otherFamily = std::to_string(context_->modelRecord->machineFamily + 1);
    const std::u16string family(otherFamily.begin(), otherFamily.end());
    const struct {
        const WCHAR* key;
        const WCHAR* value;
        bool loads;
    } rows[] = {
        {nullptr, nullptr, true},
        {u"RstMachine", family.c_str(), false},
        {u"RstLanguage", u"99", false},
        {u"RstVersion", u"222", false},
        {u"RstVersion", nullptr, false},  // no version at all
        {u"RstMachine", nullptr, false},
    };
    for (const auto& row : rows) {
        WriteFile(row.key, row.value);
        SetItemValue(context_, dmCopies, 1);
        const std::size_t before = Messages();
        LoadSettingsFile(printer_, kFile, kSettingsLoad, context_);
        const std::u16string what = row.key ? row.key : u"(as written)";
        EXPECT_EQ(GetItemValue(context_, dmCopies), row.loads ? 7u : 1u) << std::string(what.begin(), what.end());
        EXPECT_EQ(GetSettingsFileError(context_), row.loads ? kSettingsFileAccepted : kSettingsFileHeaderRefused);
        ASSERT_EQ(Messages() - before, row.loads ? 0u : 1u);
        if (!row.loads) {
            EXPECT_EQ(driver_.messageBoxLog().back().style, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
        }
    }

    // A quality list, or a file read as a preset carrier, is refused quietly.
    WriteFile(u"RstMachine", family.c_str());
    const std::size_t before = Messages();
    TransferSettingsItemsUi(printer_, kFile, kSettingsLoad | kSettingsPresetCarrier, context_);
    EXPECT_EQ(GetSettingsFileError(context_), kSettingsFileHeaderRefused);
    EXPECT_FALSE(VerifySettingsFileHeaderUi(kFile, kDriverName, kSettingsLoad | kSettingsQualityList, TRUE, context_,
                                            nullptr, nullptr, nullptr, TRUE));
    EXPECT_EQ(Messages(), before);
}

// A file of the previous minor version is taken and brought forward by the
// model's conversion script after its items were read (the script makes
// the driver type the export one).
TEST_F(SettingsFileUiTest, AnOlderMinorVersionIsConvertedAfterItsItemsAreRead)
{
    SetItemValue(context_, rdmDriverType, RDMDRIVERTYPE_DOM);
    WriteFile(u"RstVersion", u"321");
    LoadSettingsFile(printer_, kFile, kSettingsLoad, context_);
    EXPECT_EQ(GetSettingsFileError(context_), kSettingsFileAccepted);
    EXPECT_EQ(GetItemValue(context_, dmCopies), 7u);
    EXPECT_EQ(GetItemValue(context_, rdmDriverType), RDMDRIVERTYPE_EXP);
    EXPECT_EQ(Messages(), 0u);

    // The current version is read as it stands.
    SetItemValue(context_, rdmDriverType, RDMDRIVERTYPE_DOM);
    WriteFile(nullptr, nullptr);
    LoadSettingsFile(printer_, kFile, kSettingsLoad, context_);
    EXPECT_EQ(GetItemValue(context_, rdmDriverType), RDMDRIVERTYPE_DOM);
}

TEST_F(SettingsFileUiTest, APresetThatWouldChangeALockedTrayIsRefusedWithTheFileNamed)
{
    SetItemValue(context_, dmDefaultSource, 7);
    WriteFile(nullptr, nullptr);
    SetItemValue(context_, dmDefaultSource, 15);
    SetItemValue(context_, rdmLock000InfoBitTray, 1);
    SetItemValue(context_, dmCopies, 1);

    EXPECT_FALSE(LoadSettingsFile(printer_, kFile, kSettingsLoad, context_));
    EXPECT_EQ(GetSettingsFileError(context_), kSettingsFileLocked);
    EXPECT_EQ(GetItemValue(context_, dmCopies), 1u);
    EXPECT_EQ(GetItemValue(context_, dmDefaultSource), 15u);
    ASSERT_EQ(Messages(), 1u);
    EXPECT_EQ(driver_.messageBoxLog()[0].text,
              u"The settings file C:\\Users\\user\\office.rst cannot be used with this printer.");

    // Without the lock the same file loads.
    SetItemValue(context_, rdmLock000InfoBitTray, 0);
    LoadSettingsFile(printer_, kFile, kSettingsLoad, context_);
    EXPECT_EQ(GetSettingsFileError(context_), kSettingsFileAccepted);
    EXPECT_EQ(GetItemValue(context_, dmCopies), 7u);
    EXPECT_EQ(GetItemValue(context_, dmDefaultSource), 7u);
    EXPECT_EQ(Messages(), 1u);
}

TEST_F(SettingsFileUiTest, TheTextExportNamesItsSectionAfterTheDriverAndPutsThePrinterBack)
{
    const std::u16string section = GetPrinterSectionName(context_);
    ASSERT_TRUE(ExportSettingsText(printer_, kFile, 0, context_));
    EXPECT_NE(IniText(kExportFile, kRsdSectionName, u"RstVersion"), u"<absent>");
    EXPECT_EQ(GetPrinterSectionName(context_), section);
    EXPECT_FALSE(std::filesystem::exists(machine::HostPath(kFile)));
}

TEST_F(SettingsFileUiTest, ThePrinterItemsGoIntoTheDefaultPackageThatTheModelIniNames)
{
    const std::u16string modelIni = std::u16string(kDriverFolder) + u"\\TZ16E172.ini";
    const std::u16string package = std::u16string(kDriverFolder) + u"\\VXDEF.rsb";
    const std::u16string language = GetInstallSectionName(context_);
    EXPECT_TRUE(WriteDefaultRstPrinterItems(context_));  // no DefaultRst: nothing
    EXPECT_FALSE(std::filesystem::exists(machine::HostPath(package)));

    WritePrivateProfileStringW(language.c_str(), u"DefaultRst", u"VXDEF.rsb", modelIni.c_str());
    EXPECT_TRUE(WriteDefaultRstPrinterItems(context_));
    const std::string version = std::to_string(context_->modelRecord->privateVersion);
    EXPECT_EQ(IniText(package.c_str(), language.c_str(), u"RstVersion"),
              std::u16string(version.begin(), version.end()));
    EXPECT_NE(IniText(package.c_str(), language.c_str(), u"RstMachine"), u"<absent>");
    EXPECT_NE(IniText(package.c_str(), language.c_str(), u"rdmMemoryType"), u"<absent>");
    // The user codes stay out of the package.
    EXPECT_EQ(IniText(package.c_str(), language.c_str(), u"rdmServerLogCode"), u"<absent>");
}

}  // namespace
}  // namespace vexl::test
