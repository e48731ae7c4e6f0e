// Presets on the package printer's pages: the name lookups, the manager's
// row operations, loading preset files, the save dialog's name rules, the
// preset combos, the preset page's menu, and the whole road through a sheet
// that another process then sees.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/printer_facts.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_presets.h"
#include "platform/menus_host.h"
#include "support/child_process.h"
#include "message_count.h"
#include "support/page_fixture.h"
#include "ui/features/module_presets.h"
#include "ui/pages/file_dialogs.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/value_change.h"
#include "ui/services/stored_presets.h"

#include <string>
#include <vector>

namespace vexl::test {
namespace {

// Gives the decimal text of n for n from 0 to 99; larger values keep only their last two digits.
// For example, Digits(7) gives "7" and Digits(12) gives "12".
std::u16string Digits(int n)
{
    // The tens digit is always built and then cut off by substr(1) when n < 10. For n = 7 that
    // turns "0" into "" before '7' is appended.
    return std::u16string(1, static_cast<char16_t>(u'0' + n / 10 % 10)).substr(n < 10 ? 1 : 0) +
           static_cast<char16_t>(u'0' + n % 10);
}

// Fixture that stores preset lists, reads the settings INI back, and collects the message boxes
// the pages raise.
class PresetTest : public PageTest {
protected:
    void TearDown() override
    {
        // Menus are reset before the base TearDown, so a menu handler installed through
        // windows::OnMenu does not carry over into the next test.
        windows::ResetMenus();
        PageTest::TearDown();
    }

    // Stored presets of these names, preset n printing n + 1 copies.
    void StorePresets(const std::vector<std::u16string>& names)
    {
        // The list is cleared first, so each call replaces the stored presets rather than adding
        // to them. Tests that call it twice start over each time.
        ClearPresetList(context_);
        for (std::size_t n = 0; n < names.size(); ++n) {
            // Preset n stores n + 1 copies. Row 2 (Photo in most tests) therefore reads back as 3
            // copies, and row 1 as 2.
            SetItemValue(context_, dmCopies, static_cast<std::uint32_t>(n + 1));
            SetItemString(context_, FindItem(context_, wdmPresetName), names[n].c_str());
            SetItemString(context_, FindItem(context_, wdmPresetComment), (u"About " + names[n]).c_str());
            // Each preset gets a fresh file. The list entry is appended before SaveStoredPreset
            // writes the current items into row n by its index.
            WCHAR file[MAX_PATH] = {};
            ASSERT_TRUE(ui::MakeNewPresetFileName(context_, file));
            ASSERT_TRUE(AppendPresetEntry(context_, file, names[n].c_str(), (u"About " + names[n]).c_str()));
            ASSERT_TRUE(ui::SaveStoredPreset(context_, static_cast<int>(n)));
        }
        ManagePresetSnapshots(context_, nullptr, 3);
        // Row 0 is made current, and rdmPresetNo is set to match. In the combo test the rows carry
        // 119, 120 and 121, so rdmPresetNo is 119 plus the row.
        ui::SelectPreset(context_, 0);
        SetItemOption(context_, rdmPresetNo, 119);
    }
    std::u16string Key(const std::u16string& key) { return IniText(ini_.c_str(), section_.c_str(), key.c_str()); }
    // Row 2's name is under "PresetList2Name". Path(2) reads "PresetList2", which holds the row's
    // preset file.
    std::u16string Name(int row) { return Key(u"PresetList" + Digits(row) + u"Name"); }
    std::u16string Path(int row) { return Key(u"PresetList" + Digits(row)); }
    std::vector<std::u16string> Names()
    {
        std::vector<std::u16string> names;
        // The loop is bounded by GetPresetCount, so keys left behind beyond the count are never
        // read.
        for (int row = 0; row < GetPresetCount(context_); ++row) names.push_back(Name(row));
        return names;
    }
    std::u16string Text(HWND page, WORD controlId) { return ui_.text(Control(page, controlId)); }
    std::vector<std::u16string> Boxes()
    {
        std::vector<std::u16string> texts;
        for (const auto& box : ui_.messageBoxLog()) texts.push_back(box.text);
        return texts;
    }
};

// ---- name lookups ---------------------------------------------------------------------------------

TEST_F(PresetTest, NamesAreFoundExactlyAndTheCurrentPresetFirst)
{
    // Draft is stored at rows 1 and 3, and the empty name at row 4. This lets the cases test
    // preference, duplicates and the empty string.
    StorePresets({u"Standard", u"Draft", u"Photo", u"Draft", u""});
    struct Case {
        const char16_t* name;
        int preferred;
        int found;
    } cases[] = {{u"Draft", -1, 1}, {u"Draft", 3, 3}, {u"Draft", 2, 1}, {u"draft", -1, -1},
                 {u"Standard", 0, 0}, {u"Photo ", -1, -1}, {u"", -1, 4}};
    // A preferred row wins only when its own name matches: preferred 3 finds 3, while preferred 2
    // (Photo) falls back to the first Draft at row 1. Matching is exact, so "draft" and "Photo "
    // find nothing. Failures print the preferred row.
    for (const Case& c : cases) EXPECT_EQ(ui::FindPresetByName(context_, c.name, c.preferred), c.found) << c.preferred;

    // Over the stored names: the later of the first equal pair; an empty name is no duplicate.
    EXPECT_EQ(ui::FindDuplicatePresetName(context_, nullptr, -1), 3);
    // Here only empty names repeat, at rows 1 and 3, and the expected -1 shows they are not
    // counted as duplicates.
    StorePresets({u"Standard", u"", u"Photo", u""});
    EXPECT_EQ(ui::FindDuplicatePresetName(context_, nullptr, -1), -1);

    // The manager's name edit against the others.
    StorePresets({u"Standard", u"Draft", u"Photo"});
    // With a manager window, the name compared is the text of edit 2145, checked against every row
    // except the one passed.
    HWND manager = OpenPage(1007);
    SetDlgItemTextW(manager, 2145, u"Photo");
    EXPECT_EQ(ui::FindDuplicatePresetName(context_, manager, 2), -1);  // its own name
    EXPECT_EQ(ui::FindDuplicatePresetName(context_, manager, 1), 1);   // taken: the edited row
    EXPECT_EQ(ui::FindDuplicatePresetName(context_, manager, 0), 2);   // from row 0: the one that has it
    SetDlgItemTextW(manager, 2145, u"New");
    EXPECT_EQ(ui::FindDuplicatePresetName(context_, manager, 1), -1);
}

// A preset's snapshot is taken with the items of that moment; once the page
// set-up adds the name and comment to them, the old snapshot is not read and
// the preset comes from its file.
TEST_F(PresetTest, ASnapshotOfAnotherItemSetIsNotRestored)
{
    StorePresets({u"Standard", u"Draft"});
    ui::SelectPreset(context_, 1);
    SettingItemDescriptor* comment = FindItem(context_, wdmPresetComment);
    // Sets bit 2 and clears bit 3 of the comment item's state. The item set then differs from the
    // one preset 1's snapshot was taken with.
    comment->stateBits = static_cast<std::uint16_t>((comment->stateBits & ~0xCu) | 0x4u);
    SetItemValue(context_, dmCopies, 9);
    ui::SelectPreset(context_, 1);
    // 2 is row 1's stored count, not the 9 just set, so the preset was read from its file.
    EXPECT_EQ(GetItemValue(context_, dmCopies), 2u);
    SetItemValue(context_, dmCopies, 9);
    ui::SelectPreset(context_, 1);  // a new snapshot of the larger set
    EXPECT_EQ(GetItemValue(context_, dmCopies), 2u);
}

// ---- the manager -----------------------------------------------------------------------------------

TEST_F(PresetTest, TheManagersButtonsFollowTheSelectedRow)
{
    // Stores rows presets, all named "P", and sets option 1544. It returns one character per
    // button, 'x' where the handler reports it disabled.
    const auto states = [this](int rows, int option) {
        std::vector<std::u16string> names(static_cast<std::size_t>(rows), u"P");
        StorePresets(names);
        SetItemOption(context_, 1544, static_cast<std::uint32_t>(option));
        std::string disabled;
        for (WORD control : {2143, 2144, 2140, 2142, 2705}) {
            PageItem item{};
            item.controlId = control;
            // The event starts undecided with a zero result. The handler must set decided, and the
            // result must match bits 2 and 3 that it wrote into the item's state.
            DisabledStateEvent event{&item, Page(1007), 0, control, 0, 0};
            EXPECT_EQ(ui::PresetModuleEvent(context_, kModuleEventMayShowControl, &event, nullptr), 1);
            EXPECT_EQ(event.decided, 1u);
            EXPECT_EQ(event.result, (item.state >> 2) & 3u);
            disabled += event.result != 0 ? 'x' : '.';
        }
        return disabled;
    };
    // back, next, delete, load, save
    EXPECT_EQ(states(1, 118), "xxx.x");  // only the default preset, none selected
    EXPECT_EQ(states(1, 119), "xxx..");
    EXPECT_EQ(states(4, 120), "x....");
    EXPECT_EQ(states(4, 121), ".....");
    EXPECT_EQ(states(4, 122), ".x...");
    EXPECT_EQ(states(16, 130), "...x.");
    PageItem other{};
    other.controlId = 2141;
    DisabledStateEvent event{&other, Page(1007), 0, 2141, 0, 0};
    // A control the preset module does not handle returns 0, leaving the decision to others.
    EXPECT_EQ(ui::PresetModuleEvent(context_, kModuleEventMayShowControl, &event, nullptr), 0);
}

// The stored copies follow row order (Photo 3, Booklet 4), so the settings loaded after a delete
// show which row became current.
TEST_F(PresetTest, TheManagerMovesAndDeletesRowsButNeverTheDefault)
{
    StorePresets({u"Standard", u"Draft", u"Photo", u"Booklet"});
    const std::u16string draftFile = Path(1);
    HWND manager = OpenPage(1007);
    ASSERT_EQ(ui_.rowTexts(Control(manager, 2139)).size(), 4u);

    SelectRow(manager, 2139, 1);
    Click(manager, 2143);  // row 1 does not move onto the default
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Standard", u"Draft", u"Photo", u"Booklet"}));
    // Next moves the selected Draft from row 1 to row 2. Its comment and file move with it.
    Click(manager, 2144);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Standard", u"Photo", u"Draft", u"Booklet"}));
    EXPECT_EQ(Path(2), draftFile);  // the file moves with its name
    EXPECT_EQ(Key(u"PresetList2Comment"), u"About Draft");
    // The selection follows the moved row, and the name edit shows its name.
    EXPECT_EQ(ui_.cursel(Control(manager, 2139)), 2);
    EXPECT_EQ(Text(manager, 2145), u"Draft");

    // Delete asks first; Cancel keeps the row.
    ui_.onMessageBox(u"Delete the selected preset?", IDCANCEL);
    // Cancel on the question leaves the count at four.
    Click(manager, 2140);
    EXPECT_EQ(GetPresetCount(context_), 4);
    ui_.onMessageBox(u"Delete the selected preset?", IDOK);
    Click(manager, 2140);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Standard", u"Photo", u"Booklet"}));
    // After deleting row 2, the later rows shift up, and the key of the old last row is removed.
    EXPECT_EQ(Key(u"PresetList3"), u"");
    EXPECT_EQ(ui_.cursel(Control(manager, 2139)), 2);  // the same row index
    EXPECT_EQ(GetFileAttributesW(draftFile.c_str()) != INVALID_FILE_ATTRIBUTES, true);  // the file stays

    // Deleting the last row selects the new last row.
    ui_.onMessageBox(u"Delete the selected preset?", IDOK);
    Click(manager, 2140);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Standard", u"Photo"}));
    EXPECT_EQ(ui_.cursel(Control(manager, 2139)), 1);
    // Deleting Booklet at the end moves the selection to Photo, and Photo's 3 copies are loaded.
    EXPECT_EQ(GetItemValue(context_, dmCopies), 3u);  // Photo's settings are in force

    // The default preset is never deleted.
    SelectRow(manager, 2139, 0);
    // The log size is kept so the last check can prove no question was asked for row 0.
    const std::size_t boxes = ui_.messageBoxLog().size();
    Click(manager, 2140);
    EXPECT_EQ(GetPresetCount(context_), 2);
    EXPECT_EQ(ui_.messageBoxLog().size(), boxes);
}

TEST_F(PresetTest, EditingANameInTheManagerRewritesOnlyWhatMayBeWritten)
{
    StorePresets({u"Standard", u"Draft", u"Locked"});
    const std::u16string locked = Path(2);
    // Writes Readonly=1 into the third preset's own file, which the manager treats as read-only.
    WritePrivateProfileStringW(section_.c_str(), u"Readonly", u"1", locked.c_str());
    // The file's copy count is saved so it can be compared after the current settings change to 9.
    const std::u16string before = IniText(locked.c_str(), section_.c_str(), u"dmCopies");
    HWND manager = OpenPage(1007);

    SelectRow(manager, 2139, 1);
    // Typing renames both the list entry and the wdmPresetName key inside the preset's file.
    Type(manager, 2145, u"Quick draft");
    EXPECT_EQ(Name(1), u"Quick draft");
    EXPECT_EQ(IniText(Path(1).c_str(), section_.c_str(), u"wdmPresetName"), u"Quick draft");

    // A read-only preset keeps its file; only its listed name changes.
    SelectRow(manager, 2139, 2);
    // Copies are set to 9 so a rewrite of the locked file would show in dmCopies.
    SetItemValue(context_, dmCopies, 9);
    Type(manager, 2145, u"Kept");
    EXPECT_EQ(Name(2), u"Kept");
    EXPECT_EQ(IniText(locked.c_str(), section_.c_str(), u"dmCopies"), before);
    EXPECT_EQ(IniText(locked.c_str(), section_.c_str(), u"wdmPresetName"), u"Locked");

    // An empty name is refused.
    ui_.answerMessageBoxesByDefault(true);
    // The name is cleared while the edit has focus. Moving focus away triggers the check that
    // raises the message box.
    ui_.setFocus(Control(manager, 2145));
    SetWindowTextW(Control(manager, 2145), u"");
    ui_.setFocus(manager);
    Pump();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), u"Enter a name for the preset.");
    // The refused empty name leaves the last accepted name in the list.
    EXPECT_EQ(Name(2), u"Kept");
}

TEST_F(PresetTest, TheManagerDoesNotCloseWhileTwoPresetsShareAName)
{
    // Rows 1 and 2 share "Draft", so closing must be refused until one is renamed.
    StorePresets({u"Standard", u"Draft", u"Draft"});
    ui_.answerMessageBoxesByDefault(true);
    bool stayed = false;
    const INT_PTR result = RunModalPage(1007, [&](HWND manager) {
        // Button 8 closes the manager. The first press must leave the window open, with the later
        // duplicate selected and focus in the name edit.
        ui_.pressButton(manager, 8);
        stayed = IsWindow(manager) && Page(1007)->window != nullptr;
        EXPECT_EQ(ui_.cursel(Control(manager, 2139)), 2);  // the later of the two
        EXPECT_EQ(ui_.focus(), Control(manager, 2145));
        Type(manager, 2145, u"Draft 2");
        ui_.pressButton(manager, 8);
    });
    EXPECT_TRUE(stayed);
    // After the rename the second press closes it, and the modal result is the button id 8.
    EXPECT_EQ(result, 8);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Standard", u"Draft", u"Draft 2"}));
}

TEST_F(PresetTest, ACancelledChangeSheetLeavesNoSaveRequestAndNoStaleWatermark)
{
    StorePresets({u"Standard", u"Draft"});
    HWND page = OpenSheetPage(1001);
    // Turns the watermark on with slot 99, so the cancel path has a stale slot to reset to 0.
    SetItemValue(context_, rdmFuncSelectWaterMark, 1);
    SetItemValue(context_, rdmWmID, 99);  // a stamp slot that no longer exists
    bool offered = false;
    ui_.onDialogCaption(GetPrinterSectionName(context_), [&](HWND sheet) {
        // Records whether the Change sub-sheet offers the save-new command, then cancels the
        // sub-sheet.
        offered = GetDlgItem(sheet, ui::kCmdSaveNewPreset) != nullptr;
        ui_.pressButton(sheet, IDCANCEL);
    });
    Click(page, 2003);
    EXPECT_TRUE(offered);
    // The save request was for that sheet only.
    EXPECT_EQ(context_->workArea->UiFlags & 0xD0000000u, 0u);
    EXPECT_EQ(GetItemValue(context_, rdmFuncSelectWaterMark), 0u);
    EXPECT_EQ(GetItemValue(context_, rdmWmID), 0u);
    EXPECT_EQ(GetPresetCount(context_), 2);

    // Nor does a cancelled save dialog.
    ui_.onDialog(1032, [&](HWND save) { ui_.pressButton(save, IDCANCEL); });
    // The save dialog is opened by sending the command directly. Cancelling it must leave bit
    // 0x10000000 clear and the count unchanged.
    SendMessageW(page, WM_COMMAND, ui::kCmdSaveNewPreset, 0);
    Pump();
    EXPECT_EQ(context_->workArea->UiFlags & 0x10000000u, 0u);
    EXPECT_EQ(GetPresetCount(context_), 2);
}

// ---- saving into the current preset from a sheet -------------------------------------------------

TEST_F(PresetTest, SavingIntoAPresetOfAnotherNameAsksFirst)
{
    StorePresets({u"Standard", u"Draft", u"Photo"});
    ui::SelectPreset(context_, 1);
    // 120 makes row 1 (Draft) current, so saving under Photo's name is saving over another preset.
    SetItemOption(context_, rdmPresetNo, 120);
    HWND page = OpenSheetPage(1002);
    // Each save sets 9 copies and a name, then sends the save-into command. An answer of 0 scripts
    // no reply to the question.
    const auto save = [&](const char16_t* name, int answer) {
        SetItemValue(context_, dmCopies, 9);
        SetItemString(context_, FindItem(context_, wdmPresetName), name);
        if (answer != 0) ui_.onMessageBox(u"Replace it?", answer);
        SendMessageW(page, WM_COMMAND, ui::kCmdSaveIntoPreset, 0);
        Pump();
    };
    // Photo's stored count ("3") is kept to show that the No answer writes nothing.
    const std::u16string photo = IniText(Path(2).c_str(), section_.c_str(), u"dmCopies");

    save(u"Photo", IDNO);  // kept apart: nothing written
    EXPECT_EQ(GetItemOption(context_, rdmPresetNo), 120u);
    EXPECT_EQ(IniText(Path(2).c_str(), section_.c_str(), u"dmCopies"), photo);

    save(u"Photo", IDYES);  // Photo becomes current and takes the settings
    EXPECT_EQ(GetItemOption(context_, rdmPresetNo), 121u);
    EXPECT_EQ(IniText(Path(2).c_str(), section_.c_str(), u"dmCopies"), u"9");

    ui_.answerMessageBoxesByDefault(true);
    save(u"Standard", 0);  // the default preset is never written
    // Preset 0 keeps its stored count of 1.
    EXPECT_EQ(Boxes().back(), u"This preset cannot be overwritten.");
    EXPECT_EQ(IniText(Path(0).c_str(), section_.c_str(), u"dmCopies"), u"1");

    // Row 2 is current after the Yes answer, so the unknown name renames that row.
    save(u"A new name", 0);  // a name no preset has renames the current one
    EXPECT_EQ(Name(2), u"A new name");
}

// ---- loading preset files -------------------------------------------------------------------------

TEST_F(PresetTest, LoadingTakesNamesFromTheFilesOrTheirFileNames)
{
    // Settings files made from a stored preset: one names itself, two do not.
    StorePresets({u"Standard", u"Source"});
    CreateDirectoryW(u"C:\\SETS", nullptr);
    // Each copy of Source's file has its name and comment keys deleted, since
    // WritePrivateProfileString with a null value removes the key.
    for (const char16_t* file : {u"C:\\SETS\\A.RST", u"C:\\SETS\\B.RST", u"C:\\SETS\\OFFICE.RST"}) {
        ASSERT_TRUE(CopyFileW(Path(1).c_str(), file, FALSE));
        WritePrivateProfileStringW(section_.c_str(), u"wdmPresetName", nullptr, file);
        WritePrivateProfileStringW(section_.c_str(), u"wdmPresetComment", nullptr, file);
    }
    WritePrivateProfileStringW(section_.c_str(), u"wdmPresetName", u"Named inside", u"C:\\SETS\\A.RST");
    WritePrivateProfileStringW(section_.c_str(), u"wdmPresetComment", u"Comment inside", u"C:\\SETS\\A.RST");
    // Count is forced to 1, so the list holds only Standard and loaded files are appended from row
    // 1.
    WritePrivateProfileStringW(section_.c_str(), u"Count", u"1", ini_.c_str());
    HWND manager = OpenPage(1007);
    // The open dialog's check writes a file made on another printer back
    // with the name in force: here there is none.
    const auto choose = [this](std::u16string names) {
        SetItemString(context_, FindItem(context_, wdmPresetName), u"");
        // The dialog opens in the folder it last gave.
        WritePrivateProfileStringW(section_.c_str(), ui::RememberedFolderKey(Page(4001)), u"C:\\SETS", ini_.c_str());
        ui_.onDialog(4001, [this, names](HWND dialog) {
            // Field 1152 of the open dialog takes the chosen names, either a single file or
            // several separated by spaces.
            SetDlgItemTextW(dialog, 1152, names.c_str());
            ui_.pressButton(dialog, IDOK);
        });
    };

    // One file, named after its file.
    choose(u"OFFICE.RST");
    Click(manager, 2142);
    // A file without a name inside is listed under its file name, minus the extension.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Standard", u"OFFICE"}));
    EXPECT_EQ(Path(1), u"C:\\SETS\\OFFICE.RST");

    // Several files: each in order, named inside or after its file.
    choose(u"A.RST B.RST");
    Click(manager, 2142);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Standard", u"OFFICE", u"Named inside", u"B"}));
    EXPECT_EQ(Key(u"PresetList2Comment"), u"Comment inside");
    EXPECT_EQ(Path(3), u"C:\\SETS\\B.RST");
    EXPECT_EQ(ui_.cursel(Control(manager, 2139)), 3);
    // Option 1544 follows the last loaded row: 122 for row 3, as 119 plus the row.
    EXPECT_EQ(GetItemOption(context_, 1544), 122u);
}

TEST_F(PresetTest, ChosenFilesAreSplitOnlyInTheSeveralFileForm)
{
    struct Case {
        const char16_t* text;
        int offset;
        std::vector<std::u16string> files;
    } cases[] = {
        {u"C:\\x\\My Set.rst", 5, {u"C:\\x\\My Set.rst"}},
        {u"C:\\x a.rst b.rst", 5, {u"C:\\x\\a.rst", u"C:\\x\\b.rst"}},
        {u"C:\\ a.rst", 4, {u"C:\\a.rst"}},
        {u"C:\\x\\a.rst", 0, {u"C:\\x\\a.rst"}},
        {u"C:\\x a.rst  b.rst", 5, {u"C:\\x\\a.rst", u"C:\\x\\b.rst"}},
    };
    // The offset points at the first file name. In case one it follows a backslash, so the text
    // stays whole despite its space. In cases two and five a space follows the folder, so each
    // name is joined to it and repeated spaces are skipped. The folder "C:\" already ends in a
    // backslash, so none is added.
    for (const Case& c : cases) EXPECT_EQ(ui::SplitChosenFiles(c.text, c.offset), c.files);
}

// ---- the save dialog ------------------------------------------------------------------------------

TEST_F(PresetTest, TheSaveDialogKeepsNamesApartAndTheDefaultUnwritten)
{
    struct Case {
        const char* what;
        std::uint32_t current;  // rdmPresetNo before
        std::u16string name;
        int answer;  // to the Yes/No question
        const char16_t* box;  // nullptr: none
        bool closes;
        std::uint32_t after;  // rdmPresetNo after OK
    };
    // rdmPresetNo 118 stands for no stored preset being current, and 120 for Draft. A name that
    // replaces Photo makes 121 current.
    const std::vector<Case> cases = {
        {"a new name", 118, u"Fresh", 0, nullptr, true, 118},
        {"the default preset's name", 118, u"Standard", 0, u"This preset cannot be overwritten.", false, 118},
        {"another preset's name, replaced", 118, u"Photo", IDYES, u"A preset of this name exists. Replace it?", true,
         121},
        {"another preset's name, kept", 118, u"Photo", IDNO, u"A preset of this name exists. Replace it?", false,
         118},
        {"the current preset's own name", 120, u"Draft", 0, nullptr, true, 120},
        {"a name of another preset while one is current", 120, u"Photo", 0, u"Another preset has this name.", false,
         120},
        {"a read-only preset", 118, u"Locked", 0, u"This preset cannot be overwritten.", false, 118},
        {"no name", 118, u"", 0, u"Enter a name for the preset.", false, 118},
    };
    StorePresets({u"Standard", u"Draft", u"Photo", u"Locked"});
    WritePrivateProfileStringW(section_.c_str(), u"Readonly", u"1", Path(3).c_str());
    ui_.answerMessageBoxesByDefault(true);
    for (const Case& c : cases) {
        // The label names the failing case, since every case shares the same assertions.
        SCOPED_TRACE(c.what);
        SetItemOption(context_, rdmPresetNo, c.current);
        if (c.answer != 0) ui_.onMessageBox(u"Replace it?", c.answer);
        // The log size before the dialog lets the check read the first box this case raised.
        const std::size_t boxes = ui_.messageBoxLog().size();
        bool closed = true;
        std::uint32_t chosen = 0;
        const INT_PTR result = RunModalPage(1032, [&](HWND page) {
            SetDlgItemTextW(page, 2452, c.name.c_str());
            ui_.pressButton(page, IDOK);
            // The option is read right after OK, before any cancel, so it shows what OK alone
            // chose.
            chosen = GetItemOption(context_, rdmPresetNo);
            // A window still open after OK means the dialog refused the name. Cancel then closes
            // it with IDCANCEL.
            if (IsWindow(page) && Page(1032)->window != nullptr) {
                closed = false;
                ui_.pressButton(page, IDCANCEL);
            }
        });
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(result, c.closes ? IDOK : IDCANCEL);
        EXPECT_EQ(chosen, c.after);
        if (c.box == nullptr) {
            EXPECT_EQ(ui_.messageBoxLog().size(), boxes);
        } else {
            ASSERT_GT(ui_.messageBoxLog().size(), boxes);
            EXPECT_EQ(ui_.messageBoxLog()[boxes].text, c.box);
        }
    }
    // With 16 presets a new one is refused.
    StorePresets(std::vector<std::u16string>(16, u"P"));
    SetItemOption(context_, rdmPresetNo, 118);
    RunModalPage(1032, [&](HWND page) {
        SetDlgItemTextW(page, 2452, u"Seventeenth");
        ui_.pressButton(page, IDOK);
        if (IsWindow(page)) ui_.pressButton(page, IDCANCEL);
    });
    EXPECT_EQ(Boxes().back(), u"16 presets are stored. Delete one before saving another.");
}

TEST_F(PresetTest, TheSaveDialogProposesACopyOfAStoredPresetsName)
{
    StorePresets({u"Standard", u"Draft"});
    ui::SelectPreset(context_, 1);
    // With Draft current, the dialog proposes "Copy of " followed by its name.
    SetItemOption(context_, rdmPresetNo, 120);
    std::u16string shown;
    RunModalPage(1032, [&](HWND page) {
        shown = Text(page, 2452);
        ui_.pressButton(page, IDCANCEL);
    });
    EXPECT_EQ(shown, u"Copy of Draft");
}

// ---- the preset combos and the preset page --------------------------------------------------------

TEST_F(PresetTest, ChoosingAPresetInACombo)
{
    StorePresets({u"Standard", u"Draft", u"Photo"});
    HWND page = OpenSheetPage(1002);
    EXPECT_EQ(ui_.rowTexts(Control(page, 2036)), (std::vector<std::u16string>{u"Standard", u"Draft", u"Photo"}));
    // Each row's data is its rdmPresetNo value, 119 plus the row.
    EXPECT_EQ(ui_.rowData(Control(page, 2036)), (std::vector<ULONG_PTR>{119, 120, 121}));
    EXPECT_EQ(ui_.cursel(Control(page, 2036)), 0);
    // Counts PSM_CHANGED messages sent to the sheet frame, so the reselect below can show no new
    // change was signalled.
    MessageCount::Watch(Frame(page), PSM_CHANGED);

    Select(page, 2036, u"Photo");
    EXPECT_EQ(GetItemOption(context_, rdmPresetNo), 121u);
    // Photo is row 2, so its 3 copies are loaded, and control 2388 shows its name.
    EXPECT_EQ(GetItemValue(context_, dmCopies), 3u);
    EXPECT_EQ(Text(page, 2388), u"Photo");
    const int changes = MessageCount::count();
    EXPECT_GE(changes, 1);

    // The preset that is current already is not loaded again.
    ui::ClearChangeMarks(context_);
    SetItemValue(context_, dmCopies, 7);
    ui::ClearChangeMarks(context_);
    Select(page, 2036, u"Photo");
    EXPECT_EQ(GetItemValue(context_, dmCopies), 7u);
    EXPECT_EQ(MessageCount::count(), changes);
}

TEST_F(PresetTest, ThePresetPagesMenuOffersWhatItsButtonsAllow)
{
    StorePresets({u"Standard", u"Draft"});
    HWND page = OpenSheetPage(1001);
    HWND list = Control(page, 2001);
    std::vector<windows::MenuShown> shown;
    // Returning 0 chooses no entry, so the first menu only records what was offered.
    windows::OnMenu([&](const windows::MenuShown& menu) {
        shown.push_back(menu);
        return 0u;
    });
    ui_.rightClick(list, 150, 40);
    Pump();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, page);
    ASSERT_EQ(shown[0].items.size(), 2u);
    EXPECT_EQ(shown[0].items[0].id, 20003u);  // Manage
    EXPECT_EQ(shown[0].items[1].id, 20002u);  // Change
    EXPECT_EQ(shown[0].items[0].flags & MF_GRAYED, 0u);
    EXPECT_EQ(shown[0].items[1].flags & MF_GRAYED, 0u);

    // A disabled Change button greys its entry; the Manage entry opens the manager.
    Item(1001, 2003)->state = static_cast<std::uint16_t>(Item(1001, 2003)->state | (1u << 2));
    bool managerOpened = false;
    ui_.onDialog(1007, [&](HWND manager) {
        managerOpened = true;
        ui_.pressButton(manager, 8);
    });
    windows::OnMenu([&](const windows::MenuShown& menu) {
        shown.push_back(menu);
        // Returning 20003 chooses Manage, which must open the manager dialog.
        return 20003u;
    });
    ui_.rightClick(list, 40, 40);
    Pump();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].items[0].flags & MF_GRAYED, 0u);
    EXPECT_NE(shown[1].items[1].flags & MF_GRAYED, 0u);
    EXPECT_TRUE(managerOpened);
    // The menu and the manager leave row 0 current.
    EXPECT_EQ(GetItemOption(context_, rdmPresetNo), 119u);
}

}  // namespace
}  // namespace vexl::test
