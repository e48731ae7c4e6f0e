// Each print type goes with the job as its label says, on a printer added
// through the spooler: a person chooses it on the document sheet, gives the
// details its dialog asks for, and the job printed with the DEVMODE that
// came back holds the print type's lines and nothing else beyond a normal
// job's. A print type kept for the printer without the password it needs
// asks for it at the sheet's OK.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kBasicPage = 1002;
constexpr WORD kPrintTypeCombo = 2041;
constexpr WORD kPrintTypeDialog = 1019;
constexpr WORD kRetypeDialog = 4005;
constexpr WORD kRetypedPassword = 2527;
constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";

struct Field {
    WORD control;
    const char16_t* text;
};

struct PrintTypeCase {
    const char16_t* label;
    std::vector<Field> fields;       // the details its dialog asks for
    const char16_t* password;        // typed again when the dialog asks; nullptr: none
    std::vector<std::string> lines;  // what the job holds beyond a normal one, in order
};

class PrintTypeJobRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    void TypeInPlace(HWND window, WORD id, std::u16string_view text)
    {
        HWND edit = Control(window, id);
        ASSERT_NE(edit, nullptr) << id;
        ui_.setFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        ui_.type(edit, text);
    }

    // The print type's dialog, when it comes, gets the details and OK.
    void GiveDetailsWhenAsked(const PrintTypeCase& c, bool* asked = nullptr)
    {
        ui_.onDialog(kPrintTypeDialog, [this, &c, asked](HWND dialog) {
            if (asked) *asked = true;
            for (const Field& field : c.fields) TypeInPlace(dialog, field.control, field.text);
            if (c.password) {
                ui_.onDialog(kRetypeDialog, [this, &c](HWND retype) {
                    TypeInPlace(retype, kRetypedPassword, c.password);
                    ui_.pressButton(retype, IDOK);
                });
            }
            ui_.pressButton(dialog, IDOK);
        });
    }

    // The JobStart text of the job printed with the DEVMODE.
    std::string JobStartOf(const std::vector<std::uint8_t>& devmode)
    {
        PrintDemoListing(addedName_, devmode, machine_.host(kJobFile));
        std::ifstream in(machine_.host(kJobFile), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 8 || static_cast<unsigned char>(bytes[0]) != 0xF3) return {};
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= std::uint32_t(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
        // The time of day the job was made is no part of what is compared.
        std::string text = bytes.substr(8, length);
        const std::string time = "@PJL SET TIME = \"";
        if (const std::size_t at = text.find(time); at != std::string::npos) text.replace(at + time.size(), 8, "hh:mm:ss");
        return text;
    }
};

// The job of each print type is a normal job with the print type's lines
// before the language is entered: the hold, save or send line, the user
// ID, and the names and passwords the print type keeps its job under.
TEST_F(PrintTypeJobRoad, EachPrintTypesJobSaysWhatItsLabelSays)
{
    const std::string normal = JobStartOf(PrinterDevmode());
    ASSERT_FALSE(normal.empty());
    const std::string enter = "@PJL ENTER LANGUAGE=VEXL\r\n";
    ASSERT_EQ(normal.substr(normal.size() - enter.size()), enter);

    const std::string user = "@PJL SET USERID = \"ann77\" \r\n";
    const PrintTypeCase cases[] = {
        {u"Locked print",
         {{2241, u"ann77"}, {2245, u"4711"}},
         u"4711",
         {"@PJL SET HOLDTYPE=PRIVATE\r\n", "@PJL SET JOBPASSWORD = 4711 \r\n", user}},
        {u"Proof print", {{2241, u"ann77"}}, nullptr, {"@PJL SET HOLDTYPE=PROOF\r\n", user}},
        {u"Stored print",
         {{2241, u"ann77"}, {2423, u"Ann B"}, {2532, u"Budget"}, {2533, u"1234"}},
         u"1234",
         {"@PJL SET HOLDTYPE=STORE\r\n", user, "@PJL SET OWNERNAME = \"Ann B\" \r\n",
          "@PJL SET DOCUMENTNAME = \"Budget\" \r\n", "@PJL SET STOREDPASSWORD = \"1234\" \r\n"}},
        {u"Store and print", {{2241, u"ann77"}}, nullptr, {"@PJL SET HOLDTYPE=STOREPRINT\r\n", user}},
        {u"Job merge",
         {{2241, u"ann77"}, {2243, u"Letters"}},
         nullptr,
         {"@PJL SET JOBMERGE=ON\r\n", user, "@PJL SET MERGEFILENAME = \"Letters\" \r\n"}},
        {u"Form overlay", {{2241, u"ann77"}}, nullptr, {"@PJL SET FORMOVERLAY=ON\r\n", user}},
        {u"Paused print",
         {{2241, u"ann77"}, {3058, u"Minutes"}},
         nullptr,
         {"@PJL SET HOLDTYPE=PAUSE\r\n", user, "@PJL SET FILENAME = \"Minutes\" \r\n"}},
        {u"Remote print", {{2241, u"ann77"}}, nullptr, {"@PJL SET REMOTEPRINT=ON\r\n", user,
                                                         "@PJL SET REMOTEPRINTER=0\r\n"}},
        {u"Save to file",
         {{2241, u"ann77"}, {3059, u"Report"}, {3060, u"5678"}},
         u"5678",
         {"@PJL SET SAVETYPE=SAVE\r\n", user, "@PJL SET FILENAME = \"Report\" \r\n",
          "@PJL SET FILEPASSWORD = \"5678\" \r\n"}},
        {u"Print and save",
         {{2241, u"ann77"}, {3107, u"Report"}, {3108, u"5678"}},
         u"5678",
         {"@PJL SET SAVETYPE=PRINTANDSAVE\r\n", user, "@PJL SET FILENAME = \"Report\" \r\n",
          "@PJL SET FILEPASSWORD = \"5678\" \r\n"}},
    };
    for (const PrintTypeCase& c : cases) {
        SCOPED_TRACE(std::string(c.label, c.label + std::char_traits<char16_t>::length(c.label)));
        bool asked = false;
        GiveDetailsWhenAsked(c, &asked);
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, kBasicPage);
            ASSERT_NE(basic, nullptr);
            Select(basic, kPrintTypeCombo, c.label);
            EXPECT_EQ(ui_.text(Control(basic, kPrintTypeCombo)), c.label);
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_EQ(answer, IDOK);
        EXPECT_TRUE(asked) << "the print type's dialog asks for its details";
        std::string expected = normal.substr(0, normal.size() - enter.size());
        for (const std::string& line : c.lines) expected += line;
        EXPECT_EQ(JobStartOf(out), expected + enter);
    }
}

// Locked print kept for the printer from an earlier OK has no password in
// a sheet opened later on a normal DEVMODE; the sheet's OK asks for it in
// the print type's dialog, and the job carries it. Cancelled, the sheet
// stays open and nothing goes without the password.
TEST_F(PrintTypeJobRoad, AKeptLockedPrintAsksForItsPasswordAtOk)
{
    const PrintTypeCase locked{u"Locked print", {{2241, u"ann77"}, {2245, u"4711"}}, u"4711", {}};
    GiveDetailsWhenAsked(locked);
    std::vector<std::uint8_t> normal = PrinterDevmode();
    std::vector<std::uint8_t> first(normal.size(), 0);
    ASSERT_EQ(RunAddedSheet(first, normal,
                            [&](HWND frame) {
                                Select(ShowSheetPage(frame, kBasicPage), kPrintTypeCombo, locked.label);
                                PressSheetButton(frame, PSBTN_OK);
                            }),
              IDOK);

    // Cancelled at OK: the sheet stays open on the print type.
    bool askedAgain = false, stayed = false;
    ui_.onDialog(kPrintTypeDialog, [&](HWND dialog) {
        askedAgain = true;
        ui_.pressButton(dialog, IDCANCEL);
    });
    std::vector<std::uint8_t> second(normal.size(), 0);
    RunAddedSheet(second, normal, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, kBasicPage);
        ASSERT_NE(basic, nullptr);
        EXPECT_EQ(ui_.text(Control(basic, kPrintTypeCombo)), locked.label);
        PressSheetButton(frame, PSBTN_OK);
        stayed = IsWindow(frame) != FALSE;
        if (!stayed) return;
        // Given at the next OK, the password goes with the job.
        GiveDetailsWhenAsked(locked);
        PressSheetButton(frame, PSBTN_OK);
    });
    EXPECT_TRUE(askedAgain) << "OK asks for the password the print type lacks";
    EXPECT_TRUE(stayed) << "a cancelled question keeps the sheet open";
    const std::string job = JobStartOf(second);
    EXPECT_NE(job.find("@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET JOBPASSWORD = 4711 \r\n"), std::string::npos) << job;
}

}  // namespace
}  // namespace vexl::test
