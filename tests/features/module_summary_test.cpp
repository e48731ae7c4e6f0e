// The settings summary: the line lists of the summary dialog and of the
// preset manager with their visibility rules, the cut-off of a long text,
// and the line breaks of a control without a list.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "message_count.h"
#include "support/page_fixture.h"
#include "ui/features/module_summary.h"

#include <utility>

namespace vexl::test {
namespace {

class SummaryTest : public PageTest {
protected:
    // Reads a control's current text from the page window through the fixture's UI driver, so
    // every check sees what the window holds rather than a model value.
    std::u16string Text(HWND page, WORD controlId) { return ui_.text(Control(page, controlId)); }
    // Writes straight into the settings context; it does not repaint or rebuild any open page, so
    // callers rebuild or repaint before reading text.
    void Set(std::uint16_t itemId, std::uint32_t value) { SetItemValue(context_, itemId, value); }

    // The manager's status text for the settings as they stand.
    std::u16string ManagerSummary()
    {
        // The manager page 1007 is opened once and kept, so later calls rebuild the same window
        // instead of opening a new one for each case.
        if (manager_ == nullptr) manager_ = OpenPage(1007);
        // The summary is rebuilt from the settings as they stand at each call, so a value set
        // after the page opened still shows.
        ui::BuildSettingsSummary(context_, Page(1007), Item(1007, 2148));
        return Text(manager_, 2148);
    }

    // Null until the first ManagerSummary call opens the page.
    HWND manager_ = nullptr;
};

// The lines every manager summary has, before and after the optional ones.
const std::u16string kTrays = u"Paper source: Automatic selection\r\nPaper type: Plain paper\r\n"
                              u"Output tray: Output tray 1\r\nPrint type: Normal print\r\nScaling: Off\r\n";
// Closes every manager summary, and always ends with CR LF, so a text with no spooling line ends
// on a line break.
const std::u16string kFinishing = u"Sort: Off\r\nOutput direction: Off\r\nOrderly output: Off\r\n"
                                  u"Reverse order: Off\r\n";

// Table-driven: each case sets a few items, compares the whole summary text exactly, then puts the
// items back.
TEST_F(SummaryTest, TheManagerShowsTheLinesTheSettingsCallFor)
{
    // One case: a label for the trace, the item values to set, and the full text expected.
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint16_t, std::uint32_t>> settings;
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"defaults: a switch that is off shows its own text, the last line is hidden",
         {},
         kTrays + u"Cover sheet: Off\r\nMarked sheets: Off\r\nPages per sheet: Off\r\nStamp: Off\r\nMargin: Off\r\n" +
             kFinishing},
        {"cover on: its tray and printing lines follow its switch",
         {{rdmFuncSelectCover, 1}},
         kTrays + u"Cover sheet: On\r\n  Cover tray: Automatic selection\r\n  Cover printing: Blank\r\n"
                  u"Marked sheets: Off\r\n"
                  u"Pages per sheet: Off\r\nStamp: Off\r\nMargin: Off\r\n" +
             kFinishing},
        {"a bitmap stamp without a name: position, tiling, opaque and page lines, no empty name line",
         {{rdmFuncSelectWaterMark, 1}, {rdmWmKind, 2}},
         kTrays + u"Cover sheet: Off\r\nMarked sheets: Off\r\nPages per sheet: Off\r\nStamp: On\r\n"
                  u"  Position: Centre\r\n  Image size: 100\r\n  Tiled: Off\r\n  Opaque: Off\r\n  Pages: All pages\r\n"
                  u"Margin: Off\r\n" +
             kFinishing},
        {"margins with the page number only, shifted to the right",
         {{rdmFuncSelectMargin, 1}, {rdmHFFuncSelectPage, 1}, {rdmShiftDir, 3}},
         kTrays + u"Cover sheet: Off\r\nMarked sheets: Off\r\nPages per sheet: Off\r\nStamp: Off\r\nMargin: On\r\n"
                  u"Header and footer\r\n  Font: Arial\r\n  Size: 10\r\n  Date: Off\r\n  Page number: On\r\n"
                  u"    Position: Bottom, outer edge\r\n    Format: 0\r\n  Text: Off\r\nBinding margin\r\n  Position: Right\r\n"
                  u"  Left and right: 0.00\r\n  Top and bottom: 0.00\r\n  Creep margins\r\n    Front: 0.00\r\n"
                  u"    Back: 0.00\r\n" +
             kFinishing},
        {"margins with the date and the text: their positions by their options' texts",
         {{rdmFuncSelectMargin, 1}, {rdmHFFuncSelectDate, 1}, {rdmHFFuncSelectString, 1}, {rdmHFStrPosi, 3}},
         kTrays + u"Cover sheet: Off\r\nMarked sheets: Off\r\nPages per sheet: Off\r\nStamp: Off\r\nMargin: On\r\n"
                  u"Header and footer\r\n  Font: Arial\r\n  Size: 10\r\n  Date: On\r\n    Position: Top right\r\n"
                  u"    Format: 4\r\n  Page number: Off\r\n  Text: On\r\n    Position: Bottom left\r\n    Format: 0\r\n"
                  u"Binding margin\r\n  Position: Left\r\n  Left and right: 0.00\r\n  Top and bottom: 0.00\r\n"
                  u"  Creep margins\r\n    Front: 0.00\r\n    Back: 0.00\r\n" +
             kFinishing},
        {"an overlay without a name: no empty overlay line, the overlay action by its option's text",
         {{rdmFuncSelectWaterMark, 1}, {rdmWmKind, 3}, {rdmActionOverlay, 1}},
         kTrays + u"Cover sheet: Off\r\nMarked sheets: Off\r\nPages per sheet: Off\r\nStamp: On\r\n"
                  u"  In front: On\r\n  Pages: All pages\r\nMargin: Off\r\n" +
             kFinishing},
        {"the spooling line on the platforms that have it",
         {{rdmOSKind, 2}},
         kTrays + u"Cover sheet: Off\r\nMarked sheets: Off\r\nPages per sheet: Off\r\nStamp: Off\r\nMargin: Off\r\n" +
             kFinishing + u"EMF spooling: Off"},
    };
    // Set once for every case; with this value no case but the last shows the spooling line, and
    // the last sets the value to 2 to bring it in.
    Set(rdmOSKind, 3);
    // Cases share one context and one manager window, so each case must leave the settings as it
    // found them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::uint16_t, std::uint32_t>> before;
        for (const auto& [item, value] : c.settings) {
            // The old value is read before the write so that it can be restored once the case is
            // checked.
            before.emplace_back(item, GetItemValue(context_, item));
            Set(item, value);
        }
        // An exact match, so an extra blank line, a changed indent or a missing CR LF fails the
        // case as surely as a wrong value.
        EXPECT_EQ(ManagerSummary(), c.text);
        // Restoring here keeps the next case starting from the defaults its expected text assumes.
        for (const auto& [item, value] : before) Set(item, value);
    }
}

// A named overlay's line shows its name; without a name the line is left
// out rather than shown with nothing after its label.
TEST_F(SummaryTest, TheOverlayLineShowsTheOverlaysName)
{
    ManagerSummary();  // the manager opens before the settings are chosen
    Set(rdmFuncSelectWaterMark, 1);
    Set(rdmWmKind, 3);
    // The name is a string item, so it is written through FindItem and SetItemString rather than
    // Set.
    SetItemString(context_, FindItem(context_, wdmWmImageName), u"Letterhead");
    const std::u16string named = ManagerSummary();
    // Checks the order too: the overlay line sits right after the stamp's own line and before the
    // in-front line.
    EXPECT_NE(named.find(u"Stamp: On\r\n  Overlay: Letterhead\r\n  In front: "), std::u16string::npos);
    // Clearing the name must drop the whole line, not leave an empty label.
    SetItemString(context_, FindItem(context_, wdmWmImageName), u"");
    const std::u16string unnamed = ManagerSummary();
    EXPECT_EQ(unnamed.find(u"Overlay:"), std::u16string::npos);
    EXPECT_NE(unnamed.find(u"Stamp: On\r\n  In front: "), std::u16string::npos);
}

// Page 1020 shows its lines when it paints, and no on/off switch hides any of them.
TEST_F(SummaryTest, TheSummaryDialogShowsAllItsLinesWhenItPaints)
{
    const std::u16string all =
        u"Resolution: 600 dpi\r\nSmoothing: On\r\nImage: None\r\nBlack text: Off\r\n"
        u"Image printing: None\r\nApplication: Automatic\r\nQuality\r\nColour adjustment\r\nDithering: Pattern 8\r\n"
        u"Brightness: 0\r\nContrast: 0\r\nBy object\r\n  Text\r\nDithering: Pattern 1\r\nBrightness: 0\r\nContrast: 0\r\n"
        u"  Lines\r\nDithering: Pattern 1\r\nBrightness: 0\r\nContrast: 0\r\n  Images\r\nDithering: Pattern 1\r\nBrightness: 0\r\n"
        u"Contrast: 0";
    // Opening the page paints it, which fills control 2248 with the full list.
    HWND page = OpenPage(1020);
    EXPECT_EQ(Text(page, 2248), all);
    // Settings that hide lines of the manager hide none of these.
    Set(rdmFuncSelectMargin, 0);
    Set(rdmFuncSelectWaterMark, 0);
    SetItemValue(context_, wdmBrightnessText, 7);
    // Invalidating the control and pumping messages makes it paint again, so the second read shows
    // text built after the settings changed.
    InvalidateRect(Control(page, 2248), nullptr, TRUE);
    Pump();
    std::u16string changed = all;
    const std::u16string text = u"  Text\r\nDithering: Pattern 1\r\nBrightness: 0";
    // Only the text object's brightness line changes; replace acts on the first match, which is
    // the block that starts with the two-space Text heading.
    changed.replace(changed.find(text), text.size(), u"  Text\r\nDithering: Pattern 1\r\nBrightness: 7");
    EXPECT_EQ(Text(page, 2248), changed);
    WritePng(page, "summary_1020");
}

TEST_F(SummaryTest, ALongTextStopsWithTheMarkOnceTooLittleRoomIsLeft)
{
    HWND page = OpenPage(1020);
    PageItem* item = Item(1020, 2248);
    // 600 lines of "Colour adjustment" (17 characters and CR LF): after line
    // 526 fewer than 256 of the 10,240 characters are free.
    const std::vector<SummaryLine> lines(600, SummaryLine{1112, 0, 0});
    SummaryListData list{4, 0, 0, 0, 0, 600, 10, 0, 0, lines.data()};
    // The page's own list is swapped out only for this one build and put back right after, so the
    // page keeps its list for any later use.
    void* modelList = item->extraData;
    item->extraData = &list;
    ui::BuildSettingsSummary(context_, Page(1020), item);
    item->extraData = modelList;

    std::u16string expected;
    for (int i = 0; i < 526; ++i) expected += u"Colour adjustment\r\n";
    // The cut-off mark follows the last full line without a trailing CR LF: five U+30FB
    // characters, then "etc".
    expected += u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";
    EXPECT_EQ(Text(page, 2248), expected);
}

TEST_F(SummaryTest, AControlWithoutAListGetsLineBreaksOnlyWhenItIsMultiLine)
{
    // A page that exists only for this test, with two controls of the same kind: 3086 is
    // multi-line and read-only, 3087 is single-line.
    InstallPages({{1025, kSheetSubDialog,
                   {{3086, 61, nullptr, 10, 10, 150, 40, u"", ES_MULTILINE | ES_READONLY},
                    {3087, 61, nullptr, 10, 60, 150, 12, u""}}}});
    HWND page = OpenPage(1025);
    // The backslash is escaped, so the window holds a literal backslash followed by n, not a line
    // break.
    SetWindowTextW(Control(page, 3086), u"Version 1.2\\nBuild 7");
    SetWindowTextW(Control(page, 3087), u"Version 1.2\\nBuild 7");
    // Counts only WM_SETTEXT messages to 3086, so the check can show whether a rebuild wrote to
    // the window.
    MessageCount::Watch(Control(page, 3086), WM_SETTEXT);

    ui::BuildSettingsSummary(context_, Page(1025), Item(1025, 3086));
    // On the multi-line control, the literal backslash-n becomes CR LF.
    EXPECT_EQ(Text(page, 3086), u"Version 1.2\r\nBuild 7");
    // One write so far: the rebuild above.
    EXPECT_EQ(MessageCount::count(), 1);
    ui::BuildSettingsSummary(context_, Page(1025), Item(1025, 3086));
    EXPECT_EQ(MessageCount::count(), 1);  // unchanged: the window is not written again

    ui::BuildSettingsSummary(context_, Page(1025), Item(1025, 3087));
    // The single-line control keeps the literal backslash-n as it is.
    EXPECT_EQ(Text(page, 3087), u"Version 1.2\\nBuild 7");
}

}  // namespace
}  // namespace vexl::test
