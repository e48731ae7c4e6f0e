// What the document sheet of a printer added with AddPrinterW offers
// agrees with what DeviceCapabilitiesW answers and what the job carries, on
// a machine of each language: a finishing the printer cannot do is not
// offered.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kStapleCheck = 2098;   // 1004's "Staple"
constexpr WORD kStapleTypes = 2100;   // 1004's staple positions

struct LanguageCase {
    UiLanguage language;
    const char* name;
};

void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

const LanguageCase kLanguages[] = {{UiLanguage::US, "us"}, {UiLanguage::GM, "gm"}};

class PrinterOffersRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    }

    std::string Picture(const std::string& name) const { return name + "-" + GetParam().name; }
};

// The printer staples only with a finisher, and none can be installed on
// this model: the finishing page offers neither Staple nor its positions,
// the capabilities say the printer does not staple, and a click where the
// box stands puts no staple into the job.
TEST_P(PrinterOffersRoad, StapleIsNeitherOfferedNorAnsweredNorPrinted)
{
    bool enabled = true, typesShown = true;
    const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND finish = ShowSheetPage(frame, 1004);
        Click(finish, kStapleCheck);
        enabled = IsWindowEnabled(Control(finish, kStapleCheck)) != 0;
        typesShown = IsWindowVisible(Control(finish, kStapleTypes)) != 0 &&
                     IsWindowEnabled(Control(finish, kStapleTypes)) != 0;
        WritePng(frame, Picture("staple-1004"));
    });
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(typesShown);
    EXPECT_EQ(DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_STAPLE, nullptr, nullptr), 0);
    const std::string listing = PrintDemoListing(addedName_, out, machine_.host(u"C:\\standin\\spool\\job-1.bin"));
    EXPECT_EQ(listing.find("STAPLE"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Languages, PrinterOffersRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
