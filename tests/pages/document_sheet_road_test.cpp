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

class DocumentSheetRoad : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        const std::u16string folder = kDriverFolder;
        machine::InstallFile(VEXL_TZ16E130_FILE, folder + u"\\TZ16E130.DLL");
        machine::InstallFile(VEXL_TZ16E100_FILE, folder + u"\\TZ16E100.DLL");
        machine::InstallFile(VEXL_TZ16C123_FILE, folder + u"\\TZ16C123.DLL");
        machine::InstallFile(VEXL_COMPSTUI_FILE, u"C:\\WINDOWS\\system32\\compstui.dll");
        machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\nFolder=C:\\standin\\spool\r\n");
        ui_.answerMessageBoxesByDefault(true);
    }

    // The printer's DEVMODE as the library gives it without a sheet.
    std::vector<std::uint8_t> DefaultJobDevmode()
    {
        std::u16string name = kPrinterName;
        const LONG size = DocumentPropertiesW(nullptr, printer_, name.data(), nullptr, nullptr, 0);
        EXPECT_EQ(size, 1236);
        std::vector<std::uint8_t> devmode(static_cast<std::size_t>(size > 0 ? size : 1236));
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), AsDevmode(devmode), nullptr, DM_OUT_BUFFER), IDOK);
        return devmode;
    }

    // Opens the document sheet through DocumentPropertiesW with the prompt;
    // the script plays the person once the sheet is up. What the call answers.
    LONG RunDocumentSheet(std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& in,
                          std::function<void(HWND frame)> script)
    {
        ui_.onDialogCaption(std::u16string(kPrinterName) + u" Properties", [&](HWND frame) {
            sheetOpened_ = true;
            script(frame);
        });
        std::u16string name = kPrinterName;
        return DocumentPropertiesW(nullptr, printer_, name.data(), AsDevmode(out), AsDevmode(in),
                                   DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    }

    // Shows the sheet's page of that dialog id; its window.
    HWND ShowPage(HWND frame, WORD pageId)
    {
        for (int index = 0; index < 32; ++index) {
            if (!SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(index), 0)) break;
            Pump();
            HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (page != nullptr && PageIdOf(page) == pageId) return page;
        }
        ADD_FAILURE() << "the sheet has no page " << pageId;
        return nullptr;
    }

    // The page of the sheet's library in that window: the page engine keeps
    // its context in the window.
    static WORD PageIdOf(HWND page)
    {
        auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER));
        if (context == nullptr || context->pageTable == nullptr) return 0;
        for (int i = 0; i < context->pageTable->count; ++i) {
            if (context->pageTable->pages[i].window == static_cast<void*>(page))
                return context->pageTable->pages[i].pageId;
        }
        return 0;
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

    bool sheetOpened_ = false;
};

TEST_F(DocumentSheetRoad, OkHandsBackTheChoicesAndTheJobCarriesThem)
{
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    const LONG answer = RunDocumentSheet(out, in, [&](HWND frame) {
        HWND basic = ShowPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        Select(basic, 2017, u"A5");
        SelectRow(basic, 2009, 1);
        Type(basic, 2048, u"3");
        WritePng(frame, "document-sheet-basic");
        HWND layout = ShowPage(frame, 1003);
        ASSERT_NE(layout, nullptr);
        Click(layout, 2086);     // print on both sides
        SelectRow(layout, 2087, 1);  // bound on the long edge
        WritePng(frame, "document-sheet-layout");
        ui_.pressButton(frame, IDOK);
    });
    EXPECT_TRUE(sheetOpened_);
    EXPECT_EQ(answer, IDOK);
    const DEVMODEW* chosen = AsDevmode(out);
    EXPECT_EQ(chosen->dmPaperSize, 11);  // A5
    EXPECT_EQ(chosen->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(chosen->dmCopies, 3);
    EXPECT_NE(chosen->dmDuplex, DMDUP_SIMPLEX);

    const std::string job = PrintedJob(out);
    EXPECT_NE(job.find("@PJL SET PAPER=A5"), std::string::npos);
    EXPECT_NE(job.find("@PJL SET COPIES=3"), std::string::npos);
    EXPECT_NE(job.find("@PJL SET ORIENTATION=LANDSCAPE"), std::string::npos);
    EXPECT_NE(job.find("@PJL SET BINDING=LONGEDGE"), std::string::npos);
    EXPECT_EQ(job.find("@PJL SET DUPLEX=OFF"), std::string::npos);
}

TEST_F(DocumentSheetRoad, CancelLeavesTheCallersDevmodeAndTheSettingsAsTheyWere)
{
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0xCC);
    const LONG answer = RunDocumentSheet(out, in, [&](HWND frame) {
        HWND basic = ShowPage(frame, 1002);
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
        ui_.onDialogCaption(std::u16string(kPrinterName) + u" Properties", [&](HWND frame) {
            sheetOpened_ = true;
            for (int index = 0; SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(index), 0); ++index) {
                Pump();
                ++pages;
                if (allowed) WritePng(frame, "device-sheet-" + std::to_string(index));
            }
            machine::ResetSpoolerCallCounts();
            ui_.pressButton(frame, IDOK);
        });
        EXPECT_TRUE(PrinterPropertiesW(nullptr, printer_));
        EXPECT_TRUE(sheetOpened_);
        EXPECT_GT(pages, 0);
        // OK stores the device sheet's settings in the printer's data only
        // for a user who may administer the printer.
        const unsigned writes =
            machine::SpoolerCallCount("SetPrinterDataW") + machine::SpoolerCallCount("SetPrinterDataExW");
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

}  // namespace
}  // namespace vexl::test
