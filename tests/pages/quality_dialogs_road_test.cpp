// The dialogs of the quality page of a printer added with AddPrinterW, as a
// person opens them from the page and closes them with OK or Cancel: the
// page's resolution and toner save keep the rows the person chose, and the
// job printed with the DEVMODE handed back is at that resolution; in both
// languages.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";
constexpr WORD kQualityPage = 1006;
constexpr WORD kResolution = 2632;
constexpr WORD kTonerSave = 3029;

// The resolution of a row of the resolution list, by its label.
int DpiOfLabel(const std::u16string& label)
{
    int dpi = 0;
    for (char16_t c : label) {
        if (c < u'0' || c > u'9') break;
        dpi = dpi * 10 + (c - u'0');
    }
    return dpi;
}

class QualityDialogsRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Studio"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    // Chooses the row after the one shown; the row chosen.
    int ChooseNextRow(HWND page, WORD combo)
    {
        HWND control = Control(page, combo);
        const int rows = static_cast<int>(ui_.rowTexts(control).size());
        EXPECT_GT(rows, 1) << "combo " << combo;
        const int row = (ui_.cursel(control) + 1) % (rows > 0 ? rows : 1);
        SelectRow(page, combo, row);
        return row;
    }
};

TEST_P(QualityDialogsRoad, TheQualityPageKeepsItsChoicesWhateverDialogIsOpenedOnIt)
{
    struct Dialog {
        const char* name;
        WORD button;
        WORD dialog;
        WORD tickedFirst;  // the check box that makes the button a choice
    };
    const Dialog dialogs[] = {
        {"the user quality list", 2136, 1021, 2133},
        {"the colour balance", 3330, 1038, 0},
        {"the toner save density", 3332, 4024, 0},
    };
    for (const Dialog& d : dialogs) {
        for (const int ending : {IDOK, IDCANCEL}) {
            SCOPED_TRACE(std::string(d.name) + (ending == IDOK ? ", OK" : ", Cancel"));
            int resolutionRow = -1, tonerRow = -1, dpi = 0;
            int resolutionAfter = -2, tonerAfter = -2;
            const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
                HWND quality = ShowSheetPage(frame, kQualityPage);
                ASSERT_NE(quality, nullptr);
                if (d.tickedFirst != 0 && ui_.checked(Control(quality, d.tickedFirst)) == 0)
                    Click(quality, d.tickedFirst);
                resolutionRow = ChooseNextRow(quality, kResolution);
                tonerRow = ChooseNextRow(quality, kTonerSave);
                dpi =
                    DpiOfLabel(ui_.rowTexts(Control(quality, kResolution)).at(static_cast<std::size_t>(resolutionRow)));
                OnDialogOf(quality, d.button, d.dialog, [&](HWND dialog) { ui_.pressButton(dialog, ending); });
                resolutionAfter = ui_.cursel(Control(quality, kResolution));
                tonerAfter = ui_.cursel(Control(quality, kTonerSave));
            });
            EXPECT_EQ(resolutionAfter, resolutionRow);
            EXPECT_EQ(tonerAfter, tonerRow);
            ASSERT_GT(dpi, 0);
            EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(out))->dmPrintQuality, dpi);
            const std::string listing = PrintDemoListing(addedName_, out, machine_.host(kJobFile));
            EXPECT_NE(listing.find("@PJL SET RESOLUTION=" + std::to_string(dpi) + "\\r\\n"), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, QualityDialogsRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::GM ? std::string("gm") : std::string("us");
                         });

}  // namespace
}  // namespace vexl::test
