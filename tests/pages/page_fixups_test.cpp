// The fix-ups of a context's page and item tables: event masks, control
// flags, the preset value map, shared bindings and storage, and the
// converted extra data that each context keeps for itself.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "support/page_fixture.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/page_fixups.h"

namespace vexl::test {
namespace {

class PageFixupsTest : public PageTest {
protected:
    void InstallFixturePages()
    {
        // Control 2039 carries 15 words: count 8, then 305 and 309, and 309 again last. Control
        // 2249 on 1038 carries 9 words, with control id 2017 at index 4.
        InstallPages({
            {1002, kSheetDocument,
             {{2036, 43, "KSD_dmColor", 0, 0, 80, 60},
              {2032, 43, nullptr, 0, 0, 80, 60},
              {2100, 47, nullptr, 0, 0, 80, 60},
              {2102, 43, nullptr, 0, 0, 80, 60},
              {2038, 21, nullptr, 0, 0, 40, 14},
              {2341, 61, nullptr, 0, 0, 80, 12},
              {2263, 63, "KSD_rdmShiftMarginX", 0, 0, 40, 12},
              {2017, 43, "KSD_dmPaperSize", 0, 0, 80, 60},
              {2039, 2, nullptr, 0, 0, 50, 69, u"", 0, 0, 0, 0, 0, 0,
               {8, 305, 309, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 309}}}},
            {1003, kSheetDocument, {{2078, 43, nullptr, 0, 0, 80, 60}, {2164, 43, nullptr, 0, 0, 80, 60}}},
            {1004, kSheetDocument, {{2164, 61, nullptr, 0, 0, 80, 12}}},
            {1025, kSheetSubDialog, {{2361, 1, nullptr, 0, 0, 80, 12}}},
            {1017, kSheetSubDialog,
             {{2220, 63, "KSD_dmPaperLength", 0, 0, 40, 12}, {2392, 63, "KSD_rdmShiftMarginY", 0, 0, 40, 12}}},
            {1038, kSheetSubDialog, {{2249, 2, nullptr, 0, 0, 50, 69, u"", 0, 0, 0, 0, 0, 0, {1, 0, 0, 0, 2017, 0, 0, 0, 0}}}},
        });
    }
};

TEST_F(PageFixupsTest, EventMasksAndControlFlagsAreSetByTheTables)
{
    InstallFixturePages();
    // The fix-ups read only the tables installed just above.
    ui::FixUpLoadedItems(context_);
    struct MaskCase {
        std::uint16_t item;
        std::uint32_t mask;
    };
    // Paper items and tray items share one mask. The HDD output option adds 0x100000 to it, the
    // margins get 0x80000000, and copies gets none.
    for (const MaskCase& c : {MaskCase{dmPaperSize, 0x1030000}, MaskCase{rdmTrayOrient0, 0x1030000},
                              MaskCase{rdmTray32PaperExt3, 0x1030000}, MaskCase{rdmOutputOptionTypeHDD, 0x1130000},
                              MaskCase{rdmShiftMarginX, 0x80000000}, MaskCase{rdmCreepMarginOutside, 0x80000000},
                              MaskCase{dmCopies, 0}}) {
        const SettingItemDescriptor* item = FindItem(context_, c.item);
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(item->eventMask, c.mask) << c.item;
    }
    struct FlagCase {
        WORD page;
        WORD control;
        std::uint32_t flags;
    };
    // The same control id can get different flags on different pages. 2164 on 1003 gets 0x4000000,
    // while 2164 on 1004, installed with type 61, gets none.
    for (const FlagCase& c : {FlagCase{1002, 2032, 0x100000}, FlagCase{1002, 2100, 0x10000 | 0x8000000},
                              FlagCase{1002, 2102, 0x20000}, FlagCase{1002, 2038, 0x2000000},
                              FlagCase{1002, 2341, 0x400000}, FlagCase{1002, 2263, 0x200000},
                              FlagCase{1003, 2164, 0x4000000}, FlagCase{1003, 2078, 0x4000000},
                              FlagCase{1004, 2164, 0}, FlagCase{1025, 2361, 0x20000000}}) {
        ASSERT_NE(Item(c.page, c.control), nullptr) << c.control;
        EXPECT_EQ(Item(c.page, c.control)->flags, c.flags) << c.page << "/" << c.control;
    }
    // The length in display units is the descriptor's mark, never the control's flag.
    EXPECT_EQ(Item(1002, 2263)->flags & 0x80000000, 0u);
    // The preset combos of the other pages take the basic page's key.
    EXPECT_EQ(Item(1003, 2078)->symbolKey, Item(1002, 2036)->symbolKey);
}

TEST_F(PageFixupsTest, ThePresetNumberShowsItsStoredRowsAsOptions)
{
    InstallFixturePages();
    ui::FixUpLoadedItems(context_);
    // These pairs fit option = 119 + value read as signed. 0xFFFFFFFF (-1) gives 118, 3 gives 122,
    // and option 119 gives back value 0.
    SetItemValue(context_, rdmPresetNo, 0xFFFFFFFFu);
    EXPECT_EQ(GetItemOption(context_, rdmPresetNo), 118u);
    SetItemValue(context_, rdmPresetNo, 3);
    EXPECT_EQ(GetItemOption(context_, rdmPresetNo), 122u);
    SetItemOption(context_, rdmPresetNo, 119);
    EXPECT_EQ(GetItemValue(context_, rdmPresetNo), 0u);
}

TEST_F(PageFixupsTest, TheInchEditKeepsItsValueWhereTheMillimetreEditDoes)
{
    InstallFixturePages();
    ui::FixUpLoadedItems(context_);
    // Paper length and the Y shift margin end up on one store, so a write to either shows in both.
    SetItemValue(context_, dmPaperLength, 2970);
    EXPECT_EQ(GetItemValue(context_, rdmShiftMarginY), 2970u);
    // The aliases by item id share their storage too.
    SetItemValue(context_, rdmNUPType, 3);
    EXPECT_EQ(GetItemValue(context_, wdmNUPType), 3u);
}

TEST_F(PageFixupsTest, ConvertedExtraDataBelongToTheContextAndAreConvertedOnce)
{
    InstallFixturePages();
    // The pointers are taken before the fix-ups so that afterwards the table's own arrays can be
    // read unchanged.
    const auto* preview = static_cast<const std::uint16_t*>(Item(1002, 2039)->extraData);
    const auto* sample = static_cast<const std::uint16_t*>(Item(1038, 2249)->extraData);
    ui::FixUpLoadedItems(context_);
    // A second run sees the arrays it already converted and leaves them alone.
    ui::FixUpLoadedItems(context_);  // a second run changes nothing
    PageEngineState& state = context_->workArea->pageEngine;
    EXPECT_EQ(Item(1002, 2039)->extraData, static_cast<void*>(state.watermarkPreviewData));
    EXPECT_EQ(Item(1038, 2249)->extraData, static_cast<void*>(state.balanceSampleData));
    // By position, 305 becomes dmCopies, the first 309 becomes wdmWmFontName and the last 309
    // becomes dmColor.
    const std::vector<std::uint16_t> watermark(state.watermarkPreviewData, state.watermarkPreviewData + 15);
    EXPECT_EQ(watermark, (std::vector<std::uint16_t>{8, dmCopies, wdmWmFontName, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     dmColor}));
    // Control id 2017 at index 4 becomes dmPaperSize, the item bound to that control. The zero
    // slots are filled with the brightness, saturation and colour-balance items.
    const std::vector<std::uint16_t> balance(state.balanceSampleData, state.balanceSampleData + 9);
    EXPECT_EQ(balance, (std::vector<std::uint16_t>{1, 0, 0, rdmBrightness, dmPaperSize, rdmSaturation,
                                                   rdmColorBalanceR, rdmColorBalanceG, rdmColorBalanceB}));
    // The page table's own arrays keep their keys and control ids.
    EXPECT_EQ(preview[1], 305);
    EXPECT_EQ(sample[4], 2017);

    // A second context of the same pages converts into its own arrays.
    DriverContext* other = Create();
    ASSERT_NE(other, nullptr);
    PageTable* otherModel = other->pageTable;
    // The pages and their item lists are copied, so the second context's fix-ups write into these
    // vectors and not into context_'s table.
    std::vector<PageDesc> pages(context_->pageTable->pages, context_->pageTable->pages + context_->pageTable->count);
    std::vector<std::vector<PageItem>> items;
    for (PageDesc& page : pages) {
        items.emplace_back(page.items, page.items + page.itemCount);
        page.items = items.back().data();
    }
    for (auto& list : items) {
        for (PageItem& item : list) {
            // The copied items hold context_'s converted pointer, so the unconverted table array
            // is put back to be converted again.
            if (item.controlId == 2039) item.extraData = const_cast<std::uint16_t*>(preview);
        }
    }
    // This table lives on the test's stack. The second context's own table is restored before the
    // context is released.
    PageTable table{static_cast<std::int16_t>(pages.size()), pages.data()};
    other->pageTable = &table;
    ui::FixUpLoadedItems(other);
    const PageItem* otherPreview = FindPageControl(other, FindPage(other, 1002), 2039);
    EXPECT_EQ(otherPreview->extraData, static_cast<void*>(other->workArea->pageEngine.watermarkPreviewData));
    EXPECT_NE(otherPreview->extraData, Item(1002, 2039)->extraData);
    // The copy converts the same way: 305 at index 1 again becomes dmCopies.
    EXPECT_EQ(other->workArea->pageEngine.watermarkPreviewData[1], dmCopies);
    other->pageTable = otherModel;
    ReleaseDriverContext(other, kReleaseDestroy);
}

}  // namespace
}  // namespace vexl::test
