// The copy of the driver's DEVMODE into a caller's buffer.
#pragma once

#include "platform/win32.h"

namespace vexl::ui {

// The driver's whole DEVMODE into out, whatever layout the caller handed
// in: its public fields were merged into the driver's DEVMODE already, and
// a cut or foreign private part would drop what the person chose. 1 done,
// 0 nothing copied, -1 without out.
int CopyDevmodeToCaller(const DEVMODEW* driver, DEVMODEW* out);

}  // namespace vexl::ui
