/*
 * Answers locale queries from the machine's current profile, which holds a single locale. Both
 * default LCIDs are its locale field, and the language ID is the low 16 bits of that locale.
 * GetLocaleInfoW formats one of three profile values as text, reporting the length when asked and
 * copying it when the buffer fits.
 */
#include "platform/locale.h"

#include "platform/kernel.h"
#include "platform/machine.h"

#include "kernel/profile.h"

#include <string>

namespace vexl::platform {
namespace {

// Digits are put in front one at a time: 437 gives "7", "37", then "437". The do-while makes zero
// give "0" instead of an empty string.
std::u16string Decimal(unsigned value)
{
    std::u16string text;
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value);
    return text;
}

// Always four lowercase digits, zero-padded, and bits above the lowest 16 are dropped: 0x409 gives
// "0409".
std::u16string Hex4(unsigned value)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text(4, u'0');
    for (int i = 3; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

}  // namespace
}  // namespace vexl::platform

using namespace vexl::platform;

LCID GetUserDefaultLCID()
{
    return vexl::machine::CurrentProfile()->locale;
}

LCID GetSystemDefaultLCID()
{
    return vexl::machine::CurrentProfile()->locale;
}

LANGID GetUserDefaultLangID()
{
    return static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFF);
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size)
{
    (void)locale;  // the machine has one locale
    // The shared_ptr keeps the profile alive while the reference below is in use.
    const std::shared_ptr<const vexl::machine::Profile> current = vexl::machine::CurrentProfile();
    const vexl::machine::Profile& profile = *current;
    std::u16string value;
    switch (type) {
    case LOCALE_ICOUNTRY:
        value = Decimal(static_cast<unsigned>(profile.country));
        break;
    case LOCALE_ILANGUAGE:
        value = Hex4(profile.locale & 0xFFFF);
        break;
    case LOCALE_IDEFAULTANSICODEPAGE:
        value = Decimal(profile.ansiCodePage);
        break;
    default:
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // The length counts the terminating zero, and so does the success result.
    const int needed = static_cast<int>(value.size() + 1);
    // A size of zero only asks for that length, and data is left untouched.
    if (size == 0) return needed;
    if (!data || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    value.copy(data, value.size());
    data[value.size()] = 0;
    return needed;
}
