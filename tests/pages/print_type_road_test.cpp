// The print type a job carries is the one of the DEVMODE it is printed
// with. A person who chose a print type on the sheet of a printer added
// through the spooler leaves it in the printer's stored settings; a later
// job of an application whose DEVMODE names another print type prints with
// the application's.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";
constexpr char kLockedLine[] = "HOLDTYPE=PRIVATE";

class PrintTypeRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    bool PrintsLocked(const std::vector<std::uint8_t>& devmode)
    {
        const std::string listing = PrintDemoListing(addedName_, devmode, machine_.host(kJobFile));
        return listing.find(kLockedLine) != std::string::npos;
    }
};

TEST_F(PrintTypeRoad, AnApplicationJobPrintsItsOwnPrintTypeAfterAPersonChoseAnother)
{
    const std::vector<std::uint8_t> application = PrinterDevmode();
    ASSERT_FALSE(PrintsLocked(application));

    const std::vector<std::uint8_t> locked = ChooseAndOkOn(application, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        Select(basic, 2041, u"Locked print");
    });
    EXPECT_TRUE(PrintsLocked(locked));

    // The application prints again with its own DEVMODE, and once more
    // with a DEVMODE the printer hands it now.
    EXPECT_FALSE(PrintsLocked(application));
    EXPECT_FALSE(PrintsLocked(PrinterDevmode()));
    // The person's DEVMODE still prints locked.
    EXPECT_TRUE(PrintsLocked(locked));
}

}  // namespace
}  // namespace vexl::test
