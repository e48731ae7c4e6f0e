// The GDI handle table, stock objects and system colours, the DCs of
// surfaces and printers, object selection, and the accounting.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"

#include "kernel/profile.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace vexl::gdi {
namespace {

// The objects map owns every record. The counted map holds only the handles that take part in the
// accounting, so stock objects, surfaces and printer DCs live in objects alone.
struct Table {
    // Handles start far above the kernel's and the engine's and are never reused.
    std::uintptr_t next = 0x40000000;
    std::map<std::uintptr_t, std::unique_ptr<Object>> objects;
    std::map<std::uintptr_t, bool> counted;  // user objects in the accounting, by handle
    Accounting accounting;
    std::map<int, HGDIOBJ> stock;
};

Table& TheTable()
{
    // The table is built on first use and lives for the whole program. Every access is expected
    // under GdiLock.
    static Table table;
    return table;
}

std::uintptr_t Key(const void* handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

// The classic colour scheme, by COLOR_* index.
constexpr COLORREF kSysColors[] = {
    RGB(200, 200, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(10, 36, 106),
    RGB(212, 208, 200),
};
// The scheme has 31 entries, so valid COLOR_* indexes here run from 0 to 30.
constexpr int kSysColorCount = int(sizeof(kSysColors) / sizeof(kSysColors[0]));

// Stock objects beyond GetStockObject's: the system colour brushes, the
// default bitmap of memory DCs and the display's surface.
constexpr int kSysBrushBase = 100;
constexpr int kDefaultBitmap = 200;
constexpr int kDisplaySurface = 201;


// The face is copied up to LF_FACESIZE - 1 characters, so the zeroed last slot keeps it
// terminated.
LOGFONTW MakeLogFont(LONG height, LONG weight, const char16_t* face, BYTE pitch, BYTE charset = 0)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = pitch;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return lf;
}

// An index this function does not know yields null. Stock hands that null on without caching
// anything.
std::unique_ptr<Object> MakeStock(int index)
{
    auto brush = [](UINT style, COLORREF color) {
        auto b = std::make_unique<BrushObject>();
        b->type = OBJ_BRUSH;
        b->log = {style, color, 0};
        return b;
    };
    auto pen = [](UINT style, COLORREF color) {
        auto p = std::make_unique<PenObject>();
        p->type = OBJ_PEN;
        // Stock pens are one pixel wide.
        p->log = {style, {1, 0}, color};
        return p;
    };
    auto font = [](LOGFONTW lf) {
        auto f = std::make_unique<FontObject>();
        f->type = OBJ_FONT;
        f->log = lf;
        return f;
    };
    auto bitmap = [](int w, int h, int bits) {
        auto b = std::make_unique<BitmapObject>();
        b->type = OBJ_BITMAP;
        b->width = w;
        b->height = h;
        b->bitsPixel = bits;
        b->pixels.assign(std::size_t(w) * std::size_t(h), kWhite);
        return b;
    };
    // The system colour brush range is tested before the switch because those indexes are not
    // GetStockObject constants.
    if (index >= kSysBrushBase && index < kSysBrushBase + kSysColorCount)
        return brush(BS_SOLID, kSysColors[index - kSysBrushBase]);
    switch (index) {
    case WHITE_BRUSH:
        return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH:
        return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH:
        return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH:
        return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH:
        return brush(BS_NULL, 0);
    case DC_BRUSH:
        return brush(BS_SOLID, RGB(255, 255, 255));
    case WHITE_PEN:
        return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN:
    case DC_PEN:
        return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN:
        return pen(PS_NULL, 0);
    case OEM_FIXED_FONT:
        return font(MakeLogFont(12, FW_NORMAL, u"Terminal", FIXED_PITCH, 255));
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        return font(MakeLogFont(16, FW_NORMAL, u"DejaVu Sans Mono", FIXED_PITCH));
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT:
        return font(MakeLogFont(-11, FW_NORMAL, u"Arial", VARIABLE_PITCH));
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        return font(MakeLogFont(16, FW_BOLD, u"System", VARIABLE_PITCH));
    // The default palette has 20 entries: the first 10 are black and the last 10 are white.
    case DEFAULT_PALETTE: {
        auto p = std::make_unique<PaletteObject>();
        p->type = OBJ_PAL;
        for (int i = 0; i < 20; ++i) {
            const COLORREF c = i < 10 ? RGB(0, 0, 0) : RGB(255, 255, 255);
            p->entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
        }
        return p;
    }
    case kDefaultBitmap:
        // Every new memory DC starts with this shared 1x1 monochrome bitmap selected, so it always
        // has a target.
        return bitmap(1, 1, 1);
    case kDisplaySurface: {
        // Marking the display as a surface keeps it out of memory DCs and makes DeleteObject
        // refuse it. Its stock flag also makes DeleteSurface leave it alone.
        auto b = bitmap(kDisplayWidth, kDisplayHeight, 32);
        b->surface = true;
        return b;
    }
    default:
        return nullptr;
    }
}

// Memory DCs, other DCs and all remaining objects go to separate counters. CountRemoved mirrors
// this split.
void CountCreated(const Object& object)
{
    if (object.type == OBJ_MEMDC)
        ++TheTable().accounting.memoryDCsCreated;
    else if (object.type == OBJ_DC)
        ++TheTable().accounting.dcsGot;
    else
        ++TheTable().accounting.objectsCreated;
}

void CountRemoved(const Object& object)
{
    if (object.type == OBJ_MEMDC)
        ++TheTable().accounting.memoryDCsDeleted;
    else if (object.type == OBJ_DC)
        ++TheTable().accounting.dcsReleased;
    else
        ++TheTable().accounting.objectsDeleted;
}

// Only the five selectable kinds have a slot. Regions, DCs and unknown types get null, which
// callers treat as not selectable.
HGDIOBJ* SlotFor(DcState& state, DWORD type)
{
    switch (type) {
    case OBJ_BITMAP:
        return &state.bitmap;
    case OBJ_BRUSH:
        return &state.brush;
    case OBJ_PEN:
        return &state.pen;
    case OBJ_FONT:
        return &state.font;
    case OBJ_PAL:
        return &state.palette;
    default:
        return nullptr;
    }
}

// A null buffer asks for the size and gets the full record size. A size of zero or less copies
// nothing. Otherwise the copy is truncated: a 4-byte buffer for a LOGPEN receives only its first 4
// bytes, and 4 is returned.
template <typename Record> int CopyRecord(const Record& record, int size, void* buffer)
{
    if (!buffer) return int(sizeof(Record));
    if (size <= 0) return 0;
    const int n = std::min<int>(size, int(sizeof(Record)));
    std::memcpy(buffer, &record, std::size_t(n));
    return n;
}

}  // namespace

// A new DC starts with the white brush, the black pen, the system font and the default palette.
// The handle goes through *handle.
DcObject* NewDc(DcKind kind, HDC* handle)
{
    auto dc = std::make_unique<DcObject>();
    dc->kind = kind;
    dc->type = kind == DcKind::memory ? OBJ_MEMDC : OBJ_DC;
    dc->state.brush = Stock(WHITE_BRUSH);
    dc->state.pen = Stock(BLACK_PEN);
    dc->state.font = Stock(SYSTEM_FONT);
    dc->state.palette = Stock(DEFAULT_PALETTE);
    // Only memory DCs get a bitmap of their own; window and display DCs draw through their surface
    // handle instead.
    if (kind == DcKind::memory) dc->state.bitmap = Stock(kDefaultBitmap);
    DcObject* raw = dc.get();
    *handle = static_cast<HDC>(AddObject(std::move(dc), kind != DcKind::printer));
    return raw;
}

std::recursive_mutex& GdiLock()
{
    static std::recursive_mutex lock;
    return lock;
}

Pixel ToMono(Pixel p)
{
    // This is an integer luminance with 30/59/11 weights. Pure green 0x00FF00 gives 255*59/100 =
    // 150 and becomes white, while pure red gives 76 and becomes black.
    const int luminance = (int((p >> 16) & 0xFF) * 30 + int((p >> 8) & 0xFF) * 59 + int(p & 0xFF) * 11) / 100;
    return luminance >= 128 ? kWhite : 0;
}

HGDIOBJ AddObject(std::unique_ptr<Object> object, bool counted)
{
    Table& table = TheTable();
    // The counter advances before use, so the first handle handed out is 0x40000010, and later
    // handles are spaced 0x10 apart.
    table.next += 0x10;
    if (counted) {
        CountCreated(*object);
        table.counted[table.next] = true;
    }
    table.objects.emplace(table.next, std::move(object));
    return reinterpret_cast<HGDIOBJ>(table.next);
}

Object* FindObject(HGDIOBJ handle)
{
    Table& table = TheTable();
    auto found = table.objects.find(Key(handle));
    return found == table.objects.end() ? nullptr : found->second.get();
}

void CountBadHandle()
{
    ++TheTable().accounting.badHandleCalls;
}

void RemoveObject(HGDIOBJ handle)
{
    Table& table = TheTable();
    auto found = table.objects.find(Key(handle));
    if (found == table.objects.end()) return;
    // Erasing from the counted map reports whether the handle was counted, so only counted objects
    // bump a deletion counter.
    if (table.counted.erase(Key(handle))) CountRemoved(*found->second);
    table.objects.erase(found);
}

Accounting& Counters()
{
    return TheTable().accounting;
}

DcObject* FindDc(HDC hdc)
{
    Object* object = FindObject(hdc);
    if (object && (object->type == OBJ_DC || object->type == OBJ_MEMDC)) return static_cast<DcObject*>(object);
    // A non-null handle that is missing or is not a DC counts as a bad handle call. A null handle
    // fails silently.
    if (hdc) CountBadHandle();
    return nullptr;
}

BitmapObject* FindBitmap(HGDIOBJ handle)
{
    return Find<BitmapObject>(handle, OBJ_BITMAP);
}

BitmapObject* TargetOf(DcObject& dc)
{
    switch (dc.kind) {
    case DcKind::memory:
        return FindBitmap(dc.state.bitmap);
    case DcKind::window:
    case DcKind::display:
        return FindBitmap(dc.surface);
    case DcKind::printer:
        return nullptr;
    }
    return nullptr;
}

// This is a linear scan over every DC in the table, covering both the live state and each SaveDC
// entry. Its cost therefore grows with the number of objects.
bool IsSelected(HGDIOBJ object)
{
    for (const auto& [key, entry] : TheTable().objects) {
        if (entry->type != OBJ_DC && entry->type != OBJ_MEMDC) continue;
        const auto& dc = static_cast<const DcObject&>(*entry);
        auto holds = [object](const DcState& s) {
            return s.bitmap == object || s.brush == object || s.pen == object || s.font == object ||
                   s.palette == object;
        };
        if (holds(dc.state)) return true;
        for (const DcState& s : dc.saved) {
            if (holds(s)) return true;
        }
    }
    return false;
}

// Each stock object is made once, on first request, and cached by index. Later calls return the
// same handle. Stock objects are marked and left out of the accounting.
HGDIOBJ Stock(int index)
{
    Table& table = TheTable();
    auto found = table.stock.find(index);
    if (found != table.stock.end()) return found->second;
    std::unique_ptr<Object> object = MakeStock(index);
    if (!object) return nullptr;
    object->stock = true;
    HGDIOBJ handle = AddObject(std::move(object), false);
    table.stock[index] = handle;
    return handle;
}

// ---- The C++ face ----------------------------------------------------------------------

HBITMAP CreateSurface(int width, int height)
{
    // The size check runs before taking the lock, and the product is taken in 64 bits so it cannot
    // overflow. For example, 8192x8192 is exactly kMaxPixels and passes, while 8193x8192 is
    // refused.
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kMaxPixels) return nullptr;
    std::lock_guard guard(GdiLock());
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->type = OBJ_BITMAP;
    bitmap->surface = true;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.assign(std::size_t(width) * std::size_t(height), kWhite);
    return static_cast<HBITMAP>(AddObject(std::move(bitmap), false));
}

bool ResizeSurface(HBITMAP surface, int width, int height)
{
    // The limits are the same as CreateSurface's. Only bitmaps flagged as surfaces may be resized.
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kMaxPixels) return false;
    std::lock_guard guard(GdiLock());
    BitmapObject* bitmap = FindBitmap(surface);
    if (!bitmap || !bitmap->surface) return false;
    // The overlapping top-left area keeps its old pixels, and any newly exposed area starts white.
    std::vector<Pixel> pixels(std::size_t(width) * std::size_t(height), kWhite);
    for (int y = 0; y < std::min(height, bitmap->height); ++y) {
        for (int x = 0; x < std::min(width, bitmap->width); ++x)
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = bitmap->Get(x, y);
    }
    // The old pixels are read through Get before width and height change, because Row depends on
    // the old width.
    bitmap->pixels = std::move(pixels);
    bitmap->width = width;
    bitmap->height = height;
    return true;
}

void DeleteSurface(HBITMAP surface)
{
    std::lock_guard guard(GdiLock());
    BitmapObject* bitmap = FindBitmap(surface);
    // Non-surface bitmaps and the stock display surface are silently ignored.
    if (bitmap && bitmap->surface && !bitmap->stock) RemoveObject(surface);
}

HDC GetSurfaceDC(HBITMAP surface, POINT origin, const RECT* clip, HWND window)
{
    std::lock_guard guard(GdiLock());
    // A null surface means the shared display surface.
    if (!surface) surface = static_cast<HBITMAP>(Stock(kDisplaySurface));
    BitmapObject* bitmap = FindBitmap(surface);
    if (!bitmap || !bitmap->surface) return nullptr;
    HDC hdc = nullptr;
    // The DC is a window DC when a window is given and a display DC otherwise. Either way it is
    // counted in dcsGot.
    DcObject* dc = NewDc(window ? DcKind::window : DcKind::display, &hdc);
    dc->surface = surface;
    dc->surfaceOrigin = origin;
    if (clip) dc->baseClip = std::vector<RECT>{*clip};
    dc->window = window;
    return hdc;
}

bool ExcludeSurfaceClip(HDC hdc, const RECT& rect)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc || !dc->surface) return false;
    const BitmapObject* bitmap = FindBitmap(dc->surface);
    if (!bitmap) return false;
    // A DC without a base clip may draw on the whole surface. That full rectangle is made explicit
    // first so the excluded part can be taken out of it.
    if (!dc->baseClip) dc->baseClip = std::vector<RECT>{RECT{0, 0, bitmap->width, bitmap->height}};
    dc->baseClip = CombineRects(*dc->baseClip, {rect}, RGN_DIFF);
    return true;
}

bool ReleaseSurfaceDC(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    // Only window and display DCs are released here. Memory DCs and printer DCs are refused, with
    // FALSE returned.
    if (!dc || (dc->kind != DcKind::window && dc->kind != DcKind::display)) return false;
    RemoveObject(hdc);
    return true;
}

HWND SurfaceDCWindow(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    return dc ? dc->window : nullptr;
}

COLORREF SurfacePixel(HBITMAP surface, int x, int y)
{
    std::lock_guard guard(GdiLock());
    BitmapObject* bitmap = FindBitmap(surface);
    // A missing bitmap or a point outside it gives CLR_INVALID.
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return CLR_INVALID;
    return ToColor(bitmap->Get(x, y));
}

SIZE SurfaceSize(HBITMAP surface)
{
    std::lock_guard guard(GdiLock());
    BitmapObject* bitmap = FindBitmap(surface);
    // An unknown handle reports a size of 0x0.
    return bitmap ? SIZE{bitmap->width, bitmap->height} : SIZE{0, 0};
}

Accounting GetAccounting()
{
    std::lock_guard guard(GdiLock());
    return TheTable().accounting;
}

std::vector<LiveObject> LiveObjects()
{
    std::lock_guard guard(GdiLock());
    std::vector<LiveObject> live;
    // Only counted handles are listed, so stock objects and surfaces never appear. The at() lookup
    // relies on RemoveObject erasing a handle from both maps together.
    for (const auto& [key, counted] : TheTable().counted) {
        const Object* object = TheTable().objects.at(key).get();
        if (object->type != OBJ_DC && object->type != OBJ_MEMDC)
            live.push_back({reinterpret_cast<HGDIOBJ>(key), object->type});
    }
    return live;
}

std::vector<HDC> LiveDCs()
{
    std::lock_guard guard(GdiLock());
    std::vector<HDC> live;
    for (const auto& [key, counted] : TheTable().counted) {
        const Object* object = TheTable().objects.at(key).get();
        if (object->type == OBJ_DC || object->type == OBJ_MEMDC) live.push_back(reinterpret_cast<HDC>(key));
    }
    return live;
}

// ---- Printer DCs ---------------------------------------------------------------------------

HDC CreateDeviceContext(EscapeHandler handler, void* data)
{
    std::lock_guard guard(GdiLock());
    HDC hdc = nullptr;
    // Printer DCs made here are uncounted, and their escapes go to the given handler with its
    // data.
    DcObject* dc = NewDc(DcKind::printer, &hdc);
    dc->handler = handler;
    dc->handlerData = data;
    return hdc;
}

void DeleteDeviceContext(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    // Only printer DCs are deleted here; other DCs are left untouched.
    if (dc && dc->kind == DcKind::printer) RemoveObject(hdc);
}

}  // namespace vexl::gdi

using namespace vexl::gdi;

// ---- Stock objects, system colours ---------------------------------------------------

VEXL_API HGDIOBJ GetStockObject(int index)
{
    // Indexes outside 0 to DC_PEN are refused. Indexes inside that range that MakeStock does not
    // know also yield null.
    if (index < 0 || index > DC_PEN) return nullptr;
    std::lock_guard guard(GdiLock());
    return Stock(index);
}

VEXL_API DWORD GetSysColor(int index)
{
    // An index outside the scheme reads as 0, which is black.
    return index >= 0 && index < kSysColorCount ? kSysColors[index] : 0;
}

VEXL_API HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= kSysColorCount) return nullptr;
    std::lock_guard guard(GdiLock());
    // The brush is a shared stock object, so DeleteObject on it answers TRUE and keeps it.
    return static_cast<HBRUSH>(Stock(kSysBrushBase + index));
}

VEXL_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    Object* record = FindObject(object);
    // FindDc already counted a bad DC handle. In that case the object handle is not checked or
    // counted.
    if (!dc) return nullptr;
    if (!record) {
        if (object) CountBadHandle();
        return nullptr;
    }
    if (record->type == OBJ_REGION) {
        // A region is copied into the DC's clip rather than held, so the region can be deleted
        // freely afterwards. The result is the region kind as a handle, not the previous
        // selection.
        dc->state.clip = static_cast<RegionObject*>(record)->rects;
        return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(KindOf(*dc->state.clip)));
    }
    if (record->type == OBJ_BITMAP) {
        const auto* bitmap = static_cast<BitmapObject*>(record);
        // Bitmaps go only into memory DCs, and surfaces never do. A non-stock bitmap already held
        // by any DC, including a saved state, is refused unless it is this DC's current bitmap.
        if (dc->kind != DcKind::memory || bitmap->surface) return nullptr;
        if (!bitmap->stock && dc->state.bitmap != object && IsSelected(object)) return nullptr;
    }
    HGDIOBJ* slot = SlotFor(dc->state, record->type);
    // Palettes are not selected through this call; their handles get null and the slot keeps its
    // palette.
    if (!slot || record->type == OBJ_PAL) return nullptr;
    HGDIOBJ previous = *slot;
    *slot = object;
    return previous;
}

VEXL_API BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard guard(GdiLock());
    Object* record = FindObject(object);
    // DCs are not deleted through this call. Like unknown handles, they fail with
    // ERROR_INVALID_HANDLE.
    if (!record || record->type == OBJ_DC || record->type == OBJ_MEMDC) {
        if (object) CountBadHandle();
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deleting a stock object reports success but leaves the object in place.
    if (record->stock) return TRUE;
    if (record->type == OBJ_BITMAP && static_cast<BitmapObject*>(record)->surface) return FALSE;
    // An object held by any DC stays alive. The refusal is counted in deletesRefused.
    if (IsSelected(object)) {
        ++Counters().deletesRefused;
        return FALSE;
    }
    RemoveObject(object);
    return TRUE;
}

VEXL_API DWORD GetObjectType(HGDIOBJ object)
{
    std::lock_guard guard(GdiLock());
    Object* record = FindObject(object);
    if (!record) {
        if (object) CountBadHandle();
        return 0;
    }
    return record->type;
}

VEXL_API int GetObjectW(HGDIOBJ object, int size, void* buffer)
{
    std::lock_guard guard(GdiLock());
    Object* record = FindObject(object);
    if (!record) {
        if (object) CountBadHandle();
        return 0;
    }
    switch (record->type) {
    case OBJ_BRUSH:
        return CopyRecord(static_cast<BrushObject*>(record)->log, size, buffer);
    case OBJ_PEN:
        return CopyRecord(static_cast<PenObject*>(record)->log, size, buffer);
    case OBJ_FONT:
        return CopyRecord(static_cast<FontObject*>(record)->log, size, buffer);
    case OBJ_PAL: {
        // For a palette, GetObjectW gives only the entry count as a WORD.
        const WORD count = WORD(static_cast<PaletteObject*>(record)->entries.size());
        return CopyRecord(count, size, buffer);
    }
    case OBJ_BITMAP: {
        auto* bitmap = static_cast<BitmapObject*>(record);
        BITMAP bm{};
        bm.bmWidth = bitmap->width;
        bm.bmHeight = bitmap->height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = WORD(bitmap->bitsPixel);
        // Monochrome rows are rounded up to whole WORDs: a width of 17 gives ((17 + 15) / 16) * 2
        // = 4 bytes. 32-bit rows take 4 bytes per pixel.
        bm.bmWidthBytes = bitmap->bitsPixel == 1 ? ((bitmap->width + 15) / 16) * 2 : bitmap->width * 4;
        if (bitmap->section) {
            // Only DIB sections expose their pixel storage through bmBits.
            bm.bmBits = bitmap->pixels.data();
            // A DIBSECTION is returned only into a buffer large enough for one. Otherwise the
            // caller gets the BITMAP, and a null buffer asks for sizeof(BITMAP) even for a
            // section.
            if (buffer && size >= int(sizeof(DIBSECTION))) {
                DIBSECTION ds{};
                ds.dsBm = bm;
                ds.dsBmih = bitmap->dib;
                return CopyRecord(ds, size, buffer);
            }
        }
        return CopyRecord(bm, size, buffer);
    }
    default:
        return 0;
    }
}

VEXL_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return nullptr;
    // Unknown types give null, and OBJ_BITMAP on a window or display DC gives null because those
    // DCs hold no bitmap.
    HGDIOBJ* slot = SlotFor(dc->state, type);
    return slot ? *slot : nullptr;
}
