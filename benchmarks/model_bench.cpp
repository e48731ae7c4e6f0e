// The description compiler and the compiled-model cache against their goals:
// - compiling costs the same per KiB at 1, 4 and 16 times the package's
//   description (within 1.2 times);
// - compiling costs at most half of the CUPS PPD functions per KiB (open,
//   mark the defaults, check the conflicts, close), on the PPD files of about
//   the description's size with each compile following a fixed set of other
//   work (the other sizes and three PPD files, as a process compiles once,
//   cold), and on the largest one, with the description made as large;
// - a fresh process's first compile costs at most half of a fresh process's
//   first open of a PPD file of about the same size per KiB, in CPU time of
//   each process (first_compile does the work, started anew each sample);
// - a model from the warm cache costs at most 1.25 times the bare host calls
//   of its two files.
// Each row runs its goal and its peer or floor in turn inside one loop, so
// that a loaded machine weighs on both alike, and reports the medians of the
// iterations; a ratio x_goal of 1 or less meets the goal. The compile rows
// count the thread's CPU time, the warm cache (microseconds a sample) the
// time that passed.
#include "common/core/process.h"
#include "common/model/bcs_cache.h"
#include "common/model/compiled_model.h"
#include "common/model/model_list.h"
#include "common/model/reader.h"
#include "common/wiring.h"
#include "platform/machine.h"
#include "platform/win32.h"
#include "support/integration_fixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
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

double Micros(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

template <typename Body> double TimeMicros(Body&& body)
{
    const Clock::time_point start = Clock::now();
    body();
    return Micros(Clock::now() - start);
}

// The CPU time of this thread that the body takes, in µs: the compile rows
// take milliseconds, and on a shared machine most such samples would
// otherwise carry a stretch spent waiting for a processor.
template <typename Body> double CpuMicros(Body&& body)
{
    const auto now = [] {
        timespec time{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_nsec) / 1e3;
    };
    const double start = now();
    body();
    return now() - start;
}

double Median(std::vector<double> samples)
{
    if (samples.empty()) return 0;
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

// ---- descriptions of several sizes ------------------------------------------------------------

// Lines that a description holds once: a copy repeats everything else.
bool IsHeaderLine(std::string_view line)
{
    return line.starts_with("*FileVersion") || line.starts_with("*UIResDLLName") ||
           line.starts_with("*ExcDepDLLName");
}

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The words of a line, each passed through `rename`.
template <typename Rename> std::string RenameWords(std::string_view line, Rename&& rename)
{
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        if (!IsWordChar(line[i])) {
            out.push_back(line[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && IsWordChar(line[end])) ++end;
        out += rename(line.substr(i, end - i));
        i = end;
    }
    return out;
}

// Numbered record lines ("*Judge 3=Name:") and the names they define.
constexpr std::string_view kRecordKeywords[] = {"*Judge ", "*Item ", "*Action ", "*Transact ", "*AlertAction ",
                                                "*Alert ", "*CommandString "};

bool IsRecordLine(std::string_view line)
{
    return std::any_of(std::begin(kRecordKeywords), std::end(kRecordKeywords),
                       [&](std::string_view keyword) { return line.starts_with(keyword); });
}

std::set<std::string, std::less<>> RecordNames(const std::vector<std::string>& lines)
{
    std::set<std::string, std::less<>> names;
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        const std::size_t colon = line.find(':');
        if (IsRecordLine(line) && equals != std::string::npos && colon != std::string::npos && equals < colon)
            names.insert(line.substr(equals + 1, colon - equals - 1));
    }
    return names;
}

// The database's UI symbols by name, from its table.
std::vector<std::string> DatabaseSymbols()
{
    std::ifstream in(std::filesystem::path(VEXL_SOURCE_DIR) / "common/core/modeldb/symbols.tsv");
    std::vector<std::string> symbols;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.starts_with("key\t")) continue;
        std::istringstream fields(line);
        std::string key, item, name;
        std::getline(fields, key, '\t');
        std::getline(fields, item, '\t');
        std::getline(fields, name, '\t');
        if (!name.empty()) symbols.push_back(name);
    }
    return symbols;
}

// Names of the model database's UI symbols that the description does not use.
std::vector<std::string> UnusedSymbols(const std::string& description)
{
    std::vector<std::string> unused;
    for (std::string& name : DatabaseSymbols())
        if (description.find(name) == std::string::npos) unused.push_back(std::move(name));
    return unused;
}

// The symbols of the description's UI entries.
std::vector<std::string> EntrySymbols(const std::vector<std::string>& lines)
{
    std::vector<std::string> symbols;
    for (const std::string& line : lines) {
        if (!line.starts_with("*OpenUI *")) continue;
        const std::size_t end = line.find_first_of(": \t/", 9);
        symbols.push_back(line.substr(9, end == std::string::npos ? std::string::npos : end - 9));
    }
    return symbols;
}

// The copy's name of a symbol once the database's unused symbols have run out.
std::string CopySymbol(std::string_view symbol, int copy)
{
    return std::string(symbol) + "_" + std::to_string(copy);
}

// The package description made `times` times as large: its body repeated.
// The records of each further copy are numbered and named apart (numbers
// moved by 100 a copy, names given the copy's suffix) so that every copy
// adds judges, constraint records and command strings of its own. Each
// copy's UI entries have symbols of their own, used wherever the copy names
// them (its entries' lines, its judges and constraint records): the
// database's unused symbols while they last, then the symbol's name with the
// copy's suffix, which only the copies' names resolve. An entry that took an
// existing symbol again would have its option lines merged into the first
// entry of that symbol, and the copy would compile into far less than the
// original.
std::string ScaledDescription(int times)
{
    std::ifstream in(kPackageFolder / "TZ16E1MD.VXD", std::ios::binary);
    std::vector<std::string> lines;
    std::string original;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
        original += line;
        original += '\n';
    }
    const std::set<std::string, std::less<>> names = RecordNames(lines);
    const std::vector<std::string> symbols = EntrySymbols(lines);
    const std::vector<std::string> unused = UnusedSymbols(original);
    std::size_t nextUnused = 0;

    std::string out = original;
    for (int copy = 1; copy < times; ++copy) {
        const std::string suffix = "_" + std::to_string(copy);
        std::map<std::string, std::string, std::less<>> symbolOfCopy;
        for (const std::string& symbol : symbols)
            symbolOfCopy.try_emplace(symbol, nextUnused < unused.size() ? unused[nextUnused++] : CopySymbol(symbol, copy));
        bool afterStringType = false;
        for (const std::string& line : lines) {
            if (IsHeaderLine(line)) continue;
            // The first number of a record line and the number after
            // "StringType" are record numbers.
            bool numberDue = IsRecordLine(line);
            out += RenameWords(line, [&](std::string_view word) {
                const bool isNumber = std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(c); });
                std::string result(word);
                if (isNumber && (numberDue || afterStringType))
                    result = std::to_string(std::stoi(result) + 100 * copy);
                else if (names.contains(word))
                    result += suffix;
                else if (const auto symbol = symbolOfCopy.find(word); symbol != symbolOfCopy.end())
                    result = symbol->second;
                else if (const auto defaulted = word.starts_with("Default") ? symbolOfCopy.find(word.substr(7))
                                                                             : symbolOfCopy.end();
                         defaulted != symbolOfCopy.end())
                    result = "Default" + defaulted->second;
                if (isNumber) numberDue = false;
                afterStringType = word == "StringType";
                return result;
            });
            out += '\n';
        }
    }
    return out;
}

// The names the scaled descriptions compile with: the database's, and the
// copies' symbols, each a symbol of its own (its key moved by a stride a
// copy) for the item of the symbol it stands for. Every symbol is found by
// one probe of one open-addressed table, whichever copy names it, so that a
// copy's entries cost what the original's cost.
class ScaledNames final : public model::DescriptionNames {
public:
    static constexpr int kCopies = 16;
    static constexpr std::uint16_t kKeyStride = 2048;  // above every key of the database

    ScaledNames() : database_(model::ModelDatabaseNames())
    {
        for (const std::string& name : DatabaseSymbols()) {
            const std::optional<model::SymbolRef> symbol = database_.FindSymbol(name);
            if (!symbol) continue;
            const std::size_t original = symbols_.size();
            symbols_.push_back({name, *symbol, original});
            for (int copy = 1; copy < kCopies; ++copy) {
                const model::SymbolRef ref{symbol->itemId,
                                           static_cast<std::uint16_t>(symbol->key + kKeyStride * copy)};
                symbols_.push_back({CopySymbol(name, copy), ref, original});
            }
        }
        std::size_t capacity = 16;
        while (capacity < 4 * symbols_.size()) capacity *= 2;
        slots_.assign(capacity, 0);
        for (std::size_t i = 0; i < symbols_.size(); ++i) {
            std::size_t at = SlotOf(symbols_[i].name);
            if (slots_[at] == 0) slots_[at] = static_cast<std::uint32_t>(i + 1);
        }
    }

    std::optional<model::SymbolRef> FindSymbol(std::string_view name) const override
    {
        const Symbol* symbol = Find(name);
        return symbol ? std::optional<model::SymbolRef>(symbol->ref) : std::nullopt;
    }
    std::optional<std::uint16_t> FindConstant(std::string_view name) const override
    {
        return database_.FindConstant(name);
    }
    std::optional<std::uint16_t> FindMessage(std::string_view name) const override
    {
        return database_.FindMessage(name);
    }
    std::optional<std::uint16_t> FindPage(std::string_view name) const override { return database_.FindPage(name); }
    // A copy's symbol has the page control of the symbol it stands for.
    std::optional<std::uint16_t> FindPageControl(std::string_view name) const override
    {
        const Symbol* symbol = Find(name);
        return symbol ? database_.FindPageControl(symbols_[symbol->original].name) : std::nullopt;
    }

private:
    struct Symbol {
        std::string name;
        model::SymbolRef ref;
        std::size_t original;  // the database's symbol it stands for
    };

    static std::uint64_t HashOf(std::string_view name)
    {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        return hash;
    }

    // The slot of the name, or the free slot where it would go.
    std::size_t SlotOf(std::string_view name) const
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = HashOf(name) & mask;; at = (at + 1) & mask)
            if (slots_[at] == 0 || symbols_[slots_[at] - 1].name == name) return at;
    }

    // Like the database, a name ends at its first NUL.
    const Symbol* Find(std::string_view name) const
    {
        const std::uint32_t slot = slots_[SlotOf(name.substr(0, name.find('\0')))];
        return slot == 0 ? nullptr : &symbols_[slot - 1];
    }

    const model::DescriptionNames& database_;
    std::vector<Symbol> symbols_;
    std::vector<std::uint32_t> slots_;  // one more than the symbol's index; 0 for none
};

// ---- the machine ---------------------------------------------------------------------------------

// A machine with the package's printer and the description at each size the
// rows need, for the whole program.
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

    struct Description {
        std::u16string path;
        double kib = 0;
    };

    // The description `times` times as large, written once.
    const Description& Scaled(int times)
    {
        for (const auto& [known, description] : scaled_)
            if (known == times) return description;
        const std::string text = ScaledDescription(times);
        Description description;
        const std::string number = std::to_string(times);
        description.path =
            std::u16string(test::kDriverFolder) + u"\\SCALED" + std::u16string(number.begin(), number.end()) + u".VXD";
        description.kib = static_cast<double>(text.size()) / 1024.0;
        machine::WriteFile(description.path, text);
        scaled_.emplace_back(times, description);
        return scaled_.back().second;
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
    std::vector<std::pair<int, Description>> scaled_;
};

// One compilation of a description, in µs of CPU time; negative when it does not compile.
double CompileMicros(const Bench::Description& description)
{
    CompiledModel* model = nullptr;
    const double micros =
        CpuMicros([&] { model = model::CompileModel(Bench::Get().context(), description.path, false); });
    const bool compiled = model != nullptr;
    model::FreeCompiledModel(model);
    return compiled ? micros : -1;
}

// What the UI list of a description's model holds: its entries, and the
// options of the entries that own them (variant and Identity entries share
// their first entry's).
struct UiCounts {
    std::size_t entries = 0;
    std::size_t options = 0;
};

UiCounts CountUi(const Bench::Description& description)
{
    CompiledModel* model = model::CompileModel(Bench::Get().context(), description.path, false);
    UiCounts counts;
    for (model::BlockOffset at = model ? model::GetFirstUiEntry(model) : 0; at != 0;) {
        const model::UiEntryRecord entry = model::ReadUiEntry(model, at);
        ++counts.entries;
        if (entry.variant == 0 && model::IsPickKind(entry.type))
            for (model::BlockOffset option = entry.options; option != 0;
                 option = model::ReadUiOption(model, option, entry.type).next)
                ++counts.options;
        at = entry.next;
    }
    model::FreeCompiledModel(model);
    return counts;
}

// The compiled bytes of a description.
std::string CompiledBytes(const Bench::Description& description)
{
    CompiledModel* model = model::CompileModel(Bench::Get().context(), description.path, false);
    std::string bytes = model ? std::string(reinterpret_cast<const char*>(model->block), model->totalSize) : "";
    model::FreeCompiledModel(model);
    return bytes;
}

const ScaledNames& ScaledNamesOfCopies()
{
    static const ScaledNames names;
    return names;
}

// The names of the scaled descriptions, in place for one row.
class ScopedScaledNames {
public:
    ScopedScaledNames() { model::SetCompileNames(&ScaledNamesOfCopies()); }
    ~ScopedScaledNames() { model::SetCompileNames(nullptr); }
    ScopedScaledNames(const ScopedScaledNames&) = delete;
    ScopedScaledNames& operator=(const ScopedScaledNames&) = delete;
};

// ---- the peer ----------------------------------------------------------------------------------

struct PpdFile {
    std::filesystem::path path;
    double kib = 0;
};

// The PPD files a row compares with: those within a fifth of the
// description's size, or the largest one.
enum PeerSet { kDescriptionSize = 0, kLargest = 1 };

#ifdef VEXL_BENCH_CUPS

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

// Every PPD file of the two packages, by size.
const std::vector<PpdFile>& PeerPpdFiles()
{
    static const std::vector<PpdFile> files = [] {
        std::vector<PpdFile> found;
        for (const char* folder : {"/usr/share/ppd/hp-ppd", "/usr/share/ppd/okidata"}) {
            std::error_code error;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
                const std::string name = entry.path().filename().string();
                if (entry.is_regular_file() && (name.ends_with(".ppd") || name.ends_with(".ppd.gz")))
                    found.push_back({entry.path(), UncompressedKiB(entry.path())});
            }
        }
        std::sort(found.begin(), found.end(), [](const PpdFile& a, const PpdFile& b) { return a.kib < b.kib; });
        return found;
    }();
    return files;
}

// The peer's work on one PPD file, in µs of CPU time.
double PeerMicros(const PpdFile& file)
{
    return CpuMicros([&] {
        ppd_file_t* ppd = ppdOpenFile(file.path.c_str());
        if (!ppd) return;
        ppdMarkDefaults(ppd);
        benchmark::DoNotOptimize(ppdConflicts(ppd));
        ppdClose(ppd);
    });
}


std::vector<PpdFile> PeerFilesOf(PeerSet set, double descriptionKiB)
{
    const std::vector<PpdFile>& all = PeerPpdFiles();
    if (all.empty()) return {};
    if (set == kLargest) return {all.back()};
    std::vector<PpdFile> near;
    for (const PpdFile& file : all)
        if (file.kib >= descriptionKiB * 0.8 && file.kib <= descriptionKiB * 1.25) near.push_back(file);
    return near;
}

// The PPD files of about the description's size, or when there are fewer
// than `count` of them, the `count` files nearest to its size.
std::vector<PpdFile> NearestPeerFiles(double descriptionKiB, std::size_t count)
{
    std::vector<PpdFile> files = PeerFilesOf(kDescriptionSize, descriptionKiB);
    if (files.size() >= count) return files;
    files = PeerPpdFiles();
    std::sort(files.begin(), files.end(), [&](const PpdFile& a, const PpdFile& b) {
        return std::abs(a.kib - descriptionKiB) < std::abs(b.kib - descriptionKiB);
    });
    if (files.size() > count) files.resize(count);
    return files;
}

#else

std::vector<PpdFile> PeerFilesOf(PeerSet, double)
{
    return {};
}
double PeerMicros(const PpdFile&)
{
    return 0;
}

#endif

// ---- compiling ----------------------------------------------------------------------------------

// A process compiles its description once, cold, after other work; so each
// compile here follows other work too. A round runs the description at 1, 4
// and 16 times its size, each followed by a PPD file of about the
// description's size through the peer's functions (when the peer is here),
// and each round starts one step further on, so that every kind of work
// follows every other kind as often. The samples are µs of CPU time per KiB.
struct RotationSamples {
    std::vector<double> perKiB[3];  // the description at 1, 4 and 16 times its size
    std::vector<double> againPerKiB;  // the description at its size right after itself
    std::vector<double> peerPerKiB;
    double peerKiB = 0;
    std::size_t peerFiles = 0;
};

constexpr int kRotationTimes[] = {1, 4, 16};

// With `databaseNames` the description at its own size compiles with the
// model database's names, as a process compiles it, and only the larger
// copies with the names of the scaled descriptions. With `again` the
// description at its own size is compiled a second time right after itself:
// the same work, with what it touches still in the caches.
bool RunRotation(benchmark::State& state, RotationSamples& samples, bool databaseNames, bool again = false)
{
    Bench& bench = Bench::Get();
    const std::vector<PpdFile> files = PeerFilesOf(kDescriptionSize, bench.Scaled(1).kib);
    samples.peerFiles = files.size();
    for (const PpdFile& file : files) samples.peerKiB += file.kib;
    // The steps of a round: a size of ours (0 to 2) or a peer file (3).
    std::vector<int> steps;
    for (int size = 0; size < 3; ++size) {
        steps.push_back(size);
        if (!files.empty()) steps.push_back(3);
    }
    std::size_t round = 0, nextFile = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const int step = steps[(i + round) % steps.size()];
            if (step == 3) {
                const PpdFile& file = files[nextFile];
                nextFile = (nextFile + 1) % files.size();
                samples.peerPerKiB.push_back(PeerMicros(file) / file.kib);
                continue;
            }
            const Bench::Description& description = bench.Scaled(kRotationTimes[step]);
            if (databaseNames) model::SetCompileNames(step == 0 ? nullptr : &ScaledNamesOfCopies());
            const double micros = CompileMicros(description);
            if (databaseNames) model::SetCompileNames(nullptr);
            if (micros < 0) {
                state.SkipWithError("a description does not compile");
                return false;
            }
            samples.perKiB[step].push_back(micros / description.kib);
            if (again && step == 0) samples.againPerKiB.push_back(CompileMicros(description) / description.kib);
        }
        ++round;
    }
    return true;
}

// The description at 1, 4 and 16 times its size, in the rotation. Goal: the
// cost per KiB of each larger size within 1.2 times that of the first,
// either way. The first size is also compiled again right after itself, to
// show what a compile after other work pays for its cold start.
void BM_CompileLinearInSize(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    // The copies' names change nothing for the description itself.
    const std::string original = CompiledBytes(bench.Scaled(1));
    const ScopedScaledNames scaledNames;
    if (original.empty() || CompiledBytes(bench.Scaled(1)) != original) {
        state.SkipWithError("the copies' names compile the description differently");
        return;
    }
    RotationSamples samples;
    if (!RunRotation(state, samples, false, true)) return;
    const double first = Median(samples.perKiB[0]);
    double worst = 0;
    for (int i = 0; i < 3; ++i) {
        const double median = Median(samples.perKiB[i]);
        const std::string times = std::to_string(kRotationTimes[i]);
        state.counters["us_per_KiB_x" + times] = median;
        state.counters["KiB_x" + times] = bench.Scaled(kRotationTimes[i]).kib;
        if (i > 0) {
            const double ratio = median / first;
            state.counters["x" + times + "_over_x1"] = ratio;
            worst = std::max({worst, ratio, 1.0 / ratio});
        }
    }
    state.counters["x_goal"] = worst / 1.2;
    // What following other work costs the first size: the same compile right
    // after itself, and the difference in µs per compile.
    const double again = Median(samples.againPerKiB);
    state.counters["us_per_KiB_x1_again"] = again;
    state.counters["x16_over_x1_again"] = Median(samples.perKiB[2]) / again;
    state.counters["cold_us_x1"] = (first - again) * bench.Scaled(1).kib;
    // Every copy compiles like the original: 16 times its entries and options.
    const UiCounts counts = CountUi(bench.Scaled(16));
    state.counters["entries_x16"] = static_cast<double>(counts.entries);
    state.counters["options_x16_over_x1"] =
        static_cast<double>(counts.options) / static_cast<double>(std::max<std::size_t>(1, CountUi(bench.Scaled(1)).options));
}
BENCHMARK(BM_CompileLinearInSize)->Unit(benchmark::kMillisecond)->Iterations(30);

#ifdef VEXL_BENCH_CUPS

// The other work between two compiles of the description at its size: the
// description at 4 and 16 times its size and three PPD files of about its
// size, in an order that moves one step each round.
constexpr int kOtherWork[] = {4, 16, 0, 0, 0};  // 0: the next PPD file
// The PPD files of the other work: those of about the description's size,
// at least this many (the nearest in size when fewer are).
constexpr std::size_t kOtherPpdFiles = 3;

// Each iteration compiles the description at its size, then does the fixed
// set of other work; the peer's samples are the PPD files of that work,
// each after other work too. The samples are µs of CPU time per KiB.
bool RunAfterOtherWork(benchmark::State& state, RotationSamples& samples)
{
    Bench& bench = Bench::Get();
    const std::vector<PpdFile> files = NearestPeerFiles(bench.Scaled(1).kib, kOtherPpdFiles);
    samples.peerFiles = files.size();
    for (const PpdFile& file : files) samples.peerKiB += file.kib;
    constexpr std::size_t kSteps = std::size(kOtherWork);
    std::size_t round = 0, nextFile = 0;
    for (auto _ : state) {
        const double micros = CompileMicros(bench.Scaled(1));
        if (micros < 0) {
            state.SkipWithError("the description does not compile");
            return false;
        }
        samples.perKiB[0].push_back(micros / bench.Scaled(1).kib);
        for (std::size_t i = 0; i < kSteps; ++i) {
            const int times = kOtherWork[(i + round) % kSteps];
            if (times == 0) {
                const PpdFile& file = files[nextFile];
                nextFile = (nextFile + 1) % files.size();
                samples.peerPerKiB.push_back(PeerMicros(file) / file.kib);
                continue;
            }
            model::SetCompileNames(&ScaledNamesOfCopies());
            const double other = CompileMicros(bench.Scaled(times));
            model::SetCompileNames(nullptr);
            if (other < 0) {
                state.SkipWithError("a description does not compile");
                return false;
            }
        }
        ++round;
    }
    return true;
}

// The description at its own size against the PPD files of about that size
// (at least three: the nearest in size when fewer are), each compile after
// the same set of other work (the other sizes and three PPD runs). Goal: at
// most half of the peer per KiB.
void BM_CompileColdAgainstCups(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    if (NearestPeerFiles(bench.Scaled(1).kib, kOtherPpdFiles).empty()) {
        state.SkipWithError("no PPD files: install hp-ppd and printer-driver-oki (./bench does as root)");
        return;
    }
    RotationSamples samples;
    if (!RunAfterOtherWork(state, samples)) return;
    const double oursMedian = Median(samples.perKiB[0]), peerMedian = Median(samples.peerPerKiB);
    if (!(oursMedian > 0) || !(peerMedian > 0)) {
        state.SkipWithError("a median of no time: nothing was measured");
        return;
    }
    state.counters["us_per_KiB"] = oursMedian;
    state.counters["cups_us_per_KiB"] = peerMedian;
    state.counters["x_cups"] = oursMedian / peerMedian;
    state.counters["x_goal"] = oursMedian / peerMedian / 0.5;
    state.counters["KiB"] = bench.Scaled(1).kib;
    state.counters["cups_KiB"] = samples.peerKiB;
    state.counters["cups_files"] = static_cast<double>(samples.peerFiles);
}
BENCHMARK(BM_CompileColdAgainstCups)->Unit(benchmark::kMillisecond)->Iterations(40);

// The description made about as large as the largest PPD file against
// that file, in turn in each iteration, per KiB. Goal: at most half of the
// peer.
void BM_CompileAgainstCups(benchmark::State& state, PeerSet set)
{
    Bench& bench = Bench::Get();
    const double descriptionKiB = bench.Scaled(1).kib;
    const std::vector<PpdFile> files = PeerFilesOf(set, descriptionKiB);
    if (files.empty()) {
        state.SkipWithError("no PPD files: install hp-ppd and printer-driver-oki (./bench does as root)");
        return;
    }
    double peerKiB = 0;
    for (const PpdFile& file : files) peerKiB += file.kib;
    const int times = set == kLargest ? std::max(1, static_cast<int>(std::lround(peerKiB / descriptionKiB))) : 1;
    const Bench::Description& description = bench.Scaled(times);

    // Each iteration runs the description and one peer file, in turn
    // through the files and in alternating order, so that each side runs as
    // often right after the other as the other does after it.
    std::vector<double> ours, peer;
    std::size_t next = 0;
    bool peerFirst = false;
    for (auto _ : state) {
        const PpdFile& file = files[next];
        next = (next + 1) % files.size();
        if (peerFirst) peer.push_back(PeerMicros(file) / file.kib);
        const double micros = CompileMicros(description);
        if (micros < 0) {
            state.SkipWithError("the description does not compile");
            return;
        }
        ours.push_back(micros / description.kib);
        if (!peerFirst) peer.push_back(PeerMicros(file) / file.kib);
        peerFirst = !peerFirst;
    }
    const double oursMedian = Median(ours), peerMedian = Median(peer);
    if (!(oursMedian > 0) || !(peerMedian > 0)) {
        state.SkipWithError("a median of no time: nothing was measured");
        return;
    }
    state.counters["us_per_KiB"] = oursMedian;
    state.counters["cups_us_per_KiB"] = peerMedian;
    state.counters["x_cups"] = oursMedian / peerMedian;
    state.counters["x_goal"] = oursMedian / peerMedian / 0.5;
    state.counters["KiB"] = description.kib;
    state.counters["cups_KiB"] = peerKiB;
    state.counters["cups_files"] = static_cast<double>(files.size());
}
BENCHMARK_CAPTURE(BM_CompileAgainstCups, largest_ppd, kLargest)->Unit(benchmark::kMillisecond)->Iterations(40);

#endif

// ---- a fresh process's first compile ----------------------------------------------------------

// The numbers first_compile printed, or none when it failed.
std::vector<double> RunFirstCompile(const std::string& arguments)
{
    const std::string command = std::string("'") + VEXL_FIRST_COMPILE_FILE + "' " + arguments;
    FILE* output = ::popen(command.c_str(), "r");
    if (!output) return {};
    std::vector<double> numbers;
    for (double number; std::fscanf(output, "%lf", &number) == 1;) numbers.push_back(number);
    const int status = ::pclose(output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return numbers;
}

// A fresh process compiles the description at its size once (and again),
// beside a fresh process that opens a PPD file of about that size once
// (and again), in turn through the files and in alternating order. Goal: the
// first compile at most half of the peer's first open per KiB, in CPU time
// of each process. Shown beside it: where the first compile's time goes
// (the first lookup of a database name, the rest), the second compile, what
// being first adds on each side (cold_us, per KiB beside the peer's), the
// second runs' ratio, the minor page faults of each side, the kernel's part
// of each first run, and what a fault costs a process here.
void BM_FirstCompileInFreshProcess(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    const Bench::Description& description = bench.Scaled(1);
    const std::string narrow(description.path.begin(), description.path.end());
    const std::string ours = "model '" + machine::Root().string() + "' '" + narrow + "'";
    const std::vector<PpdFile> files = PeerFilesOf(kDescriptionSize, description.kib);
    const bool withPeer = !files.empty();
    std::vector<double> firsts, names, rests, seconds, colds, faults, peerFirsts, peerSeconds, peerColds, peerFaults,
        peerKiB, faultCosts, systems, peerSystems;
    std::size_t next = 0;
    bool peerFirst = false;
    const auto runPeer = [&] {
        const PpdFile& file = files[next];
        next = (next + 1) % files.size();
        const std::vector<double> peer = RunFirstCompile("ppd '" + file.path.string() + "'");
        if (peer.size() != 6) return false;
        peerFirsts.push_back(peer[0] / file.kib);
        peerFaults.push_back(peer[1]);
        peerSystems.push_back(peer[4]);
        faultCosts.push_back(peer[5]);
        peerSeconds.push_back(peer[2] / file.kib);
        peerColds.push_back((peer[0] - peer[2]) / file.kib);
        peerKiB.push_back(file.kib);
        return true;
    };
    for (auto _ : state) {
        if (withPeer && peerFirst && !runPeer()) {
            state.SkipWithError("first_compile could not open a PPD file");
            return;
        }
        const std::vector<double> run = RunFirstCompile(ours);
        if (run.size() != 8) {
            state.SkipWithError("first_compile could not compile the description");
            return;
        }
        names.push_back(run[0]);
        rests.push_back(run[2]);
        firsts.push_back((run[0] + run[2]) / description.kib);
        faults.push_back(run[1] + run[3]);
        seconds.push_back(run[4] / description.kib);
        colds.push_back((run[0] + run[2] - run[4]) / description.kib);
        systems.push_back(run[6]);
        faultCosts.push_back(run[7]);
        if (withPeer && !peerFirst && !runPeer()) {
            state.SkipWithError("first_compile could not open a PPD file");
            return;
        }
        peerFirst = !peerFirst;
    }
    const double first = Median(firsts);
    state.counters["us_per_KiB"] = first;
    state.counters["first_us"] = first * description.kib;
    state.counters["names_us"] = Median(names);
    state.counters["rest_us"] = Median(rests);
    state.counters["second_us"] = Median(seconds) * description.kib;
    // What being the process's first compile adds to the same work: cold
    // code and data, faults, first calls into the shared libraries.
    state.counters["cold_us"] = Median(colds) * description.kib;
    state.counters["faults"] = Median(faults);
    state.counters["system_us"] = Median(systems);
    state.counters["KiB"] = description.kib;
    // What a minor page fault costs a process on this machine, and the share
    // of the first compile that its faults would take at that cost: on a
    // machine whose faults are dear, the fixed cost of a first run is mostly
    // faults, on both sides. The kernel counts the pages the compile's kept
    // buffers (the file's, the arena's, the layout's) take present at once
    // among the faults, though each costs a small part of a fault: for ours
    // the share is the most it can be.
    const double faultMicros = Median(faultCosts);
    state.counters["fault_us"] = faultMicros;
    state.counters["faults_share"] = first > 0 ? Median(faults) * faultMicros / (first * description.kib) : 0;
    if (!(first > 0) || !(Median(seconds) > 0)) {
        state.SkipWithError("a compile of no time: nothing was measured");
        return;
    }
    if (!withPeer) {
        state.SetLabel("no CUPS peer here (libcups2-dev, hp-ppd, printer-driver-oki)");
        return;
    }
    const double peer = Median(peerFirsts);
    state.counters["cups_us_per_KiB"] = peer;
    state.counters["cups_second_us_per_KiB"] = Median(peerSeconds);
    state.counters["cups_cold_us_per_KiB"] = Median(peerColds);
    state.counters["cold_us_per_KiB"] = Median(colds);
    state.counters["cups_faults"] = Median(peerFaults);
    state.counters["cups_system_us"] = Median(peerSystems);
    state.counters["cups_faults_share"] = Median(peerFaults) * faultMicros / (peer * Median(peerKiB));
    state.counters["cups_KiB"] = Median(peerKiB);
    state.counters["cups_files"] = static_cast<double>(files.size());
    if (!(peer > 0) || !(Median(peerSeconds) > 0)) {
        state.SkipWithError("a peer open of no time: nothing was measured");
        return;
    }
    // The same work warm on both sides, per KiB: where the first compile's
    // ratio stands apart from it, the gap is the cold process, not the work.
    state.counters["x_cups_second"] = Median(seconds) / Median(peerSeconds);
    state.counters["x_cups"] = first / peer;
    state.counters["x_goal"] = first / peer / 0.5;
}
BENCHMARK(BM_FirstCompileInFreshProcess)->Unit(benchmark::kMillisecond)->Iterations(30);

// ---- the warm cache -----------------------------------------------------------------------------

// The floor under the warm cache: the host calls its rules need and nothing
// else. The description is opened, its times read and its head read for the
// FileVersion line; the cache is opened, its size and times read and the
// whole file read; both are closed. Plain POSIX calls on the same two files.
class HostCallFloor {
public:
    HostCallFloor(const std::u16string& description, const std::u16string& cache)
        : description_(machine::HostPath(description).string()), cache_(machine::HostPath(cache).string()),
          bytes_(1 << 20)
    {
    }

    bool FilesThere() const
    {
        return ::access(description_.c_str(), R_OK) == 0 && ::access(cache_.c_str(), R_OK) == 0;
    }

    void Run()
    {
        ReadFile(description_, 4096);
        ReadFile(cache_, bytes_.size());
    }

private:
    void ReadFile(const std::string& path, std::size_t most)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        ::fstat(fd, &status);
        const auto size = static_cast<std::size_t>(status.st_size);
        benchmark::DoNotOptimize(::read(fd, bytes_.data(), std::min({size, most, bytes_.size()})));
        ::close(fd);
    }

    std::string description_, cache_;
    std::vector<char> bytes_;
};

// The same reads through the platform's file calls (CreateFileW,
// GetFileSize, ReadFile, CloseHandle), which the cache reads through: the
// least a reader of these files pays on this platform.
class PlatformCallFloor {
public:
    PlatformCallFloor(std::u16string description, std::u16string cache)
        : description_(std::move(description)), cache_(std::move(cache)), bytes_(1 << 20)
    {
    }

    void Run()
    {
        ReadFile(description_, 4096);
        ReadFile(cache_, bytes_.size());
    }

private:
    void ReadFile(const std::u16string& path, std::size_t most)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        const DWORD size = GetFileSize(file, nullptr);
        DWORD read = 0;
        ::ReadFile(file, bytes_.data(), static_cast<DWORD>(std::min<std::size_t>({size, most, bytes_.size()})), &read,
                   nullptr);
        benchmark::DoNotOptimize(read);
        CloseHandle(file);
    }

    std::u16string description_, cache_;
    std::vector<char> bytes_;
};

// The model of a new process: not listed, the cache file warm beside the
// description; in turn with the floor in each iteration. Goal: at most 1.25
// times the floor. The same reads through the platform's file calls, and the
// check of the block, are timed beside it: together they are the least the
// model from the cache can cost here.
void BM_ModelFromWarmCache(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    DriverContext* context = bench.context();
    // A copy of the context asks for the model, so the bench context keeps
    // the listed one until the end.
    DriverContext probe = *context;
    FreeCompiledModelList();
    AcquireCompiledModel(&probe);  // writes the cache when it is missing
    std::u16string cache;
    model::GetCacheFilePath(cache, bench.descriptionPath());
    HostCallFloor floor(bench.descriptionPath(), cache);
    PlatformCallFloor platformFloor(bench.descriptionPath(), cache);
    if (!floor.FilesThere()) {
        state.SkipWithError("the description or its cache file is missing");
        return;
    }
    const std::filesystem::path cacheHost = machine::HostPath(cache);
    const auto cacheWritten = std::filesystem::last_write_time(cacheHost);
    std::vector<double> ours, floors, platformFloors, validations;
    bool floorFirst = false;
    for (auto _ : state) {
        if (floorFirst) floors.push_back(TimeMicros([&] { floor.Run(); }));
        FreeCompiledModelList();
        CompiledModel* model = nullptr;
        ours.push_back(TimeMicros([&] { model = AcquireCompiledModel(&probe); }));
        // The check of the block read, which no cache read from outside can
        // leave out: timed again on its own, on the same block.
        validations.push_back(TimeMicros([&] { benchmark::DoNotOptimize(model::ValidateCompiledModel(model)); }));
        platformFloors.push_back(TimeMicros([&] { platformFloor.Run(); }));
        if (!floorFirst) floors.push_back(TimeMicros([&] { floor.Run(); }));
        floorFirst = !floorFirst;
    }
    // A model compiled instead would have written the cache file again.
    const bool fromCache = floor.FilesThere() && std::filesystem::last_write_time(cacheHost) == cacheWritten;
    FreeCompiledModelList();
    context->compiledModel = AcquireCompiledModel(&probe);
    if (!fromCache) {
        state.SkipWithError("the model was compiled instead of read from its cache");
        return;
    }
    const double oursMedian = Median(ours), floorMedian = Median(floors), validationMedian = Median(validations);
    if (!(oursMedian > 0) || !(floorMedian > 0)) {
        state.SkipWithError("a median of no time: nothing was measured");
        return;
    }
    state.counters["us"] = oursMedian;
    state.counters["floor_us"] = floorMedian;
    state.counters["x_floor"] = oursMedian / floorMedian;
    state.counters["x_goal"] = oursMedian / floorMedian / 1.25;
    // What is left above the floor besides the block's check.
    state.counters["validate_us"] = validationMedian;
    state.counters["x_floor_unvalidated"] = (oursMedian - validationMedian) / floorMedian;
    // The platform's file calls and the block's check, with nothing else.
    const double platformMedian = Median(platformFloors);
    state.counters["platform_floor_us"] = platformMedian;
    state.counters["x_floor_least"] = (platformMedian + validationMedian) / floorMedian;
}
BENCHMARK(BM_ModelFromWarmCache)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// The check of the package model's block that a model read from the cache
// passes before use. No goal: the figure is shown.
void BM_ValidateCompiledModel(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    CompiledModel* model = model::CompileModel(bench.context(), bench.descriptionPath(), false);
    if (!model) {
        state.SkipWithError("the description does not compile");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::ValidateCompiledModel(model));
    }
    state.counters["block_bytes"] = model->totalSize;
    model::FreeCompiledModel(model);
}
BENCHMARK(BM_ValidateCompiledModel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexl::bench
