// The printer DC of an application: CreateDCW with a printer's name asks the
// graphics engine what the device is (the graphics library enables it with
// the DEVMODE), StartDocW registers a job with the spooler, and what the
// application draws between StartPage and EndPage is kept per page in device
// pixels: shapes and paths with the pen and brush of the DC, text with its
// font, images from blits and DIBs, each under the DC's clip. EndPage writes
// the page to the document's spool file and lets go of it, so that a
// document of many pages holds one page in memory. EndDocW hands the
// document to the engine, which reads the pages back one at a time and runs
// them through the graphics library's hooks; the library writes the job
// through the spool library.
#include "gdi/gdi_objects.h"
#include "gdi/page_spool.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/printers.h"
#include "platform/spooler.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vexl::gdi {
namespace {

struct Engine {
    DescribeDeviceFunction describe = nullptr;
    PrintDocumentFunction print = nullptr;
};

Engine& SetEngine()
{
    static Engine engine;
    return engine;
}

// The spooler's data types of a job: the driver's output, or the metafile
// of the pages that the print processor plays to the driver.
constexpr char16_t kRawDatatype[] = u"RAW";
constexpr char16_t kMetafileDatatype[] = u"NT EMF 1.008";

// The id a host asked for the next job; 0: the printer's first free id.
DWORD& NextJobId()
{
    static DWORD id = 0;
    return id;
}

// The engine of the process: the one the host set, else the machine's engine
// library, loaded once and kept.
std::optional<Engine> FindEngine()
{
    if (SetEngine().describe && SetEngine().print) return SetEngine();
    static Engine loaded;
    if (loaded.describe && loaded.print) return loaded;
    WCHAR system[260] = {};
    const UINT length = GetSystemDirectoryW(system, 260);
    if (length == 0 || length >= 260) return std::nullopt;
    const std::u16string path = std::u16string(system, length) + u"\\vexlengine.dll";
    const HMODULE module = LoadLibraryW(path.c_str());
    if (!module) return std::nullopt;
    loaded.describe = reinterpret_cast<DescribeDeviceFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "VexlEngineDescribe")));
    loaded.print =
        reinterpret_cast<PrintDocumentFunction>(reinterpret_cast<void*>(GetProcAddress(module, "VexlEnginePrint")));
    if (!loaded.describe || !loaded.print) {
        loaded = {};
        FreeLibrary(module);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return std::nullopt;
    }
    return loaded;
}

bool EqualsNoCase(LPCWSTR text, std::u16string_view name)
{
    if (!text) return false;
    std::u16string_view view(text);
    if (view.size() != name.size()) return false;
    for (std::size_t i = 0; i < view.size(); ++i) {
        char16_t a = view[i], b = name[i];
        if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
        if (a != b) return false;
    }
    return true;
}

// The printer's graphics and interface libraries and its default DEVMODE.
bool ReadPrinter(LPCWSTR name, PrinterTarget& target)
{
    std::u16string printerName(name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName.data(), &printer, nullptr)) return false;
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<std::uint64_t> block((needed + 7) / 8 + 1);
    bool ok = needed > 0 && GetPrinterDriverW(printer, nullptr, 3, reinterpret_cast<LPBYTE>(block.data()),
                                              DWORD(block.size() * 8), &needed);
    if (ok) {
        const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(block.data());
        if (info->pDriverPath) target.driverPath = info->pDriverPath;
        if (info->pConfigFile) target.interfacePath = info->pConfigFile;
        ok = !target.driverPath.empty();
    }
    if (ok && target.devmode.empty()) {
        needed = 0;
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<std::uint64_t> printerBlock((needed + 7) / 8 + 1);
        if (needed > 0 && GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(printerBlock.data()),
                                      DWORD(printerBlock.size() * 8), &needed)) {
            const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_2W*>(printerBlock.data())->pDevMode;
            if (devmode) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
                target.devmode.assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
            }
        }
    }
    ClosePrinter(printer);
    if (!ok) SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return ok;
}

Printing* PrintingOf(HDC hdc)
{
    DcObject* dc = FindDc(hdc);
    return dc ? dc->printing.get() : nullptr;
}

COLORREF PenColorOf(DcObject& dc, int* width, bool* visible)
{
    auto* pen = Find<PenObject>(dc.state.pen, OBJ_PEN);
    *visible = pen != nullptr && pen->log.lopnStyle != UINT(PS_NULL);
    *width = pen ? std::max<int>(0, pen->log.lopnWidth.x) : 0;
    if (*width == 1) *width = 0;
    return pen ? pen->log.lopnColor : RGB(0, 0, 0);
}

// The brush's style and colours into the operation; false for a null brush.
bool TakeBrush(HGDIOBJ handle, PrintOp& op)
{
    auto* brush = Find<BrushObject>(handle, OBJ_BRUSH);
    if (!brush || brush->log.lbStyle == BS_NULL) return false;
    op.brushStyle = brush->log.lbStyle;
    op.brushColor = brush->log.lbColor;
    op.hatch = int(brush->log.lbHatch);
    if (brush->log.lbStyle == BS_PATTERN || brush->log.lbStyle == BS_DIBPATTERNPT) {
        op.brushStyle = BS_PATTERN;
        op.pattern.clear();
        for (std::size_t i = 0; i < 64; ++i)
            op.pattern.push_back(i < brush->pattern.size() ? ToColor(brush->pattern[i]) : RGB(255, 255, 255));
    } else if (brush->log.lbStyle != BS_HATCHED) {
        op.brushStyle = BS_SOLID;
    }
    return true;
}

BOOL Keep(DcObject& dc, PrintOp op)
{
    Printing& printing = *dc.printing;
    if (printing.stage != Printing::Stage::page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dc.state.clip) op.clip = *dc.state.clip;
    printing.page.ops.push_back(std::move(op));
    return TRUE;
}

POINT ToDevice(const DcObject& dc, POINT p)
{
    return {p.x + dc.state.viewportOrg.x, p.y + dc.state.viewportOrg.y};
}

// The rectangle (logical) as a closed figure in device pixels.
PrintFigure DeviceBox(const DcObject& dc, const RECT& r)
{
    return {{ToDevice(dc, {r.left, r.top}), ToDevice(dc, {r.right, r.top}), ToDevice(dc, {r.right, r.bottom}),
             ToDevice(dc, {r.left, r.bottom})},
            true,
            {}};
}

}  // namespace

void SetNextPrintJobId(DWORD id)
{
    std::lock_guard guard(GdiLock());
    NextJobId() = id;
}

void SetPrintEngine(DescribeDeviceFunction describe, PrintDocumentFunction print)
{
    std::lock_guard guard(GdiLock());
    SetEngine() = Engine{describe, print};
}

std::vector<PrintedPage> PrintedPagesOf(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    Printing* printing = PrintingOf(hdc);
    std::vector<PrintedPage> pages;
    if (!printing) return pages;
    pages.resize(PrintedPageCount(printing->document));
    for (std::size_t i = 0; i < pages.size(); ++i) ReadPrintedPage(printing->document, i, pages[i]);
    if (printing->stage == Printing::Stage::page) pages.push_back(printing->page);
    return pages;
}

bool IsPrinterName(LPCWSTR driver, LPCWSTR device)
{
    return device != nullptr && device[0] != 0 &&
           (driver == nullptr || EqualsNoCase(driver, u"WINSPOOL") || !EqualsNoCase(driver, u"DISPLAY"));
}

HDC CreatePrinterDc(LPCWSTR device, const DEVMODEW* devmode)
{
    auto printing = std::make_shared<Printing>();
    printing->target.printer = device;
    if (devmode) {
        if (devmode->dmSize < 68 || devmode->dmSize > 220) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
        printing->target.devmode.assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
    }
    if (!ReadPrinter(device, printing->target)) {
        if (GetLastError() == 0) SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    const std::optional<Engine> engine = FindEngine();
    if (!engine) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The graphics library enables the device with the DEVMODE: its answer
    // is what GetDeviceCaps tells of the page, and whether its jobs may be
    // spooled as metafiles.
    DEVINFO devinfo{};
    if (!engine->describe(&printing->target, &printing->device, &devinfo)) {
        if (GetLastError() == 0) SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    printing->graphicsCaps = devinfo.flGraphicsCaps;
    std::lock_guard guard(GdiLock());
    HDC hdc = nullptr;
    DcObject* dc = NewDc(DcKind::printer, &hdc);
    dc->printing = std::move(printing);
    return hdc;
}

int PrinterCaps(const Printing& printing, int index)
{
    const GDIINFO& g = printing.device;
    switch (index) {
    case TECHNOLOGY:
        return DT_RASPRINTER;
    case HORZSIZE:
        return int(g.ulHorzSize);
    case VERTSIZE:
        return int(g.ulVertSize);
    case HORZRES:
        return int(g.ulHorzRes);
    case VERTRES:
        return int(g.ulVertRes);
    case BITSPIXEL:
        return int(g.cBitsPixel);
    case PLANES:
        return int(g.cPlanes);
    case NUMCOLORS:
        return int(g.ulNumColors);
    case RASTERCAPS:
        return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
        return int(g.ulLogPixelsX);
    case LOGPIXELSY:
        return int(g.ulLogPixelsY);
    case PHYSICALWIDTH:
        return int(g.szlPhysSize.cx);
    case PHYSICALHEIGHT:
        return int(g.szlPhysSize.cy);
    case PHYSICALOFFSETX:
        return int(g.ptlPhysOffset.x);
    case PHYSICALOFFSETY:
        return int(g.ptlPhysOffset.y);
    default:
        return 0;
    }
}

BOOL KeepShape(DcObject& dc, std::vector<PrintFigure> figures, bool fill, bool stroke, HGDIOBJ brush, int rop2)
{
    PrintOp op;
    op.kind = PrintOpKind::Path;
    for (PrintFigure& figure : figures)
        for (POINT& p : figure.points) p = ToDevice(dc, p);
    op.figures = std::move(figures);
    op.winding = dc.state.polyFillMode == WINDING;
    op.rop2 = rop2 != 0 ? rop2 : dc.state.rop2;
    bool penVisible = false;
    op.penColor = PenColorOf(dc, &op.penWidth, &penVisible);
    op.stroke = stroke && penVisible;
    op.fill = fill && TakeBrush(brush ? brush : dc.state.brush, op);
    if (!op.fill && !op.stroke) return dc.printing->stage == Printing::Stage::page ? TRUE : FALSE;
    return Keep(dc, std::move(op));
}

namespace {

// A box drawn on the page is a path of one rectangle figure, filled. An empty
// box draws nothing and succeeds while a page is open.
bool IsEmptyBox(const RECT& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

PrintOp MakeFilledBox(const DcObject& dc, RECT rect)
{
    PrintOp op;
    op.kind = PrintOpKind::Path;
    op.figures = {DeviceBox(dc, rect)};
    op.fill = true;
    return op;
}

}  // namespace

BOOL KeepBlit(DcObject& dc, RECT rect, BYTE rop3, HGDIOBJ brush)
{
    if (IsEmptyBox(rect)) return dc.printing->stage == Printing::Stage::page;
    PrintOp op = MakeFilledBox(dc, rect);
    op.rop3 = rop3;
    // The pattern of the operation is the brush; one that reads only the
    // destination (or none of it) takes black, which it never shows.
    const bool usesPattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
    if (usesPattern && !TakeBrush(brush ? brush : dc.state.brush, op))
        return dc.printing->stage == Printing::Stage::page ? TRUE : FALSE;
    if (!usesPattern) {
        op.brushStyle = BS_SOLID;
        op.brushColor = RGB(0, 0, 0);
    }
    return Keep(dc, std::move(op));
}

BOOL KeepSolidRect(DcObject& dc, RECT rect, COLORREF color)
{
    if (IsEmptyBox(rect)) return dc.printing->stage == Printing::Stage::page;
    PrintOp op = MakeFilledBox(dc, rect);
    op.brushStyle = BS_SOLID;
    op.brushColor = color;
    return Keep(dc, std::move(op));
}

BOOL KeepText(DcObject& dc, POINT baseline, std::u16string_view text, const std::u16string& face, int emPixels)
{
    PrintOp op;
    op.kind = PrintOpKind::Text;
    op.origin = ToDevice(dc, baseline);
    op.text = std::u16string(text);
    op.face = face;
    op.emPixels = std::max(1, emPixels);
    op.textColor = dc.state.textColor;
    return Keep(dc, std::move(op));
}

BOOL KeepImage(DcObject& dc, RECT destination, int width, int height, std::vector<COLORREF> pixels)
{
    PrintOp op;
    op.kind = PrintOpKind::Image;
    const POINT from = ToDevice(dc, {destination.left, destination.top});
    const POINT to = ToDevice(dc, {destination.right, destination.bottom});
    op.destination = {from.x, from.y, to.x, to.y};
    op.width = width;
    op.height = height;
    op.pixels = std::move(pixels);
    return Keep(dc, std::move(op));
}

}  // namespace vexl::gdi

using namespace vexl::gdi;

VEXL_API int StartDocW(HDC hdc, const DOCINFOW* info)
{
    std::unique_lock guard(GdiLock());
    Printing* printing = PrintingOf(hdc);
    if (!printing || printing->stage != Printing::Stage::idle) {
        SetLastError(printing ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    // The document goes to the printer's job; a file or port the
    // application names instead (lpszOutput, "FILE:" included) is not
    // written, so the call is refused rather than answered as printed.
    if (info && info->lpszOutput && info->lpszOutput[0] != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return SP_ERROR;
    }
    DWORD spoolError = ERROR_SUCCESS;
    std::shared_ptr<PageSpool> spool = OpenPageSpool(&spoolError);
    if (!spool) {
        SetLastError(spoolError);
        return SP_ERROR;
    }
    printing->document = PrintedDocument{};
    printing->document.target = printing->target;
    printing->document.documentName = info && info->lpszDocName ? info->lpszDocName : u"";
    printing->document.spool = std::move(spool);
    printing->lostPage = 0;
    // The spooler gives the job the first id its printer has not used.
    std::u16string name = printing->target.printer;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return SP_ERROR;
    DWORD id = std::exchange(NextJobId(), 0);
    if (id == 0) {
        id = 1;
        DWORD needed = 0;
        while (GetJobW(printer, id, 1, nullptr, 0, &needed) || needed > 0) {
            ++id;
            needed = 0;
        }
    }
    ClosePrinter(printer);
    vexl::machine::JobSetup job;
    job.id = id;
    job.document = printing->document.documentName;
    // The spooler keeps the job as the metafile of its pages unless the
    // driver asks for its own output at once (GCAPS_DONTJOURNAL).
    job.datatype = (printing->graphicsCaps & GCAPS_DONTJOURNAL) != 0 ? kRawDatatype : kMetafileDatatype;
    vexl::machine::AddJob(name, job);
    printing->document.jobId = id;
    printing->stage = Printing::Stage::document;
    return int(id);
}

VEXL_API int StartPage(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    Printing* printing = PrintingOf(hdc);
    if (!printing || printing->stage != Printing::Stage::document) {
        SetLastError(printing ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    printing->page = PrintedPage{};
    printing->stage = Printing::Stage::page;
    return 1;
}

VEXL_API int EndPage(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    Printing* printing = PrintingOf(hdc);
    if (!printing || printing->stage != Printing::Stage::page) {
        SetLastError(printing ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    // The page goes to the spool file and leaves memory.
    const DWORD error = SpoolPage(*printing->document.spool, printing->page);
    printing->page = PrintedPage{};
    printing->stage = Printing::Stage::document;
    if (error != ERROR_SUCCESS) {
        // The document lacks the page: EndDocW fails rather than print it without.
        printing->lostPage = error;
        SetLastError(error);
        return SP_ERROR;
    }
    return 1;
}

VEXL_API int EndDocW(HDC hdc)
{
    PrintedDocument document;
    {
        std::lock_guard guard(GdiLock());
        Printing* printing = PrintingOf(hdc);
        if (!printing || printing->stage != Printing::Stage::document) {
            SetLastError(printing ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
            return SP_ERROR;
        }
        document = std::move(printing->document);
        printing->document = PrintedDocument{};
        printing->stage = Printing::Stage::idle;
        if (const DWORD lost = std::exchange(printing->lostPage, 0)) {
            SetLastError(lost);
            return SP_ERROR;
        }
    }
    // The engine runs outside the GDI lock: the driver's calls come back into GDI.
    const std::optional<Engine> engine = FindEngine();
    if (!engine) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return SP_ERROR;
    }
    char failure[512] = {};
    if (!engine->print(&document, failure, sizeof failure)) {
        if (GetLastError() == 0) SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    return 1;
}

VEXL_API int AbortDoc(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    Printing* printing = PrintingOf(hdc);
    if (!printing || printing->stage == Printing::Stage::idle) {
        SetLastError(printing ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    printing->document = PrintedDocument{};
    printing->page = PrintedPage{};
    printing->stage = Printing::Stage::idle;
    return 1;
}
