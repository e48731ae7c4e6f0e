// The preset manager as a person meets it on the document sheet of a
// printer added through the spooler: names refused in its edits, the
// settings the sheet keeps after presets were deleted or moved, the
// settings files its settings-file dialog reads and writes, and a person's
// change leaving the preset.
#include "added_printer_sheet.h"
#include "platform/file_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr const WCHAR* kPrinter = u"Desk";
constexpr const WCHAR* kSettingsIni = u"C:\\_vexl\\TZ16E170.ini";
constexpr std::size_t kPresetNoByte = 370;  // rdmPresetNo: the stored preset's row, 255 for none
constexpr std::uint8_t kNoPreset = 0xFF;
constexpr WORD kSettingsFilePage = 4002;
constexpr int kButtonNew = 5001;
constexpr int kButtonRead = 5002;
constexpr short kA5 = 11;
constexpr const WCHAR* kFileSection = u"VEXL Color 4540";  // a settings file's section: the driver's name
constexpr const WCHAR* kPackageSection = u"us";            // an install package's: its language

class PresetManagerRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(kPrinter), nullptr);
        in_ = PrinterDevmode();
        twoSidedFile_ = StoredText(u"PresetList1");
        ASSERT_NE(twoSidedFile_, u"<absent>");
    }

    // How a person ends the manager.
    enum class Ending { kCloseButton, kEscape, kEnter };

    // The manager opened from the basic page; the script runs in it, then
    // it is ended as given (Close by default).
    void InManager(HWND basic, std::function<void(HWND manager)> script, Ending ending = Ending::kCloseButton,
                   WORD manageButton = 2037)
    {
        bool opened = false;
        ui_.onDialog(1007, [&](HWND manager) {
            opened = true;
            script(manager);
            if (!IsWindow(manager)) return;
            if (ending == Ending::kCloseButton) {
                ui_.pressButton(manager, IDCLOSE);
                return;
            }
            const int key = ending == Ending::kEscape ? VK_ESCAPE : VK_RETURN;
            ui_.setFocus(Control(manager, 2139));
            ui_.key(key, true);
            ui_.key(key, false);
            Pump();
            // The key ends the manager (a manager it left open fails the
            // test as a loop left open). No Close is pressed after it: the
            // ended manager stays a window until its loop returns, and a
            // click queued on its Close button would land on the page below.
        });
        Click(basic, manageButton);
        EXPECT_TRUE(opened);
    }
    // The preset shown in a page's preset combo, "<none>" for none.
    std::u16string PresetShown(HWND page, WORD combo)
    {
        HWND control = Control(page, combo);
        const int row = ui_.cursel(control);
        const std::vector<std::u16string> rows = ui_.rowTexts(control);
        return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : u"<none>";
    }

    std::u16string StoredText(const std::u16string& key) { return IniText(kSettingsIni, kPrinter, key.c_str()); }

    // A settings file holding the Two-sided preset's settings printed
    // one-sided with the copies given.
    std::u16string WriteSettingsFile(const std::u16string& path, int copies)
    {
        std::filesystem::copy_file(machine::HostPath(twoSidedFile_), machine::HostPath(path),
                                   std::filesystem::copy_options::overwrite_existing);
        const std::u16string count = DecimalText(copies);
        WritePrivateProfileStringW(kPrinter, u"dmCopies", count.c_str(), path.c_str());
        WritePrivateProfileStringW(kPrinter, u"dmDuplex", u"1", path.c_str());
        WritePrivateProfileStringW(kPrinter, u"rdmFuncSelectDuplex", u"0", path.c_str());
        return path;
    }

    // The package's Draft and Two-sided, and a third stored preset.
    void ListThreePresets(const std::u16string& name, int copies)
    {
        WritePrivateProfileStringW(kPrinter, u"PresetList1", twoSidedFile_.c_str(), kSettingsIni);
        WritePrivateProfileStringW(kPrinter, u"PresetList1Name", u"Two-sided", kSettingsIni);
        const std::u16string file = WriteSettingsFile(u"C:\\_vexl\\third.rst", copies);
        WritePrivateProfileStringW(kPrinter, u"PresetList2", file.c_str(), kSettingsIni);
        WritePrivateProfileStringW(kPrinter, u"PresetList2Name", name.c_str(), kSettingsIni);
        WritePrivateProfileStringW(kPrinter, u"PresetList2Comment", u"", kSettingsIni);
        WritePrivateProfileStringW(kPrinter, u"Count", u"3", kSettingsIni);
    }

    // The manager's settings-file dialog with the file named and the button pressed.
    void InSettingsFiles(HWND manager, const std::u16string& file, int button)
    {
        bool opened = false;
        ui_.onDialog(kSettingsFilePage, [&](HWND dialog) {
            opened = true;
            SetDlgItemTextW(dialog, edt1, file.c_str());
            ui_.pressButton(dialog, button);
            if (IsWindow(dialog)) ui_.pressButton(dialog, IDCANCEL);
        });
        Click(manager, 3314);
        EXPECT_TRUE(opened);
    }

    static std::u16string DecimalText(int value)
    {
        const std::string text = std::to_string(value);
        return std::u16string(text.begin(), text.end());
    }

    // What the sheet holds: the preset the basic page names, and the preset
    // number and copies of the DEVMODE handed back (copies shown alike).
    struct Holding {
        std::u16string named;
        std::uint8_t row;
        int copies;
    };

    // The sheet on in, the script on the basic page, OK: what the sheet held.
    void ExpectSheetHolds(const std::vector<std::uint8_t>& in, const std::function<void(HWND basic)>& script,
                          const Holding& expected)
    {
        std::u16string named, copiesShown;
        const std::vector<std::uint8_t> out = ChooseAndOkOn(in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            script(basic);
            named = PresetShown(basic, 2036);
            copiesShown = ui_.text(Control(basic, 2048));
        });
        EXPECT_EQ(named, expected.named);
        EXPECT_EQ(copiesShown, DecimalText(expected.copies));
        EXPECT_EQ(out[kPresetNoByte], expected.row);
        EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(out))->dmCopies, expected.copies);
    }

    std::vector<std::uint8_t> in_;
    std::u16string twoSidedFile_;
};

// Leaving the manager's name edit with a name it cannot keep never makes the
// two edits hand the focus back and forth: an empty name is refused once,
// with its message, and the name edit keeps the focus.
TEST_F(PresetManagerRoad, ANameRefusedInTheManagerIsRefusedOnceAndKeepsTheFocus)
{
    struct Case {
        const char* label;
        std::u16string name;
        bool refused;
    };
    const Case cases[] = {{"empty", u"", true},
                          {"over-long", std::u16string(80, u'x'), false},
                          {"foreign script", u"会議 Ωmega", false}};
    ChooseAndOkOn(in_, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        InManager(basic, [&](HWND manager) {
            SelectRow(manager, 2139, 1);
            HWND name = Control(manager, 2145);
            HWND comment = Control(manager, 2146);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.label);
                ui_.setFocus(name);
                SetWindowTextW(name, c.name.c_str());
                SendMessageW(manager, WM_COMMAND, MAKEWPARAM(2145, EN_CHANGE), reinterpret_cast<LPARAM>(name));
                const std::size_t boxes = ui_.messageBoxLog().size();
                ui_.click(comment);
                Pump();
                ASSERT_TRUE(IsWindow(manager));
                EXPECT_LE(ui_.messageBoxLog().size(), boxes + 1);
                if (c.refused) {
                    ASSERT_EQ(ui_.messageBoxLog().size(), boxes + 1);
                    EXPECT_EQ(ui_.messageBoxLog().back().text, u"Enter a name for the preset.");
                    EXPECT_EQ(ui_.focus(), name);
                }
            }
            ui_.setFocus(name);
            SetWindowTextW(name, u"Two-sided");
            SendMessageW(manager, WM_COMMAND, MAKEWPARAM(2145, EN_CHANGE), reinterpret_cast<LPARAM>(name));
        });
    });
}

// Closing the manager after the current preset was deleted or moved: the
// sheet names the preset the manager closed on and holds that preset's
// settings; the settings the sheet had stay only with the preset they belong
// to, at whatever row it now stands, or with none once it is deleted.
TEST_F(PresetManagerRoad, AfterADeleteOrMoveTheSheetHoldsTheSettingsOfThePresetItNames)
{
    struct Case {
        const char* label;
        std::function<void(HWND manager)> script;
        Holding held;
    };
    const Case cases[] = {
        {"the current preset deleted", [this](HWND manager) { Click(manager, 2140); }, {u"<none>", kNoPreset, 1}},
        {"the current preset deleted and the row it slid onto picked",
         [this](HWND manager) {
             Click(manager, 2140);
             SelectRow(manager, 2139, 1);
         },
         {u"Three copies", 1, 3}},
        {"another preset picked and deleted",
         [this](HWND manager) {
             SelectRow(manager, 2139, 2);
             Click(manager, 2140);
         },
         {u"Two-sided", 1, 1}},
        {"the current preset moved and the row it left picked",
         [this](HWND manager) {
             Click(manager, 2144);
             SelectRow(manager, 2139, 1);
         },
         {u"Three copies", 1, 3}},
        {"the current preset moved", [this](HWND manager) { Click(manager, 2144); }, {u"Two-sided", 2, 1}},
    };
    const struct {
        const char* label;
        Ending ending;
    } endings[] = {{"Close", Ending::kCloseButton}, {"Escape", Ending::kEscape}, {"Enter", Ending::kEnter}};
    ui_.answerMessageBoxesByDefault(true);
    for (const auto& end : endings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + ", ended by " + end.label);
            ListThreePresets(u"Three copies", 3);
            // The application's settings are Two-sided's, as the sheet handed them back.
            const std::vector<std::uint8_t> in =
                ChooseAndOkOn(in_, [&](HWND frame) { Select(ShowSheetPage(frame, 1002), 2036, u"Two-sided"); });
            ASSERT_EQ(in[kPresetNoByte], 1);
            ExpectSheetHolds(
                in,
                [&](HWND basic) {
                    ASSERT_EQ(PresetShown(basic, 2036), u"Two-sided");
                    InManager(
                        basic,
                        [&](HWND manager) {
                            ASSERT_EQ(ui_.cursel(Control(manager, 2139)), 1);
                            c.script(manager);
                        },
                        end.ending);
                },
                c.held);
        }
    }
}

// Once the preset in force is deleted in the manager, no page names it: the
// preset page's name edit and the basic page's are empty, wherever the
// manager was opened from.
TEST_F(PresetManagerRoad, AfterThePresetInForceIsDeletedNoPageNamesIt)
{
    struct Case {
        const char* label;
        WORD page, manageButton;
    };
    const Case cases[] = {{"from the preset page", 1001, 2002}, {"from the basic page", 1002, 2037}};
    ui_.answerMessageBoxesByDefault(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ListThreePresets(u"Three copies", 3);
        OnDocumentSheet([&](HWND frame) {
            HWND presets = ShowSheetPage(frame, 1001);
            HWND basic = ShowSheetPage(frame, 1002);
            Select(basic, 2036, u"Three copies");
            ASSERT_EQ(ui_.text(Control(presets, 2408)), u"Three copies");
            InManager(ShowSheetPage(frame, c.page), [&](HWND manager) {
                ASSERT_EQ(ui_.cursel(Control(manager, 2139)), 2);
                Click(manager, 2140);
                ASSERT_EQ(StoredText(u"Count"), u"2");
            }, Ending::kCloseButton, c.manageButton);
            EXPECT_EQ(ui_.text(Control(presets, 2408)), u"");
            EXPECT_EQ(ui_.text(Control(basic, 2388)), u"");
            EXPECT_EQ(PresetShown(basic, 2036), u"<none>");
            WritePng(frame, std::string("preset-deleted-in-force-") + (c.page == 1001 ? "1001" : "1002"));
        });
    }
}

// An application's DEVMODE that names a preset whose settings file is
// damaged names no setup on the sheet; the preset stays listed, the sheet
// cancelled or not, until a person chooses it.
TEST_F(PresetManagerRoad, ADamagedPresetAnApplicationNamesStaysListed)
{
    ListThreePresets(u"Three copies", 3);
    const std::u16string file = StoredText(u"PresetList2");
    machine::WriteFile(file, "not a settings file");
    std::vector<std::uint8_t> in = in_;
    in[kPresetNoByte] = 2;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        std::vector<std::uint8_t> out(in.size(), 0);
        std::vector<std::uint8_t> given = in;
        std::vector<std::u16string> listed;
        RunAddedSheet(out, given, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            listed = ui_.rowTexts(Control(basic, 2036));
            EXPECT_EQ(PresetShown(basic, 2036), u"<none>");
            PressSheetButton(frame, ok ? PSBTN_OK : PSBTN_CANCEL);
        });
        EXPECT_EQ(listed, (std::vector<std::u16string>{u"Draft", u"Two-sided", u"Three copies"}));
        EXPECT_EQ(StoredText(u"Count"), u"3");
        EXPECT_EQ(StoredText(u"PresetList2"), file);
        EXPECT_TRUE(ui_.messageBoxLog().empty());
    }
}

// The move buttons follow the preset they move: after Move back or Move
// next each button is available exactly while the preset's new row can
// move that way (never onto the default preset, never past the last row).
TEST_F(PresetManagerRoad, TheMoveButtonsFollowThePresetToItsNewRow)
{
    struct Step {
        const char* label;
        WORD button;      // 0: the row is picked
        int row;          // the preset's row afterwards
        bool backUsable;  // Move back
        bool nextUsable;  // Move next
    };
    const Step steps[] = {{"the last row picked", 0, 3, true, false},
                          {"moved back once", 2143, 2, true, true},
                          {"moved back to the first it may reach", 2143, 1, false, true},
                          {"moved next again", 2144, 2, true, true},
                          {"moved next to the last row", 2144, 3, true, false}};
    ListThreePresets(u"Three copies", 3);
    WritePrivateProfileStringW(kPrinter, u"PresetList3", WriteSettingsFile(u"C:\\_vexl\\fourth.rst", 2).c_str(),
                               kSettingsIni);
    WritePrivateProfileStringW(kPrinter, u"PresetList3Name", u"Two copies", kSettingsIni);
    WritePrivateProfileStringW(kPrinter, u"Count", u"4", kSettingsIni);
    ChooseAndOkOn(in_, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        InManager(basic, [&](HWND manager) {
            for (const Step& step : steps) {
                SCOPED_TRACE(step.label);
                if (step.button == 0)
                    SelectRow(manager, 2139, step.row);
                else
                    Click(manager, step.button);
                Pump();
                EXPECT_EQ(ui_.cursel(Control(manager, 2139)), step.row);
                EXPECT_EQ(ui_.text(Control(manager, 2145)), u"Two copies");
                EXPECT_EQ(ui_.enabled(Control(manager, 2143)), step.backUsable);
                EXPECT_EQ(ui_.enabled(Control(manager, 2144)), step.nextUsable);
                EXPECT_TRUE(ui_.enabled(Control(manager, 2140)));
            }
        });
    });
    EXPECT_EQ(StoredText(u"PresetList3Name"), u"Two copies");
}

// A settings file read through the manager's settings-file dialog is what
// the sheet holds once the manager closes, of no stored preset, and what OK
// hands the application; a preset picked after the read is taken instead.
TEST_F(PresetManagerRoad, ASettingsFileReadInTheManagerIsWhatTheSheetHoldsAndHandsBack)
{
    struct Case {
        const char* label;
        int pickedAfter;  // the manager row picked after the read, -1 for none
        Holding held;
    };
    const Case cases[] = {{"read and closed", -1, {u"<none>", kNoPreset, 5}},
                          {"a preset picked after the read", 0, {u"Draft", 0, 1}}};
    const std::u16string file = WriteSettingsFile(u"C:\\_vexl\\five.rst", 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectSheetHolds(
            in_,
            [&](HWND basic) {
                InManager(basic, [&](HWND manager) {
                    InSettingsFiles(manager, file, kButtonRead);
                    if (c.pickedAfter >= 0) SelectRow(manager, 2139, c.pickedAfter);
                });
            },
            c.held);
    }
}

// New in the manager's settings-file dialog writes the settings the sheet
// shows into the file and its install package, whether the application or
// the person set them, and whichever preset the sheet names.
TEST_F(PresetManagerRoad, ANewSettingsFileHoldsWhatTheSheetShows)
{
    struct Case {
        const char* label;
        bool byApplication;
    };
    ui_.answerMessageBoxesByDefault(true);
    for (const Case c : {Case{"set by the application", true}, Case{"set by the person", false}}) {
        SCOPED_TRACE(c.label);
        const std::u16string file = c.byApplication ? u"C:\\_vexl\\app.rst" : u"C:\\_vexl\\person.rst";
        std::vector<std::uint8_t> in = in_;
        if (c.byApplication) {
            AsDevmode(in)->dmPaperSize = kA5;
            AsDevmode(in)->dmCopies = 4;
        }
        ChooseAndOkOn(in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            if (!c.byApplication) {
                Select(basic, 2017, u"A5");
                Type(basic, 2048, u"4");
            }
            InManager(basic, [&](HWND manager) { InSettingsFiles(manager, file, kButtonNew); });
            EXPECT_EQ(ui_.text(Control(basic, 2048)), u"4");
        });
        EXPECT_EQ(IniText(file.c_str(), kFileSection, u"dmCopies"), u"4");
        EXPECT_EQ(IniText(file.c_str(), kFileSection, u"dmPaperSize"), u"11");
        std::u16string list = file;
        list.replace(list.size() - 3, 3, u"lst");
        const std::u16string main = IniText(list.c_str(), u"ScenarioInstallData", u"DefaultRst");
        ASSERT_NE(main, u"<absent>");
        EXPECT_EQ(IniText(main.c_str(), kPackageSection, u"dmCopies"), u"4");
        EXPECT_EQ(IniText(main.c_str(), kPackageSection, u"dmPaperSize"), u"11");
    }
}

// A person's change leaves the preset, whatever the person does next: three
// copies typed on the basic page stay three after a tray picked on the
// presets page, the Change sheet or the manager, and the preset combos show
// no stored preset.
TEST_F(PresetManagerRoad, APersonsChangeLeavesThePresetAndIsNeverUndone)
{
    struct Case {
        const char* label;
        std::function<void(HWND frame)> then;
    };
    const Case cases[] = {
        {"a tray picked on the presets page",
         [this](HWND frame) {
             HWND presets = ShowSheetPage(frame, 1001);
             HWND trays = Control(presets, 2007);
             const int rows = static_cast<int>(ui_.rowTexts(trays).size());
             ASSERT_GT(rows, 1);
             SelectRow(presets, 2007, (ui_.cursel(trays) + 1) % rows);
         }},
        {"the Change sheet cancelled",
         [this](HWND frame) {
             HWND presets = ShowSheetPage(frame, 1001);
             bool opened = false;
             ui_.onDialogCaption(kPrinter, [&](HWND subSheet) {
                 opened = true;
                 PressSheetButton(subSheet, PSBTN_CANCEL);
             });
             Click(presets, 2003);
             EXPECT_TRUE(opened);
         }},
        {"the manager closed",
         [this](HWND frame) { InManager(ShowSheetPage(frame, 1002), [](HWND) {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::u16string before, named, copiesShown;
        const std::vector<std::uint8_t> out = ChooseAndOkOn(in_, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            before = PresetShown(basic, 2036);
            Type(basic, 2048, u"3");
            c.then(frame);
            basic = ShowSheetPage(frame, 1002);
            named = PresetShown(basic, 2036);
            copiesShown = ui_.text(Control(basic, 2048));
            WritePng(frame, "left-preset");
        });
        EXPECT_EQ(before, u"Draft");
        EXPECT_EQ(named, u"<none>");
        EXPECT_EQ(copiesShown, u"3");
        EXPECT_EQ(out[kPresetNoByte], kNoPreset);
        EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(out))->dmCopies, 3);
    }
}

// An application's DEVMODE (A4, landscape) holds no stored preset: the
// preset page's buttons that open a dialog leave its settings as they are,
// however the dialog ends, and the page shows what the sheet holds.
TEST_F(PresetManagerRoad, AnApplicationsSettingsStayThroughThePresetPagesDialogs)
{
    struct Case {
        const char* label;
        std::function<void(HWND presets)> run;
    };
    const auto manage = [this](Ending ending) {
        return [this, ending](HWND presets) { InManager(presets, [](HWND) {}, ending, 2002); };
    };
    const auto utility = [this](int button) {
        return [this, button](HWND presets) {
            bool opened = false;
            ui_.onDialog(4023, [&](HWND dialog) {
                opened = true;
                ui_.pressButton(dialog, button);
            });
            Click(presets, 3010);
            EXPECT_TRUE(opened);
        };
    };
    const Case cases[] = {
        {"the manager closed", manage(Ending::kCloseButton)},
        {"the manager left by Esc", manage(Ending::kEscape)},
        {"the manager left by Enter", manage(Ending::kEnter)},
        {"the utility dialog cancelled", utility(IDCANCEL)},
        {"the utility dialog's OK", utility(IDOK)},
    };
    std::vector<std::uint8_t> application = in_;
    DEVMODEW* devmode = AsDevmode(application);
    devmode->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
    devmode->dmFields &= ~DM_FORMNAME;
    devmode->dmPaperSize = DMPAPER_A4;
    devmode->dmOrientation = DMORIENT_LANDSCAPE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::u16string paperBefore, paperAfter, paperShownAgain;
        int listBefore = -2, listAfter = -2;
        const std::vector<std::uint8_t> out = ChooseAndOkOn(application, [&](HWND frame) {
            HWND presets = ShowSheetPage(frame, 1001);
            ASSERT_NE(presets, nullptr);
            paperBefore = ui_.text(Control(presets, 2017));
            listBefore = ui_.cursel(Control(presets, 2001));
            c.run(presets);
            Pump();
            paperAfter = ui_.text(Control(presets, 2017));
            listAfter = ui_.cursel(Control(presets, 2001));
            ShowSheetPage(frame, 1002);
            presets = ShowSheetPage(frame, 1001);
            paperShownAgain = ui_.text(Control(presets, 2017));
        });
        EXPECT_EQ(paperBefore, u"A4");
        EXPECT_EQ(paperAfter, u"A4");
        EXPECT_EQ(paperShownAgain, u"A4");
        EXPECT_EQ(listAfter, listBefore);
        auto& held = const_cast<std::vector<std::uint8_t>&>(out);
        EXPECT_EQ(AsDevmode(held)->dmPaperSize, DMPAPER_A4);
        EXPECT_EQ(AsDevmode(held)->dmOrientation, DMORIENT_LANDSCAPE);
    }
}

// Load in the manager lists a settings file without a preset name of its
// own under its file's name, whatever preset the sheet showed before; a
// file name with blanks in it is one file, typed in the dialog's folder or
// given whole. On a machine of either language.
class PresetLoadRoad : public PresetManagerRoad, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        PresetManagerRoad::SetUp();
    }
};

TEST_P(PresetLoadRoad, AFileWithoutANameIsListedUnderItsOwnName)
{
    struct Case {
        const char* label;
        std::u16string file;   // made by the settings-file dialog's New, its name taken out
        std::u16string typed;  // in the load dialog, whose folder is C:\_vexl
        std::u16string listed;
    };
    const Case cases[] = {
        {"typed in the folder", u"C:\\_vexl\\MySet.rst", u"MySet.rst", u"MySet"},
        {"with a blank, typed in the folder", u"C:\\_vexl\\My Set.rst", u"My Set.rst", u"My Set"},
        {"with a blank, given whole", u"C:\\_vexl\\Two Blank Set.rst", u"C:\\_vexl\\Two Blank Set.rst",
         u"Two Blank Set"},
    };
    const std::u16string shownBefore = GetParam() == UiLanguage::US ? u"Draft" : u"Entwurf";
    ui_.answerMessageBoxesByDefault(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WritePrivateProfileStringW(kPrinter, u"Count", u"2", kSettingsIni);
        WritePrivateProfileStringW(kPrinter, u"OpenFilePath", u"C:\\_vexl", kSettingsIni);
        std::u16string nameShown, listed;
        int selected = -1;
        std::size_t boxes = 0;
        ChooseAndOkOn(in_, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            InManager(basic, [&](HWND manager) {
                InSettingsFiles(manager, c.file, kButtonNew);
                for (const WCHAR* section : {kFileSection, kPrinter}) {
                    WritePrivateProfileStringW(section, u"wdmPresetName", nullptr, c.file.c_str());
                    WritePrivateProfileStringW(section, u"wdmPresetComment", nullptr, c.file.c_str());
                }
                SelectRow(manager, 2139, 0);
                nameShown = ui_.text(Control(manager, 2145));
                bool opened = false;
                ui_.onDialog(4001, [&](HWND dialog) {
                    opened = true;
                    SetDlgItemTextW(dialog, 1152, c.typed.c_str());
                    ui_.pressButton(dialog, IDOK);
                    if (IsWindow(dialog)) ui_.pressButton(dialog, IDCANCEL);
                });
                boxes = ui_.messageBoxLog().size();
                Click(manager, 2142);
                EXPECT_TRUE(opened);
                boxes = ui_.messageBoxLog().size() - boxes;
                selected = ui_.cursel(Control(manager, 2139));
                listed = ui_.text(Control(manager, 2145));
            });
        });
        EXPECT_EQ(nameShown, shownBefore);
        EXPECT_EQ(boxes, 0u);
        EXPECT_EQ(selected, 2);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(StoredText(u"PresetList2Name"), c.listed);
        EXPECT_EQ(StoredText(u"PresetList2"), c.file);
    }
}

// The manager never drops what the person typed without a word: a name or
// comment typed for the default preset, which is never written, is refused
// with its reason and the row's own texts come back, however the edit is
// left; and Close on two presets of one name says why the manager stays.
TEST_P(PresetLoadRoad, TheManagerSaysWhyItKeepsNoTextOfTheDefaultPreset)
{
    const bool us = GetParam() == UiLanguage::US;
    const std::u16string reason =
        us ? u"Only a preset of your own can be renamed." : u"Nur eigene Favoriten k\u00f6nnen umbenannt werden.";
    const std::u16string draft = us ? u"Draft" : u"Entwurf";
    enum class Leaving { OtherEdit, OtherRow, CloseButton };
    struct Case {
        const char* label;
        WORD edit, other;
        Leaving leaving;
    };
    const Case cases[] = {{"name, to the comment", 2145, 2146, Leaving::OtherEdit},
                          {"comment, to the name", 2146, 2145, Leaving::OtherEdit},
                          {"name, another row", 2145, 0, Leaving::OtherRow},
                          {"comment, another row", 2146, 0, Leaving::OtherRow},
                          {"name, Close", 2145, 0, Leaving::CloseButton},
                          {"comment, Close", 2146, 0, Leaving::CloseButton}};
    const std::u16string comment = StoredText(u"PresetList0Comment");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::u16string> boxes;
        std::u16string nameShown, commentShown;
        bool stayed = false;
        ChooseAndOkOn(in_, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            InManager(basic, [&](HWND manager) {
                SelectRow(manager, 2139, 0);
                HWND edit = Control(manager, c.edit);
                ui_.setFocus(edit);
                SendMessageW(edit, EM_SETSEL, 0, -1);
                ui_.type(edit, u"Mein Satz");
                const std::size_t before = ui_.messageBoxLog().size();
                if (c.leaving == Leaving::OtherEdit) ui_.click(Control(manager, c.other));
                if (c.leaving == Leaving::OtherRow) ui_.click(Control(manager, 2139));
                if (c.leaving == Leaving::CloseButton) ui_.click(Control(manager, IDCLOSE));
                Pump();
                for (std::size_t i = before; i < ui_.messageBoxLog().size(); ++i)
                    boxes.push_back(ui_.messageBoxLog()[i].text);
                stayed = IsWindow(manager) != FALSE;
                if (!stayed) return;
                nameShown = ui_.text(Control(manager, 2145));
                commentShown = ui_.text(Control(manager, 2146));
            });
        });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(reason), std::u16string::npos);
        EXPECT_TRUE(stayed);
        if (c.leaving != Leaving::OtherRow) {
            EXPECT_EQ(nameShown, draft);
            EXPECT_EQ(commentShown, comment);
        }
        EXPECT_EQ(StoredText(u"PresetList0Name"), draft);
        EXPECT_EQ(StoredText(u"PresetList0Comment"), comment);
    }
}

TEST_P(PresetLoadRoad, CloseOnTwoPresetsOfOneNameSaysWhy)
{
    const bool us = GetParam() == UiLanguage::US;
    const std::u16string twoSided = us ? u"Two-sided" : u"Beidseitig";
    WritePrivateProfileStringW(kPrinter, u"PresetList2", twoSidedFile_.c_str(), kSettingsIni);
    WritePrivateProfileStringW(kPrinter, u"PresetList2Name", twoSided.c_str(), kSettingsIni);
    WritePrivateProfileStringW(kPrinter, u"Count", u"3", kSettingsIni);
    std::vector<std::u16string> boxes;
    bool stayed = false;
    int selected = -1;
    ChooseAndOkOn(in_, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        InManager(basic, [&](HWND manager) {
            const std::size_t before = ui_.messageBoxLog().size();
            ui_.pressButton(manager, IDCLOSE);
            Pump();
            for (std::size_t i = before; i < ui_.messageBoxLog().size(); ++i)
                boxes.push_back(ui_.messageBoxLog()[i].text);
            stayed = IsWindow(manager) != FALSE;
            if (!stayed) return;
            selected = ui_.cursel(Control(manager, 2139));
            // The person gives the second one a name of its own; Close then closes.
            Type(manager, 2145, u"Third");
        });
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], us ? u"Another preset has this name." : u"Ein anderer Favorit hat diesen Namen.");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(StoredText(u"PresetList2Name"), u"Third");
}

// A preset saved to a settings file named after itself and loaded back is
// listed once more under a copy's name in the machine's language, and the
// manager closes; the file of a listed preset loaded again is chosen in its
// row, not listed twice.
TEST_P(PresetLoadRoad, AFileLoadedBackNeverListsTwoPresetsOfOneName)
{
    const bool us = GetParam() == UiLanguage::US;
    struct Case {
        const char* label;
        bool saved;            // the settings-file dialog's New writes the file first
        std::u16string typed;  // in the load dialog, whose folder is C:\_vexl
        std::u16string listed;
        int row;
        const char16_t* count;
    };
    const Case cases[] = {
        {"saved under its own name", true, u"Three copies.rst", us ? u"Copy of Three copies" : u"Kopie von Three copies", 3,
         u"4"},
        {"the listed preset's own file", false, u"third.rst", u"Three copies", 2, u"3"},
    };
    ui_.answerMessageBoxesByDefault(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ListThreePresets(u"Three copies", 3);
        WritePrivateProfileStringW(kPrinter, u"OpenFilePath", u"C:\\_vexl", kSettingsIni);
        std::u16string listed;
        int selected = -1;
        std::size_t boxes = 0;
        ChooseAndOkOn(in_, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            Select(basic, 2036, u"Three copies");
            InManager(basic, [&](HWND manager) {
                if (c.saved) InSettingsFiles(manager, u"C:\\_vexl\\" + c.typed, kButtonNew);
                boxes = ui_.messageBoxLog().size();
                ui_.onDialog(4001, [&](HWND dialog) {
                    SetDlgItemTextW(dialog, 1152, c.typed.c_str());
                    ui_.pressButton(dialog, IDOK);
                    if (IsWindow(dialog)) ui_.pressButton(dialog, IDCANCEL);
                });
                Click(manager, 2142);
                selected = ui_.cursel(Control(manager, 2139));
                listed = ui_.text(Control(manager, 2145));
                WritePng(manager, std::string("preset-loaded-back-") + (us ? "us-" : "gm-") + (c.saved ? "saved" : "own"));
                boxes = ui_.messageBoxLog().size() - boxes;
            });
        });
        EXPECT_EQ(boxes, 0u);
        EXPECT_EQ(selected, c.row);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(StoredText(u"Count"), c.count);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PresetLoadRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::US ? "us" : "gm";
                         });

}  // namespace
}  // namespace vexl::test
