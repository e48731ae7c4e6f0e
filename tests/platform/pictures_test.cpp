// Pictures of resource libraries: bitmaps through their colour tables, icons
// with their masks, picture statics named by ordinal, and the display DC.
#include "platform/gdi.h"
#include "platform/win32.h"
#include "platform/windows.h"
#include "support/filled_canvas.h"
#include "support/test_machine.h"
#include "ui_fixture.h"

#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kTestResources[] = u"C:\\WINDOWS\\system32\\TESTRES.DLL";
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// The background differs from both picture colours, so any pixel left undrawn shows as green.
constexpr COLORREF kGreen = RGB(0, 160, 0);

// A memory DC on a 40 by 40 bitmap of one colour.
class Canvas : public FilledCanvas {
public:
    explicit Canvas(COLORREF color) : FilledCanvas(40, 40, color) {}
};

// Loads the test library as a data file for its resources; ui_ reads window pixels and counts GDI
// objects left alive.
class PicturesTest : public MachineTest {
protected:
    void SetUp() override
    {
        machine::InstallFile(VEXL_TESTRES_FILE, kTestResources);
        module_ = LoadLibraryExW(kTestResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }

    HMODULE module_ = nullptr;
    windows::UiDriver ui_;
};

// The 2 by 2 pictures of the test library: white and black on the diagonals.
void ExpectChecker(const std::vector<COLORREF>& pixels)
{
    // Pixels come in the order (0,0), (1,0), (0,1), (1,1), so white is on one diagonal and black
    // on the other.
    EXPECT_EQ(pixels, (std::vector<COLORREF>{kWhite, kBlack, kBlack, kWhite}));
}

TEST_F(PicturesTest, BitmapsAndIconsOfALibraryDrawAsStored)
{
    HBITMAP bitmap = LoadBitmapW(module_, MAKEINTRESOURCEW(300));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    {
        Canvas canvas(kGreen);
        // A separate memory DC holds the bitmap so that its own pixels can be read.
        HDC memory = CreateCompatibleDC(canvas.dc());
        const HGDIOBJ old = SelectObject(memory, bitmap);
        ExpectChecker({GetPixel(memory, 0, 0), GetPixel(memory, 1, 0), GetPixel(memory, 0, 1), GetPixel(memory, 1, 1)});
        // The old object is put back before DeleteDC, so the bitmap is no longer selected when it
        // is deleted below.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EXPECT_TRUE(DeleteObject(bitmap));

    EXPECT_EQ(ui_.gdiLeaks(), 0u);

    // An icon is loaded once; at its own size and stretched to 32 pixels.
    HICON icon = LoadIconW(module_, MAKEINTRESOURCEW(301));
    ASSERT_NE(icon, nullptr);
    // A second load returns the same handle, so the icon is shared.
    EXPECT_EQ(LoadIconW(module_, MAKEINTRESOURCEW(301)), icon);
    Canvas canvas(kGreen);
    // A size of 0 by 0 draws at the icon's own 2 by 2 size, which leaves (2,0) green.
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    ExpectChecker({canvas.at(0, 0), canvas.at(1, 0), canvas.at(0, 1), canvas.at(1, 1)});
    EXPECT_EQ(canvas.at(2, 0), kGreen);
    // DrawIcon stretches the icon to 32 pixels at (4,4), covering 4 to 35. Its top row is white
    // then black, so (35,4) is black and (36,4) is outside.
    ASSERT_TRUE(DrawIcon(canvas.dc(), 4, 4, icon));
    EXPECT_EQ(canvas.at(4, 4), kWhite);
    EXPECT_EQ(canvas.at(35, 4), kBlack);
    EXPECT_EQ(canvas.at(36, 4), kGreen);
    // A shared icon outlives DestroyIcon; a wrong handle fails.
    EXPECT_TRUE(DestroyIcon(icon));
    // Drawing still succeeds after DestroyIcon, which shows that the shared handle stayed valid.
    EXPECT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(0x1234)));
    EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Id 300 names a bitmap, so loading it as an icon finds nothing.
    EXPECT_EQ(LoadIconW(module_, MAKEINTRESOURCEW(300)), nullptr);
}

TEST_F(PicturesTest, TheMaskOfAnIconLetsTheBackgroundShow)
{
    HICON error = LoadIconW(nullptr, IDI_ERROR);
    ASSERT_NE(error, nullptr);
    Canvas canvas(kGreen);
    ASSERT_TRUE(DrawIcon(canvas.dc(), 0, 0, error));
    // The corner lies where the icon's mask is transparent, so the background shows through.
    EXPECT_EQ(canvas.at(0, 0), kGreen);     // outside the disc
    EXPECT_NE(canvas.at(16, 4), kGreen);    // on it
    Canvas maskOnly(kGreen);
    // With DI_MASK only the mask is drawn: transparent parts leave green and opaque parts turn
    // black.
    ASSERT_TRUE(DrawIconEx(maskOnly.dc(), 0, 0, error, 0, 0, 0, nullptr, DI_MASK));
    EXPECT_EQ(maskOnly.at(0, 0), kGreen);
    EXPECT_EQ(maskOnly.at(16, 4), kBlack);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

TEST_F(PicturesTest, PictureStaticsShowTheOrdinalTheirTemplateNames)
{
    // With a null dialog procedure, the template's statics must load their images by ordinal from
    // module_.
    HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(103), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    HWND bitmapStatic = GetDlgItem(dialog, 1031);
    HWND iconStatic = GetDlgItem(dialog, 1032);
    EXPECT_NE(SendMessageW(bitmapStatic, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    // The icon static holds the same shared handle that LoadIconW returns.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(iconStatic, STM_GETICON, 0, 0)),
              LoadIconW(module_, MAKEINTRESOURCEW(301)));
    RECT rect{};
    GetClientRect(bitmapStatic, &rect);
    // The bitmap static is sized to its 2-pixel bitmap and the icon static to 32 pixels.
    EXPECT_EQ(rect.right, 2);
    GetClientRect(iconStatic, &rect);
    EXPECT_EQ(rect.right, 32);
    ShowWindow(dialog, SW_SHOW);
    ui_.pumpUntilIdle();
    ExpectChecker({ui_.pixel(bitmapStatic, 0, 0), ui_.pixel(bitmapStatic, 1, 0), ui_.pixel(bitmapStatic, 0, 1),
                   ui_.pixel(bitmapStatic, 1, 1)});
    // The icon is painted stretched to 32, so its top-left is white and its top-right at 31 is
    // black.
    EXPECT_EQ(ui_.pixel(iconStatic, 0, 0), kWhite);
    EXPECT_EQ(ui_.pixel(iconStatic, 31, 0), kBlack);
    DestroyWindow(dialog);
    EXPECT_EQ(ui_.gdiLeaks(), 0u);
}

TEST_F(PicturesTest, TheDisplayDcIsMadeByNameAndDeleted)
{
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    // HORZRES of the display DC equals the screen width.
    EXPECT_EQ(GetDeviceCaps(display, HORZRES), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_TRUE(DeleteDC(display));
    HDC byDevice = CreateDCW(nullptr, u"\\\\.\\DISPLAY1", nullptr, nullptr);
    ASSERT_NE(byDevice, nullptr);
    EXPECT_TRUE(DeleteDC(byDevice));
    // No printer is set up in this fixture, so a printer DC cannot be made.
    EXPECT_EQ(CreateDCW(u"WINSPOOL", u"Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(ui_.gdiLeaks(), 0u);
}

}  // namespace
}  // namespace vexl::test
