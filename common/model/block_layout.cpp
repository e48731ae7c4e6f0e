/*
 * Turns a CompileState into one block of little-endian records linked by offsets. The header area
 * is reserved first and filled last, once every offset and the total size are known. The
 * constraint records come next, then the UI entry chain, then the command blocks and font lists.
 * BlockWriter hands out zeroed records at the block's end and bounds-checks each field write, and
 * any failure stays set. ModelLayout keeps per-part offset tables that later parts resolve
 * references against, so the order of parts matters. Most chains are written back to front, so
 * each record links to the one written just before it and the chain reads in source order.
 */
#include "common/model/block_layout.h"

#include "common/core/le.h"
#include "common/model/commands.h"
#include "common/model/judges.h"
#include "common/model/kept_block.h"
#include "common/model/ui_entries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace vexl::model {

// ------------------------------------------------------------------ writer

bool BlockWriter::Room(std::uint32_t at, std::uint32_t bytes)
{
    // The check is against bytes already reserved (size_), not capacity, so a field can only land
    // inside a record Reserve handed out. The sum is done in 64 bits so an `at` near the top of
    // the 32-bit range cannot wrap round and pass.
    if (static_cast<std::uint64_t>(at) + bytes > size_) {
        // The flag is sticky: every later Reserve fails too, and Failed() lets the caller discard
        // the whole block.
        failed_ = true;
        return false;
    }
    return true;
}

BlockOffset BlockWriter::Reserve(std::uint32_t bytes)
{
    // Done in 64 bits so size_ plus a large request cannot wrap past zero and slip under the
    // limits below.
    const std::uint64_t end = static_cast<std::uint64_t>(size_) + bytes;
    // Every offset must stay within what a tagged link can carry.
    if (failed_ || end > kMaxTaggedOffset || (!growable_ && buffer_ && end > capacity_)) {
        // Callers do not check this 0 and go on writing fields relative to it; the block is judged
        // only by Failed() at the end.
        failed_ = true;
        return 0;
    }
    // resize zero-fills the new tail, so unwritten fields and text terminators read as zero.
    // buffer_ is re-read because resize may move the storage. With neither kind of buffer, only
    // size_ advances.
    if (growable_) {
        growable_->resize(end);
        buffer_ = growable_->data();
    }
    // For example, with size_ 40, Reserve(12) returns 40 and size_ becomes 52.
    const BlockOffset at = size_;
    size_ = static_cast<std::uint32_t>(end);
    return at;
}

BlockOffset BlockWriter::AppendText(std::string_view text)
{
    // The extra byte is the terminator and is never written; the zeroed reservation supplies it.
    // "ab" takes 3 bytes.
    const BlockOffset at = Reserve(static_cast<std::uint32_t>(text.size() + 1));
    // Skipped after a failure, since the returned offset is then 0, and skipped in a measuring
    // writer, which has no buffer.
    if (!failed_ && buffer_) std::memcpy(buffer_ + at, text.data(), text.size());
    return at;
}

BlockOffset BlockWriter::AppendWideText(std::u16string_view text)
{
    // Each UTF-16 unit takes two bytes, plus two for the zero terminator, so "ab" reserves 6.
    const BlockOffset at = Reserve(static_cast<std::uint32_t>(2 * (text.size() + 1)));
    if (!failed_ && buffer_) {
        // Units are written one at a time in little-endian order, whatever the host's byte order.
        for (std::size_t i = 0; i < text.size(); ++i) WriteLe16(buffer_ + at + 2 * i, text[i]);
    }
    return at;
}

void BlockWriter::Put16(std::uint32_t at, std::uint16_t value)
{
    // A measuring writer still runs Room, so an out-of-range field sets the failed flag even
    // without a buffer.
    if (Room(at, 2) && buffer_) WriteLe16(buffer_ + at, value);
}

void BlockWriter::Put32(std::uint32_t at, std::uint32_t value)
{
    if (Room(at, 4) && buffer_) WriteLe32(buffer_ + at, value);
}

// ------------------------------------------------------------------ layout

namespace {

// What a UI entry's option reference points to.
enum class ValueClass { kNone, kList, kBoolean, kNumeric, kString };

// Never returns kNone. Every kind other than boolean, numeric and string, including pick page,
// pick slot and font table, reads its reference as an option list.
ValueClass ValueClassOf(std::uint16_t type)
{
    switch (UiKind(type)) {
    case kUiBoolean:
        return ValueClass::kBoolean;
    case kUiNumeric:
        return ValueClass::kNumeric;
    case kUiString:
        return ValueClass::kString;
    default:
        return ValueClass::kList;
    }
}

// A variant entry (its own symbol key shared) or an Identity entry (the
// symbol key in its variant field shared).
bool IsSharingEntry(const UiEntry& entry)
{
    // Sharing depends only on a nonzero variant field.
    return entry.variant != 0;
}
std::uint16_t SharedKey(const UiEntry& entry)
{
    // For example, an Identity entry with variant 7 shares key 7, and a plain variant entry with
    // symbol key 7 and variant 3 also shares key 7.
    return (entry.type & kUiIdentity) ? entry.variant : entry.symbolKey;
}

// One layout of one CompileState into one writer. The constructor indexes the numbered record
// lists, and Run appends to the offset tables, so each object serves a single layout.
class ModelLayout {
public:
    ModelLayout(const CompileState& state, BlockWriter& writer) : state_(state), w_(writer) {}

    void Run()
    {
        // Reserved first so the header sits at offset 0, all zero until WriteHeader fills it.
        w_.Reserve(kHeaderSize);
        // UI entries link to exclusive records and command blocks link to judges, so the
        // constraint part must come first. The header comes last because it needs every part's
        // offsets and the final size.
        LayoutConstraintPart();
        LayoutUiPart();
        LayoutCommandAndFontPart();
        WriteHeader();
    }

private:
    // ---------------------------------------------------- constraint part

    // The position of the first record of each number in a list.
    using RecordIndex = FirstValueTable<std::int32_t, std::size_t>;
    template <typename RecordList> static RecordIndex IndexRecords(const RecordList& records)
    {
        RecordIndex index(std::pmr::get_default_resource());
        index.Reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) index.Add(records[i].number, i);
        return index;
    }

    // A reference by number: the first record of the kind with the low 16
    // bits of the field as its number.
    static int FindRecord(const RecordIndex& index, std::uint32_t reference)
    {
        // Only the low 16 bits count: reference 0x00020009 looks up number 9, and number 0 means
        // no reference.
        const std::int32_t number = static_cast<std::int32_t>(reference & 0xFFFF);
        const std::size_t* found = number == 0 ? nullptr : index.Find(number);
        // Gives -1 both for number 0 and for a number no record has.
        return found ? static_cast<int>(*found) : -1;
    }

    BlockOffset JudgeAt(std::uint32_t reference) const
    {
        const std::int32_t number = static_cast<std::int32_t>(reference & 0xFFFF);
        // Offset 0 serves as the null link.
        return number == 0 ? 0 : JudgeByNumber(number);
    }
    BlockOffset JudgeByNumber(std::int32_t number) const
    {
        const JudgeRecord* judge = FindJudgeByNumber(state_, number);
        // The pointer difference turns the found record into its index in state_.judges, which is
        // also its index in judges_. That table is filled at the start of LayoutConstraintPart, so
        // this lookup is valid only after that loop.
        return judge ? judges_[static_cast<std::size_t>(judge - state_.judges.data())] : 0;
    }
    static BlockOffset ListAt(const RecordIndex& index, const std::vector<BlockOffset>& heads, std::uint32_t reference)
    {
        const int i = FindRecord(index, reference);
        // The head is also 0 for a record that has no entries.
        return i < 0 ? 0 : heads[static_cast<std::size_t>(i)];
    }

    // Each record's entries one after another; each next link the tagged
    // link of the entry after it.
    template <typename RecordList, typename WriteEntry>
    std::vector<BlockOffset> WriteEntryLists(const RecordList& records, std::uint32_t size, WriteEntry write)
    {
        std::vector<BlockOffset> heads;
        for (const auto& record : records) {
            BlockOffset head = 0;
            for (std::size_t i = 0; i < record.entries.size(); ++i) {
                // Entries are reserved back to back, and the write callbacks only Put, so the next
                // entry sits exactly at at + size. With size 12 and three entries starting at 200,
                // the links run 200→212→224. A callback that reserved would break these links.
                const BlockOffset at = w_.Reserve(size);
                if (i == 0) head = at;
                // The last entry's link is left zero by the zeroed reservation.
                if (i + 1 < record.entries.size()) w_.PutTagged(at, at + size);
                write(at, record.entries[i]);
            }
            heads.push_back(head);
        }
        return heads;
    }

    void LayoutConstraintPart()
    {
        for (const JudgeRecord& judge : state_.judges) {
            const BlockOffset at = w_.Reserve(static_cast<std::uint32_t>(judge.code.size()) * kJudgeOpSize);
            for (std::size_t i = 0; i < judge.code.size(); ++i) {
                w_.Put16(at + static_cast<std::uint32_t>(kJudgeOpSize * i) + judge_op::kKind, judge.code[i].kind);
                w_.Put16(at + static_cast<std::uint32_t>(kJudgeOpSize * i) + judge_op::kOperand, judge.code[i].operand);
            }
            // An empty code reserves nothing, so its `at` is just the current end; it is recorded
            // as 0 rather than pointing at whatever is written next.
            judges_.push_back(judge.code.empty() ? 0 : at);
        }
        // Lists are written in dependency order, since ListAt reads an earlier kind's heads
        // vector: transacts use actions, alert actions use transacts, alerts use alert actions,
        // and exclusives use items, alerts and transacts. Each vector must be filled before a
        // later kind indexes it.
        itemLists_ =
            WriteEntryLists(state_.items, kOptionRuleSize, [this](BlockOffset at, const ExclusiveOptionRule& e) {
                w_.Put16(at + option_rule::kOptionId, e.optionId);
                w_.PutTagged(at + option_rule::kJ1, JudgeAt(e.j1));
                w_.PutTagged(at + option_rule::kJ2, JudgeAt(e.j2));
                w_.PutTagged(at + option_rule::kJ3, JudgeAt(e.j3));
            });
        actionLists_ = WriteEntryLists(state_.actions, kActionEntrySize, [this](BlockOffset at, const ActionEntry& e) {
            w_.Put16(at + action_entry::kTarget, e.target);
            w_.Put16(at + action_entry::kKind, e.kind);
            w_.Put32(at + action_entry::kValue, e.value);
        });
        transactLists_ =
            WriteEntryLists(state_.transacts, kTransactEntrySize, [this](BlockOffset at, const TransactEntry& e) {
                w_.PutTagged(at + transact_entry::kJudge, JudgeAt(e.judge));
                w_.PutTagged(at + transact_entry::kActions, ListAt(actionsIndex_, actionLists_, e.actions));
            });
        alertActionLists_ = WriteEntryLists(state_.alertActions, kAlertActionEntrySize,
                                            [this](BlockOffset at, const AlertActionEntry& e) {
                                                w_.Put16(at + alert_action_entry::kSymbolKey, e.symbolKey);
                                                w_.PutTagged(at + alert_action_entry::kTransacts,
                                                             ListAt(transactsIndex_, transactLists_, e.transacts));
                                                w_.Put16(at + alert_action_entry::kPageId, e.pageId);
                                                w_.Put16(at + alert_action_entry::kControlId, e.controlId);
                                            });
        alertLists_ = WriteEntryLists(state_.alerts, kAlertEntrySize, [this](BlockOffset at, const AlertEntry& e) {
            w_.PutTagged(at + alert_entry::kJudge, JudgeAt(e.judge));
            w_.Put16(at + alert_entry::kMessageKey, e.messageKey);
            w_.Put16(at + alert_entry::kIcon, e.icon);
            w_.Put16(at + alert_entry::kButtons, e.buttons);
            w_.Put16(at + alert_entry::kTiming, e.timing);
            w_.PutTagged(at + alert_entry::kAlertActions,
                         ListAt(alertActionsIndex_, alertActionLists_, e.alertActions));
        });

        // The Exclusive table: one contiguous array linked by plain offsets.
        for (std::size_t i = 0; i < state_.exclusives.size(); ++i) {
            const ExclusiveRecord& e = state_.exclusives[i];
            const BlockOffset at = w_.Reserve(kExclusiveRecordSize);
            // exclusives_[i] is the offset of state_.exclusives[i], which ExclusiveOf relies on.
            exclusives_.push_back(at);
            // This next link is a plain offset, unlike the tagged links elsewhere. The records are
            // contiguous because nothing else is reserved inside this loop, and the last record's
            // next stays zero.
            if (i + 1 < state_.exclusives.size()) w_.Put32(at + exclusive_record::kNext, at + kExclusiveRecordSize);
            w_.Put16(at + exclusive_record::kSymbolKey, e.symbolKey);
            w_.PutTagged(at + exclusive_record::kJ1, JudgeAt(e.j1));
            w_.PutTagged(at + exclusive_record::kJ2, JudgeAt(e.j2));
            w_.PutTagged(at + exclusive_record::kItems, ListAt(itemsIndex_, itemLists_, e.items));
            w_.PutTagged(at + exclusive_record::kAlerts, ListAt(alertsIndex_, alertLists_, e.alerts));
            w_.PutTagged(at + exclusive_record::kTransact1, ListAt(transactsIndex_, transactLists_, e.transact1));
            w_.PutTagged(at + exclusive_record::kTransact2, ListAt(transactsIndex_, transactLists_, e.transact2));
            w_.PutTagged(at + exclusive_record::kJ3, JudgeAt(e.j3));
        }
    }

    // The first Exclusive record of a symbol key.
    BlockOffset ExclusiveOf(std::uint16_t symbolKey) const
    {
        // A UI entry points at the first record with its key, and the chain then continues through
        // the records that follow, whatever their keys.
        const std::size_t* found = firstExclusiveOfKey_.Find(symbolKey);
        return found ? exclusives_[*found] : 0;
    }
    // Keeps each key's first record index, as IndexRecords does for numbers.
    static FirstValueTable<std::uint16_t, std::size_t> IndexExclusives(const CompileState::BuildList<ExclusiveRecord>& records)
    {
        FirstValueTable<std::uint16_t, std::size_t> index(std::pmr::get_default_resource());
        index.Reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) index.Add(records[i].symbolKey, i);
        return index;
    }

    // ------------------------------------------------------------ UI part

    // Variant and Identity entries that follow an ordinary entry go to the
    // front, in reverse order of appearance; those already at the head stay.
    std::vector<const UiEntry*> ReorderedUiList() const
    {
        std::vector<const UiEntry*> moved, leading, ordinary;
        bool seenOrdinary = false;
        for (const UiEntry* entry : state_.uiEntries) {
            if (!IsSharingEntry(*entry)) {
                seenOrdinary = true;
                ordinary.push_back(entry);
            } else if (seenOrdinary) {
                moved.push_back(entry);
            } else {
                leading.push_back(entry);
            }
        }
        // For example, [V1, O1, V2, O2, V3] gives moved [V2, V3] and leading [V1], so the result
        // is [V3, V2, V1, O1, O2]. Every sharing entry ends up before every ordinary one, which
        // LayoutUiPart relies on.
        std::vector<const UiEntry*> list(moved.rbegin(), moved.rend());
        list.insert(list.end(), leading.begin(), leading.end());
        list.insert(list.end(), ordinary.begin(), ordinary.end());
        return list;
    }

    // An absent text gives offset 0, while a present empty text still gets its one terminator
    // byte.
    BlockOffset WriteText(const std::optional<std::string_view>& text) { return text ? w_.AppendText(*text) : 0; }

    BlockOffset WritePageValues(const std::vector<PageValueRecord>& values)
    {
        BlockOffset next = 0;
        // Walking back to front and linking each record to the one written before makes the chain
        // read front to back. For values A and B, B is written first, then A with next = B, and A
        // is returned; an empty list returns 0.
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            const BlockOffset at = w_.Reserve(kPageValueSize);
            w_.Put32(at + page_value::kNext, next);
            w_.Put16(at + page_value::kResolutionKey, it->resolutionKey);
            w_.Put16(at + page_value::kOrientationKey, it->orientationKey);
            w_.Put16(at + page_value::kConditionKey, it->conditionKey);
            w_.Put16(at + page_value::kConditionValue, it->conditionValue);
            const std::int32_t geometry[] = {it->xOrigin, it->yOrigin,    it->width,
                                             it->length,  it->paperWidth, it->paperLength};
            for (int i = 0; i < 6; ++i)
                w_.Put32(at + page_value::kXOrigin + 4 * i, static_cast<std::uint32_t>(geometry[i]));
            next = at;
        }
        return next;
    }

    BlockOffset WriteTextArray(const std::vector<std::string>& texts, std::size_t count)
    {
        std::vector<BlockOffset> offsets;
        // Texts come first, then an array of 4-byte plain offsets to them. count must not exceed
        // texts.size().
        for (std::size_t i = 0; i < count; ++i) offsets.push_back(w_.AppendText(texts[i]));
        const BlockOffset array = w_.Reserve(static_cast<std::uint32_t>(4 * count));
        for (std::size_t i = 0; i < count; ++i) w_.Put32(array + static_cast<std::uint32_t>(4 * i), offsets[i]);
        return array;
    }

    // The options from last to first, each after what it owns.
    BlockOffset WriteOptionList(const UiOptionList& options, std::uint16_t type)
    {
        // The record size depends on the type, so the kind-specific fields below must fit in it.
        const std::uint32_t size = static_cast<std::uint32_t>(UiRecordSize(type));
        BlockOffset next = 0;
        for (auto it = options.rbegin(); it != options.rend(); ++it) {
            const UiOption& option = *it;
            const UiOptionDetail& detail = option.Detail();
            // Everything an option owns is written before its record, so it lies at lower offsets.
            const BlockOffset invocation = WriteText(option.invocation);
            BlockOffset a = 0, b = 0;
            std::int32_t count = 0;
            switch (UiKind(type)) {
            case kUiPickPage:
                a = WritePageValues(detail.pageValues);
                break;
            case kUiPickSlot:
                count = static_cast<std::int32_t>(detail.papers.size());
                if (count > 0) {
                    a = w_.Reserve(static_cast<std::uint32_t>(2 * count));
                    for (std::int32_t i = 0; i < count; ++i)
                        w_.Put16(a + 2u * static_cast<std::uint32_t>(i), detail.papers[static_cast<std::size_t>(i)]);
                }
                break;
            case kUiFontTbl:
                // Only pairs are kept: 3 face names and 2 device names give count 2 and drop the
                // third face, so both arrays have the same length.
                count = static_cast<std::int32_t>(std::min(detail.faceNames.size(), detail.deviceFontNames.size()));
                if (count > 0) {
                    a = WriteTextArray(detail.faceNames, static_cast<std::size_t>(count));
                    b = WriteTextArray(detail.deviceFontNames, static_cast<std::size_t>(count));
                }
                break;
            default:
                break;
            }
            const BlockOffset at = w_.Reserve(size);
            w_.Put32(at + ui_option::kNext, next);
            w_.Put16(at + ui_option::kOptionId, option.optionId);
            w_.Put32(at + ui_option::kInvocation, invocation);
            switch (UiKind(type)) {
            case kUiPickPage:
                w_.Put32(at + ui_option::kWidth, static_cast<std::uint32_t>(detail.width));
                w_.Put32(at + ui_option::kLength, static_cast<std::uint32_t>(detail.length));
                w_.Put32(at + ui_option::kPageValues, a);
                break;
            case kUiPickSlot:
                w_.Put32(at + ui_option::kCount, static_cast<std::uint32_t>(count));
                w_.Put32(at + ui_option::kPapers, a);
                break;
            case kUiFontTbl:
                w_.Put32(at + ui_option::kCount, static_cast<std::uint32_t>(count));
                w_.Put32(at + ui_option::kFaces, a);
                w_.Put32(at + ui_option::kDevices, b);
                break;
            default:
                break;
            }
            next = at;
        }
        return next;
    }

    // What an ordinary entry owns, by its kind (flag bits ignored).
    BlockOffset WriteEntryValues(const UiEntry& entry)
    {
        switch (ValueClassOf(entry.type)) {
        case ValueClass::kBoolean: {
            // An entry without its payload gets values offset 0.
            if (!entry.boolean) return 0;
            const BlockOffset yes = WriteText(entry.boolean->trueInvocation);
            const BlockOffset no = WriteText(entry.boolean->falseInvocation);
            const BlockOffset at = w_.Reserve(kBooleanRecordSize);
            w_.Put32(at + boolean_record::kDefaultValue, static_cast<std::uint32_t>(entry.boolean->defaultValue));
            w_.Put32(at + boolean_record::kTrueInvocation, yes);
            w_.Put32(at + boolean_record::kFalseInvocation, no);
            return at;
        }
        case ValueClass::kNumeric: {
            if (!entry.numeric) return 0;
            const NumericRange& r = *entry.numeric;
            const BlockOffset at = w_.Reserve(kNumericRecordSize);
            w_.Put16(at + numeric_record::kLeadingValue, r.leadingValue);
            w_.Put16(at + numeric_record::kFirstValue, r.firstValue);
            // The four further values sit in consecutive 2-byte slots.
            for (int i = 0; i < 4; ++i)
                w_.Put16(at + numeric_record::kMoreValues + 2 * i, r.moreValues[static_cast<std::size_t>(i)]);
            w_.Put32(at + numeric_record::kDefaultValue, static_cast<std::uint32_t>(r.defaultValue));
            w_.Put32(at + numeric_record::kMinimum, static_cast<std::uint32_t>(r.minimum));
            w_.Put32(at + numeric_record::kMaximum, static_cast<std::uint32_t>(r.maximum));
            return at;
        }
        case ValueClass::kString: {
            if (!entry.text) return 0;
            const BlockOffset at = w_.Reserve(kStringRecordSize);
            w_.Put16(at + string_record::kDefaultOption, entry.text->defaultOption);
            w_.Put16(at + string_record::kMaxLength, entry.text->maxLength);
            w_.Put16(at + string_record::kCharacterSet, entry.text->characterSet);
            w_.Put16(at + string_record::kDisplayFlags, entry.text->displayFlags);
            return at;
        }
        default:
            // Covers the list class; an entry with no options gets 0.
            return entry.options ? WriteOptionList(*entry.options, entry.type) : 0;
        }
    }

    // A pair that variant entries share with their first entry is written once.
    BlockOffset WriteCommandPair(const OptionCommandPair* pair)
    {
        if (!pair) return 0;
        // Keyed by pointer, so only entries pointing to the same pair object share a record. Equal
        // texts in distinct objects are written twice.
        if (auto found = pairs_.find(pair); found != pairs_.end()) return found->second;
        const BlockOffset before = WriteText(pair->before);
        const BlockOffset after = WriteText(pair->after);
        const BlockOffset at = w_.Reserve(kCommandPairSize);
        w_.Put32(at + command_pair::kBefore, before);
        w_.Put32(at + command_pair::kAfter, after);
        pairs_[pair] = at;
        return at;
    }

    struct SharedValues {
        BlockOffset offset = 0;
        ValueClass valueClass = ValueClass::kNone;
    };

    void LayoutUiPart()
    {
        const std::vector<const UiEntry*> list = ReorderedUiList();
        std::map<std::uint16_t, SharedValues> shared;
        // This relies on ReorderedUiList putting every sharing entry first, since the loop stops
        // at the first ordinary one. Each shared key starts with offset 0 and class kNone.
        for (const UiEntry* entry : list) {
            if (!IsSharingEntry(*entry)) break;
            shared.try_emplace(SharedKey(*entry));
        }
        slots_.fill(0);
        BlockOffset next = 0;
        // Back to front: ordinary entries, at the end of the list, are written before the sharing
        // entries at the front that reuse their values. Linking each record to the one before
        // makes the chain run in list order, with list[0] last written and becoming firstUiEntry_.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const UiEntry& entry = **it;
            BlockOffset values = 0;
            // ValueClassOf never yields kNone, so a shared key that no ordinary entry filled never
            // matches and leaves values 0.
            if (!IsSharingEntry(entry)) {
                values = WriteEntryValues(entry);
                // If several ordinary entries have this key, the one earliest in the list is
                // written last, so its values win.
                if (auto found = shared.find(entry.symbolKey); found != shared.end())
                    found->second = {values, ValueClassOf(entry.type)};
            } else if (auto found = shared.find(SharedKey(entry));
                       found != shared.end() && found->second.valueClass == ValueClassOf(entry.type)) {
                // Only values of the kind the entry reads them as.
                values = found->second.offset;
            }
            const BlockOffset pair = WriteCommandPair(entry.commands);
            const BlockOffset at = w_.Reserve(kUiEntrySize);
            w_.Put32(at + ui_entry::kNext, next);
            w_.Put16(at + ui_entry::kSymbolKey, entry.symbolKey);
            w_.Put16(at + ui_entry::kVariant, entry.variant);
            w_.Put16(at + ui_entry::kItemId, entry.itemId);
            w_.Put16(at + ui_entry::kType, entry.type);
            // The default index is kept in 16 bits.
            w_.Put16(at + ui_entry::kDefaultIndex, static_cast<std::uint16_t>(entry.defaultIndex));
            w_.Put32(at + ui_entry::kCommands, pair);
            // Uses the entry's own symbol key, not its shared key; 0 when no exclusive record has
            // it.
            w_.Put32(at + ui_entry::kExclusive, ExclusiveOf(entry.symbolKey));
            w_.Put32(at + ui_entry::kOptions, values);
            const int slot = UiSlotIndex(entry.itemId);
            // Ordinary entries always take their slot, so the earliest in list order wins. Sharing
            // entries are all written after the ordinary ones and take a slot only if none claimed
            // it; then the first one written, which is the latest in list order, keeps it.
            if (slot >= 0 && (!IsSharingEntry(entry) || slots_[static_cast<std::size_t>(slot)] == 0))
                slots_[static_cast<std::size_t>(slot)] = at;
            next = at;
        }
        firstUiEntry_ = next;
    }

    // ---------------------------------------------- command-and-font part

    BlockOffset WriteNodes(const std::vector<CommandNode>& nodes)
    {
        BlockOffset next = 0;
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            const CommandNode& node = *it;
            // The nested block is written before its node, depth first; WriteNodes and WriteBlock
            // recurse as deep as the blocks nest.
            const BlockOffset nested = (node.kind == kNodeCommand && node.block) ? WriteBlock(*node.block) : 0;
            const BlockOffset at = w_.Reserve(CommandNodeSize(node.kind));
            w_.Put32(at + command_node::kNext, next);
            w_.Put16(at + command_node::kKind, static_cast<std::uint16_t>(node.kind));
            switch (node.kind) {
            case kNodeGroupType:
                w_.Put16(at + command_node::kSymbolKey, node.symbolKey);
                w_.Put16(at + command_node::kFormat, static_cast<std::uint16_t>(node.format));
                break;
            case kNodeStringType:
                // The pointer difference maps the string record to its offset in commandStrings_,
                // which LayoutCommandAndFontPart fills before any block is written.
                if (const CommandStringRecord* text = FindCommandString(state_, node.stringNumber)) {
                    w_.Put32(at + command_node::kLength, static_cast<std::uint32_t>(text->Length()));
                    w_.Put32(at + command_node::kBytes,
                             commandStrings_[static_cast<std::size_t>(text - state_.commandStrings.data())]);
                } else {
                    // No such string: the number stays, and nothing is emitted.
                    w_.Put32(at + command_node::kLength, static_cast<std::uint32_t>(node.stringNumber));
                }
                break;
            case kNodeCommand:
                w_.Put32(at + command_node::kBlock, nested);
                break;
            default:
                break;
            }
            next = at;
        }
        return next;
    }

    BlockOffset WriteBlock(const CommandBlock& block)
    {
        // Each empty list gives 0, and both lists lie below the block record.
        const BlockOffset thenList = WriteNodes(block.thenList);
        const BlockOffset elseList = WriteNodes(block.elseList);
        const BlockOffset at = w_.Reserve(kCommandBlockSize);
        // The judge is found by number, so the link is 0 when no judge has that number or its code
        // is empty.
        w_.PutTagged(at + command_block::kJudge, JudgeByNumber(block.judge));
        w_.Put32(at + command_block::kThenList, thenList);
        w_.Put32(at + command_block::kElseList, elseList);
        return at;
    }

    void WriteFontList(const std::vector<FontIdEntry>& fonts, std::uint32_t countField, std::uint32_t arrayField)
    {
        // The count is set even when the list is empty; the array field is added only when there
        // are fonts, so otherwise the header keeps zero there.
        headerFields_[countField] = static_cast<std::uint32_t>(fonts.size());
        if (fonts.empty()) return;
        std::vector<BlockOffset> entries;
        for (const FontIdEntry& font : fonts) {
            const BlockOffset name = w_.AppendText(font.name);
            const BlockOffset at = w_.Reserve(kFontIdEntrySize);
            w_.Put32(at + font_id_entry::kFontId, static_cast<std::uint32_t>(font.fontId));
            w_.Put32(at + font_id_entry::kName, name);
            entries.push_back(at);
        }
        // An array of plain offsets to the entries, placed after all of them.
        const BlockOffset array = w_.Reserve(static_cast<std::uint32_t>(4 * entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i)
            w_.Put32(array + static_cast<std::uint32_t>(4 * i), entries[i]);
        headerFields_[arrayField] = array;
    }

    void LayoutCommandAndFontPart()
    {
        // Written first because WriteNodes resolves string nodes by index into commandStrings_.
        for (const CommandStringRecord& text : state_.commandStrings)
            commandStrings_.push_back(w_.AppendText(text.bytes));
        const CompileHeader& h = state_.header;
        if (h.uiResDllName) headerFields_[kHeaderUiResDllName] = w_.AppendWideText(*h.uiResDllName);
        if (h.excDepDllName) headerFields_[kHeaderExcDepDllName] = w_.AppendWideText(*h.excDepDllName);
        for (int group = 0; group < kCommandGroupCount; ++group) {
            if (const auto& block = h.groups[static_cast<std::size_t>(group)])
                headerFields_[kHeaderCommandGroups + 4u * static_cast<std::uint32_t>(group)] = WriteBlock(*block);
        }
        WriteFontList(h.deviceFonts, kHeaderDeviceFontCount, kHeaderDeviceFonts);
        WriteFontList(h.fontCartridges, kHeaderCartridgeCount, kHeaderCartridges);
    }

    // --------------------------------------------------------------- header

    void WriteHeader()
    {
        // Each version unit is stored in 16 bits.
        for (std::uint32_t i = 0; i < kFileVersionUnits; ++i)
            w_.Put16(kHeaderFileVersion + 2 * i, static_cast<std::uint16_t>(state_.header.fileVersion[i]));
        // Final here because nothing is reserved after this point; the writes land in the header
        // reserved by Run.
        w_.Put32(kHeaderTotalSize, w_.Size());
        w_.Put32(kHeaderFirstUiEntry, firstUiEntry_);
        for (std::size_t i = 0; i < slots_.size(); ++i)
            w_.Put32(kHeaderSlots + static_cast<std::uint32_t>(4 * i), slots_[i]);
        // Writes every collected command-and-font field at its header offset.
        for (const auto& [field, value] : headerFields_) w_.Put32(field, value);
        w_.Put32(kHeaderFirstExclusive, exclusives_.empty() ? 0 : exclusives_.front());
    }

    const CompileState& state_;
    // These members initialize in declaration order after state_, so state_ is already bound when
    // IndexRecords reads it.
    const RecordIndex itemsIndex_ = IndexRecords(state_.items);
    const RecordIndex actionsIndex_ = IndexRecords(state_.actions);
    const RecordIndex transactsIndex_ = IndexRecords(state_.transacts);
    const RecordIndex alertActionsIndex_ = IndexRecords(state_.alertActions);
    const RecordIndex alertsIndex_ = IndexRecords(state_.alerts);
    const FirstValueTable<std::uint16_t, std::size_t> firstExclusiveOfKey_ = IndexExclusives(state_.exclusives);
    BlockWriter& w_;
    // Parallel to the lists in state_: element i is the offset of record i's code or list head, or
    // 0.
    std::vector<BlockOffset> judges_, itemLists_, actionLists_, transactLists_, alertActionLists_, alertLists_;
    std::vector<BlockOffset> exclusives_, commandStrings_;
    std::map<const OptionCommandPair*, BlockOffset> pairs_;
    std::array<BlockOffset, kUiSlotCount> slots_{};
    BlockOffset firstUiEntry_ = 0;
    // Header fields of the command-and-font part, by header offset.
    std::map<std::uint32_t, std::uint32_t> headerFields_;
};

}  // namespace

void WriteCompiledModel(const CompileState& state, BlockWriter& writer)
{
    // A temporary, so each call gets fresh offset tables.
    ModelLayout(state, writer).Run();
}

namespace {

// The layout's buffer that the process keeps between compilations.
KeptVector g_keptLayoutBytes;

}  // namespace

CompiledModel* LayoutCompiledModel(const CompileState& state)
{
    // One pass into a buffer that grows, then the block copied at its size.
    // The buffer is the process's kept one when no other compilation holds
    // it, so that its pages stay from one compilation to the next.
    constexpr std::size_t kUsualBlockBytes = 64 * 1024;
    // Take gives the kept buffer, or null when another compilation holds it; a local buffer then
    // serves.
    LayoutBytes* kept = g_keptLayoutBytes.Take();
    LayoutBytes own;
    LayoutBytes& bytes = kept ? *kept : own;
    CompiledModel* model = nullptr;
    try {
        // 64 KiB is reserved up front so a usual model grows without reallocating; the writer's
        // constructor empties the buffer.
        bytes.reserve(kUsualBlockBytes);
        BlockWriter writer(&bytes);
        WriteCompiledModel(state, writer);
        // A model is made only when no write failed and the writer's end matches the buffer's
        // length. MakeCompiledModel gets the data and that exact size.
        if (!writer.Failed() && writer.Size() == bytes.size())
            model = MakeCompiledModel(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } catch (const std::bad_alloc&) {
        model = nullptr;
    }
    // The kept buffer goes back after either outcome, so the next compilation can take it.
    if (kept) g_keptLayoutBytes.GiveBack();
    return model;
}

}  // namespace vexl::model
