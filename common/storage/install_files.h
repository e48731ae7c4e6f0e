// Files the driver installs: the path macros of install lists expanded, a
// driver file copied to its place when missing or older, and small file
// operations with checked reads and writes.
#pragma once

#include "platform/win32.h"

#include <cstdint>

namespace vexl {

struct DriverContext;

// ---- macros -------------------------------------------------------------------------
BOOL ExpandInstallPath(WCHAR* path, int size, std::uint16_t mode, DriverContext* context);
BOOL ExpandAndCheckInstallPath(WCHAR* path, int size, DriverContext* context);
BOOL ExpandSystemRootPath(WCHAR* path, int size, DriverContext* context);

// ---- files ----------------------------------------------------------------------------------
BOOL FileExists(const WCHAR* path);
BOOL ForceDeleteFile(const WCHAR* path);
BOOL CopyFileNormal(const WCHAR* from, const WCHAR* to, BOOL failIfExists);
inline constexpr int kFileTimesEqual = 0;
inline constexpr int kFileTimeNotLater = 1;
BOOL CompareFileTimes(const WCHAR* first, const WCHAR* second, int mode);
int ReadFileChecked(HANDLE file, void* buffer, DWORD count);
int WriteFileChecked(HANDLE file, const void* buffer, DWORD count);
inline constexpr std::uint16_t kInstallCopyWhenMissing = 1;
BOOL InstallDriverFileEx(const WCHAR* target, const WCHAR* sourceName, std::uint16_t mode, DriverContext* context,
                         int timeMode);
BOOL InstallDriverFile(const WCHAR* target, const WCHAR* sourceName, std::uint16_t mode, DriverContext* context);
BOOL CopyDriverFileToSystemDir(const WCHAR* name, const WCHAR* sourceName, std::uint16_t mode, DriverContext* context);

}  // namespace vexl
