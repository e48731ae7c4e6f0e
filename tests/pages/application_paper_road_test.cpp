// What an application names in its DEVMODE is what the driver hands back
// and what prints: a paper chosen by its form name, and a zoom. On a printer
// added through the spooler, DocumentPropertiesW merges the application's
// DEVMODE without a sheet; the DEVMODE handed back is printed as the
// spooler prints it (DrvEnablePDEV on that DEVMODE), and vexl-dump's
// decoder reads the job: the paper its job start names, the size of its
// page and where the application's square landed. Handed in again, the
// DEVMODE comes back unchanged.
#include "added_printer_sheet.h"
#include "printed_square.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Every byte of the public part but those of dmFields: what an application
// reads of a DEVMODE.
bool SamePublicFields(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    constexpr std::size_t kFields = offsetof(DEVMODEW, dmFields);
    for (std::size_t i = 0; i < sizeof(DEVMODEW); ++i) {
        if ((i < kFields || i >= kFields + sizeof(DWORD)) && a.at(i) != b.at(i)) return false;
    }
    return true;
}

class ApplicationPaperRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Desk"), nullptr);
    }

    // The DEVMODE handed back for in, without a sheet.
    std::vector<std::uint8_t> Merged(const std::vector<std::uint8_t>& in)
    {
        return PrinterDevmode(reinterpret_cast<const DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER);
    }

    // The printer's papers as DeviceCapabilitiesW lists them: number and name.
    std::vector<std::pair<WORD, std::u16string>> Papers()
    {
        const int count = DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERS, nullptr, nullptr);
        EXPECT_GT(count, 0);
        if (count <= 0) return {};
        std::vector<WORD> numbers(static_cast<std::size_t>(count));
        std::vector<WCHAR> names(static_cast<std::size_t>(count) * 64, 0);
        EXPECT_EQ(DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERS, reinterpret_cast<LPWSTR>(numbers.data()),
                                      nullptr),
                  count);
        EXPECT_EQ(DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_PAPERNAMES, names.data(), nullptr), count);
        std::vector<std::pair<WORD, std::u16string>> papers;
        for (int i = 0; i < count; ++i) {
            const WCHAR* name = names.data() + static_cast<std::size_t>(i) * 64;
            std::size_t length = 0;
            while (length < 64 && name[length] != 0) ++length;
            papers.emplace_back(numbers[static_cast<std::size_t>(i)], std::u16string(name, length));
        }
        return papers;
    }

    // The application's page, a one-inch square an inch in from the corner
    // of the printable area, printed with the DEVMODE.
    PrintedPage Print(const std::vector<std::uint8_t>& devmode)
    {
        return PrintSquare(addedName_, devmode, machine_.host(kJobFile));
    }
};

// The printer's DEVMODE with the paper named by form name alone, as many
// applications choose paper.
std::vector<std::uint8_t> ByFormName(std::vector<std::uint8_t> devmode, const std::u16string& form)
{
    auto* d = AsDevmode(devmode);
    d->dmFields = (d->dmFields & ~(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_FORMNAME;
    std::memset(d->dmFormName, 0, sizeof d->dmFormName);
    std::memcpy(d->dmFormName, form.data(), std::min<std::size_t>(form.size(), CCHFORMNAME - 1) * sizeof(WCHAR));
    return devmode;
}

std::vector<std::uint8_t> ByPaperNumber(std::vector<std::uint8_t> devmode, WORD paper)
{
    auto* d = AsDevmode(devmode);
    d->dmFields = (d->dmFields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME)) | DM_PAPERSIZE;
    d->dmPaperSize = static_cast<short>(paper);
    return devmode;
}

// A form name the printer lists selects its paper: the DEVMODE handed back
// names it in both fields, prints on it as the paper's number does, and
// comes back unchanged when handed in again.
TEST_F(ApplicationPaperRoad, APaperNamedByItsFormAloneIsThePaperHandedBackAndPrinted)
{
    const std::vector<std::uint8_t> printer = PrinterDevmode();
    const auto papers = Papers();
    ASSERT_FALSE(papers.empty());
    for (const auto& [number, name] : papers) {
        SCOPED_TRACE(Narrow(name));
        const std::vector<std::uint8_t> out = Merged(ByFormName(printer, name));
        const auto* back = reinterpret_cast<const DEVMODEW*>(out.data());
        EXPECT_EQ(back->dmPaperSize, static_cast<short>(number));
        EXPECT_TRUE(back->dmFields & DM_PAPERSIZE);
        EXPECT_EQ(std::u16string(back->dmFormName), name);
        EXPECT_TRUE(back->dmFields & DM_FORMNAME);
        EXPECT_TRUE(SamePublicFields(Merged(out), out)) << "handed in again, the DEVMODE changed";
        const PrintedPage printed = Print(out);
        EXPECT_EQ(printed, Print(Merged(ByPaperNumber(printer, number))));
    }
}

// A form the printer does not know is refused as an unavailable paper
// number is; a bare DEVMODE of an application (no private part) is merged
// the same way. Whatever the paper handed back, the form name names it.
TEST_F(ApplicationPaperRoad, AnUnknownFormIsRefusedAsAnUnavailablePaperAndTheFieldsAgree)
{
    const std::vector<std::uint8_t> printer = PrinterDevmode();
    std::vector<std::uint8_t> bare(sizeof(DEVMODEW), 0);
    {
        auto* d = AsDevmode(bare);
        d->dmSpecVersion = 0x401;
        d->dmSize = sizeof(DEVMODEW);
    }
    const auto papers = Papers();
    auto nameOf = [&](short number) {
        for (const auto& [n, name] : papers)
            if (n == static_cast<WORD>(number)) return name;
        return std::u16string(u"<not listed>");
    };
    struct Case {
        const char* label;
        std::vector<std::uint8_t> in;
        std::vector<std::uint8_t> sameAs;  // the DEVMODE whose merge it matches
    };
    const Case cases[] = {
        {"an unknown form", ByFormName(printer, u"No such form"), ByPaperNumber(printer, 999)},
        {"A5 in a bare DEVMODE", ByFormName(bare, u"A5"), ByPaperNumber(printer, 11)},
        {"A3 beside orientation", [&] {
             std::vector<std::uint8_t> in = ByFormName(printer, u"A3");
             AsDevmode(in)->dmFields |= DM_ORIENTATION;
             return in;
         }(),
         ByPaperNumber(printer, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::uint8_t> out = Merged(c.in);
        const std::vector<std::uint8_t> expected = Merged(c.sameAs);
        const auto* back = reinterpret_cast<const DEVMODEW*>(out.data());
        EXPECT_EQ(back->dmPaperSize, reinterpret_cast<const DEVMODEW*>(expected.data())->dmPaperSize);
        EXPECT_EQ(std::u16string(back->dmFormName), nameOf(back->dmPaperSize));
        EXPECT_TRUE(SamePublicFields(Merged(out), out)) << "handed in again, the DEVMODE changed";
    }
}

// An application's zoom is kept: the DEVMODE handed back says 50 % with
// its bit, prints at 50 % as the application's own does, and handed in
// again still says 50 %.
TEST_F(ApplicationPaperRoad, AnApplicationsZoomIsHandedBackAndPrintsAsItReads)
{
    std::vector<std::uint8_t> application = ByPaperNumber(PrinterDevmode(), 1);
    AsDevmode(application)->dmFields |= DM_SCALE;
    AsDevmode(application)->dmScale = 50;
    const PrintedPage half{"LETTER", "4900 x 6400", "(300,300,600,600)"};
    ASSERT_EQ(Print(application), half);

    const std::vector<std::uint8_t> out = Merged(application);
    const auto* back = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(back->dmScale, 50);
    EXPECT_TRUE(back->dmFields & DM_SCALE);
    EXPECT_EQ(Print(out), half);
    const std::vector<std::uint8_t> again = Merged(out);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(again.data())->dmScale, 50);
    EXPECT_EQ(Print(again), half);
}

}  // namespace
}  // namespace vexl::test
