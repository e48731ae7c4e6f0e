/*
 * Answers page geometry, paper sizes and font lists from a context's compiled model. Paper queries
 * start at the PickPage UI entry in dmPaperSize's slot and walk its option chain to an option id.
 * From there they either read that option's width and length or search its page value records by
 * resolution, orientation and condition. Custom and free-size papers come instead from the work
 * area's paper table or the free-size items, after the free-size services have loaded them.
 * GetOutputPaperSize reuses the source path by briefly writing the output paper into dmPaperSize.
 * Font lists are copied into zero-filled arrays that are returned to the caller.
 */
#include "common/model/paper_geometry.h"

#include "common/core/devmode_public.h"
#include "common/core/devmode_services.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/paper_sync.h"
#include "common/core/store.h"
#include "common/core/textconv.h"
#include "common/core/unit_conversions.h"
#include "common/model/compiled_model.h"
#include "common/model/ui_lookup.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace vexl {

using namespace model;

namespace {

// Compared both with the dmOrientation item and with the public DEVMODE's dmOrientation, where 2
// is the landscape value.
constexpr std::uint32_t kLandscape = 2;
// The limit passed to AnsiToWide, the length of a record's name field.
constexpr std::int32_t kFontNameChars = 32;

// The paper entry of the context's model: the PickPage entry in the slot of
// dmPaperSize.
struct PaperEntry {
    const CompiledModel* model = nullptr;
    UiEntryRecord record{};
};

// An entry offset of 0 means the model has no entry in the slot. The record is read before its
// kind is checked, so out may be filled even when the answer is false.
bool FindPaperEntry(DriverContext* context, PaperEntry* out)
{
    if (context == nullptr || context->compiledModel == nullptr) return false;
    const BlockOffset entry = FindUiEntry(dmPaperSize, context);
    if (entry == 0) return false;
    out->model = context->compiledModel;
    out->record = ReadUiEntry(out->model, entry);
    return UiKind(out->record.type) == kUiPickPage;
}

// The option of the paper entry with the id.
bool FindPaperOption(const PaperEntry& paper, std::uint16_t optionId, UiOptionRecord* out)
{
    // Options form a chain of next offsets ending at 0. Each one is read with the entry's type,
    // because ReadUiOption is given that type.
    for (BlockOffset at = paper.record.options; at != 0;) {
        *out = ReadUiOption(paper.model, at, paper.record.type);
        if (out->optionId == optionId) return true;
        at = out->next;
    }
    return false;
}

// The setting behind the paper entry.
SettingItemDescriptor* PaperItemOf(DriverContext* context, const PaperEntry& paper)
{
    // The lookup uses the UI entry's symbol key; the answer may be null, and callers pass it on as
    // it is.
    return FindItemByKey(context, paper.record.symbolKey);
}

// A record's condition: none, or the setting of the symbol holds the value.
bool ConditionHolds(DriverContext* context, const PageValueBlockRecord& record)
{
    // A key of 0 means the record has no condition. An item that cannot be found makes the
    // condition fail, and only the low 16 bits of the item's option are compared.
    if (record.conditionKey == 0) return true;
    const SettingItemDescriptor* item = FindItemByKey(context, record.conditionKey);
    if (item == nullptr) return false;
    return static_cast<std::uint16_t>(ReadItemOption(context, item)) == record.conditionValue;
}

// The first record of the list that has the resolution, the orientation
// when one is asked, and a condition that holds.
bool FindPageValue(DriverContext* context, const CompiledModel* model, BlockOffset list, std::uint16_t resolution,
                   const std::uint16_t* orientation, PageValueBlockRecord* out)
{
    // The first match in chain order wins, so the order of the records in the description settles
    // ties.
    for (BlockOffset at = list; at != 0;) {
        *out = ReadPageValue(model, at);
        if (out->resolutionKey == resolution && (orientation == nullptr || out->orientationKey == *orientation) &&
            ConditionHolds(context, *out)) {
            return true;
        }
        at = out->next;
    }
    return false;
}

void SetSize(PaperExtent* out, std::int32_t width, std::int32_t length, bool turned)
{
    // A turned size swaps its axes: 2100 by 2970 becomes 2970 by 2100.
    if (turned) std::swap(width, length);
    *out = PaperExtent{width, length};
}

bool IsLandscapeSetting(DriverContext* context)
{
    return GetItemValue(context, dmOrientation) == kLandscape;
}

const DEVMODEW* PublicDevmodeOf(DriverContext* context)
{
    // The context's store bytes are read as a public DEVMODEW.
    return reinterpret_cast<const DEVMODEW*>(GetStoreBytes(context));
}

// The work area's paper row of a custom or free-size paper.
const PaperSizeRow* PaperRowOf(DriverContext* context, int row)
{
    // Null when there is no work area or the row falls outside 0 to kPaperTableRows - 1.
    if (context->workArea == nullptr || row < 0 || row >= kPaperTableRows) return nullptr;
    return &context->workArea->paperTable[row];
}

std::int32_t DotsToTenthMm(std::uint32_t dots)
{
    // Converts with DotsToUnits into tenths of a millimetre, the unit of every PaperExtent this
    // file fills.
    return static_cast<std::int32_t>(DotsToUnits(kUnitTenthMm, dots, 1200));
}

// The row's size, refreshed first from the free-size items where the row
// keeps a free size.
void TakeRefreshedRow(DriverContext* context, int row, PaperExtent* out, bool turned)
{
    // The slots are loaded and the row is cached before it is read. When the row is out of range,
    // out is left as the caller set it, which is zero in GetCustomPaperSize.
    services::LoadAllFreeSizeSlotsOnce(context);
    services::CachePrintFreeSize(context, row);
    const PaperSizeRow* cached = PaperRowOf(context, row);
    if (cached == nullptr) return;
    SetSize(out, DotsToTenthMm(cached->width), DotsToTenthMm(cached->length), turned);
}

// The row's custom size brought into wdmFreeSizeWidth and wdmFreeSizeLength,
// and those taken.
void TakeLoadedSlot(DriverContext* context, int row, PaperExtent* out, bool turned)
{
    services::LoadAllFreeSizeSlotsOnce(context);
    services::CachePrintFreeSize(context, row);
    // Unlike TakeRefreshedRow, the row is selected into wdmFreeSizeWidth and wdmFreeSizeLength,
    // and the size is read from those items rather than from the table.
    services::SelectFreeSizeSlot(context, row);
    SetSize(out, DotsToTenthMm(GetItemOption(context, wdmFreeSizeWidth)),
            DotsToTenthMm(GetItemOption(context, wdmFreeSizeLength)), turned);
}

bool IsWithin(std::int32_t value, std::int32_t low, std::int32_t tolerance)
{
    // Tolerance applies upwards only: with low 2100 and tolerance 0, only 2100 matches, and 2099
    // never matches at any tolerance.
    return value >= low && value <= low + tolerance;
}

bool IsSearchablePaper(std::uint32_t paper)
{
    // Excludes the user-defined paper and the whole free-size slot range, so a size search only
    // answers fixed papers.
    return paper != kUserDefinedPaper && !(paper >= kFirstFreeSizeSlotPaper && paper <= kLastFreeSizeSlotPaper);
}

// A font name of the model as the 32 UTF-16 characters of a record.
void CopyFontName(const CompiledModel* model, BlockOffset text, WCHAR* out)
{
    // The block text is copied into a std::string to get a terminated C string for AnsiToWide.
    const std::string name(ReadBlockText(model, text));
    AnsiToWide(out, name.c_str(), kFontNameChars);
}

// A zero-filled array of count records, or null.
template <typename Record> Record* AllocRecords(std::int32_t count)
{
    // A count of zero or below, or a total over 32 bits, gives null, because AllocZeroed takes a
    // 32-bit size. An empty font list therefore comes back as null with a count of 0.
    if (count <= 0 || static_cast<std::uint64_t>(count) * sizeof(Record) > 0xFFFFFFFFu) return nullptr;
    return static_cast<Record*>(AllocZeroed(static_cast<std::uint32_t>(count * sizeof(Record))));
}

using FontEntryReader = BlockOffset (*)(const CompiledModel*, std::int32_t);

DeviceFontRecord* CopyFontList(DriverContext* context, std::int32_t listCount, FontEntryReader entryAt,
                               std::int32_t* count)
{
    // count is cleared first and set only after every record is filled, so a null return leaves it
    // at 0.
    if (count) *count = 0;
    DeviceFontRecord* records = AllocRecords<DeviceFontRecord>(listCount);
    if (records == nullptr) return nullptr;
    const CompiledModel* model = context->compiledModel;
    for (std::int32_t i = 0; i < listCount; ++i) {
        // entryAt is GetDeviceFontEntry or GetFontCartridgeEntry and gives the offset of the i-th
        // font entry.
        const FontIdRecord entry = ReadFontIdEntry(model, entryAt(model, i));
        records[i].id = static_cast<std::uint32_t>(entry.fontId);
        CopyFontName(model, entry.name, records[i].name);
    }
    if (count) *count = listCount;
    return records;
}

}  // namespace

// ---- geometry of a paper option ------------------------------------------------------------------

BOOL MatchPageValue(DriverContext* context, PageRect* printable, PaperExtent* paper, std::uint16_t paperOption)
{
    // Both outputs are cleared first, so every failure path leaves them zeroed.
    if (printable) *printable = PageRect{};
    if (paper) *paper = PaperExtent{};
    PaperEntry entry;
    UiOptionRecord option{};
    if (!FindPaperEntry(context, &entry) || !FindPaperOption(entry, paperOption, &option)) return 0;

    // Both item options are truncated to 16 bits, to match the record's resolution and orientation
    // keys.
    const auto resolution = static_cast<std::uint16_t>(GetItemOption(context, rdmDstResolutionW));
    const auto orientation = static_cast<std::uint16_t>(GetItemOption(context, dmOrientation));
    PageValueBlockRecord record{};
    if (FindPageValue(context, entry.model, option.pageValues, resolution, &orientation, &record)) {
        if (printable) {
            *printable =
                PageRect{record.xOrigin, record.yOrigin, record.xOrigin + record.width, record.yOrigin + record.length};
        }
        if (paper) *paper = PaperExtent{record.paperWidth, record.paperLength};
        return 1;
    }
    // The paper described for the other orientation only: its geometry turned.
    if (FindPageValue(context, entry.model, option.pageValues, resolution, nullptr, &record)) {
        if (printable) {
            *printable =
                PageRect{record.yOrigin, record.xOrigin, record.yOrigin + record.length, record.xOrigin + record.width};
        }
        if (paper) *paper = PaperExtent{record.paperLength, record.paperWidth};
        return 1;
    }
    return 0;
}

namespace {

// The printable areas of the "Printable area" list: the description's own,
// or wider, the margins taken to a half ("Extended") or to a quarter
// ("Maximum") of the description's on every edge.
constexpr std::uint32_t kPrintAreaExtended = 1;
constexpr std::uint32_t kPrintAreaMaximum = 2;

// Each margin is clamped to at least 0 and then divided. Example: on paper 2100 wide with
// printable left 50 and right 2050, both margins are 50; Extended gives left 25 and right 2075,
// and Maximum gives 12 and 2088.
void WidenPrintableArea(std::uint32_t area, const PaperExtent& paper, PageRect* printable)
{
    const LONG divisor = area == kPrintAreaExtended ? 2 : area == kPrintAreaMaximum ? 4 : 1;
    // Any other area value, or a paper of no size, leaves the description's own area unchanged.
    if (divisor == 1 || paper.width <= 0 || paper.length <= 0) return;
    const LONG left = std::max<LONG>(printable->left, 0);
    const LONG top = std::max<LONG>(printable->top, 0);
    const LONG right = std::max<LONG>(paper.width - printable->right, 0);
    const LONG bottom = std::max<LONG>(paper.length - printable->bottom, 0);
    *printable = PageRect{left / divisor, top / divisor, paper.width - right / divisor, paper.length - bottom / divisor};
}

}  // namespace

BOOL GetPageGeometry(DriverContext* context, PageRect* printable, PaperExtent* paper, std::uint16_t paperOption)
{
    // The paper size is always fetched, even when the caller wants none, because widening needs
    // it.
    PaperExtent size{};
    if (!MatchPageValue(context, printable, &size, paperOption)) {
        if (paper) *paper = size;
        return 0;
    }
    // printable comes from MatchPageValue in the paper's coordinates, with any swap already done,
    // and is then widened by the rdmExtPrintArea choice.
    if (printable) WidenPrintableArea(GetItemValue(context, rdmExtPrintArea), size, printable);
    if (paper) *paper = size;
    return 1;
}

// ---- paper sizes ----------------------------------------------------------------------------------

BOOL GetPaperOptionSize(DriverContext* context, PaperExtent* out, std::uint16_t itemId)
{
    if (out) *out = PaperExtent{};
    PaperEntry entry;
    if (!FindPaperEntry(context, &entry)) return 0;
    // An itemId of 0 reads the option of the paper entry's own setting; otherwise the option of
    // the given item is used. Values over 16 bits cannot be option ids and give 0.
    const std::uint32_t option =
        itemId != 0 ? GetItemOption(context, itemId) : ReadItemOption(context, PaperItemOf(context, entry));
    if (option > 0xFFFF) return 0;
    return GetPaperSizeOfOption(context, out, static_cast<std::uint16_t>(option));
}

BOOL GetPaperSizeOfOption(DriverContext* context, PaperExtent* out, std::uint16_t paperOption)
{
    if (out) *out = PaperExtent{};
    PaperEntry entry;
    UiOptionRecord option{};
    if (!FindPaperEntry(context, &entry) || !FindPaperOption(entry, paperOption, &option)) return 0;
    // Width and length are swapped when dmOrientation is landscape.
    if (out) SetSize(out, option.width, option.length, IsLandscapeSetting(context));
    return 1;
}

BOOL GetSelectedPaperSize(DriverContext* context, PaperExtent* out)
{
    if (out) *out = PaperExtent{};
    PaperEntry entry;
    if (!FindPaperEntry(context, &entry)) return 0;
    // Uses the stored value, not the option, to spot free-size papers; any other paper is answered
    // from the paper item's option.
    const std::uint32_t paper = ReadItemValue(context, PaperItemOf(context, entry));
    if (IsFreeSizePaper(paper)) return GetSourceCustomPaperSize(context, out, static_cast<std::uint16_t>(paper));
    return GetPaperOptionSize(context, out, 0);
}

BOOL GetOutputPaperSize(DriverContext* context, PaperExtent* out)
{
    if (out) *out = PaperExtent{};
    if (context == nullptr) return 0;
    const std::uint32_t output = GetItemValue(context, rdmOutPaperSize);
    // An output that is the same as the source answers the selected paper. A free-size output goes
    // to the output custom path, which is never turned.
    if (IsOutputSameAsSource(output)) return GetSelectedPaperSize(context, out);
    if (IsFreeSizePaper(output)) return GetOutputCustomPaperSize(context, out, static_cast<std::uint16_t>(output));
    // The output paper's size as if it were the source paper.
    const std::uint32_t source = GetItemValue(context, dmPaperSize);
    // The source value is written back whether an answer was found or not, so dmPaperSize is only
    // changed during the call.
    SetItemValue(context, dmPaperSize, output);
    const BOOL answered = GetSelectedPaperSize(context, out);
    SetItemValue(context, dmPaperSize, source);
    return answered;
}

BOOL GetCustomPaperSize(DriverContext* context, PaperExtent* out, std::uint16_t paper, BOOL sourceSide)
{
    // Always answers 1. The size stays zero when the context is null or the row cannot be read.
    PaperExtent size{};
    if (context != nullptr) {
        const int row = GetFreeSizeSlotRow(paper);
        // On the output side, the printer's free-size paper reads its refreshed table row, and any
        // other paper loads its slot into the free-size items.
        if (!sourceSide) {
            // The output side is never turned.
            if (paper == kPrinterFreeSizePaper) {
                TakeRefreshedRow(context, row, &size, false);
            } else {
                TakeLoadedSlot(context, row, &size, false);
            }
        } else {
            const DEVMODEW* devmode = PublicDevmodeOf(context);
            const bool landscape = GetDevmodeShort(devmode, offsetof(DEVMODEW, dmOrientation)) == kLandscape;
            // On the source side, a DEVMODE that names a paper other than the user-defined one
            // loads the slot. Otherwise, rdmFuncSelectFreeShortOver at 1 reads the refreshed row,
            // and failing that the DEVMODE's own width and length are taken. Only the first two
            // follow the landscape turn.
            if ((GetDevmodeFields(devmode) & DM_PAPERSIZE) &&
                GetDevmodeShort(devmode, offsetof(DEVMODEW, dmPaperSize)) != kUserDefinedPaper) {
                TakeLoadedSlot(context, row, &size, landscape);
            } else if (GetItemValue(context, rdmFuncSelectFreeShortOver) == 1) {
                TakeRefreshedRow(context, row, &size, landscape);
            } else {
                // The caller's own size, already in 0.1 mm.
                const std::uint32_t width = GetDevmodeShort(devmode, offsetof(DEVMODEW, dmPaperWidth));
                const std::uint32_t length = GetDevmodeShort(devmode, offsetof(DEVMODEW, dmPaperLength));
                size = PaperExtent{static_cast<std::int32_t>(width), static_cast<std::int32_t>(length)};
            }
        }
    }
    if (out) *out = size;
    return 1;
}

BOOL GetSourceCustomPaperSize(DriverContext* context, PaperExtent* out, std::uint16_t paper)
{
    return GetCustomPaperSize(context, out, paper, 1);
}

BOOL GetOutputCustomPaperSize(DriverContext* context, PaperExtent* out, std::uint16_t paper)
{
    return GetCustomPaperSize(context, out, paper, 0);
}

// Accepts a size either way round, within the one-sided tolerance, and maps the option id to its
// stored value. Unsearchable papers and papers that rdmOutPaperSize's check rejects are skipped.
// The first survivor in chain order is answered, and 0 means none.
std::uint16_t FindPaperBySize(DriverContext* context, std::int16_t width, std::int16_t length, std::uint16_t tolerant)
{
    PaperEntry entry;
    if (!FindPaperEntry(context, &entry)) return 0;
    const SettingItemDescriptor* paperItem = PaperItemOf(context, entry);
    const std::int32_t tolerance = tolerant ? kPaperSizeTolerance : 0;
    for (BlockOffset at = entry.record.options; at != 0;) {
        const UiOptionRecord option = ReadUiOption(entry.model, at, entry.record.type);
        // The next offset is taken before any continue, so skipped options still advance the walk.
        at = option.next;
        const bool upright = IsWithin(width, option.width, tolerance) && IsWithin(length, option.length, tolerance);
        const bool turned = IsWithin(length, option.width, tolerance) && IsWithin(width, option.length, tolerance);
        if (!upright && !turned) continue;
        const std::uint32_t paper = StoredValueFromOption(context, paperItem, option.optionId);
        if (!IsSearchablePaper(paper)) continue;
        const int check = CheckItemValue(rdmOutPaperSize, paper, context);
        if (check == kCheckNotOption || check == kCheckNoUiSymbol || check == kCheckNoUiEntry) continue;
        return static_cast<std::uint16_t>(paper);
    }
    return 0;
}

// ---- font lists -------------------------------------------------------------------------------------

DeviceFontRecord* CopyDeviceFontList(DriverContext* context, std::int32_t* count)
{
    // A null context or model gives null with count 0, the same as an empty list.
    if (context == nullptr || context->compiledModel == nullptr) {
        if (count) *count = 0;
        return nullptr;
    }
    return CopyFontList(context, GetDeviceFontCount(context->compiledModel), GetDeviceFontEntry, count);
}

DeviceFontRecord* CopyCartridgeFontList(DriverContext* context, std::int32_t* count)
{
    if (context == nullptr || context->compiledModel == nullptr) {
        if (count) *count = 0;
        return nullptr;
    }
    return CopyFontList(context, GetFontCartridgeCount(context->compiledModel), GetFontCartridgeEntry, count);
}

FontSubstPair* CopyFontSubstTable(DriverContext* context, std::int32_t* count)
{
    if (count) *count = 0;
    if (context == nullptr || context->compiledModel == nullptr) return nullptr;
    const CompiledModel* model = context->compiledModel;

    // The first FontTbl entry of the UI list, and its first option with substitutions.
    UiEntryRecord entry{};
    // Only the first FontTbl entry is used, and of its options only the first with a nonzero count
    // supplies the pairs.
    BlockOffset at = GetFirstUiEntry(model);
    for (; at != 0; at = entry.next) {
        entry = ReadUiEntry(model, at);
        if (entry.type == kUiFontTbl) break;
    }
    if (at == 0) return nullptr;
    UiOptionRecord option{};
    for (at = entry.options; at != 0; at = option.next) {
        option = ReadUiOption(model, at, entry.type);
        if (option.count != 0) break;
    }
    // No such entry or option gives null with count 0.
    if (at == 0) return nullptr;

    FontSubstPair* pairs = AllocRecords<FontSubstPair>(option.count);
    if (pairs == nullptr) return nullptr;
    // faces and devices are parallel offset arrays, so index i of each makes one pair.
    for (std::int32_t i = 0; i < option.count; ++i) {
        CopyFontName(model, ReadOffsetArray(model, option.faces, i), pairs[i].trueTypeFace);
        CopyFontName(model, ReadOffsetArray(model, option.devices, i), pairs[i].deviceFont);
    }
    if (count) *count = option.count;
    return pairs;
}

}  // namespace vexl
