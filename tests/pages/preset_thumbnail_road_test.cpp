// A preset's thumbnail shows its sheet as the preset prints it: the bound
// edge of a two-sided preset lies along the edge the preset binds, on the
// page picture, not across its middle. On a printer added with AddPrinterW
// on a US and a German machine, the person chooses the orientation, two
// sides and the binding edge, saves them as a preset, and looks at its
// thumbnail in the preset page's picture list and in the preset manager.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

namespace vexl::test {
namespace {

constexpr COLORREF kBinding = RGB(200, 40, 40);
constexpr COLORREF kFrame = RGB(0, 0, 0);
// The thumbnail stands above the preset's name in the row.
constexpr int kThumbnailHeight = 88;

enum class Edge { Left, Top };

struct BindingCase {
    const char* name;
    const char16_t* preset;  // the name it is saved under
    bool landscape;
    int edgeRow;  // 0 long edge, 1 short edge
    Edge bound;   // where the bar lies on the page picture
};

const BindingCase kBindings[] = {
    {"portrait-long-edge", u"Portrait long", false, 0, Edge::Left},
    {"portrait-short-edge", u"Portrait short", false, 1, Edge::Top},
    {"landscape-long-edge", u"Landscape long", true, 0, Edge::Top},
    {"landscape-short-edge", u"Landscape short", true, 1, Edge::Left},
};

// The page picture's frame and the bound edge's bar in a thumbnail.
struct Thumbnail {
    RECT frame{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    RECT bar{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
};

void Grow(RECT& box, int x, int y)
{
    box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
           std::max<LONG>(box.bottom, y + 1)};
}

class PresetThumbnailRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Duplex"), nullptr);
    }

    // The selected row of the picture list, read pixel by pixel.
    Thumbnail ReadSelectedThumbnail(HWND list)
    {
        Thumbnail read;
        const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
        EXPECT_GE(row, 0);
        // The row's column brought into view, as a person scrolls to it.
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
        RECT cell{}, client{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
        GetClientRect(list, &client);
        InvalidateRect(list, nullptr, TRUE);
        Pump();
        const LONG right = std::min(cell.right, client.right), bottom = std::min(cell.top + kThumbnailHeight, cell.bottom);
        for (LONG y = cell.top; y < bottom; ++y) {
            for (LONG x = cell.left; x < right; ++x) {
                const COLORREF pixel = ui_.pixel(list, x, y);
                if (pixel == kFrame) Grow(read.frame, x, y);
                if (pixel == kBinding) Grow(read.bar, x, y);
            }
        }
        return read;
    }

    std::string Name(const BindingCase& c, const char* where) const
    {
        return std::string("preset-thumbnail-") + (GetParam() == UiLanguage::GM ? "gm-" : "us-") + c.name + "-" + where;
    }
};

// The bar lies inside the frame along the bound edge, and runs along most of it.
void ExpectBarOnEdge(const Thumbnail& t, Edge edge)
{
    ASSERT_LT(t.frame.left, t.frame.right) << "no page picture";
    ASSERT_LT(t.bar.left, t.bar.right) << "no bound edge";
    EXPECT_GE(t.bar.left, t.frame.left);
    EXPECT_GE(t.bar.top, t.frame.top);
    EXPECT_LE(t.bar.right, t.frame.right);
    EXPECT_LE(t.bar.bottom, t.frame.bottom);
    const LONG width = t.frame.right - t.frame.left, height = t.frame.bottom - t.frame.top;
    if (edge == Edge::Left) {
        EXPECT_LE(t.bar.right, t.frame.left + 6) << "the bar is not at the left edge";
        EXPECT_GT(t.bar.bottom - t.bar.top, height / 2);
    } else {
        EXPECT_LE(t.bar.bottom, t.frame.top + 6) << "the bar is not at the top edge";
        EXPECT_GT(t.bar.right - t.bar.left, width / 2);
    }
}

TEST_P(PresetThumbnailRoad, TheBoundEdgeOfASavedPresetLiesOnItsEdgeInTheListAndTheManager)
{
    for (const BindingCase& c : kBindings) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        RunAddedSheet(out, in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, 1002);
            SelectRow(basic, 2009, c.landscape ? 1 : 0);
            HWND layout = ShowSheetPage(frame, 1003);
            if (ui_.checked(Control(layout, 2086)) == 0) Click(layout, 2086);
            SelectRow(layout, 2087, c.edgeRow);
            basic = ShowSheetPage(frame, 1002);
            ui_.onDialog(1032, [&](HWND save) {
                SetDlgItemTextW(save, 2452, c.preset);
                ui_.pressButton(save, IDOK);
            });
            Click(basic, 2038);

            HWND presets = ShowSheetPage(frame, 1001);
            ExpectBarOnEdge(ReadSelectedThumbnail(Control(presets, 2001)), c.bound);
            WritePng(frame, Name(c, "1001"));
            ui_.onDialog(1007, [&](HWND manager) {
                ExpectBarOnEdge(ReadSelectedThumbnail(Control(manager, 2139)), c.bound);
                WritePng(manager, Name(c, "1007"));
                ui_.pressButton(manager, 8);
            });
            Click(presets, 2002);
            PressSheetButton(frame, PSBTN_CANCEL);
        });
        EXPECT_TRUE(sheetOpened_);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PresetThumbnailRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::GM ? std::string("gm") : std::string("us");
                         });

}  // namespace
}  // namespace vexl::test
