// Constraint evaluation over compiled descriptions: judges, options not
// offered and refused, alerts, transactions, and the entry lookups.
#include "common/core/items.h"
#include "common/model/constraints.h"
#include "common/model/finishing_judges.h"

#include "compiled_fixture.h"

#include <gtest/gtest.h>

namespace vexl::model {
namespace {

// KSD_A is item 16 here (options 1-3, stored as they are), KSD_B item 8 (11,
// 12), KSD_SW item 58.
constexpr std::uint16_t kItemA = 16;
constexpr std::string_view kSmallModel =
    "*FileVersion: 7.60\n"
    "*OpenUI *KSD_A: PickOne\n*KSD_A A1: \"a1\"\n*KSD_A A2: \"a2\"\n*KSD_A A3: \"a3\"\n"
    "*DefaultKSD_A: A1\n*CloseUI: *KSD_A\n"
    "*OpenUI *KSD_B: PickOne\n*KSD_B B1: \"b1\"\n*KSD_B B2: \"b2\"\n*DefaultKSD_B: B1\n*CloseUI: *KSD_B\n"
    "*OpenUI *KSD_SW: Boolean\n*KSD_SW True: \"on\"\n*KSD_SW False: \"off\"\n*DefaultKSD_SW: False\n"
    "*CloseUI: *KSD_SW\n"
    "*OpenUI *KSD_FREEW: Numeric\n*NumericValue: \"0 5 1 10\"\n*CloseUI: *KSD_FREEW\n"
    "*Judge 1=SwOn: KSD_SW == 1\n"
    "*Judge 2=BIs2: KSD_B == B2\n"
    "*Judge 3: KSD_A == A3 && SwOn\n"
    "*Judge 4=NotFree: KSD_INPUTFREE == 0\n"
    "*Item 1=RulesA: { {A2 SwOn NULL NULL} {A3 NULL BIs2 NULL} }\n"
    "*Action 1: { {KSD_B B2} }\n"
    "*Action 2: { {KSD_IDD_FINISH 0} {KSD_B B1} }\n"
    "*Transact 1: { {SwOn Action1} {SwOn Action2} }\n"
    "*AlertAction 1: { {IDOKBUTTON Transact1 NULL NULL} }\n"
    "*Alert 1: { {Judge3 KSD_DuplexOnMessage MB_ICONEXCLAMATION MB_OKCANCEL AlertAtOnce AlertAction1} }\n"
    "*Exclusive: { {KSD_A NULL NULL RulesA Alert1 Transact1 NULL NULL}\n"
    "  {KSD_B NULL SwOn NULL NULL NULL NULL NULL}\n"
    "  {KSD_FREEW NotFree NULL NULL NULL NULL NULL NULL} }\n";

test::FixtureNames SmallNames()
{
    test::FixtureNames names = test::SmallModelNames();
    names.symbols["KSD_FREEW"] = {rdmPaperFreeSizeWidth, 510};
    names.symbols["KSD_INPUTFREE"] = {wdmInputFreeSizeType, 511};
    names.symbols["KSD_A"] = {kItemA, 501};
    return names;
}

class Constraints : public test::CompiledContextTest {
protected:
    void SetUp() override
    {
        CompiledContextTest::SetUp();
        UseDescription(kSmallModel, names_);
        Set(kItemA, 1);
        Set(8, 11);
        Set(58, 0);
    }
    void Set(std::uint16_t item, std::uint32_t option)
    {
        SetItemOption(context(), item, option);
        ASSERT_EQ(GetItemOption(context(), item), option) << item;
    }
    BlockOffset EntryA() { return FindUiEntry(kItemA, context()); }

    test::FixtureNames names_ = SmallNames();
};

TEST_F(Constraints, OptionsNotOfferedAndRefusedFollowTheSettings)
{
    EXPECT_EQ(IsKeyOptionUnavailable(501, 2, context()), 0);
    EXPECT_EQ(IsKeyOptionRestricted(501, 3, context()), 0);
    EXPECT_EQ(IsKeyOptionRestricted(502, 0, context()), 0);
    Set(58, 1);
    Set(8, 14);
    EXPECT_EQ(IsKeyOptionUnavailable(501, 2, context()), 1);  // A2 while the switch is on
    EXPECT_EQ(IsUiOptionUnavailable(EntryA(), 3, context()), 0u);
    EXPECT_EQ(IsUiOptionRestricted(EntryA(), 3, context()), 1u);   // A3 refused while B is B2
    EXPECT_EQ(IsKeyOptionRestricted(502, 0, context()), 1);        // B as a whole
    EXPECT_EQ(IsUiOptionUnavailable(EntryA(), 1, context()), 0u);  // A1 has no rule

    // Strict: an option without a rule, or an item without a record, is not offered.
    EXPECT_EQ(IsItemOptionUnavailableStrict(kItemA, 1, context()), 1);
    EXPECT_EQ(IsItemOptionUnavailableStrict(kItemA, 2, context()), 1);
    Set(58, 0);
    EXPECT_EQ(IsItemOptionUnavailableStrict(kItemA, 2, context()), 0);
    EXPECT_EQ(IsItemOptionUnavailableStrict(58, 1, context()), -1);
    EXPECT_EQ(IsKeyOptionUnavailable(503, 1, context()), -1);
    EXPECT_EQ(EvaluateOptionUnavailableStrict(0, 1, context()), 1u);
}

TEST_F(Constraints, AnAlertFiresOnlyWhileItsJudgeHolds)
{
    EXPECT_EQ(GetUiAlertMessage(EntryA(), context()), 0);
    Set(kItemA, 3);
    EXPECT_EQ(GetUiAlertMessage(EntryA(), context()), 0);
    Set(58, 1);
    EXPECT_EQ(GetUiAlertMessage(EntryA(), context()), 242);
    EXPECT_EQ(GetUiAlertMessage(FindUiEntry(8, context()), context()), 0);
}

TEST_F(Constraints, TransactionsSetDependentSettingsUntilAPageAction)
{
    EXPECT_EQ(RunUiTransacts(EntryA(), context()), 0);
    EXPECT_EQ(GetItemOption(context(), 8), 11u);
    Set(58, 1);
    // Action 1 sets B to B2; Action 2 opens the finishing page before its B1.
    EXPECT_EQ(RunUiTransacts(EntryA(), context()), 1004);
    EXPECT_EQ(GetItemOption(context(), 8), 14u);
    EXPECT_EQ(RunKeyTransacts(501, 0, context()), 1004);
    EXPECT_EQ(RunKeyTransacts(503, 0, context()), 0);
}

TEST_F(Constraints, EntryQueries)
{
    EXPECT_EQ(FindUiEntry(0, context()), 0u);
    EXPECT_EQ(CountUiOptions(kItemA, context()), 3);
    EXPECT_EQ(CountUiOptions(58, context()), 0);
    EXPECT_EQ(CountUiOptions(12, context()), -1);
    EXPECT_EQ(GetUiDefaultValue(8, context()), 11u);
    EXPECT_EQ(GetUiDefaultValue(58, context()), 0u);
    EXPECT_EQ(GetUiDefaultValue(rdmPaperFreeSizeWidth, context()), 5u);
    EXPECT_EQ(GetUiType(kItemA, context()), kUiPickOne);
    std::int16_t defaultIndex = -1;
    EXPECT_EQ(GetUiOptionList(8, context(), &defaultIndex),
              ReadContextUiEntry(context(), FindUiEntry(8, context())).options);
    EXPECT_EQ(defaultIndex, 0);
    EXPECT_NE(FindUiOption(context(), EntryA(), 3), 0u);
    EXPECT_EQ(FindUiOption(context(), EntryA(), 4), 0u);

    // B is refused as a whole while the switch is on, and has no other entry.
    Set(58, 1);
    EXPECT_EQ(FindAvailableUiEntry(8, context(), kAvailableCheckUnavailable), FindUiEntry(8, context()));
    EXPECT_EQ(FindAvailableUiEntry(8, context(), kAvailableCheckRestricted), 0u);
}

TEST_F(Constraints, TheFreeSizeEntryIsLookedUpWithTheFreeSizeInputOn)
{
    for (std::uint32_t input : {0u, 2u}) {
        SetItemValue(context(), wdmInputFreeSizeType, input);
        EXPECT_EQ(FindAvailableUiEntry(rdmPaperFreeSizeWidth, context(), kAvailableCheckUnavailable),
                  input == 0 ? 0u : FindUiEntry(rdmPaperFreeSizeWidth, context()));
        EXPECT_NE(LookupUiEntry(rdmPaperFreeSizeWidth, context()), 0u);
        EXPECT_EQ(GetItemValue(context(), wdmInputFreeSizeType), input);
    }
}

// Judges, one per option of an Item list, read through IsKeyOptionUnavailable.
class JudgeValues : public test::CompiledContextTest {};

TEST_F(JudgeValues, ValuesOfJudgesOverTheSettings)
{
    test::FixtureNames names = SmallNames();
    names.symbols["KSD_L"] = {rdmLogging, 530};
    names.symbols["KSD_F"] = {rdmFrontFunc, 531};
    names.symbols["KSD_G"] = {rdmPreviewPrint, 532};
    struct Case {
        const char* judge;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"KSD_NUM > 1", 1},  // 0xFFFFFFFF > 1, unsigned
        {"KSD_NUM < 1", 0},
        {"KSD_NUM >= KSD_NUM", 1},  // the same setting read once, pushed twice
        {"KSD_A == A2 && KSD_SW == 0", 1},
        {"KSD_A == A2 && KSD_SW == 1", 0},
        {"(KSD_A == A2) || (KSD_B == B2)", 1},  // both sides taken
        {"(KSD_A == A1) || (KSD_B == B2)", 0},
        {"KSD_B != B2 || KSD_A <= 1", 1},  // left to right: ((B != B2) || A) <= 1
        {"KSD_STR == 5", 1},               // a text counts by its length
        {"KSD_FAR == 0", 0},               // no such item: the judge ends with 0
        {"KSD_A == 2 && KSD_FAR == 0", 0},
        // A setting read again after others gives its own value each time,
        // also once more settings than an evaluation keeps have been read.
        {"(KSD_A == A2) && (KSD_B == B1) && (KSD_A != 3)", 1},
        {"(KSD_A == A2) && (KSD_B == B1) && (KSD_A == 3)", 0},
        {"(KSD_A == 2) && (KSD_B == 11) && (KSD_SW == 0) && (KSD_NUM > 1) && (KSD_STR == 5) && (KSD_L == 3) && "
         "(KSD_F == 4) && (KSD_G == 1) && (KSD_FREEW == KSD_FREEW) && (KSD_INPUTFREE == KSD_INPUTFREE) && "
         "(KSD_G == 1) && (KSD_F == 4) && (KSD_L == 3) && (KSD_A == 2)",
         1},
        {"(KSD_L == 3) && (KSD_F == 4) && (KSD_G == 1) && (KSD_A == 2) && (KSD_B == 11) && (KSD_SW == 0) && "
         "(KSD_NUM > 1) && (KSD_STR == 5) && (KSD_FREEW == KSD_FREEW) && (KSD_INPUTFREE == KSD_INPUTFREE) && "
         "(KSD_G == 4)",
         0},
    };
    std::string text = "*FileVersion: 7.60\n*OpenUI *KSD_A: PickOne\n*KSD_A A1: \"a\"\n*CloseUI: *KSD_A\n";
    std::string rules;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "J" + std::to_string(i + 1);
        names.constants[name] = static_cast<std::uint16_t>(100 + i);
        text += "*Judge " + std::to_string(i + 1) + ": " + cases[i].judge + "\n";
        rules += " {" + name + " Judge" + std::to_string(i + 1) + " NULL NULL}";
    }
    text += "*Item 1: {" + rules + " }\n*Exclusive: { {KSD_A NULL NULL Item1 NULL NULL NULL NULL} }\n";
    UseDescription(text, names);

    SetItemValue(context(), 11, 0xFFFFFFFF);
    ASSERT_EQ(GetItemOption(context(), 11), 0xFFFFFFFFu);
    SetItemOption(context(), kItemA, 2);
    SetItemOption(context(), 8, 11);
    SetItemOption(context(), 58, 0);
    ASSERT_TRUE(SetItemString(context(), FindItem(context(), 202), u"hello"));
    ASSERT_EQ(FindItem(context(), 1600), nullptr);
    SetItemValue(context(), rdmLogging, 3);
    SetItemValue(context(), rdmFrontFunc, 4);
    SetItemValue(context(), rdmPreviewPrint, 1);
    ASSERT_EQ(GetItemOption(context(), rdmLogging), 3u);
    ASSERT_EQ(GetItemOption(context(), rdmFrontFunc), 4u);
    ASSERT_EQ(GetItemOption(context(), rdmPreviewPrint), 1u);

    context()->workArea->judgeStackIndex = 7;  // as inside another evaluation
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(IsKeyOptionUnavailable(501, static_cast<std::uint16_t>(100 + i), context()),
                  static_cast<int>(cases[i].expected))
            << cases[i].judge;
        EXPECT_EQ(context()->workArea->judgeStackIndex, 7) << cases[i].judge;
    }
    // A stack that is nearly full ends the evaluation with 0, never past its end.
    context()->workArea->judgeStackIndex = kJudgeStackSize - 1;
    EXPECT_EQ(IsKeyOptionUnavailable(501, 103, context()), 0);
    EXPECT_EQ(context()->workArea->judgeStackIndex, kJudgeStackSize - 1);
}

// Evaluations keep where each setting lives, never its value: a setting
// written between two evaluations is read as written, a value map follows the
// orientation of the moment, and two settings whose ids share a place in the
// kept reads each give their own value.
TEST_F(JudgeValues, ASettingIsReadAsItIsAtEachEvaluation)
{
    test::FixtureNames names = SmallNames();
    names.symbols["KSD_NUP"] = {rdmNUPType, 540};  // stored 37 reads as an option of its own in landscape
    names.symbols["KSD_BACK"] = {rdmFuncSelectBack, 541};  // a bit item
    names.symbols["KSD_Z"] = {rdmCopyProtectAngle, 542};  // item 528: 16 + 2 * 256
    static constexpr const char* judges[] = {
        "KSD_A == 2",
        "KSD_NUP == 14405",
        "KSD_NUP == 14406",
        "KSD_BACK == 1",
        "(KSD_A == 2) && (KSD_Z == 7) && (KSD_A != 3) && (KSD_Z != 8)",
    };
    std::string text = "*FileVersion: 7.60\n*OpenUI *KSD_A: PickOne\n*KSD_A A1: \"a\"\n*CloseUI: *KSD_A\n";
    std::string rules;
    for (std::size_t i = 0; i < std::size(judges); ++i) {
        const std::string name = "J" + std::to_string(i + 1);
        names.constants[name] = static_cast<std::uint16_t>(100 + i);
        text += "*Judge " + std::to_string(i + 1) + ": " + judges[i] + "\n";
        rules += " {" + name + " Judge" + std::to_string(i + 1) + " NULL NULL}";
    }
    text += "*Item 1: {" + rules + " }\n*Exclusive: { {KSD_A NULL NULL Item1 NULL NULL NULL NULL} }\n";
    UseDescription(text, names);

    struct Step {
        const char* what;
        std::uint16_t item;
        std::uint32_t stored;
        int expected[std::size(judges)];
    };
    constexpr std::uint32_t kPortrait = 1, kLandscape = 2;
    const Step steps[] = {
        {"the start", kItemA, 1, {0, 0, 0, 0, 0}},
        {"A set", kItemA, 2, {1, 0, 0, 0, 0}},
        {"N-up stored 37", rdmNUPType, 37, {1, 1, 0, 0, 0}},
        {"landscape", dmOrientation, kLandscape, {1, 0, 1, 0, 0}},
        {"N-up stored 34", rdmNUPType, 34, {1, 0, 0, 0, 0}},
        {"N-up stored 37 again", rdmNUPType, 37, {1, 0, 1, 0, 0}},
        {"portrait again", dmOrientation, kPortrait, {1, 1, 0, 0, 0}},
        {"the bit set", rdmFuncSelectBack, 1, {1, 1, 0, 1, 0}},
        {"Z set", rdmCopyProtectAngle, 7, {1, 1, 0, 1, 1}},
        {"A changed", kItemA, 3, {0, 1, 0, 1, 0}},
        {"the bit cleared", rdmFuncSelectBack, 0, {0, 1, 0, 0, 0}},
    };
    SetItemValue(context(), rdmNUPType, 0);
    SetItemValue(context(), dmOrientation, kPortrait);
    SetItemValue(context(), rdmFuncSelectBack, 0);
    SetItemValue(context(), rdmCopyProtectAngle, 0);
    for (const Step& step : steps) {
        SetItemValue(context(), step.item, step.stored);
        for (std::size_t i = 0; i < std::size(judges); ++i) {
            EXPECT_EQ(IsKeyOptionUnavailable(501, static_cast<std::uint16_t>(100 + i), context()), step.expected[i])
                << step.what << ": " << judges[i];
        }
    }
}

// Calls of the finishing judges' hook, for the test below.
int g_finishingJudgeCalls = 0;

// '&&' and '||' whose left operand decides them may leave the right one
// unread (the language reads left to right, hence the brackets), and the answer is still what reading every operand gives: over
// every setting of A, B and the switch, each judge gives what its formula
// says. A right operand with an unknown setting still ends the judge with 0,
// and one with a computed setting still asks for it.
TEST_F(JudgeValues, PassedOverOperandsChangeNoAnswer)
{
    test::FixtureNames names = SmallNames();
    names.symbols["KSD_FIN"] = {kFirstFinishingJudge, 550};
    struct Case {
        const char* judge;
        std::uint32_t (*formula)(std::uint32_t a, std::uint32_t b, std::uint32_t sw);
    };
    const Case cases[] = {
        {"(KSD_A == 1) && (KSD_B == 14)", [](auto a, auto b, auto) -> std::uint32_t { return a == 1 && b == 14; }},
        {"(KSD_A == 1) || (KSD_B == 14)", [](auto a, auto b, auto) -> std::uint32_t { return a == 1 || b == 14; }},
        {"! ((KSD_A == 2) && ((KSD_B == 11) || (KSD_SW == 1)))",
         [](auto a, auto b, auto sw) -> std::uint32_t { return !(a == 2 && (b == 11 || sw == 1)); }},
        {"((KSD_A == 3) || (KSD_A == 2)) && (! ((KSD_SW == 1) && (KSD_B != 11)))",
         [](auto a, auto b, auto sw) -> std::uint32_t { return (a == 3 || a == 2) && !(sw == 1 && b != 11); }},
        {"KSD_SW && KSD_A", [](auto a, auto, auto sw) -> std::uint32_t { return sw != 0 && a != 0; }},
        {"(KSD_A > 1) == (KSD_B < 12)", [](auto a, auto b, auto) -> std::uint32_t { return (a > 1) == (b < 12); }},
        {"(((KSD_A == 1) && (KSD_SW == 0)) || ((KSD_A == 2) && (KSD_SW == 1))) || ((KSD_B == 14) && (KSD_A != 3))",
         [](auto a, auto b, auto sw) -> std::uint32_t {
             return (a == 1 && sw == 0) || (a == 2 && sw == 1) || (b == 14 && a != 3);
         }},
        {"! ((KSD_A == 1) && (KSD_FAR == 0))", [](auto, auto, auto) -> std::uint32_t { return 0; }},
        {"(KSD_A != 9) || (KSD_FAR == 0)", [](auto, auto, auto) -> std::uint32_t { return 0; }},
        {"(KSD_A == 9) && (KSD_FIN == 0)", [](auto, auto, auto) -> std::uint32_t { return 0; }},
    };
    std::string text = "*FileVersion: 7.60\n*OpenUI *KSD_A: PickOne\n*KSD_A A1: \"a\"\n*CloseUI: *KSD_A\n";
    std::string rules;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "J" + std::to_string(i + 1);
        names.constants[name] = static_cast<std::uint16_t>(100 + i);
        text += "*Judge " + std::to_string(i + 1) + ": " + cases[i].judge + "\n";
        rules += " {" + name + " Judge" + std::to_string(i + 1) + " NULL NULL}";
    }
    text += "*Item 1: {" + rules + " }\n*Exclusive: { {KSD_A NULL NULL Item1 NULL NULL NULL NULL} }\n";
    UseDescription(text, names);
    const JudgeHooks savedHooks = GetJudgeHooks();
    JudgeHooks hooks = savedHooks;
    hooks.computeFinishingJudge = [](DriverContext*, std::uint16_t) -> std::uint32_t {
        ++g_finishingJudgeCalls;
        return 0;
    };
    SetJudgeHooks(hooks);

    for (std::uint32_t a : {1u, 2u, 3u}) {
        for (std::uint32_t b : {11u, 14u}) {
            for (std::uint32_t sw : {0u, 1u}) {
                SetItemOption(context(), kItemA, a);
                SetItemOption(context(), 8, b);
                SetItemOption(context(), 58, sw);
                for (std::size_t i = 0; i < std::size(cases); ++i) {
                    EXPECT_EQ(IsKeyOptionUnavailable(501, static_cast<std::uint16_t>(100 + i), context()),
                              static_cast<int>(cases[i].formula(a, b, sw)))
                        << cases[i].judge << " with A " << a << ", B " << b << ", switch " << sw;
                }
            }
        }
    }
    SetJudgeHooks(savedHooks);
    EXPECT_EQ(g_finishingJudgeCalls, 12);
}

TEST_F(JudgeValues, TheCoreJudgeNeedsEveryCondition)
{
    auto set = [&](std::uint16_t item, std::uint32_t value) { SetItemValue(context(), item, value); };
    set(rdmFrontFunc, 0x100);
    set(rdmAPIUseFlag, 0);
    set(rdmJobBinder, 0);
    set(rdmPreviewPrint, 1);
    set(rdmPLInstalled, 1);
    EXPECT_EQ(EvaluateCoreJudge(context(), wdmJudgeHookCore00), 1u);
    EXPECT_EQ(EvaluateCoreJudge(context(), wdmJudgeHookCore00 + 1), 0u);
    set(rdmJobBinder, 1);
    EXPECT_EQ(EvaluateCoreJudge(context(), wdmJudgeHookCore00), 0u);
}

}  // namespace
}  // namespace vexl::model
