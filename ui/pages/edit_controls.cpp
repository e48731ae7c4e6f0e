// The handlers of the text edits, the number edit and the range controls.
#include "ui/pages/edit_controls.h"

#include "common/core/devmode_services.h"
#include "common/core/free_size_limits.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/languages.h"
#include "common/core/module_events.h"
#include "common/core/textconv.h"
#include "common/core/unit_conversions.h"
#include "common/model/compiled_model.h"
#include "common/model/ui_lookup.h"
#include "common/storage/resources.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/modules.h"
#include "platform/property_sheets.h"
#include "platform/text.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/pictures.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/pages/value_change.h"
#include "ui/services/controls.h"
#include "ui/services/messages.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vexl::ui {
namespace {

constexpr int kTextChars = 1025;
constexpr int kUnitChars = 16;
constexpr int kFormattedChars = 32;
constexpr int kPlainNumberEditChars = 6;
constexpr int kPathTextChars = 260;

// Control flags of a PageItem.
constexpr std::uint32_t kFlagSizeValue = 0x80000000;
constexpr std::uint32_t kFlagPathText = 0x400000;
constexpr std::uint32_t kFlagKeepSpaces = 0x800000;
// Bit 31 of a descriptor's event mask: the value is a length in 1,200-dpi dots.
constexpr std::uint32_t kEventMaskDisplaySize = 0x80000000;

constexpr std::uint16_t kPasswordDisplay = 0x100;
constexpr std::uint16_t kExtraDataRestrictionMarker = 4;
constexpr std::uint16_t kExtraDataSlider = 3;
constexpr std::uint16_t kSliderType = 84;
constexpr std::uint16_t kReversibleBarType = 82;
constexpr std::uint16_t kNumberEditType = 63;
// The sheet-button style of the slider's arrows and thumb: a raised frame.
constexpr std::uint32_t kRaisedButton = 2;

// Type codes of the descriptor's type word.
constexpr std::uint32_t kTypeCodeSigned16 = 2;
constexpr std::uint32_t kTypeCodeUnsigned16 = 5;
constexpr std::uint32_t kTypeCodeWideText = 8;
constexpr std::uint32_t kTypeCodeWideTextFixed = 11;
constexpr std::uint32_t kLastNumberTypeCode = 6;
constexpr std::uint32_t kStringCharactersNotKept = 10080;
constexpr std::uint32_t kStringBlanksOnly = 10092;

// The largest whole millimetres and inches whose dot count still fits a
// signed 32-bit value.
constexpr std::int64_t kMaxWholeMillimetres = 45455070;
constexpr std::int64_t kMaxWholeInches = 1789569;

// Defaults of the range controls without a value record.
constexpr int kSpinMinimum = -100;
constexpr int kSpinMaximum = 100;
constexpr int kSpinPageStep = 10;
constexpr int kBarMinimum = 0;
constexpr int kBarMaximum = 200;
constexpr int kBarLineStep = 1;
constexpr int kBarPageStep = 10;

// The pages of the custom paper size, where a commit clamps to the limits.
constexpr std::uint16_t kCustomSizePages[] = {1017, 1041};

// A fixed-point number read from a text: saturated far beyond the 32-bit
// range, so that the callers can tell a value that does not fit.
constexpr std::int64_t kParseCeiling = std::int64_t{1} << 48;

struct ParsedNumber {
    std::int64_t value;
    bool found;
    // The text is one number as the edit shows numbers: blanks, a sign,
    // digits, the machine's decimal separator with no more decimals than
    // the edit shows, then at most its unit. Anything else (a second sign,
    // the other separator, a decimal more) is no number the edit takes.
    bool exact;
};

int DecimalsOf(std::uint32_t divisor)
{
    int decimals = 0;
    for (std::uint32_t d = divisor; d > 1; d /= 10) ++decimals;
    return decimals;
}

ParsedNumber ParseWide(DriverContext* context, const WCHAR* text, std::uint32_t divisor)
{
    if (text == nullptr) return {0, false, false};
    const int decimals = DecimalsOf(divisor);
    const WCHAR separator = context != nullptr && UsesDecimalComma(context) ? u',' : u'.';
    const auto isDigit = [](WCHAR c) { return c >= u'0' && c <= u'9'; };
    const auto isNumberMark = [&](WCHAR c) { return isDigit(c) || c == u'-' || c == u'.' || c == u','; };
    bool negative = false;
    bool exact = true;
    int signs = 0;
    const WCHAR* at = text;
    for (; *at != 0 && !isDigit(*at); ++at) {
        if (*at == u'-') {
            negative = true;
            ++signs;
        } else if (*at != u' ') {
            exact = false;
        }
    }
    if (*at == 0) return {0, false, false};
    if (signs > 1) exact = false;
    std::int64_t value = 0;
    for (; isDigit(*at); ++at) value = std::min(value * 10 + (*at - u'0'), kParseCeiling);
    int read = 0;
    if (*at == separator) {
        ++at;
        if (decimals == 0 || !isDigit(*at)) exact = false;
        for (; read < decimals && isDigit(*at); ++at, ++read)
            value = std::min(value * 10 + (*at - u'0'), kParseCeiling);
    }
    for (const WCHAR* rest = at; *rest != 0; ++rest)
        if (isNumberMark(*rest)) exact = false;
    for (; read < decimals; ++read) value = std::min(value * 10, kParseCeiling);
    return {negative ? -value : value, true, exact};
}

std::int32_t Saturate32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

HWND WindowOf(const PageItem* item)
{
    return item != nullptr ? static_cast<HWND>(item->window) : nullptr;
}

SettingItemDescriptor* DescriptorOf(DriverContext* context, const PageItem* item)
{
    if (context == nullptr || item == nullptr || item->item == nullptr) return nullptr;
    return FindItem(context, item->item->id);
}

bool IsSizeControl(const PageItem* item, const SettingItemDescriptor* descriptor)
{
    return (item->flags & kFlagSizeValue) != 0 ||
           (descriptor != nullptr && (descriptor->eventMask & kEventMaskDisplaySize) != 0);
}

bool IsHidden(const PageItem* item)
{
    return (item->state & kItemHiddenMask) != 0;
}

bool IsDisabled(const PageItem* item)
{
    return ((item->state >> kItemDisabledShift) & 0x3) != 0;
}

bool IsFreshlyChanged(const SettingItemDescriptor* descriptor)
{
    return descriptor != nullptr && (descriptor->stateBits & kItemChangeMarkMask) == 1;
}

void MarkFreshlyChanged(SettingItemDescriptor* descriptor)
{
    descriptor->stateBits = static_cast<std::uint16_t>((descriptor->stateBits & ~kItemChangeMarkMask) | 1);
}

// The NumericValue record of the control's Numeric entry.
std::optional<model::NumericRecord> NumericRangeOf(DriverContext* context, const PageItem* item)
{
    if (context == nullptr || context->compiledModel == nullptr) return std::nullopt;
    const model::UiEntryRecord entry = ReadContextUiEntry(context, GetControlUiEntry(context, item));
    if (model::UiKind(entry.type) != model::kUiNumeric || entry.options == 0) return std::nullopt;
    return model::ReadNumericRecord(context->compiledModel, entry.options);
}

std::optional<model::StringRecord> StringRecordOf(DriverContext* context, const PageItem* item)
{
    if (context == nullptr || context->compiledModel == nullptr) return std::nullopt;
    const model::UiEntryRecord entry = ReadContextUiEntry(context, GetControlUiEntry(context, item));
    if (model::UiKind(entry.type) != model::kUiString || entry.options == 0) return std::nullopt;
    return model::ReadStringRecord(context->compiledModel, entry.options);
}

// The decimal divisor of a value record (the fifth quoted number); 0 or 1 for integers.
std::uint16_t DivisorOf(const std::optional<model::NumericRecord>& range)
{
    return range ? range->moreValues[0] : 0;
}

// The setting's value as the control compares it: 16-bit settings by their low 16 bits.
std::int32_t SettingValue(DriverContext* context, const SettingItemDescriptor* descriptor)
{
    const std::uint32_t value = ReadItemOption(context, descriptor);
    switch (ItemTypeCode(*descriptor)) {
    case kTypeCodeSigned16:
        return static_cast<std::int16_t>(value);
    case kTypeCodeUnsigned16:
        return static_cast<std::uint16_t>(value);
    default:
        return static_cast<std::int32_t>(value);
    }
}

bool SameValue(const SettingItemDescriptor* descriptor, std::int32_t a, std::int32_t b)
{
    const std::uint32_t code = ItemTypeCode(*descriptor);
    if (code == kTypeCodeSigned16 || code == kTypeCodeUnsigned16)
        return static_cast<std::uint16_t>(a) == static_cast<std::uint16_t>(b);
    return a == b;
}

std::uint16_t SizeDivisor(DriverContext* context)
{
    return IsMetricUnit(context) ? 10 : 100;
}

std::int32_t ToDots(DriverContext* context, std::int32_t display)
{
    return SetItemDisplaySize(context, 0, display);
}

std::int32_t ToDisplay(DriverContext* context, std::int32_t dots)
{
    return GetItemDisplaySize(context, 0, dots);
}

std::u16string ReadText(HWND window, int chars = kTextChars)
{
    std::u16string text(static_cast<std::size_t>(chars), u'\0');
    GetWindowTextW(window, text.data(), chars);
    text.resize(std::u16string_view(text.c_str()).size());
    return text;
}

// Writes the control's text only when it differs, so that a refresh neither
// flickers nor moves the caret.
void ShowText(HWND window, const std::u16string& text)
{
    if (ReadText(window) != text) SetWindowTextW(window, text.c_str());
}

// The divisor of the number the edit shows: a length in its unit of display, another number by its record.
std::uint16_t ShownDivisorOf(DriverContext* context, const PageItem* item, const SettingItemDescriptor* descriptor,
                             const std::optional<model::NumericRecord>& range)
{
    return IsSizeControl(item, descriptor) ? SizeDivisor(context) : DivisorOf(range);
}

std::u16string UnitText(DriverContext* context, const std::optional<model::NumericRecord>& range)
{
    if (!range || range->leadingValue == 0) return {};
    WCHAR unit[kUnitChars] = {};
    LoadUiString(context, range->leadingValue, unit, kUnitChars, TRUE);
    return unit;
}

std::u16string FixedText(DriverContext* context, std::int32_t divisor, std::int32_t value)
{
    WCHAR text[kFixedPointChars] = {};
    FormatFixedPoint(text, divisor, value, context);
    return text;
}

std::int32_t NotifyValue(DriverContext* context, std::uint32_t event, PageItem* item, std::int32_t value)
{
    ControlValueEvent record{item, value};
    services::NotifySettingsModules(context, event, &record);
    return record.value;
}

bool ShowsInch(DriverContext* context, PageItem* item)
{
    ControlFlagEvent record{item, 0};
    services::NotifySettingsModules(context, kModuleEventPaperSizeControl, &record);
    return record.flag != 0;
}

bool OnCustomSizePage(const PageDesc* page)
{
    return std::find(std::begin(kCustomSizePages), std::end(kCustomSizePages), page->pageId) !=
           std::end(kCustomSizePages);
}

// A typed value that does not fit 32 bits is brought to the nearer end of
// the record's range (of the 32-bit range without a record).
std::int32_t ClampTyped(std::int64_t value, const std::optional<model::NumericRecord>& range)
{
    if (value == Saturate32(value)) return static_cast<std::int32_t>(value);
    if (!range) return Saturate32(value);
    return value < 0 ? range->minimum : range->maximum;
}

// ---- text edits ----------------------------------------------------------------------------

bool IsMultiLine(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_STYLE) & ES_MULTILINE) != 0;
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to)
{
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A stored text shows its backslash-n pairs as line breaks in a multi-line edit.
std::u16string StoredToShown(HWND window, std::u16string text)
{
    return IsMultiLine(window) ? ReplaceAll(std::move(text), u"\\n", u"\r\n") : text;
}

std::u16string ShownToStored(HWND window, std::u16string text)
{
    return IsMultiLine(window) ? ReplaceAll(std::move(text), u"\r\n", u"\\n") : text;
}

std::u16string StoredText(DriverContext* context, const SettingItemDescriptor* descriptor)
{
    WCHAR text[kTextChars] = {};
    GetItemString(context, descriptor, text, kTextChars);
    return text;
}

bool IsWideText(const SettingItemDescriptor* descriptor)
{
    const std::uint32_t code = ItemTypeCode(*descriptor);
    return code == kTypeCodeWideText || code == kTypeCodeWideTextFixed;
}

// Whether the setting's character set holds every character of the text:
// a wide setting holds any; an ANSI one what the ANSI code page has.
bool FitsCharacterSet(const SettingItemDescriptor* descriptor, const std::u16string& text)
{
    if ((IsWideText(descriptor) && !IsStoredListName(descriptor->id)) || text.empty()) return true;
    BOOL usedDefault = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, &usedDefault);
    return bytes > 0 && usedDefault == FALSE;
}

// What the setting can hold of the text: a wide setting its length less
// one characters; an ANSI one through the ANSI code page in at most its
// length less one bytes, and back.
std::u16string FitToSetting(const SettingItemDescriptor* descriptor, const std::u16string& text)
{
    if (IsWideText(descriptor)) {
        const auto chars = static_cast<std::size_t>(std::max<int>(static_cast<int>(ItemLength(*descriptor)) / 2 - 1, 0));
        return text.substr(0, std::min(text.size(), chars));
    }
    const int bytes = std::max<int>(static_cast<int>(ItemLength(*descriptor)) - 1, 0);
    std::string ansi(static_cast<std::size_t>(bytes) + 1, '\0');
    WideToAnsi(ansi.data(), text.c_str(), bytes + 1);
    ansi[static_cast<std::size_t>(bytes)] = 0;
    std::u16string back(static_cast<std::size_t>(bytes) + 1, u'\0');
    AnsiToWide(back.data(), ansi.c_str(), bytes + 1);
    back.resize(std::u16string_view(back.c_str()).size());
    return back;
}

std::u16string TrimSpaces(const std::u16string& text)
{
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// ---- range controls --------------------------------------------------------------------------

struct ScrollRange {
    int minimum;
    int maximum;
};

ScrollRange RangeOf(HWND bar)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, SB_CTL, &info);
    return {info.nMin, info.nMax};
}

void SetRange(HWND bar, int minimum, int maximum)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
    SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
}

int ScrollPosition(HWND bar)
{
    return GetScrollPos(bar, SB_CTL);
}

// A scroll bar notification of the control itself: lParam is its window.
bool FromThisBar(const PageItem* item, LPARAM lParam)
{
    return item->window != nullptr && reinterpret_cast<HWND>(lParam) == WindowOf(item);
}

bool IsReversed(DriverContext* context, PageItem* item)
{
    SliderDirectionEvent record{item, 0};
    services::NotifySettingsModules(context, kModuleEventReversedSlider, &record);
    return record.reversed != 0;
}

void NotifySheetChanged(PageDesc* page)
{
    HWND window = static_cast<HWND>(page->window);
    if (window == nullptr) return;
    HWND sheet = GetParent(window);
    if (sheet != nullptr) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
}

void RepaintLinkedControl(DriverContext* context, PageDesc* page, const PageItem* item)
{
    if (item->linkedControlId == 0) return;
    PageItem* linked = FindPageControl(context, page, static_cast<std::int16_t>(item->linkedControlId));
    HWND window = linked != nullptr ? WindowOf(linked) : nullptr;
    if (window == nullptr && page->window != nullptr)
        window = GetDlgItem(static_cast<HWND>(page->window), item->linkedControlId);
    if (window != nullptr) PostMessageW(window, WM_PAINT, 0, 0);
}

// The slider's steps: its kind-3 data when that names a track picture.
struct SliderSteps {
    int line;
    int page;
    std::uint16_t trackPicture;  // 0: none
};

SliderSteps StepsOf(PageItem* item)
{
    const std::uint16_t* data = GetItemExtraData(item, kExtraDataSlider);
    if (data != nullptr && data[3] != 0) return {data[1], data[2], data[3]};
    return {kBarLineStep, kBarPageStep, 0};
}

// Switches the visual style off for the self-painted slider; a missing
// theme library or entry point leaves the style as it is.
void SwitchThemeOff(HWND window)
{
    HMODULE theme = LoadLibraryW(u"UxTheme.DLL");
    if (theme == nullptr) return;
    using SetWindowThemeProc = long (*)(HWND, const WCHAR*, const WCHAR*);
    if (FARPROC proc = GetProcAddress(theme, "SetWindowTheme"))
        reinterpret_cast<SetWindowThemeProc>(reinterpret_cast<void*>(proc))(window, u" ", u" ");
    FreeLibrary(theme);
}

struct SliderGeometry {
    RECT left;
    RECT right;
    RECT thumb;
    RECT track;
    bool empty;
};

SliderGeometry GeometryOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    const ScrollRange range = RangeOf(window);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const int width = client.right - client.left;
    SliderGeometry g{};
    g.left = {client.left, client.top, client.left + arrow, client.bottom};
    g.right = {client.right - arrow, client.top, client.right, client.bottom};
    g.track = {client.left + arrow, client.top, client.right - arrow, client.bottom};
    g.empty = range.maximum <= range.minimum;
    if (!g.empty) {
        const std::int64_t span = range.maximum - range.minimum;
        const std::int64_t offset = std::clamp(ScrollPosition(window), range.minimum, range.maximum) - range.minimum;
        const int thumbLeft = static_cast<int>((width - 3 * arrow) * offset / span) + arrow;
        g.thumb = {thumbLeft, client.top, thumbLeft + arrow, client.bottom};
    }
    return g;
}

// A minus or a plus drawn in the middle of the area.
void DrawMark(HDC dc, const RECT& area, bool plus)
{
    const int cx = (area.left + area.right) / 2;
    const int cy = (area.top + area.bottom) / 2;
    const int half = std::max<int>(2, (area.right - area.left) / 5);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, cx - half, cy, nullptr);
    LineTo(dc, cx + half + 1, cy);
    if (plus) {
        MoveToEx(dc, cx, cy - half, nullptr);
        LineTo(dc, cx, cy + half + 1);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintArrow(DriverContext* context, PageDesc* page, PageItem* item, HWND window, HDC dc, const RECT& area,
                bool plus, BOOL pressed)
{
    PaintSheetButton(context, page, item, window, dc, &area, kRaisedButton, pressed, FALSE);
    DrawMark(dc, area, plus);
}

// The popup over a pressed slider arrow, owned by the page; null for a
// click in the track.
HWND ShowPressedArrow(DriverContext* context, PageDesc* page, PageItem* item, POINT click)
{
    HWND window = WindowOf(item);
    const SliderGeometry g = GeometryOf(window);
    const bool onLeft = click.x < g.left.right;
    const bool onRight = click.x >= g.right.left;
    if (!onLeft && !onRight) return nullptr;
    const RECT area = onLeft ? g.left : g.right;
    // The left arrow lowers the value, unless the slider runs the other way.
    const bool plus = onLeft == IsReversed(context, item);
    POINT corner{area.left, area.top};
    ClientToScreen(window, &corner);
    HWND popup = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, corner.x, corner.y, area.right - area.left,
                                 area.bottom - area.top, static_cast<HWND>(page->window), nullptr, nullptr, nullptr);
    if (popup == nullptr) return nullptr;
    HDC dc = GetDC(popup);
    const RECT face{0, 0, area.right - area.left, area.bottom - area.top};
    PaintArrow(context, page, item, popup, dc, face, plus, TRUE);
    ReleaseDC(popup, dc);
    return popup;
}

void CloseArrowPopup(DriverContext* context)
{
    void*& popup = context->workArea->pageEngine.sliderArrowPopup;
    if (popup != nullptr) DestroyWindow(static_cast<HWND>(popup));
    popup = nullptr;
}

}  // namespace

// ---- numbers ----------------------------------------------------------------------------------

std::int32_t ParseFixedPoint(DriverContext* context, const WCHAR* text, std::uint16_t divisor)
{
    return Saturate32(ParseWide(context, text, divisor).value);
}

// ---- text edits -------------------------------------------------------------------------------

namespace {
void NoteEnteredText(HWND edit, std::u16string text);
void BringBackEnteredText(DriverContext* context, const PageItem* item);
bool IsRefusalShown(DriverContext* context);
bool IsCancelPressed();
}  // namespace

int InitTextEdit(DriverContext* context, PageDesc* /*page*/, PageItem* item)
{
    HWND window = WindowOf(item);
    const SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr) return 0;
    int limit = 0;
    if (const std::optional<model::StringRecord> record = StringRecordOf(context, item)) {
        limit = record->maxLength;
        if ((item->flags & kFlagPathText) != 0 && limit > kPathTextChars) limit = kPathTextChars;
        if (record->displayFlags == kPasswordDisplay && SendMessageW(window, EM_GETPASSWORDCHAR, 0, 0) == 0)
            SendMessageW(window, EM_SETPASSWORDCHAR, u'*', 0);
    } else if (descriptor != nullptr) {
        const std::uint32_t code = ItemTypeCode(*descriptor);
        const int length = static_cast<int>(ItemLength(*descriptor));
        limit = code == kTypeCodeWideText || code == kTypeCodeWideTextFixed ? length / 2 - 1 : length - 1;
    } else {
        return 0;
    }
    SendMessageW(window, EM_SETLIMITTEXT, static_cast<WPARAM>(std::max(limit, 0)), 0);
    return 1;
}

void RefreshTextEdit(DriverContext* context, PageDesc* /*page*/, PageItem* item)
{
    HWND window = WindowOf(item);
    const SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr || descriptor == nullptr) return;
    // A restriction marker means the engine never rewrites the text.
    if (GetItemExtraData(item, kExtraDataRestrictionMarker) != nullptr) return;
    // A text being typed that the setting cannot hold, or that a page's own
    // rule left unstored, waits for the person to leave the edit, where it
    // is refused.
    if (GetFocus() == window && !FitsCharacterSet(descriptor, ShownToStored(window, ReadText(window)))) return;
    if (GetFocus() == window && SendMessageW(window, EM_GETMODIFY, 0, 0) != 0 &&
        FitToSetting(descriptor, ShownToStored(window, ReadText(window))) != StoredText(context, descriptor))
        return;
    const std::u16string text = ItemArea(*descriptor) != kAreaNone ? StoredText(context, descriptor) : ReadText(window);
    ShowText(window, StoredToShown(window, text));
}

int NotifyTextEdit(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM /*lParam*/)
{
    HWND window = WindowOf(item);
    SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr || descriptor == nullptr || ItemArea(*descriptor) == kAreaNone) return 0;
    switch (HIWORD(wParam)) {
    case EN_CHANGE:
    case EN_UPDATE: {
        // A text the setting cannot hold is left as typed, unstored, and
        // refused when the person leaves the edit; it is never rewritten
        // under the caret.
        const std::u16string typed = ShownToStored(window, ReadText(window));
        if (!FitsCharacterSet(descriptor, typed)) return 1;
        const std::u16string text = FitToSetting(descriptor, typed);
        if (text != StoredText(context, descriptor)) SetItemString(context, descriptor, text.c_str());
        return 1;
    }
    case EN_KILLFOCUS: {
        const int capacity = std::clamp(static_cast<int>(ItemLength(*descriptor)), 1, kTextChars);
        // A text refused as the person leaves the edit brings back what the
        // setting held when the edit was entered: no first part of it stays.
        if (!FitsCharacterSet(descriptor, ShownToStored(window, ReadText(window)))) {
            if (!IsRefusalShown(context) && !IsCancelPressed()) BringBackEnteredText(context, item);
            RefuseEditText(context, page, item, kStringCharactersNotKept);
            return 0;
        }
        const std::u16string text = ShownToStored(window, ReadText(window, capacity));
        const std::u16string kept = (item->flags & kFlagKeepSpaces) != 0 ? text : TrimSpaces(text);
        // The blanks around a text go; a text of blanks alone would go
        // whole, so the person is told and stays on the edit.
        if (kept.empty() && !text.empty()) {
            SetItemString(context, descriptor, u"");
            if (!IsRefusalShown(context) && !IsCancelPressed()) BringBackEnteredText(context, item);
            RefuseEditText(context, page, item, kStringBlanksOnly);
            return 0;
        }
        if (kept.size() != text.size()) {
            SetItemString(context, descriptor, kept.c_str());
            ShowText(window, StoredToShown(window, StoredText(context, descriptor)));
        }
        return 0;
    }
    case EN_SETFOCUS:
        // What the setting holds as the person enters the edit is what a
        // refusal of the text typed there brings back.
        if (!IsRefusalShown(context)) NoteEnteredText(window, StoredText(context, descriptor));
        return 0;
    default:
        return 0;
    }
}

namespace {

// The text a refusal brings back: what the setting held when the person
// entered the edit, before any key typed there was stored.
struct EnteredText {
    HWND edit = nullptr;
    std::u16string text;
};

EnteredText& Entered()
{
    thread_local EnteredText entered;
    return entered;
}

void NoteEnteredText(HWND edit, std::u16string text)
{
    Entered() = {edit, std::move(text)};
}

void BringBackEnteredText(DriverContext* context, const PageItem* item)
{
    HWND window = WindowOf(item);
    SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr || descriptor == nullptr || Entered().edit != window) return;
    if (ItemArea(*descriptor) == kAreaNone || StoredText(context, descriptor) == Entered().text) return;
    SetItemString(context, descriptor, Entered().text.c_str());
}

// The edit shows what its setting holds, as typed by no one.
void ShowStoredText(DriverContext* context, PageItem* item)
{
    HWND window = WindowOf(item);
    const SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr || descriptor == nullptr || ItemArea(*descriptor) == kAreaNone) return;
    ShowText(window, StoredToShown(window, StoredText(context, descriptor)));
    SendMessageW(window, EM_SETMODIFY, FALSE, 0);
}

// Whether the person is pressing a button that cancels (the focus left the
// edit for it): what was typed goes with the dialog, nothing is refused.
bool IsCancelPressed()
{
    const HWND pressed = GetCapture();
    const int id = pressed != nullptr ? GetDlgCtrlID(pressed) : 0;
    return id == IDCANCEL || id == IDNO;
}

}  // namespace

namespace {

// The window a refusal of the edit is said over. A button pressed while the
// focus left the edit is not clicked under the box: the person answers the
// refusal first.
HWND BeginRefusal(PageDesc* page, HWND edit)
{
    if (GetCapture() != nullptr) ReleaseCapture();
    return page != nullptr && page->window != nullptr ? static_cast<HWND>(page->window) : GetParent(edit);
}

// Whether a refusal's box is up. The box takes the focus, and the edit that
// loses it to the box is left by no one: it is not refused a second time.
bool IsRefusalShown(DriverContext* context)
{
    return context->workArea->pageEngine.refusingEdit != nullptr;
}

// Says the refusal of the edit in a box over its page or dialog.
template <typename Show>
void SayRefusal(DriverContext* context, HWND edit, Show show)
{
    void*& refusing = context->workArea->pageEngine.refusingEdit;
    void* const outer = std::exchange(refusing, static_cast<void*>(edit));
    show();
    refusing = outer;
}

// The edit takes the focus back once the refusal is answered, and until
// then the page is not closed on it.
void AwaitRefusedEdit(DriverContext* context, HWND owner, const PageItem* item)
{
    if (PostMessageW(owner, kMsgRefusedEdit, item->controlId, 0)) context->workArea->pageEngine.refusedEditOwner = owner;
}

}  // namespace

void RefuseEditText(DriverContext* context, PageDesc* page, PageItem* item, std::uint16_t reason)
{
    HWND window = WindowOf(item);
    if (window == nullptr) return;
    if (IsRefusalShown(context)) {
        // Another edit the box took the focus from keeps nothing refused;
        // the refused edit shows its text until its box is answered.
        if (context->workArea->pageEngine.refusingEdit != window) ShowStoredText(context, item);
        return;
    }
    if (IsCancelPressed()) {
        ShowStoredText(context, item);
        return;
    }
    const HWND owner = BeginRefusal(page, window);
    SayRefusal(context, window, [&] { ShowWarningOk(context, owner, reason); });
    ShowStoredText(context, item);
    AwaitRefusedEdit(context, owner, item);
}

void ShowStoredEditText(DriverContext* context, PageDesc* page, std::uint16_t controlId)
{
    if (PageItem* item = FindPageControl(context, page, static_cast<std::int16_t>(controlId))) ShowStoredText(context, item);
}

bool IsEditRefusalWaiting(DriverContext* context, HWND page)
{
    // Kept as the engine's own state rather than looked up in the queue: a
    // look at the queue gives the person a turn in the middle of the apply.
    void*& owner = context->workArea->pageEngine.refusedEditOwner;
    if (owner != nullptr && !IsWindow(static_cast<HWND>(owner))) owner = nullptr;
    return page != nullptr && owner == page;
}

void EndEditRefusal(DriverContext* context, HWND page)
{
    void*& owner = context->workArea->pageEngine.refusedEditOwner;
    if (owner == page) owner = nullptr;
}

// ---- the number edit ------------------------------------------------------------------------------

int InitNumberEdit(DriverContext* context, PageDesc* /*page*/, PageItem* item)
{
    HWND window = WindowOf(item);
    if (window == nullptr) return 0;
    const std::optional<model::NumericRecord> range = NumericRangeOf(context, item);
    const std::size_t limit =
        range ? range->firstValue + UnitText(context, range).size() : static_cast<std::size_t>(kPlainNumberEditChars);
    SendMessageW(window, EM_SETLIMITTEXT, limit, 0);
    return 1;
}

void RefreshNumberEdit(DriverContext* context, PageDesc* /*page*/, PageItem* item)
{
    HWND window = WindowOf(item);
    SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr || descriptor == nullptr) return;
    const std::optional<model::NumericRecord> range = NumericRangeOf(context, item);
    const bool size = IsSizeControl(item, descriptor);
    const bool metric = IsMetricUnit(context) != FALSE;
    // What a person is typing is not rewritten; an edit that has the focus
    // but was not typed in (as the first edit of a dialog that opens) shows
    // its value.
    const bool typing = GetFocus() == window && SendMessageW(window, EM_GETMODIFY, 0, 0) != 0;
    std::u16string text = ReadText(window);
    if (typing && !ParseWide(context, text.c_str(), ShownDivisorOf(context, item, descriptor, range)).exact) return;

    // The value the text stands for.
    std::int32_t typed = 0;
    if (size) {
        // A unit change makes the text meaningless, but for the number the
        // person is typing: it is read in the unit it is typed in.
        if (!typing && IsFreshlyChanged(FindItem(context, rdmDspUnit))) text.clear();
        typed = ToDots(context, ParseFixedPoint(context, text.c_str(), SizeDivisor(context)));
    } else {
        typed = ClampTyped(ParseWide(context, text.c_str(), DivisorOf(range)).value, range);
    }
    // The value it should stand for.
    const std::int32_t answered = NotifyValue(context, kModuleEventPaperGetLength, item, 0);
    std::int32_t target = SettingValue(context, descriptor);
    if (answered != 0) target = size ? ToDots(context, answered) : answered;
    // A rounded inch value matches the exact dots it came from.
    const bool inchMatch = size && !metric && ShowsInch(context, item) &&
                           ParseFixedPoint(context, text.c_str(), 100) == ToDisplay(context, target);

    const bool upToDate = (!text.empty() || typing) && (!IsFreshlyChanged(descriptor) || typing) &&
                          (SameValue(descriptor, typed, target) || inchMatch);
    if (upToDate) return;

    std::u16string shown;
    if (size) {
        std::int32_t value = target;
        if (text.empty() && range && !IsHidden(item)) {
            if (value > range->maximum || value < range->minimum) {
                value = std::clamp(value, range->minimum, range->maximum);
                WriteItemOption(context, descriptor, static_cast<std::uint32_t>(value));
            }
        }
        std::int32_t display = ToDisplay(context, value);
        if (range && value >= range->minimum && value <= range->maximum) {
            std::int32_t low = 0, high = 0;
            GetControlDisplayLimits(context, item, &low, &high);
            if (low < high) display = std::clamp(display, low, high);
        }
        shown = FixedText(context, SizeDivisor(context), display);
    } else {
        shown = FixedText(context, DivisorOf(range), target);
    }
    ShowText(window, shown + UnitText(context, range));
}

int NotifyNumberEdit(DriverContext* context, PageDesc* /*page*/, PageItem* item, WPARAM wParam, LPARAM /*lParam*/)
{
    HWND window = WindowOf(item);
    SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr || descriptor == nullptr) return 0;
    const std::optional<model::NumericRecord> range = NumericRangeOf(context, item);
    switch (HIWORD(wParam)) {
    case EN_CHANGE: {
        const std::uint32_t code = ItemTypeCode(*descriptor);
        if (IsHidden(item) || code < 1 || code > kLastNumberTypeCode) return 0;
        const std::u16string text = ReadText(window);
        // A text that is no number as the edit shows numbers (a separator
        // of the other kind, a decimal more, a sign where the edit takes
        // none) is stored as nothing: it is refused when the person leaves
        // the edit, and the setting keeps the last number the edit showed.
        if (!ParseWide(context, text.c_str(), ShownDivisorOf(context, item, descriptor, range)).exact) return 1;
        std::int32_t value = 0;
        std::int32_t typed = 0;
        if (IsSizeControl(item, descriptor)) {
            const bool metric = IsMetricUnit(context) != FALSE;
            const std::uint16_t divisor = SizeDivisor(context);
            const std::int64_t display = ParseWide(context, text.c_str(), divisor).value;
            const std::int64_t whole = display / divisor;
            // A length below zero waits for the person to leave the edit,
            // where it is refused with the edit's range.
            if (display < 0) return 1;
            // A keystroke that would make the size overflow its setting is taken back.
            bool refused = whole > (metric ? kMaxWholeMillimetres : kMaxWholeInches);
            const std::int64_t dots = refused ? 0 : ToDots(context, static_cast<std::int32_t>(display));
            refused = refused || dots < 0 || (code == kTypeCodeSigned16 && dots > 0x7FFF) ||
                      (code == kTypeCodeUnsigned16 && dots > 0xFFFF);
            if (refused) {
                PostMessageW(window, WM_CHAR, VK_BACK, 0);
                return 0;
            }
            // Rounding may not change the dots of a value the user left as it was.
            if (display == ToDisplay(context, SettingValue(context, descriptor))) return 1;
            typed = static_cast<std::int32_t>(display);
            value = static_cast<std::int32_t>(dots);
        } else {
            value = ClampTyped(ParseWide(context, text.c_str(), DivisorOf(range)).value, range);
            typed = value;
        }
        if (!SameValue(descriptor, value, SettingValue(context, descriptor))) {
            NotifyValue(context, kModuleEventPaperSetValue, item, typed);
            WriteItemOption(context, descriptor, static_cast<std::uint32_t>(value));
        }
        return 1;
    }
    case EN_UPDATE: {
        const std::u16string unit = UnitText(context, range);
        if (!range || unit.empty()) return 0;
        const std::u16string text = ReadText(window);
        const bool endsWithUnit =
            text.size() >= unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0;
        SendMessageW(window, EM_SETLIMITTEXT, range->firstValue + (endsWithUnit ? unit.size() : 0), 0);
        return 1;
    }
    default:
        return 0;
    }
}

namespace {

constexpr std::uint16_t kStringNumberOutsideRange = 10089;
constexpr std::uint16_t kStringNumberNotWritten = 10098;

// The least and the greatest number a number edit takes, as it shows them.
struct ShownLimits {
    std::int32_t low;
    std::int32_t high;
};

std::uint16_t ShownDivisor(DriverContext* context, PageItem* item, const std::optional<model::NumericRecord>& range)
{
    return IsSizeControl(item, DescriptorOf(context, item)) ? SizeDivisor(context) : DivisorOf(range);
}

// The value as the edit writes it: in its unit's form, with its unit.
std::u16string FormattedValue(DriverContext* context, PageItem* item, const model::NumericRecord& range,
                              std::int32_t value)
{
    const bool size = IsSizeControl(item, DescriptorOf(context, item));
    std::u16string text = FixedText(context, ShownDivisor(context, item, range), size ? ToDisplay(context, value) : value) +
                          UnitText(context, range);
    text.resize(std::min<std::size_t>(text.size(), kFormattedChars - 1));
    return text;
}

ShownLimits LimitsShown(DriverContext* context, PageItem* item, const model::NumericRecord& range)
{
    if (!IsSizeControl(item, DescriptorOf(context, item))) return {range.minimum, range.maximum};
    // A length shows within the limits of its display, which round inward.
    ShownLimits limits{ToDisplay(context, range.minimum), ToDisplay(context, range.maximum)};
    std::int32_t low = 0, high = 0;
    GetControlDisplayLimits(context, item, &low, &high);
    if (low < high) limits = {std::max(limits.low, low), std::min(limits.high, high)};
    return limits;
}

// The limits the text left in the edit lies outside of (an empty text is
// no number), or nothing for a text in them or a press of Cancel, with
// which what was typed goes.
std::optional<ShownLimits> TypedOutsideLimits(DriverContext* context, PageItem* item,
                                              const model::NumericRecord& range, const std::u16string& text)
{
    if (range.minimum > range.maximum || IsCancelPressed()) return std::nullopt;
    const ShownLimits limits = LimitsShown(context, item, range);
    const ParsedNumber typed = ParseWide(context, text.c_str(), ShownDivisor(context, item, range));
    if (typed.exact && typed.value >= limits.low && typed.value <= limits.high) return std::nullopt;
    return limits;
}

void RefuseNumberOutside(DriverContext* context, PageDesc* page, PageItem* item, const model::NumericRecord& range,
                         const ShownLimits& limits, std::uint16_t reason)
{
    HWND window = WindowOf(item);
    const std::uint16_t divisor = ShownDivisor(context, item, range);
    const std::u16string unit = UnitText(context, range);
    const std::u16string span =
        FixedText(context, divisor, limits.low) + unit + u" - " + FixedText(context, divisor, limits.high) + unit;
    const HWND owner = BeginRefusal(page, window);
    SayRefusal(context, window, [&] { ShowWarningWithText(context, owner, reason, span.c_str()); });
    AwaitRefusedEdit(context, owner, item);
}

}  // namespace

int NumberEditMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM /*wParam*/,
                      LPARAM /*lParam*/)
{
    if (message != WM_KILLFOCUS) return 0;
    HWND window = WindowOf(item);
    SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr || descriptor == nullptr || page == nullptr) return 0;
    const std::optional<model::NumericRecord> range = NumericRangeOf(context, item);
    const bool size = IsSizeControl(item, descriptor);
    std::optional<ShownLimits> refusedOutside;
    bool notWritten = false;
    if (range) {
        const std::u16string text = ReadText(window);
        const std::int32_t stored = SettingValue(context, descriptor);
        refusedOutside = TypedOutsideLimits(context, item, *range, text);
        std::int32_t typed = 0;
        if (!ParseWide(context, text.c_str(), ShownDivisor(context, item, *range)).exact) {
            notWritten = !text.empty();
            // No number as the edit shows numbers: nothing of it is read.
            // The edit shows the number its setting holds, and the person
            // is told the range (a press of Cancel takes the text away).
            typed = stored;
            ShowText(window, FormattedValue(context, item, *range, stored));
        } else if (size) {
            const std::uint16_t divisor = SizeDivisor(context);
            const std::u16string formatted = FormattedValue(context, item, *range, stored);
            // Unchanged text keeps the exact stored dots.
            typed = text == formatted ? stored : ToDots(context, ParseFixedPoint(context, text.c_str(), divisor));
            // What was typed comes into the record's range, and the edit
            // shows the length it stands for in the unit's own form.
            if (range->minimum <= range->maximum) typed = std::clamp(typed, range->minimum, range->maximum);
            if (text != formatted)
                ShowText(window, FixedText(context, divisor, ToDisplay(context, typed)) + UnitText(context, range));
        } else {
            // What was typed comes into the record's range at the commit,
            // as the size edits are brought to their limits.
            typed = ClampTyped(ParseWide(context, text.c_str(), DivisorOf(range)).value, range);
            if (range->minimum <= range->maximum && (typed < range->minimum || typed > range->maximum)) {
                typed = std::clamp(typed, range->minimum, range->maximum);
                ShowText(window, FixedText(context, DivisorOf(range), typed) + UnitText(context, range));
            }
        }
        const std::int32_t answered = NotifyValue(context, kModuleEventPaperGetWidth, item, 0);
        const std::int32_t current = answered != 0 ? (size ? ToDots(context, answered) : answered) : stored;
        if (!SameValue(descriptor, typed, current)) {
            if (answered != 0) NotifyValue(context, kModuleEventPaperSetDots, item, typed);
            WriteItemOption(context, descriptor, static_cast<std::uint32_t>(typed));
        }
    }
    ApplyControlValue(context, page, item, 0, FALSE);
    if (range && size && OnCustomSizePage(page)) {
        std::int32_t low = 0, high = 0;
        GetControlDisplayLimits(context, item, &low, &high);
        const std::int32_t display = ToDisplay(context, SettingValue(context, descriptor));
        if (low < high && (display < low || display > high)) {
            const std::int32_t dots = ToDots(context, std::clamp(display, low, high));
            NotifyValue(context, kModuleEventPaperSetDots, item, dots);
            WriteItemOption(context, descriptor, static_cast<std::uint32_t>(dots));
        }
    }
    // A setting the person passed through without changing it is not made
    // to look changed: leaving the edit never leaves the preset in force.
    if ((descriptor->stateBits & kItemChangeMarkMask) != 0) MarkFreshlyChanged(descriptor);
    InvalidateRect(window, nullptr, TRUE);
    // A number outside what the edit takes was brought to its nearer end
    // above; the person is told so, and the edit takes the focus back.
    if (refusedOutside && !IsRefusalShown(context))
        RefuseNumberOutside(context, page, item, *range, *refusedOutside,
                            notWritten ? kStringNumberNotWritten : kStringNumberOutsideRange);
    return 0;
}

namespace {

// A step of a number edit (an arrow key, a click on its spin) first takes
// what the person typed there, as leaving the edit takes it: a number the
// edit takes is stored, another is refused, and no step is made from it.
// False when the typed text was refused.
bool TakeTypedNumber(DriverContext* context, PageDesc* page, PageItem* edit)
{
    HWND window = WindowOf(edit);
    if (window == nullptr || page == nullptr || SendMessageW(window, EM_GETMODIFY, 0, 0) == 0) return true;
    NumberEditMessage(context, page, edit, WM_KILLFOCUS, 0, 0);
    SendMessageW(window, EM_SETMODIFY, FALSE, 0);
    return !IsRefusalShown(context) && !IsEditRefusalWaiting(context, static_cast<HWND>(page->window));
}

}  // namespace

// ---- spin -------------------------------------------------------------------------------------------

namespace {

// A spin steps the number its edit shows: a length in the unit of display
// when its edit shows a length, whether or not the spin's own row says so.
bool SpinStepsSize(DriverContext* context, PageDesc* page, const PageItem* spin)
{
    if (IsSizeControl(spin, DescriptorOf(context, spin))) return true;
    if (page == nullptr || spin->linkedControlId == 0) return false;
    const PageItem* edit = FindPageControl(context, page, static_cast<std::int16_t>(spin->linkedControlId));
    return edit != nullptr && IsSizeControl(edit, DescriptorOf(context, edit));
}

}  // namespace

int InitSpinControl(DriverContext* context, PageDesc* page, PageItem* item)
{
    HWND window = WindowOf(item);
    if (window == nullptr) return 0;
    const std::optional<model::NumericRecord> range = NumericRangeOf(context, item);
    ControlLimitsEvent limits{item, kSpinMinimum, kSpinMaximum, 0};
    if (SpinStepsSize(context, page, item)) {
        GetControlDisplayLimits(context, item, &limits.minimum, &limits.maximum);
    } else if (range) {
        limits.minimum = range->minimum;
        limits.maximum = range->maximum;
    }
    const std::int32_t minimum = limits.minimum;
    const std::int32_t maximum = limits.maximum;
    services::NotifySettingsModules(context, kModuleEventPaperLimits, &limits);
    if (limits.found == 1)
        SetScrollRange(window, SB_CTL, limits.minimum, limits.maximum, FALSE);
    else
        SetScrollRange(window, SB_CTL, minimum, maximum, FALSE);
    RefreshPageControl(context, page, item);
    return 1;
}

void RefreshSpinControl(DriverContext* context, PageDesc* page, PageItem* item)
{
    HWND window = WindowOf(item);
    const SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr || descriptor == nullptr) return;
    std::int32_t value = SettingValue(context, descriptor);
    if (SpinStepsSize(context, page, item)) {
        std::int32_t low = 0, high = 0;
        GetControlDisplayLimits(context, item, &low, &high);
        const ScrollRange range = RangeOf(window);
        if (range.minimum != low || range.maximum != high) SetScrollRange(window, SB_CTL, low, high, FALSE);
        value = ToDisplay(context, value);
    }
    SetScrollPos(window, SB_CTL, value, TRUE);
    if (IsDisabled(item)) EnableWindow(window, FALSE);
}

int SpinControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                       LPARAM lParam)
{
    if (message != WM_VSCROLL || !FromThisBar(item, lParam) || page == nullptr) return 0;
    SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (descriptor == nullptr || IsDisabled(item)) return 0;
    HWND window = WindowOf(item);
    if (item->linkedControlId != 0) {
        PageItem* edit = FindPageControl(context, page, static_cast<std::int16_t>(item->linkedControlId));
        if (edit != nullptr && edit->controlType == kNumberEditType && !TakeTypedNumber(context, page, edit)) return 1;
        RefreshSpinControl(context, page, item);
    }
    int position = ScrollPosition(window);
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        position += 1;
        break;
    case SB_LINEDOWN:
        position -= 1;
        break;
    case SB_PAGEUP:
        position += kSpinPageStep;
        break;
    case SB_PAGEDOWN:
        position -= kSpinPageStep;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = static_cast<std::int16_t>(HIWORD(wParam));
        break;
    default:
        break;
    }
    const ScrollRange range = RangeOf(window);
    position = std::clamp(position, range.minimum, std::max(range.minimum, range.maximum));
    std::int32_t value = position;
    if (SpinStepsSize(context, page, item)) {
        NotifyValue(context, kModuleEventPaperSetSecondValue, item, position);
        value = ToDots(context, position);
    }
    WriteItemOption(context, descriptor, static_cast<std::uint32_t>(value));
    SetScrollPos(window, SB_CTL, position, TRUE);
    RepaintLinkedControl(context, page, item);
    NotifySheetChanged(page);
    return 1;
}

// ---- arrow keys of a number edit ----------------------------------------------------------------

int StepNumberEditByArrow(DriverContext* context, PageDesc* page, PageItem* item, bool up)
{
    SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    const std::optional<model::NumericRecord> range = NumericRangeOf(context, item);
    if (descriptor == nullptr || !range) return 0;
    if (!TakeTypedNumber(context, page, item)) return 1;
    // The arrows step the number as the edit shows it, by the last digit it
    // shows, within the limits the edit takes; a length in its unit of
    // display (the limits of the tray's paper where the page has them).
    const bool size = IsSizeControl(item, descriptor);
    const ShownLimits limits = LimitsShown(context, item, *range);
    const std::int32_t stored = SettingValue(context, descriptor);
    const std::int32_t shown = size ? ToDisplay(context, stored) : stored;
    if (limits.low > limits.high) return 1;
    const std::int32_t next = std::clamp(up ? shown + 1 : shown - 1, limits.low, limits.high);
    if (next == shown || (up ? next < shown : next > shown)) return 1;
    const std::int32_t value = size ? ToDots(context, next) : next;
    if (size) NotifyValue(context, kModuleEventPaperSetDotsAgain, item, value);
    WriteItemOption(context, descriptor, static_cast<std::uint32_t>(value));
    HWND window = WindowOf(item);
    ShowText(window, FormattedValue(context, item, *range, value));
    SendMessageW(window, EM_SETSEL, 0, -1);
    RepaintLinkedControl(context, page, item);
    NotifySheetChanged(page);
    return 1;
}

// ---- horizontal scroll bar and slider --------------------------------------------------------------

int InitSliderControl(DriverContext* context, PageDesc* /*page*/, PageItem* item)
{
    HWND window = WindowOf(item);
    if (window == nullptr) return 0;
    const std::optional<model::NumericRecord> range = NumericRangeOf(context, item);
    SetRange(window, range ? range->minimum : kBarMinimum, range ? range->maximum : kBarMaximum);
    EnableScrollBar(window, SB_CTL, ESB_ENABLE_BOTH);
    if (item->controlType == kSliderType) SwitchThemeOff(window);
    return 1;
}

void RefreshSliderControl(DriverContext* context, PageDesc* page, PageItem* item)
{
    HWND window = WindowOf(item);
    const SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr || descriptor == nullptr) return;
    std::int32_t position = SettingValue(context, descriptor);
    if (item->controlType == kSliderType && IsReversed(context, item)) {
        const ScrollRange range = RangeOf(window);
        position = std::clamp(range.maximum - position, range.minimum, std::max(range.minimum, range.maximum));
    }
    SetScrollPos(window, SB_CTL, position, TRUE);
    if (IsDisabled(item)) EnableWindow(window, FALSE);
    if (item->controlType != kSliderType) return;
    HDC dc = GetPaintDC(context, window);
    const bool own = dc == nullptr;
    if (own) dc = GetDC(window);
    if (dc == nullptr) return;
    PaintSliderControl(context, page, item, dc);
    if (own)
        ReleaseDC(window, dc);
    else
        ReleasePaintDC(context, window, dc);
}

int SliderControlMessage(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM wParam,
                         LPARAM lParam)
{
    if (context == nullptr || context->workArea == nullptr || page == nullptr || item == nullptr) return 0;
    if (message == WM_CTLCOLORSCROLLBAR) {
        // The slider paints its own track picture over a null background.
        if (item->controlType != kSliderType || !FromThisBar(item, lParam) || !StepsOf(item).trackPicture) return 0;
        SetWindowLongPtrW(static_cast<HWND>(page->window), DWLP_MSGRESULT,
                          reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
        return 1;
    }
    if (message == WM_LBUTTONDOWN) {
        // A press on an arrow shows the arrow pressed until the scroll bar's
        // own tracking ends it (SB_ENDSCROLL); the tracking itself is the
        // scroll bar's, so the press is never taken here.
        if (item->controlType != kSliderType || item->window == nullptr) return 0;
        CloseArrowPopup(context);
        const POINT click{static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam))};
        context->workArea->pageEngine.sliderArrowPopup = ShowPressedArrow(context, page, item, click);
        return 0;
    }
    if (message != WM_HSCROLL || !FromThisBar(item, lParam)) return 0;
    if (LOWORD(wParam) == SB_ENDSCROLL) {
        // The end of a press moves nothing: the value was stored by the step itself.
        CloseArrowPopup(context);
        return 1;
    }
    if (DescriptorOf(context, item) == nullptr || IsDisabled(item)) return 0;
    HWND window = WindowOf(item);
    const SliderSteps steps = StepsOf(item);
    int position = ScrollPosition(window);
    switch (LOWORD(wParam)) {
    case SB_LINELEFT:
        position -= steps.line;
        break;
    case SB_LINERIGHT:
        position += steps.line;
        break;
    case SB_PAGELEFT:
        position -= steps.page;
        break;
    case SB_PAGERIGHT:
        position += steps.page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = static_cast<std::int16_t>(HIWORD(wParam));
        break;
    case SB_LEFT:
        position -= 1;
        break;
    case SB_RIGHT:
        position += 1;
        break;
    default:
        break;
    }
    const ScrollRange range = RangeOf(window);
    position = std::clamp(position, range.minimum, std::max(range.minimum, range.maximum));
    SetScrollPos(window, SB_CTL, position, TRUE);
    const bool reversed =
        (item->controlType == kSliderType || item->controlType == kReversibleBarType) && IsReversed(context, item);
    StoreControlValue(context, page, item, reversed ? range.maximum - position : position);
    RefreshPage(context, page, FALSE);
    return 1;
}

void PaintSliderControl(DriverContext* context, PageDesc* page, PageItem* item, HDC dc)
{
    HWND window = WindowOf(item);
    if (window == nullptr || dc == nullptr) return;
    const SliderGeometry g = GeometryOf(window);
    if (g.empty) return;
    const bool reversed = IsReversed(context, item);
    // The track picture, stretched between the arrows through the
    // off-screen buffer; a palette display shows the plain track.
    const std::uint16_t track = StepsOf(item).trackPicture;
    if (track != 0 && !IsPaletteDisplay()) {
        PaintDcScope scope(context, dc);
        BeginBufferedDrawing(context);
        DrawTransparentPicture(context, page, item, dc, &g.track, 0, 0, track, kPictureFill, 1);
        EndBufferedDrawing(context, window, &g.track);
    } else {
        FillRect(dc, &g.track, GetSysColorBrush(COLOR_SCROLLBAR));
    }
    PaintArrow(context, page, item, window, dc, g.left, reversed, FALSE);
    PaintArrow(context, page, item, window, dc, g.right, !reversed, FALSE);
    const BOOL focus = GetFocus() == window ? TRUE : FALSE;
    PaintSheetButton(context, page, item, window, dc, &g.thumb, kRaisedButton, FALSE, focus);
    if (focus) {
        RECT inner{g.thumb.left + 2, g.thumb.top + 2, g.thumb.right - 2, g.thumb.bottom - 2};
        DrawFocusRect(dc, &inner);
    }
}

// ---- trackbar ---------------------------------------------------------------------------------------

int InitTrackbar(DriverContext* context, PageDesc* page, PageItem* item)
{
    HWND window = WindowOf(item);
    if (window == nullptr) return 0;
    const std::optional<model::NumericRecord> range = NumericRangeOf(context, item);
    const WORD minimum = static_cast<WORD>(range ? range->minimum : kBarMinimum);
    const WORD maximum = static_cast<WORD>(range ? range->maximum : kBarMaximum);
    SendMessageW(window, TBM_SETRANGE, TRUE, static_cast<LPARAM>(MAKELONG(minimum, maximum)));
    RefreshTrackbar(context, page, item);
    return 1;
}

void RefreshTrackbar(DriverContext* context, PageDesc* /*page*/, PageItem* item)
{
    HWND window = WindowOf(item);
    const SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (window == nullptr || descriptor == nullptr) return;
    SendMessageW(window, TBM_SETPOS, TRUE, SettingValue(context, descriptor));
}

int TrackbarMessage(DriverContext* context, PageDesc* /*page*/, PageItem* item, UINT message, WPARAM /*wParam*/,
                    LPARAM lParam)
{
    if (message != WM_HSCROLL || !FromThisBar(item, lParam)) return 0;
    SettingItemDescriptor* descriptor = DescriptorOf(context, item);
    if (descriptor == nullptr) return 0;
    const LRESULT position = SendMessageW(WindowOf(item), TBM_GETPOS, 0, 0);
    WriteItemOption(context, descriptor, static_cast<std::uint32_t>(position));
    return 1;
}

}  // namespace vexl::ui
