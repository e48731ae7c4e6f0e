// Well-formed job streams decode to their listing; malformed ones stop at the
// byte that breaks a rule.
#include <gtest/gtest.h>

#include <cstdio>

#include "job_bytes.h"
#include "vexl_dump.h"

namespace vexl::dump {
namespace {

using test::Bytes;
using ByteList = std::vector<std::uint8_t>;

// The listing's content hash: 32-bit FNV-1a, in eight hex digits.
std::string Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    // Standard 32-bit FNV-1a: start from the offset basis, then XOR each byte in before
    // multiplying by the FNV prime; the unsigned multiply wraps modulo 2^32, which the hash needs.
    // The result is printed as eight uppercase hex digits, which with the terminator fit the
    // 16-byte buffer.
    std::uint32_t hash = 2166136261u;
    for (const auto b : bytes) hash = (hash ^ b) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08X", hash);
    return text;
}

// Hands the decoder the raw byte vector that the test::Bytes builder has collected.
DecodeResult Decode(const Bytes& stream, const DecodeOptions& options = {})
{
    return DecodeJobStream(stream.v, options);
}

const ByteList kGlyphBits = {0, 0, 0x41, 0x41, 0x41, 0x42, 0, 0};  // 8 rows of a 1-pixel-wide glyph
// Four bytes of compressed glyph body, which is why the listing shows size=4 for a glyph built
// from them.
const ByteList kGlyphTokens = {0x91, 0x41, 0x00, 0x42};
// Two three-byte palette entries, enough for the 1-bit images below.
const ByteList kPalette2 = {0, 0, 0, 0xFF, 0xFF, 0xFF};

struct GoodCase {
    const char* what;
    Bytes stream;
};

// Every stream here must decode without a violation; on failure the case name, the violation and
// the listing decoded so far are printed.
TEST(JobStream, WellFormedStreamsPass)
{
    using namespace test;
    // One display list reused for several pages, so the cases differ only in their frame layout.
    const Bytes pageList = DisplayList({Colour(0x09, {0xFF0000, 0xFFFFFF}), FillRect(1, 2, 3, 4)});
    // Among the cases, cuts of {0, 0} make empty F5 frames and {18, 21} split a record across two
    // frames; both must decode like an uncut list.
    const GoodCase cases[] = {
        {"an empty stream (a document without pages)", Bytes{}},
        {"job start only (page 1 of a job-binder job)", JobStart().Add(JobNameFrame("Report"))},
        {"job name, then pages",
         JobStart().Add(JobNameFrame("Report")).Add(PageFrames(pageList)).Add(PageFrames(pageList))},
        {"a new job start after a reset, without job name",
         JobStart().Add(JobNameFrame("Report")).Add(PageFrames(pageList)).Add(JobStart()).Add(PageFrames(pageList))},
        {"a zero-length F5 after an early flush", JobStart().Add(PageFrames(pageList, {0, 0}))},
        {"a record cut across two F5 frames", JobStart().Add(PageFrames(pageList, {18, 21}))},
        {"empty PageStart and PageEnd texts", OnePage({})},
        {"a held job's user ID, names and passwords",
         JobStart("@PJL SET HOLDTYPE=STORE\r\n@PJL SET USERID = \"anna\" \r\n@PJL SET OWNERNAME = \"Anna B\" \r\n"
                  "@PJL SET STOREDPASSWORD = \"1 2\" \r\n@PJL SET JOBPASSWORD = 1234 \r\n")},
        {"every state record once",
         OnePage({Rop(0x66), Background(2), LineWidth(1, 3, 0xFFFFFFFF), DashPhase(0), LineCap(1), LineJoin(2, 2560),
                  SolidPattern(), ClipRect(0, 0, 10, 10), ClipReset(), Colour(0x19, {1, 2, 3}), Colour(0xC1, {4})})},
        {"0xCC after 0xCC (0xF0 asked, sent as 0xCC)", OnePage({Rop(0xCC), Rop(0xCC)})},
        {"a pattern brush is sent again each time", OnePage({OneBitPattern(0xAA), OneBitPattern(0xAA)})},
        {"changed line state only", OnePage({LineWidth(1, 1, ~0u), LineWidth(1, 2, ~0u), LineCap(0), LineCap(2)})},
        {"the state is unknown again on the next page",
         JobStart().Add(PageFrames(DisplayList({Rop(0x66)}))).Add(PageFrames(DisplayList({Rop(0x66)})))},
        {"paths of lines and curves",
         OnePage({PathRecord(1, true, {{0, 0, {{16, 0}, {16, 16}}}}),
                  PathRecord(4, false, {{0, 0, {{1, 2, 3, 4, 5, 6}}}, {32, 32, {{48, 48}}}}),
                  PathRecord(5, false, {})})},
        {"a closed stroke of two subpaths split into records, the second 0x11 without a curve",
         OnePage(
             {PathRecord(0, true, {{0, 0, {{1, 2, 3, 4, 5, 6}}}}), PathRecord(0, true, {{9, 9, {{10, 10}}}}, 0x11)})},
        {"images: 1-bit with palette, 8-bit grey, 24-bit",
         OnePage({Image(0, 0x00, 0x04, 33, 3, 8, kPalette2), Image(0, 0x32, 0x00, 5, 2, 8, {}, 0),
                  Image(2, 0xA4, 0x08, 3, 2, 12, {})})},
        {"device fonts and text", OnePage({FontSelect(0x50, 0x0008, "Mincho"), FontSelect(0x50, 0x0008, "Mincho"),
                                           FontSelect(0x56, 0x2013, "Face"), DeviceChar(0x41),
                                           DeviceString(u"AB", {12}), DeviceString(u"ABC", {10, 11, 0})})},
        {"glyphs: compressed, kept and reused, defined and run",
         OnePage({GlyphDrawn(0x53, 0x08, 0x41, 1, 8, 2, kGlyphTokens), GlyphAgain(0x48, 0x41, 1, 8),
                  GlyphDrawn(0x57, 0x04, 7, 32, 1, 0, {0xAA, 0x55, 0xAA, 0x55}),
                  GlyphDrawn(0x57, 0x04, 8, 8, 3, 0, {0, 0, 0}), GlyphDefinition(0x08, 0x42, 1, 8, 2, kGlyphTokens),
                  GlyphRun(0x08, {{0, 0, 0x42}, {12, 0, 0x42}, {0, 0, 0x99}})})},
        {"generated PJL lines in their form",
         JobStart("@PJL SET DATE = \"2007/01/31\" \r\n@PJL SET TIME = \"09:05:03\"\r\n"
                  "@PJL SET VEXLDRIVERNAME = \"VEXL Driver\" \r\n@PJL SET DEVFONTID = \"5+Alpha/7+Beta\" \r\n"
                  "@PJL SET DEVFONTID = \"\" \r\n@PJL SET SUBFONTTABLE = \"Arial+Alpha\" \r\n"
                  "@PJL SET CHAPTERPRINTTRAY1 = TRAY2 \r\n@PJL SET CHAPTERPRINTDUPLEX1 = ON \r\n"
                  "@PJL SET CHAPTERPAGESTART2 = 3 \r\n@PJL SET CHAPTERPAGEEND2 = 5 \r\n"
                  "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY1 \r\n@PJL SET CHAPTERPAGE1 = COPY \r\n"
                  "@PJL SET COPIES=1\r\n\x1B%-12345X")},
    };
    for (const auto& c : cases) {
        // The violation is dereferenced only when the result is not ok, so the message never
        // touches an empty optional.
        const auto result = Decode(c.stream);
        EXPECT_TRUE(result.ok()) << c.what << ": " << (result.ok() ? "" : FormatViolation(*result.violation)) << "\n"
                                 << result.listing;
    }
}

TEST(JobStream, ListingOfAJobWithANameAndOnePage)
{
    using namespace test;
    // The clip rectangle and page begin fill exactly the first 40 bytes (16 + 24), so the cut at
    // 40 below falls on a record boundary.
    const Bytes list = DisplayList({ClipRect(0, 0, 4800, 7000), Colour(0x09, {0xFF0000, 0xFFFFFF}), Rop(0xCC),
                                    FillRect(10, 20, 30, 40), GlyphDrawn(0x53, 0x08, 0x41, 1, 8, 2, kGlyphTokens)});
    // JobStart is 18 bytes (8-byte frame header plus "@PJL JOB\r\n") and the job name frame 37 (8
    // + 29), so F4 starts at 0x37, F0 at 0x3F and the first F5 at 0x47.
    const Bytes stream = JobStart().Add(JobNameFrame("Report")).Add(PageFrames(list, {40}));
    const auto result = Decode(stream);
    ASSERT_TRUE(result.ok()) << FormatViolation(*result.violation);
    // Record lines are indented and carry absolute stream offsets: the clip rectangle ends at
    // 0x77, the second F5 header takes 8 bytes, so the colour record sits at 0x7F. The second F5
    // holds 12 + 4 + 40 + 68 + 4 = 128 bytes. The glyph's hash is computed with Fnv1a instead of
    // being written out.
    EXPECT_EQ(result.listing,
              "000000 F3 job-start length=10 \"@PJL JOB\\r\\n\"\n"
              "000012 F3 job-name length=29 \"@PJL SET JOBNAME = \\\"Report\\\"\\r\\n\"\n"
              "000037 F4 page-start page=1 length=0 \"\"\n"
              "00003F F0\n"
              "000047 F5 display-list length=40\n"
              "  00004F 60 page-begin length=16 width=4800 page-length=7000 resolution=600 (pixels at 600 dpi: 203.2 x "
              "296.3 mm)\n"
              "  00005F 10 rectangle length=24 clip=(0,0,4800,7000)\n"
              "000077 F5 display-list length=128\n"
              "  00007F 30 colour length=12 fg=FF0000 bg=FFFFFF\n"
              "  00008B 31 rop length=4 rop3=CC\n"
              "  00008F 10 rectangle length=40 fill=(10,20,30,40)\n"
              "  0000B7 53 glyph-kept length=68 characters code=0041 box=(100,200,101,208) cell=(100,180) size=4 "
              "compressed bits-hash=" +
                  Fnv1a({0, 0, 0x41, 0x41, 0x41, 0x42}) +
                  "\n"
                  "  0000FB 61 page-end length=4\n"
                  "0000FF F1 page-end page=1 length=0 \"\"\n");
    // Seven frames: two F3 (job start and job name), F4, F0, two F5 and F1. Both the clip and the
    // fill rectangle count as type 10, so seven records give six type lines. The total 263 is the
    // F1 offset 0xFF plus its 8-byte header; the display list is 40 + 128 = 168.
    EXPECT_EQ(FormatSummary(result.summary), "frames: 7 (F0 1, F1 1, F3 2, F4 1, F5 2)\n"
                                             "job starts: 1, with job name\n"
                                             "pages: 1\n"
                                             "records: 7\n"
                                             "  10 rectangle: 2\n"
                                             "  30 colour: 1\n"
                                             "  31 rop: 1\n"
                                             "  53 glyph-kept: 1\n"
                                             "  60 page-begin: 1\n"
                                             "  61 page-end: 1\n"
                                             "bytes: 263 (display list 168)\n");
}

TEST(JobStream, PassThroughBytesAtTheirHintedPlaces)
{
    using namespace test;
    const Bytes list = DisplayList({FillRect(1, 2, 3, 4)});
    // A pass-through chunk that is not a frame; its first byte is no frame type, so the decoder
    // can only step over it when told to expect it.
    const Bytes escape = TextOf("\x1B%-12345X@PJL\r\n");
    Bytes stream = JobStart().Add(escape).Add(Frame(0xF4, {})).Add(Frame(0xF0, {}));
    // The list is cut at byte 20, four bytes into the fill rectangle, and the second escape goes
    // between the two halves: the record must still be joined across the raw bytes.
    stream.Add(Frame(0xF5, Bytes{}.Raw(ByteList(list.v.begin(), list.v.begin() + 20)))).Add(escape);
    stream.Add(Frame(0xF5, Bytes{}.Raw(ByteList(list.v.begin() + 20, list.v.end())))).Add(Frame(0xF1, {}));

    DecodeOptions hinted;
    // Hints are matched in order, one per chunk, at the places where a frame would otherwise
    // start.
    hinted.rawChunks = {escape.v, escape.v};
    const auto result = Decode(stream, hinted);
    ASSERT_TRUE(result.ok()) << FormatViolation(*result.violation);
    // The first chunk follows the 18-byte job start, hence the listing line at 000012.
    EXPECT_EQ(result.summary.rawChunks, 2u);
    EXPECT_NE(result.listing.find("000012 raw length=15 \"\\x1B%-12345X@PJL\\r\\n\""), std::string::npos)
        << result.listing;

    const auto unhinted = Decode(stream);
    // Without hints the escape's first byte is read as a frame type at offset 18, just after the
    // job start.
    ASSERT_FALSE(unhinted.ok());
    EXPECT_EQ(unhinted.violation->rule, Rule::FrameType);
    EXPECT_EQ(unhinted.violation->offset, 18u);

    DecodeOptions tooMany = hinted;
    tooMany.rawChunks.push_back(escape.v);
    // A third hint that never appears is reported at the end of the stream, where the decoder was
    // still waiting for it.
    const auto missing = Decode(stream, tooMany);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.violation->rule, Rule::RawBytes);
    EXPECT_EQ(missing.violation->offset, stream.size());
}

// Splits the list at each byte from 0 to its full size, both ends giving an empty F5, and the
// per-type record counts must equal those of the uncut list.
TEST(JobStream, RecordsCutAtEveryByteDecodeAlike)
{
    using namespace test;
    // A mix of record kinds with variable-length bodies (font name, palette and rows, run
    // entries), so cuts land inside headers as well as inside bodies.
    const Bytes list = DisplayList({Colour(0x19, {1, 2, 3}), FontSelect(0x56, 0x2000, "Face"),
                                    Image(0, 0x00, 0x04, 33, 3, 8, kPalette2), GlyphRun(0x08, {{0, 0, 1}, {3, 4, 2}})});
    const auto whole = Decode(JobStart().Add(PageFrames(list)));
    ASSERT_TRUE(whole.ok());
    // The bound is inclusive: cut == list.size() puts the whole list in the first frame and leaves
    // an empty second frame.
    for (std::size_t cut = 0; cut <= list.size(); ++cut) {
        const auto result = Decode(JobStart().Add(PageFrames(list, {cut})));
        ASSERT_TRUE(result.ok()) << "cut at " << cut << ": " << FormatViolation(*result.violation);
        EXPECT_EQ(result.summary.records, whole.summary.records);
    }
}

TEST(JobStream, LongPagesInBlockSizedFramesKeepTheirOffsets)
{
    using namespace test;
    // Three 24-bit images of about 600 KB in 10,240-byte frames, then a
    // repeated ROP: the offset of the fault still points into the stream.
    std::vector<Bytes> records;
    // Each image is 200 rows of 3000 bytes, about 600,000 bytes, so the list spans many
    // 10,240-byte frames.
    for (int i = 0; i < 3; ++i)
        records.push_back(test::Image(0, 0x24, 0x04, 1000, 200, 3000, {}, static_cast<std::uint8_t>(i)));
    records.push_back(Rop(0x66));
    records.push_back(Rop(0x66));
    const Bytes list = DisplayList(records);
    std::vector<std::size_t> cuts;
    // Cuts at every multiple of 10,240 below the list size, each opening a new F5 frame with its
    // own 8-byte header.
    for (std::size_t at = 10240; at < list.size(); at += 10240) cuts.push_back(at);
    const Bytes stream = JobStart().Add(PageFrames(list, cuts));
    const auto result = Decode(stream);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.violation->rule, Rule::StateRepeat);
    // The second ROP sits 8 bytes before the end: itself (4) and the page end (4) follow its
    // start.
    const std::uint64_t listOffset = list.size() - 8;  // the second ROP
    // Each frame boundary before the ROP adds an 8-byte F5 header, hence 8 * (listOffset / 10240)
    // on top of the list start and the list offset; an offset kept in 32 bits or counted per frame
    // would not give this number.
    EXPECT_EQ(result.violation->offset, kListStart + listOffset + 8 * (listOffset / 10240))
        << FormatViolation(*result.violation);
    // Only the three images are counted as type 0x20; decoding stopped at the repeated ROP after
    // them.
    EXPECT_EQ(result.summary.records.at(0x20), 3u);
}

TEST(JobStream, CompressedGlyphSizesAbove16BitsAreWhole)
{
    using namespace test;
    // 140 rows of 1,000 bytes alternating 0x01 and 0: each byte pair is one
    // token of two bytes, so the tokens take 140,000 bytes, more than 16 bits hold.
    ByteList bits(140000);
    // Even bytes are 0x01 and odd bytes 0, 70,000 pairs in all; the ASSERT below checks the
    // compressed size is 140,000.
    for (std::size_t i = 0; i < bits.size(); i += 2) bits[i] = 0x01;
    // The second argument passes the bitmap size in bytes.
    const auto tokens = CompressGlyphBits(bits, bits.size());
    ASSERT_TRUE(tokens.has_value());
    ASSERT_EQ(tokens->size(), 140000u);
    // Width 8000 and 140 rows in compression kind 2 make a glyph whose token size needs more than
    // 16 bits; the whole record must decode.
    const auto whole = Decode(OnePage({GlyphDrawn(0x57, 0x08, 1, 8000, 140, 2, *tokens)}));
    EXPECT_TRUE(whole.ok()) << FormatViolation(*whole.violation);

    // A size held in 16 bits would cut the size and the record length while
    // all the tokens are written: the next record then starts inside them.
    auto glyph = GlyphDrawn(0x57, 0x08, 1, 8000, 140, 2, *tokens);
    // 140,000 modulo 65,536 is 8,928, and with the 64-byte header and rounding to 4 the record
    // length becomes 64 + 8,928 = 8,992.
    const std::uint32_t cutSize = 140000 & 0xFFFF;
    const std::uint32_t cutLength = 64 + ((cutSize + 3) & ~3u);
    for (int i = 0; i < 4; ++i) {
        // Little-endian 32-bit fields: the token size at bytes 52 to 55 and the record length at
        // bytes 4 to 7; the tokens themselves stay whole.
        glyph.v[52 + i] = static_cast<std::uint8_t>(cutSize >> (8 * i));
        glyph.v[4 + i] = static_cast<std::uint8_t>(cutLength >> (8 * i));
    }
    const auto truncated = Decode(OnePage({glyph}));
    ASSERT_FALSE(truncated.ok());
    EXPECT_EQ(truncated.violation->rule, Rule::RecordType);
    // The decoder trusts the shortened length and reads the next record type 8,992 bytes into the
    // record, inside the tokens, which is not a valid type.
    EXPECT_EQ(truncated.violation->offset, kFirstRecord + cutLength);
}

// ---- malformed streams ----------------------------------------------------------

struct BadCase {
    // A malformed stream with the rule it must break and the absolute stream offset where the
    // decoder must report it.
    const char* what;
    Bytes stream;
    Rule rule;
    std::uint64_t offset;
};

TEST(JobStream, MalformedStreamsNameTheirRuleAndOffset)
{
    using namespace test;
    // An empty display list (page begin then page end) in page frames, used where a whole valid
    // page is needed.
    const Bytes page = PageFrames(DisplayList({}));
    // Offsets of record faults are given from r, the start of the record placed first on a OnePage
    // page.
    const std::uint64_t r = kFirstRecord;  // the first record after page begin
    // The frame header is 8 bytes: type at byte 0, a reserved byte at 2, payload length at 4 to 7.
    // "Payload past the end" claims 100 bytes with one present and is reported at the length
    // field, as is the 0xFFFFFFFF length. Frame faults count 18 for JobStart and 8 per empty
    // frame, so F0 after F4 is at 26 and its length at 30. In PJL cases, 8 + n points into the
    // payload: "@PJL SET DATE = \"2007/01/31\"" is 28 characters, so the missing blank is reported
    // at 8 + 28.
    const BadCase cases[] = {
        // Frames.
        {"unknown frame type", Bytes{}.Raw({0xF2, 0, 0, 0, 0, 0, 0, 0}), Rule::FrameType, 0},
        {"frame header reserved byte", Bytes{}.Raw({0xF3, 0, 1, 0, 0, 0, 0, 0}), Rule::FrameReserved, 2},
        {"frame header cut short", JobStart().Raw({0xF4, 0, 0}), Rule::FrameHeader, 18},
        {"payload past the end", Bytes{}.Raw({0xF3, 0, 0, 0, 100, 0, 0, 0, 'x'}), Rule::FrameLength, 4},
        {"huge payload length", Bytes{}.Raw({0xF3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), Rule::FrameLength, 4},
        {"F0 with a payload", JobStart().Add(Frame(0xF4, {})).Add(Frame(0xF0, TextOf("x"))), Rule::FrameLength, 30},
        {"page before the job start", page, Rule::FrameOrder, 0},
        {"F0 without F4", JobStart().Add(Frame(0xF0, {})), Rule::FrameOrder, 18},
        {"F4 not followed by F0", JobStart().Add(Frame(0xF4, {})).Add(Frame(0xF5, {})), Rule::FrameOrder, 26},
        {"F5 outside a page", JobStart().Add(Frame(0xF5, {})), Rule::FrameOrder, 18},
        {"F1 outside a page", JobStart().Add(Frame(0xF1, {})), Rule::FrameOrder, 18},
        {"F3 inside a page", JobStart().Add(Frame(0xF4, {})).Add(Frame(0xF0, {})).Add(JobStart()), Rule::FrameOrder,
         34},
        {"the stream ends inside a page", JobStart().Add(Frame(0xF4, {})).Add(Frame(0xF0, {})), Rule::FrameOrder, 34},
        {"job name after the first page", JobStart().Add(page).Add(JobNameFrame("Report")), Rule::JobName,
         18 + page.size()},
        {"job name after a reset", JobStart().Add(JobNameFrame("A")).Add(page).Add(JobStart()).Add(JobNameFrame("B")),
         Rule::JobName, 18 + 32 + page.size() + 18},
        {"job name without CR LF", JobStart().Add(Frame(0xF3, TextOf("@PJL SET JOBNAME = \"Report\"\n"))),
         Rule::JobName, 26},
        {"job name with a blank before CR LF",
         JobStart().Add(Frame(0xF3, TextOf("@PJL SET JOBNAME = \"Report\" \r\n"))), Rule::JobName, 26},
        // Generated PJL lines.
        {"DEVFONTID with one quote", JobStart("@PJL SET DEVFONTID = \" \r\n"), Rule::PjlLine, 8 + 21},
        {"DATE without the blank", JobStart("@PJL SET DATE = \"2007/01/31\"\r\n"), Rule::PjlLine, 8 + 28},
        {"DATE not a date", JobStart("@PJL SET DATE = \"31.01.2007\" \r\n"), Rule::PjlLine, 8 + 16},
        {"CHAPTERPAGE kind", JobStart("@PJL SET CHAPTERPAGE1 = SKIP \r\n"), Rule::PjlLine, 8 + 24},
        {"CHAPTERPRINTDUPLEX value", JobStart("@PJL SET CHAPTERPRINTDUPLEX2 = YES \r\n"), Rule::PjlLine, 8 + 31},
        {"name without \" = \"", JobStart("@PJL SET VEXLDRIVERNAME=\"x\" \r\n"), Rule::PjlLine, 8 + 23},
        {"USERID not quoted", JobStart("@PJL SET USERID = anna \r\n"), Rule::PjlLine, 8 + 18},
        {"OWNERNAME empty", JobStart("@PJL SET OWNERNAME = \"\" \r\n"), Rule::PjlLine, 8 + 21},
        {"FILENAME with a quote in it", JobStart("@PJL SET FILENAME = \"a\"b\" \r\n"), Rule::PjlLine, 8 + 20},
        {"JOBPASSWORD empty", JobStart("@PJL SET JOBPASSWORD =  \r\n"), Rule::PjlLine, 8 + 23},
        // Page structure.
        {"display list not starting with 0x60", JobStart().Add(PageFrames(Bytes{}.Add(PageEnd()))), Rule::PageStructure,
         kListStart},
        {"a record after 0x61", JobStart().Add(PageFrames(DisplayList({}).Add(Rop(0x66)))), Rule::PageStructure,
         kListStart + 20},
        {"no 0x61 at the page end", JobStart().Add(PageFrames(PageBegin())), Rule::PageStructure, kListStart + 16},
        {"page without display list", JobStart().Add(Frame(0xF4, {})).Add(Frame(0xF0, {})).Add(Frame(0xF1, {})),
         Rule::PageStructure, 34},
        {"a record cut by the page end", JobStart().Add(PageFrames(PageBegin().Raw({0x33, 1}))), Rule::RecordTruncated,
         kListStart + 16},
        {"a record of huge length", OnePage({Bytes{}.Raw({0x20, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF})}),
         Rule::RecordTruncated, r},
        // Records.
        {"unknown record type", OnePage({Bytes{}.Raw({0x13, 0, 0, 0})}), Rule::RecordType, r},
        {"length not a multiple of 4", OnePage({Bytes{}.Raw({0x10, 0, 1, 0, 26, 0, 0, 0})}), Rule::RecordLength, r + 4},
        {"length below the header", OnePage({Bytes{}.Raw({0x52, 0, 0, 0, 8, 0, 0, 0})}), Rule::RecordLength, r + 4},
        {"filled rectangle of 24 bytes", OnePage({Bytes{}.Raw({0x10, 0, 1, 0}).U32(24).Rect(1, 2, 3, 4)}),
         Rule::RecordLength, r + 4},
        {"second rectangle differs", OnePage({Bytes{}.Raw({0x10, 0, 1, 0}).U32(40).Rect(1, 2, 3, 4).Rect(1, 2, 3, 5)}),
         Rule::FieldValue, r + 36},
        {"rectangle reserved byte", OnePage({Bytes{}.Raw({0x10, 7, 5, 0}).U32(24).Rect(1, 2, 3, 4)}), Rule::Reserved,
         r + 1},
        {"rectangle kind", OnePage({Bytes{}.Raw({0x10, 0, 2, 0}).U32(24).Rect(1, 2, 3, 4)}), Rule::FieldValue, r + 2},
        {"colour length against its flags", OnePage({Bytes{}.Raw({0x30, 8, 0x09, 0, 1, 2, 3, 0})}), Rule::RecordLength,
         r + 1},
        {"colour without flag 0x01", OnePage({Bytes{}.Raw({0x30, 8, 0x00, 0, 1, 2, 3, 0})}), Rule::FieldValue, r + 2},
        {"colour padding", OnePage({Bytes{}.Raw({0x30, 8, 0x01, 0, 1, 2, 3, 9})}), Rule::Reserved, r + 7},
        {"ROP 0xF0 sent as it is", OnePage({Rop(0xF0)}), Rule::FieldValue, r + 1},
        {"ROP repeated", OnePage({Rop(0x66), Rop(0x66)}), Rule::StateRepeat, r + 4},
        {"background mode repeated", OnePage({Background(1), Rop(0x66), Background(1)}), Rule::StateRepeat, r + 8},
        {"background mode 3", OnePage({Background(3)}), Rule::FieldValue, r + 1},
        {"line width repeated", OnePage({LineWidth(1, 2, ~0u), LineWidth(1, 2, ~0u)}), Rule::StateRepeat, r + 8},
        {"dash unit 0", OnePage({LineWidth(0, 2, ~0u)}), Rule::FieldValue, r + 1},
        {"dash phase repeated", OnePage({DashPhase(3), DashPhase(3)}), Rule::StateRepeat, r + 4},
        {"end cap 3", OnePage({LineCap(3)}), Rule::FieldValue, r + 1},
        {"join and miter repeated", OnePage({LineJoin(2, 2560), LineJoin(2, 2560)}), Rule::StateRepeat, r + 8},
        {"clip reset repeated", OnePage({ClipReset(), ClipReset()}), Rule::StateRepeat, r + 4},
        {"clip rectangle repeated", OnePage({ClipRect(1, 2, 3, 4), FillRect(0, 0, 1, 1), ClipRect(1, 2, 3, 4)}),
         Rule::StateRepeat, r + 64},
        {"solid brush repeated", OnePage({SolidPattern(), SolidPattern()}), Rule::StateRepeat, r + 8},
        {"pattern data length against the side", OnePage({Bytes{}.Raw({0x40, 0x80, 32, 1}).U16(64).Zeros(64).Pad4()}),
         Rule::FieldValue, r + 4},
        {"pattern byte 3", OnePage({Bytes{}.Raw({0x40, 0, 32, 0}).U16(0).Pad4()}), Rule::FieldValue, r + 3},
        // Paths.
        {"point-word count", OnePage({[] {
             // Byte 24 holds the point-word count; a value of 7 no longer matches the single line
             // segment.
             auto p = PathRecord(1, false, {{0, 0, {{1, 1}}}});
             p.v[24] = 7;
             return p;
         }()}),
         Rule::PathBody, r + 24},
        {"0x12 with a curve", OnePage({PathRecord(1, false, {{0, 0, {{1, 2, 3, 4, 5, 6}}}}, 0x12)}), Rule::PathBody, r},
        {"0x11 without a curve", OnePage({PathRecord(1, false, {{0, 0, {{1, 1}}}}, 0x11)}), Rule::PathBody, r},
        {"closed stroke of two subpaths in one record",
         OnePage({PathRecord(0, true, {{0, 0, {{1, 1}}}, {5, 5, {{6, 6}}}})}), Rule::PathBody, r},
        {"element kind 2", OnePage({[] {
             // Byte 40 holds the first element's kind; 2 is not among the accepted kinds.
             auto p = PathRecord(1, false, {{0, 0, {{1, 1}}}});
             p.v[40] = 2;
             return p;
         }()}),
         Rule::PathBody, r + 40},
        {"element count past the record end", OnePage({[] {
             // An element count of 9 at byte 28 sends the decoder past the record's elements, so
             // the fault is reported at r + 52, not at the changed byte.
             auto p = PathRecord(1, false, {{0, 0, {{1, 1}}}});
             p.v[28] = 9;
             return p;
         }()}),
         Rule::PathBody, r + 52},
        {"several-subpath flag on one subpath", OnePage({[] {
             // Byte 2 holds the drawing mode and flags; 0x10 claims several subpaths where the
             // record has one.
             auto p = PathRecord(1, false, {{0, 0, {{1, 1}}}});
             p.v[2] |= 0x10;
             return p;
         }()}),
         Rule::FieldValue, r + 2},
        {"drawing mode 6", OnePage({[] {
             auto p = PathRecord(1, false, {{0, 0, {{1, 1}}}});
             p.v[2] = 6;
             return p;
         }()}),
         Rule::FieldValue, r + 2},
        // Images.
        {"image length", OnePage({[] {
             // Changing byte 36 leaves the body inconsistent with the record length, which is
             // reported at the length field r + 4.
             auto i = test::Image(0, 0x24, 0, 3, 2, 12, {});
             i.v[36] = 3;
             return i;
         }()}),
         Rule::RecordLength, r + 4},
        {"24-bit image without flag 0x20", OnePage({test::Image(0, 0x04, 0, 3, 2, 12, {})}), Rule::ImageLayout, r + 2},
        {"grey image of format 4", OnePage({test::Image(0, 0x34, 0, 4, 2, 4, {})}), Rule::ImageLayout, r + 2},
        {"1-bit image whose last two bytes are not zero", OnePage({[] {
             // The 56-byte header, 6-byte palette and three 8-byte rows make 86 bytes, padded to
             // 88; the last byte is at r + 87, written r + 56 + 6 + 24 + 1.
             auto i = test::Image(0, 0x00, 0, 33, 3, 8, kPalette2);
             i.v[i.size() - 1] = 1;
             return i;
         }()}),
         Rule::Reserved, r + 56 + 6 + 24 + 1},
        {"grey row padding", OnePage({test::Image(0, 0x32, 0, 5, 2, 8, {}, 0x11)}), Rule::Reserved, r + 56 + 5},
        {"image destination", OnePage({[] {
             // A destination value of 9 at byte 48 is reported at r + 8, the field the decoder
             // checks it against.
             auto i = test::Image(0, 0x24, 0, 3, 2, 12, {});
             i.v[48] = 9;
             return i;
         }()}),
         Rule::ImageLayout, r + 8},
        // Text.
        {"font selection length", OnePage({[] {
             // Byte 14 holds the record's length here; the four appended zeros keep the stream's
             // bytes in step with the raised length, so only the length rule can fail.
             auto f = FontSelect(0x50, 0x0008, "Mincho");
             f.v[14] = 36;
             f.Zeros(4);
             return f;
         }()}),
         Rule::RecordLength, r + 14},
        {"emboldened without bold", OnePage({FontSelect(0x50, 0x0028, "Mincho")}), Rule::FieldValue, r + 4},
        {"kind 2 with 0x2000", OnePage({FontSelect(0x50, 0x2008, "Mincho")}), Rule::FieldValue, r + 4},
        {"downloaded font with a kind bit", OnePage({FontSelect(0x56, 0x2200, "Face")}), Rule::FieldValue, r + 4},
        {"escapement 360", OnePage({[] {
             // Bytes 8 and 9 form the little-endian escapement 0x0168 = 360, one past the largest
             // accepted angle.
             auto f = FontSelect(0x50, 0x0008, "M");
             f.v[8] = 0x68;
             f.v[9] = 1;
             return f;
         }()}),
         Rule::FieldValue, r + 8},
        {"string advances against flag 0x80", OnePage({[] {
             // Flag 0x80 at byte 2 changes how many advance bytes the record must hold, so its
             // length no longer fits and is reported at r + 4.
             auto s = DeviceString(u"ABC", {10});
             s.v[2] = 0x80;
             return s;
         }()}),
         Rule::RecordLength, r + 4},
        {"device character of 40 bytes", OnePage({[] {
             // As with the font case, four zeros back up the raised length of 40 so the length
             // rule is what breaks.
             auto c = DeviceChar(0x41);
             c.v[4] = 40;
             c.Zeros(4);
             return c;
         }()}),
         Rule::RecordLength, r + 4},
        // Glyphs.
        {"glyph tokens not those of the rules",
         OnePage({GlyphDrawn(0x57, 0x08, 1, 1, 8, 2, {0x10, 0x41, 0x81, 0x41, 0x00, 0x42})}), Rule::GlyphBitmap,
         r + 64},
        {"glyph sent raw though it compresses",
         OnePage({GlyphDrawn(0x57, 0x08, 1, 8, 8, 0, {0, 0, 0x41, 0x41, 0x41, 0x42, 0, 0})}), Rule::GlyphBitmap,
         r + 62},
        {"all-zero glyph compressed", OnePage({GlyphDrawn(0x57, 0x08, 1, 8, 1, 2, {})}), Rule::GlyphBitmap, r + 52},
        {"compressed glyph larger than its room",
         OnePage({GlyphDrawn(0x57, 0x08, 1, 32, 1, 2, {0x03, 0xAA, 0x55, 0xAA, 0x55})}), Rule::GlyphBitmap, r + 52},
        {"glyph tokens beyond the bitmap", OnePage({GlyphDrawn(0x57, 0x08, 1, 8, 2, 2, {0x91, 0x41})}),
         Rule::GlyphBitmap, r + 64},
        {"raw glyph size against its rows", OnePage({GlyphDrawn(0x57, 0x08, 1, 9, 2, 0, {1, 2, 3})}), Rule::GlyphBitmap,
         r + 52},
        {"glyph reused before it was sent", OnePage({GlyphAgain(0x48, 0x41, 1, 8)}), Rule::GlyphReuse, r},
        {"glyph reused with the other code kind",
         OnePage({GlyphDrawn(0x53, 0x08, 0x41, 1, 8, 2, kGlyphTokens), GlyphAgain(0x44, 0x41, 1, 8)}), Rule::GlyphReuse,
         r + 68},
        {"glyph reused without the cached flag",
         OnePage({GlyphDrawn(0x53, 0x08, 0x41, 1, 8, 2, kGlyphTokens), GlyphAgain(0x08, 0x41, 1, 8)}), Rule::FieldValue,
         r + 68 + 2},
        {"one-off glyph without bitmap", OnePage({[] {
             // Turning a reuse record into type 0x57 makes a one-off glyph with no bitmap after
             // its header, reported at r + 32.
             auto g = GlyphAgain(0x08, 1, 1, 8);
             g.v[0] = 0x57;
             return g;
         }()}),
         Rule::FieldValue, r + 32},
        {"glyph flags with both code kinds", OnePage({GlyphDrawn(0x57, 0x0C, 7, 16, 1, 0, {0xAA, 0x55})}),
         Rule::FieldValue, r + 2},
        {"glyph box against its size", OnePage({[] {
             // Zeroing byte 16 makes the glyph's box disagree with its size; the fault is reported
             // at r + 8.
             auto g = GlyphDrawn(0x57, 0x04, 7, 32, 1, 0, {0xAA, 0x55, 0xAA, 0x55});
             g.v[16] = 0;
             return g;
         }()}),
         Rule::FieldValue, r + 8},
        {"glyph definition of size 0", OnePage({GlyphDefinition(0x08, 1, 0, 0, 0, {})}), Rule::FieldValue, r + 8},
        {"glyph run whose first entry moves", OnePage({GlyphRun(0x08, {{1, 0, 5}})}), Rule::FieldValue, r + 36},
        {"glyph run padding", OnePage({[] {
             // The run's record is 44 bytes, so its last byte, a padding byte, is at r + 43 and
             // must be zero.
             auto g = GlyphRun(0x08, {{0, 0, 5}});
             g.v[g.size() - 1] = 1;
             return g;
         }()}),
         Rule::Reserved, r + 43},
        {"page begin with two resolutions", JobStart().Add(PageFrames([] {
             // Bytes 14 and 15 become 0x012C = 300 while the page begin also carries 600 (the
             // resolution in the listing above), giving two resolutions in one record.
             auto b = PageBegin();
             b.v[14] = 0x2C;
             b.v[15] = 0x01;
             return b.Add(PageEnd());
         }())),
         Rule::FieldValue, kListStart + 14},
    };
    // Each case is built to break exactly one rule at one place.
    for (const auto& c : cases) {
        const auto result = Decode(c.stream);
        // ASSERT rather than EXPECT: the next lines dereference the violation, which only exists
        // when decoding fails.
        ASSERT_FALSE(result.ok()) << c.what << "\n" << result.listing;
        EXPECT_EQ(result.violation->rule, c.rule) << c.what << ": " << FormatViolation(*result.violation);
        EXPECT_EQ(result.violation->offset, c.offset) << c.what << ": " << FormatViolation(*result.violation);
    }
}

}  // namespace
}  // namespace vexl::dump
