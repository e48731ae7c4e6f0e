// The job-string block of escape 122 byte for byte, with and without the
// language resource library and with a string longer than an entry holds;
// the language of the driver's help file; the user's language from the
// locale, where a row without a sublanguage stands for all of them.
#include "ui/base/job_strings.h"
#include "ui/base/user_language.h"

#include "common/core/le.h"
#include "platform/machine.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

using namespace ui;

// The block as the graphics library must receive it: three entries
// {key, string id, text, zeros} and an all-zero end entry.
std::vector<std::uint8_t> ExpectedBlock(const std::u16string (&texts)[3])
{
    std::vector<std::uint8_t> block(2104, 0);
    const std::uint16_t rows[3][2] = {{731, 15000}, {733, 15001}, {735, 15002}};
    for (int i = 0; i < 3; ++i) {
        std::uint8_t* entry = block.data() + 526 * i;
        entry[0] = rows[i][0] & 0xFF;
        entry[1] = rows[i][0] >> 8;
        entry[2] = rows[i][1] & 0xFF;
        entry[3] = rows[i][1] >> 8;
        for (std::size_t c = 0; c < texts[i].size(); ++c) {
            entry[4 + 2 * c] = texts[i][c] & 0xFF;
            entry[5 + 2 * c] = texts[i][c] >> 8;
        }
    }
    return block;
}

std::vector<std::uint8_t> BlockOf(HANDLE printer)
{
    std::uint8_t block[kJobStringBlockBytes];
    BuildJobStringBlock(printer, block);
    return std::vector<std::uint8_t>(block, block + kJobStringBlockBytes);
}

void SetHelpFileName(HANDLE printer, const std::u16string& name)
{
    std::u16string value = u"HelpFileName";
    SetPrinterDataW(printer, value.data(), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(name.c_str())),
                    static_cast<DWORD>((name.size() + 1) * 2));
}

class JobStringTest : public UiPrinterTest {};

TEST_F(JobStringTest, TheBlockCarriesTheLanguageLibrarysTextsByteForByte)
{
    // "TZ16E1US.HLP" names the library TZ16E1US.dll of the driver folder.
    EXPECT_EQ(BlockOf(printer_), ExpectedBlock({u"Printer options", u"Input trays", u"Output bins"}));

    // The German library, when the help file is German.
    InstallUiResourceLibrary(UiLanguage::GM);
    SetHelpFileName(printer_, u"TZ16E1GM.HLP");
    EXPECT_EQ(BlockOf(printer_), ExpectedBlock({u"Druckeroptionen", u"Papierfächer", u"Ausgabefächer"}));
}

TEST_F(JobStringTest, WithoutTheLanguageLibraryTheTextsAreEmpty)
{
    const std::vector<std::uint8_t> empty = ExpectedBlock({u"", u"", u""});
    SetHelpFileName(printer_, u"TZ16E1FR.HLP");  // no such library in the driver folder
    EXPECT_EQ(BlockOf(printer_), empty);
    std::u16string value = u"HelpFileName";
    DeletePrinterDataW(printer_, value.data());
    EXPECT_EQ(BlockOf(printer_), empty);
}

TEST_F(JobStringTest, AStringLongerThanAnEntryIsCutTo260Characters)
{
    machine::InstallFile(VEXL_LONGTEXT_FILE, std::u16string(kDriverFolder) + u"\\LONGTEXT.DLL");
    SetHelpFileName(printer_, u"LONGTEXT.HLP");
    std::u16string cut;
    for (int i = 0; i < 260; ++i) cut.push_back(static_cast<char16_t>(u'A' + i % 26));
    EXPECT_EQ(BlockOf(printer_), ExpectedBlock({cut, u"Kurz", u""}));
}

TEST_F(JobStringTest, EachSendBuildsItsOwnBlock)
{
    // Two sends with different libraries in between: each escape carries the
    // texts of its own moment, and the first one's bytes are not touched later.
    EscapeLog log;
    HDC hdc = gdi::CreateDeviceContext(EscapeLog::Record, &log);
    SendJobStringsToGraphicsDriver(printer_, hdc);
    SetHelpFileName(printer_, u"NONE.HLP");
    SendJobStringsToGraphicsDriver(printer_, hdc);
    gdi::DeleteDeviceContext(hdc);
    ASSERT_EQ(log.escapes.size(), 2u);
    EXPECT_EQ(log.escapes[0].escape, 122);
    EXPECT_EQ(log.escapes[0].input, ExpectedBlock({u"Printer options", u"Input trays", u"Output bins"}));
    EXPECT_EQ(log.escapes[1].input, ExpectedBlock({u"", u"", u""}));
}

TEST_F(UiPrinterTest, TheHelpFilesLanguageComesFromTheDriversHelpFile)
{
    struct Case {
        std::u16string helpFile;
        std::uint16_t index;
        std::u16string code;
    };
    const Case cases[] = {
        {u"TZ16E1GM.HLP", 4, u"gm"},
        {u"tz16e1cs.hlp", 16, u"cs"},
        {u"TZ16E1QQ.HLP", 1, u"us"},  // not a code of the table
        {u"", 1, u"us"},              // no help file
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.helpFile.begin(), c.helpFile.end()));
        machine::PrinterSetup setup;
        setup.name = u"Help " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
        setup.driverName = kDriverName;
        setup.driverDirectory = kDriverFolder;
        setup.driverFile = u"TZ16E100.DLL";
        setup.configFile = u"TZ16E130.DLL";
        setup.dataFile = u"TZ16E1MD.VXD";
        setup.helpFile = c.helpFile;
        machine::AddPrinter(setup);
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(setup.name.data(), &printer, nullptr));
        DriverContext context{};
        context.printer = printer;
        EXPECT_EQ(GetHelpLanguageIndex(&context), c.index);
        EXPECT_EQ(std::u16string(GetHelpLanguageCode(&context)), c.code);
        ClosePrinter(printer);
    }
}

TEST(UserLanguage, ARowWithoutSublanguageStandsForAllOfItsSublanguages)
{
    struct Case {
        LCID locale;
        std::uint16_t index;
    };
    const Case cases[] = {
        {0x0407, 4},       // German (Germany): the row gm has no sublanguage
        {0x0C07, 4},       // German (Austria)
        {0x0409, 1},       // English (United States)
        {0x0809, 1},       // English (United Kingdom)
        {0x0411, 0},       // Japanese
        {0x0419, 15},      // Russian
        {0x0804, 16},      // Chinese (PRC): cs
        {0x0404, 17},      // Chinese (Taiwan): ct
        {0x0004, 16},      // Chinese without a sublanguage: the first Chinese row
        {0x0C04, 0xFFFF},  // Chinese (Hong Kong): neither Chinese row
        {0x0436, 0xFFFF},  // Afrikaans: no row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(LanguageIndexFromLcid(c.locale), c.index);
    }
    EXPECT_EQ(FindLanguageIndex(0xFFFF, 0), kNoLanguageIndex);  // the end row answers nothing
    EXPECT_EQ(GetPrimaryLanguageOfIndex(4), 0x07);
    EXPECT_EQ(GetPrimaryLanguageOfIndex(17), 0x04);
    EXPECT_EQ(GetPrimaryLanguageOfIndex(99), 0);

    TestMachine machine([] {
        machine::Profile profile;
        profile.locale = 0x040C;
        return profile;
    }());
    EXPECT_EQ(GetUserLanguageIndex(), 6);  // fr
}

}  // namespace
}  // namespace vexl::test
