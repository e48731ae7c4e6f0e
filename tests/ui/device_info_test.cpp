// Device information from the printer in the interface library: the button
// behind its busy window, the channel-15 answers, the decision at sheet
// start, the printer's tray defaults applied once, and the INI file open to
// every user.
#include "ui/services/device_info.h"
#include "ui/services/messages.h"

#include "common/core/le.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/storage/bidi_answer.h"
#include "common/storage/bidi_config.h"
#include "common/storage/persistence.h"
#include "platform/security.h"
#include "platform/ui_driver.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vexl::test {
namespace {

using namespace ui;

constexpr const WCHAR* kStatusLibraryPath = u"C:\\WINDOWS\\system32\\tz4manNT.dll";
constexpr const WCHAR* kScenarioPath = u"C:\\standin\\tz4manNT.ini";
constexpr const WCHAR* kBidiIni = u"C:\\_vexl\\TZ00C171.ini";
constexpr const WCHAR* kSettingsIni = u"C:\\_vexl\\TZ16E170.ini";
constexpr const WCHAR* kBidiSection = u"Office ,2nd floor,";

// What the modules of the test saw while the printer was asked.
struct QueryWitness {
    int refreshes = 0;
    bool busyWhileAnswering = false;
    std::u16string busyText;
    windows::UiDriver* driver = nullptr;
};
QueryWitness* g_witness = nullptr;

// The job-option module's part: event 17 asks the printer now; event 22
// comes while its answer is read.
int DeviceModuleEvent(DriverContext* context, std::uint32_t event, void* param, void*)
{
    if (event == kModuleEventRefreshDevice) {
        ++g_witness->refreshes;
        static_cast<RefreshDeviceRecord*>(param)->result = RefreshDeviceInfoNow(context, nullptr);
        return 1;
    }
    if (event == kModuleEventDeviceAnswerRead) {
        HWND busy = g_witness->driver->dialog(kBusyDialogTemplate);
        g_witness->busyWhileAnswering = busy != nullptr && g_witness->driver->visible(busy);
        if (busy) g_witness->busyText = g_witness->driver->text(GetDlgItem(busy, kBusyDialogTextControl));
    }
    return 0;
}

class DeviceInfoTest : public UiPrinterTest {
protected:
    void SetUp() override
    {
        UiPrinterTest::SetUp();
        driver_.setFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
        machine::AddPrinter(DriverPrinterSetup(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI));
        ClosePrinter(printer_);
        printer_ = OpenDriverPrinter();
        machine::InstallFile(VEXL_TZ4MANNT_FILE, kStatusLibraryPath);
        machine::WriteFile(std::u16string(kDriverFolder) + u"\\TZ16E172.ini", "[Models]\nVEXL Color 4540=VEXL 4500\n");
        context_ = Create();
        ASSERT_NE(context_, nullptr);
        witness_.driver = &driver_;
        g_witness = &witness_;
        modules_ = {1, &module_};
        ownModules_ = context_->workArea->moduleTable;
        context_->workArea->moduleTable = &modules_;
    }
    void TearDown() override
    {
        g_witness = nullptr;
        if (context_) {
            context_->workArea->moduleTable = ownModules_;
            ReleaseDriverContext(context_, kReleaseDestroy);
        }
        UiPrinterTest::TearDown();
    }

    void Answer(const std::string& keys) { machine::WriteFile(kScenarioPath, "[Office [2nd floor]]\n" + keys); }
    void WritePrinterData(const WCHAR* name, std::string bytes)
    {
        SetPrinterDataW(printer_, const_cast<WCHAR*>(name), REG_BINARY,
                        reinterpret_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    }
    std::string PrinterData(const WCHAR* name)
    {
        const auto value = machine::ReadPrinterData(kPrinterName, name);
        return value ? value->bytes : "<absent>";
    }

    windows::UiDriver driver_;
    DriverContext* context_ = nullptr;
    QueryWitness witness_;
    SettingsModule module_{0, nullptr, NullModuleCommand, NullModulePageHook, DeviceModuleEvent};
    SettingsModuleTable modules_{};
    SettingsModuleTable* ownModules_ = nullptr;
};

TEST_F(DeviceInfoTest, TheButtonFillsTheVersionsBehindTheBusyWindowAndClearsThemWhenTheQueryFails)
{
    Answer("Model=VEXL 4500\nText8=V1.23\nChannelText2=E4.5\n");
    EXPECT_TRUE(QueryDeviceInfoWithProgress(context_, nullptr));
    EXPECT_EQ(ItemTextOf(context_, rdmSystemVersion), u"V1.23");
    EXPECT_EQ(ItemTextOf(context_, rdmEmulationVersion), u"E4.5");
    EXPECT_EQ(driver_.dialog(kBusyDialogTemplate), nullptr);
    EXPECT_TRUE(driver_.topWindows().empty());

    // A printer that reports another model fails the query: both versions go.
    Answer("Model=Other 1\nText8=V9\nChannelText2=E9\n");
    EXPECT_FALSE(QueryDeviceInfoWithProgress(context_, nullptr));
    EXPECT_EQ(ItemTextOf(context_, rdmSystemVersion), u"");
    EXPECT_EQ(ItemTextOf(context_, rdmEmulationVersion), u"");
    EXPECT_TRUE(driver_.topWindows().empty());

    // A printer whose channel 15 cannot be opened gave no emulation version:
    // the query fails, and both versions go.
    Answer("Model=VEXL 4500\nText8=V1.23\nOpenChannelError=5\nChannelText2=E4.5\n");
    EXPECT_FALSE(QueryDeviceInfoWithProgress(context_, nullptr));
    EXPECT_EQ(ItemTextOf(context_, rdmSystemVersion), u"");
    EXPECT_EQ(ItemTextOf(context_, rdmEmulationVersion), u"");

    // A model without bidirectional support answers 1 at once, asking nothing.
    const std::u16string language = CopyLanguageCode(context_);
    WritePrivateProfileStringW(language.c_str(), u"bIsBIDISupportForVEXL", u"0", kSettingsIni);
    machine::WriteFile(u"C:\\standin\\tz4manNT.log", "");
    EXPECT_TRUE(QueryDeviceInfoWithProgress(context_, nullptr));
    EXPECT_EQ(HostText(u"C:\\standin\\tz4manNT.log"), "");
}

TEST_F(DeviceInfoTest, WithTheSpoolersBidirectionalAttributeOffTheButtonClearsBothVersions)
{
    machine::AddPrinter(DriverPrinterSetup());
    ClosePrinter(printer_);
    printer_ = OpenDriverPrinter();
    context_->workArea->moduleTable = ownModules_;
    ReleaseDriverContext(context_, kReleaseDestroy);
    PurgeContextCache(TRUE);
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    ownModules_ = context_->workArea->moduleTable;
    SetItemString(context_, FindItem(context_, rdmSystemVersion), u"old");
    SetItemString(context_, FindItem(context_, rdmEmulationVersion), u"old");
    Answer("Model=VEXL 4500\nText8=V1.23\nChannelText2=E4.5\n");
    EXPECT_FALSE(QueryDeviceInfoWithProgress(context_, nullptr));
    EXPECT_EQ(ItemTextOf(context_, rdmSystemVersion), u"");
    EXPECT_EQ(ItemTextOf(context_, rdmEmulationVersion), u"");
}

// The memory type, emulation version and other text of channel 15, from a
// table of the printer's answers.
TEST_F(DeviceInfoTest, ChannelFifteenAnswersFillMemoryTypeAndEmulationVersion)
{
    const std::u16string longVersion(200, u'9');
    const struct {
        const char* answer;
        std::uint32_t memoryType;
        std::u16string emulation;
    } rows[] = {
        {"", 1, u"before"},                                    // no answer: 1, nothing else read
        {"ChannelData258=1\nChannelText2=E1\n", 1, u"E1"},
        {"ChannelData258=2\nChannelText2=E2\n", 0, u"E2"},
        {"ChannelData258=5\nChannelText2=E5\n", 1, u"E5"},
        {"ChannelData258=1\nChannelSizeError=5\nChannelText2=E6\n", 1, u"E6"},  // size query with error 5
    };
    for (const auto& row : rows) {
        Answer(std::string("Model=VEXL 4500\n") + row.answer);
        SetItemValue(context_, rdmMemoryType, 7);
        SetItemString(context_, FindItem(context_, rdmEmulationVersion), u"before");
        HMODULE library = LoadLibraryW(kStatusLibraryPath);
        ASSERT_NE(library, nullptr);
        auto initialize = reinterpret_cast<BidiInitializeFunction>(
            reinterpret_cast<void*>(GetProcAddress(library, kBidiInitializeName)));
        BidiLibraryInterface table{};
        ASSERT_TRUE(initialize(&table));
        HANDLE printer = nullptr;
        BOOL supported = FALSE;
        ASSERT_TRUE(table.open(u"Office [2nd floor]", &printer, &supported));
        HANDLE query = nullptr;
        DWORD started = 0;
        ASSERT_TRUE(table.startQuery(printer, &query, kBidiMaskVersions, &started));
        EXPECT_TRUE(QueryMemoryType(&table, printer, query, context_)) << row.answer;
        EXPECT_EQ(GetItemValue(context_, rdmMemoryType), row.memoryType) << row.answer;
        EXPECT_EQ(ItemTextOf(context_, rdmEmulationVersion), row.emulation) << row.answer;
        table.close(printer);
        FreeLibrary(library);
    }
}

// The emulation version alone: a channel that cannot be opened gave no
// version, and that is a failure; error 102 counts as opened.
TEST_F(DeviceInfoTest, TheEmulationVersionFailsWhenItsChannelCannotBeOpened)
{
    const struct {
        const char* answer;
        BOOL result;
        std::u16string emulation;
    } rows[] = {
        {"OpenChannelError=5\nChannelText2=E1\n", FALSE, u"before"},
        {"OpenChannelError=102\nChannelText2=E2\n", TRUE, u"E2"},
        {"ChannelText2=E3\n", TRUE, u"E3"},
    };
    for (const auto& row : rows) {
        Answer(std::string("Model=VEXL 4500\n") + row.answer);
        SetItemString(context_, FindItem(context_, rdmEmulationVersion), u"before");
        HMODULE library = LoadLibraryW(kStatusLibraryPath);
        ASSERT_NE(library, nullptr);
        auto initialize = reinterpret_cast<BidiInitializeFunction>(
            reinterpret_cast<void*>(GetProcAddress(library, kBidiInitializeName)));
        BidiLibraryInterface table{};
        ASSERT_TRUE(initialize(&table));
        HANDLE printer = nullptr;
        BOOL supported = FALSE;
        ASSERT_TRUE(table.open(u"Office [2nd floor]", &printer, &supported));
        HANDLE query = nullptr;
        DWORD started = 0;
        ASSERT_TRUE(table.startQuery(printer, &query, kBidiMaskVersions, &started));
        EXPECT_EQ(QueryEmulationVersion(&table, printer, query, context_), row.result) << row.answer;
        EXPECT_EQ(ItemTextOf(context_, rdmEmulationVersion), row.emulation) << row.answer;
        table.close(printer);
        FreeLibrary(library);
    }
}

// An interactive query (the job options' refresh, asked for by the sheet
// start) runs behind the busy window, which is gone afterwards.
TEST_F(DeviceInfoTest, TheSheetStartAsksThePrinterBehindTheBusyWindowOnlyWhenNothingIsRecorded)
{
    Answer("Model=VEXL 4500\nText8=V2\nChannelData258=2\nChannelText2=E7\nChannelText259=rear unit\n");
    EXPECT_TRUE(DecideDeviceInfoAtSheetStart(context_, nullptr));
    EXPECT_EQ(witness_.refreshes, 1);
    EXPECT_TRUE(witness_.busyWhileAnswering);
    EXPECT_EQ(witness_.busyText, u"Getting the information from the printer. Please wait.");
    EXPECT_EQ(driver_.dialog(kBusyDialogTemplate), nullptr);
    EXPECT_EQ(GetItemValue(context_, rdmMemoryType), 0u);
    EXPECT_EQ(ItemTextOf(context_, rdmEmulationVersion), u"E7");
    EXPECT_EQ(ItemTextOf(context_, rdmOther), u"rear unit");

    // Recorded in printer data now: the next start asks nothing and takes BidiFunc.
    WritePrinterData(u"BidiFunc", std::string(1, '\x41'));
    EXPECT_TRUE(DecideDeviceInfoAtSheetStart(context_, nullptr));
    EXPECT_EQ(witness_.refreshes, 1);
    EXPECT_EQ(GetBidiFuncBits(context_), 0x41u);

    // The INI's flag of a printer that is not a connection decides first.
    WritePrivateProfileStringW(kBidiSection, u"BidiFlag", u"0", kBidiIni);
    EXPECT_TRUE(DecideDeviceInfoAtSheetStart(context_, nullptr));
    EXPECT_EQ(witness_.refreshes, 2);
    WritePrivateProfileStringW(kBidiSection, u"BidiFlag", u"1", kBidiIni);
    EXPECT_TRUE(DecideDeviceInfoAtSheetStart(context_, nullptr));
    EXPECT_EQ(witness_.refreshes, 2);
}

TEST_F(DeviceInfoTest, TrayDefaultsAreAppliedOncePerPrinter)
{
    WritePrinterData(u"BidiFlag", std::string("\x01\0\0\0", 4));
    SetItemValue(context_, rdmCoverDefTray, 3);
    SetItemValue(context_, rdmMPDefTray, 4);
    SetItemValue(context_, rdmReverseCoverDefTray, 5);
    SetItemValue(context_, rdmChapterDefTray1, 6);
    const auto keepTrays = [&] {
        for (std::uint16_t id : {rdmCoverInputTray, rdmBackCoverInputTray, rdmMPInputTray, rdmReverseCoverInputTray})
            SetItemValue(context_, id, 1);
    };

    // The INI's BidiExFlag=1 keeps the document's input trays.
    WritePrivateProfileStringW(kBidiSection, u"BidiExFlag", u"1", kBidiIni);
    keepTrays();
    ApplyTrayDefaults(context_);
    EXPECT_EQ(GetItemValue(context_, rdmCoverInputTray), 1u);
    EXPECT_EQ(GetItemValue(context_, rdmMPInputTray), 1u);

    // Without the key printer data decides: nothing marked yet, so the trays
    // take the defaults; the chapter tray also goes to the settings INI.
    WritePrivateProfileStringW(kBidiSection, u"BidiExFlag", nullptr, kBidiIni);
    EXPECT_FALSE(AreTrayDefaultsApplied(context_));
    ApplyTrayDefaults(context_);
    EXPECT_EQ(GetItemValue(context_, rdmCoverInputTray), 3u);
    EXPECT_EQ(GetItemValue(context_, rdmBackCoverInputTray), 3u);
    EXPECT_EQ(GetItemValue(context_, rdmMPInputTray), 4u);
    EXPECT_EQ(GetItemValue(context_, rdmReverseCoverInputTray), 5u);
    EXPECT_EQ(GetItemValue(context_, wdmChapterTray), 6u);
    EXPECT_EQ(IniText(GetSettingsIniPath(context_), kBidiSection, u"wdmChapterTray"), u"6");

    MarkTrayDefaultsApplied(context_);
    EXPECT_EQ(PrinterData(u"BidiExFlag"), std::string("\x01\0\0\0", 4));
    keepTrays();
    ApplyTrayDefaults(context_);
    EXPECT_EQ(GetItemValue(context_, rdmCoverInputTray), 1u);

    // Printer data that cannot be rewritten counts as applied.
    WritePrinterData(u"BidiExFlag", std::string("\0\0\0\0", 4));
    machine::SetSpoolerFailure(kPrinterName, "SetPrinterDataW", ERROR_ACCESS_DENIED);
    EXPECT_TRUE(AreTrayDefaultsApplied(context_));
    machine::ClearSpoolerFailures(kPrinterName);
}

TEST_F(DeviceInfoTest, TheBidirectionalIniIsOpenToEveryone)
{
    const auto storedDacl = [] {
        DWORD needed = 0;
        GetFileSecurityW(kBidiIni, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
        std::vector<std::uint8_t> bytes(needed);
        if (needed == 0 || !GetFileSecurityW(kBidiIni, DACL_SECURITY_INFORMATION, bytes.data(), needed, &needed))
            return std::vector<std::uint8_t>{};
        return bytes;
    };
    std::filesystem::remove(machine::HostPath(kBidiIni));
    PrepareBidiIniFile(context_);
    EXPECT_EQ(HostText(kBidiIni), "\r\n");
    // A self-relative descriptor (20 bytes) and the DACL of one ACE (28):
    // Everyone with full access.
    const std::vector<std::uint8_t> made = storedDacl();
    ASSERT_EQ(made.size(), 48u);
    EXPECT_EQ(ReadLe32(made.data() + 20 + 8 + 4), 0x001F01FFu);
    EXPECT_EQ(made.back(), 0u);  // S-1-1-0

    // An existing file keeps its text and gets the same DACL.
    machine::WriteFile(kBidiIni, "[A]\r\nBidiFlag=1\r\n");
    PrepareBidiIniFile(context_);
    EXPECT_EQ(HostText(kBidiIni), "[A]\r\nBidiFlag=1\r\n");
    EXPECT_EQ(storedDacl(), made);
}

}  // namespace
}  // namespace vexl::test
