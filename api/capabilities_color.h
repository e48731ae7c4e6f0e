// The capability handlers of colour, quality macros and toner save.
// Part of the capability handlers (api/capabilities.cpp binds them to their
// identifiers): each answers in one of the output forms of capabilities.h.
#pragma once

#include "api/capability_lists.h"

#include <cstdint>

namespace vexl::api::caps {

int AnswerColorOffered(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerMachineColor(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerColorValues(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerColorModes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerColorMatchingModes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerColorMatchingNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerMacroNames(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
int AnswerAdjustLimit(DriverContext* instance, std::uint32_t id, const CapabilityBuffer&);
int AnswerColorMatchingOffered(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerIcmList(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
int AnswerIcmIntentNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerTonerSavePage(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerTonerSaveValues(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);

}  // namespace vexl::api::caps
