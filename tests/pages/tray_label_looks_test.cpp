// The tray labels of the initial settings page as a person sees them: each
// label shows its tray's name when the page opens and again after the whole
// page is painted anew.
#include "support/page_fixture.h"
#include "ui/pages/page_fixups.h"

#include <gtest/gtest.h>

namespace vexl::test {
namespace {

class TrayLabelLooksTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ui::FixUpLoadedItems(context_);
    }
    // The label's pixels that are not its background.
    int Ink(HWND label) const
    {
        RECT client{};
        GetClientRect(label, &client);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        int ink = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) ink += ui_.pixel(label, x, y) != face ? 1 : 0;
        return ink;
    }
};

TEST_F(TrayLabelLooksTest, LabelsArePaintedAtOpenAndAfterARepaint)
{
    HWND page = OpenSheetPage(1010);
    ASSERT_NE(page, nullptr);
    WritePng(page, "tray-labels-1010");

    const WORD labels[] = {2410, 2412, 2413};
    for (const WORD id : labels) {
        SCOPED_TRACE(id);
        ASSERT_NE(Control(page, id), nullptr);
        EXPECT_GT(Ink(Control(page, id)), 20) << "blank when the page opens";
    }
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Pump();
    WritePng(page, "tray-labels-1010-repainted");
    for (const WORD id : labels) {
        SCOPED_TRACE(id);
        EXPECT_GT(Ink(Control(page, id)), 20) << "blank after a repaint of the page";
    }
    ClosePage(page);
}

}  // namespace
}  // namespace vexl::test
