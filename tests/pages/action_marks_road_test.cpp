// A normal job is no held, proofed, stored, merged, remote or overlaid job:
// the action items of a printer added with AddPrinterW hold the weights of
// their bits in the action word as their defaults (security 1 to overlay
// 64), so the bits of security, proof, stored, stored-and-print and merge
// are set in every DEVMODE; what a job does is its print type alone, and
// the job of a normal print type carries none of the actions' lines. In both
// languages of the package.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";
constexpr std::size_t kActionWordOffset = 734;  // rdmActionSecurity (bit 0) to rdmAction15 in the DEVMODE

class ActionMarksRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Actions"), nullptr);
    }
};

TEST_P(ActionMarksRoad, ANormalJobCarriesNoActionLine)
{
    // The sheet closed with OK, nothing changed: the DEVMODE it hands back.
    const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [](HWND) {});
    EXPECT_EQ(out[kActionWordOffset] & 0x1F, 0x1F) << "the weights of security to merge set their bits";
    EXPECT_EQ(out[kActionWordOffset] & 0x60, 0) << "remote and overlay are the person's and start off";

    const std::string listing = PrintDemoListing(addedName_, out, machine_.host(kJobFile));
    for (const char* word : {"HOLD", "PROOF", "STORE", "SECUR", "MERGE", "REMOTE", "OVERLAY", "PAUSE", "JOBPASSWORD"}) {
        EXPECT_EQ(listing.find(word), std::string::npos) << word;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ActionMarksRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::GM ? std::string("gm") : std::string("us");
                         });

}  // namespace
}  // namespace vexl::test
