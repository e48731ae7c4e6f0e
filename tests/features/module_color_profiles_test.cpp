// The colour pages on the package printer: the profile file test, the
// rebinding of the colour controls between all objects and text, line art
// and images, the profile list and the profile file dialog, the user
// quality lists of the print-quality page, and pictures of the pages.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/printer_facts.h"
#include "common/storage/module_color_profiles.h"
#include "common/storage/settings_files.h"
#include "platform/file_dialogs.h"
#include "platform/inifile.h"
#include "support/page_fixture.h"
#include "support/test_machine.h"
#include "ui/features/module_color_profiles.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/pages/value_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

using ui::ColorModuleCommandUi;
using ui::IsMakerColorProfile;

// A profile header of the maker: CMM type, device class, colour space,
// file signature and manufacturer at their ICC offsets; size bytes long.
std::string ProfileBytes(std::size_t size = 128)
{
    std::string bytes(std::max<std::size_t>(size, 52), '\0');
    bytes.replace(4, 4, "VCMS");
    bytes.replace(12, 4, "prtr");
    bytes.replace(20, 4, "RGB ");
    bytes.replace(36, 4, "acsp");
    bytes.replace(48, 4, "VRNA");
    bytes.resize(size);
    return bytes;
}

void WriteHostFile(const std::u16string& windowsPath, const std::string& bytes)
{
    std::filesystem::create_directories(machine::HostPath(windowsPath).parent_path());
    std::ofstream(machine::HostPath(windowsPath), std::ios::binary) << bytes;
}

class ProfileFileTest : public MachineTest {};

TEST_F(ProfileFileTest, OnlyAWholeHeaderOfTheMakerPasses)
{
    struct Case {
        const char* name;
        std::string bytes;
        BOOL expected;
    };
    auto wrongAt = [](std::size_t offset) {
        std::string bytes = ProfileBytes();
        bytes[offset] ^= 0x01;
        return bytes;
    };
    const std::vector<Case> cases = {
        {"a good profile", ProfileBytes(), TRUE},
        {"exactly the header", ProfileBytes(52), TRUE},
        {"40 bytes: the manufacturer cannot be read", ProfileBytes(40), FALSE},
        {"51 bytes: the manufacturer's last byte is missing", ProfileBytes(51), FALSE},
        {"an empty file", "", FALSE},
        {"another CMM type", wrongAt(7), FALSE},
        {"another device class", wrongAt(12), FALSE},
        {"the colour space without its blank", wrongAt(23), FALSE},
        {"acsp misspelt in one byte", wrongAt(39), FALSE},
        {"another manufacturer", wrongAt(48), FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHostFile(u"C:\\profiles\\test.rcm", c.bytes);
        EXPECT_EQ(IsMakerColorProfile(u"C:\\profiles\\test.rcm"), c.expected);
    }
    EXPECT_FALSE(IsMakerColorProfile(u"C:\\profiles\\missing.rcm"));
    EXPECT_FALSE(IsMakerColorProfile(u""));
    EXPECT_FALSE(IsMakerColorProfile(nullptr));
}

TEST_F(ProfileFileTest, PathsTheCodePageCannotCarryAreReadAsTheyAreAndOverlongOnesRefused)
{
    // A name outside code page 1252 is the file the user chose, not a
    // guessed one with question marks.
    const std::u16string cyrillic = u"C:\\profiles\\\u043f\u0440\u043e\u0444\u0438\u043b\u044c.rcm";
    WriteHostFile(cyrillic, ProfileBytes());
    EXPECT_TRUE(IsMakerColorProfile(cyrillic.c_str()));

    // A path that does not fit the old calls' buffer is refused, never cut.
    std::u16string folder = u"C:\\profiles\\" + std::u16string(120, u'a') + u"\\" + std::u16string(120, u'b');
    WriteHostFile(folder + u"\\good.rcm", ProfileBytes());
    EXPECT_GE(folder.size() + 9, static_cast<std::size_t>(MAX_PATH));
    EXPECT_FALSE(IsMakerColorProfile((folder + u"\\good.rcm").c_str()));
}

// ---- the pages ----------------------------------------------------------------------------------

class ColourPagesTest : public PageTest {
protected:
    std::uint16_t BoundId(WORD pageId, WORD controlId)
    {
        PageItem* item = Item(pageId, controlId);
        return item != nullptr && item->item != nullptr ? item->item->id : 0;
    }
    // Words 3 to 8 of the colour sample's extra data.
    std::array<std::uint16_t, 6> SampleItems()
    {
        std::array<std::uint16_t, 6> words{};
        const auto* data = static_cast<const std::uint16_t*>(Item(1038, 2249)->extraData);
        for (int i = 0; i < 6; ++i) words[i] = data[3 + i];
        return words;
    }
    void Set(std::uint16_t id, std::uint32_t value) { SetItemValue(context_, id, value); }
    std::uint32_t Get(std::uint16_t id) { return GetItemValue(context_, id); }
    bool Marked(std::uint16_t id) { return (FindItem(context_, id)->stateBits & 0x3) == 1; }

    // Stored profiles: count of them in a room of max, named "Profile <i>".
    void StoreProfiles(int count, int max)
    {
        const WCHAR* section = GetProfileCounterSection(context_);
        WritePrivateProfileStringW(section, u"CmmCount", std::u16string(1, u'0' + count).c_str(), ini_.c_str());
        WritePrivateProfileStringW(section, u"CmmMax", std::u16string(1, u'0' + max).c_str(), ini_.c_str());
        for (int i = 0; i < count; ++i) {
            WCHAR name[kProfileTextChars] = {};
            FormatProfileSection(context_, i, name);
            const std::u16string digit(1, static_cast<char16_t>(u'0' + i));
            WritePrivateProfileStringW(name, u"rdmColorMatchingMode", (u"Profile " + digit).c_str(), ini_.c_str());
            WritePrivateProfileStringW(name, u"wdmColorProfilePath", (u"C:\\profiles\\p" + digit + u".rcm").c_str(),
                                       ini_.c_str());
        }
    }
    std::u16string ProfileKey(int index, const WCHAR* key)
    {
        WCHAR section[kProfileTextChars] = {};
        FormatProfileSection(context_, index, section);
        return IniText(ini_.c_str(), section, key);
    }
};

// The per-object bindings, one row per command: the items the colour
// controls of dialogs 1021, 1038 and 4010 and the colour sample show after
// it, whether the quality-mode combo lost its value, and what the ICM
// intent control (its first place, dialog 1021) is bound to.
TEST_F(ColourPagesTest, CommandsRebindTheColourControlsAndTheSampleOfEveryObject)
{
    struct Case {
        std::uint16_t command;
        std::uint32_t adjustMode, adjustObject, icmType;
        int binding;  // 0 base, 1 text, 2 line art, 3 image
        std::uint16_t intent;  // the first intent control; 0: as the binding left it
    };
    const Case cases[] = {
        {101, 1, 0, 0, 1, 0},
        {102, 1, 0, 0, 2, 0},
        {103, 1, 0, 0, 3, 0},
        {107, 1, 0, 0, 0, 0},
        {104, 1, 2, 0, 1, rdmICMIntent},            // ICM type 0: the common intent
        {105, 1, 1, 1, 2, wdmICMIntentLine},        // ICM type 1: the object's intent
        {106, 1, 0, 2, 3, wdmICMIntentText},        // by the object, not by the command
        {108, 0, 2, 1, 0, rdmICMIntent},            // one set of values: kept from the binding
        {109, 1, 2, 1, 3, wdmICMIntentImage},
        {109, 1, 0, 0, 1, rdmICMIntent},
    };
    const std::uint16_t rows[][6] = {
        {1021, 2258, rdmDitherType, wdmDitherTypeText, wdmDitherTypeLine, wdmDitherTypeImage},
        {1021, 2256, rdmColorMatchingMode, wdmColorMatchingText, wdmColorMatchingLine, wdmColorMatchingImage},
        {1021, 2260, rdmColorMode, wdmColorModeText, wdmColorModeLine, wdmColorModeImage},
        {1021, 2820, rdmQualityFuncColorRevision, wdmQualityFuncTextColorRevision, wdmQualityFuncLineColorRevision,
         wdmQualityFuncImageColorRevision},
        {1038, 2264, rdmBrightness, wdmBrightnessText, wdmBrightnessLine, wdmBrightnessImage},
        {1038, 2263, rdmBrightness, wdmBrightnessText, wdmBrightnessLine, wdmBrightnessImage},
        {1038, 2277, rdmColorBalanceB, wdmColorBalanceBText, wdmColorBalanceBLine, wdmColorBalanceBImage},
        {1038, 2276, rdmColorBalanceB, wdmColorBalanceBText, wdmColorBalanceBLine, wdmColorBalanceBImage},
        {4010, 2256, rdmColorMatchingMode, wdmColorMatchingText, wdmColorMatchingLine, wdmColorMatchingImage},
        {4010, 2574, rdmICMIntent, wdmICMIntentText, wdmICMIntentLine, wdmICMIntentImage},
    };
    const std::uint16_t sample[4][6] = {
        {rdmBrightness, rdmContrast, rdmSaturation, rdmColorBalanceR, rdmColorBalanceG, rdmColorBalanceB},
        {wdmBrightnessText, wdmContrastText, wdmSaturationText, wdmColorBalanceRText, wdmColorBalanceGText,
         wdmColorBalanceBText},
        {wdmBrightnessLine, wdmContrastLine, wdmSaturationLine, wdmColorBalanceRLine, wdmColorBalanceGLine,
         wdmColorBalanceBLine},
        {wdmBrightnessImage, wdmContrastImage, wdmSaturationImage, wdmColorBalanceRImage, wdmColorBalanceGImage,
         wdmColorBalanceBImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Set(rdmAdjustMode, c.adjustMode);
        Set(rdmAdjustObject, c.adjustObject);
        Set(rdmICMType, c.icmType);
        Set(rdmDstResolutionBoth, 1);
        ui::ClearChangeMarks(context_);
        ASSERT_EQ(ColorModuleCommandUi(context_, c.command, nullptr), 1);
        for (const auto& row : rows) {
            const std::uint16_t expected = row[2 + c.binding];
            EXPECT_EQ(BoundId(row[0], row[1]), expected) << row[0] << "/" << row[1];
            EXPECT_TRUE(Marked(expected)) << row[0] << "/" << row[1];
        }
        const std::array<std::uint16_t, 6> words = SampleItems();
        EXPECT_TRUE(std::equal(words.begin(), words.end(), sample[c.binding]));
        // The quality page's resolution is a setting of its own, which no
        // command of the colour details changes.
        EXPECT_EQ(Get(rdmDstResolutionBoth), 1u);
        const std::uint16_t intent = c.intent != 0 ? c.intent
                                     : c.binding == 0 ? static_cast<std::uint16_t>(rdmICMIntent)
                                                      : static_cast<std::uint16_t>(wdmICMIntentText + c.binding - 1);
        EXPECT_EQ(BoundId(1021, 2574), intent);
    }
    // Command 110 with one set of values for all objects keeps the intent's binding.
    Set(rdmAdjustMode, 0);
    Set(rdmICMType, 2);
    ColorModuleCommandUi(context_, 103, nullptr);
    EXPECT_EQ(ColorModuleCommandUi(context_, 110, nullptr), 1);
    EXPECT_EQ(BoundId(1021, 2574), wdmICMIntentImage);
    EXPECT_EQ(ColorModuleCommandUi(context_, 99, nullptr), 0);
}

// The colour-matching dialog's matching method and rendering intent lists
// (which draw their rows themselves, by the options' texts) offer their
// settings' options, select the stored value's and store the value the
// chosen option stands for, as the objects' intents do.
TEST_F(ColourPagesTest, TheMatchingMethodAndIntentOfferTheirOptionsByText)
{
    const std::vector<ULONG_PTR> methods = {option_ids::BF_rdmICMType_0, option_ids::BF_rdmICMType_1,
                                            option_ids::BF_rdmICMType_2};
    const std::vector<ULONG_PTR> intents = {option_ids::BF_rdmICMIntent_0, option_ids::BF_rdmICMIntent_1,
                                            option_ids::BF_rdmICMIntent_2, option_ids::BF_rdmICMIntent_3,
                                            option_ids::BF_rdmICMIntent_4};
    std::vector<std::u16string> texts;
    for (const ULONG_PTR option : methods) texts.push_back(ui::LoadUiText(context_, static_cast<std::uint32_t>(option)));
    for (const ULONG_PTR option : intents) texts.push_back(ui::LoadUiText(context_, static_cast<std::uint32_t>(option)));
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"System", u"Driver", u"Printer", u"Automatic", u"Saturation",
                                                  u"Perceptual", u"Relative colorimetric", u"Absolute colorimetric"}));

    Set(rdmICMType, 2);
    Set(rdmICMIntent, 3);
    HWND page = OpenPage(4010);
    const HWND method = Control(page, 2572);
    const HWND intent = Control(page, 2574);
    EXPECT_EQ(ui_.rowData(method), methods);
    EXPECT_EQ(ui_.rowData(intent), intents);
    EXPECT_EQ(ui_.cursel(method), 2);
    EXPECT_EQ(ui_.cursel(intent), 3);
    WritePng(page, "colour_matching_4010");
    SelectRow(page, 2572, 1);
    SelectRow(page, 2574, 2);
    EXPECT_EQ(Get(rdmICMType), 1u);
    EXPECT_EQ(Get(rdmICMIntent), 2u);

    ClosePage(page);

    // The objects' intents, which the intent list is bound to while the
    // objects are adjusted apart, reach the same options.
    for (const std::uint16_t item : {wdmICMIntentText, wdmICMIntentLine, wdmICMIntentImage}) {
        Set(item, 4);
        EXPECT_EQ(GetItemOption(context_, item), option_ids::BF_rdmICMIntent_4) << item;
    }
}

// On a system without colour matching of its own, a loaded settings file
// brings the matching method and the intent to the description's defaults:
// the stored values the default options stand for, which the dialog selects.
TEST_F(ColourPagesTest, ASystemWithoutColourMatchingLoadsAFileWithTheDefaultMatching)
{
    constexpr const WCHAR* kFile = u"C:\\Users\\user\\office.rst";
    Set(rdmICMType, 2);
    Set(rdmICMIntent, 4);
    ASSERT_TRUE(SaveSettingsFile(printer_, kFile, kSettingsWrite, context_));
    Set(rdmOSKind, 1);
    LoadSettingsFile(printer_, kFile, kSettingsLoad, context_);
    ASSERT_EQ(GetSettingsFileError(context_), kSettingsFileAccepted);
    EXPECT_EQ(Get(rdmICMType), 0u);
    EXPECT_EQ(Get(rdmICMIntent), 1u);

    HWND page = OpenPage(4010);
    EXPECT_EQ(ui_.curselData(Control(page, 2572)), option_ids::BF_rdmICMType_0);
    EXPECT_EQ(ui_.curselData(Control(page, 2574)), option_ids::BF_rdmICMIntent_1);
    EXPECT_EQ(ui::LoadUiText(context_, option_ids::BF_rdmICMIntent_1), u"Saturation");
    ClosePage(page);
}

TEST_F(ColourPagesTest, SwitchingTheObjectRebindsOpenControlsAndKeepsTheResolution)
{
    Set(rdmAdjustMode, 1);
    Set(rdmAdjustObject, 0);
    HWND quality = OpenSheetPage(1006);
    const int resolution = ui_.cursel(Control(quality, 2632));
    ASSERT_GE(resolution, 0);
    HWND balance = OpenPage(1038);
    Set(rdmBrightness, 5);
    Set(wdmBrightnessImage, static_cast<std::uint32_t>(-20));

    Set(rdmAdjustObject, 2);
    ColorModuleCommandUi(context_, 109, nullptr);
    EXPECT_EQ(ui_.cursel(Control(quality, 2632)), resolution);
    EXPECT_EQ(BoundId(1038, 2264), wdmBrightnessImage);
    EXPECT_EQ(BoundId(1038, 2263), wdmBrightnessImage);
    // The page shows the image's value once it refreshes.
    ui::RefreshPage(context_, Page(1038), TRUE);
    Pump();
    EXPECT_EQ(ui_.text(Control(balance, 2263)), u"-20");
    ClosePage(balance);
    ClosePage(quality);
}

TEST_F(ColourPagesTest, TheProfileListOffersTheBuiltInMatchingsThenTheStoredProfiles)
{
    StoreProfiles(2, 3);
    SetItemValue(context_, rdmColorMatchingMode, kProfileValueBase + 1);
    HWND page = OpenPage(4010);
    HWND list = Control(page, 2256);
    // Options 565 onward are the stored profiles; the third (beyond the count) ends the list.
    const std::vector<ULONG_PTR> rows = {option_ids::BF_rdmColorMatchingMode_1, option_ids::BF_rdmColorMatchingMode_2,
                                         option_ids::BF_rdmColorMatchingMode_3, option_ids::BF_rdmColorMatchingMode_4,
                                         565, 566};
    EXPECT_EQ(ui_.rowData(list), rows);
    const std::vector<std::u16string> texts = ui_.rowTexts(list);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[4], u"Profile 0");
    EXPECT_EQ(texts[5], u"Profile 1");
    EXPECT_EQ(ui_.curselData(list), 566u);

    // Choosing a profile stores it and puts its name and file in the profile controls.
    Select(page, 2256, u"Profile 0");
    EXPECT_EQ(Get(rdmColorMatchingMode), kProfileValueBase);
    EXPECT_EQ(GetSelectedProfileIndex(context_), 0);
    EXPECT_EQ(ItemTextOf(context_, wdmColorProfilePath), u"C:\\profiles\\p0.rcm");
    ClosePage(page);
}

TEST_F(ColourPagesTest, AddingAtTheLimitWarnsAndDeletingShiftsTheProfilesDown)
{
    StoreProfiles(3, 3);
    HWND page = OpenPage(4010);
    ui_.onMessageBox(u"", IDOK);
    EXPECT_EQ(ColorModuleCommandUi(context_, 111, nullptr), 1);
    ASSERT_FALSE(ui_.messageBoxLog().empty());
    EXPECT_EQ(ui_.messageBoxLog().back().text, u"No more colour profiles can be added.");
    EXPECT_EQ(ui_.messageBoxLog().back().style & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(GetProfileCount(context_), 3);

    // Deleting the first profile moves the others down.
    Select(page, 2256, u"Profile 0");
    ColorModuleCommandUi(context_, 112, nullptr);
    EXPECT_EQ(GetProfileCount(context_), 2);
    EXPECT_EQ(ProfileKey(0, u"rdmColorMatchingMode"), u"Profile 1");
    EXPECT_EQ(ProfileKey(1, u"rdmColorMatchingMode"), u"Profile 2");
    // Deleting the last one leaves the selection on the list's first row.
    ui::SelectProfileEntry(context_, 1);
    ColorModuleCommandUi(context_, 112, nullptr);
    EXPECT_EQ(GetProfileCount(context_), 1);
    EXPECT_EQ(GetItemOption(context_, rdmColorMatchingMode), option_ids::BF_rdmColorMatchingMode_1);
    EXPECT_EQ(ui_.rowData(Control(page, 2256)).size(), 5u);
    ClosePage(page);
}

// The print-quality page opens the user quality dialog, which opens the
// profile dialog, which opens the dialog of a new profile, whose browse
// button opens the profile file dialog: a file that is no profile is
// refused there and the dialog stays; a profile closes it, and the new
// profile is stored with its name and file.
TEST_F(ColourPagesTest, AProfileIsAddedThroughTheProfileFileDialogFourDialogsDeep)
{
    WriteHostFile(u"C:\\profiles\\office.rcm", ProfileBytes());
    WriteHostFile(u"C:\\profiles\\notes.txt", "just text, long enough to hold a header's worth of bytes......");
    StoreProfiles(1, 3);
    HWND quality = OpenSheetPage(1006);
    std::vector<int> depth;
    bool refusedStayedOpen = false;

    ui_.onDialog(1021, [&](HWND userQuality) {
        depth.push_back(1021);
        ui_.onDialog(4010, [&](HWND profiles) {
            depth.push_back(4010);
            ui_.onDialog(4011, [&](HWND newProfile) {
                depth.push_back(4011);
                Type(newProfile, 2823, u"Office");
                ui_.onDialog(4003, [&](HWND file) {
                    depth.push_back(4003);
                    EXPECT_EQ(GetActiveWindow(), file);
                    EXPECT_FALSE(IsWindowEnabled(newProfile));
                    // A wildcard only filters.
                    SetDlgItemTextW(file, edt1, u"*.*");
                    ui_.pressButton(file, IDOK);
                    Pump();
                    ui_.onMessageBox(u"not a colour profile", IDOK);
                    SetDlgItemTextW(file, edt1, u"C:\\profiles\\notes.txt");
                    ui_.pressButton(file, IDOK);
                    Pump();
                    refusedStayedOpen = IsWindow(file) != FALSE;
                    SetDlgItemTextW(file, edt1, u"C:\\profiles\\office.rcm");
                    ui_.pressButton(file, IDOK);
                });
                Click(newProfile, 2826);
                EXPECT_EQ(ItemTextOf(context_, wdmColorProfilePath), u"C:\\profiles\\office.rcm");
                ui_.pressButton(newProfile, IDOK);
            });
            EXPECT_GT(ui::LaunchSubDialog(context_, kSheetSubDialog, 4011, profiles), 0);
            // The new profile's OK adds it and selects it.
            ui::RefreshByMode(context_, 123);
            ui_.pressButton(profiles, IDOK);
        });
        ui::LaunchSubDialog(context_, kSheetSubDialog, 4010, userQuality);
        ui_.pressButton(userQuality, IDOK);
    });
    // The Edit button shows once a user quality setting is used.
    Click(quality, 2133);
    Click(quality, 2136);

    EXPECT_EQ(depth, (std::vector<int>{1021, 4010, 4011, 4003}));
    EXPECT_TRUE(refusedStayedOpen);
    std::size_t refusals = 0;
    for (const auto& box : ui_.messageBoxLog()) refusals += box.text == u"The chosen file is not a colour profile for this printer.";
    EXPECT_EQ(refusals, 1u);
    EXPECT_EQ(GetProfileCount(context_), 2);
    EXPECT_EQ(ProfileKey(1, u"rdmColorMatchingMode"), u"Office");
    EXPECT_EQ(ProfileKey(1, u"wdmColorProfilePath"), u"C:\\profiles\\office.rcm");
    EXPECT_EQ(GetSelectedProfileIndex(context_), 1);
    // The user quality dialog ended with OK, but no list was chosen in the
    // save dialog: no quality list is written.
    EXPECT_EQ(IniText(ini_.c_str(), section_.c_str(), u"QualityList0Name"), u"<absent>");
    ClosePage(quality);
}

TEST_F(ColourPagesTest, AUserQualityListIsSavedLoadedAndShownWithItsName)
{
    std::filesystem::create_directories(machine::HostPath(u"C:\\quality"));
    WritePrivateProfileStringW(section_.c_str(), u"QualityList0", u"C:\\quality\\q0.rsq", ini_.c_str());
    WritePrivateProfileStringW(section_.c_str(), u"QualityList0Name", u"Portraits", ini_.c_str());
    WritePrivateProfileStringW(section_.c_str(), u"QualityList1", u"C:\\quality\\q1.rsq", ini_.c_str());
    WritePrivateProfileStringW(section_.c_str(), u"QualityList1Name", u"Posters", ini_.c_str());
    WritePrivateProfileStringW(section_.c_str(), u"QualityCount", u"2", ini_.c_str());
    Set(rdmUseUserMacro, 1);
    Set(rdmUserPrintMacro, 33);
    Set(rdmBrightness, 7);

    // Saved into the list in use, then loaded back over another value.
    EXPECT_EQ(ColorModuleCommandUi(context_, 325, nullptr), 1);
    ASSERT_TRUE(std::filesystem::exists(machine::HostPath(u"C:\\quality\\q1.rsq")));
    Set(rdmBrightness, static_cast<std::uint32_t>(-3));
    HWND page = OpenSheetPage(1006);
    EXPECT_EQ(ColorModuleCommandUi(context_, 310, nullptr), 1);
    EXPECT_EQ(static_cast<std::int8_t>(Get(rdmBrightness)), 7);
    // The name of the list in use: a list a person saved has no install
    // copy beside it, so it is the name the list was saved under.
    SetItemString(context_, FindItem(context_, wdmUserSetName), u"");
    EXPECT_EQ(ColorModuleCommandUi(context_, 311, nullptr), 1);
    EXPECT_EQ(ItemTextOf(context_, wdmUserSetName), u"Posters");

    HWND lists = Control(page, 2134);
    // The printer's two lists; the balance lists are no user quality settings.
    const std::vector<ULONG_PTR> rows = {135, 136};
    EXPECT_EQ(ui_.rowData(lists), rows);
    EXPECT_EQ(ui_.curselData(lists), 136u);
    auto drawn = [&] {
        std::vector<std::u16string> texts;
        for (const vexl::gdi::TextOp& op : ui_.textOps(lists)) texts.push_back(op.text);
        return texts;
    };
    std::vector<std::u16string> texts = drawn();
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Posters"), texts.end());
    // Drawing the names changed no setting.
    EXPECT_EQ(ItemTextOf(context_, wdmUserSetName), u"Posters");

    // Choosing another list loads it and stores its number.
    Set(rdmBrightness, 1);
    ColorModuleCommandUi(context_, 325, nullptr);  // list 1 now holds 1
    SelectRow(page, 2134, 0);
    EXPECT_EQ(Get(rdmUserPrintMacro), 32u);
    texts = drawn();
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Portraits"), texts.end());
    WritePng(page, "colour_print_quality");
    ClosePage(page);
}

TEST_F(ColourPagesTest, TheUserQualityDialogFocusesItsNameAndIsDrawn)
{
    Set(rdmAdjustMode, 1);
    Set(rdmAdjustObject, 1);
    HWND page = OpenPage(1021);
    // Opening the dialog bound its controls to the line art's items.
    EXPECT_EQ(BoundId(1021, 2258), wdmDitherTypeLine);
    EXPECT_EQ(ui::ColorModulePageHook(context_, Page(1021), nullptr, 0x8007, 0, 0, nullptr), 1);
    EXPECT_EQ(GetFocus(), Control(page, 2281));
    EXPECT_EQ(ui::ColorModulePageHook(context_, Page(1006), nullptr, 0x8007, 0, 0, nullptr), 0);
    WritePng(page, "colour_user_quality");
    ClosePage(page);
}

// The edit button: the user quality dialog, then the list the save dialog's
// picture names takes the settings and the name; a picture that names no
// list writes none.
TEST_F(ColourPagesTest, TheEditedQualityListIsStoredInTheListItsPictureNames)
{
    std::filesystem::create_directories(machine::HostPath(u"C:\\quality"));
    for (const char16_t* key : {u"QualityList0", u"QualityList2"}) {
        const std::u16string file = u"C:\\quality\\" + std::u16string(key) + u".rsq";
        WritePrivateProfileStringW(section_.c_str(), key, file.c_str(), ini_.c_str());
    }
    WritePrivateProfileStringW(section_.c_str(), u"QualityCount", u"3", ini_.c_str());
    Set(rdmUseUserMacro, 1);
    Set(rdmUserPrintMacro, 32);
    HWND quality = OpenSheetPage(1006);
    struct Case {
        std::uint32_t picture;
        const char16_t* savedName;  // QualityList2Name afterwards
    };
    for (const Case c : {Case{6300, u"<absent>"}, Case{6139, u"Mine"}}) {
        SCOPED_TRACE(c.picture);
        ui_.onDialog(1021, [&](HWND dialog) {
            SetItemString(context_, FindItem(context_, wdmUserSetName), u"Mine");
            Set(wdmUserSetType, c.picture);
            Set(rdmBrightness, 9);
            ui_.pressButton(dialog, IDOK);
        });
        Click(quality, 2136);
        EXPECT_EQ(IniText(ini_.c_str(), section_.c_str(), u"QualityList2Name"), c.savedName);
    }
    EXPECT_TRUE(std::filesystem::exists(machine::HostPath(u"C:\\quality\\QualityList2.rsq")));
    EXPECT_EQ(GetItemOption(context_, rdmUserPrintMacro), 137u);
    ClosePage(quality);
}

}  // namespace
}  // namespace vexl::test
