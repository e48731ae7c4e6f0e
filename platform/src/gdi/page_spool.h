// The spool file of a printer DC's document (page_spool.cpp).
#pragma once

#include "platform/gdi_host.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vexl::gdi {

struct PageSpool {
    struct Extent {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };
    int fd = -1;
    std::vector<Extent> pages;  // each page's records in the file, in order
    std::uint64_t end = 0;
    PageSpool() = default;
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;
    ~PageSpool();
};

// A new spool file in the machine's spool folder; nullptr with *error set
// when none can be made.
std::shared_ptr<PageSpool> OpenPageSpool(DWORD* error);
// Appends the page's records to the file; ERROR_SUCCESS or why not.
DWORD SpoolPage(PageSpool& spool, const PrintedPage& page);

}  // namespace vexl::gdi
