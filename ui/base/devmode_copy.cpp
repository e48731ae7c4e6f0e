// The copy of the driver's DEVMODE into a caller's buffer.
#include "ui/base/devmode_copy.h"

#include "common/core/devmode_public.h"
#include "common/core/store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexl::ui {

int CopyDevmodeToCaller(const DEVMODEW* driver, DEVMODEW* out)
{
    if (out == nullptr) return -1;
    if (driver == nullptr) return 0;
    // The driver's length is dmSize plus dmDriverExtra, summed in 32 bits so the two 16-bit fields
    // cannot wrap.
    const std::uint32_t size = std::uint32_t(GetDevmodeField16(driver, offsetof(DEVMODEW, dmSize))) +
                               GetDevmodeField16(driver, offsetof(DEVMODEW, dmDriverExtra));
    // At most GetDevmodeSize bytes are copied, even when the driver's fields claim a longer block.
    std::memcpy(out, driver, std::min<std::uint32_t>(size, GetDevmodeSize()));
    return 1;
}

}  // namespace vexl::ui
