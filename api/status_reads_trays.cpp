/*
 * Reads per-tray settings with their paper limits, and single chapter entries, into caller
 * buffers. ReadTrayInformation takes the tray code the caller placed in the buffer and finds the
 * table slots that carry that code. Each matching slot selects its tray items by offset from the
 * first tray item. It then fills two limit blocks from the model's paper limit table. ReadChapters
 * takes a chapter index from the buffer, revalidates and stores the module settings, and then asks
 * the module list for that entry.
 */
#include "api/status_reads_trays.h"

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
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/core/textconv.h"
#include "common/core/unit_conversions.h"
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

// ---- tray information ------------------------------------------------------------------------------

using T = VEXL_STATUS_TRAY;

// The loop over the tray code table stops after this many slots even if the table is longer. Slot
// n reads the items n places past each first tray item.
constexpr std::size_t kTraySlots = 32;
constexpr std::size_t kSecondBypassSlot = 28;  // slot 29, counted from 0

// Compared with each limit row's platform field: 1 on Windows 9x, else the NT value.
std::uint32_t ThisPlatform()
{
    return IsWin9x() ? 1 : kPaperLimitNtPlatform;
}

// Writes a row's four limits as consecutive u32 values starting at offset, each passed through
// GetItemDisplaySize.
void PutLimits(DriverContext* instance, void* out, std::size_t offset, const PaperLimitRow& row)
{
    for (std::size_t i = 0; i < 4; ++i)
        PutStatusU32(out, offset + 4 * i, static_cast<std::uint32_t>(GetItemDisplaySize(instance, 0, row.limits[i])));
}

int ReadTrayInformation(DriverContext* instance, std::uint32_t, void* out, std::uint32_t version)
{
    if (out == nullptr) return sizeof(T);
    // The tray code is input read from the caller's buffer. A code that is not among the values of
    // capability list 2 is refused.
    const std::uint32_t tray = GetStatusU32(out, offsetof(T, trayCode));
    const std::vector<std::uint32_t> allowed = CapabilityValues(instance, 2);
    if (std::find(allowed.begin(), allowed.end(), tray) == allowed.end()) return Fail(instance, kApiErrorRefused);

    PutStatusU32(out, 0, version);
    // The version goes to offset 0 and everything from the paper field to the end is zeroed. A
    // tray with no matching slot or limit row therefore reads 0.
    std::memset(static_cast<std::uint8_t*>(out) + offsetof(T, paper), 0, sizeof(T) - offsetof(T, paper));
    const std::span<const std::uint32_t> codes = TrayCodeTable();
    // For a code at slot 3, rdmTray1Paper + 3 and the other three items at the same offset are
    // read. When several slots share the code, the last one written wins.
    for (std::size_t slot = 0; slot < std::min(codes.size(), kTraySlots); ++slot) {
        if (codes[slot] != tray) continue;
        // Slot 28 is skipped when the second bypass option is unavailable for the paper source.
        if (slot == kSecondBypassSlot &&
            IsItemOptionUnavailableStrict(dmDefaultSource, kSecondBypassOption, instance) != 0)
            continue;
        const auto n = static_cast<std::uint16_t>(slot);
        PutItem(out, offsetof(T, paper), instance, static_cast<std::uint16_t>(rdmTray1Paper + n));
        PutItem(out, offsetof(T, orientation), instance, static_cast<std::uint16_t>(rdmTrayOrient0 + n));
        PutItem(out, offsetof(T, media), instance, static_cast<std::uint16_t>(rdmTray1Media + n));
        PutItem(out, offsetof(T, lock), instance, static_cast<std::uint16_t>(rdmTrayLock0 + n));
    }

    bool firstFilled = false;
    bool otherFilled = false;
    // The table ends at a row with tray 0, and a null table writes no limits. Rows with
    // orientation 1 go to limits and all others to otherLimits. A later row of the same kind
    // overwrites an earlier one until both blocks are filled.
    for (const PaperLimitRow* row = FindModelPaperLimitTable(instance); row != nullptr && row->tray != 0; ++row) {
        if (row->tray != tray) continue;
        if (row->platform != kPaperLimitAnyPlatform && row->platform != ThisPlatform()) continue;
        if (row->orientation == 1) {
            PutLimits(instance, out, offsetof(T, limits), *row);
            firstFilled = true;
        } else {
            PutLimits(instance, out, offsetof(T, otherLimits), *row);
            otherFilled = true;
        }
        if (firstFilled && otherFilled) break;
    }
    return sizeof(T);
}

// ---- chapters ----------------------------------------------------------------------------------------

int ReadChapters(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version)
{
    using C = VEXL_STATUS_CHAPTERS;
    const int size = VersionSize(instance, id, version);
    if (size < 0 || out == nullptr) return size;
    // Resets the record's chapter index to 0 when the work area and record exist, before the index
    // is even checked.
    if (instance->workArea != nullptr && instance->workArea->apiRecord != nullptr)
        instance->workArea->apiRecord->chapterIndex = 0;
    PrepareModuleData(instance);
    // Index 0 asks only for the switch and count, and 1 up to count selects a chapter. Anything
    // above count is refused.
    const std::uint32_t index = GetStatusU32(out, offsetof(C, index));
    const std::uint32_t count = Value(instance, wdmChapterNum);
    if (index > count) return Fail(instance, kApiErrorRefused);
    // Revalidation and the INI store run only once the index has passed the check, and before any
    // field is read.
    NotifyModulesRevalidate(instance);
    StoreIniItems(instance->printer, instance);
    PutItem(out, offsetof(C, chapterSwitch), instance, rdmFuncSelectChapter);
    PutItem(out, offsetof(C, count), instance, wdmChapterNum);
    if (index == 0) return size;
    // Word 0 carries the zero-based index, so index 2 asks for entry 1. Operation 5 returns start
    // page, kind, tray and print flag in words 1 to 4 and the end page in word 5.
    std::uintptr_t request[kModuleListRequestWords] = {index - 1};
    if (!RunModuleListOperation(instance, 5, request)) return -1;
    PutStatusU32(out, offsetof(C, startPage), static_cast<std::uint32_t>(request[1]));
    PutStatusU32(out, offsetof(C, kind), static_cast<std::uint32_t>(request[2]));
    PutStatusU32(out, offsetof(C, tray), static_cast<std::uint32_t>(request[3]));
    PutStatusU32(out, offsetof(C, printFlag), static_cast<std::uint32_t>(request[4]));
    // End page exists from version 2 and is reported only for chapters of kind 3, else 0.
    if (version >= 2)
        PutStatusU32(out, offsetof(C, endPage), request[2] == 3 ? static_cast<std::uint32_t>(request[5]) : 0);
    return size;
}

}  // namespace vexl::api::reads
