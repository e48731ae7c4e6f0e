// The status read handlers of statuses of plain values and of small computed bodies. The read table
// (api/status_reads.cpp) binds them to their statuses.
#pragma once

#include "api/frame.h"

#include <cstdint>

namespace vexl::api::reads {

// All the read handlers share one signature (instance, status id, destination buffer, structure
// version) and return an int, so one table can bind any of them to a status.
int ReadValueStatus(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t);
int ReadColorStatus(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t);
// The paper size and the output paper size each have their own handler, and both name the status
// id and the version.
int ReadPaperSize(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version);
int ReadOutputPaperSize(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version);
// ReadScaling names the version but not the status id, which leaves it as one handler for the
// single scaling status.
int ReadScaling(DriverContext* instance, std::uint32_t, void* out, std::uint32_t version);
int ReadNup(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version);
int ReadDuplex(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadImageShift(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadCreepMargins(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadWatermarkSelection(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
// ReadSorting and ReadPaperRotation name both the id and the version, like the paper size readers.
int ReadSorting(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version);
int ReadPaperRotation(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version);
int ReadResolution(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
// Authentication has three handlers: the status itself, the user and the level.
int ReadAuthentication(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadAuthenticationUser(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadAuthenticationLevel(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadPreview(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadLoadSharing(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadIndexRotation(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadBackCover(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadReverseCover(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadPageSeparation(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
int ReadFolding(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);
// ReadPrintMacro is the last of the value readers; the read table binds it to its status like the
// others.
int ReadPrintMacro(DriverContext* instance, std::uint32_t, void* out, std::uint32_t);

}  // namespace vexl::api::reads
