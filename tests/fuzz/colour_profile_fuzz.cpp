// A file a user picks in the profile file dialog: the profile test reads its
// header, whatever its length, and accepts it only when the CMM type, device
// class, colour space, file signature and manufacturer are all the maker's.
#include "fuzz_support.h"

#include "platform/machine.h"
#include "ui/features/module_color_profiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vexl;

namespace {

bool HasMakerHeader(const std::uint8_t* data, std::size_t size)
{
    const struct {
        std::size_t offset;
        const char* bytes;
    } fields[] = {{4, "VCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "VRNA"}};
    for (const auto& field : fields) {
        if (size < field.offset + 4 || std::memcmp(data + field.offset, field.bytes, 4) != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::UseFuzzMachine();
    machine::WriteFile(u"C:\\profiles\\picked.rcm", std::string_view(reinterpret_cast<const char*>(data), size));
    const bool accepted = ui::IsMakerColorProfile(u"C:\\profiles\\picked.rcm") != FALSE;
    if (accepted != HasMakerHeader(data, size)) {
        std::fprintf(stderr, "the profile test disagrees with the header\n");
        std::abort();
    }
    return 0;
}
