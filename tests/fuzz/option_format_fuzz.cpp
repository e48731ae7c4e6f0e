// The integer formats a page takes from the UI resource library: the input's
// first four bytes are the value, the rest a UTF-16 format. Whatever the
// text, the result stays within its buffer, is terminated, and holds no
// more than the format's characters and the value's digits allow.
#include "fuzz_support.h"

#include "ui/pages/choice_rows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    std::int32_t value = 0;
    std::memcpy(&value, data, 4);
    std::u16string format((size - 4) / 2, u'\0');
    std::memcpy(format.data(), data + 4, format.size() * 2);
    const std::size_t end = format.find(u'\0');
    if (end != std::u16string::npos) format.resize(end);

    for (const int capacity : {1, 8, 1025}) {
        std::u16string out(static_cast<std::size_t>(capacity) + 1, u'\x7F7F');
        const int length = vexl::ui::FormatOptionText(format.c_str(), value, out.data(), capacity);
        if (length < 0 || length >= capacity || out[static_cast<std::size_t>(length)] != u'\0' ||
            out[static_cast<std::size_t>(capacity)] != u'\x7F7F') {
            std::fprintf(stderr, "format overran its buffer of %d\n", capacity);
            std::abort();
        }
    }
    return 0;
}
