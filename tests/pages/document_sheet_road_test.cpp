// The printing-preferences road as an application walks it: DocumentPropertiesW
// with a prompt opens the document sheet through the spooler, the common
// property sheet library and the printer interface library; a person changes
// paper, orientation, copies and duplex through the controls and
// presses OK, Cancel or Apply; the DEVMODE that comes back, printed, carries
// the choices onto the wire.
#include "host/engine/print_job.h"
#include "support/page_fixture.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";

class DocumentSheetRoad : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        machine::InstallFile(VEXL_TZ16C123_FILE, std::u16string(kDriverFolder) + u"\\TZ16C123.DLL");
        machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\nFolder=C:\\standin\\spool\r\n");
    }

    std::string PrintedJob(const std::vector<std::uint8_t>& devmode)
    {
        host::JobOptions options;
        options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
        options.interfacePath = std::u16string(kDriverFolder) + u"\\TZ16E130.DLL";
        options.printerName = kPrinterName;
        options.devmode = devmode;
        const host::JobReport report = host::PrintJob(options, host::DemoDocument());
        EXPECT_TRUE(report.completed) << report.failure;
        std::ifstream file(machine_.host(kJobFile), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    static unsigned PrinterDataWrites()
    {
        return machine::SpoolerCallCount("SetPrinterDataW") + machine::SpoolerCallCount("SetPrinterDataExW");
    }
};

TEST_F(DocumentSheetRoad, OkHandsBackTheChoicesAndTheJobCarriesThem)
{
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    const LONG answer = RunDocumentSheet(out, in, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        Select(basic, 2017, u"A5");
        SelectRow(basic, 2009, 1);
        Type(basic, 2048, u"3");
        WritePng(frame, "document-sheet-basic");
        HWND layout = ShowSheetPage(frame, 1003);
        ASSERT_NE(layout, nullptr);
        Click(layout, 2086);  // print on both sides
        Select(layout, 2087, u"Short edge");
        WritePng(frame, "document-sheet-layout");
        ui_.pressButton(frame, IDOK);
    });
    EXPECT_TRUE(sheetOpened_);
    EXPECT_EQ(answer, IDOK);
    const DEVMODEW* chosen = AsDevmode(out);
    EXPECT_EQ(chosen->dmPaperSize, 11);  // A5
    EXPECT_EQ(chosen->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(chosen->dmCopies, 3);
    EXPECT_EQ(chosen->dmDuplex, DMDUP_HORIZONTAL);

    const std::string job = PrintedJob(out);
    EXPECT_NE(job.find("@PJL SET PAPER=A5"), std::string::npos);
    EXPECT_NE(job.find("@PJL SET COPIES=3"), std::string::npos);
    EXPECT_NE(job.find("@PJL SET ORIENTATION=LANDSCAPE"), std::string::npos);
    EXPECT_NE(job.find("@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"), std::string::npos);
    EXPECT_EQ(job.find("@PJL SET DUPLEX=OFF"), std::string::npos);
}

TEST_F(DocumentSheetRoad, CancelLeavesTheCallersDevmodeAndTheSettingsAsTheyWere)
{
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0xCC);
    const LONG answer = RunDocumentSheet(out, in, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        Select(basic, 2017, u"A5");
        Type(basic, 2048, u"7");
        ui_.pressButton(frame, IDCANCEL);
    });
    EXPECT_TRUE(sheetOpened_);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t byte) { return byte == 0xCC; }));
    EXPECT_EQ(DefaultJobDevmode(), in);
}

TEST_F(DocumentSheetRoad, TheDeviceSheetStoresOnlyWithPermission)
{
    for (const bool allowed : {true, false}) {
        machine::PrinterSetup setup = DriverPrinterSetup();
        setup.administrationAllowed = allowed;
        machine::AddPrinter(setup);
        ClosePrinter(printer_);
        printer_ = OpenDriverPrinter();
        ASSERT_NE(printer_, nullptr);
        int pages = 0;
        EXPECT_TRUE(RunDeviceSheet([&](HWND frame) {
            for (int index = 0; SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(index), 0); ++index) {
                Pump();
                ++pages;
                if (allowed) WritePng(frame, "device-sheet-" + std::to_string(index));
            }
            machine::ResetSpoolerCallCounts();
            ui_.pressButton(frame, IDOK);
        }));
        EXPECT_TRUE(sheetOpened_);
        EXPECT_GT(pages, 0);
        // OK stores the device sheet's settings in the printer's data only
        // for a user who may administer the printer.
        const unsigned writes = PrinterDataWrites();
        if (allowed) {
            EXPECT_GT(writes, 0u);
        } else {
            EXPECT_EQ(writes, 0u);
        }
        sheetOpened_ = false;
    }
}

TEST_F(DocumentSheetRoad, WithoutTheSheetLibraryThePromptFailsAndTheQuietCallsStillAnswer)
{
    std::filesystem::remove(machine::HostPath(u"C:\\WINDOWS\\system32\\compstui.dll"));
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0xCC);
    EXPECT_EQ(RunDocumentSheet(out, in, [](HWND) {}), -1);
    EXPECT_FALSE(sheetOpened_);
    std::u16string name = kPrinterName;
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, printer_, name.data(), nullptr, nullptr), 1236);
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, printer_, name.data(), AsDevmode(out), AsDevmode(in)), 0);
    EXPECT_FALSE(PrinterPropertiesW(nullptr, printer_));
}

// The device sheet comes without Apply: a person's change on it is
// forgotten by Cancel, and OK stores.
TEST_F(DocumentSheetRoad, TheDeviceSheetForgetsAChangeAtCancelAndStoresAtOk)
{
    int shown = -1;
    EXPECT_TRUE(RunDeviceSheet([&](HWND frame) {
        HWND page = ShowSheetPage(frame, 1010);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(SheetPageId(CurrentSheetPage(frame)), 1010);
        shown = ui_.checked(Control(page, 2877));
        Click(page, 2877);
        EXPECT_NE(ui_.checked(Control(page, 2877)), shown);
        EXPECT_FALSE(CanApply(frame));
        PressSheetButton(frame, PSBTN_APPLYNOW);
        EXPECT_TRUE(IsWindow(frame));
        machine::ResetSpoolerCallCounts();
        PressSheetButton(frame, PSBTN_CANCEL);
    }));
    EXPECT_TRUE(sheetOpened_);
    EXPECT_EQ(PrinterDataWrites(), 0u);

    EXPECT_TRUE(RunDeviceSheet([&](HWND frame) {
        HWND page = ShowSheetPage(frame, 1010);
        EXPECT_EQ(ui_.checked(Control(page, 2877)), shown);
        Click(page, 2877);
        machine::ResetSpoolerCallCounts();
        PressSheetButton(frame, PSBTN_OK);
    }));
    EXPECT_GT(PrinterDataWrites(), 0u);
}

}  // namespace
}  // namespace vexl::test
