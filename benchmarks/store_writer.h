// What one writer of the store benchmark's many-writers row sends back on
// its standard output: this record, then for each pass four doubles, the
// longest hold of the settings mutex, the wait for the stores' turn, the
// pass's latency and the most processor time one hold of the pass took (µs).
#pragma once

#include <cstdint>

namespace vexl::bench {

struct WriterReport {
    std::int64_t passes = 0;
    std::int64_t failed = 0;
    std::int64_t flushes = 0;
    std::int64_t flushNanos = 0;  // the time those flushes took
    std::int64_t startNanos = 0;  // the machine's steady clock, first pass started
    std::int64_t endNanos = 0;    // last pass ended
};

inline constexpr int kFiguresPerPass = 4;

}  // namespace vexl::bench
