// The package printer's pages show each setting by its own option's text: a
// combo selects the row of the stored value and that row reads as the
// option's name, not as another item's string of the same number; the print
// mode radios of the quality page check the button of the stored mode, and a
// click stores that mode's value as before.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "support/page_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr std::uint16_t kSheetGroupMask = 0x1 | 0x2 | 0x10 | 0x20;

class OptionTextsTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The printer has its three one-step tray units: every tray is offered.
        SetItemValue(context_, rdm1StepOptionNum, 3);
    }
    // A page of a sheet opens in a sheet frame, a dialog on its own.
    HWND Open(WORD pageId)
    {
        const PageDesc* page = Page(pageId);
        return page != nullptr && (page->sheetMask & kSheetGroupMask) != 0 ? OpenSheetPage(pageId) : OpenPage(pageId);
    }
    std::u16string SelectedText(HWND page, WORD controlId)
    {
        const HWND combo = Control(page, controlId);
        const int row = ui_.cursel(combo);
        const std::vector<std::u16string> rows = ui_.rowTexts(combo);
        return row >= 0 && static_cast<std::size_t>(row) < rows.size() ? rows[static_cast<std::size_t>(row)] : u"";
    }
};

TEST_F(OptionTextsTest, TheBasicPageShowsEachStoredValueByItsOwnText)
{
    struct Case {
        WORD control;
        std::uint16_t item;
        std::uint32_t stored;
        std::u16string text;
    };
    const Case cases[] = {
        {2009, dmOrientation, 1, u"Portrait"},         {2009, dmOrientation, 2, u"Landscape"},
        {2044, dmColor, 1, u"Black and white"},        {2044, dmColor, 2, u"Colour"},
        {2041, rdmPrnMethod, 0, u"Normal print"},      {2066, rdmOutputTrayID, 0, u"Output tray 1"},
        {2070, rdmScaleType, 2, u"Fit to paper size"}, {2007, dmDefaultSource, 7, u"Automatic selection"},
        {2007, dmDefaultSource, 3, u"Tray 2"},         {2017, dmPaperSize, 1, u"Letter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + " stored " + std::to_string(c.stored));
        const std::uint32_t before = GetItemValue(context_, c.item);
        SetItemValue(context_, c.item, c.stored);
        HWND page = Open(1002);
        EXPECT_EQ(SelectedText(page, c.control), c.text);
        ClosePage(page);
        SetItemValue(context_, c.item, before);
    }
}

TEST_F(OptionTextsTest, TheQualityPageChecksTheRadioOfTheStoredPrintMode)
{
    const WORD radios[] = {2122, 2126, 2127, 2128};
    for (std::uint32_t stored = 0; stored < 4; ++stored) {
        SCOPED_TRACE(stored);
        SetItemValue(context_, rdmPrintMacro, stored);
        HWND page = Open(1006);
        for (std::uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(ui_.checked(Control(page, radios[i])), i == stored ? BST_CHECKED : BST_UNCHECKED) << radios[i];
        }
        ClosePage(page);
    }
    SetItemValue(context_, rdmPrintMacro, 0);
    HWND page = Open(1006);
    Click(page, 2127);
    EXPECT_EQ(GetItemValue(context_, rdmPrintMacro), 2u);
    EXPECT_EQ(ui_.checked(Control(page, 2127)), BST_CHECKED);
    EXPECT_EQ(ui_.checked(Control(page, 2122)), BST_UNCHECKED);
    WritePng(page, "quality-print-modes");
    ClosePage(page);
}

// The dialogs of the finishing, layout, options and lock settings show each
// stored value by its option's text; the pictures show their combos.
TEST_F(OptionTextsTest, TheFeatureDialogsShowEachStoredValueByItsOwnText)
{
    struct Case {
        WORD page;
        WORD control;
        std::uint16_t item;
        std::uint32_t stored;
        std::u16string text;
    };
    const Case cases[] = {
        {4025, 3100, rdmActionOverlay, 1, u"On"},
        {1043, 2781, rdmBackCoverInputTray, 4, u"Bypass tray"},
        {1043, 2781, rdmBackCoverInputTray, 256, u"Tray 4"},
        {4014, 2846, rdmReverseCoverInputTray, 7, u"Automatic selection"},
        {4014, 2846, rdmReverseCoverInputTray, 4, u"Bypass tray"},
        {4018, 2885, rdmCornerPosi, 3, u"Bottom right"},
        {4033, 3138, rdmExtOutput2SeparationSheet, 1, u"On"},
        {4034, 3184, rdmFoldingType, 5, u"Long fan fold"},
        {4016, 2912, rdmFuncSelectMasterMakeandPrint, 1, u"On"},
        {4030, 3134, rdmFuncSelectMasterCut, 0, u"Off"},
        {1024, 2658, rdmHFDatePosi, 2, u"Top right"},
        {1024, 2663, rdmHFPagePosi, 6, u"Bottom, outer edge"},
        {1024, 2664, rdmHFStrPosi, 4, u"Bottom centre"},
        {4031, 3148, rdmLockDstResolutionBoth, 4, u"1200 dpi"},
        {4013, 2403, rdmOrientationManualTray, 1, u"Landscape"},
        {4026, 3105, rdmRotationMode, 2, u"Rotate paper"},
        {4028, 3223, rdmRotationMode, 1, u"By page layout"},
        {4015, 2855, rdmExtOutputEMFSpool, 1, u"Enhanced metafile"},  // the dialog shows the switch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.control) + " stored " + std::to_string(c.stored));
        const std::uint32_t before = GetItemValue(context_, c.item);
        SetItemValue(context_, c.item, c.stored);
        HWND page = Open(c.page);
        EXPECT_EQ(SelectedText(page, c.control), c.text);
        WritePng(page, "option-texts-" + std::to_string(c.page));
        ClosePage(page);
        SetItemValue(context_, c.item, before);
    }
}

// The cover trays name paper sources as the job's paper source does: the
// bypass tray is stored as 4, the value the insert-source judges read as the
// bypass tray (the chapter trays' 4 is another tray).
TEST_F(OptionTextsTest, ACoverTrayChoiceStoresThePaperSourceOfThatTray)
{
    struct Case {
        WORD page;
        WORD control;
        std::uint16_t item;
        std::u16string text;
        std::uint32_t stored;
    };
    const Case cases[] = {
        {1043, 2781, rdmBackCoverInputTray, u"Bypass tray", 4},
        {1043, 2781, rdmBackCoverInputTray, u"Tray 2", 3},
        {4014, 2846, rdmReverseCoverInputTray, u"Bypass tray", 4},
        {4014, 2846, rdmReverseCoverInputTray, u"Automatic selection", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + " to store " + std::to_string(c.stored));
        const std::uint32_t before = GetItemValue(context_, c.item);
        SetItemValue(context_, c.item, 1);
        HWND page = Open(c.page);
        Select(page, c.control, c.text);
        EXPECT_EQ(GetItemValue(context_, c.item), c.stored);
        ClosePage(page);
        SetItemValue(context_, c.item, before);
    }
}

// The user quality dialog's dither combo shows the pattern of the setting it
// is bound to (all objects, or the text, line art or image alone) and stores
// the chosen pattern's code there, never the option's id.
TEST_F(OptionTextsTest, TheDitherComboShowsAndStoresThePatternOfItsObject)
{
    struct Case {
        std::uint32_t adjustMode;
        std::uint32_t object;
        std::uint16_t item;
    };
    const Case cases[] = {
        {0, 0, rdmDitherType},
        {1, 0, wdmDitherTypeText},
        {1, 1, wdmDitherTypeLine},
        {1, 2, wdmDitherTypeImage},
    };
    struct Choice {
        std::u16string text;
        std::uint32_t stored;
    };
    const Choice choices[] = {{u"Pattern 3", 2}, {u"Pattern 14", 263}, {u"Pattern 1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SetItemValue(context_, rdmAdjustMode, c.adjustMode);
        SetItemValue(context_, rdmAdjustObject, c.object);
        SetItemValue(context_, c.item, 257);
        HWND page = Open(1021);
        EXPECT_EQ(SelectedText(page, 2258), u"Pattern 8");
        EXPECT_EQ(ui_.rowTexts(Control(page, 2258)).size(), 14u);
        for (const Choice& choice : choices) {
            Select(page, 2258, choice.text);
            EXPECT_EQ(GetItemValue(context_, c.item), choice.stored) << "chose " << choice.stored;
        }
        if (c.item == wdmDitherTypeImage) WritePng(page, "option-texts-1021-dither");
        ClosePage(page);
        SetItemValue(context_, c.item, 257);
    }
    SetItemValue(context_, rdmAdjustMode, 0);
    SetItemValue(context_, rdmAdjustObject, 0);
}

// The save dialog of a quality list offers the eight lists' pictures, each
// stored as its picture's id and drawn with its list's name beside it; it
// opens on the next empty list, here the first, as the printer holds none.
TEST_F(OptionTextsTest, TheSaveDialogOffersTheQualityListPictures)
{
    SetItemValue(context_, wdmUserSetType, 0);
    HWND page = Open(1033);
    const std::vector<std::u16string> rows = ui_.rowTexts(Control(page, 2457));
    const std::vector<std::u16string> lists = {u"List 1", u"List 2", u"List 3", u"List 4",
                                               u"List 5", u"List 6", u"List 7", u"List 8"};
    EXPECT_EQ(rows, lists);
    std::vector<std::u16string> drawn;
    for (const vexl::gdi::TextOp& op : ui_.textOps(Control(page, 2457))) drawn.push_back(op.text);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), u"List 1"), drawn.end());
    EXPECT_EQ(GetItemValue(context_, wdmUserSetType), 6137u);
    Select(page, 2457, u"List 3");
    EXPECT_EQ(GetItemValue(context_, wdmUserSetType), 6139u);
    WritePng(page, "option-texts-1033");
    ClosePage(page);
    SetItemValue(context_, wdmUserSetType, 0);
}

// Pictures to look at: the basic page in landscape and colour, the quality
// summary (no option without its string) and the user quality page.
TEST_F(OptionTextsTest, PicturesOfTheChoicePagesAndTheSummary)
{
    SetItemValue(context_, dmOrientation, 2);
    SetItemValue(context_, dmColor, 2);
    HWND basic = Open(1002);
    EXPECT_EQ(SelectedText(basic, 2009), u"Landscape");
    WritePng(basic, "option-texts-1002");
    ClosePage(basic);

    HWND summary = Open(1020);
    WCHAR text[2000] = {};
    GetWindowTextW(Control(summary, 2248), text, 2000);
    const std::u16string lines = text;
    EXPECT_NE(lines.find(u"Resolution: 600 dpi"), std::u16string::npos);
    EXPECT_EQ(lines.find(u"is not string-ID"), std::u16string::npos);
    WritePng(summary, "option-texts-1020");
    ClosePage(summary);

    // The dithering lines name the patterns, of all objects and of each.
    SetItemValue(context_, rdmDitherType, 3);
    summary = Open(1020);
    GetWindowTextW(Control(summary, 2248), text, 2000);
    EXPECT_NE(std::u16string(text).find(u"Dithering: Pattern 4"), std::u16string::npos);
    ClosePage(summary);
    SetItemValue(context_, rdmAdjustMode, 1);
    SetItemValue(context_, wdmDitherTypeText, 257);
    SetItemValue(context_, wdmDitherTypeImage, 263);
    summary = Open(1020);
    GetWindowTextW(Control(summary, 2248), text, 2000);
    const std::u16string byObject = text;
    EXPECT_NE(byObject.find(u"Dithering: Pattern 14"), std::u16string::npos);
    EXPECT_NE(byObject.find(u"Dithering: Pattern 8"), std::u16string::npos);
    EXPECT_EQ(byObject.find(u"Dithering: 14"), std::u16string::npos);
    WritePng(summary, "option-texts-1020-dither");
    ClosePage(summary);
    SetItemValue(context_, rdmAdjustMode, 0);
    SetItemValue(context_, wdmDitherTypeImage, 257);
    SetItemValue(context_, rdmDitherType, 257);

    HWND quality = Open(1021);
    WritePng(quality, "option-texts-1021");
    ClosePage(quality);
}

}  // namespace
}  // namespace vexl::test
