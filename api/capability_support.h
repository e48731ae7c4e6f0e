// What the capability handlers share: the availability tests of the
// catalogue, the model's lists as value lists, the limits of Numeric and
// String entries, the items a list changes while it is made, and the counts
// of the settings INI.
#pragma once

#include "api/capability_lists.h"
#include "common/core/items.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vexl::api::caps {

// ---- the tests of the catalogue -------------------------------------------------------------------

// Avail(X): X has a UI entry whose option 0 is not unavailable; strict adds
// the restriction test.
inline constexpr std::uint32_t kTestUnavailable = 1;
inline constexpr std::uint32_t kTestRestricted = 2;

bool IsAvailable(DriverContext* instance, std::uint16_t itemId);

bool IsAvailableStrict(DriverContext* instance, std::uint16_t itemId);

bool Has(DriverContext* instance, std::uint16_t itemId);

int AsAnswer(bool value);

// The control of a page, both named by their symbols, passes the
// page-control test of the settings interface.
bool IsNamedControlAllowed(DriverContext* instance, const char* pageName, const char* controlName, std::uint32_t flags);

// The answer of another capability, asked directly.
int AnswerOf(DriverContext* instance, std::uint32_t id);

bool Answers(DriverContext* instance, std::uint32_t id);

// ---- the model's lists ------------------------------------------------------------------------------

// ListItemOptionValues of the item as a value list: -1 when it has none.
int CollectItemValues(DriverContext* instance, std::uint16_t itemId, ValueList* values);

// ListPickOneValues of the item as a value list.
int CollectPickOneValues(DriverContext* instance, std::uint16_t itemId, ValueList* values);

// A made list into the caller's buffer; a list that could not be made
// answers its own answer (-1 or 0).
int DeliverCollected(const CapabilityBuffer& out, int collected, const ValueList& values);

// The minimum and maximum of the item's Numeric entry.
bool ReadNumericLimits(DriverContext* instance, std::uint16_t itemId, std::int32_t* minimum, std::int32_t* maximum);

// The maximum length of the item's String entry; 0 without one.
int ReadStringMaxLength(DriverContext* instance, std::uint16_t itemId);

// A length in 1,200-dpi dots as 0.1 mm; a negative length keeps its sign.
int DotsAsTenthMm(std::int32_t dots);

// A packed pair: (high << 16) | low, and with a buffer the two as i16, low first.
int DeliverPackedPair(const CapabilityBuffer& out, std::uint16_t low, std::uint16_t high);

// ---- items changed while a list is made -----------------------------------------------------------

// rdmAdjustMode held at 0 while a colour list is made, 1 again afterwards.
class AdjustModeOff {
public:
    explicit AdjustModeOff(DriverContext* instance) : instance_(instance)
    {
        wasOn_ = GetItemValue(instance_, rdmAdjustMode) == 1;
        if (wasOn_) SetItemValue(instance_, rdmAdjustMode, 0);
    }
    ~AdjustModeOff()
    {
        if (wasOn_) SetItemValue(instance_, rdmAdjustMode, 1);
    }
    AdjustModeOff(const AdjustModeOff&) = delete;
    AdjustModeOff& operator=(const AdjustModeOff&) = delete;

private:
    DriverContext* instance_;
    bool wasOn_ = false;
};

// The whole settings store copied now and put back at the end. The items
// that hold the store's own heap lists keep the addresses they have then.
class StoreCopy {
public:
    explicit StoreCopy(DriverContext* instance) : instance_(instance)
    {
        const std::uint8_t* store = GetStoreBytes(instance_);
        if (store != nullptr) bytes_.assign(store, store + GetSettingsStoreSize());
    }
    ~StoreCopy()
    {
        std::uint8_t* store = GetStoreBytes(instance_);
        if (store == nullptr || bytes_.empty()) return;
        for (std::uint16_t id : kHeapAddressItems) {
            const SettingItemDescriptor* item = FindItem(instance_, id);
            const std::uint8_t* address = GetItemAddress(instance_, item);
            if (address == nullptr) continue;
            const auto offset = static_cast<std::size_t>(address - store);
            const std::size_t length = ItemLength(*item);
            if (offset + length <= bytes_.size()) std::memcpy(bytes_.data() + offset, address, length);
        }
        std::memcpy(store, bytes_.data(), bytes_.size());
    }
    StoreCopy(const StoreCopy&) = delete;
    StoreCopy& operator=(const StoreCopy&) = delete;

private:
    DriverContext* instance_;
    std::vector<std::uint8_t> bytes_;
};

// Settings slots loaded inside a snapshot that is popped with restore.
class SettingsSnapshot {
public:
    explicit SettingsSnapshot(DriverContext* instance) : instance_(instance) { PushSettingsSnapshot(instance_); }
    ~SettingsSnapshot() { PopSettingsSnapshot(instance_, TRUE); }
    SettingsSnapshot(const SettingsSnapshot&) = delete;
    SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;

private:
    DriverContext* instance_;
};

// ---- counts of the settings INI ------------------------------------------------------------------------

// The INI's counts are taken within the slots that exist: presets 0 to 15;
// stamps and quality lists below the interface's own slots 256 and 128.
inline constexpr int kQualityListOwnSlot = 128;

int BoundCount(int count, int limit);

int PresetCount(DriverContext* instance);

int StampCount(DriverContext* instance);

int QualityListCount(DriverContext* instance);

// A text item as an ANSI name slot, cut so that its terminator fits.
void CopyItemName(DriverContext* instance, std::uint16_t itemId, char* slot, std::uint32_t slotBytes);

int AnswerOne(DriverContext*, std::uint32_t, const CapabilityBuffer&);

}  // namespace vexl::api::caps
