/*
 * Answers three small questions about setting items: it finds an item's setting control by linear
 * search of the control table, tests an id against a fixed list and three numeric ranges of tray
 * item ids, and filters text-entry characters by kind.
 */
#include "common/core/item_queries.h"

#include "platform/win32.h"

namespace vexl {

const SettingControlRef* FindSettingControl(std::uint16_t itemId)
{
    const SettingControlRef* table = GetSettingControlTable();
    const int count = GetSettingControlCount();
    for (int i = 0; i < count; ++i) {
        if (table[i].item == itemId) return &table[i];
    }
    return nullptr;
}

BOOL IsTrayItem(std::uint16_t itemId)
{
    constexpr std::uint16_t kTrayItems[] = {13, 123, 125, 127, 342, 346, 408, 918, 923, 997, 998, 999, 1003, 10288};
    for (std::uint16_t id : kTrayItems) {
        if (id == itemId) return 1;
    }
    if (itemId >= 1005 && itemId <= 1009) return 1;
    // Only every fourth id from 1120 to 1156 counts: 1124 matches because (1124 - 1120) % 4 == 0,
    // while 1122 does not.
    if (itemId >= 1120 && itemId <= 1156 && (itemId - 1120) % 4 == 0) return 1;
    if (itemId >= 10276 && itemId <= 10280) return 1;
    return 0;
}

BOOL IsValidTextChar(std::uint16_t ch, int kind)
{
    constexpr std::uint16_t kBackspace = 8;
    const bool printable = ch >= 0x20 && ch < 0x7F;
    if (kind == kTextKindName) return (printable || ch == kBackspace) && ch != u'"' && ch != u':' ? 1 : 0;
    if (kind == kTextKindCode) return printable || ch == kBackspace ? 1 : 0;
    return 0;
}

}  // namespace vexl
