// The document sheet of a printer added through the spooler, with the
// driver package (its default presets included) installed as its setup
// leaves a machine: what an application and a person meet.
#pragma once

#include "support/page_fixture.h"
#include "support/package_printer.h"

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
        InstallPackageFiles();
        ASSERT_TRUE(AddPackageDriver());
    }
    void TearDown() override
    {
        if (added_ != nullptr) ClosePrinter(added_);
        SheetTest::TearDown();
    }

    // Adds a printer of the driver through the spooler.
    HANDLE AddSpoolerPrinter(const std::u16string& name)
    {
        added_ = AddPackagePrinter(name);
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
