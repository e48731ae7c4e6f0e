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
// Each row also shows how many files each pass replaced, and the pass's own
// time beside the floor: the median of each pass less the floor run next to
// it, at most 0.3 ms where no disk writer runs beside it.
//
// Many writers: 8 processes, each started anew and opening the printer
// itself, store changed passes on one printer at once, beside 1 process
// alone in the same run. Goals: the longest hold of the settings mutex of
// each pass, over all passes of the 8, its 99th percentile at most 1 ms and
// its maximum at most 5 ms; at most 2 flushes to disk a pass (the layer's
// own count of its flushes); the 8 together store at least as many passes a
// second as the one alone; and with the 8 storing now and then, a pass's
// median latency at most twice one writer's. The waits for the stores'
// turn are shown beside the holds, and so is the most processor time one
// hold took (`hold_on_cpu_max_us`): a hold far longer than that spent the
// rest off the processor, its thread put aside by the scheduler of a busy
// machine. Beside them, what each run's flushes to disk took a pass, and
// the lone writer's figures of its first and last run apart
// (`one_first_...`, `one_last_...`): on a disk other people write to, a
// throughput or latency apart from one writer's moves with the flushes.
#include "common/core/context.h"
#include "common/core/items.h"
#include "common/core/process.h"
#include "common/model/model_list.h"
#include "common/storage/directories.h"
#include "common/storage/persistence.h"
#include "common/wiring.h"
#include "platform/flush_count.h"
#include "store_floor.h"
#include "store_writer.h"
#include "support/integration_fixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vexl::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kHoldGoalMicros = 1000.0;
constexpr double kPassOverFloorGoal = 1.5;
constexpr double kOwnTimeGoalMicros = 300.0;
constexpr double kHoldMaxGoalMicros = 5000.0;
constexpr double kFlushesPerPassGoal = 2.0;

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
        FreeCompiledModelList();  // the models the process listed for the machine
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
    std::vector<double> passes, floors, holds, holdsOnProcessor, cpu, floorCpu;
    bool floorFirst = false;
    StoredFiles floorFiles;
    for (auto _ : state) {
        if (floorFirst && !floorFiles.empty()) floors.push_back(FloorMicros(floorFiles, &floorCpu));
        const auto n = static_cast<std::uint32_t>(iterations);
        SetItemValue(context, rdmLogging, 100 + n % 2);
        SetItemValue(context, rdmFrontFunc, 200 + n % 2);
        const ino_t printerBefore = InodeOf(printerFile);
        const ino_t iniBefore = InodeOf(iniFile);
        TakeSettingsMutexHolds();
        const double cpuStart = ThreadCpuMicros();
        const Clock::time_point start = Clock::now();
        failed += !StoreItemsPass(bench.printer(), context, kAllAreas, kStoreForce);
        passes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        cpu.push_back(ThreadCpuMicros() - cpuStart);
        const SettingsMutexHolds held = TakeSettingsMutexHolds();
        holds.push_back(std::chrono::duration<double, std::micro>(held.longest).count());
        holdsOnProcessor.push_back(std::chrono::duration<double, std::micro>(held.longestOnProcessor).count());
        replaced += (InodeOf(printerFile) != printerBefore) + (InodeOf(iniFile) != iniBefore);
        // The floor writes the bytes this pass wrote (read untimed).
        floorFiles = ReadStoredFiles({printerFile, iniFile});
        if (!floorFirst) floors.push_back(FloorMicros(floorFiles, &floorCpu));
        floorFirst = !floorFirst;
        ++iterations;
    }
    writer.reset();
    const double count = static_cast<double>(iterations);
    const double pass = Percentile(passes, 0.5), floor = Percentile(floors, 0.5);
    const double own = OwnMicros(passes, floors);
    state.counters["own_us"] = own;
    // The own time has its goal where the floor is fast: beside a disk
    // writer both sides wait behind its flushes, and their spread is many
    // times the pass's own work.
    const double ownGoal = diskWriter ? 0 : own / kOwnTimeGoalMicros;
    if (!diskWriter) state.counters["own_x_goal"] = ownGoal;
    // The CPU time of the pass's thread (median): on a loaded machine the
    // own time also holds the waits for a processor.
    state.counters["pass_cpu_us"] = Percentile(cpu, 0.5);
    state.counters["floor_cpu_us"] = Percentile(floorCpu, 0.5);
    const double holdP99 = Percentile(holds, 0.99);
    state.counters["passes"] = count;
    state.counters["pass_us"] = pass;
    state.counters["floor_us"] = floor;
    state.counters["pass_x_floor"] = pass / floor;
    state.counters["pass_x_goal"] = pass / floor / kPassOverFloorGoal;
    state.counters["hold_median_us"] = Percentile(holds, 0.5);
    state.counters["hold_p99_us"] = holdP99;
    state.counters["hold_max_us"] = Percentile(holds, 1.0);
    // Beside them the most processor time one hold of a pass took: a hold
    // far longer spent the rest off the processor, put aside or waiting.
    state.counters["hold_on_cpu_p99_us"] = Percentile(holdsOnProcessor, 0.99);
    state.counters["hold_on_cpu_max_us"] = Percentile(holdsOnProcessor, 1.0);
    state.counters["hold_p99_x_goal"] = holdP99 / kHoldGoalMicros;
    state.counters["files_per_pass"] = static_cast<double>(replaced) / count;
    state.counters["x_goal"] = std::max({pass / floor / kPassOverFloorGoal, holdP99 / kHoldGoalMicros, ownGoal});
    if (failed) state.SkipWithError("a store pass answered failure");
    if (std::any_of(floors.begin(), floors.end(), [](double f) { return f < 0; }))
        state.SkipWithError("the floor's system calls failed");
    else if (!(floor > 0) || !(own >= 0) || replaced == 0)
        state.SkipWithError(("a figure outside its possible range: floor " + std::to_string(floor) + " us, own time " +
                             std::to_string(own) + " us (the pass faster than its floor: noise), files replaced " +
                             std::to_string(replaced))
                                .c_str());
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

// ---- many writers ------------------------------------------------------------------------------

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

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A writer process, store_writer, started with its standard input and
// output on pipes of this process.
class WriterProcess {
public:
    WriterProcess(const std::filesystem::path& root, int writer, int passes, double paceMicros)
    {
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0) return;
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return;
        }
        std::vector<std::string> arguments = {VEXL_STORE_WRITER_FILE, root.string(), std::to_string(writer),
                                              std::to_string(passes), std::to_string(paceMicros)};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        start_ = input[1];
        report_ = output[0];
    }
    ~WriterProcess()
    {
        if (start_ >= 0) ::close(start_);
        if (report_ >= 0) ::close(report_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // The writer has opened the printer and made its context.
    bool Ready()
    {
        char ready = 0;
        return pid_ > 0 && ReadAll(report_, &ready, 1) && ready == 'r';
    }
    bool Start() { return WriteAll(start_, "g", 1); }
    // Its report and the figures of its passes; false when it sent less.
    bool Report(WriterReport& report, std::vector<double>& figures)
    {
        if (!ReadAll(report_, &report, sizeof report)) return false;
        figures.resize(static_cast<std::size_t>(report.passes) * kFiguresPerPass);
        return ReadAll(report_, figures.data(), figures.size() * sizeof(double));
    }
    // Exited by itself with code 0.
    bool Exited()
    {
        int status = 0;
        const bool exited = pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) &&
                            WEXITSTATUS(status) == 0;
        pid_ = -1;
        return exited;
    }

private:
    pid_t pid_ = -1;
    int start_ = -1;
    int report_ = -1;
};

// The figures of a run of several writers together.
struct WritersRun {
    double passesPerSecond = 0;
    double holdP99 = 0;
    double holdMax = 0;
    double holdOnProcessorMax = 0;  // the most processor time one hold took
    double turnWaitMedian = 0;
    double turnWaitP99 = 0;
    double turnWaitMax = 0;
    double latencyMedian = 0;
    double latencyP90 = 0;
    double flushesPerPass = 0;
    double flushMicrosPerPass = 0;  // the time of a pass's flushes to disk, on average
    std::int64_t passes = 0;
    std::int64_t failed = 0;
    bool complete = false;
};

WritersRun RunWriters(const std::filesystem::path& root, int processes, int passesEach, double paceMicros = 0)
{
    WritersRun run;
    std::vector<std::unique_ptr<WriterProcess>> writers;
    for (int writer = 0; writer < processes; ++writer)
        writers.push_back(std::make_unique<WriterProcess>(root, writer, passesEach, paceMicros));
    for (const auto& writer : writers) {
        if (!writer->Ready()) return run;
    }
    for (const auto& writer : writers) writer->Start();
    std::vector<double> holds, waits, latencies, onProcessor, figures;
    std::int64_t flushes = 0, flushNanos = 0, first = std::numeric_limits<std::int64_t>::max(), last = 0;
    int reports = 0, exited = 0;
    for (const auto& writer : writers) {
        WriterReport report;
        if (!writer->Report(report, figures)) continue;
        ++reports;
        for (std::size_t at = 0; at + kFiguresPerPass <= figures.size(); at += kFiguresPerPass) {
            holds.push_back(figures[at]);
            waits.push_back(figures[at + 1]);
            latencies.push_back(figures[at + 2]);
            onProcessor.push_back(figures[at + 3]);
        }
        run.passes += report.passes;
        run.failed += report.failed;
        flushes += report.flushes;
        flushNanos += report.flushNanos;
        first = std::min(first, report.startNanos);
        last = std::max(last, report.endNanos);
    }
    for (const auto& writer : writers) exited += writer->Exited();
    run.complete = reports == processes && exited == processes && run.passes == processes * passesEach;
    if (run.passes == 0 || last <= first) return run;
    run.passesPerSecond = static_cast<double>(run.passes) / (static_cast<double>(last - first) / 1e9);
    run.holdP99 = Percentile(holds, 0.99);
    run.holdMax = Percentile(holds, 1.0);
    run.holdOnProcessorMax = Percentile(onProcessor, 1.0);
    run.turnWaitMedian = Percentile(waits, 0.5);
    run.turnWaitP99 = Percentile(waits, 0.99);
    run.turnWaitMax = Percentile(waits, 1.0);
    run.latencyMedian = Percentile(latencies, 0.5);
    run.latencyP90 = Percentile(latencies, 0.9);
    run.flushesPerPass = static_cast<double>(flushes) / static_cast<double>(run.passes);
    run.flushMicrosPerPass = static_cast<double>(flushNanos) / 1e3 / static_cast<double>(run.passes);
    return run;
}

// 8 writer processes beside 1, each a program of its own (store_writer) that
// opens the printer and makes its context itself, storing changed passes on
// the one printer of the machine. The 1 runs first and last (its figures are
// of both runs together), the 8 between, twice:
// - one after another without pause, 100 passes each: the throughput, the
//   holds of the settings mutex, the waits for the stores' turn and the
//   flushes of a pass;
// - at a pace, 50 passes each, every writer starting its passes at random
//   times so that the 8 together ask for half of what one writer stores
//   alone: the latency of a pass beside one writer's at the same pace (the 1
//   runs at that pace too, after the 8). Writers that never pause wait for
//   one another whatever the store does (each stores an eighth of the
//   passes, so their latency is 8 times the time between two passes of the
//   whole); a pass's latency tells how the store treats writers that meet
//   now and then, as people's stores meet. A pass that starts after a pause
//   costs more than one that follows another at once, alone as well (the
//   processor's caches and the disk's journal are cold again), so the 8 are
//   held to one writer storing at their pace, and the one writer's passes
//   without pause are shown beside it.
void BM_StoreManyWriters(benchmark::State& state)
{
    constexpr int kWriters = 8, kPassesEach = 100, kPacedPassesEach = 50;
    constexpr double kLatencyOverOneGoal = 2.0, kPacedShareOfOne = 0.5;
    StoreBench bench;
    if (!bench.context()) {
        state.SkipWithError("the package's printer has no context");
        return;
    }
    StoreItemsPass(bench.printer(), bench.context(), kAllAreas, kStoreForce);
    WritersRun one, many, paced, oneAgain, onePaced;
    double paceMicros = 0;
    for (auto _ : state) {
        one = RunWriters(bench.root(), 1, kPassesEach / 2);
        many = RunWriters(bench.root(), kWriters, kPassesEach);
        // Each writer one pass a pace: the 8 ask for half the passes one
        // writer stores in the time.
        paceMicros = one.passesPerSecond > 0 ? kWriters * 1e6 / (kPacedShareOfOne * one.passesPerSecond) : 0;
        paced = RunWriters(bench.root(), kWriters, kPacedPassesEach, paceMicros);
        oneAgain = RunWriters(bench.root(), 1, kPassesEach / 2);
        onePaced = RunWriters(bench.root(), 1, kPacedPassesEach, paceMicros);
    }
    const double onePerSecond = (one.passesPerSecond + oneAgain.passesPerSecond) / 2;
    const double oneFlushes = (one.flushesPerPass + oneAgain.flushesPerPass) / 2;
    const double oneLatency = (one.latencyMedian + oneAgain.latencyMedian) / 2;
    state.counters["writers"] = kWriters;
    state.counters["passes"] = static_cast<double>(many.passes);
    state.counters["passes_per_s"] = many.passesPerSecond;
    state.counters["one_passes_per_s"] = onePerSecond;
    state.counters["one_first_passes_per_s"] = one.passesPerSecond;
    state.counters["one_last_passes_per_s"] = oneAgain.passesPerSecond;
    state.counters["hold_p99_us"] = many.holdP99;
    state.counters["one_hold_p99_us"] = std::max(one.holdP99, oneAgain.holdP99);
    state.counters["hold_max_us"] = many.holdMax;
    state.counters["one_hold_max_us"] = std::max(one.holdMax, oneAgain.holdMax);
    state.counters["hold_on_cpu_max_us"] = std::max(many.holdOnProcessorMax, paced.holdOnProcessorMax);
    state.counters["turn_wait_median_us"] = many.turnWaitMedian;
    state.counters["turn_wait_p99_us"] = many.turnWaitP99;
    state.counters["turn_wait_max_us"] = many.turnWaitMax;
    state.counters["flushes_per_pass"] = many.flushesPerPass;
    state.counters["one_flushes_per_pass"] = oneFlushes;
    // What the disk took of a pass in each run: a throughput or latency
    // that moves with these moved with the disk, not with the store.
    state.counters["flush_us_per_pass"] = many.flushMicrosPerPass;
    state.counters["one_first_flush_us_per_pass"] = one.flushMicrosPerPass;
    state.counters["one_last_flush_us_per_pass"] = oneAgain.flushMicrosPerPass;
    state.counters["paced_flush_us_per_pass"] = paced.flushMicrosPerPass;
    state.counters["one_latency_us"] = oneLatency;
    state.counters["latency_us"] = many.latencyMedian;
    state.counters["pace_us"] = paceMicros;
    state.counters["paced_latency_us"] = paced.latencyMedian;
    state.counters["one_paced_latency_us"] = onePaced.latencyMedian;
    state.counters["one_paced_flush_us_per_pass"] = onePaced.flushMicrosPerPass;
    state.counters["paced_latency_x_one_unpaced"] = oneLatency > 0 ? paced.latencyMedian / oneLatency : 0;
    state.counters["paced_latency_p90_us"] = paced.latencyP90;
    state.counters["paced_turn_wait_median_us"] = paced.turnWaitMedian;
    state.counters["paced_hold_max_us"] = paced.holdMax;
    const double throughputGoal = many.passesPerSecond > 0 ? onePerSecond / many.passesPerSecond : 0;
    const double holdP99Goal = std::max(many.holdP99, paced.holdP99) / kHoldGoalMicros;
    const double holdMaxGoal = std::max(many.holdMax, paced.holdMax) / kHoldMaxGoalMicros;
    const double flushGoal = std::max(many.flushesPerPass, paced.flushesPerPass) / kFlushesPerPassGoal;
    const double latencyGoal =
        onePaced.latencyMedian > 0 ? paced.latencyMedian / onePaced.latencyMedian / kLatencyOverOneGoal : 0;
    state.counters["throughput_x_goal"] = throughputGoal;
    state.counters["hold_p99_x_goal"] = holdP99Goal;
    state.counters["hold_max_x_goal"] = holdMaxGoal;
    state.counters["flushes_x_goal"] = flushGoal;
    state.counters["latency_x_goal"] = latencyGoal;
    state.counters["x_goal"] = std::max({throughputGoal, holdP99Goal, holdMaxGoal, flushGoal, latencyGoal});
    if (!one.complete || !many.complete || !paced.complete || !oneAgain.complete || !onePaced.complete)
        state.SkipWithError("a writer process did not report all its passes");
    else if (one.failed + many.failed + paced.failed + oneAgain.failed + onePaced.failed != 0)
        state.SkipWithError("a store pass answered failure");
    else if (!(many.passesPerSecond > 0) || !(onePerSecond > 0) || !(many.flushesPerPass > 0) ||
             !(oneFlushes > 0) || !(many.holdMax > 0) || !(oneLatency > 0) || !(paced.latencyMedian > 0) || !(onePaced.latencyMedian > 0))
        state.SkipWithError("a figure outside its possible range (no pass, no flush, no hold or no latency measured)");
}
BENCHMARK(BM_StoreManyWriters)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vexl::bench
