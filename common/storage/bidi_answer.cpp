/*
 * Reads a printer's answer to a device query through the status library's table and writes it into
 * printer-side setting items. ReadBidiData and ReadBidiChannelData first ask for a size, then read
 * into a zero-filled BidiAnswer through ReadAnswer. The readers turn device tray, paper, media and
 * option codes into items using model maps that fall back to default maps, and they ask settings
 * modules through NotifySettingsModules events about tray details and chapter kinds.
 * ReadPrinterConfigFull snapshots the second store area, runs the tray, option, memory, version
 * and optional custom-media readers in order, and restores the snapshot if one of them fails.
 * Channel-15 steps go through the file-scope g_channelReaders, which SetBidiChannelReaders can
 * replace.
 */
#include "common/storage/bidi_answer.h"

#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/core/store.h"
#include "common/core/switches.h"
#include "common/core/textconv.h"
#include "common/storage/bidi_config.h"
#include "common/storage/persistence.h"
#include "common/storage/printer_extras.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace vexl {

namespace {

// Device tray codes in the order in which a default tray is preferred.
constexpr std::array<std::uint32_t, 19> kTrayPreference = {3,  4,  5,  6,  7,  8,  9,  11, 2,  1,
                                                           10, 12, 51, 52, 53, 54, 60, 61, 101};
// Returned by PickPreferredTray when no listed tray is in kTrayPreference, an empty list included;
// it is also the first preference.
constexpr std::uint32_t kFallbackTrayCode = 3;
// Paper and media values that stand for "none".
constexpr std::uint32_t kUnknownPaper = 2048;
constexpr std::uint32_t kUnknownPaperRotated = 2049;
// Shares kUnknownPaper's value but is compared only with results of the media map.
constexpr std::uint32_t kNoMedia = 2048;
// Numbered lists of the items a full report replaces: source option types,
// output option types, tray presence and orientation.
constexpr std::uint16_t kReportedItemLists[] = {6, 7, 8};
// Memory types reported on the channel.
constexpr DWORD kMemoryTypeReported1 = 1;
constexpr DWORD kMemoryTypeReported2 = 2;
// Per-name cap in ReadCustomMediaNames, also used to size the zero-filled names buffer.
constexpr DWORD kNameBytes = 256;

// Maps end with a {0, 0} row; the lookups below stop there, while FindCodeForValue stops on a zero
// second field instead.
bool IsEndRow(const DeviceOptionCode& row)
{
    return row.first == 0 && row.second == 0;
}

// The item or value of a tray code in the model's own map when it is
// filled, else in the default map.
std::uint32_t LookUpTrayCode(const DeviceOptionCode* modelMap, const DeviceOptionCode* defaultMap,
                             std::uint32_t trayCode)
{
    // A model map is used only when it is non-null and its first row is not the end row, so an
    // empty model map falls back to the default; a null default map makes the loop skip and the
    // result 0.
    const DeviceOptionCode* map = modelMap && !IsEndRow(modelMap[0]) ? modelMap : defaultMap;
    for (const DeviceOptionCode* row = map; row && !IsEndRow(*row); ++row)
        if (row->first == trayCode) return row->second;
    return 0;
}

// The value of a device code in a {value, device code} map, or 0.
std::uint32_t LookUpDeviceCode(const DeviceOptionCode* map, std::uint32_t deviceCode, bool* found)
{
    // Reverse lookup on the second field; *found tells a real value of 0 apart from a miss.
    for (const DeviceOptionCode* row = map; row && !IsEndRow(*row); ++row) {
        if (row->second == deviceCode) {
            *found = true;
            return row->first;
        }
    }
    *found = false;
    return 0;
}

// Shared tail of both readers: needed 0 gives an empty answer and TRUE, needed above
// kMaxBidiAnswerBytes gives FALSE, and otherwise the zero-filled buffer has max(needed, minBytes)
// bytes, so Value(0) and the text readers always have at least minBytes to look at.
BOOL ReadAnswer(DWORD needed, BidiAnswer* out, DWORD minBytes, const auto& read)
{
    out->bytes.clear();
    out->entries = 0;
    if (needed == 0) return TRUE;
    if (needed > kMaxBidiAnswerBytes) return FALSE;
    try {
        out->bytes.assign(std::max(needed, minBytes), 0);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    const LONG entries = read(out->bytes.data(), static_cast<DWORD>(out->bytes.size()));
    // A negative count from the read callable drops the buffer, so a failed read looks the same as
    // no data and still returns TRUE.
    if (entries < 0) {
        out->bytes.clear();
        return TRUE;
    }
    // Caps the library's count at the whole 32-bit entries the buffer holds, e.g. a claim of 100
    // entries in a 12-byte buffer gives 3, so Value never reads past the buffer.
    out->entries =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(entries), static_cast<std::uint32_t>(out->bytes.size() / 4));
    return TRUE;
}

// The text of an answer up to its first NUL or its end.
std::string AnswerText(const BidiAnswer& answer, std::size_t from = 0)
{
    // An offset at or past the end gives an empty string; ReadCustomMediaNames relies on this when
    // its offset runs past the names.
    if (from >= answer.bytes.size()) return {};
    const auto* begin = reinterpret_cast<const char*>(answer.bytes.data()) + from;
    // strnlen is bounded by the bytes left, so text without a NUL stops at the buffer's end.
    const std::size_t length = strnlen(begin, answer.bytes.size() - from);
    return std::string(begin, length);
}

// Puts 8-bit text into a text item; the item's own length cuts it.
void SetItemAnswerText(DriverContext* context, std::uint16_t id, const std::string& text)
{
    SettingItemDescriptor* item = FindItem(context, id);
    if (item == nullptr) return;
    // Sized for the text plus a terminator, and that size is the limit passed to AnsiToWide.
    std::u16string wide(text.size() + 1, u'\0');
    AnsiToWide(wide.data(), text.c_str(), static_cast<int>(wide.size()));
    SetItemString(context, item, wide.c_str());
}

// 0 for an unknown item, which then asks ReadAnswer for no minimum size.
DWORD ItemLengthOf(DriverContext* context, std::uint16_t id)
{
    const SettingItemDescriptor* item = FindItem(context, id);
    return item ? ItemLength(*item) : 0;
}

// One reported tray with its details, when they were asked for.
struct TrayReport {
    std::vector<std::uint32_t> coverTrays;
    std::vector<std::uint32_t> markTrays;
    std::vector<std::uint32_t> reverseCoverTrays;
    // Masks for chapter kinds 1 to 3; each tray sets the bit at its lock item's offset from
    // rdmTrayLock0, taken modulo 32.
    std::uint32_t chapterMasks[3] = {};
    // Rebuilt by UpdateCapabilities; ApplyTrayFlags may also OR in bits a settings module returns.
    std::uint32_t capabilities = 0;
};

// Recomputes the bits from the lists and masks alone.
void UpdateCapabilities(TrayReport* report)
{
    std::uint32_t bits = 0;
    if (!report->coverTrays.empty()) bits |= kBidiFuncCover;
    if (!report->markTrays.empty()) bits |= kBidiFuncMark;
    for (int kind = 0; kind < 3; ++kind)
        if (report->chapterMasks[kind] != 0) bits |= kBidiFuncChapter1 << kind;
    if (!report->reverseCoverTrays.empty()) bits |= kBidiFuncReverseCover;
    report->capabilities = bits;
}

void ApplyTrayPaper(DriverContext* context, std::uint32_t trayCode, std::uint32_t deviceCode)
{
    std::uint32_t rotated = 0;
    std::uint32_t paper = MapDevicePaperCode(deviceCode, &rotated);
    SettingItemDescriptor* paperItem = FindItem(context, MapTrayCodeToPaperItem(trayCode));
    SettingItemDescriptor* orientItem = FindItem(context, MapTrayCodeToOrientItem(trayCode));
    // A paper the paper item offers no option for is written as 0; the orientation item still gets
    // the rotated flag.
    if (paperItem && !HasOptionForValue(context, paperItem, paper)) paper = 0;
    if (paperItem) WriteItemValue(context, paperItem, paper);
    if (orientItem) WriteItemValue(context, orientItem, rotated);
}

void ApplyTrayMedia(DriverContext* context, std::uint32_t trayCode, std::uint32_t deviceCode)
{
    std::uint32_t media = MapDeviceMediaCode(deviceCode);
    // Media that rdmMediaType has no option for becomes 0.
    if (!HasOptionForValue(context, FindItem(context, rdmMediaType), media)) media = 0;
    // 0 is then written as 1 unless the build keeps zero media.
    if (media == 0 && !IsBuildFeatureOn(kFeatureMediaZeroKept)) media = 1;
    if (SettingItemDescriptor* item = FindItem(context, MapTrayCodeToMediaItem(trayCode)))
        WriteItemValue(context, item, media);
}

void ApplyTrayFlags(DriverContext* context, std::uint32_t trayCode, std::uint32_t flags, TrayReport* report)
{
    const std::uint16_t lockId = MapTrayCodeToLockItem(trayCode);
    // Writes the locked bit itself, 0 or 1, since kTrayFlagLocked is bit 0.
    if (lockId != 0) SetItemValue(context, lockId, flags & kTrayFlagLocked);
    for (std::uint32_t kind = 1; kind <= 3; ++kind) {
        // Only trays with a lock item enter the chapter masks; e.g. lock item rdmTrayLock0 + 2
        // sets bit value 4 in every kind a module says the tray serves.
        if (lockId != 0 && TrayServesChapterKind(context, kind, flags))
            report->chapterMasks[kind - 1] |= 1u << ((lockId - rdmTrayLock0) & 31);
    }
    const std::uint32_t source = MapTrayCodeToSourceValue(trayCode);
    const struct {
        std::uint32_t bit;
        std::uint16_t item;
        std::vector<std::uint32_t>* list;
    } defaults[] = {
        {kTrayFlagCover, rdmCoverDefTray, &report->coverTrays},
        {kTrayFlagMark, rdmMPDefTray, &report->markTrays},
        {kTrayFlagReverseCover, rdmReverseCoverDefTray, &report->reverseCoverTrays},
    };
    for (const auto& entry : defaults) {
        if (!(flags & entry.bit)) continue;
        // Each flagged default item takes this tray's source as trays are walked;
        // ApplyTrayDefaults later rewrites it with the preferred tray's source.
        SetItemValue(context, entry.item, source);
        entry.list->push_back(trayCode);
    }
    // Refreshed before the kind-0 check, so the module below sees the capabilities gathered so
    // far.
    UpdateCapabilities(report);
    if (TrayServesChapterKind(context, 0, flags)) {
        std::uint8_t used = static_cast<std::uint8_t>(report->capabilities);
        // The module receives the current capability byte through used and may add bits, which are
        // ORed back into the report.
        ChapterDefaultTrayRecord record{flags, source, &used};
        NotifySettingsModules(context, kModuleEventChapterDefaultTray, &record);
        report->capabilities |= used;
    }
}

void ApplyTrayDefaults(DriverContext* context, const TrayReport& report)
{
    // An empty list picks tray 3, so each default item always gets tray 3's source value or a
    // flagged tray's.
    SetItemValue(context, rdmCoverDefTray, MapTrayCodeToSourceValue(PickPreferredTray(report.coverTrays)));
    SetItemValue(context, rdmMPDefTray, MapTrayCodeToSourceValue(PickPreferredTray(report.markTrays)));
    SetItemValue(context, rdmReverseCoverDefTray,
                 MapTrayCodeToSourceValue(PickPreferredTray(report.reverseCoverTrays)));
    for (int kind = 0; kind < 3; ++kind)
        SetItemValue(context, static_cast<std::uint16_t>(rdmTrayChapterSep1 + kind), report.chapterMasks[kind]);
    // Only the low 8 capability bits are passed on.
    SetBidiFuncBits(context, static_cast<std::uint8_t>(report.capabilities));
}

void ClearReportedItems(DriverContext* context)
{
    // Zeroes every item in lists 6, 7 and 8 before a full read, so items the printer does not
    // report stay 0; a missing list is skipped.
    for (std::uint16_t index : kReportedItemLists) {
        const ValueList* list = GetNumberedValueList(index);
        for (std::uint32_t i = 0; list && i < list->count; ++i)
            SetItemValue(context, static_cast<std::uint16_t>(list->values[i]), 0);
    }
}

}  // namespace

std::uint32_t BidiAnswer::Value(std::uint32_t index) const
{
    std::uint32_t value = 0;
    // Indexes at or past entries give 0; memcpy reads the 4 bytes without alignment needs, in host
    // byte order.
    if (index < entries) std::memcpy(&value, bytes.data() + 4 * static_cast<std::size_t>(index), 4);
    return value;
}

BOOL ReadBidiData(const BidiQuery& query, DWORD code, DWORD minBytes, BidiAnswer* out)
{
    DWORD needed = 0;
    // The first call only learns the size; its return value is not checked, and the second call's
    // return is taken as the entry count.
    query.table->readData(query.query, code, nullptr, 0, &needed);
    return ReadAnswer(needed, out, minBytes, [&](void* buffer, DWORD size) {
        DWORD ignored = 0;
        return query.table->readData(query.query, code, buffer, size, &ignored);
    });
}

BOOL ReadBidiChannelData(const BidiQuery& query, DWORD code, DWORD minBytes, BidiAnswer* out)
{
    DWORD needed = 0;
    // A failed size request keeps needed only when the error is ERROR_ACCESS_DENIED; any other
    // failure means an empty answer.
    if (!query.table->channelRequest(query.query, kBidiChannel, code, nullptr, 0, &needed) &&
        GetLastError() != ERROR_ACCESS_DENIED)
        needed = 0;
    return ReadAnswer(needed, out, minBytes, [&](void* buffer, DWORD size) -> LONG {
        DWORD ignored = 0;
        if (!query.table->channelRequest(query.query, kBidiChannel, code, buffer, size, &ignored)) return -1;
        // The channel call reports only success, so the entry count is derived from the buffer
        // size; a failure returns -1, which ReadAnswer turns into an empty answer.
        return static_cast<LONG>(size / 4);
    });
}

// ---- code maps --------------------------------------------------------------------------------------

std::uint16_t MapTrayCodeToFieldItem(std::uint32_t trayCode)
{
    return static_cast<std::uint16_t>(LookUpTrayCode(GetModelTrayFieldMap(), GetDefaultTrayFieldMap(), trayCode));
}
std::uint16_t MapTrayCodeToOrientItem(std::uint32_t trayCode)
{
    return static_cast<std::uint16_t>(LookUpTrayCode(GetModelTrayOrientMap(), GetDefaultTrayOrientMap(), trayCode));
}
std::uint16_t MapTrayCodeToPaperItem(std::uint32_t trayCode)
{
    return static_cast<std::uint16_t>(LookUpTrayCode(GetModelTrayPaperMap(), GetDefaultTrayPaperMap(), trayCode));
}
std::uint16_t MapTrayCodeToMediaItem(std::uint32_t trayCode)
{
    return static_cast<std::uint16_t>(LookUpTrayCode(GetModelTrayMediaMap(), GetDefaultTrayMediaMap(), trayCode));
}
std::uint16_t MapTrayCodeToLockItem(std::uint32_t trayCode)
{
    return static_cast<std::uint16_t>(LookUpTrayCode(GetModelTrayLockMap(), GetDefaultTrayLockMap(), trayCode));
}
std::uint32_t MapTrayCodeToSourceValue(std::uint32_t trayCode)
{
    return LookUpTrayCode(GetModelTraySourceMap(), GetDefaultTraySourceMap(), trayCode);
}

std::uint32_t MapDevicePaperCode(std::uint32_t deviceCode, std::uint32_t* rotated)
{
    bool found = false;
    std::uint32_t paper = LookUpDeviceCode(GetDevicePaperMap(), deviceCode, &found);
    *rotated = 0;
    if (!found) {
        // The rotated map is tried only when the plain map misses, and *rotated is 1 only when it
        // hits.
        paper = LookUpDeviceCode(GetDevicePaperMapRotated(), deviceCode, &found);
        *rotated = found ? 1 : 0;
    }
    // A miss in both maps also gives 0, the same as the two unknown-paper values.
    return paper == kUnknownPaper || paper == kUnknownPaperRotated ? 0 : paper;
}

std::uint32_t MapDeviceMediaCode(std::uint32_t deviceCode)
{
    bool found = false;
    const std::uint32_t media = LookUpDeviceCode(GetDeviceMediaMap(), deviceCode, &found);
    return media == kNoMedia ? 0 : media;
}

std::uint32_t FindCodeForValue(const DeviceOptionCode* map, std::uint32_t value)
{
    // The scan ends at the first row whose code is 0, not only at the {0, 0} end row.
    for (const DeviceOptionCode* row = map; row && row->second != 0; ++row)
        if (row->first == value) return row->second;
    return 0;
}

std::uint32_t PickPreferredTray(const std::vector<std::uint32_t>& trayCodes)
{
    // Preference order wins over list order: for trays {1, 4} the result is 4, since 4 comes
    // before 1 in kTrayPreference.
    for (std::uint32_t code : kTrayPreference)
        if (std::ranges::find(trayCodes, code) != trayCodes.end()) return code;
    return kFallbackTrayCode;
}

BOOL TrayServesChapterKind(DriverContext* context, std::uint32_t kind, std::uint32_t trayFlags)
{
    TrayChapterRecord record{trayFlags, kind, 0};
    NotifySettingsModules(context, kModuleEventTrayServesChapter, &record);
    // record.serves starts at 0, so the answer is FALSE unless a module sets it.
    return record.serves ? TRUE : FALSE;
}

// ---- readers ------------------------------------------------------------------------------------------

BOOL ReadTrayConfig(const BidiQuery& query, DriverContext* context)
{
    TrayDetailsRecord wanted{0};
    // Settings modules decide whether paper, media and flags are read; without them only the
    // presence fields are set.
    NotifySettingsModules(context, kModuleEventTrayDetailsWanted, &wanted);
    const bool details = wanted.wanted != 0;
    BidiAnswer trays, papers, media, flags;
    // Only an answer that cannot be held stops the reader; an empty tray list still returns TRUE.
    if (!ReadBidiData(query, kBidiCodeTrays, 0, &trays)) return FALSE;
    if (details) {
        if (!ReadBidiData(query, kBidiCodeTrayPaper, 0, &papers) ||
            !ReadBidiData(query, kBidiCodeTrayMedia, 0, &media) || !ReadBidiData(query, kBidiCodeTrayFlags, 0, &flags))
            return FALSE;
        NotifySettingsModules(context, kModuleEventTrayReportRead, nullptr);
    }
    TrayReport report;
    for (std::uint32_t i = 0; i < trays.entries; ++i) {
        const std::uint32_t trayCode = trays.Value(i);
        // A tray with no field item is not marked present, but its details below still apply.
        if (const std::uint16_t field = MapTrayCodeToFieldItem(trayCode)) SetItemValue(context, field, 1);
        if (!details) continue;
        // The detail arrays run parallel to the tray list; a shorter one
        // leaves the later trays without that detail.
        if (i < papers.entries) ApplyTrayPaper(context, trayCode, papers.Value(i));
        if (i < media.entries) ApplyTrayMedia(context, trayCode, media.Value(i));
        if (i < flags.entries) ApplyTrayFlags(context, trayCode, flags.Value(i), &report);
    }
    if (details) {
        // The final refresh comes before ApplyTrayDefaults, which writes the capability byte.
        UpdateCapabilities(&report);
        ApplyTrayDefaults(context, report);
    }
    return TRUE;
}

BOOL ReadInstalledOptions(const BidiQuery& query, DriverContext* context)
{
    BidiAnswer options;
    if (!ReadBidiData(query, kBidiCodeOptions, 0, &options)) return FALSE;
    std::uint32_t level = 0;
    for (std::uint32_t i = 0; i < options.entries; ++i) {
        const std::uint32_t code = options.Value(i);
        // Every row with a matching code is applied, so one device code can set several items;
        // level starts at 0 and is carried across all entries and rows.
        for (const DeviceOptionCode* row = GetDeviceOptionMap(); row && !IsEndRow(*row); ++row) {
            if (row->second != code) continue;
            const auto item = static_cast<std::uint16_t>(row->first);
            SetItemValue(context, item, 1);
            UpdateOneStepOptionNum(item, code, &level, context);
        }
    }
    return TRUE;
}

BOOL ReadPrinterMemory(const BidiQuery& query, DriverContext* context)
{
    BidiAnswer memory;
    // A 4-byte minimum makes Value(0) well defined even when the answer is empty.
    if (!ReadBidiData(query, kBidiCodeMemory, 4, &memory)) return FALSE;
    // The reported value is shifted right by 10, e.g. 8388608 gives 8192.
    if (memory.entries > 0) SetItemValue(context, rdmPrinterMemory, memory.Value(0) >> 10);
    return TRUE;
}

BOOL ReadSystemVersion(const BidiQuery& query, DriverContext* context)
{
    BidiAnswer version;
    // The buffer is at least the item's length, so the zero-filled tail ends the text within it.
    if (!ReadBidiData(query, kBidiCodeSystemVersion, ItemLengthOf(context, rdmSystemVersion), &version)) return FALSE;
    if (!version.bytes.empty()) SetItemAnswerText(context, rdmSystemVersion, AnswerText(version));
    return TRUE;
}

BOOL ReadCustomMediaNames(const BidiQuery& query, DriverContext* context)
{
    // Items are reset first, so a zero count or a failed read leaves them reset.
    ResetCustomMediaItems(context);
    BidiAnswer count, types, names, charSets;
    if (!ReadBidiData(query, kBidiCodeCustomMediaCount, 4, &count)) return FALSE;
    // With no count data the zero-filled 4 bytes give 0, which ends the read with TRUE.
    const std::uint32_t mediaCount = count.Value(0);
    if (mediaCount == 0) return TRUE;
    // Room for 256 bytes per name, capped at 4096 names so the minimum stays within
    // kMaxBidiAnswerBytes; e.g. 3 names give 768 bytes.
    const DWORD nameBytes = std::min<DWORD>(mediaCount, kMaxBidiAnswerBytes / kNameBytes) * kNameBytes;
    if (!ReadBidiData(query, kBidiCodeCustomMediaTypes, 0, &types) ||
        !ReadBidiData(query, kBidiCodeCustomMediaNames, nameBytes, &names) ||
        !ReadBidiData(query, kBidiCodeCustomMediaCharSets, 0, &charSets))
        return FALSE;
    // The reported count is stored even when the slot table holds fewer slots.
    SetItemValue(context, wdmCustomMediaDataNum, mediaCount);
    std::size_t nameOffset = 0;
    std::uint32_t slotIndex = 0;
    // Stops at the slot whose ratioItem is 0 or after mediaCount slots, whichever comes first.
    for (const CustomMediaSlot* slot = GetCustomMediaSlotTable(); slot && slot->ratioItem && slotIndex < mediaCount;
         ++slot, ++slotIndex) {
        std::uint32_t media = MapDeviceMediaCode(types.Value(slotIndex));
        // A missing type entry or media rdmMediaType does not offer is written as 1.
        if (slotIndex >= types.entries || !HasOptionForValue(context, FindItem(context, rdmMediaType), media))
            media = 1;
        SetItemValue(context, slot->ratioItem, media);
        std::string name = AnswerText(names, nameOffset);
        // Names are consecutive NUL-terminated texts; the offset moves past each name and its NUL.
        nameOffset += name.size() + 1;
        // Longer names are cut to kNameBytes characters.
        if (name.size() > kNameBytes) name.resize(kNameBytes);
        SetItemAnswerText(context, slot->nameItem, name);
        // A missing charset entry gives 0.
        SetItemValue(context, slot->charsetItem, charSets.Value(slotIndex));
    }
    return TRUE;
}

BOOL ReadChannelInfo(const BidiQuery& channelQuery, DriverContext* context)
{
    // A local copy, so the channel handle openChannel writes into query.query does not reach the
    // caller's query.
    BidiQuery query = channelQuery;
    // A failed open counts as done only for kBidiErrorTreatedAsDone; any other error is reported
    // and the step still returns TRUE.
    if (!query.table->openChannel(query.printer, &query.query, kBidiChannel, kBidiChannelOpenArgument) &&
        GetLastError() != kBidiErrorTreatedAsDone) {
        ReportBidiError(context);
        return TRUE;
    }
    BidiAnswer memoryType;
    if (!ReadBidiChannelData(query, kBidiChannelMemoryType, 4, &memoryType)) return TRUE;
    // No memory-type data sets rdmMemoryType to 1 and skips the text requests.
    if (memoryType.bytes.empty()) {
        SetItemValue(context, rdmMemoryType, 1);
        return TRUE;
    }
    const std::uint32_t reported = memoryType.Value(0);
    // Reported type 2 is stored as 0; every other value is stored as 1.
    SetItemValue(context, rdmMemoryType, reported == kMemoryTypeReported2 ? 0 : kMemoryTypeReported1);
    BidiAnswer text;
    // text is reused; ReadAnswer clears it before each read, so old text never carries over.
    if (ReadBidiChannelData(query, kBidiChannelEmulationVersion, ItemLengthOf(context, rdmEmulationVersion), &text) &&
        !text.bytes.empty())
        SetItemAnswerText(context, rdmEmulationVersion, AnswerText(text));
    if (ReadBidiChannelData(query, kBidiChannelOther, ItemLengthOf(context, rdmOther), &text) && !text.bytes.empty())
        SetItemAnswerText(context, rdmOther, AnswerText(text));
    return TRUE;
}

BOOL ReadEmulationVersion(const BidiQuery& channelQuery, DriverContext* context)
{
    BidiQuery query = channelQuery;
    if (!query.table->openChannel(query.printer, &query.query, kBidiChannel, kBidiChannelOpenArgument) &&
        GetLastError() != kBidiErrorTreatedAsDone) {
        ReportBidiError(context);
        return TRUE;
    }
    // Opens the channel as ReadChannelInfo does, then returns the on-channel reader's result.
    return ReadEmulationVersionOnChannel(query, context);
}

BOOL ReadEmulationVersionOnChannel(const BidiQuery& query, DriverContext* context)
{
    BidiAnswer text;
    if (!ReadBidiChannelData(query, kBidiChannelEmulationVersion, ItemLengthOf(context, rdmEmulationVersion), &text))
        return FALSE;
    if (!text.bytes.empty()) SetItemAnswerText(context, rdmEmulationVersion, AnswerText(text));
    return TRUE;
}

namespace {

// Adapters with the BidiChannelReader signature that rebuild a BidiQuery from its three parts.
BOOL ReadChannelInfoCommon(const BidiLibraryInterface* library, HANDLE printer, HANDLE query, DriverContext* context)
{
    return ReadChannelInfo(BidiQuery{library, printer, query}, context);
}
BOOL ReadEmulationVersionCommon(const BidiLibraryInterface* library, HANDLE printer, HANDLE query,
                                DriverContext* context)
{
    return ReadEmulationVersion(BidiQuery{library, printer, query}, context);
}

// File-scope state shared by ReadPrinterConfigFull and ReadPrinterConfigStatus; it starts with the
// common readers.
BidiChannelReaders g_channelReaders{ReadChannelInfoCommon, ReadEmulationVersionCommon};

}  // namespace

void SetBidiChannelReaders(const BidiChannelReaders& readers)
{
    // Each entry is replaced on its own, so a library may override one reader and keep the other.
    g_channelReaders.readChannelInfo = readers.readChannelInfo ? readers.readChannelInfo : ReadChannelInfoCommon;
    g_channelReaders.readEmulationVersion =
        readers.readEmulationVersion ? readers.readEmulationVersion : ReadEmulationVersionCommon;
}

BOOL IsBidiCustomMediaWanted(DriverContext* context)
{
    // Custom media names are read only when custom media is enabled and the build feature is on.
    return IsCustomMediaEnabled(context) && IsBuildFeatureOn(kFeatureBidiV2) ? TRUE : FALSE;
}

BOOL ReadPrinterConfigFull(const BidiQuery& query, DriverContext* context)
{
    // The second store area lies after the devmode part; its bytes are copied before anything is
    // written.
    std::uint8_t* area2 = context->store->bytes + kDevmodeSize;
    std::vector<std::uint8_t> saved(area2, area2 + kStoreArea2Size);
    // Clearing happens after the copy, so restoring on failure also undoes it.
    ClearReportedItems(context);
    // The readers run in this order and the first failure skips the rest.
    const bool read = ReadTrayConfig(query, context) && ReadInstalledOptions(query, context) &&
                      ReadPrinterMemory(query, context) && ReadSystemVersion(query, context) &&
                      (!IsBidiCustomMediaWanted(context) || ReadCustomMediaNames(query, context));
    if (!read) {
        std::memcpy(area2, saved.data(), saved.size());
        return FALSE;
    }
    NotifySettingsModules(context, kModuleEventDeviceAnswerRead, nullptr);
    // The channel reader's result is not checked; it runs only after every reader above succeeded.
    g_channelReaders.readChannelInfo(query.table, query.printer, query.query, context);
    StoreItemsPass(context->printer, context, kAreaPrinter, kStorePrinterSide);
    return TRUE;
}

BOOL ReadPrinterConfigStatus(const BidiQuery& query, DriverContext* context)
{
    // The emulation version is read only after the system version read succeeds.
    return ReadSystemVersion(query, context) &&
                   g_channelReaders.readEmulationVersion(query.table, query.printer, query.query, context)
               ? TRUE
               : FALSE;
}

}  // namespace vexl
