// Reading dialog templates: the standard layout and the extended one, with
// every field bounded by the size of the template.
#include "platform/windows_host.h"
#include "user/windows_state.h"

#include <cstring>

namespace vexl::windows {

namespace {

// An extended template starts with the word 1 followed by this word; a standard template starts
// with its style DWORD instead.
constexpr WORD kExtendedSignature = 0xFFFF;

// A cursor over the template's bytes; every read checks the end.
class Reader {
public:
    // The Reader keeps only a pointer, so data must outlive it.
    Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    std::size_t offset() const { return offset_; }

    WORD word()
    {
        if (!take(2)) return 0;
        // Assembles little-endian: bytes 0x34, 0x12 give 0x1234.
        return static_cast<WORD>(data_[offset_ - 2] | (data_[offset_ - 1] << 8));
    }
    DWORD dword()
    {
        const WORD low = word();
        const WORD high = word();
        // The low word comes first; a failed read makes its half 0 and leaves ok() false.
        return MAKELONG(low, high);
    }
    SHORT shortValue() { return static_cast<SHORT>(word()); }
    BYTE byte()
    {
        if (!take(1)) return 0;
        return data_[offset_ - 1];
    }

    // A terminated UTF-16 string.
    std::u16string string()
    {
        std::u16string out;
        for (;;) {
            const WORD c = word();
            // Stops at the terminator or at the end of data; an unterminated string comes back cut
            // short with ok() false.
            if (!ok_ || c == 0) return out;
            out.push_back(static_cast<char16_t>(c));
        }
    }

    // 0x0000: nothing; 0xFFFF: an ordinal; otherwise a string.
    TemplateName nameOrOrdinal()
    {
        TemplateName name;
        // Peeks at the first word without consuming it, so each branch below decides how many
        // words to take.
        if (offset_ + 2 > size_) {
            ok_ = false;
            return name;
        }
        const WORD first = static_cast<WORD>(data_[offset_] | (data_[offset_ + 1] << 8));
        if (first == 0) {
            word();
        } else if (first == 0xFFFF) {
            word();
            name.isOrdinal = true;
            // Ordinal form: the marker and then the value, so FFFF 0080 names ordinal 0x80, which
            // StandardClassName maps to the button class.
            name.id = word();
        } else {
            // Any other first word is the first character of a terminated string.
            name.name = string();
        }
        return name;
    }

    void bytes(std::size_t count, std::vector<BYTE>& out)
    {
        if (!take(count)) return;
        out.assign(data_ + offset_ - count, data_ + offset_);
    }

    void alignDword()
    {
        // Rounds up to a multiple of 4, counted from the template's start: offset 13 becomes 16,
        // and 16 stays 16.
        const std::size_t aligned = (offset_ + 3) & ~std::size_t(3);
        if (aligned > size_) {
            // Padding after the last item may be missing.
            offset_ = size_;
            return;
        }
        offset_ = aligned;
    }

private:
    bool take(std::size_t count)
    {
        // Comparing with size_ - offset_ cannot overflow because offset_ never exceeds size_. Once
        // ok_ is false every later read fails, so callers can check ok() once after a run of
        // reads.
        if (!ok_ || count > size_ - offset_) {
            ok_ = false;
            return false;
        }
        offset_ += count;
        return true;
    }

    const BYTE* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

}  // namespace

// Maps the predefined class ordinals 0x80 to 0x85 of a template to class names; any other ordinal
// gives null.
const WCHAR* StandardClassName(WORD ordinal)
{
    switch (ordinal) {
    case 0x80:
        return WC_BUTTON;
    case 0x81:
        return WC_EDIT;
    case 0x82:
        return WC_STATIC;
    case 0x83:
        return WC_LISTBOX;
    case 0x84:
        return WC_SCROLLBAR;
    case 0x85:
        return WC_COMBOBOX;
    default:
        return nullptr;
    }
}

bool ParseDialogTemplate(const void* data, std::size_t size, DialogTemplate& out)
{
    // Resetting first means fields this template lacks keep their defaults.
    out = {};
    if (data == nullptr) return false;
    Reader in(static_cast<const BYTE*>(data), size);
    const WORD first = in.word();
    const WORD second = in.word();
    // Bytes 01 00 FF FF mark the extended layout; otherwise these two words are the low and high
    // halves of the style.
    out.extended = first == 1 && second == kExtendedSignature;
    WORD count = 0;
    if (out.extended) {
        out.helpId = in.dword();
        out.exStyle = in.dword();
        out.style = in.dword();
    } else {
        out.style = MAKELONG(first, second);
        out.exStyle = in.dword();
    }
    count = in.word();
    out.x = in.shortValue();
    out.y = in.shortValue();
    out.cx = in.shortValue();
    out.cy = in.shortValue();
    out.menu = in.nameOrOrdinal();
    out.windowClass = in.nameOrOrdinal();
    out.caption = in.string();
    // The font fields exist only with DS_SETFONT; the extended layout adds weight, italic and
    // charset.
    if ((out.style & DS_SETFONT) != 0) {
        out.pointSize = in.word();
        if (out.extended) {
            out.weight = in.word();
            out.italic = in.byte();
            out.charset = in.byte();
        }
        out.faceName = in.string();
    }
    // Failed header reads only cleared the flag, so they are caught here in one check.
    if (!in.ok()) return false;
    out.items.reserve(count);
    for (WORD i = 0; i < count; ++i) {
        // Every item starts on a DWORD boundary.
        in.alignDword();
        DialogItem item;
        if (out.extended) {
            item.helpId = in.dword();
            item.exStyle = in.dword();
            item.style = in.dword();
        } else {
            item.style = in.dword();
            item.exStyle = in.dword();
        }
        item.x = in.shortValue();
        item.y = in.shortValue();
        item.cx = in.shortValue();
        item.cy = in.shortValue();
        item.id = out.extended ? in.dword() : in.word();
        item.windowClass = in.nameOrOrdinal();
        item.text = in.nameOrOrdinal();
        // The standard layout counts the size word in the creation data,
        // the extended one counts only the bytes that follow.
        const WORD extra = in.word();
        // Standard extra 6 gives 4 bytes of data, and 2 or less gives none; extended extra 4 gives
        // 4.
        const std::size_t dataSize = out.extended ? extra : (extra > 2 ? extra - 2u : 0u);
        if (dataSize != 0) in.bytes(dataSize, item.creationData);
        if (!in.ok()) return false;
        // Every item must name a class, as a string or an ordinal; one without a class fails the
        // whole template.
        if (item.windowClass.name.empty() && !item.windowClass.isOrdinal) return false;
        // Only fully read items are appended, though a later failure still returns false with the
        // earlier items kept in out.
        out.items.push_back(std::move(item));
    }
    return true;
}

}  // namespace vexl::windows
