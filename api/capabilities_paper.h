// The capability handlers of papers, trays, media, resolutions, copies, margins.
// Part of the capability handlers (api/capabilities.cpp binds them to their
// identifiers): each answers in one of the output forms of capabilities.h.
#pragma once

#include "api/capability_lists.h"

#include <cstdint>

namespace vexl::api::caps {

int AnswerAllowedValues(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
int AnswerAllowedNames(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
int AnswerPaperIds(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerPaperNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerPaperSizes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerPaperExtentPacked(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
int AnswerPaperExtentPair(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
int AnswerMaxCopies(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerResolutionCodes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerItemList(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
int AnswerPickOneList(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
int AnswerMargin(DriverContext* instance, std::uint32_t id, const CapabilityBuffer&);
int AnswerShiftMarginOffered(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);

}  // namespace vexl::api::caps
