// An application hands TZ16E140.DLL a settings file that the driver itself
// saved on the package printer: the driver's settings-file save writes it
// under the driver's name, the preset save under the printer's. With the
// administrator's locks set, the file is taken when it keeps every locked
// value and refused when it does not; without locks both are taken. A
// read of the file names the preset it carries, whichever section holds it.
#include "api_fixture.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/storage/settings_files.h"

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vexl::test {
namespace {

constexpr BYTE kTrayLock = 0x02;  // rdmLock000InfoBitTray
// The other tray a file may name: tray 1, which the package printer has
// while its stored settings choose the tray by themselves.
constexpr std::uint32_t kOtherTray = 1;

// How the driver saved the file.
enum class Saver {
    SettingsFile,  // the sheet's settings-file save: under the driver's name
    Preset,        // the preset save: under the printer's name
};

// Each way of saving writes a file of its own.
const char* FileOf(Saver saver)
{
    return saver == Saver::SettingsFile ? "C:\\_vexl\\Office.rst" : "C:\\_vexl\\Weekly.rst";
}

class SavedSettingsFileTest : public ApiApplicationTest {
protected:
    void SetUp() override
    {
        ApiApplicationTest::SetUp();
        getDevmode_ = reinterpret_cast<PFN_VEXLDrvGetDevmode>(
            reinterpret_cast<void*>(GetProcAddress(library_.module, "VEXLDrvGetDevmode")));
        ASSERT_NE(getDevmode_, nullptr);
    }
    void TearDown() override
    {
        if (instance_) library_.disable(instance_);
        PurgeContextCache(TRUE);
        FreeCompiledModelList();
        ApiApplicationTest::TearDown();
    }

    // The driver, on a context of the printer's own, saves the printer's
    // settings with two copies, on another tray when asked, and names the
    // preset; the printer's stored settings stay as they were.
    void SaveAsTheDriver(Saver saver, bool otherTray)
    {
        HANDLE printer = OpenDriverPrinter();
        ASSERT_NE(printer, nullptr);
        DriverContext* context = CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet);
        ASSERT_NE(context, nullptr);
        storedTray_ = GetItemValue(context, dmDefaultSource);
        EXPECT_NE(storedTray_, kOtherTray);
        if (otherTray) SetItemValue(context, dmDefaultSource, kOtherTray);
        SetItemValue(context, dmCopies, 2);
        SetItemString(context, FindItem(context, wdmPresetName), u"Weekly");
        const std::uint32_t flags = saver == Saver::SettingsFile ? 0 : kSettingsPreset;
        const std::string file = FileOf(saver);
        EXPECT_TRUE(SaveSettingsFile(printer, std::u16string(file.begin(), file.end()).c_str(), flags, context));
        ReleaseDriverContext(context, kReleaseDestroy);
        ClosePrinter(printer);
    }

    // The administrator's lock bits of the first group, as the printer keeps them.
    void SetLocks(BYTE bits)
    {
        HANDLE printer = OpenDriverPrinter();
        ASSERT_NE(printer, nullptr);
        std::u16string name = u"rdmLock000InfoBit";
        EXPECT_EQ(SetPrinterDataW(printer, name.data(), REG_BINARY, &bits, 1), ERROR_SUCCESS);
        ClosePrinter(printer);
    }

    void Enable()
    {
        instance_ = library_.EnableInstance();
        ASSERT_NE(instance_, nullptr);
    }

    // Status 1 written with the file's path: the result and the last error.
    std::pair<int, int> WritePresetFile(Saver saver)
    {
        VEXL_STATUS_PRESET preset{};
        preset.version = 1;
        std::strcpy(preset.path, FileOf(saver));
        const int result = library_.setStatus(instance_, VEXLDRV_STATUS_PRESET_FILE, &preset, nullptr, 0);
        return {result, result == 0 ? 0 : library_.getLastError(instance_)};
    }

    DEVMODEW Devmode()
    {
        std::vector<std::uint8_t> bytes(VEXLDRV_DEVMODE_BYTES);
        EXPECT_GT(getDevmode_(instance_, VEXLDRV_DEVMODE_REDERIVE, bytes.data()), 0);
        DEVMODEW devmode{};
        std::memcpy(&devmode, bytes.data(), sizeof devmode);
        return devmode;
    }

    PFN_VEXLDrvGetDevmode getDevmode_ = nullptr;
    VEXLDRVHANDLE instance_ = nullptr;
    std::uint32_t storedTray_ = 0;
};

// One file the driver saved, the printer's locks, and what status 1 answers.
struct LockCase {
    const char* name;
    Saver saver;
    bool otherTray;
    BYTE locks;
    int result;
    int code;
};

const LockCase kLockCases[] = {
    {"SettingsFileKeepingTheLockedTray", Saver::SettingsFile, false, kTrayLock, 0, 0},
    {"SettingsFileOfAnotherLockedTray", Saver::SettingsFile, true, kTrayLock, -1, VEXLDRV_ERROR_REFUSED},
    {"SettingsFileWithoutLocks", Saver::SettingsFile, false, 0, 0, 0},
    {"SettingsFileOfAnotherTrayWithoutLocks", Saver::SettingsFile, true, 0, 0, 0},
    {"PresetKeepingTheLockedTray", Saver::Preset, false, kTrayLock, 0, 0},
    {"PresetOfAnotherLockedTray", Saver::Preset, true, kTrayLock, -1, VEXLDRV_ERROR_REFUSED},
    {"PresetOfAnotherTrayWithoutLocks", Saver::Preset, true, 0, 0, 0},
};

void PrintTo(const LockCase& c, std::ostream* out)
{
    *out << c.name;
}

class SavedFileUnderLocks : public SavedSettingsFileTest, public testing::WithParamInterface<LockCase> {};

TEST_P(SavedFileUnderLocks, IsTakenWhenItKeepsEveryLockedValue)
{
    const LockCase& c = GetParam();
    SaveAsTheDriver(c.saver, c.otherTray);
    SetLocks(c.locks);
    Enable();
    ASSERT_EQ(Devmode().dmCopies, 1);

    const auto [result, code] = WritePresetFile(c.saver);
    EXPECT_EQ(result, c.result) << "code " << code;
    EXPECT_EQ(code, c.code);
    // A file taken brings its settings; a refused one changes nothing.
    const DEVMODEW after = Devmode();
    EXPECT_EQ(after.dmCopies, c.result == 0 ? 2 : 1);
    const std::uint32_t tray = c.result == 0 && c.otherTray ? kOtherTray : storedTray_;
    EXPECT_EQ(static_cast<std::uint32_t>(after.dmDefaultSource), tray);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedFileUnderLocks, testing::ValuesIn(kLockCases),
                         [](const testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

TEST_F(SavedSettingsFileTest, AReadNamesThePresetTheFileCarries)
{
    for (const Saver saver : {Saver::SettingsFile, Saver::Preset}) {
        SCOPED_TRACE(saver == Saver::SettingsFile ? "settings file" : "preset");
        SaveAsTheDriver(saver, false);
        Enable();
        VEXL_STATUS_PRESET preset{};
        preset.version = 1;
        std::strcpy(preset.path, FileOf(saver));
        ASSERT_EQ(library_.getStatus(instance_, VEXLDRV_STATUS_PRESET_FILE, &preset, 0), VEXL_STATUS_PRESET_SIZE)
            << "code " << library_.getLastError(instance_);
        EXPECT_STREQ(preset.name, "Weekly");
        library_.disable(instance_);
        instance_ = nullptr;
    }
}

}  // namespace
}  // namespace vexl::test
