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

#include <cstddef>
#include <cstdint>

namespace vexl::ui {

// Placement and drawing flags of PlacePicture, DrawTransparentPicture and
// the picture layout table.
inline constexpr std::uint32_t kPictureOverTarget = 0x1;  // transparent pixels show what the target shows
inline constexpr std::uint32_t kPictureFill = 0x2;        // area = picture size; a draw stretches through the buffer
inline constexpr std::uint32_t kPictureOpaque = 0x4;      // copied without transparency
inline constexpr std::uint32_t kPictureCentreX = 0x10;
inline constexpr std::uint32_t kPictureRightX = 0x20;
inline constexpr std::uint32_t kPictureMiddleY = 0x40;
inline constexpr std::uint32_t kPictureBottomY = 0x80;
inline constexpr std::uint32_t kPictureCentred = kPictureCentreX | kPictureMiddleY;
inline constexpr std::uint32_t kPicturePaint = 0x1000;      // combined with the target by SRCPAINT
inline constexpr std::uint32_t kPictureAnd = 0x2000;        // by SRCAND
inline constexpr std::uint32_t kPictureMergePaint = 0x4000;  // by MERGEPAINT

// The transparent colour of pictures that are not 4-bit.
inline constexpr COLORREF kPictureTransparentColour = RGB(204, 0, 51);

// The adjustment values of a preview, each 0 to 100 with 50 neutral.
enum PreviewAdjustmentIndex { kBrightness, kContrast, kSaturation, kBalanceRed, kBalanceGreen, kBalanceBlue };
inline constexpr int kNeutralAdjustment = 50;

// The pictures' state of the work area with its defaults in place
// (background COLOR_BTNFACE, adjustment values 50).
PageEngineState& GetPictureState(DriverContext* context);
// Puts the six adjustment values back to 50.
void ResetPreviewAdjustment(DriverContext* context);

// The library a picture id lives in by the library range table: 0 the UI
// resource library, 1 the picture library, -1 none.
inline constexpr int kUiLibrary = 0;
inline constexpr int kPictureLibrary = 1;
int FindPictureLibrary(std::uint32_t id);
// The first layout row of the picture, or NULL.
const PictureLayoutRow* FindPictureLayout(std::uint32_t id);

// The picture library, loaded once per context; NULL when it cannot load.
HMODULE LoadPictureLibrary(DriverContext* context);
// The bitmap of a picture id from the library the range table gives it.
HBITMAP LoadPictureBitmap(DriverContext* context, std::uint32_t id);
HGLOBAL LoadPictureResource(DriverContext* context, std::uint32_t id);
// Whether the libraries hold a picture of that id.
bool HasPicture(DriverContext* context, std::uint32_t id);
void DrawIconPicture(DriverContext* context, HWND window, std::uint32_t id);

// A bitmap file a person picked (a watermark image): a bitmap compatible
// with the display, or NULL for a file that is not a sound bitmap.
HBITMAP LoadBitmapFile(const WCHAR* path, LONG* width, LONG* height);
// The same for the bytes of such a file.
HBITMAP CreateBitmapFromFileBytes(const std::uint8_t* bytes, std::size_t size, LONG* width, LONG* height);

void BeginBufferedDrawing(DriverContext* context);
void EndBufferedDrawing(DriverContext* context, HWND window, const RECT* area);

COLORREF AdjustPreviewColour(DriverContext* context, COLORREF colour, int grey);
// Whether the display is palette-based (tested once a process).
bool IsPaletteDisplay();
// Deletes the process palette and forgets its entries and the display's
// test, as the library's process detach does.
void ForgetProcessPalette();
// The process palette of palette displays (elsewhere nothing happens): a
// non-negative index sets that entry; a negative one selects the palette
// into the DC (foreground) and realises it, answering the palette it
// replaced.
HPALETTE PreviewPalette(HDC dc, int index, COLORREF colour);
// Major x 100 + minor of the common controls; 0 when unknown.
int GetCommonControlsVersion();

void DrawTransparentPicture(DriverContext* context, PageDesc* page, PageItem* item, HDC dc, const RECT* area, int x,
                            int y, std::uint32_t id, std::uint32_t flags, int noTheme);
void DrawAdjustedPicture(DriverContext* context, HDC dc, const RECT* area, int x, int y, std::uint32_t id,
                         std::uint32_t flags);
// Where a picture of that size lands in the place (its client rectangle)
// when it is placed there without a fill: its layout row's offsets and
// flags with the given ones, anchored as PlacePicture anchors it.
RECT GetPicturePlace(std::uint32_t id, std::uint32_t flags, const RECT& place, SIZE size);
void PlacePicture(DriverContext* context, PageDesc* page, PageItem* item, HWND window, const RECT* area,
                  std::uint32_t id, std::uint32_t flags, int noTheme);
// Draws a mark of a page picture (a bound edge, a staple) into the area of
// the paint DC where the page picture lies at `sheet` (in the area's own
// coordinates, its corner at 0, 0): the mark's layout offsets are taken from
// the sheet's corner, as they are in a control whose page picture sits at
// its origin.
void PlacePictureOnPage(DriverContext* context, PageDesc* page, PageItem* item, const RECT& area, const RECT& sheet,
                        std::uint32_t id, std::uint32_t flags);

// Makes the pictures drawn during its life go into dc (the paint DC slot),
// as a control that paints or a row that is drawn does; the slot's earlier
// DC comes back at its end.
class PaintDcScope {
public:
    PaintDcScope(DriverContext* context, HDC dc);
    ~PaintDcScope();
    PaintDcScope(const PaintDcScope&) = delete;
    PaintDcScope& operator=(const PaintDcScope&) = delete;

private:
    DriverContext* context_;
    void* previous_;
};

// Places the picture centred in the square of the row's height at the left
// of a drawn row, over what the row shows.
void PlaceRowPicture(DriverContext* context, HDC dc, const RECT& row, std::uint32_t id);

}  // namespace vexl::ui
