// Message boxes, the system error box and the busy dialog.
#include "ui/services/messages.h"

#include "common/storage/directories.h"
#include "common/storage/resources.h"
#include "ui/base/text_buffers.h"

#include <string>
#include <string_view>

namespace vexl::ui {
namespace {

// Buffer sizes in characters for the loaded caption, the message text and the busy or preset text;
// each loaded string is cut at its first NUL.
constexpr int kCaptionChars = 261;
constexpr int kTextChars = 1024;
constexpr int kBusyTextChars = 1025;
// At most eight numbers of a request are consumed; further number specifiers are kept as written.
constexpr std::uint16_t kMaxNumbers = 8;
// A blank line, which separates the prefix and the suffix from the message.
constexpr std::u16string_view kLineBreaks = u"\r\n\r\n";

// One conversion of a format: its text and what it asks for.
struct Specifier {
    std::size_t length = 0;  // characters of the specifier, '%' included
    bool leftAlign = false;
    bool zeroPad = false;
    // Digits after the flags; capped so the width stays below 10000.
    std::size_t width = 0;
    char16_t conversion = 0;
};

// Reads one specifier starting at its '%': flags, width, the h/l/w length letters, then one
// conversion character. Only '-' and '0' of the flags are kept. No precision is read, so "%.2d"
// ends at '.', giving conversion '.' and length 2, and FormatChecked copies it as written.
// Example: "%-5s" gives leftAlign, width 5, conversion 's', length 4.
Specifier ParseSpecifier(std::u16string_view format)
{
    Specifier spec;
    std::size_t at = 1;
    while (at < format.size() && std::u16string_view(u"-+ 0#").find(format[at]) != std::u16string_view::npos) {
        if (format[at] == u'-') spec.leftAlign = true;
        if (format[at] == u'0') spec.zeroPad = true;
        ++at;
    }
    // Width stops growing once it reaches 1000, so "%12345d" has width 1234; the remaining digits
    // are skipped by the next loop.
    while (at < format.size() && format[at] >= u'0' && format[at] <= u'9' && spec.width < 1000)
        spec.width = spec.width * 10 + (format[at++] - u'0');
    while (at < format.size() && format[at] >= u'0' && format[at] <= u'9') ++at;
    while (at < format.size() && (format[at] == u'h' || format[at] == u'l' || format[at] == u'w')) ++at;
    // A lone '%' at the end of the format leaves conversion 0 and length 1, so it is copied as it
    // stands.
    if (at < format.size()) spec.conversion = format[at++];
    spec.length = at;
    return spec;
}

bool IsTextConversion(char16_t conversion)
{
    return conversion == u's' || conversion == u'S';
}

bool IsNumberConversion(char16_t conversion)
{
    return std::u16string_view(u"diuxXo").find(conversion) != std::u16string_view::npos;
}

// Digits of the 16-bit value in base 16 for x and X, 8 for o, else 10; d and i therefore show it
// unsigned, so 65535 stays 65535. Zero gives "0".
std::u16string NumberText(std::uint16_t value, char16_t conversion)
{
    const unsigned base = conversion == u'x' || conversion == u'X' ? 16 : conversion == u'o' ? 8 : 10;
    const char16_t* digits = conversion == u'X' ? u"0123456789ABCDEF" : u"0123456789abcdef";
    std::u16string text;
    unsigned rest = value;
    do {
        text.insert(text.begin(), digits[rest % base]);
        rest /= base;
    } while (rest != 0);
    return text;
}

// Fills to the width with spaces after the text when left-aligned, otherwise before it, and with
// zeros only for numbers that ask for them. "%04x" with 255 gives "00ff"; "%-04x" gives "ff  ".
std::u16string Padded(std::u16string text, const Specifier& spec, bool number)
{
    if (text.size() >= spec.width) return text;
    const std::size_t fill = spec.width - text.size();
    if (spec.leftAlign) return text + std::u16string(fill, u' ');
    return std::u16string(fill, number && spec.zeroPad ? u'0' : u' ') + text;
}

// The format with its conversions replaced by the request's arguments, in
// order. A conversion whose argument is missing or of another kind is kept
// as written, so that no text is read from a number or beyond the arguments.
std::u16string FormatChecked(std::u16string_view format, const MessageRequest& request)
{
    const auto* numbers = static_cast<const std::uint16_t*>(request.argument);
    const std::uint16_t numberCount = request.argumentKind == kMessageNumbers && numbers != nullptr
                                          ? std::min(request.argumentCount, kMaxNumbers)
                                          : 0;
    const std::u16string_view text =
        request.argumentKind == kMessageText ? TextView(static_cast<const WCHAR*>(request.argument)) : u"";
    // Only one text argument exists, so a second %s is left as written; it counts as used from the
    // start when the request carries numbers.
    bool textUsed = request.argumentKind != kMessageText;
    std::uint16_t nextNumber = 0;
    std::u16string out;
    for (std::size_t at = 0; at < format.size();) {
        if (format[at] != u'%') {
            out.push_back(format[at++]);
            continue;
        }
        // A doubled percent sign stands for one and consumes no argument.
        if (at + 1 < format.size() && format[at + 1] == u'%') {
            out.push_back(u'%');
            at += 2;
            continue;
        }
        const Specifier spec = ParseSpecifier(format.substr(at));
        if (IsTextConversion(spec.conversion) && !textUsed) {
            out += Padded(std::u16string(text), spec, false);
            textUsed = true;
        } else if (IsNumberConversion(spec.conversion) && nextNumber < numberCount) {
            out += Padded(NumberText(numbers[nextNumber++], spec.conversion), spec, true);
        } else {
            // Unmatched or unknown specifiers keep their exact text, flags and width included.
            out += format.substr(at, spec.length);
        }
        at += spec.length;
    }
    return out;
}

std::u16string LoadString(DriverContext* context, std::uint32_t id, int size)
{
    std::u16string text(static_cast<std::size_t>(size), u'\0');
    LoadUiString(context, id, text.data(), size, TRUE);
    // Shortens to the loaded text; if nothing was loaded, the string becomes empty.
    text.resize(std::u16string_view(text.c_str()).size());
    return text;
}

std::u16string PrinterCaption(DriverContext* context)
{
    return std::u16string(TextView(GetPrinterSectionName(context)));
}

HWND OwnerOrActive(HWND owner)
{
    return owner != nullptr ? owner : GetActiveWindow();
}

int ShowSimple(DriverContext* context, HWND owner, std::uint16_t stringId, std::uint16_t icon, std::uint16_t buttons,
               std::uint16_t kind, const WCHAR* text)
{
    // The text kind is passed even without text so that ShowDriverMessage does not refuse the
    // request; with a null argument the string is shown unformatted. Caption 0 selects the printer
    // name.
    const MessageRequest request{stringId, 0, icon, buttons, nullptr, kind, 0, text, nullptr};
    return ShowDriverMessage(context, &request, owner);
}

}  // namespace

std::u16string ComposeDriverMessage(const std::u16string& text, const MessageRequest& request)
{
    std::u16string message;
    // Example: prefix "A", string "B" and suffix "C" give "A\r\n\r\nB\r\n\r\nC\r\n\r\n".
    if (request.prefix != nullptr) {
        message += TextView(request.prefix);
        message += kLineBreaks;
    }
    message += request.argument == nullptr ? text : FormatChecked(text, request);
    if (request.suffix != nullptr) {
        message += kLineBreaks;
        message += TextView(request.suffix);
        message += kLineBreaks;
    }
    return message;
}

int ShowDriverMessage(DriverContext* context, const MessageRequest* request, HWND owner)
{
    // Nothing is shown, and 0 is returned, for a missing request, a request of kind 0, or numbers
    // with a count of zero.
    if (request == nullptr || request->argumentKind == kMessageNoArgument ||
        (request->argumentKind == kMessageNumbers && request->argumentCount == 0))
        return 0;
    const std::u16string caption =
        request->captionId != 0 ? LoadString(context, request->captionId, kCaptionChars) : PrinterCaption(context);
    const std::u16string message = ComposeDriverMessage(LoadString(context, request->textId, kTextChars), *request);
    // A request stores only the low 16 bits of the icon and button styles; they are combined into
    // the MessageBoxW style.
    return MessageBoxW(OwnerOrActive(owner), message.c_str(), caption.c_str(),
                       static_cast<UINT>(request->buttons) | request->icon);
}

int ShowWarningOk(DriverContext* context, HWND owner, std::uint16_t stringId)
{
    return ShowSimple(context, owner, stringId, MB_ICONEXCLAMATION, MB_OK, kMessageText, nullptr);
}

int ShowWarningOkCancel(DriverContext* context, HWND owner, int stringId)
{
    return ShowSimple(context, owner, static_cast<std::uint16_t>(stringId), MB_ICONEXCLAMATION, MB_OKCANCEL,
                      kMessageText, nullptr);
}

int ShowWarningWithText(DriverContext* context, HWND owner, std::uint16_t stringId, const WCHAR* text)
{
    return ShowSimple(context, owner, stringId, MB_ICONEXCLAMATION, MB_OK, kMessageText, text);
}

int ShowMessageWithStyle(DriverContext* context, HWND owner, int stringId, UINT icon, UINT buttons)
{
    return ShowSimple(context, owner, static_cast<std::uint16_t>(stringId), static_cast<std::uint16_t>(icon),
                      static_cast<std::uint16_t>(buttons), kMessageText, nullptr);
}

int ShowSystemError(DriverContext* context, DWORD errorCode, HWND owner)
{
    WCHAR* text = nullptr;
    // The system allocates the text, which is why it is freed with LocalFree; inserts in the
    // system text are left unexpanded.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, errorCode, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length != 0 && text != nullptr) {
        const std::u16string caption = PrinterCaption(context);
        MessageBoxW(OwnerOrActive(owner), text, caption.c_str(), MB_ICONWARNING);
    }
    if (text != nullptr) LocalFree(text);
    // Returns 1 whether or not a box was shown.
    return 1;
}

int ShowUnusablePresetWarning(DriverContext* context)
{
    const std::u16string text = LoadString(context, 10023, kBusyTextChars);
    const std::u16string caption = PrinterCaption(context);
    // Unlike the other boxes, this one always takes the active window as owner and does not pass
    // through ShowDriverMessage.
    return MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_ICONWARNING);
}

HWND ShowBusyDialog(DriverContext* context, std::uint16_t stringId)
{
    return ShowBusyDialogFor(context, nullptr, stringId);
}

HWND ShowBusyDialogFor(DriverContext* context, HWND owner, std::uint16_t stringId)
{
    // The work area is required because its scratch text holds the loaded string until it is set
    // on the control.
    if (context == nullptr || context->workArea == nullptr) return nullptr;
    HMODULE library = LoadUiResourceLibrary(context);
    // Created modeless with no dialog procedure; it stays until CloseBusyDialog destroys it.
    HWND dialog =
        CreateDialogParamW(library, MAKEINTRESOURCEW(kBusyDialogTemplate), OwnerOrActive(owner), nullptr, 0);
    if (dialog == nullptr) return nullptr;
    WCHAR* text = context->workArea->scratchText;
    LoadUiString(context, stringId, text, kBusyTextChars, TRUE);
    const std::u16string title = PrinterCaption(context);
    SetWindowTextW(dialog, title.c_str());
    SetDlgItemTextW(dialog, kBusyDialogTextControl, text);
    return dialog;
}

BOOL CloseBusyDialog(HWND dialog)
{
    // A null handle returns FALSE without calling DestroyWindow.
    return dialog != nullptr ? DestroyWindow(dialog) : FALSE;
}

}  // namespace vexl::ui
