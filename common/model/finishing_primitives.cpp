/*
 * Answers the questions the finishing judges ask about the printer model: which finisher options
 * are installed, whether a paper is on a finisher's paper list, which trays of a source hold a
 * paper and in which orientation, whether the page is laid out landscape, and whether a free-size
 * paper is wide enough for finishing or punching. Every setting is read through ReadFinishingItem.
 * For the items in kCachedItems it keeps each item's descriptor in the work area's
 * judge-descriptor cache, one slot per item, so repeated reads skip the lookup. Finisher groups
 * and paper lists are table rows found by a linear scan. The source and tray queries build a bit
 * mask of feed orientations from each tray's paper, orientation and lock items.
 */
#include "common/model/finishing_primitives.h"

#include "common/core/items.h"
#include "common/core/modeldb.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

namespace vexl {

namespace {

// ---- item readers ------------------------------------------------------------------------------

// The items whose descriptors the judge-descriptor cache keeps, one slot each.
constexpr std::uint16_t kCachedItems[] = {
    dmOrientation,
    dmDefaultSource,
    rdmFuncSelectNup,
    rdmNUPType,
    rdmFuncSelectDuplex,
    rdmDuplexType,
    rdmFuncSelectPunch,
    rdmPunchType,
    rdmFuncSelectStaple,
    rdmStapleType,
    rdmMPInputTray,
    rdmCoverInputTray,
    // papers, orientation and lock bits of the trays, tray options
    rdmTray1Paper,
    rdmTray2Paper,
    rdmTray3Paper,
    rdmTray4Paper,
    rdmTray6Paper,
    rdmTray7Paper,
    rdmTray26PaperLCT1,
    rdmTray28PaperManual,
    rdmTray29PaperMulti,
    rdmTray30PaperExt1,
    rdmTrayOrient0,
    rdmTrayOrient1,
    rdmTrayOrient2,
    rdmTrayOrient3,
    rdmTrayOrient5,
    rdmTrayOrient6,
    rdmTrayOrient25,
    rdmTrayOrient27,
    rdmTrayOrient28,
    rdmTrayOrient29,
    rdmTrayLock0,
    rdmTrayLock1,
    rdmTrayLock2,
    rdmTrayLock3,
    rdmTrayLock5,
    rdmTrayLock6,
    rdmTrayLock25,
    rdmTrayLock27,
    rdmTrayLock28,
    rdmSourceOptionTypeManual,
    rdmSourceOptionTypeMulti,
    // finisher options
    rdmOutputOptionTypeFin2000,
    rdmOutputOptionTypeFin2000NA,
    rdmOutputOptionTypeFin2000EU,
    rdmOutputOptionTypeFin2000NE,
    rdmOutputOptionTypeFin2000NoPunch,
    rdmOutputOptionTypeFin3000,
    rdmOutputOption2TypeFin3000NA2,
    rdmOutputOption2TypeFin3000EU2,
    rdmOutputOption2TypeFin3000NA3,
    rdmOutputOption2TypeFin3000NoPunch,
    rdmOutputOptionTypeFin1000,
    rdmOutputOptionTypeFinBF,
    rdmOutputOptionType14,
    rdmOutputOptionType15,
    rdmOutputOption2TypeFinMF,
    rdmOutputOption2TypeFIN1NA,
    rdmOutputOption2TypeFIN1EU,
    rdmOutputOption2TypeFIN1NE,
    rdmOutputOption2TypeFIN1NoPunch,
    rdmOutputOption2TypeFIN2NA,
    rdmOutputOption2TypeFIN2EU,
    rdmOutputOption2TypeFIN2NE,
    rdmOutputOption2TypeFIN2NoPunch,
    rdmOutputOption2TypeFin50,
    rdmOutputOption2TypeFin100,
    rdmOutputOption2TypeFIN3NA,
    rdmOutputOption2TypeFIN3EU,
    rdmOutputOption2TypeFIN3NE,
    rdmOutputOption2TypeFIN3NoPunch,
    rdmOutputOption2TypeFin1Dom,
    rdmOutputOption2TypeFIN4NA2,
    rdmOutputOption2TypeFIN4EU,
    rdmOutputOption2TypeFIN4NE,
    rdmOutputOption2TypeFIN4NoPunch,
    rdmOutputOption2TypeFin2Dom,
};
// Each listed item needs its own slot in the work area's judge-descriptor cache, so adding items
// past kJudgeDescriptorCacheSize stops the build here rather than indexing past the cache.
static_assert(std::size(kCachedItems) <= kJudgeDescriptorCacheSize);

// The cache slot of each item id up to the largest cached one: -1 for an item
// read without one. The finishing judges and the landscape test behind every
// punch and staple read look slots up far too often for a search.
constexpr std::uint16_t kLargestCachedItem = std::ranges::max(kCachedItems);
// Built at compile time: every entry starts at -1, and each listed item gets its index in
// kCachedItems. An item listed twice keeps its first index. The table is one longer than the
// largest cached id, and FindCacheSlot guards ids beyond it.
constexpr std::array<std::int8_t, kLargestCachedItem + 1> kCacheSlots = [] {
    std::array<std::int8_t, kLargestCachedItem + 1> slots{};
    slots.fill(-1);
    for (std::size_t slot = 0; slot < std::size(kCachedItems); ++slot)
        if (slots[kCachedItems[slot]] < 0) slots[kCachedItems[slot]] = static_cast<std::int8_t>(slot);
    return slots;
}();
// Slot indexes are stored as std::int8_t with -1 meaning none, so every slot index must stay below
// 128.
static_assert(kJudgeDescriptorCacheSize <= 127, "slots are kept as 8-bit numbers");

// The cache slot of an item; -1 for an item read without one.
int FindCacheSlot(std::uint16_t itemId)
{
    // Ids above the largest cached one fall outside the table and are read uncached.
    return itemId <= kLargestCachedItem ? kCacheSlots[itemId] : -1;
}

// ---- finisher groups ------------------------------------------------------------------------------

using ItemList = std::span<const std::uint16_t>;

constexpr std::uint16_t kFin2000Items[] = {rdmOutputOptionTypeFin2000, rdmOutputOptionTypeFin2000NA,
                                           rdmOutputOptionTypeFin2000EU, rdmOutputOptionTypeFin2000NE,
                                           rdmOutputOptionTypeFin2000NoPunch};
constexpr std::uint16_t kFin3000Items[] = {rdmOutputOptionTypeFin3000, rdmOutputOption2TypeFin3000NA2,
                                           rdmOutputOption2TypeFin3000EU2, rdmOutputOption2TypeFin3000NA3,
                                           rdmOutputOption2TypeFin3000NoPunch};
constexpr std::uint16_t kFin1000Items[] = {rdmOutputOptionTypeFin1000};
constexpr std::uint16_t kFinBFItems[] = {rdmOutputOptionTypeFinBF};
constexpr std::uint16_t kType14Items[] = {rdmOutputOptionType14};
constexpr std::uint16_t kType15Items[] = {rdmOutputOptionType15};
constexpr std::uint16_t kFin1Items[] = {rdmOutputOption2TypeFinMF, rdmOutputOption2TypeFIN1NA,
                                        rdmOutputOption2TypeFIN1EU, rdmOutputOption2TypeFIN1NE,
                                        rdmOutputOption2TypeFIN1NoPunch};
constexpr std::uint16_t kFin2Items[] = {rdmOutputOption2TypeFIN2NA, rdmOutputOption2TypeFIN2EU,
                                        rdmOutputOption2TypeFIN2NE, rdmOutputOption2TypeFIN2NoPunch};
constexpr std::uint16_t kFin50Items[] = {rdmOutputOption2TypeFin50, rdmOutputOption2TypeFIN2NA,
                                         rdmOutputOption2TypeFIN2EU, rdmOutputOption2TypeFIN2NE,
                                         rdmOutputOption2TypeFIN2NoPunch};
constexpr std::uint16_t kFin100Items[] = {rdmOutputOption2TypeFin100, rdmOutputOption2TypeFIN3NA,
                                          rdmOutputOption2TypeFIN3EU, rdmOutputOption2TypeFIN3NE,
                                          rdmOutputOption2TypeFIN3NoPunch};
constexpr std::uint16_t kFin4Items[] = {rdmOutputOption2TypeFin1Dom, rdmOutputOption2TypeFIN4NA2,
                                        rdmOutputOption2TypeFIN4EU, rdmOutputOption2TypeFIN4NE,
                                        rdmOutputOption2TypeFIN4NoPunch};
constexpr std::uint16_t kDomOnlyItems[] = {rdmOutputOption2TypeFin2Dom};

// A group counts as installed when any bit in items is set or, if the row has them, any bit in
// moreItems.
struct FinisherGroupRow {
    FinisherGroup group;
    ItemList items;
    ItemList moreItems;  // a second set of bits that also counts
};

// FinisherGroupTest uses the first row with the wanted group. LargeFinisher joins the Fin2000 and
// Fin3000 sets, and Dom joins the Fin4 set with its own bit. Fin50 reuses the FIN2 bits, so with
// FIN2NA set both Fin2 and Fin50 test installed.
constexpr FinisherGroupRow kFinisherGroups[] = {
    {FinisherGroup::Fin2000, kFin2000Items, {}},
    {FinisherGroup::Fin3000, kFin3000Items, {}},
    {FinisherGroup::LargeFinisher, kFin2000Items, kFin3000Items},
    {FinisherGroup::Fin1000, kFin1000Items, {}},
    {FinisherGroup::FinBF, kFinBFItems, {}},
    {FinisherGroup::Type14, kType14Items, {}},
    {FinisherGroup::Type15, kType15Items, {}},
    {FinisherGroup::Fin1, kFin1Items, {}},
    {FinisherGroup::Fin2, kFin2Items, {}},
    {FinisherGroup::Fin50, kFin50Items, {}},
    {FinisherGroup::Fin100, kFin100Items, {}},
    {FinisherGroup::Fin4, kFin4Items, {}},
    {FinisherGroup::Dom, kFin4Items, kDomOnlyItems},
};

// Reads the bits in order and stops at the first that is set.
bool AnyItemSet(DriverContext* context, ItemList items)
{
    return std::any_of(items.begin(), items.end(),
                       [context](std::uint16_t item) { return ReadFinishingItem(context, item) != 0; });
}

// ---- paper lists --------------------------------------------------------------------------------------

constexpr std::uint16_t kLargeFinisherPapers[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93};
// Exclusion lists: a paper passes the test when it is absent from the list.
constexpr std::uint16_t kLargeFinisherExcluded[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 93};
constexpr std::uint16_t kFinBFPapers[] = {8, 9, 12, 1, 5, 3, 14};
constexpr std::uint16_t kType14Papers[] = {8, 9, 12, 13, 1, 5, 3, 14, 517, 93, 7};
constexpr std::uint16_t kType15Papers[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 517, 93, 7, 512};
constexpr std::uint16_t kDomPapers[] = {8, 9, 12, 13, 1, 5, 3};
constexpr std::uint16_t kDomExcluded[] = {9, 12, 13, 1, 5, 514, 513, 14, 7, 517, 93};
constexpr std::uint16_t kFin4Papers[] = {8, 9, 12, 13, 1, 5, 3, 512, 514, 513, 14, 7};
constexpr std::uint16_t kFin4Excluded[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7};
constexpr std::uint16_t kLongPapers[] = {8, 12, 5, 3, 514, 513, 14, 517, 512};

// When an extended list takes Statement.
enum class StatementRule { Never, Always, WhenGroupInstalled };

// exclusion inverts the test and ignores extension. extendsToA5 and statement decide whether A5
// and Statement join the list when the caller asks for extension. statementGroup is read only
// under WhenGroupInstalled.
struct PaperListRow {
    PaperList list;
    ItemList papers;
    bool exclusion;
    bool extendsToA5;
    StatementRule statement;
    FinisherGroup statementGroup;
};

// Several lists share kLargeFinisherPapers and differ only in extension. Fin1000 never extends.
// Fin1, Fin2, Fin50 and Fin100 always take A5 and take Statement only while their own group is
// installed. Fin4 with extension takes Statement whatever options are installed.
constexpr PaperListRow kPaperLists[] = {
    {PaperList::LargeFinisher, kLargeFinisherPapers, false, true, StatementRule::WhenGroupInstalled,
     FinisherGroup::Fin2000},
    {PaperList::LargeFinisherExclusion, kLargeFinisherExcluded, true, false, StatementRule::Never, {}},
    {PaperList::Fin1000, kLargeFinisherPapers, false, false, StatementRule::Never, {}},
    {PaperList::FinBF, kFinBFPapers, false, false, StatementRule::Never, {}},
    {PaperList::Type14, kType14Papers, false, false, StatementRule::Never, {}},
    {PaperList::Type15, kType15Papers, false, false, StatementRule::Never, {}},
    {PaperList::Fin1, kLargeFinisherPapers, false, true, StatementRule::WhenGroupInstalled, FinisherGroup::Fin1},
    {PaperList::Fin1Exclusion, kLargeFinisherExcluded, true, false, StatementRule::Never, {}},
    {PaperList::Fin2, kLargeFinisherPapers, false, true, StatementRule::WhenGroupInstalled, FinisherGroup::Fin2},
    {PaperList::Fin2Exclusion, kLargeFinisherExcluded, true, false, StatementRule::Never, {}},
    {PaperList::Fin50, kLargeFinisherPapers, false, true, StatementRule::WhenGroupInstalled, FinisherGroup::Fin50},
    {PaperList::Fin50Exclusion, kLargeFinisherExcluded, true, false, StatementRule::Never, {}},
    {PaperList::Fin100, kLargeFinisherPapers, false, true, StatementRule::WhenGroupInstalled, FinisherGroup::Fin100},
    {PaperList::Fin100Exclusion, kLargeFinisherExcluded, true, false, StatementRule::Never, {}},
    {PaperList::Dom, kDomPapers, false, false, StatementRule::WhenGroupInstalled, FinisherGroup::Dom},
    {PaperList::DomExclusion, kDomExcluded, true, false, StatementRule::Never, {}},
    {PaperList::Fin4, kFin4Papers, false, true, StatementRule::Always, {}},
    {PaperList::Fin4Exclusion, kFin4Excluded, true, false, StatementRule::Never, {}},
    {PaperList::Long, kLongPapers, false, false, StatementRule::Never, {}},
};

// Linear search; the lists are short and unsorted.
bool Contains(ItemList values, std::uint16_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Only A5 and Statement can be added by extension. Any other paper returns false here, so for it
// the row's own list alone decides.
bool IsInExtension(DriverContext* context, const PaperListRow& row, std::uint16_t paper)
{
    if (paper == kPaperA5) return row.extendsToA5;
    if (paper != kPaperStatement) return false;
    switch (row.statement) {
    case StatementRule::Always:
        return true;
    case StatementRule::WhenGroupInstalled:
        // Statement joins only while the row's group tests installed, read through the same option
        // bits as FinisherGroupTest.
        return FinisherGroupTest(context, row.statementGroup);
    case StatementRule::Never:
        break;
    }
    return false;
}

// ---- trays ------------------------------------------------------------------------------------------

struct Tray {
    std::uint16_t paperItem;
    std::uint16_t orientationItem;
    std::uint16_t lockItem;
};

constexpr Tray kTray1 = {rdmTray1Paper, rdmTrayOrient0, rdmTrayLock0};
constexpr Tray kTray2 = {rdmTray2Paper, rdmTrayOrient1, rdmTrayLock1};
constexpr Tray kTray3 = {rdmTray3Paper, rdmTrayOrient2, rdmTrayLock2};
constexpr Tray kTray4 = {rdmTray4Paper, rdmTrayOrient3, rdmTrayLock3};
constexpr Tray kTray6 = {rdmTray6Paper, rdmTrayOrient5, rdmTrayLock5};
constexpr Tray kTray7 = {rdmTray7Paper, rdmTrayOrient6, rdmTrayLock6};
constexpr Tray kLargeCapacityTray = {rdmTray26PaperLCT1, rdmTrayOrient25, rdmTrayLock25};
constexpr Tray kManualFeed = {rdmTray28PaperManual, rdmTrayOrient27, rdmTrayLock27};
constexpr Tray kBypassTray = {rdmTray29PaperMulti, rdmTrayOrient28, rdmTrayLock28};
// The external tray has no lock item. It is reached only through GetSourceTrayPaper, which reads
// just its paper and orientation items.
constexpr Tray kExternalTray = {rdmTray30PaperExt1, rdmTrayOrient29, 0};

// Maps a source value to the one tray it names. Sources 261 and 11 both map to the large-capacity
// tray.
struct SourceTray {
    std::uint16_t source;
    const Tray* tray;
};

// The sources that name one tray; source 4 is decided by the installed options.
constexpr SourceTray kSourceTrays[] = {
    {1, &kTray1},
    {3, &kTray2},
    {2, &kTray3},
    {256, &kTray4},
    {261, &kLargeCapacityTray},
    {262, &kTray6},
    {263, &kTray7},
    {11, &kLargeCapacityTray},
};

// The automatic source's scan: a tray counts while its lock bit is clear and
// its option, where it has one, is installed.
struct ScanTray {
    const Tray* tray;
    std::uint16_t optionItem;
};

// The masks of usable trays are ORed, so scan order does not change the result. The bypass and
// manual trays join only when their source option is installed, and the external tray is never
// scanned.
constexpr ScanTray kAutomaticScan[] = {
    {&kTray1, 0},
    {&kTray2, 0},
    {&kTray3, 0},
    {&kTray4, 0},
    {&kLargeCapacityTray, 0},
    {&kTray6, 0},
    {&kTray7, 0},
    {&kBypassTray, rdmSourceOptionTypeMulti},
    {&kManualFeed, rdmSourceOptionTypeManual},
};

// The one tray of a source value, or null (the automatic source, the
// external tray and values that name none).
const Tray* FindSourceTray(DriverContext* context, std::uint16_t source)
{
    // The manual feed wins when both options are installed. With neither installed the source
    // names no tray, and its mask is 0.
    if (source == kSourceBypass) {
        if (ReadFinishingItem(context, rdmSourceOptionTypeManual)) return &kManualFeed;
        if (ReadFinishingItem(context, rdmSourceOptionTypeMulti)) return &kBypassTray;
        return nullptr;
    }
    for (const SourceTray& row : kSourceTrays) {
        if (row.source == source) return row.tray;
    }
    return nullptr;
}

// kFeedMaskUnturned or kFeedMaskTurned when the tray holds the paper, else 0.
std::uint16_t TrayFeedMask(DriverContext* context, const Tray& tray, std::uint16_t paper)
{
    // Only the low 16 bits of the tray's paper item are compared with the paper.
    if (static_cast<std::uint16_t>(ReadFinishingItem(context, tray.paperItem)) != paper) return 0;
    // Any nonzero orientation item means the paper lies turned.
    return ReadFinishingItem(context, tray.orientationItem) ? kFeedMaskTurned : kFeedMaskUnturned;
}

bool IsScanTrayUsable(DriverContext* context, const ScanTray& entry)
{
    // An optionItem of 0 means the tray needs no option. Otherwise a missing option makes the tray
    // unusable even when its lock bit is clear.
    if (entry.optionItem != 0 && ReadFinishingItem(context, entry.optionItem) == 0) return false;
    return ReadFinishingItem(context, entry.tray->lockItem) == 0;
}

// The orientations in which the trays of a source hold the paper.
std::uint16_t SourceFeedMask(DriverContext* context, std::uint16_t source, std::uint16_t paper)
{
    if (source != kSourceAutomatic) {
        const Tray* tray = FindSourceTray(context, source);
        return tray ? TrayFeedMask(context, *tray, paper) : 0;
    }
    // Example: tray 1 holds the paper unturned and tray 2 holds it turned, both unlocked, giving
    // kFeedMaskUnturned | kFeedMaskTurned. A locked tray adds nothing.
    std::uint16_t mask = 0;
    for (const ScanTray& entry : kAutomaticScan) {
        if (IsScanTrayUsable(context, entry)) mask |= TrayFeedMask(context, *entry.tray, paper);
    }
    return mask;
}

std::uint16_t CurrentSource(DriverContext* context)
{
    return static_cast<std::uint16_t>(ReadFinishingItem(context, dmDefaultSource));
}

// ---- free sizes ----------------------------------------------------------------------------------------

constexpr std::int32_t kStrictFreeSizeWidth = 8501;
constexpr std::int32_t kNarrowFinisherWidth = 10865;
constexpr std::int32_t kWideFinisherWidth = 12045;

constexpr std::uint16_t kNarrowFinisherItems[] = {rdmOutputOption2TypeFIN3NA, rdmOutputOption2TypeFIN2NA,
                                                  rdmOutputOption2TypeFIN4NA2, rdmOutputOption2TypeFIN2EU};
constexpr std::uint16_t kWideFinisherItems[] = {rdmOutputOption2TypeFIN3EU, rdmOutputOption2TypeFIN4EU,
                                                rdmOutputOption2TypeFIN2NoPunch};
constexpr std::uint16_t kWidePunchItems[] = {rdmOutputOption2TypeFIN3EU, rdmOutputOption2TypeFIN2EU,
                                             rdmOutputOption2TypeFIN4EU, rdmOutputOption2TypeFIN2NoPunch};

// The width item of a free-size paper; 0 for any other paper.
std::uint16_t FreeSizeWidthItem(std::uint16_t paper)
{
    // The distance between consecutive width items, taken from the first two slots.
    constexpr std::uint16_t kSlotStride = wdmFreeSize2Width - wdmFreeSize1Width;
    if (paper == kPaperFreeSize) return rdmPaperFreeSizeWidth;
    if (paper == kPaperPrinterFreeSize) return rdmPrintFreeSizeWidth;
    // The ten numbered free-size papers map to evenly spaced width items; for example paper 386
    // maps to wdmFreeSize1Width plus two strides.
    if (paper >= 384 && paper <= 393)
        return static_cast<std::uint16_t>(wdmFreeSize1Width + (paper - 384) * kSlotStride);
    return 0;
}

// The width in 1/1200 inch. The widths are 32-bit items: the whole value is
// compared, so that a width past 32767 dots never reads as a narrow one.
std::int32_t FreeSizeWidth(DriverContext* context, std::uint16_t widthItem)
{
    return static_cast<std::int32_t>(GetItemOption(context, widthItem));
}

bool IsPunchTypeIn(DriverContext* context, std::uint32_t first, std::uint32_t last)
{
    // Both bounds are inclusive.
    const std::uint32_t punchType = ReadFinishingItem(context, rdmPunchType);
    return punchType >= first && punchType <= last;
}

}  // namespace

std::uint32_t ReadFinishingItem(DriverContext* context, std::uint16_t itemId)
{
    // Without a context every item reads as 0, so no option bit is ever set.
    if (!context) return 0;
    const int slot = FindCacheSlot(itemId);
    // Items without a slot, and contexts without a work area, go straight to GetItemValue and are
    // never cached.
    if (slot < 0 || !context->workArea) return GetItemValue(context, itemId);
    // A reference into the cache, so the lookup below stores the descriptor for later reads. A
    // slot still null after the lookup is looked up again on the next read.
    SettingItemDescriptor*& cached = context->workArea->judgeDescriptorCache[slot];
    if (!cached) cached = FindItem(context, itemId);
    return ReadItemValue(context, cached);
}

BOOL FinisherGroupTest(DriverContext* context, FinisherGroup group)
{
    for (const FinisherGroupRow& row : kFinisherGroups) {
        // An empty moreItems span makes the second AnyItemSet false, so single-set rows test only
        // items. A group with no row returns FALSE.
        if (row.group == group) return AnyItemSet(context, row.items) || AnyItemSet(context, row.moreItems);
    }
    return FALSE;
}

BOOL FinisherPaperListTest(DriverContext* context, PaperList list, std::uint16_t paper, BOOL extend)
{
    for (const PaperListRow& row : kPaperLists) {
        if (row.list != list) continue;
        // Exclusion rows pass any paper absent from the list and ignore extend.
        if (row.exclusion) return !Contains(row.papers, paper);
        // With extend FALSE only the row's own papers count. With extend TRUE, an unlisted A5
        // passes Fin4, whose row extends to A5, but not Dom, whose row does not.
        return Contains(row.papers, paper) || (extend && IsInExtension(context, row, paper));
    }
    return FALSE;
}

BOOL IsPaperLoadedInSource(DriverContext* context, std::uint16_t source, std::uint16_t paper,
                           std::uint32_t orientationBit)
{
    // Any orientation other than these two is rejected before the mask bit is tested.
    if (orientationBit != kFeedUnturned && orientationBit != kFeedTurned) return FALSE;
    // Tests the bit at position orientationBit of the source's orientation mask.
    return (SourceFeedMask(context, source, paper) & (1u << orientationBit)) != 0;
}

BOOL IsPaperLoadedInCurrentSource(DriverContext* context, std::uint16_t paper, std::uint32_t orientationBit)
{
    return IsPaperLoadedInSource(context, CurrentSource(context), paper, orientationBit);
}

BOOL IsPaperLoadedInInsertSource(DriverContext* context, std::uint16_t paper, std::uint32_t orientationBit)
{
    std::uint16_t source = CurrentSource(context);
    // The automatic source is replaced by kSourceTray1, so the automatic scan is not used here and
    // only that source's tray is checked.
    if (source == kSourceAutomatic) source = kSourceTray1;
    return IsPaperLoadedInSource(context, source, paper, orientationBit);
}

std::uint16_t GetPaperFeedOrientations(DriverContext* context, std::uint16_t paper)
{
    // The mask can hold both orientations when the current source is automatic and different trays
    // hold the paper each way.
    return SourceFeedMask(context, CurrentSource(context), paper);
}

BOOL IsPaperInSource(DriverContext* context, std::uint16_t source, std::uint16_t paper)
{
    // TRUE when the source holds the paper in either orientation.
    return SourceFeedMask(context, source, paper) != 0;
}

BOOL GetSourceTrayPaper(DriverContext* context, std::uint16_t source, std::int16_t* paper, std::int32_t* orientationBit)
{
    // The external source is matched here because FindSourceTray does not know it.
    const Tray* tray = source == kSourceExternal ? &kExternalTray : FindSourceTray(context, source);
    // On FALSE both outputs are left untouched. On success both pointers are written, and
    // orientationBit gets the raw orientation item, which TrayFeedMask treats as turned whenever
    // it is nonzero.
    if (!tray) return FALSE;
    *paper = static_cast<std::int16_t>(ReadFinishingItem(context, tray->paperItem));
    *orientationBit = static_cast<std::int32_t>(ReadFinishingItem(context, tray->orientationItem));
    return TRUE;
}

BOOL IsFinishingLandscape(DriverContext* context)
{
    constexpr std::uint32_t kPortrait = 1;
    constexpr std::uint32_t kLastTurningNupType = 18;
    constexpr std::uint32_t kFirstTurningDuplexType = 17;
    // The layout counts as turned when N-up is on with a type from 1 to 18, or duplex is on with a
    // type of 17 or more. A turned layout reports landscape exactly when the orientation is
    // portrait.
    const bool portrait = ReadFinishingItem(context, dmOrientation) == kPortrait;
    // Only the low 16 bits of the N-up type are compared.
    const std::uint32_t nupType = ReadFinishingItem(context, rdmNUPType) & 0xFFFF;
    if (ReadFinishingItem(context, rdmFuncSelectNup) == 1 && nupType >= 1 && nupType <= kLastTurningNupType)
        return portrait;
    if (ReadFinishingItem(context, rdmFuncSelectDuplex) == 1 &&
        ReadFinishingItem(context, rdmDuplexType) >= kFirstTurningDuplexType)
        return portrait;
    // Example: orientation 1 with N-up on and type 4 gives TRUE. Orientation 1 with neither N-up
    // nor a turning duplex gives FALSE.
    return !portrait;
}

BOOL IsFreeSizeWideForFinisher(DriverContext* context, BOOL strict, std::uint16_t paper)
{
    const std::uint16_t widthItem = FreeSizeWidthItem(paper);
    // Papers that are not free size always pass.
    if (widthItem == 0) return TRUE;
    const std::int32_t width = FreeSizeWidth(context, widthItem);
    // Strict mode ignores the installed finisher. A width equal to a limit does not count as wide,
    // here and below.
    if (strict) return width > kStrictFreeSizeWidth;
    // Narrow finishers are checked first, and FIN2EU appears only in the narrow list, so it takes
    // the narrow limit. Example: width 11000 passes with FIN3NA installed but fails with only
    // FIN3EU installed, since 11000 is not above 12045.
    if (AnyItemSet(context, kNarrowFinisherItems)) return width > kNarrowFinisherWidth;
    if (AnyItemSet(context, kWideFinisherItems)) return width > kWideFinisherWidth;
    // With none of these finishers installed, any width passes.
    return TRUE;
}

BOOL IsFreeSizeWideForPunch(DriverContext* context, BOOL strict, std::uint16_t paper)
{
    const std::uint16_t widthItem = FreeSizeWidthItem(paper);
    if (widthItem == 0) return TRUE;
    const std::int32_t width = FreeSizeWidth(context, widthItem);
    if (strict) return width > kStrictFreeSizeWidth;
    // The narrow limit applies only with punch type 17 to 19. FIN2EU is in both this list and
    // kWidePunchItems, so with punch type 34 it falls through to the wide limit.
    if (AnyItemSet(context, kNarrowFinisherItems) && IsPunchTypeIn(context, 17, 19))
        return width > kNarrowFinisherWidth;
    if (AnyItemSet(context, kWidePunchItems) && IsPunchTypeIn(context, 33, 35)) return width > kWideFinisherWidth;
    // An installed finisher whose punch type lies outside both ranges accepts any width.
    return TRUE;
}

}  // namespace vexl
