// The chapter pages: page lists read, sorted and merged with every refusal
// told, deletes, the chapter list across settings snapshots, the tray
// combos, the five-column rows, and a job whose chapters name their trays.
#include "ui/features/module_chapters.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/storage/module_chapters.h"
#include "common/storage/persistence.h"
#include "host/engine/print_job.h"
#include "platform/machine.h"
#include "support/page_fixture.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/page_dialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

using ui::PageLabel;

// The sorted outcome of one parse. A refusal of 0 means the text was accepted.
struct ReadPages {
    std::vector<std::int32_t> values;
    std::vector<std::u16string> labels;
    std::uint16_t refusal = 0;
};

// Wraps the parse and sort the way the dialog uses them. The value buffer is filled with -1 first,
// so the 0 terminator checked below cannot be there by chance. The default limit is 10 pages.
ReadPages Read(const char16_t* text, int kind, int most = 10)
{
    std::vector<std::int32_t> values(ui::kPageListValues, -1);
    std::vector<PageLabel> labels(ui::kPageListValues);
    const ui::PageListResult result = ui::ReadPageList(text, kind, most, values.data(), labels.data());
    ReadPages read;
    read.refusal = result.refusal;
    ui::SortPageList(values.data(), result.count, labels.data());
    for (int i = 0; i < result.count; ++i) {
        read.values.push_back(values[static_cast<std::size_t>(i)]);
        read.labels.emplace_back(labels[static_cast<std::size_t>(i)]);
    }
    // After sorting, the slot just past the last entry holds 0.
    EXPECT_EQ(values[static_cast<std::size_t>(result.count)], 0) << "the sorted list ends with 0";
    return read;
}

// Kind 0 expands a range into single pages, drops repeats and sorts; a reversed range such as 7-4
// still gives 4 to 7, and a trailing comma is allowed. Kind 3 keeps a range as one entry valued at
// its start and labelled with its text, though 6-6 collapses to "6". 30000 is accepted, and empty
// text gives no entries and no refusal.
TEST(PageList, ReadsRangesFirstDropsRepeatsAndSorts)
{
    struct Case {
        const char16_t* text;
        int kind;
        std::vector<std::int32_t> values;
        std::vector<std::u16string> labels;
    };
    const Case cases[] = {
        {u"5,3,3,1-2", 0, {1, 2, 3, 5}, {u"1", u"2", u"3", u"5"}},
        {u"7-4", 0, {4, 5, 6, 7}, {u"4", u"5", u"6", u"7"}},
        {u"9,1-2,", 0, {1, 2, 9}, {u"1", u"2", u"9"}},
        {u"3,1-2,5", 0, {1, 2, 3, 5}, {u"1", u"2", u"3", u"5"}},
        {u"10-20,15", 3, {10, 15}, {u"10-20", u"15"}},
        {u"6-6,2", 3, {2, 6}, {u"2", u"6"}},
        {u"30000", 0, {30000}, {u"30000"}},
        {u"", 0, {}, {}},
    };
    for (const Case& c : cases) {
        const ReadPages read = Read(c.text, c.kind);
        EXPECT_EQ(read.refusal, 0) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(read.values, c.values);
        EXPECT_EQ(read.labels, c.labels);
    }
}

// Page 0 and 30001 fall outside the range accepted above. A missing end, a double dash, a leading
// or doubled comma, and leading zeros are format errors. ';' and the space are refused as
// characters. Eleven pages over a limit of 10, or three kind-3 entries over a limit of 2, fill the
// list.
TEST(PageList, RefusesMalformedTextsAndTooManyPages)
{
    struct Case {
        const char16_t* text;
        int kind;
        int most;
        std::uint16_t refusal;
    };
    const Case cases[] = {
        {u"0-3", 0, 10, ui::kStringPageListFormat},
        {u"1-30001", 0, 10, ui::kStringPageListFormat},
        {u"-3", 0, 10, ui::kStringPageListFormat},
        {u"3-", 0, 10, ui::kStringPageListFormat},
        {u"1-2-3", 0, 10, ui::kStringPageListFormat},
        {u",1-2", 0, 10, ui::kStringPageListFormat},
        {u"1,,2", 0, 10, ui::kStringPageListFormat},
        {u"5,-3", 3, 10, ui::kStringPageListFormat},
        {u"0", 0, 10, ui::kStringPageListFormat},
        // A long digit run is out of range, never wrapped round to a small page.
        {u"4294967297", 0, 10, ui::kStringPageListFormat},
        {u"000001", 0, 10, ui::kStringPageListFormat},
        {u"1;2", 0, 10, ui::kStringPageListCharacters},
        {u"1 2", 0, 10, ui::kStringPageListCharacters},
        {u"1-11", 0, 10, ui::kStringChapterListFull},
        {u"1-2,3-4,5", 3, 2, ui::kStringChapterListFull},
        // The parse never holds more than its 512 values, whatever the limit says.
        {u"1-600", 0, 1000, ui::kStringChapterListFull},
    };
    for (const Case& c : cases) {
        const ReadPages read = Read(c.text, c.kind, c.most);
        EXPECT_EQ(read.refusal, c.refusal) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        // Whatever the refusal, nothing is returned.
        EXPECT_TRUE(read.values.empty());
    }
}

// ---- the chapter dialog ----------------------------------------------------------------------

ChapterRecord Chapter(std::int16_t page, std::int16_t tray, std::uint8_t kind, std::uint8_t print,
                      const char16_t* range = u"")
{
    // The record starts zeroed so its padding and unused range characters are zero. SameRecords
    // compares raw bytes and relies on that.
    ChapterRecord record{};
    record.page = page;
    record.tray = tray;
    record.kind = kind;
    record.print = print;
    // lstrcpynW cuts the range text to kChapterRangeChars characters, terminator included.
    lstrcpynW(record.pageRange, range, kChapterRangeChars);
    return record;
}

bool SameRecords(const ChapterRecord& a, const ChapterRecord& b)
{
    // A byte comparison, so two records differing only in padding or in stale range characters
    // count as different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class ChapterDialog : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Message boxes are answered without a script, so Add and the delete commands return, and
        // each box lands in the log.
        ui_.answerMessageBoxesByDefault(true);
        // SetChapters and ListBytes write and read this list directly, so it has to exist first.
        ASSERT_NE(EnsureChapterList(context_), nullptr);
    }

    // Clears limit + 1 records so nothing from an earlier case is left behind. The count lives in
    // a separate item, so it is set to match.
    void SetChapters(const std::vector<ChapterRecord>& records)
    {
        ChapterRecord* list = EnsureChapterList(context_);
        for (int i = 0; i <= GetChapterLimit(context_); ++i) list[i] = ChapterRecord{};
        for (std::size_t i = 0; i < records.size(); ++i) list[i] = records[i];
        SetItemValue(context_, wdmChapterNum, static_cast<std::uint32_t>(records.size()));
    }
    std::vector<ChapterRecord> Chapters()
    {
        std::vector<ChapterRecord> records;
        // The count comes from the UI's entry count, not from wdmChapterNum.
        for (int i = 0; i < ui::GetChapterEntryCount(context_); ++i) records.push_back(*GetChapterRecord(context_, i));
        return records;
    }
    // The list with its empty records, byte for byte.
    std::vector<std::uint8_t> ListBytes()
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(EnsureChapterList(context_));
        // Covers all limit + 1 records, so a change in an empty slot also makes the bytes differ.
        return std::vector<std::uint8_t>(bytes, bytes + (GetChapterLimit(context_) + 1) * sizeof(ChapterRecord));
    }

    // Types the pages into the dialog's text and presses Add.
    void Add(const char16_t* pages, std::uint32_t kind, std::int16_t tray = 1, std::uint32_t print = 0)
    {
        SetItemValue(context_, wdmChapterKind, kind);
        // The tray goes through uint16_t, so the tray value 256 used below passes unchanged.
        SetItemValue(context_, wdmChapterTray, static_cast<std::uint16_t>(tray));
        SetItemValue(context_, wdmChapterPrint, print);
        SetItemString(context_, FindItem(context_, wdmChapterPage), pages);
        // Command 300 is the Add button. Pump then lets posted updates reach the dialog before the
        // test looks at the list.
        EXPECT_EQ(ui::ChapterModuleCommandUi(context_, 300, nullptr), 1);
        Pump();
    }
    std::u16string Text(std::uint16_t stringId) { return ui::LoadUiText(context_, stringId); }
    std::size_t Messages() const { return ui_.messageBoxLog().size(); }
    std::u16string LastMessage() const { return Messages() ? ui_.messageBoxLog().back().text : u""; }
    std::string LastMessageText() const
    {
        const std::u16string text = LastMessage();
        // A narrowing copy that is only used for failure output.
        return std::string(text.begin(), text.end());
    }
};

// For each case the list bytes and message count are saved, then one Add is made. It must show
// exactly one warning with that refusal's text. It must leave the list bytes and the chapter count
// unchanged and put focus on control 2776.
TEST_F(ChapterDialog, EachRefusalIsToldAndLeavesTheListAsItWas)
{
    HWND dialog = OpenPage(kPageDialogChapter);
    ASSERT_NE(dialog, nullptr);
    struct Case {
        const char* what;
        std::vector<ChapterRecord> before;
        const char16_t* pages;
        std::uint32_t kind;
        std::int16_t tray;
        std::uint32_t print;
        bool printedCover;
        std::uint16_t refusal;
    };
    // Page 5 and the range 10-12 starting at page 10 give the cases something to collide with.
    const std::vector<ChapterRecord> rangeAtTen = {Chapter(5, 1, 0, 0), Chapter(10, 1, 3, 0, u"10-12")};
    const Case cases[] = {
        {"letter", rangeAtTen, u"7a", 0, 1, 0, false, 12049},
        {"page 0", rangeAtTen, u"0", 0, 1, 0, false, 10073},
        {"overflowing number", rangeAtTen, u"4294967297", 0, 1, 0, false, 10073},
        {"more than the limit in the text", {}, u"1-11", 0, 1, 0, false, 10065},
        {"more than the limit with the list", rangeAtTen, u"20-28", 0, 1, 0, false, 10065},
        {"a page inside a range", rangeAtTen, u"11", 0, 1, 0, false, 12045},
        {"a range over a range's start", rangeAtTen, u"8-10", 3, 1, 0, false, 12045},
        {"a range over a page", rangeAtTen, u"4-6", 3, 1, 0, false, 12045},
        // The new entries meet each other too: the range 10-20 and its page 15.
        {"a range and its own page", {}, u"10-20,15", 3, 1, 0, false, 12045},
        {"a range from page 1 under a printed cover", {}, u"1-3", 3, 1, 0, true, 12046},
        {"a third tray class", {Chapter(5, 1, 0, 0), Chapter(6, 3, 0, 0)}, u"7", 0, 2, 0, false, 10066},
        {"one tray on both sides", {Chapter(5, 1, 0, 1)}, u"7", 0, 1, 2, false, 10068},
    };
    for (const Case& c : cases) {
        SetChapters(c.before);
        // Only the printed-cover case turns the cover on with type 2; all other cases reset it.
        SetItemValue(context_, rdmFuncSelectCover, c.printedCover ? 1 : 0);
        SetItemValue(context_, rdmCoverType, c.printedCover ? 2 : 1);
        const std::vector<std::uint8_t> before = ListBytes();
        const std::size_t shown = Messages();
        Add(c.pages, c.kind, c.tray, c.print);
        ASSERT_EQ(Messages(), shown + 1) << c.what;
        EXPECT_EQ(LastMessage(), Text(c.refusal)) << c.what;
        EXPECT_EQ(ui_.messageBoxLog().back().style & MB_ICONMASK, UINT{MB_ICONWARNING}) << c.what;
        EXPECT_EQ(ListBytes(), before) << c.what;
        EXPECT_EQ(GetItemValue(context_, wdmChapterNum), c.before.size()) << c.what;
        EXPECT_EQ(ui_.focus(), Control(dialog, 2776)) << c.what;
    }
}

// Adding 1, 2, 3 and 5 on tray 3 with print 1 replaces the old page 3 entry. The kind-1 entry at
// page 9 stays in place after them.
TEST_F(ChapterDialog, AddedPagesAreMergedInOrderAndReplaceTheirOldEntries)
{
    HWND dialog = OpenPage(kPageDialogChapter);
    SetChapters({Chapter(3, 1, 0, 0), Chapter(9, 1, 1, 0)});
    Add(u"5,3,3,1-2", 0, 3, 1);
    EXPECT_EQ(Messages(), 0u) << LastMessageText();
    const std::vector<ChapterRecord> expected = {Chapter(1, 3, 0, 1), Chapter(2, 3, 0, 1), Chapter(3, 3, 0, 1),
                                                 Chapter(5, 3, 0, 1), Chapter(9, 1, 1, 0)};
    const std::vector<ChapterRecord> merged = Chapters();
    ASSERT_EQ(merged.size(), expected.size());
    for (std::size_t i = 0; i < merged.size(); ++i) EXPECT_TRUE(SameRecords(merged[i], expected[i])) << i;
    // The last entry's row is selected; the used trays follow the list.
    EXPECT_EQ(ui_.cursel(Control(dialog, 2800)), 4);
    // Only tray 3 is counted: page 9's kind-1 record holds tray 1 but is left out of the used
    // trays.
    EXPECT_EQ(GetItemValue(context_, wdmChapterTrayNum), 1u);
    EXPECT_EQ(GetItemValue(context_, wdmChapterUseTray1), 3u);

    // A range keeps its text; kinds 1 and 2 carry neither tray nor side.
    Add(u"12-14", 3, 1, 0);
    Add(u"20", 2, 3, 1);
    const std::vector<ChapterRecord> after = Chapters();
    ASSERT_EQ(after.size(), 7u);
    // The range is stored at its start page 12 with its text. The kind-2 page is stored with tray
    // 0 and print 0 although tray 3 and print 1 were given.
    EXPECT_TRUE(SameRecords(after[5], Chapter(12, 1, 3, 0, u"12-14")));
    EXPECT_TRUE(SameRecords(after[6], Chapter(20, 0, 2, 0)));
}

TEST_F(ChapterDialog, DeletingSelectsTheRowBeforeAndCancelGivesTheCountBack)
{
    HWND dialog = OpenPage(kPageDialogChapter);
    HWND list = Control(dialog, 2800);
    SetChapters({Chapter(1, 1, 0, 0), Chapter(4, 1, 0, 0), Chapter(7, 1, 0, 0)});
    // Row 2 holds page 7. Command 301 deletes it after question 10064 with OK and Cancel, and the
    // selection moves up to row 1.
    SelectRow(dialog, 2800, 2);
    EXPECT_EQ(ui::ChapterModuleCommandUi(context_, 301, nullptr), 1);
    ASSERT_EQ(Messages(), 1u);
    EXPECT_EQ(LastMessage(), Text(10064));
    EXPECT_EQ(ui_.messageBoxLog().back().style & MB_TYPEMASK, UINT{MB_OKCANCEL});
    EXPECT_EQ(Chapters().size(), 2u);
    EXPECT_EQ(ui_.cursel(list), 1);

    // The delete button is disabled while the selected row holds no chapter.
    const auto deleteDisabled = [&]() {
        PageItem* button = Item(kPageDialogChapter, 2802);
        DisabledStateEvent record{button, Page(kPageDialogChapter), 0, 2802, 0, 0};
        NotifySettingsModules(context_, kModuleEventMayShowControl, &record);
        return record.decided != 0 && ((button->state >> 2) & 0x3) != 0;
    };
    EXPECT_FALSE(deleteDisabled());
    // Row 3 lies past the two remaining chapters.
    SelectRow(dialog, 2800, 3);
    EXPECT_TRUE(deleteDisabled());
    SelectRow(dialog, 2800, 1);

    // Cancel of the question deletes nothing.
    ui_.onMessageBox(Text(10064), IDCANCEL);
    ui::ChapterModuleCommandUi(context_, 301, nullptr);
    EXPECT_EQ(Chapters().size(), 2u);

    SelectRow(dialog, 2800, 0);
    ui_.onMessageBox(Text(10064), IDOK);
    ui::ChapterModuleCommandUi(context_, 301, nullptr);
    ASSERT_EQ(Chapters().size(), 1u);
    EXPECT_EQ(Chapters()[0].page, 4);
    // Deleting row 0 keeps the selection at 0 on what is now page 4. Deleting the last entry
    // leaves it at 0 as well.
    EXPECT_EQ(ui_.cursel(list), 0);
    ui::ChapterModuleCommandUi(context_, 301, nullptr);
    EXPECT_EQ(Chapters().size(), 0u);
    EXPECT_EQ(ui_.cursel(list), 0);

    // Delete all, then the dialog's Cancel: the count comes back.
    SetChapters({Chapter(1, 1, 0, 0), Chapter(4, 1, 0, 0)});
    // Command 302 deletes all after message 12001 and sets the count to 0.
    ui::ChapterModuleCommandUi(context_, 302, nullptr);
    EXPECT_EQ(LastMessage(), Text(12001));
    EXPECT_EQ(GetItemValue(context_, wdmChapterNum), 0u);
    ui::PageCommandRecord cancel{Page(kPageDialogChapter), nullptr, IDCANCEL};
    // Closing the page with IDCANCEL puts the count of 2 back.
    NotifySettingsModules(context_, ui::kEventPageClosing, &cancel);
    EXPECT_EQ(GetItemValue(context_, wdmChapterNum), 2u);
}

// Each level of the snapshot stack keeps its own chapter list: a sub-dialog
// accepted in between cannot leave its list behind a later cancel.
TEST_F(ChapterDialog, TheListFollowsEverySnapshotLevel)
{
    SetChapters({Chapter(5, 1, 0, 0)});
    const std::vector<std::uint8_t> outer = ListBytes();
    PushSettingsSnapshot(context_);  // a sub-sheet opens
    SetChapters({Chapter(5, 1, 0, 0), Chapter(8, 1, 0, 0), Chapter(9, 1, 0, 0)});
    PushSettingsSnapshot(context_);        // a dialog inside it opens ...
    PopSettingsSnapshot(context_, FALSE);  // ... and is accepted
    PopSettingsSnapshot(context_, TRUE);   // the sub-sheet is cancelled
    // The accepted inner level does not leak into the cancelled sub-sheet: both the outer bytes
    // and the count of 1 return.
    EXPECT_EQ(ListBytes(), outer);
    EXPECT_EQ(GetItemValue(context_, wdmChapterNum), 1u);

    // Three levels deep, each restore brings its own list back.
    std::vector<std::vector<std::uint8_t>> levels;
    for (std::int16_t page : {11, 12, 13}) {
        SetChapters({Chapter(page, 1, 0, 0)});
        levels.push_back(ListBytes());
        PushSettingsSnapshot(context_);
    }
    SetChapters({});
    // Pops run in reverse push order, so each cancel restores the list saved just before that
    // level's push.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        PopSettingsSnapshot(context_, TRUE);
        EXPECT_EQ(ListBytes(), *level);
    }
}

TEST_F(ChapterDialog, RowsShowFiveColumnsAndThePicture)
{
    SetChapters({Chapter(2, 3, 0, 1), Chapter(6, 1, 3, 2, u"6-9"), Chapter(12, 0, 1, 0)});
    HWND dialog = OpenPage(kPageDialogChapter);
    HWND list = Control(dialog, 2800);
    // The list box has a row for every slot up to the limit, not only for the stored chapters.
    ASSERT_EQ(ui_.rowTexts(list).size(), static_cast<std::size_t>(GetChapterLimit(context_)));
    InvalidateRect(list, nullptr, TRUE);
    Pump();
    // The columns share the row's width, left of the list's scroll bar.
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    const int width = row.right - row.left;
    struct Cell {
        std::u16string text;
        int column;
    };
    // Column 0 is the row number and column 1 the page or range text; columns 2 to 4 hold texts
    // from string ids. Page 12's kind-1 row gets only three columns.
    const std::vector<Cell> expected = {
        {u"1", 0}, {u"2", 1},   {Text(906), 2},   {Text(13625), 3}, {Text(909), 4},
        {u"2", 0}, {u"6-9", 1}, {Text(13535), 2}, {Text(13624), 3}, {Text(910), 4},
        {u"3", 0}, {u"12", 1},  {Text(907), 2},
    };
    // The columns start at 0, 24, 50, 142 and 246 out of 320 parts of the row width. With a width
    // of 640, for example, they start at 0, 48, 100, 284 and 492.
    const int starts[] = {0, width * 24 / 320, width * 50 / 320, width * 142 / 320, width * 246 / 320};
    const std::vector<gdi::TextOp> ops = ui_.textOps(list);
    for (const Cell& cell : expected) {
        const auto found = std::find_if(ops.begin(), ops.end(), [&](const gdi::TextOp& op) {
            return op.text == cell.text && op.rect.left == starts[cell.column];
        });
        ASSERT_NE(found, ops.end()) << "column " << cell.column;
        // Each cell is drawn clipped to its rectangle with an opaque background.
        EXPECT_EQ(found->flags & (ETO_CLIPPED | ETO_OPAQUE), UINT{ETO_CLIPPED | ETO_OPAQUE});
    }
    // Rows past the list show their number only.
    EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [](const gdi::TextOp& op) { return op.text == u"4"; }));
    // String 908 is never drawn for these rows.
    EXPECT_FALSE(std::any_of(ops.begin(), ops.end(), [&](const gdi::TextOp& op) { return op.text == Text(908); }));
    WritePng(dialog, "chapters-1044");
}

TEST_F(ChapterDialog, TrayCombosMarkThePrintersDefaultTrays)
{
    // The printer reports tray value 3 as its cover tray and chapter tray 1;
    // the tray class of Tray 5 is its second separator set. Tray 2 is
    // installed.
    SetBidiFuncBits(context_, 0x01 | 0x04);
    SetItemValue(context_, rdm1StepOptionNum, 1);
    SetItemValue(context_, rdmCoverDefTray, 3);
    SetItemValue(context_, rdmChapterDefTray1, 3);
    SetItemValue(context_, rdmTrayChapterSep2, 1u << MapTrayClass(13260));
    HWND cover = OpenPage(kPageDialogCover);
    const std::vector<std::u16string> coverRows = ui_.rowTexts(Control(cover, 2440));
    // Exactly one cover row carries mark 916, and it is the row with tray text 3.
    EXPECT_NE(std::find(coverRows.begin(), coverRows.end(), Text(3) + u"   " + Text(916)), coverRows.end());
    EXPECT_EQ(std::count_if(coverRows.begin(), coverRows.end(),
                            [&](const std::u16string& row) { return row.find(Text(916)) != std::u16string::npos; }),
              1);
    // The back cover dialog's tray is a cover tray too.
    HWND backCover = OpenPage(kPageDialogBackcover);
    const std::vector<std::u16string> backRows = ui_.rowTexts(Control(backCover, 2781));
    // The back cover combo marks its 13625 row with the same 916.
    EXPECT_NE(std::find(backRows.begin(), backRows.end(), Text(13625) + u"   " + Text(916)), backRows.end());
    HWND dialog = OpenPage(kPageDialogChapter);
    const std::vector<std::u16string> trays = ui_.rowTexts(Control(dialog, 2771));
    // In the chapter tray combo, 13625 carries mark 912 and 13260 carries 913, while 13624 is
    // shown with no mark.
    EXPECT_NE(std::find(trays.begin(), trays.end(), Text(13625) + u"   " + Text(912)), trays.end());
    EXPECT_NE(std::find(trays.begin(), trays.end(), Text(13260) + u"   " + Text(913)), trays.end());
    EXPECT_NE(std::find(trays.begin(), trays.end(), Text(13624)), trays.end());
}

TEST_F(ChapterDialog, ChaptersOnTheDocumentsTrayAreWarnedOnce)
{
    SetChapters({Chapter(2, 1, 0, 0), Chapter(4, 1, 0, 0)});
    // Both chapters use tray 1, which is also the document's default source.
    SetItemValue(context_, dmDefaultSource, 1);
    HWND overview = OpenSheetPage(kPageCvrmark);
    Click(overview, 2726);
    // Clicking control 2726 shows warning 10074 exactly once and turns the chapter function on.
    ASSERT_EQ(Messages(), 1u);
    EXPECT_EQ(LastMessage(), Text(10074));
    EXPECT_EQ(GetItemValue(context_, rdmFuncSelectChapter), 1u);
    WritePng(overview, "chapters-1042");
}

// ---- printing --------------------------------------------------------------------------------

TEST_F(ChapterDialog, APrintedJobSendsEachChapterToItsTray)
{
    const std::u16string folder = std::u16string(kDriverFolder) + u"\\";
    machine::InstallFile(VEXL_TZ16E100_FILE, folder + u"TZ16E100.DLL");
    machine::InstallFile(VEXL_TZ16C123_FILE, folder + u"TZ16C123.DLL");
    // The INI's Folder key names the spool folder from which job-1.bin is read below.
    machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\nFolder=C:\\standin\\spool\r\n");
    HWND dialog = OpenPage(kPageDialogChapter);
    Add(u"2", 0, 3, 0);   // page 2 from Tray 2
    Add(u"4-5", 3, 256);  // pages 4 to 5 from Tray 4
    ASSERT_EQ(Messages(), 0u) << LastMessageText();
    ClosePage(dialog);
    SetItemValue(context_, rdmFuncSelectChapter, 1);
    // The settings are stored for the printer before the job is printed from the context's
    // devmode.
    ASSERT_TRUE(StoreItemsPass(context_->printer, context_, 3, kPassModeByName | kStoreForce));

    host::JobOptions options;
    options.driverPath = folder + u"TZ16E100.DLL";
    options.printerName = kPrinterName;
    options.devmode = DevmodeBytes(context_);
    const host::JobReport report = host::PrintJob(options, host::DemoDocument());
    ASSERT_TRUE(report.completed) << report.failure;
    std::ifstream in(machine_.host(u"C:\\standin\\spool\\job-1.bin"), std::ios::binary);
    const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Print trays are numbered in chapter order. A single page is given a PAGENUMBER, and a range
    // gets START and END. Each page entry refers to its CHAPTERPRINTTRAY slot, and the trailing
    // spaces are part of each line searched for.
    for (const char* line : {"@PJL SET CHAPTER=ON", "@PJL SET CHAPTERPRINTTRAY1 = TRAY2 ",
                             "@PJL SET CHAPTERPRINTTRAY2 = TRAY4 ", "@PJL SET CHAPTERPAGENUMBER1 = 2 ",
                             "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 ", "@PJL SET CHAPTERPAGESTART2 = 4 ",
                             "@PJL SET CHAPTERPAGEEND2 = 5 ", "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY2 "})
        EXPECT_NE(job.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace vexl::test
