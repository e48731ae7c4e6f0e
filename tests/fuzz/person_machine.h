// The machine of the person explorer: the driver package installed once per
// process as its setup leaves a machine (both languages' resource
// libraries in the driver folder), and for every road the machine's files
// put back as they were then, the machine made one of the road's language,
// and the printer added anew with AddPrinterW.
#pragma once

#include "platform/win32.h"

#include <string>

namespace vexl::fuzz::person {

struct MachineChoice {
    bool german = false;
    bool terminalServer = false;  // the user works on a terminal server
    bool answering = false;       // the printer answers the status library: its trays, options and memory
};

inline constexpr const char16_t* kAddedPrinter = u"Office";

// Installs the package and keeps its libraries loaded, once.
void PrepareMachineOnce();

// The machine of a road: the files as installed, the language and the
// user chosen, the driver added with the language's help file and the
// printer added; the printer's handle (null when it could not be added).
HANDLE SetUpMachine(const MachineChoice& choice);

}  // namespace vexl::fuzz::person
