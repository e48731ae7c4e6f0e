// Sheet apply: storing the accepted settings and the DEVMODE out.
#include "ui/sheets/sheet_apply.h"

#include "common/core/appservices.h"
#include "common/core/caller_devmode.h"
#include "common/core/devmode_public.h"
#include "common/core/item_ids.h"
#include "common/core/item_place.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/paper_sync.h"
#include "common/core/printer.h"
#include "common/core/store.h"
#include "common/storage/job_control.h"
#include "common/storage/persistence.h"
#include "platform/printui.h"
#include "platform/spooler.h"
#include "ui/base/devmode_copy.h"
#include "ui/base/job_info.h"
#include "ui/base/job_ticket.h"
#include "ui/base/printer_values.h"
#include "ui/base/ui_context.h"
#include "ui/install/answer_file.h"
#include "ui/services/option_values.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace vexl::ui {
namespace {

// The sessions of the open sheets, by context. Sheets open and close on
// their own threads; the table is shared.
std::mutex g_sessionsLock;
std::map<const DriverContext*, SheetSession*>& Sessions()
{
    static std::map<const DriverContext*, SheetSession*> sessions;
    return sessions;
}

constexpr std::uint16_t kFeatureJobControl = 0;
constexpr std::uint32_t kJobMaskAuthentication = 8192;
constexpr std::uint32_t kJobMaskDocument = 6302;
constexpr std::uint32_t kJobMaskDocumentAll = 14494;
constexpr std::uint32_t kJobMaskRead = 1;
constexpr std::uint32_t kJobMaskApplied = 14495;
constexpr std::uint16_t kAuthenticationPage = kPageAdvanced;
constexpr std::uint16_t kNetworkKeyControl = 2988;
constexpr int kSyncDevice = 3;
constexpr int kSyncDocument = 4;
// The install-default refresh runs as for a printer being initialised.
constexpr int kInstallDefaultsPrinter = 1;

DEVMODEW* StoreDevmode(DriverContext* context)
{
    return reinterpret_cast<DEVMODEW*>(GetStoreBytes(context));
}

void EmptyText(DriverContext* context, std::uint16_t itemId)
{
    if (SettingItemDescriptor* item = FindItem(context, itemId)) SetItemString(context, item, u"");
}

// The authentication values go to the job-control plug-in; a network key
// that is not filled is sent empty and cleared on the page.
void SaveAuthentication(DriverContext* context)
{
    OpenJobInfoSession(context);
    if (GetFilledAuthenticationFields(context, kAuthNetworkKey) & kAuthNetworkKey) {
        WriteJobInfoItems(context, kJobMaskAuthentication);
    } else {
        EmptyText(context, wdmAuthenticationNetworkKey);
        WriteJobInfoItems(context, kJobMaskAuthentication);
        if (context->workArea != nullptr) context->workArea->scratchText[0] = 0;
        PageDesc* page = FindPage(context, kAuthenticationPage);
        if (page != nullptr) {
            if (const PageItem* control = FindPageControl(context, page, kNetworkKeyControl);
                control != nullptr && control->item != nullptr)
                EmptyText(context, control->item->id);
        }
        if (GetItemValue(context, rdmPrnFuncAuthenticationMode) == 0)
            SetItemValue(context, rdmPrnFuncAuthenticationSecureMode, 0);
    }
    CloseJobInfoSession(context);
}

// The collate fields of dm: kept as copied when the caller asked for
// collation on a system or in a mode that keeps it; otherwise set from the
// sort setting, or cleared without collation.
void ApplyCollateRule(DriverContext* context, const DEVMODEW* input, DEVMODEW* dm)
{
    const bool available = IsCollateAvailable(context) != FALSE;
    const bool asked = (CallerDevmode(input).Fields() & DM_COLLATE) != 0;
    if (available && asked && (IsWindows2000BeforeSp4() || GetDefaultsModeFlag(context) != 1)) return;
    if (available) {
        dm->dmFields |= DM_COLLATE;
        dm->dmCollate = IsCollateChosen(context) ? 1 : 0;
    } else {
        dm->dmFields &= ~DM_COLLATE;
        dm->dmCollate = 0;
    }
}

// The collate field of the store as the sheet leaves the sort setting: the
// person's "Collate" is the DEVMODE's collation.
void SyncCollateFromSort(DriverContext* context, DEVMODEW* store)
{
    if (store == nullptr || !IsCollateAvailable(context)) return;
    store->dmFields |= DM_COLLATE;
    store->dmCollate = IsCollateChosen(context) ? 1 : 0;
}

// Copies an item's value from one DEVMODE to another of the same layout:
// the bits of its number, or the bytes of its text.
void CopyItemField(const SettingItemDescriptor& item, const std::uint8_t* from, std::uint8_t* to)
{
    ItemPlace place{};
    if (!FindItemPlace(&item, GetStoreLayout(), &place) || place.start + ItemLength(item) > GetDevmodeSize()) return;
    if (place.mask == 0) {
        std::memcpy(to + place.start, from + place.start, ItemLength(item));
        return;
    }
    const std::uint32_t bits = place.mask << place.shift;
    const std::uint32_t word = (ReadLe32(to + place.wordStart) & ~bits) | (ReadLe32(from + place.wordStart) & bits);
    WriteLe32(to + place.wordStart, word);
}

// Whether an item's value differs between two DEVMODEs of the same layout.
bool ItemFieldDiffers(const SettingItemDescriptor& item, const std::uint8_t* a, const std::uint8_t* b)
{
    std::vector<std::uint8_t> copy(b, b + GetDevmodeSize());
    CopyItemField(item, a, copy.data());
    return std::memcmp(copy.data(), b, copy.size()) != 0;
}

// The device sheet's own pages show a few settings of the DEVMODE (the
// region fit, the printable area, the user ID). The printer keeps them in
// its default DEVMODE, which every new DEVMODE and the next sheet start
// from: with the sheet's OK they go into it, and nothing else of it changes.
// False, with the spooler's error, when the printer did not take it; the
// DEVMODE it replaced is left in `replaced` (empty when none was replaced).
BOOL StoreDeviceSheetDevmodeItems(DriverContext* context, std::vector<std::uint8_t>& replaced)
{
    if (context->pageTable == nullptr || context->printer == nullptr) return TRUE;
    const std::uint32_t size = GetDevmodeSize();
    const auto* live = reinterpret_cast<const std::uint8_t*>(StoreDevmode(context));
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->printer, 2));
    if (live == nullptr || info == nullptr) {
        FreeIfNotNull(info);
        return TRUE;
    }
    std::vector<std::uint8_t> kept(live, live + size);
    const DEVMODEW* stored = info->pDevMode;
    const bool hasStored = stored != nullptr && std::uint32_t{stored->dmSize} + stored->dmDriverExtra == size &&
                           IsDevmodeSameModelAndSize(stored, context);
    if (hasStored) std::memcpy(kept.data(), stored, size);
    const std::vector<std::uint8_t> before = kept;
    const std::uint8_t* started = context->workArea != nullptr ? context->workArea->savedStore : nullptr;
    bool changedOnSheet = false;
    for (int p = 0; p < context->pageTable->count; ++p) {
        const PageDesc& page = context->pageTable->pages[p];
        if ((page.sheetMask & kSheetDevice) == 0 || page.items == nullptr) continue;
        for (int i = 0; i < page.itemCount; ++i) {
            const SettingItemDescriptor* bound = page.items[i].item;
            const SettingItemDescriptor* item = bound != nullptr ? FindItem(context, bound->id) : nullptr;
            if (item == nullptr || ItemArea(*item) != kAreaDevmode) continue;
            CopyItemField(*item, live, kept.data());
            if (started != nullptr && ItemFieldDiffers(*item, live, started)) changedOnSheet = true;
        }
    }
    // The spooler hears of it only when the sheet changed one of them.
    BOOL written = TRUE;
    if (hasStored ? kept != before : changedOnSheet) {
        info->pDevMode = reinterpret_cast<DEVMODEW*>(kept.data());
        written = SetPrinterW(context->printer, 2, reinterpret_cast<LPBYTE>(info), 0);
        if (written && hasStored) replaced = before;
    }
    const DWORD error = written ? ERROR_SUCCESS : GetLastError();
    FreeIfNotNull(info);
    if (!written) SetLastError(error);
    return written;
}

// Puts the printer's default DEVMODE of before the sheet's store back.
void RestorePrinterDevmode(DriverContext* context, std::vector<std::uint8_t>& replaced)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->printer, 2));
    if (info == nullptr) return;
    info->pDevMode = reinterpret_cast<DEVMODEW*>(replaced.data());
    SetPrinterW(context->printer, 2, reinterpret_cast<LPBYTE>(info), 0);
    FreeIfNotNull(info);
}

}  // namespace

void AttachSheetSession(DriverContext* context, SheetSession* session)
{
    std::lock_guard guard(g_sessionsLock);
    if (session == nullptr) {
        Sessions().erase(context);
    } else {
        Sessions()[context] = session;
    }
}

SheetSession* FindSheetSession(DriverContext* context)
{
    std::lock_guard guard(g_sessionsLock);
    const auto found = Sessions().find(context);
    return found != Sessions().end() ? found->second : nullptr;
}

BOOL ApplyDeviceSettings(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    const std::uint32_t uiModeChange = GetUiModeChangeFlag(context);
    const std::uint32_t applied = context->workArea->applyInProgress;
    context->workArea->applyInProgress = 1;
    const BOOL saved = SaveSheetSettings(context);
    if (!saved) {
        // Nothing was stored: the sheet stays as it was, and a Cancel now
        // keeps what an earlier Apply stored, if any.
        const DWORD error = GetLastError();
        context->workArea->applyInProgress = applied;
        SetUiModeChangeFlag(context, static_cast<std::uint8_t>(uiModeChange));
        SetLastError(error);
        return FALSE;
    }
    // Cancel now returns to the applied state.
    FreeSavedCopyBuffers(context);
    SaveSettingsCopy(context);
    GetJobControlValuesIfOn(context, kJobMaskApplied);
    SetUiModeChangeFlag(context, static_cast<std::uint8_t>(uiModeChange));

    const SheetSession* session = FindSheetSession(context);
    if (session != nullptr && session->callback != nullptr) {
        if (session->kind == kDeviceSheet) {
            PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
            SetPrinterW(context->printer, 7, reinterpret_cast<LPBYTE>(&info), 0);
            session->callback(session->sheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
        } else if (session->mode & (DM_UPDATE | DM_COPY)) {
            session->callback(session->sheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
        }
    }
    return saved;
}

BOOL SaveSheetSettings(DriverContext* context)
{
    const SheetSession* session = FindSheetSession(context);
    if (context == nullptr) return FALSE;
    // A page shown without a sheet of its own has no sheet to store into:
    // nothing failed, and its apply stands.
    if (session == nullptr) return TRUE;
    if (session->kind == kDeviceSheet) {
        // A user who may not administer the printer sees its settings but
        // stores none of them; his OK stands.
        if (GetItemValue(context, rdmNoPermission) == 1) return TRUE;
        if (IsFeatureClassOn(context, kFeatureJobControl, 0)) SaveAuthentication(context);
        // The model's install defaults are refreshed as for a printer being
        // initialised, then the device sheet stores its own items.
        ApplyModelDefaultSettings(0, kInstallDefaultsPrinter, context);
        return SaveDeviceSheetItems(context, kSyncDevice);
    }
    if (session->kind == kDocumentSheet) {
        OpenJobInfoSession(context);
        WriteJobInfoItems(context,
                          IsFeatureClassOn(context, kFeatureJobControl, 0) ? kJobMaskDocument : kJobMaskDocumentAll);
        RequestReadJobInfoItems(context, kJobMaskRead);
        CloseJobInfoSession(context);
        // The caller gets the DEVMODE of settings that were stored: when the
        // store fails, his buffer holds again what it held.
        const bool writesOut = (session->mode & (DM_UPDATE | DM_COPY)) != 0;
        auto* output = writesOut ? reinterpret_cast<std::uint8_t*>(session->output) : nullptr;
        std::vector<std::uint8_t> handed;
        if (output != nullptr) handed.assign(output, output + GetDevmodeSize());
        if (SaveDocumentSheetItems(context, kSyncDocument)) return TRUE;
        const DWORD error = GetLastError();
        if (output != nullptr) std::memcpy(output, handed.data(), handed.size());
        SetLastError(error);
        return FALSE;
    }
    return FALSE;
}

BOOL SaveDeviceSheetItems(DriverContext* context, int syncKind)
{
    if (context == nullptr) return FALSE;
    SyncDevmodeAfterLoad(StoreDevmode(context), context, syncKind);
    // The printer's DEVMODE and its data are kept together or not at all:
    // when the data cannot be stored, the DEVMODE it had goes back.
    std::vector<std::uint8_t> replaced;
    if (!StoreDeviceSheetDevmodeItems(context, replaced)) return FALSE;
    if (StoreFontListsIfChanged(context->printer, context)) return TRUE;
    const DWORD error = GetLastError();
    if (!replaced.empty()) RestorePrinterDevmode(context, replaced);
    SetLastError(error);
    return FALSE;
}

BOOL SaveDocumentSheetItems(DriverContext* context, int syncKind)
{
    if (context == nullptr) return FALSE;
    SyncDevmodeAfterLoad(StoreDevmode(context), context, syncKind);
    SyncCollateFromSort(context, StoreDevmode(context));
    WriteDocumentDevmodeOut(context);
    return StoreRegularItems(context->printer, context);
}

BOOL WriteDocumentDevmodeOut(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr) return FALSE;
    const SheetSession* session = FindSheetSession(context);
    const DWORD mode = session != nullptr ? session->mode : 0;
    const DEVMODEW* input = session != nullptr ? session->input : nullptr;
    DEVMODEW* output = session != nullptr ? session->output : nullptr;
    const bool withoutSheet = (context->workArea->callerKind & kCallerDocumentProperties) != 0;
    if (!(mode & (DM_UPDATE | DM_COPY))) return TRUE;

    DEVMODEW* store = StoreDevmode(context);
    // The paper the person chose is handed back under its own form name.
    NamePaperByFormName(store, context);
    if (mode & DM_COPY) {
        // A DEVMODE handed back carries fresh capabilities and no ticket:
        // the ticket was consumed when it came in.
        BuildJobTicketCaps(context);
        GetJobControlValuesIfOn(context, kJobMaskApplied);
    }
    if ((mode & DM_COPY) || withoutSheet) {
        if (output == nullptr) return TRUE;
        CopyDevmodeToCaller(store, output);
        ApplyCollateRule(context, input, output);
        return TRUE;
    }
    if (output != nullptr) CopyDevmodeToCaller(store, output);
    ApplyCollateRule(context, input, store);
    return TRUE;
}

}  // namespace vexl::ui
