// Pens.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"

using namespace vexl::gdi;

// ---- Pens ----------------------------------------------------------------------------------------

VEXL_API HPEN CreatePenIndirect(const LOGPEN* log)
{
    // Styles above PS_INSIDEFRAME are refused.
    if (!log || log->lopnStyle > UINT(PS_INSIDEFRAME)) return nullptr;
    std::lock_guard guard(GdiLock());
    auto pen = std::make_unique<PenObject>();
    pen->type = OBJ_PEN;
    pen->log = *log;
    // A width below 1, zero included, is stored as 1.
    if (pen->log.lopnWidth.x < 1) pen->log.lopnWidth.x = 1;
    return static_cast<HPEN>(AddObject(std::move(pen), true));
}

VEXL_API HPEN CreatePen(int style, int width, COLORREF color)
{
    // Only the x member of the width is used; y is set to 0.
    const LOGPEN log{UINT(style), {width, 0}, color};
    return CreatePenIndirect(&log);
}
