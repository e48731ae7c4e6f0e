// A PNG picture that vexl-dump wrote, read back as RGB pixels for the tests
// to probe.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vexl::test {

using Pixel = std::array<std::uint8_t, 3>;

struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    Pixel At(int x, int y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// The picture of the file; empty (width 0) when it cannot be read.
inline Picture ReadPicture(const std::filesystem::path& file)
{
    Picture out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
    out.width = image.width;
    out.height = image.height;
    return out;
}

}  // namespace vexl::test
