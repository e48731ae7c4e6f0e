// A choice on the basic page draws again only the pictures it changes: a
// person choosing another paper leaves the orientation's picture as it was
// painted, and choosing landscape paints it again.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

namespace vexl::test {
namespace {

constexpr WORD kOrientationCombo = 2009;
constexpr WORD kPaperCombo = 2017;
constexpr WORD kOrientationPicture = 2039;

class PictureRefreshRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    // Puts a mark straight onto the window's pixels, where only a paint of
    // the window takes it away.
    static void Mark(HWND window)
    {
        HDC dc = GetDC(window);
        SetPixel(dc, 0, 0, kMark);
        ReleaseDC(window, dc);
    }
    static bool Marked(HWND window)
    {
        HDC dc = GetDC(window);
        const COLORREF pixel = GetPixel(dc, 0, 0);
        ReleaseDC(window, dc);
        return pixel == kMark;
    }

    static constexpr COLORREF kMark = RGB(255, 0, 255);
};

TEST_F(PictureRefreshRoad, AChoiceRepaintsOnlyThePicturesItChanges)
{
    ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        HWND picture = Control(basic, kOrientationPicture);
        ASSERT_NE(picture, nullptr);
        ui_.pumpUntilIdle();

        Mark(picture);
        ASSERT_TRUE(Marked(picture));
        const int paper = ui_.cursel(Control(basic, kPaperCombo));
        SelectRow(basic, kPaperCombo, paper == 0 ? 1 : 0);
        ASSERT_NE(ui_.cursel(Control(basic, kPaperCombo)), paper);
        EXPECT_TRUE(Marked(picture)) << "another paper repainted the orientation's picture";

        SelectRow(basic, kOrientationCombo, 1);  // landscape
        EXPECT_FALSE(Marked(picture)) << "landscape left the orientation's picture as it was";
        WritePng(basic, "picture-refresh-landscape-1002");
    });
}

}  // namespace
}  // namespace vexl::test
