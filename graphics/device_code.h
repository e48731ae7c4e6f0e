// Text for the device: UTF-16 to the device's 8-bit code, for the job
// name, font names and escapes.
#pragma once

#include "platform/types.h"

#include <cstddef>

namespace vexl {

inline constexpr DWORD kDeviceCodeMode = 0x80;

// Converts `textBytes` bytes of UTF-16 text into at most `outBytes` bytes
// (a character that does not fit whole ends the text); answers the bytes
// written, without a terminator.
std::size_t ToDeviceCode(char* out, std::size_t outBytes, const WCHAR* text, std::size_t textBytes, DWORD mode);

// The code page of the printer's own fonts, whose families have Japanese
// names: a font name travels in it whatever the machine's ANSI code page.
inline constexpr UINT kDeviceFontCodePage = 932;

// A font name for the device, as ToDeviceCode converts text: in the code
// page of the printer's fonts when it holds every character of the name,
// else (a Latin face name such as "Café") in the ANSI code page.
std::size_t ToDeviceFontName(char* out, std::size_t outBytes, const WCHAR* text, std::size_t textBytes);

}  // namespace vexl
