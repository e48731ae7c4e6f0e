// The user's language as a language index of the language table (the
// value of rdmLanguageID), from the locale of the user's account.
//
// A row whose sublanguage is 0 stands for every sublanguage of its primary
// language, so German of Germany (0x0407) and English of the United States
// (0x0409) find "gm" and "us"; a row with a sublanguage of its own (the two
// Chinese rows) answers only for that sublanguage, or when no sublanguage
// is asked for.
#pragma once

#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

inline constexpr std::uint16_t kNoLanguageIndex = 0xFFFF;

// The index of the first row of the primary language that fits the
// sublanguage; kNoLanguageIndex when none does.
std::uint16_t FindLanguageIndex(std::uint16_t primary, std::uint16_t sublanguage);
// Primary language in bits 0-9, sublanguage in bits 10-15.
std::uint16_t LanguageIndexFromLcid(LCID locale);
// LanguageIndexFromLcid of the user's default locale; callers that get
// kNoLanguageIndex take the language of the driver's help file.
std::uint16_t GetUserLanguageIndex();
// The primary language id of the row with the index; 0 for an unknown index.
std::uint16_t GetPrimaryLanguageOfIndex(std::uint16_t index);

}  // namespace vexl::ui
