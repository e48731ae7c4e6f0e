// Sub-dialogs of the pages: a common file dialog whose template and checks
// come from a file page, a sub-sheet, or a modal dialog, each inside one
// settings snapshot so that Cancel leaves the settings as they were; the
// hook of the settings-file dialogs; the picture-click handler, the
// conflict guard, the file tests and the owner-drawn sheet button.
#include "ui/pages/sub_dialogs.h"

#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/osinfo.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/model/constraints.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/resources.h"
#include "common/storage/settings_files.h"
#include "platform/file_dialogs.h"
#include "platform/files.h"
#include "platform/property_sheets.h"
#include "platform/text.h"
#include "ui/base/text_buffers.h"
#include "ui/pages/file_dialogs.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/page_fixups.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/value_change.h"
#include "ui/services/controls.h"
#include "ui/services/messages.h"
#include "ui/services/stored_presets.h"

#include <memory>
#include <string>
#include <vector>

namespace vexl::ui {

namespace {

constexpr int kTextChars = 1025;
constexpr DWORD kNoContextHelp = 0x2000000;  // PSH_NOCONTEXTHELP
constexpr std::uint16_t kSubSheetGroup = 0x20;
constexpr std::uint16_t kSubSheetCaption = 5001;
constexpr std::uint16_t kPageSettingsSummary = 1020;
constexpr std::uint16_t kPageVersion = 1025;

constexpr std::int32_t kButtonNew = 5001;
constexpr std::int32_t kButtonRead = 5002;
constexpr std::int32_t kButtonDelete = 5003;
constexpr std::uint16_t kPageSettingsSave = 4009;
// The flag of a settings file written as an install-scenario package.
constexpr std::uint32_t kSaveScenarioPackage = 0x10000;

bool HasWork(const DriverContext* context) { return context != nullptr && context->workArea != nullptr; }

PageEngineState& Engine(DriverContext* context) { return context->workArea->pageEngine; }

HMODULE UiLibrary(DriverContext* context) { return LoadUiResourceLibrary(context); }

// ---- sub-sheets -------------------------------------------------------------------------

// A page that a sub-sheet takes over: its window and those of its controls
// are kept and put back afterwards, so that a page open in the sheet below
// keeps working after the sub-sheet closed.
struct SavedPage {
    PageDesc* page;
    void* window;
    std::vector<void*> itemWindows;
    std::vector<void*> itemProcedures;
};

SavedPage TakePage(PageDesc* page)
{
    SavedPage saved{page, page->window, {}, {}};
    for (int i = 0; i < page->itemCount; ++i) {
        saved.itemWindows.push_back(page->items[i].window);
        saved.itemProcedures.push_back(page->items[i].oldWindowProc);
    }
    page->window = nullptr;
    return saved;
}

void PutPageBack(const SavedPage& saved)
{
    saved.page->window = saved.window;
    for (int i = 0; i < saved.page->itemCount; ++i) {
        saved.page->items[i].window = saved.itemWindows[static_cast<std::size_t>(i)];
        saved.page->items[i].oldWindowProc = saved.itemProcedures[static_cast<std::size_t>(i)];
    }
}

INT_PTR RunSubSheet(DriverContext* context, std::uint16_t group, std::uint16_t pageId, HWND owner)
{
    std::vector<SavedPage> taken;
    std::vector<PROPSHEETPAGEW> pages;
    UINT startPage = 0;
    for (int i = 0; i < context->pageTable->count; ++i) {
        PageDesc& page = context->pageTable->pages[i];
        if ((page.sheetMask & group) == 0) continue;
        if ((page.sheetMask & kSubSheetGroup) != 0 && page.symbolKey != 0 && IsUiJudgeTrue(context, page.symbolKey))
            continue;
        if (page.pageId == pageId) startPage = static_cast<UINT>(pages.size());
        taken.push_back(TakePage(&page));
        PROPSHEETPAGEW sheetPage{};
        sheetPage.dwSize = sizeof(sheetPage);
        sheetPage.dwFlags = PSP_HASHELP;
        sheetPage.hInstance = UiLibrary(context);
        sheetPage.pszTemplate = MAKEINTRESOURCEW(page.pageId);
        sheetPage.pfnDlgProc = PageDialogEntry;
        sheetPage.lParam = reinterpret_cast<LPARAM>(context);
        pages.push_back(sheetPage);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP | (IsVistaOrLater() ? kNoContextHelp : 0);
    header.hwndParent = owner;
    header.hInstance = UiLibrary(context);
    header.pszCaption = group == kSubSheetGroup ? MAKEINTRESOURCEW(kSubSheetCaption) : GetPrinterSectionName(context);
    header.nPages = static_cast<UINT>(pages.size());
    header.nStartPage = startPage;
    header.ppsp = pages.data();
    const INT_PTR result = PropertySheetW(&header);
    for (const SavedPage& saved : taken) PutPageBack(saved);
    return result;
}

INT_PTR RunModalPage(DriverContext* context, PageDesc* page, std::uint16_t pageId, HWND owner)
{
    context->currentPageId = static_cast<std::int16_t>(pageId);
    page->modalRunning = 1;
    const INT_PTR result = DialogBoxParamW(UiLibrary(context), MAKEINTRESOURCEW(pageId), owner, PageDialogProc,
                                           reinterpret_cast<LPARAM>(context));
    page->modalRunning = 0;
    if (Engine(context).firstPageId == pageId) Engine(context).firstPageId = 0;
    return result;
}

// ---- file dialogs -----------------------------------------------------------------------

// The dialog block: the structure followed by its four buffers.
struct FileDialogBlock {
    OPENFILENAMEW dialog;
    WCHAR fileName[kTextChars];
    WCHAR initialFolder[kTextChars];
    WCHAR title[kTextChars];
    WCHAR filter[kTextChars];
};

void ReinitOpenPages(DriverContext* context)
{
    ReinitStampCombo(context);
    ReinitLayoutCombos(context);
    ReinitInputTrayCombos(context);
    RefreshPresetCombos(context);
    ReinitOutputTrayCombos(context);
    ReinitPaperSizeCombos(context);
}

SettingsFilePackageSteps g_packageSteps{};

// The install-scenario package of a new settings file: named, written
// beside the file's settings, and removed whole when a step failed.
void WriteScenarioPackage(DriverContext* context, const WCHAR* file)
{
    const SettingsFilePackageSteps& steps = g_packageSteps;
    if (steps.makeScenarioPath == nullptr || steps.exportInstallScenario == nullptr) return;
    WCHAR package[MAX_PATH] = {};
    const bool written = steps.makeScenarioPath(file, package, context) &&
                         SaveSettingsFile(context->printer, package, kSaveScenarioPackage, context) &&
                         steps.exportInstallScenario(file, package, context);
    if (!written && package[0] != 0 && steps.deleteScenarioFolder != nullptr) steps.deleteScenarioFolder(package);
}

int WriteNewSettingsFile(DriverContext* context, PageDesc* page, const WCHAR* file)
{
    WriteScenarioPackage(context, file);
    int result = SaveSettingsFile(context->printer, file, 0, context) ? 1 : 0;
    ClearChangeMarks(context);
    if (result == 1) {
        if (g_packageSteps.exportSettingsText != nullptr) g_packageSteps.exportSettingsText(context->printer, file, 0, context);
        ClearChangeMarks(context);
    } else if (page->pageId == kPageSettingsSave) {
        ShowSystemError(context, static_cast<DWORD>(GetSettingsFileError(context)), nullptr);
    }
    return result;
}

// A deleted settings file takes its list file and install package with it.
void DeleteSettingsFile(DriverContext* context, const WCHAR* file)
{
    if (DeleteFileW(file) && g_packageSteps.deleteScenarioPackage != nullptr)
        g_packageSteps.deleteScenarioPackage(file, context);
}

INT_PTR RunSettingsFileDialog(DriverContext* context, PageDesc* page, std::uint16_t pageId, HWND owner)
{
    auto block = std::make_unique<FileDialogBlock>();
    if (!block) return -1;
    *block = FileDialogBlock{};
    OPENFILENAMEW& dialog = block->dialog;
    dialog.lStructSize = sizeof(OPENFILENAMEW);
    dialog.hwndOwner = owner;
    dialog.hInstance = UiLibrary(context);
    dialog.lpstrFilter = block->filter;
    dialog.lpstrFile = block->fileName;
    dialog.lpstrInitialDir = block->initialFolder;
    dialog.lpstrTitle = block->title;
    dialog.nFilterIndex = 1;
    dialog.nMaxFile = kTextChars;
    dialog.lpfnHook = SettingsFileDialogProc;
    dialog.lpTemplateName = MAKEINTRESOURCEW(pageId);
    const WCHAR* filter = DefaultFileFilter(page);
    dialog.lpstrDefExt = filter != nullptr && filter[0] != 0 && filter[1] != 0 ? filter + 2 : nullptr;
    dialog.lCustData = reinterpret_cast<LPARAM>(context);
    PrepareFileDialog(context, page, &dialog);
    Engine(context).fileActionCode = 0;
    INT_PTR result = RunFileDialog(context, page, &dialog, block->fileName);
    if (result == 0) return result;
    switch (Engine(context).fileActionCode) {
    case kButtonNew:
        result = WriteNewSettingsFile(context, page, block->fileName);
        break;
    case kButtonRead:
        LoadSettingsFile(context->printer, block->fileName, 0, context);
        ReinitOpenPages(context);
        break;
    case kButtonDelete:
        DeleteSettingsFile(context, block->fileName);
        break;
    default:
        break;
    }
    return result;
}

BOOL IsChangeNotifyingPage(std::uint16_t pageId) { return pageId != kPageSettingsSummary && pageId != kPageVersion; }

// A change made in a dialog reaches past it while the dialog runs: the
// preset choices, the layout, tray and size lists of every open page follow
// it (a changed setting names no preset). Once the dialog is cancelled and
// the settings are as before it, those controls and the page it was opened
// from show them again.
void ShowRestoredSettings(DriverContext* context, std::int16_t ownerPageId)
{
    ReinitOpenPages(context);
    if (PageDesc* owner = FindPage(context, ownerPageId); owner != nullptr && owner->window != nullptr)
        RefreshPage(context, owner, TRUE);
}

}  // namespace

void SetSettingsFilePackageSteps(const SettingsFilePackageSteps& steps) { g_packageSteps = steps; }

int LaunchSubDialog(DriverContext* context, std::uint32_t sheetGroup, std::uint16_t pageId, HWND owner)
{
    if (!HasWork(context) || context->pageTable == nullptr || UiLibrary(context) == nullptr) return -1;
    const std::int16_t callerPageId = context->currentPageId;
    context->currentPageId = static_cast<std::int16_t>(pageId);
    PushSettingsSnapshot(context);
    PageDesc* page = FindPage(context, static_cast<std::int16_t>(pageId));
    if (page == nullptr) {
        PopSettingsSnapshot(context, TRUE);
        context->currentPageId = callerPageId;
        return 0;
    }
    // Only a closing OK of this dialog keeps its changes.
    Engine(context).accepted = 0;
    INT_PTR result = -1;
    if (IsFileDialogPage(page)) {
        result = RunSettingsFileDialog(context, page, pageId, owner);
    } else if ((sheetGroup & 0xF0) != 0 || (page->sheetMask & kSubSheetGroup) != 0) {
        const auto group = static_cast<std::uint16_t>((page->sheetMask & kSubSheetGroup) ? kSubSheetGroup : sheetGroup);
        result = RunSubSheet(context, group, pageId, owner);
    } else {
        result = RunModalPage(context, page, pageId, owner);
    }

    PageDesc* closing = FindPage(context, context->currentPageId);
    context->currentPageId = callerPageId;
    PageEventRecord record{closing};
    // A dialog that failed to open or ended without a closing command
    // changed nothing, whatever an earlier dialog left in the flag.
    if (Engine(context).accepted != 1 || result <= 0) {
        Engine(context).accepted = 0;
        PopSettingsSnapshot(context, TRUE);
        NotifySettingsModules(context, kModuleEventSubDialogCancelled, closing ? &record : nullptr);
        ShowRestoredSettings(context, callerPageId);
        return static_cast<int>(result);
    }
    PopSettingsSnapshot(context, FALSE);
    NotifySettingsModules(context, kModuleEventSubDialogOk, closing ? &record : nullptr);
    if (owner != nullptr) {
        PageDesc* ownerPage = FindPage(context, callerPageId);
        if (ownerPage != nullptr && IsChangeNotifyingPage(pageId)) {
            HWND ownerWindow = static_cast<HWND>(ownerPage->window);
            if (ownerWindow != nullptr)
                SendMessageW(GetParent(ownerWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(ownerWindow), 0);
            RefreshPage(context, ownerPage, TRUE);
        }
    }
    return static_cast<int>(result);
}

void ResetConflictGuard(DriverContext* context, UINT message, WPARAM wParam, LPARAM lParam, BOOL force)
{
    if (!HasWork(context)) return;
    bool clear = force != FALSE;
    if (message == WM_NOTIFY && lParam != 0) {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        clear = clear || code == PSN_APPLY || code == PSN_RESET;
    } else if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        clear = clear || id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO || id == IDCLOSE;
    }
    if (!clear) return;
    Engine(context).conflictGuard = 0;
    Engine(context).conflictGuardEntry = 0;
}

int CyclePictureOption(DriverContext* context, PageDesc* /*page*/, PageItem* item, UINT /*message*/, WPARAM /*wParam*/,
                       LPARAM /*lParam*/)
{
    if (context == nullptr || item == nullptr || item->item == nullptr) return 0;
    const BlockOffset entry = GetControlUiEntry(context, item);
    SettingItemDescriptor* setting = FindItem(context, item->item->id);
    if (entry == 0 || setting == nullptr) return 0;
    const std::uint32_t current = ReadItemOption(context, setting);
    const BlockOffset first = ReadContextUiEntry(context, entry).options;
    BlockOffset at = first;
    while (at != 0 && GetOptionEntryValue(context, entry, at, nullptr) != current) at = NextPickOption(context, entry, at);
    if (at == 0) return 0;

    auto offered = [&](BlockOffset option) {
        BlockOffset rule = 0;
        const std::uint16_t value = GetOptionEntryValue(context, entry, option, &rule);
        return value != 0 && (rule == 0 || IsUiOptionUnavailable(entry, value, context) == 0);
    };
    auto take = [&](BlockOffset option) {
        WriteItemOption(context, setting, GetOptionEntryValue(context, entry, option, nullptr));
        return 1;
    };
    for (BlockOffset next = NextPickOption(context, entry, at); next != 0; next = NextPickOption(context, entry, next))
        if (offered(next)) return take(next);
    for (BlockOffset option = first; option != 0; option = NextPickOption(context, entry, option)) {
        if (offered(option)) return take(option);
        if (option == at) break;
    }
    return 0;
}

// Whether the file exists and can be read, tested with its own UTF-16 path
// (an ANSI copy of the path would lose characters outside the code page).
BOOL CanOpenFile(const WCHAR* path)
{
    if (path == nullptr || path[0] == 0) return FALSE;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    CloseHandle(file);
    return TRUE;
}

namespace {

// The full path with backslashes, for a comparison that ignores case.
std::u16string NormalisedPath(const WCHAR* path)
{
    WCHAR full[kTextChars] = {};
    if (GetFullPathNameW(path, kTextChars, full, nullptr) == 0) return {};
    std::u16string text(full);
    for (char16_t& c : text)
        if (c == u'/') c = u'\\';
    return text;
}

bool SamePath(const std::u16string& a, const WCHAR* b)
{
    if (a.empty() || b == nullptr || b[0] == 0) return false;
    const std::u16string other = NormalisedPath(b);
    return !other.empty() && lstrcmpiW(a.c_str(), other.c_str()) == 0;
}

}  // namespace

// Whether the file is one of the stored preset or quality files, however
// either path is written; the files themselves are only read.
BOOL IsPresetFileInUse(DriverContext* context, const WCHAR* path)
{
    if (context == nullptr || path == nullptr) return FALSE;
    const std::u16string wanted = NormalisedPath(path);
    if (wanted.empty()) return FALSE;
    std::u16string section(TextView(GetPrinterSectionName(context)));
    if (!section.empty()) SanitizeIniSection(section.data());
    const WCHAR* ini = GetSettingsIniPath(context);
    WCHAR key[kListKeyChars] = {};
    WCHAR file[MAX_PATH] = {};
    const int presets = GetPresetCount(context);
    for (int n = 0; n < presets; ++n) {
        FormatPresetKey(key, n, kPresetKeyPath);
        ReadIniString(section.c_str(), key, u"", file, MAX_PATH, ini);
        if (SamePath(wanted, file)) return TRUE;
    }
    const int qualities = GetQualityListCount(context);
    for (int n = 0; n < qualities; ++n) {
        FormatQualityKey(key, n);
        ReadIniString(section.c_str(), key, u"", file, MAX_PATH, ini);
        if (SamePath(wanted, file)) return TRUE;
    }
    return FALSE;
}

}  // namespace vexl::ui
