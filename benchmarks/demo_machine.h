// The demonstration machine of a benchmark run, in a temporary folder of its
// own that goes when the program ends. The program's build names the
// driver's files (VEXL_SOURCE_DIR, VEXL_TZ16E100_FILE, VEXL_TZ16E130_FILE,
// VEXL_TZ16C123_FILE, VEXL_UIRES_US_FILE, and VEXL_COMPSTUI_FILE and
// VEXL_PICTURES_FILE when the sheets are wanted).
#pragma once

#include "demo_printer.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace vexl::bench {

struct DemoMachine {
    std::filesystem::path root;
    bool ready = false;

    explicit DemoMachine(const std::string& name)
        : root(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        host::DemoFiles files;
        files.package = std::filesystem::path(VEXL_SOURCE_DIR) / "package";
        files.graphics = VEXL_TZ16E100_FILE;
        files.interface = VEXL_TZ16E130_FILE;
        files.spool = VEXL_TZ16C123_FILE;
        files.resources = VEXL_UIRES_US_FILE;
#ifdef VEXL_COMPSTUI_FILE
        files.sheets = VEXL_COMPSTUI_FILE;
#endif
#ifdef VEXL_PICTURES_FILE
        files.pictures = VEXL_PICTURES_FILE;
#endif
        ready = host::SetUpDemoPrinter(root, files);
    }
    ~DemoMachine()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    DemoMachine(const DemoMachine&) = delete;
    DemoMachine& operator=(const DemoMachine&) = delete;
};

}  // namespace vexl::bench
