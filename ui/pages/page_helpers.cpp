// The small helpers the page engine and the control-type handlers share:
// the cell sizes of owner-drawn lists, extra data of an item, notification
// codes, handle comparison, text measurement, solid rectangles and the
// paint DC slot.
#include "ui/pages/sub_dialogs.h"

#include <array>

namespace vexl::ui {

namespace {

constexpr CellSize Cell(std::uint16_t id, std::int16_t width, std::int16_t height) { return {id, width, height}; }

// The fixed cell of each owner-drawn list, combo box and icon list; the
// first row of a control id is the one used, the table ends with id 0.
constexpr auto kCellSizes = std::to_array<CellSize>({
    Cell(2001, 108, 107), Cell(2139, 108, 107),
    // The page order's rows hold a small picture with its name beside it, so
    // that all five fit the layout page.
    Cell(2085, 77, 26), Cell(2466, 77, 78),
    Cell(2087, 91, 51), Cell(2467, 91, 51),
    Cell(2134, 42, 42), Cell(2457, 42, 42),
    Cell(2100, 16, 16), Cell(2476, 16, 16), Cell(2102, 16, 16), Cell(2477, 16, 16), Cell(2164, 16, 16),
    Cell(2385, 16, 16), Cell(2384, 16, 16), Cell(2364, 16, 16), Cell(2572, 16, 16), Cell(2574, 16, 16),
    Cell(2303, 16, 16), Cell(2713, 16, 16), Cell(2813, 16, 16), Cell(2752, 16, 16), Cell(2781, 16, 16),
    Cell(2771, 16, 16), Cell(2791, 16, 16), Cell(2809, 16, 16), Cell(2800, 16, 16), Cell(2817, 16, 16),
    Cell(2009, 16, 14), Cell(2007, 16, 14), Cell(2011, 16, 14), Cell(2017, 16, 14), Cell(2023, 16, 14),
    Cell(2032, 16, 14), Cell(2013, 16, 14), Cell(2036, 16, 14), Cell(2041, 16, 14), Cell(2044, 16, 14),
    Cell(2053, 16, 14), Cell(2070, 16, 14), Cell(2064, 16, 14), Cell(2066, 16, 14), Cell(2078, 16, 14),
    Cell(2083, 16, 14), Cell(2089, 16, 14), Cell(2095, 16, 14), Cell(2895, 16, 14), Cell(2109, 16, 14),
    Cell(2117, 16, 14), Cell(3027, 16, 14), Cell(2135, 16, 14), Cell(2152, 16, 14), Cell(2617, 16, 14),
    Cell(2168, 16, 14), Cell(2170, 16, 14), Cell(2217, 16, 14), Cell(2632, 16, 14), Cell(2256, 16, 14),
    Cell(2260, 16, 14), Cell(2709, 16, 14), Cell(2251, 16, 14), Cell(2253, 16, 14), Cell(2258, 16, 14),
    Cell(2278, 16, 14), Cell(2885, 16, 14), Cell(2305, 16, 14), Cell(2314, 16, 14), Cell(2316, 16, 14),
    Cell(2318, 16, 14), Cell(2320, 16, 14), Cell(2334, 16, 14), Cell(2647, 16, 14), Cell(2653, 16, 14),
    Cell(2655, 16, 14), Cell(2658, 16, 14), Cell(2660, 16, 14), Cell(2663, 16, 14), Cell(2665, 16, 14),
    Cell(3184, 16, 14), Cell(2349, 16, 14), Cell(2440, 16, 14), Cell(2861, 16, 14), Cell(2443, 16, 14),
    Cell(2863, 16, 14), Cell(2484, 16, 14), Cell(2485, 16, 14), Cell(2491, 16, 14), Cell(2697, 16, 14),
    Cell(2865, 16, 14), Cell(2867, 16, 14), Cell(1121, 16, 14), Cell(1137, 16, 14), Cell(2846, 16, 14),
    Cell(2855, 16, 14), Cell(2921, 16, 14), Cell(2912, 16, 14), Cell(2914, 16, 14), Cell(2937, 16, 14),
    Cell(2941, 16, 14), Cell(2948, 16, 14), Cell(2950, 16, 14), Cell(2958, 16, 14), Cell(3029, 16, 14),
    Cell(3100, 16, 14), Cell(3105, 16, 14), Cell(3112, 16, 14), Cell(3138, 16, 14), Cell(3132, 16, 14),
    Cell(3134, 16, 14), Cell(3148, 16, 14), Cell(3223, 16, 14), Cell(3227, 16, 14), Cell(3225, 16, 14),
    Cell(0, 0, 0),
});

}  // namespace

const CellSize* FindCellSize(std::uint16_t controlId)
{
    for (const CellSize& row : kCellSizes) {
        if (row.controlId == 0) break;
        if (row.controlId == controlId) return &row;
    }
    return nullptr;
}

std::uint16_t* GetItemExtraData(PageItem* item, std::uint16_t kind)
{
    if (item == nullptr || item->extraData == nullptr) return nullptr;
    auto* data = static_cast<std::uint16_t*>(item->extraData);
    return data[0] == kind ? data : nullptr;
}

std::uint16_t GetNotifyCode(WPARAM wParam, LPARAM /*lParam*/)
{
    return static_cast<std::uint16_t>((wParam >> 16) & 0xFFFF);
}

BOOL IsSameValue(const void* /*unused*/, std::intptr_t a, std::intptr_t b) { return a == b ? TRUE : FALSE; }

void MeasureText(HDC dc, const WCHAR* text, SIZE* out)
{
    if (out == nullptr) return;
    *out = SIZE{0, 0};
    if (text != nullptr) {
        int length = 0;
        while (text[length] != 0) ++length;
        GetTextExtentPoint32W(dc, text, length, out);
        return;
    }
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) *out = SIZE{metrics.tmAveCharWidth, metrics.tmHeight};
}

void FillSolidRect(HDC dc, const RECT* area, COLORREF colour)
{
    if (dc == nullptr || area == nullptr) return;
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Rectangle(dc, area->left, area->top, area->right, area->bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// The DC of the control that paints at the moment, else a DC of the window
// clipped to its client area.
HDC GetPaintDC(DriverContext* context, HWND window)
{
    if (context != nullptr && context->workArea != nullptr && context->workArea->pageEngine.paintDc != nullptr) {
        return static_cast<HDC>(context->workArea->pageEngine.paintDc);
    }
    HDC dc = GetDC(window);
    if (dc == nullptr) return nullptr;
    RECT client{};
    GetClientRect(window, &client);
    IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    return dc;
}

void ReleasePaintDC(DriverContext* context, HWND window, HDC dc)
{
    if (context != nullptr && context->workArea != nullptr && context->workArea->pageEngine.paintDc != nullptr) return;
    if (dc != nullptr) ReleaseDC(window, dc);
}

}  // namespace vexl::ui
