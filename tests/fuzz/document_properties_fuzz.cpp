// An application's DEVMODE handed to DocumentPropertiesW: any size, any
// version, any driver part. Without a prompt the settings are merged and
// handed back; with one the document sheet opens on them and a person
// presses OK or Cancel. A DEVMODE the driver handed back is its own: given
// back, its public fields come back unchanged (dmFields aside: the bits of
// fields whose values the first merge refused follow the printer's own
// DEVMODE on the second; and a custom size from dmPaperWidth and
// dmPaperLength may move by one unit of the driver's finer scale).
#include "fuzz_support.h"
#include "sheet_support.h"

#include "platform/property_sheets.h"
#include "platform/spooler_driver.h"
#include "support/integration_fixture.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vexl;

namespace {

std::vector<std::uint8_t> HandBack(HANDLE printer, const DEVMODEW* in, LONG size, DWORD mode, LONG* answer)
{
    std::u16string name = test::kPrinterName;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size), 0xCD);
    *answer = DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                  const_cast<DEVMODEW*>(in), mode);
    return out;
}

// Every byte of the public part but those of dmFields.
bool SameSettings(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    constexpr std::size_t kFields = offsetof(DEVMODEW, dmFields);
    if (a.size() != b.size() || a.size() < sizeof(DEVMODEW)) return false;
    for (std::size_t i = 0; i < sizeof(DEVMODEW); ++i) {
        if ((i < kFields || i >= kFields + sizeof(DWORD)) && a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InstallSheetLibraries();
    fuzz::InputReader input(data, size);
    const std::uint8_t road = input.Byte();
    fuzz::CallerBlock application = fuzz::DeclaredDevmode(input.Rest());
    HANDLE printer = test::OpenDriverPrinter();
    if (printer == nullptr) return 0;
    std::u16string name = test::kPrinterName;
    const LONG needed = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    if (needed > 0) {
        if (road % 3 == 0) {
            LONG answer = 0;
            const std::vector<std::uint8_t> merged =
                HandBack(printer, application.devmode(), needed, DM_IN_BUFFER | DM_OUT_BUFFER, &answer);
            if (answer == IDOK) {
                LONG again = 0;
                const std::vector<std::uint8_t> twice = HandBack(
                    printer, reinterpret_cast<const DEVMODEW*>(merged.data()), needed, DM_IN_BUFFER | DM_OUT_BUFFER, &again);
                if (again != IDOK || !SameSettings(merged, twice)) std::abort();
            }
        } else {
            std::vector<std::uint8_t> out(static_cast<std::size_t>(needed), 0xCD);
            const int button = road % 3 == 1 ? PSBTN_OK : PSBTN_CANCEL;
            fuzz::RunDocumentProperties(printer, reinterpret_cast<DEVMODEW*>(out.data()), application.devmode(),
                                        [&](HWND frame) { fuzz::PressSheetButton(frame, button); });
        }
    }
    ClosePrinter(printer);
    return 0;
}
