// The marker a machine folder holds, which says what vexl-print setup made
// there and may remove again: whatever its text, every path it yields stays
// inside the folder and is never the drive or the user's folders.
#include "fuzz_support.h"

#include "demo_printer.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vexl::host::MarkedMachine marked = vexl::host::ReadMarker(text);
    std::vector<std::filesystem::path> paths = marked.state;
    paths.insert(paths.end(), marked.files.begin(), marked.files.end());
    paths.insert(paths.end(), marked.folders.begin(), marked.folders.end());
    for (const std::filesystem::path& path : paths) {
        if (path.is_absolute()) std::abort();
        std::vector<std::string> parts;
        for (const std::filesystem::path& part : path)
            if (!part.empty() && part != ".") parts.push_back(part.string());
        if (parts.empty()) std::abort();
        for (const std::string& part : parts)
            if (part == "..") std::abort();
        if (parts[0] == "C" && (parts.size() == 1 || parts[1] == "Users")) std::abort();
    }
    return 0;
}
