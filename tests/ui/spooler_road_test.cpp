// The printer interface library as the spooler and GDI use it: a printer
// added gets its default DEVMODE from the library, DeviceCapabilitiesW and
// the job check reach its exports, and a job printed through the document
// events hands the job strings to the graphics library.
#include "ui_fixture.h"

#include "support/package_printer.h"
#include "platform/spooler_driver.h"
#include "platform/windows.h"
#include "platform/spooler_driver_host.h"
#include "print_job.h"

#include <algorithm>

namespace vexl::test {
namespace {

constexpr const WCHAR* kAddedPrinter = u"Added";

class SpoolerRoadTest : public UiPrinterTest {
protected:
    // The package files are installed after the base setup, so each test can add the package
    // driver and printers from them.
    void SetUp() override
    {
        UiPrinterTest::SetUp();
        InstallPackageFiles();
    }

    HANDLE AddPrinter() { return AddPackagePrinter(kAddedPrinter); }
};

TEST_F(SpoolerRoadTest, AnAddedPrinterGetsItsDefaultDevmodeFromTheLibrary)
{
    std::u16string added = kAddedPrinter;
    // Before the package driver is added, AddPrinter fails with ERROR_UNKNOWN_PRINTER_DRIVER.
    EXPECT_EQ(AddPrinter(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
    ASSERT_TRUE(AddPackageDriver());
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr);
    const std::vector<std::uint8_t> devmode = StoredPrinterDevmode(printer);
    ASSERT_EQ(devmode.size(), 1236u);
    // Eight bytes cover the seven letters and the terminator. The stored name at offset 276 must
    // therefore end exactly there.
    EXPECT_EQ(std::memcmp(devmode.data() + 276, "RCOMMON", 8), 0);
    EXPECT_EQ(DefaultDevmode().size(), devmode.size());
    ClosePrinter(printer);

    // The spooler asks the library for the printer's capabilities.
    EXPECT_EQ(DeviceCapabilitiesW(added.c_str(), nullptr, DC_PAPERS, nullptr, nullptr), 13);
    std::vector<WORD> bins(3);
    EXPECT_EQ(DeviceCapabilitiesW(added.c_str(), nullptr, DC_BINS, reinterpret_cast<LPWSTR>(bins.data()), nullptr), 3);
    EXPECT_EQ(DeviceCapabilitiesW(added.c_str(), nullptr, DC_COPIES, nullptr, nullptr), 999);
    // A printer name the spooler does not know gives -1, as does the added one once deleted below.
    EXPECT_EQ(DeviceCapabilitiesW(u"Nobody", nullptr, DC_COPIES, nullptr, nullptr), -1);

    // An application asks for the DEVMODE's size, then for the printer's settings.
    printer = nullptr;
    OpenPrinterW(added.data(), &printer, nullptr);
    // With no output DEVMODE and mode 0, the call returns the needed size instead of IDOK.
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, added.data(), nullptr, nullptr, 0), 1236);
    std::vector<std::uint8_t> current(1236);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, added.data(), reinterpret_cast<DEVMODEW*>(current.data()), nullptr,
                                  DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(std::memcmp(current.data() + 276, "RCOMMON", 8), 0);
    EXPECT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    EXPECT_EQ(DeviceCapabilitiesW(added.c_str(), nullptr, DC_COPIES, nullptr, nullptr), -1);
}

TEST_F(SpoolerRoadTest, AnOlderDevmodeIsConvertedAndJobsAreChecked)
{
    std::vector<std::uint8_t> older = DefaultDevmode();
    // Private version 321: one step older than the driver's.
    older[220 + 137] = 321 & 0xFF;
    older[220 + 138] = 321 >> 8;
    const std::vector<std::uint8_t> converted =
        spooler::ConvertDevmode(kPrinterName, AsDevmode(older), *AsDevmode(older));
    ASSERT_EQ(converted.size(), 1236u);
    // Conversion to the current size must keep the first four bytes of the private part as they
    // were.
    EXPECT_EQ(std::memcmp(converted.data() + 220, older.data() + 220, 4), 0);

    std::u16string error;
    std::vector<std::uint8_t> job = DefaultDevmode();
    EXPECT_TRUE(spooler::CheckJob(printer_, AsDevmode(job), &error));
    EXPECT_TRUE(error.empty());
}

TEST_F(SpoolerRoadTest, ATwoPageJobThroughTheDocumentEventsHandsTheJobStringsToTheGraphicsLibrary)
{
    host::JobOptions options;
    options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
    options.interfacePath = std::u16string(kDriverFolder) + u"\\TZ16E130.DLL";
    options.printerName = kPrinterName;
    const host::JobReport report = host::PrintJob(options, host::DemoDocument());
    ASSERT_TRUE(report.completed) << report.failure;
    // Returns the result of the first call to the named hook. A hook never called gives -99, which
    // matches none of the expected results.
    auto answer = [&](const std::string& hook) {
        auto it = std::find_if(report.calls.begin(), report.calls.end(),
                               [&](const host::HookCall& call) { return call.hook == hook; });
        return it == report.calls.end() ? -99 : it->result;
    };
    EXPECT_EQ(answer("DrvDocumentEvent 5"), 1);
    EXPECT_EQ(answer("ExtEscape 122"), 1);
    EXPECT_EQ(answer("DrvDocumentEvent 6"), 1);
    EXPECT_EQ(answer("DrvDocumentEvent 8"), 0);
    // Each page of the two-page demo document leads to one DrvSendPage call.
    const auto pages = std::count_if(report.calls.begin(), report.calls.end(),
                                     [](const host::HookCall& call) { return call.hook == "DrvSendPage"; });
    EXPECT_EQ(pages, 2);
}

}  // namespace
}  // namespace vexl::test
