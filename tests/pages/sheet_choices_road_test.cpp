// What a person chooses on the document sheet stays chosen: the preset
// manager closed without a choice, a preset picked and the page turned, an
// alert answered, a number typed outside its range, a choice on the preset
// page, text typed in a character set the setting cannot hold; and the
// printer sheet closed with OK when it is read-only.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr std::size_t kPresetNoByte = 370;  // rdmPresetNo: the stored preset's row, 255 for none
constexpr std::uint8_t kNoPreset = 0xFF;

class SheetChoicesRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        if (foldingModel_) UseFoldingAsTheFinishing();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    bool foldingModel_ = false;

    // The sheet on the printer's own settings; the DEVMODE OK hands back.
    std::vector<std::uint8_t> ChooseAndOk(std::function<void(HWND frame)> script,
                                          std::function<void(std::vector<std::uint8_t>&)> prepare = nullptr)
    {
        std::vector<std::uint8_t> in = PrinterDevmode();
        if (prepare) prepare(in);
        return ChooseAndOkOn(std::move(in), script);
    }

    std::u16string Shown(HWND page, WORD controlId)
    {
        HWND control = Control(page, controlId);
        const int row = ui_.cursel(control);
        const std::vector<std::u16string> rows = ui_.rowTexts(control);
        return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : u"<none>";
    }
};

TEST_F(SheetChoicesRoad, ClosingThePresetManagerKeepsUnsavedSettings)
{
    struct Case {
        const char* label;
        std::uint8_t presetNo;  // as the application's DEVMODE has it
    };
    for (const Case c : {Case{"no preset", kNoPreset}, Case{"the first preset", 0}}) {
        SCOPED_TRACE(c.label);
        std::u16string orientation;
        int presetRow = -2;
        const std::vector<std::uint8_t> out = ChooseAndOk(
            [&](HWND frame) {
                HWND basic = ShowSheetPage(frame, 1002);
                ASSERT_NE(basic, nullptr);
                SelectRow(basic, 2009, 1);  // landscape: a change no preset holds
                orientation = Shown(basic, 2009);
                presetRow = ui_.cursel(Control(basic, 2036));
                ui_.onDialog(1007, [this](HWND manager) { ui_.pressButton(manager, IDCLOSE); });
                Click(basic, 2037);
                EXPECT_EQ(Shown(basic, 2009), orientation);
                EXPECT_EQ(ui_.cursel(Control(basic, 2036)), presetRow);
            },
            [&](std::vector<std::uint8_t>& in) { in[kPresetNoByte] = c.presetNo; });
        // The person's change left the preset the application named.
        EXPECT_EQ(presetRow, -1);
        EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(out))->dmOrientation, DMORIENT_LANDSCAPE);
        EXPECT_EQ(out[kPresetNoByte], kNoPreset);
    }
}

TEST_F(SheetChoicesRoad, APresetPickedStaysTheCurrentOneWhenThePageIsTurned)
{
    int draftRow = -1;
    const std::vector<std::uint8_t> out = ChooseAndOk([&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        const std::vector<std::u16string> rows = ui_.rowTexts(Control(basic, 2036));
        const auto draft = std::find(rows.begin(), rows.end(), u"Draft");
        ASSERT_NE(draft, rows.end());
        draftRow = static_cast<int>(draft - rows.begin());
        SelectRow(basic, 2036, draftRow);
        ShowSheetPage(frame, 1003);
        basic = ShowSheetPage(frame, 1002);
        EXPECT_EQ(Shown(basic, 2036), u"Draft");
    });
    EXPECT_EQ(out[kPresetNoByte], draftRow);
}

// A printer whose model folds, where folding on small paper raises an alert.
class FoldingSheetChoicesRoad : public SheetChoicesRoad {
protected:
    FoldingSheetChoicesRoad() { foldingModel_ = true; }
};

// "Use A4 instead?" answered with OK gives A4: the answer's whole list runs,
// though it first names the finishing page, where the folding stays on.
TEST_F(FoldingSheetChoicesRoad, AnAlertAnsweredWithOkGivesWhatItAsked)
{
    bool foldKept = false;
    std::u16string paperShown;
    // The alert, answered by default, is still a window a person sees on top
    // of the sheet: its caption bar active, its warning sign, its text whole,
    // its buttons in a row below.
    int boxesSeen = 0;
    ui_.onMessageBoxUp([&](HWND box) {
        ++boxesSeen;
        HWND label = nullptr;
        std::vector<std::u16string> buttons;
        for (HWND item : ui_.children(box)) {
            WCHAR name[16] = {};
            GetClassNameW(item, name, 16);
            if (std::u16string(name) == u"Button") buttons.push_back(ui_.text(item));
            if (ui_.text(item).find(u"Use A4 instead?") != std::u16string::npos) label = item;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(buttons, (std::vector<std::u16string>{u"OK", u"Cancel"}));
        const HWND frame = GetWindow(box, GW_OWNER);
        ASSERT_NE(frame, nullptr);
        const windows::WindowPicture picture = ui_.picture(frame);
        const RECT boxRect = ui_.rect(box);
        const RECT frameRect = ui_.rect(frame);
        const POINT at{picture.client.x + boxRect.left - frameRect.left, picture.client.y + boxRect.top - frameRect.top};
        EXPECT_EQ(picture.at(at.x, at.y - 10), GetSysColor(COLOR_ACTIVECAPTION));
        int sign = 0;
        for (int y = at.y + 11; y < at.y + 43; ++y) {
            for (int x = at.x + 11; x < at.x + 43; ++x) sign += picture.at(x, y) == RGB(255, 204, 0) ? 1 : 0;
        }
        EXPECT_GT(sign, 100);
        // The text was painted: dark pixels across the label's first line.
        const RECT labelRect = ui_.rect(label);
        int ink = 0;
        for (int x = labelRect.left; x < labelRect.right; ++x) {
            const COLORREF c = picture.at(picture.client.x + x - frameRect.left,
                                          picture.client.y + labelRect.top + 6 - frameRect.top);
            ink += GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96 ? 1 : 0;
        }
        EXPECT_GT(ink, 20);
        std::filesystem::create_directories(VEXL_PAGE_PICTURES_DIR);
        EXPECT_TRUE(ui_.writePng(box, std::filesystem::path(VEXL_PAGE_PICTURES_DIR) / "message-box-use-a4.png"));
        EXPECT_TRUE(ui_.writePng(frame, std::filesystem::path(VEXL_PAGE_PICTURES_DIR) / "message-box-use-a4-over-sheet.png"));
    });
    const std::vector<std::uint8_t> out = ChooseAndOk([&](HWND frame) {
        HWND finish = ShowSheetPage(frame, 1004);
        ASSERT_NE(finish, nullptr);
        Click(finish, 2894);  // fold
        ASSERT_EQ(ui_.checked(Control(finish, 2894)), 1);
        HWND basic = ShowSheetPage(frame, 1002);
        Select(basic, 2017, u"A5");
        paperShown = Shown(basic, 2017);
        finish = ShowSheetPage(frame, 1004);
        foldKept = ui_.checked(Control(finish, 2894)) == 1;
    });
    const auto& boxes = ui_.messageBoxLog();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find(u"Use A4 instead?"), std::u16string::npos);
    EXPECT_EQ(boxesSeen, 1);
    EXPECT_EQ(paperShown, u"A4");
    EXPECT_TRUE(foldKept);
    EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(out))->dmPaperSize, 9);  // A4
}

// A number typed outside its setting's range is brought into it when the
// person leaves the edit: on the sheet the copies, on the colour balance
// dialog the brightness.
TEST_F(SheetChoicesRoad, NumbersOutsideTheirRangeComeIntoItAtTheCommit)
{
    std::u16string shown;
    const std::vector<std::uint8_t> out = ChooseAndOk([&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        Type(basic, 2048, u"0");
        shown = ui_.text(Control(basic, 2048));
    });
    EXPECT_EQ(shown, u"1");
    EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(out))->dmCopies, 1);

    struct Case {
        const char16_t* typed;
        const char16_t* shown;
        std::uint32_t stored;
    };
    const Case cases[] = {{u"99", u"50", 50}, {u"7", u"7", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        std::u16string balanceShown;
        RunModalPage(1038, [&](HWND page) {
            Type(page, 2263, c.typed);
            balanceShown = ui_.text(Control(page, 2263));
            ui_.pressButton(page, IDOK);
        });
        EXPECT_EQ(balanceShown, c.shown);
        EXPECT_EQ(static_cast<std::int16_t>(ItemValue("rdmBrightness")), static_cast<std::int16_t>(c.stored));
    }
}

// The preset page's own lists change the settings as the basic page's do:
// each choice stays on the page, the basic page shows it, OK hands it back.
TEST_F(SheetChoicesRoad, ChoicesOnThePresetPageStay)
{
    struct Choice {
        WORD presetControl;
        WORD basicControl;
        const char16_t* row;
    };
    const Choice choices[] = {{2017, 2017, u"A5"}, {2009, 2009, u"Landscape"}, {2032, 2041, nullptr},
                              {2023, 2053, nullptr}, {2070, 2070, nullptr}};
    std::vector<std::u16string> chosen(std::size(choices)), kept(std::size(choices)), onBasic(std::size(choices));
    const std::vector<std::uint8_t> out = ChooseAndOk([&](HWND frame) {
        HWND presets = ShowSheetPage(frame, 1001);
        ASSERT_NE(presets, nullptr);
        for (std::size_t i = 0; i < std::size(choices); ++i) {
            const Choice& c = choices[i];
            if (c.row != nullptr) {
                Select(presets, c.presetControl, c.row);
            } else {
                // A row other than the one shown.
                const int rows = static_cast<int>(ui_.rowTexts(Control(presets, c.presetControl)).size());
                ASSERT_GT(rows, 1);
                SelectRow(presets, c.presetControl, (ui_.cursel(Control(presets, c.presetControl)) + 1) % rows);
            }
            chosen[i] = Shown(presets, c.presetControl);
        }
        WritePng(frame, "preset-page-choices");
        for (std::size_t i = 0; i < std::size(choices); ++i) kept[i] = Shown(presets, choices[i].presetControl);
        HWND basic = ShowSheetPage(frame, 1002);
        for (std::size_t i = 0; i < std::size(choices); ++i) onBasic[i] = Shown(basic, choices[i].basicControl);
    });
    EXPECT_EQ(kept, chosen);
    EXPECT_EQ(onBasic, chosen);
    const DEVMODEW* devmode = AsDevmode(const_cast<std::vector<std::uint8_t>&>(out));
    EXPECT_EQ(devmode->dmPaperSize, 11);
    EXPECT_EQ(devmode->dmOrientation, DMORIENT_LANDSCAPE);
}

// Text typed where its setting's character set cannot hold it stays as typed
// with the caret where the person types, and is refused with a message when
// the person leaves the edit; a setting of wide text holds it as typed.
TEST_F(SheetChoicesRoad, TextASettingCannotHoldIsRefusedWithAMessageAndNeverRewrittenWhileTyped)
{
    const std::u16string name = u"会議 Ωmega";
    const std::u16string stamp = u"極秘";
    std::u16string nameAfter, stampBefore, stampAfter, stampKept;
    std::size_t stampBoxes = 0;
    ChooseAndOk([&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        HWND edit = Control(basic, 2388);
        const std::u16string before = ui_.text(edit);
        ui_.setFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        for (std::size_t typed = 1; typed <= name.size(); ++typed) {
            ui_.type(edit, name.substr(typed - 1, 1));
            Pump();
            EXPECT_EQ(ui_.text(edit), name.substr(0, typed));
            DWORD caret = 0;
            SendMessageW(edit, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
            EXPECT_EQ(caret, typed);
        }
        const std::size_t boxes = ui_.messageBoxLog().size();
        ui_.setFocus(basic);
        Pump();
        ASSERT_EQ(ui_.messageBoxLog().size(), boxes + 1);
        EXPECT_NE(ui_.messageBoxLog().back().text.find(u"cannot keep"), std::u16string::npos);
        WritePng(frame, "refused-preset-name");
        nameAfter = ui_.text(edit);
        EXPECT_EQ(nameAfter, before);

        HWND layout = ShowSheetPage(frame, 1003);
        Click(layout, 2088);  // the stamp's controls wait for its switch
        EXPECT_TRUE(ui_.enabled(Control(layout, 2091))) << "a new stamp can be made once the switch is on";
        // The first stamp's text is printed as typed: a text the job cannot
        // carry is refused when the person leaves it, and the stored text
        // shows again.
        ui_.onDialog(1022, [&](HWND dialog) {
            stampBefore = ui_.text(Control(dialog, 2312));
            const std::size_t before = ui_.messageBoxLog().size();
            Type(dialog, 2312, stamp);
            stampBoxes = ui_.messageBoxLog().size() - before;
            if (stampBoxes != 0) {
                EXPECT_NE(ui_.messageBoxLog().back().text.find(u"cannot keep"), std::u16string::npos);
            }
            stampAfter = ui_.text(Control(dialog, 2312));
            ui_.pressButton(dialog, IDOK);
        });
        Click(layout, 2090);
        ui_.onDialog(1022, [&](HWND dialog) {
            stampKept = ui_.text(Control(dialog, 2312));
            ui_.pressButton(dialog, IDCANCEL);
        });
        Click(layout, 2090);
    });
    EXPECT_EQ(nameAfter.find(u'?'), std::u16string::npos);
    EXPECT_EQ(stampBoxes, 1u);
    EXPECT_EQ(stampAfter, stampBefore);
    EXPECT_EQ(stampKept, stampBefore);
}

// The result the printer sheet's library last heard at DESTROY, from its log.
std::string LastDestroyResult()
{
    const std::string log = HostText(u"C:\\standin\\compstui.log");
    const std::size_t line = log.rfind("reason destroy");
    if (line == std::string::npos) return "<none>";
    const std::size_t result = log.find("result ", line);
    const std::size_t end = log.find_first_of("\r\n", result);
    return result == std::string::npos ? "<none>" : log.substr(result + 7, end - result - 7);
}

// A printer sheet opened read-only and closed with OK stores nothing and
// reports OK; Cancel reports Cancel.
TEST_F(SheetChoicesRoad, AReadOnlyPrinterSheetClosedWithOkReportsOk)
{
    machine::PrinterSetup setup = DriverPrinterSetup();
    setup.administrationAllowed = false;
    machine::AddPrinter(setup);
    ClosePrinter(printer_);
    printer_ = OpenDriverPrinter();
    ASSERT_NE(printer_, nullptr);
    for (const int button : {PSBTN_OK, PSBTN_CANCEL}) {
        SCOPED_TRACE(button == PSBTN_OK ? "OK" : "Cancel");
        sheetOpened_ = false;
        unsigned writes = 0;
        EXPECT_TRUE(RunDeviceSheet([&](HWND frame) {
            machine::ResetSpoolerCallCounts();
            PressSheetButton(frame, button);
            writes = machine::SpoolerCallCount("SetPrinterDataW") + machine::SpoolerCallCount("SetPrinterDataExW");
        }));
        EXPECT_TRUE(sheetOpened_);
        EXPECT_EQ(LastDestroyResult(), button == PSBTN_OK ? "1" : "0");
        EXPECT_EQ(writes, 0u);
    }
}

}  // namespace
}  // namespace vexl::test
