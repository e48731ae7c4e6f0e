/*
 * Turns engine bitmaps into image records in the printer's output stream. The exported Emit
 * functions reduce a blit, copy, stretch or scale to a whole bitmap in a record format, cropping,
 * converting or shrinking it through temporary engine surfaces where needed. SendBitmap then packs
 * that bitmap into ImageRecordArgs. SendImageRecord plans an ImageLayout and writes the header and
 * rows in pieces through RecordWriter, slicing any image whose length would pass the 32-bit length
 * field. A failed reservation either withdraws the partial record or pads it with filler, and only
 * a withdrawn attempt is retried with one row per piece. On monochrome output, 24-bit rows are
 * reduced to 8-bit grey on the way, and rows found all white are flagged in the caller's whiteRows
 * array.
 */
#include "graphics/image_records.h"

#include "common/core/le.h"
#include "graphics/pdev.h"
#include "graphics/surface.h"
#include "platform/engine.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vexl {

namespace {

// The largest length the 32-bit length field can hold that is still a multiple of 4, since
// RecordLength rounds every length up to 4 bytes.
inline constexpr std::uint64_t kMaxRecordBytes = UINT32_MAX & ~std::uint64_t{3};

// How one image is laid out in its record.
struct ImageLayout {
    // Bits of one source pixel: 1, 4 or 8 for depth codes 0 to 2 in the format's low nibble, and
    // 24 for any other code.
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t paletteBytes = 0;  // in the record
    std::uint64_t rowSize = 0;       // a row of the source bits
    std::uint64_t outRowSize = 0;    // a row in the record (8-bit rows when reduced to grey)
    // Because it is rounded up to 4, a 6-byte 1-bit palette after a fixed header that is a
    // multiple of 4 leaves 2 spare bytes here, which the shifted rows fill.
    std::uint32_t headerBytes = 0;   // header and palette as reserved
    bool grey = false;
    bool shifted = false;  // 1-bit rows written 2 bytes early, right after the palette
    // These are copied into bytes 1 to 3 of the header; PlanLayout takes them from bits 16-23, 0-7
    // and 8-15 of formatFlags.
    BYTE byte1 = 0;
    BYTE byte2 = 0;
    BYTE byte3 = 0;
};

// True when printMethod is 5 or 7 or apiUseFlag is set; EmitImage then sends the image through
// EmitImageRecordWhole in a single reservation instead of in pieces.
bool WholeRecordOnly(const Pdev& pdev)
{
    return pdev.printMethod == 5 || pdev.printMethod == 7 || pdev.apiUseFlag != 0;
}

// Row size padded to a 32-bit boundary: 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32 bytes,
// and at 1 bit (10 + 31) / 32 * 4 = 4 bytes. A width of 0 gives 0.
std::uint64_t RowBytes(std::uint64_t width, std::uint32_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// Fills `out` from the args' format flags and width, and returns false for a zero width or null
// bits, which each caller treats as nothing sent. allowGrey permits the grey reduction, and
// rasterFlag permits kImageRaster when the pdev is in raster mode.
bool PlanLayout(const Pdev& pdev, const ImageRecordArgs& image, bool allowGrey, bool rasterFlag, ImageLayout& out)
{
    const BYTE format = static_cast<BYTE>(image.formatFlags & 0xFF);
    static constexpr std::uint32_t kBits[] = {1, 4, 8};
    static constexpr std::uint32_t kPalette[] = {6, 48, 768};
    const BYTE depth = format & 0x0F;
    out.bitsPerPixel = depth <= 2 ? kBits[depth] : 24;
    // A palette counts only below 24 bits and only when one is given: 2, 16 or 256 entries of 3
    // bytes each.
    out.paletteBytes = depth <= 2 && image.palette ? kPalette[depth] : 0;
    out.rowSize = RowBytes(image.bitmapWidth, out.bitsPerPixel);
    // rowSize is zero only for a zero width, since any other width rounds up to at least 4 bytes.
    if (out.rowSize == 0 || !image.bits) return false;
    out.byte2 = format | (out.paletteBytes == 0 ? kImageNoPalette : 0);
    out.byte3 = static_cast<BYTE>((image.formatFlags >> 8) & 0xFF) | (rasterFlag && pdev.rasterMode ? kImageRaster : 0);
    out.byte1 = static_cast<BYTE>((image.formatFlags >> 16) & 0xFF);
    // Grey needs formatFlags to equal kImageFormat24Bit exactly, so any other bit set in
    // formatFlags keeps the colour rows.
    out.grey = allowGrey && image.formatFlags == kImageFormat24Bit && PrintsMonochrome(pdev);
    out.outRowSize = out.rowSize;
    if (out.grey) {
        // Keeps the high nibble of the format byte and replaces the low one with 8-bit grey and no
        // palette. Each record row becomes one byte per pixel: 10 pixels take RowBytes(10, 8) = 12
        // bytes instead of 32.
        out.byte2 = static_cast<BYTE>((out.byte2 & 0xF0) | kImageFormat8Bit | kImageGrey | kImageNoPalette);
        out.outRowSize = RowBytes(image.bitmapWidth, 8);
    }
    // Only a 1-bit image with a palette is shifted, the case whose palette size is not a multiple
    // of 4.
    out.shifted = depth == 0 && out.paletteBytes != 0;
    out.headerBytes = (out.paletteBytes + kImageHeaderBytes + 3) & ~3u;
    return true;
}

// This is the length declared in the header. It counts the palette unrounded, so the 2 row bytes a
// shifted layout places in the header's padding are not counted twice. It is 64-bit so that it can
// be compared with kMaxRecordBytes before narrowing.
std::uint64_t RecordLength(const ImageLayout& layout, std::uint64_t rows)
{
    return (kImageHeaderBytes + layout.paletteBytes + layout.outRowSize * rows + 3) & ~std::uint64_t{3};
}

// Start of source row `row`, taking rows as packed rowSize apart. A bottom-up bitmap has its top
// row at `bits` and each later row lower in memory, so the offset is subtracted.
const BYTE* SourceRow(const ImageRecordArgs& image, const ImageLayout& layout, std::uint64_t row)
{
    const auto offset = static_cast<std::ptrdiff_t>(row * layout.rowSize);
    return image.bottomUp ? image.bits - offset : image.bits + offset;
}

// The image's place is moved by the stream's origin.
void WriteHeader(BYTE* record, const OutputStream& stream, const ImageLayout& layout, const ImageRecordArgs& image,
                 std::uint64_t rows)
{
    // The destination corners are the moved origin plus width and height. Bytes 40 to 55 repeat
    // the moved origin with the width and height.
    const POINTL at = MovedPoint(stream, POINTL{image.x, image.y});
    WriteLe8(record, kRecordImage);
    WriteLe8(record + 1, layout.byte1);
    WriteLe8(record + 2, layout.byte2);
    WriteLe8(record + 3, layout.byte3);
    // The length is narrowed to 32 bits; callers keep it within kMaxRecordBytes through
    // RowsPerRecord or their own checks.
    WriteLe32(record + 4, static_cast<std::uint32_t>(RecordLength(layout, rows)));
    WriteLe32(record + 8, static_cast<std::uint32_t>(at.x));
    WriteLe32(record + 12, static_cast<std::uint32_t>(at.y));
    WriteLe32(record + 16, static_cast<std::uint32_t>(at.x + image.width));
    WriteLe32(record + 20, static_cast<std::uint32_t>(at.y + image.height));
    WriteLe32(record + 24, static_cast<std::uint32_t>(image.sourceX));
    WriteLe32(record + 28, static_cast<std::uint32_t>(image.sourceY));
    WriteLe32(record + 32, image.bitmapWidth);
    WriteLe32(record + 36, static_cast<std::uint32_t>(rows));
    WriteLe32(record + 40, static_cast<std::uint32_t>(at.x));
    WriteLe32(record + 44, static_cast<std::uint32_t>(at.y));
    WriteLe32(record + 48, static_cast<std::uint32_t>(image.width));
    WriteLe32(record + 52, static_cast<std::uint32_t>(image.height));
    if (layout.paletteBytes) std::memcpy(record + kImageHeaderBytes, image.palette, layout.paletteBytes);
    // Zeroes the alignment bytes between the palette and headerBytes. This must come before the
    // shifted copy below, which overwrites 2 of them.
    std::memset(record + kImageHeaderBytes + layout.paletteBytes, 0,
                layout.headerBytes - kImageHeaderBytes - layout.paletteBytes);
    // The 1-bit rows start right after the palette: the top row's first 2 bytes close the header.
    if (layout.shifted) std::memcpy(record + kImageHeaderBytes + layout.paletteBytes, image.bits, 2);
}

// Writes `count` rows from `first` into `out` (count x outRowSize bytes).
// A colour row the same as the row written before it has the same greys:
// they are copied rather than worked out again, as a flat fill repeats its
// row for as tall as it is.
void WriteRows(const ImageLayout& layout, const ImageRecordArgs& image, std::uint64_t rows, std::uint64_t first,
               std::uint64_t count, BYTE* out)
{
    const std::size_t rowSize = layout.rowSize;
    const std::size_t outRowSize = layout.outRowSize;
    // Only the pixel bytes are compared between rows, not the padding at the end of each source
    // row.
    const std::size_t colourBytes = 3 * std::size_t{image.bitmapWidth};
    // `above` restarts as null at each call, so a copied row always comes from this call's `out`
    // buffer and never from an earlier piece that may already have been flushed.
    const BYTE* above = nullptr;
    bool aboveWhite = false;
    for (std::uint64_t row = first; row < first + count; ++row, out += outRowSize) {
        const BYTE* from = SourceRow(image, layout, row);
        if (layout.grey) {
            bool white = false;
            if (above && std::memcmp(from, above, colourBytes) == 0) {
                std::memcpy(out, out - outRowSize, outRowSize);
                white = aboveWhite;
            } else {
                white = ReduceRowToGrey(from, image.bitmapWidth, out);
                // Zeroes the grey row's padding after its bitmapWidth greys, for example 2 bytes
                // for 10 pixels in a 12-byte row.
                std::memset(out + image.bitmapWidth, 0, outRowSize - image.bitmapWidth);
            }
            // whiteRows is indexed by the row of the args' image and is only ever set, never
            // cleared. A copied row inherits the white flag of the row it repeats.
            if (white && image.whiteRows) image.whiteRows[row] = 1;
            above = from;
            aboveWhite = white;
        } else if (layout.shifted) {
            // Each output row holds the source row from its third byte on, followed by the next
            // row's first 2 bytes. Together with the 2 bytes already in the header, the source
            // rows thus run end to end, starting 2 bytes before headerBytes, and the last row ends
            // in 2 zero bytes.
            std::memcpy(out, from + 2, rowSize - 2);
            if (row + 1 < rows)
                std::memcpy(out + rowSize - 2, SourceRow(image, layout, row + 1), 2);
            else
                std::memset(out + rowSize - 2, 0, 2);
        } else {
            std::memcpy(out, from, rowSize);
        }
    }
}

// Sent means the whole record is in the stream. Withdrawn means none of it is, so a retry is
// possible. Filled means part was flushed and the rest padded, so the stream holds a complete
// record and a retry would add a second one.
enum class Emitted { Sent, Withdrawn, Filled };

// The reservations of one record. When a reservation fails, the partial
// record is withdrawn if nothing of it was flushed yet; otherwise the
// declared length is completed with white filler so that the stream stays
// parseable.
class RecordWriter {
public:
    explicit RecordWriter(OutputStream& stream) : stream_(stream) {}

    // Reserves `size` bytes as part of the current record and returns null when the stream can't
    // provide them. The size is narrowed to 32 bits; each piece is no longer than its record's
    // length.
    BYTE* Reserve(std::uint64_t size)
    {
        BYTE* bytes = ReserveRecord(stream_, static_cast<std::uint32_t>(size));
        if (!bytes) return nullptr;
        // The mark is where the record starts, after any flush its first
        // reservation caused: only a flush after it sends part of the record.
        if (reserved_ == 0) {
            // The mark is adjusted back by this reservation (position, buffered bytes and one
            // record), so that rolling back to it removes the reservation too.
            mark_ = MarkOutputStream(stream_);
            mark_.writePos = bytes;
            mark_.bufferedBytes -= static_cast<std::uint32_t>(size);
            mark_.recordCount -= 1;
        }
        // reserved_ counts every byte handed out so far, header included, so FillTo knows how much
        // of the declared length is still owed.
        reserved_ += size;
        return bytes;
    }

    // With nothing reserved, or nothing flushed since the mark, the stream returns to the mark.
    // Once part of the record has been flushed it cannot be taken back, so the rest of `declared`
    // is padded instead.
    Emitted Abandon(std::uint64_t declared)
    {
        if (reserved_ == 0) return Emitted::Withdrawn;
        if (!FlushedSinceMark(stream_, mark_, reserved_)) {
            RollBackToMark(stream_, mark_);
            return Emitted::Withdrawn;
        }
        FillTo(declared);
        return Emitted::Filled;
    }

private:
    // Filler in the stream's own block and flushes, needing no memory.
    void FillTo(std::uint64_t declared)
    {
        // For example, a declared length of 10,000 with 4,096 bytes reserved leaves 5,904 bytes of
        // filler.
        std::uint64_t left = declared > reserved_ ? declared - reserved_ : 0;
        while (left > 0) {
            StreamBlock* tail = stream_.tail;
            // Uses only the free space of the current tail block and flushes when that runs out.
            const std::size_t space = static_cast<std::size_t>(tail->end - tail->writePos);
            if (space <= 4) {
                if (!FlushOutputStream(stream_)) return;
                continue;
            }
            // Each chunk is a multiple of 4 and stays at least 4 bytes below the block's free
            // space. With 100 or 101 bytes free it is 96 bytes, or less when less is owed.
            const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, (space - 4) & ~std::size_t{3}));
            BYTE* bytes = ReserveRecord(stream_, size);
            if (!bytes) return;
            std::memset(bytes, 0xFF, size);
            left -= size;
        }
    }

    OutputStream& stream_;
    // The stream's state just before the record's first reservation; it is meaningful only once
    // reserved_ is nonzero.
    StreamMark mark_{};
    std::uint64_t reserved_ = 0;
};

// One record of `image` (whose length fits the field).
Emitted EmitOneRecord(Pdev& pdev, const ImageRecordArgs& image, const ImageLayout& layout, bool byRows)
{
    const std::uint64_t rows = image.rows;
    const std::uint64_t length = RecordLength(layout, rows);
    RecordWriter writer(pdev.stream);
    // The header is reserved and written first. A failure here has reserved nothing, so Abandon
    // withdraws.
    BYTE* header = writer.Reserve(layout.headerBytes);
    if (!header) return writer.Abandon(length);
    WriteHeader(header, pdev.stream, layout, image, rows);
    // Pieces hold as many rows as fit in kImagePieceBytes, with at least one row even when a
    // single row is larger. byRows forces one row per piece.
    const std::uint64_t rowsPerPiece = byRows ? 1 : std::max<std::uint64_t>(1, kImagePieceBytes / layout.outRowSize);
    for (std::uint64_t row = 0; row < rows;) {
        const std::uint64_t count = std::min(rowsPerPiece, rows - row);
        // The stream flushes what it buffered when a piece needs a new block
        // past the early-flush size.
        BYTE* piece = writer.Reserve(count * layout.outRowSize);
        // A failure after earlier pieces is withdrawn or padded up to `length` by Abandon,
        // depending on whether anything was flushed.
        if (!piece) return writer.Abandon(length);
        WriteRows(layout, image, rows, row, count, piece);
        row += count;
    }
    // The 2 bytes the shifted rows leave over end the record as zero padding.
    return Emitted::Sent;
}

// Rows of one record, so that its length fits the 32-bit field.
std::uint64_t RowsPerRecord(const ImageLayout& layout)
{
    // For a 24-bit row 20,000 pixels wide (60,000 bytes), this gives 71,582 rows. It is 0 when
    // even one row plus the header would pass the field.
    return (kMaxRecordBytes - layout.headerBytes) / layout.outRowSize;
}

// The image in as many records as its length needs: an image too large for
// one record's length goes out as horizontal slices, never truncated.
Emitted EmitRecords(Pdev& pdev, const ImageRecordArgs& image, const ImageLayout& layout, bool byRows)
{
    const std::uint64_t perRecord = RowsPerRecord(layout);
    // perRecord is 0 only when a single row cannot fit, and then nothing is written.
    if (perRecord == 0) return Emitted::Withdrawn;
    if (image.rows <= perRecord) return EmitOneRecord(pdev, image, layout, byRows);
    for (std::uint64_t first = 0; first < image.rows; first += perRecord) {
        const std::uint64_t count = std::min<std::uint64_t>(perRecord, image.rows - first);
        ImageRecordArgs slice = image;
        slice.bits = SourceRow(image, layout, first);
        slice.rows = static_cast<ULONG>(count);
        // Destination bands are scaled from row counts, so they meet without gaps and add up to
        // image.height. For 3 rows at height 10 in slices of 2 and 1, the tops are 0 and 6 and the
        // bottoms 6 and 10.
        const auto top = static_cast<LONG>(std::int64_t{image.height} * static_cast<std::int64_t>(first) / image.rows);
        const auto bottom =
            static_cast<LONG>(std::int64_t{image.height} * static_cast<std::int64_t>(first + count) / image.rows);
        slice.y = image.y + top;
        slice.height = bottom - top;
        // The source offset moves up by the rows already sent, clamped at 0.
        slice.sourceY = std::max<LONG>(0, image.sourceY - static_cast<LONG>(first));
        if (image.whiteRows) slice.whiteRows = image.whiteRows + first;
        const Emitted result = EmitOneRecord(pdev, slice, layout, byRows);
        // A failure in the first slice passes on its own result. A failure in a later slice is
        // reported as Filled because earlier slices are already in the stream, which keeps
        // SendImageRecord from retrying.
        if (result != Emitted::Sent) return first == 0 ? result : Emitted::Filled;
    }
    return Emitted::Sent;
}

Emitted EmitImage(Pdev& pdev, const ImageRecordArgs& image)
{
    // Whole-record pdevs take one reservation; every other pdev goes in pieces, with grey and the
    // raster flag both allowed.
    if (WholeRecordOnly(pdev)) return EmitImageRecordWhole(pdev, image) ? Emitted::Sent : Emitted::Withdrawn;
    ImageLayout layout;
    if (!PlanLayout(pdev, image, true, true, layout)) return Emitted::Withdrawn;
    return EmitRecords(pdev, image, layout, false);
}

// EmitImageRecord, and when it left nothing in the stream the retry row by
// row. A record completed with filler fails the call.
BOOL SendImageRecord(Pdev& pdev, const ImageRecordArgs& image)
{
    // Only a Withdrawn attempt is retried, row by row and without the raster flag. A Filled
    // attempt has already put a record in the stream, so the call fails instead.
    switch (EmitImage(pdev, image)) {
    case Emitted::Sent:
        return TRUE;
    case Emitted::Filled:
        return FALSE;
    case Emitted::Withdrawn:
        break;
    }
    return EmitImageRecordByRows(pdev, image);
}

// Pixel format bits of an engine bitmap format, or -1 when it must be converted.
int ImageFormatOf(ULONG bitmapFormat)
{
    switch (bitmapFormat) {
    case BMF_1BPP:
        return kImageFormat1Bit;
    case BMF_4BPP:
        return kImageFormat4Bit;
    case BMF_8BPP:
        return kImageFormat8Bit;
    case BMF_24BPP:
        return kImageFormat24Bit;
    // 16 and 32 bits have no record format; callers copy such bitmaps to 24 bits first (see
    // TargetFormat).
    default:
        return -1;
    }
}

// The number of translation entries a palette needs at this format. It is 0 for 24 bits, which
// BuildPalette takes as no palette.
ULONG PaletteEntries(int format)
{
    switch (format) {
    case kImageFormat1Bit:
        return 2;
    case kImageFormat4Bit:
        return 16;
    case kImageFormat8Bit:
        return 256;
    default:
        return 0;
    }
}

// True when the translation maps each index i to the grey i * 255 / (entries - 1) in all three
// bytes. With 16 entries that is 0x000000, 0x111111 up to 0xFFFFFF; with 2 entries it is black and
// white. BuildPalette calls it only with 2, 16 or 256 entries, so the division is defined.
bool IsGreyRamp(const XLATEOBJ& xlate, ULONG entries)
{
    if (xlate.cEntries != entries || !xlate.pulXlate) return false;
    for (ULONG i = 0; i < entries; ++i) {
        const ULONG v = i * 255 / (entries - 1);
        if (xlate.pulXlate[i] != (v << 16 | v << 8 | v)) return false;
    }
    return true;
}

// The palette of an image below 24 bits: null for none (or a grey ramp). A
// translation shorter than the depth leaves the missing entries black.
struct ImagePalette {
    // The pool is set before the allocation, so the destructor frees the bytes back into it.
    PdevPool* pool = nullptr;
    BYTE* bytes = nullptr;
    // Set only when the allocation failed, so callers send nothing. A null palette without this
    // flag means none is needed.
    bool failed = false;
    ~ImagePalette() { PdevPoolFree(pool, bytes); }
};

// Leaves the palette null when there is no table, no palette at this depth, or a grey ramp.
// Otherwise each entry becomes 3 bytes with its lowest byte first. Entries past the depth's count
// are ignored.
void BuildPalette(Pdev& pdev, XLATEOBJ* xlate, int format, ImagePalette& palette)
{
    const ULONG entries = PaletteEntries(format);
    if (!xlate || entries == 0 || !xlate->pulXlate || IsGreyRamp(*xlate, entries)) return;
    palette.pool = pdev.pool;
    palette.bytes = static_cast<BYTE*>(PdevPoolAlloc(pdev.pool, entries * 3));
    if (!palette.bytes) {
        palette.failed = true;
        return;
    }
    std::memset(palette.bytes, 0, entries * 3);
    const ULONG given = std::min(entries, xlate->cEntries);
    for (ULONG i = 0; i < given; ++i) {
        const ULONG entry = xlate->pulXlate[i];
        palette.bytes[i * 3] = static_cast<BYTE>(entry);
        palette.bytes[i * 3 + 1] = static_cast<BYTE>(entry >> 8);
        palette.bytes[i * 3 + 2] = static_cast<BYTE>(entry >> 16);
    }
}

BYTE HostMatchedFlag(const XLATEOBJ* xlate)
{
    // kImageHostMatched when the translation carries XO_HOST_ICM, and 0 when there is no
    // translation.
    return xlate && (xlate->flXlate & XO_HOST_ICM) ? kImageHostMatched : 0;
}

// Owns a surface from CreateTempSurface and deletes it when it leaves scope, on every return path
// of its owner.
struct TempSurface {
    SURFOBJ* surface = nullptr;
    ~TempSurface() { DeleteTempSurface(surface); }
};

ULONG TargetFormat(ULONG sourceFormat)
{
    // Record formats stay as they are, while 16 and 32 bits become 24. In that case callers hand
    // the translation to the engine copy rather than to the palette.
    return ImageFormatOf(sourceFormat) < 0 ? BMF_24BPP : sourceFormat;
}

// Sends a whole bitmap (the source or a temporary surface) for a destination.
BOOL SendBitmap(Pdev& pdev, XLATEOBJ* xlate, SURFOBJ* bitmap, LONG x, LONG y, LONG width, LONG height,
                POINTL sourceOrigin, BYTE extraFormat, BYTE byte1, BYTE* whiteRows = nullptr)
{
    const int format = ImageFormatOf(bitmap->iBitmapFormat);
    // The bitmap needs a record format, bits and a positive size; otherwise the call fails without
    // output.
    if (format < 0 || !bitmap->pvScan0 || bitmap->sizlBitmap.cx <= 0 || bitmap->sizlBitmap.cy <= 0) return FALSE;
    ImagePalette palette;
    BuildPalette(pdev, xlate, format, palette);
    if (palette.failed) return FALSE;
    ImageRecordArgs image{};
    image.x = x;
    image.y = y;
    image.width = width;
    image.height = height;
    image.sourceX = sourceOrigin.x;
    image.sourceY = sourceOrigin.y;
    image.bitmapWidth = static_cast<ULONG>(bitmap->sizlBitmap.cx);
    image.rows = static_cast<ULONG>(bitmap->sizlBitmap.cy);
    image.formatFlags = ImageFormatFlags(static_cast<BYTE>(format | extraFormat), HostMatchedFlag(xlate), byte1);
    image.bits = static_cast<const BYTE*>(bitmap->pvScan0);
    image.palette = palette.bytes;
    // A negative stride marks a bottom-up bitmap, whose pvScan0 still points at its top row.
    image.bottomUp = bitmap->lDelta < 0;
    image.whiteRows = whiteRows;
    return SendImageRecord(pdev, image);
}

// Compares the origin with the size minus the extent, rather than adding origin and extent, so a
// large origin cannot overflow.
bool ContainsRect(const SURFOBJ& source, POINTL origin, LONG width, LONG height)
{
    return origin.x >= 0 && origin.y >= 0 && origin.x <= source.sizlBitmap.cx - width &&
           origin.y <= source.sizlBitmap.cy - height;
}

// Clips one axis of the source rectangle to the bitmap's extent.
void ClipAxis(LONG& nearEdge, LONG& farEdge, LONG extent)
{
    // Keeps the edges' order. A forward span of -5 to 120 in 100 pixels becomes 0 to 100, and a
    // reversed span of 120 to -5 becomes 100 to 0. An empty span, or an extent of 0 or less, is
    // left alone.
    if (extent <= 0) return;
    if (farEdge > nearEdge) {
        farEdge = std::min(farEdge, extent);
        nearEdge = std::max(nearEdge, LONG{0});
    } else if (nearEdge > farEdge) {
        nearEdge = std::min(nearEdge, extent);
        farEdge = std::max(farEdge, LONG{0});
    }
}

}  // namespace

namespace {

BYTE GreyOf(const BYTE* pixel)
{
    // The weights 306, 601 and 117 add to 1024, so white gives exactly 255. The bytes are in the
    // same blue, green, red order that GreysOf reads.
    return static_cast<BYTE>((306u * pixel[2] + 601u * pixel[1] + 117u * pixel[0]) >> 10);
}

// The greys of `pixels` pixels in one plain pass, the same greys as GreyOf
// worked out in 16 bits: with 306 = 256 + 50 and 601 = 512 + 89,
// (306 r + 601 g + 117 b) >> 10 is (r + 2 g + ((50 r + 89 g + 117 b) >> 8)) >> 2,
// whose parts stay below 65,536 (the weights below 256 sum to at most 65,280,
// and what the last shift drops cannot carry). On processors with 256-bit
// integer vectors the compiler makes a second form of it that works out many
// pixels at a time, chosen once when the library is loaded.
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))
#endif
void GreysOf(const BYTE* __restrict row, std::size_t pixels, BYTE* __restrict grey)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint16_t b = row[3 * i], g = row[3 * i + 1], r = row[3 * i + 2];
        const auto low = static_cast<std::uint16_t>(50 * r + 89 * g + 117 * b);
        grey[i] = static_cast<BYTE>((r + 2 * g + (low >> 8)) >> 2);
    }
}

constexpr std::size_t kBlockPixels = 8;  // 24 bytes: three 64-bit words
constexpr std::size_t kBlockBytes = 3 * kBlockPixels;

std::uint64_t WordAt(const BYTE* bytes)
{
    // Reads 8 bytes at any alignment through memcpy.
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

bool WhiteBlock(const BYTE* block)
{
    // The AND of the three words is all ones only when all 24 bytes, that is all 8 pixels, are
    // 0xFF.
    return (WordAt(block) & WordAt(block + 8) & WordAt(block + 16)) == ~std::uint64_t{0};
}

}  // namespace

bool ReduceRowToGrey(const BYTE* row, std::size_t pixels, BYTE* grey)
{
    // Blocks of eight pixels. The white blocks at either end of the row
    // become white greys at once; everything between them, white gaps and
    // all, is worked out in one pass, which keeps the vector form of GreysOf
    // busy (short passes would each end in its one-pixel tail).
    const std::size_t blocks = pixels / kBlockPixels;
    // first counts the leading white blocks, and end stops after the last non-white block. For 20
    // pixels (2 blocks plus a 4-pixel tail) with only the first block white, first is 1 and end is
    // 2.
    std::size_t first = 0;
    while (first < blocks && WhiteBlock(row + first * kBlockBytes)) ++first;
    std::size_t end = blocks;
    while (end > first && WhiteBlock(row + (end - 1) * kBlockBytes)) --end;
    // 0xFF is also what GreyOf gives for white, so skipped blocks match the greys that are worked
    // out.
    std::memset(grey, 0xFF, first * kBlockPixels);
    GreysOf(row + first * kBlockBytes, (end - first) * kBlockPixels, grey + first * kBlockPixels);
    std::memset(grey + end * kBlockPixels, 0xFF, (blocks - end) * kBlockPixels);
    // The row is white only when every block and every tail pixel is white; a row of 0 pixels
    // counts as white.
    bool white = first == blocks;
    for (std::size_t i = blocks * kBlockPixels; i < pixels; ++i) {
        const BYTE* pixel = row + 3 * i;
        grey[i] = GreyOf(pixel);
        white = white && (pixel[0] & pixel[1] & pixel[2]) == 0xFF;
    }
    return white;
}

BOOL EmitImageRecord(Pdev& pdev, const ImageRecordArgs& image)
{
    // TRUE only when the image went out in full; withdrawn and filled attempts both give FALSE
    // here, with no retry.
    return EmitImage(pdev, image) == Emitted::Sent;
}

BOOL EmitImageRecordWhole(Pdev& pdev, const ImageRecordArgs& image)
{
    // One record for the whole image, as a stored form or merged job needs
    // it; the colour mode still decides the pixels: black and white prints
    // the image in grey, whatever the print type.
    ImageLayout layout;
    if (!PlanLayout(pdev, image, true, true, layout)) return FALSE;
    const std::uint64_t perRecord = RowsPerRecord(layout);
    if (perRecord == 0) return FALSE;
    // A length beyond the field goes out in the form that can hold it.
    if (image.rows > perRecord) return EmitRecords(pdev, image, layout, false) == Emitted::Sent;
    const std::uint64_t length = RecordLength(layout, image.rows);
    // One reservation holds the whole record, so if it fails nothing has been written and there is
    // nothing to withdraw.
    BYTE* record = ReserveRecord(pdev.stream, static_cast<std::uint32_t>(length));
    if (!record) return FALSE;
    WriteHeader(record, pdev.stream, layout, image, image.rows);
    BYTE* rows = record + layout.headerBytes;
    WriteRows(layout, image, image.rows, 0, image.rows, rows);
    BYTE* end = rows + image.rows * layout.outRowSize;
    // Zeroes whatever lies between the last row and the rounded declared length.
    std::memset(end, 0, static_cast<std::size_t>(record + length - end));
    return TRUE;
}

BOOL EmitImageRecordByRows(Pdev& pdev, const ImageRecordArgs& image)
{
    ImageLayout layout;
    // rasterFlag is false, so this retry's records never carry kImageRaster.
    if (!PlanLayout(pdev, image, true, false, layout)) return FALSE;
    return EmitRecords(pdev, image, layout, true) == Emitted::Sent;
}

// Uses the well-known consecutive BMF_1BPP to BMF_32BPP codes to index 1 to 32 bits. It returns 0
// for other formats, a non-positive width, or a stride past LONG, the type EngCreateBitmap takes
// for it.
ULONG BitmapStride(ULONG format, LONG width)
{
    if (format < BMF_1BPP || format > BMF_32BPP || width <= 0) return 0;
    static constexpr std::uint64_t kBits[] = {1, 4, 8, 16, 24, 32};
    const std::uint64_t stride =
        RowBytes(static_cast<std::uint64_t>(width), static_cast<std::uint32_t>(kBits[format - 1]));
    return stride > LONG_MAX ? 0 : static_cast<ULONG>(stride);
}

// Returns a locked, top-down bitmap associated with the device, or null. Because of BMF_NOZEROINIT
// its bits start undefined, so each caller fills every pixel by copy, stretch or erase before
// sending it. It must be released with DeleteTempSurface, as TempSurface does.
SURFOBJ* CreateTempSurface(Pdev& pdev, LONG width, LONG height, ULONG format)
{
    const ULONG stride = BitmapStride(format, width);
    if (stride == 0 || height <= 0) return nullptr;
    const HBITMAP bitmap =
        EngCreateBitmap(SIZEL{width, height}, static_cast<LONG>(stride), format, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr);
    if (!bitmap) return nullptr;
    const auto surface = reinterpret_cast<HSURF>(bitmap);
    SURFOBJ* locked = nullptr;
    if (EngAssociateSurface(surface, pdev.engineDevice, 0)) locked = EngLockSurface(surface);
    // Deletes the bitmap when association or locking fails, so a null result leaves no surface
    // behind.
    if (!locked) EngDeleteSurface(surface);
    return locked;
}

void DeleteTempSurface(SURFOBJ* surface)
{
    if (!surface) return;
    // The handle is read first, since the SURFOBJ is not used once EngUnlockSurface has released
    // it.
    const HSURF handle = surface->hsurf;
    EngUnlockSurface(surface);
    EngDeleteSurface(handle);
}

BOOL EmitCroppedImage(Pdev& pdev, SURFOBJ* source, const POINTL& sourceOrigin, const RECTL& dest)
{
    // Sends a 24-bit sub-rectangle as one record without a temporary surface. It sends nothing
    // unless the rectangle lies inside the source and its length fits the field.
    const LONG width = std::labs(dest.right - dest.left);
    const LONG height = std::labs(dest.bottom - dest.top);
    if (!source || source->iBitmapFormat != BMF_24BPP || !source->pvScan0 || width == 0 || height == 0 ||
        !ContainsRect(*source, sourceOrigin, width, height))
        return FALSE;
    const std::uint64_t rowSize = RowBytes(static_cast<std::uint64_t>(width), 24);
    const std::uint64_t length = kImageHeaderBytes + rowSize * static_cast<std::uint64_t>(height);
    if (length > kMaxRecordBytes) return FALSE;
    BYTE* record = ReserveRecord(pdev.stream, static_cast<std::uint32_t>(length));
    if (!record) return FALSE;
    // Zeroing the whole record first leaves the row padding and any spare header bytes at 0;
    // WriteHeader then overwrites the header.
    std::memset(record, 0, static_cast<std::size_t>(length));
    // A minimal layout is enough for WriteHeader: no palette, grey or shift, and source offsets of
    // 0 because the rows are already cropped.
    ImageLayout layout;
    layout.byte2 = kImageFormat24Bit | kImageNoPalette;
    layout.outRowSize = rowSize;
    layout.headerBytes = kImageHeaderBytes;
    ImageRecordArgs image{};
    image.x = std::min(dest.left, dest.right);
    image.y = std::min(dest.top, dest.bottom);
    image.width = width;
    image.height = height;
    image.bitmapWidth = static_cast<ULONG>(width);
    image.bits = record;  // only for the header's checks
    WriteHeader(record, pdev.stream, layout, image, static_cast<std::uint64_t>(height));
    // Steps by lDelta, so bottom-up sources work too. Each row copies width * 3 pixel bytes and
    // leaves the zeroed padding as it is.
    const auto* from = static_cast<const BYTE*>(source->pvScan0) + std::ptrdiff_t{sourceOrigin.y} * source->lDelta +
                       std::ptrdiff_t{sourceOrigin.x} * 3;
    BYTE* to = record + kImageHeaderBytes;
    for (LONG row = 0; row < height; ++row, from += source->lDelta, to += rowSize)
        std::memcpy(to, from, static_cast<std::size_t>(width) * 3);
    return TRUE;
}

BOOL EmitCopiedImage(Pdev& pdev, XLATEOBJ* xlate, SURFOBJ* source, const POINTL* sourceOrigin, const RECTL& dest,
                     BYTE* whiteRows)
{
    if (!source) return FALSE;
    const LONG x = std::min(dest.left, dest.right);
    const LONG y = std::min(dest.top, dest.bottom);
    const LONG width = std::labs(dest.right - dest.left);
    const LONG height = std::labs(dest.bottom - dest.top);
    // An empty destination succeeds with nothing sent.
    if (width == 0 || height == 0) return TRUE;
    const POINTL origin = sourceOrigin ? *sourceOrigin : POINTL{0, 0};
    const int format = ImageFormatOf(source->iBitmapFormat);
    // The whole source goes as it is only when it is exactly the rectangle asked for.
    const bool convert = format < 0 || source->sizlBitmap.cx <= 0 || source->sizlBitmap.cx != width ||
                         source->sizlBitmap.cy != height || origin.x != 0 || origin.y != 0;
    // whiteRows is filled only on this path, where the source goes out as it is; the cropped and
    // converted paths set no white-row flags.
    if (!convert) return SendBitmap(pdev, xlate, source, x, y, width, height, POINTL{0, 0}, 0, 0, whiteRows);
    // A 24-bit source that holds the rectangle is cropped straight into the record.
    if (format == kImageFormat24Bit && source->sizlBitmap.cy > 0 && ContainsRect(*source, origin, width, height))
        return EmitCroppedImage(pdev, source, origin, dest);
    const ULONG target = TargetFormat(source->iBitmapFormat);
    TempSurface temp{CreateTempSurface(pdev, width, height, target)};
    if (!temp.surface) return FALSE;
    RECTL whole{0, 0, width, height};
    POINTL from = origin;
    // The translation goes to the engine copy only when the depth changes. At the same depth the
    // copy keeps indices, and the translation builds the record's palette instead.
    XLATEOBJ* conversion = target != source->iBitmapFormat ? xlate : nullptr;
    if (!EngCopyBits(temp.surface, source, nullptr, conversion, &whole, &from)) return FALSE;
    // A converted bitmap holds the colours themselves: no palette.
    return SendBitmap(pdev, conversion ? nullptr : xlate, temp.surface, x, y, width, height, POINTL{0, 0}, 0, 0);
}

BOOL EmitScaledImage(Pdev& pdev, XLATEOBJ* xlate, SURFOBJ* source, const RECTL& sourceRect, const RECTL& dest)
{
    // Writes one record straight from the source rows; EmitStretchedImage falls back to it when
    // its full-size temporary surface can't be made. Only 8-, 24- and 32-bit sources inside the
    // bitmap are taken, and no grey reduction is done.
    if (!source || !source->pvScan0) return FALSE;
    const ULONG sourceFormat = source->iBitmapFormat;
    if (sourceFormat != BMF_8BPP && sourceFormat != BMF_24BPP && sourceFormat != BMF_32BPP) return FALSE;
    LONG width = sourceRect.right - sourceRect.left;
    LONG height = sourceRect.bottom - sourceRect.top;
    if (width <= 0 || height <= 0 || !ContainsRect(*source, POINTL{sourceRect.left, sourceRect.top}, width, height))
        return FALSE;
    const LONG destWidth = std::labs(dest.right - dest.left);
    const LONG destHeight = std::labs(dest.bottom - dest.top);
    int step = 1;
    // A 32-bit source is halved in both directions, with kImageReduced set, when the destination
    // is smaller on both axes or the 24-bit pixels would pass 0xA00000 bytes. For example, 3000 by
    // 2000 pixels make 18,000,000 bytes, so that image goes out as 1500 by 1000.
    if (sourceFormat == BMF_32BPP &&
        ((destWidth < width && destHeight < height) || std::uint64_t(width) * std::uint64_t(height) * 3 > 0xA00000)) {
        step = 2;
        width /= 2;
        height /= 2;
        if (width == 0 || height == 0) return FALSE;
    }
    const bool eightBit = sourceFormat == BMF_8BPP;
    ImagePalette palette;
    if (eightBit) BuildPalette(pdev, xlate, kImageFormat8Bit, palette);
    if (palette.failed) return FALSE;
    ImageLayout layout;
    layout.bitsPerPixel = eightBit ? 8 : 24;
    layout.paletteBytes = palette.bytes ? 768 : 0;
    layout.outRowSize = RowBytes(static_cast<std::uint64_t>(width), layout.bitsPerPixel);
    layout.rowSize = layout.outRowSize;
    layout.headerBytes = kImageHeaderBytes + layout.paletteBytes;
    layout.byte2 =
        static_cast<BYTE>((eightBit ? kImageFormat8Bit : kImageFormat24Bit) | (palette.bytes ? 0 : kImageNoPalette));
    layout.byte1 = step == 2 ? kImageReduced : 0;
    // There is no slicing here: an image whose rows don't fit in one record fails before anything
    // is reserved.
    if (RowsPerRecord(layout) < static_cast<std::uint64_t>(height)) return FALSE;
    ImageRecordArgs image{};
    image.x = std::min(dest.left, dest.right);
    image.y = std::min(dest.top, dest.bottom);
    // The record keeps the destination size, while its bitmap keeps the (possibly halved) source
    // size.
    image.width = destWidth;
    image.height = destHeight;
    image.bitmapWidth = static_cast<ULONG>(width);
    image.rows = static_cast<ULONG>(height);
    image.bits = static_cast<const BYTE*>(source->pvScan0);
    image.palette = palette.bytes;
    const std::uint64_t length = RecordLength(layout, static_cast<std::uint64_t>(height));
    RecordWriter writer(pdev.stream);
    BYTE* header = writer.Reserve(layout.headerBytes);
    if (!header) {
        writer.Abandon(length);
        return FALSE;
    }
    WriteHeader(header, pdev.stream, layout, image, static_cast<std::uint64_t>(height));

    TempSurface rowSurface;
    // 32-bit rows go through a one-row 24-bit surface, which EngStretchBlt fills with the
    // translation applied and, at step 2, halves horizontally.
    if (sourceFormat == BMF_32BPP) {
        rowSurface.surface = CreateTempSurface(pdev, width, 1, BMF_24BPP);
        if (!rowSurface.surface) {
            writer.Abandon(length);
            return FALSE;
        }
    }
    const LONG bytesPerPixel = eightBit ? 1 : 3;
    for (LONG row = 0; row < height; ++row) {
        BYTE* out = writer.Reserve(layout.outRowSize);
        if (!out) {
            writer.Abandon(length);
            return FALSE;
        }
        // Zeroing first keeps the row's padding at 0.
        std::memset(out, 0, static_cast<std::size_t>(layout.outRowSize));
        // At step 2, every second source row is taken.
        const LONG sourceRow = sourceRect.top + row * step;
        if (rowSurface.surface) {
            RECTL to{0, 0, width, 1};
            RECTL from{sourceRect.left, sourceRow, sourceRect.left + width * step, sourceRow + 1};
            if (!EngStretchBlt(rowSurface.surface, source, nullptr, nullptr, xlate, nullptr, nullptr, &to, &from,
                               nullptr, COLORONCOLOR)) {
                writer.Abandon(length);
                return FALSE;
            }
            std::memcpy(out, rowSurface.surface->pvScan0, static_cast<std::size_t>(width) * 3);
        } else {
            const auto* from = static_cast<const BYTE*>(source->pvScan0) + std::ptrdiff_t{sourceRow} * source->lDelta +
                               std::ptrdiff_t{sourceRect.left} * bytesPerPixel;
            std::memcpy(out, from, static_cast<std::size_t>(width) * bytesPerPixel);
        }
    }
    return TRUE;
}

// The unnamed POINTL parameter is not used.
BOOL EmitStretchedImage(Pdev& pdev, XLATEOBJ* xlate, SURFOBJ* source, const POINTL* halftoneOrigin, const POINTL*,
                        const RECTL& dest, const RECTL& sourceRect)
{
    if (!source) return FALSE;
    RECTL clipped = sourceRect;
    // Clipping keeps each edge's order, so the mirroring below can still be read from the edges.
    ClipAxis(clipped.left, clipped.right, source->sizlBitmap.cx);
    ClipAxis(clipped.top, clipped.bottom, source->sizlBitmap.cy);
    // A reversed source rectangle mirrors as a reversed destination does.
    const bool mirrorX = (dest.right < dest.left) != (clipped.right < clipped.left);
    const bool mirrorY = (dest.bottom < dest.top) != (clipped.bottom < clipped.top);
    const RECTL from{std::min(clipped.left, clipped.right), std::min(clipped.top, clipped.bottom),
                     std::max(clipped.left, clipped.right), std::max(clipped.top, clipped.bottom)};
    const LONG width = from.right - from.left;
    const LONG height = from.bottom - from.top;
    const LONG x = std::min(dest.left, dest.right);
    const LONG y = std::min(dest.top, dest.bottom);
    const LONG destWidth = std::labs(dest.right - dest.left);
    const LONG destHeight = std::labs(dest.bottom - dest.top);
    // An empty source or destination succeeds with nothing sent.
    if (width <= 0 || height <= 0 || destWidth == 0 || destHeight == 0) return TRUE;
    const int format = ImageFormatOf(source->iBitmapFormat);
    const bool convert = format < 0 || mirrorX || mirrorY || from.left != 0 || from.top != 0 ||
                         width != source->sizlBitmap.cx || height != source->sizlBitmap.cy;
    // A whole, unmirrored bitmap in a record format goes out as it is, with the destination size.
    if (!convert) return SendBitmap(pdev, xlate, source, x, y, destWidth, destHeight, POINTL{0, 0}, 0, 0);

    const ULONG target = TargetFormat(source->iBitmapFormat);
    XLATEOBJ* conversion = target != source->iBitmapFormat ? xlate : nullptr;
    // Otherwise the clipped source is stretched into a temporary surface at its own size divided
    // by 1 to 5, moving to the next divisor when the surface can't be made. For example, 4000 by
    // 3000 becomes 2000 by 1500 at divisor 2, and any divisor above 1 sets kImageReduced.
    for (LONG divisor = 1; divisor <= 5; ++divisor) {
        const LONG tempWidth = width / divisor;
        const LONG tempHeight = height / divisor;
        // A divisor that leaves a zero width or height ends the search with failure.
        if (tempWidth == 0 || tempHeight == 0) return FALSE;
        TempSurface temp{CreateTempSurface(pdev, tempWidth, tempHeight, target)};
        if (!temp.surface) {
            const bool scalable = source->iBitmapFormat == BMF_8BPP || source->iBitmapFormat == BMF_24BPP ||
                                  source->iBitmapFormat == BMF_32BPP;
            // Only the first failed surface falls back to EmitScaledImage, which reads the source
            // directly and can't mirror; its result is final.
            if (divisor == 1 && scalable && !mirrorX && !mirrorY)
                return EmitScaledImage(pdev, xlate, source, from, dest);
            continue;
        }
        // A reversed target rectangle makes EngStretchBlt mirror the copy.
        RECTL into{mirrorX ? tempWidth : 0, mirrorY ? tempHeight : 0, mirrorX ? 0 : tempWidth,
                   mirrorY ? 0 : tempHeight};
        RECTL source_rect = from;
        POINTL halftone = halftoneOrigin ? *halftoneOrigin : POINTL{0, 0};
        if (!EngStretchBlt(temp.surface, source, nullptr, nullptr, conversion, nullptr, &halftone, &into, &source_rect,
                           nullptr, COLORONCOLOR))
            return FALSE;
        return SendBitmap(pdev, conversion ? nullptr : xlate, temp.surface, x, y, destWidth, destHeight, POINTL{0, 0},
                          0, divisor > 1 ? kImageReduced : 0);
    }
    return FALSE;
}

BOOL EmitBltImage(Pdev& pdev, XLATEOBJ* xlate, SURFOBJ* source, const RECTL& dest, const POINTL* sourceOrigin,
                  SURFOBJ* mask, const POINTL* maskOrigin, ROP4 rop4)
{
    if (!source) return FALSE;
    const LONG x = std::min(dest.left, dest.right);
    const LONG y = std::min(dest.top, dest.bottom);
    const LONG width = std::labs(dest.right - dest.left);
    const LONG height = std::labs(dest.bottom - dest.top);
    // An empty destination succeeds with nothing sent.
    if (width == 0 || height == 0) return TRUE;
    POINTL origin = sourceOrigin ? *sourceOrigin : POINTL{0, 0};
    const ULONG target = TargetFormat(source->iBitmapFormat);
    XLATEOBJ* conversion = target != source->iBitmapFormat ? xlate : nullptr;
    RECTL whole{0, 0, width, height};

    // ROP4 0xAACC takes the source where the mask is set and the destination elsewhere. It is
    // printed as two records: first the mask under rop 0xEE (destination OR source), then the
    // image, white wherever the mask keeps the destination, under 0x88 (destination AND source).
    if ((rop4 & 0xFFFF) == 0xAACC && mask) {
        TempSurface maskBits{CreateTempSurface(pdev, width, height, BMF_1BPP)};
        if (!maskBits.surface) return FALSE;
        POINTL maskFrom = maskOrigin ? *maskOrigin : POINTL{0, 0};
        // 0xCCCC copies the mask as it is into the 1-bit temporary surface.
        if (!EngBitBlt(maskBits.surface, mask, nullptr, nullptr, nullptr, &whole, &maskFrom, nullptr, nullptr, nullptr,
                       0xCCCC))
            return FALSE;
        if (!SelectRop(pdev.stream, pdev.states, 0xEE)) return FALSE;
        if (!SendBitmap(pdev, nullptr, maskBits.surface, x, y, width, height, POINTL{0, 0}, 0, 0)) return FALSE;
        if (!SelectRop(pdev.stream, pdev.states, 0x88)) return FALSE;
        TempSurface image{CreateTempSurface(pdev, width, height, target)};
        if (!image.surface) return FALSE;
        // The surface is erased to white first, so pixels the masked blit leaves alone stay white
        // and leave the page unchanged under the AND.
        if (!EngEraseSurface(image.surface, &whole, 0xFFFFFF)) return FALSE;
        POINTL maskAt{0, 0};
        if (!EngBitBlt(image.surface, source, maskBits.surface, nullptr, conversion, &whole, &origin, &maskAt, nullptr,
                       nullptr, 0xAACC))
            return FALSE;
        return SendBitmap(pdev, conversion ? nullptr : xlate, image.surface, x, y, width, height, POINTL{0, 0},
                          kImageBltSource, 0);
    }
    // Without the masked case, the rop is not used. The source goes out as it is when it matches
    // the destination size in a record format; otherwise it is first copied into a temporary
    // surface.
    const bool convert = ImageFormatOf(source->iBitmapFormat) < 0 || source->sizlBitmap.cx != width ||
                         source->sizlBitmap.cy != height || origin.x != 0 || origin.y != 0;
    if (!convert) return SendBitmap(pdev, xlate, source, x, y, width, height, POINTL{0, 0}, kImageBltSource, 0);
    TempSurface image{CreateTempSurface(pdev, width, height, target)};
    if (!image.surface) return FALSE;
    // 0xCCCC is a plain source copy, with the translation applied only when the depth changes.
    if (!EngBitBlt(image.surface, source, nullptr, nullptr, conversion, &whole, &origin, nullptr, nullptr, nullptr,
                   0xCCCC))
        return FALSE;
    return SendBitmap(pdev, conversion ? nullptr : xlate, image.surface, x, y, width, height, POINTL{0, 0},
                      kImageBltSource, 0);
}

}  // namespace vexl
