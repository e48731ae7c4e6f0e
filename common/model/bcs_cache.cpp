/*
 * Keeps a compiled model in a cache file beside its description file. The cache path swaps the
 * description's extension for BCS. A load accepts the cache only when it is no older than the
 * description and the total size in its header matches the file. Writes and deletes go straight to
 * the file.
 */
#include "common/model/bcs_cache.h"

#include "common/core/le.h"
#include "common/model/reader.h"
#include "platform/win32.h"

#include <string_view>

namespace vexl::model {

bool GetCacheFilePath(std::u16string& out, const std::u16string& descriptionPath)
{
    out.clear();
    // Example: dir/model.x gives dir/model.BCS; dir.d/model gives dir.d/model.BCS, because its
    // last dot lies in the directory part.
    const std::size_t separator = descriptionPath.find_last_of(u"\\/");
    const std::size_t nameStart = separator == std::u16string::npos ? 0 : separator + 1;
    const std::size_t dot = descriptionPath.rfind(u'.');
    // The stem keeps its dot when it has one; the path is built in place.
    const bool hasExtension = dot != std::u16string::npos && dot >= nameStart;
    const std::size_t stem = hasExtension ? dot + 1 : descriptionPath.size();
    const std::u16string_view extension = hasExtension ? u"BCS" : u".BCS";
    // The +1 leaves room for a terminator within kMaxCachePath; an empty path fails.
    if (descriptionPath.empty() || stem + extension.size() + 1 > kMaxCachePath) return false;
    out.reserve(stem + extension.size());
    out.append(descriptionPath, 0, stem).append(extension);
    return true;
}

namespace {

HANDLE OpenForReading(const std::u16string& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The whole cache file read straight into a model's block; none when the
// file is no longer than a header or its header gives another size.
CompiledModel* ReadCacheBlock(HANDLE cache)
{
    DWORD high = 0;
    const DWORD size = GetFileSize(cache, &high);
    // A high size word other than 0 means 4 GiB or more and is refused.
    if (size == INVALID_FILE_SIZE || high != 0 || size <= kHeaderSize) return nullptr;
    CompiledModel* model = MakeCompiledModel(nullptr, size);
    if (!model) return nullptr;
    DWORD read = 0;
    if (!ReadFile(cache, model->block, size, &read, nullptr) || read != size ||
        ReadLe32(model->block + kHeaderTotalSize) != size) {
        FreeCompiledModel(model);
        return nullptr;
    }
    return model;
}

}  // namespace

CompiledModel* LoadCacheFile(const std::u16string& descriptionPath, const std::u16string& cachePath,
                             WCHAR probedVersion[16])
{
    HANDLE description = OpenForReading(descriptionPath);
    if (description == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE cache = OpenForReading(cachePath);
    if (cache == INVALID_HANDLE_VALUE) {
        CloseHandle(description);
        return nullptr;
    }
    FILETIME descriptionTime{}, cacheTime{};
    const bool timesRead = GetFileTime(description, nullptr, nullptr, &descriptionTime) &&
                           GetFileTime(cache, nullptr, nullptr, &cacheTime);
    CompiledModel* model = nullptr;
    // CompareFileTime at 0 or above means the cache was last written no earlier than the
    // description; otherwise, or when a time cannot be read, nothing is loaded and probedVersion
    // stays untouched.
    if (timesRead && CompareFileTime(&cacheTime, &descriptionTime) >= 0) model = ReadCacheBlock(cache);
    CloseHandle(cache);
    // The description is open already: its FileVersion is read through the
    // same handle.
    if (model && probedVersion) ProbeOpenFileVersion(description, descriptionPath.c_str(), probedVersion);
    CloseHandle(description);
    return model;
}

void WriteCacheFile(const std::u16string& cachePath, const CompiledModel* model)
{
    HANDLE file =
        CreateFileW(cachePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    // Writes totalSize bytes from the block; CREATE_ALWAYS replaces any older cache.
    WriteFile(file, model->block, model->totalSize, &written, nullptr);
    CloseHandle(file);
}

void DeleteCacheFile(const std::u16string& cachePath)
{
    DeleteFileW(cachePath.c_str());
}

}  // namespace vexl::model
