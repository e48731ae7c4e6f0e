// The custom paper module on the package model: the inch items while the
// custom size is shown in inches, the size controls' tray limits from an
// injected limit table, and the texts those limits complete.
#include "common/core/module_events.h"
#include "common/storage/module_custom_paper.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/paper_sync.h"
#include "common/core/settings_modules.h"
#include "common/core/unit_conversions.h"
#include "common/storage/resources.h"
#include "storage/storage_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vexl::test {
namespace {

constexpr std::uint16_t kCustomPaper = 256;

// Converts tenths of a millimetre to dots at kGeometryDpi, so the limit table and the expectations
// share one conversion. For example, MetricDots(1000) is the 100.0 mm length minimum of the tray 2
// row.
std::int32_t MetricDots(std::uint32_t tenthsMm)
{
    return static_cast<std::int32_t>(UnitsToDots(kUnitTenthMm, tenthsMm, kGeometryDpi));
}

// Tray 2 in orientation 1: length 100.0-200.0 mm, width 50.0-150.0 mm; in
// inches the length minimum does not fall on a whole hundredth.
const PaperLimitRow kLimits[] = {
    {1, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}},  // another platform: never used
    {kPaperLimitAnyPlatform,
     2,
     1,
     {MetricDots(1000), MetricDots(2000), MetricDots(500), MetricDots(1500), 4801, 9600, 2400, 7200}},
    {0, 0, 0, {}},
};

// Installed through SetPaperLimitTableGetter in place of the model's own table. It ignores the
// context and hands back the same static rows for every call.
const PaperLimitRow* TestLimits(DriverContext*)
{
    return kLimits;
}

// Every test starts with the settings modules initialised. TearDown clears the injected getter
// before releasing them, so TestLimits never outlives the test that set it.
class CustomPaper : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        ASSERT_TRUE(InitSettingsModules(context()));
    }
    void TearDown() override
    {
        // Without this reset, a later test that expects the model to have no limit table would
        // still find kLimits.
        SetPaperLimitTableGetter(nullptr);
        ReleaseSettingsModules(context());
        StorageTest::TearDown();
    }
    // Selects the custom paper size and free size type 1, with display unit 1 for inches and 0
    // otherwise. The inch items are kept only in the inch state, as the metric halves of the first
    // two tests show.
    void ShowInches(bool inches)
    {
        SetItemValue(context(), dmPaperSize, kCustomPaper);
        SetItemValue(context(), rdmDspUnit, inches ? 1 : 0);
        SetItemValue(context(), wdmInputFreeSizeType, 1);
    }
    PageItem* Control(std::int16_t page, std::int16_t id)
    {
        return FindPageControl(context(), FindPage(context(), page), id);
    }
    // Builds a control that belongs to no page and has only its id set. This is enough for events
    // that only read controlId.
    static PageItem Loose(std::uint16_t id)
    {
        PageItem control{};
        control.controlId = id;
        return control;
    }
};

TEST_F(CustomPaper, InchItemsFollowTheDevmodeAndBack)
{
    ShowInches(true);
    DEVMODEW devmode{};
    // 2101 and 1480 tenths of a millimetre are 8.2716 and 5.8268 inches, stored as 827 and 582
    // hundredths.
    devmode.dmPaperLength = 2101;
    devmode.dmPaperWidth = 1480;
    DEVMODEW* param = &devmode;
    // The event takes the address of a DEVMODEW pointer, not the DEVMODEW itself.
    EXPECT_EQ(CustomPaperModuleEvent(context(), kModuleEventPaperFromDevmode, &param, nullptr), 1);
    EXPECT_EQ(GetItemValue(context(), rdmPaperINCHLength), 827u);
    EXPECT_EQ(GetItemValue(context(), rdmPaperINCHWidth), 582u);

    DEVMODEW out{};
    // The second member starts at 0, and the module sets it to 1 only when it wrote the devmode.
    FreeSizePaperEventBlock block{&out, 0};
    EXPECT_EQ(CustomPaperModuleEvent(context(), kModuleEventPaperToDevmode, &block, nullptr), 1);
    EXPECT_EQ(block.handled, 1u);
    EXPECT_EQ(out.dmPaperLength, 2101);
    // The width does not survive the round trip. 582 hundredths are 147.828 mm, which comes back
    // as 1479 tenths, not the 1480 put in.
    EXPECT_EQ(out.dmPaperWidth, 1479);

    // Once the size is shown in millimetres, the event still answers 1 but leaves both the block
    // and the devmode untouched.
    ShowInches(false);
    DEVMODEW metric{};
    FreeSizePaperEventBlock untouched{&metric, 0};
    EXPECT_EQ(CustomPaperModuleEvent(context(), kModuleEventPaperToDevmode, &untouched, nullptr), 1);
    EXPECT_EQ(untouched.handled, 0u);
    EXPECT_EQ(metric.dmPaperLength, 0);
}

// Each control group reaches its own item; the second groups only by event 43.
TEST_F(CustomPaper, ControlGroupsMapToTheInchItems)
{
    ShowInches(true);
    // Each case gives the event, the control id and the value, then the length and width items
    // expected afterwards.
    struct Case {
        std::uint32_t event;
        std::uint16_t control;
        std::int32_t value;
        std::uint32_t length;
        std::uint32_t width;
    };
    const Case cases[] = {
        {kModuleEventPaperSetValue, 2683, 850, 850, 0},         {kModuleEventPaperSetValue, 2691, 1100, 850, 1100},
        {kModuleEventPaperSetValue, 2686, 999, 850, 1100},      {kModuleEventPaperSetSecondValue, 2686, 700, 700, 1100},
        {kModuleEventPaperSetSecondValue, 2693, 600, 700, 600}, {kModuleEventPaperSetSecondValue, 2683, 1, 700, 600},
        {kModuleEventPaperSetDots, 2682, 1200, 100, 600},       {kModuleEventPaperSetDotsAgain, 2689, 2400, 100, 200},
    };
    // The cases share the items, so each expectation carries the earlier results forward. A case
    // the module must ignore expects the previous pair unchanged. Examples are 2686 under the
    // first set event and 2683 under the second.
    for (const Case& c : cases) {
        PageItem control = Loose(c.control);
        ControlValueEvent event{&control, c.value};
        // In the dots cases, 1200 dots give 100 hundredths, one inch, so 2400 dots make the width
        // 200.
        EXPECT_EQ(CustomPaperModuleEvent(context(), c.event, &event, nullptr), 1);
        EXPECT_EQ(GetItemValue(context(), rdmPaperINCHLength), c.length) << c.event << " " << c.control;
        EXPECT_EQ(GetItemValue(context(), rdmPaperINCHWidth), c.width) << c.event << " " << c.control;
    }
    PageItem width = Loose(2690);
    ControlValueEvent read{&width, -1};
    CustomPaperModuleEvent(context(), kModuleEventPaperGetWidth, &read, nullptr);
    EXPECT_EQ(read.value, 200);

    ShowInches(false);
    // While the unit is metric, setting 2690 to 5 leaves the inch width at the 200 from the last
    // case.
    ControlValueEvent metric{&width, 5};
    CustomPaperModuleEvent(context(), kModuleEventPaperSetValue, &metric, nullptr);
    EXPECT_EQ(GetItemValue(context(), rdmPaperINCHWidth), 200u);
}

TEST_F(CustomPaper, ClampWritesOnlyTheItemsThatChange)
{
    ShowInches(true);
    SetItemOption(context(), rdmPaperFreeSizeLength, 13200);  // 11.00 inches
    SetItemOption(context(), rdmPaperFreeSizeWidth, 10200);   // 8.50 inches
    SetItemValue(context(), rdmPaperINCHWidth, 850);
    // Clearing both change marks first means that any mark seen afterwards was set by the clamp.
    FindItem(context(), rdmPaperINCHLength)->stateBits &= ~kItemChangeMarkMask;
    FindItem(context(), rdmPaperINCHWidth)->stateBits &= ~kItemChangeMarkMask;
    EXPECT_EQ(CustomPaperModuleEvent(context(), kModuleEventPaperClamp, nullptr, nullptr), 1);
    // The length item follows the 11.00-inch free size option and gets a change mark. The width
    // already equals 850, so it is not written and its mark stays clear.
    EXPECT_EQ(GetItemValue(context(), rdmPaperINCHLength), 1100u);
    EXPECT_NE(FindItem(context(), rdmPaperINCHLength)->stateBits & kItemChangeMarkMask, 0);
    EXPECT_EQ(FindItem(context(), rdmPaperINCHWidth)->stateBits & kItemChangeMarkMask, 0);
}

TEST_F(CustomPaper, UnusableControlsAreSkipped)
{
    bool complete = false;
    // The test flips control flags on a private copy of the page table. The shared table is put
    // back before the copy is freed, so other tests never see these flags.
    PageTable* pages = CopyPageTable(context()->pageTable, &complete);
    ASSERT_TRUE(complete);
    PageTable* shared = context()->pageTable;
    context()->pageTable = pages;
    PageDesc* page = FindPage(context(), 1041);
    EXPECT_EQ(FindFreeSizeControl(context(), page, TRUE)->controlId, 2682);
    FindPageControl(context(), page, 2682)->flags = 0x2;
    FindPageControl(context(), page, 2683)->flags = 0x1;
    FindPageControl(context(), page, 2684)->flags = 0x1;
    // After 2682, 2683 and 2684 get these flags, the TRUE search finds no control, while the FALSE
    // search still finds 2689.
    EXPECT_EQ(FindFreeSizeControl(context(), page, TRUE), nullptr);
    EXPECT_EQ(FindFreeSizeControl(context(), page, FALSE)->controlId, 2689);
    context()->pageTable = shared;
    FreePageTable(pages);
}

TEST_F(CustomPaper, TrayLimitsComeFromTheTableRoundedOutwards)
{
    std::int32_t minimum = -1;
    std::int32_t maximum = -1;
    // No getter is installed yet, so even the tray and orientation of the test row give no limits.
    EXPECT_FALSE(GetTrayPaperLimits(context(), 2, 1, &minimum, &maximum, TRUE));  // the model has none
    SetPaperLimitTableGetter(TestLimits);
    // Orientation 2 has no row for tray 2, so the lookup fails even with the table present.
    EXPECT_FALSE(GetTrayPaperLimits(context(), 2, 2, &minimum, &maximum, TRUE));
    ASSERT_TRUE(GetTrayPaperLimits(context(), 2, 1, &minimum, &maximum, TRUE));
    EXPECT_EQ(minimum, MetricDots(1000));
    EXPECT_EQ(maximum, MetricDots(2000));
    SetItemValue(context(), rdmDspUnit, 1);
    // With unit 1, the pair comes from the row's fifth and sixth values. The minimum rounds down
    // and the maximum up to whole hundredths of an inch. For example, 4801 dots becomes 4800, and
    // 9600 is already exactly 8.00 inches.
    ASSERT_TRUE(GetTrayPaperLimits(context(), 2, 1, &minimum, &maximum, TRUE));
    EXPECT_EQ(minimum, 4800);  // 4801 dots lies past 4.00 inches: one hundredth less
    EXPECT_EQ(maximum, 9600);
    // FALSE selects the last two values of the row instead.
    ASSERT_TRUE(GetTrayPaperLimits(context(), 2, 1, &minimum, &maximum, FALSE));
    EXPECT_EQ(minimum, 2400);
    EXPECT_EQ(maximum, 7200);
}

TEST_F(CustomPaper, ControlLimitsFollowThePageTray)
{
    SetPaperLimitTableGetter(TestLimits);
    // Tray 2 and orientation 1 pick the kLimits row that the limits event reads.
    SetItemValue(context(), wdmFreeSizeTray, 2);
    SetItemValue(context(), wdmFreeSizeOrient, 1);
    PageItem width = Loose(2224);
    ControlLimitsEvent event{&width, 0, 0, 0};
    // On page 1002, control 2224 gets no limits. On page 1017, the same control gets the row's
    // width pair, 50.0 to 150.0 mm.
    context()->currentPageId = 1002;
    EXPECT_EQ(CustomPaperModuleEvent(context(), kModuleEventPaperLimits, &event, nullptr), 1);
    EXPECT_EQ(event.found, 0u);
    context()->currentPageId = 1017;
    CustomPaperModuleEvent(context(), kModuleEventPaperLimits, &event, nullptr);
    EXPECT_EQ(event.found, 1u);
    EXPECT_EQ(event.minimum, MetricDots(500));
    EXPECT_EQ(event.maximum, MetricDots(1500));

    // The range text of the custom size dialog in whole millimetres.
    WCHAR text[32] = u"%s - %s";
    // Resource 13273 fills the two %s with the tray's length limits in whole millimetres, giving
    // 100 and 200.
    CompleteResourceString(context(), 13273, text, 32);
    EXPECT_EQ(std::u16string(text), u"100 - 200");
}

TEST_F(CustomPaper, SizeControlFlags)
{
    // Ids 2220, 2400, 2684 and 2691 are answered with flag 1, and 2221 and 2685 with flag 0.
    for (std::uint16_t id : {2220, 2400, 2684, 2691, 2221, 2685}) {
        PageItem control = Loose(id);
        ControlFlagEvent event{&control, 0};
        EXPECT_EQ(CustomPaperModuleEvent(context(), kModuleEventPaperSizeControl, &event, nullptr), 1);
        EXPECT_EQ(event.flag, id == 2221 || id == 2685 ? 0u : 1u) << id;
    }
    // Event 48 is not handled by this module, which answers 0.
    EXPECT_EQ(CustomPaperModuleEvent(context(), 48, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace vexl::test
