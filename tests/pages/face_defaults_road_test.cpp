// What a fresh printer's sheets show a person, in both languages: no
// placeholder where the package names a thing, no switch on that starts off,
// no control left standing alone for a choice that is hidden. A printer is
// added with AddPrinterW; the document sheet opens through DocumentPropertiesW
// with a prompt and the device sheet through PrinterPropertiesW, as an
// application opens them; the person opens the dialogs by their buttons.
#include "added_printer_sheet.h"

#include "common/core/item_ids.h"
#include "platform/commctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

struct LanguageCase {
    UiLanguage language;
    const char* name;
    const char16_t* overlayOff;   // the overlay combo's row of "off"
    const char16_t* group;        // the sort type a new printer without the collate memory starts with
};

const LanguageCase kLanguages[] = {
    {UiLanguage::US, "us", u"Off", u"Group"},
    {UiLanguage::GM, "gm", u"Aus", u"Gruppieren"},
};

class FaceDefaultsRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Face printer"), nullptr);
    }

    std::string Picture(const std::string& what) const { return std::string("placeholders-") + GetParam().name + "-" + what; }

    static std::u16string ChosenRow(HWND combo)
    {
        const std::vector<std::u16string> rows = ComboRows(combo);
        const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        return row >= 0 && static_cast<std::size_t>(row) < rows.size() ? rows[static_cast<std::size_t>(row)] : u"";
    }

    // The page ids of a sheet's tabs, each tab shown in turn as a click on it shows it.
    std::vector<WORD> TabPages(HWND sheet)
    {
        const HWND tabs = GetDlgItem(sheet, IDD_PROPSHEET_TAB);
        const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
        std::vector<WORD> pages;
        for (int i = 0; i < count; ++i) {
            RECT tab{};
            SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
            ui_.click(tabs, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
            Pump();
            pages.push_back(SheetPageId(CurrentSheetPage(sheet)));
        }
        return pages;
    }

    static std::string Narrow(const std::u16string& text)
    {
        std::string out;
        for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
};

// The action items of security, proof, stored, stored-and-print and merge
// hold the weights of their bits (their bits set); the actions a person
// chooses (remote, overlay, pause) start off, and the dialogs that show them
// say so; the settings INI keeps the action word as it is.
TEST_P(FaceDefaultsRoad, TheActionsOfANewPrinterHoldTheirWeightsAndThePersonsActionsAreOff)
{
    const std::vector<std::uint8_t> devmode = PrinterDevmode();
    for (std::uint16_t item : {rdmActionSecurity, rdmActionProof, rdmActionStored, rdmActionStoredPrn, rdmActionMarge})
        EXPECT_EQ(ValueIn(devmode, item), 1u) << "item " << item;
    for (std::uint16_t item : {rdmActionRemote, rdmActionOverlay, rdmActionPause})
        EXPECT_EQ(ValueIn(devmode, item), 0u) << "item " << item;
    OnDocumentSheet([&](HWND frame) {
        HWND others = ShowSheetPage(frame, 1005);
        OnDialogOf(others, 3317, 1016, [&](HWND dialog) {
            EXPECT_FALSE(ui_.checked(Control(dialog, 3352)));
            EXPECT_EQ(ChosenRow(Control(dialog, 3353)), GetParam().overlayOff);
            WritePng(dialog, Picture("1016"));
        });
        OnDialogOf(others, 3318, 1034, [&](HWND dialog) {
            EXPECT_FALSE(ui_.checked(Control(dialog, 3360)));
            WritePng(dialog, Picture("1034"));
        });
    });
    const std::string ini = HostText(u"C:\\_vexl\\TZ16E170.ini");
    EXPECT_NE(ini.find("rdmAction=31"), std::string::npos);
}

// The sort dialog offers the sort types the finishing page offers, the one
// chosen marked: a new printer has no collate memory, so Group alone.
TEST_P(FaceDefaultsRoad, TheSortDialogShowsTheSortTypeChosen)
{
    OnDocumentSheet([&](HWND frame) {
        HWND finishing = ShowSheetPage(frame, 1004);
        EXPECT_EQ(ChosenRow(Control(finishing, 2117)), GetParam().group);
        EXPECT_EQ(ComboRows(Control(finishing, 2117)), std::vector<std::u16string>{GetParam().group});
        bool opened = false;
        ui_.onDialog(1014, [&](HWND dialog) {
            opened = true;
            EXPECT_TRUE(ui_.visible(Control(dialog, 2120)));
            EXPECT_TRUE(ui_.checked(Control(dialog, 2120)));
            EXPECT_FALSE(ui_.visible(Control(dialog, 2119)) && IsWindowEnabled(Control(dialog, 2119)));
            WritePng(dialog, Picture("1014"));
            ui_.pressButton(dialog, IDOK);
        });
        Click(finishing, 3336);
        EXPECT_TRUE(opened);
        EXPECT_EQ(ChosenRow(Control(finishing, 2117)), GetParam().group);
    });
}

// Controls that belong to a hidden or disabled choice look it: the user
// quality's Edit button goes with its list, the disabled copy-guard colour
// shows the face colour in its field, the covers sub-sheet has one master
// printing tab.
TEST_P(FaceDefaultsRoad, ControlsOfAChoiceThatIsOffLookOff)
{
    OnDocumentSheet([&](HWND frame) {
        HWND quality = ShowSheetPage(frame, 1006);
        EXPECT_FALSE(ui_.checked(Control(quality, 2133)));
        EXPECT_FALSE(ui_.visible(Control(quality, 2134)));
        EXPECT_FALSE(ui_.visible(Control(quality, 2136)));
        WritePng(frame, Picture("1006"));
        Click(quality, 2133);
        EXPECT_TRUE(ui_.visible(Control(quality, 2134)));
        EXPECT_TRUE(ui_.visible(Control(quality, 2136)));
        Click(quality, 2133);
        EXPECT_FALSE(ui_.visible(Control(quality, 2136)));

        HWND layout = ShowSheetPage(frame, 1003);
        const HWND colour = Control(layout, 2929);
        ASSERT_NE(colour, nullptr);
        EXPECT_FALSE(IsWindowEnabled(colour));
        RECT field{};
        GetClientRect(colour, &field);
        // Right of its text, left of its drop button.
        const int x = field.right - GetSystemMetrics(SM_CXVSCROLL) - 4;
        EXPECT_EQ(ui_.pixel(colour, x, 3), GetSysColor(COLOR_BTNFACE));
        WritePng(frame, Picture("1003"));

        HWND finishing = ShowSheetPage(frame, 1004);
        std::vector<WORD> tabs;
        ui_.onIdle([&] {
            const HWND sheet = ui_.topWindows().front();
            tabs = TabPages(sheet);
            WritePng(sheet, Picture("covers"));
            PressSheetButton(sheet, PSBTN_CANCEL);
        });
        Click(finishing, 3309);
        EXPECT_EQ(tabs, (std::vector<WORD>{1042, 4016}));

        OnDialogOf(quality = ShowSheetPage(frame, 1006), 3307, 4004, [&](HWND dialog) {
            const HWND devices = Control(dialog, 2384);
            const std::vector<std::u16string> rows = ui_.rowTexts(devices);
            ASSERT_GE(ui_.cursel(devices), 0);
            EXPECT_EQ(rows[static_cast<std::size_t>(ui_.cursel(devices))], u"Helvetica");
            EXPECT_EQ(ui_.text(Control(dialog, 2291)), u"Arial");
            WritePng(dialog, Picture("4004"));
        });
    });
}

// The device sheet of a new printer opens without a notice (its presets are
// the package's, nothing was refreshed) and its font page marks the device
// font of the chosen face.
TEST_P(FaceDefaultsRoad, TheDeviceSheetOfANewPrinterOpensWithoutANotice)
{
    ui_.answerMessageBoxesByDefault(true);
    bool opened = false;
    ui_.onDialogCaption(SheetCaption(addedName_), [&](HWND frame) {
        opened = true;
        HWND fonts = ShowSheetPage(frame, 1009);
        const HWND devices = Control(fonts, 2384);
        const std::vector<std::u16string> rows = ui_.rowTexts(devices);
        ASSERT_GE(ui_.cursel(devices), 0);
        EXPECT_EQ(rows[static_cast<std::size_t>(ui_.cursel(devices))], u"Helvetica");
        WritePng(frame, Picture("1009"));
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    PrinterPropertiesW(nullptr, added_);
    EXPECT_TRUE(opened);
    for (const windows::MessageBoxRecord& box : ui_.messageBoxLog()) ADD_FAILURE() << Narrow(box.text);
}

// A printer whose preset list lost the package's presets gets them back the
// first time its device sheet opens, and is told so once.
TEST_P(FaceDefaultsRoad, ARefreshThatChangedThePresetListIsToldOnce)
{
    const WCHAR* ini = u"C:\\_vexl\\TZ16E170.ini";
    ASSERT_GT(GetPrivateProfileIntW(addedName_.c_str(), u"Count", 0, ini), 0u);
    WritePrivateProfileStringW(addedName_.c_str(), u"Count", u"0", ini);
    ui_.answerMessageBoxesByDefault(true);
    for (int open = 0; open < 2; ++open) {
        ui_.onDialogCaption(SheetCaption(addedName_),
                            [&](HWND frame) { PressSheetButton(frame, PSBTN_CANCEL); });
        PrinterPropertiesW(nullptr, added_);
    }
    ASSERT_EQ(ui_.messageBoxLog().size(), 1u);
    EXPECT_EQ(ui_.messageBoxLog().front().style & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_GT(GetPrivateProfileIntW(addedName_.c_str(), u"Count", 0, ini), 0u);
}

INSTANTIATE_TEST_SUITE_P(Languages, FaceDefaultsRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
