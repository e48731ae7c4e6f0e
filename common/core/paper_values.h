// The paper values derived from the settings: the region's standard paper,
// the output paper and the fit-to-paper scale.
#pragma once

#include "common/core/context.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl {

inline constexpr std::uint16_t kPaperLetter = 1;
inline constexpr std::uint16_t kPaperTabloid = 3;
inline constexpr std::uint16_t kPaperA3 = 8;
inline constexpr std::uint16_t kPaperA4 = 9;
inline constexpr std::uint16_t kFirstCustomSlotPaper = 384;
inline constexpr std::uint16_t kLastCustomSlotPaper = 393;
inline constexpr std::uint16_t kOutputPaperSameOrFit = 1024;
inline constexpr std::uint16_t kFirstRegionOutputPaper = 1025;
inline constexpr std::uint16_t kLastRegionOutputPaper = 1028;

// Kinds of SyncPaperAfterChange.
inline constexpr std::int16_t kSyncPaperOrScale = 1;
inline constexpr std::int16_t kSyncCustomSourcePaper = 3;
inline constexpr std::int16_t kSyncCustomOutputPaper = 4;

BOOL IsInchPaperRegion(DriverContext* context);
// Letter or Tabloid in the inch region, A4 or A3 elsewhere: the small one
// when a settings module answers event 54 with 1.
std::uint16_t GetRegionStandardPaper(DriverContext* context);
BOOL NeedsRegionPaperFit(DriverContext* context);
std::uint16_t GetEffectiveOutputPaper(DriverContext* context);
// Brings the derived paper values in line after a paper or scale change
// (kind 1) or loads a custom slot paper of dmPaperSize (3) or rdmOutPaperSize (4).
void SyncPaperAfterChange(DriverContext* context, std::int16_t kind);

}  // namespace vexl
