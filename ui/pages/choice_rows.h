// What the choice, button and tray-label handlers share: the setting behind
// a control, the options its UI entry lists, the UI texts of option ids, the
// extra data of an item, and integer formats taken from the UI strings.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "common/model/compiled_model.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexl::ui {

// Extra data kind 4: the restriction marker of a control whose restricted
// options are refused with a message.
struct RestrictionMarker {
    std::uint16_t kind;  // 4
    std::uint16_t unused;
    std::uint32_t enabled;
    std::uint32_t pictureId;
};

// The context's descriptor of the control's setting; null without one.
SettingItemDescriptor* ItemDescriptor(DriverContext* context, const PageItem* item);
// The value the control shows: the setting's option id.
std::uint32_t ItemOptionValue(DriverContext* context, const PageItem* item);
// The options the control's UI entry lists, in list order: pick entries
// only, up to an option id of 0, without the options that are unavailable.
std::vector<std::uint16_t> ListOfferedOptions(DriverContext* context, model::BlockOffset entry);
bool IsOptionRestricted(DriverContext* context, model::BlockOffset entry, std::uint16_t optionId);
// The UI string of the id (complete or as stored); empty when there is none.
std::u16string LoadUiText(DriverContext* context, std::uint32_t stringId, bool complete = true);
// The item's extra data when its first word is kind, else null.
const std::uint16_t* ExtraDataOfKind(const PageItem* item, std::uint16_t kind);
// The enabled restriction marker of the item, or null.
const RestrictionMarker* EnabledRestrictionMarker(const PageItem* item);
bool IsItemDisabled(const PageItem* item);
bool IsItemHidden(const PageItem* item);
HWND ItemWindow(const PageItem* item);
HWND PageWindow(const PageDesc* page);
// Whether two option ids are the same value of the setting: the 16-bit
// type codes 2 and 5 compare their low 16 bits only.
bool IsSameOption(const SettingItemDescriptor* descriptor, std::uint32_t a, std::uint32_t b);
// A key of the printer's section of the settings INI: read (at most size
// characters, empty when absent) and written.
std::u16string ReadPrinterIniText(DriverContext* context, const WCHAR* key, int size);
BOOL WritePrinterIniText(DriverContext* context, const WCHAR* key, const WCHAR* value);

// An integer format of a UI string applied to one value. Only the integer
// conversions (%d, %i, %u, %x, %X with flags, width and precision) take the
// value, "%%" gives a percent sign, and anything else is copied as it
// stands, so that a translated text with "%s" or a stray "%" reads nothing
// that is not there. The result is cut to size characters with the
// terminator; its length is returned.
int FormatOptionText(const WCHAR* format, std::int32_t value, WCHAR* out, int size);

}  // namespace vexl::ui
