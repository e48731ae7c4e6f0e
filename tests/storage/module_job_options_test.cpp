// The job-option and font-substitution modules: the separation cycle and
// its judge, the colour-matching changes of a sub-dialog, and what they say
// about controls.
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/model/capabilities.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/module_job_options.h"
#include "common/storage/module_small.h"
#include "storage/storage_fixture.h"

#include <gtest/gtest.h>

namespace vexl::test {
namespace {

// Each test runs with the settings modules initialised and releases them before the storage
// fixture tears down.
class JobOptionModule : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        ASSERT_TRUE(InitSettingsModules(context()));
    }
    void TearDown() override
    {
        ReleaseSettingsModules(context());
        StorageTest::TearDown();
    }
};

TEST_F(JobOptionModule, TheSeparationCycleFollowsTheCopies)
{
    SetItemValue(context(), rdmSeparationSheetCycle, 5);
    SetItemValue(context(), dmCopies, 0);
    // With 0 copies, the command sent through the modules leaves the cycle at 5.
    SendSettingsModuleCommand(context(), kCommandSeparationCycle);
    EXPECT_EQ(GetItemValue(context(), rdmSeparationSheetCycle), 5u);

    SetItemValue(context(), dmCopies, 3);
    // The judge holds for a cycle of 5 against 3 copies but not for id 1404. Once copies and cycle
    // are both 5, it fails again.
    EXPECT_TRUE(EvaluateSeparationJudge(context(), kSeparationJudge));
    EXPECT_FALSE(EvaluateSeparationJudge(context(), 1404));
    // Called directly, the command answers 1 and sets the cycle to the 3 copies. An unknown
    // command such as 902 answers 0.
    EXPECT_EQ(JobOptionModuleCommand(context(), kCommandSeparationCycle, nullptr), 1);
    EXPECT_EQ(GetItemValue(context(), rdmSeparationSheetCycle), 3u);
    SetItemValue(context(), rdmSeparationSheetCycle, 5);
    SetItemValue(context(), dmCopies, 5);
    EXPECT_FALSE(EvaluateSeparationJudge(context(), kSeparationJudge));
    EXPECT_EQ(JobOptionModuleCommand(context(), 902, nullptr), 0);
}

// OK on a sub-dialog applies the marked colour-matching items from their
// remembered values and drops the marks.
TEST_F(JobOptionModule, ColourChangesAreCommittedAndTheirMarksCleared)
{
    SetItemValue(context(), rdmColorMatchingMode, 1);
    std::uint8_t* changes = ctx_.work()->colorChangeFlags;
    // The first byte marks which colour-matching items changed. The later bytes hold their
    // remembered values: byte 1 for the mode, 2 for text and 4 for image.
    changes[0] = kColorChangeText | kColorChangeImage;
    changes[1] = 9;
    changes[2] = 201;
    changes[4] = 203;
    PageDesc page{};
    PageEventRecord record{&page};
    NotifySettingsModules(context(), kModuleEventSubDialogOk, &record);
    // The mode bit is not set, so the 9 in byte 1 is not applied and the mode stays 1.
    EXPECT_EQ(GetItemValue(context(), rdmColorMatchingMode), 1u);
    EXPECT_EQ(GetItemValue(context(), wdmColorMatchingText), 201u);
    EXPECT_EQ(GetItemValue(context(), wdmColorMatchingImage), 203u);
    // OK clears the change marks after applying them, so a later OK applies nothing twice.
    EXPECT_EQ(changes[0], 0);

    // With the user's first quality list in use, its file takes the change.
    std::u16string section = GetPrinterSectionName(context());
    // The section name is sanitised the same way the module looks it up, so the QualityList0 entry
    // is found.
    SanitizeIniSection(section.data());
    WriteIniString(section.c_str(), u"QualityList0", u"C:\\_vexl\\mine.rsq", GetSettingsIniPath(context()));
    SetItemValue(context(), rdmUseUserMacro, 1);
    SetItemValue(context(), rdmUserPrintMacro, 32);
    changes[0] = kColorChangeMode;
    changes[1] = 3;
    NotifySettingsModules(context(), kModuleEventSubDialogOk, &record);
    // With the user macro in use, the mode change is written into the list's file as
    // rdmColorMatchingMode=3.
    EXPECT_NE(ReadHostFile(u"C:\\_vexl\\mine.rsq").find("rdmColorMatchingMode=3"), std::string::npos);
}

TEST_F(JobOptionModule, GeneralQuestionsGetTheirFixedAnswers)
{
    std::uint32_t answer = 0;
    // Event 21 and the small standard paper question are both answered with 1.
    NotifySettingsModules(context(), 21, &answer);
    EXPECT_EQ(answer, 1u);
    answer = 0;
    NotifySettingsModules(context(), kModuleEventSmallStandardPaper, &answer);
    EXPECT_EQ(answer, 1u);
    int marker = 0;
    ResolutionListEvent list{&marker};
    NotifySettingsModules(context(), kModuleEventResolutionList, &list);
    // The resolution list pointer, preset to a marker, is replaced by null.
    EXPECT_EQ(list.pointer, nullptr);
}

TEST_F(JobOptionModule, ControlsOfTheEditPageAreMarkedWhileTheirFunctionIsOn)
{
    PageDesc edit{};
    edit.pageId = 1003;
    PageDesc other{};
    other.pageId = 1001;
    PageItem copyGuard{};
    copyGuard.controlId = 2928;
    // The copy guard control starts with state 0x0E. It changes only on page 1003 while
    // rdmFunc2SelectUICtrlCopyGuard is 1, becoming 0x0D. On page 1001 it is left as it was.
    copyGuard.state = 0x0E;
    PageItem watermark{};
    watermark.controlId = 2088;
    SetItemValue(context(), rdmFunc2SelectUICtrlCopyGuard, 1);

    PageControlRecord onOther{&other, &copyGuard};
    NotifySettingsModules(context(), kModuleEventPageControls, &onOther);
    EXPECT_EQ(copyGuard.state, 0x0E);
    PageControlRecord guard{&edit, &copyGuard};
    NotifySettingsModules(context(), kModuleEventPageControls, &guard);
    EXPECT_EQ(copyGuard.state, 0x0D);
    PageControlRecord mark{&edit, &watermark};
    NotifySettingsModules(context(), kModuleEventPageControls, &mark);
    // The watermark control on the same page keeps state 0.
    EXPECT_EQ(watermark.state, 0);

    ControlEventRecord created{&watermark};
    NotifySettingsModules(context(), kModuleEventControlCreated, &created);
    // A created control gets flags2 set to 2.
    EXPECT_EQ(watermark.flags2, 2u);
}

// The device font list is the printer's: disabled on the user's font dialog
// and while a document's settings are edited; left to the others elsewhere.
TEST_F(JobOptionModule, TheDeviceFontListIsDisabledOnTheUserDialogAndForADocument)
{
    PageDesc deviceFonts{};
    deviceFonts.pageId = 1009;
    PageDesc userFonts{};
    userFonts.pageId = 4004;
    const struct {
        std::uint32_t callSource;
        PageDesc* page;
        bool disabled;
    } cases[] = {{0, &deviceFonts, true}, {1, &deviceFonts, false}, {1, &userFonts, true}, {0, &userFonts, true}};
    for (const auto& c : cases) {
        PageItem control{};
        control.controlId = 2384;
        SetItemValue(context(), rdmCallSrc, c.callSource);
        DisabledStateEvent record{&control, c.page, 0, control.controlId, 0, 0};
        // For control 2384 the module answers 1 and sets both decided and result to 1 when
        // disabling, and leaves both at 0 otherwise.
        EXPECT_EQ(FontSubstModuleEvent(context(), kModuleEventMayShowControl, &record, nullptr), 1);
        EXPECT_EQ(record.decided, c.disabled ? 1u : 0u) << c.callSource << " " << c.page->pageId;
        EXPECT_EQ(record.result, c.disabled ? 1u : 0u);
    }
    PageItem other{};
    other.controlId = 2385;
    DisabledStateEvent record{&other, &deviceFonts, 0, other.controlId, 0, 0};
    // Any other control, such as 2385, is left to other modules: the answer is 0.
    EXPECT_EQ(FontSubstModuleEvent(context(), kModuleEventMayShowControl, &record, nullptr), 0);
}

}  // namespace
}  // namespace vexl::test
