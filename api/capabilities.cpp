// The capability table: every capability identifier with its handler, in
// both the bounded form (the caller's buffer has a capacity) and the form
// that the descriptor tables hand out. The handlers are in
// capabilities_*.cpp, one file a subject, and compute every answer from the
// instance's context.
#include "api/capabilities.h"

#include "api/capabilities_color.h"
#include "api/capabilities_finishing.h"
#include "api/capabilities_jobs.h"
#include "api/capabilities_paper.h"
#include "api/capability_support.h"
#include "api/handler_rows.h"

#include <algorithm>
#include <array>

namespace vexl::api {

namespace {

using namespace caps;

// ================================ the table ================================================

template <BoundedCapabilityHandler Handler> int Unbounded(DriverContext* instance, std::uint32_t id, void* buffer)
{
    // Adapts a bounded handler to the unbounded signature by giving it kUnboundedEntries as its
    // capacity. Descriptor-table callers get no list limit.
    return Handler(instance, id, CapabilityBuffer{buffer, kUnboundedEntries});
}

// Keeps both forms of a handler on the same row, so the two exported views cannot disagree about
// which handler serves an id.
struct CapabilityRow {
    std::uint32_t id;
    BoundedCapabilityHandler bounded;
    CapabilityHandler handler;
};

// Each distinct handler gets one Unbounded<Handler> instantiation, and every row naming that
// handler shares it.
template <BoundedCapabilityHandler Handler> constexpr CapabilityRow Row(std::uint32_t id)
{
    return CapabilityRow{id, Handler, &Unbounded<Handler>};
}

// Ids are looked up by a linear search that returns the first match, so a repeated id would hide
// its later rows. An id with no row answers 0. Many rows share one handler, for example
// AnswerMargin or AnswerItemTest, which receives the id to tell them apart.
// VEXLDRV_CAPS_ENABLED_STATUSES has no row here; AskThroughInterface answers it itself.
constexpr CapabilityRow kCapabilityRows[] = {
    Row<AnswerOne>(VEXLDRV_CAPS_SUPPORTED),
    Row<AnswerAllowedValues>(VEXLDRV_CAPS_PAPER_SOURCES),
    Row<AnswerAllowedNames>(VEXLDRV_CAPS_PAPER_SOURCE_NAMES),
    Row<AnswerAllowedValues>(VEXLDRV_CAPS_MEDIA_TYPES),
    Row<AnswerAllowedNames>(VEXLDRV_CAPS_MEDIA_TYPE_NAMES),
    Row<AnswerAllowedValues>(VEXLDRV_CAPS_OUTPUT_TRAYS),
    Row<AnswerAllowedNames>(VEXLDRV_CAPS_OUTPUT_TRAY_NAMES),
    Row<AnswerColorOffered>(VEXLDRV_CAPS_COLOR),
    Row<AnswerLandscape>(VEXLDRV_CAPS_LANDSCAPE),
    Row<AnswerPaperIds>(VEXLDRV_CAPS_PAPERS),
    Row<AnswerPaperNames>(VEXLDRV_CAPS_PAPER_NAMES),
    Row<AnswerPaperSizes>(VEXLDRV_CAPS_PAPER_SIZES),
    Row<AnswerPaperExtentPacked>(VEXLDRV_CAPS_CUSTOM_SIZE_MAX),
    Row<AnswerPaperExtentPacked>(VEXLDRV_CAPS_CUSTOM_SIZE_MIN),
    Row<AnswerAllowedValues>(VEXLDRV_CAPS_OUTPUT_PAPERS),
    Row<AnswerAllowedNames>(VEXLDRV_CAPS_OUTPUT_PAPER_NAMES),
    Row<AnswerMaxCopies>(VEXLDRV_CAPS_COPIES_MAX),
    Row<AnswerPrintMethods>(VEXLDRV_CAPS_PRINT_METHODS),
    Row<AnswerScaleOffered>(VEXLDRV_CAPS_SCALE),
    Row<AnswerScaleRange>(VEXLDRV_CAPS_SCALE_MAX),
    Row<AnswerScaleRange>(VEXLDRV_CAPS_SCALE_MIN),
    Row<AnswerCover>(VEXLDRV_CAPS_COVER),
    Row<AnswerMark>(VEXLDRV_CAPS_MARK_PAPER),
    Row<AnswerOne>(VEXLDRV_CAPS_RESERVED_24),
    Row<AnswerDuplexOffered>(VEXLDRV_CAPS_DUPLEX),
    Row<AnswerMargin>(VEXLDRV_CAPS_MARGIN_ODD_MAX),
    Row<AnswerMargin>(VEXLDRV_CAPS_MARGIN_ODD_MIN),
    Row<AnswerMargin>(VEXLDRV_CAPS_MARGIN_EVEN_MAX),
    Row<AnswerMargin>(VEXLDRV_CAPS_MARGIN_EVEN_MIN),
    Row<AnswerWatermarkKinds>(VEXLDRV_CAPS_WATERMARK_KINDS),
    Row<AnswerItemTest>(VEXLDRV_CAPS_WATERMARK),
    Row<AnswerWatermarkIds>(VEXLDRV_CAPS_WATERMARK_IDS),
    Row<AnswerWatermarkNames>(VEXLDRV_CAPS_WATERMARK_NAMES),
    Row<AnswerShiftMarginOffered>(VEXLDRV_CAPS_SHIFT_MARGIN),
    Row<AnswerMargin>(VEXLDRV_CAPS_SHIFT_MARGIN_X_MAX),
    Row<AnswerMargin>(VEXLDRV_CAPS_SHIFT_MARGIN_X_MIN),
    Row<AnswerMargin>(VEXLDRV_CAPS_SHIFT_MARGIN_Y_MAX),
    Row<AnswerMargin>(VEXLDRV_CAPS_SHIFT_MARGIN_Y_MIN),
    Row<AnswerAllowedValues>(VEXLDRV_CAPS_SORT_TYPES),
    Row<AnswerAllowedValues>(VEXLDRV_CAPS_STAPLE_TYPES),
    Row<AnswerAllowedValues>(VEXLDRV_CAPS_PUNCH_TYPES),
    Row<AnswerItemTest>(VEXLDRV_CAPS_OUTPUT_DIRECTION),
    Row<AnswerItemTest>(VEXLDRV_CAPS_OUTPUT_ORDER),
    Row<AnswerItemTest>(VEXLDRV_CAPS_WHITE_PAPER),
    Row<AnswerEmulations>(VEXLDRV_CAPS_EMULATIONS),
    Row<AnswerItemTest>(VEXLDRV_CAPS_USER_ID),
    Row<AnswerItemList>(VEXLDRV_CAPS_PRINT_AREAS),
    Row<AnswerItemTest>(VEXLDRV_CAPS_PAPER_ROTATION),
    Row<AnswerJobBinder>(VEXLDRV_CAPS_ACTION_MERGE),
    Row<AnswerHardDisk>(VEXLDRV_CAPS_ACTION_PROOF),
    Row<AnswerHardDisk>(VEXLDRV_CAPS_ACTION_SECURITY),
    Row<AnswerItemTest>(VEXLDRV_CAPS_ACTION_STORED),
    Row<AnswerItemTest>(VEXLDRV_CAPS_ACTION_OVERLAY),
    Row<AnswerResolutionCodes>(VEXLDRV_CAPS_RESOLUTIONS),
    Row<AnswerItemTest>(VEXLDRV_CAPS_CMYK_PLANES),
    Row<AnswerMarkPapers>(VEXLDRV_CAPS_MARK_PAPER_TYPES),
    Row<AnswerApiOption57>(VEXLDRV_CAPS_RESERVED_57),
    Row<AnswerItemTest>(VEXLDRV_CAPS_ADJUST_MODE),
    Row<AnswerColorModes>(VEXLDRV_CAPS_COLOR_MODES),
    Row<AnswerItemTest>(VEXLDRV_CAPS_BRIGHTNESS),
    Row<AnswerItemTest>(VEXLDRV_CAPS_CONTRAST),
    Row<AnswerItemTest>(VEXLDRV_CAPS_SATURATION),
    Row<AnswerItemTest>(VEXLDRV_CAPS_COLOR_BALANCE),
    Row<AnswerFinishingList>(VEXLDRV_CAPS_MODEL_STAPLE_TYPES),
    Row<AnswerFinishingList>(VEXLDRV_CAPS_MODEL_PUNCH_TYPES),
    Row<AnswerItemTest>(VEXLDRV_CAPS_A4_FIT),
    Row<AnswerItemTest>(VEXLDRV_CAPS_COLOR_REVISION),
    Row<AnswerItemTest>(VEXLDRV_CAPS_HEADER_FOOTER),
    Row<AnswerItemTest>(VEXLDRV_CAPS_EMF_SPOOL),
    Row<AnswerItemTest>(VEXLDRV_CAPS_IMAGE_PRINT),
    Row<AnswerFromVersion>(VEXLDRV_CAPS_SELECTORS),
    Row<AnswerFoldTypes>(VEXLDRV_CAPS_FOLD_TYPES),
    Row<AnswerSeparationCycle>(VEXLDRV_CAPS_SEPARATION_CYCLE_MAX),
    Row<AnswerTwoPlaneStamps>(VEXLDRV_CAPS_TWO_PLANE_STAMPS),
    Row<AnswerItemTest>(VEXLDRV_CAPS_WATERMARK_ORDER),
    Row<AnswerItemTest>(VEXLDRV_CAPS_HEADER_FOOTER_ORDER),
    Row<AnswerItemTest>(VEXLDRV_CAPS_JOB_COMPLETE_NOTICE),
    Row<AnswerItemTest>(VEXLDRV_CAPS_JOB_ERROR_NOTICE),
    Row<AnswerAuthenticationLevel>(VEXLDRV_CAPS_AUTHENTICATION_LEVEL),
    Row<AnswerTextLength>(VEXLDRV_CAPS_JOB_PASSWORD_LENGTH),
    Row<AnswerItemTest>(VEXLDRV_CAPS_COPY_PROTECT),
    Row<AnswerPresetNumbers>(VEXLDRV_CAPS_PRESET_NUMBERS),
    Row<AnswerPresetNames>(VEXLDRV_CAPS_PRESET_NAMES),
    Row<AnswerItemTest>(VEXLDRV_CAPS_PREVIEW),
    Row<AnswerItemTest>(VEXLDRV_CAPS_MANUAL_TRAY_ORIENTATION),
    Row<AnswerAuthenticationMode>(VEXLDRV_CAPS_AUTHENTICATION_MODE),
    Row<AnswerTextLength>(VEXLDRV_CAPS_AUTHENTICATION_USER_NAME_LENGTH),
    Row<AnswerTextLength>(VEXLDRV_CAPS_AUTHENTICATION_PASSWORD_LENGTH),
    Row<AnswerAuthenticationLevels>(VEXLDRV_CAPS_AUTHENTICATION_LEVELS),
    Row<AnswerLoadShareCodes>(VEXLDRV_CAPS_LOAD_SHARE_CODES),
    Row<AnswerItemTest>(VEXLDRV_CAPS_INDEX_ROTATION),
    Row<AnswerFromVersion>(VEXLDRV_CAPS_TRAY_INFORMATION),
    Row<AnswerItemTest>(VEXLDRV_CAPS_BACK_COVER),
    Row<AnswerItemTest>(VEXLDRV_CAPS_REVERSE_COVER),
    Row<AnswerCoverMedia>(VEXLDRV_CAPS_COVER_MEDIA_TYPES),
    Row<AnswerItemTest>(VEXLDRV_CAPS_CHAPTERS),
    Row<AnswerChapterMax>(VEXLDRV_CAPS_CHAPTERS_MAX),
    Row<AnswerItemTest>(VEXLDRV_CAPS_NUP_LAYOUT),
    Row<AnswerItemTest>(VEXLDRV_CAPS_BOOK_LAYOUT),
    Row<AnswerDuplexTypes>(VEXLDRV_CAPS_DUPLEX_TYPES),
    Row<AnswerDuplexTypes>(VEXLDRV_CAPS_MODEL_DUPLEX_TYPES),
    Row<AnswerNupTypes>(VEXLDRV_CAPS_NUP_TYPES),
    Row<AnswerNupTypesByKind>(VEXLDRV_CAPS_NUP_TYPES_BY_KIND),
    Row<AnswerColorValues>(VEXLDRV_CAPS_COLORS),
    Row<AnswerItemTest>(VEXLDRV_CAPS_EDGE_CORNER),
    Row<AnswerCornerPositions>(VEXLDRV_CAPS_CORNER_POSITIONS),
    Row<AnswerMarginOverlap>(VEXLDRV_CAPS_MARGIN_OVERLAP),
    Row<AnswerItemTest>(VEXLDRV_CAPS_CROP_MARKS),
    Row<AnswerItemTest>(VEXLDRV_CAPS_CREEP_MARGIN),
    Row<AnswerMargin>(VEXLDRV_CAPS_CREEP_MARGIN_INSIDE_MAX),
    Row<AnswerMargin>(VEXLDRV_CAPS_CREEP_MARGIN_INSIDE_MIN),
    Row<AnswerMargin>(VEXLDRV_CAPS_CREEP_MARGIN_OUTSIDE_MAX),
    Row<AnswerMargin>(VEXLDRV_CAPS_CREEP_MARGIN_OUTSIDE_MIN),
    Row<AnswerItemTest>(VEXLDRV_CAPS_PAPER_FACE),
    Row<AnswerPageSeparation>(VEXLDRV_CAPS_PAGE_SEPARATION),
    Row<AnswerItemTest>(VEXLDRV_CAPS_NEAR_STANDARD),
    Row<AnswerItemTest>(VEXLDRV_CAPS_REDUCE_FONT),
    Row<AnswerItemTest>(VEXLDRV_CAPS_ACTION_PAUSE),
    Row<AnswerItemTest>(VEXLDRV_CAPS_ACTION_SAVE),
    Row<AnswerItemTest>(VEXLDRV_CAPS_ACTION_PRINT_AND_SAVE),
    Row<AnswerPaperExtentPair>(VEXLDRV_CAPS_CUSTOM_SIZE_MAX_PAIR),
    Row<AnswerPaperExtentPair>(VEXLDRV_CAPS_CUSTOM_SIZE_MIN_PAIR),
    Row<AnswerFolding>(VEXLDRV_CAPS_FOLDING),
    Row<AnswerAllowedNames>(VEXLDRV_CAPS_MEDIA_TYPE_LONG_NAMES),
    Row<AnswerItemTest>(VEXLDRV_CAPS_ADJUST_OBJECT),
    Row<AnswerAdjustLimit>(VEXLDRV_CAPS_BRIGHTNESS_MAX),
    Row<AnswerAdjustLimit>(VEXLDRV_CAPS_BRIGHTNESS_MIN),
    Row<AnswerAdjustLimit>(VEXLDRV_CAPS_CONTRAST_MAX),
    Row<AnswerAdjustLimit>(VEXLDRV_CAPS_CONTRAST_MIN),
    Row<AnswerAdjustLimit>(VEXLDRV_CAPS_SATURATION_MAX),
    Row<AnswerAdjustLimit>(VEXLDRV_CAPS_SATURATION_MIN),
    Row<AnswerAdjustLimit>(VEXLDRV_CAPS_COLOR_BALANCE_MAX),
    Row<AnswerAdjustLimit>(VEXLDRV_CAPS_COLOR_BALANCE_MIN),
    Row<AnswerPickOneList>(VEXLDRV_CAPS_PRINT_MACROS),
    Row<AnswerMacroNames>(VEXLDRV_CAPS_PRINT_MACRO_NAMES),
    Row<AnswerPickOneList>(VEXLDRV_CAPS_BALANCE_MACROS),
    Row<AnswerMacroNames>(VEXLDRV_CAPS_BALANCE_MACRO_NAMES),
    Row<AnswerItemTest>(VEXLDRV_CAPS_USE_USER_MACRO),
    Row<AnswerUserMacros>(VEXLDRV_CAPS_USER_MACROS),
    Row<AnswerUserMacroNames>(VEXLDRV_CAPS_USER_MACRO_NAMES),
    Row<AnswerItemTest>(VEXLDRV_CAPS_ECO_COLOR),
    Row<AnswerTonerSavePage>(VEXLDRV_CAPS_TONER_SAVE_PAGE),
    Row<AnswerTonerSaveValues>(VEXLDRV_CAPS_TONER_SAVE_VALUES),
    Row<AnswerColorMatchingOffered>(VEXLDRV_CAPS_COLOR_MATCHING),
    Row<AnswerIcmList>(VEXLDRV_CAPS_ICM_TYPES),
    Row<AnswerIcmList>(VEXLDRV_CAPS_ICM_INTENTS),
    Row<AnswerIcmIntentNames>(VEXLDRV_CAPS_ICM_INTENT_NAMES),
    Row<AnswerItemTest>(VEXLDRV_CAPS_PRINTER_SIDE),
    Row<AnswerColorMatchingModes>(VEXLDRV_CAPS_COLOR_MATCHING_MODES),
    Row<AnswerColorMatchingNames>(VEXLDRV_CAPS_COLOR_MATCHING_MODE_NAMES),
    Row<AnswerMachineColor>(VEXLDRV_CAPS_EXTRA),
};

// Built at compile time, in the same order and with the same size as kCapabilityRows, keeping only
// the id and the bounded handler.
constexpr auto kBoundedRows = [] {
    std::array<BoundedCapabilityRow, std::size(kCapabilityRows)> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = {kCapabilityRows[i].id, kCapabilityRows[i].bounded};
    return rows;
}();

// Built at compile time in the same order, keeping only the id and the unbounded adapter.
constexpr auto kHandlerRows = [] {
    std::array<CapabilityHandlerRow, std::size(kCapabilityRows)> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = {kCapabilityRows[i].id, kCapabilityRows[i].handler};
    return rows;
}();

// A linear scan over every row; it returns the first row whose id matches, or nullptr when none
// does.
const CapabilityRow* FindCapabilityRow(std::uint32_t id)
{
    for (const CapabilityRow& row : kCapabilityRows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

}  // namespace

// A view of a static constexpr array, valid for the program's lifetime and never reallocated.
std::span<const CapabilityHandlerRow> CapabilityHandlerRows()
{
    return kHandlerRows;
}

// The same rows as CapabilityHandlerRows, in the same order, but with the bounded handlers.
std::span<const BoundedCapabilityRow> BoundedCapabilityRows()
{
    return kBoundedRows;
}

// Passes no real limit: the handler may write any number of entries into buffer.
int RunCapabilityHandler(DriverContext* instance, std::uint32_t id, void* buffer)
{
    return RunCapabilityHandlerBounded(instance, id, buffer, kUnboundedEntries);
}

int RunCapabilityHandlerBounded(DriverContext* instance, std::uint32_t id, void* buffer, std::uint32_t capacity)
{
    // A null instance answers -1 before any lookup, so handlers can dereference instance freely.
    if (instance == nullptr) return -1;
    const CapabilityRow* row = FindCapabilityRow(id);
    // An id missing from the table answers 0, which callers read as an empty list or a zero value.
    if (row == nullptr) return 0;
    // The handler gets the buffer together with its capacity, and answers -1 rather than writing
    // past capacity entries.
    return row->bounded(instance, id, CapabilityBuffer{buffer, capacity});
}

// values must not be null. It is cleared first, so it is empty whenever the answer is 0 or -1.
int GetCapabilityValues(DriverContext* instance, std::uint32_t id, ValueList* values)
{
    values->clear();
    // A null buffer asks only for the count.
    const int count = RunCapabilityHandler(instance, id, nullptr);
    if (count <= 0) return count;
    values->resize(static_cast<std::size_t>(count));
    // The handler writes directly into the vector's storage, which was just sized to count
    // entries.
    const int filled = RunCapabilityHandlerBounded(instance, id, values->data(), static_cast<std::uint32_t>(count));
    // The fill must match the count exactly, which is stricter than FillList's 1..count. If the
    // list changes between the two calls, the result is -1 and values is left empty.
    if (filled != count) {
        values->clear();
        return -1;
    }
    return count;
}

// Answers FALSE when the handler fails or the list is empty.
BOOL IsValueInCapabilityList(DriverContext* instance, std::uint32_t id, std::uint32_t value)
{
    ValueList values;
    // For example, if the list is {3, 7, 9}, value 7 gives TRUE and value 4 gives FALSE.
    if (GetCapabilityValues(instance, id, &values) <= 0) return FALSE;
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace vexl::api
