// Palettes: logical palettes, their realisation and the nearest colours of
// a palette display.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"
#include "platform/machine.h"

#include "kernel/profile.h"

#include <algorithm>

namespace vexl::gdi {

// This reads the current machine profile on every call, so a change of profile takes effect at
// once.
bool PaletteDisplay()
{
    return machine::CurrentProfile()->paletteDisplay;
}

namespace {

// The 20 static colours of a palette display (the first ten, then the last ten).
constexpr COLORREF kStaticColors[20] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
    RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
    RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
    RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255),
};

// The squared RGB distance. For example, black against (128, 0, 0) gives 16384. The largest
// possible value, 3 × 255², stays well below the 1 << 30 start used by GetNearestPaletteIndex.
int Distance(COLORREF a, COLORREF b)
{
    const int dr = int(GetRValue(a)) - GetRValue(b);
    const int dg = int(GetGValue(a)) - GetGValue(b);
    const int db = int(GetBValue(a)) - GetBValue(b);
    return dr * dr + dg * dg + db * db;
}

}  // namespace
}  // namespace vexl::gdi

using namespace vexl::gdi;

// ---- Palettes -----------------------------------------------------------------------------------

VEXL_API HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    // Only version 0x300 with at least one entry is accepted. The entries are copied, so the
    // caller's LOGPALETTE is not kept.
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
    std::lock_guard guard(GdiLock());
    auto record = std::make_unique<PaletteObject>();
    record->type = OBJ_PAL;
    record->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(AddObject(std::move(record), true));
}

VEXL_API HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    // An unknown DC or palette returns null and leaves the DC's palette as it was. The BOOL
    // argument is ignored.
    if (!dc || !Find<PaletteObject>(palette, OBJ_PAL)) return nullptr;
    HGDIOBJ previous = dc->state.palette;
    dc->state.palette = palette;
    return static_cast<HPALETTE>(previous);
}

VEXL_API UINT RealizePalette(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return UINT(-1);
    if (!PaletteDisplay()) return 0;
    auto* palette = Find<PaletteObject>(dc->state.palette, OBJ_PAL);
    // The result is capped at 236, the system-palette slots 10 through 245 that
    // GetSystemPaletteEntries leaves between the static colours. Stock palettes and non-palette
    // displays report 0, and a bad DC reports UINT(-1).
    return palette && !palette->stock ? UINT(std::min<std::size_t>(palette->entries.size(), 236)) : 0;
}

VEXL_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    std::lock_guard guard(GdiLock());
    auto* record = Find<PaletteObject>(palette, OBJ_PAL);
    if (!record) return 0;
    const UINT size = UINT(record->entries.size());
    if (!entries) return size;
    if (start >= size) return 0;
    // The count is clamped to the entries that remain. For example, with size 16, start 10 and
    // count 20, n is 6.
    const UINT n = std::min(count, size - start);
    std::copy_n(record->entries.begin() + start, n, entries);
    return n;
}

VEXL_API UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    std::lock_guard guard(GdiLock());
    auto* record = Find<PaletteObject>(palette, OBJ_PAL);
    // Stock palettes cannot be changed.
    if (!record || !entries || record->stock) return 0;
    const UINT size = UINT(record->entries.size());
    if (start >= size) return 0;
    const UINT n = std::min(count, size - start);
    std::copy_n(entries, n, record->entries.begin() + start);
    return n;
}

VEXL_API UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color)
{
    std::lock_guard guard(GdiLock());
    auto* record = Find<PaletteObject>(palette, OBJ_PAL);
    if (!record) return CLR_INVALID;
    UINT best = 0;
    int bestDistance = 1 << 30;
    for (UINT i = 0; i < record->entries.size(); ++i) {
        const PALETTEENTRY& e = record->entries[i];
        // The top byte of the COLORREF is masked off so that only RGB is compared. The strict <
        // keeps the lowest index among equal distances.
        const int d = Distance(RGB(e.peRed, e.peGreen, e.peBlue), color & 0xFFFFFF);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

VEXL_API COLORREF GetNearestColor(HDC hdc, COLORREF color)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    // The colour first goes through the DC's pixel form and back, so on a non-palette display the
    // result is what the DC would store.
    const COLORREF rgb = ToColor(PixelOf(*dc, color));
    if (!PaletteDisplay()) return rgb;
    COLORREF best = kStaticColors[0];
    for (COLORREF c : kStaticColors) {
        // The strict < means ties keep the earlier static colour.
        if (Distance(c, rgb) < Distance(best, rgb)) best = c;
    }
    return best;
}

VEXL_API UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries)
{
    std::lock_guard guard(GdiLock());
    if (hdc && !FindDc(hdc)) return 0;
    if (!PaletteDisplay()) return 0;
    if (!entries) return 256;
    UINT n = 0;
    // Slots 0–9 take the first ten static colours and slots 246–255 the last ten (246 − 236 = 10).
    // Every other slot is black. For example, start 250 and count 10 yields 6 entries,
    // kStaticColors[14] through [19].
    for (UINT i = start; i < 256 && n < count; ++i, ++n) {
        COLORREF c = 0;
        if (i < 10) c = kStaticColors[i];
        if (i >= 246) c = kStaticColors[i - 236];
        entries[n] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    return n;
}
