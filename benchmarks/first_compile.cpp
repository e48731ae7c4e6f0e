// The first work of a fresh process on a description of the printer, for the
// model benchmark's fresh-process row: started anew for every sample, it
// does one piece of work and prints what that cost this process.
//
//   first_compile model <machine root> <description path in the machine>
//     the first compile of the description, then a second compile of it;
//     prints "<names µs> <names faults> <compile µs> <compile faults>
//     <second µs> <second faults>": the first lookup in the model
//     database's names alone, the rest of the first compile, and the second
//     compile, in CPU time of the process and minor page faults.
//   first_compile ppd <PPD file>
//     the CUPS PPD functions' first open of the file (open, mark the
//     defaults, check the conflicts, close), then a second; prints
//     "<first µs> <first faults> <second µs> <second faults>".
// Either then prints the kernel's part of the first run (µs) and what one
// minor page fault costs this process: the CPU time of touching 64 fresh
// pages, a page each, in µs a page.
//
// Exit code 0, or 1 when the work failed or the arguments are wrong.
#include "common/model/compile_state.h"
#include "common/model/compiled_model.h"
#include "common/model/model_list.h"
#include "common/wiring.h"
#include "platform/machine.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>

#ifdef VEXL_BENCH_CUPS
#include <cups/ppd.h>
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif

namespace {

// CPU time of the process (µs), the part of it spent in the kernel (µs, to
// the kernel's tick) and its minor page faults so far.
struct Mark {
    double micros = 0;
    double systemMicros = 0;
    long faults = 0;

    static Mark Now()
    {
        timespec time{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return {static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_nsec) / 1e3,
                static_cast<double>(usage.ru_stime.tv_sec) * 1e6 + static_cast<double>(usage.ru_stime.tv_usec),
                usage.ru_minflt};
    }
};

void PrintSince(const Mark& start, const Mark& end)
{
    std::printf("%.1f %ld ", end.micros - start.micros, end.faults - start.faults);
}

// The CPU time of one minor page fault (µs): 64 fresh pages touched once each.
void PrintFaultCost()
{
    constexpr std::size_t kPages = 64, kPage = 4096;
    void* pages = ::mmap(nullptr, kPages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        std::printf("0\n");
        return;
    }
    auto* bytes = static_cast<volatile char*>(pages);
    const Mark start = Mark::Now();
    for (std::size_t i = 0; i < kPages; ++i) bytes[i * kPage] = 1;
    const Mark end = Mark::Now();
    ::munmap(pages, kPages * kPage);
    std::printf("%.2f\n", (end.micros - start.micros) / static_cast<double>(kPages));
}

bool CompileOnce(const std::u16string& path)
{
    vexl::CompiledModel* model = vexl::model::CompileModel(nullptr, path, false);
    const bool compiled = model != nullptr;
    vexl::model::FreeCompiledModel(model);
    return compiled;
}

int FirstCompile(const char* root, const char* description)
{
    vexl::machine::Use(root);
    vexl::InstallDefaultServices();
    const std::string narrow = description;
    const std::u16string path(narrow.begin(), narrow.end());
    const Mark start = Mark::Now();
    const bool named = vexl::model::ModelDatabaseNames().FindSymbol("").has_value();
    const Mark names = Mark::Now();
    const bool first = CompileOnce(path);
    const Mark compiled = Mark::Now();
    const bool second = CompileOnce(path);
    const Mark again = Mark::Now();
    (void)named;
    if (!first || !second) return 1;
    PrintSince(start, names);
    PrintSince(names, compiled);
    PrintSince(compiled, again);
    std::printf("%.1f ", compiled.systemMicros - start.systemMicros);
    PrintFaultCost();
    return 0;
}

#ifdef VEXL_BENCH_CUPS
bool OpenPpd(const char* file)
{
    ppd_file_t* ppd = ppdOpenFile(file);
    if (!ppd) return false;
    ppdMarkDefaults(ppd);
    const int conflicts = ppdConflicts(ppd);
    ppdClose(ppd);
    return conflicts >= 0;
}

int FirstPpdOpen(const char* file)
{
    const Mark start = Mark::Now();
    const bool first = OpenPpd(file);
    const Mark opened = Mark::Now();
    const bool second = OpenPpd(file);
    const Mark again = Mark::Now();
    if (!first || !second) return 1;
    PrintSince(start, opened);
    PrintSince(opened, again);
    std::printf("%.1f ", opened.systemMicros - start.systemMicros);
    PrintFaultCost();
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "model") == 0) return FirstCompile(argv[2], argv[3]);
#ifdef VEXL_BENCH_CUPS
    if (argc == 3 && std::strcmp(argv[1], "ppd") == 0) return FirstPpdOpen(argv[2]);
#endif
    std::fprintf(stderr, "usage: first_compile model <machine root> <description> | ppd <PPD file>\n");
    return 1;
}
