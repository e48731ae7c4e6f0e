/*
 * Turns custom paper size limits, held in dots at kGeometryDpi, into display units rounded inward
 * so that a shown limit never lies outside the dot range. GetFreeSizeLimits and
 * GetFreeSizeLimitsIn read the model record's free-size bounds for the width and length items.
 * GetControlDisplayLimits serves one page control instead. It first tries the tray limits of the
 * current custom-size page, and falls back to the numeric range of the control's UI entry.
 * GetFreeSizePageTray picks the tray and orientation by page id, and GetFreeSizeControlLimitKind
 * picks length or width by control id. Negative limits are clamped to 0 before conversion.
 */
#include "common/core/free_size_limits.h"

#include "common/core/devmode_services.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/unit_conversions.h"
#include "platform/win32.h"

#include <algorithm>
#include <iterator>

namespace vexl {
namespace {

// Limits in dots as display values rounded inward: the maximum down, the minimum up.
void ToDisplayLimits(std::uint32_t kind, std::uint32_t minDots, std::uint32_t maxDots, std::int32_t* outMin,
                     std::int32_t* outMax)
{
    // Each unit count is converted back to dots to test it. If maxDots were 1000 and DotsToUnits
    // gave 212 tenth-mm worth about 1001 dots, the maximum drops to 211. The maxUnits > 0 guard
    // keeps 0 from wrapping below zero.
    std::uint32_t maxUnits = DotsToUnits(kind, maxDots, kGeometryDpi);
    if (maxUnits > 0 && UnitsToDots(kind, maxUnits, kGeometryDpi) > maxDots) --maxUnits;
    // The same test rounds the minimum upward: a unit count whose dots fall short of minDots is
    // raised by one.
    std::uint32_t minUnits = DotsToUnits(kind, minDots, kGeometryDpi);
    if (UnitsToDots(kind, minUnits, kGeometryDpi) < minDots) ++minUnits;
    if (outMin) *outMin = static_cast<std::int32_t>(minUnits);
    if (outMax) *outMax = static_cast<std::int32_t>(maxUnits);
}

// Controls of the custom-size pages that take the tray's length or width limits.
constexpr std::uint16_t kFreeSizeLengthControls[] = {2220, 2221, 2392, 2393, 2400, 2401,
                                                     2682, 2683, 2684, 2685, 2686, 2687};
// None of the shown ids appears in both lists; an id in both would be read as a length control.
constexpr std::uint16_t kFreeSizeWidthControls[] = {2224, 2225, 2394, 2395, 2398, 2399,
                                                    2689, 2690, 2691, 2692, 2693, 2694};

bool IsListedControl(const std::uint16_t* first, const std::uint16_t* last, std::uint16_t id)
{
    // A linear search, which is enough for twelve entries.
    return std::find(first, last, id) != last;
}

// The tray limits of a custom-size length or width control, in 1,200-dpi
// dots; the tray and orientation come from the page the control is on.
bool GetFreeSizeControlLimits(DriverContext* context, const PageItem* control, std::uint32_t* minDots,
                              std::uint32_t* maxDots)
{
    // Answers false when there is no limit kind, no custom-size page or no tray limit, so that the
    // caller falls back to the UI range.
    if (context == nullptr || control == nullptr) return false;
    const int kind = GetFreeSizeControlLimitKind(control->controlId);
    std::uint32_t tray = 0;
    std::uint32_t orientation = 0;
    if (kind == 0 || !GetFreeSizePageTray(context, &tray, &orientation)) return false;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    const BOOL length = kind == kFreeSizeLengthLimit ? TRUE : FALSE;
    // The length flag selects which of the tray's two limit pairs is returned.
    if (!services::GetTrayPaperLimitsFor(context, tray, orientation, &minimum, &maximum, length)) return false;
    *minDots = static_cast<std::uint32_t>(std::max(minimum, 0));
    *maxDots = static_cast<std::uint32_t>(std::max(maximum, 0));
    return true;
}

// The minimum and maximum of the numeric value record of the control's UI entry.
bool FindControlNumericRange(DriverContext* context, const PageItem* control, std::uint32_t* minDots,
                             std::uint32_t* maxDots)
{
    // A control without an item has no UI entry to look up.
    if (context == nullptr || control == nullptr || control->item == nullptr) return false;
    const UiEntryRef entry = services::LookupUiEntry(control->item->id, context);
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    if (!entry || !services::GetUiNumericRange(entry, context, &minimum, &maximum)) return false;
    *minDots = static_cast<std::uint32_t>(std::max(minimum, 0));
    *maxDots = static_cast<std::uint32_t>(std::max(maximum, 0));
    return true;
}

}  // namespace

BOOL GetFreeSizeLimits(DriverContext* context, std::uint16_t itemId, std::int32_t* outMin, std::int32_t* outMax)
{
    return GetFreeSizeLimitsIn(context, itemId, DisplayUnitKind(context), outMin, outMax);
}

BOOL GetFreeSizeLimitsIn(DriverContext* context, std::uint16_t itemId, std::uint32_t kind, std::int32_t* outMin,
                         std::int32_t* outMax)
{
    // With no context, the global model database's record is used.
    const ModelRecord* record = context ? context->modelRecord : GetModelDatabase()->modelRecord;
    // An unknown unit kind or a missing record answers 0 and leaves outMin and outMax untouched.
    if (!record || !IsUnitKind(kind)) return 0;
    if (itemId == wdmFreeSizeWidth) {
        ToDisplayLimits(kind, record->freeSizeMinWidth, record->freeSizeMaxWidth, outMin, outMax);
        return 1;
    }
    if (itemId == wdmFreeSizeLength) {
        ToDisplayLimits(kind, record->freeSizeMinLength, record->freeSizeMaxLength, outMin, outMax);
        return 1;
    }
    return 0;
}

void GetControlDisplayLimits(DriverContext* context, const PageItem* control, std::int32_t* outMin,
                             std::int32_t* outMax)
{
    std::uint32_t minDots = 0;
    std::uint32_t maxDots = 0;
    // The order matters: tray limits take precedence over the UI range. When both fail, the
    // outputs are zeroed rather than left unset.
    if (!GetFreeSizeControlLimits(context, control, &minDots, &maxDots) &&
        !FindControlNumericRange(context, control, &minDots, &maxDots)) {
        if (outMin) *outMin = 0;
        if (outMax) *outMax = 0;
        return;
    }
    // Both sources give dots, so one conversion in the context's display unit serves them both.
    ToDisplayLimits(DisplayUnitKind(context), minDots, maxDots, outMin, outMax);
}

BOOL GetFreeSizePageTray(DriverContext* context, std::uint32_t* tray, std::uint32_t* orientation)
{
    if (context == nullptr || tray == nullptr || orientation == nullptr) return FALSE;
    if (context->currentPageId == kCustomSizeDialogPage) {
        *tray = GetItemValue(context, wdmFreeSizeTray);
        *orientation = GetItemValue(context, wdmFreeSizeOrient);
        return TRUE;
    }
    if (context->currentPageId == kPaperSizePage) {
        // A wdmInputFreeSizeType of 1 selects the paper size's tray and orientation; any other
        // value selects the print size's.
        const bool paper = GetItemValue(context, wdmInputFreeSizeType) == 1;
        *tray = GetItemValue(context, paper ? rdmPaperFreeSizeTray : rdmPrintFreeSizeTray);
        *orientation = GetItemValue(context, paper ? rdmPaperFreeSizeOrient : rdmPrintFreeSizeOrient);
        return TRUE;
    }
    // On any other page the outputs are not written.
    return FALSE;
}

int GetFreeSizeControlLimitKind(std::uint16_t controlId)
{
    if (IsListedControl(std::begin(kFreeSizeLengthControls), std::end(kFreeSizeLengthControls), controlId))
        return kFreeSizeLengthLimit;
    if (IsListedControl(std::begin(kFreeSizeWidthControls), std::end(kFreeSizeWidthControls), controlId))
        return kFreeSizeWidthLimit;
    return 0;
}

}  // namespace vexl
