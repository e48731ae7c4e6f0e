/*
 * Computes a resolution cap: the print quality a page must be held to when its dot sizes at the
 * current resolution exceed the printer's limits, where 0 means no cap. ComputeResolutionCap first
 * writes any locked resolution into the resolution item. It then recomputes the quality,
 * resolution and paper dot items through the paper sync routines and asks FitsAtResolution whether
 * those dot sizes pass. Last, it reconciles the result with the lock according to the mode that
 * the two public wrappers choose. The resolution item keeps the locked value afterwards, and the
 * dot-size items keep their recomputed values.
 */
#include "common/model/resolution.h"

#include "common/core/admin_locks.h"
#include "common/core/appservices.h"
#include "common/core/devmode_public.h"
#include "common/core/items.h"
#include "common/core/osinfo.h"
#include "common/core/paper_sync.h"
#include "common/core/store.h"

namespace vexl {

namespace {

// Reads both items as unsigned values. The inclusive flag chooses between <= and <: with limit
// 100, a width of exactly 100 passes only when inclusive is true.
bool BothWithin(DriverContext* context, std::uint16_t widthItem, std::uint16_t lengthItem, std::uint32_t limit,
                bool inclusive)
{
    const std::uint32_t width = GetItemValue(context, widthItem);
    const std::uint32_t length = GetItemValue(context, lengthItem);
    return inclusive ? width <= limit && length <= limit : width < limit && length < limit;
}

// Reinterprets the item's 32 bits as signed and widens the result to 64 bits, so that later
// multiplication by a scale cannot wrap.
std::int64_t SignedItem32(DriverContext* context, std::uint16_t item)
{
    return static_cast<std::int32_t>(GetItemValue(context, item));
}

// Only the low 16 bits count, read as signed: 0xFFFF becomes -1.
std::int64_t SignedItem16(DriverContext* context, std::uint16_t item)
{
    return static_cast<std::int16_t>(GetItemValue(context, item));
}

// For the cap: the resolution items follow the one that was set, and
// the dot sizes of the source and output paper are computed anew.
void RecomputeDotSizes(DriverContext* context, std::uint16_t destination)
{
    // On the destination path print quality follows the resolution item. Otherwise the resolution
    // items follow print quality.
    if (destination != 0) {
        SyncPrintQualityFromResolution(nullptr, context);
    } else {
        SyncResolutionFromPrintQuality(nullptr, context);
    }
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(GetStoreBytes(context));
    const std::uint32_t bothSides = DM_PAPERLENGTH | DM_PAPERWIDTH;
    // On the source path, a devmode that marks both paper length and width set gives the source
    // paper from its public size. In every other case the source paper comes from the dmPaperSize
    // item.
    if (destination == 0 && devmode && (GetDevmodeFields(devmode) & bothSides) == bothSides) {
        SetSourcePaperFromPublicSize(nullptr, context);
    } else {
        SetSourcePaper(static_cast<std::uint16_t>(GetItemValue(context, dmPaperSize)), dmPaperSize, context, nullptr);
    }
    SetOutputPaper(static_cast<std::uint16_t>(GetItemValue(context, rdmOutPaperSize)), rdmOutPaperSize, context,
                   nullptr);
}

// For the cap: whether the page fits the printer at the current resolution.
bool FitsAtResolution(DriverContext* context)
{
    // At or below the capped resolution there is nothing to cap, so the page counts as fitting.
    if (GetItemValue(context, dmPrintQuality) <= kCappedResolution) return true;
    const std::uint32_t loadShare = GetItemValue(context, rdmLoadShare);
    // A load share above 2 uses the strict destination limit together with the scaled source size.
    // The three branches that follow use the large limits instead.
    if (loadShare > 2) return IsDstPageWithinDotLimit(context) && IsScaledSrcPageWithinDotLimit(context);
    if (IsWin9x()) {
        return BothWithin(context, rdmSrcPaperWidthDot, rdmSrcPaperLengthDot, kPageDotLimit, false) &&
               IsDstPageWithinLargeDotLimit(context);
    }
    // When the output paper is the source paper, the source dots are tested; otherwise the
    // destination dots are tested.
    if (IsOutputSameAsSource(GetItemValue(context, rdmOutPaperSize))) return IsSrcPageWithinLargeDotLimit(context);
    return IsDstPageWithinLargeDotLimit(context);
}

}  // namespace

// ---- the resolution table --------------------------------------------------------------------


// ---- the resolution cap ------------------------------------------------------------------------

std::uint16_t ComputeResolutionCap(DriverContext* context, std::uint16_t destination, std::uint16_t mode)
{
    // A null context yields 0, which means no cap.
    if (context == nullptr) return 0;
    // The destination flag picks which item carries the resolution. The same item receives the
    // locked value below.
    const std::uint16_t resolutionItem = destination != 0 ? rdmDstResolutionW : dmPrintQuality;

    // The locked resolution takes the place of the setting. A locked code
    // without a row of the table counts as no lock.
    bool locked = false;
    std::uint32_t lockedDpi = 0;
    std::uint32_t oldValue = 0;
    if (IsFeatureClassOn(context, kFeatureAdminLocks, 0) && IsResolutionLocked(context)) {
        const auto code = static_cast<std::uint16_t>(GetItemValue(context, rdmLockDstResolutionBoth));
        if (const ResolutionEntry* row = FindResolutionEntry(code)) {
            locked = true;
            lockedDpi = row->xDpi;
            oldValue = GetItemValue(context, resolutionItem);
            SetItemValue(context, resolutionItem, lockedDpi);
        }
    }

    // The dot sizes at that resolution, and the cap when the page does not fit.
    RecomputeDotSizes(context, destination);
    // A page that fits gives cap 0. A page that does not fit gives kCappedResolution.
    std::uint32_t cap = FitsAtResolution(context) ? 0 : kCappedResolution;

    // The lock decides against the old value.
    if (locked) {
        // Worked cases: when the page fits, the cap is 0, and in judge mode an old value of 0
        // keeps it at 0. When the page does not fit with cap C, an old setting at or below C
        // clears the cap in judge mode, but in size mode only an old setting exactly equal to C
        // clears it. Otherwise a locked dpi below C becomes the cap.
        if ((mode == kCapForJudge && oldValue <= cap) || (mode == kCapForSize && oldValue == cap)) {
            cap = 0;
        } else if (lockedDpi < cap) {
            cap = lockedDpi;
        }
    }
    // Narrowed to 16 bits for the callers.
    return static_cast<std::uint16_t>(cap);
}

std::uint16_t GetResolutionCapForSize(DriverContext* context, std::uint16_t destination)
{
    return ComputeResolutionCap(context, destination, kCapForSize);
}

std::uint16_t GetDestinationResolutionCap(DriverContext* context, std::uint16_t destination)
{
    return ComputeResolutionCap(context, destination, kCapForJudge);
}

// Strict test: both destination sides must be below kPageDotLimit.
BOOL IsDstPageWithinDotLimit(DriverContext* context)
{
    return BothWithin(context, rdmDstPaperWidthDot, rdmDstPaperLengthDot, kPageDotLimit, false);
}

// Inclusive test: sides equal to kLargePageDotLimit still pass.
BOOL IsDstPageWithinLargeDotLimit(DriverContext* context)
{
    return BothWithin(context, rdmDstPaperWidthDot, rdmDstPaperLengthDot, kLargePageDotLimit, true);
}

BOOL IsSrcPageWithinLargeDotLimit(DriverContext* context)
{
    return BothWithin(context, rdmSrcPaperWidthDot, rdmSrcPaperLengthDot, kLargePageDotLimit, true);
}

BOOL IsScaledSrcPageWithinDotLimit(DriverContext* context)
{
    // 64-bit products: a large page at a large scale must not wrap around
    // into a small one.
    std::int64_t width = SignedItem32(context, rdmSrcPaperWidthDot);
    std::int64_t length = SignedItem32(context, rdmSrcPaperLengthDot);
    const std::uint32_t scaleType = GetItemValue(context, rdmScaleType);
    // A selected scale applies unless the scale type is 2. Type 1 uses the horizontal percentage
    // for both sides, so a width of 5000 dots at 200 becomes 10000.
    if (GetItemValue(context, rdmFuncSelectScale) != 0 && scaleType != 2) {
        const std::int64_t horizontal = SignedItem16(context, rdmScaleH);
        const std::int64_t vertical = scaleType == 1 ? horizontal : SignedItem16(context, rdmScaleV);
        length = length * vertical / 100;
        width = width * horizontal / 100;
    } else if (GetItemValue(context, rdmFuncSelectNup) != 0 && GetItemValue(context, rdmNUPPOSTKind) == 9) {
        const std::uint32_t kind = GetItemValue(context, rdmNUPType) & 0xFFFF;
        // Kind 0x8001 doubles only the shorter side. A larger kind multiplies both sides by kind
        // minus 0x8000, so 0x8003 triples them.
        if (kind == 0x8001) {
            (width < length ? width : length) *= 2;
        } else if (kind > 0x8001) {
            width *= kind - 0x8000;
            length *= kind - 0x8000;
        }
    }
    // Both sides are compared inclusively, and a negative side passes.
    return width <= kScaledPageDotLimit && length <= kScaledPageDotLimit;
}

}  // namespace vexl
