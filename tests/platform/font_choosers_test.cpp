// What the font choosers and the font substitution page ask of the window
// layer: the installed families through the desktop's device context, the
// face of a dialog's template font, combo and list rows replaced in place,
// the exact-match search that the choosers do not rely on, the top row of a
// disabled list, and a dialog moved relative to its owner.
#include "support/dialog_template.h"
#include "support/test_machine.h"
#include "ui_fixture.h"

#include "platform/gdi.h"
#include "platform/machine.h"

#include <string>
#include <vector>

namespace vexl::test {
namespace {

struct Family {
    std::u16string face;
    DWORD type;
    bool trueTypeMetric;
};

int CollectFamily(const LOGFONTW* logFont, const TEXTMETRICW* metric, DWORD type, LPARAM lParam)
{
    const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(logFont);
    reinterpret_cast<std::vector<Family>*>(lParam)->push_back(
        {full->elfLogFont.lfFaceName, type, (metric->tmPitchAndFamily & TMPF_TRUETYPE) != 0});
    return 1;
}

INT_PTR PlainDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

class FontChoosers : public UiTest {
protected:
    TestMachine machine_{[] {
        machine::Profile profile;
        profile.fonts = {{u"Tahoma", TRUETYPE_FONTTYPE, 0, "DejaVuSans"},
                         {u"Courier", RASTER_FONTTYPE, 0, "DejaVuSansMono"},
                         {u"@Gothic", TRUETYPE_FONTTYPE, 128, "DejaVuSans"},
                         {u"Printer Gothic", DEVICE_FONTTYPE, 0, ""}};
        return profile;
    }()};

    static LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessageW(window, message, wParam, lParam);
    }
    static std::u16string ComboText(HWND combo, int row)
    {
        WCHAR text[64] = {};
        Send(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
        return text;
    }
};

TEST_F(FontChoosers, TheDesktopListsTheProfilesFamiliesWithTheirKinds)
{
    const HDC desktop = GetDC(nullptr);
    ASSERT_NE(desktop, nullptr);
    std::vector<Family> families;
    EXPECT_EQ(EnumFontFamiliesW(desktop, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&families)), 1);
    ReleaseDC(nullptr, desktop);
    ASSERT_EQ(families.size(), 4u);
    const std::vector<std::u16string> faces = {families[0].face, families[1].face, families[2].face, families[3].face};
    EXPECT_EQ(faces, (std::vector<std::u16string>{u"Tahoma", u"Courier", u"@Gothic", u"Printer Gothic"}));
    // The kind is a bit set: TRUETYPE_FONTTYPE is the bit of value 4.
    EXPECT_EQ(families[0].type & TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE);
    EXPECT_EQ(families[1].type & TRUETYPE_FONTTYPE, 0u);
    EXPECT_EQ(families[3].type, DEVICE_FONTTYPE);
    EXPECT_TRUE(families[0].trueTypeMetric);
    EXPECT_FALSE(families[1].trueTypeMetric);
}

TEST_F(FontChoosers, ATemplateDialogsFontNamesTheTemplatesFace)
{
    DialogTemplateWriter form(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION, 10, 10, 120, 60, u"Stamp", 9,
                              u"Tahoma");
    form.item(0x85, CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, 5, 5, 100, 60, 2314);
    HWND dialog = CreateDialogIndirectParamW(nullptr, form.get(), nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    const auto font = reinterpret_cast<HFONT>(Send(dialog, WM_GETFONT));
    ASSERT_NE(font, nullptr);
    LOGFONTW logFont{};
    EXPECT_EQ(GetObjectW(font, sizeof(LOGFONTW), &logFont), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(std::u16string(logFont.lfFaceName), u"Tahoma");
    EXPECT_LT(logFont.lfHeight, 0);
    // The controls share the dialog's font.
    EXPECT_EQ(reinterpret_cast<HFONT>(Send(GetDlgItem(dialog, 2314), WM_GETFONT)), font);
    DestroyWindow(dialog);
}

TEST_F(FontChoosers, ARowIsReplacedInPlaceAndExactSearchIgnoresCase)
{
    HWND top = topLevel();
    HWND combo = child(top, u"ComboBox", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 150, 120, 10);
    for (const char16_t* face : {u"Arial", u"ARIAL", u"Tahoma"}) Send(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
    for (int row = 0; row < 3; ++row) Send(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), row);
    // Win32's exact search compares without case: the choosers compare the
    // row texts themselves.
    EXPECT_EQ(Send(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"ARIAL")), 0);
    EXPECT_EQ(ComboText(combo, 1), u"ARIAL");
    EXPECT_EQ(Send(combo, CB_GETLBTEXTLEN, 1), 5);

    // Insert at the row, delete the one after: the row's text changes, the
    // others keep their places and data.
    EXPECT_EQ(Send(combo, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"Verdana")), 1);
    EXPECT_EQ(Send(combo, CB_DELETESTRING, 2), 3);
    EXPECT_EQ(driver.rowTexts(combo), (std::vector<std::u16string>{u"Arial", u"Verdana", u"Tahoma"}));
    EXPECT_EQ(Send(combo, CB_GETITEMDATA, 2), 2);
    EXPECT_EQ(Send(combo, CB_DELETESTRING, 7), CB_ERR);
    EXPECT_EQ(Send(combo, CB_GETLBTEXTLEN, 7), CB_ERR);

    HWND list = child(top, u"ListBox", LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED, 0, 130, 150, 40, 11);
    Send(list, WM_SETREDRAW, FALSE);
    for (int i = 0; i < 8; ++i) {
        const std::u16string row = u"Font " + std::u16string(1, static_cast<char16_t>(u'0' + i));
        Send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
    Send(list, WM_SETREDRAW, TRUE);
    EXPECT_EQ(Send(list, LB_INSERTSTRING, 2, reinterpret_cast<LPARAM>(u"Font X")), 2);
    EXPECT_EQ(Send(list, LB_DELETESTRING, 3), 8);
    WCHAR text[16] = {};
    EXPECT_EQ(Send(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 6);
    EXPECT_EQ(std::u16string(text), u"Font X");
    // A disabled list still takes a new top row.
    EnableWindow(list, FALSE);
    EXPECT_EQ(Send(list, LB_SETTOPINDEX, 5), LB_OKAY);
    EXPECT_EQ(Send(list, LB_GETTOPINDEX), 5);
    DestroyWindow(top);
}

TEST_F(FontChoosers, ADialogKnowsItsOwnerAndMovesInScreenCoordinates)
{
    HWND owner = topLevel(200, 150, 400, 300);
    DialogTemplateWriter form(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION, 10, 10, 120, 80, u"Margins");
    form.item(0x82, SS_LEFT | WS_CHILD | WS_VISIBLE, 10, 40, 60, 10, 3199);
    HWND dialog = CreateDialogIndirectParamW(nullptr, form.get(), owner, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
    EXPECT_EQ(GetWindow(GetDlgItem(dialog, 3199), GW_OWNER), nullptr);

    EXPECT_TRUE(MoveWindow(dialog, 200, 180, 250, 120, TRUE));
    RECT frame{};
    GetWindowRect(dialog, &frame);
    EXPECT_EQ(frame.left, 200);
    EXPECT_EQ(frame.top, 180);
    EXPECT_EQ(frame.bottom - frame.top, 120);

    // A control's screen rectangle comes back in the dialog's client
    // coordinates where the control was placed.
    RECT control{};
    GetWindowRect(GetDlgItem(dialog, 3199), &control);
    POINT corner{control.left, control.top};
    ScreenToClient(dialog, &corner);
    RECT placed{};
    GetClientRect(GetDlgItem(dialog, 3199), &placed);
    MapWindowPoints(GetDlgItem(dialog, 3199), dialog, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(corner.x, placed.left);
    EXPECT_EQ(corner.y, placed.top);
    DestroyWindow(dialog);
    DestroyWindow(owner);
}

}  // namespace
}  // namespace vexl::test
