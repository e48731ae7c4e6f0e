/*
 * Answers the paper, tray, media, resolution, copy, print-area, macro-list and margin
 * capabilities. Most handlers look the capability id up in a small constant table. The table names
 * the model item and, for name lists, the slot size and the two lister callbacks. The handler then
 * collects the values or names from the model and passes them to the shared Deliver helpers, which
 * write into the caller's buffer. Lists of unknown length are read in two passes, a count with a
 * null buffer and then a fill. An id missing from a handler's table yields item 0 or an answer of
 * 0.
 */
#include "api/capabilities_paper.h"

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

// ---- allowed values of the PJL table ------------------------------------------------------------------------

struct AllowedRow {
    std::uint32_t id;
    std::uint16_t itemId;
};

// Capabilities whose answer is the allowed-value list of one item, searched by AllowedItemOf.
constexpr AllowedRow kAllowedLists[] = {
    {VEXLDRV_CAPS_PAPER_SOURCES, dmDefaultSource},
    {VEXLDRV_CAPS_MEDIA_TYPES, rdmMediaType},
    {VEXLDRV_CAPS_OUTPUT_TRAYS, rdmOutputTrayID},
    {VEXLDRV_CAPS_OUTPUT_PAPERS, rdmOutPaperSize},
    {VEXLDRV_CAPS_SORT_TYPES, rdmSortType},
    {VEXLDRV_CAPS_STAPLE_TYPES, rdmStapleType},
    {VEXLDRV_CAPS_PUNCH_TYPES, rdmPunchType},
};

std::uint16_t AllowedItemOf(std::uint32_t id)
{
    for (const AllowedRow& row : kAllowedLists) {
        if (row.id == id) return row.itemId;
    }
    // An unlisted id yields item 0, which is handed on to CollectAllowedValues as it is.
    return 0;
}

int AnswerAllowedValues(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    ValueList values;
    // DeliverCollected writes the list only when the collection counted at least one value;
    // otherwise the collector's 0 or -1 becomes the answer.
    return DeliverCollected(out, CollectAllowedValues(instance, AllowedItemOf(id), &values), values);
}

// ---- names of the allowed values ------------------------------------------------------------------------------

std::int32_t ListTrayValues(DriverContext* instance, std::uint16_t* out, std::uint16_t)
{
    // Gives the tray lister the ModelValueLister signature; the item argument is dropped and the
    // tray lister is always asked with 0.
    return ListTrayIds(instance, out, 0);
}

std::int32_t ListTrayNameSlots(DriverContext* instance, WCHAR* out, std::uint32_t slotChars, std::uint16_t)
{
    // Same shape for names: the item is dropped and 0 is passed in its place.
    return ListTrayNames(instance, out, slotChars, 0);
}

std::int32_t ListOptionValueWords(DriverContext* instance, std::uint16_t* out, std::uint16_t itemId)
{
    // The option lister writes signed 16-bit values into the caller's words, so a negative value
    // reads back as 32768 or more; -1 reads as 65535.
    return ListOptionValues(instance, reinterpret_cast<std::int16_t*>(out), itemId);
}

std::int32_t ListOptionNameSlots(DriverContext* instance, WCHAR* out, std::uint32_t slotChars, std::uint16_t itemId)
{
    // The slot width is narrowed to int for the option name lister.
    return ListOptionNames(instance, out, static_cast<int>(slotChars), itemId);
}

// Binds a name-list capability to its item, the byte size of each name slot, and the value and
// name listers that CollectAllowedValueNames calls.
struct AllowedNamesRow {
    std::uint32_t id;
    std::uint16_t itemId;
    std::uint32_t slotBytes;
    ModelValueLister values;
    ModelNameLister names;
};

// Media types appear twice with the same item and listers; the long-names capability gets
// kPathNameSlot-sized slots instead of kNameSlot.
constexpr AllowedNamesRow kAllowedNames[] = {
    {VEXLDRV_CAPS_PAPER_SOURCE_NAMES, dmDefaultSource, kShortNameSlot, ListTrayValues, ListTrayNameSlots},
    {VEXLDRV_CAPS_MEDIA_TYPE_NAMES, rdmMediaType, kNameSlot, ListOptionValueWords, ListOptionNameSlots},
    {VEXLDRV_CAPS_OUTPUT_TRAY_NAMES, rdmOutputTrayID, kNameSlot, ListOptionValueWords, ListOptionNameSlots},
    {VEXLDRV_CAPS_OUTPUT_PAPER_NAMES, rdmOutPaperSize, kNameSlot, ListPaperIds, ListPaperNames},
    {VEXLDRV_CAPS_MEDIA_TYPE_LONG_NAMES, rdmMediaType, kPathNameSlot, ListOptionValueWords, ListOptionNameSlots},
};

int AnswerAllowedNames(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    const auto row = std::find_if(std::begin(kAllowedNames), std::end(kAllowedNames),
                                  [id](const AllowedNamesRow& r) { return r.id == id; });
    // An id with no row answers 0 before anything is collected.
    if (row == std::end(kAllowedNames)) return 0;
    NameList names(row->slotBytes);
    // Unlike AnswerPaperNames, an empty list here answers -1 rather than 0.
    if (CollectAllowedValueNames(instance, row->itemId, row->values, row->names, &names) <= 0) return -1;
    return DeliverNames(out, names);
}

// ---- papers, resolutions and copies ------------------------------------------------------------------------------

std::int32_t ListDocumentPaperIds(DriverContext* instance, std::uint16_t* out, std::uint16_t)
{
    // Binds the paper listers to the document item dmPaperSize, whatever item they are handed.
    return ListPaperIds(instance, out, dmPaperSize);
}

std::int32_t ListDocumentPaperNames(DriverContext* instance, WCHAR* out, std::uint32_t slotChars, std::uint16_t)
{
    return ListPaperNames(instance, out, slotChars, dmPaperSize);
}

int AnswerPaperIds(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    ValueList values;
    return DeliverCollected(out, CollectModelValues(instance, dmPaperSize, ListDocumentPaperIds, &values), values);
}

int AnswerPaperNames(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    NameList names(kNameSlot);
    const int count = CollectModelNames(instance, dmPaperSize, ListDocumentPaperNames, &names);
    // A count of 0 or below is itself the answer, so an empty list gives 0 and a failure gives its
    // negative count.
    return count > 0 ? DeliverNames(out, names) : count;
}

int AnswerPaperSizes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    // First pass: a null buffer asks only for the count.
    const std::int32_t count = ListPaperSizes(instance, nullptr, dmPaperSize);
    if (count <= 0) return count;
    std::vector<POINT> points(static_cast<std::size_t>(count));
    // The second pass must report the same count; a list that changed size in between answers -1
    // instead of delivering a partial list.
    if (ListPaperSizes(instance, points.data(), dmPaperSize) != count) return -1;
    SizeList sizes;
    for (const POINT& point : points) {
        // Each POINT becomes a pair of 32-bit extents in the same x, y order.
        sizes.push_back(PaperExtent{static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y)});
    }
    return DeliverSizes(out, sizes);
}

int AnswerPaperExtentPacked(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    POINTS extent{};
    // Only CUSTOM_SIZE_MAX takes the maximum; every other id routed here takes the minimum.
    if (id == VEXLDRV_CAPS_CUSTOM_SIZE_MAX) {
        GetMaxExtentPacked(instance, &extent);
    } else {
        GetMinExtentPacked(instance, &extent);
    }
    // Each coordinate is cut to 16 bits and packed with y high. For x 10 and y 20 the answer is 20
    // * 65536 + 10 = 1310730, and a buffer receives 10 then 20 as little-endian words. A negative
    // coordinate wraps, so -1 becomes 0xFFFF.
    return DeliverPackedPair(out, static_cast<std::uint16_t>(extent.x), static_cast<std::uint16_t>(extent.y));
}

int AnswerPaperExtentPair(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    // Zeroed first, so anything the getter leaves unwritten goes out as 0.
    std::int32_t extent[2] = {};
    const int answer = id == VEXLDRV_CAPS_CUSTOM_SIZE_MAX_PAIR ? GetMaxExtentPair(instance, extent)
                                                               : GetMinExtentPair(instance, extent);
    // With a buffer, eight bytes are written as two little-endian 32-bit words, x first, whatever
    // the getter answered.
    if (out.data != nullptr) {
        auto* bytes = static_cast<std::uint8_t*>(out.data);
        WriteLe32(bytes, static_cast<std::uint32_t>(extent[0]));
        WriteLe32(bytes + 4, static_cast<std::uint32_t>(extent[1]));
    }
    // The getter's own answer is returned, not the packed value that AnswerPaperExtentPacked
    // gives.
    return answer;
}

int AnswerMaxCopies(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    // The buffer is not touched; the maximum copy count is the whole answer.
    return GetMaxCopies(instance);
}

int AnswerResolutionCodes(DriverContext* instance, std::uint32_t, const CapabilityBuffer& out)
{
    // Two passes, as for paper sizes: a count first, then a fill that must report the same count
    // or the answer is -1.
    const std::int32_t count = ListResolutionCodes(instance, nullptr);
    if (count <= 0) return count;
    std::vector<std::int32_t> codes(static_cast<std::size_t>(count));
    if (ListResolutionCodes(instance, codes.data()) != count) return -1;
    // The codes are copied into a ValueList so they go out through the same DeliverValues path as
    // the other lists.
    const ValueList values(codes.begin(), codes.end());
    return DeliverValues(out, values);
}

// ---- lists of the model's PickOne values -----------------------------------------------------------------------

struct ItemListRow {
    std::uint32_t id;
    std::uint16_t itemId;
};

// ListItemOptionValues of the item, as it comes.
constexpr ItemListRow kItemLists[] = {
    {VEXLDRV_CAPS_PRINT_AREAS, rdmExtPrintArea},
};

// ListPickOneValues of the item, as it comes.
constexpr ItemListRow kPickOneLists[] = {
    {VEXLDRV_CAPS_PRINT_MACROS, rdmPrintMacro},
    {VEXLDRV_CAPS_BALANCE_MACROS, rdmBalanceMacro},
};

// Linear search of one of the two item tables; an id the table lacks gives 0, which is passed on
// to the collector as it is.
std::uint16_t ListedItemOf(std::span<const ItemListRow> rows, std::uint32_t id)
{
    for (const ItemListRow& row : rows) {
        if (row.id == id) return row.itemId;
    }
    return 0;
}

int AnswerItemList(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    ValueList values;
    // Print areas come from the item's option-value list; the macro lists below come from its
    // PickOne values.
    return DeliverCollected(out, CollectItemValues(instance, ListedItemOf(kItemLists, id), &values), values);
}

int AnswerPickOneList(DriverContext* instance, std::uint32_t id, const CapabilityBuffer& out)
{
    ValueList values;
    return DeliverCollected(out, CollectPickOneValues(instance, ListedItemOf(kPickOneLists, id), &values), values);
}


// ---- margins ----------------------------------------------------------------------------------------------

using MarginRangeGetter = int (*)(DriverContext*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*);

// Which of the getter's four outputs answers: first item's minimum and
// maximum, second item's minimum and maximum.
enum MarginOutput { kFirstMin, kFirstMax, kSecondMin, kSecondMax };

// One margin capability: which range getter to call, and which of its four outputs is the answer.
struct MarginRow {
    std::uint32_t id;
    MarginRangeGetter getter;
    MarginOutput output;
};

// Each getter reports two ranges. Odd, shift X and creep inside are its first range; even, shift Y
// and creep outside are its second.
constexpr MarginRow kMargins[] = {
    {VEXLDRV_CAPS_MARGIN_ODD_MAX, GetMarginRange, kFirstMax},
    {VEXLDRV_CAPS_MARGIN_ODD_MIN, GetMarginRange, kFirstMin},
    {VEXLDRV_CAPS_MARGIN_EVEN_MAX, GetMarginRange, kSecondMax},
    {VEXLDRV_CAPS_MARGIN_EVEN_MIN, GetMarginRange, kSecondMin},
    {VEXLDRV_CAPS_SHIFT_MARGIN_X_MAX, GetShiftMarginRange, kFirstMax},
    {VEXLDRV_CAPS_SHIFT_MARGIN_X_MIN, GetShiftMarginRange, kFirstMin},
    {VEXLDRV_CAPS_SHIFT_MARGIN_Y_MAX, GetShiftMarginRange, kSecondMax},
    {VEXLDRV_CAPS_SHIFT_MARGIN_Y_MIN, GetShiftMarginRange, kSecondMin},
    {VEXLDRV_CAPS_CREEP_MARGIN_INSIDE_MAX, GetCreepMarginRange, kFirstMax},
    {VEXLDRV_CAPS_CREEP_MARGIN_INSIDE_MIN, GetCreepMarginRange, kFirstMin},
    {VEXLDRV_CAPS_CREEP_MARGIN_OUTSIDE_MAX, GetCreepMarginRange, kSecondMax},
    {VEXLDRV_CAPS_CREEP_MARGIN_OUTSIDE_MIN, GetCreepMarginRange, kSecondMin},
};

int AnswerMargin(DriverContext* instance, std::uint32_t id, const CapabilityBuffer&)
{
    for (const MarginRow& row : kMargins) {
        if (row.id != id) continue;
        // Only the wanted output gets a pointer; the other three stay null, so the getter is asked
        // for one value.
        std::array<std::int32_t, 4> outputs{};
        std::array<std::int32_t*, 4> asked{};
        asked[row.output] = &outputs[row.output];
        // A getter answer of 0 gives -1.
        if (!row.getter(instance, asked[0], asked[1], asked[2], asked[3])) return -1;
        // Dots at 1,200 dpi become tenths of a millimetre with the sign kept: 1200 dots, one inch,
        // answers 254.
        return DotsAsTenthMm(outputs[row.output]);
    }
    // An id with no row answers 0.
    return 0;
}

int AnswerShiftMarginOffered(DriverContext* instance, std::uint32_t, const CapabilityBuffer&)
{
    std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    // The four limits are read and discarded; the answer is only whether the getter succeeded, as
    // 1 or 0.
    return AsAnswer(GetShiftMarginRange(instance, &xMin, &xMax, &yMin, &yMax) != 0);
}

}  // namespace vexl::api::caps
