// A value change through the page engine itself, on the package printer
// whose model is a small description of the test's own: a number edit's
// alert waits until the page handles it and then gives the edit the focus
// back, a check box's alert is answered at once and the answer decides
// whether the box stays checked.
#include "common/model/reader.h"
#include "support/page_fixture.h"
#include "ui/pages/value_change.h"
#include "value_page_fixture.h"

#include <gtest/gtest.h>

namespace vexl::test {
namespace {

constexpr std::string_view kRoadModel =
    "*FileVersion: 7.60\n"
    "*OpenUI *KSD_dmCopies: Numeric\n*NumericValue: \"3 1 1 999\"\n*CloseUI: *KSD_dmCopies\n"
    "*OpenUI *KSD_rdmFuncSelectDuplex: Boolean\n*KSD_rdmFuncSelectDuplex True: \"\"\n"
    "*KSD_rdmFuncSelectDuplex False: \"\"\n*DefaultKSD_rdmFuncSelectDuplex: False\n"
    "*CloseUI: *KSD_rdmFuncSelectDuplex\n"
    "*Judge 1=ManyCopies: KSD_dmCopies > 99\n"
    "*Judge 2=DuplexOn: KSD_rdmFuncSelectDuplex == 1\n"
    "*Alert 1: { {ManyCopies T_Warning MB_ICONEXCLAMATION MB_OKCANCEL AlertAtOnce NULL} }\n"
    "*Alert 2: { {DuplexOn T_Warning MB_ICONEXCLAMATION MB_OK AlertAtOnce NULL} }\n"
    "*Exclusive: { {KSD_dmCopies NULL NULL NULL Alert1 NULL NULL NULL}\n"
    "  {KSD_rdmFuncSelectDuplex NULL NULL NULL Alert2 NULL NULL NULL} }\n";

constexpr WORD kCopiesEdit = 2102;
constexpr WORD kDuplexCheck = 2101;

class ValueRoadTest : public PageTest {
protected:
    // Types into the edit and moves on to the check box, as a person tabs on.
    void TypeAndMoveOn(HWND page, std::u16string_view text)
    {
        HWND edit = Control(page, kCopiesEdit);
        ui_.setFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        ui_.type(edit, text);
        Pump();
        ui_.setFocus(Control(page, kDuplexCheck));
    }

    void SetUp() override
    {
        PageTest::SetUp();
        std::unique_ptr<model::CompileState> state = model::ParseDescriptionText(kRoadModel, names_);
        ASSERT_TRUE(state);
        model_ = model::LayoutCompiledModel(*state);
        ASSERT_TRUE(model_);
        packageModel_ = context_->compiledModel;
        packageMessages_ = context_->messageTable;
        context_->compiledModel = model_;
        context_->messageTable = &messages_;
        InstallPages({{1002,
                       kSheetDocument,
                       {{kCopiesEdit, 63, "KSD_dmCopies", 10, 10, 60, 14},
                        {kDuplexCheck, 22, "KSD_rdmFuncSelectDuplex", 10, 40, 120, 14, u"Duplex"}}}});
    }
    void TearDown() override
    {
        if (model_ != nullptr) {
            context_->compiledModel = packageModel_;
            context_->messageTable = packageMessages_;
            model::FreeCompiledModel(model_);
        }
        PageTest::TearDown();
    }

    model::test::FixtureNames names_ = ValueTestNames();
    MessageTable messages_{static_cast<std::int16_t>(std::size(kValueTestMessages)), kValueTestMessages};
    CompiledModel* model_ = nullptr;
    CompiledModel* packageModel_ = nullptr;
    const void* packageMessages_ = nullptr;
};

TEST_F(ValueRoadTest, ANumberEditsAlertWaitsForThePageAndGivesTheEditTheFocusBack)
{
    HWND page = OpenPage(1002);
    ui_.onMessageBox(u"", IDCANCEL);
    TypeAndMoveOn(page, u"120");
    Pump();
    // The box came after the edit's own handling; its answer no longer takes the value back.
    ASSERT_EQ(ui_.messageBoxLog().size(), 1u);
    EXPECT_EQ(ui_.messageBoxLog()[0].owner, page);
    EXPECT_EQ(ui_.messageBoxLog()[0].style & (MB_TYPEMASK | MB_ICONMASK), MB_OKCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(ItemOption("dmCopies"), 120u);
    EXPECT_EQ(GetFocus(), Control(page, kCopiesEdit));
    // A value without an alert shows nothing.
    TypeAndMoveOn(page, u"12");
    Pump();
    EXPECT_EQ(ui_.messageBoxLog().size(), 1u);
    EXPECT_EQ(ItemOption("dmCopies"), 12u);
    WritePng(page, "value-change-copies");
    ClosePage(page);
}

// A real box takes the focus while it is up and hands it back: the edit
// commits again when it loses the focus to its own deferred box, and that
// commit must not queue the box once more.
TEST_F(ValueRoadTest, ADeferredAlertShowsOnceThoughItsBoxTakesTheFocusFromTheEdit)
{
    HWND page = OpenPage(1002);
    ui_.messageBoxesTakeFocus(true);
    HWND edit = Control(page, kCopiesEdit);

    // Typed and left: one box, and the edit has the focus back.
    ui_.onMessageBox(u"", IDOK);
    TypeAndMoveOn(page, u"120");
    Pump();
    EXPECT_EQ(ui_.messageBoxLog().size(), 1u);
    EXPECT_EQ(GetFocus(), edit);

    // The box comes while the edit has the focus (a change made for it
    // elsewhere): still one box, the value kept.
    ui_.onMessageBox(u"", IDCANCEL);
    ASSERT_EQ(GetFocus(), edit);
    EXPECT_EQ(ui::ApplyControlValue(context_, Page(1002), Item(1002, kCopiesEdit), 0, FALSE), 0);
    Pump();
    EXPECT_EQ(ui_.messageBoxLog().size(), 2u);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(ItemOption("dmCopies"), 120u);
    MSG waiting{};
    EXPECT_FALSE(PeekMessageW(&waiting, page, 0x8001, 0x8001, PM_NOREMOVE));
    ClosePage(page);
}

}  // namespace
}  // namespace vexl::test
