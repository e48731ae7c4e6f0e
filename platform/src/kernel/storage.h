// Small helpers for the state the layer keeps under the machine root:
// whole-file reads, atomic replacement and a cross-process lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace vexl::platform {

// Every flush to disk of the layer: fsync of fd, told first to the observer
// a test set (machine::ObserveFlushes). Answers fsync's answer.
int FlushToDisk(int fd, const std::filesystem::path& file);

// The whole regular file, or nothing when it cannot be read (a folder included).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Replaces the file's contents at once: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed
// over the target. A crash or a full disk leaves the old contents whole.
// Answers 0 or the errno of the failure.
int ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Removes the temporary files of the file that writers which died left
// beside it: those whose process no longer exists. A live writer's, of this
// process or another, stays. Every replacement and copy runs this first, and
// every profile write that finds its file already as asked, so that a writer
// killed at any point leaves nothing behind past the next write.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// Removes the old versions that this thread's commits left beside their
// files, and frees what RetireAfterLocks kept. Every Prepare runs it first.
void ReleaseReplacedFiles();

// Keeps an object that a commit let go (the old parse of a replaced file, a
// finished batch) until this thread calls ReleaseReplacedFiles: freeing a
// parse takes thousands of frees, which the commit's locks need not wait for.
void RetireAfterLocks(std::shared_ptr<const void> object);

// The same replacement in two steps, so that the slow part runs outside the
// caller's locks: Prepare writes the bytes to a temporary file beside the
// target and flushes them to disk; Commit renames it over the target. A
// replacement that is never committed removes its temporary file.
class PreparedReplace {
public:
    PreparedReplace() = default;
    ~PreparedReplace();
    PreparedReplace(PreparedReplace&& other) noexcept;
    PreparedReplace& operator=(PreparedReplace&& other) noexcept;
    PreparedReplace(const PreparedReplace&) = delete;
    PreparedReplace& operator=(const PreparedReplace&) = delete;

    // Answers 0 or the errno of the failure (nothing is then prepared).
    // The same bytes prepared for the same file already stay as they were
    // written: nothing is written or flushed again.
    int Prepare(const std::filesystem::path& file, std::string_view bytes);
    // Answers 0 or the errno of the failure; the target is then unchanged.
    // The target's old version stays beside it, under the temporary name,
    // until this thread calls ReleaseReplacedFiles.
    int Commit();
    void Discard();
    bool prepared() const { return !temporary_.empty(); }
    // The size of the bytes last prepared.
    std::size_t preparedBytes() const { return bytes_.size(); }

private:
    std::filesystem::path file_;
    std::filesystem::path temporary_;
    std::string bytes_;  // what the temporary file holds
};

// What tells one version of a file from another. Every change through this
// layer replaces the file, so a new version is a new inode (made while the
// old one still exists) with its own times.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& other) const;
};

// The stamp of what stat or fstat answered.
FileStamp StampOfStatus(const struct stat& status);

// The stamp of a regular file; none when it is missing or not a regular file.
std::optional<FileStamp> StampOf(const char* file);
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

// ReadWholeFile that also answers the stamp of the version it read (from
// the open file, before the read: a change made during the read changes the
// file's stamp from it).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, FileStamp& version);

// An exclusive lock on a lock file (created when missing), held for the
// lifetime of the object; processes that use one machine exclude each other.
// A shared lock excludes only the exclusive ones. The kernel drops the lock
// when its holder dies.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lockFile, bool shared = false);
    // Waits no longer than the limit: a lock not had by then is not held.
    FileLock(const std::filesystem::path& lockFile, bool shared, std::chrono::milliseconds limit);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int Open(const std::filesystem::path& lockFile);

    int fd_ = -1;
};

// EnterDiskGate and LeaveDiskGate of the profile layer's exports.
void EnterDiskGatePass(bool alone);
void LeaveDiskGatePass();

// A new file made in a folder of the store (the temporary that a replace
// writes): while the thread passes the disk gate beside others
// (EnterDiskGate(FALSE)), the making holds the gate's shared lock, so that
// one who passes it alone puts files in place in folders where nobody makes
// a file meanwhile. The writes and flushes of the new files, and the
// removals of old versions, go on beside those moves. Outside the gate, or
// when the thread passes it alone, it takes nothing.
// The gate only orders the disk's work, so no wait for it is without end: a
// thread that owns a named mutex makes its files without waiting (one who
// passes alone may be waiting for that mutex), and every other wait ends
// after kDiskGateWaitLimit, when the thread goes on without the gate.
inline constexpr std::chrono::milliseconds kDiskGateWaitLimit{1000};

class NewFileInGate {
public:
    NewFileInGate();
    NewFileInGate(const NewFileInGate&) = delete;
    NewFileInGate& operator=(const NewFileInGate&) = delete;

private:
    std::unique_ptr<FileLock> lock_;
};

}  // namespace vexl::platform
