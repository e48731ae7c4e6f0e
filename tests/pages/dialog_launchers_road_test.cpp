// A person reaches every dialog of the printer from the two property sheets:
// the document sheet opened by an application (DocumentPropertiesW with a
// prompt) and the device sheet (PrinterPropertiesW), on a printer added with
// AddPrinterW. Each dialog opens from the button (or the choice) that
// launches it, through the dialogs it lies behind; the person looks at it
// and leaves it again.
#include "support/page_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vexl::test {
namespace {

// The covers sub-sheet opens with its own caption (string 5001).
constexpr char16_t kSubSheetCaption[] = u"Covers and Marks";

class DialogLaunchersRoad : public SheetTest {
protected:
    // Clicks the launcher on the page and expects the dialog to open; the
    // script runs inside it (a further launcher), then the dialog is left
    // with its closing button.
    void Opens(HWND page, WORD launcher, WORD dialogId, std::function<void(HWND)> inside = {}, int close = IDCANCEL)
    {
        bool opened = false;
        ui_.onDialog(dialogId, [&, dialogId](HWND dialog) {
            opened = true;
            seen_.push_back(dialogId);
            WritePng(dialog, "dialog-" + std::to_string(dialogId));
            if (inside) inside(dialog);
            ui_.pressButton(dialog, close);
        });
        Click(page, launcher);
        EXPECT_TRUE(opened) << "control " << launcher << " opened no dialog " << dialogId;
    }

    std::vector<WORD> seen_;
};

TEST_F(DialogLaunchersRoad, TheDocumentSheetOpensEachDialogFromItsLauncher)
{
    ui_.answerMessageBoxesByDefault(true);
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    bool coversOpened = false;
    RunDocumentSheet(out, in, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        // The custom size, behind it the stored sizes, behind them the unit.
        Opens(basic, 3301, 1041, [&](HWND input) {
            Opens(input, 3302, 1017, [&](HWND sizes) { Opens(sizes, 3303, 1013); });
        });
        // The printer information: the version, behind it its details.
        Opens(basic, 2112, 1025, [&](HWND version) { Opens(version, 3312, 4027); });
        // The preset manager: the settings files, and Save (for a chosen
        // preset) into one.
        Opens(basic, 2037, 1007, [&](HWND manager) {
            Opens(manager, 3314, 4002);
            SelectRow(manager, 2139, 0);
            Opens(manager, 2705, 4009);
        }, 8);
        // Choosing a print type other than normal printing opens its dialog,
        // where the locked job's password is given.
        bool printTypeOpened = false;
        ui_.onDialog(1019, [&](HWND printType) {
            printTypeOpened = true;
            seen_.push_back(1019);
            EXPECT_NE(Control(printType, 2245), nullptr);
            ui_.pressButton(printType, IDCANCEL);
        });
        Select(basic, 2041, u"Locked print");
        EXPECT_TRUE(printTypeOpened);

        // The copy guard's dialog opens while copy protection is on.
        HWND layout = ShowSheetPage(frame, 1003);
        ASSERT_NE(layout, nullptr);
        Click(layout, 2927);
        Opens(layout, 3306, 4017);
        HWND finish = ShowSheetPage(frame, 1004);
        Opens(finish, 3305, 1024);
        Opens(finish, 3308, 1044);
        // The covers and marks open as a sheet of their own.
        ui_.onDialogCaption(kSubSheetCaption, [&](HWND sheet) {
            coversOpened = SheetPageId(CurrentSheetPage(sheet)) == 1042;
            WritePng(sheet, "dialog-1042");
            PressSheetButton(sheet, PSBTN_CANCEL);
        });
        Click(finish, 3309);
        Opens(ShowSheetPage(frame, 1005), 3304, 1020, {}, IDOK);
        Opens(ShowSheetPage(frame, 1006), 3307, 4004);
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(sheetOpened_);
    EXPECT_TRUE(coversOpened);
    EXPECT_EQ(seen_, (std::vector<WORD>{1041, 1017, 1013, 1025, 4027, 1007, 4002, 4009, 1019, 4017, 1024, 1044, 1020,
                                        4004}));
}

TEST_F(DialogLaunchersRoad, TheDeviceSheetOpensTheLockTheVersionAndAuthentication)
{
    ui_.answerMessageBoxesByDefault(true);
    EXPECT_TRUE(RunDeviceSheet([&](HWND frame) {
        HWND init = ShowSheetPage(frame, 1010);
        ASSERT_NE(init, nullptr);
        Opens(init, 3310, 4031, [&](HWND lock) { Opens(lock, 3157, 4032); });
        Opens(init, 2112, 1025);
        // The user's name and password are asked for while the user is authenticated.
        HWND advanced = ShowSheetPage(frame, 4019);
        Click(advanced, 2989);
        Opens(advanced, 3313, 4022);
        // The user code: its change dialog, behind it the code's entry.
        Opens(ShowSheetPage(frame, 1008), 3346, 1026, [&](HWND change) { Opens(change, 2502, 1027); });
        PressSheetButton(frame, PSBTN_CANCEL);
    }));
    EXPECT_EQ(seen_, (std::vector<WORD>{4031, 4032, 1025, 4022, 1026, 1027}));
}

// OK ends a dialog at once, clicked or by Enter: the person's next step comes
// once the dialog has closed, never in the middle of its OK (where a look at
// the queue for a waiting alert once gave the person a turn, and the OK took
// effect only after it). The lock dialog's OK asks to keep the locks first.
TEST_F(DialogLaunchersRoad, OkEndsTheDialogBeforeThePersonsNextStep)
{
    ui_.answerMessageBoxesByDefault(true);
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "a click on OK");
        std::vector<std::pair<int, bool>> goneAtNextStep;
        // Enter where the focus is in a control that is no button.
        const auto endByOk = [&](HWND dialog, int id, WORD focus) {
            ui_.onIdle([&, id] { goneAtNextStep.push_back({id, ui_.dialog(id) == nullptr}); });
            if (byEnter) {
                ui_.setFocus(Control(dialog, focus));
                ui_.key(VK_RETURN, true);
                ui_.key(VK_RETURN, false);
            } else {
                ui_.click(Control(dialog, IDOK));
            }
        };
        // The person's next step, taken where the driver next waits on the person.
        const auto nextStep = [] {
            MSG msg{};
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        };
        EXPECT_TRUE(RunDeviceSheet([&](HWND frame) {
            ui_.onDialog(4031, [&](HWND lock) {
                ui_.onDialog(4032, [&](HWND status) { endByOk(status, 4032, 3164); });
                Click(lock, 3157);
                nextStep();
                endByOk(lock, 4031, 3141);
            });
            Click(ShowSheetPage(frame, 1010), 3310);
            nextStep();
            PressSheetButton(frame, PSBTN_CANCEL);
        }));
        std::vector<std::uint8_t> in = DefaultJobDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        RunDocumentSheet(out, in, [&](HWND frame) {
            HWND layout = ShowSheetPage(frame, 1003);
            if (ui_.checked(Control(layout, 2088)) == 0) Click(layout, 2088);
            ui_.onDialog(1022, [&](HWND stamp) {
                ui_.type(Control(stamp, 2310), u"Mine");
                ui_.type(Control(stamp, 2312), u"CONFIDENTIAL");
                endByOk(stamp, 1022, 2312);
            });
            Click(layout, 2091);
            nextStep();
            PressSheetButton(frame, PSBTN_CANCEL);
        });
        EXPECT_EQ(goneAtNextStep, (std::vector<std::pair<int, bool>>{{4032, true}, {4031, true}, {1022, true}}));
    }
}

// The buttons the document sheet's pages carry for their other dialogs, and
// the dialogs behind those, each opened as a person opens it. The folding
// dialog waits for a folding unit (cover_and_folding_road_test.cpp).
TEST_F(DialogLaunchersRoad, EveryOtherDialogOpensFromItsButton)
{
    struct Launcher {
        WORD page;
        WORD control;
        WORD dialog;
        WORD innerControl = 0;  // a launcher inside the dialog, and what it opens
        WORD innerDialog = 0;
        WORD tickedFirst = 0;  // a check box that shows the launcher, ticked first
    };
    const Launcher launchers[] = {
        {1002, 3327, 1018},        {1002, 3328, 4013},        {1003, 3339, 4026},
        {1004, 3336, 1014},        {1004, 3338, 4028},
        {1005, 3316, 1012},        {1005, 3317, 1016},        {1005, 3318, 1034},
        {1005, 3319, 1035},        {1005, 3320, 1040},        {1005, 3321, 4033},
        {1005, 3322, 4015},        {1005, 3324, 4025},        {1005, 3325, 4018},
        {1005, 3326, 1029},        {1006, 3329, 1036},        {1006, 3330, 1038},
        {1006, 3331, 4010, 3334, 4011}, {1006, 3331, 4010, 3335, 4012},
        {1006, 3332, 4024},        {1006, 2136, 1021, 3333, 1033, 2133},
        {1004, 3344, 1039},
    };
    ui_.answerMessageBoxesByDefault(true);
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunDocumentSheet(out, in, [&](HWND frame) {
        for (const Launcher& l : launchers) {
            SCOPED_TRACE(testing::Message() << "page " << l.page << " control " << l.control);
            HWND page = ShowSheetPage(frame, l.page);
            ASSERT_NE(page, nullptr);
            if (l.tickedFirst != 0 && !ui_.checked(Control(page, l.tickedFirst))) Click(page, l.tickedFirst);
            if (l.innerDialog == 0) {
                Opens(page, l.control, l.dialog);
            } else {
                Opens(page, l.control, l.dialog, [&](HWND dialog) { Opens(dialog, l.innerControl, l.innerDialog); });
            }
        }
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(sheetOpened_);
}

}  // namespace
}  // namespace vexl::test
