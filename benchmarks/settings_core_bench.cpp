// The settings core against its goals: creating contexts, the constraint
// checks, merging and checking DEVMODEs, and storing and loading the
// printer's settings (compiling and the compiled-model cache are measured by
// the model benchmark). Each row reports its time and its ratio to its
// goal or to its peer (the CUPS PPD functions on real PPD files, measured in
// the same run when libcups and the PPD packages are there); a ratio of 1 or
// less meets the goal.
#include "common/core/devmode_merge.h"
#include "common/core/devmode_public.h"
#include "common/core/process.h"
#include "common/model/bcs_cache.h"
#include "common/model/compile_state.h"
#include "common/model/compiled_model.h"
#include "common/model/constraints.h"
#include "common/model/judge_eval.h"
#include "common/model/reader.h"
#include "common/storage/directories.h"
#include "common/storage/persistence.h"
#include "common/wiring.h"
#include "platform/machine.h"
#include "store_floor.h"
#include "support/integration_fixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef VEXL_BENCH_CUPS
#include <cups/cups.h>
#include <cups/ppd.h>
// The PPD functions are deprecated in libcups but are still the peer.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif

namespace vexl::bench {
namespace {

using Clock = std::chrono::steady_clock;
using test::kPackageFolder;

// The peers' figures of this run (µs), or the figures when the peer
// cannot run here.
[[maybe_unused]] double g_cupsMicrosPerKiB = 15.0;
[[maybe_unused]] double g_cupsConflictMicros = 59.0;
[[maybe_unused]] bool g_cupsMeasured = false;

// Times the loop body by hand so that each row can print its ratio.
template <typename Body>
void Run(benchmark::State& state, double goalMicros, Body&& body, double unitsPerIteration = 1.0)
{
    std::int64_t iterations = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        body();
        spent += Clock::now() - start;
        ++iterations;
    }
    const double micros =
        std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(iterations) / unitsPerIteration;
    state.counters["us"] = micros;
    state.counters["x_goal"] = micros / goalMicros;
}

// A machine with the package's printer, for the whole program.
class Bench {
public:
    static Bench& Get()
    {
        static Bench bench;
        return bench;
    }

    HANDLE printer() const { return printer_; }
    DriverContext* context() const { return context_; }
    std::u16string descriptionPath() const { return model::GetDescriptionFilePath(printer_); }
    double descriptionKiB() const
    {
        return static_cast<double>(std::filesystem::file_size(kPackageFolder / "TZ16E1MD.VXD")) / 1024.0;
    }

private:
    Bench()
    {
        machine_ = std::make_unique<test::TestMachine>();
        test::InstallDriverPrinter();
        printer_ = test::OpenDriverPrinter();
        context_ = CreateDriverContextEx(printer_, printer_, 0, kCallerPropertySheet, 0, nullptr);
        if (!context_) std::fprintf(stderr, "the package's printer has no context\n");
    }

    std::unique_ptr<test::TestMachine> machine_;
    HANDLE printer_ = nullptr;
    DriverContext* context_ = nullptr;
};

// ---- the peer ------------------------------------------------------------------------------

#ifdef VEXL_BENCH_CUPS
std::vector<std::filesystem::path> PeerPpdFiles()
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"/usr/share/ppd/hp-ppd", "/usr/share/ppd/okidata"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && (name.ends_with(".ppd") || name.ends_with(".ppd.gz")))
                files.push_back(entry.path());
            if (files.size() >= 40) return files;
        }
    }
    return files;
}

double UncompressedKiB(const std::filesystem::path& file)
{
    cups_file_t* in = cupsFileOpen(file.c_str(), "r");
    if (!in) return 0;
    char buffer[65536];
    double bytes = 0;
    for (ssize_t n; (n = cupsFileRead(in, buffer, sizeof buffer)) > 0;) bytes += static_cast<double>(n);
    cupsFileClose(in);
    return bytes / 1024.0;
}

// The PPD file of the two packages with the most constraints, opened and
// marked with its defaults once for the program: the peer of the judges.
struct ConstraintPeer {
    ppd_file_t* ppd = nullptr;
    std::filesystem::path path;
    int constraints = 0;
};

const ConstraintPeer& MostConstrainedPpd()
{
    static const ConstraintPeer peer = [] {
        ConstraintPeer best;
        for (const char* folder : {"/usr/share/ppd/hp-ppd", "/usr/share/ppd/okidata"}) {
            std::error_code error;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
                const std::string name = entry.path().filename().string();
                if (!entry.is_regular_file() || !(name.ends_with(".ppd") || name.ends_with(".ppd.gz"))) continue;
                ppd_file_t* ppd = ppdOpenFile(entry.path().c_str());
                if (!ppd) continue;
                if (ppd->num_consts > best.constraints) {
                    best.constraints = ppd->num_consts;
                    best.path = entry.path();
                }
                ppdClose(ppd);
            }
        }
        if (!best.path.empty()) {
            best.ppd = ppdOpenFile(best.path.c_str());
            if (best.ppd) ppdMarkDefaults(best.ppd);
        }
        return best;
    }();
    return peer;
}

// One full check of the constraints of the peer's PPD file, in µs.
double PeerConflictMicros(const ConstraintPeer& peer)
{
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(ppdConflicts(peer.ppd));
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_PeerOpenMarkConflicts(benchmark::State& state)
{
    const std::vector<std::filesystem::path> files = PeerPpdFiles();
    if (files.empty()) {
        state.SkipWithError("no PPD files: install hp-ppd and printer-driver-oki (./bench does as root)");
        return;
    }
    double kib = 0;
    for (const auto& file : files) kib += UncompressedKiB(file);
    std::int64_t iterations = 0;
    Clock::duration spent{}, conflicts{};
    for (auto _ : state) {
        for (const auto& file : files) {
            const Clock::time_point start = Clock::now();
            ppd_file_t* ppd = ppdOpenFile(file.c_str());
            if (ppd) {
                ppdMarkDefaults(ppd);
                const Clock::time_point checked = Clock::now();
                benchmark::DoNotOptimize(ppdConflicts(ppd));
                conflicts += Clock::now() - checked;
                ppdClose(ppd);
            }
            spent += Clock::now() - start;
        }
        ++iterations;
    }
    g_cupsMicrosPerKiB =
        std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(iterations) / kib;
    g_cupsConflictMicros =
        std::chrono::duration<double, std::micro>(conflicts).count() / static_cast<double>(iterations * files.size());
    g_cupsMeasured = true;
    state.counters["us_per_KiB"] = g_cupsMicrosPerKiB;
    state.counters["conflicts_us"] = g_cupsConflictMicros;
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_PeerOpenMarkConflicts)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// ---- contexts --------------------------------------------------------------------------------

void BM_CreateDestroyListedModel(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    PurgeContextCache(TRUE);
    Run(state, 1000.0, [&] {
        DriverContext* context = CreateDriverContext(bench.printer(), bench.printer(), nullptr, kCallerPropertySheet);
        benchmark::DoNotOptimize(context);
        ReleaseDriverContext(context, kReleaseDestroy);
    });
}
BENCHMARK(BM_CreateDestroyListedModel)->Unit(benchmark::kMicrosecond);

// A creation that finds its context parked (the caller names the printer);
// the time of parking it again is not counted.
void BM_CreateFromParkedContext(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    PurgeContextCache(TRUE);
    std::u16string name = test::kPrinterName;
    ReleaseDriverContextDefault(
        CreateDriverContext(bench.printer(), bench.printer(), name.c_str(), kCallerPropertySheet));
    std::int64_t iterations = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        DriverContext* context =
            CreateDriverContext(bench.printer(), bench.printer(), name.c_str(), kCallerPropertySheet);
        spent += Clock::now() - start;
        ++iterations;
        ReleaseDriverContextDefault(context);
    }
    PurgeContextCache(TRUE);
    const double micros = std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(iterations);
    state.counters["us"] = micros;
    state.counters["x_goal"] = micros / 10.0;
}
BENCHMARK(BM_CreateFromParkedContext)->Unit(benchmark::kMicrosecond);

// ---- constraints -----------------------------------------------------------------------------

double MedianOf(std::vector<double> samples)
{
    if (samples.empty()) return 0;
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

// Runs ours and the peer in turn, in alternating order, so that each runs as
// often right after the other as the other does after it; the medians of
// their samples (µs). Without the peer only ours runs.
template <typename Ours, typename Peer>
std::pair<double, double> Interleaved(benchmark::State& state, Ours&& ours, Peer&& peer, bool withPeer)
{
    std::vector<double> oursSamples, peerSamples;
    bool peerFirst = false;
    for (auto _ : state) {
        if (withPeer && peerFirst) peerSamples.push_back(peer());
        const Clock::time_point start = Clock::now();
        ours();
        oursSamples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (withPeer && !peerFirst) peerSamples.push_back(peer());
        peerFirst = !peerFirst;
    }
    return {MedianOf(oursSamples), MedianOf(peerSamples)};
}

// The peer of the judge rows: the constraints of the PPD file with the most
// of them, checked whole by ppdConflicts, in the same loop as ours.
struct JudgePeer {
    bool here = false;
    int constraints = 0;
    double Micros() const
    {
#ifdef VEXL_BENCH_CUPS
        return PeerConflictMicros(MostConstrainedPpd());
#else
        return 0;
#endif
    }
};

JudgePeer FindJudgePeer()
{
    JudgePeer peer;
#ifdef VEXL_BENCH_CUPS
    const ConstraintPeer& ppd = MostConstrainedPpd();
    peer.here = ppd.ppd != nullptr && ppd.constraints > 0;
    peer.constraints = ppd.constraints;
#endif
    return peer;
}

// Every UI entry of the package with each of its options, as a property
// sheet shows them: not offered, refused. Goal: at most one whole check of
// the constraints of the PPD file with the most of them, interleaved.
void BM_EvaluateEveryUiEntry(benchmark::State& state)
{
    using namespace model;
    DriverContext* context = Bench::Get().context();
    const CompiledModel* compiled = context->compiledModel;
    struct Check {
        BlockOffset entry;
        std::uint16_t option;
    };
    std::vector<Check> checks;
    std::size_t entries = 0;
    for (BlockOffset at = GetFirstUiEntry(compiled); at != 0; at = ReadUiEntry(compiled, at).next) {
        const UiEntryRecord entry = ReadUiEntry(compiled, at);
        ++entries;
        if (!IsPickKind(entry.type)) {
            checks.push_back({at, 0});
            continue;
        }
        for (BlockOffset option = entry.options; option != 0; option = ReadUiOption(compiled, option, entry.type).next)
            checks.push_back({at, ReadUiOption(compiled, option, entry.type).optionId});
    }
    const JudgePeer peer = FindJudgePeer();
    const auto [ours, peerMicros] = Interleaved(
        state,
        [&] {
            std::uint32_t refused = 0;
            for (const Check& check : checks) {
                refused += IsUiOptionUnavailable(check.entry, check.option, context);
                refused += IsUiOptionRestricted(check.entry, check.option, context);
            }
            benchmark::DoNotOptimize(refused);
        },
        [&] { return peer.Micros(); }, peer.here);
    state.counters["us"] = ours;
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["options"] = static_cast<double>(checks.size());
    if (peer.here) {
        state.counters["cups_us"] = peerMicros;
        state.counters["cups_constraints"] = peer.constraints;
        state.counters["x_cups"] = ours / peerMicros;
        state.counters["x_goal"] = ours / peerMicros;
    } else {
        state.SetLabel("no CUPS peer here (libcups2-dev, hp-ppd, printer-driver-oki)");
    }
}
BENCHMARK(BM_EvaluateEveryUiEntry)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The judges of the package's model reached from its exclusive table (of
// records and options, their alerts and transacts), each distinct judge once.
std::vector<model::BlockOffset> DistinctJudges(const CompiledModel* compiled)
{
    using namespace model;
    std::vector<BlockOffset> judges;
    const auto add = [&](BlockOffset judge) {
        if (judge != 0 && std::find(judges.begin(), judges.end(), judge) == judges.end()) judges.push_back(judge);
    };
    const auto addTransacts = [&](BlockOffset list) {
        for (BlockOffset at = list; at != 0;) {
            const TransactRecordView transact = ReadTransactEntry(compiled, at);
            add(transact.judge);
            at = transact.next;
        }
    };
    for (BlockOffset at = GetFirstExclusive(compiled); at != 0;) {
        const ExclusiveBlockRecord record = ReadExclusiveRecord(compiled, at);
        add(record.j1);
        add(record.j2);
        add(record.j3);
        for (BlockOffset rule = record.items; rule != 0;) {
            const OptionRuleRecord option = ReadOptionRule(compiled, rule);
            add(option.j1);
            add(option.j2);
            add(option.j3);
            rule = option.next;
        }
        for (BlockOffset alert = record.alerts; alert != 0;) {
            const AlertRecordView view = ReadAlertEntry(compiled, alert);
            add(view.judge);
            alert = view.next;
        }
        addTransacts(record.transact1);
        addTransacts(record.transact2);
        at = record.next;
    }
    return judges;
}

// The name of each judge line of the description ("*Judge 68=Name: ..."), by
// its number.
std::map<std::int32_t, std::string> JudgeNamesByNumber(const std::filesystem::path& description)
{
    std::map<std::int32_t, std::string> names;
    std::ifstream in(description, std::ios::binary);
    const std::string keyword = "*Judge ";
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(keyword)) continue;
        const std::size_t equals = line.find('=', keyword.size());
        const std::size_t colon = line.find(':', keyword.size());
        if (equals == std::string::npos || colon == std::string::npos || colon < equals) continue;
        const std::int32_t number = std::atoi(line.c_str() + keyword.size());
        names.emplace(number, line.substr(equals + 1, colon - equals - 1));
    }
    return names;
}

// The judges' names by their code's offset in the model. The model keeps the
// judges' code one after another in the order of the description, so the
// offset of one judge whose code is found fixes all of them; the parse of
// the description gives their order and lengths. Empty when the offsets do
// not line up.
std::map<model::BlockOffset, std::string> NameJudges(const CompiledModel* compiled,
                                                     const std::vector<model::BlockOffset>& judges)
{
    using namespace model;
    const std::unique_ptr<CompileState> parsed = ParseDescriptionFile(Bench::Get().descriptionPath().c_str());
    if (!parsed || judges.empty()) return {};
    std::vector<BlockOffset> starts;
    BlockOffset length = 0;
    for (const JudgeRecord& judge : parsed->judges) {
        starts.push_back(length);
        length += static_cast<BlockOffset>(judge.code.size()) * kJudgeOpSize;
    }
    const auto sameCode = [&](BlockOffset at, const JudgeRecord& judge) {
        for (std::size_t i = 0; i < judge.code.size(); ++i) {
            const JudgeOpRecord op = ReadJudgeOp(compiled, at + static_cast<BlockOffset>(i) * kJudgeOpSize);
            if (op.kind != judge.code[i].kind || op.operand != judge.code[i].operand) return false;
        }
        return true;
    };
    const auto placeOf = [&](BlockOffset first, BlockOffset at) -> int {
        const auto found = std::find(starts.begin(), starts.end(), at - first);
        return at < first || found == starts.end() ? -1 : static_cast<int>(found - starts.begin());
    };
    const std::map<std::int32_t, std::string> names = JudgeNamesByNumber(kPackageFolder / "TZ16E1MD.VXD");
    for (std::size_t k = 0; k < parsed->judges.size(); ++k) {
        if (judges[0] < starts[k] || !sameCode(judges[0], parsed->judges[k])) continue;
        const BlockOffset first = judges[0] - starts[k];
        std::map<BlockOffset, std::string> named;
        for (const BlockOffset at : judges) {
            const int place = placeOf(first, at);
            if (place < 0 || !sameCode(at, parsed->judges[static_cast<std::size_t>(place)])) break;
            const auto name = names.find(parsed->judges[static_cast<std::size_t>(place)].number);
            named.emplace(at, name == names.end() ? "?" : name->second);
        }
        if (named.size() == judges.size()) return named;
    }
    return {};
}

// Each judge alone: the median of batches of runs, in ns a run.
std::vector<double> TimeEachJudge(const std::vector<model::BlockOffset>& judges, DriverContext* context)
{
    constexpr int kRuns = 200, kBatches = 25;
    std::vector<double> each;
    for (const model::BlockOffset judge : judges) {
        std::vector<double> batches;
        for (int batch = 0; batch < kBatches; ++batch) {
            const Clock::time_point start = Clock::now();
            for (int run = 0; run < kRuns; ++run) benchmark::DoNotOptimize(EvaluateJudge(judge, context));
            batches.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kRuns);
        }
        each.push_back(MedianOf(batches));
    }
    return each;
}

// Every distinct judge once. Goals: per judge at most 0.8 of what the peer
// spends per constraint of the PPD file with the most constraints,
// interleaved; and no judge alone more than 4 times the median judge (the
// slowest is named).
void BM_EveryDistinctJudge(benchmark::State& state)
{
    DriverContext* context = Bench::Get().context();
    const std::vector<model::BlockOffset> judges = DistinctJudges(context->compiledModel);
    if (judges.empty()) {
        state.SkipWithError("the package has no judge");
        return;
    }
    const JudgePeer peer = FindJudgePeer();
    const auto [ours, peerMicros] = Interleaved(
        state,
        [&] {
            std::uint32_t fired = 0;
            for (const model::BlockOffset judge : judges) fired += EvaluateJudge(judge, context) != 0;
            benchmark::DoNotOptimize(fired);
        },
        [&] { return peer.Micros(); }, peer.here);
    const double perJudge = ours / static_cast<double>(judges.size());
    state.counters["judges"] = static_cast<double>(judges.size());
    state.counters["us_per_judge"] = perJudge;

    const std::vector<double> each = TimeEachJudge(judges, context);
    const std::size_t slowest = static_cast<std::size_t>(std::max_element(each.begin(), each.end()) - each.begin());
    const double median = MedianOf(each);
    const double slowestOverMedian = each[slowest] / median;
    state.counters["median_judge_ns"] = median;
    state.counters["slowest_judge_ns"] = each[slowest];
    state.counters["slowest_x_median"] = slowestOverMedian;
    const std::map<model::BlockOffset, std::string> names = NameJudges(context->compiledModel, judges);
    const auto name = names.find(judges[slowest]);
    std::string label = "slowest judge " + (name == names.end() ? "at " + std::to_string(judges[slowest]) : name->second);
    double xGoal = slowestOverMedian / 4.0;
    if (peer.here) {
        const double perConstraint = peerMicros / peer.constraints;
        state.counters["cups_constraints"] = peer.constraints;
        state.counters["cups_us_per_constraint"] = perConstraint;
        state.counters["x_cups"] = perJudge / perConstraint;
        xGoal = std::max(xGoal, perJudge / perConstraint / 0.8);
    } else {
        label += "; no CUPS peer here (libcups2-dev, hp-ppd, printer-driver-oki)";
    }
    state.counters["x_goal"] = xGoal;
    state.SetLabel(label);
    if (!(median > 0) || !(perJudge > 0) || (peer.here && !(peerMicros > 0)))
        state.SkipWithError("a judge or the peer took no time: no ratio");
}
BENCHMARK(BM_EveryDistinctJudge)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// One judge run: the first judge of the exclusive table.
void BM_OneJudgeRun(benchmark::State& state)
{
    using namespace model;
    DriverContext* context = Bench::Get().context();
    const CompiledModel* compiled = context->compiledModel;
    BlockOffset judge = 0;
    for (BlockOffset at = GetFirstExclusive(compiled); at != 0 && judge == 0;) {
        const ExclusiveBlockRecord record = ReadExclusiveRecord(compiled, at);
        for (BlockOffset rule = record.items; rule != 0 && judge == 0;) {
            const OptionRuleRecord option = ReadOptionRule(compiled, rule);
            judge = option.j1 ? option.j1 : option.j2;
            rule = option.next;
        }
        at = record.next;
    }
    if (judge == 0) {
        state.SkipWithError("the package has no judge");
        return;
    }
    Run(state, 0.5, [&] { benchmark::DoNotOptimize(EvaluateJudge(judge, context)); });
}
BENCHMARK(BM_OneJudgeRun);

// ---- DEVMODEs --------------------------------------------------------------------------------

// An application's DEVMODE: the driver's own, with the public fields an
// application changes.
std::vector<std::uint8_t> ApplicationDevmode()
{
    std::vector<std::uint8_t> bytes = test::DevmodeBytes(Bench::Get().context());
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    devmode->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    devmode->dmOrientation = DMORIENT_LANDSCAPE;
    devmode->dmPaperSize = 9;  // A4
    devmode->dmCopies = 3;
    return bytes;
}

void BM_MergeDevmode(benchmark::State& state)
{
    DriverContext* context = Bench::Get().context();
    const std::vector<std::uint8_t> caller = ApplicationDevmode();
    Run(state, 50.0, [&] {
        benchmark::DoNotOptimize(
            MergeDevmode(context, reinterpret_cast<const DEVMODEW*>(caller.data()), kMergeFromCaller));
    });
}
BENCHMARK(BM_MergeDevmode)->Unit(benchmark::kMicrosecond);

void BM_ValidatePublicFields(benchmark::State& state)
{
    DriverContext* context = Bench::Get().context();
    const std::vector<std::uint8_t> caller = ApplicationDevmode();
    std::vector<std::uint8_t> work(caller.size());
    Run(state, 10.0, [&] {
        std::memcpy(work.data(), caller.data(), caller.size());
        ValidatePublicFields(reinterpret_cast<DEVMODEW*>(work.data()), context);
    });
}
BENCHMARK(BM_ValidatePublicFields)->Unit(benchmark::kMicrosecond);

// ---- storage ---------------------------------------------------------------------------------

// Every stored setting of the context, changed or not.
// A store pass's time and the holds of the settings mutex (timed at its
// wait and its release): the longest, and all of a pass together, each
// beside its goal of 5 ms. The longest hold of a few hundred passes also
// takes the machine's own stalls (a shared machine stops a thread for a few
// milliseconds now and then).
void ReportStorePasses(benchmark::State& state, Clock::duration spent, std::int64_t iterations)
{
    const auto micros = [&](auto duration) { return std::chrono::duration<double, std::micro>(duration).count(); };
    const double passMicros = micros(spent) / static_cast<double>(iterations);
    const SettingsMutexHolds holds = TakeSettingsMutexHolds();
    const double heldPerPass = micros(holds.total) / static_cast<double>(iterations);
    state.counters["us"] = passMicros;
    state.counters["x_goal"] = passMicros / 5000.0;
    state.counters["mutex_held_us"] = heldPerPass;
    state.counters["mutex_x_goal"] = heldPerPass / 5000.0;
    state.counters["mutex_longest_us"] = micros(holds.longest);
}

void BM_StoreAllSettings(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    DriverContext* context = bench.context();
    TakeSettingsMutexHolds();
    std::int64_t iterations = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        StoreItemsPass(bench.printer(), context, kAllAreas, kStoreForce);
        spent += Clock::now() - start;
        ++iterations;
    }
    ReportStorePasses(state, spent, iterations);
}
BENCHMARK(BM_StoreAllSettings)->Unit(benchmark::kMillisecond);

// The same pass when the stored values differ from the context's: before
// each pass (not timed) one printer-data value is deleted and one INI value
// changed, so that the pass replaces the printer's file and rewrites the INI.
// Beside it, its floor in the same run: the bytes the pass wrote to the same
// two files written, flushed and renamed by bare system calls, in turn with
// the passes (the median of each, and the pass against 1.5 times the floor).
void BM_StoreChangedSettings(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    DriverContext* context = bench.context();
    const SettingItemDescriptor* dataItem = nullptr;
    for (int i = 0; i < context->itemTable->count && !dataItem; ++i) {
        const SettingItemDescriptor& item = context->itemTable->items[i];
        if (item.key && item.persistence == kPersistPrinterData && ItemArea(item) == kAreaPrinter) dataItem = &item;
    }
    // The first key of the first section of the settings INI, as the pass wrote it.
    const WCHAR* iniPath = GetSettingsIniPath(context);
    StoreItemsPass(bench.printer(), context, kAllAreas, kStoreForce);
    WCHAR section[256] = {}, key[256] = {};
    if (iniPath) GetPrivateProfileSectionNamesW(section, 256, iniPath);
    if (iniPath) GetPrivateProfileStringW(section, nullptr, u"", key, 256, iniPath);
    const std::filesystem::path printerFile = StoredPrinterFile(machine::Root());
    if (!dataItem || !section[0] || !key[0] || printerFile.empty()) {
        state.SkipWithError("the context stores no printer-data or INI value");
        return;
    }
    const std::vector<std::filesystem::path> files = {printerFile, machine::HostPath(iniPath)};
    std::u16string dataName = dataItem->key;
    TakeSettingsMutexHolds();
    std::int64_t iterations = 0, rewrites = 0;
    Clock::duration spent{};
    std::vector<double> passes, floors, cpu, floorCpu;
    StoredFiles floorFiles;
    bool floorFirst = false;
    for (auto _ : state) {
        if (floorFirst && !floorFiles.empty()) floors.push_back(FloorMicros(floorFiles, &floorCpu));
        rewrites += DeletePrinterDataW(bench.printer(), dataName.data()) == ERROR_SUCCESS;
        WritePrivateProfileStringW(section, key, u"changed", iniPath);
        const double cpuStart = ThreadCpuMicros();
        const Clock::time_point start = Clock::now();
        StoreItemsPass(bench.printer(), context, kAllAreas, kStoreForce);
        const Clock::duration pass = Clock::now() - start;
        cpu.push_back(ThreadCpuMicros() - cpuStart);
        spent += pass;
        passes.push_back(std::chrono::duration<double, std::micro>(pass).count());
        floorFiles = ReadStoredFiles(files);
        if (!floorFirst) floors.push_back(FloorMicros(floorFiles, &floorCpu));
        floorFirst = !floorFirst;
        ++iterations;
    }
    ReportStorePasses(state, spent, iterations);
    // A pass that writes files waits for the disk: its goal is against the
    // same files written and flushed by bare system calls.
    const double passMedian = Percentile(passes, 0.5), floor = Percentile(floors, 0.5);
    state.counters["pass_median_us"] = passMedian;
    state.counters["floor_us"] = floor;
    state.counters["pass_x_floor"] = passMedian / floor;
    state.counters["pass_x_goal"] = passMedian / floor / 1.5;
    // Its own work beyond the floor's system calls, at most 0.3 ms: what
    // shows when the disk flushes fast.
    const double own = OwnMicros(passes, floors);
    state.counters["own_us"] = own;
    state.counters["own_x_goal"] = own / 300.0;
    state.counters["pass_cpu_us"] = Percentile(cpu, 0.5);
    state.counters["floor_cpu_us"] = Percentile(floorCpu, 0.5);
    state.counters["x_goal"] = std::max({passMedian / floor / 1.5, own / 300.0, state.counters["mutex_x_goal"].value});
    state.counters["data_rewrites"] = static_cast<double>(rewrites) / static_cast<double>(iterations);
    if (std::any_of(floors.begin(), floors.end(), [](double f) { return f < 0; }))
        state.SkipWithError("the floor's system calls failed");
    else if (!(floor > 0) || !(own >= 0) || rewrites == 0)
        state.SkipWithError(("a figure outside its possible range: floor " + std::to_string(floor) + " us, own time " +
                             std::to_string(own) + " us (the pass faster than its floor: noise), rewrites " +
                             std::to_string(rewrites))
                                .c_str());
}
// 300 passes, so that the median of the passes' own time stands above the
// spread of the disk's flushes.
BENCHMARK(BM_StoreChangedSettings)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_LoadAllSettings(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    Run(state, 1000.0, [&] { LoadStoredItems(bench.printer(), kAllAreas, bench.context()); });
}
BENCHMARK(BM_LoadAllSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexl::bench
