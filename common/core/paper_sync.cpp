// Paper, scale and resolution kept in step.
#include "common/core/paper_sync.h"

#include "common/core/devmode_public.h"
#include "common/core/devmode_services.h"
#include "common/core/free_size_limits.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/module_events.h"
#include "common/core/store.h"
#include "common/core/unit_conversions.h"

#include <utility>

namespace vexl {
namespace {

// These are byte offsets of DEVMODEW fields, for the GetDevmodeShort and SetDevmodeField16
// accessors used throughout this file.
constexpr std::size_t kOffOrientation = offsetof(DEVMODEW, dmOrientation);
constexpr std::size_t kOffPaperLength = offsetof(DEVMODEW, dmPaperLength);
constexpr std::size_t kOffPaperWidth = offsetof(DEVMODEW, dmPaperWidth);
constexpr std::size_t kOffPrintQuality = offsetof(DEVMODEW, dmPrintQuality);
constexpr std::size_t kOffDuplex = offsetof(DEVMODEW, dmDuplex);

// The DEVMODE the functions work on: the one given, else the store's.
DEVMODEW* DevmodeOf(DriverContext* context, DEVMODEW* devmode)
{
    if (devmode != nullptr) return devmode;
    // With no DEVMODE given, the start of the store's bytes is read as the DEVMODEW.
    return reinterpret_cast<DEVMODEW*>(GetStoreBytes(context));
}

bool IsLandscape(DEVMODEW* devmode)
{
    return GetDevmodeShort(devmode, kOffOrientation) == 2;
}

// A dimension less a margin; never below zero.
std::uint32_t LessMargin(std::uint32_t size, std::int64_t margin)
{
    // The subtraction is done in 64 bits so a margin larger than the size cannot wrap. For
    // example, size 100 with margin 150 gives -50, clamped to 0; a negative margin of -20 gives
    // 120.
    std::int64_t rest = static_cast<std::int64_t>(size) - margin;
    return rest > 0 ? static_cast<std::uint32_t>(rest) : 0;
}

void StoreValue(DriverContext* context, std::uint16_t item, std::uint32_t value)
{
    StoreItemValue(context, FindItem(context, item), value);
}

std::uint16_t OptionOf(DriverContext* context, std::uint16_t item, std::uint32_t paper)
{
    // The paper id is turned into the item's option through its stored value, then truncated to 16
    // bits.
    return static_cast<std::uint16_t>(OptionFromStoredValue(context, FindItem(context, item), paper));
}

// A custom size kept inside the model's limits, in 1,200-dpi dots.
std::uint32_t ClampFreeSize(DriverContext* context, std::uint16_t limitItem, std::uint32_t dots)
{
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    // With no limits for the item, the size passes through unchanged. Otherwise it is compared in
    // tenths of a millimetre (metric) or hundredths of an inch, and converted back to dots only
    // when clamped, so an in-range size keeps its exact dot count.
    if (!GetFreeSizeLimits(context, limitItem, &minimum, &maximum)) return dots;
    std::uint32_t kind = IsMetricUnit(context) ? kUnitTenthMm : kUnitHundredthInch;
    auto units = static_cast<std::int32_t>(DotsToUnits(kind, dots, 1200));
    if (units < minimum) return UnitsToDots(kind, static_cast<std::uint32_t>(minimum), 1200);
    if (units > maximum) return UnitsToDots(kind, static_cast<std::uint32_t>(maximum), 1200);
    return dots;
}

const PaperSizeRow* SlotOf(DriverContext* context, int row)
{
    // A row of -1, as GetFreeSizeSlotRow gives for a non-slot paper, or a missing work area yields
    // null. Callers then treat width and length as 0.
    if (row < 0 || context == nullptr || context->workArea == nullptr) return nullptr;
    return &context->workArea->paperTable[row];
}

void MarkPaperSizeOnly(DEVMODEW* devmode)
{
    // Clears the length and width bits and keeps dmPaperSize, so a reader takes the size from the
    // paper id alone.
    SetDevmodeFields(devmode, (GetDevmodeFields(devmode) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE);
}

int ComputeSourcePaper(std::uint16_t paper, std::uint16_t item, DEVMODEW* devmode, bool oriented,
                       DriverContext* context)
{
    devmode = DevmodeOf(context, devmode);
    if (context == nullptr || devmode == nullptr) return 0;
    // Margins are 0 when the geometry does not answer.
    PageRect rect{};
    PaperExtent size{};
    bool answered = services::GetPageGeometry(context, &rect, &size, OptionOf(context, item, paper)) != 0;
    // When the geometry gives no answer, the rectangle is zeroed so margins and offsets become 0.
    // The size stays zero-initialised.
    if (!answered) rect = PageRect{};
    // Cleared first, so the flag is 0 for every paper outside the custom-slot branch.
    SetItemValue(context, rdmFuncSelectFreeShortOver, 0);

    if (IsFreeSizeSlotPaper(paper)) {
        services::LoadAllFreeSizeSlotsOnce(context);
        // The source path scales both length and width by the width resolution alone. The output
        // path uses separate width and height resolutions.
        std::uint32_t r = GetItemValue(context, rdmDstResolutionW);
        int row = GetFreeSizeSlotRow(paper);
        services::CachePrintFreeSize(context, row);
        services::SelectSrcFreeSizeSlot(context, row);
        const PaperSizeRow* slot = SlotOf(context, row);
        // Clamping happens before the orientation swap: width against wdmFreeSizeWidth, length
        // against wdmFreeSizeLength.
        std::uint32_t width = ClampFreeSize(context, wdmFreeSizeWidth, slot ? slot->width : 0);
        std::uint32_t length = ClampFreeSize(context, wdmFreeSizeLength, slot ? slot->length : 0);
        // Only the oriented variant swaps, and only for a landscape DEVMODE, so the source dot
        // items then hold landscape extents.
        bool swapped = oriented && IsLandscape(devmode);
        if (swapped) std::swap(length, width);
        // The test is on 1,200-dpi values. Either side over the limit sets it, so the swap does
        // not change the result.
        bool over = length > kFreeShortOverLimit || width > kFreeShortOverLimit;
        SetItemValue(context, rdmFuncSelectFreeShortOver, over ? 1 : 0);
        // Example: 13,200 dots at 1,200 dpi become 6,600 at 600 dpi.
        std::uint32_t lengthDots = RescaleFrom1200(length, r);
        std::uint32_t widthDots = RescaleFrom1200(width, r);
        StoreValue(context, rdmSrcPaperLengthDot, lengthDots);
        StoreValue(context, rdmSrcPaperWidthDot, widthDots);
        // The source printable size subtracts one top margin and one left margin. The output slot
        // path subtracts each margin twice.
        StoreValue(context, rdmSrcPaperPrnLengthDot, LessMargin(lengthDots, rect.top));
        StoreValue(context, rdmSrcPaperPrnWidthDot, LessMargin(widthDots, rect.left));
        StoreValue(context, rdmSrcXOffset, static_cast<std::uint32_t>(rect.left));
        StoreValue(context, rdmSrcYOffset, static_cast<std::uint32_t>(rect.top));
        // Swapping back means the DEVMODE receives the unswapped length and width.
        if (swapped) std::swap(length, width);
        if (!over) {
            FreeSizePaperEventBlock block{devmode, 0};
            // A settings module may fill the paper fields itself. A nonzero handled means it did,
            // so the default conversion is skipped.
            services::NotifySettingsModules(context, kModuleEventPaperToDevmode, &block);
            if (block.handled == 0) {
                // dmPaperLength and dmPaperWidth are in tenths of a millimetre, and the result is
                // truncated to 16 bits.
                SetDevmodeField16(devmode, kOffPaperLength,
                                  static_cast<std::uint16_t>(DotsToUnits(kUnitTenthMm, length, 1200)));
                SetDevmodeField16(devmode, kOffPaperWidth,
                                  static_cast<std::uint16_t>(DotsToUnits(kUnitTenthMm, width, 1200)));
            }
            SetDevmodeFields(devmode, GetDevmodeFields(devmode) | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
            return 1;
        }
        // An oversized custom paper leaves both DEVMODE extents at 0 and marks only the paper
        // size, yet still reports success.
        SetDevmodeField16(devmode, kOffPaperLength, 0);
        SetDevmodeField16(devmode, kOffPaperWidth, 0);
        MarkPaperSizeOnly(devmode);
        return 1;
    }

    BOOL valid = IsValidPaperSize(paper, context);
    // An invalid paper returns its 0. A valid paper with unanswered geometry returns early and
    // leaves both the items and the DEVMODE untouched.
    if (!valid || !answered) return valid;
    StoreValue(context, rdmSrcPaperLengthDot, static_cast<std::uint32_t>(size.length));
    StoreValue(context, rdmSrcPaperWidthDot, static_cast<std::uint32_t>(size.width));
    // Printable length is bottom minus top, floored at 0. Example: top 100 and bottom 6,900 give
    // 6,800.
    StoreValue(context, rdmSrcPaperPrnLengthDot, LessMargin(static_cast<std::uint32_t>(rect.bottom), rect.top));
    StoreValue(context, rdmSrcPaperPrnWidthDot, LessMargin(static_cast<std::uint32_t>(rect.right), rect.left));
    StoreValue(context, rdmSrcXOffset, static_cast<std::uint32_t>(rect.left));
    StoreValue(context, rdmSrcYOffset, static_cast<std::uint32_t>(rect.top));
    PaperExtent optionSize{};
    // The DEVMODE extents change only when the option's size is known. Either way only
    // DM_PAPERSIZE is left marked.
    if (services::GetPaperSizeOfOption(context, &optionSize, OptionOf(context, item, paper))) {
        SetDevmodeField16(devmode, kOffPaperLength, static_cast<std::uint16_t>(optionSize.length));
        SetDevmodeField16(devmode, kOffPaperWidth, static_cast<std::uint16_t>(optionSize.width));
    }
    MarkPaperSizeOnly(devmode);
    return 1;
}

int ComputeOutputPaper(std::uint16_t paper, std::uint16_t item, DEVMODEW* devmode, bool oriented,
                       DriverContext* context)
{
    devmode = DevmodeOf(context, devmode);
    if (context == nullptr || devmode == nullptr) return 0;
    PaperExtent outputSize{};
    // When the service gives no answer, the millimetre items keep their earlier values.
    if (services::GetOutputPaperSize(context, &outputSize)) {
        SetItemValue(context, rdmDstPaperLengthMM, static_cast<std::uint32_t>(outputSize.length));
        SetItemValue(context, rdmDstPaperWidthMM, static_cast<std::uint32_t>(outputSize.width));
    }
    std::uint32_t value = paper;
    if (value == kOutputPaperSameAsSource) {
        // Same-as-source resolves to the current source paper.
        value = GetItemValue(context, dmPaperSize);
        if (IsFreeSizeSlotPaper(value)) {
            // Copies the six consecutive item ids from rdmSrcPaperLengthDot onwards to those from
            // rdmDstPaperLengthDot. Both ranges must therefore keep the same item order. It
            // returns before any geometry or offset is set.
            for (std::uint16_t i = 0; i < 6; ++i) {
                SetItemValue(context, static_cast<std::uint16_t>(rdmDstPaperLengthDot + i),
                             GetItemValue(context, static_cast<std::uint16_t>(rdmSrcPaperLengthDot + i)));
            }
            return 1;
        }
    }
    SettingItemDescriptor* own = FindItem(context, item);
    std::uint16_t option =
        HasOptionForValue(context, own, value) ? OptionOf(context, item, value) : OptionOf(context, dmPaperSize, value);
    PageRect rect{};
    PaperExtent size{};
    bool answered = services::GetPageGeometry(context, &rect, &size, option) != 0;
    if (!answered) rect = PageRect{};

    if (IsFreeSizeSlotPaper(value)) {
        services::LoadAllFreeSizeSlotsOnce(context);
        int row = GetFreeSizeSlotRow(value);
        services::CachePrintFreeSize(context, row);
        services::SelectFreeSizeSlot(context, row);
        std::uint32_t rx = GetItemValue(context, rdmDstResolutionW);
        std::uint32_t ry = GetItemValue(context, rdmDstResolutionH);
        const PaperSizeRow* slot = SlotOf(context, row);
        // Unlike the source path, the output slot sizes are not clamped to the model's limits.
        std::uint32_t length = slot ? slot->length : 0;
        std::uint32_t width = slot ? slot->width : 0;
        if (oriented && IsLandscape(devmode)) std::swap(length, width);
        // Length is scaled by the height resolution and width by the width resolution.
        std::uint32_t lengthDots = RescaleFrom1200(length, ry);
        std::uint32_t widthDots = RescaleFrom1200(width, rx);
        SetItemValue(context, rdmDstPaperLengthDot, lengthDots);
        SetItemValue(context, rdmDstPaperWidthDot, widthDots);
        // Each margin is taken twice here. Example: length 6,600 with top 100 gives 6,400.
        SetItemValue(context, rdmDstPaperPrnLengthDot, LessMargin(lengthDots, 2 * static_cast<std::int64_t>(rect.top)));
        SetItemValue(context, rdmDstPaperPrnWidthDot, LessMargin(widthDots, 2 * static_cast<std::int64_t>(rect.left)));
    } else {
        BOOL valid = IsValidPaperSize(value, context);
        // Same early exits as the source path: an invalid paper or unanswered geometry leaves the
        // destination items untouched.
        if (!valid || !answered) return valid;
        SetItemValue(context, rdmDstPaperLengthDot, static_cast<std::uint32_t>(size.length));
        SetItemValue(context, rdmDstPaperWidthDot, static_cast<std::uint32_t>(size.width));
        SetItemValue(context, rdmDstPaperPrnLengthDot, LessMargin(static_cast<std::uint32_t>(rect.bottom), rect.top));
        SetItemValue(context, rdmDstPaperPrnWidthDot, LessMargin(static_cast<std::uint32_t>(rect.right), rect.left));
    }
    // Both branches that reach here write the offsets.
    SetItemValue(context, rdmDstXOffset, static_cast<std::uint32_t>(rect.left));
    SetItemValue(context, rdmDstYOffset, static_cast<std::uint32_t>(rect.top));
    return 1;
}

}  // namespace

std::uint32_t RescaleFrom1200(std::uint32_t dots, std::uint32_t dpi)
{
    return RescaleDots(dots, 1200, dpi);
}

int SetSourcePaper(std::uint16_t paper, std::uint16_t item, DriverContext* context, DEVMODEW* devmode)
{
    // The four entry points differ only in source or output and in the oriented flag. Note that
    // they take context before devmode.
    return ComputeSourcePaper(paper, item, devmode, false, context);
}
int SetSourcePaperOriented(std::uint16_t paper, std::uint16_t item, DriverContext* context, DEVMODEW* devmode)
{
    return ComputeSourcePaper(paper, item, devmode, true, context);
}
int SetOutputPaper(std::uint16_t paper, std::uint16_t item, DriverContext* context, DEVMODEW* devmode)
{
    return ComputeOutputPaper(paper, item, devmode, false, context);
}
int SetOutputPaperOriented(std::uint16_t paper, std::uint16_t item, DriverContext* context, DEVMODEW* devmode)
{
    return ComputeOutputPaper(paper, item, devmode, true, context);
}

void SetSourcePaperFromPublicSize(DEVMODEW* devmode, DriverContext* context)
{
    devmode = DevmodeOf(context, devmode);
    if (context == nullptr || devmode == nullptr) return;
    std::uint32_t quality = GetDevmodeShort(devmode, kOffPrintQuality);
    PageRect rect{};
    PaperExtent size{};
    // The margins come from the user-defined paper's option.
    if (!services::GetPageGeometry(context, &rect, &size, OptionOf(context, dmPaperSize, kUserDefinedPaper))) {
        rect = PageRect{};
    }
    // DEVMODE tenths of a millimetre are converted at the DEVMODE's own print quality, not at
    // rdmDstResolutionW as the slot path uses.
    std::uint32_t length = UnitsToDots(kUnitTenthMm, GetDevmodeShort(devmode, kOffPaperLength), quality);
    std::uint32_t width = UnitsToDots(kUnitTenthMm, GetDevmodeShort(devmode, kOffPaperWidth), quality);
    StoreValue(context, rdmSrcPaperLengthDot, length);
    StoreValue(context, rdmSrcPaperWidthDot, width);
    StoreValue(context, rdmSrcPaperPrnLengthDot, LessMargin(length, rect.top));
    StoreValue(context, rdmSrcPaperPrnWidthDot, LessMargin(width, rect.left));
    StoreValue(context, rdmSrcXOffset, static_cast<std::uint32_t>(rect.left));
    StoreValue(context, rdmSrcYOffset, static_cast<std::uint32_t>(rect.top));
}

std::uint16_t PublicDuplexOfType(std::uint32_t type, bool landscape)
{
    // The duplex type names the binding edge as the page is read: the types
    // of the first numbered list bind at the top, the others at a side. A
    // top binding flips on the short edge of a portrait page and on the long
    // edge of a landscape one; a side binding the other way round.
    if (type == 0) return DMDUP_SIMPLEX;
    const bool top = IsValueInNumberedList(0, type);
    // Worked through: a top binding on a portrait page gives DMDUP_HORIZONTAL and on a landscape
    // page DMDUP_VERTICAL. A side binding gives the reverse.
    return top == landscape ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
}

void SyncPublicDuplex(DEVMODEW* devmode, DriverContext* context)
{
    devmode = DevmodeOf(context, devmode);
    if (context == nullptr || devmode == nullptr) return;
    if (GetItemValue(context, rdmFuncSelectDuplex) == 0) {
        // With the duplex switch off the public field is forced to 1, DMDUP_SIMPLEX.
        SetDevmodeField16(devmode, kOffDuplex, 1);
        return;
    }
    std::uint32_t duplex = GetDevmodeShort(devmode, kOffDuplex);
    // While wdmCustomFunc0 is set, only a DEVMODE duplex that is already 2 or 3 is rewritten, so a
    // simplex value stays.
    if (GetItemValue(context, wdmCustomFunc0) != 0 && duplex != 2 && duplex != 3) return;
    SetDevmodeField16(devmode, kOffDuplex, PublicDuplexOfType(GetItemValue(context, rdmDuplexType), IsLandscape(devmode)));
}

void SyncResolutionFromPrintQuality(DEVMODEW*, DriverContext* context)
{
    // Print quality leads here: Y resolution and both destination resolutions follow it, and the
    // balance macro is set last. The DEVMODE argument is not read.
    std::uint32_t quality = GetPrintQuality(context);
    SetYResolutionItem(context, quality);
    SetDstResolutionWItem(context, quality);
    SetDstResolutionHItem(context, quality);
    SetBalanceMacroForResolution(quality, context);
}

void SyncPrintQualityFromResolution(DEVMODEW*, DriverContext* context)
{
    // The reverse direction: the destination width resolution leads, and height, print quality and
    // Y resolution follow it.
    std::uint32_t resolution = GetDstResolutionW(context);
    SetDstResolutionHItem(context, resolution);
    SetPrintQualityItem(context, resolution);
    SetYResolutionItem(context, resolution);
}

void ApplyAllItemTransacts(DriverContext* context)
{
    if (context == nullptr || context->itemTable == nullptr) return;
    // Runs in item-table order. Items with no UI entry (0) are skipped.
    for (int i = 0; i < context->itemTable->count; ++i) {
        UiEntryRef entry = services::LookupUiEntry(context->itemTable->items[i].id, context);
        if (entry != 0) services::RunUiTransacts(entry, context);
    }
}

void ApplyItemTransacts(DriverContext* context, std::uint16_t item)
{
    UiEntryRef entry = services::LookupUiEntry(item, context);
    if (entry != 0) services::RunUiTransacts(entry, context);
}

void NotifyModulesRevalidate(DriverContext* context)
{
    services::NotifySettingsModules(context, kModuleEventRevalidateChapters, nullptr);
}

void NotifyModulesPrepare(DriverContext* context)
{
    services::NotifySettingsModules(context, kModuleEventEnsureModuleData, nullptr);
}

BOOL IsFreeSizeSlotPaper(std::uint32_t paper)
{
    // True for the user-defined and printer free-size ids as well, not only 384 to 393. It accepts
    // exactly the set IsFreeSizePaper accepts.
    return GetFreeSizeSlotRow(paper) >= 0;
}

BOOL IsFreeSizePaper(std::uint32_t paper)
{
    return (paper >= kFirstFreeSizeSlotPaper && paper <= kLastFreeSizeSlotPaper) || paper == kPrinterFreeSizePaper ||
           paper == kUserDefinedPaper;
}

BOOL IsOutputSameAsSource(std::uint32_t paper)
{
    return paper == kOutputPaperSameAsSource;
}

int GetFreeSizeSlotRow(std::uint32_t paper)
{
    if (paper >= kFirstFreeSizeSlotPaper && paper <= kLastFreeSizeSlotPaper) {
        // Example: 384 gives row 0 and 393 gives row 9. The two fixed ids take rows 10 and 11.
        return static_cast<int>(paper - kFirstFreeSizeSlotPaper);
    }
    if (paper == kUserDefinedPaper) return kUserDefinedPaperRow;
    if (paper == kPrinterFreeSizePaper) return kPrinterFreeSizePaperRow;
    return -1;
}

namespace {
int SlotOfPaper(std::uint32_t paper)
{
    // Narrower than GetFreeSizeSlotRow: user-defined and printer free-size papers give -1 here.
    if (paper >= kFirstFreeSizeSlotPaper && paper <= kLastFreeSizeSlotPaper) {
        return static_cast<int>(paper - kFirstFreeSizeSlotPaper);
    }
    return -1;
}
}  // namespace

int GetPaperFreeSizeSlot(DriverContext* context)
{
    return SlotOfPaper(GetItemValue(context, dmPaperSize));
}
int GetOutputFreeSizeSlot(DriverContext* context)
{
    return SlotOfPaper(GetItemValue(context, rdmOutPaperSize));
}

std::int32_t GetActiveWatermarkId(DriverContext* context)
{
    // With the watermark switch off this gives -1 whatever rdmWmID holds.
    if (GetItemValue(context, rdmFuncSelectWaterMark) == 0) return -1;
    return static_cast<std::int32_t>(GetItemValue(context, rdmWmID));
}

// The user quality list in use: rdmUserPrintMacro 32-39 are the lists 0-7,
// as the quality-list loads and stores number them; any other choice (the
// built-in macros, the working list) is none.
std::int32_t GetUserMacroIndex(DriverContext* context)
{
    constexpr std::uint32_t kFirstUserMacro = 32;
    constexpr std::uint32_t kUserMacroCount = 8;
    if (GetItemValue(context, rdmUseUserMacro) != 1) return -1;
    const std::uint32_t macro = GetItemValue(context, rdmUserPrintMacro);
    if (macro < kFirstUserMacro || macro >= kFirstUserMacro + kUserMacroCount) return -1;
    // Example: macro 35 gives list 3; 40 gives -1.
    return static_cast<std::int32_t>(macro - kFirstUserMacro);
}

BOOL IsCollateAvailable(DriverContext* context)
{
    return services::IsCollateSelectable(context);
}

namespace {

bool IsCollateSortType(DriverContext* context)
{
    SettingItemDescriptor* sortType = FindItem(context, rdmSortType);
    // A missing sort-type item counts as not collated.
    return sortType != nullptr && ReadItemOption(context, sortType) == option_ids::BF_rdmSortType_1;
}

}  // namespace

bool IsCollateChosen(DriverContext* context)
{
    return IsCollateSortType(context);
}

void SettleSortType(DriverContext* context)
{
    ApplyItemTransacts(context, rdmSortType);
}

void ChooseCollate(DriverContext* context, bool collate)
{
    SettingItemDescriptor* sortType = FindItem(context, rdmSortType);
    if (sortType == nullptr) return;
    // Only the option and the switch are written. The sort type's transactions run separately
    // through SettleSortType.
    WriteItemOption(context, sortType, collate ? option_ids::BF_rdmSortType_1 : option_ids::BF_rdmSortType_2);
    SetItemValue(context, rdmFuncSelectSort, collate ? 1 : 0);
}

}  // namespace vexl
