// The driver package installed as its setup leaves a machine (the libraries,
// the model INI, the install INI and the default settings packages in the
// driver folder, the driver added to the spooler), and printers added to it
// through the spooler as an administrator adds them.
#pragma once

#include "support/integration_fixture.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexl::test {

// A language the package offers as its setup installs it: the machine of
// that language (its locale, country and ANSI code page) and the help file
// the driver is added with, whose two letters before the extension name the
// printer's language to the driver.
struct PackageLanguage {
    UiLanguage ui;
    LCID locale;
    int country;
    UINT ansiCodePage;
    const char16_t* helpFile;
};

inline const PackageLanguage& PackageLanguageOf(UiLanguage language)
{
    static constexpr PackageLanguage kLanguages[] = {
        {UiLanguage::US, 0x0409, 1, 1252, u"TZ16E1US.HLP"},
        {UiLanguage::GM, 0x0407, 49, 1252, u"TZ16E1GM.HLP"},
    };
    return kLanguages[language == UiLanguage::GM ? 1 : 0];
}

// Makes the test's machine one of that language: its profile's locale,
// country and code page.
inline void UseMachineOfLanguage(UiLanguage language)
{
    const PackageLanguage& row = PackageLanguageOf(language);
    machine::Profile profile = machine::LoadProfile();
    profile.locale = row.locale;
    profile.country = row.country;
    profile.ansiCodePage = row.ansiCodePage;
    machine::SaveProfile(profile);
}

// The package's files in the driver folder, and the spool library's folder;
// beside the US resource library (which the printer of the test machine
// installed) the one of the language given.
inline void InstallPackageFiles(UiLanguage language = UiLanguage::US)
{
    const std::u16string folder = std::u16string(kDriverFolder) + u"\\";
    if (language != UiLanguage::US) InstallUiResourceLibrary(language);
    machine::InstallFile(VEXL_TZ16E130_FILE, folder + u"TZ16E130.DLL");
    machine::InstallFile(VEXL_TZ16E100_FILE, folder + u"TZ16E100.DLL");
    machine::InstallFile(VEXL_TZ16C123_FILE, folder + u"TZ16C123.DLL");
    for (const char16_t* name :
         {u"TZ16E172.ini", u"TZINST.INI", u"VXDEF.rsb", u"VXDRAFT.rsd", u"VXDUPLEX.rsd", u"VXFINE.rsq"}) {
        const std::u16string file = name;
        machine::InstallFile(kPackageFolder / std::string(file.begin(), file.end()), folder + file);
    }
    machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\nFolder=C:\\standin\\spool\r\n");
}

// The package's driver added to the spooler, its dependent files named, with
// the help file of the language given: a printer added then initialises as
// an install of that language.
inline bool AddPackageDriver(UiLanguage language = UiLanguage::US)
{
    std::u16string name = kDriverName, driver = u"TZ16E100.DLL", data = u"TZ16E1MD.VXD", config = u"TZ16E130.DLL",
                   help = PackageLanguageOf(language).helpFile;
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = name.data();
    info.pDriverPath = driver.data();
    info.pDataFile = data.data();
    info.pConfigFile = config.data();
    info.pHelpFile = help.data();
    std::u16string dependent;
    if (language == UiLanguage::GM) dependent += std::u16string(u"TZ16E1GM.DLL") + u'\0';
    for (const char16_t* file : {u"TZ16E1US.DLL", u"TZ16C123.DLL", u"TZ16E172.ini", u"TZINST.INI", u"VXDEF.rsb",
                                 u"VXDRAFT.rsd", u"VXDUPLEX.rsd", u"VXFINE.rsq"})
        dependent += std::u16string(file) + u'\0';
    info.pDependentFiles = dependent.data();
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)) != FALSE;
}

// A printer of the package's driver added through the spooler on LPT1:,
// with the attributes given.
inline HANDLE AddPackagePrinter(std::u16string name, DWORD attributes = 0)
{
    std::u16string driver = kDriverName, port = u"LPT1:";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    info.Attributes = attributes;
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
}

// The printer's stored default DEVMODE (GetPrinterW level 2) as bytes, empty
// for none.
inline std::vector<std::uint8_t> StoredPrinterDevmode(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    if (!GetPrinterW(printer, 2, block.data(), needed, &needed)) return {};
    const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pDevMode;
    if (devmode == nullptr) return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
    return std::vector<std::uint8_t>(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
}

}  // namespace vexl::test
