// The files a print server hands a client printer of a terminal server: its
// settings INI (lists of presets and quality files, custom sizes, stamps)
// and its bidirectional flags file, as the first document sheet merges them
// into the printer's own files. Counts, file names and values come from the
// server and are read only as far as they reach.
#include "fuzz_support.h"

#include "common/core/osinfo.h"
#include "common/storage/bidi_config.h"
#include "common/storage/directories.h"
#include "platform/machine.h"
#include "support/integration_fixture.h"
#include "ui/base/ui_context.h"
#include "ui/install/server_sync.h"

#include <string>

using namespace vexl;

namespace {

constexpr const WCHAR* kServerSection = u"Front desk";

// The fuzzing machine as a terminal server, once.
void MakeTerminalServer()
{
    static const bool made = [] {
        machine::Profile profile = machine::LoadProfile();
        profile.suiteMask = 0x10;
        machine::SaveProfile(profile);
        // The probe stays loaded for the process: the fuzzer keeps the coverage
        // counters of every library it has seen.
        fuzz::KeepDriverLibrary(u"TZ00C150.dll", VEXL_TZ00C150_FILE);
        machine::WriteFile(u"C:\\standin\\TZ00C150.ini", "[Probe]\r\nAnswer=1\r\n");
        ForgetOsAnswers();
        return true;
    }();
    (void)made;
}

std::u16string FileOf(const WCHAR* path)
{
    const std::u16string text = path ? path : u"";
    const std::size_t slash = text.rfind(u'\\');
    return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InstallPackagePrinter();
    MakeTerminalServer();
    HANDLE printer = test::OpenDriverPrinter();
    if (printer == nullptr) return 0;
    DriverContext* context = ui::CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet);
    WCHAR folder[MAX_PATH] = {};
    if (context != nullptr && ui::BuildServerCopyFolder(context, folder)) {
        CreateDirectoryW(folder, nullptr);
        const std::string_view bytes(reinterpret_cast<const char*>(data), size);
        const std::u16string copiedIni = std::u16string(folder) + u"\\" + FileOf(GetSettingsIniPath(context));
        const std::u16string bidiIni = std::u16string(folder) + u"\\TZ00C171.ini";
        machine::WriteFile(copiedIni, bytes);
        machine::WriteFile(bidiIni, bytes);
        ui::MergeServerSettingsIni(context, kServerSection);
        RefreshBidiFromServerIni(bidiIni.c_str(), kServerSection, context);
    }
    if (context != nullptr) ReleaseDriverContext(context, kReleaseDestroy);
    ClosePrinter(printer);
    return 0;
}
