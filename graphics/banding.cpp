// The banding of raster mode: the engine renders each page into the band
// bitmap one band at a time, and each finished band goes to the printer as
// an image record. The last band ends the page itself.
#include "graphics/clip_cache.h"
#include "graphics/document.h"
#include "graphics/hooks.h"
#include "graphics/image_records.h"
#include "graphics/pdev.h"

#include <cstdint>
#include <cstring>

namespace vexl {

namespace {

inline constexpr DWORD kSourceCopy = 0xCC0020;

void FillBandWhite(SURFOBJ* band)
{
    if (band->pvBits && band->cjBits) std::memset(band->pvBits, 0xFF, band->cjBits);
}

// The marks of the band's rows, all 0, or null when the band is not a
// top-down 24-bit bitmap or the pool has no room: the whole band is then
// filled again.
BYTE* ClearedRowMarks(Pdev* pdev, const SURFOBJ* band)
{
    const LONG rows = band->sizlBitmap.cy;
    // The image reads the rows at the 24-bit stride from the first byte of the bits.
    if (band->iBitmapFormat != BMF_24BPP || !band->pvScan0 || band->pvScan0 != band->pvBits || rows <= 0 ||
        band->lDelta <= 0 || static_cast<ULONG>(band->lDelta) != BitmapStride(BMF_24BPP, band->sizlBitmap.cx) ||
        static_cast<std::uint64_t>(band->lDelta) * static_cast<std::uint64_t>(rows) != band->cjBits)
        return nullptr;
    if (!pdev->bandWhiteRows || pdev->bandWhiteRowCount != rows) {
        PdevPoolFree(pdev->pool, pdev->bandWhiteRows);
        pdev->bandWhiteRows = static_cast<BYTE*>(PdevPoolAlloc(pdev->pool, static_cast<std::size_t>(rows)));
        pdev->bandWhiteRowCount = pdev->bandWhiteRows ? rows : 0;
        if (!pdev->bandWhiteRows) return nullptr;
    }
    std::memset(pdev->bandWhiteRows, 0, static_cast<std::size_t>(rows));
    return pdev->bandWhiteRows;
}

// Fills white again only the rows the band's image did not find white:
// the rows drawn on. Without marks, the whole band.
void RefillBandWhite(SURFOBJ* band, const BYTE* whiteRows)
{
    if (!whiteRows) {
        FillBandWhite(band);
        return;
    }
    // Rows follow each other without a gap: each run of drawn rows is one fill.
    auto* bits = static_cast<BYTE*>(band->pvScan0);
    const auto rowBytes = static_cast<std::size_t>(band->lDelta);
    const LONG rows = band->sizlBitmap.cy;
    for (LONG y = 0; y < rows;) {
        if (whiteRows[y]) {
            ++y;
            continue;
        }
        const LONG first = y;
        while (y < rows && !whiteRows[y]) ++y;
        std::memset(bits + static_cast<std::size_t>(first) * rowBytes, 0xFF,
                    static_cast<std::size_t>(y - first) * rowBytes);
    }
}

// The band starts without a clip.
BOOL ResetBandClip(Pdev* pdev)
{
    ClipCache* cache = pdev->clipCache;
    if (!cache || cache->kind == 0) return TRUE;
    if (!EmitClipResetRecord(pdev->stream)) return FALSE;
    cache->kind = 0;
    return TRUE;
}

}  // namespace

BOOL DrvStartBanding(SURFOBJ* surface, POINTL* origin)
{
    Pdev* pdev = ValidPdevOfSurface(surface);
    if (!pdev) return FALSE;
    if (!origin) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A spooled metafile is played without DrvStartPage: the page starts here.
    if (pdev->emfSpoolOutput && pdev->pageStarted == 0) {
        if (!DrvStartPage(surface)) return FALSE;
        pdev->pageStarted = 0;
    }
    pdev->bandX = 0;
    pdev->bandY = 0;
    pdev->bandCount = 0;
    *origin = POINTL{0, 0};
    if (!ResetBandClip(pdev)) return FALSE;
    if (!SelectRop(pdev->stream, pdev->states, RopFromRop4(kSourceCopy))) return FALSE;
    FillBandWhite(surface);
    return TRUE;
}

BOOL DrvNextBand(SURFOBJ* surface, POINTL* origin)
{
    Pdev* pdev = ValidPdevOfSurface(surface);
    if (!pdev) return FALSE;
    if (!origin) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pdev->bandCount += 1;
    const LONG x = pdev->bandX;
    const LONG y = pdev->bandY;
    const RECTL band{x, y, x + surface->sizlBitmap.cx, y + surface->sizlBitmap.cy};
    const bool last = band.bottom >= pdev->pageHeight;
    const POINTL next = last ? POINTL{-1, -1} : POINTL{x, band.bottom};
    // The image notes which rows it found white; only the others are filled again.
    BYTE* whiteRows = ClearedRowMarks(pdev, surface);
    const BOOL sent = EmitCopiedImage(*pdev, nullptr, surface, nullptr, band, whiteRows);
    RefillBandWhite(surface, whiteRows);
    pdev->bandX = next.x;
    pdev->bandY = next.y;
    *origin = next;
    // A band that did not reach the display list fails the page and the
    // job: the output-failed flag is latched (after the last band has ended
    // the page, which keeps the stream whole).
    BOOL result = TRUE;
    if (last) result = DrvSendPage(surface);
    if (!sent) {
        pdev->flags |= kPdevOutputFailed;
        result = FALSE;
    }
    return result;
}

}  // namespace vexl
