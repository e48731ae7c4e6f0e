// The status reads of the settings interface: the read dispatch behind
// VEXLDrvGetStatus and the table of the read handler of every readable
// status (the handlers are in status_reads_*.cpp, one file a subject). A
// read fills only the fields of the version it serves; with no buffer it
// answers the size of that version and reads nothing else.
#include "api/descriptors.h"
#include "api/handler_rows.h"
#include "api/item_helpers.h"
#include "api/job_control.h"
#include "api/load_share.h"
#include "api/option_tests.h"
#include "api/status_layouts.h"
#include "api/status_read_support.h"
#include "api/status_reads_jobs.h"
#include "api/status_reads_marks.h"
#include "api/status_reads_trays.h"
#include "api/status_reads_values.h"
#include "api/versions.h"
#include "common/core/devmode_services.h"
#include "common/core/file_names.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/paper_sync.h"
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

namespace vexl::api {

namespace {

using namespace reads;

// ---- the table ---------------------------------------------------------------------------------

constexpr StatusReadRow kStatusReadRows[] = {
    {VEXLDRV_STATUS_PRESET_FILE, ReadPresetFile},
    {VEXLDRV_STATUS_PAPER_SOURCE, ReadValueStatus},
    {VEXLDRV_STATUS_MEDIA_TYPE, ReadValueStatus},
    {VEXLDRV_STATUS_OUTPUT_TRAY, ReadValueStatus},
    {VEXLDRV_STATUS_COLOR, ReadValueStatus},
    {VEXLDRV_STATUS_ORIENTATION, ReadValueStatus},
    {VEXLDRV_STATUS_PAPER_SIZE, ReadPaperSize},
    {VEXLDRV_STATUS_OUTPUT_PAPER_SIZE, ReadOutputPaperSize},
    {VEXLDRV_STATUS_COPIES, ReadValueStatus},
    {VEXLDRV_STATUS_JOB_INFORMATION, ReadJobInformation},
    {VEXLDRV_STATUS_SCALE, ReadScaling},
    {VEXLDRV_STATUS_COVER, ReadValueStatus},
    {VEXLDRV_STATUS_MARK_PAPER, ReadValueStatus},
    {VEXLDRV_STATUS_NUP, ReadNup},
    {VEXLDRV_STATUS_DUPLEX, ReadDuplex},
    {VEXLDRV_STATUS_WATERMARK, ReadWatermark},
    {VEXLDRV_STATUS_WATERMARK_SELECT, ReadWatermarkSelection},
    {VEXLDRV_STATUS_MARGIN, ReadImageShift},
    {VEXLDRV_STATUS_SORT, ReadSorting},
    {VEXLDRV_STATUS_STAPLE, ReadValueStatus},
    {VEXLDRV_STATUS_PUNCH, ReadValueStatus},
    {VEXLDRV_STATUS_OUTPUT_DIRECTION, ReadValueStatus},
    {VEXLDRV_STATUS_OUTPUT_ORDER, ReadValueStatus},
    {VEXLDRV_STATUS_WHITE_PAPER, ReadValueStatus},
    {VEXLDRV_STATUS_EMULATION, ReadValueStatus},
    {VEXLDRV_STATUS_USER_ID, ReadUserId},
    {VEXLDRV_STATUS_PRINT_AREA, ReadValueStatus},
    {VEXLDRV_STATUS_PAPER_ROTATION, ReadPaperRotation},
    {VEXLDRV_STATUS_ACTION_MERGE, ReadValueStatus},
    {VEXLDRV_STATUS_ACTION_PROOF, ReadValueStatus},
    {VEXLDRV_STATUS_ACTION_SECURITY, ReadValueStatus},
    {VEXLDRV_STATUS_ACTION_STORED, ReadValueStatus},
    {VEXLDRV_STATUS_ACTION_OVERLAY, ReadValueStatus},
    {VEXLDRV_STATUS_RESOLUTION, ReadResolution},
    {VEXLDRV_STATUS_CMYK_PLANES, ReadValueStatus},
    {VEXLDRV_STATUS_ADJUST_MODE, ReadValueStatus},
    {VEXLDRV_STATUS_COLOR_MODE, ReadColorStatus},
    {VEXLDRV_STATUS_BRIGHTNESS, ReadColorStatus},
    {VEXLDRV_STATUS_CONTRAST, ReadColorStatus},
    {VEXLDRV_STATUS_SATURATION, ReadColorStatus},
    {VEXLDRV_STATUS_COLOR_BALANCE, ReadColorStatus},
    {VEXLDRV_STATUS_A4_FIT, ReadValueStatus},
    {VEXLDRV_STATUS_COLOR_REVISION, ReadColorStatus},
    {VEXLDRV_STATUS_HEADER_FOOTER, ReadHeaderFooter},
    {VEXLDRV_STATUS_EMF_SPOOL, ReadValueStatus},
    {VEXLDRV_STATUS_IMAGE_PRINT, ReadValueStatus},
    {VEXLDRV_STATUS_SELECTORS, ReadDriverInformation},
    {VEXLDRV_STATUS_FOLD, ReadValueStatus},
    {VEXLDRV_STATUS_JOB_COMPLETE_NOTICE, ReadValueStatus},
    {VEXLDRV_STATUS_JOB_ERROR_NOTICE, ReadValueStatus},
    {VEXLDRV_STATUS_AUTHENTICATION_MODE, ReadAuthentication},
    {VEXLDRV_STATUS_COPY_PROTECT, ReadAntiCopy},
    {VEXLDRV_STATUS_PRESET_NUMBER, ReadPresetByNumber},
    {VEXLDRV_STATUS_PREVIEW, ReadPreview},
    {VEXLDRV_STATUS_MANUAL_TRAY_ORIENTATION, ReadValueStatus},
    {VEXLDRV_STATUS_AUTHENTICATION, ReadAuthenticationUser},
    {VEXLDRV_STATUS_NETWORK_KEY, ReadAuthenticationLevel},
    {VEXLDRV_STATUS_LOAD_SHARE, ReadLoadSharing},
    {VEXLDRV_STATUS_INDEX_ROTATION, ReadIndexRotation},
    {VEXLDRV_STATUS_TRAY_INFORMATION, ReadTrayInformation},
    {VEXLDRV_STATUS_BACK_COVER, ReadBackCover},
    {VEXLDRV_STATUS_REVERSE_COVER, ReadReverseCover},
    {VEXLDRV_STATUS_COVER_MEDIA_TYPES, ReadValueStatus},
    {VEXLDRV_STATUS_CHAPTERS, ReadChapters},
    {VEXLDRV_STATUS_EDGE_CORNER, ReadValueStatus},
    {VEXLDRV_STATUS_MARGIN_OVERLAP, ReadValueStatus},
    {VEXLDRV_STATUS_CROP_MARKS, ReadValueStatus},
    {VEXLDRV_STATUS_CREEP_MARGIN, ReadCreepMargins},
    {VEXLDRV_STATUS_PAPER_FACE, ReadValueStatus},
    {VEXLDRV_STATUS_PAGE_SEPARATION, ReadPageSeparation},
    {VEXLDRV_STATUS_NEAR_STANDARD, ReadValueStatus},
    {VEXLDRV_STATUS_REDUCE_FONT, ReadValueStatus},
    {VEXLDRV_STATUS_ACTION_PAUSE, ReadValueStatus},
    {VEXLDRV_STATUS_ACTION_SAVE, ReadValueStatus},
    {VEXLDRV_STATUS_ACTION_PRINT_AND_SAVE, ReadValueStatus},
    {VEXLDRV_STATUS_FOLDING, ReadFolding},
    {VEXLDRV_STATUS_ADJUST_OBJECT, ReadValueStatus},
    {VEXLDRV_STATUS_QUALITY_MACROS, ReadPrintMacro},
    {VEXLDRV_STATUS_ECO_COLOR, ReadValueStatus},
    {VEXLDRV_STATUS_TONER_SAVE, ReadValueStatus},
    {VEXLDRV_STATUS_COLOR_MATCHING, ReadValueStatus},
    {VEXLDRV_STATUS_ICM_TYPE, ReadValueStatus},
    {VEXLDRV_STATUS_ICM_INTENT, ReadColorStatus},
    {VEXLDRV_STATUS_PRINTER_SIDE, ReadValueStatus},
    {VEXLDRV_STATUS_COLOR_MATCHING_MODE, ReadColorStatus},
};

// The version a request for "the latest" (0) is served with: the latest
// structure version that the API version in force may use. An application
// whose printer's model states an older API version gets the structure of
// that version rather than a refusal; with no version it may use, the latest
// (whose read then refuses it).
std::uint32_t LatestVersionInForce(std::uint32_t id, std::uint32_t latest)
{
    // The API version in force is clamped at 0 before the unsigned cast, so a negative answer is
    // compared as version 0 instead of wrapping to a huge value.
    const auto api = static_cast<std::uint32_t>(std::max(GetApiVersionInForce(), 0));
    // Walks down from the latest version. For example, with latest 3, version 3 not allowed and
    // version 2 allowed, the result is 2. An unsigned counter stops after version 1, and a latest
    // of 0 skips the loop and yields 0.
    for (std::uint32_t version = latest; version >= 1; --version) {
        // A version with no row ends the walk at once with the latest, not with a lower version
        // further down the table.
        if (FindStatusVersion(id, version) == nullptr) return latest;
        if (IsStatusVersionAllowed(id, version, api)) return version;
    }
    return latest;
}

}  // namespace

// Hands out the static table as a span, so the rows outlive every caller.
std::span<const StatusReadRow> StatusReadRows()
{
    return kStatusReadRows;
}

// Runs checks, from cheapest to costliest, before any handler runs. Then it opens the printer,
// calls the row's handler with the version it will serve, stamps that version and restores the
// caller's last error on success.
int GetStatusDispatch(DriverContext* instance, std::uint32_t id, void* output, std::uint32_t version)
{
    // With no instance there is nowhere to store an error code, so only -1 is answered.
    if (instance == nullptr) return -1;
    // Ids outside 1..512, or not enabled for status reads, are refused with the not-enabled code
    // before the descriptor is looked up.
    if (id < 1 || id > 512 || !IsApiIdEnabled(kApiKindStatus, id)) return Fail(instance, kApiErrorNotEnabled);
    const ApiDescriptor* record = FindStatusDescriptor(id);
    if (record == nullptr) return Fail(instance, kApiErrorFailure);
    if (!record->enabled) return Fail(instance, kApiErrorNotEnabled);
    // A descriptor without a read handler answers -1 and sets no code of its own.
    if (record->get == nullptr) return -1;

    // The printer must open before anything is read; if it does not, the read fails with the
    // general failure code.
    InstancePrinter printer(instance);
    if (!printer.IsOpen()) return Fail(instance, kApiErrorFailure);
    // The caller's last error is kept, and failure is preset, so a handler that returns -1 without
    // setting its own code still leaves a failure code behind.
    const std::int32_t kept = GetApiLastError(instance);
    SetApiLastError(instance, kApiErrorFailure);

    const std::uint32_t latest = record->versionCount;
    // A comparison answer of 2 refuses the request with the version code before any handler runs.
    if (CompareStructureVersion(latest, version) == 2) return Fail(instance, kApiErrorVersion);
    // A request for version 0 means the latest, narrowed to what the API version in force allows;
    // any other number is served as asked.
    const std::uint32_t served = version == 0 ? LatestVersionInForce(id, latest) : version;
    const int result = record->get(instance, id, output, served);
    // On failure the handler's code stays, the version is not stamped and the kept error is not
    // restored.
    if (result == -1) return -1;
    // The served version overwrites the first 32-bit field of the caller's structure. A size
    // query, with no buffer, writes nothing.
    if (output != nullptr) PutStatusU32(output, 0, served);
    // Success restores the error the caller had before the read, undoing the failure preset above.
    SetApiLastError(instance, kept);
    return result;
}

}  // namespace vexl::api

