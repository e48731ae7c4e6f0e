// The N-up layouts as the outside names them, against what the settings
// hold. The face stores pages per sheet in rdmNUPPOSTKind (2, 4, 6, 8, 9,
// 16) and the page order in rdmNUPType (0 left to right then down, 1 top to
// bottom then right, 2 right to left then down, 3 top to bottom then left,
// 4 left to right then up). The settings interface's N-up status and the
// job ticket name a layout by one code instead: two pages 1 left to right
// (3 on a landscape page) and 2 right to left; four pages 33, 37, 34, 38,
// nine 65, 69, 66, 70 and sixteen 97, 101, 98, 102 in the orders 0, 1, 2, 3.
#pragma once

#include "common/core/context.h"

#include <cstdint>
#include <optional>

namespace vexl {

struct NupLayout {
    std::uint32_t code;   // the outside's N-up type
    std::uint32_t pages;  // rdmNUPPOSTKind
    std::uint32_t order;  // rdmNUPType
    // The orientation the code is read back in (0: either): two pages left
    // to right are 1 on a portrait page and 3 on a landscape one.
    std::uint32_t orientation;
};

// The layout of an outside code; none for a code that names no layout.
std::optional<NupLayout> FindNupLayoutOfCode(std::uint32_t code);

// The code of pages per sheet and an order on a page of the orientation
// (DMORIENT_*); 0 when the outside has no code for them.
std::uint32_t NupCodeOf(std::uint32_t pages, std::uint32_t order, std::uint32_t orientation);

// The code of the layout the context holds (N-up on or off).
std::uint32_t GetNupCode(DriverContext* context);

// Pages per sheet that lay the pages side by side on a turned sheet: 2, 6, 8.
bool IsNupTurningSheet(std::uint32_t pages);

}  // namespace vexl
