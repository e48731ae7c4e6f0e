// The status read handlers of job information, presets and driver information. The read table
// (api/status_reads.cpp) binds them to their statuses.
#pragma once

#include "api/frame.h"

#include <cstdint>

namespace vexl::api::reads {

int ReadJobInformation(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version);
int ReadUserId(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadPresetFile(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadPresetByNumber(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version);
int ReadDriverInformation(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);

}  // namespace vexl::api::reads
