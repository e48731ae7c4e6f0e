// What the sheets of a printer added with AddPrinterW call things, in both
// languages: a name given on one page is the name other pages show, a button
// is named after what it opens, a value is shown by its name, a row stands
// for what the printer holds, and one thing has one name.
#include "added_printer_sheet.h"

#include "platform/commctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

struct LanguageCase {
    UiLanguage language;
    const char* name;
    const char16_t* trayName;          // what a person calls output tray 1 on the device sheet
    const char16_t* namedTray;         // how the output tray lists then show it
    const char16_t* regionFit;         // the device sheet's region-fit box of the machine's region
    const char16_t* subSheetCaption;   // the sheet the finishing page's "Covers and marks..." opens
    const char16_t* regularStyle;      // the stamp text's style as the preset manager names it
};

const LanguageCase kLanguages[] = {
    {UiLanguage::US, "us", u"Mail", u"Output tray 1:Mail", u"Fit A4 documents to Letter paper", u"Covers and Marks",
     u"Regular"},
    {UiLanguage::GM, "gm", u"Post", u"Ausgabefach 1:Post", u"Letter-Dokumente an A4 anpassen",
     u"Deck- und Trennblätter", u"Standard"},
};

constexpr WORD kOutputTrayCombo = 2066;  // the basic page's output tray
constexpr WORD kFirstTrayName = 2193;    // the tray-name page's edit of output tray 1
constexpr WORD kOptionList = 2164;       // the options page's installed options
constexpr WORD kOptionsDefault = 2176;
constexpr ULONG_PTR kMemory32Row = 344;
constexpr ULONG_PTR kMemory96Row = 348;

class FaceNamesRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Names"), nullptr);
    }

    std::string Picture(const std::string& what) const { return std::string("face-names-") + GetParam().name + "-" + what; }

    // The pixels of the option list's row: its mark and the start of its name.
    std::vector<COLORREF> RowLook(HWND list, ULONG_PTR key)
    {
        const std::vector<ULONG_PTR> keys = ui_.rowData(list);
        const auto at = std::find(keys.begin(), keys.end(), key);
        EXPECT_NE(at, keys.end()) << "no row " << key;
        if (at == keys.end()) return {};
        RECT area{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(at - keys.begin()), reinterpret_cast<LPARAM>(&area));
        std::vector<COLORREF> look;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.left + 40; ++x) look.push_back(ui_.pixel(list, x, y));
        return look;
    }
};

// A name given to output tray 1 on the device sheet follows the tray's own
// name in the document sheet's output tray lists.
TEST_P(FaceNamesRoad, AnOutputTrayNameGivenOnTheDeviceSheetIsShownInTheOutputTrayLists)
{
    OnDeviceSheet(
        [&](HWND frame) {
            HWND names = ShowSheetPage(frame, 1015);
            Type(names, kFirstTrayName, GetParam().trayName);
            WritePng(frame, Picture("1015"));
        },
        true);
    OnDocumentSheet([&](HWND frame) {
        for (const WORD pageId : {1001, 1002}) {
            HWND page = ShowSheetPage(frame, pageId);
            const WORD combo = pageId == 1001 ? 2011 : kOutputTrayCombo;
            const std::vector<std::u16string> rows = ui_.rowTexts(Control(page, combo));
            ASSERT_FALSE(rows.empty()) << pageId;
            EXPECT_EQ(rows.front(), GetParam().namedTray) << pageId;
        }
        WritePng(frame, Picture("1002"));
    });
}

// A new printer holds the standard memory: the options page marks the row
// its Default button marks.
TEST_P(FaceNamesRoad, ANewPrinterMarksTheMemoryRowTheDefaultMarks)
{
    OnDeviceSheet([&](HWND frame) {
        HWND page = ShowSheetPage(frame, 1011);
        HWND list = Control(page, kOptionList);
        const std::vector<COLORREF> fresh32 = RowLook(list, kMemory32Row), fresh96 = RowLook(list, kMemory96Row);
        WritePng(frame, Picture("1011"));
        Click(page, kOptionsDefault);
        EXPECT_EQ(RowLook(list, kMemory32Row), fresh32);
        EXPECT_EQ(RowLook(list, kMemory96Row), fresh96);
        EXPECT_NE(fresh32, fresh96);
    });
}

// Buttons and boxes say what they open and do: the version button opens the
// version dialog, the finishing page's covers button a sheet named after it,
// and the device sheet's region-fit box fits the other region's documents to
// the paper of the machine's region.
TEST_P(FaceNamesRoad, ButtonsAndBoxesAreNamedAfterWhatTheyOpenAndDo)
{
    OnDeviceSheet([&](HWND frame) {
        HWND trays = ShowSheetPage(frame, 1010);
        const HWND fit = Control(trays, 2877);
        ASSERT_NE(fit, nullptr);
        EXPECT_TRUE(ui_.visible(fit));
        EXPECT_EQ(ui_.text(fit), GetParam().regionFit);
        WritePng(frame, Picture("1010"));
    });
    OnDocumentSheet([&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        WritePng(frame, Picture("1002-buttons"));
        bool opened = false;
        ui_.onDialog(1025, [&](HWND version) {
            opened = true;
            std::u16string caption(64, 0);
            caption.resize(static_cast<std::size_t>(GetWindowTextW(version, caption.data(), 64)));
            EXPECT_EQ(ui_.text(Control(basic, 2112)), caption + u"...");
            ui_.pressButton(version, IDCANCEL);
        });
        ui_.answerMessageBoxesByDefault(true);
        Click(basic, 2112);
        EXPECT_TRUE(opened);

        HWND finishing = ShowSheetPage(frame, 1004);
        std::u16string caption;
        ui_.onIdle([&] {
            const HWND sheet = ui_.topWindows().front();
            caption = ui_.text(sheet);
            WritePng(sheet, Picture("covers"));
            PressSheetButton(sheet, PSBTN_CANCEL);
        });
        Click(finishing, 3309);
        EXPECT_EQ(caption, GetParam().subSheetCaption);
    });
}

// The preset manager's summary of a stamp names its text's style.
TEST_P(FaceNamesRoad, ThePresetSummaryNamesTheStampsFontStyle)
{
    OnDocumentSheet([&](HWND frame) {
        HWND layout = ShowSheetPage(frame, 1003);
        if (ui_.checked(Control(layout, 2088)) == 0) Click(layout, 2088);
        SelectRow(layout, 2089, 0);
        std::u16string summary;
        ui_.onDialog(1007, [&](HWND manager) {
            summary = ui_.text(Control(manager, 2148));
            WritePng(manager, Picture("1007"));
            ui_.pressButton(manager, 8);
        });
        Click(layout, 2079);
        const std::u16string style = (GetParam().language == UiLanguage::GM ? u"  Schriftstil: " : u"  Font style: ");
        const std::size_t at = summary.find(style);
        ASSERT_NE(at, std::u16string::npos);
        EXPECT_EQ(summary.substr(at + style.size(), summary.find(u'\r', at) - at - style.size()), GetParam().regularStyle);
    });
}

// The print type dialog shows the names a print type gives and no other:
// the owner and document of a stored print, the file of a job merge, a
// paused print, a save to file and a print and save.
TEST_P(FaceNamesRoad, ThePrintTypeDialogShowsTheNamesOfItsType)
{
    struct Case {
        int typeRow;  // the print type list's row
        std::vector<WORD> names;
    };
    const Case cases[] = {{1, {}}, {3, {2423, 2532}}, {5, {2243}}, {8, {3058}}, {9, {3059}}, {10, {3107}}};
    const WORD kNameEdits[] = {2423, 2532, 2243, 3058, 3059, 3107};
    OnDocumentSheet([&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typeRow);
            bool opened = false;
            ui_.onDialog(1019, [&](HWND dialog) {
                opened = true;
                EXPECT_TRUE(ui_.visible(Control(dialog, 2241)));
                for (const WORD edit : kNameEdits) {
                    const bool used = std::find(c.names.begin(), c.names.end(), edit) != c.names.end();
                    EXPECT_EQ(ui_.visible(Control(dialog, edit)), used) << edit;
                }
                WritePng(dialog, Picture("1019-" + std::to_string(c.typeRow)));
                ui_.pressButton(dialog, IDCANCEL);
            });
            SelectRow(basic, 2041, c.typeRow);
            EXPECT_TRUE(opened);
        }
    });
}

// Dialogs leave no hole where a choice the printer lacks is hidden, and
// offer no button that has nothing to act on: the sort dialog's first row
// is a sort it offers, the copy protection dialog's Default sits under the
// density, and the chapters' Delete all waits for a chapter.
TEST_P(FaceNamesRoad, DialogsShowNoHoleAndNoIdleButton)
{
    OnDocumentSheet([&](HWND frame) {
        HWND finishing = ShowSheetPage(frame, 1004);
        bool sortSeen = false;
        ui_.onDialog(1014, [&](HWND dialog) {
            sortSeen = true;
            LONG top = std::numeric_limits<LONG>::max();
            for (const WORD radio : {2119, 2120, 13856, 13857, 13858})
                if (ui_.visible(Control(dialog, radio))) top = std::min(top, ui_.rect(Control(dialog, radio)).top);
            POINT origin{0, 0};
            ClientToScreen(dialog, &origin);
            EXPECT_LT(top - origin.y, 20) << "the first row shows no sort";
            WritePng(dialog, Picture("1014"));
            ui_.pressButton(dialog, IDCANCEL);
        });
        Click(finishing, 3336);
        EXPECT_TRUE(sortSeen);

        bool chaptersSeen = false;
        ui_.onDialog(1044, [&](HWND dialog) {
            chaptersSeen = true;
            EXPECT_FALSE(ui_.enabled(Control(dialog, 2803)));
            WritePng(dialog, Picture("1044"));
            Type(dialog, 2776, u"3");
            Click(dialog, 2792);
            EXPECT_TRUE(ui_.enabled(Control(dialog, 2803)));
            WritePng(dialog, Picture("1044-one-chapter"));
            ui_.pressButton(dialog, IDCANCEL);
        });
        Click(finishing, 3308);
        EXPECT_TRUE(chaptersSeen);

        HWND layout = ShowSheetPage(frame, 1003);
        bool guardSeen = false;
        ui_.onDialog(4017, [&](HWND dialog) {
            guardSeen = true;
            // The copy guard pattern's switch stands under the density, Default under it.
            const RECT pattern = ui_.rect(Control(dialog, 2930)), standard = ui_.rect(Control(dialog, 2973));
            EXPECT_GE(pattern.top, ui_.rect(Control(dialog, 2965)).bottom);
            EXPECT_GE(standard.top, pattern.bottom);
            EXPECT_LT(standard.top - pattern.bottom, 12) << "a hole above Default";
            WritePng(dialog, Picture("4017"));
            ui_.pressButton(dialog, IDCANCEL);
        });
        Click(layout, 2927);  // copy protection on: its button opens the copy guard's dialog
        Click(layout, 3306);
        EXPECT_TRUE(guardSeen);
    });
}

// The list of user quality settings shows whole rows.
TEST_P(FaceNamesRoad, TheUserQualityListShowsWholeRows)
{
    OnDocumentSheet([&](HWND frame) {
        HWND quality = ShowSheetPage(frame, 1006);
        Click(quality, 2133);
        HWND list = Control(quality, 2134);
        ASSERT_TRUE(ui_.visible(list));
        RECT client{};
        GetClientRect(list, &client);
        const LRESULT row = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
        ASSERT_GT(row, 0);
        EXPECT_EQ(client.bottom % row, 0) << client.bottom << " pixels for rows of " << row;
        EXPECT_GE(client.bottom / row, 2);
        WritePng(frame, Picture("1006-user-quality"));
    });
}

// The bypass tray has one name, on the button and the dialog it opens.
TEST_P(FaceNamesRoad, TheBypassTrayButtonIsNamedAfterItsDialog)
{
    const auto lower = [](std::u16string text) {
        for (char16_t& c : text)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        return text;
    };
    OnDocumentSheet([&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        const std::u16string button = ui_.text(Control(basic, 3328));
        bool opened = false;
        ui_.onDialog(4013, [&](HWND dialog) {
            opened = true;
            EXPECT_EQ(lower(button), lower(ui_.text(dialog) + u"..."));
            ui_.pressButton(dialog, IDCANCEL);
        });
        Click(basic, 3328);
        EXPECT_TRUE(opened);
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, FaceNamesRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
