// The font-substitution module.
#include "common/storage/module_small.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/module_events.h"

namespace vexl {
namespace {

constexpr std::uint16_t kFontSubstControl = 2384;
constexpr std::uint16_t kFontSubstPage = kPageDialogUserTtf;
// The disabled state a module decides for a control.
constexpr std::uint32_t kControlDisabled = 1;

}  // namespace

int FontSubstModuleEvent(DriverContext* context, std::uint32_t event, void* param, void*)
{
    auto* record = static_cast<DisabledStateEvent*>(param);
    if (event != kModuleEventMayShowControl || !record || !record->item) return 0;
    if (record->item->controlId != kFontSubstControl) return 0;
    // The device fonts are the printer's: they cannot be changed from the
    // user's font dialog, nor while a document's settings are edited.
    const bool onUserFontDialog = record->page && record->page->pageId == kFontSubstPage;
    if (GetItemValue(context, rdmCallSrc) == 0 || onUserFontDialog) {
        record->result = kControlDisabled;
        record->decided = 1;
    }
    return 1;
}

}  // namespace vexl
