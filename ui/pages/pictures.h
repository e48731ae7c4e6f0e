// Pictures: the two resource libraries that hold them, their placement in a
// control by the picture layout table, transparent drawing over the page's
// background, the preview's colour adjustment, the process palette and the
// off-screen buffer that composes several pictures before they reach the
// screen.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// The picture library, loaded once per context; NULL when it cannot load.
HMODULE LoadPictureLibrary(DriverContext* context);
// The bitmap of a picture id from the library the range table gives it.
HBITMAP LoadPictureBitmap(DriverContext* context, std::uint32_t id);
HGLOBAL LoadPictureResource(DriverContext* context, std::uint32_t id);
void DrawIconPicture(DriverContext* context, HWND window, std::uint32_t id);

// A bitmap file a person picked (a watermark image): a bitmap compatible
// with the display, or NULL for a file that is not a sound bitmap.
HBITMAP LoadBitmapFile(const WCHAR* path, LONG* width, LONG* height);

void BeginBufferedDrawing(DriverContext* context);
void EndBufferedDrawing(DriverContext* context, HWND window, const RECT* area);

COLORREF AdjustPreviewColour(DriverContext* context, COLORREF colour, int grey);
// Major x 100 + minor of the common controls; 0 when unknown.
int GetCommonControlsVersion();

void DrawTransparentPicture(DriverContext* context, PageDesc* page, PageItem* item, HDC dc, const RECT* area, int x,
                            int y, std::uint32_t id, std::uint32_t flags, int noTheme);
void DrawAdjustedPicture(DriverContext* context, HDC dc, const RECT* area, int x, int y, std::uint32_t id,
                         std::uint32_t flags);
void PlacePicture(DriverContext* context, PageDesc* page, PageItem* item, HWND window, const RECT* area,
                  std::uint32_t id, std::uint32_t flags, int noTheme);

}  // namespace vexl::ui
