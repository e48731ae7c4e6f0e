// The edits and range controls against their settings: fixed-point numbers
// in both decimal separators and beyond 32 bits, the number edit with size
// units (the refused keystroke, the exact dots of an unchanged inch value,
// the empty text), the text edits (limits, password, trimming, line
// breaks), spin, scroll bar, the reversed slider and the trackbar.
#include "ui/pages/edit_controls.h"

#include "common/core/module_events.h"
#include "platform/commctrl.h"
#include "platform/property_sheets.h"
#include "support/page_fixture.h"
#include "value_page_fixture.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace vexl::test {
namespace {

using namespace ui;

constexpr std::string_view kEditModel =
    "*FileVersion: 7.60\n"
    "*OpenUI *KSD_dmCopies: Numeric\n*NumericValue: \"3 1 1 999\"\n*CloseUI: *KSD_dmCopies\n"
    "*OpenUI *KSD_dmScale: Numeric\n*NumericValue: \"5 100 -50 1000 10\"\n*CloseUI: *KSD_dmScale\n"
    "*OpenUI *KSD_rdmPaperFreeSizeWidth: Numeric\n*NumericValue: \"12 9921 4724 20408\"\n"
    "*CloseUI: *KSD_rdmPaperFreeSizeWidth\n"
    "*OpenUI *KSD_rdmUserID: String\n*StringValue: 8 ASCII | Password\n*CloseUI: *KSD_rdmUserID\n";

constexpr std::uint32_t kSizeValue = 0x80000000;

// Where the page tests put their pictures.
struct PagePictures : PageTest {
    using PageTest::PicturesFolder;
};

class EditControlsTest : public ValuePageTest {
protected:
    void SetUp() override
    {
        ValuePageTest::SetUp();
        Compile(kEditModel);
    }
    std::u16string Text(const PageItem& item) { return driver_->text(static_cast<HWND>(item.window)); }
    void SetText(const PageItem& item, std::u16string_view text)
    {
        SetWindowTextW(static_cast<HWND>(item.window), std::u16string(text).c_str());
    }
    int Notify(PageItem& item, WORD code)
    {
        const WPARAM wParam = MAKELONG(item.controlId, code);
        return item.controlType == 63 ? NotifyNumberEdit(context(), &page_, &item, wParam, 0)
                                      : NotifyTextEdit(context(), &page_, &item, wParam, 0);
    }
    // A keystroke taken back leaves a backspace in the edit's queue.
    bool TakeBackspace(const PageItem& item)
    {
        MSG message{};
        return PeekMessageW(&message, static_cast<HWND>(item.window), WM_CHAR, WM_CHAR, PM_REMOVE) &&
               message.wParam == VK_BACK;
    }
};

TEST_F(EditControlsTest, FixedPointNumbersCutExtraDecimalsAndSaturate)
{
    struct Case {
        const char16_t* text;
        std::uint16_t divisor;
        bool comma;
        std::int32_t value;
    };
    const Case cases[] = {
        {u"12.5", 10, false, 125},
        {u"12", 10, false, 120},
        {u"12.57", 10, false, 125},
        {u"-3", 10, false, -30},
        {u"x-1.2 mm", 10, false, -12},
        {u"1.5", 100, false, 150},
        {u"12.9", 0, false, 12},
        {u"", 10, false, 0},
        {u"abc", 10, false, 0},
        {u"12,5", 10, true, 125},
        {u"12.5", 10, true, 120},
        // Beyond 32 bits the value saturates instead of wrapping.
        {u"99999999999999999999", 10, false, 2147483647},
        {u"-4294967296", 1, false, -2147483647 - 1},
        {u"214748364.7", 10, false, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        Set(rdmLanguageID, c.comma ? 4 : 1);
        EXPECT_EQ(ParseFixedPoint(context(), c.text, c.divisor), c.value);
    }
}

TEST_F(EditControlsTest, ANumberEditStoresWhatIsTypedAndShowsItsNumberForAnEmptyText)
{
    PageItem& edit = AddControl(63, 2100, dmCopies, u"EDIT");
    Set(dmCopies, 5);
    EXPECT_EQ(InitNumberEdit(context(), &page_, &edit), 1);
    RefreshNumberEdit(context(), &page_, &edit);
    EXPECT_EQ(Text(edit), u"5");

    SetText(edit, u"12");
    EXPECT_EQ(Notify(edit, EN_CHANGE), 1);
    EXPECT_EQ(Get(dmCopies), 12u);
    // An empty edit is no number: nothing is stored, and the text comes
    // back from the setting at the next refresh.
    SetText(edit, u"");
    Notify(edit, EN_CHANGE);
    EXPECT_EQ(Get(dmCopies), 12u);
    RefreshNumberEdit(context(), &page_, &edit);
    EXPECT_EQ(Text(edit), u"12");
    // A number written otherwise than the edit writes numbers is not read:
    // a decimal in a whole number, the separator of the other kind, two signs.
    for (const char16_t* written : {u"2.5", u"1,5", u"--3", u"1.5.0"}) {
        SetText(edit, written);
        Notify(edit, EN_CHANGE);
        EXPECT_EQ(Get(dmCopies), 12u) << std::string(written, written + std::char_traits<char16_t>::length(written));
    }
    // A text beyond 32 bits is brought to the end of the record's range.
    SetText(edit, u"99999999999");
    Notify(edit, EN_CHANGE);
    EXPECT_EQ(Get(dmCopies), 999u);
    // A hidden edit ignores its changes.
    edit.state = 1;
    SetText(edit, u"7");
    EXPECT_EQ(Notify(edit, EN_CHANGE), 0);
    EXPECT_EQ(Get(dmCopies), 999u);
}

TEST_F(EditControlsTest, ANumberEditShowsDecimalsOfTheRecordsDivisor)
{
    PageItem& edit = AddControl(63, 2100, dmScale, u"EDIT");
    Set(dmScale, 125);
    RefreshNumberEdit(context(), &page_, &edit);
    EXPECT_EQ(Text(edit), u"12.5");
    SetText(edit, u"3.2");
    Notify(edit, EN_CHANGE);
    EXPECT_EQ(Get(dmScale), 32u);
    // A decimal more than the edit shows is not cut away: it is no number
    // the edit takes, and nothing is stored.
    SetText(edit, u"4.25");
    Notify(edit, EN_CHANGE);
    EXPECT_EQ(Get(dmScale), 32u);
}

TEST_F(EditControlsTest, AnInchSizeEditRefusesAKeystrokeThatOverflowsAndKeepsExactDotsWhenLeftAlone)
{
    PageItem& edit = AddControl(63, 2100, rdmPaperFreeSizeWidth, u"EDIT");
    edit.flags = kSizeValue;
    Set(rdmDspUnit, 1);  // inch
    Set(rdmPaperFreeSizeWidth, 9921);
    TestModule& module = UseTestModule();
    module.answer = [](std::uint32_t event, void* param) {
        if (event == kModuleEventPaperSizeControl) static_cast<ControlFlagEvent*>(param)->flag = 1;
    };
    RefreshNumberEdit(context(), &page_, &edit);
    const std::u16string shown = Text(edit);
    EXPECT_EQ(shown, u"8.27");  // 9,921 dots are 8.2675 inches

    // The rounded text left as it was keeps the dots, at a change and at the commit.
    Notify(edit, EN_CHANGE);
    EXPECT_EQ(Get(rdmPaperFreeSizeWidth), 9921u);
    NumberEditMessage(context(), &page_, &edit, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(Get(rdmPaperFreeSizeWidth), 9921u);
    RefreshNumberEdit(context(), &page_, &edit);
    EXPECT_EQ(Text(edit), shown);

    // 1,789,570 whole inches do not fit 32 bits of dots: the keystroke is taken back.
    SetText(edit, u"1789570");
    EXPECT_EQ(Notify(edit, EN_CHANGE), 0);
    EXPECT_TRUE(TakeBackspace(edit));
    EXPECT_EQ(Get(rdmPaperFreeSizeWidth), 9921u);
    SetText(edit, u"178957000000000000000");
    EXPECT_EQ(Notify(edit, EN_CHANGE), 0);
    EXPECT_TRUE(TakeBackspace(edit));
    // A typed size is stored in dots.
    SetText(edit, u"10");
    EXPECT_EQ(Notify(edit, EN_CHANGE), 1);
    EXPECT_FALSE(TakeBackspace(edit));
    EXPECT_EQ(Get(rdmPaperFreeSizeWidth), 12000u);
}

TEST_F(EditControlsTest, AnEmptySizeEditBringsItsSettingIntoTheRecordsRange)
{
    PageItem& edit = AddControl(63, 2100, rdmPaperFreeSizeWidth, u"EDIT");
    edit.flags = kSizeValue;
    Set(rdmDspUnit, 0);  // 0.1 mm
    Set(rdmPaperFreeSizeWidth, 0);
    SetText(edit, u"");
    RefreshNumberEdit(context(), &page_, &edit);
    EXPECT_EQ(Get(rdmPaperFreeSizeWidth), 4724u);
    EXPECT_EQ(Text(edit), u"100.0");
}

TEST_F(EditControlsTest, TextEditsLimitTrimOrKeepSpacesAndStoreLineBreaksAsBackslashN)
{
    PageItem& password = AddControl(61, 2101, rdmUserID, u"EDIT");
    EXPECT_EQ(InitTextEdit(context(), &page_, &password), 1);
    EXPECT_EQ(SendMessageW(static_cast<HWND>(password.window), EM_GETPASSWORDCHAR, 0, 0), u'*');
    EXPECT_EQ(SendMessageW(static_cast<HWND>(password.window), EM_GETLIMITTEXT, 0, 0), 8);

    // Typed text is cut to what the setting holds (9 bytes with the terminator).
    SetText(password, u"  abcdefghijk");
    Notify(password, EN_CHANGE);
    EXPECT_EQ(ItemText(rdmUserID), u"  abcdef");
    SetText(password, u"  ab  ");
    Notify(password, EN_CHANGE);
    EXPECT_EQ(Notify(password, EN_KILLFOCUS), 0);
    EXPECT_EQ(ItemText(rdmUserID), u"ab");
    EXPECT_EQ(Text(password), u"ab");
    password.flags = 0x800000;  // keep spaces
    SetText(password, u" cd ");
    Notify(password, EN_CHANGE);
    Notify(password, EN_KILLFOCUS);
    EXPECT_EQ(ItemText(rdmUserID), u" cd ");

    // Without a record: the owner name (17 bytes) takes 16 characters.
    PageItem& owner = AddControl(62, 2102, rdmOwnerName, u"EDIT", ES_MULTILINE);
    EXPECT_EQ(InitTextEdit(context(), &page_, &owner), 1);
    EXPECT_EQ(SendMessageW(static_cast<HWND>(owner.window), EM_GETLIMITTEXT, 0, 0), 16);
    SetText(owner, u"a\r\nb");
    Notify(owner, EN_CHANGE);
    EXPECT_EQ(ItemText(rdmOwnerName), u"a\\nb");
    SetText(owner, u"");
    RefreshTextEdit(context(), &page_, &owner);
    EXPECT_EQ(Text(owner), u"a\r\nb");
}

TEST_F(EditControlsTest, ASpinMovesItsSettingByOneAndTellsTheSheet)
{
    PageItem& spin = AddControl(23, 2103, dmCopies, u"SCROLLBAR", SBS_VERT);
    HWND bar = static_cast<HWND>(spin.window);
    Set(dmCopies, 5);
    EXPECT_EQ(InitSpinControl(context(), &page_, &spin), 1);
    RefreshSpinControl(context(), &page_, &spin);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5);
    const auto scroll = [&](WORD code, int position = 0) {
        return SpinControlMessage(context(), &page_, &spin, WM_VSCROLL, MAKELONG(code, static_cast<WORD>(position)),
                                  reinterpret_cast<LPARAM>(bar));
    };
    EXPECT_EQ(scroll(SB_LINEUP), 1);
    EXPECT_EQ(Get(dmCopies), 6u);
    scroll(SB_LINEDOWN);
    scroll(SB_LINEDOWN);
    EXPECT_EQ(Get(dmCopies), 4u);
    scroll(SB_THUMBPOSITION, 2000);  // clamped to the record's maximum
    EXPECT_EQ(Get(dmCopies), 999u);
    // A disabled spin ignores its arrows.
    spin.state = 1 << 2;
    EXPECT_EQ(scroll(SB_LINEDOWN), 0);
    EXPECT_EQ(Get(dmCopies), 999u);
}

TEST_F(EditControlsTest, AScrollBarStepsByOneAtItsEndsAndAReversedSliderRunsFromTheRight)
{
    PageItem& bar = AddControl(82, 2104, dmScale, u"SCROLLBAR", SBS_HORZ);
    HWND window = static_cast<HWND>(bar.window);
    Set(dmScale, 100);
    EXPECT_EQ(InitSliderControl(context(), &page_, &bar), 1);
    RefreshSliderControl(context(), &page_, &bar);
    EXPECT_EQ(GetScrollPos(window, SB_CTL), 100);
    const auto scroll = [&](PageItem& item, WORD code) {
        return SliderControlMessage(context(), &page_, &item, WM_HSCROLL, MAKELONG(code, 0),
                                    reinterpret_cast<LPARAM>(item.window));
    };
    // SB_RIGHT adds 1; it does not jump to the maximum.
    EXPECT_EQ(scroll(bar, SB_RIGHT), 1);
    EXPECT_EQ(Get(dmScale), 101u);
    scroll(bar, SB_PAGELEFT);
    EXPECT_EQ(Get(dmScale), 91u);
    scroll(bar, SB_LEFT);
    EXPECT_EQ(Get(dmScale), 90u);

    // A slider that the modules call reversed shows 0 at its right end.
    PageItem& slider = AddControl(84, 2105, dmScale, u"SCROLLBAR", SBS_HORZ);
    TestModule& module = UseTestModule();
    module.answer = [](std::uint32_t event, void* param) {
        if (event == kModuleEventReversedSlider) static_cast<SliderDirectionEvent*>(param)->reversed = 1;
    };
    InitSliderControl(context(), &page_, &slider);
    Set(dmScale, 0);
    RefreshSliderControl(context(), &page_, &slider);
    EXPECT_EQ(GetScrollPos(static_cast<HWND>(slider.window), SB_CTL), 1000);
    // Moving it one step to the left raises the value.
    scroll(slider, SB_LINELEFT);
    EXPECT_EQ(Get(dmScale), 1u);
}

TEST_F(EditControlsTest, ASliderPaintsItsArrowsAndAThumbWhereItsValueStands)
{
    PageItem& slider = AddControl(84, 2105, dmScale, u"SCROLLBAR", SBS_HORZ);
    HWND window = static_cast<HWND>(slider.window);
    MoveWindow(window, 20, 40, 300, 20, TRUE);
    InitSliderControl(context(), &page_, &slider);
    Set(dmScale, 250);
    RefreshSliderControl(context(), &page_, &slider);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const int thumbLeft = (300 - 3 * arrow) * (250 + 50) / 1050 + arrow;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The thumb's face, the track beside it, the two arrows.
    EXPECT_EQ(driver_->pixel(window, thumbLeft + arrow / 2, 10), face);
    EXPECT_NE(driver_->pixel(window, thumbLeft + arrow + 4, 10), face);
    EXPECT_EQ(driver_->pixel(window, 3, 4), face);
    EXPECT_EQ(driver_->pixel(window, 300 - 4, 4), face);
    const std::filesystem::path file = PagePictures::PicturesFolder() / "slider.png";
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(driver_->writePng(window, file));
}

TEST_F(EditControlsTest, ATrackbarStoresItsPosition)
{
    InitCommonControls();
    PageItem& track = AddControl(85, 2106, dmScale, TRACKBAR_CLASSW);
    HWND window = static_cast<HWND>(track.window);
    Set(dmScale, 300);
    EXPECT_EQ(InitTrackbar(context(), &page_, &track), 1);
    EXPECT_EQ(SendMessageW(window, TBM_GETPOS, 0, 0), 300);
    SendMessageW(window, TBM_SETPOS, TRUE, 420);
    EXPECT_EQ(
        TrackbarMessage(context(), &page_, &track, WM_HSCROLL, TB_THUMBPOSITION, reinterpret_cast<LPARAM>(window)), 1);
    EXPECT_EQ(Get(dmScale), 420u);
    // Another control's scroll is not the trackbar's.
    EXPECT_EQ(TrackbarMessage(context(), &page_, &track, WM_HSCROLL, TB_THUMBPOSITION, 0), 0);
}

}  // namespace
}  // namespace vexl::test
