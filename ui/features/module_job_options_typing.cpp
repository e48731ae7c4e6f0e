// What the job text edits take from the keyboard and the clipboard: the
// rule of each edit, and the checks of the clipboard's ANSI text a paste
// must pass before the edit pastes it.
#include "ui/features/module_job_options.h"

#include "common/core/units.h"
#include "platform/clipboard.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/windows.h"

#include <algorithm>
#include <cstring>

namespace vexl::ui {
namespace {

// ---- pages and controls of the rules -------------------------------------------------------

constexpr std::uint16_t kPageInit = 1010;
constexpr std::uint16_t kPagePrintType = 1019;
constexpr std::uint16_t kPageAdvanced = 4019;
constexpr std::uint16_t kPageAuthPasswordInput = 4020;
constexpr std::uint16_t kPageNetworkKeyInput = 4021;
constexpr std::uint16_t kPageAuthentication = 4022;
constexpr std::uint16_t kPageDiskLimit = 4029;

constexpr std::uint16_t kControlUserId = 2241;
constexpr std::uint16_t kControlJobPassword = 2245;
constexpr std::uint16_t kControlStoredPassword = 2533;
constexpr std::uint16_t kControlSavePassword = 3060;
constexpr std::uint16_t kControlPrintAndSavePassword = 3108;
constexpr std::uint16_t kControlOwnerName = 2423;
constexpr std::uint16_t kControlDocumentName = 2532;
constexpr std::uint16_t kControlMergeFileName = 2243;
constexpr std::uint16_t kControlHoldName = 3058;
constexpr std::uint16_t kControlSaveName = 3059;
constexpr std::uint16_t kControlPrintAndSaveName = 3107;
constexpr std::uint16_t kControlNetworkKey = 2988;
constexpr std::uint16_t kControlAuthPasswordRetyped = 2996;
constexpr std::uint16_t kControlNetworkKeyRetyped = 2999;
constexpr std::uint16_t kControlAuthUserName = 3003;
constexpr std::uint16_t kControlAuthPassword = 3006;
constexpr std::uint16_t kControlDiskLimit = 3110;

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
    {kPageInit, kControlUserId, PasteCheck::UserId, 8},
    {kPagePrintType, kControlUserId, PasteCheck::UserId, 8},
    {kPagePrintType, kControlJobPassword, PasteCheck::Refuse, 0},
    {kPagePrintType, kControlStoredPassword, PasteCheck::Refuse, 0},
    {kPagePrintType, kControlSavePassword, PasteCheck::Refuse, 0},
    {kPagePrintType, kControlPrintAndSavePassword, PasteCheck::Refuse, 0},
    {kPagePrintType, kControlOwnerName, PasteCheck::Name, 16},
    {kPagePrintType, kControlDocumentName, PasteCheck::Name, 17},
    {kPagePrintType, kControlHoldName, PasteCheck::Name, 17},
    {kPagePrintType, kControlSaveName, PasteCheck::Name, 17},
    {kPagePrintType, kControlPrintAndSaveName, PasteCheck::Name, 17},
    {kPagePrintType, kControlMergeFileName, PasteCheck::Name, 65},
    {kPageAdvanced, kControlNetworkKey, PasteCheck::Refuse, 0},
    {kPageAuthentication, kControlAuthUserName, PasteCheck::UserName, 128},
    {kPageAuthentication, kControlAuthPassword, PasteCheck::Refuse, 0},
    {kPageDiskLimit, kControlDiskLimit, PasteCheck::Refuse, 0},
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
    {kPagePrintType, kControlOwnerName, CharFilter::NoDoubleQuote},
    {kPagePrintType, kControlDocumentName, CharFilter::NoDoubleQuote},
    {kPagePrintType, kControlMergeFileName, CharFilter::NoDoubleQuote},
    {kPagePrintType, kControlHoldName, CharFilter::NoDoubleQuote},
    {kPagePrintType, kControlSaveName, CharFilter::NoDoubleQuote},
    {kPagePrintType, kControlPrintAndSaveName, CharFilter::NoDoubleQuote},
    {kPageAdvanced, kControlNetworkKey, CharFilter::PrintableAscii},
    {kPageAuthPasswordInput, kControlAuthPasswordRetyped, CharFilter::CodeChar},
    {kPageNetworkKeyInput, kControlNetworkKeyRetyped, CharFilter::PrintableAscii},
    {kPageAuthentication, kControlAuthUserName, CharFilter::NameChar},
    {kPageAuthentication, kControlAuthPassword, CharFilter::CodeChar},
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
