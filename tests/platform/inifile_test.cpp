/*
 * Tests the private-profile (INI) calls and the batch calls built on them against one file, kIni,
 * read back byte for byte through its host path. The IniFileTest fixture creates the folder, Bytes
 * returns the host file's raw bytes, and ReadString pre-fills its buffer with '#' so a test sees
 * exactly which characters a read wrote. The first tests cover parsing, truncation, integers and
 * how single writes edit lines; later ones cover batches, opened by BeginProfileBatch, optionally
 * written ahead by PrepareProfileBatch, and closed by EndProfileBatch, EndPreparedProfileBatch or
 * AbandonProfileBatch, then RemoveReplacedFiles.
 */
#include "platform/flush_count.h"
#include "platform/win32.h"

#include "support/child_process.h"
#include "support/test_machine.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexl::test {
namespace {

// Every test uses this file unless it names another path.
constexpr const char16_t* kIni = u"C:\\_vexl\\TZ16E172.ini";

class IniFileTest : public MachineTest {
protected:
    // CreateDirectoryW's result is not checked, so a folder already present does not stop the
    // test.
    IniFileTest() { CreateDirectoryW(u"C:\\_vexl", nullptr); }

    // Opens the host file in binary so \r\n arrive as written; a file that cannot be opened gives
    // an empty string.
    static std::string Bytes(std::u16string_view windowsPath = kIni)
    {
        std::ifstream in(machine::HostPath(windowsPath), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    struct Read {
        DWORD length;
        std::u16string text;  // the whole buffer, NULs included; untouched characters are '#'
    };

    // Returns the count GetPrivateProfileStringW reports together with the whole buffer, so a test
    // can check both the text and where the NULs landed; size is the buffer length in characters.
    static Read ReadString(const char16_t* section, const char16_t* key, const char16_t* defaultText, DWORD size = 64,
                           const char16_t* file = kIni)
    {
        std::u16string buffer(size, u'#');
        const DWORD length = GetPrivateProfileStringW(section, key, defaultText, buffer.data(), size, file);
        return {length, buffer};
    }
};

// Built to hit each parsing rule: a section name with blanks and commas, a padded key and value,
// an empty value, full and half quotes, a duplicate key, a commented key, a second copy of the
// section in another case, a section with bare \n line ends, and a last line without a line end.
constexpr const char* kSettings = "; written by hand\r\n"
                                  "[Office ,2nd floor,]\r\n"
                                  "  Name =  Value with blanks  \r\n"
                                  "Empty=\r\n"
                                  "Quoted=\" padded \"\r\n"
                                  "Half=\"open\r\n"
                                  "Dup=first\r\n"
                                  "Dup=second\r\n"
                                  ";Commented=yes\r\n"
                                  "[office ,2ND floor,]\r\n"
                                  "Other=from the second copy\r\n"
                                  "[Unix]\n"
                                  "Line=feeds only\n"
                                  "Last=no line end";

TEST_F(IniFileTest, ReadsValuesTrimmedUnquotedAndWithoutCase)
{
    machine::WriteFile(kIni, kSettings);
    // Blanks around key and value are trimmed; quotes at both ends go but the blanks inside stay,
    // while a lone leading quote is kept; names match without case; the first Dup wins; a ';' line
    // is no key; keys of the section's second copy are not found; a null default gives an empty
    // string.
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* defaultText;
        const char16_t* expected;
    } cases[] = {
        {u"Office ,2nd floor,", u"Name", u"d", u"Value with blanks"},
        {u"OFFICE ,2nd FLOOR,", u"name", u"d", u"Value with blanks"},
        {u"Office ,2nd floor,", u"Empty", u"d", u""},  // present and empty: not the default
        {u"Office ,2nd floor,", u"Quoted", u"d", u" padded "},
        {u"Office ,2nd floor,", u"Half", u"d", u"\"open"},
        {u"Office ,2nd floor,", u"Dup", u"d", u"first"},
        {u"Office ,2nd floor,", u"Commented", u"d", u"d"},
        {u"Office ,2nd floor,", u"Other", u"d", u"d"},  // only the first copy of a section counts
        {u"Office ,2nd floor,", u"Missing", nullptr, u""},
        {u"Unix", u"Line", u"d", u"feeds only"},
        {u"Unix", u"Last", u"d", u"no line end"},
        {u"Missing", u"Name", u"default", u"default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key "
                                        << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        const Read read = ReadString(c.section, c.key, c.defaultText);
        // c_str() cuts the buffer at the first NUL, so only the returned text is compared; the
        // length counts characters without the terminating NUL.
        EXPECT_EQ(std::u16string(read.text.c_str()), c.expected);
        EXPECT_EQ(read.length, std::char_traits<char16_t>::length(c.expected));
    }
    // A file that does not exist gives the default, as a missing key does.
    const Read missingFile = ReadString(u"Unix", u"Line", u"fallback", 64, u"C:\\_vexl\\none.ini");
    EXPECT_EQ(std::u16string(missingFile.text.c_str()), u"fallback");
}

TEST_F(IniFileTest, CutsValuesAndListsToTheBuffer)
{
    machine::WriteFile(kIni, kSettings);
    // "feeds only" cut to a 6-character buffer keeps 5 characters and a NUL, length 5 = size - 1;
    // the default is cut the same way, "def" in 4.
    Read read = ReadString(u"Unix", u"Line", u"d", 6);
    EXPECT_EQ(read.length, 5u);
    EXPECT_EQ(read.text, std::u16string(u"feeds\0", 6));
    read = ReadString(u"Unix", u"Missing", u"default", 4);
    EXPECT_EQ(read.length, 3u);
    EXPECT_EQ(read.text, std::u16string(u"def\0", 4));

    // "Office ,2nd floor," is 18 characters and "Unix" 4; each with its NUL makes 19 + 5 = 24,
    // then the list's final NUL, and the next character keeps its '#'. The second copy, spelled in
    // another case, is not listed.
    read = ReadString(nullptr, nullptr, nullptr, 64);  // section names: the first copy of each
    EXPECT_EQ(read.length, 24u);
    EXPECT_EQ(read.text.substr(0, 26), std::u16string(u"Office ,2nd floor,\0Unix\0\0#", 26));
    // With 8 characters the list is cut inside the first name: "Office" and two NULs, length 6 =
    // size - 2.
    read = ReadString(nullptr, nullptr, nullptr, 8);
    EXPECT_EQ(read.length, 6u);
    EXPECT_EQ(read.text, std::u16string(u"Office\0\0", 8));

    // "Line" and "Last" each with a NUL: 5 + 5 = 10, then the final NUL.
    read = ReadString(u"Unix", nullptr, nullptr, 64);  // keys of a section
    EXPECT_EQ(read.length, 10u);
    EXPECT_EQ(read.text.substr(0, 12), std::u16string(u"Line\0Last\0\0#", 12));

    WCHAR section[16];
    // Entries come as key=value; "Line=feeds only" is 15 characters, cut to 14 so two NULs fit in
    // 16, and 14 is returned. The section name matches without case.
    EXPECT_EQ(GetPrivateProfileSectionW(u"unix", section, 16, kIni), 14u);
    EXPECT_EQ(std::u16string(section, 16), std::u16string(u"Line=feeds onl\0\0", 16));
    WCHAR names[64];
    EXPECT_EQ(GetPrivateProfileSectionNamesW(names, 64, kIni), 24u);
    // A missing section returns 0 and still writes an empty string.
    EXPECT_EQ(GetPrivateProfileSectionW(u"missing", section, 16, kIni), 0u);
    EXPECT_EQ(section[0], 0);
}

TEST_F(IniFileTest, ReadsIntegersLikeC)
{
    machine::WriteFile(kIni, "[N]\r\nplain=42\r\nblanks=   -17  \r\nplus=+8\r\nhex=0x1F\r\nupper=0XfF\r\njunk=55zz\r\n"
                             "word=abc\r\nempty=\r\nquoted=\"12\"\r\nbig=4294967295\r\nzero=0x\r\n");
    // Read as C reads a leading integer: blanks and a sign allowed, 0x or 0X for hex (0x1F = 31,
    // 0xFF = 255), reading stops at the first non-digit (55zz gives 55), text with no digits gives
    // 0 rather than the default, quotes are stripped first, and "0x" alone gives 0. Only an empty
    // value or a missing key gives the default.
    struct Case {
        const char16_t* key;
        INT defaultValue;
        INT expected;
    } cases[] = {
        {u"plain", 0, 42},  {u"blanks", 0, -17}, {u"plus", 0, 8}, {u"hex", 0, 31},
        {u"upper", 0, 255}, {u"junk", 0, 55},    {u"word", 7, 0}, {u"empty", 7, 7},
        {u"quoted", 0, 12}, {u"big", 0, -1},     {u"zero", 5, 0}, {u"missing", -1, -1},
    };
    for (const Case& c : cases) {
        // The result is unsigned; 4294967295 is 2^32 - 1, which read as INT is -1. The section is
        // asked as "n" and found as [N].
        EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"n", c.key, c.defaultValue, kIni)), c.expected)
            << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
    }
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLines)
{
    // A replaced line takes the caller's key spelling and unpadded value with \r\n while the
    // file's other \n lines stay; a new entry goes right after the section's last entry, ahead of
    // comments or blank lines after it; a last line without a line end gets one before a new
    // section.
    struct Case {
        const char* name;
        const char* before;  // null: no file
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
        const char* after;
    } cases[] = {
        {"new file", nullptr, u"A", u"k", u"v", "[A]\r\nk=v\r\n"},
        {"replaced in place", "[A]\nx=1\nK = old \n; note\ny=2\n", u"a", u"k", u"new",
         "[A]\nx=1\nk=new\r\n; note\ny=2\n"},
        {"appended after the last entry", "[A]\r\nx=1\r\n; note\r\n\r\n[B]\r\ny=2\r\n", u"A", u"k", u"v",
         "[A]\r\nx=1\r\nk=v\r\n; note\r\n\r\n[B]\r\ny=2\r\n"},
        {"first entry of an empty section", "[A]\r\n\r\n[B]\r\n", u"A", u"k", u"v", "[A]\r\nk=v\r\n\r\n[B]\r\n"},
        {"new section at the end", "[A]\r\nx=1", u"B", u"k", u" v ", "[A]\r\nx=1\r\n[B]\r\nk= v \r\n"},
        {"empty value", "[A]\r\nk=1\r\n", u"A", u"k", u"", "[A]\r\nk=\r\n"},
        {"null value deletes every copy of the key", "[A]\r\nk=1\r\nx=2\r\nK=3\r\n[B]\r\nk=4\r\n", u"A", u"k", nullptr,
         "[A]\r\nx=2\r\n[B]\r\nk=4\r\n"},
        {"null key deletes the section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n", u"a", nullptr, u"v",
         "[B]\r\ny=2\r\n"},
        {"a line break does not start a new entry", "[A]\r\n", u"A", u"k", u"v\r\nevil=1", "[A]\r\nk=v\r\n"},
        {"first copy of a section", "[A]\r\nx=1\r\n[A]\r\ny=2\r\n", u"A", u"k", u"v",
         "[A]\r\nx=1\r\nk=v\r\n[A]\r\ny=2\r\n"},
    };
    // A null value removes every copy of the key in that section only, a null key removes every
    // copy of the section, a value is cut at its line break, and only a section's first copy takes
    // the write.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleted before each case, so a null before text means no file at all, as the new-file
        // case needs.
        DeleteFileW(kIni);
        if (c.before) machine::WriteFile(kIni, c.before);
        EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, kIni));
        EXPECT_EQ(Bytes(), c.after);
    }
}

TEST_F(IniFileTest, RefusesWritesItCannotMakeAndLeavesTheFile)
{
    machine::WriteFile(kIni, "[A]\nk=1\n");
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));  // flush: nothing to do
    EXPECT_EQ(Bytes(), "[A]\nk=1\n");

    // A missing folder fails with ERROR_PATH_NOT_FOUND, and the write does not create it.
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"v", u"C:\\nofolder\\x.ini"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(u"C:\\nofolder"), INVALID_FILE_ATTRIBUTES);

    // Read-only refuses both the key write and the section write with ERROR_ACCESS_DENIED; the
    // bytes stay and reads still work.
    ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"2", kIni));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(WritePrivateProfileSectionW(u"A", u"k=2\0", kIni));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Bytes(), "[A]\nk=1\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"A", u"k", 0, kIni), 1u);

    // A folder is no INI file: reads answer the default, writes fail.
    WCHAR value[8];
    EXPECT_EQ(GetPrivateProfileStringW(u"A", u"k", u"d", value, 8, u"C:\\WINDOWS"), 1u);
    EXPECT_EQ(std::u16string(value), u"d");
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"v", u"C:\\WINDOWS"));
}

TEST_F(IniFileTest, ReplacesAndDeletesWholeSections)
{
    machine::WriteFile(kIni, "[condition]\r\nold=1\r\n; gone too\r\n[disable]\r\nx=1\r\n");
    // Writing a section replaces all its lines, the comment included, keeps the header as the file
    // spells it, and writes each entry as given; reading it back trims around '=' but keeps
    // quotes: "a=1" and NUL is 4, "b="2"" and NUL is 6, so 10.
    EXPECT_TRUE(WritePrivateProfileSectionW(u"Condition", u"a=1\0b = \"2\"\0", kIni));
    EXPECT_EQ(Bytes(), "[condition]\r\na=1\r\nb = \"2\"\r\n[disable]\r\nx=1\r\n");
    WCHAR buffer[32];
    EXPECT_EQ(GetPrivateProfileSectionW(u"condition", buffer, 32, kIni), 10u);
    EXPECT_EQ(std::u16string(buffer, 11), std::u16string(u"a=1\0b=\"2\"\0\0", 11));

    // A section not in the file is appended at the end; a list of one lone NUL leaves the header
    // with no entries; a null list removes the section, found without case.
    EXPECT_TRUE(WritePrivateProfileSectionW(u"new", u"k=v\0", kIni));
    EXPECT_TRUE(WritePrivateProfileSectionW(u"disable", u"\0", kIni));
    EXPECT_EQ(Bytes(), "[condition]\r\na=1\r\nb = \"2\"\r\n[disable]\r\n[new]\r\nk=v\r\n");
    EXPECT_TRUE(WritePrivateProfileSectionW(u"CONDITION", nullptr, kIni));
    EXPECT_EQ(Bytes(), "[disable]\r\n[new]\r\nk=v\r\n");
}

TEST_F(IniFileTest, StoresTextInTheAnsiCodePage)
{
    // é is stored as the one byte 0xE9 in both section and value, and a lookup with É finds the
    // section without case.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Caf\u00e9", u"Name", u"R\u00e9sum\u00e9", kIni));
    EXPECT_EQ(Bytes(), "[Caf\xE9]\r\nName=R\xE9sum\xE9\r\n");
    EXPECT_EQ(ReadString(u"CAF\u00c9", u"name", nullptr).text.c_str(), std::u16string(u"R\u00e9sum\u00e9"));
}

TEST_F(IniFileTest, BareFileNamesLiveInTheWindowsFolder)
{
    // A name with no folder is placed in C:\WINDOWS and found there again under another case.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Models", u"VEXL C1", u"1", u"qyrdb.ini"));
    EXPECT_EQ(Bytes(u"C:\\WINDOWS\\qyrdb.ini"), "[Models]\r\nVEXL C1=1\r\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"Models", u"VEXL C1", 0, u"QYRDB.INI"), 1u);
}

TEST_F(IniFileTest, EveryWriteIsOnDiskWithANewWriteTime)
{
    machine::WriteFile(kIni, "[A]\r\nk=1\r\n");
    HANDLE file = CreateFileW(kIni, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    // An old write time, so a later time after the write shows the write reached the file itself.
    const FILETIME past{0, 0x01D00000};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &past));
    CloseHandle(file);

    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"k", u"2", kIni));
    EXPECT_EQ(Bytes(), "[A]\r\nk=2\r\n");  // read straight from the host file, no cache between
    file = CreateFileW(kIni, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    // CompareFileTime returns 1 when its first time is the later one.
    EXPECT_EQ(CompareFileTime(&written, &past), 1);

    // Another writer's change is seen by the next read.
    machine::WriteFile(kIni, "[A]\r\nk=3\r\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"A", u"k", 0, kIni), 3u);
}

TEST_F(IniFileTest, WritingTheValuesTheFileHasLeavesTheFileAlone)
{
    ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Copies", u"3", kIni));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Tray", u"2", kIni));
    // The host file's inode; a write that changes the text gives the file a new inode, as the last
    // check shows, so an unchanged inode means no rewrite happened.
    const auto identity = [] {
        struct stat status {};
        return ::stat(machine::HostPath(kIni).c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const ino_t written = identity();
    // Writing values the file already holds, alone or inside a batch, returns TRUE and leaves the
    // file untouched.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Copies", u"3", kIni));
    ASSERT_TRUE(BeginProfileBatch(kIni));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Tray", u"2", kIni));
    EXPECT_TRUE(EndProfileBatch(kIni));
    EXPECT_EQ(identity(), written) << "nothing changed: no rewrite";

    // What a writer killed after it put its text in place left beside the
    // file goes with the next write, even one that finds the file as asked;
    // a live writer's temporary stays.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    const std::filesystem::path file = machine::HostPath(kIni);
    const std::filesystem::path left = file.string() + ".~" + std::to_string(dead) + "-1-1";
    const std::filesystem::path live = file.string() + ".~" + std::to_string(::getpid()) + "-1-99";
    const std::function<void()> unchangedWrites[] = {
        [] { WritePrivateProfileStringW(u"Printer", u"Copies", u"3", kIni); },
        [] {
            BeginProfileBatch(kIni);
            WritePrivateProfileStringW(u"Printer", u"Tray", u"2", kIni);
            EndProfileBatch(kIni);
        },
    };
    for (const auto& write : unchangedWrites) {
        // Both are made again each round, as the round before removed the dead writer's file; the
        // live one is removed by hand.
        std::ofstream(left) << "[Printer]\r\nCopies=1\r\n";
        std::ofstream(live) << "[Printer]\r\n";
        write();
        EXPECT_FALSE(std::filesystem::exists(left));
        EXPECT_TRUE(std::filesystem::exists(live));
        std::filesystem::remove(live);
    }
    // A write that does change a value rewrites the file, under a new inode.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Tray", u"5", kIni));
    EXPECT_NE(identity(), written);
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Tray", 0, kIni), 5u);
}

TEST_F(IniFileTest, AnAbandonedBatchLeavesTheFileAsItWas)
{
    ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Kept", u"1", kIni));
    const std::string before = Bytes();
    ASSERT_TRUE(BeginProfileBatch(kIni));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Copies", u"3", kIni));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Kept", nullptr, kIni));
    // Abandoning drops both the added Copies and the deletion of Kept, so the bytes and both reads
    // are as before.
    EXPECT_TRUE(AbandonProfileBatch(kIni));
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Copies", 0, kIni), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Kept", 0, kIni), 1u);
    EXPECT_FALSE(AbandonProfileBatch(kIni));  // no batch is open
}

TEST_F(IniFileTest, ABatchWritesItsChangesInOneRewriteOverWhatOthersWroteMeanwhile)
{
    ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Kept", u"1", kIni));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Gone", u"1", kIni));
    ASSERT_TRUE(BeginProfileBatch(kIni));
    // Nested Begin calls need as many Ends; the first End below closes only the inner level, so
    // the file still lacks Copies.
    ASSERT_TRUE(BeginProfileBatch(kIni));  // batches nest
    EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Copies", u"3", kIni));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Other", u"Tray", u"2", kIni));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Gone", nullptr, kIni));
    // This thread reads its changes; the file does not have them yet.
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Copies", 0, kIni), 3u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Gone", 9, kIni), 9u);
    EXPECT_EQ(Bytes().find("Copies"), std::string::npos);
    EXPECT_TRUE(EndProfileBatch(kIni));
    EXPECT_EQ(Bytes().find("Copies"), std::string::npos);

    // Another thread writes meanwhile: its value stays.
    std::thread([] { WritePrivateProfileStringW(u"Printer", u"Other", u"7", kIni); }).join();
    // The outer End applies the batch's edits to the file as it is now, so Other=7 stays beside
    // Copies and Tray, Gone stays deleted, and Kept, untouched by the batch, remains.
    EXPECT_TRUE(EndProfileBatch(kIni));
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Copies", 0, kIni), 3u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Other", u"Tray", 0, kIni), 2u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Other", 0, kIni), 7u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Kept", 0, kIni), 1u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Gone", 9, kIni), 9u);
    EXPECT_FALSE(EndProfileBatch(kIni));  // no batch is open
}

// A batch's text is written ahead of its end; the end puts it in place when
// nothing came in between, and otherwise makes the batch's changes again on
// the file as it is then.
TEST_F(IniFileTest, ABatchWrittenAheadKeepsWhatCameInBetween)
{
    // Counts files in the folder whose names start with the INI file name plus ".~"; rfind from
    // position 0 tests only that prefix.
    const auto preparedFiles = [] {
        int count = 0;
        const std::filesystem::path file = machine::HostPath(kIni);
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            count += entry.path().filename().string().rfind(file.filename().string() + ".~", 0) == 0;
        return count;
    };
    enum class Between { Nothing, OtherThreadWrites, BatchGrows, Abandoned };
    for (const Between between :
         {Between::Nothing, Between::OtherThreadWrites, Between::BatchGrows, Between::Abandoned}) {
        SCOPED_TRACE(static_cast<int>(between));
        machine::WriteFile(kIni, "[Printer]\r\nCopies=1\r\n");
        ASSERT_TRUE(BeginProfileBatch(kIni));
        EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Copies", u"3", kIni));
        // After one change the batch writes its text ahead: one such file appears while the INI
        // file keeps its old bytes.
        EXPECT_TRUE(PrepareProfileBatch(kIni));
        EXPECT_EQ(preparedFiles(), 1);
        EXPECT_EQ(Bytes(), "[Printer]\r\nCopies=1\r\n") << "written ahead, not yet in place";
        // Between prepare and end, another thread writes a key the batch never sets, or the batch
        // sets one more key; either change must show up after the end.
        if (between == Between::OtherThreadWrites) {
            std::thread([] { WritePrivateProfileStringW(u"Printer", u"Other", u"7", kIni); }).join();
        }
        if (between == Between::BatchGrows) {
            EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Tray", u"2", kIni));
        }
        EXPECT_TRUE(between == Between::Abandoned ? AbandonProfileBatch(kIni) : EndProfileBatch(kIni));
        // The end leaves the old version beside the file, for removal once
        // the caller's locks are free.
        EXPECT_EQ(preparedFiles(), between == Between::Abandoned ? 0 : 1);
        RemoveReplacedFiles();

        EXPECT_EQ(preparedFiles(), 0) << "nothing is left beside the file";
        // An abandoned batch leaves Copies=1; every ended one gives 3, with the other thread's key
        // or the batch's later key kept.
        EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Copies", 0, kIni), between == Between::Abandoned ? 1u : 3u);
        EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Other", 0, kIni),
                  between == Between::OtherThreadWrites ? 7u : 0u);
        EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Tray", 0, kIni), between == Between::BatchGrows ? 2u : 0u);
    }
    EXPECT_FALSE(PrepareProfileBatch(kIni));  // no batch is open
}

// A batch that must not be written under the caller's lock ends only by
// putting its text written ahead in place: when another writer came in
// between, it stays open to be written ahead again, and nothing is lost.
TEST_F(IniFileTest, ABatchEndedOnlyFromItsTextWrittenAheadIsRedoneWhenOvertaken)
{
    WritePrivateProfileStringW(u"Printer", u"Copies", u"1", kIni);
    ASSERT_TRUE(BeginProfileBatch(kIni));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Copies", u"3", kIni));
    EXPECT_TRUE(PrepareProfileBatch(kIni));
    std::thread([] { WritePrivateProfileStringW(u"Printer", u"Other", u"7", kIni); }).join();
    SetLastError(ERROR_SUCCESS);
    // The file changed after the text was written ahead, so the end refuses with ERROR_RETRY and
    // keeps the batch open, its Copies=3 still read by this thread.
    EXPECT_FALSE(EndPreparedProfileBatch(kIni));
    EXPECT_EQ(GetLastError(), ERROR_RETRY);
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Copies", 0, kIni), 3u) << "the batch is still open";

    // Written ahead again over the file that now has Other=7, the end puts it in place.
    EXPECT_TRUE(PrepareProfileBatch(kIni));
    EXPECT_TRUE(EndPreparedProfileBatch(kIni));
    RemoveReplacedFiles();
    EXPECT_FALSE(AbandonProfileBatch(kIni)) << "the batch has ended";
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Copies", 0, kIni), 3u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Printer", u"Other", 0, kIni), 7u);
}

// A batch written ahead and then overtaken by another writer is prepared
// again: when its edits make the same text of the file as it is now (the
// other writer changed only a key the batch sets too), the text written
// ahead stays, with no write or flush; otherwise the new text is written,
// and what the other writer stored stays.
TEST_F(IniFileTest, ABatchPreparedAgainKeepsItsTextWrittenAheadOnlyWhenItsBytesStay)
{
    struct Case {
        const char* between;
        const char16_t* key;
        bool sameBytes;
    };
    // The other thread sets Copies=7 or Other=7; the batch's Copies=3 turns the first into the
    // same bytes it wrote ahead, so preparing again flushes nothing, while the second needs one
    // flush for a new text.
    for (const Case& c : {Case{"the batch's own key", u"Copies", true}, Case{"another key", u"Other", false}}) {
        SCOPED_TRACE(c.between);
        machine::WriteFile(kIni, "[Printer]\r\nCopies=1\r\n");
        ASSERT_TRUE(BeginProfileBatch(kIni));
        EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Copies", u"3", kIni));
        EXPECT_TRUE(PrepareProfileBatch(kIni));
        std::thread([&] { WritePrivateProfileStringW(u"Printer", c.key, u"7", kIni); }).join();
        // The difference in FlushesSoFar across the second prepare is what that prepare flushed.
        const std::int64_t flushes = machine::FlushesSoFar();
        EXPECT_TRUE(PrepareProfileBatch(kIni));
        EXPECT_EQ(machine::FlushesSoFar() - flushes, c.sameBytes ? 0 : 1);
        EXPECT_TRUE(EndPreparedProfileBatch(kIni));
        RemoveReplacedFiles();

        EXPECT_EQ(Bytes(), c.sameBytes ? "[Printer]\r\nCopies=3\r\n" : "[Printer]\r\nCopies=3\r\nOther=7\r\n");
    }
}

// The disk gate: those who write ahead pass it together and keep out one
// who passes it alone only while they make a new file in a folder of the
// store; one who passes it alone keeps the files they make waiting until it
// leaves, and nothing else of theirs.
TEST_F(IniFileTest, TheDiskGateKeepsNewFilesAndNothingElseFromOneWhoPassesAlone)
{
    using namespace std::chrono_literals;
    std::atomic<int> step{0};
    // This thread enters with FALSE, among those who write ahead; the other thread then enters
    // with TRUE, alone.
    EnterDiskGate(FALSE);
    std::thread alone([&] {
        EnterDiskGate(TRUE);
        step = 1;
        std::this_thread::sleep_for(30ms);
        step = 2;
        LeaveDiskGate();
    });
    // Waits up to 400 × 5 ms = 2 s for the other thread to get in while this one is still inside.
    for (int wait = 0; wait < 400 && step < 1; ++wait) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(step, 1) << "one beside who makes no file kept out one who passes alone";
    // This write makes a file, so it must wait until the thread alone leaves, by which time step
    // is 2.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Gate", u"key", u"value", kIni));
    EXPECT_EQ(step, 2) << "a file was made beside one who passed the gate alone";
    LeaveDiskGate();
    alone.join();
    EXPECT_NE(Bytes().find("key=value"), std::string::npos);
}

// A batch as a store pass makes it: written ahead, then put in place.
void StoreInBatch(const std::function<void()>& writes)
{
    // ASSERT here returns only from this helper, so a failed Begin skips the writes while the
    // calling test goes on.
    ASSERT_TRUE(BeginProfileBatch(kIni));
    writes();
    EXPECT_TRUE(PrepareProfileBatch(kIni));
    EXPECT_TRUE(EndPreparedProfileBatch(kIni));
    // Removes the replaced old version, so nothing stays beside the INI file between batches.
    RemoveReplacedFiles();
}

// Overwrites the bytes at the file's offset in place: the same inode and
// size. Its write time is then set one nanosecond past the old one, so that
// only the time's nanoseconds tell the versions apart.
void OverwriteInPlace(const std::filesystem::path& file, off_t offset, std::string_view bytes)
{
    struct stat before {};
    // Keeps the old access and write times to restore from.
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    // times[0] is the access time and times[1] the write time; a write time ending in 500 ns
    // becomes 501 ns, and 999,999,999 ns wraps to 0 within the same second.
    timespec times[2] = {before.st_atim, before.st_mtim};
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    // Setting the times after the pwrite replaces the write time the write itself set.
    EXPECT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

// A batch starts from the text the batch before it wrote, unless the file
// changed between them: what another writer wrote meanwhile, in any way, is
// seen by the next batch and kept by its write.
TEST_F(IniFileTest, ABatchAfterAnotherSeesWhatChangedTheFileBetweenThem)
{
    const std::filesystem::path file = machine::HostPath(kIni);
    // Each changes Tray=1 to Tray=2 another way: a child process or thread through the profile
    // calls, a new file renamed over the old (new inode), a truncating rewrite one line longer
    // (new size), and a one-byte overwrite keeping inode and size.
    const struct Writer {
        const char* name;
        std::function<void()> changeTrayTo2;
    } writers[] = {
        {"another process through the profile calls",
         [] {
             EXPECT_EQ(RunInChildProcess([] { return WritePrivateProfileStringW(u"S", u"Tray", u"2", kIni) ? 0 : 1; }),
                       0);
         }},
        {"another thread through the profile calls",
         [] { std::thread([] { WritePrivateProfileStringW(u"S", u"Tray", u"2", kIni); }).join(); }},
        {"a new file renamed into place",
         [&] {
             const std::string text = Bytes();
             // Splices Tray=2 over the first Tray=1; 6 is that text's length.
             std::string changed = text.substr(0, text.find("Tray=1")) + "Tray=2" + text.substr(text.find("Tray=1") + 6);
             const std::filesystem::path temporary = file.string() + ".other";
             std::ofstream(temporary, std::ios::binary) << changed;
             std::filesystem::rename(temporary, file);
         }},
        {"the file truncated and written again, a line longer",
         [&] {
             std::string text = Bytes();
             text.replace(text.find("Tray=1"), 6, "Tray=2");
             machine::WriteFile(kIni, text + "; by hand\r\n");
         }},
        {"one byte overwritten in place",
         [&] { OverwriteInPlace(file, static_cast<off_t>(Bytes().find("Tray=1") + 5), "2"); }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        // Removing the file lets the first batch create it, so each writer starts from the same
        // text.
        std::filesystem::remove(file);
        StoreInBatch([] {
            EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"Copies", u"1", kIni));
            EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"Tray", u"1", kIni));
        });
        ASSERT_NE(Bytes().find("Tray=1"), std::string::npos);
        writer.changeTrayTo2();
        ASSERT_NE(Bytes().find("Tray=2"), std::string::npos);

        StoreInBatch([] {
            EXPECT_EQ(GetPrivateProfileIntW(u"S", u"Tray", 0, kIni), 2u) << "the batch reads the file as changed";
            EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"Copies", u"3", kIni));
        });
        const std::string text = Bytes();
        // rfind from position 0 checks that the text starts with these lines, since one writer
        // adds a comment line after them.
        EXPECT_EQ(text.rfind("[S]\r\nCopies=3\r\nTray=2\r\n", 0), 0u) << text << "nothing is lost";
        EXPECT_EQ(GetPrivateProfileIntW(u"S", u"Tray", 0, kIni), 2u);
    }
}

// A batch looks at its file once: reads and writes within it, named in the
// batch's spelling or another, see the batch's lines, and a file that may
// not be written refuses the batch's writes, and so its prepare and its end.
TEST_F(IniFileTest, ABatchIsFoundByAnySpellingOfItsFileAndRefusesAReadOnlyFile)
{
    // The same path with drive, folder, name and extension in other cases.
    constexpr const char16_t* kOtherSpelling = u"c:\\_VEXL\\tz16e172.INI";
    machine::WriteFile(kIni, "[S]\r\nCopies=1\r\n");
    ASSERT_TRUE(BeginProfileBatch(kIni));
    // The batch opened under one spelling takes writes, reads and its end under the other.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"Copies", u"2", kOtherSpelling));
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"Copies", 0, kIni), 2u);
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"Copies", 0, kOtherSpelling), 2u);
    EXPECT_TRUE(EndProfileBatch(kOtherSpelling));
    EXPECT_EQ(Bytes(), "[S]\r\nCopies=2\r\n");

    // Makes the host file read-only beneath the profile calls, with chmod rather than
    // SetFileAttributesW.
    ASSERT_EQ(::chmod(machine::HostPath(kIni).c_str(), 0444), 0);
    ASSERT_TRUE(BeginProfileBatch(kIni));
    SetLastError(ERROR_SUCCESS);
    // Within the batch the write is refused, and so are the prepare and the end, each with
    // ERROR_ACCESS_DENIED; the bytes stay as the last batch left them.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"Copies", u"3", kIni));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(PrepareProfileBatch(kIni));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(EndProfileBatch(kIni));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Bytes(), "[S]\r\nCopies=2\r\n");
}

}  // namespace
}  // namespace vexl::test
