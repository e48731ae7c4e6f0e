// A folder of a test machine moved onto a small filesystem of its own, for
// the roads of a full disk. Mounting needs root: a test without it skips.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vexl::test {

// A folder of the machine moved onto a filesystem of its own, 64 KiB large,
// with its files; the folder comes back to the disk at the end.
class SmallDisk {
public:
    explicit SmallDisk(std::filesystem::path folder) : folder_(std::move(folder))
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files_[entry.path()] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") != 0) {
            error_ = std::strerror(errno);
            return;
        }
        mounted_ = true;
        for (const auto& [path, bytes] : files_) std::ofstream(path, std::ios::binary) << bytes;
    }
    ~SmallDisk()
    {
        if (!mounted_) return;
        ::umount2(folder_.c_str(), MNT_DETACH);
        for (const auto& [path, bytes] : files_) std::ofstream(path, std::ios::binary) << bytes;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

    // Fills the filesystem up to its last byte.
    void Fill()
    {
        const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }
    void Free() { std::filesystem::remove(folder_ / "filler"); }

    // The folder's files but the filler, with their bytes.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name == "filler") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }

private:
    std::filesystem::path folder_;
    std::map<std::filesystem::path, std::string> files_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace vexl::test
