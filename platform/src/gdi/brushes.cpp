// Brushes: solid, hatched and pattern brushes.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"

using namespace vexl::gdi;

// ---- Brushes ----------------------------------------------------------------------------------

VEXL_API HBRUSH CreateBrushIndirect(const LOGBRUSH* log)
{
    // A null LOGBRUSH returns null without setting a last error.
    if (!log) return nullptr;
    std::lock_guard guard(GdiLock());
    auto brush = std::make_unique<BrushObject>();
    brush->type = OBJ_BRUSH;
    brush->log = *log;
    // The 8×8 pattern is copied at creation with wrapped coordinates: a 3×2 bitmap gives the
    // columns 0,1,2,0,1,2,0,1 and the rows 0,1,0,1…. Later changes to the bitmap do not reach the
    // brush.
    if (log->lbStyle == BS_PATTERN) {
        BitmapObject* bitmap = FindBitmap(reinterpret_cast<HGDIOBJ>(log->lbHatch));
        // On this early return the unique_ptr frees the half-built brush.
        if (!bitmap) return nullptr;
        brush->monoPattern = bitmap->bitsPixel == 1;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) brush->pattern.push_back(bitmap->Get(x % bitmap->width, y % bitmap->height));
        }
    } else if (log->lbStyle == BS_HATCHED) {
        // Hatch indexes must be below HS_DDI_MAX.
        if (log->lbHatch >= HS_DDI_MAX) return nullptr;
    } else if (log->lbStyle != BS_SOLID && log->lbStyle != BS_NULL) {
        // Any style other than solid, null, hatched or pattern gives no brush.
        return nullptr;
    }
    return static_cast<HBRUSH>(AddObject(std::move(brush), true));
}

VEXL_API HBRUSH CreateSolidBrush(COLORREF color)
{
    const LOGBRUSH log{BS_SOLID, color, 0};
    return CreateBrushIndirect(&log);
}

VEXL_API HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    // A negative hatch is rejected before it is converted to the unsigned lbHatch.
    if (hatch < 0) return nullptr;
    const LOGBRUSH log{BS_HATCHED, color, ULONG_PTR(hatch)};
    return CreateBrushIndirect(&log);
}

VEXL_API HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    const LOGBRUSH log{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
    return CreateBrushIndirect(&log);
}
