// The page dialog procedure: set-up, the control loop, closing commands,
// the property sheet notifications, the preset-save commands, the layout
// pass and the one-time binding of the page set.
#include "support/page_fixture.h"
#include "ui/pages/page_dialog.h"

namespace vexl::test {
namespace {

using PageDialogTest = PageTest;

TEST_F(PageDialogTest, OpensATestPageAndTakesItsPicture)
{
    InstallPages({{1002, kSheetDocument,
                   {{2017, 43, "KSD_dmPaperSize", 10, 10, 120, 80},
                    {2100, 22, "KSD_dmCollate", 10, 30, 120, 12, u"Collate"}}}});
    HWND page = OpenPage(1002);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(Control(page, 2017), nullptr);
    EXPECT_TRUE(std::filesystem::exists(WritePng(page, "fixture-smoke")));
}

}  // namespace
}  // namespace vexl::test
