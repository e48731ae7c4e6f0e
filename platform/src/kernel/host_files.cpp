// The host file behind a Windows path, Windows errors for host failures, the
// read-only attribute kept in the host mode bits, and FILETIME conversions
// (files_host.h).
#include "kernel/files_host.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/machine.h"

#include "kernel/unicode.h"

#include <cerrno>
#include <cstdint>

namespace vexl::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;  // 1970-01-01 in 100 ns since 1601
constexpr std::int64_t kTicksPerSecond = 10'000'000;

bool FolderExists(const fs::path& folder)
{
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// errno to Windows error, for the errors that do not depend on the path.
struct ErrnoMapping {
    int error;
    DWORD windowsError;
};

constexpr ErrnoMapping kErrnoMappings[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EEXIST, ERROR_FILE_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EBADF, ERROR_INVALID_HANDLE},
    {EINVAL, ERROR_INVALID_PARAMETER},
};

}  // namespace

fs::path HostFile(const WCHAR* windowsPath)
{
    if (!windowsPath || !*windowsPath) return {};
    return machine::HostPath(View(windowsPath));
}

DWORD ErrorFromErrno(int error)
{
    for (const ErrnoMapping& mapping : kErrnoMappings) {
        if (mapping.error == error) return mapping.windowsError;
    }
    return ERROR_GEN_FAILURE;
}

DWORD ErrorFromErrno(int error, const fs::path& path)
{
    if (error == ENOENT && !FolderExists(path.parent_path())) return ERROR_PATH_NOT_FOUND;
    return ErrorFromErrno(error);
}

bool IsReadOnlyFile(const fs::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) && IsReadOnlyMode(status.st_mode);
}

DWORD AttributesFromStat(const struct stat& status)
{
    if (S_ISDIR(status.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return FILE_ATTRIBUTE_ARCHIVE | (IsReadOnlyMode(status.st_mode) ? FILE_ATTRIBUTE_READONLY : 0);
}

FILETIME FileTimeFromTimespec(const struct timespec& time)
{
    const std::int64_t ticks = std::int64_t(time.tv_sec) * kTicksPerSecond + time.tv_nsec / 100;
    const std::uint64_t value = kUnixEpochAsFileTime + static_cast<std::uint64_t>(ticks);
    return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

struct timespec TimespecFromFileTime(const FILETIME& time)
{
    const std::uint64_t value = (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const std::int64_t ticks = static_cast<std::int64_t>(value - kUnixEpochAsFileTime);
    std::int64_t seconds = ticks / kTicksPerSecond;
    std::int64_t rest = ticks % kTicksPerSecond;
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    struct timespec result {};
    result.tv_sec = static_cast<time_t>(seconds);
    result.tv_nsec = static_cast<long>(rest * 100);
    return result;
}

}  // namespace vexl::platform
