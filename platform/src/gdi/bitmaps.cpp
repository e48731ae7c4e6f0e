// Bitmaps: device-dependent bitmaps and DIB sections.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"

#include <cstring>

using namespace vexl::gdi;

// ---- Bitmaps ----------------------------------------------------------------------------------

namespace vexl::gdi {

// Checks the size, allocates one Pixel per pixel in row-major order, registers the bitmap through
// AddObject and returns a raw pointer, with the handle stored through handle. Every caller in
// these files holds GdiLock when it calls this.
BitmapObject* NewBitmap(int width, int height, int bitsPixel, HGDIOBJ* handle)
{
    // The product is taken in 64 bits, so 70000 × 70000 (4.9e9) is compared with kMaxPixels
    // instead of wrapping around as an int.
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kMaxPixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->type = OBJ_BITMAP;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPixel = bitsPixel;
    // Monochrome bitmaps start as all kWhite and every other depth starts as 0, whatever bitsPixel
    // is.
    bitmap->pixels.assign(std::size_t(width) * std::size_t(height), bitsPixel == 1 ? kWhite : 0);
    // The pointer is taken before the move, because the unique_ptr is empty afterwards.
    BitmapObject* raw = bitmap.get();
    *handle = AddObject(std::move(bitmap), true);
    return raw;
}

}  // namespace vexl::gdi

VEXL_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    // Only single-plane bitmaps of 1 or 32 bits per pixel are accepted.
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard guard(GdiLock());
    HGDIOBJ handle = nullptr;
    BitmapObject* bitmap = NewBitmap(width, height, int(bitsPerPixel), &handle);
    if (!bitmap) return nullptr;
    if (bits) {
        const auto* bytes = static_cast<const BYTE*>(bits);
        // Monochrome source rows are padded to 16-bit words, so width 20 gives (20+15)/16 = 2
        // words, or 4 bytes. 32-bit rows are width × 4 bytes.
        const std::size_t stride = bitsPerPixel == 1 ? std::size_t((width + 15) / 16) * 2 : std::size_t(width) * 4;
        for (int y = 0; y < height; ++y) {
            const BYTE* row = bytes + stride * std::size_t(y);
            for (int x = 0; x < width; ++x) {
                if (bitsPerPixel == 1) {
                    // Bit 7 of each byte is the leftmost pixel, so x = 10 reads bit 5 of row[1]. A
                    // set bit becomes kWhite and a clear bit becomes 0.
                    bitmap->Put(x, y, (row[x / 8] >> (7 - x % 8)) & 1 ? kWhite : 0);
                } else {
                    const BYTE* p = row + std::size_t(x) * 4;
                    // Bytes are taken as blue, green and red into 0x00RRGGBB. The fourth byte of
                    // each pixel is ignored.
                    bitmap->Put(x, y, Pixel(p[0]) | (Pixel(p[1]) << 8) | (Pixel(p[2]) << 16));
                }
            }
        }
    }
    return static_cast<HBITMAP>(handle);
}

VEXL_API HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    std::lock_guard guard(GdiLock());
    // A null hdc is allowed, but a non-null handle that FindDc does not know fails.
    DcObject* dc = hdc ? FindDc(hdc) : nullptr;
    if (hdc && !dc) return nullptr;
    // A zero width or height gives a 1×1 monochrome bitmap. Negative sizes go on to NewBitmap and
    // fail there.
    if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    BitmapObject* current = dc ? TargetOf(*dc) : nullptr;
    // The depth follows the selected bitmap only for memory DCs. Otherwise it is 32.
    const int bits = current && dc->kind == DcKind::memory ? current->bitsPixel : 32;
    HGDIOBJ handle = nullptr;
    if (!NewBitmap(width, height, bits, &handle)) return nullptr;
    return static_cast<HBITMAP>(handle);
}

VEXL_API HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE section, DWORD)
{
    // *bits is cleared first so that every failure path leaves it null.
    if (bits) *bits = nullptr;
    // INT32_MIN is rejected because negating it when the height is taken would overflow.
    if (!info || section || info->bmiHeader.biBitCount != 32 ||
        (info->bmiHeader.biCompression != BI_RGB && info->bmiHeader.biCompression != BI_BITFIELDS) ||
        info->bmiHeader.biHeight == INT32_MIN || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (info->bmiHeader.biCompression == BI_BITFIELDS) {
        // The section's words are read as 0x00RRGGBB: only those masks are taken.
        DWORD masks[3] = {};
        // The three masks are read from just past the header, at the offset biSize gives.
        std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize, sizeof(masks));
        if (masks[0] != 0xFF0000 || masks[1] != 0x00FF00 || masks[2] != 0x0000FF) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    std::lock_guard guard(GdiLock());
    const LONG height = info->bmiHeader.biHeight;
    HGDIOBJ handle = nullptr;
    // A negative biHeight means top-down rows, and its magnitude is the height.
    BitmapObject* bitmap = NewBitmap(info->bmiHeader.biWidth, height < 0 ? -height : height, 32, &handle);
    if (!bitmap) return nullptr;
    bitmap->section = true;
    bitmap->bottomUp = height > 0;
    bitmap->dib = info->bmiHeader;
    // The caller gets the bitmap's own pixel vector, so writes through *bits change the bitmap
    // directly.
    if (bits) *bits = bitmap->pixels.data();
    return static_cast<HBITMAP>(handle);
}
