// An application's drawing calls on a printer DC of the demonstration
// printer, through the machine's engine library and the graphics library
// into a job, and the job's page drawn by vexl-dump: what each call drew is
// read back from the picture. The machine is made by vexl-print setup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "demo_printer.h"
#include "page_picture.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/machine.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "png_picture.h"
#include "support/test_machine.h"
#include "vexl_dump.h"

namespace vexl::test {
namespace {

namespace fs = std::filesystem;

constexpr Pixel kWhite{255, 255, 255};
constexpr Pixel kBlack{0, 0, 0};
constexpr Pixel kRed{255, 0, 0};
constexpr Pixel kCyan{0, 255, 255};
constexpr Pixel kBlue{0, 0, 255};
constexpr Pixel kGreen{0, 160, 0};
constexpr Pixel kMagenta{255, 0, 255};

// Device pixels of the page at 600 dpi; the picture is drawn at 150 dpi,
// four device pixels a picture pixel each way.
constexpr int kPictureDpi = 150;

// The rectangles of the page, in device pixels.
constexpr RECT kTextBox{600, 600, 1700, 900};  // the last letters cut off
constexpr RECT kInverted{600, 560, 1100, 940};  // over the first letters
constexpr RECT kFrame{600, 1000, 1800, 1600};
constexpr RECT kEllipse{2400, 1000, 3600, 1600};
constexpr RECT kLeftBlock{600, 1800, 1200, 2400}, kRightBlock{1500, 1800, 2100, 2400};
constexpr RECT kRounded{2400, 1800, 3600, 2400};
constexpr int kCorner = 400;
constexpr RECT kRedBar{600, 2800, 1800, 3200}, kInvertedBar{1000, 2700, 1400, 3300};
constexpr POINT kDots{3000, 3000};

class PrinterDcRoad : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        const fs::path root = folder_.path() / "machine";
        const std::string setup = std::string(VEXL_PRINT_FILE) + " setup " + root.string() + " >/dev/null";
        ASSERT_EQ(std::system(setup.c_str()), 0);
        machine::Use(root);
    }
    void TearDown() override { machine::Forget(); }

    // Draws every call of the page; false when one of them failed.
    static bool DrawPage(HDC dc)
    {
        bool ok = true;
        HFONT font = CreateFontW(-200, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        RECT text = kTextBox;
        ok = DrawTextW(dc, u"Printed text", -1, &text, DT_SINGLELINE | DT_LEFT | DT_TOP) > 0 && ok;
        ok = InvertRect(dc, &kInverted) && ok;

        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        ok = FrameRect(dc, &kFrame, black) && ok;
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HRGN ellipse = CreateEllipticRgn(kEllipse.left, kEllipse.top, kEllipse.right, kEllipse.bottom);
        ok = FillRgn(dc, ellipse, red) && ok;

        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        HGDIOBJ oldBrush = SelectObject(dc, blue);
        HRGN blocks = CreateRectRgn(kLeftBlock.left, kLeftBlock.top, kLeftBlock.right, kLeftBlock.bottom);
        HRGN right = CreateRectRgn(kRightBlock.left, kRightBlock.top, kRightBlock.right, kRightBlock.bottom);
        CombineRgn(blocks, blocks, right, RGN_OR);
        ok = PaintRgn(dc, blocks) && ok;

        HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
        SelectObject(dc, green);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        ok = RoundRect(dc, kRounded.left, kRounded.top, kRounded.right, kRounded.bottom, kCorner, kCorner) && ok;
        SelectObject(dc, oldPen);

        ok = FillRect(dc, &kRedBar, red) && ok;
        ok = PatBlt(dc, kInvertedBar.left, kInvertedBar.top, kInvertedBar.right - kInvertedBar.left,
                    kInvertedBar.bottom - kInvertedBar.top, DSTINVERT) &&
             ok;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ok = SetPixel(dc, kDots.x + x, kDots.y + y, RGB(255, 0, 255)) == RGB(255, 0, 255) && ok;

        SelectObject(dc, oldBrush);
        SelectObject(dc, oldFont);
        for (HGDIOBJ object : std::vector<HGDIOBJ>{font, black, red, ellipse, blue, blocks, right, green})
            DeleteObject(object);
        return ok;
    }

    // Prints the page in the mode; the path of the job file.
    fs::path PrintPage(bool raster)
    {
        std::vector<std::uint8_t> devmode = host::DemoJobDevmode(raster);
        auto* colour = reinterpret_cast<DEVMODEW*>(devmode.data());
        colour->dmFields |= DM_COLOR;
        colour->dmColor = DMCOLOR_COLOR;
        HDC dc = CreateDCW(u"WINSPOOL", host::kDemoPrinterName, nullptr,
                           reinterpret_cast<const DEVMODEW*>(devmode.data()));
        EXPECT_NE(dc, nullptr) << GetLastError();
        if (!dc) return {};
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
        DOCINFOW info{sizeof(DOCINFOW), u"Drawing calls", nullptr, nullptr, 0};
        const int job = StartDocW(dc, &info);
        EXPECT_GT(job, 0);
        EXPECT_EQ(StartPage(dc), 1);
        EXPECT_TRUE(DrawPage(dc)) << "a drawing call failed";
        EXPECT_EQ(EndPage(dc), 1);
        EXPECT_EQ(EndDocW(dc), 1) << GetLastError();
        DeleteDC(dc);
        const std::string id = std::to_string(job);
        return machine::HostPath(u"C:\\standin\\spool\\job-" + std::u16string(id.begin(), id.end()) + u".bin");
    }

    // The job's first page as vexl-dump draws it, kept in the build tree for a person to look at.
    Picture Draw(const fs::path& job, bool raster)
    {
        std::ifstream in(job, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        dump::PictureOptions options;
        options.folder = VEXL_PRINTER_DC_PICTURES_DIR;
        fs::create_directories(options.folder);
        options.stem = raster ? "raster" : "vector";
        options.dpi = kPictureDpi;
        dump::PagePictures pictures(options);
        dump::DecodeOptions decode;
        decode.pages = &pictures;
        const dump::DecodeResult result = dump::DecodeJobStream(bytes, decode);
        EXPECT_TRUE(result.ok()) << dump::FormatViolation(*result.violation);
        return pictures.Files().empty() ? Picture{} : ReadPicture(pictures.Files()[0]);
    }

    TemporaryFolder folder_{"vexl-printer-dc"};
};

// The picture's pixel at a device point.
Pixel At(const Picture& page, int x, int y)
{
    return page.At(x / 4, y / 4);
}

bool Near(Pixel a, Pixel b)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 40) return false;
    return true;
}

// How many picture pixels of the device rectangle are near the colour.
int Count(const Picture& page, const RECT& r, Pixel colour)
{
    int n = 0;
    for (int y = r.top / 4; y < r.bottom / 4; ++y)
        for (int x = r.left / 4; x < r.right / 4; ++x) n += Near(page.At(x, y), colour);
    return n;
}

TEST_P(PrinterDcRoad, EachCallIsDrawnAsTheSystemDrawsIt)
{
    const bool raster = GetParam();
    const fs::path job = PrintPage(raster);
    ASSERT_TRUE(fs::exists(job)) << job;
    const Picture page = Draw(job, raster);
    ASSERT_GT(page.width, 0u);

    // The text: ink in its box, cut at the box's right end; the inverted
    // part over it is black with the letters white.
    EXPECT_GT(Count(page, {1100, 600, 1700, 900}, kBlack), 100) << "the text's letters are drawn";
    EXPECT_GT(Count(page, kInverted, kBlack), 1500) << "the inverted area is dark";
    EXPECT_GT(Count(page, {600, 600, 1100, 900}, kWhite), 100) << "the letters under it show white";
    EXPECT_EQ(Count(page, {1700, 500, 2400, 1000}, kBlack), 0) << "nothing past the text's box";

    // The frame's sides, and nothing inside.
    EXPECT_FALSE(Near(At(page, kFrame.left, 1300), kWhite)) << "the frame's left side";
    EXPECT_FALSE(Near(At(page, 1200, kFrame.bottom - 1), kWhite)) << "the frame's bottom";
    EXPECT_EQ(At(page, 1200, 1300), kWhite) << "the frame is not filled";

    // The elliptic region: red in the middle, white in the box's corners.
    EXPECT_TRUE(Near(At(page, 3000, 1300), kRed));
    EXPECT_EQ(At(page, kEllipse.left + 8, kEllipse.top + 8), kWhite);

    // The region of two blocks: both blue, the gap between them white.
    EXPECT_TRUE(Near(At(page, 900, 2100), kBlue));
    EXPECT_TRUE(Near(At(page, 1800, 2100), kBlue));
    EXPECT_EQ(At(page, 1350, 2100), kWhite);

    // The round rectangle: green inside and along its edges' middles, its
    // corners round.
    EXPECT_TRUE(Near(At(page, 3000, 2100), kGreen));
    EXPECT_TRUE(Near(At(page, 3000, kRounded.top + 8), kGreen));
    EXPECT_TRUE(Near(At(page, kRounded.left + 8, 2100), kGreen));
    for (const POINT corner : {POINT{kRounded.left + 16, kRounded.top + 16}, POINT{kRounded.right - 16, kRounded.top + 16},
                               POINT{kRounded.left + 16, kRounded.bottom - 16},
                               POINT{kRounded.right - 16, kRounded.bottom - 16}})
        EXPECT_EQ(At(page, corner.x, corner.y), kWhite) << "corner " << corner.x << "," << corner.y;

    // DSTINVERT over the red bar: cyan where it crosses, white above and below it black.
    EXPECT_TRUE(Near(At(page, 1200, 3000), kCyan));
    EXPECT_TRUE(Near(At(page, 700, 3000), kRed));
    EXPECT_TRUE(Near(At(page, 1200, 2740), kBlack)) << "white paper inverted";

    // The dots of SetPixel.
    EXPECT_TRUE(Near(At(page, kDots.x, kDots.y), kMagenta));
}

// The US machine setup makes is a Western one: its ANSI code page holds the
// letters a person types in English and its neighbours' languages, and the
// demonstration document's line in the printer's Mincho family still names
// that family in the code page of the printer's fonts.
class DemoMachine : public PrinterDcRoad {};

TEST_F(DemoMachine, TakesWesternLettersAndThePrintersFontsKeepTheirNames)
{
    EXPECT_EQ(GetACP(), 1252u);
    WCHAR typed[16] = {};
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, "Caf\xE9 na\xEFve", -1, typed, 16), 0);
    EXPECT_EQ(std::u16string(typed), u"Caf\u00E9 na\u00EFve");

    const fs::path root = folder_.path() / "machine";
    const fs::path listing = folder_.path() / "print.txt";
    const std::string print = std::string(VEXL_PRINT_FILE) + " print " + root.string() + " 1 vector >" + listing.string();
    ASSERT_EQ(std::system(print.c_str()), 0);
    std::ifstream in(root / "C" / "standin" / "spool" / "job-1.bin", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const dump::DecodeResult decoded = dump::DecodeJobStream(bytes);
    ASSERT_TRUE(decoded.ok());
    EXPECT_NE(decoded.listing.find(R"(name="\x96\xBE\x92\xA9")"), std::string::npos) << decoded.listing;
}

// A document an application sends to a file of its own is refused: the
// job would go to the printer's spool folder, not where it asked.
TEST_F(DemoMachine, ADocumentForAFileIsRefusedAndNoJobIsMade)
{
    HDC dc = CreateDCW(u"WINSPOOL", host::kDemoPrinterName, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    for (const char16_t* output : {u"C:\\Users\\me\\out.prn", u"FILE:"}) {
        DOCINFOW info{sizeof(DOCINFOW), u"To a file", output, nullptr, 0};
        SetLastError(0);
        EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
        EXPECT_EQ(StartPage(dc), SP_ERROR);
    }
    EXPECT_FALSE(fs::exists(machine::HostPath(u"C:\\Users\\me\\out.prn")));
    EXPECT_FALSE(fs::exists(machine::HostPath(u"C:\\standin\\spool\\job-1.bin")));
    // The same DC prints to the printer when the application names no file.
    DOCINFOW printer{sizeof(DOCINFOW), u"To the printer", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &printer), 0);
    EXPECT_EQ(AbortDoc(dc), 1);
    DeleteDC(dc);
}

// An application's document name is the job's name, never a command of its
// own: no byte of it ends the job-name line or its quotes. A double quote
// stands as an apostrophe, a line break or other control byte as a blank.
TEST_F(DemoMachine, ADocumentNameNeverEndsItsLineOrAddsACommand)
{
    struct Case {
        const char16_t* document;
        std::string line;  // the job-name line of the job
    };
    const Case cases[] = {
        {u"Quarterly\"\r\n@PJL SET COPIES=99\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL COMMENT \"x",
         "@PJL SET JOBNAME = \"Quarterly'  @PJL SET COPIES=99  @PJL SET HOLDTYPE=PRIVATE  @PJL COMMENT 'x\"\r\n"},
        {u"Plan\nQ3", "@PJL SET JOBNAME = \"Plan Q3\"\r\n"},
        {u"Letter to \"Bob\"", "@PJL SET JOBNAME = \"Letter to 'Bob'\"\r\n"},
        {u"Tab\tand\x1b%-12345X", "@PJL SET JOBNAME = \"Tab and %-12345X\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        HDC dc = CreateDCW(u"WINSPOOL", host::kDemoPrinterName, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOW info{sizeof(DOCINFOW), c.document, nullptr, nullptr, 0};
        const int job = StartDocW(dc, &info);
        ASSERT_GT(job, 0);
        EXPECT_EQ(StartPage(dc), 1);
        EXPECT_EQ(EndPage(dc), 1);
        EXPECT_EQ(EndDocW(dc), 1);
        DeleteDC(dc);
        const std::string id = std::to_string(job);
        std::ifstream in(machine::HostPath(u"C:\\standin\\spool\\job-" + std::u16string(id.begin(), id.end()) + u".bin"),
                         std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const dump::DecodeResult decoded = dump::DecodeJobStream(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        EXPECT_TRUE(decoded.ok()) << dump::FormatViolation(decoded.violation.value_or(dump::Violation{}));
        EXPECT_NE(bytes.find(c.line), std::string::npos) << decoded.listing;
        EXPECT_EQ(bytes.find("\n@PJL SET COPIES=99"), std::string::npos);
        EXPECT_EQ(bytes.find("\n@PJL SET HOLDTYPE"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PrinterDcRoad, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Raster" : "Vector"; });

// "Spool as EMF" of the others page is the spooler's matter: the job an
// application prints with the DEVMODE a sheet handed back with it ticked
// waits in the spooler as the metafile of its pages; without it the spooler
// keeps the driver's own output.
TEST_F(DemoMachine, SpoolAsEmfIsTheDataTypeTheSpoolerKeepsTheJobIn)
{
    const fs::path root = folder_.path() / "machine";
    const fs::path devmodeFile = folder_.path() / "emf.devmode";
    const std::string sheet = std::string(VEXL_SHEET_FILE) + " " + root.string() + " --sheet " +
                              (folder_.path() / "pages").string() + " " + devmodeFile.string() +
                              " page 1005 click 2116 ok >/dev/null";
    ASSERT_EQ(std::system(sheet.c_str()), 0);
    std::ifstream in(devmodeFile, std::ios::binary);
    const std::vector<char> emf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(emf.size(), sizeof(DEVMODEW));

    const auto datatypeOf = [](const DEVMODEW* devmode) {
        HDC dc = CreateDCW(u"WINSPOOL", host::kDemoPrinterName, nullptr, devmode);
        EXPECT_NE(dc, nullptr) << GetLastError();
        if (!dc) return std::u16string();
        DOCINFOW document{sizeof(DOCINFOW), u"Spooled", nullptr, nullptr, 0};
        const int job = StartDocW(dc, &document);
        EXPECT_GT(job, 0);
        std::u16string name = host::kDemoPrinterName;
        HANDLE printer = nullptr;
        std::u16string datatype;
        if (OpenPrinterW(name.data(), &printer, nullptr)) {
            DWORD needed = 0;
            GetJobW(printer, DWORD(job), 1, nullptr, 0, &needed);
            std::vector<BYTE> record(needed);
            if (needed > 0 && GetJobW(printer, DWORD(job), 1, record.data(), needed, &needed))
                datatype = reinterpret_cast<const JOB_INFO_1W*>(record.data())->pDatatype;
            ClosePrinter(printer);
        }
        EXPECT_EQ(AbortDoc(dc), 1);
        DeleteDC(dc);
        return datatype;
    };
    EXPECT_EQ(datatypeOf(reinterpret_cast<const DEVMODEW*>(emf.data())), u"NT EMF 1.008");
    EXPECT_EQ(datatypeOf(nullptr), u"RAW");
}

}  // namespace
}  // namespace vexl::test
