#include "demo_printer.h"

#include "platform/machine.h"
#include "platform/printers.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexl::host {
namespace {

constexpr const char16_t* kDriverFolder = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";

std::u16string InDriverFolder(std::u16string_view file)
{
    return std::u16string(kDriverFolder) + u"\\" + std::u16string(file);
}

machine::PrinterData WideText(std::u16string_view text)
{
    std::u16string terminated(text);
    terminated.push_back(0);
    return {REG_SZ, std::string(reinterpret_cast<const char*>(terminated.data()), terminated.size() * 2)};
}

// Items of the driver's part of the DEVMODE, at the places where they travel.
constexpr std::size_t kQualityBitsOffset = 576;  // 16 bits; bit 14: text as bitmaps (bit 13 says the model has it)
constexpr std::uint16_t kTextBitmapQualityBit = 1u << 14;
constexpr std::size_t kImagePrintOffset = 583;  // 8 bits; 1: the engine renders the page in bands
constexpr std::size_t kHiddenBitsOffset = 856;  // 32 bits; bit 26: text as bitmaps on a model without the quality bit
constexpr std::uint32_t kTextBitmapHiddenBit = 1u << 26;

// The file setup leaves in every machine folder it makes. Below its first
// line it lists, one "made: <path>" line each, what setup made there (paths
// relative to the folder); a later setup removes those and nothing else.
constexpr const char* kMarkerFile = ".vexl-print-machine";
constexpr const char* kMarkerTitle = "A machine made by vexl-print setup; setup may remove again what it lists below.";
constexpr std::string_view kMadePrefix = "made: ";

// The user's own folders: setup makes them, but what a person keeps in them
// is theirs, so they are never listed for removal.
constexpr const char* kUserFolders = "Users";

// What a setup made before its marker listed it: the machine's state beside
// the drive, and the Windows, settings and spool folders of the drive.
constexpr const char* kEarlierSetupMade[] = {"machine.profile", "registry", "spooler", "inifile.lock", "mutex",
                                             "security.kept", "network", "C/WINDOWS", "C/_vexl", "C/standin"};
constexpr std::string_view kEarlierMarker = "A machine made by vexl-print setup; setup may empty this folder again.";

// What setup made in a machine folder it made earlier, from its marker;
// empty when the marker says nothing of it.
std::vector<std::filesystem::path> MadeBySetup(const std::filesystem::path& root)
{
    std::ifstream in(root / kMarkerFile);
    std::stringstream text;
    text << in.rdbuf();
    return MarkedPaths(text.str());
}

}  // namespace

std::vector<std::filesystem::path> MarkedPaths(std::string_view marker)
{
    std::vector<std::filesystem::path> made;
    std::istringstream in{std::string(marker)};
    std::string line;
    bool earlier = false;
    while (std::getline(in, line)) {
        if (line == kEarlierMarker) earlier = true;
        if (!line.starts_with(kMadePrefix)) continue;
        const std::filesystem::path path = std::filesystem::path(line.substr(kMadePrefix.size())).lexically_normal();
        // Only a path inside the folder is taken, and never the drive itself
        // or the user's folders on it.
        std::vector<std::string> parts;
        for (const std::filesystem::path& part : path)
            if (!part.empty() && part != ".") parts.push_back(part.string());
        if (parts.empty() || path.is_absolute() || parts[0] == "..") continue;
        if (parts[0] == "C" && (parts.size() == 1 || parts[1] == kUserFolders)) continue;
        made.push_back(path);
    }
    if (made.empty() && earlier)
        for (const char* path : kEarlierSetupMade) made.emplace_back(path);
    return made;
}

namespace {

// Makes the folder ready for a new machine: a folder that does not exist is
// made, an empty one is taken as it is, and one that setup made earlier
// loses what setup made there (the printer's registry and spooler state, the
// Windows folder with the driver's files, the spool folder with its jobs);
// the user's folders and every file setup did not make stay. Anything else
// is refused before a single file is touched.
void PrepareMachineFolder(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(root, error))) {
        fs::create_directories(root);
        return;
    }
    if (!fs::is_directory(fs::status(root, error)))
        throw MachineFolderRefused("setup: " + root.string() + " exists and is not a folder; nothing was changed");
    if (fs::is_empty(root)) return;
    if (!fs::exists(root / kMarkerFile))
        throw MachineFolderRefused("setup: " + root.string() +
                                   " is not empty and is not a machine that vexl-print made; nothing was removed "
                                   "(give a new or empty folder)");
    const std::vector<fs::path> made = MadeBySetup(root);
    if (made.empty())
        throw MachineFolderRefused("setup: " + root.string() +
                                   " is a machine whose marker does not say what setup made (a setup cut short?); "
                                   "nothing was removed (to start afresh, remove the folder yourself, or give a new "
                                   "folder)");
    for (const fs::path& path : made) {
        // Only an entry reached through real folders of the machine goes: a
        // link on the way could lead out of it.
        fs::path at = root;
        bool inside = true;
        for (auto part = path.begin(); part != path.end() && std::next(part) != path.end(); ++part) {
            at /= *part;
            inside = inside && fs::is_directory(fs::symlink_status(at, error));
        }
        if (inside) fs::remove_all(root / path, error);
    }
}

// The entries of the folder and of its drive, as relative paths.
std::vector<std::string> EntriesOf(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error))
        entries.push_back(entry.path().filename().string());
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "C", error))
        entries.push_back("C/" + entry.path().filename().string());
    return entries;
}

// Writes the marker with what setup made: every entry of the folder but the
// drive, and every entry of the drive but the user's folders, that was not
// there before setup began.
void WriteMarker(const std::filesystem::path& root, const std::vector<std::string>& before)
{
    namespace fs = std::filesystem;
    std::vector<std::string> made;
    const auto existed = [&](const std::string& path) {
        return std::find(before.begin(), before.end(), path) != before.end();
    };
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name == kMarkerFile) continue;
        if (name != "C") {
            if (!existed(name)) made.push_back(name);
            continue;
        }
        for (const fs::directory_entry& inner : fs::directory_iterator(entry.path())) {
            const std::string innerName = inner.path().filename().string();
            if (innerName != kUserFolders && !existed("C/" + innerName)) made.push_back("C/" + innerName);
        }
    }
    std::sort(made.begin(), made.end());
    std::ofstream out(root / kMarkerFile);
    out << kMarkerTitle << "\n";
    for (const std::string& path : made) out << kMadePrefix << path << "\n";
}

}  // namespace

const std::vector<MachineLanguage>& MachineLanguages()
{
    // The US machine keeps the Japanese ANSI code page, so that the names of
    // the printer's Japanese font families reach the driver in the device's
    // code; the German machine has the code page a German system has, in
    // which the names a person types in German are kept.
    static const std::vector<MachineLanguage> languages = {
        {"us", "English (United States)", 0x0409, 1, 932, u"TZ16E1US.HLP", u"TZ16E1US.DLL"},
        {"gm", "German (Germany)", 0x0407, 49, 1252, u"TZ16E1GM.HLP", u"TZ16E1GM.DLL"},
    };
    return languages;
}

const MachineLanguage* FindMachineLanguage(std::string_view code)
{
    for (const MachineLanguage& language : MachineLanguages())
        if (code == language.code) return &language;
    return nullptr;
}

bool SetUpDemoPrinter(const std::filesystem::path& root, const DemoFiles& files, const MachineLanguage* language)
{
    if (language == nullptr) language = &MachineLanguages().front();
    const bool german = std::string_view(language->code) == "gm";
    if (german && files.germanResources.empty())
        throw std::runtime_error("setup: the German resource library was not given");
    machine::Profile profile;
    profile.fixedLocalTime = "2007-01-31 09:05:03.000";
    profile.locale = language->locale;
    profile.country = language->country;
    profile.ansiCodePage = language->ansiCodePage;
    PrepareMachineFolder(root);
    const std::vector<std::string> before = EntriesOf(root);
    // The marker comes first, so that a setup cut short is still known as one.
    std::ofstream(root / kMarkerFile) << kMarkerTitle << "\n";
    machine::Create(root, profile);
    machine::Use(root);
    machine::InstallFile(files.package / "TZ16E1MD.VXD", InDriverFolder(u"TZ16E1MD.VXD"));
    machine::InstallFile(files.resources, InDriverFolder(u"TZ16E1US.DLL"));
    if (german) machine::InstallFile(files.germanResources, InDriverFolder(u"TZ16E1GM.DLL"));
    if (!files.pictures.empty()) machine::InstallFile(files.pictures, InDriverFolder(u"TZ16C1XX.DLL"));
    machine::InstallFile(files.graphics, InDriverFolder(u"TZ16E100.DLL"));
    machine::InstallFile(files.interface, InDriverFolder(u"TZ16E130.DLL"));
    machine::InstallFile(files.spool, InDriverFolder(u"TZ16C123.DLL"));
    // The settings library, for applications that read and set the printer's
    // settings through its exports.
    if (!files.settings.empty()) machine::InstallFile(files.settings, InDriverFolder(u"TZ16E140.DLL"));
    if (!files.sheets.empty()) machine::InstallFile(files.sheets, u"C:\\WINDOWS\\system32\\compstui.dll");
    if (!files.engine.empty()) machine::InstallFile(files.engine, u"C:\\WINDOWS\\system32\\vexlengine.dll");
    // The model INI, the install INI and the model's default settings package
    // with its presets and quality list, which the printer's initialisation
    // installs.
    for (const char* name : {"TZ16E172.ini", "TZINST.INI", "VXDEF.rsb", "VXDRAFT.rsd", "VXDUPLEX.rsd", "VXFINE.rsq"}) {
        const std::string file = name;
        machine::InstallFile(files.package / file, InDriverFolder(std::u16string(file.begin(), file.end())));
    }
    machine::WriteFile(u"C:\\_vexl\\.keep", "");
    machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\nFolder=C:\\standin\\spool\r\n");

    // The driver, then the printer, as an administrator installs them.
    std::u16string driverName = kDemoDriverName, driverFile = u"TZ16E100.DLL", dataFile = u"TZ16E1MD.VXD",
                   configFile = u"TZ16E130.DLL", helpFile = language->helpFile;
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = driverName.data();
    driver.pDriverPath = driverFile.data();
    driver.pDataFile = dataFile.data();
    driver.pConfigFile = configFile.data();
    driver.pHelpFile = helpFile.data();
    std::u16string dependent = std::u16string(u"TZ16E1US.DLL") + u'\0';
    if (german) dependent += std::u16string(language->resourceFile) + u'\0';
    for (const char16_t* file : {u"TZ16C123.DLL", u"TZ16E172.ini", u"TZINST.INI", u"VXDEF.rsb", u"VXDRAFT.rsd",
                                 u"VXDUPLEX.rsd", u"VXFINE.rsq"})
        dependent += std::u16string(file) + u'\0';
    driver.pDependentFiles = dependent.data();
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)))
        throw std::runtime_error("AddPrinterDriverW");
    std::u16string printerName = kDemoPrinterName, port = u"LPT1:";
    PRINTER_INFO_2W info{};
    info.pPrinterName = printerName.data();
    info.pDriverName = driverName.data();
    info.pPortName = port.data();
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (printer == nullptr) throw std::runtime_error("AddPrinterW");
    const machine::PrinterData help = WideText(language->helpFile);
    std::u16string helpValue = u"HelpFileName";
    SetPrinterDataW(printer, helpValue.data(), help.type,
                    reinterpret_cast<LPBYTE>(const_cast<char*>(help.bytes.data())),
                    static_cast<DWORD>(help.bytes.size()));
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    const bool hasDefault = GetPrinterW(printer, 2, block.data(), needed, &needed) &&
                            reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDevMode != nullptr;
    ClosePrinter(printer);
    WriteMarker(root, before);
    return hasDefault;
}

std::vector<std::uint8_t> DemoJobDevmode(bool raster)
{
    std::u16string name = kDemoPrinterName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) throw std::runtime_error("OpenPrinterW");
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    const bool read = GetPrinterW(printer, 2, block.data(), needed, &needed);
    ClosePrinter(printer);
    const DEVMODEW* devmode = read ? reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDevMode : nullptr;
    if (!devmode) throw std::runtime_error("GetPrinterW: the printer has no default DEVMODE");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
    std::vector<std::uint8_t> out(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
    if (out.size() < kHiddenBitsOffset + 4) throw std::runtime_error("the default DEVMODE has no driver part");
    std::uint16_t quality = static_cast<std::uint16_t>(out[kQualityBitsOffset] | (out[kQualityBitsOffset + 1] << 8));
    quality |= kTextBitmapQualityBit;
    out[kQualityBitsOffset] = static_cast<std::uint8_t>(quality);
    out[kQualityBitsOffset + 1] = static_cast<std::uint8_t>(quality >> 8);
    for (int i = 0; i < 4; ++i)
        out[kHiddenBitsOffset + i] |= static_cast<std::uint8_t>(kTextBitmapHiddenBit >> (8 * i));
    out[kImagePrintOffset] = raster ? 1 : 0;
    return out;
}

bool SetJobPrintMode(std::vector<std::uint8_t>* devmode, bool raster)
{
    if (devmode == nullptr || devmode->size() < 72) return false;
    const std::size_t size = static_cast<std::size_t>((*devmode)[68] | ((*devmode)[69] << 8));
    const std::size_t extra = static_cast<std::size_t>((*devmode)[70] | ((*devmode)[71] << 8));
    if (size + extra > devmode->size() || size + extra <= kImagePrintOffset) return false;
    (*devmode)[kImagePrintOffset] = raster ? 1 : 0;
    return true;
}

JobOptions DemoJobOptions(DWORD jobId, bool raster)
{
    JobOptions options;
    options.devmode = DemoJobDevmode(raster);
    options.printerName = kDemoPrinterName;
    options.driverPath = InDriverFolder(u"TZ16E100.DLL");
    options.interfacePath = InDriverFolder(u"TZ16E130.DLL");
    options.jobId = jobId;
    // vexl-print tells what went wrong and counts the rest.
    options.reportEveryCall = false;
    return options;
}

}  // namespace vexl::host
