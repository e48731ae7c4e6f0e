// FormatMessageW with the texts of the system's error codes.
#include "platform/kernel.h"

#include "platform/files.h"
#include "platform/locale.h"

#include <cstring>
#include <string>

namespace {

// Pairs an error code with its English and German texts, and FormatMessageW picks one of the two
// by language.
struct SystemMessage {
    DWORD code;
    const char16_t* text;        // English
    const char16_t* germanText;  // a German machine's
};

// The codes the driver may show, in the system's words of this layer, in
// each language the layer speaks.
constexpr SystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, u"The operation completed successfully.",
     u"Der Vorgang wurde erfolgreich beendet."},
    {ERROR_INVALID_FUNCTION, u"The function is not valid.",
     u"Die Funktion ist ungültig."},
    {ERROR_FILE_NOT_FOUND, u"The file cannot be found.",
     u"Die Datei wurde nicht gefunden."},
    {ERROR_PATH_NOT_FOUND, u"The path cannot be found.",
     u"Der Pfad wurde nicht gefunden."},
    {ERROR_TOO_MANY_OPEN_FILES, u"Too many files are open.",
     u"Es sind zu viele Dateien geöffnet."},
    {ERROR_ACCESS_DENIED, u"Access is denied.",
     u"Der Zugriff wurde verweigert."},
    {ERROR_INVALID_HANDLE, u"The handle is not valid.",
     u"Das Handle ist ungültig."},
    {ERROR_NOT_ENOUGH_MEMORY, u"There is not enough memory for this command.",
     u"Für diesen Befehl ist nicht genügend Speicher verfügbar."},
    {ERROR_INVALID_DATA, u"The data is not valid.",
     u"Die Daten sind ungültig."},
    {ERROR_WRITE_FAULT, u"The device cannot be written to.",
     u"Auf das Gerät kann nicht geschrieben werden."},
    {ERROR_READ_FAULT, u"The device cannot be read from.",
     u"Von dem Gerät kann nicht gelesen werden."},
    {ERROR_SHARING_VIOLATION, u"Another process is using the file.",
     u"Ein anderer Prozess verwendet die Datei."},
    {ERROR_FILE_EXISTS, u"The file exists.",
     u"Die Datei ist vorhanden."},
    {ERROR_INVALID_PARAMETER, u"A parameter is not valid.",
     u"Ein Parameter ist ungültig."},
    {ERROR_DISK_FULL, u"The disk is full.",
     u"Der Datenträger ist voll."},
    {ERROR_INVALID_NAME, u"The file name, folder name or volume label is not valid.",
     u"Der Datei-, Ordner- oder Datenträgername ist ungültig."},
    {ERROR_DIR_NOT_EMPTY, u"The folder is not empty.",
     u"Der Ordner ist nicht leer."},
    {ERROR_ALREADY_EXISTS, u"The file already exists and cannot be created again.",
     u"Die Datei ist bereits vorhanden und kann nicht erneut erstellt werden."},
    {ERROR_FILENAME_EXCED_RANGE, u"The file name is too long.",
     u"Der Dateiname ist zu lang."},
};

// The low ten bits of a language id hold the primary language, and zero there marks a neutral id.
constexpr LANGID kPrimaryLanguageMask = 0x3FF;
constexpr LANGID kLanguageGerman = 0x07;

// The language asked, or the user's for LANG_USER_DEFAULT (and any other
// neutral id): German texts for German, English for every other language.
bool AsksGerman(DWORD languageId)
{
    // A neutral primary language falls back to the user's default language id. LANG_USER_DEFAULT
    // has primary language 0, so a German user default yields the German text.
    const LANGID language = (languageId & kPrimaryLanguageMask) != 0 ? static_cast<LANGID>(languageId)
                                                                     : GetUserDefaultLangID();
    return (language & kPrimaryLanguageMask) == kLanguageGerman;
}

}  // namespace

// Only FORMAT_MESSAGE_FROM_SYSTEM lookups are served. source and arguments are ignored, so no
// inserts are expanded.
DWORD FormatMessageW(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     void* /*arguments*/)
{
    // A null buffer is refused in both modes; with FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is where
    // the allocated pointer is stored.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* found = nullptr;
    const bool german = AsksGerman(languageId);
    // Scans the whole table, and a code that is not listed fails with ERROR_MR_MID_NOT_FOUND.
    for (const SystemMessage& message : kSystemMessages) {
        if (message.code == messageId) found = german ? message.germanText : message.text;
    }
    if (found == nullptr) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // Every message ends with CR LF; "Access is denied." (17 characters) becomes 19.
    const std::u16string text = std::u16string(found) + u"\r\n";
    // The byte count includes the terminator, so it is 40 for the example.
    const std::size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    WCHAR* out = buffer;
    // The block comes from LocalAlloc and belongs to the caller, and buffer is then treated as a
    // pointer to the WCHAR pointer to fill.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        out = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, bytes));
        if (out == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *reinterpret_cast<WCHAR**>(buffer) = out;
    } else if (size <= text.size()) {
        // Without allocation, size counts characters and must exceed the text length to leave room
        // for the terminator, so the example needs 20 or more.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, text.c_str(), bytes);
    // The return value is the character count without the terminator, 19 for the example.
    return static_cast<DWORD>(text.size());
}
