// The old-style open and save dialogs over the machine's files. The dialog
// runs as a modal dialog of its template; its procedure calls the caller's
// hook first and does the default work for what the hook leaves.
#include "platform/file_dialogs.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/resources.h"

#include "user/dialog_template_writer.h"
#include "user/system_texts.h"
#include "user/windows_state.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vexl::windows {
namespace {

// Runs the old-style open and save dialogs. RunFileDialog checks the OPENFILENAMEW, picks the
// starting folder and runs a modal dialog from either the caller's template or a plain one built
// here, passing a FileDialog record as the init parameter. FileDialogProc registers that record by
// window on WM_INITDIALOG and gives every later message to the caller's hook first. For whatever
// the hook leaves, it refills the folder list, file list and filter box, and turns OK into a path
// written back into the structure. The record's folder and pattern are the state every refill
// reads, and the last error sits in a global that CommDlgExtendedError returns.
struct FileDialog {
    // The caller's structure: read for flags, filter, buffers, title and hook, and written with
    // the result and the chosen filter index.
    OPENFILENAMEW* ofn = nullptr;
    bool save = false;
    // Every change keeps the trailing backslash, through WithBackslash or an appended one, because
    // FillFolders steps from one backslash to the next and counts a part only when a backslash
    // ends it.
    std::u16string folder;   // the current folder, ending in a backslash
    std::u16string pattern;  // the filter the files are shown by, e.g. "*.ini;*.txt"
    // Rows before this index in lst2 are the path down to the current folder, and rows from it on
    // are its subfolders. A double-click uses this to decide between going up and going in, and
    // DrawFolderRow uses it to set indents.
    int folderDepth = 0;     // the rows of the folder list that lead to the current folder
    // Raised only while DefaultOk runs, so an OK that arrives during that time can see how deep it
    // is.
    int okDepth = 0;         // OK handled inside a hook's own OK
};

// The value CommDlgExtendedError returns. RunFileDialog clears it on entry, so it describes only
// the most recent call.
DWORD g_lastError = 0;

// Every open dialog's record, keyed by its window; the function-local static is built on first
// use.
std::map<HWND, FileDialog*>& Dialogs()
{
    static std::map<HWND, FileDialog*> dialogs;
    return dialogs;
}

// Null for a window that has not had WM_INITDIALOG here or is past WM_NCDESTROY, and
// FileDialogProc then does nothing with the message.
FileDialog* DialogFor(HWND window)
{
    const auto found = Dialogs().find(window);
    return found == Dialogs().end() ? nullptr : found->second;
}

// Appends one backslash unless one is already last; an empty path becomes a lone backslash.
std::u16string WithBackslash(std::u16string path)
{
    if (path.empty() || path.back() != u'\\') path += u'\\';
    return path;
}

// The pairs of a filter string: display text and pattern, each terminated,
// the list ended by an empty text.
std::vector<std::pair<std::u16string, std::u16string>> FilterPairs(LPCWSTR filter)
{
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    // For "Text\0*.txt\0All\0*.*\0\0" this gives (Text, *.txt) and (All, *.*). A text with no
    // pattern after it ends the list and is dropped, and a null filter gives no pairs.
    for (const WCHAR* at = filter; at != nullptr && *at != 0;) {
        std::u16string text = at;
        at += text.size() + 1;
        if (*at == 0) break;
        std::u16string pattern = at;
        at += pattern.size() + 1;
        pairs.emplace_back(std::move(text), std::move(pattern));
    }
    return pairs;
}

bool HasWildcard(std::u16string_view text)
{
    return text.find_first_of(u"*?") != std::u16string_view::npos;
}

char16_t Fold(char16_t c)
{
    // Only ASCII a-z are raised, so case is ignored for those letters alone.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// A name against one pattern with * and ?, without regard to case.
bool Matches(std::u16string_view name, std::u16string_view pattern)
{
    if (pattern.empty()) return name.empty();
    // A leading * tries every split of the name, from matching nothing up to the whole rest, and ?
    // takes any one character. E.g. "A.TXT" against "*.txt": skipping 1 leaves ".TXT", which
    // matches ".txt" letter by letter after folding.
    if (pattern.front() == u'*') {
        for (std::size_t skip = 0; skip <= name.size(); ++skip)
            if (Matches(name.substr(skip), pattern.substr(1))) return true;
        return false;
    }
    if (name.empty()) return false;
    if (pattern.front() != u'?' && Fold(pattern.front()) != Fold(name.front())) return false;
    return Matches(name.substr(1), pattern.substr(1));
}

bool MatchesAny(std::u16string_view name, std::u16string_view patterns)
{
    std::size_t start = 0;
    // Splits at ';' and tries each piece. "*.ini;*.txt" tests *.ini, then *.txt. Because the loop
    // runs on while start equals the size, a trailing ';' or an empty list yields an empty piece,
    // which matches only an empty name.
    while (start <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(u';', start), patterns.size());
        if (Matches(name, patterns.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

// The 8.3 form of a name: upper case, blanks and extra dots dropped, long
// parts cut to six characters and "~1".
std::u16string ShortName(std::u16string_view name)
{
    // E.g. "long file.text": the base becomes "LONGFILE", the extension "TEXT". It does not fit,
    // so the result is "LONGFI~1.TEX". With no dot, the whole name is the base and there is no
    // extension.
    const std::size_t dot = name.rfind(u'.');
    std::u16string base, extension;
    // Before the last dot, or over the whole name when there is none, blanks and earlier dots are
    // dropped from the base.
    for (std::size_t i = 0; i < std::min(dot, name.size()); ++i)
        if (name[i] != u' ' && name[i] != u'.') base += Fold(name[i]);
    if (dot != std::u16string_view::npos)
        for (char16_t c : name.substr(dot + 1))
            if (c != u' ') extension += Fold(c);
    // A name fits as it is only with at most 8 and 3 characters, no blank and at most one dot.
    // Otherwise the suffix is always ~1 and is never counted up.
    const bool fits = base.size() <= 8 && extension.size() <= 3 && name.find(u' ') == std::u16string_view::npos &&
                      std::count(name.begin(), name.end(), u'.') <= 1;
    if (!fits) base = base.substr(0, 6) + u"~1";
    return extension.empty() ? base : base + u"." + extension.substr(0, 3);
}

std::u16string Shown(const FileDialog& d, std::u16string name)
{
    // Files are listed in 8.3 form when the caller set OFN_NOLONGNAMES. Folder rows are not
    // converted.
    return (d.ofn->Flags & OFN_NOLONGNAMES) ? ShortName(name) : name;
}

// The folder list: the drive's root and each folder down to the current one
// (the current one chosen), then the current folder's own folders, sorted;
// the text above the list names the current folder.
void FillFolders(HWND dialog, FileDialog& d)
{
    SendDlgItemMessageW(dialog, lst2, LB_RESETCONTENT, 0, 0);
    std::size_t start = 0;
    int count = 0;
    // For "C:\Work\Docs\" the path rows are "C:\", "Work" and "Docs", giving depth 3. The first
    // part keeps its backslash, so the root reads as a drive.
    while (start < d.folder.size()) {
        const std::size_t end = d.folder.find(u'\\', start);
        const std::u16string part = count == 0 ? d.folder.substr(0, end + 1) : d.folder.substr(start, end - start);
        SendDlgItemMessageW(dialog, lst2, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(part.c_str()));
        ++count;
        start = end + 1;
    }
    d.folderDepth = count;
    std::vector<std::u16string> children;
    WIN32_FIND_DATAW found{};
    // Enumerates everything in the folder and keeps only directories other than . and ..; a folder
    // that cannot be read just lists no children.
    HANDLE find = FindFirstFileW((d.folder + u"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name = found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && name != u"." && name != u"..")
                children.push_back(name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // Sorted by code unit, so upper-case names come before lower-case ones.
    std::sort(children.begin(), children.end());
    for (const std::u16string& name : children)
        SendDlgItemMessageW(dialog, lst2, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(name.c_str()));
    // Selects the last path row, which is the current folder.
    SendDlgItemMessageW(dialog, lst2, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
    // The label drops the trailing backslash except at a root such as "C:\", whose size is 3.
    const std::u16string shown = d.folder.size() > 3 ? d.folder.substr(0, d.folder.size() - 1) : d.folder;
    SetDlgItemTextW(dialog, stc1, shown.c_str());
}

// The rows of the owner-drawn folder list and drive box: a small folder
// (or drive) sign and the name, the folders indented by their depth.
void DrawFolderRow(HWND dialog, const FileDialog& d, const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    // The background is painted even for the empty row (itemID -1) that a box draws when it has no
    // items; that case returns right after.
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID == static_cast<UINT>(-1)) return;
    // Serves both lst2 and cmb2, and which one decides the message pair used to read the row's
    // text.
    const bool folders = item.CtlID == static_cast<UINT>(lst2);
    const UINT lengthMessage = folders ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
    const UINT textMessage = folders ? LB_GETTEXT : CB_GETLBTEXT;
    const LRESULT length = SendDlgItemMessageW(dialog, static_cast<int>(item.CtlID), lengthMessage, item.itemID, 0);
    if (length < 0) return;
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendDlgItemMessageW(dialog, static_cast<int>(item.CtlID), textMessage, item.itemID,
                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    const int row = static_cast<int>(item.itemID);
    // Path rows are indented 6 pixels per level, and subfolder rows stop at folderDepth, one step
    // past the current folder. E.g. with depth 3, row 1 sits at 6, the current folder at 12 and
    // subfolders at 18.
    const int indent = folders ? 6 * std::min(row, d.folderDepth) : 0;
    const LONG middle = (item.rcItem.top + item.rcItem.bottom) / 2;
    // A 13 by 10 box centred on the row, filled in one colour for folders and another for drives.
    // The brush is created and deleted for each row.
    RECT sign{item.rcItem.left + 2 + indent, middle - 5, item.rcItem.left + 15 + indent, middle + 5};
    HBRUSH fill = CreateSolidBrush(folders ? RGB(240, 200, 80) : RGB(192, 192, 192));
    FillRect(dc, &sign, fill);
    DeleteObject(fill);
    FrameRect(dc, &sign, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT label{sign.right + 4, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void FillFiles(HWND dialog, const FileDialog& d)
{
    // Lists the current folder's files, not directories, whose names match any piece of d.pattern.
    // They are added in their shown form, sorted first.
    SendDlgItemMessageW(dialog, lst1, LB_RESETCONTENT, 0, 0);
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((d.folder + u"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && MatchesAny(found.cFileName, d.pattern))
                names.push_back(Shown(d, found.cFileName));
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    std::sort(names.begin(), names.end());
    for (const std::u16string& name : names)
        SendDlgItemMessageW(dialog, lst1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

void InitControls(HWND dialog, FileDialog& d)
{
    // Must run before the first refill, because it sets d.pattern, which FillFiles reads.
    const auto filters = FilterPairs(d.ofn->lpstrFilter);
    for (const auto& [text, pattern] : filters)
        SendDlgItemMessageW(dialog, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // nFilterIndex counts from 1, and 0 is taken as the first filter. E.g. 2 selects row 1. An
    // index past the list leaves the box unselected and shows every file through *.*.
    const std::size_t index = d.ofn->nFilterIndex > 0 ? d.ofn->nFilterIndex - 1 : 0;
    if (index < filters.size()) {
        SendDlgItemMessageW(dialog, cmb1, CB_SETCURSEL, index, 0);
        d.pattern = filters[index].second;
    } else {
        d.pattern = u"*.*";
    }
    // The drive box gets one entry, the folder's first two characters, e.g. "C:".
    const std::u16string drive = d.folder.substr(0, 2);
    SendDlgItemMessageW(dialog, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.c_str()));
    SendDlgItemMessageW(dialog, cmb2, CB_SETCURSEL, 0, 0);
    if (d.ofn->lpstrFile != nullptr && d.ofn->nMaxFile > 0) {
        // The initial name ends at its terminator or at the end of the buffer.
        const std::u16string_view buffer(d.ofn->lpstrFile, d.ofn->nMaxFile);
        // When the buffer has no terminator, find returns npos and the whole buffer is read.
        const std::u16string initial(buffer.substr(0, buffer.find(u'\0')));
        SetDlgItemTextW(dialog, edt1, initial.c_str());
    }
    if (d.ofn->lpstrTitle != nullptr) SetWindowTextW(dialog, d.ofn->lpstrTitle);
    FillFolders(dialog, d);
    FillFiles(dialog, d);
}

std::u16string ItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    // A missing control gives empty text. The buffer has one extra character for the terminator
    // GetWindowTextW writes and is trimmed afterwards.
    const int length = item ? GetWindowTextLengthW(item) : 0;
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    if (item) GetWindowTextW(item, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Puts the result into lpstrFile; false (FNERR_BUFFERTOOSMALL, the size
// needed in its first word) when it does not fit.
bool StoreResult(HWND dialog, FileDialog& d, const std::u16string& result, std::size_t offset)
{
    OPENFILENAMEW& ofn = *d.ofn;
    // The text plus its terminator must fit in nMaxFile. E.g. a 20-character path needs at least
    // 21. Otherwise 21 goes into the first character when the buffer holds two, and the dialog
    // ends as a failure.
    if (ofn.lpstrFile == nullptr || result.size() + 1 > ofn.nMaxFile) {
        g_lastError = FNERR_BUFFERTOOSMALL;
        if (ofn.lpstrFile != nullptr && ofn.nMaxFile >= 2) ofn.lpstrFile[0] = static_cast<WCHAR>(result.size() + 1);
        EndDialog(dialog, FALSE);
        return false;
    }
    result.copy(ofn.lpstrFile, result.size());
    ofn.lpstrFile[result.size()] = 0;
    ofn.nFileOffset = static_cast<WORD>(offset);
    const std::size_t dot = result.rfind(u'.');
    // Points past the last dot of the name part. It points at the terminator instead when that dot
    // lies in the folder part, a blank follows it, or there is no dot. E.g. "C:\A\b.txt" with
    // offset 5 gives 7.
    ofn.nFileExtension = static_cast<WORD>(
        dot != std::u16string::npos && dot >= offset && result.find(u' ', dot) == std::u16string::npos ? dot + 1
                                                                                                       : result.size());
    if (ofn.lpstrFileTitle != nullptr && ofn.nMaxFileTitle > 0) {
        const std::u16string title = result.substr(offset);
        // The title is cut to fit nMaxFileTitle, terminator included, instead of failing.
        const std::size_t take = std::min<std::size_t>(title.size(), ofn.nMaxFileTitle - 1);
        title.copy(ofn.lpstrFileTitle, take);
        ofn.lpstrFileTitle[take] = 0;
    }
    EndDialog(dialog, TRUE);
    return true;
}

void DefaultOk(HWND dialog, FileDialog& d)
{
    const std::u16string text = ItemText(dialog, edt1);
    // Empty text does nothing and leaves the dialog open.
    if (text.empty()) return;
    if (HasWildcard(text)) {
        // A typed wildcard becomes the file list's filter until the filter box changes again.
        d.pattern = text;
        FillFiles(dialog, d);
        return;
    }
    // Only a drive-letter form counts as absolute; anything else is joined to the current folder.
    const bool absolute = text.size() >= 2 && text[1] == u':';
    const std::u16string path = absolute ? text : d.folder + text;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // An existing folder is entered instead of returned: the edit is cleared and both lists are
    // refilled.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        d.folder = WithBackslash(path);
        SetDlgItemTextW(dialog, edt1, u"");
        FillFolders(dialog, d);
        FillFiles(dialog, d);
        return;
    }
    if ((d.ofn->Flags & OFN_ALLOWMULTISELECT) && !absolute) {
        // The old-style list: the folder, then each name after a blank.
        std::u16string folder = d.folder.size() > 3 ? d.folder.substr(0, d.folder.size() - 1) : d.folder;
        StoreResult(dialog, d, folder + u" " + text, folder.size() + 1);
        return;
    }
    const std::size_t slash = path.rfind(u'\\');
    // The name starts after the last backslash, and a path with none gives offset 0.
    StoreResult(dialog, d, path, slash == std::u16string::npos ? 0 : slash + 1);
}

INT_PTR FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The record arrives only as this message's parameter, so it is registered before anything
        // else. The hook's init call gets the OPENFILENAMEW instead, and its return value is
        // passed on.
        auto* d = reinterpret_cast<FileDialog*>(lParam);
        Dialogs()[dialog] = d;
        InitControls(dialog, *d);
        if ((d->ofn->Flags & OFN_ENABLEHOOK) && d->ofn->lpfnHook)
            return static_cast<INT_PTR>(d->ofn->lpfnHook(dialog, message, wParam, reinterpret_cast<LPARAM>(d->ofn)));
        return TRUE;
    }
    FileDialog* d = DialogFor(dialog);
    if (d == nullptr) return FALSE;
    // The entry is removed at WM_NCDESTROY, after which DialogFor gives null for this window.
    if (message == WM_NCDESTROY) {
        Dialogs().erase(dialog);
        return FALSE;
    }
    // A hook returning nonzero takes the message over, and the default work is skipped. Here it
    // sees the message's own lParam.
    if ((d->ofn->Flags & OFN_ENABLEHOOK) && d->ofn->lpfnHook && d->ofn->lpfnHook(dialog, message, wParam, lParam) != 0)
        return TRUE;
    if (message == WM_DRAWITEM && DialogFor(dialog) == d) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item == nullptr || (item->CtlID != static_cast<UINT>(lst2) && item->CtlID != static_cast<UINT>(cmb2)))
            return FALSE;
        DrawFolderRow(dialog, *d, *item);
        return TRUE;
    }
    if (message != WM_COMMAND || DialogFor(dialog) != d) return FALSE;
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == IDOK) {
        // A hook may send OK again from its own OK; one level is enough.
        if (d->okDepth > 1) return TRUE;
        ++d->okDepth;
        DefaultOk(dialog, *d);
        --d->okDepth;
    } else if (id == IDCANCEL) {
        // Cancel clears the error, so CommDlgExtendedError reports 0 after the user cancels.
        g_lastError = 0;
        EndDialog(dialog, FALSE);
    } else if (id == lst1 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        const int row = static_cast<int>(SendDlgItemMessageW(dialog, lst1, LB_GETCURSEL, 0, 0));
        if (row >= 0) {
            const int length = static_cast<int>(SendDlgItemMessageW(dialog, lst1, LB_GETTEXTLEN, row, 0));
            std::u16string name(static_cast<std::size_t>(std::max(0, length)) + 1, u'\0');
            SendDlgItemMessageW(dialog, lst1, LB_GETTEXT, row, reinterpret_cast<LPARAM>(name.data()));
            SetDlgItemTextW(dialog, edt1, name.c_str());
            if (code == LBN_DBLCLK) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    } else if (id == lst2 && code == LBN_DBLCLK) {
        const int row = static_cast<int>(SendDlgItemMessageW(dialog, lst2, LB_GETCURSEL, 0, 0));
        // Rows from folderDepth on are subfolders, and rows before it are parts of the current
        // path.
        if (row >= d->folderDepth) {
            // One of the current folder's own folders: into it.
            const int length = static_cast<int>(SendDlgItemMessageW(dialog, lst2, LB_GETTEXTLEN, row, 0));
            std::u16string name(static_cast<std::size_t>(std::max(0, length)) + 1, u'\0');
            SendDlgItemMessageW(dialog, lst2, LB_GETTEXT, row, reinterpret_cast<LPARAM>(name.data()));
            name.resize(static_cast<std::size_t>(std::max(0, length)));
            // Appending the backslash keeps the rule that the folder ends in one.
            d->folder += name + u"\\";
            FillFolders(dialog, *d);
            FillFiles(dialog, *d);
            return FALSE;
        }
        std::size_t end = 0;
        // Going up keeps the folder up to the backslash after the selected part. E.g.
        // "C:\Work\Docs\" with row 1 finds the backslashes after "C:" and "Work", leaving
        // "C:\Work\"; row 0 leaves "C:\".
        for (int level = 0; level <= row && end != std::u16string::npos; ++level) end = d->folder.find(u'\\', end) + 1;
        // With no selection, row is -1, the loop does not run and nothing changes.
        if (row >= 0 && end != 0) {
            d->folder = d->folder.substr(0, end);
            FillFolders(dialog, *d);
            FillFiles(dialog, *d);
        }
    } else if (id == cmb1 && code == CBN_SELCHANGE) {
        const auto filters = FilterPairs(d->ofn->lpstrFilter);
        // The filters are parsed again each time, and the row indexes them in the order
        // InitControls added them. The choice is written back as a 1-based nFilterIndex for the
        // caller.
        const auto row = static_cast<std::size_t>(SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0));
        if (row < filters.size()) {
            d->pattern = filters[row].second;
            d->ofn->nFilterIndex = static_cast<DWORD>(row + 1);
            FillFiles(dialog, *d);
        }
    }
    return FALSE;
}

// The plain template of a dialog without one of the caller's, its texts in
// the language of the machine's locale.
std::vector<std::uint8_t> PlainTemplate(bool save)
{
    DialogTemplateWriter out(DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 280, 164,
                             SystemTextOf(save ? SystemText::kSaveAsCaption : SystemText::kOpenCaption), 8,
                             u"DejaVu Sans");
    out.item(WS_VISIBLE, 0xFFFF, WC_STATIC, SystemTextOf(SystemText::kFileName), 6, 6, 76, 9);
    out.item(WS_VISIBLE | SS_NOPREFIX, stc1, WC_STATIC, u"", 110, 18, 98, 9);
    out.item(WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, edt1, WC_EDIT, u"", 6, 16, 90, 12);
    // The file list sorts itself, but lst2 does not, because a row's position there encodes its
    // depth.
    out.item(WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, lst1, WC_LISTBOX, u"", 6, 32, 90,
             68);
    out.item(WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, lst2, WC_LISTBOX, u"", 110, 32, 92, 68);
    out.item(WS_VISIBLE | WS_BORDER | WS_TABSTOP | CBS_DROPDOWNLIST, cmb1, WC_COMBOBOX, u"", 6, 114, 90, 36);
    out.item(WS_VISIBLE | WS_BORDER | WS_TABSTOP | CBS_DROPDOWNLIST, cmb2, WC_COMBOBOX, u"", 110, 114, 92, 68);
    out.item(WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, WC_BUTTON,
             SystemTextOf(save ? SystemText::kSave : SystemText::kOk), 208, 6, 50, 14);
    out.item(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, WC_BUTTON, SystemTextOf(SystemText::kCancel), 208, 24,
             50, 14);
    return out.bytes();
}

BOOL RunFileDialog(LPOPENFILENAMEW ofn, bool save)
{
    g_lastError = 0;
    // A structure smaller than OPENFILENAMEW is refused with CDERR_STRUCTSIZE before anything else
    // is read from it.
    if (ofn == nullptr || ofn->lStructSize < sizeof(OPENFILENAMEW)) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    FileDialog dialog;
    dialog.ofn = ofn;
    dialog.save = save;
    // With no initial folder the dialog starts at "C:\", and a caller's folder gets its trailing
    // backslash here.
    dialog.folder = WithBackslash(ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? ofn->lpstrInitialDir : u"C:\\");
    // The record lives in this frame, and the modal call does not return until the dialog ends, so
    // its address stays valid for every message.
    const LPARAM param = reinterpret_cast<LPARAM>(&dialog);
    INT_PTR result = 0;
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        // Checked first, so a missing template is reported as CDERR_FINDRESFAILURE.
        if (FindResourceW(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG) == nullptr) {
            g_lastError = CDERR_FINDRESFAILURE;
            return FALSE;
        }
        result = DialogBoxParamW(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner, FileDialogProc, param);
    } else {
        // The template bytes are a local that outlives the modal call that reads them.
        const std::vector<std::uint8_t> plain = PlainTemplate(save);
        result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(plain.data()), ofn->hwndOwner,
                                         FileDialogProc, param);
    }
    // Only EndDialog's TRUE counts as success. FALSE from cancel or a failed store gives FALSE,
    // and so does -1 from a dialog that could not be created.
    return result == TRUE ? TRUE : FALSE;
}

}  // namespace
}  // namespace vexl::windows

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn)
{
    return vexl::windows::RunFileDialog(ofn, false);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn)
{
    return vexl::windows::RunFileDialog(ofn, true);
}

DWORD CommDlgExtendedError()
{
    // Zero after a success or a cancel; otherwise the code set by the last failure.
    return vexl::windows::g_lastError;
}
