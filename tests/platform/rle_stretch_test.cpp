// Run-length DIBs (RLE4 and RLE8) read through their colour tables, as
// bitmaps are made and set and as packed DIBs of resources, and the stretch
// modes by which StretchBlt shrinks.
#include "platform/gdi_surface.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr COLORREF kColours[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

// A packed RLE DIB of four colours: header, table, runs.
std::vector<std::uint8_t> RleDib(int bits, int width, int height, const std::vector<std::uint8_t>& runs)
{
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, height, 1, WORD(bits), bits == 4 ? BI_RLE4 : BI_RLE8,
                            DWORD(runs.size()), 0, 0, 4, 0};
    std::vector<std::uint8_t> dib(sizeof(header));
    std::memcpy(dib.data(), &header, sizeof(header));
    for (COLORREF c : kColours) dib.insert(dib.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    dib.insert(dib.end(), runs.begin(), runs.end());
    return dib;
}

// The bitmap's pixels as figures of kColours ('?' for another colour), top row first.
std::vector<std::string> Figures(HBITMAP bitmap, int width, int height)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            char figure = '?';
            for (int i = 0; i < 4; ++i)
                if (c == kColours[i]) figure = char('0' + i);
            row += figure;
        }
        rows.push_back(row);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return rows;
}

TEST(RleDibs, RunsAbsoluteRunsDeltasAndLineEndsPaintTheirPixels)
{
    struct Case {
        const char* name;
        int bits;
        std::vector<std::uint8_t> runs;  // bottom row first
        std::vector<std::string> rows;   // top row first
    };
    const Case cases[] = {
        // RLE8: a run of 3, an absolute run of 3 (padded to a word), end of line;
        // then a delta of 2 right, a run of 2, end of bitmap.
        {"rle8",
         8,
         {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 1},
         {"002200", "111231"}},
        // RLE4: a run of 5 alternating 1 and 2, an absolute run of 3 (2 bytes); the
        // next row a run of 6 of colour 3 that stops at the edge.
        {"rle4", 4, {5, 0x12, 0, 3, 0x30, 0x10, 0, 0, 8, 0x33, 0, 1}, {"333333", "121213"}},
        // A delta that leaves the bitmap ends it; what was not reached keeps colour 0.
        {"delta out", 8, {2, 1, 0, 2, 0, 9, 1, 2, 0, 1}, {"000000", "110000"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> dib = RleDib(c.bits, 6, 2, c.runs);
        HBITMAP packed = gdi::CreateBitmapFromPackedDib(dib.data(), dib.size());
        ASSERT_NE(packed, nullptr) << c.name;
        EXPECT_EQ(Figures(packed, 6, 2), c.rows) << c.name;
        DeleteObject(packed);

        // CreateDIBitmap and SetDIBits read the same runs.
        const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        const std::uint8_t* bits = dib.data() + sizeof(BITMAPINFOHEADER) + 16;
        HBITMAP made = CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(Figures(made, 6, 2), c.rows) << c.name;
        HBITMAP set = CreateBitmap(6, 2, 1, 32, nullptr);
        EXPECT_EQ(SetDIBits(nullptr, set, 0, 2, bits, info, DIB_RGB_COLORS), 2) << c.name;
        EXPECT_EQ(Figures(set, 6, 2), c.rows) << c.name;
        DeleteObject(made);
        DeleteObject(set);
    }
}

TEST(RleDibs, RunsAreReadOnlyWithinTheirBytes)
{
    // biSizeImage beyond the resource's bytes: refused.
    std::vector<std::uint8_t> dib = RleDib(8, 4, 1, {4, 1, 0, 1});
    dib.resize(dib.size() - 1);
    EXPECT_EQ(gdi::CreateBitmapFromPackedDib(dib.data(), dib.size()), nullptr);

    // Runs without an end code stop at biSizeImage: an absolute run that
    // would read past it is dropped, and the rest of the bitmap keeps colour 0.
    const std::vector<std::uint8_t> cut = RleDib(8, 4, 1, {1, 2, 0, 5, 1});
    HBITMAP bitmap = gdi::CreateBitmapFromPackedDib(cut.data(), cut.size());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Figures(bitmap, 4, 1), std::vector<std::string>{"2000"});
    DeleteObject(bitmap);

    // Top-down RLE, a missing size and a huge picture from a few bytes are refused.
    struct Bad {
        LONG width, height;
        DWORD sizeImage;
    };
    for (const Bad& bad : {Bad{4, -1, 4}, Bad{4, 1, 0}, Bad{30000, 30000, 4}}) {
        std::vector<std::uint8_t> wrong = RleDib(8, bad.width, bad.height, {4, 1, 0, 1});
        std::memcpy(wrong.data() + 20, &bad.sizeImage, 4);
        EXPECT_EQ(gdi::CreateBitmapFromPackedDib(wrong.data(), wrong.size()), nullptr) << bad.width << " " << bad.height;
    }
}

TEST(StretchModes, ShrinkingCombinesThePixelsByTheMode)
{
    // A row of black, white, grey, white shrunk to two pixels: each takes two.
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP sourceBitmap = CreateBitmap(4, 1, 1, 32, nullptr);
    HGDIOBJ oldSource = SelectObject(source, sourceBitmap);
    SetPixel(source, 0, 0, RGB(0, 0, 0));
    SetPixel(source, 1, 0, RGB(255, 255, 255));
    SetPixel(source, 2, 0, RGB(128, 64, 32));
    SetPixel(source, 3, 0, RGB(255, 255, 255));
    HDC target = CreateCompatibleDC(nullptr);
    HBITMAP targetBitmap = CreateBitmap(2, 1, 1, 32, nullptr);
    HGDIOBJ oldTarget = SelectObject(target, targetBitmap);

    EXPECT_EQ(GetStretchBltMode(target), STRETCH_ANDSCANS);
    struct Case {
        int mode;
        COLORREF left, right;
    };
    const Case cases[] = {
        {STRETCH_ANDSCANS, RGB(0, 0, 0), RGB(128, 64, 32)},
        {STRETCH_ORSCANS, RGB(255, 255, 255), RGB(255, 255, 255)},
        {STRETCH_HALFTONE, RGB(127, 127, 127), RGB(191, 159, 143)},
    };
    for (const Case& c : cases) {
        SetStretchBltMode(target, c.mode);
        ASSERT_TRUE(StretchBlt(target, 0, 0, 2, 1, source, 0, 0, 4, 1, SRCCOPY));
        EXPECT_EQ(GetPixel(target, 0, 0), c.left) << c.mode;
        EXPECT_EQ(GetPixel(target, 1, 0), c.right) << c.mode;
    }
    // COLORONCOLOR keeps one pixel of each pair and drops the other.
    SetStretchBltMode(target, STRETCH_DELETESCANS);
    ASSERT_TRUE(StretchBlt(target, 0, 0, 2, 1, source, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(target, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(target, 1, 0), RGB(255, 255, 255));

    // Enlarging repeats pixels whatever the mode.
    SetStretchBltMode(source, STRETCH_HALFTONE);
    ASSERT_TRUE(StretchBlt(source, 0, 0, 4, 1, target, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(source, 3, 0), RGB(255, 255, 255));

    SelectObject(target, oldTarget);
    SelectObject(source, oldSource);
    DeleteObject(targetBitmap);
    DeleteObject(sourceBitmap);
    DeleteDC(target);
    DeleteDC(source);
}

}  // namespace
}  // namespace vexl::test
