/*
 * Checks how ParseDescriptionText turns OpenUI/CloseUI blocks into the UiEntry records of a
 * CompileState, resolving names through the SmallModelNames tables. The tests cover type words,
 * option ids and defaults, and variant and Identity entries that share another entry's option
 * list. They also cover refused openings, the Boolean, numeric and string value records, and the
 * page and tray details attached to options. Each test parses its own text through the fixture, so
 * no state carries over between tests.
 */
#include "common/model/reader.h"
#include "common/model/judges.h"

#include "fixture_names.h"

#include <gtest/gtest.h>

#include <utility>

#include <string>
#include <vector>

namespace vexl::model {
namespace {

class UiEntries : public ::testing::Test {
protected:
    // Stores the parse result in state_ only long enough to check that it is non-null, then moves
    // it out, so the caller owns it and state_ is empty again.
    std::unique_ptr<CompileState> Parse(const std::string& text)
    {
        state_ = ParseDescriptionText(text, names_);
        EXPECT_TRUE(state_);
        return std::move(state_);
    }

    // Yields the ids of the entry's options in list order, or an empty vector when the entry has
    // no list, as for an Identity entry that names an entry not yet declared.
    static std::vector<std::uint16_t> OptionIds(const UiEntry& entry)
    {
        std::vector<std::uint16_t> ids;
        if (entry.options)
            for (const UiOption& option : *entry.options) ids.push_back(option.optionId);
        return ids;
    }

    test::FixtureNames names_ = test::SmallModelNames();
    std::unique_ptr<CompileState> state_;
};

TEST_F(UiEntries, TypeWords)
{
    struct Case {
        const char* value;
        std::uint16_t type;
    };
    // A type word that is not recognised, or that is longer than the field, falls back to 0x0001,
    // the same value as PickOne. Spaces around the bar in a combined value do not change the
    // result.
    const Case cases[] = {
        {"PickOne", 0x0001},
        {"PickMany", 0x0002},
        {"Boolean", 0x0004},
        {"Numeric", 0x0008},
        {"String", 0x0010},
        {"PickPage", 0x0101},
        {"PickSlot", 0x0201},
        {"FontTbl", 0x0401},
        {"PickOne|TypeUnknown", 0x2001},
        {"PickOne | TypeUnknown", 0x2001},
        {"Unheard", 0x0001},
        {"PickPageWithLongName", 0x0001},  // does not fit the 16-byte word field: unknown
    };
    for (const Case& c : cases) {
        // A minimal block with one open and one close, so exactly one entry results and its ids do
        // not depend on the type word.
        auto state = Parse(std::string("*OpenUI *KSD_A: ") + c.value + "\n*CloseUI: *KSD_A\n");
        ASSERT_EQ(state->uiEntries.size(), 1u) << c.value;
        EXPECT_EQ(state->uiEntries[0]->type, c.type) << c.value;
        EXPECT_EQ(state->uiEntries[0]->itemId, 7) << c.value;
        EXPECT_EQ(state->uiEntries[0]->symbolKey, 501) << c.value;
    }
}

TEST_F(UiEntries, OptionsDefaultsAndTheirPositions)
{
    // The default names A3 before A3 exists, yet it resolves to position 2, so the default is
    // matched against the options the entry ends up with. The <0D> escape in the IDList line
    // becomes a carriage return, and A2 from that list gets no invocation.
    auto state = Parse("*OpenUI *KSD_A: PickOne\n"
                       "*DefaultKSD_A: A3\n"
                       "*KSD_A A1: \"one\"\n"
                       "*KSD_A A1: \"again\"\n"
                       "*KSD_A Unknown: \"x\"\n"
                       "*KSD_A: IDList { A2 {A3 \"three<0D>\"} }\n"
                       "*CloseUI: *KSD_A\n"
                       "*OpenUI *KSD_B: PickOne\n"
                       "*KSD_B B1: \"b1\"\n"
                       "*DefaultKSD_B: A1\n"
                       "*CloseUI: *KSD_B\n");
    const UiEntry& a = *state->uiEntries[0];
    EXPECT_EQ(OptionIds(a), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ((*a.options)[0].invocation, "one");  // the first definition stays
    EXPECT_EQ((*a.options)[1].invocation, std::nullopt);
    EXPECT_EQ((*a.options)[2].invocation, "three\r");
    EXPECT_EQ(a.defaultIndex, 2);
    EXPECT_EQ(state->uiEntries[1]->defaultIndex, 0);  // the default is not one of its options
    // With every entry closed, no keyword is left open.
    EXPECT_FALSE(state->openKeyword);
}

TEST_F(UiEntries, VariantAndIdentityEntriesShareTheFirstEntrysRecords)
{
    // The line with the number 4 reopens KSD_A as variant 4: it copies the first KSD_A entry,
    // including its options and default, and only its own OptionCommand is added.
    auto state = Parse("*OpenUI *KSD_B: Identity *KSD_A\n*CloseUI: *KSD_B\n"  // names an entry declared later
                       "*OpenUI *KSD_A: PickOne\n"
                       "*KSD_A A1: \"1\"\n*KSD_A A2: \"2\"\n*KSD_A A3: \"3\"\n"
                       "*DefaultKSD_A: A3\n"
                       "*CloseUI: *KSD_A\n"
                       "*OpenUI *KSD_A 4: Boolean\n"
                       "*OptionCommand: { \"before\" \"after\" }\n"
                       "*CloseUI: *KSD_A\n"
                       "*OpenUI *KSD_NUM: Identity *KSD_A\n*CloseUI: *KSD_NUM\n");
    ASSERT_EQ(state->uiEntries.size(), 4u);
    const UiEntry& early = *state->uiEntries[0];
    const UiEntry& first = *state->uiEntries[1];
    const UiEntry& variant = *state->uiEntries[2];
    const UiEntry& identity = *state->uiEntries[3];

    // An Identity entry that names an entry not declared yet keeps the bare Identity type and gets
    // no option list.
    EXPECT_EQ(early.type, kUiIdentity);
    EXPECT_EQ(early.options, nullptr);

    EXPECT_EQ(variant.variant, 4);
    EXPECT_EQ(variant.type, kUiPickOne);  // a copy of the first entry, type words ignored
    EXPECT_EQ(variant.options, first.options);
    EXPECT_EQ(variant.defaultIndex, 2);  // inherited position kept: 2 of 3 options
    ASSERT_TRUE(variant.commands);
    EXPECT_EQ(variant.commands->before, "before");
    EXPECT_EQ(variant.commands->after, "after");
    EXPECT_EQ(first.commands, nullptr);

    // An Identity entry records the symbol key of the entry it names (501 for KSD_A) and adds that
    // entry's type to kUiIdentity.
    EXPECT_EQ(identity.variant, 501);
    EXPECT_EQ(identity.type, kUiIdentity | kUiPickOne);
    EXPECT_EQ(identity.options, first.options);
    EXPECT_EQ(identity.defaultIndex, 2);

    // Slots hold ordinary and Identity entries, never variant copies.
    EXPECT_EQ(state->header.slots[UiSlotIndex(7)], &first);
    EXPECT_EQ(state->header.slots[UiSlotIndex(11)], &identity);
    // The variant and the Identity entry point at the first entry's list, so the state owns one
    // list; removing that entry would leave the other two pointing at a freed list.
    EXPECT_EQ(state->optionLists.size(), 1u);  // one list, owned once
}

TEST_F(UiEntries, OpenUiIsRefusedWhileAnEntryIsOpenOrTheSymbolIsUnknown)
{
    // Two openings fail: KSD_B while KSD_A is still open, and KSD_NOPE as an unknown symbol. The
    // last line lacks the star before the name. Because the CloseUI line without a colon is not
    // taken as a line, A2 still joins KSD_A, and only one entry is ever created.
    auto state = Parse("*OpenUI *KSD_A: PickOne\n"
                       "*OpenUI *KSD_B: PickOne\n"
                       "*KSD_A A1: \"1\"\n"
                       "*CloseUI *KSD_A\n"  // no colon: not a line, the entry stays open
                       "*KSD_A A2: \"2\"\n"
                       "*CloseUI:\n"
                       "*OpenUI *KSD_NOPE: PickOne\n"
                       "*OpenUI KSD_B: PickOne\n");
    ASSERT_EQ(state->uiEntries.size(), 1u);
    EXPECT_EQ(OptionIds(*state->uiEntries[0]), (std::vector<std::uint16_t>{1, 2}));
}

TEST_F(UiEntries, TheLeadingWordOfANumericValueTakesEitherSign)
{
    // The leading word is read as a signed number and stored in 16 bits, so -7 becomes 65536 - 7 =
    // 0xFFF9. A word that is not a number gives 0.
    const std::pair<const char*, std::uint16_t> cases[] = {{"7", 7}, {"+7", 7}, {"-7", 0xFFF9}, {"x", 0}};
    for (const auto& [word, leading] : cases) {
        auto state = Parse(std::string("*OpenUI *KSD_NUM: Numeric\n*NumericValue: ") + word +
                           " \"0 5 1 10\"\n*CloseUI: *KSD_NUM\n");
        ASSERT_TRUE(state->uiEntries[0]->numeric) << word;
        EXPECT_EQ(state->uiEntries[0]->numeric->leadingValue, leading) << word;
        // The maximum is the fourth number of the quoted list, here 10 in "0 5 1 10".
        EXPECT_EQ(state->uiEntries[0]->numeric->maximum, 10) << word;
    }
}

TEST_F(UiEntries, ValueRecordsFollowTheEntrysOwnType)
{
    // Each entry keeps only the records of its own type. The Numeric entry ignores its True/False
    // options and its StringValue line, and the String entry ignores its NumericValue line.
    auto state = Parse("*OpenUI *KSD_SW: Boolean\n"
                       "*KSD_SW True: \"on\"\n*KSD_SW False: \"off\"\n*DefaultKSD_SW: True\n"
                       "*CloseUI: *KSD_SW\n"
                       "*OpenUI *KSD_NUM: Numeric\n"
                       "*KSD_NUM True: \"not a Boolean\"\n"
                       "*NumericValue: 7 \"0 5 1 10 20 21 22 23 24\"\n"
                       "*KSD_NUM False: \"still not\"\n"
                       "*StringValue: 12 ASCII\n"
                       "*CloseUI: *KSD_NUM\n"
                       "*OpenUI *KSD_STR: String\n"
                       "*StringValue: 8 ASCII | Password\n"
                       "*DefaultKSD_STR: S_DEF\n"
                       "*NumericValue: \"1 2 3 4\"\n"
                       "*CloseUI: *KSD_STR\n"
                       "*OpenUI *KSD_B: String\n*StringValue: 8 ASCII| Password\n*CloseUI: *KSD_B\n");
    const UiEntry& sw = *state->uiEntries[0];
    ASSERT_TRUE(sw.boolean);
    // The default True becomes 1 in the Boolean record, and the invocations of the True and False
    // options become its two texts.
    EXPECT_EQ(sw.boolean->defaultValue, 1);
    EXPECT_EQ(sw.boolean->trueInvocation, "on");
    EXPECT_EQ(sw.boolean->falseInvocation, "off");

    const UiEntry& num = *state->uiEntries[1];
    EXPECT_EQ(num.boolean, nullptr);
    EXPECT_EQ(num.text, nullptr);
    ASSERT_TRUE(num.numeric);
    EXPECT_EQ(num.numeric->leadingValue, 7);
    // The quoted list fills first value, default, minimum and maximum in that order. The next four
    // numbers go to moreValues, and the ninth number, 24, is dropped.
    EXPECT_EQ(num.numeric->firstValue, 0);
    EXPECT_EQ(num.numeric->defaultValue, 5);
    EXPECT_EQ(num.numeric->minimum, 1);
    EXPECT_EQ(num.numeric->maximum, 10);
    EXPECT_EQ(num.numeric->moreValues, (std::array<std::uint16_t, 4>{20, 21, 22, 23}));

    const UiEntry& str = *state->uiEntries[2];
    EXPECT_EQ(str.numeric, nullptr);
    ASSERT_TRUE(str.text);
    // "8 ASCII | Password" gives a length limit of 8, a character-set value of 0x02 and a display
    // flag of 0x100.
    EXPECT_EQ(str.text->maxLength, 8);
    EXPECT_EQ(str.text->characterSet, 0x02);
    EXPECT_EQ(str.text->displayFlags, 0x100);
    EXPECT_EQ(str.text->defaultOption, 40);

    ASSERT_TRUE(state->uiEntries[3]->text);
    // With the bar attached to ASCII, the Password word is not read, and no display flag is set.
    EXPECT_EQ(state->uiEntries[3]->text->displayFlags, 0);  // the bar must stand apart from the word

    // The defaults come back through GetModelDefaultOption as 1, 5 and 40, the values of the
    // Boolean, numeric and string records above.
    EXPECT_EQ(GetModelDefaultOption(58, *state), 1u);
    EXPECT_EQ(GetModelDefaultOption(11, *state), 5u);
    EXPECT_EQ(GetModelDefaultOption(202, *state), 40u);
}

TEST_F(UiEntries, PaperAndTrayOptionsCarryGeometryAndPapers)
{
    // P_A4 gets six PageValue lines, and three of them are rejected: the one with resolution 0,
    // the one with orientation Sideways, and the one with the unknown condition KSD_NOPE. The tray
    // block accepts paper lists separated by spaces or by commas.
    auto state = Parse("*OpenUI *KSD_PAGE: PickPage\n"
                       "*KSD_PAGE P_A4: \"a4\"\n*KSD_PAGE P_LTR: \"letter\"\n"
                       "*PageMMValue p P_A4: \"2100 2970\"\n"
                       "*PageValue p P_A4: RES600 PORTRAIT \"118 118 4724 6778 4960 7014\"\n"
                       "*PageValue p P_A4: 300 LANDSCAPE KSD_SW True \"1 2\"\n"
                       "*PageValue p P_A4: 600 PORTRAIT\n"
                       "*PageValue p P_A4: 0 PORTRAIT \"1\"\n"
                       "*PageValue p P_A4: 600 Sideways \"1\"\n"
                       "*PageValue p P_A4: 600 PORTRAIT KSD_NOPE True \"1\"\n"
                       "*CloseUI: *KSD_PAGE\n"
                       "*OpenUI *KSD_TRAY: PickSlot\n"
                       "*KSD_TRAY T1: \"t1\"\n*KSD_TRAY T2: \"t2\"\n"
                       "*SlotPaper s T1: { P_A4 P_LTR }\n"
                       "*SlotPaper s T2: { P_A4,P_LTR }\n"
                       "*SlotPaper s T2: { P_A4 Unknown }\n"
                       "*PageMMValue p T1: \"1 2\"\n"  // not a paper list: ignored
                       "*CloseUI: *KSD_TRAY\n");
    const UiOptionDetail& a4 = (*state->uiEntries[0]->options)[0].Detail();
    EXPECT_EQ(a4.width, 2100);
    EXPECT_EQ(a4.length, 2970);
    ASSERT_EQ(a4.pageValues.size(), 3u);
    const PageValueRecord& first = a4.pageValues[0];
    // RES600 resolves to 600 and PORTRAIT to 1. The six quoted numbers run from xOrigin (118) to
    // paperLength (7014).
    EXPECT_EQ(first.resolutionKey, 600);
    EXPECT_EQ(first.orientationKey, 1);
    EXPECT_EQ(first.conditionKey, 0);
    EXPECT_EQ(first.xOrigin, 118);
    EXPECT_EQ(first.paperLength, 7014);
    const PageValueRecord& conditioned = a4.pageValues[1];
    EXPECT_EQ(conditioned.resolutionKey, 300);
    EXPECT_EQ(conditioned.orientationKey, 2);
    // The condition KSD_SW True is stored as that entry's key 503 with the value 1. The short
    // quoted list "1 2" fills only the two origins and leaves the other fields at 0.
    EXPECT_EQ(conditioned.conditionKey, 503);
    EXPECT_EQ(conditioned.conditionValue, 1);
    EXPECT_EQ(conditioned.yOrigin, 2);
    EXPECT_EQ(conditioned.width, 0);
    const PageValueRecord& keysOnly = a4.pageValues[2];  // no quoted part: kept with its keys
    EXPECT_EQ(keysOnly.resolutionKey, 600);
    EXPECT_EQ(keysOnly.xOrigin, 0);

    const UiOptionList& trays = *state->uiEntries[1]->options;
    // P_A4 and P_LTR resolve to the paper ids 9 and 1. The list for T2 that contains Unknown is
    // rejected as a whole, so the earlier list for T2 stays.
    EXPECT_EQ(trays[0].Detail().papers, (std::vector<std::uint16_t>{9, 1}));
    EXPECT_EQ(trays[1].Detail().papers, (std::vector<std::uint16_t>{9, 1}));  // an unknown paper left it unchanged
    EXPECT_EQ(trays[0].Detail().width, 0);
}

}  // namespace
}  // namespace vexl::model
