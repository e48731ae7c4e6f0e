// The device contexts of GDI as a host of the graphics engine makes them: a DC stands for a driver
// that takes its escapes. The driver never includes this header; it sees only ExtEscape
// (platform/printui.h).
#pragma once

#include "platform/ddi.h"
#include "platform/gdi.h"
#include "platform/printui.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

VEXL_HOST_FACE_BEGIN
namespace vexl::gdi {

// The driver's answer to an escape of ExtEscape on the DC.
using EscapeHandler = int (*)(void* data, int escape, int inputSize, const void* input, int outputSize, void* output);

// A new DC whose escapes go to handler with data; DeleteDeviceContext ends
// it (its escapes then answer 0).
HDC CreateDeviceContext(EscapeHandler handler, void* data);
void DeleteDeviceContext(HDC hdc);

// ---- The printer DC of an application ---------------------------------------------------
//
// A DC that CreateDCW makes for a printer keeps what the application draws on
// each page, in device pixels, and hands the document to the graphics engine
// at EndDocW: the engine runs it through the printer's graphics library and
// the library writes the job through the spool library. The engine is the
// machine's engine library (C:\WINDOWS\system32\vexlengine.dll, its exports
// VexlEngineDescribe and VexlEnginePrint) unless the host sets one.

enum class PrintOpKind { Path, Text, Image };

// A figure from its first point: a line to each point that follows, or, where
// curve marks a point, a Bezier through it and the next two (two control
// points and the end). An empty curve: lines only.
struct PrintFigure {
    std::vector<POINT> points;
    bool closed = false;
    std::vector<bool> curve;
};

struct PrintOp {
    PrintOpKind kind = PrintOpKind::Path;
    // Path: its figures; filled with the brush and/or stroked with the pen.
    std::vector<PrintFigure> figures;
    bool fill = false;
    bool stroke = false;
    bool winding = false;
    // The raster operation of a rectangle that a blit without a source fills
    // (ROP3 of pattern and destination, such as 0x55 to invert), and the
    // binary one (R2_*) that pens and brushes draw paths with.
    BYTE rop3 = 0xF0;
    int rop2 = int(R2_COPYPEN);
    COLORREF penColor = 0;
    int penWidth = 0;  // pixels; 0 a cosmetic line
    UINT brushStyle = 0;  // BS_SOLID, BS_HATCHED or BS_PATTERN
    COLORREF brushColor = 0;
    int hatch = 0;
    std::vector<COLORREF> pattern;  // BS_PATTERN: 8 x 8, top row first
    // Text: the baseline start, the text, the face and its em in pixels.
    POINT origin{};
    std::u16string text;
    std::u16string face;
    int emPixels = 0;
    COLORREF textColor = 0;
    // Image: the destination (a negative extent mirrors) and the pixels, top row first.
    RECT destination{};
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    // The clip the call was drawn under (device pixels); empty: none.
    std::vector<RECT> clip;
};

struct PrintedPage {
    std::vector<PrintOp> ops;
};

// The printer and the settings of a printer DC.
struct PrinterTarget {
    std::u16string printer;
    std::u16string driverPath;     // the printer's graphics library (Windows path)
    std::u16string interfacePath;  // its printer interface library (Windows path)
    std::vector<std::uint8_t> devmode;  // the DEVMODE of CreateDCW; empty: the printer's default
};

// The pages of a document that their EndPage ended: kept in the DC's spool
// file, not in memory, until the engine reads them one at a time.
struct PageSpool;

struct PrintedDocument {
    PrinterTarget target;
    std::u16string documentName;
    DWORD jobId = 0;
    std::shared_ptr<PageSpool> spool;
};

// The number of pages of the document, and one of them read from its spool
// file (false when it cannot be read).
std::size_t PrintedPageCount(const PrintedDocument& document);
bool ReadPrintedPage(const PrintedDocument& document, std::size_t index, PrintedPage& page);

// What a device gives the DC: its GDIINFO and DEVINFO, as the graphics
// library enabled it.
using DescribeDeviceFunction = BOOL (*)(const PrinterTarget* target, GDIINFO* info, DEVINFO* devinfo);
// Runs the document; on failure it writes a line of why into failure (size chars).
using PrintDocumentFunction = BOOL (*)(const PrintedDocument* document, char* failure, DWORD size);
// Sets the engine of this process (both null: the machine's engine library again).
void SetPrintEngine(DescribeDeviceFunction describe, PrintDocumentFunction print);
// The id the next StartDocW of this process gives its job, in place of the
// first id the printer has not used (a job of that id is replaced); 0 goes
// back to the first free id. A host that names its job files by id sets it.
void SetNextPrintJobId(DWORD id);
// The pages of the printer DC's document so far (the open one included).
std::vector<PrintedPage> PrintedPagesOf(HDC hdc);

}  // namespace vexl::gdi
VEXL_HOST_FACE_END
