/*
 * Checks the platform's module loader against library files installed into the test machine's
 * folders. Each test loads libraries by full path, by a path in another letter case, or by bare
 * name, then checks reference counts, export lookup, entry-point calls, data-file loads, failure
 * errors and how GetModuleFileNameW cuts a name to its buffer. The entry-log library writes its
 * events to C:\standin, and the fixture creates that folder first. EntryLog reads the events back,
 * and Event builds each expected line the same way, so results can be compared as whole strings.
 */
#include "platform/modules_host.h"
#include "platform/win32.h"
#include "support/child_process.h"
#include "support/test_machine.h"

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vexl::test {
namespace {

// Ends in a backslash, so a bare file name can be appended to it directly.
constexpr char16_t kDriverFolder[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";

std::u16string InDriverFolder(std::u16string_view name)
{
    // For example "TZ16E100.DLL" becomes the driver folder followed by TZ16E100.DLL, with no
    // separator added.
    return kDriverFolder + std::u16string(name);
}

// An export as the function type it has (through void (*)(), which converts to any).
template <typename Function> Function ProcAs(FARPROC proc)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

std::u16string ModuleFileName(HMODULE module)
{
    // When the name fits, the returned count leaves out the terminator, so the string holds the
    // path alone; a failed call returns 0 and gives an empty string.
    WCHAR path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::u16string(path, length);
}

class ModuleTest : public MachineTest {
protected:
    // Made before every test, because the libraries and the tests both write files there and
    // EntryLog reads from it.
    ModuleTest() { std::filesystem::create_directories(machine_.host(u"C:\\standin")); }

    // What the stand-in library's entry point logged.
    std::string EntryLog() const
    {
        // If the library never ran there is no log, the stream fails to open and the result is an
        // empty string, which the data-file test relies on.
        std::ifstream in(machine_.host(u"C:\\standin\\entrylog.log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The handle is printed through the stream's void pointer format, so the expected line matches
    // what the library logs only while both use that format.
    static std::string Event(const char* event, HMODULE module)
    {
        std::ostringstream line;
        line << event << " " << static_cast<const void*>(module) << "\n";
        return line.str();
    }
};

// Each case installs a library whose entry point is exported under a different name. Two loads
// need two frees: the first free leaves the module findable, the second unloads it, and a third
// free fails with ERROR_MOD_NOT_FOUND.
TEST_F(ModuleTest, LoadsEachDeliverableOnceAndFreesItWithItsLastReference)
{
    struct Case {
        std::u16string name;
        const char* entryPoint;
    } cases[] = {
        {u"TZ16E100.DLL", "DllEntryPoint"},
        {u"TZ16E130.DLL", "DllInitialize"},
        {u"TZ16E140.DLL", "DllMain"},
    };
    for (const Case& c : cases) {
        // Each UTF-16 unit is narrowed to a char to label failures; the names are plain ASCII.
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        const std::u16string path = InDriverFolder(c.name);
        machine::InstallFile(DeliverableFile(c.name), path);

        HMODULE module = LoadLibraryW(path.c_str());
        ASSERT_NE(module, nullptr);
        // Folder names in another case and the last letter lowercased ("...DLl") must still
        // resolve to the same module and add a reference rather than load a second copy.
        std::u16string otherCase = u"c:\\windows\\SYSTEM32\\Spool\\DRIVERS\\W32X86\\3\\" + c.name;
        otherCase.back() = u'l';
        EXPECT_EQ(LoadLibraryW(otherCase.c_str()), module);
        // A lookup by base name alone finds the loaded module and takes no reference, so only the
        // two loads above need freeing.
        EXPECT_EQ(GetModuleHandleW(c.name.c_str()), module);
        // The file name is the spelling of the first load, not the other-case path.
        EXPECT_EQ(ModuleFileName(module), path);

        EXPECT_NE(GetProcAddress(module, c.entryPoint), nullptr);
        // Neither a missing name nor an export of a library it depends on.
        for (const char* missing : {"NoSuchExport", "GetLastError"}) {
            // Cleared so the following check proves that GetProcAddress itself set
            // ERROR_PROC_NOT_FOUND.
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(GetProcAddress(module, missing), nullptr) << missing;
            EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        }

        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(GetModuleHandleW(c.name.c_str()), module);
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(GetModuleHandleW(c.name.c_str()), nullptr);
        EXPECT_FALSE(FreeLibrary(module));
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
}

// The entry point logs "attach" only on the first load and "detach" only when the last reference
// is freed; loads and frees in between log nothing.
TEST_F(ModuleTest, RunsTheEntryPointAtTheFirstLoadAndTheLastFree)
{
    machine::InstallFile(VEXL_ENTRY_LOG_FILE, u"C:\\WINDOWS\\system32\\ENTRYLOG.DLL");

    // A bare name without extension is a ".dll" of the system directory.
    HMODULE module = LoadLibraryW(u"entrylog");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(EntryLog(), Event("attach", module));
    EXPECT_EQ(LoadLibraryW(u"C:\\WINDOWS\\system32\\entrylog.dll"), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(EntryLog(), Event("attach", module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(EntryLog(), Event("attach", module) + Event("detach", module));
}

// The same library in two folders gives two modules. The child process loads the system32 copy
// twice and frees it once, leaving one reference, then ends through std::exit with both still
// loaded. The log must show the attaches in load order and the "exit" lines in reverse order.
TEST_F(ModuleTest, AProgramThatEndsWithLibrariesLoadedDetachesThemTheLastFirst)
{
    machine::InstallFile(VEXL_ENTRY_LOG_FILE, u"C:\\WINDOWS\\system32\\ENTRYLOG.DLL");
    machine::InstallFile(VEXL_ENTRY_LOG_FILE, InDriverFolder(u"ENTRYLOG.DLL"));
    const int code = RunInChildProcess([&] {
        HMODULE first = LoadLibraryW(u"C:\\WINDOWS\\system32\\ENTRYLOG.DLL");
        HMODULE second = LoadLibraryW(InDriverFolder(u"ENTRYLOG.DLL").c_str());
        HMODULE freed = LoadLibraryW(u"C:\\WINDOWS\\system32\\ENTRYLOG.DLL");
        // Returning 2 marks a setup failure, so the assertion on the exit code fails before any
        // log is compared.
        if (first == nullptr || second == nullptr || freed != first || !FreeLibrary(freed)) return 2;
        // The handles are written to a file so the parent can build the expected log from the
        // child's values.
        std::ofstream(machine_.host(u"C:\\standin\\handles")) << static_cast<const void*>(first) << " "
                                                               << static_cast<const void*>(second);
        std::exit(0);
    });
    ASSERT_EQ(code, 0);
    std::ifstream handles(machine_.host(u"C:\\standin\\handles"));
    std::string first, second;
    handles >> first >> second;
    EXPECT_EQ(EntryLog(), "attach " + first + "\nattach " + second + "\nexit " + second + "\nexit " + first + "\n");
}

// The refuse file makes the library's attach fail. The load must return null with
// ERROR_DLL_INIT_FAILED, log an attach but no detach, and leave no module behind. Loading by bare
// name finds the copy in C:\WINDOWS.
TEST_F(ModuleTest, AnAttachThatFailsUnloadsWithoutDetach)
{
    machine::InstallFile(VEXL_ENTRY_LOG_FILE, u"C:\\WINDOWS\\ENTRYLOG.DLL");
    // Only the file's presence matters, so it is written empty.
    machine::WriteFile(u"C:\\standin\\entrylog.refuse", "");

    EXPECT_EQ(LoadLibraryW(u"ENTRYLOG.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    EXPECT_EQ(EntryLog().substr(0, 7), "attach ");
    EXPECT_EQ(EntryLog().find("detach"), std::string::npos);
    EXPECT_EQ(GetModuleHandleW(u"ENTRYLOG.DLL"), nullptr);
}

// A data-file load opens the file but exports nothing. It stays invisible to GetModuleHandleW and
// never runs the entry point, so no log is written.
TEST_F(ModuleTest, ADataFileIsFoundButNotRun)
{
    const std::u16string path = InDriverFolder(u"ENTRYLOG.DLL");
    machine::InstallFile(VEXL_ENTRY_LOG_FILE, path);

    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(modules::HostFile(module), machine_.host(path));
    EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"ENTRYLOG.DLL"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(EntryLog(), "");
}

// A missing folder, a missing name, a text file under a library name and an empty name must each
// fail and set some error. The two bare names must specifically report ERROR_MOD_NOT_FOUND, even
// for the text file that does exist.
TEST_F(ModuleTest, AMissingOrForeignFileIsNotFound)
{
    machine::WriteFile(u"C:\\WINDOWS\\system32\\NOTALIB.DLL", "this is text, not a library");
    for (const char16_t* name : {u"C:\\nowhere\\TZ16E100.DLL", u"NOSUCH.DLL", u"NOTALIB.DLL", u""}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(LoadLibraryW(name), nullptr);
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    }
    EXPECT_EQ(LoadLibraryW(u"NOSUCH.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryW(u"NOTALIB.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// The program path here is 38 characters. A 39-character buffer gets the whole path with its
// terminator and returns 38. A 38-character buffer gets 37 characters plus a terminator and still
// returns 38, with ERROR_INSUFFICIENT_BUFFER. A 1-character buffer gets only the terminator, and a
// 0-character buffer keeps its '?'.
TEST_F(ModuleTest, ModuleFileNameIsCutToTheBufferAndTerminated)
{
    const std::u16string program = u"C:\\WINDOWS\\system32\\platform_tests.exe";
    EXPECT_EQ(ModuleFileName(nullptr), program);
    EXPECT_EQ(ModuleFileName(GetModuleHandleW(nullptr)), program);

    // The expected buffer starts with the text and its terminator; a buffer
    // of size 0 is left alone.
    const auto size = static_cast<DWORD>(program.size());
    const std::u16string terminator(1, u'\0');
    struct Case {
        DWORD bufferSize;
        DWORD answer;
        std::u16string buffer;
        DWORD error;
    } cases[] = {
        {size + 1, size, program + terminator, ERROR_SUCCESS},
        {size, size, program.substr(0, size - 1) + terminator, ERROR_INSUFFICIENT_BUFFER},
        {1, 1, terminator, ERROR_INSUFFICIENT_BUFFER},
        {0, 0, u"?", ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bufferSize);
        // Filled with '?' so that any character the call did not write stays visible.
        std::u16string buffer(MAX_PATH, u'?');
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), c.bufferSize), c.answer);
        // Only the expected prefix is compared, because the rest of the buffer is left as '?'.
        EXPECT_EQ(buffer.substr(0, c.buffer.size()), c.buffer);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// ---- The terminal-server probe ----------------------------------------------------

TEST_F(ModuleTest, TerminalServerProbeAnswersItsScenario)
{
    // The probe's answer comes from the Answer key of the [Probe] section. The cases show that
    // section and key names are matched in any case, that spaces and CRLF line ends are trimmed,
    // and that a key in another section is ignored. A missing file or an empty [Probe] section
    // gives 0, and a value of 2 is returned as it stands.
    const std::u16string path = InDriverFolder(u"TZ00C150.dll");
    machine::InstallFile(VEXL_TZ00C150_FILE, path);
    using Probe = int (*)();
    struct Case {
        const char* scenario;  // null: no scenario file
        int answer;
    } cases[] = {
        {nullptr, 0},
        {"[Probe]\nAnswer=1\n", 1},
        {"[probe]\r\n answer = 0 \r\n", 0},
        {"[Other]\nAnswer=1\n[Probe]\n", 0},
        {"[Probe]\nAnswer=2\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario ? c.scenario : "no scenario");
        // Each scenario replaces the file from the case before. The first case runs before any
        // file is written.
        if (c.scenario) machine::WriteFile(u"C:\\standin\\TZ00C150.ini", c.scenario);
        HMODULE probe = LoadLibraryW(path.c_str());
        ASSERT_NE(probe, nullptr);
        // The export is looked up under its stored name, leading underscore included; a null
        // result stays null through ProcAs.
        auto isTerminalServer = ProcAs<Probe>(GetProcAddress(probe, "_IsTSE_WMICOM_VEXL_Printer_Driver"));
        ASSERT_NE(isTerminalServer, nullptr);
        EXPECT_EQ(isTerminalServer(), c.answer);
        EXPECT_TRUE(FreeLibrary(probe));
    }
    std::ifstream log(machine_.host(u"C:\\standin\\TZ00C150.log"));
    std::string line;
    int calls = 0;
    while (std::getline(log, line)) ++calls;
    // The log file is not cleared between loads, so it holds one line per call, five in all.
    EXPECT_EQ(calls, 5);
}

}  // namespace
}  // namespace vexl::test
