// The custom paper pages of the package printer: the unit dialog converts
// the job's custom size between 0.1 mm and 0.01 inch, the commands keep the
// lengths and widths in order and rebind the size dialog, the list dialog
// shows and edits the ten custom sizes, and a size typed in inches within
// the tray's limits, kept in a custom slot and chosen, is the page size of
// the printed job.
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/paper_values.h"
#include "common/core/unit_conversions.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_custom_paper.h"
#include "support/page_fixture.h"
#include "ui/features/module_custom_paper.h"
#include "ui/services/stored_presets.h"

#include "print_job.h"

#include <gtest/gtest.h>

#include <string>

namespace vexl::test {
namespace {

constexpr std::uint32_t kCustomPaper = 256;

std::uint32_t TenthsMmDots(std::uint32_t tenths)
{
    return UnitsToDots(kUnitTenthMm, tenths, kGeometryDpi);
}

class CustomPaperTest : public PageTest {
protected:
    void TearDown() override
    {
        SetPaperLimitTableGetter(nullptr);
        PageTest::TearDown();
    }

    int Command(std::uint16_t command) { return ui::CustomPaperModuleCommandUi(context_, command, nullptr); }
    std::uint32_t Get(std::uint16_t item) { return GetItemValue(context_, item); }
    void Set(std::uint16_t item, std::uint32_t value) { SetItemValue(context_, item, value); }

    // OK of the unit dialog as its page procedure offers it to the hooks.
    void PressUnitOk()
    {
        ui::CustomPaperModulePageHook(context_, FindPage(context_, ui::kDisplayUnitPage), nullptr, WM_COMMAND, IDOK, 0,
                                      nullptr);
    }

    void UseCustomPaperOfTheJob()
    {
        Set(dmPaperSize, kCustomPaper);
        Set(wdmInputFreeSizeType, 1);
    }
};

// A size at the description's default converts straight through the unit of
// display; any other size through 0.1 mm and 0.01 inch, and the way back is
// the first tenth of a millimetre that reaches the inch value again.
TEST_F(CustomPaperTest, TheUnitDialogConvertsTheJobSizeThroughTenthsOfAMillimetre)
{
    UseCustomPaperOfTheJob();
    Set(rdmPaperFreeSizeLength, TenthsMmDots(2100));
    Set(rdmPaperFreeSizeWidth, 9921);  // the description's default width
    Set(rdmDspUnit, 0);
    RunModalPage(ui::kDisplayUnitPage, [this](HWND page) {
        EXPECT_EQ(ui_.checked(Control(page, 2364)), BST_CHECKED);
        Click(page, 2367);
        WritePng(page, "custom_paper_unit");
        ui_.pressButton(page, IDOK);
    });
    EXPECT_EQ(Get(rdmDspUnit), 1u);
    EXPECT_EQ(Get(wdmDspUnit), 1u);
    EXPECT_EQ(Get(rdmPaperINCHLength), 826u);
    EXPECT_EQ(Get(rdmPaperINCHWidth), DotsToUnits(kUnitHundredthInch, 9921, kGeometryDpi));

    // Pressed again without a change of unit: nothing moves.
    Set(rdmPaperINCHLength, 900);
    PressUnitOk();
    EXPECT_EQ(Get(rdmPaperINCHLength), 900u);

    Set(rdmPaperINCHLength, 826);
    Set(rdmDspUnit, 0);
    PressUnitOk();
    EXPECT_EQ(Get(wdmDspUnit), 0u);
    EXPECT_EQ(Get(rdmPaperFreeSizeLength), TenthsMmDots(2099));
    EXPECT_EQ(Get(rdmPaperFreeSizeWidth), 9921u);  // at its default: left as it is
}

TEST_F(CustomPaperTest, TheInchSizeStaysWithinTheSizeDialogsRange)
{
    UseCustomPaperOfTheJob();
    // Beyond the description's largest custom length (20408 dots, 1701 hundredths of an inch).
    Set(rdmPaperFreeSizeLength, TenthsMmDots(5000));
    Set(rdmDspUnit, 1);
    PressUnitOk();
    EXPECT_EQ(Get(rdmPaperINCHLength), 1700u);
}

TEST_F(CustomPaperTest, OrderingExchangesALengthBelowItsWidthAndCachesTheSlotBeingEdited)
{
    context_->workArea->features.freeSizeCurrentRow = 3;
    Set(wdmFreeSizeLength, 4000);
    Set(wdmFreeSizeWidth, 9000);
    Set(rdmPaperFreeSizeLength, 5000);
    Set(rdmPaperFreeSizeWidth, 7000);
    Set(rdmPrintFreeSizeLength, 8000);
    Set(rdmPrintFreeSizeWidth, 6000);
    EXPECT_EQ(Command(202), 1);
    EXPECT_EQ(Get(wdmFreeSizeLength), 9000u);
    EXPECT_EQ(Get(wdmFreeSizeWidth), 4000u);
    EXPECT_EQ(context_->workArea->paperTable[3].length, 9000u);
    EXPECT_EQ(context_->workArea->paperTable[3].width, 4000u);
    EXPECT_EQ(Get(rdmPaperFreeSizeLength), 7000u);
    EXPECT_EQ(Get(rdmPaperFreeSizeWidth), 5000u);
    EXPECT_EQ(Get(rdmPrintFreeSizeLength), 8000u);  // already in order
    EXPECT_EQ(Command(199), 0);
    EXPECT_EQ(Command(206), 0);
}

TEST_F(CustomPaperTest, TheSizeDialogIsBoundToThePaperOrThePrintedSize)
{
    const struct {
        std::uint16_t control;
        std::uint16_t paper;
        std::uint16_t printed;
    } cases[] = {
        {2682, rdmPaperFreeSizeLength, rdmPrintFreeSizeLength}, {2687, rdmPaperFreeSizeLength, rdmPrintFreeSizeLength},
        {2691, rdmPaperFreeSizeWidth, rdmPrintFreeSizeWidth},   {2697, rdmPaperFreeSizeTray, rdmPrintFreeSizeTray},
        {2702, rdmPaperFreeSizeOrient, rdmPrintFreeSizeOrient}, {3073, wdmPaperFreeSizeOrient2, wdmPrintFreeSizeOrient2},
    };
    PageDesc* page = FindPage(context_, ui::kFreeSizeInputPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Command(201), 1);
    for (const auto& c : cases) {
        const PageItem* control = FindPageControl(context_, page, static_cast<std::int16_t>(c.control));
        ASSERT_NE(control, nullptr) << c.control;
        EXPECT_EQ(control->item->id, c.printed) << c.control;
    }
    EXPECT_EQ(Command(200), 1);
    for (const auto& c : cases)
        EXPECT_EQ(FindPageControl(context_, page, static_cast<std::int16_t>(c.control))->item->id, c.paper) << c.control;
}

// The list shows the ten custom sizes; the current row is highlighted
// whatever the list's selection; an edit goes into the current row; the
// Default button brings all ten back and returns to the first.
TEST_F(CustomPaperTest, TheListDialogEditsTheTenCustomSizes)
{
    Set(rdmDspUnit, 0);
    ui::LoadDefaultFreeSizes(context_);
    ASSERT_TRUE(ui::StoreFreeSizes(context_));
    HWND page = OpenPage(ui::kFreeSizeListPage);
    ASSERT_NE(page, nullptr);
    HWND list = Control(page, ui::kFreeSizeList);
    const std::vector<ULONG_PTR> names = ui_.rowData(list);
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), 109u);
    EXPECT_EQ(names.back(), 118u);
    EXPECT_EQ(context_->workArea->features.freeSizeCurrentRow, 0);

    SelectRow(page, ui::kFreeSizeList, 3);
    EXPECT_EQ(context_->workArea->features.freeSizeCurrentRow, 3);
    Type(page, 2220, u"250.0");
    Type(page, 2224, u"150.0");
    EXPECT_EQ(context_->workArea->paperTable[3].length, TenthsMmDots(2500));
    EXPECT_EQ(context_->workArea->paperTable[3].width, TenthsMmDots(1500));
    EXPECT_EQ(ui_.cursel(list), 3);

    // The highlight follows the current row, not the list's selection.
    SendMessageW(list, LB_SETCURSEL, 5, 0);
    InvalidateRect(list, nullptr, TRUE);
    Pump();
    RECT row3{}, row5{};
    SendMessageW(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row3));
    SendMessageW(list, LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&row5));
    EXPECT_EQ(ui_.pixel(list, row3.right - 2, row3.top + 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(ui_.pixel(list, row5.right - 2, row5.top + 1), GetSysColor(COLOR_WINDOW));
    WritePng(page, "custom_paper_list");

    // Focus on the list puts the current row back as its selection and
    // changes no size.
    ui_.setFocus(Control(page, 2365));
    ui_.setFocus(list);
    Pump();
    EXPECT_EQ(ui_.cursel(list), 3);
    EXPECT_EQ(context_->workArea->paperTable[3].length, TenthsMmDots(2500));

    Click(page, 2227);
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(context_->workArea->paperTable[row].length, 14031u) << row;
        EXPECT_EQ(context_->workArea->paperTable[row].width, 9921u) << row;
    }
    EXPECT_EQ(context_->workArea->features.freeSizeCurrentRow, 0);
    EXPECT_EQ(ui_.cursel(list), 0);
    EXPECT_EQ(Get(wdmFreeSizeLength), 14031u);
    ClosePage(page);
}

// Each custom-size dialog shows the length and width edits of the chosen
// unit only, their labels with them, and the millimetre edits show
// millimetres; after the unit changes the other edits show.
TEST_F(CustomPaperTest, TheSizeDialogsShowTheEditsOfTheChosenUnitOnly)
{
    struct Case {
        std::int16_t pageId;
        std::uint32_t unit;
        std::vector<WORD> shown;
        std::vector<WORD> hidden;
    };
    const std::vector<WORD> listMetric = {2220, 2221, 2224, 2225}, listInch = {2392, 2393, 2394, 2395},
                            listUnused = {2398, 2399, 2400, 2401}, inputMetric = {2682, 2685, 2689, 2692},
                            inputInch = {2683, 2686, 2690, 2693}, inputUnused = {2684, 2687, 2691, 2694};
    const auto join = [](std::vector<WORD> a, const std::vector<WORD>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {ui::kFreeSizeListPage, 0, listMetric, join(listInch, listUnused)},
        {ui::kFreeSizeListPage, 1, listInch, join(listMetric, listUnused)},
        {ui::kFreeSizeInputPage, 0, inputMetric, join(inputInch, inputUnused)},
        {ui::kFreeSizeInputPage, 1, inputInch, join(inputMetric, inputUnused)},
    };
    UseCustomPaperOfTheJob();
    Set(rdmPaperFreeSizeLength, TenthsMmDots(2970));
    ui::LoadDefaultFreeSizes(context_);
    ASSERT_TRUE(ui::StoreFreeSizes(context_));
    const auto shown = [](HWND control) {
        return control != nullptr && (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageId) + " unit " + std::to_string(c.unit));
        Set(rdmDspUnit, c.unit);
        HWND page = OpenPage(c.pageId);
        ASSERT_NE(page, nullptr);
        for (const WORD id : c.shown) EXPECT_TRUE(shown(Control(page, id))) << id;
        for (const WORD id : c.hidden) {
            EXPECT_FALSE(shown(Control(page, id))) << id;
            if (HWND label = Control(page, static_cast<WORD>(id + 20000))) {
                EXPECT_FALSE(shown(label)) << id;
            }
        }
        WritePng(page, "custom_paper_unit_" + std::to_string(c.pageId) + "_" + std::to_string(c.unit));
        if (c.unit == 0) {
            // The default slot is A4: 297.0 mm long; the job's size 297.0 mm.
            const WORD length = c.pageId == ui::kFreeSizeListPage ? 2220 : 2682;
            EXPECT_EQ(ui_.text(Control(page, length)), u"297.0");
        }
        ClosePage(page);
    }
}

// The limits of a test tray: 5 to 14 inches long, 4 to 9 inches wide.
constexpr std::uint16_t kLimitedTray = 4;
const PaperLimitRow kTrayLimits[] = {
    {kPaperLimitAnyPlatform, kLimitedTray, 0, {6000, 16800, 4800, 10800, 6000, 16800, 4800, 10800}},
    {kPaperLimitAnyPlatform, kLimitedTray, 1, {6000, 16800, 4800, 10800, 6000, 16800, 4800, 10800}},
    {0, 0, 0, {}},
};

class CustomPaperRoadTest : public CustomPaperTest {
protected:
    void SetUp() override
    {
        CustomPaperTest::SetUp();
        const std::u16string folder = kDriverFolder;
        machine::InstallFile(VEXL_TZ16E100_FILE, folder + u"\\TZ16E100.DLL");
        machine::InstallFile(VEXL_TZ16C123_FILE, folder + u"\\TZ16C123.DLL");
        machine::WriteFile(u"C:\\standin\\TZ16C123.ini", "[Library]\r\nFolder=C:\\standin\\spool\r\n");
        SetPaperLimitTableGetter([](DriverContext*) { return &kTrayLimits[0]; });
    }
};

// A size typed in inches in the size dialog is held within the tray's
// limits, kept in the first custom slot through the list dialog, chosen and
// printed: the job's page is that size.
TEST_F(CustomPaperRoadTest, ASizeTypedInInchesIsKeptInASlotAndPrinted)
{
    UseCustomPaperOfTheJob();
    Set(rdmDspUnit, 1);
    Set(rdmPaperFreeSizeTray, 1);  // a tray without limits of its own
    RunModalPage(ui::kFreeSizeInputPage, [this](HWND page) {
        Type(page, 2683, u"17.00");
        Type(page, 2690, u"8.50");
        EXPECT_EQ(Get(rdmPaperINCHLength), 1700u);
        Select(page, 2697, u"Bypass tray");  // at most 14 inches long
        WritePng(page, "custom_paper_size");
        ui_.pressButton(page, IDOK);
    });
    EXPECT_EQ(Get(rdmPaperINCHLength), 1400u);
    EXPECT_EQ(Get(rdmPaperINCHWidth), 850u);
    EXPECT_EQ(Get(rdmPaperFreeSizeLength), HundredthInchToDots(1400, kGeometryDpi));
    EXPECT_EQ(Get(rdmPaperFreeSizeWidth), HundredthInchToDots(850, kGeometryDpi));

    RunModalPage(ui::kFreeSizeListPage, [this](HWND page) {
        SelectRow(page, ui::kFreeSizeList, 0);
        Type(page, 2365, u"Legal wide");
        Type(page, 2392, u"14.00");
        Type(page, 2394, u"8.50");
        ui_.pressButton(page, IDOK);
    });
    const PaperSizeRow& slot = context_->workArea->paperTable[0];
    EXPECT_EQ(slot.length, HundredthInchToDots(1400, kGeometryDpi));
    EXPECT_EQ(slot.width, HundredthInchToDots(850, kGeometryDpi));
    ASSERT_TRUE(ui::StoreFreeSizes(context_));

    Set(dmPaperSize, kFirstCustomSlotPaper);
    SyncPaperAfterChange(context_, kSyncCustomSourcePaper);
    host::JobOptions options;
    options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
    options.printerName = kPrinterName;
    options.devmode = DevmodeBytes(context_);
    host::PageBuilder drawn;
    drawn.Rectangle(RECTL{10, 10, 200, 200}, host::Rgb(0, 0, 0));
    const host::JobReport report = host::PrintJob(options, {drawn.Build()});
    ASSERT_TRUE(report.completed) << report.failure;
    const LONG dpi = static_cast<LONG>(report.gdiInfo.ulLogPixelsX);
    EXPECT_EQ(report.gdiInfo.szlPhysSize.cx, 850 * dpi / 100);
    EXPECT_EQ(report.gdiInfo.szlPhysSize.cy, 1400 * dpi / 100);
}

}  // namespace
}  // namespace vexl::test
