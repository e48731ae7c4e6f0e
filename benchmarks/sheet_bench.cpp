// The document sheet as a person meets it, on the demonstration machine:
// opening it through DocumentPropertiesW up to its first painted page
// (goal: at most 50 ms), and changes of the paper combo with the refresh and
// repaint of its page, each timed alone (goal: the 90th percentile at most
// 5 ms; the median, the 99th percentile and the longest shown beside it).
// Before them in the same run, the floor of the window layer: one selection
// change of a plain combo box, whose median the combo row shows (the
// twelve-control dialog of window_bench is the floor of a page's paint).
#include "demo_machine.h"

#include "platform/machine.h"
#include "platform/property_sheets.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vexl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBasicPageIndex = 1;  // the sheet's second page, after the presets
constexpr int kPaperCombo = 2017;
constexpr double kComboChangeGoalMicros = 5000.0;
constexpr double kOpenSheetGoalMillis = 50.0;

// The plain combo's median change of this run (µs), set by the floor row.
double g_plainComboMicros = 0;

struct BenchMachine : bench::DemoMachine {
    BenchMachine() : DemoMachine("vexl-sheet-bench") {}
};

BenchMachine& Machine()
{
    static BenchMachine machine;
    return machine;
}

// The demonstration printer, opened for the run.
class DemoPrinter {
public:
    DemoPrinter()
    {
        std::u16string name = host::kDemoPrinterName;
        OpenPrinterW(name.data(), &printer_, nullptr);
        const LONG size = DocumentPropertiesW(nullptr, printer_, name.data(), nullptr, nullptr, 0);
        if (size > 0) {
            in_.resize(static_cast<std::size_t>(size));
            out_.resize(in_.size());
            DocumentPropertiesW(nullptr, printer_, name.data(), Devmode(in_), nullptr, DM_OUT_BUFFER);
        }
    }
    ~DemoPrinter()
    {
        if (printer_ != nullptr) ClosePrinter(printer_);
    }
    bool ready() const { return printer_ != nullptr && !in_.empty(); }

    // Opens the document sheet; `script` runs with the sheet once it waits
    // for the person, then the sheet is cancelled.
    void RunSheet(windows::UiDriver& driver, const std::function<void(HWND)>& script)
    {
        std::u16string name = host::kDemoPrinterName;
        driver.onDialogCaption(name + u" Properties", [&](HWND frame) {
            script(frame);
            driver.pressButton(frame, IDCANCEL);
        });
        DocumentPropertiesW(nullptr, printer_, name.data(), Devmode(out_), Devmode(in_),
                            DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    }

private:
    static DEVMODEW* Devmode(std::vector<std::uint8_t>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

    HANDLE printer_ = nullptr;
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
};

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The CPU time of this thread, in µs.
double ThreadCpuMicros()
{
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_nsec) / 1e3;
}

// The sample at that fraction of the sorted samples (0.5 the median).
double Percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size()))) - 1;
    return samples[std::min(at, samples.size() - 1)];
}

// The sheet's page at that index, shown.
HWND ShowPage(windows::UiDriver& driver, HWND frame, int index)
{
    if (!SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(index), 0)) return nullptr;
    driver.pumpUntilIdle();
    return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
}

void BM_OpenDocumentSheet(benchmark::State& state)
{
    if (!Machine().ready) {
        state.SkipWithError("the demonstration machine could not be made");
        return;
    }
    DemoPrinter printer;
    windows::UiDriver driver;
    double total = 0;
    std::int64_t opens = 0, shown = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        double opened = 0;
        printer.RunSheet(driver, [&](HWND) { opened = Seconds(start); });
        shown += opened > 0;
        total += opened;
        ++opens;
        state.SetIterationTime(opened);
    }
    // The mean of the opens (the row's time) against its goal.
    const double meanMillis = opens > 0 ? total / static_cast<double>(opens) * 1000 : 0;
    state.counters["mean_ms"] = meanMillis;
    state.counters["x_goal"] = meanMillis / kOpenSheetGoalMillis;
    if (shown != opens || !(meanMillis > 0)) state.SkipWithError("the sheet did not open every time");
}
BENCHMARK(BM_OpenDocumentSheet)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PaperComboChange(benchmark::State& state)
{
    if (!Machine().ready) {
        state.SkipWithError("the demonstration machine could not be made");
        return;
    }
    DemoPrinter printer;
    windows::UiDriver driver;
    std::vector<double> changes, cpu;
    printer.RunSheet(driver, [&](HWND frame) {
        HWND page = ShowPage(driver, frame, kBasicPageIndex);
        HWND combo = page != nullptr ? GetDlgItem(page, kPaperCombo) : nullptr;
        if (combo == nullptr) {
            state.SkipWithError("the basic page has no paper combo");
            for (auto _ : state) {
            }
            return;
        }
        const int rows = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        int row = 0;
        for (auto _ : state) {
            row = (row + 1) % (rows > 1 ? 2 : 1);
            const double cpuStart = ThreadCpuMicros();
            const Clock::time_point start = Clock::now();
            driver.selectRow(combo, row);
            driver.pumpUntilIdle();
            changes.push_back(Seconds(start) * 1e6);
            cpu.push_back(ThreadCpuMicros() - cpuStart);
        }
    });
    if (changes.empty()) return;
    const double p90 = Percentile(changes, 0.9);
    state.counters["changes"] = static_cast<double>(changes.size());
    state.counters["median_us"] = Percentile(changes, 0.5);
    state.counters["p90_us"] = p90;
    state.counters["p99_us"] = Percentile(changes, 0.99);
    state.counters["max_us"] = Percentile(changes, 1.0);
    state.counters["p90_x_goal"] = p90 / kComboChangeGoalMicros;
    state.counters["x_goal"] = p90 / kComboChangeGoalMicros;
    if (!(p90 > 0)) state.SkipWithError("a change took no time: nothing was measured");
    // The same changes in CPU time of the thread: on a loaded machine a
    // change that the scheduler stops for a time slice shows as a long one.
    state.counters["cpu_median_us"] = Percentile(cpu, 0.5);
    state.counters["cpu_p90_us"] = Percentile(cpu, 0.9);
    if (g_plainComboMicros > 0) {
        state.counters["floor_us"] = g_plainComboMicros;
        state.counters["median_x_floor"] = Percentile(changes, 0.5) / g_plainComboMicros;
    }
}

// ---- the window layer's floor, then the combo row that shows it ---------------------------------

void BM_PlainComboChangeFloor(benchmark::State& state)
{
    Machine();
    windows::UiDriver driver;
    HWND dialog = CreateWindowExW(0, WC_DIALOG, u"Floor", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND combo = CreateWindowExW(0, WC_COMBOBOX, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 150, 120,
                                 dialog, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kPaperCombo)), nullptr,
                                 nullptr);
    for (const WCHAR* row : {u"A4", u"Letter", u"Legal", u"A3", u"A5", u"B5"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    driver.pumpUntilIdle();
    int row = 0;
    std::vector<double> changes;
    for (auto _ : state) {
        row = (row + 1) % 2;
        const Clock::time_point start = Clock::now();
        driver.selectRow(combo, row);
        driver.pumpUntilIdle();
        changes.push_back(Seconds(start) * 1e6);
    }
    DestroyWindow(dialog);
    g_plainComboMicros = Percentile(changes, 0.5);
    state.counters["median_us"] = g_plainComboMicros;
}
BENCHMARK(BM_PlainComboChangeFloor)->Unit(benchmark::kMicrosecond);

// At least 200 changes, so that the 99th percentile is a change of its own.
BENCHMARK(BM_PaperComboChange)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace
}  // namespace vexl

BENCHMARK_MAIN();
