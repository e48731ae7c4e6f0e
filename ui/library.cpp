// The printer interface library put together: the one place that wires the
// common library's default services and the interface library's own forms.
#include "ui/library.h"

#include "common/core/devmode_services.h"
#include "common/core/settings_modules.h"
#include "common/storage/module_chapters.h"
#include "common/storage/module_color_profiles.h"
#include "common/storage/module_custom_paper.h"
#include "common/storage/module_job_options.h"
#include "common/storage/module_locks.h"
#include "common/storage/module_small.h"
#include "common/storage/module_watermark.h"
#include "common/storage/bidi_answer.h"
#include "common/storage/bidi_config.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/storage/font_lists.h"
#include "common/storage/settings_files.h"
#include "common/wiring.h"
#include "ui/base/job_strings.h"
#include "ui/base/job_ticket.h"
#include "ui/base/library_state.h"
#include "ui/base/printer_values.h"
#include "ui/base/ui_context.h"
#include "ui/features/module_chapters.h"
#include "ui/features/module_color_profiles.h"
#include "ui/features/module_custom_paper.h"
#include "ui/features/module_font_subst.h"
#include "ui/features/module_job_options.h"
#include "ui/features/module_locks.h"
#include "ui/features/module_options.h"
#include "ui/features/module_presets.h"
#include "ui/features/module_summary.h"
#include "ui/features/module_watermark.h"
#include "ui/pages/file_dialogs.h"
#include "ui/pages/pictures.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/pages/value_change.h"
#include "ui/services/constraint_nodes.h"
#include "ui/install/scenario_package.h"
#include "ui/install/settings_package.h"
#include "ui/sheets/property_sheets.h"
#include "ui/sheets/sheet_apply.h"
#include "ui/install/settings_file_ui.h"
#include "ui/services/device_info.h"

namespace vexl::ui {

namespace {

// The interface library's own rows of the ten settings modules: the page
// hooks of the feature pages, and command and event hooks that extend the
// common library's. Every context of this library copies this table.
SettingsModule kInterfaceModuleRows[kSettingsModuleCount] = {
    /* presets           */ {0, nullptr, NullModuleCommand, PresetModulePageHook, PresetModuleEvent},
    /* watermark         */ {0, nullptr, WatermarkModuleCommand, WatermarkModulePageHook, WatermarkModuleEvent},
    /* colour profiles   */ {0, nullptr, ColorModuleCommandUi, ColorModulePageHook, ColorModuleEvent},
    /* custom paper      */ {0, nullptr, CustomPaperModuleCommandUi, CustomPaperModulePageHook, CustomPaperModuleEvent},
    /* chapters          */ {4, nullptr, ChapterModuleCommandUi, ChapterModulePageHook, ChapterModuleEventUi},
    /* options           */ {0, nullptr, NullModuleCommand, OptionsModulePageHook, StubModuleEvent},
    /* font substitution */ {0, nullptr, NullModuleCommand, FontSubstModulePageHook, FontSubstModuleEvent},
    /* summary           */ {0, nullptr, NullModuleCommand, SummaryModulePageHook, StubModuleEvent},
    /* settings lock     */ {0, nullptr, LockModuleCommandUi, LockModulePageHook, LockModuleEventUi},
    /* job options       */ {0, nullptr, JobOptionModuleCommandUi, JobOptionModulePageHook, JobOptionModuleEventUi},
};
const SettingsModuleTable kInterfaceModuleTable = {kSettingsModuleCount, kInterfaceModuleRows};

}  // namespace

const SettingsModuleTable& GetInterfaceModuleTable()
{
    return kInterfaceModuleTable;
}

void UseInterfaceLibraryServices()
{
    DevmodeServices services = GetDefaultDevmodeServices();
    services.getInstalledLanguageId = GetHelpLanguageIndex;
    services.initPrivateRuntimeFlags = InitPrivateRuntimeFlagsUi;
    services.initPrivateHeader = InitPrivateHeader;
    // Every transaction list runs with the page engine's built-in function action.
    services.runUiTransacts = RunUiTransactsUi;
    services.runKeyTransacts = RunKeyTransactsUi;
    SetDevmodeServices(services);
    SetBuiltInFunctionHandler(RefreshByMode);
    SetJobTicketStep(ApplyJobTicketToCopy);
    SetSettingsModuleTable(&kInterfaceModuleTable);
    SetSheetApplyStep(ApplyDeviceSettings);
    SetPresetLookups({FindPresetByName, FindDuplicatePresetName, ReadPresetRowString});
    SetRequiredOptionsRunner(RunRequiredOptionsPage);
    SetSettingsFileChecks(GetInterfaceSettingsFileChecks());
    SetBidiQueryRunner(RunBidiQueryWithBusyWindow);
    SetFontTableWriter(WriteFontTables);
    SetBidiChannelReaders({QueryMemoryType, QueryEmulationVersion});
    SetProfileFileDialogHook(ProfileFileDialogProc);
    SetSettingsFilePackageSteps({MakeScenarioPath, ExportInstallScenario, DeleteScenarioFolder, DeleteScenarioPackage,
                                 ExportSettingsText});
}

void UseCommonServices()
{
    SetDevmodeServices(GetDefaultDevmodeServices());
    SetBuiltInFunctionHandler(nullptr);
    SetJobTicketStep(nullptr);
    SetSettingsModuleTable(nullptr);
    SetSheetApplyStep(nullptr);
    SetPresetLookups({});
    SetRequiredOptionsRunner(nullptr);
    SetSettingsFileChecks(GetDefaultSettingsFileChecks());
    SetBidiQueryRunner(nullptr);
    SetFontTableWriter(nullptr);
    SetBidiChannelReaders({});
    SetProfileFileDialogHook(nullptr);
    SetSettingsFilePackageSteps({});
}

BOOL HandleDllNotification(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        KeepLibraryModule(module);
        RunProcessAttach();
        UseInterfaceLibraryServices();
    } else if (reason == DLL_PROCESS_DETACH) {
        // The compiled models first, then the parked contexts, then the
        // locks and the settings mutex; the process palette goes with them.
        RunProcessDetach();
        ForgetProcessPalette();
    }
    return TRUE;
}

}  // namespace vexl::ui
