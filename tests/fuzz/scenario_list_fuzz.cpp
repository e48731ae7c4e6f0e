// The list file of an install-scenario package: text beside a settings file
// chosen anywhere, whose "DefaultRst" names the package to delete with it.
// Whatever it names, only a package folder of the shared settings directory
// may go: the files planted elsewhere must stay.
#include "fuzz_support.h"

#include "platform/machine.h"
#include "support/model_context.h"
#include "ui/install/scenario_package.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vexl;

namespace {

constexpr const WCHAR* kChosen = u"C:\\Users\\user\\office.rst";
constexpr const WCHAR* kList = u"C:\\Users\\user\\office.lst";
constexpr const WCHAR* kPlanted[] = {u"C:\\_vexl\\keep.ini", u"C:\\Users\\user\\keep.txt", u"C:\\keep.txt",
                                     u"C:\\_vexl\\vexl\\keep.txt"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::UseFuzzMachine();
    for (const WCHAR* file : kPlanted) machine::WriteFile(file, "keep");
    machine::WriteFile(kList, std::string_view(reinterpret_cast<const char*>(data), size));
    test::ModelContext model;
    ui::DeleteScenarioPackage(kChosen, model.get());
    for (const WCHAR* file : kPlanted) {
        if (!std::filesystem::exists(machine::HostPath(file))) {
            std::fprintf(stderr, "a file outside the package folders was deleted\n");
            std::abort();
        }
    }
    return 0;
}
