// The limits of custom paper sizes in display units: the model's limits of
// the custom-size items, and the tray limits that the length and width
// controls of the custom-size pages take.
#pragma once

#include "common/core/context.h"
#include "common/core/item_ids.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl {

// The custom size limits of wdmFreeSizeWidth or wdmFreeSizeLength in display
// units, rounded inward; 0 for any other item.
BOOL GetFreeSizeLimits(DriverContext* context, std::uint16_t itemId, std::int32_t* outMin, std::int32_t* outMax);
// The same limits in the unit kind given (kUnitTenthMm or kUnitHundredthInch).
BOOL GetFreeSizeLimitsIn(DriverContext* context, std::uint16_t itemId, std::uint32_t kind, std::int32_t* outMin,
                         std::int32_t* outMax);
// The custom-size pages and the tray and orientation whose limits they show:
// the custom-size dialog takes wdmFreeSizeTray and wdmFreeSizeOrient, the
// paper page the paper or print size's tray and orientation (by
// wdmInputFreeSizeType). FALSE on any other page.
inline constexpr std::int16_t kCustomSizeDialogPage = kPageDialogFreesize;
inline constexpr std::int16_t kPaperSizePage = kPageDialogFreesizeInput;
BOOL GetFreeSizePageTray(DriverContext* context, std::uint32_t* tray, std::uint32_t* orientation);
// Which limit a custom-size control takes: kFreeSizeLengthLimit,
// kFreeSizeWidthLimit or 0 for a control that takes none.
inline constexpr int kFreeSizeLengthLimit = 1;
inline constexpr int kFreeSizeWidthLimit = 2;
int GetFreeSizeControlLimitKind(std::uint16_t controlId);
// The limits of a numeric control in display units.
void GetControlDisplayLimits(DriverContext* context, const PageItem* control, std::int32_t* outMin,
                             std::int32_t* outMax);

}  // namespace vexl
