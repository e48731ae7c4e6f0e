// Display units and 1,200-dpi dots, custom size limits, the region's paper,
// the fit-to-paper scale, character-set codes, the driver id of the model
// INI, the text filter and the lock tests.
#include "common/core/admin_locks.h"
#include "common/core/charsets.h"
#include "common/core/driver_id.h"
#include "common/core/free_size_limits.h"
#include "common/core/item_queries.h"
#include "common/core/module_events.h"
#include "common/core/paper_values.h"
#include "common/core/unit_conversions.h"

#include "common/core/item_ids.h"
#include "common/core/settings_modules.h"
#include "context_fixture.h"

#include <gtest/gtest.h>

namespace vexl {
namespace {

using test::ContextTest;

// Each pair is checked in both directions, so a row only passes when the display value and the dot
// count map onto each other exactly; kinds 0 and 3 give 0 both ways.
TEST(UnitConversionTest, GivenPairsConvertBothWays)
{
    struct Case {
        std::uint32_t kind;
        std::uint32_t units;
        std::uint32_t dpi;
        std::uint32_t dots;
    } cases[] = {
        {kUnitTenthMm, 2100, 1200, 9920},
        {kUnitHundredthInch, 850, 600, 5100},
        {kUnitTenthMm, 0, 1200, 0},
        {kUnitHundredthInch, 1100, 1200, 13200},
    };
    for (const Case& c : cases) {
        // 2100 tenths of a millimetre is 210 mm, and 210 / 25.4 × 1200 ≈ 9921.3 dots. The table
        // expects 9920, so the conversion lands on an even count below the exact value. The next
        // test asserts that evenness for every value.
        EXPECT_EQ(UnitsToDots(c.kind, c.units, c.dpi), c.dots) << c.kind << " " << c.units;
        // Despite that rounding down, the reverse conversion has to return the exact 2100 and 850
        // that went in.
        EXPECT_EQ(DotsToUnits(c.kind, c.dots, c.dpi), c.units) << c.kind << " " << c.dots;
    }
    // Any kind other than the two unit kinds yields 0, whatever the value and resolution.
    for (std::uint32_t kind : {0u, 3u}) {
        EXPECT_EQ(UnitsToDots(kind, 2100, 1200), 0u);
        EXPECT_EQ(DotsToUnits(kind, 9920, 1200), 0u);
    }
}

// Sweeps 0 to 5999 in both unit kinds at 1200 and 600 dpi, about 24,000 conversions. ASSERT stops
// the test at the first value that breaks.
TEST(UnitConversionTest, EveryDisplayValueSurvivesTheRoundTrip)
{
    for (std::uint32_t kind : {kUnitTenthMm, kUnitHundredthInch}) {
        for (std::uint32_t dpi : {1200u, 600u}) {
            for (std::uint32_t value = 0; value < 6000; ++value) {
                const std::uint32_t dots1200 = UnitsToDots(kind, value, 1200);
                // At 1200 dpi every converted size must be an even number of dots.
                ASSERT_EQ(dots1200 % 2, 0u) << kind << " " << value;
                const std::uint32_t back =
                    kind == kUnitTenthMm ? DotsToTenthMm(dots1200, 1200) : DotsToHundredthInch(dots1200, 1200);
                // Reading the even dot count back never gives more than the value that produced
                // it, so the rounding never overshoots.
                ASSERT_LE(back, value) << kind << " " << value;
                // Through the dispatching pair, by contrast, the value must come back exactly at
                // either resolution.
                ASSERT_EQ(DotsToUnits(kind, UnitsToDots(kind, value, dpi), dpi), value)
                    << "kind " << kind << " value " << value << " dpi " << dpi;
            }
        }
    }
}

TEST(UnitConversionTest, ArithmeticEdges)
{
    // A resolution of 0 gives 0 instead of dividing by zero.
    EXPECT_EQ(DotsToTenthMm(1200, 0), 0u);
    EXPECT_EQ(DotsToHundredthInch(1200, 0), 0u);
    EXPECT_EQ(DotsToHundredthInch(1200, 50), 0u);  // no whole dot per hundredth
    EXPECT_EQ(RescaleDots(1200, 0, 600), 0u);
    // 1201 × 600 / 1200 = 600.5, truncated to 600.
    EXPECT_EQ(RescaleDots(1201, 1200, 600), 600u);
    // A zero divisor is answered with -1.
    EXPECT_EQ(MulDivTruncate(7, 100, 0), -1);
    // -700 / 3 = -233.33; truncation goes toward zero, giving -233 and not -234.
    EXPECT_EQ(MulDivTruncate(-7, 100, 3), -233);
    // 100000 × 100000 is 10^10, beyond the 32-bit range, yet the quotient comes out exact.
    EXPECT_EQ(MulDivTruncate(100000, 100000, 100000), 100000);  // the product does not wrap
}

// Each test gets a fresh context built from the fixture's opened printer, and the destructor
// destroys it. No item value carries over from one test to the next.
class UnitsTest : public ContextTest {
protected:
    UnitsTest() { context_ = Create(Open()); }
    ~UnitsTest() override { ReleaseDriverContext(context_, kReleaseDestroy); }
    DriverContext* context_ = nullptr;
};

TEST_F(UnitsTest, ItemSizesUseTheDisplayUnit)
{
    // Display unit 0 is tenths of a millimetre; the free-size test below makes the same mapping.
    SetItemValue(context_, rdmDspUnit, 0);
    // Setting by display size stores dots and returns them: 2100 tenths of a mm become 9920 dots.
    EXPECT_EQ(SetItemDisplaySize(context_, wdmFreeSizeWidth, 2100), 9920);
    EXPECT_EQ(GetItemValue(context_, wdmFreeSizeWidth), 9920u);
    // Reading through the item and converting the dot count 9920 directly both give 2100. A
    // negative size reads as 0, and setting one returns 0 while the stored 9920 stays.
    EXPECT_EQ(GetItemDisplaySize(context_, wdmFreeSizeWidth, 0), 2100);
    EXPECT_EQ(GetItemDisplaySize(context_, 0, 9920), 2100);
    EXPECT_EQ(GetItemDisplaySize(context_, wdmFreeSizeWidth, -1), 0);
    EXPECT_EQ(SetItemDisplaySize(context_, wdmFreeSizeWidth, -1), 0);
    EXPECT_EQ(GetItemValue(context_, wdmFreeSizeWidth), 9920u);

    SetItemValue(context_, rdmDspUnit, 1);
    // With unit 1, 10200 dots / 1200 dpi = 8.5 inches, which is 850 hundredths.
    EXPECT_EQ(GetItemDisplaySize(context_, 0, 10200), 850);
}

TEST_F(UnitsTest, FreeSizeLimitsStayInsideTheModelLimits)
{
    // Both display units and both free-size items must report limits that are tight against the
    // model's dot range.
    for (std::uint32_t unit : {0u, 1u}) {
        SetItemValue(context_, rdmDspUnit, unit);
        const std::uint32_t kind = unit == 0 ? kUnitTenthMm : kUnitHundredthInch;
        for (std::uint16_t item : {wdmFreeSizeWidth, wdmFreeSizeLength}) {
            std::int32_t low = -1;
            std::int32_t high = -1;
            // The call returns 1 and fills both bounds; they start at -1 so a bound left unwritten
            // would show.
            ASSERT_EQ(GetFreeSizeLimits(context_, item, &low, &high), 1);
            // The low bound is the smallest display value reaching 4724 dots, because one unit
            // less falls short.
            EXPECT_GE(UnitsToDots(kind, low, 1200), 4724u) << unit << " " << item;
            EXPECT_LT(UnitsToDots(kind, low - 1, 1200), 4724u) << unit << " " << item;
            // The high bound is the largest display value not passing 20408 dots, because one unit
            // more exceeds it.
            EXPECT_LE(UnitsToDots(kind, high, 1200), 20408u) << unit << " " << item;
            EXPECT_GT(UnitsToDots(kind, high + 1, 1200), 20408u) << unit << " " << item;
        }
    }
    // An item without free-size limits returns 0, and null out-pointers are accepted for it.
    EXPECT_EQ(GetFreeSizeLimits(context_, dmPaperWidth, nullptr, nullptr), 0);
}

// The job-option module's answer to event 54: the small standard paper.
int AnswerSmallStandardPaper(DriverContext*, std::uint32_t event, void* param, void*)
{
    // Every other event is declined with 0. For this event, the 1 written into the uint32
    // parameter is the module's answer, and the return value 1 says it answered.
    if (event != kModuleEventSmallStandardPaper) return 0;
    *static_cast<std::uint32_t*>(param) = 1;
    return 1;
}

// In the cases listed, Letter comes out only where the locale is 1 and the driver type differs
// from the swapped flag; every other listed combination gives A4. Without the small-paper answer,
// the same settings give the larger papers Tabloid and A3.
TEST_F(UnitsTest, TheRegionDecidesTheStandardPaper)
{
    struct Case {
        std::uint32_t driverType;
        std::uint32_t locale;
        std::uint32_t swapped;
        bool smallPaper;
        std::uint16_t paper;
    } cases[] = {
        {0, 0, 0, true, kPaperA4},     {1, 1, 0, true, kPaperLetter}, {1, 0, 0, true, kPaperA4},
        {0, 1, 1, true, kPaperLetter}, {1, 1, 1, true, kPaperA4},     {1, 1, 0, false, kPaperTabloid},
        {0, 0, 0, false, kPaperA3},
    };
    for (const Case& c : cases) {
        SetItemValue(context_, rdmDriverType, c.driverType);
        SetItemValue(context_, rdmLocaleID, c.locale);
        SetItemValue(context_, rdmHiddenFunc16, c.swapped);
        // The job-option module's event handler is swapped per case, so the region query either
        // gets the small-paper answer or no answer.
        context_->workArea->moduleTable->rows[kModuleJobOptions].event =
            c.smallPaper ? AnswerSmallStandardPaper : NullModuleEvent;
        EXPECT_EQ(GetRegionStandardPaper(context_), c.paper) << c.driverType << c.locale << c.swapped << c.smallPaper;
    }
}

TEST_F(UnitsTest, TheOutputPaperFollowsTheChoice)
{
    // The job-option module answers the small-paper event for the rest of this test.
    context_->workArea->moduleTable->rows[kModuleJobOptions].event = AnswerSmallStandardPaper;
    SetItemValue(context_, dmPaperSize, 8);
    struct Case {
        std::uint32_t outPaper;
        std::uint16_t effective;
    } cases[] = {{1024, 8}, {1025, kPaperA4}, {1028, kPaperA4}, {11, 11}};
    for (const Case& c : cases) {
        SetItemValue(context_, rdmOutPaperSize, c.outPaper);
        EXPECT_EQ(GetEffectiveOutputPaper(context_), c.effective) << c.outPaper;
    }
    // The region fit needs its function bit and the choice, and takes only a
    // paper of the region's half of the paper mode list: Letter, not A3.
    SetItemValue(context_, rdmOutPaperSize, 1024);
    // With no function bit set, the region fit is off.
    EXPECT_EQ(NeedsRegionPaperFit(context_), 0);
    SetItemValue(context_, rdmFrontFunc, 8);
    SetItemValue(context_, rdmExtOutput2A4Fit, 1);
    // Even with the bit and the choice, paper 8 (A3 by the comment above) does not qualify.
    EXPECT_EQ(NeedsRegionPaperFit(context_), 0);
    SetItemValue(context_, dmPaperSize, 1);
    EXPECT_EQ(NeedsRegionPaperFit(context_), 1);
    // Once the fit applies, output 1024 no longer keeps paper 1 and yields A4.
    EXPECT_EQ(GetEffectiveOutputPaper(context_), kPaperA4);
}

// Width ratio 7016 / 9920 ≈ 0.707 gives 70; length ratio 11000 / 14030 ≈ 0.784 gives 78. The
// smaller one, 70, goes to both the horizontal and the vertical scale, so the page fits in both
// directions.
TEST_F(UnitsTest, FitToPaperTakesTheSmallerRatio)
{
    SetItemValue(context_, rdmOutPaperSize, 9);
    SetItemValue(context_, rdmFuncSelectScale, 1);
    SetItemValue(context_, rdmScaleType, 2);
    SetItemValue(context_, rdmSrcPaperWidthDot, 9920);
    SetItemValue(context_, rdmSrcPaperLengthDot, 14030);
    SetItemValue(context_, rdmDstPaperWidthDot, 7016);
    SetItemValue(context_, rdmDstPaperLengthDot, 11000);
    // The scale is only recomputed here, after the sync call.
    SyncPaperAfterChange(context_, kSyncPaperOrScale);
    EXPECT_EQ(GetItemValue(context_, rdmScaleH), 70u);
    EXPECT_EQ(GetItemValue(context_, rdmScaleV), 70u);

    // Without a source width there is no ratio: the scale stays.
    SetItemValue(context_, rdmSrcPaperWidthDot, 0);
    SyncPaperAfterChange(context_, kSyncPaperOrScale);
    EXPECT_EQ(GetItemValue(context_, rdmScaleH), 70u);

    // Same-as-source output with scaling off is 100 %.
    SetItemValue(context_, rdmFuncSelectScale, 0);
    SetItemValue(context_, rdmOutPaperSize, 1024);
    SyncPaperAfterChange(context_, kSyncPaperOrScale);
    EXPECT_EQ(GetItemValue(context_, rdmScaleH), 100u);
    EXPECT_EQ(GetItemValue(context_, rdmScaleV), 100u);
}

TEST_F(UnitsTest, TheDriverIdComesFromTheModelIni)
{
    // The model INI in the driver folder has one section with DriverID=37, and loading it sets the
    // item.
    machine::WriteFile(std::u16string(test::kDriverFolder) + u"\\TZ16E172.ini", "[VEXL Color 4540]\r\nDriverID=37\r\n");
    LoadDriverIdFromModelFile(context_);
    EXPECT_EQ(GetItemValue(context_, rdmDriverID), 37u);

    // A model INI without the key gives 0.
    machine::WriteFile(std::u16string(test::kDriverFolder) + u"\\TZ16E172.ini", "[Models]\r\n");
    LoadDriverIdFromModelFile(context_);
    EXPECT_EQ(GetItemValue(context_, rdmDriverID), 0u);
}

TEST_F(UnitsTest, LockTestsReadTheirItems)
{
    // A fresh context has no lock bits set.
    EXPECT_EQ(IsAnyLockSet(context_), 0);
    SetItemValue(context_, rdmLock001InfoBit7, 1);
    // Lock bit 7 alone counts as "any lock" but not as the colour lock.
    EXPECT_EQ(IsAnyLockSet(context_), 1);
    EXPECT_EQ(IsColorLocked(context_), 0);
    SetItemValue(context_, rdmLock001InfoBitColor, 1);
    SetItemValue(context_, rdmLock000InfoBitDuplex, 1);
    EXPECT_EQ(IsColorLocked(context_), 1);
    EXPECT_EQ(IsDuplexLocked(context_), 1);
    // The tray lock reads its own item, so the colour and duplex bits leave it at 0.
    EXPECT_EQ(IsTrayLocked(context_), 0);
}

TEST_F(UnitsTest, AuthCharsetItemsTakeTheAnsiCodePagesCode)
{
    SetItemValue(context_, rdmAuthUserNameCharSet, 0);
    SetItemValue(context_, rdmAuthPasswordCharSet, 0);
    // Only the password item is written; the user-name item keeps its 0.
    SetAuthCharsetItems(context_, kAuthPasswordCharset);
    EXPECT_EQ(GetItemValue(context_, rdmAuthUserNameCharSet), 0u);
    // 2 is the code that CharsetCodeTest expects for code page 1252.
    EXPECT_EQ(GetItemValue(context_, rdmAuthPasswordCharSet), 2u);
}

TEST(CharsetCodeTest, TheAnsiCodePageNamesTheCode)
{
    struct Case {
        UINT codePage;
        std::uint32_t code;
    } cases[] = {{1252, 2}, {1250, 3}, {1251, 5}, {28591, 0}, {437, 0}};
    for (const Case& c : cases) {
        machine::Profile profile;
        profile.ansiCodePage = c.codePage;
        // GetAnsiCharsetCode takes no argument, so each case builds a test machine whose profile
        // sets the ANSI code page before the call.
        test::TestMachine machine(profile);
        EXPECT_EQ(GetAnsiCharsetCode(), c.code) << c.codePage;
    }
}

// Names refuse ':' and '"', which codes accept. Both kinds refuse 0x7F, 0x1F and 0xE9, and both
// take character 8 and the space. The unknown kind 3 refuses everything.
TEST(TextFilterTest, NamesRefuseQuotesAndColons)
{
    struct Case {
        std::uint16_t ch;
        BOOL name;
        BOOL code;
    } cases[] = {
        {u'A', 1, 1}, {u':', 0, 1}, {u'"', 0, 1}, {0x7F, 0, 0}, {8, 1, 1}, {0x1F, 0, 0}, {0x20, 1, 1}, {0xE9, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidTextChar(c.ch, kTextKindName), c.name) << c.ch;
        EXPECT_EQ(IsValidTextChar(c.ch, kTextKindCode), c.code) << c.ch;
        EXPECT_EQ(IsValidTextChar(c.ch, 3), 0) << c.ch;
    }
}

TEST(SmallQueriesTest, TrayItemsAndSettingControls)
{
    // The accepted ids and the refused ones sit side by side: 13 but not 12, 1005 to 1009 but not
    // 1004 or 1010. This pins each edge of the tray id ranges.
    for (std::uint16_t id : {13, 1005, 1009, 1120, 1156, 10276, 10280, 10288}) EXPECT_EQ(IsTrayItem(id), 1) << id;
    for (std::uint16_t id : {12, 1004, 1010, 1121, 1160, 10281}) EXPECT_EQ(IsTrayItem(id), 0) << id;
    // Setting 46 maps to control 2053, and its neighbour 47 has no control.
    const SettingControlRef* control = FindSettingControl(46);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->controlId, 2053);
    EXPECT_EQ(FindSettingControl(47), nullptr);
}

}  // namespace
}  // namespace vexl
