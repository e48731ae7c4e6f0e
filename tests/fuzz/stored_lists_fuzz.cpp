// The lists a printer keeps in its settings INI and the preset file they
// name: presets, quality lists, stamps and custom sizes read back slot by
// slot, then all of it written out as settings text. The input is the
// settings INI up to its first NUL, then the bytes of C:\_vexl\stored.rst;
// counts, names and values are read only as far as they reach.
#include "fuzz_support.h"

#include "common/storage/directories.h"
#include "common/storage/ini_lists.h"
#include "platform/machine.h"
#include "platform/ui_driver.h"
#include "support/integration_fixture.h"
#include "ui/base/ui_context.h"
#include "ui/install/settings_file_ui.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <string>

using namespace vexl;

namespace {

// Slots tried beyond what the INI's counts claim, so a count that disagrees
// with its sections is met from both sides.
constexpr int kSlotsTried = 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InstallPackagePrinter();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    HANDLE printer = test::OpenDriverPrinter();
    if (printer == nullptr) return 0;
    windows::UiDriver driver;
    driver.answerMessageBoxesByDefault(true);
    driver.setFailureHandler([](const std::string&) {});
    DriverContext* context = ui::CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet);
    if (context != nullptr) {
        machine::WriteFile(GetSettingsIniPath(context), bytes.substr(0, end));
        machine::WriteFile(u"C:\\_vexl\\stored.rst", end < bytes.size() ? bytes.substr(end + 1) : std::string_view());
        const int presets = std::min(GetPresetCount(context), kSlotsTried);
        for (int slot = 0; slot <= presets; ++slot) ui::SelectPreset(context, slot);
        const int qualities = std::min(GetQualityListCount(context), kSlotsTried);
        for (int slot = 0; slot <= qualities; ++slot) {
            LoadQualityListSlot(context, slot);
            LoadQualityFileSlot(context, slot);
        }
        const int stamps = std::min(GetStampCount(context), kSlotsTried);
        for (int slot = 0; slot <= stamps; ++slot) LoadStampSlot(context, slot);
        ReloadSelectedStamp(context);
        ui::LoadDefaultFreeSizes(context);
        const int sizes = std::min(ui::GetModelFreeSizeCount(context), kSlotsTried);
        for (int slot = 0; slot <= sizes; ++slot) ui::LoadModelFreeSize(context, slot);
        ui::ExportSettingsText(printer, u"C:\\_vexl\\exported.txt", 0, context);
        ReleaseDriverContext(context, kReleaseDestroy);
    }
    ClosePrinter(printer);
    return 0;
}
