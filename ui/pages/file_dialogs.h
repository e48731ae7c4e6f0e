// The file pages: which dialog a page opens, with its filter, title,
// initial file and folder, and the folder remembered per kind.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/file_dialogs.h"
#include "platform/win32.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexl::ui {

inline constexpr int kFileDialogTextChars = 1025;

// What the launcher hands to PrepareFileDialog and RunFileDialog: the dialog
// record (zero-filled, with its owner, instance, hook, default extension,
// filter index and custom data) followed by its four texts.
struct FileDialogBlock {
    OPENFILENAMEW dialog;
    WCHAR fileName[kFileDialogTextChars];
    WCHAR initialFolder[kFileDialogTextChars];
    WCHAR title[kFileDialogTextChars];
    WCHAR filter[kFileDialogTextChars];
};

BOOL IsFileDialogPage(const PageDesc* page);
BOOL IsNotFileDialogPage(const PageDesc* page);
const WCHAR* DefaultFileFilter(const PageDesc* page);
BOOL MatchesDefaultExtension(const PageDesc* page, const WCHAR* tail);
// block is the dialog record of a FileDialogBlock.
void PrepareFileDialog(DriverContext* context, PageDesc* page, OPENFILENAMEW* block);
BOOL RunFileDialog(DriverContext* context, PageDesc* page, OPENFILENAMEW* block, WCHAR* fileName);
// The hook of the colour-profile dialogs (0x4000 in the page's flags): the
// feature pages put theirs in place; the other kinds keep the launcher's.
void SetProfileFileDialogHook(LPOFNHOOKPROC hook);
const WCHAR* RememberedFolderKey(const PageDesc* page);
int ReadRememberedFolder(DriverContext* context, const PageDesc* page, WCHAR* out);
void RememberFileFolder(DriverContext* context, const PageDesc* page, const WCHAR* path);

// The names of the several-file form of the preset-open dialog, separated
// by blanks. A file name may hold blanks itself ("My Set.rst"): from each
// name on, the shortest run of blank-separated words that names a file
// (namesFile) is one name; a word that starts no such run stands alone.
std::vector<std::u16string> SplitFileNames(std::u16string_view names,
                                           const std::function<bool(const std::u16string&)>& namesFile);

// The last file a file dialog gave (kFileDialogTextChars characters) and the
// offset of its file name.
WCHAR* GetLastFilePath(DriverContext* context);
void SetLastFileNameOffset(DriverContext* context, int offset);
int GetLastFileNameOffset(DriverContext* context);

}  // namespace vexl::ui
