// The floor of a store pass: the same bytes of the same files written to new
// files, flushed and renamed into place by bare system calls. The store rows
// run it in turn with their passes and print each pass beside it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace vexl::bench {

using StoredFiles = std::vector<std::pair<std::filesystem::path, std::string>>;

// The whole file by bare system calls; empty when it cannot be read.
inline std::string ReadStoredBytes(const std::filesystem::path& file)
{
    std::string bytes;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// The files with their bytes as they are now (read untimed, after a pass).
inline StoredFiles ReadStoredFiles(const std::vector<std::filesystem::path>& files)
{
    StoredFiles stored;
    for (const std::filesystem::path& file : files) stored.emplace_back(file, ReadStoredBytes(file));
    return stored;
}

inline double ThreadCpuMicros();

// The floor: the bytes of each file written to a new file beside it,
// flushed, and renamed onto a file of the floor's own; µs, or negative when
// a call failed. With cpuMicros, also the CPU time of the thread it took.
inline double FloorMicros(const StoredFiles& files, std::vector<double>* cpuMicros = nullptr)
{
    const double cpuStart = ThreadCpuMicros();
    struct CpuNote {
        std::vector<double>* into;
        double start;
        ~CpuNote()
        {
            if (into) into->push_back(ThreadCpuMicros() - start);
        }
    } note{cpuMicros, cpuStart};
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [file, bytes] : files) {
        const std::string temporary = file.string() + ".floor-new";
        const std::string target = file.string() + ".floor";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return -1;
        const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        const bool flushed = ::fsync(fd) == 0;
        ::close(fd);
        if (!written || !flushed || ::rename(temporary.c_str(), target.c_str()) != 0) return -1;
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time of this thread, in µs: what a pass spends of its own time
// working rather than waiting (for the disk, for a processor).
inline double ThreadCpuMicros()
{
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_nsec) / 1e3;
}

inline double Percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size()))) - 1;
    return samples[std::min(at, samples.size() - 1)];
}

// The pass's own time beyond its floor's system calls: the median of each
// pass less the floor run beside it (the floor before the pass for one half
// of the passes, after it for the other), in µs.
inline double OwnMicros(const std::vector<double>& passes, const std::vector<double>& floors)
{
    std::vector<double> own;
    const std::size_t pairs = std::min(passes.size(), floors.size());
    for (std::size_t i = 0; i < pairs; ++i) own.push_back(passes[i] - floors[i]);
    return Percentile(own, 0.5);
}

// The printer's file in the machine's spooler folder (the machine holds one
// printer); empty when there is none.
inline std::filesystem::path StoredPrinterFile(const std::filesystem::path& machineRoot)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(machineRoot / "spooler" / "printers", error))
        if (entry.path().extension() == ".printer") return entry.path();
    return {};
}

}  // namespace vexl::bench
