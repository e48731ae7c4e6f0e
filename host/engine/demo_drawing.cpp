#include "demo_drawing.h"

#include "print_job.h"

#include "platform/gdi.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vexl::host {
namespace {

// The face name of the machine's text font, which the printer does not hold:
// its glyphs are downloaded. The Mincho family is one the printer holds.
constexpr const char16_t* kTextFace = u"DejaVu Sans";
constexpr const char16_t* kMinchoFace = u"明朝";

// The document is laid out on the printable area of a 600-dpi Letter page
// (4600 x 6400 pixels with its right margin); a smaller page draws it
// smaller, as an application fits its document to the page that
// GetDeviceCaps describes, so that every paper shows all of it.
constexpr double kLayoutWidth = 4600;
constexpr double kLayoutHeight = 6400;

double ScaleFor(HDC dc)
{
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    if (width <= 0 || height <= 0) return 1;
    return std::min({1.0, width / kLayoutWidth, height / kLayoutHeight});
}

// Keeps what a page selects and deletes it at the end. Its calls take
// places and sizes of the layout, and draw them at the page's scale.
class PageDrawing {
public:
    explicit PageDrawing(HDC dc) : dc_(dc), scale_(ScaleFor(dc))
    {
        SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
        SetBkMode(dc_, TRANSPARENT);
    }
    ~PageDrawing()
    {
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        SelectClipRgn(dc_, nullptr);
        for (HGDIOBJ object : made_) DeleteObject(object);
    }

    // A line of text with its baseline start at (x, y), an em of emPixels.
    void Text(int x, int y, const char16_t* face, std::u16string_view text, COLORREF color, int emPixels)
    {
        Select(CreateFontW(-std::max(1, Scaled(emPixels)), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           face));
        SetTextColor(dc_, color);
        ok_ = TextOutW(dc_, Scaled(x), Scaled(y), text.data(), static_cast<int>(text.size())) && ok_;
    }
    void Fill(const RECT& rect, HBRUSH brush)
    {
        made_.push_back(brush);
        const RECT scaled = Scaled(rect);
        ok_ = FillRect(dc_, &scaled, brush) && ok_;
    }
    void Pen(int width, COLORREF color) { Select(CreatePen(PS_SOLID, width > 0 ? std::max(1, Scaled(width)) : 0, color)); }
    void Brush(HBRUSH brush) { Select(brush); }
    void NoPen() { SelectObject(dc_, GetStockObject(NULL_PEN)); }
    void Line(POINT from, POINT to)
    {
        from = Scaled(from);
        to = Scaled(to);
        ok_ = MoveToEx(dc_, from.x, from.y, nullptr) && LineTo(dc_, to.x, to.y) && ok_;
    }
    // A path of the points, closed when asked, then filled, stroked or both.
    enum class Paint { Fill, Stroke, StrokeAndFill };
    void Path(std::vector<POINT> points, bool closed, Paint paint)
    {
        for (POINT& p : points) p = Scaled(p);
        bool drawn = BeginPath(dc_) && MoveToEx(dc_, points[0].x, points[0].y, nullptr);
        for (std::size_t i = 1; i < points.size(); ++i) drawn = drawn && LineTo(dc_, points[i].x, points[i].y);
        if (closed) drawn = drawn && CloseFigure(dc_);
        drawn = drawn && EndPath(dc_);
        if (paint == Paint::Fill) drawn = drawn && FillPath(dc_);
        if (paint == Paint::Stroke) drawn = drawn && StrokePath(dc_);
        if (paint == Paint::StrokeAndFill) drawn = drawn && StrokeAndFillPath(dc_);
        ok_ = drawn && ok_;
    }
    void ClipTo(const std::vector<RECT>& rects)
    {
        const RECT first = Scaled(rects[0]);
        HRGN region = CreateRectRgn(first.left, first.top, first.right, first.bottom);
        for (std::size_t i = 1; i < rects.size(); ++i) {
            const RECT r = Scaled(rects[i]);
            HRGN more = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(region, region, more, RGN_OR);
            DeleteObject(more);
        }
        ok_ = SelectClipRgn(dc_, region) != ERROR && ok_;
        DeleteObject(region);
    }
    void NoClip() { SelectClipRgn(dc_, nullptr); }
    // The image as a top-down 24-bit DIB into the destination; a negative
    // width mirrors it. An image drawn at its own size keeps it.
    void Image(int x, int y, int width, int height, const ImageSpec& image)
    {
        if (width != image.width || height != image.height) {
            width = Scaled(width);
            height = Scaled(height);
        }
        x = Scaled(x);
        y = Scaled(y);
        const int stride = (image.width * 3 + 3) & ~3;
        std::vector<BYTE> bits(static_cast<std::size_t>(stride) * image.height);
        for (int row = 0; row < image.height; ++row) {
            for (int column = 0; column < image.width; ++column) {
                const ColorRef c = image.pixels[static_cast<std::size_t>(row) * image.width + column];
                BYTE* p = bits.data() + static_cast<std::size_t>(row) * stride + column * 3;
                p[0] = static_cast<BYTE>(c >> 16);
                p[1] = static_cast<BYTE>(c >> 8);
                p[2] = static_cast<BYTE>(c);
            }
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = image.width;
        info.bmiHeader.biHeight = -image.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        ok_ = StretchDIBits(dc_, x, y, width, height, 0, 0, image.width, image.height, bits.data(), &info,
                            DIB_RGB_COLORS, SRCCOPY) == image.height &&
              ok_;
    }
    bool Ok() const { return ok_; }

private:
    int Scaled(int value) const { return static_cast<int>(std::lround(value * scale_)); }
    POINT Scaled(POINT p) const { return {Scaled(p.x), Scaled(p.y)}; }
    RECT Scaled(const RECT& r) const { return {Scaled(r.left), Scaled(r.top), Scaled(r.right), Scaled(r.bottom)}; }

    void Select(HGDIOBJ object)
    {
        SelectObject(dc_, object);
        made_.push_back(object);
    }
    HDC dc_;
    double scale_;
    std::vector<HGDIOBJ> made_;
    bool ok_ = true;
};

// The outline of a rectangle as a path that comes back to its start.
std::vector<POINT> RectangleOutline(const RECT& r)
{
    return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
}

// A wave of half circles `step` wide and `amplitude` high, as the points of
// the line an application draws it with.
std::vector<POINT> Wave(POINT start, int step, int amplitude, int halves)
{
    std::vector<POINT> points;
    const int perHalf = 16;
    for (int i = 0; i <= halves * perHalf; ++i) {
        const double t = static_cast<double>(i) / perHalf;
        points.push_back({start.x + static_cast<LONG>(std::lround(t * step)),
                          start.y - static_cast<LONG>(std::lround(std::sin(t * 3.14159265358979) * amplitude))});
    }
    return points;
}

// An 8 x 8 pattern brush of two colours in 2 x 2 cells.
HBRUSH CheckerBrush(COLORREF one, COLORREF other)
{
    DWORD pixels[64];
    for (int i = 0; i < 64; ++i) {
        const COLORREF c = ((i % 8) / 2 + (i / 8) / 2) % 2 == 0 ? one : other;
        pixels[i] = (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
    }
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, pixels);
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return brush;
}

void DrawFirstPage(PageDrawing& page)
{
    const COLORREF black = RGB(0, 0, 0);
    // The page is 600 dpi: a 14-point title (117 pixels to the em) and 10-point lines (83 pixels).
    page.Text(300, 330, kTextFace, u"VEXL demonstration page", black, 117);
    page.Text(300, 480, kTextFace, u"Text in a downloaded font", black, 83);
    page.Text(300, 620, kMinchoFace, u"Text in the printer's Mincho font", RGB(0, 0, 160), 83);
    page.Fill({300, 700, 1500, 1100}, CreateSolidBrush(RGB(200, 0, 0)));
    page.Fill({1700, 700, 2900, 1100}, CreateSolidBrush(RGB(0, 150, 0)));
    page.Fill({3100, 700, 4300, 1100}, CreateSolidBrush(RGB(0, 0, 200)));
    page.Pen(0, black);
    page.Line({300, 1300}, {4300, 1300});
    page.Pen(8, black);
    page.Line({300, 1400}, {4300, 1900});
    page.Pen(4, black);
    page.Path(Wave({300, 2400}, 400, 200, 10), false, PageDrawing::Paint::Stroke);
    page.Brush(CreateSolidBrush(RGB(255, 200, 0)));
    page.Path(RectangleOutline({300, 2900, 2000, 3600}), true, PageDrawing::Paint::Fill);
    page.Pen(6, black);
    page.Brush(CreateSolidBrush(RGB(0, 200, 255)));
    page.Path(RectangleOutline({2300, 2900, 4300, 3600}), true, PageDrawing::Paint::StrokeAndFill);
    page.ClipTo({{300, 3800, 2300, 4800}});
    page.Fill({0, 3700, 4000, 5000}, CreateSolidBrush(RGB(120, 120, 120)));
    page.NoClip();
    page.Fill({2500, 3800, 4300, 4800}, CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 160)));
    page.ClipTo({{300, 5000, 1300, 6000}, {1500, 5000, 2500, 6000}});
    page.Brush(CheckerBrush(RGB(255, 0, 0), RGB(255, 255, 255)));
    page.Path(RectangleOutline({300, 5000, 4300, 6000}), true, PageDrawing::Paint::Fill);
    page.Pen(4, RGB(0, 0, 160));
    page.Path(Wave({300, 5500}, 400, 300, 10), false, PageDrawing::Paint::Stroke);
    page.Text(1000, 5800, kTextFace, u"Text under the clip region", RGB(255, 255, 255), 83);
    page.NoClip();
    const ImageSpec picture = RampImage(240, 160);
    page.Image(300, 6100, picture.width, picture.height, picture);
    page.Image(800, 6050, 1200, 300, picture);
    page.Image(3400, 6050, -1200, 300, picture);  // mirrored: the destination runs right to left
}

void DrawSecondPage(PageDrawing& page)
{
    page.Text(300, 400, kTextFace, u"Page two", RGB(0, 0, 0), 117);
    page.Fill({300, 600, 4300, 700}, CreateSolidBrush(RGB(0, 0, 0)));
}

}  // namespace

bool DrawDemoPage(HDC dc, int page)
{
    PageDrawing drawing(dc);
    if (page == 1) DrawFirstPage(drawing);
    else if (page == 2) DrawSecondPage(drawing);
    else return false;
    return drawing.Ok();
}

}  // namespace vexl::host
