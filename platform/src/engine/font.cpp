// Fonts and strings the engine renders for the driver, text drawn into
// engine bitmaps, resources, code pages, local time and MulDiv.
#include "engine/engine_objects.h"
#include "platform/engine.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "kernel/resource_files.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>

namespace vexl::engine {

// ---- Fonts ----------------------------------------------------------------------------------------

struct Font::Record : FONTOBJ {
    // Kept as 8-byte words so the IFIMETRICS at its start is aligned; the face name follows at an
    // offset rounded up to a multiple of 8.
    std::vector<std::uint64_t> ifi;  // IFIMETRICS, then the face name
    XformRecord xform;
    std::map<HGLYPH, Glyph> glyphs;
    // One GLYPHBITS block per glyph, built once in the constructor; FONTOBJ_cGetGlyphs hands out
    // pointers into these vectors, so they must not be resized while a driver holds one.
    std::map<HGLYPH, std::vector<std::uint64_t>> bits;  // GLYPHBITS of each glyph
    // Handles for which FONTOBJ_cGetGlyphs returns 0. EngTextOut draws from runs and does not
    // consult this set.
    std::set<HGLYPH> refused;
    // A single GLYPHDATA per font, rebuilt on every FONTOBJ_cGetGlyphs call, so a pointer from an
    // earlier call then describes the latest glyph.
    GLYPHDATA data{};
    // Likewise a single path per font, cleared and rebuilt for every FO_PATHOBJ request.
    PathRecord outline;
    // The union of the glyphs' ink boxes from their positions: a glyph
    // placed so that this box misses the clip cannot touch it.
    RECTL inkBounds{0, 0, 0, 0};
    // Each glyph's set bits as runs of pixels, row by row, made once with
    // the font: text is painted run by run.
    struct Runs {
        // Offset of the bitmap's top-left from the glyph's position, copied from the glyph.
        POINTL origin{};
        SIZEL size{};
        // Row y's spans are spans[rowFirst[y]] up to spans[rowFirst[y + 1]]; the last entry closes
        // the last row. For example, a 2-row glyph with one run in row 0 and none in row 1 has
        // rowFirst {0, 1, 1}.
        std::vector<std::uint32_t> rowFirst;              // size.cy + 1 indexes into spans
        std::vector<std::pair<LONG, LONG>> spans;  // [first, end) columns
    };
    // Filled in the constructor for every glyph handed to it; EngTextOut skips a handle that has
    // no entry here.
    std::unordered_map<HGLYPH, Runs> runs;
};

namespace {

// Metrics of the synthetic font, in font units of a 2048 em.
void FillMetrics(IFIMETRICS& ifi, std::size_t nameOffset, std::size_t total)
{
    // cjThis covers the metrics and the face name with its terminator, so a reader that stays
    // within cjThis still reaches the end of the name.
    ifi.cjThis = static_cast<ULONG>(total);
    // All four name offsets point at the same string: family, style, face and unique names are one
    // face name.
    ifi.dpwszFamilyName = static_cast<PTRDIFF>(nameOffset);
    ifi.dpwszStyleName = static_cast<PTRDIFF>(nameOffset);
    ifi.dpwszFaceName = static_cast<PTRDIFF>(nameOffset);
    ifi.dpwszUniqueName = static_cast<PTRDIFF>(nameOffset);
    ifi.jWinCharSet = 0;
    ifi.jWinPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
    ifi.usWinWeight = FW_NORMAL;
    ifi.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_BITMAPS | FM_INFO_RETURNS_OUTLINES;
    ifi.fsSelection = FM_SEL_REGULAR;
    // The ascender 1638 plus the descender 410 make up the 2048-unit em, matching rclFontBox,
    // which runs from 1638 above the baseline to 410 below it.
    ifi.fwdUnitsPerEm = 2048;
    ifi.fwdLowestPPEm = 9;
    ifi.fwdWinAscender = 1638;
    ifi.fwdWinDescender = 410;
    ifi.fwdMacAscender = 1638;
    ifi.fwdMacDescender = -410;
    ifi.fwdTypoAscender = 1638;
    ifi.fwdTypoDescender = -410;
    ifi.fwdTypoLineGap = 67;
    ifi.fwdAveCharWidth = 1024;
    ifi.fwdMaxCharInc = 2048;
    ifi.fwdCapHeight = 1434;
    ifi.fwdXHeight = 1024;
    ifi.fwdUnderscoreSize = 102;
    ifi.fwdUnderscorePosition = -205;
    ifi.fwdStrikeoutSize = 102;
    ifi.fwdStrikeoutPosition = 530;
    ifi.chFirstChar = 0x20;
    ifi.chLastChar = 0xFF;
    ifi.chDefaultChar = 0x1F;
    ifi.chBreakChar = 0x20;
    ifi.wcFirstChar = 0x20;
    ifi.wcLastChar = 0xFFFF;
    ifi.wcDefaultChar = 0x20;
    ifi.wcBreakChar = 0x20;
    ifi.ptlBaseline = POINTL{1, 0};
    ifi.ptlAspect = POINTL{1, 1};
    ifi.ptlCaret = POINTL{0, 1};
    ifi.rclFontBox = RECTL{0, 1638, 2048, -410};
}

// Lays out a GLYPHBITS header followed by the glyph's rows in 8-byte-aligned, zero-filled storage,
// which the font keeps for the driver.
std::vector<std::uint64_t> GlyphBitsOf(const Glyph& glyph)
{
    // An empty bitmap still gets one byte of aj, so the block is never only a header.
    const std::size_t bytes = offsetof(GLYPHBITS, aj) + std::max<std::size_t>(glyph.bits.size(), 1);
    // Rounds up to whole 8-byte words: a header plus 12 bytes of rows is stored as (bytes + 7) / 8
    // words, with the tail left zero.
    std::vector<std::uint64_t> storage((bytes + 7) / 8, 0);
    auto* bits = reinterpret_cast<GLYPHBITS*>(storage.data());
    bits->ptlOrigin = glyph.origin;
    bits->sizlBitmap = glyph.size;
    std::memcpy(reinterpret_cast<std::uint8_t*>(storage.data()) + offsetof(GLYPHBITS, aj), glyph.bits.data(),
                glyph.bits.size());
    return storage;
}

}  // namespace

// Builds the metrics block, the transform, per-glyph GLYPHBITS and pixel runs, and the ink bounds
// used to skip glyphs in EngTextOut.
Font::Font(std::u16string faceName, std::vector<Glyph> glyphs, const XFORML& notionalToDevice, ULONG iUniq)
    : record_(std::make_unique<Record>())
{
    Record& font = *record_;
    // The name starts at the first multiple of 8 at or after the end of IFIMETRICS.
    const std::size_t nameOffset = (sizeof(IFIMETRICS) + 7) / 8 * 8;
    // Includes the terminating null: a 2-character name needs (2 + 1) * 2 = 6 bytes after
    // nameOffset.
    const std::size_t total = nameOffset + (faceName.size() + 1) * sizeof(WCHAR);
    font.ifi.assign((total + 7) / 8, 0);
    auto* ifi = reinterpret_cast<IFIMETRICS*>(font.ifi.data());
    FillMetrics(*ifi, nameOffset, total);
    // c_str() supplies the terminator, so the copied name ends in a null.
    std::memcpy(reinterpret_cast<std::uint8_t*>(font.ifi.data()) + nameOffset, faceName.c_str(),
                (faceName.size() + 1) * sizeof(WCHAR));
    font.xform.matrix = notionalToDevice;
    // Marked non-identity even when the matrix given happens to be the identity.
    font.xform.identity = false;
    // Taken by reference because each glyph is moved into the map at the end of its pass; the bits
    // and runs must be built from it before that move.
    for (Glyph& glyph : glyphs) {
        font.bits[glyph.hg] = GlyphBitsOf(glyph);
        Record::Runs& runs = font.runs[glyph.hg];
        runs.origin = glyph.origin;
        runs.size = glyph.size;
        // Rows are padded to whole bytes, most significant bit first: a 10-pixel row takes 2
        // bytes, the second holding pixels 8 and 9 in its top two bits.
        const LONG rowBytes = (glyph.size.cx + 7) / 8;
        for (LONG y = 0; y < glyph.size.cy; ++y) {
            // Records where this row's spans begin before any are added.
            runs.rowFirst.push_back(static_cast<std::uint32_t>(runs.spans.size()));
            const std::size_t rowAt = std::size_t(y) * std::size_t(rowBytes);
            const auto bit = [&](LONG x) {
                const std::size_t at = rowAt + std::size_t(x / 8);
                // A byte past the end of a short bitmap reads as clear, so a glyph with fewer
                // bytes than its size claims gets no runs there.
                return at < glyph.bits.size() && ((glyph.bits[at] >> (7 - x % 8)) & 1);
            };
            // Scans the row for maximal runs of set pixels; an 8-pixel row byte 0x81 yields spans
            // [0, 1) and [7, 8).
            for (LONG x = 0; x < glyph.size.cx;) {
                if (!bit(x)) {
                    ++x;
                    continue;
                }
                LONG end = x + 1;
                while (end < glyph.size.cx && bit(end)) ++end;
                runs.spans.emplace_back(x, end);
                x = end;
            }
        }
        // The closing entry that gives rowFirst its size.cy + 1 entries, so row + 1 can be read
        // for the last row.
        runs.rowFirst.push_back(static_cast<std::uint32_t>(runs.spans.size()));
        font.glyphs[glyph.hg] = std::move(glyph);
    }
    font.iUniq = iUniq;
    font.iFace = 1;
    font.flFontType = FO_TYPE_TRUETYPE;
    font.sizLogResPpi = SIZEL{600, 600};
    font.ulStyleSize = 10;
    // inkBounds starts at {0, 0, 0, 0}, so it always contains the glyph position itself; a
    // synthetic 800 x 800 glyph at origin (0, -800) widens it to top -800, right 800, bottom 0.
    LONG widest = 0;
    for (const auto& [hg, glyph] : font.glyphs) {
        widest = std::max(widest, glyph.size.cx);
        font.inkBounds.left = std::min(font.inkBounds.left, glyph.origin.x);
        font.inkBounds.top = std::min(font.inkBounds.top, glyph.origin.y);
        font.inkBounds.right = std::max(font.inkBounds.right, glyph.origin.x + glyph.size.cx);
        font.inkBounds.bottom = std::max(font.inkBounds.bottom, glyph.origin.y + glyph.size.cy);
    }
    // cxMax is the widest bitmap, not the widest advance.
    font.cxMax = static_cast<ULONG>(widest);
}

// The record lives behind a unique_ptr, so moving a Font keeps the FONTOBJ address a driver holds;
// the moved-from Font has no record.
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

// The record is the FONTOBJ; the FONTOBJ_ services and EngTextOut cast this pointer back to
// Font::Record.
FONTOBJ* Font::get()
{
    return record_.get();
}
IFIMETRICS* Font::metrics()
{
    return reinterpret_cast<IFIMETRICS*>(record_->ifi.data());
}
// After this, FONTOBJ_cGetGlyphs fails for hg, while FindGlyph and EngTextOut still see the glyph.
void Font::RefuseGlyph(HGLYPH hg)
{
    record_->refused.insert(hg);
}

// The returned pointer refers into the font's map and stays valid while the Font's record exists.
const Glyph* Font::FindGlyph(HGLYPH hg) const
{
    const auto it = record_->glyphs.find(hg);
    return it == record_->glyphs.end() ? nullptr : &it->second;
}

// Ten glyphs with handles 0 to 9, each sitting on the baseline: origin y is minus the height, so
// the bitmap's bottom row is just above the position.
std::vector<Glyph> SyntheticGlyphs()
{
    std::vector<Glyph> glyphs;
    auto cell = [](HGLYPH hg, LONG width, LONG height, LONG advance) {
        Glyph glyph;
        glyph.hg = hg;
        glyph.size = SIZEL{width, height};
        glyph.origin = POINTL{0, -height};
        glyph.advance = advance;
        glyph.bits.assign(std::size_t((width + 7) / 8) * height, 0);
        return glyph;
    };
    glyphs.push_back(cell(0, 8, 12, 8));  // space
    Glyph block = cell(1, 8, 12, 9);
    std::fill(block.bits.begin(), block.bits.end(), 0xFF);
    glyphs.push_back(block);
    Glyph checker = cell(2, 16, 16, 17);
    // With 2-byte rows, i / 2 is the row number, so rows alternate 0xAA and 0x55, giving a
    // one-pixel checkerboard.
    for (std::size_t i = 0; i < checker.bits.size(); ++i) checker.bits[i] = ((i / 2) % 2) ? 0x55 : 0xAA;
    glyphs.push_back(checker);
    // 64 x 40 needs 8 bytes per row, 320 in all; bytes 300, 307 and 314 get 0x81, each giving two
    // one-pixel runs.
    Glyph sparse = cell(3, 64, 40, 65);  // 300 zero bytes before the first ink
    for (std::size_t i = 300; i < sparse.bits.size(); i += 7) sparse.bits[i] = 0x81;
    glyphs.push_back(sparse);
    // 800 x 800 at 100 bytes per row gives the 80,000 bytes.
    Glyph large = cell(4, 800, 800, 801);  // 80,000 bytes of noise that does not compress
    std::uint32_t seed = 12345;
    for (auto& byte : large.bits) {
        // A fixed seed with a linear congruential step gives the same bytes on every run.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<BYTE>(seed >> 16);
    }
    glyphs.push_back(large);
    // Five letters of an 8 x 12 cell: a frame, a bar, a cross and two slants.
    static constexpr BYTE kLetters[5][12] = {
        {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00},
        {0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00},
        {0x00, 0x18, 0x18, 0x18, 0x18, 0xFF, 0xFF, 0x18, 0x18, 0x18, 0x18, 0x00},
        {0x00, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x00, 0x00},
        {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00, 0x00, 0x00},
    };
    // Handles 5 to 9; each row of an 8-pixel-wide glyph is one byte, so a letter's 12 bytes are
    // its 12 rows.
    for (HGLYPH i = 0; i < 5; ++i) {
        Glyph letter = cell(5 + i, 8, 12, 9);
        std::memcpy(letter.bits.data(), kLetters[i], 12);
        glyphs.push_back(letter);
    }
    return glyphs;
}

// ---- Strings ----------------------------------------------------------------------------------------

struct String::Record : STROBJ {
    std::u16string text;
    std::vector<GLYPHPOS> positions;
    ULONG batch = 0;
    std::size_t next = 0;
};

// Text and positions are owned by the heap record, so pwszOrg and pgp stay valid when the String
// is moved.
String::String(std::u16string text, std::vector<GLYPHPOS> positions, const RECTL& background, FLONG flAccel,
               ULONG charInc, bool positionsInObject, ULONG batch)
    : record_(std::make_unique<Record>())
{
    Record& string = *record_;
    string.text = std::move(text);
    string.positions = std::move(positions);
    string.batch = batch;
    // The glyph count comes from the positions, not from the text's length.
    string.cGlyphs = static_cast<ULONG>(string.positions.size());
    string.flAccel = flAccel;
    string.ulCharInc = charInc;
    string.rclBkGround = background;
    // With pgp null the driver must call STROBJ_bEnum to get the positions.
    string.pgp = positionsInObject ? string.positions.data() : nullptr;
    string.pwszOrg = string.text.data();
}

String::~String() = default;
String::String(String&&) noexcept = default;
String& String::operator=(String&&) noexcept = default;

STROBJ* String::get()
{
    return record_.get();
}

// Places glyphs left to right from origin, each advancing x by its glyph's advance; a handle the
// font lacks still gets a position but moves x nowhere. Two block glyphs (advance 9, 12 high) from
// (10, 20) land at x 10 and 19, with background {10, 8, 28, 20}.
String LayOutString(Font& font, std::u16string_view text, const std::vector<HGLYPH>& glyphs, POINTL origin, ULONG batch)
{
    std::vector<GLYPHPOS> positions;
    LONG x = origin.x;
    LONG top = origin.y, bottom = origin.y;
    for (const HGLYPH hg : glyphs) {
        positions.push_back(GLYPHPOS{hg, nullptr, POINTL{x, origin.y}});
        if (const Glyph* glyph = font.FindGlyph(hg)) {
            x += glyph->advance;
            top = std::min(top, origin.y + glyph->origin.y);
            bottom = std::max(bottom, origin.y + glyph->origin.y + glyph->size.cy);
        }
    }
    // Positions are exposed in pgp only when batch is 0; a batched string is seen only through
    // STROBJ_bEnum, batch entries at a time.
    return String(std::u16string(text), std::move(positions), RECTL{origin.x, top, x, bottom}, SO_HORIZONTAL, 0,
                  batch == 0, batch);
}

// ---- Resources -----------------------------------------------------------------------------------------

namespace {

struct ResourceKey {
    HANDLE module;
    int type;
    int id;
    bool operator<(const ResourceKey& other) const
    {
        // Orders by module, then type, then id, as std::map needs.
        return std::tie(module, type, id) < std::tie(other.module, other.type, other.id);
    }
};

std::map<ResourceKey, std::string>& AddedResources()
{
    // Allocated once and never destroyed, so it remains usable while other statics are torn down.
    static auto* resources = new std::map<ResourceKey, std::string>;
    return *resources;
}

}  // namespace

// A later call with the same module, type and id replaces the earlier bytes.
void AddResource(HANDLE module, int type, int id, std::string bytes)
{
    std::lock_guard guard(EngineLock());
    AddedResources()[ResourceKey{module, type, id}] = std::move(bytes);
}

void ClearResources()
{
    std::lock_guard guard(EngineLock());
    AddedResources().clear();
}

}  // namespace vexl::engine

using namespace vexl::engine;

// ---- Font services -------------------------------------------------------------------------------------------

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo)
{
    // Valid only for a FONTOBJ that came from Font::get.
    return pfo ? reinterpret_cast<IFIMETRICS*>(static_cast<Font::Record*>(pfo)->ifi.data()) : nullptr;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo)
{
    return pfo ? &static_cast<Font::Record*>(pfo)->xform : nullptr;
}

FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ*)
{
    return nullptr;
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph)
{
    // Only FO_GLYPHBITS and FO_PATHOBJ are served; any other mode, a null pointer or a zero count
    // returns 0.
    if (!pfo || !phg || !ppvGlyph || cGlyph == 0 || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) return 0;
    auto* font = static_cast<Font::Record*>(pfo);
    {
        std::lock_guard guard(EngineLock());
        // The failure switch is consulted under the engine lock; the font itself is read after the
        // lock is released.
        if (ShouldFail(Service::GetGlyphs)) return 0;
    }
    // Only the first handle is served, so the result is at most 1 however large cGlyph is.
    const HGLYPH hg = phg[0];
    const auto glyph = font->glyphs.find(hg);
    if (glyph == font->glyphs.end() || font->refused.count(hg)) return 0;
    const Glyph& g = glyph->second;
    GLYPHDATA& data = font->data;
    data = GLYPHDATA{};
    data.hg = hg;
    // Fixed-point values with 4 fraction bits: an advance of 9 gives fxD 144.
    data.fxD = g.advance * 16;
    data.fxA = g.origin.x * 16;
    data.fxAB = (g.origin.x + g.size.cx) * 16;
    // Negated because origin.y counts up from the baseline as negative: a 12-high glyph at origin
    // y -12 gives fxInkTop 192 and fxInkBottom 0.
    data.fxInkTop = -g.origin.y * 16;
    data.fxInkBottom = -(g.origin.y + g.size.cy) * 16;
    data.rclInk = RECTL{g.origin.x, g.origin.y, g.origin.x + g.size.cx, g.origin.y + g.size.cy};
    // The advance sits in the upper 32 bits of the x component, with y zero.
    data.ptqD = POINTQF{LONGLONG(g.advance) << 32, 0};
    if (iMode == FO_GLYPHBITS) {
        // The constructor made bits for every glyph in glyphs, so this lookup finds existing
        // storage.
        data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(font->bits[hg].data());
    } else {
        // The outline of the glyph's box, one closed subpath, from the character's position.
        PathRecord& outline = font->outline;
        outline.subpaths.clear();
        Subpath box;
        const RECTL& r = data.rclInk;
        // The box runs top-left, top-right, bottom-right, bottom-left in 28.4 units, and closing
        // it supplies the fourth edge.
        box.start = POINTFIX{r.left * 16, r.top * 16};
        for (const POINTFIX corner : {POINTFIX{r.right * 16, r.top * 16}, POINTFIX{r.right * 16, r.bottom * 16},
                                      POINTFIX{r.left * 16, r.bottom * 16}}) {
            Segment segment;
            segment.points[0] = corner;
            box.segments.push_back(segment);
        }
        box.closed = true;
        outline.subpaths.push_back(box);
        // Called once the new subpath is in place, before the path is handed out.
        outline.Recount();
        data.gdf.ppo = &outline;
    }
    *ppvGlyph = &data;
    return 1;
}

void STROBJ_vEnumStart(STROBJ* pstro)
{
    // Rewinds so the next STROBJ_bEnum starts from the first position.
    if (pstro) static_cast<String::Record*>(pstro)->next = 0;
}

// Five positions with batch 2 come out as 2 (TRUE), 2 (TRUE), 1 (FALSE); batch 0 returns all five
// at once with FALSE. Calls after the end, or on an empty string, give a count of 0, a null
// pointer and FALSE.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos)
{
    if (!pstro || !pc || !ppgpos) return FALSE;
    auto* string = static_cast<String::Record*>(pstro);
    // min keeps left at zero rather than wrapping if next ever passes the end.
    const std::size_t left = string->positions.size() - std::min(string->next, string->positions.size());
    const std::size_t take = string->batch == 0 ? left : std::min<std::size_t>(string->batch, left);
    *pc = static_cast<ULONG>(take);
    *ppgpos = take ? string->positions.data() + string->next : nullptr;
    string->next += take;
    return string->next < string->positions.size() ? TRUE : FALSE;
}

namespace {

// Fills pixels [x0, x1) of row y with the colour: whole bytes at a time
// where the format allows, pixel by pixel otherwise.
void FillRun(SURFOBJ* pso, LONG y, LONG x0, LONG x1, ULONG color)
{
    // lDelta is signed, so a bottom-up surface steps backwards through memory.
    std::uint8_t* row = static_cast<std::uint8_t*>(pso->pvScan0) + std::ptrdiff_t(y) * pso->lDelta;
    switch (pso->iBitmapFormat) {
    case BMF_8BPP:
        std::memset(row + x0, static_cast<int>(color & 0xFF), static_cast<std::size_t>(x1 - x0));
        return;
    case BMF_1BPP:
        for (LONG x = x0; x < x1; ++x) {
            // Pixels are most significant bit first; bit 0 of the colour decides set or clear.
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            row[x >> 3] = (color & 1) ? static_cast<std::uint8_t>(row[x >> 3] | bit)
                                      : static_cast<std::uint8_t>(row[x >> 3] & ~bit);
        }
        return;
    case BMF_24BPP:
        // A grey (black and white among them) has three equal bytes: the run is one fill.
        if ((color & 0xFF) == ((color >> 8) & 0xFF) && (color & 0xFF) == ((color >> 16) & 0xFF)) {
            std::memset(row + 3 * std::ptrdiff_t(x0), static_cast<int>(color & 0xFF), 3 * std::size_t(x1 - x0));
            return;
        }
        for (LONG x = x0; x < x1; ++x) {
            // Bytes go out low byte first: for 0x00RRGGBB, blue, then green, then red.
            row[3 * x] = static_cast<std::uint8_t>(color);
            row[3 * x + 1] = static_cast<std::uint8_t>(color >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(color >> 16);
        }
        return;
    case BMF_32BPP:
        // The colour's four bytes are copied in host order.
        for (LONG x = x0; x < x1; ++x) std::memcpy(row + 4 * std::ptrdiff_t(x), &color, 4);
        return;
    default:
        for (LONG x = x0; x < x1; ++x) SetPixel(pso, x, y, color);
        return;
    }
}

}  // namespace

// Draws only into bitmap surfaces with memory: first the opaque rectangle, pixel by pixel, then
// each glyph's runs, both within the clip. The brushes' iSolidColor values are used as they are, a
// missing foreground brush draws colour 0, and the extra rectangle, brush origin and mix are
// ignored.
BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                BRUSHOBJ* pboOpaque, POINTL*, MIX)
{
    if (!pso || !pstro || !pfo || !pso->pvScan0 || pso->iType != STYPE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECTL bounds{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    if (prclOpaque && pboOpaque) {
        for (const RECTL& r : ClipRects(pco, Intersect(*prclOpaque, bounds)))
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x) SetPixel(pso, x, y, pboOpaque->iSolidColor);
    }
    const ULONG color = pboFore ? pboFore->iSolidColor : 0;
    auto* font = static_cast<Font::Record*>(pfo);
    // With no clip area left, the opaque fill above is all that is drawn and the call still
    // succeeds.
    const std::vector<RECTL> clip = ClipRects(pco, bounds);
    if (clip.empty()) return TRUE;
    // The box around all clip rectangles, used to reject glyphs before their runs are looked up.
    RECTL reach = clip.front();
    for (const RECTL& r : clip) {
        reach.left = std::min(reach.left, r.left);
        reach.top = std::min(reach.top, r.top);
        reach.right = std::max(reach.right, r.right);
        reach.bottom = std::max(reach.bottom, r.bottom);
    }
    const RECTL& ink = font->inkBounds;
    for (const GLYPHPOS& position : static_cast<String::Record*>(pstro)->positions) {
        // A glyph whose widest ink cannot reach the clip is not looked up.
        if (position.ptl.y + ink.bottom <= reach.top || position.ptl.y + ink.top >= reach.bottom ||
            position.ptl.x + ink.right <= reach.left || position.ptl.x + ink.left >= reach.right)
            continue;
        const auto found = font->runs.find(position.hg);
        if (found == font->runs.end()) continue;
        const Font::Record::Runs& g = found->second;
        // The bitmap's top-left on the surface: the position plus the glyph's origin offset.
        const LONG left = position.ptl.x + g.origin.x, top = position.ptl.y + g.origin.y;
        const RECTL box{left, top, left + g.size.cx, top + g.size.cy};
        // Only the part of the glyph inside each clip rectangle is painted.
        for (const RECTL& r : clip) {
            const RECTL cut = Intersect(box, r);
            if (IsEmpty(cut)) continue;
            for (LONG y = cut.top; y < cut.bottom; ++y) {
                // cut lies within the glyph box, so row stays in [0, size.cy).
                const std::size_t row = std::size_t(y - top);
                for (std::uint32_t i = g.rowFirst[row]; i < g.rowFirst[row + 1]; ++i) {
                    // Each span is cut to the clip rectangle's columns; a span wholly outside it
                    // gives from >= to and is skipped.
                    const LONG from = std::max(left + g.spans[i].first, cut.left);
                    const LONG to = std::min(left + g.spans[i].second, cut.right);
                    if (from < to) FillRun(pso, y, from, to, color);
                }
            }
        }
    }
    return TRUE;
}

// ---- Resources, code pages, time ---------------------------------------------------------------------------

PVOID EngFindResource(HANDLE h, int iName, int iType, ULONG* pulSize)
{
    {
        std::lock_guard guard(EngineLock());
        // The key is built as (module, type, id) to match AddResource; added entries take
        // precedence over the module's own resources.
        const auto it = AddedResources().find(ResourceKey{h, iType, iName});
        if (it != AddedResources().end()) {
            if (pulSize) *pulSize = static_cast<ULONG>(it->second.size());
            // Points into the stored string, which AddResource or ClearResources may later replace
            // or free.
            return it->second.data();
        }
    }
    // Out-of-range values are not narrowed to the 16- and 32-bit arguments; they fall through to
    // the not-found result.
    if (iType >= 0 && iType <= 0xFFFF && iName >= 0) {
        const std::vector<std::uint8_t>* blob = vexl::platform::FindModuleResource(
            static_cast<HMODULE>(h), static_cast<std::uint16_t>(iType), static_cast<std::uint32_t>(iName));
        if (blob) {
            if (pulSize) *pulSize = static_cast<ULONG>(blob->size());
            return const_cast<std::uint8_t*>(blob->data());
        }
    }
    // A miss reports size 0 and returns null.
    if (pulSize) *pulSize = 0;
    return nullptr;
}

void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage)
{
    if (OemCodePage) *OemCodePage = static_cast<USHORT>(GetOEMCP());
    if (AnsiCodePage) *AnsiCodePage = static_cast<USHORT>(GetACP());
}

void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString, ULONG* BytesInMultiByteString,
                            LPWSTR UnicodeString, ULONG BytesInUnicodeString)
{
    ULONG written = 0;
    if (MultiByteString && UnicodeString && MaxBytesInMultiByteString > 0 && BytesInUnicodeString >= 2) {
        // Counts whole 16-bit units, so an odd trailing byte is ignored, and clamps to int for the
        // conversion call.
        const int chars = static_cast<int>(std::min<ULONG>(BytesInUnicodeString / 2, 0x7FFFFFFF));
        const int room = static_cast<int>(std::min<ULONG>(MaxBytesInMultiByteString, 0x7FFFFFFF));
        const int result =
            WideCharToMultiByte(CP_ACP, 0, UnicodeString, chars, MultiByteString, room, nullptr, nullptr);
        // When the output buffer is too small, the reported count is the whole buffer, not the
        // partial result.
        written = result > 0 ? static_cast<ULONG>(result) : (GetLastError() == ERROR_INSUFFICIENT_BUFFER ? room : 0);
    }
    if (BytesInMultiByteString) *BytesInMultiByteString = written;
}

void EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString, ULONG* BytesInUnicodeString,
                            LPSTR MultiByteString, ULONG BytesInMultiByteString)
{
    ULONG written = 0;
    if (UnicodeString && MultiByteString && MaxBytesInUnicodeString >= 2 && BytesInMultiByteString > 0) {
        const int bytes = static_cast<int>(std::min<ULONG>(BytesInMultiByteString, 0x7FFFFFFF));
        // Room is in characters: a 7-byte buffer holds 3 of them.
        const int room = static_cast<int>(std::min<ULONG>(MaxBytesInUnicodeString / 2, 0x7FFFFFFF));
        const int result = MultiByteToWideChar(CP_ACP, 0, MultiByteString, bytes, UnicodeString, room);
        // The result counts characters; the caller gets bytes, so 5 characters are reported as 10.
        written = result > 0 ? static_cast<ULONG>(result) * 2
                             : (GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ULONG(room) * 2 : 0);
    }
    if (BytesInUnicodeString) *BytesInUnicodeString = written;
}

void EngQueryLocalTime(ENG_TIME_FIELDS* ptf)
{
    if (!ptf) return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    *ptf = ENG_TIME_FIELDS{now.wYear,   now.wMonth,  now.wDay,          now.wHour,
                           now.wMinute, now.wSecond, now.wMilliseconds, now.wDayOfWeek};
}

// Computes nNumber * nNumerator / nDenominator in 64 bits, rounding halves away from zero; returns
// -1 for a zero denominator or a result outside int. MulDiv(7, 1, 2) is 4, MulDiv(-7, 1, 2) is -4
// and MulDiv(5, 3, -2) is -8.
int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0) return -1;
    const long long product = static_cast<long long>(nNumber) * nNumerator;
    // Division truncates toward zero, so -5 / 2 is -2, made positive here: half is always half of
    // the divisor's magnitude, rounded down.
    long long half = nDenominator / 2;
    if (half < 0) half = -half;
    const bool negative = (product < 0) != (nDenominator < 0);
    // Two int factors give a product of magnitude at most 2^62, so negating it cannot overflow.
    long long magnitude = (product < 0 ? -product : product);
    const long long divisor = nDenominator < 0 ? -static_cast<long long>(nDenominator) : nDenominator;
    magnitude = (magnitude + half) / divisor;
    const long long result = negative ? -magnitude : magnitude;
    if (result > 0x7FFFFFFF || result < -0x7FFFFFFFLL - 1) return -1;
    return static_cast<int>(result);
}
