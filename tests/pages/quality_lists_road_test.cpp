// The user quality settings of a printer added with AddPrinterW, on a
// machine of each language: the quality page's list shows the lists the
// printer holds, each by its name, and the save dialog's symbols say which
// list each one stores into.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

struct Language {
    UiLanguage language;
    const char* name;
    const char16_t* fine;  // the name of the package's one quality list
};

const Language kLanguages[] = {
    {UiLanguage::US, "us", u"Fine"},
    {UiLanguage::GM, "gm", u"Fein"},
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

    void OnDocumentSheet(std::function<void(HWND frame)> script)
    {
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        sheetOpened_ = false;
        RunAddedSheet(out, in, [&](HWND frame) {
            script(frame);
            if (IsWindow(frame)) PressSheetButton(frame, PSBTN_CANCEL);
        });
        EXPECT_TRUE(sheetOpened_);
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

INSTANTIATE_TEST_SUITE_P(Languages, QualityListsRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
