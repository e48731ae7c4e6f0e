// What a person chooses on the document sheet stays chosen: the preset
// manager closed without a choice, a preset picked and the page turned, an
// alert answered, a number typed outside its range, a choice on the preset
// page, text typed in a character set the setting cannot hold; and the
// printer sheet closed with OK when it is read-only.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    // The sheet on the printer's own settings; the DEVMODE OK hands back.
    std::vector<std::uint8_t> ChooseAndOk(std::function<void(HWND frame)> script,
                                          std::function<void(std::vector<std::uint8_t>&)> prepare = nullptr)
    {
        std::vector<std::uint8_t> in = PrinterDevmode();
        if (prepare) prepare(in);
        std::vector<std::uint8_t> out(in.size(), 0);
        sheetOpened_ = false;
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            script(frame);
            if (IsWindow(frame)) PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_TRUE(sheetOpened_);
        EXPECT_EQ(answer, IDOK);
        return out;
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
    std::u16string orientation;
    const std::vector<std::uint8_t> out = ChooseAndOk([&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        SelectRow(basic, 2009, 1);  // landscape: the settings are no preset's now
        orientation = Shown(basic, 2009);
        EXPECT_EQ(ui_.cursel(Control(basic, 2036)), -1);
        ui_.onDialog(1007, [this](HWND manager) { ui_.pressButton(manager, IDCLOSE); });
        Click(basic, 2037);
        EXPECT_EQ(Shown(basic, 2009), orientation);
        EXPECT_EQ(ui_.cursel(Control(basic, 2036)), -1);
    }, [](std::vector<std::uint8_t>& in) { in[kPresetNoByte] = kNoPreset; });
    EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(out))->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out[kPresetNoByte], kNoPreset);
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

}  // namespace
}  // namespace vexl::test
