// The names a description refers to resolve through the database's tables
// of names by hash: every name of every table gives what the database's own
// lookups give, and a name that is not in a table resolves to nothing.
#include "common/core/modeldb.h"
#include "common/model/compile_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vexl::model {
namespace {

const DriverContext& Database()
{
    return *GetModelDatabase();
}

// The control of the first page item with the key, pages and items in order.
std::optional<std::uint16_t> FirstControlOfKey(std::uint16_t key)
{
    const PageTable* pages = Database().pageTable;
    for (int i = 0; i < pages->count; ++i) {
        const PageDesc& page = pages->pages[i];
        for (int item = 0; page.items && item < page.itemCount; ++item) {
            if (page.items[item].symbolKey == key) return page.items[item].controlId;
        }
    }
    return std::nullopt;
}

TEST(ModelNames, EverySymbolResolvesAsTheDatabaseFindsIt)
{
    const DescriptionNames& names = ModelDatabaseNames();
    const auto* symbols = static_cast<const SymbolTable*>(Database().symbolTable);
    ASSERT_GT(symbols->count, 0);
    int controls = 0;
    for (int i = 0; i < symbols->count; ++i) {
        const char* name = symbols->entries[i].name;
        if (!name) continue;
        const SymbolEntry* entry = FindSymbolByName(name);
        ASSERT_TRUE(entry) << name;
        const std::optional<SymbolRef> found = names.FindSymbol(name);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->itemId, static_cast<std::uint16_t>(entry->itemId)) << name;
        EXPECT_EQ(found->key, entry->symbolKey) << name;
        const std::optional<std::uint16_t> control = FirstControlOfKey(entry->symbolKey);
        EXPECT_EQ(names.FindPageControl(name), control) << name;
        controls += control.has_value();
    }
    EXPECT_GT(controls, 100);  // the page controls were looked at, not only their absence
}

TEST(ModelNames, EveryConstantMessageAndPageResolvesAsTheDatabaseFindsIt)
{
    const DescriptionNames& names = ModelDatabaseNames();
    for (const void* table : {Database().constantTableA, Database().constantTableB}) {
        const auto* constants = static_cast<const ConstantTable*>(table);
        for (int i = 0; i < constants->count; ++i) {
            const char* name = constants->entries[i].name;
            if (!name) continue;
            const ConstantEntry* entry = FindConstantByName(name);
            ASSERT_TRUE(entry) << name;
            EXPECT_EQ(names.FindConstant(name), entry->optionId) << name;
        }
    }
    const auto* messages = static_cast<const MessageTable*>(Database().messageTable);
    for (int i = 0; i < messages->count; ++i) {
        const char* name = messages->entries[i].name;
        if (!name) continue;
        EXPECT_EQ(names.FindMessage(name), FindMessageByName(nullptr, name)->messageKey) << name;
    }
    const PageTable* pages = Database().pageTable;
    for (int i = 0; i < pages->count; ++i) {
        const char* name = pages->pages[i].symbol;
        if (!name) continue;
        EXPECT_EQ(names.FindPage(name), FindPageByName(nullptr, name)->pageId) << name;
    }
}

// Near misses of names that are in the tables, and names of one table asked
// of another.
TEST(ModelNames, NamesOutsideATableResolveToNothing)
{
    const DescriptionNames& names = ModelDatabaseNames();
    const std::string symbol = "KSD_dmPaperSize";
    ASSERT_TRUE(names.FindSymbol(symbol));
    const std::string longName(300, 'K');
    for (const std::string& name : {std::string(), symbol.substr(0, symbol.size() - 1), symbol + "X",
                                    std::string("ksd_dmPaperSize"), std::string("\0KSD_dmPaperSize", 16), longName,
                                    std::string("BF_dmOrientation_1")}) {
        EXPECT_FALSE(names.FindSymbol(name)) << name;
        EXPECT_FALSE(names.FindPageControl(name)) << name;
    }
    EXPECT_FALSE(names.FindConstant(symbol));
    EXPECT_FALSE(names.FindMessage(symbol));
    EXPECT_FALSE(names.FindPage(""));
    EXPECT_FALSE(names.FindConstant(longName));
}

// The database's lookups take C strings: a name ends at its first NUL.
TEST(ModelNames, ANameEndsAtItsFirstNul)
{
    const DescriptionNames& names = ModelDatabaseNames();
    const std::string padded("KSD_dmPaperSize\0tail", 20);
    ASSERT_TRUE(names.FindSymbol(padded));
    EXPECT_EQ(names.FindSymbol(padded)->key, names.FindSymbol("KSD_dmPaperSize")->key);
    EXPECT_EQ(names.FindConstant(std::string("BF_dmOrientation_1\0x", 20)), names.FindConstant("BF_dmOrientation_1"));
}

}  // namespace
}  // namespace vexl::model
