#include "api/status_read_support.h"

#include "api/descriptors.h"
#include "api/handler_rows.h"
#include "api/item_helpers.h"
#include "api/job_control.h"
#include "api/load_share.h"
#include "api/option_tests.h"
#include "api/status_layouts.h"
#include "api/versions.h"
#include "common/core/devmode_services.h"
#include "common/core/file_names.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/paper_sync.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/core/textconv.h"
#include "common/core/unit_conversions.h"
#include "common/model/constraints.h"
#include "common/model/paper_geometry.h"
#include "common/model/pjl_options.h"
#include "common/model/resolution.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_custom_paper.h"
#include "common/storage/module_presets.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_files.h"
#include "vexlapi/vexldrv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace vexl::api::reads {

// ---- small services of the handlers ---------------------------------------------------------

int Fail(DriverContext* instance, std::int32_t code)
{
    SetApiLastError(instance, code);
    return -1;
}

std::uint32_t Value(DriverContext* instance, std::uint16_t item)
{
    return GetItemValue(instance, item);
}

bool IsOn(DriverContext* instance, std::uint16_t item)
{
    return GetItemValue(instance, item) != 0;
}

// A capability as an application would ask it; its code is kept out of the read's.
int AskCapability(DriverContext* instance, std::uint32_t id, void* buffer)
{
    return static_cast<int>(DispatchCapability(instance, id, buffer));
}

bool CapabilityAnswers(DriverContext* instance, std::uint32_t id)
{
    const int answer = AskCapability(instance, id, nullptr);
    return answer != -1 && answer != 0;
}

// The value list of a capability; empty when it has none or answers -1.
std::vector<std::uint32_t> CapabilityValues(DriverContext* instance, std::uint32_t id)
{
    const int count = AskCapability(instance, id, nullptr);
    if (count <= 0) return {};
    std::vector<std::uint32_t> values(static_cast<std::size_t>(count));
    const int filled = AskCapability(instance, id, values.data());
    values.resize(static_cast<std::size_t>(std::clamp(filled, 0, count)));
    return values;
}

// The text of a text item in the ANSI code page.
std::string ItemText(DriverContext* instance, std::uint16_t id)
{
    SettingItemDescriptor* item = FindItem(instance, id);
    if (item == nullptr) return {};
    std::array<WCHAR, 600> wide{};
    if (GetItemString(instance, item, wide.data(), wide.size()) == nullptr) return {};
    std::array<char, 1200> ansi{};
    WideToAnsi(ansi.data(), wide.data(), static_cast<int>(ansi.size()));
    return ansi.data();
}

// Zero-fills a char[size] field and copies the text into it when it has at
// least one character and fits with its terminator; a longer text leaves the
// field empty.
void PutTextField(void* out, std::size_t offset, std::size_t size, const std::string& text)
{
    std::memset(static_cast<char*>(out) + offset, 0, size);
    if (!text.empty()) PutStatusText(out, offset, size, text);
}

void PutItem(void* out, std::size_t offset, DriverContext* instance, std::uint16_t item)
{
    PutStatusU32(out, offset, Value(instance, item));
}

void PutItem16(void* out, std::size_t offset, DriverContext* instance, std::uint16_t item)
{
    PutStatusU16(out, offset, static_cast<std::uint16_t>(Value(instance, item)));
}

std::uint32_t TenthMm(DriverContext* instance, std::uint16_t item)
{
    return DotsToUnits(kUnitTenthMm, Value(instance, item), kGeometryDpi);
}

std::uint32_t DisplaySize(DriverContext* instance, std::uint16_t item)
{
    return static_cast<std::uint32_t>(GetItemDisplaySize(instance, item, 0));
}

// 0 off, 1 on, 2 on in secure mode.
std::uint32_t AuthenticationLevel(DriverContext* instance)
{
    if (!IsOn(instance, rdmPrnFuncAuthenticationMode)) return 0;
    return IsOn(instance, rdmPrnFuncAuthenticationSecureMode) ? 2 : 1;
}

// The size a versioned read serves: the row's size once the API version in
// force reaches the row's minimum; -1 with code 6 otherwise.
int VersionSize(DriverContext* instance, std::uint32_t id, std::uint32_t version)
{
    const StatusVersionRow* row = FindStatusVersion(id, version);
    if (row == nullptr) return Fail(instance, kApiErrorVersion);
    if (GetApiVersionInForce() < static_cast<int>(row->minimumApi)) return Fail(instance, kApiErrorVersion);
    return static_cast<int>(row->size);
}

// Every "\n" of a preset comment becomes CR LF, in place.
void ExpandCommentLineBreaks(char* text, std::size_t size)
{
    for (std::size_t i = 0; i + 1 < size && text[i] != '\0'; ++i) {
        if (text[i] == '\\' && text[i + 1] == 'n') {
            text[i] = '\r';
            text[i + 1] = '\n';
            ++i;
        }
    }
}

// Name and comment of a preset into +264 and +301.
void PutPresetTexts(void* out, const WCHAR* name, const WCHAR* comment)
{
    auto* bytes = static_cast<char*>(out);
    WideToAnsi(bytes + offsetof(VEXL_STATUS_PRESET, name), name, sizeof(VEXL_STATUS_PRESET::name));
    char* commentField = bytes + offsetof(VEXL_STATUS_PRESET, comment);
    WideToAnsi(commentField, comment, sizeof(VEXL_STATUS_PRESET::comment));
    ExpandCommentLineBreaks(commentField, sizeof(VEXL_STATUS_PRESET::comment));
}

}  // namespace vexl::api::reads
