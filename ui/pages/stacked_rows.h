// Pages whose rows of label and control come and go with a setting: the
// rows shown stand one under the other from the top, the controls under
// the rows (a dialog's buttons) follow the last row shown, and a dialog
// grows or shrinks with them, so that a hidden row leaves no hole; on a
// page of columns each group shown stands under the one shown above it.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"

namespace vexl::ui {

// Stacks the shown rows of the page, when it is one of those pages; the
// same shown rows give the same places, however often it runs.
void StackShownRows(DriverContext* context, PageDesc* page);

}  // namespace vexl::ui
