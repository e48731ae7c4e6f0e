// The driver id of the model INI.
#pragma once

#include "common/core/context.h"

namespace vexl {

// rdmDriverID := "DriverID" of the model INI's section of the driver name, or 0.
void LoadDriverIdFromModelFile(DriverContext* context);

}  // namespace vexl
