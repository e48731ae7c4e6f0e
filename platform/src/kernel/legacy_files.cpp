// The old file calls over the kernel's files: an ANSI path is widened
// through the machine's code page and opened with CreateFileW, and the
// HFILE is the number of the kernel handle.
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/text.h"

#include <cstdint>
#include <vector>

namespace {

// Turns an HFILE back into the kernel handle it was made from, widening through intptr_t as _lopen
// narrowed it.
HANDLE HandleOf(HFILE file)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(file));
}

}  // namespace

HFILE _lopen(LPCSTR pathName, int readWrite)
{
    if (pathName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    // This first call only measures. Length -1 marks the string as zero-terminated, so the count
    // includes the terminator; a string the code page cannot convert stops here.
    const int chars = MultiByteToWideChar(CP_ACP, 0, pathName, -1, nullptr, 0);
    if (chars <= 0) return HFILE_ERROR;
    std::vector<WCHAR> path(static_cast<std::size_t>(chars), 0);
    if (MultiByteToWideChar(CP_ACP, 0, pathName, -1, path.data(), chars) <= 0) return HFILE_ERROR;
    DWORD access = GENERIC_READ;
    // Only the two lowest bits pick the access, other bits of readWrite are not looked at, and the
    // value 3 is refused.
    switch (readWrite & 0x3) {
    case OF_READ:
        break;
    case OF_WRITE:
        access = GENERIC_WRITE;
        break;
    case OF_READWRITE:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    // Other openers may always read and write, and the file must already exist.
    const HANDLE file = CreateFileW(path.data(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HFILE_ERROR;
    const auto number = reinterpret_cast<std::intptr_t>(file);
    // The handle has to be positive and fit in 32 bits to travel as an HFILE; one that does not is
    // closed rather than leaked.
    if (number <= 0 || number > INT32_MAX) {
        CloseHandle(file);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return HFILE_ERROR;
    }
    return static_cast<HFILE>(number);
}

UINT _lread(HFILE file, LPVOID buffer, UINT bytes)
{
    DWORD read = 0;
    // A failure answers HFILE_ERROR cast to UINT, not a byte count.
    if (file == HFILE_ERROR || !ReadFile(HandleOf(file), buffer, bytes, &read, nullptr))
        return static_cast<UINT>(HFILE_ERROR);
    return read;
}

LONG _llseek(HFILE file, LONG offset, int origin)
{
    if (file == HFILE_ERROR || origin < 0 || origin > 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    // No high word is passed, so offsets and positions stay within 32 bits.
    const DWORD at = SetFilePointer(HandleOf(file), offset, nullptr, static_cast<DWORD>(origin));
    if (at == INVALID_SET_FILE_POINTER) return HFILE_ERROR;
    return static_cast<LONG>(at);
}

HFILE _lclose(HFILE file)
{
    // Answers 0 when the handle closes, and HFILE_ERROR for a failed close or for HFILE_ERROR
    // itself.
    return file != HFILE_ERROR && CloseHandle(HandleOf(file)) ? 0 : HFILE_ERROR;
}
