// Placeholders of the page engine functions that are not written yet;
// each goes when its real definition lands.
#pragma GCC diagnostic ignored "-Wunused-parameter"

#include "ui/pages/button_controls.h"
#include "ui/pages/file_dialogs.h"

namespace vexl::ui {

int PaintTrayLabel(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex, TrayLabelVariant variant) { return {}; }
int PaintTrayLabelFull(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex) { return {}; }
int PaintTrayLabelNoMedia(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex) { return {}; }
int PaintTrayLabelNameOnly(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex) { return {}; }
int PaintTrayLabelsOfPage(DriverContext* context, PageDesc* page, PageItem* item, UINT message) { return {}; }
void LoadButtonCaptionId(DriverContext* context, PageItem* item) {}
void ClearButtonCaptionId(DriverContext* context) {}
std::uint16_t GetComboItemIcon(const PageItem* item, std::uint16_t optionId) { return {}; }
std::uint16_t GetComboItemTip(const PageItem* item, std::uint16_t optionId) { return {}; }
int InitCaptionButton(DriverContext* context, PageDesc* page, PageItem* item) { return {}; }
int InitTwoPartCaptionButton(DriverContext* context, PageDesc* page, PageItem* item) { return {}; }
int NotifyButton(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam) { return {}; }
int DrawButtonControl(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
LRESULT ButtonControlProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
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
