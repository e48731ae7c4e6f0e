// The package's pages as a person sees them: the rows of the owner-drawn
// lists show their names, the preset buttons show a caption, and the
// layout page offers N-up through its own switch.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "support/page_fixture.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/page_fixups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

class PackagePageLooksTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ui::FixUpLoadedItems(context_);
    }
    // A page of a sheet opens in a stand-in sheet frame, any other page as a dialog.
    HWND Open(WORD pageId) { return pageId == 1007 || pageId == 1065 || pageId == 1018 ? OpenPage(pageId) : OpenSheetPage(pageId); }
    // The texts the control drew since its page opened.
    std::vector<std::u16string> DrawnTexts(HWND control) const
    {
        std::vector<std::u16string> texts;
        for (const vexl::gdi::TextOp& op : ui_.textOps(control)) {
            if (!op.text.empty()) texts.push_back(op.text);
        }
        return texts;
    }
    // The pixels of a list row that differ from its background, right of
    // the square at its left where a check picture may sit.
    int TextInkOfRow(HWND list, int row) const
    {
        RECT area{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&area));
        const COLORREF background = ui_.pixel(list, area.right - 2, area.top + 1);
        int ink = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left + 32; x < area.right - 2; ++x) ink += ui_.pixel(list, x, y) != background ? 1 : 0;
        }
        return ink;
    }
    static bool Shown(HWND control) { return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Drew(HWND control, const std::u16string& text) const
    {
        const std::vector<std::u16string> texts = DrawnTexts(control);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

// Every row of the binding list and of the installed-options list shows
// its option's name, the selected row too: the row holds the name's ink
// right of the square where a check picture may sit.
TEST_F(PackagePageLooksTest, OwnerDrawnListsShowTheNamesOfTheirRows)
{
    SetItemValue(context_, rdmFuncSelectDuplex, 1);
    for (const auto& [pageId, listId] : {std::pair<WORD, WORD>{1003, 2087}, {1011, 2164}}) {
        SCOPED_TRACE(listId);
        HWND page = Open(pageId);
        ASSERT_NE(page, nullptr);
        HWND list = Control(page, listId);
        ASSERT_NE(list, nullptr);
        WritePng(page, "looks-" + std::to_string(pageId));
        const LRESULT rows = SendMessageW(list, LB_GETCOUNT, 0, 0);
        ASSERT_GT(rows, 1);
        RECT client{};
        GetClientRect(list, &client);
        for (int row = 0; row < rows; ++row) {
            RECT area{};
            SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&area));
            if (area.bottom > client.bottom) break;  // not shown without scrolling
            EXPECT_GT(TextInkOfRow(list, row), 20) << "row " << row << " shows no name";
        }
        ClosePage(page);
    }
}

// Each row of a picture list shows its option's picture (a colour only the
// pictures draw with) and its option's name beside or under it; the page
// order shows all five of its rows.
TEST_F(PackagePageLooksTest, PictureListsShowTheirOptionsPicturesAndNames)
{
    struct List {
        WORD pageId;
        WORD listId;
        std::uint16_t switchItem;
        COLORREF ink;
    };
    const COLORREF red = RGB(200, 40, 40), blue = RGB(40, 70, 200);
    const List lists[] = {{1003, 2085, rdmFuncSelectNup, blue},
                          {1003, 2087, rdmFuncSelectDuplex, red},
                          {1004, 2100, rdmFuncSelectStaple, red},
                          {1004, 2895, rdmFuncSelectFold, blue}};
    for (const List& list : lists) SetItemValue(context_, list.switchItem, 1);
    for (const List& list : lists) {
        SCOPED_TRACE(list.listId);
        HWND page = Open(list.pageId);
        ASSERT_NE(page, nullptr);
        HWND control = Control(page, list.listId);
        ASSERT_NE(control, nullptr);
        WritePng(page, "looks-pictures-" + std::to_string(list.listId));
        const LRESULT rows = SendMessageW(control, LB_GETCOUNT, 0, 0);
        ASSERT_GT(rows, 1);
        RECT client{};
        GetClientRect(control, &client);
        const std::vector<std::u16string> texts = DrawnTexts(control);
        for (int row = 0; row < rows; ++row) {
            SCOPED_TRACE(row);
            RECT area{};
            SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&area));
            if (list.listId == 2085) {
                EXPECT_LE(area.bottom, client.bottom) << "the row is not shown in full";
            }
            if (area.bottom > client.bottom) continue;
            int picture = 0;
            for (int y = area.top; y < area.bottom; ++y) {
                for (int x = area.left; x < area.right; ++x) picture += ui_.pixel(control, x, y) == list.ink ? 1 : 0;
            }
            EXPECT_GT(picture, 2) << "the row shows no picture";
            const auto option = static_cast<std::uint16_t>(SendMessageW(control, LB_GETITEMDATA, row, 0));
            const std::u16string name = ui::LoadUiText(context_, option);
            ASSERT_FALSE(name.empty());
            // A long name is broken into lines; its first line starts the name.
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::u16string& text) {
                return name.compare(0, text.size(), text) == 0 && text.size() >= std::min<std::size_t>(name.size(), 4);
            })) << "the row shows no name";
        }
        ClosePage(page);
    }
}

// The preset buttons of the preset page and the basic page, whose caption
// row is empty and whose options have no picture, keep their captions.
TEST_F(PackagePageLooksTest, PresetButtonsShowTheirCaptions)
{
    for (const auto& [pageId, buttonId] : {std::pair<WORD, WORD>{1001, 2002}, {1002, 2037}, {1002, 2038}}) {
        SCOPED_TRACE(buttonId);
        HWND page = Open(pageId);
        ASSERT_NE(page, nullptr);
        HWND button = Control(page, buttonId);
        ASSERT_NE(button, nullptr);
        WritePng(page, "looks-" + std::to_string(pageId));
        WCHAR text[64] = {};
        GetWindowTextW(button, text, 64);
        EXPECT_NE(std::u16string(text), u"");
        EXPECT_TRUE(Drew(button, text));
        ClosePage(page);
    }
}

// N-up has its switch on the layout page: ticking it offers pages per
// sheet and the page order, and untick hides them again.
TEST_F(PackagePageLooksTest, TheLayoutPageSwitchesNupOnAndOffersItsChoices)
{
    SetItemValue(context_, rdmFuncSelectNup, 0);
    HWND page = Open(1003);
    ASSERT_NE(page, nullptr);
    HWND pagesPerSheet = Control(page, 2083);
    HWND order = Control(page, 2085);
    ASSERT_NE(Control(page, 2084), nullptr);
    EXPECT_FALSE(Shown(pagesPerSheet));
    EXPECT_FALSE(Shown(order));

    Click(page, 2084);
    EXPECT_EQ(GetItemValue(context_, rdmFuncSelectNup), 1u);
    EXPECT_TRUE(Shown(pagesPerSheet));
    EXPECT_TRUE(Shown(order));
    Select(page, 2083, ui::LoadUiText(context_, option_ids::BF_rdmNUPPOSTKind_4));
    EXPECT_EQ(GetItemOption(context_, rdmNUPPOSTKind), option_ids::BF_rdmNUPPOSTKind_4);
    WritePng(page, "looks-1003-nup");

    Click(page, 2084);
    EXPECT_EQ(GetItemValue(context_, rdmFuncSelectNup), 0u);
    EXPECT_FALSE(Shown(pagesPerSheet));
    ClosePage(page);
}

// This model staples, punches and folds in no way (no finisher, no punch
// unit, no folding unit installed): the three switches stay greyed and
// their type lists hidden, a click on a switch included.
TEST_F(PackagePageLooksTest, NoFinishingIsOfferedWithoutItsUnit)
{
    SetItemValue(context_, rdmFuncSelectFold, 0);
    HWND page = Open(1004);
    ASSERT_NE(page, nullptr);
    const auto expectNoFinishing = [&] {
        for (const WORD id : {2098, 2099, 2894}) EXPECT_FALSE(IsWindowEnabled(Control(page, id))) << id;
        for (const WORD id : {2100, 2102, 2895}) EXPECT_FALSE(Shown(Control(page, id))) << id;
    };
    expectNoFinishing();
    WritePng(page, "looks-1004-off");
    for (const WORD id : {2098, 2894}) Click(page, id);
    EXPECT_EQ(GetItemValue(context_, rdmFuncSelectStaple), 0u);
    EXPECT_EQ(GetItemValue(context_, rdmFuncSelectFold), 0u);
    expectNoFinishing();
    ClosePage(page);
}

// A control's label goes with it: the labels of the pages-per-sheet and
// page-order lists are hidden while N-up is off and shown with their lists,
// and the binding list's label leaves with its list when N-up hides it; a
// shown label is enabled or greyed as its control is.
TEST_F(PackagePageLooksTest, LabelsAreHiddenAndGreyedWithTheirControls)
{
    SetItemValue(context_, rdmFuncSelectNup, 0);
    HWND page = Open(1003);
    ASSERT_NE(page, nullptr);
    const auto expectLabelsFollow = [&](const char* when) {
        for (const WORD control : {2083, 2085, 2087}) {
            SCOPED_TRACE(std::string(when) + " " + std::to_string(control));
            HWND list = Control(page, control);
            HWND label = Control(page, static_cast<WORD>(control + 20000));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(Shown(label), Shown(list));
            EXPECT_EQ(ui_.enabled(label), ui_.enabled(list));
        }
    };
    EXPECT_FALSE(Shown(Control(page, 22083)));
    EXPECT_FALSE(Shown(Control(page, 22085)));
    expectLabelsFollow("N-up off");

    Click(page, 2084);
    EXPECT_TRUE(Shown(Control(page, 22083)));
    EXPECT_TRUE(Shown(Control(page, 22085)));
    expectLabelsFollow("N-up on");
    WritePng(page, "looks-1003-labels");
    ClosePage(page);
}

// Each cell of the preset lists of the preset page and of the manager shows
// the thumbnail of its preset above the preset's name.
TEST_F(PackagePageLooksTest, PresetCellsShowTheirThumbnails)
{
    ui::WritePrinterIniText(context_, u"Count", u"2");
    ui::WritePrinterIniText(context_, u"PresetList0Name", u"Draft");
    ui::WritePrinterIniText(context_, u"PresetList1Name", u"Two-sided");
    for (const auto& [pageId, listId] : {std::pair<WORD, WORD>{1001, 2001}, {1007, 2139}}) {
        SCOPED_TRACE(listId);
        HWND page = Open(pageId);
        ASSERT_NE(page, nullptr);
        HWND list = Control(page, listId);
        ASSERT_NE(list, nullptr);
        ASSERT_GT(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
        WritePng(page, "looks-" + std::to_string(pageId));
        RECT cell{};
        ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell)), LB_ERR);
        // Above the name line, the cell holds more than its background.
        const COLORREF background = ui_.pixel(list, cell.left + 1, cell.top + 1);
        int ink = 0;
        for (int y = cell.top + 2; y < cell.bottom - 20; ++y) {
            for (int x = cell.left + 2; x < cell.right - 2; ++x) ink += ui_.pixel(list, x, y) != background ? 1 : 0;
        }
        EXPECT_GT(ink, 100);
        ClosePage(page);
    }
}

// The special functions dialog lists the functions this model has, each by
// its name and with its check box (no numbered placeholder); a click on a
// row turns its function over.
TEST_F(PackagePageLooksTest, TheSpecialFunctionsDialogListsEveryFunctionWithItsCheckBox)
{
    SetItemValue(context_, rdmHiddenFunc4, 1);
    HWND page = Open(1065);
    ASSERT_NE(page, nullptr);
    HWND list = Control(page, 2817);
    ASSERT_NE(list, nullptr);
    const std::vector<ULONG_PTR> rows = ui_.rowData(list);
    // The options of functions 4, 5, 13, 14 and 15, each its name's string id.
    const std::vector<ULONG_PTR> named = {14104, 14105, 14113, 14114, 14115};
    EXPECT_EQ(rows, named);
    WritePng(page, "looks-1065");
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::u16string name = ui::LoadUiText(context_, static_cast<std::uint32_t>(rows[row]));
        EXPECT_FALSE(name.empty()) << "row " << row;
        EXPECT_EQ(name.find(u"Special function"), std::u16string::npos) << "row " << row;
        EXPECT_GT(TextInkOfRow(list, static_cast<int>(row)), 20) << "row " << row;
    }

    SelectRow(page, 2817, 0);
    SendMessageW(list, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(GetItemValue(context_, rdmHiddenFunc4), 0u);
    SendMessageW(list, WM_CHAR, u' ', 0);
    EXPECT_EQ(GetItemValue(context_, rdmHiddenFunc4), 1u);
    ClosePage(page);
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

// A control that waits for a switch is greyed while the switch is off and
// enabled when it is turned on: the stamp's list and its buttons wait for
// the stamp switch of the layout page, the copy guard's fields and dialog
// for its copy protection switch, the toner
// saving level for toner saving on the quality page, the scaling dialog's
// kind and sizes for "Scale the pages" (of the sizes, those of the way of
// scaling chosen: "Scale (%)" for proportional scaling).
TEST_F(PackagePageLooksTest, DependentControlsAreGreyedWhileTheirSwitchIsOff)
{
    // The new-stamp buttons also wait for room in the stamp list: they are
    // looked at while the switch is off only.
    struct Row {
        WORD pageId;
        std::vector<WORD> dependents;
        std::vector<WORD> offOnly;
        std::function<void(HWND page)> turnOn;
    };
    const Row rows[] = {
        {1003, {2089, 2090}, {2091, 2092, 2407}, [this](HWND page) { Click(page, 2088); }},
        {1003, {2928, 2929, 2974, 3306}, {}, [this](HWND page) { Click(page, 2927); }},
        {1006, {3027}, {}, [this](HWND page) { SelectRow(page, 3029, 1); }},
        {1018, {3355, 3356}, {3357, 3358}, [this](HWND page) { Click(page, 3354); }},
    };
    SetItemValue(context_, rdmFuncSelectWaterMark, 0);
    SetItemValue(context_, rdmFuncSelectScale, 0);
    SetItemValue(context_, rdmScaleType, 1);  // "Proportional"
    SetItemOption(context_, rdmTonerSave, option_ids::BF_rdmTonerSave_0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pageId);
        HWND page = Open(row.pageId);
        ASSERT_NE(page, nullptr);
        std::vector<WORD> all = row.dependents;
        all.insert(all.end(), row.offOnly.begin(), row.offOnly.end());
        for (const WORD id : all) {
            ASSERT_NE(Control(page, id), nullptr) << id;
            EXPECT_FALSE(ui_.enabled(Control(page, id))) << id << " is enabled while its switch is off";
        }
        WritePng(page, "looks-" + std::to_string(row.pageId) + "-switch-off");
        row.turnOn(page);
        for (const WORD id : row.dependents)
            EXPECT_TRUE(ui_.enabled(Control(page, id))) << id << " stays greyed with its switch on";
        WritePng(page, "looks-" + std::to_string(row.pageId) + "-switch-on");
        ClosePage(page);
    }
}

}  // namespace
}  // namespace vexl::test
