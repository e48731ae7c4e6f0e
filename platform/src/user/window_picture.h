// Pictures of top-level windows for a person: the client surface with the
// caption and frame drawn around it, and the visible popups the window owns
// composited at their places. Windows have no non-client area here, so the
// picture grows by the frame while every client coordinate stays as it is.
#pragma once

#include "platform/windows.h"

namespace vexl::windows {

// The widths of the frame a top-level window would have, in pixels: the
// sides and the bottom, and the caption bar above (0 without WS_CAPTION).
struct FrameWidths {
    int side = 0;
    int caption = 0;
};
FrameWidths FrameOf(HWND window);

// A new surface (DeleteSurface it) showing the window's top-level window
// with its frame and its visible owned popups; clientAt gets where the
// top-level window's client (0, 0) lies in it. Null for an unknown window.
HBITMAP ComposeWindowPicture(HWND window, POINT& clientAt);

}  // namespace vexl::windows
