/*
 * Parses the command and font keyword lines of a description into the compile state: numbered
 * command strings, the five command groups, the device font and cartridge ID lists, and the face
 * and device-font pairs of a FontTbl option. A group body is a braced list of "Command:" and
 * "Type:" statements. ReadStatements reads it, and each Command statement recurses through
 * ParseCommandBlock, so blocks nest to any depth. Else and ElseIf parts are read only after a
 * block whose judge is nonzero. ID lists are counted first without moving the cursor, then read up
 * to that count. Every handler except HandleCommandString answers that the line was taken, even
 * when it stores nothing.
 */
#include "common/model/commands.h"

#include "common/model/judges.h"
#include "common/model/reader.h"
#include "common/model/ui_entries.h"

#include <string_view>

namespace vexl::model {

namespace {

// Values 1 to 5 index GroupSlots, whose slot 0 is never used because HandleCommandGroup turns
// group 0 away. For example, DocReset (5) lands in header slot kDocReset, which is third in header
// order.
constexpr WordValue CommandGroupWords[] = {
    {"JobStart", 1}, {"JobEnd", 2}, {"PageStart", 3}, {"PageEnd", 4}, {"DocReset", 5}, {{}, 0},
};

// Header slot of each group word (1 to 5).
constexpr CommandGroup GroupSlots[] = {kJobStart, kJobStart, kJobEnd, kPageStart, kPageEnd, kDocReset};

// The values match StatementWords. kNoStatement covers both a missing word and an unknown one.
enum Statement { kNoStatement = 0, kCommandStatement = 1, kTypeStatement = 2 };

constexpr WordValue StatementWords[] = {{"Command", kCommandStatement}, {"Type", kTypeStatement}, {{}, 0}};

// The looked-up value is stored as the node kind as it is. Command nodes have no word here; they
// come through StatementWords.
constexpr WordValue StatementKindWords[] = {
    {"GroupType", kNodeGroupType},
    {"StringType", kNodeStringType},
    {"FontType", kNodeFontType},
    {{}, 0},
};

// The statement word and the colon after it. The word's own terminating byte
// goes with the word, so a colon written right after it is passed over.
Statement ParseStatementWord(TokenBuffer& value)
{
    char stop = 0;
    std::optional<std::string_view> word = NextWord(value, &stop);
    if (!word) return kNoStatement;
    const auto statement = static_cast<Statement>(LookupWordValue(StatementWords, *word));
    // A known word with no colon after it also ends the statement list.
    if (statement == kNoStatement || !SkipPastChar(value, ':')) return kNoStatement;
    return statement;
}

// A Command statement: a judge and its braced block. A statement without
// its brace has no statements and is dropped.
std::optional<CommandNode> ParseCommandCondition(const CompileState& state, TokenBuffer& value)
{
    char stop = 0;
    std::int32_t judge = 0;
    if (std::optional<std::string_view> word = NextWord(value, &stop)) {
        const std::uint32_t code = ParseReference(*word);
        // A judge reference keeps its number in the low half. For example, code 0x10007 gives
        // judge 7. Any other reference kind leaves judge at 0.
        if ((code & 0xFFFF0000u) == kRefJudge)
            judge = static_cast<std::int32_t>(code & 0xFFFF);
        else if (code == kRefSymbolicName)
            judge = FindSymbolicName(state, *word, kJudgeNames);
    }
    if (!SkipPastChar(value, '{')) return std::nullopt;
    // Only a block with a judge may take an Else part.
    std::unique_ptr<CommandBlock> block = ParseCommandBlock(state, value, judge != 0);
    if (!block) return std::nullopt;
    // Set here because ParseCommandBlock never sees the judge.
    block->judge = judge;
    CommandNode node;
    node.kind = kNodeCommand;
    node.block = std::move(block);
    return node;
}

std::optional<CommandNode> ParseTypeStatement(const CompileState& state, TokenBuffer& value)
{
    char stop = 0;
    std::optional<std::string_view> kindWord = NextWord(value, &stop);
    if (!kindWord) return std::nullopt;
    CommandNode node;
    // An unknown kind word looks up to 0 and falls to the default case.
    node.kind = static_cast<std::int16_t>(LookupWordValue(StatementKindWords, *kindWord));
    switch (node.kind) {
    case kNodeGroupType: {
        std::optional<std::string_view> name = NextWord(value, &stop);
        std::optional<SymbolRef> symbol = name ? state.names.FindSymbol(*name) : std::nullopt;
        if (!symbol) {
            while (!value.AtEnd() && !IsLineEnd(value.Current())) ++value.cursor;
            return std::nullopt;
        }
        node.symbolKey = symbol->key;
        while (IsBlank(value.Current())) ++value.cursor;
        // The format number is optional. "GroupType: Name 2" gives format 2, and a bare name keeps
        // 0.
        if (!IsLineEnd(value.Current()) && !value.AtEnd()) {
            std::size_t taken = 0;
            node.format = static_cast<std::int16_t>(ParseDecimal(value.Rest(), &taken));
            value.cursor += taken;
        }
        return node;
    }
    case kNodeStringType: {
        std::optional<std::string_view> number = NextWord(value, &stop);
        node.stringNumber = number ? ParseLooseNumber(*number) : 0;
        // A missing number word, or one that parses as 0, drops the node.
        if (node.stringNumber == 0) return std::nullopt;
        return node;
    }
    // A FontType node carries nothing beyond its kind.
    case kNodeFontType:
        return node;
    default:
        return std::nullopt;
    }
}

// Appends each parsed node in order. A dropped node does not end the loop; only a failed statement
// word, the end of the text or a consumed '}' does.
void ReadStatements(const CompileState& state, TokenBuffer& value, std::vector<CommandNode>& list)
{
    for (;;) {
        const Statement statement = ParseStatementWord(value);
        if (statement == kNoStatement) return;
        std::optional<CommandNode> node =
            statement == kCommandStatement ? ParseCommandCondition(state, value) : ParseTypeStatement(state, value);
        if (node) list.push_back(std::move(*node));
        SkipBlanksAndLineEnds(value);
        if (value.AtEnd()) return;
        if (value.Current() == '}') {
            ++value.cursor;
            return;
        }
    }
}

void ReadElsePart(const CompileState& state, TokenBuffer& value, CommandBlock& block)
{
    SkipBlanksAndLineEnds(value);
    const std::string_view rest = value.Rest();
    // ElseIf is tested first because "Else" is also its prefix.
    if (rest.starts_with("ElseIf")) {
        if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
            // The ElseIf's judge and block become one Command node in elseList. Its own block may
            // then take an Else, which chains ElseIf parts by nesting.
            value.cursor += colon + 1;
            if (std::optional<CommandNode> node = ParseCommandCondition(state, value))
                block.elseList.push_back(std::move(*node));
            return;
        }
    }
    if (rest.starts_with("Else")) {
        if (const std::size_t brace = rest.find('{'); brace != std::string_view::npos) {
            value.cursor += brace + 1;
            // An Else with no brace after it is ignored.
            ReadStatements(state, value, block.elseList);
        }
    }
}

// Counts the braced entries of a list from the cursor, which it leaves alone.
int CountBracedEntries(TokenBuffer& value)
{
    const std::size_t start = value.cursor;
    int count = 0;
    // One entry is a '{' with a later '}'. Counting stops at a '}' that closes the list or at the
    // end of the text.
    while (SkipPastChar(value, '{') && SkipPastChar(value, '}')) {
        ++count;
        SkipBlanksAndLineEnds(value);
        if (value.AtEnd() || value.Current() == '}') break;
    }
    // The cursor is restored so the caller reads the entries from the list's start.
    value.cursor = start;
    return count;
}

// The quoted string that must come next in a list entry.
std::optional<std::string> TakeEntryQuoted(TokenBuffer& value)
{
    SkipBlanksAndLineEnds(value);
    if (value.Current() != '"') return std::nullopt;
    return TakeQuotedBytes(value);
}

// "IDList" and the list's opening brace.
bool EnterIdList(TokenBuffer& value)
{
    if (value.Empty()) return false;
    char stop = 0;
    std::optional<std::string_view> word = NextWord(value, &stop);
    // A stop of NUL means the word ended the text, so no brace can follow.
    if (!word || *word != "IDList" || stop == '\0') return false;
    // A brace that stopped the word was consumed with it.
    return stop == '{' || SkipPastChar(value, '{');
}

}  // namespace

std::unique_ptr<CommandBlock> ParseCommandBlock(const CompileState& state, TokenBuffer& value, bool allowElse)
{
    auto block = std::make_unique<CommandBlock>();
    ReadStatements(state, value, block->thenList);
    if (allowElse) ReadElsePart(state, value, *block);
    // A block with no statements yields null, which drops its Command node or leaves a group
    // empty.
    if (block->thenList.empty() && block->elseList.empty()) return nullptr;
    return block;
}

std::optional<std::vector<FontIdEntry>> ParseFontIdList(TokenBuffer& value)
{
    if (!EnterIdList(value)) return std::nullopt;
    const int count = CountBracedEntries(value);
    // An empty list leaves the header's list unchanged.
    if (count == 0) return std::nullopt;
    std::vector<FontIdEntry> entries;
    // Never more entries than were counted.
    while (static_cast<int>(entries.size()) < count && SkipPastChar(value, '{')) {
        std::optional<std::string> name = TakeEntryQuoted(value);
        if (!name) break;
        FontIdEntry entry;
        entry.name = std::move(*name);
        char stop = 0;
        // fontId stays 0 when the name ends the text.
        if (!value.AtEnd()) entry.fontId = NextNumber(value, &stop);
        entries.push_back(std::move(entry));
        // The entry is kept even without its closing brace, but reading stops there.
        if (!SkipPastChar(value, '}')) break;
    }
    return entries;
}

const CommandStringRecord* FindCommandString(const CompileState& state, std::int32_t number)
{
    // Looks up by the low 16 bits, so 0x10005 finds string 5. Only the first record of each number
    // is found.
    const std::size_t* found = state.firstCommandStringOfNumber.Find(number & 0xFFFF);
    return found ? &state.commandStrings[*found] : nullptr;
}

LineAnswer HandleCommandString(CompileState& state, DescriptionLine& line)
{
    // An unquoted value is taken as raw text; only a value that decodes to
    // nothing is refused.
    std::optional<std::string> bytes = TakeQuotedBytes(line.value);
    if (!bytes) return LineAnswer::kLineRefused;
    CommandStringRecord record;
    record.number = ParseLooseNumber(line.option.View());
    // The stored bytes are cut at the first NUL.
    record.bytes = bytes->substr(0, bytes->find('\0'));
    // Added before push_back, so the index is the new record's position. A repeated number keeps
    // the earlier index.
    state.firstCommandStringOfNumber.Add(record.number, state.commandStrings.size());
    state.commandStrings.push_back(std::move(record));
    return LineAnswer::kLineTaken;
}

LineAnswer HandleCommandGroup(CompileState& state, DescriptionLine& line)
{
    char stop = 0;
    std::optional<std::string_view> word = NextWord(line.value, &stop);
    if (!word) return LineAnswer::kLineTaken;
    const std::uint32_t group = LookupWordValue(CommandGroupWords, *word);
    if (group == 0 || !SkipPastChar(line.value, '{')) return LineAnswer::kLineTaken;
    // A repeated group replaces the earlier block. A body with no statements stores null.
    // Top-level group blocks take no Else.
    state.header.groups[GroupSlots[group]] = ParseCommandBlock(state, line.value, false);
    return LineAnswer::kLineTaken;
}

LineAnswer HandleDeviceFonts(CompileState& state, DescriptionLine& line)
{
    if (auto entries = ParseFontIdList(line.value)) state.header.deviceFonts = std::move(*entries);
    return LineAnswer::kLineTaken;
}

LineAnswer HandleFontCartridge(CompileState& state, DescriptionLine& line)
{
    if (auto entries = ParseFontIdList(line.value)) state.header.fontCartridges = std::move(*entries);
    return LineAnswer::kLineTaken;
}

LineAnswer HandleTtfs(CompileState& state, DescriptionLine& line)
{
    // Only an option of a FontTbl entry takes the list. Otherwise the line is taken without
    // effect.
    UiOption* option = FindTranslatedOption(state, line, kUiFontTbl);
    if (!option || !EnterIdList(line.value)) return LineAnswer::kLineTaken;
    const int count = CountBracedEntries(line.value);
    if (count == 0) return LineAnswer::kLineTaken;
    std::vector<std::string> faces;
    std::vector<std::string> deviceFonts;
    TokenBuffer& value = line.value;
    while (static_cast<int>(faces.size()) < count && SkipPastChar(value, '{')) {
        std::optional<std::string> face = TakeEntryQuoted(value);
        // A face that ends the text has no device font, so reading stops.
        if (!face || value.AtEnd()) break;
        std::optional<std::string> deviceFont = TakeEntryQuoted(value);
        if (!deviceFont) break;
        faces.push_back(std::move(*face));
        deviceFonts.push_back(std::move(*deviceFont));
        if (!SkipPastChar(value, '}')) break;
    }
    // The option's face and device-font lists are replaced even when no pair was read.
    UiOptionDetail& detail = DetailOf(state, *option);
    detail.faceNames = std::move(faces);
    detail.deviceFontNames = std::move(deviceFonts);
    return LineAnswer::kLineTaken;
}

}  // namespace vexl::model
