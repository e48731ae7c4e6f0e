// Presets end to end on the package printer, through a property sheet of
// the preset page and the basic page: a new preset saved from the Change
// sub-sheet through the save dialog, picked on the basic page, moved,
// deleted and refreshed in the manager; the settings INI and the preset
// files after each step, and another process that sees the result.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/printer_facts.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_presets.h"
#include "platform/property_sheets.h"
#include "support/child_process.h"
#include "support/page_fixture.h"
#include "ui/pages/page_dialog.h"
#include "ui/services/stored_presets.h"

#include <string>
#include <vector>

namespace vexl::test {
namespace {

class PresetRoadTest : public PageTest {
protected:
    std::u16string Key(const std::u16string& key) { return IniText(ini_.c_str(), section_.c_str(), key.c_str()); }
    std::u16string Row(int row, const char16_t* suffix = u"")
    {
        return Key(u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + row)) + suffix);
    }
    std::vector<std::u16string> Names()
    {
        std::vector<std::u16string> names;
        for (int row = 0; row < GetPresetCount(context_); ++row) names.push_back(Row(row, u"Name"));
        return names;
    }
    std::u16string InFile(const std::u16string& file, const char16_t* key)
    {
        return IniText(file.c_str(), section_.c_str(), key);
    }
    void Store(int row, const std::u16string& name, std::uint32_t copies)
    {
        SetItemValue(context_, dmCopies, copies);
        SetItemString(context_, FindItem(context_, wdmPresetName), name.c_str());
        WCHAR file[MAX_PATH] = {};
        ASSERT_TRUE(ui::MakeNewPresetFileName(context_, file));
        ASSERT_TRUE(AppendPresetEntry(context_, file, name.c_str(), u""));
        ASSERT_TRUE(ui::SaveStoredPreset(context_, row));
    }
    // A list row's rectangle as {left, top, right, bottom}.
    static std::vector<LONG> CellOf(HWND list, int row)
    {
        RECT cell{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
        return {cell.left, cell.top, cell.right, cell.bottom};
    }
    HWND CurrentPage(HWND frame) { return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)); }
};

TEST_F(PresetRoadTest, APresetIsSavedPickedMovedDeletedAndRefreshedThroughTheSheet)
{
    ClearPresetList(context_);
    Store(0, u"Standard", 1);
    Store(1, u"Draft", 2);
    ui::SelectPreset(context_, 0);
    SetItemOption(context_, rdmPresetNo, 119);
    ui_.answerMessageBoxesByDefault(true);

    const INT_PTR result = RunSheet({1001, 1002}, [&](HWND frame) {
        HWND presetPage = CurrentPage(frame);
        ASSERT_NE(presetPage, nullptr);
        EXPECT_EQ(ui_.rowTexts(Control(presetPage, 2001)).size(), 2u);
        // The presets are cells of 108 x 107 pixels side by side.
        EXPECT_EQ(CellOf(Control(presetPage, 2001), 1), (std::vector<LONG>{108, 0, 216, 107}));
        WritePng(frame, "presets_1001");

        // 1. Change: the sub-sheet offers a new preset; the save dialog names it.
        ui_.onDialogCaption(GetPrinterSectionName(context_), [&](HWND subSheet) {
            SetItemValue(context_, dmCopies, 4);
            HWND saveNew = GetDlgItem(subSheet, ui::kCmdSaveNewPreset);
            ASSERT_NE(saveNew, nullptr);
            ui_.onDialog(1032, [&](HWND save) {
                // A stored preset's name asks first; No keeps the dialog open.
                ui_.onMessageBox(u"Replace it?", IDNO);
                SetDlgItemTextW(save, 2452, u"Draft");
                ui_.pressButton(save, IDOK);
                SetDlgItemTextW(save, 2452, u"Four copies");
                SetDlgItemTextW(save, 2453, u"For the meeting");
                ui_.pressButton(save, IDOK);
            });
            ui_.click(saveNew);
            Pump();
        });
        Click(presetPage, 2003);
        EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Standard", u"Draft", u"Four copies"}));
        EXPECT_EQ(Row(2, u"Comment"), u"For the meeting");
        EXPECT_EQ(InFile(Row(2), u"dmCopies"), u"4");
        EXPECT_EQ(InFile(Row(2), u"wdmPresetName"), u"Four copies");
        EXPECT_EQ(GetItemOption(context_, rdmPresetNo), 121u);
        EXPECT_EQ(ui_.messageBoxLog().back().text, u"A preset of this name exists. Replace it?");

        // 2. Picked on the basic page.
        SendMessageW(frame, PSM_SETCURSEL, 1, 0);
        Pump();
        HWND basicPage = CurrentPage(frame);
        Select(basicPage, 2036, u"Standard");
        EXPECT_EQ(GetItemValue(context_, dmCopies), 1u);
        Select(basicPage, 2036, u"Four copies");
        EXPECT_EQ(GetItemValue(context_, dmCopies), 4u);
        EXPECT_EQ(GetItemOption(context_, rdmPresetNo), 121u);

        // 3. The manager: moved back, the old Draft deleted, refreshed from the printer.
        const std::u16string draftFile = Row(1);
        ui_.onDialog(1007, [&](HWND manager) {
            EXPECT_EQ(ui_.cursel(Control(manager, 2139)), 2);
            EXPECT_EQ(CellOf(Control(manager, 2139), 2), (std::vector<LONG>{216, 0, 324, 107}));
            WritePng(manager, "presets_1007");
            Click(manager, 2143);
            EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Standard", u"Four copies", u"Draft"}));
            EXPECT_EQ(Row(2), draftFile);
            SelectRow(manager, 2139, 2);
            ui_.onMessageBox(u"Delete the selected preset?", IDOK);
            Click(manager, 2140);
            EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Standard", u"Four copies"}));
            EXPECT_EQ(Key(u"Count"), u"2");
            EXPECT_EQ(Row(2), u"");
            Click(manager, 2141);
            SelectRow(manager, 2139, 1);
            ui_.pressButton(manager, 8);
        });
        Click(basicPage, 2037);
        EXPECT_EQ(GetItemOption(context_, rdmPresetNo), 120u);
        EXPECT_EQ(GetItemValue(context_, dmCopies), 4u);
        EXPECT_EQ(ui_.rowTexts(Control(basicPage, 2036)), (std::vector<std::u16string>{u"Standard", u"Four copies"}));
        ui_.pressButton(frame, IDOK);
    });
    EXPECT_GT(result, 0);

    // Another process sees the presets as they were left.
    EXPECT_EQ(RunInChildProcess([&] {
                  PurgeContextCache(TRUE);
                  DriverContext* other = Create();
                  if (other == nullptr) return 2;
                  ui::SelectPreset(other, 1);
                  WCHAR name[64] = {};
                  GetItemString(other, FindItem(other, wdmPresetName), name, 64);
                  const bool seen = GetPresetCount(other) == 2 && std::u16string(name) == u"Four copies" &&
                                    GetItemValue(other, dmCopies) == 4;
                  ReleaseDriverContext(other, kReleaseDestroy);
                  return seen ? 0 : 1;
              }),
              0);
}

}  // namespace
}  // namespace vexl::test
