// An application of the VEXL printer, written against the Windows face of the
// platform layer and the settings library's public header only:
//
//   1. opens the printer "VEXL Demo" and asks its driver for its DEVMODE;
//   2. opens its printing preferences (DocumentPropertiesW with a prompt) and
//      takes the DEVMODE the person leaves there with OK;
//   3. prints two pages through a printer DC made with that DEVMODE: text,
//      shapes (rectangles, an ellipse, lines, a filled path, a hatched
//      rectangle), an image (StretchDIBits) and text under a clip;
//   4. loads the settings library TZ16E140.DLL from the printer's driver
//      folder, hands it the DEVMODE the preferences gave and reads the paper
//      size and the copies back from what its exports return.
//
// The machine is the one VEXL_MACHINE names (vexl-print setup makes one).
// Who answers the preferences is not the application's business: on a desk
// a person does, here a scripted person (person.h) when --person is given.
// Without one the prompt fails cleanly (ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION)
// and the application says so.
//
// Exit codes: 0 printed, 1 a step failed, 4 the preferences could not be
// shown (no one to answer them).
#include "person.h"

#include "platform/gdi.h"
#include "platform/spooler_driver.h"
#include "platform/win32.h"
#include "platform/windows.h"
#include "vexlapi/vexlapi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kPrinter = u"VEXL Demo";
constexpr const char* kPrinterAnsi = "VEXL Demo";

int Fail(const char* step)
{
    std::printf("%s failed (last error %u)\n", step, static_cast<unsigned>(GetLastError()));
    return 1;
}

// A picture of 64 x 48 pixels, 24-bit bottom-up DIB rows: a colour ramp.
std::vector<BYTE> RampBits(int width, int height)
{
    const int stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> bits(static_cast<std::size_t>(stride * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            BYTE* p = bits.data() + y * stride + x * 3;
            p[0] = static_cast<BYTE>(255 * y / height);        // blue
            p[1] = static_cast<BYTE>(128);                     // green
            p[2] = static_cast<BYTE>(255 * x / width);         // red
        }
    }
    return bits;
}

bool DrawPage(HDC dc, int page, int dpi)
{
    const int inch = dpi;
    HFONT font = CreateFontW(-inch / 4, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    const std::u16string title = page == 1 ? u"Quarterly report, page 1" : u"Quarterly report, page 2";
    bool ok = TextOutW(dc, inch, inch, title.c_str(), static_cast<int>(title.size()));

    // A frame, a filled rectangle, an ellipse, a line.
    HPEN pen = CreatePen(PS_SOLID, dpi / 100, RGB(0, 0, 160));
    HBRUSH brush = CreateSolidBrush(RGB(200, 40, 40));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    ok = ok && Rectangle(dc, inch, inch * 3 / 2, inch * 3, inch * 5 / 2);
    ok = ok && Ellipse(dc, inch * 7 / 2, inch * 3 / 2, inch * 5, inch * 5 / 2);
    // The rule runs across the page to an inch from its right edge, on any paper.
    const int ruleEnd = std::min(inch * 6, GetDeviceCaps(dc, HORZRES) - inch);
    ok = ok && MoveToEx(dc, inch, inch * 11 / 4, nullptr) && LineTo(dc, ruleEnd, inch * 11 / 4);
    // A triangle as a path, filled and outlined.
    ok = ok && BeginPath(dc);
    MoveToEx(dc, inch, inch * 4, nullptr);
    LineTo(dc, inch * 2, inch * 3);
    LineTo(dc, inch * 3, inch * 4);
    CloseFigure(dc);
    ok = ok && EndPath(dc) && StrokeAndFillPath(dc);
    // A hatched rectangle.
    HBRUSH hatch = CreateHatchBrush(int(HS_DIAGCROSS), RGB(0, 120, 0));
    const RECT hatched{inch * 7 / 2, inch * 3, inch * 5, inch * 4};
    ok = ok && FillRect(dc, &hatched, hatch);

    // An image, stretched to two inches by one and a half.
    const int width = 64, height = 48;
    std::vector<BYTE> bits = RampBits(width, height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    ok = ok && StretchDIBits(dc, inch, inch * 9 / 2, inch * 2, inch * 3 / 2, 0, 0, width, height, bits.data(), &info,
                             DIB_RGB_COLORS, SRCCOPY) == height;

    // Text under a clip: only its left half shows.
    if (page == 2) {
        SaveDC(dc);
        IntersectClipRect(dc, inch * 7 / 2, inch * 9 / 2, inch * 9 / 2, inch * 5);
        const std::u16string clipped = u"Clipped text";
        ok = ok && TextOutW(dc, inch * 7 / 2, inch * 9 / 2, clipped.c_str(), static_cast<int>(clipped.size()));
        RestoreDC(dc, -1);
    }

    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(font);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(hatch);
    return ok;
}

// The folder of the printer's driver files, from its graphics library's path.
std::u16string DriverFolder(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<std::uint64_t> block(needed / 8 + 1);
    if (!GetPrinterDriverW(printer, nullptr, 3, reinterpret_cast<LPBYTE>(block.data()), DWORD(block.size() * 8),
                           &needed))
        return {};
    const std::u16string path = reinterpret_cast<const DRIVER_INFO_3W*>(block.data())->pDriverPath;
    return path.substr(0, path.rfind(u'\\'));
}

template <typename Function> Function Export(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Reads the paper size and the copies of the DEVMODE through the settings library.
int ReadBack(HANDLE printer, const std::vector<BYTE>& devmode)
{
    const std::u16string library = DriverFolder(printer) + u"\\TZ16E140.DLL";
    HMODULE settings = LoadLibraryW(library.c_str());
    if (!settings) return Fail("LoadLibraryW TZ16E140.DLL");
    auto enable = Export<PFN_VEXLDrvEnable>(settings, "VEXLDrvEnable");
    auto init = Export<PFN_VEXLDrvInit>(settings, "VEXLDrvInit");
    auto merge = Export<PFN_VEXLDrvGetDevmodeEx>(settings, "VEXLDrvGetDevmodeEx");
    auto disable = Export<PFN_VEXLDrvDisable>(settings, "VEXLDrvDisable");
    if (!enable || !init || !merge || !disable) return Fail("GetProcAddress of the VEXLDrv exports");
    VEXLDRVHANDLE instance = enable(kPrinterAnsi);
    const VEXLDRVINITRECORD record{0, VEXLAPI_VERSION_LATEST};
    if (!instance || init(1, &record) != 1) return Fail("VEXLDrvEnable/VEXLDrvInit");
    std::vector<BYTE> merged(VEXLDRV_DEVMODE_BYTES);
    int result = 0;
    // The library takes the application's DEVMODE into the instance's
    // settings and hands the result back: the paper and copies it holds.
    const int merging = merge(instance, VEXLDRV_DEVMODE_MERGE, merged.data(), devmode.data(), 0);
    if (merging != VEXLDRV_DEVMODE_BYTES) {
        std::printf("TZ16E140.DLL could not take the DEVMODE: VEXLDrvGetDevmodeEx answered %d\n", merging);
        result = 1;
    } else {
        const auto* back = reinterpret_cast<const DEVMODEW*>(merged.data());
        std::printf("TZ16E140.DLL reads back: paper %d, copies %d\n", back->dmPaperSize, back->dmCopies);
    }
    disable(instance);
    FreeLibrary(settings);
    return result;
}

int Run(bool withPerson)
{
    std::u16string name = kPrinter;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        // The printer lives in the machine VEXL_MACHINE names.
        const char* machine = std::getenv("VEXL_MACHINE");
        if (machine == nullptr || *machine == 0)
            std::printf("VEXL_MACHINE is not set: set it to a machine folder that vexl-print setup made\n");
        else
            std::printf("the machine %s has no printer \"VEXL Demo\" (vexl-print setup makes one there)\n", machine);
        return Fail("OpenPrinterW \"VEXL Demo\"");
    }

    // The printer's DEVMODE: its size, then the DEVMODE itself.
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    if (size <= 0) return Fail("DocumentPropertiesW (size)");
    std::vector<BYTE> devmode(static_cast<std::size_t>(size));
    if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                            DM_OUT_BUFFER) != IDOK)
        return Fail("DocumentPropertiesW (DM_OUT_BUFFER)");
    std::printf("the printer's DEVMODE: %ld bytes, paper %d, copies %d\n", static_cast<long>(size),
                reinterpret_cast<const DEVMODEW*>(devmode.data())->dmPaperSize,
                reinterpret_cast<const DEVMODEW*>(devmode.data())->dmCopies);

    // The printing preferences, with a prompt: the person's choices come back on OK.
    if (withPerson) example::ScriptPerson();
    std::vector<BYTE> chosen(devmode.size(), 0xA5);
    const std::vector<BYTE> untouched = chosen;
    SetLastError(0);
    const LONG answer =
        DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(chosen.data()),
                            reinterpret_cast<DEVMODEW*>(devmode.data()), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    if (answer != IDOK) {
        const unsigned error = static_cast<unsigned>(GetLastError());
        std::printf("the printing preferences could not be shown: DocumentPropertiesW answered %ld, last error %u%s\n",
                    static_cast<long>(answer), error,
                    error == ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION ? " (no one to answer the dialog)" : "");
        std::printf("the DEVMODE buffer was %s\n", chosen == untouched ? "left as it was" : "CHANGED");
        ClosePrinter(printer);
        return chosen == untouched ? 4 : 1;
    }
    const auto* settings = reinterpret_cast<const DEVMODEW*>(chosen.data());
    std::printf("the preferences gave: paper %d, copies %d\n", settings->dmPaperSize, settings->dmCopies);
    if (settings->dmPaperSize == DMPAPER_A5) std::printf("the pages are laid out on A5\n");

    // Two pages through a printer DC with that DEVMODE.
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, settings);
    if (!dc) return Fail("CreateDCW");
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    std::printf("the printer DC: %d x %d pixels at %d dpi\n", GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES),
                dpi);
    DOCINFOW doc{};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = u"Quarterly report";
    const int job = StartDocW(dc, &doc);
    if (job <= 0) return Fail("StartDocW");
    for (int page = 1; page <= 2; ++page) {
        if (StartPage(dc) <= 0) return Fail("StartPage");
        if (!DrawPage(dc, page, dpi)) return Fail("drawing a page");
        if (EndPage(dc) <= 0) return Fail("EndPage");
    }
    if (EndDocW(dc) <= 0) return Fail("EndDocW");
    DeleteDC(dc);
    std::printf("printed job %d\n", job);

    const int read = ReadBack(printer, chosen);
    ClosePrinter(printer);
    return read;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool withPerson = argc == 2 && std::strcmp(argv[1], "--person") == 0;
    if (argc > 2 || (argc == 2 && !withPerson)) {
        std::fprintf(stderr, "usage: vexl-example-application [--person]\n");
        return 2;
    }
    return Run(withPerson);
}
