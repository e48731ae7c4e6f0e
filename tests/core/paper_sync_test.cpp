// Paper, scale and resolution synchronisation.
#include "common/storage/ini_lists.h"
#include "common/core/paper_sync.h"

#include "common/core/devmode_public.h"
#include "devmode_fakes.h"

#include <gtest/gtest.h>

namespace vexl::test {
namespace {

TEST(PaperIds, SlotsAndTests)
{
    struct Case {
        std::uint32_t paper;
        int row;
        bool freeSize;
    };
    // Free-size slot rows 0 to 9 belong to papers 384 to 393, and 256 and 448 take rows 10 and 11.
    // Papers 383 and 394 fall outside, and 1024 has no row.
    const Case cases[] = {{0, -1, false}, {9, -1, false},   {256, 10, true}, {383, -1, false}, {384, 0, true},
                          {393, 9, true}, {394, -1, false}, {448, 11, true}, {1024, -1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetFreeSizeSlotRow(c.paper), c.row) << c.paper;
        EXPECT_EQ(IsFreeSizeSlotPaper(c.paper) != 0, c.row >= 0) << c.paper;
        EXPECT_EQ(IsFreeSizePaper(c.paper) != 0, c.freeSize) << c.paper;
    }
    // 1024 is the output code that means the output matches the source.
    EXPECT_TRUE(IsOutputSameAsSource(1024));
    EXPECT_FALSE(IsOutputSameAsSource(9));
    // 14030 × 600 / 1200 = 7015; a resolution of 0 gives 0.
    EXPECT_EQ(RescaleFrom1200(14030, 600), 7015u);
    EXPECT_EQ(RescaleFrom1200(14030, 0), 0u);
}

class PaperSync : public DevmodeTest {
protected:
    void SetUp() override
    {
        DevmodeTest::SetUp();
        // The public fields start from the model's defaults, so each test sees the same DEVMODE.
        ResetPublicFieldsToModel(store(), context());
        // Row 2 is the row of paper 386, since 384 is row 0; the tests below read this row.
        PaperSizeRow& slot = ctx_.work()->paperTable[2];
        slot.width = 9920;                                // 210 mm
        slot.length = 14030;                              // 297 mm
        RaiseUiFlags(context(), kUiFlagFreeSizesLoaded);  // the rows above are the context's cached sizes
        // At 600 dpi the sizes, given in units of 1/1200 inch, halve: 9920 becomes 4960 and 14030
        // becomes 7015.
        SetItemValue(context(), rdmDstResolutionW, 600);
        SetItemValue(context(), rdmDstResolutionH, 600);
    }
    std::uint32_t Get(std::uint16_t item) { return GetItemValue(context(), item); }
};

TEST_F(PaperSync, CustomSizeSourcePaperWithoutGeometryHasNoMargins)
{
    // A nonzero flag and offset are set first, so the test shows that SetSourcePaper clears them.
    SetItemValue(context(), rdmFuncSelectFreeShortOver, 1);
    StoreItemValue(context(), ctx_.item(rdmSrcXOffset), 77);
    EXPECT_EQ(SetSourcePaper(386, dmPaperSize, context(), store()), 1);
    EXPECT_EQ(Get(rdmSrcPaperLengthDot), 7015u);
    EXPECT_EQ(Get(rdmSrcPaperWidthDot), 4960u);
    EXPECT_EQ(Get(rdmSrcPaperPrnLengthDot), 7015u);
    EXPECT_EQ(Get(rdmSrcPaperPrnWidthDot), 4960u);
    EXPECT_EQ(Get(rdmSrcXOffset), 0u);
    EXPECT_EQ(Get(rdmSrcYOffset), 0u);
    EXPECT_EQ(Get(rdmFuncSelectFreeShortOver), 0u);
    // Offsets 80 and 82 are dmPaperLength and dmPaperWidth in tenths of a millimetre (297 and 210
    // mm). Offset 72 is dmFields, whose bits 0xE are DM_PAPERSIZE, DM_PAPERLENGTH and
    // DM_PAPERWIDTH.
    EXPECT_EQ(Field16(80), 2970);
    EXPECT_EQ(Field16(82), 2100);
    EXPECT_EQ(Field32(72) & 0xE, 0xEu);
}

TEST_F(PaperSync, LandscapeExchangesTheDotsButNotThePublicSize)
{
    // Orientation 2 is landscape.
    SetDevmodeField16(store(), offsetof(DEVMODEW, dmOrientation), 2);
    SetSourcePaperOriented(386, dmPaperSize, context(), store());
    EXPECT_EQ(Get(rdmSrcPaperLengthDot), 4960u);
    EXPECT_EQ(Get(rdmSrcPaperWidthDot), 7015u);
    // The public length and width stay in portrait order while the dot items are swapped.
    EXPECT_EQ(Field16(80), 2970);
    EXPECT_EQ(Field16(82), 2100);
}

TEST_F(PaperSync, OutputSameAsCustomSourceCopiesTheSourceGeometry)
{
    SetItemValue(context(), dmPaperSize, 386);
    SetSourcePaper(386, dmPaperSize, context(), store());
    EXPECT_EQ(SetOutputPaper(1024, rdmOutPaperSize, context(), store()), 1);
    // The six destination items follow rdmDstPaperLengthDot in the same order as the source items
    // follow rdmSrcPaperLengthDot.
    for (std::uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Get(static_cast<std::uint16_t>(rdmDstPaperLengthDot + i)),
                  Get(static_cast<std::uint16_t>(rdmSrcPaperLengthDot + i)));
    }
    EXPECT_EQ(Get(rdmDstPaperLengthDot), 7015u);
}

TEST_F(PaperSync, AStandardPaperWithoutGeometryChangesNothing)
{
    // A value preset here shows that a paper without a geometry row leaves the dots alone.
    StoreItemValue(context(), ctx_.item(rdmSrcPaperLengthDot), 123);
    SetSourcePaper(9, dmPaperSize, context(), store());
    EXPECT_EQ(Get(rdmSrcPaperLengthDot), 123u);
    EXPECT_EQ(Get(rdmFuncSelectFreeShortOver), 0u);
}

TEST_F(PaperSync, DuplexFollowsTheDuplexType)
{
    struct Case {
        std::uint32_t on;
        std::uint32_t custom;  // wdmCustomFunc0
        std::uint32_t type;
        std::uint16_t orientation;
        std::uint16_t before;  // dmDuplex before
        std::uint16_t duplex;  // dmDuplex after
    };
    // Type 0 binds no edge; the top types 1, 17 and 20 flip on the short edge
    // of a portrait page and the long edge of a landscape one; every other
    // type the other way round. With the custom function on, a public value
    // that is neither flip stays.
    const Case cases[] = {
        {0, 0, 17, 1, 2, 1}, {0, 1, 3, 2, 3, 1},  {1, 0, 0, 1, 2, 1},  {1, 0, 0, 2, 3, 1},  {1, 0, 1, 1, 2, 3},
        {1, 0, 1, 2, 3, 2},  {1, 0, 17, 1, 2, 3}, {1, 0, 17, 2, 3, 2}, {1, 0, 20, 1, 2, 3}, {1, 0, 20, 2, 3, 2},
        {1, 0, 2, 1, 3, 2},  {1, 0, 2, 2, 2, 3},  {1, 0, 3, 1, 3, 2},  {1, 0, 3, 2, 2, 3},  {1, 0, 18, 1, 3, 2},
        {1, 0, 19, 2, 2, 3}, {1, 0, 21, 1, 3, 2}, {1, 0, 22, 2, 2, 3}, {1, 0, 9, 1, 3, 2},  {1, 0, 9, 2, 2, 3},
        {1, 1, 1, 1, 1, 1},  {1, 1, 1, 1, 5, 5},  {1, 1, 1, 1, 2, 3},  {1, 1, 3, 2, 3, 3},
    };
    // Each case sets the switch, the custom function, the duplex type, the orientation and the
    // previous dmDuplex. dmDuplex 1 is simplex, 2 vertical and 3 horizontal.
    for (const Case& c : cases) {
        SetItemValue(context(), rdmFuncSelectDuplex, c.on);
        SetItemValue(context(), wdmCustomFunc0, c.custom);
        SetItemValue(context(), rdmDuplexType, c.type);
        SetDevmodeField16(store(), offsetof(DEVMODEW, dmOrientation), c.orientation);
        SetDevmodeField16(store(), offsetof(DEVMODEW, dmDuplex), c.before);
        // With the switch off the result is always 1, whatever the type.
        SyncPublicDuplex(store(), context());
        EXPECT_EQ(Field16(offsetof(DEVMODEW, dmDuplex)), c.duplex)
            << "switch " << c.on << " custom " << c.custom << " type " << c.type << " orientation " << c.orientation;
    }
}

TEST_F(PaperSync, ResolutionBothWays)
{
    SetDevmodeField16(store(), offsetof(DEVMODEW, dmPrintQuality), 1200);
    // One dmPrintQuality value sets both destination resolutions and dmYResolution.
    SyncResolutionFromPrintQuality(store(), context());
    EXPECT_EQ(Get(rdmDstResolutionW), 1200u);
    EXPECT_EQ(Get(rdmDstResolutionH), 1200u);
    EXPECT_EQ(Get(dmYResolution), 1200u);
    SetItemValue(context(), rdmDstResolutionW, 300);
    // Only the width is set, yet the height, dmPrintQuality and dmYResolution all follow it.
    SyncPrintQualityFromResolution(store(), context());
    EXPECT_EQ(Get(rdmDstResolutionH), 300u);
    EXPECT_EQ(Get(dmPrintQuality), 300u);
    EXPECT_EQ(Get(dmYResolution), 300u);
}

TEST_F(PaperSync, Getters)
{
    // The user quality lists are the macros 32-39.
    const struct {
        std::uint32_t use;
        std::uint32_t macro;
        std::int32_t list;
    } macros[] = {{1, 32, 0}, {1, 39, 7}, {1, 40, -1}, {1, 16, -1}, {1, 160, -1}, {0, 33, -1}};
    for (const auto& m : macros) {
        SetItemValue(context(), rdmUseUserMacro, m.use);
        SetItemValue(context(), rdmUserPrintMacro, m.macro);
        EXPECT_EQ(GetUserMacroIndex(context()), m.list) << m.macro;
    }
    SetItemValue(context(), rdmFuncSelectWaterMark, 0);
    // With the watermark switch off the id is −1 whatever rdmWmID holds.
    EXPECT_EQ(GetActiveWatermarkId(context()), -1);
    SetItemValue(context(), rdmFuncSelectWaterMark, 1);
    SetItemValue(context(), rdmWmID, 4);
    EXPECT_EQ(GetActiveWatermarkId(context()), 4);
    SetItemValue(context(), dmPaperSize, 390);
    // Paper 390 is free-size row 390 − 384 = 6.
    EXPECT_EQ(GetPaperFreeSizeSlot(context()), 6);
    SetItemValue(context(), rdmOutPaperSize, 1024);
    // Output 1024 is not a free-size paper, so there is no slot.
    EXPECT_EQ(GetOutputFreeSizeSlot(context()), -1);
}

}  // namespace
}  // namespace vexl::test
