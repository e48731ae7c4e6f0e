// Sub-dialogs (file dialogs, sub-sheets, modal dialogs) inside a settings
// snapshot, the settings-file dialog hook, and the small drawing and
// lookup helpers of the page engine.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/gdi.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// The fixed size of a control that the page lays out or measures.
struct CellSize {
    std::uint16_t controlId;
    std::int16_t width;
    std::int16_t height;
};

// The install-scenario package and the text export that a settings file
// written or deleted in the settings-file dialog takes with it (the pages do
// not reach the install floor: the library puts them in place). Without
// them only the chosen file is written or deleted.
struct SettingsFilePackageSteps {
    BOOL (*makeScenarioPath)(const WCHAR* chosenFile, WCHAR* packagePath, DriverContext* context);
    BOOL (*exportInstallScenario)(const WCHAR* chosenFile, const WCHAR* packagePath, DriverContext* context);
    BOOL (*deleteScenarioFolder)(const WCHAR* packagePath);
    BOOL (*deleteScenarioPackage)(const WCHAR* chosenFile, DriverContext* context);
    BOOL (*exportSettingsText)(HANDLE printer, const WCHAR* path, std::uint32_t flags, DriverContext* context);
};
void SetSettingsFilePackageSteps(const SettingsFilePackageSteps& steps);

// The result of the sheet, dialog or file dialog; 0 when the page does not
// exist; -1 when the UI resource library cannot be loaded.
int LaunchSubDialog(DriverContext* context, std::uint32_t sheetGroup, std::uint16_t pageId, HWND owner);
UINT_PTR SettingsFileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ResetConflictGuard(DriverContext* context, UINT message, WPARAM wParam, LPARAM lParam, BOOL force);
// The picture-click handler of control types 2 and 3.
int CyclePictureOption(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                       LPARAM lParam);
BOOL CanOpenFile(const WCHAR* path);
BOOL IsPresetFileInUse(DriverContext* context, const WCHAR* path);
// The caption's width.
int PaintSheetButton(DriverContext* context, PageDesc* page, PageItem* item, HWND button, HDC dc, const RECT* area,
                     std::uint32_t style, BOOL pressed, BOOL focus);
HDC GetPaintDC(DriverContext* context, HWND window);
void ReleasePaintDC(DriverContext* context, HWND window, HDC dc);
void FillSolidRect(HDC dc, const RECT* area, COLORREF colour);
void MeasureText(HDC dc, const WCHAR* text, SIZE* out);
const CellSize* FindCellSize(std::uint16_t controlId);
// The item's extra data when its first word is kind, else NULL.
std::uint16_t* GetItemExtraData(PageItem* item, std::uint16_t kind);
std::uint16_t GetNotifyCode(WPARAM wParam, LPARAM lParam);
// Window handles are compared whole, never cut to int.
BOOL IsSameValue(const void* unused, std::intptr_t a, std::intptr_t b);

}  // namespace vexl::ui
