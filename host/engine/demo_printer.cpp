#include "demo_printer.h"

#include "platform/machine.h"
#include "platform/printers.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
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

// The file setup leaves in every machine folder it makes. Its first line
// names it; below, one line an entry, what setup made there (paths relative
// to the folder):
//   state: <entry>   the machine's own state beside the drive (its profile,
//                    registry, spooler, ...), which every setup makes anew;
//   file: <path>     a file setup wrote on the drive, removed again by name;
//   folder: <path>   a folder setup made on the drive, removed when empty;
// and a last line "done" when setup finished. A marker without it is a setup
// cut short: the next setup makes the state anew and writes over the files
// it makes, and keeps every other file.
constexpr const char* kMarkerFile = ".vexl-print-machine";
constexpr const char* kMarkerTemporary = ".vexl-print-machine.new";
constexpr std::string_view kMarkerTitle =
    "A machine made by vexl-print setup; setup removes again only what it lists below, by name.";
constexpr std::string_view kStatePrefix = "state: ";
constexpr std::string_view kFilePrefix = "file: ";
constexpr std::string_view kFolderPrefix = "folder: ";
constexpr std::string_view kDoneLine = "done";

// The markers of earlier vexl-prints: the first listed "made: <path>" lines
// of whole trees, the one before it nothing at all. Of their lists only the
// machine's state is taken; a tree on the drive stays, and what setup makes
// there is written over.
constexpr std::string_view kListedMarker =
    "A machine made by vexl-print setup; setup may remove again what it lists below.";
constexpr std::string_view kMadePrefix = "made: ";
constexpr std::string_view kEarlierMarker = "A machine made by vexl-print setup; setup may empty this folder again.";

// The user's own folders: setup makes them, but what a person keeps in them
// is theirs, so nothing in them is ever listed for removal.
constexpr const char* kUserFolders = "Users";

// The machine's own state beside the drive: the platform layer keeps it
// there, and every setup makes it anew.
constexpr const char* kMachineState[] = {"machine.profile", "registry",      "spooler", "inifile.lock",
                                         "mutex",           "security.kept", "network"};

// The path of a marker's line when it lies inside the folder and not in the
// user's folders; empty otherwise.
std::filesystem::path PathInside(std::string_view text)
{
    const std::filesystem::path path = std::filesystem::path(text).lexically_normal();
    if (path.is_absolute()) return {};
    std::vector<std::string> parts;
    for (const std::filesystem::path& part : path) {
        if (part.empty() || part == ".") continue;
        if (part == "..") return {};
        parts.push_back(part.string());
    }
    if (parts.empty() || (parts[0] == "C" && (parts.size() == 1 || parts[1] == kUserFolders))) return {};
    std::filesystem::path inside;
    for (const std::string& part : parts) inside /= part;
    return inside;
}

std::string MarkerTextOf(const std::filesystem::path& root)
{
    std::ifstream in(root / kMarkerFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

MarkedMachine ReadMarker(std::string_view marker)
{
    MarkedMachine machine;
    std::istringstream in{std::string(marker)};
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            machine.known = line == kMarkerTitle || line == kListedMarker || line == kEarlierMarker;
            if (!machine.known) return machine;
            machine.finished = line == kEarlierMarker;
            continue;
        }
        if (line == kDoneLine) machine.finished = true;
        if (line.starts_with(kFilePrefix) || line.starts_with(kFolderPrefix)) {
            const bool file = line.starts_with(kFilePrefix);
            const std::size_t prefix = file ? kFilePrefix.size() : kFolderPrefix.size();
            const std::filesystem::path path = PathInside(std::string_view(line).substr(prefix));
            if (!path.empty() && path.begin()->string() == "C") (file ? machine.files : machine.folders).push_back(path);
        }
        if (line.starts_with(kMadePrefix)) machine.finished = true;
    }
    // An empty marker is a setup cut short before it wrote a line.
    if (first) machine.known = true;
    // Whatever the marker lists of it, the machine's state is made anew whole.
    if (machine.known)
        for (const char* entry : kMachineState) machine.state.emplace_back(entry);
    return machine;
}

namespace {

// True when every folder on the way from the root to the path's entry is a
// real folder: a link on the way could lead out of the machine.
bool ReachedThroughFolders(const std::filesystem::path& root, const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path at = root;
    for (auto part = path.begin(); part != path.end() && std::next(part) != path.end(); ++part) {
        at /= *part;
        if (!fs::is_directory(fs::symlink_status(at, error))) return false;
    }
    return true;
}

// Makes the folder ready for a new machine: a folder that does not exist is
// made, an empty one is taken as it is, and one that setup made earlier
// loses what setup made there: the machine's state beside the drive, the
// files it lists by name, and the folders it lists once they are empty. The
// user's folders and every file setup did not make stay. Anything else is
// refused before a single file is touched. True when the folder held a
// setup cut short.
bool PrepareMachineFolder(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(root, error))) {
        fs::create_directories(root);
        return false;
    }
    if (!fs::is_directory(fs::status(root, error)))
        throw MachineFolderRefused("setup: " + root.string() + " exists and is not a folder; nothing was changed");
    if (fs::is_empty(root)) return false;
    if (!fs::is_regular_file(fs::symlink_status(root / kMarkerFile, error)))
        throw MachineFolderRefused("setup: " + root.string() +
                                   " is not empty and is not a machine that vexl-print made; nothing was removed "
                                   "(give a new or empty folder)");
    const MarkedMachine made = ReadMarker(MarkerTextOf(root));
    if (!made.known)
        throw MachineFolderRefused("setup: " + (root / kMarkerFile).string() +
                                   " is not a marker of vexl-print setup; nothing was removed (to start afresh, "
                                   "remove the folder yourself, or give a new folder)");
    for (const fs::path& entry : made.state) fs::remove_all(root / entry, error);
    for (const fs::path& file : made.files) {
        if (!ReachedThroughFolders(root, file)) continue;
        if (fs::is_directory(fs::symlink_status(root / file, error))) continue;
        fs::remove(root / file, error);
    }
    // The deepest folders first; a folder with anything left in it stays.
    std::vector<fs::path> folders = made.folders;
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    for (const fs::path& folder : folders) {
        if (!ReachedThroughFolders(root, folder) || !fs::is_directory(fs::symlink_status(root / folder, error)))
            continue;
        if (fs::is_empty(root / folder, error)) fs::remove(root / folder, error);
    }
    return !made.finished;
}

// A file's size and last change, to tell the files setup wrote from those it left alone.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type changed{};
    bool operator==(const FileStamp&) const = default;
};

struct DriveEntries {
    std::map<std::string, FileStamp> files;  // "C/..." paths
    std::set<std::string> folders;
};

// The files and folders of the drive, outside the user's folders.
DriveEntries EntriesOfDrive(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    DriveEntries entries;
    std::error_code error;
    const fs::path drive = root / "C";
    if (!fs::is_directory(fs::symlink_status(drive, error))) return entries;
    for (auto it = fs::recursive_directory_iterator(drive, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it.depth() == 0 && it->path().filename() == kUserFolders) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string relative = (fs::path("C") / it->path().lexically_relative(drive)).generic_string();
        const fs::file_status status = it->symlink_status(error);
        if (fs::is_directory(status))
            entries.folders.insert(relative);
        else if (fs::is_regular_file(status))
            entries.files[relative] = {it->file_size(error), it->last_write_time(error)};
    }
    return entries;
}

// Writes the marker as a new file renamed over the old one, so that it is
// always whole: the machine's state, the files setup wrote (new ones and ones
// it wrote over) and the folders it made, then "done"; without a finished
// setup, the title alone.
void WriteMarker(const std::filesystem::path& root, const DriveEntries* before)
{
    namespace fs = std::filesystem;
    std::ostringstream text;
    text << kMarkerTitle << "\n";
    if (before) {
        std::error_code error;
        for (const char* entry : kMachineState)
            if (fs::exists(fs::symlink_status(root / entry, error))) text << kStatePrefix << entry << "\n";
        const DriveEntries after = EntriesOfDrive(root);
        for (const auto& [path, stamp] : after.files) {
            const auto earlier = before->files.find(path);
            if (earlier == before->files.end() || !(earlier->second == stamp)) text << kFilePrefix << path << "\n";
        }
        for (const std::string& folder : after.folders)
            if (!before->folders.contains(folder)) text << kFolderPrefix << folder << "\n";
        text << kDoneLine << "\n";
    }
    {
        std::ofstream out(root / kMarkerTemporary, std::ios::binary | std::ios::trunc);
        out << text.str();
        out.flush();
        if (!out) throw std::runtime_error("setup could not write " + (root / kMarkerTemporary).string());
    }
    fs::rename(root / kMarkerTemporary, root / kMarkerFile);
}

}  // namespace

const std::vector<MachineLanguage>& MachineLanguages()
{
    // Each machine has the ANSI code page a system of its language has, in
    // which the Western letters a person types are kept; the printer's
    // Japanese font names travel in their own code page (the graphics
    // library converts them).
    static const std::vector<MachineLanguage> languages = {
        {"us", "English (United States)", 0x0409, 1, 1252, u"TZ16E1US.HLP", u"TZ16E1US.DLL"},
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

MachineTurn::MachineTurn(const std::filesystem::path& root, Kind kind, std::string_view command)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (kind == Kind::setup && !fs::exists(fs::symlink_status(root, error))) fs::create_directories(root);
    if (!fs::is_directory(fs::status(root, error))) return;
    fd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error(std::string(command) + ": " + root.string() + " cannot be opened: " + std::strerror(errno));
    const int lock = kind == Kind::setup ? LOCK_EX : LOCK_SH;
    if (::flock(fd_, lock | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) {
        if (kind == Kind::setup)
            std::cout << "another command of " << root.string()
                      << " is running (a setup, a print, capabilities or a sheet); this setup waits for it to finish\n"
                      << std::flush;
        else
            std::cerr << "a setup of " << root.string() << " is running; this " << command
                      << " waits for it to finish\n"
                      << std::flush;
        int result = 0;
        while ((result = ::flock(fd_, lock)) != 0 && errno == EINTR) {}
        if (result == 0) return;
    }
    const std::string reason = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    throw std::runtime_error(std::string(command) + ": " + root.string() + " cannot be locked for its turn: " + reason);
}

MachineTurn::~MachineTurn()
{
    if (fd_ >= 0) ::close(fd_);
}

bool SetUpDemoPrinter(const std::filesystem::path& root, const DemoFiles& files, const MachineLanguage* language,
                      bool* finishedCutShort)
{
    const MachineTurn turn(root, MachineTurn::Kind::setup, "setup");
    if (language == nullptr) language = &MachineLanguages().front();
    const bool german = std::string_view(language->code) == "gm";
    if (german && files.germanResources.empty())
        throw std::runtime_error("setup: the German resource library was not given");
    machine::Profile profile;
    profile.fixedLocalTime = "2007-01-31 09:05:03.000";
    profile.locale = language->locale;
    profile.country = language->country;
    profile.ansiCodePage = language->ansiCodePage;
    const bool cutShort = PrepareMachineFolder(root);
    if (finishedCutShort) *finishedCutShort = cutShort;
    const DriveEntries before = EntriesOfDrive(root);
    // The marker comes first, so that a setup cut short is still known as one.
    WriteMarker(root, nullptr);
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
    WriteMarker(root, &before);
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
