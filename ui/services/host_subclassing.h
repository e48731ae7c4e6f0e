// A host application that subclasses the controls of every dialog it finds
// breaks the page engine's own subclassing; while it runs, the controls of
// the driver's dialogs get their class's window procedure back.
#pragma once

#include "common/core/context.h"
#include "platform/windows.h"

namespace vexl::ui {

// While a window of such a host is open, every child of the dialog whose
// class is known gets its class's window procedure back.
void RestoreHostSubclassing(DriverContext* context, HWND dialog);

}  // namespace vexl::ui
