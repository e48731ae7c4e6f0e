/*
 * Converts between dots at any dpi and display units of 0.1 mm or 0.01 inch. Unit conversions pass
 * through 1,200-dpi dots, search near a first estimate so that a value and its dots agree, then
 * rescale to the caller's dpi.
 */
#include "common/core/unit_conversions.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "platform/win32.h"

namespace vexl {
namespace {

// ---- conversions at 1,200 dpi, in 64 bits so that no step wraps --------------------------

std::uint64_t UnitsBack(std::uint32_t kind, std::uint64_t dots)
{
    // Whole inches and the remainder are scaled apart so that the product by 254 stays small; 0.01
    // inch is 12 dots.
    if (kind == kUnitTenthMm) return (dots / kGeometryDpi) * 254 + (dots % kGeometryDpi) * 254 / kGeometryDpi;
    return dots / (kGeometryDpi / 100);
}

std::uint64_t DotsOfUnits(std::uint32_t kind, std::uint64_t value)
{
    if (kind == kUnitTenthMm) return kGeometryDpi * (value / 254) + kGeometryDpi * (value % 254) / 254;
    return value * (kGeometryDpi / 100);
}

}  // namespace

// ---- arithmetic -------------------------------------------------------------------------------

std::uint32_t DotsToTenthMm(std::uint32_t dots, std::uint32_t dpi)
{
    if (dpi == 0) return 0;
    // Example: 1,300 dots at 600 dpi gives 2×254 + 100×254/600 = 508 + 42 = 550.
    return (dots / dpi) * 254 + static_cast<std::uint32_t>(std::uint64_t{dots % dpi} * 254 / dpi);
}

std::uint32_t DotsToHundredthInch(std::uint32_t dots, std::uint32_t dpi)
{
    // Below 100 dpi there is no whole dot per hundredth of an inch.
    if (dpi < 100) return 0;
    return dots / (dpi / 100);
}

std::uint32_t TenthMmToDots(std::uint32_t value, std::uint32_t dpi)
{
    return dpi * (value / 254) + static_cast<std::uint32_t>(std::uint64_t{dpi} * (value % 254) / 254);
}

std::uint32_t HundredthInchToDots(std::uint32_t value, std::uint32_t dpi)
{
    return value * (dpi / 100);
}

std::uint32_t RescaleDots(std::uint32_t dots, std::uint32_t fromDpi, std::uint32_t toDpi)
{
    if (fromDpi == 0 || toDpi == 0) return 0;
    return toDpi * (dots / fromDpi) + static_cast<std::uint32_t>(std::uint64_t{toDpi} * (dots % fromDpi) / fromDpi);
}

std::int32_t MulDivTruncate(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0) return -1;
    // The product is formed in 64 bits, so a × b never wraps before the division.
    return static_cast<std::int32_t>(std::int64_t{a} * b / c);
}

// ---- units -------------------------------------------------------------------------------------

BOOL IsMetricUnit(DriverContext* context)
{
    return GetItemValue(context, rdmDspUnit) == 0 ? 1 : 0;
}

bool IsUnitKind(std::uint32_t kind)
{
    return kind == kUnitTenthMm || kind == kUnitHundredthInch;
}

std::uint32_t DisplayUnitKind(DriverContext* context)
{
    return IsMetricUnit(context) ? kUnitTenthMm : kUnitHundredthInch;
}

std::uint32_t UnitsToDots(std::uint32_t kind, std::uint32_t value, std::uint32_t dpi)
{
    if (!IsUnitKind(kind)) return 0;
    std::uint64_t dots = DotsOfUnits(kind, value);
    while (dots != 0 && (UnitsBack(kind, dots) > value || dots % 2 != 0)) --dots;
    return RescaleDots(static_cast<std::uint32_t>(dots), kGeometryDpi, dpi);
}

std::uint32_t DotsToUnits(std::uint32_t kind, std::uint32_t dots, std::uint32_t dpi)
{
    if (!IsUnitKind(kind)) return 0;
    const std::uint32_t target = RescaleDots(dots, dpi, kGeometryDpi);
    std::uint64_t units = UnitsBack(kind, target);
    while (DotsOfUnits(kind, units) < target) ++units;
    return static_cast<std::uint32_t>(units);
}

std::int32_t GetItemDisplaySize(DriverContext* context, std::uint16_t itemId, std::int32_t dots)
{
    if (dots < 0) return 0;
    // With an item id, its option value is converted and the dots argument serves only the sign
    // check.
    const std::uint32_t value = itemId ? GetItemOption(context, itemId) : static_cast<std::uint32_t>(dots);
    return static_cast<std::int32_t>(DotsToUnits(DisplayUnitKind(context), value, kGeometryDpi));
}

std::int32_t SetItemDisplaySize(DriverContext* context, std::uint16_t itemId, std::int32_t value)
{
    if (value < 0) return 0;
    const std::uint32_t dots = UnitsToDots(DisplayUnitKind(context), static_cast<std::uint32_t>(value), kGeometryDpi);
    if (itemId) SetItemOption(context, itemId, dots);
    return static_cast<std::int32_t>(dots);
}

}  // namespace vexl
