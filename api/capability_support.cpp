#include "api/capability_support.h"

#include "api/capabilities.h"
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
#include "common/core/unit_conversions.h"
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

// ---- the tests of the catalogue -------------------------------------------------------------------

bool IsAvailable(DriverContext* instance, std::uint16_t itemId)
{
    return IsItemAvailable(instance, itemId, 0, kTestUnavailable) != 0;
}

bool IsAvailableStrict(DriverContext* instance, std::uint16_t itemId)
{
    return IsItemAvailable(instance, itemId, 0, kTestUnavailable | kTestRestricted) != 0;
}

bool Has(DriverContext* instance, std::uint16_t itemId)
{
    return HasUiEntry(instance, 0, itemId) != 0;
}

int AsAnswer(bool value)
{
    return value ? 1 : 0;
}

// The control of a page, both named by their symbols, passes the
// page-control test of the settings interface.
bool IsNamedControlAllowed(DriverContext* instance, const char* pageName, const char* controlName, std::uint32_t flags)
{
    PageDesc* page = FindPageByName(instance, pageName);
    if (page == nullptr) return false;
    const PageItem* control = FindPageItemByName(instance, page, controlName);
    if (control == nullptr) return false;
    return IsControlOptionAllowed(instance, static_cast<std::int16_t>(page->pageId),
                                  static_cast<std::int16_t>(control->controlId), flags) != 0;
}

// The answer of another capability, asked directly.
int AnswerOf(DriverContext* instance, std::uint32_t id)
{
    return RunCapabilityHandler(instance, id, nullptr);
}

bool Answers(DriverContext* instance, std::uint32_t id)
{
    return AnswerOf(instance, id) > 0;
}

// ---- the model's lists ------------------------------------------------------------------------------

// ListItemOptionValues of the item as a value list: -1 when it has none.
int CollectItemValues(DriverContext* instance, std::uint16_t itemId, ValueList* values)
{
    values->clear();
    const std::int32_t count = ListItemOptionValues(instance, nullptr, itemId);
    if (count <= 0) return count < 0 ? -1 : 0;
    std::vector<std::int32_t> listed(static_cast<std::size_t>(count));
    if (ListItemOptionValues(instance, listed.data(), itemId) != count) return -1;
    for (std::int32_t value : listed) values->push_back(static_cast<std::uint32_t>(value));
    return count;
}

// ListPickOneValues of the item as a value list.
int CollectPickOneValues(DriverContext* instance, std::uint16_t itemId, ValueList* values)
{
    values->clear();
    const std::int32_t count = ListPickOneValues(instance, nullptr, itemId);
    if (count <= 0) return count < 0 ? -1 : 0;
    std::vector<std::int32_t> listed(static_cast<std::size_t>(count));
    if (ListPickOneValues(instance, listed.data(), itemId) != count) return -1;
    for (std::int32_t value : listed) values->push_back(static_cast<std::uint32_t>(value));
    return count;
}

// A made list into the caller's buffer; a list that could not be made
// answers its own answer (-1 or 0).
int DeliverCollected(const CapabilityBuffer& out, int collected, const ValueList& values)
{
    return collected > 0 ? DeliverValues(out, values) : collected;
}

// The minimum and maximum of the item's Numeric entry.
bool ReadNumericLimits(DriverContext* instance, std::uint16_t itemId, std::int32_t* minimum, std::int32_t* maximum)
{
    if (instance == nullptr || instance->compiledModel == nullptr) return false;
    const BlockOffset entry = LookupUiEntry(itemId, instance);
    if (entry == 0) return false;
    const model::UiEntryRecord record = ReadContextUiEntry(instance, entry);
    if (model::UiKind(record.type) != model::kUiNumeric || record.options == 0) return false;
    const model::NumericRecord range = model::ReadNumericRecord(instance->compiledModel, record.options);
    *minimum = range.minimum;
    *maximum = range.maximum;
    return true;
}

// The maximum length of the item's String entry; 0 without one.
int ReadStringMaxLength(DriverContext* instance, std::uint16_t itemId)
{
    if (instance == nullptr || instance->compiledModel == nullptr) return 0;
    const BlockOffset entry = LookupUiEntry(itemId, instance);
    if (entry == 0) return 0;
    const model::UiEntryRecord record = ReadContextUiEntry(instance, entry);
    if (model::UiKind(record.type) != model::kUiString || record.options == 0) return 0;
    return model::ReadStringRecord(instance->compiledModel, record.options).maxLength;
}

// A length in 1,200-dpi dots as 0.1 mm; a negative length keeps its sign.
int DotsAsTenthMm(std::int32_t dots)
{
    const std::uint32_t magnitude = dots < 0 ? 0u - static_cast<std::uint32_t>(dots) : static_cast<std::uint32_t>(dots);
    const auto units = static_cast<std::int32_t>(DotsToUnits(kUnitTenthMm, magnitude, kGeometryDpi));
    return dots < 0 ? -units : units;
}

// A packed pair: (high << 16) | low, and with a buffer the two as i16, low first.
int DeliverPackedPair(const CapabilityBuffer& out, std::uint16_t low, std::uint16_t high)
{
    if (out.data != nullptr) {
        auto* bytes = static_cast<std::uint8_t*>(out.data);
        WriteLe16(bytes, low);
        WriteLe16(bytes + 2, high);
    }
    return static_cast<int>((static_cast<std::uint32_t>(high) << 16) | low);
}

// ---- items changed while a list is made -----------------------------------------------------------

// ---- counts of the settings INI ------------------------------------------------------------------------

int BoundCount(int count, int limit)
{
    return std::clamp(count, 0, limit);
}

int PresetCount(DriverContext* instance)
{
    return BoundCount(GetPresetCount(instance), kPresetSlotCount);
}

int StampCount(DriverContext* instance)
{
    return BoundCount(GetStampCount(instance), kWorkingStampSlot);
}

int QualityListCount(DriverContext* instance)
{
    return BoundCount(GetQualityListCount(instance), kQualityListOwnSlot);
}

// A text item as an ANSI name slot, cut so that its terminator fits.
void CopyItemName(DriverContext* instance, std::uint16_t itemId, char* slot, std::uint32_t slotBytes)
{
    WCHAR text[kPathNameSlot + 1] = {};
    GetItemString(instance, FindItem(instance, itemId), text, std::size(text));
    CopyNameCut(text, slot, slotBytes);
}

int AnswerOne(DriverContext*, std::uint32_t, const CapabilityBuffer&)
{
    return 1;
}

}  // namespace vexl::api::caps
