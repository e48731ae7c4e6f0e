// A machine with one printer of the driver installed from the package: the
// description TZ16E1MD.VXD and the UI resource library TZ16E1US.DLL in its
// driver directory, the shared settings directory, and the printer's help
// file naming the US language. Contexts are made by CreateDriverContext as
// the deliverables make them; parked contexts and compiled models go when
// the test ends.
#pragma once

#include "common/core/context.h"
#include "common/core/items.h"
#include "common/core/store.h"
#include "common/model/model_list.h"
#include "platform/machine.h"
#include "platform/printers.h"
#include "platform/win32.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vexl::test {

inline const std::filesystem::path kPackageFolder = std::filesystem::path(VEXL_SOURCE_DIR) / "package";
inline constexpr const WCHAR* kPrinterName = u"Office [2nd floor]";
inline constexpr const WCHAR* kDriverName = u"VEXL Color 4540";
inline constexpr const WCHAR* kDriverFolder = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";
inline constexpr const WCHAR* kDescriptionFile = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\TZ16E1MD.VXD";
inline constexpr const WCHAR* kCacheFile = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\TZ16E1MD.BCS";

inline machine::PrinterData WideTextData(std::u16string_view text)
{
    std::u16string terminated(text);
    terminated.push_back(0);
    return {REG_SZ, std::string(reinterpret_cast<const char*>(terminated.data()), terminated.size() * 2)};
}

// The package's UI resource library of a language, built from its resource
// script, installed in the driver directory under the name the printer's
// help file leads to (TZ16E1US.HLP to TZ16E1US.DLL).
enum class UiLanguage { US, GM };

// The language of the machine the package's printer is installed on next:
// the printer's help file names it, and its resource library lies in the
// driver directory beside the US one. A test sets it before its fixture
// installs the printer and puts it back after.
inline UiLanguage& MachineLanguage()
{
    static UiLanguage language = UiLanguage::US;
    return language;
}

// The caption of the printer's property sheet as the machine's language words
// it ("Office Properties", "Eigenschaften von Office").
inline std::u16string SheetCaption(const std::u16string& printer)
{
    const bool german = (machine::LoadProfile().locale & 0x3FF) == 0x07;
    return german ? u"Eigenschaften von " + printer : printer + u" Properties";
}

// The package's printer as the spooler keeps it, with the attributes given.
inline machine::PrinterSetup DriverPrinterSetup(DWORD attributes = PRINTER_ATTRIBUTE_LOCAL)
{
    machine::PrinterSetup setup;
    setup.name = kPrinterName;
    setup.driverName = kDriverName;
    setup.driverDirectory = kDriverFolder;
    setup.driverFile = u"TZ16E100.DLL";
    setup.configFile = u"TZ16E130.DLL";
    setup.dataFile = u"TZ16E1MD.VXD";
    setup.attributes = attributes;
    setup.printerData[u"HelpFileName"] =
        WideTextData(MachineLanguage() == UiLanguage::GM ? u"TZ16E1GM.HLP" : u"TZ16E1US.HLP");
    return setup;
}

inline void InstallUiResourceLibrary(UiLanguage language)
{
    const bool german = language == UiLanguage::GM;
    machine::InstallFile(german ? VEXL_UIRES_GM_FILE : VEXL_UIRES_US_FILE,
                         std::u16string(kDriverFolder) + (german ? u"\\TZ16E1GM.DLL" : u"\\TZ16E1US.DLL"));
}

// Installs the package's printer on the machine of the current process.
inline void InstallDriverPrinter()
{
    machine::InstallFile(kPackageFolder / "TZ16E1MD.VXD", kDescriptionFile);
    InstallUiResourceLibrary(UiLanguage::US);
    if (MachineLanguage() != UiLanguage::US) InstallUiResourceLibrary(MachineLanguage());
    machine::InstallFile(VEXL_PICTURES_FILE, std::u16string(kDriverFolder) + u"\\TZ16C1XX.DLL");
    machine::WriteFile(u"C:\\_vexl\\.keep", "");
    machine::AddPrinter(DriverPrinterSetup());
}

inline HANDLE OpenDriverPrinter()
{
    HANDLE printer = nullptr;
    std::u16string name = kPrinterName;
    OpenPrinterW(name.data(), &printer, nullptr);
    return printer;
}

// The context's DEVMODE as bytes.
inline std::vector<std::uint8_t> DevmodeBytes(DriverContext* context)
{
    const std::uint8_t* bytes = GetStoreBytes(context);
    return std::vector<std::uint8_t>(bytes, bytes + GetDevmodeSize());
}

class DriverPrinterTest : public MachineTest {
protected:
    void SetUp() override
    {
        InstallDriverPrinter();
        printer_ = OpenDriverPrinter();
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override
    {
        PurgeContextCache(TRUE);
        FreeCompiledModelList();
        ClosePrinter(printer_);
        machine::UseRealTickCount();
    }

    DriverContext* Create(std::uint32_t callerKind = kCallerPropertySheet)
    {
        return CreateDriverContext(printer_, printer_, nullptr, callerKind);
    }

    HANDLE printer_ = nullptr;
};

// The package's printer with both UI resource libraries of the package
// installed and open as data files: libraries_[0] US, libraries_[1] GM.
class BothLanguagesPrinterTest : public DriverPrinterTest {
protected:
    void SetUp() override
    {
        DriverPrinterTest::SetUp();
        InstallUiResourceLibrary(UiLanguage::GM);
        for (const char16_t* name : {u"\\TZ16E1US.DLL", u"\\TZ16E1GM.DLL"}) {
            HMODULE library =
                LoadLibraryExW((std::u16string(kDriverFolder) + name).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            ASSERT_NE(library, nullptr);
            libraries_.push_back(library);
        }
    }
    void TearDown() override
    {
        for (HMODULE library : libraries_) FreeLibrary(library);
        DriverPrinterTest::TearDown();
    }

    std::vector<HMODULE> libraries_;
};

}  // namespace vexl::test
