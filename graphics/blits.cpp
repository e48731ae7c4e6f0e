// The blit hooks: rectangles filled with a brush, images copied, stretched
// and blitted, and colour dithering.
#include "graphics/drawing.h"
#include "graphics/hooks.h"
#include "graphics/image_records.h"
#include "graphics/pdev.h"
#include "graphics/records.h"
#include "platform/engine.h"

namespace vexl {
namespace {

// The foreground codes select source copy or source AND destination; a background code of 0xAA
// leaves the destination as it is, which these hooks read as a transparent background.
constexpr BYTE kRopSourceCopy = 0xCC;
constexpr BYTE kRopSourceAnd = 0x88;
constexpr BYTE kBackgroundRopNop = 0xAA;

// The low byte of the ROP4 is the foreground ROP3, the next byte the background ROP3: for 0xAACC
// the foreground is 0xCC and the background 0xAA.
BYTE ForegroundRop(ROP4 rop4)
{
    return static_cast<BYTE>(rop4 & 0xFF);
}
BYTE BackgroundRop(ROP4 rop4)
{
    return static_cast<BYTE>((rop4 >> 8) & 0xFF);
}

// Only a background that leaves the destination untouched is transparent; every other background
// code draws opaque.
BYTE BlitBackgroundMode(ROP4 rop4)
{
    return BackgroundRop(rop4) == kBackgroundRopNop ? kBackgroundTransparent : kBackgroundOpaque;
}

// A null surface is not a plain bitmap, and neither is a device surface: only STYPE_BITMAP passes.
bool IsPlainBitmap(const SURFOBJ* surface)
{
    return surface && surface->iType == STYPE_BITMAP;
}

// Both fields must equal 1; any other combination is not halftoned colour.
bool HalftonesColor(const Pdev* pdev)
{
    return pdev->colorProcess == 1 && pdev->color == 1;
}

// The pattern and colours of a call with a source: the brush's colours, or
// white for both without a brush.
bool SelectSourceCallColors(Pdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4,
                            ColorState* color)
{
    // The colours are set to white before the brush is looked at, so a call without a brush keeps
    // white for both.
    color->foreground = kWhite;
    color->background = kWhite;
    if (brush) {
        RealizedBrush* realized = SelectBrush(pdev, surface, brush, brushOrigin);
        // A brush that cannot be realised, or a pattern record that cannot be selected, fails the
        // whole call.
        if (!realized || !SelectPattern(pdev->stream, pdev->states, realized)) return false;
        color->foreground = realized->color1;
        color->background = realized->color2;
        // Without a brush hostMatched keeps the caller's value; the callers pass a
        // zero-initialised state.
        color->hostMatched = realized->hostMatched;
    }
    color->penColor = FALSE;
    color->kind = kColorKindBlit;
    color->backgroundMode = BlitBackgroundMode(rop4);
    return true;
}

// Any pixel of a 32-bit source whose fourth byte is not opaque.
bool HasTranslucentPixel(const SURFOBJ* source)
{
    // Only 32-bit sources are scanned, so every other format keeps the plain source copy in
    // DrvCopyBits.
    if (!source || source->iBitmapFormat != BMF_32BPP || !source->pvScan0) return false;
    const auto* row = static_cast<const BYTE*>(source->pvScan0);
    // pvScan0 is the first scan line and lDelta may be negative, so the walk covers top-down and
    // bottom-up bitmaps alike.
    for (LONG y = 0; y < source->sizlBitmap.cy; ++y, row += source->lDelta) {
        for (LONG x = 0; x < source->sizlBitmap.cx; ++x) {
            // The first pixel whose fourth byte is not 0xFF ends the scan; a bitmap with no rows
            // or columns reports none.
            if (row[4 * x + 3] != 0xFF) return true;
        }
    }
    return false;
}

// The colour adjustment of a halftoned stretch when the caller gave none.
COLORADJUSTMENT DefaultColorAdjustment()
{
    COLORADJUSTMENT adjustment{};
    adjustment.caSize = sizeof(COLORADJUSTMENT);
    // On the COLORADJUSTMENT scale 10000 is a gamma of 1.0; the fields not set here stay zero.
    adjustment.caRedGamma = 10000;
    adjustment.caGreenGamma = 10000;
    adjustment.caBlueGamma = 10000;
    adjustment.caReferenceWhite = 10000;
    return adjustment;
}

}  // namespace

BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
               POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4)
{
    Pdev* pdev = ValidPdevOfSurface(target);
    if (!pdev) return FALSE;
    // In raster mode the engine draws into the band bitmap, which DrvNextBand later sends as an
    // image.
    if (pdev->rasterMode) {
        // A pattern or hatch copied into the band is the device's own 32 x
        // 32 pattern, as a vector page prints it; the engine draws the rest.
        if (rop4 == 0xF0F0 && targetRect && FillBandWithPattern(pdev, target, clip, *targetRect, brush)) return TRUE;
        return EngBitBlt(target, source, mask, clip, xlate, targetRect, sourcePoint, maskPoint, brush, brushOrigin,
                         rop4);
    }
    BOOL answer = FALSE;
    // When DrawsVectorCall declines the call, the hook returns answer, FALSE unless
    // DrawsVectorCall sets it.
    if (!DrawsVectorCall(pdev, &answer)) return answer;
    const BYTE f = ForegroundRop(rop4);

    // A source with a foreground other than 0x00 or 0xFF is drawn as an image; an all-zero or
    // all-ones foreground needs no source and takes the rectangle path.
    if (source && f != 0x00 && f != 0xFF) {
        ColorState color{};
        if (!SelectSourceCallColors(pdev, target, brush, brushOrigin, rop4, &color)) return FALSE;
        if (!SelectBackgroundMode(pdev->stream, pdev->states, color.backgroundMode)) return FALSE;
        if (!SelectRop(pdev->stream, pdev->states, f)) return FALSE;
        // Red and blue are swapped on the colour state just before it is selected, as for every
        // colour selected in this file.
        SwapColorStateRedBlue(&color);
        if (!SelectColor(pdev->stream, pdev->states, &color)) return FALSE;
        if (SelectClip(pdev, clip) < 0) return FALSE;
        if (!targetRect) return FALSE;
        // The image record takes the whole ROP4 together with the mask and its point.
        return EmitBltImage(*pdev, xlate, source, *targetRect, sourcePoint, mask, maskPoint, rop4);
    }

    if (!targetRect) return FALSE;
    RealizedBrush* realized = nullptr;
    // A constant foreground reuses the device's own solid brush, overwritten on each such call:
    // 0x00 gives colour 1 as 0, 0xFF gives white, and colour 2 is always white.
    if (f == 0x00 || f == 0xFF) {
        realized = &pdev->solidBrush;
        realized->kind = 0;
        realized->originX = 0;
        realized->originY = 0;
        realized->color1 = f == 0x00 ? 0 : kWhite;
        realized->color2 = kWhite;
        realized->hostMatched = 0;
    } else {
        realized = SelectBrush(pdev, target, brush, brushOrigin);
    }
    if (!realized || !SelectPattern(pdev->stream, pdev->states, realized)) return FALSE;
    const BYTE rop2 = Rop3ToRop2(f);
    // The mix holds the foreground ROP2 in its low byte and the background ROP2 in the next one.
    const MIX mix = rop2 | (MIX{Rop3ToRop2(BackgroundRop(rop4))} << 8);
    ColorState color{};
    // ColorStateFromMix supplies the background mode and the other fields; the colours, kind and
    // host flag are then replaced by the brush's.
    ColorStateFromMix(pdev, mix, &color, FALSE);
    color.foreground = realized->color1;
    color.background = realized->color2;
    color.kind = kColorKindFill;
    color.hostMatched = realized->hostMatched;
    SwapColorStateRedBlue(&color);
    if (!SelectColor(pdev->stream, pdev->states, &color)) return FALSE;
    if (!SelectBackgroundMode(pdev->stream, pdev->states, color.backgroundMode)) return FALSE;
    // The ROP selected is the ROP3 rebuilt from the reduced ROP2, not the caller's foreground
    // byte.
    if (!SelectRop(pdev->stream, pdev->states, Rop2ToRop3(rop2))) return FALSE;
    if (SelectClip(pdev, clip) < 0) return FALSE;
    return EmitRectangleRecord(pdev->stream, *targetRect) ? TRUE : FALSE;
}

BOOL DrvCopyBits(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destRect, POINTL* sourcePoint)
{
    Pdev* pdev = ValidPdevOfSurface(dest);
    if (!pdev) return FALSE;
    BOOL answer = FALSE;
    if (!DrawsVectorCall(pdev, &answer)) return answer;
    // A source the engine cannot read as a bitmap (the device surface
    // itself) leaves the destination white.
    if (!IsPlainBitmap(source)) return destRect ? EngEraseSurface(dest, destRect, 0xFFFFFFFF) : FALSE;
    // Past this point only a device destination is drawn; a bitmap destination fails.
    if (dest->iType != STYPE_DEVICE) return FALSE;
    // A translucent source is ANDed onto the page instead of copied; the alpha values themselves
    // are not sent.
    const BYTE rop = HasTranslucentPixel(source) ? kRopSourceAnd : kRopSourceCopy;
    if (!SelectRop(pdev->stream, pdev->states, rop)) return FALSE;
    if (SelectClip(pdev, clip) < 0) return FALSE;
    if (!destRect) return FALSE;
    return EmitCopiedImage(*pdev, xlate, source, sourcePoint, *destRect);
}

BOOL DrvStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* destRect, RECTL* sourceRect,
                   POINTL* maskPoint, ULONG mode)
{
    Pdev* pdev = ValidPdevOfSurface(dest);
    if (!pdev) return FALSE;
    if (pdev->rasterMode) {
        // Halftoned colour forces HALFTONE whatever mode the caller asked for; otherwise the
        // caller's mode stands.
        const ULONG rasterMode = HalftonesColor(pdev) ? HALFTONE : mode;
        return EngStretchBlt(dest, source, mask, clip, xlate, adjustment, halftoneOrigin, destRect, sourceRect,
                             maskPoint, rasterMode);
    }
    BOOL answer = FALSE;
    if (!DrawsVectorCall(pdev, &answer)) return answer;
    // Unlike DrvCopyBits, a source that is not a plain bitmap fails here instead of erasing the
    // destination.
    if (!IsPlainBitmap(source)) return FALSE;
    if (pdev->hiddenFunc30 && HalftonesColor(pdev)) {
        // The engine breaks a halftoned stretch down into calls the driver draws.
        COLORADJUSTMENT fallback = DefaultColorAdjustment();
        // The fallback lives on the stack only for the length of this call, which is all the
        // engine needs.
        return EngStretchBlt(dest, source, mask, clip, xlate, adjustment ? adjustment : &fallback, halftoneOrigin,
                             destRect, sourceRect, maskPoint, HALFTONE);
    }
    if (SelectClip(pdev, clip) < 0) return FALSE;
    // The stretch is always a source copy; the caller's mode plays no part in the vector path.
    if (!SelectRop(pdev->stream, pdev->states, kRopSourceCopy)) return FALSE;
    if (!destRect || !sourceRect) return FALSE;
    return EmitStretchedImage(*pdev, xlate, source, halftoneOrigin, nullptr, *destRect, *sourceRect);
}

BOOL DrvStretchBltROP(SURFOBJ* dest, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT*,
                      POINTL* halftoneOrigin, RECTL* destRect, RECTL* sourceRect, POINTL*, ULONG, BRUSHOBJ* brush,
                      ROP4 rop4)
{
    Pdev* pdev = ValidPdevOfSurface(dest);
    if (!pdev) return FALSE;
    BOOL answer = FALSE;
    if (!DrawsVectorCall(pdev, &answer)) return answer;
    if (!IsPlainBitmap(source)) return FALSE;
    // The background mode is selected before the colours here, from the same ROP4 that
    // SelectSourceCallColors reads.
    if (!SelectBackgroundMode(pdev->stream, pdev->states, BlitBackgroundMode(rop4))) return FALSE;
    ColorState color{};
    if (!SelectSourceCallColors(pdev, dest, brush, nullptr, rop4, &color)) return FALSE;
    SwapColorStateRedBlue(&color);
    if (!SelectColor(pdev->stream, pdev->states, &color)) return FALSE;
    // Only the foreground ROP3 is selected; the background byte has already set the background
    // mode.
    if (!SelectRop(pdev->stream, pdev->states, ForegroundRop(rop4))) return FALSE;
    if (SelectClip(pdev, clip) < 0) return FALSE;
    if (!destRect || !sourceRect) return FALSE;
    return EmitStretchedImage(*pdev, xlate, source, halftoneOrigin, nullptr, *destRect, *sourceRect);
}

ULONG DrvDitherColor(DHPDEV dhpdev, ULONG, ULONG, ULONG*)
{
    // Every colour is left to the engine's halftoning.
    return ValidPdev(dhpdev) ? DCR_HALFTONE : DCR_SOLID;
}

}  // namespace vexl
