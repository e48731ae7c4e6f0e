/*
 * Tests how the machine layer turns Windows paths into paths under its host root folder, how a
 * machine profile survives a write and a read, and what the process sees once test machines are
 * destroyed. The path tests cover drive letters, UNC names, dot segments and non-ASCII names,
 * which become UTF-8 host text. They also check that reserved characters are refused and that
 * names already on disk match without regard to case, including after a folder's listing has been
 * kept. The last test stacks two machines and destroys them in reverse order: the process falls
 * back to the outer machine, then to no machine at all.
 */
#include "support/test_machine.h"

#include "platform/printers.h"
#include "platform/registry.h"
#include "platform/spooler.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <time.h>

namespace vexl::test {
namespace {

using PathMappingTest = MachineTest;

TEST_F(PathMappingTest, MapsDrivesUncAndDotsIntoTheRoot)
{
    // Every expected host path is built from the current machine's root, so the cases hold
    // wherever that root lies.
    const std::filesystem::path root = machine::Root();
    // Each case pairs a Windows path with the host path expected for it. Lower-case drive letters,
    // forward or doubled slashes and a trailing separator all give the same result. Dot-dot
    // segments stop at the drive root, so C:\a\..\..\..\b lands on C/b. A path that starts with a
    // backslash takes drive C, and UNC names go under UNC/.
    struct Case {
        std::u16string windows;
        std::filesystem::path host;
    } cases[] = {
        {u"C:\\WINDOWS\\system32", root / "C/WINDOWS/system32"},
        {u"c:/windows//SYSTEM32\\", root / "C/WINDOWS/system32"},
        {u"D:\\data\\x.ini", root / "D/data/x.ini"},
        {u"\\\\server\\share\\a.txt", root / "UNC/server/share/a.txt"},
        {u"C:\\a\\..\\..\\..\\b", root / "C/b"},
        {u"\\WINDOWS\\.\\new", root / "C/WINDOWS/new"},
        {u"C:\\Caf\u00e9\\\u65e5 ~!.txt", root / "C/Caf\xc3\xa9/\xe6\x97\xa5 ~!.txt"},
        {u"C:\\Caf\u00e9\\..\\x\\\u00e9t\u00e9\\..", root / "C/x"},
    };
    // Byte for byte: the host path as its text, not only as the same components.
    for (const Case& c : cases) EXPECT_EQ(machine::HostPath(c.windows).native(), c.host.native());
}

// Each name holds a character Windows forbids in names, a control character below 0x20, a colon
// after the drive, or a drive that is not a letter. HostPath answers an empty path for all of
// them, even when dot segments come before the bad character.
TEST_F(PathMappingTest, RefusesInvalidNames)
{
    for (std::u16string bad : {u"C:\\a|b", u"C:\\a\\b?c", u"1:\\x", u"C:\\a:b", u"C:\\a<b", u"C:\\a>b", u"C:\\a\"b",
                               u"C:\\a*b", u"C:\\a\x01", u"C:\\a\x1f\\b", u"C:\\\u00e9|b", u"C:\\..\\a?"})
        EXPECT_TRUE(machine::HostPath(bad).empty());
}

// The file is stored as TZ16E172.ini. Asking in a different case must return the spelling found on
// disk, not the spelling asked for.
TEST_F(PathMappingTest, MatchesExistingNamesWithoutCase)
{
    machine::WriteFile(u"C:\\Drivers\\TZ16E172.ini", "x");
    EXPECT_EQ(machine::HostPath(u"c:\\DRIVERS\\tz16e172.INI"), machine::Root() / "C/Drivers/TZ16E172.ini");
}

// Waits until the folder's change times lie more than two seconds back, as
// long as the layer wants a folder to stand still before it keeps its
// listing; no longer than that.
void WaitUntilStill(const std::filesystem::path& folder)
{
    // Turns a timespec into a single signed nanosecond count, so the two times below can be
    // subtracted.
    const auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    for (;;) {
        struct stat status {};
        timespec now{};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        clock_gettime(CLOCK_REALTIME, &now);
        // The later of the modification and status-change times is used, so any recent change,
        // including a rename, restarts the wait.
        const std::int64_t age = nanoseconds(now) - std::max(nanoseconds(status.st_mtim), nanoseconds(status.st_ctim));
        // 2.01 s is just over the two seconds. For example, an age of 0.5 s sleeps 1.51 s and then
        // measures again, because the folder may have changed meanwhile.
        if (age > 2'010'000'000) return;
        std::this_thread::sleep_for(std::chrono::nanoseconds(2'010'000'000 - age));
    }
}

// A folder's names are kept once it has stood still for a while; a name
// added, renamed or removed afterwards is still seen at the next look.
TEST_F(PathMappingTest, SeesNamesChangedInAFolderListedBefore)
{
    // Creates the folder with one known name in it before its listing is kept.
    machine::WriteFile(u"C:\\Drivers\\Old.ini", "x");
    const std::filesystem::path folder = machine::Root() / "C/Drivers";
    WaitUntilStill(folder);
    // new.INI is not on disk yet, so the spelling asked for comes back unchanged. The look also
    // reads the listing that is now kept.
    EXPECT_EQ(machine::HostPath(u"c:\\drivers\\new.INI"), folder / "new.INI");  // lists the folder
    EXPECT_EQ(machine::HostPath(u"c:\\drivers\\OLD.INI"), folder / "Old.ini");

    // These names are added and renamed after the listing was kept. They must still be seen, so
    // the kept listing cannot be the only source.
    machine::WriteFile(u"C:\\Drivers\\New.ini", "x");
    EXPECT_EQ(machine::HostPath(u"c:\\drivers\\new.INI"), folder / "New.ini");
    std::filesystem::rename(folder / "Old.ini", folder / "Older.ini");
    // After the rename, OLD.INI matches nothing on disk, so it falls back to the spelling asked
    // for.
    EXPECT_EQ(machine::HostPath(u"c:\\drivers\\OLD.INI"), folder / "OLD.INI");
    EXPECT_EQ(machine::HostPath(u"c:\\drivers\\OLDER.INI"), folder / "Older.ini");
}

// The TestMachine constructor writes the profile to the machine file, and LoadProfile reads it
// back. A font entry holds face, type, charset and file. The non-ASCII user and face names and the
// font with an empty file name check that text and empty fields survive the round trip.
TEST(MachineProfile, RoundTripsThroughTheMachineFile)
{
    machine::Profile profile;
    profile.osMajor = 5;
    profile.osMinor = 2;
    profile.suiteMask = 0x10;
    profile.administrator = false;
    profile.userName = u"Jos\u00e9";
    profile.fixedLocalTime = "2026-01-31 13:45:10.250";
    profile.fonts = {{u"Serif Face", 4, 0, "serif.ttf"}, {u"Wide \u00c9", 2, 128, ""}};
    TestMachine machine(profile);
    const machine::Profile loaded = machine::LoadProfile();
    EXPECT_EQ(loaded.osMajor, 5u);
    EXPECT_EQ(loaded.osMinor, 2u);
    EXPECT_EQ(loaded.suiteMask, 0x10);
    EXPECT_FALSE(loaded.administrator);
    EXPECT_EQ(loaded.userName, u"Jos\u00e9");
    EXPECT_EQ(loaded.fixedLocalTime, "2026-01-31 13:45:10.250");
    ASSERT_EQ(loaded.fonts.size(), 2u);
    EXPECT_EQ(loaded.fonts[0].face, u"Serif Face");
    EXPECT_EQ(loaded.fonts[0].file, "serif.ttf");
    EXPECT_EQ(loaded.fonts[1].face, u"Wide \u00c9");
    EXPECT_EQ(loaded.fonts[1].type, 2u);
    EXPECT_EQ(loaded.fonts[1].charset, 128);
    EXPECT_EQ(loaded.fonts[1].file, "");
}


// When a machine goes, the process forgets it: no root, no profile, no
// printers or registry read from the removed folder; a machine made before
// it that still lives is used again, with its own profile and printers.
TEST(MachineGoing, LeavesNoMachineOrTheOneBeforeIt)
{
    // Reports whether a printer named Gone can be opened now, and closes it if so. The name is a
    // mutable array because OpenPrinterW takes a non-const pointer.
    const auto openPrinter = [] {
        HANDLE printer = nullptr;
        char16_t name[] = u"Gone";
        const BOOL opened = OpenPrinterW(name, &printer, nullptr);
        if (opened) ClosePrinter(printer);
        return opened != FALSE;
    };
    // Reports whether HKLM\SOFTWARE\Gone exists in the current machine's registry.
    const auto hasKey = [] {
        HKEY key = nullptr;
        if (RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Gone", &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    };
    // Makes a machine for the given user and adds the printer and key inside it. It checks that
    // all three are visible, then hands the machine back so the caller decides when it goes.
    const auto makeMachine = [&](std::u16string_view user) {
        machine::Profile profile;
        profile.userName = user;
        auto made = std::make_unique<TestMachine>(profile);
        machine::PrinterSetup printer;
        printer.name = u"Gone";
        machine::AddPrinter(printer);
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Gone", &key), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(machine::LoadProfile().userName, user);
        EXPECT_TRUE(openPrinter());
        EXPECT_TRUE(hasKey());
        return made;
    };

    // The machine made last becomes current, so inner hides outer until inner is reset.
    auto outer = makeMachine(u"outer");
    auto inner = makeMachine(u"inner");
    const std::filesystem::path outerRoot = outer->root();
    // Destroying inner must bring back outer's root, profile and printer, not leave the process
    // with no machine.
    inner.reset();
    EXPECT_EQ(machine::Root(), outerRoot);
    EXPECT_EQ(machine::LoadProfile().userName, u"outer");
    EXPECT_TRUE(openPrinter());

    // With no machine left, every lookup fails or answers defaults. Creating the key also fails,
    // so nothing is written to the removed folder.
    outer.reset();
    EXPECT_TRUE(machine::Root().empty());
    EXPECT_EQ(std::getenv("VEXL_MACHINE"), nullptr) << "the processes it starts use no machine either";
    EXPECT_EQ(machine::LoadProfile().userName, machine::Profile().userName);
    EXPECT_TRUE(machine::HostPath(u"C:\\WINDOWS").empty());
    EXPECT_FALSE(openPrinter());
    EXPECT_FALSE(hasKey());
    HKEY key = nullptr;
    EXPECT_NE(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Gone", &key), ERROR_SUCCESS);

    // A fresh machine starts without the printer and key made in earlier ones, so nothing carries
    // over between machines.
    TestMachine next;
    EXPECT_EQ(machine::LoadProfile().userName, machine::Profile().userName);
    EXPECT_FALSE(openPrinter());
    EXPECT_FALSE(hasKey());
}

}  // namespace
}  // namespace vexl::test
