/*
 * Fills the job-information, user-id, preset and driver-information status structures that the
 * dispatch table routes here. Job information picks a table of text fields by structure version,
 * clears those fields, loads the job-control values and copies each item's text into its field.
 * Preset reads load either a caller-named settings file, under a snapshot that restores the
 * settings afterwards, or the printer's own settings INI, and take the name and comment from INI
 * keys. Driver information switches on a selector that the caller put in the buffer; most
 * selectors are gated by the API version in force, and the finishing list uses a two-pass
 * size-then-fill exchange.
 */
#include "api/status_reads_jobs.h"

#include "api/descriptors.h"
#include "api/handler_rows.h"
#include "api/item_helpers.h"
#include "api/job_control.h"
#include "api/load_share.h"
#include "api/option_tests.h"
#include "api/status_layouts.h"
#include "api/status_read_support.h"
#include "api/versions.h"
#include "common/core/devmode_services.h"
#include "common/core/file_names.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/modeldb.h"
#include "common/core/osinfo.h"
#include "common/core/paper_sync.h"
#include "common/core/printer_facts.h"
#include "common/core/settings_modules.h"
#include "common/core/textconv.h"
#include "common/model/constraints.h"
#include "common/model/paper_geometry.h"
#include "common/model/pjl_options.h"
#include "common/model/resolution.h"
#include "common/storage/directories.h"
#include "common/storage/ini.h"
#include "common/storage/ini_lists.h"
#include "common/storage/install_files.h"
#include "common/storage/module_custom_paper.h"
#include "common/storage/module_presets.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_files.h"
#include "vexlapi/vexldrv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace vexl::api::reads {

// ---- job information ---------------------------------------------------------------------------

struct JobTextField {
    // Byte offset of the char field inside VEXL_STATUS_JOB_INFO.
    std::size_t offset;
    // Whole field size in bytes. It is cleared in full and must hold the text plus its terminator,
    // or PutTextField leaves it empty.
    std::size_t size;
    // Setting item whose ANSI text fills the field.
    std::uint16_t item;
};

// The text fields of each version, in structure order.
constexpr JobTextField kJobTextsV1[] = {
    {offsetof(VEXL_STATUS_JOB_INFO, userId), 9, rdmUserID},
    {offsetof(VEXL_STATUS_JOB_INFO, jobPassword4), 5, rdmJOBPassword},
    {offsetof(VEXL_STATUS_JOB_INFO, storedPassword4), 5, rdmStoredPassword},
    {offsetof(VEXL_STATUS_JOB_INFO, ownerName), 17, rdmOwnerName},
    {offsetof(VEXL_STATUS_JOB_INFO, documentName), 17, rdmDocumentName},
    {offsetof(VEXL_STATUS_JOB_INFO, mergeFileName), 65, rdmMergeFileName},
    {offsetof(VEXL_STATUS_JOB_INFO, overlayPath), 260, wdmOvlPath},
};
// From version 2 the passwords travel in their 8-character fields.
constexpr JobTextField kJobTextsV2[] = {
    {offsetof(VEXL_STATUS_JOB_INFO, userId), 9, rdmUserID},
    {offsetof(VEXL_STATUS_JOB_INFO, ownerName), 17, rdmOwnerName},
    {offsetof(VEXL_STATUS_JOB_INFO, documentName), 17, rdmDocumentName},
    {offsetof(VEXL_STATUS_JOB_INFO, mergeFileName), 65, rdmMergeFileName},
    {offsetof(VEXL_STATUS_JOB_INFO, overlayPath), 260, wdmOvlPath},
    {offsetof(VEXL_STATUS_JOB_INFO, jobPassword), 9, rdmJOBPassword},
    {offsetof(VEXL_STATUS_JOB_INFO, storedPassword), 9, rdmStoredPassword},
};
// Fields added by version 3 and written in addition to the version 2 table. One item can fill
// several fields, so the document name fills three and the stored password two.
constexpr JobTextField kJobTextsV3[] = {
    {offsetof(VEXL_STATUS_JOB_INFO, documentName8), 17, rdmDocumentName},
    {offsetof(VEXL_STATUS_JOB_INFO, documentName9), 17, rdmDocumentName},
    {offsetof(VEXL_STATUS_JOB_INFO, storedPassword9), 9, rdmStoredPassword},
    {offsetof(VEXL_STATUS_JOB_INFO, documentName10), 17, rdmDocumentName},
    {offsetof(VEXL_STATUS_JOB_INFO, storedPassword10), 9, rdmStoredPassword},
};

// The field masks written into fieldMask for each version; version 3's mask is version 2's with
// further bits ORed in.
constexpr std::uint32_t kJobFieldMaskV1 = 0x7F;
constexpr std::uint32_t kJobFieldMaskV2 = 0x1F9;
constexpr std::uint32_t kJobFieldMaskV3 = 0x1F9 | 0x7E00;

// Reloads one item from the printer's settings INI before it is read; an item that FindItem cannot
// find is skipped without an error.
void ReloadFromSettingsIni(DriverContext* instance, std::uint16_t id)
{
    if (SettingItemDescriptor* item = FindItem(instance, id))
        LoadItemFromIni(instance, item, GetSettingsIniPath(instance), nullptr, nullptr);
}

// A size query returns before any item is loaded. A fill always goes through the steps in order:
// reload from the INI, clear the fields, load the job-control values, then copy the texts.
int ReadJobInformation(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version)
{
    const int size = VersionSize(instance, id, version);
    if (size < 0 || out == nullptr) return size;
    // Version 1 has only 5-byte password fields, so when the capability reports 8-character
    // passwords an older structure is refused with the version code.
    const int passwordLength = AskCapability(instance, VEXLDRV_CAPS_JOB_PASSWORD_LENGTH, nullptr);
    if (passwordLength == 8 && version < 2) return Fail(instance, kApiErrorVersion);

    // Print method and shared print data are refreshed from the settings INI so the values written
    // match the stored file.
    ReloadFromSettingsIni(instance, rdmPrnMethod);
    ReloadFromSettingsIni(instance, rdmSharedPrnData);

    // Versions below 2 use the version 1 table and mask; version 2 and above share the version 2
    // table.
    std::span<const JobTextField> texts = kJobTextsV1;
    std::uint32_t mask = kJobFieldMaskV1;
    if (version >= 2) {
        texts = kJobTextsV2;
        mask = version >= 3 ? kJobFieldMaskV3 : kJobFieldMaskV2;
    }
    PutItem(out, offsetof(VEXL_STATUS_JOB_INFO, printMethod), instance, rdmPrnMethod);
    PutStatusU32(out, offsetof(VEXL_STATUS_JOB_INFO, fieldMask), mask);
    // Every field of the chosen version is cleared before values are loaded, so a field whose text
    // is empty or too long reads as an empty string.
    for (const JobTextField& field : texts) std::memset(static_cast<char*>(out) + field.offset, 0, field.size);
    if (version >= 3) {
        for (const JobTextField& field : kJobTextsV3)
            std::memset(static_cast<char*>(out) + field.offset, 0, field.size);
    }

    // Loads the job-control values for user id, job password, stored password, owner and document
    // name, one mask per call, before any text is read.
    for (std::uint32_t valueMask : {kJobUserId, kJobPassword, kJobStoredPassword, kJobOwnerName, kJobDocumentName})
        LoadJobControlValues(instance, valueMask);

    for (const JobTextField& field : texts) PutTextField(out, field.offset, field.size, ItemText(instance, field.item));
    if (version >= 3) {
        for (const JobTextField& field : kJobTextsV3)
            PutTextField(out, field.offset, field.size, ItemText(instance, field.item));
        // The shared print data value exists only in the version 3 structure.
        PutItem(out, offsetof(VEXL_STATUS_JOB_INFO, sharedPrintData), instance, rdmSharedPrnData);
    }
    return size;
}

// Ignores the id and version and always answers the version 1 size, filling only the user id and
// the field mask.
int ReadUserId(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return VEXL_STATUS_JOB_INFO_SIZE_V1;
    constexpr std::size_t field = offsetof(VEXL_STATUS_JOB_INFO, userId);
    PutStatusU32(out, offsetof(VEXL_STATUS_JOB_INFO, fieldMask), 0);
    std::memset(static_cast<char*>(out) + field, 0, sizeof(VEXL_STATUS_JOB_INFO::userId));
    LoadJobControlValues(instance, kJobUserId);
    const std::string userId = ItemText(instance, rdmUserID);
    // The mask stays 0 unless the text is non-empty and PutStatusText reports that it fit. For
    // example, a user id longer than 8 characters leaves the mask at 0.
    if (!userId.empty() && PutStatusText(out, field, sizeof(VEXL_STATUS_JOB_INFO::userId), userId))
        PutStatusU32(out, offsetof(VEXL_STATUS_JOB_INFO, fieldMask), VEXL_JOB_FIELD_USER_ID);
    return VEXL_STATUS_JOB_INFO_SIZE_V1;
}

// ---- presets -----------------------------------------------------------------------------------

int ReadPresetFile(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return VEXL_STATUS_PRESET_SIZE;
    // The preset file path is input: the caller puts it into the path field of the buffer, and an
    // absent or empty path is refused as a bad file.
    const std::optional<std::string_view> pathText =
        GetStatusText(out, offsetof(VEXL_STATUS_PRESET, path), sizeof(VEXL_STATUS_PRESET::path));
    if (!pathText || pathText->empty()) return Fail(instance, kApiErrorBadFile);
    WCHAR path[MAX_PATH + 1] = {};
    // The path is widened into a buffer of MAX_PATH + 1 characters, so a longer path is cut to
    // fit.
    AnsiToWide(path, std::string(*pathText).c_str(), MAX_PATH + 1);
    if (!IsAbsolutePath(path) || !FileExists(path)) return Fail(instance, kApiErrorBadFile);

    {
        // Inside this block the settings are loaded from the file and then restored when the
        // snapshot is destroyed, so reading a preset leaves the current settings as they were.
        RestoringSnapshot snapshot(instance);
        LoadSettingsFile(instance->printer, path, kSettingsPresetCarrier, instance);
    }
    // Only a refused header is reported, with the preset-load code; the error is read after the
    // snapshot has been restored.
    if (GetSettingsFileError(instance) == kSettingsFileHeaderRefused) return Fail(instance, kApiErrorPresetLoad);

    // The name and comment come from the section the load read.
    const std::u16string section = GetPlainLoadSection(path, instance);
    WCHAR name[kPresetNameChars + 1] = {};
    WCHAR comment[kPresetCommentChars + 1] = {};
    // Buffers are one character larger than the name and comment limits for the terminator;
    // missing keys give empty strings.
    ReadIniString(section.c_str(), u"wdmPresetName", u"", name, kPresetNameChars + 1, path);
    ReadIniString(section.c_str(), u"wdmPresetComment", u"", comment, kPresetCommentChars + 1, path);
    PutPresetTexts(out, name, comment);
    return VEXL_STATUS_PRESET_SIZE;
}

int ReadPresetByNumber(DriverContext* instance, std::uint32_t id, void* out, std::uint32_t version)
{
    // Only the version check matters here; its size is not used, and the preset structure size is
    // answered.
    if (VersionSize(instance, id, version) < 0) return -1;
    if (out == nullptr) return VEXL_STATUS_PRESET_SIZE;
    // Without a non-zero answer to the preset-numbers capability the read fails with the failure
    // code preset by the dispatch.
    if (!CapabilityAnswers(instance, VEXLDRV_CAPS_PRESET_NUMBERS)) return -1;
    PutStatusU32(out, 0, version);
    // The requested number is read as signed, so a very large unsigned value becomes negative and
    // is refused by the range check below.
    const auto asked = static_cast<std::int32_t>(GetStatusU32(out, offsetof(VEXL_STATUS_PRESET, number)));
    // Number 0 asks for the preset in use, allowed only from API version 14; other numbers must
    // lie within 1..preset count.
    if (asked == 0 && GetApiVersionInForce() < 14) return Fail(instance, kApiErrorRefused);
    if (asked < 0 || asked > GetPresetCount(instance)) return Fail(instance, kApiErrorRefused);
    std::int32_t number = asked;
    if (number == 0) {
        // rdmPresetNo is a signed byte; 0xFF means no preset is in use.
        const std::uint32_t stored = Value(instance, rdmPresetNo) & 0xFF;
        if (stored == 0xFF) return VEXL_STATUS_PRESET_SIZE;
        number = static_cast<std::int32_t>(stored) + 1;
    }
    // The section is the printer's section name, cut to kIniSectionChars and passed through
    // SanitizeIniSection; with no name it stays empty.
    WCHAR section[kIniSectionChars] = {};
    if (const WCHAR* name = GetPrinterSectionName(instance)) lstrcpynW(section, name, kIniSectionChars);
    SanitizeIniSection(section);
    const WCHAR* iniPath = GetSettingsIniPath(instance);
    WCHAR key[kListKeyChars] = {};
    WCHAR name[kPresetNameChars + 1] = {};
    WCHAR comment[kPresetCommentChars + 1] = {};
    // Preset keys are zero-based, so preset 3 reads the keys formatted with index 2.
    FormatPresetKey(key, number - 1, kPresetKeyName);
    ReadIniString(section, key, u"", name, kPresetNameChars + 1, iniPath);
    FormatPresetKey(key, number - 1, kPresetKeyComment);
    ReadIniString(section, key, u"", comment, kPresetCommentChars + 1, iniPath);
    PutPresetTexts(out, name, comment);
    return VEXL_STATUS_PRESET_SIZE;
}


// ---- driver information ------------------------------------------------------------------------

using D = VEXL_STATUS_DRIVER_INFO;

// The model's description version goes into the first text, cut to fit 32 bytes, or stays empty
// without a model record.
void PutVersionTexts(DriverContext* instance, void* out)
{
    const ModelRecord* record = instance->modelRecord;
    char version[32] = {};
    if (record != nullptr && record->descriptionVersion != nullptr)
        WideToAnsi(version, record->descriptionVersion, sizeof version);
    PutTextField(out, offsetof(D, u.text), sizeof(D::u.text), version);
    const std::string_view stamp(kCoreVersionStamp);
    const std::size_t equals = stamp.find('=');
    // The search for '*' starts at the '=', so the second text is the end - equals - 1 characters
    // after the '=' up to the next '*'.
    const std::size_t end = stamp.find('*', equals);
    PutTextField(out, offsetof(D, secondText), sizeof(D::secondText),
                 std::string(stamp.substr(equals + 1, end - equals - 1)));
}

// The finishing option texts of selector 248: a size pass (+24 = 0) puts the
// list's size into +28; a fill pass (+24 = 1) writes the list to the address
// at +32 when it fits the capacity at +28, else puts the size needed into +28
// and refuses. The input is checked before anything is looked up: a fill
// pass without an address is refused even when there is no list.
int ReadFinishingList(DriverContext* instance, void* out)
{
    // Pass 0 asks for the size and pass 1 asks for the fill; any other value is refused before the
    // address is read.
    const std::uint32_t pass = GetStatusU32(out, offsetof(D, u.list.value));
    if (pass > 1) return Fail(instance, kApiErrorRefused);
    // The list's address travels as a 64-bit value in the caller's structure.
    const std::uint64_t address = GetStatusU64(out, offsetof(D, u.list.listAddress));
    if (pass == 1 && address == 0) return Fail(instance, kApiErrorRefused);
    std::uint16_t item = rdmFuncSelectPunch;
    std::uint32_t needed = 0;
    // The punch selection item is asked for the list's size first; item 723 is asked only when the
    // punch item has none.
    if (ListPjlOptionWords(instance, item, 0, nullptr, &needed) < 0) return -1;
    if (needed == 0) {
        item = kFinishingJudgeItem;
        if (ListPjlOptionWords(instance, item, 0, nullptr, &needed) < 0) return -1;
    }
    // With no list from either item the structure size is answered and the size field is left as
    // the caller set it.
    if (needed == 0) return sizeof(D);
    if (pass == 0) {
        PutStatusU32(out, offsetof(D, u.list.listSize), needed);
        return sizeof(D);
    }
    const std::uint32_t capacity = GetStatusU32(out, offsetof(D, u.list.listSize));
    // For example, with 40 bytes needed and a capacity of 32, the size field becomes 40 and the
    // read is refused, so the caller can retry with a larger buffer.
    if (needed > capacity) {
        PutStatusU32(out, offsetof(D, u.list.listSize), needed);
        return Fail(instance, kApiErrorRefused);
    }
    // The address is used as a pointer in this process and receives at most capacity bytes.
    auto* list = reinterpret_cast<char*>(static_cast<std::uintptr_t>(address));
    const int result = ListPjlOptionWords(instance, item, capacity, list, &needed);
    if (result < 0) return -1;
    // A positive answer means the list still did not fit; the size it reports is written back and
    // the read is refused.
    if (result > 0) {
        PutStatusU32(out, offsetof(D, u.list.listSize), needed);
        return Fail(instance, kApiErrorRefused);
    }
    return sizeof(D);
}

int ReadDriverInformation(DriverContext* instance, std::uint32_t, void* out, std::uint32_t)
{
    if (out == nullptr) return sizeof(D);
    const int api = GetApiVersionInForce();
    // The selector is input from the caller's buffer. A selector below its API version gate writes
    // nothing and still answers the structure size.
    const std::uint32_t selector = GetStatusU32(out, offsetof(D, selector));
    switch (selector) {
    case VEXL_DRIVER_INFO_VERSIONS:
        PutVersionTexts(instance, out);
        break;
    case VEXL_DRIVER_INFO_USER_CODE:
        if (api < 13) break;
        PutStatusU32(out, offsetof(D, u.list.value),
                     IsControlOptionAllowed(instance, kInitialSettingsPage, kUserCodeButton, 2) ? 1 : 0);
        LoadJobControlValues(instance, kJobUserCode);
        // A user code longer than 8 characters, or an empty one, is not written.
        if (const std::string code = ItemText(instance, rdmUserCode); !code.empty() && code.size() <= 8)
            PutStatusText(out, offsetof(D, secondText), sizeof(D::secondText), code);
        break;
    case VEXL_DRIVER_INFO_STAMP:
        // From API version 12 the stamp selector is refused as write-only.
        if (api >= 12) return Fail(instance, kApiErrorSelectorWriteOnly);
        break;
    case VEXL_DRIVER_INFO_FINISHING_LIST:
        if (api < 12) break;
        return ReadFinishingList(instance, out);
    case VEXL_DRIVER_INFO_INDEX_ROTATION:
    case VEXL_DRIVER_INFO_REVERSE_COVER:
    case VEXL_DRIVER_INFO_SCALE_CENTERING:
    case VEXL_DRIVER_INFO_CHAPTERS:
    case VEXL_DRIVER_INFO_BACK_COVER: {
        if (api < 12) break;
        constexpr std::uint16_t kItems[] = {rdmExtOutputIndexRotation, rdmFuncSelectReverseCover, rdmScaleCentering,
                                            rdmFuncSelectChapter, rdmFuncSelectBack};
        // The lookup requires these five selectors to be consecutive from
        // VEXL_DRIVER_INFO_INDEX_ROTATION, in the same order as kItems.
        const std::uint16_t item = kItems[selector - VEXL_DRIVER_INFO_INDEX_ROTATION];
        // An item that is unavailable or restricted answers 0 instead of its value.
        const bool available = IsItemAvailable(instance, item, 0, kAvailableTestUnavailable | kAvailableTestRestricted);
        PutStatusU32(out, offsetof(D, u.list.value), available ? Value(instance, item) : 0);
        break;
    }
    case VEXL_DRIVER_INFO_JOB_BINDER:
        if (api >= 12) PutItem(out, offsetof(D, u.list.value), instance, rdmJobBinder);
        break;
    case VEXL_DRIVER_INFO_SEQUENCE_MARK:
        if (api >= 10) {
            // The first 20 characters, always terminated.
            const std::string mark = ItemText(instance, rdmSeqmark);
            // Writes at most 20 characters into a 21-byte span, leaving room for the terminator.
            PutStatusText(out, offsetof(D, secondText), 21, mark.substr(0, 20));
        }
        break;
    default:
        break;
    }
    // Unknown selectors, and selectors gated off, answer the structure size with the buffer
    // untouched.
    return sizeof(D);
}

}  // namespace vexl::api::reads
