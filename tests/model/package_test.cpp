// The model description of the driver package, compiled whole.
#include "common/core/item_ids.h"
#include "common/model/commands.h"
#include "common/model/judges.h"
#include "common/model/reader.h"
#include "common/model/ui_entries.h"

#include "description_lines.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace vexl::model {
namespace {

const std::filesystem::path kPackage = std::filesystem::path(VEXL_SOURCE_DIR) / "package";

class PackageDescription : public vexl::test::MachineTest {
protected:
    void SetUp() override { machine::InstallFile(kPackage / "TZ16E1MD.VXD", u"C:\\drivers\\TZ16E1MD.VXD"); }

    const DescriptionNames& names_ = ModelDatabaseNames();
    const UiEntry* Entry(const CompileState& state, std::string_view symbol, std::uint16_t variant = 0)
    {
        std::optional<SymbolRef> ref = names_.FindSymbol(symbol);
        EXPECT_TRUE(ref) << symbol;
        return ref ? FindOpenUiEntryVariant(ref->key, variant, state) : nullptr;
    }
};

TEST_F(PackageDescription, EveryLineIsTaken)
{
    CompileState state(names_);
    const int lines = test::ExpectEveryDescriptionLineTaken(u"C:\\drivers\\TZ16E1MD.VXD", state);
    EXPECT_GT(lines, 280);
}

TEST_F(PackageDescription, CompilesIntoItsEntriesConstraintsAndCommands)
{
    std::unique_ptr<CompileState> state = ParseDescriptionFile(u"C:\\drivers\\TZ16E1MD.VXD", names_);
    ASSERT_TRUE(state);
    EXPECT_EQ(std::u16string(state->header.fileVersion), u"7.60");
    EXPECT_EQ(state->header.uiResDllName, u"TZ16E1US.DLL");
    EXPECT_GE(state->uiEntries.size(), 35u);
    EXPECT_FALSE(state->openKeyword);

    // Papers: every option has its size and a portrait and a landscape case.
    const UiEntry* paper = Entry(*state, "KSD_dmPaperSize");
    ASSERT_TRUE(paper);
    EXPECT_EQ(paper->type, kUiPickPage);
    EXPECT_EQ(GetModelDefaultOption(8, *state), 9u);
    ASSERT_EQ(paper->options->size(), 13u);
    for (const UiOption& option : *paper->options) {
        EXPECT_TRUE(option.invocation) << option.optionId;
        const UiOptionDetail& detail = option.Detail();
        EXPECT_GT(detail.width, 0) << option.optionId;
        ASSERT_GE(detail.pageValues.size(), 2u) << option.optionId;
        EXPECT_EQ(detail.pageValues[0].orientationKey, option_ids::BF_dmOrientation_1);
        EXPECT_EQ(detail.pageValues[1].orientationKey, option_ids::BF_dmOrientation_2);
        EXPECT_EQ(detail.pageValues[0].paperWidth, detail.pageValues[1].paperLength);
    }
    const UiOptionDetail& a4 = FindOptionById(9, paper->options)->Detail();
    EXPECT_EQ(a4.width, 2100);
    EXPECT_EQ(a4.pageValues[0].paperWidth, 4961);
    ASSERT_EQ(a4.pageValues.size(), 7u);
    EXPECT_EQ(a4.pageValues[2].resolutionKey, 1200);
    EXPECT_EQ(a4.pageValues[2].conditionValue, 1);  // duplex, found before the plain 1200-dpi sheet

    const UiEntry* source = Entry(*state, "KSD_dmDefaultSource");
    EXPECT_EQ(GetModelDefaultOption(13, *state), option_ids::BF_dmDefaultSource_7);
    EXPECT_EQ(FindOptionById(option_ids::BF_dmDefaultSource_4, source->options)->Detail().papers.size(), 12u);
    EXPECT_TRUE(FindOptionById(option_ids::BF_dmDefaultSource_7, source->options)->Detail().papers.empty());

    // The punch switch is the finishing page's check box; the punch type has
    // no entry: its own item rule keeps it.
    EXPECT_TRUE(Entry(*state, "KSD_rdmFuncSelectPunch"));
    for (const auto& entry : state->uiEntries) EXPECT_NE(entry->itemId, 120) << "rdmPunchType";

    // Settings that later code relies on.
    EXPECT_EQ(GetModelDefaultOption(242, *state), 1u);  // rdmDriverType
    EXPECT_EQ(GetModelDefaultOption(12, *state), 1u);   // dmCopies
    EXPECT_EQ(Entry(*state, "KSD_dmCopies")->numeric->maximum, 999);
    // The user ID names the job's owner: shown as typed, never masked.
    EXPECT_EQ(Entry(*state, "KSD_rdmUserID")->text->displayFlags, 0);
    EXPECT_EQ(Entry(*state, "KSD_rdmUserID")->text->maxLength, 8);
    EXPECT_EQ(Entry(*state, "KSD_rdmStoredPassword")->text->displayFlags, 0x100);
    EXPECT_EQ(Entry(*state, "KSD_dmDitherType")->type, kUiPickOne | kUiTypeUnknown);
    EXPECT_EQ(Entry(*state, "KSD_rdmImagePrint")->type, kUiPickMany);
    const UiEntry* yResolution = Entry(*state, "KSD_dmYResolution", names_.FindSymbol("KSD_dmPrintQuality")->key);
    ASSERT_TRUE(yResolution);
    EXPECT_EQ(yResolution->options, Entry(*state, "KSD_dmPrintQuality")->options);
    // The resolution has one entry, 300 dpi first and 600 dpi its default;
    // the toner save switch says ECONOMODE.
    const UiEntry* both = Entry(*state, "KSD_rdmDstResolutionBoth");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->defaultIndex, 1);
    EXPECT_FALSE(both->commands);
    EXPECT_FALSE(Entry(*state, "KSD_rdmDstResolutionBoth", 1));
    const UiEntry* tonerSave = Entry(*state, "KSD_rdmFuncSelectTonerSave");
    ASSERT_TRUE(tonerSave);
    ASSERT_TRUE(tonerSave->boolean);
    EXPECT_EQ(tonerSave->boolean->trueInvocation, "@PJL SET ECONOMODE=ON\r\n");
    EXPECT_EQ(tonerSave->boolean->falseInvocation, "@PJL SET ECONOMODE=OFF\r\n");
    const UiOptionDetail& substitution = FindOptionById(2, Entry(*state, "KSD_rdmTTFont")->options)->Detail();
    EXPECT_EQ(substitution.deviceFontNames, (std::vector<std::string>{"Helvetica", "Times", "Courier"}));

    // Constraints.
    // The package's own, the six of the print types whose jobs carry names and passwords, and
    // those of the choices whose lines wait for a value other than their default, and the N-up
    // layouts' own, and the chapter dialog's print side, which no kind without a sheet of its own has.
    EXPECT_EQ(state->judges.size(), 147u);
    // Each judge has a number of its own: of two judges given one number,
    // one would never be heard.
    std::ifstream text(kPackage / "TZ16E1MD.VXD");
    std::set<int> judgeNumbers;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("*Judge ", 0) != 0) continue;
        EXPECT_TRUE(judgeNumbers.insert(std::stoi(line.substr(7))).second) << line;
    }
    EXPECT_EQ(judgeNumbers.size(), state->judges.size());
    const JudgeRecord& staplesOff = *FindJudgeByNumber(*state, 11);
    EXPECT_EQ(std::vector<JudgeOp>(staplesOff.code.begin(), staplesOff.code.end()),
              (std::vector<JudgeOp>{{kJudgeItem, 63},
                                    {kJudgeConstant, 1},
                                    {kJudgeOperator, 1},
                                    {kJudgeOperator, 5},
                                    {kJudgeOperator, kJudgeEndCode}}));
    EXPECT_EQ(FindJudgeByNumber(*state, 8)->code.size(), 16u);  // two named judges inlined: 7 + 7 + && + end
    EXPECT_EQ(state->items.size(), 16u);
    EXPECT_EQ(state->actions.size(), 95u);  // most of them open a dialog of the pages
    EXPECT_EQ(state->actions[2].entries[0].kind, kActionPage);
    EXPECT_EQ(state->actions[0].entries[0].value, option_ids::BF_rdmDuplexType_1);  // the default of rdmDuplexType
    EXPECT_EQ(state->transacts.size(), 65u);
    EXPECT_EQ(state->alertActions[0].entries.size(), 2u);
    EXPECT_EQ(state->alerts[0].entries[0].icon, 0x30);
    ASSERT_EQ(state->exclusives.size(), 123u);  // the chapter's print side's among them
    const std::uint16_t convertKey = names_.FindSymbol("KSD_ConvertDevmode")->key;
    const auto convert = std::find_if(state->exclusives.begin(), state->exclusives.end(),
                                      [&](const ExclusiveRecord& record) { return record.symbolKey == convertKey; });
    ASSERT_NE(convert, state->exclusives.end());
    EXPECT_EQ(convert->transact1, 3u);
    const ActionEntry& upgrade = state->actions[4].entries[0];
    EXPECT_EQ(upgrade.target, 1020);
    EXPECT_EQ(upgrade.value, 322u);

    // The stored presets are options 119 to 134 in order, on the preset
    // choosers and on the manager's list.
    for (const char* presets : {"KSD_rdmPresetNo", "KSD_IDC_MAINTENANCE_LIST"}) {
        const UiEntry* entry = Entry(*state, presets);
        ASSERT_TRUE(entry) << presets;
        ASSERT_EQ(entry->options->size(), 16u);
        for (std::uint16_t n = 0; n < 16; ++n) EXPECT_EQ((*entry->options)[n].optionId, 119 + n);
    }

    // Chapters: the limits, and the chapter tray that leaves the bypass tray.
    EXPECT_EQ(Entry(*state, "KSD_wdmChapterMax")->numeric->defaultValue, 10);
    EXPECT_EQ(Entry(*state, "KSD_wdmChapterTrayMax")->numeric->defaultValue, 2);
    const UiEntry* chapterTray = Entry(*state, "KSD_wdmChapterTray");
    ASSERT_TRUE(chapterTray);
    ASSERT_EQ(chapterTray->options->size(), 5u);
    EXPECT_TRUE(FindOptionById(13260, chapterTray->options));
    const std::uint16_t chapterKey = names_.FindSymbol("KSD_wdmChapterTray")->key;
    const auto chapter = std::find_if(state->exclusives.begin(), state->exclusives.end(),
                                      [&](const ExclusiveRecord& record) { return record.symbolKey == chapterKey; });
    ASSERT_NE(chapter, state->exclusives.end());
    EXPECT_EQ(chapter->transact1, 5u);

    // Commands and fonts.
    EXPECT_EQ(state->commandStrings.size(), 17u);
    EXPECT_EQ(FindCommandString(*state, 1)->bytes, "\x1b%-12345X@PJL\r\n");
    EXPECT_EQ(FindCommandString(*state, 2)->bytes, "@PJL JOB NAME=\"VEXL\"\r\n");
    EXPECT_EQ(FindCommandString(*state, 10)->bytes, "\x1b"
                                                    "E");
    for (const auto& group : state->header.groups) EXPECT_TRUE(group);
    const auto& job = state->header.groups[kJobStart]->thenList;
    // 29, the eight of the print types' user ID, names, passwords and the user code, and the 43
    // of the choices the job carries.
    ASSERT_EQ(job.size(), 80u);
    // The one ECONOMODE line: on for either toner-saving switch, else off.
    ASSERT_TRUE(job[8].block);
    EXPECT_EQ(job[8].block->thenList[0].stringNumber, 16);
    EXPECT_EQ(job[8].block->elseList[0].stringNumber, 17);
    // The stamp's lines (switch, text, face, image, angle, size, density,
    // scale) are written only while the watermark is on.
    ASSERT_TRUE(job[68].block);
    EXPECT_EQ(job[68].block->thenList.size(), 8u);
    EXPECT_TRUE(job[68].block->elseList.empty());
    // Stapling writes its position alone, and the density line stands
    // whatever the finishing.
    const CommandBlock& staple = *job[11].block;
    ASSERT_EQ(staple.thenList.size(), 1u);
    EXPECT_EQ(staple.thenList[0].symbolKey, names_.FindSymbol("KSD_rdmStapleType")->key);
    EXPECT_TRUE(staple.elseList.empty());
    EXPECT_EQ(job[13].stringNumber, 6);
    // The folding lines are written only while folding is on with its unit.
    ASSERT_TRUE(job[15].block);
    EXPECT_EQ(job[15].block->thenList.size(), 4u);
    EXPECT_TRUE(job[15].block->elseList.empty());
    // The colour mode: black and white; colour without a user quality
    // list; the list's own colour mode with one.
    for (const int line : {17, 18, 19}) {
        ASSERT_TRUE(job[line].block) << line;
        EXPECT_TRUE(job[line].block->elseList.empty()) << line;
    }
    EXPECT_EQ(job[17].block->thenList[0].stringNumber, 14);
    EXPECT_EQ(job[18].block->thenList[0].stringNumber, 15);
    EXPECT_EQ(job[19].block->thenList[0].symbolKey, names_.FindSymbol("KSD_rdmColorMode")->key);
    EXPECT_EQ(state->header.deviceFonts.size(), 5u);
    EXPECT_EQ(state->header.fontCartridges.size(), 2u);
    EXPECT_EQ(state->header.fontCartridges[0].fontId, 101);
}

// A number entry's edit takes as many characters as the widest value of its
// range, and its default lies in the range.
TEST_F(PackageDescription, EveryNumberEntryHoldsItsWidestValue)
{
    std::unique_ptr<CompileState> state = ParseDescriptionFile(u"C:\\drivers\\TZ16E1MD.VXD", names_);
    ASSERT_TRUE(state);
    int numbers = 0;
    for (const auto& entry : state->uiEntries) {
        if (UiKind(entry->type) != kUiNumeric || entry->variant != 0) continue;
        ASSERT_TRUE(entry->numeric) << "item " << entry->itemId;
        const NumericRange& range = *entry->numeric;
        const std::size_t widest =
            std::max(std::to_string(range.minimum).size(), std::to_string(range.maximum).size());
        EXPECT_GE(range.firstValue, widest) << "item " << entry->itemId;
        EXPECT_LE(range.firstValue, widest + 2) << "item " << entry->itemId;
        EXPECT_GE(range.defaultValue, range.minimum) << "item " << entry->itemId;
        EXPECT_LE(range.defaultValue, range.maximum) << "item " << entry->itemId;
        ++numbers;
    }
    EXPECT_GT(numbers, 20);
}

// Every paper has its sheet at every resolution the model offers, in both
// orientations: the paper in dots at that resolution, a margin of 1/6 inch.
TEST_F(PackageDescription, EveryPaperHasItsGeometryAtEveryOfferedResolution)
{
    std::unique_ptr<CompileState> state = ParseDescriptionFile(u"C:\\drivers\\TZ16E1MD.VXD", names_);
    ASSERT_TRUE(state);
    const UiEntry* paper = Entry(*state, "KSD_dmPaperSize");
    ASSERT_TRUE(paper);
    std::vector<std::uint16_t> offered;
    for (const UiOption& option : *Entry(*state, "KSD_dmPrintQuality")->options) offered.push_back(option.optionId);
    EXPECT_EQ(offered, (std::vector<std::uint16_t>{300, 600, 1200}));
    for (const UiOption& option : *paper->options) {
        for (std::uint16_t dpi : offered) {
            const auto dots = [dpi](std::int32_t tenthsOfMm) {
                return static_cast<std::int32_t>(std::lround(tenthsOfMm * dpi / 254.0));
            };
            for (std::uint16_t orientation : {option_ids::BF_dmOrientation_1, option_ids::BF_dmOrientation_2}) {
                SCOPED_TRACE(testing::Message() << "paper " << option.optionId << " at " << dpi << " dpi, orientation "
                                                << orientation);
                const UiOptionDetail& detail = option.Detail();
                const auto record = std::find_if(detail.pageValues.begin(), detail.pageValues.end(), [&](const auto& v) {
                    return v.resolutionKey == dpi && v.orientationKey == orientation && v.conditionKey == 0;
                });
                ASSERT_NE(record, detail.pageValues.end());
                const bool portrait = orientation == option_ids::BF_dmOrientation_1;
                EXPECT_EQ(record->paperWidth, dots(portrait ? detail.width : detail.length));
                EXPECT_EQ(record->paperLength, dots(portrait ? detail.length : detail.width));
                EXPECT_EQ(record->xOrigin, dpi / 6);
                EXPECT_EQ(record->width, record->paperWidth - 2 * record->xOrigin);
                EXPECT_EQ(record->length, record->paperLength - 2 * record->yOrigin);
            }
        }
    }
}

}  // namespace
}  // namespace vexl::model
