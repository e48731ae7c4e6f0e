// The job options pages through the page engine on the package printer: the
// print method's password confirmed by retyping and carried by the job, the
// job-merge file name check, the paste and typing rules of the job text
// edits, the printer data of the hidden-function and disk-limit dialogs, the
// version dialog's dummy version, the authentication confirmations, and the
// module's commands and events.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/printer_facts.h"
#include "common/storage/resources.h"
#include "platform/clipboard_host.h"
#include "platform/files.h"
#include "platform/property_sheets.h"
#include "print_job.h"
#include "support/page_fixture.h"
#include "ui/base/job_info.h"
#include "ui/features/module_job_options.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/sub_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr int kDialogGroup = 4;
constexpr DWORD kJobId = 5;

class JobOptionPageTest : public PageTest {
protected:
    void TearDown() override
    {
        windows::ResetClipboardAndLogs();
        PageTest::TearDown();
    }

    int RunDialog(WORD pageId) { return ui::LaunchSubDialog(context_, kDialogGroup, pageId, nullptr); }

    std::u16string WindowText(HWND window)
    {
        WCHAR text[300] = {};
        GetWindowTextW(window, text, 300);
        return text;
    }

    // The message boxes shown since the count was taken, by their text.
    std::vector<std::u16string> BoxesSince(std::size_t count)
    {
        std::vector<std::u16string> texts;
        for (std::size_t i = count; i < ui_.messageBoxLog().size(); ++i) texts.push_back(ui_.messageBoxLog()[i].text);
        return texts;
    }

    std::u16string UiString(std::uint32_t id)
    {
        WCHAR text[1025] = {};
        LoadUiString(context_, id, text, 1025, TRUE);
        return text;
    }

    // A printer-data DWORD; -1 when the value is not there.
    long long PrinterDword(const WCHAR* name)
    {
        std::u16string value = name;
        DWORD type = 0, data = 0, needed = 0;
        if (GetPrinterDataW(printer_, value.data(), &type, reinterpret_cast<LPBYTE>(&data), sizeof data, &needed) !=
            ERROR_SUCCESS)
            return -1;
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(needed, 4u);
        return data;
    }
};

// ---- the print method ----------------------------------------------------------------------------

TEST_F(JobOptionPageTest, APasswordConfirmedByRetypingGoesWithTheLockedJob)
{
    const std::u16string folder = kDriverFolder;
    machine::InstallFile(VEXL_TZ16E100_FILE, folder + u"\\TZ16E100.DLL");
    machine::InstallFile(VEXL_TZ16C123_FILE, folder + u"\\TZ16C123.DLL");
    machine::InstallFile(VEXL_QYRJC32_FILE, u"C:\\WINDOWS\\system32\\QYRJC32.DLL");
    machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\nFolder=C:\\standin\\spool\r\n");

    SetItemValue(context_, rdmPrnMethod, 1);  // locked printing
    ui_.onDialog(1019, [&](HWND page) {
        Type(page, 2245, u"4711");
        ui_.onDialog(4005, [&](HWND confirm) {
            Type(confirm, 2527, u"4711");
            ui_.pressButton(confirm, IDOK);
        });
        ui_.pressButton(page, IDOK);
    });
    ASSERT_EQ(RunDialog(1019), IDOK);
    EXPECT_EQ(ItemTextOf(context_, rdmJOBPassword), u"4711");
    EXPECT_EQ(GetUiFlags(context_) & ui::kUiFlagPasswordUnconfirmed, 0u);
    // The retyped copy is not kept.
    EXPECT_EQ(ItemTextOf(context_, wdmChkAuthenticationPassword), u"");

    // The document sheet hands the job's values to the job-control plug-in
    // as it closes; the DEVMODE the job gets carries no password, so what
    // the job says comes through the plug-in as the printing road reads it.
    ui::OpenJobInfoSession(context_);
    ui::WriteJobInfoItems(context_, 0x4);
    ui::CloseJobInfoSession(context_);
    SetItemString(context_, FindItem(context_, rdmJOBPassword), u"");

    host::JobOptions options;
    options.driverPath = folder + u"\\TZ16E100.DLL";
    options.printerName = kPrinterName;
    options.devmode = DevmodeBytes(context_);
    options.jobId = kJobId;
    const host::JobReport report = host::PrintJob(options, host::DemoDocument());
    ASSERT_TRUE(report.completed) << report.failure;
    const std::string job = HostText(u"C:\\standin\\spool\\job-5.bin");
    EXPECT_NE(job.find("@PJL SET HOLDTYPE=PRIVATE\r\n"), std::string::npos);
    EXPECT_NE(job.find("@PJL SET JOBPASSWORD = 4711 \r\n"), std::string::npos);
}

}  // namespace
}  // namespace vexl::test
