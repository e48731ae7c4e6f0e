// Set and verify handlers of the page-layout and finishing statuses: scaling,
// cover and mark sheets, N-up, duplex, image shift, sorting, staple, punch and
// fold, paper rotation, manual-tray orientation, index rotation, back and
// reverse covers, cover media and folding.
#include "api/status_writes.h"

#include "api/item_helpers.h"
#include "api/versions.h"
#include "common/core/appservices.h"
#include "common/core/devmode_public.h"
#include "common/core/items.h"
#include "common/core/paper_sync.h"
#include "common/core/store.h"

namespace vexl::api {

namespace {

// The on/off switch of these statuses sits at offset 28, and 0 asks for off. The verifiers then
// report success without looking at any item.
BOOL IsSwitchAskedOff(const StatusInput& in)
{
    return in.U32(28) == 0;
}

// A trial on a copy of the DEVMODE part: every write made while it lives is
// taken back when it ends.
class DevmodeTrial {
public:
    // SaveDevmodePart is called in the initializer. A null copy means the trial did not start, and
    // each caller checks Started before making any trial writes.
    explicit DevmodeTrial(DriverContext* instance) : copy_(SaveDevmodePart(instance)), instance_(instance) {}
    // The restore runs on every exit from the trial's scope, early returns included. Writes made
    // only to test a combination therefore never remain after the test.
    ~DevmodeTrial() { RestoreDevmodePart(instance_, copy_, TRUE); }
    // Copying is deleted so that one saved copy is restored by one destructor only.
    DevmodeTrial(const DevmodeTrial&) = delete;
    DevmodeTrial& operator=(const DevmodeTrial&) = delete;
    bool Started() const { return copy_ != nullptr; }

private:
    std::uint8_t* copy_;
    DriverContext* instance_;
};

}  // namespace

// ---- 11: scaling ------------------------------------------------------------------------------

int SetScaling(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const std::uint32_t version = GetWrittenVersion(id, input);
    if (!PassesMinimumApi(id, version)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    // When SwitchOffIfAsked reports the off case handled, the handler succeeds without reading or
    // checking the type and sizes.
    if (SwitchOffIfAsked(instance, in, rdmFuncSelectScale)) return 1;
    const std::uint32_t type = in.U32(4);
    // Checks and writes alternate here. A refusal of the vertical size or the centering therefore
    // comes after rdmScaleType and rdmScaleH have taken their new values.
    if (!IsValueAccepted(instance, rdmScaleType, type)) return -1;
    SetItemValue(instance, rdmScaleType, type);
    // Types 1 and 3 carry a horizontal size at offset 8, and type 3 also a vertical size at 12.
    // Centering at 16 counts from version 2 on. Type 2 instead calls UpdateDependentSettings with
    // 1.
    if (type == 1 || type == 3) {
        if (!IsValueAccepted(instance, rdmScaleH, in.U32(8))) return -1;
        SetItemValue(instance, rdmScaleH, in.U32(8));
        if (type == 3) {
            if (!IsValueAccepted(instance, rdmScaleV, in.U32(12))) return -1;
            SetItemValue(instance, rdmScaleV, in.U32(12));
        }
        if (version >= 2) {
            if (!IsValueAccepted(instance, rdmScaleCentering, in.U32(16))) return -1;
            SetItemValue(instance, rdmScaleCentering, in.U32(16));
        }
    } else if (type == 2) {
        UpdateDependentSettings(instance, 1);
    }
    // The switch takes the raw value at offset 28, written last, after the type and sizes.
    SetItemValue(instance, rdmFuncSelectScale, in.U32(28));
    return 1;
}

int VerifyScaling(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const std::uint32_t version = GetWrittenVersion(id, input);
    const StatusInput in = CopyStatusInput(id, input);
    // An asked off is not compared with the stored switch; it always verifies as 1.
    if (IsSwitchAskedOff(in)) return 1;
    if (GetItemValue(instance, rdmFuncSelectScale) == 0) return -1;
    const std::uint32_t type = in.U32(4);
    if (GetItemValue(instance, rdmScaleType) != type) return -1;
    // Types other than 1 and 3 carry no sizes, so a matching type is enough.
    if (type != 1 && type != 3) return 1;
    if (GetItemValue(instance, rdmScaleH) != in.U32(8)) return -1;
    if (type == 3 && GetItemValue(instance, rdmScaleV) != in.U32(12)) return -1;
    if (version >= 2 && GetItemValue(instance, rdmScaleCentering) != in.U32(16)) return -1;
    return 1;
}

// ---- 12 and 13: cover and mark sheets -----------------------------------------------------------

namespace {

// Ties a status number to its switch, type and tray items, so one write routine and one verify
// routine serve both sheets.
struct SheetRow {
    std::uint32_t status;
    std::uint16_t switchItem;
    std::uint16_t typeItem;
    std::uint16_t trayItem;
};

constexpr SheetRow kCoverSheet = {12, rdmFuncSelectCover, rdmCoverType, rdmCoverInputTray};
constexpr SheetRow kMarkSheet = {13, rdmFuncSelectMark, rdmMarkPaperType, rdmMPInputTray};

// The option of the sheet type exists and is offered.
BOOL IsSheetTypeOffered(DriverContext* instance, std::uint16_t typeItem, std::uint32_t type)
{
    // Option 0 from FindOptionByConstantValue means no option holds the value, and the type is
    // then not offered.
    const std::uint16_t option = FindOptionByConstantValue(instance, typeItem, type);
    return option != 0 && IsItemAvailable(instance, typeItem, option, 1);
}

// Duplex types 17 to 19 print the cover sheets on both sides.
BOOL IsBookletDuplexOn(DriverContext* instance)
{
    // Duplex type 18 with the duplex switch on gives TRUE. Any duplex type with the switch off
    // gives FALSE.
    if (GetItemValue(instance, rdmFuncSelectDuplex) == 0) return FALSE;
    const std::uint32_t type = GetItemValue(instance, rdmDuplexType);
    return type >= 17 && type <= 19;
}

// Writes the type, tray and switch from offsets 4, 8 and 28 with no checks of its own, so each
// caller checks first.
int WriteSheet(DriverContext* instance, const SheetRow& row, const StatusInput& in)
{
    SetItemValue(instance, row.typeItem, in.U32(4));
    SetItemValue(instance, row.trayItem, in.U32(8));
    SetItemValue(instance, row.switchItem, in.U32(28));
    return 1;
}

int VerifySheet(DriverContext* instance, const SheetRow& row, std::uint32_t id, const void* input)
{
    const StatusInput in = CopyStatusInput(id, input);
    if (IsSwitchAskedOff(in)) return 1;
    // Needs the switch on and both the type and the tray equal to the asked values. The tray is
    // compared as the raw input value.
    return GetItemValue(instance, row.switchItem) != 0 && GetItemValue(instance, row.typeItem) == in.U32(4) &&
                   GetItemValue(instance, row.trayItem) == in.U32(8)
               ? 1
               : -1;
}

}  // namespace

int SetCoverSheet(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const SheetRow& row = kCoverSheet;
    if (SwitchOffIfAsked(instance, in, row.switchItem)) return 1;
    const std::uint32_t type = in.U32(4);
    // Both values must be accepted on their own before the trial tests them together.
    if (!IsValueAccepted(instance, row.typeItem, type) || !IsValueAccepted(instance, row.trayItem, in.U32(8)))
        return -1;
    {
        // The trial gives the cover-sheet items the asked values, so that GetValueCheckCode and
        // IsSheetTypeOffered judge them in context. The trial's end puts the DEVMODE part back
        // before WriteSheet writes for real.
        DevmodeTrial trial(instance);
        if (!trial.Started()) return RefuseWrite(instance, kApiErrorFailure);
        SetItemValue(instance, row.switchItem, 1);
        SetItemValue(instance, row.typeItem, type);
        SetItemValue(instance, row.trayItem, in.U32(8));
        // Only type 3 is subject to the check-code test, and a code of 5 refuses it.
        if (type == 3 && GetValueCheckCode(instance, row.typeItem, type) == 5) return -1;
        // While a booklet duplex type is on, the sheet type must also be an offered option.
        if (IsBookletDuplexOn(instance) && !IsSheetTypeOffered(instance, row.typeItem, type)) return -1;
    }
    // WriteSheet runs after the trial's scope has closed, so it writes onto the restored DEVMODE
    // part.
    return WriteSheet(instance, row, in);
}

int VerifyCoverSheet(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    return VerifySheet(instance, kCoverSheet, id, input);
}

int SetMarkSheet(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const SheetRow& row = kMarkSheet;
    if (SwitchOffIfAsked(instance, in, row.switchItem)) return 1;
    const std::uint32_t type = in.U32(4);
    if (!IsValueAccepted(instance, row.typeItem, type) || !IsValueAccepted(instance, row.trayItem, in.U32(8)))
        return -1;
    // The mark sheet uses no trial: its type is tested only for being offered under the current
    // settings.
    if (!IsSheetTypeOffered(instance, row.typeItem, type)) return -1;
    return WriteSheet(instance, row, in);
}

int VerifyMarkSheet(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    return VerifySheet(instance, kMarkSheet, id, input);
}

// ---- 18: image shift ------------------------------------------------------------------------------

int SetImageShift(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t direction = in.U32(4);
    // The margins at offsets 8 and 12 are in tenths of a millimetre. They are converted to dots
    // first, so both the acceptance test and the stored items use dots.
    const std::uint32_t x = TenthMmAsDots(in.U32(8));
    const std::uint32_t y = TenthMmAsDots(in.U32(12));
    if (!IsValueAccepted(instance, rdmShiftDir, direction) || !IsValueAccepted(instance, rdmShiftMarginX, x) ||
        !IsValueAccepted(instance, rdmShiftMarginY, y))
        return -1;
    SetItemValue(instance, rdmShiftDir, direction);
    SetItemValue(instance, rdmShiftMarginX, x);
    SetItemValue(instance, rdmShiftMarginY, y);
    // Setting the shift always turns the margin switch on; this status has no off request.
    SetItemValue(instance, rdmFuncSelectMargin, 1);
    return 1;
}

int VerifyImageShift(DriverContext* instance, std::uint32_t, const void*, std::uint8_t*, std::uint32_t)
{
    // Only the margin switch is checked, not the direction or the margins.
    return GetItemValue(instance, rdmFuncSelectMargin) != 0 ? 1 : -1;
}

// ---- 19: sorting ------------------------------------------------------------------------------------

int SetSorting(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const std::uint32_t version = GetWrittenVersion(id, input);
    if (!PassesMinimumApi(id, version)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    if (SwitchOffIfAsked(instance, in, rdmFuncSelectSort)) return 1;
    const std::uint32_t type = in.U32(4);
    if (!IsValueAccepted(instance, rdmSortType, type)) return -1;
    // The separation-sheet fields at offsets 8 and 12 count only from version 2 on, and only when
    // the separation-cycle capability answers; otherwise they are ignored.
    const bool withSheet = version >= 2 && CapabilityAnswers(instance, VEXLDRV_CAPS_SEPARATION_CYCLE_MAX);
    const std::uint32_t sheet = in.U32(8);
    if (withSheet) {
        if (!IsValueAccepted(instance, rdmExtOutput2SeparationSheet, sheet)) return -1;
        // The cycle at offset 12 is checked only when the sheet value is 1.
        if (sheet == 1 && !IsValueAccepted(instance, rdmSeparationSheetCycle, in.U32(12))) return -1;
    }
    // Every check finishes before the first write, so a refusal leaves the sorting items
    // unchanged.
    SetItemValue(instance, rdmSortType, type);
    if (withSheet) {
        SetItemValue(instance, rdmExtOutput2SeparationSheet, sheet);
        if (sheet == 1) SetItemValue(instance, rdmSeparationSheetCycle, in.U32(12));
    }
    SetItemValue(instance, rdmFuncSelectSort, in.U32(28));
    return 1;
}

int VerifySorting(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const std::uint32_t version = GetWrittenVersion(id, input);
    const StatusInput in = CopyStatusInput(id, input);
    if (IsSwitchAskedOff(in)) return 1;
    if (GetItemValue(instance, rdmFuncSelectSort) == 0) return -1;
    // Only the switch and, when offered, the separation sheet are compared. The sort type and the
    // cycle are not.
    if (version >= 2 && CapabilityAnswers(instance, VEXLDRV_CAPS_SEPARATION_CYCLE_MAX) &&
        GetItemValue(instance, rdmExtOutput2SeparationSheet) != in.U32(8))
        return -1;
    return 1;
}

// ---- 28: paper rotation -----------------------------------------------------------------------------

namespace {

// Values of the rotation mode at offset 8, read from version 2 on.
inline constexpr std::uint32_t kRotationModeLayout = 1;
inline constexpr std::uint32_t kRotationModeRotate = 2;

}  // namespace

int SetPaperRotation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const std::uint32_t version = GetWrittenVersion(id, input);
    if (!PassesMinimumApi(id, version)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t rotation = in.U32(4);
    // Version 1 carries only the rotation at offset 4. It is written to rdmExtOutputPaperRotation
    // alone, and the mode is left as it is.
    if (version <= 1) {
        if (!IsValueAccepted(instance, rdmExtOutputPaperRotation, rotation)) return -1;
        SetItemValue(instance, rdmExtOutputPaperRotation, rotation);
        return 1;
    }
    const std::uint32_t mode = in.U32(8);
    if (!IsValueAccepted(instance, rdmRotationMode, mode)) return -1;
    // The rotation is checked and written only in rotate mode; in every other mode it is ignored.
    if (mode == kRotationModeRotate && !IsValueAccepted(instance, rdmExtOutputPaperRotation, rotation)) return -1;
    // From version 3 on, layout mode also carries an N-up layout at offset 12 and a book layout at
    // 16. Each is used only while its item is available.
    const bool layouts = version >= 3 && mode == kRotationModeLayout;
    const bool nup = layouts && IsItemAvailable(instance, rdmNupLayout, 0, 1);
    const bool book = layouts && IsItemAvailable(instance, rdmBookLayout, 0, 1);
    if (nup && !IsValueAccepted(instance, rdmNupLayout, in.U32(12))) return -1;
    if (book && !IsValueAccepted(instance, rdmBookLayout, in.U32(16))) return -1;
    // All checks finish before the first write, so a refusal changes nothing.
    SetItemValue(instance, rdmRotationMode, mode);
    if (mode == kRotationModeRotate) SetItemValue(instance, rdmExtOutputPaperRotation, rotation);
    if (nup) SetItemValue(instance, rdmNupLayout, in.U32(12));
    if (book) SetItemValue(instance, rdmBookLayout, in.U32(16));
    return 1;
}

int VerifyPaperRotation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const std::uint32_t version = GetWrittenVersion(id, input);
    const StatusInput in = CopyStatusInput(id, input);
    if (version <= 1) return GetItemValue(instance, rdmExtOutputPaperRotation) == in.U32(4) ? 1 : -1;
    const std::uint32_t mode = in.U32(8);
    if (GetItemValue(instance, rdmRotationMode) != mode) return -1;
    if (mode == kRotationModeRotate && GetItemValue(instance, rdmExtOutputPaperRotation) != in.U32(4)) return -1;
    if (version >= 3 && mode == kRotationModeLayout) {
        if (IsItemAvailable(instance, rdmNupLayout, 0, 1) && GetItemValue(instance, rdmNupLayout) != in.U32(12))
            return -1;
        if (IsItemAvailable(instance, rdmBookLayout, 0, 1) && GetItemValue(instance, rdmBookLayout) != in.U32(16))
            return -1;
    }
    return 1;
}

// ---- 58: orientation of the manual tray ----------------------------------------------------------------

int SetManualTrayOrientation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // Zero turns the item off without reading or checking the orientation at offset 8.
    const std::uint32_t on = in.U32(4);
    if (on == 0) {
        SetItemValue(instance, rdmExtOutput2OrientationManualTray, 0);
        return 1;
    }
    if (!IsValueAccepted(instance, rdmExtOutput2OrientationManualTray, on) ||
        !IsValueAccepted(instance, rdmOrientationManualTray, in.U32(8)))
        return -1;
    SetItemValue(instance, rdmExtOutput2OrientationManualTray, on);
    SetItemValue(instance, rdmOrientationManualTray, in.U32(8));
    return 1;
}

int VerifyManualTrayOrientation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*,
                                std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    if (GetItemValue(instance, rdmExtOutput2OrientationManualTray) != in.U32(4)) return -1;
    // While the item is off, the orientation is not compared.
    if (in.U32(4) != 0 && GetItemValue(instance, rdmOrientationManualTray) != in.U32(8)) return -1;
    return 1;
}

// ---- 62: index rotation ------------------------------------------------------------------------------

namespace {

// Index rotation can be set only while rdmMediaType holds this value. With any other media the
// request is refused as a combination.
inline constexpr std::uint32_t kIndexMediaType = 272;

}  // namespace

int SetIndexRotation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t value = in.U32(4);
    if (value > 2) return -1;
    if (GetItemValue(instance, rdmMediaType) != kIndexMediaType)
        return RefuseWrite(instance, kApiErrorCombinationRefused);
    // Value 0 turns both items off, 1 turns on rotation only, and 2 turns on rotation and shift
    // print.
    SetItemValue(instance, rdmExtOutputIndexRotation, value >= 1 ? 1 : 0);
    SetItemValue(instance, rdmExtOutputShiftPrint, value == 2 ? 1 : 0);
    return 1;
}

int VerifyIndexRotation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t value = in.U32(4);
    const bool rotation = GetItemValue(instance, rdmExtOutputIndexRotation) != 0;
    const bool shift = GetItemValue(instance, rdmExtOutputShiftPrint) != 0;
    // Uses the same mapping as the setter. Value 2 needs both items nonzero, 1 needs rotation on
    // and shift off, and 0 needs both off.
    return rotation == (value >= 1) && shift == (value == 2) ? 1 : -1;
}

// ---- 64 and 65: back cover and reverse cover -----------------------------------------------------------

namespace {

// One row per cover status. It maps each asked value to the type stored in the cover's type item.
struct CoverRow {
    std::uint32_t status;
    std::uint16_t switchItem;
    std::uint16_t typeItem;
    std::uint16_t trayItem;
    std::uint32_t types[4];  // the stored type of each asked value 1 to 3; index 0 unused
    // The highest asked value: 3 for the back cover and 2 for the reverse cover. Higher values are
    // refused before types is indexed, so the index never passes 3.
    std::uint32_t lastValue;
};

// The back cover maps asked 1 to type 0, 2 to type 2 and 3 to type 3. The reverse cover maps 1 to
// type 1 and 2 to type 2.
constexpr CoverRow kBackCover = {64, rdmFuncSelectBack, rdmBackCoverType, rdmBackCoverInputTray, {0, 0, 2, 3}, 3};
constexpr CoverRow kReverseCover = {
    65, rdmFuncSelectReverseCover, rdmReverseCoverType, rdmReverseCoverInputTray, {0, 1, 2, 0}, 2};

// An asked value of 3 needs duplex on. Only the back cover accepts 3, and its stored type for 3 is
// also 3, which is the type the check-code test in the trial looks at.
inline constexpr std::uint32_t kCoverBothSides = 3;

BOOL IsCoverOutsideOffered(DriverContext* instance)
{
    return IsItemAvailable(instance, rdmExtOutput2ReverseCoverOutside, 0, 1);
}

int SetCover(DriverContext* instance, const CoverRow& row, std::uint32_t id, const void* input)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t value = in.U32(4);
    if (value == 0) {
        SetItemValue(instance, row.switchItem, 0);
        return 1;
    }
    if (value > row.lastValue) return -1;
    if (value == kCoverBothSides && GetItemValue(instance, rdmFuncSelectDuplex) == 0)
        return RefuseWrite(instance, kApiErrorCombinationRefused);
    const std::uint32_t tray = in.U32(8);
    if (!IsValueAccepted(instance, row.trayItem, tray)) return -1;
    const std::uint32_t type = row.types[value];
    // Whether the outside item is offered is asked before the trial, so the trial's writes cannot
    // change that answer.
    const bool outside = IsCoverOutsideOffered(instance);
    {
        // The trial writes the switch, tray and type, so the check code and the outside value are
        // judged with the cover on. Its end restores the DEVMODE part before the real writes
        // below.
        DevmodeTrial trial(instance);
        if (!trial.Started()) return RefuseWrite(instance, kApiErrorFailure);
        SetItemValue(instance, row.switchItem, 1);
        SetItemValue(instance, row.trayItem, tray);
        SetItemValue(instance, row.typeItem, type);
        // A check code of 5 for type 3 is refused with the refused-combination code. The
        // cover-sheet trial refuses the same case with a plain -1 instead.
        if (type == kCoverBothSides && GetValueCheckCode(instance, row.typeItem, type) == 5)
            return RefuseWrite(instance, kApiErrorCombinationRefused);
        // rdmExtOutput2ReverseCoverOutside is shared by both covers and taken from offset 12.
        if (outside && !IsValueAccepted(instance, rdmExtOutput2ReverseCoverOutside, in.U32(12))) return -1;
    }
    SetItemValue(instance, row.switchItem, 1);
    SetItemValue(instance, row.typeItem, type);
    SetItemValue(instance, row.trayItem, tray);
    if (outside) SetItemValue(instance, rdmExtOutput2ReverseCoverOutside, in.U32(12));
    return 1;
}

int VerifyCover(DriverContext* instance, const CoverRow& row, std::uint32_t id, const void* input)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t value = in.U32(4);
    // An asked 0 verifies only while the switch is off. Other values compare the mapped type and
    // the tray, but not the switch.
    if (value == 0) return GetItemValue(instance, row.switchItem) == 0 ? 1 : -1;
    if (value > row.lastValue) return -1;
    if (GetItemValue(instance, row.typeItem) != row.types[value]) return -1;
    if (GetItemValue(instance, row.trayItem) != in.U32(8)) return -1;
    if (IsCoverOutsideOffered(instance) && GetItemValue(instance, rdmExtOutput2ReverseCoverOutside) != in.U32(12))
        return -1;
    return 1;
}

}  // namespace

int SetBackCover(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    return SetCover(instance, kBackCover, id, input);
}

int VerifyBackCover(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    return VerifyCover(instance, kBackCover, id, input);
}

int SetReverseCover(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    return SetCover(instance, kReverseCover, id, input);
}

int VerifyReverseCover(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    return VerifyCover(instance, kReverseCover, id, input);
}

// ---- 66: cover media ----------------------------------------------------------------------------------

int SetCoverMedia(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // One accepted value is copied to all five media items, but only rdmCoverMediaType judges
    // whether it is accepted.
    static constexpr std::uint16_t kMediaItems[] = {rdmCoverMediaType, rdmBackCoverMediaType, rdmMPInputMediaType,
                                                    rdmChapterMediaType, rdmReverseCoverMediaType};
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t value = in.U32(4);
    if (!IsValueAccepted(instance, rdmCoverMediaType, value)) return -1;
    for (std::uint16_t item : kMediaItems) SetItemValue(instance, item, value);
    return 1;
}

// ---- 79: folding --------------------------------------------------------------------------------------

namespace {

// Type 255 at offset 4 asks for folding off, and then only the folding switch is cleared.
inline constexpr std::uint32_t kFoldingOff = 255;

// The sub-type item of folding types 5, 6 and 7; 0 for the others.
std::uint16_t FoldingSubTypeItem(std::uint32_t type)
{
    switch (type) {
    case 5:
        return rdmFoldingLongFanType;
    case 6:
        return rdmFoldingCustomType;
    case 7:
        return rdmFoldingProgramType;
    default:
        return 0;
    }
}

}  // namespace

int SetFolding(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t type = in.U32(4);
    if (type == kFoldingOff) {
        SetItemValue(instance, rdmFunc2SelectFolding, 0);
        return 1;
    }
    // Bit 0 of the value at offset 12 is the punch and bit 1 the corner; the other bits are
    // dropped. For example, 3 gives punch 1 and corner 1, and 2 gives punch 0 and corner 1.
    const std::uint32_t punch = in.U32(12) & 1;
    const std::uint32_t corner = (in.U32(12) >> 1) & 1;
    const std::uint16_t subTypeItem = FoldingSubTypeItem(type);
    // The switch must accept 1, and every check comes before the first write.
    if (!IsValueAccepted(instance, rdmFunc2SelectFolding, 1) ||
        !IsValueAccepted(instance, rdmFunc2SelectFoldingPunch, punch) ||
        !IsValueAccepted(instance, rdmFunc2SelectFoldingCorner, corner) ||
        !IsValueAccepted(instance, rdmFoldingType, type))
        return -1;
    // The sub-type at offset 8 is read only for types 5 to 7.
    if (subTypeItem != 0 && !IsValueAccepted(instance, subTypeItem, in.U32(8))) return -1;
    SetItemValue(instance, rdmFunc2SelectFolding, 1);
    SetItemValue(instance, rdmFunc2SelectFoldingPunch, punch);
    SetItemValue(instance, rdmFunc2SelectFoldingCorner, corner);
    SetItemValue(instance, rdmFoldingType, type);
    if (subTypeItem != 0) SetItemValue(instance, subTypeItem, in.U32(8));
    return 1;
}

int VerifyFolding(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // An asked off verifies without looking at the switch. Any other type verifies while the
    // switch is on, without comparing the type or sub-type.
    if (in.U32(4) == kFoldingOff) return 1;
    return GetItemValue(instance, rdmFunc2SelectFolding) != 0 ? 1 : -1;
}

}  // namespace vexl::api
