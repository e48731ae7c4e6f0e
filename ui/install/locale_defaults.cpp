// Locale defaults and the user-code INI.
#include "ui/install/locale_defaults.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/install_files.h"
#include "platform/locale.h"
#include "ui/base/job_strings.h"
#include "ui/base/user_language.h"

#include <string>

namespace vexl::ui {
namespace {

// Keeps the printer's install-time locale defaults in the user-code INI of the settings folder,
// under the printer's section. ReadLocaleDefaults loads language, paper, unit and user code from
// that INI only while its VexlInstDone key is 0, then marks it done. Otherwise GuessLocaleDefaults
// derives them from the user's locale. ApplyLocaleDefaults picks one source, reconciles the
// language with the help language and pushes the results into the settings items.
// WriteLocaleDefaults writes the items back, re-arms the INI and reads it again.
constexpr int kAbsent = 0x7FFF;
constexpr std::uint16_t kPaperLetter = 1;
constexpr std::uint16_t kPaperA4 = 9;
constexpr std::uint16_t kUnitInch = 1;
constexpr std::uint16_t kUnitMillimetre = 0;
constexpr int kCountryChars = 7;
constexpr int kUserCodeChars = 9;

std::u16string UserCodeIni(DriverContext* context)
{
    WCHAR file[MAX_PATH] = {};
    BuildSettingsDirPath(file, MAX_PATH, kUserCodeFileName, context);
    return file;
}

// The decimal digits are ASCII, so they widen one character at a time; for example, 9 gives u"9".
std::u16string Decimal(unsigned value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Classes 1, 2 and 5 are the country-code first digits that GuessLocaleDefaults maps to Letter
// paper and inches.
bool IsAmericasClass(std::uint32_t localeClass)
{
    return localeClass == 1 || localeClass == 2 || localeClass == 5;
}

// Each call rebuilds the INI path and stores the value as decimal text under the printer's
// section.
void WriteKey(DriverContext* context, const WCHAR* key, unsigned value)
{
    const std::u16string file = UserCodeIni(context);
    WriteIniString(GetPrinterSectionName(context), key, Decimal(value).c_str(), file.c_str());
}

}  // namespace

BOOL ReadLocaleDefaults(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    const std::u16string file = UserCodeIni(context);
    const WCHAR* section = GetPrinterSectionName(context);
    if (file.empty() || !FileExists(file.c_str()) || section == nullptr) return FALSE;
    // A missing key reads as kAbsent, so only an explicit 0 lets the values load. The key is set
    // to 1 at the end, so a second call answers FALSE.
    if (ReadIniInt(section, u"VexlInstDone", kAbsent, file.c_str()) != 0) return FALSE;
    const int language = ReadIniInt(section, u"DispLang", kAbsent, file.c_str());
    // Without DispLang, nothing in the state is changed.
    if (language == kAbsent) return FALSE;
    InstallLocaleState& state = context->workArea->installLocale;
    state.userCodeUse = static_cast<std::uint8_t>(ReadIniInt(section, u"UserCode", 0, file.c_str()));
    state.userCodeFixed = static_cast<std::uint8_t>(ReadIniInt(section, u"UserCodeFIX", 0, file.c_str()));
    ReadIniString(section, u"UserCodeString", u"", state.userCode, kUserCodeChars, file.c_str());
    state.language = static_cast<std::uint16_t>(language);
    state.paper = static_cast<std::uint16_t>(ReadIniInt(section, u"DefPaper", 0, file.c_str()));
    state.unit = static_cast<std::uint16_t>(ReadIniInt(section, u"DefUnit", 0, file.c_str()));
    WriteIniString(section, u"VexlInstDone", u"1", file.c_str());
    return TRUE;
}

BOOL GuessLocaleDefaults(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return TRUE;
    InstallLocaleState& state = context->workArea->installLocale;
    state.language = GetUserLanguageIndex();
    // When the user's language has no index, the help language is used instead.
    if (state.language == kNoLanguageIndex) state.language = GetHelpLanguageIndex(context);
    WCHAR country[kCountryChars] = {};
    // Only the first digit of the country calling code is used. Codes starting with 1, 2 or 5
    // choose Letter and inches and keep that digit as localeClass; for example, "44" gives A4,
    // millimetres and class 0.
    GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, country, kCountryChars);
    const WCHAR first = country[0];
    if (first == u'1' || first == u'2' || first == u'5') {
        state.paper = kPaperLetter;
        state.unit = kUnitInch;
        state.localeClass = static_cast<std::uint16_t>(first - u'0');
    } else {
        state.paper = kPaperA4;
        state.unit = kUnitMillimetre;
        state.localeClass = 0;
    }
    return TRUE;
}

void ApplyLocaleDefaults(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return;
    InstallLocaleState& state = context->workArea->installLocale;
    // The stored values carry the user code into the items, while guessed values are written to
    // the INI.
    if (ReadLocaleDefaults(context)) {
        SetItemValue(context, rdmLogCodeUse, state.userCodeUse);
        SetItemString(context, FindItem(context, rdmLogCode), state.userCode);
        SetItemValue(context, rdmUserCodeFIX, state.userCodeFixed);
        state.localeClass = static_cast<std::uint16_t>(GetLocaleCountryClass(context));
    } else {
        GuessLocaleDefaults(context);
        WriteKey(context, u"DispLang", state.language);
        WriteKey(context, u"DefPaper", state.paper);
        WriteKey(context, u"DefUnit", state.unit);
    }
    const std::uint16_t help = GetHelpLanguageIndex(context);
    // The help language wins over the chosen one. A help index of 0 also resets paper and unit to
    // A4 and millimetres.
    if (help != state.language) {
        if (help != 0) {
            state.language = help;
            WriteKey(context, u"DispLang", state.language);
        } else {
            state.language = 0;
            state.paper = kPaperA4;
            state.unit = kUnitMillimetre;
            WriteKey(context, u"DispLang", state.language);
            WriteKey(context, u"DefPaper", state.paper);
            WriteKey(context, u"DefUnit", state.unit);
        }
    }
    // A model whose machineSubCode is 0 always ends with A4, whatever the locale.
    if (context->modelRecord != nullptr && context->modelRecord->machineSubCode == 0) {
        state.paper = kPaperA4;
        WriteKey(context, u"DefPaper", state.paper);
    }
    SetItemValue(context, rdmLanguageID, state.language);
    SetItemValue(context, rdmDspLanguageID, state.language);
    SetItemValue(context, rdmLocaleID, state.localeClass);
    SetItemValue(context, rdmDspUnit, state.unit);
    SetItemValue(context, dmPaperSize, state.paper);
}

BOOL WriteLocaleDefaults(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return TRUE;
    WriteKey(context, u"DispLang", GetItemValue(context, rdmLanguageID));
    // Paper follows the locale class rather than the paper item: classes 1, 2 and 5 give Letter
    // (1), and any other class gives A4 (9).
    WriteKey(context, u"DefPaper", IsAmericasClass(GetItemValue(context, rdmLocaleID)) ? kPaperLetter : kPaperA4);
    WriteKey(context, u"DefUnit", GetItemValue(context, rdmDspUnit));
    WriteUserCodeIni(GetPrinterSectionName(context), kUserCodeIniFromSettings, context);
    // Re-arming with 0 and then reading reloads the state from the keys just written, which also
    // sets the key back to 1.
    WriteIniString(GetPrinterSectionName(context), u"VexlInstDone", u"0", UserCodeIni(context).c_str());
    ReadLocaleDefaults(context);
    return TRUE;
}

BOOL WriteUserCodeIni(const WCHAR* printerSection, int mode, DriverContext* context)
{
    if (context == nullptr || printerSection == nullptr) return FALSE;
    const std::u16string file = UserCodeIni(context);
    // Both flags start at 0, so the cleared mode or a failed check leaves the user code off.
    WriteIniString(printerSection, u"UserCode", u"0", file.c_str());
    WriteIniString(printerSection, u"UserCodeFIX", u"0", file.c_str());
    // In the cleared mode, UserCodeString keeps its old text.
    if (mode == kUserCodeIniCleared) return TRUE;
    WriteIniString(printerSection, u"UserCodeString", u"", file.c_str());
    WCHAR code[kUserCodeChars] = {};
    GetItemString(context, FindItem(context, rdmLogCode), code, kUserCodeChars);
    // This answers FALSE when code use is off or the code is empty; the stored string has already
    // been emptied by then.
    if (GetItemValue(context, rdmLogCodeUse) == 0 || code[0] == 0) return FALSE;
    WriteIniString(printerSection, u"UserCode", u"1", file.c_str());
    WriteIniString(printerSection, u"UserCodeFIX", u"1", file.c_str());
    WriteIniString(printerSection, u"UserCodeString", code, file.c_str());
    return TRUE;
}

}  // namespace vexl::ui
