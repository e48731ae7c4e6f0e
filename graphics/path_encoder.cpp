/*
 * Encodes a path, read through a PathEnumerator, into little-endian path records in an output
 * stream, or into a bare body in a caller's buffer or a Pdev pool block. Each entry runs
 * EncodeWholeBody, which writes a point-word count and then each subpath as an element count, a
 * start point and its line or curve elements. BodyWriter keeps counting past its capacity, so a
 * pass that runs short still yields the exact size for a second attempt. Reservations start from
 * an estimate based on the path's curve count and grow to the counted size. A stroke with a closed
 * figure and several subpaths is written as one record per subpath instead.
 */
#include "graphics/path_encoder.h"

#include "common/core/le.h"

#include <algorithm>

namespace vexl {

namespace {

// The header WritePathHeader fills: kind, zero, flags and zero bytes, the record length, then the
// four bounds, six 32-bit slots in all; the body starts right after it.
constexpr std::uint32_t kPathHeaderBytes = 24;  // the point-word count follows at 24
// Words per element: a line is its tag word (0) plus x and y; a curve is its tag word (1) plus
// three points; a subpath start is its element count plus its start point.
constexpr std::uint32_t kLineElementWords = 3;
constexpr std::uint32_t kCurveElementWords = 7;
constexpr std::uint32_t kSubpathWords = 3;
// These flag bits sit in header byte 2 above the three mode bits taken from mode & 7.
constexpr BYTE kPathClosed = 0x08;
constexpr BYTE kPathManySubpaths = 0x10;

// Writes 32-bit words while they fit and goes on counting when they do not:
// one pass either encodes the body or tells its exact size. Without a
// buffer it only counts.
struct BodyWriter {
    // With out null the writer only counts; size grows by 4 on every Put whether or not the word
    // was stored, and shortOfRoom records that at least one word fell past capacity.
    BYTE* out = nullptr;
    std::uint64_t capacity = 0;
    std::uint64_t size = 0;
    bool shortOfRoom = false;

    // Returns the word's offset so a count not yet known, such as a subpath's element count or the
    // point-word count, can be patched later through PutAt.
    std::uint64_t Put(std::uint32_t value)
    {
        const std::uint64_t at = size;
        PutAt(at, value);
        size += 4;
        return at;
    }

    void PutAt(std::uint64_t at, std::uint32_t value)
    {
        // A counting-only writer never reports a shortage, so CountBodyBytes takes its size as
        // exact.
        if (!out) return;
        // With capacity 8, a word at offset 8 needs bytes 8 to 11 and is skipped, but Put still
        // advances size to 12.
        if (at + 4 > capacity) {
            shortOfRoom = true;
            return;
        }
        WriteLe32(out + at, value);
    }

    // The offsets are added in unsigned 32-bit arithmetic, so an overflow wraps instead of being
    // signed overflow.
    void PutPoint(const POINTFIX& point, LONG dx, LONG dy)
    {
        Put(static_cast<std::uint32_t>(point.x) + static_cast<std::uint32_t>(dx));
        Put(static_cast<std::uint32_t>(point.y) + static_cast<std::uint32_t>(dy));
    }
};

// What the encoder has met so far: of the whole path, or of one subpath.
struct PathCounts {
    std::uint64_t lines = 0;
    std::uint64_t curves = 0;
    std::uint64_t subpaths = 0;
    // curve is set once any Bézier piece with points is met; closed once any piece carries
    // PD_CLOSEFIGURE.
    bool curve = false;
    bool closed = false;
};

struct OpenSubpath {
    bool open = false;
    // countAt is the body offset of the subpath's element-count word, filled in by EndSubpath.
    std::uint64_t countAt = 0;
    std::uint32_t elements = 0;
};

void EndSubpath(BodyWriter& writer, OpenSubpath& subpath)
{
    // Ending twice is harmless: only an open subpath gets its count written.
    if (!subpath.open) return;
    writer.PutAt(subpath.countAt, subpath.elements);
    subpath.open = false;
}

// The emitters allow pieces without points; the body encoders used by EncodePathBody and
// EncodePathBodyInPool refuse them.
enum class PieceRule { PointlessPieceAllowed, PointlessPieceFails };

// Encodes one PATHDATA piece. False for a malformed piece.
bool EncodePiece(const PATHDATA& data, BodyWriter& writer, OpenSubpath& subpath, PathCounts& counts, LONG dx, LONG dy,
                 PieceRule rule)
{
    ULONG points = data.count;
    const POINTFIX* point = data.pptfx;
    if (points == 0 && rule == PieceRule::PointlessPieceFails) return false;
    if (points && !point) return false;
    if (data.flags & PD_BEGINSUBPATH) {
        // A subpath needs its start point.
        if (points == 0) return false;
        // A new subpath first closes the previous one, then reserves its count word; the start
        // point is written but not counted as an element.
        EndSubpath(writer, subpath);
        subpath.open = true;
        subpath.elements = 0;
        subpath.countAt = writer.Put(0);
        writer.PutPoint(*point, dx, dy);
        ++point;
        --points;
        counts.subpaths += 1;
    }
    // Points with no open subpath, before any PD_BEGINSUBPATH or after PD_ENDSUBPATH, make the
    // piece malformed.
    if (points && !subpath.open) return false;
    if (data.flags & PD_BEZIERS) {
        // Each curve takes three points, so 7 points left after the start point fail (7 % 3 = 1),
        // while 6 make two curves.
        if (points % 3 != 0) return false;
        for (ULONG i = 0; i < points; i += 3) {
            writer.Put(1);
            writer.PutPoint(point[i], dx, dy);
            writer.PutPoint(point[i + 1], dx, dy);
            writer.PutPoint(point[i + 2], dx, dy);
            subpath.elements += 1;
        }
        counts.curves += points / 3;
        if (points) counts.curve = true;
    } else {
        for (ULONG i = 0; i < points; ++i) {
            writer.Put(0);
            writer.PutPoint(point[i], dx, dy);
            subpath.elements += 1;
        }
        counts.lines += points;
    }
    if (data.flags & PD_CLOSEFIGURE) counts.closed = true;
    if (data.flags & PD_ENDSUBPATH) EndSubpath(writer, subpath);
    return true;
}

// Counts the body's words after the count word itself; e.g. one subpath of two lines gives 3·2 + 3
// = 9, and two one-line subpaths with countManySubpaths give 3·2 + 3·2 + 1 = 13.
std::uint64_t PointWords(const PathCounts& counts, bool countManySubpaths)
{
    return kLineElementWords * counts.lines + kCurveElementWords * counts.curves + kSubpathWords * counts.subpaths +
           (countManySubpaths && counts.subpaths > 1 ? 1 : 0);
}

// The whole path as one body: the point-word count, then every subpath.
bool EncodeWholeBody(const PathEnumerator& enumerator, PATHOBJ* path, BodyWriter& writer, PathCounts& counts, LONG dx,
                     LONG dy, PieceRule rule)
{
    // Counts are reset so a second attempt does not add to the first.
    counts = PathCounts{};
    const std::uint64_t wordsAt = writer.Put(0);
    OpenSubpath subpath;
    enumerator.enumStart(path);
    PATHDATA data{};
    BOOL more = TRUE;
    while (more) {
        data = PATHDATA{};
        // The piece returned with FALSE is still encoded, since FALSE marks the last piece and not
        // an empty one.
        more = enumerator.enumNext(path, &data);
        if (!EncodePiece(data, writer, subpath, counts, dx, dy, rule)) return false;
    }
    // A subpath the enumeration left open still gets its element count.
    EndSubpath(writer, subpath);
    const std::uint64_t words = PointWords(counts, true);
    // The point-word count must fit its 32-bit slot.
    if (words > UINT32_MAX) return false;
    writer.PutAt(wordsAt, static_cast<std::uint32_t>(words));
    return true;
}

RECTL PixelBounds(const PathEnumerator& enumerator, PATHOBJ* path)
{
    RECTFX bounds{};
    enumerator.getBounds(path, &bounds);
    // 28.4 to pixels, rounding toward minus infinity.
    return RECTL{bounds.xLeft >> 4, bounds.yTop >> 4, bounds.xRight >> 4, bounds.yBottom >> 4};
}

void WritePathHeader(BYTE* record, bool curve, BYTE flags, std::uint32_t length, const RECTL& bounds)
{
    // The kind byte says whether any curve was met; the bounds are written as raw 32-bit values.
    WriteLe8(record, curve ? kRecordCurvePath : kRecordLinePath);
    WriteLe8(record + 1, 0);
    WriteLe8(record + 2, flags);
    WriteLe8(record + 3, 0);
    WriteLe32(record + 4, length);
    WriteLe32(record + 8, static_cast<std::uint32_t>(bounds.left));
    WriteLe32(record + 12, static_cast<std::uint32_t>(bounds.top));
    WriteLe32(record + 16, static_cast<std::uint32_t>(bounds.right));
    WriteLe32(record + 20, static_cast<std::uint32_t>(bounds.bottom));
}

// The exact body size of the whole path, or 0 when it is malformed.
std::uint64_t CountBodyBytes(const PathEnumerator& enumerator, PATHOBJ* path, PieceRule rule)
{
    // No buffer and no offset: this pass only measures.
    BodyWriter counter;
    PathCounts counts;
    if (!EncodeWholeBody(enumerator, path, counter, counts, 0, 0, rule)) return 0;
    return counter.size;
}

std::uint32_t RecordSizeFor(const PATHOBJ* path, std::uint64_t exactBody)
{
    // The record is never smaller than the curve-count estimate; 0 signals a size beyond 32 bits,
    // which callers treat as failure.
    const std::uint64_t estimate = PathRecordBytes(path->cCurves);
    const std::uint64_t size = std::max<std::uint64_t>(estimate, kPathHeaderBytes + exactBody);
    return size > UINT32_MAX ? 0 : static_cast<std::uint32_t>(size);
}

}  // namespace

std::uint64_t PathRecordBytes(ULONG curves)
{
    const std::uint64_t c = curves;
    // Rounds to a multiple of 4; e.g. 0 curves gives (28 + 12 + 3) & ~3 = 40 bytes and 1 curve
    // gives (28 + 4 + 48 + 3) & ~3 = 80.
    return (28 + 4 * c + ((12 * (3 * c + 1) + 3) & ~std::uint64_t(3)) + 3) & ~std::uint64_t(3);
}

std::uint64_t PathBufferBytes(ULONG curves)
{
    // The same estimate minus the 24-byte header, e.g. 16 bytes for 0 curves.
    return PathRecordBytes(curves) - 24;
}

BYTE* ReservePathRecord(OutputStream& stream, ULONG curves)
{
    const std::uint64_t size = PathRecordBytes(curves);
    // Null when the estimate does not fit a 32-bit record size.
    return size > UINT32_MAX ? nullptr : ReserveRecord(stream, static_cast<std::uint32_t>(size));
}

BYTE* AllocPathBuffer(PdevPool* pool, ULONG curves)
{
    return static_cast<BYTE*>(PdevPoolAlloc(pool, static_cast<std::size_t>(PathBufferBytes(curves))));
}

BYTE* EmitPathRecord(OutputStream& stream, PATHOBJ* path, BYTE mode, const PathEnumerator& enumerator)
{
    if (!path) return nullptr;
    std::uint64_t reservation = PathRecordBytes(path->cCurves);
    PathCounts counts;
    BodyWriter writer;
    BYTE* record = nullptr;
    // The curve count sizes the first try; a path that needs more is
    // given back and encoded again into a reservation of its exact size.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // An estimate beyond 32 bits is replaced by the counted size; a count of 0 leaves just the
        // header, which means the path is malformed.
        if (reservation > UINT32_MAX) {
            reservation = kPathHeaderBytes + CountBodyBytes(enumerator, path, PieceRule::PointlessPieceAllowed);
            if (reservation == kPathHeaderBytes || reservation > UINT32_MAX) return nullptr;
        }
        record = ReserveRecord(stream, static_cast<std::uint32_t>(reservation));
        if (!record) return nullptr;
        writer = BodyWriter{record + kPathHeaderBytes, reservation - kPathHeaderBytes};
        // The stream origin is in pixels; multiplying by 16 puts it in the 28.4 units of the
        // points.
        if (!EncodeWholeBody(enumerator, path, writer, counts, stream.origin.x * 16, stream.origin.y * 16,
                             PieceRule::PointlessPieceAllowed)) {
            DropLastRecord(stream, record);
            return nullptr;
        }
        // A short first pass gives its record back and the second attempt reserves exactly header
        // plus counted body; if that too ran short, the loop ends with record null.
        if (!writer.shortOfRoom) break;
        DropLastRecord(stream, record);
        record = nullptr;
        reservation = kPathHeaderBytes + writer.size;
    }
    if (!record) return nullptr;
    // The first encoding is dropped and the path is encoded again, one record per subpath.
    if (mode == kPathStroke && counts.closed && counts.subpaths > 1) {
        // A stroke must not close the open figures of the path: one record
        // per subpath.
        DropLastRecord(stream, record);
        return EmitPathPerSubpath(stream, path, mode, enumerator);
    }
    const std::uint32_t length = static_cast<std::uint32_t>(kPathHeaderBytes + writer.size);
    BYTE flags = static_cast<BYTE>(mode & 7);
    if (counts.closed) flags |= kPathClosed;
    if (counts.subpaths > 1) flags |= kPathManySubpaths;
    WritePathHeader(record, counts.curve, flags, length, MovedRect(stream, PixelBounds(enumerator, path)));
    // The reservation is cut back to the length actually written.
    TrimLastRecord(stream, record + length);
    return record;
}

BYTE* EmitPathPerSubpath(OutputStream& stream, PATHOBJ* path, BYTE mode, const PathEnumerator& enumerator)
{
    if (!path) return nullptr;
    // Every record is reserved for the whole path, and never for less than
    // the path needs.
    const std::uint64_t exact = CountBodyBytes(enumerator, path, PieceRule::PointlessPieceAllowed);
    if (exact == 0) return nullptr;
    const std::uint32_t reservation = RecordSizeFor(path, exact);
    if (reservation == 0) return nullptr;
    const RECTL bounds = MovedRect(stream, PixelBounds(enumerator, path));

    BYTE* record = nullptr;
    BYTE* last = nullptr;
    BodyWriter writer;
    OpenSubpath subpath;
    PathCounts counts;
    bool anyCurve = false;
    // Patches the count word without the many-subpath extra word; anyCurve stays set, so once a
    // curve is met every later record is written as a curve path.
    auto finish = [&]() -> bool {
        EndSubpath(writer, subpath);
        const std::uint64_t words = PointWords(counts, false);
        writer.PutAt(0, static_cast<std::uint32_t>(words));
        if (writer.shortOfRoom) return false;
        anyCurve = anyCurve || counts.curve;
        const auto length = static_cast<std::uint32_t>(kPathHeaderBytes + writer.size);
        const BYTE flags = static_cast<BYTE>((mode & 7) | (counts.closed ? kPathClosed : 0));
        WritePathHeader(record, anyCurve, flags, length, bounds);
        TrimLastRecord(stream, record + length);
        last = record;
        record = nullptr;
        return true;
    };

    enumerator.enumStart(path);
    bool failed = false;
    BOOL more = TRUE;
    while (more && !failed) {
        PATHDATA data{};
        more = enumerator.enumNext(path, &data);
        // Each PD_BEGINSUBPATH finishes the record in progress and reserves a new one at the
        // full-path size, with fresh counts and a placeholder count word.
        if (data.flags & PD_BEGINSUBPATH) {
            if (record && !finish()) {
                failed = true;
                break;
            }
            record = ReserveRecord(stream, reservation);
            if (!record) return nullptr;
            writer = BodyWriter{record + kPathHeaderBytes, reservation - std::uint64_t(kPathHeaderBytes)};
            writer.Put(0);
            subpath = OpenSubpath{};
            counts = PathCounts{};
        }
        // Before the first subpath, pieces without points are skipped and any other piece fails.
        if (!record) {
            if (data.count == 0) continue;
            return nullptr;
        }
        // A piece fails when it is malformed, or when PD_ENDSUBPATH closes a record that ran out
        // of room.
        failed = !EncodePiece(data, writer, subpath, counts, stream.origin.x * 16, stream.origin.y * 16,
                              PieceRule::PointlessPieceAllowed) ||
                 ((data.flags & PD_ENDSUBPATH) && !finish());
    }
    // A subpath the enumeration left open is finished; a malformed piece
    // gives its record back.
    if (record && (failed || !finish())) {
        // Only the record in progress is given back; records finished earlier stay in the stream.
        DropLastRecord(stream, record);
        return nullptr;
    }
    if (failed) return nullptr;
    // The result is the last finished record.
    return last;
}

std::uint32_t EncodePathBody(PATHOBJ* path, BOOL* closed, BYTE* buffer, std::uint32_t capacity, LONG dx, LONG dy,
                             std::uint32_t* needed, const PathEnumerator& enumerator)
{
    // needed is set to the exact body size even when the buffer is too small, so a caller can
    // retry; it stays 0 for a malformed path.
    if (needed) *needed = 0;
    if (!path || !buffer) return 0;
    BodyWriter writer{buffer, capacity};
    PathCounts counts;
    if (!EncodeWholeBody(enumerator, path, writer, counts, dx, dy, PieceRule::PointlessPieceFails)) return 0;
    if (writer.size > UINT32_MAX) return 0;
    if (needed) *needed = static_cast<std::uint32_t>(writer.size);
    if (writer.shortOfRoom) return 0;
    // closed is written only on success.
    if (closed) *closed = counts.closed ? TRUE : FALSE;
    return static_cast<std::uint32_t>(writer.size);
}

BYTE* EncodePathBodyInPool(PdevPool* pool, PATHOBJ* path, BOOL* closed, LONG dx, LONG dy, std::uint32_t* size,
                           const PathEnumerator& enumerator)
{
    if (size) *size = 0;
    if (!path) return nullptr;
    // The first try uses the curve-count estimate; a short result retries once with the size
    // EncodePathBody reported.
    std::uint64_t capacity = PathBufferBytes(path->cCurves);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (capacity > UINT32_MAX) {
            capacity = CountBodyBytes(enumerator, path, PieceRule::PointlessPieceFails);
            if (capacity == 0 || capacity > UINT32_MAX) return nullptr;
        }
        auto* buffer = static_cast<BYTE*>(PdevPoolAlloc(pool, static_cast<std::size_t>(capacity)));
        if (!buffer) return nullptr;
        std::uint32_t needed = 0;
        const std::uint32_t written =
            EncodePathBody(path, closed, buffer, static_cast<std::uint32_t>(capacity), dx, dy, &needed, enumerator);
        if (written) {
            if (size) *size = written;
            return buffer;
        }
        PdevPoolFree(pool, buffer);
        // A malformed path leaves needed at 0, which is never above capacity.
        if (needed <= capacity) return nullptr;  // malformed, not short
        capacity = needed;
    }
    return nullptr;
}

}  // namespace vexl
