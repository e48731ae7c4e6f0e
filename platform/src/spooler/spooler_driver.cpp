// The spooler's calls into a printer driver's configuration library.
#include "platform/spooler_driver.h"

#include "platform/kernel.h"
#include "platform/machine.h"
#include "platform/modules.h"
#include "platform/printers.h"
#include "platform/registry.h"
#include "platform/spooler_driver_host.h"
#include "platform/text.h"
#include "platform/windows.h"

#include "kernel/unicode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <optional>

namespace vexl::platform {
namespace {

// Registry key under HKEY_LOCAL_MACHINE that holds one subkey per driver; AddPrinterDriverW writes
// it and ReadDriver reads it. A driver's name is appended directly, so the trailing backslash is
// what makes the result a child key path.
constexpr const char16_t* kDriversKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\";
// The one driver directory given to every printer set up here. Bare file names from a shared
// printer are also resolved against it before their host files are looked up.
constexpr const char16_t* kDriverDirectory = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";

// A driver's file names as ReadDriver reads them back from its subkey. Only names are kept, since
// AddPrinterDriverW strips directories before storing them.
struct DriverFiles {
    std::u16string driver;
    std::u16string data;
    std::u16string config;
    std::u16string help;
    std::vector<std::u16string> dependent;
};

// The file part of a path.
std::u16string FileName(const WCHAR* path)
{
    // A null field gives empty text, so a missing DRIVER_INFO_3W member is stored as an empty
    // value rather than failing the call.
    if (path == nullptr) return {};
    std::u16string text = path;
    // Only a backslash splits the path: "C:\\a\\b.dll" gives "b.dll", and "b.dll" comes back
    // whole. Forward slashes are not treated as separators.
    const std::size_t slash = text.rfind(u'\\');
    return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

void SetText(HKEY key, const char16_t* name, const std::u16string& value)
{
    // The byte count includes the terminating null that REG_SZ data carries, so "abc" is stored as
    // 8 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

std::u16string GetText(HKEY key, const char16_t* name)
{
    // The buffer starts zeroed, and the size passed to the query leaves out its last WCHAR. That
    // keeps a terminator in the final slot even when a stored value fills the rest.
    WCHAR text[MAX_PATH] = {};
    DWORD type = 0;
    DWORD size = sizeof text - sizeof(WCHAR);
    // A missing value, a value too large for MAX_PATH and any other failure all give empty text.
    // The value's type is not checked.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) return {};
    return text;
}

// A list of file names as the registry keeps it: each terminated, the
// list ended by one more terminator.
void SetTextList(HKEY key, const char16_t* name, const WCHAR* list)
{
    // For the list "a\\x.dll\0y.dll\0\0" each element is reduced to its file name, so the value
    // becomes "x.dll\0y.dll\0\0". A null or empty list stores only the closing terminator, one
    // char16_t.
    std::u16string value;
    for (const WCHAR* file = list; file != nullptr && *file != 0; file += std::u16string_view(file).size() + 1)
        value += FileName(file) + u'\0';
    value += u'\0';
    RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.data()),
                   static_cast<DWORD>(value.size() * sizeof(char16_t)));
}

std::vector<std::u16string> GetTextList(HKEY key, const char16_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    // This first query only asks for the size. A value that is missing or is not REG_MULTI_SZ
    // gives an empty list.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ) return {};
    // One char16_t more than the reported size, so the scan below always meets a null even when
    // the stored data lacks its closing terminators.
    std::u16string value(size / sizeof(char16_t) + 1, u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
        return {};
    std::vector<std::u16string> files;
    // The scan stops at the first empty element, which is the list's closing terminator:
    // "x\0y\0\0" yields {"x", "y"}.
    for (std::size_t at = 0; at < value.size() && value[at] != 0;) {
        const std::size_t end = value.find(u'\0', at);
        files.push_back(value.substr(at, end - at));
        at = end + 1;
    }
    return files;
}

bool ReadDriver(const std::u16string& name, DriverFiles* files)
{
    HKEY key = nullptr;
    const std::u16string path = std::u16string(kDriversKey) + name;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    files->driver = GetText(key, u"Driver");
    files->data = GetText(key, u"Data File");
    files->config = GetText(key, u"Configuration File");
    files->help = GetText(key, u"Help File");
    files->dependent = GetTextList(key, u"Dependent Files");
    RegCloseKey(key);
    // Success needs only a non-empty Configuration File value. Driver, data and help names may be
    // empty, and AddPrinterW relies on this to tell a registered driver from an unknown one.
    return !files->config.empty();
}

std::u16string Text(const WCHAR* text)
{
    // A null field becomes empty text instead of being read.
    return text ? std::u16string(text) : std::u16string();
}

// The configuration library of a printer, loaded for one call.
class ConfigLibrary {
public:
    // The size is asked for first with a null buffer, then the DRIVER_INFO_3W block is fetched.
    // Any failure, or an empty config path, leaves module_ null, and Find then returns null for
    // every name.
    explicit ConfigLibrary(HANDLE printer)
    {
        DWORD needed = 0;
        GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
        if (needed == 0) return;
        std::vector<BYTE> block(needed);
        if (!GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed)) return;
        const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(block.data());
        if (info->pConfigFile != nullptr && info->pConfigFile[0] != 0) module_ = LoadLibraryW(info->pConfigFile);
    }
    // The module is freed when the object leaves scope, so pointers from Find are used only while
    // it lives. Each caller here calls the driver before returning.
    ~ConfigLibrary()
    {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    // Copying is deleted because two copies would free the same module twice.
    ConfigLibrary(const ConfigLibrary&) = delete;
    ConfigLibrary& operator=(const ConfigLibrary&) = delete;

    template <typename Function> Function Find(const char* name) const
    {
        // The cast goes through void* to turn the exported address into the requested function
        // type. It gives null when no library is loaded or the export is absent.
        return module_ ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
    }

private:
    HMODULE module_ = nullptr;
};

// A printer opened by name for one call.
class OpenedPrinter {
public:
    // OpenPrinterW takes a non-const string, hence the copy. On failure handle_ is reset to null,
    // so get() returning null is the failure signal callers test.
    explicit OpenedPrinter(const std::u16string& name)
    {
        std::u16string copy = name;
        if (!OpenPrinterW(copy.data(), &handle_, nullptr)) handle_ = nullptr;
    }
    ~OpenedPrinter()
    {
        if (handle_ != nullptr) ClosePrinter(handle_);
    }
    // Copying is deleted so the handle is closed exactly once.
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

using PrinterEventFunction = BOOL (*)(LPWSTR, int, DWORD, LPARAM);
using ConvertDevModeFunction = BOOL (*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
using DeviceCapabilitiesFunction = DWORD (*)(HANDLE, LPWSTR, WORD, PVOID, DEVMODEW*);
using DocumentPropertiesFunction = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
using QueryPrintFunction = BOOL (*)(DEVQUERYPRINT_INFO*);
using UpgradePrinterFunction = BOOL (*)(DWORD, LPBYTE);

// Returns FALSE when the library or its DrvPrinterEvent export is missing, and otherwise the
// driver's answer. Flags and lParam are 0. Callers here ignore the result.
BOOL SendPrinterEvent(HANDLE printer, const std::u16string& name, int event)
{
    ConfigLibrary library(printer);
    auto function = library.Find<PrinterEventFunction>("DrvPrinterEvent");
    if (function == nullptr) return FALSE;
    std::u16string copy = name;
    return function(copy.data(), event, 0, 0);
}

// The library's default DEVMODE becomes the printer's.
void TakeDriverDefault(HANDLE printer, const std::u16string& name)
{
    ConfigLibrary library(printer);
    auto convert = library.Find<ConvertDevModeFunction>("DrvConvertDevMode");
    if (convert == nullptr) return;
    std::u16string copy = name;
    LONG size = 0;
    // This first call has no output buffer and only reports the driver default's size in bytes.
    convert(copy.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
    // A size outside 1..0x10000 bytes leaves the printer's DEVMODE as it is.
    if (size <= 0 || size > 0x10000) return;
    std::vector<std::uint8_t> devmode(static_cast<std::size_t>(size));
    if (!convert(copy.data(), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), &size, CDM_DRIVER_DEFAULT)) return;
    // Level 2 sets every field it carries: the printer's record as it stands,
    // with only the DEVMODE replaced, keeps its attributes, priorities and
    // times as the printer was added with them.
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    // A block smaller than PRINTER_INFO_2W cannot hold the record, so nothing is set.
    if (needed < sizeof(PRINTER_INFO_2W)) return;
    std::vector<BYTE> block(needed);
    if (!GetPrinterW(printer, 2, block.data(), needed, &needed)) return;
    PRINTER_INFO_2W info{};
    // Only the fixed struct is copied. Its string pointers still point into block, which stays
    // alive until SetPrinterW has returned.
    std::memcpy(&info, block.data(), sizeof info);
    info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
    // Command 0 means the record itself is set, not a pause or purge command.
    SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&info), 0);
}

// The printer of this machine that a connection "\\server\printer" names.
bool FindSharedPrinter(const std::u16string& connection, std::u16string* server, std::u16string* local)
{
    // "\\\\srv\\lp" gives server "\\\\srv" and local "lp", while "\\\\srv" and "\\\\srv\\" are
    // refused. The search for the separating slash starts after the leading pair, so "\\\\s\\a\\b"
    // gives local "a\\b".
    if (!connection.starts_with(u"\\\\")) return false;
    const std::size_t slash = connection.find(u'\\', 2);
    if (slash == std::u16string::npos || slash + 1 >= connection.size()) return false;
    *server = connection.substr(0, slash);
    *local = connection.substr(slash + 1);
    return true;
}

// The printer's driver and printer blocks as a connection takes them, with
// the driver's files when they come from another machine.
struct SharedPrinter {
    // The driver and printer blocks are DRIVER_INFO_3W and PRINTER_INFO_2W, whose string pointers
    // refer into the blocks' own bytes. Each block must therefore be read as a whole and never
    // resized after it is filled.
    std::vector<BYTE> driverBlock;
    std::vector<BYTE> printerBlock;
    std::vector<std::pair<std::u16string, std::filesystem::path>> driverFiles;  // file name, host file of the server
};

std::optional<SharedPrinter> ReadSharedPrinter(const std::u16string& local, bool withDriverFiles)
{
    // The name is opened on whichever machine is current; AddPrinterConnectionW switches machines
    // around this call when the server is another one.
    OpenedPrinter shared(local);
    if (shared.get() == nullptr) return std::nullopt;
    SharedPrinter result;
    DWORD needed = 0;
    GetPrinterDriverW(shared.get(), nullptr, 3, nullptr, 0, &needed);
    // Resized to at least one byte so data() is a real buffer for the second call even when the
    // size query reported nothing.
    result.driverBlock.resize(needed ? needed : 1);
    // A failure of either the driver or the printer query gives no result at all.
    if (!GetPrinterDriverW(shared.get(), nullptr, 3, result.driverBlock.data(), needed, &needed)) return std::nullopt;
    GetPrinterW(shared.get(), 2, nullptr, 0, &needed);
    result.printerBlock.resize(needed ? needed : 1);
    if (!GetPrinterW(shared.get(), 2, result.printerBlock.data(), needed, &needed)) return std::nullopt;
    if (withDriverFiles) {
        const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(result.driverBlock.data());
        // The three fixed files come first, followed by each entry of the double-null-terminated
        // dependent list. Null or empty entries are skipped below.
        std::vector<const WCHAR*> paths = {driver->pDriverPath, driver->pDataFile, driver->pConfigFile};
        for (const WCHAR* file = driver->pDependentFiles; file != nullptr && *file != 0;
             file += std::u16string_view(file).size() + 1)
            paths.push_back(file);
        for (const WCHAR* path : paths) {
            if (path == nullptr || *path == 0) continue;
            std::u16string full = path;
            // A bare name is resolved against kDriverDirectory, so "x.dll" becomes the driver
            // directory followed by "\\x.dll".
            if (full.find(u'\\') == std::u16string::npos) full = std::u16string(kDriverDirectory) + u"\\" + full;
            std::filesystem::path host = vexl::machine::HostPath(full);
            std::error_code error;
            // A file that is not present as a regular file is skipped without error. The
            // error_code overload keeps the check from throwing.
            if (!std::filesystem::is_regular_file(host, error)) continue;
            // Each file is kept as its bare name together with the host path it was found at.
            result.driverFiles.emplace_back(FileName(full.c_str()), std::move(host));
        }
    }
    return result;
}

// Point and print: the driver's files of another machine copied into this
// machine's driver folder.
void InstallDriverFiles(const SharedPrinter& shared)
{
    // Each file goes to kDriverDirectory as HostPath maps it for the current machine. The caller
    // runs this only after switching back to its own machine.
    for (const auto& [file, host] : shared.driverFiles) {
        const std::filesystem::path target =
            vexl::machine::HostPath(std::u16string(kDriverDirectory) + u"\\" + file);
        std::error_code error;
        // Errors from creating the folder and from copying are collected in error and ignored, so
        // a file that cannot be copied is skipped silently. An existing file is overwritten.
        std::filesystem::create_directories(target.parent_path(), error);
        std::filesystem::copy_file(host, target, std::filesystem::copy_options::overwrite_existing, error);
    }
}

// The root of the machine that a server name "\\NAME" of the network stands
// for: the path written in <root>/network/NAME. None for this machine's own
// name or a name the network does not know.
std::optional<std::filesystem::path> FindNetworkMachine(const std::u16string& server)
{
    // "\\\\NAME" gives "NAME". The server must start with two backslashes, which FindSharedPrinter
    // guarantees.
    const std::u16string name = server.substr(2);
    // The comparison ignores case. This machine's own name gives none, so the caller reads its own
    // shares locally without copying files.
    if (lstrcmpiW(name.c_str(), vexl::machine::LoadProfile().computerName.c_str()) == 0) return std::nullopt;
    // The entry's file name is built by converting each char16_t of the name to a char one by one.
    const std::filesystem::path entry = vexl::machine::Root() / "network" / std::string(name.begin(), name.end());
    std::ifstream in(entry);
    std::string root;
    // Only the first line counts. A missing file, an unreadable file or an empty first line gives
    // none.
    if (!in || !std::getline(in, root) || root.empty()) return std::nullopt;
    return std::filesystem::path(root);
}

}  // namespace
}  // namespace vexl::platform

using namespace vexl::platform;

// Only level 3 with a non-empty driver name is accepted, and the server argument is ignored.
// RegCreateKeyExW also opens an existing key, so adding a driver again overwrites its values. A
// registry failure returns FALSE without setting an error here.
VEXL_API BOOL AddPrinterDriverW(LPWSTR, DWORD level, LPBYTE info)
{
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info);
    if (level != 3 || driver == nullptr || driver->pName == nullptr || driver->pName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HKEY key = nullptr;
    const std::u16string path = std::u16string(kDriversKey) + driver->pName;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return FALSE;
    // Only file names are stored; directories are dropped, and AddPrinterW later pairs the names
    // with kDriverDirectory.
    SetText(key, u"Driver", FileName(driver->pDriverPath));
    SetText(key, u"Data File", FileName(driver->pDataFile));
    SetText(key, u"Configuration File", FileName(driver->pConfigFile));
    SetText(key, u"Help File", FileName(driver->pHelpFile));
    SetTextList(key, u"Dependent Files", driver->pDependentFiles);
    RegCloseKey(key);
    return TRUE;
}

// The texts a caller's PRINTER_INFO_2 adds a printer with.
struct AddedText {
    // A pointer-to-member pair. The same table both checks a caller's texts and copies them, so a
    // field added here is validated and copied alike.
    LPWSTR PRINTER_INFO_2W::*info;
    std::u16string vexl::machine::PrinterSetup::*setup;
};

const AddedText kAddedTexts[] = {
    {&PRINTER_INFO_2W::pPrinterName, &vexl::machine::PrinterSetup::name},
    {&PRINTER_INFO_2W::pDriverName, &vexl::machine::PrinterSetup::driverName},
    {&PRINTER_INFO_2W::pShareName, &vexl::machine::PrinterSetup::shareName},
    {&PRINTER_INFO_2W::pPortName, &vexl::machine::PrinterSetup::portName},
    {&PRINTER_INFO_2W::pComment, &vexl::machine::PrinterSetup::comment},
    {&PRINTER_INFO_2W::pLocation, &vexl::machine::PrinterSetup::location},
    {&PRINTER_INFO_2W::pSepFile, &vexl::machine::PrinterSetup::sepFile},
    {&PRINTER_INFO_2W::pPrintProcessor, &vexl::machine::PrinterSetup::printProcessor},
    {&PRINTER_INFO_2W::pDatatype, &vexl::machine::PrinterSetup::datatype},
    {&PRINTER_INFO_2W::pParameters, &vexl::machine::PrinterSetup::parameters},
};

// The bytes of a caller's DEVMODE (dmSize + dmDriverExtra); nothing when its
// header is not one of a public DEVMODE.
std::optional<std::vector<std::uint8_t>> CallerDevmode(const DEVMODEW* devmode)
{
    WORD size = 0;
    WORD extra = 0;
    std::memcpy(&size, reinterpret_cast<const BYTE*>(devmode) + offsetof(DEVMODEW, dmSize), sizeof size);
    std::memcpy(&extra, reinterpret_cast<const BYTE*>(devmode) + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    // dmSize must reach at least the end of dmFields and at most sizeof(DEVMODEW). The two fields
    // are read with memcpy, so no DEVMODEW object is accessed before this check.
    if (size < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || size > sizeof(DEVMODEW)) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
    // dmSize plus dmDriverExtra bytes are copied, so a header with dmDriverExtra 100 yields dmSize
    // + 100 bytes.
    return std::vector<std::uint8_t>(bytes, bytes + size + extra);
}

// The caller's DEVMODE as the printer's, merged by the printer's library
// into its default as an application's DEVMODE is: what the caller set
// stays, what the driver cannot take is made valid.
void TakeCallerDevmode(HANDLE printer, const std::u16string& name, std::vector<std::uint8_t> caller)
{
    std::u16string copy = name;
    // Mode 0 asks only for the byte size of the printer's DEVMODE. The same 1..0x10000 bounds as
    // TakeDriverDefault apply.
    const LONG size = DocumentPropertiesW(nullptr, printer, copy.data(), nullptr, nullptr, 0);
    if (size <= 0 || size > 0x10000) return;
    std::vector<std::uint8_t> merged(static_cast<std::size_t>(size));
    // The caller's bytes are the input and merged is the output. The vector is taken by value, so
    // data() is a writable buffer. Anything but IDOK leaves the printer's DEVMODE untouched.
    if (DocumentPropertiesW(nullptr, printer, copy.data(), reinterpret_cast<DEVMODEW*>(merged.data()),
                            reinterpret_cast<DEVMODEW*>(caller.data()), DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
        return;
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2W)) return;
    std::vector<BYTE> block(needed);
    if (!GetPrinterW(printer, 2, block.data(), needed, &needed)) return;
    PRINTER_INFO_2W info{};
    // The record is rewritten as in TakeDriverDefault: every field is kept from the printer's
    // current record except the DEVMODE.
    std::memcpy(&info, block.data(), sizeof info);
    info.pDevMode = reinterpret_cast<DEVMODEW*>(merged.data());
    SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&info), 0);
}

VEXL_API HANDLE AddPrinterW(LPWSTR, DWORD level, LPBYTE info)
{
    const auto* printer = reinterpret_cast<const PRINTER_INFO_2W*>(info);
    // Only level 2 is accepted, and the printer and driver names are required; the server argument
    // is ignored.
    if (level != 2 || printer == nullptr || printer->pPrinterName == nullptr || printer->pDriverName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The printer's file keeps its texts as UTF-8: a text it cannot keep as
    // given is refused rather than stored altered; so is a DEVMODE whose
    // header is none.
    std::optional<std::vector<std::uint8_t>> devmode;
    // A DEVMODE whose header fails CallerDevmode leaves devmode empty, and the check below refuses
    // the call.
    if (printer->pDevMode) devmode = CallerDevmode(printer->pDevMode);
    const bool whole = std::all_of(std::begin(kAddedTexts), std::end(kAddedTexts), [&](const AddedText& text) {
        return printer->*text.info == nullptr || vexl::platform::IsWholeUtf16(printer->*text.info);
    });
    if (!whole || (printer->pDevMode && !devmode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::u16string name = printer->pPrinterName;
    {
        // The scope closes this probe handle before the printer is added. A name that already
        // opens is refused with ERROR_PRINTER_ALREADY_EXISTS.
        OpenedPrinter existing(name);
        if (existing.get() != nullptr) {
            SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
            return nullptr;
        }
    }
    DriverFiles files;
    // The driver must already be registered by AddPrinterDriverW with a configuration file.
    if (!ReadDriver(printer->pDriverName, &files)) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    vexl::machine::PrinterSetup setup;
    // Null fields leave the setup's own defaults in place.
    for (const AddedText& text : kAddedTexts)
        if (printer->*text.info != nullptr) setup.*text.setup = printer->*text.info;
    // PRINTER_ATTRIBUTE_LOCAL is always added on top of the caller's attributes.
    setup.attributes = printer->Attributes | PRINTER_ATTRIBUTE_LOCAL;
    // Priority 0 is none given: the printer takes the lowest, 1.
    if (printer->Priority != 0) setup.priority = printer->Priority;
    setup.defaultPriority = printer->DefaultPriority;
    setup.startTime = printer->StartTime;
    setup.untilTime = printer->UntilTime;
    // The driver's files are taken from the registry and paired with the single fixed driver
    // directory.
    setup.driverDirectory = kDriverDirectory;
    setup.driverFile = files.driver;
    setup.dataFile = files.data;
    setup.configFile = files.config;
    setup.helpFile = files.help;
    setup.dependentFiles = files.dependent;
    if (devmode) setup.devmode.assign(devmode->begin(), devmode->end());
    try {
        // Any std::exception from AddPrinter becomes ERROR_INVALID_PARAMETER and no handle.
        vexl::machine::AddPrinter(setup);
    } catch (const std::exception&) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE handle = nullptr;
    std::u16string copy = name;
    // If the new printer cannot be opened, no handle is returned, and the last error is whatever
    // OpenPrinterW left.
    if (!OpenPrinterW(copy.data(), &handle, nullptr)) return nullptr;
    // The library initialises its printer, then hands out its default
    // DEVMODE; the printer stays whatever it answers. A DEVMODE the caller
    // added the printer with is then merged into that default.
    SendPrinterEvent(handle, name, PRINTER_EVENT_INITIALIZE);
    // The caller's DEVMODE is merged after the driver default is taken, so the caller's fields
    // override the default.
    TakeDriverDefault(handle, name);
    if (devmode) TakeCallerDevmode(handle, name, std::move(*devmode));
    // The driver calls may have left an error code behind, so success is set explicitly before the
    // handle is returned.
    SetLastError(ERROR_SUCCESS);
    return handle;
}

VEXL_API BOOL DeletePrinter(HANDLE printer)
{
    DWORD needed = 0;
    // The printer's name comes from its level 2 record, and a printer whose record cannot be read
    // is not deleted.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0) return FALSE;
    std::vector<BYTE> block(needed);
    if (!GetPrinterW(printer, 2, block.data(), needed, &needed)) return FALSE;
    const std::u16string name = reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pPrinterName;
    // The delete event goes to the driver while the printer still exists, and its answer is
    // ignored. The return value is RemovePrinter's alone.
    SendPrinterEvent(printer, name, PRINTER_EVENT_DELETE);
    return vexl::machine::RemovePrinter(name) ? TRUE : FALSE;
}

VEXL_API BOOL AddPrinterConnectionW(LPWSTR name)
{
    std::u16string server;
    std::u16string local;
    if (name == nullptr || !FindSharedPrinter(name, &server, &local)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    std::optional<SharedPrinter> shared;
    // When the server is another known machine, that machine is made current while its share is
    // read with its driver files. The home root is restored before InstallDriverFiles, so the
    // files land on this machine. Otherwise the share is read locally and no files are copied.
    if (const std::optional<std::filesystem::path> remote = FindNetworkMachine(server)) {
        const std::filesystem::path home = vexl::machine::Root();
        vexl::machine::Use(*remote);
        shared = ReadSharedPrinter(local, true);
        vexl::machine::Use(home);
        if (shared) InstallDriverFiles(*shared);
    } else {
        shared = ReadSharedPrinter(local, false);
    }
    if (!shared) return FALSE;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(shared->driverBlock.data());
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(shared->printerBlock.data());
    vexl::machine::PrinterSetup setup;
    // The connection keeps its full name, for example "\\\\srv\\lp", with the server part stored
    // separately.
    setup.name = name;
    setup.serverName = server;
    setup.driverName = Text(info->pDriverName);
    // Only PRINTER_ATTRIBUTE_NETWORK is set; the share's own attributes are not carried over.
    setup.attributes = PRINTER_ATTRIBUTE_NETWORK;
    setup.driverDirectory = kDriverDirectory;
    // As in AddPrinterDriverW, only file names are kept, paired with kDriverDirectory.
    setup.driverFile = FileName(driver->pDriverPath);
    setup.dataFile = FileName(driver->pDataFile);
    setup.configFile = FileName(driver->pConfigFile);
    setup.helpFile = FileName(driver->pHelpFile);
    for (const WCHAR* file = driver->pDependentFiles; file != nullptr && *file != 0;
         file += std::u16string_view(file).size() + 1)
        setup.dependentFiles.push_back(FileName(file));
    if (const DEVMODEW* devmode = info->pDevMode) {
        // The share's DEVMODE is copied as dmSize plus dmDriverExtra bytes.
        setup.devmode.assign(reinterpret_cast<const char*>(devmode),
                             std::size_t(devmode->dmSize) + devmode->dmDriverExtra);
    }
    try {
        vexl::machine::AddPrinter(setup);
    } catch (const std::exception&) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    OpenedPrinter connection(name);
    // The connection event is sent only if the new printer opens. The call returns TRUE either
    // way.
    if (connection.get() != nullptr) SendPrinterEvent(connection.get(), name, PRINTER_EVENT_ADD_CONNECTION);
    return TRUE;
}

VEXL_API BOOL DeletePrinterConnectionW(LPWSTR name)
{
    if (name == nullptr) return FALSE;
    {
        // The scope closes the handle before the printer is removed. A name that does not open
        // returns FALSE without removing anything.
        OpenedPrinter connection(name);
        if (connection.get() == nullptr) return FALSE;
        SendPrinterEvent(connection.get(), name, PRINTER_EVENT_DELETE_CONNECTION);
    }
    return vexl::machine::RemovePrinter(name) ? TRUE : FALSE;
}

VEXL_API int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD capability, LPWSTR output, const DEVMODEW* devmode)
{
    // The port argument is ignored. A null device, a printer that does not open or a missing
    // export all give -1.
    if (device == nullptr) return -1;
    OpenedPrinter printer(device);
    if (printer.get() == nullptr) return -1;
    ConfigLibrary library(printer.get());
    auto function = library.Find<DeviceCapabilitiesFunction>("DrvDeviceCapabilities");
    if (function == nullptr) return -1;
    std::u16string name = device;
    // The driver's DWORD is cast to int, so 0xFFFFFFFF comes back as -1.
    return static_cast<int>(function(printer.get(), name.data(), capability, output, const_cast<DEVMODEW*>(devmode)));
}

namespace {

using PropertySheetsFunction = LONG (*)(PROPSHEETUI_INFO*, LPARAM);
using CommonPropertySheetUIFunction = LONG (*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);

// Runs a driver's sheet function through the common property sheet
// library; the sheet's result (CPSUI_OK or CPSUI_CANCEL), or nothing when the
// library is missing or the sheet could not run.
std::optional<DWORD> RunCommonPropertySheet(HWND window, PropertySheetsFunction sheet, LPARAM header)
{
    // The library is loaded and freed on each call.
    HMODULE library = LoadLibraryW(u"compstui.dll");
    if (library == nullptr) return std::nullopt;
    auto run = reinterpret_cast<CommonPropertySheetUIFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "CommonPropertySheetUIW")));
    // The result is preset to CPSUI_CANCEL, so a sheet that never writes it reads as a cancel.
    DWORD result = CPSUI_CANCEL;
    const LONG answer = run != nullptr ? run(window, sheet, header, &result) : -1;
    // The error is captured before FreeLibrary, which may change it, and is restored when the
    // sheet fails. A missing export counts as answer -1.
    const DWORD error = GetLastError();
    FreeLibrary(library);
    if (answer < 0) {
        SetLastError(error);
        return std::nullopt;
    }
    return result;
}

// The printer's name as the spooler knows it.
std::u16string PrinterNameOf(HANDLE printer)
{
    DWORD needed = 0;
    // Empty text when the record cannot be read or carries no name.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0) return {};
    std::vector<BYTE> block(needed);
    if (!GetPrinterW(printer, 2, block.data(), needed, &needed)) return {};
    const WCHAR* name = reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pPrinterName;
    return name != nullptr ? name : u"";
}

// Whether the caller may change the printer's settings.
bool MayAdministerPrinter(HANDLE printer)
{
    std::u16string name = PrinterNameOf(printer);
    // The test reopens the printer by name asking for PRINTER_ALL_ACCESS. Only whether that open
    // succeeds matters, and the handle is closed at once.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE administered = nullptr;
    if (name.empty() || !OpenPrinterW(name.data(), &administered, &defaults)) return false;
    ClosePrinter(administered);
    return true;
}

}  // namespace

// A driver with the property sheet functions gets the call as the
// document's sheet: without a prompt the function alone fills the DEVMODE,
// with one it runs inside the common property sheet library. An older
// driver gets DrvDocumentProperties.
VEXL_API LONG DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input,
                                  DWORD mode)
{
    ConfigLibrary library(printer);
    auto sheets = library.Find<PropertySheetsFunction>("DrvDocumentPropertySheets");
    // A driver without DrvDocumentPropertySheets gets its older export with the arguments
    // unchanged, or -1 when that is missing too.
    if (sheets == nullptr) {
        auto function = library.Find<DocumentPropertiesFunction>("DrvDocumentProperties");
        if (function == nullptr) return -1;
        return function(window, printer, deviceName, output, input, mode);
    }
    // With no device name given, the printer's own name is used. name outlives every use of the
    // header below.
    std::u16string name = deviceName != nullptr ? std::u16string(deviceName) : PrinterNameOf(printer);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    header.pdmIn = input;
    header.pdmOut = output;
    header.fMode = mode;
    // Mode 0 or no output is a size query. The sheet runs with no PROPSHEETUI_INFO and fMode 0,
    // and the call returns header.cbOut when the sheet answers above 0.
    if (mode == 0 || output == nullptr) {
        header.fMode = 0;
        const LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
        return size > 0 ? static_cast<LONG>(header.cbOut) : -1;
    }
    // Without DM_PROMPT the sheet function fills the output directly, and any answer above 0 means
    // IDOK.
    if ((mode & DM_PROMPT) == 0) return sheets(nullptr, reinterpret_cast<LPARAM>(&header)) > 0 ? IDOK : -1;
    const std::optional<DWORD> result = RunCommonPropertySheet(window, sheets, reinterpret_cast<LPARAM>(&header));
    if (!result) return -1;
    // CPSUI_OK maps to IDOK and any other result to IDCANCEL. A sheet that could not run gives -1.
    return *result == static_cast<DWORD>(CPSUI_OK) ? IDOK : IDCANCEL;
}

// The document's sheet with the advanced page: the DEVMODE's size without
// an output, else 1 for OK and 0 for Cancel or failure.
VEXL_API LONG AdvancedDocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                          DEVMODEW* input)
{
    if (output == nullptr) return DocumentPropertiesW(window, printer, deviceName, nullptr, nullptr, 0);
    // DM_MODIFY is added only when an input exists: with input null, mode is DM_COPY | DM_PROMPT |
    // DM_ADVANCED.
    const DWORD mode = DM_COPY | DM_PROMPT | DM_ADVANCED | (input != nullptr ? DM_MODIFY : 0);
    return DocumentPropertiesW(window, printer, deviceName, output, input, mode) == IDOK ? 1 : 0;
}

// The printer's own sheet through the common property sheet library; a
// caller who may not administer the printer gets it without permission.
VEXL_API BOOL PrinterPropertiesW(HWND window, HANDLE printer)
{
    ConfigLibrary library(printer);
    auto sheets = library.Find<PropertySheetsFunction>("DrvDevicePropertySheets");
    if (sheets == nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::u16string name = PrinterNameOf(printer);
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    // DPS_NOPERMISSION is set when the printer cannot be reopened with full access.
    header.Flags = MayAdministerPrinter(printer) ? 0 : DPS_NOPERMISSION;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    // Only a sheet that failed to run is an error, reported as ERROR_NOT_SUPPORTED. OK and Cancel
    // both return TRUE.
    if (!RunCommonPropertySheet(window, sheets, reinterpret_cast<LPARAM>(&header))) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return TRUE;
}

namespace vexl::spooler {

std::vector<std::uint8_t> ConvertDevmode(const std::u16string& printerName, const DEVMODEW* in,
                                         const DEVMODEW& targetHeader)
{
    OpenedPrinter printer(printerName);
    if (printer.get() == nullptr || in == nullptr) return {};
    ConfigLibrary library(printer.get());
    auto convert = library.Find<ConvertDevModeFunction>("DrvConvertDevMode");
    if (convert == nullptr) return {};
    const std::size_t bytes = std::size_t(targetHeader.dmSize) + targetHeader.dmDriverExtra;
    // The buffer is at least sizeof(DEVMODEW), so copying the whole target header fits even when
    // the target's dmSize is smaller. The driver is told only dmSize plus dmDriverExtra, and the
    // result is trimmed back to that size. Any failure gives an empty vector.
    std::vector<std::uint8_t> out(std::max(bytes, sizeof(DEVMODEW)));
    std::memcpy(out.data(), &targetHeader, sizeof(DEVMODEW));
    LONG size = static_cast<LONG>(bytes);
    std::u16string name = printerName;
    if (!convert(name.data(), const_cast<DEVMODEW*>(in), reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT))
        return {};
    out.resize(bytes);
    return out;
}

BOOL CheckJob(HANDLE printer, DEVMODEW* job, std::u16string* error)
{
    ConfigLibrary library(printer);
    auto check = library.Find<QueryPrintFunction>("DevQueryPrintEx");
    if (check == nullptr) return TRUE;  // a driver without the check accepts every job
    // The driver can write up to 256 characters of error text here.
    WCHAR text[256] = {};
    DEVQUERYPRINT_INFO info{};
    info.cbSize = sizeof info;
    info.Level = 1;
    info.hPrinter = printer;
    info.pDevMode = job;
    info.pszErrorStr = text;
    info.cchErrorStr = 256;
    const BOOL accepted = check(&info);
    // The last slot is forced to null in case the driver filled the buffer without a terminator.
    // The text is passed back whether the job is accepted or not.
    text[255] = 0;
    if (error != nullptr) *error = text;
    return accepted;
}

BOOL UpgradePrinterDriver(const std::u16string& printerName, const std::u16string& oldDriverDirectory)
{
    OpenedPrinter printer(printerName);
    if (printer.get() == nullptr) return FALSE;
    ConfigLibrary library(printer.get());
    auto upgrade = library.Find<UpgradePrinterFunction>("DrvUpgradePrinter");
    if (upgrade == nullptr) return FALSE;
    std::u16string name = printerName;
    std::u16string directory = oldDriverDirectory;
    // DRIVER_UPGRADE_INFO_1W takes non-const pointers, hence the copies. FALSE is returned when
    // the printer does not open or the export is missing; otherwise the driver's answer is
    // returned.
    DRIVER_UPGRADE_INFO_1W info{name.data(), directory.data()};
    return upgrade(1, reinterpret_cast<LPBYTE>(&info));
}

}  // namespace vexl::spooler
