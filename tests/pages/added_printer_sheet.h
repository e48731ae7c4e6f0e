// The document sheet of a printer added through the spooler, with the
// driver package (its default presets included) installed as its setup
// leaves a machine: what an application and a person meet.
#pragma once

#include "support/page_fixture.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexl::test {

inline constexpr const WCHAR* kAnswerFile = u"C:\\WINDOWS\\system32\\VEXL.ini";

class AddedPrinterSheet : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        const std::u16string folder = std::u16string(kDriverFolder) + u"\\";
        machine::InstallFile(VEXL_TZ16C123_FILE, folder + u"TZ16C123.DLL");
        for (const char16_t* name :
             {u"TZ16E172.ini", u"TZINST.INI", u"VXDEF.rsb", u"VXDRAFT.rsd", u"VXDUPLEX.rsd", u"VXFINE.rsq"}) {
            const std::u16string file = name;
            machine::InstallFile(kPackageFolder / std::string(file.begin(), file.end()), folder + file);
        }
        machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\nFolder=C:\\standin\\spool\r\n");
        std::u16string name = kDriverName, driver = u"TZ16E100.DLL", data = u"TZ16E1MD.VXD",
                       config = u"TZ16E130.DLL", help = u"TZ16E1US.HLP";
        DRIVER_INFO_3W info{};
        info.cVersion = 3;
        info.pName = name.data();
        info.pDriverPath = driver.data();
        info.pDataFile = data.data();
        info.pConfigFile = config.data();
        info.pHelpFile = help.data();
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
    }
    void TearDown() override
    {
        if (added_ != nullptr) ClosePrinter(added_);
        SheetTest::TearDown();
    }

    // Adds a printer of the driver through the spooler.
    HANDLE AddSpoolerPrinter(const std::u16string& name)
    {
        std::u16string printerName = name, driver = kDriverName, port = u"LPT1:";
        PRINTER_INFO_2W info{};
        info.pPrinterName = printerName.data();
        info.pDriverName = driver.data();
        info.pPortName = port.data();
        added_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        addedName_ = name;
        return added_;
    }

    // What the printer's document properties hand an application without a sheet.
    std::vector<std::uint8_t> PrinterDevmode(const DEVMODEW* in = nullptr, DWORD mode = DM_OUT_BUFFER)
    {
        std::vector<std::uint8_t> out(1236, 0);
        EXPECT_EQ(DocumentPropertiesW(nullptr, added_, addedName_.data(), AsDevmode(out), const_cast<DEVMODEW*>(in),
                                      mode),
                  IDOK);
        return out;
    }

    // The document sheet of the added printer on the DEVMODE in; what
    // DocumentPropertiesW answers.
    LONG RunAddedSheet(std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& in,
                       std::function<void(HWND frame)> script)
    {
        ui_.onDialogCaption(addedName_ + u" Properties", [this, script](HWND frame) {
            sheetOpened_ = true;
            script(frame);
        });
        return DocumentPropertiesW(nullptr, added_, addedName_.data(), AsDevmode(out), AsDevmode(in),
                                   DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    }

    HANDLE added_ = nullptr;
    std::u16string addedName_;
};

}  // namespace vexl::test
