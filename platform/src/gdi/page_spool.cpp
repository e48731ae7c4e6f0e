// The spool file of a printer DC's document: each page that EndPage ends is
// written there as its records and leaves memory, and the engine reads the
// pages back one at a time at EndDocW. The file lies in the machine's spool
// folder (C:\WINDOWS\system32\spool\PRINTERS) under a name of its own and is
// removed from the folder as soon as it is open, so that nothing of it stays
// when the document or its process ends, however it ends. It is read only by
// the process that wrote it, so its numbers are in the process's own order.
#include "gdi/page_spool.h"

#include "platform/machine.h"

#include "kernel/files_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>

namespace vexl::gdi {

// The file's name is unlinked as soon as it is opened, so closing this descriptor is what releases
// the file and its space. A spool that never got a descriptor keeps the default of -1 and closes
// nothing.
PageSpool::~PageSpool()
{
    if (fd >= 0) ::close(fd);
}

namespace {

// This is the folder in the machine's own path form; OpenPageSpool turns it into a host path with
// machine::HostPath before making the file.
constexpr char16_t kSpoolFolder[] = u"C:\\WINDOWS\\system32\\spool\\PRINTERS";

// ---- Writing a page ----------------------------------------------------------------------

class Writer {
public:
    // Copies the value's bytes as they lie in memory, in the process's own byte order.
    // Reader::Number reads them back the same way.
    template <typename T> void Number(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // Writes a 64-bit element count and then the elements' raw bytes. An empty vector writes only
    // the count.
    template <typename T> void Array(const std::vector<T>& values)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Number(std::uint64_t(values.size()));
        bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    void Text(const std::u16string& text)
    {
        Number(std::uint64_t(text.size()));
        bytes_.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

// The fields go out in exactly the order ReadOp reads them back, so any field added, removed or
// reordered here must change there too. Each bool takes one byte and each count is 64 bits.
void WriteOp(Writer& out, const PrintOp& op)
{
    out.Number(std::uint32_t(op.kind));
    out.Number(std::uint64_t(op.figures.size()));
    for (const PrintFigure& figure : op.figures) {
        out.Array(figure.points);
        out.Number(std::uint8_t(figure.closed));
        out.Number(std::uint64_t(figure.curve.size()));
        for (bool curve : figure.curve) out.Number(std::uint8_t(curve));
    }
    out.Number(std::uint8_t(op.fill));
    out.Number(std::uint8_t(op.stroke));
    out.Number(std::uint8_t(op.winding));
    out.Number(op.rop3);
    out.Number(op.rop2);
    out.Number(op.penColor);
    out.Number(op.penWidth);
    out.Number(op.brushStyle);
    out.Number(op.brushColor);
    out.Number(op.hatch);
    out.Array(op.pattern);
    out.Number(op.origin);
    out.Text(op.text);
    out.Text(op.face);
    out.Number(op.emPixels);
    out.Number(op.textColor);
    out.Number(op.destination);
    out.Number(op.width);
    out.Number(op.height);
    out.Array(op.pixels);
    out.Array(op.clip);
}

// ---- Reading a page ----------------------------------------------------------------------

class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    // `at_` never passes the end of the buffer, so `bytes_.size() - at_` cannot wrap. A read that
    // runs short returns false and leaves `at_` where it was.
    template <typename T> bool Number(T& value)
    {
        if (bytes_.size() - at_ < sizeof value) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool Flag(bool& value)
    {
        std::uint8_t byte = 0;
        if (!Number(byte)) return false;
        value = byte != 0;
        return true;
    }
    template <typename T> bool Array(std::vector<T>& values)
    {
        std::uint64_t count = 0;
        // The count is checked against the bytes that remain by division, so `count * sizeof(T)`
        // cannot overflow. For example, with 10 bytes left and an 8-byte T, a count above 1 is
        // refused before any resize.
        if (!Number(count) || count > (bytes_.size() - at_) / sizeof(T)) return false;
        values.resize(count);
        if (count > 0) std::memcpy(values.data(), bytes_.data() + at_, count * sizeof(T));
        at_ += count * sizeof(T);
        return true;
    }
    bool Text(std::u16string& text)
    {
        std::uint64_t count = 0;
        if (!Number(count) || count > (bytes_.size() - at_) / sizeof(char16_t)) return false;
        text.resize(count);
        if (count > 0) std::memcpy(text.data(), bytes_.data() + at_, count * sizeof(char16_t));
        at_ += count * sizeof(char16_t);
        return true;
    }
    // A count of entries each of at least one byte.
    bool Count(std::uint64_t& count) { return Number(count) && count <= bytes_.size() - at_; }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

bool ReadOp(Reader& in, PrintOp& op)
{
    std::uint32_t kind = 0;
    std::uint64_t figures = 0;
    // Kinds above PrintOpKind::Image's value are refused before the cast. The figure count goes
    // through Count so that a corrupt count cannot make resize allocate more figures than there
    // are bytes.
    if (!in.Number(kind) || kind > std::uint32_t(PrintOpKind::Image) || !in.Count(figures)) return false;
    op.kind = PrintOpKind(kind);
    op.figures.resize(figures);
    for (PrintFigure& figure : op.figures) {
        std::uint64_t curves = 0;
        if (!in.Array(figure.points) || !in.Flag(figure.closed) || !in.Count(curves)) return false;
        figure.curve.resize(curves);
        for (std::uint64_t i = 0; i < curves; ++i) {
            bool curve = false;
            if (!in.Flag(curve)) return false;
            figure.curve[i] = curve;
        }
    }
    return in.Flag(op.fill) && in.Flag(op.stroke) && in.Flag(op.winding) && in.Number(op.rop3) &&
           in.Number(op.rop2) && in.Number(op.penColor) && in.Number(op.penWidth) && in.Number(op.brushStyle) &&
           in.Number(op.brushColor) && in.Number(op.hatch) && in.Array(op.pattern) && in.Number(op.origin) &&
           in.Text(op.text) && in.Text(op.face) && in.Number(op.emPixels) && in.Number(op.textColor) &&
           in.Number(op.destination) && in.Number(op.width) && in.Number(op.height) && in.Array(op.pixels) &&
           in.Array(op.clip);
}

// Each write goes to an explicit offset, so no file position is shared between calls. Writes
// interrupted by a signal are retried, and partial writes continue where they stopped. A write of
// zero bytes counts as failure.
bool WriteAll(int fd, const char* data, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

// A read of zero bytes means the file ended before the extent did, and the function returns false.
bool ReadAll(int fd, char* data, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t read = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return false;
        data += read;
        size -= static_cast<std::size_t>(read);
        offset += static_cast<std::uint64_t>(read);
    }
    return true;
}

}  // namespace

std::shared_ptr<PageSpool> OpenPageSpool(DWORD* error)
{
    namespace fs = std::filesystem;
    const fs::path folder = machine::HostPath(kSpoolFolder);
    std::error_code made;
    // A failure to make the folder is not reported here; mkostemp then fails and its errno is
    // returned instead.
    fs::create_directories(folder, made);
    std::string name = (folder / "FPXXXXXX").string();
    // mkostemp replaces the trailing XXXXXX with a unique suffix and opens the file. O_CLOEXEC
    // keeps the descriptor out of any child that this process executes.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = platform::ErrorFromErrno(errno);
        return nullptr;
    }
    ::unlink(name.c_str());
    auto spool = std::make_shared<PageSpool>();
    spool->fd = fd;
    return spool;
}

// A page is written at `spool.end` as an op count followed by each op. Only after the write
// succeeds are its extent recorded and `end` advanced. For example, a first page of 1200 bytes
// becomes extent {0, 1200} with end 1200, and the next page starts at 1200. After a failed write
// the earlier extents stay valid.
DWORD SpoolPage(PageSpool& spool, const PrintedPage& page)
{
    Writer out;
    out.Number(std::uint64_t(page.ops.size()));
    for (const PrintOp& op : page.ops) WriteOp(out, op);
    const std::string& bytes = out.Bytes();
    if (!WriteAll(spool.fd, bytes.data(), bytes.size(), spool.end)) return platform::ErrorFromErrno(errno);
    spool.pages.push_back({spool.end, bytes.size()});
    spool.end += bytes.size();
    return ERROR_SUCCESS;
}

}  // namespace vexl::gdi

namespace vexl::gdi {

std::size_t PrintedPageCount(const PrintedDocument& document)
{
    return document.spool ? document.spool->pages.size() : 0;
}

// The page is cleared first. On a false return it may hold a partial read.
bool ReadPrintedPage(const PrintedDocument& document, std::size_t index, PrintedPage& page)
{
    page = {};
    if (!document.spool || index >= document.spool->pages.size()) return false;
    const PageSpool::Extent extent = document.spool->pages[index];
    std::string bytes(extent.size, '\0');
    if (!ReadAll(document.spool->fd, bytes.data(), bytes.size(), extent.offset)) return false;
    Reader in(bytes);
    std::uint64_t count = 0;
    if (!in.Count(count)) return false;
    page.ops.resize(count);
    for (PrintOp& op : page.ops)
        if (!ReadOp(in, op)) return false;
    // The extent must be used exactly, so trailing bytes after the last op make the read fail.
    return in.AtEnd();
}

}  // namespace vexl::gdi
