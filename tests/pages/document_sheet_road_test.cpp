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
#include "platform/registry.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/printer_facts.h"
#include "common/core/store.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/persistence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
    EXPECT_EQ(std::u16string(chosen->dmFormName), u"A5") << "the form name names the paper chosen";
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

// The printer commands dialog, opened from the other settings page, lets a
// person stop the jobs from setting the printer's clock: the job then sends
// no date and time.
TEST_F(DocumentSheetRoad, ThePrinterCommandsDialogDecidesWhetherTheJobSetsThePrintersClock)
{
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    bool opened = false;
    const LONG answer = RunDocumentSheet(out, in, [&](HWND frame) {
        HWND others = ShowSheetPage(frame, 1005);
        ASSERT_NE(others, nullptr);
        ui_.onDialog(1040, [&](HWND commands) {
            opened = true;
            HWND clock = Control(commands, 3370);
            ASSERT_NE(clock, nullptr);
            EXPECT_NE(ui_.text(clock), u"");
            Click(commands, 3370);
            WritePng(commands, "printer-commands");
            ui_.pressButton(commands, IDOK);
        });
        Click(others, 3320);
        ui_.pressButton(frame, IDOK);
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(answer, IDOK);
    EXPECT_NE(PrintedJob(in).find("@PJL SET TIME"), std::string::npos);
    const std::string job = PrintedJob(out);
    EXPECT_EQ(job.find("@PJL SET TIME"), std::string::npos);
    EXPECT_EQ(job.find("@PJL SET DATE"), std::string::npos);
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
            const std::size_t boxes = ui_.messageBoxLog().size();
            ui_.pressButton(frame, IDOK);
            Pump();
            // A user without permission has nothing to store: OK closes the
            // sheet without a word.
            EXPECT_EQ(ui_.messageBoxLog().size(), boxes);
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

// ---- the printer's reported values, device information and device setup -------------------------

class ReportedValuesRoad : public DocumentSheetRoad {
protected:
    void SetUp() override
    {
        DocumentSheetRoad::SetUp();
        // A printer that answers the bidirectional status library.
        machine::AddPrinter(DriverPrinterSetup(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI));
        ClosePrinter(printer_);
        printer_ = OpenDriverPrinter();
        ASSERT_NE(printer_, nullptr);
        machine::InstallFile(VEXL_TZ4MANNT_FILE, u"C:\\WINDOWS\\system32\\tz4manNT.dll");
        machine::WriteFile(u"C:\\standin\\tz4manNT.ini", "[Office [2nd floor]]\nModel=VXM4540\nText8=V2\n");
        const std::u16string modelIni = std::u16string(kDriverFolder) + u"\\TZ16E172.ini";
        WritePrivateProfileStringW(u"Models", kDriverName, u"VXM4540", modelIni.c_str());
    }
    void WritePrinterData(const WCHAR* name, std::string bytes)
    {
        SetPrinterDataW(printer_, const_cast<WCHAR*>(name), REG_BINARY, reinterpret_cast<BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()));
    }
    std::string PrinterData(const WCHAR* name)
    {
        const auto value = machine::ReadPrinterData(kPrinterName, name);
        return value ? value->bytes : "<absent>";
    }
    static std::string StatusLog() { return HostText(u"C:\\standin\\tz4manNT.log"); }
};

// The device information the printer gave once is not asked again when the
// document sheet opens; without it the sheet start asks the printer.
TEST_F(ReportedValuesRoad, TheDocumentSheetAsksThePrinterOnlyWhenItsDeviceInformationIsNotAtHand)
{
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    machine::WriteFile(u"C:\\standin\\tz4manNT.log", "");
    RunDocumentSheet(out, in, [&](HWND frame) { PressSheetButton(frame, PSBTN_CANCEL); });
    EXPECT_NE(StatusLog().find("open "), std::string::npos) << StatusLog();

    WritePrinterData(u"BidiFlag", std::string("\x01\0\0\0", 4));
    machine::WriteFile(u"C:\\standin\\tz4manNT.log", "");
    RunDocumentSheet(out, in, [&](HWND frame) { PressSheetButton(frame, PSBTN_CANCEL); });
    EXPECT_TRUE(sheetOpened_);
    EXPECT_EQ(StatusLog().find("open "), std::string::npos) << StatusLog();
}

// The trays the printer reports become the document's once: the first sheet
// takes them, and even its Cancel keeps them (with the person's own changes
// undone); the sheets after it leave the document's trays alone.
TEST_F(ReportedValuesRoad, TheReportedTraysBecomeTheDocumentsOnceAndCancelKeepsThem)
{
    WritePrinterData(u"BidiFlag", std::string("\x01\0\0\0", 4));
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    const std::uint32_t before = ValueIn(in, rdmCoverInputTray);
    const std::uint32_t reported = before == 3 ? 4 : 3;
    SetItemValue(context_, rdmCoverDefTray, reported);
    ASSERT_TRUE(StoreItemToPrinterData(printer_, context_, FindItem(context_, rdmCoverDefTray)));

    std::vector<std::uint8_t> out(in.size(), 0xCC);
    const LONG answer = RunDocumentSheet(out, in, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        Type(basic, 2048, u"7");
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(ValueIn(out, rdmCoverInputTray), reported);
    EXPECT_EQ(AsDevmode(out)->dmCopies, AsDevmode(in)->dmCopies);
    EXPECT_EQ(PrinterData(u"BidiExFlag"), std::string("\x01\0\0\0", 4));

    // Applied now: Cancel is a plain Cancel, and the trays stay the caller's.
    std::fill(out.begin(), out.end(), 0xCC);
    EXPECT_EQ(RunDocumentSheet(out, in, [&](HWND frame) { PressSheetButton(frame, PSBTN_CANCEL); }), IDCANCEL);
    EXPECT_EQ(out[0], 0xCC);
    out.assign(in.size(), 0);
    EXPECT_EQ(RunDocumentSheet(out, in, [&](HWND frame) { PressSheetButton(frame, PSBTN_OK); }), IDOK);
    EXPECT_EQ(ValueIn(out, rdmCoverInputTray), before);
}

// When the document sheet asks the printer, the full answer goes on to
// channel 15: the memory type (code 258), the emulation version (code 2)
// and the other text (code 259).
TEST_F(ReportedValuesRoad, TheSheetStartsQueryReadsThePrintersChannel)
{
    machine::WriteFile(u"C:\\standin\\tz4manNT.ini",
                       "[Office [2nd floor]]\nModel=VXM4540\nText8=V2\nChannelData258=2\nChannelRaw2=E1.5\n");
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    RunDocumentSheet(out, in, [&](HWND frame) { PressSheetButton(frame, PSBTN_CANCEL); });
    const std::string log = StatusLog();
    EXPECT_NE(log.find("openChannel channel=15"), std::string::npos) << log;
    for (const char* code : {"code=258 ", "code=2 ", "code=259 "})
        EXPECT_NE(log.find(std::string("channelRequest channel=15 ") + code), std::string::npos) << code << log;
}

// A printer that could not be asked when the document sheet opened, asked
// by the person during the sheet (the preset manager's refresh): the sheet
// applied none of the trays it reports, so it marks none applied, and its
// Cancel hands nothing back. The next sheet applies them.
TEST_F(ReportedValuesRoad, TraysReportedDuringTheSheetAreLeftForTheNextSheetAndCancelStaysCancel)
{
    const std::string answering = "[Office [2nd floor]]\nModel=VXM4540\nText8=V2\n";
    machine::WriteFile(u"C:\\standin\\tz4manNT.ini", "[Office [2nd floor]]\nOpen=0\n");
    std::vector<std::uint8_t> in = DefaultJobDevmode();
    std::vector<std::uint8_t> out(in.size(), 0xCC);
    ui_.answerMessageBoxesByDefault(true);
    bool managerOpened = false;
    ui_.onDialog(1007, [&](HWND manager) {
        managerOpened = true;
        machine::WriteFile(u"C:\\standin\\tz4manNT.ini", answering);
        Click(manager, 2141);  // refresh from the printer
        ui_.pressButton(manager, IDCLOSE);
    });
    const LONG answer = RunDocumentSheet(out, in, [&](HWND frame) {
        Click(ShowSheetPage(frame, 1002), 2037);
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    ASSERT_TRUE(managerOpened);
    ASSERT_EQ(PrinterData(u"BidiFlag"), std::string("\x01\0\0\0", 4)) << "the refresh reached the printer";
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(out[0], 0xCC);
    EXPECT_NE(PrinterData(u"BidiExFlag"), std::string("\x01\0\0\0", 4));

    // The next sheet applies them, and its Cancel keeps them.
    std::fill(out.begin(), out.end(), 0xCC);
    EXPECT_EQ(RunDocumentSheet(out, in, [&](HWND frame) { PressSheetButton(frame, PSBTN_CANCEL); }), IDOK);
    EXPECT_NE(out[0], 0xCC);
    EXPECT_EQ(PrinterData(u"BidiExFlag"), std::string("\x01\0\0\0", 4));
}

// The printer's preferences sheet refreshes the stored presets once, after
// the person has said which options the printer has: the options page comes
// up as a dialog whose OK accepts (without a Cancel: the refresh waits for
// the options). The notice that the presets have been refreshed comes once
// they are. On the device sheet the same page is a tab, which the sheet's
// own buttons close.
TEST_F(DocumentSheetRoad, ThePresetRefreshIsToldOnceItIsDone)
{
    const WCHAR* ini = GetSettingsIniPath(context_);
    const WCHAR* section = GetPrinterSectionName(context_);
    WriteIniString(section, u"PackInstallDone", u"0", ini);
    WriteIniString(section, u"PresetRefresh", u"0", ini);
    bool cancelShown = true;
    ui_.onDialog(1011, [&](HWND options) {
        cancelShown = ui_.visible(Control(options, IDCANCEL));
        WritePng(options, "required-options");
        ui_.click(Control(options, IDOK));
    });
    std::vector<int> refreshedWhenTold;
    ui_.chooseMessageBoxAnswers([&](const windows::MessageBoxRecord& box) {
        if (box.text.find(u"refreshed") != std::u16string::npos)
            refreshedWhenTold.push_back(ReadIniInt(section, u"PresetRefresh", 0, ini));
        return IDOK;
    });
    ui_.onDialogCaption(SheetCaption(kPrinterName), [&](HWND frame) { PressSheetButton(frame, PSBTN_CANCEL); });
    std::vector<std::uint8_t> out(DefaultJobDevmode().size(), 0);
    std::u16string name = kPrinterName;
    DocumentPropertiesW(nullptr, printer_, name.data(), AsDevmode(out), nullptr,
                        DM_IN_PROMPT | DM_OUT_BUFFER | DM_USER_DEFAULT);
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(refreshedWhenTold, std::vector<int>{1});

    EXPECT_TRUE(RunDeviceSheet([&](HWND frame) {
        HWND options = ShowSheetPage(frame, 1011);
        EXPECT_FALSE(ui_.visible(Control(options, IDOK)));
        EXPECT_FALSE(ui_.visible(Control(options, IDCANCEL)));
        PressSheetButton(frame, PSBTN_CANCEL);
    }));
}

// "Get from printer" on the device sheet says which way the query went; a
// query that failed, or a printer that may not be asked (its model's
// language section says so), changes nothing and is never said to have
// been applied.
TEST_F(ReportedValuesRoad, GetFromPrinterSaysWhetherThePrinterAnswered)
{
    struct Case {
        const char* label;
        const char* scenario;
        bool askable;  // the printer's language section lets the printer be asked
        const char16_t* said;
        UINT icon;
        std::uint32_t flagAfter;
    };
    const Case cases[] = {
        {"no answer", "[Office [2nd floor]]\nOpen=0\n", true, u"could not be obtained", MB_ICONEXCLAMATION, 0},
        {"answered", "[Office [2nd floor]]\nModel=VXM4540\nText8=V2\n", true, u"has been applied",
         MB_ICONINFORMATION, 1},
        {"may not be asked", "[Office [2nd floor]]\nModel=VXM4540\nText8=V2\n", false, u"could not be obtained",
         MB_ICONEXCLAMATION, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        machine::WriteFile(u"C:\\standin\\tz4manNT.ini", c.scenario);
        WritePrivateProfileStringW(CopyLanguageCode(context_), u"bIsBIDISupportForVEXL", c.askable ? nullptr : u"0",
                                   GetSettingsIniPath(context_));
        ui_.onMessageBox(u"", IDOK);
        const std::size_t before = ui_.messageBoxLog().size();
        std::uint32_t flag = 99;
        EXPECT_TRUE(RunDeviceSheet([&](HWND frame) {
            HWND init = ShowSheetPage(frame, 1010);
            ASSERT_NE(init, nullptr);
            Click(init, 2160);
            flag = GetItemValue(static_cast<DriverContext*>(reinterpret_cast<void*>(
                                    GetWindowLongPtrW(init, DWLP_USER))),
                                rdmBiDirect);
            PressSheetButton(frame, PSBTN_CANCEL);
        }));
        std::string said;
        for (std::size_t i = before; i < ui_.messageBoxLog().size(); ++i)
            said += std::string(ui_.messageBoxLog()[i].text.begin(), ui_.messageBoxLog()[i].text.end()) + " | ";
        ASSERT_GT(ui_.messageBoxLog().size(), before) << said;
        EXPECT_EQ(said.find(c.flagAfter != 0 ? "could not be obtained" : "has been applied"), std::string::npos) << said;
        const auto& box = ui_.messageBoxLog().back();
        EXPECT_NE(box.text.find(c.said), std::u16string::npos);
        EXPECT_EQ(box.style & MB_ICONMASK, c.icon);
        EXPECT_EQ(flag, c.flagAfter);
    }
}

// A job ticket whose command is "refresh from the printer" makes the
// merge of DocumentPropertiesW ask the printer; a DEVMODE without a ticket
// does not.
TEST_F(ReportedValuesRoad, AJobTicketRefreshAsksThePrinterThroughTheMerge)
{
    constexpr std::size_t kTicket = 285;
    for (const bool ticketed : {false, true}) {
        machine::WriteFile(u"C:\\standin\\tz4manNT.log", "");
        std::vector<std::uint8_t> in = DefaultJobDevmode();
        if (ticketed) {
            in[kTicket] = 3;
            in[kTicket + 1] = 1;
        }
        std::vector<std::uint8_t> out(in.size(), 0);
        std::u16string name = kPrinterName;
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), AsDevmode(out), AsDevmode(in),
                                      DM_IN_BUFFER | DM_OUT_BUFFER),
                  IDOK);
        EXPECT_EQ(StatusLog().find("open ") != std::string::npos, ticketed) << StatusLog();
        EXPECT_EQ(PrinterData(u"BidiFlag") == std::string("\x01\0\0\0", 4), ticketed) << ticketed;
    }
}

// With device setup saving on, OK on the device sheet writes the printer's
// items into the model's default settings file.
TEST_F(DocumentSheetRoad, SavingDeviceSetupWritesThePrintersItemsIntoTheDefaultSettingsFile)
{
    // The model INI names the default settings file.
    const std::u16string modelIni = std::u16string(kDriverFolder) + u"\\TZ16E172.ini";
    WritePrivateProfileStringW(u"us", u"DefaultRst", u"VXDEF.rsb", modelIni.c_str());
    const std::u16string package = std::u16string(kDriverFolder) + u"\\VXDEF.rsb";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\VORNA\\VexlDrvCustomSetup", &key), ERROR_SUCCESS);
    const BYTE on[4] = {1, 0, 0, 0};
    RegSetValueExW(key, u"SaveDeviceSetup", 0, REG_DWORD, on, sizeof on);
    RegCloseKey(key);
    EXPECT_TRUE(RunDeviceSheet([&](HWND frame) { PressSheetButton(frame, PSBTN_OK); }));
    EXPECT_NE(IniText(package.c_str(), u"us", u"RstMachine"), u"<absent>");
    EXPECT_NE(IniText(package.c_str(), u"us", u"rdmMemoryType"), u"<absent>");
}

}  // namespace
}  // namespace vexl::test
