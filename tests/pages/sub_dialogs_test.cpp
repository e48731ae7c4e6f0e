// The page engine's shared helpers, sub-dialogs and the settings-file hook.
#include "ui/pages/sub_dialogs.h"

#include "common/storage/resources.h"
#include "platform/files.h"
#include "platform/gdi_surface.h"
#include "platform/property_sheets.h"
#include "support/test_machine.h"
#include "ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vexl::ui {
namespace {

using test::MachineTest;

TEST(CellSizeTable, AnswersTheFirstRowOfEachIdAndNothingForOthers)
{
    struct Case {
        std::uint16_t id;
        int width;
        int height;
    };
    for (const Case& c : {Case{2001, 108, 107}, Case{2466, 77, 78}, Case{2087, 91, 51}, Case{2457, 42, 42},
                          Case{2817, 16, 16}, Case{2809, 16, 16}, Case{2009, 16, 14}, Case{1121, 16, 14},
                          Case{3225, 16, 14}}) {
        const CellSize* row = FindCellSize(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->width, c.width) << c.id;
        EXPECT_EQ(row->height, c.height) << c.id;
    }
    EXPECT_EQ(FindCellSize(0), nullptr);
    EXPECT_EQ(FindCellSize(2002), nullptr);
    int known = 0;
    for (std::uint32_t id = 1; id < 0x10000; ++id) known += FindCellSize(static_cast<std::uint16_t>(id)) ? 1 : 0;
    // The package's rows, with the chapter dialog's print side.
    EXPECT_EQ(known, 113);
}

TEST(PageHelpers, ExtraDataOnlyOfTheAskedKind)
{
    std::uint16_t data[] = {3, 10, 20};
    PageItem item{};
    EXPECT_EQ(GetItemExtraData(&item, 3), nullptr);
    item.extraData = data;
    EXPECT_EQ(GetItemExtraData(&item, 3), data);
    EXPECT_EQ(GetItemExtraData(&item, 5), nullptr);
    EXPECT_EQ(GetItemExtraData(nullptr, 3), nullptr);
}

TEST(PageHelpers, NotifyCodeIsTheHighWordAndHandlesCompareWhole)
{
    EXPECT_EQ(GetNotifyCode(MAKEWPARAM(2102, 9), 0), 9);
    // Two handles that agree in their low 32 bits are still different.
    std::intptr_t a = static_cast<std::intptr_t>(0x0000000100001234LL);
    std::intptr_t b = static_cast<std::intptr_t>(0x0000000200001234LL);
    EXPECT_FALSE(IsSameValue(nullptr, a, b));
    EXPECT_TRUE(IsSameValue(nullptr, a, a));
}

class PaintHelpers : public MachineTest {};

TEST_F(PaintHelpers, SolidRectangleFillsAndDeletesItsObjects)
{
    HBITMAP surface = gdi::CreateSurface(20, 20);
    HDC dc = gdi::GetSurfaceDC(surface, POINT{0, 0}, nullptr, nullptr);
    gdi::Accounting before = gdi::GetAccounting();
    RECT area{2, 2, 10, 10};
    FillSolidRect(dc, &area, RGB(10, 200, 30));
    gdi::Accounting after = gdi::GetAccounting();
    EXPECT_EQ(gdi::SurfacePixel(surface, 2, 2), RGB(10, 200, 30));
    EXPECT_EQ(gdi::SurfacePixel(surface, 9, 9), RGB(10, 200, 30));
    EXPECT_EQ(gdi::SurfacePixel(surface, 10, 10), RGB(255, 255, 255));
    EXPECT_EQ(after.objectsCreated - before.objectsCreated, after.objectsDeleted - before.objectsDeleted);

    SIZE size{};
    MeasureText(dc, u"Paper", &size);
    EXPECT_GT(size.cx, 0);
    SIZE average{};
    MeasureText(dc, nullptr, &average);
    EXPECT_GT(average.cx, 0);
    EXPECT_GT(average.cy, 0);
    gdi::ReleaseSurfaceDC(dc);
    gdi::DeleteSurface(surface);
}

TEST_F(PaintHelpers, PaintSlotIsNeitherReplacedNorReleased)
{
    ContextWorkArea work{};
    DriverContext context{};
    context.workArea = &work;
    HBITMAP surface = gdi::CreateSurface(8, 8);
    HDC painting = gdi::GetSurfaceDC(surface, POINT{0, 0}, nullptr, nullptr);
    work.pageEngine.paintDc = painting;
    EXPECT_EQ(GetPaintDC(&context, nullptr), painting);
    long released = gdi::GetAccounting().dcsReleased;
    ReleasePaintDC(&context, nullptr, painting);
    EXPECT_EQ(gdi::GetAccounting().dcsReleased, released);
    gdi::ReleaseSurfaceDC(painting);
    gdi::DeleteSurface(surface);
}

TEST(ConflictGuard, ClearedByClosingCommandsAndSheetEndsOnly)
{
    ContextWorkArea work{};
    DriverContext context{};
    context.workArea = &work;
    struct Case {
        UINT message;
        WPARAM wParam;
        UINT code;
        BOOL force;
        bool cleared;
    };
    const Case cases[] = {
        {WM_COMMAND, IDOK, 0, FALSE, true},      {WM_COMMAND, IDCANCEL, 0, FALSE, true},
        {WM_COMMAND, IDYES, 0, FALSE, true},     {WM_COMMAND, IDNO, 0, FALSE, true},
        {WM_COMMAND, IDCLOSE, 0, FALSE, true},   {WM_COMMAND, 3, 0, FALSE, false},
        {WM_COMMAND, 5, 0, FALSE, false},        {WM_COMMAND, MAKEWPARAM(2102, 1), 0, FALSE, false},
        {WM_NOTIFY, 0, PSN_APPLY, FALSE, true},  {WM_NOTIFY, 0, PSN_RESET, FALSE, true},
        {WM_NOTIFY, 0, PSN_SETACTIVE, FALSE, false}, {WM_PAINT, 0, 0, TRUE, true},
    };
    for (const Case& c : cases) {
        work.pageEngine.conflictGuard = 1;
        work.pageEngine.conflictGuardEntry = 0x40;
        NMHDR header{};
        header.code = c.code;
        ResetConflictGuard(&context, c.message, c.wParam, reinterpret_cast<LPARAM>(&header), c.force);
        EXPECT_EQ(work.pageEngine.conflictGuard == 0, c.cleared) << c.message << " " << c.wParam << " " << c.code;
        EXPECT_EQ(work.pageEngine.conflictGuardEntry == 0, c.cleared);
    }
    ResetConflictGuard(nullptr, WM_COMMAND, IDOK, 0, TRUE);
}

TEST_F(PaintHelpers, FilesOutsideTheAnsiCodePageStillExist)
{
    const char16_t* name = u"C:\\Temp\\Einstellung \u20AC \u6587.rst";
    CreateDirectoryW(u"C:\\Temp", nullptr);
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(CanOpenFile(name));
    EXPECT_FALSE(CanOpenFile(u"C:\\Temp\\missing.rst"));
    EXPECT_FALSE(CanOpenFile(u""));
    EXPECT_FALSE(CanOpenFile(nullptr));
}

TEST_F(PaintHelpers, SheetButtonDrawsATriangleForAnArrowCaptionAndNothingForAnEmptyOne)
{
    HBITMAP surface = gdi::CreateSurface(60, 30);
    HDC dc = gdi::GetSurfaceDC(surface, POINT{0, 0}, nullptr, nullptr);
    HWND button = CreateWindowExW(0, u"BUTTON", u"<", WS_VISIBLE | BS_OWNERDRAW, 0, 0, 60, 30, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    RECT area{0, 0, 60, 30};
    gdi::ClearTextLog();
    const gdi::Accounting before = gdi::GetAccounting();
    EXPECT_GT(PaintSheetButton(nullptr, nullptr, nullptr, button, dc, &area, 1, FALSE, FALSE), 0);
    const gdi::Accounting after = gdi::GetAccounting();
    EXPECT_TRUE(gdi::TextLog().empty());
    EXPECT_EQ(after.objectsCreated - before.objectsCreated, after.objectsDeleted - before.objectsDeleted);
    // The triangle points left: its tip at the middle of the left side is
    // filled, the right side's corners are not.
    EXPECT_EQ(gdi::SurfacePixel(surface, 30, 15), GetSysColor(COLOR_MENUTEXT));
    EXPECT_NE(gdi::SurfacePixel(surface, 5, 2), GetSysColor(COLOR_MENUTEXT));

    SetWindowTextW(button, u"");
    EXPECT_EQ(PaintSheetButton(nullptr, nullptr, nullptr, button, dc, &area, 2, TRUE, TRUE), 0);
    EXPECT_TRUE(gdi::TextLog().empty());
    SetWindowTextW(button, u"Details");
    EXPECT_GT(PaintSheetButton(nullptr, nullptr, nullptr, button, dc, &area, 2, FALSE, FALSE), 0);
    ASSERT_EQ(gdi::TextLog().size(), 1u);
    EXPECT_EQ(gdi::TextLog()[0].text, u"Details");
    DestroyWindow(button);
    gdi::ReleaseSurfaceDC(dc);
    gdi::DeleteSurface(surface);
}

class SubDialogs : public test::UiContextTest {};

TEST_F(SubDialogs, PresetFilesAreFoundHoweverTheirPathIsWrittenAndNeverWritten)
{
    CreateDirectoryW(u"C:\\Presets", nullptr);
    const char16_t* preset = u"C:\\Presets\\user0001.rst";
    HANDLE file = CreateFileW(preset, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    WritePrivateProfileStringW(section_.c_str(), u"Count", u"1", ini_.c_str());
    WritePrivateProfileStringW(section_.c_str(), u"PresetList0", preset, ini_.c_str());
    EXPECT_TRUE(IsPresetFileInUse(context_, preset));
    EXPECT_TRUE(IsPresetFileInUse(context_, u"c:/presets/./USER0001.RST"));
    EXPECT_FALSE(IsPresetFileInUse(context_, u"C:\\Presets\\user0002.rst"));
    HANDLE again = CreateFileW(preset, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(again, nullptr), 0u);
    CloseHandle(again);
}

TEST_F(SubDialogs, ADialogThatDoesNotOpenKeepsNothingWhateverTheFlagSaid)
{
    ASSERT_NE(context_->pageTable, nullptr);
    context_->currentPageId = 1002;
    context_->workArea->pageEngine.accepted = 1;  // left by an earlier OK
    EXPECT_EQ(LaunchSubDialog(context_, 0, 9999, nullptr), 0);
    EXPECT_EQ(context_->currentPageId, 1002);
    if (LoadUiResourceLibrary(context_) == nullptr) GTEST_SKIP() << "no UI resource library";
    // A page whose template the resource library lacks cannot open: the
    // context's copy of page 1017 is given an id that no template has.
    PageDesc* page = FindPage(context_, 1017);
    ASSERT_NE(page, nullptr);
    page->pageId = 1999;
    const int result = LaunchSubDialog(context_, 0, 1999, nullptr);
    page->pageId = 1017;
    EXPECT_LE(result, 0);
    EXPECT_EQ(context_->workArea->pageEngine.accepted, 0);
    EXPECT_EQ(context_->currentPageId, 1002);
}

}  // namespace
}  // namespace vexl::ui
