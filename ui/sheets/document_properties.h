// Document properties (with or without the printing-preferences sheet),
// advanced document properties and the printer's property sheet.
#pragma once

#include "platform/devmode.h"
#include "platform/printui.h"
#include "platform/win32.h"

namespace vexl::ui {

LONG HandleDocumentProperties(HWND window, HANDLE printer, PWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode);
LONG HandleAdvancedDocumentProperties(HWND window, HANDLE printer, PWSTR device, DEVMODEW* out, DEVMODEW* in);
BOOL ShowPrinterProperties(HWND window, HANDLE printer);
LONG ShowDocumentProperties(HWND window, HANDLE printer, PWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode);
// The driver's DEVMODE size, 1 after the DEVMODE was built, or -1.
LONG BuildDocumentDevmodeNoSheet(DOCUMENTPROPERTYHEADER* header);

}  // namespace vexl::ui
