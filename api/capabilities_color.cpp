/*
 * Answers the colour, colour-matching, ICM, macro-name, adjustment-limit and toner-save capability
 * queries by reading item values, allowed values and option names from the driver context. Value
 * lists and name lists are built so that position i of a name list describes position i of the
 * matching value list. Both are handed on through DeliverValues, DeliverCollected or DeliverNames.
 * Lists gathered inside an AdjustModeOff scope are collected while that guard is alive, and it is
 * gone before profile entries or extra values are appended. Several handlers answer 0 at once when
 * a parent capability does not answer (Answers), so a child list is only given when its parent is.
 */
#include "api/capabilities_color.h"

#include "api/capabilities.h"
#include "api/capability_support.h"
#include "api/handler_rows.h"
#include "api/item_helpers.h"
#include "api/load_share.h"
#include "api/option_tests.h"
#include "api/versions.h"
#include "common/core/admin_locks.h"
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

// ---- colour ----------------------------------------------------------------------------------------------

int AnswerColorOffered(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // A machine whose colour-type item is not 1 never offers colour. Otherwise colour is offered
    // when it is not locked, and also when it is locked but wdmLock008Info reads 2.
    if (GetItemValue(instance, rdmMachineTypeColor) != 1) return 0;
    return AsAnswer(!IsColorLocked(instance) || GetItemValue(instance, wdmLock008Info) == 2);
}

int AnswerMachineColor(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // The raw item value is passed through uncast, so any value the item holds becomes the answer.
    return static_cast<int>(GetItemValue(instance, rdmMachineTypeColor));
}

int AnswerColorValues(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    // The value list is only given when the colour capability itself answers; otherwise 0.
    if (!Answers(instance, VEXLDRV_CAPS_COLOR)) return 0;
    ValueList values;
    // DeliverCollected gets the count from CollectAllowedValues together with the list, not the
    // list alone.
    return DeliverCollected(out, CollectAllowedValues(instance, dmColor, &values), values);
}

// Colour mode 255 joins the list when the model INI grants it.
constexpr std::uint32_t kColorModeApiValue = 255;

int AnswerColorModes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    ValueList values;
    {
        // The guard lives only for this inner block, so only the collection runs under it.
        AdjustModeOff adjustOff(instance);
        // An empty list or a failed collection answers 0, so 255 is never appended to a list with
        // nothing else in it.
        if (CollectPickOneValues(instance, rdmColorMode, &values) <= 0) return 0;
    }
    // For example, collected {0, 1, 2} with the option granted gives {0, 1, 2, 255}.
    if (HasApiOption(instance, kApiOptionColorMode255)) values.push_back(kColorModeApiValue);
    return DeliverValues(out, values);
}

// The values of the colour profiles follow the matching modes from 200 on.
constexpr std::uint32_t kFirstColorProfileValue = 200;

int AnswerColorMatchingModes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    ValueList values;
    {
        AdjustModeOff adjustOff(instance);
        if (CollectPickOneValues(instance, rdmColorMatchingMode, &values) <= 0) return 0;
    }
    // A negative profile count is clamped to 0, so no profile values are added.
    const int profiles = std::max(CountColorProfiles(instance), 0);
    // With two profiles, {1, 2} becomes {1, 2, 200, 201}; capability 282's names follow the same
    // order.
    for (int i = 0; i < profiles; ++i) values.push_back(kFirstColorProfileValue + static_cast<std::uint32_t>(i));
    return DeliverValues(out, values);
}

// The names of capability 281's values, made under the same rdmAdjustMode
// as the values so that the two lists pair up.
int AnswerColorMatchingNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    // Unlike the value handlers, a failed or empty name collection answers -1 rather than 0.
    NameList names(kNameSlot);
    {
        AdjustModeOff adjustOff(instance);
        if (CollectOptionValueNames(instance, rdmColorMatchingMode, kNamesFromOptionIds, &names) <= 0) return -1;
    }
    const int profiles = std::max(CountColorProfiles(instance), 0);
    for (int i = 0; i < profiles; ++i) {
        // The buffer is one WCHAR longer than SelectProfile is told and starts zeroed, so a path
        // of MAX_PATH characters still ends in a zero.
        WCHAR path[MAX_PATH + 1] = {};
        // The slot is added before the profile is tried, so a profile that cannot be selected
        // still takes its place and the names stay paired with values 200 + i.
        char* slot = names.AddSlot();
        if (SelectProfile(instance, kFirstColorProfileValue + static_cast<std::uint32_t>(i), path, MAX_PATH) &&
            !ConvertNameToSlot(path, slot, names.slotBytes)) {
            // A failed conversion does not stop the loop; the flag travels with the list to
            // DeliverNames.
            names.conversionFailed = true;
        }
    }
    return DeliverNames(out, names);
}

int AnswerMacroNames(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    // Only VEXLDRV_CAPS_PRINT_MACRO_NAMES reads the print macro; every other id reads the balance
    // macro.
    const std::uint16_t itemId = id == VEXLDRV_CAPS_PRINT_MACRO_NAMES ? rdmPrintMacro : rdmBalanceMacro;
    NameList names(kNameSlot);
    // Names come from the option strings here, where the colour-matching and ICM handlers take
    // them from option ids.
    if (CollectOptionValueNames(instance, itemId, kNamesFromOptionStrings, &names) <= 0) return -1;
    return DeliverNames(out, names);
}

// Brightness, contrast, saturation and colour balance: the limits of their
// Numeric entries as 16-bit answers, 0xFFFF without an entry.
struct AdjustLimitRow {
    // The capability identifier this row answers.
    std::uint32_t id;
    // The Numeric item whose limits are read.
    std::uint16_t itemId;
    // True to answer the item's maximum, false its minimum.
    bool maximum;
};

// Colour balance takes both of its limits from the red balance item alone.
constexpr AdjustLimitRow kAdjustLimits[] = {
    {VEXLDRV_CAPS_BRIGHTNESS_MAX, rdmBrightness, true},
    {VEXLDRV_CAPS_BRIGHTNESS_MIN, rdmBrightness, false},
    {VEXLDRV_CAPS_CONTRAST_MAX, rdmContrast, true},
    {VEXLDRV_CAPS_CONTRAST_MIN, rdmContrast, false},
    {VEXLDRV_CAPS_SATURATION_MAX, rdmSaturation, true},
    {VEXLDRV_CAPS_SATURATION_MIN, rdmSaturation, false},
    {VEXLDRV_CAPS_COLOR_BALANCE_MAX, rdmColorBalanceR, true}, {VEXLDRV_CAPS_COLOR_BALANCE_MIN, rdmColorBalanceR, false},
};

int AnswerAdjustLimit(DriverContext* instance, std::uint32_t id, const CapabilityBuffer&)
{
    // The first row whose id matches wins; an id with no row falls through to 0.
    for (const AdjustLimitRow& row : kAdjustLimits) {
        if (row.id != id) continue;
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        if (!ReadNumericLimits(instance, row.itemId, &minimum, &maximum)) return 0xFFFF;
        // The cast keeps the low 16 bits, so a minimum of -50 is answered as 65486.
        return static_cast<std::uint16_t>(row.maximum ? maximum : minimum);
    }
    return 0;
}

int AnswerColorMatchingOffered(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    const std::uint32_t osKind = GetItemValue(instance, rdmOSKind);
    // OS kinds 0 and 1 never offer colour matching, whatever the model has.
    if (osKind == 0 || osKind == 1) return 0;
    return AsAnswer(Has(instance, rdmColorMatching));
}

int AnswerIcmList(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    if (!Answers(instance, VEXLDRV_CAPS_COLOR_MATCHING)) return 0;
    ValueList values;
    // VEXLDRV_CAPS_ICM_TYPES reads the ICM type item; any other id reads the intent item.
    const std::uint16_t itemId = id == VEXLDRV_CAPS_ICM_TYPES ? rdmICMType : rdmICMIntent;
    const int collected = CollectPickOneValues(instance, itemId, &values);
    // A failed or empty collection answers 0, so nothing is delivered.
    return collected > 0 ? DeliverValues(out, values) : 0;
}

int AnswerIcmIntentNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    // A 0 here means colour matching is not answered; -1 below means the names could not be
    // collected.
    if (!Answers(instance, VEXLDRV_CAPS_COLOR_MATCHING)) return 0;
    NameList names(kNameSlot);
    if (CollectOptionValueNames(instance, rdmICMIntent, kNamesFromOptionIds, &names) <= 0) return -1;
    return DeliverNames(out, names);
}


// ---- toner save ---------------------------------------------------------------------------------------------

constexpr std::int16_t kPrintQualityPage = kPagePrintquality;
// The two pages toner save can sit on, in the order TonerSavePage tries them.
constexpr std::int16_t kUserOthersPage = kPageDialogUserOthers;

int TonerSavePage(DriverContext* instance)
{
    // The print-quality page is checked first, so an item offered on both pages is reported on
    // that page.
    if (IsItemOfferedOnPage(instance, rdmFuncSelectTonerSave, kPrintQualityPage)) return kPrintQualityPage;
    if (IsItemOfferedOnPage(instance, rdmFuncSelectTonerSave, kUserOthersPage)) return kUserOthersPage;
    return 0;
}

int AnswerTonerSavePage(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // Print quality answers 1, the user-others page 2, and no page 0.
    switch (TonerSavePage(instance)) {
    case kPrintQualityPage:
        return 1;
    case kUserOthersPage:
        return 2;
    default:
        return 0;
    }
}

int AnswerTonerSaveValues(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    const int page = TonerSavePage(instance);
    if (page == 0) return 0;
    ValueList values;
    // When the toner-save item is offered on that page, its pick-one values are the answer.
    if (IsItemOfferedOnPage(instance, rdmTonerSave, static_cast<std::int16_t>(page))) {
        return DeliverCollected(out, CollectPickOneValues(instance, rdmTonerSave, &values), values);
    }
    // Otherwise the answer is a one-value list holding the current toner-save setting.
    values.push_back(GetItemValue(instance, rdmTonerSave));
    return DeliverValues(out, values);
}

}  // namespace vexl::api::caps
