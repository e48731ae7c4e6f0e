// Tray labels, the caption table of the owner-drawn buttons, two-part
// captions and the combo row icons on the package printer.
#include "ui/pages/button_controls.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "ui/pages/choice_controls.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/pictures.h"
#include "ui/services/controls.h"
#include "choice_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

// Ordinals of the predefined window classes as a dialog template names them (button, static, combo
// box); each OpenPage row takes one as its first field.
constexpr WORD kButton = 0x80;
constexpr WORD kStatic = 0x82;
constexpr WORD kComboBox = 0x85;

// Adapts the page hook to the handler signature: wParam and lParam are dropped because the hook
// reads only the item and the message.
int PaintLabelOfTray(DriverContext* context, PageDesc* page, PageItem* item, UINT message, WPARAM, LPARAM)
{
    return ui::PaintTrayLabelsOfPage(context, page, item, message);
}

// Handler sets chosen by the kind number in each OpenPage row's eighth field: 21 plain caption
// buttons, 24 two-part caption buttons, 43 choice-row combos, and 1 tray labels, which only paint.
const std::vector<TestHandlers> kButtonHandlers = {
    {21, ui::InitCaptionButton, ui::RefreshStaticText, ui::NotifyButton, ui::DrawButtonControl},
    {24, ui::InitTwoPartCaptionButton, ui::RefreshStaticText, ui::NotifyButton, ui::DrawButtonControl},
    {43, ui::InitChoiceRows, ui::RefreshChoiceSelection, ui::NotifyChoiceRow, nullptr},
    {1, nullptr, nullptr, nullptr, PaintLabelOfTray},
};

TEST(ComboRowIcons, TheTableGivesIconsTipsAndTheDisabledIcon)
{
    PageItem item{};
    item.controlId = 2937;
    // Control 2937's table gives rows 13137 and 13140 their icons; row 13141 has none, and row
    // 13138 has no tip.
    EXPECT_EQ(ui::GetComboItemIcon(&item, 13137), 7447);
    EXPECT_EQ(ui::GetComboItemIcon(&item, 13140), 7448);
    EXPECT_EQ(ui::GetComboItemIcon(&item, 13141), 0);
    EXPECT_EQ(ui::GetComboItemTip(&item, 13138), 0);
    // A disabled state in the item's state bits gives the same row its disabled icon, 7451 instead
    // of 7447.
    item.state = 2 << ui::kItemDisabledShift;
    EXPECT_EQ(ui::GetComboItemIcon(&item, 13137), 7451);
    // The table is keyed by control too: control 2936 has no icon for the same row.
    item.controlId = 2936;
    EXPECT_EQ(ui::GetComboItemIcon(&item, 13137), 0);
}

class ButtonControlsTest : public ChoicePageTest {
protected:
    // Texts actually painted into the window; empty texts and DT_CALCRECT measuring calls are
    // skipped so only visible output is compared.
    std::vector<std::u16string> DrawnTexts(HWND window)
    {
        std::vector<std::u16string> texts;
        for (const vexl::gdi::TextOp& op : driver_.textOps(window)) {
            if (!op.text.empty() && (op.flags & DT_CALCRECT) == 0) texts.push_back(op.text);
        }
        return texts;
    }
    // A UI string loaded by its text id, to compare with what the controls show.
    std::u16string Text(std::uint32_t id) { return ui::LoadUiText(context_, id); }
};

TEST_F(ButtonControlsTest, CaptionButtonsTakeTheirTableCaption)
{
    OpenPage({{kButton, BS_PUSHBUTTON, 5, 5, 80, 14, 2003, 21, 0, u"template"},
              {kButton, BS_PUSHBUTTON, 5, 25, 80, 14, 2037, 21, 0, u"template"},
              {kButton, BS_PUSHBUTTON, 5, 45, 80, 14, 2004, 21, 0, u"template"}},
             kButtonHandlers);
    EXPECT_EQ(driver_.text(Control(2003)), Text(13187));
    // 65535, an empty caption, with no option picture to show instead: the
    // button keeps the template's text rather than show nothing.
    EXPECT_EQ(driver_.text(Control(2037)), u"template");
    EXPECT_EQ(driver_.text(Control(2004)), u"template");  // no row: the template's text
    // Initialising the caption buttons leaves the page engine's shared buttonCaptionId at 0.
    EXPECT_EQ(context_->workArea->pageEngine.buttonCaptionId, 0);

    // With option pictures to show, the empty caption leaves them the face.
    Item(2037)->symbolKey = 652;  // the preview's entry: a list of pictures
    ASSERT_TRUE(ui::HasPicture(context_, 6001));
    // The init runs again after the key changes, so the button now takes the picture case and
    // clears its text.
    EXPECT_EQ(ui::InitCaptionButton(context_, &page_, Item(2037)), 1);
    EXPECT_EQ(driver_.text(Control(2037)), u"");
    EXPECT_EQ(context_->workArea->pageEngine.buttonCaptionId, 0);

    // LoadButtonCaptionId writes the caption it finds into the shared page-engine field: 2037's
    // row gives 65535, while 2004, with no row, leaves 0.
    ui::LoadButtonCaptionId(context_, Item(2037));
    EXPECT_EQ(context_->workArea->pageEngine.buttonCaptionId, 65535);
    ui::LoadButtonCaptionId(context_, Item(2004));
    EXPECT_EQ(context_->workArea->pageEngine.buttonCaptionId, 0);
}

TEST_F(ButtonControlsTest, ATwoPartCaptionIsSetAndDrawnInTwoParts)
{
    // The item's extra data carries the two caption text ids, 370 and 371, which the init joins
    // with one space.
    const std::uint16_t caption[] = {9, 370, 371, 0, 1};
    OpenPage({{kButton, BS_OWNERDRAW, 5, 5, 150, 50, 2922, 24, 0, u""}}, kButtonHandlers);
    Item(2922)->extraData = const_cast<std::uint16_t*>(caption);
    ui::InitTwoPartCaptionButton(context_, &page_, Item(2922));
    EXPECT_EQ(driver_.text(Control(2922)), Text(370) + u" " + Text(371));

    // GDI objects counted before drawing, so that each draw must free whatever it selects.
    const std::size_t leaks = driver_.gdiLeaks();
    RECT client{};
    GetClientRect(Control(2922), &client);
    EXPECT_EQ(DrawRow(ui::DrawButtonControl, 2922, 0, 0, client), 1);
    DrawRow(ui::DrawButtonControl, 2922, 0, 0, client, ODS_DISABLED);  // each caption twice, embossed
    // One normal draw paints each part once; the disabled draw paints each part twice for the
    // embossed look, so six texts in all.
    EXPECT_EQ(DrawnTexts(Control(2922)),
              (std::vector<std::u16string>{Text(370), Text(371), Text(370), Text(371), Text(370), Text(371)}));
    EXPECT_EQ(context_->workArea->pageEngine.buttonCaptionId, 0);
    EXPECT_EQ(driver_.gdiLeaks(), leaks);

    // WM_MEASUREITEM is answered with the control's own client size.
    MEASUREITEMSTRUCT measure{};
    EXPECT_EQ(ui::DrawButtonControl(context_, &page_, Item(2922), WM_MEASUREITEM, 2922, reinterpret_cast<LPARAM>(&measure)), 1);
    EXPECT_EQ(measure.itemWidth, static_cast<UINT>(client.right));
    EXPECT_EQ(measure.itemHeight, static_cast<UINT>(client.bottom));
}

class TrayLabelTest : public ButtonControlsTest {
protected:
    // Labels of trays 0 and 29, the paper control 2168 and the media control
    // 2170 on the page.
    void OpenTrayPage()
    {
        // Tray 1 as the default source, with paper option 9 and a stored media value of 0, which
        // the labels then show.
        SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_1);
        SetItemValue(context_, rdmTray1Paper, 9);
        SetItemValue(context_, rdmTray1Media, 0);
        OpenPage({{kStatic, SS_LEFT, 5, 5, 250, 12, 2410, 1, dmDefaultSource},
                  {kStatic, SS_LEFT, 5, 20, 250, 12, 2809, 1, dmDefaultSource},
                  {kComboBox, CBS_DROPDOWNLIST, 5, 40, 120, 80, 2168, 43, dmPaperSize},
                  {kComboBox, CBS_DROPDOWNLIST, 5, 60, 120, 80, 2170, 43, dmMediaType}},
                 kButtonHandlers);
    }
    // Paints one label in a chosen variant for a given tray, and returns only the texts recorded
    // after the count taken before this paint.
    std::vector<std::u16string> Paint(WORD id, ui::TrayLabelVariant variant, int tray)
    {
        driver_.textOps(Control(id));
        const std::size_t before = driver_.textOps(Control(id)).size();
        InvalidateRect(Control(id), nullptr, FALSE);
        ui::PaintTrayLabel(context_, &page_, Item(id), WM_PAINT, tray, variant);
        std::vector<std::u16string> texts = DrawnTexts(Control(id));
        return std::vector<std::u16string>(texts.begin() + static_cast<long>(std::min(before, texts.size())), texts.end());
    }
    // The tray 1 media text: its stored value is mapped through the media item's options to a text
    // id.
    std::u16string Media()
    {
        const SettingItemDescriptor* media = FindItem(context_, dmMediaType);
        return Text(OptionFromStoredValue(context_, media, GetItemValue(context_, rdmTray1Media)));
    }
};

TEST_F(TrayLabelTest, TheVariantsShowNamePaperAndMedia)
{
    OpenTrayPage();
    const std::size_t leaks = driver_.gdiLeaks();
    const std::u16string name = Text(13624);
    const std::u16string separator = Text(854);
    // The printer has not reported the tray's media: the label shows the
    // paper type a tray is set up with by default rather than nothing.
    ASSERT_EQ(Media(), u"");
    // The full label is the name with its separator, tray 1's paper (text 9), a slash, then the
    // default paper type because the media is empty.
    const std::vector<std::u16string> full{name + separator, Text(9), u"/", u"Plain paper"};
    EXPECT_EQ(Paint(2410, ui::kTrayLabelFull, 0), full);
    std::vector<std::u16string> noMedia{name + separator, Text(9)};
    EXPECT_EQ(Paint(2410, ui::kTrayLabelNoMedia, 0), noMedia);
    EXPECT_EQ(Paint(2410, ui::kTrayLabelNameOnly, 0), std::vector<std::u16string>{name});
    // Tray 29 has no paper, icon or media.
    EXPECT_EQ(Paint(2809, ui::kTrayLabelFull, 29), std::vector<std::u16string>{name + separator});
    EXPECT_EQ(driver_.gdiLeaks(), leaks);

    // The page hook's form: listed controls paint, others answer 0; an erase
    // is turned into a posted paint.
    EXPECT_EQ(ui::PaintTrayLabelsOfPage(context_, &page_, Item(2168), WM_PAINT), 0);
    EXPECT_EQ(ui::PaintTrayLabelsOfPage(context_, &page_, Item(2410), WM_ERASEBKGND), 1);
    // With the item's state set to 1, the hook answers 0 to the paint.
    Item(2410)->state = 1;
    EXPECT_EQ(ui::PaintTrayLabelsOfPage(context_, &page_, Item(2410), WM_PAINT), 0);
    // With no item, the erase still finds a listed label on the page and answers 1.
    EXPECT_EQ(ui::PaintTrayLabelsOfPage(context_, &page_, nullptr, WM_ERASEBKGND), 1);  // 2809 paints
    EXPECT_EQ(ui::PaintTrayLabelsOfPage(context_, &page_, nullptr, WM_PAINT), 0);
}

// The page hook paints each label of the cover and chapter pages in its own
// form: 2459 without the media, 2463 with the name only.
TEST_F(TrayLabelTest, ThePageHookPaintsEachLabelInItsForm)
{
    SetItemOption(context_, dmDefaultSource, option_ids::BF_dmDefaultSource_1);
    OpenPage({{kStatic, SS_LEFT, 5, 5, 250, 12, 2458, 1, dmDefaultSource},
              {kStatic, SS_LEFT, 5, 20, 250, 12, 2459, 1, dmDefaultSource},
              {kStatic, SS_LEFT, 5, 35, 250, 12, 2463, 1, dmDefaultSource},
              {kComboBox, CBS_DROPDOWNLIST, 5, 50, 120, 80, 2168, 43, dmPaperSize},
              {kComboBox, CBS_DROPDOWNLIST, 5, 70, 120, 80, 2170, 43, dmMediaType}},
             kButtonHandlers);
    const auto hookPaint = [&](WORD id) {
        const std::size_t before = DrawnTexts(Control(id)).size();
        InvalidateRect(Control(id), nullptr, FALSE);
        EXPECT_EQ(ui::PaintTrayLabelsOfPage(context_, &page_, Item(id), WM_PAINT), 1);
        const std::vector<std::u16string> texts = DrawnTexts(Control(id));
        return std::vector<std::u16string>(texts.begin() + static_cast<long>(std::min(before, texts.size())), texts.end());
    };
    const auto direct = [&](WORD id, ui::TrayLabelVariant variant, int tray) { return Paint(id, variant, tray); };
    EXPECT_EQ(hookPaint(2458), direct(2458, ui::kTrayLabelFull, 0));
    // Through the hook, 2459 paints as the no-media variant and 2463 as the name-only variant,
    // both for tray 1, whereas 2458 takes the full form for tray 0.
    EXPECT_EQ(hookPaint(2459), direct(2459, ui::kTrayLabelNoMedia, 1));
    EXPECT_EQ(hookPaint(2463), direct(2463, ui::kTrayLabelNameOnly, 1));
    // The two variants really differ for 2459, so the match above is not trivially true.
    EXPECT_NE(direct(2459, ui::kTrayLabelFull, 1), direct(2459, ui::kTrayLabelNoMedia, 1));
}

TEST_F(TrayLabelTest, OnTheTrayPageALabelShowsItsTemplateText)
{
    OpenTrayPage();
    // On page 1010 the name part comes from the control's own window text, not from the string
    // table.
    page_.pageId = 1010;
    SetWindowTextW(Control(2410), u"Upper tray");
    EXPECT_EQ(Paint(2410, ui::kTrayLabelNameOnly, 0), std::vector<std::u16string>{u"Upper tray"});
    // The paper that follows stands apart from the name, as on every page.
    const std::vector<std::u16string> full = Paint(2410, ui::kTrayLabelFull, 0);
    ASSERT_FALSE(full.empty());
    // Even with a template name, the paper part stays apart from it, joined by separator text 854.
    EXPECT_EQ(full.front(), u"Upper tray" + Text(854));
}

}  // namespace
}  // namespace vexl::test
