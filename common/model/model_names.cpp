// The names a description refers to, resolved through the model database.
#include "common/model/compile_state.h"

#include "common/core/modeldb.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexl::model {

namespace {

// Names and their answers in a table of open addressing: one probe finds
// most names. A probe walks a compact array of the names' hashes and looks
// at a name only when its hash agrees, so that a lookup touches few cache
// lines. Filled once, read by every compilation.
template <typename Value> class FlatNameTable {
public:
    void Reserve(std::size_t names)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * names) capacity *= 2;
        hashes_.assign(capacity, kFree);
        entries_.assign(capacity, Entry{});
    }

    // Keeps the first value of a name; the table holds at most half its slots.
    void Add(std::string_view name, Value value)
    {
        const std::uint32_t hash = HashOf(name);
        const std::size_t at = SlotOf(name, hash);
        if (hashes_[at] != kFree) return;
        hashes_[at] = hash;
        entries_[at] = Entry{name.data(), static_cast<std::uint32_t>(name.size()), value};
    }

    const Value* Lookup(std::string_view name) const
    {
        if (hashes_.empty()) return nullptr;
        const std::size_t at = SlotOf(name, HashOf(name));
        return hashes_[at] != kFree ? &entries_[at].value : nullptr;
    }

private:
    struct Entry {
        const char* name = nullptr;
        std::uint32_t length = 0;
        Value value{};
    };

    static constexpr std::uint32_t kFree = 0;  // no name hashes to it

    // Mixes the name eight bytes at a time; never answers kFree.
    static std::uint32_t HashOf(std::string_view name)
    {
        constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
        std::uint64_t hash = name.size() * kMultiplier;
        std::size_t at = 0;
        for (; at + 8 <= name.size(); at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, name.data() + at, 8);
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 29;
        }
        if (at < name.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, name.data() + at, name.size() - at);
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 29;
        }
        const auto folded = static_cast<std::uint32_t>(hash ^ (hash >> 32));
        return folded == kFree ? 1 : folded;
    }

    // The slot that holds the name, or the free slot where it would go.
    std::size_t SlotOf(std::string_view name, std::uint32_t hash) const
    {
        const std::size_t mask = hashes_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            if (hashes_[at] == kFree) return at;
            if (hashes_[at] != hash) continue;
            const Entry& entry = entries_[at];
            if (entry.length == name.size() && (name.empty() || std::memcmp(entry.name, name.data(), name.size()) == 0))
                return at;
        }
    }

    std::vector<std::uint32_t> hashes_;
    std::vector<Entry> entries_;
};

// The symbols and constants of the database by name, for the lines of a
// description that name them. Each name keeps the answer that the
// database's own lookup gives for it.
class NameIndex {
public:
    NameIndex()
    {
        const DriverContext* database = GetModelDatabase();
        const auto* symbols = static_cast<const SymbolTable*>(database->symbolTable);
        symbols_.Reserve(symbols ? static_cast<std::size_t>(symbols->count) : 0);
        for (int i = 0; symbols && i < symbols->count; ++i) {
            const char* name = symbols->entries[i].name;
            if (const SymbolEntry* entry = name ? FindSymbolByName(name) : nullptr)
                symbols_.Add(name, SymbolRef{static_cast<std::uint16_t>(entry->itemId), entry->symbolKey});
        }
        const auto* constantsA = static_cast<const ConstantTable*>(database->constantTableA);
        const auto* constantsB = static_cast<const ConstantTable*>(database->constantTableB);
        constants_.Reserve((constantsA ? static_cast<std::size_t>(constantsA->count) : 0) +
                           (constantsB ? static_cast<std::size_t>(constantsB->count) : 0));
        for (const ConstantTable* constants : {constantsA, constantsB}) {
            for (int i = 0; constants && i < constants->count; ++i) {
                const char* name = constants->entries[i].name;
                if (const ConstantEntry* entry = name ? FindConstantByName(name) : nullptr)
                    constants_.Add(name, entry->optionId);
            }
        }
        IndexMessagesAndPages(database);
    }

    std::optional<SymbolRef> FindSymbol(std::string_view name) const
    {
        const SymbolRef* found = symbols_.Lookup(UpToNul(name));
        if (!found) return std::nullopt;
        return *found;
    }

    std::optional<std::uint16_t> FindConstant(std::string_view name) const
    {
        const std::uint16_t* found = constants_.Lookup(UpToNul(name));
        if (!found) return std::nullopt;
        return *found;
    }

    // The first message, page and page control of a name, as the
    // database's searches give them.
    std::optional<std::uint16_t> FindMessage(std::string_view name) const { return Find(messages_, name); }
    std::optional<std::uint16_t> FindPage(std::string_view name) const { return Find(pages_, name); }
    std::optional<std::uint16_t> FindPageControl(std::string_view name) const
    {
        const std::optional<SymbolRef> symbol = FindSymbol(name);
        if (!symbol) return std::nullopt;
        const auto found = controlOfSymbolKey_.find(symbol->key);
        if (found == controlOfSymbolKey_.end()) return std::nullopt;
        return found->second;
    }

private:
    static std::optional<std::uint16_t> Find(const FlatNameTable<std::uint16_t>& table, std::string_view name)
    {
        const std::uint16_t* found = table.Lookup(UpToNul(name));
        if (!found) return std::nullopt;
        return *found;
    }

    void IndexMessagesAndPages(const DriverContext* database)
    {
        const auto* messages = static_cast<const MessageTable*>(database->messageTable);
        messages_.Reserve(messages ? static_cast<std::size_t>(messages->count) : 0);
        for (int i = 0; messages && i < messages->count; ++i) {
            if (messages->entries[i].name) messages_.Add(messages->entries[i].name, messages->entries[i].messageKey);
        }
        const PageTable* pages = database->pageTable;
        pages_.Reserve(pages ? static_cast<std::size_t>(pages->count) : 0);
        for (int i = 0; pages && i < pages->count; ++i) {
            const PageDesc& page = pages->pages[i];
            if (page.symbol) pages_.Add(page.symbol, page.pageId);
            for (int item = 0; page.items && item < page.itemCount; ++item)
                controlOfSymbolKey_.try_emplace(page.items[item].symbolKey, page.items[item].controlId);
        }
    }

    // The database's lookups take C strings: a name ends at its first NUL.
    static std::string_view UpToNul(std::string_view name) { return name.substr(0, name.find('\0')); }

    FlatNameTable<SymbolRef> symbols_;
    FlatNameTable<std::uint16_t> constants_;
    FlatNameTable<std::uint16_t> messages_;
    FlatNameTable<std::uint16_t> pages_;
    std::unordered_map<std::uint16_t, std::uint16_t> controlOfSymbolKey_;  // the first page item of a symbol
};

const NameIndex& DatabaseIndex()
{
    static const NameIndex index;
    return index;
}

class DatabaseNames final : public DescriptionNames {
public:
    std::optional<SymbolRef> FindSymbol(std::string_view name) const override
    {
        return DatabaseIndex().FindSymbol(name);
    }

    std::optional<std::uint16_t> FindConstant(std::string_view name) const override
    {
        return DatabaseIndex().FindConstant(name);
    }

    std::optional<std::uint16_t> FindMessage(std::string_view name) const override
    {
        return DatabaseIndex().FindMessage(name);
    }

    std::optional<std::uint16_t> FindPage(std::string_view name) const override
    {
        return DatabaseIndex().FindPage(name);
    }

    std::optional<std::uint16_t> FindPageControl(std::string_view name) const override
    {
        return DatabaseIndex().FindPageControl(name);
    }
};

}  // namespace

const DescriptionNames& ModelDatabaseNames()
{
    static const DatabaseNames names;
    return names;
}

}  // namespace vexl::model
