// The Pdev and the four PDEV hooks: enable, complete, reset and disable.
#include "graphics/pdev.h"

#include "common/core/caller_devmode.h"
#include "common/core/context.h"
#include "common/core/devmode_public.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/core/modeldb.h"
#include "graphics/clip_cache.h"
#include "graphics/color_transform.h"
#include "graphics/device_info.h"
#include "graphics/glyph_cache.h"
#include "graphics/job_info.h"
#include "graphics/text.h"
#include "graphics/graphics_context.h"

#include <cstddef>
#include <cstring>

namespace vexl {
namespace {

// Set through SetLibraryModule; DrvEnablePDEV fails while it is null.
HMODULE g_module = nullptr;

std::uint32_t Item(Pdev* pdev, std::uint16_t id)
{
    return GetItemValue(pdev->context, id);
}

// The DEVMODE the engine hands in is copied whole: its public record and
// the driver's part. A record too short to hold its own header is refused.
BOOL IsUsableDevmode(const DEVMODEW* devmode)
{
    return CallerDevmode(devmode).PublicSize() >= kMinPublicDevmodeSize;
}

DEVMODEW* CopyDevmodeIntoPool(Pdev* pdev, const DEVMODEW* devmode)
{
    const CallerDevmode declared(devmode);
    // The copy takes as many bytes as the record declares, public part plus driver extra, so the
    // caller's record must hold that many.
    const std::size_t bytes = declared.PublicSize() + declared.DriverExtra();
    void* copy = PdevPoolAlloc(pdev->pool, bytes);
    if (!copy) return nullptr;
    std::memcpy(copy, devmode, bytes);
    return static_cast<DEVMODEW*>(copy);
}

// The part of the DEVINFO that holds the device font count, when the
// engine's buffer reaches that far.
void SetDevInfoFontCount(DEVINFO* devInfo, ULONG devInfoSize, LONG count)
{
    // The count is written only when the engine's buffer reaches the end of cFonts.
    if (devInfo && devInfoSize >= offsetof(DEVINFO, cFonts) + sizeof devInfo->cFonts)
        devInfo->cFonts = static_cast<ULONG>(count);
}

}  // namespace

void SetLibraryModule(HMODULE module)
{
    g_module = module;
}
HMODULE GetLibraryModule()
{
    return g_module;
}

BOOL IsValidPdev(const Pdev* pdev)
{
    // Both guard words are set to kPdevGuard in DrvEnablePDEV; a pointer whose guards differ is
    // refused.
    return pdev && pdev->leadingGuard == kPdevGuard && pdev->trailingGuard == kPdevGuard;
}

Pdev* PdevFromSurface(SURFOBJ* surface)
{
    // No guard check here, unlike ValidPdevOfSurface.
    return surface ? reinterpret_cast<Pdev*>(surface->dhpdev) : nullptr;
}

Pdev* ValidPdevOfSurface(SURFOBJ* surface)
{
    return ValidPdev(surface ? surface->dhpdev : nullptr);
}

Pdev* ValidPdev(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
    if (IsValidPdev(pdev)) return pdev;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

void ReadPdevSettings(Pdev* pdev)
{
    // Flags and page count are cleared on every read of the settings.
    pdev->flags = 0;
    pdev->pageCount = 0;
    const std::uint32_t quality = Item(pdev, dmPrintQuality);
    // A print quality of 0 falls back to 600.
    pdev->resolution = static_cast<WORD>(quality == 0 ? 600 : quality);
    // The one-based dmOrientation becomes zero-based: 1 gives 0, 2 gives 1.
    pdev->orientation = static_cast<SHORT>(Item(pdev, dmOrientation) - 1);
    pdev->colorProcess = static_cast<SHORT>(Item(pdev, rdmColorProcess));
    pdev->rasterMode = static_cast<SHORT>(Item(pdev, rdmImagePrint));
    pdev->language = static_cast<SHORT>(Item(pdev, rdmLanguageID));
    // Only the low bit counts; a job binder forces rasterMode to 0.
    pdev->jobBinder = static_cast<WORD>(Item(pdev, rdmJobBinder) & 1);
    if (pdev->jobBinder) pdev->rasterMode = 0;
    pdev->machineColorType = Item(pdev, rdmMachineTypeColor);
    pdev->emfSpoolOutput = Item(pdev, rdmExtOutputEMFSpool);
    pdev->color = Item(pdev, dmColor);
    // A user quality list in use whose colour mode is black and white
    // prints its pages in black and white, as its job asks the printer to.
    if (Item(pdev, rdmUseUserMacro) == 1 && Item(pdev, rdmColorMode) == BF_rdmColorMode_3) pdev->color = BF_dmColor_1;
    pdev->copies = static_cast<SHORT>(Item(pdev, dmCopies));
    pdev->colorMatching = static_cast<BYTE>(Item(pdev, rdmColorMatching));
    pdev->icmType = static_cast<BYTE>(Item(pdev, rdmICMType));
    pdev->extPrintArea = static_cast<SHORT>(Item(pdev, rdmExtPrintArea));
    pdev->hiddenFunc4 = Item(pdev, rdmHiddenFunc4);
    // Set to 1 when hidden function 15 is on or bit 0x80 of the front function item is set.
    pdev->frontFunction = (Item(pdev, rdmHiddenFunc15) != 0 || (Item(pdev, rdmFrontFunc) & 0x80) != 0) ? 1 : 0;
    pdev->hiddenFunc18 = Item(pdev, rdmHiddenFunc18);
    pdev->hiddenFunc30 = static_cast<SHORT>(Item(pdev, rdmHiddenFunc30));
    pdev->hiddenFunc5 = static_cast<SHORT>(Item(pdev, rdmHiddenFunc5));
    // Only in vector mode with colour process 0 does hidden item 9 raise the colour process to 2.
    if (pdev->rasterMode == 0 && pdev->colorProcess == 0 && Item(pdev, rdmHidden2Func9) != 0) pdev->colorProcess = 2;
    // The quality item that says whether text goes out as bitmaps.
    const std::uint32_t textBitmapSupport = Item(pdev, rdmQualityFuncTextBitmapSupport);
    pdev->textAsBitmap = Item(pdev, textBitmapSupport != 0 ? rdmQualityFuncTextBitmap : rdmHiddenFunc26);
    // Must follow the reads of machineColorType and color, which PrintsMonochrome uses.
    pdev->states.greyColors = PrintsMonochrome(*pdev);
    pdev->printMethod = Item(pdev, rdmPrnMethod);
    // Needs the resolution read above; the paper's origin then becomes the stream origin that
    // offsets every encoded path point.
    ReadPaperRecord(pdev->context, pdev->resolution, &pdev->paper);
    pdev->stream.origin = POINTL{pdev->paper.originX, pdev->paper.originY};
    pdev->printMethod7 = pdev->printMethod == 7 ? 1 : 0;
    const ModelRecord* model = pdev->context->modelRecord;
    pdev->spoolLibraryName = model ? model->spoolLibraryName : nullptr;
    pdev->stream.pdev = pdev;
}

bool PrintsMonochrome(const Pdev& pdev)
{
    // Monochrome when the machine colour type is 0 or dmColor is 1.
    return pdev.machineColorType == 0 || pdev.color == 1;
}

void FreePdev(Pdev* pdev)
{
    // The pool is saved first, because the Pdev itself is a block of it.
    PdevPool* pool = pdev->pool;
    if (pdev->devmodeCopy) {
        PdevPoolFree(pool, pdev->devmodeCopy);
        pdev->devmodeCopy = nullptr;
    }
    pdev->module = nullptr;
    if (pdev->context) {
        graphics::ReleaseGraphicsDriverContext(pdev->context, kReleaseToGeneralCache);
        pdev->context = nullptr;
    }
    // The Pdev is a block of its own pool: nothing of it is touched after this.
    DestroyPdevPool(pool);
}

DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                     GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV, LPWSTR, HANDLE printer)
{
    // A null DEVMODE is allowed and passed on to the settings merge.
    if (devmode && !IsUsableDevmode(devmode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PdevPool* pool = CreatePdevPool();
    if (!pool) return nullptr;
    auto* pdev = static_cast<Pdev*>(PdevPoolAlloc(pool, sizeof(Pdev)));
    if (!pdev) {
        DestroyPdevPool(pool);
        return nullptr;
    }
    // Zeroing lets FreePdev and DrvDisablePDEV run safely on a Pdev that failed partway, finding
    // null members.
    std::memset(static_cast<void*>(pdev), 0, sizeof(Pdev));
    pdev->pool = pool;
    pdev->leadingGuard = kPdevGuard;
    pdev->trailingGuard = kPdevGuard;
    pdev->printer = printer;
    // The stream keeps pointers to this Pdev's flags, page count and job binder flag.
    InitOutputStream(pdev->stream, StreamOwner{pool, &pdev->flags, &pdev->pageCount, &pdev->jobBinder}, printer, pdev);
    pdev->module = GetLibraryModule();
    if (!pdev->module) {
        FreePdev(pdev);
        return nullptr;
    }

    pdev->context = graphics::CreateGraphicsDriverContext(printer, printer, 0, kCallerEnablePdev, 0, nullptr);
    // The settings merge runs before ReadPdevSettings, so the items it reads reflect the DEVMODE.
    if (!pdev->context || !MergeDevmodeSettings(pdev->context, devmode, kMergeEnablePdev)) {
        FreePdev(pdev);
        return nullptr;
    }
    if (devmode) {
        pdev->devmodeCopy = CopyDevmodeIntoPool(pdev, devmode);
        if (!pdev->devmodeCopy) {
            FreePdev(pdev);
            return nullptr;
        }
    }
    ReadPdevSettings(pdev);

    FillGdiInfo(pdev, gdiInfoSize, gdiInfo);
    const ULONG patternSize = HalftonePatternSize(pdev->resolution, pdev->resolution, FALSE);
    if (!FillDevInfo(pdev, devInfoSize, devInfo, patternSize)) {
        // This path goes through DrvDisablePDEV, whose frees find still-null members.
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
        return nullptr;
    }
    // Device fonts are offered in vector mode only, and not by a driver of
    // type 1; without their resources the engine's own fonts serve every
    // text call.
    pdev->deviceFontCount = 0;
    if (pdev->rasterMode == 0 && Item(pdev, rdmDriverType) != 1)
        pdev->deviceFonts = LoadDeviceFonts(pdev, pdev->module, &pdev->deviceFontCount);
    // The count is reported even when no device fonts were loaded, as 0.
    SetDevInfoFontCount(devInfo, devInfoSize, pdev->deviceFontCount);

    if (patterns) {
        // No patterns are supplied: every handle the engine passed room for is set to null.
        for (ULONG i = 0; i < patternCount; ++i) patterns[i] = nullptr;
    }
    pdev->clipCache = CreateClipCache(pdev);
    graphics::InitJobCommandState(&pdev->jobCommands);
    // GetVersionExW requires the structure size set before the call.
    pdev->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    GetVersionExW(&pdev->osVersion);
    return reinterpret_cast<DHPDEV>(pdev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV engineDevice)
{
    // An invalid handle only sets the last error.
    if (Pdev* pdev = ValidPdev(dhpdev)) pdev->engineDevice = engineDevice;
}

BOOL DrvResetPDEV(DHPDEV oldDhpdev, DHPDEV newDhpdev)
{
    auto* from = reinterpret_cast<Pdev*>(oldDhpdev);
    auto* to = reinterpret_cast<Pdev*>(newDhpdev);
    if (!IsValidPdev(from) || !IsValidPdev(to)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Without an open document there is nothing to carry over.
    if (!(from->flags & kPdevDocumentOpen)) return TRUE;

    to->pageCount = from->pageCount;
    from->flags |= kPdevResetInProgress;
    // The reset flag and the job identity are set before the flush; if the flush fails, both Pdevs
    // keep the reset flag.
    to->flags |= kPdevResetInProgress | (from->flags & kPdevDocumentOpen);
    to->jobId = from->jobId;
    if (!FlushOutputStream(from->stream)) return FALSE;
    // The new Pdev takes the spool library and the job over; its stream
    // keeps its own blocks and starts empty.
    TakeOverOutputStream(to->stream, from->stream);

    if (from->jobName && from->jobNameLength > 0) {
        const auto length = static_cast<std::size_t>(from->jobNameLength);
        // The new name is allocated before the old one is freed, with one extra byte for the
        // terminator.
        auto* name = static_cast<char*>(PdevPoolAlloc(to->pool, length + 1));
        if (to->jobName) PdevPoolFree(to->pool, to->jobName);
        to->jobName = nullptr;
        to->jobNameLength = 0;
        // Without memory for the copy the job goes on without a name.
        if (name) {
            std::memcpy(name, from->jobName, length);
            name[length] = 0;
            to->jobName = name;
            to->jobNameLength = from->jobNameLength;
        }
    }
    CarryColorTransforms(to, from);
    // Job strings are copied only in raster mode.
    if (to->rasterMode != 0) CopyJobStrings(to->context, from->context);
    ClearGlyphCache(from);
    // The old glyph cache is cleared, and its generation carries over to the new Pdev.
    to->glyphGeneration = from->glyphGeneration;
    return TRUE;
}

void DrvDisablePDEV(DHPDEV dhpdev)
{
    Pdev* pdev = ValidPdev(dhpdev);
    if (!pdev) return;
    // FreeClipCache's result is stored back so the Pdev holds no stale cache.
    pdev->clipCache = FreeClipCache(pdev, pdev->clipCache);
    FreeDeviceFonts(pdev, pdev->deviceFonts);
    pdev->deviceFonts = nullptr;
    pdev->deviceFontCount = 0;
    ReleaseColorTransforms(pdev);
    if (pdev->palette) {
        EngDeletePalette(pdev->palette);
        pdev->palette = nullptr;
    }
    // Everything else lives in the pool that FreePdev destroys.
    FreePdev(pdev);
}

}  // namespace vexl
