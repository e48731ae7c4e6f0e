// Placeholders of the page engine functions that are not written yet;
// each goes when its real definition lands.
#pragma GCC diagnostic ignored "-Wunused-parameter"

#include "ui/pages/file_dialogs.h"

namespace vexl::ui {

BOOL IsFileDialogPage(const PageDesc* page) { return {}; }
BOOL IsNotFileDialogPage(const PageDesc* page) { return {}; }
const WCHAR* DefaultFileFilter(const PageDesc* page) { return {}; }
BOOL MatchesDefaultExtension(const PageDesc* page, const WCHAR* tail) { return {}; }
void PrepareFileDialog(DriverContext* context, PageDesc* page, OPENFILENAMEW* block) {}
BOOL RunFileDialog(DriverContext* context, PageDesc* page, OPENFILENAMEW* block, WCHAR* fileName) { return {}; }
const WCHAR* RememberedFolderKey(const PageDesc* page) { return {}; }
int ReadRememberedFolder(DriverContext* context, const PageDesc* page, WCHAR* out) { return {}; }
void RememberFileFolder(DriverContext* context, const PageDesc* page, const WCHAR* path) {}

}  // namespace vexl::ui
