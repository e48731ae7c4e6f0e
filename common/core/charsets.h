// The character-set code of the ANSI code page, and the items that take it.
#pragma once

#include "common/core/context.h"

#include <cstdint>

namespace vexl {

// The code of the ANSI code page's character set (1 Shift-JIS, 2 ANSI, ...); 0 when unknown.
std::uint32_t GetAnsiCharsetCode();
inline constexpr std::uint32_t kAuthUserNameCharset = 1;
inline constexpr std::uint32_t kAuthPasswordCharset = 2;
void SetAuthCharsetItems(DriverContext* context, std::uint32_t flags);
void SetItemToAnsiCharsetCode(DriverContext* context, std::uint16_t itemId);

}  // namespace vexl
