// Set and verify handlers of the print-quality statuses: resolution, the
// CMYK planes, the print and balance macros, toner save and load sharing.
#include "api/status_writes.h"

#include "api/devmode_delivery.h"
#include "api/item_helpers.h"
#include "api/load_share.h"
#include "api/option_tests.h"
#include "common/core/appservices.h"
#include "common/core/devmode_services.h"
#include "common/core/items.h"
#include "common/core/paper_sync.h"
#include "common/core/store.h"
#include "common/model/resolution.h"
#include "common/storage/ini_lists.h"

namespace vexl::api {

namespace {

// Reads the store's bytes as the DEVMODEW that the resolution handler passes on to
// SyncPrintQualityFromResolution.
DEVMODEW* StoreDevmode(DriverContext* instance)
{
    return reinterpret_cast<DEVMODEW*>(GetStoreBytes(instance));
}

}  // namespace

// ---- 34: resolution ---------------------------------------------------------------------------------

int SetResolution(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // The resolution item's kind decides how the input is read. 1 is a numeric entry and 0 is a
    // pick-one entry. Any other kind is refused with the failure error.
    switch (GetResolutionEntryKind(instance)) {
    case 1: {  // a Numeric entry: the value is the resolution of both directions
        const std::uint32_t value = in.U32(4);
        if (!IsValueAccepted(instance, rdmDstResolutionBoth, value)) return -1;
        SetItemValue(instance, rdmDstResolutionBoth, value);
        // The transactions of rdmDstResolutionBoth run after the value is set, and before the
        // print quality is synchronised with the stored structure.
        RunResolutionBothTransacts(instance);
        SyncPrintQualityFromResolution(StoreDevmode(instance), instance);
        return 1;
    }
    case 0: {  // a PickOne entry: the value is a resolution code
        // Looks up the 16-bit code at offset 4. An unknown code is refused with the failure error
        // before any item is written.
        const ResolutionEntry* entry = FindResolutionEntry(in.U16(4));
        if (entry == nullptr) return RefuseWrite(instance, kApiErrorFailure);
        if (!IsValueAccepted(instance, rdmDstResolutionW, entry->xDpi)) return -1;
        SetItemValue(instance, rdmDstResolutionW, entry->xDpi);
        // The code is the printer's resolution too: the description's
        // transactions set the resolution from the code, and the job's
        // resolution command is the code's.
        if (IsValueAccepted(instance, rdmDstResolutionBoth, in.U16(4)))
            SetItemValue(instance, rdmDstResolutionBoth, in.U16(4));
        SyncPrintQualityFromResolution(StoreDevmode(instance), instance);
        return 1;
    }
    default:
        return RefuseWrite(instance, kApiErrorFailure);
    }
}

// ---- 35: CMYK planes --------------------------------------------------------------------------------

namespace {

// The order matches the input: cyan at offset 4, magenta at 8, yellow at 12 and black at 16.
constexpr std::uint16_t kPlaneItems[] = {rdmPlaneUseCMYKCyan, rdmPlaneUseCMYKMagenta, rdmPlaneUseCMYKYellow,
                                         rdmPlaneUseCMYKBlack};

}  // namespace

int SetPlanes(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    bool any = false;
    // All four values are validated before any is written, so a refusal leaves the stored planes
    // as they were.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t value = in.U32(4 + 4 * i);
        any = any || value != 0;
        if (!IsValueAccepted(instance, kPlaneItems[i], value)) return -1;
    }
    if (!any) return -1;  // a page prints on at least one plane
    for (std::size_t i = 0; i < 4; ++i) SetItemValue(instance, kPlaneItems[i], in.U32(4 + 4 * i));
    return 1;
}

int VerifyPlanes(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // Compares all four planes in the same order and offsets as the set handler.
    for (std::size_t i = 0; i < 4; ++i)
        if (GetItemValue(instance, kPlaneItems[i]) != in.U32(4 + 4 * i)) return -1;
    return 1;
}

// ---- 262: print macros ---------------------------------------------------------------------------------

namespace {

// User macro values from 32 select a quality list slot. For example, 32 selects slot 0 and 35
// selects slot 3.
inline constexpr std::uint32_t kFirstQualityListMacro = 32;
// Macro 160 saves the current quality into slot 128 instead of loading a slot.
inline constexpr std::uint32_t kSavedQualityMacro = 160;
inline constexpr int kSavedQualitySlot = 128;

// Which of the two macro lists the model offers (capabilities 266 and 268).
struct MacroOffer {
    bool printMacro;
    bool balanceMacro;
};

// Asks both capabilities on each call. A list that is not offered is neither checked nor written
// by the handlers.
MacroOffer AskMacroOffer(DriverContext* instance)
{
    return {CapabilityAnswers(instance, VEXLDRV_CAPS_PRINT_MACROS) != 0,
            CapabilityAnswers(instance, VEXLDRV_CAPS_BALANCE_MACROS) != 0};
}

// The quality list of a user macro value (32 to 39).
int QualitySlotOfMacro(std::uint32_t macro)
{
    return static_cast<int>(macro - kFirstQualityListMacro);
}

}  // namespace

// The user switch at offset 28 decides the path. At 0, the print macro at offset 4 and the balance
// macro at offset 8 are written. Otherwise the user macro at offset 12 loads or saves a quality
// slot.
int SetPrintMacro(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const MacroOffer offer = AskMacroOffer(instance);
    const std::uint32_t userSwitch = in.U32(28);
    if (userSwitch == 0) {
        const std::uint32_t printMacro = in.U32(4);
        const std::uint32_t balanceMacro = in.U32(8);
        // The value of a list that is not offered is ignored and never refused.
        if (offer.printMacro && !IsValueAccepted(instance, rdmPrintMacro, printMacro)) return -1;
        if (offer.balanceMacro && !IsValueAccepted(instance, rdmBalanceMacro, balanceMacro)) return -1;
        SetItemValue(instance, rdmUseUserMacro, 0);
        if (offer.printMacro) SetItemValue(instance, rdmPrintMacro, printMacro);
        if (offer.balanceMacro) {
            // The media type's transactions run with the first user macro,
            // as the quality page starts them.
            SetItemValue(instance, wdmUIStart, 1);
            SetItemValue(instance, rdmUserPrintMacro, kFirstQualityListMacro);
            RunItemTransacts(instance, rdmMediaType);
            SetItemValue(instance, wdmUIStart, 0);
            SetItemValue(instance, rdmBalanceMacro, balanceMacro);
            // The user macro is read back after the media type's transactions. With balance 32 and
            // a user macro of at least 32, its slot is loaded, e.g. user macro 34 loads slot 2.
            const std::uint32_t userMacro = GetItemValue(instance, rdmUserPrintMacro);
            if (balanceMacro == kFirstQualityListMacro && userMacro >= kFirstQualityListMacro)
                LoadQualityListSlot(instance, QualitySlotOfMacro(userMacro));
        }
        return 1;
    }
    const std::uint32_t userMacro = in.U32(12);
    if (!IsValueAccepted(instance, rdmUserPrintMacro, userMacro)) return -1;
    // 160 saves into slot 128. Every other accepted value must be at least 32, with the main item
    // offered, and loads its own slot.
    if (userMacro == kSavedQualityMacro) {
        SaveQualityListSlot(instance, kSavedQualitySlot);
    } else {
        if (userMacro < kFirstQualityListMacro || !IsMainItemOffered(instance, rdmUserPrintMacro)) return -1;
        LoadQualityListSlot(instance, QualitySlotOfMacro(userMacro));
    }
    SetItemValue(instance, rdmUseUserMacro, userSwitch);
    SetItemValue(instance, rdmUserPrintMacro, userMacro);
    // With only the balance list offered, the balance macro is set to 32, the first quality list
    // value.
    if (!offer.printMacro && offer.balanceMacro) SetItemValue(instance, rdmBalanceMacro, kFirstQualityListMacro);
    return 1;
}

int VerifyPrintMacro(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t userSwitch = in.U32(28);
    if (userSwitch != 0) {
        if (GetItemValue(instance, rdmUserPrintMacro) != in.U32(12)) return -1;
    } else {
        const MacroOffer offer = AskMacroOffer(instance);
        if (offer.printMacro && GetItemValue(instance, rdmPrintMacro) != in.U32(4)) return -1;
        if (offer.balanceMacro) {
            const std::uint32_t balance = GetItemValue(instance, rdmBalanceMacro);
            // A stored balance of 32 passes whatever the input asks for, and it also returns
            // before the user switch is compared.
            if (balance == kFirstQualityListMacro) return 1;
            if (balance != in.U32(8)) return -1;
        }
    }
    // The stored user switch must equal the input's switch at offset 28 on both paths.
    return GetItemValue(instance, rdmUseUserMacro) == userSwitch ? 1 : -1;
}

// ---- 264: toner save ---------------------------------------------------------------------------------

namespace {

// The capability answer under which toner save is allowed only while user macro 160 is active.
inline constexpr std::int32_t kTonerSaveNeedsMacro160 = 2;

}  // namespace

int SetTonerSave(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const std::int32_t offered = AskCapability(instance, VEXLDRV_CAPS_TONER_SAVE_PAGE);
    // An answer of 0 or -1 means the model does not offer toner save, so the write is refused.
    if (offered == 0 || offered == -1) return -1;
    if (offered == kTonerSaveNeedsMacro160 && !IsUserMacro160Active(instance))
        return RefuseWrite(instance, kApiErrorQualityMacro);
    const StatusInput in = CopyStatusInput(id, input);
    if (SwitchOffIfAsked(instance, in, rdmFuncSelectTonerSave)) return 1;
    const std::uint32_t level = in.U32(4);
    // When the values capability answers 1, the level is not written. The request passes only if
    // it names the level already stored.
    if (AskCapability(instance, VEXLDRV_CAPS_TONER_SAVE_VALUES) == 1) {
        // The level follows the quality macro: only the stored one may be asked.
        if (GetItemValue(instance, rdmTonerSave) != level) return -1;
    } else {
        if (!IsValueAccepted(instance, rdmTonerSave, level)) return -1;
        SetItemValue(instance, rdmTonerSave, level);
    }
    // The switch is written from offset 28 after the level is handled, on both paths.
    SetItemValue(instance, rdmFuncSelectTonerSave, in.U32(28));
    return 1;
}

int VerifyTonerSave(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // An input whose switch is 0 always passes, whatever is stored.
    if (in.U32(28) == 0) return 1;
    return GetItemValue(instance, rdmFuncSelectTonerSave) == in.U32(28) &&
                   GetItemValue(instance, rdmTonerSave) == in.U32(4)
               ? 1
               : -1;
}

// ---- 61: load sharing -----------------------------------------------------------------------------------

namespace {

std::uint32_t GetLoadShareAvailability(DriverContext* instance)
{
    // A missing work area or API record gives availability 0, which is passed unchanged to the
    // load-share helpers.
    const ApiRecord* record = instance->workArea ? instance->workArea->apiRecord : nullptr;
    return record ? record->loadShareAvailable : 0;
}

}  // namespace

int SetLoadShare(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    std::uint32_t value = 0;
    // The input code at offset 4 is turned into the stored value, given the availability. A code
    // that is not found refuses the write.
    if (!FindLoadShareValue(instance, GetLoadShareAvailability(instance), in.U32(4), &value)) return -1;
    const std::uint32_t old = GetItemValue(instance, rdmLoadShare);
    SetItemValue(instance, rdmLoadShare, value);
    // A paper combination that would be refused restores the previous load-share value before
    // reporting the combination error.
    if (IsPaperCombinationRefused(instance)) {
        SetItemValue(instance, rdmLoadShare, old);
        return RefuseWrite(instance, kApiErrorCombinationRefused);
    }
    return 1;
}

int VerifyLoadShare(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // The check against the stored value is left to the helper, using the same availability and
    // input code as the set handler.
    return IsLoadShareCodeStored(instance, GetLoadShareAvailability(instance), in.U32(4)) ? 1 : -1;
}

}  // namespace vexl::api
