/*
 * Puts the name in place of the first %s of the system's properties title text; a text without %s
 * is returned unchanged.
 */
#include "comctl/property_title.h"

#include "user/system_texts.h"

namespace vexl::windows {

std::u16string PropertiesTitle(const std::u16string& name)
{
    std::u16string title = SystemTextOf(SystemText::kPropertiesTitle);
    const std::size_t at = title.find(u"%s");
    if (at != std::u16string::npos) title.replace(at, 2, name);
    return title;
}

}  // namespace vexl::windows
