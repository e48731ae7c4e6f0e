// The page engine's shared helpers, sub-dialogs and the settings-file hook.
#include "ui/pages/sub_dialogs.h"

#include "platform/gdi_surface.h"
#include "support/test_machine.h"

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
                          Case{2817, 16, 16}, Case{2009, 16, 14}, Case{1121, 16, 14}, Case{3225, 16, 14}}) {
        const CellSize* row = FindCellSize(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->width, c.width) << c.id;
        EXPECT_EQ(row->height, c.height) << c.id;
    }
    EXPECT_EQ(FindCellSize(0), nullptr);
    EXPECT_EQ(FindCellSize(2002), nullptr);
    int known = 0;
    for (std::uint32_t id = 1; id < 0x10000; ++id) known += FindCellSize(static_cast<std::uint16_t>(id)) ? 1 : 0;
    EXPECT_EQ(known, 112);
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

}  // namespace
}  // namespace vexl::ui
