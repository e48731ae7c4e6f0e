// The job information a document starts with.
#include "graphics/job_info.h"

#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/module_events.h"
#include "common/core/paper_sync.h"
#include "common/core/paper_values.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/storage/bidi_config.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/storage/persistence.h"
#include "graphics/graphics_context.h"
#include "graphics/job_plugin.h"

#include <cstring>

namespace vexl {
namespace {

// The job strings that follow a job from one context to another.
constexpr std::uint16_t kJobStringItems[] = {
    rdmUserCode, rdmOwnerName, rdmJOBPassword, rdmUserID, rdmDocumentName, rdmTelNo, rdmTelLine, rdmStoredPassword,
};
// Copied by CopyJobStrings only when the authentication feature class is on in the source context.
constexpr std::uint16_t kAuthenticationItems[] = {
    wdmAuthenticationUserName,
    wdmAuthenticationNetworkKey,
    wdmAuthenticationPassword,
};

// The job strings kept across document start, with their limits in bytes
// (the terminator not counted).
struct KeptString {
    // The setting whose text is kept.
    std::uint16_t item;
    // The longest text, in bytes, that is kept; a longer one is dropped rather than cut.
    std::size_t limit;
    // When true, the row is kept only while the authentication values are on.
    bool authentication;
};
// Row i here is row i of KeptJobStrings::text. The telephone line is a number rather than a text,
// so it is kept separately in telLine.
constexpr KeptString kKeptStrings[] = {
    {rdmUserID, 8, false},
    {rdmUserCode, 8, false},
    {rdmOwnerName, 16, false},
    {rdmDocumentName, 16, false},
    {rdmJOBPassword, 8, false},
    {rdmStoredPassword, 8, false},
    {rdmTelNo, 64, false},
    {wdmAuthenticationUserName, 128, true},
    {wdmAuthenticationPassword, 256, true},
    {wdmAuthenticationNetworkKey, 32, true},
};
// Room for the largest limit (256) plus a terminator; it also caps how much of any item's field is
// scanned.
constexpr std::size_t kKeptStringBytes = 257;

// Merge step of the stored settings: class 3 in mode 2.
constexpr std::int32_t kWorkClass = 3;
constexpr std::uint32_t kLoadModeSecond = 2;

// The dmFields bit that says dmCollate holds a value (the value of DM_COLLATE).
constexpr std::uint32_t kCollateField = 0x8000;
// Bit of rdmFrontFunc that turns on AdjustRegionFit; kFrontFuncModeFit does the same for
// AdjustModeFit.
constexpr std::uint32_t kFrontFuncRegionFit = 0x8;
constexpr std::uint32_t kFrontFuncModeFit = 0x20;
// Output paper codes 1024 to 1028 inclusive, five codes, count as region papers.
constexpr std::uint32_t kFirstRegionPaper = 1024;
constexpr std::uint32_t kLastRegionPaper = 1028;

// Byte-typed items (raw and text) are copied with the full length of the source field; any other
// type is copied as a value. When the item is missing from the source, the target is left
// unchanged.
void CopyItem(DriverContext* to, DriverContext* from, std::uint16_t id)
{
    SettingItemDescriptor* source = FindItem(from, id);
    if (!source) return;
    switch (ItemTypeCode(*source)) {
    case kValueRaw:
    case kValueAnsiText:
    case kValueWideText:
    case kValueAnsiText2:
    case kValueWideText2:
        // A byte item with no address in the source copies nothing.
        if (const std::uint8_t* bytes = GetItemAddress(from, source)) SetItemBytes(to, id, bytes, ItemLength(*source));
        break;
    default:
        SetItemValue(to, id, ReadItemValue(from, source));
        break;
    }
}

// Zero-filled rows: since a kept text is at most 256 bytes, every kept copy stays terminated.
struct KeptJobStrings {
    char text[std::size(kKeptStrings)][kKeptStringBytes];
    std::uint32_t telLine;
};

// A text longer than its limit (one that fills its field without a
// terminator) is not kept: its copy stays empty.
void KeepJobStrings(DriverContext* context, bool authentication, KeptJobStrings* kept)
{
    // Zeroing first leaves each skipped row empty, so PutBackJobStrings leaves that setting as
    // loading left it.
    std::memset(kept, 0, sizeof *kept);
    for (std::size_t i = 0; i < std::size(kKeptStrings); ++i) {
        const KeptString& row = kKeptStrings[i];
        if (row.authentication && !authentication) continue;
        const SettingItemDescriptor* item = FindItem(context, row.item);
        const std::uint8_t* address = item ? GetItemAddress(context, item) : nullptr;
        if (address == nullptr) continue;
        // strnlen never reads past the item's field or past 257 bytes.
        const std::size_t field = std::min<std::size_t>(ItemLength(*item), kKeptStringBytes);
        const std::size_t length = strnlen(reinterpret_cast<const char*>(address), field);
        // Example with limit 8 and a 9-byte field: "ABCDEFGH" (length 8) is kept. Nine non-zero
        // bytes give strnlen 9 >= 9, so the row is skipped. A 10-byte text in a 17-byte field is
        // skipped, since 10 > 8.
        if (length > row.limit || length >= field) continue;
        std::memcpy(kept->text[i], address, length);
    }
    // The telephone line is kept whether or not it was set.
    kept->telLine = GetItemValue(context, rdmTelLine);
}

void PutBackJobStrings(DriverContext* context, const KeptJobStrings& kept)
{
    for (std::size_t i = 0; i < std::size(kKeptStrings); ++i) {
        if (kept.text[i][0] == 0) continue;
        // Empty rows are skipped; each non-empty text is written back with its terminator.
        SetItemBytes(context, kKeptStrings[i].item, kept.text[i], std::strlen(kept.text[i]) + 1);
    }
    // Always restored, even when it was 0.
    SetItemValue(context, rdmTelLine, kept.telLine);
}

bool IsRegionOutputPaper(std::uint32_t paper)
{
    return paper >= kFirstRegionPaper && paper <= kLastRegionPaper;
}

// Duplex off, or of a duplex type 1 to 3.
bool IsDuplexScalable(DriverContext* context)
{
    // Duplex off counts as scalable.
    if (GetItemValue(context, rdmFuncSelectDuplex) == 0) return true;
    const std::uint32_t type = GetItemValue(context, rdmDuplexType);
    return type >= 1 && type <= 3;
}

// Writes four words at offset `at`: a used flag of 1, then the paper, scale switch and scale type.
// Callers run it before changing any of these, so the record holds the values from before the fit.
void RecordPaperFit(DriverContext* context, int at)
{
    std::uint32_t* record = context->workArea->paperFitRecord + at;
    record[0] = 1;
    record[1] = GetItemValue(context, rdmOutPaperSize);
    record[2] = GetItemValue(context, rdmFuncSelectScale);
    record[3] = GetItemValue(context, rdmScaleType);
}

void UseRegionStandardPaper(DriverContext* context)
{
    const std::uint16_t paper = GetRegionStandardPaper(context);
    SetItemValue(context, rdmOutPaperSize, paper);
    SetOutputPaper(paper, rdmOutPaperSize, context, nullptr);
}

// With no store bytes nothing changes. Without the collate field, sorting is turned off. With the
// field and dmCollate 1, sorting is turned on. Any other dmCollate leaves sorting as it is.
void AdjustSort(DriverContext* context)
{
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(GetStoreBytes(context));
    if (devmode == nullptr) return;
    if ((devmode->dmFields & kCollateField) == 0) {
        SetItemValue(context, rdmFuncSelectSort, 0);
    } else if (devmode->dmCollate == 1) {
        SetItemValue(context, rdmFuncSelectSort, 1);
    }
}

// Acts only when the region-fit bit is set and the paper is a region paper. When no fit is needed
// it clears only the record's used flag. Otherwise it records, switches to the standard paper and,
// with no N-up and a scalable duplex, selects scale type 2.
void AdjustRegionFit(DriverContext* context)
{
    if ((GetItemValue(context, rdmFrontFunc) & kFrontFuncRegionFit) == 0) return;
    if (!IsRegionOutputPaper(GetItemValue(context, rdmOutPaperSize))) return;
    std::uint32_t* record = context->workArea->paperFitRecord + kRegionFitRecord;
    if (!NeedsRegionPaperFit(context)) {
        record[0] = 0;
        return;
    }
    RecordPaperFit(context, kRegionFitRecord);
    UseRegionStandardPaper(context);
    if (GetItemValue(context, rdmFuncSelectNup) == 0 && IsDuplexScalable(context)) {
        SetItemValue(context, rdmFuncSelectScale, 1);
        SetItemValue(context, rdmScaleType, 2);
    }
}

// The counterpart of AdjustRegionFit: it acts when NeedsRegionPaperFit is false. The record is
// written even when the devmode paper is not in the mode list and nothing else changes.
void AdjustModeFit(DriverContext* context)
{
    if ((GetItemValue(context, rdmFrontFunc) & kFrontFuncModeFit) == 0) return;
    if (!IsRegionOutputPaper(GetItemValue(context, rdmOutPaperSize))) return;
    std::uint32_t* record = context->workArea->paperFitRecord + kModeFitRecord;
    if (NeedsRegionPaperFit(context)) {
        record[0] = 0;
        return;
    }
    RecordPaperFit(context, kModeFitRecord);
    if (!IsPaperInModeList(context, GetItemValue(context, dmPaperSize))) return;
    UseRegionStandardPaper(context);
    // Example: scale on with type 3 is "scaled otherwise", so it is kept; scale on with type 2 may
    // be changed to type 1.
    const bool scaledOtherwise =
        GetItemValue(context, rdmFuncSelectScale) != 0 && GetItemValue(context, rdmScaleType) != 2;
    if (GetItemValue(context, rdmFuncSelectNup) == 0 && IsDuplexScalable(context) && !scaledOtherwise) {
        SetItemValue(context, rdmFuncSelectScale, 1);
        SetItemValue(context, rdmScaleType, 1);
    }
}

}  // namespace

// Returns 1 on every path. The strings are kept before the loads and merge, which overwrite them,
// and put back afterwards so the kept texts win. Plug-in values are read after that and replace
// them where read.
int ReadJobInfoAtStartDoc(DriverContext* context, const DEVMODEW* devmodeCopy, std::uint32_t flags, HANDLE printer,
                          DWORD jobId)
{
    // A null context or work area still returns 1, with nothing done.
    if (context == nullptr || context->workArea == nullptr) return 1;
    const bool authentication = IsFeatureClassOn(context, kFeatureAuthJobValues, 0);
    KeptJobStrings kept;
    KeepJobStrings(context, authentication, &kept);

    // Set before any load, so every step below runs with this caller kind in place.
    context->workArea->callerKind = kCallerStartDoc;
    LoadItemsOfClass(context->printer, context, kAllAreas, 0);
    LoadItemsOfClass(context->printer, context, kWorkClass, kLoadModeSecond);
    if (IsBidiIniFlagSet(context)) LoadBidiIniSettings(context);
    // The devmode merge runs after both loads and the bidi settings, so its values win over
    // theirs.
    MergeDevmodeSettings(context, devmodeCopy, flags);
    AdjustOutputPaperFit(context);
    graphics::UpdateDeviceInfoFlag(context);
    PutBackJobStrings(context, kept);

    ReadJobControlValuesIfEnabled(context, printer, jobId);
    SetItemValue(context, rdmFunc2SelectPreviewFlag, 1);
    return 1;
}

// Sort, then region fit, then mode fit; the settings modules are notified once, after all three.
void AdjustOutputPaperFit(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return;
    AdjustSort(context);
    AdjustRegionFit(context);
    AdjustModeFit(context);
    NotifySettingsModules(context, kModuleEventPaperFitAdjusted, nullptr);
}

// The authentication items depend on the feature class of the source context, not of the target.
void CopyJobStrings(DriverContext* to, DriverContext* from)
{
    for (std::uint16_t id : kJobStringItems) CopyItem(to, from, id);
    if (IsFeatureClassOn(from, kFeatureAuthJobValues, 0)) {
        for (std::uint16_t id : kAuthenticationItems) CopyItem(to, from, id);
    }
}

// Fills rows in order until a row with optionId 0 or the end of the block; a partial trailing
// entry is ignored. Rows past the block keep their text.
void StoreOptionTexts(graphics::JobCommandState* table, const void* block, std::size_t blockBytes)
{
    if (table == nullptr || block == nullptr) return;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    const std::size_t entries = blockBytes / kOptionTextEntryBytes;
    for (std::size_t row = 0; row < graphics::kOptionTextRows && row < entries; ++row) {
        graphics::OptionTextRow& target = table->optionTexts[row];
        if (target.optionId == 0) break;
        const std::uint8_t* text = bytes + row * kOptionTextEntryBytes + kOptionTextEntryTextOffset;
        for (int i = 0; i < graphics::kOptionTextChars; ++i)
            target.text[i] = static_cast<WCHAR>(text[2 * i] | (text[2 * i + 1] << 8));
        // The last character is forced to 0, so the text is terminated even when it fills the row.
        target.text[graphics::kOptionTextChars - 1] = 0;
    }
}

}  // namespace vexl
