// The font substitution page of the package printer: the face list's rows,
// the table built from them, the printer's table back by the default
// button, and the table in a printed job.
#include "ui/features/module_font_subst.h"

#include "common/core/font_records.h"
#include "common/core/items.h"
#include "platform/machine.h"
#include "print_job.h"
#include "support/page_fixture.h"
#include "ui/base/printer_values.h"
#include "ui/services/stored_presets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kFontPage = 1009;
constexpr WORD kFaceList = 2385;
constexpr WORD kDeviceList = 2384;

TEST(FontSubstRow, TheDeviceFontAlwaysStartsAtCharacter34)
{
    struct Case {
        std::u16string face;
        std::u16string row;
    };
    const std::u16string thirty(30, u'f');
    const std::u16string thirtyOne(31, u'g');
    for (const Case& c : {Case{u"Arial", u"Arial" + std::u16string(26, u' ') + u" > Times"},
                          Case{thirty, thirty + u"  > Times"},
                          Case{thirtyOne, thirtyOne + u" > Times"},
                          Case{thirtyOne + u"hh", thirtyOne + u" > Times"},
                          Case{u"", std::u16string(31, u' ') + u" > Times"}}) {
        WCHAR row[80] = {};
        ui::FormatFontSubstRow(row, 80, c.face.c_str(), u"Times");
        EXPECT_EQ(std::u16string(row), c.row) << c.face.size();
        EXPECT_EQ(std::u16string(row).substr(34), u"Times");
    }
    WCHAR small[10] = {};
    ui::FormatFontSubstRow(small, 10, u"Arial", u"Times");
    EXPECT_EQ(std::u16string(small), u"Arial    ");
}

class FontSubstPageTest : public PageTest {
protected:
    // The printer's default table, as its initialisation writes it.
    void SetUp() override
    {
        PageTest::SetUp();
        ASSERT_TRUE(ui::StoreDefaultFontSubstTable(printer_, context_));
    }
    std::vector<std::u16string> Rows(HWND page) { return ui_.rowTexts(Control(page, kFaceList)); }
    static std::u16string Row(const std::u16string& face, const std::u16string& device)
    {
        WCHAR row[80] = {};
        ui::FormatFontSubstRow(row, 80, face.c_str(), device.c_str());
        return row;
    }
    // The context's table as "face+device" pairs.
    std::vector<std::u16string> Table()
    {
        const auto* pairs = static_cast<const FontSubstPair*>(GetItemHeapAddress(context_, rdmFontTable));
        std::vector<std::u16string> out;
        const std::uint32_t count = GetHeapListCount(context_, rdmFontTableNum, rdmFontTable, sizeof(FontSubstPair));
        for (std::uint32_t i = 0; pairs != nullptr && i < count; ++i)
            out.push_back(std::u16string(pairs[i].trueTypeFace) + u"+" + pairs[i].deviceFont);
        return out;
    }
    std::string Print(DWORD jobId)
    {
        machine::InstallFile(VEXL_TZ16E100_FILE, std::u16string(kDriverFolder) + u"\\TZ16E100.DLL");
        machine::InstallFile(VEXL_TZ16C123_FILE, std::u16string(kDriverFolder) + u"\\TZ16C123.DLL");
        host::JobOptions options;
        options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
        options.printerName = kPrinterName;
        options.jobId = jobId;
        const host::Page page =
            host::PageBuilder().TextInFace({200, 400}, u"DejaVu Serif", u"Substituted", host::Rgb(0, 0, 0)).Build();
        const host::JobReport report = host::PrintJob(options, {page});
        EXPECT_TRUE(report.completed) << report.failure;
        const std::string number = std::to_string(jobId);
        return HostText(u"C:\\standin\\spool\\job-" + std::u16string(number.begin(), number.end()) + u".bin");
    }
};

TEST_F(FontSubstPageTest, TheFaceListShowsEveryTrueTypeFaceWithItsDeviceFont)
{
    HWND page = OpenSheetPage(kFontPage);
    ASSERT_NE(page, nullptr);
    // The catalogue's TrueType faces in its order; the vertical face and the
    // raster families are left out. Faces without a row of the printer's
    // table get the first device font.
    // The faces of the printer's table that the machine has no font of
    // follow, with their device fonts.
    EXPECT_EQ(Rows(page), (std::vector<std::u16string>{Row(u"Arial", u"Helvetica"), Row(u"DejaVu Sans", u"Courier"),
                                                      Row(u"DejaVu Sans Mono", u"Courier"),
                                                      Row(u"DejaVu Serif", u"Courier"),
                                                      Row(u"Times New Roman", u"Times"),
                                                      Row(u"Courier New", u"Courier")}));
    EXPECT_EQ(ui_.cursel(Control(page, kFaceList)), 0);
    EXPECT_EQ(ui_.text(Control(page, 2383)), u"Arial");
    EXPECT_EQ(ui_.rowTexts(Control(page, kDeviceList)),
              (std::vector<std::u16string>{u"Courier", u"Helvetica", u"Times", u"Symbol", u"Letter Gothic",
                                           u"Barcode 3 of 9", u"OCR-B"}));
    // The device font of the chosen face is marked from the start: Arial prints as Helvetica.
    EXPECT_EQ(ui_.cursel(Control(page, kDeviceList)), 1);

    SelectRow(page, kFaceList, 3);
    EXPECT_EQ(ui_.text(Control(page, 2383)), u"DejaVu Serif");
    EXPECT_EQ(ui_.cursel(Control(page, kDeviceList)), 0);

    // The rows draw the face left of the middle and the device font from it.
    const HWND list = Control(page, kFaceList);
    InvalidateRect(list, nullptr, TRUE);
    Pump();
    const RECT client = [&] {
        RECT r{};
        GetClientRect(list, &r);
        return r;
    }();
    const int middle = (client.left + client.right) / 2;
    bool face = false, device = false;
    for (const gdi::TextOp& op : ui_.textOps(list)) {
        if (op.text == u"DejaVu Serif") face = op.rect.right <= middle - 1 && op.rect.left == client.left;
        if (op.text == u"Helvetica") device = op.rect.left == middle;
    }
    EXPECT_TRUE(face);
    EXPECT_TRUE(device);
    WritePng(Frame(page), "font-substitution-page-1009");
}

TEST_F(FontSubstPageTest, TheUserFontDialogListsTheSameRows)
{
    HWND dialog = OpenPage(4004);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Rows(dialog).size(), 6u);
    EXPECT_EQ(Rows(dialog)[0], Row(u"Arial", u"Helvetica"));
    EXPECT_EQ(ui_.text(Control(dialog, 2291)), u"Arial");
    EXPECT_EQ(ui_.cursel(Control(dialog, kDeviceList)), 1);  // Helvetica
    SelectRow(dialog, kFaceList, 2);
    EXPECT_EQ(ui_.text(Control(dialog, 2291)), u"DejaVu Sans Mono");
    EXPECT_EQ(ui_.cursel(Control(dialog, kDeviceList)), 0);  // Courier

    // The device fonts are the printer's: the user's dialog shows them but
    // a click on one changes nothing.
    const HWND devices = Control(dialog, kDeviceList);
    EXPECT_FALSE(IsWindowEnabled(devices));
    const std::vector<std::u16string> table = Table();
    const RECT row = ui_.rect(devices);
    ui_.click(devices, 10, (row.bottom - row.top) - 4);
    Pump();
    EXPECT_EQ(Table(), table);
    EXPECT_EQ(Rows(dialog)[2], Row(u"DejaVu Sans Mono", u"Courier"));
}

TEST_F(FontSubstPageTest, ChoosingADeviceFontRewritesTheRowAndTheTable)
{
    HWND page = OpenSheetPage(kFontPage);
    SelectRow(page, kFaceList, 3);
    SelectRow(page, kDeviceList, 2);  // Times
    EXPECT_EQ(Rows(page)[3], Row(u"DejaVu Serif", u"Times"));
    EXPECT_EQ(ui_.cursel(Control(page, kFaceList)), 3);
    EXPECT_EQ(Table(), (std::vector<std::u16string>{u"Arial+Helvetica", u"DejaVu Serif+Times", u"Times New Roman+Times",
                                                u"Courier New+Courier"}));
    EXPECT_EQ(std::u16string(ui::FindSubstituteFont(context_, u"DejaVu Serif")), u"Times");

    // The first device font is every unlisted face's, but a face the table
    // named keeps its pair with it: the table says what the row shows.
    SelectRow(page, kFaceList, 0);
    EXPECT_EQ(ui_.cursel(Control(page, kDeviceList)), 1);
    SelectRow(page, kDeviceList, 0);
    EXPECT_EQ(Rows(page)[0], Row(u"Arial", u"Courier"));
    EXPECT_EQ(Table(), (std::vector<std::u16string>{u"Arial+Courier", u"DejaVu Serif+Times", u"Times New Roman+Times",
                                                u"Courier New+Courier"}));
    EXPECT_EQ(std::u16string(ui::FindSubstituteFont(context_, u"Arial")), u"Courier");

    // A face the table does not name needs no pair for the first device font.
    SelectRow(page, kFaceList, 1);
    SelectRow(page, kDeviceList, 0);
    EXPECT_EQ(Table(), (std::vector<std::u16string>{u"Arial+Courier", u"DejaVu Serif+Times", u"Times New Roman+Times",
                                                u"Courier New+Courier"}));

    // The default button brings the printer's table back, rows included.
    Click(page, 2386);
    EXPECT_EQ(Rows(page)[0], Row(u"Arial", u"Helvetica"));
    EXPECT_EQ(Rows(page)[3], Row(u"DejaVu Serif", u"Courier"));
    EXPECT_EQ(std::u16string(ui::FindSubstituteFont(context_, u"Arial")), u"Helvetica");
}

TEST_F(FontSubstPageTest, TheAppliedTableGoesWithThePrintedJob)
{
    HWND page = OpenSheetPage(kFontPage);
    SelectRow(page, kFaceList, 3);
    SelectRow(page, kDeviceList, 2);
    SelectRow(page, kFaceList, 0);
    SelectRow(page, kDeviceList, 0);
    ClosePage(page);
    // What the device sheet's apply stores of the fonts.
    ASSERT_TRUE(ui::StoreFontListsIfChanged(printer_, context_));

    const std::string job = Print(1);
    EXPECT_NE(job.find("@PJL SET SUBFONTTABLE = \"Arial+Courier/DejaVu Serif+Times/Times New Roman+Times/Courier New+Courier\" \r\n"), std::string::npos)
        << job.substr(0, 800);
}

}  // namespace
}  // namespace vexl::test
