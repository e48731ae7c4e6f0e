// The chapter module: the list, its INI form, the merge of new pages, the
// tray classes and the module's hooks.
#include "common/storage/module_chapters.h"

#include "common/core/appservices.h"
#include "common/core/devmode_services.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/model/constraints.h"
#include "common/model/ui_lookup.h"
#include "common/storage/bidi_answer.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vexl {
namespace {

// Size of the key buffers that FormatChapterKey fills. The longest stem, "wdmChapterPageRange",
// plus a ten-digit index still fits with room to spare.
constexpr int kKeyChars = 64;
// The item area that the chapter item passes load and store. LoadDone and StoreDone events only
// touch the list for this area in by-name mode.
constexpr std::int32_t kChapterArea = 3;
constexpr std::int16_t kChapterPageId = kPageDialogChapter;
// The control that DeleteChapter requires on the chapter page before it removes anything.
constexpr std::int16_t kChapterListControl = 2800;
// The tray classes that wdmChapterUseTray1-8 can name.
constexpr int kUseTrayItemCount = 8;
// Indexed by the position of a tray class in first-seen order. WriteTrayClassItems fills entry i
// with the i-th class's first tray, or with 0 past the count.
constexpr std::uint16_t kUseTrayItems[kUseTrayItemCount] = {
    wdmChapterUseTray1, wdmChapterUseTray2, wdmChapterUseTray3, wdmChapterUseTray4,
    wdmChapterUseTray5, wdmChapterUseTray6, wdmChapterUseTray7, wdmChapterUseTray8,
};
// The state bits of a preset item: while wdmChapterNum is one, a preset
// transfer carries the chapter list along.
constexpr std::uint16_t kChapterFileStateBits = 0x0C;
// The tray code whose tray the chapter default trays fall back to.
constexpr std::uint32_t kChapterFallbackTrayCode = 3;

// The class of a tray indexes the runs of per-tray items (Tray1Field,
// Tray1Paper ... are class 0): trays 1 to 4 are classes 0 to 3, as the tray
// labels, the printer's tray report and DeviceCapabilitiesW count them.
struct TrayClassRow {
    // Several option ids share a class (25, 27, 3, 4, 14, 15, 0 to 3 appear more than once).
    // MapTrayClass answers the class of the first row whose option id matches.
    std::uint32_t trayClass;
    std::uint16_t optionId;
};
// Ends with an option id of 0, where MapTrayClass stops its walk. An option id that is not listed
// maps to class 0.
constexpr TrayClassRow kTrayClasses[] = {
    {0, 2},      {1, 3},      {2, 5},      {3, 6},      {25, 7},     {25, 169},    {27, 4},
    {27, 618},   {28, 8},     {25, 800},   {25, 801},   {29, 823},   {4, 439},     {5, 839},
    {6, 837},    {3, 865},    {4, 866},    {16, 13260}, {17, 13261}, {18, 13262},  {19, 13263},
    {14, 13738}, {15, 13663}, {14, 13254}, {15, 13255}, {13, 13364}, {286, 13551}, {299, 13552},
    {0, 13624},  {1, 13625},  {2, 13626},  {3, 13627},  {0, 0},
};

// Every public entry point that touches the list or the items first requires a context, a work
// area and a store.
bool HasWork(DriverContext* context)
{
    return context && context->workArea && context->store;
}

// std::to_string gives ASCII digits only, so widening each char to char16_t yields the same digits
// as UTF-16.
std::u16string Decimal(std::int64_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// A missing section name becomes an empty section. The copy is sanitized in place, so the caller's
// name is left as it is.
std::u16string PrinterSection(DriverContext* context)
{
    const WCHAR* name = GetPrinterSectionName(context);
    std::u16string section = name ? name : u"";
    SanitizeIniSection(section.data());
    return section;
}

// A null path selects the printer's settings INI. A given path is used unchanged, as for a
// settings file being transferred.
const WCHAR* IniFile(DriverContext* context, const WCHAR* iniPath)
{
    return iniPath ? iniPath : GetSettingsIniPath(context);
}

// The leading decimal number of a text (an optional '-' first); 0 for none.
std::int32_t ParseLeadingNumber(const WCHAR* text)
{
    // Digits accumulate in 64 bits and saturate at 0x7FFFFFFF, so a long run of digits never
    // overflows. For example, "99999999999" yields 2147483647, and "-99999999999" yields its
    // negation.
    std::int64_t value = 0;
    bool negative = false;
    if (*text == u'-') {
        negative = true;
        ++text;
    }
    for (; *text >= u'0' && *text <= u'9'; ++text)
        value = std::min<std::int64_t>(value * 10 + (*text - u'0'), 0x7FFFFFFF);
    return static_cast<std::int32_t>(negative ? -value : value);
}

// The last page of a range text: the number after its '-', or the whole
// text when it has none.
std::int32_t RangeLastPage(const WCHAR* range)
{
    // Only the first '-' counts, so "3-7-9" answers 7. A range text with a dash but no digits
    // after it answers 0.
    for (const WCHAR* at = range; *at; ++at)
        if (*at == u'-') return ParseLeadingNumber(at + 1);
    return ParseLeadingNumber(range);
}

std::int32_t Limit(DriverContext* context, std::uint16_t id)
{
    // The unsigned item value is reinterpreted as signed, so limits compare with int counts
    // directly.
    return static_cast<std::int32_t>(GetItemValue(context, id));
}

// Records in use from the start of a list, up to the first empty one.
int UsedRecords(const ChapterRecord* list, int limit)
{
    // Stops at the first record whose page is 0, so records after a gap are never counted. For
    // example, pages {4, 0, 9} with a limit of 3 give 1.
    int count = 0;
    while (count < limit && list[count].page != 0) ++count;
    return count;
}

void SetChapterNum(DriverContext* context, int count)
{
    // wdmChapterNum is the only count of records in use. Every walk bounds itself by it and by
    // GetChapterLimit.
    SetItemValue(context, wdmChapterNum, static_cast<std::uint32_t>(count));
}

// The first and last page that a chapter record covers.
void RecordSpan(const ChapterRecord& record, std::int32_t* first, std::int32_t* last)
{
    *first = record.page;
    *last = record.kind == kChapterKindRange ? RangeLastPage(record.pageRange) : record.page;
}

// Whether a new entry (first .. last, a range when isRange) may not stand
// beside an existing record.
bool Overlaps(const ChapterRecord& record, std::int32_t first, std::int32_t last, bool isRange)
{
    // An empty record never meets anything, so the trailing empty records of a list never cause a
    // refusal.
    if (record.page == 0) return false;
    // A range record meets the new entry when either end of the entry lies inside it, or when the
    // entry encloses it. For example, a record "5-9" refuses page 7, range 3-6, and range 2-12,
    // but not range 10-12.
    if (record.kind == kChapterKindRange) {
        std::int32_t recordFirst = 0, recordLast = 0;
        RecordSpan(record, &recordFirst, &recordLast);
        const auto inside = [&](std::int32_t page) { return page >= recordFirst && page <= recordLast; };
        return inside(first) || inside(last) || (first < recordFirst && last > recordLast);
    }
    // A single-page record only meets a new range that covers its page. Two single pages never
    // overlap here; the same page is handled by replacement in MergeInto.
    return isRange && record.page >= first && record.page <= last;
}

// The tray classes of the kind-0 chapters of a list, counted into locals.
struct TrayClassCount {
    // Counts the distinct tray classes of kind-0 chapters in list order. Only the first eight get
    // a tray recorded, matching the eight UseTray items.
    int count = 0;
    std::int16_t firstTrays[kUseTrayItemCount] = {};
};

// The tray rule a list breaks: more tray classes than allowed, or a print
// flag 2 on a tray that another chapter prints with flag 1.
ChapterMergeResult CheckTrayRules(DriverContext* context, const ChapterRecord* list, int used, TrayClassCount* classes)
{
    // The walk stops as soon as the count passes wdmChapterTrayMax, so a refusal leaves the count
    // one above the maximum.
    const std::int32_t trayMax = Limit(context, wdmChapterTrayMax);
    std::uint32_t seen = 0;
    for (int i = 0; i < used; ++i) {
        if (list[i].kind != kChapterKindTray) continue;
        // Each class is folded onto one of 32 bits of the seen mask, and a bit already set means
        // the class was counted before.
        const std::uint32_t bit = 1u << (GetChapterTrayClass(context, list[i].tray) % 32);
        if (seen & bit) continue;
        seen |= bit;
        if (++classes->count > trayMax) return kChapterTooManyTrays;
        if (classes->count <= kUseTrayItemCount) classes->firstTrays[classes->count - 1] = list[i].tray;
    }
    // Any chapter with print flag 2 is refused when another chapter on the same tray value has
    // flag 1, whatever the kinds of the two chapters.
    for (int i = 0; i < used; ++i) {
        if (list[i].print != 2) continue;
        for (int j = 0; j < used; ++j)
            if (list[j].print == 1 && list[j].tray == list[i].tray) return kChapterPrintSideClash;
    }
    return kChapterMerged;
}

void WriteTrayClassItems(DriverContext* context, const TrayClassCount& classes)
{
    // Trays are cast through uint16 so that a negative tray is stored as its 16-bit pattern, not
    // sign-extended. For example, -1 is stored as 0xFFFF.
    SetItemValue(context, wdmChapterTrayNum, static_cast<std::uint32_t>(classes.count));
    for (int i = 0; i < kUseTrayItemCount; ++i) {
        const std::int16_t tray = i < classes.count ? classes.firstTrays[i] : 0;
        SetItemValue(context, kUseTrayItems[i], static_cast<std::uint32_t>(static_cast<std::uint16_t>(tray)));
    }
}

// The merge proper, on the live list with the old one in a copy.
ChapterMergeResult MergeInto(DriverContext* context, ChapterRecord* live, const ChapterRecord* old, int limit,
                             const std::int32_t* pages, const WCHAR (*ranges)[kChapterRangeChars], int* written)
{
    // The current wdmChapterKind, wdmChapterTray and wdmChapterPrint values stamp every new page
    // of this merge alike.
    const std::uint8_t kind = static_cast<std::uint8_t>(GetItemValue(context, wdmChapterKind));
    const std::int16_t tray = static_cast<std::int16_t>(GetItemValue(context, wdmChapterTray));
    const std::uint8_t print = static_cast<std::uint8_t>(GetItemValue(context, wdmChapterPrint));
    // Ranges may not start on page 1 while a front cover is selected whose type is anything but 1.
    const bool coverRule = GetItemValue(context, rdmFuncSelectCover) != 0 && GetItemValue(context, rdmCoverType) != 1;
    // Old records are bounded both by the list limit and by wdmChapterNum, and they end early at
    // an empty record.
    const int oldCount = UsedRecords(old, std::min(limit, Limit(context, wdmChapterNum)));
    // This is a two-way merge of two ascending lists. oldAt walks the copy, newAt walks pages, and
    // out writes into live. Example: old {3, 7} and new {5, 7} give {3, 5, 7}, where the new 7
    // replaces the old one.
    int oldAt = 0, out = 0, newAt = 0;
    for (;;) {
        const bool oldDone = oldAt >= oldCount;
        // The pages array ends with 0, so the caller must supply that terminator.
        const bool newDone = pages[newAt] == 0;
        if (oldDone && newDone) break;
        // Checked before each record is written, so a merge that would need more than limit
        // records is refused part-way. The caller then restores the list.
        if (out >= limit) return kChapterListFull;
        if (newDone) {
            live[out++] = old[oldAt++];
            continue;
        }
        const std::int32_t page = pages[newAt];
        // Pages must fit the int16 page field. A negative page is refused rather than truncated.
        if (page < 0 || page > 0x7FFF) return kChapterBadPage;
        // Overlap and cover checks run only when range texts are given. A call with ranges null
        // merges pages without them.
        if (ranges) {
            const std::int32_t first = page;
            const std::int32_t last = kind == kChapterKindRange ? RangeLastPage(ranges[newAt]) : page;
            const bool isRange = kind == kChapterKindRange;
            // Every record that the new entry could meet: those written so
            // far and the old ones still to come that start inside its span.
            for (int i = 0; i < out; ++i)
                if (Overlaps(live[i], first, last, isRange)) return kChapterOverlap;
            // The old records still to come are sorted by start page, so only those starting at or
            // before the entry's larger end can meet it.
            for (int i = oldAt; i < oldCount && old[i].page <= std::max(first, last); ++i)
                if (Overlaps(old[i], first, last, isRange)) return kChapterOverlap;
            if (isRange && first == 1 && coverRule) return kChapterRangeOnCover;
        }
        // A page equal to the record just written is dropped. This covers a repeated new page, and
        // a new page equal to an old one that was already copied or replaced.
        if (out > 0 && live[out - 1].page == page) {
            ++newAt;
            continue;
        }
        // The new page goes in when no old records are left or the next old one does not start
        // before it. An old record on the same page is consumed, so the new one replaces it.
        if (oldDone || old[oldAt].page >= page) {
            if (!oldDone && old[oldAt].page == page) ++oldAt;
            ChapterRecord record{};
            record.page = static_cast<std::int16_t>(page);
            record.kind = kind;
            // Only tray and range chapters carry a tray and print flag. The other kinds keep 0 in
            // both.
            if (kind == kChapterKindTray || kind == kChapterKindRange) {
                record.tray = tray;
                record.print = print;
            }
            // lstrcpynW truncates the range text to 15 characters plus its terminator.
            if (kind == kChapterKindRange && ranges) lstrcpynW(record.pageRange, ranges[newAt], kChapterRangeChars);
            live[out++] = record;
            ++newAt;
        } else {
            // The old record starts before the new page, so it is copied first to keep the list
            // ascending.
            live[out++] = old[oldAt++];
        }
    }
    *written = out;
    // written counts the records now in live. The records past it still hold old data until the
    // caller clears them.
    return kChapterMerged;
}

}  // namespace

// ---- the list -------------------------------------------------------------------------------

ChapterRecord* EnsureChapterList(DriverContext* context)
{
    if (!HasWork(context)) return nullptr;
    ContextWorkArea* work = context->workArea;
    // One record more than wdmChapterMax is kept, so a full list is still followed by an empty
    // record (page 0) that ends every walk.
    const std::uint32_t wanted = GetItemValue(context, wdmChapterMax) + 1;
    // The existing list is reused whenever it is at least as large as needed. The list never
    // shrinks when wdmChapterMax falls.
    if (work->chapters && work->chapterCapacity >= wanted) return work->chapters;
    auto* list = static_cast<ChapterRecord*>(AllocZeroed(wanted * sizeof(ChapterRecord)));
    if (!list) return nullptr;
    // The list grows when wdmChapterMax rose since it was made; what it held stays.
    if (work->chapters) std::memcpy(list, work->chapters, work->chapterCapacity * sizeof(ChapterRecord));
    // The old block is freed only after its records were copied into the zeroed new one, so a
    // failed allocation leaves the old list in place.
    FreeIfNotNull(work->chapters);
    work->chapters = list;
    work->chapterCapacity = wanted;
    return list;
}

int GetChapterLimit(DriverContext* context)
{
    if (!EnsureChapterList(context)) return 0;
    // The spare terminator record is not counted. With capacity 11 and wdmChapterMax 10, the limit
    // is 10.
    const std::uint32_t capacity = context->workArea->chapterCapacity - 1;
    return static_cast<int>(std::min(GetItemValue(context, wdmChapterMax), capacity));
}

ChapterRecord* GetChapterRecord(DriverContext* context, int index)
{
    // An index past the in-use count is refused even if the list holds a record there.
    if (!HasWork(context) || index < 0 || index >= Limit(context, wdmChapterNum)) return nullptr;
    if (index >= GetChapterLimit(context)) return nullptr;
    return &context->workArea->chapters[index];
}

// ---- the INI form ---------------------------------------------------------------------------

void FormatChapterKey(WCHAR* out, int size, int field, int index)
{
    // Any field value outside the named cases keeps the print stem. For example, field 9 at index
    // 0 gives "wdmChapterPrint1".
    const WCHAR* stem = u"wdmChapterPrint";
    switch (field) {
    case kChapterFieldPage:
        stem = u"wdmChapterPage";
        break;
    case kChapterFieldTray:
        stem = u"wdmChapterTray";
        break;
    case kChapterFieldKind:
        stem = u"wdmChapterKind";
        break;
    case kChapterFieldRange:
        stem = u"wdmChapterPageRange";
        break;
    default:
        break;
    }
    // Keys are 1-based, so index 0 with kChapterFieldPage gives "wdmChapterPage1".
    const std::u16string key = stem + Decimal(static_cast<std::int64_t>(index) + 1);
    // Truncation to size is left to lstrcpynW. A null or zero-sized buffer gets nothing written.
    if (out && size > 0) lstrcpynW(out, key.c_str(), size);
}

int ReadChapterInt(DriverContext* context, const WCHAR* iniPath, int field, int index)
{
    WCHAR key[kKeyChars] = {};
    FormatChapterKey(key, kKeyChars, field, index);
    // A missing key reads as 0, which for the page field marks the record empty.
    return ReadIniInt(PrinterSection(context).c_str(), key, 0, IniFile(context, iniPath));
}

void ReadChapterText(DriverContext* context, const WCHAR* iniPath, int field, int index, WCHAR* out, int size)
{
    WCHAR key[kKeyChars] = {};
    FormatChapterKey(key, kKeyChars, field, index);
    // A missing range key reads as the empty text.
    ReadIniString(PrinterSection(context).c_str(), key, u"", out, size, IniFile(context, iniPath));
}

void WriteChapterInt(DriverContext* context, const WCHAR* iniPath, int field, int index, int value)
{
    WCHAR key[kKeyChars] = {};
    FormatChapterKey(key, kKeyChars, field, index);
    // Values are written as decimal text, and ReadIniInt reads them back from the same key.
    WriteIniString(PrinterSection(context).c_str(), key, Decimal(value).c_str(), IniFile(context, iniPath));
}

void WriteChapterText(DriverContext* context, const WCHAR* iniPath, int field, int index, const WCHAR* text)
{
    WCHAR key[kKeyChars] = {};
    FormatChapterKey(key, kKeyChars, field, index);
    WriteIniString(PrinterSection(context).c_str(), key, text, IniFile(context, iniPath));
}

int LoadChapterList(DriverContext* context, const WCHAR* iniPath)
{
    ChapterRecord* list = EnsureChapterList(context);
    if (!list) return 0;
    const int limit = GetChapterLimit(context);
    // A count from a file never reaches past the list.
    const int count = std::clamp(Limit(context, wdmChapterNum), 0, limit);
    if (count != Limit(context, wdmChapterNum)) SetChapterNum(context, count);
    for (int i = 0; i < limit; ++i) {
        ChapterRecord& record = list[i];
        // All records up to the limit are cleared first, so records past the count never keep data
        // from an earlier list.
        record = ChapterRecord{};
        if (i >= count) continue;
        record.page = static_cast<std::int16_t>(ReadChapterInt(context, iniPath, kChapterFieldPage, i));
        record.tray = static_cast<std::int16_t>(ReadChapterInt(context, iniPath, kChapterFieldTray, i));
        record.kind = static_cast<std::uint8_t>(ReadChapterInt(context, iniPath, kChapterFieldKind, i));
        record.print = static_cast<std::uint8_t>(ReadChapterInt(context, iniPath, kChapterFieldPrint, i));
        ReadChapterText(context, iniPath, kChapterFieldRange, i, record.pageRange, kChapterRangeChars);
    }
    // A record the file does not have ends the list there, and the count
    // with it: a file that carries no chapter (an installed preset) or fewer
    // than its count never leaves empty records counted in use.
    const int used = UsedRecords(list, count);
    // Records after the first empty one are cleared even if the file gave them pages, so a gap
    // never hides a later record.
    for (int i = used; i < count; ++i) list[i] = ChapterRecord{};
    if (used != count) SetChapterNum(context, used);
    return used;
}

// Records past the count are not written or removed, so keys from a longer earlier list can remain
// in the INI.
int SaveChapterList(DriverContext* context, const WCHAR* iniPath)
{
    ChapterRecord* list = EnsureChapterList(context);
    if (!list) return 0;
    const int count = std::min(Limit(context, wdmChapterNum), GetChapterLimit(context));
    for (int i = 0; i < count; ++i) {
        const ChapterRecord& record = list[i];
        WriteChapterInt(context, iniPath, kChapterFieldPage, i, record.page);
        WriteChapterInt(context, iniPath, kChapterFieldTray, i, record.tray);
        WriteChapterInt(context, iniPath, kChapterFieldKind, i, record.kind);
        WriteChapterInt(context, iniPath, kChapterFieldPrint, i, record.print);
        WriteChapterText(context, iniPath, kChapterFieldRange, i, record.pageRange);
        // The empty record is still written, leaving page 0 under its key, and the count is cut to
        // the records before it.
        if (record.page == 0) {
            SetChapterNum(context, i);
            break;
        }
    }
    // Always answers 0, whatever was written.
    return 0;
}

// ---- changes to the list --------------------------------------------------------------------

int MergeChapterPages(DriverContext* context, PageDesc*, const std::int32_t* pages,
                      const WCHAR (*ranges)[kChapterRangeChars])
{
    // Collapses every refusal reason, including kChapterNoList, to 1. The chapter page argument is
    // not used.
    return MergeChapterPagesChecked(context, pages, ranges) == kChapterMerged ? 0 : 1;
}

ChapterMergeResult MergeChapterPagesChecked(DriverContext* context, const std::int32_t* pages,
                                            const WCHAR (*ranges)[kChapterRangeChars])
{
    ChapterRecord* live = EnsureChapterList(context);
    if (!live || !pages) return kChapterNoList;
    const int limit = GetChapterLimit(context);
    // Includes the terminator record, so a restore brings back the list's end as well.
    const std::size_t bytes = static_cast<std::size_t>(limit + 1) * sizeof(ChapterRecord);
    // The copy is the old side of the merge. It also lets a refusal restore live exactly, since
    // MergeInto writes live in place.
    std::vector<ChapterRecord> old(live, live + limit + 1);
    int written = 0;
    TrayClassCount classes;
    ChapterMergeResult result = MergeInto(context, live, old.data(), limit, pages, ranges, &written);
    // The tray rules run on the merged list before anything is committed, so a tray refusal also
    // rolls back the merge.
    if (result == kChapterMerged) result = CheckTrayRules(context, live, UsedRecords(live, written), &classes);
    if (result != kChapterMerged) {
        std::memcpy(live, old.data(), bytes);
        return result;
    }
    // Clears the tail up to and including the terminator slot, so records left over from the old
    // list end the new one.
    for (int i = written; i <= limit; ++i) live[i] = ChapterRecord{};
    // The tray-class items and the count are written only after a successful merge, so a refusal
    // leaves all items as they were.
    WriteTrayClassItems(context, classes);
    SetChapterNum(context, written);
    return kChapterMerged;
}

void RecountChapterTrays(DriverContext* context)
{
    ChapterRecord* list = EnsureChapterList(context);
    if (!list) return;
    // Unlike CheckTrayRules, this clamps the maximum to the eight UseTray items and stops adding
    // at it instead of refusing.
    const int most = std::clamp(Limit(context, wdmChapterTrayMax), 0, kUseTrayItemCount);
    TrayClassCount classes;
    std::uint32_t seen = 0;
    // The limit is re-read on each step, and the walk ends at the first empty record or when
    // enough classes have been found.
    for (int i = 0; i < GetChapterLimit(context) && list[i].page != 0 && classes.count < most; ++i) {
        if (list[i].kind != kChapterKindTray) continue;
        const std::uint32_t bit = 1u << (GetChapterTrayClass(context, list[i].tray) % 32);
        if (seen & bit) continue;
        seen |= bit;
        classes.firstTrays[classes.count++] = list[i].tray;
    }
    WriteTrayClassItems(context, classes);
}

int DeleteChapter(DriverContext* context)
{
    // Requires the API record that names the index, the chapter page and its list control, checked
    // in that order.
    if (!HasWork(context) || !context->workArea->apiRecord) return 1;
    PageDesc* page = FindPage(context, kChapterPageId);
    if (!page || !FindPageControl(context, page, kChapterListControl)) return 1;
    ChapterRecord* list = EnsureChapterList(context);
    if (!list) return 1;
    const int limit = GetChapterLimit(context);
    // The index is compared unsigned, so an index beyond the limit matches no record and the list
    // stays as it was. The count is still recomputed.
    const std::uint32_t index = context->workArea->apiRecord->chapterIndex;
    int out = 0;
    for (int i = 0; i < limit; ++i)
        if (static_cast<std::uint32_t>(i) != index) list[out++] = list[i];
    // Clears from the new end through the terminator slot, so the record that was last is not left
    // duplicated.
    for (; out <= limit; ++out) list[out] = ChapterRecord{};
    // The count before the change is kept in the work area before wdmChapterNum is updated.
    context->workArea->savedChapterCount = GetItemValue(context, wdmChapterNum);
    // The count comes from the list itself, not from wdmChapterNum minus one, so an empty record
    // already inside the count is respected.
    SetChapterNum(context, UsedRecords(list, limit));
    return 0;
}

int ClearChapters(DriverContext* context)
{
    ChapterRecord* list = EnsureChapterList(context);
    if (!list) return 0;
    const int limit = GetChapterLimit(context);
    // The terminator slot at the limit is already empty and is left untouched.
    for (int i = 0; i < limit; ++i) list[i] = ChapterRecord{};
    context->workArea->savedChapterCount = GetItemValue(context, wdmChapterNum);
    SetChapterNum(context, 0);
    return 0;
}

int CompareChapterLists(DriverContext* context, const ChapterRecord* a, const ChapterRecord* b)
{
    // A missing list or work area reads as different.
    if (!a || !b || !HasWork(context)) return 1;
    // Only records in use are compared, and pageRange is ignored, so two lists that differ only in
    // range text compare equal.
    const int count = std::min(Limit(context, wdmChapterNum), GetChapterLimit(context));
    for (int i = 0; i < count; ++i) {
        if (a[i].page != b[i].page || a[i].tray != b[i].tray || a[i].kind != b[i].kind || a[i].print != b[i].print)
            return 1;
    }
    return 0;
}

// ---- trays ----------------------------------------------------------------------------------

std::uint32_t MapTrayClass(std::uint32_t optionId)
{
    // A linear walk with the first match winning. An option id of 0 cannot be looked up, because
    // that id ends the table.
    for (const TrayClassRow* row = kTrayClasses; row->optionId != 0; ++row)
        if (row->optionId == optionId) return row->trayClass;
    return 0;
}

std::uint32_t GetChapterTrayClass(DriverContext* context, std::int32_t trayValue)
{
    const SettingItemDescriptor* item = FindItem(context, wdmChapterTray);
    // Without the wdmChapterTray item descriptor every tray is class 0, so all kind-0 chapters
    // then share one class.
    if (!item) return 0;
    // The stored tray value is turned into its option id, and the id into a class. For example,
    // option 13624 gives class 0.
    return MapTrayClass(OptionFromStoredValue(context, item, static_cast<std::uint32_t>(trayValue)));
}

BOOL TrayAllowsChapterKind(std::uint32_t trayFlags, std::uint32_t kind)
{
    switch (kind) {
    case 0:
        // Kind 0 is served by a tray that has any of the three chapter bits. Kinds 1 to 3 each
        // need their own bit, and any other kind is refused.
        return (trayFlags & (kTrayFlagChapter1 | kTrayFlagChapter2 | kTrayFlagChapter3)) != 0;
    case 1:
        return (trayFlags & kTrayFlagChapter1) != 0;
    case 2:
        return (trayFlags & kTrayFlagChapter2) != 0;
    case 3:
        return (trayFlags & kTrayFlagChapter3) != 0;
    default:
        return FALSE;
    }
}

void SetChapterDefaultTray(std::uint32_t trayFlags, std::uint32_t trayValue, std::uint8_t* usedMask,
                           DriverContext* context)
{
    static constexpr struct {
        std::uint32_t flag;
        std::uint16_t item;
        std::uint8_t mask;
    } kDefaults[] = {
        {kTrayFlagChapter1, rdmChapterDefTray1, 4},
        {kTrayFlagChapter2, rdmChapterDefTray2, 8},
        {kTrayFlagChapter3, rdmChapterDefTray3, 16},
    };
    // Only the first matching flag in row order is used. For example, flags 0x60 set
    // rdmChapterDefTray1 alone and add 4 to the mask.
    for (const auto& row : kDefaults) {
        if (!(trayFlags & row.flag)) continue;
        SetItemValue(context, row.item, trayValue);
        // The mask bits accumulate across calls. They are only ORed in, never cleared here.
        if (usedMask) *usedMask |= row.mask;
        return;
    }
}

void ResetChapterDefaultTrays(DriverContext* context)
{
    // All three default trays fall back to the same source value, the one for tray code 3.
    const std::uint32_t tray = MapTrayCodeToSourceValue(kChapterFallbackTrayCode);
    for (std::uint16_t id : {rdmChapterDefTray1, rdmChapterDefTray2, rdmChapterDefTray3})
        SetItemValue(context, id, tray);
}

void ValidateChapterTrays(DriverContext* context)
{
    if (!EnsureChapterList(context)) return;
    // wdmChapterTray and wdmChapterPrint serve as scratch for each record below. Their values are
    // restored after the loop.
    const std::uint32_t keptTray = GetItemValue(context, wdmChapterTray);
    const std::uint32_t keptPrint = GetItemValue(context, wdmChapterPrint);
    const BlockOffset trayEntry = FindUiEntry(wdmChapterTray, context);
    const BlockOffset printEntry = FindUiEntry(wdmChapterPrint, context);
    const int count = std::min(Limit(context, wdmChapterNum), GetChapterLimit(context));
    for (int i = 0; i < count; ++i) {
        ChapterRecord& record = context->workArea->chapters[i];
        SetItemValue(context, wdmChapterTray, static_cast<std::uint32_t>(record.tray));
        // The UI transacts may move the value to one the constraints accept. The result is read
        // back as the record's tray.
        if (trayEntry) RunUiTransacts(trayEntry, context);
        const std::int16_t tray = static_cast<std::int16_t>(GetItemValue(context, wdmChapterTray));
        if (tray != record.tray) {
            // When a tray is replaced, the first UseTray item naming the old tray is repointed to
            // the new one, so the class items keep following the list.
            for (std::uint16_t id : kUseTrayItems) {
                if (static_cast<std::int16_t>(GetItemValue(context, id)) != record.tray) continue;
                SetItemValue(context, id, static_cast<std::uint16_t>(tray));
                break;
            }
            record.tray = tray;
        }
        SetItemValue(context, wdmChapterPrint, record.print);
        if (printEntry) RunUiTransacts(printEntry, context);
        // The print flag goes through the same round trip. A value refused by the constraints is
        // replaced by what the transacts leave.
        record.print = static_cast<std::uint8_t>(GetItemValue(context, wdmChapterPrint));
    }
    SetItemValue(context, wdmChapterTray, keptTray);
    SetItemValue(context, wdmChapterPrint, keptPrint);
}

// ---- loading --------------------------------------------------------------------------------

BOOL LoadChapterDataOnce(DriverContext* context)
{
    // Every later call answers TRUE without loading again, once the flag is set.
    if (!HasWork(context)) return FALSE;
    ContextWorkArea* work = context->workArea;
    if (work->chapterDataLoaded) return TRUE;
    // The limits are read before the items: the list that the item load
    // brings in (event 18) is bounded by them.
    ReadChapterLimits(context);
    const BOOL loaded = LoadItemsPass(context->printer, context, kChapterArea, kPassModeByName, nullptr);
    // Read again so that the limits follow whatever values the pass loaded.
    ReadChapterLimits(context);
    // After loading, every record's tray and print flag are revalidated through the settings
    // modules.
    NotifySettingsModules(context, kModuleEventRevalidateChapters, nullptr);
    // Set whatever the pass answered, so a failed load is not repeated on later calls.
    work->chapterDataLoaded = 1;
    return loaded;
}

void EnsureChapterData(DriverContext* context)
{
    // When the chapter function is off, nothing is loaded.
    if (GetItemValue(context, rdmFuncSelectChapter) == 0) return;
    ModuleDataRecord record{1};
    // The event goes to the settings modules; this module answers it with LoadChapterDataOnce.
    NotifySettingsModules(context, kModuleEventPrepareModuleData, &record);
}

void CopyCoverMediaType(DriverContext* context, std::uint16_t sourceItem)
{
    const std::uint32_t value = GetItemValue(context, sourceItem);
    // The chosen media type is copied to the four other items, and the source item itself is left
    // alone.
    for (std::uint16_t id :
         {rdmCoverMediaType, rdmBackCoverMediaType, rdmMPInputMediaType, rdmChapterMediaType, rdmReverseCoverMediaType})
        if (id != sourceItem) SetItemValue(context, id, value);
}

BOOL IsChapterTrayItem(DriverContext*, const SettingItemDescriptor*)
{
    return TRUE;
}

BOOL IsChapterItem(DriverContext* context, const SettingItemDescriptor* item)
{
    return item && item->id >= wdmChapterNum && item->id <= wdmChapterUseTray8 && IsChapterTrayItem(context, item);
}

// ---- hooks ----------------------------------------------------------------------------------

int ChapterModuleCommand(DriverContext* context, std::uint16_t command, void*)
{
    static constexpr std::uint16_t kSources[] = {rdmCoverMediaType, rdmBackCoverMediaType, rdmMPInputMediaType,
                                                 rdmChapterMediaType, rdmReverseCoverMediaType};
    constexpr std::uint16_t kFirstCommand = 303;
    // Commands 303 to 307 each name one source. For example, 305 copies rdmMPInputMediaType to the
    // others, and any other command answers 0.
    if (command < kFirstCommand || command >= kFirstCommand + std::size(kSources)) return 0;
    CopyCoverMediaType(context, kSources[command - kFirstCommand]);
    return 1;
}

int ChapterModuleEvent(DriverContext* context, std::uint32_t event, void* param, void*)
{
    switch (event) {
    case kModuleEventStoreClaim:
    case kModuleEventLoadClaim: {
        auto* record = static_cast<ItemClaimRecord*>(param);
        // Chapter items are left unclaimed, answering 0. Every other item gets the claim flag set
        // and answers 1.
        if (!record || IsChapterItem(context, record->item)) return 0;
        record->claimed = 1;
        return 1;
    }
    // Answers 0 for every item, so this module never asks for a file item to be skipped.
    case kModuleEventSkipFileItem:
        return 0;
    case kModuleEventTrayServesChapter: {
        auto* record = static_cast<TrayChapterRecord*>(param);
        if (record) record->serves = TrayAllowsChapterKind(record->trayFlags, record->kind);
        return 1;
    }
    case kModuleEventChapterDefaultTray: {
        auto* record = static_cast<ChapterDefaultTrayRecord*>(param);
        if (record) SetChapterDefaultTray(record->trayFlags, record->sourceValue, record->usedMask, context);
        return 1;
    }
    case kModuleEventTrayReportRead:
        // The default-tray items are reset when a tray report is read, before
        // SetChapterDefaultTray events fill them from the report.
        services::ResetChapterDefaultTrays(context);
        return 1;
    case kModuleEventRevalidateChapters:
        ValidateChapterTrays(context);
        return 1;
    case kModuleEventPrepareModuleData: {
        const BOOL loaded = LoadChapterDataOnce(context);
        if (auto* record = static_cast<ModuleDataRecord*>(param)) record->result = loaded;
        return 1;
    }
    case kModuleEventEnsureModuleData:
        EnsureChapterData(context);
        return 1;
    case kModuleEventLoadDone: {
        const auto* record = static_cast<const PassDoneRecord*>(param);
        // The list follows the by-name pass of the chapter area, using the printer's settings INI.
        if (record && record->area == kChapterArea && record->mode == kPassModeByName)
            LoadChapterList(context, nullptr);
        return 0;
    }
    case kModuleEventStoreDone: {
        const auto* record = static_cast<const PassDoneRecord*>(param);
        if (record && record->area == kChapterArea && record->mode == kPassModeByName)
            SaveChapterList(context, nullptr);
        return 0;
    }
    case kModuleEventFileTransferred: {
        const auto* record = static_cast<const FileTransferEvent*>(param);
        if (!record || !record->file) return 0;
        const SettingItemDescriptor* count = FindItem(context, wdmChapterNum);
        // The list travels with a preset only while the count item has one of the preset state
        // bits set.
        const bool carried = count && (count->stateBits & kChapterFileStateBits) != 0;
        const std::uint32_t flags = record->flags;
        const auto presetWith = [&](std::uint32_t direction) {
            return carried && (flags & kSettingsPreset) && (flags & direction);
        };
        // A plain load or write compares flags exactly. A preset also needs the carried bit and
        // the matching direction bit.
        if (flags == kSettingsLoad || presetWith(kSettingsLoad))
            LoadChapterList(context, record->file);
        else if (flags == kSettingsWrite || presetWith(kSettingsWrite))
            SaveChapterList(context, record->file);
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace vexl
