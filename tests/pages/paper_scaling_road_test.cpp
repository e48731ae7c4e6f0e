// The print size and the scaling a person chooses are what prints. On a
// printer added through the spooler, the document sheet opens through
// DocumentPropertiesW with a prompt; the person chooses the document size,
// the print size and the scaling, and presses OK. An application lays out
// its document in inches at the logical resolution the device tells it and
// prints with the DEVMODE handed back; vexl-dump's decoder reads the job:
// the paper its job start names, the size of its page, and where the
// application's square landed.
#include "added_printer_sheet.h"
#include "host/engine/print_job.h"
#include "vexl_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";

// What the decoded job shows of the page and the square.
struct PrintedPage {
    std::string paper;   // the value of the job start's PAPER line
    std::string size;    // "width x length" of the page-begin record, in pixels
    std::string square;  // the filled rectangle, "(left,top,right,bottom)" in pixels
    bool operator==(const PrintedPage&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PrintedPage& page)
{
    return out << "paper " << page.paper << ", page " << page.size << ", square " << page.square;
}

// The text after key on the listing's first line that holds marker, up to
// the first character in stops.
std::string Field(const std::string& listing, const std::string& marker, const std::string& key,
                  const std::string& stops)
{
    const std::size_t line = listing.find(marker);
    if (line == std::string::npos) return "<no " + marker + ">";
    const std::size_t at = listing.find(key, line);
    if (at == std::string::npos) return "<no " + key + ">";
    const std::size_t from = at + key.size();
    return listing.substr(from, listing.find_first_of(stops, from) - from);
}

class PaperScalingRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    host::JobOptions Options(const std::vector<std::uint8_t>& devmode) const
    {
        host::JobOptions options;
        options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
        options.interfacePath = std::u16string(kDriverFolder) + u"\\TZ16E130.DLL";
        options.printerName = addedName_;
        options.devmode = devmode;
        return options;
    }

    // The sheet on in, the person's script on the basic page, OK: the DEVMODE handed back.
    std::vector<std::uint8_t> Choose(std::vector<std::uint8_t> in, const std::function<void(HWND basic)>& script)
    {
        std::vector<std::uint8_t> out(in.size(), 0);
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            script(basic);
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_EQ(answer, IDOK);
        return out;
    }

    // The application's document: a one-inch square one inch in from the
    // corner of the printable area, at the device's pixels per inch.
    PrintedPage Print(const std::vector<std::uint8_t>& devmode)
    {
        const host::JobOptions options = Options(devmode);
        GDIINFO device{};
        std::string failure;
        EXPECT_TRUE(host::DescribeDevice(options, device, &failure)) << failure;
        const LONG inchX = static_cast<LONG>(device.ulLogPixelsX), inchY = static_cast<LONG>(device.ulLogPixelsY);
        const host::Page page = host::PageBuilder().Rectangle({inchX, inchY, 2 * inchX, 2 * inchY}, 0).Build();
        const host::JobReport report = host::PrintJob(options, {page});
        EXPECT_TRUE(report.completed) << report.failure;
        std::ifstream file(machine_.host(kJobFile), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const dump::DecodeResult decoded = dump::DecodeJobStream(bytes);
        EXPECT_TRUE(decoded.ok()) << (decoded.violation ? decoded.violation->detail : std::string());
        const std::string& listing = decoded.listing;
        return {Field(listing, " job-start ", "@PJL SET PAPER=", "\\"),
                Field(listing, " page-begin ", "width=", " ") + " x " +
                    Field(listing, " page-begin ", "page-length=", " "),
                Field(listing, " rectangle ", "fill=", " \n")};
    }
};

// Letter is 5100 x 6600 pixels at 600 dpi with a printable area of
// 4900 x 6400, A4 4961 x 7016 with 4761 x 6816, A5 3496 x 4961 with
// 3296 x 4761. Fitting Letter to A4 scales it by 4961 / 5100 (the narrower
// side decides), its printable area by 4761 / 4900: an inch of the document
// is 584 or 583 pixels.
TEST_F(PaperScalingRoad, ThePrintSizeIsThePaperAndTheScalingLaysTheDocumentOnIt)
{
    struct Case {
        const char* label;
        const char16_t* document;
        const char16_t* printSize;  // nullptr: as the sheet shows it
        const char16_t* scaling;    // nullptr: as the sheet shows it
        PrintedPage printed;
    };
    const Case cases[] = {
        {"Letter as it is", u"Letter", nullptr, nullptr, {"LETTER", "4900 x 6400", "(600,600,1200,1200)"}},
        {"A5 as it is", u"A5", nullptr, nullptr, {"A5", "3296 x 4761", "(600,600,1200,1200)"}},
        {"Letter fit to A4", u"Letter", u"A4", u"Fit to paper size", {"A4", "4761 x 6816", "(584,584,1168,1168)"}},
        {"Letter fit to the printable area of A4", u"Letter", u"A4", u"Fit to printable area",
         {"A4", "4761 x 6816", "(583,583,1166,1166)"}},
        {"A4 on A4", u"A4", u"A4", u"Fit to paper size", {"A4", "4761 x 6816", "(600,600,1200,1200)"}},
    };
    const std::vector<std::uint8_t> start = PrinterDevmode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::u16string printSizeShown;
        const std::vector<std::uint8_t> out = Choose(start, [&](HWND basic) {
            Select(basic, 2017, c.document);
            if (c.printSize != nullptr) Select(basic, 2053, c.printSize);
            if (c.scaling != nullptr) Select(basic, 2070, c.scaling);
            printSizeShown = ui_.text(Control(basic, 2053));
        });
        if (c.printSize == nullptr) {
            EXPECT_EQ(printSizeShown, u"Same as the document");
        }
        EXPECT_EQ(Print(out), c.printed);
    }
}

// A zoom scales the drawing on the document's own paper: the sheet's
// proportional scaling and an application's dmScale.
TEST_F(PaperScalingRoad, AZoomScalesTheDrawing)
{
    const std::vector<std::uint8_t> start = PrinterDevmode();
    std::vector<std::uint8_t> application = Choose(start, [&](HWND basic) { Select(basic, 2017, u"Letter"); });
    AsDevmode(application)->dmFields |= DM_SCALE;
    AsDevmode(application)->dmScale = 200;
    EXPECT_EQ(Print(application), (PrintedPage{"LETTER", "4900 x 6400", "(1200,1200,2400,2400)"}));

    ui_.onDialog(1018, [&](HWND dialog) {
        if (!ui_.checked(Control(dialog, 3354))) Click(dialog, 3354);
        Select(dialog, 3355, u"Proportional");
        Type(dialog, 3357, u"50");
        ui_.pressButton(dialog, IDOK);
    });
    const std::vector<std::uint8_t> zoomed = Choose(start, [&](HWND basic) {
        Select(basic, 2017, u"Letter");
        Click(basic, 3327);
    });
    EXPECT_EQ(Print(zoomed), (PrintedPage{"LETTER", "4900 x 6400", "(300,300,600,600)"}));
}

}  // namespace
}  // namespace vexl::test
