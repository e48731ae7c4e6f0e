// The administrator lock tests: whether a lock item is set.
#pragma once

#include "common/core/context.h"
#include "platform/win32.h"

namespace vexl {

BOOL IsDefaultLocked(DriverContext* context);
BOOL IsTrayLocked(DriverContext* context);
BOOL IsMediaLocked(DriverContext* context);
BOOL IsNupKindLocked(DriverContext* context);
BOOL IsNupKindAllLocked(DriverContext* context);
BOOL IsDuplexLocked(DriverContext* context);
BOOL IsPrintTypeLocked(DriverContext* context);
BOOL IsResolutionLocked(DriverContext* context);
BOOL IsColorLocked(DriverContext* context);
BOOL IsAnyLockSet(DriverContext* context);

}  // namespace vexl
