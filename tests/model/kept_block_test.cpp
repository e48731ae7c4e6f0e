// The memory the process keeps between compilations: one holder at a time,
// grown to the need, never beyond what a kept block holds.
#include "common/model/kept_block.h"

#include <gtest/gtest.h>

namespace vexl::model {
namespace {

TEST(KeptBlock, GrowsToTheNeedForOneHolderAtATime)
{
    KeptBlock kept;
    std::size_t size = 0;
    std::byte* small = kept.Take(100, &size);
    ASSERT_NE(small, nullptr);
    EXPECT_GE(size, 100u);
    std::size_t other = 0;
    EXPECT_EQ(kept.Take(100, &other), nullptr);  // held
    kept.GiveBack();

    EXPECT_EQ(kept.Take(kKeptBlockMost + 1, &other), nullptr);  // more than a kept block holds
    ASSERT_NE(kept.Take(1024 * 1024, &size), nullptr);         // the refusal did not hold it
    EXPECT_GE(size, 1024u * 1024u);
    kept.GiveBack();
    // A smaller need takes the grown block as it is.
    std::size_t again = 0;
    ASSERT_NE(kept.Take(100, &again), nullptr);
    EXPECT_EQ(again, size);
    kept.GiveBack();
}

TEST(KeptVector, KeepsItsRoomUpToWhatAKeptBlockHolds)
{
    KeptVector kept;
    LayoutBytes* bytes = kept.Take();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(kept.Take(), nullptr);  // held
    bytes->resize(1000, 7);
    kept.GiveBack();

    bytes = kept.Take();
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(bytes->empty());  // emptied for the next holder
    EXPECT_GE(bytes->capacity(), 1000u);
    bytes->resize(kKeptBlockMost + 1);
    kept.GiveBack();
    bytes = kept.Take();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->capacity(), 0u);  // room beyond a kept block went
    kept.GiveBack();
}

}  // namespace
}  // namespace vexl::model
