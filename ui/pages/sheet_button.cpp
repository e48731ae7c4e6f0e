// The owner-drawn sheet button: a button face, a plain, framed or
// corner-pictured outline, its caption (or a triangle for "<" and ">") and
// the focus rectangle.
#include "ui/pages/sub_dialogs.h"

#include "ui/pages/pictures.h"

#include <string>

namespace vexl::ui {

namespace {

// The low four bits of the style pick the outline: 2 gives the 3-D frame, 4 the corner pictures,
// and any other value only the plain rectangle.
constexpr std::uint32_t kStyleFrame = 2;
constexpr std::uint32_t kStyleCorners = 4;
// Room for 256 characters of window text plus the terminating null.
constexpr int kCaptionChars = 257;

// Draws the two segments from, via, to with a one-pixel pen in the system colour, then puts the
// old pen back and deletes the new one.
void Line(HDC dc, int colourIndex, POINT from, POINT via, POINT to)
{
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colourIndex));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, via.x, via.y);
    LineTo(dc, to.x, to.y);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// One pair of the 3-D frame: the top-left and the bottom-right lines.
void FramePair(HDC dc, const RECT& r, int topLeft, int bottomRight)
{
    Line(dc, topLeft, POINT{r.left, r.bottom - 2}, POINT{r.left, r.top}, POINT{r.right - 2, r.top});
    Line(dc, bottomRight, POINT{r.left, r.bottom - 1}, POINT{r.right - 1, r.bottom - 1}, POINT{r.right - 1, r.top});
}

void DrawFrame(HDC dc, RECT r, BOOL pressed)
{
    // Raised, the outer pair is highlight at the top-left and dark shadow at the bottom-right;
    // pressed, shadow and face take their places, so the button looks sunk.
    FramePair(dc, r, pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT, pressed ? COLOR_BTNFACE : COLOR_3DDKSHADOW);
    // The inner pair is drawn one pixel inside the outer one, with its own colours.
    InflateRect(&r, -1, -1);
    FramePair(dc, r, pressed ? COLOR_3DDKSHADOW : COLOR_BTNFACE, pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
}

void DrawTriangle(HDC dc, const RECT& content, bool left, BOOL focus)
{
    const int width = content.right - content.left;
    // The triangle is as tall as the content is wide and is centred vertically; content 10 wide
    // and 20 high gives top = content.top + 5.
    const int top = content.top + ((content.bottom - content.top) - width) / 2;
    // With focus the base of the triangle reaches one pixel further left.
    const int x0 = content.left - (focus ? 1 : 0);
    const int x1 = content.right - 1;
    POINT points[3];
    if (left) {
        points[0] = POINT{x0, top + width / 2};
        points[1] = POINT{x1, top};
        points[2] = POINT{x1, top + width};
    } else {
        points[0] = POINT{x1, top + width / 2};
        points[1] = POINT{x0, top};
        points[2] = POINT{x0, top + width};
    }
    // The triangle is filled in the menu-text colour and outlined in the DC's current text colour.
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
    HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void DrawCaption(HDC dc, HWND button, const std::u16string& caption, RECT content, const SIZE& size)
{
    // Centres one text line vertically; content 0..30 with size.cy 16 gives lineTop 7. A caption
    // taller than the content keeps the top where it was.
    const int lineTop = content.top + ((content.bottom - content.top) - size.cy) / 2;
    if (lineTop > content.top) content.top = lineTop;
    const UINT format = DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER;
    if (IsWindowEnabled(button)) {
        DrawTextW(dc, caption.c_str(), -1, &content, format);
        return;
    }
    // A disabled caption is drawn twice: a white copy shifted by (1,1), then the gray text over
    // it, which gives the embossed look.
    const COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
    RECT embossed = content;
    OffsetRect(&embossed, 1, 1);
    DrawTextW(dc, caption.c_str(), -1, &embossed, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, caption.c_str(), -1, &content, format);
    SetTextColor(dc, old);
}

// The corner pictures of style 4: the left picture (style bits 0x30: 220,
// 221, 222) copied into the top-left and bottom-left quarters at their outer
// corners, the right one (bits 0xC0: 222, 221, 220) into the right quarters.
// These ids lie outside the picture libraries' ranges of this model, so the
// corners stay plain.
void DrawCornerPictures(DriverContext* context, PageDesc* page, PageItem* item, HDC dc, const RECT& face,
                        std::uint32_t style)
{
    constexpr std::uint32_t kLeftPictures[] = {0, 220, 221, 222};
    constexpr std::uint32_t kRightPictures[] = {0, 222, 221, 220};
    // Style bits 4-5 index the left table and bits 6-7 the right one; index 0 means no picture.
    // For example, style 0x94 gives 220 on the left and 221 on the right.
    const std::uint32_t left = kLeftPictures[(style >> 4) & 3], right = kRightPictures[(style >> 6) & 3];
    const int midX = (face.left + face.right) / 2, midY = (face.top + face.bottom) / 2;
    const int halfWidth = midX - face.left, halfHeight = midY - face.top;
    struct Corner {
        RECT quarter;
        std::uint32_t picture;
        int x, y;
        std::uint32_t flags;
    };
    const Corner corners[] = {
        {{face.left, face.top, midX, midY}, left, 0, 0, kPictureOpaque},
        {{face.left, midY, midX, face.bottom}, left, 0, face.bottom - midY, kPictureOpaque | kPictureBottomY},
        {{midX, face.top, face.right, midY}, right, face.right - midX, 0, kPictureOpaque | kPictureRightX},
        {{midX, midY, face.right, face.bottom}, right, face.right - midX, face.bottom - midY,
         kPictureOpaque | kPictureRightX | kPictureBottomY},
    };
    // A face with no width or height at its midpoint gets no corner pictures.
    if (halfWidth <= 0 || halfHeight <= 0) return;
    for (const Corner& corner : corners) {
        if (corner.picture != 0)
            DrawTransparentPicture(context, page, item, dc, &corner.quarter, corner.x, corner.y, corner.picture,
                                   corner.flags, 1);
    }
}

}  // namespace

// The caption is the button's window text, which the button handlers set
// from the caption table.
int PaintSheetButton(DriverContext* context, PageDesc* page, PageItem* item, HWND button, HDC dc,
                     const RECT* area, std::uint32_t style, BOOL pressed, BOOL focus)
{
    // Without a DC or an area nothing is drawn and the returned width is 0.
    if (dc == nullptr || area == nullptr) return 0;
    RECT face = *area;
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // With focus the face is drawn one pixel inside the given area on each side.
    if (focus) InflateRect(&face, -1, -1);
    Rectangle(dc, face.left, face.top, face.right, face.bottom);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);

    // Only the corner style insets the content (4 pixels at the sides, 2 at the top and bottom),
    // keeping the caption and focus ring off the pictures.
    RECT content = face;
    switch (style & 0xF) {
    case kStyleFrame:
        DrawFrame(dc, face, pressed);
        break;
    case kStyleCorners:
        DrawCornerPictures(context, page, item, dc, face, style);
        content.left += 4;
        content.right -= 4;
        content.top += 2;
        content.bottom -= 2;
        break;
    default:
        break;
    }

    int width = 0;
    if (button != nullptr) {
        WCHAR text[kCaptionChars] = {};
        // Longer window text is cut at 256 characters.
        GetWindowTextW(button, text, kCaptionChars);
        const std::u16string caption(text);
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0));
        // Without a font from the button, the caption uses the DC's current font.
        HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        SIZE size{};
        MeasureText(dc, caption.c_str(), &size);
        // The returned width is the measured caption width, or 0 for an empty caption.
        width = caption.empty() ? 0 : size.cx;
        // When the caption gives no height, it is measured again with no text, so the centring has
        // a line height.
        if (size.cy == 0) MeasureText(dc, nullptr, &size);
        // A caption of exactly "<" or ">" becomes a triangle that points the same way.
        if (caption == u"<" || caption == u">")
            DrawTriangle(dc, content, caption == u"<", focus);
        else if (!caption.empty())
            DrawCaption(dc, button, caption, content, size);
        SetBkMode(dc, oldMode);
        if (oldFont != nullptr) SelectObject(dc, oldFont);
    }
    if (focus) {
        RECT ring = content;
        // The focus ring lies 2 pixels inside the content.
        InflateRect(&ring, -2, -2);
        DrawFocusRect(dc, &ring);
    }
    return width;
}

}  // namespace vexl::ui
