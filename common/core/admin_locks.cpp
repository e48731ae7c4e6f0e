/*
 * Administrator lock tests over a driver context: each public test reads one lock item through
 * GetItemValue and reports it as a BOOL, 1 when the stored value is nonzero and 0 otherwise, while
 * IsAnyLockSet walks a whole range of lock item ids and stops at the first one that is set.
 */
#include "common/core/admin_locks.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "platform/win32.h"

namespace vexl {
namespace {

BOOL IsItemSet(DriverContext* context, std::uint16_t id)
{
    // Any nonzero value counts as set, so a stored 2 or 255 gives 1 just as 1 does.
    return GetItemValue(context, id) != 0 ? 1 : 0;
}

}  // namespace

BOOL IsDefaultLocked(DriverContext* context)
{
    return IsItemSet(context, rdmLock000InfoBitDefault);
}
BOOL IsTrayLocked(DriverContext* context)
{
    return IsItemSet(context, rdmLock000InfoBitTray);
}
BOOL IsMediaLocked(DriverContext* context)
{
    return IsItemSet(context, rdmLock000InfoBitMedia);
}
BOOL IsNupKindLocked(DriverContext* context)
{
    return IsItemSet(context, rdmLock000InfoBitNupKind);
}
BOOL IsNupKindAllLocked(DriverContext* context)
{
    return IsItemSet(context, rdmLock000InfoBitNupKindAll);
}
BOOL IsDuplexLocked(DriverContext* context)
{
    return IsItemSet(context, rdmLock000InfoBitDuplex);
}
BOOL IsPrintTypeLocked(DriverContext* context)
{
    return IsItemSet(context, rdmLock000InfoBitPrintType);
}
BOOL IsResolutionLocked(DriverContext* context)
{
    return IsItemSet(context, rdmLock000InfoBitResolution);
}
BOOL IsColorLocked(DriverContext* context)
{
    return IsItemSet(context, rdmLock001InfoBitColor);
}

BOOL IsAnyLockSet(DriverContext* context)
{
    // Every id in the inclusive range is tested in order, so the loop depends on the lock item ids
    // between these two being consecutive numbers.
    for (std::uint16_t id = rdmLock000InfoBitDefault; id <= rdmLock001InfoBit7; ++id) {
        if (IsItemSet(context, id)) return 1;
    }
    return 0;
}

}  // namespace vexl
