// The user quality settings of a printer added with AddPrinterW, on a
// machine of each language: the quality page's list shows the lists the
// printer holds, each by its name, and the save dialog's symbols say which
// list each one stores into. A list saved under a new symbol is found again
// by its name with its settings.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kQualityPage = 1006;
constexpr WORD kUseUserQuality = 2133;
constexpr WORD kUserQualityList = 2134;
constexpr WORD kEditUserQuality = 2136;
constexpr WORD kUserQualityDialog = 1021;
constexpr WORD kSaveButton = 3333;
constexpr WORD kSaveDialog = 1033;
constexpr WORD kSymbolList = 2457;
constexpr WORD kSaveName = 2455;
constexpr WORD kUserSetName = 2281;
constexpr WORD kColourMode = 2260;

struct Language {
    UiLanguage language;
    const char* name;
    const char16_t* fine;  // the name of the package's one quality list
    const char16_t* notNext;  // the refusal of a symbol past the next new list
    const char16_t* replace;  // the question before a list that holds settings is replaced
};

const Language kLanguages[] = {
    {UiLanguage::US, "us", u"Fine",
     u"Save into the next empty list first: the quality lists are kept one after another. The settings were not "
     u"saved.",
     u"This list holds the saved quality settings Fine. Replace them?"},
    {UiLanguage::GM, "gm", u"Fein",
     u"Speichern Sie zuerst in die n\u00e4chste leere Liste: Die Qualit\u00e4tslisten werden der Reihe nach "
     u"gef\u00fchrt. Die Einstellungen wurden nicht gespeichert.",
     u"Diese Liste enth\u00e4lt die gespeicherten Qualit\u00e4tseinstellungen Fein. Ersetzen?"},
};

class QualityListsRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Studio"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    std::string Picture(const std::string& what) const
    {
        return std::string("quality-lists-") + GetParam().name + "-" + what;
    }

    // The texts the list drew for its rows, in order.
    std::vector<std::u16string> DrawnTexts(HWND list)
    {
        std::vector<std::u16string> texts;
        for (const gdi::TextOp& op : ui_.textOps(list)) texts.push_back(op.text);
        return texts;
    }
};

// The list shows the printer's quality lists by name and nothing else: the
// package's one list on a new printer, a list a person added beside it, no
// row at all once the printer holds none. Ticking the box takes the first
// list when none was chosen.
TEST_P(QualityListsRoad, TheUserQualityListShowsTheListsThePrinterHoldsByName)
{
    const WCHAR* ini = u"C:\\_vexl\\TZ16E170.ini";
    const std::u16string section = addedName_;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::u16string> names;
    };
    const Case cases[] = {
        {"new", [] {}, {GetParam().fine}},
        {"two",
         [&] {
             ASSERT_TRUE(CopyFileW(u"C:\\_vexl\\VXFINE.rsr", u"C:\\_vexl\\POSTERS.rsr", FALSE));
             WritePrivateProfileStringW(section.c_str(), u"QualityList1", u"C:\\_vexl\\POSTERS.rsr", ini);
             WritePrivateProfileStringW(section.c_str(), u"QualityList1Name", u"Posters", ini);
             WritePrivateProfileStringW(section.c_str(), u"QualityCount", u"2", ini);
         },
         {GetParam().fine, u"Posters"}},
        {"none", [&] { WritePrivateProfileStringW(section.c_str(), u"QualityCount", u"0", ini); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        OnDocumentSheet([&](HWND frame) {
            HWND quality = ShowSheetPage(frame, kQualityPage);
            Click(quality, kUseUserQuality);
            HWND list = Control(quality, kUserQualityList);
            ASSERT_TRUE(ui_.visible(list));
            EXPECT_EQ(ui_.rowTexts(list), c.names);
            Pump();
            const std::vector<std::u16string> drawn = DrawnTexts(list);
            EXPECT_EQ(std::set<std::u16string>(drawn.begin(), drawn.end()),
                      std::set<std::u16string>(c.names.begin(), c.names.end()));
            EXPECT_EQ(ui_.cursel(list), c.names.empty() ? LB_ERR : 0);
            WritePng(frame, Picture(std::string("1006-") + c.what));
        });
    }
}

// The save dialog's symbols each name the list they store into.
TEST_P(QualityListsRoad, TheSaveDialogNamesEverySymbol)
{
    OnDocumentSheet([&](HWND frame) {
        HWND quality = ShowSheetPage(frame, kQualityPage);
        Click(quality, kUseUserQuality);
        bool saved = false;
        ui_.onDialog(kUserQualityDialog, [&](HWND dialog) {
            ui_.onDialog(kSaveDialog, [&](HWND save) {
                saved = true;
                HWND symbols = Control(save, kSymbolList);
                const std::vector<std::u16string> rows = ui_.rowTexts(symbols);
                EXPECT_EQ(rows.size(), 8u);
                for (const std::u16string& row : rows) EXPECT_FALSE(row.empty());
                for (const std::u16string& drawn : DrawnTexts(symbols)) EXPECT_FALSE(drawn.empty());
                WritePng(save, Picture("1033"));
                ui_.pressButton(save, IDCANCEL);
            });
            Click(dialog, kSaveButton);
            ui_.pressButton(dialog, IDCANCEL);
        });
        Click(quality, kEditUserQuality);
        EXPECT_TRUE(saved);
    });
}

// A person saves the quality settings under a name and a symbol of a list
// the printer does not hold yet: the list gets a file and a row, and a new
// sheet finds it by its name with the colour mode saved. A symbol past the
// next new list is refused with a message and writes nothing.
TEST_P(QualityListsRoad, AQualityListSavedUnderANewSymbolIsFoundAgainWithItsSettings)
{
    const WCHAR* ini = u"C:\\_vexl\\TZ16E170.ini";
    const std::u16string section = addedName_;
    const auto iniText = [&](const WCHAR* key) {
        WCHAR value[MAX_PATH] = {};
        GetPrivateProfileStringW(section.c_str(), key, u"<absent>", value, MAX_PATH, ini);
        return std::u16string(value);
    };
    ASSERT_EQ(iniText(u"QualityCount"), u"1");

    // Saves from the user quality dialog under the symbol's row, with a
    // colour mode other than the one a new sheet starts with.
    std::map<std::u16string, std::u16string> savedModes;  // by the list's name
    std::vector<std::u16string> rowsAfterSave;
    std::u16string nameAfterRefusal;  // what the save dialog's name shows when it stayed open
    const auto saveUnder = [&](int symbolRow, const char16_t* name) {
        OnDocumentSheet([&](HWND frame) {
            HWND quality = ShowSheetPage(frame, kQualityPage);
            Click(quality, kUseUserQuality);
            ui_.onDialog(kUserQualityDialog, [&](HWND dialog) {
                HWND mode = Control(dialog, kColourMode);
                const std::vector<std::u16string> modes = ui_.rowTexts(mode);
                // Automatic, colour, black and white: colour, or black and
                // white where colour is the default.
                ASSERT_EQ(modes.size(), 3u);
                const int other = ui_.cursel(mode) == 1 ? 2 : 1;
                SelectRow(dialog, kColourMode, other);
                savedModes[name] = modes[static_cast<std::size_t>(other)];
                nameAfterRefusal.clear();
                ui_.onDialog(kSaveDialog, [&](HWND save) {
                    Type(save, kSaveName, name);
                    SelectRow(save, kSymbolList, symbolRow);
                    ui_.pressButton(save, IDOK);
                    // A symbol refused keeps the dialog open on the name typed.
                    if (!IsWindow(save)) return;
                    nameAfterRefusal = ui_.text(Control(save, kSaveName));
                    ui_.pressButton(save, IDCANCEL);
                });
                Click(dialog, kSaveButton);
                ui_.pressButton(dialog, IDOK);
            });
            Click(quality, kEditUserQuality);
            rowsAfterSave = ui_.rowTexts(Control(quality, kUserQualityList));
            Pump();
            WritePng(frame, Picture("1006-saved-" + std::to_string(symbolRow)));
        });
    };

    // "List 6" while the printer holds one list: refused, nothing written.
    const auto toldSince = [&](std::size_t from) {
        std::vector<std::u16string> told;
        for (std::size_t n = from; n < ui_.messageBoxLog().size(); ++n) told.push_back(ui_.messageBoxLog()[n].text);
        return told;
    };
    std::size_t boxes = ui_.messageBoxLog().size();
    saveUnder(5, u"Portraits");
    const std::vector<std::u16string> told = toldSince(boxes);
    EXPECT_EQ(told, std::vector<std::u16string>{GetParam().notNext});
    EXPECT_EQ(nameAfterRefusal, u"Portraits") << "refused while the save dialog is open, the name kept";
    EXPECT_EQ(rowsAfterSave, std::vector<std::u16string>{GetParam().fine});
    EXPECT_EQ(iniText(u"QualityCount"), u"1");
    EXPECT_EQ(iniText(u"QualityList5"), u"<absent>");
    EXPECT_EQ(iniText(u"QualityList5Name"), u"<absent>");

    // "List 2": the next list gets a file of its own.
    boxes = ui_.messageBoxLog().size();
    saveUnder(1, u"Portraits");
    EXPECT_EQ(toldSince(boxes), std::vector<std::u16string>{});
    // The sheet shows the new list at once.
    EXPECT_EQ(rowsAfterSave, (std::vector<std::u16string>{GetParam().fine, u"Portraits"}));
    EXPECT_EQ(iniText(u"QualityCount"), u"2");
    EXPECT_EQ(iniText(u"QualityList1Name"), u"Portraits");
    const std::u16string file = iniText(u"QualityList1");
    ASSERT_NE(file, u"<absent>");
    EXPECT_NE(file, iniText(u"QualityList0"));
    EXPECT_TRUE(std::filesystem::exists(machine::HostPath(file)));
    // "List 3" then: a file of its own again, not the one of list 2.
    saveUnder(2, u"Posters");
    EXPECT_EQ(iniText(u"QualityCount"), u"3");
    EXPECT_EQ(iniText(u"QualityList1"), file);
    EXPECT_NE(iniText(u"QualityList2"), file);
    EXPECT_NE(iniText(u"QualityList2"), u"<absent>");

    // A new sheet: the rows are there by their names; choosing the
    // package's list and then a saved one brings its colour mode back.
    OnDocumentSheet([&](HWND frame) {
        HWND quality = ShowSheetPage(frame, kQualityPage);
        Click(quality, kUseUserQuality);
        HWND list = Control(quality, kUserQualityList);
        EXPECT_EQ(ui_.rowTexts(list), (std::vector<std::u16string>{GetParam().fine, u"Portraits", u"Posters"}));
        for (const int row : {1, 2}) {
            SelectRow(quality, kUserQualityList, 0);
            SelectRow(quality, kUserQualityList, row);
            const std::u16string name = ui_.rowTexts(list).at(static_cast<std::size_t>(row));
            ui_.onDialog(kUserQualityDialog, [&](HWND dialog) {
                EXPECT_EQ(ui_.text(Control(dialog, kUserSetName)), name);
                HWND mode = Control(dialog, kColourMode);
                const std::vector<std::u16string> modes = ui_.rowTexts(mode);
                ASSERT_GE(ui_.cursel(mode), 0);
                EXPECT_EQ(modes[static_cast<std::size_t>(ui_.cursel(mode))], savedModes[name]) << row;
                ui_.pressButton(dialog, IDCANCEL);
            });
            Click(quality, kEditUserQuality);
        }
        WritePng(frame, Picture("1006-found"));
    });
}

// The save dialog opens on the next empty list, so that saving with its
// default replaces nothing; a list that holds settings is replaced only
// when the person says so, and No keeps the dialog open on the name typed.
TEST_P(QualityListsRoad, TheSaveDialogOpensOnTheNextEmptyListAndAsksBeforeReplacingOne)
{
    const WCHAR* ini = u"C:\\_vexl\\TZ16E170.ini";
    const auto iniText = [&](const WCHAR* key) {
        WCHAR value[MAX_PATH] = {};
        GetPrivateProfileStringW(addedName_.c_str(), key, u"<absent>", value, MAX_PATH, ini);
        return std::u16string(value);
    };
    const std::u16string fineFile = iniText(u"QualityList0");
    const auto save = [&](const std::function<void(HWND save)>& script) {
        OnDocumentSheet([&](HWND frame) {
            HWND quality = ShowSheetPage(frame, kQualityPage);
            Click(quality, kUseUserQuality);
            ui_.onDialog(kUserQualityDialog, [&](HWND dialog) {
                ui_.onDialog(kSaveDialog, script);
                Click(dialog, kSaveButton);
                ui_.pressButton(dialog, IDOK);
            });
            Click(quality, kEditUserQuality);
            PressSheetButton(frame, PSBTN_OK);
        });
    };
    // Twice with the dialog's own choice: two new lists, the package's kept.
    for (const char16_t* name : {u"Q1", u"Q2"}) {
        save([&](HWND dialog) {
            EXPECT_EQ(ui_.cursel(Control(dialog, kSymbolList)), name[1] == u'1' ? 1 : 2);
            Type(dialog, kSaveName, name);
            ui_.pressButton(dialog, IDOK);
        });
    }
    const std::u16string fineName = iniText(u"QualityList0Name");
    EXPECT_EQ(iniText(u"QualityCount"), u"3");
    EXPECT_EQ(iniText(u"QualityList1Name"), u"Q1");
    EXPECT_EQ(iniText(u"QualityList2Name"), u"Q2");
    // List 1 holds the package's list: No keeps the dialog and writes nothing, Yes replaces it.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "no" : "yes");
        const std::size_t boxes = ui_.messageBoxLog().size();
        std::u16string shown;
        save([&](HWND dialog) {
            Type(dialog, kSaveName, u"Mine");
            SelectRow(dialog, kSymbolList, 0);
            ui_.onMessageBox(GetParam().replace, answer);
            ui_.pressButton(dialog, IDOK);
            if (answer == IDYES) return;
            // No: the dialog is still open on the name typed.
            shown = ui_.text(Control(dialog, kSaveName));
            ui_.pressButton(dialog, IDCANCEL);
        });
        ASSERT_EQ(ui_.messageBoxLog().size(), boxes + 1);
        EXPECT_EQ(ui_.messageBoxLog().back().text, GetParam().replace);
        if (answer == IDNO) {
            EXPECT_EQ(shown, u"Mine");
        }
        EXPECT_EQ(iniText(u"QualityList0Name"), answer == IDNO ? fineName : u"Mine");
        EXPECT_EQ(iniText(u"QualityList0"), fineFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, QualityListsRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
