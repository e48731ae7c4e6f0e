#include "kernel/storage.h"

#include "kernel/named_mutex.h"

#include "platform/flush_count.h"
#include "platform/machine.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vexl::platform {

namespace {

std::atomic<machine::FlushObserver> g_flushObserver{nullptr};

// Opens a file or folder of the store to read it without touching its
// access time: a read would otherwise change the inode (every file and
// folder of the store is newer than its last read), and the next flush of
// the store would write that change to the journal too. Files of another
// owner are opened as usual.
int OpenForReading(const char* path, int flags)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOATIME | flags);
    if (fd >= 0 || errno != EPERM) return fd;
    return ::open(path, O_RDONLY | O_CLOEXEC | flags);
}
std::atomic<std::int64_t> g_flushes{0};
std::atomic<std::int64_t> g_flushNanos{0};

}  // namespace

int FlushToDisk(int fd, const std::filesystem::path& file)
{
    if (const machine::FlushObserver observer = g_flushObserver.load(std::memory_order_acquire)) observer(file);
    g_flushes.fetch_add(1, std::memory_order_relaxed);
    const auto start = std::chrono::steady_clock::now();
    const int flushed = ::fsync(fd);
    const auto took = std::chrono::steady_clock::now() - start;
    g_flushNanos.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count(),
                           std::memory_order_relaxed);
    return flushed;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file)
{
    FileStamp ignored;
    return ReadWholeFile(file, ignored);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, FileStamp& version)
{
    const int fd = OpenForReading(file.c_str(), 0);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    version = StampOfStatus(status);
    // Read straight into the text, sized by the file and grown should the
    // file grow meanwhile; one read more sees its end.
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(used);
    return bytes;
}

namespace {

// The process and thread ids, asked of the system once and asked again in
// a forked child (the child's one thread is the one that forked).
std::atomic<pid_t> g_processId{0};
thread_local pid_t t_threadId = 0;

void ForgetIdsInChild()
{
    g_processId.store(0, std::memory_order_relaxed);
    t_threadId = 0;
}

pid_t ProcessId()
{
    [[maybe_unused]] static const int registered = ::pthread_atfork(nullptr, nullptr, ForgetIdsInChild);
    pid_t pid = g_processId.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = ::getpid();
        g_processId.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

pid_t ThreadId()
{
    if (t_threadId == 0) t_threadId = ::gettid();
    return t_threadId;
}

// A name no other writer of the file uses: the process, the thread and a
// number of the thread's own.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& file)
{
    thread_local unsigned t_serial = 0;
    const pid_t process = ProcessId();
    std::filesystem::path temporary = file;
    temporary += ".~" + std::to_string(process) + "-" + std::to_string(ThreadId()) + "-" + std::to_string(++t_serial);
    return temporary;
}

// The process id in a temporary name of the file: "<file>.~<pid>-..." as
// this layer names them, or "<file>.<pid>.tmp" as older writers did; 0 when
// the name is neither.
pid_t WriterOfTemporary(std::string_view name, std::string_view file)
{
    if (name.size() <= file.size() + 1 || name.substr(0, file.size()) != file || name[file.size()] != '.') return 0;
    std::string_view rest = name.substr(file.size() + 1);
    bool ours = false;
    if (rest.front() == '~') {
        rest.remove_prefix(1);
        ours = true;
    }
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return 0;
    const std::string_view after = rest.substr(digits);
    if (ours ? after.empty() || after.front() != '-' : after != ".tmp") return 0;
    pid_t pid = 0;
    for (char c : rest.substr(0, digits)) pid = pid * 10 + (c - '0');
    return pid;
}

bool IsProcessGone(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void RemoveStaleTemporaries(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const std::string name = file.filename().string();
    const int fd = OpenForReading(folder.c_str(), O_DIRECTORY);
    DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!listing) {
        if (fd >= 0) ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t writer = WriterOfTemporary(entry->d_name, name);
        if (writer != 0 && IsProcessGone(writer)) ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

namespace {

// The old versions of files that this thread's commits replaced, kept under
// their temporary names until ReleaseReplacedFiles removes them.
thread_local std::vector<std::filesystem::path> t_replaced;
// What this thread's commits let go, freed with the old versions.
thread_local std::vector<std::shared_ptr<const void>> t_retired;

}  // namespace

void ReleaseReplacedFiles()
{
    for (const std::filesystem::path& old : t_replaced) ::unlink(old.c_str());
    t_replaced.clear();
    // Taken out first: what a freed object lets go may be retired anew.
    std::vector<std::shared_ptr<const void>> retired;
    retired.swap(t_retired);
}

void RetireAfterLocks(std::shared_ptr<const void> object)
{
    if (object) t_retired.push_back(std::move(object));
}

int ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes)
{
    PreparedReplace replace;
    if (const int error = replace.Prepare(file, bytes)) return error;
    const int error = replace.Commit();
    ReleaseReplacedFiles();
    return error;
}

PreparedReplace::~PreparedReplace()
{
    Discard();
}

PreparedReplace::PreparedReplace(PreparedReplace&& other) noexcept
    : file_(std::move(other.file_)), temporary_(std::exchange(other.temporary_, {})),
      bytes_(std::exchange(other.bytes_, {}))
{
}

PreparedReplace& PreparedReplace::operator=(PreparedReplace&& other) noexcept
{
    if (this != &other) {
        Discard();
        file_ = std::move(other.file_);
        temporary_ = std::exchange(other.temporary_, {});
        bytes_ = std::exchange(other.bytes_, {});
    }
    return *this;
}

int PreparedReplace::Prepare(const std::filesystem::path& file, std::string_view bytes)
{
    if (prepared() && file == file_ && bytes == bytes_) return 0;
    Discard();
    ReleaseReplacedFiles();
    RemoveStaleTemporaries(file);
    std::filesystem::path temporary = TemporaryNameFor(file);
    int fd = -1;
    {
        const NewFileInGate gate;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (fd < 0) return errno;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temporary.c_str());
            return error;
        }
        written += static_cast<std::size_t>(n);
    }
    if (FlushToDisk(fd, temporary) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    file_ = file;
    temporary_ = std::move(temporary);
    bytes_.assign(bytes);
    return 0;
}

int PreparedReplace::Commit()
{
    if (temporary_.empty()) return EINVAL;
    // The new file and the old one change places: the old one's blocks are
    // freed (which can take milliseconds) only when ReleaseReplacedFiles
    // removes it, after the caller's locks.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, file_.c_str(), RENAME_EXCHANGE) == 0) {
        t_replaced.push_back(std::move(temporary_));
        temporary_.clear();
        return 0;
    }
    if (::rename(temporary_.c_str(), file_.c_str()) != 0) {
        const int error = errno;
        Discard();
        return error;
    }
    temporary_.clear();
    return 0;
}

void PreparedReplace::Discard()
{
    bytes_.clear();
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool FileStamp::operator==(const FileStamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

FileStamp StampOfStatus(const struct stat& status)
{
    return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

std::optional<FileStamp> StampOf(const char* file)
{
    struct stat status {};
    if (::stat(file, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return StampOfStatus(status);
}

std::optional<FileStamp> StampOf(const std::filesystem::path& file)
{
    return StampOf(file.c_str());
}

namespace {

// A new lock file, open, that every user of the machine may open (the
// process umask would take the write bits away from the others).
int CreateLockFile(const std::filesystem::path& lockFile)
{
    std::error_code ignored;
    std::filesystem::create_directories(lockFile.parent_path(), ignored);
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) ::fchmod(fd, 0666);
    return fd;
}

}  // namespace

// An existing lock file is only opened: setting its mode again would write
// its inode, which waits for the disk's journal while other processes
// write, and locks are taken under the settings mutex. A lock file this
// user may not write is locked through a read-only descriptor.
int FileLock::Open(const std::filesystem::path& lockFile)
{
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = CreateLockFile(lockFile);
    if (fd < 0 && errno == EACCES) fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

FileLock::FileLock(const std::filesystem::path& lockFile, bool shared)
{
    fd_ = Open(lockFile);
    if (fd_ < 0) return;
    while (::flock(fd_, shared ? LOCK_SH : LOCK_EX) != 0 && errno == EINTR) {
    }
}

// flock has no time limit: the lock is asked for without waiting, again and
// again, the pause growing from 20 us to 1 ms.
FileLock::FileLock(const std::filesystem::path& lockFile, bool shared, std::chrono::milliseconds limit)
{
    fd_ = Open(lockFile);
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::microseconds(20);
    for (;;) {
        if (::flock(fd_, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return;
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
    ::close(fd_);
    fd_ = -1;
}

FileLock::~FileLock()
{
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// The thread's passes of the disk gate, the last entered last: alone ones
// hold the gate's lock from the start, those beside take it for each new
// file they make (NewFileInGate). A process without a machine locks nothing.
struct DiskGatePass {
    bool alone = false;
    std::unique_ptr<FileLock> lock;
};
thread_local std::vector<DiskGatePass> t_diskGatePasses;

std::filesystem::path DiskGateFile()
{
    const std::filesystem::path root = machine::Root();
    return root.empty() ? root : root / "disk-gate.lock";
}

// Beside others in every pass the thread is in, and in one at least.
bool PassesDiskGateBesideOnly()
{
    return !t_diskGatePasses.empty() &&
           std::none_of(t_diskGatePasses.begin(), t_diskGatePasses.end(),
                        [](const DiskGatePass& pass) { return pass.alone; });
}


// The gate's lock, or none: none outside a machine, none when the wait
// reached its limit.
std::unique_ptr<FileLock> TakeDiskGate(bool shared)
{
    const std::filesystem::path gate = DiskGateFile();
    if (gate.empty()) return nullptr;
    auto lock = std::make_unique<FileLock>(gate, shared, kDiskGateWaitLimit);
    return lock->held() ? std::move(lock) : nullptr;
}

}  // namespace

// A thread that owns a named mutex makes its file without the gate: one who
// passes it alone may be waiting for that mutex. (One who passes alone owns
// the mutex of the stores' turn, and waits only for files being made.)
NewFileInGate::NewFileInGate()
{
    if (PassesDiskGateBesideOnly() && !ThreadOwnsNamedMutex()) lock_ = TakeDiskGate(true);
}

void EnterDiskGatePass(bool alone)
{
    DiskGatePass pass{alone, nullptr};
    if (alone) pass.lock = TakeDiskGate(false);
    t_diskGatePasses.push_back(std::move(pass));
}

void LeaveDiskGatePass()
{
    if (!t_diskGatePasses.empty()) t_diskGatePasses.pop_back();
}

}  // namespace vexl::platform

namespace vexl::machine {

void ObserveFlushes(FlushObserver observer)
{
    platform::g_flushObserver.store(observer, std::memory_order_release);
}

std::int64_t FlushesSoFar()
{
    return platform::g_flushes.load(std::memory_order_relaxed);
}

std::int64_t FlushNanosSoFar()
{
    return platform::g_flushNanos.load(std::memory_order_relaxed);
}

}  // namespace vexl::machine
