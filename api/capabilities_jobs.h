// The capability handlers of single-item tests, authentication, presets, quality lists, load sharing, versions.
// Part of the capability handlers (api/capabilities.cpp binds them to their
// identifiers): each answers in one of the output forms of capabilities.h.
#pragma once

#include "api/capability_lists.h"

#include <cstdint>

namespace vexl::api::caps {

int AnswerItemTest(DriverContext* instance, std::uint32_t id, const CapabilityBuffer&);
int AnswerAuthenticationLevel(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerAuthenticationMode(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerAuthenticationLevels(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerTextLength(DriverContext* instance, std::uint32_t id, const CapabilityBuffer&);
int AnswerPresetNumbers(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerPresetNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerUserMacros(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerUserMacroNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerLoadShareCodes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerFromVersion(DriverContext*, std::uint32_t id, const CapabilityBuffer&);
int AnswerApiOption57(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerPageSeparation(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);

}  // namespace vexl::api::caps
