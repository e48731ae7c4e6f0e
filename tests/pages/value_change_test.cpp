// A control's new value against the model's alerts and transactions: kept
// or taken back by the answer, the box shown at once or deferred for a
// number edit, the print-method exceptions, the caption, the follow-up page
// under the conflict guard, the preset that a transaction selects, and the
// refresh by mode.
#include "ui/pages/value_change.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/constraint_nodes.h"

#include "common/core/module_events.h"
#include "value_page_fixture.h"

#include <algorithm>
#include <string>

namespace vexl::test {
namespace {

using namespace ui;

// One alert of the same kind on three entries; ICON, BUTTONS and MESSAGE
// are filled in by the case.
constexpr std::string_view kAlertModel =
    "*FileVersion: 7.60\n"
    "*OpenUI *KSD_dmOrientation: PickOne\n*KSD_dmOrientation BF_dmOrientation_1: \"\"\n"
    "*KSD_dmOrientation BF_dmOrientation_2: \"\"\n*DefaultKSD_dmOrientation: BF_dmOrientation_1\n"
    "*CloseUI: *KSD_dmOrientation\n"
    "*OpenUI *KSD_dmCopies: Numeric\n*NumericValue: \"3 1 1 999\"\n*CloseUI: *KSD_dmCopies\n"
    "*OpenUI *KSD_rdmFuncSelectDuplex: Boolean\n*KSD_rdmFuncSelectDuplex True: \"\"\n"
    "*KSD_rdmFuncSelectDuplex False: \"\"\n*DefaultKSD_rdmFuncSelectDuplex: False\n"
    "*CloseUI: *KSD_rdmFuncSelectDuplex\n"
    "*Judge 1=Landscape: KSD_dmOrientation == BF_dmOrientation_2\n"
    "*Judge 2=ManyCopies: KSD_dmCopies > 99\n"
    "*Judge 3=DuplexOn: KSD_rdmFuncSelectDuplex == 1\n"
    "*Alert 1: { {Landscape MESSAGE ICON BUTTONS AlertAtOnce NULL} }\n"
    "*Alert 2: { {ManyCopies MESSAGE ICON BUTTONS AlertAtOnce NULL} }\n"
    "*Alert 3: { {DuplexOn MESSAGE ICON BUTTONS AlertAtOnce NULL} }\n"
    "*Exclusive: { {KSD_dmOrientation NULL NULL NULL Alert1 NULL NULL NULL}\n"
    "  {KSD_dmCopies NULL NULL NULL Alert2 NULL NULL NULL}\n"
    "  {KSD_rdmFuncSelectDuplex NULL NULL NULL Alert3 NULL NULL NULL} }\n";

std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ValueChangeTest : public ValuePageTest {
protected:
    void UseAlerts(std::string_view buttons, std::string_view icon, std::string_view message = "T_Warning")
    {
        Compile(Replaced(Replaced(Replaced(std::string(kAlertModel), "BUTTONS", buttons), "ICON", icon), "MESSAGE",
                         message));
    }
    void ResetValues()
    {
        Set(dmOrientation, option_ids::BF_dmOrientation_1);
        Set(dmCopies, 1);
        Set(rdmFuncSelectDuplex, 0);
    }
};

// The control of each kind, its setting, the value before and the value that fires the alert.
struct ControlKind {
    const char* name;
    std::uint16_t type;
    std::uint16_t itemId;
    std::uint32_t before;
    std::uint32_t after;
};
constexpr ControlKind kCombo{"combo", 43, dmOrientation, option_ids::BF_dmOrientation_1,
                             option_ids::BF_dmOrientation_2};
constexpr ControlKind kCheck{"check box", 22, rdmFuncSelectDuplex, 0, 1};
constexpr ControlKind kNumberEdit{"number edit", 63, dmCopies, 1, 120};

TEST_F(ValueChangeTest, TheAnswerKeepsOrTakesBackTheChangeAndANumberEditDefersItsBox)
{
    struct Case {
        ControlKind kind;
        const char* buttons;
        const char* icon;
        int answer;  // the user's answer to a box shown now
        bool kept;
        bool deferred;
    };
    const Case cases[] = {
        {kCombo, "MB_OKCANCEL", "MB_ICONEXCLAMATION", IDOK, true, false},
        {kCombo, "MB_OKCANCEL", "MB_ICONEXCLAMATION", IDCANCEL, false, false},
        {kCombo, "MB_OKCANCEL", "MB_ICONINFORMATION", IDCANCEL, false, false},
        {kCombo, "MB_OK", "MB_ICONEXCLAMATION", IDOK, false, false},
        {kCombo, "MB_OK", "MB_ICONINFORMATION", IDOK, true, false},
        {kCombo, "MB_YESNO", "MB_ICONQUESTION", IDYES, false, false},
        {kCheck, "MB_OK", "MB_ICONEXCLAMATION", IDOK, false, false},
        {kCheck, "MB_OK", "MB_ICONINFORMATION", IDOK, true, false},
        {kCheck, "MB_OKCANCEL", "MB_ICONSTOP", IDOK, true, false},
        // The number edit's box comes later; its answer counts as OK now.
        {kNumberEdit, "MB_OKCANCEL", "MB_ICONEXCLAMATION", 0, true, true},
        {kNumberEdit, "MB_OK", "MB_ICONINFORMATION", 0, true, true},
        {kNumberEdit, "MB_OK", "MB_ICONEXCLAMATION", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " " + c.buttons + " " + c.icon + " answer " + std::to_string(c.answer));
        UseAlerts(c.buttons, c.icon);
        ResetValues();
        used_ = 0;
        PageItem& item = AddControl(c.kind.type, 2100, c.kind.itemId, nullptr);
        TestModule& module = UseTestModule();
        module.events.clear();
        if (!c.deferred) driver_->onMessageBox(u"", c.answer);
        const std::size_t boxes = driver_->messageBoxLog().size();

        const int refused = StoreControlValue(context(), &page_, &item, static_cast<int>(c.kind.after));

        EXPECT_EQ(refused, c.kept ? 0 : 1);
        EXPECT_EQ(Get(c.kind.itemId), c.kept ? c.kind.after : c.kind.before);
        EXPECT_EQ(driver_->messageBoxLog().size() - boxes, c.deferred ? 0u : 1u);
        EXPECT_EQ(TakeDeferredAlert(), c.deferred ? WPARAM{2100} : static_cast<WPARAM>(-1));
        // A refusal tells the modules (event 42).
        EXPECT_EQ(std::count(module.events.begin(), module.events.end(), 42u), c.kept ? 0 : 1);
        if (!c.deferred && driver_->messageBoxLog().size() > boxes) {
            const windows::MessageBoxRecord& box = driver_->messageBoxLog().back();
            EXPECT_EQ(box.owner, window_);
            const UINT buttons = std::string_view(c.buttons) == "MB_OK"      ? MB_OK
                                 : std::string_view(c.buttons) == "MB_YESNO" ? MB_YESNO
                                                                             : MB_OKCANCEL;
            EXPECT_EQ(box.style & (MB_TYPEMASK | MB_ICONMASK),
                      buttons | (std::string_view(c.icon) == "MB_ICONINFORMATION"   ? MB_ICONINFORMATION
                                 : std::string_view(c.icon) == "MB_ICONEXCLAMATION" ? MB_ICONEXCLAMATION
                                 : std::string_view(c.icon) == "MB_ICONSTOP"        ? MB_ICONSTOP
                                                                                    : MB_ICONQUESTION));
        }
    }
}

TEST_F(ValueChangeTest, AlertsOfThePrintMethodNotesNeverTakeTheChangeBack)
{
    struct Case {
        const char* message;
        std::uint32_t printMethod;
        bool kept;
    };
    const Case cases[] = {
        {"T_PrnMethodNote", 56, true},                              // string 10011 under method 56
        {"T_PrnMethodNote", option_ids::BF_rdmPrnMethod_1, false},  // the same alert under another method
        // String 12061 counts only under method 13360, which the one-byte
        // rdmPrnMethod of this item table cannot hold.
        {"T_PosterNote", 56, false},
        {"T_Warning", 56, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " method " + std::to_string(c.printMethod));
        UseAlerts("MB_OK", "MB_ICONEXCLAMATION", c.message);
        ResetValues();
        Set(rdmPrnMethod, c.printMethod);
        ASSERT_EQ(Get(rdmPrnMethod), c.printMethod);
        used_ = 0;
        PageItem& item = AddControl(kCombo.type, 2100, dmOrientation, nullptr);
        driver_->onMessageBox(u"", IDOK);
        EXPECT_EQ(StoreControlValue(context(), &page_, &item, option_ids::BF_dmOrientation_2), c.kept ? 0 : 1);
        EXPECT_EQ(Get(dmOrientation), c.kept ? option_ids::BF_dmOrientation_2 : option_ids::BF_dmOrientation_1);
    }
}

TEST_F(ValueChangeTest, AMessageWithoutAnEntryShowsNothingAndRefusesUnlessItOnlyInforms)
{
    names_.messages["T_Unlisted"] = 950;
    UseAlerts("MB_OKCANCEL", "MB_ICONEXCLAMATION", "T_Unlisted");
    ResetValues();
    PageItem& item = AddControl(kCombo.type, 2100, dmOrientation, nullptr);
    EXPECT_EQ(StoreControlValue(context(), &page_, &item, option_ids::BF_dmOrientation_2), 1);
    EXPECT_EQ(Get(dmOrientation), option_ids::BF_dmOrientation_1);
    EXPECT_TRUE(driver_->messageBoxLog().empty());

    UseAlerts("MB_OK", "MB_ICONINFORMATION", "T_Unlisted");
    EXPECT_EQ(StoreControlValue(context(), &page_, &item, option_ids::BF_dmOrientation_2), 0);
    EXPECT_EQ(Get(dmOrientation), option_ids::BF_dmOrientation_2);
}

TEST_F(ValueChangeTest, WithoutStoringOnlyTheConstraintsOfTheCurrentValueAreAsked)
{
    UseAlerts("MB_OK", "MB_ICONEXCLAMATION");
    ResetValues();
    Set(dmCopies, 150);
    PageItem& item = AddControl(kNumberEdit.type, 2100, dmCopies, nullptr);
    // The refusal has nothing to write back: the value stays as the edit stored it.
    EXPECT_EQ(ApplyControlValue(context(), &page_, &item, 7, FALSE), 1);
    EXPECT_EQ(Get(dmCopies), 150u);
    EXPECT_EQ(TakeDeferredAlert(), WPARAM{2100});
    // No page: nothing happens.
    EXPECT_EQ(ApplyControlValue(context(), nullptr, &item, 7, TRUE), 0);
    EXPECT_EQ(Get(dmCopies), 150u);
}

TEST_F(ValueChangeTest, TheCaptionIsTheCaptionStringOrThePrinterNameCutTo63Characters)
{
    // A printer name may run to 220 characters; the caption takes 63 of them.
    const std::u16string name = std::u16string(200, u'P') + u"END";
    lstrcpynW(context()->workArea->printerName, name.c_str(), 261);
    UseAlerts("MB_OK", "MB_ICONEXCLAMATION");
    ResetValues();
    Set(dmOrientation, option_ids::BF_dmOrientation_2);
    const BlockOffset alert = ui::FindFiringAlertEntry(
        model::ReadExclusiveRecord(context()->compiledModel,
                                   ReadContextUiEntry(context(), FindUiEntry(dmOrientation, context())).exclusive)
            .alerts,
        context());
    ASSERT_NE(alert, 0u);
    driver_->onMessageBox(u"", IDOK);
    EXPECT_EQ(ShowConflictMessage(context(), alert, window_), IDOK);
    ASSERT_EQ(driver_->messageBoxLog().size(), 1u);
    EXPECT_EQ(driver_->messageBoxLog().back().caption, std::u16string(63, u'P'));

    // A message that names a caption string takes it (none loads here: empty).
    UseAlerts("MB_OK", "MB_ICONEXCLAMATION", "T_Captioned");
    const BlockOffset captioned = ui::FindFiringAlertEntry(
        model::ReadExclusiveRecord(context()->compiledModel,
                                   ReadContextUiEntry(context(), FindUiEntry(dmOrientation, context())).exclusive)
            .alerts,
        context());
    driver_->onMessageBox(u"", IDOK);
    EXPECT_EQ(ShowConflictMessage(context(), captioned, window_), IDOK);
    EXPECT_EQ(driver_->messageBoxLog().back().caption.find(u'P'), std::u16string::npos);
    EXPECT_EQ(ShowConflictMessage(context(), 0, window_), 0);
}

// dmScale's transactions name the follow-up page; dmOrientation's move the
// preset number to row 2 and ask the built-in function for mode 2.
constexpr std::string_view kTransactModel =
    "*FileVersion: 7.60\n"
    "*OpenUI *KSD_dmOrientation: PickOne\n*KSD_dmOrientation BF_dmOrientation_1: \"\"\n"
    "*KSD_dmOrientation BF_dmOrientation_2: \"\"\n*DefaultKSD_dmOrientation: BF_dmOrientation_1\n"
    "*CloseUI: *KSD_dmOrientation\n"
    "*OpenUI *KSD_dmScale: Numeric\n*NumericValue: \"4 100 1 1000\"\n*CloseUI: *KSD_dmScale\n"
    "*Judge 1=Landscape: KSD_dmOrientation == BF_dmOrientation_2\n"
    "*Action 1: { {T_FollowUp 0} }\n"
    "*Action 2: { {T_PRESETNO 121} {T_BUILTIN 2} }\n"
    "*Transact 1: { {NULL Action1} }\n"
    "*Transact 2: { {Landscape Action2} }\n"
    "*Exclusive: { {KSD_dmScale NULL NULL NULL NULL Transact1 NULL NULL}\n"
    "  {KSD_dmOrientation NULL NULL NULL NULL Transact2 NULL NULL} }\n";

TEST_F(ValueChangeTest, TheFollowUpPageOpensUnderTheGuardAndAgainOnceTheGuardIsCleared)
{
    Compile(kTransactModel);
    const BlockOffset scale = FindUiEntry(dmScale, context());
    PageEngineState& engine = context()->workArea->pageEngine;

    EXPECT_EQ(ResolveOptionConflict(context(), &page_, scale, 0), 1);
    EXPECT_EQ(engine.conflictGuard, 1);
    EXPECT_EQ(engine.conflictGuardEntry, scale);
    // A change inside the follow-up dialog does not open it again.
    EXPECT_EQ(ResolveOptionConflict(context(), &page_, scale, 0), 0);
    // Another entry is not guarded; without a page no dialog opens.
    EXPECT_EQ(ResolveOptionConflict(context(), nullptr, FindUiEntry(dmOrientation, context()), 0), 0);
    // After OK the guard is cleared, and the same change opens the dialog again.
    ResetConflictGuard(context(), WM_COMMAND, IDOK, 0, FALSE);
    EXPECT_EQ(engine.conflictGuard, 0);
    EXPECT_EQ(ResolveOptionConflict(context(), &page_, scale, 0), 1);
    EXPECT_EQ(ResolveOptionConflict(context(), &page_, 0, 0), 0);
}

TEST_F(ValueChangeTest, ATransactionThatSelectsAPresetMakesThePresetListFollow)
{
    Compile(kTransactModel);
    Set(rdmPresetNo, 118);
    Set(dmOrientation, option_ids::BF_dmOrientation_1);
    PageItem& list = AddControl(50, 2001, 0, u"LISTBOX");
    for (int row = 0; row < 4; ++row)
        SendMessageW(static_cast<HWND>(list.window), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"preset"));
    PageItem& combo = AddControl(kCombo.type, 2100, dmOrientation, nullptr);

    EXPECT_EQ(StoreControlValue(context(), &page_, &combo, option_ids::BF_dmOrientation_2), 0);
    EXPECT_EQ(Get(rdmPresetNo), 121u);
    EXPECT_EQ(driver_->cursel(static_cast<HWND>(list.window)), 2);
    // The built-in function of the transaction asked for mode 2: a preset save runs.
    EXPECT_EQ(GetUiFlags(context()) & 0x10000000u, 0x10000000u);
}

TEST_F(ValueChangeTest, RefreshByModeResyncsPaperRaisesThePresetSaveOrAsksTheModules)
{
    TestModule& module = UseTestModule();
    RefreshByMode(context(), 2);
    EXPECT_EQ(GetUiFlags(context()) & 0x10000000u, 0x10000000u);
    RefreshByMode(context(), 205);
    RefreshByMode(context(), 0);
    EXPECT_EQ(module.commands, (std::vector<std::uint16_t>{205, 0}));
    // Mode 1 syncs the paper itself: no module is asked.
    RefreshByMode(context(), 1);
    EXPECT_EQ(module.commands.size(), 2u);
}

TEST_F(ValueChangeTest, ChangeMarksAreSeenAndCleared)
{
    ClearChangeMarks(context());
    EXPECT_FALSE(AnySettingChanged(context()));
    Set(dmCopies, 3);
    EXPECT_TRUE(AnySettingChanged(context()));
    ClearChangeMarks(context());
    EXPECT_FALSE(AnySettingChanged(context()));
    EXPECT_FALSE(AnySettingChanged(nullptr));
}

}  // namespace
}  // namespace vexl::test
