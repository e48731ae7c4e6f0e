// The title a property sheet of an object takes with PSH_PROPTITLE.
#pragma once

#include <string>

namespace vexl::windows {

// The title of the properties of the object named, in the machine's language
// ("Office Properties", "Eigenschaften von Office").
std::u16string PropertiesTitle(const std::u16string& name);

}  // namespace vexl::windows
