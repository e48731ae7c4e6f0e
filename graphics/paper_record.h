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
    LONG printableWidthTenthMm;
    LONG printableLengthTenthMm;
    LONG paperSize;  // dmPaperSize
    LONG xOffset;
    LONG yOffset;
    // The document's scale on the page across and along it, in hundredths
    // of a percent (10000: as it is).
    LONG scaleX;
    LONG scaleY;
};

inline constexpr LONG kDocumentScaleWhole = 10000;

// Fills the record from the context; the sizes in 0.1 mm need a
// resolution (0 leaves them 0).
void ReadPaperRecord(DriverContext* context, WORD resolution, PaperRecord* paper);

}  // namespace vexl
