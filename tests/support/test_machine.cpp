/*
 * Creates per-test machine roots and temporary folders with mkdtemp under the system temporary
 * directory, and removes them again. Each TestMachine records its root in a process-wide live
 * list; its destructor runs every registered forget function, leaves that list, and if the process
 * was using its root, switches to the newest root still alive or to none, before deleting the
 * folder.
 */
#include "support/test_machine.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace vexl::test {

namespace {

// The roots of the test machines that live now, the newest last.
std::vector<std::filesystem::path>& LiveRoots()
{
    static std::vector<std::filesystem::path> roots;
    return roots;
}

}  // namespace

TestMachine::TestMachine(const machine::Profile& profile)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vexl-machine-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable string and
    // root_ is taken from it only after success.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary machine");
    root_ = pattern;
    machine::Create(root_, profile);
    LiveRoots().push_back(root_);
}

namespace {

std::vector<void (*)()>& Forgetters()
{
    static std::vector<void (*)()> forgetters;
    return forgetters;
}

}  // namespace

void ForgetWhenAMachineGoes(void (*forget)())
{
    Forgetters().push_back(forget);
}

TestMachine::~TestMachine()
{
    for (void (*forget)() : Forgetters()) forget();
    // The process goes back to the machine made before this one when that
    // one still lives, else to no machine: nothing reads the removed folder.
    std::vector<std::filesystem::path>& live = LiveRoots();
    // Only this root leaves the list and the others keep their order, so live.back() stays the
    // most recently made machine still alive even when machines end out of order.
    std::erase(live, root_);
    if (machine::Root() == root_) {
        if (live.empty()) {
            machine::Forget();
        } else {
            machine::Use(live.back());
        }
    }
    std::error_code ignored;
    // Owner rights are given back to the root first so remove_all is not stopped by a root a test
    // left locked; both calls report into ignored, so the destructor does not throw.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
}

TemporaryFolder::TemporaryFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> ReadHostFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opening at the end (ate) makes tellg the file size; a file that cannot be opened or fully
    // read gives an empty vector.
    if (!in) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return {};
    return bytes;
}

std::filesystem::path DeliverableFile(std::u16string_view name)
{
    // Any name but the two listed maps to the TZ16E140 build path.
    if (name == u"TZ16E100.DLL") return VEXL_TZ16E100_FILE;
    if (name == u"TZ16E130.DLL") return VEXL_TZ16E130_FILE;
    return VEXL_TZ16E140_FILE;
}

}  // namespace vexl::test
