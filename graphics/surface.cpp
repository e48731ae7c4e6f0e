/*
 * Creates a Pdev's drawing surface when the engine enables it, and deletes it on disable. In
 * raster mode the surface is an engine-managed top-down banding bitmap one band tall: 1 bit per
 * pixel for monochrome output, 24 otherwise. In vector mode it is a device-managed surface
 * covering the whole page. Either surface is associated with the engine device using the hooks
 * SurfaceHooks picks, and its handle is kept in the Pdev so DrvDisableSurface can delete it.
 */
#include "graphics/surface.h"

#include <cstdint>
#include <iterator>

namespace vexl {
namespace {

// Target byte count of one band, which BandHeight turns into a row count.
constexpr LONG kBandBytes = 307200;

// Bits per pixel indexed by the BMF_ format number; a format past the end of the table counts as 0
// bits.
constexpr ULONG kBitsPerPixel[] = {0, 1, 4, 8, 16, 24, 32};

bool IsMonochrome(const Pdev* pdev)
{
    return pdev->colorProcess == 1 && pdev->color == 1;
}

HSURF CreateBandBitmap(const Pdev* pdev)
{
    // A page with no width or height gets no bitmap, so DrvEnableSurface fails.
    if (pdev->pageWidth <= 0 || pdev->pageHeight <= 0) return nullptr;
    const ULONG format = IsMonochrome(pdev) ? BMF_1BPP : BMF_24BPP;
    const SIZEL size{pdev->pageWidth, BandHeight(pdev->pageWidth, pdev->pageHeight)};
    const HBITMAP bitmap = EngCreateBitmap(size, BitmapRowStride(size.cx, format), format, BMF_TOPDOWN, nullptr);
    if (bitmap) EngMarkBandingSurface(bitmap);
    return bitmap;
}

HSURF CreateVectorSurface(Pdev* pdev)
{
    const bool oneBit = pdev->hiddenFunc30 != 0 && IsMonochrome(pdev);
    const SIZEL size{pdev->pageWidth, pdev->pageHeight};
    return EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, oneBit ? BMF_1BPP : BMF_24BPP);
}

}  // namespace

LONG BandHeight(LONG pageWidth, LONG pageHeight)
{
    // A 1-bit row rounded up to 32 bits, whatever the format. For 5000 pixels this is 628 bytes,
    // giving (489/32+1)*32 = 512 rows.
    const LONG rowBytes = (pageWidth + 31) / 32 * 4;
    if (rowBytes <= 0) return pageHeight;
    const LONG rows = (kBandBytes / rowBytes / 32 + 1) * 32;
    return rows < pageHeight ? rows : pageHeight;
}

LONG BitmapRowStride(LONG width, ULONG format)
{
    const ULONG bits = format < std::size(kBitsPerPixel) ? kBitsPerPixel[format] : 0;
    // Whole bytes, rounded up to a multiple of 4, computed in 64 bits. 5000 pixels at 24 bits give
    // 15,000 bytes; 1 pixel at 1 bit gives 4.
    const std::int64_t bytes = (std::int64_t{width} * bits + 7) / 8 + 3;
    return static_cast<LONG>(bytes & ~std::int64_t{3});
}

FLONG SurfaceHooks(const Pdev* pdev)
{
    if (pdev->rasterMode != 0) return kRasterSurfaceHooks;
    // Vector mode adds HOOK_STRETCHBLTROP only when hiddenFunc5 is zero.
    return pdev->hiddenFunc5 == 0 ? (kVectorSurfaceHooks | HOOK_STRETCHBLTROP) : kVectorSurfaceHooks;
}

HSURF DrvEnableSurface(DHPDEV dhpdev)
{
    Pdev* pdev = ValidPdev(dhpdev);
    if (!pdev) return nullptr;
    const HSURF surface = pdev->rasterMode != 0 ? CreateBandBitmap(pdev) : CreateVectorSurface(pdev);
    if (!surface) return nullptr;
    if (!EngAssociateSurface(surface, pdev->engineDevice, SurfaceHooks(pdev))) {
        // The surface is gone: the Pdev must not delete it a second time.
        EngDeleteSurface(surface);
        pdev->surface = nullptr;
        return nullptr;
    }
    pdev->surface = surface;
    return surface;
}

void DrvDisableSurface(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
    // An invalid Pdev or one with no surface is left alone, and clearing the handle makes a second
    // call do nothing.
    if (!IsValidPdev(pdev) || !pdev->surface) return;
    EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
}

}  // namespace vexl
