// The preview: the layered option pictures of a picture control drawn one
// over the other in the off-screen buffer, and the watermark and
// copy-protect overlays the watermark module draws on the page picture.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"
#include "platform/windows.h"

namespace vexl::ui {

// The item's layered picture; with a DC and area it is drawn there, else
// into the item's window.
void DrawOptionPicture(DriverContext* context, PageDesc* page, PageItem* item, HDC dc, const RECT* area);

// The overlays on a page picture of the given size, drawn into the buffer.
void DrawWatermarkPreview(DriverContext* context, PageItem* item, int pictureWidth, int pictureHeight, HDC dc,
                          const RECT* area);
void DrawCopyProtectPreview(DriverContext* context, PageItem* item, int pictureWidth, int pictureHeight, HDC dc,
                            const RECT* area);

}  // namespace vexl::ui
