// An application's DEVMODE on the printing-preferences road: a printer added
// through the spooler (with and without an install answer file that gives it
// its default settings), DocumentPropertiesW with a prompt on the
// application's own DEVMODE, and OK without a change hands back every public
// field the application set. The quiet calls of the same road give each
// caller its own settings, however soon they follow one another.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

class ApplicationDevmodeRoad : public AddedPrinterSheet {};

// The public fields an application may set, as it sets them: every one
// away from the printer's default.
void SetApplicationFields(DEVMODEW* devmode)
{
    devmode->dmFields |= DM_PAPERSIZE | DM_FORMNAME | DM_ORIENTATION | DM_COPIES | DM_COLLATE | DM_DUPLEX | DM_COLOR |
                         DM_PRINTQUALITY | DM_YRESOLUTION | DM_SCALE | DM_DEFAULTSOURCE;
    devmode->dmPaperSize = 11;  // A5
    std::memset(devmode->dmFormName, 0, sizeof(devmode->dmFormName));
    std::memcpy(devmode->dmFormName, u"A5", 3 * sizeof(WCHAR));
    devmode->dmOrientation = DMORIENT_LANDSCAPE;
    devmode->dmCopies = 2;
    devmode->dmCollate = DMCOLLATE_TRUE;
    devmode->dmDuplex = DMDUP_VERTICAL;
    devmode->dmColor = DMCOLOR_COLOR;
    devmode->dmPrintQuality = 300;
    devmode->dmYResolution = 300;
    devmode->dmScale = 50;
    devmode->dmDefaultSource = 1;
}

// The fields as an application reads them back: a field whose bit the
// driver cleared (a form name beside the paper size it names, collation on
// a printer that cannot collate) is not read.
struct PublicFields {
    short paper, orientation, copies, duplex, color, quality, yResolution, scale, source;
    short collate;          // -1: not in the fields
    std::u16string form;    // "<not in the fields>" when the bit is clear
    bool operator==(const PublicFields&) const = default;
};

PublicFields FieldsOf(const std::vector<std::uint8_t>& bytes)
{
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(bytes.data());
    return {devmode->dmPaperSize,
            devmode->dmOrientation,
            devmode->dmCopies,
            devmode->dmDuplex,
            devmode->dmColor,
            devmode->dmPrintQuality,
            devmode->dmYResolution,
            devmode->dmScale,
            devmode->dmDefaultSource,
            static_cast<short>((devmode->dmFields & DM_COLLATE) ? devmode->dmCollate : -1),
            (devmode->dmFields & DM_FORMNAME) ? std::u16string(devmode->dmFormName) : u"<not in the fields>"};
}

std::ostream& operator<<(std::ostream& out, const PublicFields& f)
{
    return out << "paper " << f.paper << " orientation " << f.orientation << " copies " << f.copies << " collate "
               << f.collate << " duplex " << f.duplex << " colour " << f.color << " quality " << f.quality
               << " y " << f.yResolution << " scale " << f.scale << " tray " << f.source << " form "
               << std::string(f.form.begin(), f.form.end());
}

// What the driver hands back of the fields asked: the same, but for
// collation where the printer says it cannot collate, and a form name that
// the paper size stands for.
PublicFields Expected(PublicFields asked, const std::vector<std::uint8_t>& out, const std::u16string& printer)
{
    if (DeviceCapabilitiesW(printer.c_str(), nullptr, DC_COLLATE, nullptr, nullptr) != 1) asked.collate = -1;
    if ((reinterpret_cast<const DEVMODEW*>(out.data())->dmFields & DM_FORMNAME) == 0) asked.form = u"<not in the fields>";
    return asked;
}

TEST_F(ApplicationDevmodeRoad, OkWithoutAChangeHandsBackEveryFieldTheApplicationSet)
{
    struct Case {
        const char* label;
        const char* answerFile;  // nullptr: none
    };
    const Case cases[] = {
        {"added plainly", nullptr},
        {"added with installation defaults", "DefaultRst=VXDEF.rsb\r\n"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::u16string name = u"Desk " + std::u16string(1, static_cast<char16_t>(u'A' + serial++));
        if (c.answerFile != nullptr)
            machine::WriteFile(kAnswerFile, "[" + std::string(name.begin(), name.end()) + "]\r\n" + c.answerFile);
        if (added_ != nullptr) ClosePrinter(added_);
        ASSERT_NE(AddSpoolerPrinter(name), nullptr);
        // The model's duplex unit is built in: the printer says it prints
        // on both sides, as its sheet offers.
        EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), nullptr, DC_DUPLEX, nullptr, nullptr), 1);

        std::vector<std::uint8_t> in = PrinterDevmode();
        SetApplicationFields(AsDevmode(in));
        const PublicFields asked = FieldsOf(in);
        std::vector<std::uint8_t> out(in.size(), 0);
        std::u16string copiesShown;
        sheetOpened_ = false;
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            copiesShown = ui_.text(Control(basic, 2048));
            for (WORD page : {1003, 1004, 1005, 1006, 1001}) ShowSheetPage(frame, page);
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_TRUE(sheetOpened_);
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(copiesShown, u"2");
        EXPECT_EQ(FieldsOf(out), Expected(asked, out, name));
        // The same DEVMODE without the sheet hands back the same.
        const std::vector<std::uint8_t> quiet = PrinterDevmode(AsDevmode(in), DM_IN_BUFFER | DM_OUT_BUFFER);
        EXPECT_EQ(FieldsOf(quiet), Expected(asked, quiet, name));
    }
}

// Collation is one setting seen two ways: the sort list's "Collate" on the
// sheet and the public dmCollate. A person's choice reaches the DEVMODE
// handed back, and an application's field shows on the sheet, either way.
TEST_F(ApplicationDevmodeRoad, TheSortListsCollateIsThePublicCollation)
{
    ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    // The printer collates with memory enough for it, as the administrator
    // tells among its installed options.
    std::u16string memory = u"RAM";
    DWORD megabytes = 128;
    ASSERT_EQ(SetPrinterDataW(added_, memory.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&megabytes), sizeof megabytes),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(DeviceCapabilitiesW(u"Desk", nullptr, DC_COLLATE, nullptr, nullptr), 1);
    struct Case {
        const char* label;
        short applicationCollate;  // -1: the DEVMODE as it comes
        const char16_t* choice;    // the sort row the person picks; nullptr: none
        const char16_t* shown;     // the sort row the sheet shows when it opens
        short collate;             // dmCollate handed back
    };
    const Case cases[] = {
        {"the person collates", -1, u"Collate", nullptr, DMCOLLATE_TRUE},
        {"the application collates", DMCOLLATE_TRUE, nullptr, u"Collate", DMCOLLATE_TRUE},
        {"the person groups what the application collated", DMCOLLATE_TRUE, u"Group", u"Collate", DMCOLLATE_FALSE},
    };
    std::vector<std::uint8_t> collated;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> in = PrinterDevmode();
        if (c.applicationCollate >= 0) {
            AsDevmode(in)->dmFields |= DM_COLLATE;
            AsDevmode(in)->dmCollate = c.applicationCollate;
        }
        std::vector<std::uint8_t> out(in.size(), 0);
        std::u16string shown;
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            HWND finishing = ShowSheetPage(frame, 1004);
            ASSERT_NE(finishing, nullptr);
            shown = ui_.text(Control(finishing, 2117));
            if (c.choice != nullptr) Select(finishing, 2117, c.choice);
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_EQ(answer, IDOK);
        if (c.shown != nullptr) {
            EXPECT_EQ(shown, c.shown);
        }
        const auto* back = AsDevmode(out);
        EXPECT_TRUE(back->dmFields & DM_COLLATE);
        EXPECT_EQ(back->dmCollate, c.collate);
        if (c.collate == DMCOLLATE_TRUE) collated = out;
    }
    // An application that turns collation off in a collated DEVMODE finds
    // the sheet's sort list off "Collate".
    AsDevmode(collated)->dmCollate = DMCOLLATE_FALSE;
    std::vector<std::uint8_t> out(collated.size(), 0);
    std::u16string shown;
    RunAddedSheet(out, collated, [&](HWND frame) {
        shown = ui_.text(Control(ShowSheetPage(frame, 1004), 2117));
        PressSheetButton(frame, PSBTN_OK);
    });
    EXPECT_NE(shown, u"Collate");
    EXPECT_EQ(AsDevmode(out)->dmCollate, DMCOLLATE_FALSE);
}

// An application may hand in a DEVMODE cut to its public part, or one that
// another driver wrote; the person's choices on the sheet come back all the
// same, in the printer's whole DEVMODE with the application's public
// fields, and the job printed with it carries them.
TEST_F(ApplicationDevmodeRoad, ADevmodeOfAPublicPartOnlyComesBackWholeWithThePersonsChoices)
{
    ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    const std::vector<std::uint8_t> printer = PrinterDevmode();
    const auto* whole = reinterpret_cast<const DEVMODEW*>(printer.data());
    struct Case {
        const char* label;
        WORD driverExtra;      // the private part the application hands in
        WORD driverVersion;
    };
    const Case cases[] = {
        {"public part only", 0, whole->dmDriverVersion},
        {"another driver's DEVMODE", 100, static_cast<WORD>(whole->dmDriverVersion + 0x111)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> in(printer.begin(), printer.begin() + whole->dmSize);
        in.resize(in.size() + c.driverExtra, 0x5A);
        DEVMODEW* asked = AsDevmode(in);
        asked->dmDriverExtra = c.driverExtra;
        asked->dmDriverVersion = c.driverVersion;
        asked->dmFields |= DM_PAPERSIZE | DM_COPIES;
        asked->dmFields &= ~DM_FORMNAME;
        asked->dmPaperSize = DMPAPER_A3;
        asked->dmCopies = 4;
        std::vector<std::uint8_t> out(1236, 0);
        sheetOpened_ = false;
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            ASSERT_NE(basic, nullptr);
            SelectRow(basic, 2009, 1);  // landscape
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_TRUE(sheetOpened_);
        ASSERT_EQ(answer, IDOK);
        const auto* back = AsDevmode(out);
        EXPECT_EQ(back->dmSize, whole->dmSize);
        EXPECT_EQ(back->dmDriverExtra, whole->dmDriverExtra);
        EXPECT_EQ(back->dmDriverVersion, whole->dmDriverVersion);
        EXPECT_EQ(back->dmPaperSize, DMPAPER_A3);
        EXPECT_EQ(back->dmCopies, 4);
        EXPECT_EQ(back->dmOrientation, DMORIENT_LANDSCAPE);
        const std::string listing =
            PrintDemoListing(addedName_, out, machine_.host(u"C:\\standin\\spool\\job-1.bin"));
        EXPECT_NE(listing.find("ORIENTATION=LANDSCAPE"), std::string::npos) << listing;
    }
}

// A quiet call that hands in no DEVMODE gets the printer's settings, not
// those an earlier caller merged a moment before.
TEST_F(ApplicationDevmodeRoad, AQuietCallWithoutInputGetsThePrinterSettingsNotTheLastCallers)
{
    ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    // The application keeps the library loaded between its calls, as a
    // process that printed through it does: its context cache lives on.
    HMODULE library = LoadLibraryW((std::u16string(kDriverFolder) + u"\\TZ16E130.DLL").c_str());
    ASSERT_NE(library, nullptr);
    const std::vector<std::uint8_t> printer = PrinterDevmode();
    std::vector<std::uint8_t> in = printer;
    SetApplicationFields(AsDevmode(in));
    struct Road {
        const char* label;
        DWORD withInput;
        DWORD withoutInput;
    };
    const Road roads[] = {
        {"modify, then copy", DM_IN_BUFFER | DM_OUT_BUFFER, DM_OUT_BUFFER},
        {"modify, then modify without input", DM_IN_BUFFER | DM_OUT_BUFFER, DM_IN_BUFFER | DM_OUT_BUFFER},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.label);
        const std::vector<std::uint8_t> merged = PrinterDevmode(AsDevmode(in), road.withInput);
        EXPECT_EQ(AsDevmode(const_cast<std::vector<std::uint8_t>&>(merged))->dmCopies, 2);
        const std::vector<std::uint8_t> second = PrinterDevmode(nullptr, road.withoutInput);
        EXPECT_EQ(FieldsOf(second), FieldsOf(printer));
    }
    FreeLibrary(library);
}

}  // namespace
}  // namespace vexl::test
