// The package's own presets as a person meets them on a printer added
// through the spooler: a preset picked on the basic page prints what its name
// promises, and the preset page's icon of each preset shows its settings.
#include "added_printer_sheet.h"

#include "common/core/item_ids.h"
#include "ui/pages/page_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kBasicPresetCombo = 2036;
constexpr WORD kPresetIconList = 2001;

class PackagePresetsRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    }

    std::string JobListing(const std::vector<std::uint8_t>& devmode)
    {
        return PrintDemoListing(addedName_, devmode, machine_.host(u"C:\\standin\\spool\\job-1.bin"));
    }
};

// The presets picked in turn on the basic page; the last one picked prints.
// Draft after Two-sided shows that the default preset takes duplex back.
TEST_F(PackagePresetsRoad, APresetPickedOnTheBasicPagePrintsWhatItsNamePromises)
{
    struct Case {
        std::vector<std::u16string> picks;
        const char* duplexLine;
    };
    const Case cases[] = {
        {{u"Two-sided"}, "@PJL SET DUPLEX=ON"},
        {{u"Two-sided", u"Draft"}, "@PJL SET DUPLEX=OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picks.size() << " picks");
        std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            for (const std::u16string& pick : c.picks) Select(basic, kBasicPresetCombo, pick);
            if (c.picks.size() == 1) WritePng(frame, "preset-two-sided-1002");
        });
        const bool twoSided = c.picks.back() == u"Two-sided";
        EXPECT_EQ(AsDevmode(out)->dmDuplex, twoSided ? DMDUP_VERTICAL : DMDUP_SIMPLEX);
        const std::string listing = JobListing(out);
        EXPECT_NE(listing.find(c.duplexLine), std::string::npos) << listing.substr(0, 3000);
    }
}

// The preset page draws each preset's icon from its own settings: the
// two-sided preset's thumbnail is not the one-sided default's.
TEST_F(PackagePresetsRoad, ThePresetPageDrawsEachPresetWithItsOwnSettings)
{
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunAddedSheet(out, in, [&](HWND frame) {
        HWND page = ShowSheetPage(frame, 1001);
        ASSERT_NE(page, nullptr);
        HWND list = Control(page, kPresetIconList);
        ASSERT_EQ(ui_.rowTexts(list).size(), 2u);
        WritePng(frame, "preset-icons-1001");
        const windows::WindowPicture picture = ui_.picture(frame);
        const RECT frameRect = ui_.rect(frame);
        const RECT listRect = ui_.rect(list);
        // The thumbnail part of a cell (its top three quarters) as the
        // pixels that stand off the cell's own colour, so that the selected
        // cell compares with the others.
        const auto thumbnail = [&](int row) {
            RECT cell{};
            SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
            std::vector<bool> ink;
            const int left = picture.client.x + listRect.left - frameRect.left + cell.left;
            const int top = picture.client.y + listRect.top - frameRect.top + cell.top;
            const COLORREF background = picture.at(left + 1, top + 1);
            for (int y = 0; y < (cell.bottom - cell.top) * 3 / 4; ++y)
                for (int x = 0; x < cell.right - cell.left; ++x) ink.push_back(picture.at(left + x, top + y) != background);
            return ink;
        };
        SelectRow(page, kPresetIconList, 0);
        const std::vector<bool> draft = thumbnail(0);
        const std::vector<bool> twoSided = thumbnail(1);
        ASSERT_FALSE(draft.empty());
        EXPECT_NE(draft, twoSided);
        PressSheetButton(frame, PSBTN_CANCEL);
    });
}

// A preset saved as new from the Change sub-sheet is offered at once by the
// basic page the person saw before (its preset combo lists the new preset
// and shows it as the current one), and the sheet's OK keeps it.
TEST_F(PackagePresetsRoad, APresetSavedFromTheChangeSheetIsOfferedOnTheBasicPage)
{
    const std::u16string name = u"Four copies";
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    bool saved = false;
    RunAddedSheet(out, in, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        EXPECT_EQ(ui_.rowTexts(Control(basic, kBasicPresetCombo)), (std::vector<std::u16string>{u"Draft", u"Two-sided"}));
        Type(basic, 2048, u"4");
        HWND presets = ShowSheetPage(frame, 1001);
        ui_.onDialogCaption(addedName_, [&](HWND subSheet) {
            ui_.onDialog(1032, [&](HWND save) {
                saved = true;
                SetDlgItemTextW(save, 2452, name.c_str());
                ui_.pressButton(save, IDOK);
            });
            ui_.click(GetDlgItem(subSheet, ui::kCmdSaveNewPreset));
            Pump();
            if (IsWindow(subSheet)) PressSheetButton(subSheet, PSBTN_OK);
        });
        Click(presets, 2003);
        basic = ShowSheetPage(frame, 1002);
        EXPECT_EQ(ui_.rowTexts(Control(basic, kBasicPresetCombo)),
                  (std::vector<std::u16string>{u"Draft", u"Two-sided", name}));
        EXPECT_EQ(ui_.text(Control(basic, kBasicPresetCombo)), name);
        EXPECT_EQ(ui_.text(Control(basic, 2388)), name);
        WritePng(frame, "preset-saved-from-change-1002");
        PressSheetButton(frame, PSBTN_OK);
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(AsDevmode(out)->dmCopies, 4);
}

// The Change sub-sheet changes the preset it was opened on: a change made in
// it keeps that preset named, and "Save preset" (clicked, or the sub-sheet's
// OK as Enter presses it) saves the change into it, on a machine of either
// language.
class PresetChangeRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    }
};

TEST_P(PresetChangeRoad, TheChangeSheetKeepsItsPresetNamedAndSavesIntoIt)
{
    const std::u16string twoSided = GetParam() == UiLanguage::US ? u"Two-sided" : u"Beidseitig";
    const std::u16string ini = u"C:\\_vexl\\TZ16E170.ini";
    struct Ending {
        const char* label;
        bool clickSave;  // the "Save preset" button, else the sub-sheet's OK
    };
    for (const Ending ending : {Ending{"Save preset clicked", true}, Ending{"the sub-sheet's OK", false}}) {
        SCOPED_TRACE(ending.label);
        const std::u16string file = IniText(ini.c_str(), addedName_.c_str(), u"PresetList1");
        ASSERT_NE(file, u"<absent>");
        std::u16string namedInSubSheet, comboInSubSheet;
        std::vector<std::u16string> boxes;
        bool opened = false;
        bool nup = false;
        const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            HWND presets = ShowSheetPage(frame, 1001);
            ASSERT_NE(presets, nullptr);
            SelectRow(presets, kPresetIconList, 1);
            ui_.onDialogCaption(addedName_, [&](HWND subSheet) {
                opened = true;
                HWND edit = ShowSheetPage(subSheet, 1003);
                ASSERT_NE(edit, nullptr);
                const bool nupBefore = ui_.checked(Control(edit, 2084)) != 0;
                Click(edit, 2084);
                Pump();
                nup = ui_.checked(Control(edit, 2084)) != 0;
                EXPECT_NE(nup, nupBefore);
                namedInSubSheet = ui_.text(Control(edit, 2389));
                comboInSubSheet = ui_.text(Control(edit, 2078));
                const std::size_t before = ui_.messageBoxLog().size();
                if (ending.clickSave) {
                    ASSERT_NE(GetDlgItem(subSheet, ui::kCmdSaveIntoPreset), nullptr);
                    ui_.click(GetDlgItem(subSheet, ui::kCmdSaveIntoPreset));
                    Pump();
                } else {
                    PressSheetButton(subSheet, PSBTN_OK);
                }
                for (std::size_t i = before; i < ui_.messageBoxLog().size(); ++i)
                    boxes.push_back(ui_.messageBoxLog()[i].text);
                if (IsWindow(subSheet)) PressSheetButton(subSheet, PSBTN_CANCEL);
            });
            Click(presets, 2003);
        });
        EXPECT_TRUE(opened);
        EXPECT_EQ(namedInSubSheet, twoSided);
        EXPECT_EQ(comboInSubSheet, twoSided);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : std::string(boxes[0].begin(), boxes[0].end()));
        EXPECT_EQ(IniText(ini.c_str(), addedName_.c_str(), u"Count"), u"2");
        EXPECT_EQ(IniText(ini.c_str(), addedName_.c_str(), u"PresetList1Name"), twoSided);
        // The preset holds the change now, and the sheet hands it back as that preset.
        EXPECT_EQ(ValueIn(out, rdmPresetNo), 1u);
        EXPECT_EQ(ValueIn(out, rdmFuncSelectNup), nup ? 1u : 0u);
        const std::vector<std::uint8_t> again = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            HWND presets = ShowSheetPage(frame, 1001);
            ASSERT_NE(presets, nullptr);
            SelectRow(presets, kPresetIconList, 0);
            SelectRow(presets, kPresetIconList, 1);
        });
        EXPECT_EQ(ValueIn(again, rdmFuncSelectNup), nup ? 1u : 0u);
    }
}

// Enter in the Change sub-sheet presses "Save preset" with the focus still
// in the edit the person typed in: that edit is left first. A value it
// refuses (copies of 0, a copy-guard text with a letter the code page
// lacks) is said once, the sub-sheet stays on the edit, and the preset's
// file is not written, neither then nor when the sub-sheet and the sheet
// are cancelled.
TEST_P(PresetChangeRoad, EnterOnSavePresetLeavesTheEditTypedInFirst)
{
    const std::u16string ini = u"C:\\_vexl\\TZ16E170.ini";
    struct Case {
        const char* label;
        WORD pageId, switchFirst, edit;
        std::u16string typed;
    };
    const Case cases[] = {{"copies of 0", 1002, 0, 2048, u"0"},
                          {"a copy-guard text in another script", 1003, 2927, 2928, u"COPY \u03a9mega"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::u16string file = IniText(ini.c_str(), addedName_.c_str(), u"PresetList1");
        const std::vector<std::uint8_t> stored = ReadHostFileBytes(machine_.host(file));
        ASSERT_FALSE(stored.empty());
        std::vector<std::u16string> boxes;
        bool opened = false, stayed = false, onEdit = false, unwritten = false;
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        RunAddedSheet(out, in, [&](HWND frame) {
            HWND presets = ShowSheetPage(frame, 1001);
            ASSERT_NE(presets, nullptr);
            SelectRow(presets, kPresetIconList, 1);
            ui_.onDialogCaption(addedName_, [&](HWND subSheet) {
                opened = true;
                HWND page = ShowSheetPage(subSheet, c.pageId);
                ASSERT_NE(page, nullptr);
                if (c.switchFirst != 0) Click(page, c.switchFirst);
                HWND edit = Control(page, c.edit);
                ui_.setFocus(edit);
                SendMessageW(edit, EM_SETSEL, 0, -1);
                ui_.type(edit, c.typed);
                const std::size_t before = ui_.messageBoxLog().size();
                ui_.key(VK_RETURN, true);
                ui_.key(VK_RETURN, false);
                Pump();
                for (std::size_t i = before; i < ui_.messageBoxLog().size(); ++i)
                    boxes.push_back(ui_.messageBoxLog()[i].text);
                stayed = IsWindow(subSheet) && CurrentSheetPage(subSheet) == page;
                onEdit = GetFocus() == edit;
                unwritten = ReadHostFileBytes(machine_.host(file)) == stored;
                if (IsWindow(subSheet)) PressSheetButton(subSheet, PSBTN_CANCEL);
            });
            Click(presets, 2003);
            PressSheetButton(frame, PSBTN_CANCEL);
        });
        EXPECT_TRUE(opened);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(stayed) << "the sub-sheet stays on the page of the edit";
        EXPECT_TRUE(onEdit) << "on the edit";
        EXPECT_TRUE(unwritten) << "the preset is not saved with the refused value";
        EXPECT_EQ(ReadHostFileBytes(machine_.host(file)), stored) << "nor after Cancel";
    }
}

// A name typed into a page's preset-name edit stays when the focus leaves
// it, on every page that has one, on a preset's settings and on the
// person's own (copies changed first); the next page shows it too.
TEST_P(PresetChangeRoad, ANameTypedIntoAPresetNameEditStays)
{
    struct Case {
        WORD pageId, edit, nextPage, nextEdit;
    };
    const Case cases[] = {{1001, 2408, 1002, 2388},
                          {1002, 2388, 1003, 2389},
                          {1003, 2389, 1004, 2390},
                          {1004, 2390, 1005, 2391},
                          {1005, 2391, 1002, 2388}};
    const std::u16string typed = u"Mein Satz";
    for (const bool own : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "page " << c.pageId << (own ? ", own settings" : ""));
            std::u16string shown, shownNext;
            std::vector<std::uint8_t> in = PrinterDevmode();
            std::vector<std::uint8_t> out(in.size(), 0);
            RunAddedSheet(out, in, [&](HWND frame) {
                if (own) Type(ShowSheetPage(frame, 1002), 2048, u"3");
                HWND page = ShowSheetPage(frame, c.pageId);
                ASSERT_NE(page, nullptr);
                Type(page, c.edit, typed);
                Pump();
                shown = ui_.text(Control(page, c.edit));
                HWND next = ShowSheetPage(frame, c.nextPage);
                shownNext = ui_.text(Control(next, c.nextEdit));
                PressSheetButton(frame, PSBTN_CANCEL);
            });
            EXPECT_EQ(shown, typed);
            EXPECT_EQ(shownNext, typed);
        }
}

// A change made in the Change sub-sheet and the sub-sheet then cancelled
// (its Cancel, or Esc) leaves the sheet as it was: the preset page still
// names the preset, and the sheet hands it back unchanged.
TEST_P(PresetChangeRoad, ACancelledChangeSheetLeavesThePresetNamed)
{
    // The change in the sub-sheet: a setting, or another preset chosen in its
    // own preset choice (which the presets page behind it showed too).
    for (const bool otherPreset : {false, true})
        for (const bool escape : {false, true})
            for (const int row : {0, 1}) {
                SCOPED_TRACE(testing::Message() << (otherPreset ? "another preset" : "a setting") << ", "
                                                << (escape ? "Esc" : "Cancel") << ", row " << row);
                bool opened = false, nupBefore = false;
                int named = -2;
                const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
                    HWND presets = ShowSheetPage(frame, 1001);
                    ASSERT_NE(presets, nullptr);
                    SelectRow(presets, kPresetIconList, row);
                    ui_.onDialogCaption(addedName_, [&](HWND subSheet) {
                        opened = true;
                        HWND edit = ShowSheetPage(subSheet, 1003);
                        ASSERT_NE(edit, nullptr);
                        nupBefore = ui_.checked(Control(edit, 2084)) != 0;
                        if (otherPreset)
                            SelectRow(edit, 2078, 1 - row);
                        else
                            Click(edit, 2084);
                        Pump();
                        if (escape) {
                            ui_.setFocus(Control(edit, 2084));
                            ui_.key(VK_ESCAPE, true);
                            ui_.key(VK_ESCAPE, false);
                            Pump();
                        }
                        if (IsWindow(subSheet)) PressSheetButton(subSheet, PSBTN_CANCEL);
                    });
                    Click(presets, 2003);
                    Pump();
                    named = ui_.cursel(Control(presets, kPresetIconList));
                });
                EXPECT_TRUE(opened);
                EXPECT_EQ(named, row);
                EXPECT_EQ(ValueIn(out, rdmPresetNo), static_cast<std::uint32_t>(row));
                EXPECT_EQ(ValueIn(out, rdmFuncSelectNup), nupBefore ? 1u : 0u);
            }
}

// A change made in a dialog opened from a page of the sheet (a number typed,
// a box checked), the dialog then left without its OK (Cancel, Esc, the
// close box), leaves the sheet as it was: the presets page and the basic
// page's preset choice name the preset the sheet holds, and the sheet hands
// that preset back. A change names no preset while the dialog runs, and the
// pages behind it followed.
TEST_P(PresetChangeRoad, ADialogLeftWithoutOkLeavesThePresetNamed)
{
    struct Change {
        WORD pageId, launcher, dialogId;
        std::vector<WORD> controls;  // the first one shown is changed
        std::u16string typed;        // empty: the control is clicked
    };
    const Change changes[] = {
        {1006, 3332, 4024, {3031}, u"42"},             // toner saving: text density
        {1004, 3305, 1024, {2396}, u"5"},              // margins: the front side's shift
        {1004, 3305, 1024, {2655}, u""},               // margins: print the date
        {1002, 3301, 1041, {2689, 2690, 2691}, u"150"},  // custom size: the width
    };
    enum class Ending { Cancel, Escape, CloseBox };
    const std::u16string twoSided = GetParam() == UiLanguage::US ? u"Two-sided" : u"Beidseitig";
    for (const Change& change : changes)
        for (const Ending ending : {Ending::Cancel, Ending::Escape, Ending::CloseBox}) {
            SCOPED_TRACE(testing::Message() << "dialog " << change.dialogId << ", control " << change.controls[0]
                                            << ", ending " << static_cast<int>(ending));
            bool changed = false;
            int named = -2;
            std::u16string combo;
            const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
                HWND presets = ShowSheetPage(frame, 1001);
                ASSERT_NE(presets, nullptr);
                SelectRow(presets, kPresetIconList, 1);
                HWND page = ShowSheetPage(frame, change.pageId);
                ASSERT_NE(page, nullptr);
                ui_.onDialog(change.dialogId, [&](HWND dialog) {
                    HWND control = nullptr;
                    for (WORD id : change.controls)
                        if (HWND candidate = Control(dialog, id); candidate != nullptr && IsWindowVisible(candidate)) {
                            control = candidate;
                            break;
                        }
                    ASSERT_NE(control, nullptr);
                    ASSERT_TRUE(IsWindowEnabled(control));
                    const int before = ui_.cursel(Control(presets, kPresetIconList));
                    if (change.typed.empty())
                        ui_.click(control);
                    else
                        Type(dialog, static_cast<WORD>(GetDlgCtrlID(control)), change.typed);
                    Pump();
                    // The change names no preset while the dialog runs.
                    changed = before == 1 && ui_.cursel(Control(presets, kPresetIconList)) == -1;
                    switch (ending) {
                    case Ending::Cancel: ui_.pressButton(dialog, IDCANCEL); break;
                    case Ending::Escape:
                        ui_.setFocus(control);
                        ui_.key(VK_ESCAPE, true);
                        ui_.key(VK_ESCAPE, false);
                        break;
                    case Ending::CloseBox: PostMessageW(dialog, WM_CLOSE, 0, 0); break;
                    }
                    Pump();
                });
                Click(page, change.launcher);
                EXPECT_EQ(ui_.dialog(change.dialogId), nullptr);
                named = ui_.cursel(Control(ShowSheetPage(frame, 1001), kPresetIconList));
                combo = ui_.text(Control(ShowSheetPage(frame, 1002), kBasicPresetCombo));
            });
            EXPECT_TRUE(changed);
            EXPECT_EQ(named, 1);
            EXPECT_EQ(combo, twoSided);
            EXPECT_EQ(ValueIn(out, rdmPresetNo), 1u);
        }
}

// An application's DEVMODE names the preset it was made with, and may carry
// a page setup of the application's own: the sheet opened on it names a
// preset only when the settings are that preset's, and the sheet's OK hands
// back the same. Choosing the preset named changes nothing the page shows.
TEST_P(PresetChangeRoad, AnApplicationsOwnPageSetupNamesNoPreset)
{
    struct Case {
        const char* label;
        std::function<void(DEVMODEW*)> change;
        bool named;
    };
    const Case cases[] = {
        {"as the driver made it", [](DEVMODEW*) {}, true},
        {"a paper of its own", [](DEVMODEW* d) { d->dmPaperSize = DMPAPER_B5; }, false},
        {"landscape", [](DEVMODEW* d) { d->dmOrientation = DMORIENT_LANDSCAPE; }, false},
        {"three copies", [](DEVMODEW* d) { d->dmCopies = 3; }, false},
    };
    for (const Case& c : cases)
        for (const int row : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.label << ", preset " << row);
            std::vector<std::uint8_t> in =
                ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) { SelectRow(ShowSheetPage(frame, 1001), kPresetIconList, row); });
            c.change(AsDevmode(in));
            int shown = -2;
            std::u16string size, sizeAgain;
            const std::vector<std::uint8_t> out = ChooseAndOkOn(in, [&](HWND frame) {
                HWND presets = ShowSheetPage(frame, 1001);
                shown = ui_.cursel(Control(presets, kPresetIconList));
                size = ui_.text(Control(presets, 2017));
                if (shown >= 0) SelectRow(presets, kPresetIconList, shown);
                sizeAgain = ui_.text(Control(presets, 2017));
            });
            EXPECT_EQ(shown, c.named ? row : -1);
            EXPECT_EQ(sizeAgain, size);
            // No preset is kept as -1.
            EXPECT_EQ(ValueIn(out, rdmPresetNo), static_cast<std::uint32_t>(c.named ? row : -1));
        }
}

// The words of the preset texts the person reads, in the machine's language.
struct PresetWords {
    std::u16string draft, twoSided, notRenamable, nameTaken;
};

PresetWords WordsOf(UiLanguage language)
{
    if (language == UiLanguage::US)
        return {u"Draft", u"Two-sided", u"Only a preset of your own can be renamed.", u"Another preset has this name."};
    return {u"Entwurf", u"Beidseitig", u"Nur eigene Favoriten k\u00f6nnen umbenannt werden.",
            u"Ein anderer Favorit hat diesen Namen."};
}

// The pages with a preset-name edit, and the ways a person ends the sheet
// with a name typed there: OK or Enter still in the edit, or the focus
// moved on (Tab) before OK.
struct NamePage {
    WORD pageId, edit;
};
constexpr NamePage kNamePages[] = {{1001, 2408}, {1002, 2388}, {1003, 2389}, {1004, 2390}, {1005, 2391}};
enum class SheetEnding { OkButton, Enter, TabThenOk };
struct SheetEndingCase {
    SheetEnding ending;
    const char* name;
};
constexpr SheetEndingCase kSheetEndings[] = {
    {SheetEnding::OkButton, "ok button"}, {SheetEnding::Enter, "enter"}, {SheetEnding::TabThenOk, "tab, then ok"}};

class PresetNameRoad : public PresetChangeRoad {
protected:
    std::u16string StoredName(int row)
    {
        return IniText(u"C:\\_vexl\\TZ16E170.ini", addedName_.c_str(),
                       (u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + row)) + u"Name").c_str());
    }

    void PressKey(int key)
    {
        ui_.key(key, true);
        ui_.key(key, false);
        Pump();
    }

    // Types the name into the page's edit without leaving it, then ends the sheet.
    void TypeNameAndEnd(HWND frame, HWND page, WORD edit, const std::u16string& name, SheetEnding ending)
    {
        HWND control = Control(page, edit);
        ASSERT_NE(control, nullptr);
        ui_.setFocus(control);
        SendMessageW(control, EM_SETSEL, 0, -1);
        ui_.type(control, name);
        if (ending == SheetEnding::TabThenOk) PressKey(VK_TAB);
        if (ending == SheetEnding::Enter) {
            ui_.setFocus(control);
            PressKey(VK_RETURN);
        } else {
            ui_.click(GetDlgItem(frame, IDOK));
            Pump();
        }
    }

    // A name no case of the test gave before.
    std::u16string FreshName() { return u"Mein Satz " + std::u16string(1, static_cast<char16_t>(u'A' + names_++)); }

    // The sheet on the printer's DEVMODE with the preset icon list's row
    // chosen (-1: the copies changed instead, so no preset is in force).
    HWND ChooseStart(HWND frame, int row)
    {
        HWND presets = ShowSheetPage(frame, 1001);
        if (row >= 0)
            SelectRow(presets, kPresetIconList, row);
        else
            Type(ShowSheetPage(frame, 1002), 2048, u"3");
        return presets;
    }

private:
    int names_ = 0;
};

// A name typed for a preset of the person's own renames it when the sheet
// takes OK, however the sheet is ended: the next sheet shows the name, on
// the same page, and lists the preset under it.
TEST_P(PresetNameRoad, ANameTypedForAPresetIsItsNameAfterOk)
{
    int n = 0;
    for (const NamePage& page : kNamePages)
        for (const SheetEndingCase& e : kSheetEndings) {
            SCOPED_TRACE(testing::Message() << "page " << page.pageId << ", " << e.name);
            const std::u16string name = u"Satz " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
            std::vector<std::uint8_t> in = PrinterDevmode();
            std::vector<std::uint8_t> out(in.size(), 0);
            std::size_t boxes = 0;
            const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
                ChooseStart(frame, 1);
                HWND shown = ShowSheetPage(frame, page.pageId);
                ASSERT_NE(shown, nullptr);
                boxes = ui_.messageBoxLog().size();
                TypeNameAndEnd(frame, shown, page.edit, name, e.ending);
                boxes = ui_.messageBoxLog().size() - boxes;
                if (IsWindow(frame)) PressSheetButton(frame, PSBTN_CANCEL);
            });
            EXPECT_EQ(answer, IDOK);
            EXPECT_EQ(boxes, 0u);
            EXPECT_EQ(StoredName(1), name);
            std::u16string again;
            std::vector<std::u16string> listed;
            ChooseAndOkOn(out, [&](HWND frame) {
                again = ui_.text(Control(ShowSheetPage(frame, page.pageId), page.edit));
                listed = ui_.rowTexts(Control(ShowSheetPage(frame, 1002), kBasicPresetCombo));
            });
            EXPECT_EQ(again, name);
            EXPECT_EQ(listed, (std::vector<std::u16string>{WordsOf(GetParam()).draft, name}));
        }
}

// A name typed for the sheet's preset stays through every dialog a preset
// page opens, however the person ends it, and the sheet's OK renames the
// preset with it: the manager (its Close) and the Change sub-sheet (its OK,
// Cancel, Esc or close box), opened from the presets page or the basic page.
TEST_P(PresetNameRoad, ANameTypedBeforeADialogStaysThroughIt)
{
    enum class Ending { Ok, Cancel, Escape, CloseBox };
    struct Case {
        const char* label;
        WORD pageId, edit, button;
        bool manager;  // else the Change sub-sheet
        Ending ending;
    };
    const Case cases[] = {
        {"manager from the basic page", 1002, 2388, 2037, true, Ending::Cancel},
        {"manager from the presets page", 1001, 2408, 2002, true, Ending::Cancel},
        {"change sheet's ok", 1001, 2408, 2003, false, Ending::Ok},
        {"change sheet's cancel", 1001, 2408, 2003, false, Ending::Cancel},
        {"change sheet's esc", 1001, 2408, 2003, false, Ending::Escape},
        {"change sheet's close box", 1001, 2408, 2003, false, Ending::CloseBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::u16string name = FreshName();
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        std::u16string afterDialog;
        bool opened = false;
        const auto endDialog = [&](HWND dialog) {
            opened = true;
            if (c.manager) {
                ui_.pressButton(dialog, IDCLOSE);
                return;
            }
            switch (c.ending) {
            case Ending::Ok: PressSheetButton(dialog, PSBTN_OK); break;
            case Ending::Cancel: PressSheetButton(dialog, PSBTN_CANCEL); break;
            case Ending::Escape:
                ui_.setFocus(Control(ShowSheetPage(dialog, 1003), 2084));
                PressKey(VK_ESCAPE);
                break;
            case Ending::CloseBox:
                PostMessageW(dialog, WM_CLOSE, 0, 0);
                Pump();
                break;
            }
            if (IsWindow(dialog)) PressSheetButton(dialog, PSBTN_CANCEL);
        };
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            ChooseStart(frame, 1);
            HWND page = ShowSheetPage(frame, c.pageId);
            ASSERT_NE(page, nullptr);
            Type(page, c.edit, name);
            if (c.manager)
                ui_.onDialog(1007, endDialog);
            else
                ui_.onDialogCaption(addedName_, endDialog);
            Click(page, c.button);
            Pump();
            afterDialog = ui_.text(Control(page, c.edit));
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_TRUE(opened);
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(afterDialog, name);
        EXPECT_EQ(StoredName(1), name);
        std::u16string again;
        ChooseAndOkOn(out, [&](HWND frame) { again = ui_.text(Control(ShowSheetPage(frame, 1001), 2408)); });
        EXPECT_EQ(again, name);
    }
}

// A choice in one of the presets page's own lists of what a preset keeps
// from the settings (paper source, paper type, output tray) keeps the preset
// in force, and a name typed for it before: the page shows it, and OK renames
// the preset with it. A choice of what the preset itself gives (the
// orientation) leaves the preset, as a change on the basic page does: the
// preset is named no more and keeps its name. The preset in force chosen
// again, in the page's list of presets or on the basic page, keeps the name.
TEST_P(PresetNameRoad, ANameTypedStaysThroughAChoiceOnThePresetsPage)
{
    constexpr WORD kBasicPage = 1002;
    constexpr WORD kBasicPresetCombo = 2036;
    struct Case {
        const char* label;
        WORD pageId;
        WORD list;
        bool keepsPreset;
    };
    const Case cases[] = {{"paper source", 1001, 2007, true},
                          {"paper type", 1001, 2013, true},
                          {"output tray", 1001, 2011, true},
                          {"orientation", 1001, 2009, false},
                          {"the preset again in the list of presets", 1001, kPresetIconList, true},
                          {"the preset again on the basic page", kBasicPage, kBasicPresetCombo, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::u16string before = StoredName(1);
        const std::u16string name = FreshName();
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        std::u16string afterChoice;
        int named = -2;
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            HWND presets = ChooseStart(frame, 1);
            ASSERT_NE(presets, nullptr);
            Type(presets, 2408, name);
            HWND page = c.pageId == 1001 ? presets : ShowSheetPage(frame, c.pageId);
            ASSERT_NE(page, nullptr);
            HWND list = Control(page, c.list);
            ASSERT_NE(list, nullptr);
            if (c.list == kPresetIconList || c.list == kBasicPresetCombo) {
                SelectRow(page, c.list, 1);
            } else {
                const int rows = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
                const int chosen = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
                ASSERT_GT(rows, 1);
                SelectRow(page, c.list, chosen == rows - 1 ? 0 : rows - 1);
            }
            presets = ShowSheetPage(frame, 1001);
            afterChoice = ui_.text(Control(presets, 2408));
            named = ui_.cursel(Control(presets, kPresetIconList));
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(afterChoice, c.keepsPreset ? name : u"");
        EXPECT_EQ(named, c.keepsPreset ? 1 : -1);
        EXPECT_EQ(StoredName(1), c.keepsPreset ? name : before);
    }
}

// A name that would rename the default preset, no preset, or take another
// preset's name is refused when the sheet takes OK: the reason is shown, the
// sheet stays open on the name edit the person typed in, every name edit
// shows the preset's own name again, nothing is renamed, and the next OK
// closes the sheet.
TEST_P(PresetNameRoad, ANameThatCannotBeGivenIsRefusedAtOkAndTheSheetStays)
{
    const PresetWords words = WordsOf(GetParam());
    struct Case {
        const char* label;
        int row;  // the preset in force; -1 none
        std::u16string typed, reason, own;
    };
    const Case cases[] = {{"default preset", 0, u"Mein Satz", words.notRenamable, words.draft},
                          {"no preset", -1, u"Mein Satz", words.notRenamable, u""},
                          {"another preset's name", 1, words.draft, words.nameTaken, words.twoSided}};
    for (const Case& c : cases)
        for (const NamePage& page : kNamePages)
            for (const SheetEndingCase& e : kSheetEndings) {
                SCOPED_TRACE(testing::Message() << c.label << ", page " << page.pageId << ", " << e.name);
                std::vector<std::uint8_t> in = PrinterDevmode();
                std::vector<std::uint8_t> out(in.size(), 0);
                std::vector<std::u16string> boxes;
                bool stayed = false;
                std::u16string shown, shownAgain;
                const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
                    ChooseStart(frame, c.row);
                    HWND named = ShowSheetPage(frame, page.pageId);
                    ASSERT_NE(named, nullptr);
                    const std::size_t before = ui_.messageBoxLog().size();
                    TypeNameAndEnd(frame, named, page.edit, c.typed, e.ending);
                    for (std::size_t i = before; i < ui_.messageBoxLog().size(); ++i)
                        boxes.push_back(ui_.messageBoxLog()[i].text);
                    stayed = IsWindow(frame) && IsWindowVisible(frame);
                    if (!stayed) return;
                    Pump();
                    HWND typedOn = CurrentSheetPage(frame);
                    EXPECT_EQ(SheetPageId(typedOn), page.pageId);
                    EXPECT_EQ(GetFocus(), Control(typedOn, page.edit));
                    shown = ui_.text(Control(ShowSheetPage(frame, 1001), 2408));
                    if (c.row == 0 && page.pageId == 1002 && e.ending == SheetEnding::OkButton)
                        WritePng(frame, std::string("preset-name-refused-at-ok-") +
                                            (GetParam() == UiLanguage::US ? "us" : "gm"));
                    shownAgain = ui_.text(Control(ShowSheetPage(frame, page.pageId), page.edit));
                    PressSheetButton(frame, PSBTN_OK);
                });
                EXPECT_EQ(answer, IDOK) << "the next OK closes the sheet";
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_NE(boxes[0].find(c.reason), std::u16string::npos);
                EXPECT_TRUE(stayed);
                EXPECT_EQ(shown, c.own);
                EXPECT_EQ(shownAgain, c.own);
                EXPECT_EQ(StoredName(0), words.draft);
                EXPECT_EQ(StoredName(1), words.twoSided);
            }
}

// Cancel and Esc end the sheet with a typed name without a word, and
// rename nothing.
TEST_P(PresetNameRoad, ACancelledSheetRenamesNothing)
{
    const PresetWords words = WordsOf(GetParam());
    for (const int key : {0, VK_ESCAPE}) {
        SCOPED_TRACE(key == 0 ? "cancel button" : "escape");
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        std::size_t boxes = 0;
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            ChooseStart(frame, 1);
            HWND basic = ShowSheetPage(frame, 1002);
            boxes = ui_.messageBoxLog().size();
            Type(basic, 2388, u"Mein Satz");
            ui_.setFocus(Control(basic, 2388));
            if (key != 0)
                PressKey(key);
            else
                ui_.click(GetDlgItem(frame, IDCANCEL));
            Pump();
            boxes = ui_.messageBoxLog().size() - boxes;
            if (IsWindow(frame)) PressSheetButton(frame, PSBTN_CANCEL);
        });
        EXPECT_EQ(answer, IDCANCEL);
        EXPECT_EQ(boxes, 0u);
        EXPECT_EQ(StoredName(1), words.twoSided);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PresetNameRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::US ? "us" : "gm";
                         });

INSTANTIATE_TEST_SUITE_P(Languages, PresetChangeRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::US ? "us" : "gm";
                         });

}  // namespace
}  // namespace vexl::test
