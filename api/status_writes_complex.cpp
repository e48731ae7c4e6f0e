// The set and verify handlers of the statuses that do more than write a
// value: the preset file (1), the paper sizes (7, 8), the job information
// (10), the interface's own watermark (16), the watermark selection (17) and
// the driver information selectors (50). Every handler reads the caller's
// structure through its own copy and never writes into it; it checks every
// field before it writes anything, so that a refused write has stored
// nothing outside the settings the engine puts back.
#include "api/status_writes_complex.h"

#include "api/descriptors.h"
#include "api/devmode_delivery.h"
#include "api/frame.h"
#include "api/item_helpers.h"
#include "api/job_control.h"
#include "api/option_tests.h"
#include "api/status_writes.h"
#include "api/validators.h"
#include "api/versions.h"
#include "common/core/admin_locks.h"
#include "common/core/appservices.h"
#include "common/core/file_names.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/paper_sync.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/model/compile_state.h"
#include "common/model/constraints.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/job_control.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_files.h"
#include "platform/devmode.h"
#include "platform/spooler.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vexl::api {

namespace {

// The dmPaperSize value that makes SetPaperSize take the width and length at +8 and +12 as a
// custom size.
constexpr std::uint32_t kCustomPaper = 256;
// The output paper value that needs structure version 2 and brings in the output free-size width
// and length.
constexpr std::uint32_t kOutputCustomPaper = 448;
// An output value that skips the strict value check in SetOutputPaper; IsPaperFreeSize then also
// tests the source paper size.
constexpr std::uint32_t kOutputSameAsSource = 1024;
// A custom width or length above this (in 0.1 mm) is not written to dmPaperWidth/dmPaperLength:
// both become 0 and rdmFuncSelectFreeShortOver becomes 1, so only the dots items keep the size.
constexpr std::uint32_t kFreeSizeDevmodeLimit = 32760;
// The stamp slot that SetWatermark and the stamp-copy selector save into. Status 17 stores it in
// rdmWmID as it is, while a listed stamp number is stored minus one.
constexpr std::uint32_t kInterfaceStampSlot = 256;

// ---- small services ----------------------------------------------------------------------

std::u16string Widen(const std::string& text)
{
    // Empty text answers empty without calling the conversion.
    if (text.empty()) return {};
    // Room for one wide unit per input byte plus the terminator.
    std::u16string wide(text.size() + 1, u'\0');
    const int written =
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    // Passing -1 as the source length makes written count the terminator, so it is dropped here:
    // "abc" gives written 4 and a size of 3. A failed conversion (0) gives empty text.
    wide.resize(written > 0 ? static_cast<std::size_t>(written - 1) : 0);
    return wide;
}

// An empty text counts as all digits (all_of over an empty range), which the optional password
// checks rely on.
bool IsDigitText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty, or from minimum to maximum digits.
bool IsOptionalPin(const std::string& text, std::size_t minimum, std::size_t maximum)
{
    // With minimum 4 and maximum 8: "" passes, "123" and "123456789" fail, "12a4" fails, "1234"
    // passes.
    return text.empty() || (text.size() >= minimum && text.size() <= maximum && IsDigitText(text));
}

// The size passed is one more than the text, so the terminator is copied into the item with the
// text.
void WriteText(DriverContext* instance, std::uint16_t item, const std::string& text)
{
    SetItemBytes(instance, item, text.c_str(), text.size() + 1);
}

// For items that hold UTF-16 text: the text is widened from the ANSI code page first; a missing
// item writes nothing.
void WriteWideText(DriverContext* instance, std::uint16_t item, const std::string& text)
{
    const std::u16string wide = Widen(text);
    if (SettingItemDescriptor* d = FindItem(instance, item)) SetItemString(instance, d, wide.c_str());
}

// The text of an 8-bit text item, up to its terminator or its length.
std::string ReadText(DriverContext* instance, std::uint16_t item)
{
    // Empty when the item is not found or has no address. strnlen is bounded by the item length,
    // so an item with no terminator reads as its full length.
    SettingItemDescriptor* d = FindItem(instance, item);
    const std::uint8_t* at = d ? GetItemAddress(instance, d) : nullptr;
    if (at == nullptr) return {};
    const char* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, ItemLength(*d)));
}

HANDLE PrinterOf(DriverContext* instance)
{
    return instance->printer;
}

const WCHAR* SettingsIniPath(DriverContext* instance)
{
    return GetSettingsIniPath(instance);
}

// Stores one item in the settings file at once, rather than waiting for a later store of all
// items; a missing item stores nothing.
void StoreNow(DriverContext* instance, std::uint16_t item)
{
    if (SettingItemDescriptor* d = FindItem(instance, item))
        StoreItem(PrinterOf(instance), instance, d, SettingsIniPath(instance));
}

// The added bits go in before the removed bits come out, so a bit named in both ends up cleared.
void SetDevmodeFieldBits(DriverContext* instance, std::uint32_t add, std::uint32_t remove)
{
    SetItemValue(instance, dmFields, (GetItemValue(instance, dmFields) | add) & ~remove);
}

// Locks are considered only when the feature class is on and at least one lock is set.
bool AdminLocksApply(DriverContext* instance)
{
    return IsFeatureClassOn(instance, kFeatureAdminLocks, 0) != 0 && IsAnyLockSet(instance) != 0;
}

// Records the chapter slot in the API record; does nothing when the work area or its record is
// absent.
void SetCurrentChapterSlot(DriverContext* instance, std::uint32_t slot)
{
    if (instance->workArea != nullptr && instance->workArea->apiRecord != nullptr)
        instance->workArea->apiRecord->chapterIndex = slot;
}

// ---- status 1: preset file ---------------------------------------------------------------

}  // namespace

// Loads a preset file given by path and then pushes the loaded job-control values and regular
// items to their stores; it answers 1 or -1.
int SetPresetFile(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // Print methods 3, 5 and 7 refuse the preset load before the path is read, without setting a
    // last error.
    const std::uint32_t method = GetItemValue(instance, rdmPrnMethod);
    if (method == 3 || method == 5 || method == 7) return -1;
    // The path is the 260-byte field at +4.
    const StatusText path = in.Text(4, 260);
    // An unterminated or empty path refuses with the bad-file error before any file access.
    if (!path.terminated || path.text.empty()) return RefuseWrite(instance, kApiErrorBadFile);
    const std::u16string widePath = Widen(path.text);
    // A relative path or one that does not exist is refused, so the load below only runs on an
    // existing absolute path.
    if (!IsAbsolutePath(widePath.c_str()) || !FileExists(widePath.c_str()))
        return RefuseWrite(instance, kApiErrorBadFile);
    // The locks are checked in the section the load below reads.
    if (AdminLocksApply(instance) &&
        !CheckFileAgainstLocks(instance, widePath.c_str(), GetPlainLoadSection(widePath.c_str(), instance).c_str(), 0))
        return -1;

    // Chapter slot 1 is recorded in the API record before the load.
    SetCurrentChapterSlot(instance, 1);
    LoadSettingsFile(PrinterOf(instance), widePath.c_str(), 0, instance);
    // A refused file header loaded nothing: nothing goes out to the plug-in
    // or the stored settings then.
    if (GetSettingsFileError(instance) == 1) return RefuseWrite(instance, kApiErrorPresetLoad);
    // With the margin function off after the load, the margin items are reset.
    if (GetItemValue(instance, rdmFuncSelectMargin) == 0) ResetMarginItems(instance);
    // The loaded job-control values are read into their items and then stored per slot: 2 owner, 4
    // password, 8 user id, 16 document, 128 stored password and 2048.
    LoadJobControlValues(instance, 1);
    for (std::uint32_t slot : {2u, 4u, 8u, 16u, 128u, 2048u}) StoreJobControlValue(instance, slot);
    // Last, the regular items are stored, so only a file that loaded reaches the stored settings.
    StoreRegularItems(PrinterOf(instance), instance);
    return 1;
}

namespace {

// ---- status 7: paper size ----------------------------------------------------------------

// A custom size as it is stored: the width never above the length.
struct CustomSize {
    // Both in 0.1 mm, as the structure gives them.
    std::uint32_t width;
    std::uint32_t length;
};

// Swaps the structure's width (+8) and length (+12) when the width is larger: 3000 by 2000 becomes
// width 2000, length 3000.
CustomSize NormalizedCustomSize(const StatusInput& in)
{
    const std::uint32_t width = in.U32(8);
    const std::uint32_t length = in.U32(12);
    return width > length ? CustomSize{length, width} : CustomSize{width, length};
}

// Example: 40000 by 20000 is beyond the limit (length 40000 > 32760); 20000 by 30000 is not.
bool IsBeyondDevmodeRange(const CustomSize& size)
{
    return size.width > kFreeSizeDevmodeLimit || size.length > kFreeSizeDevmodeLimit;
}

}  // namespace

// Writes the source paper size (status 7), with a custom size and, from version 2, its orientation
// at +16; a refused paper combination restores every item the custom path changed.
int SetPaperSize(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // The copy is taken before the version gate; the version is read from the caller's structure.
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t v = GetWrittenVersion(id, input);
    if (!PassesMinimumApi(id, v)) return -1;
    const std::uint32_t paper = in.U32(4);
    // The paper value must have check answer 1.
    if (!IsValueAccepted(instance, dmPaperSize, paper)) return -1;
    // Under admin locks, a message that AlertNamesMessage shows for this value refuses the write.
    if (AdminLocksApply(instance) && AlertNamesMessage(instance, dmPaperSize, 10205, paper, 1)) return -1;
    const bool custom = paper == kCustomPaper;
    // Computed for every paper but only used on the custom path.
    const CustomSize size = NormalizedCustomSize(in);
    if (custom) {
        // The normalized size must lie in the instance's custom range; the orientation is checked
        // before anything is written.
        if (!IsCustomSizeInRange(instance, size.width, size.length)) return -1;
        if (v >= 2 && !IsValueAccepted(instance, rdmPaperFreeSizeOrient, in.U32(16))) return -1;
    }

    // A standard size needs no combination check: the paper goes in, DM_PAPERSIZE is set and the
    // width and length bits are cleared.
    if (!custom) {
        SetItemValue(instance, dmPaperSize, paper);
        SetDevmodeFieldBits(instance, DM_PAPERSIZE, DM_PAPERLENGTH | DM_PAPERWIDTH);
        UpdateDependentSettings(instance, 1);
        return 1;
    }
    // Every item the custom path writes before the combination check, kept so a refusal can put
    // all of them back; the orientation is not kept because it is written only after the check
    // passes.
    struct Kept {
        std::uint32_t paper, width, length, fields, shortOver, freeWidth, freeLength;
    };
    const Kept kept{GetItemValue(instance, dmPaperSize),
                    GetItemValue(instance, dmPaperWidth),
                    GetItemValue(instance, dmPaperLength),
                    GetItemValue(instance, dmFields),
                    GetItemValue(instance, rdmFuncSelectFreeShortOver),
                    GetItemValue(instance, rdmPaperFreeSizeWidth),
                    GetItemValue(instance, rdmPaperFreeSizeLength)};
    SetItemValue(instance, dmPaperSize, paper);
    // Sizes beyond the limit set the short-over flag to 1; sizes within it set it to 0, clearing
    // one left by an earlier write.
    const bool beyond = IsBeyondDevmodeRange(size);
    SetItemValue(instance, rdmFuncSelectFreeShortOver, beyond ? 1 : 0);
    // Beyond the limit the size is kept only by the dots items; dmFields marks a paper size and
    // not a width and length.
    if (beyond) {
        SetItemValue(instance, dmPaperWidth, 0);
        SetItemValue(instance, dmPaperLength, 0);
        SetDevmodeFieldBits(instance, DM_PAPERSIZE, DM_PAPERLENGTH | DM_PAPERWIDTH);
    } else {
        // Within the limit the size goes to the devmode fields in 0.1 mm, and dmFields marks width
        // and length instead of paper size.
        SetItemValue(instance, dmPaperWidth, size.width);
        SetItemValue(instance, dmPaperLength, size.length);
        SetDevmodeFieldBits(instance, DM_PAPERLENGTH | DM_PAPERWIDTH, DM_PAPERSIZE);
    }
    // The structure gives 0.1 mm whatever unit the pages display.
    SetItemValue(instance, rdmPaperFreeSizeWidth, TenthMmAsDots(size.width));
    // The dots are in 1200 dpi: 2540 (254 mm, 10 inches) becomes 12000 dots.
    SetItemValue(instance, rdmPaperFreeSizeLength, TenthMmAsDots(size.length));
    // The combination is judged with the new values in place; on refusal all seven kept values go
    // back and the combination error is set.
    if (IsPaperCombinationRefused(instance)) {
        SetItemValue(instance, dmPaperSize, kept.paper);
        SetItemValue(instance, dmPaperWidth, kept.width);
        SetItemValue(instance, dmPaperLength, kept.length);
        SetItemValue(instance, dmFields, kept.fields);
        SetItemValue(instance, rdmFuncSelectFreeShortOver, kept.shortOver);
        SetItemValue(instance, rdmPaperFreeSizeWidth, kept.freeWidth);
        SetItemValue(instance, rdmPaperFreeSizeLength, kept.freeLength);
        return RefuseWrite(instance, kApiErrorCombinationRefused);
    }
    // Only from structure version 2, and only once the combination has passed.
    if (v >= 2) SetItemValue(instance, rdmPaperFreeSizeOrient, in.U32(16));
    // Dependent settings are updated only after a write that passed.
    UpdateDependentSettings(instance, 1);
    return 1;
}

// Answers 1 when the stored paper matches the structure as SetPaperSize would have written it, -1
// otherwise.
int VerifyPaperSize(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t v = GetWrittenVersion(id, input);
    // The paper value must match; a non-custom paper then needs nothing more.
    if (GetItemValue(instance, dmPaperSize) != in.U32(4)) return -1;
    if (in.U32(4) != kCustomPaper) return 1;
    // The same normalization as the write, so a structure with width and length swapped still
    // verifies.
    const CustomSize size = NormalizedCustomSize(in);
    // With the short-over flag set the devmode fields hold 0 and the size is not compared: a 40000
    // by 20000 size verifies on paper and orientation alone.
    if (GetItemValue(instance, rdmFuncSelectFreeShortOver) == 0) {
        if (GetItemValue(instance, dmPaperWidth) != size.width || GetItemValue(instance, dmPaperLength) != size.length)
            return -1;
        // The dots are recomputed from the asked size, so the comparison matches the write's
        // conversion exactly.
        if (GetItemValue(instance, rdmPaperFreeSizeWidth) != TenthMmAsDots(size.width) ||
            GetItemValue(instance, rdmPaperFreeSizeLength) != TenthMmAsDots(size.length))
            return -1;
    }
    // The orientation is compared only for structures of version 2 or later.
    if (v >= 2 && GetItemValue(instance, rdmPaperFreeSizeOrient) != in.U32(16)) return -1;
    return 1;
}

namespace {

// ---- status 8: output paper size ----------------------------------------------------------

}  // namespace

// Writes the output paper size (status 8), and for the custom output size also its width, length
// and, from version 3, orientation; a refused combination restores the kept values.
int SetOutputPaper(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t v = GetWrittenVersion(id, input);
    if (!PassesMinimumApi(id, v)) return -1;
    const std::uint32_t paper = in.U32(4);
    // The value must have check answer 1, and unless it is the same-as-source value it must also
    // pass the strict check, which refuses a value allowed only while a second judge holds.
    if (!IsValueAccepted(instance, rdmOutPaperSize, paper)) return -1;
    if (paper != kOutputSameAsSource && !IsValueStrictlyAccepted(instance, rdmOutPaperSize, paper)) return -1;
    const bool custom = paper == kOutputCustomPaper;
    // Converted to dots before the checks, so the free-size items are tested in the unit they
    // store.
    const std::uint32_t width = TenthMmAsDots(in.U32(8));
    const std::uint32_t length = TenthMmAsDots(in.U32(12));
    if (custom) {
        // A version 1 structure has no custom size fields, so the custom output size is refused
        // there.
        if (v < 2) return -1;
        if (!IsValueStrictlyAccepted(instance, rdmPrintFreeSizeWidth, width) ||
            !IsValueStrictlyAccepted(instance, rdmPrintFreeSizeLength, length))
            return -1;
        // The orientation at +16 exists from version 3 and is tested with the plain check.
        if (v >= 3 && !IsValueAccepted(instance, rdmPrintFreeSizeOrient, in.U32(16))) return -1;
    }
    // The output paper and both sizes are kept, since all three can change before the combination
    // check.
    const std::uint32_t keptPaper = GetItemValue(instance, rdmOutPaperSize);
    const std::uint32_t keptWidth = GetItemValue(instance, rdmPrintFreeSizeWidth);
    const std::uint32_t keptLength = GetItemValue(instance, rdmPrintFreeSizeLength);
    SetItemValue(instance, rdmOutPaperSize, paper);
    if (custom) {
        SetItemValue(instance, rdmPrintFreeSizeWidth, width);
        SetItemValue(instance, rdmPrintFreeSizeLength, length);
    }
    // On refusal all three kept values go back and the combination error is set; the orientation
    // has not been written yet.
    if (IsPaperCombinationRefused(instance)) {
        SetItemValue(instance, rdmOutPaperSize, keptPaper);
        SetItemValue(instance, rdmPrintFreeSizeWidth, keptWidth);
        SetItemValue(instance, rdmPrintFreeSizeLength, keptLength);
        return RefuseWrite(instance, kApiErrorCombinationRefused);
    }
    // Written only for the custom size and only from version 3, after the combination passed.
    if (custom && v >= 3) SetItemValue(instance, rdmPrintFreeSizeOrient, in.U32(16));
    UpdateDependentSettings(instance, 1);
    return 1;
}

int VerifyOutputPaper(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t v = GetWrittenVersion(id, input);
    if (GetItemValue(instance, rdmOutPaperSize) != in.U32(4)) return -1;
    // A non-custom size, or a version 1 structure, verifies on the paper value alone.
    if (in.U32(4) != kOutputCustomPaper || v < 2) return 1;
    // The sizes asked are converted the way they were written, so the test
    // is exact whatever the rounding of the display unit.
    if (GetItemValue(instance, rdmPrintFreeSizeWidth) != TenthMmAsDots(in.U32(8)) ||
        GetItemValue(instance, rdmPrintFreeSizeLength) != TenthMmAsDots(in.U32(12)))
        return -1;
    if (v >= 3 && GetItemValue(instance, rdmPrintFreeSizeOrient) != in.U32(16)) return -1;
    return 1;
}

namespace {

// ---- status 10: job information ----------------------------------------------------------

// Field mask bits of the job information.
enum JobInfoMask : std::uint32_t {
    // Bits up to 0x40 exist in version 1 structures, 0x80 and 0x100 from version 2, the rest from
    // version 3 (see MaskForVersion).
    kJobUserId = 0x1,
    kJobPassword4 = 0x2,
    kJobStoredPassword4 = 0x4,
    kJobOwner = 0x8,
    kJobDocument = 0x10,
    kJobMergeFile = 0x20,
    kJobOverlay = 0x40,
    kJobPassword8 = 0x80,
    kJobStoredPassword8 = 0x100,
    kJobDocumentM8 = 0x200,
    kJobDocumentM9 = 0x400,
    kJobStoredPasswordM9 = 0x800,
    kJobDocumentM10 = 0x1000,
    kJobStoredPasswordM10 = 0x2000,
    kJobSharedData = 0x4000,
};

// Job-control value slots (mask bits of the plug-in bridge).
constexpr std::uint32_t kSlotOwner = 2;
// Slot arguments of LoadJobControlValues and StoreJobControlValue; SetPresetFile stores the same
// slots.
constexpr std::uint32_t kSlotPassword = 4;
constexpr std::uint32_t kSlotUserId = 8;
constexpr std::uint32_t kSlotDocument = 16;
constexpr std::uint32_t kSlotStoredPassword = 128;

// The texts of a job-information structure; a field without terminator
// makes the whole structure unusable.
struct JobInfoTexts {
    // One entry per text field of the structure; the 8-character passwords exist only from version
    // 2.
    StatusText userId, password4, storedPassword4, owner, document, mergeFile, overlay, password8, storedPassword8;
    // Any unterminated field fails the whole structure, whatever the mask or method asks.
    bool AllTerminated() const
    {
        for (const StatusText* t : {&userId, &password4, &storedPassword4, &owner, &document, &mergeFile, &overlay,
                                    &password8, &storedPassword8})
            if (!t->terminated) return false;
        return true;
    }
};

JobInfoTexts ReadJobInfoTexts(const StatusInput& in, std::uint32_t v)
{
    // The fields follow each other: user id at 12 (9 bytes) ends at 21, then 5, 5, 17, 17, 65 and
    // 260 bytes, so the overlay ends at 390, where the version 2 passwords start (390 and 399, 9
    // bytes each).
    JobInfoTexts t{in.Text(12, 9),
                   in.Text(21, 5),
                   in.Text(26, 5),
                   in.Text(31, 17),
                   in.Text(48, 17),
                   in.Text(65, 65),
                   in.Text(130, 260),
                   {},
                   {}};
    if (v >= 2) {
        t.password8 = in.Text(390, 9);
        t.storedPassword8 = in.Text(399, 9);
    } else {
        // A version 1 structure has no 8-character fields: they stay empty and count as terminated
        // so they cannot refuse it.
        t.password8.terminated = t.storedPassword8.terminated = true;
    }
    return t;
}

// Drops bits the version does not know: version 1 keeps 0x7F, version 2 keeps 0x1FF. Example: mask
// 0x4081 at version 2 becomes 0x81.
std::uint32_t MaskForVersion(std::uint32_t mask, std::uint32_t v)
{
    if (v <= 1) return mask & 0x7F;
    if (v == 2) return mask & 0x1FF;
    return mask;
}

// Loads the user-id slot into rdmUserID and then tests that item; the item holds the stored value
// afterwards.
bool HasUserIdStored(DriverContext* instance)
{
    LoadJobControlValues(instance, kSlotUserId);
    return !ReadText(instance, rdmUserID).empty();
}

// A paper other than same-as-source is judged alone; same-as-source also judges the source paper
// size.
bool IsPaperFreeSize(DriverContext* instance)
{
    const std::uint32_t output = GetItemValue(instance, rdmOutPaperSize);
    if (output != kOutputSameAsSource) return IsFreeSizePaper(output) != 0;
    return IsFreeSizePaper(GetItemValue(instance, dmPaperSize)) != 0 || IsFreeSizePaper(output) != 0;
}

// The overlay path in the form the printer keeps: the short form on
// Windows 9x, the full form otherwise. Empty when it cannot be formed.
std::string ConvertOverlayPath(const std::string& path)
{
    // Widen, take the short form, narrow back to ANSI; a failure at either conversion answers
    // empty.
    if (IsWin9x()) {
        const std::u16string wide = Widen(path);
        WCHAR shortPath[kProbePathCapacity] = {};
        if (!ProbeOutputPathShort(wide.c_str(), shortPath)) return {};
        char ansi[kProbePathCapacity] = {};
        if (WideCharToMultiByte(CP_ACP, 0, shortPath, -1, ansi, sizeof ansi, nullptr, nullptr) <= 0) return {};
        return ansi;
    }
    // The full form; the read is bounded by the buffer in case it lacks a terminator.
    char full[kProbePathCapacity] = {};
    if (!ProbeOutputPath(path.c_str(), full)) return {};
    return std::string(full, strnlen(full, sizeof full));
}

// The checks of one print method; answers the code to refuse with (-1 for
// the engine's own), 0 when the fields pass. overlay gets the converted path.
int CheckJobInfoFields(DriverContext* instance, const StatusInput& in, std::uint32_t method, std::uint32_t mask,
                       std::uint32_t passwordLength, const JobInfoTexts& t, std::string& overlay)
{
    // Each method tests only the fields it uses; the mask says which fields the caller supplies,
    // and a field not supplied falls back to its stored value where the method needs one.
    const bool hasUser = (mask & kJobUserId) != 0;
    const std::string& u = t.userId.text;
    switch (method) {
    case 0:
        // Method 0: a supplied user id may be empty, else it must be ASCII letters and digits.
        if (hasUser && !u.empty() && !IsAsciiAlphanumeric(u.c_str())) return -1;
        return 0;
    case 1:
    case 2:
        // Methods 1 and 2 need a user id: a supplied one non-empty and alphanumeric, or else one
        // stored in the job-control slot.
        if (hasUser ? (u.empty() || !IsAsciiAlphanumeric(u.c_str())) : !HasUserIdStored(instance)) return -1;
        if (method == 2) return 0;
        // When the 4-digit password bit is set its answer is final, even with the 8-character bit
        // set too.
        if ((mask & kJobPassword4) != 0) return t.password4.text.size() == 4 && IsDigitText(t.password4.text) ? 0 : -1;
        if ((mask & kJobPassword8) != 0) {
            const std::string& p = t.password8.text;
            if (p.size() < 4 || p.size() > 8 || !IsDigitText(p)) return -1;
            // 4 to 8 digits, but with a password length of 4 only 4 digits: "123456" passes with
            // length 8 and is refused with length 4.
            return passwordLength == 4 && p.size() > 4 ? -1 : 0;
        }
        // Without a supplied password, the stored one must be at least 4 characters long.
        LoadJobControlValues(instance, kSlotPassword);
        return ReadText(instance, rdmJOBPassword).size() > 3 ? 0 : -1;
    case 3:
        if (hasUser && !u.empty() && !IsAsciiAlphanumeric(u.c_str())) return -1;
        // Method 3: stored passwords may be empty; otherwise exactly 4 digits, or 4 to 8 digits
        // capped at 4 when the password length is 4. Owner and document names may not hold a
        // double quote.
        if ((mask & kJobStoredPassword4) != 0 && !IsOptionalPin(t.storedPassword4.text, 4, 4)) return -1;
        if ((mask & kJobStoredPassword8) != 0) {
            if (!IsOptionalPin(t.storedPassword8.text, 4, 8)) return -1;
            if (passwordLength == 4 && t.storedPassword8.text.size() > 4) return -1;
        }
        if ((mask & kJobOwner) != 0 && ContainsAnsiChar(t.owner.text.c_str(), '"')) return -1;
        if ((mask & kJobDocument) != 0 && ContainsAnsiChar(t.document.text.c_str(), '"')) return -1;
        return 0;
    case 5:
        // Method 5: a supplied merge file name must pass the file-name test.
        if ((mask & kJobMergeFile) != 0 && !IsValidFileNameText(t.mergeFile.text.c_str())) return -1;
        return 0;
    case 7:
        // Method 7: refused while the watermark function is on; without a supplied overlay a
        // stored overlay path must exist.
        if (GetItemValue(instance, rdmFuncSelectWaterMark) != 0) return -1;
        if ((mask & kJobOverlay) == 0) return ReadText(instance, wdmOvlPath).empty() ? -1 : 0;
        if (t.overlay.text.empty() || !IsOverlayFilePath(t.overlay.text.c_str())) return -1;
        // The converted path, not the caller's, is what gets written; a path that cannot be
        // converted refuses.
        overlay = ConvertOverlayPath(t.overlay.text);
        return overlay.empty() ? -1 : 0;
    case 8:
    case 9:
    case 10: {
        if (hasUser) {
            if (u.empty()) return -1;
            // Methods 8 to 10: a missing user id gives -1, a bad character the bad-character code.
            if (!IsAsciiAlphanumeric(u.c_str())) return kApiErrorBadCharacter;
        } else if (!HasUserIdStored(instance)) {
            return -1;
        }
        // Each of the three methods has its own document bit.
        const std::uint32_t documentBit = method == 8 ? kJobDocumentM8 : method == 9 ? kJobDocumentM9 : kJobDocumentM10;
        if ((mask & documentBit) != 0 && ContainsAnsiChar(t.document.text.c_str(), '"')) return kApiErrorBadCharacter;
        if (method == 8) return 0;
        const std::uint32_t storedBit = method == 9 ? kJobStoredPasswordM9 : kJobStoredPasswordM10;
        if ((mask & storedBit) != 0) {
            const std::string& p = t.storedPassword8.text;
            // The stored password is read from the 8-character field: empty, or 4 to 8 characters;
            // digits only (empty passes IsDigitText).
            if (!p.empty() && (p.size() < 4 || p.size() > 8)) return -1;
            if (!IsDigitText(p)) return kApiErrorBadCharacter;
        }
        // The shared-data value at +480 is tested only when the item passes the availability test;
        // otherwise the bit is ignored.
        if ((mask & kJobSharedData) != 0 &&
            IsItemAvailable(instance, rdmSharedPrnData, 0, kAvailableTestUnavailable | kAvailableTestRestricted) &&
            !IsValueAccepted(instance, rdmSharedPrnData, in.U32(480)))
            return -1;
        return 0;
    }
    default:
        // Methods not listed (4, 6 and above 10) refuse with no error code.
        return -1;
    }
}

// A slot of 0 writes the item only, without storing a job-control value.
void WriteJobText(DriverContext* instance, std::uint16_t item, const StatusText& text, std::uint32_t slot)
{
    WriteText(instance, item, text.text);
    if (slot != 0) StoreJobControlValue(instance, slot);
}

void WriteJobInfoFields(DriverContext* instance, const StatusInput& in, std::uint32_t method, std::uint32_t mask,
                        const JobInfoTexts& t, const std::string& overlay)
{
    auto has = [mask](std::uint32_t bit) { return (mask & bit) != 0; };
    // The user id is written for methods 0 to 3 and 8 and above, never for 5 or 7.
    if (has(kJobUserId) && (method <= 3 || method >= 8)) WriteJobText(instance, rdmUserID, t.userId, kSlotUserId);
    switch (method) {
    case 1:
        if (has(kJobPassword4)) WriteJobText(instance, rdmJOBPassword, t.password4, kSlotPassword);
        // With both password bits set, the 8-character password is written last and stays.
        if (has(kJobPassword8)) WriteJobText(instance, rdmJOBPassword, t.password8, kSlotPassword);
        break;
    case 3:
        if (has(kJobStoredPassword4)) WriteJobText(instance, rdmStoredPassword, t.storedPassword4, kSlotStoredPassword);
        if (has(kJobOwner)) WriteJobText(instance, rdmOwnerName, t.owner, kSlotOwner);
        if (has(kJobDocument)) WriteJobText(instance, rdmDocumentName, t.document, kSlotDocument);
        // Likewise the 8-character stored password overwrites the 4-digit one when both bits are
        // set.
        if (has(kJobStoredPassword8)) WriteJobText(instance, rdmStoredPassword, t.storedPassword8, kSlotStoredPassword);
        break;
    case 5:
        if (has(kJobMergeFile)) WriteJobText(instance, rdmMergeFileName, t.mergeFile, 0);
        break;
    case 7:
        if (has(kJobOverlay)) {
            // The overlay path written is the converted one from CheckJobInfoFields, stored at
            // once.
            WriteText(instance, wdmOvlPath, overlay);
            StoreNow(instance, wdmOvlPath);
        }
        break;
    case 8:
        if (has(kJobDocumentM8)) WriteJobText(instance, rdmDocumentName, t.document, 0);
        break;
    case 9:
    case 10: {
        const bool nine = method == 9;
        if (has(nine ? kJobDocumentM9 : kJobDocumentM10)) WriteJobText(instance, rdmDocumentName, t.document, 0);
        // The stored password of these methods is checked and written from
        // the same 8-character field.
        if (has(nine ? kJobStoredPasswordM9 : kJobStoredPasswordM10))
            WriteJobText(instance, rdmStoredPassword, t.storedPassword8, 0);
        if (has(kJobSharedData) &&
            IsItemAvailable(instance, rdmSharedPrnData, 0, kAvailableTestUnavailable | kAvailableTestRestricted)) {
            // Written and stored only under the same availability test that guarded its check.
            SetItemValue(instance, rdmSharedPrnData, in.U32(480));
            StoreNow(instance, rdmSharedPrnData);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

// Writes the print method (status 10) and the job fields the method uses, after every field has
// passed its test.
int SetJobInformation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    // The version gate runs before the copy is taken.
    const std::uint32_t v = GetWrittenVersion(id, input);
    if (!PassesMinimumApi(id, v)) return -1;
    const StatusInput in = CopyStatusInput(id, input);
    const std::int32_t answer = AskCapability(instance, VEXLDRV_CAPS_JOB_PASSWORD_LENGTH);
    // The capability's answer, or 4 when it answers -1 or 0.
    const std::uint32_t passwordLength = answer != -1 && answer != 0 ? static_cast<std::uint32_t>(answer) : 4;
    // A printer with 8-character passwords needs the version 2 fields, so version 1 is refused.
    if (passwordLength == 8 && v == 1) return -1;
    const std::uint32_t method = in.U32(4);
    if (!IsValueAccepted(instance, rdmPrnMethod, method)) return -1;
    // Method 3 on free-size paper refuses when AlertNamesMessage shows its message.
    if (method == 3 && IsPaperFreeSize(instance) && AlertNamesMessage(instance, rdmPrnMethod, 10075, 3, 1)) return -1;
    const std::uint32_t mask = MaskForVersion(in.U32(8), v);
    const JobInfoTexts texts = ReadJobInfoTexts(in, v);
    if (!texts.AllTerminated()) return RefuseWrite(instance, kApiErrorBadCharacter);
    std::string overlay;
    // A positive code sets the last error; -1 refuses without one.
    if (const int code = CheckJobInfoFields(instance, in, method, mask, passwordLength, texts, overlay); code != 0)
        return code > 0 ? RefuseWrite(instance, code) : -1;

    // The method is written and stored before the fields, and only after every check passed.
    SetItemValue(instance, rdmPrnMethod, method);
    StoreNow(instance, rdmPrnMethod);
    WriteJobInfoFields(instance, in, method, mask, texts, overlay);
    return 1;
}

int VerifyJobInformation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // Only the print method is compared; the job texts are not verified.
    return GetItemValue(instance, rdmPrnMethod) == in.U32(4) ? 1 : -1;
}

namespace {

// ---- status 16: the interface's own watermark ----------------------------------------------

constexpr std::uint32_t kWmText = 1;
// Kinds 1, 2 and 3 are text, image and overlay stamps; 128 is the kind that needs an API option.
constexpr std::uint32_t kWmImage = 2;
constexpr std::uint32_t kWmOverlay = 3;
constexpr std::uint32_t kWmSecure = 128;

struct WatermarkFields {
    // Numeric fields at +4 to +40, the three texts, then the secure-kind and version 3 fields.
    std::uint32_t kind, posi, opaque, page, style, effect, color, density, size, angle;
    StatusText text, font, image;
    std::uint32_t linePitch, textPattern, tilePattern, tileColor, tileDensity, tileMask, tileRotate, secretPattern;
    std::uint32_t twoPlane, order;
};

WatermarkFields ReadWatermarkFields(const StatusInput& in)
{
    WatermarkFields f{};
    f.kind = in.U32(4);
    f.posi = in.U32(8);
    f.opaque = in.U32(12);
    f.page = in.U32(16);
    f.style = in.U32(20);
    f.effect = in.U32(24);
    f.color = in.U32(28);
    f.density = in.U32(32);
    f.size = in.U32(36);
    f.angle = in.U32(40);
    // Text 33 bytes at 44, font 32 bytes at 77, image 260 bytes at 109 (ending at 369); the
    // numeric fields resume at 372.
    f.text = in.Text(44, 33);
    f.font = in.Text(77, 32);
    f.image = in.Text(109, 260);
    f.linePitch = in.U32(372);
    f.textPattern = in.U32(376);
    f.tilePattern = in.U32(380);
    f.tileColor = in.U32(384);
    f.tileDensity = in.U32(388);
    f.tileMask = in.U32(392);
    f.tileRotate = in.U32(396);
    f.secretPattern = in.U32(400);
    f.twoPlane = in.U32(412);
    f.order = in.U32(416);
    return f;
}

// The option a stored value of the item stands for: through the item's
// value map when it has one (0 when the map has no row for the value),
// else the value itself.
std::uint32_t OptionOfStoredValue(DriverContext* instance, const SettingItemDescriptor* item, std::uint32_t value)
{
    // A value with an option row maps to it; an item that has a value map but no row for the value
    // answers 0, which IsOfferedByEntry refuses.
    if (HasOptionForValue(instance, item, value)) return OptionFromStoredValue(instance, item, value);
    const bool mapped = item->side != nullptr && item->side->valueMap != nullptr;
    return mapped ? 0 : value;
}

// Whether a list entry offers the stored value: the value's option is one
// of the entry's options and its conditions leave it available.
bool IsOfferedByEntry(DriverContext* instance, const SettingItemDescriptor* item, BlockOffset entry,
                      std::uint32_t value)
{
    const std::uint32_t option = OptionOfStoredValue(instance, item, value);
    // 0 and options beyond 16 bits cannot name a UI option, so they are not offered.
    if (option == 0 || option > 0xFFFF) return false;
    const auto optionId = static_cast<std::uint16_t>(option);
    return FindUiOption(instance, entry, optionId) != 0 && IsUiOptionUnavailable(entry, optionId, instance) == 0;
}

// A watermark field value: in the item's value list when it has one, else
// one the model's entry offers when there is one; a field that neither the
// tables nor the model constrain takes any value. The stamp's items carry
// no UI symbol of their own (their entries govern only the stamp dialogs),
// so a list entry is read here, with the stored value taken to its option.
bool IsWatermarkValueAllowed(DriverContext* instance, std::uint16_t item, std::uint32_t value)
{
    // The item's value list decides first; with no list and no UI entry any value passes.
    if (FindItemValueList(item) != nullptr) return IsItemValueAllowed(item, value) != 0;
    const BlockOffset entry = FindItemUiEntry(item, instance);
    if (entry == 0) return true;
    const SettingItemDescriptor* descriptor = FindItem(instance, item);
    // With an entry but no descriptor the value is refused.
    if (descriptor == nullptr) return false;
    // Items without a UI symbol whose entry is a pick list are tested against the entry's options;
    // others go through the check answer.
    if (descriptor->symbolKey == 0 && model::IsPickKind(ReadContextUiEntry(instance, entry).type))
        return IsOfferedByEntry(instance, descriptor, entry, value);
    return IsValueAccepted(instance, item, value) != 0;
}

// Text stamps: kind 1, and kind 128 when it carries a text.
bool IsTextKind(const WatermarkFields& f)
{
    // A kind 128 stamp with an empty text is not a text stamp: it skips the text checks and
    // writes.
    return f.kind == kWmText || (f.kind == kWmSecure && !f.text.text.empty());
}

// Whether two-plane printing is offered for the kind (capability 77 lists
// 1 for text and 2 for image stamps). -1 when the list cannot be had.
int OffersTwoPlane(DriverContext* instance, std::uint32_t kind)
{
    // Answers 1 only when the capability has a positive count and its list holds the kind;
    // otherwise 0.
    const std::int32_t count = AskCapability(instance, VEXLDRV_CAPS_TWO_PLANE_STAMPS);
    if (count <= 0) return 0;
    return CapabilityListHolds(instance, VEXLDRV_CAPS_TWO_PLANE_STAMPS, kind) ? 1 : 0;
}

// The checks of a watermark; the code to refuse with, -1 for the engine's,
// 0 when it passes. Any check that reads a field reads it from the copy.
int CheckWatermark(DriverContext* instance, const WatermarkFields& f, std::uint32_t v, bool twoPlane, bool orderOffered)
{
    const bool text = IsTextKind(f);
    // Position is tested for text and image stamps and for kind 128 with text.
    if ((f.kind == kWmText || f.kind == kWmImage || text) && !IsWatermarkValueAllowed(instance, wdmWmPosi, f.posi))
        return -1;
    // Opaque and page are 0 or 1.
    if ((f.kind <= kWmOverlay || text) && f.opaque > 1) return -1;
    if (f.page > 1) return -1;
    // Unterminated texts give the bad-character code, but only after the numeric checks above have
    // passed.
    if (!f.text.terminated || !f.font.terminated || !f.image.terminated) return kApiErrorBadCharacter;
    if (text) {
        if (!IsWatermarkValueAllowed(instance, wdmWmFontStyle, f.style) ||
            !IsWatermarkValueAllowed(instance, wdmWmEffect, f.effect))
            return -1;
        // A version 3 two-plane text stamp skips the colour test because the write forces colour
        // 0.
        if (f.kind == kWmText && !(v >= 3 && twoPlane) && !IsWatermarkValueAllowed(instance, wdmWmColor, f.color))
            return -1;
        // Kind 128 accepts colour 0, 4 or 5 only.
        if (f.kind == kWmSecure && f.color != 0 && f.color != 4 && f.color != 5) return -1;
        if (f.density > 100) return -1;
        // Text sizes from 6 to 999, angles from 0 to 359.
        if (f.size <= 5 || f.size >= 1000) return -1;
        if (f.angle >= 360) return -1;
        if (f.kind == kWmText && f.text.text.empty()) return -1;
        // An empty or uninstalled font gives the font-missing error.
        if (f.font.text.empty() || !IsFontInstalled(instance, f.font.text.c_str())) return kApiErrorFontMissing;
        // Any position other than 0 and 64 requires angle 0.
        if (f.posi != 0 && f.posi != 64 && f.angle != 0) return -1;
    }
    // Image stamps take sizes from 30 to 999.
    if (f.kind == kWmImage && (f.size < 30 || f.size >= 1000)) return -1;
    if (f.kind == kWmImage || f.kind == kWmOverlay) {
        // Image and overlay stamps need a non-empty file usable for their kind; otherwise the
        // bad-file error.
        if (f.image.text.empty() || !IsUsableFileOfType(instance, f.kind, f.image.text.c_str()))
            return kApiErrorBadFile;
    }
    if (f.kind == kWmSecure) {
        // Kind 128 limits the image field to 32 characters; its tile fields are tested only when
        // it carries a text.
        if (f.image.text.size() > 32) return -1;
        if (!f.text.text.empty()) {
            if (f.linePitch >= 1000) return -1;
            if (!IsWatermarkValueAllowed(instance, wdmWmTextPattern, f.textPattern) ||
                !IsWatermarkValueAllowed(instance, wdmWmTilePattern, f.tilePattern) ||
                !IsWatermarkValueAllowed(instance, wdmWmTileColor, f.tileColor) ||
                !IsWatermarkValueAllowed(instance, wdmWmTileMask, f.tileMask))
                return -1;
            if (f.tileDensity > 100) return -1;
        }
        if (!IsWatermarkValueAllowed(instance, wdmWmSecretPattern, f.secretPattern)) return -1;
    }
    // Version 3 text and image stamps: the two-plane and order flags must be 0 or 1 when offered,
    // and are ignored otherwise.
    if (v >= 3 && (f.kind == kWmText || f.kind == kWmImage)) {
        if (twoPlane && f.twoPlane > 1) return -1;
        if (orderOffered && f.order > 1) return -1;
    }
    return 0;
}

// The red, green and blue items are assumed to be three consecutive item ids starting at red. A
// colour code with no table row writes 0, 0, 0.
void WriteWatermarkColor(DriverContext* instance, std::uint16_t item, std::uint16_t red, std::uint32_t code)
{
    SetItemValue(instance, item, code);
    const WatermarkColor* row = FindWatermarkColor(code);
    SetItemValue(instance, red, row ? row->red : 0);
    SetItemValue(instance, static_cast<std::uint16_t>(red + 1), row ? row->green : 0);
    SetItemValue(instance, static_cast<std::uint16_t>(red + 2), row ? row->blue : 0);
}

void WriteWatermark(DriverContext* instance, const WatermarkFields& f, std::uint32_t v, bool twoPlane,
                    bool orderOffered)
{
    const bool text = IsTextKind(f);
    SetItemValue(instance, rdmWmKind, f.kind);
    // Text stamps always get unit 0.
    if (text) SetItemValue(instance, wdmWmUnit, 0);
    if (f.kind == kWmText || f.kind == kWmImage || text) SetItemValue(instance, wdmWmPosi, f.posi);
    SetItemValue(instance, wdmWmOpaque, f.opaque);
    SetItemValue(instance, wdmWmPage, f.page);
    // Start and end page are always written as 1.
    SetItemValue(instance, wdmWmStartPage, 1);
    SetItemValue(instance, wdmWmEndPage, 1);
    if (text) {
        SetItemValue(instance, wdmWmFontStyle, f.style);
        SetItemValue(instance, wdmWmEffect, f.effect);
        // Text stamps printed in two planes take colour 0.
        const std::uint32_t color = f.kind == kWmText && v >= 3 && twoPlane ? 0 : f.color;
        WriteWatermarkColor(instance, wdmWmColor, wdmWmColorR, color);
        SetItemValue(instance, wdmWmDensity, f.density);
        SetItemValue(instance, wdmWmFontPoint, f.size);
        SetItemValue(instance, wdmWmAngle, f.angle);
        WriteWideText(instance, wdmWmChar, f.text.text);
        WriteText(instance, wdmWmFontName, f.font.text);
    }
    // For image stamps the size field is the scale.
    if (f.kind == kWmImage) SetItemValue(instance, wdmWmFontScale, f.size);
    if (f.kind == kWmImage || f.kind == kWmOverlay || f.kind == kWmSecure)
        WriteText(instance, wdmWmImage, f.image.text);
    if (f.kind == kWmSecure) {
        if (!f.text.text.empty()) {
            SetItemValue(instance, wdmWmLinePitch, f.linePitch);
            SetItemValue(instance, wdmWmTextPattern, f.textPattern);
            SetItemValue(instance, wdmWmTilePattern, f.tilePattern);
            WriteWatermarkColor(instance, wdmWmTileColor, wdmWmTileColorR, f.tileColor);
            SetItemValue(instance, wdmWmTileDensity, f.tileDensity);
            SetItemValue(instance, wdmWmTileMask, f.tileMask);
            // Only bit 0 of the rotate field counts: 3 writes 2, 2 writes 0.
            SetItemValue(instance, wdmWmTileRotate, 2 * (f.tileRotate & 1));
        }
        // Kind 128 writes the text even when empty.
        WriteWideText(instance, wdmWmChar, f.text.text);
        SetItemValue(instance, wdmWmSecretPattern, f.secretPattern);
    }
    if (v >= 3 && (f.kind == kWmText || f.kind == kWmImage)) {
        if (twoPlane) SetItemValue(instance, wdmWMPrinterStamp2PlanePrint, f.twoPlane);
        if (orderOffered) SetItemValue(instance, wdmWMFuncSelectOrder, f.order);
    }
}

}  // namespace

// Writes the stamp of status 16 into the interface's own stamp slot (256) after every field has
// passed.
int SetWatermark(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t v = GetWrittenVersion(id, input);
    if (!PassesMinimumApi(id, v)) return -1;
    const WatermarkFields f = ReadWatermarkFields(in);
    // The kind must be in the kind item's value list.
    if (!IsItemValueAllowed(rdmWmKind, f.kind)) return -1;
    // Kind 128 needs API version 3, a structure of version 2 or later, and the API option.
    if (f.kind == kWmSecure &&
        (GetApiVersionInForce() < 3 || v < 2 || !HasApiOption(instance, kApiOptionWatermarkKind128)))
        return -1;
    // A text stamp with no text is refused before anything is cleared.
    if (f.kind == kWmText && f.text.text.empty()) return -1;
    bool twoPlane = false;
    if (v >= 3 && (f.kind == kWmText || f.kind == kWmImage)) {
        const int offered = OffersTwoPlane(instance, f.kind);
        // A negative answer refuses with the failure error.
        if (offered < 0) return RefuseWrite(instance, kApiErrorFailure);
        twoPlane = offered == 1;
    }
    const bool orderOffered = CapabilityAnswers(instance, VEXLDRV_CAPS_WATERMARK_ORDER) != 0;

    // The texts of the current stamp are emptied outside the snapshot, so
    // they stay empty after the write.
    SetItemBytes(instance, wdmWmChar, nullptr, 0);
    // The two texts are cleared before the check, so they are also left empty when the check
    // refuses.
    SetItemBytes(instance, wdmWmImage, nullptr, 0);
    // Positive codes set the last error; -1 refuses without one.
    if (const int code = CheckWatermark(instance, f, v, twoPlane, orderOffered); code != 0)
        return code > 0 ? RefuseWrite(instance, code) : -1;

    // The stamp is written into the live items only between the snapshot push and pop, long enough
    // for SaveStampSlot to store it in slot 256.
    PushSettingsSnapshot(instance);
    WriteWatermark(instance, f, v, twoPlane, orderOffered);
    SaveStampSlot(instance, static_cast<int>(kInterfaceStampSlot));
    PopSettingsSnapshot(instance, TRUE);
    return 1;
}

namespace {

// ---- status 17: watermark selection --------------------------------------------------------

}  // namespace

// Selects the stamp for printing (status 17), or turns the watermark function off when +28 asks
// it.
int SetWatermarkSelection(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // A switch-off request is complete here, with no stamp read.
    if (SwitchOffIfAsked(instance, in, rdmFuncSelectWaterMark)) return 1;
    const std::uint32_t value = in.U32(4);
    // The interface's slot can only be chosen once a stamp has been stored in it.
    if (value == kInterfaceStampSlot) {
        if (!IsCurrentStampStored(instance)) return -1;
        SetItemValue(instance, rdmWmID, kInterfaceStampSlot);
    } else {
        // Listed stamp numbers start at 1 and are stored minus one: number 3 sets rdmWmID to 2; 0
        // is refused.
        if (value == 0 || !CapabilityListHolds(instance, VEXLDRV_CAPS_WATERMARK_IDS, value)) return -1;
        SetItemValue(instance, rdmWmID, value - 1);
    }
    // The switch at +28 is non-zero here, since 0 was handled by SwitchOffIfAsked.
    SetItemValue(instance, rdmFuncSelectWaterMark, in.U32(28));
    return 1;
}

namespace {

// ---- status 50: driver information ----------------------------------------------------------

constexpr std::uint32_t kSelectorUserCode = 246;
constexpr std::uint32_t kSelectorStampCopy = 247;
constexpr std::uint32_t kSelectorJobBinder = 254;
constexpr std::uint32_t kSelectorSequenceMark = 256;
constexpr std::int16_t kInitialSettingsPage = kPageDialogInit;
constexpr std::int16_t kUserCodeButton = 2570;       // KSD_IDC_INIT_BUTTON_USERCODE

// On Windows 9x the private header repeats the job-binder word (+4) at +12.
void CopyWin9xSecondSignature(DriverContext* instance)
{
    // memmove copies the 4 bytes at +4 to +12; nothing is done without a private part.
    std::uint8_t* privatePart = GetPrivateDevmode(instance);
    if (privatePart != nullptr) std::memmove(privatePart + 12, privatePart + 4, 4);
}

// The API version from which a selector is written; 0 for selectors that
// are not written.
std::uint32_t SelectorMinimumApi(std::uint32_t selector)
{
    // 246 from API 13, 247 to 254 from API 12, 256 from API 10; 0 for all others.
    if (selector == kSelectorUserCode) return 13;
    if (selector >= kSelectorStampCopy && selector <= kSelectorJobBinder) return 12;
    if (selector == kSelectorSequenceMark) return 10;
    return 0;
}

int WriteUserCode(DriverContext* instance, const StatusInput& in)
{
    // The initial-settings page must allow the user-code button.
    if (!IsControlOptionAllowed(instance, kInitialSettingsPage, kUserCodeButton, 3)) return -1;
    // Outside Windows 9x only an administrator may set it.
    if (!IsWin9x() && !IsUserAdministrator()) return RefuseWrite(instance, kApiErrorNeedsAdministrator);
    // The code is the 260-byte text at +40; empty refuses without an error, more than 8 characters
    // or a non-digit with the bad-character error.
    const StatusText code = in.Text(40, 260);
    if (!code.terminated) return RefuseWrite(instance, kApiErrorBadCharacter);
    if (code.text.empty()) return -1;
    if (code.text.size() > 8 || !IsDigitText(code.text)) return RefuseWrite(instance, kApiErrorBadCharacter);
    // Written to the item before the store target is chosen.
    WriteText(instance, rdmUserCode, code.text);
    // The plug-in keeps a user code of its own for the printer when it
    // answers value 1 (18 bytes): the code then goes to the printer data.
    WCHAR pluginCode[9] = {};
    if (ReadJobControlValueForPrinter(PrinterOf(instance), 1, 1, pluginCode)) {
        std::u16string wide = Widen(code.text);
        // When the plug-in answers value 1, the code goes to printer data as UTF-16 with its
        // terminator.
        WCHAR name[] = u"JCUserCode";
        SetPrinterDataW(PrinterOf(instance), name, REG_SZ, reinterpret_cast<LPBYTE>(wide.data()),
                        static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR)));
    } else {
        // Otherwise the code is stored through job-control slot 1.
        StoreJobControlValue(instance, 1);
    }
    return 1;
}

int CopyStampToInterfaceSlot(DriverContext* instance, const StatusInput& in)
{
    // Stamp number 0 and slot 256 itself are refused, as is a number not in the stamp list.
    const std::uint32_t number = in.U32(24);
    if (number == 0 || number == kInterfaceStampSlot ||
        !CapabilityListHolds(instance, VEXLDRV_CAPS_WATERMARK_IDS, number))
        return -1;
    // The same clearing and snapshot pattern as SetWatermark: the stamp is loaded (number minus
    // one) and saved to slot 256.
    SetItemBytes(instance, wdmWmChar, nullptr, 0);
    SetItemBytes(instance, wdmWmImage, nullptr, 0);
    PushSettingsSnapshot(instance);
    LoadStampSlot(instance, static_cast<int>(number - 1));
    SaveStampSlot(instance, static_cast<int>(kInterfaceStampSlot));
    PopSettingsSnapshot(instance, TRUE);
    return 1;
}

}  // namespace

// Runs the write of one selector (status 50) named at +4; selectors this API version does not
// write answer 1 without writing.
int SetDriverInformation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    const std::uint32_t selector = in.U32(4);
    const std::uint32_t minimum = SelectorMinimumApi(selector);
    // Example: selector 250 with API 12 passes this gate and ends in the retired-selector error
    // below; with API 11 it answers 1 unchanged.
    if (minimum == 0 || static_cast<std::uint32_t>(GetApiVersionInForce()) < minimum) return 1;
    switch (selector) {
    case kSelectorUserCode:
        return WriteUserCode(instance, in);
    case kSelectorStampCopy:
        return CopyStampToInterfaceSlot(instance, in);
    case kSelectorJobBinder:
        // The job binder value at +24 needs check answer 1.
        if (!IsValueAccepted(instance, rdmJobBinder, in.U32(24))) return -1;
        SetItemValue(instance, rdmJobBinder, in.U32(24));
        // On Windows 9x the binder word is copied within the private header too.
        if (IsWin9x()) CopyWin9xSecondSignature(instance);
        return 1;
    case kSelectorSequenceMark: {
        const StatusText mark = in.Text(40, 260);
        // Only the first 20 characters of the mark are written; a shorter mark is written whole.
        WriteText(instance, rdmSeqmark, mark.text.substr(0, 20));
        return 1;
    }
    default:
        // Selectors 248 to 253 pass the API gate but have no write.
        return RefuseWrite(instance, kApiErrorSelectorRetired);
    }
}

int VerifyDriverInformation(DriverContext* instance, std::uint32_t id, const void* input, std::uint8_t*, std::uint32_t)
{
    const StatusInput in = CopyStatusInput(id, input);
    // Only the job binder selector, from API 12, is compared; every other structure verifies.
    if (in.U32(4) != kSelectorJobBinder || GetApiVersionInForce() < 12) return 1;
    return GetItemValue(instance, rdmJobBinder) == in.U32(24) ? 1 : -1;
}

}  // namespace vexl::api
