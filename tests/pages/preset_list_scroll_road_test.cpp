// The picture lists of the presets, the preset page's and the manager's,
// with more presets than they show at once: on a printer added with
// AddPrinterW on a US and a German machine, the person keeps five presets,
// chooses the fifth on the basic page and finds it whole in both lists, and
// scrolls them with their scroll bar and the arrow keys.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vexl::test {
namespace {

constexpr const WCHAR* kPrinter = u"Shelf";
constexpr const WCHAR* kSettingsIni = u"C:\\_vexl\\TZ16E170.ini";
constexpr const char16_t* kExtraNames[] = {u"Third", u"Fourth", u"Fifth"};

class PresetListScrollRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(kPrinter), nullptr);
    }

    // The package's two presets and as many more, each a copy of the second's file.
    void KeepPresets(int count)
    {
        const std::u16string second = IniText(kSettingsIni, kPrinter, u"PresetList1");
        for (int row = 2; row < count; ++row) {
            const std::u16string n(1, static_cast<char16_t>(u'0' + row));
            const std::u16string file = u"C:\\_vexl\\kept" + n + u".rst";
            std::filesystem::copy_file(machine::HostPath(second), machine::HostPath(file),
                                       std::filesystem::copy_options::overwrite_existing);
            WritePrivateProfileStringW(kPrinter, (u"PresetList" + n).c_str(), file.c_str(), kSettingsIni);
            WritePrivateProfileStringW(kPrinter, (u"PresetList" + n + u"Name").c_str(), kExtraNames[row - 2],
                                       kSettingsIni);
        }
        const std::u16string total(1, static_cast<char16_t>(u'0' + count));
        WritePrivateProfileStringW(kPrinter, u"Count", total.c_str(), kSettingsIni);
    }

    // The row is drawn whole: its picture cell stands in the list, clear of
    // the scroll bar, and shows the chosen row's colour to its edges.
    void ExpectRowSeenWhole(HWND list, int row)
    {
        InvalidateRect(list, nullptr, TRUE);
        Pump();
        RECT cell{}, client{};
        ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell)),
                  LB_ERR);
        GetClientRect(list, &client);
        EXPECT_GE(cell.left, 0) << "row " << row;
        EXPECT_LE(cell.right, client.right) << "row " << row << " is cut at the right";
        const COLORREF chosen = GetSysColor(COLOR_HIGHLIGHT);
        constexpr int kInset = 4;
        for (const POINT at : {POINT{cell.left + kInset, cell.top + kInset}, POINT{cell.right - kInset, cell.top + kInset},
                               POINT{cell.left + kInset, cell.bottom - kInset},
                               POINT{cell.right - kInset, cell.bottom - kInset}})
            EXPECT_EQ(ui_.pixel(list, at.x, at.y), chosen) << "row " << row << " at " << at.x << "," << at.y;
    }

    // A click on the scroll bar's arrow, where a bar at the list's bottom has it.
    void ClickBarArrow(HWND list, bool right)
    {
        RECT client{};
        GetClientRect(list, &client);
        const int x = right ? client.right - 9 : 9;
        ui_.click(list, x, client.bottom - 9);
        Pump();
    }

    static int TopRow(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0)); }

    std::string Picture(const std::string& what) const
    {
        return std::string("preset-list-scroll-") + (GetParam() == UiLanguage::GM ? "gm-" : "us-") + what;
    }
};

TEST_P(PresetListScrollRoad, AChosenPresetIsSeenWholeAndTheListsScroll)
{
    KeepPresets(5);
    OnDocumentSheet([&](HWND frame) {
        Select(ShowSheetPage(frame, 1002), 2036, u"Fifth");
        HWND presets = ShowSheetPage(frame, 1001);
        HWND list = Control(presets, 2001);
        ASSERT_EQ(ui_.cursel(list), 4);
        ExpectRowSeenWhole(list, 4);
        WritePng(frame, Picture("1001-fifth"));
        // The bar's left arrow brings the first rows back a column at a time.
        const int top = TopRow(list);
        ASSERT_GT(top, 0);
        ClickBarArrow(list, false);
        EXPECT_EQ(TopRow(list), top - 1);
        // The arrow keys go to the row beside and bring it into view.
        ui_.setFocus(list);
        for (int i = 0; i < 4; ++i) {
            ui_.key(VK_LEFT, true);
            ui_.key(VK_LEFT, false);
        }
        EXPECT_EQ(ui_.cursel(list), 0);
        ExpectRowSeenWhole(list, 0);
        ui_.onDialog(1007, [&](HWND manager) {
            HWND rows = Control(manager, 2139);
            SelectRow(manager, 2139, 4);
            ExpectRowSeenWhole(rows, 4);
            WritePng(manager, Picture("1007-fifth"));
            ClickBarArrow(rows, false);
            ClickBarArrow(rows, false);
            EXPECT_EQ(TopRow(rows), 0);
            ClickBarArrow(rows, true);
            EXPECT_EQ(TopRow(rows), 1);
            ui_.pressButton(manager, IDCLOSE);
        });
        Click(presets, 2002);
    });
}

// Three presets fit the list: no bar, every row whole, nothing to scroll.
TEST_P(PresetListScrollRoad, PresetsThatFitShowNoBar)
{
    KeepPresets(3);
    OnDocumentSheet([&](HWND frame) {
        Select(ShowSheetPage(frame, 1002), 2036, u"Third");
        HWND presets = ShowSheetPage(frame, 1001);
        HWND list = Control(presets, 2001);
        ExpectRowSeenWhole(list, 2);
        ClickBarArrow(list, true);
        EXPECT_EQ(TopRow(list), 0);
        WritePng(frame, Picture("1001-three"));
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, PresetListScrollRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::GM ? std::string("gm") : std::string("us");
                         });

}  // namespace
}  // namespace vexl::test
