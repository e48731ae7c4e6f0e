// Text: fonts realised from the machine's font files with FreeType, their
// metrics, the text calls that draw glyphs with those same metrics, the
// installed-font enumeration, and the log of text operations.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"

#include "kernel/profile.h"
#include "kernel/unicode.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

namespace vexl::gdi {
namespace {

// A rendered glyph in whole pixels. Coverage is row-major: the byte for (x, y) is at y * width +
// x.
struct Glyph {
    // Rounded to whole pixels from FreeType's 26.6 advance in GlyphOf.
    int advance = 0;
    int left = 0;  // from the pen to the first column of the bitmap
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<BYTE> coverage;  // rows x width, 0-255
};

// A font at one size: its face and metrics, and the glyphs drawn so far.
struct RealizedFont {
    // Owned and released by the destructor. It is null after a failed open, so nothing is released
    // then.
    FT_Face face = nullptr;
    // The pixel size given to FreeType. The cell height tm.tmHeight also counts the internal
    // leading.
    int em = 0;
    bool aliased = false;
    bool oblique = false;  // italic, slanted from the upright face
    TEXTMETRICW tm{};
    int underlineOffset = 1;  // below the baseline
    int lineThickness = 1;
    // Filled on demand by GlyphOf and never emptied. Each glyph has the transform set on the face,
    // upright or slanted.
    std::map<char16_t, Glyph> glyphs;

    ~RealizedFont()
    {
        if (face) FT_Done_Face(face);
    }
};

// The GDI calls in this file reach it with the GDI lock held.
struct FontCache {
    FT_Library library = nullptr;
    std::map<std::string, std::unique_ptr<RealizedFont>> fonts;
    // Every TextOp recorded by LogText, oldest first, until ClearTextLog.
    std::vector<TextOp> log;

    ~FontCache()
    {
        // Faces are released before the library: FT_Done_FreeType also frees any faces still open,
        // and the RealizedFont destructors would then free them a second time.
        fonts.clear();
        if (library) FT_Done_FreeType(library);
    }
};

FontCache& Cache()
{
    static FontCache cache;
    return cache;
}

bool SameFace(const std::u16string& a, const WCHAR* b)
{
    return platform::EqualNoCase(a, std::u16string_view(b));
}

// Case-insensitive match on the profile's face names; null when the face is not listed.
const machine::FontFamily* FamilyOf(const machine::Profile& profile, const WCHAR* face)
{
    for (const machine::FontFamily& family : profile.fonts) {
        if (SameFace(family.face, face)) return &family;
    }
    return nullptr;
}

// The font file for the face and weight: the family's file (or the
// profile's) in its bold variant when the folder has it. Italic is always
// slanted from the upright file, so that it looks the same whichever
// variants a machine has installed.
std::string FindFontPath(const LOGFONTW& lf, const std::shared_ptr<const machine::Profile>& profile)
{
    // An unlisted face, or a family with no file, falls back to the profile's default file stem.
    const machine::FontFamily* family = FamilyOf(*profile, lf.lfFaceName);
    const std::string stem = family && !family->file.empty() ? family->file : profile->fontFile;
    std::vector<std::string> names;
    // Candidate order: the bold variant (weight FW_SEMIBOLD or more only), the family file, then
    // the profile's default. Example: weight 700 with stem S tries S-Bold.ttf, then S.ttf, then
    // the default file.
    if (lf.lfWeight >= FW_SEMIBOLD) names = {stem + "-Bold"};
    names.push_back(stem);
    names.push_back(profile->fontFile);
    // With the error_code overload, an unreadable folder counts as a missing file instead of
    // throwing.
    std::error_code error;
    for (const std::string& name : names) {
        const std::filesystem::path path = std::filesystem::path(profile->fontFolder) / (name + ".ttf");
        if (std::filesystem::exists(path, error)) return path.string();
    }
    // When no file is found the path is empty, which Realize treats as failure.
    return {};
}

// The paths found so far, while the profile stays the same.
std::string FontPath(const LOGFONTW& lf)
{
    // Both statics persist between calls. When CurrentProfile returns a different object the map
    // is dropped, since the folder and the families may differ.
    static std::shared_ptr<const machine::Profile> known;
    static std::map<std::u16string, std::string> paths;
    std::shared_ptr<const machine::Profile> profile = machine::CurrentProfile();
    if (profile != known) {
        known = profile;
        paths.clear();
    }
    // The key is the case-folded face plus the weight class, the only two inputs FindFontPath
    // uses. For example, weight 700 appends |b.
    std::u16string key = lf.lfFaceName;
    for (auto& c : key) c = platform::FoldCase(c);
    key += lf.lfWeight >= FW_SEMIBOLD ? u"|b" : u"|n";
    auto found = paths.find(key);
    if (found != paths.end()) return found->second;
    // Empty results are cached too, so a missing face is searched for once per profile.
    return paths[key] = FindFontPath(lf, profile);
}

// The slant of italic glyphs: x grows by 0.2126 of the height above the
// baseline (16.16).
constexpr FT_Fixed kItalicSlant = 0x0366A;

// The transform every glyph of the font is loaded with: the slant of
// italic fonts, else none.
const FT_Matrix* SlantOf(const RealizedFont& font)
{
    // Shears x by the slant times y (y grows up in FreeType), leaning glyphs to the right. It is
    // static, so the pointer handed to FreeType stays valid.
    static const FT_Matrix slant{0x10000, kItalicSlant, 0, 0x10000};
    return font.oblique ? &slant : nullptr;
}

// Converts font units to pixels, rounded: 1638 units at em 16 with 2048 units per em is 12.8, so
// 13.
int Scale(FT_Long units, int em, FT_UShort unitsPerEm)
{
    return int(std::lround(double(units) * em / unitsPerEm));
}

// A cell height of 13 pixels when the font gives none.
constexpr LONG kDefaultHeight = 13;

// Looks up or builds the font for the logical font. The cache key holds the file path, the
// requested height, the aliasing and the slant. Other LOGFONT fields are read only when the entry
// is first built, and the weight acts only through the chosen file.
RealizedFont* Realize(const LOGFONTW& lf)
{
    FontCache& cache = Cache();
    const std::string path = FontPath(lf);
    if (path.empty()) return nullptr;
    // FreeType is started on first use. A failure returns null and is retried on the next call.
    if (!cache.library && FT_Init_FreeType(&cache.library) != 0) return nullptr;
    const bool aliased = lf.lfQuality == NONANTIALIASED_QUALITY;
    // A height of 0 becomes kDefaultHeight. The sign is kept, so -13 and 13 give different fonts.
    const LONG height = lf.lfHeight == 0 ? kDefaultHeight : lf.lfHeight;
    const bool oblique = lf.lfItalic != 0;
    const std::string key =
        path + "|" + std::to_string(height) + "|" + (aliased ? "1" : "0") + (oblique ? "|oblique" : "");
    auto found = cache.fonts.find(key);
    if (found != cache.fonts.end()) return found->second.get();

    auto font = std::make_unique<RealizedFont>();
    // FreeType may leave the pointer unset on failure, so it is cleared before the destructor
    // runs.
    if (FT_New_Face(cache.library, path.c_str(), 0, &font->face) != 0) {
        font->face = nullptr;
        return nullptr;
    }
    FT_Face face = font->face;
    // A face that reports no units per em is scaled as if it had 2048.
    const FT_UShort upem = face->units_per_EM ? face->units_per_EM : 2048;
    const FT_Long cell = face->ascender - face->descender;
    // A negative height is the character height; a positive one the cell's.
    font->em = height < 0 ? int(-height) : std::max(1, int(std::lround(double(height) * upem / cell)));
    font->aliased = aliased;
    font->oblique = oblique;
    // A failed size leaves the font uncached, and its destructor releases the face.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(font->em)) != 0) return nullptr;
    // From here every glyph loaded from this face carries the slant, or no transform.
    // DrawTurnedGlyphs changes it briefly and restores it.
    FT_Set_Transform(face, const_cast<FT_Matrix*>(SlantOf(*font)), nullptr);

    TEXTMETRICW& tm = font->tm;
    // Example: height 16, 2048 units per em, ascender 1900, descender -500 give a cell of 2400 and
    // em lround(13.65) = 14. The descent is Scale(500) = 3, the positive height fixes the ascent
    // at 16 - 3 = 13, and tmHeight is the asked-for 16 with internal leading 16 - 14 = 2. A height
    // of -12 instead gives em 12, descent 3 and ascent 11 from the face.
    tm.tmDescent = Scale(-face->descender, font->em, upem);
    tm.tmAscent = height > 0 ? height - tm.tmDescent : Scale(face->ascender, font->em, upem);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, int(tm.tmHeight) - font->em);
    // The line gap is the face's line spacing beyond the ascender-to-descender cell, never
    // negative.
    tm.tmExternalLeading = std::max(0, Scale(face->height - cell, font->em, upem));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Without an OS/2 table the average width is taken as half the em.
    tm.tmAveCharWidth = os2 ? std::max(1, Scale(os2->xAvgCharWidth, font->em, upem)) : font->em / 2;
    tm.tmMaxCharWidth = Scale(face->max_advance_width, font->em, upem);
    // A weight of 0 reports FW_NORMAL.
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    // TMPF_FIXED_PITCH set means a variable pitch.
    tm.tmPitchAndFamily = BYTE(TMPF_VECTOR | TMPF_TRUETYPE | (FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH) |
                               (lf.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = lf.lfCharSet;
    // FreeType's underline position is negative below the baseline, so it is negated. The offset
    // and the thickness are at least one pixel each.
    font->underlineOffset = std::max(1, Scale(-face->underline_position, font->em, upem));
    font->lineThickness = std::max(1, Scale(face->underline_thickness, font->em, upem));
    // From here the map owns the font. The raw pointer stays valid, since entries are removed only
    // when the cache itself is destroyed.
    RealizedFont* raw = font.get();
    cache.fonts.emplace(key, std::move(font));
    return raw;
}

// Renders and caches one character. A character that FreeType cannot load is cached as an empty
// glyph with no advance, so it draws nothing and takes no width.
const Glyph& GlyphOf(RealizedFont& font, char16_t c)
{
    auto found = font.glyphs.find(c);
    if (found != font.glyphs.end()) return found->second;
    Glyph glyph;
    // Aliased fonts render one bit per pixel; the loop below expands each bit to 0 or 255.
    const FT_Int32 flags = FT_LOAD_RENDER | (font.aliased ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : 0);
    if (FT_Load_Char(font.face, c, flags) == 0) {
        FT_GlyphSlot slot = font.face->glyph;
        // Rounds 26.6 to whole pixels: 672 (10.5 px) plus 32, shifted right by 6, gives 11.
        glyph.advance = int((slot->advance.x + 32) >> 6);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = int(slot->bitmap.width);
        glyph.rows = int(slot->bitmap.rows);
        glyph.coverage.resize(std::size_t(glyph.width) * std::size_t(glyph.rows));
        for (int y = 0; y < glyph.rows; ++y) {
            // Rows step by the bitmap's pitch, not by its width. In mono mode bit 7 of each byte
            // is the leftmost pixel.
            const unsigned char* row = slot->bitmap.buffer + std::ptrdiff_t(y) * slot->bitmap.pitch;
            for (int x = 0; x < glyph.width; ++x) {
                const BYTE value = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                       ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0)
                                       : row[x];
                glyph.coverage[std::size_t(y) * std::size_t(glyph.width) + std::size_t(x)] = value;
            }
        }
    }
    return font.glyphs.emplace(c, std::move(glyph)).first->second;
}

// Realizes the selected font on every call; Realize's cache turns repeats into a lookup. Returns
// null when no font object is selected.
RealizedFont* FontOf(DcObject& dc)
{
    auto* font = Find<FontObject>(dc.state.font, OBJ_FONT);
    return font ? Realize(font->log) : nullptr;
}

// The advance of each character (dx when the caller gives them).
std::vector<int> Advances(RealizedFont& font, std::u16string_view text, const INT* dx = nullptr)
{
    // When dx is given it must hold one entry per character, and it replaces the glyph advances.
    std::vector<int> advances;
    for (std::size_t i = 0; i < text.size(); ++i) advances.push_back(dx ? dx[i] : GlyphOf(font, text[i]).advance);
    return advances;
}

int Sum(const std::vector<int>& values)
{
    int total = 0;
    for (int v : values) total += v;
    return total;
}

// Grows the bounds to hold pixel (x, y). Bounds with no width count as empty and are replaced by
// that one pixel, which is how Pen::inked starts from {}.
void Include(RECT& bounds, int x, int y)
{
    if (bounds.left >= bounds.right) {
        bounds = {x, y, x + 1, y + 1};
        return;
    }
    bounds.left = std::min<LONG>(bounds.left, x);
    bounds.top = std::min<LONG>(bounds.top, y);
    bounds.right = std::max<LONG>(bounds.right, x + 1);
    bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
}

// Where a string is drawn: the canvas, an optional rectangle it is clipped to
// (surface coordinates), and the device pixels it inked.
struct Pen {
    Canvas* canvas = nullptr;
    // In surface coordinates; when set, pixels outside it are not drawn.
    std::optional<RECT> clip;
    // Measured from the DC's surface origin. Only pixels actually written by Blend count.
    RECT inked{};
};

// Writes one text pixel, using the coverage as alpha. Zero coverage, pixels off the canvas and
// pixels outside the clip are skipped. A 1-bit target takes the pixel only when the coverage is at
// least 128.
void Blend(Pen& pen, int x, int y, Pixel color, BYTE coverage)
{
    Canvas& canvas = *pen.canvas;
    if (coverage == 0 || !canvas.Inside(x, y)) return;
    if (pen.clip && !PtInRect(&*pen.clip, {x, y})) return;
    BitmapObject& target = *canvas.target;
    if (target.bitsPixel == 1) {
        if (coverage < 128) return;
        target.Put(x, y, color);
    } else if (coverage == 255) {
        target.Put(x, y, color);
    } else {
        const Pixel d = target.Get(x, y);
        Pixel out = 0;
        // Blends only the three low bytes, rounding to nearest: white over black at coverage 128
        // gives (0 * 127 + 255 * 128 + 127) / 255 = 128. The higher bits of the result are zero.
        for (int shift = 0; shift <= 16; shift += 8) {
            const int dv = int((d >> shift) & 0xFF), tv = int((color >> shift) & 0xFF);
            out |= Pixel((dv * (255 - coverage) + tv * coverage + 127) / 255) << shift;
        }
        target.Put(x, y, out);
    }
    Include(pen.inked, x - canvas.dc->surfaceOrigin.x, y - canvas.dc->surfaceOrigin.y);
}

// Paints the background colour over r (surface coordinates), limited to the clip and to the
// bitmap. These pixels are not counted as inked.
void FillBackground(Pen& pen, RECT r)
{
    Canvas& canvas = *pen.canvas;
    const Pixel bk = PixelOf(*canvas.dc, canvas.dc->state.bkColor);
    if (pen.clip) IntersectRect(&r, &r, &*pen.clip);
    for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, canvas.target->height); ++y) {
        for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, canvas.target->width); ++x) {
            if (canvas.Inside(x, y)) canvas.target->Put(x, y, bk);
        }
    }
}

// Draws the glyphs with the cell's top-left at (x, y), surface coordinates;
// underlined marks the characters drawn with an underline (the font's own
// underline marks them all). glyphsToo false draws only the underlines.
void DrawGlyphs(Pen& pen, RealizedFont& font, int x, int y, std::u16string_view text, const std::vector<int>& advances,
                const std::vector<bool>& underlined, bool glyphsToo = true)
{
    // advances must have one entry per character. underlined may be shorter; missing entries mean
    // no underline.
    Canvas& canvas = *pen.canvas;
    const Pixel color = PixelOf(*canvas.dc, canvas.dc->state.textColor);
    // The baseline is the cell's top plus the ascent, and a glyph's row 0 sits glyph.top rows
    // above it.
    const int baseline = y + int(font.tm.tmAscent);
    int penX = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& glyph = GlyphOf(font, text[i]);
        if (glyphsToo) {
            for (int gy = 0; gy < glyph.rows; ++gy) {
                for (int gx = 0; gx < glyph.width; ++gx)
                    Blend(pen, penX + glyph.left + gx, baseline - glyph.top + gy, color,
                          glyph.coverage[std::size_t(gy) * std::size_t(glyph.width) + std::size_t(gx)]);
            }
        }
        const bool line = font.tm.tmUnderlined || (i < underlined.size() && underlined[i]);
        // The underline spans the character's whole advance, lineThickness rows starting
        // underlineOffset below the baseline, so adjacent underlined characters join up.
        for (int t = 0; line && t < font.lineThickness; ++t) {
            for (int ux = penX; ux < penX + advances[i]; ++ux)
                Blend(pen, ux, baseline + font.underlineOffset + t, color, 255);
        }
        // The strike-out is one row, a third of the ascent above the baseline.
        if (font.tm.tmStruckOut) {
            for (int ux = penX; ux < penX + advances[i]; ++ux)
                Blend(pen, ux, baseline - int(font.tm.tmAscent) / 3, color, 255);
        }
        penX += advances[i];
    }
}

// ---- Text along an angle, and text as a path ------------------------------------------------

// The run of a string: the baseline's direction and the cell's "down", in
// surface coordinates (y grows downwards). The escapement turns the baseline
// counter-clockwise in tenths of a degree.
struct Direction {
    double cos = 1;
    double sin = 0;
    // Example: escapement 900 gives cos 0 and sin 1. Moving along the baseline goes up the screen
    // (AlongY is negative), and a glyph's "down" points right.
    double AlongX(double d) const { return d * cos; }
    double AlongY(double d) const { return -d * sin; }
    double DownX(double d) const { return d * sin; }
    double DownY(double d) const { return d * cos; }
};

Direction DirectionOf(LONG escapement)
{
    // Tenths of a degree to radians. The remainder keeps a negative escapement's sign, which cos
    // and sin handle.
    const double radians = double(escapement % 3600) * 3.14159265358979323846 / 1800.0;
    return {std::cos(radians), std::sin(radians)};
}

bool IsLevel(LONG escapement)
{
    // True for 0 and for every whole turn, positive or negative; those take the unrotated drawing
    // path.
    return escapement % 3600 == 0;
}

// FreeType's turn of a glyph by the direction (16.16, y up).
FT_Matrix TurnOf(const Direction& d)
{
    // A counter-clockwise rotation in FreeType's y-up space, with 65536 standing for 1.0.
    return {FT_Fixed(std::lround(d.cos * 65536)), FT_Fixed(std::lround(-d.sin * 65536)),
            FT_Fixed(std::lround(d.sin * 65536)), FT_Fixed(std::lround(d.cos * 65536))};
}

struct PointF {
    double x = 0;
    double y = 0;
};

// Fills the pixels whose centres lie inside the convex quadrilateral
// (surface coordinates, corners in order) with the colour; ink counts them
// as the text's.
void FillQuad(Pen& pen, const PointF (&corners)[4], Pixel color, bool ink)
{
    Canvas& canvas = *pen.canvas;
    // Only pixels inside the corners' bounding box, clamped to the bitmap, are tested.
    double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const PointF& p : corners) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    // The cross product of edge i with the vector to the point; its sign tells which side of the
    // edge the point lies on.
    auto side = [&](int i, double px, double py) {
        const PointF& a = corners[i];
        const PointF& b = corners[(i + 1) % 4];
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    };
    const int x0 = std::max(0, int(std::floor(left))), x1 = std::min(canvas.target->width, int(std::ceil(right)));
    const int y0 = std::max(0, int(std::floor(top))), y1 = std::min(canvas.target->height, int(std::ceil(bottom)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            bool positive = true, negative = true;
            for (int i = 0; i < 4; ++i) {
                const double s = side(i, px, py);
                positive = positive && s >= 0;
                negative = negative && s <= 0;
            }
            // A centre is inside when all four signs agree either way, so the corners may run
            // clockwise or counter-clockwise. A centre exactly on an edge counts as inside.
            if (!positive && !negative) continue;
            // Ink goes through Blend and counts in inked. Background pixels are written directly
            // after the same canvas and clip tests.
            if (ink) {
                Blend(pen, x, y, color, 255);
            } else if (canvas.Inside(x, y) && (!pen.clip || PtInRect(&*pen.clip, {x, y}))) {
                canvas.target->Put(x, y, color);
            }
        }
    }
}

// The band of the run from `from` to `to` pixels below the baseline.
void FillBand(Pen& pen, PointF base, const Direction& d, int width, double from, double to, Pixel color, bool ink)
{
    // a and b are the baseline start moved down by from and by to, and the quadrilateral runs
    // width pixels along the direction. Negative distances lie above the baseline.
    const PointF a{base.x + d.DownX(from), base.y + d.DownY(from)};
    const PointF b{base.x + d.DownX(to), base.y + d.DownY(to)};
    const PointF corners[4] = {a, {a.x + d.AlongX(width), a.y + d.AlongY(width)},
                               {b.x + d.AlongX(width), b.y + d.AlongY(width)}, b};
    FillQuad(pen, corners, color, ink);
}

// Draws the glyphs turned by the direction, the baseline starting at base
// (surface coordinates); the pen advances along the angle by each advance.
void DrawTurnedGlyphs(Pen& pen, RealizedFont& font, PointF base, const Direction& d, std::u16string_view text,
                      const std::vector<int>& advances)
{
    Canvas& canvas = *pen.canvas;
    const Pixel color = PixelOf(*canvas.dc, canvas.dc->state.textColor);
    // The slant first, then the turn.
    FT_Matrix turn = TurnOf(d);
    // With the slant S = [1 s; 0 1], the turn T becomes T*S: only the second column changes, xy +=
    // xx*s and yy += yx*s.
    if (SlantOf(font) != nullptr) {
        turn.xy += FT_Fixed(std::lround(double(turn.xx) * kItalicSlant / 65536));
        turn.yy += FT_Fixed(std::lround(double(turn.yx) * kItalicSlant / 65536));
    }
    // The face's transform is shared with GlyphOf, so turned glyphs are rendered straight from the
    // slot and never put in font.glyphs.
    FT_Set_Transform(font.face, &turn, nullptr);
    const FT_Int32 flags = FT_LOAD_RENDER | (font.aliased ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : 0);
    double along = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each pen position is rounded from the exact distance along the run, so rounding errors
        // do not add up over the string.
        const int penX = int(std::lround(base.x + d.AlongX(along)));
        const int penY = int(std::lround(base.y + d.AlongY(along)));
        along += advances[i];
        // A character that fails to load is skipped, but its advance still counts.
        if (FT_Load_Char(font.face, text[i], flags) != 0) continue;
        const FT_GlyphSlot slot = font.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        for (int gy = 0; gy < int(bitmap.rows); ++gy) {
            const unsigned char* row = bitmap.buffer + std::ptrdiff_t(gy) * bitmap.pitch;
            for (int gx = 0; gx < int(bitmap.width); ++gx) {
                const BYTE value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[gx / 8] >> (7 - gx % 8)) & 1 ? 255 : 0)
                                                                          : row[gx];
                Blend(pen, penX + slot->bitmap_left + gx, penY - slot->bitmap_top + gy, color, value);
            }
        }
    }
    // Puts back the font's own transform; without it, later GlyphOf calls would cache turned
    // glyphs.
    FT_Set_Transform(font.face, const_cast<FT_Matrix*>(SlantOf(font)), nullptr);
    const int width = Sum(advances);
    // Underline and strike-out are drawn once, as bands along the whole run, not per character.
    if (font.tm.tmUnderlined)
        FillBand(pen, base, d, width, font.underlineOffset, font.underlineOffset + font.lineThickness, color, true);
    if (font.tm.tmStruckOut) {
        // The distance is negative, so the strike-out band lies a third of the ascent above the
        // baseline.
        const double at = -double(font.tm.tmAscent / 3);
        FillBand(pen, base, d, width, at, at + 1, color, true);
    }
}

// Collects a glyph outline's contours as polygons: curves are followed in
// short straight steps. Coordinates are FreeType's (26.6, y up) around the pen.
struct OutlineSink {
    // One polygon per contour, started by Move. The other callbacks append to the last polygon,
    // relying on FreeType to begin each contour with a move.
    std::vector<std::vector<PointF>> contours;
    // The previous point, where the next curve starts.
    PointF last;

    static PointF Of(const FT_Vector* v) { return {double(v->x) / 64.0, double(v->y) / 64.0}; }
    void LineTo(PointF p)
    {
        contours.back().push_back(p);
        last = p;
    }
    // Each callback returns 0 so that FT_Outline_Decompose goes on; a non-zero value would stop
    // it.
    static int Move(const FT_Vector* to, void* user)
    {
        auto* sink = static_cast<OutlineSink*>(user);
        sink->contours.emplace_back();
        sink->LineTo(Of(to));
        return 0;
    }
    static int Line(const FT_Vector* to, void* user)
    {
        static_cast<OutlineSink*>(user)->LineTo(Of(to));
        return 0;
    }
    // A quadratic Bezier from the last point through the control point to the end, flattened into
    // 6 segments; t = 1 lands exactly on the end point.
    static int Conic(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto* sink = static_cast<OutlineSink*>(user);
        const PointF a = sink->last, c = Of(control), b = Of(to);
        constexpr int kSteps = 6;
        for (int k = 1; k <= kSteps; ++k) {
            const double t = double(k) / kSteps, u = 1 - t;
            sink->LineTo({u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
        }
        return 0;
    }
    // A cubic Bezier flattened into 8 segments with the Bernstein weights, ending exactly on the
    // end point.
    static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* sink = static_cast<OutlineSink*>(user);
        const PointF a = sink->last, p = Of(c1), q = Of(c2), b = Of(to);
        constexpr int kSteps = 8;
        for (int k = 1; k <= kSteps; ++k) {
            const double t = double(k) / kSteps, u = 1 - t;
            const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            sink->LineTo({w0 * a.x + w1 * p.x + w2 * q.x + w3 * b.x, w0 * a.y + w1 * p.y + w2 * q.y + w3 * b.y});
        }
        return 0;
    }
};

// Adds the glyphs' outlines to the DC's open path as closed figures, the
// baseline starting at base (logical coordinates); nothing is painted.
void AddGlyphOutlines(DcObject& dc, RealizedFont& font, PointF base, const Direction& d, std::u16string_view text,
                      const std::vector<int>& advances)
{
    // Nothing is cached here: each character's outline is loaded, turned and decomposed on every
    // call.
    FT_Matrix turn = TurnOf(d);
    // Shift 0 and delta 0 hand the points to the callbacks unchanged.
    const FT_Outline_Funcs funcs = {&OutlineSink::Move, &OutlineSink::Line, &OutlineSink::Conic, &OutlineSink::Cubic,
                                    0, 0};
    double along = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const double penX = base.x + d.AlongX(along), penY = base.y + d.AlongY(along);
        along += advances[i];
        // FT_LOAD_NO_BITMAP asks for the outline; a glyph that is not an outline contributes
        // nothing.
        if (FT_Load_Char(font.face, text[i], FT_LOAD_NO_BITMAP) != 0) continue;
        FT_GlyphSlot slot = font.face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        FT_Outline_Transform(&slot->outline, &turn);
        OutlineSink sink;
        FT_Outline_Decompose(&slot->outline, &funcs, &sink);
        for (const std::vector<PointF>& contour : sink.contours) {
            Figure figure;
            figure.closed = true;
            for (const PointF& p : contour) {
                // Offsets are added to the pen with y negated, because FreeType's y grows up and
                // the path's grows down. Points are rounded to whole units.
                const POINT point{LONG(std::lround(penX + p.x)), LONG(std::lround(penY - p.y))};
                // Consecutive points that round to the same spot are dropped, and a contour left
                // with fewer than two points is not added.
                if (figure.points.empty() || figure.points.back().x != point.x || figure.points.back().y != point.y)
                    figure.points.push_back(point);
            }
            if (figure.points.size() > 1) dc.figures.push_back(std::move(figure));
        }
    }
}

// Snapshots the DC's font and colours at the time of the call. With no font selected, the font
// fields keep their defaults.
TextOp NewOp(DcObject& dc, TextCall call, std::u16string_view text, UINT flags)
{
    TextOp op;
    op.call = call;
    op.window = dc.window;
    op.text = std::u16string(text);
    op.flags = flags;
    if (auto* font = Find<FontObject>(dc.state.font, OBJ_FONT)) {
        op.face = font->log.lfFaceName;
        op.height = font->log.lfHeight;
        op.weight = font->log.lfWeight;
        op.italic = font->log.lfItalic != 0;
        op.escapement = font->log.lfEscapement;
    }
    op.textColor = dc.state.textColor;
    op.bkColor = dc.state.bkColor;
    op.bkMode = dc.state.bkMode;
    return op;
}

std::u16string_view TextOf(LPCWSTR text, int count)
{
    // Null text gives an empty view whatever the count; a negative count means the text is
    // NUL-terminated.
    if (!text) return {};
    if (count < 0) return std::u16string_view(text);
    return std::u16string_view(text, std::size_t(count));
}

// The start of the baseline (logical coordinates) of a run of the width
// whose reference point (x, y) the text alignment places.
PointF BaselineStart(const RealizedFont& font, const Direction& d, int x, int y, UINT align, int width)
{
    double along = 0;
    // TA_CENTER contains the TA_RIGHT bit, so the full mask is compared first. TA_BASELINE
    // likewise contains TA_BOTTOM.
    if ((align & TA_CENTER) == TA_CENTER)
        along = -width / 2;
    else if (align & TA_RIGHT)
        along = -width;
    double down = double(font.tm.tmAscent);  // TA_TOP: the baseline lies an ascent below
    if ((align & TA_BASELINE) == TA_BASELINE)
        down = 0;
    else if (align & TA_BOTTOM)
        down = -double(font.tm.tmDescent);
    // Example: a level run 40 wide, TA_CENTER with TA_TOP, ascent 13, at (100, 50) starts its
    // baseline at (80, 63).
    return {x + d.AlongX(along) + d.DownX(down), y + d.AlongY(along) + d.DownY(down)};
}

// TextOutW and ExtTextOutW: the string placed by the text alignment.
BOOL OutputText(HDC hdc, int x, int y, UINT options, const RECT* rect, std::u16string_view text, const INT* dx,
                TextCall call)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    Canvas canvas = CanvasOf(*dc);
    RealizedFont* font = FontOf(*dc);
    // A printer DC with a font is handled before the canvas check, so it needs no target bitmap.
    if (dc->printing && font) {
        // A printer DC keeps the line for the page: from its baseline start,
        // in the selected face at its em size.
        const UINT align = dc->state.textAlign;
        if (align & TA_UPDATECP) {
            x = dc->state.current.x;
            y = dc->state.current.y;
        }
        const int width = Sum(Advances(*font, text, dx));
        if ((align & TA_CENTER) == TA_CENTER)
            x -= width / 2;
        else if (align & TA_RIGHT)
            x -= width;
        // Baseline alignment already names the baseline. Bottom alignment moves up by the descent;
        // top alignment moves down by the ascent.
        if ((align & TA_BASELINE) == TA_BASELINE) {
        } else if (align & TA_BOTTOM) {
            y -= font->tm.tmDescent;
        } else {
            y += font->tm.tmAscent;
        }
        // Only x advances, along the level baseline.
        if (align & TA_UPDATECP) dc->state.current.x += width;
        auto* logical = Find<FontObject>(dc->state.font, OBJ_FONT);
        const std::u16string face = logical ? std::u16string(logical->log.lfFaceName) : std::u16string();
        return KeepText(*dc, {x, y}, text, face, font->em);
    }
    if (!canvas.target || !font) return FALSE;
    TextOp op = NewOp(*dc, call, text, options);
    // The origin is logged as passed, before TA_UPDATECP replaces it with the current position.
    op.origin = {x, y};
    if (rect) op.rect = *rect;

    const UINT align = dc->state.textAlign;
    if (align & TA_UPDATECP) {
        x = dc->state.current.x;
        y = dc->state.current.y;
    }
    const std::vector<int> advances = Advances(*font, text, dx);
    const int width = Sum(advances);
    // left and top are the cell's top-left corner in logical coordinates. TA_BOTTOM puts the
    // cell's bottom at y.
    int left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - int(font->tm.tmAscent);
    else if (align & TA_BOTTOM)
        top = y - int(font->tm.tmHeight);
    if (align & TA_UPDATECP) {
        if (IsLevel(op.escapement)) {
            // With TA_RIGHT set (also part of TA_CENTER), the position ends at the run's left end,
            // otherwise at its right end. Example: x 100, width 40, TA_RIGHT gives left 60, so the
            // position becomes 60.
            dc->state.current.x = (align & TA_RIGHT) ? left : left + width;
        } else {
            // The current position moves along the baseline.
            const Direction d = DirectionOf(op.escapement);
            // Moves from the reference point along the baseline by the width, backwards when the
            // TA_RIGHT bit is set.
            const int step = (align & TA_RIGHT) ? -width : width;
            dc->state.current.x = x + int(std::lround(d.AlongX(step)));
            dc->state.current.y = y + int(std::lround(d.AlongY(step)));
        }
    }

    if (dc->pathOpen) {
        // Inside a path bracket the glyphs' outlines join the path.
        const Direction d = DirectionOf(op.escapement);
        // Outlines go in logical coordinates, with no canvas offset. The rectangle and the ETO
        // options play no part, and nothing is inked.
        AddGlyphOutlines(*dc, *font, BaselineStart(*font, d, x, y, align, width), d, text, advances);
        LogText(std::move(op));
        return TRUE;
    }
    // rect is logical; surfaceRect is the same rectangle moved by the canvas offset.
    Pen pen{&canvas, std::nullopt, {}};
    RECT surfaceRect{};
    if (rect) {
        surfaceRect = *rect;
        OffsetRect(&surfaceRect, canvas.offset.x, canvas.offset.y);
    }
    // The opaque fill comes before the clip is set, and it covers only the rectangle itself.
    if (rect && (options & ETO_OPAQUE)) FillBackground(pen, surfaceRect);
    // From here every pixel, the background band included, is kept inside the rectangle.
    if (rect && (options & ETO_CLIPPED)) pen.clip = surfaceRect;
    if (!IsLevel(op.escapement)) {
        const Direction d = DirectionOf(op.escapement);
        PointF base = BaselineStart(*font, d, x, y, align, width);
        base.x += canvas.offset.x;
        base.y += canvas.offset.y;
        // The background band covers the cell, from the ascent above the baseline to the descent
        // below it, in the background colour and not inked.
        if (dc->state.bkMode == OPAQUE)
            FillBand(pen, base, d, width, -double(font->tm.tmAscent), double(font->tm.tmDescent),
                     PixelOf(*dc, dc->state.bkColor), false);
        DrawTurnedGlyphs(pen, *font, base, d, text, advances);
        op.inked = pen.inked;
        LogText(std::move(op));
        return TRUE;
    }
    // The cell's top-left corner in surface coordinates.
    const int sx = left + canvas.offset.x, sy = top + canvas.offset.y;
    if (dc->state.bkMode == OPAQUE) FillBackground(pen, {sx, sy, sx + width, sy + int(font->tm.tmHeight)});
    DrawGlyphs(pen, *font, sx, sy, text, advances, {});
    op.inked = pen.inked;
    LogText(std::move(op));
    return TRUE;
}

// ---- DrawTextW -------------------------------------------------------------------------------

struct Line {
    std::u16string text;
    // One flag per character of text, kept the same length through stripping, splitting and
    // slicing.
    std::vector<bool> underlined;
};

// Takes the "&" prefixes out of the text, marking the characters they underline.
Line StripPrefixes(std::u16string_view text, UINT format)
{
    // Example: "&File" gives "File" with only F marked, "A&&B" gives "A&B" with no mark, and a
    // trailing lone "&" is dropped. DT_HIDEPREFIX removes the prefixes without marking.
    Line line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool mark = false;
        if (!(format & DT_NOPREFIX) && text[i] == u'&') {
            if (i + 1 >= text.size()) break;
            ++i;
            mark = text[i] != u'&' && !(format & DT_HIDEPREFIX);
        }
        line.text.push_back(text[i]);
        line.underlined.push_back(mark);
    }
    return line;
}

std::vector<Line> SplitLines(const Line& all, UINT format)
{
    // Starts with one empty line, so empty text yields one line and a trailing break yields a
    // trailing empty line.
    std::vector<Line> lines(1);
    for (std::size_t i = 0; i < all.text.size(); ++i) {
        const char16_t c = all.text[i];
        if (!(format & DT_SINGLELINE) && (c == u'\r' || c == u'\n')) {
            // CR LF counts as one break, while a lone CR or LF is a break of its own. With
            // DT_SINGLELINE they stay in the text as characters.
            if (c == u'\r' && i + 1 < all.text.size() && all.text[i + 1] == u'\n') ++i;
            lines.emplace_back();
            continue;
        }
        lines.back().text.push_back(c);
        lines.back().underlined.push_back(all.underlined[i]);
    }
    return lines;
}

int Width(RealizedFont& font, std::u16string_view text)
{
    return Sum(Advances(font, text));
}

Line Slice(const Line& line, std::size_t from, std::size_t to)
{
    // The half-open range [from, to) of both the text and the marks.
    return {line.text.substr(from, to - from), std::vector<bool>(line.underlined.begin() + std::ptrdiff_t(from),
                                                                 line.underlined.begin() + std::ptrdiff_t(to))};
}

// Breaks a line at blanks so that each piece fits the width; a word wider
// than the width stays whole unless the edit-control rule breaks it.
std::vector<Line> WrapLine(RealizedFont& font, const Line& line, int width, bool breakWords)
{
    // Greedy wrap. Blanks never end the scan, so trailing blanks may run past the width; they are
    // trimmed from the piece afterwards.
    std::vector<Line> out;
    std::size_t start = 0;
    const std::size_t n = line.text.size();
    // An empty line still yields one empty piece, keeping its place in the output.
    while (start < n || out.empty()) {
        if (start >= n) {
            out.push_back({});
            break;
        }
        std::size_t end = start, lastBreak = std::string::npos;
        int extent = 0;
        while (end < n) {
            const int advance = GlyphOf(font, line.text[end]).advance;
            if (extent + advance > width && line.text[end] != u' ') break;
            if (line.text[end] == u' ') lastBreak = end;
            extent += advance;
            ++end;
        }
        if (end >= n) {
            out.push_back(Slice(line, start, n));
            break;
        }
        // Example with every character 10 pixels wide and width 50, "aaa bbb": the scan takes "aaa
        // b" (50 fits) and stops at the second b (60). The last blank is at 3, so the piece is
        // "aaa", and the next scan starts at 4 with "bbb", which fits.
        std::size_t cut;
        // A blank at start is not used as a break, because it would give an empty piece.
        if (lastBreak != std::string::npos && lastBreak > start) {
            cut = lastBreak;
        } else if (breakWords) {
            // Breaks inside the word at the first overflowing character, but always takes at least
            // one character so the loop moves on.
            cut = std::max(end, start + 1);
        } else {
            // Without a blank or the edit-control rule, the word runs on to the next blank even
            // though it is wider than the width.
            cut = end;
            while (cut < n && line.text[cut] != u' ') ++cut;
        }
        std::size_t trimmed = cut;
        while (trimmed > start && line.text[trimmed - 1] == u' ') --trimmed;
        out.push_back(Slice(line, start, trimmed));
        start = cut;
        while (start < n && line.text[start] == u' ') ++start;
    }
    return out;
}

// Shortens a line that is wider than the width with "...": at its end, or,
// for paths, in the middle so that the last component stays.
void Ellipsize(RealizedFont& font, Line& line, int width, UINT format)
{
    if (Width(font, line.text) <= width) return;
    const std::u16string dots = u"...";
    // Only a backslash marks a path component.
    const std::size_t slash = line.text.rfind(u'\\');
    if ((format & DT_PATH_ELLIPSIS) && slash != std::u16string::npos) {
        // The tail starts at the last backslash and is never shortened. The head loses characters
        // from its end until the whole fits or the head is empty, so the result can still be wider
        // than the width.
        const std::u16string tail = line.text.substr(slash);
        std::u16string head = line.text.substr(0, slash);
        while (!head.empty() && Width(font, head + dots + tail) > width) head.pop_back();
        line.text = head + dots + tail;
    } else {
        // Example with every character 10 pixels wide and width 60: "abcdefgh" (80) shrinks until
        // "abc..." is 60 wide. DT_WORD_ELLIPSIS takes this branch too.
        std::u16string head = line.text;
        while (!head.empty() && Width(font, head + dots) > width) head.pop_back();
        line.text = head + dots;
    }
    // The marks of the kept head stay in place; the added characters get none.
    line.underlined.resize(line.text.size(), false);
}

// The left end of a line of the width in the rectangle of DrawTextW.
int LineLeft(const RECT& rect, int width, UINT format)
{
    // When centred, a line wider than the rectangle starts left of it.
    if (format & DT_CENTER) return rect.left + (rect.right - rect.left - width) / 2;
    if (format & DT_RIGHT) return rect.right - width;
    return rect.left;
}

// DrawTextW on a printer DC: each line kept as a line of text from its
// baseline start, in the selected face, under the rectangle as a clip
// (unless DT_NOCLIP); the underlines of prefixes as rectangles of the text colour.
bool KeepDrawnText(DcObject& dc, RealizedFont& font, const std::vector<Line>& lines, const RECT& rect, int top,
                   int lineHeight, UINT format)
{
    auto* logical = Find<FontObject>(dc.state.font, OBJ_FONT);
    const std::u16string face = logical ? std::u16string(logical->log.lfFaceName) : std::u16string();
    // The DC's clip is replaced while the lines are kept and put back at the end. The rectangle is
    // moved by the viewport origin before it is intersected with the clip.
    const std::optional<std::vector<RECT>> clip = dc.state.clip;
    if (!(format & DT_NOCLIP)) {
        RECT box = rect;
        OffsetRect(&box, dc.state.viewportOrg.x, dc.state.viewportOrg.y);
        dc.state.clip = clip ? CombineRects(*clip, {box}, RGN_AND) : std::vector<RECT>{box};
    }
    bool kept = true;
    int y = top;
    for (const Line& line : lines) {
        const std::vector<int> advances = Advances(font, line.text);
        int x = LineLeft(rect, Sum(advances), format);
        const int baseline = y + int(font.tm.tmAscent);
        // Each keep call comes before "&& kept", so every line and underline is still kept after
        // one of them fails; the result reports whether all succeeded.
        if (!(format & DT_PREFIXONLY) && !line.text.empty())
            kept = KeepText(dc, {x, baseline}, line.text, face, font.em) && kept;
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            if (i < line.underlined.size() && line.underlined[i]) {
                const int underline = baseline + font.underlineOffset;
                kept = KeepSolidRect(dc, {x, underline, x + advances[i], underline + font.lineThickness},
                                     dc.state.textColor) &&
                       kept;
            }
            x += advances[i];
        }
        y += lineHeight;
    }
    dc.state.clip = clip;
    return kept;
}

std::u16string ExpandTabs(RealizedFont& font, const std::u16string& text)
{
    // Tab stops fall every eight average character widths.
    const int stop = 8 * int(font.tm.tmAveCharWidth);
    std::u16string out;
    int extent = 0;
    for (char16_t c : text) {
        if (c != u'\t') {
            out.push_back(c);
            extent += GlyphOf(font, c).advance;
            continue;
        }
        const int space = std::max(1, GlyphOf(font, u' ').advance);
        // The next stop is strictly past the extent, so a tab that starts at a stop moves a whole
        // stop. With no average width, a tab becomes one space.
        const int next = stop > 0 ? (extent / stop + 1) * stop : extent + space;
        // Pads with spaces until the stop is reached; the last space may overshoot it. Example:
        // stop 56, extent 20, space 4: nine spaces bring the extent to 56.
        while (extent < next) {
            out.push_back(u' ');
            extent += space;
        }
    }
    return out;
}

}  // namespace

void LogText(TextOp op)
{
    // Takes no lock itself; its callers in this file hold the GDI lock.
    Cache().log.push_back(std::move(op));
}

std::vector<TextOp> TextLog()
{
    std::lock_guard guard(GdiLock());
    // Returns a copy, so the caller can read it while more text is logged.
    return Cache().log;
}

void ClearTextLog()
{
    std::lock_guard guard(GdiLock());
    Cache().log.clear();
}

}  // namespace vexl::gdi

using namespace vexl::gdi;

VEXL_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count)
{
    // A negative count is refused here, although TextOf would read it as NUL-terminated. A count
    // of 0 with null text draws an empty string.
    if (count < 0 || (count > 0 && !text)) return FALSE;
    return OutputText(hdc, x, y, 0, nullptr, TextOf(text, count), nullptr, TextCall::textOut);
}

VEXL_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                          const INT* dx)
{
    if (count > 0 && !text) return FALSE;
    return OutputText(hdc, x, y, options, rect, TextOf(text, int(count)), dx, TextCall::extTextOut);
}

VEXL_API BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size)
{
    if (count < 0 || (count > 0 && !text) || !size) return FALSE;
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    RealizedFont* font = dc ? FontOf(*dc) : nullptr;
    if (!font) return FALSE;
    const std::vector<int> advances = Advances(*font, TextOf(text, count));
    int extent = 0, fitted = 0;
    // dx receives the running extents, and fit counts up to the last character whose running
    // extent is within maxExtent. Example: advances 5, 6, 7 with maxExtent 12 give dx 5, 11, 18,
    // fit 2 and a width of 18.
    for (std::size_t i = 0; i < advances.size(); ++i) {
        extent += advances[i];
        if (dx) dx[i] = extent;
        if (extent <= maxExtent) fitted = int(i) + 1;
    }
    if (fit) *fit = fitted;
    *size = {extent, font->tm.tmHeight};
    return TRUE;
}

VEXL_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size)
{
    // With maxExtent 0 and no fit or dx output, this only measures.
    return GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, size);
}

VEXL_API BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics)
{
    if (!metrics) return FALSE;
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    RealizedFont* font = dc ? FontOf(*dc) : nullptr;
    if (!font) return FALSE;
    *metrics = font->tm;
    return TRUE;
}

VEXL_API BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* widths)
{
    // widths must hold last - first + 1 entries. Codes above 0xFFFF are refused, since glyphs are
    // looked up by 16-bit character.
    if (!widths || last < first || last > 0xFFFF) return FALSE;
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    RealizedFont* font = dc ? FontOf(*dc) : nullptr;
    if (!font) return FALSE;
    for (UINT c = first; c <= last; ++c) {
        const Glyph& glyph = GlyphOf(*font, char16_t(c));
        ABC& abc = widths[c - first];
        // A glyph with no bitmap, such as a blank, is all C width. Otherwise A is the left
        // bearing, B the bitmap width and C the rest: advance 8, left 1, width 6 gives C 1.
        if (glyph.width == 0) {
            abc = {0, 0, glyph.advance};
        } else {
            abc.abcA = glyph.left;
            abc.abcB = UINT(glyph.width);
            abc.abcC = glyph.advance - glyph.left - glyph.width;
        }
    }
    return TRUE;
}

VEXL_API BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths)
{
    if (!widths || last < first || last > 0xFFFF) return FALSE;
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    RealizedFont* font = dc ? FontOf(*dc) : nullptr;
    if (!font) return FALSE;
    for (UINT c = first; c <= last; ++c) widths[c - first] = GlyphOf(*font, char16_t(c)).advance;
    return TRUE;
}

VEXL_API int GetTextFaceW(HDC hdc, int count, LPWSTR face)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    auto* font = dc ? Find<FontObject>(dc->state.font, OBJ_FONT) : nullptr;
    if (!font) return 0;
    const std::u16string_view name(font->log.lfFaceName);
    // With no buffer, the size needed, terminator included, is returned.
    if (!face) return int(name.size()) + 1;
    if (count <= 0) return 0;
    // Truncates to count - 1 characters and always terminates; the return value counts the
    // terminator.
    const std::size_t n = std::min(name.size(), std::size_t(count - 1));
    std::copy_n(name.begin(), n, face);
    face[n] = 0;
    return int(n) + 1;
}

VEXL_API int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    // Null text is allowed only with a count of 0.
    if (!rect || (count != 0 && !text)) return 0;
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    RealizedFont* font = dc ? FontOf(*dc) : nullptr;
    if (!font) return 0;
    const std::u16string_view given = TextOf(text, count);
    const bool single = format & DT_SINGLELINE;
    const int rectWidth = rect->right - rect->left;

    // The text goes through prefix removal, tab expansion, splitting at breaks, wrapping and
    // ellipsis, in that order, before it is measured or drawn.
    Line all = StripPrefixes(given, format);
    if (format & DT_EXPANDTABS) {
        all.text = ExpandTabs(*font, all.text);
        // Tabs change the length, so the marks are padded with false to keep one per character.
        all.underlined.resize(all.text.size(), false);
    }
    std::vector<Line> lines;
    for (const Line& line : SplitLines(all, format)) {
        if ((format & DT_WORDBREAK) && !single) {
            // Wrapping uses the rectangle's width. DT_EDITCONTROL allows breaking inside words.
            for (Line& piece : WrapLine(*font, line, rectWidth, format & DT_EDITCONTROL))
                lines.push_back(std::move(piece));
        } else {
            lines.push_back(line);
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (Line& line : lines) Ellipsize(*font, line, rectWidth, format);
        // Text is written back only when there is a single resulting line and the count is
        // non-zero.
        if ((format & DT_MODIFYSTRING) && lines.size() == 1 && count != 0) {
            // The shortened text goes back into the caller's string, never past its length.
            auto* writable = const_cast<WCHAR*>(text);
            const std::size_t n = std::min(lines[0].text.size(), given.size());
            std::copy_n(lines[0].text.begin(), n, writable);
            if (n < given.size()) writable[n] = 0;
        }
    }

    const int lineHeight =
        int(font->tm.tmHeight) + ((format & DT_EXTERNALLEADING) ? int(font->tm.tmExternalLeading) : 0);
    // Each line takes tmHeight, plus the external leading with DT_EXTERNALLEADING.
    const int height = lineHeight * int(lines.size());
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, Width(*font, line.text));

    TextOp op = NewOp(*dc, TextCall::drawText, given, format);
    op.rect = *rect;
    // DT_CALCRECT resizes the rectangle to the widest line and the height of all the lines, draws
    // nothing, and still logs the call.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        LogText(std::move(op));
        return height;
    }

    int top = rect->top;
    // Vertical placement applies to single-line text only. Example: rect 0..40, line height 16,
    // DT_VCENTER gives top 12, and the return value is 12 + 16 - 0 = 28.
    if (single && (format & DT_VCENTER))
        top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rect->bottom - lineHeight;
    // A printer DC keeps the lines for the page; a failure returns 0 without logging.
    if (dc->printing && !dc->pathOpen) {
        if (!KeepDrawnText(*dc, *font, lines, *rect, top, lineHeight, format)) return 0;
        LogText(std::move(op));
        if (single && (format & (DT_VCENTER | DT_BOTTOM))) return top + lineHeight - rect->top;
        return height;
    }
    Canvas canvas = CanvasOf(*dc);
    if (!canvas.target) return 0;
    Pen pen{&canvas, std::nullopt, {}};
    // Unless DT_NOCLIP is given, drawing stays inside the rectangle, moved to surface coordinates.
    if (!(format & DT_NOCLIP)) {
        RECT clip = *rect;
        OffsetRect(&clip, canvas.offset.x, canvas.offset.y);
        pen.clip = clip;
    }
    int y = top;
    for (const Line& line : lines) {
        const std::vector<int> advances = Advances(*font, line.text);
        const int width = Sum(advances);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rectWidth - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        // In a path bracket, each line's outlines start at its baseline, level and in logical
        // coordinates. With DT_PREFIXONLY nothing is added.
        if (dc->pathOpen) {
            if (!(format & DT_PREFIXONLY))
                AddGlyphOutlines(*dc, *font, {double(x), double(y + int(font->tm.tmAscent))}, Direction{}, line.text,
                                 advances);
            y += lineHeight;
            continue;
        }
        const int sx = x + canvas.offset.x, sy = y + canvas.offset.y;
        // DT_PREFIXONLY skips both the background and the glyphs, so only the prefix underlines
        // are drawn.
        if (dc->state.bkMode == OPAQUE && !(format & DT_PREFIXONLY))
            FillBackground(pen, {sx, sy, sx + width, sy + int(font->tm.tmHeight)});
        DrawGlyphs(pen, *font, sx, sy, line.text, advances, line.underlined, !(format & DT_PREFIXONLY));
        y += lineHeight;
    }
    op.inked = pen.inked;
    LogText(std::move(op));
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return top + lineHeight - rect->top;
    return height;
}

// ---- The installed fonts ----------------------------------------------------------------------

namespace {

struct Enumerated {
    ENUMLOGFONTEXW logFont{};
    NEWTEXTMETRICEXW metric{};
    DWORD type = 0;
};

void CopyName(WCHAR* to, std::size_t size, std::u16string_view from)
{
    // Copies at most size - 1 characters and always terminates.
    const std::size_t n = std::min(from.size(), size - 1);
    std::copy_n(from.begin(), n, to);
    to[n] = 0;
}

std::u16string_view ScriptOf(BYTE charset)
{
    // Any charset not listed is reported as "Other".
    switch (charset) {
    case 0:
        return u"Western";
    case 2:
        return u"Symbol";
    case 128:
        return u"Japanese";
    case 255:
        return u"OEM/DOS";
    default:
        return u"Other";
    }
}

// One entry per profile family that passes both filters: a null or empty face matches every
// family, and DEFAULT_CHARSET matches every charset.
std::vector<Enumerated> Families(const WCHAR* face, int charset)
{
    std::vector<Enumerated> out;
    std::shared_ptr<const vexl::machine::Profile> profile = vexl::machine::CurrentProfile();
    for (const vexl::machine::FontFamily& family : profile->fonts) {
        if (face && *face && !SameFace(family.face, face)) continue;
        if (charset != int(DEFAULT_CHARSET) && charset != family.charset) continue;
        Enumerated e;
        LOGFONTW& lf = e.logFont.elfLogFont;
        CopyName(lf.lfFaceName, LF_FACESIZE, family.face);
        // Realized at height 16 to fill in the metrics. If that fails, the metrics stay zero and
        // the logical font keeps height 16.
        lf.lfHeight = 16;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = family.charset;
        // Pitch and family come from the font file's name, not from the face.
        const bool mono = family.file.find("Mono") != std::string::npos;
        const bool serif = family.file.find("Serif") != std::string::npos;
        lf.lfPitchAndFamily = BYTE((mono ? FIXED_PITCH : VARIABLE_PITCH) | (mono    ? FF_MODERN
                                                                            : serif ? FF_ROMAN
                                                                                    : FF_SWISS));
        lf.lfOutPrecision = family.type == TRUETYPE_FONTTYPE ? 3 : 1;
        if (RealizedFont* font = Realize(lf)) {
            const TEXTMETRICW& tm = font->tm;
            NEWTEXTMETRICW& ntm = e.metric.ntmTm;
            // NEWTEXTMETRICW begins with the fields of TEXTMETRICW, so the realized metrics are
            // copied over that prefix.
            std::memcpy(&ntm, &tm, sizeof(TEXTMETRICW));
            // Families not of the TrueType type lose the TrueType bit that Realize always sets.
            if (family.type != TRUETYPE_FONTTYPE) ntm.tmPitchAndFamily &= BYTE(~TMPF_TRUETYPE);
            ntm.tmCharSet = family.charset;
            ntm.ntmFlags = 0x40;  // regular
            ntm.ntmSizeEM = UINT(font->em);
            ntm.ntmCellHeight = UINT(tm.tmHeight);
            ntm.ntmAvgWidth = UINT(tm.tmAveCharWidth);
            lf.lfHeight = tm.tmHeight;
            lf.lfWidth = tm.tmAveCharWidth;
        }
        CopyName(e.logFont.elfFullName, LF_FULLFACESIZE, family.face);
        CopyName(e.logFont.elfStyle, LF_FACESIZE, u"Regular");
        CopyName(e.logFont.elfScript, LF_FACESIZE, ScriptOf(family.charset));
        e.type = family.type;
        out.push_back(e);
    }
    return out;
}

// Families are gathered under the GDI lock, and the callback runs after the lock is released, so a
// callback that calls these functions does not run while the lock is held. hdc may be null, but a
// given DC must exist.
int Enumerate(HDC hdc, const WCHAR* face, int charset, FONTENUMPROCW proc, LPARAM lParam)
{
    if (!proc) return 0;
    std::vector<Enumerated> families;
    {
        std::lock_guard guard(GdiLock());
        if (hdc && !FindDc(hdc)) return 0;
        families = Families(face, charset);
    }
    // Returns the last callback result, or 1 when nothing matches. A callback returning 0 stops
    // the enumeration.
    int result = 1;
    for (const Enumerated& e : families) {
        result = proc(&e.logFont.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&e.metric), e.type, lParam);
        if (result == 0) break;
    }
    return result;
}

}  // namespace

VEXL_API int EnumFontFamiliesW(HDC hdc, LPCWSTR faceName, FONTENUMPROCW proc, LPARAM lParam)
{
    // Every charset is enumerated.
    return Enumerate(hdc, faceName, DEFAULT_CHARSET, proc, lParam);
}

VEXL_API int EnumFontFamiliesExW(HDC hdc, LOGFONTW* logFont, FONTENUMPROCW proc, LPARAM lParam, DWORD)
{
    if (!logFont) return 0;
    // The face and the charset are both taken from the LOGFONT.
    return Enumerate(hdc, logFont->lfFaceName, logFont->lfCharSet, proc, lParam);
}
