// The spool library as the graphics driver uses it: the job file holds
// exactly the bytes written, the call log says what happened, and the
// scenario makes writes fail or fall short, or only counts the bytes.
#include "platform/kernel.h"
#include "platform/machine.h"
#include "platform/modules.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

using StartDoc = HANDLE (*)(HANDLE, DWORD);
using JobCall = BOOL (*)(HANDLE);
using WritePrinter = BOOL (*)(HANDLE, const void*, DWORD, DWORD*);
using Totals = void (*)(std::uint64_t*, std::uint64_t*);

// Fixed guest path the built library is installed to and loaded from in every test.
constexpr const char16_t* kLibrary = u"C:\\drv\\TZ16C123.DLL";

// Like ProcOf above: the cast goes through void (*)(), and an absent export yields null, which the
// tests check before calling.
template <typename Function> Function Export(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Binary mode keeps bytes such as 0x00 and 0xFF, and any \r\n, exactly as written; a missing file
// reads as "".
std::string ReadHostFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 64-bit FNV-1a, meant to match the hash the library puts in its log and totals. Each byte is
// XORed in and the result is multiplied by the prime, wrapping modulo 2^64; an empty string hashes
// to the starting value.
std::uint64_t Fnv1a(const std::string& bytes)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const unsigned char c : bytes) hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

std::string Hex(std::uint64_t value)
{
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

class SpoolLibraryTest : public MachineTest {
protected:
    // The scenario is written under a "[Library]" header before the load, and only when it is
    // non-empty. EXPECT is used rather than ASSERT because gtest's ASSERT cannot be used in a
    // function that returns a value, so a failed load returns null to the caller.
    HMODULE Load(const char* builtFile, const std::string& scenario = "")
    {
        machine::InstallFile(builtFile, kLibrary);
        if (!scenario.empty()) machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\n" + scenario);
        HMODULE module = LoadLibraryW(kLibrary);
        EXPECT_NE(module, nullptr);
        return module;
    }
    std::string Log() { return ReadHostFile(machine_.host(u"C:\\standin\\TZ16C123.log")); }
    std::string JobFile(const char16_t* name) { return ReadHostFile(machine_.host(name)); }
};

TEST_F(SpoolLibraryTest, AJobFileHoldsTheBytesWrittenAndTheLogEveryCall)
{
    HMODULE module = Load(VEXL_TZ16C123_FILE, "Log=1\r\n");
    auto start = Export<StartDoc>(module, "DrvSplStartDocEx");
    auto write = Export<WritePrinter>(module, "DrvSplWritePrinter");
    ASSERT_TRUE(start && write);
    // 0x1 is just a non-null printer handle, and 42 is the job number that names the file
    // job-42.bin. The log shows the job handle coming back as 0x100.
    HANDLE job = start(reinterpret_cast<HANDLE>(0x1), 42);
    ASSERT_NE(job, nullptr);
    Export<JobCall>(module, "DrvSplStartPage")(job);
    DWORD written = 0;
    EXPECT_TRUE(write(job, "abc", 3, &written));
    EXPECT_EQ(written, 3u);
    const unsigned char raw[] = {0x00, 0x01, 0x02, 0xFF};
    EXPECT_TRUE(write(job, raw, 4, &written));
    Export<JobCall>(module, "DrvSplEndPage")(job);
    EXPECT_TRUE(Export<JobCall>(module, "DrvSplEndDoc")(job));
    // Until it is closed the job is written aside: a job whose process ends
    // before then never stands under the job's name.
    EXPECT_FALSE(std::filesystem::exists(machine_.host(u"C:\\standin\\spool\\job-42.bin")));
    EXPECT_TRUE(std::filesystem::exists(machine_.host(u"C:\\standin\\spool\\job-42.bin.part")));
    EXPECT_TRUE(Export<JobCall>(module, "DrvSplClose")(job));
    EXPECT_FALSE(std::filesystem::exists(machine_.host(u"C:\\standin\\spool\\job-42.bin.part")));
    // After a failed write, written is set to 0, not left at 4 from the previous call.
    EXPECT_FALSE(write(job, "x", 1, &written));  // a closed job is an unknown handle
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(FreeLibrary(module));

    // The length 7 is needed because the text holds a zero byte; the C-string constructor would
    // stop after "abc".
    const std::string expected("abc\x00\x01\x02\xFF", 7);
    EXPECT_EQ(JobFile(u"C:\\standin\\spool\\job-42.bin"), expected);
    // Offsets add up: the second write starts at 3, after the first three bytes, and Close reports
    // bytes=7 (3+4). The failed write after Close is still logged.
    EXPECT_EQ(Log(), "DrvSplStartDocEx printer=0x1 job=42 -> 0x100\n"
                     "DrvSplStartPage 0x100\n"
                     "DrvSplWritePrinter 0x100 count=3 offset=0 -> 1 written=3\n"
                     "DrvSplWritePrinter 0x100 count=4 offset=3 -> 1 written=4\n"
                     "DrvSplEndPage 0x100\n"
                     "DrvSplEndDoc 0x100\n"
                     "DrvSplClose 0x100 bytes=7 hash=" +
                         Hex(Fnv1a(expected)) +
                         "\n"
                         "DrvSplWritePrinter 0x100 count=1 -> 0 unknown job\n");
}

TEST_F(SpoolLibraryTest, ByDefaultAJobIsWrittenWithoutALogOrAHash)
{
    // There is no Log key, so no log file is written and the totals carry hash 0.
    HMODULE module = Load(VEXL_TZ16C123_FILE, "Folder=C:\\standin\\spool\r\n");
    auto write = Export<WritePrinter>(module, "DrvSplWritePrinter");
    HANDLE job = Export<StartDoc>(module, "DrvSplStartDocEx")(nullptr, 6);
    ASSERT_NE(job, nullptr);
    // Three writes of 100000 bytes give 300000 bytes, larger than a single small buffer.
    const std::string chunk(100000, 'Q');
    DWORD written = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(write(job, chunk.data(), static_cast<DWORD>(chunk.size()), &written));
        EXPECT_EQ(written, chunk.size());
    }
    EXPECT_TRUE(Export<JobCall>(module, "DrvSplEndDoc")(job));
    EXPECT_TRUE(Export<JobCall>(module, "DrvSplClose")(job));
    // The hash starts at 1 so the test sees VexlSplLastJobTotals write 0, rather than reading a
    // value it never set.
    std::uint64_t bytes = 0, hash = 1;
    Export<Totals>(module, "VexlSplLastJobTotals")(&bytes, &hash);
    FreeLibrary(module);
    EXPECT_EQ(bytes, 3 * chunk.size());
    EXPECT_EQ(hash, 0u);
    EXPECT_EQ(JobFile(u"C:\\standin\\spool\\job-6.bin"), chunk + chunk + chunk);
    EXPECT_FALSE(std::filesystem::exists(machine_.host(u"C:\\standin\\TZ16C123.log")));
}

TEST_F(SpoolLibraryTest, TheNthWriteFailsOrFallsShort)
{
    struct Case {
        const char* scenario;
        std::vector<BOOL> results;
        std::vector<DWORD> written;
        std::string file;
    };
    // FailWrite=2 makes the second call fail and keep nothing (AAAACCCC). ShortWrite=2 keeps 2 of
    // 4 bytes and still returns TRUE. FailWrite=9 is past the third write, so nothing fails.
    const Case cases[] = {
        {"FailWrite=2\r\n", {TRUE, FALSE, TRUE}, {4, 0, 4}, "AAAACCCC"},
        {"ShortWrite=2\r\n", {TRUE, TRUE, TRUE}, {4, 2, 4}, "AAAABBCCCC"},
        {"FailWrite=9\r\n", {TRUE, TRUE, TRUE}, {4, 4, 4}, "AAAABBBBCCCC"},
    };
    for (const Case& c : cases) {
        HMODULE module = Load(VEXL_TZ16C123_FILE, std::string("Folder=C:\\out\r\n") + c.scenario);
        auto write = Export<WritePrinter>(module, "DrvSplWritePrinter");
        HANDLE job = Export<StartDoc>(module, "DrvSplStartDocEx")(nullptr, 7);
        const char* chunks[] = {"AAAA", "BBBB", "CCCC"};
        for (int i = 0; i < 3; ++i) {
            // 99 is preset so each case proves the library writes the count, 0 included, on every
            // call.
            DWORD written = 99;
            EXPECT_EQ(write(job, chunks[i], 4, &written), c.results[i]) << c.scenario << " write " << i + 1;
            EXPECT_EQ(written, c.written[i]) << c.scenario << " write " << i + 1;
        }
        Export<JobCall>(module, "DrvSplClose")(job);
        FreeLibrary(module);
        EXPECT_EQ(JobFile(u"C:\\out\\job-7.bin"), c.file) << c.scenario;
    }
}

TEST_F(SpoolLibraryTest, FormsWithoutAnEntryPointLackOnlyThatEntryPoint)
{
    struct Case {
        const char* file;
        bool startDocEx;
        bool writePrinter;
    };
    // Each built form lacks at most one of the two checked exports, and all of them keep the five
    // job calls.
    for (const Case& c : {Case{VEXL_TZ16C123_FILE, true, true}, Case{VEXL_TZ16C123_NOEX_FILE, false, true},
                          Case{VEXL_TZ16C123_NOWRITE_FILE, true, false}}) {
        HMODULE module = Load(c.file);
        EXPECT_EQ(GetProcAddress(module, "DrvSplStartDocEx") != nullptr, c.startDocEx) << c.file;
        EXPECT_EQ(GetProcAddress(module, "DrvSplWritePrinter") != nullptr, c.writePrinter) << c.file;
        for (const char* name : {"DrvSplStartDoc", "DrvSplStartPage", "DrvSplEndPage", "DrvSplEndDoc", "DrvSplClose"})
            EXPECT_NE(GetProcAddress(module, name), nullptr) << c.file << " " << name;
        // DrvSplStartDoc is used, not the Ex form, because one form lacks DrvSplStartDocEx.
        HANDLE job = Export<StartDoc>(module, "DrvSplStartDoc")(nullptr, 3);
        EXPECT_NE(job, nullptr);
        Export<JobCall>(module, "DrvSplClose")(job);
        FreeLibrary(module);
    }
}

TEST_F(SpoolLibraryTest, TheCountingSinkKeepsBytesAndAHashWithoutAFile)
{
    HMODULE module = Load(VEXL_TZ16C123_FILE, "Sink=count\r\nLog=0\r\n");
    auto write = Export<WritePrinter>(module, "DrvSplWritePrinter");
    HANDLE job = Export<StartDoc>(module, "DrvSplStartDocEx")(nullptr, 5);
    ASSERT_NE(job, nullptr);
    std::string all;
    // 100 chunks of 4096 bytes, each filled with its own index, give 409600 bytes whose order
    // matters to the hash.
    for (int i = 0; i < 100; ++i) {
        const std::string chunk(4096, static_cast<char>(i));
        DWORD written = 0;
        ASSERT_TRUE(write(job, chunk.data(), 4096, &written));
        all += chunk;
    }
    Export<JobCall>(module, "DrvSplClose")(job);
    std::uint64_t bytes = 0, hash = 0;
    Export<Totals>(module, "VexlSplLastJobTotals")(&bytes, &hash);
    EXPECT_EQ(bytes, all.size());
    EXPECT_EQ(hash, Fnv1a(all));
    FreeLibrary(module);
    // The counting sink keeps only the totals: no job file appears, and with Log=0 the log reads
    // as empty.
    EXPECT_FALSE(std::filesystem::exists(machine_.host(u"C:\\standin\\spool\\job-5.bin")));
    EXPECT_EQ(Log(), "");
}

}  // namespace
}  // namespace vexl::test
