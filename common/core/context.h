// The driver context: the per-printer object that every subsystem passes.
// It holds the model's tables, the printer's settings store, the shared
// compiled model and the work area with the per-printer state of all
// subsystems. Neither record is ever stored or copied as a block.
#pragma once

#include "platform/spooler.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl {

struct SettingItemDescriptor;
struct PageDesc;
struct ModelRecord;
struct SettingsStore;
struct CompiledModel;
struct ApiRecord;
struct ChapterRecord;
struct SettingsModuleTable;
struct ModelNameEntry;
struct JobControlInterface;
struct JudgeReadCache;

// Per-context copy of the item table.
struct ItemTable {
    std::int16_t count;
    SettingItemDescriptor* items;
};

// Per-context copy of the page table.
struct PageTable {
    std::int16_t count;
    PageDesc* pages;
};

// A cached paper row of the work area: the ten custom sizes and the two
// fixed paper ids. Rows 0 to 9 keep their names as 8-bit text; rows 10 and
// 11 keep the display name as UTF-16.
struct PaperSizeRow {
    char displayName[64];
    char secondDisplayName[64];
    char userName[64];
    std::uint32_t width;
    std::uint32_t length;
    std::uint16_t tray;
    std::uint16_t orientation;
};

// Binding of the job-control plug-in.
struct JobControlBinding {
    HMODULE module;
    HANDLE connection;
    FARPROC getInterface;
    FARPROC disposeInterface;
    JobControlInterface* iface;
    std::uint16_t version;
};

inline constexpr int kStoreSnapshotLevels = 3;
inline constexpr int kPaperTableRows = 12;
inline constexpr int kJudgeDescriptorCacheSize = 91;
inline constexpr int kPresetSnapshotCount = 16;
inline constexpr int kPrinterDataBufferSize = 1044;

// Connection states of the printer facts cache.
inline constexpr std::uint32_t kConnectionUnknown = 0;
inline constexpr std::uint32_t kConnectionServer = 1;
inline constexpr std::uint32_t kConnectionLocal = 2;

// The locale defaults of a printer's first initialisation: taken from the
// values an installer left in the user-code INI, or guessed from the locale.
struct InstallLocaleState {
    std::uint8_t userCodeUse;
    std::uint8_t userCodeFixed;
    WCHAR userCode[9];
    std::uint16_t language;
    std::uint16_t paper;
    std::uint16_t unit;
    std::uint16_t localeClass;
};

// The page engine's state in the work area of a context. The handles are
// kept untyped so that the core needs none of the window headers; the page
// engine casts them. Each group belongs to one part of the engine.
struct PageEngineState {
    // Page set-up and the page dialog procedure.
    std::int32_t accepted;          // 1 after OK or Apply, 0 after Cancel or No
    std::int32_t applyRunning;      // set while PSN_APPLY is handled
    std::uint16_t firstPageId;      // the page that did WM_INITDIALOG first in this sheet or dialog
    std::int32_t pageInitialising;  // between WM_INITDIALOG and the layout pass
    std::uint16_t lastCommandId;    // low word of the last WM_COMMAND
    std::int32_t lockDataChanged;   // set by the settings lock page
    void* handCursor;               // cursors 8000 and 8001 of the UI resource library
    void* pressedHandCursor;
    void* savedCursor;
    std::uint32_t buttonFaceColour;
    void* buttonFaceBrush;
    void* whiteBrush;
    std::int32_t pageSetBound;  // InitPageSet bound the context's pages

    // Value changes, conflicts and alerts. The conflict guard: set while the
    // follow-up dialog of a conflict of conflictGuardEntry is being answered,
    // so that changes inside it do not open it again; the sub-dialogs'
    // closing commands clear it.
    std::int32_t conflictGuard;
    std::uint32_t conflictGuardEntry;  // the UI entry, an offset into the compiled model
    // The numeric edit whose deferred alert box is up (0: none): the focus
    // the box takes makes that edit commit again, and that commit must not
    // queue the same box once more.
    std::uint16_t deferredAlertControl;
    // The dialog or page whose text edit refused what was typed, until the
    // edit has the focus back (kMsgRefusedEdit): it is not closed meanwhile.
    void* refusedEditOwner;
    // The edit whose refusal box is up: the focus the box takes makes that
    // edit (or the one the person moved to) leave again, and that leaving
    // says nothing more.
    void* refusingEdit;

    // Page refresh and the built-in page hook.
    std::int32_t refreshGuard;   // set while RefreshPage runs
    std::uint8_t requiredOptions;  // the options dialog runs as a required first-use step
    std::int32_t pagesFixedUp;   // the page table's fix-ups ran for this context
    // The fix-ups' converted extra data, kept per context: the colour
    // sample's kind-1 words (item ids) and the watermark preview's kind-8
    // words (item ids); the items of this context's page table point here.
    std::uint16_t balanceSampleData[9];
    std::uint16_t watermarkPreviewData[15];

    // Edits and range controls.
    void* sliderArrowPopup;  // the pressed arrow shown over a slider until its press ends

    // Control subclassing, hover help and context help.
    void* hoverPopup;
    std::uint16_t hoverControlId;
    std::uintptr_t hoverTimerId;
    void* hoverControl;
    std::int32_t hoverSubKey;      // the spot of the control the popup belongs to
    void* focusedMarker;           // the lock marker that last took the focus

    // Sub-dialogs, settings-file dialogs and file dialogs.
    void* paintDc;                        // the DC of the control painting at the moment, else NULL
    std::int32_t fileActionCode;          // 0, or the button 5001-5003 whose action follows the file dialog

    // What each picture control showed when it was last painted (see
    // OptionPictureRecipe): a refresh that would show the same leaves it.
    struct PaintedPicture {
        void* window;
        std::uint64_t recipe;
    };
    PaintedPicture paintedPictures[16];
    std::uint32_t nextPaintedPicture;

    // Choices, buttons and tray labels.
    std::uint16_t buttonCaptionId;  // the caption of the button being set up or drawn: 0 none ("..."), 65535 empty
    WCHAR lastFilePath[1025];       // the last file a file dialog gave, and the offset of its name
    std::int32_t lastFileNameOffset;

    // Pictures: the picture library, the off-screen buffer, the background
    // colour and the preview's adjustment. picturesReady is set once the
    // defaults below are in place (background COLOR_BTNFACE, adjustments 50).
    std::int32_t picturesReady;
    std::int32_t pictureLibraryFailed;  // the picture library did not load; not tried again
    std::int32_t buffering;             // draws go into the off-screen buffer
    void* bufferDc;                     // made by the first buffered draw
    void* bufferBitmap;
    void* bufferOldBitmap;
    std::int32_t bufferWidth;
    std::int32_t bufferHeight;
    std::int32_t stretched;  // a fill picture waits in the buffer at its own size
    std::int32_t stretchedWidth;
    std::int32_t stretchedHeight;
    std::uint32_t pictureBackground;  // COLORREF under transparent pixels
    // Brightness, contrast, saturation and the red, green and blue balance,
    // each 0 to 100 with 50 neutral.
    std::int32_t previewAdjustment[6];
    std::int32_t adjustedDrawing;  // the next placement is drawn adjusted (one shot)

    // The preview and its overlays.
};

// A printer value the preset manager's Refresh read from the printer: the
// item's index in the context's item table and its option.
struct SavedDeviceValue {
    std::uint32_t itemIndex;
    std::uint32_t option;
};

// The feature pages' state in the work area of a context, one group per
// settings module of the interface library.
struct FeaturePageState {
    // Presets: the preset combos, the preset icon page, the manager and the
    // save dialog. The printer values of the manager's last Refresh (ended by
    // {0, 0}, from AllocZeroed) wait here until the manage button applies them.
    SavedDeviceValue* savedDeviceValues;

    // Watermarks and stamps.

    // Colour adjustment, quality lists and colour profiles: the colour
    // sample's kind-1 extra data for each binding (base, text, line art,
    // image), words 3 to 8 that binding's brightness, contrast, saturation
    // and colour balance R, G, B items; the sample's PageItem points at the
    // copy of the binding in force.
    std::uint16_t colorSampleData[4][9];

    // Custom paper size: the row of the ten custom sizes that the list
    // dialog edits.
    std::int32_t freeSizeCurrentRow;

    // Chapter pages and cover trays: the chapter list as each level of the
    // settings snapshot stack took it (0 the newest), each wdmChapterMax + 1
    // records, and how many levels hold one.
    ChapterRecord* savedChapterLists[kStoreSnapshotLevels];
    std::uint32_t savedChapterCapacity[kStoreSnapshotLevels];  // records of each saved list
    std::int32_t savedChapterDepth;

    // Installable options and input trays: the tray view is being filled
    // (its own selection changes are not the user's).
    std::int32_t trayViewFilling;

    // Font substitution.

    // The settings summary.

    // The settings lock page.

    // The job options pages.
    // wdmDriverVersion as it was before a version dialog showed the model's
    // DummyVersion in its place (ANSI, terminated); empty when nothing is saved.
    char savedDriverVersion[9];
};

// The work area of a context: starts all zero. Texts are UTF-16 with the
// stated capacity in characters, the terminator included.
struct ContextWorkArea {
    WCHAR settingsIniPath[260];
    std::uint8_t* storeSnapshots[kStoreSnapshotLevels];
    std::uint32_t documentPropertiesMode;
    std::uint16_t judgeStackIndex;
    std::uint32_t* judgeStack;
    JudgeReadCache* judgeReadCache;  // the judges' resolved reads, beside their stack
    std::uint32_t applyInProgress;
    std::uint32_t settingsModified;
    std::uint16_t creationMode;
    WCHAR languageCode[32];
    WCHAR driverName[32];
    WCHAR modelsEntry[33];
    WCHAR scratchText[1025];
    WCHAR printerName[261];
    WCHAR savedSectionName[261];
    PaperSizeRow paperTable[kPaperTableRows];
    std::uint32_t uiFlagsSnapshots[kStoreSnapshotLevels];
    std::uint32_t UiFlags;
    void* pendingFontTable;
    std::uint32_t settingsFileResult;
    WCHAR modelFilePath[261];
    WCHAR driverDirectory[261];
    std::uint32_t mergeFlags;
    SettingItemDescriptor* judgeDescriptorCache[kJudgeDescriptorCacheSize];
    std::uint16_t localeValues[3];
    std::uint8_t* presetSnapshots[kPresetSnapshotCount];
    std::uint8_t* savedStore;
    JobControlBinding jobControl;
    ApiRecord* apiRecord;
    ChapterRecord* chapters;
    std::uint32_t chapterCapacity;  // records that chapters holds
    std::uint32_t chapterDataLoaded;
    std::uint32_t savedChapterCount;
    std::uint32_t useSettingsMutex;
    std::uint32_t checkAdministrator;
    std::uint32_t callerKind;
    SettingsModuleTable* moduleTable;
    std::uint8_t printerDataBuffer[kPrinterDataBufferSize];
    std::uint8_t colorChangeFlags[5];
    std::uint8_t* defaultStore;
    std::uint32_t authPluginPresent;
    std::uint32_t authPluginPathFound;
    std::uint32_t paperFitRecord[8];
    std::uint32_t modelCapabilities;
    void* savedSizeOptions;
    std::uint32_t connectionState;
    std::uint32_t attributesLoaded;
    std::uint32_t printerAttributes;
    // The language (plus one) whose UI resource library failed to load, so
    // that it is not tried again for every string; 0 when none failed.
    std::uint32_t uiLibraryFailedLanguage;
    InstallLocaleState installLocale;
    // What the install answer file applied to the printer: the answer flags
    // of the authentication keys and whether it set the user code.
    std::uint8_t answerFlags;
    std::uint16_t userCodeApplied;
    PageEngineState pageEngine;
    FeaturePageState features;
};

struct DriverContext {
    HANDLE printer;
    HANDLE secondPrinter;
    std::int16_t currentPageId;
    ItemTable* itemTable;
    PageTable* pageTable;
    const void* symbolTable;
    const void* constantTableA;
    const void* constantTableB;
    const void* messageTable;
    ModelRecord* modelRecord;
    SettingsStore* store;
    CompiledModel* compiledModel;
    ContextWorkArea* workArea;
    HMODULE uiResourceLibrary;
    HMODULE secondResourceLibrary;
};

// Creation flags (low byte: the creation mode).
inline constexpr std::uint16_t kCreateModeMask = 0x00FF;
inline constexpr std::uint16_t kCreateHoldsSettingsMutex = 0x0100;
inline constexpr std::uint16_t kCreateSkipAdministratorCheck = 0x0200;
inline constexpr std::uint16_t kCreateLoadStoredSettings = 0x0400;

// Caller kinds.
inline constexpr std::uint32_t kCallerPropertySheet = 0x80000000;
inline constexpr std::uint32_t kCallerDocumentProperties = 0x2000000;
inline constexpr std::uint32_t kCallerDeviceCapabilities = 0x1000000;
inline constexpr std::uint32_t kCallerPjlOptions = 0x100000;
inline constexpr std::uint32_t kCallerSettingsInterface = 0x200000;
inline constexpr std::uint32_t kCallerEnablePdev = 0x10000;
inline constexpr std::uint32_t kCallerEnablePdevStored = 0x20000000;

// Release types.
inline constexpr std::uint16_t kReleaseToGeneralCache = 0;
inline constexpr std::uint16_t kReleaseUiInstall = 1;  // destroys at once, as every type but 0 and 4
inline constexpr std::uint16_t kReleaseToCapabilitiesCache = 4;
inline constexpr std::uint16_t kReleaseDestroy = 5;

// How long a released context stays parked for a later request.
inline constexpr DWORD kContextCacheLifetimeMs = 500;

// ---- creation and release -------------------------------------------------------

// Opens a context for the printer: a parked context of the same printer
// handle, printer name and caller kind when the request has no creation
// flag; else a new one. selector is the caller's document-properties mode;
// info, when the caller has it, saves a spooler call and is not kept. NULL
// when the context cannot be built (for a full context: without a compiled
// model).
DriverContext* CreateDriverContextEx(HANDLE printer, HANDLE secondPrinter, std::uint16_t flags,
                                     std::uint32_t callerKind, std::int32_t selector, const PRINTER_INFO_2W* info);

// CreateDriverContextEx with flags 0, selector 0 and no info. A printer name
// that is given serves the cache lookup instead of asking the spooler.
DriverContext* CreateDriverContext(HANDLE printer, HANDLE secondPrinter, const WCHAR* printerName,
                                   std::uint32_t callerKind);

// Types 0 and 4 park the context in the general or the capabilities cache;
// every other type destroys it at once.
void ReleaseDriverContext(DriverContext* context, std::uint16_t releaseType);
void ReleaseDriverContextDefault(DriverContext* context);

// ---- the context caches -----------------------------------------------------------

// Destroys the parked contexts that are stale, or every parked one when all
// is non-zero; answers how many were destroyed.
int PurgeContextCache(BOOL all);

// Empties both tables without destroying anything (process attach).
void ClearContextCaches();

// Takes a matching parked context out of its cache (purging stale ones
// first), or NULL. printerName may be NULL: then the spooler is asked.
DriverContext* LookUpCachedContext(HANDLE printer, std::uint16_t flags, std::uint32_t callerKind, std::int32_t selector,
                                   const WCHAR* printerName);

// Parks a context released with type 0 or 4. Answers what the caller must
// destroy: the evicted oldest context, the context itself when it is not
// parked, or NULL.
DriverContext* CacheReleasedContext(DriverContext* context, std::uint16_t releaseType);

// ---- the saved copy of the settings and the model names -------------------------------

// Copies the store into the saved copy, which gets its own font-list buffers.
BOOL SaveSettingsCopy(DriverContext* context);
// Frees the font-list buffers that the saved copy owns.
BOOL FreeSavedCopyBuffers(DriverContext* context);

// The first entry of the ModelRecord's model-name list whose name equals
// name exactly, or NULL.
const ModelNameEntry* FindModelNameEntry(DriverContext* context, const WCHAR* name);

// ---- steps that other subsystems carry out ---------------------------------------------

// What building and destroying a context asks of the compiled model, the
// default DEVMODE, the stored settings and the resource libraries. The
// wiring of the library installs each subsystem's own step; a test may put
// a fake in place.
struct ContextBuildSteps {
    CompiledModel* (*acquireCompiledModel)(DriverContext* context);
    int (*allocJudgeStack)(DriverContext* context);  // 0, or -1 when memory runs out
    void (*freeJudgeStack)(DriverContext* context);
    SettingsStore* (*createDefaultDevmode)(DriverContext* context, std::uint16_t mode);
    BOOL (*applyStoredBidiConfig)(DriverContext* context);
    BOOL (*freeFontListItems)(DriverContext* context);
    DriverContext* (*freeUiResourceLibraries)(DriverContext* context);
    // The context's page table from the model database's, and its release:
    // a copy of its own by default.
    PageTable* (*attachPageTable)(const PageTable* model, bool* complete);
    void (*detachPageTable)(PageTable* table);
};
const ContextBuildSteps& GetContextBuildSteps();
// A copy of the pages and their controls, whose run-time window fields start
// as in the template; *complete is false when memory ran out on the way.
PageTable* CopyPageTable(const PageTable* source, bool* complete);
void FreePageTable(PageTable* table);
void SetContextBuildSteps(const ContextBuildSteps& steps);

}  // namespace vexl
