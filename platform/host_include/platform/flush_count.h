// The host face of the layer's flushes to disk: how many this process made.
// For tests and the benchmarks; the libraries never see it.
#pragma once

#include "platform/types.h"

#include <cstdint>

VEXL_HOST_FACE_BEGIN
namespace vexl::machine {

// Every flush to disk this process's layer made so far (a file written and
// replaced, a copy, FlushFileBuffers, a folder after a move), counted where
// it calls fsync.
std::int64_t FlushesSoFar();
// The time those flushes took so far, in ns of the steady clock: what the
// disk made the process wait, apart from the work around it.
std::int64_t FlushNanosSoFar();

}  // namespace vexl::machine
VEXL_HOST_FACE_END
