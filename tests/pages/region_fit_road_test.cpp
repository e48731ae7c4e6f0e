// The device sheet's region-fit box on a German machine: a person ticks
// "Letter-Dokumente an A4 anpassen" and presses OK; an application's Letter
// document then prints on A4, scaled to fit, and vexl-dump's decoder reads
// A4 in the job. Without the tick the job is the one it always was.
#include "added_printer_sheet.h"
#include "printed_square.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";
constexpr WORD kRegionFitBox = 2877;
constexpr WORD kDocumentSize = 2017;

class RegionFitRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        language_ = UiLanguage::GM;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Büro"), nullptr);
    }

    // The region-fit box of the device sheet set as the person wants it, OK.
    void SetRegionFit(bool on)
    {
        OnDeviceSheet(
            [&](HWND frame) {
                HWND trays = ShowSheetPage(frame, 1010);
                ASSERT_NE(trays, nullptr);
                ASSERT_EQ(ui_.text(Control(trays, kRegionFitBox)), u"Letter-Dokumente an A4 anpassen");
                if (ui_.checked(Control(trays, kRegionFitBox)) != on) Click(trays, kRegionFitBox);
            },
            true);
    }

    // The application's document on the paper named, from the printer's DEVMODE.
    std::vector<std::uint8_t> DocumentOn(const char16_t* paper)
    {
        return ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            Select(basic, kDocumentSize, paper);
        });
    }

    PrintedPage Print(const std::vector<std::uint8_t>& devmode)
    {
        return PrintSquare(addedName_, devmode, machine_.host(kJobFile));
    }

    // The job's bytes but for the time of day it was printed at.
    std::string JobBytes()
    {
        std::ifstream in(machine_.host(kJobFile), std::ios::binary);
        std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t time = job.find("@PJL SET TIME");
        if (time != std::string::npos) job.erase(time, job.find('\n', time) - time);
        return job;
    }
};

// Letter is 5100 x 6600 pixels at 600 dpi, A4 4961 x 7016 (both less 200 for
// the margins). Fitted to A4 the narrower side decides: an inch of the Letter
// document is 4961 / 5100 of 600 pixels, 584.
TEST_F(RegionFitRoad, LetterDocumentsPrintOnA4WhenThePersonTicksTheBox)
{
    const std::vector<std::uint8_t> letter = DocumentOn(u"Letter");
    const PrintedPage before = Print(letter);
    EXPECT_EQ(before, (PrintedPage{"LETTER", "4900 x 6400", "(600,600,1200,1200)"}));
    const std::string unchanged = JobBytes();

    SetRegionFit(true);
    EXPECT_EQ(Print(DocumentOn(u"Letter")), (PrintedPage{"A4", "4761 x 6816", "(584,584,1168,1168)"}));
    EXPECT_EQ(Print(DocumentOn(u"A4")), (PrintedPage{"A4", "4761 x 6816", "(600,600,1200,1200)"}));

    SetRegionFit(false);
    EXPECT_EQ(Print(DocumentOn(u"Letter")), before);
    EXPECT_EQ(JobBytes(), unchanged);
}

}  // namespace
}  // namespace vexl::test
