// TrueType text on a printer added through the spooler: the device font the
// device sheet's font substitution page shows for a face is the one the job
// selects for its text, and the job's substitution table says the same for
// every face it lists, whether the document is printed with a DEVMODE the
// document sheet handed back or with the printer's own.
#include "added_printer_sheet.h"
#include "host/engine/print_job.h"
#include "vexl_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";
constexpr WORD kFontPage = 1009;
constexpr WORD kFaceList = 2385;
constexpr WORD kDeviceList = 2384;
// The faces of the printed page, top to bottom.
const std::vector<std::u16string> kFaces = {u"DejaVu Sans", u"Arial", u"DejaVu Serif"};

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The quoted values of every `name="..."` of the device-font selections of
// a listing, in order.
std::vector<std::string> SelectedDeviceFonts(const std::string& listing)
{
    std::vector<std::string> names;
    for (std::size_t at = listing.find(" device-font "); at != std::string::npos;
         at = listing.find(" device-font ", at + 1)) {
        const std::size_t from = listing.find("name=\"", at) + 6;
        names.push_back(listing.substr(from, listing.find('"', from) - from));
    }
    return names;
}

// The pairs of the job's substitution table, face to device font.
std::map<std::string, std::string> JobTable(const std::string& listing)
{
    std::map<std::string, std::string> table;
    const std::string key = "@PJL SET SUBFONTTABLE = \\\"";
    const std::size_t at = listing.find(key);
    if (at == std::string::npos) return table;
    const std::size_t from = at + key.size();
    const std::string pairs = listing.substr(from, listing.find("\\\"", from) - from);
    std::size_t start = 0;
    while (start < pairs.size()) {
        std::size_t end = pairs.find('/', start);
        if (end == std::string::npos) end = pairs.size();
        const std::string pair = pairs.substr(start, end - start);
        const std::size_t plus = pair.find('+');
        if (plus != std::string::npos) table[pair.substr(0, plus)] = pair.substr(plus + 1);
        start = end + 1;
    }
    return table;
}

class FontSubstitutionRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Studio"), nullptr);
    }

    // The device sheet's font substitution page: what it shows for each
    // face; the person's script runs on the page before OK.
    std::map<std::string, std::string> ShownOnDeviceSheet(std::function<void(HWND page)> script = nullptr)
    {
        std::map<std::string, std::string> shown;
        bool opened = false;
        ui_.onDialogCaption(SheetCaption(addedName_), [&](HWND frame) {
            opened = true;
            HWND page = ShowSheetPage(frame, kFontPage);
            if (script) script(page);
            for (const std::u16string& row : ui_.rowTexts(Control(page, kFaceList))) {
                std::u16string face = row.substr(0, 32);
                face.erase(face.find_last_not_of(u' ') + 1);
                shown[Narrow(face)] = Narrow(row.substr(34));
            }
            WritePng(frame, "font-substitution-road-1009");
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_TRUE(PrinterPropertiesW(nullptr, added_));
        EXPECT_TRUE(opened);
        return shown;
    }

    // A page of one line in each face, printed with the DEVMODE, decoded.
    std::string PrintFaces(const std::vector<std::uint8_t>& devmode)
    {
        host::JobOptions options;
        options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
        options.interfacePath = std::u16string(kDriverFolder) + u"\\TZ16E130.DLL";
        options.printerName = addedName_;
        options.devmode = devmode;
        host::PageBuilder builder;
        LONG y = 600;
        for (const std::u16string& face : kFaces) {
            builder.TextInFace({600, y}, face, u"Substituted", host::Rgb(0, 0, 0));
            y += 300;
        }
        const host::JobReport report = host::PrintJob(options, {builder.Build()});
        EXPECT_TRUE(report.completed) << report.failure;
        std::ifstream file(machine_.host(kJobFile), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const dump::DecodeResult decoded = dump::DecodeJobStream(bytes);
        EXPECT_TRUE(decoded.ok()) << (decoded.violation ? decoded.violation->detail : std::string());
        return decoded.listing;
    }

    // Each face's text selects the device font the page shows for it, and
    // the job's table, where it lists the face, says that font too.
    void ExpectPrintedAsShown(const std::vector<std::uint8_t>& devmode, const std::map<std::string, std::string>& shown,
                              const std::string& which)
    {
        const std::string listing = PrintFaces(devmode);
        const std::vector<std::string> selected = SelectedDeviceFonts(listing);
        ASSERT_EQ(selected.size(), kFaces.size()) << which << "\n" << listing;
        const std::map<std::string, std::string> table = JobTable(listing);
        EXPECT_FALSE(table.empty()) << which << ": the job carries no substitution table\n" << listing;
        for (std::size_t i = 0; i < kFaces.size(); ++i) {
            const std::string face = Narrow(kFaces[i]);
            ASSERT_EQ(shown.count(face), 1u) << face;
            EXPECT_EQ(selected[i], shown.at(face)) << which << ": " << face << " is selected as " << selected[i];
            const auto listed = table.find(face);
            if (listed != table.end()) {
                EXPECT_EQ(listed->second, shown.at(face)) << which << ": " << face;
            }
        }
    }
};

TEST_F(FontSubstitutionRoad, TextPrintsInTheDeviceFontTheSheetShowsWithEitherDevmode)
{
    // The printer's table: Arial is Helvetica; every face it does not list,
    // DejaVu Sans among them, is the first device font.
    const std::map<std::string, std::string> shown = ShownOnDeviceSheet();
    EXPECT_EQ(shown.at("DejaVu Sans"), "Courier");
    EXPECT_EQ(shown.at("Arial"), "Helvetica");
    const std::vector<std::uint8_t> own = PrinterDevmode();
    ExpectPrintedAsShown(own, shown, "the printer's own DEVMODE");
    ExpectPrintedAsShown(ChooseAndOkOn(own, [](HWND) {}), shown, "a DEVMODE from the document sheet");
}

TEST_F(FontSubstitutionRoad, AFaceThePersonMapsOnTheDeviceSheetPrintsInThatFont)
{
    // DejaVu Serif to Times (row 3 of the faces, row 2 of the device fonts).
    const std::map<std::string, std::string> shown = ShownOnDeviceSheet([&](HWND page) {
        SelectRow(page, kFaceList, 3);
        SelectRow(page, kDeviceList, 2);
    });
    EXPECT_EQ(shown.at("DejaVu Serif"), "Times");
    const std::vector<std::uint8_t> own = PrinterDevmode();
    ExpectPrintedAsShown(own, shown, "the printer's own DEVMODE");
    ExpectPrintedAsShown(ChooseAndOkOn(own, [](HWND) {}), shown, "a DEVMODE from the document sheet");
}

// A face the printer has goes out under its own name beside the faces it
// substitutes, with the document sheet's DEVMODE too: the Mincho family in
// the code page of the printer's fonts.
TEST_F(FontSubstitutionRoad, AFaceOfThePrintersOwnFontsKeepsItsName)
{
    const std::vector<std::uint8_t> sheet = ChooseAndOkOn(PrinterDevmode(), [](HWND) {});
    host::JobOptions options;
    options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
    options.interfacePath = std::u16string(kDriverFolder) + u"\\TZ16E130.DLL";
    options.printerName = addedName_;
    options.devmode = sheet;
    host::PageBuilder builder;
    builder.TextInFace({600, 600}, u"\u660E\u671D", u"Mincho", host::Rgb(0, 0, 0));
    builder.TextInFace({600, 900}, u"DejaVu Sans", u"Substituted", host::Rgb(0, 0, 0));
    const host::JobReport report = host::PrintJob(options, {builder.Build()});
    ASSERT_TRUE(report.completed) << report.failure;
    std::ifstream file(machine_.host(kJobFile), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const dump::DecodeResult decoded = dump::DecodeJobStream(bytes);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(SelectedDeviceFonts(decoded.listing), (std::vector<std::string>{R"(\x96\xBE\x92\xA9)", "Courier"}))
        << decoded.listing;
}

// On a German machine, the job's table is what the page shows: every pair
// it sends is a row of the page with that device font (the pairs of the
// printer's table for faces the machine has no font of among them), every
// row with another font than the first device font is sent, a change keeps
// the other pairs, and a face the table named, moved to the first device
// font, is sent with it rather than left out.
class FontSubstitutionRoadGerman : public FontSubstitutionRoad {
protected:
    void SetUp() override
    {
        language_ = UiLanguage::GM;
        FontSubstitutionRoad::SetUp();
    }

    void Choose(HWND page, const std::u16string& face, const std::u16string& font)
    {
        const std::vector<std::u16string> faces = ui_.rowTexts(Control(page, kFaceList));
        const auto row = std::find_if(faces.begin(), faces.end(),
                                      [&](const std::u16string& text) { return text.rfind(face + u" ", 0) == 0; });
        ASSERT_NE(row, faces.end());
        SelectRow(page, kFaceList, static_cast<int>(row - faces.begin()));
        const std::vector<std::u16string> fonts = ui_.rowTexts(Control(page, kDeviceList));
        const auto device = std::find(fonts.begin(), fonts.end(), font);
        ASSERT_NE(device, fonts.end());
        SelectRow(page, kDeviceList, static_cast<int>(device - fonts.begin()));
    }

    std::map<std::string, std::string> ExpectJobTableShown(const std::map<std::string, std::string>& shown,
                                                           const std::string& step)
    {
        const std::map<std::string, std::string> table = JobTable(PrintFaces(PrinterDevmode()));
        for (const auto& [face, font] : table) {
            const auto row = shown.find(face);
            EXPECT_NE(row, shown.end()) << step << ": the job sends " << face << ", the page does not list it";
            if (row != shown.end()) {
                EXPECT_EQ(row->second, font) << step << ": " << face;
            }
        }
        for (const auto& [face, font] : shown) {
            if (font != "Courier") {
                EXPECT_EQ(table.count(face), 1u) << step << ": " << face << " is not sent";
            }
        }
        return table;
    }
};

TEST_F(FontSubstitutionRoadGerman, TheJobsTableIsWhatThePageShows)
{
    ExpectJobTableShown(ShownOnDeviceSheet(), "as installed");
    std::map<std::string, std::string> shown =
        ShownOnDeviceSheet([&](HWND page) { Choose(page, u"DejaVu Serif", u"Times"); });
    const std::map<std::string, std::string> changed = ExpectJobTableShown(shown, "one change");
    EXPECT_EQ(changed.size(), 4u) << "the printer's pairs and the person's";
    shown = ShownOnDeviceSheet([&](HWND page) { Choose(page, u"Arial", u"Courier"); });
    EXPECT_EQ(shown.at("Arial"), "Courier");
    const std::map<std::string, std::string> moved = ExpectJobTableShown(shown, "Arial to Courier");
    ASSERT_EQ(moved.count("Arial"), 1u);
    EXPECT_EQ(moved.at("Arial"), "Courier");
}

}  // namespace
}  // namespace vexl::test
