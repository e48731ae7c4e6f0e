#include "common/model/kept_block.h"

#include <algorithm>
#include <new>

namespace vexl::model {

namespace {

// Kept blocks grow in steps of this many bytes, so that descriptions of
// about one size share one block.
constexpr std::size_t kKeptBlockStep = 64 * 1024;

std::size_t RoundUpToStep(std::size_t bytes)
{
    return (bytes + kKeptBlockStep - 1) / kKeptBlockStep * kKeptBlockStep;
}

}  // namespace

std::byte* KeptBlock::Take(std::size_t bytes, std::size_t* size)
{
    if (bytes > kKeptBlockMost || held_.exchange(true, std::memory_order_acquire)) return nullptr;
    if (size_ < bytes) {
        const std::size_t grown = std::min(RoundUpToStep(bytes), kKeptBlockMost);
        bytes_.reset();
        size_ = 0;
        bytes_.reset(new (std::nothrow) std::byte[grown]);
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

std::vector<std::uint8_t>* KeptVector::Take()
{
    if (held_.exchange(true, std::memory_order_acquire)) return nullptr;
    bytes_.clear();
    return &bytes_;
}

void KeptVector::GiveBack()
{
    if (bytes_.capacity() > kKeptBlockMost) std::vector<std::uint8_t>().swap(bytes_);
    held_.store(false, std::memory_order_release);
}

}  // namespace vexl::model
