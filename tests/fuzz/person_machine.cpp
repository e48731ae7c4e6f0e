#include "person_machine.h"

#include "fuzz_support.h"
#include "platform/machine.h"
#include "support/package_printer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace vexl::fuzz::person {

namespace fs = std::filesystem;

namespace {

// The copy of the machine's files as the package's install left them.
fs::path& PristineCopy()
{
    static fs::path path;
    return path;
}

void RemovePristineCopy()
{
    std::error_code error;
    if (!PristineCopy().empty()) fs::remove_all(PristineCopy(), error);
}

bool IsLibrary(const fs::path& path)
{
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".dll";
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts every file of the machine back as the copy holds it: a file the
// copy does not hold goes, one that differs is written anew with the
// copy's time, one that is the same stays untouched. The libraries stay as
// they are: loaded, they keep their files.
void RestoreFiles(const fs::path& root, const fs::path& pristine)
{
    std::error_code error;
    std::vector<fs::path> folders;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        const fs::path relative = fs::relative(it->path(), root);
        const fs::path kept = pristine / relative;
        if (it->is_directory()) {
            if (!fs::is_directory(kept)) folders.push_back(it->path());
            continue;
        }
        if (IsLibrary(it->path()) || (fs::is_regular_file(kept) && Bytes(kept) == Bytes(it->path()))) continue;
        fs::remove(it->path(), error);
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) fs::remove_all(*it, error);
    for (auto it = fs::recursive_directory_iterator(pristine, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        const fs::path target = root / fs::relative(it->path(), pristine);
        if (it->is_directory()) {
            fs::create_directories(target, error);
        } else if (!fs::exists(target)) {
            fs::copy_file(it->path(), target, error);
            fs::last_write_time(target, fs::last_write_time(it->path()), error);
        }
    }
}

}  // namespace

void PrepareMachineOnce()
{
    static const bool prepared = [] {
        UseFuzzMachine();
        machine::InstallFile(test::kPackageFolder / "TZ16E1MD.VXD", test::kDescriptionFile);
        test::InstallUiResourceLibrary(test::UiLanguage::US);
        machine::InstallFile(VEXL_PICTURES_FILE, std::u16string(test::kDriverFolder) + u"\\TZ16C1XX.DLL");
        test::InstallPackageFiles(test::UiLanguage::GM);
        machine::InstallFile(VEXL_COMPSTUI_FILE, u"C:\\WINDOWS\\system32\\compstui.dll");
        // The status library serves a printer that answers; one that does
        // not has no section in its answers.
        machine::InstallFile(VEXL_TZ4MANNT_FILE, u"C:\\WINDOWS\\system32\\tz4manNT.dll");
        // Kept for the process: the fuzzer keeps the coverage counters of
        // every library it has seen.
        KeepDriverLibrary(u"TZ16E130.DLL", VEXL_TZ16E130_FILE);
        KeepDriverLibrary(u"TZ16E100.DLL", VEXL_TZ16E100_FILE);
        KeepDriverLibrary(u"TZ16C123.DLL", VEXL_TZ16C123_FILE);
        LoadLibraryW(u"C:\\WINDOWS\\system32\\compstui.dll");
        LoadLibraryW(u"C:\\WINDOWS\\system32\\tz4manNT.dll");
        const fs::path root = machine::Root();
        PristineCopy() = root.parent_path() / (root.filename().string() + "-pristine");
        std::error_code error;
        fs::remove_all(PristineCopy(), error);
        fs::create_directories(PristineCopy(), error);
        for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            const fs::path target = PristineCopy() / fs::relative(it->path(), root);
            if (it->is_directory()) {
                fs::create_directories(target, error);
            } else if (!IsLibrary(it->path())) {
                fs::copy_file(it->path(), target, error);
                fs::last_write_time(target, fs::last_write_time(it->path()), error);
            }
        }
        std::atexit(RemovePristineCopy);
        return true;
    }();
    (void)prepared;
}

HANDLE SetUpMachine(const MachineChoice& choice)
{
    const fs::path root = machine::Root();
    RestoreFiles(root, PristineCopy());
    machine::Use(root);
    const test::UiLanguage language = choice.german ? test::UiLanguage::GM : test::UiLanguage::US;
    test::UseMachineOfLanguage(language);
    if (choice.terminalServer) {
        machine::Profile profile = machine::LoadProfile();
        profile.suiteMask = static_cast<WORD>(profile.suiteMask | 0x10);
        machine::SaveProfile(profile);
    }
    if (!test::AddPackageDriver(language)) return nullptr;
    if (!choice.answering) return test::AddPackagePrinter(kAddedPrinter);
    // Its input trays with their paper, its options and its memory, and
    // the versions of its system and emulation.
    machine::WriteFile(u"C:\\standin\\tz4manNT.ini", "[Office]\n"
                                                     "Model=VXM4540\n"
                                                     "Data1=3,4,12\n"
                                                     "Data20=0,0,0\n"
                                                     "Data21=0,0,0\n"
                                                     "Data23=0,0,0\n"
                                                     "Data2=16,105,140,7\n"
                                                     "Data11=98304\n"
                                                     "Text8=V1.23\n"
                                                     "ChannelData258=2\n"
                                                     "ChannelText2=E4.5\n");
    return test::AddPackagePrinter(kAddedPrinter, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
}

}  // namespace vexl::fuzz::person
