// The choice controls through the page engine on the package printer: a
// combo change stores its item and the page refreshes, a restricted choice
// is refused, check boxes and radio buttons store what is clicked; and a
// picture of a page with combos, check boxes, radios, owner-drawn buttons
// and tray labels.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "support/page_fixture.h"
#include "ui/pages/button_controls.h"
#include "ui/pages/choice_rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vexl::test {
namespace {

constexpr DWORD kOwnerDrawnButton = BS_OWNERDRAW | WS_TABSTOP;
// Extra data kind 4: an enabled restriction marker with picture 7006.
const std::vector<std::uint16_t> kMarker = {4, 0, 1, 0, 7006, 0};

class ChoicePageEngineTest : public PageTest {
protected:
    void InstallChoicePage()
    {
        // The printer has its three one-step tray units: every tray is offered.
        SetItemValue(context_, rdm1StepOptionNum, 3);
        InstallPages({{1002, kSheetDocument,
                       {{2007, 43, "KSD_dmDefaultSource", 10, 10, 110, 80, u"", 0, 0, 0, 7001, 0, 0, kMarker},
                        {2100, 48, "KSD_dmMediaType", 10, 30, 110, 80},
                        {2102, 43, "KSD_dmDefaultSource", 130, 30, 110, 80},
                        {2050, 22, "KSD_dmCollate", 10, 50, 110, 12, u"Collate"},
                        {300, 41, "KSD_dmPrintQuality", 10, 66, 60, 12, u"300 dpi"},
                        {600, 41, "KSD_dmPrintQuality", 75, 66, 60, 12, u"600 dpi"},
                        {1200, 41, "KSD_dmPrintQuality", 140, 66, 60, 12, u"1200 dpi"},
                        {2003, 21, nullptr, 10, 84, 70, 16, u"Change", kOwnerDrawnButton},
                        {2922, 24, nullptr, 90, 84, 150, 30, u"", kOwnerDrawnButton, 0, 0, 0, 0, 0,
                         {9, 370, 371, 0, 1}},
                        {2410, 1, "KSD_dmDefaultSource", 10, 120, 200, 10},
                        {2168, 43, "KSD_dmPaperSize", 10, 134, 110, 80},
                        {2170, 43, "KSD_dmMediaType", 130, 134, 110, 80}}}});
    }
};

TEST_F(ChoicePageEngineTest, AComboChangeStoresItsItemAndThePageRefreshes)
{
    SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_3);
    InstallChoicePage();
    HWND page = OpenPage(1002);
    EXPECT_EQ(ui_.curselData(Control(page, 2007)), option_ids::BF_dmDefaultSource_3);
    EXPECT_EQ(ui_.curselData(Control(page, 2102)), option_ids::BF_dmDefaultSource_3);

    Select(page, 2007, u"Tray 1");
    EXPECT_EQ(GetItemOption(context_, dmDefaultSource), option_ids::BF_dmDefaultSource_1);
    // The other control of the setting shows the new value.
    EXPECT_EQ(ui_.curselData(Control(page, 2102)), option_ids::BF_dmDefaultSource_1);

    // The check box and the radio buttons store what the user clicks.
    const std::uint32_t collate = GetItemOption(context_, dmCollate);
    Click(page, 2050);
    EXPECT_EQ(GetItemOption(context_, dmCollate), collate == 0 ? 1u : 0u);
    EXPECT_EQ(ui_.checked(Control(page, 2050)), collate == 0 ? BST_CHECKED : BST_UNCHECKED);
    Click(page, 600);
    EXPECT_EQ(GetItemOption(context_, dmPrintQuality), 600u);
    EXPECT_EQ(ui_.checked(Control(page, 600)), BST_CHECKED);
    EXPECT_EQ(ui_.checked(Control(page, 300)), BST_UNCHECKED);
    ClosePage(page);
}

TEST_F(ChoicePageEngineTest, ARestrictedComboChoiceIsRefusedAndNothingIsStored)
{
    SetItemOption(context_, rdmFuncSelectDuplex, 1);  // duplex restricts the bypass tray
    SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_3);
    InstallChoicePage();
    HWND page = OpenPage(1002);
    const std::size_t boxes = ui_.messageBoxLog().size();
    ui_.answerMessageBoxesByDefault(true);
    Select(page, 2007, u"Bypass tray");
    ASSERT_EQ(ui_.messageBoxLog().size(), boxes + 1);
    EXPECT_EQ(ui_.messageBoxLog().back().caption, u"Information");
    EXPECT_EQ(GetItemOption(context_, dmDefaultSource), option_ids::BF_dmDefaultSource_3);
    EXPECT_EQ(ui_.curselData(Control(page, 2007)), option_ids::BF_dmDefaultSource_3);
    ClosePage(page);
}

TEST_F(ChoicePageEngineTest, APictureOfThePageShowsItsChoicesButtonsAndTrayLabels)
{
    SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_1);
    SetItemOption(context_, dmCollate, 1);
    SetItemOption(context_, dmPrintQuality, 600);
    SetItemValue(context_, rdmTray1Paper, 9);
    InstallChoicePage();
    HWND page = OpenPage(1002);
    // The tray label is painted by the page hooks of the feature pages; here
    // the test paints it as they do.
    InvalidateRect(Control(page, 2410), nullptr, FALSE);
    ui::PaintTrayLabelFull(context_, Page(1002), Item(1002, 2410), WM_PAINT, 0);
    const std::filesystem::path file = WritePng(page, "choice-controls");
    EXPECT_TRUE(std::filesystem::exists(file));
    ClosePage(page);
}

}  // namespace
}  // namespace vexl::test
