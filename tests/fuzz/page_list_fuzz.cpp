// A chapter dialog's page list, as a user types or pastes it: the first
// byte picks the kind (3 keeps ranges), the second the chapter limit, the
// rest is UTF-16 text. A list read is never longer than its limit or 512
// values, holds pages 1 to 30000 only, in ascending order after the sort,
// without repeats unless ranges are kept, and every label is terminated.
#include "fuzz_support.h"

#include "ui/features/module_chapters.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vexl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const int kind = data[0] % 4;
    const int most = data[1] * 3;
    std::u16string text;
    for (std::size_t i = 2; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c == 0) break;
        text.push_back(c);
    }
    std::vector<std::int32_t> values(ui::kPageListValues, -1);
    std::vector<ui::PageLabel> labels(ui::kPageListValues);
    const ui::PageListResult result = ui::ReadPageList(text.c_str(), kind, most, values.data(), labels.data());
    if (result.count < 0 || result.count > most || result.count > ui::kPageListValues) std::abort();
    if (result.refusal != 0 && result.count != 0) std::abort();
    ui::SortPageList(values.data(), result.count, labels.data());
    for (int i = 0; i < result.count; ++i) {
        const std::int32_t page = values[static_cast<std::size_t>(i)];
        if (page < 1 || page > ui::kLastChapterPage) std::abort();
        if (i > 0 && page < values[static_cast<std::size_t>(i - 1)]) std::abort();
        if (i > 0 && kind != 3 && page == values[static_cast<std::size_t>(i - 1)]) std::abort();
        const ui::PageLabel& label = labels[static_cast<std::size_t>(i)];
        if (std::char_traits<char16_t>::find(label, ui::kPageLabelChars, u'\0') == nullptr) std::abort();
    }
    for (int i = result.count; i < ui::kPageListValues; ++i)
        if (values[static_cast<std::size_t>(i)] != 0) std::abort();
    return 0;
}
