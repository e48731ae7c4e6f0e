// The demonstration printer that vexl-print and the print benchmark use: a
// machine with one printer of the driver installed from the package, and
// the job options with which vexl-print prints on it.
#pragma once

#include "print_job.h"

#include "platform/types.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vexl::host {

inline constexpr const char16_t* kDemoPrinterName = u"VEXL Demo";
inline constexpr const char16_t* kDemoDriverName = u"VEXL Color 4540";

// A language the package offers, and the machine of that language: its
// locale, the code page of its ANSI text, and the help file the driver is
// installed with, which names the printer's language to the driver (its
// two letters before the extension are the language's code).
struct MachineLanguage {
    const char* code;     // "us", "gm": the language's code as the package names its sections
    const char* name;     // for people: "English (United States)"
    LCID locale;
    int country;
    UINT ansiCodePage;
    const char16_t* helpFile;       // TZ16E1US.HLP
    const char16_t* resourceFile;   // the language's resource library in the driver folder: TZ16E1US.DLL
};

// The languages setup can make a machine of, the US one first (the default).
const std::vector<MachineLanguage>& MachineLanguages();
// The language of that code, nullptr for one the package does not offer.
const MachineLanguage* FindMachineLanguage(std::string_view code);

// The built files the demonstration machine installs.
struct DemoFiles {
    std::filesystem::path package;    // the package folder of the source tree
    std::filesystem::path graphics;   // TZ16E100
    std::filesystem::path interface;  // TZ16E130
    std::filesystem::path spool;      // TZ16C123
    std::filesystem::path resources;  // the US resource library
    std::filesystem::path germanResources;  // the German resource library; empty: none
    std::filesystem::path sheets;     // the common property sheet library (compstui.dll); empty: none
    std::filesystem::path pictures;   // the picture library
    std::filesystem::path settings;   // TZ16E140, the settings library of applications; empty: none
    std::filesystem::path engine;     // the engine library of printer DCs (vexlengine.dll); empty: none
};

// A folder that setup does not take for a machine: anything but a folder
// that does not exist, an empty folder, or a machine that setup made earlier
// (its marker file, which lists what setup made). Nothing in it was touched.
struct MachineFolderRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the marker that setup leaves in a machine says it made there: paths
// relative to the machine folder, none leading out of it, none on the drive
// itself or in the user's folders.
struct MarkedMachine {
    bool known = false;     // a marker of setup (an empty one is one cut short)
    bool finished = false;  // the setup that wrote it finished
    std::vector<std::filesystem::path> state;    // the machine's state beside the drive, removed whole
    std::vector<std::filesystem::path> files;    // files on the drive, removed by name
    std::vector<std::filesystem::path> folders;  // folders on the drive, removed when empty
};
MarkedMachine ReadMarker(std::string_view marker);

// The turn of a command on a machine: a setup makes the machine anew alone,
// while the commands that use it (printing, the capabilities, the sheets)
// run beside one another. A turn holds a lock on the machine folder until it
// ends (the system drops the lock of a process that ends, however it ends);
// one that must wait says so on one line (`waitNote`, a setup's on standard
// output, a command's on standard error) and then waits. A path that is not
// a folder takes no turn: the command's own check refuses it. Throws
// std::runtime_error when the folder cannot be locked.
class MachineTurn {
public:
    enum class Kind { setup, use };
    MachineTurn(const std::filesystem::path& root, Kind kind, std::string_view command);
    ~MachineTurn();
    MachineTurn(const MachineTurn&) = delete;
    MachineTurn& operator=(const MachineTurn&) = delete;

private:
    int fd_ = -1;
};

// Makes the machine at `root` anew and puts it in use (in a machine it made
// earlier, only what it made there is removed first, by name; the user's files stay): the driver installed
// and the printer added through the spooler, so that the printer interface
// library initialises it. True when the printer has a default DEVMODE.
// The machine is of the language given (US when none): its locale, and the
// driver installed with that language's help file and resource library
// (the US library always beside it), so that the printer initialises as an
// install of that language. A machine whose setup was cut short is made
// anew too (*finishedCutShort says so). Throws MachineFolderRefused for a
// folder it may not take, std::runtime_error for a language whose library is
// not given. It takes the machine's setup turn itself.
bool SetUpDemoPrinter(const std::filesystem::path& root, const DemoFiles& files,
                      const MachineLanguage* language = nullptr, bool* finishedCutShort = nullptr);

// The printer's default DEVMODE with text sent as glyph bitmaps (fonts the
// printer lacks are downloaded) and, for raster, the image print item on, so
// that the engine renders the page in bands.
std::vector<std::uint8_t> DemoJobDevmode(bool raster);
// Puts the print mode (bands for raster, drawing records for vector) into a
// DEVMODE with the driver's part; false when the DEVMODE has no such part.
bool SetJobPrintMode(std::vector<std::uint8_t>* devmode, bool raster);

// The options of a job on the demonstration printer, as vexl-print prints it.
JobOptions DemoJobOptions(DWORD jobId, bool raster);

}  // namespace vexl::host
