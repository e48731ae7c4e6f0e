// The selected paper of a Pdev and its printable area, read from the
// context.
#pragma once

#include "platform/types.h"

namespace vexl {

struct DriverContext;

// The page is the paper the job prints on: the print size when the person
// chose a paper of its own for it, else the document's paper
// (rdmSrcPaper*). The document is laid onto it at the scale, which the
// device tells as its logical resolution.
struct PaperRecord {
    LONG paperWidth;  // of the selected paper
    LONG paperLength;
    LONG physicalWidthDots;
    LONG physicalLengthDots;
    LONG printableWidthDots;
    LONG printableLengthDots;
    // The document's printable area in 0.1 mm: the size of the page the
    // application lays out.
    LONG printableWidthTenthMm;
    LONG printableLengthTenthMm;
    LONG paperSize;  // dmPaperSize
    LONG xOffset;
    LONG yOffset;
    // The document's scale on the page across and along it, in hundredths
    // of a percent (10000: as it is).
    LONG scaleX;
    LONG scaleY;
    // The document's paper as the device describes it to the application,
    // in device dots at the scale: its size, its printable area and that
    // area's offset. An application that lays out from the page's pixels
    // then sees the document's page, as one that lays out in inches at the
    // logical resolution does.
    LONG documentWidthDots;
    LONG documentLengthDots;
    LONG documentPrintableWidthDots;
    LONG documentPrintableLengthDots;
    LONG documentXOffset;
    LONG documentYOffset;
    // Where the document's printable corner lies on the page's printable
    // area: 0 but when centring moves a document smaller than the page
    // into the page's middle.
    LONG originX;
    LONG originY;
};

inline constexpr LONG kDocumentScaleWhole = 10000;

// Fills the record from the context; the sizes in 0.1 mm need a
// resolution (0 leaves them 0).
void ReadPaperRecord(DriverContext* context, WORD resolution, PaperRecord* paper);

}  // namespace vexl
