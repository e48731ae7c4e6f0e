// A printer added with AddPrinterW on a machine of each language the package
// offers is an install of that language: the presets, the quality list, the
// stamps and the stored custom sizes of the package are there, named in the
// machine's language, on the pages a person opens; and saving the first
// preset of one's own goes through without a false message.
#include "added_printer_sheet.h"

#include "ui/pages/page_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

struct LanguageCase {
    UiLanguage language;
    const char* name;
    std::vector<std::u16string> presets;
    std::vector<std::u16string> stamps;
    std::u16string secondSize;    // the model's default name of row 2
    std::u16string firstSizeRow;  // row 1: the package's own custom size, in the machine's unit and number format
};

const LanguageCase kLanguages[] = {
    {UiLanguage::US, "us", {u"Draft", u"Two-sided"}, {u"Confidential", u"Draft", u"Copy", u"Urgent", u"Sample"},
     u"Custom size 2", u"Photo(3.94 x 5.91inch)"},
    {UiLanguage::GM, "gm", {u"Entwurf", u"Beidseitig"}, {u"Vertraulich", u"Entwurf", u"Kopie", u"Dringend", u"Muster"},
     u"Benutzerformat 2", u"Foto(100,0 x 150,0mm)"},
};

class InstallLanguageRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    }

    std::string Picture(const char* what) const { return std::string("install_") + GetParam().name + "_" + what; }
};

std::u16string GetWindowTextOf(HWND window)
{
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

TEST_P(InstallLanguageRoad, ThePackagesPresetsStampsAndCustomSizesAreThereInTheMachinesLanguage)
{
    const LanguageCase& expected = GetParam();
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        ShowSheetPage(frame, 1001);
        WritePng(frame, Picture("1001"));
        HWND basic = ShowSheetPage(frame, 1002);
        EXPECT_EQ(ui_.rowTexts(Control(basic, 2036)), expected.presets);
        EXPECT_EQ(GetWindowTextOf(Control(basic, 2388)), expected.presets[0]);
        HWND layout = ShowSheetPage(frame, 1003);
        EXPECT_EQ(ui_.rowTexts(Control(layout, 2078)), expected.presets);
        EXPECT_EQ(ui_.rowTexts(Control(layout, 2089)), expected.stamps);
        WritePng(frame, Picture("1003"));

        basic = ShowSheetPage(frame, 1002);
        ui_.onDialog(1007, [&](HWND manager) {
            EXPECT_EQ(ui_.rowTexts(Control(manager, 2139)).size(), expected.presets.size());
            EXPECT_EQ(GetWindowTextOf(Control(manager, 2145)), expected.presets[0]);
            WritePng(manager, Picture("1007"));
            ui_.pressButton(manager, 8);
        });
        Click(basic, 2037);
        // The stored custom sizes, behind the custom size's input.
        ui_.onDialog(1041, [&](HWND input) {
            ui_.onDialog(1017, [&](HWND sizes) {
                const std::vector<std::u16string> rows = ui_.rowTexts(Control(sizes, 2364));
                ASSERT_EQ(rows.size(), 10u);
                EXPECT_EQ(rows[0], expected.firstSizeRow) << Narrow(rows[0]);
                EXPECT_EQ(rows[1].rfind(expected.secondSize + u"(", 0), 0u) << Narrow(rows[1]);
                for (const std::u16string& row : rows) EXPECT_EQ(row.find(u"(0"), std::u16string::npos) << Narrow(row);
                WritePng(sizes, Picture("1017"));
                ui_.pressButton(sizes, IDCANCEL);
            });
            Click(input, 3302);
            ui_.pressButton(input, IDCANCEL);
        });
        Click(basic, 3301);
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(sheetOpened_);
}

// The first preset of a person's own: after the package's presets, and on a
// printer whose list holds none (its first row then is the person's). Either
// way the preset is written and picked again without a message.
TEST_P(InstallLanguageRoad, APersonsFirstPresetIsSavedWithoutAMessage)
{
    const std::u16string ini = u"C:\\_vexl\\TZ16E170.ini";
    const auto key = [&](const std::u16string& name) { return IniText(ini.c_str(), u"Office", name.c_str()); };
    struct Case {
        bool emptyList;
        std::u16string name;
        int row;
    };
    for (const Case& c : {Case{false, u"Vier Kopien", 2}, Case{true, u"Erste", 0}, Case{false, u"Zweite", 1}}) {
        SCOPED_TRACE(Narrow(c.name));
        // A list that holds none: the person's preset becomes its first row;
        // a second one of the person's own follows it.
        if (c.emptyList) WritePrivateProfileStringW(u"Office", u"Count", u"0", ini.c_str());
        const std::size_t boxesBefore = ui_.messageBoxLog().size();
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        RunAddedSheet(out, in, [&](HWND frame) {
            Type(ShowSheetPage(frame, 1002), 2048, u"4");
            HWND presets = ShowSheetPage(frame, 1001);
            bool saved = false;
            ui_.onDialogCaption(u"Office", [&](HWND subSheet) {
                ui_.onDialog(1032, [&](HWND save) {
                    saved = true;
                    SetDlgItemTextW(save, 2452, c.name.c_str());
                    ui_.pressButton(save, IDOK);
                });
                ui_.click(GetDlgItem(subSheet, ui::kCmdSaveNewPreset));
                Pump();
                if (IsWindow(subSheet)) PressSheetButton(subSheet, PSBTN_OK);
            });
            Click(presets, 2003);
            EXPECT_TRUE(saved);
            // Picked again after another preset: its settings come back.
            presets = ShowSheetPage(frame, 1001);
            SelectRow(presets, 2001, c.row == 0 ? 1 : 0);
            SelectRow(presets, 2001, c.row);
            EXPECT_EQ(GetWindowTextOf(Control(presets, 2408)), c.name);
            EXPECT_EQ(GetWindowTextOf(Control(ShowSheetPage(frame, 1002), 2048)), u"4");
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_EQ(key(u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + c.row)) + u"Name"), c.name);
        const std::u16string file = key(u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + c.row)));
        EXPECT_EQ(IniText(file.c_str(), u"Office", u"dmCopies"), u"4");
        const auto& boxes = ui_.messageBoxLog();
        for (std::size_t i = boxesBefore; i < boxes.size(); ++i) ADD_FAILURE() << "message: " << Narrow(boxes[i].text);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, InstallLanguageRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
