// The model database: the template context over the generated tables, the
// ModelRecord, the small code maps and the lookups.
#include "common/core/modeldb.h"

#include "common/core/items.h"
#include "common/core/modeldb_tables.h"
#include "common/core/item_layout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace vexl {
namespace {

// ---- ModelRecord ----------------------------------------------------------

const ModelNameEntry kModelNames[] = {
    {u"VEXL Color 4540", {}, 0},
    {u"VEXL Color 5550", {}, 0},
    {u"VEXL Mono 4540", {}, 0},
    {u"VEXL Mono 5550", {}, 0},
};
// The count must match the four rows of kModelNames; GetModelNameCount and GetModelNameEntry read
// it as the bound of the list.
const ModelNameList kModelNameList = {4, kModelNames};

// The template context points at this record, so a null context reads these defaults.
// privateVersion16 keeps only the low 16 bits of kModelPrivateVersion, and modelTag copies the
// four bytes of kModelTag one by one.
ModelRecord g_modelRecord = {
    .specVersion = 0x401,
    .driverVersion = 0x400,
    .settingsIniName = u"TZ16E170.ini",
    .spoolLibraryName = u"TZ16C123.DLL",
    .fieldsDefault = 0x7F03,
    .maxCopies = 999,
    .landscapeRotation = 90,
    .defaultResolution = 600,
    .defaultOrientation = 1,
    .defaultPaperSize = 9,
    .defaultPaperLength = 0,
    .defaultPaperWidth = 0,
    .defaultScale = 100,
    .defaultCopies = 1,
    .defaultSource = 7,
    .defaultPrintQuality = 600,
    .defaultColor = 1,
    .defaultDuplex = 1,
    .defaultYResolution = 600,
    .defaultTTOption = 3,
    .defaultCollate = 0,
    .formName = u"A4",
    .defaultICMMethod = 1,
    .defaultICMIntent = 1,
    .defaultMediaType = 1,
    .defaultDitherType = 1,
    .scaleMin = 1,
    .scaleMax = 1000,
    .copiesMin = 1,
    .copiesMax = 999,
    .modelTag = {kModelTag[0], kModelTag[1], kModelTag[2], kModelTag[3]},
    .privateVersion = kModelPrivateVersion,
    .machineFamily = kModelMachineFamily,
    .machineSubCode = kModelMachineSubCode,
    .deviceResolutionX = 600,
    .deviceResolutionY = 600,
    .handlerDefaults = {1, 1, 1, 0},
    .handlerDefault16 = 16,
    .versionText1 = u"01.00",
    .versionText2 = u"01.00",
    .driverNameFallback = u"US",
    .modelIniName = u"TZ16E172.ini",
    .companionLibrary1 = u"TZ00C140.dll",
    .companionLibrary2 = u"TZ16E140.DLL",
    .companionDataLibrary = u"PX740dat.dll",
    .descriptionVersion = u"7.60",
    .privateVersion16 = static_cast<std::uint16_t>(kModelPrivateVersion),
    .freeSizeMinWidth = 4724,
    .freeSizeMaxWidth = 20408,
    .freeSizeMinLength = 4724,
    .freeSizeMaxLength = 20408,
    .installIniName = u"TZINST.INI",
    .modelNames = &kModelNameList,
};

// ---- the template context ---------------------------------------------------

ItemTable g_itemTable = {modeldata::itemCount, modeldata::items};
// Not const, unlike the symbol, constant and message heads, because page descriptors and their
// items carry run-time fields such as windows and flags.
PageTable g_pageTable = {modeldata::pageCount, modeldata::pages};
const SymbolTable kSymbolTable = {modeldata::symbolCount, modeldata::symbols};
const ConstantTable kConstantTableA = {modeldata::constantsACount, modeldata::constantsA};
const ConstantTable kConstantTableB = {modeldata::constantsBCount, modeldata::constantsB};
const MessageTable kMessageTable = {modeldata::messageCount, modeldata::messages};
// Value-initialized, so the template's work area starts all zero.
ContextWorkArea g_templateWorkArea{};

// The template has no store: a write through it has nowhere to go, and a
// read gives 0, as for a bare context.
DriverContext g_modelDatabase = {
    .printer = nullptr,
    .secondPrinter = nullptr,
    .currentPageId = 0,
    .itemTable = &g_itemTable,
    .pageTable = &g_pageTable,
    .symbolTable = &kSymbolTable,
    .constantTableA = &kConstantTableA,
    .constantTableB = &kConstantTableB,
    .messageTable = &kMessageTable,
    .modelRecord = &g_modelRecord,
    .store = nullptr,
    .compiledModel = nullptr,
    .workArea = &g_templateWorkArea,
    .uiResourceLibrary = nullptr,
    .secondResourceLibrary = nullptr,
};

// Every lookup that takes a context goes through here, so passing null reads the static tables of
// the template instead of a context's copies.
DriverContext* OrDatabase(DriverContext* context)
{
    return context ? context : &g_modelDatabase;
}

// ---- code maps --------------------------------------------------------------

const SettingControlRef kSettingControls[] = {
    {13, 1002, 2007}, {54, 1002, 2064}, {53, 1002, 2066},  {8, 1002, 2017},   {46, 1002, 2053}, {209, 1002, 2041},
    {65, 1042, 2071}, {64, 1042, 2073}, {128, 1038, 2633}, {129, 1038, 2635}, {37, 1001, 2001},
};

// The number of custom media slots; the table below holds one more row, which is left zero as its
// end row.
constexpr int kCustomMediaSlots = 16;
constexpr std::uint16_t kCustomMediaSymbolBase = 13707;

// Wraps the array so that a constexpr function can build and return it whole.
struct CustomMediaSlotTable {
    CustomMediaSlot rows[kCustomMediaSlots + 1];
};

// Slot n, counted from 1, gets symbol key kCustomMediaSymbolBase + n and the n-th id after each of
// three item bases. For example, slot 1 lands in rows[0] with symbol key 13708. rows[16] is never
// written and stays the zero end row.
constexpr CustomMediaSlotTable MakeCustomMediaSlots()
{
    CustomMediaSlotTable t{};
    for (int n = 1; n <= kCustomMediaSlots; ++n) {
        t.rows[n - 1] = {static_cast<std::uint16_t>(kCustomMediaSymbolBase + n),
                         static_cast<std::uint16_t>(wdmCustomMediaDataNum + n),
                         static_cast<std::uint16_t>(wdmCustomMedia16Quot + n),
                         static_cast<std::uint16_t>(wdmCustomMedia16Name + n)};
    }
    return t;
}
// Built at compile time, so the asserts below can check it.
constexpr CustomMediaSlotTable kCustomMedia = MakeCustomMediaSlots();
// These asserts require the named slot-1 items to sit exactly one past the bases used in the
// arithmetic above. If the item ids are renumbered, the build fails instead of slots pointing at
// the wrong items.
static_assert(kCustomMedia.rows[0].ratioItem == wdmCustomMedia1Quot);
static_assert(kCustomMedia.rows[0].nameItem == wdmCustomMedia1Name);
static_assert(kCustomMedia.rows[0].charsetItem == wdmMedia1NameCharSet);

// Device option codes of the bidirectional configuration {item, device code}.
const DeviceOptionCode kDeviceOptionMap[] = {
    {rdmSourceOptionTypeMulti, 16},  {rdmSourceOptionType1Step, 105}, {rdmSourceOptionType1Step, 106},
    {rdmSourceOptionType1Step, 140}, {rdmSourceOptionType1Step, 141}, {0, 0},
};

// Default tray maps {device tray code, item or value}: one row per device tray
// code; the orientation, paper, media and lock items follow the tray field
// item at steps of 32.
constexpr int kDeviceTrays = 13;
// kDeviceTrayCodes, kDeviceTrayFields and kDeviceTraySources are parallel: index i of each
// describes the same device tray. A code can share its field or source with another code; codes 4
// and 12 both map to field 10112.
constexpr std::uint32_t kDeviceTrayCodes[kDeviceTrays] = {3, 4, 12, 5, 6, 8, 9, 7, 11, 1, 2, 101, 70};
constexpr std::uint32_t kDeviceTrayFields[kDeviceTrays] = {10111, 10112, 10112, 10113, 10114, 10116, 10117,
                                                           10136, 10136, 10138, 10139, 10140, 10124};
constexpr std::uint32_t kDeviceTraySources[kDeviceTrays] = {1, 3, 5, 2, 256, 262, 263, 11, 11, 4, 4, 286, 298};

// The extra row stays {0, 0} and ends each map, as DeviceOptionCode maps require.
struct TrayMap {
    DeviceOptionCode rows[kDeviceTrays + 1];
};

// Row i becomes {tray code i, tray field i + itemStep}. For the orientation map (step 32), row 0
// is {3, 10111 + 32} = {3, 10143}.
constexpr TrayMap MakeTrayMap(std::uint32_t itemStep)
{
    TrayMap m{};
    for (int i = 0; i < kDeviceTrays; ++i) m.rows[i] = {kDeviceTrayCodes[i], kDeviceTrayFields[i] + itemStep};
    return m;
}
// Pairs each tray code with its source value instead of an item id.
constexpr TrayMap MakeSourceMap()
{
    TrayMap m{};
    for (int i = 0; i < kDeviceTrays; ++i) m.rows[i] = {kDeviceTrayCodes[i], kDeviceTraySources[i]};
    return m;
}
// The spacing between the tray field, orientation, paper, media and lock item blocks.
constexpr std::uint32_t kTrayItemStep = 32;
// Step 0 gives the tray field items themselves.
constexpr TrayMap kTrayFieldMap = MakeTrayMap(0);
constexpr TrayMap kTrayOrientMap = MakeTrayMap(kTrayItemStep);
constexpr TrayMap kTrayPaperMap = MakeTrayMap(2 * kTrayItemStep);
constexpr TrayMap kTrayMediaMap = MakeTrayMap(3 * kTrayItemStep);
constexpr TrayMap kTrayLockMap = MakeTrayMap(4 * kTrayItemStep);
constexpr TrayMap kTraySourceMap = MakeSourceMap();
// These asserts pin the derived first rows to the named item ids, so a change in the item-id
// layout breaks the build rather than the maps.
static_assert(kTrayOrientMap.rows[0].second == rdmTrayOrient0);
static_assert(kTrayPaperMap.rows[0].second == rdmTray1Paper);
static_assert(kTrayMediaMap.rows[0].second == rdmTray1Media);
static_assert(kTrayLockMap.rows[0].second == rdmTrayLock0);

// The per-model overrides, paper limit tables and the tray value remap are
// empty in this model: every lookup finds nothing.
const DeviceOptionCode kEmptyMap[] = {{0, 0}};

// Device paper and media codes of the bidirectional parsers; the first row is
// the unknown paper and the absent medium.
const DeviceOptionCode kDevicePaperMap[] = {{2048, 0}, {0, 0}};
// Holds only the end row, so every lookup in it finds nothing.
const DeviceOptionCode kDevicePaperMapRotated[] = {{0, 0}};
const DeviceOptionCode kDeviceMediaMap[] = {{2048, 0}, {0, 0}};

// The paper mode list: the papers a region fit takes to the region's standard
// paper. Before the marker those of the A4 and Letter regions (Letter and A4),
// after it those of the large-paper regions (Tabloid and A3).
constexpr std::uint32_t kPaperModeMarker = 1027;
// IsPaperInModeList walks this list: from the start up to the marker for the A4 and Letter
// regions, and from just past the marker up to the 0 for the others.
const std::uint32_t kPaperModeList[] = {1, 9, kPaperModeMarker, 3, 8, 0};

// The PJL option interface: the items a base text must hold, the item written
// through another item's variable and the literal line of a watermark block.
const std::uint16_t kRequiredPjlItems[] = {dmPaperSize, dmOrientation, rdmOutPaperSize, dmDefaultSource, 0};
// Ends with the zero row.
const PjlItemAlias kPjlItemAliases[] = {{rdmFuncSelectSort, rdmSortType}, {0, 0}};
const PjlVariableTable kPjlVariableTable = {modeldata::pjlVariableCount, modeldata::pjlVariables};
// Indexed by GetWatermarkListLiteral, which bounds-checks against the two entries.
const char* const kWatermarkListLiterals[] = {"WMKORDER", "PAPER"};

// Scanned linearly by IsSpecialOptionCode; the order does not matter.
const std::uint32_t kSpecialOptionCodes[] = {132, 133, 134, 142, 137, 138, 12, 145};

// Position of the first gap in the item table, found once per process.
int g_firstGap = -1;

// Caches, in g_firstGap, the first position whose id is not its predecessor's id plus one. Ids
// 1,2,3,7 give 3. A table with no gap, or with fewer than two items, gives its count. The first
// table passed decides the cached value, and every later call returns it whatever table it passes.
int FirstGap(const ItemTable* table)
{
    if (g_firstGap < 0) {
        int gap = table->count;
        for (int pos = 1; pos < table->count; ++pos) {
            if (table->items[pos].id != table->items[pos - 1].id + 1) {
                gap = pos;
                break;
            }
        }
        g_firstGap = gap;
    }
    return g_firstGap;
}

// A null context gives the template's message table.
const MessageTable* MessagesOf(DriverContext* context)
{
    return static_cast<const MessageTable*>(OrDatabase(context)->messageTable);
}

}  // namespace

// ---- getters -----------------------------------------------------------------

DriverContext* GetModelDatabase()
{
    // The template context itself, not a copy.
    return &g_modelDatabase;
}
const LanguageEntry* GetLanguageTable()
{
    return modeldata::languages;
}
const ResolutionEntry* GetResolutionTable()
{
    return modeldata::resolutions;
}
const ValueList* GetItemValueListTable()
{
    return modeldata::itemValueLists;
}

const PictureLayoutRow* GetPictureLayoutTable()
{
    return modeldata::pictureLayoutRows;
}
// outCount may be null. The count it reports includes the end row, which GetNumberedValueList
// never returns.
const ValueList* GetNumberedValueListTable(std::int16_t* outCount)
{
    if (outCount) *outCount = modeldata::numberedValueListCount;
    return modeldata::numberedValueLists;
}
const SettingControlRef* GetSettingControlTable()
{
    return kSettingControls;
}
int GetSettingControlCount()
{
    // Counted at compile time from the array, so it follows any added row.
    return static_cast<int>(std::size(kSettingControls));
}
const CustomMediaSlot* GetCustomMediaSlotTable()
{
    // Sixteen slots followed by the zero end row.
    return kCustomMedia.rows;
}
const ItemQueryEntry* GetItemQueryTable()
{
    return modeldata::itemQueries;
}
const DeviceOptionCode* GetDeviceOptionMap()
{
    return kDeviceOptionMap;
}
const DeviceOptionCode* GetDefaultTrayFieldMap()
{
    return kTrayFieldMap.rows;
}
const DeviceOptionCode* GetDefaultTrayOrientMap()
{
    return kTrayOrientMap.rows;
}
const DeviceOptionCode* GetDefaultTrayPaperMap()
{
    return kTrayPaperMap.rows;
}
const DeviceOptionCode* GetDefaultTrayMediaMap()
{
    return kTrayMediaMap.rows;
}
const DeviceOptionCode* GetDefaultTrayLockMap()
{
    return kTrayLockMap.rows;
}
const DeviceOptionCode* GetDefaultTraySourceMap()
{
    return kTraySourceMap.rows;
}
// These model-specific maps all return the shared one-row empty map.
const DeviceOptionCode* GetModelTrayFieldMap()
{
    return kEmptyMap;
}
const DeviceOptionCode* GetModelTrayOrientMap()
{
    return kEmptyMap;
}
const DeviceOptionCode* GetModelTrayPaperMap()
{
    return kEmptyMap;
}
const DeviceOptionCode* GetModelTrayMediaMap()
{
    return kEmptyMap;
}
const DeviceOptionCode* GetModelTrayLockMap()
{
    return kEmptyMap;
}
const DeviceOptionCode* GetModelTraySourceMap()
{
    return kEmptyMap;
}
const DeviceOptionCode* GetDevicePaperMap()
{
    return kDevicePaperMap;
}
const DeviceOptionCode* GetDevicePaperMapRotated()
{
    return kDevicePaperMapRotated;
}
const DeviceOptionCode* GetDeviceMediaMap()
{
    return kDeviceMediaMap;
}
const DeviceOptionCode* GetDefaultPaperLimitTable()
{
    return kEmptyMap;
}
const DeviceOptionCode* GetModelPaperLimitSets()
{
    return kEmptyMap;
}
const DeviceOptionCode* GetTrayValueRemapTable()
{
    return kEmptyMap;
}
const std::uint32_t* GetPaperModeList()
{
    return kPaperModeList;
}
const PjlVariableTable* GetPjlVariableTable()
{
    return &kPjlVariableTable;
}
const std::uint16_t* GetRequiredPjlItems()
{
    return kRequiredPjlItems;
}
const PjlItemAlias* GetPjlItemAliasTable()
{
    return kPjlItemAliases;
}
const WatermarkField* GetWatermarkListTable()
{
    return modeldata::watermarkFields;
}
int GetWatermarkListCount()
{
    return modeldata::watermarkFieldCount;
}
const char* GetWatermarkListLiteral(int index)
{
    // Index 0 or 1 gives a literal; any other index gives null.
    return index >= 0 && index < static_cast<int>(std::size(kWatermarkListLiterals)) ? kWatermarkListLiterals[index]
                                                                                     : nullptr;
}

// ---- item lookups --------------------------------------------------------------

SettingItemDescriptor* FindItem(DriverContext* context, std::uint16_t id)
{
    // Id 0 is rejected because the first run maps id to position id - 1.
    const ItemTable* table = OrDatabase(context)->itemTable;
    if (table == nullptr || table->items == nullptr || id == 0) return nullptr;
    // The second run starts at the position of the first gap.
    if (id >= kSecondItemRun.first) {
        // Ids from kSecondItemRun.first on are placed after the gap. With a gap at 3, id
        // kSecondItemRun.first + 2 sits at position 5, and positions at or past count give null.
        int pos = FirstGap(table) + (id - kSecondItemRun.first);
        return pos < table->count ? &table->items[pos] : nullptr;
    }
    // Below the second run: ids 1 to G sit at position id - 1.
    return id <= FirstGap(table) ? &table->items[id - 1] : nullptr;
}

// Scans the context's table for the key first. If that finds nothing, it takes the symbol's item
// id and looks it up by id, which can still reach an item whose own symbolKey field differs.
SettingItemDescriptor* FindItemByKey(DriverContext* context, std::uint16_t symbolKey)
{
    const ItemTable* table = OrDatabase(context)->itemTable;
    if (table != nullptr) {
        for (int pos = 0; pos < table->count; ++pos) {
            if (table->items[pos].symbolKey == symbolKey) return &table->items[pos];
        }
    }
    const SymbolEntry* symbol = FindSymbolByKey(symbolKey);
    return symbol ? FindItem(context, static_cast<std::uint16_t>(symbol->itemId)) : nullptr;
}

// Null when the item is missing or has no side block.
const WCHAR* GetItemName(DriverContext* context, std::uint16_t id)
{
    SettingItemDescriptor* item = FindItem(context, id);
    return item && item->side ? item->side->name : nullptr;
}

// Binary search over symbolsByKey, a list of positions into symbols that must be sorted by symbol
// key. It reads the generated tables directly, never a context. With a duplicate key, lower_bound
// returns the first position of that key.
const SymbolEntry* FindSymbolByKey(std::uint16_t key)
{
    const std::int16_t* first = modeldata::symbolsByKey;
    const std::int16_t* last = first + modeldata::symbolCount;
    const std::int16_t* at = std::lower_bound(
        first, last, key, [](std::int16_t pos, std::uint16_t k) { return modeldata::symbols[pos].symbolKey < k; });
    return at != last && modeldata::symbols[*at].symbolKey == key ? &modeldata::symbols[*at] : nullptr;
}

// Uses its own index and count (symbolsByNameCount), sorted by strcmp order, which is byte order
// and case-sensitive.
const SymbolEntry* FindSymbolByName(const char* name)
{
    if (name == nullptr) return nullptr;
    const std::int16_t* first = modeldata::symbolsByName;
    const std::int16_t* last = first + modeldata::symbolsByNameCount;
    const std::int16_t* at = std::lower_bound(first, last, name, [](std::int16_t pos, const char* n) {
        return std::strcmp(modeldata::symbols[pos].name, n) < 0;
    });
    return at != last && std::strcmp(modeldata::symbols[*at].name, name) == 0 ? &modeldata::symbols[*at] : nullptr;
}

const ConstantEntry* FindConstantByOption(std::int16_t itemId, std::uint16_t optionId)
{
    // std::pair compares lexicographically, so the index must be sorted by item id and then by
    // option id. For example, (5, 2) comes before (5, 7), which comes before (6, 0).
    const auto before = [](const ConstantEntry* c, std::pair<std::int16_t, std::uint16_t> key) {
        return std::pair(c->itemId, c->optionId) < key;
    };
    const ConstantEntry* const* first = modeldata::constantsByOption;
    // One index spans both constant tables A and B, so its length is the sum of their counts.
    const ConstantEntry* const* last = first + modeldata::constantsACount + modeldata::constantsBCount;
    const ConstantEntry* const* at = std::lower_bound(first, last, std::pair(itemId, optionId), before);
    return at != last && (*at)->itemId == itemId && (*at)->optionId == optionId ? *at : nullptr;
}

// Same as FindSymbolByName, over the constants' name index; a null name gives null.
const ConstantEntry* FindConstantByName(const char* name)
{
    if (name == nullptr) return nullptr;
    const ConstantEntry* const* first = modeldata::constantsByName;
    const ConstantEntry* const* last = first + modeldata::constantsByNameCount;
    const ConstantEntry* const* at = std::lower_bound(
        first, last, name, [](const ConstantEntry* c, const char* n) { return std::strcmp(c->name, n) < 0; });
    return at != last && std::strcmp((*at)->name, name) == 0 ? *at : nullptr;
}

namespace {

// The hash of a name: eight little-endian bytes at a time, the last ones
// padded with zeros; never 0. The generator hashes the tables' names alike.
std::uint32_t HashName(std::string_view name)
{
    // Seeding with the length makes names that differ only in trailing zero padding hash
    // differently. A 10-byte name takes two rounds: bytes 0–7, then bytes 8–9 padded with six zero
    // bytes.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = name.size() * kMultiplier;
    for (std::size_t at = 0; at < name.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + at, std::min<std::size_t>(8, name.size() - at));
        // On a big-endian host the bytes are swapped, so the word has the little-endian value and
        // every host gets the generator's hash.
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    }
    // Folds 64 bits to 32 by XOR of the halves. 0 becomes 1 because a hash of 0 marks a free slot.
    const auto folded = static_cast<std::uint32_t>(hash ^ (hash >> 32));
    return folded == 0 ? 1 : folded;
}

// The slot array of one name table and its slot count.
struct HashedNames {
    const HashedName* slots;
    std::uint32_t count;
};

HashedNames HashedNamesOf(NameTable table)
{
    // A value outside the four cases falls through to {nullptr, 0}, which FindHashedName treats as
    // an empty table.
    switch (table) {
    case NameTable::kSymbols: return {modeldata::symbolNames, modeldata::symbolNamesCount};
    case NameTable::kConstants: return {modeldata::constantNames, modeldata::constantNamesCount};
    case NameTable::kMessages: return {modeldata::messageNames, modeldata::messageNamesCount};
    case NameTable::kPages: return {modeldata::pageNames, modeldata::pageNamesCount};
    }
    return {nullptr, 0};
}

}  // namespace

// Open addressing with linear probing. The slot count must be a power of two for the mask to wrap,
// e.g. 64 slots give mask 63, so probing from slot 63 moves to slot 0.
const HashedName* FindHashedName(NameTable table, std::string_view name)
{
    const HashedNames names = HashedNamesOf(table);
    // A name longer than any slot can hold cannot be in the table, so it is rejected before
    // hashing.
    if (names.count == 0 || name.size() > kLongestHashedName) return nullptr;
    const std::uint32_t hash = HashName(name);
    const std::uint32_t mask = names.count - 1;
    // The probe ends only at a match or at a free slot, so the generated table must keep at least
    // one free slot.
    for (std::uint32_t at = hash & mask;; at = (at + 1) & mask) {
        const HashedName& slot = names.slots[at];
        if (slot.hash == 0) return nullptr;
        // The stored hash and length are checked before the bytes, so most non-matching slots are
        // passed over without a memcmp.
        if (slot.hash == hash && slot.length == name.size() && std::memcmp(slot.name, name.data(), name.size()) == 0)
            return &slot;
    }
}

// A linear scan of the context's message table, or the template's for null; the first entry with
// the key wins.
const MessageEntry* FindMessageByKey(DriverContext* context, std::uint16_t key)
{
    const MessageTable* table = MessagesOf(context);
    for (int i = 0; i < table->count; ++i) {
        if (table->entries[i].messageKey == key) return &table->entries[i];
    }
    return nullptr;
}

const MessageEntry* FindMessageByName(DriverContext* context, const char* name)
{
    if (name == nullptr) return nullptr;
    const MessageTable* table = MessagesOf(context);
    for (int i = 0; i < table->count; ++i) {
        if (std::strcmp(table->entries[i].name, name) == 0) return &table->entries[i];
    }
    return nullptr;
}

// Read from the generated table, not from a context.
int GetMessageCount()
{
    return modeldata::messageCount;
}

// Null for an index outside 0 to count - 1.
const MessageEntry* GetMessageEntry(int index)
{
    return index >= 0 && index < modeldata::messageCount ? &modeldata::messages[index] : nullptr;
}

// ---- pages ----------------------------------------------------------------------

PageDesc* FindPage(DriverContext* context, std::int16_t pageId)
{
    // The id is compared as 16 bits, so -1 matches page id 0xFFFF.
    const PageTable* table = OrDatabase(context)->pageTable;
    if (table == nullptr) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (table->pages[i].pageId == static_cast<std::uint16_t>(pageId)) return &table->pages[i];
    }
    return nullptr;
}

// Pages without a symbol are skipped, and the first page whose symbol matches wins.
PageDesc* FindPageByName(DriverContext* context, const char* name)
{
    const PageTable* table = OrDatabase(context)->pageTable;
    if (table == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (table->pages[i].symbol && std::strcmp(table->pages[i].symbol, name) == 0) return &table->pages[i];
    }
    return nullptr;
}

// Null for a null page, a page without items, or an index outside 0 to itemCount - 1.
PageItem* GetPageItem(PageDesc* page, int index)
{
    if (page == nullptr || page->items == nullptr || index < 0 || index >= page->itemCount) return nullptr;
    return &page->items[index];
}

namespace {

// Given a page, only that page is searched. Given null, every page of the context's page table is
// searched in table order, and the first matching item wins. Pages with null items are passed
// over.
template <typename Match> PageItem* FindInPages(DriverContext* context, PageDesc* page, Match match)
{
    auto search = [&](PageDesc* p) -> PageItem* {
        for (int i = 0; i < p->itemCount; ++i) {
            if (p->items && match(p->items[i])) return &p->items[i];
        }
        return nullptr;
    };
    if (page) return search(page);
    const PageTable* table = OrDatabase(context)->pageTable;
    if (table == nullptr) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (PageItem* found = search(&table->pages[i])) return found;
    }
    return nullptr;
}

}  // namespace

// The id is compared as 16 bits, as in FindPage.
PageItem* FindPageControl(DriverContext* context, PageDesc* page, std::int16_t controlId)
{
    return FindInPages(context, page,
                       [&](const PageItem& item) { return item.controlId == static_cast<std::uint16_t>(controlId); });
}

PageItem* FindPageItemByKey(DriverContext* context, PageDesc* page, std::int16_t symbolKey)
{
    return FindInPages(context, page,
                       [&](const PageItem& item) { return item.symbolKey == static_cast<std::uint16_t>(symbolKey); });
}

// Resolves the name to its symbol key through the symbol name index, then searches by that key. An
// unknown name gives null.
PageItem* FindPageItemByName(DriverContext* context, PageDesc* page, const char* symbolName)
{
    const SymbolEntry* symbol = FindSymbolByName(symbolName);
    if (symbol == nullptr) return nullptr;
    return FindPageItemByKey(context, page, static_cast<std::int16_t>(symbol->symbolKey));
}

// ---- value lists ------------------------------------------------------------------

const ValueList* FindItemValueList(std::uint16_t itemId)
{
    // Walks rows until the end row with item id 0; the first row for the item wins.
    for (const ValueList* row = modeldata::itemValueLists; row->itemId != 0; ++row) {
        if (row->itemId == itemId) return row;
    }
    return nullptr;
}

// With a count of 0 or 1, no index passes this test and the result is always null.
const ValueList* GetNumberedValueList(std::uint16_t index)
{
    // The last row of the table is the all-zero end row.
    return index < modeldata::numberedValueListCount - 1 ? &modeldata::numberedValueLists[index] : nullptr;
}

// A null list or null values counts as not in the list. The result is 1 or 0.
BOOL IsValueInList(const ValueList* list, std::uint32_t value)
{
    if (list == nullptr || list->values == nullptr) return 0;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        if (list->values[i] == value) return 1;
    }
    return 0;
}

BOOL IsItemValueAllowed(std::uint16_t itemId, std::uint32_t value)
{
    return IsValueInList(FindItemValueList(itemId), value);
}

BOOL IsValueInNumberedList(std::uint16_t index, std::uint32_t value)
{
    return IsValueInList(GetNumberedValueList(index), value);
}

BOOL IsSpecialOptionCode(std::uint32_t code)
{
    for (std::uint32_t special : kSpecialOptionCodes) {
        if (special == code) return 1;
    }
    return 0;
}

// The region's standard paper comes from the item services when that hook is set, and defaults to
// A4 otherwise. Region Letter with paper 9 returns 1. Region A4 with paper 3 returns 0, because
// the scan stops at the marker before 3.
BOOL IsPaperInModeList(DriverContext* context, std::uint32_t paper)
{
    constexpr std::uint32_t kA4 = 9;
    constexpr std::uint32_t kLetter = 1;
    std::uint32_t region =
        GetItemServices().getRegionStandardPaper ? GetItemServices().getRegionStandardPaper(context) : kA4;
    const std::uint32_t* entry = kPaperModeList;
    if (region != kA4 && region != kLetter) {
        while (*entry != kPaperModeMarker) ++entry;
        ++entry;
    }
    for (; *entry != 0 && *entry != kPaperModeMarker; ++entry) {
        if (*entry == paper) return 1;
    }
    return 0;
}

// ---- small item helpers ----------------------------------------------------------

void UpdateOneStepOptionNum(std::uint16_t itemId, std::uint32_t optionCode, std::uint32_t* level,
                            DriverContext* context)
{
    // Only the one-step option item is handled, and level must not be null. Codes 105 and 30 both
    // mean level 1.
    if (itemId != rdmSourceOptionType1Step || level == nullptr) return;
    std::uint32_t newLevel = 0;
    switch (optionCode) {
    case 105:
    case 30:
        newLevel = 1;
        break;
    case 106:
        newLevel = 2;
        break;
    case 140:
        newLevel = 3;
        break;
    case 141:
        newLevel = 4;
        break;
    default:
        return;
    }
    // The level only rises. From 2, code 140 writes 3. From 3, code 105 writes nothing. A level of
    // 0 accepts any known code.
    if (*level != 0 && *level >= newLevel) return;
    SetItemValue(context, rdm1StepOptionNum, newLevel);
    *level = newLevel;
}

std::uint32_t SetBalanceMacroForResolution(std::uint32_t resolution, DriverContext* context)
{
    // A non-zero user macro wins, and it is returned without writing rdmBalanceMacro.
    std::uint32_t userMacro = GetItemValue(context, rdmUseUserMacro);
    if (userMacro != 0) return userMacro;
    bool standard = resolution == 200 || resolution == 300 || resolution == 400 || resolution == 600;
    // For example, resolution 600 gives 17 and 1200 gives 18; the chosen macro is then stored in
    // rdmBalanceMacro.
    std::uint32_t macro = standard ? 17 : 18;
    SetItemValue(context, rdmBalanceMacro, macro);
    return macro;
}

const char* GetOtherCodeText(DriverContext* context)
{
    // Only the low byte of the driver type decides: 0 selects the first text and any other value
    // the second. The two texts differ in a single digit.
    return (GetItemValue(context, rdmDriverType) & 0xFF) == 0 ? "8203050207d014" : "8202050207d014";
}

void SetOtherCodeItem(DriverContext* context)
{
    const char* text = GetOtherCodeText(context);
    // Writes the text's strlen bytes, without the terminating zero.
    SetItemBytes(context, rdmOther, text, std::strlen(text));
}

std::uint16_t GetModelNameCount(DriverContext* context)
{
    // 0 when the record or its name list is missing.
    const ModelRecord* record = OrDatabase(context)->modelRecord;
    return record && record->modelNames ? record->modelNames->count : 0;
}

const ModelNameEntry* GetModelNameEntry(DriverContext* context, int index)
{
    const ModelRecord* record = OrDatabase(context)->modelRecord;
    if (record == nullptr || record->modelNames == nullptr) return nullptr;
    // Null for an index outside the list, as well as for a missing record or list.
    if (index < 0 || index >= record->modelNames->count) return nullptr;
    return &record->modelNames->entries[index];
}

}  // namespace vexl
