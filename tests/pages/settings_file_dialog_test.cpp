// The settings-file dialog as a person uses it: NEW writes the chosen file
// with its install package, its list file and the text export; DEL deletes
// the file with its list file and package; a name that gives no usable
// file is refused with its own message.
#include "common/core/printer_facts.h"
#include "common/storage/directories.h"
#include "common/storage/ini_lists.h"
#include "platform/file_dialogs.h"
#include "support/page_fixture.h"
#include "ui/pages/sub_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

namespace fs = std::filesystem;

constexpr WORD kSavePage = 4002;  // open, write or delete a settings file
constexpr int kButtonNew = 5001;
constexpr int kButtonDelete = 5003;
constexpr const WCHAR* kChosen = u"C:\\_vexl\\office.rst";
constexpr const WCHAR* kList = u"C:\\_vexl\\office.lst";

class SettingsFileDialog : public PageTest {
protected:
    // The printer's custom sizes as its initialisation leaves them for a
    // model with the ten slots.
    void SetUp() override
    {
        PageTest::SetUp();
        const std::u16string counter = GetStampCounterSection(context_);
        WritePrivateProfileStringW(counter.c_str(), u"FreeSizeCount", u"10", ini_.c_str());
        for (int slot = 0; slot < 10; ++slot) {
            const std::u16string section = FreeSizeSection(slot, context_);
            WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeName", u"", ini_.c_str());
        }
    }
    // Runs the dialog with the name typed and the button pressed (and then
    // Cancel, for a name the dialog keeps open); what its launcher answers.
    int Press(const std::u16string& name, int button, bool thenCancel = false)
    {
        ui_.onDialog(kSavePage, [&, name, button, thenCancel](HWND dialog) {
            SetDlgItemTextW(dialog, edt1, name.c_str());
            ui_.pressButton(dialog, button);
            if (thenCancel) ui_.pressButton(dialog, IDCANCEL);
        });
        return ui::LaunchSubDialog(context_, 0, kSavePage, nullptr);
    }
    // The install packages below the shared settings folder.
    static std::vector<fs::path> Packages()
    {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(machine::HostPath(u"C:\\_vexl\\vexl"), error))
            if (entry.is_directory()) found.push_back(entry.path());
        return found;
    }
    std::vector<std::u16string> Boxes()
    {
        std::vector<std::u16string> texts;
        for (const auto& box : ui_.messageBoxLog()) texts.push_back(box.text);
        return texts;
    }
};

TEST_F(SettingsFileDialog, NewWritesThePackageWithTheFileAndDeleteTakesThemAway)
{
    ui_.answerMessageBoxesByDefault(true);
    EXPECT_EQ(Press(kChosen, kButtonNew), 1);
    EXPECT_TRUE(fs::exists(machine::HostPath(kChosen)));
    // The list file names the package's main file, which lies in a folder
    // of its own below the shared settings folder.
    const std::u16string main = IniText(kList, u"ScenarioInstallData", u"DefaultRst");
    ASSERT_NE(main, u"<absent>");
    EXPECT_TRUE(fs::exists(machine::HostPath(main))) << std::string(main.begin(), main.end());
    ASSERT_EQ(Packages().size(), 1u);
    EXPECT_EQ(IniText(main.c_str(), u"ScenarioInstallData", u"DefaultRstName"), kChosen);
    // The printer's items as text beside the settings INI.
    WCHAR folder[MAX_PATH] = {};
    ASSERT_GT(GetSettingsDirectory(folder, MAX_PATH, context_), 0);
    EXPECT_TRUE(fs::exists(machine::HostPath(std::u16string(folder) + u"\\TZ00C172.txt")));

    EXPECT_EQ(Press(kChosen, kButtonDelete), 1);
    EXPECT_FALSE(fs::exists(machine::HostPath(kChosen)));
    EXPECT_FALSE(fs::exists(machine::HostPath(kList)));
    EXPECT_TRUE(Packages().empty());
}

// A model whose custom-size count is not ten leaves the settings INI with
// as many sizes as it has; the package still comes out, with those.
TEST_F(SettingsFileDialog, APackageIsWrittenWhateverTheModelsCustomSizeCount)
{
    ui_.answerMessageBoxesByDefault(true);
    const std::u16string counter = GetStampCounterSection(context_);
    WritePrivateProfileStringW(counter.c_str(), u"FreeSizeCount", u"0", ini_.c_str());
    for (int slot = 0; slot < 10; ++slot) {
        const std::u16string section = FreeSizeSection(slot, context_);
        WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, ini_.c_str());
    }
    EXPECT_EQ(Press(kChosen, kButtonNew), 1);
    const std::u16string main = IniText(kList, u"ScenarioInstallData", u"DefaultRst");
    ASSERT_NE(main, u"<absent>");
    EXPECT_EQ(IniText(main.c_str(), GetInstallSectionName(context_), u"FreeSizeCount"), u"0");
}

TEST_F(SettingsFileDialog, ANameThatGivesNoFileIsRefusedWithItsOwnMessage)
{
    ui_.answerMessageBoxesByDefault(true);
    const std::u16string names[] = {u"C:\\_vexl\\", u"C:\\_vexl\\.rst", u"C:\\" + std::u16string(270, u'a') + u".rst"};
    for (const std::u16string& name : names) {
        EXPECT_EQ(Press(name, kButtonNew, true), 0);
        ASSERT_FALSE(Boxes().empty()) << name.size();
        EXPECT_EQ(Boxes().back(), u"The file name cannot be used.");
    }
    EXPECT_TRUE(Packages().empty());
}

}  // namespace
}  // namespace vexl::test
