/*
 * Keeps the device-font list, the option-font list and the font substitution table of a context in
 * printer data, as fixed-size encoded records. A load frees the item's heap list, reads a two-byte
 * little-endian count and then the records. When the count is missing, the load first stores the
 * model's list and reads again, so the first load seeds printer data. A store takes the list
 * either from the model or from the context's items, and can skip writing when the list equals the
 * saved copy. Substitution pairs go through a replaceable writer, one numbered value per font
 * name, inside a printer-data batch.
 */
#include "common/storage/font_lists.h"

#include "common/core/context.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "common/core/memory.h"
#include "common/core/store.h"
#include "common/core/textconv.h"
#include "common/model/paper_geometry.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_data_io.h"

#include <cstring>
#include <string>
#include <vector>

namespace vexl {
namespace {

using namespace printer_data_io;

// A font list kept in printer data: its count and list value names, its items.
struct FontListPlace {
    const WCHAR* countName;
    const WCHAR* listName;
    std::uint16_t countItem;
    std::uint16_t listItem;
    // Returns a heap copy of the model's list and its count; StoreFontList frees it.
    DeviceFontRecord* (*copyModelList)(DriverContext* context, std::int32_t* count);
};
// Device and option fonts share the record format and the code; only the value names, the items
// and the model source differ.
constexpr FontListPlace kDeviceFontPlace = {u"DeviceFontNum", u"DeviceFont", rdmDeviceFontNum, rdmDeviceFont,
                                            CopyDeviceFontList};
constexpr FontListPlace kOptionFontPlace = {u"OptionFontNum", u"OptionFont", rdmOptionFontNum, rdmOptionFont,
                                            CopyCartridgeFontList};

// StoreFontSubstTable calls whatever this holds; SetFontTableWriter replaces it and restores
// WriteFontSubstPairs when given null.
FontTableWriter g_fontTableWriter = WriteFontSubstPairs;

}  // namespace

// ---- font lists ----------------------------------------------------------------------------------------

namespace {

BOOL StoreFontList(HANDLE printer, DriverContext* context, const FontListPlace& place, std::uint32_t flags)
{
    std::uint32_t count = 0;
    DeviceFontRecord* list = nullptr;
    DeviceFontRecord* modelCopy = nullptr;
    // kFontsFromModel takes the model's list; otherwise the context's current heap list and count
    // are used.
    if (flags & kFontsFromModel) {
        std::int32_t modelCount = 0;
        modelCopy = place.copyModelList(context, &modelCount);
        count = static_cast<std::uint32_t>(modelCount);
        list = modelCopy;
    } else {
        count = GetHeapListCount(context, place.countItem, place.listItem, sizeof(DeviceFontRecord));
        list = static_cast<DeviceFontRecord*>(GetItemHeapAddress(context, place.listItem));
    }
    BOOL result = FALSE;
    // A null or empty list writes nothing and returns FALSE, which LoadFontList takes to mean
    // nothing was stored.
    if (list != nullptr && count > 0) {
        // Each record is encoded to kDeviceFontRecordSize bytes, so three fonts give 3 *
        // kDeviceFontRecordSize bytes in a single list value.
        std::vector<std::uint8_t> bytes(count * kDeviceFontRecordSize);
        for (std::uint32_t i = 0; i < count; ++i)
            EncodeDeviceFontRecord(list[i], bytes.data() + i * kDeviceFontRecordSize);
        const auto* saved = static_cast<DeviceFontRecord*>(GetSavedItemHeapAddress(context, place.listItem));
        // Writing is skipped only when kFontsIfChanged is set, the context is not in a creation
        // mode, and both the count and the raw records match the saved copy.
        const bool unchanged = (flags & kFontsIfChanged) && (context->workArea->creationMode & kCreateModeMask) == 0 &&
                               GetSavedItemValue(context, place.countItem) == count && saved &&
                               std::memcmp(saved, list, count * sizeof(DeviceFontRecord)) == 0;
        if (unchanged) {
            result = TRUE;
        } else {
            std::uint8_t countBytes[2] = {};
            WriteLe16(countBytes, static_cast<std::uint16_t>(count));
            // The count is written before the list; a failure of either gives FALSE.
            result = WriteBinary(printer, place.countName, countBytes, 2) &&
                             WriteBinary(printer, place.listName, bytes.data(), static_cast<DWORD>(bytes.size()))
                         ? TRUE
                         : FALSE;
        }
    }
    FreeIfNotNull(modelCopy);
    return result;
}

BOOL LoadFontList(HANDLE printer, DriverContext* context, const FontListPlace& place)
{
    // The old list is freed and the items emptied first, so any failure below leaves an empty list
    // rather than a stale one.
    FreeIfNotNull(GetItemHeapAddress(context, place.listItem));
    SetItemHeapAddress(context, place.listItem, nullptr);
    SetItemValue(context, place.countItem, 0);
    std::uint8_t countBytes[2] = {};
    if (!ReadExact(printer, place.countName, countBytes, 2)) {
        // With no stored count, the list is seeded from the model and the count read again; if
        // either step fails, the empty list is still a success.
        if (!StoreFontList(printer, context, place, kFontsFromModel)) return TRUE;
        if (!ReadExact(printer, place.countName, countBytes, 2)) return TRUE;
    }
    const std::uint32_t count = ReadLe16(countBytes);
    // A stored count of 0 makes this load fail, whereas LoadFontSubstTable succeeds on a count of
    // 0.
    if (count == 0) return FALSE;
    std::vector<std::uint8_t> bytes(count * kDeviceFontRecordSize);
    auto* list = static_cast<DeviceFontRecord*>(AllocZeroed(count * sizeof(DeviceFontRecord)));
    // The list value must hold exactly count records, or the load fails and nothing is kept.
    if (list == nullptr || !ReadExact(printer, place.listName, bytes.data(), static_cast<DWORD>(bytes.size()))) {
        FreeIfNotNull(list);
        return FALSE;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        list[i] = DecodeDeviceFontRecord(bytes.data() + i * kDeviceFontRecordSize);
    SetItemValue(context, place.countItem, count);
    SetItemHeapAddress(context, place.listItem, list);
    return TRUE;
}

const WCHAR* FontTableCountName(std::uint32_t flags)
{
    // With kFontsDefaultTable both count names are DefFontTableNum, so the default table has a
    // single count value, while the current table has a current count and a last count.
    return flags & kFontsDefaultTable ? u"DefFontTableNum" : u"FontTableNum";
}
const WCHAR* LastFontTableCountName(std::uint32_t flags)
{
    return flags & kFontsDefaultTable ? u"DefFontTableNum" : u"LastFontTableNum";
}

const char16_t* TrueTypePrefix(std::uint32_t flags)
{
    // A pair's value names are this prefix followed by its number from NumberedName, counting from
    // 1.
    return flags & kFontsDefaultTable ? u"TTFontDefTable" : u"TTFontTable";
}
const char16_t* DevicePrefix(std::uint32_t flags)
{
    return flags & kFontsDefaultTable ? u"DevFontDefTable" : u"DevFontTable";
}

}  // namespace

BOOL LoadDeviceFonts(HANDLE printer, DriverContext* context)
{
    return LoadFontList(printer, context, kDeviceFontPlace);
}
BOOL LoadOptionFonts(HANDLE printer, DriverContext* context)
{
    return LoadFontList(printer, context, kOptionFontPlace);
}
BOOL StoreDeviceFonts(HANDLE printer, DriverContext* context, std::uint32_t flags)
{
    return StoreFontList(printer, context, kDeviceFontPlace, flags);
}
BOOL StoreOptionFonts(HANDLE printer, DriverContext* context, std::uint32_t flags)
{
    return StoreFontList(printer, context, kOptionFontPlace, flags);
}

BOOL WriteFontSubstPairs(HANDLE printer, const FontSubstPair* pairs, std::uint32_t count, std::uint32_t flags)
{
    // The pairs of one table reach the printer file in one atomic write.
    BOOL result = TRUE;
    // Without a printer, or when the batch cannot begin, the values are written one at a time.
    const bool batched = printer && BeginPrinterDataBatch(printer) == ERROR_SUCCESS;
    std::uint8_t name[kFontNameBytes];
    // A null pairs pointer writes nothing and returns TRUE.
    for (std::uint32_t n = 1; n <= count && pairs; ++n) {
        EncodeFontName(pairs[n - 1].trueTypeFace, name);
        // A failed write marks the result but does not stop the remaining pairs.
        if (!WriteBinary(printer, NumberedName(TrueTypePrefix(flags), n).c_str(), name, kFontNameBytes)) result = FALSE;
        EncodeFontName(pairs[n - 1].deviceFont, name);
        if (!WriteBinary(printer, NumberedName(DevicePrefix(flags), n).c_str(), name, kFontNameBytes)) result = FALSE;
    }
    if (batched && EndPrinterDataBatch(printer) != ERROR_SUCCESS) result = FALSE;
    RemoveReplacedFiles();
    return result;
}

void SetFontTableWriter(FontTableWriter writer)
{
    g_fontTableWriter = writer != nullptr ? writer : WriteFontSubstPairs;
}

DWORD ReadFontSubstTable(HANDLE printer, FontSubstPair* pairs, std::uint32_t count, std::uint32_t flags)
{
    // A null pairs pointer gives ERROR_NOT_ENOUGH_MEMORY before anything is read.
    if (pairs == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    // The buffers start zeroed, so pairs after a failed read stay empty.
    std::vector<std::uint8_t> trueType(count * kFontNameBytes, 0);
    std::vector<std::uint8_t> device(count * kFontNameBytes, 0);
    DWORD result = 0;
    for (std::uint32_t n = 1; n <= count; ++n) {
        std::uint8_t* tt = trueType.data() + (n - 1) * kFontNameBytes;
        std::uint8_t* dev = device.data() + (n - 1) * kFontNameBytes;
        DWORD read = 0;
        const DWORD a = ReadValue(printer, NumberedName(TrueTypePrefix(flags), n).c_str(), REG_BINARY, tt,
                                  kFontNameBytes, &read, nullptr);
        const DWORD b = ReadValue(printer, NumberedName(DevicePrefix(flags), n).c_str(), REG_BINARY, dev,
                                  kFontNameBytes, &read, nullptr);
        if (a != ERROR_SUCCESS || b != ERROR_SUCCESS) {
            // The table is whole or not at all: the first missing pair ends the read.
            std::memset(tt, 0, kFontNameBytes);
            std::memset(dev, 0, kFontNameBytes);
            // Returns the first failing read's error, the TrueType one taking precedence when both
            // fail; 0 means all count pairs were read.
            result = a != ERROR_SUCCESS ? a : b;
            break;
        }
    }
    // Joins the pairs even after a failure, so pairs always receives count entries.
    JoinFontSubstPairs(trueType.data(), device.data(), count, pairs);
    return result;
}

BOOL StoreFontSubstTable(HANDLE printer, DriverContext* context, std::uint32_t flags)
{
    std::uint32_t count = 0;
    FontSubstPair* pairs = nullptr;
    FontSubstPair* modelCopy = nullptr;
    if (flags & (kFontsFromModel | kFontsDefaultTable)) {
        // The model has one substitution list; it is both the current and the default table.
        std::int32_t modelCount = 0;
        modelCopy = CopyFontSubstTable(context, &modelCount);
        count = static_cast<std::uint32_t>(modelCount);
        pairs = modelCopy;
        // An empty model table ends here only for kFontsFromModel; the default table still goes on
        // to write a zero count.
        if ((flags & kFontsFromModel) && count == 0) {
            FreeIfNotNull(modelCopy);
            return TRUE;
        }
    } else {
        count = GetHeapListCount(context, rdmFontTableNum, rdmFontTable, sizeof(FontSubstPair));
        pairs = static_cast<FontSubstPair*>(GetItemHeapAddress(context, rdmFontTable));
        const auto* saved = static_cast<FontSubstPair*>(GetSavedItemHeapAddress(context, rdmFontTable));
        // Skipped only when kFontsIfChanged is set, the context is not in a creation mode and the
        // count matches the saved one; two empty tables count as equal.
        if ((flags & kFontsIfChanged) && (context->workArea->creationMode & kCreateModeMask) == 0 &&
            GetSavedItemValue(context, rdmFontTableNum) == count &&
            (count == 0 || (saved && pairs && std::memcmp(saved, pairs, count * sizeof(FontSubstPair)) == 0))) {
            return TRUE;
        }
    }
    // A null list is stored as an empty table.
    if (pairs == nullptr) count = 0;
    std::uint8_t countBytes[2] = {};
    WriteLe16(countBytes, static_cast<std::uint16_t>(count));
    BOOL result = TRUE;
    // The count and the pairs are written only for a non-empty table; the last-count value is
    // written every time.
    if (count > 0) {
        if (!WriteBinary(printer, FontTableCountName(flags), countBytes, 2)) result = FALSE;
        if (!g_fontTableWriter(printer, pairs, count, flags)) result = FALSE;
    }
    if (!WriteBinary(printer, LastFontTableCountName(flags), countBytes, 2)) result = FALSE;
    // The first-load road finds the table by its count value.
    if (count == 0 && !(flags & kFontsDefaultTable) && !WriteBinary(printer, u"FontTableNum", countBytes, 2))
        result = FALSE;
    FreeIfNotNull(modelCopy);
    return result;
}

BOOL LoadFontSubstTable(HANDLE printer, DriverContext* context)
{
    FreeIfNotNull(GetItemHeapAddress(context, rdmFontTable));
    SetItemHeapAddress(context, rdmFontTable, nullptr);
    SetItemValue(context, rdmFontTableNum, 0);
    std::uint8_t countBytes[2] = {};
    if (!ReadExact(printer, u"FontTableNum", countBytes, 2)) {
        if (!StoreFontSubstTable(printer, context, kFontsFromModel)) return TRUE;
        if (!ReadExact(printer, u"FontTableNum", countBytes, 2)) return TRUE;
    }
    // The count comes from outside: it is capped at what the list can hold.
    const std::uint32_t count = std::min<std::uint32_t>(ReadLe16(countBytes), kMaxFontSubstPairs);
    if (count == 0) return TRUE;
    auto* pairs = static_cast<FontSubstPair*>(AllocZeroed(count * sizeof(FontSubstPair)));
    // Any missing pair fails the whole load, and the partly read list is freed.
    if (pairs == nullptr || ReadFontSubstTable(printer, pairs, count, kFontsIfChanged) != 0) {
        FreeIfNotNull(pairs);
        return FALSE;
    }
    SetItemValue(context, rdmFontTableNum, count);
    SetItemHeapAddress(context, rdmFontTable, pairs);
    return TRUE;
}

BOOL LoadFontLists(HANDLE printer, DriverContext* context)
{
    // Each list loads on its own and their results are ignored, so this always returns TRUE.
    LoadDeviceFonts(printer, context);
    LoadOptionFonts(printer, context);
    LoadFontSubstTable(printer, context);
    return TRUE;
}

BOOL FreeFontListItems(DriverContext* context)
{
    if (context == nullptr || context->store == nullptr) return TRUE;
    // Frees only the heap lists; the count items keep their values.
    for (std::uint16_t id : {rdmDeviceFont, rdmOptionFont, rdmFontTable}) {
        FreeIfNotNull(GetItemHeapAddress(context, id));
        SetItemHeapAddress(context, id, nullptr);
    }
    return TRUE;
}
}  // namespace vexl
