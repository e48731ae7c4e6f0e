// The text of a number edit, as a user types or pastes it, read as a
// fixed-point number: the first byte picks the divisor (1, 10, 100, 1000 or
// 0), the rest is UTF-16 text. The value must stay within 32 bits whatever
// the length of the digit run, and agree with a reading in wide arithmetic
// where the text fits.
#include "fuzz_support.h"

#include "ui/pages/edit_controls.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

using namespace vexl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    constexpr std::uint16_t kDivisors[] = {1, 10, 100, 1000, 0};
    const std::uint16_t divisor = kDivisors[data[0] % 5];
    std::u16string text;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c == 0) break;
        text.push_back(c);
    }
    const std::int32_t value = ui::ParseFixedPoint(nullptr, text.c_str(), divisor);
    // A text of digits alone reads as its number times the divisor, saturated.
    if (!text.empty() && text.size() < 30 && text.find_first_not_of(u"0123456789") == std::u16string::npos) {
        long double expected = 0;
        for (char16_t c : text) expected = expected * 10 + (c - u'0');
        expected *= divisor > 1 ? divisor : 1;
        const long double limit = std::numeric_limits<std::int32_t>::max();
        if ((expected > limit ? limit : expected) != static_cast<long double>(value)) std::abort();
    }
    return 0;
}
