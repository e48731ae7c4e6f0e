/*
 * Picks the texts the window system puts on its own buttons and dialogs for the machine's locale.
 * The locale's primary language chooses a row of kLanguages, with the English row as the fallback,
 * and SystemTextOf indexes that row by the SystemText value. The locale is read again on every
 * call.
 */
#include "user/system_texts.h"

#include "kernel/profile.h"

#include <cstddef>

namespace vexl::windows {
namespace {

constexpr std::size_t kTextCount = static_cast<std::size_t>(SystemText::kCount);

struct LanguageTexts {
    unsigned primaryLanguage;  // PRIMARYLANGID of the locale
    // Each row lists kTextCount strings in SystemText order; entries left out of an initializer
    // would be null pointers.
    const char16_t* texts[kTextCount];  // in the order of SystemText
};

const LanguageTexts kEnglish = {0x09,
                                {u"OK", u"Cancel", u"&Abort", u"&Retry", u"&Ignore", u"&Yes", u"&No", u"&Try Again",
                                 u"&Continue", u"Help", u"&Apply", u"Close", u"Open", u"Save As", u"Save",
                                 u"File &name:", u"%s Properties"}};

const LanguageTexts kLanguages[] = {
    kEnglish,
    {0x07,
     {u"OK", u"Abbrechen", u"&Abbrechen", u"&Wiederholen", u"&Ignorieren", u"&Ja", u"&Nein", u"&Wiederholen",
      u"&Weiter", u"Hilfe", u"\u00DC&bernehmen", u"Schlie\u00DFen", u"\u00D6ffnen", u"Speichern unter",
      u"Speichern", u"Datei&name:", u"Eigenschaften von %s"}},
};

const LanguageTexts& TextsOfMachine()
{
    // Masking keeps the low ten bits, as PRIMARYLANGID does: locale 0x0409 gives 0x09, which
    // matches the English row.
    const unsigned primary = machine::CurrentProfile()->locale & 0x3FF;
    for (const LanguageTexts& language : kLanguages)
        if (language.primaryLanguage == primary) return language;
    return kEnglish;
}

}  // namespace

const char16_t* SystemTextOf(SystemText text)
{
    const std::size_t index = static_cast<std::size_t>(text);
    // kCount or any value past it gives an empty string instead of reading beyond the row.
    return index < kTextCount ? TextsOfMachine().texts[index] : u"";
}

}  // namespace vexl::windows
