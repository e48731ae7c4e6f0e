// The layout check: a page, a dialog or a property sheet as a person sees
// it. No control lies outside its page or over another, every list shows a
// whole row and the lists a page shows in full show all their rows, no text
// is wider than its control as the window layer measures it, the headings
// of a list stand just over it, no control shows a placeholder for a name,
// no enabled choice offers nothing or shows none of its rows; a sheet's tabs
// lie whole in their strip; a page names no tray the printer does not
// offer; a lock marker is seen whole, clear of every control. The page
// layout check and the person explorer judge what they reach by it.
#pragma once

#include "platform/windows.h"

#include <string>
#include <vector>

namespace vexl {
struct DriverContext;
}

namespace vexl::test {

struct LayoutFault {
    std::string text;
};

// The faults of the page's (or dialog's) visible controls; with its page id
// also what its choices offer.
std::vector<LayoutFault> LayoutFaults(HWND page, int pageId = 0);

// The faults of a sheet's tab strip: a tab not whole inside the tab control
// above its display area, two tabs over one another, no tab chosen, or the
// chosen tab in a row away from the page.
void CheckTabStrip(HWND frame, std::vector<LayoutFault>& faults);

// The trays the printer offers, as DeviceCapabilitiesW names them.
std::vector<std::u16string> BinNames(const std::u16string& printer);

// The faults of the trays a page names: a label, a row or a choice that
// names a tray the printer does not offer.
void CheckTrayNames(HWND page, const std::vector<std::u16string>& bins, std::vector<LayoutFault>& faults);

// The lock markers of a page: its children without a control id that carry
// the page item of the control they mark.
std::vector<HWND> LockMarkers(HWND page);

// The faults of a lock marker: hidden, outside the part of the page the
// sheet shows, or over or under another control, so that a person sees
// either not all of the marker or not all of the control.
void CheckMarkerSeenWhole(HWND frame, HWND page, HWND marker, std::vector<LayoutFault>& faults);

// The context whose UI strings name the rows of the lists that draw their
// option's name without keeping it as the row's text (the check lists);
// none: such rows read as empty.
void NameDrawnRowsBy(DriverContext* context);

}  // namespace vexl::test
