// The file pages: the open or save dialog a page stands for, with its
// filter, title, initial file and folder; where the chosen path goes; and
// the folder remembered per kind in the printer's section of the settings
// INI.
#include "ui/pages/file_dialogs.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/osinfo.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "ui/base/text_buffers.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/messages.h"
#include "ui/services/option_values.h"

#include <algorithm>
#include <string>

namespace vexl::ui {
namespace {

constexpr std::uint16_t kPageFileOpen = 4001;
constexpr std::uint16_t kPageOverlay = 1037;
constexpr std::uint16_t kFileTypeCombo = cmb1;
constexpr int kFolderChars = 260;

constexpr std::uint16_t kFlagColourProfile = 0x4000;
constexpr std::uint16_t kFlagReference = 0x400;
constexpr std::uint16_t kFileDialogFlags = 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x8000;

constexpr DWORD kOpenFlags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
constexpr DWORD kMultiOpenFlags = kOpenFlags | OFN_NOLONGNAMES | OFN_ALLOWMULTISELECT;

LPOFNHOOKPROC g_profileHook = nullptr;

// Where a kind's stored path lives: nowhere (the launcher reads the chosen
// file), the text setting of a control, or the overlay path setting.
enum class PathPlace { kNone, kControlText, kOverlayPath };

struct FileDialogKind {
    std::uint16_t flags;  // all of them set
    bool save;
    std::uint16_t filterNameId;
    const char16_t* pattern;
    std::uint16_t secondFilterNameId;  // 0: one filter
    const char16_t* secondPattern;
    std::uint16_t titleId;
    PathPlace place;
    std::uint16_t pathControl;
    const char16_t* folderKey;  // null: never remembered
};

// In the order they are tested: the colour-profile kind (0x4000 with 0x400)
// comes before the plain reference kind.
constexpr FileDialogKind kFileDialogKinds[] = {
    {0x100, false, 376, u"*.rst", 0, nullptr, 5002, PathPlace::kNone, 0, u"OpenFilePath"},
    {0x200, true, 376, u"*.rst", 0, nullptr, 5003, PathPlace::kNone, 0, u"SaveFilePath"},
    {0x4400, false, 918, u"*.rcm", 920, u"*.*", 917, PathPlace::kControlText, 2825, u"RefFile2Path"},
    {0x400, false, 377, u"*.bmp", 0, nullptr, 5004, PathPlace::kControlText, 2341, u"RefFilePath"},
    {0x800, false, 433, u"*.rpo", 0, nullptr, 5008, PathPlace::kOverlayPath, 0, nullptr},
    {0x1000, false, 433, u"*.rpo", 0, nullptr, 5009, PathPlace::kControlText, 2586, u"RporefPath"},
    {0x2000, true, 376, u"*.rst", 0, nullptr, 5010, PathPlace::kNone, 0, u"RstSavePath"},
};

const FileDialogKind* FindFileDialogKind(const PageDesc* page)
{
    if (page == nullptr) return nullptr;
    for (const FileDialogKind& kind : kFileDialogKinds) {
        if ((page->sheetMask & kind.flags) == kind.flags) return &kind;
    }
    return nullptr;
}

FileDialogBlock* BlockOf(OPENFILENAMEW* dialog)
{
    return reinterpret_cast<FileDialogBlock*>(dialog);
}

// The stored path of a reference kind; empty for the others.
std::u16string ReadStoredPath(DriverContext* context, const FileDialogKind& kind)
{
    WCHAR path[kFileDialogTextChars] = {};
    if (kind.place == PathPlace::kControlText) {
        GetControlItemText(context, kind.pathControl, path, kFileDialogTextChars);
    } else if (kind.place == PathPlace::kOverlayPath) {
        if (const SettingItemDescriptor* item = FindItem(context, wdmOvlPath))
            GetItemString(context, item, path, kFileDialogTextChars);
    }
    return path;
}

void WriteStoredPath(DriverContext* context, const FileDialogKind& kind, const WCHAR* path)
{
    if (kind.place == PathPlace::kControlText) {
        SetControlItemText(context, kind.pathControl, path);
    } else if (kind.place == PathPlace::kOverlayPath) {
        if (SettingItemDescriptor* item = FindItem(context, wdmOvlPath)) SetItemString(context, item, path);
    }
}

// The folder of a path: everything before its last backslash; a drive root
// keeps the backslash. Empty when the path names no folder.
std::u16string FolderOfPath(std::u16string_view path)
{
    const std::size_t slash = path.rfind(u'\\');
    if (slash == std::u16string_view::npos) return {};
    std::u16string folder(path.substr(0, slash));
    if (folder.size() == 2 && folder[1] == u':') folder += u'\\';
    return folder;
}

using GetFolderPathProc = HRESULT (*)(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
constexpr int kFolderPersonal = 5;  // the user's documents

// The user's documents folder on Vista or later, the system folder before.
std::u16string DefaultFolder()
{
    WCHAR folder[MAX_PATH] = {};
    if (IsVistaOrLater()) {
        if (const HMODULE shell = LoadLibraryW(u"shell32.dll")) {
            const auto getFolder = reinterpret_cast<GetFolderPathProc>(
                reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetFolderPathW")));
            const bool found = getFolder != nullptr && SUCCEEDED(getFolder(nullptr, kFolderPersonal, nullptr, 0, folder));
            FreeLibrary(shell);
            if (found) return folder;
            folder[0] = 0;
        }
    }
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

// One filter of the list: its name and its pattern. A name whose string is
// missing would end the list early (an empty text is its terminator), so
// the pattern names itself then.
std::u16string FilterPair(DriverContext* context, std::uint16_t nameId, const char16_t* pattern)
{
    std::u16string name = LoadUiText(context, nameId);
    if (name.empty()) name = pattern;
    return name + u'\0' + pattern + u'\0';
}

// name NUL pattern NUL, once or twice, ended by the zero-filled buffer.
void WriteFilter(DriverContext* context, const FileDialogKind& kind, WCHAR* filter)
{
    std::u16string text = FilterPair(context, kind.filterNameId, kind.pattern);
    if (kind.secondFilterNameId != 0) text += FilterPair(context, kind.secondFilterNameId, kind.secondPattern);
    // The list's own terminator must stay inside the buffer.
    if (text.size() > kFileDialogTextChars - 2) text.resize(kFileDialogTextChars - 2);
    std::fill(filter, filter + kFileDialogTextChars, u'\0');
    text.copy(filter, text.size());
}

// The chosen folder: what comes before the file name, "dir\name", or "dir
// name1 name2" when several files were chosen.
std::u16string ChosenFolder(std::u16string_view path, WORD fileOffset)
{
    if (fileOffset == 0 || fileOffset > path.size()) return FolderOfPath(path);
    std::u16string folder(path.substr(0, fileOffset));
    while (!folder.empty() && (folder.back() == u' ' || folder.back() == u'\\')) folder.pop_back();
    if (folder.size() == 2 && folder[1] == u':') folder += u'\\';
    return folder;
}

void RememberFolder(DriverContext* context, const PageDesc* page, const std::u16string& folder)
{
    const WCHAR* key = RememberedFolderKey(page);
    if (context == nullptr || key == nullptr || folder.empty() || folder.size() > kFolderChars) return;
    WritePrinterIniText(context, key, folder.c_str());
}

}  // namespace

BOOL IsFileDialogPage(const PageDesc* page)
{
    return page != nullptr && (page->sheetMask & kFileDialogFlags) != 0 ? TRUE : FALSE;
}

BOOL IsNotFileDialogPage(const PageDesc* page)
{
    return IsFileDialogPage(page) ? FALSE : TRUE;
}

const WCHAR* DefaultFileFilter(const PageDesc* page)
{
    if (page == nullptr) return u"*.rst";
    if ((page->sheetMask & kFlagColourProfile) != 0) {
        const HWND dialog = PageWindow(page);
        const HWND types = dialog != nullptr ? GetDlgItem(dialog, kFileTypeCombo) : nullptr;
        const LRESULT row = types != nullptr ? SendMessageW(types, CB_GETCURSEL, 0, 0) : 0;
        return row > 0 ? u"*.*" : u"*.rcm";
    }
    if ((page->sheetMask & kFlagReference) != 0) return u"*.bmp";
    if ((page->sheetMask & (0x800 | 0x1000)) != 0 || page->pageId == kPageOverlay) return u"*.rpo";
    return u"*.rst";
}

BOOL MatchesDefaultExtension(const PageDesc* page, const WCHAR* tail)
{
    const std::u16string_view extension = std::u16string_view(DefaultFileFilter(page)).substr(2);
    if (extension == u"*") return TRUE;
    const std::u16string_view text = TextView(tail);
    if (text.size() < 4 || extension.size() != 3 || text[0] != u'.') return FALSE;
    for (std::size_t i = 0; i < 3; ++i) {
        const char16_t letter = extension[i];
        const char16_t upper = letter >= u'a' && letter <= u'z' ? static_cast<char16_t>(letter - u'a' + u'A') : letter;
        if (text[i + 1] != letter && text[i + 1] != upper) return FALSE;
    }
    return TRUE;
}

void PrepareFileDialog(DriverContext* context, PageDesc* page, OPENFILENAMEW* block)
{
    if (context == nullptr || page == nullptr || block == nullptr) return;
    FileDialogBlock* buffers = BlockOf(block);
    block->lpstrFile = buffers->fileName;
    block->nMaxFile = kFileDialogTextChars;
    block->lpstrInitialDir = buffers->initialFolder;
    block->lpstrTitle = buffers->title;
    block->lpstrFilter = buffers->filter;
    block->Flags = page->pageId == kPageFileOpen ? kMultiOpenFlags : kOpenFlags;
    if ((page->sheetMask & kFlagColourProfile) != 0 && g_profileHook != nullptr) block->lpfnHook = g_profileHook;
    const FileDialogKind* kind = FindFileDialogKind(page);
    if (kind == nullptr) return;

    CopyCut(buffers->title, kFileDialogTextChars, LoadUiText(context, kind->titleId));
    WriteFilter(context, *kind, buffers->filter);

    const std::u16string stored = ReadStoredPath(context, *kind);
    std::u16string folder;
    if (stored.empty()) {
        CopyCut(buffers->fileName, kFileDialogTextChars, kind->pattern);
        WCHAR remembered[kFolderChars + 1] = {};
        if (ReadRememberedFolder(context, page, remembered) > 0) folder = remembered;
    } else {
        CopyCut(buffers->fileName, kFileDialogTextChars, stored);
        if (kind->place == PathPlace::kOverlayPath || CanOpenFile(stored.c_str())) folder = FolderOfPath(stored);
    }
    if (folder.empty()) folder = DefaultFolder();
    CopyCut(buffers->initialFolder, kFileDialogTextChars, folder);
}

namespace {

constexpr std::uint16_t kStringPathNotKept = 10095;

// Whether every letter of the text is one of the machine's ANSI code page.
bool FitsAnsiCodePage(std::u16string_view text)
{
    if (text.empty()) return true;
    BOOL usedDefault = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                          &usedDefault);
    return bytes > 0 && usedDefault == FALSE;
}

}  // namespace

BOOL RunFileDialog(DriverContext* context, PageDesc* page, OPENFILENAMEW* block, WCHAR* fileName)
{
    if (context == nullptr || page == nullptr || block == nullptr) return FALSE;
    const FileDialogKind* kind = FindFileDialogKind(page);
    BOOL chosen = kind != nullptr && kind->save ? GetSaveFileNameW(block) : GetOpenFileNameW(block);
    const DWORD error = CommDlgExtendedError();
    const WCHAR* path = fileName != nullptr ? fileName : block->lpstrFile;
    // A path the settings keep (a stamp picture, an overlay) is held in the
    // machine's ANSI code page, as the job names it: a file whose path has
    // letters of another script could be neither shown nor opened from it.
    // It is refused with its reason, and the path held before stays.
    if (chosen && kind != nullptr && kind->place != PathPlace::kNone && path != nullptr &&
        !FitsAnsiCodePage(TextView(path))) {
        ShowWarningOk(context, block->hwndOwner, kStringPathNotKept);
        chosen = FALSE;
    }
    if (chosen) {
        if (kind != nullptr && path != nullptr) WriteStoredPath(context, *kind, path);
        const std::u16string_view text = TextView(path);
        RememberFolder(context, page, ChosenFolder(text, block->nFileOffset));
        CopyCut(GetLastFilePath(context), kFileDialogTextChars, text);
        SetLastFileNameOffset(context, block->nFileOffset);
    } else if (error != 0) {
        ResetConflictGuard(context, 0, 0, 0, TRUE);
    }
    return chosen;
}

void SetProfileFileDialogHook(LPOFNHOOKPROC hook)
{
    g_profileHook = hook;
}

const WCHAR* RememberedFolderKey(const PageDesc* page)
{
    const FileDialogKind* kind = FindFileDialogKind(page);
    return kind != nullptr ? kind->folderKey : nullptr;
}

int ReadRememberedFolder(DriverContext* context, const PageDesc* page, WCHAR* out)
{
    if (out == nullptr) return 0;
    out[0] = 0;
    const WCHAR* key = RememberedFolderKey(page);
    if (context == nullptr || key == nullptr) return 0;
    const std::u16string folder = ReadPrinterIniText(context, key, kFolderChars + 1);
    CopyCut(out, kFolderChars + 1, folder);
    return static_cast<int>(TextView(out).size());
}

void RememberFileFolder(DriverContext* context, const PageDesc* page, const WCHAR* path)
{
    RememberFolder(context, page, FolderOfPath(TextView(path)));
}

WCHAR* GetLastFilePath(DriverContext* context)
{
    return context != nullptr ? context->workArea->pageEngine.lastFilePath : nullptr;
}

void SetLastFileNameOffset(DriverContext* context, int offset)
{
    if (context != nullptr) context->workArea->pageEngine.lastFileNameOffset = offset;
}

int GetLastFileNameOffset(DriverContext* context)
{
    return context != nullptr ? context->workArea->pageEngine.lastFileNameOffset : 0;
}

std::vector<std::u16string> SplitFileNames(std::u16string_view names,
                                           const std::function<bool(const std::u16string&)>& namesFile)
{
    std::vector<std::u16string> files;
    std::size_t start = 0;
    while (start < names.size()) {
        if (names[start] == u' ') {
            ++start;
            continue;
        }
        const std::size_t word = std::min(names.find(u' ', start), names.size());
        std::size_t end = word;
        for (std::size_t candidate = word;; candidate = std::min(names.find(u' ', candidate + 1), names.size())) {
            if (namesFile && namesFile(std::u16string(names.substr(start, candidate - start)))) {
                end = candidate;
                break;
            }
            if (candidate >= names.size()) break;
        }
        files.emplace_back(names.substr(start, end - start));
        start = end;
    }
    return files;
}

}  // namespace vexl::ui
