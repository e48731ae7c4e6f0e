// The copy guard's settings a person sets on the layout page and in the copy
// guard dialog: each is handed back by the sheet's OK and shown again by a
// sheet opened on what it handed back.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kStampCheckBox = 2088;
constexpr WORD kCopyGuardButton = 3306;
constexpr WORD kCopyGuardDialog = 4017;

enum class Setting { Type, Choose };

// A control of the layout page (dialog 0) or of the copy guard dialog, and
// what the person does there: a number typed, or a row of a list chosen.
struct CopyGuardCase {
    const char* name;
    WORD dialogId;
    WORD controlId;
    Setting setting;
    const char16_t* typed;
    int row;
};

const CopyGuardCase kCopyGuardCases[] = {
    {"PageDensity", 0, 2974, Setting::Type, u"1", 0},
    {"PageColour", 0, 2929, Setting::Choose, nullptr, 2},
    {"DialogDensity", kCopyGuardDialog, 2965, Setting::Type, u"2", 0},
    {"DialogColour", kCopyGuardDialog, 2958, Setting::Choose, nullptr, 3},
    {"DialogPosition", kCopyGuardDialog, 2937, Setting::Choose, nullptr, 2},
    {"DialogFontStyle", kCopyGuardDialog, 2950, Setting::Choose, nullptr, 1},
};

struct CopyGuardParam {
    CopyGuardCase road;
    UiLanguage language;
};

std::vector<CopyGuardParam> CopyGuardParams()
{
    std::vector<CopyGuardParam> params;
    for (const UiLanguage language : {UiLanguage::US, UiLanguage::GM})
        for (const CopyGuardCase& road : kCopyGuardCases) params.push_back({road, language});
    return params;
}

class CopyGuardRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<CopyGuardParam> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    // Runs the script on the case's control: on the layout page, or in the
    // copy guard dialog, closed by its OK.
    void AtControl(HWND page, const std::function<void(HWND holder, HWND control)>& script)
    {
        const CopyGuardCase& c = GetParam().road;
        if (c.dialogId == 0) {
            script(page, Control(page, c.controlId));
            return;
        }
        bool opened = false;
        ui_.onDialog(c.dialogId, [&](HWND dialog) {
            opened = true;
            script(dialog, Control(dialog, c.controlId));
            ui_.pressButton(dialog, IDOK);
        });
        Click(page, kCopyGuardButton);
        EXPECT_TRUE(opened) << "dialog " << c.dialogId;
    }
};

// Set, left for another control, the sheet's OK: a sheet opened on the
// DEVMODE handed back shows the same.
TEST_P(CopyGuardRoad, ACopyGuardSettingIsHandedBackAndShownAgain)
{
    const CopyGuardCase& c = GetParam().road;
    std::u16string set, again;
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    ASSERT_EQ(RunAddedSheet(out, in,
                            [&](HWND frame) {
                                HWND page = ShowSheetPage(frame, kLayoutPage);
                                ASSERT_NE(page, nullptr);
                                Click(page, kStampCheckBox);
                                AtControl(page, [&](HWND holder, HWND control) {
                                    ui_.setFocus(control);
                                    if (c.setting == Setting::Type) {
                                        SendMessageW(control, EM_SETSEL, 0, -1);
                                        ui_.type(control, c.typed);
                                    } else {
                                        ui_.selectRow(control, c.row);
                                    }
                                    ui_.setFocus(Control(holder, c.dialogId == 0 ? kStampCheckBox : IDOK));
                                    set = ui_.text(control);
                                });
                                PressSheetButton(frame, PSBTN_OK);
                            }),
              IDOK);
    std::vector<std::uint8_t> out2(out.size(), 0);
    RunAddedSheet(out2, out, [&](HWND frame) {
        HWND page = ShowSheetPage(frame, kLayoutPage);
        ASSERT_NE(page, nullptr);
        AtControl(page, [&](HWND, HWND control) { again = ui_.text(control); });
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_FALSE(set.empty());
    EXPECT_EQ(again, set) << "the setting made was not handed back";
}

INSTANTIATE_TEST_SUITE_P(Roads, CopyGuardRoad, ::testing::ValuesIn(CopyGuardParams()),
                         [](const ::testing::TestParamInfo<CopyGuardParam>& info) {
                             return std::string(info.param.road.name) +
                                    (info.param.language == UiLanguage::GM ? "German" : "US");
                         });

}  // namespace
}  // namespace vexl::test
