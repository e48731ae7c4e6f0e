// The control-type behaviour table: every PageItem carries a control type,
// and the page engine reaches the functions of that type only through the
// one static table of ControlBehavior rows, never by switching on the type.
// The dispatchers ask the control hook chain first, then the type's slot.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/gdi.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// The handler forms of a control type. A handler answers non-zero when it
// handled the call (for the picture click: when the item's setting changed).
using PictureClickHandler = int (*)(DriverContext* context, PageDesc* page, PageItem* item, UINT message,
                                    WPARAM wParam, LPARAM lParam);
using ControlInitHandler = int (*)(DriverContext* context, PageDesc* page, PageItem* item);
using ControlRefreshHandler = void (*)(DriverContext* context, PageDesc* page, PageItem* item);
// WM_COMMAND notifications: wParam whole, the notification code in its high word.
using ControlNotifyHandler = int (*)(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam,
                                     LPARAM lParam);
using ControlMessageHandler = int (*)(DriverContext* context, PageDesc* page, PageItem* item, UINT message,
                                      WPARAM wParam, LPARAM lParam);

// One row of the table; an empty slot means the type does nothing for it.
struct ControlBehavior {
    std::uint16_t controlType;
    PictureClickHandler pictureClick;
    ControlInitHandler init;
    ControlRefreshHandler refresh;
    ControlNotifyHandler notify;
    ControlMessageHandler message;
    WNDPROC windowProc;
};

// The first row of the type, compared as 16-bit values; NULL for any other.
const ControlBehavior* FindControlBehavior(std::uint16_t controlType);

int InitPageControl(DriverContext* context, PageDesc* page, PageItem* item);
void RefreshPageControl(DriverContext* context, PageDesc* page, PageItem* item);
int NotifyPageControl(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam);
int DispatchPageCommand(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam);
int DispatchControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                           LPARAM lParam);
int FilterControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                         LPARAM lParam);
// Selects the first combo row whose item data is data, as if the user had
// picked it; nothing when no row carries it.
void SelectComboByData(DriverContext* context, PageDesc* page, std::uint16_t controlId, int data);

}  // namespace vexl::ui
