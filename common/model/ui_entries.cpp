/*
 * Compiles the UI section of a printer description into records kept in the pools of CompileState.
 * HandleOpenUi makes an entry, or a variant that copies the first entry of its symbol key, marks
 * it open, and indexes it by key and by key plus variant. The option, Default and value handlers
 * find the open entry through those indexes and attach options, defaults and value records to it.
 * HandleCloseUi turns a Default's option id into a list position and clears the open state. Lines
 * must therefore come between OpenUI and CloseUI: the handlers after HandleOpenUi answer
 * kLineTaken even when they find no open entry and store nothing.
 */
#include "common/model/ui_entries.h"

#include "common/model/reader.h"

namespace vexl::model {

namespace {

// Each word table closes with a row whose word is empty.
constexpr WordValue UiTypeWords[] = {
    {"PickOne", kUiPickOne},   {"PickMany", kUiPickMany},       {"Boolean", kUiBoolean},   {"Numeric", kUiNumeric},
    {"String", kUiString},     {"PickPage", kUiPickPage},       {"PickSlot", kUiPickSlot}, {"FontTbl", kUiFontTbl},
    {"Identity", kUiIdentity}, {"TypeUnknown", kUiTypeUnknown}, {{}, kUiPickOne},
};

// Each character-set word names one bit, and a String line gives one such word.
constexpr WordValue CharacterSetWords[] = {
    {"MultiByte", 0x01}, {"ASCII", 0x02}, {"Numeric", 0x04}, {"Capital", 0x08}, {"Small", 0x10}, {{}, 0x01},
};

constexpr WordValue DisplayFlagWords[] = {
    {"Password", 0x100},
    {"ShowCapital", 0x200},
    {"ShowSmall", 0x400},
    {{}, 0},
};

// Room made in the indexes of the UI list at its first entry.
constexpr std::size_t kUsualEntryCount = 128;
// Room made in a paper option's geometry cases at its first, and in a
// tray's papers.
constexpr std::size_t kUsualPageValues = 8;
constexpr std::size_t kUsualTrayPapers = 16;

// Type words are read into a field of 16 bytes; a longer word fits no
// row and reads as unknown.
constexpr std::size_t kTypeWordField = 16;

// A word of 16 characters or more is looked up as the empty word; "PickOne", with 7 characters, is
// looked up as written.
std::uint16_t LookupTypeWord(std::string_view word)
{
    if (word.size() >= kTypeWordField) return static_cast<std::uint16_t>(LookupWordValue(UiTypeWords, {}));
    return static_cast<std::uint16_t>(LookupWordValue(UiTypeWords, word));
}

// Default-constructs a record at the end of the pool and returns its address. Entries and options
// hold these addresses rather than owning the records.
template <typename Record> Record* KeepRecord(RecordPool<Record>& pool)
{
    return &pool.emplace_back();
}

// Only the key is used, so this finds the first entry of the key. Option and value lines of a
// variant therefore land in the base entry's records, which variants share.
UiEntry* OpenEntry(const CompileState& state)
{
    return FindOpenUiEntry(state.openSymbolKey, state);
}
// Uses both key and variant, so Default, CloseUI and command lines reach the variant itself.
UiEntry* OpenEntryVariant(const CompileState& state)
{
    return FindOpenUiEntryVariant(state.openSymbolKey, state.openVariant, state);
}

// A word standing for an option id or a plain number.
std::uint16_t OptionOrNumber(const CompileState& state, std::string_view word)
{
    // A known constant name wins; any other word is read as a decimal number.
    if (std::optional<std::uint16_t> id = state.names.FindConstant(word)) return *id;
    return static_cast<std::uint16_t>(ParseDecimal(word, nullptr));
}

void RegisterSlot(CompileState& state, UiEntry* entry)
{
    // A negative index means the item has no slot in the header.
    const int slot = UiSlotIndex(entry->itemId);
    if (slot >= 0) state.header.slots[slot] = entry;
}

// Reads a value of the form IDList { name {name "invocation"} ... }. Each name must be a known
// constant, and an option in its own braces may carry a quoted invocation.
void TakeOptionList(CompileState& state, DescriptionLine& line, UiEntry& entry)
{
    char stop = 0;
    TokenBuffer& value = line.value;
    std::optional<std::string_view> first = NextWord(value, &stop);
    // The first word must be IDList and must not end the line.
    if (!first || *first != "IDList" || stop == '\0') return;
    // When the word did not stop at the opening brace, the scan skips to it; no brace means no
    // list.
    if (stop != '{' && !SkipPastChar(value, '{')) return;
    for (;;) {
        SkipBlanksAndLineEnds(value);
        if (value.AtEnd() || value.Current() == '}') return;
        const bool withInvocation = value.Current() == '{';
        if (withInvocation) ++value.cursor;
        std::optional<std::string_view> name = NextWord(value, &stop);
        if (!name) return;
        std::optional<std::uint16_t> optionId = state.names.FindConstant(*name);
        // An unknown name ends the list, but options added before it stay.
        if (!optionId) return;
        UiOption option;
        option.optionId = *optionId;
        if (withInvocation && stop != '\0') option.invocation = TakeQuotedText(state, value);
        // A repeated option id is dropped and the first one stays.
        AppendUniqueOption(*entry.options, std::move(option));
        if (stop == '\0') return;
        if (withInvocation) {
            SkipBlanksAndLineEnds(value);
            // A braced option that does not close with its own brace ends the list.
            if (value.Current() != '}') return;
            ++value.cursor;
        }
    }
}

}  // namespace

int UiSlotIndex(std::uint16_t itemId)
{
    // Three item runs map onto one contiguous index: the first run, then the printer items, then
    // the last run. The first printer item, for example, maps to kUiSlotFirstRun.Count().
    if (kUiSlotFirstRun.Holds(itemId)) return itemId - kUiSlotFirstRun.first;
    if (kPrinterItems.Holds(itemId)) return kUiSlotFirstRun.Count() + (itemId - kPrinterItems.first);
    if (kUiSlotLastRun.Holds(itemId))
        return kUiSlotFirstRun.Count() + kPrinterItems.Count() + (itemId - kUiSlotLastRun.first);
    return -1;
}

namespace {

std::uint32_t VariantKey(std::uint16_t symbolKey, std::uint16_t variant)
{
    // The key goes in the high 16 bits and the variant in the low 16: key 3 with variant 2 gives
    // 0x00030002.
    return static_cast<std::uint32_t>(symbolKey) << 16 | variant;
}

// A new entry in the compilation's arena, not listed yet.
UiEntry* MakeUiEntry(CompileState& state)
{
    return KeepRecord(state.uiEntryRecords);
}

// Appends an entry that MakeUiEntry made to the UI list and keeps the first
// entries by key.
void AddUiEntry(CompileState& state, UiEntry* entry)
{
    // Room for the list and both indexes is reserved once, on the first entry.
    if (state.uiEntries.empty()) {
        state.uiEntries.reserve(kUsualEntryCount);
        state.firstUiEntryOfKey.Reserve(kUsualEntryCount);
        state.firstUiEntryOfVariant.Reserve(kUsualEntryCount);
    }
    state.firstUiEntryOfKey.Add(entry->symbolKey, entry);
    state.firstUiEntryOfVariant.Add(VariantKey(entry->symbolKey, entry->variant), entry);
    state.uiEntries.push_back(entry);
}

}  // namespace

UiEntry* FindOpenUiEntry(std::uint16_t symbolKey, const CompileState& state)
{
    UiEntry* const* found = state.firstUiEntryOfKey.Find(symbolKey);
    return found ? *found : nullptr;
}

UiEntry* FindOpenUiEntryVariant(std::uint16_t symbolKey, std::uint16_t variant, const CompileState& state)
{
    UiEntry* const* found = state.firstUiEntryOfVariant.Find(VariantKey(symbolKey, variant));
    return found ? *found : nullptr;
}

// A linear search that returns the first match. A null list yields null.
UiOption* FindOptionById(std::uint16_t optionId, UiOptionList* list)
{
    if (!list) return nullptr;
    for (UiOption& option : *list) {
        if (option.optionId == optionId) return &option;
    }
    return nullptr;
}

// The option of the open entry named by the line's translation, when the
// entry is of the kind that carries such values.
UiOption* FindTranslatedOption(CompileState& state, DescriptionLine& line, std::uint16_t kind)
{
    // Both a translation, which names the option, and a value are required.
    if (line.translation.Empty() || line.value.Empty()) return nullptr;
    UiEntry* entry = FindOpenUiEntry(state.openSymbolKey, state);
    // The first entry of the open key must be of the asked kind, so pick-slot lines never reach a
    // pick-page entry.
    if (!entry || UiKind(entry->type) != kind) return nullptr;
    char stop = 0;
    std::optional<std::string_view> name = NextWord(line.translation, &stop);
    if (!name) return nullptr;
    std::optional<std::uint16_t> optionId = state.names.FindConstant(*name);
    if (!optionId) return nullptr;
    return FindOptionById(*optionId, entry->options);
}

UiOptionDetail& DetailOf(CompileState& state, UiOption& option)
{
    // The detail is made on first use and reused by later lines for the same option.
    if (!option.detail) option.detail = KeepRecord(state.optionDetails);
    return *option.detail;
}

void AppendUniqueOption(UiOptionList& list, UiOption option)
{
    if (FindOptionById(option.optionId, &list)) return;
    list.push_back(std::move(option));
}

// Byte sizes by kind: page, font table and numeric records take 24 bytes, slot records 20, string
// records 8, and every other kind 12.
int UiRecordSize(std::uint16_t type)
{
    switch (UiKind(type)) {
    case kUiPickPage:
    case kUiFontTbl:
    case kUiNumeric:
        return 24;
    case kUiPickSlot:
        return 20;
    case kUiString:
        return 8;
    default:
        return 12;
    }
}

// Accepts "Type", "Type | Type2" or "Identity *Symbol". Text after the first word without a bar
// adds nothing.
void ParseUiTypeWords(const CompileState& state, std::string_view value, UiEntry& entry)
{
    // A word ends at a bar, a blank, a NUL or the end of the value.
    auto wordEnd = [&](std::size_t from) {
        std::size_t i = from;
        while (i < value.size() && value[i] != '|' && !IsBlank(value[i]) && value[i] != '\0') ++i;
        return i;
    };
    const std::size_t firstEnd = wordEnd(0);
    const std::string_view first = value.substr(0, firstEnd);
    entry.type = LookupTypeWord(first);
    // When nothing follows the first word, only the type is set.
    if (firstEnd >= value.size() || value[firstEnd] == '\0') return;
    // An Identity entry with a star-prefixed symbol takes that symbol's key as its variant. An
    // unknown symbol leaves the variant unchanged.
    if (entry.type == kUiIdentity && first.size() < kTypeWordField) {
        std::size_t i = firstEnd;
        while (i < value.size() && IsBlank(value[i])) ++i;
        if (i < value.size() && value[i] == '*') {
            std::size_t end = ++i;
            while (end < value.size() && !IsBlank(value[end]) && value[end] != '\0') ++end;
            if (std::optional<SymbolRef> symbol = state.names.FindSymbol(value.substr(i, end - i)))
                entry.variant = symbol->key;
        }
        return;
    }
    // The word after the bar is ORed into the type: "PickOne | Numeric" gives kUiPickOne |
    // kUiNumeric.
    const std::size_t bar = value.find('|', firstEnd);
    if (bar == std::string_view::npos) return;
    std::size_t i = bar + 1;
    while (i < value.size() && IsBlank(value[i])) ++i;
    entry.type |= LookupTypeWord(value.substr(i, wordEnd(i) - i));
}

LineAnswer HandleOpenUi(CompileState& state, DescriptionLine& line)
{
    // A line is refused while another entry is open, when its option lacks the leading '*', or
    // when its symbol is unknown.
    if (state.openKeyword) return LineAnswer::kLineRefused;
    const std::string_view option = line.option.View();
    if (!option.starts_with('*')) return LineAnswer::kLineRefused;
    const std::string_view name = option.substr(1);
    std::optional<SymbolRef> symbol = state.names.FindSymbol(name);
    if (!symbol) return LineAnswer::kLineRefused;

    // The entry is made before the branches, and both branches add it to the list.
    UiEntry* entry = MakeUiEntry(state);
    // A translation marks a variant only when the key already has an entry. Otherwise the
    // translation is ignored and a first entry is made.
    UiEntry* first = line.translation.Empty() ? nullptr : FindOpenUiEntry(symbol->key, state);
    if (first) {
        // A variant: shares the first entry's records, which it does not own.
        *entry = *first;
        // The variant number is the translation read as a decimal: "2" gives variant 2.
        entry->variant = static_cast<std::uint16_t>(ParseDecimal(line.translation.View(), nullptr));
        entry->defaultFromLine = false;
    } else {
        entry->symbolKey = symbol->key;
        entry->itemId = symbol->itemId;
        ParseUiTypeWords(state, line.value.View(), *entry);
        // An Identity entry naming another key takes over that key's first entry: its type bits
        // ORed in, its default and its records. Failing that, a pick entry without the Identity
        // bit gets an option list of its own.
        const UiEntry* shared = entry->variant ? FindOpenUiEntry(entry->variant, state) : nullptr;
        if (shared) {
            entry->type |= shared->type;
            entry->defaultIndex = shared->defaultIndex;
            entry->defaultFromLine = false;
            entry->options = shared->options;
            entry->boolean = shared->boolean;
            entry->numeric = shared->numeric;
            entry->text = shared->text;
        } else if (IsPickKind(entry->type) && !(entry->type & kUiIdentity)) {
            entry->options = KeepRecord(state.optionLists);
        }
        // Only first entries claim a header slot, so a variant never replaces the slot's entry.
        RegisterSlot(state, entry);
    }
    // The open key and variant direct the lines that follow to this entry until CloseUI.
    state.openKeyword = state.KeepText(name);
    state.openSymbolKey = entry->symbolKey;
    state.openVariant = entry->variant;
    AddUiEntry(state, entry);
    return LineAnswer::kLineTaken;
}

LineAnswer HandleCloseUi(CompileState& state, DescriptionLine& /*line*/)
{
    if (UiEntry* entry = OpenEntryVariant(state); entry && HasDefaultIndex(entry->type)) {
        // An entry without an option list counts zero options.
        const int count = entry->options ? static_cast<int>(entry->options->size()) : 0;
        int position = -1;
        // A variant or Identity entry without a Default line of its own holds
        // the position it inherited, which is no option id to look for.
        if (entry->variant == 0 || entry->defaultFromLine) {
            for (int i = 0; i < count; ++i) {
                if ((*entry->options)[i].optionId == static_cast<std::uint16_t>(entry->defaultIndex)) {
                    position = i;
                    break;
                }
            }
        }
        // With option ids 5, 7 and 9 and a Default of 7, the position becomes 1. An id that is not
        // found resets a first entry to 0. A variant keeps its inherited position only when it
        // lies within 0 to count minus 1, and otherwise gets 0.
        if (position >= 0)
            entry->defaultIndex = static_cast<std::int16_t>(position);
        else if (entry->variant == 0 || entry->defaultIndex < 0 || entry->defaultIndex >= count)
            entry->defaultIndex = 0;
    }
    // Clearing the open state is what lets the next OpenUI line be accepted.
    state.openKeyword.reset();
    state.openSymbolKey = 0;
    state.openVariant = 0;
    state.keywordHint = 0;
    return LineAnswer::kLineTaken;
}

LineAnswer HandleOptionLine(CompileState& state, DescriptionLine& line)
{
    UiEntry* entry = OpenEntry(state);
    if (!entry) return LineAnswer::kLineTaken;
    // A line without an option name can only be an IDList, and only for entries that have an
    // option list.
    if (line.option.Empty()) {
        if (entry->options) TakeOptionList(state, line, *entry);
        return LineAnswer::kLineTaken;
    }
    // Each option line of a pick entry adds one option with an optional invocation. An unknown
    // name is ignored.
    if (IsPickKind(entry->type)) {
        if (!entry->options) return LineAnswer::kLineTaken;
        std::optional<std::uint16_t> optionId = state.names.FindConstant(line.option.View());
        if (!optionId) return LineAnswer::kLineTaken;
        UiOption option;
        option.optionId = *optionId;
        if (!line.value.Empty()) option.invocation = TakeQuotedText(state, line.value);
        AppendUniqueOption(*entry->options, std::move(option));
        return LineAnswer::kLineTaken;
    }
    // True and False lines belong to Boolean entries only.
    if (UiKind(entry->type) != kUiBoolean || line.value.Empty()) return LineAnswer::kLineTaken;
    if (!entry->boolean) entry->boolean = KeepRecord(state.booleanRecords);
    std::optional<std::string_view>& slot =
        ParseBooleanWord(line.option.View()) ? entry->boolean->trueInvocation : entry->boolean->falseInvocation;
    slot = TakeQuotedText(state, line.value);
    return LineAnswer::kLineTaken;
}

LineAnswer HandleDefaultLine(CompileState& state, DescriptionLine& line)
{
    UiEntry* entry = OpenEntryVariant(state);
    if (!entry) return LineAnswer::kLineTaken;
    std::string_view word = line.value.View();
    // Only the first word counts; anything after a blank or tab is dropped.
    if (std::size_t blank = word.find_first_of(" \t"); blank != std::string_view::npos) word = word.substr(0, blank);
    // Stores the option id for now, and HandleCloseUi later turns it into a position. An unknown
    // name leaves the default as it was.
    if (HasDefaultIndex(entry->type)) {
        if (std::optional<std::uint16_t> id = state.names.FindConstant(word)) {
            entry->defaultIndex = static_cast<std::int16_t>(*id);
            entry->defaultFromLine = true;
        }
    } else if (UiKind(entry->type) == kUiBoolean) {
        if (!entry->boolean) entry->boolean = KeepRecord(state.booleanRecords);
        // A Boolean default is the parsed boolean word, stored as 0 or 1.
        entry->boolean->defaultValue = static_cast<std::int32_t>(ParseBooleanWord(word));
    } else if (UiKind(entry->type) == kUiString) {
        // A String default is an option id, and an unknown word stores nothing.
        if (std::optional<std::uint16_t> id = state.names.FindConstant(word)) {
            if (!entry->text) entry->text = KeepRecord(state.stringRecords);
            entry->text->defaultOption = *id;
        }
    }
    return LineAnswer::kLineTaken;
}

// Reads "maxLength charset | display" into the entry's string record.
LineAnswer HandleStringValue(CompileState& state, DescriptionLine& line)
{
    UiEntry* entry = OpenEntry(state);
    if (!entry || UiKind(entry->type) != kUiString || line.value.Empty()) return LineAnswer::kLineTaken;
    if (!entry->text) entry->text = KeepRecord(state.stringRecords);
    StringValueRecord& record = *entry->text;
    // Clearing the fields first means a short line leaves zeros in every field it does not reach.
    record.maxLength = record.characterSet = record.displayFlags = 0;
    TokenBuffer& value = line.value;
    char stop = 0;
    record.maxLength = static_cast<std::uint16_t>(NextNumber(value, &stop));
    // A stop character of NUL means the line ended after this field.
    if (stop == '\0') return LineAnswer::kLineTaken;
    std::optional<std::string_view> charSet = NextWord(value, &stop);
    if (!charSet) return LineAnswer::kLineTaken;
    record.characterSet = static_cast<std::uint16_t>(LookupWordValue(CharacterSetWords, *charSet));
    if (stop == '\0') return LineAnswer::kLineTaken;
    // Display flags are read only after a bar.
    if (SkipPastChar(value, '|')) {
        if (std::optional<std::string_view> display = NextWord(value, &stop))
            record.displayFlags = static_cast<std::uint16_t>(LookupWordValue(DisplayFlagWords, *display));
    }
    return LineAnswer::kLineTaken;
}

// Reads an optional leading word, then a quoted list of up to eight numbers.
LineAnswer HandleNumericValue(CompileState& state, DescriptionLine& line)
{
    UiEntry* entry = OpenEntry(state);
    if (!entry || UiKind(entry->type) != kUiNumeric || line.value.Empty()) return LineAnswer::kLineTaken;
    if (!entry->numeric) entry->numeric = KeepRecord(state.numericRecords);
    NumericRange& range = *entry->numeric;
    // The record is reset, so a new line replaces every earlier value.
    range = NumericRange{};
    TokenBuffer& value = line.value;
    while (IsBlank(value.Current())) ++value.cursor;
    if (value.Current() != '"') {
        // The leading word's sign may be written either way.
        std::string_view word = value.Rest();
        if (word.starts_with('+')) word.remove_prefix(1);
        range.leadingValue = static_cast<std::uint16_t>(ParseDecimal(word, nullptr));
    }
    // Without a quote, only the leading value is kept.
    if (!SkipPastChar(value, '"')) return LineAnswer::kLineTaken;
    const auto store = [&range](int index, std::int32_t number) {
        switch (index) {
        case 0:
            range.firstValue = static_cast<std::uint16_t>(number);
            break;
        case 1:
            range.defaultValue = number;
            break;
        case 2:
            range.minimum = number;
            break;
        case 3:
            range.maximum = number;
            break;
        default:
            range.moreValues[index - 4] = static_cast<std::uint16_t>(number);
            break;
        }
    };
    // The numbers go in order to first value, default, minimum, maximum, and then moreValues[0] to
    // [3]. The loop stops after eight numbers or at a NUL or closing quote.
    for (int index = 0; index < 8; ++index) {
        char stop = 0;
        const std::int32_t number = NextNumber(value, &stop);
        store(index, number);
        if (stop == '\0' || stop == '"') break;
    }
    return LineAnswer::kLineTaken;
}

// Reads a resolution, an orientation, an optional condition symbol with its value, and then up to
// six quoted numbers for one case of a page option's geometry.
LineAnswer HandlePageValue(CompileState& state, DescriptionLine& line)
{
    UiOption* option = FindTranslatedOption(state, line, kUiPickPage);
    if (!option) return LineAnswer::kLineTaken;
    TokenBuffer& value = line.value;
    PageValueRecord record;
    char stop = 0;
    std::optional<std::string_view> resolution = NextWord(value, &stop);
    if (!resolution) return LineAnswer::kLineTaken;
    record.resolutionKey = OptionOrNumber(state, *resolution);
    // A resolution that is neither a known constant nor a nonzero number drops the line.
    if (record.resolutionKey == 0) return LineAnswer::kLineTaken;
    std::optional<std::string_view> orientation = NextWord(value, &stop);
    if (!orientation) return LineAnswer::kLineTaken;
    std::optional<std::uint16_t> orientationId = state.names.FindConstant(*orientation);
    if (!orientationId) return LineAnswer::kLineTaken;
    record.orientationKey = *orientationId;
    while (IsBlank(value.Current())) ++value.cursor;
    // Any word before the quote must be a known symbol, followed by its value word. Failing either
    // drops the line.
    if (!value.AtEnd() && value.Current() != '"') {
        std::optional<std::string_view> symbolName = NextWord(value, &stop);
        std::optional<SymbolRef> symbol = symbolName ? state.names.FindSymbol(*symbolName) : std::nullopt;
        if (!symbol) return LineAnswer::kLineTaken;
        std::optional<std::string_view> word = NextWord(value, &stop);
        if (!word) return LineAnswer::kLineTaken;
        record.conditionKey = symbol->key;
        std::optional<std::uint16_t> id = state.names.FindConstant(*word);
        // The condition value is a constant id when the word names one; otherwise it is the
        // boolean reading of the word.
        record.conditionValue = id ? *id : static_cast<std::uint16_t>(ParseBooleanWord(*word));
    }
    if (SkipPastChar(value, '"')) {
        std::int32_t* const fields[] = {&record.xOrigin, &record.yOrigin,    &record.width,
                                        &record.length,  &record.paperWidth, &record.paperLength};
        // Fields are filled in order, and those after an early stop keep the record's initial
        // values.
        for (std::int32_t* field : fields) {
            *field = NextNumber(value, &stop);
            if (stop == '\0' || stop == '"') break;
        }
    }
    // Every accepted line appends one more case, so an option gathers one record for each line.
    std::vector<PageValueRecord>& pageValues = DetailOf(state, *option).pageValues;
    if (pageValues.empty()) pageValues.reserve(kUsualPageValues);
    pageValues.push_back(record);
    return LineAnswer::kLineTaken;
}

LineAnswer HandlePageMMValue(CompileState& state, DescriptionLine& line)
{
    UiOption* option = FindTranslatedOption(state, line, kUiPickPage);
    if (!option || !SkipPastChar(line.value, '"')) return LineAnswer::kLineTaken;
    char stop = 0;
    UiOptionDetail& detail = DetailOf(state, *option);
    detail.width = NextNumber(line.value, &stop);
    // The length is read only if the width did not end the line or the quote.
    if (stop != '\0' && stop != '"') detail.length = NextNumber(line.value, &stop);
    return LineAnswer::kLineTaken;
}

LineAnswer HandleSlotPaper(CompileState& state, DescriptionLine& line)
{
    UiOption* option = FindTranslatedOption(state, line, kUiPickSlot);
    if (!option || !SkipPastChar(line.value, '{')) return LineAnswer::kLineTaken;
    // The papers are read with the same scanner that delimits them, so the
    // list holds exactly the words found up to the closing brace.
    std::vector<std::uint16_t> papers;
    papers.reserve(kUsualTrayPapers);
    char stop = 0;
    for (;;) {
        std::optional<std::string_view> word = NextWord(line.value, &stop);
        if (!word) break;
        // Empty words are skipped and do not count as papers.
        if (!word->empty()) {
            std::optional<std::uint16_t> paper = state.names.FindConstant(*word);
            if (!paper) return LineAnswer::kLineTaken;  // one unknown paper drops the list
            papers.push_back(*paper);
        }
        if (stop == '}' || stop == '\0') break;
    }
    // Only a non-empty list replaces the option's papers.
    if (!papers.empty()) DetailOf(state, *option).papers = std::move(papers);
    return LineAnswer::kLineTaken;
}

LineAnswer HandleOptionCommand(CompileState& state, DescriptionLine& line)
{
    UiEntry* entry = OpenEntryVariant(state);
    if (!entry || line.value.Empty() || !SkipPastChar(line.value, '{')) return LineAnswer::kLineTaken;
    // The pair is made only after the entry, the value and the opening brace are found.
    OptionCommandPair* pair = KeepRecord(state.commandPairs);
    pair->before = TakeQuotedText(state, line.value);
    // The second text must be a quoted string of its own: the rest of the
    // braces is no command.
    if (line.value.Rest().find('"') != std::string_view::npos) pair->after = TakeQuotedText(state, line.value);
    // A later command line replaces the entry's pair, and the earlier record stays in the pool.
    entry->commands = pair;
    return LineAnswer::kLineTaken;
}

LineAnswer HandleUiResDllName(CompileState& state, DescriptionLine& line)
{
    // The name is stored only when a quoted wide text is found, and a later line replaces it.
    if (std::optional<std::u16string> name = TakeQuotedWide(line.value)) state.header.uiResDllName = std::move(name);
    return LineAnswer::kLineTaken;
}

LineAnswer HandleExcDepDllName(CompileState& state, DescriptionLine& line)
{
    if (std::optional<std::u16string> name = TakeQuotedWide(line.value)) state.header.excDepDllName = std::move(name);
    return LineAnswer::kLineTaken;
}

}  // namespace vexl::model
