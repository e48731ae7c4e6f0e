// The checks of item values against the model and its UI, and the
// validators of the public fields.
#include "common/core/devmode_public.h"

#include "common/core/devmode_services.h"
#include "common/core/item_handlers.h"
#include "common/core/items.h"
#include "common/core/store.h"
#include "common/core/switches.h"

namespace vexl {
namespace {

using services::GetUiRawType;
using services::GetUiType;
using services::LookupUiEntry;
// Reinterprets the stored 32-bit value as signed so that ranges with negative bounds compare
// correctly; for example, 0xFFFFFFFF becomes -1 and falls inside a range of -4 to -1.
std::int32_t Signed(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}
// Returns the flags of the last merge, which RunDevmodeMerge stores in the work area. Without a
// context or a work area it returns 0, and RepairItem then takes its plain reset path.
std::uint32_t MergeFlagsOf(DriverContext* context)
{
    return context && context->workArea ? context->workArea->mergeFlags : 0;
}

// Stored values map to UI options only when the descriptor, its side record and the side's value
// map all exist. Any null link means the stored value is the option id itself.
bool HasValueMap(const SettingItemDescriptor* descriptor)
{
    return descriptor && descriptor->side && descriptor->side->valueMap;
}

// Either pick bit is enough, so a type that carries both bits, or extra bits besides, still counts
// as a pick list.
bool IsPickType(std::uint16_t type)
{
    return (type & (kUiTypePickOne | kUiTypePickMany)) != 0;
}

// The switch of a feature counts when it has a UI entry whose option 0 is
// neither unavailable nor restricted, and it is on.
bool IsSwitchOn(DriverContext* context, std::uint16_t switchItem)
{
    // Without a UI entry the model has no such feature, so its switch counts as off.
    UiEntryRef entry = LookupUiEntry(switchItem, context);
    if (entry == 0) return false;
    if (services::IsUiOptionUnavailable(entry, 0, context) || services::IsUiOptionRestricted(entry, 0, context)) {
        return false;
    }
    // The stored switch value is read only after both UI tests pass; any non-zero value counts as
    // on.
    return GetItemValue(context, switchItem) != 0;
}

// Maps a finishing or mask item to the switch that turns its feature on. A 0 answer means the item
// has no switch, and CheckPickValue then goes on to its general rules.
std::uint16_t FinishingSwitchOf(std::uint16_t item)
{
    switch (item) {
    case rdmDuplexType:
        return rdmFuncSelectDuplex;
    case rdmPunchType:
        return rdmFuncSelectPunch;
    case rdmStapleType:
        return rdmFuncSelectStaple;
    case rdmFoldType:
        return rdmFuncSelectFold;
    case rdmCopyProtectTileMask:
        return rdmCopyProtectFuncSelectMaskPattern;
    default:
        return 0;
    }
}

// These four items accept the values 200 to 215 even when the UI option is unavailable or
// restricted; see CheckPickValue.
bool IsColorMatchingItem(std::uint16_t item)
{
    return item == rdmColorMatchingMode || item == wdmColorMatchingText || item == wdmColorMatchingLine ||
           item == wdmColorMatchingImage;
}

// The check of a pick type up to the option; false when the value is no
// option of the model (answer 0 then).
bool OptionOfValue(DriverContext* context, const SettingItemDescriptor* descriptor, std::uint32_t value,
                   std::uint32_t* option)
{
    // Without a value map the stored value is used as the option id unchanged, and it always
    // counts as found.
    if (!HasValueMap(descriptor)) {
        *option = value;
        return true;
    }
    *option = OptionFromStoredValue(context, descriptor, value);
    // An unchanged result is ambiguous: it comes either from an identity mapping or from no
    // mapping at all, so HasOptionForValue settles it. A value that maps to a different option is
    // accepted without that test.
    return !(*option == value && !HasOptionForValue(context, descriptor, value));
}

// A model codes the N-up type by kind only when rdmNUPPOSTKind offers the
// kind: where it stores pages per sheet (2, 4, 6, 8, 9, 16) and the type is a
// page order that goes with any of them, order 1-3 is no kind of its own.
bool IsNupKindOfModel(DriverContext* context, std::uint32_t kind)
{
    const SettingItemDescriptor* descriptor = FindItem(context, rdmNUPPOSTKind);
    UiEntryRef entry = LookupUiEntry(rdmNUPPOSTKind, context);
    // Without the kind item or its UI entry, the model codes no kind, so every kind is refused.
    if (descriptor == nullptr || entry == 0) return false;
    std::uint32_t option = 0;
    // An option above 0xFFFF cannot be passed as a 16-bit UI option id, so it counts as not
    // offered.
    if (!OptionOfValue(context, descriptor, kind, &option) || option > 0xFFFF) return false;
    return services::HasUiOption(entry, static_cast<std::uint16_t>(option), context) != 0;
}

// The N-up type is a check with writes: a type of another N-up kind moves
// rdmNUPPOSTKind along, and an unavailable type of the current kind is
// replaced by the kind's first type. A kind the model does not offer is
// none: it would leave rdmNUPPOSTKind at a value no option shows.
void AdjustNupForType(DriverContext* context, UiEntryRef entry, std::uint16_t option, std::uint32_t value)
{
    // Nothing is adjusted while the N-up switch is off, unavailable or restricted.
    if (!IsSwitchOn(context, rdmFuncSelectNup)) return;
    // k is the N-up kind of the requested type. A k of 0 means either that the type has no kind of
    // its own or, after the next line, that its kind is not offered by the model.
    std::uint32_t k = GetNupKindOfType(value, nullptr);
    if (k != 0 && !IsNupKindOfModel(context, k)) k = 0;
    std::uint32_t c = GetItemValue(context, rdmNUPPOSTKind);
    // Portrait (orientation 1) picks type 1 and landscape picks type 3 as the kind-1 fallback. For
    // example, a landscape page whose kind-1 type is unavailable gets rdmNUPType 3.
    bool portrait = GetItemValue(context, dmOrientation) == 1;
    std::uint32_t r = portrait ? 1 : 3;
    bool unavailable = services::IsUiOptionUnavailable(entry, option, context) != 0;
    // c is the current kind. Under kind 1, a type of another offered kind moves the kind along,
    // and an unavailable kind-1 type is replaced by r.
    switch (c) {
    case 1:
        if (k != 1) {
            if (k != 0) SetItemValue(context, rdmNUPPOSTKind, k);
        } else if (unavailable) {
            SetItemValue(context, rdmNUPType, r);
        }
        break;
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
    case 11:
        // Under kinds 2-4 and 9-11, a type of another offered kind moves the kind along. If that
        // new kind is 1, the type is also reset to r. Only kinds 10 and 11 replace an unavailable
        // type of their own kind.
        if (k != c) {
            if (k != 0) SetItemValue(context, rdmNUPPOSTKind, k);
            if (k == 1) SetItemValue(context, rdmNUPType, r);
        } else if ((c == 10 || c == 11) && unavailable) {
            // Sets the first type of the kind by orientation: kind 10 gives 161 in portrait and
            // 163 in landscape, and kind 11 gives 129 or 130.
            std::uint32_t first = c == 10 ? (portrait ? 161 : 163) : (portrait ? 129 : 130);
            SetItemValue(context, rdmNUPType, first);
        }
        break;
    // Any other current kind leaves both rdmNUPPOSTKind and rdmNUPType as they are.
    default:
        break;
    }
}

// The check of the non-pick types.
int CheckNonPickValue(UiEntryRef entry, std::uint16_t type, std::uint32_t value, DriverContext* context)
{
    // A boolean accepts only 0 and 1.
    if (type == kUiTypeBoolean) return value <= 1 ? kCheckAllowed : kCheckNotOption;
    if (type == kUiTypeNumeric) {
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        // A numeric entry whose range cannot be read refuses every value.
        if (!services::GetUiNumericRange(entry, context, &minimum, &maximum)) return kCheckNotOption;
        // The comparison is signed, so for a range of -10 to 10 the value 0xFFFFFFFB (-5) is
        // allowed.
        return Signed(value) >= minimum && Signed(value) <= maximum ? kCheckAllowed : kCheckNotOption;
    }
    // Non-pick types other than boolean and numeric are not checked and always pass.
    return kCheckAllowed;
}

int CheckPickValue(SettingItemDescriptor* descriptor, std::uint16_t item, std::uint32_t value, DriverContext* context,
                   UiEntryRef entry, bool withItemCases)
{
    std::uint32_t option = 0;
    // A value that maps to no option is refused before the UI is asked anything.
    if (!OptionOfValue(context, descriptor, value, &option)) return kCheckNotOption;
    if (!services::HasUiOptionList(entry, context)) {
        // An entry without an option list accepts only a value-mapped item whose option is
        // non-zero. An item without a value map is refused here.
        return HasValueMap(descriptor) && option != 0 ? kCheckAllowed : kCheckNotOption;
    }
    auto option16 = static_cast<std::uint16_t>(option);
    // The range test comes first, so an oversized option is refused before its truncated 16-bit id
    // is ever used.
    if (option > 0xFFFF || !services::HasUiOption(entry, option16, context)) return kCheckNotOption;
    bool unavailable = services::IsUiOptionUnavailable(entry, option16, context) != 0;
    // The plain check used for public fields gives only two answers: not an option, or allowed.
    if (!withItemCases) return unavailable ? kCheckNotOption : kCheckAllowed;
    if (item == rdmNUPType) {
        // The N-up type is always accepted. Its availability is acted on by writing rdmNUPPOSTKind
        // or rdmNUPType instead of by the answer.
        AdjustNupForType(context, entry, option16, value);
        return kCheckAllowed;
    }
    if (std::uint16_t switchItem = FinishingSwitchOf(item)) {
        // A finishing type is excluded only when its switch is on and its option is unavailable.
        // With the switch off, any listed option passes, restricted or not.
        return IsSwitchOn(context, switchItem) && unavailable ? kCheckExcluded : kCheckAllowed;
    }
    // This test comes before the availability tests, so these values pass even when unavailable or
    // restricted.
    if (IsColorMatchingItem(item) && value >= 200 && value <= 215) return kCheckAllowed;
    if (unavailable) return kCheckExcluded;
    // Restricted is an answer of its own, but Accepts still counts it as accepted.
    if (services::IsUiOptionRestricted(entry, option16, context)) return kCheckRestricted;
    return kCheckAllowed;
}

// The item-level answers 2 and 3 that every check starts with; 0 when the
// item goes on to the value check.
int CheckItemLevel(DriverContext* context, std::uint16_t item, SettingItemDescriptor** descriptor, UiEntryRef* entry)
{
    *descriptor = FindItem(context, item);
    // Answer 2 means there is no descriptor, or the descriptor has no UI symbol. In that case
    // *entry is left as the caller set it.
    if (*descriptor == nullptr || (*descriptor)->symbolKey == 0) return kCheckNoUiSymbol;
    *entry = LookupUiEntry(item, context);
    // Answer 3 means there is no UI entry, or the entry's raw type is the unknown flag.
    if (*entry == 0 || GetUiRawType(*entry, context) == kUiTypeUnknownFlag) return kCheckNoUiEntry;
    return 0;
}

// Allowed and restricted count as accepted here, while excluded and not-an-option do not.
bool Accepts(int code)
{
    return code == kCheckAllowed || code == kCheckRestricted;
}

// rdmPresetNo takes option ids: 119-134 are slots 0-15, 118 is 255.
std::uint32_t PresetSlotOfOption(std::uint32_t value)
{
    // For example, option 119 gives slot 0 and option 134 gives slot 15. Any other value is taken
    // to be a slot number already.
    if (value >= 119 && value <= 134) return value - 119;
    if (value == 118) return 255;
    return value;
}

// The repair after a rejected value; the answer is always 1.
int RepairItem(DriverContext* context, SettingItemDescriptor* descriptor, std::uint16_t item, std::uint32_t value,
               int code)
{
    if (item == rdmPresetNo) {
        std::uint32_t slot = PresetSlotOfOption(value);
        // Slots below 128 stay as they are, and so does any value whose low byte is 0xFF, such as
        // the 255 that comes from option 118.
        if (slot < 128 || (slot & 0xFF) == 0xFF) return kCheckAllowed;
        // Any other slot is cleared to option 0.
        SetItemOption(context, rdmPresetNo, 0);
        return kCheckAllowed;
    }
    std::uint32_t flags = MergeFlagsOf(context);
    // An excluded value stays when the last merge asked to keep excluded values.
    if (code == kCheckExcluded && (flags & kMergeKeepExcluded)) return kCheckAllowed;
    // With a re-sync after the merge, scale items are clamped to their range. Otherwise the item
    // goes straight back to its model default.
    if (flags & kMergeResyncAfter) {
        ClampScaleOrReset(context, descriptor, item, value);
    } else {
        ResetItemToModelDefault(context, descriptor);
    }
    return kCheckAllowed;
}

// A validator: the field item's plain check; without a UI for the item the
// fallback rule decides.
template <typename Fallback>
BOOL CheckFieldOr(std::uint16_t item, std::uint32_t value, DriverContext* context, Fallback fallback)
{
    // The plain check is used here, so no repair and no N-up writes can happen.
    int code = CheckPublicFieldValue(item, value, context);
    if (code == kCheckAllowed) return 1;
    // Answers 2 and 3 mean the model has no UI for the item; only then does the fallback rule
    // decide.
    if (code == kCheckNoUiSymbol || code == kCheckNoUiEntry) return fallback(value) ? 1 : 0;
    return 0;
}

// Both bounds are inclusive, and the comparison is signed.
bool InRange(std::uint32_t value, std::int32_t low, std::int32_t high)
{
    return Signed(value) >= low && Signed(value) <= high;
}
}  // namespace

// ---- value checks ------------------------------------------------------------------------------------------

int CheckItemValueCode(SettingItemDescriptor* descriptor, std::uint16_t item, std::uint32_t value,
                       DriverContext* context)
{
    // With item cases, the pick check may write the N-up items as a side effect.
    UiEntryRef entry = LookupUiEntry(item, context);
    std::uint16_t type = GetUiType(entry, context);
    int code = IsPickType(type) ? CheckPickValue(descriptor, item, value, context, entry, true)
                                : CheckNonPickValue(entry, type, value, context);
    // Two values pass whatever the UI says: 160 for rdmUserPrintMacro and 255 for rdmColorMode.
    if ((item == rdmUserPrintMacro && value == 160) || (item == rdmColorMode && value == 255)) code = kCheckAllowed;
    return code;
}

// Works like CheckItemValueCode, but without the item cases and the two fixed exceptions, so it
// writes nothing.
int CheckItemValuePlain(SettingItemDescriptor* descriptor, std::uint16_t item, std::uint32_t value,
                        DriverContext* context)
{
    UiEntryRef entry = LookupUiEntry(item, context);
    std::uint16_t type = GetUiType(entry, context);
    return IsPickType(type) ? CheckPickValue(descriptor, item, value, context, entry, false)
                            : CheckNonPickValue(entry, type, value, context);
}

int CheckItemValue(std::uint16_t item, std::uint32_t value, DriverContext* context)
{
    SettingItemDescriptor* descriptor = nullptr;
    UiEntryRef entry = 0;
    // A non-zero item-level answer (2 or 3) is returned as it is.
    if (int level = CheckItemLevel(context, item, &descriptor, &entry)) return level;
    // Folds the four value answers into allowed or not-an-option.
    return Accepts(CheckItemValueCode(descriptor, item, value, context)) ? kCheckAllowed : kCheckNotOption;
}

int CheckPublicFieldValue(std::uint16_t item, std::uint32_t value, DriverContext* context)
{
    SettingItemDescriptor* descriptor = nullptr;
    UiEntryRef entry = 0;
    if (int level = CheckItemLevel(context, item, &descriptor, &entry)) return level;
    // Returns the plain value code unchanged, so callers can tell excluded apart from
    // not-an-option.
    return CheckItemValuePlain(descriptor, item, value, context);
}

int ValidateItemOrReset(std::uint16_t item, std::uint32_t value, DriverContext* context)
{
    SettingItemDescriptor* descriptor = nullptr;
    UiEntryRef entry = 0;
    if (int level = CheckItemLevel(context, item, &descriptor, &entry)) return level;
    int code = CheckItemValueCode(descriptor, item, value, context);
    if (Accepts(code)) return kCheckAllowed;
    // A rejected value is repaired, and RepairItem then answers allowed.
    return RepairItem(context, descriptor, item, value, code);
}

int ValidatePlainItemOrReset(std::uint16_t item, std::uint32_t value, DriverContext* context)
{
    SettingItemDescriptor* descriptor = nullptr;
    UiEntryRef entry = 0;
    if (int level = CheckItemLevel(context, item, &descriptor, &entry)) return level;
    int code = CheckItemValuePlain(descriptor, item, value, context);
    if (code == kCheckAllowed) return kCheckAllowed;
    // For a value-mapped pick item, a rejection such as an unavailable option is overridden
    // whenever some option maps the value, and no repair is made. Otherwise the answer is
    // not-an-option.
    if (HasValueMap(descriptor) && (GetUiRawType(entry, context) & (kUiTypePickOne | kUiTypePickMany))) {
        return HasOptionForValue(context, descriptor, value) ? kCheckAllowed : kCheckNotOption;
    }
    // Other items are repaired.
    return RepairItem(context, descriptor, item, value, code);
}

void ClampScaleOrReset(DriverContext* context, SettingItemDescriptor* descriptor, std::uint16_t item,
                       std::uint32_t value)
{
    UiEntryRef entry = LookupUiEntry(item, context);
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    // Only rdmScaleH and rdmScaleV with a numeric UI and a readable range are clamped. For
    // example, with a range of 25 to 400, the value 500 is written as 400 and the value 10 as 25.
    if ((item == rdmScaleH || item == rdmScaleV) && GetUiType(entry, context) == kUiTypeNumeric &&
        services::GetUiNumericRange(entry, context, &minimum, &maximum)) {
        if (Signed(value) < minimum) {
            WriteItemOption(context, descriptor, static_cast<std::uint32_t>(minimum));
            return;
        }
        if (Signed(value) > maximum) {
            WriteItemOption(context, descriptor, static_cast<std::uint32_t>(maximum));
            return;
        }
    }
    // Any other item, any scale whose type or range cannot be read, and any scale value inside its
    // range is reset to the model default.
    ResetItemToModelDefault(context, descriptor);
}

// ---- public field validators ------------------------------------------------------------------------------------

BOOL IsValidOrientation(std::uint32_t value, DriverContext* context)
{
    // Uses the repairing plain validator: a rejected orientation is repaired and then reported
    // valid. Only the value-map path answers not-an-option.
    int code = ValidatePlainItemOrReset(dmOrientation, value, context);
    if (code == kCheckAllowed) return 1;
    // Without a UI for orientation, only 1 and 2 are valid.
    if (code == kCheckNoUiSymbol || code == kCheckNoUiEntry) return value == 1 || value == 2;
    return 0;
}
BOOL IsValidPaperSize(std::uint32_t value, DriverContext* context)
{
    // Paper size has no fallback, so without a UI for the item every value is invalid.
    return CheckPublicFieldValue(dmPaperSize, value, context) == kCheckAllowed;
}
BOOL IsValidDefaultSource(std::uint32_t value, DriverContext* context)
{
    return CheckFieldOr(dmDefaultSource, value, context,
                        [context](std::uint32_t v) { return IsPlausibleDefaultSource(v, context) != 0; });
}
BOOL IsValidPrintQuality(std::uint32_t value, DriverContext* context)
{
    return CheckFieldOr(dmPrintQuality, value, context,
                        [](std::uint32_t v) { return IsItemValueAllowed(dmPrintQuality, v) != 0; });
}
BOOL IsDeviceResolutionCode(std::uint32_t value, DriverContext*)
{
    // Accepts only -4 to -1, compared signed.
    return InRange(value, -4, -1);
}
BOOL IsValidColor(std::uint32_t value, DriverContext* context)
{
    return CheckFieldOr(dmColor, value, context, [](std::uint32_t v) { return v == 1 || v == 2; });
}
BOOL IsValidDuplex(std::uint32_t value, DriverContext* context)
{
    return CheckFieldOr(dmDuplex, value, context, [](std::uint32_t v) { return v >= 1 && v <= 3; });
}
BOOL IsValidTTOption(std::uint32_t value, DriverContext* context)
{
    return CheckFieldOr(dmTTOption, value, context, [](std::uint32_t v) { return v >= 1 && v <= 4; });
}
BOOL IsValidFormName(std::uint32_t, DriverContext*)
{
    // Every form name value is accepted.
    return 1;
}
BOOL IsValidIcmMethod(std::uint32_t value, DriverContext* context)
{
    return CheckFieldOr(dmICMMethod, value, context,
                        [](std::uint32_t v) { return (v >= 1 && v <= 4) || IsItemValueAllowed(dmICMMethod, v); });
}
BOOL IsValidIcmIntent(std::uint32_t value, DriverContext* context)
{
    return CheckFieldOr(dmICMIntent, value, context,
                        [](std::uint32_t v) { return v == 1 || v == 2 || IsItemValueAllowed(dmICMIntent, v); });
}
BOOL IsValidMediaType(std::uint32_t value, DriverContext* context)
{
    return CheckFieldOr(dmMediaType, value, context,
                        [](std::uint32_t v) { return (v >= 1 && v <= 3) || IsItemValueAllowed(dmMediaType, v); });
}
BOOL IsValidDitherType(std::uint32_t value, DriverContext* context)
{
    return CheckFieldOr(dmDitherType, value, context, [](std::uint32_t v) {
        return (v >= 1 && v <= 4) || v == 10 || IsItemValueAllowed(dmDitherType, v);
    });
}
BOOL IsPlausibleDefaultSource(std::uint32_t value, DriverContext*)
{
    // Accepts 1 to 15, or any value IsItemValueAllowed lists for dmDefaultSource.
    return (value >= 1 && value <= 15) || IsItemValueAllowed(dmDefaultSource, value);
}
BOOL IsPlausiblePaperSize(std::uint32_t value, DriverContext*)
{
    // Accepts 1 to 118, or any value IsItemValueAllowed lists for dmPaperSize.
    return (value >= 1 && value <= 118) || IsItemValueAllowed(dmPaperSize, value);
}
}  // namespace vexl
