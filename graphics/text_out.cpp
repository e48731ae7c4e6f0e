// DrvTextOut: raster mode hands the text to the engine; vector mode sends
// the opaque box, the colour, and the string in a device font, as outline
// characters, or as downloaded glyphs.
#include "graphics/drawing.h"
#include "graphics/device_code.h"
#include "graphics/downloaded_fonts.h"
#include "graphics/font_substitution.h"
#include "graphics/hooks.h"
#include "graphics/path_encoder.h"
#include "graphics/pdev.h"
#include "graphics/text.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vexl {
namespace {

// The colour state of a text call's brush from the call's MIX: no brush is
// black on white, a solid brush its colour on white, a pattern brush its two
// colours and its pattern.
BOOL SelectTextColor(Pdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush, const POINTL* origin, MIX mix)
{
    // Whatever ColorStateFromMix fills in, the kind, foreground and background are then set here.
    // With no brush the text is black on white.
    ColorState state{};
    ColorStateFromMix(pdev, mix, &state, FALSE);
    state.kind = kColorKindText;
    state.foreground = 0;
    state.background = kWhite;
    if (brush) {
        // kPatternBrushColor marks a pattern brush; any other value is the solid colour, with its
        // top byte dropped.
        if (brush->iSolidColor != kPatternBrushColor) {
            state.foreground = brush->iSolidColor & 0xFFFFFF;
        } else {
            const RealizedBrush* realized = SelectBrush(pdev, surface, brush, origin);
            // The pattern record goes out before the colour record that names its two colours. A
            // brush that cannot be realised or selected fails the call.
            if (!realized || !SelectPattern(pdev->stream, pdev->states, realized)) return FALSE;
            state.foreground = realized->color1;
            state.background = realized->color2;
        }
        state.hostMatched = (brush->flColorType & BR_HOST_ICM) != 0;
    }
    // Red and blue are swapped once every colour is in the state, before the colour cache compares
    // it.
    SwapColorStateRedBlue(&state);
    // Background mode, then ROP, then colour. The first failure stops the chain, so the later
    // state records are not sent.
    return SelectBackgroundMode(pdev->stream, pdev->states, state.backgroundMode) &&
           SelectRop(pdev->stream, pdev->states, Rop2ToRop3(state.rop2)) &&
           SelectColor(pdev->stream, pdev->states, &state);
}

bool IsEmpty(const RECTL& r)
{
    // Only equal edges count as empty; a reversed rectangle is treated as non-empty.
    return r.left == r.right || r.top == r.bottom;
}

LONG Truncate(double v)
{
    // Values at or past the LONG limits saturate; all others truncate toward zero.
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    if (v <= -2147483648.0) return static_cast<LONG>(0x80000000u);
    return static_cast<LONG>(v);
}

// The length in whole pixels of a font-unit vector (a along the font's x
// axis, b along its y axis) on the page: measured in tenths of a pixel, then
// rounded.
LONG PixelLength(double a, double b)
{
    // Tenths of a pixel, then rounded: a 12.34-pixel vector gives 123 tenths and 12 pixels, while
    // 12.5 gives 125 tenths and 13 pixels.
    const std::int64_t tenths = IntegerHypot(Truncate(a * 10.0), Truncate(b * 10.0));
    return static_cast<LONG>((tenths + 5) / 10);
}

// The em sizes, ascender, descender and internal leading of the font, in
// pixels of the page.
BOOL ComputeTextMetrics(FONTOBJ* font, const IFIMETRICS& ifi, TextMetrics* out)
{
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
    // Fails when the font has no transform or it cannot be read in floating point.
    if (!xo || XFORMOBJ_iGetFloatObjXform(xo, &out->xform) == DDI_ERROR) return FALSE;
    const FLOATOBJ_XFORM& t = out->xform;
    const double units = ifi.fwdUnitsPerEm;
    // emX follows the em along the font's x axis. emY, the ascender and the descender are all
    // measured along its y axis.
    out->emX = PixelLength(t.eM11 * units, t.eM12 * units);
    out->emY = PixelLength(t.eM21 * units, t.eM22 * units);
    out->ascender = PixelLength(t.eM21 * ifi.fwdWinAscender, t.eM22 * ifi.fwdWinAscender);
    out->descender = PixelLength(t.eM21 * ifi.fwdWinDescender, t.eM22 * ifi.fwdWinDescender);
    // Leading is what ascender plus descender exceed the em height by, never negative: 30 + 8 - 32
    // gives 6.
    const LONG leading = out->ascender + out->descender - out->emY;
    out->internalLeading = leading > 0 ? leading : 0;
    return TRUE;
}

const WCHAR* NameOf(const IFIMETRICS& ifi, PTRDIFF offset)
{
    // The offset counts from the start of the IFIMETRICS, as its dpwsz name fields do.
    return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(&ifi) + offset);
}

bool Equals(const char* bytes, std::string_view text)
{
    return std::string_view(bytes) == text;
}

bool HasFullwidthDfg(const char* bytes)
{
    static constexpr char kPrefix[] = {'\x82', '\x63', '\x82', '\x65', '\x82', '\x66'};
    // Compares the first six bytes of the converted name with this byte sequence; strncmp stops
    // early at a NUL in the name.
    return std::strncmp(bytes, kPrefix, sizeof kPrefix) == 0;
}

bool ContainsGaiji(const WCHAR* name)
{
    // Searches the wide name as the font gives it, not the converted bytes.
    return std::u16string_view(name).find(u"外字") != std::u16string_view::npos;
}

bool HasPrivateUseCharacter(const STROBJ* string)
{
    // Without the original characters there is nothing to check. Values above 0xDFFF up to 0xF8FF
    // count, which is 0xE000 to 0xF8FF.
    if (!string->pwszOrg) return false;
    for (ULONG i = 0; i < string->cGlyphs; ++i)
        if (string->pwszOrg[i] > 0xDFFF && string->pwszOrg[i] <= 0xF8FF) return true;
    return false;
}

// Appends "_" and the id in lower-case hexadecimal; the name was converted
// with room for it.
void AppendFontId(char* name, ULONG id)
{
    std::size_t length = strnlen(name, kFontNameBytes);
    static constexpr char kDigits[] = "0123456789abcdef";
    char hex[9];
    int n = 0;
    // Digits are collected least significant first; the do-loop gives id 0 the single digit "0",
    // and eight digits cover any 32-bit id.
    do {
        hex[n++] = kDigits[id & 0xF];
        id >>= 4;
    } while (id && n < 8);
    // A suffix that would not fit with its NUL leaves the name unchanged. For example, "Font" with
    // id 0x1A2 becomes "Font_1a2".
    if (length + 1 + n + 1 > kFontNameBytes) return;
    name[length++] = '_';
    while (n) name[length++] = hex[--n];
    name[length] = 0;
}

constexpr ULONG kMaxStringChars = 0xFFFF;

SHORT ClampShort(LONG v)
{
    return static_cast<SHORT>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// The escapement of the font: the angle of its x axis, counter-clockwise
// from 0 to 359.
WORD Escapement(const FLOATOBJ_XFORM& t)
{
    LONG x = ScaleFloat(t.eM11, 5000), y = ScaleFloat(t.eM12, 5000);
    while (x > 32767 || x < -32768 || y > 32767 || y < -32768) {
        x /= 2;
        y /= 2;
    }
    const LONG g = VectorAngle(static_cast<SHORT>(x), static_cast<SHORT>(y));
    return static_cast<WORD>(g > 0 ? 360 - g : -g);
}

bool Mirrored(const FLOATOBJ_XFORM& t)
{
    const LONG a = ScaleFloat(t.eM11, 5000), d = ScaleFloat(t.eM22, 5000);
    return (a < 0 && d > 0) || (a > 0 && d < 0);
}

}  // namespace

BOOL CollectGlyphPositions(Pdev* pdev, STROBJ* string, GlyphPositions* out)
{
    *out = GlyphPositions{string->pgp, string->cGlyphs, FALSE};
    if (string->pgp || string->cGlyphs == 0) return TRUE;
    auto* positions = static_cast<GLYPHPOS*>(PdevPoolAlloc(pdev->pool, sizeof(GLYPHPOS) * string->cGlyphs));
    if (!positions) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    ULONG taken = 0;
    // Batches are taken until the engine reports no more, a batch is null, or cGlyphs positions
    // are held. The count can end below cGlyphs, and extra glyphs are dropped.
    STROBJ_vEnumStart(string);
    BOOL more = TRUE;
    while (more && taken < string->cGlyphs) {
        ULONG count = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(string, &count, &batch);
        if (!batch) break;
        for (ULONG i = 0; i < count && taken < string->cGlyphs; ++i) positions[taken++] = batch[i];
    }
    *out = GlyphPositions{positions, taken, TRUE};
    return TRUE;
}

void ReleaseGlyphPositions(Pdev* pdev, GlyphPositions* positions)
{
    // Only a pool copy is freed; the reset makes a second release do nothing.
    if (positions->owned) PdevPoolFree(pdev->pool, positions->positions);
    *positions = GlyphPositions{};
}

std::size_t ConvertFontName(char* out, const WCHAR* name, std::size_t reserve)
{
    const std::size_t length = std::u16string_view(name).size();
    // One byte is kept for a NUL and `reserve` bytes for a suffix: with a reserve of 9, a name
    // gets at most 118 bytes. At most 128 characters are passed to the converter.
    const std::size_t room = kFontNameBytes - 1 - reserve;
    const std::size_t chars = length < 128 ? length : 128;
    const std::size_t written = ToDeviceFontName(out, room, name, chars * sizeof(WCHAR));
    std::memset(out + written, 0, kFontNameBytes - written);
    return written;
}

BOOL SelectDeviceFont(Pdev* pdev, STROBJ* string, FONTOBJ* font, const IFIMETRICS& ifi, const TextMetrics& sizes,
                      FontSelection* s)
{
    *s = FontSelection{};
    s->simItalic = (font->flFontType & FO_SIM_ITALIC) != 0;
    s->simBold = (font->flFontType & FO_SIM_BOLD) != 0;
    s->emboldened = s->simBold;
    const bool newSystem = pdev->osVersion.dwMajorVersion >= 6;
    // Bit 0x4 of fsType always makes kind 4 instead of 2; before major version 6, bit 0x8 does
    // too.
    const USHORT restricted = newSystem ? 0x4 : (0x4 | 0x8);
    s->kind = (ifi.fsType & restricted) ? 4 : 2;
    s->vertical = (string->flAccel & SO_VERTICAL) != 0;
    s->weight = ifi.usWinWeight;
    s->angle = Escapement(sizes.xform);
    // A mirrored transform always draws through the kind-4 path.
    if (Mirrored(sizes.xform)) s->kind = 4;
    s->emX = static_cast<WORD>(sizes.emX);
    s->emY = static_cast<WORD>(sizes.emY);
    const FLOATOBJ_XFORM& t = sizes.xform;
    // Each component is rounded to whole pixels before the hypotenuse, whereas PixelLength rounds
    // after it.
    s->avgWidth = static_cast<WORD>(IntegerHypot((Truncate(t.eM11 * 10.0 * ifi.fwdAveCharWidth) + 5) / 10,
                                                 (Truncate(t.eM12 * 10.0 * ifi.fwdAveCharWidth) + 5) / 10));
    s->internalLeading = static_cast<WORD>(sizes.internalLeading);

    // Room for "_" and eight hexadecimal digits of the private-character rule.
    constexpr std::size_t kSuffix = 9;
    const WCHAR* names[2] = {NameOf(ifi, ifi.dpwszFamilyName), NameOf(ifi, ifi.dpwszFaceName)};
    char* fields[2] = {s->familyName, s->faceName};
    bool eudc = false;
    // The family and face names are each checked. A name reading EUDC forces kind 4 when
    // frontFunction is set, and otherwise turns kind 4 back into 2. The later checks can still set
    // kind 4 again.
    for (int i = 0; i < 2; ++i) {
        ConvertFontName(fields[i], names[i], kSuffix);
        if (Equals(fields[i], "EUDC")) {
            eudc = true;
            if (pdev->frontFunction)
                s->kind = 4;
            else if (s->kind == 4)
                s->kind = 2;
        }
        if (HasFullwidthDfg(fields[i])) s->kind = 4;
        if (pdev->frontFunction && ContainsGaiji(names[i])) s->kind = 4;
    }
    // Glyph-index text is always kind 4 and class 3, and the class is part of the font cache key.
    const bool glyphIndices = (string->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
    if (glyphIndices) s->kind = 4;
    s->fontClass = glyphIndices ? kFontClassGlyphIndices : 2;
    s->charSet = ifi.jWinCharSet;
    s->pitchAndFamily = ifi.jWinPitchAndFamily;
    s->defaultChar = ifi.wcDefaultChar;
    s->fontId = static_cast<LONG>(font->iUniq);

    // Private characters or an EUDC name mark the selection only when frontFunction is set.
    bool privateMark = false;
    if (pdev->frontFunction) {
        if (HasPrivateUseCharacter(string)) {
            s->kind = 4;
            privateMark = true;
        }
        if (eudc) privateMark = true;
    }
    // A face the printer does not have prints in the device font the
    // substitution table gives it: the selection names that font, so what
    // prints is what the font substitution page shows, whether or not the
    // job's table lists the face. A face of the printer's own device fonts
    // goes out under its own name.
    if (s->kind == 2 && !eudc && !privateMark && !IsDeviceFontName(pdev, names[0], names[1])) {
        if (const WCHAR* device = SubstituteDeviceFont(pdev->context, names[0], names[1])) {
            ConvertFontName(s->familyName, device, kSuffix);
            ConvertFontName(s->faceName, device, kSuffix);
        }
    }
    auto& cache = pdev->states.font;
    // A marked kind-4 selection gets the font id suffix on both names and always sends its record.
    // Invalidating the cache makes the next ordinary selection send its own record too.
    if (privateMark && s->kind == 4) {
        AppendFontId(s->familyName, font->iUniq);
        AppendFontId(s->faceName, font->iUniq);
        cache.valid = false;
        return EmitFontSelectRecord(pdev->stream, *s) != nullptr;
    }
    // The cache compares only the font id and class; size, angle and names are not checked.
    if (cache.valid && cache.fontId == s->fontId && cache.fontClass == s->fontClass) return TRUE;
    cache.valid = true;
    cache.fontId = s->fontId;
    cache.fontClass = s->fontClass;
    return EmitFontSelectRecord(pdev->stream, *s) != nullptr;
}

namespace {

// Character by character, each moved back by the ascender along the
// escapement, in a box of the em sizes.
BOOL DrawDeviceChars(Pdev* pdev, STROBJ* string, const GlyphPositions& glyphs, const TextMetrics& sizes,
                     const FontSelection& s)
{
    // Each character's box starts at its baseline point moved back by the ascender along the
    // rotation. At angle 0 the sine is 0 and the cosine is 16,384, so x stays and y drops by the
    // ascender.
    const LONG sine = SinQ14(s.angle), cosine = CosQ14(s.angle);
    for (ULONG i = 0; i < glyphs.count; ++i) {
        const POINTL& p = glyphs.positions[i].ptl;
        const LONG x = p.x - static_cast<LONG>((std::int64_t(sizes.ascender) * sine) >> 14);
        const LONG y = p.y - static_cast<LONG>((std::int64_t(sizes.ascender) * cosine) >> 14);
        const RECTL box{x, y, x + sizes.emX, y + sizes.emY};
        // The original character when the string has one, otherwise the low 16 bits of the glyph
        // handle.
        const WORD code = string->pwszOrg ? string->pwszOrg[i] : static_cast<WORD>(glyphs.positions[i].hg);
        if (!EmitDeviceCharRecord(pdev->stream, box, x, y, code)) return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL DrawDeviceText(Pdev* pdev, STROBJ* string, const TextMetrics& sizes, const FontSelection& s)
{
    if (string->cGlyphs == 0) return TRUE;
    const WCHAR* chars = string->pwszOrg;
    // Device text needs the original characters; without them the call fails.
    if (!chars) return FALSE;
    const RECTL& box = string->rclBkGround;
    // A string record counts its characters in 16 bits: a longer string goes
    // character by character.
    const bool fitsOneRecord = string->cGlyphs <= kMaxStringChars;
    // Default placement with a fixed increment sends one advance for every character, negative
    // when SO_REVERSED is set and placed at the background box's top-left. An increment above
    // 32767 falls through to the position-based path.
    if (fitsOneRecord && (string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && string->ulCharInc) {
        const LONG inc = static_cast<LONG>(string->ulCharInc);
        const SHORT advance = ClampShort((string->flAccel & SO_REVERSED) ? -inc : inc);
        if (string->ulCharInc <= 32767)
            return EmitDeviceStringRecord(pdev->stream, box, box.left, box.top, &advance, 1, chars, string->cGlyphs) !=
                   nullptr;
    }
    GlyphPositions glyphs;
    if (!CollectGlyphPositions(pdev, string, &glyphs)) return FALSE;
    BOOL result = FALSE;
    const bool horizontal = (string->flAccel & SO_HORIZONTAL) != 0;
    const bool vertical = (string->flAccel & SO_VERTICAL) != 0;
    // Per-character advances fit one record only at angle 0, on a horizontal or vertical run, when
    // every position was collected.
    bool oneRecord = fitsOneRecord && s.angle == 0 && (horizontal || vertical) && glyphs.count == string->cGlyphs;
    SHORT* advances = nullptr;
    if (oneRecord) {
        advances = static_cast<SHORT*>(PdevPoolAlloc(pdev->pool, sizeof(SHORT) * glyphs.count));
        if (!advances) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            ReleaseGlyphPositions(pdev, &glyphs);
            return FALSE;
        }
        for (ULONG i = 0; oneRecord && i < glyphs.count; ++i) {
            // The last character has no next position, so its advance is 0.
            if (i + 1 == glyphs.count) {
                advances[i] = 0;
                break;
            }
            const POINTL& a = glyphs.positions[i].ptl;
            const POINTL& b = glyphs.positions[i + 1].ptl;
            // Positions at x 100, 130 and 165 on one y give the advances 30, 35 and 0. A change of
            // line, or a step outside ±32767, falls back to one record per character.
            const std::int64_t step = horizontal ? std::int64_t(b.x) - a.x : std::int64_t(b.y) - a.y;
            const bool sameLine = horizontal ? a.y == b.y : a.x == b.x;
            // The record keeps each advance in 16 signed bits.
            if (!sameLine || step > 32767 || step < -32767)
                oneRecord = false;
            else
                advances[i] = static_cast<SHORT>(step);
        }
    }
    if (oneRecord) {
        const POINTL& first = glyphs.positions[0].ptl;
        // The record's y is the top of the first character: its baseline minus the ascender.
        result = EmitDeviceStringRecord(pdev->stream, box, first.x, first.y - sizes.ascender, advances, glyphs.count,
                                        chars, glyphs.count) != nullptr;
    } else {
        result = DrawDeviceChars(pdev, string, glyphs, sizes, s);
    }
    if (advances) PdevPoolFree(pdev->pool, advances);
    ReleaseGlyphPositions(pdev, &glyphs);
    return result;
}

BOOL DrawOutlineGlyphs(Pdev* pdev, STROBJ* string, FONTOBJ* font)
{
    GlyphPositions glyphs;
    if (!CollectGlyphPositions(pdev, string, &glyphs)) return FALSE;
    // With a fixed increment, each glyph's position is the first glyph's position plus i ×
    // ulCharInc along x, or along y when the run is not horizontal.
    const bool placed = (string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && string->ulCharInc;
    const bool horizontal = (string->flAccel & SO_HORIZONTAL) != 0;
    BOOL result = TRUE;
    for (ULONG i = 0; i < glyphs.count && result; ++i) {
        GLYPHPOS& g = glyphs.positions[i];
        GLYPHDATA* data = nullptr;
        HGLYPH hg = g.hg;
        // Every glyph needs its path; a glyph without one fails the whole string.
        if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || !data ||
            !data->gdf.ppo) {
            result = FALSE;
            break;
        }
        PATHOBJ* path = data->gdf.ppo;
        RECTFX bounds{};
        PATHOBJ_vGetBounds(path, &bounds);
        POINTL at = g.ptl;
        if (placed) {
            const LONG step = static_cast<LONG>(i * string->ulCharInc);
            at = glyphs.positions[0].ptl;
            if (horizontal)
                at.x += step;
            else
                at.y += step;
        }
        // Bounds are 28.4 fixed point. Left and top round down and right and bottom round up, so
        // an xLeft of -24 (-1.5) gives -2 and an xRight of 40 (2.5) gives 3.
        const LONG x = at.x + (bounds.xLeft >> 4), y = at.y + (bounds.yTop >> 4);
        const RECTL box{x, y, at.x + ((bounds.xRight + 15) >> 4), at.y + ((bounds.yBottom + 15) >> 4)};
        BOOL closed = FALSE;
        std::uint32_t size = 0;
        // The path is encoded relative to the bounds' top-left, so the body begins at the record's
        // x and y. It is freed after each record.
        BYTE* body = EncodePathBodyInPool(pdev->pool, path, &closed, -bounds.xLeft, -bounds.yTop, &size);
        if (!body) {
            result = FALSE;
            break;
        }
        const WORD code = string->pwszOrg ? string->pwszOrg[i] : static_cast<WORD>(g.hg);
        result = EmitOutlineCharRecord(pdev->stream, box, x, y, code, body, size) != nullptr;
        PdevPoolFree(pdev->pool, body);
    }
    ReleaseGlyphPositions(pdev, &glyphs);
    return result;
}

BOOL DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix)
{
    Pdev* pdev = surface ? PdevFromSurface(surface) : nullptr;
    const IFIMETRICS* ifi = font ? FONTOBJ_pifi(font) : nullptr;
    if (!surface || !string || !font || !IsValidPdev(pdev) || !ifi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With hiddenFunc18 set, text succeeds without drawing anything.
    if (pdev->hiddenFunc18) return TRUE;
    // Once the output-failed flag is latched, every text call fails without writing.
    if (pdev->flags & kPdevOutputFailed) return FALSE;
    if (pdev->rasterMode != 0) {
        POINTL zero{0, 0};
        // Raster mode lets the engine draw into the band, with (0,0) standing in for a null brush
        // origin.
        return EngTextOut(surface, string, font, clip, extra, opaque, foreground, opaqueBrush,
                          brushOrigin ? brushOrigin : &zero, mix);
    }
    if (SelectClip(pdev, clip) < 0) return FALSE;
    // The opaque box is drawn first in the opaque brush's colour, so the text lands on top of it;
    // an empty box is skipped.
    if (opaqueBrush && opaque && !IsEmpty(*opaque)) {
        if (!SelectTextColor(pdev, surface, opaqueBrush, brushOrigin, mix) ||
            !EmitRectangleRecord(pdev->stream, *opaque))
            return FALSE;
    }
    // The foreground colour is selected last, so it is the current colour for the text records.
    if (!SelectTextColor(pdev, surface, foreground, brushOrigin, mix)) return FALSE;
    TextMetrics sizes{};
    if (!ComputeTextMetrics(font, *ifi, &sizes)) return FALSE;

    FontSelection selection;
    BOOL drawn = FALSE;
    // Device fonts and outline characters are used when textAsBitmap is 0, printMethod is 5 or
    // apiUseFlag is set; otherwise the downloaded-font path is taken. On either path, kind 2 is
    // drawn as device text.
    if (pdev->textAsBitmap == 0 || pdev->printMethod == 5 || pdev->apiUseFlag) {
        drawn = SelectDeviceFont(pdev, string, font, *ifi, sizes, &selection) &&
                (selection.kind == 2 ? DrawDeviceText(pdev, string, sizes, selection)
                                     : DrawOutlineGlyphs(pdev, string, font));
    } else {
        drawn = SelectDownloadedFont(pdev, string, font, clip, *ifi, sizes, &selection) &&
                (selection.kind == 2 ? DrawDeviceText(pdev, string, sizes, selection)
                                     : DrawDownloadedText(pdev, font, string, sizes, selection));
    }
    if (!drawn) return FALSE;
    // The extra rectangles end at the first empty one, and each is drawn in the foreground colour
    // state.
    for (RECTL* r = extra; r && !IsEmpty(*r); ++r)
        if (!EmitRectangleRecord(pdev->stream, *r)) return FALSE;
    return TRUE;
}

}  // namespace vexl
