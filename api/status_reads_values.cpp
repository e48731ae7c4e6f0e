/*
 * Serves the statuses that report one or a few setting values. Two tables map the plain-value and
 * colour-adjustment statuses to their items, and ReadValueStatus and ReadColorStatus walk the
 * matching row. Each remaining reader computes a small body from switches, capabilities and
 * related items. Readers that take a version use VersionSize for the byte count and add
 * later-version fields only when the request reaches them. The others return the fixed
 * VEXL_STATUS_VALUE size or the size of their own status. A null buffer is a size query, and -1
 * means the status is not served.
 */
#include "api/status_reads_values.h"

#include "api/descriptors.h"
#include "api/handler_rows.h"
#include "api/item_helpers.h"
#include "api/job_control.h"
#include "api/load_share.h"
#include "api/option_tests.h"
#include "api/status_layouts.h"
#include "api/status_read_support.h"
#include "api/versions.h"
#include "common/core/devmode_services.h"
#include "common/core/file_names.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/paper_sync.h"
#include "common/core/paper_values.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/core/textconv.h"
#include "common/model/constraints.h"
#include "common/model/paper_geometry.h"
#include "common/model/pjl_options.h"
#include "common/model/resolution.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_custom_paper.h"
#include "common/storage/module_presets.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_files.h"
#include "vexlapi/vexldrv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace vexl::api::reads {

// ---- statuses of one or a few plain values ---------------------------------------------------

// A status whose fields are item values: u32 at +4, +8, +12 and +16, the
// switch at +28; a capability that must answer neither -1 nor 0 first.
struct ValueStatusRow {
    std::uint32_t id;
    // Up to four items, written in order. The first 0 ends the list, so a one-item row leaves the
    // later value fields unwritten.
    std::uint16_t items[4];
    // 0 when the status has no switch field.
    std::uint16_t switchItem;
    // 0 when no capability test is needed.
    std::uint16_t capability;
};

// Rows with several items fill consecutive value fields. The cover row, for example, puts the
// cover type first, the input tray second and its switch at the switch offset.
constexpr ValueStatusRow kValueStatuses[] = {
    {VEXLDRV_STATUS_PAPER_SOURCE, {dmDefaultSource}, 0, 0},
    {VEXLDRV_STATUS_MEDIA_TYPE, {rdmMediaType}, 0, 0},
    {VEXLDRV_STATUS_OUTPUT_TRAY, {rdmOutputTrayID}, 0, 0},
    {VEXLDRV_STATUS_COLOR, {dmColor}, 0, 0},
    {VEXLDRV_STATUS_ORIENTATION, {dmOrientation}, 0, 0},
    {VEXLDRV_STATUS_COPIES, {dmCopies}, 0, 0},
    {VEXLDRV_STATUS_COVER, {rdmCoverType, rdmCoverInputTray}, rdmFuncSelectCover, 0},
    {VEXLDRV_STATUS_MARK_PAPER, {rdmMarkPaperType, rdmMPInputTray}, rdmFuncSelectMark, 0},
    {VEXLDRV_STATUS_STAPLE, {rdmStapleType}, rdmFuncSelectStaple, 0},
    {VEXLDRV_STATUS_PUNCH, {rdmPunchType}, rdmFuncSelectPunch, 0},
    {VEXLDRV_STATUS_OUTPUT_DIRECTION, {rdmExtOutputDirection}, 0, 0},
    {VEXLDRV_STATUS_OUTPUT_ORDER, {rdmExtOutputOrderly}, 0, 0},
    {VEXLDRV_STATUS_WHITE_PAPER, {rdmExtOutputWhitePaper}, 0, 0},
    {VEXLDRV_STATUS_EMULATION, {rdmEmulation}, 0, 0},
    {VEXLDRV_STATUS_PRINT_AREA, {rdmExtPrintArea}, 0, 0},
    {VEXLDRV_STATUS_ACTION_MERGE, {rdmActionMarge}, 0, 0},
    {VEXLDRV_STATUS_ACTION_PROOF, {rdmActionProof}, 0, 0},
    {VEXLDRV_STATUS_ACTION_SECURITY, {rdmActionSecurity}, 0, 0},
    {VEXLDRV_STATUS_ACTION_STORED, {rdmActionStored}, 0, 0},
    {VEXLDRV_STATUS_ACTION_OVERLAY, {rdmActionOverlay}, 0, 0},
    {VEXLDRV_STATUS_CMYK_PLANES,
     {rdmPlaneUseCMYKCyan, rdmPlaneUseCMYKMagenta, rdmPlaneUseCMYKYellow, rdmPlaneUseCMYKBlack},
     0,
     0},
    {VEXLDRV_STATUS_ADJUST_MODE, {rdmAdjustMode}, 0, 0},
    {VEXLDRV_STATUS_A4_FIT, {rdmExtOutput2A4Fit}, 0, 0},
    {VEXLDRV_STATUS_EMF_SPOOL, {rdmExtOutputEMFSpool}, 0, 0},
    {VEXLDRV_STATUS_IMAGE_PRINT, {rdmImagePrint}, 0, 0},
    {VEXLDRV_STATUS_FOLD, {rdmFoldType}, rdmFuncSelectFold, 0},
    {VEXLDRV_STATUS_JOB_COMPLETE_NOTICE, {rdmFunc2SelectJobComplete}, 0, VEXLDRV_CAPS_JOB_COMPLETE_NOTICE},
    {VEXLDRV_STATUS_JOB_ERROR_NOTICE, {rdmFunc2SelectJobErr}, 0, VEXLDRV_CAPS_JOB_ERROR_NOTICE},
    {VEXLDRV_STATUS_MANUAL_TRAY_ORIENTATION, {rdmExtOutput2OrientationManualTray, rdmOrientationManualTray}, 0, 0},
    {VEXLDRV_STATUS_COVER_MEDIA_TYPES, {rdmMPInputMediaType}, 0, 0},
    {VEXLDRV_STATUS_EDGE_CORNER, {rdmCornerPosi}, rdmFunc2SelectEdgeCorner, 0},
    {VEXLDRV_STATUS_MARGIN_OVERLAP, {rdmFuncSelectMarginOverlap}, 0, 0},
    {VEXLDRV_STATUS_CROP_MARKS, {rdmFuncSelectCrops, rdmFuncSelectCropsFirst}, 0, 0},
    {VEXLDRV_STATUS_PAPER_FACE, {rdmExtOutput2PaperFace}, 0, 0},
    {VEXLDRV_STATUS_NEAR_STANDARD, {rdmExtOutput2NearStandard}, 0, 0},
    {VEXLDRV_STATUS_REDUCE_FONT, {rdmPrnFuncReduceFont}, 0, 0},
    {VEXLDRV_STATUS_ACTION_PAUSE, {rdmActionPause}, 0, 0},
    {VEXLDRV_STATUS_ACTION_SAVE, {rdmActionSave}, 0, 0},
    {VEXLDRV_STATUS_ACTION_PRINT_AND_SAVE, {rdmActionPrintAndSave}, 0, 0},
    {VEXLDRV_STATUS_ADJUST_OBJECT, {rdmAdjustObject}, 0, 0},
    {VEXLDRV_STATUS_ECO_COLOR, {rdmQualityFuncEcoColor}, 0, 0},
    {VEXLDRV_STATUS_TONER_SAVE, {rdmTonerSave}, rdmFuncSelectTonerSave, 0},
    {VEXLDRV_STATUS_COLOR_MATCHING, {rdmColorMatching}, 0, VEXLDRV_CAPS_COLOR_MATCHING},
    {VEXLDRV_STATUS_ICM_TYPE, {rdmICMType}, 0, VEXLDRV_CAPS_ICM_TYPES},
    {VEXLDRV_STATUS_PRINTER_SIDE, {rdmExtOutputprinterSide}, 0, VEXLDRV_CAPS_PRINTER_SIDE},
};

// Linear search: the first row with the id wins, and an unlisted id gives nullptr.
const ValueStatusRow* FindValueStatus(std::uint32_t id)
{
    for (const ValueStatusRow& row : kValueStatuses)
        if (row.id == id) return &row;
    return nullptr;
}

// The id is checked before the size query, so an unlisted id gets -1 even when only the size is
// asked. The version is ignored.
int ReadValueStatus(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t)
{
    const ValueStatusRow* row = FindValueStatus(id);
    if (row == nullptr) return -1;
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    // A row with a capability yields -1, with nothing written, when that capability does not
    // answer.
    if (row->capability != 0 && !CapabilityAnswers(instance, row->capability)) return -1;
    for (std::size_t i = 0; i < std::size(row->items) && row->items[i] != 0; ++i)
        PutItem(out, kStatusValueOffset[i], instance, row->items[i]);
    if (row->switchItem != 0) PutItem(out, kStatusSwitchOffset, instance, row->switchItem);
    return sizeof(VEXL_STATUS_VALUE);
}

// Colour adjustment: the item and its text, line and image variants, 16
// bits each from +8.
struct ColorStatusRow {
    std::uint32_t id;
    // Twelve 16-bit slots. Colour balance uses all twelve (R, G and B for the page and for each of
    // text, line and image). The other rows use four, ended by the first 0.
    std::uint16_t items[12];
    std::uint16_t capability;
};

// Capability 281 gates the colour-matching-mode row the same way the named capabilities gate the
// other rows.
constexpr ColorStatusRow kColorStatuses[] = {
    {VEXLDRV_STATUS_COLOR_MODE, {rdmColorMode, wdmColorModeText, wdmColorModeLine, wdmColorModeImage}, 0},
    {VEXLDRV_STATUS_BRIGHTNESS, {rdmBrightness, wdmBrightnessText, wdmBrightnessLine, wdmBrightnessImage}, 0},
    {VEXLDRV_STATUS_CONTRAST, {rdmContrast, wdmContrastText, wdmContrastLine, wdmContrastImage}, 0},
    {VEXLDRV_STATUS_SATURATION, {rdmSaturation, wdmSaturationText, wdmSaturationLine, wdmSaturationImage}, 0},
    {VEXLDRV_STATUS_COLOR_BALANCE,
     {rdmColorBalanceR, rdmColorBalanceG, rdmColorBalanceB, wdmColorBalanceRText, wdmColorBalanceGText,
      wdmColorBalanceBText, wdmColorBalanceRLine, wdmColorBalanceGLine, wdmColorBalanceBLine, wdmColorBalanceRImage,
      wdmColorBalanceGImage, wdmColorBalanceBImage},
     0},
    {VEXLDRV_STATUS_COLOR_REVISION,
     {rdmQualityFuncColorRevision, wdmQualityFuncTextColorRevision, wdmQualityFuncLineColorRevision,
      wdmQualityFuncImageColorRevision},
     0},
    {VEXLDRV_STATUS_ICM_INTENT,
     {rdmICMIntent, wdmICMIntentText, wdmICMIntentLine, wdmICMIntentImage},
     VEXLDRV_CAPS_ICM_INTENTS},
    {VEXLDRV_STATUS_COLOR_MATCHING_MODE,
     {rdmColorMatchingMode, wdmColorMatchingText, wdmColorMatchingLine, wdmColorMatchingImage},
     281},
};

// Behaves like ReadValueStatus: an unknown id gives -1 even on a size query, and a failing
// capability gives -1 before anything is written.
int ReadColorStatus(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t)
{
    const auto* row = std::find_if(std::begin(kColorStatuses), std::end(kColorStatuses),
                                   [id](const ColorStatusRow& r) { return r.id == id; });
    if (row == std::end(kColorStatuses)) return -1;
    if (out == nullptr) return sizeof(VEXL_STATUS_COLOR_ADJUST);
    if (row->capability != 0 && !CapabilityAnswers(instance, row->capability)) return -1;
    for (std::size_t i = 0; i < std::size(row->items) && row->items[i] != 0; ++i)
        PutItem16(out, offsetof(VEXL_STATUS_COLOR_ADJUST, value) + 2 * i, instance, row->items[i]);
    return sizeof(VEXL_STATUS_COLOR_ADJUST);
}

// ---- statuses with small computed bodies ----------------------------------------------------

int ReadPaperSize(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version)
{
    const int size = VersionSize(instance, id, version);
    if (size < 0 || out == nullptr) return size;
    const std::uint32_t paper = Value(instance, dmPaperSize);
    // Papers in the custom-slot range share the wdm free-size items.
    const bool slotPaper = paper >= kFirstCustomSlotPaper && paper <= kLastCustomSlotPaper;
    std::uint32_t width = Value(instance, dmPaperWidth);
    std::uint32_t length = Value(instance, dmPaperLength);
    // Width and length come from the paper fields by default. They are replaced by the free-size
    // items' display sizes only when the free short-over switch is on and the paper is the free
    // size or a custom slot.
    if (IsOn(instance, rdmFuncSelectFreeShortOver)) {
        if (paper == kPaperFreeSizePaperId) {
            width = DisplaySize(instance, rdmPaperFreeSizeWidth);
            length = DisplaySize(instance, rdmPaperFreeSizeLength);
        } else if (slotPaper) {
            width = DisplaySize(instance, wdmFreeSizeWidth);
            length = DisplaySize(instance, wdmFreeSizeLength);
        }
    }
    std::uint32_t orientation = 0;
    // Orientation exists from version 2 and is read only for the free size or a slot paper. All
    // other papers, and version 1, report 0.
    if (version >= 2) {
        if (paper == kPaperFreeSizePaperId) orientation = Value(instance, rdmPaperFreeSizeOrient);
        if (slotPaper) orientation = Value(instance, wdmSrcFreeSizeOrient);
    }
    PutStatusU32(out, 4, paper);
    PutStatusU32(out, 8, width);
    PutStatusU32(out, 12, length);
    PutStatusU32(out, 16, orientation);
    return size;
}

int ReadOutputPaperSize(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version)
{
    const int size = VersionSize(instance, id, version);
    if (size < 0 || out == nullptr) return size;
    const std::uint32_t paper = Value(instance, rdmOutPaperSize);
    // The free print size has no version 1 form, so version 1 fails with kApiErrorVersion.
    if (paper == kPrintFreeSizePaperId && version < 2) return Fail(instance, kApiErrorVersion);
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    std::uint32_t orientation = 0;
    // Version 1 writes only the paper and a 0 orientation. The width and length at 8 and 12 are
    // left as the caller's buffer had them.
    if (version >= 2) {
        // Same-or-fit reports the source paper's size, derived the same way ReadPaperSize derives
        // it.
        if (paper == kOutputPaperSameOrFit) {
            width = Value(instance, dmPaperWidth);
            length = Value(instance, dmPaperLength);
            const std::uint32_t source = Value(instance, dmPaperSize);
            if (IsOn(instance, rdmFuncSelectFreeShortOver)) {
                if (source == kPaperFreeSizePaperId) {
                    width = DisplaySize(instance, rdmPaperFreeSizeWidth);
                    length = DisplaySize(instance, rdmPaperFreeSizeLength);
                } else if (source >= kFirstCustomSlotPaper && source <= kLastCustomSlotPaper) {
                    width = DisplaySize(instance, wdmFreeSizeWidth);
                    length = DisplaySize(instance, wdmFreeSizeLength);
                }
            }
        } else if (paper == kPrintFreeSizePaperId) {
            width = DisplaySize(instance, rdmPrintFreeSizeWidth);
            length = DisplaySize(instance, rdmPrintFreeSizeLength);
            // For the free print size and for slot papers, orientation is read only from version 3
            // and otherwise stays 0.
            if (version >= 3) orientation = Value(instance, rdmPrintFreeSizeOrient);
        } else if (IsFreeSizeSlotPaper(paper)) {
            width = DisplaySize(instance, wdmFreeSizeWidth);
            length = DisplaySize(instance, wdmFreeSizeLength);
            if (version >= 3) orientation = Value(instance, wdmFreeSizeOrient);
        } else {
            // Any other paper reports the extent its option defines, narrowed to u32.
            PaperExtent extent{};
            GetPaperOptionSize(instance, &extent, rdmOutPaperSize);
            width = static_cast<std::uint32_t>(extent.width);
            length = static_cast<std::uint32_t>(extent.length);
        }
        PutStatusU32(out, 8, width);
        PutStatusU32(out, 12, length);
    }
    PutStatusU32(out, 4, paper);
    PutStatusU32(out, 16, orientation);
    return size;
}

// The scaling status keeps a second version row but is served in any
// version the dispatch lets through.
int ReadScaling(DriverContext* instance, std::uint32_t, void* out, std::uint32_t version)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    // Scale type 2 triggers a paper sync before the items are read, so the reported values are
    // those after the sync.
    if (Value(instance, rdmScaleType) == 2) SyncPaperAfterChange(instance, kSyncPaperOrScale);
    PutItem(out, 4, instance, rdmScaleType);
    PutItem(out, 8, instance, rdmScaleH);
    PutItem(out, 12, instance, rdmScaleV);
    // Centering exists only from version 2. In version 1 the field at 16 is not written.
    if (version >= 2) PutItem(out, 16, instance, rdmScaleCentering);
    PutItem(out, kStatusSwitchOffset, instance, rdmFuncSelectScale);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadNup(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version)
{
    const int size = VersionSize(instance, id, version);
    if (size < 0 || out == nullptr) return size;
    PutItem(out, 4, instance, rdmNUPType);
    // The line item exists only from version 2, and the field at 8 is left unwritten before that.
    if (version >= 2) PutItem(out, 8, instance, rdmNUPLine);
    PutItem(out, kStatusSwitchOffset, instance, rdmFuncSelectNup);
    return size;
}

// Two margins in 0.1 mm while the margin switch is on, else 0 and 0.
void PutMargins(void* out, std::size_t offset, DriverContext* instance, std::uint16_t first, std::uint16_t second)
{
    // This one switch gates the margins of duplex, image shift and creep alike.
    const bool on = IsOn(instance, rdmFuncSelectMargin);
    PutStatusU32(out, offset, on ? TenthMm(instance, first) : 0);
    PutStatusU32(out, offset + 4, on ? TenthMm(instance, second) : 0);
}

int ReadDuplex(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    PutItem(out, 4, instance, rdmDuplexType);
    PutMargins(out, 8, instance, rdmMarginOdd, rdmMarginEven);
    PutItem(out, kStatusSwitchOffset, instance, rdmFuncSelectDuplex);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadImageShift(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    PutItem(out, 4, instance, rdmShiftDir);
    PutMargins(out, 8, instance, rdmShiftMarginX, rdmShiftMarginY);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadCreepMargins(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    // The creep status has no leading type, so its two margins start at 4 instead of 8.
    PutMargins(out, 4, instance, rdmCreepMarginInside, rdmCreepMarginOutside);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadWatermarkSelection(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    const std::uint32_t stamp = Value(instance, rdmWmID);
    // Stored stamp ids are zero-based and reported one-based, so 0 becomes 1. The working slot
    // passes through unchanged.
    PutStatusU32(out, 4, stamp == kWorkingStampSlot ? stamp : stamp + 1);
    PutItem(out, kStatusSwitchOffset, instance, rdmFuncSelectWaterMark);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadSorting(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version)
{
    const int size = VersionSize(instance, id, version);
    if (size < 0 || out == nullptr) return size;
    PutItem(out, 4, instance, rdmSortType);
    if (version >= 2) {
        // Separation sheet and cycle exist from version 2 and stay 0 unless the separation-cycle
        // capability answers.
        const bool offered = CapabilityAnswers(instance, VEXLDRV_CAPS_SEPARATION_CYCLE_MAX);
        PutStatusU32(out, 8, offered ? Value(instance, rdmExtOutput2SeparationSheet) : 0);
        PutStatusU32(out, 12, offered ? Value(instance, rdmSeparationSheetCycle) : 0);
    }
    PutItem(out, kStatusSwitchOffset, instance, rdmFuncSelectSort);
    return size;
}

int ReadPaperRotation(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version)
{
    const int size = VersionSize(instance, id, version);
    if (size < 0 || out == nullptr) return size;
    // The requested version is echoed at offset 0.
    PutStatusU32(out, 0, version);
    PutItem(out, 4, instance, rdmExtOutputPaperRotation);
    if (version >= 2) PutItem(out, 8, instance, rdmRotationMode);
    // Version 3 layout fields are written only when IsItemAvailable passes. Otherwise the caller's
    // bytes at 12 and 16 stay as they were.
    if (version >= 3) {
        if (IsItemAvailable(instance, rdmNupLayout, 0, kAvailableTestUnavailable))
            PutItem(out, 12, instance, rdmNupLayout);
        if (IsItemAvailable(instance, rdmBookLayout, 0, kAvailableTestUnavailable))
            PutItem(out, 16, instance, rdmBookLayout);
    }
    return size;
}

int ReadResolution(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    const auto entry = services::LookupUiEntry(rdmDstResolutionW, instance);
    const std::uint16_t type = services::GetUiType(entry, instance);
    const std::uint32_t dpi = Value(instance, rdmDstResolutionW);
    // A numeric UI with a nonzero dpi writes the combined item directly.
    if (type == kUiTypeNumeric && dpi != 0) {
        PutItem(out, 4, instance, rdmDstResolutionBoth);
        return sizeof(VEXL_STATUS_VALUE);
    }
    // A pick-one list maps the width dpi, used for both axes, to a resolution code, and code 0
    // means no match and gives -1. The code is sign-extended from 16 bits, so 0xFFFF is written as
    // 0xFFFFFFFF.
    if ((type & kUiTypePickOne) != 0 && services::HasUiOptionList(entry, instance)) {
        const auto code = static_cast<std::int16_t>(
            FindResolutionCode(static_cast<std::uint16_t>(dpi), static_cast<std::uint16_t>(dpi)));
        if (code == 0) return -1;
        PutStatusU32(out, 4, static_cast<std::uint32_t>(static_cast<std::int32_t>(code)));
        return sizeof(VEXL_STATUS_VALUE);
    }
    // Any other UI type, or a pick-one without an option list, gives -1.
    return -1;
}

int ReadAuthentication(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    // Of the three authentication readers, only this one checks the capability. The user and level
    // statuses report the level unconditionally.
    if (!CapabilityAnswers(instance, VEXLDRV_CAPS_AUTHENTICATION_LEVEL)) return -1;
    PutStatusU32(out, 4, AuthenticationLevel(instance));
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadAuthenticationUser(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    // Returns its size whether or not a buffer is given.
    if (out != nullptr) PutStatusU32(out, 4, AuthenticationLevel(instance));
    return sizeof(VEXL_STATUS_AUTH_USER);
}

int ReadAuthenticationLevel(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out != nullptr) PutStatusU32(out, 4, AuthenticationLevel(instance));
    return sizeof(VEXL_STATUS_AUTH_LEVEL);
}

int ReadPreview(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    if (!CapabilityAnswers(instance, VEXLDRV_CAPS_PREVIEW)) return -1;
    // Reloads the preview item from the settings INI before reporting it, so the value written is
    // whatever that load leaves in the item.
    if (SettingItemDescriptor* item = FindItem(instance, rdmPreviewPrint))
        LoadItemFromIni(instance, item, GetSettingsIniPath(instance), nullptr, nullptr);
    PutItem(out, 4, instance, rdmPreviewPrint);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadLoadSharing(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    const ApiRecord* record = instance->workArea != nullptr ? instance->workArea->apiRecord : nullptr;
    // Without a work area or record the availability passed is 0. A negative code leaves the field
    // unwritten, while the call still returns the size.
    const std::int32_t code = GetLoadShareCode(instance, record != nullptr ? record->loadShareAvailable : 0);
    if (code >= 0) PutStatusU32(out, 4, static_cast<std::uint32_t>(code));
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadIndexRotation(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    std::uint32_t value = 0;
    // 0 while index rotation is off, 1 when it is on, and 2 when shift print is also on.
    if (IsOn(instance, rdmExtOutputIndexRotation)) value = IsOn(instance, rdmExtOutputShiftPrint) ? 2 : 1;
    PutStatusU32(out, 4, value);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadBackCover(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    // Switch off gives 0. When it is on, type 0 is reported as 1, types 2 and 3 as themselves, and
    // any other type leaves the field unwritten.
    if (!IsOn(instance, rdmFuncSelectBack)) {
        PutStatusU32(out, 4, 0);
    } else {
        const std::uint32_t type = Value(instance, rdmBackCoverType);
        if (type == 0) PutStatusU32(out, 4, 1);
        if (type == 2 || type == 3) PutStatusU32(out, 4, type);
    }
    // The input tray and the outside item are reported whatever the switch; the outside item is
    // the same one the reverse cover status reads.
    PutItem(out, 8, instance, rdmBackCoverInputTray);
    PutItem(out, 12, instance, rdmExtOutput2ReverseCoverOutside);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadReverseCover(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    if (!IsOn(instance, rdmFuncSelectReverseCover)) {
        PutStatusU32(out, 4, 0);
    } else {
        const std::uint32_t type = Value(instance, rdmReverseCoverType);
        // With the switch on, only types 1 and 2 are written. Type 0 or any other type leaves the
        // field as the caller had it.
        if (type == 1 || type == 2) PutStatusU32(out, 4, type);
    }
    PutItem(out, 8, instance, rdmReverseCoverInputTray);
    PutItem(out, 12, instance, rdmExtOutput2ReverseCoverOutside);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadPageSeparation(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    // Gives -1 unless the page-separation API option is present.
    if (!HasApiOption(instance, kApiOptionPageSeparation)) return -1;
    PutItem(out, 4, instance, rdmFunc2SelectPageSeparation);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadFolding(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    const std::uint32_t type = Value(instance, rdmFoldingType);
    // Reports 255 while the folding switch is off, but the type itself still picks the sub-type
    // below.
    PutStatusU32(out, 4, IsOn(instance, rdmFunc2SelectFolding) ? type : 255);
    std::uint32_t subType = 0;
    // Types 5, 6 and 7 each take the sub-type from their own item, and other types give 0.
    if (type == 5) subType = Value(instance, rdmFoldingLongFanType);
    if (type == 6) subType = Value(instance, rdmFoldingCustomType);
    if (type == 7) subType = Value(instance, rdmFoldingProgramType);
    PutStatusU32(out, 8, subType);
    std::uint32_t flags = 0;
    // Bit 0 is set when folding punch is 1 and bit 1 when folding corner is 1, so both give 3.
    if (Value(instance, rdmFunc2SelectFoldingPunch) == 1) flags |= 1;
    if (Value(instance, rdmFunc2SelectFoldingCorner) == 1) flags |= 2;
    PutStatusU32(out, 12, flags);
    return sizeof(VEXL_STATUS_VALUE);
}

int ReadPrintMacro(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(VEXL_STATUS_VALUE);
    PutItem(out, 4, instance, rdmPrintMacro);
    PutItem(out, 8, instance, rdmBalanceMacro);
    PutItem(out, 12, instance, rdmUserPrintMacro);
    // The switch field reports the use-user-macro item. It is forced to 0 when print macros do not
    // answer, balance macros do, and the user macro is not 160.
    std::uint32_t useUserMacro = Value(instance, rdmUseUserMacro);
    if (!CapabilityAnswers(instance, VEXLDRV_CAPS_PRINT_MACROS) &&
        CapabilityAnswers(instance, VEXLDRV_CAPS_BALANCE_MACROS) && Value(instance, rdmUserPrintMacro) != 160)
        useUserMacro = 0;
    PutStatusU32(out, kStatusSwitchOffset, useUserMacro);
    return sizeof(VEXL_STATUS_VALUE);
}

}  // namespace vexl::api::reads
