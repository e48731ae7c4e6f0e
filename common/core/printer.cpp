/*
 * Fetches printer and driver descriptions from the spooler into zero-filled blocks and answers
 * questions about a printer from them. QueryIntoBlock runs the size-then-fill call pair for either
 * query, and GetPrinterInfo and GetPrinterDriverInfo hand the caller the block to free. The
 * context-based tests read PRINTER_INFO_2 once and keep its connection state, names and attributes
 * in the context's work area through CachePrinterInfo, so later calls answer from that cache.
 * ReadPrinterName and IsNetworkPrinter query the spooler anew on every call.
 */
#include "common/core/printer.h"

#include "common/core/context.h"
#include "common/core/memory.h"
#include "platform/win32.h"

namespace vexl {
namespace {

using SpoolerQuery = BOOL (*)(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);

BOOL QueryPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    return GetPrinterW(printer, level, buffer, size, needed);
}

// A null environment asks the spooler for the driver of the caller's own environment.
BOOL QueryPrinterDriver(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
}

// The spooler's two-call protocol: the first call, without a buffer, must
// fail for want of room and tell the size; the second fills a block of it.
void* QueryIntoBlock(SpoolerQuery query, HANDLE printer, DWORD level)
{
    DWORD needed = 0;
    // A first call that succeeds, fails for any other reason, or reports a size of zero gives
    // null, because there is then no size to allocate by.
    if (query(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    auto* block = static_cast<BYTE*>(AllocZeroed(needed));
    if (!block) return nullptr;
    // Any failure of the second call frees the block, so the caller gets either a filled block or
    // null.
    if (!query(printer, level, block, needed, &needed)) {
        FreeIfNotNull(block);
        return nullptr;
    }
    return block;
}

// Copies a text into a fixed field of the work area, cut to fit and terminated.
template <std::size_t N> void CopyText(WCHAR (&field)[N], const WCHAR* text)
{
    // lstrcpynW copies at most N-1 characters and always terminates. A null text leaves the field
    // untouched, so an empty field stays empty and a later CachePrinterInfo call may still fill
    // it.
    if (text) lstrcpynW(field, text, static_cast<int>(N));
}

// Fetches PRINTER_INFO_2 and records the context's facts; the answer is
// whether the printer is a connection. A failed fetch counts as local.
BOOL QueryPrinterConnection(DriverContext* context)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->printer, 2));
    const BOOL connection = info && info->pServerName ? TRUE : FALSE;
    // CachePrinterInfo returns at once on null info, so a failed fetch records nothing here;
    // IsPrinterConnection then stores local itself.
    CachePrinterInfo(info, context);
    FreeIfNotNull(info);
    return connection;
}

}  // namespace

void* GetPrinterInfo(HANDLE printer, DWORD level)
{
    return QueryIntoBlock(QueryPrinter, printer, level);
}

void* GetPrinterDriverInfo(HANDLE printer, DWORD level)
{
    return QueryIntoBlock(QueryPrinterDriver, printer, level);
}

bool ReadPrinterName(HANDLE printer, std::u16string& name)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    const bool named = info != nullptr && info->pPrinterName != nullptr;
    if (named) name = info->pPrinterName;
    FreeIfNotNull(info);
    return named;
}

void CachePrinterInfo(const PRINTER_INFO_2W* info, DriverContext* context)
{
    // A missing info, context or work area is a silent no-op.
    if (!info || !context || !context->workArea) return;
    ContextWorkArea& work = *context->workArea;
    // Each fact is written only while it is still empty, so the first PRINTER_INFO_2 seen wins and
    // later fetches never overwrite it.
    if (work.connectionState == kConnectionUnknown)
        work.connectionState = info->pServerName ? kConnectionServer : kConnectionLocal;
    if (work.printerName[0] == 0) CopyText(work.printerName, info->pPrinterName);
    if (work.driverName[0] == 0) CopyText(work.driverName, info->pDriverName);
    // A separate loaded flag is used because attributes of 0 are a valid value and cannot mark
    // "not yet read".
    if (!work.attributesLoaded) {
        work.printerAttributes = info->Attributes;
        work.attributesLoaded = 1;
    }
}

BOOL TestPrinterAttributes(DWORD mask, DriverContext* context)
{
    if (!context || !context->workArea) return FALSE;
    ContextWorkArea& work = *context->workArea;
    if (!work.attributesLoaded) {
        auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->printer, 2));
        // A failed fetch leaves attributesLoaded unset, so the next call tries the spooler again.
        if (!info) return FALSE;
        CachePrinterInfo(info, context);
        FreeIfNotNull(info);
    }
    // True when any bit is shared: a mask of two attribute bits answers TRUE if either one is set.
    return (work.printerAttributes & mask) != 0 ? TRUE : FALSE;
}

BOOL IsPrinterBidiEnabled(DriverContext* context)
{
    return TestPrinterAttributes(PRINTER_ATTRIBUTE_ENABLE_BIDI, context);
}

BOOL IsPrinterConnection(DriverContext* context)
{
    if (!context || !context->workArea) return FALSE;
    ContextWorkArea& work = *context->workArea;
    // Once it is stored, the answer is never asked again, even when it came from a failed query
    // that counted as local.
    if (work.connectionState == kConnectionUnknown)
        work.connectionState = QueryPrinterConnection(context) ? kConnectionServer : kConnectionLocal;
    return work.connectionState == kConnectionServer ? TRUE : FALSE;
}

BOOL IsNetworkPrinter(HANDLE printer)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    // Nothing is cached here, so each call costs a full two-call spooler query.
    const BOOL connection = info && info->pServerName ? TRUE : FALSE;
    FreeIfNotNull(info);
    return connection;
}

}  // namespace vexl
