// Tray labels, the owner-drawn push buttons with their caption table, and
// the icons and tips of owner-drawn combo rows.
#include "ui/pages/button_controls.h"

#include "common/core/devmode_services.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/model/capabilities.h"
#include "platform/gdi.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/control_subclass.h"
#include "ui/pages/pictures.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/pages/value_change.h"
#include "ui/services/controls.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::ui {
namespace {

// ---- tables --------------------------------------------------------------------------------

// The tray page's labels in the order a person reads the trays: the trays
// by number, then the bypass tray.
constexpr std::uint16_t kTrayPageOrder[] = {2410, 2412, 2413, 2538, 2539, 2540, 2566, 2770, 2411};

// A tray label control and the tray index it names.
struct TrayLabelRow {
    std::uint16_t controlId;
    std::uint16_t trayIndex;
};

constexpr TrayLabelRow kTrayLabels[] = {
    {2410, 0},  {2412, 1},  {2413, 2},  {2411, 28}, {2458, 0},  {2459, 1},  {2460, 2},  {2461, 28},
    {2462, 0},  {2463, 1},  {2464, 2},  {2465, 28}, {2518, 0},  {2519, 1},  {2520, 2},  {2521, 28},
    {2538, 3},  {2539, 25}, {2540, 27}, {2541, 3},  {2542, 25}, {2543, 27}, {2544, 3},  {2545, 25},
    {2546, 27}, {2547, 3},  {2548, 25}, {2549, 27}, {2566, 25}, {2567, 25}, {2568, 25}, {2569, 25},
    {2770, 4},  {2768, 4},  {2717, 4},  {2809, 29}, {2718, 4},  {2810, 29}, {2772, 0},  {2782, 1},
    {2783, 2},  {2786, 3},  {2787, 25}, {2784, 25}, {2788, 27}, {2785, 28}, {2720, 4},  {2812, 29},
    {2754, 0},  {2760, 1},  {2761, 2},  {2764, 3},  {2765, 25}, {2762, 25}, {2766, 27}, {2763, 28},
    {2719, 4},  {2811, 29},
};
static_assert(std::size(kTrayLabels) == 58);

// A push button and the UI string of its caption; kEmptyCaption is none.
struct ButtonCaptionRow {
    std::uint16_t controlId;
    std::uint16_t captionId;
};

constexpr std::uint16_t kEmptyCaption = 65535;

constexpr ButtonCaptionRow kButtonCaptions[] = {
    {2037, kEmptyCaption}, {2038, kEmptyCaption}, {2079, kEmptyCaption}, {2080, kEmptyCaption},
    {2096, kEmptyCaption}, {2097, kEmptyCaption}, {2114, kEmptyCaption}, {2115, kEmptyCaption},
    {2714, kEmptyCaption}, {2715, kEmptyCaption}, {2003, 13187},         {2002, kEmptyCaption},
    {2140, 13191},         {2143, 13189},         {2144, 13190},         {2502, 13192},
    {2503, 13193},         {2792, 13194},         {2802, 13195},         {2803, 13196},
    {2922, kEmptyCaption}, {2923, kEmptyCaption}, {3114, kEmptyCaption}, {3115, kEmptyCaption},
};
static_assert(std::size(kButtonCaptions) == 24);

// The icon of an option in the rows of an owner-drawn combo, the icon shown
// while the control is disabled, and the row's hover tip.
struct ComboRowIcon {
    std::uint16_t controlId;
    std::uint16_t optionId;
    std::uint16_t icon;
    std::uint16_t disabledIcon;
    std::uint16_t tipId;
};

constexpr ComboRowIcon kComboRowIcons[] = {
    {2937, 13137, 7447, 7451, 0},
    {2937, 13138, 7446, 7450, 0},
    {2937, 13139, 7445, 7449, 0},
    {2937, 13140, 7448, 7452, 0},
};

// ---- tray labels ---------------------------------------------------------------------------

constexpr std::uint16_t kPageTrayLabelsOwnText = 1010;
constexpr std::uint16_t kPaperControl = 2168;
constexpr std::uint16_t kMediaControl = 2170;
constexpr std::uint32_t kTraySeparatorString = 854;
constexpr int kTrayWithoutPaper = 29;

// The first of the two feed-direction pictures of a tray label.
constexpr std::uint32_t kFeedPicture = 6193;

constexpr std::uint16_t TrayPaperItem(int tray)
{
    return static_cast<std::uint16_t>(rdmTray1Paper + tray);
}
constexpr std::uint16_t TrayMediaItem(int tray)
{
    return static_cast<std::uint16_t>(rdmTray1Media + tray);
}

const ComboRowIcon* FindComboRowIcon(const PageItem* item, std::uint16_t optionId)
{
    if (item == nullptr) return nullptr;
    for (const ComboRowIcon& row : kComboRowIcons) {
        if (row.controlId == item->controlId && row.optionId == optionId) return &row;
    }
    return nullptr;
}

int TextWidth(HDC dc, const std::u16string& text)
{
    SIZE size{};
    if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The UI string of the option that a control's setting maps the stored
// value of another item to, as a tray's paper or media is shown. A tray the
// printer has not reported holds no value the setting maps: it is shown with
// the setting's default, as the options page fills such a tray.
std::u16string StoredValueText(DriverContext* context, const PageItem* control, std::uint16_t valueItem)
{
    const SettingItemDescriptor* descriptor = ItemDescriptor(context, control);
    if (descriptor == nullptr) return {};
    std::uint32_t option = OptionFromStoredValue(context, descriptor, GetItemValue(context, valueItem));
    if (option == 0) option = services::GetUiDefaultValue(descriptor->id, context);
    return option != 0 ? LoadUiText(context, option) : std::u16string();
}

// Draws text at the area's left, clipped, vertically centred, and answers
// the width it took.
int DrawLabelPart(HDC dc, RECT area, const std::u16string& text, UINT extra = 0)
{
    if (text.empty() || area.right <= area.left) return 0;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | extra);
    return std::min(TextWidth(dc, text), static_cast<int>(area.right - area.left));
}

std::u16string TemplateText(const PageItem* item)
{
    WCHAR text[1025] = {};
    GetWindowTextW(ItemWindow(item), text, 1025);
    return text;
}

// The label's text: the template's on the tray page, else the name of the
// tray the label setting holds, or the template's for a label bound to no
// setting (a label that names one tray), with the separator unless only the
// name is shown.
std::u16string TrayLabelName(DriverContext* context, const PageDesc* page, const PageItem* item,
                             TrayLabelVariant variant)
{
    const bool ownText = page != nullptr && page->pageId == kPageTrayLabelsOwnText;
    std::u16string name = !ownText && ItemDescriptor(context, item) != nullptr
                              ? LoadUiText(context, ItemOptionValue(context, item))
                              : TemplateText(item);
    if (variant != kTrayLabelNameOnly) name += LoadUiText(context, kTraySeparatorString);
    return name;
}

void PaintTrayLabelContents(DriverContext* context, PageDesc* page, PageItem* item, HDC dc, const RECT& client,
                            int tray, TrayLabelVariant variant)
{
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int textHeight = metrics.tmHeight;
    RECT area = client;
    area.left += DrawLabelPart(dc, area, TrayLabelName(context, page, item, variant));
    if (variant == kTrayLabelNameOnly || tray == kTrayWithoutPaper) return;

    const PageItem* paperControl = FindPageControl(context, nullptr, kPaperControl);
    if (paperControl == nullptr) return;
    const PageItem* mediaControl = FindPageControl(context, nullptr, kMediaControl);
    const std::u16string media =
        mediaControl != nullptr ? StoredValueText(context, mediaControl, TrayMediaItem(tray)) : std::u16string();
    int reserved = textHeight;
    if (variant == kTrayLabelFull) reserved += TextWidth(dc, u"/") + TextWidth(dc, media);
    const std::u16string paper = StoredValueText(context, paperControl, TrayPaperItem(tray));
    const int paperWidth = TextWidth(dc, paper);
    const int free = static_cast<int>(area.right - area.left) - reserved;
    if (paperWidth < free) reserved = static_cast<int>(area.right - area.left) - paperWidth;
    RECT paperArea = area;
    paperArea.right = std::max(area.left, area.right - reserved);
    area.left += DrawLabelPart(dc, paperArea, paper, DT_END_ELLIPSIS);

    // The feed-direction picture (6193, or the one after it when the tray
    // feeds the other way round) in a square of the text height, over the label.
    const bool longEdgeFeed = GetItemValue(context, rdmMachineTypeFeed) == 1;
    const bool turned = GetItemValue(context, static_cast<std::uint16_t>(rdmTrayOrient0 + tray)) != 0;
    const RECT feed{area.left, client.top, area.left + textHeight, client.bottom};
    DrawTransparentPicture(context, page, item, dc, &feed, 0, (client.bottom - client.top) / 2,
                           kFeedPicture + ((turned ? longEdgeFeed : !longEdgeFeed) ? 1 : 0),
                           kPictureOverTarget | kPictureMiddleY, 1);
    area.left += textHeight;
    if (variant != kTrayLabelFull) return;
    area.left += DrawLabelPart(dc, area, u"/");
    DrawLabelPart(dc, area, media);
}

// The paper source (dmDefaultSource) a tray index feeds from; a tray index
// the table does not name is a tray the model has no source for.
struct TraySource {
    std::uint16_t trayIndex;
    std::uint16_t source;
};
constexpr TraySource kTraySources[] = {{0, 1}, {1, 3}, {2, 2}, {3, 256}, {28, 4}};

const TrayLabelRow* FindTrayLabelRow(std::uint16_t controlId)
{
    for (const TrayLabelRow& row : kTrayLabels)
        if (row.controlId == controlId) return &row;
    return nullptr;
}

// ---- buttons -------------------------------------------------------------------------------

constexpr std::uint16_t kExtraTwoPartCaption = 9;
// The sheet button's double 3-D frame.
constexpr std::uint32_t kButtonFrameStyle = 2;
constexpr int kCaptionInset = 8;
constexpr int kSecondCaptionGap = 7;
constexpr int kSeparatorAbove = 4;

// Extra data kind 9 of a type-24 button.
struct TwoPartCaption {
    std::uint16_t kind;  // 9
    std::uint16_t firstId;
    std::uint16_t secondId;
    std::uint16_t unused;
    std::uint16_t separator;
};

const TwoPartCaption* TwoPartCaptionOf(const PageItem* item)
{
    return reinterpret_cast<const TwoPartCaption*>(ExtraDataOfKind(item, kExtraTwoPartCaption));
}

std::uint16_t& CaptionSlot(DriverContext* context)
{
    return context->workArea->pageEngine.buttonCaptionId;
}

// The two captions inside the frame: right of the square of the button's
// height, 8 pixels in from the top, right and bottom.
void DrawTwoPartCaption(DriverContext* context, HWND button, HDC dc, const RECT& frame, const TwoPartCaption& caption,
                        bool disabled)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
    const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(dc);
    RECT area = frame;
    area.left += frame.bottom - frame.top;
    area.top += kCaptionInset;
    area.right -= kCaptionInset;
    area.bottom -= kCaptionInset;
    const std::u16string first = LoadUiText(context, caption.firstId);
    const std::u16string second = LoadUiText(context, caption.secondId);
    RECT measured = area;
    DrawTextW(dc, first.c_str(), static_cast<int>(first.size()), &measured, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    RECT secondArea = area;
    secondArea.top = measured.bottom + kSecondCaptionGap;

    // A disabled button shows its captions embossed: white one pixel down
    // and right, the grey text over it.
    const auto draw = [&](int offset, COLORREF colour) {
        SetTextColor(dc, colour);
        RECT a = area;
        RECT b = secondArea;
        OffsetRect(&a, offset, offset);
        OffsetRect(&b, offset, offset);
        DrawTextW(dc, first.c_str(), static_cast<int>(first.size()), &a, DT_WORDBREAK | DT_NOPREFIX);
        DrawTextW(dc, second.c_str(), static_cast<int>(second.size()), &b, DT_WORDBREAK | DT_NOPREFIX);
    };
    if (disabled) draw(1, RGB(255, 255, 255));
    draw(0, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));

    if (caption.separator != 0) {
        const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        const HGDIOBJ oldPen = SelectObject(dc, pen);
        const int y = secondArea.top - kSeparatorAbove;
        MoveToEx(dc, area.left, y, nullptr);
        LineTo(dc, area.right, y);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (oldFont != nullptr) SelectObject(dc, oldFont);
}

}  // namespace

// ---- tray labels ---------------------------------------------------------------------------

int PaintTrayLabel(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex,
                   TrayLabelVariant variant)
{
    const HWND label = ItemWindow(item);
    if (context == nullptr || label == nullptr) return 0;
    if (message == WM_ERASEBKGND) {
        PostMessageW(label, WM_PAINT, 0, 0);
        return 1;
    }
    if (message != WM_PAINT) return 0;
    // The label draws on its paint DC, which is not clipped to the update
    // region: the WM_PAINT that its erase posts, and the paint that the
    // input trays' group box passes on, repaint the whole label after its
    // page has erased over it.
    PAINTSTRUCT paint{};
    BeginPaint(label, &paint);
    const HDC dc = GetPaintDC(context, label);
    if (dc == nullptr) {
        EndPaint(label, &paint);
        return 1;
    }
    const auto font = reinterpret_cast<HFONT>(SendMessageW(PageWindow(page), WM_GETFONT, 0, 0));
    const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    const COLORREF oldText = SetTextColor(dc, GetSysColor(IsItemDisabled(item) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    RECT client{};
    GetClientRect(label, &client);
    PaintTrayLabelContents(context, page, item, dc, client, trayIndex, variant);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    ReleasePaintDC(context, label, dc);
    EndPaint(label, &paint);
    return 1;
}

int PaintTrayLabelFull(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex)
{
    return PaintTrayLabel(context, page, item, message, trayIndex, kTrayLabelFull);
}

int PaintTrayLabelNoMedia(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex)
{
    return PaintTrayLabel(context, page, item, message, trayIndex, kTrayLabelNoMedia);
}

int PaintTrayLabelNameOnly(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex)
{
    return PaintTrayLabel(context, page, item, message, trayIndex, kTrayLabelNameOnly);
}

namespace {

// The chapter and cover pages' labels that leave the media out, and the one
// that shows the tray's name only; every other label is full.
int PaintTrayLabelOfControl(DriverContext* context, PageDesc* page, PageItem* item, UINT message, int trayIndex)
{
    switch (item->controlId) {
    case 2459:
    case 2519:
    case 2760:
    case 2848:
        return PaintTrayLabelNoMedia(context, page, item, message, trayIndex);
    case 2463:
        return PaintTrayLabelNameOnly(context, page, item, message, trayIndex);
    default:
        return PaintTrayLabelFull(context, page, item, message, trayIndex);
    }
}

}  // namespace

int PaintTrayLabelsOfPage(DriverContext* context, PageDesc* page, PageItem* item, UINT message)
{
    if (item == nullptr) {
        if (message != WM_ERASEBKGND || page == nullptr) return 0;
        for (const TrayLabelRow& row : kTrayLabels) {
            PageItem* label = FindPageControl(context, page, static_cast<std::int16_t>(row.controlId));
            if (label == nullptr || label->window == nullptr || IsItemHidden(label)) continue;
            return PaintTrayLabelOfControl(context, page, label, WM_PAINT, row.trayIndex);
        }
        return 0;
    }
    if (item->window == nullptr || IsItemHidden(item)) return 0;
    for (const TrayLabelRow& row : kTrayLabels) {
        if (row.controlId == item->controlId) return PaintTrayLabelOfControl(context, page, item, message, row.trayIndex);
    }
    return 0;
}

bool IsTrayOffered(DriverContext* context, int trayIndex)
{
    const auto source = std::find_if(std::begin(kTraySources), std::end(kTraySources),
                                     [trayIndex](const TraySource& row) { return row.trayIndex == trayIndex; });
    if (source == std::end(kTraySources)) return false;
    const std::int32_t count = ListTrayIds(context, nullptr, 0);
    if (count <= 0) return false;
    std::vector<std::uint16_t> sources(static_cast<std::size_t>(count));
    ListTrayIds(context, sources.data(), 0);
    return std::find(sources.begin(), sources.end(), source->source) != sources.end();
}

int TrayPageLabelHiddenState(DriverContext* context, const PageDesc* page, const PageItem* item)
{
    if (page == nullptr || item == nullptr || page->pageId != kPageTrayLabelsOwnText) return -1;
    const TrayLabelRow* row = FindTrayLabelRow(item->controlId);
    if (row == nullptr) return -1;
    return IsTrayOffered(context, row->trayIndex) ? 0 : 1;
}

// The name edits of page 1015, 2193 + 2k for output tray k + 1, and the
// option of the output tray list that names tray 1 ("Output tray 1").
constexpr std::uint16_t kPageOutputTrayNames = 1015;
constexpr std::uint16_t kFirstOutputTrayNameEdit = 2193;
constexpr int kOutputTrayNameEdits = 9;
constexpr std::uint16_t kFirstOutputTrayOption = 29;

int OutputTrayNameHiddenState(DriverContext* context, const PageDesc* page, const PageItem* item)
{
    if (page == nullptr || item == nullptr || page->pageId != kPageOutputTrayNames) return -1;
    const int offset = item->controlId - kFirstOutputTrayNameEdit;
    if (offset < 0 || offset % 2 != 0 || offset / 2 >= kOutputTrayNameEdits) return -1;
    const auto option = static_cast<std::uint16_t>(kFirstOutputTrayOption + offset / 2);
    const auto entry = services::LookupUiEntry(rdmOutputTrayID, context);
    if (entry == 0 || services::HasUiOption(entry, option, context) == FALSE) return 1;
    return services::IsUiOptionUnavailable(entry, option, context) != 0 ? 1 : 0;
}

void StackTrayPageLabels(DriverContext* context, PageDesc* page)
{
    if (page == nullptr || page->pageId != kPageTrayLabelsOwnText || page->window == nullptr) return;
    const HWND window = PageWindow(page);
    struct Label {
        HWND window;
        RECT area;
        bool shown;
    };
    std::vector<Label> labels;
    for (const std::uint16_t controlId : kTrayPageOrder) {
        const PageItem* item = FindPageControl(context, page, static_cast<std::int16_t>(controlId));
        if (item == nullptr || item->window == nullptr) continue;
        Label label{ItemWindow(item), {}, !IsItemHidden(item)};
        GetWindowRect(label.window, &label.area);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&label.area), 2);
        labels.push_back(label);
    }
    // The rows the labels stand in, from the top; the shown labels take the
    // first rows in tray order, the hidden ones the rest.
    std::vector<int> rows;
    for (const Label& label : labels) rows.push_back(label.area.top);
    std::sort(rows.begin(), rows.end());
    std::size_t next = 0;
    for (const bool shown : {true, false}) {
        for (const Label& label : labels) {
            if (label.shown != shown) continue;
            const int top = rows[next++];
            if (top == label.area.top) continue;
            MoveWindow(label.window, label.area.left, top, label.area.right - label.area.left,
                       label.area.bottom - label.area.top, TRUE);
        }
    }
}

// ---- captions and row icons ----------------------------------------------------------------

void LoadButtonCaptionId(DriverContext* context, PageItem* item)
{
    if (context == nullptr) return;
    CaptionSlot(context) = 0;
    if (item == nullptr) return;
    for (const ButtonCaptionRow& row : kButtonCaptions) {
        if (row.controlId == item->controlId) {
            CaptionSlot(context) = row.captionId;
            return;
        }
    }
}

void ClearButtonCaptionId(DriverContext* context)
{
    if (context != nullptr) CaptionSlot(context) = 0;
}

std::uint16_t GetComboItemIcon(const PageItem* item, std::uint16_t optionId)
{
    const ComboRowIcon* row = FindComboRowIcon(item, optionId);
    if (row == nullptr) return 0;
    return row->disabledIcon != 0 && IsItemDisabled(item) ? row->disabledIcon : row->icon;
}

std::uint16_t GetComboItemTip(const PageItem* item, std::uint16_t optionId)
{
    const ComboRowIcon* row = FindComboRowIcon(item, optionId);
    return row != nullptr ? row->tipId : 0;
}

// ---- buttons -------------------------------------------------------------------------------

namespace {

// Whether any option the button stands for has a picture to show.
bool HasOptionPicture(DriverContext* context, PageItem* item)
{
    for (const std::uint16_t option : ListOfferedOptions(context, GetControlUiEntry(context, item))) {
        if (HasPicture(context, option)) return true;
    }
    return false;
}

}  // namespace

int InitCaptionButton(DriverContext* context, PageDesc*, PageItem* item)
{
    if (context == nullptr) return 0;
    LoadButtonCaptionId(context, item);
    const std::uint16_t caption = CaptionSlot(context);
    // An empty caption leaves the button to its option pictures; a button
    // with no picture to show keeps its dialog text, so it is never blank.
    if (caption == kEmptyCaption && !HasOptionPicture(context, item)) {
        ClearButtonCaptionId(context);
        return 1;
    }
    if (caption != 0) {
        const std::u16string text = caption == kEmptyCaption ? std::u16string() : LoadUiText(context, caption);
        SetWindowTextW(ItemWindow(item), text.c_str());
    }
    ClearButtonCaptionId(context);
    return 1;
}

int InitTwoPartCaptionButton(DriverContext* context, PageDesc*, PageItem* item)
{
    const TwoPartCaption* caption = TwoPartCaptionOf(item);
    if (context == nullptr || caption == nullptr) return 1;
    // Both parts share the scratch text of 1,025 characters.
    std::u16string text = LoadUiText(context, caption->firstId) + u" " + LoadUiText(context, caption->secondId);
    if (text.size() > 1024) text.resize(1024);
    SetWindowTextW(ItemWindow(item), text.c_str());
    return 1;
}

int NotifyButton(DriverContext* context, PageDesc* page, PageItem* item, WPARAM, LPARAM)
{
    const model::BlockOffset entry = GetControlUiEntry(context, item);
    if (entry != 0 && ResolveButtonConflict(context, page, entry) == 0)
        ResolveOptionConflict(context, page, entry, item->followUpCommand);
    return 1;
}

// The pictures of the options the button stands for: centred in the square
// of the button's height at its left beside a two-part caption, else left
// of the caption's centre (or centred without a caption), 2 pixels down.
void DrawButtonPictures(DriverContext* context, PageDesc* page, PageItem* item, HDC dc, const RECT& frame,
                        bool twoPart, int captionWidth)
{
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    for (const std::uint16_t option : ListOfferedOptions(context, GetControlUiEntry(context, item))) {
        if (twoPart) {
            const RECT square{frame.left, frame.top, frame.left + height, frame.bottom};
            DrawTransparentPicture(context, page, item, dc, &square, height / 2, height / 2, option,
                                   kPictureOverTarget | kPictureCentred, 1);
        } else {
            const int left = captionWidth > 0 ? width / 2 - captionWidth / 2 - height : width / 2 - height / 2;
            DrawTransparentPicture(context, page, item, dc, &frame, left, 2, option, kPictureOverTarget, 1);
        }
    }
}

// Frame, captions and the option pictures of an owner-drawn button.
int DrawButtonControl(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM, LPARAM lParam)
{
    if (context == nullptr || item == nullptr || lParam == 0) return 0;
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        RECT client{};
        GetClientRect(ItemWindow(item), &client);
        measure->itemWidth = static_cast<UINT>(client.right - client.left);
        measure->itemHeight = static_cast<UINT>(client.bottom - client.top);
        return 1;
    }
    if (message != WM_DRAWITEM) return 0;
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (draw->CtlID != item->controlId) return 0;
    if (draw->itemAction != ODA_DRAWENTIRE && draw->itemAction != ODA_SELECT && draw->itemAction != ODA_FOCUS) return 0;
    const BOOL pressed = (draw->itemState & ODS_SELECTED) != 0 ? TRUE : FALSE;
    const BOOL focus = draw->itemAction == ODA_FOCUS || (draw->itemState & ODS_FOCUS) != 0 ? TRUE : FALSE;
    const RECT frame = draw->rcItem;
    if (const TwoPartCaption* caption = TwoPartCaptionOf(item)) {
        // The frame alone: the sheet button draws no caption without a window.
        PaintSheetButton(context, page, item, nullptr, draw->hDC, &frame, kButtonFrameStyle, pressed, focus);
        DrawTwoPartCaption(context, draw->hwndItem, draw->hDC, frame, *caption,
                           (draw->itemState & ODS_DISABLED) != 0 || IsItemDisabled(item));
        DrawButtonPictures(context, page, item, draw->hDC, frame, true, 0);
    } else {
        LoadButtonCaptionId(context, item);
        const int captionWidth =
            PaintSheetButton(context, page, item, draw->hwndItem, draw->hDC, &frame, kButtonFrameStyle, pressed, focus);
        ClearButtonCaptionId(context);
        DrawButtonPictures(context, page, item, draw->hDC, frame, false, captionWidth);
    }
    return 1;
}

LRESULT ButtonControlProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (GetWindowLongPtrW(button, GWLP_USERDATA) == 0) return 0;
    return PageControlProc(button, message, wParam, lParam);
}

}  // namespace vexl::ui
