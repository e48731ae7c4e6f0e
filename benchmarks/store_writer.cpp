// One writer of the store benchmark's many-writers row, a process started
// anew for each writer: it opens the printer of the machine itself and
// makes its own context, as a program of its own does, then waits for the
// start and stores its passes.
//
//   store_writer <machine root> <writer> <passes> <pace µs>
//
// Writes "r" when it is ready, then reads one byte from standard input (the
// start); each pass changes a
// printer-data value and an INI value to values no other writer stores.
// With a pace of 0 the passes follow one another; otherwise they start at
// random times, on average one a pace, as a person's stores would (the
// gaps drawn from an exponential spread). Writes a WriterReport and the
// figures of each pass (store_writer.h) to standard output. Exit code 0, or
// 1 when the arguments are wrong or the printer has no context.
#include "common/core/context.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/process.h"
#include "common/model/model_list.h"
#include "common/storage/persistence.h"
#include "common/wiring.h"
#include "platform/flush_count.h"
#include "platform/machine.h"
#include "platform/spooler.h"
#include "store_writer.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t SteadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

double Micros(std::chrono::nanoseconds time)
{
    return std::chrono::duration<double, std::micro>(time).count();
}

int RunWriter(const char* root, int writer, int passes, double paceMicros)
{
    using namespace vexl;
    machine::Use(root);
    InstallDefaultServices();
    std::u16string name = u"Office [2nd floor]";
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return 1;
    DriverContext* context = CreateDriverContextEx(printer, printer, 0, kCallerPropertySheet, 0, nullptr);
    if (!context) return 1;
    char go = 0;
    if (!WriteAll(STDOUT_FILENO, "r", 1) || ::read(STDIN_FILENO, &go, 1) != 1) return 1;

    bench::WriterReport report;
    std::vector<double> figures;
    figures.reserve(static_cast<std::size_t>(passes) * bench::kFiguresPerPass);
    std::mt19937_64 random(static_cast<std::uint64_t>(SteadyNanos()) ^ static_cast<std::uint64_t>(writer));
    std::exponential_distribution<double> gap(paceMicros > 0 ? 1.0 / paceMicros : 1.0);
    const std::int64_t flushesBefore = machine::FlushesSoFar();
    const std::int64_t flushNanosBefore = machine::FlushNanosSoFar();
    report.startNanos = SteadyNanos();
    Clock::time_point next = Clock::now();
    for (int n = 0; n < passes; ++n) {
        if (paceMicros > 0) {
            next += std::chrono::microseconds(static_cast<std::int64_t>(gap(random)));
            std::this_thread::sleep_until(next);
        }
        const auto value = static_cast<std::uint32_t>(1000 + writer * 100000 + n);
        SetItemValue(context, rdmLogging, value);
        SetItemValue(context, rdmFrontFunc, value);
        TakeSettingsMutexHolds();
        TakeStoreTurnWaits();
        const Clock::time_point start = Clock::now();
        report.failed += !StoreItemsPass(printer, context, kAllAreas, kStoreForce);
        const Clock::time_point end = Clock::now();
        const SettingsMutexHolds holds = TakeSettingsMutexHolds();
        figures.push_back(Micros(holds.longest));
        figures.push_back(Micros(TakeStoreTurnWaits().total));
        figures.push_back(Micros(end - start));
        figures.push_back(Micros(holds.longestOnProcessor));
        ++report.passes;
    }
    report.endNanos = SteadyNanos();
    report.flushes = machine::FlushesSoFar() - flushesBefore;
    report.flushNanos = machine::FlushNanosSoFar() - flushNanosBefore;
    const bool sent = WriteAll(STDOUT_FILENO, &report, sizeof report) &&
                      WriteAll(STDOUT_FILENO, figures.data(), figures.size() * sizeof(double));
    ReleaseDriverContext(context, kReleaseDestroy);
    ClosePrinter(printer);
    FreeCompiledModelList();
    return sent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) return 1;
    return RunWriter(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]));
}
