// Painting a dialog of twelve standard controls (labels, edits, buttons,
// check boxes, a combo box and a list box) on a machine of its own, beside
// its baseline in the same run: filling the dialog's pixels once with
// memset; the goal is a paint of a few milliseconds at most.
#include "platform/machine.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// A machine under the temporary folder for the run.
class BenchMachine {
public:
    BenchMachine()
    {
        root_ = std::filesystem::temp_directory_path() / ("vexl-window-bench-" + std::to_string(::getpid()));
        vexl::machine::Create(root_);
        vexl::machine::Use(root_);
    }
    ~BenchMachine()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::filesystem::path root_;
};

HWND Control(HWND parent, const WCHAR* className, DWORD style, int x, int y, int width, int height, int id,
             const WCHAR* text)
{
    return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
}

HWND TwelveControlDialog()
{
    HWND dialog = CreateWindowExW(0, WC_DIALOG, u"Settings", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
        Control(dialog, WC_STATIC, SS_LEFT, 10, 10 + 30 * i, 80, 16, 100 + i, u"Label:");
        Control(dialog, WC_EDIT, WS_BORDER, 100, 10 + 30 * i, 120, 20, 200 + i, u"123");
    }
    Control(dialog, WC_BUTTON, BS_PUSHBUTTON, 240, 10, 70, 24, 300, u"OK");
    Control(dialog, WC_BUTTON, BS_PUSHBUTTON, 240, 40, 70, 24, 301, u"Cancel");
    Control(dialog, WC_BUTTON, BS_AUTOCHECKBOX, 10, 110, 120, 18, 400, u"Both sides");
    Control(dialog, WC_BUTTON, BS_AUTOCHECKBOX, 10, 134, 120, 18, 401, u"Collate");
    HWND combo = Control(dialog, WC_COMBOBOX, CBS_DROPDOWNLIST, 140, 110, 120, 120, 500, u"");
    HWND list = Control(dialog, WC_LISTBOX, WS_BORDER, 140, 160, 200, 100, 501, u"");
    for (const WCHAR* row : {u"A4", u"Letter", u"Legal", u"A3"}) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return dialog;
}

void BM_DialogPaint(benchmark::State& state)
{
    BenchMachine machine;
    vexl::windows::UiDriver driver;
    HWND dialog = TwelveControlDialog();
    driver.pumpUntilIdle();
    for (auto _ : state) {
        InvalidateRect(dialog, nullptr, TRUE);
        driver.pumpUntilIdle();
    }
    DestroyWindow(dialog);
}
BENCHMARK(BM_DialogPaint)->Unit(benchmark::kMicrosecond);

void BM_DialogFillBaseline(benchmark::State& state)
{
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
    for (auto _ : state) {
        std::memset(pixels.data(), 0xC0, pixels.size() * sizeof(pixels[0]));
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DialogFillBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
