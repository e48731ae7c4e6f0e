// Small questions about setting items: the setting control of an item,
// whether an item names a tray, and the text-entry filter.
#pragma once

#include "common/core/modeldb.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl {

const SettingControlRef* FindSettingControl(std::uint16_t itemId);
BOOL IsTrayItem(std::uint16_t itemId);

// Kinds of text entry.
inline constexpr int kTextKindName = 1;
inline constexpr int kTextKindCode = 2;
// Printable ASCII and backspace; names refuse '"' and ':'. Other kinds refuse all.
BOOL IsValidTextChar(std::uint16_t ch, int kind);

}  // namespace vexl
