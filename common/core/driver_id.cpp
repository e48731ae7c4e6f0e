#include "common/core/driver_id.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/printer_facts.h"
#include "platform/win32.h"

namespace vexl {
namespace {

// An INI section name never holds '[' or ']': each becomes ','.
template <std::size_t N> void SanitiseSectionName(WCHAR (&out)[N], const WCHAR* name)
{
    lstrcpynW(out, name ? name : u"", static_cast<int>(N));
    for (WCHAR& ch : out) {
        if (ch == u'[' || ch == u']') ch = u',';
    }
}

}  // namespace

void LoadDriverIdFromModelFile(DriverContext* context)
{
    if (!context || !context->workArea) return;
    UINT driverId = 0;
    // Only a model INI path with a drive letter is read.
    const WCHAR* modelFile = GetModelFilePath(context);
    if (modelFile && modelFile[0] != 0 && modelFile[1] == u':') {
        WCHAR section[sizeof(ContextWorkArea::driverName) / sizeof(WCHAR)];
        SanitiseSectionName(section, context->workArea->driverName);
        driverId = GetPrivateProfileIntW(section, u"DriverID", 0, modelFile);
    }
    SetItemValue(context, rdmDriverID, driverId);
}

}  // namespace vexl
