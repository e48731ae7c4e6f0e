// The device font a TrueType face prints as on the printer.
#pragma once

#include "common/core/context.h"
#include "platform/win32.h"

namespace vexl {

// The device font the face (by its family or face name) prints as, as the
// font substitution page shows it: null when the printer has the face
// itself or lists no device fonts (the name then goes out as it is), else
// the device font the substitution table gives it, else the first device
// font. The answer lives as long as the context's font lists.
const WCHAR* SubstituteDeviceFont(DriverContext* context, const WCHAR* family, const WCHAR* face);

}  // namespace vexl
