// What a drawing left on a surface of the in-memory GDI: the bounds of the
// pixels that differ from a background colour, and how many do.
#pragma once

#include "platform/gdi_surface.h"

#include <algorithm>

namespace vexl::test {

// Empty bounds when every pixel is the background.
inline RECT InkBounds(HBITMAP surface, COLORREF background, int* count = nullptr)
{
    const SIZE size = gdi::SurfaceSize(surface);
    RECT bounds{0, 0, 0, 0};
    int n = 0;
    for (int y = 0; y < size.cy; ++y) {
        for (int x = 0; x < size.cx; ++x) {
            if (gdi::SurfacePixel(surface, x, y) == background) continue;
            ++n;
            if (IsRectEmpty(&bounds)) {
                bounds = {x, y, x + 1, y + 1};
                continue;
            }
            bounds = {std::min<LONG>(bounds.left, x), std::min<LONG>(bounds.top, y), std::max<LONG>(bounds.right, x + 1),
                      std::max<LONG>(bounds.bottom, y + 1)};
        }
    }
    if (count != nullptr) *count = n;
    return bounds;
}

}  // namespace vexl::test
