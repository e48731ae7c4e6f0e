// The print size and the scaling a person chooses are what prints. On a
// printer added through the spooler, the document sheet opens through
// DocumentPropertiesW with a prompt; the person chooses the document size,
// the print size and the scaling, and presses OK. An application lays out
// its document in inches at the logical resolution the device tells it and
// prints with the DEVMODE handed back; vexl-dump's decoder reads the job:
// the paper its job start names, the size of its page, and where the
// application's square landed.
#include "added_printer_sheet.h"
#include "printed_square.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";

class PaperScalingRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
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

    // An application that lays its page out from the device's pixels: a
    // square an eighth of the printable area wide and long, an eighth in
    // from its corner.
    static RECTL EighthSquare(const GDIINFO& device)
    {
        const LONG x = static_cast<LONG>(device.ulHorzRes) / 8, y = static_cast<LONG>(device.ulVertRes) / 8;
        return {x, y, 2 * x, 2 * y};
    }

    // The names DC_PAPERNAMES gives the custom sizes (papers 384 to 393).
    std::vector<std::u16string> CustomSizeNames()
    {
        const int count = DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERS, nullptr, nullptr);
        if (count <= 0) return {};
        std::vector<WORD> papers(static_cast<std::size_t>(count));
        std::vector<WCHAR> names(static_cast<std::size_t>(count) * 64, 0);
        DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERS, reinterpret_cast<LPWSTR>(papers.data()), nullptr);
        DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERNAMES, names.data(), nullptr);
        std::vector<std::u16string> custom;
        for (std::size_t i = 0; i < papers.size(); ++i)
            if (papers[i] >= 384 && papers[i] <= 393) custom.emplace_back(names.data() + i * 64);
        return custom;
    }

    PrintedPage Print(const std::vector<std::uint8_t>& devmode, RECTL (*layout)(const GDIINFO&) = InchSquare)
    {
        return PrintSquare(addedName_, devmode, machine_.host(kJobFile), layout);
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

// An application's zoom (dmScale) scales the drawing on the document's own paper.
TEST_F(PaperScalingRoad, AnApplicationsZoomScalesTheDrawing)
{
    const std::vector<std::uint8_t> start = PrinterDevmode();
    std::vector<std::uint8_t> application = Choose(start, [&](HWND basic) { Select(basic, 2017, u"Letter"); });
    AsDevmode(application)->dmFields |= DM_SCALE;
    AsDevmode(application)->dmScale = 200;
    EXPECT_EQ(Print(application), (PrintedPage{"LETTER", "4900 x 6400", "(1200,1200,2400,2400)"}));
}

// The scaling dialog offers the fields of the way of scaling chosen, and
// what a person types there prints: "Scale (%)" for proportional scaling,
// the horizontal and vertical scales for width and height apart, none when
// the document is fitted to the paper.
TEST_F(PaperScalingRoad, TheScalingDialogsFieldsOfTheWayChosenArePrinted)
{
    constexpr WORD kScale = 3356, kHorizontal = 3357, kVertical = 3358;
    struct Case {
        const char* label;
        const char16_t* kind;
        WORD field;  // 0: none typed into
        std::vector<WORD> enabled;
        PrintedPage printed;
    };
    const Case cases[] = {
        {"proportional", u"Proportional", kScale, {kScale}, {"LETTER", "4900 x 6400", "(300,300,600,600)"}},
        {"width and height apart", u"Width and height apart", kHorizontal, {kHorizontal, kVertical},
         {"LETTER", "4900 x 6400", "(300,600,600,1200)"}},
        {"fit to paper size", u"Fit to paper size", 0, {}, {"LETTER", "4900 x 6400", "(600,600,1200,1200)"}},
    };
    const std::vector<std::uint8_t> start = PrinterDevmode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<WORD> enabled;
        ui_.onDialog(1018, [&](HWND dialog) {
            if (!ui_.checked(Control(dialog, 3354))) Click(dialog, 3354);
            Select(dialog, 3355, c.kind);
            for (WORD field : {kScale, kHorizontal, kVertical})
                if (IsWindowEnabled(Control(dialog, field))) enabled.push_back(field);
            if (c.field != 0) Type(dialog, c.field, u"50");
            ui_.pressButton(dialog, IDOK);
        });
        const std::vector<std::uint8_t> scaled = Choose(start, [&](HWND basic) {
            Select(basic, 2017, u"Letter");
            Click(basic, 3327);
        });
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(Print(scaled), c.printed);
    }
}

// The standard papers by the name the sheet shows: the PAPER the job names
// and the size in 0.1 mm.
struct StandardPaper {
    std::u16string name;
    std::string pjl;
    LONG width, length;
};
const StandardPaper kStandardPapers[] = {
    {u"Letter", "LETTER", 2159, 2794}, {u"Legal", "LEGAL", 2159, 3556},  {u"A3", "A3", 2970, 4200},
    {u"A4", "A4", 2100, 2970},         {u"A5", "A5", 1480, 2100},        {u"B5", "B5", 1820, 2570},
    {u"Tabloid", "LEDGER", 2794, 4318}, {u"B4", "JISB4", 2570, 3640},    {u"F", "FGL", 2100, 3300},
    {u"Foolscap", "FOLIO", 2032, 3302},
};

// The page a standard paper prints on at 600 dpi, portrait: its size less
// the margin of 100 pixels all round.
std::optional<PrintedPage> StandardPage(const std::u16string& name)
{
    for (const StandardPaper& paper : kStandardPapers) {
        if (paper.name != name) continue;
        const auto pixels = [](LONG tenthMm) { return (tenthMm * 600 + 127) / 254 - 200; };
        return PrintedPage{paper.pjl, std::to_string(pixels(paper.width)) + " x " + std::to_string(pixels(paper.length)),
                           ""};
    }
    return std::nullopt;
}

// Every paper of the document size and print size lists prints on a page
// of its own size, and the job names it. The lists are the description's
// paper rows; the custom sizes have sizes of the person's own.
TEST_F(PaperScalingRoad, EveryPaperOfTheListsPrintsOnAPageOfItsSize)
{
    // The custom sizes are named as DC_PAPERNAMES names them: by the person's name and size.
    std::set<std::u16string> ownSizes = {u"User defined size", u"Same as the document"};
    for (const std::u16string& name : CustomSizeNames()) ownSizes.insert(name);
    ASSERT_EQ(ownSizes.size(), 4u);
    const std::vector<std::uint8_t> start = PrinterDevmode();
    std::vector<std::u16string> documentSizes, printSizes;
    Choose(start, [&](HWND basic) {
        documentSizes = ComboRows(Control(basic, 2017));
        printSizes = ComboRows(Control(basic, 2053));
    });
    ASSERT_FALSE(documentSizes.empty());
    ASSERT_FALSE(printSizes.empty());
    struct Row {
        WORD list;
        std::u16string name;
    };
    std::vector<Row> rows;
    for (const std::u16string& name : documentSizes) rows.push_back({2017, name});
    for (const std::u16string& name : printSizes) rows.push_back({2053, name});
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.list == 2017 ? "document size " : "print size ") +
                     std::string(row.name.begin(), row.name.end()));
        if (ownSizes.count(row.name) != 0) continue;
        const std::optional<PrintedPage> expected = StandardPage(row.name);
        ASSERT_TRUE(expected.has_value()) << "a paper of the lists without a standard size";
        const std::vector<std::uint8_t> out = Choose(start, [&](HWND basic) {
            Select(basic, 2017, row.list == 2017 ? row.name : std::u16string(u"A4"));
            Select(basic, 2053, row.list == 2053 ? row.name : std::u16string(u"Same as the document"));
        });
        PrintedPage printed = Print(out);
        printed.square.clear();
        EXPECT_EQ(printed, *expected);
    }
}

// Centring, ticked in the scaling dialog, lays a document smaller than the
// page in the page's middle. Letter at 50 % is 2450 x 3200 pixels of its
// own 4900 x 6400 and of A4's 4761 x 6816; Letter fit to A3 (x 1.3756) is
// 6740 x 8804 of A3's 6816 x 9721.
TEST_F(PaperScalingRoad, CentringLaysASmallerDocumentInTheMiddleOfThePage)
{
    struct Case {
        const char* label;
        const char16_t* printSize;  // nullptr: the document's own paper
        const char16_t* zoom;       // proportional scaling; nullptr: fit to the paper
        bool centring;
        PrintedPage printed;
    };
    const Case cases[] = {
        {"Letter at 50 %", nullptr, u"50", false, {"LETTER", "4900 x 6400", "(300,300,600,600)"}},
        {"Letter at 50 %, centred", nullptr, u"50", true, {"LETTER", "4900 x 6400", "(1525,1900,1825,2200)"}},
        {"Letter at 50 % on A4, centred", u"A4", u"50", true, {"A4", "4761 x 6816", "(1455,2108,1755,2408)"}},
        {"Letter fit to A3, centred", u"A3", nullptr, true, {"A3", "6816 x 9721", "(863,1283,1688,2108)"}},
    };
    const std::vector<std::uint8_t> start = PrinterDevmode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bool dialogShown = false;
        ui_.onDialog(1018, [&](HWND dialog) {
            dialogShown = true;
            if (c.zoom != nullptr) {
                if (!ui_.checked(Control(dialog, 3354))) Click(dialog, 3354);
                Select(dialog, 3355, u"Proportional");
                Type(dialog, 3356, c.zoom);
            }
            if (ui_.checked(Control(dialog, 3359)) != c.centring) Click(dialog, 3359);
            ui_.pressButton(dialog, IDOK);
        });
        const std::vector<std::uint8_t> out = Choose(start, [&](HWND basic) {
            Select(basic, 2017, u"Letter");
            if (c.printSize != nullptr) Select(basic, 2053, c.printSize);
            if (c.zoom == nullptr) Select(basic, 2070, u"Fit to paper size");
            Click(basic, 3327);
        });
        EXPECT_TRUE(dialogShown);
        EXPECT_EQ(Print(out), c.printed);
    }
}

// An application that lays its page out from the device's pixels
// (HORZRES, VERTRES) sees the document's page at the scale, as one that
// lays out in inches does: the page it is told of is the document's
// printable area in the page's pixels. Letter's printable area is
// 4900 x 6400 pixels: fit to A4 (x 0.9727) the application is told
// 4766 x 6225, A5 fit to A4 (x 1.4142) 4661 x 6733, and Letter at 200 %
// 9800 x 12800, of which the page shows the top left quarter.
TEST_F(PaperScalingRoad, DrawingInTheDevicePixelsLandsAtTheScale)
{
    struct Case {
        const char* label;
        const char16_t* document;
        const char16_t* printSize;
        const char16_t* scaling;
        short zoom;  // an application's dmScale; 0: none
        PrintedPage printed;
    };
    const Case cases[] = {
        {"Letter as it is", u"Letter", nullptr, nullptr, 0, {"LETTER", "4900 x 6400", "(612,800,1224,1600)"}},
        {"Letter fit to A4", u"Letter", u"A4", u"Fit to paper size", 0, {"A4", "4761 x 6816", "(595,778,1190,1556)"}},
        {"A5 fit to A4", u"A5", u"A4", u"Fit to paper size", 0, {"A4", "4761 x 6816", "(582,841,1164,1682)"}},
        {"Letter at 200 %", u"Letter", nullptr, nullptr, 200, {"LETTER", "4900 x 6400", "(1225,1600,2450,3200)"}},
    };
    const std::vector<std::uint8_t> start = PrinterDevmode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> out = Choose(start, [&](HWND basic) {
            Select(basic, 2017, c.document);
            if (c.printSize != nullptr) Select(basic, 2053, c.printSize);
            if (c.scaling != nullptr) Select(basic, 2070, c.scaling);
        });
        if (c.zoom != 0) {
            AsDevmode(out)->dmFields |= DM_SCALE;
            AsDevmode(out)->dmScale = c.zoom;
        }
        EXPECT_EQ(Print(out, EighthSquare), c.printed);
    }
}

}  // namespace
}  // namespace vexl::test
