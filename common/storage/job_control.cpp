/*
 * Carries job settings between the driver's setting items and a job control plug-in library loaded
 * at runtime. kJobValueRows ties each value id to a mask bit, a setting item and a source kind;
 * requests walk a mask in table order and read or write each value through the interface table
 * BindJobControlPlugin negotiates, newest version first. The binding, its granted version and the
 * open connection live in the context's work area, so a plug-in bound and a session opened by one
 * request are reused by later read and write requests until CloseAndUnbind.
 * ReadJobControlValueForPrinter instead loads, opens and closes its own copy of all this for one
 * value keyed by a printer handle.
 */
#include "common/storage/job_control.h"

#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/languages.h"
#include "common/core/modeldb.h"
#include "common/core/printer.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/core/switches.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/spooler.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vexl {
namespace {

// What a value carries and how it is taken from the context.
enum class JobValueSource {
    TextItem,       // a text setting, both ways
    NumberItem,     // a numeric setting carried as decimal text, both ways
    DriverFamily,   // kJobControlDriverFamily, written only
    DriverVersion,  // wdmDriverVersion completed by the settings modules, written only
    Language,       // the LANGID of rdmLanguageID as a number, written only
};

// maskBit selects the row in a request mask; item is 0 when the value has no setting of its own.
struct JobValueRow {
    std::uint32_t id;
    std::uint32_t maskBit;
    std::uint16_t item;
    JobValueSource source;
};

// In the order the masks are walked.
constexpr JobValueRow kJobValueRows[] = {
    {kJobValueUserCode, 0x1, rdmUserCode, JobValueSource::TextItem},
    {kJobValueOwnerName, 0x2, rdmOwnerName, JobValueSource::TextItem},
    {kJobValueJobPassword, 0x4, rdmJOBPassword, JobValueSource::TextItem},
    {kJobValueUserId, 0x8, rdmUserID, JobValueSource::TextItem},
    {kJobValueDocumentName, 0x10, rdmDocumentName, JobValueSource::TextItem},
    {kJobValueTelNo, 0x20, rdmTelNo, JobValueSource::TextItem},
    {kJobValueTelLine, 0x40, rdmTelLine, JobValueSource::NumberItem},
    {kJobValueStoredPassword, 0x80, rdmStoredPassword, JobValueSource::TextItem},
    {kJobValueDriverFamily, 0x100, 0, JobValueSource::DriverFamily},
    {kJobValueDriverVersion, 0x200, wdmDriverVersion, JobValueSource::DriverVersion},
    {kJobValueLanguage, 0x400, rdmLanguageID, JobValueSource::Language},
    {kJobValueAuthUserName, 0x800, wdmAuthenticationUserName, JobValueSource::TextItem},
    {kJobValueAuthPassword, 0x1000, wdmAuthenticationPassword, JobValueSource::TextItem},
    {kJobValueAuthNetworkKey, 0x2000, wdmAuthenticationNetworkKey, JobValueSource::TextItem},
};

// Versions asked for when binding, newest first.
constexpr std::uint16_t kBindVersions[] = {kJobControlVersion261, kJobControlVersion260, kJobControlVersion259,
                                           kJobControlVersion258, kJobControlVersion257};
// Versions asked for by the context-free read.
constexpr std::uint16_t kPrinterReadVersions[] = {kJobControlVersion258, kJobControlVersion257};

// Bytes of the buffer of a number carried as text, of the family word and of the version text.
constexpr DWORD kShortTextBytes = 32;
// 16 characters fill the same 32 bytes as kShortTextBytes.
constexpr std::uint32_t kDriverVersionChars = 16;

// Buffer sizes of the context-free read by value id.
struct PrinterReadSize {
    std::uint32_t id;
    DWORD bytes;
};
// Sizes in bytes, terminator included; ids not listed get kPrinterReadOtherBytes.
constexpr PrinterReadSize kPrinterReadSizes[] = {
    {kJobValueUserCode, 18},     {kJobValueOwnerName, 34}, {kJobValueJobPassword, 18}, {kJobValueUserId, 18},
    {kJobValueDocumentName, 34}, {kJobValueTelNo, 130},    {kJobValueTelLine, 18},     {kJobValueStoredPassword, 18},
};
// Two bytes, a single WCHAR.
constexpr DWORD kPrinterReadOtherBytes = 2;

// Linear search; an id not in the table gives null, which callers answer with kJobControlMoreData.
const JobValueRow* FindJobValueRow(std::uint32_t id)
{
    for (const JobValueRow& row : kJobValueRows)
        if (row.id == id) return &row;
    return nullptr;
}

// Dereferences context and its workArea without a check; JobControlRequest tests both before
// reaching here.
JobControlBinding& BindingOf(DriverContext* context)
{
    return context->workArea->jobControl;
}

const JobControlInterface* InterfaceOf(DriverContext* context)
{
    return BindingOf(context).iface;
}

// Bytes of a value's text buffer: the item's length doubled, or the short-text size.
DWORD ValueBufferBytes(DriverContext* context, const JobValueRow& row)
{
    // An item of length 17 gives 34 bytes; a text item missing from the context gives 0, and the
    // read or write is then skipped.
    if (row.source != JobValueSource::TextItem) return kShortTextBytes;
    const SettingItemDescriptor* item = FindItem(context, row.item);
    return item ? 2 * ItemLength(*item) : 0;
}

// The number a text starts with, in decimal; stops short of overflow.
std::uint32_t ParseLeadingNumber(const WCHAR* text)
{
    std::uint32_t number = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        const std::uint32_t digit = static_cast<std::uint32_t>(*text - u'0');
        // Stops before the next digit would overflow: "4294967296" yields 429496729, because
        // 429496729 * 10 + 6 exceeds the 32-bit maximum. Any non-digit also stops, so "12ab" gives
        // 12 and "" gives 0.
        if (number > (std::numeric_limits<std::uint32_t>::max() - digit) / 10) break;
        number = number * 10 + digit;
    }
    return number;
}

void FormatNumber(std::uint32_t number, WCHAR* out, std::size_t chars)
{
    const std::string digits = std::to_string(number);
    // Keeps the leading digits when chars is too small and always terminates; chars must be at
    // least 1.
    const std::size_t count = std::min(digits.size(), chars - 1);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<WCHAR>(digits[i]);
    out[count] = 0;
}

std::uint32_t GetLanguageLangIdNumber(DriverContext* context)
{
    std::uint16_t sublanguage = 0;
    const std::uint8_t primary =
        GetLanguageLangId(static_cast<std::uint8_t>(GetItemValue(context, rdmLanguageID)), &sublanguage);
    // Puts the sublanguage above the 10-bit primary language, the LANGID layout: primary 0x09 with
    // sublanguage 0x01 gives 0x0409.
    return static_cast<std::uint32_t>(sublanguage << 10) | primary;
}

bool IsSizeAnswer(int result)
{
    // A size probe without a buffer answers 0 or kJobControlMoreData when it reported a size;
    // anything else is an error.
    return result == 0 || result == kJobControlMoreData;
}

void ClearDllUserCodeFlags(DriverContext* context)
{
    SetDllUserCodeFlagOff(context);
    SetDllUserCodeFlag2Off(context);
}

// Stores a text read from the plug-in into the value's setting.
void StoreReadValue(DriverContext* context, const JobValueRow& row, const WCHAR* text)
{
    // An empty read leaves the setting as it was.
    if (text[0] == 0) return;
    if (row.source == JobValueSource::NumberItem) {
        SetItemValue(context, row.item, ParseLeadingNumber(text));
        return;
    }
    SetItemString(context, FindItem(context, row.item), text);
}

void ClearSetting(DriverContext* context, const JobValueRow& row)
{
    SettingItemDescriptor* item = FindItem(context, row.item);
    if (row.source == JobValueSource::NumberItem) {
        // Numbers go back to the model default here, while ClearJobControlValue sets them to 0.
        ResetItemToModelDefault(context, item);
    } else if (row.source == JobValueSource::TextItem) {
        SetItemString(context, item, u"");
    }
}

}  // namespace

void ClearJobControlValue(DriverContext* context, std::uint32_t valueId)
{
    if (context == nullptr) return;
    for (const JobValueRow& row : kJobValueRows) {
        // The family row has no item and is skipped; the version and language rows match but
        // change nothing, being neither text nor number.
        if (row.id != valueId || row.item == 0) continue;
        // The authentication texts are the plug-in's only with feature class 0.
        if (valueId >= kJobValueAuthUserName && valueId <= kJobValueAuthNetworkKey && !IsFeatureClassOn(context, 0, 0))
            return;
        if (row.source == JobValueSource::NumberItem)
            SetItemValue(context, row.item, 0);
        else if (row.source == JobValueSource::TextItem)
            SetItemString(context, FindItem(context, row.item), u"");
        return;
    }
}

namespace {

// The text of a value to write into buffer (chars characters).
void ComposeWriteText(DriverContext* context, const JobValueRow& row, WCHAR* buffer, std::size_t chars)
{
    switch (row.source) {
    case JobValueSource::TextItem:
        GetItemString(context, FindItem(context, row.item), buffer, chars);
        break;
    case JobValueSource::NumberItem:
        FormatNumber(GetItemValue(context, row.item), buffer, chars);
        break;
    case JobValueSource::DriverFamily:
        std::char_traits<WCHAR>::copy(buffer, kJobControlDriverFamily,
                                      std::char_traits<WCHAR>::length(kJobControlDriverFamily) + 1);
        break;
    case JobValueSource::DriverVersion: {
        // The item's text is cut to 16 characters, the settings modules may rewrite it through the
        // record, and the last character is then forced to the terminator so the text stays within
        // 16 characters.
        GetItemString(context, FindItem(context, row.item), buffer, kDriverVersionChars);
        DriverVersionTextRecord record{buffer, kDriverVersionChars};
        NotifySettingsModules(context, kModuleEventDriverVersionText, &record);
        buffer[kDriverVersionChars - 1] = 0;
        break;
    }
    case JobValueSource::Language:
        // Language values are sent as numbers by WriteJobControlValues before this is reached, so
        // nothing is composed.
        break;
    }
}

bool IsSkippedForVersion(std::uint32_t id, std::uint16_t version)
{
    // Versions before 258 take none of the family, version and language values, and versions
    // before 260 none of the authentication texts; a binding granted 259 writes the family but
    // skips the three authentication values.
    if (version < kJobControlVersion258 && id >= kJobValueDriverFamily && id <= kJobValueLanguage) return true;
    return version < kJobControlVersion260 && id >= kJobValueAuthUserName && id <= kJobValueAuthNetworkKey;
}

void ReadMaskedValues(DriverContext* context, std::uint32_t mask)
{
    // Each result is dropped, so one failed value does not stop the rest of the mask.
    for (const JobValueRow& row : kJobValueRows)
        if (mask & row.maskBit) ReadJobControlValue(context, row.id);
}

void WriteMaskedValues(DriverContext* context, std::uint32_t mask, std::uint32_t request)
{
    for (const JobValueRow& row : kJobValueRows)
        if (mask & row.maskBit) WriteJobControlValues(context, row.id, request);
}

int BindAndOpen(DriverContext* context)
{
    // Leaves the plug-in bound and the session open for later kept requests; a bind failure skips
    // the open.
    const int bound = BindJobControlPlugin(&BindingOf(context), context);
    return bound != 0 ? bound : OpenJobControlSession(context);
}

void CloseAndUnbind(DriverContext* context)
{
    CloseJobControlSession(context);
    UnbindJobControlPlugin(&BindingOf(context), context);
}

// Bind, open the connection, run work on it when it opened, close, unbind.
template <typename Work> int RunInSession(DriverContext* context, Work work)
{
    const int bound = BindJobControlPlugin(&BindingOf(context), context);
    if (bound != 0) return bound;
    const int opened = OpenJobControlSession(context);
    // Binding and session are released whatever the open returned; the answer is the open's
    // result, never the work's.
    if (opened == 0) work();
    CloseAndUnbind(context);
    return opened;
}

// Bind, one printer call, unbind.
int RunPrinterCall(DriverContext* context, int (*call)(DriverContext*))
{
    const int bound = BindJobControlPlugin(&BindingOf(context), context);
    if (bound != 0) return bound;
    const int result = call(context);
    UnbindJobControlPlugin(&BindingOf(context), context);
    return result;
}

// The error of a failed load or look-up; never 0, so that a failure cannot pass for success.
int LastErrorOr(DWORD fallback)
{
    const DWORD error = GetLastError();
    return static_cast<int>(error != 0 ? error : fallback);
}

// Asks for the versions in order; the first granted one with a table wins.
template <std::size_t N>
int TakeVersionedInterface(JobControlGetInterfaceFunction getInterface, const std::uint16_t (&versions)[N],
                           JobControlInterface** table, std::uint16_t* granted)
{
    // Stays kJobControlMoreData only if the list were empty.
    int result = kJobControlMoreData;
    for (std::uint16_t version : versions) {
        *granted = version;
        *table = nullptr;
        result = getInterface(version, table);
        if (result == 0 && *table != nullptr) return 0;
        // A zero answer without a table becomes ERROR_INVALID_DATA. Example: 261 refused, 260
        // answering 0 with no table, 259 granted returns 0 with granted 259. When all fail, the
        // last answer is returned and granted holds the oldest version tried.
        if (result == 0) result = ERROR_INVALID_DATA;
    }
    *table = nullptr;
    return result;
}

// ---- the context-free read ------------------------------------------------------------------------------

DWORD PrinterReadBytes(std::uint32_t valueId)
{
    for (const PrinterReadSize& size : kPrinterReadSizes)
        if (size.id == valueId) return size.bytes;
    return kPrinterReadOtherBytes;
}

}  // namespace

std::u16string GetJobControlLibraryPath()
{
    WCHAR directory[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    // Zero means failure and MAX_PATH or more means the buffer was too small; both give an empty
    // path.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::u16string(directory) + u"\\" + kJobControlLibraryName;
}

bool LoadJobControlLibrary(JobControlLibrary* library)
{
    const std::u16string path = GetJobControlLibraryPath();
    if (path.empty()) return false;
    library->module = LoadLibraryW(path.c_str());
    if (library->module == nullptr) return false;
    library->getInterface = reinterpret_cast<JobControlGetInterfaceFunction>(
        reinterpret_cast<void*>(GetProcAddress(library->module, kJobControlGetInterfaceName)));
    library->dispose = reinterpret_cast<JobControlDisposeInterfaceFunction>(
        reinterpret_cast<void*>(GetProcAddress(library->module, kJobControlDisposeInterfaceName)));
    // A false result can still leave module loaded, and the caller must free it.
    return library->getInterface != nullptr && library->dispose != nullptr;
}

int TakeJobControlInterface(JobControlGetInterfaceFunction getInterface, JobControlInterface** table,
                            std::uint16_t* granted)
{
    return TakeVersionedInterface(getInterface, kBindVersions, table, granted);
}

namespace {

// What the context-free read holds open; each part is closed by ClosePrinterRead.
struct PrinterRead {
    HMODULE module = nullptr;
    JobControlDisposeInterfaceFunction dispose = nullptr;
    JobControlInterface* table = nullptr;
    HANDLE connection = nullptr;
    bool connected = false;
};

void ClosePrinterRead(PrinterRead& read)
{
    // Closed in reverse order of opening, session, table, library, since the table's functions
    // live in the module.
    if (read.connected && read.table->closeSession) read.table->closeSession(read.connection);
    if (read.table && read.dispose) read.dispose(read.table);
    if (read.module) FreeLibrary(read.module);
}

bool OpenPrinterRead(PrinterRead& read, const std::u16string& printerName)
{
    JobControlLibrary library;
    const bool loaded = LoadJobControlLibrary(&library);
    // Module and dispose are kept before the check so ClosePrinterRead frees a library that loaded
    // even when its exports were missing.
    read.module = library.module;
    read.dispose = library.dispose;
    if (!loaded) return false;
    const JobControlGetInterfaceFunction getInterface = library.getInterface;
    std::uint16_t granted = 0;
    if (TakeVersionedInterface(getInterface, kPrinterReadVersions, &read.table, &granted) != 0) return false;
    // read.table is set whenever this is reached, so ClosePrinterRead disposes it even on this
    // failure.
    if (read.table->openSession == nullptr || read.table->getValue == nullptr) return false;
    read.connected = read.table->openSession(printerName.c_str(), &read.connection) == 0;
    return read.connected;
}

}  // namespace

// ---- requests ------------------------------------------------------------------------------------------

int JobControlRequest(DriverContext* context, std::uint32_t request, std::uint32_t mask)
{
    if (context == nullptr || context->workArea == nullptr) return ERROR_INVALID_PARAMETER;
    switch (request) {
    // Reads and writes use the kept session; without one each value answers 0 and nothing changes.
    case kJobControlReadValues:
        ReadMaskedValues(context, mask);
        return 0;
    case kJobControlWriteValues:
    case kJobControlClearValues:
        WriteMaskedValues(context, mask, request);
        return 0;
    case kJobControlOpenKept:
        return BindAndOpen(context);
    case kJobControlOpenKeptAndRead: {
        const int result = BindAndOpen(context);
        // All values are read into the settings only if bind and open both succeeded; the user
        // code flags are cleared either way.
        if (result == 0) ReadMaskedValues(context, kJobControlAllValues);
        ClearDllUserCodeFlags(context);
        return result;
    }
    case kJobControlCloseKept:
    case kJobControlCloseKept2:
        CloseAndUnbind(context);
        return 0;
    case kJobControlOpenPrinter: {
        const int result = RunPrinterCall(context, OpenJobControlPrinter);
        ClearDllUserCodeFlags(context);
        return result;
    }
    case kJobControlClosePrinter:
        return RunPrinterCall(context, CloseJobControlPrinter);
    case kJobControlGetValues: {
        const int result = RunInSession(context, [&] { ReadMaskedValues(context, mask); });
        ClearDllUserCodeFlags(context);
        return result;
    }
    case kJobControlSetValues:
        return RunInSession(context, [&] { WriteMaskedValues(context, mask, kJobControlWriteValues); });
    // Unknown requests do nothing and report success.
    default:
        return 0;
    }
}

int GetJobControlValues(DriverContext* context, std::uint32_t mask)
{
    return JobControlRequest(context, kJobControlGetValues, mask);
}

int SetJobControlValues(DriverContext* context, std::uint32_t mask)
{
    return JobControlRequest(context, kJobControlSetValues, mask);
}

int GetJobControlValuesIfOn(DriverContext* context, std::uint32_t mask)
{
    // With job control off nothing is bound and 0 is returned.
    return IsJobControlEnabled() ? GetJobControlValues(context, mask) : 0;
}

int SetJobControlValuesIfOn(DriverContext* context, std::uint32_t mask)
{
    return IsJobControlEnabled() ? SetJobControlValues(context, mask) : 0;
}

// ---- binding ---------------------------------------------------------------------------------------------

int BindJobControlPlugin(JobControlBinding* binding, DriverContext* context)
{
    (void)context;
    if (binding == nullptr) return ERROR_INVALID_PARAMETER;
    // A bound context keeps its interface: the open connection belongs to it.
    if (binding->module != nullptr && binding->iface != nullptr) return 0;
    if (binding->module == nullptr) {
        *binding = {};
        binding->module = LoadLibraryW(kJobControlLibraryName);
        if (binding->module == nullptr) return LastErrorOr(ERROR_MOD_NOT_FOUND);
    }
    binding->getInterface = GetProcAddress(binding->module, kJobControlGetInterfaceName);
    binding->disposeInterface = GetProcAddress(binding->module, kJobControlDisposeInterfaceName);
    int result = 0;
    if (binding->getInterface == nullptr || binding->disposeInterface == nullptr) {
        result = LastErrorOr(ERROR_PROC_NOT_FOUND);
    } else {
        auto getInterface =
            reinterpret_cast<JobControlGetInterfaceFunction>(reinterpret_cast<void*>(binding->getInterface));
        result = TakeJobControlInterface(getInterface, &binding->iface, &binding->version);
    }
    // Any failure unbinds and frees the library, so no half-bound state is kept.
    if (result != 0) UnbindJobControlPlugin(binding, context);
    return result;
}

int UnbindJobControlPlugin(JobControlBinding* binding, DriverContext* context)
{
    (void)context;
    if (binding == nullptr) return 0;
    // The table is disposed only when both exports and the table are known; the pointers and
    // module are then cleared, so a second call does nothing and still returns 0.
    if (binding->getInterface != nullptr && binding->disposeInterface != nullptr && binding->iface != nullptr) {
        auto dispose =
            reinterpret_cast<JobControlDisposeInterfaceFunction>(reinterpret_cast<void*>(binding->disposeInterface));
        dispose(binding->iface);
    }
    binding->getInterface = nullptr;
    binding->disposeInterface = nullptr;
    binding->iface = nullptr;
    if (binding->module != nullptr) FreeLibrary(binding->module);
    binding->module = nullptr;
    return 0;
}

// ---- printer and connection --------------------------------------------------------------------------------

int OpenJobControlPrinter(DriverContext* context)
{
    const JobControlInterface* table = InterfaceOf(context);
    if (table == nullptr || table->openPrinter == nullptr) return ERROR_INVALID_FUNCTION;
    return table->openPrinter(context->workArea->printerName);
}

int CloseJobControlPrinter(DriverContext* context)
{
    const JobControlInterface* table = InterfaceOf(context);
    if (table == nullptr || table->closePrinter == nullptr) return ERROR_INVALID_FUNCTION;
    return table->closePrinter(context->workArea->printerName);
}

int OpenJobControlSession(DriverContext* context)
{
    JobControlBinding& binding = BindingOf(context);
    // An open connection is reused, so repeated opens in one kept session do not stack.
    if (binding.connection != nullptr) return 0;
    if (binding.iface == nullptr || binding.iface->openSession == nullptr) return ERROR_INVALID_FUNCTION;
    HANDLE connection = nullptr;
    const int result = binding.iface->openSession(context->workArea->printerName, &connection);
    // A connection counts only when the plug-in reports success.
    if (result == 0) binding.connection = connection;
    return result;
}

int CloseJobControlSession(DriverContext* context)
{
    JobControlBinding& binding = BindingOf(context);
    if (binding.connection == nullptr) return 0;
    int result = 0;
    if (binding.iface != nullptr && binding.iface->closeSession != nullptr)
        result = binding.iface->closeSession(binding.connection);
    // Cleared even when the plug-in's close fails, so the next open starts a new connection.
    binding.connection = nullptr;
    return result;
}

// ---- values ---------------------------------------------------------------------------------------------------

int ReadJobControlValue(DriverContext* context, std::uint32_t valueId)
{
    const JobControlBinding& binding = BindingOf(context);
    // Without a session nothing is read and 0 is returned.
    if (binding.connection == nullptr) return 0;
    const JobValueRow* row = FindJobValueRow(valueId);
    // Only text and number rows can be read; family, version and language answer
    // kJobControlMoreData.
    if (row == nullptr || (row->source != JobValueSource::TextItem && row->source != JobValueSource::NumberItem))
        return kJobControlMoreData;
    const JobControlInterface* table = binding.iface;
    if (table == nullptr || table->getAttributes == nullptr || table->getValue == nullptr)
        return ERROR_INVALID_FUNCTION;

    const DWORD bytes = ValueBufferBytes(context, *row);
    if (bytes < sizeof(WCHAR)) return 0;
    std::vector<WCHAR> text(bytes / sizeof(WCHAR), 0);
    DWORD flags = 0;
    // A value the plug-in does not mark readable is skipped with 0.
    if (table->getAttributes(binding.connection, valueId, &flags) != 0 || (flags & kJobControlReadable) == 0) return 0;

    DWORD needed = 0;
    // The first call passes no buffer to learn the size in needed.
    int result = table->getValue(binding.connection, valueId, kJobControlKindText, nullptr, 0, &needed);
    // A probe answering kJobControlMoreData with needed 0 becomes 0; any other error passes
    // through unchanged.
    if (!IsSizeAnswer(result) || needed == 0) return result == kJobControlMoreData ? 0 : result;
    const auto read = [&](void* buffer, DWORD size) {
        return table->getValue(binding.connection, valueId, kJobControlKindText, buffer, size, &needed);
    };
    result = ReadJobControlValueOfSize(read, needed, reinterpret_cast<std::uint8_t*>(text.data()), bytes);
    // A failed read brings nothing; what the buffer holds then is not a value.
    if (result == 0) StoreReadValue(context, *row, text.data());
    return result;
}

int WriteJobControlValues(DriverContext* context, std::uint32_t valueId, std::uint32_t request)
{
    const JobControlBinding& binding = BindingOf(context);
    if (binding.connection == nullptr) return 0;
    const JobValueRow* row = FindJobValueRow(valueId);
    if (row == nullptr) return kJobControlMoreData;
    // Values newer than the bound version count as written, 0, without calling the plug-in.
    if (IsSkippedForVersion(valueId, binding.version)) return 0;
    const JobControlInterface* table = binding.iface;
    if (table == nullptr || table->setValue == nullptr) return ERROR_INVALID_FUNCTION;

    // For a clear request the setting is reset first, so the value then sent is the cleared one.
    if (request == kJobControlClearValues) ClearSetting(context, *row);
    if (row->source == JobValueSource::Language) {
        const std::uint32_t langId = GetLanguageLangIdNumber(context);
        // The LANGID goes as a 4-byte number rather than text.
        return table->setValue(binding.connection, valueId, kJobControlKindNumber, &langId, sizeof(langId));
    }
    const DWORD bytes = ValueBufferBytes(context, *row);
    if (bytes < sizeof(WCHAR)) return 0;
    std::vector<WCHAR> text(bytes / sizeof(WCHAR), 0);
    ComposeWriteText(context, *row, text.data(), text.size());
    // The whole buffer is sent, trailing zeros included, not just the text's length.
    return table->setValue(binding.connection, valueId, kJobControlKindText, text.data(), bytes);
}

BOOL ReadJobControlValueForPrinter(HANDLE printer, std::uint32_t valueId, std::uint32_t kind, WCHAR* out)
{
    if (out == nullptr) return FALSE;
    const DWORD bytes = PrinterReadBytes(valueId);
    // out must hold PrinterReadBytes(valueId) bytes, 130 for the telephone number; it is zeroed
    // first so a failure leaves an empty text.
    std::memset(out, 0, bytes);
    std::u16string printerName;
    if (!ReadPrinterName(printer, printerName)) return FALSE;

    PrinterRead read;
    bool done = OpenPrinterRead(read, printerName);
    if (done) {
        DWORD needed = 0;
        int result = read.table->getValue(read.connection, valueId, kind, nullptr, 0, &needed);
        // No value, or a size of zero, leaves done true with out empty.
        if (result != kJobControlNoValue && needed != 0) {
            const auto readValue = [&](void* buffer, DWORD size) {
                return read.table->getValue(read.connection, valueId, kind, buffer, size, &needed);
            };
            // When the probe answered an error, result keeps it, so done turns false and out is
            // zeroed again.
            if (IsSizeAnswer(result))
                result = ReadJobControlValueOfSize(readValue, needed, reinterpret_cast<std::uint8_t*>(out), bytes);
            done = result == 0;
            if (!done) std::memset(out, 0, bytes);
        }
    }
    // Runs whether or not the open succeeded, releasing whatever part of the read got opened.
    ClosePrinterRead(read);
    return done ? TRUE : FALSE;
}

}  // namespace vexl
