// The file pages: which dialog a page opens, with its filter, title,
// initial file and folder, and the folder remembered per kind.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/file_dialogs.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

BOOL IsFileDialogPage(const PageDesc* page);
BOOL IsNotFileDialogPage(const PageDesc* page);
const WCHAR* DefaultFileFilter(const PageDesc* page);
BOOL MatchesDefaultExtension(const PageDesc* page, const WCHAR* tail);
void PrepareFileDialog(DriverContext* context, PageDesc* page, OPENFILENAMEW* block);
BOOL RunFileDialog(DriverContext* context, PageDesc* page, OPENFILENAMEW* block, WCHAR* fileName);
const WCHAR* RememberedFolderKey(const PageDesc* page);
int ReadRememberedFolder(DriverContext* context, const PageDesc* page, WCHAR* out);
void RememberFileFolder(DriverContext* context, const PageDesc* page, const WCHAR* path);

}  // namespace vexl::ui
