/*
 * Answers the paper-handling, finishing and watermark capability queries from the driver context's
 * items, allowed values and dialog controls. Several handlers set items temporarily inside a
 * StoreCopy scope (duplex on, an N-up kind) so that lists can be collected under those settings,
 * then deliver the combined list. Watermark handlers walk the stored stamp slots inside a
 * SettingsSnapshot scope, loading each slot before reading its items. Their id list and name list
 * both open with an entry for the interface's own watermark, so ids and names pair up by position.
 */
#include "api/capabilities_finishing.h"

#include "api/capabilities.h"
#include "api/capability_support.h"
#include "api/handler_rows.h"
#include "api/item_helpers.h"
#include "api/load_share.h"
#include "api/option_tests.h"
#include "api/versions.h"
#include "common/core/admin_locks.h"
#include "common/core/devmode_public.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "common/core/modeldb.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/model/capabilities.h"
#include "common/model/compiled_model.h"
#include "common/model/constraints.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vexl::api::caps {

// ---- paper handling and finishing ---------------------------------------------------------------------------

int AnswerLandscape(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // Any nonzero landscape angle counts as landscape being offered.
    return AsAnswer(GetLandscapeAngle(instance) != 0);
}

int AnswerPrintMethods(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    // These two items are set from companion functions 2 and 8 before collection, so the
    // print-method list reflects what is installed. Unlike the handlers below, no StoreCopy
    // surrounds these writes.
    SetItemValue(instance, rdmJBInstalled, IsCompanionFunctionInstalled(2, instance) ? 1 : 0);
    SetItemValue(instance, rdmPLInstalled, IsCompanionFunctionInstalled(8, instance) ? 1 : 0);
    ValueList values;
    return DeliverCollected(out, CollectItemValues(instance, rdmPrnMethod, &values), values);
}

int AnswerScaleOffered(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    ValueList values;
    // A failed collection answers -1; an empty one falls through to 0.
    if (CollectItemValues(instance, rdmScaleType, &values) < 0) return -1;
    // For example, {0, 4} answers 0 and {0, 2} answers 1.
    return AsAnswer(std::any_of(values.begin(), values.end(), [](std::uint32_t v) { return v >= 1 && v <= 3; }));
}

int AnswerScaleRange(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    std::int16_t minimum[2] = {};
    std::int16_t maximum[2] = {};
    // Each of the two arrays holds a pair of 16-bit values; failure to read them answers -1.
    if (!GetScaleRange(instance, minimum, maximum)) return -1;
    // VEXLDRV_CAPS_SCALE_MAX picks the maximum pair; any other id picks the minimum pair.
    const std::int16_t* pair = id == VEXLDRV_CAPS_SCALE_MAX ? maximum : minimum;
    // Each signed half is reinterpreted as 16 bits before packing, so -1 is sent as 0xFFFF.
    return DeliverPackedPair(out, static_cast<std::uint16_t>(pair[0]), static_cast<std::uint16_t>(pair[1]));
}

int AnswerCover(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // Covers need the cover function available and collation selectable.
    return AsAnswer(IsAvailable(instance, rdmFuncSelectCover) && IsCollateSelectable(instance));
}

// The mark tray: more than one input tray other than 7 is allowed.
constexpr std::uint32_t kMarkTray = 7;

int AnswerMark(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    if (!IsAvailable(instance, rdmFuncSelectMark)) return 0;
    ValueList trays;
    // The collection's own result is not checked; only the trays that end up in the list count.
    CollectAllowedValues(instance, dmDefaultSource, &trays);
    // Trays {1, 2, 7} give two trays other than 7 and answer 1; {1, 7} gives one and answers 0.
    return AsAnswer(std::count_if(trays.begin(), trays.end(), [](std::uint32_t v) { return v != kMarkTray; }) > 1);
}

int AnswerMarkPapers(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    if (!Answers(instance, VEXLDRV_CAPS_MARK_PAPER)) return 0;
    ValueList values;
    if (IsAvailable(instance, rdmMarkPaperType)) {
        const int collected = CollectItemValues(instance, rdmMarkPaperType, &values);
        if (collected < 0) return -1;
        // 0 always closes the list, so a successful collection with no entries answers {0}.
        values.push_back(0);
    } else {
        // Without the mark paper-type item the list is fixed at {1, 0}.
        values = {1, 0};
    }
    return DeliverValues(out, values);
}

int AnswerDuplexOffered(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // A locked duplex answers 1 even without a duplex unit.
    return IsDuplexLocked(instance) ? 1 : AsAnswer(HasDuplexUnit(instance) != 0);
}

// Duplex types with off first: 0 unless duplex is offered; the off value 0
// unless duplex is locked on; then capability 103 the types the PJL table
// allows once duplex is on, capability 104 the model's types as they are.
int AnswerDuplexTypes(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    if (!Answers(instance, VEXLDRV_CAPS_DUPLEX)) return 0;
    ValueList values;
    // For example, unlocked with types {1, 2} gives {0, 1, 2}; locked gives {1, 2}.
    if (!IsDuplexLocked(instance)) values.push_back(0);
    ValueList types;
    if (id == VEXLDRV_CAPS_DUPLEX_TYPES) {
        StoreCopy keep(instance);
        // Duplex is set on only within the StoreCopy's scope, which ends with this branch.
        SetItemValue(instance, rdmFuncSelectDuplex, 1);
        CollectAllowedValues(instance, rdmDuplexType, &types);
    } else {
        // Collection results are not checked here, so a failure leaves only the leading 0, if any.
        CollectItemValues(instance, rdmDuplexType, &types);
    }
    values.insert(values.end(), types.begin(), types.end());
    return DeliverValues(out, values);
}

// The N-up kind whose layouts capability 105 adds.
constexpr std::uint32_t kNupPosterKind = 9;

int AnswerNupTypes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    ValueList values;
    if (CollectAllowedValues(instance, rdmNUPType, &values) < 0) return -1;
    // CheckItemValue takes the item, the value and the instance in that order, unlike the other
    // helpers. Results 0, 2 and 3 leave poster layouts out.
    const int check = CheckItemValue(rdmNUPPOSTKind, kNupPosterKind, instance);
    if (check != 0 && check != 2 && check != 3) {
        StoreCopy keep(instance);
        // Poster layouts are collected with kind 9 set inside the StoreCopy scope, and appended
        // after the allowed types without removing repeats.
        SetItemValue(instance, rdmNUPPOSTKind, kNupPosterKind);
        ValueList poster;
        CollectItemValues(instance, rdmNUPType, &poster);
        values.insert(values.end(), poster.begin(), poster.end());
    }
    return DeliverValues(out, values);
}

int AnswerNupTypesByKind(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    ValueList kinds;
    if (CollectItemValues(instance, rdmNUPPOSTKind, &kinds) < 0) return -1;
    ValueList values;
    // 0 leads the list unless the N-up kind is locked.
    if (!IsNupKindLocked(instance)) values.push_back(0);
    // One StoreCopy spans the whole loop, so each kind is set in turn over the previous one.
    StoreCopy keep(instance);
    for (std::uint32_t kind : kinds) {
        SetItemValue(instance, rdmNUPPOSTKind, kind);
        ValueList types;
        CollectItemValues(instance, rdmNUPType, &types);
        // The types of each kind are appended in the kind list's order, repeats included.
        values.insert(values.end(), types.begin(), types.end());
    }
    return DeliverValues(out, values);
}

// Staples and punches: the model's list once the PJL table allows any.
int AnswerFinishingList(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    // VEXLDRV_CAPS_MODEL_STAPLE_TYPES answers staples; any other id answers punches.
    const bool staple = id == VEXLDRV_CAPS_MODEL_STAPLE_TYPES;
    if (!Answers(instance, staple ? VEXLDRV_CAPS_STAPLE_TYPES : VEXLDRV_CAPS_PUNCH_TYPES)) return 0;
    ValueList values;
    const int collected = CollectItemValues(instance, staple ? rdmStapleType : rdmPunchType, &values);
    // A failed or empty collection answers 0.
    return collected > 0 ? DeliverValues(out, values) : 0;
}

int AnswerEmulations(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    // A missing model record skips this test; sub-code 1 sets an API error and answers -1 instead
    // of a list.
    if (instance->modelRecord != nullptr && instance->modelRecord->machineSubCode == 1) {
        SetApiLastError(instance, kApiErrorMachineSubCode);
        return -1;
    }
    ValueList values;
    return DeliverCollected(out, CollectItemValues(instance, rdmEmulation, &values), values);
}

int AnswerJobBinder(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // Companion function 2 is the same one AnswerPrintMethods uses for rdmJBInstalled.
    return AsAnswer(IsCompanionFunctionInstalled(2, instance) != 0);
}

int AnswerHardDisk(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    return AsAnswer(GetItemValue(instance, rdmOutputOptionTypeHDD) != 0);
}

int AnswerFoldTypes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    ValueList values{0};
    // With a folding unit the list is {0, 1, 2, 3}; without one it is {0}.
    if (GetItemValue(instance, rdmOutputOption3TypeFoldingUnit) != 0) values = {0, 1, 2, 3};
    return DeliverValues(out, values);
}

int AnswerFolding(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    if (!IsAvailable(instance, rdmFunc2SelectFolding)) return 0;
    // Folding also needs at least one of the punch, fan or folder units.
    return AsAnswer(GetItemValue(instance, rdmOutputOption3TypeFoldingPunch) != 0 ||
                    GetItemValue(instance, rdmOutputOption3TypeFoldingFan) != 0 ||
                    GetItemValue(instance, rdmOutputOption3TypeFoldingFolder) != 0);
}

int AnswerSeparationCycle(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // Unavailable separation sheets answer 0, while unreadable limits answer -1.
    if (!IsAvailable(instance, rdmExtOutput2SeparationSheet)) return 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    if (!ReadNumericLimits(instance, rdmSeparationSheetCycle, &minimum, &maximum)) return -1;
    // Only the maximum is answered, cut to 16 bits.
    return static_cast<std::uint16_t>(maximum);
}

int AnswerCoverMedia(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    constexpr std::uint16_t kMediaItems[] = {rdmCoverMediaType, rdmBackCoverMediaType, rdmMPInputMediaType,
                                             rdmChapterMediaType, rdmReverseCoverMediaType};
    // Any one of the five media items being available is enough.
    return AsAnswer(std::any_of(std::begin(kMediaItems), std::end(kMediaItems),
                                [instance](std::uint16_t item) { return IsAvailable(instance, item); }));
}

int AnswerChapterMax(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    if (!IsAvailable(instance, rdmFuncSelectChapter)) return 0;
    // Returns the stored chapter maximum only when chapters are available.
    return static_cast<int>(GetItemValue(instance, wdmChapterMax));
}

int AnswerCornerPositions(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    if (!Answers(instance, VEXLDRV_CAPS_EDGE_CORNER)) return 0;
    ValueList values;
    return DeliverCollected(out, CollectItemValues(instance, rdmCornerPosi, &values), values);
}

int AnswerMarginOverlap(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // Margin overlap is only reported when the edge-corner capability answers.
    if (!Answers(instance, VEXLDRV_CAPS_EDGE_CORNER)) return 0;
    return AsAnswer(IsAvailable(instance, rdmFuncSelectMarginOverlap));
}


// ---- watermarks -----------------------------------------------------------------------------------------------

// Watermark kinds: text, bitmap, overlay, and the model's own kind 128.
constexpr std::uint32_t kWatermarkText = 1;
// Image watermarks, named through wdmWmImageName.
constexpr std::uint32_t kWatermarkImage = 2;
// Overlay watermarks, also named through wdmWmImageName.
constexpr std::uint32_t kWatermarkOverlay = 3;
// Kind 128 is named like a text watermark.
constexpr std::uint32_t kWatermarkModelKind = 128;

int AnswerWatermarkKinds(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    if (!IsAvailable(instance, rdmFuncSelectWaterMark)) return 0;
    // Text and image are offered whenever the watermark function is available.
    ValueList kinds{kWatermarkText, kWatermarkImage};
    if (IsNamedControlAllowed(instance, "KSD_IDD_EDIT", "KSD_IDC_EDIT_BUTTON_OVERLAY", kTestUnavailable)) {
        kinds.push_back(kWatermarkOverlay);
    }
    // Kind 128 needs both API version 3 or later and the model option.
    if (GetApiVersionInForce() >= 3 && HasApiOption(instance, kApiOptionWatermarkKind128)) {
        kinds.push_back(kWatermarkModelKind);
    }
    return DeliverValues(out, kinds);
}

int AnswerWatermarkIds(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    if (!Answers(instance, VEXLDRV_CAPS_WATERMARK)) return 0;
    // The working stamp slot always comes first, ahead of any stored stamp.
    ValueList ids{static_cast<std::uint32_t>(kWorkingStampSlot)};
    {
        // Stamp slots are loaded only while the snapshot is alive.
        SettingsSnapshot snapshot(instance);
        const int stamps = StampCount(instance);
        for (int slot = 0; slot < stamps; ++slot) {
            LoadStampSlot(instance, slot);
            // Each stored ID is answered one higher; stamps with IDs 0 and 4 give {working slot,
            // 1, 5}.
            ids.push_back(GetItemValue(instance, rdmWmID) + 1);
        }
    }
    return DeliverValues(out, ids);
}

int AnswerWatermarkNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    if (!Answers(instance, VEXLDRV_CAPS_WATERMARK)) return 0;
    NameList names(kNameSlot);
    // This empty slot pairs with the working-slot id that AnswerWatermarkIds puts first.
    names.AddSlot();  // the interface's own watermark has no name
    {
        SettingsSnapshot snapshot(instance);
        const int stamps = StampCount(instance);
        for (int slot = 0; slot < stamps; ++slot) {
            LoadStampSlot(instance, slot);
            // The slot is added before the kind is tested, so a stamp of any other kind keeps an
            // empty name and the positions still match the ids.
            char* name = names.AddSlot();
            const std::uint32_t kind = GetItemValue(instance, rdmWmKind);
            if (kind == kWatermarkText || kind == kWatermarkModelKind) {
                CopyItemName(instance, wdmWmCharName, name, names.slotBytes);
            } else if (kind == kWatermarkImage || kind == kWatermarkOverlay) {
                CopyItemName(instance, wdmWmImageName, name, names.slotBytes);
            }
        }
    }
    return DeliverNames(out, names);
}

// Two-plane printing of text (1) and image (2) stamps.
int AnswerTwoPlaneStamps(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    // Both tests are required, so a control that is restricted but not unavailable still leaves
    // its kind out.
    constexpr std::uint32_t kStrict = kTestUnavailable | kTestRestricted;
    ValueList kinds;
    if (IsNamedControlAllowed(instance, "KSD_IDD_DIALOG_STAMP_CHAR", "KSD_IDC_STAMP_CHAR_CHOICE_2PLANEPRINT",
                              kStrict)) {
        kinds.push_back(kWatermarkText);
    }
    if (IsNamedControlAllowed(instance, "KSD_IDD_DIALOG_STAMP_IMAGE", "KSD_IDC_STAMP_IMAGE_CHOICE_2PLANEPRINT",
                              kStrict)) {
        kinds.push_back(kWatermarkImage);
    }
    return DeliverValues(out, kinds);
}

}  // namespace vexl::api::caps
