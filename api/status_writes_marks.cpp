// Set and verify handlers of the marks printed on the page: header and
// footer (status 47) and the anti-copy pattern (status 55).
#include "api/status_writes.h"

#include "api/item_helpers.h"
#include "api/option_tests.h"
#include "common/core/devmode_services.h"
#include "common/core/items.h"
#include "common/model/ui_lookup.h"

namespace vexl::api {

// ---- 47: header and footer ------------------------------------------------------------------------

namespace {

inline constexpr std::uint32_t kHeaderFooterFlags = 0x7;
inline constexpr std::uint32_t kHeaderFooterStringForm = 2;
inline constexpr std::size_t kHeaderFooterFontName = 8;
inline constexpr std::size_t kHeaderFooterFontNameSize = 32;
inline constexpr std::size_t kHeaderFooterString = 68;
inline constexpr std::size_t kHeaderFooterStringSize = 33;

// One printed field: its flag, switch item, and position and form items
// with their offsets.
struct HeaderFooterField {
    std::uint32_t flag;
    std::uint16_t switchItem;
    std::uint16_t positionItem;
    std::uint16_t formItem;
    std::size_t positionOffset;
};

constexpr HeaderFooterField kHeaderFooterFields[] = {
    {1, rdmHFFuncSelectDate, rdmHFDatePosi, rdmHFDateForm, 44},
    {2, rdmHFFuncSelectPage, rdmHFPagePosi, rdmHFPageForm, 52},
    {4, rdmHFFuncSelectString, rdmHFStrPosi, rdmHFStrForm, 60},
};

// The margin switch's entry is not restricted.
BOOL IsMarginSwitchNotRestricted(DriverContext* instance)
{
    const BlockOffset entry = FindItemUiEntry(rdmFuncSelectMargin, instance);
    return entry == 0 || services::IsUiOptionRestricted(entry, 0, instance) == 0;
}

}  // namespace

// Every check runs before the first item is written, so a refusal while checking leaves the stored
// items as they were. Writing then sets each field's switch, position and form, the string text,
// the margin switch, the font name, the point size and the order. Only a failed text write can
// stop it after earlier items were already set.
int SetHeaderFooter(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // The version is read from the caller's structure and used twice: to pass the minimum API
    // check and to decide whether the order value at offset 104 counts.
    const std::uint32_t version = GetWrittenVersion(id, input);
    if (!PassesMinimumApi(id, version)) return -1;
    // A restricted margin switch refuses the whole write, even when the flags turn every field
    // off.
    if (!IsMarginSwitchNotRestricted(instance)) return -1;
    // The handler's copy carries the flags cut to the three fields; the
    // caller's structure is left as it was passed.
    StatusInput in = CopyStatusInput(id, input);
    // For example, flags 0x1D become 0x5, so only the date field (1) and the string field (4) are
    // checked and switched on.
    in.SetU32(4, in.U32(4) & kHeaderFooterFlags);
    const std::uint32_t flags = in.U32(4);
    // The string text is read once and used by both loops. It must end within 33 bytes only when
    // the string field is on with form 2.
    const StatusText text = in.Text(kHeaderFooterString, kHeaderFooterStringSize);
    for (const HeaderFooterField& field : kHeaderFooterFields) {
        if ((flags & field.flag) == 0) continue;
        // Each field's form is read 4 bytes after its position, e.g. the date field reads its
        // position at 44 and its form at 48.
        const std::uint32_t form = in.U32(field.positionOffset + 4);
        if (!IsValueAccepted(instance, field.positionItem, in.U32(field.positionOffset)) ||
            !IsValueAccepted(instance, field.formItem, form))
            return -1;
        // Only the string field with form 2 needs its text. Text that is not terminated within its
        // 33 bytes, or is empty, is refused.
        if (field.flag == 4 && form == kHeaderFooterStringForm && (!text.terminated || text.text.empty())) return -1;
    }
    const StatusText font = in.Text(kHeaderFooterFontName, kHeaderFooterFontNameSize);
    // Worked out once so that checking and writing agree on whether the order value at offset 104
    // is handled.
    const bool withOrder = version >= 2 && CapabilityAnswers(instance, VEXLDRV_CAPS_HEADER_FOOTER_ORDER);
    // The font name, the point size at offset 40 and the order are checked only when at least one
    // field is on. With flags 0 they are neither checked nor written.
    if (flags != 0) {
        if (!font.terminated || font.text.empty()) return -1;
        // A font that is not installed is reported through RefuseWrite with its own error code,
        // not with a plain -1.
        if (!IsFontInstalled(instance, font.text.c_str())) return RefuseWrite(instance, kApiErrorFontMissing);
        if (!IsValueAccepted(instance, rdmHFFontPoint, in.U32(40))) return -1;
        if (withOrder && !IsValueAccepted(instance, rdmHFFuncSelectOrder, in.U32(104))) return -1;
    }
    for (const HeaderFooterField& field : kHeaderFooterFields) {
        const bool on = (flags & field.flag) != 0;
        // Every field's switch is written, including those that are off. Fields that are off keep
        // their stored position and form.
        SetItemValue(instance, field.switchItem, on ? 1 : 0);
        if (!on) continue;
        SetItemValue(instance, field.positionItem, in.U32(field.positionOffset));
        SetItemValue(instance, field.formItem, in.U32(field.positionOffset + 4));
        if (field.flag == 4 && in.U32(field.positionOffset + 4) == kHeaderFooterStringForm &&
            !SetTextItem(instance, rdmHFString, text.text))
            return -1;
    }
    if (flags != 0) {
        // The margin switch is turned on whenever any field is on. It is never turned off here.
        SetItemValue(instance, rdmFuncSelectMargin, 1);
        if (!SetTextItem(instance, rdmHFFontName, font.text)) return -1;
        SetItemValue(instance, rdmHFFontPoint, in.U32(40));
        if (withOrder) SetItemValue(instance, rdmHFFuncSelectOrder, in.U32(104));
    }
    return 1;
}

// Compares the stored items with the caller's values, using the same three-bit mask as the set
// handler. Extra bits in the flags word therefore cause no mismatch. There is no minimum API
// check.
int VerifyHeaderFooter(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const std::uint32_t version = GetWrittenVersion(id, input);
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t flags = in.U32(4) & kHeaderFooterFlags;
    for (const HeaderFooterField& field : kHeaderFooterFields) {
        const bool on = (flags & field.flag) != 0;
        // A field's switch must match its flag in both directions. A stored switch that is on
        // while the flag is off fails.
        if ((GetItemValue(instance, field.switchItem) != 0) != on) return -1;
        if (!on) continue;
        const std::uint32_t form = in.U32(field.positionOffset + 4);
        if (GetItemValue(instance, field.positionItem) != in.U32(field.positionOffset) ||
            GetItemValue(instance, field.formItem) != form)
            return -1;
        if (field.flag == 4 && form == kHeaderFooterStringForm &&
            GetTextItem(instance, rdmHFString) != in.Text(kHeaderFooterString, kHeaderFooterStringSize).text)
            return -1;
    }
    // With no field on, the font, point size and order are not compared. This matches the set
    // handler, which leaves them untouched in that case.
    if (flags == 0) return 1;
    if (GetTextItem(instance, rdmHFFontName) != in.Text(kHeaderFooterFontName, kHeaderFooterFontNameSize).text)
        return -1;
    if (GetItemValue(instance, rdmHFFontPoint) != in.U32(40)) return -1;
    // Uses the same version and capability condition as the set handler, so the order is compared
    // only where it could have been written.
    if (version >= 2 && CapabilityAnswers(instance, VEXLDRV_CAPS_HEADER_FOOTER_ORDER) &&
        GetItemValue(instance, rdmHFFuncSelectOrder) != in.U32(104))
        return -1;
    return 1;
}

// ---- 55: anti-copy pattern ---------------------------------------------------------------------------

namespace {

// Modes: 1 turns on only the copy guard, 2 prints the pattern text, and 3 prints the text with the
// guard on. Mode 0 switches the function off, and any other mode is refused.
inline constexpr std::uint32_t kCopyGuardOnly = 1;
inline constexpr std::uint32_t kPatternText = 2;
inline constexpr std::uint32_t kPatternTextWithGuard = 3;
// The position value that selects a repeated pattern. Any other position is validated and stored
// as the rdmCopyProtectPosi item.
inline constexpr std::uint32_t kPositionRepeat = 64;
// Only these three background values pass CheckPattern. 255 turns on the white background switch,
// 3 turns on the outline switch, and 0 turns on neither.
inline constexpr std::uint32_t kBackgroundNone = 0;
inline constexpr std::uint32_t kBackgroundOutline = 3;
inline constexpr std::uint32_t kBackgroundWhite = 255;
// Byte offsets and sizes of the pattern text and the font name inside the caller's structure. Each
// size includes the terminator.
inline constexpr std::size_t kPatternTextOffset = 24;
inline constexpr std::size_t kPatternTextSize = 65;
inline constexpr std::size_t kPatternFontOffset = 89;
inline constexpr std::size_t kPatternFontSize = 32;

// The value lies within the Numeric range of the item's entry.
BOOL IsInNumericRange(DriverContext* instance, std::uint16_t item, std::uint32_t value)
{
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    const BlockOffset entry = services::LookupUiEntry(item, instance);
    if (!services::GetUiNumericRange(entry, instance, &minimum, &maximum)) return FALSE;
    // The unsigned input is read as signed, so 0xFFFFFFFF is compared as -1 against the range. A
    // missing numeric range refuses the value.
    const auto signedValue = static_cast<std::int32_t>(value);
    return signedValue >= minimum && signedValue <= maximum;
}

// The angle is printed at positions 0 and repeat; the line pitch only when
// the pattern repeats.
BOOL UsesAngle(std::uint32_t position)
{
    // For example, position 64 uses both the angle and the line pitch, and position 0 uses only
    // the angle. Other positions have their angle stored as 0.
    return position == 0 || position == kPositionRepeat;
}

// Only mode 2 checks the color, density, tile mask and switch pattern. Mode 3 passes over them.
// The text, sizes, style, position and background are checked for both modes.
BOOL CheckPattern(DriverContext* instance, std::uint32_t mode, const StatusInput& in)
{
    if (mode == kPatternText) {
        if (!IsValueAccepted(instance, rdmCopyProtectColor, in.U32(8)) ||
            !IsValueAccepted(instance, rdmCopyProtectDensity, in.U32(12)))
            return FALSE;
        // A tile mask of 0 means no mask and is not checked against the item. The switch pattern
        // must be 0 or 1.
        if (in.U32(16) != 0 && !IsValueAccepted(instance, rdmCopyProtectTileMask, in.U32(16))) return FALSE;
        if (in.U32(20) > 1) return FALSE;
    }
    const StatusText text = in.Text(kPatternTextOffset, kPatternTextSize);
    // The pattern text may be empty. It only has to end within its 65 bytes.
    if (!text.terminated) return FALSE;
    const std::uint32_t position = in.U32(136);
    if (!IsInNumericRange(instance, rdmCopyProtectFontPoint, in.U32(124))) return FALSE;
    if (UsesAngle(position) && !IsInNumericRange(instance, rdmCopyProtectAngle, in.U32(132))) return FALSE;
    if (position == kPositionRepeat && !IsInNumericRange(instance, rdmCopyProtectLinePitch, in.U32(140))) return FALSE;
    if (!IsValueAccepted(instance, rdmCopyProtectFontStyle, in.U32(128))) return FALSE;
    if (position == kPositionRepeat) {
        // For the repeat position the reverse flag at offset 144 must be 0 or 1. Any other
        // position must be accepted by the position item.
        if (in.U32(144) > 1) return FALSE;
    } else if (!IsValueAccepted(instance, rdmCopyProtectPosi, position)) {
        return FALSE;
    }
    const std::uint32_t background = in.U32(148);
    return background == kBackgroundNone || background == kBackgroundOutline || background == kBackgroundWhite;
}

}  // namespace

// Mode 0 only switches the function off. Otherwise the mode and pattern are validated with the
// function switched on, then the guard, pattern, position, background, text and font items are
// written.
int SetCopyProtect(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t mode = in.U32(4);
    // Switching off leaves every pattern item as stored, so switching on again later starts from
    // those values.
    if (mode == 0) {
        SetItemValue(instance, rdmFuncSelectCopyProtect, 0);
        return 1;
    }
    // A model without the copy protection switch keeps none of the pattern: refused.
    if (services::LookupUiEntry(rdmFuncSelectCopyProtect, instance) == 0) return -1;
    // The pattern's values are judged with the function on.
    SetItemValue(instance, rdmFuncSelectCopyProtect, 1);
    // Modes other than 1, 2 and 3 are refused.
    if (mode != kCopyGuardOnly && mode != kPatternText && mode != kPatternTextWithGuard) return -1;
    if (mode != kCopyGuardOnly) {
        if (!CheckPattern(instance, mode, in)) return -1;
        const StatusText font = in.Text(kPatternFontOffset, kPatternFontSize);
        if (!font.terminated || font.text.empty()) return -1;
        // The pattern font must be a terminated, non-empty name of an installed font. A missing
        // font gets the same error code as the header and footer font.
        if (!IsFontInstalled(instance, font.text.c_str())) return RefuseWrite(instance, kApiErrorFontMissing);
    }
    if (mode == kCopyGuardOnly) {
        SetItemValue(instance, rdmCopyProtectFuncSelectCopyGuard, 1);
        // Guard-only mode clears the pattern text. The verify handler checks for exactly this
        // empty text.
        SetTextItem(instance, rdmCopyProtectChar, std::string());
        return 1;
    }
    // Mode 3 turns the guard on and mode 2 turns it off. Mode 2 alone then writes the color,
    // density and mask items.
    SetItemValue(instance, rdmCopyProtectFuncSelectCopyGuard, mode == kPatternTextWithGuard ? 1 : 0);
    if (mode == kPatternText) {
        SetItemValue(instance, rdmCopyProtectColor, in.U32(8));
        SetItemValue(instance, rdmCopyProtectDensity, in.U32(12));
        // The mask pattern switch follows whether the tile mask is non-zero. The tile mask item
        // itself is written only when it is non-zero, so 0 keeps the old mask.
        SetItemValue(instance, rdmCopyProtectFuncSelectMaskPattern, in.U32(16) != 0 ? 1 : 0);
        if (in.U32(16) != 0) SetItemValue(instance, rdmCopyProtectTileMask, in.U32(16));
        SetItemValue(instance, rdmCopyProtectFuncSelectSwitchPattern, in.U32(20));
    }
    const std::uint32_t position = in.U32(136);
    // Repeat stores the reverse flag and line pitch and turns the repeat switch on. Any other
    // position stores the position and turns repeat off, leaving the stored pitch and reverse flag
    // untouched.
    if (position == kPositionRepeat) {
        SetItemValue(instance, rdmCopyProtectFuncSelectRepeat, 1);
        SetItemValue(instance, rdmCopyProtectFuncSelectReverse, in.U32(144));
        SetItemValue(instance, rdmCopyProtectLinePitch, in.U32(140));
    } else {
        SetItemValue(instance, rdmCopyProtectPosi, position);
        SetItemValue(instance, rdmCopyProtectFuncSelectRepeat, 0);
    }
    SetItemValue(instance, rdmCopyProtectAngle, UsesAngle(position) ? in.U32(132) : 0);
    const std::uint32_t background = in.U32(148);
    // The two background switches exclude each other. Background 0 clears both.
    SetItemValue(instance, rdmCopyProtectFuncSelectWhiteBackground, background == kBackgroundWhite ? 1 : 0);
    SetItemValue(instance, rdmCopyProtectFuncSelectOutline, background == kBackgroundOutline ? 1 : 0);
    if (!SetTextItem(instance, rdmCopyProtectChar, in.Text(kPatternTextOffset, kPatternTextSize).text) ||
        !SetTextItem(instance, rdmCopyProtectFontName, in.Text(kPatternFontOffset, kPatternFontSize).text))
        return -1;
    SetItemValue(instance, rdmCopyProtectFontPoint, in.U32(124));
    SetItemValue(instance, rdmCopyProtectFontStyle, in.U32(128));
    return 1;
}

// Mode 0 always passes, without reading the function switch. Every other mode requires the switch
// on and the stored items to equal the input.
int VerifyCopyProtect(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t mode = in.U32(4);
    if (mode == 0) return 1;
    if (GetItemValue(instance, rdmFuncSelectCopyProtect) == 0) return -1;
    const std::uint32_t guard = GetItemValue(instance, rdmCopyProtectFuncSelectCopyGuard);
    // Guard-only mode passes only with the guard on and an empty pattern text. No other item is
    // compared.
    if (mode == kCopyGuardOnly) return guard == 1 && GetTextItem(instance, rdmCopyProtectChar).empty() ? 1 : -1;
    if (guard != (mode == kPatternTextWithGuard ? 1u : 0u)) return -1;
    // The tile mask is compared only when the input's mask is non-zero. The mask pattern switch
    // and the background switches are never compared.
    if (mode == kPatternText && (GetItemValue(instance, rdmCopyProtectColor) != in.U32(8) ||
                                 GetItemValue(instance, rdmCopyProtectDensity) != in.U32(12) ||
                                 GetItemValue(instance, rdmCopyProtectFuncSelectSwitchPattern) != in.U32(20) ||
                                 (in.U32(16) != 0 && GetItemValue(instance, rdmCopyProtectTileMask) != in.U32(16))))
        return -1;
    const std::uint32_t position = in.U32(136);
    if (position == kPositionRepeat) {
        if (GetItemValue(instance, rdmCopyProtectFuncSelectRepeat) != 1 ||
            GetItemValue(instance, rdmCopyProtectFuncSelectReverse) != in.U32(144) ||
            GetItemValue(instance, rdmCopyProtectLinePitch) != in.U32(140))
            return -1;
    } else if (GetItemValue(instance, rdmCopyProtectPosi) != position) {
        return -1;
    }
    // The text comparisons use the text as read from the input even if it is not terminated.
    if (GetTextItem(instance, rdmCopyProtectChar) != in.Text(kPatternTextOffset, kPatternTextSize).text ||
        GetTextItem(instance, rdmCopyProtectFontName) != in.Text(kPatternFontOffset, kPatternFontSize).text)
        return -1;
    return GetItemValue(instance, rdmCopyProtectFontPoint) == in.U32(124) &&
                   GetItemValue(instance, rdmCopyProtectFontStyle) == in.U32(128)
               ? 1
               : -1;
}

}  // namespace vexl::api
