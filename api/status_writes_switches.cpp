// Set and verify handlers of the statuses that try a function on before
// they write it: N-up, duplex, staple, punch and fold.
#include "api/status_writes.h"

#include "api/devmode_delivery.h"
#include "api/item_helpers.h"
#include "api/versions.h"
#include "common/core/admin_locks.h"
#include "common/core/appservices.h"
#include "common/core/devmode_public.h"
#include "common/core/items.h"
#include "common/core/paper_sync.h"
#include "common/core/store.h"
#include "vexlapi/vexldrv.h"

namespace vexl::api {

namespace {

// The feature class handed to IsFeatureClassOn. The N-up and duplex lock checks apply only while
// it is on.
inline constexpr std::uint16_t kFeatureClassLocks = 2;

DEVMODEW* StoreDevmode(DriverContext* instance)
{
    // The store's bytes are read in place as the public DEVMODEW, so SyncPublicDuplex writes into
    // the store's own memory.
    return reinterpret_cast<DEVMODEW*>(GetStoreBytes(instance));
}

BOOL IsSwitchAskedOff(const StatusInput& in)
{
    // Offset 28 is the switch word of every status here. Zero asks for the function to be off, and
    // the Set handlers store this word as the switch item.
    return in.U32(28) == 0;
}

}  // namespace

// ---- 14: N-up -----------------------------------------------------------------------------------

namespace {

// The first type of the 32769–32772 row of NupPostKindOfType. From here on, types carry no line
// value.
inline constexpr std::uint32_t kFirstPosterNupType = 32769;
inline constexpr std::uint32_t kKeepPostKind = 0;

// The N-up kind a type belongs to; kKeepPostKind when the type leaves the
// kind as it is, 0xFFFFFFFF when the type is refused under the API version in force.
std::uint32_t NupPostKindOfType(std::uint32_t type)
{
    struct KindRow {
        std::uint32_t first;
        std::uint32_t last;
        std::uint32_t kind;
        // The lowest API version in force that may use the row; 0 lets any version use it.
        int minimumApi;
    };
    static constexpr KindRow kRows[] = {
        {1, 3, 1, 0},   {33, 34, 2, 0},   {37, 38, 2, 0},     {65, 66, 3, 0},     {69, 70, 3, 0},
        {97, 98, 4, 0}, {101, 102, 4, 0}, {129, 130, 11, 15}, {161, 163, 10, 15}, {32769, 32772, 9, 0},
    };
    for (const KindRow& row : kRows) {
        if (type < row.first || type > row.last) continue;
        // Example: type 130 falls in the row 129–130, so it is refused under version 14 and gives
        // kind 11 under version 15.
        if (GetApiVersionInForce() < row.minimumApi) return 0xFFFFFFFF;
        return row.kind;
    }
    // A type in no row, such as 0 or 4, leaves the stored kind unchanged.
    return kKeepPostKind;
}

}  // namespace

int SetNup(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const std::uint32_t version = GetWrittenVersion(id, input);
    if (!PassesMinimumApi(id, version)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t type = in.U32(4);
    // When locked, type 0 is refused before the off request is seen, so even switching off fails
    // with it.
    if (IsFeatureClassOn(instance, kFeatureClassLocks, 0) && IsNupKindLocked(instance) && type == 0) return -1;
    if (SwitchOffIfAsked(instance, in, rdmFuncSelectNup)) return 1;
    if (!IsValueAccepted(instance, rdmNUPType, type)) return -1;
    const std::uint32_t kind = NupPostKindOfType(type);
    if (kind == 0xFFFFFFFF) return -1;
    // Kept so that a failed trial or a failed line check can put the kind back.
    const std::uint32_t oldKind = GetItemValue(instance, rdmNUPPOSTKind);
    if (kind != kKeepPostKind) {
        if (!IsValueAccepted(instance, rdmNUPPOSTKind, kind)) return -1;
        SetItemValue(instance, rdmNUPPOSTKind, kind);
    }
    // Example: written version 2 with type 2 checks and stores the line, while type 32770 ignores
    // the offset-8 word.
    const bool withLine = version >= 2 && type < kFirstPosterNupType;
    // The kind is already stored at this point, so either failure restores oldKind. The type, line
    // and switch are written only once everything has passed.
    if (!TrySwitchOn(instance, id, rdmFuncSelectNup, rdmNUPType, type) ||
        (withLine && !IsValueAccepted(instance, rdmNUPLine, in.U32(8)))) {
        SetItemValue(instance, rdmNUPPOSTKind, oldKind);
        return -1;
    }
    SetItemValue(instance, rdmNUPType, type);
    if (withLine) SetItemValue(instance, rdmNUPLine, in.U32(8));
    SetItemValue(instance, rdmFuncSelectNup, in.U32(28));
    return 1;
}

int VerifyNup(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const std::uint32_t version = GetWrittenVersion(id, input);
    const StatusInput in = CopyStatusInput(id, input);
    if (IsSwitchAskedOff(in)) return 1;
    if (GetItemValue(instance, rdmFuncSelectNup) == 0) return -1;
    // 0x8000 is the same bound as "below kFirstPosterNupType". Only the line is compared, never
    // the type.
    if (version >= 2 && in.U32(4) <= 0x8000 && GetItemValue(instance, rdmNUPLine) != in.U32(8)) return -1;
    return 1;
}

// ---- 15: duplex ---------------------------------------------------------------------------------

int SetDuplex(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t type = in.U32(4);
    // While the lock is on, only types in the model's duplex-types capability list pass, and this
    // applies to off requests too.
    if (IsFeatureClassOn(instance, kFeatureClassLocks, 0) && IsDuplexLocked(instance) &&
        !CapabilityListHolds(instance, VEXLDRV_CAPS_MODEL_DUPLEX_TYPES, type))
        return -1;
    if (SwitchOffIfAsked(instance, in, rdmFuncSelectDuplex)) {
        SyncPublicDuplex(StoreDevmode(instance), instance);
        return 1;
    }
    if (!IsValueAccepted(instance, rdmDuplexType, type)) return -1;
    if (!TrySwitchOn(instance, id, rdmFuncSelectDuplex, rdmDuplexType, type)) return -1;
    // The margins arrive in tenths of a millimetre and are checked and stored as dots.
    const std::uint32_t odd = TenthMmAsDots(in.U32(8));
    const std::uint32_t even = TenthMmAsDots(in.U32(12));
    if (DuplexTypeHasMargins(type) &&
        (!IsValueAccepted(instance, rdmMarginOdd, odd) || !IsValueAccepted(instance, rdmMarginEven, even)))
        return -1;
    SetItemValue(instance, rdmDuplexType, type);
    SetItemValue(instance, rdmFuncSelectDuplex, in.U32(28));
    // The public devmode is synced after the type and switch are written. The margin items follow
    // and turn margins on.
    SyncPublicDuplex(StoreDevmode(instance), instance);
    if (DuplexTypeHasMargins(type)) {
        SetItemValue(instance, rdmFuncSelectMargin, 1);
        SetItemValue(instance, rdmMarginOdd, odd);
        SetItemValue(instance, rdmMarginEven, even);
    }
    return 1;
}

int VerifyDuplex(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    if (IsSwitchAskedOff(in)) return 1;
    // Only the switch is compared, not the type or the margins.
    return GetItemValue(instance, rdmFuncSelectDuplex) != 0 ? 1 : -1;
}

// ---- 20, 21, 51: staple, punch, fold --------------------------------------------------------------

namespace {

// Ties a status identifier to its switch item and value item, so one pair of handlers serves
// staple, punch and fold.
struct FinishingRow {
    std::uint32_t status;
    std::uint16_t switchItem;
    std::uint16_t valueItem;
};

constexpr FinishingRow kFinishingRows[] = {
    {VEXLDRV_STATUS_STAPLE, rdmFuncSelectStaple, rdmStapleType},
    {VEXLDRV_STATUS_PUNCH, rdmFuncSelectPunch, rdmPunchType},
    {VEXLDRV_STATUS_FOLD, rdmFuncSelectFold, rdmFoldType},
};

const FinishingRow* FindFinishingRow(std::uint32_t status)
{
    for (const FinishingRow& row : kFinishingRows)
        if (row.status == status) return &row;
    return nullptr;
}

}  // namespace

int SetFinishing(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const FinishingRow* row = FindFinishingRow(id);
    // An identifier with no row in the table is refused.
    if (row == nullptr) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    if (SwitchOffIfAsked(instance, in, row->switchItem)) return 1;
    const std::uint32_t value = in.U32(4);
    if (!IsValueAccepted(instance, row->valueItem, value)) return -1;
    if (!TrySwitchOn(instance, id, row->switchItem, row->valueItem, value)) return -1;
    SetItemValue(instance, row->valueItem, value);
    SetItemValue(instance, row->switchItem, in.U32(28));
    return 1;
}

int VerifyFinishing(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const FinishingRow* row = FindFinishingRow(id);
    if (row == nullptr) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    if (IsSwitchAskedOff(in)) return 1;
    return GetItemValue(instance, row->switchItem) != 0 ? 1 : -1;
}

}  // namespace vexl::api
