/*
 * Reads and writes the settings INI files in two ways. One goes through the Windows
 * private-profile calls, with each section name first copied into a fixed buffer and sanitised.
 * The other works in memory on a whole file read as 8-bit text: a caller finds a section, then
 * reads keys with a position cursor that wraps around once. Section text for a rewrite is built by
 * appending header and key lines to an IniSectionText, and RewriteIniSection hands it to
 * RewriteProfileSection, recording any failure on the context. The user-code part reads a
 * printer's user code from its own settings file, seeds keys that are missing, and copies the
 * result into the context's items.
 */
#include "common/storage/ini.h"

#include "common/core/context.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/osinfo.h"
#include "common/core/printer.h"
#include "common/core/store.h"
#include "common/core/textconv.h"
#include "common/storage/directories.h"
#include "common/storage/install_files.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace vexl {
namespace {

// With onlyLarge set, ReadWholeTextFile refuses any file shorter than this many bytes.
constexpr std::uint32_t kLargeFileBytes = 65536;
// An integer value is read into a buffer of this size, so at most ten characters of it are kept.
constexpr int kIntValueChars = 11;
constexpr int kUserCodeChars = 260;

// The section name, sanitised, in a zero-filled buffer of 261 characters.
struct SectionBuffer {
    // Zero-filled, so a null section still leaves an empty, terminated name for
    // SanitizeIniSection.
    WCHAR name[kIniSectionChars] = {};
    explicit SectionBuffer(const WCHAR* section)
    {
        // lstrcpynW truncates a longer name and always terminates it.
        if (section) lstrcpynW(name, section, kIniSectionChars);
        SanitizeIniSection(name);
    }
    // Gives back null when the caller passed null, so the profile API still sees a null section
    // and does not see an empty one.
    const WCHAR* get(const WCHAR* section) const { return section ? name : nullptr; }
};

// UTF-16 to 8-bit ANSI text of any length.
std::string ToAnsi(const WCHAR* text)
{
    // Null and empty text both give an empty string without calling the converter.
    if (text == nullptr || text[0] == 0) return {};
    // This first call only measures: the count includes the terminator, so "ab" gives 3.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // A result of 0 (failure) or 1 (terminator only) yields an empty string.
    if (bytes <= 1) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    // Drops the terminator the converter wrote, so "ab" ends as a 2-byte string.
    out.resize(static_cast<std::size_t>(bytes - 1));
    return out;
}

// Zero-fills the whole buffer, copies the default (truncated to size-1 characters), and returns
// its length; it returns 0 when there is no buffer.
int CopyDefault(const WCHAR* defaultText, WCHAR* out, int size)
{
    if (out == nullptr || size <= 0) return 0;
    std::memset(out, 0, static_cast<std::size_t>(size) * sizeof(WCHAR));
    if (defaultText) lstrcpynW(out, defaultText, size);
    return lstrlenW(out);
}

// Compares only the first name.size() bytes without regard to case. The byte after them is not
// checked, so callers test it themselves. A terminator in text ends the comparison as a mismatch,
// so the loop never reads past the end of text.
bool EqualNoCaseAt(const char* text, std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (text[i] == 0) return false;
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// The start of the line after the one at text (past its LF), or the end.
const char* NextLine(const char* text)
{
    while (*text && *text != '\n') ++text;
    // Only the LF is skipped; a CR stays at the end of the previous line, which header matching
    // ignores because it checks just the byte after the name.
    return *text ? text + 1 : text;
}

// Whether the line at cursor is "[name]".
bool IsSectionHeader(const char* line, std::string_view name)
{
    // The ']' must follow the name directly, so "[Printer A]" does not match "Printer". Leading
    // blanks are not skipped.
    return line[0] == '[' && EqualNoCaseAt(line + 1, name) && line[1 + name.size()] == ']';
}

// The 8-bit section name, at most 522 bytes.
std::string SectionBytes(const WCHAR* section)
{
    // The section is converted to the ANSI code page but not sanitised here.
    std::string bytes = ToAnsi(section);
    // A longer name is cut at kIniSectionBytes bytes.
    if (bytes.size() > static_cast<std::size_t>(kIniSectionBytes)) bytes.resize(kIniSectionBytes);
    return bytes;
}

}  // namespace

// ---- through the system ----------------------------------------------------------------------------

WCHAR* SanitizeIniSection(WCHAR* name)
{
    // The name is changed in place and returned; null is returned unchanged.
    if (name == nullptr) return name;
    const bool dbcs = IsWin9x();
    for (WCHAR* p = name; *p; ++p) {
        // A bracket would end or start a header early, so each one becomes a comma.
        if (*p == u'[' || *p == u']') {
            *p = u',';
        } else if (dbcs && IsDBCSLeadByte(static_cast<BYTE>(*p & 0xFF)) && p[1] != 0) {
            ++p;
        }
    }
    return name;
}

int ReadIniInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* file)
{
    // The buffer holds the sanitised copy for as long as the call needs it.
    const SectionBuffer buffer(section);
    return static_cast<int>(GetPrivateProfileIntW(buffer.get(section), key, defaultValue, file));
}

int ReadIniString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultText, WCHAR* out, int size,
                  const WCHAR* file)
{
    if (out == nullptr || size <= 0) return 0;
    const SectionBuffer buffer(section);
    return static_cast<int>(
        GetPrivateProfileStringW(buffer.get(section), key, defaultText, out, static_cast<DWORD>(size), file));
}

BOOL WriteIniString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file)
{
    const SectionBuffer buffer(section);
    const BOOL result = WritePrivateProfileStringW(buffer.get(section), key, value, file);
    // Calling with every argument null flushes the system's cached copy of the file. Its result is
    // ignored; only the write's result is returned.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
    return result;
}

// ---- in memory -------------------------------------------------------------------------------------------

char* ReadWholeTextFile(const WCHAR* path, BOOL onlyLarge)
{
    // Only paths with a drive letter (":" as the second character) are accepted, so UNC and
    // relative paths give null.
    if (path == nullptr || path[0] == 0 || path[1] != u':') return nullptr;
    // OPEN_ALWAYS creates a missing file, so a new path yields an empty file and, without
    // onlyLarge, a one-byte zeroed buffer.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    // Moving to the end returns the low 32 bits of the size, because no high-part pointer is
    // passed.
    const DWORD size = SetFilePointer(file, 0, nullptr, FILE_END);
    char* text = nullptr;
    if (size != INVALID_SET_FILE_POINTER && !(onlyLarge && size < kLargeFileBytes) && size < 0x7FFFFFFF &&
        SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0) {
        // One extra zeroed byte terminates the text, and the section and key scanners rely on that
        // terminator.
        text = static_cast<char*>(AllocZeroed(size + 1));
        DWORD read = 0;
        // A zero-length file skips the read. A short or failed read frees the buffer and returns
        // null.
        if (text && size > 0 && (!ReadFile(file, text, size, &read, nullptr) || read != size)) {
            FreeIfNotNull(text);
            text = nullptr;
        }
    }
    CloseHandle(file);
    return text;
}

BOOL FreeTextBuffer(char* text)
{
    // Always returns TRUE, null included.
    FreeIfNotNull(text);
    return TRUE;
}

// Returns the line after the matching header, i.e. the section's first key line, or null if no
// header matches. That pointer can be passed as text to ReadIniStringFromText, whose scan then
// stops at the next '[' line.
const char* FindIniSectionInText(const WCHAR* section, const char* text)
{
    if (section == nullptr || text == nullptr) return nullptr;
    const std::string name = SectionBytes(section);
    for (const char* line = text; *line; line = NextLine(line)) {
        if (IsSectionHeader(line, name)) return NextLine(line);
    }
    return nullptr;
}

// *position is a byte offset into text that remembers where the last match ended. Reading keys in
// file order therefore finds each one on the first line tried: after "B=2" the cursor points at
// "C=3". Reading "A" after that scans forward to a '[' line or the end, wraps once to text, and
// stops when it comes back to where it started. A key that is not found resets the cursor to 0 and
// returns the default.
int ReadIniStringFromText(const WCHAR* key, const WCHAR* defaultText, WCHAR* out, int size, const char* text,
                          std::int32_t* position)
{
    if (text == nullptr) {
        if (position) *position = 0;
        return CopyDefault(defaultText, out, size);
    }
    if (position == nullptr || key == nullptr || out == nullptr || size <= 0)
        return CopyDefault(defaultText, out, size);
    const std::string name = ToAnsi(key);
    const std::size_t textLength = std::strlen(text);
    // A negative or too-large cursor starts again from the beginning of text.
    if (*position < 0 || static_cast<std::size_t>(*position) > textLength) *position = 0;

    const char* start = text + *position;
    const char* line = start;
    bool wrapped = false;
    while (true) {
        // Hitting the end or the next header triggers the single wrap; a second hit ends the
        // search.
        if (*line == 0 || *line == '[') {
            if (wrapped) break;
            wrapped = true;
            line = text;
            // If the search already began at text, wrapping would only scan the same lines again.
            if (line == start) break;
            continue;
        }
        // On the second pass the search stops at the line where the first pass began.
        if (wrapped && line == start) break;
        // The key must start in column 0 and be followed directly by '=', so "Key = 1" does not
        // match. An empty key never matches.
        if (!name.empty() && EqualNoCaseAt(line, name) && line[name.size()] == '=') {
            const char* value = line + name.size() + 1;
            std::size_t length = 0;
            // The value ends at CR, LF or the terminator, and at most size-1 bytes are taken so
            // the wide terminator still fits.
            while (value[length] && value[length] != '\r' && value[length] != '\n' &&
                   length + 1 < static_cast<std::size_t>(size)) {
                ++length;
            }
            std::memset(out, 0, static_cast<std::size_t>(size) * sizeof(WCHAR));
            const std::string bytes(value, length);
            AnsiToWide(out, bytes.c_str(), size);
            *position = static_cast<std::int32_t>(NextLine(line) - text);
            // Returns the number of bytes taken from the line, not the number of wide characters
            // written.
            return static_cast<int>(length);
        }
        line = NextLine(line);
    }
    *position = 0;
    return CopyDefault(defaultText, out, size);
}

int ReadIniIntFromText(const WCHAR* key, int defaultValue, const char* text, std::int32_t* position)
{
    WCHAR value[kIntValueChars] = {};
    // An empty default makes an absent key and an empty value look the same, and both return
    // defaultValue.
    ReadIniStringFromText(key, u"", value, kIntValueChars, text, position);
    if (value[0] == 0) return defaultValue;
    char digits[kIntValueChars] = {};
    for (int i = 0; i < kIntValueChars - 1 && value[i]; ++i)
        digits[i] = static_cast<char>(value[i] < 0x80 ? value[i] : '?');
    return static_cast<int>(std::strtol(digits, nullptr, 10));
}

BOOL AppendIniSectionHeader(IniSectionText* text, const WCHAR* section)
{
    if (text == nullptr || section == nullptr) return FALSE;
    // An empty section name adds nothing and still succeeds.
    if (section[0] == 0) return TRUE;
    text->bytes += '[';
    text->bytes += ToAnsi(section);
    text->bytes += "]\r\n";
    return TRUE;
}

BOOL AppendIniKeyValue(IniSectionText* text, const WCHAR* key, const WCHAR* value)
{
    if (text == nullptr || key == nullptr || value == nullptr) return FALSE;
    // An empty key adds nothing. An empty value is written as "key=".
    if (key[0] == 0) return TRUE;
    text->bytes += ToAnsi(key);
    text->bytes += '=';
    text->bytes += ToAnsi(value);
    text->bytes += "\r\n";
    return TRUE;
}

// Works on a counted buffer that need not be NUL-terminated, with an 8-bit name that is used as
// given. The block runs from the header up to the next line that starts with '['. Example: in
// "[A]\r\nx=1\r\n[B]" the header is at 0, the scan stops at offset 10, so *blockLength is 10.
const char* FindIniSectionBlock(const char* section, const char* text, std::int32_t textLength,
                                std::int32_t* blockLength)
{
    if (section == nullptr || text == nullptr || textLength <= 0) return nullptr;
    const std::string_view name(section);
    const std::string_view all(text, static_cast<std::size_t>(textLength));
    std::size_t at = 0;
    while (at < all.size()) {
        const std::size_t end = all.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? all.size() : end + 1;
        const std::string_view line = all.substr(at, next - at);
        // The length test keeps the ']' check inside the line, so a header cut off at the buffer's
        // end cannot match.
        if (line.size() >= name.size() + 2 && line[0] == '[' && EqualNoCaseAt(line.data() + 1, name) &&
            line[name.size() + 1] == ']') {
            if (blockLength) {
                std::size_t stop = next;
                while (stop < all.size() && all[stop] != '[') {
                    const std::size_t lineEnd = all.find('\n', stop);
                    stop = lineEnd == std::string_view::npos ? all.size() : lineEnd + 1;
                }
                *blockLength = static_cast<std::int32_t>(stop - at);
            }
            return text + at;
        }
        at = next;
    }
    return nullptr;
}

BOOL RewriteIniSection(DriverContext* context, const WCHAR* file, const WCHAR* section, const char* newText,
                       std::uint32_t newLength)
{
    // Null file, section or text fails without recording an error.
    if (file == nullptr || section == nullptr || newText == nullptr) return FALSE;
    // The platform composes the file from its text as it is under the lock of
    // every INI writer, so a key written meanwhile by another process stays;
    // in a batch of the file the section is one of the batch's changes.
    if (!RewriteProfileSection(file, SectionBytes(section).c_str(), newText, newLength)) {
        const DWORD error = GetLastError();
        // A failure that leaves no error code is recorded as ERROR_WRITE_FAULT, so a failure is
        // never recorded as 0.
        SetSettingsFileError(context, static_cast<int>(error ? error : ERROR_WRITE_FAULT));
        return FALSE;
    }
    return TRUE;
}

// ---- user codes ----------------------------------------------------------------------------------------------

BOOL LoadUserCodeSettings(DriverContext* context)
{
    // There are three cases. If the file has a non-empty UserCode for this printer, it and
    // UserCodeString are read. If the key is empty, the most recent code string is taken and
    // written back with code 0. If the file does not exist, all three keys are created empty. With
    // no path, nothing is read or written and the items get 0 and an empty string. The function
    // returns TRUE whenever context is given.
    if (context == nullptr) return FALSE;
    WCHAR path[MAX_PATH] = {};
    BuildSettingsDirPath(path, MAX_PATH, kUserCodeFileName, context);
    const WCHAR* printer = GetPrinterSectionName(context);
    int userCode = 0;
    WCHAR text[kUserCodeChars] = {};
    if (path[0] != 0 && FileExists(path)) {
        WCHAR current[kUserCodeChars] = {};
        WCHAR recent[kUserCodeChars] = {};
        ReadIniString(printer, u"UserCode", u"", current, kUserCodeChars, path);
        ReadIniString(kUserCodeSection, u"MRUUserCode", u"", recent, kUserCodeChars, path);
        if (current[0] != 0) {
            userCode = ReadIniInt(printer, u"UserCode", 0, path);
            ReadIniString(printer, u"UserCodeString", u"", text, kUserCodeChars, path);
        } else {
            lstrcpynW(text, recent, kUserCodeChars);
            WriteIniString(printer, u"UserCode", u"0", path);
            WriteIniString(printer, u"UserCodeString", text, path);
        }
    } else if (path[0] != 0) {
        WriteIniString(printer, u"UserCode", u"0", path);
        WriteIniString(printer, u"UserCodeString", u"", path);
        WriteIniString(kUserCodeSection, u"MRUUserCode", u"", path);
    }
    // UserCodeFIX is read in every case with a path; only its low byte reaches SetUserCodeUseFlag.
    const int fixed = path[0] != 0 ? ReadIniInt(printer, u"UserCodeFIX", 0, path) : 0;
    SetItemValue(context, rdmLogCodeUse, static_cast<std::uint32_t>(userCode));
    SetItemString(context, FindItem(context, rdmLogCode), text);
    SetItemString(context, FindItem(context, rdmDllLogCode), text);
    SetUserCodeUseFlag(context, static_cast<std::uint8_t>(fixed));
    return TRUE;
}

BOOL LoadUserCodeUnlessServer(DriverContext* context)
{
    // For a printer connection whose server already supplies a log code, the local file is not
    // read.
    if (IsPrinterConnection(context) && GetItemValue(context, rdmServerLogCode) != 0) return TRUE;
    return LoadUserCodeSettings(context);
}

BOOL LoadUserCodeIfProviderOn(DriverContext* context)
{
    // The user-code provider switch is off in this build.
    (void)context;
    return TRUE;
}

}  // namespace vexl
