// The copy guard a person switches on on the layout page, and its settings
// there and in the copy guard dialog: the switch offers them, the dialog's
// previews show them, the job carries them; each is handed back by the
// sheet's OK and shown again by a sheet opened on what it handed back.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kCopyProtectCheckBox = 2927;
constexpr WORD kCopyGuardText = 2928;
constexpr WORD kCopyGuardButton = 3306;
constexpr WORD kCopyGuardDialog = 4017;
constexpr WORD kCopyGuardPatternCheckBox = 2930;
constexpr WORD kColourPreview = 2931;
constexpr WORD kTextPreview = 2943;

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
                                Click(page, kCopyProtectCheckBox);
                                AtControl(page, [&](HWND holder, HWND control) {
                                    ui_.setFocus(control);
                                    if (c.setting == Setting::Type) {
                                        SendMessageW(control, EM_SETSEL, 0, -1);
                                        ui_.type(control, c.typed);
                                    } else {
                                        ui_.selectRow(control, c.row);
                                    }
                                    ui_.setFocus(Control(holder, c.dialogId == 0 ? kCopyProtectCheckBox : IDOK));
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

class CopyProtectionSwitchRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    // The colours a preview shows.
    std::set<COLORREF> ColoursOf(HWND preview)
    {
        InvalidateRect(preview, nullptr, TRUE);
        Pump();
        RECT client{};
        GetClientRect(preview, &client);
        std::set<COLORREF> colours;
        for (int y = 0; y < client.bottom; y += 2)
            for (int x = 0; x < client.right; x += 2) colours.insert(ui_.pixel(preview, x, y));
        return colours;
    }
};

// The layout page's copy protection switch offers the copy guard's text and
// dialog, which are greyed while it is off; in the dialog the copy guard
// pattern's switch fills the text preview; the job of the DEVMODE handed
// back switches both on and carries the text typed.
TEST_P(CopyProtectionSwitchRoad, TheSwitchOffersTheCopyGuardThePreviewsShowItAndTheJobCarriesIt)
{
    const std::string picture = GetParam() == UiLanguage::GM ? "copy-protection-gm" : "copy-protection-us";
    const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND page = ShowSheetPage(frame, kLayoutPage);
        ASSERT_NE(page, nullptr);
        HWND copyProtect = Control(page, kCopyProtectCheckBox);
        ASSERT_NE(copyProtect, nullptr);
        EXPECT_TRUE(ui_.visible(copyProtect) && ui_.enabled(copyProtect));
        EXPECT_EQ(ui_.text(copyProtect), GetParam() == UiLanguage::GM ? u"Kopierschutz" : u"Copy protection");
        EXPECT_FALSE(ui_.enabled(Control(page, kCopyGuardText)));
        EXPECT_FALSE(ui_.enabled(Control(page, kCopyGuardButton)));
        Click(page, kCopyProtectCheckBox);
        ASSERT_TRUE(ui_.enabled(Control(page, kCopyGuardText)));
        ASSERT_TRUE(ui_.enabled(Control(page, kCopyGuardButton)));
        HWND text = Control(page, kCopyGuardText);
        ui_.setFocus(text);
        ui_.type(text, u"COPY");
        ui_.setFocus(copyProtect);
        bool opened = false;
        ui_.onDialog(kCopyGuardDialog, [&](HWND dialog) {
            opened = true;
            HWND colour = Control(dialog, kColourPreview);
            HWND textPreview = Control(dialog, kTextPreview);
            ASSERT_NE(colour, nullptr);
            ASSERT_NE(textPreview, nullptr);
            // The colour preview is filled with the copy guard's colour in
            // its density: the default black at 3 of 5, a mid grey.
            EXPECT_EQ(ColoursOf(colour).count(RGB(102, 102, 102)), 1u);
            const std::set<COLORREF> withoutPattern = ColoursOf(textPreview);
            Click(dialog, kCopyGuardPatternCheckBox);
            const std::set<COLORREF> withPattern = ColoursOf(textPreview);
            EXPECT_EQ(withoutPattern.count(RGB(102, 102, 102)), 0u);
            EXPECT_EQ(withPattern.count(RGB(102, 102, 102)), 1u) << "the pattern is not in the text preview";
            WritePng(dialog, picture + "-4017");
            ui_.pressButton(dialog, IDOK);
        });
        Click(page, kCopyGuardButton);
        EXPECT_TRUE(opened);
        WritePng(page, picture + "-1003");
    });
    const std::string listing = PrintDemoListing(addedName_, out, machine::HostPath(u"C:\\standin\\spool\\job-1.bin"));
    for (const char* line : {"@PJL SET COPYPROTECT=ON\\r\\n", "@PJL SET COPYGUARD=ON\\r\\n",
                             "@PJL SET COPYGUARDTEXT = \\\"COPY\\\" \\r\\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << " is not in the job:\n" << listing;
    // An unchanged sheet's job has neither switch.
    const std::string unchanged =
        PrintDemoListing(addedName_, PrinterDevmode(), machine::HostPath(u"C:\\standin\\spool\\job-1.bin"));
    EXPECT_EQ(unchanged.find("COPYPROTECT"), std::string::npos);
    EXPECT_EQ(unchanged.find("COPYGUARD="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Languages, CopyProtectionSwitchRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return std::string(info.param == UiLanguage::GM ? "German" : "US");
                         });

}  // namespace
}  // namespace vexl::test
