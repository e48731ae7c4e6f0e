// A printer added with AddPrinterW keeps the attributes it was added with
// while the driver hands the spooler its default settings, and a printer
// added as bidirectional is asked for its device information when its
// document sheet first opens. What else a caller adds a printer with (its
// priorities, times and settings) is what GetPrinterW reads back; a text
// the printer cannot keep as given is refused.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

// Adds, on top of the sheet fixture, the bidirectional status library, its ini, a model entry for
// the driver and an empty log. This lets a test see from the log whether the library was opened.
class AddedPrinterAttributesRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        // The base setup runs first, so kDriverFolder and the machine already exist when the extra
        // files are written into them.
        AddedPrinterSheet::SetUp();
        // The bidirectional status library, answering for the printer.
        machine::InstallFile(VEXL_TZ4MANNT_FILE, u"C:\\WINDOWS\\system32\\tz4manNT.dll");
        machine::WriteFile(u"C:\\standin\\tz4manNT.ini", "[Office]\nModel=VXM4540\nText8=V2\n");
        const std::u16string modelIni = std::u16string(kDriverFolder) + u"\\TZ16E172.ini";
        // Registers the model under the driver's name in the driver's TZ16E172.ini, next to the
        // model given in the library's own ini.
        WritePrivateProfileStringW(u"Models", kDriverName, u"VXM4540", modelIni.c_str());
        machine::WriteFile(u"C:\\standin\\tz4manNT.log", "");
    }

    // Uses the usual two-call GetPrinterW pattern: first asks for the size, then fills a buffer of
    // that size. The buffer is at least one byte, so data() is never null, and the function
    // returns 0 when the second call fails.
    DWORD StoredAttributes() const
    {
        DWORD needed = 0;
        GetPrinterW(added_, 2, nullptr, 0, &needed);
        std::vector<BYTE> block(needed ? needed : 1);
        if (!GetPrinterW(added_, 2, block.data(), needed, &needed)) return 0;
        return reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->Attributes;
    }

    static std::string StatusLog() { return HostText(u"C:\\standin\\tz4manNT.log"); }
};

TEST_F(AddedPrinterAttributesRoad, ABidirectionalPrinterKeepsItsAttributesAndIsAskedForItsDeviceInformation)
{
    ASSERT_NE(AddSpoolerPrinter(u"Office", PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_SHARED), nullptr);
    // The spooler adds PRINTER_ATTRIBUTE_LOCAL to the attributes the printer was added with and
    // keeps the others.
    EXPECT_EQ(StoredAttributes(), PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_SHARED);
    EXPECT_FALSE(StoredPrinterDevmode(added_).empty());  // the driver's default settings were taken

    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    // Clears the log again, because adding the printer may already have written to it, so only the
    // sheet's opening can put "open " there.
    machine::WriteFile(u"C:\\standin\\tz4manNT.log", "");
    RunAddedSheet(out, in, [&](HWND frame) { PressSheetButton(frame, PSBTN_CANCEL); });
    EXPECT_TRUE(sheetOpened_);
    EXPECT_NE(StatusLog().find("open "), std::string::npos) << StatusLog();
}

TEST_F(AddedPrinterAttributesRoad, APrinterKeepsThePrioritiesTimesAndSettingsItWasAddedWith)
{
    // A DEVMODE of the driver, with A5 and three copies.
    ASSERT_NE(AddSpoolerPrinter(u"Template"), nullptr);
    // Starts from the driver's own DEVMODE so that its size and driver-private part are valid, and
    // only changes the paper and copies. The dmFields bits mark those two fields as set.
    std::vector<std::uint8_t> settings = PrinterDevmode();
    auto* devmode = reinterpret_cast<DEVMODEW*>(settings.data());
    devmode->dmPaperSize = DMPAPER_A5;
    devmode->dmCopies = 3;
    devmode->dmFields |= DM_PAPERSIZE | DM_COPIES;

    std::u16string name = u"Front desk", driver = kDriverName, port = u"LPT1:", comment = u"By the door";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    info.pComment = comment.data();
    info.Priority = 7;
    info.DefaultPriority = 3;
    info.StartTime = 60;
    info.UntilTime = 1020;
    info.pDevMode = devmode;
    // At level 2, AddPrinterW takes every field of the structure, so the priorities, times,
    // comment and DEVMODE are all expected back as given.
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(added, nullptr) << GetLastError();
    DWORD needed = 0;
    GetPrinterW(added, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    ASSERT_TRUE(GetPrinterW(added, 2, block.data(), needed, &needed));
    const auto* stored = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    EXPECT_EQ(stored->Priority, 7u);
    EXPECT_EQ(stored->DefaultPriority, 3u);
    EXPECT_EQ(stored->StartTime, 60u);
    EXPECT_EQ(stored->UntilTime, 1020u);
    EXPECT_EQ(std::u16string(stored->pComment), comment);
    ASSERT_NE(stored->pDevMode, nullptr);
    EXPECT_EQ(stored->pDevMode->dmPaperSize, DMPAPER_A5);
    EXPECT_EQ(stored->pDevMode->dmCopies, 3);
    ClosePrinter(added);
}

TEST_F(AddedPrinterAttributesRoad, ATextThePrinterCannotKeepAsGivenIsRefused)
{
    ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    struct Case {
        const char* what;
        std::u16string text;
    };
    // Each case holds a UTF-16 text with a surrogate that has no partner or is out of order.
    const Case cases[] = {
        {"a high surrogate alone", std::u16string(u"Room ") + char16_t(0xD83D)},
        {"a low surrogate alone", std::u16string(1, char16_t(0xDE00)) + u" 4"},
        {"a pair reversed", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}},
    };
    std::u16string driver = kDriverName, port = u"LPT1:";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string name = u"Lobby", comment = c.text;
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pDriverName = driver.data();
        info.pPortName = port.data();
        info.pComment = comment.data();
        // Clears the error first, so the ERROR_INVALID_PARAMETER checked below can only come from
        // AddPrinterW.
        SetLastError(0);
        EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        HANDLE none = nullptr;
        // The refused printer must not exist afterwards, so opening it by name fails.
        EXPECT_FALSE(OpenPrinterW(name.data(), &none, nullptr));

        // Nor does SetPrinterW store it on a printer there is.
        DWORD needed = 0;
        GetPrinterW(added_, 2, nullptr, 0, &needed);
        std::vector<BYTE> block(needed ? needed : 1);
        ASSERT_TRUE(GetPrinterW(added_, 2, block.data(), needed, &needed));
        PRINTER_INFO_2W record{};
        // Copies only the fixed part of the record; its string pointers still point into block,
        // which stays alive until SetPrinterW returns.
        std::memcpy(&record, block.data(), sizeof record);
        record.pComment = comment.data();
        EXPECT_FALSE(SetPrinterW(added_, 2, reinterpret_cast<LPBYTE>(&record), 0));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    // A whole pair is kept as it is.
    std::u16string name = u"Lobby", comment = u"Room \U0001F600";
    // A surrogate pair in the right order is a valid character, so the comment is stored and read
    // back unchanged.
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    info.pComment = comment.data();
    HANDLE lobby = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(lobby, nullptr);
    DWORD needed = 0;
    GetPrinterW(lobby, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    ASSERT_TRUE(GetPrinterW(lobby, 2, block.data(), needed, &needed));
    EXPECT_EQ(std::u16string(reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pComment), comment);
    ClosePrinter(lobby);
}

}  // namespace
}  // namespace vexl::test
