// The DEVMODE a print server hands a client printer of a terminal server
// through the remote-management library: the server printer's default
// DEVMODE is the input, its reported size may disagree with its bytes, and
// what the fetch takes is converted and used as the client's settings.
#include "fuzz_support.h"

#include "common/core/store.h"
#include "common/core/osinfo.h"
#include "platform/machine.h"
#include "platform/printers.h"
#include "platform/registry.h"
#include "platform/spooler_driver_host.h"
#include "platform/spooler_driver.h"
#include "support/integration_fixture.h"
#include "ui/base/ui_context.h"
#include "ui/install/server_sync.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vexl;

namespace {

constexpr const WCHAR* kServerPrinter = u"Front desk";

// The fuzzing machine as a terminal server whose print server "PRINTSRV" is
// the machine itself, with the remote-management library, once.
void MakeServerClient()
{
    static const bool made = [] {
        fuzz::InstallPackagePrinter();
        machine::Profile profile = machine::LoadProfile();
        profile.suiteMask = 0x10;
        machine::SaveProfile(profile);
        std::filesystem::create_directories(machine::Root() / "network");
        std::ofstream(machine::Root() / "network" / "PRINTSRV") << machine::Root().string() << "\n";
        fuzz::KeepDriverLibrary(u"TZ00C150.dll", VEXL_TZ00C150_FILE);
        machine::WriteFile(u"C:\\standin\\TZ00C150.ini", "[Probe]\r\nAnswer=1\r\n");
        machine::InstallFile(VEXL_QXBIDISS_FILE, u"C:\\WINDOWS\\system32\\QXBIDISS.dll");
        machine::InstallFile(VEXL_SHELL32_FILE, u"C:\\WINDOWS\\system32\\shell32.dll");
        machine::InstallFile(VEXL_OLE32_FILE, u"C:\\WINDOWS\\system32\\ole32.dll");
        machine::InstallFile(VEXL_USERENV_FILE, u"C:\\WINDOWS\\system32\\UserEnv.dll");
        // Kept for the process: the fuzzer keeps the coverage counters of
        // every library it has seen.
        for (const char16_t* library : {u"C:\\WINDOWS\\system32\\QXBIDISS.dll", u"C:\\WINDOWS\\system32\\shell32.dll",
                                         u"C:\\WINDOWS\\system32\\ole32.dll", u"C:\\WINDOWS\\system32\\UserEnv.dll"})
            LoadLibraryW(library);
        HKEY key = nullptr;
        RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\VORNA\\Meta Printer Driver", &key);
        const BYTE on[4] = {1, 0, 0, 0};
        RegSetValueExW(key, u"QXBIDI_FLG", 0, REG_DWORD, on, sizeof on);
        RegCloseKey(key);
        ForgetOsAnswers();
        return true;
    }();
    (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MakeServerClient();
    fuzz::InputReader input(data, size);
    const std::uint8_t how = input.Byte();
    const std::uint16_t reported = input.Le16();
    std::string scenario = "[Office [2nd floor]]\r\nServer=PRINTSRV\r\nServerPrinter=Front desk\r\n";
    if (how & 1) scenario += "DevmodeSize=" + std::to_string(reported) + "\r\n";
    if (how & 2) scenario += "ServerType=" + std::to_string(reported & 0xFF) + "\r\n";
    machine::WriteFile(u"C:\\standin\\QXBIDISS.ini", scenario);
    machine::PrinterSetup server = test::DriverPrinterSetup();
    server.name = kServerPrinter;
    server.devmode = std::string(input.Rest());
    try {
        machine::AddPrinter(server);
    } catch (const std::invalid_argument&) {
        return 0;  // bytes no spooler would hand out as a printer's DEVMODE
    }

    HANDLE printer = test::OpenDriverPrinter();
    if (printer == nullptr) return 0;
    DriverContext* context = ui::CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet);
    if (context != nullptr) {
        std::vector<std::uint8_t> fetched(GetDevmodeSize(), 0);
        BYTE kind = 0;
        const BOOL taken = ui::FetchServerDevmode(context, reinterpret_cast<DEVMODEW*>(fetched.data()), &kind);
        ReleaseDriverContext(context, kReleaseDestroy);
        if (taken) {
            // The client's settings start from what the server handed over.
            const auto* devmode = reinterpret_cast<const DEVMODEW*>(fetched.data());
            spooler::ConvertDevmode(test::kPrinterName, devmode, *devmode);
            std::u16string name = test::kPrinterName;
            std::vector<std::uint8_t> merged(fetched.size(), 0);
            DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(merged.data()),
                                const_cast<DEVMODEW*>(devmode), DM_IN_BUFFER | DM_OUT_BUFFER);
        }
    }
    ClosePrinter(printer);
    return 0;
}
