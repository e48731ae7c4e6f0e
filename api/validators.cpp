/*
 * Checks ANSI path and file-name text against a fixed set of forbidden characters, finds a path's
 * base name and extension, and probes whether an output path can be written. Every text walk steps
 * over a double-byte character as a whole, so a trail byte that happens to equal a backslash, dot
 * or separator is never taken for one. The probes widen the path and take its full form. When the
 * file is missing, they create it, and at most one missing folder level, only for the trial, and
 * remove what they made.
 */
#include "api/validators.h"

#include "common/core/textconv.h"
#include "common/storage/directories.h"
#include "common/storage/install_files.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/win32.h"

#include <cstring>

namespace vexl::api {

namespace {

// A lead byte of a double-byte character takes the byte after it along,
// unless that byte is the terminator.
const char* NextChar(const char* p)
{
    // A lead byte just before the terminator moves only one byte, so the caller's loop stops on
    // the terminator and never reads past it.
    if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') return p + 2;
    return p + 1;
}

bool IsForbiddenChar(char c, BOOL allowBackslash)
{
    // The backslash is allowed only for whole paths. Callers never pass the terminator, which
    // strchr would report as found.
    if (c == '\\') return !allowBackslash;
    return std::strchr("/:;,*?\"<>|", c) != nullptr;
}

// The last single-byte occurrence of c in the text, or NULL.
const char* FindLastAnsiChar(const char* text, char c)
{
    const char* found = nullptr;
    for (const char* p = text; *p != '\0'; p = NextChar(p)) {
        // p always sits at the start of a character, so only single-byte characters can match.
        // Example: in "a\\b\\c", found ends on the second backslash.
        if (*p == c && !(IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0')) found = p;
    }
    return found;
}

bool EqualsNoCase(const char* text, std::int32_t length, const char* lower)
{
    // lower must already be lower case. Example: "RPO" with length 3 matches "rpo".
    if (static_cast<std::size_t>(length) != std::strlen(lower)) return false;
    for (std::int32_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The directory part of a UTF-16 path (without the separator), empty when
// the path has none.
std::size_t DirectoryPartLength(const WCHAR* path)
{
    // The result is the index of the last separator, which is also the length of the folder part.
    // For "C:\\x\\f" that is 4, giving "C:\\x". A separator at index 0 also gives 0, so "\\f"
    // counts as having no folder.
    std::size_t last = 0;
    bool found = false;
    for (std::size_t i = 0; path[i] != 0; ++i) {
        if (path[i] == u'\\' || path[i] == u'/') {
            last = i;
            found = true;
        }
    }
    return found ? last : 0;
}

// Creates the file and deletes it again; when its folder is missing, creates
// one folder level for the trial and removes it afterwards. afterCreate runs
// while the trial file exists.
template <typename AfterCreate> bool ProbeByCreating(const WCHAR* path, AfterCreate afterCreate)
{
    // CREATE_ALWAYS would empty an existing file, but both callers reach this only when the file
    // is not there.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        // afterCreate runs after the handle is closed and before the file is deleted.
        const bool ok = afterCreate();
        DeleteFileW(path);
        return ok;
    }
    const DWORD error = GetLastError();
    // Any other error, such as denied access, ends the probe without a retry.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    const std::size_t folderLength = DirectoryPartLength(path);
    if (folderLength == 0) return false;
    // The zeroed buffer terminates the copied prefix. The callers have already checked that the
    // full path is shorter than kProbePathCapacity.
    WCHAR folder[kProbePathCapacity + 1] = {};
    std::memcpy(folder, path, folderLength * sizeof(WCHAR));
    // Only the last folder level is made. If its parent is missing as well, this fails and the
    // probe fails.
    if (!CreateDirectoryW(folder, nullptr)) return false;
    file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = false;
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        ok = afterCreate();
        DeleteFileW(path);
    }
    RemoveDirectoryW(folder);
    return ok;
}

}  // namespace

BOOL IsAsciiAlphanumeric(const char* text)
{
    // An empty string passes, and only null fails before the loop.
    if (text == nullptr) return FALSE;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!ok) return FALSE;
    }
    return TRUE;
}

BOOL HasNoForbiddenChars(const char* text, BOOL allowBackslash)
{
    if (text == nullptr) return FALSE;
    for (const char* p = text; *p != '\0';) {
        if (IsDBCSLeadByte(static_cast<BYTE>(*p))) {
            p = NextChar(p);
            continue;
        }
        if (IsForbiddenChar(*p, allowBackslash)) return FALSE;
        ++p;
    }
    return TRUE;
}

BOOL IsValidFileNameText(const char* text)
{
    return HasNoForbiddenChars(text, FALSE);
}

BOOL IsValidPathText(const char* text)
{
    if (text == nullptr) return FALSE;
    // A leading "X:" is skipped so that the drive's colon is not refused. A colon anywhere else
    // still fails. The first check keeps text[1] from being read past the terminator.
    if (text[0] != '\0' && text[1] == ':') text += 2;
    return HasNoForbiddenChars(text, TRUE);
}

const char* FindBaseNameAnsi(const char* path)
{
    if (path == nullptr) return nullptr;
    // Only the backslash divides the path here, so "a/b" has the whole text as its base name.
    const char* slash = FindLastAnsiChar(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

const char* FindExtensionAnsi(const char* path, std::int32_t* outLength)
{
    if (outLength != nullptr) *outLength = 0;
    if (path == nullptr) return nullptr;
    const char* base = FindBaseNameAnsi(path);
    // With no backslash, an empty base or no dot, the path itself is returned with length 0.
    // Example: "d\\f.rpo" gives "rpo" and 3, but a bare "f.rpo" gives length 0.
    if (base == path || *base == '\0') return path;
    const char* dot = FindLastAnsiChar(base, '.');
    if (dot == nullptr) return path;
    if (outLength != nullptr) *outLength = static_cast<std::int32_t>(std::strlen(dot + 1));
    return dot + 1;
}

BOOL IsOverlayFilePath(const char* path)
{
    if (!IsValidPathText(path)) return FALSE;
    const char* base = FindBaseNameAnsi(path);
    // The path must contain a backslash, so a bare file name is never an overlay path.
    if (base == path || !IsValidFileNameText(base)) return FALSE;
    std::int32_t length = 0;
    const char* extension = FindExtensionAnsi(path, &length);
    return EqualsNoCase(extension, length, "rpo") ? TRUE : FALSE;
}

BOOL ContainsAnsiChar(const char* text, char c)
{
    if (text == nullptr) return FALSE;
    for (const char* p = text; *p != '\0';) {
        if (IsDBCSLeadByte(static_cast<BYTE>(*p))) {
            p = NextChar(p);
            continue;
        }
        if (*p == c) return TRUE;
        ++p;
    }
    return FALSE;
}

// Both probes work on the full form of the path, so that a relative path is
// tried where it would be written: in the current folder.
BOOL ProbeOutputPath(const char* path, char* fullPath)
{
    if (path == nullptr || *path == '\0') return FALSE;
    WCHAR wide[kProbePathCapacity] = {};
    AnsiToWide(wide, path, kProbePathCapacity);
    WCHAR full[kProbePathCapacity] = {};
    const DWORD length = GetFullPathNameW(wide, kProbePathCapacity, full, nullptr);
    // A result at or above the capacity is the size the full path would need, so the path did not
    // fit.
    if (length == 0 || length >= kProbePathCapacity) return FALSE;
    // An existing file passes without being touched. Otherwise the trial only has to create and
    // delete it.
    if (!FileExists(full) && !ProbeByCreating(full, [] { return true; })) return FALSE;
    // fullPath must hold kProbePathCapacity bytes.
    if (fullPath != nullptr) WideToAnsi(fullPath, full, kProbePathCapacity);
    return TRUE;
}

BOOL ProbeOutputPathShort(const WCHAR* path, WCHAR* shortPath)
{
    if (path == nullptr || *path == 0 || shortPath == nullptr) return FALSE;
    WCHAR bounded[kProbePathCapacity] = {};
    // The path is cut to the capacity, terminator included.
    lstrcpynW(bounded, path, kProbePathCapacity);
    WCHAR full[kProbePathCapacity] = {};
    const DWORD fullLength = GetFullPathNameW(bounded, kProbePathCapacity, full, nullptr);
    if (fullLength == 0 || fullLength >= kProbePathCapacity) return FALSE;
    // GetShortPathNameW needs the file to exist, so when the file is missing it runs inside the
    // trial. shortPath then names a file that has already been deleted again.
    const auto takeShortPath = [&] {
        const DWORD got = GetShortPathNameW(full, shortPath, kProbePathCapacity);
        return got != 0 && got < kProbePathCapacity;
    };
    if (takeShortPath()) return TRUE;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return FALSE;
    return ProbeByCreating(full, takeShortPath) ? TRUE : FALSE;
}

}  // namespace vexl::api
