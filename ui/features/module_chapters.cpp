// Chapter pages and cover trays of the interface library.
#include "ui/features/module_chapters.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/core/switches.h"
#include "common/storage/module_chapters.h"
#include "platform/gdi.h"
#include "ui/pages/button_controls.h"
#include "ui/pages/choice_controls.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/page_refresh.h"
#include "ui/services/controls.h"
#include "ui/services/messages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vexl::ui {
namespace {

// Commands 300 to 307 belong to this module. Add, Delete and Delete all are handled here, and the
// rest go to ChapterModuleCommand.
constexpr std::uint16_t kCommandAdd = 300;
constexpr std::uint16_t kCommandDelete = 301;
constexpr std::uint16_t kCommandDeleteAll = 302;
constexpr std::uint16_t kFirstCommand = 300;
constexpr std::uint16_t kLastCommand = 307;

constexpr std::int16_t kPageListEdit = 2776;
// The rows of both lists are drawn by DrawChapterRow from the chapter records.
constexpr std::int16_t kChapterList = 2800;   // page 1044
constexpr std::int16_t kOverviewList = 2813;  // page 1042
constexpr std::int16_t kDeleteButton = 2802;
constexpr std::int16_t kDeleteAllButton = 2803;
constexpr std::int16_t kChapterTrayCombo = 2771;
constexpr std::int16_t kChaptersOnBox = 2726;
// Size, in WCHARs, of the buffer the page list text is read into.
constexpr int kPageTextChars = 513;
// The text of each placeholder row. DrawChapterRow paints rows from the chapter records, not from
// this text, so the rows only set the list's row count.
constexpr WCHAR kPlaceholderRow[] = u"ABCDEFG";

constexpr std::uint16_t kStringDeleteOne = 10064;
constexpr std::uint16_t kStringDeleteAll = 12001;
constexpr std::uint16_t kStringChapterOnDocumentTray = 10074;
// The build feature that keeps the older text of the character refusal.
constexpr std::uint32_t kOldCharacterTextFeature = 9;
// dmDefaultSource 7: the printer chooses the tray.
constexpr std::uint32_t kAutomaticTray = 7;

// The tray combos whose rows mark the tray the printer reports as default.
struct DefaultTrayCombo {
    std::int16_t controlId;
    std::uint16_t defaultItem;
    std::uint8_t bidiBit;
    std::uint16_t markString;
};
// The three cover combos share one default item and mark. A row is marked when its stored value
// equals the default item and the bidi bit is on.
constexpr DefaultTrayCombo kDefaultTrayCombos[] = {
    {2440, rdmCoverDefTray, 0x01, 916},         // front cover
    {2752, rdmCoverDefTray, 0x01, 916},         // back cover
    {2781, rdmCoverDefTray, 0x01, 916},         // back cover dialog
    {2443, rdmMPDefTray, 0x02, 911},            // mark sheet
    {2846, rdmReverseCoverDefTray, 0x40, 919},  // reverse cover
};

// The chapter trays: default tray n of the printer, or a tray whose class is
// in the printer's separator-tray set n.
struct ChapterTrayMark {
    // separatorSet is an item whose value is a bit set indexed by tray class.
    std::uint16_t defaultItem;
    std::uint8_t bidiBit;
    std::uint16_t separatorSet;
    std::uint16_t markString;
};
// Only the first wdmChapterTrayMax entries are consulted, in this order, and the first entry that
// matches gives the mark.
constexpr ChapterTrayMark kChapterTrayMarks[] = {
    {rdmChapterDefTray1, 0x04, rdmTrayChapterSep1, 912},
    {rdmChapterDefTray2, 0x08, rdmTrayChapterSep2, 913},
    {rdmChapterDefTray3, 0x10, rdmTrayChapterSep3, 914},
};

// The tray labels of the cover and chapter pages: how each is painted and
// the tray it names by its tray class (Tray 1 is class 1, Tray 4 class 4).
// A label of a tray the printer does not offer (its tray unit is not
// installed) is hidden.
struct TrayLabel {
    // variant is passed to PaintTrayLabel unchanged, and trayClass is used when the label has no
    // bound setting.
    std::int16_t controlId;
    TrayLabelVariant variant;
    int trayClass;
};
// Looked up by controlId in table order, and the first match wins.
constexpr TrayLabel kTrayLabels[] = {
    // The front cover, separator sheet, reverse cover and chapter dialogs.
    {2458, kTrayLabelFull, 0}, {2459, kTrayLabelFull, 1}, {2460, kTrayLabelFull, 2}, {2541, kTrayLabelFull, 3},
    {2462, kTrayLabelFull, 0}, {2463, kTrayLabelFull, 1}, {2464, kTrayLabelFull, 2}, {2544, kTrayLabelFull, 3},
    {2847, kTrayLabelFull, 0}, {2848, kTrayLabelFull, 1}, {2849, kTrayLabelFull, 2}, {2850, kTrayLabelFull, 3},
    {2772, kTrayLabelFull, 0}, {2782, kTrayLabelFull, 1}, {2783, kTrayLabelFull, 2}, {2786, kTrayLabelFull, 3},
    {2518, kTrayLabelFull, 0}, {2519, kTrayLabelFull, 1},
    // The back cover dialog's trays and the overview page's.
    {2754, kTrayLabelFull, 0}, {2760, kTrayLabelFull, 1}, {2761, kTrayLabelFull, 2}, {2764, kTrayLabelFull, 3},
    {2717, kTrayLabelFull, 0}, {2718, kTrayLabelFull, 1}, {2719, kTrayLabelFull, 2}, {2720, kTrayLabelFull, 3},
};

// Row texts: the kinds 0 to 3 and the print sides 0 to 2.
constexpr std::uint16_t kKindStrings[] = {906, 907, 908, 13535};
// Indexed by a record's print value; a value past the table leaves its column empty.
constexpr std::uint16_t kPrintStrings[] = {915, 909, 910};
// Where the five columns start, in 320ths of the row's left + right.
constexpr int kColumnStarts[] = {0, 24, 50, 142, 246};
// Example: for a row with left 2 and right 302 the base is 304, so column 1 starts at 304*24/320 =
// 22 and column 2 at 304*50/320 = 47.
constexpr int kColumnScale = 320;

std::u16string Decimal(std::int64_t value)
{
    // The digits and any minus sign are ASCII, so widening each char gives the same text.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void CopyLabel(PageLabel& label, const std::u16string& text)
{
    // lstrcpynW stops at kPageLabelChars - 1 characters and always terminates the copy, so longer
    // labels are cut.
    lstrcpynW(label, text.c_str(), kPageLabelChars);
}

HWND ControlWindow(PageDesc* page, std::int16_t controlId)
{
    // nullptr when the page or its window is missing, so callers may pass a dialog that is not
    // open.
    return page != nullptr && page->window != nullptr ? GetDlgItem(static_cast<HWND>(page->window), controlId)
                                                      : nullptr;
}

void FocusPageEdit(PageDesc* dialog)
{
    if (HWND edit = ControlWindow(dialog, kPageListEdit)) SetFocus(edit);
}

void RepaintList(PageDesc* dialog)
{
    if (HWND list = ControlWindow(dialog, kChapterList)) InvalidateRect(list, nullptr, TRUE);
}

int ShowWarning(DriverContext* context, PageDesc* dialog, std::uint16_t stringId)
{
    // With no dialog window the message has no owner.
    return ShowMessageWithStyle(context, static_cast<HWND>(dialog != nullptr ? dialog->window : nullptr), stringId,
                                MB_ICONWARNING, MB_OK);
}

// ---- the page list ---------------------------------------------------------------------------

// A page number of the text [begin, end): digits only, 1 to 30000. A run
// of more than five digits is out of range however it starts.
bool ReadPageNumber(std::u16string_view digits, std::int32_t* page)
{
    // "00001" reads as 1 and is accepted, while "000001" is refused by its length alone. Five
    // digits at most also keep the value within int32.
    if (digits.empty() || digits.size() > 5) return false;
    std::int32_t value = 0;
    for (WCHAR c : digits) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    *page = value;
    // *page is written even when the value is out of range, and "0" fails here.
    return value >= 1 && value <= kLastChapterPage;
}

// The values read so far, with their labels.
class PageListBuilder {
public:
    // Fills caller-owned arrays that must hold limit entries; nothing is freed or copied.
    PageListBuilder(int limit, std::int32_t* values, PageLabel* labels)
        : limit_(limit), values_(values), labels_(labels)
    {
    }
    // A linear scan over the entries filled so far.
    bool Has(std::int32_t page) const { return std::find(values_, values_ + count_, page) != values_ + count_; }
    // false when the list is full.
    bool Add(std::int32_t page, const std::u16string& label)
    {
        // A limit of 0 refuses the first page.
        if (count_ >= limit_) return false;
        values_[count_] = page;
        CopyLabel(labels_[count_], label);
        ++count_;
        return true;
    }
    int count() const { return count_; }

private:
    int limit_;
    std::int32_t* values_;
    PageLabel* labels_;
    int count_ = 0;
};

// Takes the ranges out of the text, first to last. 0 or the refusal.
std::uint16_t ReadRanges(std::u16string& text, bool keepRanges, PageListBuilder& list)
{
    // Each pass finds the first "-" again in the shrinking text, because the range just read is
    // erased. Example: "3,5-7,9" reads start "5" and end "7", adds 5, 6 and 7, and erases "5-7,"
    // to leave "3,9" for ReadSingles.
    for (std::size_t dash = text.find(u'-'); dash != std::u16string::npos; dash = text.find(u'-')) {
        const WCHAR after = dash + 1 < text.size() ? text[dash + 1] : u'\0';
        // A leading "-", or a "-" followed by ",", another "-" or the end, is a format refusal.
        if (dash == 0 || after == u',' || after == u'-' || after == u'\0') return kStringPageListFormat;
        const std::size_t comma = text.rfind(u',', dash);
        // rfind looks at or before the dash; a "," at position 0 means the text opens with an
        // empty entry.
        if (comma == 0) return kStringPageListFormat;
        const std::size_t startAt = comma == std::u16string::npos ? 0 : comma + 1;
        const std::size_t nextComma = text.find(u',', dash);
        const std::size_t endAt = nextComma == std::u16string::npos ? text.size() : nextComma;
        const std::u16string_view start(text.data() + startAt, dash - startAt);
        const std::u16string_view end(text.data() + dash + 1, endAt - dash - 1);
        // "1-2-3" is refused here, because its end part "2-3" still holds a dash.
        if (end.find(u'-') != std::u16string_view::npos) return kStringPageListFormat;
        std::int32_t first = 0, last = 0;
        if (!ReadPageNumber(start, &first) || !ReadPageNumber(end, &last)) return kStringPageListFormat;
        // Reversed ranges are accepted: "9-4" is read as 4 to 9.
        if (last < first) std::swap(first, last);
        if (keepRanges) {
            // With ranges kept, each range is one entry whose value is its first page and whose
            // label is "4-9", or just "4" when both ends match. No duplicate check is made on this
            // path.
            const std::u16string label = first == last ? Decimal(first) : Decimal(first) + u"-" + Decimal(last);
            if (!list.Add(first, label)) return kStringChapterListFull;
        } else {
            // Each page of the range becomes its own entry, and a page already in the list is
            // skipped rather than refused.
            for (std::int32_t page = first; page <= last; ++page)
                if (!list.Has(page) && !list.Add(page, Decimal(page))) return kStringChapterListFull;
        }
        // The range goes with the "," after it, or at the end with the one before.
        if (nextComma != std::u16string::npos)
            text.erase(startAt, nextComma + 1 - startAt);
        else
            text.erase(comma == std::u16string::npos ? 0 : comma);
    }
    return 0;
}

// The single pages left. 0 or the refusal.
std::uint16_t ReadSingles(const std::u16string& text, PageListBuilder& list)
{
    // Only single pages are left here, since ReadRanges has erased every range.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t comma = text.find(u',', at);
        const std::size_t end = comma == std::u16string::npos ? text.size() : comma;
        std::int32_t page = 0;
        // An empty entry, as in "3,,4" or a leading ",", fails ReadPageNumber and is refused.
        if (!ReadPageNumber(std::u16string_view(text.data() + at, end - at), &page)) return kStringPageListFormat;
        // Repeated pages are dropped silently, and only a full list refuses.
        if (!list.Has(page) && !list.Add(page, Decimal(page))) return kStringChapterListFull;
        if (comma == std::u16string::npos) break;
        at = comma + 1;  // a "," at the very end ends the list
    }
    return 0;
}

// ---- the chapter list ------------------------------------------------------------------------

int SelectedRow(HWND list)
{
    // LB_GETCURSEL gives -1 when no row is selected, the same as for a missing list.
    return list != nullptr ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
}

void SetChapterCount(DriverContext* context, int count)
{
    SetItemValue(context, wdmChapterNum, static_cast<std::uint32_t>(count));
}

// The saved count before a change that a cancelled dialog takes back.
void SaveChapterCount(DriverContext* context)
{
    // Called when the chapter dialog's page-list edit initialises and again before each delete or
    // clear, so a cancel restores the count saved last.
    context->workArea->savedChapterCount = GetItemValue(context, wdmChapterNum);
}

std::u16string TrayText(DriverContext* context, std::int16_t tray)
{
    // An empty text when there is no chapter tray item. Otherwise the stored tray value is mapped
    // to its option, and the option to the option's string.
    const SettingItemDescriptor* item = FindItem(context, wdmChapterTray);
    if (item == nullptr) return {};
    const std::uint32_t option = OptionFromStoredValue(context, item, static_cast<std::uint16_t>(tray));
    return LoadUiText(context, MapOptionToStringId(option));
}

// The five texts of a row.
std::vector<std::u16string> RowTexts(DriverContext* context, int index, const ChapterRecord* record)
{
    // Five empty strings. Column 0 always shows the 1-based row number, and the other columns stay
    // empty for a missing record or one with page 0.
    std::vector<std::u16string> texts(std::size(kColumnStarts));
    texts[0] = Decimal(index + 1);
    if (record == nullptr || record->page == 0) return texts;
    // The tray and print columns are filled only for the tray and range kinds.
    const bool trayKind = record->kind == kChapterKindTray || record->kind == kChapterKindRange;
    // A range row shows its stored range text, and every other kind shows its page number.
    texts[1] = record->kind == kChapterKindRange ? std::u16string(record->pageRange) : Decimal(record->page);
    if (record->kind < std::size(kKindStrings)) texts[2] = LoadUiText(context, kKindStrings[record->kind]);
    if (trayKind) {
        texts[3] = TrayText(context, record->tray);
        if (record->print < std::size(kPrintStrings)) texts[4] = LoadUiText(context, kPrintStrings[record->print]);
    }
    return texts;
}

// ---- the snapshot levels of the chapter list -------------------------------------------------

// Each level of the settings snapshot stack keeps the chapter list as it
// was when the level was taken, and the levels move as the store's do: a
// later push cannot overwrite what an earlier level restores.
FeaturePageState& Features(DriverContext* context)
{
    // Lives in the context's work area, so each context has its own levels.
    return context->workArea->features;
}

void FreeSavedLevel(DriverContext* context, int level)
{
    FeaturePageState& state = Features(context);
    FreeIfNotNull(state.savedChapterLists[level]);
    state.savedChapterLists[level] = nullptr;
    // The capacity is reset with the pointer, so a freed level restores nothing.
    state.savedChapterCapacity[level] = 0;
}

ChapterRecord* CopyRecords(const ChapterRecord* list, std::uint32_t records)
{
    // A null or empty source, or a failed allocation, gives nullptr; records counts whole
    // ChapterRecords.
    if (list == nullptr || records == 0) return nullptr;
    auto* copy = static_cast<ChapterRecord*>(AllocZeroed(records * sizeof(ChapterRecord)));
    if (copy != nullptr) std::memcpy(copy, list, records * sizeof(ChapterRecord));
    return copy;
}

void SaveChapterLevel(DriverContext* context)
{
    FeaturePageState& state = Features(context);
    // The oldest level is freed before the shift, because the shift overwrites its pointer. For
    // three levels, [A,B,C] frees C and becomes [new,A,B].
    FreeSavedLevel(context, kStoreSnapshotLevels - 1);
    for (int level = kStoreSnapshotLevels - 1; level > 0; --level) {
        state.savedChapterLists[level] = state.savedChapterLists[level - 1];
        state.savedChapterCapacity[level] = state.savedChapterCapacity[level - 1];
    }
    const ContextWorkArea* work = context->workArea;
    state.savedChapterLists[0] = CopyRecords(work->chapters, work->chapterCapacity);
    // A failed copy leaves capacity 0, so a later restore copies nothing from this level.
    state.savedChapterCapacity[0] = state.savedChapterLists[0] != nullptr ? work->chapterCapacity : 0;
}

// Level 1 goes; the older levels move up and the oldest stays as it was,
// as the store's levels do.
void DropChapterLevel(DriverContext* context)
{
    FeaturePageState& state = Features(context);
    // For three levels, [A,B,C] frees A, shifts to [B,C,C], and then gives the last slot its own
    // copy of C, so no two levels share one buffer that could be freed twice.
    FreeSavedLevel(context, 0);
    for (int level = 0; level + 1 < kStoreSnapshotLevels; ++level) {
        state.savedChapterLists[level] = state.savedChapterLists[level + 1];
        state.savedChapterCapacity[level] = state.savedChapterCapacity[level + 1];
    }
    const int oldest = kStoreSnapshotLevels - 1;
    state.savedChapterLists[oldest] =
        CopyRecords(state.savedChapterLists[oldest - 1], state.savedChapterCapacity[oldest - 1]);
    state.savedChapterCapacity[oldest] =
        state.savedChapterLists[oldest] != nullptr ? state.savedChapterCapacity[oldest - 1] : 0;
}

void RestoreChapterLevel(DriverContext* context)
{
    FeaturePageState& state = Features(context);
    ContextWorkArea* work = context->workArea;
    const ChapterRecord* saved = state.savedChapterLists[0];
    if (saved != nullptr && work->chapters != nullptr) {
        // Only the smaller of the two capacities is copied, and live records past the saved
        // capacity are cleared.
        const std::uint32_t records = std::min(state.savedChapterCapacity[0], work->chapterCapacity);
        std::memcpy(work->chapters, saved, records * sizeof(ChapterRecord));
        for (std::uint32_t i = records; i < work->chapterCapacity; ++i) work->chapters[i] = ChapterRecord{};
    }
    // The level is dropped even when there was nothing to copy, so this level stack stays in step
    // with the store's.
    DropChapterLevel(context);
}

void ForgetChapterLevels(DriverContext* context)
{
    // Frees every level, so it must run only once the levels hold no pointers still in use.
    for (int level = 0; level < kStoreSnapshotLevels; ++level) FreeSavedLevel(context, level);
}

// ---- the trays -------------------------------------------------------------------------------

bool IsBidiDefault(DriverContext* context, std::uint8_t bidiBit, std::uint16_t defaultItem, std::uint32_t stored)
{
    // A default mark needs both the bidi bit and an exact match of the default item with the row's
    // stored value.
    return (GetBidiFuncBits(context) & bidiBit) != 0 && GetItemValue(context, defaultItem) == stored;
}

// Empties the combo, adds a row per offered tray with its mark (0: none),
// and selects the setting's row.
template <typename MarkOf> void FillTrayRows(DriverContext* context, PageDesc* page, PageItem* combo, MarkOf markOf)
{
    const HWND window = ItemWindow(combo);
    SettingItemDescriptor* descriptor = nullptr;
    GetItemValueByUiId(context, combo->symbolKey, &descriptor);
    // With no combo window or no setting descriptor, the combo is left as it was and is not
    // emptied.
    if (window == nullptr || descriptor == nullptr) return;
    SendMessageW(window, CB_RESETCONTENT, 0, 0);
    for (const std::uint16_t option : ListOfferedOptions(context, GetControlUiEntry(context, combo))) {
        std::u16string text = LoadUiText(context, MapOptionToStringId(option));
        // The mark is computed from the option and the stored value the setting would hold for it.
        const std::uint16_t mark = markOf(option, StoredValueFromOption(context, descriptor, option));
        if (mark != 0) text += u"   " + LoadUiText(context, mark);
        const LRESULT row = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The option is kept as row data, so a row that failed to add is simply skipped.
        if (row >= 0) SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(row), option);
    }
    // The selection is set from the current setting after all rows are in.
    RefreshChoiceSelection(context, page, combo);
}

void FillChapterTrayCombo(DriverContext* context, PageDesc* page, PageItem* combo)
{
    // Clamped to the three table entries: a maximum of 5 uses all three, and 0 marks no row.
    const int trays = std::clamp(static_cast<int>(GetItemValue(context, wdmChapterTrayMax)), 0,
                                 static_cast<int>(std::size(kChapterTrayMarks)));
    FillTrayRows(context, page, combo, [&](std::uint16_t option, std::uint32_t stored) -> std::uint16_t {
        const std::uint32_t trayClass = MapTrayClass(option);
        for (int n = 0; n < trays; ++n) {
            const ChapterTrayMark& mark = kChapterTrayMarks[n];
            // The class is checked to be below 32, so the shift stays inside the 32-bit set; class
            // 2 tests bit value 4.
            const bool separator = trayClass < 32 && ((GetItemValue(context, mark.separatorSet) >> trayClass) & 1) != 0;
            // The first n that matches wins. A tray that is both default tray 1 and in separator
            // set 2 gets the first mark.
            if (IsBidiDefault(context, mark.bidiBit, mark.defaultItem, stored) || separator) return mark.markString;
        }
        return 0;
    });
}

// Hides the label of a tray the printer does not offer; its hidden state
// keeps it hidden through the page's refreshes.
void HideUninstalledTray(DriverContext* context, PageItem* item, const TrayLabel& label)
{
    // A tray's class is its tray index among the paper sources.
    if (IsTrayOffered(context, label.trayClass)) return;
    // The hidden field is replaced by 1 and every other state bit is kept.
    item->state = static_cast<std::uint16_t>((item->state & ~kItemHiddenMask) | 1);
    if (HWND window = ItemWindow(item)) ShowWindow(window, SW_HIDE);
}

int PaintLabel(DriverContext* context, PageDesc* page, PageItem* item, UINT message)
{
    for (const TrayLabel& label : kTrayLabels) {
        // Controls that are not in the label table return 0.
        if (label.controlId != item->controlId) continue;
        // At dialog init a label is only hidden or left alone; it is painted on later messages.
        if (message == WM_INITDIALOG) {
            HideUninstalledTray(context, item, label);
            return 0;
        }
        // A label bound to a tray setting names that tray.
        SettingItemDescriptor* descriptor = nullptr;
        const std::uint32_t value =
            item->symbolKey != 0 ? GetItemValueByUiId(context, item->symbolKey, &descriptor) : 0;
        // A label bound to a tray setting paints the tray its value selects, and an unbound label
        // paints its fixed class.
        const int tray = descriptor != nullptr
                             ? static_cast<int>(MapTrayClass(OptionFromStoredValue(context, descriptor, value)))
                             : label.trayClass;
        return PaintTrayLabel(context, page, item, message, tray, label.variant);
    }
    return 0;
}

// The page paints its background over its labels: each shown label paints
// itself again once the page is done, as its own erase has it do.
void RepaintTrayLabelsAfterPage(PageDesc* page)
{
    for (const TrayLabel& label : kTrayLabels) {
        const HWND window = ControlWindow(page, label.controlId);
        // Posted rather than sent, so each label repaints after the page's own paint has returned.
        if (window != nullptr && IsWindowVisible(window)) PostMessageW(window, WM_PAINT, 0, 0);
    }
}

// The tray combos and labels of every page of the module.
int HandleTrayControls(DriverContext* context, PageDesc* page, PageItem* item, UINT message)
{
    // Default tray combos are filled only at dialog init, and that fill returns 1; every other
    // case goes to PaintLabel.
    if (message == WM_INITDIALOG) {
        for (const DefaultTrayCombo& combo : kDefaultTrayCombos) {
            if (combo.controlId != item->controlId) continue;
            return FillDefaultTrayCombo(context, page, item, combo.defaultItem, combo.bidiBit, combo.markString);
        }
    }
    return PaintLabel(context, page, item, message);
}

// ---- the chapter pages -----------------------------------------------------------------------

void FillPlaceholderRows(DriverContext* context, PageItem* item)
{
    const HWND list = ItemWindow(item);
    if (list == nullptr) return;
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // Chapters are revalidated before the limit is read, so the row count reflects any change that
    // revalidation makes.
    NotifySettingsModules(context, kModuleEventRevalidateChapters, nullptr);
    const int rows = GetChapterLimit(context);
    // One row per chapter the list can hold, and the first row is selected.
    for (int row = 0; row < rows; ++row) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPlaceholderRow));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Chapters switched on while a chapter takes its paper from the document's
// own tray: a warning, once.
void WarnChapterOnDocumentTray(DriverContext* context, PageDesc* page)
{
    const std::uint32_t documentTray = GetItemValue(context, dmDefaultSource);
    const int count = GetChapterEntryCount(context);
    // A document tray set to automatic, or an empty chapter list, gives no warning.
    if (documentTray == kAutomaticTray || count == 0) return;
    const ChapterRecord* list = EnsureChapterList(context);
    for (int i = 0; list != nullptr && i < count; ++i) {
        // The chapter tray is compared by its low 16 bits, and the first match warns and stops, so
        // several matches still show one warning.
        if (static_cast<std::uint16_t>(list[i].tray) != documentTray) continue;
        ShowWarning(context, page, kStringChapterOnDocumentTray);
        return;
    }
}

int HandleChapterPage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                      LPARAM lParam)
{
    switch (item->controlId) {
    case kChapterTrayCombo:
        // The combo is filled only at init, and the answer 1 ends handling there.
        if (message != WM_INITDIALOG) break;
        FillChapterTrayCombo(context, page, item);
        return 1;
    case kPageListEdit:
        if (message != WM_INITDIALOG || page->pageId != kPageDialogChapter) break;
        // On the chapter dialog the page text is emptied and the chapter count saved for a cancel,
        // and 0 is returned.
        if (SettingItemDescriptor* text = FindItem(context, wdmChapterPage)) SetItemString(context, text, u"");
        SaveChapterCount(context);
        return 0;
    case kChapterList:
    case kOverviewList:
        if (message == WM_DRAWITEM) {
            DrawChapterRow(context, page, item, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        }
        if (message == WM_INITDIALOG) {
            FillPlaceholderRows(context, item);
            return 1;
        }
        // The rows are chapters, not options of the list's setting: a new
        // selection only refreshes the page.
        if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
            RefreshPage(context, page, TRUE);
            return 1;
        }
        break;
    case kChaptersOnBox:
        // The warning appears only when the box is checked while rdmFuncSelectChapter is 0, and
        // the answer is 0 either way.
        if (message == WM_COMMAND && ItemWindow(item) != nullptr &&
            SendMessageW(ItemWindow(item), BM_GETCHECK, 0, 0) == BST_CHECKED &&
            GetItemValue(context, rdmFuncSelectChapter) == 0)
            WarnChapterOnDocumentTray(context, page);
        return 0;
    default:
        break;
    }
    return 0;
}

// ---- commands --------------------------------------------------------------------------------

void AddChapterPages(DriverContext* context)
{
    PageDesc* dialog = FindPage(context, kPageDialogChapter);
    SettingItemDescriptor* textItem = FindItem(context, wdmChapterPage);
    if (dialog == nullptr || textItem == nullptr) return;
    // The order is: read the text, check its characters, parse, sort, then merge.
    WCHAR text[kPageTextChars] = {};
    GetItemString(context, textItem, text, kPageTextChars);
    // A character refusal is shown, focus moves back to the edit, and nothing is parsed.
    if (const std::uint16_t refusal = CheckPageListCharacters(text)) {
        ShowWarning(context, dialog, refusal);
        FocusPageEdit(dialog);
        return;
    }
    std::vector<std::int32_t> values(kPageListValues, 0);
    std::vector<PageLabel> labels(kPageListValues);
    // The labels are zeroed so entries the parse never fills hold empty text.
    std::memset(labels.data(), 0, labels.size() * sizeof(PageLabel));
    const int count = ParsePageList(context, dialog, values.data(), text, labels.data());
    // 0 (for example, empty text) ends here without a warning, and -1 means ParsePageList has
    // already shown one.
    if (count <= 0) return;
    SortPageList(values.data(), count, labels.data());
    MergeChapterEntriesUi(context, dialog, values.data(), labels.data());
}

void AskAndRun(DriverContext* context, std::uint16_t stringId, int (*step)(DriverContext*))
{
    PageDesc* dialog = FindPage(context, kPageDialogChapter);
    const HWND owner = static_cast<HWND>(dialog != nullptr ? dialog->window : nullptr);
    // The step runs only when the user answers OK, and its result is not used.
    if (ShowMessageWithStyle(context, owner, stringId, MB_ICONQUESTION, MB_OKCANCEL) == IDOK) step(context);
}

// Event 3 for the delete buttons: Delete is disabled unless the selected
// row holds a chapter, Delete all while the list holds none.
int DecideDeleteButton(DriverContext* context, DisabledStateEvent* record)
{
    // Other controls get 0, so the event is left to other handlers.
    if (record == nullptr || record->item == nullptr) return 0;
    if (record->controlId != kDeleteButton && record->controlId != kDeleteAllButton) return 0;
    if (record->controlId == kDeleteAllButton) {
        // Delete all stays enabled while at least one chapter exists.
        if (GetChapterEntryCount(context) > 0) return 0;
    } else {
        PageDesc* dialog = FindPage(context, kPageDialogChapter);
        const int row = SelectedRow(ControlWindow(dialog, kChapterList));
        // Delete stays enabled only when the selected row holds a real chapter; a placeholder row
        // past the count disables it.
        if (row >= 0 && row < GetChapterEntryCount(context)) return 0;
    }
    constexpr std::uint16_t kDisabledBits = 1u << kItemDisabledShift;
    // The two-bit disabled field becomes 1 and the other state bits are kept; result and decided
    // are both set to 1.
    record->item->state =
        static_cast<std::uint16_t>((record->item->state & ~(0x3u << kItemDisabledShift)) | kDisabledBits);
    record->result = 1;
    record->decided = 1;
    return 1;
}

}  // namespace

// ---- the page list ---------------------------------------------------------------------------

std::uint16_t CheckPageListCharacters(const WCHAR* text)
{
    // A null text passes. Only digits, "," and "-" are allowed, so spaces are refused too.
    for (const WCHAR* at = text; at != nullptr && *at != 0; ++at) {
        if ((*at >= u'0' && *at <= u'9') || *at == u',' || *at == u'-') continue;
        return IsBuildFeatureOn(kOldCharacterTextFeature) ? kStringPageListCharactersOld : kStringPageListCharacters;
    }
    return 0;
}

PageListResult ReadPageList(const WCHAR* text, int kind, int maxEntries, std::int32_t* values, PageLabel* labels)
{
    // A null text is read as empty, which gives count 0 and no refusal.
    std::u16string rest = text != nullptr ? text : u"";
    if (const std::uint16_t refusal = CheckPageListCharacters(rest.c_str())) return {0, refusal};
    // A negative limit becomes 0, and any page is then refused as a full list.
    PageListBuilder list(std::clamp(maxEntries, 0, kPageListValues), values, labels);
    // Ranges are taken out first, so ReadSingles sees only single pages. For the range kind each
    // range stays one labelled entry.
    std::uint16_t refusal = ReadRanges(rest, kind == kChapterKindRange, list);
    if (refusal == 0) refusal = ReadSingles(rest, list);
    // On any refusal the count is 0, even if entries were already written into the arrays.
    if (refusal != 0) return {0, refusal};
    return {list.count(), 0};
}

int ParsePageList(DriverContext* context, PageDesc* dialog, std::int32_t* values, const WCHAR* text, PageLabel* labels)
{
    const int kind = static_cast<int>(GetItemValue(context, wdmChapterKind));
    const int most = static_cast<int>(GetItemValue(context, wdmChapterMax));
    const PageListResult result = ReadPageList(text, kind, most, values, labels);
    // Returns the count, which may be 0, when there is no refusal; on a refusal it warns,
    // refocuses the edit and returns -1.
    if (result.refusal == 0) return result.count;
    ShowWarning(context, dialog, result.refusal);
    FocusPageEdit(dialog);
    return -1;
}

void SortPageList(std::int32_t* values, int count, PageLabel* labels)
{
    // A shell sort with halving gaps, which moves the labels with their values. Example: [9,3,7,1]
    // becomes [7,1,9,3] with gap 2, then [1,3,7,9] with gap 1.
    count = std::clamp(count, 0, kPageListValues);
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < count; ++i) {
            for (int j = i - gap; j >= 0 && values[j + gap] < values[j]; j -= gap) {
                std::swap(values[j], values[j + gap]);
                if (labels != nullptr) std::swap(labels[j], labels[j + gap]);
            }
        }
    }
    // Slots past count are zeroed, so values must hold kPageListValues entries.
    std::fill(values + count, values + kPageListValues, 0);
}

int MergeChapterEntriesUi(DriverContext* context, PageDesc* dialog, const std::int32_t* values, const PageLabel* labels)
{
    // The merge result also serves as the warning's string id when nothing was merged.
    const ChapterMergeResult result = MergeChapterPagesChecked(context, values, labels);
    if (result == kChapterMerged) {
        if (HWND list = ControlWindow(dialog, kChapterList)) {
            // The last chapter is selected, or row 0 when the list is empty.
            const int last = std::max(GetChapterEntryCount(context) - 1, 0);
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(last), 0);
        }
        RepaintList(dialog);
        return 0;
    }
    // A missing list gives no warning, but the edit is still refocused and the list repainted.
    if (result != kChapterNoList) ShowWarning(context, dialog, static_cast<std::uint16_t>(result));
    FocusPageEdit(dialog);
    RepaintList(dialog);
    return 1;
}

// ---- deleting --------------------------------------------------------------------------------

int DeleteChapterEntryUi(DriverContext* context)
{
    PageDesc* dialog = FindPage(context, kPageDialogChapter);
    const HWND listWindow = ControlWindow(dialog, kChapterList);
    // The list must hold limit + 1 records, because the shift reads list[limit] and then clears
    // it.
    ChapterRecord* list = EnsureChapterList(context);
    const int count = GetChapterEntryCount(context);
    const int row = SelectedRow(listWindow);
    // No list, no selection, or a selected placeholder row means nothing is deleted and 0 is
    // returned.
    if (list == nullptr || row < 0 || row >= count) return 0;
    const int limit = GetChapterLimit(context);
    for (int i = row; i < limit; ++i) list[i] = list[i + 1];
    list[limit] = ChapterRecord{};
    SaveChapterCount(context);
    SetChapterCount(context, count - 1);
    // Deleting row 1 of 3 keeps row 1 selected, and deleting row 2 of 3 selects row 1.
    const int selected = row < count - 1 ? row : std::max(row - 1, 0);
    SendMessageW(listWindow, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    RepaintList(dialog);
    return 1;
}

int ClearChapterEntriesUi(DriverContext* context)
{
    ChapterRecord* list = EnsureChapterList(context);
    if (list == nullptr) return 0;
    // Clears records 0 to limit, the same limit + 1 records that a delete shifts.
    for (int i = 0; i <= GetChapterLimit(context); ++i) list[i] = ChapterRecord{};
    SaveChapterCount(context);
    SetChapterCount(context, 0);
    PageDesc* dialog = FindPage(context, kPageDialogChapter);
    if (HWND listWindow = ControlWindow(dialog, kChapterList)) SendMessageW(listWindow, LB_SETCURSEL, 0, 0);
    RepaintList(dialog);
    return 1;
}

void CollectChapterTrays(DriverContext* context)
{
    RecountChapterTrays(context);
}

int GetChapterEntryCount(DriverContext* context)
{
    // Clamped, so a stored count above the limit reads as the limit and a negative one as 0.
    return std::clamp(static_cast<int>(GetItemValue(context, wdmChapterNum)), 0, GetChapterLimit(context));
}

// ---- drawing ---------------------------------------------------------------------------------

int DrawChapterRow(DriverContext* context, PageDesc* page, PageItem*, const DRAWITEMSTRUCT* draw)
{
    if (draw == nullptr || draw->hDC == nullptr) return 0;
    const HDC dc = draw->hDC;
    const RECT& row = draw->rcItem;
    if (draw->itemAction == ODA_DRAWENTIRE || draw->itemAction == ODA_SELECT) {
        // The overview page draws every row grey on button face, selected or not, while the
        // chapter dialog uses the highlight colours for its selected row.
        const bool overview = page != nullptr && page->pageId == kPageCvrmark;
        const bool selected = (draw->itemState & ODS_SELECTED) != 0;
        const int background = overview ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
        const int foreground = overview ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
        const COLORREF oldBack = SetBkColor(dc, GetSysColor(background));
        SetTextColor(dc, GetSysColor(foreground));
        const int index = static_cast<int>(draw->itemID);
        const int count = GetChapterEntryCount(context);
        // Rows at or past the count are placeholders, and their texts carry only the row number.
        const ChapterRecord* record = index < count ? GetChapterRecord(context, index) : nullptr;
        const std::vector<std::u16string> texts = RowTexts(context, index, record);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        // Centred vertically: a row 20 high with a font 16 high puts the text at top + 2.
        const int y = row.top + (row.bottom - row.top - metrics.tmHeight) / 2;
        const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        const HGDIOBJ oldPen = SelectObject(dc, pen);
        const int width = row.left + row.right;
        for (std::size_t column = 0; column < texts.size(); ++column) {
            RECT cell = row;
            cell.left = column == 0 ? row.left : width * kColumnStarts[column] / kColumnScale;
            // The last column runs to the row's right edge, and the other columns stop one pixel
            // before the next one starts.
            cell.right = column + 1 < texts.size() ? width * kColumnStarts[column + 1] / kColumnScale - 1 : row.right;
            if (column > 0) {
                // A separator line sits one pixel left of each column after the first.
                MoveToEx(dc, cell.left - 1, row.top, nullptr);
                LineTo(dc, cell.left - 1, row.bottom);
            }
            // ETO_OPAQUE fills the whole cell in the background colour, and the text starts one
            // pixel inside it.
            ExtTextOutW(dc, cell.left + 1, y, ETO_CLIPPED | ETO_OPAQUE, &cell, texts[column].c_str(),
                        static_cast<UINT>(texts[column].size()), nullptr);
        }
        MoveToEx(dc, row.left, row.bottom - 1, nullptr);
        LineTo(dc, row.right, row.bottom - 1);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
        SetBkColor(dc, oldBack);
    }
    // The focus rectangle is drawn for a focus action, and also when a full or selection redraw
    // happens while the row has focus.
    if (draw->itemAction == ODA_FOCUS || (draw->itemState & ODS_FOCUS) != 0) DrawFocusRect(dc, &row);
    return 0;
}

int FillDefaultTrayCombo(DriverContext* context, PageDesc* page, PageItem* combo, std::uint16_t defaultItem,
                         std::uint8_t bidiBit, std::uint16_t markString)
{
    // Always returns 1. A null context or combo just skips the fill.
    if (context == nullptr || combo == nullptr) return 1;
    FillTrayRows(context, page, combo, [&](std::uint16_t, std::uint32_t stored) -> std::uint16_t {
        // The mark ignores the option and depends only on the row's stored value.
        return IsBidiDefault(context, bidiBit, defaultItem, stored) ? markString : 0;
    });
    return 1;
}

// ---- the hooks -------------------------------------------------------------------------------

int ChapterModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer)
{
    // Commands outside 300 to 307 give 0 and are left to others. Inside the range the answer is 1,
    // even without a work area.
    if (command < kFirstCommand || command > kLastCommand) return 0;
    if (context == nullptr || context->workArea == nullptr) return 1;
    switch (command) {
    case kCommandAdd:
        AddChapterPages(context);
        return 1;
    case kCommandDelete:
        AskAndRun(context, kStringDeleteOne, DeleteChapterEntryUi);
        return 1;
    case kCommandDeleteAll:
        AskAndRun(context, kStringDeleteAll, ClearChapterEntriesUi);
        return 1;
    default:
        // Commands 303 to 307 go on to ChapterModuleCommand.
        ChapterModuleCommand(context, command, privateBuffer);
        return 1;
    }
}

int ChapterModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                          LPARAM lParam, void*)
{
    if (context == nullptr || context->workArea == nullptr || page == nullptr) return 0;
    // A page-level message has no item, and only WM_PAINT acts here, by reposting the label
    // paints.
    if (item == nullptr) {
        if (message == WM_PAINT) RepaintTrayLabelsAfterPage(page);
        return 0;
    }
    // A WM_COMMAND addressed to another control is ignored.
    if (message == WM_COMMAND && LOWORD(wParam) != item->controlId) return 0;
    switch (page->pageId) {
    case kPageDialogCover:
    case kPageDialogMark:
    case kPageDialogBackcover:
    case kPageDialogReversecover:
        return HandleTrayControls(context, page, item, message);
    case kPageCvrmark:
    case kPageDialogChapter:
        // Tray controls go first; a nonzero answer ends handling, and otherwise the chapter page
        // handler runs.
        if (const int answer = HandleTrayControls(context, page, item, message)) return answer;
        return HandleChapterPage(context, page, item, message, wParam, lParam);
    default:
        return 0;
    }
}

int ChapterModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer)
{
    // Without a context or work area, every event goes to ChapterModuleEvent.
    if (context == nullptr || context->workArea == nullptr)
        return ChapterModuleEvent(context, event, param, privateBuffer);
    switch (event) {
    case kModuleEventSetUp:
        // The pointers are nulled without freeing, so a later release frees only levels taken
        // after setup.
        for (ChapterRecord*& level : Features(context).savedChapterLists) level = nullptr;
        return 0;
    case kModuleEventRelease:
        ForgetChapterLevels(context);
        return 0;
    case kModuleEventMayShowControl:
        return DecideDeleteButton(context, static_cast<DisabledStateEvent*>(param));
    case kEventPageClosing: {
        const auto* record = static_cast<const PageCommandRecord*>(param);
        // Only the closing of the chapter dialog is handled.
        if (record == nullptr || record->page == nullptr || record->page->pageId != kPageDialogChapter) return 0;
        // OK collects the chapter trays, Cancel puts back the saved chapter count, and any other
        // command does neither.
        if (record->command == IDOK) CollectChapterTrays(context);
        if (record->command == IDCANCEL)
            SetChapterCount(context, static_cast<int>(context->workArea->savedChapterCount));
        return 0;
    }
    case kModuleEventSnapshotPushed:
        // The pushed, restored and dropped events keep the saved chapter levels moving in step
        // with the store's snapshot levels.
        SaveChapterLevel(context);
        return 0;
    case kModuleEventSnapshotRestored:
        RestoreChapterLevel(context);
        return 0;
    case kModuleEventSnapshotDropped:
        DropChapterLevel(context);
        return 0;
    default:
        // Every other event is passed on to ChapterModuleEvent, and its result is returned
        // unchanged.
        return ChapterModuleEvent(context, event, param, privateBuffer);
    }
}

}  // namespace vexl::ui
