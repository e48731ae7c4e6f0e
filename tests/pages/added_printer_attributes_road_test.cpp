// A printer added with AddPrinterW keeps the attributes it was added with
// while the driver hands the spooler its default settings, and a printer
// added as bidirectional is asked for its device information when its
// document sheet first opens.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

class AddedPrinterAttributesRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        // The bidirectional status library, answering for the printer.
        machine::InstallFile(VEXL_TZ4MANNT_FILE, u"C:\\WINDOWS\\system32\\tz4manNT.dll");
        machine::WriteFile(u"C:\\standin\\tz4manNT.ini", "[Office]\nModel=VXM4540\nText8=V2\n");
        const std::u16string modelIni = std::u16string(kDriverFolder) + u"\\TZ16E172.ini";
        WritePrivateProfileStringW(u"Models", kDriverName, u"VXM4540", modelIni.c_str());
        machine::WriteFile(u"C:\\standin\\tz4manNT.log", "");
    }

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
    EXPECT_EQ(StoredAttributes(), PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_SHARED);
    EXPECT_FALSE(StoredPrinterDevmode(added_).empty());  // the driver's default settings were taken

    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    machine::WriteFile(u"C:\\standin\\tz4manNT.log", "");
    RunAddedSheet(out, in, [&](HWND frame) { PressSheetButton(frame, PSBTN_CANCEL); });
    EXPECT_TRUE(sheetOpened_);
    EXPECT_NE(StatusLog().find("open "), std::string::npos) << StatusLog();
}

}  // namespace
}  // namespace vexl::test
