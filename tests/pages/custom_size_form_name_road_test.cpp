// A custom size chosen after the unit was changed: on a printer added with
// AddPrinterW on a German machine, the person sets the unit to "Zoll" in the
// custom size dialogs, chooses the first custom size on the basic page and
// presses OK. The form name the DEVMODE carries is the name DC_PAPERNAMES
// gives that paper, asked with that DEVMODE and without one, and a DEVMODE
// that names the paper by its form name alone prints on it. The basic page's
// pictures show the custom size chosen and the tray the paper comes from.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kBasicPage = 1002;
constexpr WORD kPaper = 2017;
constexpr WORD kCustomSizeButton = 3301, kStoredSizesButton = 3302, kUnitButton = 3303;
constexpr WORD kInches = 2367;
constexpr short kFirstCustomSize = 384;
constexpr WORD kSource = 2007, kPreview = 2039, kPrinterPicture = 2067;

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

class CustomSizeFormNameRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        language_ = UiLanguage::GM;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Zeichenbüro"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    // The name DC_PAPERNAMES gives the paper, asked with the DEVMODE or without.
    std::u16string PaperName(short paper, const DEVMODEW* devmode)
    {
        const int count = DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERS, nullptr, devmode);
        if (count <= 0) return u"(no papers)";
        std::vector<WORD> papers(static_cast<std::size_t>(count));
        std::vector<WCHAR> names(static_cast<std::size_t>(count) * 64, 0);
        EXPECT_EQ(DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERS, reinterpret_cast<LPWSTR>(papers.data()),
                                      devmode),
                  count);
        EXPECT_EQ(DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERNAMES, names.data(), devmode), count);
        const auto at = std::find(papers.begin(), papers.end(), static_cast<WORD>(paper));
        if (at == papers.end()) return u"(not listed)";
        const WCHAR* name = names.data() + (at - papers.begin()) * 64;
        return std::u16string(name, std::find(name, name + 64, WCHAR{0}));
    }

    // What the picture control shows, pixel by pixel.
    std::vector<COLORREF> Pixels(HWND picture)
    {
        Pump();
        RECT client{};
        GetClientRect(picture, &client);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) pixels.push_back(ui_.pixel(picture, x, y));
        return pixels;
    }
};

TEST_F(CustomSizeFormNameRoad, TheFormNameOfACustomSizeIsItsPaperNameWithAnyDevmodeOrNone)
{
    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    std::u16string chosen;
    const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, kBasicPage);
        OnDialogOf(basic, kCustomSizeButton, 1041, [&](HWND input) {
            OnDialogOf(input, kStoredSizesButton, 1017, [&](HWND sizes) {
                OnDialogOf(sizes, kUnitButton, 1013, [&](HWND units) {
                    Click(units, kInches);
                    ui_.pressButton(units, IDOK);
                });
                ui_.pressButton(sizes, IDOK);
            });
            ui_.pressButton(input, IDOK);
        });
        // The first custom size, listed with its size in inches.
        for (const std::u16string& row : ui_.rowTexts(Control(basic, kPaper)))
            if (row.rfind(u"Foto(", 0) == 0) chosen = row;
        ASSERT_FALSE(chosen.empty());
        EXPECT_NE(chosen.find(u"Zoll)"), std::u16string::npos) << Narrow(chosen);
        Select(basic, kPaper, chosen);
        PressSheetButton(frame, PSBTN_OK);
    });
    ASSERT_EQ(answer, IDOK);
    const auto* back = reinterpret_cast<const DEVMODEW*>(out.data());
    ASSERT_EQ(back->dmPaperSize, kFirstCustomSize);
    const std::u16string form(back->dmFormName, std::find(back->dmFormName, back->dmFormName + CCHFORMNAME, WCHAR{0}));
    EXPECT_EQ(form.rfind(u"Foto(", 0), 0u) << Narrow(form);
    EXPECT_EQ(PaperName(kFirstCustomSize, back), form) << Narrow(form);
    EXPECT_EQ(PaperName(kFirstCustomSize, nullptr), form) << Narrow(form);

    // An application that names the paper by its form name alone gets it.
    std::vector<std::uint8_t> byName = PrinterDevmode();
    auto* named = reinterpret_cast<DEVMODEW*>(byName.data());
    std::copy(form.begin(), form.end(), named->dmFormName);
    named->dmFormName[form.size()] = 0;
    named->dmFields = (named->dmFields & ~static_cast<DWORD>(DM_PAPERSIZE)) | DM_FORMNAME;
    const std::vector<std::uint8_t> merged = PrinterDevmode(named, DM_IN_BUFFER | DM_OUT_BUFFER);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(merged.data())->dmPaperSize, kFirstCustomSize);
}

// The preview's sheet takes the shape of a custom size, and the printer
// picture marks the tray chosen, a different mark for each tray and none
// while the printer chooses.
TEST_F(CustomSizeFormNameRoad, TheBasicPagesPicturesShowTheCustomSizeAndTheChosenTray)
{
    OnDocumentSheet([&](HWND frame) {
        HWND basic = ShowSheetPage(frame, kBasicPage);
        const std::vector<std::u16string> papers = ui_.rowTexts(Control(basic, kPaper));
        const auto custom = std::find_if(papers.begin(), papers.end(),
                                         [](const std::u16string& row) { return row.rfind(u"Foto(", 0) == 0; });
        ASSERT_NE(custom, papers.end());
        Select(basic, kPaper, u"A4");
        const std::vector<COLORREF> a4 = Pixels(Control(basic, kPreview));
        Select(basic, kPaper, *custom);
        EXPECT_NE(Pixels(Control(basic, kPreview)), a4) << "the preview shows the custom size";

        const std::vector<std::u16string> trays = ui_.rowTexts(Control(basic, kSource));
        ASSERT_GE(trays.size(), 3u);
        std::vector<std::vector<COLORREF>> shown;
        for (std::size_t row = 0; row < 3; ++row) {
            SelectRow(basic, kSource, static_cast<int>(row));
            shown.push_back(Pixels(Control(basic, kPrinterPicture)));
            WritePng(frame, "custom-size-and-tray-gm-1002-" + std::to_string(row));
        }
        EXPECT_NE(shown[0], shown[1]);
        EXPECT_NE(shown[1], shown[2]);
        EXPECT_NE(shown[0], shown[2]);
    });
}

}  // namespace
}  // namespace vexl::test
