// The set and verify handlers of the statuses in their common shapes, the
// services every handler shares, and the table that binds each writable
// status to its handlers.
//
// Shapes: a single value written to its item (with the DEVMODE field bit of
// the public fields), the same gated by a capability, the job actions that
// are stored at once under one shared value name, the colour adjustments
// written to the object variant the adjustment mode selects, and the margin
// group that turns the margin switch on.
#include "api/status_writes.h"

#include "api/capabilities.h"
#include "api/descriptors.h"
#include "api/item_helpers.h"
#include "api/option_tests.h"
#include "api/status_layouts.h"
#include "api/status_writes_complex.h"
#include "api/versions.h"
#include "common/core/devmode_public.h"
#include "common/core/devmode_services.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "common/core/store.h"
#include "common/core/unit_conversions.h"
#include "common/model/compiled_model.h"
#include "common/model/ui_lookup.h"
#include "common/storage/persistence.h"
#include "common/storage/directories.h"
#include "common/storage/printer_extras.h"
#include "vexlapi/vexldrv.h"

#include <algorithm>
#include <cstring>

namespace vexl::api {

// ---- the handler's copy of the caller's structure ----------------------------------------

StatusInput::StatusInput(const void* input, std::size_t size)
{
    // The copy stops at the fixed buffer's size, so a larger structure is cut short; with a null
    // input nothing is copied.
    if (input != nullptr) std::memcpy(bytes_.data(), input, std::min(size, bytes_.size()));
}

std::uint32_t StatusInput::U32(std::size_t offset) const
{
    // An offset whose four bytes do not fit in the buffer reads as 0 instead of reading past the
    // array; for example U32(28) needs bytes 28 to 31 inside the buffer.
    return offset + 4 <= bytes_.size() ? GetStatusU32(bytes_.data(), offset) : 0;
}

std::uint16_t StatusInput::U16(std::size_t offset) const
{
    // Same rule for two bytes: any read that would cross the buffer's end yields 0.
    return offset + 2 <= bytes_.size() ? GetStatusU16(bytes_.data(), offset) : 0;
}

void StatusInput::SetU32(std::size_t offset, std::uint32_t value)
{
    // A write whose four bytes do not fit is dropped silently.
    if (offset + 4 <= bytes_.size()) PutStatusU32(bytes_.data(), offset, value);
}

StatusText StatusInput::Text(std::size_t offset, std::size_t size) const
{
    // An offset at or past the end gives the default-built result, the same as the other failure
    // path.
    if (offset >= bytes_.size()) return {};
    // The length is clamped to what remains after the offset, so a field declared longer than the
    // copy cannot run past the buffer.
    const std::optional<std::string_view> text =
        GetStatusText(bytes_.data(), offset, std::min(size, bytes_.size() - offset));
    if (!text) return {};
    // A text that was found comes back with its flag set to true, which tells an empty text apart
    // from a missing one.
    return {std::string(*text), true};
}

std::uint32_t GetWrittenVersion(std::uint32_t id, const void* input)
{
    // A status without a layout counts as having only version 1.
    const StatusLayout* layout = FindStatusLayout(id);
    const std::uint32_t latest = layout ? layout->latest() : 1;
    // The version is the structure's first 32-bit word; a null input gives 0.
    const std::uint32_t version = input != nullptr ? GetStatusU32(input, 0) : 0;
    // A version above the newest known is cut down to it; for example, if the caller names 5 and
    // the layout's latest is 3, the result is 3.
    return version > latest ? latest : version;
}

StatusInput CopyStatusInput(std::uint32_t id, const void* input)
{
    // The caller's structure is as large as the version it names only when
    // the API version in force knows that version: an application of an
    // older API names a newer version in a structure of its own size. The
    // copy reaches no further than the newest version the API allows.
    std::uint32_t version = GetWrittenVersion(id, input);
    // Version 0 is sized as version 1, so a structure without a version still gets the first
    // layout's size.
    if (version == 0) version = 1;
    while (version > 1 && !PassesMinimumApi(id, version)) --version;
    // The chosen version's size then goes to the constructor, which caps it again at the buffer's
    // size.
    return StatusInput(input, GetStatusStructureSize(id, version));
}

BOOL PassesMinimumApi(std::uint32_t id, std::uint32_t version)
{
    // Version 0 names no structure version; it has no minimum.
    if (version == 0) return TRUE;
    // Anything other than 0 is checked against the API version currently in force.
    return IsStatusVersionAllowed(id, version, static_cast<std::uint32_t>(GetApiVersionInForce()));
}

int RefuseWrite(DriverContext* instance, std::int32_t code)
{
    // The code is recorded as the instance's last error before returning -1, the failure result
    // the handlers use.
    SetApiLastError(instance, code);
    return -1;
}

// ---- value tests ---------------------------------------------------------------------------

BOOL IsValueAccepted(DriverContext* instance, std::uint16_t item, std::uint32_t value)
{
    // Only a check result of 1 counts as accepted; every other code refuses.
    return CheckItemValue(item, value, instance) == 1;
}

BOOL IsValueStrictlyAccepted(DriverContext* instance, std::uint16_t item, std::uint32_t value)
{
    // This goes through GetValueCheckCode rather than CheckItemValue, so an item without a
    // descriptor is refused here.
    return GetValueCheckCode(instance, item, value) == 1;
}

int GetValueCheckCode(DriverContext* instance, std::uint16_t item, std::uint32_t value)
{
    SettingItemDescriptor* descriptor = FindItem(instance, item);
    // An item without a descriptor gives 2, which is not 1, so the strict test refuses it.
    return descriptor != nullptr ? CheckItemValueCode(descriptor, item, value, instance) : 2;
}

std::uint32_t TenthMmAsDots(std::uint32_t value)
{
    // Tenths of a millimetre become dots at 1200 dpi; one inch is 254 tenths, so 100 (10 mm) comes
    // to about 472 dots, with UnitsToDots deciding the rounding.
    return UnitsToDots(kUnitTenthMm, value, 1200);
}

std::uint32_t DotsAsTenthMm(std::uint32_t dots)
{
    // This is the reverse conversion; VerifyCreepMargins compares in tenths of a millimetre after
    // it, so a written value verifies only if it survives the round trip through dots.
    return DotsToUnits(kUnitTenthMm, dots, 1200);
}

// ---- capabilities ----------------------------------------------------------------------------

std::int32_t AskCapability(DriverContext* instance, std::uint32_t capabilityId)
{
    // The capability handler is run with no output buffer, so only its return value counts as the
    // answer.
    return RunCapabilityHandler(instance, capabilityId, nullptr);
}

BOOL CapabilityAnswers(DriverContext* instance, std::uint32_t capabilityId)
{
    const std::int32_t answer = AskCapability(instance, capabilityId);
    // Both -1 and 0 mean the capability is not offered; any other answer opens it.
    return answer != -1 && answer != 0;
}

BOOL CapabilityListHolds(DriverContext* instance, std::uint32_t capabilityId, std::uint32_t value)
{
    // Checks that the value is one of the entries the capability lists, not just that the
    // capability answers.
    return IsValueInCapabilityList(instance, capabilityId, value);
}

// ---- text items ------------------------------------------------------------------------------

std::string GetTextItem(DriverContext* instance, std::uint16_t item)
{
    const SettingItemDescriptor* descriptor = FindItem(instance, item);
    const std::uint8_t* address = GetItemAddress(instance, descriptor);
    // A missing address, for example for an item the instance does not hold, gives an empty
    // string.
    if (address == nullptr) return {};
    const char* text = reinterpret_cast<const char*>(address);
    // The length stops at the first NUL but never goes past the item's length, so an item filled
    // to its end without a terminator still reads safely.
    return std::string(text, strnlen(text, ItemLength(*descriptor)));
}

BOOL SetTextItem(DriverContext* instance, std::uint16_t item, const std::string& text)
{
    SettingItemDescriptor* descriptor = FindItem(instance, item);
    // The text must leave room for its terminator; an item of length 32 takes at most 31
    // characters. An unknown item is refused.
    if (descriptor == nullptr || text.size() >= ItemLength(*descriptor)) return FALSE;
    // It writes size + 1 bytes so that the terminating NUL is stored too.
    WriteItemBytes(instance, descriptor, text.c_str(), text.size() + 1);
    return TRUE;
}

// ---- transactions and switches ------------------------------------------------------------------

void RunItemTransacts(DriverContext* instance, std::uint16_t item)
{
    const CompiledModel* compiled = instance ? instance->compiledModel : nullptr;
    // Without a compiled model there are no UI entries, so nothing runs.
    if (compiled == nullptr) return;
    // The UI entries form a chain that starts at the first entry and ends at offset 0; every entry
    // bound to the item runs its transacts, not only the first.
    for (BlockOffset at = model::GetFirstUiEntry(compiled); at != 0;) {
        const model::UiEntryRecord entry = model::ReadUiEntry(compiled, at);
        if (entry.itemId == item) services::RunUiTransacts(at, instance);
        at = entry.next;
    }
}

BOOL SwitchOffIfAsked(DriverContext* instance, const StatusInput& in, std::uint16_t switchItem)
{
    // A zero at offset 28 asks for the switch to be off: the switch item is set to 0 and TRUE
    // tells the caller the work is done. A non-zero value changes nothing and returns FALSE.
    if (in.U32(28) != 0) return FALSE;
    SetItemValue(instance, switchItem, 0);
    return TRUE;
}

namespace {

DEVMODEW* StoreDevmode(DriverContext* instance)
{
    // The front of the store's bytes is read as the DEVMODEW, so its dmFields can be updated in
    // place.
    return reinterpret_cast<DEVMODEW*>(GetStoreBytes(instance));
}

// ---- single values: shapes A, D and E ----------------------------------------------------------

enum class ColourMatching : std::uint8_t { kAny, kOn, kOff };

// One row per status written as a single 32-bit value taken from offset 4; the flags choose the
// gate and the storage that follow the write.
struct SingleValueRow {
    std::uint32_t status;
    std::uint16_t item;
    std::uint32_t devmodeField;  // dmFields bit a public field gains
    std::uint32_t capability;    // D: written only while it answers
    ColourMatching matching;     // D: rdmColorMatching must be so
    bool jobAction;              // E: stored at once as "rdmAction"
    // 0 means no companion function is needed; in the table only the merge action needs one.
    int companionFunction;       // the action needs the companion function installed
    bool storeAtOnce;            // stored at once under its own name
};

// The lookup takes the first row with a matching status. Four rows carry a public DEVMODE field
// bit, eight are job actions, and only the preview is stored at once under its own name.
constexpr SingleValueRow kSingleValueRows[] = {
    {VEXLDRV_STATUS_PAPER_SOURCE, dmDefaultSource, DM_DEFAULTSOURCE, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_MEDIA_TYPE, rdmMediaType, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_OUTPUT_TRAY, rdmOutputTrayID, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_COLOR, dmColor, DM_COLOR, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_ORIENTATION, dmOrientation, DM_ORIENTATION, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_COPIES, dmCopies, DM_COPIES, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_OUTPUT_DIRECTION, rdmExtOutputDirection, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_OUTPUT_ORDER, rdmExtOutputOrderly, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_WHITE_PAPER, rdmExtOutputWhitePaper, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_EMULATION, rdmEmulation, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_PRINT_AREA, rdmExtPrintArea, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_ACTION_MERGE, rdmActionMarge, 0, 0, ColourMatching::kAny, true, 2, false},
    {VEXLDRV_STATUS_ACTION_PROOF, rdmActionProof, 0, 0, ColourMatching::kAny, true, 0, false},
    {VEXLDRV_STATUS_ACTION_SECURITY, rdmActionSecurity, 0, 0, ColourMatching::kAny, true, 0, false},
    {VEXLDRV_STATUS_ACTION_STORED, rdmActionStored, 0, 0, ColourMatching::kAny, true, 0, false},
    {VEXLDRV_STATUS_ACTION_OVERLAY, rdmActionOverlay, 0, 0, ColourMatching::kAny, true, 0, false},
    {VEXLDRV_STATUS_ADJUST_MODE, rdmAdjustMode, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_A4_FIT, rdmExtOutput2A4Fit, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_EMF_SPOOL, rdmExtOutputEMFSpool, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_IMAGE_PRINT, rdmImagePrint, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_JOB_COMPLETE_NOTICE, rdmFunc2SelectJobComplete, 0, VEXLDRV_CAPS_JOB_COMPLETE_NOTICE,
     ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_JOB_ERROR_NOTICE, rdmFunc2SelectJobErr, 0, VEXLDRV_CAPS_JOB_ERROR_NOTICE, ColourMatching::kAny,
     false, 0, false},
    {VEXLDRV_STATUS_PREVIEW, rdmPreviewPrint, 0, VEXLDRV_CAPS_PREVIEW, ColourMatching::kAny, false, 0, true},
    {VEXLDRV_STATUS_PAPER_FACE, rdmExtOutput2PaperFace, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_NEAR_STANDARD, rdmExtOutput2NearStandard, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_ACTION_PAUSE, rdmActionPause, 0, 0, ColourMatching::kAny, true, 0, false},
    {VEXLDRV_STATUS_ACTION_SAVE, rdmActionSave, 0, 0, ColourMatching::kAny, true, 0, false},
    {VEXLDRV_STATUS_ACTION_PRINT_AND_SAVE, rdmActionPrintAndSave, 0, 0, ColourMatching::kAny, true, 0, false},
    {VEXLDRV_STATUS_ADJUST_OBJECT, rdmAdjustObject, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_ECO_COLOR, rdmQualityFuncEcoColor, 0, 0, ColourMatching::kAny, false, 0, false},
    {VEXLDRV_STATUS_COLOR_MATCHING, rdmColorMatching, 0, VEXLDRV_CAPS_COLOR_MATCHING, ColourMatching::kAny, false, 0,
     false},
    {VEXLDRV_STATUS_ICM_TYPE, rdmICMType, 0, VEXLDRV_CAPS_ICM_TYPES, ColourMatching::kOn, false, 0, false},
    {VEXLDRV_STATUS_PRINTER_SIDE, rdmExtOutputprinterSide, 0, VEXLDRV_CAPS_PRINTER_SIDE, ColourMatching::kAny, false, 0,
     false},
};

const SingleValueRow* FindSingleValueRow(std::uint32_t status)
{
    // A linear scan; a status without a row gives null, which the handlers turn into -1.
    for (const SingleValueRow& row : kSingleValueRows)
        if (row.status == status) return &row;
    return nullptr;
}

BOOL IsColourMatchingAsNeeded(DriverContext* instance, ColourMatching matching)
{
    // kAny passes without reading the colour matching item.
    if (matching == ColourMatching::kAny) return TRUE;
    const bool on = GetItemValue(instance, rdmColorMatching) != 0;
    // Any non-zero rdmColorMatching counts as on; for example the ICM type needs it on, while the
    // colour matching mode needs it at 0.
    return on == (matching == ColourMatching::kOn);
}

BOOL IsGateOpen(DriverContext* instance, std::uint32_t capability, ColourMatching matching)
{
    // Capability 0 means the row is not gated by a capability; otherwise the capability must
    // answer before the colour matching condition is checked.
    if (capability != 0 && !CapabilityAnswers(instance, capability)) return FALSE;
    return IsColourMatchingAsNeeded(instance, matching);
}

// Every check (row, gate, companion function, value) comes before the first write, so a refused
// status leaves the items unchanged. Refusals return -1 without recording a last error.
int SetSingleValue(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const SingleValueRow* row = FindSingleValueRow(id);
    if (row == nullptr) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t value = in.U32(4);
    if (!IsGateOpen(instance, row->capability, row->matching)) return -1;
    if (row->companionFunction != 0 && !IsCompanionFunctionInstalled(row->companionFunction, instance)) return -1;
    if (!IsValueAccepted(instance, row->item, value)) return -1;
    SetItemValue(instance, row->item, value);
    if (row->devmodeField != 0) {
        DEVMODEW* devmode = StoreDevmode(instance);
        // The field bit is ORed into dmFields so the public field counts as set, and the bits
        // already there are kept.
        SetDevmodeFields(devmode, GetDevmodeFields(devmode) | row->devmodeField);
    }
    // A job action is stored to the settings file right away rather than with the other items.
    if (row->jobAction) StoreActionItem(instance, FindItem(instance, row->item), GetSettingsIniPath(instance));
    if (row->storeAtOnce)
        StoreItem(instance->printer, instance, FindItem(instance, row->item), GetSettingsIniPath(instance));
    return 1;
}

int VerifySingleValue(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const SingleValueRow* row = FindSingleValueRow(id);
    if (row == nullptr) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    // Verify applies no gate; it passes whenever the item already equals the value at offset 4,
    // even if the gate would refuse a set.
    return GetItemValue(instance, row->item) == in.U32(4) ? 1 : -1;
}

// Status 73: the page separation, offered only by the model's option bit.
int SetPageSeparation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // Without the model's page separation option the status cannot be written at all.
    if (!HasApiOption(instance, kApiOptionPageSeparation)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t value = in.U32(4);
    // Only 0 and 1 are taken; no item value check runs here.
    if (value > 1) return -1;
    SetItemValue(instance, rdmFunc2SelectPageSeparation, value);
    return 1;
}

int VerifyPageSeparation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // Verify passes whenever the item already equals the value at offset 4; the option bit is not
    // checked here.
    return GetItemValue(instance, rdmFunc2SelectPageSeparation) == in.U32(4) ? 1 : -1;
}

// ---- colour adjustments: shape C ----------------------------------------------------------------

enum class ColourRule : std::uint8_t { kNone, kColourMode, kProfileCount };

// One row per colour adjustment status; each value is 16 bits wide and is written to the object
// variant that GetAdjustTargetItem picks.
struct ColourAdjustRow {
    std::uint32_t status;
    // Up to three items, read at offsets 8, 10 and 12; the colour balance uses all three, one for
    // each of R, G and B.
    std::uint16_t items[3];  // the base items at +8, +10, +12; 0 ends
    std::uint32_t capability;
    ColourMatching matching;
    ColourRule rule;
};

constexpr ColourAdjustRow kColourAdjustRows[] = {
    {VEXLDRV_STATUS_COLOR_MODE, {rdmColorMode, 0, 0}, 0, ColourMatching::kAny, ColourRule::kColourMode},
    {VEXLDRV_STATUS_BRIGHTNESS, {rdmBrightness, 0, 0}, 0, ColourMatching::kAny, ColourRule::kNone},
    {VEXLDRV_STATUS_CONTRAST, {rdmContrast, 0, 0}, 0, ColourMatching::kAny, ColourRule::kNone},
    {VEXLDRV_STATUS_SATURATION, {rdmSaturation, 0, 0}, 0, ColourMatching::kAny, ColourRule::kNone},
    {VEXLDRV_STATUS_COLOR_BALANCE,
     {rdmColorBalanceR, rdmColorBalanceG, rdmColorBalanceB},
     0,
     ColourMatching::kAny,
     ColourRule::kNone},
    {VEXLDRV_STATUS_COLOR_REVISION, {rdmQualityFuncColorRevision, 0, 0}, 0, ColourMatching::kAny, ColourRule::kNone},
    {VEXLDRV_STATUS_ICM_INTENT, {rdmICMIntent, 0, 0}, VEXLDRV_CAPS_ICM_INTENTS, ColourMatching::kOn, ColourRule::kNone},
    {VEXLDRV_STATUS_COLOR_MATCHING_MODE,
     {rdmColorMatchingMode, 0, 0},
     VEXLDRV_CAPS_COLOR_MATCHING_MODES,
     ColourMatching::kOff,
     ColourRule::kProfileCount},
};

// 255 is the colour mode value that selects the mode per object; PassesColourRule gives it extra
// checks.
inline constexpr std::uint32_t kColourModeByObject = 255;
// The colour matching mode accepts any value below 200 + the profile count; with 3 profiles,
// values up to 202 pass.
inline constexpr std::uint32_t kFirstProfileValue = 200;

const ColourAdjustRow* FindColourAdjustRow(std::uint32_t status)
{
    // A linear scan, as with the single values; null leads to -1.
    for (const ColourAdjustRow& row : kColourAdjustRows)
        if (row.status == status) return &row;
    return nullptr;
}

BOOL PassesColourRule(DriverContext* instance, ColourRule rule, std::uint32_t value)
{
    switch (rule) {
    case ColourRule::kColourMode:
        // The colour mode chosen per object is offered by the colour modes capability, and
        // only for all objects at once or the image object.
        if (value != kColourModeByObject) return TRUE;
        // The per-object value must appear in the colour modes capability's list.
        if (!CapabilityListHolds(instance, VEXLDRV_CAPS_COLOR_MODES, value)) return FALSE;
        // It is refused only when the adjust mode is 1 and the adjust object is not 2; adjust mode
        // 1 with object 2 passes, and so does any other adjust mode.
        return !(GetItemValue(instance, rdmAdjustMode) == 1 && GetItemValue(instance, rdmAdjustObject) != 2);
    case ColourRule::kProfileCount:
        // The sum is 32-bit, and any value below it passes, those under 200 included.
        return value < kFirstProfileValue + static_cast<std::uint32_t>(CountColorProfiles(instance));
    case ColourRule::kNone:
        break;
    }
    return TRUE;
}

int SetColourAdjust(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const ColourAdjustRow* row = FindColourAdjustRow(id);
    if (row == nullptr) return -1;
    // The gate is checked before the input is even copied.
    if (!IsGateOpen(instance, row->capability, row->matching)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    // Every value is checked in a first pass, so a bad third value does not leave the first one
    // already written.
    for (std::size_t i = 0; i < 3 && row->items[i] != 0; ++i) {
        // The 16-bit value is widened before the checks, which take 32 bits.
        const std::uint32_t value = in.U16(8 + 2 * i);
        if (!IsValueAccepted(instance, row->items[i], value)) return -1;
        if (!PassesColourRule(instance, row->rule, value)) return -1;
    }
    for (std::size_t i = 0; i < 3 && row->items[i] != 0; ++i)
        SetItemValue(instance, GetAdjustTargetItem(instance, row->items[i]), in.U16(8 + 2 * i));
    return 1;
}

int VerifyColourAdjust(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const ColourAdjustRow* row = FindColourAdjustRow(id);
    if (row == nullptr) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    for (std::size_t i = 0; i < 3 && row->items[i] != 0; ++i) {
        // Verify reads the same target, so its result depends on the adjust mode at the time of
        // the call, not at the time of the set.
        const std::uint16_t target = GetAdjustTargetItem(instance, row->items[i]);
        if (GetItemValue(instance, target) != in.U16(8 + 2 * i)) return -1;
    }
    return 1;
}

// ---- the margin group: shape F ----------------------------------------------------------------

// The margin statuses need the margin switch's entry, and not restricted.
BOOL IsMarginSwitchFree(DriverContext* instance)
{
    // A margin switch without a UI entry, or whose entry is restricted, closes the whole margin
    // group. Only the set handlers check this; the verify handlers do not.
    const BlockOffset entry = FindItemUiEntry(rdmFuncSelectMargin, instance);
    return entry != 0 && services::IsUiOptionRestricted(entry, 0, instance) == 0;
}

// 68: the edge-and-corner function with its corner.
int SetEdgeCorner(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    if (!IsMarginSwitchFree(instance)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    // A function value of 0 turns the function off without testing or touching the corner, and
    // without turning the margin switch on.
    if (in.U32(28) == 0) {
        SetItemValue(instance, rdmFunc2SelectEdgeCorner, 0);
        return 1;
    }
    // The corner is checked before any write; then the margin switch, the function and the corner
    // are set in that order.
    if (!IsValueAccepted(instance, rdmCornerPosi, in.U32(4))) return -1;
    SetItemValue(instance, rdmFuncSelectMargin, 1);
    SetItemValue(instance, rdmFunc2SelectEdgeCorner, in.U32(28));
    SetItemValue(instance, rdmCornerPosi, in.U32(4));
    return 1;
}

int VerifyEdgeCorner(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // A request to turn the function off always verifies, without reading the items.
    if (in.U32(28) == 0) return 1;
    // If the function is off, an "on" request fails verification whatever corner is stored.
    if (GetItemValue(instance, rdmFunc2SelectEdgeCorner) == 0) return -1;
    return GetItemValue(instance, rdmCornerPosi) == in.U32(4) ? 1 : -1;
}

// 69 and 70: switches of the margin group; 70 takes the first-page crop marks
// along while the crop marks are on.
struct MarginValueRow {
    std::uint32_t status;
    std::uint16_t item;        // from +4
    std::uint16_t secondItem;  // from +8 while +4 is 1; 0 when none
};

constexpr MarginValueRow kMarginValueRows[] = {
    {VEXLDRV_STATUS_MARGIN_OVERLAP, rdmFuncSelectMarginOverlap, 0},
    {VEXLDRV_STATUS_CROP_MARKS, rdmFuncSelectCrops, rdmFuncSelectCropsFirst},
};

const MarginValueRow* FindMarginValueRow(std::uint32_t status)
{
    for (const MarginValueRow& row : kMarginValueRows)
        if (row.status == status) return &row;
    return nullptr;
}

int SetMarginValue(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const MarginValueRow* row = FindMarginValueRow(id);
    if (row == nullptr || !IsMarginSwitchFree(instance)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    // The second item is used only when the row has one and the value at +4 is 1; for crop marks
    // with +4 = 1 the first-page value at +8 is written, and with +4 = 0 it is left as it was.
    const bool second = row->secondItem != 0 && in.U32(4) == 1;
    // Both values are checked before either is written.
    if (!IsValueAccepted(instance, row->item, in.U32(4))) return -1;
    if (second && !IsValueAccepted(instance, row->secondItem, in.U32(8))) return -1;
    SetItemValue(instance, row->item, in.U32(4));
    if (second) SetItemValue(instance, row->secondItem, in.U32(8));
    // The margin switch is turned on even when the value written is 0.
    SetItemValue(instance, rdmFuncSelectMargin, 1);
    return 1;
}

int VerifyMarginValue(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const MarginValueRow* row = FindMarginValueRow(id);
    if (row == nullptr) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    if (GetItemValue(instance, row->item) != in.U32(4)) return -1;
    // Mirrors the set: the second item is compared only under the same condition.
    if (row->secondItem != 0 && in.U32(4) == 1 && GetItemValue(instance, row->secondItem) != in.U32(8)) return -1;
    return 1;
}

// 71: the creep margins, in 0.1 mm, kept in dots.
int SetCreepMargins(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    if (!IsMarginSwitchFree(instance)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    // Both values are converted to dots before the check, because the items hold dots.
    const std::uint32_t inside = TenthMmAsDots(in.U32(4));
    const std::uint32_t outside = TenthMmAsDots(in.U32(8));
    if (!IsValueAccepted(instance, rdmCreepMarginInside, inside)) return -1;
    if (!IsValueAccepted(instance, rdmCreepMarginOutside, outside)) return -1;
    SetItemValue(instance, rdmCreepMarginInside, inside);
    SetItemValue(instance, rdmCreepMarginOutside, outside);
    // As with the other margin statuses, a successful write turns the margin switch on.
    SetItemValue(instance, rdmFuncSelectMargin, 1);
    return 1;
}

int VerifyCreepMargins(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // Both margins are converted back to tenths of a millimetre and compared with the caller's
    // values; both must match.
    return DotsAsTenthMm(GetItemValue(instance, rdmCreepMarginInside)) == in.U32(4) &&
                   DotsAsTenthMm(GetItemValue(instance, rdmCreepMarginOutside)) == in.U32(8)
               ? 1
               : -1;
}

// ---- the table -----------------------------------------------------------------------------

constexpr StatusWriteRow kStatusWriteRows[] = {
    {VEXLDRV_STATUS_PRESET_FILE, SetPresetFile, VerifyAlwaysPasses},
    {VEXLDRV_STATUS_PAPER_SOURCE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_MEDIA_TYPE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_OUTPUT_TRAY, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_COLOR, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_ORIENTATION, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_PAPER_SIZE, SetPaperSize, VerifyPaperSize},
    {VEXLDRV_STATUS_OUTPUT_PAPER_SIZE, SetOutputPaper, VerifyOutputPaper},
    {VEXLDRV_STATUS_COPIES, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_JOB_INFORMATION, SetJobInformation, VerifyJobInformation},
    {VEXLDRV_STATUS_SCALE, SetScaling, VerifyScaling},
    {VEXLDRV_STATUS_COVER, SetCoverSheet, VerifyCoverSheet},
    {VEXLDRV_STATUS_MARK_PAPER, SetMarkSheet, VerifyMarkSheet},
    {VEXLDRV_STATUS_NUP, SetNup, VerifyNup},
    {VEXLDRV_STATUS_DUPLEX, SetDuplex, VerifyDuplex},
    {VEXLDRV_STATUS_WATERMARK, SetWatermark, VerifyAlwaysPasses},
    {VEXLDRV_STATUS_WATERMARK_SELECT, SetWatermarkSelection, VerifyAlwaysPasses},
    {VEXLDRV_STATUS_MARGIN, SetImageShift, VerifyImageShift},
    {VEXLDRV_STATUS_SORT, SetSorting, VerifySorting},
    {VEXLDRV_STATUS_STAPLE, SetFinishing, VerifyFinishing},
    {VEXLDRV_STATUS_PUNCH, SetFinishing, VerifyFinishing},
    {VEXLDRV_STATUS_OUTPUT_DIRECTION, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_OUTPUT_ORDER, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_WHITE_PAPER, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_EMULATION, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_USER_ID, SetUserId, VerifyAlwaysPasses},
    {VEXLDRV_STATUS_PRINT_AREA, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_PAPER_ROTATION, SetPaperRotation, VerifyPaperRotation},
    {VEXLDRV_STATUS_ACTION_MERGE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_ACTION_PROOF, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_ACTION_SECURITY, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_ACTION_STORED, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_ACTION_OVERLAY, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_RESOLUTION, SetResolution, VerifyAlwaysPasses},
    {VEXLDRV_STATUS_CMYK_PLANES, SetPlanes, VerifyPlanes},
    {VEXLDRV_STATUS_ADJUST_MODE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_COLOR_MODE, SetColourAdjust, VerifyColourAdjust},
    {VEXLDRV_STATUS_BRIGHTNESS, SetColourAdjust, VerifyColourAdjust},
    {VEXLDRV_STATUS_CONTRAST, SetColourAdjust, VerifyColourAdjust},
    {VEXLDRV_STATUS_SATURATION, SetColourAdjust, VerifyColourAdjust},
    {VEXLDRV_STATUS_COLOR_BALANCE, SetColourAdjust, VerifyColourAdjust},
    {VEXLDRV_STATUS_A4_FIT, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_COLOR_REVISION, SetColourAdjust, VerifyColourAdjust},
    {VEXLDRV_STATUS_HEADER_FOOTER, SetHeaderFooter, VerifyHeaderFooter},
    {VEXLDRV_STATUS_EMF_SPOOL, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_IMAGE_PRINT, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_SELECTORS, SetDriverInformation, VerifyDriverInformation},
    {VEXLDRV_STATUS_FOLD, SetFinishing, VerifyFinishing},
    {VEXLDRV_STATUS_JOB_COMPLETE_NOTICE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_JOB_ERROR_NOTICE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_COPY_PROTECT, SetCopyProtect, VerifyCopyProtect},
    {VEXLDRV_STATUS_PRESET_NUMBER, SetPresetNumber, VerifyPresetNumber},
    {VEXLDRV_STATUS_PREVIEW, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_MANUAL_TRAY_ORIENTATION, SetManualTrayOrientation, VerifyManualTrayOrientation},
    {VEXLDRV_STATUS_AUTHENTICATION, SetAuthenticationUser, VerifyAlwaysPasses},
    {VEXLDRV_STATUS_NETWORK_KEY, SetAuthenticationLevel, VerifyAuthenticationLevel},
    {VEXLDRV_STATUS_LOAD_SHARE, SetLoadShare, VerifyLoadShare},
    {VEXLDRV_STATUS_INDEX_ROTATION, SetIndexRotation, VerifyIndexRotation},
    {VEXLDRV_STATUS_BACK_COVER, SetBackCover, VerifyBackCover},
    {VEXLDRV_STATUS_REVERSE_COVER, SetReverseCover, VerifyReverseCover},
    {VEXLDRV_STATUS_COVER_MEDIA_TYPES, SetCoverMedia, VerifyAlwaysPasses},
    {VEXLDRV_STATUS_CHAPTERS, SetChapters, VerifyChapters},
    {VEXLDRV_STATUS_EDGE_CORNER, SetEdgeCorner, VerifyEdgeCorner},
    {VEXLDRV_STATUS_MARGIN_OVERLAP, SetMarginValue, VerifyMarginValue},
    {VEXLDRV_STATUS_CROP_MARKS, SetMarginValue, VerifyMarginValue},
    {VEXLDRV_STATUS_CREEP_MARGIN, SetCreepMargins, VerifyCreepMargins},
    {VEXLDRV_STATUS_PAPER_FACE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_PAGE_SEPARATION, SetPageSeparation, VerifyPageSeparation},
    {VEXLDRV_STATUS_NEAR_STANDARD, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_ACTION_PAUSE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_ACTION_SAVE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_ACTION_PRINT_AND_SAVE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_FOLDING, SetFolding, VerifyFolding},
    {VEXLDRV_STATUS_ADJUST_OBJECT, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_QUALITY_MACROS, SetPrintMacro, VerifyPrintMacro},
    {VEXLDRV_STATUS_ECO_COLOR, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_TONER_SAVE, SetTonerSave, VerifyTonerSave},
    {VEXLDRV_STATUS_COLOR_MATCHING, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_ICM_TYPE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_ICM_INTENT, SetColourAdjust, VerifyColourAdjust},
    {VEXLDRV_STATUS_PRINTER_SIDE, SetSingleValue, VerifySingleValue},
    {VEXLDRV_STATUS_COLOR_MATCHING_MODE, SetColourAdjust, VerifyColourAdjust},
};

}  // namespace

// Gives the whole table as a span. Each row binds a status to its set and verify handlers, and the
// shared handlers find their own row again by the status id. Statuses bound to VerifyAlwaysPasses
// always pass verification.
std::span<const StatusWriteRow> StatusWriteRows()
{
    return kStatusWriteRows;
}

}  // namespace vexl::api
