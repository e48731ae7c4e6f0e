// Edits of the package printer's own pages as its description makes them:
// a number edit takes as many characters as its setting's widest value
// needs and shows the setting's default, so a person can type any value of
// the range; the user ID is shown as typed while the passwords are masked;
// the output bins are called as the output tray list calls them.
#include "common/storage/resources.h"
#include "platform/windows.h"
#include "support/page_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vexl::test {
namespace {

class PackagePageData : public PageTest {};

TEST_F(PackagePageData, EachEditTakesItsRangesWidthAndShowsItsDefault)
{
    struct Case {
        WORD pageId;
        bool sheetPage;
        WORD controlId;
        LRESULT limit;  // the model's maximum number of characters (no unit text)
        std::u16string shown;
    };
    const Case cases[] = {
        {1002, true, 2048, 3, u"1"},   // copies: 1 to 999
        {1022, false, 2322, 3, u"45"},  // stamp angle: 0 to 359
        {1022, false, 2328, 3, u"50"},  // stamp density: 10 to 100
        {1023, false, 2344, 3, u"100"}, // stamp scale: 10 to 400
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.controlId << " of page " << c.pageId);
        HWND page = c.sheetPage ? OpenSheetPage(c.pageId) : OpenPage(c.pageId);
        ASSERT_NE(page, nullptr);
        HWND edit = Control(page, c.controlId);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), c.limit);
        EXPECT_EQ(ui_.text(edit), c.shown);
        ClosePage(page);
    }
}

TEST_F(PackagePageData, ACopyCountOfThreeDigitsCanBeTyped)
{
    HWND page = OpenSheetPage(1002);
    ASSERT_NE(page, nullptr);
    Type(page, 2048, u"120");
    EXPECT_EQ(ui_.text(Control(page, 2048)), u"120");
    EXPECT_EQ(ItemValue("dmCopies"), 120u);
    ClosePage(page);
}

TEST_F(PackagePageData, TheUserIdIsShownAsTypedAndThePasswordsMasked)
{
    struct Case {
        WORD controlId;
        const char* itemName;
        WCHAR passwordChar;
        LRESULT limit;
    };
    HWND page = OpenPage(1019);
    ASSERT_NE(page, nullptr);
    const Case cases[] = {
        {2241, "rdmUserID", 0, 8},
        {2533, "rdmStoredPassword", u'*', 8},
        {3060, "rdmSavePrintPassword", u'*', 8},
        {2245, "rdmJOBPassword", u'*', 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemName);
        HWND edit = Control(page, c.controlId);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), c.passwordChar);
        EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), c.limit);
    }
    ClosePage(page);
}

// The output bin names page calls each tray as the output tray list of the
// basic page does: by the name of the output tray's option.
TEST_F(PackagePageData, TheOutputBinNamesPageCallsTheTraysAsTheTrayListDoes)
{
    HWND names = OpenSheetPage(1015);
    ASSERT_NE(names, nullptr);
    for (WORD bin = 0; bin < 9; ++bin) {
        WCHAR tray[64] = {};
        LoadUiString(context_, 29u + bin, tray, 64, FALSE);  // the options of output trays 1 to 9
        EXPECT_EQ(ui_.text(Control(names, static_cast<WORD>(2193 + 2 * bin + 20000))), std::u16string(tray) + u":");
    }
    ClosePage(names);
}

}  // namespace
}  // namespace vexl::test
