// The status read handlers of the watermark, the header and footer and the anti-copy pattern. The read table
// (api/status_reads.cpp) binds them to their statuses.
#pragma once

#include "api/frame.h"

#include <cstdint>

namespace vexl::api::reads {

int ReadWatermark(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version);
int ReadHeaderFooter(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version);
int ReadAntiCopy(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);

}  // namespace vexl::api::reads
