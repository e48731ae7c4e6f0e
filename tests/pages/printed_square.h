// An application's page of one filled square, printed on an added printer
// as the spooler prints it, and what vexl-dump's decoder reads of the job:
// the paper its job start names, the size of its page and where the square
// landed.
#pragma once

#include "host/engine/print_job.h"
#include "support/package_printer.h"
#include "vexl_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace vexl::test {

struct PrintedPage {
    std::string paper;   // the value of the job start's PAPER line
    std::string size;    // "width x length" of the page-begin record, in pixels
    std::string square;  // the filled rectangle, "(left,top,right,bottom)" in pixels
    bool operator==(const PrintedPage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PrintedPage& page)
{
    return out << "paper " << page.paper << ", page " << page.size << ", square " << page.square;
}

// The text after key on the listing's first line that holds marker, up to
// the first character in stops.
inline std::string ListingField(const std::string& listing, const std::string& marker, const std::string& key,
                                const std::string& stops)
{
    const std::size_t line = listing.find(marker);
    if (line == std::string::npos) return "<no " + marker + ">";
    const std::size_t at = listing.find(key, line);
    if (at == std::string::npos) return "<no " + key + ">";
    const std::size_t from = at + key.size();
    return listing.substr(from, listing.find_first_of(stops, from) - from);
}

// The application's document: a one-inch square one inch in from the corner
// of the printable area, at the device's pixels per inch.
inline RECTL InchSquare(const GDIINFO& device)
{
    const LONG inchX = static_cast<LONG>(device.ulLogPixelsX), inchY = static_cast<LONG>(device.ulLogPixelsY);
    return {inchX, inchY, 2 * inchX, 2 * inchY};
}

// The square laid out from the device's answers (layout), printed on the
// printer with the devmode; the job the spool library wrote to `job`, read.
inline PrintedPage PrintSquare(const std::u16string& printer, const std::vector<std::uint8_t>& devmode,
                               const std::filesystem::path& job, RECTL (*layout)(const GDIINFO&) = InchSquare)
{
    host::JobOptions options;
    options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
    options.interfacePath = std::u16string(kDriverFolder) + u"\\TZ16E130.DLL";
    options.printerName = printer;
    options.devmode = devmode;
    GDIINFO device{};
    std::string failure;
    EXPECT_TRUE(host::DescribeDevice(options, device, &failure)) << failure;
    const host::Page page = host::PageBuilder().Rectangle(layout(device), 0).Build();
    const host::JobReport report = host::PrintJob(options, {page});
    EXPECT_TRUE(report.completed) << report.failure;
    std::ifstream file(job, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const dump::DecodeResult decoded = dump::DecodeJobStream(bytes);
    EXPECT_TRUE(decoded.ok()) << (decoded.violation ? decoded.violation->detail : std::string());
    const std::string& listing = decoded.listing;
    return {ListingField(listing, " job-start ", "@PJL SET PAPER=", "\\"),
            ListingField(listing, " page-begin ", "width=", " ") + " x " +
                ListingField(listing, " page-begin ", "page-length=", " "),
            ListingField(listing, " rectangle ", "fill=", " \n")};
}

}  // namespace vexl::test
