// The printer interface library put together: the one place that wires the
// common library's default services and the interface library's own forms.
#include "ui/library.h"

#include "common/core/devmode_services.h"
#include "common/storage/bidi_config.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/storage/settings_files.h"
#include "common/wiring.h"
#include "ui/base/job_strings.h"
#include "ui/base/job_ticket.h"
#include "ui/base/library_state.h"
#include "ui/base/ui_context.h"
#include "ui/install/settings_file_ui.h"
#include "ui/services/device_info.h"

namespace vexl::ui {

void UseInterfaceLibraryServices()
{
    DevmodeServices services = GetDefaultDevmodeServices();
    services.getInstalledLanguageId = GetHelpLanguageIndex;
    services.initPrivateRuntimeFlags = InitPrivateRuntimeFlagsUi;
    services.initPrivateHeader = InitPrivateHeader;
    SetDevmodeServices(services);
    SetJobTicketStep(ApplyJobTicketToCopy);
    SetSettingsFileChecks(GetInterfaceSettingsFileChecks());
    SetBidiQueryRunner(RunBidiQueryWithBusyWindow);
}

void UseCommonServices()
{
    SetDevmodeServices(GetDefaultDevmodeServices());
    SetJobTicketStep(nullptr);
    SetSettingsFileChecks(GetDefaultSettingsFileChecks());
    SetBidiQueryRunner(nullptr);
}

BOOL HandleDllNotification(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        KeepLibraryModule(module);
        RunProcessAttach();
        UseInterfaceLibraryServices();
    } else if (reason == DLL_PROCESS_DETACH) {
        // The compiled models first, then the parked contexts, then the
        // locks and the settings mutex.
        RunProcessDetach();
    }
    return TRUE;
}

}  // namespace vexl::ui
