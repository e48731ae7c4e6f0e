// The demonstration document as an application draws it: two pages drawn on
// a printer DC with the Windows calls of GDI, laid out in device pixels of a
// 600-dpi Letter page and drawn smaller on a smaller page (GetDeviceCaps), so
// that every paper shows all of it. What the DC keeps of them reaches the
// graphics library at EndDocW.
#pragma once

#include "platform/printui.h"

namespace vexl::host {

// The pages of the demonstration document.
inline constexpr int kDemoPages = 2;

// Draws page `page` (1 or 2) of the document on the DC, between StartPage
// and EndPage; false when a drawing call failed.
bool DrawDemoPage(HDC dc, int page);

}  // namespace vexl::host
