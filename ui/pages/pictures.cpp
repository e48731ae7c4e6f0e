#include "ui/pages/pictures.h"

namespace vexl::ui {

// Placeholder until the pictures are drawn: nothing loads and nothing is drawn.
HMODULE LoadPictureLibrary(DriverContext*) { return nullptr; }
HBITMAP LoadPictureBitmap(DriverContext*, std::uint32_t) { return nullptr; }
HGLOBAL LoadPictureResource(DriverContext*, std::uint32_t) { return nullptr; }
void DrawIconPicture(DriverContext*, HWND, std::uint32_t) {}
HBITMAP LoadBitmapFile(const WCHAR*, LONG*, LONG*) { return nullptr; }
void BeginBufferedDrawing(DriverContext*) {}
void EndBufferedDrawing(DriverContext*, HWND, const RECT*) {}
COLORREF AdjustPreviewColour(DriverContext*, COLORREF colour, int) { return colour; }
int GetCommonControlsVersion() { return 0; }
void DrawTransparentPicture(DriverContext*, PageDesc*, PageItem*, HDC, const RECT*, int, int, std::uint32_t,
                            std::uint32_t, int) {}
void DrawAdjustedPicture(DriverContext*, HDC, const RECT*, int, int, std::uint32_t, std::uint32_t) {}
void PlacePicture(DriverContext*, PageDesc*, PageItem*, HWND, const RECT*, std::uint32_t, std::uint32_t, int) {}

}  // namespace vexl::ui
