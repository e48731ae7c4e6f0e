// The PJL lines that the driver writes itself inside the command-group text:
// "@PJL SET NAME = VALUE", a blank, CR and LF. The rest of the text comes from
// the model description as arbitrary bytes and is not checked.
#include <cctype>
#include <string_view>

#include "decoder.h"

namespace vexl::dump {
namespace {

// Only lines that begin with exactly this text, with one blank after SET, are found and checked; a
// line spaced any other way is passed over.
constexpr std::string_view kSetPrefix = "@PJL SET ";

// Empty text is refused, and so are signs and blanks, so "" and "+3" both fail.
bool IsDecimal(std::string_view text)
{
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Needs at least the two quotes and no quote between them, so "" passes as an empty quoted text
// and "a"b" fails.
bool IsQuoted(std::string_view value)
{
    return value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
           value.substr(1, value.size() - 2).find('"') == std::string_view::npos;
}

// "id+name/id+name", or empty for a list without fonts.
bool IsDeviceFontList(std::string_view list)
{
    // Each item needs a decimal id before its first '+'; the name after it is not checked and may
    // be empty. A trailing '/' leaves an empty rest and fails, while an empty list passes.
    // Example: "12+Mono/7+Serif" passes, and "12+Mono/" fails.
    while (!list.empty()) {
        const auto slash = list.find('/');
        const auto item = list.substr(0, slash);
        const auto plus = item.find('+');
        if (plus == std::string_view::npos || !IsDecimal(item.substr(0, plus))) return false;
        if (slash == std::string_view::npos) break;
        list.remove_prefix(slash + 1);
        if (list.empty()) return false;
    }
    return true;
}

// "face+device/face+device".
bool IsSubstitutionList(std::string_view list)
{
    // Unlike the font list, an empty list fails: the search for '+' in an empty item finds none. A
    // trailing '/' fails the same way on the next round.
    while (true) {
        const auto slash = list.find('/');
        if (list.substr(0, slash).find('+') == std::string_view::npos) return false;
        if (slash == std::string_view::npos) return true;
        list.remove_prefix(slash + 1);
    }
}

bool IsDateValue(std::string_view value)
{
    // 12 bytes are the two quotes around ten date characters. Only the shape is checked: four, two
    // and two digits with slashes between them.
    if (value.size() != 12 || !IsQuoted(value)) return false;
    const auto date = value.substr(1, 10);
    return IsDecimal(date.substr(0, 4)) && date[4] == '/' && IsDecimal(date.substr(5, 2)) && date[7] == '/' &&
           IsDecimal(date.substr(8, 2));
}

// A chapter line name: one of the stems with a decimal number from 1 behind it.
bool SplitChapterName(std::string_view name, std::string_view& stem)
{
    static constexpr std::string_view kStems[] = {
        "CHAPTERPRINTTRAY", "CHAPTERPRINTDUPLEX", "CHAPTERPAGENUMBER", "CHAPTERPAGESTART",
        "CHAPTERPAGEEND",   "CHAPTERPAGETRAY",    "CHAPTERPAGE",
    };
    // The rest after a stem must be decimal, so "CHAPTERPAGESTART2" never matches CHAPTERPAGE: its
    // rest "START2" fails. The size test refuses a bare stem, and the zero test refuses
    // "CHAPTERPAGE0" and "CHAPTERPAGE01".
    for (const auto candidate : kStems) {
        if (name.size() > candidate.size() && name.substr(0, candidate.size()) == candidate) {
            const auto number = name.substr(candidate.size());
            if (IsDecimal(number) && number.front() != '0') {
                stem = candidate;
                return true;
            }
        }
    }
    return false;
}

// The lines that carry what a print type keeps its job under and the job's
// user code: a name or a password between quotes, or the locked print's
// password as it stands.
enum class JobTextValue { Quoted, Bare };
struct JobTextLine {
    std::string_view name;
    JobTextValue value;
};
// Only JOBPASSWORD is taken without quotes; every other name here needs a quoted value.
constexpr JobTextLine kJobTextLines[] = {
    {"USERID", JobTextValue::Quoted},        {"USERCODE", JobTextValue::Quoted},
    {"OWNERNAME", JobTextValue::Quoted},     {"DOCUMENTNAME", JobTextValue::Quoted},
    {"MERGEFILENAME", JobTextValue::Quoted}, {"FILENAME", JobTextValue::Quoted},
    {"STOREDPASSWORD", JobTextValue::Quoted}, {"FILEPASSWORD", JobTextValue::Quoted},
    {"JOBPASSWORD", JobTextValue::Bare},
};

const JobTextLine* FindJobTextLine(std::string_view name)
{
    for (const JobTextLine& line : kJobTextLines)
        if (line.name == name) return &line;
    return nullptr;
}

// The caller skips any name not listed here, since the rest of the text is free model bytes.
bool IsGeneratedName(std::string_view name)
{
    std::string_view stem;
    return name == "DATE" || name == "VEXLDRIVERNAME" || name == "DEVFONTID" || name == "SUBFONTTABLE" ||
           SplitChapterName(name, stem) || FindJobTextLine(name) != nullptr;
}

// Whether the value fits the line's name; the empty string when it does,
// else what is wrong.
std::string CheckValue(std::string_view name, std::string_view value)
{
    if (name == "DATE") return IsDateValue(value) ? "" : "DATE value not \"YYYY/MM/DD\"";
    if (name == "VEXLDRIVERNAME") return IsQuoted(value) ? "" : "VEXLDRIVERNAME value not quoted";
    if (name == "DEVFONTID") {
        if (!IsQuoted(value)) return "DEVFONTID value not quoted";
        return IsDeviceFontList(value.substr(1, value.size() - 2)) ? "" : "DEVFONTID value not id+name/...";
    }
    if (name == "SUBFONTTABLE") {
        if (!IsQuoted(value)) return "SUBFONTTABLE value not quoted";
        return IsSubstitutionList(value.substr(1, value.size() - 2)) ? "" : "SUBFONTTABLE value not face+device/...";
    }
    if (const JobTextLine* line = FindJobTextLine(name)) {
        if (line->value == JobTextValue::Bare)
            return !value.empty() && value.find('"') == std::string_view::npos ? "" : "value empty or quoted";
        return IsQuoted(value) && value.size() > 2 ? "" : std::string(name) + " value not a quoted text";
    }
    // No match leaves stem empty. CHAPTERPRINTTRAYn also has no case below, so its value is taken
    // as it stands.
    std::string_view stem;
    SplitChapterName(name, stem);
    if (stem == "CHAPTERPRINTDUPLEX") return value == "ON" || value == "OFF" ? "" : "duplex value not ON or OFF";
    if (stem == "CHAPTERPAGENUMBER" || stem == "CHAPTERPAGESTART" || stem == "CHAPTERPAGEEND")
        return IsDecimal(value) ? "" : "page value not a decimal number";
    if (stem == "CHAPTERPAGETRAY") {
        std::string_view trayStem;
        // The value must itself be a tray line's name, such as "CHAPTERPRINTTRAY2".
        return SplitChapterName(value, trayStem) && trayStem == "CHAPTERPRINTTRAY" ? ""
                                                                                   : "tray value not CHAPTERPRINTTRAYn";
    }
    if (stem == "CHAPTERPAGE")
        return value == "COPY" || value == "BLANK" || value == "BREAK" ? "" : "page kind not COPY, BLANK or BREAK";
    return "";
}

}  // namespace

// Offsets into the payload are added to base, so each Fail names the position in the whole stream.
void CheckGeneratedPjlLines(std::span<const std::uint8_t> payload, std::uint64_t base)
{
    const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
    std::size_t at = 0;
    while ((at = text.find(kSetPrefix, at)) != std::string_view::npos) {
        const std::size_t nameStart = at + kSetPrefix.size();
        std::size_t nameEnd = nameStart;
        // The name is the run of upper-case letters and digits, so "SET DEVFONTID=" yields
        // DEVFONTID with '=' as the next byte.
        while (nameEnd < text.size() && (std::isupper(static_cast<unsigned char>(text[nameEnd])) ||
                                         std::isdigit(static_cast<unsigned char>(text[nameEnd]))))
            ++nameEnd;
        const auto name = text.substr(nameStart, nameEnd - nameStart);
        const std::size_t lineAt = at;
        // A skipped name resumes the search just after it.
        at = nameEnd;
        if (!IsGeneratedName(name)) continue;
        const std::string what = "line @PJL SET " + std::string(name);
        if (text.substr(nameEnd, 3) != " = ")
            Fail(base + nameEnd, Rule::PjlLine, what + ": the name is not followed by \" = \"");
        const std::size_t valueStart = nameEnd + 3;
        const std::size_t lineEnd = text.find("\r\n", valueStart);
        // lineEnd is the first CR LF and bare is the first lone CR or LF. When they differ, a lone
        // CR or LF ended the line first.
        const std::size_t bare = text.find_first_of("\r\n", valueStart);
        if (lineEnd == std::string_view::npos || bare != lineEnd)
            Fail(base + lineAt, Rule::PjlLine, what + ": not ended by CR LF");
        // lineEnd == valueStart means nothing stands between " = " and CR LF, not even the blank.
        if (lineEnd == valueStart || text[lineEnd - 1] != ' ')
            Fail(base + lineEnd, Rule::PjlLine, what + ": no blank before CR LF");
        // The trailing blank is left out: for "CHAPTERPRINTDUPLEX1 = ON \r\n" the value is "ON".
        const auto value = text.substr(valueStart, lineEnd - 1 - valueStart);
        if (const std::string wrong = CheckValue(name, value); !wrong.empty())
            Fail(base + valueStart, Rule::PjlLine, what + ": " + wrong);
        // The search goes on after the CR LF, so the next line is found from there.
        at = lineEnd + 2;
    }
}

}  // namespace vexl::dump
