// The machine's graphics engine as a library (vexlengine.dll): the printer DC
// of the platform layer hands it a document that an application drew, and
// it runs the document through the printer's graphics library as the engine
// host runs any job. Shapes become rectangles (DrvBitBlt) or paths
// (DrvStrokePath, DrvFillPath, DrvStrokeAndFillPath), text becomes lines of
// glyphs drawn from the machine's text font at the em size asked
// (DrvTextOut under the face name), images are copied or stretched
// (DrvCopyBits, DrvStretchBlt), each under its clip. Each distinct clip of a
// document gets an id of its own, as the engine names the clip objects it
// keeps, so that the driver sends a clip it already holds only once.
// VexlEngineAccount tells the host what the last document's job did.
#include "print_job.h"

#include "platform/gdi_host.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace vexl;

host::JobOptions OptionsOf(const gdi::PrinterTarget& target)
{
    host::JobOptions options;
    options.printerName = target.printer;
    options.driverPath = target.driverPath;
    options.interfacePath = target.interfacePath;
    options.devmode = target.devmode;
    options.reportEveryCall = false;
    return options;
}

host::PathShape ShapeOf(const std::vector<gdi::PrintFigure>& figures)
{
    host::PathShape shape;
    for (const gdi::PrintFigure& figure : figures) {
        if (figure.points.empty()) continue;
        host::PathFigure out;
        out.start = {figure.points[0].x, figure.points[0].y};
        for (std::size_t i = 1; i < figure.points.size(); ++i) {
            host::PathSegment segment;
            const bool curve = i < figure.curve.size() && figure.curve[i] && i + 2 < figure.points.size();
            const std::size_t count = curve ? 3 : 1;
            segment.bezier = curve;
            for (std::size_t k = 0; k < count; ++k)
                segment.points[k] = {figure.points[i + k].x, figure.points[i + k].y};
            out.segments.push_back(segment);
            i += count - 1;
        }
        out.closed = figure.closed;
        shape.figures.push_back(std::move(out));
    }
    return shape;
}

// The axis-aligned rectangle a single closed figure of four corners makes, if it is one.
bool AsRectangle(const std::vector<gdi::PrintFigure>& figures, RECTL& rect)
{
    if (figures.size() != 1 || figures[0].points.size() != 4) return false;
    if (std::find(figures[0].curve.begin(), figures[0].curve.end(), true) != figures[0].curve.end()) return false;
    const std::vector<POINT>& p = figures[0].points;
    const bool aligned = (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
                         (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
    if (!aligned) return false;
    rect = {std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[2].x), std::max(p[0].y, p[2].y)};
    return rect.right > rect.left && rect.bottom > rect.top;
}

// The ROP3 of pattern and destination of each binary raster operation, R2_BLACK first.
constexpr BYTE kPatternRops[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                   0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

host::BrushSpec BrushOf(const gdi::PrintOp& op)
{
    host::BrushSpec brush;
    if (op.brushStyle == BS_HATCHED) {
        brush.kind = host::BrushKind::Hatch;
        brush.hatch = ULONG(op.hatch);
    } else if (op.brushStyle == BS_PATTERN && op.pattern.size() == 64) {
        brush.kind = host::BrushKind::Pattern;
        brush.pixels.assign(op.pattern.begin(), op.pattern.end());
    }
    return brush;
}

// The ids of a document's clips: the same rectangles, the same id.
class ClipIds {
public:
    ULONG Of(const std::vector<RECT>& rects)
    {
        std::vector<std::tuple<LONG, LONG, LONG, LONG>> key;
        for (const RECT& r : rects) key.emplace_back(r.left, r.top, r.right, r.bottom);
        const auto [it, added] = ids_.try_emplace(std::move(key), ULONG(ids_.size() + 1));
        return it->second;
    }

private:
    std::map<std::vector<std::tuple<LONG, LONG, LONG, LONG>>, ULONG> ids_;
};

// The calls of one drawing operation, under its clip.
void AddCalls(const gdi::PrintOp& op, host::Page& page, ClipIds& clipIds)
{
    std::vector<host::DrawCall> calls;
    switch (op.kind) {
    case gdi::PrintOpKind::Path: {
        const host::BrushSpec brush = BrushOf(op);
        const host::PathShape shape = ShapeOf(op.figures);
        RECTL rect{};
        if (op.fill && AsRectangle(op.figures, rect)) {
            host::DrawCall call;
            call.kind = host::DrawKind::Rectangle;
            call.rect = rect;
            call.color = op.brushColor;
            call.brush = brush;
            call.rop3 = op.rop3;
            calls.push_back(call);
        } else if (op.fill && op.stroke && brush.kind == host::BrushKind::Solid) {
            host::DrawCall call;
            call.kind = host::DrawKind::StrokeAndFillPath;
            call.path = shape;
            call.color = op.penColor;
            call.fillColor = op.brushColor;
            call.width = op.penWidth;
            call.fillMode = op.winding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
            calls.push_back(call);
        } else if (op.fill) {
            host::DrawCall call;
            call.kind = host::DrawKind::FillPath;
            call.path = shape;
            call.color = op.brushColor;
            call.brush = brush;
            call.fillMode = op.winding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
            calls.push_back(call);
        }
        if (op.stroke && !(op.fill && !calls.empty() && calls.back().kind == host::DrawKind::StrokeAndFillPath)) {
            host::DrawCall call;
            call.kind = host::DrawKind::StrokePath;
            call.path = shape;
            call.color = op.penColor;
            call.width = op.penWidth;
            calls.push_back(call);
        }
        break;
    }
    case gdi::PrintOpKind::Text: {
        host::DrawCall call;
        call.kind = host::DrawKind::Text;
        call.origin = {op.origin.x, op.origin.y};
        call.text = op.text;
        call.face = op.face.empty() ? u"System" : op.face;
        call.emPixels = op.emPixels;
        call.color = op.textColor;
        calls.push_back(call);
        break;
    }
    case gdi::PrintOpKind::Image: {
        host::DrawCall call;
        call.kind = host::DrawKind::Image;
        call.rect = {op.destination.left, op.destination.top, op.destination.right, op.destination.bottom};
        call.image.width = op.width;
        call.image.height = op.height;
        call.image.pixels.assign(op.pixels.begin(), op.pixels.end());
        calls.push_back(call);
        break;
    }
    }
    const ULONG clipId = op.clip.empty() ? 0 : clipIds.Of(op.clip);
    for (host::DrawCall& call : calls) {
        if (op.rop2 >= int(R2_BLACK) && op.rop2 <= int(R2_WHITE) && op.rop2 != int(R2_COPYPEN)) {
            // A rectangle that a pen's mix fills is the blit of the same operation.
            if (call.kind == host::DrawKind::Rectangle)
                call.rop3 = kPatternRops[op.rop2 - 1];
            else
                call.rop2 = ULONG(op.rop2);
        }
        call.clipUniq = clipId;
        if (op.clip.size() == 1) {
            call.clipped = true;
            call.clip = {op.clip[0].left, op.clip[0].top, op.clip[0].right, op.clip[0].bottom};
        } else if (op.clip.size() > 1) {
            call.clipped = true;
            RECTL bounds{op.clip[0].left, op.clip[0].top, op.clip[0].right, op.clip[0].bottom};
            for (const RECT& r : op.clip) {
                call.clipRegion.push_back({r.left, r.top, r.right, r.bottom});
                bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                          std::max(bounds.bottom, r.bottom)};
            }
            call.clip = bounds;
        }
        page.calls.push_back(std::move(call));
    }
}

// The account of the last document the engine ran in this process.
std::mutex accountLock;
std::string lastAccount;

void Tell(const std::string& text, char* failure, DWORD size)
{
    if (!failure || size == 0) return;
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(failure, text.data(), n);
    failure[n] = 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL VexlEngineDescribe(const gdi::PrinterTarget* target,
                                                                          GDIINFO* info, DEVINFO* devinfo)
{
    if (!target || !info) return FALSE;
    return host::DescribeDevice(OptionsOf(*target), *info, nullptr, devinfo) ? TRUE : FALSE;
}

extern "C" __attribute__((visibility("default"))) BOOL VexlEnginePrint(const gdi::PrintedDocument* document,
                                                                       char* failure, DWORD size)
{
    if (!document) return FALSE;
    host::JobOptions options = OptionsOf(document->target);
    options.jobId = document->jobId;
    options.documentName = document->documentName;
    // The pages come from the DC's spool file one at a time, so that the
    // document is never whole in memory.
    ClipIds clipIds;
    host::Page page;
    const auto readPage = [&](std::size_t index) -> const host::Page* {
        gdi::PrintedPage printed;
        page = host::Page{};
        if (!gdi::ReadPrintedPage(*document, index, printed)) return nullptr;
        for (const gdi::PrintOp& op : printed.ops) AddCalls(op, page, clipIds);
        return &page;
    };
    const host::JobReport report = host::PrintJob(options, gdi::PrintedPageCount(*document), readPage);
    {
        std::lock_guard guard(accountLock);
        lastAccount = host::DescribeReport(report) + host::DescribeDocumentEvents(report);
    }
    if (!report.completed) Tell(report.failure, failure, size);
    return report.completed ? TRUE : FALSE;
}

// The account of the last document this engine ran: the surface's hooks, the
// drawing calls the driver could not draw, the job's end, the document
// events and escapes with their answers. Answers the characters it needs
// with the terminating zero; fills text when size is enough.
extern "C" __attribute__((visibility("default"))) DWORD VexlEngineAccount(char* text, DWORD size)
{
    std::lock_guard guard(accountLock);
    const DWORD needed = DWORD(lastAccount.size() + 1);
    if (text && size >= needed) std::memcpy(text, lastAccount.c_str(), needed);
    return needed;
}
