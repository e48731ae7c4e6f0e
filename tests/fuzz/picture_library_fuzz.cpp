// The picture library a model brings ("TZ16C1XX.DLL" beside the interface
// library): its resource block is the input, placed in a copy of the
// package's picture library, and every picture of the layout table that
// lives there is looked up, drawn adjusted into a page's DC and placed as a
// row picture. Entries, sizes and bitmap headers are the library's word.
#include "fuzz_support.h"

#include "common/core/modeldb.h"
#include "platform/machine.h"
#include "support/integration_fixture.h"
#include "ui/base/ui_context.h"
#include "ui/pages/pictures.h"

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace vexl;

namespace {

constexpr const WCHAR* kPictureLibraryPath = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\TZ16C1XX.DLL";

// The package's picture library and the file offset of its resource
// section's header, once.
struct LibraryTemplate {
    std::string bytes;
    std::size_t sectionHeader = 0;
};

const LibraryTemplate& Template()
{
    static const LibraryTemplate library = [] {
        LibraryTemplate out;
        std::ifstream in(VEXL_PICTURES_FILE, std::ios::binary);
        out.bytes.assign(std::istreambuf_iterator<char>(in), {});
        Elf64_Ehdr header{};
        std::memcpy(&header, out.bytes.data(), sizeof header);
        Elf64_Shdr names{};
        std::memcpy(&names, out.bytes.data() + header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr), sizeof names);
        for (unsigned i = 0; i < header.e_shnum; ++i) {
            const std::size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
            Elf64_Shdr section{};
            std::memcpy(&section, out.bytes.data() + at, sizeof section);
            if (std::strcmp(out.bytes.data() + names.sh_offset + section.sh_name, ".vexl.rsrc") == 0)
                out.sectionHeader = at;
        }
        return out;
    }();
    return library;
}

// The ids of the layout table that the picture library holds.
const std::set<std::uint32_t>& LibraryPictureIds()
{
    static const std::set<std::uint32_t> ids = [] {
        std::set<std::uint32_t> out;
        for (const PictureLayoutRow* row = GetPictureLayoutTable(); row != nullptr && row->pictureId != 0; ++row) {
            if (ui::FindPictureLibrary(row->pictureId) == ui::kPictureLibrary) out.insert(row->pictureId);
            if (row->overlayId != 0 && ui::FindPictureLibrary(row->overlayId) == ui::kPictureLibrary)
                out.insert(row->overlayId);
        }
        return out;
    }();
    return ids;
}

// The library with the input as its resource block, appended to the copy
// and named by the section header. Written beside and renamed into place:
// a library another context still maps is never written over.
void InstallLibrary(std::string_view block)
{
    const LibraryTemplate& library = Template();
    std::string bytes = library.bytes;
    if (library.sectionHeader != 0) {
        Elf64_Shdr section{};
        std::memcpy(&section, bytes.data() + library.sectionHeader, sizeof section);
        section.sh_offset = bytes.size();
        section.sh_size = block.size();
        std::memcpy(bytes.data() + library.sectionHeader, &section, sizeof section);
    }
    bytes.append(block);
    const std::filesystem::path target = machine::HostPath(kPictureLibraryPath);
    const std::filesystem::path written = target.string() + ".new";
    std::ofstream(written, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::error_code ignored;
    std::filesystem::rename(written, target, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InstallPackagePrinter();
    InstallLibrary(std::string_view(reinterpret_cast<const char*>(data), size));
    HANDLE printer = test::OpenDriverPrinter();
    if (printer == nullptr) return 0;
    DriverContext* context = ui::CreateDriverContext(printer, printer, nullptr, kCallerPropertySheet);
    if (context != nullptr) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP surface = CreateCompatibleBitmap(dc, 160, 160);
        HGDIOBJ old = SelectObject(dc, surface);
        const RECT area{0, 0, 160, 160};
        for (const std::uint32_t id : LibraryPictureIds()) {
            if (!ui::HasPicture(context, id)) continue;
            ui::DrawAdjustedPicture(context, dc, &area, 4, 4, id, 0);
            ui::PlaceRowPicture(context, dc, RECT{0, 20, 160, 44}, id);
            if (HBITMAP bitmap = ui::LoadPictureBitmap(context, id)) DeleteObject(bitmap);
        }
        SelectObject(dc, old);
        DeleteObject(surface);
        DeleteDC(dc);
        ReleaseDriverContext(context, kReleaseDestroy);
    }
    ClosePrinter(printer);
    return 0;
}
