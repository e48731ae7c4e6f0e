// A memory DC on a 32-bit bitmap filled with one colour, for tests that
// probe the pixels drawn on it.
#pragma once

#include "platform/gdi.h"

namespace vexl::test {

class FilledCanvas {
public:
    FilledCanvas(int width, int height, COLORREF colour)
    {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(width, height, 1, 32, nullptr);
        old_ = SelectObject(dc_, bitmap_);
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, width, height};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~FilledCanvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    FilledCanvas(const FilledCanvas&) = delete;
    FilledCanvas& operator=(const FilledCanvas&) = delete;
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

}  // namespace vexl::test
