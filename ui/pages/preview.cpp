#include "ui/pages/preview.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/settings_modules.h"
#include "common/model/constraints.h"
#include "common/model/ui_lookup.h"
#include "common/storage/ini_lists.h"
#include "platform/engine.h"
#include "platform/gdi.h"
#include "platform/text.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/pictures.h"
#include "ui/services/controls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace vexl::ui {
namespace {

// ---- pictures -----------------------------------------------------------------------------

constexpr std::uint16_t kPortraitPagePictures[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016,
                                                   6017, 6019, 6021, 6023, 6025, 6027, 6029, 6031,
                                                   6033, 6037, 6040, 6043, 6046, 7414};
constexpr std::uint16_t kLandscapePagePictures[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018,
                                                    6020, 6022, 6024, 6026, 6028, 6030, 6032, 6034, 6035,
                                                    6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415};
constexpr SIZE kPortraitPageSize = {50, 69};
constexpr SIZE kLandscapePageSize = {68, 50};

constexpr std::size_t kItemTextChars = 1025;

constexpr std::uint16_t kCopyProtectPreview = 2931;
constexpr std::uint16_t kCopyProtectTextPreview = 2943;

// The six adjustment values of a preview (brightness, contrast, saturation,
// red, green and blue balance), each 0 to 100 with 50 neutral.
using Adjustment = std::array<int, 6>;
constexpr Adjustment kNeutralValues = {kNeutralAdjustment, kNeutralAdjustment, kNeutralAdjustment,
                                       kNeutralAdjustment, kNeutralAdjustment, kNeutralAdjustment};

PageEngineState& Engine(DriverContext* context)
{
    return context->workArea->pageEngine;
}

// ---- the picture helpers' state that the preview sets -------------------------------------------

void SetAdjustment(DriverContext* context, const Adjustment& values)
{
    std::copy(values.begin(), values.end(), GetPictureState(context).previewAdjustment);
}

void DrawNextAdjusted(DriverContext* context)
{
    GetPictureState(context).adjustedDrawing = 1;
}

COLORREF PictureBackground(DriverContext* context)
{
    return GetPictureState(context).pictureBackground;
}

void SetPictureBackground(DriverContext* context, COLORREF colour)
{
    GetPictureState(context).pictureBackground = colour;
}

HDC BufferDc(DriverContext* context)
{
    return static_cast<HDC>(GetPictureState(context).bufferDc);
}

// ---- item data --------------------------------------------------------------------------------

const std::uint16_t* ExtraOfKind(const PageItem* item, std::uint16_t kind)
{
    const auto* data = static_cast<const std::uint16_t*>(item != nullptr ? item->extraData : nullptr);
    return data != nullptr && data[0] == kind ? data : nullptr;
}

// The watermark's settings named by the preview's kind-8 words.
struct WatermarkItems {
    std::uint16_t text, fontName, fontStyle, effect, colour, density, angle, fontPoint, image, imageScale, position,
        tiling, opaque;
};

bool ReadWatermarkItems(const PageItem* item, WatermarkItems* out)
{
    const std::uint16_t* words = ExtraOfKind(item, kExtraWatermark);
    if (words == nullptr) return false;
    *out = {words[1], words[2], words[3], words[4], words[5], words[6], words[7],
            words[8], words[9], words[10], words[11], words[12], words[13]};
    return true;
}

std::int32_t SignedValue(DriverContext* context, std::uint16_t id)
{
    SettingItemDescriptor* descriptor = nullptr;
    const std::uint32_t value = GetItemValue(context, id, &descriptor);
    return descriptor != nullptr ? static_cast<std::int32_t>(value) : 0;
}

std::u16string ItemText(DriverContext* context, std::uint16_t id)
{
    WCHAR text[kItemTextChars] = {};
    const SettingItemDescriptor* descriptor = FindItem(context, id);
    if (descriptor == nullptr || GetItemString(context, descriptor, text, kItemTextChars) == nullptr) return {};
    return text;
}

// ---- the rotation table -----------------------------------------------------------------------

std::array<RotationEntry, 360> MakeRotationTable()
{
    std::array<RotationEntry, 360> table{};
    for (int degree = 0; degree < 360; ++degree) {
        const double radians = degree * std::numbers::pi / 180.0;
        table[static_cast<std::size_t>(degree)] = {static_cast<std::int16_t>(std::lround(100 * std::sin(radians))),
                                                   static_cast<std::int16_t>(std::lround(100 * std::cos(radians)))};
    }
    return table;
}

const std::array<RotationEntry, 360>& RotationTable()
{
    static const std::array<RotationEntry, 360> table = MakeRotationTable();
    return table;
}

int NormalDegrees(int degrees)
{
    return ((degrees % 360) + 360) % 360;
}

// A point turned by the table's degrees: x' = (cos x - sin y) / 100,
// y' = (sin x + cos y) / 100.
POINT Turn(POINT p, int degrees)
{
    const RotationEntry r = GetRotationEntry(degrees);
    return {(r.cosine * p.x - r.sine * p.y) / 100, (r.sine * p.x + r.cosine * p.y) / 100};
}

// ---- the overlay's text and its box -----------------------------------------------------------

// A text stamp: the font, the colour, and the box turned by the angle with
// its smallest coordinates at 0, the text's origin inside it.
struct Stamp {
    HFONT font = nullptr;
    COLORREF colour = 0;
    std::u16string text;
    int effect = 0;  // 1 box, 2 circle, 3 outline
    std::array<POINT, 4> box{};  // the turned box's corners
    SIZE size{};                 // the turned box's bounds
    POINT origin{};              // where the text starts inside the box
    RECT ink{};                  // what is drawn of it inside the box: the turned text, or the box or circle
};

struct FontRequest {
    std::u16string face;
    int points = 0;
    int angle = 0;  // degrees, counter-clockwise
    int style = 0;  // 1 bold, 2 italic, 3 both
};

// The page window's font with the face, height, angle and style of the stamp.
HFONT CreateStampFont(const PageItem* item, const FontRequest& request, int height)
{
    LOGFONTW lf{};
    const HWND control = ItemWindow(item);
    const HWND page = control != nullptr ? GetParent(control) : nullptr;
    auto font = page != nullptr ? reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0)) : nullptr;
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    GetObjectW(font, sizeof(lf), &lf);
    lf.lfHeight = -height;
    lf.lfWidth = 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = 0;
    lf.lfEscapement = lf.lfOrientation = request.angle * 10;
    lf.lfWeight = (request.style & 1) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (request.style & 2) ? 1 : 0;
    if (!request.face.empty()) {
        const std::size_t n = std::min<std::size_t>(request.face.size(), LF_FACESIZE - 1);
        std::copy_n(request.face.begin(), n, lf.lfFaceName);
        lf.lfFaceName[n] = 0;
    }
    return CreateFontIndirectW(&lf);
}

// The text's width: the larger of its extent and the sum of its characters'
// ABC widths, a negative A of the first or C of the last added back.
SIZE MeasureStampText(HDC dc, const std::u16string& text)
{
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    int sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        ABC abc{};
        if (!GetCharABCWidthsW(dc, text[i], text[i], &abc)) continue;
        sum += abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
        if (i == 0 && abc.abcA < 0) sum -= abc.abcA;
        if (i + 1 == text.size() && abc.abcC < 0) sum -= abc.abcC;
    }
    return {std::max<LONG>(extent.cx, sum), extent.cy};
}

// Turns the box of the size by the stamp's angle and places the text's
// origin: the rotation table turns by (360 - angle), which on a screen whose
// y grows downwards is the angle counter-clockwise.
void LayOutStamp(Stamp& stamp, SIZE box, POINT textOrigin, SIZE textSize, int angle)
{
    const int turn = NormalDegrees(360 - angle);
    const POINT corners[4] = {{0, 0}, {box.cx, 0}, {box.cx, box.cy}, {0, box.cy}};
    LONG minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        stamp.box[static_cast<std::size_t>(i)] = Turn(corners[i], turn);
        const POINT& p = stamp.box[static_cast<std::size_t>(i)];
        if (i == 0) minX = maxX = p.x, minY = maxY = p.y;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    for (POINT& p : stamp.box) p = {p.x - minX, p.y - minY};
    const POINT origin = Turn(textOrigin, turn);
    stamp.origin = {origin.x - minX, origin.y - minY};
    stamp.size = {maxX - minX, maxY - minY};
    // The text's own rectangle, turned with the box: what a stamp without a
    // box draws.
    const POINT text[4] = {textOrigin, {textOrigin.x + textSize.cx, textOrigin.y},
                           {textOrigin.x + textSize.cx, textOrigin.y + textSize.cy},
                           {textOrigin.x, textOrigin.y + textSize.cy}};
    stamp.ink = {stamp.size.cx, stamp.size.cy, 0, 0};
    for (const POINT& corner : text) {
        const POINT p = Turn(corner, turn);
        stamp.ink = {std::min(stamp.ink.left, p.x - minX), std::min(stamp.ink.top, p.y - minY),
                     std::max(stamp.ink.right, p.x - minX), std::max(stamp.ink.bottom, p.y - minY)};
    }
}

// The circle stamp: a square of the larger side plus 12, the text centred in
// it and turned about its centre.
void LayOutCircleStamp(Stamp& stamp, SIZE text, int angle)
{
    const LONG side = std::max(text.cx + 2, text.cy + 10) + 12;
    const POINT centre{side / 2, side / 2};
    const POINT fromCentre = Turn({-text.cx / 2, -text.cy / 2}, NormalDegrees(360 - angle));
    stamp.box = {POINT{0, 0}, POINT{side, 0}, POINT{side, side}, POINT{0, side}};
    stamp.size = {side, side};
    stamp.origin = {centre.x + fromCentre.x, centre.y + fromCentre.y};
    stamp.ink = {0, 0, side, side};
}

// Draws the stamp with its box at (x, y) in the colour (the text in an
// outline path for effect 3; the turned box for effect 1, the circle for 2).
void DrawStamp(HDC dc, const Stamp& stamp, int x, int y, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldFont = SelectObject(dc, stamp.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    if (stamp.effect == 1) {
        POINT corners[4];
        for (std::size_t i = 0; i < 4; ++i) corners[i] = {stamp.box[i].x + x, stamp.box[i].y + y};
        Polygon(dc, corners, 4);
    } else if (stamp.effect == 2) {
        Ellipse(dc, x, y, x + stamp.size.cx, y + stamp.size.cy);
    }
    const int count = static_cast<int>(stamp.text.size());
    if (stamp.effect == 3) {
        BeginPath(dc);
        TextOutW(dc, x + stamp.origin.x, y + stamp.origin.y, stamp.text.c_str(), count);
        EndPath(dc);
        StrokePath(dc);
    } else {
        TextOutW(dc, x + stamp.origin.x, y + stamp.origin.y, stamp.text.c_str(), count);
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Where a box of the size sits in the area by the position value: 0 centre,
// 2 top centre, 4 top right, 8 bottom left, 16 bottom centre, 32 bottom
// right, anything else top left.
POINT PositionOf(int position, SIZE box, SIZE area)
{
    const LONG centreX = (area.cx - box.cx) / 2, rightX = area.cx - box.cx;
    const LONG middleY = (area.cy - box.cy) / 2, bottomY = area.cy - box.cy;
    switch (position) {
    case 0:
        return {centreX, middleY};
    case 2:
        return {centreX, 0};
    case 4:
        return {rightX, 0};
    case 8:
        return {0, bottomY};
    case 16:
        return {centreX, bottomY};
    case 32:
        return {rightX, bottomY};
    default:
        return {0, 0};
    }
}

// The grey of the density's level with the colour value's channels full:
// 1 red, 2 green, 3 blue, 4 green and blue, 5 red and blue, 6 red and green.
COLORREF OverlayColour(int colourValue, int level)
{
    level = std::clamp(level, 0, 255);
    int red = level, green = level, blue = level;
    switch (colourValue) {
    case 1:
        red = 255;
        break;
    case 2:
        green = 255;
        break;
    case 3:
        blue = 255;
        break;
    case 4:
        green = blue = 255;
        break;
    case 5:
        red = blue = 255;
        break;
    case 6:
        red = green = 255;
        break;
    default:
        break;
    }
    return RGB(red, green, blue);
}

// A memory DC with a bitmap of the size compatible with the buffer.
struct WorkDc {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;

    WorkDc(HDC like, int width, int height)
    {
        dc = CreateCompatibleDC(like);
        bitmap = dc != nullptr ? CreateCompatibleBitmap(like, width, height) : nullptr;
        if (bitmap != nullptr) old = SelectObject(dc, bitmap);
    }
    ~WorkDc()
    {
        if (dc != nullptr && old != nullptr) SelectObject(dc, old);
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (dc != nullptr) DeleteDC(dc);
    }
    WorkDc(const WorkDc&) = delete;
    WorkDc& operator=(const WorkDc&) = delete;
    bool Ready() const { return bitmap != nullptr; }
};

// Draws the stamps through draw(dc, colour) in the colour. A colour the
// display shows exactly is drawn directly; another is drawn black on white
// into a mask and brought in through a brush of the colour, so that a
// palette display dithers it: the mask is ANDed in, inverted, combined with
// the brush and ORed in.
template <typename Draw> void DrawInColour(HDC target, SIZE size, COLORREF colour, Draw draw)
{
    if (GetNearestColor(target, colour) == colour) {
        draw(target, colour);
        return;
    }
    WorkDc mask(target, size.cx, size.cy);
    if (!mask.Ready()) return;
    PatBlt(mask.dc, 0, 0, size.cx, size.cy, WHITENESS);
    draw(mask.dc, RGB(0, 0, 0));
    BitBlt(target, 0, 0, size.cx, size.cy, mask.dc, 0, 0, SRCAND);
    PatBlt(mask.dc, 0, 0, size.cx, size.cy, DSTINVERT);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(mask.dc, brush);
    constexpr DWORD kPatternAndDestination = 0x00A000C9;
    PatBlt(mask.dc, 0, 0, size.cx, size.cy, kPatternAndDestination);
    SelectObject(mask.dc, oldBrush);
    DeleteObject(brush);
    BitBlt(target, 0, 0, size.cx, size.cy, mask.dc, 0, 0, SRCPAINT);
}

// The overlay's memory DC at its place in the composition's buffer:
// (width - 2) x (height - 2) pixels centred on the area, moved left by
// xShift and up by portraitShift or landscapeShift pixels.
class Overlay {
public:
    Overlay(DriverContext* context, int width, int height, const RECT* area, int xShift, int portraitShift,
            int landscapeShift)
        : buffer_(BufferDc(context)), size_{width - 2, height - 2}
    {
        const RECT whole = area != nullptr ? *area : RECT{0, 0, width, height};
        const int yShift = height > width ? portraitShift : landscapeShift;
        at_ = {(whole.left + whole.right) / 2 - size_.cx / 2 - xShift,
               (whole.top + whole.bottom) / 2 - size_.cy / 2 - yShift};
        if (buffer_ != nullptr && size_.cx > 0 && size_.cy > 0) work_.emplace(buffer_, size_.cx, size_.cy);
    }
    bool Ready() const { return work_.has_value() && work_->Ready(); }
    HDC dc() const { return work_->dc; }
    SIZE size() const { return size_; }
    // The memory DC starts as what the buffer shows at its place.
    void TakeBuffer() { BitBlt(dc(), 0, 0, size_.cx, size_.cy, buffer_, at_.x, at_.y, SRCCOPY); }
    void PutIntoBuffer(DWORD rop) { BitBlt(buffer_, at_.x, at_.y, size_.cx, size_.cy, dc(), 0, 0, rop); }

private:
    HDC buffer_;
    SIZE size_;
    POINT at_{};
    std::optional<WorkDc> work_;
};

// Repeats the stamp over the area in steps of its box and one pixel.
void TileStamp(HDC dc, const Stamp& stamp, SIZE area, COLORREF colour)
{
    const LONG stepX = stamp.size.cx + 1, stepY = stamp.size.cy + 1;
    for (LONG y = 0; y < area.cy; y += stepY)
        for (LONG x = 0; x < area.cx; x += stepX) DrawStamp(dc, stamp, x, y, colour);
}

COLORREF PreviewColour(DriverContext* context, COLORREF colour)
{
    return AdjustPreviewColour(context, colour, GetItemValue(context, rdmMachineTypeColor) == 0 ? 1 : 0);
}

// ---- the watermark ------------------------------------------------------------------------------

// The pixels between a stamp and the edge of the overlay, which covers the
// sheet with its frame: the frame and a pixel beside it stay clear.
constexpr int kStampInset = 2;

// The text stamp at the font height, its font made and its turned box laid
// out; no font when none could be made.
Stamp MakeTextStamp(PageItem* item, HDC dc, const FontRequest& request, const std::u16string& text, int effect,
                    int height)
{
    Stamp stamp;
    stamp.text = text;
    stamp.effect = effect;
    stamp.font = CreateStampFont(item, request, height);
    if (stamp.font == nullptr) return stamp;
    HGDIOBJ old = SelectObject(dc, stamp.font);
    const SIZE measured = MeasureStampText(dc, text);
    SelectObject(dc, old);
    if (stamp.effect == 2)
        LayOutCircleStamp(stamp, measured, request.angle);
    else
        LayOutStamp(stamp, {measured.cx + 2, measured.cy + 10}, {1, 5}, measured, request.angle);
    // The box of effect 1 is drawn round the text.
    if (stamp.effect == 1) stamp.ink = {0, 0, stamp.size.cx, stamp.size.cy};
    return stamp;
}

SIZE InkSize(const Stamp& stamp)
{
    return {stamp.ink.right - stamp.ink.left, stamp.ink.bottom - stamp.ink.top};
}

// The text stamp at its height on the preview's page, or, when what it draws
// is larger than the room the sheet leaves it, at the largest height at
// which it lies whole in that room (the smallest height the preview draws at
// the least), so that the stamp never runs past the sheet's edges.
Stamp FitTextStamp(PageItem* item, HDC dc, const FontRequest& request, const std::u16string& text, int effect,
                   int height, SIZE room)
{
    constexpr int kSmallestHeight = 2;
    Stamp stamp = MakeTextStamp(item, dc, request, text, effect, height);
    while (stamp.font != nullptr && height > kSmallestHeight &&
           (InkSize(stamp).cx > room.cx || InkSize(stamp).cy > room.cy)) {
        const double scale = std::min(static_cast<double>(room.cx) / std::max<LONG>(InkSize(stamp).cx, 1),
                                      static_cast<double>(room.cy) / std::max<LONG>(InkSize(stamp).cy, 1));
        height = std::clamp(static_cast<int>(height * scale), kSmallestHeight, height - 1);
        DeleteObject(stamp.font);
        stamp = MakeTextStamp(item, dc, request, text, effect, height);
    }
    return stamp;
}

void DrawWatermarkText(DriverContext* context, PageItem* item, const WatermarkItems& items, HDC dc, SIZE area)
{
    const std::u16string text = ItemText(context, items.text);
    if (text.empty()) return;
    const FontRequest request{ItemText(context, items.fontName), SignedValue(context, items.fontPoint),
                              NormalDegrees(SignedValue(context, items.angle)), SignedValue(context, items.fontStyle)};
    const int height = GetPreviewFontHeight(context, request.points, request.angle != 0);
    if (height == 0) return;
    // The stamp lies inside the sheet's frame with a pixel to spare.
    const SIZE room{std::max<LONG>(area.cx - 2 * kStampInset, 1), std::max<LONG>(area.cy - 2 * kStampInset, 1)};
    const Stamp stamp = FitTextStamp(item, dc, request, text, SignedValue(context, items.effect), height, room);
    if (stamp.font == nullptr) return;

    const int density = std::clamp(SignedValue(context, items.density), 0, 100);
    const COLORREF colour =
        PreviewColour(context, OverlayColour(SignedValue(context, items.colour), 255 * (100 - density) / 100));
    const bool tiled = SignedValue(context, items.tiling) == 1;
    // Placed by what it draws, inside the room.
    const POINT at = PositionOf(SignedValue(context, items.position), InkSize(stamp), room);
    DrawInColour(dc, area, colour, [&](HDC target, COLORREF ink) {
        if (tiled)
            TileStamp(target, stamp, area, ink);
        else
            DrawStamp(target, stamp, kStampInset + at.x - stamp.ink.left, kStampInset + at.y - stamp.ink.top, ink);
    });
    DeleteObject(stamp.font);
}

// The image file of the watermark, at its size on the preview's page.
void DrawWatermarkImage(DriverContext* context, const WatermarkItems& items, HDC dc, SIZE area)
{
    const std::int64_t shorter =
        std::min(GetItemValue(context, rdmDstPaperWidthDot), GetItemValue(context, rdmDstPaperLengthDot));
    const std::int64_t resolution = GetItemValue(context, rdmDstResolutionW);
    if (shorter <= 0 || resolution <= 0 || shorter / resolution == 0) return;
    const std::u16string path = ItemText(context, items.image);
    if (path.empty()) return;
    LONG width = 0, height = 0;
    HBITMAP image = LoadBitmapFile(path.c_str(), &width, &height);
    if (image == nullptr) return;
    const std::int64_t scale = std::max(0, SignedValue(context, items.imageScale));
    auto scaled = [&](LONG side) {
        const std::int64_t size = side * scale * resolution * 50 / (100 * 100 * shorter);
        return static_cast<int>(std::clamp<std::int64_t>(size, side > 0 ? 1 : 0, 1 << 15));
    };
    SIZE size{scaled(width), scaled(height)};
    const bool tiled = SignedValue(context, items.tiling) == 1;
    // An image larger than the room the sheet leaves is drawn smaller, its
    // sides in proportion, so that it lies whole inside the sheet's frame.
    const SIZE room{std::max<LONG>(area.cx - 2 * kStampInset, 1), std::max<LONG>(area.cy - 2 * kStampInset, 1)};
    if (!tiled && (size.cx > room.cx || size.cy > room.cy)) {
        const double fit = std::min(static_cast<double>(room.cx) / size.cx, static_cast<double>(room.cy) / size.cy);
        size = {std::max<LONG>(static_cast<LONG>(size.cx * fit), 1), std::max<LONG>(static_cast<LONG>(size.cy * fit), 1)};
    }
    WorkDc source(dc, 1, 1);
    if (source.dc != nullptr && size.cx > 0 && size.cy > 0) {
        HGDIOBJ old = SelectObject(source.dc, image);
        SetStretchBltMode(dc, COLORONCOLOR);
        if (tiled) {
            for (LONG y = 0; y < area.cy; y += size.cy)
                for (LONG x = 0; x < area.cx; x += size.cx)
                    StretchBlt(dc, x, y, size.cx, size.cy, source.dc, 0, 0, width, height, SRCCOPY);
        } else {
            const POINT at = PositionOf(SignedValue(context, items.position), size, room);
            StretchBlt(dc, kStampInset + at.x, kStampInset + at.y, size.cx, size.cy, source.dc, 0, 0, width, height,
                       SRCCOPY);
        }
        SelectObject(source.dc, old);
    }
    DeleteObject(image);
}

// ---- the copy-protect pattern ---------------------------------------------------------------------

// Repeats the text in rows from the top, each row left to right in steps of
// its box and one pixel; with reverse every second row runs from right to
// left with the font turned by a further 180 degrees. Rows advance by the
// box's height plus the line pitch / 70, at least one pixel.
void RepeatCopyProtectText(HDC dc, const Stamp& forward, const Stamp& backward, bool reverse, int pitch, SIZE area,
                           COLORREF colour)
{
    const LONG rowStep = std::max<LONG>(1, forward.size.cy + pitch / 70);
    const LONG columnStep = forward.size.cx + 1;
    int row = 0;
    for (LONG y = 0; y < area.cy; y += rowStep, ++row) {
        if (reverse && row % 2 == 1) {
            for (LONG x = area.cx - backward.size.cx; x + backward.size.cx > 0; x -= columnStep)
                DrawStamp(dc, backward, x, y, colour);
        } else {
            for (LONG x = 0; x < area.cx; x += columnStep) DrawStamp(dc, forward, x, y, colour);
        }
    }
}

Stamp MakeCopyProtectStamp(DriverContext* context, PageItem* item, HDC dc, const FontRequest& request, int height)
{
    Stamp stamp;
    stamp.text = ItemText(context, rdmCopyProtectChar);
    stamp.effect = GetItemValue(context, rdmCopyProtectFuncSelectOutline) != 0 ? 3 : 0;
    stamp.font = CreateStampFont(item, request, height);
    if (stamp.font == nullptr) return stamp;
    HGDIOBJ old = SelectObject(dc, stamp.font);
    const SIZE measured = MeasureStampText(dc, stamp.text);
    SelectObject(dc, old);
    LayOutStamp(stamp, measured, {0, 0}, measured, request.angle);
    return stamp;
}

void DrawCopyProtectText(DriverContext* context, PageItem* item, HDC dc, SIZE area, COLORREF colour)
{
    // An empty text has nothing to repeat: its rows would not advance.
    if (ItemText(context, rdmCopyProtectChar).empty()) return;
    FontRequest request{ItemText(context, rdmCopyProtectFontName), SignedValue(context, rdmCopyProtectFontPoint),
                        NormalDegrees(SignedValue(context, rdmCopyProtectAngle)),
                        SignedValue(context, rdmCopyProtectFontStyle)};
    const int height = GetPreviewFontHeight(context, request.points, request.angle != 0);
    if (height == 0) return;
    Stamp forward = MakeCopyProtectStamp(context, item, dc, request, height);
    request.angle = NormalDegrees(request.angle + 180);
    Stamp backward = MakeCopyProtectStamp(context, item, dc, request, height);
    if (forward.font != nullptr && backward.font != nullptr) {
        DrawInColour(dc, area, colour, [&](HDC target, COLORREF ink) {
            if (GetItemValue(context, rdmCopyProtectFuncSelectRepeat) == 1) {
                RepeatCopyProtectText(target, forward, backward,
                                      GetItemValue(context, rdmCopyProtectFuncSelectReverse) == 1,
                                      SignedValue(context, rdmCopyProtectLinePitch), area, ink);
            } else {
                const POINT at = PositionOf(SignedValue(context, rdmCopyProtectPosi), forward.size, area);
                DrawStamp(target, forward, at.x, at.y, ink);
            }
        });
    }
    if (forward.font != nullptr) DeleteObject(forward.font);
    if (backward.font != nullptr) DeleteObject(backward.font);
}

// ---- the pages of N-up on the sheet ------------------------------------------------------------

// How many pages a sheet holds by the pages-per-sheet option, as a grid:
// pages along the sheet's long edge and across its short edge.
struct SheetGrid {
    std::uint32_t option;
    int along;
    int across;
};
constexpr SheetGrid kSheetGrids[] = {
    {option_ids::BF_rdmNUPPOSTKind_2, 2, 1},
    {option_ids::BF_rdmNUPPOSTKind_4, 2, 2},
    {option_ids::BF_rdmNUPPOSTKind_9, 3, 3},
    {option_ids::BF_rdmNUPPOSTKind_16, 4, 4},
};

// The order the pages take on the sheet, by the option of the N-up type as
// the page reads it (a type has an option of its own on a landscape page
// where its order reads otherwise).
struct PageOrder {
    std::uint32_t option;
    bool columnsFirst;  // down a column before the next column
    bool rightToLeft;
    bool bottomToTop;
};
constexpr PageOrder kPageOrders[] = {
    {option_ids::BF_rdmNUPType_1, false, false, false},  // left to right, then down
    {option_ids::BF_rdmNUPType_2, false, true, false},  // right to left, then down
    {option_ids::BF_rdmNUPType_2L, true, false, false},  // top to bottom, then right
    {option_ids::BF_rdmNUPType_3, false, false, false},  // left to right, then down
    {option_ids::BF_rdmNUPType_33, false, false, false},  // left to right, then down
    {option_ids::BF_rdmNUPType_37, true, false, false},  // top to bottom, then right
    {option_ids::BF_rdmNUPType_37L, false, true, false},  // right to left, then down
    {option_ids::BF_rdmNUPType_34, false, true, false},  // right to left, then down
    {option_ids::BF_rdmNUPType_34L, true, false, false},  // top to bottom, then right
    {option_ids::BF_rdmNUPType_38, true, true, false},  // top to bottom, then left
    {option_ids::BF_rdmNUPType_38L, false, false, true},  // left to right, then up
    {option_ids::BF_rdmNUPType_65, false, false, false},  // left to right, then down
    {option_ids::BF_rdmNUPType_69, true, false, false},  // top to bottom, then right
    {option_ids::BF_rdmNUPType_69L, false, true, false},  // right to left, then down
    {option_ids::BF_rdmNUPType_66, false, true, false},  // right to left, then down
    {option_ids::BF_rdmNUPType_66L, true, false, false},  // top to bottom, then right
    {option_ids::BF_rdmNUPType_70, true, true, false},  // top to bottom, then left
    {option_ids::BF_rdmNUPType_70L, false, false, true},  // left to right, then up
    {option_ids::BF_rdmNUPType_97, false, false, false},  // left to right, then down
    {option_ids::BF_rdmNUPType_101, true, false, false},  // top to bottom, then right
    {option_ids::BF_rdmNUPType_101L, false, true, false},  // right to left, then down
    {option_ids::BF_rdmNUPType_98, false, true, false},  // right to left, then down
    {option_ids::BF_rdmNUPType_98L, true, false, false},  // top to bottom, then right
    {option_ids::BF_rdmNUPType_102, true, true, false},  // top to bottom, then left
    {option_ids::BF_rdmNUPType_102L, false, false, true},  // left to right, then up
};

// The figures of the page numbers, 3 x 5 pixels, rows top first.
constexpr const char* kFigures[10] = {"111101101101111", "010110010010111", "111001111100111", "111001011001111",
                                      "101101111001001", "111100111001111", "111100111101111", "111001010010010",
                                      "111101111101111", "111101111001111"};

void DrawFigures(HDC dc, int left, int top, int number, COLORREF ink)
{
    const std::string figures = std::to_string(number);
    for (std::size_t n = 0; n < figures.size(); ++n) {
        const char* cells = kFigures[figures[n] - '0'];
        for (int i = 0; i < 15; ++i)
            if (cells[i] == '1') SetPixelV(dc, left + static_cast<int>(n) * 4 + i % 3, top + i / 3, ink);
    }
}

void FillBox(HDC dc, const RECT& box, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
}

void FrameBox(HDC dc, const RECT& box, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &box, brush);
    DeleteObject(brush);
}

// The cell of the page with the index (0 first) on a sheet of the grid.
POINT CellOfPage(int index, int columns, int rows, const PageOrder& order)
{
    int column = order.columnsFirst ? index / rows : index % columns;
    int row = order.columnsFirst ? index % rows : index / columns;
    if (order.rightToLeft) column = columns - 1 - column;
    if (order.bottomToTop) row = rows - 1 - row;
    return {column, row};
}

// One page of the sheet: its frame, its lines of text and its number in the
// middle.
void DrawSheetPage(DriverContext* context, HDC dc, const RECT& cell, int number)
{
    FrameBox(dc, cell, PreviewColour(context, RGB(128, 128, 128)));
    const COLORREF line = PreviewColour(context, RGB(192, 192, 192));
    for (LONG y = cell.top + 2; y < cell.bottom - 2; y += 3) FillBox(dc, {cell.left + 2, y, cell.right - 2, y + 1}, line);
    const int width = number >= 10 ? 7 : 3;
    const int left = (cell.left + cell.right - width) / 2, top = (cell.top + cell.bottom - 5) / 2;
    FillBox(dc, {left - 1, top - 1, left + width + 1, top + 6}, PreviewColour(context, RGB(255, 255, 255)));
    DrawFigures(dc, left, top, number, PreviewColour(context, RGB(0, 0, 0)));
}

// The pages of N-up laid out on the sheet of the page picture at its place
// in the buffer, numbered in the chosen order. The sheet is the page picture
// as its pages are read: the pages stand upright on it.
void DrawSheetPages(DriverContext* context, HDC dc, const RECT& place)
{
    if (dc == nullptr || GetItemValue(context, rdmFuncSelectNup) == 0) return;
    const std::uint32_t kind = GetItemOption(context, rdmNUPPOSTKind);
    const auto grid = std::find_if(std::begin(kSheetGrids), std::end(kSheetGrids),
                                   [&](const SheetGrid& g) { return g.option == kind; });
    if (grid == std::end(kSheetGrids)) return;
    const std::uint32_t orderOption = GetItemOption(context, rdmNUPType);
    const auto order = std::find_if(std::begin(kPageOrders), std::end(kPageOrders),
                                    [&](const PageOrder& o) { return o.option == orderOption; });
    const PageOrder& pageOrder = order != std::end(kPageOrders) ? *order : kPageOrders[0];

    // The sheet inside the page picture's frame and shadow.
    const RECT sheet{place.left + 1, place.top + 1, place.right - 3, place.bottom - 3};
    const bool landscapeSheet = sheet.right - sheet.left > sheet.bottom - sheet.top;
    const int columns = landscapeSheet ? grid->along : grid->across;
    const int rows = landscapeSheet ? grid->across : grid->along;
    FillBox(dc, sheet, PreviewColour(context, RGB(255, 255, 255)));
    const int width = sheet.right - sheet.left - 2, height = sheet.bottom - sheet.top - 2;
    for (int index = 0; index < columns * rows; ++index) {
        const POINT cell = CellOfPage(index, columns, rows, pageOrder);
        const RECT box{sheet.left + 1 + width * cell.x / columns, sheet.top + 1 + height * cell.y / rows,
                       sheet.left + 1 + width * (cell.x + 1) / columns - 1,
                       sheet.top + 1 + height * (cell.y + 1) / rows - 1};
        DrawSheetPage(context, dc, box, index + 1);
    }
}

// ---- the paper and the tray chosen -----------------------------------------------------------------

constexpr std::uint16_t kLayoutPreview = 2039;
constexpr std::uint16_t kPrinterPicture = 2067;
constexpr std::uint32_t kFirstCustomSizePaper = 384;
constexpr std::uint32_t kLastCustomSizePaper = 393;

// The tray pictures of the printer picture by the input tray they show.
struct TrayPicture {
    std::uint16_t option;
    std::uint16_t picture;
};
constexpr TrayPicture kTrayPictures[] = {
    {option_ids::BF_dmDefaultSource_1, 6196}, {option_ids::BF_dmDefaultSource_3, 6197},
    {option_ids::BF_dmDefaultSource_2, 6198}, {option_ids::BF_dmDefaultSource_256, 6199},
    {option_ids::BF_dmDefaultSource_4, 6200},
};

// The picture of the tray the job is fed from; 0 while the printer chooses.
std::uint16_t ChosenTrayPicture(DriverContext* context)
{
    const std::uint32_t option = GetItemOption(context, dmDefaultSource);
    for (const TrayPicture& tray : kTrayPictures)
        if (tray.option == option) return tray.picture;
    return 0;
}

// The chosen tray framed in the highlight colour where its picture lies.
void FrameChosenTray(DriverContext* context, const RECT& area, std::uint16_t picture)
{
    const PictureLayoutRow* row = FindPictureLayout(picture);
    if (row == nullptr) return;
    const RECT place = GetPicturePlace(picture, 0, area, SIZE{row->width, row->height});
    const COLORREF colour = PreviewColour(context, GetSysColor(COLOR_HIGHLIGHT));
    FrameBox(BufferDc(context), place, colour);
    FrameBox(BufferDc(context), {place.left + 1, place.top + 1, place.right - 1, place.bottom - 1}, colour);
}

// The width and length in dots of the custom size the document is of;
// nothing for a paper of the list.
std::optional<SIZE> ChosenCustomSize(DriverContext* context)
{
    const std::uint32_t paper = GetItemValue(context, dmPaperSize);
    if (paper < kFirstCustomSizePaper || paper > kLastCustomSizePaper) return std::nullopt;
    LoadAllFreeSizeSlotsOnce(context);
    const int row = GetSlotForPaperId(paper, context);
    if (row < 0 || row >= kFreeSizeSlotCount) return std::nullopt;
    const PaperSizeRow& size = context->workArea->paperTable[row];
    if (size.width == 0 || size.length == 0) return std::nullopt;
    return SIZE{static_cast<LONG>(size.width), static_cast<LONG>(size.length)};
}

// A custom size drawn on the sheet of the page picture: its outline in its
// own proportions, as large as the sheet holds it, so that a person sees the
// shape of the paper chosen rather than the sheet of every paper.
void DrawCustomSizeSheet(DriverContext* context, HDC dc, const RECT& place, SIZE size)
{
    const RECT sheet{place.left + 1, place.top + 1, place.right - 3, place.bottom - 3};
    const LONG across = sheet.right - sheet.left, down = sheet.bottom - sheet.top;
    if (across <= 4 || down <= 4) return;
    // The page picture stands as the pages are read: a landscape sheet lies
    // with the paper's length across.
    if ((across > down) != (size.cx > size.cy)) std::swap(size.cx, size.cy);
    LONG width = across, height = static_cast<LONG>(std::int64_t{across} * size.cy / size.cx);
    if (height > down) {
        height = down;
        width = std::max<LONG>(static_cast<LONG>(std::int64_t{down} * size.cx / size.cy), 3);
    }
    const LONG left = sheet.left + (across - width) / 2, top = sheet.top + (down - height) / 2;
    FillBox(dc, sheet, PreviewColour(context, GetSysColor(COLOR_BTNFACE)));
    FillBox(dc, {left, top, left + width, top + height}, PreviewColour(context, RGB(255, 255, 255)));
    const COLORREF colour = PreviewColour(context, GetSysColor(COLOR_HIGHLIGHT));
    FrameBox(dc, {left, top, left + width, top + height}, colour);
}

// ---- the layered picture ----------------------------------------------------------------------------

// The item's adjustment values from the six settings of its kind-1 data
// (-50 to 50, plus 50); false without such data.
bool ReadItemAdjustment(DriverContext* context, const PageItem* item, Adjustment* values)
{
    const std::uint16_t* words = ExtraOfKind(item, kExtraDependencies);
    if (words == nullptr) return false;
    for (std::size_t i = 0; i < values->size(); ++i)
        (*values)[i] = std::clamp(SignedValue(context, words[3 + i]) + 50, 0, 100);
    return true;
}

struct PreviewRun {
    DriverContext* context;
    PageDesc* page;
    PageItem* item;
    HDC dc;
    const RECT* area;
    RECT localArea;  // the area moved to (0, 0)
    Adjustment adjustment;
};

// Event 56 for the picture: a module's answer draws it with that
// brightness above neutral, the other values neutral.
bool AskPictureBrightness(const PreviewRun& run, std::uint16_t picture)
{
    ControlPictureEvent event{run.item, picture, kNoPictureAnswer};
    NotifySettingsModules(run.context, kModuleEventPictureIndex, &event);
    if (event.pictureIndex == kNoPictureAnswer) return false;
    Adjustment answered = kNeutralValues;
    answered[0] = std::clamp(static_cast<int>(static_cast<std::int32_t>(event.pictureIndex)) + 50, 0, 100);
    SetAdjustment(run.context, answered);
    DrawNextAdjusted(run.context);
    return true;
}

void PlaceOptionPicture(const PreviewRun& run, std::uint16_t picture, std::uint32_t flags)
{
    if (run.dc != nullptr)
        PlacePicture(run.context, run.page, run.item, nullptr, run.area, picture, flags, 1);
    else
        PlacePicture(run.context, run.page, run.item, ItemWindow(run.item), nullptr, picture, flags, 0);
}

// The page picture's own place in the buffer: in a window the picture sits
// where its layout row puts it, in a given area it is centred.
RECT PagePicturePlace(const PreviewRun& run, std::uint16_t picture)
{
    int width = 0, height = 0;
    GetPagePictureSize(picture, &width, &height);
    return GetPicturePlace(picture, run.dc != nullptr ? kPictureCentred : 0, run.localArea, {width, height});
}

void AnnouncePagePicture(const PreviewRun& run, std::uint16_t picture)
{
    int width = 0, height = 0;
    GetPagePictureSize(picture, &width, &height);
    // The overlays are centred on the page picture.
    const RECT area = PagePicturePlace(run, picture);
    PreviewPageEvent event{run.item, width, height, run.dc, &area};
    NotifySettingsModules(run.context, kModuleEventPreviewPagePicture, &event);
}

// Draws the options of the entry one over the other; a PickOne entry stops
// after its first drawn picture.
void DrawOptionLayers(PreviewRun& run, BlockOffset entry, std::uint32_t selected, bool pickOne, std::uint32_t flags)
{
    DriverContext* context = run.context;
    bool pageMet = false;
    RECT sheet{};  // the first page picture's place
    for (BlockOffset option = ReadContextUiEntry(context, entry).options; option != 0;
         option = NextPickOption(context, entry, option)) {
        BlockOffset rule = 0;
        const std::uint16_t picture = GetOptionEntryValue(context, entry, option, &rule);
        if (picture == 0) break;
        if (selected != 0 && picture != selected) continue;
        const bool answered = AskPictureBrightness(run, picture);
        const bool offered = rule == 0 || IsUiOptionUnavailable(entry, picture, context) == 0;
        // An answered picture is drawn with its colours adjusted: over the
        // target and through its palette (an adjusted draw without flags
        // would draw nothing, and only a fill picture's colours are adjusted).
        // Drawn into an area (a preset's thumbnail) the page picture is
        // centred; the marks that follow it lie on it where they lie on the
        // page picture of the preview control.
        const bool mark = pageMet && run.dc != nullptr && !answered && !GetPagePictureSize(picture, nullptr, nullptr);
        if (offered && mark)
            PlacePictureOnPage(context, run.page, run.item, *run.area, sheet, picture, flags);
        else if (offered)
            PlaceOptionPicture(run, picture, answered ? flags | kPictureOverTarget | kPictureFill : flags);
        if (answered) {
            SetAdjustment(context, run.adjustment);
            GetPictureState(context).adjustedDrawing = 0;
        }
        // The pages of the sheet and the overlays go on the first page
        // picture that is drawn.
        if (offered && run.dc == nullptr && run.item->controlId == kPrinterPicture &&
            picture == ChosenTrayPicture(context))
            FrameChosenTray(context, run.localArea, picture);
        if (offered && !pageMet && GetPagePictureSize(picture, nullptr, nullptr)) {
            pageMet = true;
            sheet = PagePicturePlace(run, picture);
            if (const auto custom = ChosenCustomSize(context); custom && run.dc == nullptr &&
                                                               run.item->controlId == kLayoutPreview)
                DrawCustomSizeSheet(context, BufferDc(context), sheet, *custom);
            if (ExtraOfKind(run.item, kExtraWatermark) != nullptr)
                DrawSheetPages(context, BufferDc(context), PagePicturePlace(run, picture));
            AnnouncePagePicture(run, picture);
        }
        if (!offered) continue;
        if (pickOne) break;
        flags |= kPictureOverTarget;
    }
}

}  // namespace

RotationEntry GetRotationEntry(int degrees)
{
    return RotationTable()[static_cast<std::size_t>(NormalDegrees(degrees))];
}

bool GetPagePictureSize(std::uint32_t pictureId, int* width, int* height)
{
    auto answer = [&](SIZE size) {
        if (width != nullptr) *width = size.cx;
        if (height != nullptr) *height = size.cy;
        return true;
    };
    for (std::uint16_t id : kPortraitPagePictures)
        if (id == pictureId) return answer(kPortraitPageSize);
    for (std::uint16_t id : kLandscapePagePictures)
        if (id == pictureId) return answer(kLandscapePageSize);
    return false;
}

int GetPreviewFontHeight(DriverContext* context, int points, bool turned)
{
    // The paper's shorter edge in whole inches; a paper that is not known yet
    // or is under an inch has no scale.
    const std::int64_t shorter =
        std::min(GetItemValue(context, rdmDstPaperWidthDot), GetItemValue(context, rdmDstPaperLengthDot));
    const std::int64_t resolution = GetItemValue(context, rdmDstResolutionW);
    if (shorter <= 0 || resolution <= 0) return 0;
    const std::int64_t inches = shorter / resolution;
    if (inches == 0) return 0;
    const int height = static_cast<int>(MulDiv(std::max(points, 0), 50, 72) / inches);
    if (turned) return std::max(height, 3);
    return std::max(height, 2);
}

void DrawOptionPicture(DriverContext* context, PageDesc* page, PageItem* item, HDC dc, const RECT* area)
{
    if (context == nullptr || context->workArea == nullptr || item == nullptr) return;
    const BlockOffset entry = GetControlUiEntry(context, item);
    if (entry == 0) return;
    const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
    const bool pickOne = (record.type & 0xFF) == model::kUiPickOne;
    if ((!pickOne && (record.type & 0xFF) != model::kUiPickMany) || record.options == 0) return;
    // A PickOne preview of a setting shows the picture of its option only;
    // a setting that holds no option shows nothing.
    std::uint32_t selected = 0;
    if (pickOne && item->linkedControlId == 0 && record.itemId != 0) {
        selected = GetItemOption(context, record.itemId);
        if (selected == 0) return;
    }

    PreviewRun run{context, page, item, dc != nullptr && area != nullptr ? dc : nullptr, area, {}, kNeutralValues};
    std::uint32_t flags = 0;
    if (ReadItemAdjustment(context, item, &run.adjustment)) flags |= kPictureFill;
    SetAdjustment(context, run.adjustment);
    const COLORREF background = PictureBackground(context);
    if (run.dc != nullptr) {
        Engine(context).paintDc = run.dc;
        run.localArea = {0, 0, area->right - area->left, area->bottom - area->top};
    } else {
        RECT client{};
        if (const HWND window = ItemWindow(item)) GetClientRect(window, &client);
        run.localArea = client;
        if (ExtraOfKind(item, kExtraWatermark) != nullptr) SetPictureBackground(context, RGB(255, 255, 255));
    }

    BeginBufferedDrawing(context);
    DrawOptionLayers(run, entry, selected, pickOne, flags);
    if (item->controlId == 0) {
        PreviewFinishedEvent event{item, area, 0};
        NotifySettingsModules(context, kModuleEventPreviewFinished, &event);
    }
    if (run.dc != nullptr) {
        EndBufferedDrawing(context, nullptr, area);
        Engine(context).paintDc = nullptr;
    } else {
        EndBufferedDrawing(context, ItemWindow(item), nullptr);
    }
    SetAdjustment(context, kNeutralValues);
    SetPictureBackground(context, background);
}

namespace {

// A running FNV-1a hash of the words of a recipe.
class RecipeHash {
public:
    void Add(std::uint64_t word)
    {
        for (int i = 0; i < 8; ++i) {
            value_ ^= (word >> (8 * i)) & 0xFF;
            value_ *= 0x100000001B3ull;
        }
    }
    std::uint64_t Value() const { return value_ != 0 ? value_ : 1; }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ull;
};

// The brightness a module answers for the picture, as AskPictureBrightness
// asks it, without drawing.
std::uint32_t AnsweredBrightness(DriverContext* context, PageItem* item, std::uint16_t picture)
{
    ControlPictureEvent event{item, picture, kNoPictureAnswer};
    NotifySettingsModules(context, kModuleEventPictureIndex, &event);
    return event.pictureIndex;
}

}  // namespace

std::uint64_t OptionPictureRecipe(DriverContext* context, PageDesc* page, PageItem* item)
{
    if (context == nullptr || context->workArea == nullptr || item == nullptr) return 0;
    const HWND window = ItemWindow(item);
    if (window == nullptr || item->controlId == kCopyProtectPreview || item->controlId == kCopyProtectTextPreview)
        return 0;
    // A watermark on the page picture follows the paper and many settings
    // of its own; without it the picture shows its layers alone.
    const bool watermarked = ExtraOfKind(item, kExtraWatermark) != nullptr;
    if (watermarked && GetItemValue(context, rdmFuncSelectWaterMark) != 0) return 0;
    RecipeHash hash;
    hash.Add(watermarked ? 1 : 0);
    // The pages of N-up on the layout preview's sheet.
    if (watermarked && GetItemValue(context, rdmFuncSelectNup) != 0)
        hash.Add((std::uint64_t(GetItemOption(context, rdmNUPPOSTKind)) << 32) | GetItemOption(context, rdmNUPType));
    RECT client{};
    GetClientRect(window, &client);
    hash.Add((std::uint64_t(std::uint32_t(client.right)) << 32) | std::uint32_t(client.bottom));
    hash.Add(PictureBackground(context));
    hash.Add(page != nullptr ? page->modalRunning : 0);
    Adjustment adjustment = kNeutralValues;
    hash.Add(ReadItemAdjustment(context, item, &adjustment) ? 1 : 0);
    for (const int value : adjustment) hash.Add(std::uint32_t(value));

    // The tray chosen on the printer picture, the custom size on the preview.
    if (item->controlId == kPrinterPicture) hash.Add(ChosenTrayPicture(context));
    if (item->controlId == kLayoutPreview) {
        const std::optional<SIZE> custom = ChosenCustomSize(context);
        hash.Add(custom ? (std::uint64_t(custom->cx) << 32) | std::uint32_t(custom->cy) : 0);
    }
    const BlockOffset entry = GetControlUiEntry(context, item);
    hash.Add(entry);
    if (entry == 0) return hash.Value();
    const model::UiEntryRecord record = ReadContextUiEntry(context, entry);
    const bool pickOne = (record.type & 0xFF) == model::kUiPickOne;
    hash.Add(record.type);
    if ((!pickOne && (record.type & 0xFF) != model::kUiPickMany) || record.options == 0) return hash.Value();
    std::uint32_t selected = 0;
    if (pickOne && item->linkedControlId == 0 && record.itemId != 0) selected = GetItemOption(context, record.itemId);
    hash.Add(selected);
    if (pickOne && item->linkedControlId == 0 && record.itemId != 0 && selected == 0) return hash.Value();
    // The layers as DrawOptionLayers draws them.
    for (BlockOffset option = record.options; option != 0; option = NextPickOption(context, entry, option)) {
        BlockOffset rule = 0;
        const std::uint16_t picture = GetOptionEntryValue(context, entry, option, &rule);
        if (picture == 0) break;
        if (selected != 0 && picture != selected) continue;
        const bool offered = rule == 0 || IsUiOptionUnavailable(entry, picture, context) == 0;
        hash.Add((std::uint64_t(picture) << 32) | (offered ? 1u : 0u));
        hash.Add(AnsweredBrightness(context, item, picture));
        if (offered && pickOne) break;
    }
    return hash.Value();
}

std::uint64_t PaintedPictureRecipe(DriverContext* context, void* window)
{
    if (context == nullptr || context->workArea == nullptr || window == nullptr) return 0;
    for (const auto& painted : Engine(context).paintedPictures)
        if (painted.window == window) return painted.recipe;
    return 0;
}

void RememberPaintedPicture(DriverContext* context, void* window, std::uint64_t recipe)
{
    if (context == nullptr || context->workArea == nullptr || window == nullptr) return;
    PageEngineState& state = Engine(context);
    for (auto& painted : state.paintedPictures) {
        if (painted.window != window) continue;
        painted.recipe = recipe;
        return;
    }
    auto& slot = state.paintedPictures[state.nextPaintedPicture++ % std::size(state.paintedPictures)];
    slot = {window, recipe};
}

void DrawWatermarkPreview(DriverContext* context, PageItem* item, int pictureWidth, int pictureHeight, HDC,
                          const RECT* area)
{
    WatermarkItems items{};
    if (context == nullptr || context->workArea == nullptr || !ReadWatermarkItems(item, &items)) return;
    if (GetItemValue(context, rdmFuncSelectWaterMark) == 0) return;
    // The watermark lies on the sheet of the page picture, the picture's
    // shadow aside: shifted up by more, a stamp that fills the sheet would
    // lose its top rows above the picture.
    Overlay overlay(context, pictureWidth, pictureHeight, area, 1, 1, 1);
    if (!overlay.Ready()) return;
    const bool opaque = SignedValue(context, items.opaque) != 0;
    if (opaque)
        overlay.TakeBuffer();
    else
        PatBlt(overlay.dc(), 0, 0, overlay.size().cx, overlay.size().cy, WHITENESS);
    const std::uint32_t kind = GetItemValue(context, rdmWmKind);
    if (kind == 1) DrawWatermarkText(context, item, items, overlay.dc(), overlay.size());
    if (kind == 2 && items.image != 0) DrawWatermarkImage(context, items, overlay.dc(), overlay.size());
    // White is transparent unless the watermark is opaque.
    overlay.PutIntoBuffer(opaque ? SRCCOPY : SRCAND);
}

void DrawCopyProtectPreview(DriverContext* context, PageItem* item, int pictureWidth, int pictureHeight, HDC,
                            const RECT* area)
{
    if (context == nullptr || context->workArea == nullptr || item == nullptr) return;
    if (item->controlId != kCopyProtectPreview && item->controlId != kCopyProtectTextPreview) return;
    if (GetItemValue(context, rdmFuncSelectCopyProtect) == 0) return;
    Overlay overlay(context, pictureWidth, pictureHeight, area, 2, 2, 1);
    if (!overlay.Ready()) return;
    overlay.TakeBuffer();

    const bool guard = GetItemValue(context, rdmCopyProtectFuncSelectCopyGuard) != 0;
    // While the copy guard is on the text preview shows the model's density.
    const bool modelDensity = item->controlId == kCopyProtectTextPreview && guard;
    const int density = std::clamp(static_cast<int>(modelDensity ? GetUiDefaultValue(rdmCopyProtectDensity, context)
                                                                 : GetItemValue(context, rdmCopyProtectDensity)),
                                   0, 5);
    const COLORREF colour = PreviewColour(
        context, OverlayColour(static_cast<int>(GetItemValue(context, rdmCopyProtectColor)), 255 * (5 - density) / 5));
    if (item->controlId == kCopyProtectPreview || guard) {
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, overlay.size().cx, overlay.size().cy};
        FillRect(overlay.dc(), &all, brush);
        DeleteObject(brush);
    }
    if (item->controlId == kCopyProtectTextPreview)
        DrawCopyProtectText(context, item, overlay.dc(), overlay.size(), colour);
    overlay.PutIntoBuffer(SRCCOPY);
}

}  // namespace vexl::ui
