// The user's language as a language index.
#include "ui/base/user_language.h"

#include "common/core/languages.h"
#include "common/core/modeldb.h"
#include "platform/locale.h"

namespace vexl::ui {
namespace {

// An LCID keeps the primary language in bits 0-9 and the sublanguage in bits 10-15; for 0x0407,
// 0x0407 & 0x3FF gives 0x007 and (0x0407 >> 10) & 0x3F gives 1.
constexpr LCID kPrimaryMask = 0x3FF;
constexpr int kSublanguageShift = 10;
constexpr LCID kSublanguageMask = 0x3F;

// The table ends with a row whose id, or primary language, is 0xFFFF.
bool IsEndRow(const LanguageEntry& row)
{
    return row.languageId == kLanguageTableEnd || row.primaryLangId == kLanguageTableEnd;
}

bool Fits(const LanguageEntry& row, std::uint16_t sublanguage)
{
    // A 0 on either side matches any sublanguage; otherwise the row's sublanguage and the asked
    // one must be equal.
    return sublanguage == 0 || row.subLanguage == 0 || row.subLanguage == sublanguage;
}

}  // namespace

std::uint16_t FindLanguageIndex(std::uint16_t primary, std::uint16_t sublanguage)
{
    // Rows are scanned in table order and the first fitting row wins, so a row with sublanguage 0
    // hides any later row of the same primary language; a null table answers kNoLanguageIndex.
    for (const LanguageEntry* row = GetLanguageTable(); row != nullptr && !IsEndRow(*row); ++row) {
        if (row->primaryLangId == primary && Fits(*row, sublanguage)) return row->languageId;
    }
    return kNoLanguageIndex;
}

std::uint16_t LanguageIndexFromLcid(LCID locale)
{
    return FindLanguageIndex(static_cast<std::uint16_t>(locale & kPrimaryMask),
                             static_cast<std::uint16_t>((locale >> kSublanguageShift) & kSublanguageMask));
}

std::uint16_t GetUserLanguageIndex()
{
    return LanguageIndexFromLcid(GetUserDefaultLCID());
}

std::uint16_t GetPrimaryLanguageOfIndex(std::uint16_t index)
{
    // An index above 0xFF cannot be passed as the uint8_t, so it answers 0 rather than being
    // truncated.
    return index <= 0xFF ? GetLanguageLangId(static_cast<std::uint8_t>(index), nullptr) : 0;
}

}  // namespace vexl::ui
