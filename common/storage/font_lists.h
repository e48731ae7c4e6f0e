// The device and option font lists and the font substitution table of a
// printer, in its printer data or the model's defaults.
#pragma once

#include "common/core/font_records.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl {

struct DriverContext;

// ---- font lists and substitution tables -----------------------------------------------------------
// Flags of the font-table functions.
inline constexpr std::uint32_t kFontsFromModel = 1;
inline constexpr std::uint32_t kFontsIfChanged = 2;
inline constexpr std::uint32_t kFontsDefaultTable = 0x100;

BOOL LoadFontLists(HANDLE printer, DriverContext* context);
BOOL LoadDeviceFonts(HANDLE printer, DriverContext* context);
BOOL LoadOptionFonts(HANDLE printer, DriverContext* context);
BOOL LoadFontSubstTable(HANDLE printer, DriverContext* context);
BOOL StoreDeviceFonts(HANDLE printer, DriverContext* context, std::uint32_t flags);
BOOL StoreOptionFonts(HANDLE printer, DriverContext* context, std::uint32_t flags);
BOOL StoreFontSubstTable(HANDLE printer, DriverContext* context, std::uint32_t flags);
BOOL WriteFontSubstPairs(HANDLE printer, const FontSubstPair* pairs, std::uint32_t count, std::uint32_t flags);
// The writer `StoreFontSubstTable` hands a table's pairs to: a library may
// give its own form (which may also keep the table's counts); null puts
// `WriteFontSubstPairs` back.
using FontTableWriter = BOOL (*)(HANDLE printer, const FontSubstPair* pairs, std::uint32_t count,
                                 std::uint32_t flags);
void SetFontTableWriter(FontTableWriter writer);
// 0, ERROR_NOT_ENOUGH_MEMORY for a missing buffer, or the error of a missing pair.
DWORD ReadFontSubstTable(HANDLE printer, FontSubstPair* pairs, std::uint32_t count, std::uint32_t flags);
BOOL FreeFontListItems(DriverContext* context);

}  // namespace vexl
