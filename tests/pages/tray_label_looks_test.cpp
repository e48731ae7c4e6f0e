// The tray labels as a person sees them: on the initial settings page when
// it opens and after the whole page is painted anew, in the modal cover
// dialogs, and on the covers sub-sheet, whose frame paints after the page
// has already painted its labels.
#include "added_printer_sheet.h"
#include "support/page_fixture.h"
#include "ui/pages/page_fixups.h"

#include <gtest/gtest.h>

namespace vexl::test {
namespace {

// The label's pixels that are not its background.
int InkOf(const windows::UiDriver& ui, HWND label)
{
    RECT client{};
    GetClientRect(label, &client);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    int ink = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) ink += ui.pixel(label, x, y) != face ? 1 : 0;
    return ink;
}

class TrayLabelLooksTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ui::FixUpLoadedItems(context_);
    }
    int Ink(HWND label) const { return InkOf(ui_, label); }
};

TEST_F(TrayLabelLooksTest, LabelsArePaintedAtOpenAndAfterARepaint)
{
    HWND page = OpenSheetPage(1010);
    ASSERT_NE(page, nullptr);
    WritePng(page, "tray-labels-1010");

    // The printer has Tray 1 and the bypass tray: their labels show, those
    // of the trays whose units are not installed do not.
    const WORD labels[] = {2410, 2411};
    for (const WORD id : labels) {
        SCOPED_TRACE(id);
        ASSERT_NE(Control(page, id), nullptr);
        EXPECT_GT(Ink(Control(page, id)), 20) << "blank when the page opens";
    }
    for (const WORD id : {2412, 2413, 2538, 2539, 2540, 2566, 2770})
        EXPECT_FALSE(IsWindowVisible(Control(page, id))) << id;
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Pump();
    WritePng(page, "tray-labels-1010-repainted");
    for (const WORD id : labels) {
        SCOPED_TRACE(id);
        EXPECT_GT(Ink(Control(page, id)), 20) << "blank after a repaint of the page";
    }
    ClosePage(page);
}

// The cover dialogs open modally over nothing: their tray labels show their
// trays once the dialog is up, whatever the dialog paints after them.
TEST_F(TrayLabelLooksTest, LabelsOfTheModalCoverDialogsArePaintedWhenTheyOpen)
{
    struct Case {
        WORD dialog;
        std::vector<WORD> labels;
    };
    const Case cases[] = {
        {1030, {2458, 2459}},
        {1031, {2462, 2463}},
        {4014, {2847, 2848}},
        {1043, {2754, 2760}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        bool ran = false;
        RunModalPage(c.dialog, [&](HWND dialog) {
            if (ran || dialog == nullptr) return;
            ran = true;
            WritePng(dialog, "tray-labels-" + std::to_string(c.dialog));
            for (const WORD id : c.labels) {
                SCOPED_TRACE(id);
                ASSERT_NE(Control(dialog, id), nullptr);
                if (!IsWindowVisible(Control(dialog, id))) continue;  // a tray not installed
                EXPECT_GT(Ink(Control(dialog, id)), 20) << "blank when the dialog opens";
            }
            ui_.pressButton(dialog, IDCANCEL);
        });
        EXPECT_TRUE(ran);
    }
}

// On a printer added through the spooler, the covers sub-sheet of the
// finishing page and the cover dialogs its buttons open show their tray
// labels once they are up and have painted.
class TrayLabelRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    }
};

TEST_F(TrayLabelRoad, TheCoversSubSheetAndItsDialogsShowTheirTrayLabels)
{
    struct Launcher {
        WORD button;
        WORD dialog;
        WORD label;  // its Tray 1
    };
    const Launcher launchers[] = {{3340, 1030, 2458}, {3341, 1031, 2462}, {3342, 1043, 2754}, {3343, 4014, 2847}};
    bool coversSeen = false;
    ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND finish = ShowSheetPage(frame, 1004);
        ASSERT_NE(finish, nullptr);
        ui_.onDialogCaption(u"Covers and Marks", [&](HWND sheet) {
            coversSeen = true;
            HWND covers = CurrentSheetPage(sheet);
            Pump();
            WritePng(sheet, "tray-labels-1042");
            EXPECT_GT(InkOf(ui_, Control(covers, 2717)), 20) << "blank on the covers page";
            for (const Launcher& l : launchers) {
                SCOPED_TRACE(l.dialog);
                bool seen = false;
                ui_.onDialog(l.dialog, [&](HWND dialog) {
                    seen = true;
                    Pump();
                    WritePng(dialog, "tray-labels-road-" + std::to_string(l.dialog));
                    EXPECT_GT(InkOf(ui_, Control(dialog, l.label)), 20) << "blank in the dialog";
                    ui_.pressButton(dialog, IDCANCEL);
                });
                Click(covers, l.button);
                EXPECT_TRUE(seen);
                Pump();
                EXPECT_GT(InkOf(ui_, Control(covers, 2717)), 20) << "blank on the covers page after the dialog";
            }
            PressSheetButton(sheet, PSBTN_CANCEL);
        });
        Click(finish, 3309);
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(coversSeen);
}

}  // namespace
}  // namespace vexl::test
