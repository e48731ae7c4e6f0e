// The sheets of a printer added through the spooler, opened and closed as
// an application opens them again and again, leave no GDI object behind:
// the brushes the pages paint with go with the sheet's context.
#include "added_printer_sheet.h"
#include "platform/gdi_surface.h"

#include <gtest/gtest.h>

namespace vexl::test {
namespace {

class SheetGdiObjectsRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    }
};

TEST_F(SheetGdiObjectsRoad, EachSheetClosedLeavesNoGdiObject)
{
    const std::size_t before = gdi::LiveObjects().size();
    for (int round = 0; round < 3; ++round) {
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        RunAddedSheet(out, in, [&](HWND frame) {
            ShowSheetPage(frame, 1003);
            PressSheetButton(frame, round == 0 ? PSBTN_OK : PSBTN_CANCEL);
        });
        ui_.onDialogCaption(SheetCaption(addedName_), [&](HWND frame) {
            ShowSheetPage(frame, 1011);
            PressSheetButton(frame, PSBTN_CANCEL);
        });
        PrinterPropertiesW(nullptr, added_);
        EXPECT_EQ(gdi::LiveObjects().size(), before) << "round " << round;
    }
}

}  // namespace
}  // namespace vexl::test
