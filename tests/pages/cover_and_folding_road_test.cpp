// The covers and the folding of a printer added through the spooler, as a
// person meets them on the document sheet: the back cover dialog and the
// covers page name each installed tray with its paper, and what the person
// chooses in the folding dialog reaches the job once the printer has a
// folding unit.
#include "added_printer_sheet.h"

#include "common/core/items.h"
#include "common/storage/persistence.h"
#include "platform/commctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kOptionList = 2164;  // the options page's installable options
constexpr WORD kTrayView = 2166;    // its trays
constexpr WORD kTrayPaper = 2168;   // the paper of the tray chosen in the view
constexpr std::uint32_t kTwoTrayKey = 143;  // "Paper tray 2"
constexpr LPARAM kTray2Row = 13625;         // the tray view's row of Tray 2: its option

constexpr WORD kCoversButton = 3309;     // the finishing page's covers and chapters
constexpr WORD kBackCoverButton = 3342;  // the covers page's back cover
constexpr WORD kFoldingButton = 3337;    // the finishing page's folding
constexpr WORD kBackCoverTray = 2781;
constexpr WORD kTrayLabels[] = {2754, 2760, 2761, 2764};  // Tray 1 to Tray 4 of the back cover dialog
constexpr WORD kOverviewLabels[] = {2717, 2718, 2719, 2720};
constexpr char16_t kSubSheetCaption[] = u"Covers and Marks";

class CoverAndFoldingRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    }

    // The administrator installs the second tray on the device sheet's
    // options page and loads it with Letter paper.
    void InstallSecondTrayWithLetter()
    {
        bool opened = false;
        ui_.onDialogCaption(SheetCaption(addedName_), [&](HWND frame) {
            opened = true;
            HWND page = ShowSheetPage(frame, 1011);
            HWND list = Control(page, kOptionList);
            const std::vector<ULONG_PTR> keys = ui_.rowData(list);
            const auto at = std::find(keys.begin(), keys.end(), kTwoTrayKey);
            ASSERT_NE(at, keys.end());
            RECT area{};
            SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(at - keys.begin()), reinterpret_cast<LPARAM>(&area));
            ui_.click(list, area.left + 4, (area.top + area.bottom) / 2);
            Pump();
            HWND view = Control(page, kTrayView);
            RECT row{};
            row.left = LVIR_BOUNDS;
            ASSERT_TRUE(SendMessageW(view, LVM_GETITEMRECT, static_cast<WPARAM>(TrayRow(view, kTray2Row)),
                                     reinterpret_cast<LPARAM>(&row)));
            ui_.click(view, row.left + 4, (row.top + row.bottom) / 2);
            Pump();
            Select(page, kTrayPaper, u"Letter");
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_TRUE(PrinterPropertiesW(nullptr, added_));
        EXPECT_TRUE(opened);
    }

    // The row of the tray view whose tray is the option.
    static int TrayRow(HWND view, LPARAM tray)
    {
        const std::vector<LPARAM> rows = ListViewRowData(view);
        const auto found = std::find(rows.begin(), rows.end(), tray);
        if (found != rows.end()) return static_cast<int>(found - rows.begin());
        ADD_FAILURE() << "no row for tray " << tray;
        return 0;
    }

    // The printer has a folding unit (a folder): its installed options keep it.
    void ReportFoldingUnit()
    {
        for (std::uint16_t id : {rdmOutputOption3TypeFoldingUnit, rdmOutputOption3TypeFoldingFolder}) {
            SetItemValue(context_, id, 1);
            ASSERT_TRUE(StoreItemToPrinterData(added_, context_, FindItem(context_, id)));
        }
    }

    // The label's pixels that are not its background.
    int Ink(HWND label) const
    {
        RECT client{};
        GetClientRect(label, &client);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        int ink = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) ink += ui_.pixel(label, x, y) != face ? 1 : 0;
        return ink;
    }

    // The texts the label painted.
    std::vector<std::u16string> Painted(HWND label) const
    {
        std::vector<std::u16string> texts;
        for (const gdi::TextOp& op : ui_.textOps(label)) texts.push_back(op.text);
        return texts;
    }


    std::string JobListing(const std::vector<std::uint8_t>& devmode)
    {
        return PrintDemoListing(addedName_, devmode, machine_.host(u"C:\\standin\\spool\\job-1.bin"));
    }
};

bool Holds(const std::vector<std::u16string>& texts, std::u16string_view text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// With the second tray installed and loaded with Letter, the covers page and
// the back cover dialog show Tray 1 and Tray 2 with their paper (Tray 1, not
// reported by the printer, with the paper it is set up with by default) and
// no label for trays that are not there; the tray the person picks is the
// document's.
TEST_F(CoverAndFoldingRoad, TheBackCoverDialogNamesTheInstalledTraysWithTheirPaper)
{
    InstallSecondTrayWithLetter();
    bool dialogSeen = false, coversSeen = false;
    const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND finish = ShowSheetPage(frame, 1004);
        ASSERT_NE(finish, nullptr);
        ui_.onDialog(1043, [&](HWND dialog) {
            dialogSeen = true;
            const bool installed[] = {true, true, false, false};
            for (std::size_t i = 0; i < std::size(kTrayLabels); ++i) {
                SCOPED_TRACE(kTrayLabels[i]);
                EXPECT_EQ(ui_.visible(Control(dialog, kTrayLabels[i])), installed[i]);
            }
            EXPECT_GT(Ink(Control(dialog, 2754)), 20) << "a blank label";
            const std::vector<std::u16string> tray1 = Painted(Control(dialog, 2754));
            EXPECT_TRUE(Holds(tray1, u"Tray 1: ")) << testing::PrintToString(tray1);
            EXPECT_TRUE(Holds(tray1, u"A4")) << testing::PrintToString(tray1);
            const std::vector<std::u16string> tray2 = Painted(Control(dialog, 2760));
            EXPECT_TRUE(Holds(tray2, u"Tray 2: "));
            EXPECT_TRUE(Holds(tray2, u"Letter")) << testing::PrintToString(tray2);
            WritePng(dialog, "cover-and-folding-1043");
            Select(dialog, kBackCoverTray, u"Tray 2");
            ui_.pressButton(dialog, IDOK);
        });
        ui_.onDialogCaption(kSubSheetCaption, [&](HWND sheet) {
            coversSeen = true;
            HWND covers = CurrentSheetPage(sheet);
            const bool installed[] = {true, true, false, false};
            for (std::size_t i = 0; i < std::size(kOverviewLabels); ++i) {
                SCOPED_TRACE(kOverviewLabels[i]);
                EXPECT_EQ(ui_.visible(Control(covers, kOverviewLabels[i])), installed[i]);
            }
            Pump();
            EXPECT_TRUE(Holds(Painted(Control(covers, 2718)), u"Letter"));
            WritePng(sheet, "cover-and-folding-1042");
            Click(covers, kBackCoverButton);
            PressSheetButton(sheet, PSBTN_OK);
        });
        Click(finish, kCoversButton);
    });
    EXPECT_TRUE(coversSeen);
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(ValueIn(out, rdmBackCoverInputTray), 3u) << "Tray 2";
}

// Without a folding unit the finishing page's folding button stays grey and
// the job says nothing of folding; once the printer reports its unit the
// person folds in Z, punches, and the job asks the printer for just that.
TEST_F(CoverAndFoldingRoad, TheFoldingDialogsChoicesReachTheJob)
{
    bool greyWithoutUnit = false;
    const std::vector<std::uint8_t> before = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        greyWithoutUnit = !ui_.enabled(Control(ShowSheetPage(frame, 1004), kFoldingButton));
    });
    EXPECT_TRUE(greyWithoutUnit);
    EXPECT_EQ(JobListing(before).find("FOLD"), std::string::npos);

    ReportFoldingUnit();
    bool dialogSeen = false;
    const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND finish = ShowSheetPage(frame, 1004);
        ASSERT_TRUE(ui_.enabled(Control(finish, kFoldingButton)));
        ui_.onDialog(4034, [&](HWND dialog) {
            dialogSeen = true;
            EXPECT_FALSE(ui_.enabled(Control(dialog, 3184))) << "the fold type waits for the switch";
            Click(dialog, 3196);
            EXPECT_TRUE(ui_.enabled(Control(dialog, 3184)));
            EXPECT_TRUE(ui_.enabled(Control(dialog, 3181)));
            Select(dialog, 3184, u"Z-fold");
            Click(dialog, 3181);
            WritePng(dialog, "cover-and-folding-4034");
            ui_.pressButton(dialog, IDOK);
        });
        Click(finish, kFoldingButton);
    });
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(ValueIn(out, rdmFunc2SelectFolding), 1u);
    const std::string listing = JobListing(out);
    for (const char* line : {"@PJL SET FOLDING=ON", "@PJL SET FOLDTYPE=ZFOLD", "@PJL SET FOLDPUNCH=ON",
                             "@PJL SET FOLDCORNER=OFF"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
}

}  // namespace
}  // namespace vexl::test
