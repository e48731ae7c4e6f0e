// Text from outside the driver as it stands in a PJL line: a document's
// name, what a person typed (user ID, user code, owner and document names,
// file names, passwords, a stamp text) and the names the machine gives
// (fonts, folders, the printer). One table says which bytes would end a
// line or a quoted value, and what stands for each of them in a name.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vexl::graphics {

enum class PjlTextKind {
    // A name is sent with a stand-in for every byte that would end the line
    // or its quotes: a double quote becomes an apostrophe, a control byte
    // (CR, LF, ESC, ...) a blank. It keeps its length and stays readable.
    Name,
    // A secret a job is kept under is never sent altered: one that holds
    // such a byte is refused whole (empty), so no job is held under a
    // secret nobody gave.
    Secret,
};

// True when no byte of the text would end a PJL line or a quoted value.
bool IsSoundPjlText(std::string_view text);

// The text as it may stand in a PJL line.
std::string SoundPjlText(std::string_view text, PjlTextKind kind);

// A name in place, byte for byte (its length stays).
void MakeSoundPjlName(char* text, std::size_t length);

}  // namespace vexl::graphics
