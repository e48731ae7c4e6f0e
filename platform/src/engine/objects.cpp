// Brushes with their realisation by the driver, colour translations and
// transforms.
#include "engine/engine_objects.h"
#include "platform/engine.h"
#include "platform/kernel.h"

#include <cmath>

namespace vexl::engine {

// ---- Brushes --------------------------------------------------------------------------------

struct Brush::Record : BrushRecord {};

// The Brush owns its record, and get() hands a driver that record itself as its BRUSHOBJ. The
// services below cast a BRUSHOBJ back to BrushRecord to reach the realisation fields, so only
// pointers from get() may be passed to them.
Brush::Brush(std::unique_ptr<Record> record) : record_(std::move(record)) {}
Brush::~Brush() = default;
Brush::Brush(Brush&&) noexcept = default;
Brush& Brush::operator=(Brush&&) noexcept = default;

// A solid brush has no target, so BRUSHOBJ_pvGetRbrush returns null for it, and a driver reads its
// colour through BRUSHOBJ_ulGetBrushColor.
Brush Brush::Solid(ULONG deviceColor, FLONG colorType)
{
    auto record = std::make_unique<Record>();
    record->iSolidColor = deviceColor;
    record->flColorType = colorType;
    return Brush(std::move(record));
}

Brush Brush::Pattern(SURFOBJ* target, SURFOBJ* pattern, XLATEOBJ* xlate, FLONG colorType)
{
    auto record = std::make_unique<Record>();
    // 0xFFFFFFFF in iSolidColor is the mark BRUSHOBJ_pvGetRbrush checks before it will ask the
    // driver to realise the brush. Any other value there makes it return null.
    record->iSolidColor = 0xFFFFFFFF;
    record->flColorType = colorType;
    record->target = target;
    record->pattern = pattern;
    record->xlate = xlate;
    record->hatch = HS_DDI_MAX;
    return Brush(std::move(record));
}

Brush Brush::Hatch(SURFOBJ* target, ULONG iHatch, XLATEOBJ* xlate, FLONG colorType)
{
    auto record = std::make_unique<Record>();
    // The hatch brush has no pattern surface, so at realisation the stored iHatch is passed to the
    // driver rather than HS_DDI_MAX.
    record->iSolidColor = 0xFFFFFFFF;
    record->flColorType = colorType;
    record->target = target;
    record->xlate = xlate;
    record->hatch = iHatch;
    return Brush(std::move(record));
}

BRUSHOBJ* Brush::get()
{
    return record_.get();
}
// Counts the calls BRUSHOBJ_pvGetRbrush makes to the driver's DrvRealizeBrush. A call answered
// from the cached realisation is not counted, but each retry after a failed realisation is.
int Brush::RealizeCalls() const
{
    return record_->realizeCalls;
}

// ---- Colour translations ----------------------------------------------------------------------

struct Xlate::Record : XlateRecord {};

Xlate::Xlate(std::unique_ptr<Record> record) : record_(std::move(record)) {}
Xlate::~Xlate() = default;
Xlate::Xlate(Xlate&&) noexcept = default;
Xlate& Xlate::operator=(Xlate&&) noexcept = default;

Xlate Xlate::Identity()
{
    auto record = std::make_unique<Record>();
    // Without XO_TABLE, XLATEOBJ_piVector returns null for this translation.
    record->flXlate = XO_TRIVIAL;
    return Xlate(std::move(record));
}

Xlate Xlate::Table(std::vector<ULONG> table, FLONG extraFlags)
{
    auto record = std::make_unique<Record>();
    record->table = std::move(table);
    record->flXlate = XO_TABLE | extraFlags;
    record->iSrcType = PAL_INDEXED;
    record->iDstType = PAL_BGR;
    record->cEntries = static_cast<ULONG>(record->table.size());
    // pulXlate points into the record's own vector. Moving an Xlate moves only the unique_ptr, so
    // the vector stays put and the pointer stays valid for the Xlate's lifetime. A table of 4
    // entries gives cEntries 4.
    record->pulXlate = record->table.data();
    return Xlate(std::move(record));
}

XLATEOBJ* Xlate::get()
{
    return record_.get();
}

// ---- Transforms ----------------------------------------------------------------------------------

struct Xform::Record : XformRecord {};

Xform::Xform(std::unique_ptr<Record> record) : record_(std::move(record)) {}
Xform::~Xform() = default;
Xform::Xform(Xform&&) noexcept = default;
Xform& Xform::operator=(Xform&&) noexcept = default;

Xform Xform::Identity()
{
    // Whatever the record's defaults for matrix and identity are is what Complexity reports for
    // this transform.
    return Xform(std::make_unique<Record>());
}

Xform Xform::Matrix(const XFORML& matrix)
{
    auto record = std::make_unique<Record>();
    record->matrix = matrix;
    // Exact comparison: a matrix with eM11 of 1.0001 and nothing else changed is not identity, and
    // Complexity then reports GX_SCALE.
    record->identity = matrix.eM11 == 1 && matrix.eM12 == 0 && matrix.eM21 == 0 && matrix.eM22 == 1 &&
                       matrix.eDx == 0 && matrix.eDy == 0;
    return Xform(std::move(record));
}

XFORMOBJ* Xform::get()
{
    return record_.get();
}

}  // namespace vexl::engine

using namespace vexl::engine;

// ---- Brush services ---------------------------------------------------------------------------------

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo)
{
    if (!pbo) return nullptr;
    // A realisation that already succeeded is returned without calling the driver again.
    if (pbo->pvRbrush) return pbo->pvRbrush;
    auto* brush = static_cast<BrushRecord*>(pbo);
    // Solid brushes, and brushes with no target surface, have nothing to realise.
    if (brush->iSolidColor != 0xFFFFFFFF || !brush->target) return nullptr;

    PFN_DrvRealizeBrush realize = nullptr;
    {
        // The lock covers only the hook lookup. It is released before the driver runs because
        // DrvRealizeBrush is expected to call BRUSHOBJ_pvAllocRbrush, which takes the same
        // non-recursive mutex.
        std::lock_guard guard(EngineLock());
        SurfaceRecord* target = FindSurface(brush->target);
        DeviceRecord* device = target ? FindDevice(target->so.hdev) : nullptr;
        if (device) {
            const auto it = device->hooks.find(INDEX_DrvRealizeBrush);
            if (it != device->hooks.end()) realize = HookAs<PFN_DrvRealizeBrush>(it->second);
        }
    }
    if (!realize) return nullptr;
    ++brush->realizeCalls;
    // Cleared so that a buffer left by an earlier failed attempt is not taken as success. The
    // driver must allocate during this call.
    brush->realization.clear();
    // A pattern brush always passes HS_DDI_MAX, whatever its hatch field holds.
    const ULONG hatch = brush->pattern ? HS_DDI_MAX : brush->hatch;
    // If the driver returns FALSE or never allocates, pvRbrush stays null and the next call tries
    // the driver again.
    if (!realize(pbo, brush->target, brush->pattern, nullptr, brush->xlate, hatch) || brush->realization.empty())
        return nullptr;
    // The pointer stays valid until another BRUSHOBJ_pvAllocRbrush on this brush reassigns the
    // vector.
    pbo->pvRbrush = brush->realization.data();
    return pbo->pvRbrush;
}

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj)
{
    // A realisation is a pattern of a few kilobytes; a size beyond any pattern is refused.
    constexpr ULONG kLargestRealization = 64u << 20;
    if (!pbo || cj > kLargestRealization) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::lock_guard guard(EngineLock());
        // ShouldFail changes the shared failure counters, so it runs under the engine lock.
        if (ShouldFail(Service::AllocRbrush)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    auto* brush = static_cast<BrushRecord*>(pbo);
    // The element count is cj divided by eight and rounded up, plus one. cj = 20 gives 3 + 1 = 4,
    // and cj = 0 still gives one element, so the realisation is never empty for
    // BRUSHOBJ_pvGetRbrush. Any earlier realisation is replaced.
    brush->realization.assign((std::size_t(cj) + 7) / 8 + 1, 0);
    return brush->realization.data();
}

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo)
{
    // A null brush reports the same 0xFFFFFFFF value that non-solid brushes hold.
    return pbo ? pbo->iSolidColor : 0xFFFFFFFF;
}

// ---- Colour translation services -------------------------------------------------------------------

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor)
{
    return TranslateColor(pxlo, iColor);
}

ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo)
{
    // Only table translations expose a vector; an identity translation yields null.
    return pxlo && (pxlo->flXlate & XO_TABLE) ? pxlo->pulXlate : nullptr;
}

ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal)
{
    // Only requests for the destination palette are answered; any other iPal gives 0.
    if (!pxlo || iPal != XO_DESTPALETTE || !pxlo->pulXlate) return 0;
    // With no buffer, the call reports how many entries a full copy needs.
    if (!pPal) return pxlo->cEntries;
    // Copies the smaller count: cPal 16 against 4 entries copies 4.
    const ULONG count = cPal < pxlo->cEntries ? cPal : pxlo->cEntries;
    for (ULONG i = 0; i < count; ++i) pPal[i] = pxlo->pulXlate[i];
    return count;
}

// ---- Transform services ------------------------------------------------------------------------------

namespace {

// The checks run in order. The identity flag wins first, then any off-diagonal term gives
// GX_GENERAL, then a unit diagonal (translation only) gives GX_OFFSET, and anything else is
// GX_SCALE. For example, eM11 = eM22 = 2 gives GX_SCALE, while eM11 = eM22 = 1 with eDx = 5 gives
// GX_OFFSET.
ULONG Complexity(const XformRecord& xform)
{
    const XFORML& m = xform.matrix;
    if (xform.identity) return GX_IDENTITY;
    if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
    if (m.eM11 == 1 && m.eM22 == 1) return GX_OFFSET;
    return GX_SCALE;
}

}  // namespace

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform)
{
    if (!pxo) return DDI_ERROR;
    const auto* xform = static_cast<const XformRecord*>(pxo);
    // pxform is optional; a null pointer asks only for the complexity.
    if (pxform) *pxform = xform->matrix;
    return Complexity(*xform);
}

ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pfxo)
{
    if (!pxo) return DDI_ERROR;
    const auto* xform = static_cast<const XformRecord*>(pxo);
    const XFORML& m = xform->matrix;
    if (pfxo) *pfxo = FLOATOBJ_XFORM{m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy};
    return Complexity(*xform);
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut)
{
    // Modes above XF_INV_FXTOL are rejected along with null pointers.
    if (!pxo || !pvIn || !pvOut || iMode > XF_INV_FXTOL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const XFORML& m = static_cast<const XformRecord*>(pxo)->matrix;
    const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
    const double determinant = double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21;
    // A singular matrix has no inverse. This failure returns FALSE without setting a last error.
    if (inverse && determinant == 0) return FALSE;
    const auto* in = static_cast<const POINTL*>(pvIn);  // POINTL and POINTFIX share a layout
    auto* out = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
        double x = in[i].x, y = in[i].y;
        // Inverse mode with FIX input: the 28.4 fixed-point coordinates are scaled down first, so
        // 48 becomes 3.0.
        if (iMode == XF_INV_FXTOL) {
            x /= 16;
            y /= 16;
        }
        double rx, ry;
        if (inverse) {
            // Subtracts the translation, then applies the inverse of the 2x2 part. With eM11 =
            // eM22 = 2 and eDx = 10, an x of 14 gives (14 − 10) × 2 / 4 = 2.
            const double tx = x - m.eDx, ty = y - m.eDy;
            rx = (tx * m.eM22 - ty * m.eM21) / determinant;
            ry = (ty * m.eM11 - tx * m.eM12) / determinant;
        } else {
            // The point is a row vector multiplied by the matrix, then the translation is added.
            rx = x * m.eM11 + y * m.eM21 + m.eDx;
            ry = x * m.eM12 + y * m.eM22 + m.eDy;
        }
        if (iMode == XF_LTOFX) {
            // XF_LTOFX turns the result into FIX, so 3 becomes 48.
            rx *= 16;
            ry *= 16;
        }
        // lround rounds halves away from zero: 2.5 gives 3 and −2.5 gives −3. With cPoints 0
        // nothing is written and the call still succeeds.
        out[i] = POINTL{static_cast<LONG>(std::lround(rx)), static_cast<LONG>(std::lround(ry))};
    }
    return TRUE;
}
