// Pictures of windows for a person: the caption and frame drawn around the
// client area without moving it, owned popups composited into their owner's
// picture, message boxes as real windows, and italic text that looks the
// same whichever font variants a machine has.
#include "platform/gdi_surface.h"
#include "platform/machine.h"
#include "support/surface_ink.h"
#include "support/test_machine.h"
#include "ui_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace vexl::test {
namespace {

// Where a person finds the pictures: VEXL_UI_PICTURES when set.
void KeepPicture(windows::UiDriver& driver, HWND window, const std::string& name)
{
    // Pictures are written only when the variable is set; the folder is created first, and a
    // failed write fails the test.
    if (const char* folder = std::getenv("VEXL_UI_PICTURES")) {
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(driver.writePng(window, std::filesystem::path(folder) / (name + ".png")));
    }
}

// Paints the client straight through the window DC, outside WM_PAINT; every caller pumps first.
// The brush is deleted and the DC released before returning.
void FillClient(HWND window, COLORREF colour)
{
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

// How many pixels of the picture's rectangle have the colour.
int CountColour(const windows::WindowPicture& picture, const RECT& area, COLORREF colour)
{
    // The area is half-open, [left, right) by [top, bottom), in picture coordinates, so the
    // client's offset must already be added in.
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) count += picture.at(x, y) == colour ? 1 : 0;
    }
    return count;
}

class WindowPictures : public UiTest {};

TEST_F(WindowPictures, TheFrameAndCaptionGrowThePictureAroundAClientThatStaysWhereItWas)
{
    // side is the frame width on each edge; captionBand is the extra height above the client. The
    // expected picture size is derived from both.
    struct Case {
        const char* name;
        DWORD style;
        int side;
        int captionBand;  // the bar and the line under it
    };
    const Case cases[] = {
        {"plain popup", WS_POPUP, 0, 0},
        {"thin border", WS_POPUP | WS_BORDER, 1, 0},
        {"dialog frame", WS_POPUP | WS_DLGFRAME, 3, 0},
        {"caption", WS_POPUP | WS_CAPTION | WS_SYSMENU, 3, 19},
        {"sizing frame", WS_OVERLAPPEDWINDOW, 4, 19},
    };
    const COLORREF fill = RGB(0, 160, 80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position and size given here are those of the client, which the checks below expect
        // to stay where they were put.
        HWND top = CreateWindowExW(0, u"Recorder", u"Settings for the printer", c.style | WS_VISIBLE, 120, 80, 300,
                                   200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(top, nullptr);
        driver.pumpUntilIdle();
        FillClient(top, fill);

        // The layout is as it was: the client is the whole window.
        RECT client{}, window{};
        GetClientRect(top, &client);
        GetWindowRect(top, &window);
        // GetClientRect and GetWindowRect give the unframed layout, so the frame exists only in
        // the picture.
        EXPECT_EQ(client.right, 300);
        EXPECT_EQ(client.bottom, 200);
        EXPECT_EQ(window.left, 120);
        EXPECT_EQ(window.top, 80);
        EXPECT_EQ(driver.pixel(top, 0, 0), fill);

        const windows::WindowPicture picture = driver.picture(top);
        // For the sizing frame, 300 + 2 * 4 = 308 wide and 200 + 2 * 4 + 19 = 227 tall, with the
        // client at (4, 23).
        EXPECT_EQ(picture.width, 300 + 2 * c.side);
        EXPECT_EQ(picture.height, 200 + 2 * c.side + c.captionBand);
        EXPECT_EQ(picture.client.x, c.side);
        EXPECT_EQ(picture.client.y, c.side + c.captionBand);
        EXPECT_EQ(picture.at(picture.client.x, picture.client.y), fill);
        // The client's far corner, (299, 199) from its origin, must still hold the fill, so the
        // frame takes no pixels from the client.
        EXPECT_EQ(picture.at(picture.client.x + 299, picture.client.y + 199), fill);
        if (c.side > 0) {
            // A pixel on the left edge halfway down lies in the frame, so it must differ from the
            // fill whenever there is a frame.
            EXPECT_NE(picture.at(0, picture.height / 2), fill);
        }
        if (c.captionBand > 0) {
            // The caption colours depend on whether this window is the active one, so the expected
            // colours are chosen from that.
            const bool active = GetActiveWindow() == top;
            // The bar starts in the caption colour and carries the title.
            EXPECT_EQ(picture.at(c.side, c.side + 9), GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
            const RECT title{c.side, c.side, c.side + 200, c.side + 18};
            // More than 20 pixels of caption text colour in the band's first 200 by 18 pixels show
            // the title was drawn.
            EXPECT_GT(CountColour(picture, title, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT)),
                      20);
            KeepPicture(driver, top, "captioned-window");
        }
        DestroyWindow(top);
    }
}

TEST_F(WindowPictures, ChildWindowsGetNoFrameOfTheirOwn)
{
    HWND top = CreateWindowExW(0, u"Recorder", u"Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
    HWND inner = child(top, u"Recorder", WS_CAPTION | WS_BORDER, 10, 10, 50, 40, 7);
    driver.pumpUntilIdle();
    FillClient(top, RGB(255, 255, 255));
    FillClient(inner, RGB(200, 0, 0));
    // A picture taken through the child is its top-level window's.
    const windows::WindowPicture picture = driver.picture(inner);
    // 206 is 200 plus two 3-pixel sides of the owner's caption frame; the child's caption and
    // border styles add nothing.
    EXPECT_EQ(picture.width, 206);
    EXPECT_EQ(picture.at(picture.client.x + 10, picture.client.y + 10), RGB(200, 0, 0));
    // One pixel left of the child's origin is the owner's white, so the child draws no border in
    // the picture.
    EXPECT_EQ(picture.at(picture.client.x + 9, picture.client.y + 10), RGB(255, 255, 255));
}

TEST_F(WindowPictures, ADroppedComboListShowsInItsOwnersPictureEvenBelowTheOwner)
{
    HWND top = CreateWindowExW(0, u"Recorder", u"Paper", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100,
                               240, 60, nullptr, nullptr, nullptr, nullptr);
    HWND combo = child(top, u"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 20, 150, 120, 40);
    for (const char16_t* row : {u"Letter", u"Legal", u"A4", u"A5", u"B5"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    // Row 2 ("A4") is selected, so it should show in the highlight colour once the list drops.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    driver.pumpUntilIdle();
    const windows::WindowPicture closed = driver.picture(top);

    driver.click(combo);
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The dropped list is taken as the topmost window.
    HWND list = driver.topWindows().front();
    const RECT listRect = driver.rect(list);
    const RECT topRect = driver.rect(top);
    ASSERT_GT(listRect.bottom, topRect.bottom);  // the list hangs below the owner

    const windows::WindowPicture picture = driver.picture(top);
    EXPECT_EQ(picture.width, closed.width);
    // The picture grows to the list's bottom border; the client stays put.
    EXPECT_EQ(picture.height, closed.height + (listRect.bottom + 1 - (topRect.bottom + 3)));
    EXPECT_EQ(picture.client.x, closed.client.x);
    EXPECT_EQ(picture.client.y, closed.client.y);
    // Maps a point given relative to rectangle r into picture coordinates, taking topRect's corner
    // to be the client's corner in the picture.
    const auto at = [&](const RECT& r, int x, int y) {
        return picture.at(picture.client.x + r.left - topRect.left + x, picture.client.y + r.top - topRect.top + y);
    };
    // The list's border, its selected row and a row below the owner.
    EXPECT_EQ(at(listRect, -1, 10), GetSysColor(COLOR_WINDOWFRAME));
    const int height = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // Row y starts at y * height, so 2 * height + 1 falls inside the selected row 2, and 4 *
    // height + 1 inside row 4, the last one.
    EXPECT_EQ(at(listRect, 1, 2 * height + 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(at(listRect, 1, 4 * height + 1), GetSysColor(COLOR_WINDOW));
    KeepPicture(driver, top, "dropped-combo");

    // Escape closes the list, and the picture shrinks back to the closed size.
    driver.key(VK_ESCAPE, true);
    EXPECT_EQ(driver.picture(top).height, closed.height);
}

TEST_F(WindowPictures, AnOwnedHoverPopupShowsOverItsOwner)
{
    HWND top = topLevel(100, 100, 300, 200);
    driver.pumpUntilIdle();
    FillClient(top, RGB(255, 255, 255));
    HWND popup = CreateWindowExW(0, u"Recorder", u"", WS_POPUP | WS_BORDER | WS_VISIBLE, 150, 150, 60, 20, top,
                                 nullptr, nullptr, nullptr);
    driver.pumpUntilIdle();
    FillClient(popup, GetSysColor(COLOR_INFOBK));
    const windows::WindowPicture picture = driver.picture(top);
    EXPECT_EQ(picture.width, 300);
    // The popup sits 50 pixels right of and below the owner, which has no frame here, so (55, 55)
    // is inside the popup's client.
    EXPECT_EQ(picture.at(50 + 5, 50 + 5), GetSysColor(COLOR_INFOBK));
    // The popup's one-pixel border lies just outside its client, at x = 49; x = 47 lies beyond it,
    // on the owner's white.
    EXPECT_EQ(picture.at(49, 55), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(picture.at(47, 55), RGB(255, 255, 255));
    ShowWindow(popup, SW_HIDE);
    // A hidden popup is left out of its owner's picture.
    EXPECT_EQ(driver.picture(top).at(55, 55), RGB(255, 255, 255));
}

// ---- Message boxes -------------------------------------------------------------------

TEST_F(WindowPictures, AMessageBoxIsAWindowWithItsButtonsThatTheDriverPresses)
{
    struct Case {
        UINT type;
        std::vector<int> buttons;
        int press;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, {IDOK}, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, IDNO},
        {MB_YESNOCANCEL | MB_ICONERROR, {IDYES, IDNO, IDCANCEL}, IDYES},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
        {MB_RETRYCANCEL | MB_ICONWARNING, {IDRETRY, IDCANCEL}, IDRETRY},
    };
    HWND top = CreateWindowExW(0, u"Recorder", u"Printer settings", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100,
                               420, 300, nullptr, nullptr, nullptr, nullptr);
    driver.pumpUntilIdle();
    const std::u16string text =
        u"The paper size does not fit the tray chosen. Choose another tray, or another paper size that the tray "
        u"holds, then print again.";
    int shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The callback runs while MessageBoxW's modal loop shows a box with this caption. Pressing
        // a button inside it is what makes MessageBoxW return.
        driver.onDialogCaption(u"Paper", [&](HWND box) {
            ++shown;
            // While the box is up, its owner is disabled and the box is the topmost window.
            EXPECT_FALSE(IsWindowEnabled(top));
            EXPECT_EQ(driver.topWindows().front(), box);
            EXPECT_EQ(GetWindow(box, GW_OWNER), top);
            std::vector<int> ids;
            // The Button children's IDs are collected in child order, so both which buttons exist
            // and their order are checked.
            for (HWND item : driver.children(box)) {
                WCHAR name[16] = {};
                GetClassNameW(item, name, 16);
                if (std::u16string(name) == u"Button") ids.push_back(GetDlgCtrlID(item));
            }
            EXPECT_EQ(ids, c.buttons);
            // The text is wrapped into several lines inside the box.
            HWND label = nullptr;
            for (HWND item : driver.children(box)) {
                if (driver.text(item) == text) label = item;
            }
            ASSERT_NE(label, nullptr);
            const RECT labelRect = driver.rect(label);
            // A label at least 26 pixels tall in a box under 500 wide means the long text has been
            // wrapped.
            EXPECT_GE(labelRect.bottom - labelRect.top, 2 * 13);
            const RECT boxRect = driver.rect(box);
            EXPECT_LT(boxRect.right - boxRect.left, 500);
            // The box shows in its owner's picture with its caption.
            const windows::WindowPicture picture = driver.picture(top);
            const RECT topRect = driver.rect(top);
            // Ten pixels above the box's client is inside its caption, which is drawn in the
            // active colour in the owner's picture.
            EXPECT_EQ(picture.at(picture.client.x + boxRect.left - topRect.left,
                                 picture.client.y + boxRect.top - topRect.top - 10),
                      GetSysColor(COLOR_ACTIVECAPTION));
            if (c.type == (MB_YESNO | MB_ICONWARNING)) {
                KeepPicture(driver, top, "message-box-over-owner");
                KeepPicture(driver, box, "message-box");
            }
            driver.pressButton(box, c.press);
        });
        // MessageBoxW returns the pressed button's ID. Afterwards the owner is enabled again and
        // the log records the answer and caption.
        EXPECT_EQ(MessageBoxW(top, text.c_str(), u"Paper", c.type), c.press);
        EXPECT_TRUE(IsWindowEnabled(top));
        ASSERT_FALSE(driver.messageBoxLog().empty());
        EXPECT_EQ(driver.messageBoxLog().back().answer, c.press);
        EXPECT_EQ(driver.messageBoxLog().back().caption, u"Paper");
    }
    // Each case showed its box exactly once, and only the owner is left standing at the end.
    EXPECT_EQ(shown, static_cast<int>(std::size(cases)));
    EXPECT_EQ(driver.topWindows().size(), 1u);
}

// A box's buttons are written in the language of the machine's locale, as
// the system writes them.
TEST_F(WindowPictures, AMessageBoxsButtonsSpeakTheMachinesLanguage)
{
    struct Case {
        LCID locale;
        UINT type;
        std::vector<std::u16string> buttons;
    };
    const Case cases[] = {
        {0x0409, MB_YESNOCANCEL | MB_HELP, {u"&Yes", u"&No", u"Cancel", u"Help"}},
        {0x0407, MB_YESNOCANCEL | MB_HELP, {u"&Ja", u"&Nein", u"Abbrechen", u"Hilfe"}},
        {0x0407, MB_ABORTRETRYIGNORE, {u"&Abbrechen", u"&Wiederholen", u"&Ignorieren"}},
        {0x0407, MB_CANCELTRYCONTINUE, {u"Abbrechen", u"&Wiederholen", u"&Weiter"}},
        {0x0407, MB_OKCANCEL, {u"OK", u"Abbrechen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        machine::Profile profile;
        profile.locale = c.locale;
        // The machine is built per case from a profile with that locale and lasts for one
        // iteration, so each box is made under its own locale.
        TestMachine machine(profile);
        HWND top = topLevel();
        driver.pumpUntilIdle();
        std::vector<std::u16string> texts;
        driver.onDialogCaption(u"Sprache", [&](HWND box) {
            // The first Button child's ID is kept so the box can be closed whatever buttons the
            // type gives; a real control ID is never 0, so 0 means none seen yet.
            int first = 0;
            for (HWND item : driver.children(box)) {
                WCHAR name[16] = {};
                GetClassNameW(item, name, 16);
                if (std::u16string(name) != u"Button") continue;
                texts.push_back(driver.text(item));
                if (first == 0) first = GetDlgCtrlID(item);
            }
            if (c.locale == 0x0407 && (c.type & MB_HELP)) KeepPicture(driver, box, "message-box-german");
            driver.pressButton(box, first);
        });
        MessageBoxW(top, u"Einstellungen speichern?", u"Sprache", c.type);
        // Expected texts keep their accelerator ampersands.
        EXPECT_EQ(texts, c.buttons);
        DestroyWindow(top);
    }
}

TEST_F(WindowPictures, EachStandardIconDrawsItsOwnShape)
{
    HWND top = topLevel();
    driver.pumpUntilIdle();
    struct Case {
        UINT icon;
        COLORREF mark;  // a colour only that icon has
    };
    const Case cases[] = {
        {MB_ICONERROR, RGB(204, 0, 0)},
        {MB_ICONWARNING, RGB(255, 204, 0)},
        {MB_ICONINFORMATION, RGB(0, 64, 192)},
        {MB_ICONQUESTION, RGB(0, 0, 192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        driver.onDialogCaption(u"Icon", [&](HWND box) {
            const windows::WindowPicture picture = driver.picture(box);
            // The icon is checked in a 32 by 32 square 11 pixels in from the box's client corner.
            const RECT icon{picture.client.x + 11, picture.client.y + 11, picture.client.x + 43, picture.client.y + 43};
            for (const Case& other : cases) {
                // Every mark colour appears in more than 20 pixels of its own icon and at most 20
                // of any other, so each icon is told apart from the other three.
                EXPECT_EQ(CountColour(picture, icon, other.mark) > 20, other.icon == c.icon) << other.icon;
            }
            driver.pressButton(box, IDOK);
        });
        EXPECT_EQ(MessageBoxW(top, u"Done.", u"Icon", MB_OK | c.icon), IDOK);
    }
}

TEST_F(WindowPictures, EscapeAnswersABoxWithCancelOrOnlyOkAndNoOtherBox)
{
    HWND top = topLevel();
    driver.pumpUntilIdle();
    // Escape answers IDCANCEL when the box has a Cancel button, and IDOK for a box with only OK.
    driver.onDialogCaption(u"Question", [&](HWND) { driver.key(VK_ESCAPE, true); });
    EXPECT_EQ(MessageBoxW(top, u"Keep it?", u"Question", MB_YESNOCANCEL), IDCANCEL);
    driver.onDialogCaption(u"Note", [&](HWND) { driver.key(VK_ESCAPE, true); });
    EXPECT_EQ(MessageBoxW(top, u"Saved.", u"Note", MB_OK), IDOK);
    driver.onDialogCaption(u"Choice", [&](HWND box) {
        // A Yes/No box has neither Cancel nor a lone OK, so Escape leaves it open and a button
        // must be pressed.
        driver.key(VK_ESCAPE, true);
        EXPECT_TRUE(IsWindow(box));
        driver.pressButton(box, IDYES);
    });
    EXPECT_EQ(MessageBoxW(top, u"Replace it?", u"Choice", MB_YESNO | MB_DEFBUTTON2), IDYES);
}

TEST_F(WindowPictures, ScriptedAnswersAreWindowsTooAndAShownBoxLeftAloneFails)
{
    HWND top = topLevel();
    HWND field = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, top, nullptr, nullptr,
                                 nullptr);
    driver.pumpUntilIdle();
    driver.setFocus(field);
    // An answer of the script: the box is built and painted as the window it
    // is, on top of its owner, but runs no dialog script, leaves its owner
    // enabled and the focus where it was, and is gone after it answers.
    std::vector<HWND> seen;
    // The hook runs for a box answered by the script, before it answers. It checks that the owner
    // stays enabled, the focus stays on the field, and the box is drawn over the owner.
    driver.onMessageBoxUp([&](HWND box) {
        seen.push_back(box);
        EXPECT_EQ(GetWindow(box, GW_OWNER), top);
        EXPECT_TRUE(IsWindowEnabled(top));
        EXPECT_EQ(driver.focus(), field);
        std::vector<std::u16string> texts;
        for (HWND item : driver.children(box)) texts.push_back(driver.text(item));
        // The first child has empty text and comes before the message and the two buttons.
        EXPECT_EQ(texts, (std::vector<std::u16string>{u"", u"Replace the file?", u"&Yes", u"&No"}));
        const windows::WindowPicture picture = driver.picture(top);
        const RECT boxRect = driver.rect(box);
        const RECT topRect = driver.rect(top);
        const POINT at{picture.client.x + boxRect.left - topRect.left, picture.client.y + boxRect.top - topRect.top};
        EXPECT_EQ(picture.at(at.x, at.y - 10), GetSysColor(COLOR_ACTIVECAPTION));
        const RECT icon{at.x + 11, at.y + 11, at.x + 43, at.y + 43};
        // 0,0,192 is the mark colour of the question icon in the icon test above.
        EXPECT_GT(CountColour(picture, icon, RGB(0, 0, 192)), 20);  // the question mark's ring
        KeepPicture(driver, top, "answered-message-box");
    });
    driver.onMessageBox(u"Replace", IDNO);
    // The scripted answer keyed on "Replace" answers this box, so the caption script for "Never"
    // must never run.
    driver.onDialogCaption(u"Never", [&](HWND) { ADD_FAILURE() << "a scripted box ran a dialog script"; });
    EXPECT_EQ(MessageBoxW(top, u"Replace the file?", u"Never", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(driver.messageBoxLog().back().answer, IDNO);
    ASSERT_EQ(seen.size(), 1u);
    // After answering, the box window is destroyed and the focus is back on the field.
    EXPECT_FALSE(IsWindow(seen[0]));
    EXPECT_EQ(driver.focus(), field);
    EXPECT_EQ(driver.topWindows().size(), 1u);
    // The hook is removed so it does not run for the box below.
    driver.onMessageBoxUp(nullptr);

    // A script that presses nothing: the loop fails instead of waiting.
    expectFailure = true;
    driver.onDialogCaption(u"Stuck", [&](HWND) {});
    // With nothing pressed, the loop gives up, MessageBoxW returns 0, and the failure text names
    // the caption in quotes.
    EXPECT_EQ(MessageBoxW(top, u"Go on?", u"Stuck", MB_OKCANCEL), 0);
    ASSERT_FALSE(driver.failures().empty());
    EXPECT_NE(driver.failures().back().find("\"Stuck\""), std::string::npos);
    EXPECT_TRUE(IsWindowEnabled(top));
}

// ---- Italic ----------------------------------------------------------------------------

// The surface's picture of a word in italic drawn on the current machine.
std::vector<COLORREF> ItalicWord(HBITMAP& surface)
{
    // The caller owns the surface returned through the reference and must delete it.
    surface = gdi::CreateSurface(160, 40);
    HDC dc = gdi::GetSurfaceDC(surface, {0, 0}, nullptr, nullptr);
    LOGFONTW lf{};
    // A negative height asks GDI for a 24-pixel character height, not a cell height.
    lf.lfHeight = -24;
    lf.lfItalic = TRUE;
    const std::u16string_view face = u"Arial";
    // lf is zero-initialised and "Arial" is shorter than lfFaceName, so the copied name stays
    // null-terminated.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    const HGDIOBJ old = SelectObject(dc, font);
    // A transparent background means only the glyphs' ink differs from the surface's initial
    // pixels.
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 4, 4, u"Ill", 3);
    SelectObject(dc, old);
    DeleteObject(font);
    gdi::ReleaseSurfaceDC(dc);
    std::vector<COLORREF> pixels;
    // Pixels are stored row by row, index y * 160 + x, so two drawings can be compared whole.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 160; ++x) pixels.push_back(gdi::SurfacePixel(surface, x, y));
    }
    return pixels;
}

// The mean column of the ink in the rows [from, to).
double InkColumn(HBITMAP surface, int from, int to)
{
    double sum = 0;
    int count = 0;
    for (int y = from; y < to; ++y) {
        // Only the first 30 columns are scanned, which cover the "I" drawn at x = 4.
        for (int x = 0; x < 30; ++x) {
            if (gdi::SurfacePixel(surface, x, y) != RGB(255, 255, 255)) {
                sum += x;
                ++count;
            }
        }
    }
    // Returns -1 when the rows have no ink.
    return count > 0 ? sum / count : -1;
}

TEST(ItalicText, IsSlantedFromTheUprightFaceWhateverVariantsTheFontFolderHolds)
{
    TemporaryFolder onlyUpright("vexl-fonts");
    machine::Profile full;
    // The cleared font list makes every face come from the profile's single font file.
    full.fonts.clear();  // every face drawn with the profile's font file
    std::filesystem::copy_file(std::filesystem::path(full.fontFolder) / (full.fontFile + ".ttf"),
                               onlyUpright / (full.fontFile + ".ttf"));
    machine::Profile bare = full;
    // bare differs only in its font folder, which holds just the copied upright file.
    bare.fontFolder = onlyUpright.path().string();

    HBITMAP fromFull = nullptr, fromBare = nullptr;
    std::vector<COLORREF> withVariants, withoutVariants;
    {
        TestMachine machine(full);
        withVariants = ItalicWord(fromFull);
        // The "I" leans right: its top sits further right than its foot.
        EXPECT_GT(InkColumn(fromFull, 4, 12), InkColumn(fromFull, 20, 28) + 2);
        if (const char* folder = std::getenv("VEXL_UI_PICTURES"))
            gdi::WritePng(fromFull, std::filesystem::path(folder) / "italic.png");
    }
    {
        TestMachine machine(bare);
        withoutVariants = ItalicWord(fromBare);
    }
    // Both machines must give identical pixels, so italic is made the same way whether or not the
    // variants are present.
    EXPECT_TRUE(withVariants == withoutVariants);
    gdi::DeleteSurface(fromFull);
    gdi::DeleteSurface(fromBare);
}

}  // namespace
}  // namespace vexl::test
