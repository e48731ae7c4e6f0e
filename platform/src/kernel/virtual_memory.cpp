// Regions of pages, made present when they are committed.
#include "platform/memory.h"

#include "platform/errors.h"
#include "platform/kernel.h"

#include <mutex>
#include <unordered_map>

#include <sys/mman.h>

namespace {

// The regions of the process by address, with their sizes. Never
// destroyed: a region may be released by a destructor that runs at exit
// after this file's would have.
struct Regions {
    std::mutex lock;
    std::unordered_map<void*, SIZE_T> sizes;
};

Regions& TheRegions()
{
    static Regions* const regions = new Regions;
    return *regions;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect)
{
    if (address != nullptr || size == 0 || type != (MEM_COMMIT | MEM_RESERVE) || protect != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* region = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (region == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Regions& regions = TheRegions();
    std::lock_guard guard(regions.lock);
    regions.sizes[region] = size;
    return region;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type)
{
    if (size != 0 || type != MEM_RELEASE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Regions& regions = TheRegions();
    SIZE_T bytes = 0;
    {
        std::lock_guard guard(regions.lock);
        const auto found = regions.sizes.find(address);
        if (found == regions.sizes.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        bytes = found->second;
        regions.sizes.erase(found);
    }
    ::munmap(address, bytes);
    return TRUE;
}
