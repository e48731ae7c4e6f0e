// The bands of raster mode: white bands sent as image records as the engine
// renders them, the last one ending the page, and a band that is lost.
#include "common/core/item_ids.h"
#include "graphics/document.h"
#include "print_job.h"
#include "vexl_dump.h"

#include "graphics/graphics_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

namespace vexl::test {
namespace {

// The decoder's content hash of pixel data: 32-bit FNV-1a in hex.
std::string ContentHash(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08X", hash);
    return text;
}

// Each grey band record of a listing, in order, as "<rect> <data hash>".
std::vector<std::string> GreyBands(const std::string& listing)
{
    static const std::regex band(R"(8-bit grey raster rect=(\([0-9,]+\)).* data-hash=([0-9A-F]{8}))");
    std::vector<std::string> bands;
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), band); it != std::sregex_iterator(); ++it)
        bands.push_back((*it)[1].str() + " " + (*it)[2].str());
    return bands;
}

// Raster mode through a whole job as the engine runs it.
class BandingTest : public GraphicsPrinterTest {
protected:
    void SetUp() override
    {
        GraphicsPrinterTest::SetUp();
        machine::InstallFile(VEXL_TZ16C123_FILE, std::u16string(kDriverFolder) + u"\\TZ16C123.DLL");
    }
    std::vector<std::uint8_t> JobBytes(DWORD jobId) const
    {
        return ReadHostFileBytes(machine_.host(u"C:\\standin\\spool\\job-" + std::u16string(1, u'0' + jobId) + u".bin"));
    }
};

// The engine drives the bands of the package's A4 page at 600 dpi, in
// monochrome: white 1-bit bands as image records, the last one ending the page.
TEST_F(BandingTest, TheEngineRendersAnA4PageInBandsThatTheLastOneEnds)
{
    machine::InstallFile(VEXL_TZ16E100_FILE, std::u16string(kDriverFolder) + u"\\TZ16E100.DLL");
    host::JobOptions options;
    options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
    options.printerName = kPrinterName;
    options.jobId = 5;
    options.devmode = DevmodeWith({{rdmImagePrint, 1}, {rdmColorProcess, 1}});
    auto* devmode = reinterpret_cast<DEVMODEW*>(options.devmode.data());
    devmode->dmColor = 1;
    devmode->dmFields |= DM_COLOR;
    const host::JobReport report = host::PrintJob(options, {host::Page{}});
    ASSERT_TRUE(report.completed) << report.failure;
    EXPECT_TRUE(report.rasterMode);
    int bands = 0;
    for (const host::HookCall& call : report.calls) {
        EXPECT_NE(call.hook, "DrvSendPage");  // the driver ends a banded page itself
        if (call.hook == "DrvNextBand") ++bands;
    }

    const dump::DecodeResult decoded = dump::DecodeJobStream(JobBytes(5));
    ASSERT_TRUE(decoded.ok()) << dump::FormatViolation(*decoded.violation);
    EXPECT_EQ(decoded.summary.pages, 1u);
    // The page's printable size, from its page-begin record.
    const std::size_t at = decoded.listing.find("page-begin");
    ASSERT_NE(at, std::string::npos);
    LONG width = 0, height = 0;
    ASSERT_EQ(
        std::sscanf(decoded.listing.c_str() + at, "page-begin length=16 width=%d page-length=%d", &width, &height), 2);
    const LONG band = BandHeight(width, height);
    EXPECT_EQ(bands, (height + band - 1) / band);
    EXPECT_EQ(decoded.summary.records.at(0x20), static_cast<std::uint64_t>(bands));
    for (int k = 0; k < bands; ++k) {
        const std::string rect = "format=1-bit raster rect=(0," + std::to_string(band * k) + "," +
                                 std::to_string(width) + "," + std::to_string(band * (k + 1)) + ")";
        EXPECT_NE(decoded.listing.find(rect), std::string::npos) << rect;
    }
}

TEST_F(BandingTest, BandsCountOffThePageAndAnUntouchedBandIsWhite)
{
    Pdev* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    pdev->rasterMode = 1;
    pdev->colorProcess = 1;
    pdev->color = 1;
    struct Case {
        LONG height;
        int bands;
    } cases[] = {{1024, 2}, {300, 1}, {7016, 14}};
    for (const Case& c : cases) {
        pdev->pageWidth = 4960;
        pdev->pageHeight = c.height;
        SURFOBJ* so = EnableSurface(pdev);
        ASSERT_NE(so, nullptr);
        const DWORD jobId = static_cast<DWORD>(c.bands % 10);
        ASSERT_TRUE(DrvStartDoc(so, const_cast<LPWSTR>(u"Bands"), jobId));
        ASSERT_TRUE(DrvStartPage(so));
        POINTL origin{7, 7};
        ASSERT_TRUE(DrvStartBanding(so, &origin));
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);
        int bands = 0;
        while (origin.x != -1 && bands < 100) {
            EXPECT_EQ(origin.y, 512 * bands);
            ASSERT_TRUE(DrvNextBand(so, &origin));
            ++bands;
        }
        EXPECT_EQ(bands, c.bands);
        EXPECT_EQ(origin.y, -1);
        EXPECT_EQ(pdev->bandCount, c.bands);
        EXPECT_EQ(pdev->flags & kPdevPageOpen, 0u);  // the last band sent the page
        EXPECT_EQ(static_cast<const BYTE*>(so->pvBits)[0], 0xFF);
        ASSERT_TRUE(DrvEndDoc(so, 0));
        DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev));
        const dump::DecodeResult decoded = dump::DecodeJobStream(JobBytes(jobId));
        ASSERT_TRUE(decoded.ok()) << dump::FormatViolation(*decoded.violation);
        EXPECT_EQ(decoded.summary.pages, 1u);
        EXPECT_EQ(decoded.summary.records.at(0x20), static_cast<std::uint64_t>(c.bands));
        for (int k = 0; k < c.bands; ++k) {
            const LONG bottom = c.bands == 1 ? c.height : 512 * (k + 1);
            const std::string rect =
                "format=1-bit raster rect=(0," + std::to_string(512 * k) + ",4960," + std::to_string(bottom) + ")";
            EXPECT_NE(decoded.listing.find(rect), std::string::npos) << rect;
        }
        // An untouched band is white.
        const std::vector<std::uint8_t> white(static_cast<std::size_t>(620) * std::min<LONG>(c.height, 512), 0xFF);
        EXPECT_NE(decoded.listing.find("data-hash=" + ContentHash(white)), std::string::npos);
    }
}

// Colour bands printed in grey: what the engine drew goes into the band's
// record, and the next band starts white again, however little of the band
// was drawn on (a whole row, a single pixel at either end of a row).
TEST_F(BandingTest, DrawnRowsReachTheRecordAndTheNextBandStartsWhite)
{
    Pdev* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    pdev->rasterMode = 1;
    pdev->colorProcess = 0;
    pdev->color = 1;  // printed in grey
    pdev->pageWidth = 4960;
    pdev->pageHeight = 1024;
    SURFOBJ* so = EnableSurface(pdev);
    ASSERT_NE(so, nullptr);
    ASSERT_EQ(so->iBitmapFormat, static_cast<ULONG>(BMF_24BPP));
    ASSERT_TRUE(DrvStartDoc(so, const_cast<LPWSTR>(u"Bands"), 6));
    ASSERT_TRUE(DrvStartPage(so));
    POINTL origin{};
    ASSERT_TRUE(DrvStartBanding(so, &origin));

    constexpr std::size_t kWidth = 4960, kRows = 512;
    auto pixel = [&](std::size_t x, std::size_t y) {
        return static_cast<BYTE*>(so->pvScan0) + y * static_cast<std::size_t>(so->lDelta) + 3 * x;
    };
    std::vector<std::uint8_t> first(kWidth * kRows, 0xFF);  // the grey rows expected of the first band
    std::memset(pixel(0, 3), 0, 3 * kWidth);
    std::memset(first.data() + 3 * kWidth, 0, kWidth);
    const BYTE red[3] = {0, 0, 255}, green[3] = {0, 255, 0};
    std::memcpy(pixel(kWidth - 1, 10), red, 3);
    first[10 * kWidth + kWidth - 1] = 76;
    std::memcpy(pixel(0, kRows - 1), green, 3);
    first[(kRows - 1) * kWidth] = 149;
    ASSERT_TRUE(DrvNextBand(so, &origin));
    const auto* bits = static_cast<const BYTE*>(so->pvBits);
    EXPECT_TRUE(std::all_of(bits, bits + so->cjBits, [](BYTE b) { return b == 0xFF; }))
        << "the rows drawn on are white again";
    ASSERT_TRUE(DrvNextBand(so, &origin));
    EXPECT_EQ(origin.x, -1);
    ASSERT_TRUE(DrvEndDoc(so, 0));
    DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev));

    const dump::DecodeResult decoded = dump::DecodeJobStream(JobBytes(6));
    ASSERT_TRUE(decoded.ok()) << dump::FormatViolation(*decoded.violation);
    const std::vector<std::uint8_t> white(kWidth * kRows, 0xFF);
    const std::string firstBand = "format=8-bit grey raster rect=(0,0,4960,512)";
    const std::string secondBand = "format=8-bit grey raster rect=(0,512,4960,1024)";
    const std::size_t at = decoded.listing.find(firstBand), next = decoded.listing.find(secondBand);
    ASSERT_NE(at, std::string::npos) << decoded.listing;
    ASSERT_NE(next, std::string::npos) << decoded.listing;
    const std::string firstLine = decoded.listing.substr(at, decoded.listing.find('\n', at) - at);
    const std::string secondLine = decoded.listing.substr(next, decoded.listing.find('\n', next) - next);
    EXPECT_NE(firstLine.find("data-hash=" + ContentHash(first)), std::string::npos) << firstLine;
    EXPECT_NE(secondLine.find("data-hash=" + ContentHash(white)), std::string::npos) << secondLine;
}

// A grey job's bands through the engine: the same pixels, band for band,
// as the records carried when every row was reduced to grey by itself. The
// page repeats rows (flat fills, a fill across a band's edge, white rows
// between drawn ones) and has rows that differ from the row above only in
// their first or last pixel, or only by a grey step of one; the second page
// is the first again, so that a row left drawn shows in its bands.
TEST_F(BandingTest, GreyBandsCarryTheSamePixelsWhateverRowsRepeat)
{
    machine::InstallFile(VEXL_TZ16E100_FILE, std::u16string(kDriverFolder) + u"\\TZ16E100.DLL");
    host::JobOptions options;
    options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
    options.printerName = kPrinterName;
    options.jobId = 7;
    options.devmode = DevmodeWith({{rdmImagePrint, 1}, {rdmColorProcess, 0}});
    auto* devmode = reinterpret_cast<DEVMODEW*>(options.devmode.data());
    devmode->dmColor = 1;
    devmode->dmFields |= DM_COLOR;
    // The fixture's printer prints 4761 x 6816 pixels, in bands of 544 rows.
    constexpr LONG kLast = 4760;
    host::PageBuilder builder;
    builder.Rectangle(RECTL{0, 100, kLast + 1, 700}, host::Rgb(200, 0, 0))
        .Rectangle(RECTL{0, 300, 1, 301}, host::Rgb(0, 0, 200))
        .Rectangle(RECTL{kLast, 400, kLast + 1, 401}, host::Rgb(0, 0, 200))
        .Rectangle(RECTL{kLast, 560, kLast + 1, 562}, host::Rgb(0, 200, 0))
        .Rectangle(RECTL{kLast, 1090, kLast + 1, 1091}, host::Rgb(255, 255, 254))
        .Rectangle(RECTL{100, 1200, kLast - 100, 1400}, host::Rgb(0, 0, 200))
        .Rectangle(RECTL{100, 1250, kLast - 100, 1260}, host::Rgb(0, 0, 203))
        .Text(POINTL{300, 1500}, u"Rows of text repeat little", host::Rgb(0, 0, 0))
        .Image(RECTL{300, 1600, 700, 1900}, host::RampImage(400, 300));
    const host::Page page = builder.Build();
    const host::JobReport report = host::PrintJob(options, {page, page});
    ASSERT_TRUE(report.completed) << report.failure;
    ASSERT_TRUE(report.rasterMode);

    const dump::DecodeResult decoded = dump::DecodeJobStream(JobBytes(7));
    ASSERT_TRUE(decoded.ok()) << dump::FormatViolation(*decoded.violation);
    ASSERT_EQ(decoded.summary.pages, 2u);
    const std::vector<std::string> bands = GreyBands(decoded.listing);
    // The bands' records as they were when every row was reduced by itself.
    const std::vector<std::string> firstPage = {
        "(0,0,4761,544) 3CFB71B5",    "(0,544,4761,1088) 189175D5",  "(0,1088,4761,1632) 4CB9C541",
        "(0,1632,4761,2176) B38C63C2", "(0,2176,4761,2720) 6F21B8C5", "(0,2720,4761,3264) 6F21B8C5",
        "(0,3264,4761,3808) 6F21B8C5", "(0,3808,4761,4352) 6F21B8C5", "(0,4352,4761,4896) 6F21B8C5",
        "(0,4896,4761,5440) 6F21B8C5", "(0,5440,4761,5984) 6F21B8C5", "(0,5984,4761,6528) 6F21B8C5",
        "(0,6528,4761,7072) 6F21B8C5",
    };
    ASSERT_EQ(bands.size(), 2 * firstPage.size()) << decoded.listing;
    for (std::size_t k = 0; k < firstPage.size(); ++k) {
        EXPECT_EQ(bands[k], firstPage[k]) << "band " << k;
        EXPECT_EQ(bands[firstPage.size() + k], firstPage[k]) << "band " << k << " of the second page";
    }
}

// A band that cannot reach the display list is not reported as printed.
TEST_F(BandingTest, ALostBandFailsThePage)
{
    Pdev* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    pdev->rasterMode = 1;
    pdev->pageWidth = 4960;
    pdev->pageHeight = 1024;
    SURFOBJ* so = EnableSurface(pdev);
    ASSERT_NE(so, nullptr);
    ASSERT_TRUE(DrvStartDoc(so, const_cast<LPWSTR>(u"Bands"), 4));
    ASSERT_TRUE(DrvStartPage(so));
    POINTL origin{};
    ASSERT_TRUE(DrvStartBanding(so, &origin));
    SetPdevPoolLimit(pdev->pool, PdevPoolBytesInUse(pdev->pool) + 64 * 1024);
    EXPECT_FALSE(DrvNextBand(so, &origin));
    EXPECT_EQ(pdev->flags & kPdevOutputFailed, kPdevOutputFailed);
    SetPdevPoolLimit(pdev->pool, 0);
    DrvEndDoc(so, 0);
}

}  // namespace
}  // namespace vexl::test
