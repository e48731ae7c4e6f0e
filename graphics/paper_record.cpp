#include "graphics/paper_record.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/paper_sync.h"
#include "common/core/paper_values.h"
#include "common/model/paper_geometry.h"

#include <algorithm>
#include <cstdint>

namespace vexl {
namespace {

// Dots at a resolution in tenths of a millimetre, in 64 bits: a printable
// size from a caller's DEVMODE can be any 32-bit value, and the result is
// held at the limits of the field.
LONG DotsToTenthMm(LONG dots, LONG resolution)
{
    const std::int64_t tenths = static_cast<std::int64_t>(dots) * 254 / resolution;
    return static_cast<LONG>(std::clamp<std::int64_t>(tenths, INT32_MIN, INT32_MAX));
}

LONG ItemLong(DriverContext* context, std::uint16_t id)
{
    return static_cast<LONG>(GetItemValue(context, id));
}

// A paper in dots at the device resolution: its size, printable area and
// the offset of that area.
struct PageGeometryDots {
    LONG width, length, printableWidth, printableLength, x, y;
};

PageGeometryDots DocumentGeometry(DriverContext* context)
{
    return {ItemLong(context, rdmSrcPaperWidthDot),    ItemLong(context, rdmSrcPaperLengthDot),
            ItemLong(context, rdmSrcPaperPrnWidthDot), ItemLong(context, rdmSrcPaperPrnLengthDot),
            ItemLong(context, rdmSrcXOffset),          ItemLong(context, rdmSrcYOffset)};
}

// The scale kinds of the sheet's "Scaling" list.
constexpr std::uint32_t kScaleApart = 0;         // "Width and height apart"
constexpr std::uint32_t kScaleProportional = 1;  // "Proportional"
constexpr std::uint32_t kScaleFitPaper = 2;      // "Fit to paper size"
constexpr std::uint32_t kScaleFitPrintable = 3;  // "Fit to printable area"

// The print size paper, when the person chose a paper of its own, or when
// the region fit takes the document to the region's standard paper, and the
// model knows its geometry at this resolution and orientation; scaleKind is
// the way the document is laid on it (the region fit fits it to the paper).
bool ReadPrintSizeGeometry(DriverContext* context, PageGeometryDots* out, std::uint32_t* scaleKind)
{
    *scaleKind = GetItemValue(context, rdmScaleType);
    std::uint16_t option = 0;
    if (IsOutputSameAsSource(GetItemValue(context, rdmOutPaperSize))) {
        if (!NeedsRegionPaperFit(context)) return false;
        option = GetRegionStandardPaper(context);
        *scaleKind = kScaleFitPaper;
    } else {
        const SettingItemDescriptor* item = FindItem(context, rdmOutPaperSize);
        if (item == nullptr) return false;
        option = static_cast<std::uint16_t>(ReadItemOption(context, item));
    }
    PageRect rect{};
    PaperExtent size{};
    if (!GetPageGeometry(context, &rect, &size, option)) return false;
    *out = {size.width, size.length, std::max<LONG>(rect.right - rect.left, 0), std::max<LONG>(rect.bottom - rect.top, 0),
            rect.left, rect.top};
    return out->printableWidth > 0 && out->printableLength > 0;
}

// ratio of two lengths in hundredths of a percent; 0 when either is not a length.
LONG Ratio(LONG to, LONG from)
{
    if (to <= 0 || from <= 0) return 0;
    return static_cast<LONG>(static_cast<std::int64_t>(to) * kDocumentScaleWhole / from);
}

// The document's scale on the page: an application's zoom (dmScale), the
// sheet's zoom when scaling is on ("Width and height apart" or
// "Proportional", in percent), or, on a print size of its own, the largest
// scale at which the whole document fits the paper or its printable area.
void ReadDocumentScale(DriverContext* context, const PageGeometryDots& document, const PageGeometryDots* printSize,
                       std::uint32_t kind, PaperRecord* paper)
{
    std::int64_t x = kDocumentScaleWhole;
    std::int64_t y = kDocumentScaleWhole;
    const auto zoom = static_cast<std::int64_t>(GetItemValue(context, dmScale));
    if (zoom > 0) {
        x = x * zoom / 100;
        y = y * zoom / 100;
    }
    if (GetItemValue(context, rdmFuncSelectScale) != 0 && (kind == kScaleApart || kind == kScaleProportional)) {
        const auto h = static_cast<std::int16_t>(GetItemValue(context, rdmScaleH));
        const auto v = kind == kScaleProportional ? h : static_cast<std::int16_t>(GetItemValue(context, rdmScaleV));
        if (h > 0 && v > 0) {
            x = x * h / 100;
            y = y * v / 100;
        }
    } else if (printSize != nullptr && (kind == kScaleFitPaper || kind == kScaleFitPrintable)) {
        const bool whole = kind == kScaleFitPaper;
        const LONG across = whole ? Ratio(printSize->width, document.width)
                                  : Ratio(printSize->printableWidth, document.printableWidth);
        const LONG along = whole ? Ratio(printSize->length, document.length)
                                 : Ratio(printSize->printableLength, document.printableLength);
        const LONG fit = std::min(across, along);
        if (fit > 0) {
            x = x * fit / kDocumentScaleWhole;
            y = y * fit / kDocumentScaleWhole;
        }
    }
    paper->scaleX = static_cast<LONG>(std::clamp<std::int64_t>(x, 1, INT32_MAX));
    paper->scaleY = static_cast<LONG>(std::clamp<std::int64_t>(y, 1, INT32_MAX));
}

// length at the scale (hundredths of a percent), rounded.
LONG Scaled(LONG length, LONG scale)
{
    const std::int64_t scaled = (std::int64_t{length} * scale + kDocumentScaleWhole / 2) / kDocumentScaleWhole;
    return static_cast<LONG>(std::clamp<std::int64_t>(scaled, INT32_MIN, INT32_MAX));
}

void ReadScaledDocument(const PageGeometryDots& document, PaperRecord* paper)
{
    paper->documentWidthDots = Scaled(document.width, paper->scaleX);
    paper->documentLengthDots = Scaled(document.length, paper->scaleY);
    paper->documentPrintableWidthDots = Scaled(document.printableWidth, paper->scaleX);
    paper->documentPrintableLengthDots = Scaled(document.printableLength, paper->scaleY);
    paper->documentXOffset = Scaled(document.x, paper->scaleX);
    paper->documentYOffset = Scaled(document.y, paper->scaleY);
}

// Centring lays a document that is smaller than the page in the page's
// middle; a larger one keeps its corner on the page's corner.
void ReadDocumentOrigin(DriverContext* context, PaperRecord* paper)
{
    paper->originX = 0;
    paper->originY = 0;
    if (GetItemValue(context, rdmScaleCentering) == 0) return;
    paper->originX = std::max<LONG>(0, (paper->printableWidthDots - paper->documentPrintableWidthDots) / 2);
    paper->originY = std::max<LONG>(0, (paper->printableLengthDots - paper->documentPrintableLengthDots) / 2);
}

}  // namespace

void ReadPaperRecord(DriverContext* context, WORD resolution, PaperRecord* paper)
{
    PaperExtent extent{};
    GetSelectedPaperSize(context, &extent);
    paper->paperWidth = extent.width;
    paper->paperLength = extent.length;
    const PageGeometryDots document = DocumentGeometry(context);
    PageGeometryDots printSize{};
    std::uint32_t scaleKind = 0;
    const bool ownPrintSize = ReadPrintSizeGeometry(context, &printSize, &scaleKind);
    const PageGeometryDots& page = ownPrintSize ? printSize : document;
    paper->physicalWidthDots = page.width;
    paper->physicalLengthDots = page.length;
    paper->printableWidthDots = page.printableWidth;
    paper->printableLengthDots = page.printableLength;
    if (resolution != 0) {
        paper->printableWidthTenthMm = DotsToTenthMm(document.printableWidth, resolution);
        paper->printableLengthTenthMm = DotsToTenthMm(document.printableLength, resolution);
    }
    paper->paperSize = ItemLong(context, dmPaperSize);
    paper->xOffset = page.x;
    paper->yOffset = page.y;
    ReadDocumentScale(context, document, ownPrintSize ? &printSize : nullptr, scaleKind, paper);
    ReadScaledDocument(document, paper);
    ReadDocumentOrigin(context, paper);
}

}  // namespace vexl
