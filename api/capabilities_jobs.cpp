/*
 * Answers the yes-or-no item tests, authentication, text-length, preset, user-macro, load-share
 * and version-gated capability queries. Table-driven handlers look up their row by capability id
 * and answer 0 for an id with no row. User-macro values are built by AnswerUserMacros and read
 * back by AnswerUserMacroNames through GetCapabilityValues, which maps each value to a
 * quality-list slot with QualityListSlotOf. Slots are loaded only inside a SettingsSnapshot scope,
 * and a name slot is added for every value so names pair with values by position.
 */
#include "api/capabilities_jobs.h"

#include "api/capabilities.h"
#include "api/capability_support.h"
#include "api/handler_rows.h"
#include "api/item_helpers.h"
#include "api/load_share.h"
#include "api/option_tests.h"
#include "api/versions.h"
#include "common/core/devmode_public.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "common/core/modeldb.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/model/capabilities.h"
#include "common/model/compiled_model.h"
#include "common/model/constraints.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/persistence.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vexl::api::caps {

// ---- tests of single items ------------------------------------------------------------------------------

enum class ItemTest { kHas, kAvail, kAvailStrict };

// Binds a capability to the item it tests and the kind of test.
struct ItemTestRow {
    // The capability identifier answered by this row.
    std::uint32_t id;
    // Has, IsAvailable or IsAvailableStrict, chosen in AnswerItemTest.
    ItemTest test;
    // The item the test is applied to.
    std::uint16_t itemId;
};

// Rows are searched in order and the first matching id wins.
constexpr ItemTestRow kItemTests[] = {
    {VEXLDRV_CAPS_WATERMARK, ItemTest::kAvail, rdmFuncSelectWaterMark},
    {VEXLDRV_CAPS_OUTPUT_DIRECTION, ItemTest::kHas, rdmExtOutputDirection},
    {VEXLDRV_CAPS_OUTPUT_ORDER, ItemTest::kAvail, rdmExtOutputOrderly},
    {VEXLDRV_CAPS_WHITE_PAPER, ItemTest::kHas, rdmExtOutputWhitePaper},
    {VEXLDRV_CAPS_USER_ID, ItemTest::kHas, rdmUserID},
    {VEXLDRV_CAPS_PAPER_ROTATION, ItemTest::kHas, rdmExtOutputPaperRotation},
    {VEXLDRV_CAPS_ACTION_STORED, ItemTest::kAvail, rdmActionStored},
    {VEXLDRV_CAPS_ACTION_OVERLAY, ItemTest::kAvail, rdmActionOverlay},
    {VEXLDRV_CAPS_CMYK_PLANES, ItemTest::kHas, rdmPlaneUseCMYKCyan},
    {VEXLDRV_CAPS_ADJUST_MODE, ItemTest::kHas, rdmAdjustMode},
    {VEXLDRV_CAPS_BRIGHTNESS, ItemTest::kHas, rdmBrightness},
    {VEXLDRV_CAPS_CONTRAST, ItemTest::kHas, rdmContrast},
    {VEXLDRV_CAPS_SATURATION, ItemTest::kHas, rdmSaturation},
    {VEXLDRV_CAPS_COLOR_BALANCE, ItemTest::kHas, rdmColorBalanceR},
    {VEXLDRV_CAPS_A4_FIT, ItemTest::kHas, rdmExtOutput2A4Fit},
    {VEXLDRV_CAPS_COLOR_REVISION, ItemTest::kHas, rdmQualityFuncColorRevision},
    {VEXLDRV_CAPS_HEADER_FOOTER, ItemTest::kHas, rdmHFFuncSelectDate},
    {VEXLDRV_CAPS_EMF_SPOOL, ItemTest::kHas, rdmExtOutputEMFSpool},
    {VEXLDRV_CAPS_IMAGE_PRINT, ItemTest::kHas, rdmImagePrint},
    {VEXLDRV_CAPS_WATERMARK_ORDER, ItemTest::kAvail, wdmWMFuncSelectOrder},
    {VEXLDRV_CAPS_HEADER_FOOTER_ORDER, ItemTest::kAvail, rdmHFFuncSelectOrder},
    {VEXLDRV_CAPS_JOB_COMPLETE_NOTICE, ItemTest::kAvailStrict, rdmFunc2SelectJobComplete},
    {VEXLDRV_CAPS_JOB_ERROR_NOTICE, ItemTest::kAvailStrict, rdmFunc2SelectJobErr},
    {VEXLDRV_CAPS_COPY_PROTECT, ItemTest::kAvail, rdmFuncSelectCopyProtect},
    {VEXLDRV_CAPS_PREVIEW, ItemTest::kAvail, rdmPreviewPrint},
    {VEXLDRV_CAPS_MANUAL_TRAY_ORIENTATION, ItemTest::kAvail, rdmExtOutput2OrientationManualTray},
    {VEXLDRV_CAPS_INDEX_ROTATION, ItemTest::kAvail, rdmExtOutputIndexRotation},
    {VEXLDRV_CAPS_BACK_COVER, ItemTest::kAvail, rdmFuncSelectBack},
    {VEXLDRV_CAPS_REVERSE_COVER, ItemTest::kAvail, rdmFuncSelectReverseCover},
    {VEXLDRV_CAPS_CHAPTERS, ItemTest::kAvail, rdmFuncSelectChapter},
    {VEXLDRV_CAPS_NUP_LAYOUT, ItemTest::kAvail, rdmNupLayout},
    {VEXLDRV_CAPS_BOOK_LAYOUT, ItemTest::kAvail, rdmBookLayout},
    {VEXLDRV_CAPS_EDGE_CORNER, ItemTest::kAvail, rdmFunc2SelectEdgeCorner},
    {VEXLDRV_CAPS_CROP_MARKS, ItemTest::kAvail, rdmFuncSelectCrops},
    {VEXLDRV_CAPS_CREEP_MARGIN, ItemTest::kAvail, rdmCreepMarginInside},
    {VEXLDRV_CAPS_PAPER_FACE, ItemTest::kAvail, rdmExtOutput2PaperFace},
    {VEXLDRV_CAPS_NEAR_STANDARD, ItemTest::kAvail, rdmExtOutput2NearStandard},
    {VEXLDRV_CAPS_REDUCE_FONT, ItemTest::kAvail, rdmPrnFuncReduceFont},
    {VEXLDRV_CAPS_ACTION_PAUSE, ItemTest::kAvail, rdmActionPause},
    {VEXLDRV_CAPS_ACTION_SAVE, ItemTest::kAvail, rdmActionSave},
    {VEXLDRV_CAPS_ACTION_PRINT_AND_SAVE, ItemTest::kAvail, rdmActionPrintAndSave},
    {VEXLDRV_CAPS_ADJUST_OBJECT, ItemTest::kHas, rdmAdjustObject},
    {VEXLDRV_CAPS_USE_USER_MACRO, ItemTest::kHas, rdmUseUserMacro},
    {VEXLDRV_CAPS_ECO_COLOR, ItemTest::kHas, rdmQualityFuncEcoColor},
    {VEXLDRV_CAPS_PRINTER_SIDE, ItemTest::kHas, rdmExtOutputprinterSide},
};

int AnswerItemTest(DriverContext* instance, std::uint32_t id, const CapabilityBuffer&)
{
    // An id with no row falls through to 0.
    for (const ItemTestRow& row : kItemTests) {
        if (row.id != id) continue;
        switch (row.test) {
        case ItemTest::kHas:
            return AsAnswer(Has(instance, row.itemId));
        case ItemTest::kAvail:
            return AsAnswer(IsAvailable(instance, row.itemId));
        case ItemTest::kAvailStrict:
            return AsAnswer(IsAvailableStrict(instance, row.itemId));
        }
    }
    return 0;
}


// ---- authentication, job passwords ------------------------------------------------------------------------------

// 0 without authentication; 2 when the advanced page offers the secure mode; else 1.
int AuthenticationLevel(DriverContext* instance)
{
    // Without an available authentication-mode item the level is 0.
    if (!IsAvailable(instance, rdmPrnFuncAuthenticationMode)) return 0;
    PageDesc* page = FindPageByName(instance, "KSD_IDD_ADVANCED");
    // A missing advanced page, or a key option reported unavailable, leaves the level at 1.
    if (page != nullptr && IsKeyOptionUnavailable(page->symbolKey, 0, instance) == 0 &&
        IsAvailable(instance, rdmPrnFuncAuthenticationSecureMode)) {
        return 2;
    }
    return 1;
}

int AnswerAuthenticationLevel(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    return AuthenticationLevel(instance);
}

int AnswerAuthenticationMode(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    if (!IsAvailable(instance, rdmPrnFuncAuthenticationMode)) return 0;
    // The stored mode is only read once the item is available; otherwise 0.
    return static_cast<int>(GetItemValue(instance, rdmPrnFuncAuthenticationMode));
}

int AnswerAuthenticationLevels(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    const int level = AuthenticationLevel(instance);
    ValueList levels;
    // Level 0 gives an empty list, level 1 gives {0, 1}, and level 2 gives {0, 1, 2}.
    if (level > 0) levels = {0, 1};
    if (level == 2) levels.push_back(2);
    return DeliverValues(out, levels);
}

struct TextLengthRow {
    std::uint32_t id;
    std::uint16_t itemId;
};

// Each row names the string item whose maximum length is answered.
constexpr TextLengthRow kTextLengths[] = {
    {VEXLDRV_CAPS_JOB_PASSWORD_LENGTH, rdmJOBPassword},
    {VEXLDRV_CAPS_AUTHENTICATION_USER_NAME_LENGTH, wdmAuthenticationUserName},
    {VEXLDRV_CAPS_AUTHENTICATION_PASSWORD_LENGTH, wdmAuthenticationPassword},
};

int AnswerTextLength(DriverContext* instance, std::uint32_t id, const CapabilityBuffer&)
{
    for (const TextLengthRow& row : kTextLengths) {
        // The first row matching the id answers its item's maximum string length; any other id
        // answers 0.
        if (row.id == id) return ReadStringMaxLength(instance, row.itemId);
    }
    return 0;
}

// ---- presets, quality lists, load sharing ------------------------------------------------------------------------

int AnswerPresetNumbers(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    ValueList numbers;
    const int presets = PresetCount(instance);
    // Numbers run from 1, so three presets give {1, 2, 3}; a count of zero or less gives an empty
    // list.
    for (int i = 1; i <= presets; ++i) numbers.push_back(static_cast<std::uint32_t>(i));
    return DeliverValues(out, numbers);
}

// The characters of a preset name as the settings INI holds it.
constexpr int kPresetNameChars = 260;

int AnswerPresetNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    NameList names(kNameSlot);
    const int presets = PresetCount(instance);
    const WCHAR* printerSection = GetPrinterSectionName(instance);
    // The section name is copied into a string of its own, so sanitizing does not edit what
    // GetPrinterSectionName returned. A null name becomes an empty section.
    std::u16string section = printerSection ? printerSection : u"";
    SanitizeIniSection(section.data());
    for (int slot = 0; slot < presets; ++slot) {
        WCHAR key[kListKeyChars] = {};
        FormatPresetKey(key, slot, kPresetKeyName);
        WCHAR name[kPresetNameChars + 1] = {};
        // A missing key reads as the empty default, so every preset still fills a name slot.
        ReadIniString(section.c_str(), key, u"", name, kPresetNameChars + 1, GetSettingsIniPath(instance));
        // The name is cut to the slot size as it is copied.
        CopyNameCut(name, names.AddSlot(), names.slotBytes);
    }
    return DeliverNames(out, names);
}

// User macros: 160 names the interface's own quality list (slot 128); 32 to
// 32 + n - 1 the quality-list slots 0 to n - 1.
constexpr std::uint32_t kOwnUserMacro = 160;
// The first quality-list macro value; slot n answers 32 + n.
constexpr std::uint32_t kFirstUserMacro = 32;

int AnswerUserMacros(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    // 160 always leads the list, even when the user print-macro item is not offered.
    ValueList macros{kOwnUserMacro};
    if (IsMainItemOffered(instance, rdmUserPrintMacro)) {
        SettingsSnapshot snapshot(instance);
        const int lists = QualityListCount(instance);
        for (int slot = 0; slot < lists; ++slot) {
            // Each slot is loaded within the snapshot before its macro value is read.
            LoadQualityListSlot(instance, slot);
            macros.push_back(GetItemValue(instance, rdmUserPrintMacro));
        }
    }
    return DeliverValues(out, macros);
}

// The quality-list slot of a user macro; -1 for a value that names none.
int QualityListSlotOf(std::uint32_t macro)
{
    if (macro == kOwnUserMacro) return kQualityListOwnSlot;
    // With kQualityListOwnSlot at 128, as the comment above gives it, 35 maps to slot 3, 159 to
    // slot 127, and 161 or 31 to -1.
    if (macro >= kFirstUserMacro && macro < kFirstUserMacro + kQualityListOwnSlot) {
        return static_cast<int>(macro - kFirstUserMacro);
    }
    return -1;
}

int AnswerUserMacroNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    ValueList macros;
    // The macro values come back through the user-macros capability itself, so they match
    // AnswerUserMacros in number and order.
    const int count = GetCapabilityValues(instance, VEXLDRV_CAPS_USER_MACROS, &macros);
    // Zero or a negative result is passed straight through as the answer.
    if (count <= 0) return count;
    NameList names(kNameSlot);
    SettingsSnapshot snapshot(instance);
    for (std::uint32_t macro : macros) {
        // The slot is added before the slot test, so a value naming no quality list keeps an empty
        // name and the names stay in step with the values.
        char* name = names.AddSlot();
        const int slot = QualityListSlotOf(macro);
        if (slot < 0) continue;
        LoadQualityListSlot(instance, slot);
        CopyItemName(instance, wdmUserSetName, name, names.slotBytes);
    }
    return DeliverNames(out, names);
}

int AnswerLoadShareCodes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    // A missing work area or API record leaves no bits set, so the list is empty.
    const ApiRecord* record = instance->workArea ? instance->workArea->apiRecord : nullptr;
    const std::uint32_t available = record ? record->loadShareAvailable : 0;
    ValueList codes;
    const std::span<const LoadShareRow> rows = LoadShareTable();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Bit i of the mask selects row i of the load-share table.
        if ((available & (1u << i)) == 0) continue;
        // A code shared by several rows is answered once, in first-seen order; with codes 5, 7, 5
        // and mask 0b101 the list is {5}.
        if (std::find(codes.begin(), codes.end(), rows[i].code) == codes.end()) codes.push_back(rows[i].code);
    }
    return DeliverValues(out, codes);
}


// ---- versions and model options ------------------------------------------------------------------------------

struct VersionAnswerRow {
    std::uint32_t id;
    // The lowest API version in force that answers 1.
    std::uint32_t firstVersion;
};

// At version 12, selectors answer 1 and tray information 0.
constexpr VersionAnswerRow kVersionAnswers[] = {{VEXLDRV_CAPS_SELECTORS, 10}, {VEXLDRV_CAPS_TRAY_INFORMATION, 13}};

// An id with no row answers 0.
int AnswerFromVersion(DriverContext*, std::uint32_t id, const CapabilityBuffer&)
{
    for (const VersionAnswerRow& row : kVersionAnswers) {
        if (row.id == id) return AsAnswer(GetApiVersionInForce() >= static_cast<int>(row.firstVersion));
    }
    return 0;
}

int AnswerApiOption57(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    return AsAnswer(HasApiOption(instance, kApiOptionCapability57) != 0);
}

int AnswerPageSeparation(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // Below API version 15 the model option is not consulted and the answer is 0.
    if (GetApiVersionInForce() < 15) return 0;
    return AsAnswer(HasApiOption(instance, kApiOptionPageSeparation) != 0);
}

}  // namespace vexl::api::caps
