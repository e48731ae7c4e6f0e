// The job command groups and the PJL lines they emit.
#include "graphics/command_groups.h"

#include "common/core/font_records.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/settings_modules.h"
#include "common/core/textconv.h"
#include "common/model/judge_eval.h"
#include "common/model/ui_lookup.h"
#include "common/storage/directories.h"
#include "common/storage/module_chapters.h"
#include "common/storage/module_color_profiles.h"
#include "common/storage/persistence.h"
#include "common/storage/resources.h"
#include "graphics/device_code.h"
#include "graphics/graphics_context.h"
#include "graphics/pjl_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace vexl::graphics {
namespace {

using model::BlockOffset;

constexpr int kAnsiBytes = 260;         // ANSI conversions of paths and texts
constexpr int kFontNameAnsiBytes = 33;  // font names: at most 32 bytes
constexpr int kTextChars = 261;

// Emission kinds of the item table.
enum EmissionKind : std::uint16_t {
    kEmitDateTime = 1,
    kEmitScaledMargin = 2,
    kEmitDriverName = 3,
    kEmitNone4 = 4,
    kEmitIniPath = 5,
    kEmitLogFile = 6,
    kEmitLogLibrary = 7,
    kEmitPlainText = 8,
    kEmitShiftX = 9,
    kEmitShiftY = 10,
    kEmitChapters = 11,
    kEmitDriverDirectory = 12,
    kEmitOptionText = 13,
    kEmitColorDataFile = 101,
    kEmitColorMatchingFile = 102,
};

// The option texts of a job and the resource strings they come from.
constexpr struct {
    std::uint16_t optionId;
    std::uint16_t stringId;
} kOptionTextIds[kOptionTextRows] = {{731, 15000}, {733, 15001}, {735, 15002}};

// The compiled-in model's family code, whose colour file names are these.
constexpr char kColorData1[] = "TZ99C151.rcm";
constexpr char kColorData2[] = "TZ99C152.rcm";
constexpr char kColorData3[] = "TZ99C153.rcm";
constexpr char kColorData4[] = "TZ99C154.rcm";

// Settings-module commands that prepare a user colour profile.
constexpr std::uint16_t kCommandUserProfile = 114;
constexpr std::uint16_t kCommandUserProfileText = 115;
constexpr std::uint16_t kCommandUserProfileLine = 116;
constexpr std::uint16_t kCommandUserProfileImage = 117;

// Yields null for a null context, so every model read below must tolerate a null compiled model or
// run only after RunGroup has checked it.
const CompiledModel* ModelOf(DriverContext* context)
{
    return context ? context->compiledModel : nullptr;
}

// Converts through a zeroed buffer of the given byte size, and the result stops at the first zero
// byte, so it is never longer than bytes - 1 when the conversion leaves the last byte zero.
std::string Ansi(const WCHAR* text, int bytes = kAnsiBytes)
{
    std::vector<char> buffer(static_cast<std::size_t>(bytes), 0);
    WideToAnsi(buffer.data(), text, bytes);
    return std::string(buffer.data());
}

// A font name of a stored record as the printer knows its fonts: in their
// code page (see ToDeviceFontName), at most kFontNameAnsiBytes - 1 bytes; a
// name that fills its record has no terminator.
template <std::size_t N>
std::string FontName(const WCHAR (&name)[N])
{
    // The last byte stays zero: only sizeof bytes - 1 is offered to the conversion. The name is
    // measured up to its first zero or its array end, and passed as a byte count of two per
    // character.
    char bytes[kFontNameAnsiBytes] = {};
    std::size_t chars = 0;
    while (chars < N && name[chars] != 0) ++chars;
    return std::string(bytes, ToDeviceFontName(bytes, sizeof bytes - 1, name, chars * sizeof(WCHAR)));
}

// The texts a job is kept under: never sent altered (see PjlTextKind).
constexpr std::uint16_t kSecretItems[] = {
    rdmJOBPassword,          rdmStoredPassword,         rdmSavePrintPassword,       rdmPrintAndSavePassword,
    wdmAuthenticationPassword, wdmAuthenticationNetworkKey,
};

bool IsSecretItem(const SettingItemDescriptor* item)
{
    // A linear search of the six ids; item must not be null.
    return std::find(std::begin(kSecretItems), std::end(kSecretItems), item->id) != std::end(kSecretItems);
}

// A name from outside as it may stand in a PJL line.
std::string PjlText(std::string_view text)
{
    return SoundPjlText(text, PjlTextKind::Name);
}

std::string Quoted(std::string_view text)
{
    // Wraps the text in double quotes as given; any quote inside it is not escaped here, so
    // callers pass texts already made sound by PjlText.
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

// Everything the emitters of one GroupType statement need.
struct Statement {
    // Built once per GroupType node by EmitGroupType and passed by const reference to every
    // emitter, so no emitter changes the job state through it except where it writes into job's
    // own rows.
    DriverContext* context;
    JobCommandState* job;
    SettingItemDescriptor* item;
    // The UI entry found by the node's symbol key and format; record is that entry read once, so
    // emitters never re-read it.
    BlockOffset entry;
    model::UiEntryRecord record;
    std::uint32_t value;  // the item's value as an option id
    CommandSink* sink;

    // Every text goes out between the entry's before and after commands, read from
    // record.commands; an offset of 0 leaves that side out.
    void Emit(std::string_view text) const { EmitWithOptionCommand(context, record.commands, text, true, sink); }
    // Kinds whose empty text emits nothing.
    void EmitUnlessEmpty(std::string_view text) const
    {
        if (!text.empty()) Emit(text);
    }
};

// The option record of the entry with the option id; false when none.
bool FindOption(const Statement& s, std::uint32_t optionId, model::UiOptionRecord* out)
{
    // Only pick kinds have an option list at record.options; any other kind reports no option.
    if (!model::IsPickKind(s.record.type)) return false;
    const CompiledModel* model = ModelOf(s.context);
    // Walks the entry's singly linked options until an offset of 0, returning the first whose id
    // matches; an id found twice yields its first record.
    for (BlockOffset at = s.record.options; at != 0;) {
        model::UiOptionRecord option = model::ReadUiOption(model, at, s.record.type);
        if (option.optionId == optionId) {
            *out = option;
            return true;
        }
        at = option.next;
    }
    return false;
}

// ---- the emitters by UI type ------------------------------------------------------------------

void EmitPickOption(const Statement& s)
{
    model::UiOptionRecord option{};
    // An option with no invocation text emits nothing, as does a value that matches no option.
    if (!FindOption(s, s.value, &option) || option.invocation == 0) return;
    s.Emit(model::ReadBlockText(ModelOf(s.context), option.invocation));
}

void EmitBooleanValue(const Statement& s)
{
    if (model::UiKind(s.record.type) != model::kUiBoolean || s.record.options == 0) return;
    model::BooleanRecord boolean = model::ReadBooleanRecord(ModelOf(s.context), s.record.options);
    // Any non-zero value counts as true, so a value of 2 picks the true invocation just as 1 does.
    BlockOffset invocation = s.value != 0 ? boolean.trueInvocation : boolean.falseInvocation;
    if (invocation == 0) return;
    s.Emit(model::ReadBlockText(ModelOf(s.context), invocation));
}

// value x seventh / eighth of the entry's range, unsigned 32-bit, in
// decimal. An eighth value of 0 emits nothing: the statement is skipped and
// the group goes on.
void EmitNumericValue(const Statement& s)
{
    if (s.record.options == 0) return;
    const model::NumericRecord range = model::ReadNumericRecord(ModelOf(s.context), s.record.options);
    const std::uint32_t seventh = range.moreValues[2];
    const std::uint32_t eighth = range.moreValues[3];
    if (eighth == 0) return;
    // Example: value 300, seventh 10, eighth 3 gives 300 x 10 = 3000, then 3000 / 3 = 1000, and
    // "1000" is emitted; the division truncates.
    s.Emit(std::to_string(s.value * seventh / eighth));
}

void EmitStringValue(const Statement& s)
{
    // Text items of either width read as UTF-16 and leave as ANSI.
    WCHAR text[kTextChars] = {};
    if (GetItemString(s.context, s.item, text, kTextChars) == nullptr) return;
    // Secret items pass through the Secret kind so their text is not altered; all others are
    // treated as names. A failed read or an empty result emits nothing.
    s.EmitUnlessEmpty(SoundPjlText(Ansi(text), IsSecretItem(s.item) ? PjlTextKind::Secret : PjlTextKind::Name));
}

// ---- the font lines ------------------------------------------------------------------------------

// The last byte written (the last '/', or the opening quote of an empty list)
// becomes the closing quote; an empty list keeps its opening quote too.
void WriteFontListLine(std::string_view name, const std::vector<std::string>& entries, CommandSink* sink)
{
    // Builds one line such as @PJL SET DEVFONTID = "12+A/15+B" followed by a space, CR and LF;
    // entries are joined by '/', and an empty list gives two adjacent quotes.
    std::string line = "@PJL SET ";
    line += name;
    line += " = \"";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != 0) line += '/';
        line += entries[i];
    }
    line += "\" \r\n";
    sink->Put(line);
}

void EmitDeviceFontLine(DriverContext* context, CommandSink* sink)
{
    // The list's own count: never more records than its block holds.
    const std::uint32_t count = GetHeapListCount(context, rdmDeviceFontNum, rdmDeviceFont, sizeof(DeviceFontRecord));
    const auto* fonts = static_cast<const DeviceFontRecord*>(GetItemHeapAddress(context, rdmDeviceFont));
    if (count == 0 || fonts == nullptr) return;
    std::vector<std::string> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Only the low 16 bits of the id are used; a low half of 0xFFFF marks a record that is
        // left out of the list.
        if ((fonts[i].id & 0xFFFF) == 0xFFFF) continue;
        // Each entry is the decimal id, a plus sign and the device-code-page font name, so id 12
        // with name A becomes 12+A.
        entries.push_back(std::to_string(fonts[i].id & 0xFFFF) + "+" + PjlText(FontName(fonts[i].name)));
    }
    WriteFontListLine("DEVFONTID", entries, sink);
}

void EmitFontSubstitutionLine(const Statement& s)
{
    model::UiOptionRecord option{};
    // The line is written only when the chosen option of the font-table entry has a non-zero
    // count; the table's pairs are then listed TrueType face first, device font second.
    if (!FindOption(s, s.value, &option) || option.count == 0) return;
    const std::uint32_t count = GetHeapListCount(s.context, rdmFontTableNum, rdmFontTable, sizeof(FontSubstPair));
    const auto* pairs = static_cast<const FontSubstPair*>(GetItemHeapAddress(s.context, rdmFontTable));
    if (count == 0 || pairs == nullptr) return;
    std::vector<std::string> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        entries.push_back(PjlText(FontName(pairs[i].trueTypeFace)) + "+" + PjlText(FontName(pairs[i].deviceFont)));
    }
    // Written straight to the sink, not through Emit, so the entry's before and after commands do
    // not surround this line.
    WriteFontListLine("SUBFONTTABLE", entries, s.sink);
}

// ---- special emission kinds -------------------------------------------------------------------------

void EmitDateTime(const Statement& s)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[32];
    // The date is its own DATE line, written without the entry's commands; only the time that
    // follows goes through Emit. Both use fixed-width fields, so a measuring pass and a writing
    // pass produce the same length.
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", now.wYear, now.wMonth, now.wDay);
    WritePjlSetLine("DATE", Quoted(date), s.sink);
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    s.Emit(Quoted(time));
}

// Kinds 2, 9 and 10: value x seventh x rdmDstResolutionW / (eighth x 1200),
// negated for the shift directions that ask for it. Margins are signed
// items, so the product is taken with its sign (an unsigned product would
// turn a negative margin into a huge one) and printed as a signed decimal.
void EmitScaledMargin(const Statement& s, bool negate)
{
    if (model::UiKind(s.record.type) != model::kUiNumeric || s.record.options == 0) return;
    const model::NumericRecord range = model::ReadNumericRecord(ModelOf(s.context), s.record.options);
    const std::int64_t seventh = range.moreValues[2];
    const std::int64_t eighth = range.moreValues[3];
    if (eighth == 0) return;
    const std::int64_t resolution = GetItemValue(s.context, rdmDstResolutionW);
    const std::int64_t value = static_cast<std::int32_t>(s.value);
    // Example: value -10, seventh 1, eighth 1, resolution 600 gives -10 x 1 x 600 = -6000, and
    // -6000 / 1200 = -5; negation makes it 5. The 64-bit product keeps the intermediate from
    // wrapping before the division.
    std::int64_t scaled = value * seventh * resolution / (eighth * 1200);
    if (negate) scaled = -scaled;
    s.Emit(std::to_string(static_cast<std::int32_t>(scaled)));
}

void EmitDriverName(const Statement& s)
{
    ContextWorkArea* work = s.context->workArea;
    // Always writes the VEXLDRIVERNAME line, with an empty quoted value when the context has no
    // work area.
    WritePjlSetLine("VEXLDRIVERNAME", Quoted(work ? PjlText(Ansi(work->driverName)) : std::string()), s.sink);
    WCHAR section[kTextChars] = {};
    // The printer name is copied with its section brackets replaced; without a work area the
    // section stays empty and an empty quoted text is still emitted.
    if (work) ReplaceSectionBrackets(section, work->printerName, kTextChars);
    s.Emit(Quoted(PjlText(Ansi(section))));
}

std::string LogFileName(DriverContext* context)
{
    WCHAR name[kTextChars] = {};
    // Empty when the log file name cannot be read, which makes both log kinds emit nothing.
    if (!ReadLogFileName(name, kTextChars, context)) return {};
    return PjlText(Ansi(name));
}

void EmitPlainText(const Statement& s)
{
    const std::uint8_t* address = GetItemAddress(s.context, s.item);
    if (address == nullptr) return;
    const std::size_t length = ItemLength(*s.item);
    std::string text;
    // Reads raw bytes up to the item's length or the first zero, dropping every '-', '(' and ')':
    // (03)-1234 becomes 031234.
    for (std::size_t i = 0; i < length && address[i] != 0; ++i) {
        const char c = static_cast<char>(address[i]);
        if (c != '-' && c != '(' && c != ')') text += c;
    }
    s.EmitUnlessEmpty(PjlText(text));
}

void EmitOptionText(const Statement& s)
{
    model::UiOptionRecord option{};
    if (!FindOption(s, s.value, &option) || option.invocation == 0) return;
    // A matching row replaces the option's invocation with its reloaded resource text; if that
    // text is empty nothing is emitted and the invocation is not used either.
    for (OptionTextRow& row : s.job->optionTexts) {
        // Rows with an option id of 0 never match, so cleared rows are skipped.
        if (row.optionId == 0 || row.optionId != s.value) continue;
        // The row's text is reloaded by its own string id.
        LoadUiString(s.context, row.stringId, row.text, kOptionTextChars, FALSE);
        s.EmitUnlessEmpty(Ansi(row.text));
        return;
    }
    s.Emit(model::ReadBlockText(ModelOf(s.context), option.invocation));
}

// The invocation of the wdmChapterTray option whose stored value is tray.
std::string ChapterTrayInvocation(DriverContext* context, std::uint32_t tray)
{
    SettingItemDescriptor* item = FindItem(context, wdmChapterTray);
    BlockOffset entry = FindUiEntry(wdmChapterTray, context);
    if (item == nullptr || entry == 0) return {};
    // The tray value stored in a chapter is first mapped to an option id of wdmChapterTray, then
    // that option's invocation text is read; any failed lookup yields an empty value.
    const std::uint32_t optionId = OptionFromStoredValue(context, item, tray);
    BlockOffset option = FindUiOption(context, entry, static_cast<std::uint16_t>(optionId));
    if (option == 0) return {};
    const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
    const model::UiOptionRecord read = model::ReadUiOption(ModelOf(context), option, record.type);
    return std::string(model::ReadBlockText(ModelOf(context), read.invocation));
}

struct ChapterTray {
    // One row per distinct tray used by a chapter of kind 0 or 3, in the order first seen; print
    // holds the latest non-zero print flag seen for that tray.
    std::int16_t tray;
    std::uint8_t print;
};

void EmitChapterLines(const Statement& s)
{
    // The item's own boolean is emitted first, and a false value ends the statement without any
    // chapter lines.
    EmitBooleanValue(s);
    if (s.value == 0) return;
    DriverContext* context = s.context;
    const std::uint32_t chapterCount = GetItemValue(context, wdmChapterNum);
    std::uint32_t trayMax = GetItemValue(context, wdmChapterTrayMax);
    if (chapterCount == 0 || trayMax == 0 || s.job->readChapter == nullptr) return;

    std::vector<ChapterEntry> chapters;
    std::vector<ChapterTray> trays;
    for (std::uint32_t i = 0; i < chapterCount; ++i) {
        ChapterEntry chapter{};
        // Reading stops at the first chapter the reader cannot supply, so fewer chapters than
        // wdmChapterNum may be listed.
        if (!s.job->readChapter(context, static_cast<int>(i), &chapter)) break;
        chapters.push_back(chapter);
        // Only kinds 0 and 3 name a tray; other kinds are kept as chapters but add no tray row.
        if (chapter.kind != 0 && chapter.kind != 3) continue;
        auto listed =
            std::find_if(trays.begin(), trays.end(), [&](const ChapterTray& t) { return t.tray == chapter.tray; });
        if (listed == trays.end()) {
            trays.push_back({chapter.tray, chapter.print});
        } else if (chapter.print != 0) {
            listed->print = chapter.print;
        }
    }
    trayMax = std::min<std::uint32_t>(trayMax, static_cast<std::uint32_t>(trays.size()));
    const bool duplex = GetItemValue(context, rdmFuncSelectDuplex) != 0;
    for (std::uint32_t i = 0; i < trayMax; ++i) {
        const std::string n = std::to_string(i + 1);
        WritePjlSetLine("CHAPTERPRINTTRAY" + n,
                        ChapterTrayInvocation(context, static_cast<std::uint16_t>(trays[i].tray)), s.sink);
        // Duplex is ON for a tray only when the job is duplex and that tray's print flag is
        // exactly 1.
        WritePjlSetLine("CHAPTERPRINTDUPLEX" + n, duplex && trays[i].print == 1 ? "ON" : "OFF", s.sink);
    }
    // Gives a tray's 1-based place among the listed trays as text, or "0" when it is not listed;
    // chapter lines refer to the tray line by that number.
    auto trayPosition = [&](std::int16_t tray) {
        for (std::size_t k = 0; k < trays.size(); ++k)
            if (trays[k].tray == tray) return std::to_string(k + 1);
        return std::string("0");
    };
    for (std::size_t j = 0; j < chapters.size(); ++j) {
        const ChapterEntry& chapter = chapters[j];
        const std::string n = std::to_string(j + 1);
        if (chapter.kind <= 2) {
            WritePjlSetLine("CHAPTERPAGENUMBER" + n, std::to_string(chapter.page), s.sink);
        } else if (chapter.kind == 3) {
            // The page range is read as at most 16 ANSI bytes and split at its first '-': 3-7
            // gives start 3 and end 7, while 5 gives 5 for both.
            std::string range = PjlText(Ansi(chapter.pageRange, 16));
            const std::size_t dash = range.find('-');
            const std::string first = range.substr(0, dash);
            const std::string last = dash == std::string::npos ? first : range.substr(dash + 1);
            WritePjlSetLine("CHAPTERPAGESTART" + n, first, s.sink);
            WritePjlSetLine("CHAPTERPAGEEND" + n, last, s.sink);
            WritePjlSetLine("CHAPTERPAGETRAY" + n, "CHAPTERPRINTTRAY" + trayPosition(chapter.tray), s.sink);
        }
        // Kind 0 copies when print is 1 or 2 and leaves a blank page otherwise; kinds 1 and 2
        // insert a break; kind 3 is covered by the range lines above.
        if (chapter.kind == 0) {
            WritePjlSetLine("CHAPTERPAGE" + n, chapter.print == 1 || chapter.print == 2 ? "COPY" : "BLANK", s.sink);
            WritePjlSetLine("CHAPTERPAGETRAY" + n, "CHAPTERPRINTTRAY" + trayPosition(chapter.tray), s.sink);
        } else if (chapter.kind == 1 || chapter.kind == 2) {
            WritePjlSetLine("CHAPTERPAGE" + n, "BREAK", s.sink);
        }
    }
}

// The text of the item that the colour module's profile-path record names:
// the item of the record's symbol, else the item it is bound to. False when
// there is no such item or its text is empty.
bool ReadUserProfilePath(DriverContext* context, WCHAR* out, int chars)
{
    if (out == nullptr || chars <= 0) return false;
    // Cleared first so a caller sees an empty text on every false return.
    out[0] = 0;
    const PageItem* control = GetProfilePathControl(context);
    if (control == nullptr) return false;
    SettingItemDescriptor* item = control->symbolKey ? FindItemByKey(context, control->symbolKey) : nullptr;
    if (item == nullptr && control->item != nullptr) item = FindItem(context, control->item->id);
    if (item == nullptr || GetItemString(context, item, out, chars) == nullptr) {
        out[0] = 0;
        return false;
    }
    return out[0] != 0;
}

// The colour-matching item an adjusted job reads, by the entry's variant.
std::uint16_t AdjustedMatchingItem(std::uint16_t variant)
{
    // Variant 0 reads the text item, 1 and 2 the line item, and any other variant the image item.
    if (variant == 0) return wdmColorMatchingText;
    if (variant == 1 || variant == 2) return wdmColorMatchingLine;
    return wdmColorMatchingImage;
}

std::string DriverDirectoryAnsi(DriverContext* context)
{
    const WCHAR* directory = GetDriverDirectory(context);
    return directory ? PjlText(Ansi(directory)) : std::string();
}

void EmitColorDataFile(const Statement& s)
{
    DriverContext* context = s.context;
    if (GetItemValue(context, rdmMachineTypeColor) == 0) return;
    const std::uint16_t variant = s.record.variant;
    std::uint32_t b = GetItemValue(context, rdmColorMatchingMode);
    // In adjust mode 1 the per-variant matching item replaces the global matching mode as the
    // value b.
    if (GetItemValue(context, rdmAdjustMode) == 1) b = GetItemValue(context, AdjustedMatchingItem(variant));
    // A b of 0 or 131 emits no colour data file.
    if (b == 0 || b == 131) return;
    const bool transparency = GetItemValue(context, rdmMediaType) == 2;
    const char* name;
    // Example: variant 1, b 128 and media type 0 choose kColorData1; the same with media type 2
    // chooses kColorData3; variant 3 chooses kColorData2 or kColorData4.
    if (variant > 2 || (b != 1 && b != 128 && b != 130)) {
        name = transparency ? kColorData4 : kColorData2;
    } else {
        name = transparency ? kColorData3 : kColorData1;
    }
    // The name is appended directly to the driver directory; no separator is inserted here.
    s.Emit(DriverDirectoryAnsi(context) + name);
}

void EmitColorMatchingFile(const Statement& s)
{
    DriverContext* context = s.context;
    if (GetItemValue(context, rdmMachineTypeColor) == 0) return;
    const std::uint16_t variant = s.record.variant;
    const bool adjusted = GetItemValue(context, rdmAdjustMode) == 1;
    std::uint32_t c = 0;
    if (adjusted) {
        c = GetItemValue(context, AdjustedMatchingItem(variant));
    } else {
        const std::uint32_t mode = GetItemValue(context, rdmColorMatchingMode);
        c = mode;
        // Outside adjust mode, modes 128 to 131 are recoded: variant 3 or mode 129 gives 2; mode
        // 128 or 130 gives 1 for variants 1 and 2 and 6 for variant 0; anything else gives 0.
        // Example: mode 130, variant 0 gives 6.
        if (mode >= 128 && mode <= 131) {
            if (variant == 3 || mode == 129) {
                c = 2;
            } else if ((variant == 1 || variant == 2) && (mode == 128 || mode == 130)) {
                c = 1;
            } else if (variant == 0 && (mode == 128 || mode == 130)) {
                c = 6;
            } else {
                c = 0;
            }
        }
    }
    if (c == 0) return;
    // Values 200 to 215 select a user profile: the settings module is told to prepare it, then the
    // profile path it names is emitted instead of a file from the driver directory.
    if (c >= 200 && c <= 215) {
        std::uint16_t command = kCommandUserProfile;
        if (adjusted) {
            // Outside adjust mode kCommandUserProfile is sent; in adjust mode the command follows
            // the variant as AdjustedMatchingItem does.
            command = variant == 0                     ? kCommandUserProfileText
                      : (variant == 1 || variant == 2) ? kCommandUserProfileLine
                                                       : kCommandUserProfileImage;
        }
        SendSettingsModuleCommand(context, command);
        WCHAR path[kTextChars] = {};
        if (ReadUserProfilePath(context, path, kTextChars)) s.EmitUnlessEmpty(PjlText(Ansi(path)));
        return;
    }
    // 2 maps to kColorData2, 6 to kColorData3, and every other remaining value to kColorData1.
    const char* name = c == 2 ? kColorData2 : c == 6 ? kColorData3 : kColorData1;
    s.Emit(DriverDirectoryAnsi(context) + name);
}

// Non-zero when the kind ended the statement.
int EmitSpecialKind(const Statement& s, std::uint16_t kind)
{
    // Each listed kind owns the statement and returns 1 even when it emitted nothing; kind 4 and
    // unlisted kinds return 0 so the UI-type emitters run instead.
    switch (kind) {
    case kEmitDateTime:
        EmitDateTime(s);
        return 1;
    case kEmitScaledMargin:
        EmitScaledMargin(s, false);
        return 1;
    case kEmitDriverName:
        EmitDriverName(s);
        return 1;
    case kEmitIniPath: {
        const WCHAR* path = GetSettingsIniPath(s.context);
        s.EmitUnlessEmpty(path ? PjlText(Ansi(path)) : std::string());
        return 1;
    }
    case kEmitLogFile:
        s.EmitUnlessEmpty(LogFileName(s.context));
        return 1;
    case kEmitLogLibrary: {
        std::string name = LogFileName(s.context);
        // The last three characters become DLL, so trace.log turns into trace.DLL; names of three
        // characters or fewer are kept as read.
        if (name.size() > 3) name.replace(name.size() - 3, 3, "DLL");
        s.EmitUnlessEmpty(name);
        return 1;
    }
    case kEmitPlainText:
        EmitPlainText(s);
        return 1;
    case kEmitShiftX: {
        const std::uint32_t direction = GetItemValue(s.context, rdmShiftDir);
        EmitScaledMargin(s, direction == 2 || direction == 4);
        return 1;
    }
    case kEmitShiftY: {
        const std::uint32_t direction = GetItemValue(s.context, rdmShiftDir);
        EmitScaledMargin(s, direction == 3 || direction == 4);
        return 1;
    }
    case kEmitChapters:
        EmitChapterLines(s);
        return 1;
    case kEmitDriverDirectory:
        s.EmitUnlessEmpty(DriverDirectoryAnsi(s.context));
        return 1;
    case kEmitOptionText:
        EmitOptionText(s);
        return 1;
    case kEmitColorDataFile:
        EmitColorDataFile(s);
        return 1;
    case kEmitColorMatchingFile:
        EmitColorMatchingFile(s);
        return 1;
    default:
        return 0;
    }
}

int EmitGroupType(DriverContext* context, JobCommandState* job, const model::CommandNodeRecord& node, CommandSink* sink)
{
    SettingItemDescriptor* item = FindItemByKey(context, node.symbolKey);
    BlockOffset entry = FindUiEntryBySymbol(context, node.symbolKey, static_cast<std::uint16_t>(node.format));
    // A missing item or entry fails the statement, and RunCommandList then abandons the whole
    // group.
    if (item == nullptr || entry == 0) return kGroupFailed;
    // value is the item's current setting read as an option id; every emitter takes it from here.
    Statement s{context, job, item, entry, ReadContextUiEntry(context, entry), ReadItemOption(context, item), sink};
    if (item->emissionKind != 0 && EmitSpecialKind(s, item->emissionKind) != 0) return 0;
    // Entries flagged with the unknown-type bit emit nothing, but the group still goes on.
    if (s.record.type & model::kUiTypeUnknown) return 0;
    // The low byte of the type chooses the emitter: every pick kind (one,
    // page, slot, font table) emits its option.
    switch (GetUiTypeCode(context, entry)) {
    case model::kUiPickOne:
        EmitPickOption(s);
        break;
    case model::kUiBoolean:
        EmitBooleanValue(s);
        break;
    case model::kUiNumeric:
        EmitNumericValue(s);
        break;
    case model::kUiString:
        EmitStringValue(s);
        break;
    default:
        return 0;
    }
    // For font-table entries the substitution line follows whatever the type-code switch emitted.
    if (model::UiKind(s.record.type) == model::kUiFontTbl) EmitFontSubstitutionLine(s);
    return 0;
}

}  // namespace

bool ReadStoredChapter(DriverContext* context, int index, ChapterEntry* out)
{
    // A missing record at the index ends the chapter walk in EmitChapterLines.
    const ChapterRecord* record = GetChapterRecord(context, index);
    if (record == nullptr) return false;
    *out = ChapterEntry{record->page, record->tray, record->kind, record->print, {}};
    static_assert(sizeof out->pageRange == sizeof record->pageRange);
    // The range is copied byte for byte; the static_assert keeps the two arrays the same size so
    // the copy can neither fall short nor overrun.
    std::memcpy(out->pageRange, record->pageRange, sizeof out->pageRange);
    return true;
}

void InitJobCommandState(JobCommandState* job)
{
    if (job == nullptr) return;
    *job = JobCommandState{};
    job->readChapter = ReadStoredChapter;
    for (int i = 0; i < kOptionTextRows; ++i) {
        job->optionTexts[i].optionId = kOptionTextIds[i].optionId;
        job->optionTexts[i].stringId = kOptionTextIds[i].stringId;
    }
}

void CommandSink::Put(std::string_view bytes)
{
    // A null buffer means a measuring pass: bytes are only counted. With a buffer, a put that
    // would pass capacity sets overflow, which then stays set and blocks every later put.
    if (buffer != nullptr) {
        // Example: capacity 10, count 8 and a 3-byte put exceed the 2 bytes left, so nothing is
        // copied and count stays 8.
        if (overflow || bytes.size() > static_cast<std::size_t>(capacity - count)) {
            overflow = true;
            return;
        }
        std::memcpy(buffer + count, bytes.data(), bytes.size());
    }
    count += static_cast<std::int32_t>(bytes.size());
}

void WritePjlSetLine(std::string_view name, std::string_view value, CommandSink* sink)
{
    // The value is written as given, unquoted; callers that need quotes add them with Quoted.
    std::string line = "@PJL SET ";
    line += name;
    line += " = ";
    line += value;
    line += " \r\n";
    sink->Put(line);
}

void EmitWithOptionCommand(DriverContext* context, BlockOffset optionCommand, std::string_view text, bool hasText,
                           CommandSink* sink)
{
    model::CommandPairRecord pair{};
    // Without an option command both sides are skipped and only the text is written.
    if (optionCommand != 0) pair = model::ReadCommandPair(ModelOf(context), optionCommand);
    if (pair.before != 0) sink->Put(model::ReadBlockText(ModelOf(context), pair.before));
    if (hasText) sink->Put(text);
    if (pair.after != 0) sink->Put(model::ReadBlockText(ModelOf(context), pair.after));
}

int RunCommandBlock(DriverContext* context, JobCommandState* job, BlockOffset block, CommandSink* sink)
{
    if (block == 0) return 0;
    const model::CommandBlockRecord record = model::ReadCommandBlock(ModelOf(context), block);
    // A block with no judge always runs its then list; otherwise a non-zero judge result picks
    // then and zero picks else.
    const bool then = record.judge == 0 || EvaluateJudge(record.judge, context) != 0;
    return RunCommandList(context, job, then ? record.thenList : record.elseList, sink);
}

int RunCommandList(DriverContext* context, JobCommandState* job, BlockOffset first, CommandSink* sink)
{
    const CompiledModel* model = ModelOf(context);
    int result = 0;
    // Nodes are walked by their next offsets until 0; the result returned is the last node's,
    // which is 0 unless a failure stopped the walk.
    for (BlockOffset at = first; at != 0;) {
        const model::CommandNodeRecord node = model::ReadCommandNode(model, at);
        switch (node.kind) {
        case model::kNodeGroupType:
            result = EmitGroupType(context, job, node, sink);
            break;
        case model::kNodeStringType:
            // The stored length includes one trailing byte that is not sent; a length of 1 or less
            // sends nothing.
            if (node.bytes != 0 && node.length > 1) {
                const std::string_view bytes = model::ReadBlockText(model, node.bytes);
                sink->Put(bytes.substr(0, static_cast<std::size_t>(node.length - 1)));
            }
            result = 0;
            break;
        case model::kNodeCommand:
            result = RunCommandBlock(context, job, node.block, sink);
            break;
        case model::kNodeFontType:
            EmitDeviceFontLine(context, sink);
            result = 0;
            break;
        // An unknown node kind fails the whole list.
        default:
            result = kGroupFailed;
            break;
        }
        // Checking overflow after every node stops the walk as soon as the buffer is too small,
        // instead of running the remaining nodes.
        if (result == kGroupFailed || sink->overflow) return kGroupFailed;
        at = node.next;
    }
    return result;
}

int RunCommandGroup(DriverContext* context, JobCommandState* job, BlockOffset block, char* buffer,
                    std::int32_t capacity, std::int32_t* count)
{
    CommandSink sink;
    sink.buffer = buffer;
    // A negative capacity is treated as 0, and without a buffer the capacity is unused.
    sink.capacity = buffer ? std::max(capacity, 0) : 0;
    JobCommandState fallback{};
    // Callers may pass no job state; a freshly initialised local one then serves this run only.
    if (job == nullptr) {
        InitJobCommandState(&fallback);
        job = &fallback;
    }
    int result = context && context->compiledModel ? RunCommandBlock(context, job, block, &sink) : kGroupFailed;
    if (sink.overflow) result = kGroupFailed;
    // count is 0 on any failure. A writing pass returns the list's result, while a measuring pass
    // returns 1 when it counted any bytes and 0 when it counted none.
    if (count) *count = result == kGroupFailed ? 0 : sink.count;
    if (result == kGroupFailed || buffer != nullptr) return result;
    return sink.count > 0 ? 1 : 0;
}

namespace {
int RunGroup(DriverContext* context, JobCommandState* job, model::CommandGroup group, char* buffer,
             std::int32_t capacity, std::int32_t* count)
{
    if (context == nullptr || context->compiledModel == nullptr) {
        if (count) *count = 0;
        return kGroupFailed;
    }
    // Runs the model's block for the chosen group; the context check here makes the null-model
    // path report a count of 0.
    return RunCommandGroup(context, job, model::GetCommandGroup(context->compiledModel, group), buffer, capacity,
                           count);
}
}  // namespace

int RunJobStartGroup(DriverContext* context, JobCommandState* job, char* buffer, std::int32_t capacity,
                     std::int32_t* count)
{
    return RunGroup(context, job, model::kJobStart, buffer, capacity, count);
}

int RunPageStartGroup(DriverContext* context, JobCommandState* job, char* buffer, std::int32_t capacity,
                      std::int32_t* count)
{
    return RunGroup(context, job, model::kPageStart, buffer, capacity, count);
}

int RunPageEndGroup(DriverContext* context, JobCommandState* job, char* buffer, std::int32_t capacity,
                    std::int32_t* count)
{
    return RunGroup(context, job, model::kPageEnd, buffer, capacity, count);
}

long EmitCommandGroupText(void* emission, BYTE* buffer)
{
    // Calls come in pairs: a null buffer measures and stores the size in call->measured, and a
    // later call with a buffer writes at most that many bytes. A buffer call with no measure first
    // has capacity 0, so any output fails.
    auto* call = static_cast<GroupEmission*>(emission);
    if (call == nullptr) return kGroupFailed;
    std::int32_t count = 0;
    if (buffer == nullptr) {
        // Cleared before measuring so a failed measure leaves no stale size for the writing call.
        call->measured = 0;
        if (RunGroup(call->context, call->job, call->group, nullptr, 0, &count) == kGroupFailed) return kGroupFailed;
        call->measured = count;
        return count;
    }
    if (RunGroup(call->context, call->job, call->group, reinterpret_cast<char*>(buffer), call->measured, &count) ==
        kGroupFailed) {
        return kGroupFailed;
    }
    // The byte count written, which matches the measured size when the group emits the same bytes
    // in both passes.
    return count;
}

BOOL BuildCommandGroupText(DriverContext* context, JobCommandState* job, model::CommandGroup group,
                           std::vector<char>* out)
{
    if (out == nullptr) return FALSE;
    out->clear();
    std::int32_t measured = 0;
    // Measures first, then sizes the vector exactly and writes; an empty group returns TRUE with
    // an empty vector.
    if (RunGroup(context, job, group, nullptr, 0, &measured) == kGroupFailed) return FALSE;
    if (measured == 0) return TRUE;
    std::vector<char> buffer(static_cast<std::size_t>(measured));
    std::int32_t written = 0;
    if (RunGroup(context, job, group, buffer.data(), measured, &written) == kGroupFailed) return FALSE;
    // Trims to the bytes actually written in case the second pass produced fewer than were
    // measured.
    buffer.resize(static_cast<std::size_t>(written));
    *out = std::move(buffer);
    return TRUE;
}

}  // namespace vexl::graphics
