// The basic page's pictures of the printer: the input trays stacked below
// the printer's body, a tray drawn and chosen only while its tray unit is
// installed, and the output unit with its trays at the right edge of its
// picture. A click on a tray chooses it in the tray list, as a person
// chooses a tray by pointing at it.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "support/page_fixture.h"

#include <gtest/gtest.h>

namespace vexl::test {
namespace {

constexpr WORD kPrinterPicture = 2067;
constexpr WORD kOutputPicture = 3203;

class TrayPictures : public PageTest {
protected:
    // The middle of a tray drawer of the printer picture (8 pixels each,
    // below a body of 24), in the picture's client coordinates.
    static int TrayMiddle(int tray) { return 24 + 8 * (tray - 1) + 4; }
};

TEST_F(TrayPictures, AClickOnAnInstalledTrayChoosesIt)
{
    struct Case {
        std::uint32_t trayUnits;  // rdm1StepOptionNum
        int tray;                 // the tray clicked, 1 to 4
        std::uint32_t chosen;     // the paper source afterwards
    };
    const Case cases[] = {
        {0, 1, option_ids::BF_dmDefaultSource_1},
        {1, 2, option_ids::BF_dmDefaultSource_3},
        {3, 4, option_ids::BF_dmDefaultSource_256},
        // Not installed: the click chooses nothing.
        {0, 2, option_ids::BF_dmDefaultSource_7},
        {2, 4, option_ids::BF_dmDefaultSource_7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trayUnits << " tray units, tray " << c.tray);
        SetItemValue(context_, rdm1StepOptionNum, c.trayUnits);
        SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_7);
        HWND page = OpenSheetPage(1002);
        ASSERT_NE(page, nullptr);
        ui_.click(Control(page, kPrinterPicture), 32, TrayMiddle(c.tray));
        Pump();
        EXPECT_EQ(GetItemOption(context_, dmDefaultSource), c.chosen);
        EXPECT_EQ(ui_.curselData(Control(page, 2007)), c.chosen);
        if (c.trayUnits == 3 && c.tray == 4) WritePng(page, "basic-tray-pictures");
        ClosePage(page);
    }
}

TEST_F(TrayPictures, AClickOnAnOutputTrayChoosesItFromThePicturesRightEdge)
{
    SetItemOption(context_, rdmOutputTrayID, option_ids::BF_rdmOutputTrayID_1);
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    HWND picture = Control(page, kOutputPicture);
    RECT client{};
    GetClientRect(picture, &client);
    // The third tray of the output unit, 48 pixels wide at the right edge.
    ui_.click(picture, client.right - 24, 36);
    Pump();
    EXPECT_EQ(GetItemOption(context_, rdmOutputTrayID), option_ids::BF_rdmOutputTrayID_3);
    // Left of the unit nothing is chosen.
    ui_.click(picture, client.right - 60, 20);
    Pump();
    EXPECT_EQ(GetItemOption(context_, rdmOutputTrayID), option_ids::BF_rdmOutputTrayID_3);
    ClosePage(page);
}

}  // namespace
}  // namespace vexl::test
