// Every block of the system comes from the process heap and goes back to it
// here: zero-filled, unless the caller fills the whole block at once.
#pragma once

#include <cstdint>

namespace vexl {

// A zero-filled block of the process heap, or null when memory runs out.
void* AllocZeroed(std::uint32_t bytes);

// A block of the process heap that is not zero-filled, for a caller that
// writes every byte of it before anyone reads it; null when memory runs out.
void* AllocToFill(std::uint32_t bytes);

// Returns a block to the process heap when the pointer is not null.
void FreeIfNotNull(void* block);

}  // namespace vexl
