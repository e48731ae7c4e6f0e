// The clipboard's text another program leaves, pasted into the job text
// edits: the input is UTF-16 text put on the clipboard, checked through the
// ANSI text the clipboard makes of it by every paste rule. A check reads a
// bounded number of bytes whatever the text's length; for ASCII text the
// user-ID and name checks must agree with a reading of their rules.
#include "fuzz_support.h"

#include "platform/clipboard_host.h"
#include "platform/windows.h"
#include "ui/features/module_job_options.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vexl;

namespace {

struct Target {
    std::uint16_t pageId;
    std::uint16_t controlId;
};

constexpr Target kTargets[] = {{1010, 2241}, {1019, 2241}, {1019, 2245}, {1019, 2423}, {1019, 2532},
                               {1019, 2243}, {4019, 2988}, {4022, 3003}, {4022, 3006}, {4029, 3110}};

bool IsAlphanumeric(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    windows::SetClipboardText(text);
    int answers[std::size(kTargets)] = {};
    for (std::size_t i = 0; i < std::size(kTargets); ++i)
        answers[i] = ui::FilterJobOptionTyping(kTargets[i].pageId, kTargets[i].controlId, WM_PASTE, 0);
    windows::ResetClipboardAndLogs();

    // The text up to its terminator; the rules read only its first bytes.
    const std::u16string pasted = text.substr(0, text.find(u'\0'));
    bool ascii = true;
    for (char16_t c : pasted) ascii = ascii && c < 0x80;
    if (!ascii) return 0;
    const std::u16string userId = pasted.substr(0, 8);
    bool userIdPasses = true;
    for (char16_t c : userId) userIdPasses = userIdPasses && IsAlphanumeric(c);
    if (answers[0] != (userIdPasses ? 0 : 1) || answers[1] != answers[0]) std::abort();
    const bool ownerPasses = pasted.substr(0, 16).find(u'"') == std::u16string::npos;
    if (answers[3] != (ownerPasses ? 0 : 1)) std::abort();
    // Passwords, the network key and the disk limit take no paste at all.
    if (answers[2] != 1 || answers[6] != 1 || answers[8] != 1 || answers[9] != 1) std::abort();
    return 0;
}
