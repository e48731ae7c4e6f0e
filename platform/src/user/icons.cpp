// Icons and bitmaps of resources: LoadBitmapW over RT_BITMAP, LoadIconW over
// RT_GROUP_ICON and its RT_ICON images (the colour image and the AND mask),
// the system icons, and DrawIconEx, which puts the colour where the mask is
// clear and inverts the screen by it where the mask is set.
#include "user/windows_state.h"

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/gdi_surface.h"
#include "platform/resources.h"

#include "kernel/resource_files.h"

#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace vexl::windows {
namespace {

// Keep hands out handles counting up from this value, one per call. They are keys into
// Icons::byHandle, not pointers.
constexpr ULONG_PTR kFirstIcon = 0x40000;
// Width and height, in pixels, of each icon that SystemIcon draws.
constexpr int kIconSize = 32;
// Bytes before the first entry of an RT_GROUP_ICON resource. The entry count is the 16-bit word at
// offset 4.
constexpr std::size_t kGroupHeader = 6;
// Bytes per group entry. Byte 0 is the image width, where 0 stands for 256. The 16-bit word at
// offset 12 is the RT_ICON id of that image.
constexpr std::size_t kGroupEntry = 14;

// An icon decoded into plain pixels. colors and mask are each width*height long, indexed
// y*width+x, with row 0 at the top.
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> colors;  // top-down rows
    std::vector<BYTE> mask;        // 1: the screen shows through (inverted by the colour)
    // Set for every icon LoadIconW stores. DestroyIcon leaves these in place, so the handle cached
    // in Icons::shared stays usable.
    bool shared = false;
};

// byHandle owns each icon under its handle. shared maps a (module, resource id) pair to the handle
// already loaded for it, so repeated loads return one handle. next is the handle Keep gives out
// next.
struct Icons {
    std::map<ULONG_PTR, Icon> byHandle;
    std::map<std::pair<HINSTANCE, ULONG_PTR>, HICON> shared;
    ULONG_PTR next = kFirstIcon;
};

Icons& TheIcons()
{
    // A function-local static, built on first use and shared by every function in this file.
    static Icons icons;
    return icons;
}

std::uint16_t Word(const std::uint8_t* at)
{
    // Little-endian read: the bytes 0x20 0x01 give 0x0120, that is 288. The caller must make sure
    // two bytes are there to read.
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

HICON Keep(Icon icon)
{
    Icons& icons = TheIcons();
    // next only grows, so a handle is never given out twice, even after DestroyIcon erases its
    // icon.
    const ULONG_PTR handle = icons.next++;
    icons.byHandle[handle] = std::move(icon);
    return reinterpret_cast<HICON>(handle);
}

Icon* IconOf(HICON handle)
{
    auto found = TheIcons().byHandle.find(reinterpret_cast<ULONG_PTR>(handle));
    // Null for a handle Keep never gave out or one DestroyIcon has erased. The pointer stays valid
    // only until that map entry is erased.
    return found != TheIcons().byHandle.end() ? &found->second : nullptr;
}

// The colours of a bitmap, top-down.
std::vector<COLORREF> ColorsOf(HBITMAP bitmap, int width, int height)
{
    std::vector<COLORREF> colors(std::size_t(width) * std::size_t(height));
    HDC memory = CreateCompatibleDC(nullptr);
    // Selecting the bitmap into the memory DC is what lets GetPixel read it. The old object is put
    // back before DeleteDC, so the bitmap is not left selected.
    const HGDIOBJ old = SelectObject(memory, bitmap);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) colors[std::size_t(y) * std::size_t(width) + std::size_t(x)] = GetPixel(memory, x, y);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    return colors;
}

// An RT_ICON image: a DIB of twice the icon's height, the colour rows
// followed by the rows of the 1-bit AND mask, each bottom-up.
std::optional<Icon> ReadIconImage(const std::vector<std::uint8_t>& bytes)
{
    BITMAPINFOHEADER header{};
    if (bytes.size() < sizeof header) return std::nullopt;
    // The header is copied out rather than cast, because bytes.data() need not be aligned for
    // BITMAPINFOHEADER.
    std::memcpy(&header, bytes.data(), sizeof header);
    // The stored height counts colour rows and mask rows together, so it must be even. For
    // example, biHeight 64 is a 32-row icon. biSize may exceed the struct but not the data.
    if (header.biSize < sizeof header || header.biSize > bytes.size() || header.biWidth <= 0 ||
        header.biWidth > 256 || header.biHeight <= 0 || header.biHeight > 512 || header.biHeight % 2 != 0)
        return std::nullopt;
    const int width = header.biWidth;
    const int height = header.biHeight / 2;
    // With biClrUsed at 0, a full palette is assumed for 8 bits or fewer and none above: 4 bits
    // gives 16 entries, which is 64 bytes.
    const std::size_t colorsUsed =
        header.biClrUsed != 0 ? header.biClrUsed : (header.biBitCount <= 8 ? (1u << header.biBitCount) : 0);
    // BI_BITFIELDS adds three DWORD masks, 12 bytes, after the header.
    const std::size_t table = colorsUsed * 4 + (header.biCompression == BI_BITFIELDS ? 12 : 0);
    // DIB rows are padded to 4 bytes. Width 32 at 4 bits is 128 bits, 16 bytes. Width 20 at 24
    // bits is 480 bits, 60 bytes.
    const std::size_t colorStride = ((std::size_t(width) * header.biBitCount + 31) / 32) * 4;
    // The AND mask has 1 bit per pixel and is padded the same way: width 32 takes 4 bytes, width
    // 48 takes 8.
    const std::size_t maskStride = ((std::size_t(width) + 31) / 32) * 4;
    // The mask follows the header, the colour table and the colour rows. For a 40-byte header, a
    // 16-colour table and 32x32 at 4 bits: 40 + 64 + 16*32 = 616.
    const std::size_t maskAt = header.biSize + table + colorStride * std::size_t(height);
    // The size test is split so that bytes.size() - maskAt is only computed when it cannot wrap.
    if (header.biBitCount == 0 || maskAt > bytes.size() || bytes.size() - maskAt < maskStride * std::size_t(height))
        return std::nullopt;

    // Only the header, table and colour rows are copied. In that copy the height is halved, so the
    // DIB decoder sees an image of just the colour rows.
    std::vector<std::uint8_t> colorPart(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(maskAt));
    BITMAPINFOHEADER half = header;
    half.biHeight = height;
    // Cleared because the stored size covers the mask rows as well.
    half.biSizeImage = 0;
    std::memcpy(colorPart.data(), &half, sizeof half);
    HBITMAP bitmap = vexl::gdi::CreateBitmapFromPackedDib(colorPart.data(), colorPart.size());
    // A null bitmap means the decoder refused the colour data, and then no icon is made.
    if (bitmap == nullptr) return std::nullopt;
    Icon icon;
    icon.width = width;
    icon.height = height;
    icon.colors = ColorsOf(bitmap, width, height);
    DeleteObject(bitmap);
    icon.mask.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        // Mask rows are stored bottom-up, so top row y reads stored row height-1-y.
        const std::uint8_t* row = bytes.data() + maskAt + maskStride * std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x)
            icon.mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
    return icon;
}

// The image of an RT_GROUP_ICON nearest to the system's icon size.
std::optional<Icon> ReadGroupIcon(HINSTANCE instance, std::uint32_t id)
{
    const std::vector<std::uint8_t>* group = vexl::platform::FindModuleResource(instance, RT_GROUP_ICON, id);
    if (group == nullptr || group->size() < kGroupHeader) return std::nullopt;
    // The following check makes sure every entry lies inside the data before the loop reads them.
    const std::size_t count = Word(group->data() + 4);
    if (group->size() < kGroupHeader + count * kGroupEntry) return std::nullopt;
    int bestDistance = 0;
    std::optional<std::uint16_t> best;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = group->data() + kGroupHeader + i * kGroupEntry;
        const int size = entry[0] == 0 ? 256 : entry[0];
        // Picks the entry nearest to SM_CXICON. At 32, entries of 16, 32 and 48 lie 16, 0 and 16
        // away, and the 32 one wins. On a tie the earlier entry stays, because only a strictly
        // smaller distance replaces it.
        const int distance = std::abs(size - GetSystemMetrics(SM_CXICON));
        if (!best || distance < bestDistance) {
            best = Word(entry + 12);
            bestDistance = distance;
        }
    }
    if (!best) return std::nullopt;
    // The chosen image is a separate RT_ICON resource. If it is missing or does not decode, the
    // result is nullopt.
    const std::vector<std::uint8_t>* image = vexl::platform::FindModuleResource(instance, RT_ICON, *best);
    return image != nullptr ? ReadIconImage(*image) : std::nullopt;
}

// The system icons: a disc of the icon's colour with a white mark on it
// (the application icon is a window), the rest showing through.
std::optional<Icon> SystemIcon(ULONG_PTR id)
{
    struct Look {
        ULONG_PTR id;
        COLORREF color;
    };
    // An id not listed here gives nullopt, and LoadIconW then fails.
    static constexpr Look kLooks[] = {
        {32512, RGB(0, 0, 128)}, {32513, RGB(200, 0, 0)}, {32514, RGB(0, 80, 200)},
        {32515, RGB(230, 180, 0)}, {32516, RGB(0, 80, 200)},
    };
    const Look* look = nullptr;
    for (const Look& candidate : kLooks) {
        if (candidate.id == id) look = &candidate;
    }
    if (look == nullptr) return std::nullopt;
    Icon icon;
    icon.width = kIconSize;
    icon.height = kIconSize;
    // Every pixel starts with mask 1 and colour black, which DrawIconEx leaves untouched: an XOR
    // with black changes nothing.
    icon.colors.assign(kIconSize * kIconSize, RGB(0, 0, 0));
    icon.mask.assign(kIconSize * kIconSize, 1);
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            // Distances are measured from the centre at 15.5, so a disc of radius 15 lies evenly
            // within pixels 0 to 31.
            const double dx = x - 15.5, dy = y - 15.5;
            // Id 32512 is drawn as a rectangle over x 2 to 29 and y 4 to 27. Every other id is a
            // disc.
            const bool inside = id == 32512 ? (x >= 2 && x < 30 && y >= 4 && y < 28) : dx * dx + dy * dy <= 15.0 * 15.0;
            if (!inside) continue;
            const std::size_t at = std::size_t(y) * kIconSize + std::size_t(x);
            icon.mask[at] = 0;
            // For 32512, the white block leaves rows 4 to 8 and a 2-pixel edge in the colour. For
            // the rest, the mark is a bar 4 pixels wide at x 14 to 17, rows 7 to 24, broken at
            // rows 19 and 20.
            const bool mark = id == 32512 ? (y >= 9 && x >= 4 && x < 28 && y < 26) : (x >= 14 && x < 18 && y >= 7 && y < 25 && (y < 19 || y >= 21));
            icon.colors[at] = mark ? RGB(255, 255, 255) : look->color;
        }
    }
    return icon;
}

}  // namespace
}  // namespace vexl::windows

using namespace vexl::windows;

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    // Only integer ids and a non-null module are accepted. A string name or a null instance fails
    // with ERROR_RESOURCE_NAME_NOT_FOUND.
    if (name == nullptr || !IS_INTRESOURCE(name) || instance == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(name));
    const std::vector<std::uint8_t>* bytes = vexl::platform::FindModuleResource(instance, RT_BITMAP, id);
    if (bytes == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The RT_BITMAP bytes go to the decoder as a packed DIB. Nothing is cached here, unlike
    // LoadIconW.
    HBITMAP bitmap = vexl::gdi::CreateBitmapFromPackedDib(bytes->data(), bytes->size());
    // Data that is found but will not decode gives ERROR_INVALID_DATA, not "not found".
    if (bitmap == nullptr) SetLastError(ERROR_INVALID_DATA);
    return bitmap;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = reinterpret_cast<ULONG_PTR>(name);
    Icons& icons = TheIcons();
    const auto key = std::make_pair(instance, id);
    // The same (instance, id) pair returns the same handle on every call, even after DestroyIcon,
    // which keeps shared icons.
    if (auto found = icons.shared.find(key); found != icons.shared.end()) return found->second;
    std::optional<Icon> icon =
        instance == nullptr ? SystemIcon(id) : ReadGroupIcon(instance, static_cast<std::uint32_t>(id));
    if (!icon) {
        // A failure is not cached, so the next call tries again.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Marked shared before it is stored, so DestroyIcon will not erase an icon whose handle the
    // cache still returns.
    icon->shared = true;
    const HICON handle = Keep(std::move(*icon));
    icons.shared[key] = handle;
    return handle;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH background, UINT flags)
{
    const Icon* icon = IconOf(handle);
    // A handle not from Keep, or one already erased, fails with ERROR_INVALID_PARAMETER. The
    // unnamed UINT parameter is ignored.
    if (hdc == nullptr || icon == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A zero size means the system icon metric under DI_DEFAULTSIZE, and the icon's own size
    // otherwise.
    if (width == 0) width = (flags & DI_DEFAULTSIZE) != 0 ? GetSystemMetrics(SM_CXICON) : icon->width;
    if (height == 0) height = (flags & DI_DEFAULTSIZE) != 0 ? GetSystemMetrics(SM_CYICON) : icon->height;
    // Flags with neither DI_IMAGE nor DI_MASK set draw as DI_NORMAL.
    if ((flags & DI_NORMAL) == 0) flags |= DI_NORMAL;
    // The brush fills the whole target first, so see-through pixels show the brush rather than
    // what was on screen.
    if (background != nullptr) {
        const RECT area{x, y, x + width, y + height};
        FillRect(hdc, &area, background);
    }
    for (int row = 0; row < height; ++row) {
        // Nearest-neighbour scaling by integer division. Drawing 32 source rows into 64 reads
        // source row 5 for target rows 10 and 11.
        const int sy = row * icon->height / height;
        for (int column = 0; column < width; ++column) {
            const int sx = column * icon->width / width;
            const std::size_t at = std::size_t(sy) * std::size_t(icon->width) + std::size_t(sx);
            const bool through = icon->mask[at] != 0;
            const COLORREF color = icon->colors[at];
            const int px = x + column, py = y + row;
            // DI_IMAGE alone draws the colour everywhere and ignores the mask.
            if ((flags & DI_NORMAL) == DI_IMAGE) {
                SetPixelV(hdc, px, py, color);
            } else if ((flags & DI_NORMAL) == DI_MASK) {
                // DI_MASK alone paints black where the mask is clear and leaves the rest.
                if (!through) SetPixelV(hdc, px, py, RGB(0, 0, 0));
            } else if (!through) {
                SetPixelV(hdc, px, py, color);
            } else if (color != RGB(0, 0, 0)) {
                SetPixelV(hdc, px, py, (GetPixel(hdc, px, py) ^ color) & 0xFFFFFF);
            }
        }
    }
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    // Draws at the system icon size, not the icon's own, with no background fill.
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL DestroyIcon(HICON handle)
{
    Icon* icon = IconOf(handle);
    if (icon == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A shared icon is kept but the call still returns TRUE. Any other icon is erased, and its
    // handle fails from then on.
    if (!icon->shared) TheIcons().byHandle.erase(reinterpret_cast<ULONG_PTR>(handle));
    return TRUE;
}
