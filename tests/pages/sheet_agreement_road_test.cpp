// What one place of the sheets shows of a setting, every other place shows
// too, on a printer added with AddPrinterW on a machine of each language,
// the person played by the UI driver: the output tray names asked are the
// printer's output trays, a tray's paper set on the options page is that
// tray's on the first page and for DeviceCapabilitiesW, the spool format of
// the intermediate files dialog is the others page's EMF switch, and a
// binding chosen with the mouse leaves the next clicks to the controls they
// land on.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

struct LanguageCase {
    UiLanguage language;
    const char* name;
    std::u16string letter;
    std::u16string shortEdge;    // 1003's binding row
    std::u16string printerData;  // 4015's spool formats
    std::u16string metafile;
};

const LanguageCase kLanguages[] = {
    {UiLanguage::US, "us", u"Letter", u"Short edge", u"Printer data", u"Enhanced metafile"},
    {UiLanguage::GM, "gm", u"Letter", u"Kurze Kante", u"Druckerdaten", u"Erweiterte Metadatei"},
};

void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

// The controls of the pages.
constexpr WORD kFirstTrayNameEdit = 2193;  // 1015: 2193 + 2k for output tray k + 1
constexpr WORD kTrayPaper = 2168;          // 1011
constexpr WORD kShortEdgeFeed = 2175;
constexpr WORD kTrayLock = 2551;
constexpr WORD kTray1Label = 2410;  // 1010
constexpr WORD kNup = 2084;         // 1003
constexpr WORD kDuplex = 2086;
constexpr WORD kBinding = 2087;
constexpr WORD kStamp = 2088;
constexpr WORD kStampButtons[] = {2090, 2091, 2092, 2407};
constexpr WORD kEmfSpool = 2116;       // 1005
constexpr WORD kMidFilesButton = 3322;
constexpr WORD kSpoolFormat = 2855;  // 4015

class SheetAgreementRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    std::string Picture(const std::string& name) const { return name + "-" + GetParam().name; }

    // The label's pixels that are not its background: what it shows.
    std::vector<COLORREF> PixelsOf(HWND label) const
    {
        RECT client{};
        GetClientRect(label, &client);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) pixels.push_back(ui_.pixel(label, x, y));
        return pixels;
    }

    // A row of a list box chosen as a person does: a click on it.
    void ClickRow(HWND page, WORD id, const std::u16string& text)
    {
        HWND list = Control(page, id);
        const std::vector<std::u16string> rows = ui_.rowTexts(list);
        const auto row = std::find(rows.begin(), rows.end(), text);
        ASSERT_NE(row, rows.end());
        const auto index = static_cast<WPARAM>(row - rows.begin());
        SendMessageW(list, LB_SETTOPINDEX, index, 0);
        RECT area{};
        SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&area));
        ui_.click(list, area.left + 4, (area.top + area.bottom) / 2);
        Pump();
    }

    std::vector<std::u16string> MediaReady()
    {
        const int count = DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_MEDIAREADY, nullptr, nullptr);
        if (count <= 0) return {};
        std::vector<WCHAR> names(static_cast<std::size_t>(count) * 64, 0);
        DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_MEDIAREADY, names.data(), nullptr);
        std::vector<std::u16string> out;
        for (int i = 0; i < count; ++i) out.emplace_back(names.data() + i * 64);
        return out;
    }
};

// The package's model has three output trays: three names are asked, with
// their labels; the edits of trays it does not have are not shown.
TEST_P(SheetAgreementRoad, TheOutputTrayNamesAreAskedForTheTraysThePrinterHas)
{
    OnDeviceSheet([&](HWND frame) {
        HWND page = ShowSheetPage(frame, 1015);
        WritePng(frame, Picture("output-tray-names-1015"));
        for (int k = 0; k < 9; ++k) {
            SCOPED_TRACE(k + 1);
            const WORD edit = static_cast<WORD>(kFirstTrayNameEdit + 2 * k);
            const bool shown = k < 3;
            EXPECT_EQ(IsWindowVisible(Control(page, edit)) != 0, shown);
            EXPECT_EQ(IsWindowVisible(GetDlgItem(page, edit + 20000)) != 0, shown);
        }
    });
}

// Letter, fed short edge first and locked for Tray 1 on the options page is
// what the first page's Tray 1 shows at once and in the next sheet, and a
// paper DeviceCapabilitiesW says the trays hold.
TEST_P(SheetAgreementRoad, ATraysPaperSetOnTheOptionsPageIsThatTraysEverywhere)
{
    std::vector<COLORREF> before, set, next;
    OnDeviceSheet(
        [&](HWND frame) {
            before = PixelsOf(Control(ShowSheetPage(frame, 1010), kTray1Label));
            HWND options = ShowSheetPage(frame, 1011);
            Select(options, kTrayPaper, GetParam().letter);
            Click(options, kShortEdgeFeed);
            Click(options, kTrayLock);
            HWND init = ShowSheetPage(frame, 1010);
            set = PixelsOf(Control(init, kTray1Label));
            WritePng(frame, Picture("tray-paper-set-1010"));
        },
        true);
    OnDeviceSheet([&](HWND frame) {
        next = PixelsOf(Control(ShowSheetPage(frame, 1010), kTray1Label));
        WritePng(frame, Picture("tray-paper-next-sheet-1010"));
    });
    EXPECT_NE(set, before) << "Tray 1 still shows its old paper";
    EXPECT_EQ(next, set);
    const std::vector<std::u16string> ready = MediaReady();
    EXPECT_NE(std::find(ready.begin(), ready.end(), u"Letter"), ready.end());
}

// The intermediate files dialog opens on what the EMF switch says, and its
// OK sets the switch.
TEST_P(SheetAgreementRoad, TheSpoolFormatIsTheEmfSwitch)
{
    const LanguageCase& c = GetParam();
    std::u16string atOpen, afterTick;
    LRESULT afterOk = BST_CHECKED;
    OnDocumentSheet([&](HWND frame) {
        HWND others = ShowSheetPage(frame, 1005);
        ASSERT_EQ(SendMessageW(Control(others, kEmfSpool), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        OnDialogOf(others, kMidFilesButton, 4015, [&](HWND dialog) { atOpen = ui_.text(Control(dialog, kSpoolFormat)); });
        Click(others, kEmfSpool);
        OnDialogOf(others, kMidFilesButton, 4015, [&](HWND dialog) {
            afterTick = ui_.text(Control(dialog, kSpoolFormat));
            WritePng(dialog, Picture("spool-format-4015"));
            Select(dialog, kSpoolFormat, c.printerData);
            ui_.pressButton(dialog, IDOK);
        });
        afterOk = SendMessageW(Control(others, kEmfSpool), BM_GETCHECK, 0, 0);
    });
    EXPECT_EQ(atOpen, c.printerData);
    EXPECT_EQ(afterTick, c.metafile);
    EXPECT_EQ(afterOk, BST_UNCHECKED);
}

// A binding chosen with the mouse, then the stamp box ticked: the mouse is
// free, the stamp's buttons are offered, and the next click ticks
// "Several pages per sheet".
TEST_P(SheetAgreementRoad, ABindingChosenWithTheMouseLeavesTheNextClicksToTheirControls)
{
    OnDocumentSheet([&](HWND frame) {
        HWND layout = ShowSheetPage(frame, 1003);
        Click(layout, kDuplex);
        ClickRow(layout, kBinding, GetParam().shortEdge);
        Click(layout, kStamp);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(SendMessageW(Control(layout, kStamp), BM_GETCHECK, 0, 0), BST_CHECKED);
        for (const WORD id : kStampButtons) EXPECT_TRUE(IsWindowEnabled(Control(layout, id))) << id;
        Click(layout, kNup);
        EXPECT_EQ(SendMessageW(Control(layout, kNup), BM_GETCHECK, 0, 0), BST_CHECKED);
        WritePng(frame, Picture("binding-then-stamp-1003"));
    });
}

// The display unit changed in the custom size dialogs: every custom size
// of the paper list shows its size in the new unit, not only the one the
// dialogs stored.
TEST_P(SheetAgreementRoad, EveryCustomSizeOfThePaperListShowsTheChosenUnit)
{
    constexpr WORD kPaper = 2017, kCustomSize = 3301, kStoredSizes = 3302, kUnit = 3303;
    constexpr WORD kMillimetres = 2364, kInches = 2367;
    std::vector<std::u16string> before, after;
    std::u16string unit;
    OnDocumentSheet([&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        before = ui_.rowTexts(Control(basic, kPaper));
        OnDialogOf(basic, kCustomSize, 1041, [&](HWND input) {
            OnDialogOf(input, kStoredSizes, 1017, [&](HWND sizes) {
                OnDialogOf(sizes, kUnit, 1013, [&](HWND units) {
                    const bool metric = SendMessageW(Control(units, kMillimetres), BM_GETCHECK, 0, 0) == BST_CHECKED;
                    unit = metric ? (GetParam().language == UiLanguage::GM ? u"Zoll)" : u"inch)") : u"mm)";
                    Click(units, metric ? kInches : kMillimetres);
                    ui_.pressButton(units, IDOK);
                });
                ui_.pressButton(sizes, IDOK);
            });
            ui_.pressButton(input, IDOK);
        });
        after = ui_.rowTexts(Control(basic, kPaper));
        WritePng(frame, Picture("custom-sizes-in-new-unit-1002"));
    });
    int sized = 0;
    for (const std::u16string& row : after) {
        if (row.find(u" x ") == std::u16string::npos) continue;
        ++sized;
        EXPECT_TRUE(row.size() >= unit.size() && row.compare(row.size() - unit.size(), unit.size(), unit) == 0)
            << std::string(row.begin(), row.end());
    }
    EXPECT_GT(sized, 0);
    EXPECT_EQ(after.size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(Languages, SheetAgreementRoad, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
