// The printer's answers to a device query, as the status library hands them
// over: every data code and channel request answers from the input, with a
// size that may disagree with the bytes it writes, an entry count past the
// buffer, a failing read or a channel that does not open. The full query,
// the version query and the channel reads turn them into setting items.
#include "fuzz_support.h"

#include "common/storage/bidi_answer.h"
#include "common/storage/bidi_config.h"
#include "support/integration_fixture.h"
#include "ui/base/ui_context.h"
#include "ui/services/device_info.h"

#include <algorithm>
#include <cstring>

using namespace vexl;

namespace {

// One answer of the printer: how the call ends, the size it reports, the
// entries it claims and the bytes it writes.
struct Answer {
    std::uint8_t how = 0;  // bit 0: the call fails; bit 1: it fails with "treated as done"
    DWORD needed = 0;
    std::int32_t entries = 0;
    std::string_view bytes;
};

fuzz::InputReader* g_input = nullptr;

Answer NextAnswer()
{
    Answer answer;
    if (g_input == nullptr || g_input->empty()) return answer;
    answer.how = g_input->Byte();
    answer.needed = g_input->Le16();
    answer.entries = static_cast<std::int16_t>(g_input->Le16());
    answer.bytes = g_input->Bytes(g_input->Byte());
    return answer;
}

void Write(const Answer& answer, void* buffer, DWORD size)
{
    if (buffer != nullptr && size != 0 && !answer.bytes.empty())
        std::memcpy(buffer, answer.bytes.data(), std::min<std::size_t>(size, answer.bytes.size()));
}

BOOL Fails(const Answer& answer)
{
    if (answer.how & 2) SetLastError(kBidiErrorTreatedAsDone);
    else if (answer.how & 1) SetLastError(ERROR_ACCESS_DENIED);
    return (answer.how & 3) != 0;
}

BOOL OpenPrinter(const WCHAR*, HANDLE* handle, BOOL* supported)
{
    *handle = reinterpret_cast<HANDLE>(1);
    *supported = TRUE;
    return TRUE;
}
void ClosePrinterHandle(HANDLE) {}
BOOL StartQuery(HANDLE, HANDLE* query, DWORD, DWORD* result)
{
    *query = reinterpret_cast<HANDLE>(2);
    *result = 0;
    return !Fails(NextAnswer());
}
BOOL OpenChannel(HANDLE, HANDLE* query, DWORD, DWORD)
{
    *query = reinterpret_cast<HANDLE>(3);
    return !Fails(NextAnswer());
}
BOOL ModelName(HANDLE, DWORD, WCHAR* out, DWORD chars)
{
    const Answer answer = NextAnswer();
    const std::u16string name = fuzz::WideFromBytes(answer.bytes);
    const std::size_t count = std::min<std::size_t>(name.size(), chars);
    std::copy_n(name.data(), count, out);
    return !Fails(answer);
}
LONG ReadData(HANDLE, DWORD, void* buffer, DWORD size, DWORD* needed)
{
    const Answer answer = NextAnswer();
    if (needed != nullptr) *needed = answer.needed;
    if (answer.how & 1) return -1;
    Write(answer, buffer, size);
    return answer.entries;
}
BOOL ChannelRequest(HANDLE, DWORD, DWORD, void* buffer, DWORD size, DWORD* needed)
{
    const Answer answer = NextAnswer();
    if (needed != nullptr) *needed = answer.needed;
    Write(answer, buffer, size);
    return !Fails(answer);
}

const BidiLibraryInterface kPrinter = {
    {}, OpenPrinter, ClosePrinterHandle, StartQuery, OpenChannel, ModelName, nullptr, ReadData, ChannelRequest,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InstallPackagePrinter();
    fuzz::InputReader input(data, size);
    const std::uint8_t road = input.Byte();
    g_input = &input;
    HANDLE printer = test::OpenDriverPrinter();
    if (printer == nullptr) return 0;
    DriverContext* context = ui::CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet);
    if (context != nullptr) {
        const BidiQuery query{&kPrinter, reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(2)};
        switch (road % 4) {
        case 0: ReadPrinterConfigFull(query, context); break;
        case 1: ReadPrinterConfigStatus(query, context); break;
        case 2: ReadEmulationVersion(query, context); break;
        default: ui::QueryMemoryType(&kPrinter, query.printer, query.query, context); break;
        }
        ReleaseDriverContext(context, kReleaseDestroy);
    }
    ClosePrinter(printer);
    g_input = nullptr;
    return 0;
}
