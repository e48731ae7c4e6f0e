// The person explorer: the input is a person's road through the driver's
// face on a printer added with AddPrinterW on a US or a German machine. The
// person opens the document sheet (on the printer's own DEVMODE, the one a
// sheet handed back last, or an application's) or the device sheet, picks
// tabs, clicks buttons, check boxes and radios, chooses rows by the mouse or
// the keyboard, types into edits, presses keys, answers every message box
// and closes dialogs and sheets; and prints what a sheet handed back. Only
// what a person can reach is acted on: the visible, enabled controls of the
// page or dialog in front.
//
// After every step, and when a sheet closes, the rules of a right answer are
// checked (see person_rules.h); a broken rule aborts with the road printed
// step by step in words, as a crash does.
#include "fuzz_support.h"
#include "person_explorer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vexl::fuzz::person::PrepareMachineOnce();
    vexl::fuzz::person::Explorer explorer(data, size);
    explorer.Run();
    return 0;
}
