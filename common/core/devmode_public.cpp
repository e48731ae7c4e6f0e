// The public DEVMODE: the rules of its fields, their defaults and
// validation, the public merge and the syncs after a merge or a load.
#include "common/core/devmode_public.h"

#include "common/core/devmode_merge.h"
#include "common/core/devmode_services.h"
#include "common/core/item_handlers.h"
#include "common/core/items.h"
#include "common/core/languages.h"
#include "common/core/le.h"
#include "common/core/module_events.h"
#include "common/core/paper_sync.h"
#include "common/core/printer.h"
#include "common/core/resolution_table.h"
#include "common/core/store.h"
#include "common/core/switches.h"
#include "common/core/settings_modules.h"
#include "common/core/unit_conversions.h"

#include <algorithm>
#include <cstring>

namespace vexl {
namespace {

using services::GetUiRawType;
using services::GetUiType;
using services::LookupUiEntry;

// Offsets of the public fields.
constexpr std::size_t kOffSpecVersion = offsetof(DEVMODEW, dmSpecVersion);
constexpr std::size_t kOffDriverVersion = offsetof(DEVMODEW, dmDriverVersion);
constexpr std::size_t kOffSize = offsetof(DEVMODEW, dmSize);
constexpr std::size_t kOffDriverExtra = offsetof(DEVMODEW, dmDriverExtra);
constexpr std::size_t kOffFields = offsetof(DEVMODEW, dmFields);
constexpr std::size_t kOffOrientation = offsetof(DEVMODEW, dmOrientation);
constexpr std::size_t kOffPaperSize = offsetof(DEVMODEW, dmPaperSize);
constexpr std::size_t kOffPaperLength = offsetof(DEVMODEW, dmPaperLength);
constexpr std::size_t kOffPaperWidth = offsetof(DEVMODEW, dmPaperWidth);
constexpr std::size_t kOffScale = offsetof(DEVMODEW, dmScale);
constexpr std::size_t kOffCopies = offsetof(DEVMODEW, dmCopies);
constexpr std::size_t kOffDefaultSource = offsetof(DEVMODEW, dmDefaultSource);
constexpr std::size_t kOffPrintQuality = offsetof(DEVMODEW, dmPrintQuality);
constexpr std::size_t kOffColor = offsetof(DEVMODEW, dmColor);
constexpr std::size_t kOffDuplex = offsetof(DEVMODEW, dmDuplex);
constexpr std::size_t kOffYResolution = offsetof(DEVMODEW, dmYResolution);
constexpr std::size_t kOffTTOption = offsetof(DEVMODEW, dmTTOption);
constexpr std::size_t kOffCollate = offsetof(DEVMODEW, dmCollate);
constexpr std::size_t kOffFormName = offsetof(DEVMODEW, dmFormName);
constexpr std::size_t kOffLogPixels = offsetof(DEVMODEW, dmLogPixels);
constexpr std::size_t kOffBitsPerPel = offsetof(DEVMODEW, dmBitsPerPel);
constexpr std::size_t kOffPelsWidth = offsetof(DEVMODEW, dmPelsWidth);
constexpr std::size_t kOffPelsHeight = offsetof(DEVMODEW, dmPelsHeight);
constexpr std::size_t kOffDisplayFlags = offsetof(DEVMODEW, dmDisplayFlags);
constexpr std::size_t kOffDisplayFrequency = offsetof(DEVMODEW, dmDisplayFrequency);
constexpr std::size_t kOffICMMethod = offsetof(DEVMODEW, dmICMMethod);
constexpr std::size_t kOffICMIntent = offsetof(DEVMODEW, dmICMIntent);
constexpr std::size_t kOffMediaType = offsetof(DEVMODEW, dmMediaType);
constexpr std::size_t kOffDitherType = offsetof(DEVMODEW, dmDitherType);
constexpr std::size_t kOffPanningWidth = offsetof(DEVMODEW, dmPanningWidth);
constexpr std::size_t kOffPanningHeight = offsetof(DEVMODEW, dmPanningHeight);

// Reinterprets the 32 bits as signed, so a field read sign-extended compares as a negative number.
// For example, 0xFFFFFFFC compares as -4 in the range tests below.
std::int32_t Signed(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}

// Uses the context's own model record when the context and its record are both present, otherwise
// the model database's record. A null context is therefore accepted here, but callers then
// dereference the result without a check.
const ModelRecord* RecordOf(DriverContext* context)
{
    return context && context->modelRecord ? context->modelRecord : GetModelDatabase()->modelRecord;
}

// The x resolution of a resolution code of the model database; 0 when unknown.
std::uint32_t ResolutionDpiOf(std::uint32_t code)
{
    // A code wider than 16 bits cannot be a row of the resolution table, so it counts as unknown
    // rather than being truncated to a different code.
    const ResolutionEntry* row = code <= 0xFFFF ? FindResolutionEntry(static_cast<std::uint16_t>(code)) : nullptr;
    return row ? row->xDpi : 0;
}

// Gives 0 without a context or a work area, so every kMerge flag test made on the result comes out
// false.
std::uint32_t MergeFlagsOf(DriverContext* context)
{
    return context && context->workArea ? context->workArea->mergeFlags : 0;
}
// Inclusive at both ends and compared as signed. InRange(0xFFFFFFFF, -4, -1) holds because the
// value is -1.
bool InRange(std::uint32_t value, std::int32_t low, std::int32_t high)
{
    return Signed(value) >= low && Signed(value) <= high;
}

// Every later read of a caller's DEVMODE goes through dmSize, so a null pointer or a header
// shorter than the minimum public size is refused before any field is read.
bool HasReadableHeader(const DEVMODEW* devmode)
{
    return devmode != nullptr && GetDevmodeField16(devmode, kOffSize) >= kMinPublicDevmodeSize;
}

// ---- public field defaults ---------------------------------------------------------------------

enum class BitRule { kLeave, kSet, kClear };

// kLeave writes nothing. The other two rules read dmFields once and write it back with the bit set
// or cleared.
void ApplyBit(DEVMODEW* devmode, std::uint32_t bit, BitRule rule)
{
    std::uint32_t fields = GetDevmodeFields(devmode);
    if (rule == BitRule::kSet) SetDevmodeFields(devmode, fields | bit);
    if (rule == BitRule::kClear) SetDevmodeFields(devmode, fields & ~bit);
}

void SetBit(DEVMODEW* devmode, std::uint32_t bit)
{
    ApplyBit(devmode, bit, BitRule::kSet);
}
void ClearBit(DEVMODEW* devmode, std::uint32_t bit)
{
    ApplyBit(devmode, bit, BitRule::kClear);
}
bool HasBit(const DEVMODEW* devmode, std::uint32_t bit)
{
    // True when any of the given bits is set, not only when all of them are.
    return (GetDevmodeFields(devmode) & bit) != 0;
}

// One public field: where it is, how wide, its item, its dmFields bit, its
// default from the ModelRecord and what its default step does to the bit.
struct PublicFieldRule {
    // The item identifier that FindFieldRule matches and the validation switch tests.
    std::uint16_t item;
    std::size_t offset;
    // 2 selects the 16-bit accessors, any other value the 32-bit ones.
    std::uint8_t width;
    // 0 means the field has no dmFields bit, so the default step and the validation never touch
    // dmFields for it.
    std::uint32_t bit;
    std::uint32_t (*defaultOf)(const ModelRecord& record);
    // Used only by ApplyFieldDefault. The merge and the validation decide the bit themselves.
    BitRule bitOnDefault;
};

// Both ValidatePublicFields and ResetPublicFieldsToModel walk this table in order. dmFields
// therefore gets its model default before the later entries set or clear their own bits on top of
// it. dmPrintQuality also precedes dmYResolution, so the y resolution copies an already validated
// print quality. dmFormName has no entry and is handled right after dmCollate. dmDriverExtra's
// default is the full DEVMODE size less the public part.
const PublicFieldRule kPublicFieldRules[] = {
    {dmSpecVersion, kOffSpecVersion, 2, 0, [](const ModelRecord& r) -> std::uint32_t { return r.specVersion; },
     BitRule::kLeave},
    {dmDriverVersion, kOffDriverVersion, 2, 0, [](const ModelRecord& r) -> std::uint32_t { return r.driverVersion; },
     BitRule::kLeave},
    {dmSize, kOffSize, 2, 0, [](const ModelRecord&) { return GetPublicDevmodeSize(); }, BitRule::kLeave},
    {dmDriverExtra, kOffDriverExtra, 2, 0, [](const ModelRecord&) { return GetDevmodeSize() - GetPublicDevmodeSize(); },
     BitRule::kLeave},
    {dmFields, kOffFields, 4, 0, [](const ModelRecord& r) -> std::uint32_t { return r.fieldsDefault; },
     BitRule::kLeave},
    {dmOrientation, kOffOrientation, 2, DM_ORIENTATION,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultOrientation; }, BitRule::kSet},
    {dmPaperSize, kOffPaperSize, 2, DM_PAPERSIZE,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultPaperSize; }, BitRule::kSet},
    {dmPaperLength, kOffPaperLength, 2, DM_PAPERLENGTH,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultPaperLength; }, BitRule::kClear},
    {dmPaperWidth, kOffPaperWidth, 2, DM_PAPERWIDTH,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultPaperWidth; }, BitRule::kClear},
    {dmScale, kOffScale, 2, DM_SCALE, [](const ModelRecord& r) -> std::uint32_t { return r.defaultScale; },
     BitRule::kLeave},
    {dmCopies, kOffCopies, 2, DM_COPIES, [](const ModelRecord& r) -> std::uint32_t { return r.defaultCopies; },
     BitRule::kSet},
    {dmDefaultSource, kOffDefaultSource, 2, DM_DEFAULTSOURCE,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultSource; }, BitRule::kSet},
    {dmPrintQuality, kOffPrintQuality, 2, DM_PRINTQUALITY,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultPrintQuality; }, BitRule::kSet},
    {dmColor, kOffColor, 2, DM_COLOR, [](const ModelRecord& r) -> std::uint32_t { return r.defaultColor; },
     BitRule::kLeave},
    {dmDuplex, kOffDuplex, 2, DM_DUPLEX, [](const ModelRecord& r) -> std::uint32_t { return r.defaultDuplex; },
     BitRule::kSet},
    {dmYResolution, kOffYResolution, 2, DM_YRESOLUTION,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultYResolution; }, BitRule::kLeave},
    {dmTTOption, kOffTTOption, 2, DM_TTOPTION, [](const ModelRecord& r) -> std::uint32_t { return r.defaultTTOption; },
     BitRule::kSet},
    {dmCollate, kOffCollate, 2, DM_COLLATE, [](const ModelRecord& r) -> std::uint32_t { return r.defaultCollate; },
     BitRule::kLeave},
    {dmLogPixels, kOffLogPixels, 2, 0, [](const ModelRecord&) -> std::uint32_t { return 0; }, BitRule::kLeave},
    {dmBitsPerPel, kOffBitsPerPel, 4, 0, [](const ModelRecord&) -> std::uint32_t { return 0; }, BitRule::kLeave},
    {dmPelsWidth, kOffPelsWidth, 4, 0, [](const ModelRecord&) -> std::uint32_t { return 0; }, BitRule::kLeave},
    {dmPelsHeight, kOffPelsHeight, 4, 0, [](const ModelRecord&) -> std::uint32_t { return 0; }, BitRule::kLeave},
    {dmDisplayFlags, kOffDisplayFlags, 4, 0, [](const ModelRecord&) -> std::uint32_t { return 0; }, BitRule::kLeave},
    {dmDisplayFrequency, kOffDisplayFrequency, 4, 0, [](const ModelRecord&) -> std::uint32_t { return 0; },
     BitRule::kLeave},
    {dmICMMethod, kOffICMMethod, 4, DM_ICMMETHOD,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultICMMethod; }, BitRule::kLeave},
    {dmICMIntent, kOffICMIntent, 4, DM_ICMINTENT,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultICMIntent; }, BitRule::kLeave},
    {dmMediaType, kOffMediaType, 4, DM_MEDIATYPE,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultMediaType; }, BitRule::kLeave},
    {dmDitherType, kOffDitherType, 4, DM_DITHERTYPE,
     [](const ModelRecord& r) -> std::uint32_t { return r.defaultDitherType; }, BitRule::kLeave},
    {dmPanningWidth, kOffPanningWidth, 4, 0, [](const ModelRecord&) -> std::uint32_t { return 0; }, BitRule::kLeave},
    {dmPanningHeight, kOffPanningHeight, 4, 0, [](const ModelRecord&) -> std::uint32_t { return 0; }, BitRule::kLeave},
};

// A linear search of the table. An item without an entry, such as dmFormName, gives nullptr.
const PublicFieldRule* FindFieldRule(std::uint16_t item)
{
    for (const PublicFieldRule& rule : kPublicFieldRules) {
        if (rule.item == item) return &rule;
    }
    return nullptr;
}

std::uint32_t ReadField(const DEVMODEW* devmode, const PublicFieldRule& rule)
{
    // The width chooses the accessor. A 2-byte field goes through the 16-bit getter, unlike
    // ReadShort below, which reads it sign-extended.
    return rule.width == 2 ? GetDevmodeField16(devmode, rule.offset) : GetDevmodeField32(devmode, rule.offset);
}

// A SHORT field read sign-extended.
std::uint32_t ReadShort(const DEVMODEW* devmode, std::size_t offset)
{
    return GetDevmodeShort(devmode, offset);
}

void WriteField(DEVMODEW* devmode, const PublicFieldRule& rule, std::uint32_t value)
{
    if (rule.width == 2) {
        // Only the low 16 bits are stored, so a value of 0x12345 is written as 0x2345.
        SetDevmodeField16(devmode, rule.offset, static_cast<std::uint16_t>(value));
    } else {
        SetDevmodeField32(devmode, rule.offset, value);
    }
}

// The default step of one field; the form name has its own.
void ApplyFieldDefault(DEVMODEW* devmode, std::uint16_t item, DriverContext* context)
{
    // The form name has no table row. A null model name leaves the text as it was, but the bit is
    // cleared either way.
    if (item == dmFormName) {
        const WCHAR* name = RecordOf(context)->formName;
        if (name != nullptr) SetDevmodeFormName(devmode, name);
        ClearBit(devmode, DM_FORMNAME);
        return;
    }
    const PublicFieldRule* rule = FindFieldRule(item);
    // An item outside the table gets no default and no bit change.
    if (rule == nullptr) return;
    WriteField(devmode, *rule, rule->defaultOf(*RecordOf(context)));
    // A field with no bit leaves dmFields alone. Otherwise the table's rule sets the bit, clears
    // it, or leaves it as it was.
    if (rule->bit != 0) ApplyBit(devmode, rule->bit, rule->bitOnDefault);
}

std::uint32_t ModelDefaultOf(std::uint16_t item, DriverContext* context)
{
    const PublicFieldRule* rule = FindFieldRule(item);
    // 0 for an item without a table row.
    return rule ? rule->defaultOf(*RecordOf(context)) : 0;
}

// A rejected field: the model default through the item when the item has a
// UI entry, else the ModelRecord's default.
void ResetFieldToDefault(DEVMODEW* devmode, std::uint16_t item, DriverContext* context)
{
    // When the item has both a descriptor and a UI entry, the reset goes through the item's own
    // model-default handling. Otherwise the model default is written straight into the field.
    // Neither path touches the dmFields bit.
    SettingItemDescriptor* descriptor = FindItem(context, item);
    if (descriptor != nullptr && LookupUiEntry(item, context) != 0) {
        ResetItemToModelDefault(context, descriptor);
        return;
    }
    const PublicFieldRule* rule = FindFieldRule(item);
    if (rule != nullptr) WriteField(devmode, *rule, ModelDefaultOf(item, context));
}

bool IsWithinUiRange(std::uint16_t item, std::uint32_t value, DriverContext* context)
{
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    // A failed range query counts as out of range, so the value is rejected. The bounds are
    // inclusive and compared as signed.
    if (!services::GetUiNumericRange(LookupUiEntry(item, context), context, &minimum, &maximum)) return false;
    return Signed(value) >= minimum && Signed(value) <= maximum;
}

bool IsFormNameEmpty(const DEVMODEW* devmode)
{
    // Only the first character is tested. A name that starts with a zero character counts as empty
    // whatever follows it.
    return GetDevmodeField16(devmode, kOffFormName) == 0;
}

// The collate rule of the validation and of the merge.
void ApplyCollateRule(DEVMODEW* devmode, DriverContext* context)
{
    // The sort type is settled first so that availability and the chosen state reflect it. When
    // collate is unavailable, both the field and its bit are cleared. When the bit is already set,
    // the caller's value stays as it is. Only an unset bit is filled from the context's choice and
    // then set.
    SettleSortType(context);
    if (!IsCollateAvailable(context)) {
        ClearBit(devmode, DM_COLLATE);
        SetDevmodeField16(devmode, kOffCollate, 0);
        return;
    }
    if (HasBit(devmode, DM_COLLATE)) return;
    SetDevmodeField16(devmode, kOffCollate, IsCollateChosen(context) ? 1 : 0);
    SetBit(devmode, DM_COLLATE);
}

// Whether the field passes its validation rule (the bit handling is the
// caller's).
bool IsPublicFieldKept(DEVMODEW* devmode, const PublicFieldRule& rule, DriverContext* context)
{
    std::uint16_t item = rule.item;
    std::uint16_t ui = services::GetUiTypeOfItem(item, context);
    // 2-byte fields are read sign-extended so that negative codes, such as the print qualities -4
    // to -1, reach the switch as negatives.
    std::uint32_t value = rule.width == 2 ? ReadShort(devmode, rule.offset) : ReadField(devmode, rule);
    // A range check applies only when the item's UI type is numeric. For any other UI type this
    // test fails.
    auto within = [&] { return ui == kUiTypeNumeric && IsWithinUiRange(item, value, context); };
    switch (item) {
    case dmSpecVersion:
    case dmDriverVersion:
    case dmSize:
    case dmDriverExtra:
    case dmFields:
        // The header fields are kept only when the item has a UI entry. Their values are not
        // examined.
        return LookupUiEntry(item, context) != 0;
    case dmOrientation:
        // Only orientation values 1 and 2 pass, and only with a pick-one UI.
        return ui == kUiTypePickOne && (value == 1 || value == 2);
    case dmPaperSize:
        // The paper numbers 1 to 118 pass, as does any number from 256 up. So 300 is kept while
        // 200 falls to the default.
        return ui == kUiTypePickPage && (InRange(value, 1, 118) || Signed(value) >= 256);
    case dmScale:
        // A numeric UI needs the value within its range. A pick-one UI accepts any positive value.
        return within() || (ui == kUiTypePickOne && Signed(value) > 0);
    case dmCopies:
        return within() && Signed(value) > 0;
    case dmDefaultSource:
        return ui == kUiTypePickSlot && (InRange(value, 1, 15) || Signed(value) >= 256);
    case dmPrintQuality:
        // Any one of three routes keeps the value: positive with a pick-one UI, within a numeric
        // range, or one of the negative codes -4 to -1 whatever the UI.
        return (ui == kUiTypePickOne && Signed(value) > 0) || within() || InRange(value, -4, -1);
    case dmColor:
    case dmTTOption:
        return ui == kUiTypePickOne && Signed(value) > 0;
    case dmDuplex:
        return (ui == kUiTypePickOne || ui == kUiTypeBoolean) && Signed(value) > 0;
    case dmYResolution:
        return (ui == kUiTypePickOne && Signed(value) > 0) || within();
    case dmICMMethod:
    case dmICMIntent:
    case dmDitherType:
    case dmMediaType:
        return ui == kUiTypePickOne && value != 0;
    default:
        // Every item not named above is kept, dmLogPixels included. dmPaperLength, dmPaperWidth
        // and dmCollate never reach this switch from ValidatePublicFields.
        return true;  // the display and panning fields
    }
}

void ValidatePaperDimension(DEVMODEW* devmode, std::uint16_t item, DriverContext* context)
{
    // One routine serves both dimensions. The other dimension is read only to decide this one's
    // bit.
    bool isLength = item == dmPaperLength;
    std::size_t own = isLength ? kOffPaperLength : kOffPaperWidth;
    std::size_t other = isLength ? kOffPaperWidth : kOffPaperLength;
    std::uint32_t bit = isLength ? DM_PAPERLENGTH : DM_PAPERWIDTH;
    std::int32_t value = Signed(ReadShort(devmode, own));
    // A numeric UI with a non-negative value keeps the value. Zero keeps it without touching the
    // bit. A positive value gets its bit only when the other dimension is also positive: a length
    // of 2970 with a width of 0 keeps 2970 but clears DM_PAPERLENGTH.
    if (services::GetUiTypeOfItem(item, context) == kUiTypeNumeric && value >= 0) {
        if (value > 0) ApplyBit(devmode, bit, Signed(ReadShort(devmode, other)) > 0 ? BitRule::kSet : BitRule::kClear);
        return;
    }
    // A negative value, or a UI that is not numeric, gives the model default. The table clears the
    // bit for both dimensions.
    ApplyFieldDefault(devmode, item, context);
}

// The user-defined paper size in dots from dmPaperLength and dmPaperWidth.
void WriteUserSizeItems(DriverContext* context, const DEVMODEW* devmode)
{
    // The public dimensions are tenths of a millimetre. They are stored as dots at 1200 dpi in the
    // free-size length and width items.
    std::uint32_t length = ReadShort(devmode, kOffPaperLength);
    std::uint32_t width = ReadShort(devmode, kOffPaperWidth);
    StoreItemValue(context, FindItem(context, rdmPaperFreeSizeLength), UnitsToDots(kUnitTenthMm, length, 1200));
    StoreItemValue(context, FindItem(context, rdmPaperFreeSizeWidth), UnitsToDots(kUnitTenthMm, width, 1200));
}

void SetDimensionsFromOption(DEVMODEW* dst, std::uint32_t paper, DriverContext* context)
{
    SettingItemDescriptor* descriptor = FindItem(context, dmPaperSize);
    // The stored paper value is mapped to an option index before the size lookup. When the lookup
    // fails, both dimensions are left unchanged. No dmFields bit is touched here.
    auto option = static_cast<std::uint16_t>(OptionFromStoredValue(context, descriptor, paper));
    PaperExtent size{};
    if (!services::GetPaperSizeOfOption(context, &size, option)) return;
    SetDevmodeField16(dst, kOffPaperLength, static_cast<std::uint16_t>(size.length));
    SetDevmodeField16(dst, kOffPaperWidth, static_cast<std::uint16_t>(size.width));
}

// A custom-size paper's dimensions from its slot.
void SetDimensionsFromSlot(DEVMODEW* dst, std::uint32_t paper, DriverContext* context)
{
    int row = GetFreeSizeSlotRow(paper);
    // The slots are loaded and the print free size cached before the row is checked.
    services::LoadAllFreeSizeSlotsOnce(context);
    services::CachePrintFreeSize(context, row);
    // No dimensions are written for a paper outside the slot range or without a work area.
    if (row < 0 || context->workArea == nullptr) return;
    const PaperSizeRow& slot = context->workArea->paperTable[row];
    // Slot sizes are held in dots at 1200 dpi and converted back to tenths of a millimetre for the
    // public fields.
    SetDevmodeField16(dst, kOffPaperLength, static_cast<std::uint16_t>(DotsToUnits(kUnitTenthMm, slot.length, 1200)));
    SetDevmodeField16(dst, kOffPaperWidth, static_cast<std::uint16_t>(DotsToUnits(kUnitTenthMm, slot.width, 1200)));
}

// The form name follows the paper: the name of dst's paper in the printer's
// paper list, with its bit where the DEVMODE names its paper by form. A paper the list does not name (a size of the
// caller's own the list lacks) keeps the text but drops the bit, so that
// the DEVMODE never names one paper and holds another.
void FollowPaperWithFormName(DEVMODEW* dst, bool named, DriverContext* context)
{
    // Zero-filled, so the buffer holds a terminated string whatever the lookup writes.
    WCHAR name[CCHFORMNAME] = {};
    if (services::GetPaperFormName(context, GetDevmodeField16(dst, kOffPaperSize), name)) {
        SetDevmodeFormName(dst, name);
        if (named) SetBit(dst, DM_FORMNAME);
    } else {
        ClearBit(dst, DM_FORMNAME);
    }
}

// The paper a caller names by its form name alone. A form the printer's
// paper list does not hold gives 0, a paper no model has, so that it is
// refused as an unavailable paper number is.
std::uint32_t PaperOfFormName(const DEVMODEW* src, DriverContext* context)
{
    WCHAR name[CCHFORMNAME];
    GetDevmodeFormName(src, name);
    return services::FindPaperByFormName(context, name);
}

void MergePaperFields(DEVMODEW* dst, const DEVMODEW* src, std::uint32_t fields, DriverContext* context)
{
    // The original request is kept because fields is rewritten below, and the form-name test must
    // see what the caller actually asked for.
    const std::uint32_t asked = fields;
    bool shortOver = GetItemValue(context, rdmFuncSelectFreeShortOver) == 1;
    std::int32_t srcLength = Signed(ReadShort(src, kOffPaperLength));
    std::int32_t srcWidth = Signed(ReadShort(src, kOffPaperWidth));
    std::uint32_t srcPaper = GetDevmodeField16(src, kOffPaperSize);
    // A user-defined paper is a size; an oversized custom paper a paper.
    if (srcPaper == kUserDefinedPaper) fields = (fields & ~DM_PAPERSIZE) | DM_PAPERLENGTH | DM_PAPERWIDTH;
    // Applied after the rule above, so short-over wins: even a user-defined paper then takes the
    // paper-number path, with the dimension bits dropped.
    if (shortOver) fields = (fields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;

    // The size path needs both dimension bits and no paper bit. A non-positive dimension makes it
    // fall through to the paths below.
    bool userSize = (fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH) && !(fields & DM_PAPERSIZE);
    if (userSize && srcLength > 0 && srcWidth > 0) {
        // The caller's paper number is copied with its size, so dmPaperSize holds whatever the
        // caller had there.
        SetDevmodeField16(dst, kOffPaperSize, static_cast<std::uint16_t>(srcPaper));
        SetDevmodeField16(dst, kOffPaperLength, static_cast<std::uint16_t>(srcLength));
        SetDevmodeField16(dst, kOffPaperWidth, static_cast<std::uint16_t>(srcWidth));
        SetBit(dst, DM_PAPERLENGTH | DM_PAPERWIDTH);
        // Whether the paper bit accompanies a user size is decided by the rdmHidden2Func24 item,
        // not by the caller.
        ApplyBit(dst, DM_PAPERSIZE, GetItemValue(context, rdmHidden2Func24) ? BitRule::kSet : BitRule::kClear);
        // The modules receive the address of a pointer to dst. The user-size items are written
        // afterwards, from dst as it stands after the notification.
        DEVMODEW* param = dst;
        services::NotifySettingsModules(context, kModuleEventPaperFromDevmode, &param);
        WriteUserSizeItems(context, dst);
        return;
    }
    // A paper named by its form alone (no paper number, no size of the
    // caller's own) is that paper, as many applications choose paper.
    const bool byFormName = !(asked & DM_PAPERSIZE) && (asked & DM_FORMNAME) && !IsFormNameEmpty(src);
    if (byFormName) {
        srcPaper = PaperOfFormName(src, context);
        // The paper found by name is treated as if the caller had asked for it by number. A name
        // that was not found arrives here as 0.
        fields |= DM_PAPERSIZE;
    }
    if (fields & DM_PAPERSIZE) {
        // A free-size slot paper takes its dimensions from the slot and sets both dimension bits.
        // Under short-over it keeps the number alone, with the dimension bits cleared.
        if (IsFreeSizeSlotPaper(srcPaper)) {
            SetDevmodeField16(dst, kOffPaperSize, static_cast<std::uint16_t>(srcPaper));
            if (shortOver) {
                ClearBit(dst, DM_PAPERLENGTH | DM_PAPERWIDTH);
            } else {
                SetDimensionsFromSlot(dst, srcPaper, context);
                SetBit(dst, DM_PAPERLENGTH | DM_PAPERWIDTH);
            }
        } else if (IsValidPaperSize(srcPaper, context)) {
            SetDevmodeField16(dst, kOffPaperSize, static_cast<std::uint16_t>(srcPaper));
            ClearBit(dst, DM_PAPERLENGTH | DM_PAPERWIDTH);
            if (!shortOver) SetDimensionsFromOption(dst, srcPaper, context);
        } else {
            ResetFieldToDefault(dst, dmPaperSize, context);
            ClearBit(dst, DM_PAPERLENGTH | DM_PAPERWIDTH);
        }
        // The paper bit is set on every branch of the paper-number path.
        SetBit(dst, DM_PAPERSIZE);
        return;
    }
    // With orientation alone, a standard paper's dimensions are refreshed from its option. A
    // complete user size and a free-size slot paper keep the dimensions they already have.
    if (fields & DM_ORIENTATION) {
        bool completeUserSize = HasBit(dst, DM_PAPERLENGTH) && HasBit(dst, DM_PAPERWIDTH) &&
                                Signed(ReadShort(dst, kOffPaperLength)) > 0 &&
                                Signed(ReadShort(dst, kOffPaperWidth)) > 0;
        std::uint32_t dstPaper = GetDevmodeField16(dst, kOffPaperSize);
        if (HasBit(dst, DM_PAPERSIZE) && !completeUserSize && !IsFreeSizeSlotPaper(dstPaper)) {
            SetDimensionsFromOption(dst, dstPaper, context);
        }
    }
}

// Paper, or orientation alone, or the form name; the form name then names
// the paper chosen. A context without a form name takes none from a caller.
void MergePaper(DEVMODEW* dst, const DEVMODEW* src, std::uint32_t fields, DriverContext* context)
{
    // Decided from dst's own form name. With an empty name, DM_FORMNAME is removed from the
    // request, so the by-name path below can never be taken.
    const bool formNames = !IsFormNameEmpty(dst);
    // The bit stays as the caller or the store had it: a DEVMODE that named
    // its paper by form goes on naming it, one that did not is not made to.
    const bool named = (formNames && (fields & DM_FORMNAME)) || HasBit(dst, DM_FORMNAME);
    MergePaperFields(dst, src, formNames ? fields : fields & ~DM_FORMNAME, context);
    if (formNames) {
        FollowPaperWithFormName(dst, named, context);
    } else {
        ClearBit(dst, DM_FORMNAME);
    }
}

// Scale and copies: outside the limits the ModelRecord's default.
void MergeLimited(DEVMODEW* dst, std::uint16_t item, std::size_t offset, std::uint32_t low, std::uint32_t high,
                  DriverContext* context)
{
    // The record's limits apply unless the item has a numeric UI, whose range query replaces them.
    std::int32_t minimum = static_cast<std::int32_t>(low);
    std::int32_t maximum = static_cast<std::int32_t>(high);
    if (services::GetUiTypeOfItem(item, context) == kUiTypeNumeric) {
        services::GetUiNumericRange(LookupUiEntry(item, context), context, &minimum, &maximum);
    }
    // Read sign-extended, so a stored 0xFFFD is -3 and falls below any positive minimum. With
    // limits of 1 and 999, a 0 or a 1000 is likewise replaced by the model default. The bit is
    // left for the caller to decide.
    std::int32_t value = Signed(ReadShort(dst, offset));
    if (value < minimum || value > maximum) {
        SetDevmodeField16(dst, offset, static_cast<std::uint16_t>(ModelDefaultOf(item, context)));
    }
}

// A field kept with its bit when its validator accepts it, else its default.
void KeepValidOrDefault(DEVMODEW* dst, std::uint16_t item, BOOL (*validator)(std::uint32_t, DriverContext*),
                        bool bitWithDefault, DriverContext* context)
{
    // The item must have a table row with a nonzero bit. The row is dereferenced without a check.
    const PublicFieldRule* rule = FindFieldRule(item);
    std::uint32_t value = rule->width == 2 ? ReadShort(dst, rule->offset) : ReadField(dst, *rule);
    // An accepted value keeps its content and gets its bit set.
    if (validator(value, context)) {
        SetBit(dst, rule->bit);
        return;
    }
    WriteField(dst, *rule, ModelDefaultOf(item, context));
    // Duplex and colour pass true, so their bit is set even with the default. The TrueType option,
    // the ICM fields and the dither type pass false, which clears it.
    ApplyBit(dst, rule->bit, bitWithDefault ? BitRule::kSet : BitRule::kClear);
}

// The fields the merge copies first, by their bits (the form name has its own step).
constexpr std::uint16_t kMergedFieldItems[] = {
    dmOrientation,   dmPaperSize,    dmPaperLength, dmPaperWidth, dmScale,       dmCopies,
    dmDefaultSource, dmPrintQuality, dmColor,       dmDuplex,     dmYResolution, dmTTOption,
    dmCollate,       dmICMMethod,    dmICMIntent,   dmMediaType,  dmDitherType,
};

// Whether the public record of src reaches the field.
bool Reaches(const DEVMODEW* devmode, const PublicFieldRule& rule)
{
    // The whole field must lie within the caller's dmSize. A shorter record that ends before
    // dmICMMethod supplies no ICM fields, even when their bits are set.
    return rule.offset + rule.width <= GetDevmodeField16(devmode, kOffSize);
}

// A complete user-defined size in a DEVMODE with the given bits.
bool IsCompleteUserSize(std::uint32_t bits, const DEVMODEW* devmode)
{
    // The bits are passed in, so a caller can test the intersection of two DEVMODEs or only its
    // own bits.
    return (bits & DM_PAPERLENGTH) && (bits & DM_PAPERWIDTH) && Signed(ReadShort(devmode, kOffPaperLength)) > 0 &&
           Signed(ReadShort(devmode, kOffPaperWidth)) > 0;
}

void SyncDuplexType(DEVMODEW* merged, DriverContext* context)
{
    std::uint32_t duplex = ReadShort(merged, kOffDuplex);
    // Values other than 2 and 3 are not two-sided here. The duplex function is switched off unless
    // wdmCustomFunc0 is nonzero.
    if (duplex != 2 && duplex != 3) {
        if (GetItemValue(context, wdmCustomFunc0) == 0) SetItemValue(context, rdmFuncSelectDuplex, 0);
        return;
    }
    // The caller's flip names the binding edge as the page is read: the
    // short edge of a portrait page and the long edge of a landscape one are
    // its top, the other edges its side. A type of that edge stays; another
    // becomes the type of that edge in its own group.
    const bool landscape = ReadShort(merged, kOffOrientation) == 2;
    // For example, 3 on a portrait page binds at the top, and 2 on a portrait page binds at the
    // side.
    const bool top = (duplex == 2 && landscape) || (duplex == 3 && !landscape);
    // With the duplex function off, it is switched on with type 1 for top binding or 3 for side
    // binding, whatever type was held before.
    if (GetItemValue(context, rdmFuncSelectDuplex) == 0) {
        SetItemValue(context, rdmFuncSelectDuplex, 1);
        SetItemValue(context, rdmDuplexType, top ? 1 : 3);
        return;
    }
    const std::uint32_t type = GetItemValue(context, rdmDuplexType);
    if (top) {
        // A type already in list 0 stays. A type in list 9 becomes 17, one in list 10 becomes 20,
        // and any other becomes 1.
        if (IsValueInNumberedList(0, type)) return;
        SetItemValue(context, rdmDuplexType,
                     IsValueInNumberedList(9, type)    ? 17
                     : IsValueInNumberedList(10, type) ? 20
                                                       : 1);
    } else {
        // A type already in list 1 stays. A type in list 11 becomes 19, one in list 12 becomes 22,
        // and any other becomes 3.
        if (IsValueInNumberedList(1, type)) return;
        SetItemValue(context, rdmDuplexType,
                     IsValueInNumberedList(11, type)   ? 19
                     : IsValueInNumberedList(12, type) ? 22
                                                       : 3);
    }
}

// rdmPresentUIMode, rdmBidiSupport and rdmServerClientMode as at context
// initialisation.
void SetPresentationFlags(DriverContext* context)
{
    SetUiModeChangeFlag(context, GetItemValue(context, rdmUIModeChange) ? 1 : 0);
    SetBidiEnabledFlag(context, IsPrinterBidiEnabled(context) ? 1 : 0);
    SetConnectionFlag(context, IsPrinterConnection(context) ? 1 : 0);
}

bool IsOtherCodeEmpty(DriverContext* context)
{
    SettingItemDescriptor* descriptor = FindItem(context, rdmOther);
    const std::uint8_t* address = GetItemAddress(context, descriptor);
    // False when the item has no address, so the caller then leaves the other-code item alone.
    return address != nullptr && address[0] == 0;
}

// The user-defined size fitted to a standard output paper (build feature 4).
void FitUserSizeToStandardPaper(const DEVMODEW* merged, const DEVMODEW* caller, DriverContext* context)
{
    if (GetItemValue(context, rdmHidden2Func15) != 1) return;
    // Only the fields that both the merged DEVMODE and the caller carry count as a user size.
    std::uint32_t both = GetDevmodeFields(merged) & GetDevmodeFields(caller);
    std::uint32_t callerPaper = GetDevmodeField16(caller, kOffPaperSize);
    bool userSize = IsCompleteUserSize(both, caller) && callerPaper == kUserDefinedPaper;
    // A free-size slot paper qualifies through the caller's paper bit and number alone, without
    // any dimensions.
    bool slotPaper = (GetDevmodeFields(caller) & DM_PAPERSIZE) && callerPaper >= kFirstFreeSizeSlotPaper &&
                     callerPaper <= kLastFreeSizeSlotPaper;
    if (!userSize && !slotPaper) return;
    // The fit applies only when the output paper is the same as the source, N-up is off, and
    // duplex is off or uses types 1 to 3.
    if (GetItemValue(context, rdmOutPaperSize) != kOutputPaperSameAsSource) return;
    if (GetItemValue(context, rdmFuncSelectNup) != 0) return;
    std::uint32_t duplexType = GetItemValue(context, rdmDuplexType);
    if (GetItemValue(context, rdmFuncSelectDuplex) != 0 && !(duplexType >= 1 && duplexType <= 3)) return;
    std::uint32_t width = ReadShort(caller, kOffPaperWidth);
    std::uint32_t length = ReadShort(caller, kOffPaperLength);
    // For a slot paper, the slot's own size replaces the caller's dimension fields.
    if (slotPaper) {
        services::LoadAllFreeSizeSlotsOnce(context);
        int row = GetFreeSizeSlotRow(callerPaper);
        if (row >= 0 && context->workArea) {
            width = DotsToUnits(kUnitTenthMm, context->workArea->paperTable[row].width, 1200);
            length = DotsToUnits(kUnitTenthMm, context->workArea->paperTable[row].length, 1200);
        }
    }
    std::uint32_t paper =
        services::FindPaperBySize(context, static_cast<std::int16_t>(width), static_cast<std::int16_t>(length), 1);
    // 0 means no standard paper matches, and then no item changes.
    if (paper == 0) return;
    SetItemValue(context, rdmOutPaperSize, paper);
    // Once a paper matches, all six items are set together: the output paper, the print area, and
    // a 100 by 100 scale.
    SetItemValue(context, rdmExtPrintArea, 2);
    SetItemValue(context, rdmFuncSelectScale, 1);
    SetItemValue(context, rdmScaleType, 1);
    SetItemValue(context, rdmScaleH, 100);
    SetItemValue(context, rdmScaleV, 100);
}

}  // namespace

void NamePaperByFormName(DEVMODEW* devmode, DriverContext* context)
{
    // Does nothing without a DEVMODE or with an empty form name. The current form-name bit decides
    // whether it stays set.
    if (devmode == nullptr || IsFormNameEmpty(devmode)) return;
    FollowPaperWithFormName(devmode, HasBit(devmode, DM_FORMNAME), context);
}

// ---- defaults and validation of the store -------------------------------------------------------------------------

void ValidatePublicFields(DEVMODEW* devmode, DriverContext* context)
{
    // Walks the field table in order, with dedicated steps for the dimensions, collate with the
    // form name, and the y resolution.
    if (devmode == nullptr) return;
    for (const PublicFieldRule& rule : kPublicFieldRules) {
        switch (rule.item) {
        case dmPaperLength:
        case dmPaperWidth:
            ValidatePaperDimension(devmode, rule.item, context);
            continue;
        case dmCollate:
            ApplyCollateRule(devmode, context);
            // The form name follows the collate field.
            if (LookupUiEntry(dmFormName, context) != 0 && !IsFormNameEmpty(devmode)) {
                SetBit(devmode, DM_FORMNAME);
            } else {
                ApplyFieldDefault(devmode, dmFormName, context);
            }
            continue;
        case dmYResolution:
            // A kept y resolution gets its bit. Without a print-quality UI entry it takes the
            // model default. Otherwise it copies the print quality, which the table order has
            // already validated, and gets its bit.
            if (IsPublicFieldKept(devmode, rule, context)) {
                SetBit(devmode, DM_YRESOLUTION);
            } else if (LookupUiEntry(dmPrintQuality, context) == 0) {
                ApplyFieldDefault(devmode, dmYResolution, context);
            } else {
                SetDevmodeField16(devmode, kOffYResolution, GetDevmodeField16(devmode, kOffPrintQuality));
                SetBit(devmode, DM_YRESOLUTION);
            }
            continue;
        default:
            break;
        }
        bool kept = IsPublicFieldKept(devmode, rule, context);
        if (!kept) {
            // A rejected field takes the model default together with the table's bit rule.
            ApplyFieldDefault(devmode, rule.item, context);
            continue;
        }
        // Scale and media type are kept without setting their bits. The header and display fields
        // have no bit.
        bool setsBit = rule.bit != 0 && rule.item != dmScale && rule.item != dmMediaType;
        if (setsBit) SetBit(devmode, rule.bit);
    }
}

void ResetPublicFieldsToModel(DEVMODEW* devmode, DriverContext* context)
{
    if (devmode == nullptr) return;
    // Every field takes the model default, dmFields included, in table order. The form name
    // follows right after collate, as it does in the validation.
    for (const PublicFieldRule& rule : kPublicFieldRules) {
        ApplyFieldDefault(devmode, rule.item, context);
        if (rule.item == dmCollate) ApplyFieldDefault(devmode, dmFormName, context);
    }
}

void SetPublicDefaults(DEVMODEW* devmode, int mode, DriverContext* context)
{
    // Mode 1 validates only. Mode 2 first applies the model defaults and loads the printer's
    // default DEVMODE, then validates. Any other mode writes the model defaults without
    // validating.
    if (mode == 1) {
        ValidatePublicFields(devmode, context);
    } else if (mode == 2) {
        services::ApplyModelDefaults(context);
        LoadPrinterDefaultDevmode(context);
        ValidatePublicFields(devmode, context);
    } else {
        ResetPublicFieldsToModel(devmode, context);
    }
}

void SetPrivateDefaults(DEVMODEW* devmode, DriverContext* context)
{
    // The handlers run before the sync. The sync passes kind 1, which also rewrites the other-code
    // item. The private header comes last.
    ApplyItemHandlers(context, kHandlerModeDefaults);
    SyncItemsAfterLoad(devmode, 1, context);
    services::InitPrivateHeader(context);
}

void InitPrivateHeaderTexts(DriverContext* context)
{
    // The record is dereferenced without a check. Null texts become empty strings.
    const ModelRecord* record = RecordOf(context);
    SetItemString(context, FindItem(context, rdmIniFileName), record->settingsIniName ? record->settingsIniName : u"");
    SetItemString(context, FindItem(context, rdmiCDCVerStr), record->versionText1 ? record->versionText1 : u"");
    SetItemString(context, FindItem(context, rdmiRPJLVerStr), record->versionText2 ? record->versionText2 : u"");
    // The byte items are emptied and the version is zeroed, so no value from earlier settings
    // remains in them.
    SetItemBytes(context, rdmRcomMark, nullptr, 0);
    SetItemValue(context, rdmRcomVersion, 0);
    SetItemBytes(context, rdmRcomMember, nullptr, 0);
    SetItemBytes(context, rdmRcomCaps, nullptr, 0);
}

// ---- merge and synchronisation -------------------------------------------------------------------------------------

void MergePublicDevmode(DEVMODEW* dst, const DEVMODEW* src, DriverContext* context)
{
    // Nothing changes when either DEVMODE is missing or the caller's header is too short to read.
    if (dst == nullptr || src == nullptr || !HasReadableHeader(src)) return;
    std::uint32_t fields = GetDevmodeFields(src);

    // The fields named by the caller's bits, as far as its record reaches.
    for (std::uint16_t item : kMergedFieldItems) {
        const PublicFieldRule* rule = FindFieldRule(item);
        // Only the values are copied here, without their bits. The steps below validate them and
        // decide each bit, so a raw paper number copied now is revisited by MergePaper.
        if ((fields & rule->bit) && Reaches(src, *rule)) WriteField(dst, *rule, ReadField(src, *rule));
    }
    // Default source and orientation.
    if (fields & DM_DEFAULTSOURCE) {
        // The check reads dst after the copy, so the value tested is the caller's whenever the
        // caller's record reached the field.
        if (!IsValidDefaultSource(ReadShort(dst, kOffDefaultSource), context)) {
            ResetFieldToDefault(dst, dmDefaultSource, context);
        }
        SetBit(dst, DM_DEFAULTSOURCE);
    }
    if (fields & DM_ORIENTATION) {
        if (!IsValidOrientation(ReadShort(dst, kOffOrientation), context)) {
            ResetFieldToDefault(dst, dmOrientation, context);
        }
        SetBit(dst, DM_ORIENTATION);
    }
    // Paper, or orientation alone, or the form name.
    MergePaper(dst, src, fields, context);
    // Scale: tested against its limits. A caller's zoom keeps its bit, so
    // that the DEVMODE handed back prints at the zoom it reads.
    MergeLimited(dst, dmScale, kOffScale, RecordOf(context)->scaleMin, RecordOf(context)->scaleMax, context);
    if ((fields & DM_SCALE) && Reaches(src, *FindFieldRule(dmScale))) SetBit(dst, DM_SCALE);
    // Copies.
    MergeLimited(dst, dmCopies, kOffCopies, RecordOf(context)->copiesMin, RecordOf(context)->copiesMax, context);
    SetBit(dst, DM_COPIES);
    // Media type.
    if (!IsValidMediaType(GetDevmodeField32(dst, kOffMediaType), context)) {
        SetDevmodeField32(dst, kOffMediaType, ModelDefaultOf(dmMediaType, context));
    }
    // Print quality, and the y resolution with it.
    MergePrintQuality(dst, src, context);
    // The y resolution always mirrors the print quality, overriding any y resolution the caller
    // supplied.
    SetDevmodeField16(dst, kOffYResolution, GetDevmodeField16(dst, kOffPrintQuality));
    SetBit(dst, DM_YRESOLUTION);
    // Duplex, colour, TrueType option.
    KeepValidOrDefault(dst, dmDuplex, IsValidDuplex, true, context);
    KeepValidOrDefault(dst, dmColor, IsValidColor, true, context);
    KeepValidOrDefault(dst, dmTTOption, IsValidTTOption, false, context);
    // Collate.
    SettleSortType(context);
    ClearBit(dst, DM_COLLATE);
    SetDevmodeField16(dst, kOffCollate, 0);
    if (IsCollateAvailable(context)) {
        SetBit(dst, DM_COLLATE);
        // A caller's collate field becomes the sort setting the sheet shows.
        const bool asked = (fields & DM_COLLATE) != 0;
        // A caller that asked for collate decides it by a value of exactly 1, and that choice is
        // written into the context. Otherwise the context's choice is used.
        const bool collate = asked ? ReadShort(src, kOffCollate) == 1 : IsCollateChosen(context);
        if (asked) ChooseCollate(context, collate);
        SetDevmodeField16(dst, kOffCollate, collate ? 1 : 0);
    }
    // ICM method, ICM intent, dither type.
    KeepValidOrDefault(dst, dmICMMethod, IsValidIcmMethod, false, context);
    KeepValidOrDefault(dst, dmICMIntent, IsValidIcmIntent, false, context);
    KeepValidOrDefault(dst, dmDitherType, IsValidDitherType, false, context);
}

namespace {

// The printer's resolution code follows the print quality, so that the
// job's resolution command and its pages agree with the public fields: a
// code of the same resolution stays (600 dpi with two bits a pixel stays
// 600 dpi), another gives way to the first allowed code of the print
// quality's resolution. When the model allows none, the print quality
// takes the code's resolution instead.
void SettleResolutionCode(DEVMODEW* dst, DriverContext* context)
{
    SettingItemDescriptor* both = FindItem(context, rdmDstResolutionBoth);
    // Does nothing without the combined resolution item or its UI entry.
    if (both == nullptr || services::LookupUiEntry(rdmDstResolutionBoth, context) == 0) return;
    const std::uint32_t quality = ReadShort(dst, kOffPrintQuality);
    const std::uint32_t current = GetItemValue(context, rdmDstResolutionBoth);
    // A current code whose x resolution already equals the print quality stays.
    if (ResolutionDpiOf(current) == quality) return;
    const auto dpi = static_cast<std::uint16_t>(quality);
    // Walks the codes of that resolution and stores the first one the item allows.
    for (std::uint16_t c = FindResolutionCodeByDpi(dpi); c != 0; c = FindNextResolutionCode(dpi, c)) {
        if (CheckItemValuePlain(both, rdmDstResolutionBoth, c, context) == kCheckAllowed) {
            StoreItemValue(context, both, c);
            return;
        }
    }
    // When no code is allowed, the print quality takes the current code's resolution. An unknown
    // code gives 0, and then nothing changes.
    if (const std::uint32_t held = ResolutionDpiOf(current)) {
        SetDevmodeField16(dst, kOffPrintQuality, static_cast<std::uint16_t>(held));
    }
}

}  // namespace

void SettleResolutionCodeToPrintQuality(DEVMODEW* dst, DriverContext* context)
{
    // A numeric rdmDstResolutionW is settled inside MergePrintQuality instead, so this step covers
    // only the other UI types.
    if (dst != nullptr && services::GetUiTypeOfItem(rdmDstResolutionW, context) != kUiTypeNumeric)
        SettleResolutionCode(dst, context);
}

void MergePrintQuality(DEVMODEW* dst, const DEVMODEW* src, DriverContext* context)
{
    if (dst == nullptr || src == nullptr) return;
    // The caller's print quality, read sign-extended. It is what the modules are asked about when
    // dst's value is rejected.
    std::uint32_t callerQuality = ReadShort(src, kOffPrintQuality);
    SettingItemDescriptor* resolutionW = FindItem(context, rdmDstResolutionW);
    // Sends dst, the descriptor and a proposed value to the settings modules. It returns the value
    // as the block holds it afterwards.
    auto askModules = [&](SettingItemDescriptor* descriptor, std::uint32_t value) {
        ItemDefaultEventBlock block{dst, descriptor, value};
        services::NotifySettingsModules(context, kModuleEventItemDefault, &block);
        return block.value;
    };

    // The value to start from.
    std::uint32_t quality = ReadShort(dst, kOffPrintQuality);
    // A device resolution code in the print quality gives way to the default. Any other invalid
    // value is decided by the modules when rdmDstResolutionW exists, and otherwise by the model
    // default.
    if (IsDeviceResolutionCode(quality, context)) {
        ResetFieldToDefault(dst, dmPrintQuality, context);
    } else if (!IsValidPrintQuality(quality, context)) {
        if (resolutionW != nullptr) {
            StoreItemValue(context, FindItem(context, dmPrintQuality), askModules(resolutionW, callerQuality));
        } else {
            SetDevmodeField16(dst, kOffPrintQuality,
                              static_cast<std::uint16_t>(ModelDefaultOf(dmPrintQuality, context)));
        }
    }
    // Read again, since the steps above may have changed the field.
    quality = ReadShort(dst, kOffPrintQuality);

    // The resolution item that has to accept it.
    if (services::GetUiTypeOfItem(rdmDstResolutionW, context) == kUiTypeNumeric) {
        std::uint32_t code = GetItemValue(context, rdmDstResolutionBoth);
        // The current code is kept only with the user macro on and a matching resolution.
        // Otherwise the first allowed code of the quality's resolution is taken, and when none is
        // allowed the quality itself stands as the code.
        bool keep = GetItemValue(context, rdmUseUserMacro) == 1 && ResolutionDpiOf(code) == quality;
        if (!keep) {
            code = quality;
            const auto xDpi = static_cast<std::uint16_t>(quality);
            for (std::uint16_t c = FindResolutionCodeByDpi(xDpi); c != 0; c = FindNextResolutionCode(xDpi, c)) {
                if (CheckItemValuePlain(FindItem(context, rdmDstResolutionBoth), rdmDstResolutionBoth, c, context) ==
                    kCheckAllowed) {
                    code = c;
                    break;
                }
            }
        }
        SettingItemDescriptor* both = FindItem(context, rdmDstResolutionBoth);
        // A code the item refuses is passed to the modules. When their answer is a known code, the
        // print quality takes its resolution.
        if (both && CheckItemValuePlain(both, rdmDstResolutionBoth, code, context) != kCheckAllowed) {
            std::uint32_t left = askModules(both, code);
            std::uint32_t dpi = ResolutionDpiOf(left);
            if (dpi != 0) SetDevmodeField16(dst, kOffPrintQuality, static_cast<std::uint16_t>(dpi));
        }
    } else if (resolutionW != nullptr &&
               CheckItemValuePlain(resolutionW, rdmDstResolutionW, quality, context) != kCheckAllowed) {
        SetDevmodeField16(dst, kOffPrintQuality, static_cast<std::uint16_t>(askModules(resolutionW, callerQuality)));
    }

    // A quality list of the user's macros sets its own resolution.
    std::uint32_t flags = MergeFlagsOf(context);
    std::uint32_t macro = GetItemValue(context, rdmUserPrintMacro);
    // Applies only when a merge comes from the sheet with a prompt, the user macro is on, and the
    // macro is 32 to 39 or 160.
    if (GetItemValue(context, rdmUseUserMacro) == 1 && (flags & kMergeFromSheet) && (flags & kMergePrompt) &&
        ((macro >= 32 && macro <= 39) || macro == 160)) {
        // The list is loaded only to read its resolution: the store comes back.
        PushSettingsSnapshot(context);
        // The slot index is the macro less 32, so macro 160 loads slot 128.
        services::LoadQualityListSlot(context, static_cast<int>(macro - 32));
        std::uint32_t listed = GetItemValue(context, rdmDstResolutionW);
        PopSettingsSnapshot(context, TRUE);
        // A listed resolution of 0 leaves the print quality as it is.
        if (listed != 0 && listed != ReadShort(dst, kOffPrintQuality)) {
            SetDevmodeField16(dst, kOffPrintQuality, static_cast<std::uint16_t>(listed));
        }
    }
    // The resolution cap of the paper size.
    if (!(flags & kMergeNoReload)) {
        // A nonzero cap replaces the print quality whether it is higher or lower. A cap of 300
        // turns 600 into 300.
        if (std::uint32_t cap = services::GetResolutionCapForSize(context, 0)) {
            SetDevmodeField16(dst, kOffPrintQuality, static_cast<std::uint16_t>(cap));
        }
    }
    // The resolution code is settled last, after every change to the print quality, so that the
    // code and the public field agree.
    SettleResolutionCodeToPrintQuality(dst, context);
    SetBit(dst, DM_PRINTQUALITY);
}

void SyncItemsAfterPublicMerge(DEVMODEW* merged, const DEVMODEW* caller, DriverContext* context)
{
    // Does nothing without both DEVMODEs and a context.
    if (merged == nullptr || caller == nullptr || context == nullptr) return;
    // The fields both DEVMODEs carry, meaning what the caller asked for and the merge kept.
    std::uint32_t both = GetDevmodeFields(merged) & GetDevmodeFields(caller);
    std::uint32_t flags = MergeFlagsOf(context);

    // Duplex and media type.
    if (both & DM_DUPLEX) SyncDuplexType(merged, context);
    if (both & DM_MEDIATYPE) SetItemValue(context, rdmMediaType, GetDevmodeField32(merged, kOffMediaType));
    // Stamp, user quality macro, module notices.
    services::ReloadSelectedStamp(context);
    std::uint32_t macro = GetItemValue(context, rdmUserPrintMacro);
    if (GetItemValue(context, rdmUseUserMacro) == 1 && macro >= 32 && macro <= 39) {
        // The kMergeKeepExcluded flag is passed through as 1 or 0.
        services::LoadUserQualityMacro(context, (flags & kMergeKeepExcluded) ? 1 : 0);
    }
    services::NotifySettingsModules(context, kModuleEventProfilesChanged, nullptr);
    NotifyModulesPrepare(context);
    SendSettingsModuleCommand(context, kCommandProfilesReload);
    // A user size fitted to a standard paper (build feature 4 only).
    if (IsBuildFeatureOn(kFeatureFitUserSize) && (flags & kMergeImageFormJob))
        FitUserSizeToStandardPaper(merged, caller, context);
    // Resolution.
    if (!(flags & kMergeNoReload)) SyncResolutionFromPrintQuality(merged, context);
    // Source and output paper.
    bool bothPaperSize = (GetDevmodeFields(merged) & DM_PAPERSIZE) && (GetDevmodeFields(caller) & DM_PAPERSIZE);
    std::uint32_t own = GetDevmodeFields(merged);
    // A complete user size without the paper bit on both sides sets the source paper from the
    // size. Otherwise a shared paper bit sets it from the paper number.
    if (IsCompleteUserSize(both, merged) && !bothPaperSize) {
        SetSourcePaperFromPublicSize(merged, context);
    } else if (both & DM_PAPERSIZE) {
        SetSourcePaper(GetDevmodeField16(merged, kOffPaperSize), dmPaperSize, context, merged);
    } else if (both & DM_ORIENTATION) {
        if (IsCompleteUserSize(own, merged) && !(own & DM_PAPERSIZE)) {
            SetSourcePaperFromPublicSize(merged, context);
        } else if (own & DM_PAPERSIZE) {
            SetSourcePaper(GetDevmodeField16(merged, kOffPaperSize), dmPaperSize, context, merged);
        }
    }
    // The output paper is re-applied from its item on every merge.
    SetOutputPaper(static_cast<std::uint16_t>(GetItemValue(context, rdmOutPaperSize)), rdmOutPaperSize, context,
                   merged);
    // Presentation flags, the other code, the UI start mark and the item handlers.
    SetPresentationFlags(context);
    if (IsOtherCodeEmpty(context)) SetOtherCodeItem(context);
    // The UI start mark is cleared before the handlers run.
    SetItemValue(context, wdmUIStart, 0);
    ApplyItemHandlers(context, kHandlerModeAfterMerge);
}

void SyncItemsAfterLoad(DEVMODEW* devmode, int kind, DriverContext* context)
{
    // A missing context ends the sync. The DEVMODE itself is passed on without a check.
    if (context == nullptr) return;
    // The print quality follows the resolution first. The source and output papers are then
    // re-applied from their items.
    SyncPrintQualityFromResolution(devmode, context);
    SetSourcePaper(static_cast<std::uint16_t>(GetItemValue(context, dmPaperSize)), dmPaperSize, context, devmode);
    SetOutputPaper(static_cast<std::uint16_t>(GetItemValue(context, rdmOutPaperSize)), rdmOutPaperSize, context,
                   devmode);
    SetPresentationFlags(context);
    // Only kinds 1, 3 and 4 rewrite the other-code item. Other kinds keep it.
    if (kind == 1 || kind == 3 || kind == 4) SetOtherCodeItem(context);
    SetItemValue(context, wdmUIStart, 0);
    // The modules are told last, after every item above has been synced.
    services::NotifySettingsModules(context, kModuleEventItemsSynced, nullptr);
}

void SyncDevmodeAfterLoad(DEVMODEW* devmode, DriverContext* context, int kind)
{
    SyncItemsAfterLoad(devmode, kind, context);
    // The public duplex is synced after the items. The dmMediaType item is then copied from
    // rdmMediaType.
    SyncPublicDuplex(devmode, context);
    SetItemValue(context, dmMediaType, GetItemValue(context, rdmMediaType));
}

}  // namespace vexl
