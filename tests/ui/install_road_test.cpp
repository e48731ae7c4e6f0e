// A printer added through the spooler with the install answer file and the
// driver package's model INI and default settings package in place: what
// the first document then finds on the machine, and what deleting the
// printer leaves.
#include "ui_fixture.h"

#include "common/core/le.h"
#include "common/core/store.h"
#include "platform/printers.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"
#include "platform/spooler_driver_host.h"
#include "support/child_process.h"
#include "support/package_printer.h"
#include "common/storage/directories.h"
#include "common/storage/settings_files.h"
#include "ui/install/scenario_package.h"
#include "ui/install/server_sync.h"
#include "common/storage/bidi_config.h"
#include "ui/entry/devmode_conversion.h"
#include "ui/entry/printer_events.h"
#include "ui/install/upgrade_check.h"
#include "platform/property_sheets.h"
#include "ui/sheets/property_sheets.h"
#include "support/flush_watch.h"
#include "common/core/osinfo.h"
#include "common/core/process.h"
#include "platform/registry.h"
#include "platform/modules.h"
#include "platform/windows.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <fstream>
#include <optional>
#include <vector>

namespace vexl::test {
namespace {

constexpr const WCHAR* kAdded = u"Front desk";
constexpr const WCHAR* kAnswerFile = u"C:\\WINDOWS\\system32\\VEXL.ini";
constexpr const WCHAR* kSettingsIni = u"C:\\_vexl\\TZ16E170.ini";

std::u16string ReadIni(const WCHAR* file, const WCHAR* section, const WCHAR* key)
{
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section, key, u"<absent>", value, 300, file);
    return value;
}

// The printer's stored default DEVMODE as bytes, empty for none.
std::string PrinterDevmode(std::u16string name)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return {};
    const std::vector<std::uint8_t> bytes = StoredPrinterDevmode(printer);
    ClosePrinter(printer);
    return std::string(bytes.begin(), bytes.end());
}

// The driver package in the driver folder and the driver added to the
// spooler, as the package's setup leaves a machine.
void InstallPackageDriver()
{
    InstallPackageFiles();
    machine::WriteFile(u"C:\\spool\\.keep", "");
    EXPECT_TRUE(AddPackageDriver());
}

class InstallRoadTest : public UiPrinterTest {
protected:
    void SetUp() override
    {
        UiPrinterTest::SetUp();
        InstallPackageDriver();
    }

    HANDLE AddPrinter() { return AddPackagePrinter(kAdded); }
};

TEST_F(InstallRoadTest, AnAnswerFileIsAppliedOnceWhenThePrinterIsAdded)
{
    machine::WriteFile(kAnswerFile, "[Front desk]\r\nDefaultRst=VXDEF.rsb\r\nSetUserID=demo\r\nSetOwnerID=Front "
                                    "office\r\nSpoolDirectory=%SYSTEMDRIVE%\\spool\r\n");
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);

    // Every key applied is gone; the marks say what was done.
    for (const WCHAR* key : {u"DefaultRst", u"SetUserID", u"SetOwnerID", u"SpoolDirectory"})
        EXPECT_EQ(ReadIni(kAnswerFile, kAdded, key), u"<absent>") << std::string(key, key + 3);
    EXPECT_EQ(ReadIni(kAnswerFile, kAdded, u"BatchInstallDone"), u"1");
    EXPECT_EQ(ReadIni(kAnswerFile, kAdded, u"DefaultRstName"), std::u16string(kDriverFolder) + u"\\VXDEF.rsb");

    // The settings INI records the package and the installation.
    EXPECT_EQ(ReadIni(kSettingsIni, kAdded, u"DefaultRst"), std::u16string(kDriverFolder) + u"\\VXDEF.rsb");
    EXPECT_EQ(ReadIni(kSettingsIni, kAdded, u"PackInstallDone"), u"1");
    EXPECT_EQ(ReadIni(kSettingsIni, kAdded, u"DrvInstVersion"), u"7.60");
    EXPECT_EQ(ReadIni(kSettingsIni, kAdded, u"DrvDefJobMergeFileExt"), u"rmp");
    EXPECT_EQ(ReadIni(kSettingsIni, u"us", u"RstVersion"), u"322");
    EXPECT_EQ(ReadIni(kSettingsIni, u"us", u"StampCount"), u"5");
    EXPECT_EQ(ReadIni(kSettingsIni, u"FreeSize0us", u"wdmFreeSizeName"), u"Photo");

    // Printer data: the package step ran, the spool folder is the printer's.
    const auto batch = machine::ReadPrinterData(kAdded, u"BatchInstallDone");
    ASSERT_TRUE(batch.has_value());
    EXPECT_EQ(batch->bytes, std::string("\x01\0\0\0", 4));
    const auto spool = machine::ReadPrinterData(kAdded, u"SpoolDirectory");
    ASSERT_TRUE(spool.has_value());
    EXPECT_EQ(spool->bytes, WideTextData(u"C:\\spool").bytes);

    // The first document's settings carry the answer file's identity.
    DriverContext* context = ui::CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet);
    ASSERT_NE(context, nullptr);
    WCHAR owner[32] = {};
    GetItemString(context, FindItem(context, rdmOwnerName), owner, 32);
    EXPECT_EQ(std::u16string(owner), u"Front office");
    ReleaseDriverContext(context, kReleaseDestroy);

    // Deleting the printer takes its printer data and leaves the shared
    // settings of the other printers alone.
    EXPECT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    EXPECT_FALSE(machine::ReadPrinterData(kAdded, u"BatchInstallDone").has_value());
    std::u16string name = kAdded;
    HANDLE gone = nullptr;
    EXPECT_FALSE(OpenPrinterW(name.data(), &gone, nullptr));
    EXPECT_EQ(ReadIni(kSettingsIni, u"us", u"RstVersion"), u"322");
}

// A driver upgrade over a printer whose stored settings are of the previous
// version: the spooler converts the stored DEVMODE with the new driver, which
// brings the DEVMODE and the settings INI to the current version and keeps
// the printer's lists.
TEST_F(InstallRoadTest, ADriverUpgradeCarriesSettingsOfThePreviousVersionForward)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    const std::string current = PrinterDevmode(kAdded);
    ASSERT_GE(current.size(), kPrivateVersionOffset + 4);
    DEVMODEW header{};
    std::memcpy(&header, current.data(), sizeof header);

    // The settings as the previous version stored them.
    std::string previous = current;
    WriteLe32(reinterpret_cast<std::uint8_t*>(previous.data()) + kPrivateVersionOffset, 321);
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(previous.data());
    WritePrivateProfileStringW(u"us", u"RstVersion", u"321", kSettingsIni);

    ASSERT_TRUE(spooler::UpgradePrinterDriver(kAdded, kDriverFolder));
    const std::vector<std::uint8_t> converted = spooler::ConvertDevmode(kAdded, devmode, header);
    ASSERT_EQ(converted.size(), current.size());
    EXPECT_EQ(ReadLe32(converted.data() + kPrivateVersionOffset), 322u);
    EXPECT_EQ(ReadIni(kSettingsIni, u"us", u"RstVersion"), u"322");
    EXPECT_EQ(ReadIni(kSettingsIni, kAdded, u"PresetList0Name"), u"Draft");
}

// The model INI in the driver folder may hold install settings for a
// printer, as the answer file does: a conversion of the printer's DEVMODE
// applies them once.
TEST_F(InstallRoadTest, AConversionAppliesTheModelInisInstallSettings)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    const std::string current = PrinterDevmode(kAdded);
    ASSERT_FALSE(current.empty());
    DEVMODEW header{};
    std::memcpy(&header, current.data(), sizeof header);
    const std::u16string modelIni = std::u16string(kDriverFolder) + u"\\TZ16E172.ini";
    WritePrivateProfileStringW(kAdded, u"VEXLDirectoryClient", u"C:\\clients", modelIni.c_str());

    const std::vector<std::uint8_t> converted =
        spooler::ConvertDevmode(kAdded, reinterpret_cast<const DEVMODEW*>(current.data()), header);
    ASSERT_EQ(converted.size(), current.size());
    const auto client = machine::ReadPrinterData(kAdded, u"_VEXLDirectoryClient");
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(client->bytes, WideTextData(u"C:\\clients").bytes);
    EXPECT_EQ(ReadIni(modelIni.c_str(), kAdded, u"VEXLDirectoryClient"), u"<absent>");
}

// Another machine connects to the printer: it takes the server's driver
// files and DEVMODE, and its first document sets the connection up in the
// other machine's own files.
TEST_F(InstallRoadTest, AnotherMachineConnectsAndSetsTheConnectionUpInItsOwnFiles)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    const std::string serverDevmode = PrinterDevmode(kAdded);
    ASSERT_FALSE(serverDevmode.empty());

    const std::filesystem::path server = machine::Root();
    const std::filesystem::path desk = server.parent_path() / (server.filename().string() + "-desk");
    const int result = RunInChildProcess([&] {
        machine::Profile profile;
        profile.computerName = u"DESK2";
        machine::Create(desk, profile);
        machine::Use(desk);
        std::filesystem::create_directories(desk / "network");
        std::ofstream(desk / "network" / "PRINTSRV") << server.string() << "\n";

        std::u16string name = u"\\\\PRINTSRV\\Front desk";
        if (!AddPrinterConnectionW(name.data())) return 1;
        EXPECT_TRUE(std::filesystem::exists(machine::HostPath(std::u16string(kDriverFolder) + u"\\TZ16E1US.DLL")));
        EXPECT_EQ(PrinterDevmode(name), serverDevmode);
        HANDLE connection = nullptr;
        if (!OpenPrinterW(name.data(), &connection, nullptr)) return 2;
        // The first page of the first document runs the interface library's
        // first-use set-up of the connection, as GDI calls it.
        HMODULE library = LoadLibraryW((std::u16string(kDriverFolder) + u"\\TZ16E130.DLL").c_str());
        using DocumentEvent = int (*)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);
        auto event = library ? reinterpret_cast<DocumentEvent>(
                                   reinterpret_cast<void (*)()>(GetProcAddress(library, "DrvDocumentEvent")))
                             : nullptr;
        if (event == nullptr) return 3;
        EXPECT_EQ(event(connection, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
        FreeLibrary(library);
        ClosePrinter(connection);
        const std::u16string section = u"\\\\PRINTSRV\\Front desk";
        EXPECT_EQ(ReadIni(kSettingsIni, section.c_str(), u"DrvInstVersion"), u"7.60");
        EXPECT_EQ(ReadIni(kSettingsIni, section.c_str(), u"PresetList0Name"), u"Draft");
        EXPECT_EQ(ReadIni(kSettingsIni, u"us", u"RstVersion"), u"322");

        // Deleting the connection marks it for a new set-up.
        EXPECT_TRUE(DeletePrinterConnectionW(name.data()));
        EXPECT_EQ(ReadIni(kSettingsIni, section.c_str(), u"BatchInstallDone"), u"0");
        EXPECT_EQ(ReadIni(kSettingsIni, section.c_str(), u"DrvInstVersion"), u"");
        return ::testing::Test::HasFailure() ? 4 : 0;
    });
    EXPECT_EQ(result, 0);
    // The server's files saw nothing of the connection.
    EXPECT_EQ(ReadIni(kSettingsIni, u"\\\\PRINTSRV\\Front desk", u"DrvInstVersion"), u"<absent>");
    std::filesystem::remove_all(desk);
}


// The install-scenario package of a printer given to another machine's new
// printer through the install answer file: once a deployment has copied the
// files the list file names into the driver folder, the new printer has the
// same presets, quality lists, stamps and custom sizes.
TEST_F(InstallRoadTest, AScenarioPackageGivesAnotherMachinesPrinterTheSameListsThroughTheAnswerFile)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    // This printer's lists differ from the package the driver brings.
    WritePrivateProfileStringW(kAdded, u"PresetList1Name", u"Both sides", kSettingsIni);
    WritePrivateProfileStringW(kAdded, u"PresetList1Comment", u"Long jobs", kSettingsIni);
    WritePrivateProfileStringW(kAdded, u"QualityList0Name", u"Very fine", kSettingsIni);
    WritePrivateProfileStringW(u"FreeSize3us", u"wdmFreeSizeName", u"Poster", kSettingsIni);
    WritePrivateProfileStringW(u"FreeSize3us", u"wdmFreeSizeWidth", u"12000", kSettingsIni);
    WritePrivateProfileStringW(u"Stamp1us", u"wdmWmDensity", u"80", kSettingsIni);
    const std::u16string draftFile = ReadIni(kSettingsIni, kAdded, u"PresetList0");
    WritePrivateProfileStringW(kAdded, u"dmCopies", u"5", draftFile.c_str());

    const WCHAR* chosen = u"C:\\Users\\user\\front.rst";
    {
        DriverContext* context = ui::CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet);
        ASSERT_NE(context, nullptr);
        WCHAR package[MAX_PATH] = {};
        ASSERT_TRUE(ui::MakeScenarioPath(chosen, package, context));
        EXPECT_TRUE(SaveSettingsFile(printer, package, kSettingsLanguageSection, context));
        EXPECT_TRUE(ui::ExportInstallScenario(chosen, package, context));
        EXPECT_TRUE(SaveSettingsFile(printer, chosen, kSettingsWrite, context));
        ReleaseDriverContext(context, kReleaseDestroy);
    }
    ClosePrinter(printer);

    // What the list file names, as host files, and the lists to be carried.
    const WCHAR* list = u"C:\\Users\\user\\front.lst";
    std::vector<std::filesystem::path> files = {machine::HostPath(ReadIni(list, ui::kScenarioSection, u"DefaultRst"))};
    for (int n = 1;; ++n) {
        const std::string key = "OtherFiles" + std::to_string(n);
        const std::u16string file = ReadIni(list, ui::kScenarioSection, std::u16string(key.begin(), key.end()).c_str());
        if (file == u"<absent>") break;
        files.push_back(machine::HostPath(file));
    }
    ASSERT_EQ(files.size(), 4u);
    struct Value {
        const WCHAR* section;
        const WCHAR* key;
    };
    const Value carried[] = {
        {kAdded, u"Count"},           {kAdded, u"PresetList0Name"},  {kAdded, u"PresetList1Name"},
        {kAdded, u"PresetList1Comment"}, {kAdded, u"QualityCount"}, {kAdded, u"QualityList0Name"},
        {u"us", u"StampCount"},       {u"Stamp1us", u"wdmWmDensity"}, {u"us", u"FreeSizeCount"},
        {u"FreeSize0us", u"wdmFreeSizeName"}, {u"FreeSize3us", u"wdmFreeSizeName"},
        {u"FreeSize3us", u"wdmFreeSizeWidth"},
    };
    std::vector<std::u16string> expected;
    for (const Value& value : carried) expected.push_back(ReadIni(kSettingsIni, value.section, value.key));
    EXPECT_EQ(expected[2], u"Both sides");
    EXPECT_EQ(expected[10], u"Poster");

    const std::filesystem::path first = machine::Root();
    const std::filesystem::path second = first.parent_path() / (first.filename().string() + "-second");
    const int result = RunInChildProcess([&] {
        machine::Create(second);
        machine::Use(second);
        InstallDriverPrinter();
        InstallPackageDriver();
        for (const std::filesystem::path& file : files)
            machine::InstallFile(file, std::u16string(kDriverFolder) + u"\\" + file.filename().u16string());
        const std::string main = files[0].filename().string();
        machine::WriteFile(kAnswerFile, "[Front desk]\r\nDefaultRst=" + main + "\r\n");
        HANDLE added = AddPrinter();
        if (added == nullptr) return 1;
        ClosePrinter(added);
        for (std::size_t i = 0; i < std::size(carried); ++i) {
            const std::u16string key = carried[i].key;
            EXPECT_EQ(ReadIni(kSettingsIni, carried[i].section, carried[i].key), expected[i])
                << std::string(key.begin(), key.end());
        }
        const std::u16string copies = ReadIni(kSettingsIni, kAdded, u"PresetList0");
        EXPECT_EQ(ReadIni(copies.c_str(), kAdded, u"dmCopies"), u"5");
        return ::testing::Test::HasFailure() ? 2 : 0;
    });
    EXPECT_EQ(result, 0);
    std::filesystem::remove_all(second);
}


// A printer of a terminal server that images the print server's "Front
// desk": the client machine, run in a child process, with the
// remote-management library and its scenario.
class ServerClient {
public:
    static constexpr const WCHAR* kClientIni = u"C:\\_vexl\\TZ16E170.ini";
    static constexpr const WCHAR* kCopyFolder = u"C:\\_vexl\\Office [2nd floor]";
    static constexpr const WCHAR* kLog = u"C:\\standin\\QXBIDISS.log";

    ServerClient(const std::filesystem::path& server, const std::filesystem::path& root)
    {
        machine::Profile profile;
        profile.computerName = u"TERMSRV";
        profile.suiteMask = 0x10;  // terminal services
        machine::Create(root, profile);
        machine::Use(root);
        ForgetOsAnswers();
        InstallDriverPrinter();
        std::filesystem::create_directories(root / "network");
        std::ofstream(root / "network" / "PRINTSRV") << server.string() << "\n";
        machine::InstallFile(VEXL_TZ00C150_FILE, std::u16string(kDriverFolder) + u"\\TZ00C150.dll");
        machine::WriteFile(u"C:\\standin\\TZ00C150.ini", "[Probe]\r\nAnswer=1\r\n");
        machine::InstallFile(VEXL_QXBIDISS_FILE, u"C:\\WINDOWS\\system32\\QXBIDISS.dll");
        // The per-user settings directory of a terminal server's user.
        machine::InstallFile(VEXL_SHELL32_FILE, u"C:\\WINDOWS\\system32\\shell32.dll");
        machine::InstallFile(VEXL_OLE32_FILE, u"C:\\WINDOWS\\system32\\ole32.dll");
        machine::InstallFile(VEXL_USERENV_FILE, u"C:\\WINDOWS\\system32\\UserEnv.dll");
        // The user has worked with the printer: a settings INI of his own.
        machine::WriteFile(u"C:\\Users\\user\\AppData\\LocalLow\\_vexl\\TZ16E170.ini",
                           "[Office ,2nd floor,]\r\nDrvInstTime=20990101000000\r\n");
        HKEY key = nullptr;
        RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\VORNA\\Meta Printer Driver", &key);
        const BYTE on[4] = {1, 0, 0, 0};
        RegSetValueExW(key, u"QXBIDI_FLG", 0, REG_DWORD, on, sizeof on);
        RegCloseKey(key);
        Scenario("");
        printer_ = OpenDriverPrinter();
    }
    ~ServerClient()
    {
        PurgeContextCache(TRUE);
        ClosePrinter(printer_);
    }

    void Scenario(const std::string& keys)
    {
        machine::WriteFile(u"C:\\standin\\QXBIDISS.ini",
                           "[Office [2nd floor]]\r\nServer=PRINTSRV\r\nServerPrinter=Front desk\r\n" + keys);
        machine::WriteFile(kLog, "");
    }
    std::string Log() const { return HostText(kLog); }
    std::string Data(const WCHAR* name) const
    {
        const auto value = machine::ReadPrinterData(kPrinterName, name);
        return value ? value->bytes : "<absent>";
    }
    std::vector<std::string> CopiedFiles() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(machine::HostPath(kCopyFolder), error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    HANDLE printer() const { return printer_; }

private:
    HANDLE printer_ = nullptr;
};

// Opens the document sheet of the client's printer and cancels it, as an
// application's "Printing preferences" would.
void OpenAndCancelDocumentSheet(HANDLE printer)
{
    std::u16string device = kPrinterName;
    std::vector<std::uint8_t> copied(GetDevmodeSize(), 0);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    header.pszPrinterName = device.data();
    header.pdmOut = reinterpret_cast<DEVMODEW*>(copied.data());
    header.fMode = DM_COPY | DM_PROMPT;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof(info);
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    info.Reason = PROPSHEETUI_REASON_INIT;
    EXPECT_EQ(ui::RunDocumentPropertySheets(&info, 0), 1);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(ui::RunDocumentPropertySheets(&info, 0), 1);
}

// The fetch at initialisation, the merge at the first document sheet (once),
// and the server's DEVMODE for a conversion.
TEST_F(InstallRoadTest, AClientPrinterTakesTheServersConfigurationAndMergesItOnceAtTheFirstSheet)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    WritePrivateProfileStringW(kAdded, u"PresetList1Name", u"Both sides", kSettingsIni);
    const std::string serverDevmode = PrinterDevmode(kAdded);
    const std::filesystem::path server = machine::Root();
    const std::filesystem::path client = server.parent_path() / (server.filename().string() + "-client");
    const int result = RunInChildProcess([&] {
        ServerClient machine(server, client);
        DriverContext* context = ui::CreateDriverContext(machine.printer(), machine.printer(), nullptr, kCallerPropertySheet);
        if (context == nullptr) return 1;
        EXPECT_EQ(GetServerConfigState(context), kServerConfigLocal);
        EXPECT_TRUE(ui::SyncServerConfiguration(context));
        EXPECT_EQ(machine.Data(u"TelvanConnection"), std::string("\x01\0\0\0", 4));
        EXPECT_EQ(machine.Data(u"TelvanIni"), std::string("\x01\0\0\0", 4));
        EXPECT_EQ(machine.Data(u"PresetRefresh"), std::string("\x01\0\0\0", 4));
        const std::vector<std::string> copies = machine.CopiedFiles();
        EXPECT_NE(std::find(copies.begin(), copies.end(), "TZ16E170.ini"), copies.end());
        EXPECT_NE(std::find(copies.begin(), copies.end(), "TZ00C171.ini"), copies.end());
        EXPECT_GE(copies.size(), 5u) << "the two presets and the quality list";
        const std::u16string copiedIni = std::u16string(ServerClient::kCopyFolder) + u"\\TZ16E170.ini";
        EXPECT_EQ(ReadIni(copiedIni.c_str(), u"telvan", u"TelvanFlg"), u"1");
        const std::string log = machine.Log();
        EXPECT_NE(log.find("QXSetDevmode 18 Office [2nd floor] C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\TZ16E130.DLL DrvConvertDevMode -> 0"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("QXPrintConfigDisConnect"), std::string::npos);
        // A second sync has nothing to fetch.
        machine.Scenario("");
        EXPECT_TRUE(ui::SyncServerConfiguration(context));
        EXPECT_EQ(machine.Log(), "");

        // The first document sheet merges the server's lists into the
        // printer's own settings INI at its start; a second does nothing.
        const WCHAR* ini = GetSettingsIniPath(context);
        // The printer's initialisation stored its name (no rename upkeep).
        std::u16string stored = kPrinterName;
        SetPrinterDataW(machine.printer(), const_cast<WCHAR*>(u"VEXLPrinterName"), REG_SZ,
                        reinterpret_cast<BYTE*>(stored.data()), static_cast<DWORD>((stored.size() + 1) * 2));
        OpenAndCancelDocumentSheet(machine.printer());
        EXPECT_EQ(machine.Data(u"TelvanIni"), std::string("\x02\0\0\0", 4));
        EXPECT_EQ(ReadIni(copiedIni.c_str(), u"telvan", u"TelvanFlg"), u"2");
        EXPECT_EQ(ReadIni(ini, u"Office ,2nd floor,", u"Count"), u"2");
        EXPECT_EQ(ReadIni(ini, u"Office ,2nd floor,", u"PresetList1Name"), u"Both sides");
        EXPECT_EQ(ReadIni(ini, u"Office ,2nd floor,", u"QualityList0Name"), u"Fine");
        EXPECT_EQ(ReadIni(ini, u"us", u"StampCount"), u"5");
        const std::u16string preset = ReadIni(ini, u"Office ,2nd floor,", u"PresetList0");
        // The server's files are the user's own; the shared ones stay.
        EXPECT_TRUE(preset.starts_with(u"C:\\Users\\user\\AppData\\LocalLow\\_vexl\\"))
            << std::string(preset.begin(), preset.end());
        WritePrivateProfileStringW(u"Office ,2nd floor,", u"PresetList1Name", u"Mine", ini);
        OpenAndCancelDocumentSheet(machine.printer());
        EXPECT_EQ(ReadIni(ini, u"Office ,2nd floor,", u"PresetList1Name"), u"Mine");

        // A connection added to the printer has the library forget what it
        // kept of it.
        machine.Scenario("");
        std::u16string added = kPrinterName;
        EXPECT_TRUE(ui::HandlePrinterEvent(added.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
        EXPECT_NE(machine.Log().find("QXSaveInformationClear Office [2nd floor] 18 -> 0"), std::string::npos)
            << machine.Log();

        // The server's DEVMODE, of this driver's size only.
        std::vector<std::uint8_t> devmode(GetDevmodeSize(), 0);
        BYTE kind = 0;
        EXPECT_TRUE(ui::FetchServerDevmode(context, reinterpret_cast<DEVMODEW*>(devmode.data()), &kind));
        EXPECT_EQ(kind, 18);
        EXPECT_EQ(std::string(devmode.begin(), devmode.end()), serverDevmode);
        machine.Scenario("DevmodeSize=1000\r\n");
        EXPECT_FALSE(ui::FetchServerDevmode(context, reinterpret_cast<DEVMODEW*>(devmode.data()), &kind));
        ReleaseDriverContext(context, kReleaseDestroy);

        // The client's default DEVMODE is the server's.
        machine.Scenario("");
        std::vector<std::uint8_t> converted(GetDevmodeSize(), 0);
        LONG size = static_cast<LONG>(converted.size());
        std::u16string name = kPrinterName;
        EXPECT_TRUE(ui::ConvertDriverDevmode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(converted.data()),
                                             &size, CDM_DRIVER_DEFAULT));
        EXPECT_EQ(std::string(converted.begin(), converted.end()), serverDevmode);
        return ::testing::Test::HasFailure() ? 2 : 0;
    });
    EXPECT_EQ(result, 0);
    std::filesystem::remove_all(client);
}

// Another user logs on to the terminal server: his own profile folders,
// and a settings INI of his own that is current.
void LogOnAs(const std::u16string& user)
{
    PurgeContextCache(TRUE);
    machine::Profile profile = machine::LoadProfile();
    profile.userName = user;
    profile.userProfile = u"C:\\Users\\" + user;
    profile.localAppDataLow = profile.userProfile + u"\\AppData\\LocalLow";
    profile.personalFolder = profile.userProfile + u"\\Documents";
    machine::SaveProfile(profile);
    std::filesystem::create_directories(machine::HostPath(profile.localAppDataLow));
    machine::WriteFile(profile.localAppDataLow + u"\\_vexl\\TZ16E170.ini",
                       "[Office ,2nd floor,]\r\nDrvInstTime=20990101000000\r\n");
}

// Every user of the terminal server gets the print server's presets,
// quality lists and stamps in his own settings at his first document sheet,
// not only the first user who opened one; each user's later sheets leave
// his lists alone, and a user whose copy is made afresh gets them again.
TEST_F(InstallRoadTest, EveryUserOfATerminalServerGetsTheServersListsAtHisFirstSheet)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    WritePrivateProfileStringW(kAdded, u"PresetList1Name", u"Both sides", kSettingsIni);
    const std::filesystem::path server = machine::Root();
    const std::filesystem::path client = server.parent_path() / (server.filename().string() + "-client");
    const int result = RunInChildProcess([&] {
        ServerClient machine(server, client);
        std::u16string stored = kPrinterName;
        SetPrinterDataW(machine.printer(), const_cast<WCHAR*>(u"VEXLPrinterName"), REG_SZ,
                        reinterpret_cast<BYTE*>(stored.data()), static_cast<DWORD>((stored.size() + 1) * 2));
        {
            DriverContext* context =
                ui::CreateDriverContext(machine.printer(), machine.printer(), nullptr, kCallerPropertySheet);
            if (context == nullptr) return 1;
            EXPECT_TRUE(ui::SyncServerConfiguration(context));
            ReleaseDriverContext(context, kReleaseDestroy);
        }
        const WCHAR* section = u"Office ,2nd floor,";
        const struct {
            std::u16string user;
            std::u16string ini;
        } users[] = {{u"user", u"C:\\Users\\user\\AppData\\LocalLow\\_vexl\\TZ16E170.ini"},
                     {u"anna", u"C:\\Users\\anna\\AppData\\LocalLow\\_vexl\\TZ16E170.ini"},
                     {u"ben", u"C:\\Users\\ben\\AppData\\LocalLow\\_vexl\\TZ16E170.ini"}};
        for (const auto& u : users) {
            const std::string who(u.user.begin(), u.user.end());
            if (u.user != u"user") LogOnAs(u.user);
            EXPECT_EQ(ReadIni(u.ini.c_str(), section, u"Count"), u"<absent>") << who;
            OpenAndCancelDocumentSheet(machine.printer());
            EXPECT_EQ(ReadIni(u.ini.c_str(), section, u"Count"), u"2") << who;
            EXPECT_EQ(ReadIni(u.ini.c_str(), section, u"PresetList1Name"), u"Both sides") << who;
            EXPECT_EQ(ReadIni(u.ini.c_str(), section, u"QualityList0Name"), u"Fine") << who;
            EXPECT_EQ(ReadIni(u.ini.c_str(), u"us", u"StampCount"), u"5") << who;
            // The presets are the user's own files.
            const std::u16string preset = ReadIni(u.ini.c_str(), section, u"PresetList0");
            EXPECT_TRUE(std::filesystem::exists(machine::HostPath(preset))) << who;
            // His own change survives his next sheet.
            WritePrivateProfileStringW(section, u"PresetList1Name", u"Mine", u.ini.c_str());
            OpenAndCancelDocumentSheet(machine.printer());
            EXPECT_EQ(ReadIni(u.ini.c_str(), section, u"PresetList1Name"), u"Mine") << who;
        }
        EXPECT_EQ(machine.Data(u"TelvanIni"), std::string("\x02\0\0\0", 4));

        // A later driver update restamps a user's copy (a newer install
        // time): his lists were merged once and are not merged again.
        WritePrivateProfileStringW(section, u"DrvInstTime", u"20990202000000", users[2].ini.c_str());
        OpenAndCancelDocumentSheet(machine.printer());
        EXPECT_EQ(ReadIni(users[2].ini.c_str(), section, u"PresetList1Name"), u"Mine");
        return ::testing::Test::HasFailure() ? 2 : 0;
    });
    EXPECT_EQ(result, 0);
    std::filesystem::remove_all(client);
}

// The server's merge never removes or overwrites what a user made: his own
// preset, the stamp he changed and the stamp he added stay, beside the
// server's presets, at his first sheet (his copy holds lists of his own
// already, as after an update from a version that merged once per printer);
// after a later driver update restamps his copy he is not merged again, so
// what he changed since stays too.
TEST_F(InstallRoadTest, TheServersMergeKeepsWhatAUserMadeAndRunsOncePerUser)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    WritePrivateProfileStringW(kAdded, u"PresetList1Name", u"Both sides", kSettingsIni);
    const std::filesystem::path server = machine::Root();
    const std::filesystem::path client = server.parent_path() / (server.filename().string() + "-client");
    const int result = RunInChildProcess([&] {
        ServerClient machine(server, client);
        std::u16string stored = kPrinterName;
        SetPrinterDataW(machine.printer(), const_cast<WCHAR*>(u"VEXLPrinterName"), REG_SZ,
                        reinterpret_cast<BYTE*>(stored.data()), static_cast<DWORD>((stored.size() + 1) * 2));
        {
            DriverContext* context =
                ui::CreateDriverContext(machine.printer(), machine.printer(), nullptr, kCallerPropertySheet);
            if (context == nullptr) return 1;
            EXPECT_TRUE(ui::SyncServerConfiguration(context));
            ReleaseDriverContext(context, kReleaseDestroy);
        }
        const WCHAR* section = u"Office ,2nd floor,";
        const std::u16string ini = u"C:\\Users\\carl\\AppData\\LocalLow\\_vexl\\TZ16E170.ini";
        LogOnAs(u"carl");
        const auto number = [](int n) {
            const std::string digits = std::to_string(n);
            return std::u16string(digits.begin(), digits.end());
        };
        const auto rows = [&] {
            const std::u16string count = ReadIni(ini.c_str(), section, u"Count");
            return count == u"<absent>" ? 0 : std::stoi(std::string(count.begin(), count.end()));
        };
        // The names of his stored presets, in order.
        const auto names = [&] {
            std::vector<std::u16string> listed;
            for (int n = 0; n < rows(); ++n)
                listed.push_back(ReadIni(ini.c_str(), section, (u"PresetList" + number(n) + u"Name").c_str()));
            return listed;
        };
        OpenAndCancelDocumentSheet(machine.printer());
        EXPECT_EQ(names(), (std::vector<std::u16string>{u"Draft", u"Both sides"}));
        const std::u16string stampCount = ReadIni(ini.c_str(), u"us", u"StampCount");
        if (stampCount == u"<absent>") return 3;
        const int stamps = std::stoi(std::string(stampCount.begin(), stampCount.end()));

        // He adds a preset and a stamp of his own and changes the first
        // stamp's text. His copy is one an earlier version merged, which
        // marked no user: his mark goes.
        const std::u16string mine = u"C:\\Users\\carl\\mine.rst";
        machine::WriteFile(mine, "[Office ,2nd floor,]\r\ndmCopies=7\r\n");
        WritePrivateProfileStringW(section, u"PresetList2", mine.c_str(), ini.c_str());
        WritePrivateProfileStringW(section, u"PresetList2Name", u"Mine", ini.c_str());
        WritePrivateProfileStringW(section, u"PresetList2Comment", u"Seven copies", ini.c_str());
        WritePrivateProfileStringW(section, u"Count", u"3", ini.c_str());
        const std::u16string own = u"Stamp" + number(stamps) + u"us";
        WritePrivateProfileStringW(u"Stamp0us", u"wdmWmChar", u"CARL", ini.c_str());
        WritePrivateProfileStringW(own.c_str(), u"rdmWmKind", u"1", ini.c_str());
        WritePrivateProfileStringW(own.c_str(), u"wdmWmCharName", u"Carl's stamp", ini.c_str());
        WritePrivateProfileStringW(own.c_str(), u"wdmWmChar", u"OWN", ini.c_str());
        WritePrivateProfileStringW(u"us", u"StampCount", number(stamps + 1).c_str(), ini.c_str());
        WritePrivateProfileStringW(section, u"TelvanIni", nullptr, ini.c_str());
        WritePrivateProfileStringW(section, u"TelvanInstTime", nullptr, ini.c_str());

        const auto expectHisOwn = [&](const std::vector<std::u16string>& listed) {
            EXPECT_EQ(names(), listed);
            EXPECT_EQ(ReadIni(ini.c_str(), section, u"PresetList2"), mine);
            EXPECT_EQ(ReadIni(ini.c_str(), section, u"PresetList2Comment"), u"Seven copies");
            EXPECT_EQ(ReadIni(mine.c_str(), section, u"dmCopies"), u"7");
            EXPECT_EQ(ReadIni(ini.c_str(), u"Stamp0us", u"wdmWmChar"), u"CARL");
            EXPECT_EQ(ReadIni(ini.c_str(), own.c_str(), u"wdmWmCharName"), u"Carl's stamp");
            EXPECT_EQ(ReadIni(ini.c_str(), own.c_str(), u"wdmWmChar"), u"OWN");
        };
        OpenAndCancelDocumentSheet(machine.printer());
        expectHisOwn({u"Draft", u"Both sides", u"Mine"});

        // He renames the server's preset; a driver update restamps his copy.
        WritePrivateProfileStringW(section, u"PresetList1Name", u"Both, mine", ini.c_str());
        WritePrivateProfileStringW(section, u"DrvInstTime", u"20990202000000", ini.c_str());
        OpenAndCancelDocumentSheet(machine.printer());
        expectHisOwn({u"Draft", u"Both, mine", u"Mine"});
        return ::testing::Test::HasFailure() ? 2 : 0;
    });
    EXPECT_EQ(result, 0);
    std::filesystem::remove_all(client);
}

// A user of the terminal server comes back: his profile folders again, his
// own settings INI as he left it.
void SwitchTo(const std::u16string& user)
{
    PurgeContextCache(TRUE);
    machine::Profile profile = machine::LoadProfile();
    profile.userName = user;
    profile.userProfile = u"C:\\Users\\" + user;
    profile.localAppDataLow = profile.userProfile + u"\\AppData\\LocalLow";
    profile.personalFolder = profile.userProfile + u"\\Documents";
    machine::SaveProfile(profile);
}

// Whatever a user did with the printer before, and whoever merged before
// him, his first sheet gives him the server's presets beside his own, in
// files of his own: a user whose copy was refreshed before another user's
// first sheet, a user whose copy was made afresh after his merge (the
// administrator removed and added the printer's image again), and a user
// whose own preset has the file name of one the server's administrator
// made. The shared settings folder never changes.
TEST_F(InstallRoadTest, EveryUserGetsTheServersPresetsWhateverCameBeforeHisSheet)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    WritePrivateProfileStringW(kAdded, u"PresetList1Name", u"Both sides", kSettingsIni);
    // The server's administrator made a preset of his own.
    const std::u16string first = ReadIni(kSettingsIni, kAdded, u"PresetList0");
    std::filesystem::copy_file(machine::HostPath(first), machine::HostPath(u"C:\\_vexl\\user0000.rst"));
    WritePrivateProfileStringW(kAdded, u"PresetList2", u"C:\\_vexl\\user0000.rst", kSettingsIni);
    WritePrivateProfileStringW(kAdded, u"PresetList2Name", u"Admin's", kSettingsIni);
    WritePrivateProfileStringW(kAdded, u"Count", u"3", kSettingsIni);
    const std::filesystem::path server = machine::Root();
    const std::filesystem::path client = server.parent_path() / (server.filename().string() + "-client");
    const int result = RunInChildProcess([&] {
        ServerClient machine(server, client);
        std::u16string stored = kPrinterName;
        SetPrinterDataW(machine.printer(), const_cast<WCHAR*>(u"VEXLPrinterName"), REG_SZ,
                        reinterpret_cast<BYTE*>(stored.data()), static_cast<DWORD>((stored.size() + 1) * 2));
        {
            DriverContext* context =
                ui::CreateDriverContext(machine.printer(), machine.printer(), nullptr, kCallerPropertySheet);
            if (context == nullptr) return 1;
            EXPECT_TRUE(ui::SyncServerConfiguration(context));
            ReleaseDriverContext(context, kReleaseDestroy);
        }
        const WCHAR* section = u"Office ,2nd floor,";
        const auto sharedFiles = [] {
            std::map<std::string, std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(machine::HostPath(u"C:\\_vexl")))
                if (entry.is_regular_file() && entry.path().extension() != ".ini")
                {
                    std::ifstream file(entry.path(), std::ios::binary);
                    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(file), {});
                }
            return files;
        };
        const auto before = sharedFiles();
        const auto iniOf = [](const std::u16string& user) {
            return u"C:\\Users\\" + user + u"\\AppData\\LocalLow\\_vexl\\TZ16E170.ini";
        };
        const auto names = [&](const std::u16string& ini) {
            std::vector<std::u16string> listed;
            const std::u16string count = ReadIni(ini.c_str(), section, u"Count");
            const int rows = count == u"<absent>" ? 0 : std::stoi(std::string(count.begin(), count.end()));
            for (int n = 0; n < rows; ++n) {
                const std::string digits = std::to_string(n);
                const std::u16string key = u"PresetList" + std::u16string(digits.begin(), digits.end());
                listed.push_back(ReadIni(ini.c_str(), section, (key + u"Name").c_str()));
            }
            return listed;
        };
        const std::u16string carlsOwn = u"C:\\Users\\carl\\AppData\\LocalLow\\_vexl\\user0000.rst";
        const struct {
            const char* name;
            std::u16string user;
            std::function<void()> before;
            std::vector<std::u16string> listed;
        } rows[] = {
            {"his copy was refreshed before another user's first sheet", u"anna",
             [&] {
                 LogOnAs(u"anna");
                 EXPECT_TRUE(ui::RefreshUserSettings(machine.printer(), ui::kRefreshCopy));
                 SwitchTo(u"user");
                 OpenAndCancelDocumentSheet(machine.printer());
                 SwitchTo(u"anna");
             },
             {u"Draft", u"Both sides", u"Admin's"}},
            {"his copy was made afresh after his merge", u"ben",
             [&] {
                 LogOnAs(u"ben");
                 OpenAndCancelDocumentSheet(machine.printer());
                 EXPECT_TRUE(ui::RefreshUserSettings(machine.printer(), ui::kRefreshCopy));
                 EXPECT_EQ(ReadIni(iniOf(u"ben").c_str(), section, u"TelvanIni"), u"<absent>");
             },
             {u"Draft", u"Both sides", u"Admin's"}},
            {"his own preset has the file name of the administrator's", u"carl",
             [&] {
                 LogOnAs(u"carl");
                 const std::u16string ini = iniOf(u"carl");
                 machine::WriteFile(carlsOwn, "[Office ,2nd floor,]\r\nRstMachine=1\r\ndmCopies=7\r\n");
                 WritePrivateProfileStringW(section, u"PresetList0", carlsOwn.c_str(), ini.c_str());
                 WritePrivateProfileStringW(section, u"PresetList0Name", u"Mine", ini.c_str());
                 WritePrivateProfileStringW(section, u"Count", u"1", ini.c_str());
             },
             {u"Draft", u"Both sides", u"Admin's", u"Mine"}},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            row.before();
            OpenAndCancelDocumentSheet(machine.printer());
            const std::u16string ini = iniOf(row.user);
            EXPECT_EQ(names(ini), row.listed);
            EXPECT_EQ(ReadIni(ini.c_str(), section, u"TelvanIni"), u"2");
            // The server's presets are files of his own, each its own.
            std::set<std::u16string> paths;
            for (int n = 0; n < 3; ++n) {
                const std::string digits = std::to_string(n);
                const std::u16string key = u"PresetList" + std::u16string(digits.begin(), digits.end());
                const std::u16string path = ReadIni(ini.c_str(), section, key.c_str());
                EXPECT_TRUE(path.starts_with(u"C:\\Users\\" + row.user + u"\\")) << n;
                EXPECT_TRUE(std::filesystem::exists(machine::HostPath(path))) << n;
                paths.insert(path);
            }
            EXPECT_EQ(paths.size(), 3u);
            EXPECT_EQ(paths.count(carlsOwn), 0u);
            EXPECT_EQ(sharedFiles(), before);
        }
        EXPECT_EQ(ReadIni(iniOf(u"carl").c_str(), section, u"PresetList3"), carlsOwn);
        EXPECT_EQ(ReadIni(carlsOwn.c_str(), section, u"dmCopies"), u"7");
        return ::testing::Test::HasFailure() ? 2 : 0;
    });
    EXPECT_EQ(result, 0);
    std::filesystem::remove_all(client);
}

// Any entry of the library that fails leaves the client's files, printer
// data and progress values as they were, and frees the library.
TEST_F(InstallRoadTest, AFailingServerEntryLeavesTheClientAsItWas)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    const std::filesystem::path server = machine::Root();
    const std::filesystem::path client = server.parent_path() / (server.filename().string() + "-client");
    const int result = RunInChildProcess([&] {
        ServerClient machine(server, client);
        DriverContext* context = ui::CreateDriverContext(machine.printer(), machine.printer(), nullptr, kCallerPropertySheet);
        if (context == nullptr) return 1;
        const std::string clientIni = HostText(ServerClient::kClientIni);
        const struct {
            const char* entry;
            bool connected;
        } rows[] = {
            {"QXGetServerType", false},       {"QXSaveInformationClear", false}, {"QXPrintConfigConnectEx", false},
            {"QXClientOSType", true},         {"QXRegFileGetSize", true},        {"QXGetDataFile", true},
            {"QXPrintConfigDisConnect", true}, {"QXSetDevmode", true},
        };
        for (const auto& row : rows) {
            machine.Scenario(std::string("Fail") + row.entry + "=5\r\n");
            EXPECT_FALSE(ui::SyncServerConfiguration(context)) << row.entry;
            for (const WCHAR* value : {u"TelvanConnection", u"TelvanIni", u"PresetRefresh"})
                EXPECT_EQ(machine.Data(value), "<absent>") << row.entry;
            EXPECT_TRUE(machine.CopiedFiles().empty()) << row.entry;
            EXPECT_EQ(HostText(ServerClient::kClientIni), clientIni) << row.entry;
            const std::string log = machine.Log();
            EXPECT_EQ(log.find("QXPrintConfigDisConnect") != std::string::npos, row.connected) << row.entry << log;
            EXPECT_EQ(GetModuleHandleW(u"QXBIDISS.dll"), nullptr) << row.entry;
        }

        // A server that keeps no configuration is never connected.
        machine.Scenario("ServerType=19\r\n");
        EXPECT_FALSE(ui::SyncServerConfiguration(context));
        EXPECT_NE(machine.Log().find("QXSaveInformationClear"), std::string::npos);
        EXPECT_EQ(machine.Log().find("QXPrintConfigConnectEx"), std::string::npos);

        // With a settings directory of the administrator's choice the copies
        // are fetched into, and read back from, that directory.
        HKEY key = nullptr;
        RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VORNA\\VexlDrv", &key);
        const std::u16string folder = u"C:\\settings";
        RegSetValueExW(key, u"_VEXLDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * 2));
        RegCloseKey(key);
        machine.Scenario("");
        EXPECT_TRUE(ui::SyncServerConfiguration(context));
        EXPECT_NE(machine.Log().find("C:\\settings\\Office [2nd floor]\\TZ16E170.ini"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(machine::HostPath(u"C:\\settings\\Office [2nd floor]\\TZ16E170.ini")));
        EXPECT_TRUE(machine.CopiedFiles().empty());
        ReleaseDriverContext(context, kReleaseDestroy);
        return ::testing::Test::HasFailure() ? 2 : 0;
    });
    EXPECT_EQ(result, 0);
    std::filesystem::remove_all(client);
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

// The install roads write the printer's settings under the settings mutex
// and flush them to disk only once it is free: the printer data, the
// settings INIs, the machine's registry, the settings files the roads
// refresh and the model's files they copy.
TEST_F(InstallRoadTest, TheInstallRoadsFlushNothingUnderTheSettingsMutex)
{
    {
        // The watch sees a write made at once under the mutex.
        FlushesUnderSettingsMutex watch;
        LockSettingsMutex(nullptr);
        WritePrivateProfileStringW(u"Section", u"Key", u"1", u"C:\\_vexl\\other.ini");
        UnlockSettingsMutex(nullptr);
        ASSERT_EQ(watch.files().size(), 1u);
    }
    HANDLE printer = nullptr;
    {
        // Adding a printer copies the package's preset and quality files
        // before it takes the mutex, and writes the registry's print log
        // defaults ahead of putting the hive in place under it.
        FlushesUnderSettingsMutex watch;
        printer = AddPrinter();
        ASSERT_NE(printer, nullptr);
        EXPECT_GT(watch.total(), 0);
        EXPECT_EQ(watch.files(), std::vector<std::string>{});
        EXPECT_TRUE(std::filesystem::exists(machine::HostPath(u"C:\\_vexl\\VXFINE.rsq")));
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Software\\VORNA\\PrintLog", &key), ERROR_SUCCESS);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(key, u"MaxLogFileSize", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(RegQueryValueExW(key, u"LogFileDirectory", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    const std::string current = PrinterDevmode(kAdded);
    ASSERT_GE(current.size(), kPrivateVersionOffset + 4);
    DEVMODEW header{};
    std::memcpy(&header, current.data(), sizeof header);
    std::string previous = current;
    WriteLe32(reinterpret_cast<std::uint8_t*>(previous.data()) + kPrivateVersionOffset, 321);
    // The user copies of the package's presets, which the refreshes fill again.
    const auto removeUserCopies = [] {
        for (const WCHAR* copy : {u"C:\\_vexl\\VXDRAFT.rsr", u"C:\\_vexl\\VXDUPLEX.rsr"})
            std::filesystem::remove(machine::HostPath(copy));
    };
    // The user's own settings INI, which a user's refresh brings up to date,
    // in the folder the user-folder libraries name.
    machine::InstallFile(VEXL_SHELL32_FILE, u"C:\\WINDOWS\\system32\\shell32.dll");
    machine::InstallFile(VEXL_OLE32_FILE, u"C:\\WINDOWS\\system32\\ole32.dll");
    machine::InstallFile(VEXL_USERENV_FILE, u"C:\\WINDOWS\\system32\\UserEnv.dll");
    WCHAR userIni[MAX_PATH] = {};
    ASSERT_TRUE(GetSettingsIniPathForPrinter(userIni, 1, printer));
    std::filesystem::create_directories(machine::HostPath(userIni).parent_path());
    struct Road {
        const char* name;
        std::function<void()> run;
    };
    const Road roads[] = {
        {"a connection added",
         [] {
             std::u16string name = kAdded;
             EXPECT_TRUE(ui::AddConnectionWork(name.data()));
         }},
        {"a conversion after a driver upgrade",
         [&] {
             removeUserCopies();
             WritePrivateProfileStringW(u"us", u"RstVersion", u"321", kSettingsIni);
             ASSERT_TRUE(spooler::UpgradePrinterDriver(kAdded, kDriverFolder));
             spooler::ConvertDevmode(kAdded, reinterpret_cast<const DEVMODEW*>(previous.data()), header);
             EXPECT_EQ(ReadIni(kSettingsIni, u"us", u"RstVersion"), u"322");
         }},
        {"a conversion of the current version",
         [&] {
             removeUserCopies();
             spooler::ConvertDevmode(kAdded, reinterpret_cast<const DEVMODEW*>(current.data()), header);
         }},
        {"a connection refresh after an upgrade",
         [&] {
             removeUserCopies();
             WritePrivateProfileStringW(kAdded, u"RstVersion", u"321", kSettingsIni);
             EXPECT_TRUE(ui::RefreshConnectionSettings(printer, nullptr, nullptr));
             EXPECT_NE(ReadIni(kSettingsIni, kAdded, u"RstVersion"), u"321");
         }},
        {"a user's refresh after an upgrade",
         [&] {
             removeUserCopies();
             WritePrivateProfileStringW(u"us", u"RstVersion", u"321", userIni);
             WritePrivateProfileStringW(u"us", u"RstVersion", u"322", kSettingsIni);
             EXPECT_TRUE(ui::RefreshUserSettings(printer, ui::kRefreshUpgrade));
         }},
        {"a user's first refresh",
         [&] {
             removeUserCopies();
             EXPECT_TRUE(ui::RefreshUserSettings(printer, ui::kRefreshCopy));
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        FlushesUnderSettingsMutex watch;
        road.run();
        EXPECT_GT(watch.total(), 0);
        EXPECT_EQ(watch.files(), std::vector<std::string>{});
        // What the road wrote is on the disk.
        EXPECT_TRUE(std::filesystem::exists(machine::HostPath(u"C:\\_vexl\\VXDRAFT.rsr")));
        EXPECT_EQ(ReadIni(kSettingsIni, kAdded, u"PresetList0Name"), u"Draft");
    }
    ClosePrinter(printer);
}

// A connection refresh copies the model's files before it takes the settings
// mutex and writes the settings under it: a process killed anywhere in it
// leaves the settings INI and the preset copies whole and the mutex free, and
// the next refresh completes.
TEST_F(InstallRoadTest, ARefreshKilledAtAnyPointLeavesWholeFiles)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    const std::filesystem::path draft = machine::HostPath(u"C:\\_vexl\\VXDRAFT.rsr");
    for (const int lifetime : {40, 120, 300}) {
        // The stamp stands before the copy starts: a copy killed before its
        // first write (a busy machine) leaves it too.
        WritePrivateProfileStringW(kAdded, u"RstVersion", u"321", kSettingsIni);
        RunInChildProcessUntilKilled(
            [&] {
                for (;;) {
                    std::filesystem::remove(draft);
                    WritePrivateProfileStringW(kAdded, u"RstVersion", u"321", kSettingsIni);
                    ui::RefreshConnectionSettings(printer, nullptr, nullptr);
                }
            },
            std::chrono::milliseconds(lifetime));
        EXPECT_EQ(ReadIni(kSettingsIni, kAdded, u"PresetList0Name"), u"Draft");
        const std::u16string version = ReadIni(kSettingsIni, kAdded, u"RstVersion");
        EXPECT_TRUE(version == u"321" || version == u"322") << std::string(version.begin(), version.end());
        if (std::filesystem::exists(draft)) {
            const std::string copy = HostText(u"C:\\_vexl\\VXDRAFT.rsr");
            EXPECT_TRUE(copy.starts_with("[") && copy.ends_with("\r\n")) << copy;
        }
    }
    WritePrivateProfileStringW(kAdded, u"RstVersion", u"321", kSettingsIni);
    EXPECT_TRUE(ui::RefreshConnectionSettings(printer, nullptr, nullptr));  // the mutex is free
    EXPECT_EQ(ReadIni(kSettingsIni, kAdded, u"RstVersion"), u"322");
    EXPECT_TRUE(std::filesystem::exists(draft));
    for (const auto& entry : std::filesystem::directory_iterator(machine::HostPath(u"C:\\_vexl"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".~"), std::string::npos) << name;
    }
    ClosePrinter(printer);
}

// Adding a connection sets up the settings folder and copies the package's
// files into it before it takes the settings mutex: a process killed
// anywhere in it leaves the copies and the settings INI whole and the mutex
// free, and the next connection completes.
TEST_F(InstallRoadTest, AConnectionKilledAtAnyPointLeavesWholeFiles)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    const WCHAR* copies[] = {u"C:\\_vexl\\VXDRAFT.rsd", u"C:\\_vexl\\VXFINE.rsq"};
    const std::string packaged[] = {HostText(copies[0]), HostText(copies[1])};
    ASSERT_FALSE(packaged[0].empty());
    std::u16string name = kAdded;
    for (const int lifetime : {40, 120, 300}) {
        RunInChildProcessUntilKilled(
            [&] {
                for (;;) {
                    for (const WCHAR* copy : copies) std::filesystem::remove(machine::HostPath(copy));
                    ui::AddConnectionWork(name.data());
                }
            },
            std::chrono::milliseconds(lifetime));
        EXPECT_EQ(ReadIni(kSettingsIni, kAdded, u"PresetList0Name"), u"Draft");
        for (std::size_t i = 0; i < std::size(copies); ++i) {
            if (std::filesystem::exists(machine::HostPath(copies[i]))) {
                EXPECT_EQ(HostText(copies[i]), packaged[i]);
            }
        }
    }
    EXPECT_TRUE(ui::AddConnectionWork(name.data()));  // the mutex is free
    for (std::size_t i = 0; i < std::size(copies); ++i) EXPECT_EQ(HostText(copies[i]), packaged[i]);
    ClosePrinter(printer);
}

// Adding a printer stores the model's font substitution table as both the
// current and the default table, in the value names and 64-byte UTF-16 name
// fields (zero after the name) that stored printers and the graphics
// library read.
TEST_F(InstallRoadTest, AddingAPrinterStoresTheModelsFontTableInItsStoredLayout)
{
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    const auto value = [](const char16_t* name) {
        const auto data = machine::ReadPrinterData(kAdded, name);
        return data ? data->bytes : std::string("<absent>");
    };
    const auto field = [](std::u16string_view name) {
        std::string bytes(64, '\0');
        for (std::size_t i = 0; i < name.size(); ++i) bytes[2 * i] = static_cast<char>(name[i]);
        return bytes;
    };
    const std::string three("\x03\0", 2);
    for (const char16_t* count : {u"FontTableNum", u"LastFontTableNum", u"DefFontTableNum"})
        EXPECT_EQ(value(count), three) << std::u16string_view(count).size();
    const std::u16string_view pairs[3][2] = {
        {u"Arial", u"Helvetica"}, {u"Times New Roman", u"Times"}, {u"Courier New", u"Courier"}};
    for (int n = 1; n <= 3; ++n) {
        const std::u16string digit(1, static_cast<char16_t>(u'0' + n));
        for (const std::u16string table : {u"FontTable", u"FontDefTable"}) {
            EXPECT_EQ(value((u"TT" + table + digit).c_str()), field(pairs[n - 1][0])) << n;
            EXPECT_EQ(value((u"Dev" + table + digit).c_str()), field(pairs[n - 1][1])) << n;
        }
    }
    EXPECT_EQ(value(u"TTFontTable4"), "<absent>");
    ClosePrinter(printer);
}

}  // namespace
}  // namespace vexl::test
