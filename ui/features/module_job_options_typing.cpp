// What the job text edits take from the keyboard and the clipboard: the
// rule of each edit, and the checks of the clipboard's ANSI text a paste
// must pass before the edit pastes it.
#include "ui/features/module_job_options.h"

#include "common/core/item_queries.h"
#include "platform/clipboard.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/windows.h"

#include <algorithm>
#include <cstring>

namespace vexl::ui {
namespace {

// ---- pages of the rules ---------------------------------------------------------------------

constexpr std::uint16_t kPageInit = 1010;
constexpr std::uint16_t kPagePrintType = 1019;
constexpr std::uint16_t kPageAdvanced = 4019;
constexpr std::uint16_t kPageAuthPasswordInput = 4020;
constexpr std::uint16_t kPageNetworkKeyInput = 4021;
constexpr std::uint16_t kPageAuthentication = 4022;
constexpr std::uint16_t kPageDiskLimit = 4029;

// ---- paste and typing rules ------------------------------------------------------------------

enum class PasteCheck : std::uint8_t {
    Refuse,    // never pasted
    UserId,    // ASCII letters and digits only
    Name,      // no double quote
    UserName,  // printable name characters, nothing beyond ASCII
};

struct PasteRule {
    std::uint16_t pageId;
    std::uint16_t controlId;
    PasteCheck check;
    std::uint16_t bytes;  // of the clipboard's text that are checked
};

constexpr PasteRule kPasteRules[] = {
    {kPageInit, 2241, PasteCheck::UserId, 8},  // user ID
    {kPagePrintType, 2241, PasteCheck::UserId, 8},  // user ID
    {kPagePrintType, 2245, PasteCheck::Refuse, 0},  // password
    {kPagePrintType, 2533, PasteCheck::Refuse, 0},  // stored job password
    {kPagePrintType, 3060, PasteCheck::Refuse, 0},  // saved job password
    {kPagePrintType, 3108, PasteCheck::Refuse, 0},  // print and save password
    {kPagePrintType, 2423, PasteCheck::Name, 16},  // owner
    {kPagePrintType, 2532, PasteCheck::Name, 17},  // document name
    {kPagePrintType, 3058, PasteCheck::Name, 17},  // held job name
    {kPagePrintType, 3059, PasteCheck::Name, 17},  // saved job name
    {kPagePrintType, 3107, PasteCheck::Name, 17},  // print and save name
    {kPagePrintType, 2243, PasteCheck::Name, 65},  // job-merge file name
    {kPageAdvanced, 2988, PasteCheck::Refuse, 0},  // network key
    {kPageAuthentication, 3003, PasteCheck::UserName, 128},  // user name
    {kPageAuthentication, 3006, PasteCheck::Refuse, 0},  // password
    {kPageDiskLimit, 3110, PasteCheck::Refuse, 0},  // disk limit
};
constexpr std::size_t kLongestPasteCheck = 128;

enum class CharFilter : std::uint8_t {
    NoDoubleQuote,  // the double quote is refused
    PrintableAscii, // 32 to 126 and backspace
    NameChar,       // IsValidTextChar kind 1
    CodeChar,       // IsValidTextChar kind 2
};

struct CharRule {
    std::uint16_t pageId;
    std::uint16_t controlId;
    CharFilter filter;
};

constexpr CharRule kCharRules[] = {
    {kPagePrintType, 2423, CharFilter::NoDoubleQuote},  // owner
    {kPagePrintType, 2532, CharFilter::NoDoubleQuote},  // document name
    {kPagePrintType, 2243, CharFilter::NoDoubleQuote},  // job-merge file name
    {kPagePrintType, 3058, CharFilter::NoDoubleQuote},  // held job name
    {kPagePrintType, 3059, CharFilter::NoDoubleQuote},  // saved job name
    {kPagePrintType, 3107, CharFilter::NoDoubleQuote},  // print and save name
    {kPageAdvanced, 2988, CharFilter::PrintableAscii},  // network key
    {kPageAuthPasswordInput, 2996, CharFilter::CodeChar},  // retyped password
    {kPageNetworkKeyInput, 2999, CharFilter::PrintableAscii},  // retyped network key
    {kPageAuthentication, 3003, CharFilter::NameChar},  // user name
    {kPageAuthentication, 3006, CharFilter::CodeChar},  // password
};


// ---- the clipboard checks ----------------------------------------------------------------------

// The first bytes of the clipboard's text (at most limit) in a zero-filled
// buffer one byte longer, so that a scan to the first NUL ends inside it.
// False when there is nothing to check: the clipboard cannot be opened or
// holds no text.
bool ReadClipboardText(std::size_t limit, char (&buffer)[kLongestPasteCheck + 1])
{
    std::memset(buffer, 0, sizeof buffer);
    limit = std::min(limit, kLongestPasteCheck);
    if (!OpenClipboard(nullptr)) return false;
    bool read = false;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        const SIZE_T size = GlobalSize(data);
        if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
            std::memcpy(buffer, bytes, std::min<std::size_t>(limit, size));
            GlobalUnlock(data);
            read = true;
        }
    }
    CloseClipboard();
    return read;
}

bool IsAsciiAlphanumeric(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool PassesUserIdCheck(const char* text)
{
    for (const char* p = text; *p != 0; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsDBCSLeadByte(c) || !IsAsciiAlphanumeric(c)) return false;
    }
    return true;
}

bool PassesNameCheck(const char* text)
{
    for (const char* p = text; *p != 0; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsDBCSLeadByte(c)) {
            if (p[1] == 0) break;
            ++p;
            continue;
        }
        if (c == '"') return false;
    }
    return true;
}

// The scan stops at the first NUL: the clipboard's text carries its
// terminator, which no text check accepts.
bool PassesUserNameCheck(const char* text)
{
    for (const char* p = text; *p != 0; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsDBCSLeadByte(c) || c >= 0x80 || !IsValidTextChar(c, kTextKindName)) return false;
    }
    return true;
}

// 1 when the paste is refused.
int CheckPaste(const PasteRule& rule)
{
    if (rule.check == PasteCheck::Refuse) return 1;
    char text[kLongestPasteCheck + 1];
    if (!ReadClipboardText(rule.bytes, text)) return 0;
    switch (rule.check) {
    case PasteCheck::UserId:
        return PassesUserIdCheck(text) ? 0 : 1;
    case PasteCheck::Name:
        return PassesNameCheck(text) ? 0 : 1;
    case PasteCheck::UserName:
        return PassesUserNameCheck(text) ? 0 : 1;
    case PasteCheck::Refuse:
        break;
    }
    return 1;
}

const PasteRule* FindPasteRule(std::uint16_t pageId, std::uint16_t controlId)
{
    for (const PasteRule& rule : kPasteRules)
        if (rule.pageId == pageId && rule.controlId == controlId) return &rule;
    return nullptr;
}

bool AcceptsChar(CharFilter filter, WPARAM character)
{
    switch (filter) {
    case CharFilter::NoDoubleQuote:
        return character != u'"';
    case CharFilter::PrintableAscii:
        return character == u'\b' || (character >= 32 && character <= 126);
    case CharFilter::NameChar:
        return IsValidTextChar(static_cast<std::uint16_t>(character), kTextKindName) != FALSE;
    case CharFilter::CodeChar:
        return IsValidTextChar(static_cast<std::uint16_t>(character), kTextKindCode) != FALSE;
    }
    return true;
}

}  // namespace

int FilterJobOptionTyping(std::uint16_t pageId, std::uint16_t controlId, std::uint32_t message, WPARAM wParam)
{
    if (message == WM_PASTE) {
        const PasteRule* rule = FindPasteRule(pageId, controlId);
        return rule != nullptr ? CheckPaste(*rule) : 0;
    }
    if (message != WM_CHAR) return 0;
    for (const CharRule& rule : kCharRules)
        if (rule.pageId == pageId && rule.controlId == controlId) return AcceptsChar(rule.filter, wParam) ? 0 : 1;
    return 0;
}

}  // namespace vexl::ui
