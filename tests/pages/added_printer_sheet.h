// The document sheet of a printer added through the spooler, with the
// driver package (its default presets included) installed as its setup
// leaves a machine: what an application and a person meet.
#pragma once

#include "host/engine/print_job.h"
#include "support/page_fixture.h"
#include "support/package_printer.h"
#include "vexl_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vexl::test {

inline constexpr const WCHAR* kAnswerFile = u"C:\\WINDOWS\\system32\\VEXL.ini";

// The demonstration document printed on the printer with the DEVMODE, as
// the spooler prints it; the job the spool library wrote to `job`, decoded
// by vexl-dump's decoder: its listing.
inline std::string PrintDemoListing(const std::u16string& printer, const std::vector<std::uint8_t>& devmode,
                                    const std::filesystem::path& job)
{
    host::JobOptions options;
    options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
    options.interfacePath = std::u16string(kDriverFolder) + u"\\TZ16E130.DLL";
    options.printerName = printer;
    options.devmode = devmode;
    const host::JobReport report = host::PrintJob(options, host::DemoDocument());
    EXPECT_TRUE(report.completed) << report.failure;
    std::ifstream file(job, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const dump::DecodeResult decoded = dump::DecodeJobStream(bytes);
    EXPECT_TRUE(decoded.ok()) << (decoded.violation ? decoded.violation->detail : std::string());
    return decoded.listing;
}

// The details a print type asks for in its dialog (1019), given as a
// person gives them: a user ID and the locked job's password, typed again
// when the dialog asks to confirm it; then OK.
inline void GivePrintTypeDetailsAndOk(windows::UiDriver& ui, HWND dialog)
{
    const auto type = [&ui](HWND window, WORD id, std::u16string_view text) {
        HWND edit = GetDlgItem(window, id);
        ui.setFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        ui.type(edit, text);
    };
    type(dialog, 2241, u"ann77");
    type(dialog, 2245, u"4711");
    ui.onDialog(4005, [&ui, type](HWND retype) {
        type(retype, 2527, u"4711");
        ui.pressButton(retype, IDOK);
    });
    ui.pressButton(dialog, IDOK);
}

// The driver is installed as on a machine of the language `language_` (US
// unless a test sets it before SetUp): a German machine has the German
// locale, and the driver is added with the German help file beside both
// resource libraries, so that a printer added then is a German install.
class AddedPrinterSheet : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        if (language_ != UiLanguage::US) UseMachineOfLanguage(language_);
        InstallPackageFiles(language_);
        ASSERT_TRUE(AddPackageDriver(language_));
    }
    void TearDown() override
    {
        if (added_ != nullptr) ClosePrinter(added_);
        SheetTest::TearDown();
    }

    // The package's description as a model whose one finishing is folding
    // would read: folding is the finishing that small paper cannot take, so
    // choosing small paper with folding on asks "Use A4 instead?" (the
    // package's own model staples and punches in no way, so nothing reaches
    // that alert there), with a folding unit built in. Call it before the
    // printer is added.
    void UseFoldingAsTheFinishing()
    {
        std::ifstream in(kPackageFolder / "TZ16E1MD.VXD", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto replace = [&](std::string_view from, std::string_view to) {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        replace("*Judge 6=Finishing: StapleOn || PunchOn", "*Judge 6=Finishing: KSD_rdmFuncSelectFold == 1");
        replace("*Action 2=FinishingOff: { {KSD_rdmFuncSelectStaple 0} {KSD_rdmFuncSelectPunch 0} }",
                "*Action 2=FinishingOff: { {KSD_rdmFuncSelectFold 0} }");
        // Its folding unit is built in: fold and its types are offered.
        replace("{KSD_rdmFuncSelectFold NoFoldingUnit NoFoldingUnit ", "{KSD_rdmFuncSelectFold NULL NULL ");
        replace("{KSD_rdmFoldType FoldOff NoFoldingUnit ", "{KSD_rdmFoldType FoldOff NULL ");
        machine::WriteFile(kDescriptionFile, text);
    }

    // Adds a printer of the driver through the spooler.
    HANDLE AddSpoolerPrinter(const std::u16string& name, DWORD attributes = 0)
    {
        added_ = AddPackagePrinter(name, attributes);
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
        ui_.onDialogCaption(SheetCaption(addedName_), [this, script](HWND frame) {
            sheetOpened_ = true;
            script(frame);
        });
        return DocumentPropertiesW(nullptr, added_, addedName_.data(), AsDevmode(out), AsDevmode(in),
                                   DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    }

    // The document sheet on the printer's own DEVMODE: the person's script, then Cancel.
    void OnDocumentSheet(std::function<void(HWND frame)> script)
    {
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        sheetOpened_ = false;
        RunAddedSheet(out, in, [&](HWND frame) {
            script(frame);
            if (IsWindow(frame)) PressSheetButton(frame, PSBTN_CANCEL);
        });
        EXPECT_TRUE(sheetOpened_);
    }

    // The device sheet: the person's script, then OK or Cancel.
    void OnDeviceSheet(std::function<void(HWND frame)> script, bool ok = false)
    {
        bool opened = false;
        ui_.onDialogCaption(SheetCaption(addedName_), [&](HWND frame) {
            opened = true;
            script(frame);
            if (IsWindow(frame)) PressSheetButton(frame, ok ? PSBTN_OK : PSBTN_CANCEL);
        });
        PrinterPropertiesW(nullptr, added_);
        EXPECT_TRUE(opened);
    }

    // The dialog the page's button opens: the person's script, then Cancel
    // if the script left it open.
    void OnDialogOf(HWND page, WORD button, WORD dialogId, std::function<void(HWND dialog)> script)
    {
        bool opened = false;
        ui_.onDialog(dialogId, [&](HWND dialog) {
            opened = true;
            script(dialog);
            if (IsWindow(dialog)) ui_.pressButton(dialog, IDCANCEL);
        });
        Click(page, button);
        EXPECT_TRUE(opened) << "dialog " << dialogId;
    }

    // The sheet on `in`, the person's script, OK: the DEVMODE handed back. A
    // print type other than normal asks for its details; the person gives
    // them.
    std::vector<std::uint8_t> ChooseAndOkOn(std::vector<std::uint8_t> in, std::function<void(HWND frame)> script)
    {
        std::vector<std::uint8_t> out(in.size(), 0);
        sheetOpened_ = false;
        ui_.onDialog(1019, [&](HWND dialog) { GivePrintTypeDetailsAndOk(ui_, dialog); });
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            script(frame);
            if (IsWindow(frame)) PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_TRUE(sheetOpened_);
        EXPECT_EQ(answer, IDOK);
        return out;
    }

    UiLanguage language_ = UiLanguage::US;
    HANDLE added_ = nullptr;
    std::u16string addedName_;
};

}  // namespace vexl::test
