// The names a description refers to, resolved through the model database.
#include "common/model/compile_state.h"

#include "common/core/modeldb.h"
#include "platform/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexl::model {

namespace {

// The tables' slots: pages of their own, present from the start, so that
// filling a table in a fresh process takes no fault on each of its pages.
template <typename T> struct PresentPages {
    using value_type = T;
    PresentPages() = default;
    template <typename U> PresentPages(const PresentPages<U>&) {}

    T* allocate(std::size_t count)
    {
        void* pages = VirtualAlloc(nullptr, count * sizeof(T), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!pages) throw std::bad_alloc();
        return static_cast<T*>(pages);
    }
    void deallocate(T* pages, std::size_t) { VirtualFree(pages, 0, MEM_RELEASE); }
    template <typename U> bool operator==(const PresentPages<U>&) const { return true; }
};

// Names and their answers in a table of open addressing: one probe finds
// most names, and a slot is one cache line that holds the name's hash, its
// length, its answer and its first bytes, so that a lookup after other work
// touches one line, and the name's text elsewhere only when it is longer
// than the slot holds. Filled once, read by every compilation.
template <typename Value> class FlatNameTable {
public:
    void Reserve(std::size_t names)
    {
        std::size_t capacity = 16;
        while (capacity < names + names / 2) capacity *= 2;
        slots_.assign(capacity, Slot{});
    }

    // Keeps the first value of a name; the name's text must outlive the
    // table. The table grows to hold at most two thirds of its slots.
    void Add(std::string_view name, Value value)
    {
        if (name.size() > kLongestName) return;
        if ((used_ + 1) * 3 > slots_.size() * 2) Grow();
        const std::uint32_t hash = HashOf(name);
        Slot& slot = slots_[SlotOf(name, hash)];
        if (slot.hash != kFree) return;
        slot.hash = hash;
        slot.length = static_cast<std::uint16_t>(name.size());
        slot.value = value;
        std::memcpy(slot.head, name.data(), std::min(name.size(), kHeadBytes));
        if (name.size() > kHeadBytes) slot.rest = name.data() + kHeadBytes;
        ++used_;
    }

    const Value* Lookup(std::string_view name) const
    {
        if (slots_.empty() || name.size() > kLongestName) return nullptr;
        const Slot& slot = slots_[SlotOf(name, HashOf(name))];
        return slot.hash != kFree ? &slot.value : nullptr;
    }

private:
    static constexpr std::size_t kHeadBytes = 40;
    static constexpr std::size_t kLongestName = 0xFFFF;
    static constexpr std::uint32_t kFree = 0;  // no name hashes to it

    struct alignas(64) Slot {
        std::uint32_t hash = kFree;
        std::uint16_t length = 0;
        Value value{};
        const char* rest = nullptr;  // the name past its head, when longer
        char head[kHeadBytes] = {};  // the name's first bytes

        bool Holds(std::string_view name) const
        {
            if (length != name.size()) return false;
            const std::size_t inHead = std::min(name.size(), kHeadBytes);
            if (std::memcmp(head, name.data(), inHead) != 0) return false;
            return name.size() <= kHeadBytes || std::memcmp(rest, name.data() + kHeadBytes, name.size() - kHeadBytes) == 0;
        }
    };
    static_assert(sizeof(Slot) == 64);

    void Grow()
    {
        std::vector<Slot, PresentPages<Slot>> old(std::max<std::size_t>(16, slots_.size() * 2));
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.hash == kFree) continue;
            const std::size_t mask = slots_.size() - 1;
            std::size_t at = slot.hash & mask;
            while (slots_[at].hash != kFree) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }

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
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.hash == kFree || (slot.hash == hash && slot.Holds(name))) return at;
        }
    }

    std::vector<Slot, PresentPages<Slot>> slots_;
    std::size_t used_ = 0;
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
