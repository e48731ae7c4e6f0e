// The device sheet's options dialog on the package printer: the option rule
// table switches installable options on and off, the trays the installed
// options bring show in the tray list, and the paper, media, orientation and
// lock chosen for a tray are stored in that tray's items, where another
// process finds them after the device sheet's apply.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "platform/commctrl.h"
#include "support/child_process.h"
#include "support/page_fixture.h"
#include "ui/features/module_options.h"
#include "ui/sheets/sheet_apply.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr std::uint32_t kTray1 = 13624;
constexpr std::uint32_t kTray2 = 13625;
constexpr std::uint32_t kTray3 = 13626;
constexpr std::uint32_t kPaperA5 = 11;
constexpr std::uint32_t kGlossyMedia = 3;  // the DEVMODE media value of "Glossy paper"
constexpr WORD kApply = 0x3021;

// The tray class of Tray n is n: its items are the n-th of each run.
std::uint16_t TrayItem(std::uint16_t first, int trayClass)
{
    return static_cast<std::uint16_t>(first + trayClass);
}

class OptionsPageTest : public PageTest {
protected:
    std::uint32_t Get(std::uint16_t item) { return GetItemValue(context_, item); }

    // The rows of the tray list: their option ids.
    std::vector<std::uint32_t> TrayRows(HWND page)
    {
        std::vector<std::uint32_t> rows;
        for (const LPARAM data : ListViewRowData(Control(page, ui::kTrayView)))
            rows.push_back(static_cast<std::uint32_t>(data));
        return rows;
    }

    // A click on the tray row as the user makes it.
    void ClickTray(HWND page, int row)
    {
        HWND view = Control(page, ui::kTrayView);
        RECT area{};
        area.left = LVIR_BOUNDS;
        ASSERT_TRUE(SendMessageW(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&area)));
        ui_.click(view, area.left + 4, (area.top + area.bottom) / 2);
        Pump();
    }

    // A click on the row of the option list whose key is given.
    void ClickOption(HWND page, std::uint32_t key)
    {
        HWND list = Control(page, ui::kOptionCheckList);
        const std::vector<ULONG_PTR> keys = ui_.rowData(list);
        for (std::size_t row = 0; row < keys.size(); ++row) {
            if (keys[row] != key) continue;
            RECT area{};
            SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&area));
            ui_.click(list, area.left + 4, (area.top + area.bottom) / 2);
            Pump();
            return;
        }
        ADD_FAILURE() << "no row for option " << key;
    }

    bool ApplyEnabled(HWND page) { return ui_.enabled(GetDlgItem(Frame(page), kApply)); }
    void ClearChanged(HWND page) { SendMessageW(Frame(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0); }
};

struct ToggleCase {
    std::uint16_t key;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> before;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> after;
};

// A click on an option that is off switches it on with what it needs; on
// an option that is on, switches it off by its off-list and leaves the kind
// of option that other options share.
TEST_F(OptionsPageTest, TheRuleTableSwitchesOptionsOnAndOff)
{
    const ToggleCase cases[] = {
        {143, {{rdm1StepOptionNum, 0}, {rdmSourceOptionType1Step, 0}}, {{rdm1StepOptionNum, 1}, {rdmSourceOptionType1Step, 1}}},
        {143, {{rdm1StepOptionNum, 1}, {rdmSourceOptionType1Step, 1}}, {{rdm1StepOptionNum, 0}, {rdmSourceOptionType1Step, 1}}},
        {447, {{rdm1StepOptionNum, 1}, {rdmSourceOptionType1Step, 1}}, {{rdm1StepOptionNum, 4}, {rdmSourceOptionType1Step, 1}}},
        {447, {{rdm1StepOptionNum, 4}, {rdmSourceOptionType1Step, 1}}, {{rdm1StepOptionNum, 0}, {rdmSourceOptionType1Step, 1}}},
        {8, {{rdmSourceOptionTypeMulti, 0}}, {{rdmSourceOptionTypeMulti, 1}}},
        {8, {{rdmSourceOptionTypeMulti, 1}}, {{rdmSourceOptionTypeMulti, 0}}},
        {348, {{rdmPrinterMemory, 32}, {rdmMemoryType, 0}}, {{rdmPrinterMemory, 96}, {rdmMemoryType, 0}}},
        {348, {{rdmPrinterMemory, 96}, {rdmMemoryType, 0}}, {{rdmPrinterMemory, 32}, {rdmMemoryType, 1}}},
        {344, {{rdmPrinterMemory, 96}, {rdmMemoryType, 1}}, {{rdmPrinterMemory, 32}, {rdmMemoryType, 1}}},
    };
    for (const ToggleCase& c : cases) {
        for (const auto& [item, value] : c.before) SetItemOption(context_, item, value);
        const ui::OptionRule* rule = ui::FindInstalledOptionRule(c.key, 0);
        ASSERT_NE(rule, nullptr) << c.key;
        EXPECT_TRUE(ui::ToggleInstalledOption(context_, rule));
        for (const auto& [item, value] : c.after) EXPECT_EQ(GetItemOption(context_, item), value) << c.key << " " << item;
        EXPECT_EQ(ui::EnforceOptionRules(context_, rule), 0u) << c.key;
    }
    EXPECT_EQ(ui::FindInstalledOptionRule(285, 0), nullptr);
    EXPECT_EQ(ui::FindInstalledOptionRule(0, 0), nullptr);
}

// The trays 2 and 3 come with the option that installs them; choosing a tray
// shows its settings without marking the sheet changed; the paper, media,
// orientation and lock chosen go into that tray's items and its row.
TEST_F(OptionsPageTest, TheTrayListFollowsTheOptionsAndStoresEachTraysSettings)
{
    SetItemOption(context_, rdm1StepOptionNum, 0);
    SetItemValue(context_, TrayItem(rdmTrayField0, 1), 1);
    HWND page = OpenSheetPage(ui::kOptionsPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TrayRows(page), (std::vector<std::uint32_t>{kTray1}));
    EXPECT_EQ(Get(TrayItem(rdmTrayField0, 0)), 1u);
    EXPECT_EQ(Get(TrayItem(rdmTrayField0, 1)), 0u);  // not offered: not installed

    ClickOption(page, 144);
    EXPECT_EQ(Get(rdm1StepOptionNum), 2u);
    EXPECT_EQ(Get(rdmSourceOptionType1Step), 1u);
    EXPECT_EQ(TrayRows(page), (std::vector<std::uint32_t>{kTray1, kTray2, kTray3}));
    EXPECT_EQ(Get(TrayItem(rdmTrayField0, 1)), 1u);
    EXPECT_EQ(Get(TrayItem(rdmTrayField0, 2)), 1u);
    EXPECT_TRUE(ApplyEnabled(page));
    // Built again, the list keeps its four columns.
    EXPECT_GT(SendMessageW(Control(page, ui::kTrayView), LVM_GETCOLUMNWIDTH, 3, 0), 0);
    EXPECT_EQ(SendMessageW(Control(page, ui::kTrayView), LVM_GETCOLUMNWIDTH, 4, 0), 0);

    // A disabled list takes no toggle.
    HWND options = Control(page, ui::kOptionCheckList);
    EnableWindow(options, FALSE);
    SendMessageW(options, WM_CHAR, u' ', 0);
    EXPECT_EQ(Get(rdm1StepOptionNum), 2u);
    EnableWindow(options, TRUE);

    SetItemValue(context_, TrayItem(rdmTray1Paper, 1), 1);  // Letter
    SetItemValue(context_, TrayItem(rdmTrayOrient0, 1), 1);
    ClearChanged(page);
    ClickTray(page, 1);
    EXPECT_EQ(Get(1546), kTray2);
    EXPECT_EQ(ui_.curselData(Control(page, 2168)), 1u);
    EXPECT_EQ(ui_.checked(Control(page, 2175)), BST_CHECKED);
    EXPECT_FALSE(ApplyEnabled(page));

    const std::uint32_t tray1Paper = Get(TrayItem(rdmTray1Paper, 0));
    Select(page, 2168, u"A5");
    Select(page, 2170, u"Glossy paper");
    Click(page, 2173);
    Click(page, 2551);
    EXPECT_EQ(Get(TrayItem(rdmTray1Paper, 1)), kPaperA5);
    EXPECT_EQ(Get(TrayItem(rdmTray1Media, 1)), kGlossyMedia);
    EXPECT_EQ(Get(TrayItem(rdmTrayOrient0, 1)), 0u);
    EXPECT_EQ(Get(TrayItem(rdmTrayLock0, 1)), 1u);
    EXPECT_EQ(Get(TrayItem(rdmTray1Paper, 0)), tray1Paper);
    EXPECT_TRUE(ApplyEnabled(page));

    // The tray's row shows what it holds.
    UpdateWindow(Control(page, ui::kTrayView));
    Pump();
    std::u16string drawn;
    for (const gdi::TextOp& op : ui_.textOps(Control(page, ui::kTrayView))) drawn += op.text + u"|";
    EXPECT_NE(drawn.find(u"Tray 2|A5|"), std::u16string::npos) << std::string(drawn.begin(), drawn.end());
    EXPECT_NE(drawn.find(u"Glossy paper"), std::u16string::npos);
    WritePng(page, "options_trays");

    // The device sheet's apply keeps them for another process.
    ui::SheetSession device{ui::kDeviceSheet, nullptr, nullptr, 0, nullptr, nullptr};
    ui::AttachSheetSession(context_, &device);
    EXPECT_TRUE(ui::ApplyDeviceSettings(context_));
    ui::AttachSheetSession(context_, nullptr);
    ClosePage(page);
    ASSERT_EQ(RunInChildProcess([] {
                  PurgeContextCache(TRUE);
                  FreeCompiledModelList();
                  HANDLE printer = OpenDriverPrinter();
                  DriverContext* other = CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet);
                  if (other == nullptr) return 2;
                  const bool seen = GetItemValue(other, rdm1StepOptionNum) == 2 &&
                                    GetItemValue(other, TrayItem(rdmTray1Paper, 1)) == kPaperA5 &&
                                    GetItemValue(other, TrayItem(rdmTray1Media, 1)) == kGlossyMedia &&
                                    GetItemValue(other, TrayItem(rdmTrayOrient0, 1)) == 0 &&
                                    GetItemValue(other, TrayItem(rdmTrayLock0, 1)) == 1 &&
                                    GetItemValue(other, TrayItem(rdmTrayField0, 2)) == 1;
                  ReleaseDriverContext(other, kReleaseDestroy);
                  ClosePrinter(printer);
                  return seen ? 0 : 3;
              }),
              0);
}

// The options that exclude one another (the tray units, the memory sizes)
// are round choices, the others check boxes; a tray the printer has not
// reported shows the description's paper and paper type.
TEST_F(OptionsPageTest, ExclusiveOptionsAreRoundChoicesAndUnreportedTraysShowTheirDefaults)
{
    SetItemOption(context_, rdm1StepOptionNum, 0);
    HWND page = OpenSheetPage(ui::kOptionsPage);
    ASSERT_NE(page, nullptr);
    WritePng(page, "options_choices");
    HWND list = Control(page, ui::kOptionCheckList);
    const std::vector<ULONG_PTR> keys = ui_.rowData(list);
    ASSERT_FALSE(keys.empty());
    for (std::size_t row = 0; row < keys.size(); ++row) {
        SCOPED_TRACE(keys[row]);
        RECT area{};
        SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&area));
        // The corner of a check box is its frame; a round choice leaves it
        // to the row's background.
        const COLORREF corner = ui_.pixel(list, area.left + 3, area.top + 3);
        // The headings of the two groups are captions on the page's colour.
        if (keys[row] == 12131 || keys[row] == 12132) {
            EXPECT_EQ(ui_.pixel(list, area.right - 3, area.top + 3), GetSysColor(COLOR_BTNFACE));
            continue;
        }
        const bool round = keys[row] != 8;
        EXPECT_EQ(corner, round ? GetSysColor(COLOR_WINDOW) : RGB(0, 0, 0));
    }
    EXPECT_EQ(ui_.curselData(Control(page, 2168)), 9u);  // A4
    EXPECT_NE(ui_.curselData(Control(page, 2170)), 0u);
    EXPECT_EQ(Get(TrayItem(rdmTray1Paper, 0)), 9u);
    ClosePage(page);
}

// The dialog's Default takes every installable option out, and its trays
// with them; the selected tray's orientation shows on its radio buttons.
TEST_F(OptionsPageTest, DefaultTakesEveryInstallableOptionOut)
{
    SetItemOption(context_, rdm1StepOptionNum, 0);
    SetItemOption(context_, rdmSourceOptionTypeMulti, 1);
    SetItemValue(context_, TrayItem(rdmTrayOrient0, 0), 1);
    HWND page = OpenSheetPage(ui::kOptionsPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ui_.checked(Control(page, 2175)), BST_CHECKED);
    EXPECT_EQ(ui_.checked(Control(page, 2173)), BST_UNCHECKED);
    ClickOption(page, 144);
    ClickOption(page, 348);
    ASSERT_EQ(TrayRows(page), (std::vector<std::uint32_t>{kTray1, kTray2, kTray3}));
    ClearChanged(page);

    Click(page, 2176);
    EXPECT_EQ(Get(rdm1StepOptionNum), 0u);
    EXPECT_EQ(Get(rdmSourceOptionType1Step), 0u);
    EXPECT_EQ(Get(rdmSourceOptionTypeMulti), 0u);
    EXPECT_EQ(Get(rdmMemoryType), 1u);
    EXPECT_EQ(Get(rdmPrinterMemory), 32u);
    EXPECT_EQ(TrayRows(page), (std::vector<std::uint32_t>{kTray1}));
    EXPECT_TRUE(ApplyEnabled(page));
    WritePng(page, "options_default");
    ClosePage(page);
}

}  // namespace
}  // namespace vexl::test
