// The person at the desk, for the example application: it answers the
// printing preferences as a user would. Not part of an application: on a
// real desk a person clicks; here the platform's UI driver plays one.
#pragma once

namespace example {

// From now on, when the printing preferences of "VEXL Demo" open, the person
// chooses A5 as the document size and types 3 copies on the Basic page,
// then presses OK.
void ScriptPerson();

}  // namespace example
