// The status read handlers of tray information and chapters. The read table
// (api/status_reads.cpp) binds them to their statuses.
#pragma once

#include "api/frame.h"

#include <cstdint>

namespace vexl::api::reads {

int ReadTrayInformation(DriverContext* instance, std::uint32_t, void* out, std::uint32_t version);
int ReadChapters(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version);

}  // namespace vexl::api::reads
