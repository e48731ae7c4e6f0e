// Paper geometry is stored in dots of 1,200 dpi and shown in 0.1 mm or
// 0.01 inch: the conversions between dots, dpi and display units, and the
// display unit the settings choose.
#pragma once

#include "common/core/context.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl {

inline constexpr std::uint32_t kGeometryDpi = 1200;

// Unit kinds of the conversions.
inline constexpr std::uint32_t kUnitTenthMm = 1;
inline constexpr std::uint32_t kUnitHundredthInch = 2;

// ---- arithmetic (unsigned, every division rounds down; a dpi of 0 gives 0) ----
std::uint32_t DotsToTenthMm(std::uint32_t dots, std::uint32_t dpi);
std::uint32_t DotsToHundredthInch(std::uint32_t dots, std::uint32_t dpi);
std::uint32_t TenthMmToDots(std::uint32_t value, std::uint32_t dpi);
std::uint32_t HundredthInchToDots(std::uint32_t value, std::uint32_t dpi);
std::uint32_t RescaleDots(std::uint32_t dots, std::uint32_t fromDpi, std::uint32_t toDpi);
// a x b / c truncated toward zero; -1 when c is 0.
std::int32_t MulDivTruncate(std::int32_t a, std::int32_t b, std::int32_t c);

// ---- units -------------------------------------------------------------------------
// Whether rdmDspUnit shows 0.1 mm.
BOOL IsMetricUnit(DriverContext* context);
// Whether kind is kUnitTenthMm or kUnitHundredthInch.
bool IsUnitKind(std::uint32_t kind);
// The unit kind of the context's display unit.
std::uint32_t DisplayUnitKind(DriverContext* context);
// A display value maps to an even 1,200-dpi dot count that converts back to
// no more than the value, rescaled to dpi. Other kinds give 0.
std::uint32_t UnitsToDots(std::uint32_t kind, std::uint32_t value, std::uint32_t dpi);
// The smallest display value that reaches the dot count. Other kinds give 0.
std::uint32_t DotsToUnits(std::uint32_t kind, std::uint32_t dots, std::uint32_t dpi);
// An item's dots (or the given dots when itemId is 0) in the context's display unit.
std::int32_t GetItemDisplaySize(DriverContext* context, std::uint16_t itemId, std::int32_t dots);
// A display value as dots, written into the item when itemId is not 0.
std::int32_t SetItemDisplaySize(DriverContext* context, std::uint16_t itemId, std::int32_t value);

}  // namespace vexl
