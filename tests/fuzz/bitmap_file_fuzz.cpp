// The bytes of a bitmap file a person picks for a watermark image, read as
// the watermark preview reads it: a bitmap is made only when the file holds
// every byte its header asks for, its size is what the header says, and it
// can be drawn and deleted.
#include "fuzz_support.h"

#include "platform/gdi.h"
#include "ui/pages/pictures.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vexl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's size, so that a read past it is seen.
    std::vector<std::uint8_t> bytes(data, data + size);
    LONG width = 0, height = 0;
    HBITMAP bitmap = ui::CreateBitmapFromFileBytes(bytes.data(), bytes.size(), &width, &height);
    if (bitmap == nullptr) return 0;
    BITMAP record{};
    GetObjectW(bitmap, sizeof(record), &record);
    if (width <= 0 || height <= 0 || record.bmWidth != width || record.bmHeight != height) {
        std::fprintf(stderr, "a bitmap file made a bitmap of another size than it said\n");
        std::abort();
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    GetPixel(dc, width - 1, height - 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (!DeleteObject(bitmap)) {
        std::fprintf(stderr, "a bitmap from a bitmap file could not be deleted\n");
        std::abort();
    }
    return 0;
}
