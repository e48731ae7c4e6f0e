// The remote-management library. Its entries answer from the machine of the
// print server: the client printer's section of the scenario file
// C:\standin\QXBIDISS.ini names the server and its printer, and the client
// machine's network (<root>/network/<server>) names the server's machine.
//
//   [Client printer name]
//   ServerType=18            the answer of QXGetServerType (default 18)
//   Server=PRINTSRV          the print server's name in the network
//   ServerPrinter=Front desk the printer there (default: the client's name)
//   DevmodeSize=1000         the size QXDevmodeSize reports instead of the
//                            server DEVMODE's own
//   Fail<entry>=<code>       the entry answers the code, for instance
//                            FailQXGetDataFile=5 (QXGetServerType answers 0)
//
// A remote file the server does not keep reports size 0. Remote paths are
// the server's: "%SystemDrive%" is the drive of its Windows
// folder and "%SystemRoot%" that folder. Local paths are the client's and
// may use "%SystemDrive%" the same way. Every call appends a line to
// C:\standin\QXBIDISS.log.
#include "common/storage/server_library.h"
#include "platform/kernel.h"
#include "platform/machine.h"
#include "platform/printers.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "platform/files.h"
#include "scenario.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vexl::standin;
namespace fs = std::filesystem;

// The scenario file is read again on each QXGetServerType, using the section named after the
// client printer. The log gets one line from every entry once its result is known.
constexpr char16_t kScenarioFile[] = u"C:\\standin\\QXBIDISS.ini";
constexpr char16_t kLogFile[] = u"C:\\standin\\QXBIDISS.log";
// One fixed handle value stands for the only connection there is. QXPrintConfigConnectEx hands it
// out, and each entry that takes a connection answers kNotFound for any other value, so no state
// is kept per connection.
HANDLE const kConnection = reinterpret_cast<HANDLE>(0x91);
// Answered when the client's section names no server or the network folder holds no entry for it.
constexpr DWORD kNoServer = 53;  // ERROR_BAD_NETPATH
constexpr DWORD kNotFound = 2;
constexpr DWORD kPathNotFound = 3;
// Answered when sizes disagree: by QXGetDataFile when the remote file's length differs from the
// size asked, and by QXDevmode when the server DEVMODE's length differs.
constexpr DWORD kBadLength = 24;

// The client printer of the operation, set by QXGetServerType.
std::string g_client;
// Both are replaced on each QXGetServerType. Before the first call the section is empty, so no
// entry fails by scenario and each server lookup answers kNoServer.
Section g_section;

void Log(const std::string& line)
{
    AppendLog(kLogFile, line);
}

std::string Text(const char* text)
{
    // A null pointer becomes "(null)", because building a std::string from null is undefined.
    return text ? std::string(text) : std::string("(null)");
}

// The code a test makes the entry answer; 0 when it works.
DWORD Failure(const char* entry)
{
    // The key is "Fail" plus the entry's name. For example, FailQXGetDataFile=5 makes that entry
    // answer 5 without touching the server, and an absent key gives 0.
    return static_cast<DWORD>(ScenarioNumber(g_section, std::string("Fail") + entry, 0));
}

std::string ServerPrinterName()
{
    // Keys are looked up in lower case. Without ServerPrinter the client's own name is used on the
    // server: a client "Front desk" looks for "Front desk" there.
    const auto it = g_section.find("serverprinter");
    return it != g_section.end() ? it->second : g_client;
}

// The server's machine root and the printer there.
struct ServerPrinter {
    fs::path root;
    std::u16string printer;
};

std::optional<ServerPrinter> FindServer()
{
    const auto server = g_section.find("server");
    if (server == g_section.end() || server->second.empty()) return std::nullopt;
    // The network entry is a file under the client machine's root, named after the server. Its
    // first line is the server machine's root, and an empty first line counts as no server.
    std::ifstream entry(vexl::machine::Root() / "network" / server->second);
    std::string root;
    if (!entry || !std::getline(entry, root) || root.empty()) return std::nullopt;
    return ServerPrinter{fs::path(root), ToUtf16(ServerPrinterName())};
}

// Runs work on the server's machine and comes home again.
template <typename Work> DWORD OnServer(Work work)
{
    // Without a server the work never runs and the answer is kNoServer.
    const std::optional<ServerPrinter> server = FindServer();
    if (!server) return kNoServer;
    const fs::path home = vexl::machine::Root();
    // Switching the machine makes every platform call inside the work resolve on the server:
    // printers, the Windows folder and HostPath. Coming home afterwards keeps the caller's later
    // paths on the client.
    vexl::machine::Use(server->root);
    const DWORD result = work(*server);
    vexl::machine::Use(home);
    return result;
}

// The machine's own form of a path with %SystemDrive% or %SystemRoot%.
std::u16string Expand(const std::string& path)
{
    WCHAR windows[MAX_PATH] = {};
    // This is the Windows folder of the machine in use, so inside OnServer it is the server's.
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::u16string root = windows;
    std::u16string text = ToUtf16(path);
    // A macro is matched only at the very start, and without regard to case. With a Windows folder
    // of C:\Windows, "%systemroot%\inf\a.ini" becomes "C:\Windows\inf\a.ini" and "%SystemDrive%\x"
    // becomes "C:\x". A macro anywhere else stays as written.
    const auto replace = [&](std::u16string_view macro, const std::u16string& value) {
        const std::string lower = Lower(path.substr(0, macro.size()));
        if (lower == Lower(ToUtf8(macro))) text = value + text.substr(macro.size());
    };
    replace(u"%SystemDrive%", root.substr(0, 2));
    replace(u"%SystemRoot%", root);
    return text;
}

fs::path HostFileOf(const char* path)
{
    // A null path gives an empty host path. QXGetDataFile answers kPathNotFound for it, and the
    // readers open nothing.
    return path ? vexl::machine::HostPath(Expand(path)) : fs::path();
}

std::vector<BYTE> ServerDevmode(const std::u16string& printer)
{
    HANDLE handle = nullptr;
    std::u16string name = printer;
    // A printer that cannot be opened yields an empty DEVMODE, which the callers answer as
    // kNotFound.
    if (!OpenPrinterW(name.data(), &handle, nullptr)) return {};
    DWORD needed = 0;
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    // The first call only asks for the size. The block has at least one byte so that data() stays
    // valid when the size is 0.
    std::vector<BYTE> block(needed ? needed : 1);
    std::vector<BYTE> devmode;
    if (GetPrinterW(handle, 2, block.data(), needed, &needed)) {
        if (const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pDevMode) {
            const auto* bytes = reinterpret_cast<const BYTE*>(dm);
            // The copy takes the public part plus the driver part, sized by the DEVMODE's own
            // fields, so it outlives the handle closed below.
            devmode.assign(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
        }
    }
    ClosePrinter(handle);
    return devmode;
}

// A printer-data value of the server's printer: its size, and its bytes
// when a buffer is given.
DWORD ServerPrinterData(const char* valueName, DWORD* size, BYTE* buffer, DWORD bufferSize)
{
    // The printer is opened on the server machine. The value is found by its name alone; the
    // entries' key argument plays no part here.
    return OnServer([&](const ServerPrinter& server) -> DWORD {
        HANDLE handle = nullptr;
        std::u16string name = server.printer;
        if (!OpenPrinterW(name.data(), &handle, nullptr)) return kNotFound;
        std::u16string value = ToUtf16(Text(valueName));
        DWORD type = 0, needed = 0;
        DWORD result = GetPrinterDataW(handle, value.data(), &type, buffer, buffer ? bufferSize : 0, &needed);
        // ERROR_MORE_DATA is the expected answer when only the size is asked, so it counts as
        // success. The needed size is reported either way.
        if (!buffer && result == ERROR_MORE_DATA) result = 0;
        if (size) *size = needed;
        ClosePrinter(handle);
        return result;
    });
}

}  // namespace

#define QX_EXPORT extern "C" __attribute__((visibility("default")))

QX_EXPORT DWORD VEXL_CALL QXGetServerType(const WCHAR* printerName, DWORD serverPrinterBytes, DWORD serverInfoBytes,
                                          WCHAR* serverPrinter, BYTE* serverInfo)
{
    // This must come before the other entries, since it sets the client and the section they all
    // read.
    g_client = ToUtf8(printerName);
    g_section = ReadScenarioSection(kScenarioFile, g_client);
    // A scenario failure makes the kind 0 rather than the failure code.
    DWORD kind = Failure("QXGetServerType") ? 0 : static_cast<DWORD>(ScenarioNumber(g_section, "ServerType", 18));
    const std::u16string server = ToUtf16(ServerPrinterName());
    if (serverPrinter && serverPrinterBytes >= 2) {
        // Characters are truncated to leave room for the terminator. With serverPrinterBytes of
        // 10, four characters fit: "Front desk" arrives as "Fron".
        const std::size_t chars = std::min<std::size_t>(server.size(), serverPrinterBytes / 2 - 1);
        std::copy_n(server.c_str(), chars, serverPrinter);
        serverPrinter[chars] = 0;
    }
    if (serverInfo && serverInfoBytes > 0) {
        // The buffer is zero-filled and at most serverInfoBytes - 1 bytes are copied, so the text
        // always ends in a zero.
        std::memset(serverInfo, 0, serverInfoBytes);
        const std::string info = "server " + ServerPrinterName();
        std::memcpy(serverInfo, info.data(), std::min<std::size_t>(info.size(), serverInfoBytes - 1));
    }
    Log("QXGetServerType " + g_client + " -> " + std::to_string(kind));
    return kind;
}

QX_EXPORT DWORD VEXL_CALL QXSaveInformationClear(const WCHAR* printerName, BYTE kind)
{
    // This only logs and answers the scenario's code; nothing else changes. QXSetDevmode and
    // QXSaveDevmodeClear behave the same way.
    const DWORD result = Failure("QXSaveInformationClear");
    Log("QXSaveInformationClear " + ToUtf8(printerName) + " " + std::to_string(kind) + " -> " +
        std::to_string(result));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXPrintConfigConnectEx(BYTE kind, HANDLE* connection, BYTE* connectionInfo,
                                                 const BYTE* serverInfo, DWORD* reserved)
{
    DWORD result = Failure("QXPrintConfigConnectEx");
    // A scenario failure takes precedence over a missing server.
    if (result == 0 && !FindServer()) result = kNoServer;
    if (connection) *connection = result == 0 ? kConnection : nullptr;
    if (connectionInfo) {
        // The buffer is taken to hold kConnectionInfoBytes. The text is copied without its
        // terminator, over the zero fill.
        std::memset(connectionInfo, 0, vexl::kConnectionInfoBytes);
        if (result == 0) std::memcpy(connectionInfo, "connected", 9);
    }
    if (reserved) *reserved = 0;
    // serverInfo is read as zero-ended text, as QXGetServerType writes it.
    Log("QXPrintConfigConnectEx " + std::to_string(kind) + " " +
        std::string(serverInfo ? reinterpret_cast<const char*>(serverInfo) : "(null)") + " -> " +
        std::to_string(result));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXPrintConfigConnect(BYTE kind, HANDLE* connection, BYTE* connectionInfo)
{
    // The plain form passes no server info and no reserved slot.
    return QXPrintConfigConnectEx(kind, connection, connectionInfo, nullptr, nullptr);
}

QX_EXPORT DWORD VEXL_CALL QXClientOSType(HANDLE connection, BYTE kind, OSVERSIONINFOW* clientOs)
{
    DWORD result = Failure("QXClientOSType");
    // No OnServer is used here, so the version filled in is the client machine's.
    if (result == 0 && (connection != kConnection || clientOs == nullptr)) result = kNotFound;
    if (result == 0) {
        clientOs->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        // GetVersionExW needs the size field set before the call.
        GetVersionExW(clientOs);
    }
    Log("QXClientOSType " + std::to_string(kind) + " -> " + std::to_string(result));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXPrintConfigDisConnect(HANDLE connection, BYTE* connectionInfo, BYTE kind)
{
    DWORD result = Failure("QXPrintConfigDisConnect");
    if (result == 0 && (connection != kConnection || connectionInfo == nullptr)) result = kNotFound;
    Log("QXPrintConfigDisConnect " + std::to_string(kind) + " -> " + std::to_string(result));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXRegFileGetSize(HANDLE connection, BYTE kind, const char* remotePath, DWORD mode,
                                           const char* serverPrinter, DWORD* size)
{
    DWORD result = Failure("QXRegFileGetSize");
    // Zeroing first means every failing path reports size 0.
    if (size) *size = 0;
    if (result == 0) {
        result = OnServer([&](const ServerPrinter&) -> DWORD {
            std::error_code error;
            const fs::path file = HostFileOf(remotePath);
            // The connection is checked inside the work, so a missing server answers kNoServer
            // before a wrong handle would answer kNotFound.
            if (connection != kConnection) return kNotFound;
            // A file the server does not keep has size 0.
            if (size && fs::is_regular_file(file, error)) *size = static_cast<DWORD>(fs::file_size(file, error));
            return 0;
        });
    }
    Log("QXRegFileGetSize " + std::to_string(kind) + " " + Text(remotePath) + " " + std::to_string(mode) + " " +
        Text(serverPrinter) + " -> " + std::to_string(result) + " size=" + std::to_string(size ? *size : 0));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXRegFileGetData(HANDLE connection, BYTE kind, const char* remotePath, BYTE* buffer,
                                           DWORD size)
{
    DWORD result = Failure("QXRegFileGetData");
    if (result == 0) {
        result = OnServer([&](const ServerPrinter&) -> DWORD {
            // At most size bytes are read. A shorter file fills only part of the buffer and still
            // answers 0.
            std::ifstream in(HostFileOf(remotePath), std::ios::binary);
            if (connection != kConnection || !in || buffer == nullptr) return kNotFound;
            in.read(reinterpret_cast<char*>(buffer), size);
            return 0;
        });
    }
    Log("QXRegFileGetData " + std::to_string(kind) + " " + Text(remotePath) + " -> " + std::to_string(result));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXGetDataFile(HANDLE connection, BYTE kind, const char* remotePath, const char* localPath,
                                        DWORD, DWORD, DWORD size)
{
    DWORD result = Failure("QXGetDataFile");
    std::string bytes;
    if (result == 0) {
        result = OnServer([&](const ServerPrinter&) -> DWORD {
            std::ifstream in(HostFileOf(remotePath), std::ios::binary);
            if (connection != kConnection || !in) return kNotFound;
            // The whole remote file is read while the server machine is in use.
            bytes.assign(std::istreambuf_iterator<char>(in), {});
            return 0;
        });
    }
    // The size must equal the remote file's length exactly. For example, size 1000 against a
    // 998-byte file answers kBadLength, and no local file is written.
    if (result == 0 && bytes.size() != size) result = kBadLength;
    if (result == 0) {
        // The local path is expanded after OnServer has come home, so it resolves on the client
        // machine, while the remote path above resolved on the server.
        const fs::path local = HostFileOf(localPath);
        std::error_code error;
        if (local.empty() || !fs::is_directory(local.parent_path(), error)) {
            result = kPathNotFound;
        } else {
            // An existing local file is replaced entirely.
            std::ofstream(local, std::ios::binary | std::ios::trunc) << bytes;
        }
    }
    Log("QXGetDataFile " + std::to_string(kind) + " " + Text(remotePath) + " " + Text(localPath) + " " +
        std::to_string(size) + " -> " + std::to_string(result));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXGetPrinterDataSize(HANDLE connection, BYTE kind, const WCHAR* serverPrinter,
                                               const char* key, const char* valueName, DWORD* size)
{
    DWORD result = Failure("QXGetPrinterDataSize");
    // This is a size query: no buffer is passed, so the value's length comes back in size.
    if (result == 0) result = connection == kConnection ? ServerPrinterData(valueName, size, nullptr, 0) : kNotFound;
    Log("QXGetPrinterDataSize " + std::to_string(kind) + " " + ToUtf8(serverPrinter) + " " + Text(key) + " " +
        Text(valueName) + " -> " + std::to_string(result));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXGetPrinterData(HANDLE connection, BYTE kind, const WCHAR* serverPrinter, const char* key,
                                           const char* valueName, DWORD size, BYTE* buffer)
{
    DWORD result = Failure("QXGetPrinterData");
    DWORD needed = 0;
    // The needed size is dropped; the caller gets the value's bytes in its buffer of the given
    // size.
    if (result == 0) result = connection == kConnection ? ServerPrinterData(valueName, &needed, buffer, size) : kNotFound;
    Log("QXGetPrinterData " + std::to_string(kind) + " " + ToUtf8(serverPrinter) + " " + Text(key) + " " +
        Text(valueName) + " -> " + std::to_string(result));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXDevmodeSize(HANDLE connection, BYTE kind, const char* serverPrinter, DWORD* size)
{
    DWORD result = Failure("QXDevmodeSize");
    if (size) *size = 0;
    if (result == 0) {
        result = OnServer([&](const ServerPrinter& server) -> DWORD {
            const std::vector<BYTE> devmode = ServerDevmode(server.printer);
            if (connection != kConnection || devmode.empty()) return kNotFound;
            // A DevmodeSize in the scenario replaces the reported size. QXDevmode compares against
            // the real length, so a following QXDevmode with the overridden size answers
            // kBadLength.
            if (size) *size = static_cast<DWORD>(ScenarioNumber(g_section, "DevmodeSize", static_cast<long>(devmode.size())));
            return 0;
        });
    }
    Log("QXDevmodeSize " + std::to_string(kind) + " " + Text(serverPrinter) + " -> " + std::to_string(result) +
        " size=" + std::to_string(size ? *size : 0));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXDevmode(HANDLE connection, BYTE kind, const char* serverPrinter, DWORD size, BYTE* devmode)
{
    DWORD result = Failure("QXDevmode");
    if (result == 0) {
        result = OnServer([&](const ServerPrinter& server) -> DWORD {
            const std::vector<BYTE> bytes = ServerDevmode(server.printer);
            if (connection != kConnection || bytes.empty() || devmode == nullptr) return kNotFound;
            // The caller's size must match the server DEVMODE exactly; a larger buffer is refused
            // too.
            if (bytes.size() != size) return kBadLength;
            std::memcpy(devmode, bytes.data(), size);
            return 0;
        });
    }
    Log("QXDevmode " + std::to_string(kind) + " " + Text(serverPrinter) + " " + std::to_string(size) + " -> " +
        std::to_string(result));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXSetDevmode(BYTE kind, const WCHAR* printerName, const WCHAR* libraryPath,
                                       const char* entryName, DWORD, DWORD)
{
    // This has no effect beyond the log and the scenario's code.
    const DWORD result = Failure("QXSetDevmode");
    Log("QXSetDevmode " + std::to_string(kind) + " " + ToUtf8(printerName) + " " + ToUtf8(libraryPath) + " " +
        Text(entryName) + " -> " + std::to_string(result));
    return result;
}

QX_EXPORT DWORD VEXL_CALL QXSaveDevmodeClear(const WCHAR* printerName, BYTE kind)
{
    const DWORD result = Failure("QXSaveDevmodeClear");
    Log("QXSaveDevmodeClear " + ToUtf8(printerName) + " " + std::to_string(kind) + " -> " + std::to_string(result));
    return result;
}
