/*
 * Maps the process's ANSI code page to a small character-set code and writes that code into
 * context items, including the authentication user-name and password charset items chosen by flag
 * bits.
 */
#include "common/core/charsets.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "platform/win32.h"

namespace vexl {
namespace {

struct CharsetCode {
    UINT charset;
    std::uint32_t code;
};
constexpr CharsetCode kCharsetCodes[] = {
    {SHIFTJIS_CHARSET, 1}, {ANSI_CHARSET, 2},   {EASTEUROPE_CHARSET, 3}, {GREEK_CHARSET, 4},       {RUSSIAN_CHARSET, 5},
    {TURKISH_CHARSET, 6},  {BALTIC_CHARSET, 7}, {GB2312_CHARSET, 8},     {CHINESEBIG5_CHARSET, 9}, {HEBREW_CHARSET, 10},
    {ARABIC_CHARSET, 11},  {THAI_CHARSET, 12},  {JOHAB_CHARSET, 13},     {HANGUL_CHARSET, 13},
};

}  // namespace

std::uint32_t GetAnsiCharsetCode()
{
    CHARSETINFO info{};
    const auto codePage = static_cast<std::uintptr_t>(GetACP());
    // With TCI_SRCCODEPAGE the code page is passed as the pointer value itself; a code page the
    // call cannot translate yields 0.
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(codePage), &info, TCI_SRCCODEPAGE)) return 0;
    for (const CharsetCode& row : kCharsetCodes) {
        // The first matching row wins; Johab and Hangul share code 13, and a charset missing from
        // the table gives 0.
        if (row.charset == info.ciCharset) return row.code;
    }
    return 0;
}

void SetAuthCharsetItems(DriverContext* context, std::uint32_t flags)
{
    if (flags & kAuthUserNameCharset) SetItemToAnsiCharsetCode(context, rdmAuthUserNameCharSet);
    if (flags & kAuthPasswordCharset) SetItemToAnsiCharsetCode(context, rdmAuthPasswordCharSet);
}

void SetItemToAnsiCharsetCode(DriverContext* context, std::uint16_t itemId)
{
    SetItemValue(context, itemId, GetAnsiCharsetCode());
}

}  // namespace vexl
