// The watermark pages of the package printer: the stamp list of the edit
// page with its dialogs, the TrueType font choosers, the header/footer
// dialog's layout and the enable states of the stamp buttons.
#include "ui/features/module_watermark.h"

#include "common/core/items.h"
#include "common/storage/ini_lists.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/sub_dialogs.h"
#include "platform/machine.h"
#include "platform/property_sheets.h"
#include "print_job.h"
#include "support/page_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace vexl::test {
namespace {

// The sheet page that holds the stamp list and its buttons.
constexpr WORD kEditPage = 1003;
// Control id of the stamp combo on the edit page.
constexpr WORD kStampList = 2089;

class WatermarkPageTest : public PageTest {
protected:
    // Stores a stamp into the slot as the stamp dialogs leave it.
    void SaveStamp(int slot, std::uint32_t kind, const char16_t* name, const char16_t* text = u"")
    {
        // The kind decides which name item carries the name: kind 1 fills wdmWmCharName, every
        // other kind fills wdmWmImageName, and the other name is cleared, so a slot never keeps a
        // name left over from an earlier save.
        SetItemValue(context_, rdmWmKind, kind);
        SetItemString(context_, FindItem(context_, wdmWmCharName), kind == 1 ? name : u"");
        SetItemString(context_, FindItem(context_, wdmWmImageName), kind == 1 ? u"" : name);
        SetItemString(context_, FindItem(context_, wdmWmChar), text);
        // SaveStampSlot stores the current stamp items into that slot; the checks below show the
        // stamp count growing to match.
        SaveStampSlot(context_, slot);
    }
    // Six stamps: the five fixed ones (kinds 1, 2, 3, 1, 1) and one of a kind
    // these pages never make.
    void SaveSixStamps()
    {
        // Resets the count first, so the six saves below leave exactly six stamps, whatever an
        // earlier test stored.
        SetStampCount(context_, 0);
        SaveStamp(0, 1, u"Confidential", u"CONFIDENTIAL");
        SaveStamp(1, 2, u"Logo");
        SaveStamp(2, 3, u"Letterhead");
        SaveStamp(3, 1, u"Draft", u"DRAFT");
        SaveStamp(4, 1, u"Copy", u"COPY");
        // The list shows this kind as "read error".
        SaveStamp(5, 128, u"Printer stamp");
    }
    void SelectStamp(int slot)
    {
        // Switches the watermark on, loads the slot's items into the context and records the slot
        // in rdmWmID, which the opened list then selects.
        SetItemValue(context_, rdmFuncSelectWaterMark, 1);
        LoadStampSlot(context_, slot);
        SetItemValue(context_, rdmWmID, static_cast<std::uint32_t>(slot));
    }
    std::u16string StampKey(int slot, const char16_t* key)
    {
        // Reads one stored key of the slot's section straight from the ini file, so checks see
        // what was saved, not what the items hold.
        return IniText(ini_.c_str(), StampSection(slot, context_).c_str(), key);
    }
    // True while the item carries any change-mark bit.
    bool Changed(std::uint16_t id) { return (FindItem(context_, id)->stateBits & kItemChangeMarkMask) != 0; }
    // Installed families in the catalogue's order.
    void InstallFonts(std::vector<machine::FontFamily> fonts)
    {
        // The machine profile is read, its font list replaced and written back, so pages opened
        // later list these families in this order.
        machine::Profile profile = machine::LoadProfile();
        profile.fonts = std::move(fonts);
        machine::SaveProfile(profile);
    }
};

TEST_F(WatermarkPageTest, TheStampListShowsEverySlotAndLeavesTheSettingsAsTheyWere)
{
    SaveSixStamps();
    SelectStamp(3);
    HWND page = OpenSheetPage(kEditPage);
    ASSERT_NE(page, nullptr);
    const HWND list = Control(page, kStampList);
    // Each slot has a row; slot 5 holds a kind these pages do not make and is listed as "read
    // error".
    EXPECT_EQ(ui_.rowTexts(list), (std::vector<std::u16string>{u"Confidential", u"Logo", u"Letterhead", u"Draft", u"Copy",
                                                               u"read error"}));
    // Each row's data is its slot number.
    EXPECT_EQ(ui_.rowData(list), (std::vector<ULONG_PTR>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ui_.cursel(list), 3);
    // Opening the page keeps slot 3's loaded texts and its id: filling the list does not load the
    // other slots over them.
    EXPECT_EQ(ItemTextOf(context_, wdmWmCharName), u"Draft");
    EXPECT_EQ(ItemTextOf(context_, wdmWmChar), u"DRAFT");
    EXPECT_EQ(ItemValue("rdmWmID"), 3u);
    WritePng(Frame(page), "watermark-page-1003");

    // A list filled again keeps the user's pending changes marked; a list
    // that has rows is left as it is.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    SetItemValue(context_, dmCopies, 4);
    ASSERT_TRUE(Changed(dmCopies));
    ui::InitPageControl(context_, Page(kEditPage), Item(kEditPage, kStampList));
    EXPECT_EQ(ui_.rowTexts(list).size(), 6u);
    // Filling the list again must not clear the change mark of an unrelated item set before it.
    EXPECT_TRUE(Changed(dmCopies));
    EXPECT_EQ(ItemTextOf(context_, wdmWmCharName), u"Draft");
    // With one row removed the list is no longer empty, so the init below leaves it at five rows.
    SendMessageW(list, CB_DELETESTRING, 5, 0);
    ui::InitPageControl(context_, Page(kEditPage), Item(kEditPage, kStampList));
    EXPECT_EQ(ui_.rowTexts(list).size(), 5u);
}

TEST_F(WatermarkPageTest, ANewTextStampIsStoredWithItsFaceAndSelected)
{
    SaveSixStamps();
    SelectStamp(0);
    HWND page = OpenSheetPage(kEditPage);
    HWND seen = nullptr;
    std::u16string nameAtStart = u"<unset>";
    std::u16string faceAtStart;
    std::vector<std::u16string> faces;
    // The handler runs when dialog 1022 opens. It records what the dialog shows first, then types
    // a name and a text, picks a face and presses OK.
    ui_.onDialog(1022, [&](HWND dialog) {
        seen = dialog;
        nameAtStart = ui_.text(Control(dialog, 2310));
        faces = ui_.rowTexts(Control(dialog, 2314));
        faceAtStart = ItemTextOf(context_, wdmWmFontName);
        Type(dialog, 2310, u"Secret");
        Type(dialog, 2312, u"TOP SECRET");
        Select(dialog, 2314, u"DejaVu Serif");
        WritePng(dialog, "watermark-dialog-1022");
        ui_.pressButton(dialog, IDOK);
    });
    // Button 2091 opens the text-stamp dialog for a new stamp.
    Click(page, 2091);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(nameAtStart, u"");
    // A new stamp starts in the face of the dialog's own font.
    EXPECT_EQ(faceAtStart, u"DejaVu Sans");
    // TrueType faces only, vertical faces left out.
    EXPECT_EQ(faces, (std::vector<std::u16string>{u"Arial", u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif"}));

    const HWND list = Control(page, kStampList);
    EXPECT_EQ(ui_.rowTexts(list).back(), u"Secret");
    // The new stamp takes the next free slot, 6, and becomes the selected row.
    EXPECT_EQ(ui_.cursel(list), 6);
    EXPECT_EQ(ui_.rowData(list), (std::vector<ULONG_PTR>{0, 1, 2, 3, 4, 5, 6}));
    // Six fixed stamps plus the new one.
    EXPECT_EQ(GetStampCount(context_), 7);
    EXPECT_EQ(ItemValue("rdmWmID"), 6u);
    EXPECT_EQ(StampKey(6, u"wdmWmCharName"), u"Secret");
    EXPECT_EQ(StampKey(6, u"wdmWmChar"), u"TOP SECRET");
    EXPECT_EQ(StampKey(6, u"wdmWmFontName"), u"DejaVu Serif");
    EXPECT_EQ(StampKey(6, u"rdmWmKind"), u"1");
    // None of the flag bits under this mask are left set after OK.
    EXPECT_EQ(GetUiFlags(context_) & 0x2000FFFFu, 0u);
}

// The stamp dialogs' combos show their settings' options by text, the
// stored stamp's own selected, and store the values the chosen options
// stand for: the preview's position codes, the colour and effect codes,
// the page switch and the tiling switch.
TEST_F(WatermarkPageTest, TheStampDialogsShowTheirChoicesByTextAndStoreTheirValues)
{
    SaveSixStamps();
    SelectStamp(3);
    // Stores non-default values in slot 3, so the dialog has to show the stored choices rather
    // than defaults.
    SetItemValue(context_, wdmWmPosi, 8);
    SetItemValue(context_, wdmWmPage, 1);
    SetItemValue(context_, wdmWmColor, 5);
    SetItemValue(context_, wdmWmEffect, 3);
    SaveStampSlot(context_, 3);
    HWND page = OpenSheetPage(kEditPage);
    struct Combo {
        WORD id;
        std::vector<std::u16string> rows;
        const char16_t* shown;   // the stored stamp's
        const char16_t* chosen;  // then chosen, and stored as value
        const char16_t* key;
        const char16_t* value;
    };
    // Values are codes, not row positions. Stored position 8 shows as Bottom left, and choosing
    // Bottom right, row 6, stores 32. Colour and effect happen to match their rows: Yellow is row
    // 6 and stores 6, Circle is row 2 and stores 2. All pages stores 0.
    const Combo combos[] = {
        {2316,
         {u"Centre", u"Top left", u"Top centre", u"Top right", u"Bottom left", u"Bottom centre", u"Bottom right"},
         u"Bottom left", u"Bottom right", u"wdmWmPosi", u"32"},
        {2318, {u"All pages", u"Page range"}, u"Page range", u"All pages", u"wdmWmPage", u"0"},
        {2320, {u"Black", u"Red", u"Green", u"Blue", u"Cyan", u"Magenta", u"Yellow"}, u"Magenta", u"Yellow",
         u"wdmWmColor", u"6"},
        {2334, {u"None", u"Frame", u"Circle", u"Outline"}, u"Outline", u"Circle", u"wdmWmEffect", u"2"},
    };
    ui_.onDialog(1022, [&](HWND dialog) {
        for (const Combo& c : combos) {
            const HWND combo = Control(dialog, c.id);
            const std::vector<std::u16string> rows = ui_.rowTexts(combo);
            EXPECT_EQ(rows, c.rows) << c.id;
            const int shown = ui_.cursel(combo);
            // Inside the lambda, a failed ASSERT returns from the lambda only, so the test goes on
            // and later checks still report.
            ASSERT_GE(shown, 0) << c.id;
            EXPECT_EQ(rows[static_cast<std::size_t>(shown)], c.shown) << c.id;
        }
        WritePng(dialog, "watermark-dialog-1022-choices");
        for (const Combo& c : combos) Select(dialog, c.id, c.chosen);
        ui_.pressButton(dialog, IDOK);
    });
    // Button 2090 edits the selected stamp, slot 3, in place.
    Click(page, 2090);
    for (const Combo& c : combos) EXPECT_EQ(StampKey(3, c.key), c.value) << c.id;

    // The bitmap stamp's tiling.
    SelectRow(page, kStampList, 1);
    std::vector<std::u16string> tiling;
    std::uint32_t tiled = 0;
    ui_.onDialog(1023, [&](HWND dialog) {
        tiling = ui_.rowTexts(Control(dialog, 2349));
        Select(dialog, 2349, u"On");
        // Read while the dialog is still open: choosing On writes the item at once, before the
        // dialog is cancelled.
        tiled = ItemValue("wdmWmPosiTile");
        WritePng(dialog, "watermark-dialog-1023-choices");
        ui_.pressButton(dialog, IDCANCEL);
    });
    Click(page, 2090);
    EXPECT_EQ(tiling, (std::vector<std::u16string>{u"Off", u"On"}));
    EXPECT_EQ(tiled, 1u);
}

// A cancelled new stamp takes back its request: the next edit opens the
// stamp with its name and text, titled as an edit.
TEST_F(WatermarkPageTest, AfterACancelledNewStampTheNextEditKeepsTheStampsTexts)
{
    SaveSixStamps();
    SelectStamp(3);
    HWND page = OpenSheetPage(kEditPage);
    ui_.onDialog(1023, [&](HWND dialog) { ui_.pressButton(dialog, IDCANCEL); });
    // Button 2092 opens the bitmap dialog for a new stamp; cancelling leaves the count and the
    // list at six.
    Click(page, 2092);
    EXPECT_EQ(GetStampCount(context_), 6);
    EXPECT_EQ(ui_.rowTexts(Control(page, kStampList)).size(), 6u);

    std::u16string name, text, title;
    // The next edit of slot 3 must open with Draft's own texts and the edit title, not as the
    // cancelled new stamp.
    ui_.onDialog(1022, [&](HWND dialog) {
        name = ui_.text(Control(dialog, 2310));
        text = ui_.text(Control(dialog, 2312));
        title = ui_.text(dialog);
        Type(dialog, 2310, u"Draft 2");
        ui_.pressButton(dialog, IDOK);
    });
    Click(page, 2090);
    EXPECT_EQ(name, u"Draft");
    EXPECT_EQ(text, u"DRAFT");
    EXPECT_EQ(title, u"Edit Text Stamp");
    const std::vector<std::u16string> rows = ui_.rowTexts(Control(page, kStampList));
    EXPECT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3], u"Draft 2");
    EXPECT_EQ(StampKey(3, u"wdmWmCharName"), u"Draft 2");
    // Only the name was retyped, so the stored text stays as it was.
    EXPECT_EQ(StampKey(3, u"wdmWmChar"), u"DRAFT");
}

TEST_F(WatermarkPageTest, DeletingAStampMovesTheLaterOnesDownAndSwitchesTheWatermarkOff)
{
    // The deleting cases: row 2 is a fixed stamp and only gets the warning; row 5 answered Cancel
    // changes nothing; row 5 answered OK drops the count to 6 with Void moving down into slot 5,
    // and the watermark switches off; row 6 answered OK also drops the count to 6, resets the id
    // to 0 and switches the watermark off.
    struct Case {
        int row;
        int answer;          // 0: no question asked
        int countAfter;
        std::uint32_t idAfter;
        std::uint32_t onAfter;
    };
    for (const Case& c : {Case{2, 0, 7, 2, 1}, Case{5, IDCANCEL, 7, 5, 1}, Case{5, IDOK, 6, 5, 0},
                          Case{6, IDOK, 6, 0, 0}}) {
        SaveSixStamps();
        // A seventh stamp in slot 6, so deleting a row has a later stamp to move down.
        SaveStamp(6, 1, u"Void", u"VOID");
        SelectStamp(c.row);
        HWND page = OpenSheetPage(kEditPage);
        const HWND list = Control(page, kStampList);
        ASSERT_EQ(ui_.cursel(list), c.row);
        const std::size_t boxes = ui_.messageBoxLog().size();
        // The warning case is also answered with OK, so every case closes its one box.
        ui_.onMessageBox(u"", c.answer != 0 ? c.answer : IDOK);
        // The button is disabled on a fixed stamp; a click that reaches it
        // anyway is refused.
        if (c.row < 5)
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(2406, BN_CLICKED), reinterpret_cast<LPARAM>(Control(page, 2406)));
        else
            Click(page, 2406);
        // Each press raises exactly one box: either the warning or the question.
        ASSERT_EQ(ui_.messageBoxLog().size(), boxes + 1) << c.row;
        const windows::MessageBoxRecord& box = ui_.messageBoxLog().back();
        if (c.answer == 0) {
            EXPECT_EQ(box.text, u"The standard stamps cannot be deleted.");
            EXPECT_EQ(box.style & MB_ICONWARNING, MB_ICONWARNING);
        } else {
            EXPECT_EQ(box.text, u"Delete the selected stamp?");
            // The low four bits of a message box style pick its buttons.
            EXPECT_EQ(box.style & 0xF, MB_OKCANCEL);
        }
        EXPECT_EQ(GetStampCount(context_), c.countAfter) << c.row;
        EXPECT_EQ(static_cast<int>(ui_.rowTexts(list).size()), c.countAfter) << c.row;
        EXPECT_EQ(ItemValue("rdmWmID"), c.idAfter) << c.row;
        EXPECT_EQ(ItemValue("rdmFuncSelectWaterMark"), c.onAfter) << c.row;
        // After a deletion the rows are numbered 0 to 5 again, and the selection follows rdmWmID.
        if (c.countAfter == 6) {
            EXPECT_EQ(ui_.rowTexts(list)[5], c.row == 5 ? u"Void" : u"read error");
            EXPECT_EQ(ui_.rowData(list), (std::vector<ULONG_PTR>{0, 1, 2, 3, 4, 5}));
            EXPECT_EQ(ui_.cursel(list), static_cast<int>(c.idAfter));
        }
        // Each case opens a fresh page against the stamps it saved.
        ClosePage(page);
    }
}

TEST_F(WatermarkPageTest, TheStampButtonsFollowTheListsSelectionAndSize)
{
    SaveSixStamps();
    SelectStamp(5);
    HWND page = OpenSheetPage(kEditPage);
    // Slot 5 is not one of the five fixed stamps, so the delete button 2406 is enabled; it is
    // disabled on row 4 and enabled again on row 5.
    EXPECT_TRUE(ui_.enabled(Control(page, 2406)));
    SelectRow(page, kStampList, 4);
    EXPECT_FALSE(ui_.enabled(Control(page, 2406)));
    SelectRow(page, kStampList, 5);
    EXPECT_TRUE(ui_.enabled(Control(page, 2406)));
    for (const WORD button : {2091, 2092, 2407}) EXPECT_TRUE(ui_.enabled(Control(page, button))) << button;
    ClosePage(page);

    // Fills slots 6 to 31, 32 stamps in all; at that size the new-stamp buttons and 2407 are
    // disabled, while editing with 2090 stays enabled.
    for (int slot = 6; slot < 32; ++slot) SaveStamp(slot, 1, u"More", u"MORE");
    SelectStamp(0);
    page = OpenSheetPage(kEditPage);
    EXPECT_EQ(ui_.rowTexts(Control(page, kStampList)).size(), 32u);
    for (const WORD button : {2091, 2092, 2407}) EXPECT_FALSE(ui_.enabled(Control(page, button))) << button;
    EXPECT_TRUE(ui_.enabled(Control(page, 2090)));
}

// The chooser selects the stored face; a face that is gone falls back to the
// UI font, or to the first listed face, and the fallback is written back.
TEST_F(WatermarkPageTest, TheFontChooserFallsBackAndWritesTheFallbackBack)
{
    struct Case {
        const char* name;
        bool arial;
        const char16_t* stored;
        const char16_t* shown;
    };
    // A stored face that matches no family exactly, even one that differs only in case, falls back
    // to Arial. Without Arial it falls back to the first listed face, Tahoma.
    for (const Case& c : {Case{"installed", true, u"DejaVu Serif", u"DejaVu Serif"},
                          Case{"case counts", true, u"dejavu serif", u"Arial"},
                          Case{"missing", true, u"Gone Sans", u"Arial"},
                          Case{"no ui font", false, u"Gone Sans", u"Tahoma"}}) {
        // Courier and @Gothic are installed but never listed, so each chooser shows Tahoma, DejaVu
        // Serif and, when installed, Arial.
        std::vector<machine::FontFamily> fonts = {{u"Tahoma", 4, 0, "DejaVuSans"},
                                                  {u"Courier", 1, 0, "DejaVuSansMono"},
                                                  {u"@Gothic", 4, 128, "DejaVuSans"},
                                                  {u"DejaVu Serif", 4, 0, "DejaVuSerif"}};
        if (c.arial) fonts.push_back({u"Arial", 4, 0, "DejaVuSans"});
        InstallFonts(fonts);
        // The same check runs on the three dialogs that have a face chooser, each with its own
        // name item.
        for (const auto& [pageId, combo, nameItem] :
             {std::tuple{WORD(1022), WORD(2314), wdmWmFontName}, std::tuple{WORD(1024), WORD(2647), rdmHFFontName},
              std::tuple{WORD(4017), WORD(2948), rdmCopyProtectFontName}}) {
            SetItemString(context_, FindItem(context_, nameItem), c.stored);
            HWND dialog = OpenPage(pageId);
            const HWND chooser = Control(dialog, combo);
            std::vector<std::u16string> expected = {u"Tahoma", u"DejaVu Serif"};
            if (c.arial) expected.push_back(u"Arial");
            EXPECT_EQ(ui_.rowTexts(chooser), expected) << c.name;
            const int row = ui_.cursel(chooser);
            ASSERT_GE(row, 0) << c.name;
            EXPECT_EQ(ui_.rowTexts(chooser)[static_cast<std::size_t>(row)], c.shown) << c.name << " " << pageId;
            // The fallback is also written into the name item, not only selected in the combo.
            EXPECT_EQ(ItemTextOf(context_, nameItem), c.shown) << c.name << " " << pageId;

            // Picking a row writes its face into the item at once.
            SelectRow(dialog, combo, 1);
            EXPECT_EQ(ItemTextOf(context_, nameItem), u"DejaVu Serif") << pageId;
            ClosePage(dialog);
        }
    }
}

TEST_F(WatermarkPageTest, TheDefaultButtonsResetTheFaceToTheUiFont)
{
    // Each dialog's default button resets its own face item to Arial and selects Arial in its
    // combo.
    for (const auto& [pageId, combo, button, nameItem] :
         {std::tuple{WORD(1022), WORD(2314), WORD(2330), wdmWmFontName},
          std::tuple{WORD(1024), WORD(2647), WORD(2357), rdmHFFontName},
          std::tuple{WORD(4017), WORD(2948), WORD(2973), rdmCopyProtectFontName}}) {
        SetItemString(context_, FindItem(context_, nameItem), u"DejaVu Serif");
        HWND dialog = OpenPage(pageId);
        ASSERT_EQ(ItemTextOf(context_, nameItem), u"DejaVu Serif");
        Click(dialog, button);
        EXPECT_EQ(ItemTextOf(context_, nameItem), u"Arial") << pageId;
        const HWND chooser = Control(dialog, combo);
        EXPECT_EQ(ui_.rowTexts(chooser)[static_cast<std::size_t>(ui_.cursel(chooser))], u"Arial") << pageId;
        ClosePage(dialog);
    }
}

TEST_F(WatermarkPageTest, TheHeaderFooterDialogFoldsItsHiddenControlsAndSitsOnItsOwner)
{
    HWND owner = OpenSheetPage(kEditPage);
    const RECT ownerRect = ui_.rect(Frame(owner));
    HWND dialog = nullptr;
    RECT anchor{}, ok{}, frame{}, note{}, noteAnchor{};
    ui_.onDialog(1024, [&](HWND shown) {
        dialog = shown;
        anchor = ui_.rect(Control(shown, 3199));
        ok = ui_.rect(Control(shown, IDOK));
        frame = ui_.rect(shown);
        note = ui_.rect(Control(shown, 2505));
        noteAnchor = ui_.rect(Control(shown, 2664));
        // Painting must finish before pixels are read, or the face colour of an unpainted button
        // would pass for a drawn edge.
        ui_.pumpUntilIdle();
        // Each button is drawn whole over the line it rose to: its top edge
        // is not the dialog's face.
        for (const int id : {2357, IDOK, IDCANCEL, IDHELP}) {
            const RECT button = ui_.rect(Control(shown, id));
            // Samples the middle of each button's top row of pixels.
            EXPECT_NE(ui_.pixel(Control(shown, id), (button.right - button.left) / 2, 0), GetSysColor(COLOR_BTNFACE))
                << "the top edge of button " << id;
        }
        WritePng(shown, "watermark-dialog-1024");
        ui_.pressButton(shown, IDCANCEL);
    });
    // The dialog is opened with the edit page's frame as its owner; the handler above checks it
    // and cancels it while it is open.
    ui::LaunchSubDialog(context_, 4, 1024, Frame(owner));
    ASSERT_NE(dialog, nullptr);
    // Every closing button sits on the top of 3199, the note on the top of 2664.
    EXPECT_EQ(ok.top, anchor.top);
    EXPECT_EQ(note.top, noteAnchor.top);
    EXPECT_EQ(frame.left, ownerRect.left);
    // The frame shares the owner's left edge and sits one closing-button height below the owner's
    // top.
    EXPECT_EQ(frame.top, ownerRect.top + (ok.bottom - ok.top));
    EXPECT_GE(frame.bottom, ok.bottom);
}

// A stamp made in the dialogs travels with the printed job: the graphics
// library loads the chosen stamp and its job start names it.
class WatermarkPrintTest : public WatermarkPageTest {
protected:
    // A bitmap file of one pixel with a BITMAPINFOHEADER.
    void WriteBitmap(std::u16string_view path)
    {
        // 58 bytes: a 14-byte file header, a 40-byte BITMAPINFOHEADER, and one 24-bit pixel padded
        // to 4 bytes, so the pixel data starts at 14 + 40 = 54.
        std::string bytes(58, '\0');
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            // Writes v in little-endian order, as the BMP format stores it.
            for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        bytes[0] = 'B';
        bytes[1] = 'M';
        put32(2, 58);
        put32(10, 54);
        put32(14, 40);
        put32(18, 1);
        put32(22, 1);
        // One plane at offset 26 and 24 bits per pixel at offset 28; the other bytes stay zero.
        bytes[26] = 1;
        bytes[28] = 24;
        machine::WriteFile(path, bytes);
    }
    // The job's bytes as the engine prints one empty page with this DEVMODE.
    std::string Print(DWORD jobId, std::vector<std::uint8_t> devmode)
    {
        // Both libraries are installed into the driver folder before each job, and the job is run
        // through the first one.
        machine::InstallFile(VEXL_TZ16E100_FILE, std::u16string(kDriverFolder) + u"\\TZ16E100.DLL");
        machine::InstallFile(VEXL_TZ16C123_FILE, std::u16string(kDriverFolder) + u"\\TZ16C123.DLL");
        host::JobOptions options;
        options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
        options.printerName = kPrinterName;
        options.devmode = std::move(devmode);
        options.jobId = jobId;
        const host::JobReport report = host::PrintJob(options, {host::Page{}});
        EXPECT_TRUE(report.completed) << report.failure;
        const std::string number = std::to_string(jobId);
        // Each job is spooled to a file named by its id, so jobs 1, 2 and 3 land in separate
        // files.
        return HostText(u"C:\\standin\\spool\\job-" + std::u16string(number.begin(), number.end()) + u".bin");
    }
};

TEST_F(WatermarkPrintTest, TextAndBitmapStampsMadeInTheDialogsArePrinted)
{
    SaveSixStamps();
    SelectStamp(0);
    const std::u16string bitmap = u"C:\\Users\\user\\Documents\\logo.bmp";
    WriteBitmap(bitmap);
    HWND page = OpenSheetPage(kEditPage);
    ui_.onDialog(1022, [&](HWND dialog) {
        Type(dialog, 2310, u"Secret");
        Type(dialog, 2312, u"TOP SECRET");
        Select(dialog, 2314, u"DejaVu Serif");
        ui_.pressButton(dialog, IDOK);
    });
    Click(page, 2091);
    // The new text stamp took slot 6 and is selected.
    ASSERT_EQ(ItemValue("rdmWmID"), 6u);
    // The page must apply its settings before DevmodeBytes can carry the new stamp into the job.
    EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_NOERROR);
    std::string job = Print(1, DevmodeBytes(context_));
    EXPECT_NE(job.find("@PJL SET STAMP=ON\r\n"), std::string::npos);
    EXPECT_NE(job.find("@PJL SET STAMPTEXT = \"TOP SECRET\" \r\n"), std::string::npos);
    EXPECT_NE(job.find("@PJL SET STAMPFONT = \"DejaVu Serif\" \r\n"), std::string::npos);
    EXPECT_EQ(job.find("STAMPIMAGE"), std::string::npos);

    ui_.onDialog(1023, [&](HWND dialog) {
        Type(dialog, 2339, u"Logo");
        Type(dialog, 2341, bitmap);
        ui_.pressButton(dialog, IDOK);
    });
    // A new bitmap stamp takes slot 7 with kind 2, and the job then names its image and no text.
    Click(page, 2092);
    ASSERT_EQ(ItemValue("rdmWmID"), 7u);
    EXPECT_EQ(StampKey(7, u"rdmWmKind"), u"2");
    job = Print(2, DevmodeBytes(context_));
    EXPECT_NE(job.find("@PJL SET STAMPIMAGE = \"C:\\Users\\user\\Documents\\logo.bmp\" \r\n"), std::string::npos);
    EXPECT_EQ(job.find("STAMPTEXT"), std::string::npos);

    // Switched off, the job has no stamp.
    Click(page, 2088);
    ASSERT_EQ(ItemValue("rdmFuncSelectWaterMark"), 0u);
    job = Print(3, DevmodeBytes(context_));
    EXPECT_EQ(job.find("STAMP"), std::string::npos);
}

}  // namespace
}  // namespace vexl::test
