// Font substitution: the face list and the device font list.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// The face list: one row a TrueType face, "face > device font", the face
// padded with blanks to 31 characters so that the device font always starts
// at character kDeviceFontColumn.
inline constexpr std::uint16_t kFontFaceList = 2385;
inline constexpr std::uint16_t kDeviceFontList = 2384;
inline constexpr int kFaceColumnChars = 32;
inline constexpr int kDeviceFontColumn = 34;

int FontSubstModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void* privateBuffer);

// The row text of a face and its device font into out (size characters,
// always terminated). The face is cut to 31 characters.
void FormatFontSubstRow(WCHAR* out, int size, const WCHAR* face, const WCHAR* deviceFont);

// The substitution table of the face list's rows, rows that map to the first
// device font left out (that font is the default of every face not listed),
// installed into the settings.
void BuildFontSubstTableFromList(DriverContext* context, HWND faceList);

}  // namespace vexl::ui
