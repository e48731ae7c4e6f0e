// The choice controls on real controls of the window layer, bound to
// settings of the package printer: rows and selection, refused restricted
// choices, owner-drawn rows, check lists, static formats, check boxes and
// radio buttons, tabs, the page tree, linked steps and hit tests.
#include "ui/pages/choice_controls.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/model/ui_lookup.h"
#include "platform/commctrl.h"
#include "platform/property_sheets.h"
#include "ui/pages/choice_rows.h"
#include "ui/services/controls.h"
#include "choice_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

// Class atoms from the dialog template standard: 0x80 is Button, 0x82 Static, 0x83 ListBox and
// 0x85 ComboBox; OpenPage takes one as each entry's first field to create a real control of that
// class.
constexpr WORD kButton = 0x80;
constexpr WORD kStatic = 0x82;
constexpr WORD kListBox = 0x83;
constexpr WORD kComboBox = 0x85;

// Each row binds a control type number, the eighth field of an OpenPage entry, to its init,
// refresh, notify and message handlers, with nullptr where the type has none; a type not listed
// here gets no handler from this table.
const std::vector<TestHandlers> kChoiceHandlers = {
    {1, nullptr, ui::RefreshStaticText, nullptr, nullptr},
    {22, nullptr, ui::RefreshCheckBox, ui::NotifyCheckBox, nullptr},
    {41, nullptr, ui::RefreshRadioButton, ui::NotifyRadioButton, nullptr},
    {42, ui::InitChoiceRows, ui::RefreshChoiceSelection, ui::NotifyChoiceRow, nullptr},
    {43, ui::InitChoiceRows, ui::RefreshChoiceSelection, ui::NotifyChoiceRow, nullptr},
    {47, ui::InitOwnerDrawnRows, nullptr, ui::NotifyChoiceRow, ui::OwnerDrawnListMessage},
    {48, ui::InitChoiceRows, ui::RefreshOwnerDrawnCombo, ui::NotifyChoiceRow, ui::OwnerDrawnComboMessage},
    {49, ui::InitOwnerDrawnRows, nullptr, ui::NotifyChoiceRow, ui::CheckListMessage},
    {50, ui::InitPresetIconList, nullptr, ui::NotifyPresetIconList, ui::PresetIconListMessage},
    {104, ui::InitTabControl, nullptr, nullptr, ui::TabControlMessage},
    {105, ui::InitPageTree, nullptr, nullptr, ui::PageTreeMessage},
};

// CBS_HASSTRINGS in the owner-drawn combo keeps the row texts in the control, so rowTexts can read
// them although the rows are painted by the handler; LBS_NOTIFY makes the list tell its parent of
// selection changes.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr DWORD kOwnerDrawnCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL;
constexpr DWORD kOwnerDrawnList = LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_VSCROLL;

// Row data of list and combo rows is ULONG_PTR while options are 16-bit ids, so expected option
// lists are widened before being compared with driver_.rowData.
std::vector<ULONG_PTR> Widen(const std::vector<std::uint16_t>& options)
{
    return std::vector<ULONG_PTR>(options.begin(), options.end());
}

class ChoiceControlsTest : public ChoicePageTest {
protected:
    // Resolves the control id to its page item, then its UI entry, and lists the options that
    // entry currently offers, in the order the rows are expected to carry them.
    std::vector<std::uint16_t> OfferedOf(WORD controlId)
    {
        return ui::ListOfferedOptions(context_, ui::GetControlUiEntry(context_, Item(controlId)));
    }
    // One loaded UI text per option, in the same order, so it lines up row for row with rowTexts
    // or with drawn texts.
    std::vector<std::u16string> TextsOf(const std::vector<std::uint16_t>& options)
    {
        std::vector<std::u16string> texts;
        for (const std::uint16_t option : options) texts.push_back(ui::LoadUiText(context_, option));
        return texts;
    }
    // The texts the driver recorded as drawn into the window, empty ones dropped; callers take the
    // size first and compare later to see only what a draw added.
    std::vector<std::u16string> DrawnTexts(HWND window)
    {
        std::vector<std::u16string> texts;
        for (const vexl::gdi::TextOp& op : driver_.textOps(window)) {
            if (!op.text.empty()) texts.push_back(op.text);
        }
        return texts;
    }
    // The restriction marker of an item: enabled, with a picture.
    ui::RestrictionMarker marker_{4, 0, 1, 7006};
};

// Two controls, the plain drop-list combo 2007 and the owner-drawn combo 2937, share
// dmDefaultSource, so their behaviour on the same setting can be compared.
TEST_F(ChoiceControlsTest, ListsAndCombosCarryTheOfferedOptionsAndSelectTheSetting)
{
    SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_3);
    SetItemOption(context_, dmMediaType, option_ids::BF_dmMediaType_260);
    FindItem(context_, dmDefaultSource)->stateBits = 0;  // not written since the marks were cleared
    OpenPage({{kComboBox, kDropList, 5, 5, 120, 80, 2007, 43, dmDefaultSource},
              {kListBox, LBS_NOTIFY, 5, 30, 120, 60, 2100, 42, dmMediaType},
              {kComboBox, kOwnerDrawnCombo, 140, 5, 120, 80, 2937, 48, dmDefaultSource}},
             kChoiceHandlers);

    // The offered order is the package's own, not the option ids' numeric order: tray 1 is row 1
    // and the bypass option _4 is row 5, the last.
    const std::vector<std::uint16_t> trays = OfferedOf(2007);
    ASSERT_EQ(trays,
              (std::vector<std::uint16_t>{option_ids::BF_dmDefaultSource_7, option_ids::BF_dmDefaultSource_1,
                                          option_ids::BF_dmDefaultSource_3, option_ids::BF_dmDefaultSource_2,
                                          option_ids::BF_dmDefaultSource_256, option_ids::BF_dmDefaultSource_4}));
    EXPECT_EQ(driver_.rowData(Control(2007)), Widen(trays));
    EXPECT_EQ(driver_.rowTexts(Control(2007)), TextsOf(trays));
    EXPECT_EQ(driver_.rowTexts(Control(2007))[1], u"Tray 1");
    EXPECT_EQ(driver_.curselData(Control(2007)), option_ids::BF_dmDefaultSource_3);
    EXPECT_EQ(driver_.rowData(Control(2100)), Widen(OfferedOf(2100)));
    EXPECT_EQ(driver_.curselData(Control(2100)), option_ids::BF_dmMediaType_260);
    // A freshly filled owner-drawn combo shows the setting although it was
    // not written since the marks were cleared.
    EXPECT_EQ(driver_.curselData(Control(2937)), option_ids::BF_dmDefaultSource_3);

    // A value no row carries: the combo shows no selection, the owner-drawn
    // combo keeps its row while the setting is unchanged since the last mark.
    const int ownerDrawnRow = driver_.cursel(Control(2937));
    // 999 is a value no row carries; clearing stateBits again makes the setting count as unchanged
    // since the last mark.
    SetItemValue(context_, dmDefaultSource, 999);
    FindItem(context_, dmDefaultSource)->stateBits = 0;
    Refresh();
    // The plain combo shows no selection at all, cursel -1.
    EXPECT_EQ(driver_.cursel(Control(2007)), -1);
    EXPECT_EQ(driver_.cursel(Control(2937)), ownerDrawnRow);
    // Written again: the owner-drawn combo follows.
    SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_2);
    Refresh();
    EXPECT_EQ(driver_.curselData(Control(2937)), option_ids::BF_dmDefaultSource_2);
}

// Colour mode decides which resolutions are available; the check counts rows only, one more in
// colour than in mono.
TEST_F(ChoiceControlsTest, UnavailableOptionsAreNotOffered)
{
    SetItemOption(context_, rdmColorMode, option_ids::BF_rdmColorMode_3);  // mono: the fourth resolution is unavailable
    OpenPage({{kComboBox, kDropList, 5, 5, 120, 80, 2102, 43, rdmDstResolutionBoth}}, kChoiceHandlers);
    const std::vector<ULONG_PTR> mono = driver_.rowData(Control(2102));
    SetItemOption(context_, rdmColorMode, option_ids::BF_rdmColorMode_1);
    // Rows are filled again by calling the init handler directly, since a refresh only moves the
    // selection and would not add the row.
    ui::InitChoiceRows(context_, &page_, Item(2102));
    const std::vector<ULONG_PTR> colour = driver_.rowData(Control(2102));
    EXPECT_EQ(colour.size(), mono.size() + 1);
}

// Both a combo and a list bound to the tray are checked, so the refusal holds for either row
// control.
TEST_F(ChoiceControlsTest, ARestrictedChoiceIsRefusedWithItsMessageAndTheOldRowComesBack)
{
    SetItemOption(context_, rdmFuncSelectDuplex, 1);  // duplex restricts the bypass tray
    SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_3);
    OpenPage({{kComboBox, kDropList, 5, 5, 120, 80, 2007, 43, dmDefaultSource},
              {kListBox, LBS_NOTIFY, 5, 30, 120, 60, 2008, 42, dmDefaultSource}},
             kChoiceHandlers);
    for (const WORD id : {WORD(2007), WORD(2008)}) {
        // The marker and message id 7001 make the handler refuse a restricted row with that
        // message; without them nothing here would be refused.
        Item(id)->extraData = &marker_;
        Item(id)->restrictionMessageId = 7001;
    }
    // The preset number is kept to check that a refused choice does not touch it.
    const std::uint32_t presetMarker = GetItemValue(context_, rdmPresetNo);
    const std::vector<ULONG_PTR> rows = driver_.rowData(Control(2007));
    // The bypass row is found from the row data; ASSERT_LT stops the test if find returned the
    // end.
    const int bypass =
        static_cast<int>(std::find(rows.begin(), rows.end(), option_ids::BF_dmDefaultSource_4) - rows.begin());
    ASSERT_LT(bypass, static_cast<int>(rows.size()));

    // For each control, picking the bypass row must raise exactly one box owned by that control,
    // with the information icon (0xF0 masks the icon bits), and put the selection, the setting and
    // the preset number back as they were.
    for (const WORD id : {WORD(2007), WORD(2008)}) {
        const std::size_t boxes = driver_.messageBoxLog().size();
        driver_.selectRow(Control(id), bypass);
        driver_.pumpUntilIdle();
        ASSERT_EQ(driver_.messageBoxLog().size(), boxes + 1);
        const windows::MessageBoxRecord& box = driver_.messageBoxLog().back();
        EXPECT_EQ(box.caption, u"Information");
        EXPECT_EQ(box.text, ui::LoadUiText(context_, 7001));
        EXPECT_EQ(box.style & 0xF0u, static_cast<UINT>(MB_ICONINFORMATION));
        EXPECT_EQ(box.owner, Control(id));
        EXPECT_EQ(driver_.curselData(Control(id)), option_ids::BF_dmDefaultSource_3);
        EXPECT_EQ(GetItemOption(context_, dmDefaultSource), option_ids::BF_dmDefaultSource_3);
        EXPECT_EQ(GetItemValue(context_, rdmPresetNo), presetMarker);
    }

    // Without an enabled marker the restricted option is not refused here.
    marker_.enabled = 0;
    // With the marker disabled the same pick raises no box; the setting is not checked afterwards.
    const std::size_t boxes = driver_.messageBoxLog().size();
    driver_.selectRow(Control(2007), bypass);
    driver_.pumpUntilIdle();
    EXPECT_EQ(driver_.messageBoxLog().size(), boxes);
}

TEST_F(ChoiceControlsTest, AComboChoiceOnAnotherPageIsLeftAlone)
{
    SetItemOption(context_, rdmFuncSelectDuplex, 1);
    SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_3);
    OpenPage({{kComboBox, kDropList, 5, 5, 120, 80, 2007, 43, dmDefaultSource}}, kChoiceHandlers);
    Item(2007)->extraData = &marker_;
    Item(2007)->restrictionMessageId = 7001;
    // The context's current page is set to an id other than the page the combo sits on; row 5,
    // where the first test's order puts the bypass tray, then raises no box.
    context_->currentPageId = 1003;
    driver_.selectRow(Control(2007), 5);
    driver_.pumpUntilIdle();
    EXPECT_TRUE(driver_.messageBoxLog().empty());
}

TEST_F(ChoiceControlsTest, OwnerDrawnRowsDrawTheirOptionsTextsGreyWhenRestricted)
{
    SetItemOption(context_, rdmFuncSelectDuplex, 1);
    OpenPage({{kComboBox, kOwnerDrawnCombo, 5, 5, 150, 100, 2937, 48, dmDefaultSource},
              {kListBox, kOwnerDrawnList | LBS_HASSTRINGS, 170, 5, 120, 90, 2101, 47, dmMediaType}},
             kChoiceHandlers);
    // Only the combo gets the marker; the list is drawn without one.
    Item(2937)->extraData = &marker_;
    // The owner-drawn list's rows carry the options and their names.
    EXPECT_EQ(driver_.rowData(Control(2101)), Widen(OfferedOf(2101)));
    EXPECT_EQ(driver_.rowTexts(Control(2101)), TextsOf(OfferedOf(2101)));

    // Each row of the combo, drawn as the list does it: the bypass tray is grey.
    const std::vector<ULONG_PTR> rows = driver_.rowData(Control(2937));
    // The GDI leak count and the number of ops already recorded are taken first, so the checks
    // below see only what these draws add and that they free what they create.
    const std::size_t leaks = driver_.gdiLeaks();
    const std::size_t painted = driver_.textOps(Control(2937)).size();
    // Each DrawRow must return 1, the message handled; the combo is drawn row by row as a list
    // would ask.
    for (UINT row = 0; row < rows.size(); ++row)
        EXPECT_EQ(DrawRow(ui::OwnerDrawnComboMessage, 2937, row, rows[row], RECT{0, 0, 150, 16}), 1);
    std::vector<vexl::gdi::TextOp> ops = driver_.textOps(Control(2937));
    ops.erase(ops.begin(), ops.begin() + static_cast<long>(painted));
    std::vector<std::u16string> drawn;
    for (const auto& op : ops) drawn.push_back(op.text);
    // One text op per row, in row order, each the option's loaded text.
    EXPECT_EQ(drawn, TextsOf(OfferedOf(2937)));
    // The restricted row leaves the square of its marker at the left.
    ASSERT_EQ(ops.size(), rows.size());
    // This rests on the bypass tray being the last offered row: only it starts 16 units in, every
    // other row starts at 0.
    EXPECT_EQ(ops.back().rect.left, 16);
    EXPECT_EQ(ops.front().rect.left, 0);

    // The list's empty rows show their options' texts.
    const std::vector<ULONG_PTR> listRows = driver_.rowData(Control(2101));
    const std::size_t listPainted = driver_.textOps(Control(2101)).size();
    for (UINT row = 0; row < listRows.size(); ++row)
        EXPECT_EQ(DrawRow(ui::OwnerDrawnListMessage, 2101, row, listRows[row], RECT{0, 0, 120, 16}), 1);
    std::vector<vexl::gdi::TextOp> listOps = driver_.textOps(Control(2101));
    listOps.erase(listOps.begin(), listOps.begin() + static_cast<long>(listPainted));
    std::vector<std::u16string> listed;
    for (const auto& op : listOps) listed.push_back(op.text);
    EXPECT_EQ(listed, TextsOf(OfferedOf(2101)));
    EXPECT_EQ(driver_.gdiLeaks(), leaks);
}

// Every row of an owner-drawn list shows its option's name, the selected
// row too; a picture row whose option has no picture in the libraries
// shows its name as a text row does.
TEST_F(ChoiceControlsTest, OwnerDrawnListRowsShowTheirNamesSelectedOrNot)
{
    OpenPage({{kListBox, kOwnerDrawnList | LBS_HASSTRINGS, 5, 5, 120, 90, 2101, 47, dmMediaType},
              {kListBox, kOwnerDrawnList | LBS_HASSTRINGS, 130, 5, 120, 90, 2087, 47, rdmDuplexType}},
             kChoiceHandlers);
    // The second list is set to draw picture rows, so a picture row without a picture must still
    // show its name.
    Item(2087)->flags |= 0x8000000;  // picture rows
    for (const WORD id : {WORD{2101}, WORD{2087}}) {
        SCOPED_TRACE(id);
        const std::vector<ULONG_PTR> rows = driver_.rowData(Control(id));
        ASSERT_FALSE(rows.empty());
        const std::size_t painted = driver_.textOps(Control(id)).size();
        for (UINT row = 0; row < rows.size(); ++row) {
            // Row 0 is drawn selected and the rest not, so both paint paths are covered in one
            // pass.
            const UINT state = row == 0 ? ODS_SELECTED : 0;
            EXPECT_EQ(DrawRow(ui::OwnerDrawnListMessage, id, row, rows[row], RECT{0, 0, 120, 16}, state), 1);
        }
        std::vector<vexl::gdi::TextOp> ops = driver_.textOps(Control(id));
        ops.erase(ops.begin(), ops.begin() + static_cast<long>(painted));
        std::vector<std::u16string> drawn;
        for (const auto& op : ops) {
            // Measuring a text draws nothing.
            if (op.call != vexl::gdi::TextCall::drawText || (op.flags & DT_CALCRECT) == 0) drawn.push_back(op.text);
        }
        EXPECT_EQ(drawn, TextsOf(OfferedOf(id)));
    }
}

TEST_F(ChoiceControlsTest, ACheckListRowTurnsOverOnEveryReleaseAndSpace)
{
    // Handed to the check list as extraData; row 0 is made current below, and the release and the
    // space are expected to turn over dmCollate, the array's first setting.
    std::uint16_t settings[] = {dmCollate, rdmFuncSelectDuplex, rdmFuncSelectDuplex};
    SetItemOption(context_, dmCollate, 0);
    OpenPage({{kListBox, kOwnerDrawnList, 5, 5, 150, 60, 2400, 49, dmOrientation}}, kChoiceHandlers);
    Item(2400)->extraData = settings;
    SendMessageW(Control(2400), LB_SETCURSEL, 0, 0);
    const HWND list = Control(2400);
    // Each release flips the setting: 0 becomes 1 here, then the space turns it back to 0.
    ui::CheckListMessage(context_, &page_, Item(2400), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(GetItemOption(context_, dmCollate), 1u);
    ui::CheckListMessage(context_, &page_, Item(2400), WM_CHAR, u' ', 0);
    EXPECT_EQ(GetItemOption(context_, dmCollate), 0u);
    // A double click is two releases: back where it was.
    driver_.doubleClick(list, 20, 5);
    driver_.pumpUntilIdle();
    // Two releases flip twice, so dmCollate must end where it was, 0.
    ui::CheckListMessage(context_, &page_, Item(2400), WM_LBUTTONUP, 0, 0);
    ui::CheckListMessage(context_, &page_, Item(2400), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(GetItemOption(context_, dmCollate), 0u);
    // A row shows the text of its option past the room of its check picture.
    const std::vector<ULONG_PTR> rows = driver_.rowData(list);
    // Row 0 is drawn and its text op must come after the check picture's room, left edge above 0.
    EXPECT_EQ(DrawRow(ui::CheckListMessage, 2400, 0, rows[0], RECT{0, 0, 150, 16}), 1);
    const vexl::gdi::TextOp drawn = driver_.textOps(list).back();
    EXPECT_EQ(drawn.text, ui::LoadUiText(context_, static_cast<std::uint32_t>(rows[0])));
    EXPECT_GT(drawn.rect.left, 0);
    // Other characters and a disabled item change nothing.
    ui::CheckListMessage(context_, &page_, Item(2400), WM_CHAR, u'x', 0);
    // The disabled bit set in the item state must stop a release from flipping the setting; the
    // 'x' above must not flip it either.
    Item(2400)->state = 1 << ui::kItemDisabledShift;
    ui::CheckListMessage(context_, &page_, Item(2400), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(GetItemOption(context_, dmCollate), 0u);
}

TEST_F(ChoiceControlsTest, StaticTextsCheckBoxesAndRadiosShowTheSetting)
{
    // Collate on and landscape chosen before the page opens, so the first checks see values set by
    // the init and refresh handlers.
    SetItemOption(context_, dmCollate, 1);
    SetItemOption(context_, dmOrientation, option_ids::BF_dmOrientation_2);
    OpenPage({{kStatic, SS_LEFT, 5, 5, 150, 12, 2500, 1, dmOrientation, u"template text"},
              {kStatic, SS_LEFT, 5, 20, 150, 12, 2501, 1, dmCopies, u"no options"},
              {kButton, BS_AUTOCHECKBOX, 5, 35, 150, 12, 2502, 22, dmCollate, u"Collate"},
              {kButton, BS_AUTORADIOBUTTON, 5, 50, 150, 12, 2173, 41, dmOrientation, u"Portrait"},
              {kButton, BS_AUTORADIOBUTTON, 5, 65, 150, 12, 2175, 41, dmOrientation, u"Landscape"}},
             kChoiceHandlers);
    // The last offered option with a text decides; an entry without options
    // keeps the template's text.
    EXPECT_EQ(driver_.text(Control(2500)), TextsOf(OfferedOf(2500)).back());
    EXPECT_EQ(driver_.text(Control(2501)), u"no options");
    // The radio with id 2175, which the page tree test shows is landscape's option id, is the one
    // checked; 2173 is not.
    EXPECT_EQ(driver_.checked(Control(2502)), BST_CHECKED);
    EXPECT_EQ(driver_.checked(Control(2173)), BST_UNCHECKED);
    EXPECT_EQ(driver_.checked(Control(2175)), BST_CHECKED);
    // Values changed behind the controls and Refresh called: the check box and both radios must
    // follow.
    SetItemOption(context_, dmCollate, 0);
    SetItemOption(context_, dmOrientation, option_ids::BF_dmOrientation_1);
    Refresh();
    EXPECT_EQ(driver_.checked(Control(2502)), BST_UNCHECKED);
    EXPECT_EQ(driver_.checked(Control(2173)), BST_CHECKED);
    EXPECT_EQ(driver_.checked(Control(2175)), BST_UNCHECKED);
}

// Only integer conversions (d, i, u, X, with width, flags and l) take the single value; every
// other conversion and a stray percent are copied as they are.
TEST(FormatOptionText, OnlyIntegerConversionsTakeTheValue)
{
    const struct {
        const char16_t* format;
        std::int32_t value;
        std::u16string shown;
    } cases[] = {
        {u"%d copies", 3, u"3 copies"},
        {u"%3d%%", 42, u" 42%"},
        {u"[%-4i]", -7, u"[-7  ]"},
        {u"%05u", 12, u"00012"},
        {u"0x%X", 255, u"0xFF"},
        {u"%ld sheets", 9, u"9 sheets"},
        {u"%s and %d", 5, u"%s and 5"},     // no string argument is read
        {u"100%", 1, u"100%"},              // a stray percent stays
        {u"%n%p%c", 1, u"%n%p%c"},
        {u"%99999d", 1, u"%99999d"},        // a width past the buffer is no conversion
        {u"%d-%d", 2, u"2-2"},
        {u"", 1, u""},
    };
    for (const auto& c : cases) {
        // A 1025-unit buffer is wide enough for every case, so no case here is cut.
        WCHAR text[1025] = {};
        ui::FormatOptionText(c.format, c.value, text, 1025);
        EXPECT_EQ(std::u16string(text), c.shown);
    }
    // The result is cut to the buffer.
    WCHAR small[4] = {};
    // A 4-unit buffer keeps three characters and the terminator: 123456 becomes 123, and 3 is
    // returned.
    EXPECT_EQ(ui::FormatOptionText(u"%d", 123456, small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"123");
}

TEST_F(ChoiceControlsTest, TabsShowTheControlsOfTheSelectedTab)
{
    const std::uint16_t first[] = {2600};
    const std::uint16_t second[] = {2601, 2602};
    // The first tab owns control 2600, the second 2601 and 2602; the data holds 2 tabs.
    const ui::TabRecord tabs[] = {{370, 1, first}, {371, 2, second}};
    ui::TabData data{6, 2, tabs};
    OpenPage({{0, 0, 5, 5, 200, 20, 2599, 0, 0, u"", u"SysTabControl32"},
              {kStatic, 0, 5, 30, 50, 10, 2600, 0, 0, u"a"},
              {kStatic, 0, 5, 45, 50, 10, 2601, 0, 0, u"b"},
              {kStatic, 0, 5, 60, 50, 10, 2602, 0, 0, u"c"}},
             kChoiceHandlers);
    // OpenPage created the tab control with type 0, so the type and its data are set afterwards
    // and the init handler called directly.
    Item(2599)->controlType = 104;
    Item(2599)->extraData = &data;
    ui::InitTabControl(context_, &page_, Item(2599));
    EXPECT_EQ(SendMessageW(Control(2599), TCM_GETITEMCOUNT, 0, 0), 2);
    // After init only the first tab's control is visible.
    EXPECT_TRUE(driver_.visible(Control(2600)));
    EXPECT_FALSE(driver_.visible(Control(2601)));
    // Moving the selection and handing the handler the TCN_SELCHANGE notification must hide 2600
    // and show both of the second tab's controls; the handler returns 0.
    SendMessageW(Control(2599), TCM_SETCURSEL, 1, 0);
    NMHDR header{Control(2599), 2599, TCN_SELCHANGE};
    EXPECT_EQ(ui::TabControlMessage(context_, &page_, Item(2599), WM_NOTIFY, 2599, reinterpret_cast<LPARAM>(&header)), 0);
    EXPECT_FALSE(driver_.visible(Control(2600)));
    EXPECT_TRUE(driver_.visible(Control(2601)));
    EXPECT_TRUE(driver_.visible(Control(2602)));
}

TEST_F(ChoiceControlsTest, ThePageTreeListsPagesAndTheirControlsWithValues)
{
    SetItemOption(context_, dmOrientation, option_ids::BF_dmOrientation_2);
    OpenPage({{0, 0, 5, 5, 200, 150, 2700, 105, 0, u"", u"SysTreeView32"},
              {kStatic, 0, 5, 160, 50, 10, 2701, 0, dmOrientation}},
             kChoiceHandlers);
    // The page symbol becomes the text of the tree's root.
    page_.symbol = "KSD_IDD_TEST";
    ui::InitPageTree(context_, &page_, Item(2700));
    const HWND tree = Control(2700);
    const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_NE(root, nullptr);
    // Reads an entry's text and checks its lParam, which the tree sets to the context pointer on
    // every entry read here.
    const auto textOf = [&](HTREEITEM entry) {
        WCHAR text[200] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT | TVIF_PARAM;
        item.hItem = entry;
        item.pszText = text;
        item.cchTextMax = 200;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(context_));
        return std::u16string(text);
    };
    EXPECT_EQ(textOf(root), u"KSD_IDD_TEST");
    auto entry = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
    EXPECT_EQ(textOf(entry), u"none");  // the tree itself has no symbol
    entry =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(entry)));
    // A control's entry joins its item's symbol and its current option id with a fullwidth colon.
    EXPECT_EQ(textOf(entry), u"KSD_dmOrientation\uFF1A2175");  // the option id of landscape
}

TEST_F(ChoiceControlsTest, LinkedStepsMoveEachControlWithinItsRange)
{
    // Both values start next to an end of their ranges, so one step overshoots: 998 + 5 is clamped
    // to 999, 21 - 5 to 20.
    SetItemValue(context_, dmCopies, 998);
    SetItemValue(context_, rdmScaleH, 21);
    OpenPage({{kButton, BS_PUSHBUTTON, 5, 5, 40, 14, 2800, 21, 0, u"+"},
              {kStatic, 0, 5, 25, 40, 10, 2801, 0, dmCopies},
              {kStatic, 0, 5, 40, 40, 10, 2802, 0, rdmScaleH},
              {kStatic, 0, 5, 55, 40, 10, 2803, 0, dmOrientation}},
             kChoiceHandlers);
    // Four entries, the last naming control 9999, which is not on the page; it must not stop the
    // other steps.
    const ui::StepEntry steps[] = {{2801, 5}, {2802, -5}, {2803, 1}, {9999, 1}};
    ui::StepData data{5, 4, steps};
    Item(2800)->extraData = &data;
    const std::uint32_t orientation = GetItemValue(context_, dmOrientation);
    // StepLinkedValues returns 1 here and for the item with no step data.
    EXPECT_EQ(ui::StepLinkedValues(context_, &page_, Item(2800)), 1);
    EXPECT_EQ(GetItemValue(context_, dmCopies), 999u);   // clamped to the maximum
    EXPECT_EQ(GetItemValue(context_, rdmScaleH), 20u);   // and to the minimum
    EXPECT_EQ(GetItemValue(context_, dmOrientation), orientation);  // no range: not stepped
    // Without step data nothing moves.
    EXPECT_EQ(ui::StepLinkedValues(context_, &page_, Item(2801)), 1);
}

TEST_F(ChoiceControlsTest, TheControlAtAPointIsTheLastVisibleOneThatContainsIt)
{
    OpenPage({{kStatic, 0, 0, 0, 100, 100, 2900, 1, 0, u"under"},
              {kStatic, 0, 20, 20, 20, 20, 2901, 1, 0, u"over"},
              {kStatic, 0, 60, 60, 20, 20, 2902, 1, 0, u"hidden"}},
             kChoiceHandlers);
    // State 1 on the item the test names hidden makes the hit test pass over it.
    Item(2902)->state = 1;
    const RECT over = driver_.rect(Control(2901));
    const RECT under = driver_.rect(Control(2900));
    const RECT hidden = driver_.rect(Control(2902));
    // The small static 2901 lies inside 2900 and comes later in the page, so it wins where both
    // contain the point.
    EXPECT_EQ(ui::FindControlAtPoint(&page_, over.left, over.top), Item(2901));
    EXPECT_EQ(ui::FindControlAtPoint(&page_, over.right - 1, over.bottom - 1), Item(2901));
    EXPECT_EQ(ui::FindControlAtPoint(&page_, over.right, over.top), Item(2900));  // right edge is outside
    // Over the hidden item the hit falls through to the large static under it.
    EXPECT_EQ(ui::FindControlAtPoint(&page_, hidden.left + 1, hidden.top + 1), Item(2900));
    // The point just past the large static's bottom-right corner lies in no control, so nullptr
    // comes back.
    EXPECT_EQ(ui::FindControlAtPoint(&page_, under.right, under.bottom), nullptr);
}

TEST_F(ChoiceControlsTest, ThePresetListShowsNoMoreRowsThanStoredPresetsAndDrawsTheirNames)
{
    // A stored count of 2 limits the rows to the first two offered options, although more are
    // offered.
    ui::WritePrinterIniText(context_, u"Count", u"2");
    // A stored name for the first preset replaces the option's text when the row is drawn; the row
    // text itself stays the option's.
    ui::WritePrinterIniText(context_, u"Plain paperName", u"Office standard");
    OpenPage({{kListBox, kOwnerDrawnList | LBS_HASSTRINGS, 5, 5, 200, 100, 2001, 50, dmMediaType}},
             kChoiceHandlers);
    const std::vector<std::uint16_t> offered = OfferedOf(2001);
    ASSERT_GT(offered.size(), 2u);
    EXPECT_EQ(driver_.rowData(Control(2001)), Widen({offered[0], offered[1]}));
    EXPECT_EQ(driver_.rowTexts(Control(2001))[0], u"Plain paper");

    const std::size_t leaks = driver_.gdiLeaks();
    const std::size_t painted = DrawnTexts(Control(2001)).size();
    // The DEVMODE bytes are kept to show that drawing a selected row writes no setting, and the
    // leak count that it frees what it creates.
    const std::vector<std::uint8_t> before = DevmodeBytes(context_);
    // One selected row drawn in a 108 by 107 rectangle must add exactly one text, the stored name.
    EXPECT_EQ(DrawRow(ui::PresetIconListMessage, 2001, 0, offered[0], RECT{0, 0, 108, 107}, ODS_SELECTED), 1);
    EXPECT_EQ(DrawnTexts(Control(2001)).size(), painted + 1);
    EXPECT_EQ(DrawnTexts(Control(2001)).back(), u"Office standard");
    EXPECT_EQ(DevmodeBytes(context_), before);  // drawing a row changes no setting
    EXPECT_EQ(driver_.gdiLeaks(), leaks);
}

}  // namespace
}  // namespace vexl::test
