// Settings files loaded where a person is present: the bytes of the file
// through the interface library's item pass, with its header check and the
// administrator-lock check that tell the user why a file is refused. The
// first byte chooses the group, the second the locks that are set.
#include "fuzz_support.h"

#include "common/core/items.h"
#include "common/core/store.h"
#include "common/storage/font_lists.h"
#include "common/storage/persistence.h"
#include "common/storage/resources.h"
#include "common/storage/settings_files.h"
#include "platform/ui_driver.h"
#include "storage/storage_fixture.h"
#include "ui/install/settings_file_ui.h"

#include <vector>

using namespace vexl;

namespace {

constexpr const WCHAR* kFile = u"C:\\_vexl\\Fuzz.rst";

constexpr std::uint32_t kGroups[] = {
    kSettingsLoad,
    kSettingsLoad | kSettingsPresetCarrier,
    kSettingsPresetCarrier | kSettingsPreset,
    kSettingsQualityList,
    kSettingsStamp,
    kSettingsFreeSize,
};

constexpr std::uint16_t kLocks[] = {rdmLock000InfoBitTray, rdmLock000InfoBitMedia, rdmLock000InfoBitDefault};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::UseFuzzMachine();
    fuzz::InputReader input(data, size);
    const std::uint32_t flags = kGroups[input.Byte() % std::size(kGroups)];
    const std::uint8_t locks = input.Byte();
    machine::AddPrinter(test::DriverPrinter());
    machine::WriteFile(kFile, input.Rest());
    HANDLE printer = test::OpenNamedPrinter(test::kPrinterName);
    if (!printer) return 0;
    windows::UiDriver driver;
    driver.answerMessageBoxesByDefault(true);

    test::ModelContext context;
    DriverContext* ctx = context.get();
    ctx->uiResourceLibrary = fuzz::LoadPackageResources();
    ctx->printer = printer;
    std::vector<std::uint8_t> snapshots[kStoreSnapshotLevels];
    for (int level = 0; level < kStoreSnapshotLevels; ++level) {
        snapshots[level].assign(kSettingsStoreSize, 0);
        context.work()->storeSnapshots[level] = snapshots[level].data();
    }
    SetItemValue(ctx, rdmLanguageID, 1);
    for (std::size_t i = 0; i < std::size(kLocks); ++i) SetItemValue(ctx, kLocks[i], (locks >> i) & 1);
    ui::TransferSettingsItemsUi(printer, kFile, flags, ctx);
    FreeFontListItems(ctx);
    FreeUiResourceLibraries(ctx);
    ClosePrinter(printer);
    return 0;
}
