#include "ui/pages/preview.h"

namespace vexl::ui {

// Placeholder until the preview is drawn.
void DrawOptionPicture(DriverContext*, PageDesc*, PageItem*, HDC, const RECT*) {}
void DrawWatermarkPreview(DriverContext*, PageItem*, int, int, HDC, const RECT*) {}
void DrawCopyProtectPreview(DriverContext*, PageItem*, int, int, HDC, const RECT*) {}

}  // namespace vexl::ui
