// Pictures: the library range table, the layout table, bitmap files, the
// off-screen buffer, the preview's colour adjustment and palette, and the
// transparent drawing of resource pictures over a colour, the page's themed
// background or what the target already shows.
#include "ui/pages/pictures.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "common/storage/resources.h"
#include "platform/commctrl.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/themes.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/controls.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace vexl::ui {
namespace {

// ---- the library range table ----------------------------------------------------------------

struct PictureLibraryRange {
    // The lowest id of the row's range; the range includes both ends.
    std::uint16_t first;
    // The highest id of the range, included.
    std::uint16_t last;
    // The library constant that FindPictureLibrary returns for ids in this row.
    int library;
};

// The first row that holds an id decides its library; the zero row ends it.
constexpr PictureLibraryRange kPictureLibraryRanges[] = {
    {8213, 10000, kPictureLibrary}, {6001, 6228, kUiLibrary},      {6239, 6400, kUiLibrary},
    {7955, 7972, kUiLibrary},       {7983, 7999, kUiLibrary},      {8101, 8169, kUiLibrary},
    {8184, 8212, kUiLibrary},       {6229, 6238, kPictureLibrary}, {6401, 7954, kPictureLibrary},
    {7973, 7982, kPictureLibrary},  {8000, 8100, kPictureLibrary}, {8170, 8183, kPictureLibrary},
    // The rows of this model's picture lists are pictures of their options'
    // ids: binding, page order and staple position, then the fold types and
    // the N-up layouts.
    {13838, 13855, kPictureLibrary}, {14030, 14033, kPictureLibrary}, {14400, 14424, kPictureLibrary},
    {0, 0, 0},
};

// ---- packed DIBs of bitmap resources ----------------------------------------------------------

constexpr std::size_t kInfoHeaderSize = 40;

// A bitmap resource (header, colour table, pixels) checked against its size.
struct PackedDib {
    // Start of the header; the colour table starts at header.biSize bytes from here.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    BITMAPINFOHEADER header{};
    std::size_t colours = 0;     // entries of the colour table
    std::size_t bitsOffset = 0;  // where the pixels start
    // Set only for a 4-bit BI_RLE4 or an 8-bit BI_RLE8 picture; the pixel size is then biSizeImage
    // instead of stride times height.
    bool rle = false;
};

// Reads the 40-byte little-endian BITMAPINFOHEADER field by field at its fixed offsets, so the
// header can sit at any alignment inside a resource or a file buffer.
BITMAPINFOHEADER ReadInfoHeader(const std::uint8_t* p)
{
    BITMAPINFOHEADER h{};
    h.biSize = ReadLe32(p);
    h.biWidth = static_cast<LONG>(ReadLe32(p + 4));
    h.biHeight = static_cast<LONG>(ReadLe32(p + 8));
    h.biPlanes = ReadLe16(p + 12);
    h.biBitCount = ReadLe16(p + 14);
    h.biCompression = ReadLe32(p + 16);
    h.biSizeImage = ReadLe32(p + 20);
    h.biXPelsPerMeter = static_cast<LONG>(ReadLe32(p + 24));
    h.biYPelsPerMeter = static_cast<LONG>(ReadLe32(p + 28));
    h.biClrUsed = ReadLe32(p + 32);
    h.biClrImportant = ReadLe32(p + 36);
    return h;
}

// Bytes in one pixel row, rounded up to a multiple of 4. For example, 4 bits at width 10 gives 40
// bits, (40 + 31) / 32 = 2 words, so 8 bytes.
std::size_t Stride(std::uint32_t bits, std::uint32_t width)
{
    return ((std::size_t(bits) * width + 31) / 32) * 4;
}

// Checks that the header, the colour table and the pixels fit inside size. Any layout it cannot
// bound returns nullopt, so later reads through the result stay within the resource.
std::optional<PackedDib> ReadPackedDib(const void* data, std::size_t size)
{
    if (data == nullptr || size < kInfoHeaderSize) return std::nullopt;
    PackedDib dib;
    dib.data = static_cast<const std::uint8_t*>(data);
    dib.size = size;
    dib.header = ReadInfoHeader(dib.data);
    const BITMAPINFOHEADER& h = dib.header;
    // A height of INT32_MIN is refused because negating it for the absolute height would overflow.
    if (h.biSize < kInfoHeaderSize || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN)
        return std::nullopt;
    const std::uint32_t height = static_cast<std::uint32_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    std::size_t tableBytes = 0;
    // The colour count is biClrUsed capped at 1 << bits, with 0 meaning the full table. For
    // example, 4 bits with biClrUsed 0 gives 16 entries, or 64 bytes.
    if (h.biBitCount <= 8) {
        const std::size_t most = std::size_t(1) << h.biBitCount;
        dib.colours = h.biClrUsed == 0 ? most : std::min<std::size_t>(h.biClrUsed, most);
        tableBytes = dib.colours * 4;
        dib.rle = (h.biBitCount == 4 && h.biCompression == BI_RLE4) || (h.biBitCount == 8 && h.biCompression == BI_RLE8);
        if (!dib.rle && h.biCompression != BI_RGB) return std::nullopt;
    } else if (h.biCompression == BI_BITFIELDS) {
        // The three DWORD colour masks that follow the header for BI_BITFIELDS.
        tableBytes = 12;
    }
    dib.bitsOffset = h.biSize + tableBytes;
    if (dib.bitsOffset > size) return std::nullopt;
    const std::size_t available = size - dib.bitsOffset;
    // RLE pixels end at their end-of-bitmap code within biSizeImage bytes.
    const std::size_t needed = dib.rle ? h.biSizeImage : Stride(h.biBitCount, std::uint32_t(h.biWidth)) * height;
    // An RLE picture that declares 0 bytes of pixels is refused, since its size cannot be checked.
    if (needed > available || (dib.rle && needed == 0)) return std::nullopt;
    return dib;
}

// Table entries are RGBQUADs stored blue, green, red, reserved, and the table starts right after
// the header.
COLORREF TableColour(const PackedDib& dib, std::size_t index)
{
    const std::uint8_t* q = dib.data + dib.header.biSize + index * 4;  // blue, green, red, reserved
    return RGB(q[2], q[1], q[0]);
}

// A display bitmap of the DIB whose colour table passes through map.
template <typename Map>
HBITMAP BitmapWithColours(const PackedDib& dib, Map map)
{
    // Copies the header and the colour table, and only these, so the resource itself is never
    // written.
    std::vector<std::uint8_t> info(dib.data, dib.data + dib.bitsOffset);
    // For pictures of more than 8 bits colours is 0, so map is never called and the pixels keep
    // their own colours.
    for (std::size_t i = 0; i < dib.colours; ++i) {
        const COLORREF colour = map(i, TableColour(dib, i));
        std::uint8_t* q = info.data() + dib.header.biSize + i * 4;
        q[0] = GetBValue(colour), q[1] = GetGValue(colour), q[2] = GetRValue(colour), q[3] = 0;
    }
    BITMAPINFOHEADER header{};
    // The header passed to CreateDIBitmap is the first sizeof(BITMAPINFOHEADER) bytes of the
    // rewritten copy.
    std::memcpy(&header, info.data(), sizeof(header));
    return CreateDIBitmap(nullptr, &header, CBM_INIT, dib.data + dib.bitsOffset,
                          reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
}

// ---- memory DCs --------------------------------------------------------------------------------

// A memory DC with a bitmap of its own (made compatible with a DC) or a
// given bitmap selected; both are freed with it unless the bitmap is lent.
class MemoryDc {
public:
    // Owns the bitmap it creates. When the DC fails or a side is not positive, no bitmap is made
    // and the object tests false.
    MemoryDc(HDC compatible, int width, int height)
    {
        dc_ = CreateCompatibleDC(compatible);
        bitmap_ = dc_ != nullptr && width > 0 && height > 0 ? CreateCompatibleBitmap(compatible, width, height) : nullptr;
        owned_ = true;
        Select();
    }
    // Only borrows the bitmap: owned_ stays false, so the destructor deselects it but does not
    // delete it.
    MemoryDc(HDC compatible, HBITMAP bitmap) : bitmap_(bitmap)
    {
        dc_ = CreateCompatibleDC(compatible);
        Select();
    }
    // The old object is selected back first, because GDI does not delete a bitmap that is still
    // selected into a DC.
    ~MemoryDc()
    {
        if (old_ != nullptr) SelectObject(dc_, old_);
        if (owned_ && bitmap_ != nullptr) DeleteObject(bitmap_);
        if (dc_ != nullptr) DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    // True only when a bitmap was selected, which needs both the DC and the bitmap.
    explicit operator bool() const { return old_ != nullptr; }
    HDC dc() const { return dc_; }

private:
    void Select()
    {
        if (dc_ != nullptr && bitmap_ != nullptr) old_ = SelectObject(dc_, bitmap_);
    }
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    bool owned_ = false;
};

// A bitmap that is deleted with its holder.
struct OwnedBitmap {
    // Deleted by the destructor, so it must not be deleted anywhere else; a null handle is
    // allowed.
    HBITMAP handle = nullptr;
    explicit OwnedBitmap(HBITMAP bitmap) : handle(bitmap) {}
    ~OwnedBitmap()
    {
        if (handle != nullptr) DeleteObject(handle);
    }
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
};

// Returns 0 by 0 for a null bitmap or a failed query, and callers treat a width of 0 or less as
// nothing to draw.
SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP record{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(record), &record) == 0) return SIZE{0, 0};
    return SIZE{record.bmWidth, record.bmHeight};
}

void FillWithColour(HDC dc, int width, int height, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

// A set bit 0 of rdmMachineTypeColor means colour. Without a context or a store the machine counts
// as colour.
bool IsMonochromeMachine(DriverContext* context)
{
    return context != nullptr && context->store != nullptr && (GetItemValue(context, rdmMachineTypeColor) & 1) == 0;
}

// The packed DIB of a picture id, from the library the range table gives it.
std::optional<PackedDib> FindPictureDib(DriverContext* context, std::uint32_t id, HMODULE* libraryOut = nullptr);

// ---- the transparent colour --------------------------------------------------------------------

// A 4-bit picture's transparent colour is its bottom-left pixel: for an RLE
// picture read from the loaded bitmap, else the colour table's entry of that
// pixel's high nibble. Every other picture uses RGB(204, 0, 51).
COLORREF TransparentColourOf(const PackedDib& dib, HBITMAP loaded)
{
    // The high nibble holds the leftmost pixel of a 4-bit row, so the first byte of the bottom row
    // gives the bottom-left pixel.
    if (dib.header.biBitCount != 4) return kPictureTransparentColour;
    if (dib.rle) {
        const SIZE size = BitmapSize(loaded);
        // Selects the loaded bitmap into a DC of its own just for the GetPixel call; the probe
        // releases it on return.
        MemoryDc probe(nullptr, loaded);
        if (!probe || size.cy <= 0) return kPictureTransparentColour;
        return GetPixel(probe.dc(), 0, size.cy - 1);
    }
    const std::uint32_t height = static_cast<std::uint32_t>(dib.header.biHeight < 0 ? -dib.header.biHeight : dib.header.biHeight);
    // A bottom-up DIB stores its bottom row first; a top-down one last.
    const std::size_t row = dib.header.biHeight < 0 ? (height - 1) * Stride(4, std::uint32_t(dib.header.biWidth)) : 0;
    const std::size_t index = dib.data[dib.bitsOffset + row] >> 4;
    // An index past the table falls back to the default transparent colour.
    return index < dib.colours ? TableColour(dib, index) : kPictureTransparentColour;
}

// ---- the themed background ---------------------------------------------------------------------

struct ThemeLibrary {
    // Loaded at construction and freed at destruction, so the theme DLL stays loaded only while
    // one draw runs.
    HMODULE module = nullptr;
    OpenThemeDataProc open = nullptr;
    CloseThemeDataProc close = nullptr;
    DrawThemeBackgroundProc draw = nullptr;
    IsThemeActiveProc active = nullptr;
    ThemeLibrary()
    {
        module = LoadLibraryW(u"UxTheme.DLL");
        if (module == nullptr) return;
        open = reinterpret_cast<OpenThemeDataProc>(reinterpret_cast<void*>(GetProcAddress(module, "OpenThemeData")));
        close = reinterpret_cast<CloseThemeDataProc>(reinterpret_cast<void*>(GetProcAddress(module, "CloseThemeData")));
        draw = reinterpret_cast<DrawThemeBackgroundProc>(
            reinterpret_cast<void*>(GetProcAddress(module, "DrawThemeBackground")));
        active = reinterpret_cast<IsThemeActiveProc>(reinterpret_cast<void*>(GetProcAddress(module, "IsThemeActive")));
    }
    ~ThemeLibrary()
    {
        if (module != nullptr) FreeLibrary(module);
    }
    ThemeLibrary(const ThemeLibrary&) = delete;
    ThemeLibrary& operator=(const ThemeLibrary&) = delete;
    // The drawing is attempted only when all four entry points were found.
    bool Complete() const { return open != nullptr && close != nullptr && draw != nullptr && active != nullptr; }
};

constexpr int kTabPanePart = 9;

// Draws the tab pane of the page's theme under the control into the work
// DC (whose origin is the area's top-left in the control); false when the
// page is not themed and the caller uses the background colour.
bool DrawThemedBackground(PageDesc* page, PageItem* item, HDC work, const RECT& area, COLORREF background, int noTheme)
{
    // The themed pane is drawn only over the plain button-face background, when themes are not
    // turned off, when no modal loop is running on the page, and when both windows exist.
    if (noTheme != 0 || background != GetSysColor(COLOR_BTNFACE) || page == nullptr || page->window == nullptr ||
        page->modalRunning != 0 || item == nullptr || item->window == nullptr)
        return false;
    ThemeLibrary theme;
    if (!theme.Complete()) return false;
    HWND pageWindow = static_cast<HWND>(page->window);
    HWND control = static_cast<HWND>(item->window);
    HTHEME handle = theme.open(pageWindow, u"Tab");
    if (handle == nullptr) return false;
    bool drawn = false;
    // Needs an active theme and common controls 6.0 or later, which GetCommonControlsVersion
    // reports as 600.
    if (theme.active() == TRUE && GetCommonControlsVersion() >= 600) {
        RECT pane{};
        GetClientRect(pageWindow, &pane);
        // With FALSE, TCM_ADJUSTRECT turns the page's client rectangle into the tab display area,
        // which is the pane to draw.
        SendMessageW(pageWindow, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&pane));
        MapWindowPoints(pageWindow, control, reinterpret_cast<POINT*>(&pane), 2);
        RECT clip{};
        GetClientRect(control, &clip);
        // Both rectangles are shifted by the area's top-left, because the work DC's origin is that
        // point of the control.
        OffsetRect(&pane, -area.left, -area.top);
        OffsetRect(&clip, -area.left, -area.top);
        drawn = theme.draw(handle, work, kTabPanePart, 0, &pane, &clip) == S_OK;
    }
    // The theme handle is closed whether or not the drawing succeeded.
    theme.close(handle);
    return drawn;
}

// ---- the off-screen buffer ---------------------------------------------------------------------

// The DC and area a draw goes to: while buffering the buffer (made at the
// first draw from the target's content) with the area moved to (0, 0).
bool RouteToBuffer(DriverContext* context, HDC* dc, RECT* area)
{
    // Without buffering the DC and the area pass through unchanged.
    PageEngineState& state = GetPictureState(context);
    if (state.buffering == 0) return true;
    // The first draw of a buffered pass sets the buffer's size from its area. Later draws reuse
    // that buffer whatever their own area, with the area only moved to (0, 0).
    if (state.bufferDc == nullptr) {
        const int width = area->right - area->left, height = area->bottom - area->top;
        // Returns false on an empty area or a failed allocation, and a half-made DC is deleted, so
        // the caller draws nothing.
        if (width <= 0 || height <= 0) return false;
        HDC buffer = CreateCompatibleDC(*dc);
        HBITMAP bitmap = buffer != nullptr ? CreateCompatibleBitmap(*dc, width, height) : nullptr;
        if (bitmap == nullptr) {
            if (buffer != nullptr) DeleteDC(buffer);
            return false;
        }
        state.bufferDc = buffer;
        state.bufferBitmap = bitmap;
        state.bufferOldBitmap = SelectObject(buffer, bitmap);
        state.bufferWidth = width;
        state.bufferHeight = height;
        // Copies what the target already shows, so transparent parts and later SRCCOPY background
        // reads see it.
        BitBlt(buffer, 0, 0, width, height, *dc, area->left, area->top, SRCCOPY);
    }
    *dc = static_cast<HDC>(state.bufferDc);
    OffsetRect(area, -area->left, -area->top);
    return true;
}

// The bitmap is deselected before either is deleted. Every field is zeroed, so calling it again or
// with no buffer does nothing.
void FreeBuffer(PageEngineState& state)
{
    if (state.bufferDc != nullptr) {
        SelectObject(static_cast<HDC>(state.bufferDc), state.bufferOldBitmap);
        DeleteDC(static_cast<HDC>(state.bufferDc));
    }
    if (state.bufferBitmap != nullptr) DeleteObject(state.bufferBitmap);
    state.bufferDc = nullptr;
    state.bufferBitmap = nullptr;
    state.bufferOldBitmap = nullptr;
    state.bufferWidth = 0;
    state.bufferHeight = 0;
    // Clearing stretched here makes a new buffered pass start unstretched.
    state.stretched = 0;
}

// ---- the process palette -----------------------------------------------------------------------

// LOGPALETTE with its 256 entries.
struct ProcessPaletteTable {
    // Laid out like LOGPALETTE followed by 256 entries, so the table can be handed to
    // CreatePalette through a cast.
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
};

// The palette of the process: whether the display needs one, its entries,
// and the one logical palette made from them at the first realisation and
// kept until the library goes.
struct ProcessPalette {
    // Empty until IsPaletteDisplay first asks, and emptied again by ForgetProcessPalette.
    std::optional<bool> paletteDisplay;  // tested at the first question
    // Guards every field. std::mutex is not recursive, so code holding it must not call
    // IsPaletteDisplay.
    std::mutex lock;
    ProcessPaletteTable table{0x300, 256, {}};
    HPALETTE handle = nullptr;
};

// A function-local static, built once on first use and destroyed at process or library exit.
ProcessPalette& Palette()
{
    static ProcessPalette palette;
    return palette;
}

// ---- drawing -----------------------------------------------------------------------------------

// The adjusted copy of a palette picture: every colour table entry through
// AdjustPreviewColour, entered into the process palette, which is realised
// in the target. NULL for pictures of more than 8 bits.
HBITMAP AdjustedPicture(DriverContext* context, HDC target, const PackedDib& dib, bool grey)
{
    // Returns null for pictures of more than 8 bits; callers then draw the original bitmap.
    if (dib.header.biBitCount > 8) return nullptr;
    HBITMAP adjusted = BitmapWithColours(dib, [&](std::size_t index, COLORREF colour) {
        const COLORREF result = AdjustPreviewColour(context, colour, grey ? 1 : 0);
        // Each adjusted colour also goes to the same index of the process palette; on a display
        // without a palette this does nothing.
        PreviewPalette(target, static_cast<int>(index), result);
        return result;
    });
    // Index -1 builds or updates the palette and realises it in the target. The previous palette
    // is then selected back, but the realised entries stay in the system palette.
    HPALETTE previous = PreviewPalette(target, -1, 0);
    if (previous != nullptr) SelectPalette(target, previous, FALSE);
    return adjusted;
}

// The rop of a picture drawn without a mask or combined after it.
DWORD CombiningRop(std::uint32_t flags)
{
    // Precedence when several flags are set: opaque, then AND, then MERGEPAINT, with OR (SRCPAINT)
    // as the default, which kPicturePaint also gets.
    if (flags & kPictureOpaque) return SRCCOPY;
    if (flags & kPictureAnd) return SRCAND;
    if (flags & kPictureMergePaint) return MERGEPAINT;
    return SRCPAINT;
}

struct PictureDraw {
    DriverContext* context;
    PageDesc* page;
    PageItem* item;
    HDC target;
    // After RouteToBuffer this is in buffer coordinates, starting at (0, 0).
    RECT area;  // in the target
    // Before AnchorPicture this is the anchor point; after it, the top-left of the picture.
    int x;      // the picture's top-left, relative to the area
    int y;
    std::uint32_t flags;
    int noTheme;
    COLORREF background;
};

// The picture's top-left from its anchor: the x position is its centre
// (0x10) or right edge (0x20), the y position its middle (0x40) or bottom
// edge (0x80).
void AnchorPicture(PictureDraw& draw, std::uint32_t flags, SIZE size)
{
    // Right takes precedence over centre, and bottom over middle. For example, a picture 40 wide
    // with its centre at x 100 gets x 80.
    if (flags & kPictureRightX)
        draw.x -= size.cx;
    else if (flags & kPictureCentreX)
        draw.x -= size.cx / 2;
    if (flags & kPictureBottomY)
        draw.y -= size.cy;
    else if (flags & kPictureMiddleY)
        draw.y -= size.cy / 2;
}

// Composes the picture over its background in a work DC of the area's size
// and copies the result to the target's area.
void ComposePicture(const PictureDraw& draw, HBITMAP picture, const std::optional<PackedDib>& dib, HBITMAP colours)
{
    const int width = draw.area.right - draw.area.left, height = draw.area.bottom - draw.area.top;
    const SIZE size = BitmapSize(picture);
    // A null picture has a width of 0, so a failed load draws nothing.
    if (width <= 0 || height <= 0 || size.cx <= 0) return;
    // Any combining flag bypasses the mask and the transparent colour completely.
    const bool unmasked = (draw.flags & (kPictureOpaque | kPicturePaint | kPictureAnd | kPictureMergePaint)) != 0;
    const bool plain = unmasked || !dib || dib->header.biBitCount > 8;
    // Read before the picture is selected into the source DC.
    const COLORREF transparent = plain ? kPictureTransparentColour : TransparentColourOf(*dib, picture);
    MemoryDc work(draw.target, width, height);
    // The adjusted colour copy, when given, is the source. The mask is still built from the DIB's
    // original table and transparent colour, so both bitmaps must come from the same picture.
    MemoryDc source(draw.target, colours != nullptr ? colours : picture);
    if (!work || !source) return;
    if (plain) {
        // The plain path starts from what the target shows, so only the picture's own rectangle
        // changes.
        BitBlt(work.dc(), 0, 0, width, height, draw.target, draw.area.left, draw.area.top, SRCCOPY);
        // A picture of more than 8 bits has no transparent colour: it is
        // copied as it is unless a combining flag asks otherwise.
        const DWORD rop = unmasked ? CombiningRop(draw.flags) : SRCCOPY;
        BitBlt(work.dc(), draw.x, draw.y, size.cx, size.cy, source.dc(), 0, 0, rop);
    } else {
        // Black where the table entry is the transparent colour, white elsewhere. Entries that
        // equal the transparent colour by value count as transparent too.
        OwnedBitmap mask(BitmapWithColours(*dib, [&](std::size_t, COLORREF c) {
            return c == transparent ? RGB(0, 0, 0) : RGB(255, 255, 255);
        }));
        OwnedBitmap inverse(BitmapWithColours(*dib, [&](std::size_t, COLORREF c) {
            return c == transparent ? RGB(255, 255, 255) : RGB(0, 0, 0);
        }));
        MemoryDc maskDc(draw.target, mask.handle);
        MemoryDc inverseDc(draw.target, inverse.handle);
        MemoryDc masked(draw.target, size.cx, size.cy);
        if (!maskDc || !inverseDc || !masked) return;
        // The picture with its transparent pixels black.
        BitBlt(masked.dc(), 0, 0, size.cx, size.cy, maskDc.dc(), 0, 0, SRCCOPY);
        BitBlt(masked.dc(), 0, 0, size.cx, size.cy, source.dc(), 0, 0, SRCAND);
        // The background, black under the picture's own pixels.
        if (draw.flags & kPictureOverTarget) {
            BitBlt(work.dc(), 0, 0, width, height, draw.target, draw.area.left, draw.area.top, SRCCOPY);
        } else if (!DrawThemedBackground(draw.page, draw.item, work.dc(), draw.area, draw.background, draw.noTheme)) {
            FillWithColour(work.dc(), width, height, draw.background);
        }
        // The inverse mask is white only at transparent pixels, so the AND keeps the background
        // there and blacks it out under the picture.
        BitBlt(work.dc(), draw.x, draw.y, size.cx, size.cy, inverseDc.dc(), 0, 0, SRCAND);
        // No combining flag can be set on this path, so the rop is always SRCPAINT, and the OR
        // puts the blacked-out picture into the black hole.
        BitBlt(work.dc(), draw.x, draw.y, size.cx, size.cy, masked.dc(), 0, 0, CombiningRop(draw.flags));
    }
    // The finished area replaces the target's area in one copy, so the picture never shows
    // half-drawn.
    BitBlt(draw.target, draw.area.left, draw.area.top, width, height, work.dc(), 0, 0, SRCCOPY);
}

// A fill picture: adjusted, copied 1:1 to the buffer's top-left, from where
// EndBufferedDrawing stretches it over the control.
void DrawFillPicture(DriverContext* context, HDC target, const RECT& area, HBITMAP picture,
                     const std::optional<PackedDib>& dib)
{
    // Marks the state as stretched, so a later EndBufferedDrawing stretches this 1:1 copy over its
    // target. Without buffering the copy goes straight to the area at its own size.
    const SIZE size = BitmapSize(picture);
    // Grey adjustment is used on monochrome machines. With no DIB or a picture of more than 8
    // bits, the original bitmap is copied.
    OwnedBitmap adjusted(dib ? AdjustedPicture(context, target, *dib, IsMonochromeMachine(context)) : nullptr);
    MemoryDc source(target, adjusted.handle != nullptr ? adjusted.handle : picture);
    if (!source) return;
    PageEngineState& state = GetPictureState(context);
    state.stretched = 1;
    state.stretchedWidth = size.cx;
    state.stretchedHeight = size.cy;
    BitBlt(target, area.left, area.top, size.cx, size.cy, source.dc(), 0, 0, SRCCOPY);
}

// Ids outside every range get no library and so no picture.
HMODULE LibraryOfPicture(DriverContext* context, std::uint32_t id)
{
    switch (FindPictureLibrary(id)) {
    case kUiLibrary:
        return LoadUiResourceLibrary(context);
    case kPictureLibrary:
        return LoadPictureLibrary(context);
    default:
        return nullptr;
    }
}

// The library is reported even when the resource is then not found, or when the id does not fit
// the 16 bits of an integer resource id.
std::optional<PackedDib> FindPictureDib(DriverContext* context, std::uint32_t id, HMODULE* libraryOut)
{
    HMODULE library = LibraryOfPicture(context, id);
    if (libraryOut != nullptr) *libraryOut = library;
    if (library == nullptr || id > 0xFFFF) return std::nullopt;
    HRSRC resource = FindResourceW(library, MAKEINTRESOURCEW(static_cast<WORD>(id)), RT_BITMAP);
    if (resource == nullptr) return std::nullopt;
    HGLOBAL data = LoadResource(library, resource);
    // ReadPackedDib refuses a null pointer, which covers a failed load or lock.
    return ReadPackedDib(LockResource(data), SizeofResource(library, resource));
}

}  // namespace

// ---- the work area ------------------------------------------------------------------------------

PageEngineState& GetPictureState(DriverContext* context)
{
    // Needs a non-null context and work area. On the first call it sets the default background to
    // the button-face colour and every preview adjustment to neutral.
    PageEngineState& state = context->workArea->pageEngine;
    if (state.picturesReady == 0) {
        state.picturesReady = 1;
        state.pictureBackground = GetSysColor(COLOR_BTNFACE);
        std::fill(std::begin(state.previewAdjustment), std::end(state.previewAdjustment), kNeutralAdjustment);
    }
    return state;
}

void ResetPreviewAdjustment(DriverContext* context)
{
    PageEngineState& state = GetPictureState(context);
    std::fill(std::begin(state.previewAdjustment), std::end(state.previewAdjustment), kNeutralAdjustment);
}

// ---- libraries and tables ------------------------------------------------------------------------

int FindPictureLibrary(std::uint32_t id)
{
    // Rows are tried in table order and the first that holds the id wins. For example, 6230 misses
    // the first three rows and falls in 6229 to 6238, so it is in the picture library. An id of 0
    // or one in no row gives -1.
    for (const PictureLibraryRange* row = kPictureLibraryRanges; row->first != 0; ++row) {
        if (id >= row->first && id <= row->last) return row->library;
    }
    return -1;
}

bool HasPicture(DriverContext* context, std::uint32_t id)
{
    // Loads the bitmap only to prove that it exists, then deletes it again.
    if (FindPictureLibrary(id) < 0) return false;
    const HBITMAP bitmap = LoadPictureBitmap(context, id);
    if (bitmap == nullptr) return false;
    DeleteObject(bitmap);
    return true;
}

const PictureLayoutRow* FindPictureLayout(std::uint32_t id)
{
    // The table ends at the row whose pictureId is 0, and the first matching row wins. A null
    // table finds nothing.
    for (const PictureLayoutRow* row = GetPictureLayoutTable(); row != nullptr && row->pictureId != 0; ++row) {
        if (row->pictureId == id) return row;
    }
    return nullptr;
}

HMODULE LoadPictureLibrary(DriverContext* context)
{
    if (context == nullptr) return nullptr;
    // Loaded once and kept in the context, so later calls return the same module.
    if (context->secondResourceLibrary != nullptr) return context->secondResourceLibrary;
    // A failed load is remembered in the work area, so the path is not looked up again. Without a
    // work area every call tries again.
    if (context->workArea != nullptr && context->workArea->pageEngine.pictureLibraryFailed != 0) return nullptr;
    WCHAR path[MAX_PATH] = {};
    if (GetPictureLibraryPath(context, path, MAX_PATH)) context->secondResourceLibrary = LoadLibraryW(path);
    if (context->secondResourceLibrary == nullptr && context->workArea != nullptr)
        context->workArea->pageEngine.pictureLibraryFailed = 1;
    return context->secondResourceLibrary;
}

// The caller owns the returned bitmap and must delete it.
HBITMAP LoadPictureBitmap(DriverContext* context, std::uint32_t id)
{
    HMODULE library = LibraryOfPicture(context, id);
    if (library == nullptr || id > 0xFFFF) return nullptr;
    return LoadBitmapW(library, MAKEINTRESOURCEW(static_cast<WORD>(id)));
}

HGLOBAL LoadPictureResource(DriverContext* context, std::uint32_t id)
{
    HMODULE library = LibraryOfPicture(context, id);
    if (library == nullptr || id > 0xFFFF) return nullptr;
    HRSRC resource = FindResourceW(library, MAKEINTRESOURCEW(static_cast<WORD>(id)), RT_BITMAP);
    return resource != nullptr ? LoadResource(library, resource) : nullptr;
}

// Icons always come from the UI library, whatever the range table says. The icon is drawn at (0,
// 0) of the window's paint DC.
void DrawIconPicture(DriverContext* context, HWND window, std::uint32_t id)
{
    HMODULE library = LoadUiResourceLibrary(context);
    if (library == nullptr || window == nullptr || id == 0 || id > 0xFFFF) return;
    HICON icon = LoadIconW(library, MAKEINTRESOURCEW(static_cast<WORD>(id)));
    if (icon == nullptr) return;
    HDC dc = GetPaintDC(context, window);
    if (dc == nullptr) return;
    DrawIcon(dc, 0, 0, icon);
    ReleasePaintDC(context, window, dc);
}

// ---- bitmap files ----------------------------------------------------------------------------------

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kFileReadPiece = 16384;
// A watermark image is a small picture: its sides and its file are bounded
// so that a damaged or hostile file cannot ask for gigabytes.
constexpr LONG kMaxBitmapFileSide = 16384;
// Caps the pixel count below what the side limit allows. For example, 16384 by 4096 is exactly
// 8192 times 8192 and passes, while 16384 by 16384 is refused.
constexpr std::uint64_t kMaxBitmapFilePixels = std::uint64_t(8192) * 8192;
// Files above 256 MiB are never read into memory.
constexpr DWORD kMaxBitmapFileBytes = 256u * 1024 * 1024;

bool IsFileBitCount(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

HBITMAP CreateBitmapFromFileBytes(const std::uint8_t* bytes, std::size_t size, LONG* width, LONG* height)
{
    // Expects a 14-byte file header followed by a 40-byte BITMAPINFOHEADER. A larger header such
    // as V4 or V5 is refused by the biSize test.
    if (bytes == nullptr || size < kFileHeaderSize + kInfoHeaderSize) return nullptr;
    BITMAPINFOHEADER header = ReadInfoHeader(bytes + kFileHeaderSize);
    if (header.biSize != kInfoHeaderSize || header.biPlanes != 1 || !IsFileBitCount(header.biBitCount)) return nullptr;
    // Only uncompressed pixels (and bit fields of 16 and 32 bits) are read;
    // RLE and embedded pictures are refused.
    const bool bitFields = header.biCompression == BI_BITFIELDS;
    if (header.biCompression != BI_RGB && !(bitFields && (header.biBitCount == 16 || header.biBitCount == 32)))
        return nullptr;
    if (header.biWidth <= 0 || header.biWidth > kMaxBitmapFileSide || header.biHeight == 0 ||
        header.biHeight > kMaxBitmapFileSide || header.biHeight < -kMaxBitmapFileSide)
        return nullptr;
    const std::uint64_t rows = static_cast<std::uint64_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    if (std::uint64_t(header.biWidth) * rows > kMaxBitmapFilePixels) return nullptr;

    std::size_t colours = 0;
    if (header.biBitCount <= 8) {
        const std::size_t most = std::size_t(1) << header.biBitCount;
        // Unlike ReadPackedDib, a biClrUsed above the bit count's maximum is refused here, not
        // capped.
        if (header.biClrUsed > most) return nullptr;
        colours = header.biClrUsed == 0 ? most : header.biClrUsed;
    }
    const std::size_t tableBytes = bitFields ? 12 : colours * 4;
    const std::size_t tableEnd = kFileHeaderSize + kInfoHeaderSize + tableBytes;
    if (tableEnd > size) return nullptr;
    // The pixels start where the file header says; an offset of 0 (written
    // by some programs) means right after the colour table.
    const std::size_t offset = ReadLe32(bytes + 10) == 0 ? tableEnd : ReadLe32(bytes + 10);
    if (offset < tableEnd || offset > size) return nullptr;
    const std::uint64_t image = std::uint64_t(Stride(header.biBitCount, std::uint32_t(header.biWidth))) * rows;
    // offset is no more than size here, so size - offset cannot wrap. The pixel byte count is
    // worked out in 64 bits from the bounded sides.
    if (image > size - offset) return nullptr;

    std::vector<std::uint8_t> info(kInfoHeaderSize + tableBytes);
    std::memcpy(info.data(), bytes + kFileHeaderSize, info.size());
    // The computed pixel size and colour count are written into both the copy and header, so
    // CreateDIBitmap sees values checked here and not the file's own.
    WriteLe32(info.data() + 20, static_cast<std::uint32_t>(image));
    WriteLe32(info.data() + 32, static_cast<std::uint32_t>(colours));
    header.biSizeImage = static_cast<DWORD>(image);
    header.biClrUsed = static_cast<DWORD>(colours);

    // A display DC makes the bitmap match the screen's format.
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (display == nullptr) return nullptr;
    HBITMAP bitmap = CreateDIBitmap(display, &header, CBM_INIT, bytes + offset,
                                    reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    DeleteDC(display);
    if (bitmap == nullptr) return nullptr;
    if (width != nullptr) *width = header.biWidth;
    // The reported height is the row count, which is positive even for a top-down file.
    if (height != nullptr) *height = static_cast<LONG>(rows);
    return bitmap;
}

HBITMAP LoadBitmapFile(const WCHAR* path, LONG* width, LONG* height)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!OpenBitmapFile(path, &file)) return nullptr;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    std::vector<std::uint8_t> bytes;
    // A file that is 4 GiB or larger, whose size fails to read, or that exceeds the cap leaves
    // bytes empty, and the size check in CreateBitmapFromFileBytes then refuses it.
    if (size != INVALID_FILE_SIZE && high == 0 && size <= kMaxBitmapFileBytes) {
        bytes.resize(size);
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD read = 0;
            const DWORD piece = static_cast<DWORD>(std::min(kFileReadPiece, bytes.size() - done));
            // Reads stop at an error or end of file. The short buffer is kept, and the size checks
            // then refuse a file whose pixels are incomplete.
            if (!ReadFile(file, bytes.data() + done, piece, &read, nullptr) || read == 0) break;
            done += read;
        }
        bytes.resize(done);
    }
    // The handle is closed on every path once OpenBitmapFile succeeded.
    CloseHandle(file);
    return CreateBitmapFromFileBytes(bytes.data(), bytes.size(), width, height);
}

// ---- buffering -----------------------------------------------------------------------------------

void BeginBufferedDrawing(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return;
    PageEngineState& state = GetPictureState(context);
    // Drops a buffer left by an earlier pass; the next draw creates a fresh buffer.
    FreeBuffer(state);
    state.buffering = 1;
}

void EndBufferedDrawing(DriverContext* context, HWND window, const RECT* area)
{
    if (context == nullptr || context->workArea == nullptr) return;
    PageEngineState& state = GetPictureState(context);
    if (state.buffering == 0) return;
    // Cleared before copying, so a draw made from here on goes straight to its DC.
    state.buffering = 0;
    if (state.bufferDc != nullptr) {
        RECT target{};
        // The explicit area wins over the window's client rectangle. With neither given no DC is
        // fetched, and the buffer is only freed.
        if (area != nullptr)
            target = *area;
        else if (window != nullptr)
            GetClientRect(window, &target);
        HDC dc = (area != nullptr || window != nullptr) ? GetPaintDC(context, window) : nullptr;
        if (dc != nullptr) {
            HDC buffer = static_cast<HDC>(state.bufferDc);
            // After a fill picture, the buffer's top-left stretchedWidth by stretchedHeight is
            // stretched over the whole target. Otherwise the buffer is copied at its own size.
            if (state.stretched != 0) {
                StretchBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, buffer,
                           0, 0, state.stretchedWidth, state.stretchedHeight, SRCCOPY);
            } else {
                BitBlt(dc, target.left, target.top, state.bufferWidth, state.bufferHeight, buffer, 0, 0, SRCCOPY);
            }
            ReleasePaintDC(context, window, dc);
        }
    }
    FreeBuffer(state);
}

// ---- colours and the palette ------------------------------------------------------------------------

COLORREF AdjustPreviewColour(DriverContext* context, COLORREF colour, int grey)
{
    // Every value defaults to 50 when there is no work area, and 50 is neutral.
    int values[6] = {50, 50, 50, 50, 50, 50};
    if (context != nullptr && context->workArea != nullptr)
        std::copy(std::begin(GetPictureState(context).previewAdjustment),
                  std::end(GetPictureState(context).previewAdjustment), values);
    // Brightness, saturation and balance are offsets from 50, and contrast is the value plus 50,
    // so a neutral contrast is 100.
    const int brightness = values[kBrightness] - 50, contrast = values[kContrast] + 50,
              saturation = values[kSaturation] - 50;
    const int balance[3] = {values[kBalanceRed] - 50, values[kBalanceGreen] - 50, values[kBalanceBlue] - 50};
    // Neutral values leave the colour alone, except that a monochrome
    // machine's preview is always grey.
    if (grey == 0 && brightness == 0 && saturation == 0 && balance[0] == 0 && balance[1] == 0 && balance[2] == 0 &&
        contrast == 100)
        return colour;
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // Luma with weights 30, 59 and 11 percent. dr and db are the red and blue distances from it.
    int y = (30 * r + 59 * g + 11 * b) / 100;
    if (brightness != 0 || saturation != 0) {
        int dr = r - y, db = b - y;
        // k lifts values above 128 toward 255 and scales smaller ones by (k + 128) / 128. For
        // example, brightness 60 gives k = 15, and a luma of 100 becomes 143 * 100 / 128 = 111.
        const auto stretch = [](int value, int k) { return value > 128 ? ((128 - k) * value + 255 * k) / 128 : (k + 128) * value / 128; };
        if (brightness != 0) y = stretch(y, 3 * brightness / 2);
        if (saturation != 0) {
            dr = stretch(dr, 3 * saturation / 2);
            db = stretch(db, 3 * saturation / 2);
        }
        r = std::max(0, y + dr);
        // Green is rebuilt from luma and the two distances, which keeps the luma of the result,
        // allowing for integer division.
        g = std::max(0, y - 30 * dr / 59 - 11 * db / 59);
        b = std::max(0, y + db);
    }
    if (grey != 0) {
        // Grey discards the colour balance as well as the hue.
        r = g = b = y;
    } else {
        r += balance[0];
        g += balance[1];
        b += balance[2];
    }
    if (contrast != 100) {
        // At contrast 100 this is the identity. At 110 (value 60) it gives 276 * x / 256 - 10, so
        // 128 stays 128 and 0 becomes -10, which is clamped to 0.
        const auto apply = [contrast](int x) { return (2 * contrast + 56) * x / 256 + 100 - contrast; };
        r = apply(r), g = apply(g), b = apply(b);
    }
    const auto clamp = [](int x) { return static_cast<BYTE>(std::clamp(x, 0, 255)); };
    return RGB(clamp(r), clamp(g), clamp(b));
}

bool IsPaletteDisplay()
{
    ProcessPalette& palette = Palette();
    std::lock_guard guard(palette.lock);
    if (!palette.paletteDisplay) {
        // Set to false before probing, so a failed display DC leaves the answer false, and the
        // cached answer holds until ForgetProcessPalette.
        palette.paletteDisplay = false;
        HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        if (display != nullptr) {
            constexpr COLORREF kProbe = 0xFF3333;
            // A display whose nearest colour to the probe differs from the probe cannot show it
            // exactly, and counts as palette-based.
            palette.paletteDisplay = GetNearestColor(display, kProbe) != kProbe;
            DeleteDC(display);
        }
    }
    return *palette.paletteDisplay;
}

void ForgetProcessPalette()
{
    ProcessPalette& palette = Palette();
    std::lock_guard guard(palette.lock);
    if (palette.handle != nullptr) DeleteObject(palette.handle);
    palette.handle = nullptr;
    palette.paletteDisplay.reset();
    // The entries are zeroed too, so a later realisation starts from a black table.
    palette.table = {0x300, 256, {}};
}

HPALETTE PreviewPalette(HDC dc, int index, COLORREF colour)
{
    // IsPaletteDisplay takes and releases the lock itself, so it has to be called before the guard
    // below.
    if (dc == nullptr || !IsPaletteDisplay()) return nullptr;
    ProcessPalette& palette = Palette();
    std::lock_guard guard(palette.lock);
    // Zero or a positive index only records the entry. Indices of 256 and above are ignored, and
    // the call returns null.
    if (index >= 0) {
        if (index < 256)
            palette.table.palPalEntry[index] = {GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
        return nullptr;
    }
    // The palette is created at the first realisation and then updated in place with all 256
    // entries.
    if (palette.handle == nullptr)
        palette.handle = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&palette.table));
    else
        SetPaletteEntries(palette.handle, 0, 256, palette.table.palPalEntry);
    if (palette.handle == nullptr) return nullptr;
    // Returns the previously selected palette, which the caller has to select back into the DC.
    HPALETTE previous = SelectPalette(dc, palette.handle, FALSE);
    RealizePalette(dc);
    return previous;
}

// Loads comctl32 on every call. The version is major times 100 plus minor, so 6.10 gives 610, and
// 0 means the DLL or its version query is missing.
int GetCommonControlsVersion()
{
    HMODULE library = LoadLibraryW(u"comctl32.dll");
    if (library == nullptr) return 0;
    int version = 0;
    const auto getVersion =
        reinterpret_cast<DllGetVersionProc>(reinterpret_cast<void*>(GetProcAddress(library, "DllGetVersion")));
    DLLVERSIONINFO info{};
    info.cbSize = sizeof(info);
    if (getVersion != nullptr && getVersion(&info) == S_OK)
        version = static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
    FreeLibrary(library);
    return version;
}

// ---- drawing ----------------------------------------------------------------------------------------

void DrawTransparentPicture(DriverContext* context, PageDesc* page, PageItem* item, HDC dc, const RECT* area, int x,
                            int y, std::uint32_t id, std::uint32_t flags, int noTheme)
{
    if (context == nullptr || context->workArea == nullptr || dc == nullptr || area == nullptr) return;
    PageEngineState& state = GetPictureState(context);
    // The background comes from the state. A themed page may replace it in ComposePicture when the
    // page's theme is active.
    PictureDraw draw{context, page, item, dc, *area, x, y, flags, noTheme, state.pictureBackground};
    if (!RouteToBuffer(context, &draw.target, &draw.area)) return;
    OwnedBitmap picture(LoadPictureBitmap(context, id));
    if (picture.handle == nullptr) return;
    const std::optional<PackedDib> dib = FindPictureDib(context, id);
    // A fill picture skips anchoring and masking, and is copied whole to the area's top-left.
    if (flags & kPictureFill) {
        DrawFillPicture(context, draw.target, draw.area, picture.handle, dib);
        return;
    }
    // After a fill in this buffer, the area shrinks to the fill's own size. Later pictures then
    // land in the coordinates that EndBufferedDrawing stretches.
    if (state.stretched != 0) {
        draw.area.right = draw.area.left + state.stretchedWidth;
        draw.area.bottom = draw.area.top + state.stretchedHeight;
    }
    AnchorPicture(draw, flags, BitmapSize(picture.handle));
    ComposePicture(draw, picture.handle, dib, nullptr);
}

void DrawAdjustedPicture(DriverContext* context, HDC dc, const RECT* area, int x, int y, std::uint32_t id,
                         std::uint32_t flags)
{
    // Flags of 0 draw nothing. The given flags choose only the anchor and whether the colours are
    // adjusted; the draw is always over the target and unthemed.
    if (flags == 0 || context == nullptr || context->workArea == nullptr || dc == nullptr || area == nullptr) return;
    PageEngineState& state = GetPictureState(context);
    PictureDraw draw{context, nullptr, nullptr, dc, *area, x, y, kPictureOverTarget, 1, state.pictureBackground};
    if (!RouteToBuffer(context, &draw.target, &draw.area)) return;
    OwnedBitmap picture(LoadPictureBitmap(context, id));
    if (picture.handle == nullptr) return;
    const std::optional<PackedDib> dib = FindPictureDib(context, id);
    const SIZE size = BitmapSize(picture.handle);
    // The area is exactly the picture's size and the buffer is marked stretched, so
    // EndBufferedDrawing scales this picture over its whole target.
    draw.area.right = draw.area.left + size.cx;
    draw.area.bottom = draw.area.top + size.cy;
    state.stretched = 1;
    state.stretchedWidth = size.cx;
    state.stretchedHeight = size.cy;
    AnchorPicture(draw, flags, size);
    // Adjusted colours are used only with the fill flag and a readable DIB; otherwise the picture
    // keeps its own colours.
    OwnedBitmap adjusted((flags & kPictureFill) && dib
                             ? AdjustedPicture(context, draw.target, *dib, IsMonochromeMachine(context))
                             : nullptr);
    ComposePicture(draw, picture.handle, dib, adjusted.handle);
}

RECT GetPicturePlace(std::uint32_t id, std::uint32_t flags, const RECT& place, SIZE size)
{
    int x = 0, y = 0;
    // The layout row adds its offset and its flags to the caller's.
    if (const PictureLayoutRow* row = FindPictureLayout(id)) {
        x += row->x;
        y += row->y;
        flags |= row->flags;
    }
    const int width = place.right - place.left, height = place.bottom - place.top;
    // Right takes precedence over centre, and bottom over middle. For example, a width of 200 with
    // a 40-wide picture centred gives x = 100 - 20 = 80, so the rectangle runs from 80 to 120.
    if (flags & kPictureRightX)
        x += width - size.cx;
    else if (flags & kPictureCentreX)
        x += width / 2 - size.cx / 2;
    if (flags & kPictureBottomY)
        y += height - size.cy;
    else if (flags & kPictureMiddleY)
        y += height / 2 - size.cy / 2;
    return {place.left + x, place.top + y, place.left + x + size.cx, place.top + y + size.cy};
}

void PlacePicture(DriverContext* context, PageDesc* page, PageItem* item, HWND window, const RECT* area,
                  std::uint32_t id, std::uint32_t flags, int noTheme)
{
    if (context == nullptr || context->workArea == nullptr || (window == nullptr && area == nullptr)) return;
    PageEngineState& state = GetPictureState(context);
    const COLORREF background = state.pictureBackground;
    RECT place{};
    if (area != nullptr) {
        place = *area;
        // An explicit area always adds kPictureCentred, and then no window is needed.
        flags |= kPictureCentred;
    } else {
        GetClientRect(window, &place);
    }
    int x = 0, y = 0;
    if (const PictureLayoutRow* row = FindPictureLayout(id)) {
        x += row->x;
        y += row->y;
        flags |= row->flags;
    }
    if (flags & kPictureFill) {
        OwnedBitmap picture(LoadPictureBitmap(context, id));
        const SIZE size = BitmapSize(picture.handle);
        // A fill is placed in a rectangle of its own size at (0, 0). The bitmap is loaded here
        // only for its size.
        place = RECT{0, 0, size.cx, size.cy};
    }
    const int width = place.right - place.left, height = place.bottom - place.top;
    // These offsets make x and y the anchor point that AnchorPicture later pulls back by the
    // picture's size. For example, a centred 40-wide picture in a width of 200 gets x 100, and
    // then 80.
    if (flags & kPictureRightX)
        x += width;
    else if (flags & kPictureCentreX)
        x += width / 2;
    // Here middle is tested before bottom, unlike in AnchorPicture.
    if (flags & kPictureMiddleY)
        y += height / 2;
    else if (flags & kPictureBottomY)
        y += height;
    HDC dc = GetPaintDC(context, window);
    if (dc != nullptr) {
        // adjustedDrawing applies to one placement only and is cleared after it.
        if (state.adjustedDrawing != 0) {
            DrawAdjustedPicture(context, dc, &place, x, y, id, flags);
            state.adjustedDrawing = 0;
        } else {
            DrawTransparentPicture(context, page, item, dc, &place, x, y, id, flags, noTheme);
        }
        ReleasePaintDC(context, window, dc);
    }
    // The background read at entry is put back, so the next placement starts from it.
    state.pictureBackground = background;
}

void PlacePictureOnPage(DriverContext* context, PageDesc* page, PageItem* item, const RECT& area, const RECT& sheet,
                        std::uint32_t id, std::uint32_t flags)
{
    if (context == nullptr || context->workArea == nullptr) return;
    // The sheet's top-left plus any layout offset gives the picture's own top-left, used without
    // anchoring.
    int x = sheet.left, y = sheet.top;
    if (const PictureLayoutRow* row = FindPictureLayout(id)) {
        x += row->x;
        y += row->y;
    }
    HDC dc = GetPaintDC(context, nullptr);
    if (dc == nullptr) return;
    PageEngineState& state = GetPictureState(context);
    const COLORREF background = state.pictureBackground;
    // The anchor and fill bits are stripped, so only the combining and background flags reach the
    // draw.
    constexpr std::uint32_t kAnchors = kPictureCentred | kPictureRightX | kPictureBottomY | kPictureFill;
    DrawTransparentPicture(context, page, item, dc, &area, x, y, id, flags & ~kAnchors, 1);
    ReleasePaintDC(context, nullptr, dc);
    state.pictureBackground = background;
}

PaintDcScope::PaintDcScope(DriverContext* context, HDC dc)
    : context_(context != nullptr && context->workArea != nullptr ? context : nullptr), previous_(nullptr)
{
    // Without a context or a work area the scope does nothing at either end.
    if (context_ == nullptr) return;
    // Keeps the outer DC and restores it in the destructor, so nested scopes unwind in order.
    previous_ = context_->workArea->pageEngine.paintDc;
    context_->workArea->pageEngine.paintDc = dc;
}

PaintDcScope::~PaintDcScope()
{
    if (context_ != nullptr) context_->workArea->pageEngine.paintDc = previous_;
}

void PlaceRowPicture(DriverContext* context, HDC dc, const RECT& row, std::uint32_t id)
{
    if (dc == nullptr || id == 0) return;
    // A square as wide as the row is tall, at the row's left; PlacePicture centres the picture in
    // it.
    const RECT square{row.left, row.top, row.left + (row.bottom - row.top), row.bottom};
    PaintDcScope scope(context, dc);
    // Drawn over the row's existing content without theming, with the row's DC installed for the
    // placement.
    PlacePicture(context, nullptr, nullptr, nullptr, &square, id, kPictureOverTarget, 1);
}

}  // namespace vexl::ui
