/*
 * Lists the values and the words a PJL variable's options allow now, filtering each option by its
 * condition and by the administrator locks. kLockPreferences ties an item to the item holding its
 * lock bit and the item holding the locked value. While admin locks are on and that bit is set,
 * the value list offers only the locked option. Both list functions answer 0 when there is nothing
 * to list or the copy is done, 1 when the caller's buffer is missing or too small (with the count
 * or size still set), and -1 when the scratch array cannot be had.
 */
#include "common/model/pjl_options.h"

#include "common/core/admin_locks.h"
#include "common/core/appservices.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"

#include <cstring>
#include <span>

namespace vexl {

namespace {

// Each row names the item, the item holding its lock bit and the item holding its locked value.
// The row with item 0 holds the all-kinds N-up bit.
constexpr LockPreference kLockPreferences[] = {
    {dmDefaultSource, rdmLock000InfoBitTray, wdmLock001Info, 0},
    {rdmMediaType, rdmLock000InfoBitMedia, wdmLock002Info, 0},
    {rdmNUPPOSTKind, rdmLock000InfoBitNupKind, wdmLock003Info, 0},
    {0, rdmLock000InfoBitNupKindAll, wdmLock004Info, 0},
    {rdmFuncSelectDuplex, rdmLock000InfoBitDuplex, wdmLock005Info, 0},
    {rdmLockPrnMethod, rdmLock000InfoBitPrintType, wdmLock006Info, 0},
    {rdmLockDstResolutionBoth, rdmLock000InfoBitResolution, wdmLock007Info, 0},
    {dmColor, rdmLock001InfoBitColor, wdmLock008Info, 0},
};

constexpr std::uint32_t kValueListAccess = kPjlAccessCommand;
constexpr std::uint32_t kWordListAccess = kPjlAccessCommand | kPjlAccessPrinterOption;

bool IsSet(DriverContext* context, std::uint16_t item)
{
    return GetItemValue(context, item) != 0;
}

// The row of the item, when it has options of its own.
const PjlVariable* FindListedVariable(std::uint16_t itemId, std::uint32_t accessMask)
{
    const PjlVariable* row = FindPjlVariableByItem(itemId, accessMask);
    // A row with no options, or with a null options pointer, is treated as if the item had no row.
    return row && row->optionCount > 0 && row->options ? row : nullptr;
}

// The value that a lock preference row of the item forces, when its lock
// bit is set and an option carries the locked value.
const PjlOption* FindLockedOption(DriverContext* context, const PjlVariable& row)
{
    // Lock rows are tried in table order. A set lock whose value no option carries falls through
    // to the next row and finally to null, leaving the normal filter to decide.
    for (const LockPreference& lock : kLockPreferences) {
        if (lock.item != row.item || !IsSet(context, lock.lockBitItem)) continue;
        const std::uint32_t locked = GetItemValue(context, lock.lockedValueItem);
        for (std::uint32_t i = 0; i < row.optionCount; ++i) {
            if (row.options[i].storedValue == locked) return &row.options[i];
        }
    }
    return nullptr;
}

}  // namespace

const LockPreference* GetLockPreferenceTable()
{
    return kLockPreferences;
}
int GetLockPreferenceCount()
{
    return static_cast<int>(std::size(kLockPreferences));
}

BOOL IsOptionAllowedNow(DriverContext* context, const PjlVariable& row, const PjlOption& option)
{
    // The option's own condition comes first: an option that fails it is hidden whatever the locks
    // say.
    if (!EvaluateSettingCondition(context, option.condition)) return FALSE;
    // The N-up lock: with the N-up kind locked, N-up stays on, and only the
    // locked kind is offered unless every kind is allowed.
    if (IsFeatureClassOn(context, kFeatureAdminLocks, 0) && IsAnyLockSet(context) && row.item == rdmNUPType &&
        IsNupKindLocked(context)) {
        // Under the N-up kind lock the neutral option is hidden, which keeps N-up on. The
        // all-kinds lock allows every other option; otherwise only the option whose first side
        // value equals wdmLock003Info is allowed.
        if (option.flags & kPjlOptionNeutral) return FALSE;
        if (IsNupKindAllLocked(context)) return TRUE;
        return option.sideCount > 0 && GetItemValue(context, wdmLock003Info) == option.sides[0].value;
    }
    return TRUE;
}

int ListAllowedItemValuesEx(DriverContext* context, std::uint16_t itemId, std::uint32_t capacity, std::uint32_t* values,
                            std::int32_t* count, BOOL skipNeutral)
{
    if (count) *count = 0;
    const PjlVariable* row = FindListedVariable(itemId, kValueListAccess);
    if (!row) return 0;
    // The scratch array has one 4-byte slot per option, because every option could pass.
    auto* found = static_cast<std::uint32_t*>(AllocZeroed(4 * row->optionCount));
    if (!found) return -1;
    std::uint32_t n = 0;
    const PjlOption* locked =
        IsFeatureClassOn(context, kFeatureAdminLocks, 0) ? FindLockedOption(context, *row) : nullptr;
    // A locked option is answered alone, passing over skipNeutral and IsOptionAllowedNow.
    if (locked) {
        found[n++] = locked->storedValue;
    } else {
        for (const PjlOption& option : std::span(row->options, row->optionCount)) {
            if (skipNeutral && (option.flags & kPjlOptionNeutral)) continue;
            if (IsOptionAllowedNow(context, *row, option)) found[n++] = option.storedValue;
        }
    }
    int result = 0;
    if (n > 0) {
        if (count) *count = static_cast<std::int32_t>(n);
        // Values are copied only when the buffer holds them all. With 3 allowed values and a
        // capacity of 2, count is 3, the result is 1, and values is untouched, so the caller can
        // retry with more room.
        if (values && capacity >= n) {
            std::memcpy(values, found, 4 * n);
        } else {
            result = 1;
        }
    }
    FreeIfNotNull(found);
    return result;
}

int ListAllowedItemValues(DriverContext* context, std::uint16_t itemId, std::uint32_t capacity, std::uint32_t* values,
                          std::int32_t* count)
{
    return ListAllowedItemValuesEx(context, itemId, capacity, values, count, FALSE);
}

int ListPjlOptionWords(DriverContext* context, std::uint16_t itemId, std::uint32_t size, char* buffer,
                       std::uint32_t* needed)
{
    if (needed) *needed = 0;
    const PjlVariable* row = FindListedVariable(itemId, kWordListAccess);
    if (!row) return 0;
    auto* words =
        static_cast<const char**>(AllocZeroed(static_cast<std::uint32_t>(sizeof(const char*)) * row->optionCount));
    if (!words) return -1;
    std::size_t n = 0;
    // Each word adds its length plus its terminator. "ON" and "OFF" need 1 + 3 + 4 = 8 bytes, laid
    // out as ON\0OFF\0\0.
    std::uint32_t bytes = 1;  // the final terminator
    for (const PjlOption& option : std::span(row->options, row->optionCount)) {
        if (!IsOptionAllowedNow(context, *row, option)) continue;
        words[n++] = option.word;
        bytes += static_cast<std::uint32_t>(std::strlen(option.word) + 1);
    }
    int result = 0;
    if (n > 0) {
        if (needed) *needed = bytes;
        if (buffer && size >= bytes) {
            char* out = buffer;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t length = std::strlen(words[i]) + 1;
                std::memcpy(out, words[i], length);
                out += length;
            }
            *out = '\0';
        } else {
            result = 1;
        }
    }
    // The array holds pointers into the options' own words, so only the array itself is freed.
    FreeIfNotNull(words);
    return result;
}

}  // namespace vexl
