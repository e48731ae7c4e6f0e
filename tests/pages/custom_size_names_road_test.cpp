// A custom size has one name wherever a person or an application reads it:
// the name the person stored followed by its size in the machine's unit, in
// the document size lists of the basic and preset pages and in
// DC_PAPERNAMES. On a printer added with
// AddPrinterW on a US and a German machine, the person stores a custom size
// in the custom size dialog, finds it under its name in the list, chooses it
// and presses OK.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kFirstCustomSize = 384;
constexpr WORD kSecondCustomSize = 385;

struct NamesCase {
    UiLanguage language;
    const char* name;
    std::u16string packageSize;      // the package's first custom size, as installed
    WORD lengthEdit, widthEdit;      // the size edits of the machine's unit
    std::u16string length, width;    // typed
    std::u16string stored;           // the name it is then known by
};

const NamesCase kCases[] = {
    {UiLanguage::US, "us", u"Photo(3.94 x 5.91inch)", 2392, 2394, u"7.00", u"5.00", u"Card(5.00 x 7.00inch)"},
    {UiLanguage::GM, "gm", u"Foto(100,0 x 150,0mm)", 2220, 2224, u"180", u"130", u"Card(130,0 x 180,0mm)"},
};

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

class CustomSizeNamesRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<NamesCase> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    // The printer's papers by number as DC_PAPERNAMES names them.
    std::map<WORD, std::u16string> PaperNames()
    {
        const int count = DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERS, nullptr, nullptr);
        if (count <= 0) return {};
        std::vector<WORD> numbers(static_cast<std::size_t>(count));
        std::vector<WCHAR> names(static_cast<std::size_t>(count) * 64, 0);
        EXPECT_EQ(DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERS, reinterpret_cast<LPWSTR>(numbers.data()),
                                      nullptr),
                  count);
        EXPECT_EQ(DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERNAMES, names.data(), nullptr), count);
        std::map<WORD, std::u16string> papers;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const WCHAR* name = names.data() + i * 64;
            papers[numbers[i]] = std::u16string(name, std::find(name, name + 64, WCHAR{0}));
        }
        return papers;
    }

    // The document size rows of the preset and the basic page.
    std::vector<std::vector<std::u16string>> DocumentSizeLists(HWND frame)
    {
        const std::vector<std::u16string> preset = ComboRows(Control(ShowSheetPage(frame, 1001), 2017));
        const std::vector<std::u16string> basic = ComboRows(Control(ShowSheetPage(frame, 1002), 2017));
        return {preset, basic};
    }
};

bool Lists(const std::vector<std::u16string>& rows, const std::u16string& name)
{
    return std::find(rows.begin(), rows.end(), name) != rows.end();
}

TEST_P(CustomSizeNamesRoad, ACustomSizeHasOneNameInTheListsAndTheCapabilities)
{
    const NamesCase& c = GetParam();
    const std::map<WORD, std::u16string> installed = PaperNames();
    ASSERT_EQ(installed.count(kFirstCustomSize), 1u);
    ASSERT_EQ(installed.count(kSecondCustomSize), 1u);
    EXPECT_EQ(installed.at(kFirstCustomSize), c.packageSize) << Narrow(installed.at(kFirstCustomSize));

    std::vector<std::uint8_t> in = PrinterDevmode();
    std::vector<std::uint8_t> out(in.size(), 0);
    const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
        // As installed: each custom size under the name the capabilities give it.
        for (const std::vector<std::u16string>& rows : DocumentSizeLists(frame)) {
            EXPECT_TRUE(Lists(rows, installed.at(kFirstCustomSize)));
            EXPECT_TRUE(Lists(rows, installed.at(kSecondCustomSize)));
        }
        // The person stores the first custom size under a name of their own.
        HWND basic = ShowSheetPage(frame, 1002);
        ui_.onDialog(1041, [&](HWND input) {
            ui_.onDialog(1017, [&](HWND sizes) {
                SelectRow(sizes, 2364, 0);
                Type(sizes, 2365, u"Card");
                Type(sizes, c.lengthEdit, c.length);
                Type(sizes, c.widthEdit, c.width);
                ui_.pressButton(sizes, IDOK);
            });
            Click(input, 3302);
            ui_.pressButton(input, IDCANCEL);
        });
        Click(basic, 3301);
        for (const std::vector<std::u16string>& rows : DocumentSizeLists(frame)) {
            EXPECT_TRUE(Lists(rows, c.stored));
            EXPECT_FALSE(Lists(rows, installed.at(kFirstCustomSize)));
        }
        basic = ShowSheetPage(frame, 1002);
        Select(basic, 2017, c.stored);
        WritePng(frame, std::string("custom-size-names-") + c.name + "-1002");
        PressSheetButton(frame, PSBTN_OK);
    });
    ASSERT_EQ(answer, IDOK);
    const auto* back = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(back->dmPaperSize, static_cast<short>(kFirstCustomSize));
    const std::map<WORD, std::u16string> stored = PaperNames();
    ASSERT_EQ(stored.count(kFirstCustomSize), 1u);
    EXPECT_EQ(stored.at(kFirstCustomSize), c.stored) << Narrow(stored.at(kFirstCustomSize));
    EXPECT_EQ(stored.at(kSecondCustomSize), installed.at(kSecondCustomSize));
}

INSTANTIATE_TEST_SUITE_P(Languages, CustomSizeNamesRoad, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
