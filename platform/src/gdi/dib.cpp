// Device-independent bitmaps: palette and direct formats converted to and
// from 32-bit pixels through their colour tables, and the packed DIBs of
// bitmap resources.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cstring>

namespace vexl::gdi {
namespace {

// 32768 is the largest accepted width and height magnitude in ReadLayout.
constexpr LONG kMaxDibSide = 1 << 15;
// A few bytes of runs can describe a huge picture; RLE DIBs are kept to
// pictures of a sane size.
constexpr std::size_t kMaxRlePixels = std::size_t(1) << 24;

// Describes a DIB's parsed header. stride is the bytes of one stored row rounded up to 4, and
// height is always positive, with topDown holding the orientation.
struct DibLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    std::size_t stride = 0;
    std::vector<Pixel> colors;   // palette formats
    DWORD masks[3] = {0, 0, 0};  // direct formats: red, green, blue
    std::size_t tableBytes = 0;  // bytes of the colour table after the header
    bool rle = false;            // RLE4 or RLE8 pixels of rleBytes bytes
    std::size_t rleBytes = 0;
};

// Counts the zero bits below a mask's lowest set bit; 0x03E0 gives 5, and a mask of 0 gives 0.
int MaskShift(DWORD mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales the mask's field to 0–255 as field × 255 / top. For the red mask 0x7C00 (top 31), a field
// of 16 gives 16 × 255 / 31 = 131.
BYTE MaskValue(DWORD value, DWORD mask)
{
    if (!mask) return 0;
    const DWORD field = (value & mask) >> MaskShift(mask);
    const DWORD top = mask >> MaskShift(mask);
    return BYTE(field * 255 / top);
}

// The layout of a DIB; nullopt when the header is not one this layer reads.
// tableLimit bounds the colour table's bytes (SIZE_MAX: the caller vouches).
std::optional<DibLayout> ReadLayout(const BITMAPINFO* info, UINT usage, DcObject* dc, std::size_t tableLimit)
{
    if (!info) return std::nullopt;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Accepts only widths of 1–32768, non-zero heights of magnitude up to 32768, a header of at
    // least BITMAPINFOHEADER size, and a single plane.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > kMaxDibSide || h.biHeight == 0 ||
        h.biHeight > kMaxDibSide || h.biHeight < -kMaxDibSide || h.biPlanes != 1)
        return std::nullopt;
    DibLayout layout;
    layout.width = h.biWidth;
    layout.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    layout.topDown = h.biHeight < 0;
    layout.bits = h.biBitCount;
    // Width 10 at 4 bits is 40 bits, and (40+31)/32 = 2 DWORDs gives 8 bytes.
    layout.stride = ((std::size_t(layout.width) * std::size_t(layout.bits) + 31) / 32) * 4;
    // The colour table begins biSize bytes into the info, so longer headers are skipped.
    const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
    switch (layout.bits) {
    case 1:
    case 4:
    case 8: {
        // Run-length pixels are bottom-up, and biSizeImage says how many bytes they take.
        layout.rle = (layout.bits == 4 && h.biCompression == BI_RLE4) || (layout.bits == 8 && h.biCompression == BI_RLE8);
        // RLE needs bottom-up rows, a non-zero biSizeImage and at most 2^24 pixels.
        if (layout.rle && (layout.topDown || h.biSizeImage == 0 ||
                           std::size_t(layout.width) * std::size_t(layout.height) > kMaxRlePixels))
            return std::nullopt;
        if (!layout.rle && h.biCompression != BI_RGB) return std::nullopt;
        layout.rleBytes = layout.rle ? h.biSizeImage : 0;
        const DWORD most = DWORD(1) << layout.bits;
        // A biClrUsed of 0 means the full 2^bits entries, and larger values are clamped to that.
        const DWORD count = h.biClrUsed == 0 ? most : std::min(h.biClrUsed, most);
        // DIB_PAL_COLORS entries are 2-byte indexes resolved through the DC by PixelOf, or 0 when
        // there is no DC. Otherwise each entry is a 4-byte RGBQUAD.
        const std::size_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
        layout.tableBytes = count * entry;
        // The size is checked against tableLimit before any entry is read.
        if (layout.tableBytes > tableLimit) return std::nullopt;
        for (DWORD i = 0; i < count; ++i) {
            if (usage == DIB_PAL_COLORS) {
                WORD index = 0;
                std::memcpy(&index, table + i * 2, 2);
                layout.colors.push_back(dc ? PixelOf(*dc, PALETTEINDEX(index)) : 0);
            } else {
                const BYTE* q = table + i * 4;  // blue, green, red, reserved
                layout.colors.push_back(Pixel(q[0]) | (Pixel(q[1]) << 8) | (Pixel(q[2]) << 16));
            }
        }
        // Padding the table to 2^bits entries keeps every index DibPixel can form in range. With
        // biClrUsed 2 on an 8-bit DIB, index 200 gives 0.
        layout.colors.resize(most, 0);
        return layout;
    }
    case 16:
    case 32:
        if (h.biCompression == BI_BITFIELDS) {
            // BI_BITFIELDS puts three DWORD masks after the header, and they take the place of a
            // colour table.
            layout.tableBytes = 12;
            if (layout.tableBytes > tableLimit) return std::nullopt;
            std::memcpy(layout.masks, table, 12);
        } else if (h.biCompression == BI_RGB) {
            if (layout.bits == 16) {
                // Without bitfields, 16-bit pixels are 5-5-5 and 32-bit pixels are 8-8-8.
                layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F;
            } else {
                layout.masks[0] = 0xFF0000, layout.masks[1] = 0x00FF00, layout.masks[2] = 0x0000FF;
            }
        } else {
            return std::nullopt;
        }
        return layout;
    case 24:
        // 24-bit DIBs have no table and store blue, green and red bytes.
        if (h.biCompression != BI_RGB) return std::nullopt;
        return layout;
    default:
        return std::nullopt;
    }
}

// The pixel at x of a stored row.
Pixel DibPixel(const DibLayout& layout, const BYTE* row, int x)
{
    switch (layout.bits) {
    case 1:
        // Bit 7 of each byte is the leftmost pixel.
        return layout.colors[(row[x / 8] >> (7 - x % 8)) & 1];
    case 4:
        // Even x reads the high nibble and odd x the low nibble, so x = 3 is the low nibble of
        // row[1].
        return layout.colors[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
    case 8:
        return layout.colors[row[x]];
    case 24: {
        const BYTE* p = row + std::size_t(x) * 3;
        return Pixel(p[0]) | (Pixel(p[1]) << 8) | (Pixel(p[2]) << 16);
    }
    default: {
        DWORD value = 0;
        // Copies bits/8 bytes (2 or 4) into a zeroed DWORD, then scales each mask's field to 8
        // bits.
        std::memcpy(&value, row + std::size_t(x) * std::size_t(layout.bits / 8), std::size_t(layout.bits / 8));
        return ToPixel(RGB(MaskValue(value, layout.masks[0]), MaskValue(value, layout.masks[1]),
                           MaskValue(value, layout.masks[2])));
    }
    }
}

// Expands RLE4 or RLE8 pixels (at most size bytes) into uncompressed
// bottom-up rows; pixels the runs do not reach keep index 0, and runs past
// the bitmap's edges are dropped.
std::vector<BYTE> ExpandRle(const DibLayout& layout, const BYTE* data, std::size_t size)
{
    // The output starts zeroed, which is why pixels the runs skip keep index 0.
    std::vector<BYTE> rows(layout.stride * std::size_t(layout.height), 0);
    const bool four = layout.bits == 4;
    // Writes one index, ignoring coordinates outside the bitmap. For RLE4 only the target nibble
    // changes.
    auto put = [&](std::size_t x, std::size_t y, BYTE index) {
        if (x >= std::size_t(layout.width) || y >= std::size_t(layout.height)) return;
        BYTE* row = rows.data() + y * layout.stride;
        if (!four) {
            row[x] = index;
        } else if (x % 2 == 0) {
            row[x / 2] = BYTE((row[x / 2] & 0x0F) | (index << 4));
        } else {
            row[x / 2] = BYTE((row[x / 2] & 0xF0) | (index & 0x0F));
        }
    };
    std::size_t x = 0, y = 0, at = 0;
    // Each record is two bytes. Decoding stops when fewer than two are left or when y passes the
    // last row.
    while (at + 2 <= size && y < std::size_t(layout.height)) {
        const BYTE count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            // An encoded run repeats value count times; RLE4 alternates the high and low nibbles,
            // so count 5 with value 0x12 gives 1,2,1,2,1.
            for (std::size_t i = 0; i < count; ++i, ++x) put(x, y, four ? BYTE(i % 2 ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 2 > size) break;
            // The delta moves right by the first byte and by the second byte in rows. Rows here
            // are stored bottom-up.
            x += data[at], y += data[at + 1];
            at += 2;
        } else {
            // An absolute run of value pixels, padded to a whole word.
            const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : value;
            // at never exceeds size here, so the subtraction cannot wrap. A truncated run ends the
            // decoding.
            if (size - at < bytes) break;
            for (std::size_t i = 0; i < value; ++i, ++x) {
                const BYTE b = data[at + (four ? i / 2 : i)];
                put(x, y, four ? BYTE(i % 2 ? b & 0x0F : b >> 4) : b);
            }
            at += bytes + bytes % 2;
        }
    }
    return rows;
}

// The stored rows of the DIB's pixels: the pixels themselves, or for an
// RLE DIB their expansion kept in storage.
const BYTE* PixelRows(const DibLayout& layout, const void* bits, std::vector<BYTE>& storage)
{
    // Uncompressed bits are returned as they are. For RLE the returned pointer points into
    // storage, so storage must outlive its use.
    if (!layout.rle) return static_cast<const BYTE*>(bits);
    storage = ExpandRle(layout, static_cast<const BYTE*>(bits), layout.rleBytes);
    return storage.data();
}

// The top-down row index of stored scan line `scan` (counted from the
// bottom for bottom-up DIBs).
int TopDownRow(const DibLayout& layout, int scan)
{
    // With height 4, bottom-up scan 0 is top-down row 3.
    return layout.topDown ? scan : layout.height - 1 - scan;
}

// Converts scans start..start+lines (present at bits) into the bitmap.
int ConvertInto(BitmapObject& bitmap, const DibLayout& layout, UINT start, UINT lines, const BYTE* bits)
{
    int set = 0;
    for (UINT i = 0; i < lines; ++i) {
        const UINT scan = start + i;
        if (scan >= UINT(layout.height)) break;
        const int y = TopDownRow(layout, int(scan));
        if (y >= bitmap.height) continue;
        const BYTE* row = bits + layout.stride * i;
        for (int x = 0; x < std::min(layout.width, bitmap.width); ++x) bitmap.Put(x, y, DibPixel(layout, row, x));
        ++set;
    }
    return set;
}

// A temporary memory DC on a 32-bit copy of the DIB, outside the accounting.
struct DibSource {
    HGDIOBJ bitmap = nullptr;
    HDC dc = nullptr;
    int height = 0;
    ~DibSource()
    {
        if (dc) RemoveObject(dc);
        if (bitmap) RemoveObject(bitmap);
    }
};

// Builds a zeroed 32-bit bitmap of the DIB's full size and fills only scans start..start+lines. It
// then wraps the bitmap in a memory DC with stock brush, pen, font and palette.
bool MakeSource(DibSource& source, DcObject* target, const BITMAPINFO* info, UINT usage, UINT start, UINT lines,
                const void* bits)
{
    std::optional<DibLayout> layout = ReadLayout(info, usage, target, SIZE_MAX);
    if (!layout || !bits) return false;
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->type = OBJ_BITMAP;
    bitmap->width = layout->width;
    bitmap->height = layout->height;
    bitmap->pixels.assign(std::size_t(layout->width) * std::size_t(layout->height), 0);
    std::vector<BYTE> expanded;
    const BYTE* rows = PixelRows(*layout, bits, expanded);
    // Expanded RLE rows begin at scan 0, so the pointer is advanced to scan start (clamped to the
    // height) to match ConvertInto. Uncompressed bits are taken as already beginning at start.
    ConvertInto(*bitmap, *layout, start, lines, layout->rle ? rows + layout->stride * std::min<std::size_t>(start, layout->height) : rows);
    source.height = layout->height;
    // The bitmap is registered before the DC so that the DC's state can hold its handle.
    source.bitmap = AddObject(std::move(bitmap), false);
    auto dc = std::make_unique<DcObject>();
    dc->type = OBJ_MEMDC;
    dc->state.bitmap = source.bitmap;
    dc->state.brush = Stock(WHITE_BRUSH);
    dc->state.pen = Stock(BLACK_PEN);
    dc->state.font = Stock(SYSTEM_FONT);
    dc->state.palette = Stock(DEFAULT_PALETTE);
    source.dc = static_cast<HDC>(AddObject(std::move(dc), false));
    return true;
}

// The top-down y of a DIB source rectangle given by its DIB coordinates
// (from the bottom-left for bottom-up DIBs).
int SourceTop(const BITMAPINFO* info, int height, int ySrc, int srcHeight)
{
    // For a bottom-up DIB of height 100, ySrc 10 with srcHeight 20 gives top 70.
    return info->bmiHeader.biHeight < 0 ? ySrc : height - ySrc - srcHeight;
}

// The result is always 32-bit. Null bits leave it zeroed.
HBITMAP BitmapFromDib(const DibLayout& layout, const BYTE* bits)
{
    HGDIOBJ handle = nullptr;
    BitmapObject* bitmap = NewBitmap(layout.width, layout.height, 32, &handle);
    if (!bitmap) return nullptr;
    std::vector<BYTE> expanded;
    if (bits) ConvertInto(*bitmap, layout, 0, UINT(layout.height), PixelRows(layout, bits, expanded));
    return static_cast<HBITMAP>(handle);
}

}  // namespace

HBITMAP CreateBitmapFromPackedDib(const void* data, std::size_t size)
{
    // A packed DIB holds the header, colour table and pixels in one block.
    if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER header{};
    std::memcpy(&header, data, sizeof(header));
    // biSize is checked against size before any field past the basic header is used.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size) return nullptr;
    std::lock_guard guard(GdiLock());
    const auto* info = static_cast<const BITMAPINFO*>(data);
    // Bounding the table by the bytes after the header keeps table reads inside the block, and it
    // also keeps offset at or below size for the subtraction at 683.
    std::optional<DibLayout> layout = ReadLayout(info, DIB_RGB_COLORS, nullptr, size - header.biSize);
    if (!layout) return nullptr;
    const std::size_t offset = header.biSize + layout->tableBytes;
    // RLE DIBs need biSizeImage bytes, and others need stride × height.
    const std::size_t pixels = layout->rle ? layout->rleBytes : layout->stride * std::size_t(layout->height);
    if (size - offset < pixels) return nullptr;
    return BitmapFromDib(*layout, static_cast<const BYTE*>(data) + offset);
}

}  // namespace vexl::gdi

using namespace vexl::gdi;

VEXL_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                const BITMAPINFO* info, UINT usage)
{
    if (!header) return nullptr;
    std::lock_guard guard(GdiLock());
    DcObject* dc = hdc ? FindDc(hdc) : nullptr;
    // Without CBM_INIT only the header's width and height matter, giving a zeroed 32-bit bitmap.
    // info and bits are ignored.
    if (!(init & CBM_INIT)) {
        HGDIOBJ handle = nullptr;
        const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
        return NewBitmap(header->biWidth, height, 32, &handle) ? static_cast<HBITMAP>(handle) : nullptr;
    }
    std::optional<DibLayout> layout = ReadLayout(info, usage, dc, SIZE_MAX);
    if (!layout || !bits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return BitmapFromDib(*layout, static_cast<const BYTE*>(bits));
}

// Returns the number of rows written. The DC is consulted only for DIB_PAL_COLORS tables.
VEXL_API int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = hdc ? FindDc(hdc) : nullptr;
    BitmapObject* target = FindBitmap(bitmap);
    std::optional<DibLayout> layout = ReadLayout(info, usage, dc, SIZE_MAX);
    if (!target || !layout || !bits) return 0;
    std::vector<BYTE> expanded;
    const BYTE* rows = PixelRows(*layout, bits, expanded);
    return ConvertInto(*target, *layout, start, lines, layout->rle ? rows + layout->stride * std::min<std::size_t>(start, layout->height) : rows);
}

VEXL_API int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT)
{
    std::lock_guard guard(GdiLock());
    if (hdc && !FindDc(hdc)) return 0;
    BitmapObject* source = FindBitmap(bitmap);
    if (!source || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // A biBitCount of 0 asks only for the bitmap's format. The header is filled in and 1 is
    // returned.
    if (h.biBitCount == 0) {
        h.biWidth = source->width;
        h.biHeight = source->height;
        h.biPlanes = 1;
        h.biBitCount = WORD(source->bitsPixel);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(((std::size_t(source->width) * std::size_t(source->bitsPixel) + 31) / 32) * 4 *
                              std::size_t(source->height));
        return 1;
    }
    // Only 1-, 24- and 32-bit output is produced.
    if (h.biBitCount != 1 && h.biBitCount != 24 && h.biBitCount != 32) return 0;
    h.biWidth = source->width;
    if (h.biHeight == 0) h.biHeight = source->height;
    // The sign of the caller's biHeight picks the orientation, and the magnitude is always the
    // bitmap's height.
    h.biHeight = h.biHeight < 0 ? -source->height : source->height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    const bool topDown = h.biHeight < 0;
    const std::size_t stride = ((std::size_t(source->width) * h.biBitCount + 31) / 32) * 4;
    h.biSizeImage = DWORD(stride * std::size_t(source->height));
    // Monochrome output gets a two-entry black and white table, and a pixel's bit is set when
    // ToMono gives kWhite.
    if (h.biBitCount == 1) {
        h.biClrUsed = 0;
        info->bmiColors[0] = {0, 0, 0, 0};
        RGBQUAD* colors = info->bmiColors;
        colors[1] = {255, 255, 255, 0};
    }
    // With null bits, only the header (and table) is filled in, and the bitmap's height is
    // returned.
    if (!bits) return int(source->height);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        const UINT scan = start + i;
        if (scan >= UINT(source->height)) break;
        const int y = topDown ? int(scan) : source->height - 1 - int(scan);
        BYTE* row = static_cast<BYTE*>(bits) + stride * i;
        // Each row is cleared first, so padding bytes, unset mono bits and the fourth byte of
        // 32-bit pixels are 0.
        std::memset(row, 0, stride);
        for (int x = 0; x < source->width; ++x) {
            const Pixel p = source->Get(x, y);
            if (h.biBitCount == 1) {
                if (ToMono(p) == kWhite) row[x / 8] |= BYTE(0x80 >> (x % 8));
            } else {
                BYTE* q = row + std::size_t(x) * (h.biBitCount / 8);
                // Pixels are written as blue, green and red bytes.
                q[0] = BYTE(p), q[1] = BYTE(p >> 8), q[2] = BYTE(p >> 16);
            }
        }
        ++copied;
    }
    return copied;
}

// Converts the given scans into a temporary 32-bit source and copies it with BitBlt SRCCOPY while
// GdiLock is still held. On success it returns lines.
VEXL_API int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                               UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return 0;
    DibSource source;
    if (!MakeSource(source, dc, info, usage, startScan, lines, bits)) return 0;
    // ySrc is a DIB coordinate and is turned into a top-down row of the temporary source.
    const int top = SourceTop(info, source.height, ySrc, int(height));
    if (!BitBlt(hdc, xDest, yDest, int(width), int(height), source.dc, xSrc, top, SRCCOPY)) return 0;
    return int(lines);
}

// Every row of the DIB is converted, and the source rectangle is then stretched with the caller's
// rop. On success it returns srcHeight.
VEXL_API int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                           int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc || !info) return 0;
    // The row count comes straight from the header. MakeSource validates the header before it is
    // used.
    const LONG rows = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    DibSource source;
    if (!MakeSource(source, dc, info, usage, 0, UINT(rows), bits)) return 0;
    const int top = SourceTop(info, source.height, ySrc, srcHeight);
    if (!StretchBlt(hdc, xDest, yDest, destWidth, destHeight, source.dc, xSrc, top, srcWidth, srcHeight, rop)) return 0;
    return srcHeight;
}
