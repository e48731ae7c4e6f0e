/*
 * Works out paper values from the settings items. It picks the region's standard paper from the
 * inch test and a settings module's answer, and decides which paper the output really uses. After
 * a paper or scale change it recomputes source and output geometry through the oriented setters
 * and then the scale. SyncPaperAfterChange is the single entry point: kind 1 recomputes geometry
 * and scale, while kinds 3 and 4 only load a custom slot.
 */
#include "common/core/paper_values.h"

#include "common/core/devmode_services.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/paper_sync.h"
#include "common/core/settings_modules.h"
#include "common/core/unit_conversions.h"
#include "platform/win32.h"

#include <algorithm>

namespace vexl {
namespace {

bool IsRegionOutputPaper(std::uint32_t paper)
{
    // Output ids 1025 to 1028 all resolve to the region's standard paper.
    return paper >= kFirstRegionOutputPaper && paper <= kLastRegionOutputPaper;
}

bool IsCustomSlotPaper(std::uint32_t paper)
{
    return paper >= kFirstCustomSlotPaper && paper <= kLastCustomSlotPaper;
}

bool IsFitToPaper(DriverContext* context)
{
    constexpr std::uint32_t kScaleTypeFit = 2;
    return GetItemValue(context, rdmFuncSelectScale) == 1 && GetItemValue(context, rdmScaleType) == kScaleTypeFit;
}

// The source paper geometry items from a paper of dmPaperSize, the
// orientation applied.
void SetSourcePaperGeometry(DriverContext* context, std::uint32_t paper)
{
    SetSourcePaperOriented(static_cast<std::uint16_t>(paper), dmPaperSize, context, nullptr);
}

// The output paper geometry items from a paper of rdmOutPaperSize.
void SetOutputPaperGeometry(DriverContext* context, std::uint32_t paper)
{
    SetOutputPaperOriented(static_cast<std::uint16_t>(paper), rdmOutPaperSize, context, nullptr);
}

void SyncPaperOrScale(DriverContext* context)
{
    // Only the low 16 bits of rdmOutPaperSize name the paper.
    const std::uint32_t outPaper = GetItemValue(context, rdmOutPaperSize) & 0xFFFF;
    SetSourcePaperGeometry(context, GetItemValue(context, dmPaperSize));
    const bool fromRegion = IsRegionOutputPaper(outPaper);
    // Source geometry is set before output geometry, because the scale below reads both.
    SetOutputPaperGeometry(context, fromRegion ? GetRegionStandardPaper(context) : outPaper);

    if (fromRegion || IsFitToPaper(context)) {
        const auto srcWidth = static_cast<std::int32_t>(GetItemOption(context, rdmSrcPaperWidthDot));
        const auto srcLength = static_cast<std::int32_t>(GetItemOption(context, rdmSrcPaperLengthDot));
        const auto dstWidth = static_cast<std::int32_t>(GetItemOption(context, rdmDstPaperWidthDot));
        const auto dstLength = static_cast<std::int32_t>(GetItemOption(context, rdmDstPaperLengthDot));
        // The ratios are percentages, truncated. Example: source 1,000 by 1,400 and destination
        // 700 by 1,000 give 70 and 71.
        const std::int32_t widthRatio = MulDivTruncate(dstWidth, 100, srcWidth);
        const std::int32_t lengthRatio = MulDivTruncate(dstLength, 100, srcLength);
        // Without a source size there is no ratio: the scale stays as it is.
        if (srcWidth <= 0 || srcLength <= 0 || widthRatio < 0 || lengthRatio < 0) return;
        // The smaller ratio, 70 in the example, fits the page in both directions. Both scale items
        // get it.
        const std::int32_t scale = std::min(widthRatio, lengthRatio);
        SetItemOption(context, rdmScaleH, static_cast<std::uint32_t>(scale));
        SetItemOption(context, rdmScaleV, static_cast<std::uint32_t>(scale));
        return;
    }
    constexpr std::uint32_t kScaleTypeFit = 2;
    // Same-or-fit output with scaling off, or of fit type, puts the scale back to 100 in both
    // directions.
    if (outPaper == kOutputPaperSameOrFit &&
        (GetItemValue(context, rdmFuncSelectScale) == 0 || GetItemValue(context, rdmScaleType) == kScaleTypeFit)) {
        SetItemOption(context, rdmScaleH, 100);
        SetItemOption(context, rdmScaleV, 100);
    }
}

}  // namespace

BOOL IsInchPaperRegion(DriverContext* context)
{
    const bool localeInch = GetItemValue(context, rdmDriverType) != 0 && GetItemValue(context, rdmLocaleID) != 0;
    const bool swapped = GetItemValue(context, rdmHiddenFunc16) == 1;
    // The hidden switch flips the locale's answer. Example: driver type and locale nonzero with
    // rdmHiddenFunc16 at 1 gives 0.
    return localeInch != swapped ? 1 : 0;
}

std::uint16_t GetRegionStandardPaper(DriverContext* context)
{
    std::uint32_t smallPaper = 0;
    // smallPaper starts at 0, so unless a module answers 1 the larger paper is chosen.
    NotifySettingsModules(context, kModuleEventSmallStandardPaper, &smallPaper);
    if (IsInchPaperRegion(context)) return smallPaper == 1 ? kPaperLetter : kPaperTabloid;
    return smallPaper == 1 ? kPaperA4 : kPaperA3;
}

BOOL NeedsRegionPaperFit(DriverContext* context)
{
    constexpr std::uint32_t kFrontFuncRegionFit = 0x8;
    constexpr std::uint32_t kScaleTypeFit = 2;
    if ((GetItemValue(context, rdmFrontFunc) & kFrontFuncRegionFit) == 0) return 0;
    if (GetItemValue(context, rdmExtOutput2A4Fit) == 0) return 0;
    const std::uint32_t outPaper = GetItemValue(context, rdmOutPaperSize) & 0xFFFF;
    // Only same-or-fit (1024) and the region ids pass this check.
    if (outPaper < kOutputPaperSameOrFit || outPaper > kLastRegionOutputPaper) return 0;
    const std::uint32_t method = GetItemValue(context, rdmPrnMethod);
    if (method == 5 || method == 7) return 0;
    if (GetItemValue(context, rdmFuncSelectScale) != 0 && GetItemValue(context, rdmScaleType) != kScaleTypeFit)
        return 0;
    const std::uint32_t paper = GetItemValue(context, dmPaperSize);
    // A source that is already the standard paper needs no fit. Otherwise the result is
    // IsPaperInModeList's answer.
    if (GetRegionStandardPaper(context) == paper) return 0;
    return IsPaperInModeList(context, paper);
}

std::uint16_t GetEffectiveOutputPaper(DriverContext* context)
{
    const auto outPaper = static_cast<std::uint16_t>(GetItemValue(context, rdmOutPaperSize));
    if (outPaper == kOutputPaperSameOrFit) {
        // Same-or-fit without a region fit follows the source paper.
        if (!NeedsRegionPaperFit(context)) return static_cast<std::uint16_t>(GetItemValue(context, dmPaperSize));
        return GetRegionStandardPaper(context);
    }
    if (IsRegionOutputPaper(outPaper)) return GetRegionStandardPaper(context);
    return outPaper;
}

void SyncPaperAfterChange(DriverContext* context, std::int16_t kind)
{
    if (!context) return;
    if (kind == kSyncPaperOrScale) {
        SyncPaperOrScale(context);
        return;
    }
    std::uint32_t paper = 0;
    if (kind == kSyncCustomSourcePaper)
        paper = GetItemValue(context, dmPaperSize);
    else if (kind == kSyncCustomOutputPaper)
        paper = GetItemValue(context, rdmOutPaperSize) & 0xFFFF;
    else
        return;
    // Only ids 384 to 393 load a slot, as index 0 to 9. Other papers, and any other kind, do
    // nothing.
    if (IsCustomSlotPaper(paper)) services::LoadFreeSizeSlot(context, static_cast<int>(paper - kFirstCustomSlotPaper));
}

}  // namespace vexl
