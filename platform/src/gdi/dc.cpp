// Device contexts: memory DCs, saving and restoring their state, the device
// capabilities, the attributes of a DC and the escapes of printer DCs.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"

#include <cstring>

using namespace vexl::gdi;

// The handler and its data are copied out under GdiLock, and the handler is called after the
// lock's scope ends, so it runs without GdiLock held. An unknown DC, or a DC without a handler,
// gives 0.
VEXL_API int ExtEscape(HDC hdc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output)
{
    EscapeHandler handler = nullptr;
    void* data = nullptr;
    {
        std::lock_guard guard(GdiLock());
        DcObject* dc = FindDc(hdc);
        if (!dc || !dc->handler) return 0;
        handler = dc->handler;
        data = dc->handlerData;
    }
    // A negative size, or a positive size with a null buffer, is passed on as 0, so the handler
    // never gets a size for a missing buffer.
    if (inputSize < 0 || (inputSize > 0 && input == nullptr)) inputSize = 0;
    if (outputSize < 0 || output == nullptr) outputSize = 0;
    return handler(data, escape, inputSize, input, outputSize, output);
}

// ---- Device contexts -----------------------------------------------------------------------

VEXL_API HDC CreateCompatibleDC(HDC)
{
    std::lock_guard guard(GdiLock());
    HDC hdc = nullptr;
    // The DC passed in is ignored. hdc stays null unless NewDc stores a handle in it.
    NewDc(DcKind::memory, &hdc);
    return hdc;
}

// A DC on the whole display; the window system's drawing shows on it only
// where it draws on the display itself. A printer's name makes a printer DC.
VEXL_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW* devmode)
{
    // Upper-cases only ASCII a–z, by subtracting 32, and then compares the result with the two
    // display names. For example, "display" matches.
    auto isDisplay = [](LPCWSTR name) {
        if (name == nullptr) return false;
        const std::u16string text(name);
        std::u16string upper;
        for (char16_t c : text) upper.push_back(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
        return upper == u"DISPLAY" || upper == u"\\\\.\\DISPLAY1";
    };
    // It is a display request when the driver names the display, or when the driver is null and
    // the device names it. Anything else must be a printer name or the call fails.
    if (!isDisplay(driver) && !(driver == nullptr && isDisplay(device))) {
        if (IsPrinterName(driver, device)) return CreatePrinterDc(device, devmode);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // GetSurfaceDC is called before GdiLock is taken. The DC is then marked created so that
    // DeleteDC will accept it.
    HDC hdc = GetSurfaceDC(nullptr, {0, 0}, nullptr, nullptr);
    std::lock_guard guard(GdiLock());
    if (DcObject* dc = FindDc(hdc)) dc->created = true;
    return hdc;
}

VEXL_API BOOL DeleteDC(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    // Window DCs, and display DCs that did not come from CreateDCW, are refused with
    // ERROR_INVALID_HANDLE.
    if (!dc || dc->kind == DcKind::window || (dc->kind == DcKind::display && !dc->created)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    RemoveObject(hdc);
    return TRUE;
}

VEXL_API int SaveDC(HDC hdc)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return 0;
    // A copy of the whole state is pushed. The returned level is the 1-based depth after the push,
    // so the first SaveDC returns 1.
    dc->saved.push_back(dc->state);
    return int(dc->saved.size());
}

VEXL_API BOOL RestoreDC(HDC hdc, int savedDC)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    const int depth = int(dc->saved.size());
    // A negative savedDC counts back from the top: with depth 3, -1 gives level 3 and -3 gives
    // level 1. Zero or an out-of-range level fails.
    const int level = savedDC < 0 ? depth + 1 + savedDC : savedDC;
    if (level < 1 || level > depth) return FALSE;
    dc->state = dc->saved[std::size_t(level - 1)];
    // Restoring level 2 of 3 pops that level and everything above it, leaving one saved state.
    dc->saved.resize(std::size_t(level - 1));
    return TRUE;
}

VEXL_API int GetDeviceCaps(HDC hdc, int index)
{
    std::lock_guard guard(GdiLock());
    // A null hdc reports the display's values, but an unknown non-null handle gives 0.
    if (hdc && !FindDc(hdc)) return 0;
    if (DcObject* dc = hdc ? FindDc(hdc) : nullptr; dc && dc->printing) return PrinterCaps(*dc->printing, index);
    // Palette displays report 8-bit values with 20 reserved colours of 256. Other displays report
    // 32-bit true colour.
    const bool palette = PaletteDisplay();
    switch (index) {
    case HORZRES:
        return kDisplayWidth;
    case VERTRES:
        return kDisplayHeight;
    case BITSPIXEL:
        return palette ? 8 : 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return palette ? 20 : -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB | (palette ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
        return palette ? 256 : 0;
    case NUMRESERVED:
        return palette ? 20 : 0;
    case COLORRES:
        return palette ? 18 : 24;
    default:
        return 0;
    }
}

// ---- DC attributes ---------------------------------------------------------------------------

namespace {

// Converts the new value to the member's type and returns the old value converted to Value, so the
// API type can differ from the stored type. An unknown DC returns failed and changes nothing.
template <typename Value, typename Member> Value Swap(HDC hdc, Member member, Value value, Value failed)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return failed;
    Value previous = static_cast<Value>(dc->state.*member);
    dc->state.*member = static_cast<std::remove_reference_t<decltype(dc->state.*member)>>(value);
    return previous;
}

template <typename Value, typename Member> Value Read(HDC hdc, Member member, Value failed)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    return dc ? static_cast<Value>(dc->state.*member) : failed;
}

// previous receives the point before any change. With offset set, value is added to the stored
// point; otherwise it replaces it.
BOOL SwapPoint(HDC hdc, POINT DcState::*member, POINT value, LPPOINT previous, bool offset)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->state.*member;
    if (offset) {
        (dc->state.*member).x += value.x;
        (dc->state.*member).y += value.y;
    } else {
        dc->state.*member = value;
    }
    return TRUE;
}

}  // namespace

VEXL_API COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    return Swap(hdc, &DcState::textColor, color, CLR_INVALID);
}
VEXL_API COLORREF GetTextColor(HDC hdc)
{
    return Read(hdc, &DcState::textColor, CLR_INVALID);
}
VEXL_API COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    return Swap(hdc, &DcState::bkColor, color, CLR_INVALID);
}
VEXL_API COLORREF GetBkColor(HDC hdc)
{
    return Read(hdc, &DcState::bkColor, CLR_INVALID);
}
VEXL_API int SetBkMode(HDC hdc, int mode)
{
    // An invalid mode returns 0, the same as an unknown DC, and leaves the DC unchanged.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return Swap(hdc, &DcState::bkMode, mode, 0);
}
VEXL_API int GetBkMode(HDC hdc)
{
    return Read(hdc, &DcState::bkMode, 0);
}
VEXL_API UINT SetTextAlign(HDC hdc, UINT align)
{
    // 0xFFFFFFFF is the failure value for text alignment, both here and in GetTextAlign.
    return Swap(hdc, &DcState::textAlign, align, UINT(0xFFFFFFFF));
}
VEXL_API UINT GetTextAlign(HDC hdc)
{
    return Read(hdc, &DcState::textAlign, UINT(0xFFFFFFFF));
}
VEXL_API int SetROP2(HDC hdc, int rop2)
{
    // Any value from R2_BLACK to R2_WHITE inclusive is accepted.
    if (rop2 < int(R2_BLACK) || rop2 > int(R2_WHITE)) return 0;
    return Swap(hdc, &DcState::rop2, rop2, 0);
}
VEXL_API int GetROP2(HDC hdc)
{
    return Read(hdc, &DcState::rop2, 0);
}
VEXL_API int SetStretchBltMode(HDC hdc, int mode)
{
    // Modes from BLACKONWHITE to HALFTONE inclusive are accepted, and anything outside gives 0.
    if (mode < int(BLACKONWHITE) || mode > int(HALFTONE)) return 0;
    return Swap(hdc, &DcState::stretchMode, mode, 0);
}
VEXL_API int GetStretchBltMode(HDC hdc)
{
    return Read(hdc, &DcState::stretchMode, 0);
}
VEXL_API int SetPolyFillMode(HDC hdc, int mode)
{
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return Swap(hdc, &DcState::polyFillMode, mode, 0);
}
VEXL_API BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous)
{
    return SwapPoint(hdc, &DcState::brushOrg, {x, y}, previous, false);
}
VEXL_API BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous)
{
    return SwapPoint(hdc, &DcState::viewportOrg, {x, y}, previous, false);
}
VEXL_API BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous)
{
    return SwapPoint(hdc, &DcState::viewportOrg, {dx, dy}, previous, true);
}
VEXL_API BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin)
{
    std::lock_guard guard(GdiLock());
    DcObject* dc = FindDc(hdc);
    // A null origin fails, just as an unknown DC does.
    if (!dc || !origin) return FALSE;
    *origin = dc->state.viewportOrg;
    return TRUE;
}
