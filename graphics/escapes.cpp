// The escapes of the graphics library.
#include "graphics/escapes.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "graphics/device_code.h"
#include "graphics/hooks.h"
#include "graphics/job_info.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vexl {
namespace {

// One call of DrvEscape: the buffers as the application stated them.
struct EscapeCall {
    Pdev* pdev;
    ULONG escape;
    ULONG inSize;
    const BYTE* in;
    ULONG outSize;
    BYTE* out;

    // Each check needs a non-null pointer and a stated size of at least the bytes read or written.
    bool HasInput(ULONG bytes) const { return in != nullptr && inSize >= bytes; }
    // A null or zero-sized output counts as not given, which some escapes accept.
    bool OutputGiven() const { return out != nullptr && outSize > 0; }
    bool HasOutput(ULONG bytes) const { return out != nullptr && outSize >= bytes; }
};

// Sets ERROR_INVALID_PARAMETER and passes back the escape's own failure value: 0 for some escapes,
// kEscapeError for others.
ULONG RefuseInput(ULONG result)
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return result;
}

ULONG RefuseOutput()
{
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
}

// A fixed text and its terminator.
ULONG AnswerText(const EscapeCall& call, const char* text, std::size_t length)
{
    // The buffer must hold the text plus its terminator, e.g. a 5-character text needs 6 bytes.
    if (!call.HasOutput(static_cast<ULONG>(length + 1))) return RefuseOutput();
    std::memcpy(call.out, text, length);
    call.out[length] = 0;
    return 1;
}

// The low 16 bits of a setting; without an output the escape still answers 1.
ULONG AnswerItemWord(const EscapeCall& call, std::uint16_t item)
{
    if (!call.OutputGiven()) return 1;
    if (!call.HasOutput(2)) return RefuseOutput();
    // The setting is truncated to 16 bits and written little-endian.
    WriteLe16(call.out, static_cast<std::uint16_t>(GetItemValue(call.pdev->context, item)));
    return 1;
}

// ---- the escapes ---------------------------------------------------------------------------------------

ULONG QuerySupport(const EscapeCall& call)
{
    if (!call.HasInput(2)) return RefuseInput(0);
    const ULONG code = ReadLe16(call.in);
    // For the copy-count escape the answer is the largest count accepted instead of 1.
    if (code == kEscapeSetCopyCount) return kMaxCopyCount;
    return IsEscapeSupported(call.pdev, code) ? 1 : 0;
}

ULONG SetCopyCount(const EscapeCall& call)
{
    if (!call.HasInput(4)) return RefuseInput(kEscapeError);
    // A given output shorter than 4 bytes is refused before anything changes.
    if (call.OutputGiven() && !call.HasOutput(4)) return RefuseOutput();
    const std::uint32_t asked = ReadLe32(call.in);
    // Clamped to 1 through kMaxCopyCount: 0 becomes 1 and anything at or above the maximum becomes
    // the maximum; the clamped count goes to the Pdev, the settings and any given output.
    const std::uint32_t copies = asked >= kMaxCopyCount ? kMaxCopyCount : asked == 0 ? 1 : asked;
    call.pdev->copies = static_cast<SHORT>(copies);
    SetItemValue(call.pdev->context, dmCopies, copies);
    if (call.OutputGiven()) WriteLe32(call.out, copies);
    return 1;
}

ULONG PassThrough(const EscapeCall& call)
{
    if (!call.HasInput(2)) return RefuseInput(kEscapeError);
    const std::uint16_t count = ReadLe16(call.in);
    // The stated count must fit after the 2-byte count; inSize is at least 2 here, so the
    // subtraction cannot wrap.
    if (call.inSize - 2 < count) return RefuseInput(kEscapeError);
    return FlushAndPassThrough(call.pdev, call.in + 2, count);
}

ULONG GetTechnology(const EscapeCall& call)
{
    return AnswerText(call, kTechnologyText, sizeof kTechnologyText - 1);
}

ULONG GetDeviceUnits(const EscapeCall& call)
{
    if (!call.HasOutput(16)) return RefuseOutput();
    const Pdev* pdev = call.pdev;
    // Width and length are always sent; the offsets only while a page is open, else 0. Each value
    // is a 32-bit float written little-endian into one of four 4-byte slots.
    const bool pageOpen = (pdev->flags & kPdevPageOpen) != 0;
    const float units[4] = {
        static_cast<float>(pdev->paper.documentPrintableWidthDots),
        static_cast<float>(pdev->paper.documentPrintableLengthDots),
        pageOpen ? static_cast<float>(pdev->paper.documentXOffset) : 0.0f,
        pageOpen ? static_cast<float>(pdev->paper.documentYOffset) : 0.0f,
    };
    for (int i = 0; i < 4; ++i) WriteLe32(call.out + 4 * i, std::bit_cast<std::uint32_t>(units[i]));
    return 1;
}

// The 8-bit text escapes and their settings.
struct TextEscape {
    ULONG escape;
    std::uint16_t item;
};
constexpr TextEscape kTextEscapes[] = {
    {111, rdmUserCode},
    {112, rdmOwnerName},
    {113, rdmJOBPassword},
    {114, rdmUserID},
    {115, rdmDocumentName},
    {116, rdmTelNo},
    {118, rdmStoredPassword},
    {123, wdmAuthenticationUserName},
    {124, wdmAuthenticationNetworkKey},
    {125, wdmAuthenticationPassword},
};

std::uint16_t TextEscapeItem(ULONG escape)
{
    // An escape not listed maps to item 0.
    for (const TextEscape& row : kTextEscapes)
        if (row.escape == escape) return row.item;
    return 0;
}

// At most the item's length less its terminator, up to the text's own end,
// and terminated.
ULONG SetSettingText(const EscapeCall& call)
{
    if (!call.HasInput(1)) return RefuseInput(0);
    SettingItemDescriptor* item = FindItem(call.pdev->context, TextEscapeItem(call.escape));
    // A missing item or one of length 0 is refused, so ItemLength - 1 below cannot wrap.
    if (item == nullptr || ItemLength(*item) == 0) return RefuseInput(0);
    // E.g. item length 8 and input "abcdefghij" gives most 7 and stores "abcdefg"; the zero-filled
    // buffer is one longer, so the text is terminated.
    const std::size_t most = std::min<std::size_t>(call.inSize, ItemLength(*item) - 1);
    std::vector<char> text(most + 1, '\0');
    const auto* end = static_cast<const BYTE*>(std::memchr(call.in, 0, most));
    std::memcpy(text.data(), call.in, end ? static_cast<std::size_t>(end - call.in) : most);
    WriteItemBytes(call.pdev->context, item, text.data(), text.size());
    return 1;
}

// The number the decimal text starts with, as atoi reads it; a number beyond
// the range of an int is held at its end.
ULONG SetTelLine(const EscapeCall& call)
{
    if (!call.HasInput(1)) return RefuseInput(0);
    char text[64] = {};
    // At most 63 bytes go into the zeroed 64-byte buffer, so strtol always meets a terminator.
    std::memcpy(text, call.in, std::min<std::size_t>(call.inSize, sizeof text - 1));
    errno = 0;
    long number = std::strtol(text, nullptr, 10);
    // Clamped to the int range before storing, e.g. "99999999999" becomes INT_MAX where long is
    // 64-bit; text without leading digits gives 0.
    number = std::max<long>(INT_MIN, std::min<long>(INT_MAX, number));
    SetItemValue(call.pdev->context, rdmTelLine, static_cast<std::uint32_t>(static_cast<int>(number)));
    return 1;
}

ULONG GetDefaultSource(const EscapeCall& call)
{
    return AnswerItemWord(call, dmDefaultSource);
}
ULONG GetPrintMethod(const EscapeCall& call)
{
    return AnswerItemWord(call, rdmPrnMethod);
}
ULONG GetApiUseFlag(const EscapeCall& call)
{
    return AnswerItemWord(call, rdmAPIUseFlag);
}

// A UTF-16 path up to its terminator or the end of the input; a path that
// would not leave room for its terminator in the settings INI path is refused.
ULONG SetSettingsIniPath(const EscapeCall& call)
{
    if (!call.HasInput(2)) return RefuseInput(0);
    WCHAR* target = call.pdev->context->workArea->settingsIniPath;
    constexpr std::size_t kCapacity = std::size(decltype(ContextWorkArea::settingsIniPath){});
    // An odd last input byte is ignored.
    const std::size_t units = call.inSize / 2;
    std::size_t length = 0;
    while (length < units && ReadLe16(call.in + 2 * length) != 0) ++length;
    // The length excludes the terminator, so a path may hold at most kCapacity - 1 units; the rest
    // of the array is zero-filled.
    if (length >= kCapacity) return RefuseInput(0);
    for (std::size_t i = 0; i < length; ++i) target[i] = ReadLe16(call.in + 2 * i);
    std::fill(target + length, target + kCapacity, WCHAR{0});
    return 1;
}

ULONG SetOptionTexts(const EscapeCall& call)
{
    // A null input changes nothing; the escape answers 1 either way.
    if (call.in != nullptr) StoreOptionTexts(&call.pdev->jobCommands, call.in, call.inSize);
    return 1;
}

ULONG GetLibraryVersion(const EscapeCall& call)
{
    return AnswerText(call, kLibraryVersionText, sizeof kLibraryVersionText - 1);
}

ULONG GetSpoolLibraryName(const EscapeCall& call)
{
    const WCHAR* name = call.pdev->spoolLibraryName;
    char text[kSpoolLibraryNameBytes] = {};
    std::size_t length = 0;
    if (name != nullptr) {
        std::size_t units = 0;
        while (units < MAX_PATH && name[units] != 0) ++units;
        // The name is read up to MAX_PATH units or its terminator; a null name answers an empty
        // text.
        length = ToDeviceCode(text, sizeof text, name, units * sizeof(WCHAR), kDeviceCodeMode);
    }
    return AnswerText(call, text, length);
}

struct EscapeRow {
    ULONG first;
    ULONG last;
    ULONG (*handler)(const EscapeCall& call);
};

// Each row covers an inclusive range of escape numbers; a number in no row is unsupported.
constexpr EscapeRow kEscapeRows[] = {
    {kEscapeQuerySupport, kEscapeQuerySupport, QuerySupport},
    {kEscapeSetCopyCount, kEscapeSetCopyCount, SetCopyCount},
    {kEscapePassThrough, kEscapePassThrough, PassThrough},
    {kEscapeGetTechnology, kEscapeGetTechnology, GetTechnology},
    {kEscapeGetDeviceUnits, kEscapeGetDeviceUnits, GetDeviceUnits},
    {111, 116, SetSettingText},
    {kEscapeTelLine, kEscapeTelLine, SetTelLine},
    {118, 118, SetSettingText},
    {kEscapeDefaultSource, kEscapeDefaultSource, GetDefaultSource},
    {kEscapePrintMethod, kEscapePrintMethod, GetPrintMethod},
    {kEscapeSettingsIniPath, kEscapeSettingsIniPath, SetSettingsIniPath},
    {kEscapeOptionTexts, kEscapeOptionTexts, SetOptionTexts},
    {123, 125, SetSettingText},
    {kEscapeApiUseFlag, kEscapeApiUseFlag, GetApiUseFlag},
    {kEscapeLibraryVersion, kEscapeLibraryVersion, GetLibraryVersion},
    {kEscapeSpoolLibraryName, kEscapeSpoolLibraryName, GetSpoolLibraryName},
};

const EscapeRow* FindEscape(ULONG escape)
{
    for (const EscapeRow& row : kEscapeRows)
        if (escape >= row.first && escape <= row.last) return &row;
    return nullptr;
}

}  // namespace

BOOL IsEscapeSupported(const Pdev* pdev, ULONG escape)
{
    // Pass-through is supported only when the Pdev has a job binder; any other escape is supported
    // exactly when a row covers it.
    if (escape == kEscapePassThrough) return pdev != nullptr && pdev->jobBinder != 0;
    return FindEscape(escape) != nullptr;
}

ULONG FlushAndPassThrough(Pdev* pdev, const BYTE* bytes, std::uint16_t count)
{
    OutputStream& stream = pdev->stream;
    // Without an open document the bytes would go nowhere.
    if ((pdev->flags & kPdevOutputFailed) || !(pdev->flags & kPdevDocumentOpen) || stream.spool.module == nullptr ||
        stream.spool.writePrinter == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kEscapeError;
    }
    // Buffered output is flushed first, so the passed bytes reach the spooler after everything
    // already drawn; success answers the byte count.
    if (!FlushOutputStream(stream)) return kEscapeError;
    if (!WriteToSpool(stream, bytes, count)) return kEscapeError;
    return count;
}

ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    Pdev* pdev = ValidPdevOfSurface(surface);
    if (!pdev) return 0;
    // An invalid surface or an unsupported escape answers 0 without touching the buffers; a
    // supported escape always has a row, so FindEscape cannot answer null below.
    if (!IsEscapeSupported(pdev, escape)) return 0;
    const EscapeCall call{pdev, escape, inSize, static_cast<const BYTE*>(in), outSize, static_cast<BYTE*>(out)};
    return FindEscape(escape)->handler(call);
}

}  // namespace vexl
