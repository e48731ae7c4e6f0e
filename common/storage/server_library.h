// The remote-management library "QXBIDISS.dll" through which a printer of a
// terminal server takes the configuration of its print server's printer:
// fifteen entries found by name, shared by the driver and the library. Every
// entry answers 0 for success, except QXGetServerType, which answers the
// kind of server (17 or 18 serve a configuration; 19 is a server that keeps
// none). Paths and the server printer's name travel as 8-bit ANSI text
// where the entry takes char; printer-data entries are those of the load
// pass.
#pragma once

// The calling convention of the entries is that of the status library's.
#include "common/storage/bidi_library.h"
#include "platform/types.h"

#include <cstdint>

struct OSVERSIONINFOW;

namespace vexl {

inline constexpr BYTE kServerKindConfig = 17;
inline constexpr BYTE kServerKindConfigAndDevmode = 18;
inline constexpr BYTE kServerKindNone = 19;

// The printer-data entries: 0 on success.
using ServerDataSizeEntry = DWORD (*)(HANDLE connection, BYTE serverKind, const WCHAR* serverPrinter, const char* key,
                                      const char* valueName, DWORD* size);
using ServerDataReadEntry = DWORD (*)(HANDLE connection, BYTE serverKind, const WCHAR* serverPrinter, const char* key,
                                      const char* valueName, DWORD size, BYTE* buffer);

// Sizes of the blocks the entries fill.
inline constexpr DWORD kServerPrinterChars = 260;
inline constexpr DWORD kServerInfoBytes = 512;
inline constexpr DWORD kConnectionInfoBytes = 514;

using QXRegFileGetSizeEntry = DWORD(VEXL_CALL*)(HANDLE connection, BYTE kind, const char* remotePath, DWORD mode,
                                                const char* serverPrinter, DWORD* size);
using QXRegFileGetDataEntry = DWORD(VEXL_CALL*)(HANDLE connection, BYTE kind, const char* remotePath, BYTE* buffer,
                                                DWORD size);
using QXDevmodeEntry = DWORD(VEXL_CALL*)(HANDLE connection, BYTE kind, const char* serverPrinter, DWORD size,
                                         BYTE* devmode);
using QXDevmodeSizeEntry = DWORD(VEXL_CALL*)(HANDLE connection, BYTE kind, const char* serverPrinter, DWORD* size);
using QXSetDevmodeEntry = DWORD(VEXL_CALL*)(BYTE kind, const WCHAR* printerName, const WCHAR* libraryPath,
                                            const char* entryName, DWORD reserved1, DWORD reserved2);
using QXSaveDevmodeClearEntry = DWORD(VEXL_CALL*)(const WCHAR* printerName, BYTE kind);
using QXGetDataFileEntry = DWORD(VEXL_CALL*)(HANDLE connection, BYTE kind, const char* remotePath,
                                             const char* localPath, DWORD reserved1, DWORD reserved2, DWORD size);
using QXPrintConfigDisConnectEntry = DWORD(VEXL_CALL*)(HANDLE connection, BYTE* connectionInfo, BYTE kind);
using QXPrintConfigConnectEntry = DWORD(VEXL_CALL*)(BYTE kind, HANDLE* connection, BYTE* connectionInfo);
using QXPrintConfigConnectExEntry = DWORD(VEXL_CALL*)(BYTE kind, HANDLE* connection, BYTE* connectionInfo,
                                                      const BYTE* serverInfo, DWORD* reserved);
using QXSaveInformationClearEntry = DWORD(VEXL_CALL*)(const WCHAR* printerName, BYTE kind);
using QXClientOSTypeEntry = DWORD(VEXL_CALL*)(HANDLE connection, BYTE kind, OSVERSIONINFOW* clientOs);
// Answers the kind; fills the server printer's name (serverPrinterChars
// characters) and the server information (serverInfoBytes).
using QXGetServerTypeEntry = DWORD(VEXL_CALL*)(const WCHAR* printerName, DWORD serverPrinterBytes,
                                               DWORD serverInfoBytes, WCHAR* serverPrinter, BYTE* serverInfo);

// The entries in the order the driver resolves them.
inline constexpr const char* kServerLibraryEntryNames[] = {
    "QXRegFileGetSize",     "QXRegFileGetData",        "QXGetPrinterData",         "QXGetPrinterDataSize",
    "QXDevmode",            "QXDevmodeSize",           "QXSetDevmode",             "QXSaveDevmodeClear",
    "QXGetDataFile",        "QXPrintConfigDisConnect", "QXPrintConfigConnect",     "QXPrintConfigConnectEx",
    "QXSaveInformationClear", "QXClientOSType",        "QXGetServerType",
};
inline constexpr int kServerLibraryEntryCount = 15;
static_assert(sizeof(kServerLibraryEntryNames) / sizeof(kServerLibraryEntryNames[0]) == kServerLibraryEntryCount);

}  // namespace vexl
