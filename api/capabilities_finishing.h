// The capability handlers of paper handling, finishing and watermarks.
// Part of the capability handlers (api/capabilities.cpp binds them to their
// identifiers): each answers in one of the output forms of capabilities.h.
#pragma once

#include "api/capability_lists.h"

#include <cstdint>

namespace vexl::api::caps {

// Answers 1 for a nonzero landscape angle, else 0.
int AnswerLandscape(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerPrintMethods(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerScaleOffered(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
// The id picks the maximum pair for VEXLDRV_CAPS_SCALE_MAX and the minimum pair for any other id;
// -1 when the range cannot be read.
int AnswerScaleRange(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
int AnswerCover(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerMark(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerMarkPapers(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerDuplexOffered(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
// The id separates capability 103's list, collected with duplex set on, from capability 104's
// model list.
int AnswerDuplexTypes(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
int AnswerNupTypes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerNupTypesByKind(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
// VEXLDRV_CAPS_MODEL_STAPLE_TYPES answers staples; every other id answers punches.
int AnswerFinishingList(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out);
// Answers -1 with an API error set for machine sub-code 1.
int AnswerEmulations(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerJobBinder(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerHardDisk(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerFoldTypes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerFolding(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
// Answers 0 when unavailable, -1 when the limits are unreadable, else the 16-bit maximum.
int AnswerSeparationCycle(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerCoverMedia(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerChapterMax(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerCornerPositions(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerMarginOverlap(DriverContext* instance, std::uint32_t, const CapabilityBuffer&);
int AnswerWatermarkKinds(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
// Ids here and names from AnswerWatermarkNames pair by position, each list led by the interface's
// own watermark.
int AnswerWatermarkIds(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerWatermarkNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);
int AnswerTwoPlaneStamps(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out);

}  // namespace vexl::api::caps
