// Acquiring a printer's compiled model: the process-wide list, the BCS cache
// file beside the description, and compiling when the cache is stale.
#include "common/core/le.h"
#include "common/model/bcs_cache.h"
#include "common/model/model_list.h"

#include "compiled_fixture.h"
#include "platform/printers.h"
#include "platform/spooler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace vexl::model {
namespace {

namespace fs = std::filesystem;

// The description path the fixture printer uses; the cache path below it is the same path with the
// file name's extension replaced, as GetCacheFilePath derives it.
constexpr char16_t kDescription[] = u"C:\\drivers\\TZ16E1MD.VXD";
constexpr char16_t kCache[] = u"C:\\drivers\\TZ16E1MD.BCS";

// Read in binary so the description's bytes, line ends included, reach the simulated machine
// unchanged.
std::string PackageText()
{
    std::ifstream file(test::kPackageFolder / "TZ16E1MD.VXD", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Only the first occurrence is replaced, and it must be there: a failed find gives npos, which
// makes replace throw std::out_of_range.
std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// A null model gives an empty string, so a missing model compares unequal to any nonempty cache or
// block.
std::string Bytes(const CompiledModel* model)
{
    return model ? std::string(reinterpret_cast<const char*>(model->block), model->totalSize) : std::string();
}

class ModelAcquisition : public test::CompiledContextTest {
protected:
    // The compile names are set before any acquisition, and the description printer is opened as
    // context()->secondPrinter, the printer the tests' acquisitions follow.
    void SetUp() override
    {
        CompiledContextTest::SetUp();
        SetCompileNames(&names_);
        AddDescriptionPrinter(u"Office", kDescription, PackageText());
        context()->secondPrinter = Open(u"Office");
    }
    // The process-wide list is freed first so no model outlives the test; the handles closed are
    // exactly those recorded by Open.
    void TearDown() override
    {
        FreeCompiledModelList();
        SetCompileNames(nullptr);
        for (HANDLE printer : printers_) ClosePrinter(printer);
        CompiledContextTest::TearDown();
    }

    // The description text is written first, so the printer's data file exists once the printer is
    // added.
    void AddDescriptionPrinter(std::u16string name, std::u16string path, const std::string& text)
    {
        machine::WriteFile(path, text);
        machine::PrinterSetup setup;
        setup.name = name;
        setup.driverName = u"VEXL Printer";
        setup.dataFile = path;
        machine::AddPrinter(setup);
    }
    // Each handle is recorded for TearDown even when the open fails and it stays null.
    HANDLE Open(std::u16string name)
    {
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        printers_.push_back(printer);
        return printer;
    }

    // Maps a machine path to its host file so std::filesystem can read and set its last-write
    // time.
    fs::path Host(std::u16string_view path) { return machine_.host(path); }
    std::string ReadHost(std::u16string_view path)
    {
        std::ifstream file(Host(path), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    // Writes the cache with a last-write time relative to the description's.
    void WriteCache(const std::string& bytes, std::chrono::seconds afterDescription)
    {
        // Example: afterDescription of -10 s leaves the cache ten seconds older than the
        // description, which the acquisition treats as stale.
        machine::WriteFile(kCache, bytes);
        fs::last_write_time(Host(kCache), fs::last_write_time(Host(kDescription)) + afterDescription);
    }
    // The model of a fresh process.
    CompiledModel* AcquireAfresh()
    {
        // Freeing the list drops every kept model, so the acquisition must take the cache or
        // compile, as a new process would.
        FreeCompiledModelList();
        return AcquireCompiledModel(context());
    }
    // The package compiled from other text: a block that differs from the
    // package's own in one value.
    std::string OtherBlock()
    {
        // The value swapped is one the package text is asserted to contain, so the text still
        // parses and its laid-out block differs from the package's own in that one value.
        std::unique_ptr<CompileState> state =
            ParseDescriptionText(Replaced(PackageText(), "\"3 1 1 999 0 0 1 1\"", "\"3 1 1 998 0 0 1 1\""), names_);
        // The model is freed once its bytes are copied; only the string survives.
        CompiledModel* model = LayoutCompiledModel(*state);
        std::string bytes = Bytes(model);
        FreeCompiledModel(model);
        return bytes;
    }

    // Built before SetUp hands its address to SetCompileNames, and lives as long as the fixture.
    test::FixtureNames names_ = test::PackageDescriptionNames();
    std::vector<HANDLE> printers_;
};

TEST_F(ModelAcquisition, CompilesOnceWritesTheCacheAndSharesTheModel)
{
    ASSERT_TRUE(PackageText().find("\"3 1 1 999 0 0 1 1\"") != std::string::npos);
    CompiledModel* model = AcquireCompiledModel(context());
    ASSERT_TRUE(model);
    EXPECT_TRUE(ValidateCompiledModel(model));
    // The first acquisition both compiles and writes the cache beside the description, byte for
    // byte the model's block.
    EXPECT_EQ(ReadHost(kCache), Bytes(model));
    // A second acquisition returns the same pointer rather than compiling again.
    EXPECT_EQ(AcquireCompiledModel(context()), model);

    // A second printer on the same description shares the model.
    machine::PrinterSetup setup;
    setup.name = u"Office 2";
    setup.driverName = u"VEXL Printer";
    // This path differs from kDescription only in letter case, yet it yields the same model.
    setup.dataFile = u"c:\\DRIVERS\\tz16e1md.vxd";
    machine::AddPrinter(setup);
    context()->secondPrinter = Open(u"Office 2");
    EXPECT_EQ(AcquireCompiledModel(context()), model);
}

TEST_F(ModelAcquisition, ANewProcessTakesTheCacheInsteadOfCompiling)
{
    const std::string compiled = Bytes(AcquireCompiledModel(context()));
    const auto cacheTime = fs::last_write_time(Host(kCache));
    // The description changes, but stays older than the cache.
    machine::WriteFile(kDescription, Replaced(PackageText(), "\"3 1 1 999 0 0 1 1\"", "\"3 1 1 998 0 0 1 1\""));
    // The changed description is set ten seconds older than the cache, so the old compilation is
    // returned and the cache keeps its bytes and its time.
    fs::last_write_time(Host(kDescription), cacheTime - std::chrono::seconds(10));
    EXPECT_EQ(Bytes(AcquireAfresh()), compiled);
    EXPECT_EQ(ReadHost(kCache), compiled);
    EXPECT_EQ(fs::last_write_time(Host(kCache)), cacheTime);

    // Once the description is newer, it is compiled again and cached.
    fs::last_write_time(Host(kDescription), cacheTime + std::chrono::seconds(10));
    const std::string recompiled = Bytes(AcquireAfresh());
    EXPECT_NE(recompiled, compiled);
    EXPECT_EQ(ReadHost(kCache), recompiled);
}

TEST_F(ModelAcquisition, AStaleCacheIsCompiledAgain)
{
    const std::string fresh = Bytes(AcquireCompiledModel(context()));
    const std::string other = OtherBlock();
    ASSERT_NE(other, fresh);
    // Copies the other block and overwrites one little-endian 32-bit value at the offset, giving
    // the damaged cases below.
    auto patched = [&](std::uint32_t offset, std::uint32_t value) {
        std::string bytes = other;
        WriteLe32(reinterpret_cast<std::uint8_t*>(bytes.data()) + offset, value);
        return bytes;
    };
    std::string otherVersion = other;
    // One byte of the block's version text is changed; a cache of another version is refused even
    // when newer.
    otherVersion[6] = '1';  // "7.61"
    struct Case {
        const char* what;
        std::string cache;
        int secondsAfter;
        bool used;
    };
    // A valid block at the same time as the description or newer is taken as is; an older one,
    // another version, a short or header-only file, a total size that disagrees with the file, a
    // UI entry at the end of the block, or a slot into the header each lead to a fresh
    // compilation.
    const Case cases[] = {
        {"same time", other, 0, true},
        {"newer", other, 10, true},
        {"older", other, -10, false},
        {"another FileVersion", otherVersion, 10, false},
        {"truncated", other.substr(0, other.size() - 1), 10, false},
        {"header only", other.substr(0, kHeaderSize), 10, false},
        {"total size wrong", patched(kHeaderTotalSize, static_cast<std::uint32_t>(other.size() - 4)), 10, false},
        {"entry outside", patched(kHeaderFirstUiEntry, static_cast<std::uint32_t>(other.size())), 10, false},
        {"slot into the header", patched(SlotOffset(8), 40), 10, false},
    };
    // AcquireAfresh frees the list each round, so the previous case's model cannot answer.
    for (const Case& c : cases) {
        WriteCache(c.cache, std::chrono::seconds(c.secondsAfter));
        EXPECT_EQ(Bytes(AcquireAfresh()), c.used ? c.cache : fresh) << c.what;
        // A cache that is not used is replaced by the fresh compilation.
        EXPECT_EQ(ReadHost(kCache), c.used ? c.cache : fresh) << c.what;
    }
}

TEST_F(ModelAcquisition, ADescriptionOfAnotherVersionIsNeverCached)
{
    AddDescriptionPrinter(u"Old", u"C:\\old\\TZ16E1MD.VXD",
                          Replaced(PackageText(), "*FileVersion: 7.60", "*FileVersion: 7.50"));
    context()->secondPrinter = Open(u"Old");
    const std::u16string cache = u"C:\\old\\TZ16E1MD.BCS";

    CompiledModel* model = AcquireCompiledModel(context());
    ASSERT_TRUE(model);
    EXPECT_EQ(GetModelFileVersion(model), u"7.50");
    // The 7.50 description still compiles, but no cache is written beside it.
    EXPECT_FALSE(fs::exists(Host(cache)));
    const std::string bytes = Bytes(model);

    // A cache beside it that is not older is deleted; an older one is left.
    machine::WriteFile(cache, bytes);
    const auto descriptionTime = fs::last_write_time(Host(u"C:\\old\\TZ16E1MD.VXD"));
    fs::last_write_time(Host(cache), descriptionTime + std::chrono::seconds(5));
    EXPECT_TRUE(AcquireAfresh());
    EXPECT_FALSE(fs::exists(Host(cache)));
    machine::WriteFile(cache, bytes);
    fs::last_write_time(Host(cache), descriptionTime - std::chrono::seconds(5));
    EXPECT_TRUE(AcquireAfresh());
    EXPECT_TRUE(fs::exists(Host(cache)));
}

TEST_F(ModelAcquisition, DescriptionsOfOneNameInTwoFoldersKeepTheirOwnModels)
{
    AddDescriptionPrinter(u"Other", u"C:\\other\\TZ16E1MD.VXD",
                          Replaced(PackageText(), "\"3 1 1 999 0 0 1 1\"", "\"3 1 1 998 0 0 1 1\""));
    CompiledModel* first = AcquireCompiledModel(context());
    context()->secondPrinter = Open(u"Other");
    CompiledModel* second = AcquireCompiledModel(context());
    ASSERT_TRUE(first && second);
    // Two descriptions of one file name in different folders get separate models and separate
    // caches.
    EXPECT_NE(first, second);
    EXPECT_NE(Bytes(first), Bytes(second));
    EXPECT_TRUE(fs::exists(Host(u"C:\\other\\TZ16E1MD.BCS")));
}

TEST_F(ModelAcquisition, APrinterWithoutDescriptionHasNoModel)
{
    machine::PrinterSetup setup;
    setup.name = u"Bare";
    setup.driverName = u"VEXL Printer";
    machine::AddPrinter(setup);
    context()->secondPrinter = Open(u"Bare");
    // A printer without a data file gets no model, and so does a context with no second printer.
    EXPECT_EQ(AcquireCompiledModel(context()), nullptr);
    context()->secondPrinter = nullptr;
    EXPECT_EQ(AcquireCompiledModel(context()), nullptr);
}

TEST_F(ModelAcquisition, NoDamagedCacheCrashesTheAcquisition)
{
    const std::string fresh = Bytes(AcquireCompiledModel(context()));
    // About 150 positions spread through the block, each damaged by XOR-ing one byte with 0x5A.
    const std::size_t step = fresh.size() / 150;
    for (std::size_t at = 0; at < fresh.size(); at += step) {
        std::string damaged = fresh;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        WriteCache(damaged, std::chrono::seconds(10));
        CompiledModel* model = AcquireAfresh();
        ASSERT_TRUE(model) << at;
        // Used only when it passed validation whole; else compiled afresh.
        if (Bytes(model) != fresh) {
            EXPECT_TRUE(ValidateCompiledModel(model)) << at;
        }
    }
    // Empty, shorter than the header, one byte past the header, and half the block: each is
    // refused and the fresh compilation returned.
    for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{kHeaderSize + 1}, fresh.size() / 2}) {
        WriteCache(fresh.substr(0, size), std::chrono::seconds(10));
        EXPECT_EQ(Bytes(AcquireAfresh()), fresh) << size;
    }
}

TEST(CacheFilePath, ReplacesTheExtensionOfTheFileNameOnly)
{
    struct Case {
        std::u16string description;
        std::u16string cache;
    };
    // Only the last dot of the file name starts an extension; a dot in a folder name does not, and
    // a name without one gains ".BCS".
    const Case cases[] = {
        {u"C:\\drivers\\TZ16E1MD.VXD", u"C:\\drivers\\TZ16E1MD.BCS"},
        {u"C:\\drivers\\TZ16E1MD", u"C:\\drivers\\TZ16E1MD.BCS"},
        {u"C:\\dir.v2\\model", u"C:\\dir.v2\\model.BCS"},
        {u"C:\\dir.v2\\model.a.b", u"C:\\dir.v2\\model.a.BCS"},
        {u"model.", u"model.BCS"},
    };
    for (const Case& c : cases) {
        std::u16string path;
        EXPECT_TRUE(GetCacheFilePath(path, c.description));
        EXPECT_EQ(path, c.cache);
    }
    // The longest path that fits MAX_PATH with its terminator, and one more.
    std::u16string path;
    // Example: "C:\\" is 3 characters and ".VXD" 4, so kMaxCachePath - 8 letters make
    // kMaxCachePath - 1 characters, and ".BCS" replacing ".VXD" keeps that length.
    const std::u16string fits = u"C:\\" + std::u16string(kMaxCachePath - 1 - 3 - 4, u'a') + u".VXD";
    EXPECT_TRUE(GetCacheFilePath(path, fits));
    EXPECT_EQ(path.size(), kMaxCachePath - 1);
    // kMaxCachePath letters after "C:\\" with no extension would need kMaxCachePath + 7
    // characters, so the call fails and leaves path empty.
    EXPECT_FALSE(GetCacheFilePath(path, u"C:\\" + std::u16string(kMaxCachePath, u'a')));
    EXPECT_TRUE(path.empty());
}

}  // namespace
}  // namespace vexl::model
