// The files an open dialog chose, as the preset manager takes them from the
// dialog's result: the input's first two bytes are the file-name offset,
// the rest the UTF-16 text. Whatever the text and offset, the split gives
// one path for the one-file form and, for the several-file form, only
// non-empty names joined to their folder.
#include "fuzz_support.h"

#include "ui/features/module_presets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    std::int16_t offset = 0;
    std::memcpy(&offset, data, 2);
    std::u16string text((size - 2) / 2, u'\0');
    std::memcpy(text.data(), data + 2, text.size() * 2);

    const std::vector<std::u16string> files = vexl::ui::SplitChosenFiles(text, offset);
    const bool several = offset >= 1 && static_cast<std::size_t>(offset) <= text.size() &&
                         text[static_cast<std::size_t>(offset) - 1] == u' ';
    if (!several && (files.size() != 1 || files[0] != text)) {
        std::fprintf(stderr, "one chosen file was split\n");
        std::abort();
    }
    for (const std::u16string& file : files) {
        if (several && (file.empty() || file.size() > text.size() + 1)) {
            std::fprintf(stderr, "a chosen name is empty or longer than the text\n");
            std::abort();
        }
    }
    return 0;
}
