// The names of settings files: a file's per-user copy, its copy in the
// driver directory, the quality-list file beside a settings file, and the
// settings-file extensions.
#pragma once

#include "platform/win32.h"

#include <cstdint>

namespace vexl {

struct DriverContext;

// ---- settings-file names ---------------------------------------------------------------
BOOL BuildUserCopyPathEx(WCHAR* out, const WCHAR* path, int size, DriverContext* context);
BOOL BuildUserCopyPath(WCHAR* out, const WCHAR* path, int size, DriverContext* context);
BOOL BuildDriverRsqPath(WCHAR* out, const WCHAR* path, int size, DriverContext* context);
inline constexpr std::uint32_t kSettingsNameRsd = 0x4;
inline constexpr std::uint32_t kSettingsNameRsq = 0x10;
BOOL BuildDriverDirSettingsName(WCHAR* out, const WCHAR* path, std::uint32_t flags, DriverContext* context);
// out holds MAX_PATH characters.
BOOL ReplaceExtension(WCHAR* out, const WCHAR* path, const WCHAR* extension);
BOOL ReplaceExtensionRsd(WCHAR* out, const WCHAR* path, int size);
BOOL ReplaceExtensionRsq(WCHAR* out, const WCHAR* path, int size);

}  // namespace vexl
