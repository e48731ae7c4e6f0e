/*
 * Writes and reads the tab-separated record lines of the layer's text files. AppendEscaped escapes
 * one field and AppendFields joins fields with tabs and ends the line; FormatRecord, AppendRecord
 * and AppendHexRecord build on them, the last adding a final field of raw bytes as hex.
 * VisitRecords splits text into lines and fields as views into the input, and copies only the
 * fields that contain '%' through UnescapeField; ParseRecords copies each record out of it. ToHex,
 * FromHex and ParseNumber convert single values, and ErrorOfStoreFailure maps an errno to a
 * Windows error.
 */
#include "kernel/record_file.h"

#include <cerrno>
#include <charconv>

namespace vexl::platform {
namespace {

// Indexed by a nibble, so output is always lower-case: byte 0x3A becomes "3a".
constexpr char kHexDigits[] = "0123456789abcdef";

bool NeedsEscape(unsigned char c)
{
    // '%' is escaped too, so every '%' in the output starts an escape and unescaping is
    // unambiguous; bytes 0x80 and up pass through, so UTF-8 stays readable.
    return c < 0x20 || c == 0x7F || c == '%';
}

// Accepts both cases, although the writer emits only lower-case; -1 marks a non-hex character.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends the field, escaped: runs of plain bytes go in whole.
void AppendEscaped(std::string& out, std::string_view field)
{
    // Start of the run of plain bytes not yet appended.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (!NeedsEscape(byte)) continue;
        out.append(field.data() + plain, i - plain);
        out += '%';
        // High nibble then low: a tab (0x09) becomes "%09".
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xF];
        plain = i + 1;
    }
    // The run after the last escaped byte, or the whole field when nothing needed escaping.
    out.append(field.data() + plain, field.size() - plain);
}

template <typename Fields> void AppendFields(std::string& out, const Fields& fields)
{
    // Tabs go between fields only; an empty field list yields a bare "\n", which VisitRecords
    // skips as a blank line.
    bool first = true;
    for (const auto& field : fields) {
        if (!first) out += '\t';
        first = false;
        AppendEscaped(out, field);
    }
    out += '\n';
}

// A '%' that is not followed by two hex digits is kept as it stands.
std::string UnescapeField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Needs two characters after the '%': "a%2" keeps its '%' as it stands.
        if (field[i] == '%' && i + 2 < field.size()) {
            const int high = HexValue(field[i + 1]);
            const int low = HexValue(field[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%25" gives back '%'; the index then skips both hex digits.
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

}  // namespace

std::string FormatRecord(const RecordFields& fields)
{
    std::string line;
    AppendFields(line, fields);
    return line;
}

void AppendRecord(std::string& out, std::initializer_list<std::string_view> fields)
{
    AppendFields(out, fields);
}

// Every field, including the last named one, is followed by a tab, so the hex is always its own
// last field even with no other fields.
void AppendHexRecord(std::string& out, std::initializer_list<std::string_view> fields, std::string_view bytes)
{
    for (std::string_view field : fields) {
        AppendEscaped(out, field);
        out += '\t';
    }
    // Grows once to hold two digits per byte and the newline, then writes in place: bytes 0x01
    // 0xFF give "01ff\n".
    std::size_t at = out.size();
    out.resize(at + bytes.size() * 2 + 1);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out[at++] = kHexDigits[byte >> 4];
        out[at++] = kHexDigits[byte & 0xF];
    }
    out[at] = '\n';
}

void VisitRecords(std::string_view text, const std::function<void(std::span<const std::string_view>)>& visit)
{
    std::vector<std::string_view> fields;
    std::vector<std::string> unescaped;  // the fields that held an escape, by their place
    std::size_t start = 0;
    // A last line without a newline is still read; start then passes the end and stops the loop.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Accepts CRLF line ends; a line of just "\r" then counts as blank.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        fields.clear();
        // Counts fields holding '%'; the copying below only runs when one does.
        std::size_t escaped = 0;
        // Empty text between tabs is an empty field: "a\t\tb" gives three fields, and a trailing
        // tab gives an empty last field.
        for (std::size_t fieldStart = 0;;) {
            const std::size_t tab = line.find('\t', fieldStart);
            const std::string_view field =
                line.substr(fieldStart, tab == std::string_view::npos ? std::string_view::npos : tab - fieldStart);
            fields.push_back(field);
            escaped += field.find('%') != std::string_view::npos;
            if (tab == std::string_view::npos) break;
            fieldStart = tab + 1;
        }
        if (escaped > 0) {
            // Unescaped first, viewed after: the strings no longer move.
            unescaped.resize(fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].find('%') != std::string_view::npos) unescaped[i] = UnescapeField(fields[i]);
            }
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].find('%') != std::string_view::npos) fields[i] = unescaped[i];
            }
        }
        // The views may point into unescaped, which the next line reuses, so they last only until
        // visit returns.
        visit(fields);
    }
}

std::vector<RecordFields> ParseRecords(std::string_view text)
{
    std::vector<RecordFields> records;
    VisitRecords(text, [&](std::span<const std::string_view> fields) {
        // Copies each view into an owned string, so the records outlive the text.
        records.emplace_back(fields.begin(), fields.end());
    });
    return records;
}

std::string ToHex(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xF];
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view hex)
{
    // Odd length is rejected; empty input gives empty bytes.
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        // Any non-hex character rejects the whole string.
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::optional<DWORD> ParseNumber(std::string_view text)
{
    DWORD value = 0;
    // Decimal only, no sign or spaces; empty text, a value above the DWORD range or any trailing
    // character gives nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

DWORD ErrorOfStoreFailure(int error)
{
    if (error == ENOSPC) return ERROR_DISK_FULL;
    if (error == EACCES || error == EPERM || error == EROFS) return ERROR_ACCESS_DENIED;
    return ERROR_WRITE_FAULT;
}

}  // namespace vexl::platform
