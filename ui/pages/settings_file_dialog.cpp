// The hook of the settings-file dialogs: the name the user chose is checked
// (completed with the page's extension, tested for its length, its
// existence and its write protection) before the dialog may close, and the
// buttons NEW, READ and DEL of the settings-file page choose the action the
// launcher carries out afterwards.
#include "ui/pages/sub_dialogs.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/osinfo.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/storage/ini_lists.h"
#include "common/storage/resources.h"
#include "common/storage/settings_files.h"
#include "platform/file_dialogs.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/pages/file_dialogs.h"
#include "ui/services/controls.h"
#include "ui/services/host_subclassing.h"
#include "ui/services/stored_presets.h"

#include <string>
#include <vector>

namespace vexl::ui {

namespace {

constexpr int kTextChars = 1025;
constexpr std::size_t kFullPathLimit = 259;
constexpr int kButtonNew = 5001;
constexpr int kButtonRead = 5002;
constexpr int kButtonDelete = 5003;
constexpr std::uint16_t kMaskPresetOpen = 0x100;
constexpr std::uint16_t kMaskSettingsFile = 0x200;
constexpr std::uint16_t kMaskBitmap = 0x400;
constexpr std::uint16_t kMaskOverlaySave = 0x800;
constexpr std::uint16_t kMaskOverlayRefer = 0x1000;
constexpr std::uint16_t kMaskSettingsSave = 0x2000;
constexpr std::uint16_t kPagePresetOpen = 4001;
constexpr int kPresetRows = 16;
constexpr std::uint32_t kLoadPresetTest = 4;
constexpr std::uint32_t kLoadSettingsTest = 0x20004;

constexpr std::uint32_t kMsgReadOnly = 374;
constexpr std::uint32_t kMsgPresetInUse = 375;
constexpr std::uint32_t kMsgCannotRead = 10023;
// A name that gives no usable file: no name, a path too long, an overlay
// name that is empty or of another extension.
constexpr std::uint32_t kMsgBadName = 10019;
constexpr std::uint32_t kMsgOtherExtension = 10025;
constexpr std::uint32_t kMsgOverwrite = 10026;
constexpr std::uint32_t kMsgCannotDelete = 10027;
constexpr std::uint32_t kMsgConfirmDelete = 10028;
constexpr std::uint32_t kMsgNoFile = 10043;
constexpr std::uint32_t kMsgTooManyPresets = 10049;
constexpr std::uint32_t kMsgOverlayExtension = 10060;

// Answers the context that WM_INITDIALOG stored in DWLP_USER. It answers null when none was stored
// or when its workArea is null, so each handler tests just one pointer before touching workArea.
DriverContext* ContextOf(HWND dialog)
{
    auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return context != nullptr && context->workArea != nullptr ? context : nullptr;
}

// May answer null, and every caller then returns FALSE without checking anything.
PageDesc* PageOf(DriverContext* context) { return FindPage(context, context->currentPageId); }

// Shows the loaded message as a warning box titled with the printer name and answers what
// MessageBoxW returns. Without okCancel the box has only an OK button, so callers ignore the
// answer.
int Ask(DriverContext* context, HWND dialog, std::uint32_t id, bool okCancel)
{
    std::vector<WCHAR> text(kTextChars, 0);
    LoadUiString(context, id, text.data(), kTextChars, TRUE);
    return MessageBoxW(dialog, text.data(), context->workArea->printerName,
                       MB_ICONWARNING | (okCancel ? MB_OKCANCEL : 0));
}

// Text longer than kTextChars - 1 characters is cut off by GetDlgItemTextW.
std::u16string ReadEdit(HWND dialog)
{
    std::vector<WCHAR> text(kTextChars, 0);
    GetDlgItemTextW(dialog, edt1, text.data(), kTextChars);
    return std::u16string(text.data());
}

// A name with '*' or '?' is a pattern rather than a file, so the checks return FALSE and leave it
// to the dialog's own OK handling.
bool HasWildcard(const std::u16string& name) { return name.find_first_of(u"*?") != std::u16string::npos; }

// A name counts as absolute when it starts at a backslash or has a colon as its second character:
// "\sets\a" and "c:a" both count.
bool IsAbsolute(const std::u16string& name) { return (!name.empty() && name[0] == u'\\') || (name.size() > 1 && name[1] == u':'); }

// The folder the dialog shows: the drive root of lst2's first row, then
// each further row up to the selected one, with a backslash after each.
std::u16string CurrentFolder(HWND dialog)
{
    // Example: rows "c:\", "work" and "sets" with row 2 selected give "c:\work\sets\". With no
    // selection, LB_GETCURSEL answers -1 and only the first row is used. Without lst2, or when row
    // 0 cannot be read, the folder is empty.
    std::vector<WCHAR> row(kTextChars, 0);
    HWND folders = GetDlgItem(dialog, lst2);
    if (folders == nullptr) return {};
    const auto selected = static_cast<int>(SendMessageW(folders, LB_GETCURSEL, 0, 0));
    std::u16string folder;
    if (SendMessageW(folders, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row.data())) < 0) return {};
    folder = row.data();
    for (int i = 1; i <= selected; ++i) {
        row[0] = 0;
        SendMessageW(folders, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row.data()));
        folder += row.data();
        folder += u'\\';
    }
    return folder;
}

// The default extension of the page: its default filter without the '*'.
std::u16string DefaultExtension(const PageDesc* page)
{
    // Example: a filter "*.abc" gives ".abc". A page without a filter gives an empty extension,
    // and completing a name then leaves it unchanged.
    std::u16string filter(DefaultFileFilter(page) ? DefaultFileFilter(page) : u"");
    if (!filter.empty() && filter[0] == u'*') filter.erase(0, 1);
    return filter;
}

// Appends the page's extension when the last part of the name has no '.'.
std::u16string Completed(const PageDesc* page, std::u16string name)
{
    // The backward scan stops at a backslash, so a dot in a folder name does not count:
    // "old.v\plan" gets the extension, "plan.txt" and "plan." stay as they are.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == u'.') return name;
        if (name[i] == u'\\') break;
    }
    return name + DefaultExtension(page);
}

bool HasDefaultExtension(const PageDesc* page, const std::u16string& name)
{
    // Only the last four characters are compared; a name shorter than four is compared whole.
    const std::u16string tail = name.size() >= 4 ? name.substr(name.size() - 4) : name;
    return MatchesDefaultExtension(page, tail.c_str()) != FALSE;
}

// Puts the page's extension in place of the name's, shows it in edt1 and
// answers it.
std::u16string ReplaceExtension(HWND dialog, const PageDesc* page)
{
    // The search for the dot stops before index 0, so a leading dot is not taken as an extension.
    // Example: with ".abc", "plan.txt" becomes "plan.abc" and "plan" becomes "plan.abc".
    std::u16string name = ReadEdit(dialog);
    const std::u16string extension = DefaultExtension(page);
    std::size_t dot = std::u16string::npos;
    for (std::size_t i = name.size(); i-- > 1;) {
        if (name[i] == u'.') {
            dot = i;
            break;
        }
    }
    if (dot != std::u16string::npos)
        name = name.substr(0, dot + 1) + (extension.size() > 1 ? extension.substr(1) : u"");
    else
        name += extension;
    SetDlgItemTextW(dialog, edt1, name.c_str());
    return name;
}

std::u16string FullPath(HWND dialog, const std::u16string& name)
{
    // Relative names are prefixed with the folder the dialog shows, which already ends in a
    // backslash.
    return IsAbsolute(name) ? name : CurrentFolder(dialog) + name;
}

// The IDOK command runs the hook again, through CheckOk, before the dialog's own handling.
void PressOk(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }

// A settings file loaded for a test inside a snapshot; TRUE when it loaded
// without an error.
bool LoadsForTest(DriverContext* context, const std::u16string& path, std::uint32_t kind, bool writeBack)
{
    // The load, and any write back, happen between the push and the pop, and the result is cleared
    // first so that the error read afterwards comes from this load.
    PushSettingsSnapshot(context);
    context->workArea->settingsFileResult = 0;
    // A file written back keeps the preset name and comment it had, none
    // when it had none: never those of the preset in force.
    for (const std::uint16_t id : {wdmPresetName, wdmPresetComment})
        if (SettingItemDescriptor* item = FindItem(context, id)) SetItemString(context, item, u"");
    LoadSettingsFile(context->printer, path.c_str(), kind, context);
    const bool loaded = GetSettingsFileError(context) == 0;
    if (loaded && writeBack) SaveSettingsFile(context->printer, path.c_str(), kind, context);
    PopSettingsSnapshot(context, TRUE);
    return loaded;
}

UINT_PTR Accept(DriverContext* context)
{
    // FALSE lets the dialog go on with its own OK handling and close; accepted tells the caller
    // the name passed.
    context->workArea->pageEngine.accepted = 1;
    return FALSE;
}

// The names typed on the preset-open page: a name with blanks stays one
// when it names a file of the folder shown.
std::vector<std::u16string> ChosenNames(HWND dialog, const PageDesc* page, const std::u16string& text)
{
    // The predicate completes the candidate name, makes it a full path and accepts it only when it
    // exists and is no folder.
    return SplitFileNames(text, [dialog, page](const std::u16string& name) {
        const DWORD attributes = GetFileAttributesW(Completed(page, FullPath(dialog, name)).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    });
}

// Several preset files chosen on the preset-open page: each is completed
// and tested; edt1 then shows the whole completed list.
UINT_PTR CheckPresetFiles(DriverContext* context, HWND dialog, const PageDesc* page,
                          const std::vector<std::u16string>& names)
{
    // The new names take count - 1 extra rows. Example: with 14 presets, 3 names give 16 and are
    // refused, while 2 names give 15 and pass.
    if (GetPresetCount(context) + static_cast<int>(names.size()) - 1 >= kPresetRows) {
        Ask(context, dialog, kMsgTooManyPresets, false);
        return TRUE;
    }
    std::u16string shown;
    for (const std::u16string& name : names) {
        // A pattern among the names ends the check here, and the dialog's own handling takes over.
        if (HasWildcard(name)) return FALSE;
        const std::u16string completed = Completed(page, name);
        shown += (shown.empty() ? u"" : u" ") + completed;
        // edt1 is updated before each test, so when a name fails it shows the list up to and
        // including that name. Returning TRUE keeps the dialog open.
        SetDlgItemTextW(dialog, edt1, shown.c_str());
        if (!LoadsForTest(context, Completed(page, FullPath(dialog, completed)), kLoadPresetTest, false)) return TRUE;
    }
    return Accept(context);
}

UINT_PTR CheckOk(DriverContext* context, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Runs on every OK press before any check; the cancel path calls it too.
    ResetConflictGuard(context, message, wParam, lParam, FALSE);
    PageDesc* page = PageOf(context);
    if (page == nullptr) return FALSE;
    std::u16string name = ReadEdit(dialog);
    auto& action = context->workArea->pageEngine.fileActionCode;
    // Only the preset-open page splits a name with blanks. A single name found replaces the text;
    // when none is found the text stays as typed.
    if (page->pageId == kPagePresetOpen && name.find(u' ') != std::u16string::npos) {
        const std::vector<std::u16string> names = ChosenNames(dialog, page, name);
        if (names.size() > 1) return CheckPresetFiles(context, dialog, page, names);
        if (!names.empty()) name = names.front();
    }
    if (HasWildcard(name)) return FALSE;
    name = Completed(page, name);
    // The completed name is put back in edt1 because the dialog's own OK handling reads it from
    // there.
    SetDlgItemTextW(dialog, edt1, name.c_str());

    // The sheetMask bits are tested in a fixed order and the first one set decides the checks;
    // kMaskPresetOpen only chooses whether a loaded file is written back.
    const std::uint16_t mask = page->sheetMask;
    if (mask & kMaskBitmap) {
        HANDLE file = nullptr;
        // The bitmap is opened only to prove it can be read, and its handle is closed at once.
        if (!OpenBitmapFile(FullPath(dialog, name).c_str(), &file)) {
            Ask(context, dialog, kMsgNoFile, false);
            return TRUE;
        }
        CloseHandle(file);
        return Accept(context);
    }
    if (mask & kMaskOverlaySave) {
        if (name.empty()) {
            Ask(context, dialog, kMsgBadName, false);
            return TRUE;
        }
        // A name of another extension passes only when the user confirms; edt1 and name then carry
        // the page's extension, and an existing file of that name needs a second confirmation.
        if (!HasDefaultExtension(page, name)) {
            if (Ask(context, dialog, kMsgOverlayExtension, true) != IDOK) return TRUE;
            name = ReplaceExtension(dialog, page);
        }
        if (CanOpenFile(FullPath(dialog, name).c_str()) && Ask(context, dialog, kMsgOverwrite, true) != IDOK)
            return TRUE;
        return Accept(context);
    }
    if (mask & kMaskOverlayRefer) {
        // A referred overlay must already exist and carry the page's extension.
        if (!CanOpenFile(FullPath(dialog, name).c_str())) {
            Ask(context, dialog, kMsgNoFile, false);
            return TRUE;
        }
        if (!HasDefaultExtension(page, name)) {
            Ask(context, dialog, kMsgBadName, false);
            return TRUE;
        }
        return Accept(context);
    }
    if (mask & kMaskSettingsSave) {
        std::u16string path;
        // Drive-qualified names are kept. A name rooted at a backslash gets the drive of the
        // folder shown: "\sets\a" under "c:\work\" gives "c:\sets\a". Any other name is appended
        // to the folder.
        if (name.size() > 1 && name[1] == u':')
            path = name;
        else if (!name.empty() && name[0] == u'\\')
            path = CurrentFolder(dialog).substr(0, 3) + name.substr(1);
        else
            path = CurrentFolder(dialog) + name;
        path = Completed(page, path);
        if (path.size() >= kFullPathLimit) {
            Ask(context, dialog, kMsgBadName, false);
            return TRUE;
        }
        const bool exists = CanOpenFile(path.c_str()) != FALSE;
        if (!exists && !HasDefaultExtension(page, path)) {
            if (Ask(context, dialog, kMsgOtherExtension, true) != IDOK) return TRUE;
            // The replaced name goes to edt1, where the dialog's own handling reads it after FALSE
            // is returned.
            ReplaceExtension(dialog, page);
        } else if (exists && Ask(context, dialog, kMsgOverwrite, true) != IDOK) {
            return TRUE;
        }
        action = kButtonNew;
        return FALSE;
    }
    // On the settings-file page, OK without a button acts as NEW. The action is set, then the NEW
    // command runs CheckButton; if that passes, it presses OK again, and the action test below
    // then accepts. TRUE keeps this first press from closing the dialog.
    if ((mask & kMaskSettingsFile) && action == 0) {
        action = kButtonNew;
        SendMessageW(dialog, WM_COMMAND, kButtonNew, 0);
        return TRUE;
    }
    // NEW needs no load test, because the file may not exist yet.
    if (action == kButtonNew) return Accept(context);
    const std::u16string path = Completed(page, FullPath(dialog, ReadEdit(dialog)));
    // A loaded file is written back only on a preset-open page, and only when the printer's
    // section name differs, ignoring case, from the driver name.
    const bool writeBack = (mask & kMaskPresetOpen) != 0 &&
                           lstrcmpiW(GetPrinterSectionName(context), GetDriverName(context)) != 0;
    if (!LoadsForTest(context, path, kLoadSettingsTest, writeBack)) return TRUE;
    return Accept(context);
}

// Whether the name names a file: not empty, and neither ending in a folder
// nor with an empty part before its extension.
bool NamesFile(const std::u16string& name)
{
    // Examples: "plan" and "dir\plan.x" name files. ".x", "dir\.x", "dir\" and also "dir\plan" do
    // not, because a name with a folder part must end in an extension.
    if (name.empty()) return false;
    std::size_t i = name.size();
    while (i-- > 0)
        if (name[i] == u'.' || name[i] == u'\\') break;
    // After the loop ends without finding a dot or backslash, i has wrapped from 0 to npos.
    if (i == std::u16string::npos) return true;
    if (i == 0) return false;
    return name[i] != u'\\' && name[i - 1] != u'\\';
}

UINT_PTR CheckButton(DriverContext* context, HWND dialog, int button)
{
    PageDesc* page = PageOf(context);
    if (page == nullptr) return FALSE;
    std::u16string name = ReadEdit(dialog);
    // A pattern makes the dialog apply it through the OK path, where CheckOk leaves patterns to
    // the dialog.
    if (HasWildcard(name)) {
        PressOk(dialog);
        return FALSE;
    }
    if (!NamesFile(name)) {
        // Only NEW warns about a name that is no file; READ and DEL do nothing.
        if (button == kButtonNew) Ask(context, dialog, kMsgBadName, false);
        return FALSE;
    }
    std::u16string path = Completed(page, FullPath(dialog, name));
    if (path.size() >= kFullPathLimit) {
        Ask(context, dialog, kMsgBadName, false);
        return TRUE;
    }
    // A missing file cannot be read or deleted. For NEW, a name of another extension may still be
    // switched to the page's extension once the user confirms.
    if (!CanOpenFile(path.c_str())) {
        if (button == kButtonDelete) {
            Ask(context, dialog, kMsgCannotDelete, false);
            return FALSE;
        }
        if (button == kButtonRead) {
            Ask(context, dialog, kMsgCannotRead, false);
            return FALSE;
        }
        if (!HasDefaultExtension(page, path)) {
            if (Ask(context, dialog, kMsgOtherExtension, true) != IDOK) return FALSE;
            path = Completed(page, FullPath(dialog, ReplaceExtension(dialog, page)));
        }
    } else {
        if (!HasDefaultExtension(page, path)) {
            if (Ask(context, dialog, kMsgOtherExtension, true) != IDOK) return FALSE;
            path = Completed(page, FullPath(dialog, ReplaceExtension(dialog, page)));
        }
        // Pages that save overlays skip the write-protection, overwrite and in-use tests.
        if ((page->sheetMask & kMaskOverlaySave) == 0) {
            if (!IsPresetWritable(context, path.c_str())) {
                Ask(context, dialog, kMsgReadOnly, false);
                return FALSE;
            }
            if (button == kButtonNew && Ask(context, dialog, kMsgOverwrite, true) != IDOK) return FALSE;
            if (button == kButtonDelete && IsPresetFileInUse(context, path.c_str())) {
                Ask(context, dialog, kMsgPresetInUse, false);
                return FALSE;
            }
        }
    }
    if (button == kButtonDelete) {
        if (Ask(context, dialog, kMsgConfirmDelete, true) != IDOK) return FALSE;
        // Overlay files are deleted here directly. The filter then put in edt1 is a pattern, so
        // the OK press only makes the dialog apply it.
        if (page->sheetMask & kMaskOverlaySave) {
            DeleteFileW(path.c_str());
            SetDlgItemTextW(dialog, edt1, DefaultFileFilter(page));
            PressOk(dialog);
            return FALSE;
        }
    }
    // The OK press runs CheckOk with this action already set, and the launcher carries it out
    // after the dialog closes.
    context->workArea->pageEngine.fileActionCode = button;
    PressOk(dialog);
    return FALSE;
}

}  // namespace

UINT_PTR SettingsFileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* block = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        // The context arrives in the OPENFILENAMEW block's lCustData and stays in DWLP_USER for
        // every later message.
        SetWindowLongPtrW(dialog, DWLP_USER, block != nullptr ? block->lCustData : 0);
        if (IsVistaOrLater())
            SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) & ~LONG_PTR{WS_EX_CONTEXTHELP});
        RestoreHostSubclassing(reinterpret_cast<DriverContext*>(GetWindowLongPtrW(dialog, DWLP_USER)), dialog);
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return TRUE;
    case WM_COMMAND:
        break;
    default:
        return FALSE;
    }
    DriverContext* context = ContextOf(dialog);
    const int id = LOWORD(wParam);
    switch (id) {
    case IDOK:
        return context != nullptr ? CheckOk(context, dialog, message, wParam, lParam) : FALSE;
    case IDCANCEL:
        // The guard is reset even when no context is known; accepted is cleared so the caller sees
        // the dialog as cancelled.
        ResetConflictGuard(context, message, wParam, lParam, FALSE);
        if (context != nullptr) context->workArea->pageEngine.accepted = 0;
        return FALSE;
    case cmb1:
        // A new file type puts the page's default filter in edt1 and presses OK, which only
        // refreshes the listing, because the filter is a pattern.
        if (HIWORD(wParam) == CBN_SELCHANGE && context != nullptr) {
            if (PageDesc* page = PageOf(context)) {
                SetDlgItemTextW(dialog, edt1, DefaultFileFilter(page));
                PressOk(dialog);
            }
        }
        return TRUE;
    case kButtonNew:
    case kButtonRead:
    case kButtonDelete:
        return context != nullptr ? CheckButton(context, dialog, id) : FALSE;
    default:
        return FALSE;
    }
}

}  // namespace vexl::ui
