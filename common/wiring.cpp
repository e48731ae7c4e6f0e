// The wiring of the common library: the service tables of the settings core
// and the judge evaluator filled with their owners' functions, adapted where
// the asking code wants another shape, and the order of process attach and
// detach.
#include "common/wiring.h"

#include "common/core/context.h"
#include "common/core/devmode_merge.h"
#include "common/core/devmode_public.h"
#include "common/core/devmode_services.h"
#include "common/core/items.h"
#include "common/core/languages.h"
#include "common/core/modeldb.h"
#include "common/core/paper_values.h"
#include "common/core/process.h"
#include "common/core/settings_modules.h"
#include "common/model/capabilities.h"
#include "common/model/compiled_model.h"
#include "common/model/constraints.h"
#include "common/model/finishing_judges.h"
#include "common/model/finishing_primitives.h"
#include "common/model/judge_eval.h"
#include "common/model/model_list.h"
#include "common/model/paper_geometry.h"
#include "common/model/resolution.h"
#include "common/model/ui_lookup.h"
#include "common/storage/bidi_config.h"
#include "common/storage/directories.h"
#include "common/storage/font_lists.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_chapters.h"
#include "common/storage/module_color_profiles.h"
#include "common/storage/module_custom_paper.h"
#include "common/storage/module_job_options.h"
#include "common/storage/module_locks.h"
#include "common/storage/module_presets.h"
#include "common/storage/module_small.h"
#include "common/storage/module_watermark.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"
#include "common/storage/resources.h"

#include <type_traits>

namespace vexl {
namespace {

// ---- item access ----------------------------------------------------------------------

// A resource string completed with the current settings; its length.
int LoadCompletedUiString(DriverContext* context, std::uint32_t stringId, WCHAR* out, int outChars)
{
    // The length is counted from the text now in out, not taken from the load call, so the item
    // services get the character count of the completed string without its terminator.
    LoadUiString(context, stringId, out, outChars, TRUE);
    return lstrlenW(out);
}

// Converts the region's standard paper to std::uint32_t, the return type the item-service slot
// takes.
std::uint32_t GetRegionStandardPaperId(DriverContext* context)
{
    return GetRegionStandardPaper(context);
}

// Designated initializers must follow the field order of ItemServices; a slot left out here is
// value-initialized to a null pointer.
const ItemServices kDefaultItemServices = {
    .loadUiString = LoadCompletedUiString,
    .isFinishingLandscape = IsFinishingLandscape,
    .getRegionStandardPaper = GetRegionStandardPaperId,
    .getUiDefaultValue = GetUiDefaultValue,
};

// ---- UI entries as the DEVMODE code reads them -------------------------------------
//
// The one place where the DEVMODE code's questions about a UI entry meet the
// records of the compiled model.

model::UiEntryRecord ReadEntry(UiEntryRef entry, DriverContext* context)
{
    // Every question below reads the entry's record afresh through this call, with the arguments
    // in the order ReadContextUiEntry takes them.
    return ReadContextUiEntry(context, entry);
}

// For boolean, numeric and string kinds the options field does not count as an option list, so
// these kinds never report option records.
bool HasValueRecord(std::uint16_t type)
{
    const std::uint16_t kind = model::UiKind(type);
    return kind == model::kUiBoolean || kind == model::kUiNumeric || kind == model::kUiString;
}

std::uint16_t ReadUiRawType(UiEntryRef entry, DriverContext* context)
{
    return ReadEntry(entry, context).type;
}

// Returns TRUE only for a kind outside the three value kinds whose options field is non-zero;
// options 0 means the entry has no option records.
BOOL HasOptionRecords(UiEntryRef entry, DriverContext* context)
{
    const model::UiEntryRecord record = ReadEntry(entry, context);
    return !HasValueRecord(record.type) && record.options != 0;
}

BOOL HasOptionWithId(UiEntryRef entry, std::uint16_t option, DriverContext* context)
{
    // FindUiOption runs only when the entry has option records, and any non-zero result counts as
    // the option being present.
    return HasOptionRecords(entry, context) && FindUiOption(context, entry, option) != 0;
}

// Fills both bounds only when the entry is numeric and names a numeric record.
BOOL ReadNumericRange(UiEntryRef entry, DriverContext* context, std::int32_t* minimum, std::int32_t* maximum)
{
    const model::UiEntryRecord record = ReadEntry(entry, context);
    // On 0 the two outputs are left as they were, so a caller must not read them after a 0.
    if (model::UiKind(record.type) != model::kUiNumeric || record.options == 0) return 0;
    // For a numeric entry, options holds the position of its range record in the compiled model.
    const model::NumericRecord range = model::ReadNumericRecord(context->compiledModel, record.options);
    *minimum = range.minimum;
    *maximum = range.maximum;
    return 1;
}

// ---- stored settings of the context's printer ------------------------------------------

void ApplyPrinterLocks(DriverContext* context)
{
    // Binds the context's own printer handle, giving the one-argument shape the DEVMODE table
    // takes.
    ApplyLockedValues(context->printer, context);
}

void LoadPrinterItemsOfClass(DriverContext* context, std::int32_t itemClass, std::uint32_t mode)
{
    // Binds the context's printer as well, so the class and mode pass through unchanged.
    LoadItemsOfClass(context->printer, context, itemClass, mode);
}

// ---- rows of the paper table ------------------------------------------------------------

void CacheFixedFreeSizeRow(DriverContext* context, int row)
{
    // The row becomes a paper id through the context's slot table, and the free size is cached
    // under that paper and the same row.
    CachePrintFreeSize(context, GetPaperIdForSlot(row, GetPaperSlotTableSize(context), context), row);
}

// The common model-default pass leaves the items under an administrator lock.
void ApplyModelDefaultsKeepingLocks(DriverContext* context)
{
    SetItemDefaultsFromModel(context, TRUE);
}

// The DEVMODE table takes model functions that work on BlockOffset directly; if the two types ever
// differ, compilation stops here instead of passing offsets of the wrong type.
static_assert(std::is_same_v<UiEntryRef, model::BlockOffset>, "a UI entry reference is the model's block offset");

// Mixes the adapters above with owners' functions whose shape already fits.
const DevmodeServices kDefaultDevmodeServices = {
    .lookupUiEntry = LookupUiEntry,
    .getUiRawType = ReadUiRawType,
    .hasUiOptionList = HasOptionRecords,
    .hasUiOption = HasOptionWithId,
    .getUiNumericRange = ReadNumericRange,
    .isUiOptionUnavailable = IsUiOptionUnavailable,
    .isUiOptionRestricted = IsUiOptionRestricted,
    .getUiDefaultValue = GetUiDefaultValue,
    .runUiTransacts = RunUiTransacts,
    .runKeyTransacts = RunKeyTransacts,
    .getPageGeometry = GetPageGeometry,
    .getPaperSizeOfOption = GetPaperSizeOfOption,
    .getOutputPaperSize = GetOutputPaperSize,
    .findPaperBySize = FindPaperBySize,
    .getResolutionCapForSize = GetResolutionCapForSize,
    .findPaperByFormName = FindPaperByFormName,
    .getPaperFormName = GetPaperFormName,
    .getTrayPaperLimitsFor = GetTrayPaperLimitsFor,
    .notifySettingsModules = NotifySettingsModules,
    .getInstalledLanguageId = GetInstalledLanguageId,
    .loadAllFreeSizeSlotsOnce = LoadAllFreeSizeSlotsOnce,
    .cachePrintFreeSize = CacheFixedFreeSizeRow,
    .selectFreeSizeSlot = SelectFreeSizeSlot,
    .selectSrcFreeSizeSlot = SelectSrcFreeSizeSlot,
    .loadFreeSizeSlot = LoadFreeSizeSlot,
    .loadQualityListSlot = LoadQualityListSlot,
    .loadUserQualityMacro = LoadUserQualityMacro,
    .reloadSelectedStamp = ReloadSelectedStamp,
    .isCollateSelectable = IsCollateSelectable,
    .managePresetSnapshots = ManagePresetSnapshots,
    .getUiFontName = GetUiFontName,
    .usePrinterDefaultDevmode = UsePrinterDefaultDevmode,
    .applyLockedValues = ApplyPrinterLocks,
    .isCompanionFunctionInstalled = IsCompanionFunctionInstalled,
    .loadItemsOfClass = LoadPrinterItemsOfClass,
    .loadUserCodeIfProviderOn = LoadUserCodeIfProviderOn,
    .initPrivateRuntimeFlags = InitPrivateRuntimeFlags,
    .initPrivateHeader = InitPrivateHeaderTexts,
    .applyModelDefaults = ApplyModelDefaultsKeepingLocks,
    .resetChapterDefaultTrays = ResetChapterDefaultTrays,
};

// ---- building and destroying a context ----------------------------------------------------

const ContextBuildSteps kDefaultContextBuildSteps = {
    .acquireCompiledModel = AcquireCompiledModel,
    .allocJudgeStack = AllocJudgeStack,
    .freeJudgeStack = FreeJudgeStack,
    .createDefaultDevmode = CreateDefaultDevmode,
    .applyStoredBidiConfig = ApplyStoredBidiConfig,
    .freeFontListItems = FreeFontListItems,
    .freeUiResourceLibraries = FreeUiResourceLibraries,
    .attachPageTable = CopyPageTable,
    .detachPageTable = FreePageTable,
};

// ---- the judge evaluator: the finishing judges are computed, the module
// judges come from the settings modules ---------------------------------------------------------

const JudgeHooks kDefaultJudgeHooks = {
    .computeFinishingJudge = ComputeFinishingJudge,
    .evaluateModuleJudge = EvaluateModuleJudge,
};

// ---- what the chapter and job-option modules lend the list operations -------------------------

int MergeChapterPagesWithText(DriverContext* context, PageDesc* chapterPage, const std::int32_t* pages,
                              const WCHAR* texts)
{
    // The texts arrive as one flat wide-character buffer and are read as rows of
    // kChapterRangeChars characters; for example, the third text starts at texts + 2 *
    // kChapterRangeChars.
    return MergeChapterPages(context, chapterPage, pages, reinterpret_cast<const WCHAR(*)[kChapterRangeChars]>(texts));
}

int CompareChapterRecordLists(DriverContext* context, const void* first, const void* second)
{
    // The list operations pass untyped pointers; both must point at chapter record lists for this
    // cast to hold.
    return CompareChapterLists(context, static_cast<const ChapterRecord*>(first),
                               static_cast<const ChapterRecord*>(second));
}

std::uint32_t SeparationJudgeValue(DriverContext* context, std::uint16_t judgeItemId)
{
    // The boolean judge becomes 1 or 0, the numeric shape the module services take.
    return EvaluateSeparationJudge(context, judgeItemId) ? 1 : 0;
}

// The module services lend the list operations the chapter functions and the separation judge
// through the adapters above.
const ModuleServices kDefaultModuleServices = {
    .mergeChapterPages = MergeChapterPagesWithText,
    .deleteChapter = DeleteChapter,
    .clearChapters = ClearChapters,
    .compareChapterLists = CompareChapterRecordLists,
    .evaluateSeparationJudge = SeparationJudgeValue,
};

}  // namespace

// Each getter returns a reference to a table of this file, which lives until the process ends, so
// a test can put it back at any time.
const ItemServices& GetDefaultItemServices()
{
    return kDefaultItemServices;
}
const DevmodeServices& GetDefaultDevmodeServices()
{
    return kDefaultDevmodeServices;
}
const ContextBuildSteps& GetDefaultContextBuildSteps()
{
    return kDefaultContextBuildSteps;
}
const JudgeHooks& GetDefaultJudgeHooks()
{
    return kDefaultJudgeHooks;
}

// ---- the settings modules ------------------------------------------------------------

// Every page hook of the common library is the one that answers 0; the
// printer interface library carries its own table with real page hooks.
// The chapter module keeps a 4-byte private buffer.
SettingsModule kDefaultModuleRows[kSettingsModuleCount] = {
    /* presets           */ {0, nullptr, NullModuleCommand, NullModulePageHook, NullModuleEvent},
    /* watermark         */ {0, nullptr, WatermarkModuleCommand, NullModulePageHook, NullModuleEvent},
    /* colour profiles   */ {0, nullptr, ColorModuleCommand, NullModulePageHook, ColorModuleEvent},
    /* custom paper      */ {0, nullptr, CustomPaperModuleCommand, NullModulePageHook, CustomPaperModuleEvent},
    /* chapters          */ {4, nullptr, ChapterModuleCommand, NullModulePageHook, ChapterModuleEvent},
    /* options           */ {0, nullptr, NullModuleCommand, NullModulePageHook, StubModuleEvent},
    /* font substitution */ {0, nullptr, NullModuleCommand, NullModulePageHook, FontSubstModuleEvent},
    /* summary           */ {0, nullptr, NullModuleCommand, NullModulePageHook, StubModuleEvent},
    /* settings lock     */ {0, nullptr, LockModuleCommand, NullModulePageHook, LockModuleEvent},
    /* job options       */ {0, nullptr, JobOptionModuleCommand, NullModulePageHook, JobOptionModuleEvent},
};
// The row count comes from the same constant that sizes kDefaultModuleRows, so the table and its
// array agree.
const SettingsModuleTable kDefaultModuleTable = {kSettingsModuleCount, kDefaultModuleRows};

// Each table goes to its own setter; the module table is handed over by address, so the setter
// receives kDefaultModuleTable itself.
void InstallDefaultServices()
{
    SetItemServices(kDefaultItemServices);
    SetDevmodeServices(kDefaultDevmodeServices);
    SetContextBuildSteps(kDefaultContextBuildSteps);
    SetJudgeHooks(kDefaultJudgeHooks);
    SetModuleServices(kDefaultModuleServices);
    SetDefaultSettingsModuleTable(&kDefaultModuleTable);
}

void RunProcessAttach()
{
    // Services are installed first, so anything library attach calls finds every table already
    // filled.
    InstallDefaultServices();
    LibraryProcessAttach();
}

void RunProcessDetach()
{
    // The compiled models go first: destroying a parked context never
    // reaches its compiled model.
    FreeCompiledModelList();
    // The purge comes after the compiled models are freed and before library detach, so the cache
    // locks and the mutex handle that library detach frees are still there during the purge.
    PurgeContextCache(TRUE);
    LibraryProcessDetach();
}

// Only library attach runs again, not InstallDefaultServices, so the service tables, including any
// fake a test put in, survive.
void ForgetProcessState()
{
    RunProcessDetach();
    LibraryProcessAttach();
}

BOOL HandleProcessEntry(DWORD reason)
{
    // Other reasons, such as thread attach and detach, do nothing; the result is TRUE whatever the
    // attach or detach steps did.
    if (reason == DLL_PROCESS_ATTACH)
        RunProcessAttach();
    else if (reason == DLL_PROCESS_DETACH)
        RunProcessDetach();
    return TRUE;
}

}  // namespace vexl
