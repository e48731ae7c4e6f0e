/*
 * Fills the caller's status buffers for the watermark, the header and footer, and the anti-copy
 * pattern from the instance's setting items. Each reader that takes a version asks VersionSize for
 * the byte count and returns that count untouched when the buffer is null, so callers can size the
 * buffer first. Fields added in later versions are written only when the requested version reaches
 * them. The watermark reader first loads the working stamp slot into the items. FillWatermark then
 * writes 0 or an empty string into every field the stamp's kind does not use, so each field
 * depends on the kind as well as on its item.
 */
#include "api/status_reads_marks.h"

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

// ---- watermark ---------------------------------------------------------------------------------

constexpr std::uint32_t kWatermarkText = 1;
constexpr std::uint32_t kWatermarkBitmap = 2;
constexpr std::uint32_t kWatermarkOverlay = 3;
// Kind 128 counts as a text kind only while the text item is non-empty. With empty text it reports
// only its kind, page, image name (from version 2) and secret pattern.
constexpr std::uint32_t kWatermarkSecret = 128;

// Writes every watermark field the requested version has, putting 0 or an empty string where the
// kind does not use a field. For a bitmap (kind 2), position, opacity, page, size (from the
// font-scale item) and the image name are filled. Font style, effect, colour, density, angle, text
// and font name come out as 0 or empty.
void FillWatermark(DriverContext* instance, void* out, std::uint32_t version)
{
    using W = VEXL_STATUS_WATERMARK;
    const std::uint32_t kind = Value(instance, rdmWmKind);
    const std::string text = ItemText(instance, wdmWmChar);
    const bool textKind = kind == kWatermarkText || (kind == kWatermarkSecret && !text.empty());
    const bool imageKind = kind == kWatermarkBitmap || kind == kWatermarkOverlay;
    // Reads the item only when the condition holds, so an unused field gets 0 and not whatever the
    // item still holds.
    auto itemIf = [instance](bool when, std::uint16_t item) { return when ? Value(instance, item) : 0u; };

    PutStatusU32(out, offsetof(W, kind), kind);
    PutStatusU32(out, offsetof(W, position), itemIf(textKind || kind == kWatermarkBitmap, wdmWmPosi));
    PutStatusU32(out, offsetof(W, opaque), itemIf(textKind || imageKind, wdmWmOpaque));
    // The page item is written for every kind, including kinds that use nothing else.
    PutItem(out, offsetof(W, page), instance, wdmWmPage);
    PutStatusU32(out, offsetof(W, fontStyle), itemIf(textKind, wdmWmFontStyle));
    PutStatusU32(out, offsetof(W, effect), itemIf(textKind, wdmWmEffect));
    PutStatusU32(out, offsetof(W, color), itemIf(textKind, wdmWmColor));
    PutStatusU32(out, offsetof(W, density), itemIf(textKind, wdmWmDensity));
    // Text kinds report the font point. A bitmap replaces it with the scale item, and an overlay
    // reports 0.
    std::uint32_t size = itemIf(textKind, wdmWmFontPoint);
    if (kind == kWatermarkBitmap) size = Value(instance, wdmWmFontScale);
    PutStatusU32(out, offsetof(W, size), size);
    PutStatusU32(out, offsetof(W, angle), itemIf(textKind, wdmWmAngle));
    PutTextField(out, offsetof(W, text), sizeof(W::text), textKind ? text : std::string());
    PutTextField(out, offsetof(W, fontName), sizeof(W::fontName),
                 textKind ? ItemText(instance, wdmWmFontName) : std::string());
    // Kind 128 gets its image name only from version 2, the version that also adds the secret
    // fields below.
    const bool withImage = imageKind || (kind == kWatermarkSecret && version >= 2);
    PutTextField(out, offsetof(W, image), sizeof(W::image), withImage ? ItemText(instance, wdmWmImage) : std::string());
    if (version < 2) return;

    // True only for kind 128 with non-empty text, because textKind already requires the text for
    // that kind.
    const bool secretText = kind == kWatermarkSecret && textKind;
    PutStatusU32(out, offsetof(W, linePitch), itemIf(secretText, wdmWmLinePitch));
    PutStatusU32(out, offsetof(W, textPattern), itemIf(secretText, wdmWmTextPattern));
    PutStatusU32(out, offsetof(W, tilePattern), itemIf(secretText, wdmWmTilePattern));
    PutStatusU32(out, offsetof(W, tileColor), itemIf(secretText, wdmWmTileColor));
    PutStatusU32(out, offsetof(W, tileDensity), itemIf(secretText, wdmWmTileDensity));
    PutStatusU32(out, offsetof(W, tileMask), itemIf(secretText, wdmWmTileMask));
    // Bit 0 is the only flag, and it is set only when the tile-rotate item is 2.
    PutStatusU32(out, offsetof(W, flags), secretText && Value(instance, wdmWmTileRotate) == 2 ? 1u : 0u);
    PutStatusU32(out, offsetof(W, secretPattern), itemIf(kind == kWatermarkSecret, wdmWmSecretPattern));
    PutStatusU32(out, offsetof(W, reserved404), 0);
    PutStatusU32(out, offsetof(W, reserved408), 0);
    if (version < 3) return;

    std::uint32_t twoPlane = 0;
    std::uint32_t order = 0;
    // Two-plane print and print order apply only to text and bitmap stamps, and both stay 0
    // otherwise. Two-plane print also needs the kind to be among the values that capability list
    // 77 returns. The order also needs its capability to answer.
    if (kind == kWatermarkText || kind == kWatermarkBitmap) {
        const std::vector<std::uint32_t> planes = CapabilityValues(instance, 77);
        if (std::find(planes.begin(), planes.end(), kind) != planes.end())
            twoPlane = Value(instance, wdmWMPrinterStamp2PlanePrint);
        if (CapabilityAnswers(instance, VEXLDRV_CAPS_WATERMARK_ORDER)) order = Value(instance, wdmWMFuncSelectOrder);
    }
    PutStatusU32(out, offsetof(W, twoPlanePrint), twoPlane);
    PutStatusU32(out, offsetof(W, printOrder), order);
}

// Size queries (null buffer) and rejected versions return before any other check. Otherwise the
// call fails with kApiErrorStampNotStored when no current stamp is stored. If a stamp is stored,
// the working slot is loaded into the items and FillWatermark reports it.
int ReadWatermark(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version)
{
    const int size = VersionSize(instance, id, version);
    if (size < 0 || out == nullptr) return size;
    if (!IsCurrentStampStored(instance)) return Fail(instance, kApiErrorStampNotStored);
    // Constructed before the items are emptied and reloaded, and destroyed at each return below,
    // including the version failure.
    RestoringSnapshot snapshot(instance);
    // Empties the text and image items ahead of the slot load. FillWatermark decides whether kind
    // 128 counts as text by whether this text item is empty.
    if (SettingItemDescriptor* item = FindItem(instance, wdmWmChar)) WriteItemBytes(instance, item, nullptr, 0);
    if (SettingItemDescriptor* item = FindItem(instance, wdmWmImage)) WriteItemBytes(instance, item, nullptr, 0);
    LoadStampSlot(instance, kWorkingStampSlot);
    // Kind 128 has no version 1 layout, so a version 1 request fails with kApiErrorVersion after
    // the slot has been loaded.
    if (Value(instance, rdmWmKind) == kWatermarkSecret && version < 2) return Fail(instance, kApiErrorVersion);
    FillWatermark(instance, out, version);
    return size;
}

// ---- header and footer, anti-copy pattern ------------------------------------------------------

int ReadHeaderFooter(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version)
{
    using H = VEXL_STATUS_HEADER_FOOTER;
    const int size = VersionSize(instance, id, version);
    if (size < 0 || out == nullptr) return size;
    // Each enabled part sets one bit: date 1, page 2, string 4. Date and string on together give
    // 5.
    std::uint32_t flags = 0;
    if (IsOn(instance, rdmHFFuncSelectDate)) flags |= 1;
    if (IsOn(instance, rdmHFFuncSelectPage)) flags |= 2;
    if (IsOn(instance, rdmHFFuncSelectString)) flags |= 4;
    PutStatusU32(out, offsetof(H, flags), flags);
    PutTextField(out, offsetof(H, fontName), sizeof(H::fontName), ItemText(instance, rdmHFFontName));
    PutItem(out, offsetof(H, fontPoint), instance, rdmHFFontPoint);
    PutItem(out, offsetof(H, datePosition), instance, rdmHFDatePosi);
    PutItem(out, offsetof(H, dateForm), instance, rdmHFDateForm);
    PutItem(out, offsetof(H, pagePosition), instance, rdmHFPagePosi);
    PutItem(out, offsetof(H, pageForm), instance, rdmHFPageForm);
    PutItem(out, offsetof(H, stringPosition), instance, rdmHFStrPosi);
    PutItem(out, offsetof(H, stringForm), instance, rdmHFStrForm);
    PutTextField(out, offsetof(H, string), sizeof(H::string), ItemText(instance, rdmHFString));
    // Version 2 adds the order, which is reported as 0 unless the header-footer-order capability
    // answers.
    if (version >= 2)
        PutStatusU32(
            out, offsetof(H, order),
            CapabilityAnswers(instance, VEXLDRV_CAPS_HEADER_FOOTER_ORDER) ? Value(instance, rdmHFFuncSelectOrder) : 0);
    return size;
}

// Takes no version. A null buffer gets the fixed size, and a model without the copy-protect
// capability gets -1 with nothing written.
int ReadAntiCopy(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    using A = VEXL_STATUS_ANTI_COPY;
    if (out == nullptr) return sizeof(A);
    if (!CapabilityAnswers(instance, VEXLDRV_CAPS_COPY_PROTECT)) return -1;
    const std::string text = ItemText(instance, rdmCopyProtectChar);
    const bool guard = IsOn(instance, rdmCopyProtectFuncSelectCopyGuard);
    std::uint32_t mode = 0;
    // Mode stays 0 while copy protect is off. When it is on, bit 0 is copy guard and bit 1 is
    // non-empty text, so guard with text gives 3 and text alone gives 2.
    if (IsOn(instance, rdmFuncSelectCopyProtect)) mode = (guard ? 1u : 0u) | (text.empty() ? 0u : 2u);
    PutStatusU32(out, offsetof(A, mode), mode);
    PutItem(out, offsetof(A, color), instance, rdmCopyProtectColor);
    PutItem(out, offsetof(A, density), instance, rdmCopyProtectDensity);
    // The tile mask is reported only while the mask-pattern switch is on, else 0.
    PutStatusU32(out, offsetof(A, tileMask),
                 IsOn(instance, rdmCopyProtectFuncSelectMaskPattern) ? Value(instance, rdmCopyProtectTileMask) : 0);
    PutItem(out, offsetof(A, switchPattern), instance, rdmCopyProtectFuncSelectSwitchPattern);
    PutTextField(out, offsetof(A, text), sizeof(A::text), text);
    PutTextField(out, offsetof(A, fontName), sizeof(A::fontName), ItemText(instance, rdmCopyProtectFontName));
    PutItem(out, offsetof(A, fontPoint), instance, rdmCopyProtectFontPoint);
    PutItem(out, offsetof(A, fontStyle), instance, rdmCopyProtectFontStyle);
    PutItem(out, offsetof(A, angle), instance, rdmCopyProtectAngle);
    // With repeat on, 64 replaces the position item.
    PutStatusU32(out, offsetof(A, position),
                 IsOn(instance, rdmCopyProtectFuncSelectRepeat) ? 64 : Value(instance, rdmCopyProtectPosi));
    PutItem(out, offsetof(A, linePitch), instance, rdmCopyProtectLinePitch);
    PutItem(out, offsetof(A, reverse), instance, rdmCopyProtectFuncSelectReverse);
    // Outline takes precedence over white background: outline gives 3, white background alone
    // gives 255, and neither gives 0.
    std::uint32_t background = 0;
    if (IsOn(instance, rdmCopyProtectFuncSelectOutline))
        background = 3;
    else if (IsOn(instance, rdmCopyProtectFuncSelectWhiteBackground))
        background = 255;
    PutStatusU32(out, offsetof(A, background), background);
    return sizeof(A);
}

}  // namespace vexl::api::reads
