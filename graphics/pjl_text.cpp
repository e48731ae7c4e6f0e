// The bytes that cannot stand in a PJL line, and what stands for them.
#include "graphics/pjl_text.h"

#include <algorithm>
#include <array>

namespace vexl::graphics {
namespace {

// The stand-in of every byte that would end a PJL line or a quoted value;
// 0 for a byte that may stand as it is. Lead and trail bytes of the
// printer's double-byte code page are 0x40 or above, so a name in it keeps
// its characters whole.
constexpr std::array<char, 256> kStandIns = [] {
    std::array<char, 256> table{};
    for (int byte = 0x00; byte < 0x20; ++byte) table[byte] = ' ';
    table[0x7F] = ' ';
    table['"'] = '\'';
    return table;
}();

char StandInOf(char c)
{
    return kStandIns[static_cast<unsigned char>(c)];
}

}  // namespace

bool IsSoundPjlText(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return StandInOf(c) != 0; });
}

std::string SoundPjlText(std::string_view text, PjlTextKind kind)
{
    if (kind == PjlTextKind::Secret) return IsSoundPjlText(text) ? std::string(text) : std::string();
    std::string sound(text);
    MakeSoundPjlName(sound.data(), sound.size());
    return sound;
}

void MakeSoundPjlName(char* text, std::size_t length)
{
    if (text == nullptr) return;
    for (std::size_t i = 0; i < length; ++i) {
        if (const char standIn = StandInOf(text[i])) text[i] = standIn;
    }
}

}  // namespace vexl::graphics
