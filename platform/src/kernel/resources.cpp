/*
 * Serves a module's resources from a named section of its 64-bit ELF file on the host. ResourcesOf
 * reads the file, FindResourceSection locates the section, and DecodeBlock splits its block into
 * byte blobs by type and id and, for RT_STRING entries of even size, into UTF-16 strings by id.
 * Each parsed version of a file is cached for the process; a changed write time or size adds a new
 * version and keeps the old one, so pointers handed out earlier stay valid. FindResourceW hands
 * out a pointer to a blob vector as the HRSRC, which LoadResource and SizeofResource read back;
 * LoadStringW reads the strings map.
 */
#include "platform/resources.h"
#include "kernel/resource_files.h"
#include "kernel/storage.h"

#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/modules_host.h"
#include "platform/windows.h"

#include <elf.h>
#include <time.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vexl::platform {
namespace {
namespace fs = std::filesystem;

// The section searched for by name in the ELF section header string table.
constexpr char kResourceSection[] = ".vexl.rsrc";
// The first four bytes of the block must match these.
constexpr char kResourceMagic[4] = {'V', 'X', 'R', 'S'};
// Four bytes of magic, then the little-endian entry count at offset 4; entries follow.
constexpr std::size_t kBlockHeaderSize = 8;
// Each entry: 16-bit type at 0, 32-bit id at 4, data offset at 8 and size at 12, offsets counted
// from the block start; bytes 2 and 3 are not read.
constexpr std::size_t kEntrySize = 16;

// Byte by byte, so the result is little-endian whatever the host order and alignment.
std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The resources of one file: its block, decoded into strings by id.
struct ResourceFile {
    fs::file_time_type time;
    std::uintmax_t size = 0;
    // Set once a block header is valid, even with zero entries; it separates NoResources from
    // NoType.
    bool hasResources = false;
    std::map<std::uint32_t, std::u16string> strings;
    std::map<std::pair<std::uint16_t, std::uint32_t>, std::vector<std::uint8_t>> blobs;  // by type and id
};

template <typename T> bool ReadRecord(const std::vector<std::uint8_t>& bytes, std::uint64_t offset, T& record)
{
    // Checks offset first so the subtraction cannot wrap.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&record, bytes.data() + offset, sizeof(T));
    return true;
}

// The bytes of the resource section of a 64-bit ELF file, or nothing.
std::optional<std::vector<std::uint8_t>> FindResourceSection(const std::vector<std::uint8_t>& file)
{
    Elf64_Ehdr header{};
    // Rejects non-ELF and 32-bit files, an unexpected section header size and a string table index
    // past the section count.
    if (!ReadRecord(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shstrndx >= header.e_shnum) {
        return std::nullopt;
    }
    Elf64_Shdr names{};
    if (!ReadRecord(file, header.e_shoff + std::uint64_t(header.e_shstrndx) * sizeof(Elf64_Shdr), names))
        return std::nullopt;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!ReadRecord(file, header.e_shoff + std::uint64_t(i) * sizeof(Elf64_Shdr), section)) return std::nullopt;
        const std::uint64_t nameAt = std::uint64_t(names.sh_offset) + section.sh_name;
        // A section whose name lies outside the string table or the file is skipped, not fatal.
        if (names.sh_offset > file.size() || section.sh_name >= names.sh_size || nameAt >= file.size()) continue;
        const std::size_t room = file.size() - nameAt;
        const char* name = reinterpret_cast<const char*>(file.data() + nameAt);
        // strnlen reaching room means no terminator before the end of the file.
        if (strnlen(name, room) == room || std::strcmp(name, kResourceSection) != 0) continue;
        // The named section exists but has no bytes in the file, or they run past its end: the
        // search ends with nothing.
        if (section.sh_type == SHT_NOBITS || section.sh_offset > file.size() ||
            file.size() - section.sh_offset < section.sh_size) {
            return std::nullopt;
        }
        const auto* start = file.data() + section.sh_offset;
        return std::vector<std::uint8_t>(start, start + section.sh_size);
    }
    return std::nullopt;
}

// Decodes a block; entries that point outside it are skipped.
void DecodeBlock(const std::vector<std::uint8_t>& block, ResourceFile& out)
{
    if (block.size() < kBlockHeaderSize || std::memcmp(block.data(), kResourceMagic, 4) != 0) return;
    const std::uint32_t count = Le32(block.data() + 4);
    // The count must fit the block: a 40-byte block holds at most (40-8)/16 = 2 entries; a larger
    // count drops the whole block and hasResources stays false.
    if (count > (block.size() - kBlockHeaderSize) / kEntrySize) return;
    out.hasResources = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = block.data() + kBlockHeaderSize + i * kEntrySize;
        const std::uint16_t type = Le16(entry);
        const std::uint32_t id = Le32(entry + 4);
        const std::uint32_t offset = Le32(entry + 8);
        const std::uint32_t size = Le32(entry + 12);
        // Entries whose data lies outside the block are skipped.
        if (offset > block.size() || block.size() - offset < size) continue;
        // A later entry with the same type and id replaces the earlier blob.
        out.blobs[{type, id}].assign(block.data() + offset, block.data() + offset + size);
        // An odd-size string entry stays a blob but gets no string.
        if (type != RT_STRING || size % 2) continue;
        std::u16string text(size / 2, u'\0');
        // Two little-endian bytes per character; no terminator is expected or added.
        for (std::size_t c = 0; c < text.size(); ++c) text[c] = Le16(block.data() + offset + 2 * c);
        // emplace leaves a string already stored for that id in place.
        out.strings.emplace(id, std::move(text));
    }
}

std::uint64_t CoarseMilliseconds()
{
    timespec now{};
    // The coarse clock is cheap to read; its ticks are usually several milliseconds, so lookups
    // within one tick share a check.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// The versions read of one file, the newest last, and the clock tick at
// which the newest was last compared with the file.
struct ResourceFileVersions {
    std::vector<std::unique_ptr<ResourceFile>> versions;
    // Compared with the current tick to skip the file check.
    std::uint64_t checkedTick = 0;
};

// Files read so far, kept for the life of the process: LoadStringW with
// bufferMax 0 hands out pointers into them. A file that changed is read
// again; whether it changed is asked at most once per clock tick.
const ResourceFile* ResourcesOf(const fs::path& hostFile)
{
    static std::mutex lock;
    // Allocated and never destroyed, so the cached strings outlive static destructors run at exit.
    static auto& cache = *new std::map<fs::path, ResourceFileVersions>;
    const std::uint64_t tick = CoarseMilliseconds();
    std::lock_guard guard(lock);
    ResourceFileVersions& entry = cache[hostFile];
    // Already checked in this tick: no disk access.
    if (!entry.versions.empty() && entry.checkedTick == tick) return entry.versions.back().get();

    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(hostFile, error);
    // A file that cannot be checked gives nothing; versions already read stay cached.
    if (error) return nullptr;
    const std::uintmax_t size = fs::file_size(hostFile, error);
    if (error) return nullptr;
    // Recorded only after both checks succeed, so a failed check is retried on the next call.
    entry.checkedTick = tick;
    auto& versions = entry.versions;
    // Same write time and size count as unchanged, and the file is not read again.
    if (!versions.empty() && versions.back()->time == time && versions.back()->size == size)
        return versions.back().get();

    const std::optional<std::string> whole = ReadWholeFile(hostFile);
    if (!whole) return nullptr;
    const std::vector<std::uint8_t> bytes(whole->begin(), whole->end());
    auto file = std::make_unique<ResourceFile>();
    file->time = time;
    file->size = size;
    // A file without the section still becomes a version, with hasResources false, so it is not
    // read again until it changes.
    if (std::optional<std::vector<std::uint8_t>> block = FindResourceSection(bytes)) DecodeBlock(*block, *file);
    // Appended, not replaced, so pointers into older versions stay valid.
    versions.push_back(std::move(file));
    return versions.back().get();
}

}  // namespace

const std::vector<std::uint8_t>* FindModuleResource(HMODULE module, std::uint16_t type, std::uint32_t id)
{
    const fs::path hostFile = module ? vexl::modules::HostFile(module) : fs::path();
    const ResourceFile* file = hostFile.empty() ? nullptr : ResourcesOf(hostFile);
    if (!file) return nullptr;
    const auto found = file->blobs.find({type, id});
    // Points into the cached version, valid for the life of the process.
    return found == file->blobs.end() ? nullptr : &found->second;
}

ResourceMiss WhyNoModuleResource(HMODULE module, std::uint16_t type)
{
    const fs::path hostFile = module ? vexl::modules::HostFile(module) : fs::path();
    const ResourceFile* file = hostFile.empty() ? nullptr : ResourcesOf(hostFile);
    if (!file || !file->hasResources) return ResourceMiss::NoResources;
    // Keys order by type then id, so lower_bound on id 0 lands on the first entry of that type if
    // one exists.
    const auto first = file->blobs.lower_bound({type, 0});
    return first != file->blobs.end() && first->first.first == type ? ResourceMiss::NoId : ResourceMiss::NoType;
}

}  // namespace vexl::platform

using namespace vexl::platform;

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax)
{
    // bufferMax 0 still needs buffer, because the string's address is written into it.
    if (!buffer || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Failures below leave an empty string in the buffer.
    if (bufferMax > 0) buffer[0] = 0;
    const fs::path hostFile = instance ? vexl::modules::HostFile(instance) : fs::path();
    const ResourceFile* file = hostFile.empty() ? nullptr : ResourcesOf(hostFile);
    if (!file || !file->hasResources) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    const auto found = file->strings.find(id);
    if (found == file->strings.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const std::u16string& text = found->second;
    // With bufferMax 0 the buffer receives the address of the cached text, which has no
    // terminator, and the length is returned: a 5-character string returns 5.
    if (bufferMax == 0) {
        const WCHAR* start = text.data();
        std::memcpy(buffer, &start, sizeof(start));
        return static_cast<int>(text.size());
    }
    // At most bufferMax - 1 characters, leaving room for the terminator: a 10-character string
    // with bufferMax 4 copies 3 and returns 3.
    const std::size_t take = text.size() < std::size_t(bufferMax) - 1 ? text.size() : std::size_t(bufferMax) - 1;
    text.copy(buffer, take);
    buffer[take] = 0;
    return static_cast<int>(take);
}

namespace {

// The number a resource name or type stands for: MAKEINTRESOURCEW or "#123".
std::optional<std::uint32_t> ResourceNumber(LPCWSTR name)
{
    // Small integer values cast to a pointer are ids, not text.
    if (IS_INTRESOURCE(name)) return static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(name));
    // A lone "#" or text without '#' is not a number.
    if (name[0] != u'#' || name[1] == 0) return std::nullopt;
    std::uint32_t value = 0;
    for (const WCHAR* c = name + 1; *c; ++c) {
        // The check runs before the next digit is added, so one digit past 0xFFFF is still taken:
        // "#70000" gives 70000, "#700000" gives nothing.
        if (*c < u'0' || *c > u'9' || value > 0xFFFF) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(*c - u'0');
    }
    return value;
}

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::optional<std::uint32_t> typeNumber = ResourceNumber(type);
    const std::optional<std::uint32_t> id = ResourceNumber(name);
    // Only a numeric type that fits 16 bits and a numeric name are looked up.
    if (typeNumber && *typeNumber <= 0xFFFF && id) {
        if (const auto* blob = FindModuleResource(module, static_cast<std::uint16_t>(*typeNumber), *id))
            return reinterpret_cast<HRSRC>(const_cast<std::vector<std::uint8_t>*>(blob));
    }
    // A non-numeric type is asked about as type 0 to choose the error.
    switch (WhyNoModuleResource(module,
                                typeNumber && *typeNumber <= 0xFFFF ? static_cast<std::uint16_t>(*typeNumber) : 0)) {
    case ResourceMiss::NoResources:
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        break;
    case ResourceMiss::NoType:
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        break;
    case ResourceMiss::NoId:
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        break;
    }
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The HRSRC is the cached blob vector itself; its bytes serve as the HGLOBAL.
    return reinterpret_cast<std::vector<std::uint8_t>*>(resource)->data();
}

LPVOID LockResource(HGLOBAL data)
{
    // The HGLOBAL already points at the bytes, so there is nothing to lock.
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The blob's byte count, read from the same vector as LoadResource.
    return static_cast<DWORD>(reinterpret_cast<std::vector<std::uint8_t>*>(resource)->size());
}

BOOL FreeResource(HGLOBAL)
{
    // Nothing was allocated for a resource, so there is nothing to free; returns FALSE.
    return FALSE;
}
