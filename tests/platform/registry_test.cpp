/*
 * Tests the registry API of the test machine: keys created and opened regardless of case, typed
 * values kept byte for byte with texts terminated for readers, enumeration order, the errors for
 * missing or deleted keys, and deletion only of keys without subkeys. Most of the file covers
 * batches. Between BeginRegistryBatch and its end, a thread's writes stay private.
 * EndRegistryBatch or a PrepareRegistryBatch plus EndPreparedRegistryBatch pair writes them in one
 * replace of the hive, and AbandonRegistryBatch drops them. Helpers look from outside the batch:
 * ValueElsewhere reads on a new thread, HiveBytes reads the HKLM hive file's raw bytes, and
 * FlushCount counts disk flushes through machine::ObserveFlushes. Batch checks call
 * RemoveReplacedFiles and then expect no ".~" file left beside the hive.
 */
#include "platform/registry.h"

#include "platform/inifile.h"
#include "platform/machine.h"

#include "support/child_process.h"
#include "support/test_machine.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace vexl::test {
namespace {

using RegistryTest = MachineTest;

// A failure is recorded as a non-fatal expectation and returns the untouched null key; disposition
// is optional.
HKEY CreateKey(HKEY root, const char16_t* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(
        RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, disposition),
        ERROR_SUCCESS);
    return key;
}

// Writes the bytes as given, adding no terminator; the size comes from the view.
LSTATUS SetBytes(HKEY key, const char16_t* name, DWORD type, std::string_view bytes)
{
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

// Each UTF-16 unit becomes two bytes, plus two zero bytes for the terminator unless withTerminator
// is false; u"abc" gives 6 bytes without it and 8 with it.
std::string TextBytes(std::u16string_view text, bool withTerminator = true)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2) +
           (withTerminator ? std::string(2, '\0') : std::string());
}

// The value's type and bytes, read with the two calls callers make.
std::pair<DWORD, std::string> QueryValue(HKEY key, const char16_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    // The first call, with no buffer, only reports the size; the second fills a string of exactly
    // that size, so any terminators the registry adds remain in the result.
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    std::string bytes(size, '\0');
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size), ERROR_SUCCESS);
    return {type, bytes};
}

TEST_F(RegistryTest, CreatesOpensAndQueriesWithoutRegardToCase)
{
    DWORD disposition = 0;
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VORNA\\VexlDrv", &disposition);
    // The first create makes the key; the same path in other cases then opens it.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(SetBytes(key, u"_VEXLDirectory", REG_SZ, TextBytes(u"D:\\data")), ERROR_SUCCESS);
    RegCloseKey(key);
    RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, u"software\\vorna\\VEXLDRV", &disposition));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Software\\Vorna\\vexldrv", &opened), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // The value name also matches regardless of case.
    ASSERT_EQ(RegQueryValueExW(opened, u"_vexldirectory", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 16u);  // seven characters and the terminator

    // A short buffer gets ERROR_MORE_DATA, the size needed and no bytes.
    char16_t text[8];
    std::fill(std::begin(text), std::end(text), u'#');
    // 14 bytes hold the seven characters but not the terminator, one unit short of the 16 needed.
    DWORD shortSize = 14;
    EXPECT_EQ(RegQueryValueExW(opened, u"_VEXLDirectory", nullptr, &type, reinterpret_cast<BYTE*>(text), &shortSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(shortSize, 16u);
    // The buffer is left unchanged when it is too short.
    EXPECT_EQ(text[0], u'#');
    // size still holds the 16 bytes reported by the earlier query.
    EXPECT_EQ(RegQueryValueExW(opened, u"_VEXLDirectory", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"D:\\data");
    RegCloseKey(opened);

    // The hives are separate.
    EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"SOFTWARE\\VORNA\\VexlDrv", &opened), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, TellsAMissingKeyFromAMissingValueAndADeletedKey)
{
    HKEY key = CreateKey(HKEY_CURRENT_USER, u"SOFTWARE\\VORNA\\DRIVER\\SETTINGS");
    // A non-null start value shows that a failed open clears the handle it returns.
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"SOFTWARE\\VORNA\\DRIVER\\OTHER", &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    DWORD size = 0;
    // A missing value in a live key gives ERROR_FILE_NOT_FOUND; once the key itself is deleted
    // under an open handle, the same query gives ERROR_KEY_DELETED instead.
    EXPECT_EQ(RegQueryValueExW(key, u"Enabled", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key, u"Enabled"), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"SOFTWARE\\VORNA\\DRIVER\\SETTINGS"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"Enabled", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(SetBytes(key, u"Enabled", REG_DWORD, std::string(4, '\1')), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Closing the same handle a second time is rejected.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, KeepsTypedBytesExactlyAndTerminatesTextsForReaders)
{
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, u"Software\\VORNA\\FunctionMix\\JobBinder");
    // Includes a NUL, control bytes and 0xff, to show that arbitrary bytes survive unchanged.
    const std::string binary("\0\t\n%\r\xff", 6);
    // Four distinct bytes, so byte order mistakes show.
    const DWORD count = 0x01020304;
    const struct {
        const char16_t* name;
        DWORD type;
        std::string stored;
        std::string read;
    } cases[] = {
        {u"INSTALL_COUNT", REG_DWORD, std::string(reinterpret_cast<const char*>(&count), 4),
         std::string(reinterpret_cast<const char*>(&count), 4)},
        {u"Blob\twith%tab", REG_BINARY, binary, binary},
        {u"", REG_SZ, TextBytes(u"default"), TextBytes(u"default")},
        {u"Unterminated", REG_SZ, TextBytes(u"abc", false), TextBytes(u"abc")},
        {u"List", REG_MULTI_SZ, TextBytes(u"a"), TextBytes(u"a") + std::string(2, '\0')},
        {u"Empty", REG_BINARY, std::string(), std::string()},
    };
    // Every case is stored first; the child process and the reads below then see them all.
    for (const auto& c : cases) ASSERT_EQ(SetBytes(key, c.name, c.type, c.stored), ERROR_SUCCESS);
    RegCloseKey(key);

    // Another process sees the values.
    EXPECT_EQ(RunInChildProcess([&] {
                  HKEY child = nullptr;
                  // The child returns 1, 2 or 3 for the step that failed and 0 for the expected
                  // 6-byte size; the path is given in upper case.
                  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VORNA\\FUNCTIONMIX\\JOBBINDER", &child)) return 1;
                  DWORD size = 0;
                  if (RegQueryValueExW(child, u"Blob\twith%tab", nullptr, nullptr, nullptr, &size)) return 2;
                  return size == 6 ? 0 : 3;
              }),
              0);
    HKEY reopened = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Software\\VORNA\\FunctionMix\\JobBinder", &reopened), ERROR_SUCCESS);
    for (const auto& c : cases) {
        // Narrows each unit for the trace; the names here are plain ASCII.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const auto [type, bytes] = QueryValue(reopened, c.name);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(bytes, c.read);
    }
    RegCloseKey(reopened);
}

TEST_F(RegistryTest, EnumeratesKeysByNameAndValuesInOrder)
{
    HKEY parent = CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Enum");
    // Created in the order beta, Alpha, gamma; enumeration returns them sorted by name regardless
    // of case.
    for (const char16_t* name : {u"beta", u"Alpha", u"gamma"}) RegCloseKey(CreateKey(parent, name));
    ASSERT_EQ(SetBytes(parent, u"z", REG_BINARY, "12"), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(parent, u"a", REG_BINARY, "3"), ERROR_SUCCESS);

    std::vector<std::u16string> keys;
    char16_t name[16];
    // Capacity in characters on input, name length without the terminator on output; it is reset
    // after each call because the call overwrites it.
    DWORD chars = 16;
    for (DWORD i = 0; RegEnumKeyExW(parent, i, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i) {
        EXPECT_EQ(chars, std::char_traits<char16_t>::length(name));
        keys.emplace_back(name);
        chars = 16;
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
    chars = 5;  // "Alpha" needs six with its terminator
    EXPECT_EQ(RegEnumKeyExW(parent, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD type = 0;
    BYTE data[4];
    DWORD dataSize = sizeof data;
    chars = 16;
    // Values come in the order they were set, so "z" is index 0.
    ASSERT_EQ(RegEnumValueW(parent, 0, name, &chars, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"z");
    EXPECT_EQ(dataSize, 2u);
    chars = 16;
    // With a zero size the data buffer is too small, and the call reports the size needed, 1 byte.
    dataSize = 0;
    EXPECT_EQ(RegEnumValueW(parent, 1, name, &chars, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 1u);
    chars = 16;
    // Only two values exist, so index 2 ends the enumeration.
    EXPECT_EQ(RegEnumValueW(parent, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(parent);
}

TEST_F(RegistryTest, DeletesOnlyKeysWithoutSubkeys)
{
    RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Parent\\Child"));
    // A key with a subkey cannot be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Parent"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"software\\parent\\CHILD"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Parent\\Child"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Parent"), ERROR_SUCCESS);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Parent", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE", &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// ---- batches --------------------------------------------------------------

// The value as a process without the batch sees it: "<absent>" when the
// value or its key is missing.
std::string ValueElsewhere(const char16_t* path, const char16_t* name)
{
    std::string bytes = "<absent>";
    // A fresh thread has no batch, so it sees the values as stored; the result stays "<absent>"
    // when the key cannot be opened or the value cannot be queried.
    std::thread([&] {
        HKEY key = nullptr;
        if (RegOpenKeyW(HKEY_LOCAL_MACHINE, path, &key) != ERROR_SUCCESS) return;
        DWORD size = 0;
        if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
            // Resized to the reported size, so terminators are part of the returned bytes.
            bytes.assign(size, '\0');
            RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size);
        }
        RegCloseKey(key);
    }).join();
    return bytes;
}

// The names RegEnumKeyExW or RegEnumValueW gives for the key, in order.
std::vector<std::u16string> Names(HKEY key, bool values)
{
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t name[64];
        // Reset for each index because the call overwrites it with the name's length.
        DWORD chars = 64;
        const LSTATUS status = values ? RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr)
                                      : RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        // Stops at the first error, normally ERROR_NO_MORE_ITEMS.
        if (status != ERROR_SUCCESS) break;
        // Takes the returned length, not the terminator, as the end of the name.
        names.emplace_back(name, chars);
    }
    return names;
}

// The flushes to disk made while it lives.
class FlushCount {
public:
    FlushCount()
    {
        // The counter is one static, so only one FlushCount should be alive at a time; the
        // destructor removes the observer.
        Count() = 0;
        // The observer captures nothing, so it reaches the counter through the static Count
        // function.
        machine::ObserveFlushes([](const std::filesystem::path&) { ++Count(); });
    }
    ~FlushCount() { machine::ObserveFlushes(nullptr); }
    int value() const { return Count(); }

private:
    static int& Count()
    {
        static int count = 0;
        return count;
    }
};

std::string HiveBytes()
{
    std::string text;
    std::thread([&] {
        // The raw hive file under the machine root; the result is empty when the file cannot be
        // opened.
        std::FILE* file = std::fopen((machine::Root() / "registry" / "HKLM.hive").c_str(), "rb");
        if (!file) return;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
        std::fclose(file);
    }).join();
    return text;
}

// In a batch the thread's writes are kept: its reads see them (values, keys
// created and deleted, enumeration) while the hive stays as it was for
// everyone else, until the end writes them all in one replace of the hive.
TEST_F(RegistryTest, ABatchKeepsItsChangesAndItsThreadSeesThem)
{
    // The loop runs twice, once ending the batch and once abandoning it, on the same starting key.
    for (const bool abandoned : {false, true}) {
        SCOPED_TRACE(abandoned ? "abandoned" : "ended");
        // The ended pass leaves New behind; removing it here lets the next pass create it anew.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Batch\\New");
        HKEY key = CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Batch");
        ASSERT_EQ(SetBytes(key, u"Kept", REG_BINARY, "1"), ERROR_SUCCESS);
        ASSERT_EQ(SetBytes(key, u"Gone", REG_BINARY, "2"), ERROR_SUCCESS);
        RegCloseKey(CreateKey(key, u"Removed"));
        // Snapshot of the hive file, compared below while the batch is still open.
        const std::string before = HiveBytes();

        ASSERT_EQ(BeginRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
        ASSERT_EQ(BeginRegistryBatch(key), ERROR_SUCCESS);  // nested, through a key of the hive
        DWORD disposition = 0;
        HKEY created = CreateKey(key, u"New", &disposition);
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        EXPECT_EQ(SetBytes(created, u"Name", REG_SZ, TextBytes(u"x")), ERROR_SUCCESS);
        RegCloseKey(created);
        EXPECT_EQ(SetBytes(key, u"Kept", REG_BINARY, "5"), ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteValueW(key, u"Gone"), ERROR_SUCCESS);
        // The batch's own reads already miss the deleted value.
        EXPECT_EQ(RegDeleteValueW(key, u"Gone"), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(RegDeleteKeyW(key, u"Removed"), ERROR_SUCCESS);
        EXPECT_EQ(EndRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);  // the inner end writes nothing

        // This thread sees its changes ...
        EXPECT_EQ(QueryValue(key, u"Kept").second, "5");
        EXPECT_EQ(Names(key, true), std::vector<std::u16string>{u"Kept"});
        EXPECT_EQ(Names(key, false), std::vector<std::u16string>{u"New"});
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyW(key, u"Removed", &opened), ERROR_FILE_NOT_FOUND);
        // The key created in the batch opens by its full path, given in other cases.
        ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"software\\batch\\new", &opened), ERROR_SUCCESS);
        EXPECT_EQ(QueryValue(opened, u"Name").second, TextBytes(u"x"));
        RegCloseKey(opened);
        // ... and no one else does yet.
        EXPECT_EQ(HiveBytes(), before);
        EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Batch", u"Kept"), "1");

        // Counts only the flushes made by the outer end or the abandon.
        FlushCount flushes;
        EXPECT_EQ(abandoned ? AbandonRegistryBatch(HKEY_LOCAL_MACHINE) : EndRegistryBatch(HKEY_LOCAL_MACHINE),
                  ERROR_SUCCESS);
        RemoveReplacedFiles();
        EXPECT_EQ(flushes.value(), abandoned ? 0 : 1) << "the batch is written in one replace";
        EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Batch", u"Kept"), abandoned ? "1" : "5");
        EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Batch", u"Gone"), abandoned ? "2" : "<absent>");
        EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Batch\\New", u"Name"), abandoned ? "<absent>" : TextBytes(u"x"));
        // Abandoning the batch brings back the key it deleted.
        EXPECT_EQ(RegOpenKeyW(key, u"Removed", &opened), abandoned ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        if (abandoned) RegCloseKey(opened);
        RegCloseKey(key);
    }
    EXPECT_EQ(EndRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_INVALID_PARAMETER);  // no batch is open
    // Writing ahead also needs an open batch.
    EXPECT_EQ(PrepareRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_INVALID_PARAMETER);
    // A handle that is not a key is rejected before any batch state is touched.
    EXPECT_EQ(BeginRegistryBatch(reinterpret_cast<HKEY>(1)), ERROR_INVALID_HANDLE);
}

// A batch's hive is written ahead of its end; the end only renames it into
// place when nothing came in between. When another writer changed the hive
// meanwhile, the batch stays open and is made again on the hive as it is
// then: the other writer's change survives and the batch's lands on top; a
// change to a key the other writer deleted is left out. A redo that makes
// the very hive written ahead (the other writer set only what the batch
// sets) keeps it, with no write or flush.
TEST_F(RegistryTest, ABatchWrittenAheadIsRedoneOnTopOfWhatCameInBetween)
{
    enum class Between { Nothing, OtherWrites, OtherWritesOurs, OtherDeletesKey, BatchGrows, OtherWritesAgain };
    const struct {
        Between between;
        const char* name;
        bool redoneAhead;  // overtaken, it is written ahead again; else written at its end
        int redoFlushes;   // of the last redo ahead: none when it makes the hive it wrote ahead
    } rows[] = {
        {Between::Nothing, "nothing", true, 0},
        {Between::OtherWrites, "another thread writes", true, 1},
        {Between::OtherWritesOurs, "another thread writes a value the batch sets", true, 0},
        {Between::OtherDeletesKey, "another thread deletes a key of the batch", false, 0},
        {Between::BatchGrows, "the batch grows", true, 1},
        {Between::OtherWritesAgain, "another process writes, then again after the redo", true, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Doomed is deleted first because a key with subkeys cannot be deleted; each row then
        // starts from fresh keys.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Batch\\Doomed");
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Batch");
        HKEY key = CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Batch");
        // This handle stays open across the batch, including in the row where another thread
        // deletes the key.
        HKEY doomed = CreateKey(key, u"Doomed");
        ASSERT_EQ(BeginRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
        EXPECT_EQ(SetBytes(key, u"Ours", REG_BINARY, "1"), ERROR_SUCCESS);
        EXPECT_EQ(SetBytes(doomed, u"Ours", REG_BINARY, "1"), ERROR_SUCCESS);
        {
            FlushCount flushes;
            // Writing ahead costs exactly one flush.
            EXPECT_EQ(PrepareRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
            EXPECT_EQ(flushes.value(), 1);
        }
        EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Batch", u"Ours"), "<absent>") << "written ahead, not yet in place";
        // Forked from a thread without the batch.
        const auto otherProcessWrites = [](const char* bytes) {
            std::thread([bytes] {
                EXPECT_EQ(RunInChildProcess([bytes] {
                              HKEY other = nullptr;
                              // The child returns 1 if it cannot open the key and 2 if the write
                              // fails.
                              if (RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Batch", &other)) return 1;
                              return SetBytes(other, u"Theirs", REG_BINARY, bytes) == ERROR_SUCCESS ? 0 : 2;
                          }),
                          0);
            }).join();
        };
        // Another thread of this process, without the batch.
        const auto otherThreadWrites = [](const char16_t* name, const char* bytes) {
            std::thread([name, bytes] {
                HKEY other = nullptr;
                RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Batch", &other);
                EXPECT_EQ(SetBytes(other, name, REG_BINARY, bytes), ERROR_SUCCESS);
                RegCloseKey(other);
            }).join();
        };
        switch (row.between) {
        case Between::Nothing:
            break;
        case Between::OtherWrites:
            otherThreadWrites(u"Theirs", "2");
            break;
        case Between::OtherWritesOurs:
            otherThreadWrites(u"Ours", "5");
            break;
        case Between::OtherDeletesKey:
            // Deleted from outside the batch, so the batch's value under Doomed has no key to land
            // in.
            std::thread([] { EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Batch\\Doomed"), 0); }).join();
            break;
        case Between::BatchGrows:
            EXPECT_EQ(SetBytes(key, u"More", REG_BINARY, "3"), ERROR_SUCCESS);
            break;
        case Between::OtherWritesAgain:
            otherProcessWrites("2");
            break;
        }
        {
            FlushCount flushes;
            // Any change since the write ahead gives ERROR_RETRY and leaves the batch open,
            // including a change made by the batch itself.
            const LSTATUS ended = EndPreparedRegistryBatch(HKEY_LOCAL_MACHINE);
            EXPECT_EQ(flushes.value(), 0) << "the end only renames";
            EXPECT_EQ(ended, row.between == Between::Nothing ? ERROR_SUCCESS : ERROR_RETRY);
            if (ended == ERROR_RETRY) {
                EXPECT_EQ(QueryValue(key, u"Ours").second, "1") << "the batch is still open";
                // The other thread's "5" is in place meanwhile, while the batch's "1" is not.
                EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Batch", u"Ours"),
                          row.between == Between::OtherWritesOurs ? "5" : "<absent>");
            }
        }
        // A second outside write after the redo makes the second end retry as well.
        if (row.between == Between::OtherWritesAgain) {
            EXPECT_EQ(PrepareRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
            otherProcessWrites("4");
            EXPECT_EQ(EndPreparedRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_RETRY);
        }
        if (row.between != Between::Nothing) {
            // Rows marked redoneAhead write ahead again and then end; the deleted-key row ends
            // with EndRegistryBatch instead.
            if (row.redoneAhead) {
                FlushCount flushes;
                EXPECT_EQ(PrepareRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
                EXPECT_EQ(flushes.value(), row.redoFlushes);
                EXPECT_EQ(EndPreparedRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
            } else {
                EXPECT_EQ(EndRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
            }
        }
        RemoveReplacedFiles();
        EXPECT_EQ(AbandonRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_INVALID_PARAMETER) << "the batch has ended";
        // In every row the batch's "1" lands last, over any outside "5".
        EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Batch", u"Ours"), "1");
        EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Batch", u"Theirs"),
                  row.between == Between::OtherWrites       ? "2"
                  : row.between == Between::OtherWritesAgain ? "4"
                                                             : "<absent>");
        // A value added after the write ahead is kept by the redo.
        EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Batch", u"More"), row.between == Between::BatchGrows ? "3" : "<absent>");
        EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Batch\\Doomed", u"Ours"),
                  row.between == Between::OtherDeletesKey ? "<absent>" : "1");
        // Neither a retry nor a redo leaves a ".~" file beside the hive.
        for (const auto& entry : std::filesystem::directory_iterator(machine::Root() / "registry")) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".~"), std::string::npos) << name << " is left beside the hive";
        }
        RegCloseKey(doomed);
        RegCloseKey(key);
    }
}

// Setting a value to the type and bytes it has, or creating a key that
// exists, changes nothing and writes nothing: neither alone nor in a batch
// whose changes are all such, whether it ends at once or is written ahead.
// Anything else about a value (its bytes, its type, a new name) is written.
TEST_F(RegistryTest, AChangeThatChangesNothingWritesNothing)
{
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Same");
    ASSERT_EQ(SetBytes(key, u"Value", REG_BINARY, "12"), ERROR_SUCCESS);
    RegCloseKey(CreateKey(key, u"Child"));
    enum class Road { Alone, Batch, BatchWrittenAhead };
    const struct {
        const char* name;
        std::function<void(HKEY)> change;
        bool changes;
    } changes[] = {
        {"the same bytes and type", [](HKEY k) { EXPECT_EQ(SetBytes(k, u"Value", REG_BINARY, "12"), 0); }, false},
        {"the same, the name in another case", [](HKEY k) { EXPECT_EQ(SetBytes(k, u"VALUE", REG_BINARY, "12"), 0); },
         false},
        {"a key that exists",
         [](HKEY k) {
             DWORD disposition = 0;
             RegCloseKey(CreateKey(k, u"child", &disposition));
             EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
         },
         false},
        {"other bytes", [](HKEY k) { EXPECT_EQ(SetBytes(k, u"Value", REG_BINARY, "13"), 0); }, true},
        {"another type", [](HKEY k) { EXPECT_EQ(SetBytes(k, u"Value", REG_SZ, "12"), 0); }, true},
        {"a new value", [](HKEY k) { EXPECT_EQ(SetBytes(k, u"Other", REG_BINARY, "12"), 0); }, true},
    };
    for (const Road road : {Road::Alone, Road::Batch, Road::BatchWrittenAhead}) {
        for (const auto& row : changes) {
            SCOPED_TRACE(std::string(row.name) + (road == Road::Alone   ? ", alone"
                                                  : road == Road::Batch ? ", in a batch"
                                                                        : ", in a batch written ahead"));
            // Each row starts from the same hive, with Value at "12" and no Other.
            ASSERT_EQ(SetBytes(key, u"Value", REG_BINARY, "12"), ERROR_SUCCESS);
            RegDeleteValueW(key, u"Other");
            // Snapshot and flush count are taken before the batch begins, so they cover the
            // batch's whole life.
            const std::string before = HiveBytes();
            FlushCount flushes;
            if (road != Road::Alone) {
                ASSERT_EQ(BeginRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
            }
            row.change(key);
            if (road == Road::Batch) {
                EXPECT_EQ(EndRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
            } else if (road == Road::BatchWrittenAhead) {
                EXPECT_EQ(PrepareRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
                EXPECT_EQ(EndPreparedRegistryBatch(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
            }
            // Only a real change flushes, once, on every road.
            EXPECT_EQ(flushes.value(), row.changes ? 1 : 0);
            // The hive's bytes change exactly when the row changes something.
            EXPECT_EQ(HiveBytes() == before, !row.changes);
        }
    }
    RegCloseKey(key);
}

// A process killed anywhere in a batch, its writing ahead or its end leaves
// the hive whole: every value of one batch or of the one before, and the
// next writer finds the registry lock free.
TEST_F(RegistryTest, ABatchKilledAtAnyPointLeavesAWholeHive)
{
    // Six values, all rewritten in each batch, so a half-written batch would leave them unequal.
    constexpr int kValues = 6;
    const char16_t* names[kValues] = {u"V0", u"V1", u"V2", u"V3", u"V4", u"V5"};
    RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Killed"));
    // The child is killed after these many milliseconds, so the kill falls at different points of
    // its loop.
    for (const int lifetime : {60, 150, 300}) {
        RunInChildProcessUntilKilled(
            [&] {
                HKEY key = nullptr;
                RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Killed", &key);
                // Round n writes n into every value; even rounds end directly, while odd rounds
                // write ahead and redo until the end succeeds.
                for (std::uint32_t n = 1;; ++n) {
                    BeginRegistryBatch(HKEY_LOCAL_MACHINE);
                    const std::string bytes = std::to_string(n);
                    for (const char16_t* name : names) SetBytes(key, name, REG_BINARY, bytes);
                    if (n % 2 == 0) {
                        EndRegistryBatch(HKEY_LOCAL_MACHINE);
                    } else {
                        do PrepareRegistryBatch(HKEY_LOCAL_MACHINE);
                        while (EndPreparedRegistryBatch(HKEY_LOCAL_MACHINE) == ERROR_RETRY);
                    }
                    RemoveReplacedFiles();
                }
            },
            std::chrono::milliseconds(lifetime));
        const std::string hive = HiveBytes();
        // The hive must still be one complete file: its expected first line, and a final newline.
        EXPECT_TRUE(hive.starts_with("# VEXL registry hive 1\n") && hive.ends_with("\n")) << hive;
        // Every value must equal the first, so all of them come from one batch.
        const std::string first = ValueElsewhere(u"SOFTWARE\\Killed", names[0]);
        for (const char16_t* name : names) EXPECT_EQ(ValueElsewhere(u"SOFTWARE\\Killed", name), first);
    }
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Killed");  // the lock is free
    EXPECT_EQ(SetBytes(key, u"After", REG_BINARY, "9"), ERROR_SUCCESS);
    RegCloseKey(key);
    // A killed writer leaves no ".~" file beside the hive once the next writer has finished.
    for (const auto& entry : std::filesystem::directory_iterator(machine::Root() / "registry")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".~"), std::string::npos) << name << " is left beside the hive";
    }
}

}  // namespace
}  // namespace vexl::test
