// The descriptor tables and the static lists of the settings interface.
#include "api/descriptors.h"

#include "api/handler_rows.h"
#include "api/versions.h"
#include "common/core/item_ids.h"
#include "vexlapi/vexl_caps.h"
#include "vexlapi/vexldrv.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vexl::api {
namespace {

// What the write side of a status record holds.
enum class Writes : std::uint8_t {
    kNone,          // no set and no verify handler
    kVerified,      // set handler and its verify handler
    kAlwaysPasses,  // set handler; the verify always passes
};

// One status capability as listed in kStatusRows; MakeStatusRecord turns it into an ApiDescriptor.
struct StatusRow {
    std::uint32_t id;
    // Item the record names as its main item; it is 0 in rows such as the preset file, the
    // reserved ids, selectors, tray information and the quality macros.
    std::uint16_t mainItem;
    // Items the status touches. A row that lists fewer than kCoveredItemCount leaves the rest 0,
    // and every entry, zeros included, is copied into the record.
    std::array<std::uint16_t, kCoveredItemCount> covered;
    // Copied as the record's versionCount; the rows use 1, 2 or 3.
    std::uint32_t versions;
    // Decides whether set and verify handlers are bound, and which verify is used.
    Writes writes;
    // Only the reserved rows 37 and 44 set this to false; reserved 36 stays enabled, with no
    // writer.
    bool enabled = true;
};

using enum Writes;

// clang-format off
const StatusRow kStatusRows[] = {
    {VEXLDRV_STATUS_PRESET_FILE, 0, {}, 1, kAlwaysPasses},
    {VEXLDRV_STATUS_PAPER_SOURCE, dmDefaultSource, {dmDefaultSource}, 1, kVerified},
    {VEXLDRV_STATUS_MEDIA_TYPE, rdmMediaType, {rdmMediaType}, 1, kVerified},
    {VEXLDRV_STATUS_OUTPUT_TRAY, rdmOutputTrayID, {rdmOutputTrayID}, 1, kVerified},
    {VEXLDRV_STATUS_COLOR, dmColor, {dmColor}, 1, kVerified},
    {VEXLDRV_STATUS_ORIENTATION, dmOrientation, {dmOrientation}, 1, kVerified},
    {VEXLDRV_STATUS_PAPER_SIZE, dmPaperSize, {dmPaperSize, dmPaperWidth, dmPaperLength}, 2, kVerified},
    {VEXLDRV_STATUS_OUTPUT_PAPER_SIZE, rdmOutPaperSize, {rdmOutPaperSize}, 3, kVerified},
    {VEXLDRV_STATUS_COPIES, dmCopies, {dmCopies}, 1, kVerified},
    {VEXLDRV_STATUS_JOB_INFORMATION, rdmPrnMethod,
        {rdmPrnMethod, rdmUserID, rdmJOBPassword, rdmStoredPassword, rdmOwnerName, rdmDocumentName, rdmMergeFileName,
         wdmOvlPath}, 3, kVerified},
    {VEXLDRV_STATUS_SCALE, rdmFuncSelectScale, {rdmFuncSelectScale, rdmScaleType, rdmScaleH, rdmScaleV}, 2, kVerified},
    {VEXLDRV_STATUS_COVER, rdmFuncSelectCover, {rdmFuncSelectCover, rdmCoverType, rdmCoverInputTray}, 1, kVerified},
    {VEXLDRV_STATUS_MARK_PAPER, rdmFuncSelectMark, {rdmFuncSelectMark, rdmMarkPaperType, rdmMPInputTray}, 1, kVerified},
    {VEXLDRV_STATUS_NUP, rdmFuncSelectNup, {rdmFuncSelectNup, rdmNUPPOSTKind, rdmNUPType}, 2, kVerified},
    {VEXLDRV_STATUS_DUPLEX, rdmFuncSelectDuplex, {rdmFuncSelectDuplex, rdmDuplexType}, 1, kVerified},
    {VEXLDRV_STATUS_WATERMARK, rdmWmKind, {}, 3, kAlwaysPasses},
    {VEXLDRV_STATUS_WATERMARK_SELECT, rdmFuncSelectWaterMark, {rdmFuncSelectWaterMark, rdmWmID}, 1, kAlwaysPasses},
    {VEXLDRV_STATUS_MARGIN, rdmFuncSelectMargin, {rdmFuncSelectMargin, rdmShiftDir}, 1, kVerified},
    {VEXLDRV_STATUS_SORT, rdmFuncSelectSort,
        {rdmFuncSelectSort, rdmSortType, rdmExtOutput2SeparationSheet, rdmSeparationSheetCycle}, 2, kVerified},
    {VEXLDRV_STATUS_STAPLE, rdmFuncSelectStaple, {rdmFuncSelectStaple, rdmStapleType}, 1, kVerified},
    {VEXLDRV_STATUS_PUNCH, rdmFuncSelectPunch, {rdmFuncSelectPunch, rdmPunchType}, 1, kVerified},
    {VEXLDRV_STATUS_OUTPUT_DIRECTION, rdmExtOutputDirection, {rdmExtOutputDirection}, 1, kVerified},
    {VEXLDRV_STATUS_OUTPUT_ORDER, rdmExtOutputOrderly, {rdmExtOutputOrderly}, 1, kVerified},
    {VEXLDRV_STATUS_WHITE_PAPER, rdmExtOutputWhitePaper, {rdmExtOutputWhitePaper}, 1, kVerified},
    {VEXLDRV_STATUS_EMULATION, rdmEmulation, {rdmEmulation}, 1, kVerified},
    {VEXLDRV_STATUS_USER_ID, rdmUserID, {rdmUserID}, 1, kAlwaysPasses},
    {VEXLDRV_STATUS_PRINT_AREA, rdmExtPrintArea, {rdmExtPrintArea}, 1, kVerified},
    {VEXLDRV_STATUS_PAPER_ROTATION, rdmExtOutputPaperRotation,
        {rdmExtOutputPaperRotation, rdmRotationMode, rdmNupLayout, rdmBookLayout}, 3, kVerified},
    {VEXLDRV_STATUS_ACTION_MERGE, rdmActionMarge, {rdmActionMarge}, 1, kVerified},
    {VEXLDRV_STATUS_ACTION_PROOF, rdmActionProof, {rdmActionProof}, 1, kVerified},
    {VEXLDRV_STATUS_ACTION_SECURITY, rdmActionSecurity, {rdmActionSecurity}, 1, kVerified},
    {VEXLDRV_STATUS_ACTION_STORED, rdmActionStored, {rdmActionStored}, 1, kVerified},
    {VEXLDRV_STATUS_ACTION_OVERLAY, rdmActionOverlay, {rdmActionOverlay}, 1, kVerified},
    {VEXLDRV_STATUS_RESOLUTION, rdmDstResolutionW, {rdmDstResolutionW, rdmDstResolutionBoth}, 1, kAlwaysPasses},
    {VEXLDRV_STATUS_CMYK_PLANES, rdmPlaneUseCMYKCyan,
        {rdmPlaneUseCMYKCyan, rdmPlaneUseCMYKMagenta, rdmPlaneUseCMYKYellow, rdmPlaneUseCMYKBlack}, 1, kVerified},
    {VEXLDRV_STATUS_RESERVED_36, 0, {}, 1, kNone},
    {VEXLDRV_STATUS_RESERVED_37, 0, {}, 1, kNone, false},
    {VEXLDRV_STATUS_ADJUST_MODE, rdmAdjustMode, {rdmAdjustMode}, 1, kVerified},
    {VEXLDRV_STATUS_COLOR_MODE, rdmColorMode, {rdmColorMode}, 1, kVerified},
    {VEXLDRV_STATUS_BRIGHTNESS, rdmBrightness, {rdmBrightness}, 1, kVerified},
    {VEXLDRV_STATUS_CONTRAST, rdmContrast, {rdmContrast}, 1, kVerified},
    {VEXLDRV_STATUS_SATURATION, rdmSaturation, {rdmSaturation}, 1, kVerified},
    {VEXLDRV_STATUS_COLOR_BALANCE, rdmColorBalanceR,
        {rdmColorBalanceR, rdmColorBalanceG, rdmColorBalanceB}, 1, kVerified},
    {VEXLDRV_STATUS_RESERVED_44, 0, {}, 1, kNone, false},
    {VEXLDRV_STATUS_A4_FIT, rdmExtOutput2A4Fit, {rdmExtOutput2A4Fit}, 1, kVerified},
    {VEXLDRV_STATUS_COLOR_REVISION, rdmQualityFuncColorRevision, {rdmQualityFuncColorRevision}, 1, kVerified},
    {VEXLDRV_STATUS_HEADER_FOOTER, rdmHFFuncSelectDate,
        {rdmHFFuncSelectDate, rdmHFFuncSelectPage, rdmHFFuncSelectString, rdmHFDatePosi, rdmHFPagePosi, rdmHFStrPosi,
         rdmHFFuncSelectOrder, rdmHFString}, 2, kVerified},
    {VEXLDRV_STATUS_EMF_SPOOL, rdmExtOutputEMFSpool, {rdmExtOutputEMFSpool}, 1, kVerified},
    {VEXLDRV_STATUS_IMAGE_PRINT, rdmImagePrint, {rdmImagePrint}, 1, kVerified},
    {VEXLDRV_STATUS_SELECTORS, 0, {}, 1, kVerified},
    {VEXLDRV_STATUS_FOLD, rdmFuncSelectFold, {rdmFuncSelectFold, rdmFoldType}, 1, kVerified},
    {VEXLDRV_STATUS_JOB_COMPLETE_NOTICE, rdmFunc2SelectJobComplete, {rdmFunc2SelectJobComplete}, 1, kVerified},
    {VEXLDRV_STATUS_JOB_ERROR_NOTICE, rdmFunc2SelectJobErr, {rdmFunc2SelectJobErr}, 1, kVerified},
    {VEXLDRV_STATUS_AUTHENTICATION_MODE, rdmPrnFuncAuthenticationMode,
        {rdmPrnFuncAuthenticationMode, rdmPrnFuncAuthenticationSecureMode}, 1, kNone},
    {VEXLDRV_STATUS_COPY_PROTECT, rdmFuncSelectCopyProtect, {rdmFuncSelectCopyProtect}, 1, kVerified},
    {VEXLDRV_STATUS_PRESET_NUMBER, rdmPresetNo, {rdmPresetNo}, 2, kVerified},
    {VEXLDRV_STATUS_PREVIEW, rdmPreviewPrint, {rdmPreviewPrint}, 1, kVerified},
    {VEXLDRV_STATUS_MANUAL_TRAY_ORIENTATION, rdmExtOutput2OrientationManualTray,
        {rdmExtOutput2OrientationManualTray, rdmOrientationManualTray}, 1, kVerified},
    {VEXLDRV_STATUS_AUTHENTICATION, rdmPrnFuncAuthenticationMode,
        {rdmPrnFuncAuthenticationMode, rdmPrnFuncAuthenticationSecureMode, wdmAuthenticationUserName,
         wdmAuthenticationPassword}, 1, kAlwaysPasses},
    {VEXLDRV_STATUS_NETWORK_KEY, rdmPrnFuncAuthenticationMode,
        {rdmPrnFuncAuthenticationMode, rdmPrnFuncAuthenticationSecureMode, wdmAuthenticationNetworkKey}, 1, kVerified},
    {VEXLDRV_STATUS_LOAD_SHARE, rdmLoadShare, {rdmLoadShare}, 1, kVerified},
    {VEXLDRV_STATUS_INDEX_ROTATION, rdmExtOutputIndexRotation,
        {rdmExtOutputIndexRotation, rdmExtOutputShiftPrint}, 1, kVerified},
    {VEXLDRV_STATUS_TRAY_INFORMATION, 0, {}, 1, kNone},
    {VEXLDRV_STATUS_BACK_COVER, rdmFuncSelectBack,
        {rdmFuncSelectBack, rdmBackCoverType, rdmBackCoverInputTray}, 1, kVerified},
    {VEXLDRV_STATUS_REVERSE_COVER, rdmFuncSelectReverseCover,
        {rdmFuncSelectReverseCover, rdmReverseCoverType, rdmReverseCoverInputTray}, 1, kVerified},
    {VEXLDRV_STATUS_COVER_MEDIA_TYPES, 0,
        {rdmCoverMediaType, rdmBackCoverMediaType, rdmMPInputMediaType, rdmChapterMediaType,
         rdmReverseCoverMediaType}, 1, kAlwaysPasses},
    {VEXLDRV_STATUS_CHAPTERS, rdmFuncSelectChapter,
        {rdmFuncSelectChapter, wdmChapterUseTray1, wdmChapterUseTray2, wdmChapterUseTray3, wdmChapterUseTray4,
         wdmChapterUseTray5, wdmChapterUseTray6, wdmChapterUseTray7}, 2, kVerified},
    {VEXLDRV_STATUS_EDGE_CORNER, rdmFunc2SelectEdgeCorner, {rdmFunc2SelectEdgeCorner, rdmCornerPosi}, 1, kVerified},
    {VEXLDRV_STATUS_MARGIN_OVERLAP, rdmFuncSelectMarginOverlap, {rdmFuncSelectMarginOverlap}, 1, kVerified},
    {VEXLDRV_STATUS_CROP_MARKS, rdmFuncSelectCrops, {rdmFuncSelectCrops, rdmFuncSelectCropsFirst}, 1, kVerified},
    {VEXLDRV_STATUS_CREEP_MARGIN, rdmCreepMarginInside, {rdmCreepMarginInside, rdmCreepMarginOutside}, 1, kVerified},
    {VEXLDRV_STATUS_PAPER_FACE, rdmExtOutput2PaperFace, {rdmExtOutput2PaperFace}, 1, kVerified},
    {VEXLDRV_STATUS_PAGE_SEPARATION, rdmFunc2SelectPageSeparation, {rdmFunc2SelectPageSeparation}, 1, kVerified},
    {VEXLDRV_STATUS_NEAR_STANDARD, rdmExtOutput2NearStandard, {rdmExtOutput2NearStandard}, 1, kVerified},
    {VEXLDRV_STATUS_REDUCE_FONT, rdmPrnFuncReduceFont, {rdmPrnFuncReduceFont}, 1, kNone},
    {VEXLDRV_STATUS_ACTION_PAUSE, rdmActionPause, {rdmActionPause}, 1, kVerified},
    {VEXLDRV_STATUS_ACTION_SAVE, rdmActionSave, {rdmActionSave}, 1, kVerified},
    {VEXLDRV_STATUS_ACTION_PRINT_AND_SAVE, rdmActionPrintAndSave, {rdmActionPrintAndSave}, 1, kVerified},
    {VEXLDRV_STATUS_FOLDING, rdmFunc2SelectFolding,
        {rdmFunc2SelectFolding, rdmFunc2SelectFoldingPunch, rdmFunc2SelectFoldingCorner, rdmFoldingType,
         rdmFoldingLongFanType, rdmFoldingCustomType, rdmFoldingProgramType}, 1, kVerified},
    {VEXLDRV_STATUS_ADJUST_OBJECT, rdmAdjustObject, {rdmAdjustObject}, 1, kVerified},
    {VEXLDRV_STATUS_USE_USER_MACRO, rdmUseUserMacro, {}, 1, kNone},
    {VEXLDRV_STATUS_PRINT_MACRO, rdmPrintMacro, {}, 1, kNone},
    {VEXLDRV_STATUS_BALANCE_MACRO, rdmBalanceMacro, {}, 1, kNone},
    {VEXLDRV_STATUS_USER_PRINT_MACRO, rdmUserPrintMacro, {}, 1, kNone},
    {VEXLDRV_STATUS_QUALITY_MACROS, 0,
        {rdmUseUserMacro, rdmPrintMacro, rdmBalanceMacro, rdmUserPrintMacro}, 1, kVerified},
    {VEXLDRV_STATUS_ECO_COLOR, rdmQualityFuncEcoColor, {rdmQualityFuncEcoColor}, 1, kVerified},
    {VEXLDRV_STATUS_TONER_SAVE, rdmFuncSelectTonerSave, {rdmFuncSelectTonerSave, rdmTonerSave}, 1, kVerified},
    {VEXLDRV_STATUS_COLOR_MATCHING, rdmColorMatching, {rdmColorMatching}, 1, kVerified},
    {VEXLDRV_STATUS_ICM_TYPE, rdmICMType, {rdmICMType}, 1, kVerified},
    {VEXLDRV_STATUS_ICM_INTENT, rdmICMIntent, {rdmICMIntent}, 1, kVerified},
    {VEXLDRV_STATUS_PRINTER_SIDE, rdmExtOutputprinterSide, {rdmExtOutputprinterSide}, 1, kVerified},
    {VEXLDRV_STATUS_COLOR_MATCHING_MODE, rdmColorMatchingMode, {rdmColorMatchingMode}, 1, kVerified},
};

// Capabilities that carry a main item.
struct CapabilityMainItem {
    std::uint32_t id;
    std::uint16_t item;
};
// Main items of the capabilities that have one; an id not listed keeps mainItem 0. The saturation,
// colour-balance, macro and ICM-intent rows give several ids the same item.
constexpr CapabilityMainItem kCapabilityMainItems[] = {
    {VEXLDRV_CAPS_COLOR, dmColor},
    {VEXLDRV_CAPS_CMYK_PLANES, rdmPlaneUseCMYKCyan},
    {VEXLDRV_CAPS_COLOR_MODES, rdmColorMode},
    {VEXLDRV_CAPS_SATURATION, rdmSaturation},
    {VEXLDRV_CAPS_COLOR_BALANCE, rdmColorBalanceR},
    {VEXLDRV_CAPS_COLOR_REVISION, rdmQualityFuncColorRevision},
    {VEXLDRV_CAPS_EMF_SPOOL, rdmExtOutputEMFSpool},
    {VEXLDRV_CAPS_FOLD_TYPES, rdmFuncSelectFold},
    {VEXLDRV_CAPS_SEPARATION_CYCLE_MAX, rdmExtOutput2SeparationSheet},
    {VEXLDRV_CAPS_TWO_PLANE_STAMPS, wdmWMPrinterStamp2PlanePrint},
    {VEXLDRV_CAPS_WATERMARK_ORDER, wdmWMFuncSelectOrder},
    {VEXLDRV_CAPS_HEADER_FOOTER_ORDER, rdmHFFuncSelectOrder},
    {VEXLDRV_CAPS_JOB_COMPLETE_NOTICE, rdmFunc2SelectJobComplete},
    {VEXLDRV_CAPS_JOB_ERROR_NOTICE, rdmFunc2SelectJobErr},
    {VEXLDRV_CAPS_AUTHENTICATION_LEVEL, rdmPrnFuncAuthenticationMode},
    {VEXLDRV_CAPS_COPY_PROTECT, rdmFuncSelectCopyProtect},
    {VEXLDRV_CAPS_PRESET_NUMBERS, rdmPresetNo},
    {VEXLDRV_CAPS_NUP_LAYOUT, rdmNupLayout},
    {VEXLDRV_CAPS_BOOK_LAYOUT, rdmBookLayout},
    {VEXLDRV_CAPS_FOLDING, rdmFunc2SelectFolding},
    {VEXLDRV_CAPS_SATURATION_MAX, rdmSaturation},
    {VEXLDRV_CAPS_SATURATION_MIN, rdmSaturation},
    {VEXLDRV_CAPS_COLOR_BALANCE_MAX, rdmColorBalanceR},
    {VEXLDRV_CAPS_COLOR_BALANCE_MIN, rdmColorBalanceR},
    {VEXLDRV_CAPS_PRINT_MACROS, rdmPrintMacro},
    {VEXLDRV_CAPS_PRINT_MACRO_NAMES, rdmPrintMacro},
    {VEXLDRV_CAPS_BALANCE_MACROS, rdmBalanceMacro},
    {VEXLDRV_CAPS_BALANCE_MACRO_NAMES, rdmBalanceMacro},
    {VEXLDRV_CAPS_COLOR_MATCHING, rdmColorMatching},
    {VEXLDRV_CAPS_ICM_TYPES, rdmICMType},
    {VEXLDRV_CAPS_ICM_INTENTS, rdmICMIntent},
    {VEXLDRV_CAPS_ICM_INTENT_NAMES, rdmICMIntent},
    {VEXLDRV_CAPS_PRINTER_SIDE, rdmExtOutputprinterSide},
    {VEXLDRV_CAPS_COLOR_MATCHING_MODES, rdmColorMatchingMode},
    {VEXLDRV_CAPS_COLOR_MATCHING_MODE_NAMES, rdmColorMatchingMode},
};
// clang-format on

constexpr std::uint32_t kDisabledCapabilities[] = {VEXLDRV_CAPS_RESERVED_58, VEXLDRV_CAPS_RESERVED_59,
                                                  VEXLDRV_CAPS_RESERVED_68};
// These ids get CapsSupportedStub, which answers 1, in place of any handler row.
constexpr std::uint32_t kStubCapabilities[] = {VEXLDRV_CAPS_SUPPORTED, VEXLDRV_CAPS_RESERVED_24};
// Capability records are built for every id from 1 to this value, then from kFirstHighId to
// kCapabilityHighLast.
constexpr std::uint32_t kCapabilityLowLast = 127;
constexpr std::uint32_t kCapabilityHighLast = 282;

// Status ids tied to a switch item. Flags are 0 except for cover, which carries both
// kSwitchQuietWhileUnavailable and kSwitchQuietWhileOff, and mark paper, which carries only
// kSwitchQuietWhileOff. The quality-macros status switches on rdmUseUserMacro although its status
// row has main item 0.
constexpr StatusSwitchRow kStatusSwitchMap[] = {
    {VEXLDRV_STATUS_SCALE, rdmFuncSelectScale, 0},
    {VEXLDRV_STATUS_COVER, rdmFuncSelectCover, kSwitchQuietWhileUnavailable | kSwitchQuietWhileOff},
    {VEXLDRV_STATUS_MARK_PAPER, rdmFuncSelectMark, kSwitchQuietWhileOff},
    {VEXLDRV_STATUS_NUP, rdmFuncSelectNup, 0},
    {VEXLDRV_STATUS_DUPLEX, rdmFuncSelectDuplex, 0},
    {VEXLDRV_STATUS_WATERMARK_SELECT, rdmFuncSelectWaterMark, 0},
    {VEXLDRV_STATUS_MARGIN, rdmFuncSelectMargin, 0},
    {VEXLDRV_STATUS_SORT, rdmFuncSelectSort, 0},
    {VEXLDRV_STATUS_STAPLE, rdmFuncSelectStaple, 0},
    {VEXLDRV_STATUS_PUNCH, rdmFuncSelectPunch, 0},
    {VEXLDRV_STATUS_QUALITY_MACROS, rdmUseUserMacro, 0},
    {VEXLDRV_STATUS_TONER_SAVE, rdmFuncSelectTonerSave, 0},
    {VEXLDRV_STATUS_FOLD, rdmFuncSelectFold, 0},
    {VEXLDRV_STATUS_COPY_PROTECT, rdmFuncSelectCopyProtect, 0},
    {VEXLDRV_STATUS_MANUAL_TRAY_ORIENTATION, rdmExtOutput2OrientationManualTray, 0},
    {VEXLDRV_STATUS_FOLDING, rdmFunc2SelectFolding, 0},
};

// Searched by FindWatermarkColor on the first field, whose codes run from 0 to 6.
constexpr WatermarkColor kWatermarkColors[] = {
    {0, 0, 0, 0}, {1, 255, 0, 0}, {2, 0, 255, 0}, {3, 0, 0, 255}, {4, 0, 255, 255}, {5, 255, 0, 255}, {6, 255, 255, 0},
};

// Returned as it is by WatermarkKindList.
constexpr std::uint32_t kWatermarkKinds[] = {1, 2, 3, 128};

// Handed out whole by TrayCodeTable, with kTraySlotCount entries; any slot past the listed values
// is zero.
constexpr std::uint32_t kTrayCodes[kTraySlotCount] = {
    1,   3,   2,   256, 261, 262, 263, 0, 0, 0,  0, 0, 0, 298, 295, 296,
    287, 288, 289, 290, 0,   0,   0,   0, 0, 11, 0, 4, 4, 286, 0,   0,
};

// Linear search that returns the first row whose id matches, or null; used on the handler rows and
// on the built tables.
template <typename Row> const Row* FindRow(std::span<const Row> rows, std::uint32_t id)
{
    for (const Row& row : rows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

bool Contains(std::span<const std::uint32_t> ids, std::uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Builds a status descriptor from its row.
ApiDescriptor MakeStatusRecord(const StatusRow& row)
{
    ApiDescriptor record{};
    record.id = row.id;
    record.enabled = row.enabled ? 1 : 0;
    record.versionCount = row.versions;
    record.mainItem = row.mainItem;
    std::copy(row.covered.begin(), row.covered.end(), record.coveredItems);
    // The get handler is bound whenever a read row exists, even for kNone rows, so a status can be
    // readable without being writable.
    if (const StatusReadRow* read = FindRow(StatusReadRows(), row.id)) record.get = read->get;
    const StatusWriteRow* write = FindRow(StatusWriteRows(), row.id);
    // Set and verify are bound only when the row writes and a write row exists; a kVerified row
    // without a write row ends up with no set handler.
    if (row.writes != kNone && write != nullptr) {
        record.set = write->set;
        // kAlwaysPasses keeps the write row's set handler but replaces its verify with
        // VerifyAlwaysPasses.
        record.verify = row.writes == kAlwaysPasses ? VerifyAlwaysPasses : write->verify;
    }
    return record;
}

// Builds the descriptor of one capability id. An id absent from every table still gets an enabled
// record, with versionCount 1, main item 0 and no handler.
ApiDescriptor MakeCapabilityRecord(std::uint32_t id)
{
    ApiDescriptor record{};
    record.id = id;
    // Reserved ids 58, 59 and 68 are the only disabled ones.
    record.enabled = Contains(kDisabledCapabilities, id) ? 0 : 1;
    record.versionCount = 1;
    // The loop does not stop at a match, so if an id were listed twice, the later item would win.
    for (const CapabilityMainItem& main : kCapabilityMainItems) {
        if (main.id == id) record.mainItem = main.item;
    }
    // The stub test comes first, so a handler row for a stub id is never used.
    if (Contains(kStubCapabilities, id)) {
        record.capability = CapsSupportedStub;
    } else if (const CapabilityHandlerRow* row = FindRow(CapabilityHandlerRows(), id)) {
        record.capability = row->handler;
    }
    return record;
}

// The tables, bound once per process.
struct DescriptorTables {
    // Records in kStatusRows order.
    std::vector<ApiDescriptor> statuses;
    // Capability records, the low ids then the high ids, with no gaps within either range.
    std::vector<ApiDescriptor> capabilities;
    // A single record for VEXLDRV_CAPS_EXTRA, searched when an id falls outside the version's
    // capability ranges.
    std::vector<ApiDescriptor> extra;

    // Building reads StatusReadRows, StatusWriteRows and CapabilityHandlerRows, so those must be
    // usable by the time Tables is first called.
    DescriptorTables()
    {
        for (const StatusRow& row : kStatusRows) statuses.push_back(MakeStatusRecord(row));
        // Every id in the low range gets a record, whether or not a handler exists for it.
        for (std::uint32_t id = 1; id <= kCapabilityLowLast; ++id) capabilities.push_back(MakeCapabilityRecord(id));
        for (std::uint32_t id = kFirstHighId; id <= kCapabilityHighLast; ++id) {
            capabilities.push_back(MakeCapabilityRecord(id));
        }
        extra.push_back(MakeCapabilityRecord(VEXLDRV_CAPS_EXTRA));
    }
};

const DescriptorTables& Tables()
{
    // Built once, on the first call, with initialization made thread-safe by the C++ rules; every
    // later call and every span handed out refer to this one object.
    static const DescriptorTables tables;
    return tables;
}

// True when id lies in 1..low or kFirstHighId..high, both ends included; an id between low and
// kFirstHighId is out of range.
bool InRange(std::uint32_t id, ApiIdLimits limits)
{
    return (id >= 1 && id <= limits.low) || (id >= kFirstHighId && id <= limits.high);
}

const ApiDescriptor* FindRecord(std::span<const ApiDescriptor> table, std::uint32_t id)
{
    return FindRow(table, id);
}

}  // namespace

// The spans handed out here point into the shared tables and stay valid for the rest of the
// process.
std::span<const ApiDescriptor> StatusTable()
{
    return Tables().statuses;
}

std::span<const ApiDescriptor> CapabilityTable()
{
    return Tables().capabilities;
}

std::span<const ApiDescriptor> ExtraCapabilityTable()
{
    return Tables().extra;
}

const ApiDescriptor* FindStatusDescriptorForVersion(std::uint32_t id, int version)
{
    // Null for id 0 or an id outside this version's status ranges; an id in range still needs a
    // row in kStatusRows to be found.
    if (id == 0 || !InRange(id, GetStatusIdLimits(version))) return nullptr;
    return FindRecord(StatusTable(), id);
}

const ApiDescriptor* FindCapabilityDescriptorForVersion(std::uint32_t id, int version)
{
    if (id == 0) return nullptr;
    // An id within the version's capability ranges is searched only in the main table.
    if (InRange(id, GetCapabilityIdLimits(version))) return FindRecord(CapabilityTable(), id);
    // Any other non-zero id is tried against the extra table instead of failing outright.
    return FindExtraCapabilityDescriptor(id);
}

const ApiDescriptor* FindStatusDescriptor(std::uint32_t id)
{
    // Uses the API version currently in force.
    return FindStatusDescriptorForVersion(id, GetApiVersionInForce());
}

const ApiDescriptor* FindCapabilityDescriptor(std::uint32_t id)
{
    // Uses the API version currently in force.
    return FindCapabilityDescriptorForVersion(id, GetApiVersionInForce());
}

const ApiDescriptor* FindExtraCapabilityDescriptor(std::uint32_t id)
{
    std::span<const ApiDescriptor> extra = ExtraCapabilityTable();
    // The extra table is cut to at most GetCapabilityIdLimit(2) records; with a limit of 0,
    // nothing matches.
    extra = extra.first(std::min<std::size_t>(extra.size(), GetCapabilityIdLimit(2)));
    return FindRecord(extra, id);
}

std::span<const StatusSwitchRow> StatusSwitchMap()
{
    // The span covers the whole constant map.
    return kStatusSwitchMap;
}

// Returns the switch item for the status and, when row is non-null, points it at the matching
// entry; an unlisted status returns 0 and leaves *row untouched.
std::uint16_t GetStatusSwitchItem(std::uint32_t statusId, const StatusSwitchRow** row)
{
    for (const StatusSwitchRow& entry : kStatusSwitchMap) {
        if (entry.statusId != statusId) continue;
        if (row) *row = &entry;
        return entry.switchItem;
    }
    return 0;
}

std::span<const WatermarkColor> WatermarkColorTable()
{
    return kWatermarkColors;
}

const WatermarkColor* FindWatermarkColor(std::uint32_t code)
{
    for (const WatermarkColor& color : kWatermarkColors) {
        // Only the low byte of code is compared, so 0x103 matches the row whose code is 3.
        if (color.code == (code & 0xFF)) return &color;
    }
    return nullptr;
}

std::span<const std::uint32_t> WatermarkKindList()
{
    return kWatermarkKinds;
}

std::span<const std::uint32_t> TrayCodeTable()
{
    return kTrayCodes;
}

// Bound to the stub capability ids; ignores its arguments and answers 1.
int CapsSupportedStub(DriverContext*, std::uint32_t, void*)
{
    return 1;
}

// Serves as the verify of every kAlwaysPasses status; answers 1 whatever it is given.
int VerifyAlwaysPasses(DriverContext*, std::uint32_t, const void*, std::uint8_t*, std::uint32_t)
{
    return 1;
}

}  // namespace vexl::api
