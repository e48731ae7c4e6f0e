// The printer DC of an application: what it keeps of each page in device
// pixels (the viewport origin applied, the clip, the pen and brush, the
// baseline of text, the pixels of an image), the order of its document
// calls, and what it hands the engine at EndDocW. The engine here is a
// stand-in that records the document; the road through the graphics library
// is the example application's (examples.application).
#include "platform/gdi.h"
#include "platform/gdi_host.h"
#include "platform/kernel.h"
#include "platform/printers.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the bytes its allocator holds for the process.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vexl::test {
namespace {

// The only name that AddPrinter registers and that Describe accepts.
constexpr const char16_t* kPrinter = u"Desk";

// Empty until Print runs, so a test can tell whether a document ever reached the engine.
std::optional<gdi::PrintedDocument> g_printed;
GDIINFO g_device{};

BOOL Describe(const gdi::PrinterTarget* target, GDIINFO* info, DEVINFO*)
{
    // Refusing other names makes CreateDCW fail for any printer but Desk.
    if (target->printer != kPrinter) return FALSE;
    *info = g_device;
    return TRUE;
}

BOOL Print(const gdi::PrintedDocument* document, char*, DWORD)
{
    g_printed = *document;
    return TRUE;
}

class PrinterDcTest : public MachineTest {
protected:
    void SetUp() override
    {
        machine::PrinterSetup setup;
        setup.name = kPrinter;
        setup.driverName = u"Desk driver";
        setup.driverDirectory = u"C:\\drivers";
        setup.driverFile = u"GRAPHICS.DLL";
        setup.configFile = u"INTERFACE.DLL";
        machine::AddPrinter(setup);
        // At 600 dpi, 4800 by 6400 pixels is a printable area of 8 by about 10.67 inches. 5100 by
        // 6600 is a sheet of 8.5 by 11 inches, and the offset of 150 by 100 pixels is a quarter
        // inch by a sixth.
        g_device = {};
        g_device.ulHorzRes = 4800;
        g_device.ulVertRes = 6400;
        g_device.ulLogPixelsX = g_device.ulLogPixelsY = 600;
        g_device.szlPhysSize = {5100, 6600};
        g_device.ptlPhysOffset = {150, 100};
        g_printed.reset();
        // TearDown installs nulls again, so these callbacks cannot outlive the test.
        gdi::SetPrintEngine(Describe, Print);
    }
    void TearDown() override
    {
        // Deleted here so that a DC opened by a failed test is still released.
        if (dc_) DeleteDC(dc_);
        gdi::SetPrintEngine(nullptr, nullptr);
    }

    HDC Open()
    {
        dc_ = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
        return dc_;
    }

    HDC dc_ = nullptr;
};

// The viewport origin (10,20) is added to every point drawn. The rectangle's first point x is 0 +
// 10 = 10, and its third point y is 50 + 20 = 70. The clip's right edge of 30 becomes 40, and the
// text origin (5,60) becomes (15,80). The image spans 100 + 10 = 110 to 80 + 10 = 90.
TEST_F(PrinterDcTest, KeepsEachPageInDevicePixelsAndHandsTheDocumentToTheEngine)
{
    HDC dc = Open();
    ASSERT_NE(dc, nullptr) << GetLastError();
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4800);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 150);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), int(DT_RASPRINTER));

    DOCINFOW info{sizeof(DOCINFOW), u"Letter", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    ASSERT_EQ(StartPage(dc), 1);
    SetViewportOrgEx(dc, 10, 20, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    EXPECT_TRUE(Rectangle(dc, 0, 0, 100, 50));
    // The red brush stays selected, so the ellipse is filled but has no outline.
    SelectObject(dc, GetStockObject(NULL_PEN));
    IntersectClipRect(dc, 0, 0, 30, 30);
    EXPECT_TRUE(Ellipse(dc, 0, 0, 40, 40));
    SelectClipRgn(dc, nullptr);
    // The text origin that is kept is the baseline point, not the top of the cell.
    SetTextAlign(dc, TA_BASELINE);
    EXPECT_TRUE(TextOutW(dc, 5, 60, u"Hi", 2));
    // A 2 x 1 bottom-up DIB of blue and green, stretched mirrored.
    const BYTE bits[8] = {255, 0, 0, 0, 255, 0, 0, 0};
    BITMAPINFO dib{};
    dib.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // A width of -20 from x 100 mirrors the image; the 1 returned is the number of scan lines
    // drawn.
    EXPECT_EQ(StretchDIBits(dc, 100, 0, -20, 10, 0, 0, 2, 1, bits, &dib, DIB_RGB_COLORS, SRCCOPY), 1);
    SelectObject(dc, old);
    // The brush is deleted while the page is open; the recorded operation has already kept its
    // colour.
    DeleteObject(red);
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(StartPage(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);

    // Read from the DC before EndDocW, while the document is still open.
    const std::vector<gdi::PrintedPage> pages = gdi::PrintedPagesOf(dc);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].ops.size(), 4u);
    const gdi::PrintOp& box = pages[0].ops[0];
    EXPECT_EQ(box.kind, gdi::PrintOpKind::Path);
    EXPECT_TRUE(box.fill && box.stroke);
    EXPECT_EQ(box.brushColor, RGB(255, 0, 0));
    ASSERT_EQ(box.figures.size(), 1u);
    EXPECT_EQ(box.figures[0].points[0].x, 10);
    EXPECT_EQ(box.figures[0].points[2].y, 70);
    // The rectangle was drawn before IntersectClipRect, so it carries no clip.
    EXPECT_TRUE(box.clip.empty());
    const gdi::PrintOp& ellipse = pages[0].ops[1];
    EXPECT_FALSE(ellipse.stroke) << "the null pen draws no outline";
    ASSERT_EQ(ellipse.clip.size(), 1u);
    EXPECT_EQ(ellipse.clip[0].right, 40);
    const gdi::PrintOp& text = pages[0].ops[2];
    EXPECT_EQ(text.kind, gdi::PrintOpKind::Text);
    EXPECT_EQ(text.text, u"Hi");
    EXPECT_EQ(text.origin.x, 15);
    EXPECT_EQ(text.origin.y, 80);
    EXPECT_GT(text.emPixels, 0);
    const gdi::PrintOp& image = pages[0].ops[3];
    EXPECT_EQ(image.kind, gdi::PrintOpKind::Image);
    EXPECT_EQ(image.destination.left, 110);
    EXPECT_EQ(image.destination.right, 90) << "a negative width mirrors";
    ASSERT_EQ(image.pixels.size(), 2u);
    EXPECT_EQ(image.pixels[0], RGB(0, 0, 255));
    EXPECT_EQ(image.pixels[1], RGB(0, 255, 0));
    EXPECT_TRUE(pages[1].ops.empty());

    // EndDocW calls Print, which copies the document into g_printed; its job id is the value
    // StartDocW returned.
    ASSERT_EQ(EndDocW(dc), 1);
    ASSERT_TRUE(g_printed.has_value());
    EXPECT_EQ(g_printed->jobId, DWORD(job));
    EXPECT_EQ(g_printed->documentName, u"Letter");
    // The driver path joins the printer's driver folder and its driver file.
    EXPECT_EQ(g_printed->target.driverPath, u"C:\\drivers\\GRAPHICS.DLL");
    ASSERT_EQ(gdi::PrintedPageCount(*g_printed), 2u);
    gdi::PrintedPage first;
    ASSERT_TRUE(gdi::ReadPrintedPage(*g_printed, 0, first));
    EXPECT_EQ(first.ops.size(), 4u);
    // The next document gets the next job id.
    EXPECT_EQ(StartDocW(dc, &info), job + 1);
    EXPECT_EQ(AbortDoc(dc), 1);
}

TEST_F(PrinterDcTest, RefusesCallsOutOfOrderAndUnknownPrinters)
{
    SetLastError(0);
    // Fails because no printer is named Nobody.
    EXPECT_EQ(CreateDCW(nullptr, u"Nobody", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);

    HDC dc = Open();
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Out of order", nullptr, nullptr, 0};
    struct Step {
        const char* what;
        int (*call)(HDC);
    };
    // Nothing but StartDocW before a document.
    for (const Step& step : {Step{"StartPage", StartPage}, Step{"EndPage", EndPage}, Step{"EndDocW", EndDocW},
                             Step{"AbortDoc", AbortDoc}}) {
        SetLastError(0);
        EXPECT_EQ(step.call(dc), SP_ERROR) << step.what;
        EXPECT_NE(GetLastError(), 0u) << step.what;
    }
    ASSERT_GT(StartDocW(dc, &info), 0);
    EXPECT_EQ(StartDocW(dc, &info), SP_ERROR) << "one document at a time";
    // After StartDocW but before StartPage, drawing and EndPage are refused.
    EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10)) << "drawing outside a page";
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    ASSERT_EQ(StartPage(dc), 1);
    // A document cannot end while a page is still open.
    EXPECT_EQ(EndDocW(dc), SP_ERROR) << "a page is open";
    ASSERT_EQ(EndPage(dc), 1);
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_FALSE(g_printed.has_value()) << "an aborted document never reaches the engine";
    // A display DC is no printer DC.
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    // StartDocW is refused on a display DC.
    EXPECT_EQ(StartDocW(display, &info), SP_ERROR);
    DeleteDC(display);
}

// The bytes the process's heap holds now.
std::size_t HeapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

// Each page's image in one colour of its own, as the engine read them back.
std::vector<COLORREF> g_pageColours;

// Reads every page back from the document. It fails unless each page has exactly one operation
// with pixels, and it keeps that operation's last pixel.
BOOL ReadEveryPage(const gdi::PrintedDocument* document, char*, DWORD)
{
    g_pageColours.clear();
    for (std::size_t i = 0; i < gdi::PrintedPageCount(*document); ++i) {
        gdi::PrintedPage page;
        if (!gdi::ReadPrintedPage(*document, i, page) || page.ops.size() != 1 || page.ops[0].pixels.empty())
            return FALSE;
        g_pageColours.push_back(page.ops[0].pixels.back());
    }
    return TRUE;
}

// Ten pages each draw a 4 MB image. After the first page, the heap may grow by less than one image
// over the next nine, so ended pages cannot stay in memory. EndDocW must then read every page back
// with its own colour.
TEST_F(PrinterDcTest, AnEndedPageLeavesMemoryForTheSpoolFileAndComesBackWhole)
{
    gdi::SetPrintEngine(Describe, ReadEveryPage);
    HDC dc = Open();
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Photos", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    // A 1024 x 1024 image of 32-bit pixels a page: 4 MB each.
    constexpr int kSide = 1024;
    constexpr int kPages = 10;
    // 1024 × 1024 DWORDs is 4,194,304 bytes, the bound used below.
    std::vector<DWORD> bits(std::size_t(kSide) * kSide);
    BITMAPINFO dib{};
    dib.bmiHeader = {sizeof(BITMAPINFOHEADER), kSide, kSide, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::size_t afterFirst = 0;
    for (int page = 0; page < kPages; ++page) {
        // Page index 2 fills with 0x030609. In a 32-bit BI_RGB DIB that is red 3, green 6, blue 9.
        std::fill(bits.begin(), bits.end(), DWORD(0x010203 * (page + 1)));
        ASSERT_EQ(StartPage(dc), 1);
        ASSERT_EQ(StretchDIBits(dc, 0, 0, kSide, kSide, 0, 0, kSide, kSide, bits.data(), &dib, DIB_RGB_COLORS,
                                SRCCOPY),
                  kSide);
        ASSERT_EQ(EndPage(dc), 1);
        // Taken after the first page, so setup costs paid on that page do not count as growth.
        if (page == 0) afterFirst = HeapBytesInUse();
    }
    // std::min keeps the difference from wrapping if the heap shrank; growth is then 0.
    const std::size_t growth = HeapBytesInUse() - std::min(afterFirst, HeapBytesInUse());
    EXPECT_LT(growth, bits.size() * sizeof(DWORD)) << "nine more pages held " << growth << " bytes";
    ASSERT_EQ(EndDocW(dc), 1);
    ASSERT_EQ(g_pageColours.size(), std::size_t(kPages));
    for (int page = 0; page < kPages; ++page) {
        const DWORD colour = DWORD(0x010203 * (page + 1));
        // The same split as in the fill: page index 2 expects RGB(3, 6, 9).
        EXPECT_EQ(g_pageColours[page], RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)) << page;
    }
}

}  // namespace
}  // namespace vexl::test
