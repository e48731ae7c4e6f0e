// The resolution, the colour mode and the print type as they are met: chosen
// on the document sheet of a printer added through the spooler, or set in an
// application's DEVMODE, and printed with the DEVMODE that comes back. The
// job is decoded by vexl-dump's decoder: its job-start commands, the
// resolution of its pages, its colours and its images must all say what was
// chosen.
#include "added_printer_sheet.h"
#include "host/engine/print_job.h"
#include "vexl_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";

// The values of every `name=` field of a decoded listing, in order.
std::vector<std::string> FieldValues(const std::string& listing, const std::string& name)
{
    std::vector<std::string> values;
    const std::string key = " " + name + "=";
    for (std::size_t at = listing.find(key); at != std::string::npos; at = listing.find(key, at + 1)) {
        const std::size_t from = at + key.size();
        values.push_back(listing.substr(from, listing.find_first_of(" \n", from) - from));
    }
    return values;
}

// Whether the job-start text of the listing holds the PJL line.
bool Says(const std::string& listing, const std::string& line)
{
    return listing.find(line + "\\r\\n") != std::string::npos;
}

// The resolution codes of the quality page, by the rows' labels.
int DpiOfLabel(const std::u16string& label)
{
    int dpi = 0;
    for (char16_t c : label) {
        if (c < u'0' || c > u'9') break;
        dpi = dpi * 10 + (c - u'0');
    }
    return dpi;
}

class PrintQualityRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Studio"), nullptr);
    }

    // The demonstration document printed with the DEVMODE, decoded.
    std::string PrintedListing(const std::vector<std::uint8_t>& devmode)
    {
        return PrintDemoListing(addedName_, devmode, machine_.host(kJobFile));
    }

    // The DEVMODE, the job's resolution command and its pages agree on `dpi`.
    void ExpectPrintedAt(const std::vector<std::uint8_t>& devmode, int dpi)
    {
        const DEVMODEW* fields = AsDevmode(const_cast<std::vector<std::uint8_t>&>(devmode));
        EXPECT_EQ(fields->dmPrintQuality, dpi);
        EXPECT_EQ(fields->dmYResolution, dpi);
        const std::string listing = PrintedListing(devmode);
        EXPECT_TRUE(Says(listing, "@PJL SET RESOLUTION=" + std::to_string(dpi))) << "no RESOLUTION=" << dpi;
        const std::vector<std::string> pages = FieldValues(listing, "resolution");
        ASSERT_FALSE(pages.empty());
        for (const std::string& page : pages) EXPECT_EQ(page, std::to_string(dpi)) << "a page at another resolution";
    }
};

TEST_F(PrintQualityRoad, EveryResolutionOfTheQualityPagePrintsAtItsResolution)
{
    std::vector<std::u16string> rows;
    ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) { rows = ui_.rowTexts(Control(ShowSheetPage(frame, 1006), 2632)); });
    ASSERT_GE(rows.size(), 3u);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(std::string(rows[row].begin(), rows[row].end()));
        const std::vector<std::uint8_t> out = ChooseAndOkOn(
            PrinterDevmode(), [&](HWND frame) { SelectRow(ShowSheetPage(frame, 1006), 2632, static_cast<int>(row)); });
        ExpectPrintedAt(out, DpiOfLabel(rows[row]));
    }
}

// The resolutions DeviceCapabilitiesW lists, each set by an application in
// its DEVMODE: printed as they are, and shown on the quality page when the
// application opens the preferences with that DEVMODE.
TEST_F(PrintQualityRoad, EveryListedResolutionOfAnApplicationPrintsAndShowsAsSet)
{
    const int count = DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr);
    ASSERT_GE(count, 3);
    std::vector<LONG> pairs(2 * static_cast<std::size_t>(count));
    DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_ENUMRESOLUTIONS, reinterpret_cast<LPWSTR>(pairs.data()),
                        nullptr);
    for (int i = 0; i < count; ++i) {
        const int dpi = static_cast<int>(pairs[2 * static_cast<std::size_t>(i)]);
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        std::vector<std::uint8_t> application = PrinterDevmode();
        DEVMODEW* devmode = AsDevmode(application);
        devmode->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        devmode->dmPrintQuality = static_cast<short>(dpi);
        devmode->dmYResolution = static_cast<short>(dpi);
        ExpectPrintedAt(application, dpi);
        std::u16string shown;
        const std::vector<std::uint8_t> out = ChooseAndOkOn(application, [&](HWND frame) {
            HWND list = Control(ShowSheetPage(frame, 1006), 2632);
            const std::vector<std::u16string> rows = ui_.rowTexts(list);
            const int row = ui_.cursel(list);
            if (row >= 0 && row < static_cast<int>(rows.size())) shown = rows[static_cast<std::size_t>(row)];
        });
        EXPECT_EQ(DpiOfLabel(shown), dpi) << "the quality page shows " << std::string(shown.begin(), shown.end());
        ExpectPrintedAt(out, dpi);
    }
}

// Colours of a listing's colour records that are not greys.
std::set<std::string> ColoursNotGrey(const std::string& listing)
{
    std::set<std::string> colours;
    for (const char* name : {"fg", "bg", "pen"}) {
        for (const std::string& rgb : FieldValues(listing, name)) {
            if (rgb.size() != 6 || rgb.substr(0, 2) != rgb.substr(2, 2) || rgb.substr(2, 2) != rgb.substr(4, 2))
                colours.insert(rgb);
        }
    }
    return colours;
}

// The formats of the listing's images that hold colour (24 bits).
std::size_t ColourImages(const std::string& listing)
{
    std::size_t count = 0;
    for (const std::string& format : FieldValues(listing, "format")) count += format == "24-bit" ? 1 : 0;
    return count;
}

// "Black and white" on the basic page prints the drawing, the text and the
// images in greys, whatever the print type; "Colour" prints them in colour.
// A print type that asks for its details is taken with them as they are.
TEST_F(PrintQualityRoad, TheColourModeDecidesTheColoursOfEveryPrintType)
{
    struct Case {
        const char16_t* colour;
        const char16_t* printType;
        bool grey;
    };
    const Case cases[] = {
        {u"Black and white", u"Normal print", true}, {u"Black and white", u"Job merge", true},
        {u"Black and white", u"Form overlay", true}, {u"Colour", u"Normal print", false},
        {u"Colour", u"Job merge", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colour, c.colour + std::char_traits<char16_t>::length(c.colour)) + ", " +
                     std::string(c.printType, c.printType + std::char_traits<char16_t>::length(c.printType)));
        const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            Select(basic, 2044, c.colour);
            Select(basic, 2041, c.printType);
        });
        EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(out))->dmColor, c.grey ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
        const std::string listing = PrintedListing(out);
        EXPECT_TRUE(Says(listing, c.grey ? "@PJL SET COLORMODE=MONO" : "@PJL SET COLORMODE=COLOR"));
        ASSERT_FALSE(FieldValues(listing, "format").empty()) << "the document has no image";
        if (c.grey) {
            EXPECT_EQ(ColoursNotGrey(listing), std::set<std::string>{});
            EXPECT_EQ(ColourImages(listing), 0u);
        } else {
            EXPECT_NE(ColoursNotGrey(listing), std::set<std::string>{});
            EXPECT_GT(ColourImages(listing), 0u);
        }
    }
}

}  // namespace
}  // namespace vexl::test

namespace vexl::test {
namespace {

struct ColourTexts {
    UiLanguage language;
    const char* name;
    const char16_t* colour;
    const char16_t* blackAndWhite;
};

class QualityListColourRoad : public PrintQualityRoad, public ::testing::WithParamInterface<ColourTexts> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        PrintQualityRoad::SetUp();
        ui_.answerMessageBoxesByDefault(true);
    }
};

// The colour the job asks for is the colour the person sees chosen: in
// colour, the colour mode of the user quality list in use (automatic,
// colour, black and white); in black and white, black and white whatever
// the list says; without a list, the basic page's colour. A list in black
// and white prints its pages in greys.
TEST_P(QualityListColourRoad, TheJobCarriesTheColourModeOfTheQualityListInUse)
{
    struct Case {
        bool colour;   // the basic page's colour
        int listMode;  // the row of the list's colour mode, -1 for no list in use
        const char* colorMode;
        bool grey;
    };
    const Case cases[] = {
        {true, 0, "AUTO", false}, {true, 1, "COLOR", false},  {true, 2, "MONO", true},
        {false, 1, "MONO", true}, {true, -1, "COLOR", false}, {false, -1, "MONO", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colour ? "colour" : "black and white") + ", list mode row " +
                     std::to_string(c.listMode));
        const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            Select(ShowSheetPage(frame, 1002), 2044, c.colour ? GetParam().colour : GetParam().blackAndWhite);
            if (c.listMode < 0) return;
            HWND quality = ShowSheetPage(frame, 1006);
            if (ui_.checked(Control(quality, 2133)) == 0) Click(quality, 2133);
            OnDialogOf(quality, 2136, 1021, [&](HWND dialog) {
                SelectRow(dialog, 2260, c.listMode);
                EXPECT_EQ(ui_.cursel(Control(dialog, 2260)), c.listMode);
                ui_.pressButton(dialog, IDOK);
            });
        });
        const std::string listing = PrintedListing(out);
        for (const char* mode : {"AUTO", "COLOR", "MONO"})
            EXPECT_EQ(Says(listing, std::string("@PJL SET COLORMODE=") + mode), mode == std::string(c.colorMode))
                << mode;
        ASSERT_FALSE(FieldValues(listing, "format").empty()) << "the document has no image";
        EXPECT_EQ(ColoursNotGrey(listing).empty(), c.grey);
        EXPECT_EQ(ColourImages(listing) == 0, c.grey);
    }
}

const ColourTexts kColourTexts[] = {
    {UiLanguage::US, "us", u"Colour", u"Black and white"},
    {UiLanguage::GM, "gm", u"Farbe", u"Schwarzwei\u00df"},
};

INSTANTIATE_TEST_SUITE_P(Languages, QualityListColourRoad, ::testing::ValuesIn(kColourTexts),
                         [](const ::testing::TestParamInfo<ColourTexts>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
