// Storing changed values: a store pass that writes the printer's file and the
// settings INI on every pass, alone and while another process writes to the
// same disk. Two goals, each beside its figure from the same run:
// - the pass costs at most 1.5 times its floor: the same bytes of the same
//   two files written to new files, flushed and renamed into place by bare
//   system calls, run in turn with the passes;
// - the settings mutex is held at most 1 ms at a time, as nothing slow (no
//   flush to disk) happens under it: the longest hold of each pass, over at
//   least 1,000 passes, its 99th percentile at most 1 ms (the maximum shown
//   beside it; a shared machine stops a thread now and then).
// Each row also shows how many files each pass replaced.
#include "common/core/context.h"
#include "common/core/items.h"
#include "common/core/process.h"
#include "common/storage/directories.h"
#include "common/storage/persistence.h"
#include "common/wiring.h"
#include "store_floor.h"
#include "support/integration_fixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexl::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kHoldGoalMicros = 1000.0;
constexpr double kPassOverFloorGoal = 1.5;

// A machine with the package's printer and a context for it.
class StoreBench {
public:
    StoreBench()
    {
        machine_ = std::make_unique<test::TestMachine>();
        test::InstallDriverPrinter();
        printer_ = test::OpenDriverPrinter();
        context_ = CreateDriverContextEx(printer_, printer_, 0, kCallerPropertySheet, 0, nullptr);
    }
    ~StoreBench()
    {
        if (context_) ReleaseDriverContext(context_, kReleaseDestroy);
        if (printer_) ClosePrinter(printer_);
    }
    StoreBench(const StoreBench&) = delete;
    StoreBench& operator=(const StoreBench&) = delete;

    HANDLE printer() const { return printer_; }
    DriverContext* context() const { return context_; }
    const std::filesystem::path& root() const { return machine_->root(); }

private:
    std::unique_ptr<test::TestMachine> machine_;
    HANDLE printer_ = nullptr;
    DriverContext* context_ = nullptr;
};

ino_t InodeOf(const std::filesystem::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Another process that writes to the disk of the machine without pause:
// 4 MiB at a time, each flushed, until it is stopped.
class DiskWriter {
public:
    explicit DiskWriter(const std::filesystem::path& folder)
    {
        const std::filesystem::path file = folder / "disk-writer.bin";
        pid_ = ::fork();
        if (pid_ != 0) return;
        const std::string block(1 << 20, 'w');
        for (;;) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            for (int i = 0; i < 4 && fd >= 0; ++i) {
                if (::write(fd, block.data(), block.size()) < 0) break;
            }
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
    }
    ~DiskWriter()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

private:
    pid_t pid_ = -1;
};

// Store passes that each change one printer-data value and one value of
// the settings INI, so that each pass replaces both files; the floor in
// turn with them, in alternating order.
void RunChangedStores(benchmark::State& state, bool diskWriter)
{
    StoreBench bench;
    DriverContext* context = bench.context();
    if (!context) {
        state.SkipWithError("the package's printer has no context");
        return;
    }
    const WCHAR* iniPath = GetSettingsIniPath(context);
    const std::filesystem::path iniFile = iniPath ? machine::HostPath(iniPath) : std::filesystem::path();
    StoreItemsPass(bench.printer(), context, kAllAreas, kStoreForce);
    const std::filesystem::path printerFile = StoredPrinterFile(bench.root());

    std::unique_ptr<DiskWriter> writer;
    if (diskWriter) writer = std::make_unique<DiskWriter>(bench.root());
    TakeSettingsMutexHolds();
    std::int64_t iterations = 0, replaced = 0, failed = 0;
    std::vector<double> passes, floors, holds;
    bool floorFirst = false;
    StoredFiles floorFiles;
    for (auto _ : state) {
        if (floorFirst && !floorFiles.empty()) floors.push_back(FloorMicros(floorFiles));
        const auto n = static_cast<std::uint32_t>(iterations);
        SetItemValue(context, rdmLogging, 100 + n % 2);
        SetItemValue(context, rdmFrontFunc, 200 + n % 2);
        const ino_t printerBefore = InodeOf(printerFile);
        const ino_t iniBefore = InodeOf(iniFile);
        TakeSettingsMutexHolds();
        const Clock::time_point start = Clock::now();
        failed += !StoreItemsPass(bench.printer(), context, kAllAreas, kStoreForce);
        passes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        holds.push_back(std::chrono::duration<double, std::micro>(TakeSettingsMutexHolds().longest).count());
        replaced += (InodeOf(printerFile) != printerBefore) + (InodeOf(iniFile) != iniBefore);
        // The floor writes the bytes this pass wrote (read untimed).
        floorFiles = ReadStoredFiles({printerFile, iniFile});
        if (!floorFirst) floors.push_back(FloorMicros(floorFiles));
        floorFirst = !floorFirst;
        ++iterations;
    }
    writer.reset();
    const double count = static_cast<double>(iterations);
    const double pass = Percentile(passes, 0.5), floor = Percentile(floors, 0.5);
    const double holdP99 = Percentile(holds, 0.99);
    state.counters["passes"] = count;
    state.counters["pass_us"] = pass;
    state.counters["floor_us"] = floor;
    state.counters["pass_x_floor"] = pass / floor;
    state.counters["pass_x_goal"] = pass / floor / kPassOverFloorGoal;
    state.counters["hold_median_us"] = Percentile(holds, 0.5);
    state.counters["hold_p99_us"] = holdP99;
    state.counters["hold_max_us"] = Percentile(holds, 1.0);
    state.counters["hold_p99_x_goal"] = holdP99 / kHoldGoalMicros;
    state.counters["files_per_pass"] = static_cast<double>(replaced) / count;
    if (failed) state.SkipWithError("a store pass answered failure");
    if (std::any_of(floors.begin(), floors.end(), [](double f) { return f < 0; }))
        state.SkipWithError("the floor's system calls failed");
}

void BM_StoreWritesFiles(benchmark::State& state)
{
    RunChangedStores(state, false);
}
BENCHMARK(BM_StoreWritesFiles)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_StoreWritesFilesBesideDiskWriter(benchmark::State& state)
{
    RunChangedStores(state, true);
}
// At least 1,000 passes, so that the 99th percentile of the holds stands on ten.
BENCHMARK(BM_StoreWritesFilesBesideDiskWriter)->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace
}  // namespace vexl::bench
