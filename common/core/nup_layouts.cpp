/*
 * Translates between an outside N-up code and the pages per sheet and page order that the settings
 * hold, using one constant table, kLayouts. FindNupLayoutOfCode searches that table by code.
 * NupCodeOf searches it by pages and order, and reads the orientation column only to choose
 * between rows that share both. GetNupCode passes the context's current items to NupCodeOf.
 * IsNupTurningSheet is a separate membership test over kTurningPages.
 */
#include "common/core/nup_layouts.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"

#include <algorithm>
#include <iterator>

namespace vexl {

namespace {

constexpr std::uint32_t kPortrait = 1;
constexpr std::uint32_t kLandscape = 2;

// NupCodeOf returns the first row that matches. Two-page BF_rdmNUPType_1 has two rows, code 1 for
// portrait and code 3 for landscape, and only the orientation column tells them apart.
constexpr NupLayout kLayouts[] = {
    {1, BF_rdmNUPPOSTKind_2, BF_rdmNUPType_1, kPortrait},  {2, BF_rdmNUPPOSTKind_2, BF_rdmNUPType_3, 0},
    {3, BF_rdmNUPPOSTKind_2, BF_rdmNUPType_1, kLandscape}, {33, BF_rdmNUPPOSTKind_4, BF_rdmNUPType_1, 0},
    {37, BF_rdmNUPPOSTKind_4, BF_rdmNUPType_2, 0},         {34, BF_rdmNUPPOSTKind_4, BF_rdmNUPType_3, 0},
    {38, BF_rdmNUPPOSTKind_4, BF_rdmNUPType_4, 0},         {65, BF_rdmNUPPOSTKind_9, BF_rdmNUPType_1, 0},
    {69, BF_rdmNUPPOSTKind_9, BF_rdmNUPType_2, 0},         {66, BF_rdmNUPPOSTKind_9, BF_rdmNUPType_3, 0},
    {70, BF_rdmNUPPOSTKind_9, BF_rdmNUPType_4, 0},         {97, BF_rdmNUPPOSTKind_16, BF_rdmNUPType_1, 0},
    {101, BF_rdmNUPPOSTKind_16, BF_rdmNUPType_2, 0},       {98, BF_rdmNUPPOSTKind_16, BF_rdmNUPType_3, 0},
    {102, BF_rdmNUPPOSTKind_16, BF_rdmNUPType_4, 0},
};

constexpr std::uint32_t kTurningPages[] = {BF_rdmNUPPOSTKind_2, BF_rdmNUPPOSTKind_6, BF_rdmNUPPOSTKind_8};

}  // namespace

std::optional<NupLayout> FindNupLayoutOfCode(std::uint32_t code)
{
    const auto* found = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                     [code](const NupLayout& layout) { return layout.code == code; });
    // Any code not in the table gives no layout, 0 included.
    if (found == std::end(kLayouts)) return std::nullopt;
    return *found;
}

std::uint32_t NupCodeOf(std::uint32_t pages, std::uint32_t order, std::uint32_t orientation)
{
    // Any orientation other than kLandscape counts as portrait, including 0. Example: pages
    // BF_rdmNUPPOSTKind_2, order BF_rdmNUPType_1, orientation 2 skips row 1 (orientation 1) and
    // matches row 3.
    const std::uint32_t side = orientation == kLandscape ? kLandscape : kPortrait;
    for (const NupLayout& layout : kLayouts) {
        if (layout.pages != pages || layout.order != order) continue;
        if (layout.orientation == 0 || layout.orientation == side) return layout.code;
    }
    // Reached for pages that have no row at all, such as BF_rdmNUPPOSTKind_6, or for an order that
    // has no row for those pages.
    return 0;
}

std::uint32_t GetNupCode(DriverContext* context)
{
    // Only the low 16 bits of rdmNUPType are compared. The code is computed whether or not N-up is
    // switched on.
    return NupCodeOf(GetItemValue(context, rdmNUPPOSTKind), GetItemValue(context, rdmNUPType) & 0xFFFF,
                     GetItemValue(context, dmOrientation));
}

bool IsNupTurningSheet(std::uint32_t pages)
{
    return std::find(std::begin(kTurningPages), std::end(kTurningPages), pages) != std::end(kTurningPages);
}

}  // namespace vexl
