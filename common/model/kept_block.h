// Memory that the process keeps between compilations: a compilation's
// file buffer, the first block of its arena and the buffer of its layout.
// Given back to the system after every compilation, a large description's
// buffers would be faulted in anew by the next one, page by page, while a
// small one's stay in the heap; kept, every size compiles again without
// faulting its buffers in. A kept block grows to what a compilation needed,
// up to kKeptBlockMost; a larger need has memory of its own for that
// compilation only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexl::model {

// The most a kept block holds: room for a description some sixty times the
// package's.
inline constexpr std::size_t kKeptBlockMost = 4 * 1024 * 1024;

// One kept block of bytes, held by one compilation at a time; another one
// meanwhile has memory of its own.
class KeptBlock {
public:
    KeptBlock() = default;
    KeptBlock(const KeptBlock&) = delete;
    KeptBlock& operator=(const KeptBlock&) = delete;

    // The kept block with room for at least `bytes` (grown to it when
    // smaller), or null when another compilation holds it, the need is
    // larger than a kept block holds, or there is no memory. `size` receives
    // the room the block has.
    std::byte* Take(std::size_t bytes, std::size_t* size);
    // The holder is done with the block.
    void GiveBack();

private:
    // Pages of the block's own, present from the start: the first
    // compilation of a process writes them without a fault on each page.
    struct Release {
        void operator()(std::byte* bytes) const;
    };
    std::unique_ptr<std::byte[], Release> bytes_;
    std::size_t size_ = 0;
    std::atomic<bool> held_{false};
};

// Pages of the size, present; throws std::bad_alloc when there are none.
void* AllocatePresentPages(std::size_t bytes);
void FreePresentPages(void* pages);

// An allocator of pages of their own, present from the start, as a kept
// block's: the first compilation of a process fills them without a fault on
// each page.
template <typename T> struct PresentPages {
    using value_type = T;
    PresentPages() = default;
    template <typename U> PresentPages(const PresentPages<U>&) {}

    T* allocate(std::size_t count) { return static_cast<T*>(AllocatePresentPages(count * sizeof(T))); }
    void deallocate(T* pages, std::size_t) { FreePresentPages(pages); }
    template <typename U> bool operator==(const PresentPages<U>&) const { return true; }
};
// The bytes of a block being laid out.
using LayoutBytes = std::vector<std::uint8_t, PresentPages<std::uint8_t>>;

// The kept buffer of the layout: a vector whose room stays from one
// compilation to the next, up to kKeptBlockMost.
class KeptVector {
public:
    KeptVector() = default;
    KeptVector(const KeptVector&) = delete;
    KeptVector& operator=(const KeptVector&) = delete;

    // The kept vector, emptied, or null when another compilation holds it.
    LayoutBytes* Take();
    // The holder is done with it; room beyond what a kept block holds goes.
    void GiveBack();

private:
    LayoutBytes bytes_;
    std::atomic<bool> held_{false};
};

}  // namespace vexl::model
