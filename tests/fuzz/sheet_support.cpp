/*
 * Installs the package printer, the TZ16E100 library and the common property sheet library once
 * per process, then runs DocumentPropertiesW with a prompt whose person is a script. The dialog
 * hook hands the sheet's frame to the script and then presses Cancel, so each run ends after its
 * script. SheetPages makes each page by selecting it in turn.
 */
#include "sheet_support.h"

#include "fuzz_support.h"
#include "platform/machine.h"
#include "platform/property_sheets.h"
#include "platform/ui_driver.h"
#include "support/integration_fixture.h"

#include <string>

namespace vexl::fuzz {

namespace {

// Upper bound on the pages SheetPages selects, so a sheet that keeps accepting indexes still ends
// the walk.
constexpr int kMostPages = 32;

}  // namespace

void InstallSheetLibraries()
{
    // The static lambda runs only on the first call, so repeated fuzz runs install nothing again.
    static const bool installed = [] {
        InstallPackagePrinter();
        KeepDriverLibrary(u"TZ16E100.DLL", VEXL_TZ16E100_FILE);
        machine::InstallFile(VEXL_COMPSTUI_FILE, u"C:\\WINDOWS\\system32\\compstui.dll");
        // Kept for the process: the fuzzer keeps the coverage counters of
        // every library it has seen.
        LoadLibraryW(u"C:\\WINDOWS\\system32\\compstui.dll");
        return true;
    }();
    (void)installed;
}

LONG RunDocumentProperties(HANDLE printer, DEVMODEW* out, const DEVMODEW* in, std::function<void(HWND frame)> script)
{
    windows::UiDriver person;
    person.answerMessageBoxesByDefault(true);
    person.setAutoAdvance(true);
    person.setFailureHandler([](const std::string&) {});
    std::u16string name = test::kPrinterName;
    person.onDialogCaption(test::SheetCaption(name), [&](HWND frame) {
        // Cancel comes after the script so the sheet closes and DocumentPropertiesW returns.
        script(frame);
        PressSheetButton(frame, PSBTN_CANCEL);
    });
    return DocumentPropertiesW(nullptr, printer, name.data(), out, const_cast<DEVMODEW*>(in),
                               DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
}

std::vector<HWND> SheetPages(HWND frame)
{
    std::vector<HWND> pages;
    for (int index = 0; index < kMostPages; ++index) {
        // PSM_SETCURSEL answers zero for an index past the last page, which ends the walk.
        if (!IsWindow(frame) || !SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(index), 0)) break;
        HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
        if (page != nullptr) pages.push_back(page);
    }
    return pages;
}

void PressSheetButton(HWND frame, int button)
{
    if (IsWindow(frame)) SendMessageW(frame, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

}  // namespace vexl::fuzz
