// Pages per sheet and their order stay as a person chose them: on a printer
// added with AddPrinterW, every number of pages per sheet with every order
// on the layout page, OK; the DEVMODE handed back shows both in a new sheet
// and the job printed with it asks the printer for that many pages a sheet;
// in both languages of the package.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";
constexpr int kPagesOfRow[] = {2, 4, 9, 16};  // the rows of the pages-per-sheet list
// The rows of the order list: two pages left to right or right to left,
// more pages also top to bottom from either side.
constexpr int kOrdersOfRow[] = {2, 4, 4, 4};

class PagesPerSheetRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Layout"), nullptr);
    }

    struct Shown {
        int on = -1, kindRow = -1, orderRow = -1;
        std::u16string kind, order;
        bool operator==(const Shown&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Shown& shown)
        {
            return out << "on " << shown.on << ", pages row " << shown.kindRow << ", order row " << shown.orderRow;
        }
    };

    Shown Read(HWND layout)
    {
        Shown shown;
        shown.on = ui_.checked(Control(layout, 2084));
        shown.kindRow = ui_.cursel(Control(layout, 2083));
        shown.orderRow = ui_.cursel(Control(layout, 2085));
        shown.kind = RowText(Control(layout, 2083));
        shown.order = RowText(Control(layout, 2085));
        return shown;
    }

    std::u16string RowText(HWND list)
    {
        const int row = ui_.cursel(list);
        const std::vector<std::u16string> rows = ui_.rowTexts(list);
        return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : u"<none>";
    }
};

TEST_P(PagesPerSheetRoad, EveryNumberWithEveryOrderIsKeptAndPrinted)
{
    for (int kindRow = 0; kindRow < static_cast<int>(std::size(kPagesOfRow)); ++kindRow) {
        for (int orderRow = 0; orderRow < kOrdersOfRow[kindRow]; ++orderRow) {
            SCOPED_TRACE(std::to_string(kPagesOfRow[kindRow]) + " pages per sheet, order row " +
                         std::to_string(orderRow));
            Shown chosen;
            const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
                HWND layout = ShowSheetPage(frame, 1003);
                ASSERT_NE(layout, nullptr);
                if (ui_.checked(Control(layout, 2084)) == 0) Click(layout, 2084);
                SelectRow(layout, 2083, kindRow);
                SelectRow(layout, 2085, orderRow);
                chosen = Read(layout);
            });
            EXPECT_EQ(chosen.on, 1);
            EXPECT_EQ(chosen.kindRow, kindRow);
            EXPECT_EQ(chosen.orderRow, orderRow);

            Shown reopened;
            ChooseAndOkOn(out, [&](HWND frame) {
                HWND layout = ShowSheetPage(frame, 1003);
                ASSERT_NE(layout, nullptr);
                reopened = Read(layout);
            });
            EXPECT_EQ(reopened, chosen);

            const std::string listing = PrintDemoListing(addedName_, out, machine_.host(kJobFile));
            EXPECT_NE(listing.find("@PJL SET NUP=" + std::to_string(kPagesOfRow[kindRow]) + "\\r\\n@PJL SET NUPORDER="),
                      std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PagesPerSheetRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::GM ? std::string("gm") : std::string("us");
                         });

}  // namespace
}  // namespace vexl::test
