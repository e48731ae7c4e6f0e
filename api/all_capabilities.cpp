// The all-capabilities record. One table gives every field of the record in
// the order it is filled: where it lies, which capability fills it, which
// status must be enabled for it to be asked, and the API version it needs.
#include "api/all_capabilities.h"

#include "api/capabilities.h"
#include "api/low_memory.h"
#include "api/versions.h"
#include "common/core/le.h"
#include "common/core/modeldb.h"
#include "vexlapi/vexldrv.h"

#include <algorithm>
#include <cstring>
#include <cstddef>
#include <mutex>
#include <vector>

namespace vexl::api {

namespace {

// Each table row's kind picks the path FillField takes. A value is asked once with no buffer. A
// list is asked twice and takes 8 bytes of the record: the count, then the address of the array. A
// pair is asked into an 8-byte local that is then copied into the record unchanged.
enum class FieldKind : std::uint8_t {
    kValue,  // the answer as a u32 (packed pairs keep their halves, low first)
    kList,   // count and address of an array of entrySize-byte entries
    kPair,   // two i32 written by the capability into the field
};

// One row of the fill table. Offsets are byte positions in VEXLALLCAPS. Rows are read in table
// order, so a row that names a requireOffset must come after the row that fills that offset.
struct AllCapsField {
    // Byte offset from the start of the record. Offset 0 is kept for the status bitmap address
    // that FillRecord writes, which is why the table starts at 4.
    std::uint16_t offset;
    std::uint16_t capability;
    // A 1-based status number, tested MSB-first against the enabled-status bitmap by
    // IsStatusEnabled.
    std::uint16_t status;
    FieldKind kind;
    // Bytes per list entry, used to size the array FillList allocates (count times entrySize).
    // Value rows carry 4 and pair rows 8, but neither path reads it.
    std::uint16_t entrySize;
    std::uint8_t minApi;          // 0: no version needed beyond the record's own rule
    std::uint16_t requireOffset;  // asked only when the u32 at this offset is not 0; 0 for none
};

// Entry size of value lists: one 4-byte value per entry.
constexpr std::uint16_t kValues = 4;
// Entry size of the paper size list, whose entries are 8 bytes each.
constexpr std::uint16_t kSizes = 8;

// Builds a value row. The parameter order (require, then minApi) differs from the struct's
// (minApi, then requireOffset). So V(668, ..., 0, 14) means no required field and API 14 or later.
constexpr AllCapsField V(std::uint16_t offset, std::uint16_t cap, std::uint16_t status, std::uint16_t require = 0,
                         std::uint8_t minApi = 0)
{
    return {offset, cap, status, FieldKind::kValue, 4, minApi, require};
}
// Builds a list row with the entry size as the fourth argument. For example, L(180, ..., kValues,
// 176) asks the watermark ids only when the u32 already written at offset 176 is not 0.
constexpr AllCapsField L(std::uint16_t offset, std::uint16_t cap, std::uint16_t status, std::uint16_t entry,
                         std::uint16_t require = 0, std::uint8_t minApi = 0)
{
    return {offset, cap, status, FieldKind::kList, entry, minApi, require};
}

// Rows must stay in ascending offset order, because FillRecord stops at the first row at or past
// kFirstVersion6Offset when the API is below 6. The two pair rows are brace-initialised in struct
// order: entry size 8, minApi 16, no required field.
constexpr AllCapsField kAllCapsFields[] = {
    V(4, VEXLDRV_CAPS_SUPPORTED, VEXLDRV_STATUS_PRESET_FILE),
    L(8, VEXLDRV_CAPS_PAPER_SOURCES, VEXLDRV_STATUS_PAPER_SOURCE, kValues),
    L(16, VEXLDRV_CAPS_PAPER_SOURCE_NAMES, VEXLDRV_STATUS_PAPER_SOURCE, VEXL_CAPS_NAME24),
    L(24, VEXLDRV_CAPS_MEDIA_TYPES, VEXLDRV_STATUS_MEDIA_TYPE, kValues),
    L(32, VEXLDRV_CAPS_MEDIA_TYPE_NAMES, VEXLDRV_STATUS_MEDIA_TYPE, VEXL_CAPS_NAME64),
    L(40, VEXLDRV_CAPS_OUTPUT_TRAYS, VEXLDRV_STATUS_OUTPUT_TRAY, kValues),
    L(48, VEXLDRV_CAPS_OUTPUT_TRAY_NAMES, VEXLDRV_STATUS_OUTPUT_TRAY, VEXL_CAPS_NAME64),
    V(56, VEXLDRV_CAPS_COLOR, VEXLDRV_STATUS_COLOR),
    V(60, VEXLDRV_CAPS_LANDSCAPE, VEXLDRV_STATUS_ORIENTATION),
    L(64, VEXLDRV_CAPS_PAPERS, VEXLDRV_STATUS_PAPER_SIZE, kValues),
    L(72, VEXLDRV_CAPS_PAPER_NAMES, VEXLDRV_STATUS_PAPER_SIZE, VEXL_CAPS_NAME64),
    L(80, VEXLDRV_CAPS_PAPER_SIZES, VEXLDRV_STATUS_PAPER_SIZE, kSizes),
    V(88, VEXLDRV_CAPS_CUSTOM_SIZE_MAX, VEXLDRV_STATUS_PAPER_SIZE),
    V(92, VEXLDRV_CAPS_CUSTOM_SIZE_MIN, VEXLDRV_STATUS_PAPER_SIZE),
    L(96, VEXLDRV_CAPS_OUTPUT_PAPERS, VEXLDRV_STATUS_OUTPUT_PAPER_SIZE, kValues),
    L(104, VEXLDRV_CAPS_OUTPUT_PAPER_NAMES, VEXLDRV_STATUS_OUTPUT_PAPER_SIZE, VEXL_CAPS_NAME64),
    V(112, VEXLDRV_CAPS_COPIES_MAX, VEXLDRV_STATUS_COPIES),
    L(116, VEXLDRV_CAPS_PRINT_METHODS, VEXLDRV_STATUS_JOB_INFORMATION, kValues),
    V(124, VEXLDRV_CAPS_SCALE, VEXLDRV_STATUS_SCALE),
    V(128, VEXLDRV_CAPS_SCALE_MAX, VEXLDRV_STATUS_SCALE),
    V(132, VEXLDRV_CAPS_SCALE_MIN, VEXLDRV_STATUS_SCALE),
    V(136, VEXLDRV_CAPS_COVER, VEXLDRV_STATUS_COVER),
    V(140, VEXLDRV_CAPS_MARK_PAPER, VEXLDRV_STATUS_MARK_PAPER),
    V(144, VEXLDRV_CAPS_RESERVED_24, VEXLDRV_STATUS_NUP),
    V(148, VEXLDRV_CAPS_DUPLEX, VEXLDRV_STATUS_DUPLEX),
    V(152, VEXLDRV_CAPS_MARGIN_ODD_MAX, VEXLDRV_STATUS_DUPLEX),
    V(156, VEXLDRV_CAPS_MARGIN_ODD_MIN, VEXLDRV_STATUS_DUPLEX),
    V(160, VEXLDRV_CAPS_MARGIN_EVEN_MAX, VEXLDRV_STATUS_DUPLEX),
    V(164, VEXLDRV_CAPS_MARGIN_EVEN_MIN, VEXLDRV_STATUS_DUPLEX),
    L(168, VEXLDRV_CAPS_WATERMARK_KINDS, VEXLDRV_STATUS_WATERMARK, kValues),
    V(176, VEXLDRV_CAPS_WATERMARK, VEXLDRV_STATUS_WATERMARK_SELECT),
    L(180, VEXLDRV_CAPS_WATERMARK_IDS, VEXLDRV_STATUS_WATERMARK_SELECT, kValues, 176),
    L(188, VEXLDRV_CAPS_WATERMARK_NAMES, VEXLDRV_STATUS_WATERMARK_SELECT, VEXL_CAPS_NAME64, 176),
    V(196, VEXLDRV_CAPS_SHIFT_MARGIN, VEXLDRV_STATUS_MARGIN),
    V(200, VEXLDRV_CAPS_SHIFT_MARGIN_X_MAX, VEXLDRV_STATUS_MARGIN, 196),
    V(204, VEXLDRV_CAPS_SHIFT_MARGIN_X_MIN, VEXLDRV_STATUS_MARGIN, 196),
    V(208, VEXLDRV_CAPS_SHIFT_MARGIN_Y_MAX, VEXLDRV_STATUS_MARGIN, 196),
    V(212, VEXLDRV_CAPS_SHIFT_MARGIN_Y_MIN, VEXLDRV_STATUS_MARGIN, 196),
    L(216, VEXLDRV_CAPS_SORT_TYPES, VEXLDRV_STATUS_SORT, kValues),
    L(224, VEXLDRV_CAPS_STAPLE_TYPES, VEXLDRV_STATUS_STAPLE, kValues),
    L(232, VEXLDRV_CAPS_PUNCH_TYPES, VEXLDRV_STATUS_PUNCH, kValues),
    V(240, VEXLDRV_CAPS_OUTPUT_DIRECTION, VEXLDRV_STATUS_OUTPUT_DIRECTION),
    V(244, VEXLDRV_CAPS_OUTPUT_ORDER, VEXLDRV_STATUS_OUTPUT_ORDER),
    V(248, VEXLDRV_CAPS_WHITE_PAPER, VEXLDRV_STATUS_WHITE_PAPER),
    L(252, VEXLDRV_CAPS_EMULATIONS, VEXLDRV_STATUS_EMULATION, kValues),
    V(260, VEXLDRV_CAPS_USER_ID, VEXLDRV_STATUS_USER_ID),
    L(264, VEXLDRV_CAPS_PRINT_AREAS, VEXLDRV_STATUS_PRINT_AREA, kValues),
    V(272, VEXLDRV_CAPS_PAPER_ROTATION, VEXLDRV_STATUS_PAPER_ROTATION),
    V(276, VEXLDRV_CAPS_ACTION_MERGE, VEXLDRV_STATUS_ACTION_MERGE),
    V(280, VEXLDRV_CAPS_ACTION_PROOF, VEXLDRV_STATUS_ACTION_PROOF),
    V(284, VEXLDRV_CAPS_ACTION_SECURITY, VEXLDRV_STATUS_ACTION_SECURITY),
    V(288, VEXLDRV_CAPS_ACTION_STORED, VEXLDRV_STATUS_ACTION_STORED),
    V(292, VEXLDRV_CAPS_ACTION_OVERLAY, VEXLDRV_STATUS_ACTION_OVERLAY),
    L(296, VEXLDRV_CAPS_RESOLUTIONS, VEXLDRV_STATUS_RESOLUTION, kValues),
    V(304, VEXLDRV_CAPS_CMYK_PLANES, VEXLDRV_STATUS_CMYK_PLANES),
    L(308, VEXLDRV_CAPS_MARK_PAPER_TYPES, VEXLDRV_STATUS_MARK_PAPER, kValues),
    V(316, VEXLDRV_CAPS_RESERVED_57, VEXLDRV_STATUS_RESERVED_36),
    // From +320 on, API version 6 or later.
    L(320, VEXLDRV_CAPS_MODEL_STAPLE_TYPES, VEXLDRV_STATUS_STAPLE, kValues),
    L(328, VEXLDRV_CAPS_MODEL_PUNCH_TYPES, VEXLDRV_STATUS_PUNCH, kValues),
    V(336, VEXLDRV_CAPS_ADJUST_MODE, VEXLDRV_STATUS_ADJUST_MODE),
    V(340, VEXLDRV_CAPS_ADJUST_OBJECT, VEXLDRV_STATUS_ADJUST_OBJECT),
    L(344, VEXLDRV_CAPS_COLOR_MODES, VEXLDRV_STATUS_COLOR_MODE, kValues),
    V(352, VEXLDRV_CAPS_BRIGHTNESS, VEXLDRV_STATUS_BRIGHTNESS),
    V(356, VEXLDRV_CAPS_BRIGHTNESS_MAX, VEXLDRV_STATUS_BRIGHTNESS),
    V(360, VEXLDRV_CAPS_BRIGHTNESS_MIN, VEXLDRV_STATUS_BRIGHTNESS),
    V(364, VEXLDRV_CAPS_CONTRAST, VEXLDRV_STATUS_CONTRAST),
    V(368, VEXLDRV_CAPS_CONTRAST_MAX, VEXLDRV_STATUS_CONTRAST),
    V(372, VEXLDRV_CAPS_CONTRAST_MIN, VEXLDRV_STATUS_CONTRAST),
    V(376, VEXLDRV_CAPS_SATURATION, VEXLDRV_STATUS_SATURATION),
    V(380, VEXLDRV_CAPS_SATURATION_MAX, VEXLDRV_STATUS_SATURATION),
    V(384, VEXLDRV_CAPS_SATURATION_MIN, VEXLDRV_STATUS_SATURATION),
    V(388, VEXLDRV_CAPS_COLOR_BALANCE, VEXLDRV_STATUS_COLOR_BALANCE),
    V(392, VEXLDRV_CAPS_COLOR_BALANCE_MAX, VEXLDRV_STATUS_COLOR_BALANCE),
    V(396, VEXLDRV_CAPS_COLOR_BALANCE_MIN, VEXLDRV_STATUS_COLOR_BALANCE),
    L(400, VEXLDRV_CAPS_PRINT_MACROS, VEXLDRV_STATUS_PRINT_MACRO, kValues),
    L(408, VEXLDRV_CAPS_PRINT_MACRO_NAMES, VEXLDRV_STATUS_PRINT_MACRO, VEXL_CAPS_NAME64),
    L(416, VEXLDRV_CAPS_BALANCE_MACROS, VEXLDRV_STATUS_BALANCE_MACRO, kValues),
    L(424, VEXLDRV_CAPS_BALANCE_MACRO_NAMES, VEXLDRV_STATUS_BALANCE_MACRO, VEXL_CAPS_NAME64),
    V(432, VEXLDRV_CAPS_USE_USER_MACRO, VEXLDRV_STATUS_USE_USER_MACRO),
    L(436, VEXLDRV_CAPS_USER_MACROS, VEXLDRV_STATUS_USER_PRINT_MACRO, kValues),
    L(444, VEXLDRV_CAPS_USER_MACRO_NAMES, VEXLDRV_STATUS_USER_PRINT_MACRO, VEXL_CAPS_NAME64),
    V(452, VEXLDRV_CAPS_A4_FIT, VEXLDRV_STATUS_A4_FIT),
    V(456, VEXLDRV_CAPS_ECO_COLOR, VEXLDRV_STATUS_ECO_COLOR),
    V(460, VEXLDRV_CAPS_TONER_SAVE_PAGE, VEXLDRV_STATUS_TONER_SAVE),
    L(464, VEXLDRV_CAPS_TONER_SAVE_VALUES, VEXLDRV_STATUS_TONER_SAVE, kValues),
    V(472, VEXLDRV_CAPS_COLOR_REVISION, VEXLDRV_STATUS_COLOR_REVISION),
    V(476, VEXLDRV_CAPS_HEADER_FOOTER, VEXLDRV_STATUS_HEADER_FOOTER),
    V(480, VEXLDRV_CAPS_EMF_SPOOL, VEXLDRV_STATUS_EMF_SPOOL),
    V(484, VEXLDRV_CAPS_IMAGE_PRINT, VEXLDRV_STATUS_IMAGE_PRINT),
    V(488, VEXLDRV_CAPS_SELECTORS, VEXLDRV_STATUS_SELECTORS),
    L(492, VEXLDRV_CAPS_FOLD_TYPES, VEXLDRV_STATUS_FOLD, kValues),
    V(500, VEXLDRV_CAPS_SEPARATION_CYCLE_MAX, VEXLDRV_STATUS_SORT),
    L(504, VEXLDRV_CAPS_TWO_PLANE_STAMPS, VEXLDRV_STATUS_WATERMARK, kValues),
    V(512, VEXLDRV_CAPS_WATERMARK_ORDER, VEXLDRV_STATUS_WATERMARK),
    V(516, VEXLDRV_CAPS_HEADER_FOOTER_ORDER, VEXLDRV_STATUS_HEADER_FOOTER),
    V(520, VEXLDRV_CAPS_JOB_COMPLETE_NOTICE, VEXLDRV_STATUS_JOB_COMPLETE_NOTICE),
    V(524, VEXLDRV_CAPS_JOB_ERROR_NOTICE, VEXLDRV_STATUS_JOB_ERROR_NOTICE),
    V(528, VEXLDRV_CAPS_AUTHENTICATION_LEVEL, VEXLDRV_STATUS_AUTHENTICATION_MODE),
    V(532, VEXLDRV_CAPS_JOB_PASSWORD_LENGTH, VEXLDRV_STATUS_JOB_INFORMATION),
    V(536, VEXLDRV_CAPS_COLOR_MATCHING, VEXLDRV_STATUS_COLOR_MATCHING),
    L(540, VEXLDRV_CAPS_ICM_TYPES, VEXLDRV_STATUS_ICM_TYPE, kValues),
    L(548, VEXLDRV_CAPS_ICM_INTENTS, VEXLDRV_STATUS_ICM_INTENT, kValues),
    L(556, VEXLDRV_CAPS_ICM_INTENT_NAMES, VEXLDRV_STATUS_ICM_INTENT, VEXL_CAPS_NAME64),
    V(564, VEXLDRV_CAPS_PRINTER_SIDE, VEXLDRV_STATUS_PRINTER_SIDE),
    L(568, VEXLDRV_CAPS_COLOR_MATCHING_MODES, VEXLDRV_STATUS_COLOR_MATCHING_MODE, kValues),
    L(576, VEXLDRV_CAPS_COLOR_MATCHING_MODE_NAMES, VEXLDRV_STATUS_COLOR_MATCHING_MODE, VEXL_CAPS_NAME64),
    L(584, VEXLDRV_CAPS_PRESET_NUMBERS, VEXLDRV_STATUS_PRESET_NUMBER, kValues),
    L(592, VEXLDRV_CAPS_PRESET_NAMES, VEXLDRV_STATUS_PRESET_NUMBER, VEXL_CAPS_NAME64),
    V(600, VEXLDRV_CAPS_COPY_PROTECT, VEXLDRV_STATUS_COPY_PROTECT),
    V(604, VEXLDRV_CAPS_PREVIEW, VEXLDRV_STATUS_PREVIEW),
    V(608, VEXLDRV_CAPS_MANUAL_TRAY_ORIENTATION, VEXLDRV_STATUS_MANUAL_TRAY_ORIENTATION),
    V(612, VEXLDRV_CAPS_AUTHENTICATION_MODE, VEXLDRV_STATUS_AUTHENTICATION),
    V(616, VEXLDRV_CAPS_AUTHENTICATION_USER_NAME_LENGTH, VEXLDRV_STATUS_AUTHENTICATION),
    V(620, VEXLDRV_CAPS_AUTHENTICATION_PASSWORD_LENGTH, VEXLDRV_STATUS_AUTHENTICATION),
    L(624, VEXLDRV_CAPS_AUTHENTICATION_LEVELS, VEXLDRV_STATUS_NETWORK_KEY, kValues),
    L(632, VEXLDRV_CAPS_LOAD_SHARE_CODES, VEXLDRV_STATUS_LOAD_SHARE, kValues),
    V(640, VEXLDRV_CAPS_INDEX_ROTATION, VEXLDRV_STATUS_INDEX_ROTATION),
    V(644, VEXLDRV_CAPS_TRAY_INFORMATION, VEXLDRV_STATUS_TRAY_INFORMATION),
    V(648, VEXLDRV_CAPS_BACK_COVER, VEXLDRV_STATUS_BACK_COVER),
    V(652, VEXLDRV_CAPS_REVERSE_COVER, VEXLDRV_STATUS_REVERSE_COVER),
    V(656, VEXLDRV_CAPS_COVER_MEDIA_TYPES, VEXLDRV_STATUS_COVER_MEDIA_TYPES),
    V(660, VEXLDRV_CAPS_CHAPTERS, VEXLDRV_STATUS_CHAPTERS),
    V(664, VEXLDRV_CAPS_CHAPTERS_MAX, VEXLDRV_STATUS_CHAPTERS),
    V(668, VEXLDRV_CAPS_NUP_LAYOUT, VEXLDRV_STATUS_PAPER_ROTATION, 0, 14),
    V(672, VEXLDRV_CAPS_BOOK_LAYOUT, VEXLDRV_STATUS_PAPER_ROTATION, 0, 14),
    L(676, VEXLDRV_CAPS_DUPLEX_TYPES, VEXLDRV_STATUS_DUPLEX, kValues, 0, 14),
    L(684, VEXLDRV_CAPS_MODEL_DUPLEX_TYPES, VEXLDRV_STATUS_DUPLEX, kValues, 0, 14),
    L(692, VEXLDRV_CAPS_NUP_TYPES, VEXLDRV_STATUS_NUP, kValues, 0, 14),
    L(700, VEXLDRV_CAPS_NUP_TYPES_BY_KIND, VEXLDRV_STATUS_NUP, kValues, 0, 14),
    L(708, VEXLDRV_CAPS_COLORS, VEXLDRV_STATUS_COLOR, kValues, 0, 14),
    V(716, VEXLDRV_CAPS_EDGE_CORNER, VEXLDRV_STATUS_EDGE_CORNER),
    L(720, VEXLDRV_CAPS_CORNER_POSITIONS, VEXLDRV_STATUS_EDGE_CORNER, kValues),
    V(728, VEXLDRV_CAPS_MARGIN_OVERLAP, VEXLDRV_STATUS_MARGIN_OVERLAP),
    V(732, VEXLDRV_CAPS_CROP_MARKS, VEXLDRV_STATUS_CROP_MARKS),
    V(736, VEXLDRV_CAPS_CREEP_MARGIN, VEXLDRV_STATUS_CREEP_MARGIN),
    V(740, VEXLDRV_CAPS_CREEP_MARGIN_INSIDE_MAX, VEXLDRV_STATUS_CREEP_MARGIN, 736),
    V(744, VEXLDRV_CAPS_CREEP_MARGIN_INSIDE_MIN, VEXLDRV_STATUS_CREEP_MARGIN, 736),
    V(748, VEXLDRV_CAPS_CREEP_MARGIN_OUTSIDE_MAX, VEXLDRV_STATUS_CREEP_MARGIN, 736),
    V(752, VEXLDRV_CAPS_CREEP_MARGIN_OUTSIDE_MIN, VEXLDRV_STATUS_CREEP_MARGIN, 736),
    V(756, VEXLDRV_CAPS_PAPER_FACE, VEXLDRV_STATUS_PAPER_FACE),
    V(760, VEXLDRV_CAPS_PAGE_SEPARATION, VEXLDRV_STATUS_PAGE_SEPARATION),
    V(764, VEXLDRV_CAPS_NEAR_STANDARD, VEXLDRV_STATUS_NEAR_STANDARD),
    V(768, VEXLDRV_CAPS_REDUCE_FONT, VEXLDRV_STATUS_REDUCE_FONT),
    V(772, VEXLDRV_CAPS_ACTION_PAUSE, VEXLDRV_STATUS_ACTION_PAUSE),
    V(776, VEXLDRV_CAPS_ACTION_SAVE, VEXLDRV_STATUS_ACTION_SAVE),
    V(780, VEXLDRV_CAPS_ACTION_PRINT_AND_SAVE, VEXLDRV_STATUS_ACTION_PRINT_AND_SAVE),
    {784, VEXLDRV_CAPS_CUSTOM_SIZE_MAX_PAIR, VEXLDRV_STATUS_PAPER_SIZE, FieldKind::kPair, 8, 16, 0},
    {792, VEXLDRV_CAPS_CUSTOM_SIZE_MIN_PAIR, VEXLDRV_STATUS_PAPER_SIZE, FieldKind::kPair, 8, 16, 0},
    V(800, VEXLDRV_CAPS_FOLDING, VEXLDRV_STATUS_FOLDING),
    L(804, VEXLDRV_CAPS_MEDIA_TYPE_LONG_NAMES, VEXLDRV_STATUS_MEDIA_TYPE, VEXL_CAPS_NAME260, 0, 16),
};

// The first offset that needs API 6. FillRecord breaks here rather than skipping the row, so every
// later row is left out as well.
constexpr std::uint16_t kFirstVersion6Offset = 320;
// The only list whose negative count does not fail the build, and only when the source reports
// machineSubCode1. In that case its field is left as it was.
constexpr std::uint16_t kOptionalListCapability = VEXLDRV_CAPS_EMULATIONS;

// A record being built and every block allocated for it.
struct IssuedRecord {
    // The LowAlloc'd record. Its address is handed to the caller and is the key
    // ReleaseAllCapabilitiesRecord searches for.
    VEXLALLCAPS* record = nullptr;
    // The bitmap and every list array. The record holds their addresses, so they must live until
    // the record is released, and FreeIssued frees them with it.
    std::vector<void*> blocks;
};

// The records handed out and not yet released, shared by every instance of
// the process.
std::mutex& IssuedLock()
{
    // Function-local statics are built on first use, so the lock and the list exist before any
    // build or release touches them.
    static std::mutex lock;
    return lock;
}
std::vector<IssuedRecord>& IssuedRecords()
{
    // Touched only while IssuedLock is held.
    static std::vector<IssuedRecord> records;
    return records;
}

// Serves both a failed build and a release: it frees every block first, then the record. It then
// resets the entry to an empty record and an empty block list.
void FreeIssued(IssuedRecord& issued)
{
    for (void* block : issued.blocks) LowFree(block);
    LowFree(issued.record);
    issued = {};
}

// A byte view of the record, so the table's offsets are applied in bytes rather than in
// record-sized steps.
std::uint8_t* RecordBytes(VEXLALLCAPS* record)
{
    return reinterpret_cast<std::uint8_t*>(record);
}

// The record's address slots are 32 bits wide, so only the low 32 bits of the pointer are stored.
std::uint32_t LowAddress(const void* block)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block));
}

// Statuses are numbered from 1 and packed MSB-first. Status 1 is bit 0, mask 0x80 of byte 0;
// status 10 is bit 9, mask 0x40 of byte 1. A status past the bitmap answers false. Status 0 wraps
// bit to 0xFFFFFFFF, whose byte index is past any bitmap, so it too answers false.
bool IsStatusEnabled(const std::uint8_t* bitmap, std::uint32_t bitmapBytes, std::uint32_t status)
{
    const std::uint32_t bit = status - 1;
    if (bit / 8 >= bitmapBytes) return false;
    return (bitmap[bit / 8] & (0x80u >> (bit % 8))) != 0;
}

// Asks a list twice, into an array of exactly the first count; a second
// answer that is not in 1..count fails.
bool FillList(DriverContext* instance, const AllCapabilitiesSource& source, const AllCapsField& field,
              IssuedRecord& issued)
{
    std::uint8_t* at = RecordBytes(issued.record) + field.offset;
    // The first ask, with no buffer, returns the entry count.
    const std::int32_t count = source.ask(instance, field.capability, nullptr, 0);
    if (count < 0) return field.capability == kOptionalListCapability && source.machineSubCode1;
    // An empty list is not an error: the field's 8 bytes are left untouched and the build goes on.
    if (count == 0) return true;
    // For example, a value list of 5 entries gets 5 × 4 = 20 bytes.
    void* array = LowAlloc(static_cast<std::size_t>(count) * field.entrySize);
    if (array == nullptr) return false;
    // The capacity is the count just returned. Through AskThroughInterface, a list that has grown
    // since answers -1 instead of overrunning the array.
    const std::int32_t filled = source.ask(instance, field.capability, array, static_cast<std::uint32_t>(count));
    // The array is not yet in blocks, so it must be freed here. An answer of 0 is refused as well,
    // although a first answer of 0 was accepted.
    if (filled < 1 || filled > count) {
        LowFree(array);
        return false;
    }
    // Registered before the record points at it, so any later failure or the release frees it.
    issued.blocks.push_back(array);
    // The count goes at the field and the address at +4. This is why consecutive list rows in the
    // table sit 8 bytes apart.
    WriteLe32(at, static_cast<std::uint32_t>(filled));
    WriteLe32(at + 4, LowAddress(array));
    return true;
}

bool FillField(DriverContext* instance, const AllCapabilitiesSource& source, const AllCapsField& field,
               IssuedRecord& issued)
{
    std::uint8_t* at = RecordBytes(issued.record) + field.offset;
    switch (field.kind) {
    case FieldKind::kValue:
        // A negative answer is stored as its unsigned bit pattern; for example, -1 becomes
        // 0xFFFFFFFF.
        WriteLe32(at, static_cast<std::uint32_t>(source.ask(instance, field.capability, nullptr, 0)));
        return true;
    case FieldKind::kPair: {
        // Zero-filled, so a capability that writes nothing leaves 8 zero bytes in the record.
        std::uint8_t pair[8] = {};
        // Capacity 1 is one pair. The return value is not checked, so this path never fails the
        // build.
        source.ask(instance, field.capability, pair, 1);
        std::copy(pair, pair + sizeof pair, at);
        return true;
    }
    case FieldKind::kList:
        return FillList(instance, source, field, issued);
    }
    // Reached only for a kind value outside the enum.
    return false;
}

bool FillRecord(DriverContext* instance, const AllCapabilitiesSource& source, IssuedRecord& issued)
{
    // The first ask gives the bitmap's size in bytes; an answer below 1 fails the whole build.
    const std::int32_t bitmapBytes = source.ask(instance, VEXLDRV_CAPS_ENABLED_STATUSES, nullptr, 0);
    if (bitmapBytes < 1) return false;
    auto* bitmap = static_cast<std::uint8_t*>(LowAlloc(static_cast<std::size_t>(bitmapBytes)));
    if (bitmap == nullptr) return false;
    // Registered at once, so a failure on any later line frees the bitmap through FreeIssued.
    issued.blocks.push_back(bitmap);
    const std::int32_t answered =
        source.ask(instance, VEXLDRV_CAPS_ENABLED_STATUSES, bitmap, static_cast<std::uint32_t>(bitmapBytes));
    // Later status tests are limited to the bytes actually answered, not to the size first
    // reported.
    if (answered < 1 || answered > bitmapBytes) return false;
    WriteLe32(RecordBytes(issued.record), LowAddress(bitmap));

    const std::uint8_t* recordBytes = RecordBytes(issued.record);
    for (const AllCapsField& field : kAllCapsFields) {
        // This is a break, not a continue: it depends on the table's ascending offsets, so nothing
        // after offset 320 is asked below API 6.
        if (field.offset >= kFirstVersion6Offset && source.apiVersion < 6) break;
        // Rows with minApi 14 or 16 are skipped on older APIs, but later rows are still read.
        if (field.minApi != 0 && source.apiVersion < field.minApi) continue;
        if (!IsStatusEnabled(bitmap, static_cast<std::uint32_t>(answered), field.status)) continue;
        // Reads a field filled earlier in this same loop. For example, the shift margin limits at
        // 200 to 212 are asked only when the answer stored at 196 is not 0.
        if (field.requireOffset != 0 && ReadLe32(recordBytes + field.requireOffset) == 0) continue;
        // A single failing field abandons the whole record.
        if (!FillField(instance, source, field, issued)) return false;
    }
    return true;
}

}  // namespace

VEXLALLCAPS* BuildAllCapabilitiesRecord(DriverContext* instance, const AllCapabilitiesSource& source)
{
    // Without an ask function nothing can be filled, so no record is allocated.
    if (source.ask == nullptr) return nullptr;
    IssuedRecord issued;
    issued.record = static_cast<VEXLALLCAPS*>(LowAlloc(sizeof(VEXLALLCAPS)));
    if (issued.record == nullptr) return nullptr;
    // On failure, the record and every block allocated so far are freed, and the caller sees
    // nullptr.
    if (!FillRecord(instance, source, issued)) {
        FreeIssued(issued);
        return nullptr;
    }
    // The pointer is taken before the move below empties issued.
    VEXLALLCAPS* record = issued.record;
    // Only the registration is locked; the fill above runs without the lock, so slow capability
    // handlers do not block other builds or releases.
    std::lock_guard guard(IssuedLock());
    IssuedRecords().push_back(std::move(issued));
    return record;
}

std::uint32_t ReleaseAllCapabilitiesRecord(const void* record)
{
    // Every outcome answers 1, whether the record is null, unknown or freed.
    if (record == nullptr) return 1;
    IssuedRecord issued;
    {
        std::lock_guard guard(IssuedLock());
        auto& records = IssuedRecords();
        auto it = std::find_if(records.begin(), records.end(),
                               [record](const IssuedRecord& r) { return r.record == record; });
        // A pointer never issued, or one already released, is not found and nothing is freed. A
        // second release of the same record is therefore a no-op.
        if (it == records.end()) return 1;
        // Moved out under the lock and freed after the lock is dropped, so LowFree never runs
        // while the lock is held.
        issued = std::move(*it);
        records.erase(it);
    }
    FreeIssued(issued);
    return 1;
}

namespace {

// A capability as VEXLDrvGetCaps answers it, with its gates; a list's fill
// goes to the handler with the room the count left for it, so that a list
// that grew since (another process writes the settings INI) answers -1
// instead of running past its array.
std::int32_t AskThroughInterface(DriverContext* instance, std::uint32_t id, void* buffer, std::uint32_t capacity)
{
    // The bitmap question is answered into a local of kIdBitmapBytes. A null buffer asks only for
    // the size, so no local is passed to GetEnabledStatusBitmap then.
    if (id == VEXLDRV_CAPS_ENABLED_STATUSES) {
        std::uint8_t bitmap[kIdBitmapBytes] = {};
        const std::uint32_t bytes = GetEnabledStatusBitmap(buffer == nullptr ? nullptr : bitmap);
        if (buffer == nullptr) return static_cast<std::int32_t>(bytes);
        // This answers -1 when the caller's room, or the local copy, is smaller than the bitmap.
        if (bytes > capacity || bytes > sizeof bitmap) return -1;
        std::memcpy(buffer, bitmap, bytes);
        return static_cast<std::int32_t>(bytes);
    }
    // A capability not enabled for the API answers 0. FillList treats that as an empty list, and a
    // value field gets 0.
    if (!IsApiIdEnabled(kApiKindCapability, id)) return 0;
    // Count queries and the two pair capabilities go to DispatchCapability with no capacity. A
    // pair fill passes capacity 1, which is a pair count, not an entry count the bounded handler
    // could use.
    if (buffer == nullptr || id == VEXLDRV_CAPS_CUSTOM_SIZE_MAX_PAIR || id == VEXLDRV_CAPS_CUSTOM_SIZE_MIN_PAIR) {
        return static_cast<std::int32_t>(DispatchCapability(instance, id, buffer));
    }
    // List fills go to the bounded handler with the room FillList allocated.
    return RunCapabilityHandlerBounded(instance, id, buffer, capacity);
}

}  // namespace

std::uint32_t HandleAllCapabilitiesRequest(DriverContext* instance, std::uint32_t id, void* buffer)
{
    // Here the buffer is a record returned earlier by this function, and it is released instead of
    // built.
    if (id == VEXL_CAPS_FREE_ALL) return ReleaseAllCapabilitiesRecord(buffer);
    // The fills run the handlers directly: the printer stays open for the
    // whole build.
    InstancePrinter printer(instance);
    // A null model record counts as sub-code 0, so the emulations list is not optional then.
    const bool subCode1 = instance->modelRecord != nullptr && instance->modelRecord->machineSubCode == 1;
    // Nothing is built unless the printer opened.
    VEXLALLCAPS* record =
        printer.IsOpen()
            ? BuildAllCapabilitiesRecord(
                  instance, {AskThroughInterface, static_cast<std::uint32_t>(GetApiVersionInForce()), subCode1})
            : nullptr;
    // Both a failed open and a failed build set the same error and answer 0.
    if (record == nullptr) {
        SetApiLastError(instance, kApiErrorFailure);
        return 0;
    }
    // Passing this value back as the buffer with VEXL_CAPS_FREE_ALL releases the record and its
    // blocks.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record));
}

}  // namespace vexl::api
