// The preview: the layered option pictures of a picture control drawn one
// over the other in the off-screen buffer, and the watermark and
// copy-protect overlays the watermark module draws on the page picture.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// The item's layered picture; with a DC and area it is drawn there, else
// into the item's window.
void DrawOptionPicture(DriverContext* context, PageDesc* page, PageItem* item, HDC dc, const RECT* area);

// What the item's window would show if drawn now, as a number: the layers
// it draws with their brightness, the adjustment, the background and the
// window's size. 0 for a picture with an overlay shown (the watermark or
// the copy-protect pattern), which reads many more settings, and for a
// picture without a window: such a picture is always drawn again.
std::uint64_t OptionPictureRecipe(DriverContext* context, PageDesc* page, PageItem* item);

// The recipe of what the window showed when it was last painted (0: not
// known), and the one it shows now.
std::uint64_t PaintedPictureRecipe(DriverContext* context, void* window);
void RememberPaintedPicture(DriverContext* context, void* window, std::uint64_t recipe);

// The overlays on a page picture of the given size, drawn into the buffer.
void DrawWatermarkPreview(DriverContext* context, PageItem* item, int pictureWidth, int pictureHeight, HDC dc,
                          const RECT* area);
void DrawCopyProtectPreview(DriverContext* context, PageItem* item, int pictureWidth, int pictureHeight, HDC dc,
                            const RECT* area);

// ---- the pieces the overlays are made of ------------------------------------------------

// 100 x the sine and cosine of a whole degree, rounded; degrees outside
// 0..359 are taken modulo 360.
struct RotationEntry {
    std::int16_t sine;
    std::int16_t cosine;
};
RotationEntry GetRotationEntry(int degrees);

// The size of a page picture in the preview (50 x 69 portrait, 68 x 50
// landscape); false for a picture that is no page picture.
bool GetPagePictureSize(std::uint32_t pictureId, int* width, int* height);

// The pixel height of a font of the points on the preview's page, whose
// shorter edge is 50 pixels: MulDiv(points, 50, 72) divided by the paper's
// shorter edge in inches, at least 3 pixels for turned text and 2 for level
// text. 0 when the paper is not known or is under an inch: the overlay is
// then not drawn.
int GetPreviewFontHeight(DriverContext* context, int points, bool turned);

}  // namespace vexl::ui
