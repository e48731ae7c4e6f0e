/*
 * Compiles the judge lines of a model description into flat operator code and reads its record
 * lines (items, actions, transacts, alert actions, alerts, exclusives) into typed entries, all
 * kept in one CompileState. ScanJudgeToken splits a line's value into tokens. CompileLevel turns
 * them into code left to right, recursing once per parenthesis and inlining judges named earlier,
 * and ValidateJudgeCode checks the result. Record lines are read field by field, each field's
 * parser chosen by the EntryForm of the entry type. Names after '=' in an option are registered
 * per list during parsing, so a line can refer by name only to lines handled before it.
 */
#include "common/model/judges.h"

#include "common/model/reader.h"

#include <array>
#include <span>

namespace vexl::model {

namespace {

// Codes of the judge operators, written into kJudgeOperator ops by CompileLevel through
// LookupOperator.
constexpr WordValue OperatorWords[] = {
    {"==", 1}, {"!=", 2}, {"&&", 3}, {"||", 4}, {"!", 5}, {">", 6}, {"<", 7}, {">=", 8}, {"<=", 9}, {{}, 0},
};

// Prefixes of reference words, searched in order by ParseReference, which takes the first row the
// word starts with. AlertAction must stay ahead of Alert, or "AlertAction3" would be read as an
// alert; the empty-word row ends the search.
constexpr WordValue ReferenceWords[] = {
    {"Judge", kRefJudge},
    {"Item", kRefItem},
    {"Action", kRefAction},
    {"Transact", kRefTransact},
    {"AlertAction", kRefAlertAction},
    {"Alert", kRefAlert},
    {"NULL", 0},
    {{}, kRefSymbolicName},
};

// The values are those of the Win32 MessageBox flags of the same names.
constexpr WordValue AlertIconWords[] = {
    {"MB_ICONSTOP", 0x10},        {"MB_ICONQUESTION", 0x20}, {"MB_ICONEXCLAMATION", 0x30},
    {"MB_ICONINFORMATION", 0x40}, {{}, 0xFFFF},
};
constexpr WordValue AlertButtonWords[] = {
    {"MB_OK", 0},    {"MB_OKCANCEL", 1},    {"MB_ABORTRETRYIGNORE", 2}, {"MB_YESNOCANCEL", 3},
    {"MB_YESNO", 4}, {"MB_RETRYCANCEL", 5}, {{}, 0xFFFF},
};
constexpr WordValue AlertTimingWords[] = {
    {"AlertAtOnce", 0}, {"AlertProperty", 1}, {"AlertOkApply", 2}, {"AlertDialog", 3}, {{}, 0xFFFF},
};

// ScanJudgeToken takes a whole run of these bytes as one token, so "&&" and ">=" arrive in one
// piece.
bool IsOperatorByte(char c)
{
    return c == '=' || c == '!' || c == '&' || c == '>' || c == '<' || c == '|';
}

bool IsBracket(char c)
{
    return c == '(' || c == ')' || c == '{' || c == '}';
}

// ------------------------------------------------------------ judge code

enum class LevelEnd { Closed, EndOfCode, Failed };

// Compiles one bracket level, strictly left to right: an operator is
// appended after the operand that follows it.
LevelEnd CompileLevel(const CompileState& state, TokenBuffer& value, JudgeCode& code)
{
    // The operator read last, held until its right-hand operand has been appended; 0 means none.
    // For "A && B || C" the code becomes A, B, &&, C, ||.
    std::uint16_t pending = 0;
    const auto flushPending = [&] {
        if (pending) code.push_back({kJudgeOperator, pending});
        pending = 0;
    };
    std::string_view token;
    for (;;) {
        const JudgeToken type = ScanJudgeToken(value, token);
        if (type == kTokenWord) {
            if (std::optional<SymbolRef> symbol = state.names.FindSymbol(token)) {
                code.push_back({kJudgeItem, symbol->itemId});
            } else if (std::optional<std::uint16_t> constant = state.names.FindConstant(token)) {
                code.push_back({kJudgeConstant, *constant});
            } else if (const JudgeRecord* judge = FindJudgeByName(state, token)) {
                // A judge named by its symbolic name is copied in without its end op, so it acts
                // as one operand; it must have been compiled from an earlier line.
                for (const JudgeOp& op : judge->code) {
                    if (op == JudgeOp{kJudgeOperator, kJudgeEndCode}) break;
                    code.push_back(op);
                }
            } else {
                // A word that is no item, constant or judge name fails the whole judge.
                return LevelEnd::Failed;
            }
            flushPending();
        } else if (type == kTokenNumber) {
            // Numbers are kept in 16 bits; larger values lose their upper bits.
            code.push_back({kJudgeConstant, static_cast<std::uint16_t>(ParseLooseNumber(token))});
            flushPending();
        } else if (type == kTokenOperator) {
            flushPending();
            pending = LookupOperator(token);
        } else if (type == kTokenBracket && token == "(") {
            // A parenthesised group has its own pending operator, while the outer one stays held
            // until the group's code is in, so "A && (B || C)" gives A, B, C, ||, &&. Any end of
            // the group other than ')' ends the whole judge.
            const LevelEnd inner = CompileLevel(state, value, code);
            if (inner != LevelEnd::Closed) return inner;
        } else if (type == kTokenBracket && token == ")") {
            flushPending();
            return LevelEnd::Closed;
        } else {
            // End of text, braces and any other byte end the code; the held operator is appended
            // before the end op.
            flushPending();
            code.push_back({kJudgeOperator, kJudgeEndCode});
            return LevelEnd::EndOfCode;
        }
    }
}

// ------------------------------------------------------------ record lines

using RawFields = std::array<std::uint32_t, 8>;

// How one token of a record entry is read; ParseField picks the parser for each.
enum class Field {
    OptionName,
    Judge,
    ItemList,
    ActionList,
    TransactList,
    AlertActionList,
    AlertList,
    ActionTarget,
    ActionValue,
    UiSymbol,
    Page,
    Control,
    Message,
    Icon,
    Buttons,
    Timing,
};

// The fields of each kind of entry, in token order, and how the entry is
// made from them.
template <typename Entry> struct EntryForm;

template <> struct EntryForm<ExclusiveOptionRule> {
    static constexpr Field fields[] = {Field::OptionName, Field::Judge, Field::Judge, Field::Judge};
    static ExclusiveOptionRule Make(const RawFields& f) { return {static_cast<std::uint16_t>(f[0]), f[1], f[2], f[3]}; }
};

// The target's low 16 bits and the kind in its upper 16 bits become separate members. ActionTarget
// must come before ActionValue because ParseActionValue reads the target back from the raw fields.
template <> struct EntryForm<ActionEntry> {
    static constexpr Field fields[] = {Field::ActionTarget, Field::ActionValue};
    static ActionEntry Make(const RawFields& f)
    {
        return {static_cast<std::uint16_t>(f[0] & 0xFFFF), static_cast<std::uint16_t>(f[0] >> 16), f[1]};
    }
};

template <> struct EntryForm<TransactEntry> {
    static constexpr Field fields[] = {Field::Judge, Field::ActionList};
    static TransactEntry Make(const RawFields& f) { return {f[0], f[1]}; }
};

template <> struct EntryForm<AlertActionEntry> {
    static constexpr Field fields[] = {Field::UiSymbol, Field::TransactList, Field::Page, Field::Control};
    static AlertActionEntry Make(const RawFields& f)
    {
        return {static_cast<std::uint16_t>(f[0]), f[1], static_cast<std::uint16_t>(f[2]),
                static_cast<std::uint16_t>(f[3])};
    }
};

template <> struct EntryForm<AlertEntry> {
    static constexpr Field fields[] = {Field::Judge,   Field::Message, Field::Icon,
                                       Field::Buttons, Field::Timing,  Field::AlertActionList};
    static AlertEntry Make(const RawFields& f)
    {
        return {f[0],
                static_cast<std::uint16_t>(f[1]),
                static_cast<std::uint16_t>(f[2]),
                static_cast<std::uint16_t>(f[3]),
                static_cast<std::uint16_t>(f[4]),
                f[5]};
    }
};

template <> struct EntryForm<ExclusiveRecord> {
    static constexpr Field fields[] = {Field::UiSymbol,  Field::Judge,        Field::Judge,        Field::ItemList,
                                       Field::AlertList, Field::TransactList, Field::TransactList, Field::Judge};
    static ExclusiveRecord Make(const RawFields& f)
    {
        return {static_cast<std::uint16_t>(f[0]), f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
    }
};

// A reference word of the expected kind keeps its code; a symbolic name
// gives the number it stands for in its list; anything else gives 0.
std::uint32_t ParseReferenceField(const CompileState& state, std::string_view word, std::uint32_t kind,
                                  SymbolicNameList list)
{
    // In a Judge field, "Judge4" keeps kRefJudge with the number read from the word in its low
    // half, "Item4" gives 0, and a symbolic name gives its bare number from kJudgeNames with no
    // kind bits.
    const std::uint32_t code = ParseReference(word);
    if (code == kRefSymbolicName) return static_cast<std::uint32_t>(FindSymbolicName(state, word, list));
    // The kind sits in the upper 16 bits, so the mask drops the number before comparing.
    if ((code & 0xFFFF0000u) == kind && kind != 0) return code;
    return 0;
}

std::uint32_t ParseActionTarget(const CompileState& state, std::string_view word)
{
    // Pages are looked up before symbols, so a word naming both is taken as a page; a page target
    // carries kActionPage in its upper half.
    if (std::optional<std::uint16_t> page = state.names.FindPage(word))
        return (std::uint32_t{kActionPage} << 16) | *page;
    if (std::optional<SymbolRef> symbol = state.names.FindSymbol(word)) return symbol->itemId;
    return 0;
}

std::uint32_t ParseActionValue(const CompileState& state, JudgeToken type, std::string_view word, std::uint32_t target)
{
    if (type == kTokenNumber) return static_cast<std::uint32_t>(ParseLooseNumber(word));
    // Default resolves only for a setting target, whose low half is taken as the item id for the
    // model default.
    if (word == "Default") {
        if ((target >> 16) != kActionSetting) return 0;
        return GetModelDefaultOption(static_cast<std::uint16_t>(target), state);
    }
    if (std::optional<std::uint16_t> constant = state.names.FindConstant(word)) return *constant;
    return 0;
}

template <typename T> std::uint32_t ValueOr0(const std::optional<T>& found)
{
    return found ? static_cast<std::uint32_t>(*found) : 0;
}

// sofar holds the fields already read for the current entry; only ActionValue uses it.
std::uint32_t ParseField(const CompileState& state, Field field, JudgeToken type, std::string_view word,
                         const RawFields& sofar)
{
    switch (field) {
    case Field::OptionName:
        return ValueOr0(state.names.FindConstant(word));
    case Field::Judge:
        return ParseReferenceField(state, word, kRefJudge, kJudgeNames);
    case Field::ItemList:
        return ParseReferenceField(state, word, kRefItem, kItemNames);
    case Field::ActionList:
        return ParseReferenceField(state, word, kRefAction, kActionNames);
    case Field::TransactList:
        return ParseReferenceField(state, word, kRefTransact, kTransactNames);
    case Field::AlertActionList:
        return ParseReferenceField(state, word, kRefAlertAction, kAlertActionNames);
    case Field::AlertList:
        return ParseReferenceField(state, word, kRefAlert, kAlertNames);
    case Field::ActionTarget:
        return ParseActionTarget(state, word);
    case Field::ActionValue:
        return ParseActionValue(state, type, word, sofar[0]);
    case Field::UiSymbol: {
        std::optional<SymbolRef> symbol = state.names.FindSymbol(word);
        // UI symbols give their key here, whereas judge code uses their item id.
        return symbol ? symbol->key : 0;
    }
    case Field::Page:
        return ValueOr0(state.names.FindPage(word));
    case Field::Control:
        return ValueOr0(state.names.FindPageControl(word));
    case Field::Message:
        return ValueOr0(state.names.FindMessage(word));
    case Field::Icon:
        return LookupWordValue(AlertIconWords, word);
    case Field::Buttons:
        return LookupWordValue(AlertButtonWords, word);
    case Field::Timing:
        return LookupWordValue(AlertTimingWords, word);
    }
    return 0;
}

// Reads the braced entries of a record line. Entries are counted by fields;
// braces around single entries only change the depth. True when the brace
// that opened the value closed it.
template <typename EntryList>
bool ReadRecordEntries(const CompileState& state, TokenBuffer& value, EntryList& entries)
{
    using Entry = typename EntryList::value_type;
    // Each token that is not a brace fills the next field, and after the last field the index
    // wraps so the next token starts a new entry. With two fields, tokens a b c d make entries
    // (a,b) and (c,d) whatever braces surround them.
    const std::span<const Field> fields(EntryForm<Entry>::fields);
    std::size_t next = 0;
    RawFields raw{};
    int depth = 0;
    std::string_view token;
    for (;;) {
        const JudgeToken type = ScanJudgeToken(value, token);
        if (type == kTokenBracket && token == "{") {
            ++depth;
        } else if (type == kTokenBracket && token == "}") {
            if (--depth == 0) return true;
        } else if (type == kTokenOther && token.empty()) {
            return false;  // the value ended inside the braces
        } else {
            if (next == 0) {
                raw = {};
                entries.push_back(Entry{});
            }
            raw[next] = ParseField(state, fields[next], type, token, raw);
            // The entry is rebuilt after every field, so an entry cut short still holds the fields
            // read so far and zeros for the rest.
            entries.back() = EntryForm<Entry>::Make(raw);
            next = (next + 1) % fields.size();
        }
    }
}

template <typename Entry>
LineAnswer HandleRecordLine(CompileState& state, DescriptionLine& line, SymbolicNameList list,
                            CompileState::BuildList<ConstraintRecord<Entry>>& records)
{
    // The option gives the record's number and, after '=', its name; a number of 0 refuses the
    // line.
    const std::string_view option = line.option.View();
    const std::int32_t number = ParseLooseNumber(option);
    if (number == 0) return LineAnswer::kLineRefused;
    // The name is registered before the entries are read, so it remains even when the line is
    // refused.
    AddSymbolicName(state, TextAfterEquals(option), number, list);
    // Room for the entries of most record lines at once.
    constexpr std::size_t kUsualEntries = 4;
    // The entry vector draws on the state's arena, as judge code does.
    ConstraintRecord<Entry> record{number, std::pmr::vector<Entry>(&state.arena)};
    record.entries.reserve(kUsualEntries);
    if (!ReadRecordEntries(state, line.value, record.entries)) return LineAnswer::kLineRefused;
    records.push_back(std::move(record));
    return LineAnswer::kLineTaken;
}

}  // namespace

// A token is a digit run, a keyword run, an operator run or one other byte. At the end of the text
// the token is empty and the type is kTokenOther, which both CompileLevel and ReadRecordEntries
// treat as the end.
JudgeToken ScanJudgeToken(TokenBuffer& value, std::string_view& token)
{
    token = {};
    SkipBlanksAndLineEnds(value);
    const char c = value.Current();
    if (c == '\0') return kTokenOther;
    const std::size_t start = value.cursor;
    // The text ends in a NUL (a NUL inside it ends the run too).
    const auto takeRun = [&](auto belongs) {
        const char* at = value.text.c_str() + value.cursor;
        while (*at != '\0' && belongs(*at)) ++at;
        value.cursor = static_cast<std::size_t>(at - value.text.c_str());
        token = std::string_view(value.text).substr(start, value.cursor - start);
    };
    if (IsDigit(c)) {
        takeRun([](char b) { return IsDigit(b); });
        // Digits followed by keyword characters read on as one word, so "2nd" is a word, not a
        // number.
        if (!HasClass(value.Current(), kKeywordChar)) return kTokenNumber;
        takeRun([](char b) { return HasClass(b, kKeywordChar); });
        return kTokenWord;
    }
    if (HasClass(c, kKeywordChar)) {
        takeRun([](char b) { return HasClass(b, kKeywordChar); });
        return kTokenWord;
    }
    if (IsOperatorByte(c)) {
        takeRun(IsOperatorByte);
        return kTokenOperator;
    }
    // Any other byte is a one-byte token; only brackets are told apart from the rest.
    token = std::string_view(value.text).substr(value.cursor, 1);
    ++value.cursor;
    return IsBracket(c) ? kTokenBracket : kTokenOther;
}

JudgeCode CompileJudge(CompileState& state, TokenBuffer& value)
{
    // Room for the code of most judges at once.
    constexpr std::size_t kUsualJudgeCode = 32;
    JudgeCode code(&state.arena);
    code.reserve(kUsualJudgeCode);
    // Failed gives empty code, which HandleJudge refuses.
    switch (CompileLevel(state, value, code)) {
    case LevelEnd::EndOfCode:
        return code;
    case LevelEnd::Closed:
        code.push_back({kJudgeGroupEnd, 0});
        return code;  // a stray ')' ends the code unfinished
    case LevelEnd::Failed:
        break;
    }
    return {};
}

bool ValidateJudgeCode(std::span<const JudgeOp> code)
{
    // The checker takes ops one by one until it reaches a verdict; code that runs out first, empty
    // code included, is invalid.
    JudgeCodeCheck check;
    for (const JudgeOp& op : code) {
        const JudgeCodeCheck::Verdict verdict = check.Take(op);
        if (verdict != JudgeCodeCheck::kNeedsMore) return verdict == JudgeCodeCheck::kValid;
    }
    return false;
}

std::uint16_t LookupOperator(std::string_view word)
{
    return static_cast<std::uint16_t>(LookupWordValue(OperatorWords, word));
}

std::uint32_t ParseReference(std::string_view word)
{
    if (word == "NULL") return 0;  // most fields of a record name nothing
    // Most other words are symbolic names: the first letter turns most rows away.
    for (const WordValue* row = ReferenceWords; !row->word.empty(); ++row) {
        if (!word.empty() && word.front() == row->word.front() && word.starts_with(row->word))
            return row->value | (static_cast<std::uint32_t>(ParseLooseNumber(word)) & 0xFFFF);
    }
    return kRefSymbolicName;
}

void AddSymbolicName(CompileState& state, std::string_view name, std::int32_t number, SymbolicNameList list)
{
    if (name.empty()) return;
    // The first entry of a name wins.
    auto& numbers = state.symbolicNumbers[list];
    if (numbers.Find(name)) return;
    // The name is stored through KeepText rather than as the caller's view.
    numbers.Add(state.KeepText(name), number);
}

std::int32_t FindSymbolicName(const CompileState& state, std::string_view name, SymbolicNameList list)
{
    const std::int32_t* found = state.symbolicNumbers[list].Find(name);
    // 0 stands for not found; the handlers in this file refuse number 0 before registering a name,
    // so it never names one of their lines.
    return found ? *found : 0;
}

const JudgeRecord* FindJudgeByNumber(const CompileState& state, std::int32_t number)
{
    const std::size_t* found = state.firstJudgeOfNumber.Find(number);
    return found ? &state.judges[*found] : nullptr;
}

const JudgeRecord* FindJudgeByName(const CompileState& state, std::string_view name)
{
    const std::int32_t number = FindSymbolicName(state, name, kJudgeNames);
    // A name maps to a number in kJudgeNames, then to the judge first recorded under that number.
    return number ? FindJudgeByNumber(state, number) : nullptr;
}

std::string_view TextAfterEquals(std::string_view option)
{
    const std::size_t equals = option.find('=');
    // "12=Busy" gives "Busy"; with no '=' the result is empty, and AddSymbolicName then registers
    // nothing.
    return equals == std::string_view::npos ? std::string_view{} : option.substr(equals + 1);
}

std::uint32_t GetModelDefaultOption(std::uint16_t itemId, const CompileState& state)
{
    const UiEntry* entry = nullptr;
    // Items with a fixed slot are found in the header at once; others by a linear search of
    // uiEntries, where the first match wins.
    if (const int slot = UiSlotIndex(itemId); slot >= 0) {
        entry = state.header.slots[slot];
    } else {
        for (const UiEntry* candidate : state.uiEntries) {
            if (candidate->itemId == itemId) {
                entry = candidate;
                break;
            }
        }
    }
    if (!entry) return 0;
    // Pick-one entries give the option id at the default index; missing options or an index out of
    // range give 0.
    if ((entry->type & 0xFF) == kUiPickOne) {
        if (!entry->options || entry->defaultIndex < 0 ||
            static_cast<std::size_t>(entry->defaultIndex) >= entry->options->size())
            return 0;
        return (*entry->options)[static_cast<std::size_t>(entry->defaultIndex)].optionId;
    }
    // Other kinds give their stored default, or 0 when that kind's data is absent or the kind has
    // no default.
    switch (UiKind(entry->type)) {
    case kUiBoolean:
        return entry->boolean ? static_cast<std::uint32_t>(entry->boolean->defaultValue) : 0;
    case kUiNumeric:
        return entry->numeric ? static_cast<std::uint32_t>(entry->numeric->defaultValue) : 0;
    case kUiString:
        return entry->text ? entry->text->defaultOption : 0;
    default:
        return 0;
    }
}

LineAnswer HandleJudge(CompileState& state, DescriptionLine& line)
{
    const std::string_view option = line.option.View();
    const std::int32_t number = ParseLooseNumber(option);
    if (number == 0) return LineAnswer::kLineRefused;
    AddSymbolicName(state, TextAfterEquals(option), number, kJudgeNames);
    // The value is scanned from its start, whatever was read of it before.
    line.value.cursor = 0;
    JudgeCode code = CompileJudge(state, line.value);
    if (code.empty() || !ValidateJudgeCode(code)) return LineAnswer::kLineRefused;
    // The index is recorded before push_back, so it is the new judge's position in state.judges.
    state.firstJudgeOfNumber.Add(number, state.judges.size());
    state.judges.push_back({number, std::move(code)});
    return LineAnswer::kLineTaken;
}

LineAnswer HandleItem(CompileState& state, DescriptionLine& line)
{
    // Item, action, transact, alert-action and alert lines all go through HandleRecordLine, each
    // with its own name list and record list.
    return HandleRecordLine(state, line, kItemNames, state.items);
}

LineAnswer HandleAction(CompileState& state, DescriptionLine& line)
{
    return HandleRecordLine(state, line, kActionNames, state.actions);
}

LineAnswer HandleTransact(CompileState& state, DescriptionLine& line)
{
    return HandleRecordLine(state, line, kTransactNames, state.transacts);
}

LineAnswer HandleAlertAction(CompileState& state, DescriptionLine& line)
{
    return HandleRecordLine(state, line, kAlertActionNames, state.alertActions);
}

LineAnswer HandleAlert(CompileState& state, DescriptionLine& line)
{
    return HandleRecordLine(state, line, kAlertNames, state.alerts);
}

LineAnswer HandleExclusive(CompileState& state, DescriptionLine& line)
{
    // The records are read in place; a refused line takes its records back.
    const std::size_t before = state.exclusives.size();
    // Exclusive lines carry no number or name, and their value is read from its current cursor.
    if (!ReadRecordEntries(state, line.value, state.exclusives)) {
        state.exclusives.resize(before);
        return LineAnswer::kLineRefused;
    }
    return LineAnswer::kLineTaken;
}

}  // namespace vexl::model
