// The printing path against Ghostscript, page for page, in one run: jobs
// printed through the engine host as vexl-print drives it (the driver
// loaded from the demonstration machine, its hooks called by the engine,
// the job written by the spool library to a file), and the same pages as
// PostScript rendered by Ghostscript at 600 dpi, to `pxlmono` for the vector
// pages and to `pgmraw` for the pages the engine renders in bands.
//
// A page's cost is the slope over page counts: a short and a long job of
// the same page, the difference in time over the difference in pages, so
// that loading the driver, or starting Ghostscript, falls out. Both sides
// print the same page counts (1 and 81 text pages, 1 and 21 of every other
// page). A page's cost is processor time, user and kernel together (the
// driver's in this process, Ghostscript's as a child process), so that the
// other processes of a busy machine do not count; each job takes the least
// of its five runs, and a slope no greater than the larger spread of the two
// least runs of either job (per page) fails its row, so that noise (a
// negative slope, say) never reads as a goal met. Every row shows its cost
// per page, the peer's from the same run, their ratio and that ratio over
// the goal (x_goal, at most 1 meets it), user, kernel and wall time per page
// apart on both sides (the wall time's ratio too), and both sides' job bytes
// per page (the driver's job file, Ghostscript's output file). Without
// Ghostscript (Debian package "ghostscript") the rows show the driver's
// figures alone.
//
// A row of its own prints the raster text page in jobs of 1, 10, 20 and 40
// pages and shows the driver's cost per page over each span from the job of
// 1 page, user and kernel time apart, against the goal that no span's page
// costs more than 1.3 times another's, with the kernel time of writing the
// same bytes beside it.
//
// The text rows draw a real 12-point page on both sides: 60 lines of 80
// letters cycling through 60 distinct glyphs of the machine's text font at
// an em of 100 pixels, rendered by FreeType for the driver and loaded from
// the same font file by Ghostscript. The engine's synthetic placeholder font
// (five glyphs of 8 x 12 pixels) stays as rows of its own, labelled so.
//
// With VEXL_BENCH_JOBS naming a folder, each row leaves there its driver job
// of one page (<row>.bin, for vexl-dump) and Ghostscript's output of the same
// page (<row>.<device>), so that both sides' pages can be looked at.
#include "demo_machine.h"
#include "print_job.h"

#include "platform/machine.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vexl {
namespace {

namespace fs = std::filesystem;
using host::ColorRef;
using host::Rgb;

constexpr LONG kPageHeight = 7016;  // A4 at 600 dpi
constexpr double kPointsPerPixel = 72.0 / 600.0;
constexpr LONG kImageSide = 2000;

// The demonstration machine of this run, in a folder of its own that goes
// when the program ends.
struct BenchMachine : bench::DemoMachine {
    fs::path peerFolder = root / "peer";

    BenchMachine() : DemoMachine("vexl-print-bench") { fs::create_directories(peerFolder); }
};

BenchMachine& Machine()
{
    static BenchMachine machine;
    return machine;
}

bool HasGhostscript()
{
    static const bool found = std::system("gs --version >/dev/null 2>&1") == 0;
    return found;
}

// ---- The pages, for the driver and as PostScript ------------------------------------------------

// A page in device pixels, top-down, for both sides.
struct Workload {
    host::Page page;
    bool realFont = false;  // the PostScript selects the machine's text font
    std::string postscript;  // the page's drawing, in a space of device pixels from the top-left corner
    std::string textPostscript;  // drawing in points from the bottom-left corner (text reads the right way up)
};

// The page counts of the short and the long job of a row, the same on both
// sides.
struct PageCounts {
    int shortPages = 1;
    int longPages = 21;
};

std::string PostscriptColor(ColorRef color)
{
    std::ostringstream out;
    out << (color & 0xFF) / 255.0 << " " << ((color >> 8) & 0xFF) / 255.0 << " " << ((color >> 16) & 0xFF) / 255.0
        << " setrgbcolor\n";
    return out.str();
}

constexpr char kTextGlyphs[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567";
constexpr LONG kTwelvePointEm = 100;  // 12 points at 600 dpi

// The PostScript name of the machine's text font; Ghostscript finds it
// through a font map naming the same file the driver's glyphs come from.
constexpr char kPeerFontName[] = "VexlBenchTextFont";

// 60 lines of 12-point text, each of the 60 letters and digits in turn: in
// the machine's text font on both sides, or (synthetic) in the engine's
// placeholder glyphs against Helvetica.
Workload TextPage(bool realFont)
{
    const std::string glyphs = kTextGlyphs;
    Workload workload;
    workload.realFont = realFont;
    host::PageBuilder page;
    std::ostringstream ps;
    ps << "/" << (realFont ? kPeerFontName : "Helvetica") << " 12 selectfont\n";
    for (int line = 0; line < 60; ++line) {
        std::string text;
        for (int i = 0; i < 80; ++i) text += glyphs[static_cast<std::size_t>((line + i) % 60)];
        const LONG y = 400 + 100 * line;
        std::u16string wide(text.begin(), text.end());
        if (realFont)
            page.SizedText(POINTL{300, y}, u"DejaVu Sans", std::move(wide), Rgb(0, 0, 0), kTwelvePointEm);
        else
            page.Text(POINTL{300, y}, std::move(wide), Rgb(0, 0, 0));
        ps << 300 * kPointsPerPixel << " " << (kPageHeight - y) * kPointsPerPixel << " moveto (" << text << ") show\n";
    }
    workload.page = page.Build();
    workload.textPostscript = ps.str();
    return workload;
}

// 10,000 filled rectangles of two alternating colours in a grid.
Workload RectanglePage()
{
    Workload workload;
    host::PageBuilder page;
    std::ostringstream ps;
    const ColorRef colors[2] = {Rgb(200, 0, 0), Rgb(0, 0, 200)};
    for (LONG i = 0; i < 10000; ++i) {
        const LONG x = (i % 100) * 49, y = (i / 100) * 70;
        const ColorRef color = colors[i & 1];
        page.Rectangle(RECTL{x, y, x + 40, y + 60}, color);
        ps << PostscriptColor(color) << x << " " << y << " 40 60 rectfill\n";
    }
    workload.page = page.Build();
    workload.postscript = ps.str();
    return workload;
}

// The colour ramp of 2000 x 2000 pixels at its own size; the PostScript
// reads the same pixels from a file.
Workload ImagePage()
{
    Workload workload;
    const host::ImageSpec image = host::RampImage(kImageSide, kImageSide);
    const fs::path pixels = Machine().peerFolder / "image.rgb";
    {
        std::string bytes;
        bytes.reserve(image.pixels.size() * 3);
        for (const ColorRef c : image.pixels) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
            bytes.push_back(static_cast<char>((c >> 16) & 0xFF));
        }
        std::ofstream(pixels, std::ios::binary) << bytes;
    }
    host::PageBuilder page;
    page.Image(RECTL{300, 300, 300 + kImageSide, 300 + kImageSide}, image);
    workload.page = page.Build();
    std::ostringstream ps;
    ps << "300 300 translate " << kImageSide << " " << kImageSide << " scale " << kImageSide << " " << kImageSide
       << " 8 [" << kImageSide << " 0 0 " << kImageSide << " 0 0] (" << pixels.string()
       << ") (r) file false 3 colorimage\n";
    workload.postscript = ps.str();
    return workload;
}

// ---- Timing -------------------------------------------------------------------------------------

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The processor time a process spent, user and kernel apart, and what the
// kernel counts of its work: page faults and the times it waited or was put
// aside.
struct ProcessTimes {
    double userSeconds = 0;
    double kernelSeconds = 0;
    double minorFaults = 0;
    double waits = 0;      // voluntary context switches: the process blocked (on the disk, say)
    double preempted = 0;  // involuntary ones: another process took the processor

    static ProcessTimes Of(int who)
    {
        rusage usage{};
        getrusage(who, &usage);
        const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return {seconds(usage.ru_utime), seconds(usage.ru_stime), static_cast<double>(usage.ru_minflt),
                static_cast<double>(usage.ru_nvcsw), static_cast<double>(usage.ru_nivcsw)};
    }
    ProcessTimes operator-(const ProcessTimes& earlier) const
    {
        return {userSeconds - earlier.userSeconds, kernelSeconds - earlier.kernelSeconds,
                minorFaults - earlier.minorFaults, waits - earlier.waits, preempted - earlier.preempted};
    }
};

// One job of a row: its time, the processor time it took, and the bytes it
// wrote.
struct JobRun {
    double seconds = -1;  // negative when the job failed
    double bytes = 0;
    ProcessTimes times;
};

double FileBytes(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : static_cast<double>(size);
}

// The folder VEXL_BENCH_JOBS names, or empty.
fs::path KeptJobsFolder()
{
    const char* folder = std::getenv("VEXL_BENCH_JOBS");
    return folder && *folder ? fs::path(folder) : fs::path();
}

// Copies a job or output file to the kept jobs' folder under the name.
void KeepFile(const fs::path& file, const std::string& name)
{
    const fs::path folder = KeptJobsFolder();
    if (folder.empty()) return;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    fs::copy_file(file, folder / name, fs::copy_options::overwrite_existing, ignored);
}

// The file the driver's job is written to.
fs::path JobFile()
{
    return machine::HostPath(u"C:\\standin\\spool\\job-1.bin");
}

// Prints a job of `pages` pages through the driver.
JobRun PrintThroughDriver(const Workload& workload, int pages, bool raster)
{
    const std::vector<host::Page> document(static_cast<std::size_t>(pages), workload.page);
    const host::JobOptions options = host::DemoJobOptions(1, raster);
    // The last job's file goes before the clock starts, as the peer's does.
    const fs::path jobFile = JobFile();
    std::error_code ignored;
    fs::remove(jobFile, ignored);
    const ProcessTimes before = ProcessTimes::Of(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    const host::JobReport report = host::PrintJob(options, document);
    const double took = Seconds(start);
    const ProcessTimes spent = ProcessTimes::Of(RUSAGE_SELF) - before;
    if (!report.completed || report.rasterMode != raster) return {};
    return {took, FileBytes(jobFile), spent};
}

// The font map that names the machine's text font file for Ghostscript.
fs::path PeerFontMap()
{
    const machine::Profile profile = machine::LoadProfile();
    const fs::path map = Machine().peerFolder / "Fontmap";
    std::ofstream(map) << "/" << kPeerFontName << " ("
                       << (fs::path(profile.fontFolder) / (profile.fontFile + ".ttf")).string() << ") ;\n";
    return map;
}

// Renders the same document with Ghostscript to the device.
JobRun RenderWithGhostscript(const Workload& workload, int pages, const char* device)
{
    const fs::path folder = Machine().peerFolder;
    const fs::path document = folder / ("page-" + std::to_string(pages) + ".ps");
    {
        std::ofstream out(document, std::ios::binary);
        out << "%!PS\n<< /PageSize [595.28 841.89] >> setpagedevice\n";
        for (int page = 0; page < pages; ++page) {
            out << "gsave 0 841.89 translate " << kPointsPerPixel << " " << -kPointsPerPixel << " scale\n"
                << workload.postscript << "grestore\n"
                << workload.textPostscript << "showpage\n";
        }
    }
    std::string fonts;
    if (workload.realFont) {
        static const fs::path map = PeerFontMap();
        fonts = " -sFONTMAP=" + map.string() + " --permit-file-read=" + machine::LoadProfile().fontFolder + "/";
    }
    const std::string command = std::string("gs -q -dNOPAUSE -dBATCH -r600 -sDEVICE=") + device + fonts +
                                " --permit-file-read=" + folder.string() + "/ -sOutputFile=" +
                                (folder / "out.bin").string() + " " + document.string() + " >/dev/null 2>&1";
    std::error_code ignored;
    fs::remove(folder / "out.bin", ignored);
    const ProcessTimes before = ProcessTimes::Of(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double took = Seconds(start);
    const ProcessTimes spent = ProcessTimes::Of(RUSAGE_CHILDREN) - before;
    if (status != 0) return {};
    return {took, FileBytes(folder / "out.bin"), spent};
}

// The two least figures of a job's runs: the least is the job's, their
// spread its noise.
struct LeastTwo {
    double least = 1e30;
    double second = 1e30;
    void Keep(double figure)
    {
        if (figure < least) {
            second = least;
            least = figure;
        } else {
            second = std::min(second, figure);
        }
    }
    double Spread() const { return second >= 1e30 ? 0 : second - least; }
};

// A side's short and long jobs by the least of their runs, in wall time,
// processor time (user and kernel together) and each of those apart; a
// slope's noise is the larger spread of the two least runs of either job: a
// slope no greater than the noise of its two ends cannot be told from
// nothing.
struct Slope {
    struct Job {
        LeastTwo wall, processor, user, kernel;
        double bytes = 0;
        void Add(const JobRun& run)
        {
            wall.Keep(run.seconds);
            processor.Keep(run.times.userSeconds + run.times.kernelSeconds);
            user.Keep(run.times.userSeconds);
            kernel.Keep(run.times.kernelSeconds);
            bytes = run.bytes;
        }
    };
    Job shortJob, longJob;

    void Add(const JobRun& shortRun, const JobRun& longRun)
    {
        shortJob.Add(shortRun);
        longJob.Add(longRun);
    }
    // A figure's slope per page, and its noise per page.
    static double PerPage(const LeastTwo& shortFigure, const LeastTwo& longFigure, PageCounts counts)
    {
        return (longFigure.least - shortFigure.least) / (counts.longPages - counts.shortPages);
    }
    static double NoisePerPage(const LeastTwo& shortFigure, const LeastTwo& longFigure, PageCounts counts)
    {
        return std::max(shortFigure.Spread(), longFigure.Spread()) / (counts.longPages - counts.shortPages);
    }
    double WallPerPage(PageCounts counts) const { return PerPage(shortJob.wall, longJob.wall, counts); }
    double ProcessorPerPage(PageCounts counts) const { return PerPage(shortJob.processor, longJob.processor, counts); }
    double ProcessorNoisePerPage(PageCounts counts) const
    {
        return NoisePerPage(shortJob.processor, longJob.processor, counts);
    }
    double UserPerPage(PageCounts counts) const { return PerPage(shortJob.user, longJob.user, counts); }
    double KernelPerPage(PageCounts counts) const { return PerPage(shortJob.kernel, longJob.kernel, counts); }
    double BytesPerPage(PageCounts counts) const
    {
        return (longJob.bytes - shortJob.bytes) / (counts.longPages - counts.shortPages);
    }
};

std::string Figure(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// One row: each iteration prints the short and the long job through the
// driver and renders them with Ghostscript, interleaved. The note, when
// there is one, is shown beside the row.
void RunPrintRow(benchmark::State& state, const std::string& row, const Workload& workload, PageCounts counts,
                 bool raster, const char* peerDevice, double goal, const std::string& note = "")
{
    if (!Machine().ready) {
        state.SkipWithError("the demonstration printer could not be set up");
        return;
    }
    const bool peer = HasGhostscript();
    Slope driver, ghostscript;
    for (auto _ : state) {
        const JobRun driverShort = PrintThroughDriver(workload, counts.shortPages, raster);
        KeepFile(JobFile(), row + ".bin");
        const JobRun driverLong = PrintThroughDriver(workload, counts.longPages, raster);
        if (driverShort.seconds < 0 || driverLong.seconds < 0) {
            state.SkipWithError("the driver did not print the job");
            return;
        }
        driver.Add(driverShort, driverLong);
        if (!peer) continue;
        const JobRun peerShort = RenderWithGhostscript(workload, counts.shortPages, peerDevice);
        KeepFile(Machine().peerFolder / "out.bin", row + "." + peerDevice);
        const JobRun peerLong = RenderWithGhostscript(workload, counts.longPages, peerDevice);
        if (peerShort.seconds < 0 || peerLong.seconds < 0) {
            state.SkipWithError("Ghostscript did not render the document");
            return;
        }
        ghostscript.Add(peerShort, peerLong);
    }
    const double pageMs = driver.ProcessorPerPage(counts) * 1000;
    const double noiseMs = driver.ProcessorNoisePerPage(counts) * 1000;
    const double pageBytes = driver.BytesPerPage(counts);
    state.counters["pages"] = counts.longPages - counts.shortPages;
    state.counters["page_ms"] = pageMs;
    state.counters["page_noise_ms"] = noiseMs;
    state.counters["page_user_ms"] = driver.UserPerPage(counts) * 1000;
    state.counters["page_kernel_ms"] = driver.KernelPerPage(counts) * 1000;
    state.counters["page_wall_ms"] = driver.WallPerPage(counts) * 1000;
    state.counters["goal"] = goal;
    state.counters["job_bytes_per_page"] = pageBytes;
    const std::string suffix = note.empty() ? "" : "; " + note;
    if (peer) {
        const double peerMs = ghostscript.ProcessorPerPage(counts) * 1000;
        const double peerBytes = ghostscript.BytesPerPage(counts);
        state.counters["peer_page_ms"] = peerMs;
        state.counters["peer_page_user_ms"] = ghostscript.UserPerPage(counts) * 1000;
        state.counters["peer_page_kernel_ms"] = ghostscript.KernelPerPage(counts) * 1000;
        state.counters["peer_page_wall_ms"] = ghostscript.WallPerPage(counts) * 1000;
        const double peerNoiseMs = ghostscript.ProcessorNoisePerPage(counts) * 1000;
        state.counters["peer_page_noise_ms"] = peerNoiseMs;
        state.counters["ratio_to_peer"] = pageMs / peerMs;
        state.counters["wall_ratio_to_peer"] = driver.WallPerPage(counts) / ghostscript.WallPerPage(counts);
        state.counters["x_goal"] = pageMs / peerMs / goal;
        state.counters["peer_bytes_per_page"] = peerBytes;
        state.counters["bytes_x_peer"] = peerBytes > 0 ? pageBytes / peerBytes : 0;
        state.SetLabel(std::string("against gs ") + peerDevice + suffix);
        if (!(peerMs > peerNoiseMs)) {
            state.SkipWithError(("Ghostscript's slope " + Figure(peerMs) + " ms a page is within the spread of its runs (" +
                                 Figure(peerNoiseMs) + " ms a page): no ratio")
                                    .c_str());
            return;
        }
    } else {
        state.SetLabel("gs missing (Debian package ghostscript): no peer figure" + suffix);
    }
    // A page costs something: a slope at or below the spread of its runs
    // (negative included) is noise, and the row cannot read as met.
    if (!(pageMs > noiseMs))
        state.SkipWithError(("the driver's slope " + Figure(pageMs) + " ms a page is within the spread of its runs (" +
                             Figure(noiseMs) + " ms a page): no ratio")
                                .c_str());
}

const Workload& Text()
{
    static const Workload workload = TextPage(true);
    return workload;
}
const Workload& SyntheticText()
{
    static const Workload workload = TextPage(false);
    return workload;
}
const Workload& Rectangles()
{
    static const Workload workload = RectanglePage();
    return workload;
}
const Workload& Image()
{
    static const Workload workload = ImagePage();
    return workload;
}

constexpr char kSameFontNote[] = "12-point, 60 distinct glyphs, same font both sides";
constexpr char kSyntheticNote[] =
    "synthetic: the engine's 5 placeholder glyphs of 8x12 pixels against 12-point Helvetica, not the same page";

void BM_PrintTextPage(benchmark::State& state)
{
    RunPrintRow(state, "PrintTextPage", Text(), {1, 81}, false, "pxlmono", 0.5, kSameFontNote);
}
void BM_PrintSyntheticTextPage(benchmark::State& state)
{
    RunPrintRow(state, "PrintSyntheticTextPage", SyntheticText(), {1, 81}, false, "pxlmono", 0.5, kSyntheticNote);
}
void BM_PrintRectanglePage(benchmark::State& state)
{
    RunPrintRow(state, "PrintRectanglePage", Rectangles(), {1, 21}, false, "pxlmono", 1.0);
}
void BM_PrintImagePage(benchmark::State& state)
{
    RunPrintRow(state, "PrintImagePage", Image(), {1, 21}, false, "pxlmono", 1.0,
                "the image record has no compression: its pixels travel as they are");
}
// The floor under the raster rows: a page with nothing on it, its bands
// cleared, sent and written all the same.
void BM_RasterEmptyPage(benchmark::State& state)
{
    static const Workload empty;
    RunPrintRow(state, "RasterEmptyPage", empty, {1, 21}, true, "pgmraw", 1.0);
}
void BM_RasterTextPage(benchmark::State& state)
{
    RunPrintRow(state, "RasterTextPage", Text(), {1, 21}, true, "pgmraw", 1.0, kSameFontNote);
}
void BM_RasterSyntheticTextPage(benchmark::State& state)
{
    RunPrintRow(state, "RasterSyntheticTextPage", SyntheticText(), {1, 21}, true, "pgmraw", 1.0, kSyntheticNote);
}
void BM_RasterRectanglePage(benchmark::State& state)
{
    RunPrintRow(state, "RasterRectanglePage", Rectangles(), {1, 21}, true, "pgmraw", 1.0);
}
void BM_RasterImagePage(benchmark::State& state)
{
    RunPrintRow(state, "RasterImagePage", Image(), {1, 21}, true, "pgmraw", 1.0,
                "the band records have no compression: their 8-bit grey rows travel as they are");
}

// The floor of a job's kernel time: the same number of bytes written to a
// new file of the same folder by bare write calls of 1 MiB, the file removed
// first as the job's is. Its processor time, or a negative time when the
// file cannot be written.
ProcessTimes WriteFloor(double bytes)
{
    const fs::path file = machine::HostPath(u"C:\\standin\\spool\\floor.bin");
    std::error_code ignored;
    fs::remove(file, ignored);
    static const std::vector<char> block(std::size_t{1} << 20, 'x');
    const ProcessTimes before = ProcessTimes::Of(RUSAGE_SELF);
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return {-1, -1};
    std::setvbuf(out, nullptr, _IONBF, 0);
    bool written = true;
    for (double left = bytes; left > 0 && written;) {
        const std::size_t take = static_cast<std::size_t>(std::min<double>(left, static_cast<double>(block.size())));
        written = std::fwrite(block.data(), 1, take, out) == take;
        left -= static_cast<double>(take);
    }
    written = std::fclose(out) == 0 && written;
    const ProcessTimes spent = ProcessTimes::Of(RUSAGE_SELF) - before;
    fs::remove(file, ignored);
    return written ? spent : ProcessTimes{-1, -1};
}

// Writes and removes a file of the bytes, untimed, before a job that will
// write as many: the kernel takes page cache pages faster from memory just
// freed than from memory long unused, so that the job finds memory as a job
// of its own size left it. Nothing before a job's first run, whose size is
// not known yet (the least of the runs counts).
void PrimePageCache(double bytes)
{
    if (bytes > 0) WriteFloor(bytes);
}

// The raster text page in jobs of 1, 10, 20 and 40 pages, each count run
// five times in turn with the others, each job followed by its floor: its
// bytes written by bare write calls once the job's file is gone. The kernel
// takes page cache pages faster from memory just freed than from memory
// long unused, so that a job of 40 pages after a floor of 20 paid for the
// difference; each job therefore follows, as its floor does, the removal of
// a file of its own size (its bytes of the last run, written untimed; the
// first run goes without, and the least of the runs counts). A page's
// cost over a span, from the job of 1 page to one of the longer jobs, is the
// difference of the two jobs' least times over the pages between them, user
// and kernel time apart (a span from the first job, rather than from the job
// before, keeps the noise of a busy machine from being divided by few
// pages). Goal: no span's page costs the driver more than 1.3 times another
// span's in user time, its own work. The kernel's time for a page is mostly
// the page cache's work for the 32.6 MB the page writes (copying the bytes
// in, and on a machine whose memory is full of cache, freeing and
// compacting pages to hold them), and the floor's kernel time for the same
// bytes over the same span stands beside the driver's: a span whose kernel
// time is well above its floor's spent it on more than taking the bytes in.
// The ratio of the dearest to the cheapest span is shown for the driver's
// kernel and processor time and for the floor's kernel time, with the
// driver's page faults, the times it blocked (waiting, as on the disk) and
// the times it was put aside for another process; wall time per page is
// shown too.
void BM_RasterTextCostPerPage(benchmark::State& state)
{
    if (!Machine().ready) {
        state.SkipWithError("the demonstration printer could not be set up");
        return;
    }
    constexpr int kCounts[] = {1, 10, 20, 40};
    constexpr std::size_t kJobs = std::size(kCounts);
    struct Least {
        double seconds = 1e30;
        ProcessTimes times{1e30, 1e30, 1e30, 1e30, 1e30};
        double floorKernel = 1e30;
        double bytes = 0;
    } least[kJobs];
    for (auto _ : state) {
        for (std::size_t i = 0; i < kJobs; ++i) {
            // The job and its floor each follow the removal of a file of
            // their own size: before the job, its bytes of the last run are
            // written once untimed; the floor follows the job's file.
            PrimePageCache(least[i].bytes);
            const JobRun run = PrintThroughDriver(Text(), kCounts[i], true);
            std::error_code ignored;
            fs::remove(JobFile(), ignored);
            const ProcessTimes floor = run.seconds < 0 ? ProcessTimes{-1, -1} : WriteFloor(run.bytes);
            if (run.seconds < 0 || floor.kernelSeconds < 0) {
                state.SkipWithError("the driver did not print the job, or its floor could not be written");
                return;
            }
            Least& job = least[i];
            job.seconds = std::min(job.seconds, run.seconds);
            job.times.userSeconds = std::min(job.times.userSeconds, run.times.userSeconds);
            job.times.kernelSeconds = std::min(job.times.kernelSeconds, run.times.kernelSeconds);
            job.times.minorFaults = std::min(job.times.minorFaults, run.times.minorFaults);
            job.times.waits = std::min(job.times.waits, run.times.waits);
            job.times.preempted = std::min(job.times.preempted, run.times.preempted);
            job.floorKernel = std::min(job.floorKernel, floor.kernelSeconds);
            job.bytes = run.bytes;
        }
    }
    struct Spread {
        double cheapest = 1e30, dearest = 0;
        void Take(double perPage)
        {
            cheapest = std::min(cheapest, perPage);
            dearest = std::max(dearest, perPage);
        }
        double Ratio() const { return dearest / cheapest; }
    } user, processor, kernel, floorKernel;
    for (std::size_t i = 1; i < kJobs; ++i) {
        const double pages = kCounts[i] - kCounts[0];
        const auto msPerPage = [&](double later, double earlier) { return (later - earlier) / pages * 1000; };
        const std::string step = "_" + std::to_string(kCounts[0]) + "_" + std::to_string(kCounts[i]);
        const Least& from = least[0];
        const Least& to = least[i];
        const double userMs = msPerPage(to.times.userSeconds, from.times.userSeconds);
        const double kernelMs = msPerPage(to.times.kernelSeconds, from.times.kernelSeconds);
        state.counters["user_ms" + step] = userMs;
        state.counters["kernel_ms" + step] = kernelMs;
        const double floorMs = msPerPage(to.floorKernel, from.floorKernel);
        state.counters["floor_kernel_ms" + step] = floorMs;
        state.counters["wall_ms" + step] = msPerPage(to.seconds, from.seconds);
        state.counters["faults" + step] = msPerPage(to.times.minorFaults, from.times.minorFaults) / 1000;
        state.counters["waits" + step] = msPerPage(to.times.waits, from.times.waits) / 1000;
        state.counters["put_aside" + step] = msPerPage(to.times.preempted, from.times.preempted) / 1000;
        state.counters["MB" + step] = msPerPage(to.bytes, from.bytes) / 1000 / 1e6;
        user.Take(userMs);
        kernel.Take(kernelMs);
        floorKernel.Take(floorMs);
        processor.Take(userMs + kernelMs);
    }
    if (!(user.cheapest > 0) || !(processor.cheapest > 0)) {
        state.SkipWithError("a step of no time a page: the jobs cannot be told apart");
        return;
    }
    state.counters["user_dearest_x_cheapest"] = user.Ratio();
    state.counters["kernel_dearest_x_cheapest"] = kernel.cheapest > 0 ? kernel.Ratio() : 0;
    state.counters["floor_kernel_dearest_x_cheapest"] = floorKernel.cheapest > 0 ? floorKernel.Ratio() : 0;
    state.counters["cpu_dearest_x_cheapest"] = processor.Ratio();
    state.counters["x_goal"] = user.Ratio() / 1.3;
    state.SetLabel("x_goal: user time a page, dearest span over cheapest, against 1.3; the kernel's time apart "
                   "(kernel_ms), beside the kernel's time for writing the same bytes alone (floor_kernel_ms); " +
                   std::string(kSameFontNote));
}

BENCHMARK(BM_PrintTextPage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintSyntheticTextPage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintRectanglePage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintImagePage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterEmptyPage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterTextPage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterSyntheticTextPage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterRectanglePage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterImagePage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterTextCostPerPage)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexl

BENCHMARK_MAIN();
