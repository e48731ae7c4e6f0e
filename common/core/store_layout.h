// Where the store's areas begin and how large the store is, for the DEVMODE
// size of the system in force: one answer for every item address instead of
// a size computation per area and per bound.
#pragma once

#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/store.h"

#include <cstdint>

namespace vexl {

struct StoreLayout {
    std::uint32_t areaBase[4];  // by store area; area 0 (none) has base 0
    std::uint32_t size;         // GetSettingsStoreSize()
};

constexpr StoreLayout LayoutOfDevmode(std::uint32_t devmodeSize)
{
    return {{0, 0, devmodeSize, devmodeSize + kStoreArea2Size}, devmodeSize + kStoreArea2Size + kStoreArea3Size};
}

inline constexpr StoreLayout kNtStoreLayout = LayoutOfDevmode(kPublicDevmodeSize + kPrivateDevmodeSize);
inline constexpr StoreLayout k9xStoreLayout = LayoutOfDevmode(kPublicDevmodeSize9x + kPrivateDevmodeSize9x);
static_assert(kNtStoreLayout.size == kSettingsStoreSize &&
              kNtStoreLayout.areaBase[kAreaWork] == kDevmodeSize + kStoreArea2Size);

inline const StoreLayout& GetStoreLayout()
{
    return IsWin9x() ? k9xStoreLayout : kNtStoreLayout;
}

}  // namespace vexl
