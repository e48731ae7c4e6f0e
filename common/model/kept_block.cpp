/*
 * Lends one kept block of bytes and one kept layout vector to one holder at a time. An atomic flag
 * is claimed with acquire in Take and cleared with release in GiveBack, and a caller that gets
 * null uses memory of its own. The block grows in 64 KiB steps up to kKeptBlockMost, and the
 * vector gives up any room above that limit when it is given back.
 */
#include "common/model/kept_block.h"

#include "platform/memory.h"

#include <algorithm>
#include <new>

namespace vexl::model {

namespace {

// Kept blocks grow in steps of this many bytes, so that descriptions of
// about one size share one block.
constexpr std::size_t kKeptBlockStep = 64 * 1024;

std::size_t RoundUpToStep(std::size_t bytes)
{
    // Rounds up to whole steps: 70000 bytes gives (70000 + 65535) / 65536 = 2 steps, so 131072
    // bytes.
    return (bytes + kKeptBlockStep - 1) / kKeptBlockStep * kKeptBlockStep;
}

}  // namespace

void KeptBlock::Release::operator()(std::byte* bytes) const
{
    if (bytes) VirtualFree(bytes, 0, MEM_RELEASE);
}

std::byte* KeptBlock::Take(std::size_t bytes, std::size_t* size)
{
    // An oversized need is refused before the flag is claimed; once the exchange has won, every
    // later null return must clear the flag again.
    if (bytes > kKeptBlockMost || held_.exchange(true, std::memory_order_acquire)) return nullptr;
    if (size_ < bytes) {
        const std::size_t grown = std::min(RoundUpToStep(bytes), kKeptBlockMost);
        // The old pages go before the larger ones are asked for, so both are never held at once.
        // Zeroing size_ means a failed VirtualAlloc leaves no stale room behind.
        bytes_.reset();
        size_ = 0;
        bytes_.reset(static_cast<std::byte*>(VirtualAlloc(nullptr, grown, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)));
        if (bytes_) size_ = grown;
    }
    if (!bytes_) {
        held_.store(false, std::memory_order_release);
        return nullptr;
    }
    *size = size_;
    return bytes_.get();
}

void KeptBlock::GiveBack()
{
    held_.store(false, std::memory_order_release);
}

void* AllocatePresentPages(std::size_t bytes)
{
    void* pages = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!pages) throw std::bad_alloc();
    return pages;
}

void FreePresentPages(void* pages)
{
    if (pages) VirtualFree(pages, 0, MEM_RELEASE);
}

LayoutBytes* KeptVector::Take()
{
    if (held_.exchange(true, std::memory_order_acquire)) return nullptr;
    bytes_.clear();
    return &bytes_;
}

void KeptVector::GiveBack()
{
    // clear() in Take keeps capacity, so swapping with an empty vector is what actually frees room
    // above the limit.
    if (bytes_.capacity() > kKeptBlockMost) LayoutBytes().swap(bytes_);
    held_.store(false, std::memory_order_release);
}

}  // namespace vexl::model
