// The shared types of the description compiler: the line record of the
// reader, the records that the keyword handlers build and the state of one
// compilation. These are in-memory records of the parse; the layout of the
// compiled model turns them into the relocatable block.
#pragma once

#include "common/core/item_layout.h"
#include "platform/types.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vexl::model {

// What reading a line gave: a line, the end of the file, a line that could
// not be read (the reader goes on after it), or no memory left.
enum class LineResult { kLineRead = 0, kEndOfFile = 1, kBadLine = 3, kOutOfMemory = 4 };

// A keyword handler's answer: the line was taken, or refused as bad.
enum class LineAnswer { kLineRefused = 0, kLineTaken = 1 };

// One growable text buffer of a description line. The text is 8-bit; its
// end is the first NUL (or the end of the string). When a handler scans a
// value, the cursor is its read position.
struct TokenBuffer {
    std::string text;
    std::size_t cursor = 0;

    char At(std::size_t i) const { return i < text.size() ? text[i] : '\0'; }
    char Current() const { return At(cursor); }
    bool AtEnd() const { return Current() == '\0'; }
    bool Empty() const { return At(0) == '\0'; }
    // The text up to its first NUL.
    std::string_view View() const { return std::string_view(text.c_str()); }
    // The text from the cursor up to the next NUL.
    std::string_view Rest() const
    {
        return cursor < text.size() ? std::string_view(text.c_str() + cursor) : std::string_view{};
    }
    void Clear()
    {
        text.clear();
        cursor = 0;
    }
};

// The bytes of a quoted text, its escapes and hex runs decoded.
struct DecodedText {
    std::string bytes;
    bool decoded = false;  // at least one byte came out
    std::size_t used = 0;  // characters consumed, the closing quote included
    char stop = 0;         // the byte after them
};

// The four tokens of one keyword line.
struct DescriptionLine {
    TokenBuffer keyword;
    TokenBuffer option;
    TokenBuffer translation;
    TokenBuffer value;
};

// Names of the model database that the description refers to.
struct SymbolRef {
    std::uint16_t itemId = 0;
    std::uint16_t key = 0;
};

class DescriptionNames {
public:
    virtual ~DescriptionNames() = default;
    // A UI symbol: its item id (0 for none) and symbol key.
    virtual std::optional<SymbolRef> FindSymbol(std::string_view name) const = 0;
    // An option or string constant: its option id.
    virtual std::optional<std::uint16_t> FindConstant(std::string_view name) const = 0;
    // An alert message: its message key.
    virtual std::optional<std::uint16_t> FindMessage(std::string_view name) const = 0;
    // A property page: its page id.
    virtual std::optional<std::uint16_t> FindPage(std::string_view name) const = 0;
    // A control among the page items, by its symbol name: its control id.
    virtual std::optional<std::uint16_t> FindPageControl(std::string_view name) const = 0;
};

// The names of this model's database tables.
const DescriptionNames& ModelDatabaseNames();

// ---------------------------------------------------------------- UI entries

// Type words of UI entries: the low bits name the kind, two high bits are flags.
inline constexpr std::uint16_t kUiPickOne = 0x0001;
inline constexpr std::uint16_t kUiPickMany = 0x0002;
inline constexpr std::uint16_t kUiBoolean = 0x0004;
inline constexpr std::uint16_t kUiNumeric = 0x0008;
inline constexpr std::uint16_t kUiString = 0x0010;
inline constexpr std::uint16_t kUiPickPage = 0x0101;
inline constexpr std::uint16_t kUiPickSlot = 0x0201;
inline constexpr std::uint16_t kUiFontTbl = 0x0401;
inline constexpr std::uint16_t kUiIdentity = 0x1000;
inline constexpr std::uint16_t kUiTypeUnknown = 0x2000;

// The kind of an entry: its type word without the two flags.
constexpr std::uint16_t UiKind(std::uint16_t type)
{
    return type & ~(kUiIdentity | kUiTypeUnknown);
}
// Entries whose options are a list (every kind with bit 0x0001 or 0x0002).
constexpr bool IsPickKind(std::uint16_t type)
{
    return (type & (kUiPickOne | kUiPickMany)) != 0;
}
// Entries with a default option and a default index (bit 0x0001).
constexpr bool HasDefaultIndex(std::uint16_t type)
{
    return (type & kUiPickOne) != 0;
}

// One geometry case of a paper option.
struct PageValueRecord {
    std::uint16_t resolutionKey = 0;
    std::uint16_t orientationKey = 0;
    std::uint16_t conditionKey = 0;  // 0: no condition
    std::uint16_t conditionValue = 0;
    std::int32_t xOrigin = 0;
    std::int32_t yOrigin = 0;
    std::int32_t width = 0;
    std::int32_t length = 0;
    std::int32_t paperWidth = 0;
    std::int32_t paperLength = 0;
};

// What an option of a page, slot or font-table entry carries besides its id
// and invocation; which of it the option's record carries follows the
// entry's kind (UiRecordSize): paper options their size and geometry, tray
// options their papers, font-table options their substitutions. It is kept
// apart, in the compilation's arena, so that the option lists, which every
// later step walks, stay small.
struct UiOptionDetail {
    // PickPage
    std::int32_t width = 0;
    std::int32_t length = 0;
    std::vector<PageValueRecord> pageValues;
    // PickSlot
    std::vector<std::uint16_t> papers;
    // FontTbl
    std::vector<std::string> faceNames;
    std::vector<std::string> deviceFontNames;
};

// The option record of a pick entry.
struct UiOption {
    std::uint16_t optionId = 0;
    std::optional<std::string_view> invocation;  // the printer command that selects the option (in the arena)
    UiOptionDetail* detail = nullptr;            // none until a line gives the option more

    // The option's detail; an empty one when no line gave it any.
    const UiOptionDetail& Detail() const
    {
        static const UiOptionDetail none;
        return detail ? *detail : none;
    }
};

struct BooleanValueRecord {
    std::int32_t defaultValue = 0;  // 1 true, 0 false
    std::optional<std::string_view> trueInvocation;  // in the arena
    std::optional<std::string_view> falseInvocation;
};

struct NumericRange {
    std::uint16_t leadingValue = 0;
    std::uint16_t firstValue = 0;
    std::array<std::uint16_t, 4> moreValues{};  // the fifth to eighth values
    std::int32_t defaultValue = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

struct StringValueRecord {
    std::uint16_t defaultOption = 0;
    std::uint16_t maxLength = 0;
    std::uint16_t characterSet = 0;
    std::uint16_t displayFlags = 0;
};

struct OptionCommandPair {
    std::optional<std::string_view> before;  // in the arena
    std::optional<std::string_view> after;
};

// Option lists live in the arena of their compilation.
using UiOptionList = std::pmr::vector<UiOption>;

// One OpenUI line. The records an entry refers to are owned by the
// CompileState: a variant or Identity entry refers to its first entry's
// records and owns nothing.
struct UiEntry {
    std::uint16_t symbolKey = 0;
    std::uint16_t variant = 0;  // variant number, or the shared symbol key of an Identity entry
    std::uint16_t itemId = 0;
    std::uint16_t type = 0;
    std::int16_t defaultIndex = 0;  // an option id until CloseUI, then a position
    bool defaultFromLine = false;   // parse time: this entry's own Default line set it
    OptionCommandPair* commands = nullptr;
    UiOptionList* options = nullptr;        // pick entries
    BooleanValueRecord* boolean = nullptr;  // Boolean entries
    NumericRange* numeric = nullptr;        // Numeric entries
    StringValueRecord* text = nullptr;      // String entries
};

// ------------------------------------------------------- judges and constraints

struct JudgeOp {
    std::uint16_t kind = 0;
    std::uint16_t operand = 0;
    bool operator==(const JudgeOp&) const = default;
};

inline constexpr std::uint16_t kJudgeItem = 1;
inline constexpr std::uint16_t kJudgeConstant = 2;
inline constexpr std::uint16_t kJudgeOperator = 3;
inline constexpr std::uint16_t kJudgeGroupEnd = 4;
inline constexpr std::uint16_t kJudgeEndCode = 10;  // operand of the end operation

// Judge code and record entries live in the compilation's arena.
using JudgeCode = std::pmr::vector<JudgeOp>;

struct JudgeRecord {
    std::int32_t number = 0;
    JudgeCode code;  // the end operation included
    std::int32_t CodeLength() const { return static_cast<std::int32_t>(code.size() * 4); }
};

// Reference fields hold, while parsing, the code of a reference word (kind
// tag and number) or the number that a symbolic name stood for; the layout
// resolves them by their low 16 bits.
inline constexpr std::uint32_t kRefJudge = 0x10000;
inline constexpr std::uint32_t kRefItem = 0x20000;
inline constexpr std::uint32_t kRefAction = 0x30000;
inline constexpr std::uint32_t kRefTransact = 0x40000;
inline constexpr std::uint32_t kRefAlert = 0x50000;
inline constexpr std::uint32_t kRefAlertAction = 0x60000;
inline constexpr std::uint32_t kRefSymbolicName = 0x70000;

struct ExclusiveOptionRule {
    std::uint16_t optionId = 0;
    std::uint32_t j1 = 0;
    std::uint32_t j2 = 0;
    std::uint32_t j3 = 0;
};

inline constexpr std::uint16_t kActionSetting = 0;
inline constexpr std::uint16_t kActionPage = 1;

struct ActionEntry {
    std::uint16_t target = 0;  // item id or page id
    std::uint16_t kind = 0;    // 0 setting, 1 page
    std::uint32_t value = 0;
};

struct TransactEntry {
    std::uint32_t judge = 0;
    std::uint32_t actions = 0;
};

struct AlertActionEntry {
    std::uint16_t symbolKey = 0;
    std::uint32_t transacts = 0;
    std::uint16_t pageId = 0;
    std::uint16_t controlId = 0;
};

struct AlertEntry {
    std::uint32_t judge = 0;
    std::uint16_t messageKey = 0;
    std::uint16_t icon = 0;
    std::uint16_t buttons = 0;
    std::uint16_t timing = 0;
    std::uint32_t alertActions = 0;
};

struct ExclusiveRecord {
    std::uint16_t symbolKey = 0;
    std::uint32_t j1 = 0;  // the option is not offered
    std::uint32_t j2 = 0;  // the option is refused
    std::uint32_t items = 0;
    std::uint32_t alerts = 0;
    std::uint32_t transact1 = 0;
    std::uint32_t transact2 = 0;
    std::uint32_t j3 = 0;
};

// A numbered record line and its entries.
template <typename Entry> struct ConstraintRecord {
    std::int32_t number = 0;
    std::pmr::vector<Entry> entries;
};

using ItemRecord = ConstraintRecord<ExclusiveOptionRule>;
using ActionRecord = ConstraintRecord<ActionEntry>;
using TransactRecord = ConstraintRecord<TransactEntry>;
using AlertActionRecord = ConstraintRecord<AlertActionEntry>;
using AlertRecord = ConstraintRecord<AlertEntry>;

// The six lists of symbolic names, alive for one compilation.
enum SymbolicNameList { kJudgeNames, kItemNames, kActionNames, kTransactNames, kAlertActionNames, kAlertNames };

// ------------------------------------------------------ commands and fonts

struct CommandStringRecord {
    std::int32_t number = 0;
    std::string bytes;  // cut at the first NUL
    std::int32_t Length() const { return static_cast<std::int32_t>(bytes.size() + 1); }
};

inline constexpr std::int16_t kNodeGroupType = 1;
inline constexpr std::int16_t kNodeStringType = 2;
inline constexpr std::int16_t kNodeCommand = 3;
inline constexpr std::int16_t kNodeFontType = 4;

struct CommandBlock;

struct CommandNode {
    std::int16_t kind = 0;
    std::uint16_t symbolKey = 0;          // GroupType
    std::int16_t format = 0;              // GroupType
    std::int32_t stringNumber = 0;        // StringType
    std::unique_ptr<CommandBlock> block;  // Command
};

struct CommandBlock {
    std::int32_t judge = 0;  // judge number, 0: none
    std::vector<CommandNode> thenList;
    std::vector<CommandNode> elseList;
};

// The command groups in header order.
enum CommandGroup { kJobStart, kJobEnd, kDocReset, kPageStart, kPageEnd, kCommandGroupCount };

struct FontIdEntry {
    std::int32_t fontId = 0;
    std::string name;
};

// ------------------------------------------------------------ compile state

// Item ids with a slot in the header, in slot order: the DEVMODE settings, the
// printer items, then the items from the run-time items to the printer names.
inline constexpr ItemIdRun kUiSlotFirstRun = {kPublicDevmodeItems.first, kPrivateSettingItems.last};
inline constexpr ItemIdRun kUiSlotLastRun = {kRunTimeItems.first, kPrinterNameItems.last};
inline constexpr int kUiSlotCount = kUiSlotFirstRun.Count() + kPrinterItems.Count() + kUiSlotLastRun.Count();
static_assert(kUiSlotCount == 696 + 434 + 846);
// The slot of an item id, or -1 when the id has none.
int UiSlotIndex(std::uint16_t itemId);

// The first block of a compilation's arena, and the source of its further
// blocks. The first block is the process's kept arena block (kept_block.h)
// when no other compilation holds it, with room for what the largest
// compilation so far drew in all (at least kArenaFirstBlock), so that
// compiling a description of a size compiled before draws no further block;
// a compilation meanwhile has a block of kArenaFirstBlock of its own.
// Further blocks come from the heap, and what they add is remembered for
// the next compilation.
inline constexpr std::size_t kArenaFirstBlock = 256 * 1024;

class ArenaFirstBlock final : public std::pmr::memory_resource {
public:
    ArenaFirstBlock();
    ~ArenaFirstBlock() override;
    ArenaFirstBlock(const ArenaFirstBlock&) = delete;
    ArenaFirstBlock& operator=(const ArenaFirstBlock&) = delete;

    void* Bytes() const { return bytes_; }
    std::size_t Size() const { return size_; }

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::byte* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t drawn_ = 0;  // the bytes of further blocks
    bool kept_ = false;      // the process's kept block, given back at the end
};

// The first value stored under each key, by open addressing, in the memory
// it is given (a compilation's arena). The slots are one array of plain
// records, so that the table goes without a walk over what it holds.
template <typename Key, typename Value> class FirstValueTable {
public:
    explicit FirstValueTable(std::pmr::memory_resource* memory) : slots_(memory) {}

    // Room for `count` keys without growing.
    void Reserve(std::size_t count)
    {
        if (count * 2 > slots_.size()) Rehash(count * 2);
    }

    // Keeps the value unless the key has one already.
    void Add(Key key, Value value)
    {
        if ((used_ + 1) * 2 > slots_.size()) Rehash(std::max<std::size_t>(kFirstSlots, slots_.size() * 2));
        Slot& slot = slots_[IndexOf(key)];
        if (slot.used) return;
        slot = Slot{key, value, true};
        ++used_;
    }

    const Value* Find(Key key) const
    {
        if (slots_.empty()) return nullptr;
        const Slot& slot = slots_[IndexOf(key)];
        return slot.used ? &slot.value : nullptr;
    }

private:
    static_assert(std::is_trivially_destructible_v<Key> && std::is_trivially_destructible_v<Value>);
    static constexpr std::size_t kFirstSlots = 64;

    struct Slot {
        Key key{};
        Value value{};
        bool used = false;
    };

    // The slot of the key, or the free slot where it would go.
    std::size_t IndexOf(Key key) const
    {
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t hash = static_cast<std::uint64_t>(std::hash<Key>{}(key)) * 0x9E3779B97F4A7C15ull;
        for (std::size_t at = static_cast<std::size_t>(hash >> 32) & mask;; at = (at + 1) & mask)
            if (!slots_[at].used || slots_[at].key == key) return at;
    }

    // Moves the keys to a table of at least `wanted` slots, a power of two.
    void Rehash(std::size_t wanted)
    {
        std::size_t size = kFirstSlots;
        while (size < wanted) size *= 2;
        std::pmr::vector<Slot> old(size, slots_.get_allocator());
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.used) slots_[IndexOf(slot.key)] = slot;
    }

    std::pmr::vector<Slot> slots_;  // a power of two of them, at most half used
    std::size_t used_ = 0;
};

// What the header of the compiled model receives during the parse.
struct CompileHeader {
    WCHAR fileVersion[16] = {};
    std::array<UiEntry*, kUiSlotCount> slots{};  // parse-time slots, for Default values of Actions
    std::optional<std::u16string> uiResDllName;
    std::optional<std::u16string> excDepDllName;
    std::array<std::unique_ptr<CommandBlock>, kCommandGroupCount> groups;
    std::vector<FontIdEntry> deviceFonts;
    std::vector<FontIdEntry> fontCartridges;
};

// The records of one kind that the parse keeps, in the arena of its
// compilation: a record stays where it was made until the compilation ends.
template <typename Record> using RecordPool = std::pmr::deque<Record>;

struct CompileState {
    explicit CompileState(const DescriptionNames& names) : names(names) {}
    CompileState(const CompileState&) = delete;
    CompileState& operator=(const CompileState&) = delete;

    const DescriptionNames& names;

    // The parse records of this compilation are made here and all go at
    // once with it, rather than one by one from the heap. Declared before
    // everything that draws on it, so that it goes last.
    ArenaFirstBlock arenaFirstBlock;
    std::pmr::monotonic_buffer_resource arena{arenaFirstBlock.Bytes(), arenaFirstBlock.Size(), &arenaFirstBlock};

    CompileHeader header;

    // The open UI entry; its keyword text is kept in the arena.
    std::optional<std::string_view> openKeyword;
    std::uint16_t openSymbolKey = 0;
    std::uint16_t openVariant = 0;
    // 0, or one more than the keyword table row that matched last.
    int keywordHint = 0;

    // The UI list in file order, and the records its entries refer to.
    RecordPool<UiEntry> uiEntryRecords{&arena};
    std::pmr::vector<UiEntry*> uiEntries{&arena};
    // The first entry of each symbol key, and of each symbol key and variant
    // (the key in the high half), so that a line finds its entry without
    // walking the list.
    FirstValueTable<std::uint16_t, UiEntry*> firstUiEntryOfKey{&arena};
    FirstValueTable<std::uint32_t, UiEntry*> firstUiEntryOfVariant{&arena};
    RecordPool<UiOptionList> optionLists{&arena};
    RecordPool<UiOptionDetail> optionDetails{&arena};
    RecordPool<BooleanValueRecord> booleanRecords{&arena};
    RecordPool<NumericRange> numericRecords{&arena};
    RecordPool<StringValueRecord> stringRecords{&arena};
    RecordPool<OptionCommandPair> commandPairs{&arena};

    // The build lists, in file order, and their indexes: the first judge and
    // command string of each number (their positions in the lists), and by
    // name the number that the first symbolic name of each list stands for
    // (the names' text kept in the arena). Symbolic names are alive for this
    // compilation only.
    template <typename Record> using BuildList = std::pmr::vector<Record>;
    BuildList<CommandStringRecord> commandStrings{&arena};
    BuildList<JudgeRecord> judges{&arena};
    BuildList<ItemRecord> items{&arena};
    BuildList<ActionRecord> actions{&arena};
    BuildList<TransactRecord> transacts{&arena};
    BuildList<AlertActionRecord> alertActions{&arena};
    BuildList<AlertRecord> alerts{&arena};
    BuildList<ExclusiveRecord> exclusives{&arena};

    FirstValueTable<std::int32_t, std::size_t> firstJudgeOfNumber{&arena};
    FirstValueTable<std::int32_t, std::size_t> firstCommandStringOfNumber{&arena};

    std::array<FirstValueTable<std::string_view, std::int32_t>, 6> symbolicNumbers{
        MakeNameTable(), MakeNameTable(), MakeNameTable(), MakeNameTable(), MakeNameTable(), MakeNameTable()};

    // The buffer of quoted texts being decoded, used again by every line.
    DecodedText decodedText;

    // A copy of the text in the arena, alive as long as the compilation.
    std::string_view KeepText(std::string_view text)
    {
        if (text.empty()) return {};
        char* copy = static_cast<char*>(arena.allocate(text.size(), 1));
        std::char_traits<char>::copy(copy, text.data(), text.size());
        return {copy, text.size()};
    }

private:
    FirstValueTable<std::string_view, std::int32_t> MakeNameTable()
    {
        return FirstValueTable<std::string_view, std::int32_t>(&arena);
    }
};

}  // namespace vexl::model
