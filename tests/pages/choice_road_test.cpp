// What a person chooses is what prints. A printer is added as an
// administrator adds one (AddPrinterDriverW, AddPrinterW); the document sheet
// opens through DocumentPropertiesW with a prompt; the person makes one
// choice and presses OK; the job printed with the DEVMODE handed back is
// decoded by vexl-dump's decoder, and its job-start text must carry the
// choice.
#include "host/engine/print_job.h"
#include "support/page_fixture.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"
#include "vexl_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kRoadPrinter[] = u"Road printer";
constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";

// The job-start text of a listing line such as
//   000000 F3 job-start length=705 "\x1B%-12345X@PJL\r\n..."
// with its escapes undone.
std::string JobStartText(const std::string& listing)
{
    const std::size_t line = listing.find(" F3 job-start ");
    if (line == std::string::npos) return {};
    std::size_t at = listing.find('"', line);
    const std::size_t end = listing.find('\n', line);
    std::string text;
    for (++at; at < end && listing[at] != '"'; ++at) {
        if (listing[at] != '\\') {
            text += listing[at];
            continue;
        }
        const char c = listing[++at];
        if (c == 'r') {
            text += '\r';
        } else if (c == 'n') {
            text += '\n';
        } else if (c == 'x') {
            text += static_cast<char>(std::stoi(listing.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            text += c;
        }
    }
    return text;
}

// The @PJL SET lines of a job-start text, each without its line end.
[[maybe_unused]] std::set<std::string> SetLines(const std::string& text)
{
    std::set<std::string> lines;
    for (std::size_t at = text.find("@PJL SET "); at != std::string::npos; at = text.find("@PJL SET ", at + 1)) {
        lines.insert(text.substr(at, text.find('\r', at) - at));
    }
    return lines;
}

class ChoiceRoad : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        const std::u16string folder = kDriverFolder;
        machine::InstallFile(VEXL_TZ16C123_FILE, folder + u"\\TZ16C123.DLL");
        machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\nFolder=C:\\standin\\spool\r\n");
        for (const char* name : {"TZ16E172.ini", "TZINST.INI", "VXDEF.rsb", "VXDRAFT.rsd", "VXDUPLEX.rsd", "VXFINE.rsq"}) {
            const std::string file = name;
            machine::InstallFile(kPackageFolder / file, folder + u"\\" + std::u16string(file.begin(), file.end()));
        }
        // The driver, then the printer, as an administrator installs them.
        std::u16string driverName = kDriverName, driverFile = u"TZ16E100.DLL", dataFile = u"TZ16E1MD.VXD",
                       configFile = u"TZ16E130.DLL", helpFile = u"TZ16E1US.HLP";
        DRIVER_INFO_3W driver{};
        driver.cVersion = 3;
        driver.pName = driverName.data();
        driver.pDriverPath = driverFile.data();
        driver.pDataFile = dataFile.data();
        driver.pConfigFile = configFile.data();
        driver.pHelpFile = helpFile.data();
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)));
        std::u16string printerName = kRoadPrinter, port = u"LPT1:";
        PRINTER_INFO_2W info{};
        info.pPrinterName = printerName.data();
        info.pDriverName = driverName.data();
        info.pPortName = port.data();
        road_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(road_, nullptr);
        const machine::PrinterData help = WideTextData(u"TZ16E1US.HLP");
        std::u16string helpValue = u"HelpFileName";
        SetPrinterDataW(road_, helpValue.data(), help.type,
                        reinterpret_cast<LPBYTE>(const_cast<char*>(help.bytes.data())),
                        static_cast<DWORD>(help.bytes.size()));
    }
    void TearDown() override
    {
        if (road_ != nullptr) ClosePrinter(road_);
        SheetTest::TearDown();
    }

    // The road printer's DEVMODE as an application gets it without a sheet.
    std::vector<std::uint8_t> Defaults()
    {
        std::u16string name = kRoadPrinter;
        const LONG size = DocumentPropertiesW(nullptr, road_, name.data(), nullptr, nullptr, 0);
        EXPECT_GT(size, 0);
        std::vector<std::uint8_t> devmode(static_cast<std::size_t>(std::max<LONG>(size, 1)));
        EXPECT_EQ(DocumentPropertiesW(nullptr, road_, name.data(), AsDevmode(devmode), nullptr, DM_OUT_BUFFER), IDOK);
        return devmode;
    }

    // The sheet on in, the person's script, OK: the DEVMODE handed back.
    std::vector<std::uint8_t> Choose(const std::vector<std::uint8_t>& start, std::function<void(HWND frame)> script)
    {
        std::vector<std::uint8_t> in = start;
        std::vector<std::uint8_t> out(in.size(), 0);
        bool opened = false;
        ui_.onDialogCaption(std::u16string(kRoadPrinter) + u" Properties", [&](HWND frame) {
            opened = true;
            script(frame);
            PressSheetButton(frame, PSBTN_OK);
        });
        std::u16string name = kRoadPrinter;
        const LONG answer = DocumentPropertiesW(nullptr, road_, name.data(), AsDevmode(out), AsDevmode(in),
                                                DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        EXPECT_TRUE(opened);
        EXPECT_EQ(answer, IDOK);
        return out;
    }

    // The job printed with the DEVMODE, decoded: its job-start text.
    std::string PrintedJobStart(const std::vector<std::uint8_t>& devmode)
    {
        host::JobOptions options;
        options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
        options.interfacePath = std::u16string(kDriverFolder) + u"\\TZ16E130.DLL";
        options.printerName = kRoadPrinter;
        options.devmode = devmode;
        const host::JobReport report = host::PrintJob(options, host::DemoDocument());
        EXPECT_TRUE(report.completed) << report.failure;
        std::ifstream file(machine_.host(kJobFile), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const dump::DecodeResult decoded = dump::DecodeJobStream(bytes);
        EXPECT_TRUE(decoded.ok()) << (decoded.violation ? decoded.violation->detail : std::string());
        return JobStartText(decoded.listing);
    }

    HANDLE road_ = nullptr;
};

TEST_F(ChoiceRoad, EveryBindingPrintsOnBothSidesWhereItsLabelSays)
{
    struct Case {
        const char16_t* orientation;
        const char16_t* binding;  // nullptr: one-sided
        short duplex;
        const char* lines;
    };
    const Case cases[] = {
        {u"Portrait", nullptr, DMDUP_SIMPLEX, "@PJL SET DUPLEX=OFF\r\n"},
        {u"Portrait", u"Long edge", DMDUP_VERTICAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE\r\n"},
        {u"Portrait", u"Short edge", DMDUP_HORIZONTAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"},
        {u"Portrait", u"Top edge", DMDUP_HORIZONTAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=TOPEDGE\r\n"},
        {u"Landscape", u"Long edge", DMDUP_VERTICAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE\r\n"},
        {u"Landscape", u"Short edge", DMDUP_HORIZONTAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"},
        {u"Landscape", u"Top edge", DMDUP_VERTICAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=TOPEDGE\r\n"},
    };
    const std::vector<std::uint8_t> start = Defaults();
    for (const Case& c : cases) {
        const std::string label = c.binding ? std::string(c.binding, c.binding + std::char_traits<char16_t>::length(c.binding)) : "one-sided";
        SCOPED_TRACE(label);
        std::vector<std::uint8_t> out = Choose(start, [&](HWND frame) {
            Select(ShowSheetPage(frame, 1002), 2009, c.orientation);
            if (c.binding == nullptr) return;
            HWND layout = ShowSheetPage(frame, 1003);
            Click(layout, 2086);
            Select(layout, 2087, c.binding);
        });
        EXPECT_EQ(AsDevmode(out)->dmDuplex, c.duplex);
        EXPECT_NE(PrintedJobStart(out).find(c.lines), std::string::npos) << c.lines;
    }
}

}  // namespace
}  // namespace vexl::test
