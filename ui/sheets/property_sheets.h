// The document and device property sheets as the common property sheet
// library (compstui) runs them: one call per PROPSHEETUI reason. INIT opens
// the context, merges the caller's DEVMODE and adds the pages; DESTROY
// writes back what the user accepted and tells the sheet its result.
#pragma once

#include "common/core/context.h"
#include "platform/printui.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

// With info NULL the LPARAM is a DOCUMENTPROPERTYHEADER and the call is the
// document-properties road without a sheet.
LONG RunDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG RunDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
// A store that is not a current DEVMODE of this driver starts again from
// the model's defaults.
void ResetStaleSheetStore(DriverContext* context);
// Whether the document settings are the defaults (rdmCallSrc 1) or a
// document's, by the caller's mode and the system; and the system's kind.
void SetDocumentCallSource(DriverContext* context, DWORD mode);
// The server configuration fetched at initialisation merged at the start of
// a document sheet or document-properties call, while remote management is built in.
void SyncServerConfigurationAtSheetStart(DriverContext* context);
// The context a sheet keeps from INIT to DESTROY, or NULL.
DriverContext* GetSheetContext(const PROPSHEETUI_INFO* info);
// The pages of the context's page table whose sheet mask shares a bit with
// sheetMask and whose own UI entry is not hidden, added to the open sheet;
// the number compstui took.
int AddDriverPages(DriverContext* context, std::uint16_t sheetMask);
// The options page as a sub-dialog that the user must close; 1 after OK.
int RunRequiredOptionsPage(DriverContext* context);
// Loads "compstui.dll" for one call of CommonPropertySheetUIW; -1 (result
// untouched) when the library or the function is missing.
LONG CallCommonPropertySheetUI(HWND parent, PFNPROPSHEETUI sheet, LPARAM header, LONG* result);

}  // namespace vexl::ui
