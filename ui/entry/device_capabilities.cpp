// The device capabilities of the printer.
#include "ui/entry/device_capabilities.h"

#include "common/core/caller_devmode.h"
#include "common/core/devmode_public.h"
#include "common/core/items.h"
#include "common/core/le.h"
#include "common/core/memory.h"
#include "common/core/modeldb.h"
#include "common/core/printer.h"
#include "common/core/store.h"
#include "common/model/capabilities.h"
#include "common/model/pjl_options.h"
#include "common/storage/devmode_settings_merge.h"
#include "common/storage/directories.h"
#include "common/storage/ini_lists.h"
#include "common/storage/resources.h"
#include "platform/inifile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "ui/base/printer_values.h"
#include "ui/base/ui_context.h"
#include "ui/install/upgrade_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vexl::ui {
namespace {

// QueryDeviceCapability rejects any index outside DC_FIELDS..DC_NUP before it reaches the switch.
constexpr std::uint16_t kFirstIndex = DC_FIELDS;
constexpr std::uint16_t kLastIndex = DC_NUP;
constexpr std::uint16_t kPaperItem = dmPaperSize;
// AnswerMediaReady reads trays 0..31 as item rdmTrayField0 + tray for the tray field and
// rdmTray1Paper + tray for its paper.
constexpr int kTrayCount = 32;
// Paper ids 384 to 393, both included, are custom sizes, named from their paper-table slot instead
// of their option's UI string.
constexpr std::uint16_t kFirstCustomPaper = 384;
constexpr std::uint16_t kLastCustomPaper = 393;

// Lock bits of "rdmLock000InfoBit" and "rdmLock001InfoBit".
constexpr std::uint8_t kLockRestrictNup = 0x08;
// The bits read by ReadLockBits; kLockRestrictNup restricts n-up only while
// kLockLiftNupRestriction is clear.
constexpr std::uint8_t kLockLiftNupRestriction = 0x10;
constexpr std::uint8_t kLockDuplexForced = 0x20;
constexpr std::uint8_t kLockColor = 0x01;

// A row with condition 0 applies to every N-up kind; any other row applies only when the stored
// rdmNUPPOSTKind byte equals its condition.
struct NupRow {
    std::uint32_t condition;
    std::uint32_t pages;
};
// Without the restriction, all five page counts 1, 2, 4, 9 and 16 are answered.
constexpr NupRow kNupRows[] = {{0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}};

const ModelRecord* Model()
{
    return GetModelDatabase()->modelRecord;
}

// The signed result's bits pass through the cast unchanged, so -1 becomes 0xFFFFFFFF.
DWORD Answer(std::int32_t value)
{
    return static_cast<DWORD>(value);
}

DWORD AnswerDuplex(HANDLE printer)
{
    // A value longer than the four-byte buffer makes GetPrinterDataW fail, which answers
    // kCapabilityUnsupported.
    WCHAR name[] = u"Duplex";
    BYTE bytes[4] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer, name, &type, bytes, sizeof bytes, &needed) != ERROR_SUCCESS)
        return kCapabilityUnsupported;
    // A nonzero "Duplex" value answers 1 at once; otherwise duplex is still reported when the
    // duplex-forced lock bit is set.
    if (ReadLe32(bytes) != 0) return 1;
    std::uint8_t locks = 0;
    ReadLockBits(printer, &locks, kLockBitsDefaultItem);
    return (locks & kLockDuplexForced) ? 1 : 0;
}

DWORD AnswerColorDevice(HANDLE printer)
{
    // The block holds the driver's whole DEVMODE, public and private, since ReadStoredDevmode
    // zeroes and fills GetDevmodeSize bytes.
    std::vector<std::uint8_t> block(GetDevmodeSize());
    auto* stored = reinterpret_cast<DEVMODEW*>(block.data());
    if (!ReadStoredDevmode(printer, stored)) return kCapabilityUnsupported;
    std::uint8_t locks = 0;
    ReadLockBits(printer, &locks, kLockBitsColorItem);
    return IsColorAllowed(locks, stored);
}

// With the n-up restriction the pages of the stored N-up kind's rows; the
// count is what was written (never more than the size pass announced).
DWORD AnswerNup(HANDLE printer, void* out)
{
    std::uint8_t locks = 0;
    ReadLockBits(printer, &locks, kLockBitsDefaultItem);
    auto* values = static_cast<DWORD*>(out);
    // The full list is answered unless the restrict bit is set and the lift bit clear; locks 0x18
    // therefore still give all five counts.
    if (!(locks & kLockRestrictNup) || (locks & kLockLiftNupRestriction)) {
        if (values != nullptr) {
            for (std::size_t i = 0; i < std::size(kNupRows); ++i) values[i] = kNupRows[i].pages;
        }
        return static_cast<DWORD>(std::size(kNupRows));
    }
    constexpr DWORD kRestrictedCount = 2;
    // The size pass, with a null out, answers the fixed maximum of 2, and the fill pass below
    // writes at most that many.
    if (values == nullptr) return kRestrictedCount;
    std::vector<std::uint8_t> block(GetDevmodeSize());
    // A stored DEVMODE that cannot be read gives 0 values.
    if (!ReadStoredDevmode(printer, reinterpret_cast<DEVMODEW*>(block.data()))) return 0;
    const std::uint32_t kind = block[ItemStoreOffset(rdmNUPPOSTKind)];
    DWORD written = 0;
    for (const NupRow& row : kNupRows) {
        // With kind 2, rows {0,1} and {2,4} fit, so 1 and 4 are written and 2 returned; with kind
        // 0 only the condition-0 row fits and 1 is returned.
        if (written < kRestrictedCount && (row.condition == 0 || row.condition == kind)) values[written++] = row.pages;
    }
    return written;
}

// The papers the printer's trays hold, each once, with the names of their
// options (custom sizes by their slots' form names).
DWORD AnswerMediaReady(DriverContext* context, void* out)
{
    struct ReadyPaper {
        std::uint16_t paper;
        std::uint32_t option;
    };
    std::vector<ReadyPaper> papers;
    // A tray counts only when its field item and its paper item are both nonzero.
    for (int tray = 0; tray < kTrayCount; ++tray) {
        const std::uint16_t field = static_cast<std::uint16_t>(rdmTrayField0 + tray);
        const std::uint16_t paperItem = static_cast<std::uint16_t>(rdmTray1Paper + tray);
        const auto paper = static_cast<std::uint16_t>(GetItemValue(context, paperItem));
        if (GetItemValue(context, field) == 0 || paper == 0) continue;
        // A paper already listed is skipped, so the option of the first tray holding it is the one
        // kept.
        if (std::any_of(papers.begin(), papers.end(), [&](const ReadyPaper& p) { return p.paper == paper; })) continue;
        papers.push_back({paper, GetItemOption(context, paperItem)});
    }
    // With a null out only the count is answered; otherwise out must hold papers.size() slots of
    // CCH_PAPERNAME characters each.
    if (auto* names = static_cast<WCHAR*>(out)) {
        // Free-size slots are loaded before any custom paper is looked up by GetSlotForPaperId.
        LoadAllFreeSizeSlotsOnce(context);
        for (std::size_t i = 0; i < papers.size(); ++i) {
            WCHAR* slot = names + i * CCH_PAPERNAME;
            // The slot is zeroed first, so a custom paper whose slot is not found answers an empty
            // name.
            std::memset(slot, 0, CCH_PAPERNAME * sizeof(WCHAR));
            const std::uint16_t paper = papers[i].paper;
            if (paper >= kFirstCustomPaper && paper <= kLastCustomPaper) {
                const int row = GetSlotForPaperId(paper, context);
                if (row >= 0 && row < kPaperTableRows) {
                    // The form name, as DC_PAPERNAMES gives it.
                    const char* name = context->workArea->paperTable[row].secondDisplayName;
                    // At most 64 bytes of the form name are read and at most CCH_PAPERNAME - 1
                    // characters written, leaving room for the terminator.
                    MultiByteToWideChar(CP_ACP, 0, name, static_cast<int>(strnlen(name, 64)), slot, CCH_PAPERNAME - 1);
                }
            } else {
                LoadUiString(context, papers[i].option, slot, CCH_PAPERNAME, FALSE);
            }
            // The last character is zeroed even when LoadUiString fills the whole slot.
            slot[CCH_PAPERNAME - 1] = 0;
        }
    }
    return static_cast<DWORD>(papers.size());
}

// Answers the capabilities that need a driver context, after its items have been merged with the
// caller's DEVMODE; any other index answers kCapabilityUnsupported.
DWORD AnswerWithContext(DriverContext* context, std::uint16_t index, void* out)
{
    switch (index) {
    case DC_FIELDS:
        return GetDevmodeFields(reinterpret_cast<const DEVMODEW*>(GetStoreBytes(context)));
    case DC_PAPERS:
        return Answer(ListPaperIds(context, static_cast<std::uint16_t*>(out), kPaperItem));
    case DC_PAPERSIZE:
        return Answer(ListPaperSizes(context, static_cast<POINT*>(out), kPaperItem));
    case DC_BINS:
        return Answer(ListTrayIds(context, static_cast<std::uint16_t*>(out), 0));
    case DC_BINNAMES:
        return Answer(ListTrayNames(context, static_cast<WCHAR*>(out), CCH_BINNAME, 0));
    case DC_ENUMRESOLUTIONS:
        return Answer(ListResolutions(context, static_cast<std::int32_t*>(out), kResolutionPairs));
    case DC_TRUETYPE:
        // Bit 0 of rdmFrontFunc adds DCTT_SUBDEV to DCTT_BITMAP.
        return (GetItemValue(context, rdmFrontFunc) & 1) ? (DCTT_BITMAP | DCTT_SUBDEV) : DCTT_BITMAP;
    case DC_PAPERNAMES:
        return Answer(ListPaperNames(context, static_cast<WCHAR*>(out), CCH_PAPERNAME, kPaperItem));
    case DC_COLLATE:
        return IsCollateSelectable(context) ? 1 : 0;
    case DC_MEDIAREADY:
        return AnswerMediaReady(context, out);
    case DC_STAPLE: {
        // At least one staple type is allowed now.
        std::int32_t count = 0;
        // Only a return of exactly 1 answers 1; any other return answers 0, and the count written
        // out is not read.
        return ListAllowedItemValuesEx(context, rdmStapleType, 0, nullptr, &count, TRUE) == 1 ? 1 : 0;
    }
    default:
        return kCapabilityUnsupported;
    }
}

bool IsMergedRoad(std::uint16_t index)
{
    // DC_TRUETYPE and DC_DATATYPE_PRODUCED answer without merging the caller's DEVMODE; every
    // other index needs that merge to succeed.
    return index != DC_TRUETYPE && index != DC_DATATYPE_PRODUCED;
}

}  // namespace

// The context is built only when CheckPrinterUpgradeEx returns exactly 1, and it is released to
// the capabilities cache when the holder leaves its scope; info is freed on every path.
DWORD QueryCapabilityWithContext(HANDLE printer, PWSTR, std::uint16_t index, void* out, const DEVMODEW* in)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    DWORD answer = kCapabilityUnsupported;
    if (CheckPrinterUpgradeEx(printer, 0, info) == 1) {
        ContextHolder context(CreateDriverContextWithInfo(printer, printer, nullptr, kCallerDeviceCapabilities, info),
                              kReleaseToCapabilitiesCache);
        // A failed context or merge leaves the answer at kCapabilityUnsupported.
        if (context && (!IsMergedRoad(index) || MergeDevmodeSettings(context.get(), in, kMergeDeviceCapabilities))) {
            answer = AnswerWithContext(context.get(), index, out);
        }
    }
    FreeIfNotNull(info);
    return answer;
}

DWORD QueryDeviceCapability(HANDLE printer, PWSTR device, std::uint16_t index, void* out, const DEVMODEW* in)
{
    if (index < kFirstIndex || index > kLastIndex) return kCapabilityUnsupported;
    switch (index) {
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
        return GetPaperExtentPacked(GetModelDatabase(), static_cast<POINTS*>(out), index);
    case DC_DUPLEX:
        return AnswerDuplex(printer);
    case DC_SIZE:
        return GetPublicDevmodeSize();
    case DC_EXTRA:
        // The private part's size: the whole DEVMODE less its public part.
        return GetDevmodeSize() - GetPublicDevmodeSize();
    case DC_VERSION:
        return Model()->specVersion;
    case DC_DRIVER:
        return Model()->driverVersion;
    case DC_FILEDEPENDENCIES:
        return 0;
    case DC_ORIENTATION:
        return GetLandscapeAngle(GetModelDatabase());
    case DC_COPIES:
        return Model()->maxCopies;
    case DC_BINADJUST:
    case DC_EMF_COMPLIANT:
    case DC_DATATYPE_PRODUCED:
        // The context query still runs for these three indexes, but its answer is dropped and
        // kCapabilityUnsupported is returned.
        QueryCapabilityWithContext(printer, device, index, out, in);
        return kCapabilityUnsupported;
    case DC_MANUFACTURER:
    case DC_MODEL:
    case DC_PRINTERMEM:
        return kCapabilityUnsupported;
    case DC_PERSONALITY:
        // A null out is the size pass and still answers 1.
        if (auto* slot = static_cast<WCHAR*>(out)) {
            std::memset(slot, 0, CCH_PERSONALITY * sizeof(WCHAR));
            // The slot is zeroed first and lstrcpynW truncates to CCH_PERSONALITY characters with
            // a terminator.
            lstrcpynW(slot, u"VEXL", CCH_PERSONALITY);
        }
        return 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM:
        // Both print-rate indexes answer pages per minute; 0 when the model INI gives no value.
        return static_cast<DWORD>(ReadPagesPerMinute(printer));
    case DC_PRINTRATEUNIT:
        return PRINTRATEUNIT_PPM;
    case DC_COLORDEVICE:
        return AnswerColorDevice(printer);
    case DC_NUP:
        return AnswerNup(printer, out);
    default:
        return QueryCapabilityWithContext(printer, device, index, out, in);
    }
}

BOOL ReadStoredDevmode(HANDLE printer, DEVMODEW* block)
{
    // block must hold GetDevmodeSize bytes; it is zeroed before the printer is read, so a FALSE
    // answer after this point leaves it all zero.
    if (block == nullptr) return FALSE;
    std::memset(block, 0, GetDevmodeSize());
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    if (info == nullptr || info->pDevMode == nullptr) {
        FreeIfNotNull(info);
        return FALSE;
    }
    // The stored record laid out as the store's: its public part from the
    // start, its driver part behind the store's public part, each as far as
    // the stored one declares it.
    const CallerDevmode stored(info->pDevMode);
    auto* bytes = reinterpret_cast<std::uint8_t*>(block);
    // A shorter stored public part leaves the rest of the store's public part zero, a longer one
    // is cut; a stored public size of 156 against the store's 220 copies 156 bytes and leaves 64
    // zero.
    std::memcpy(bytes, stored.Devmode(), std::min<std::size_t>(stored.PublicSize(), GetPublicDevmodeSize()));
    // The driver part always lands at the store's public size, whatever the stored public size, so
    // private fields keep the store's offsets.
    if (const std::uint8_t* driverPart = stored.DriverPart())
        std::memcpy(bytes + GetPublicDevmodeSize(), driverPart,
                    std::min<std::size_t>(stored.DriverExtra(), GetPrivateDevmodeSize()));
    FreeIfNotNull(info);
    return TRUE;
}

// Reads the key "PPM" from the section named after the printer's driver (or the model's fallback
// name) in the model INI; 0 when the key is missing or no path can be built.
int ReadPagesPerMinute(HANDLE printer)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    WCHAR driver[MAX_PATH] = {};
    const WCHAR* name = info && info->pDriverName ? info->pDriverName : Model()->driverNameFallback;
    // The name is copied before info is freed, since it may point into info.
    lstrcpynW(driver, name ? name : u"", MAX_PATH);
    FreeIfNotNull(info);
    const WCHAR* iniName = Model()->modelIniName ? Model()->modelIniName : u"";
    WCHAR path[MAX_PATH] = {};
    // A name whose second character is ':' is used as a full path; any other is resolved in the
    // driver directory, and an empty result answers 0.
    if (iniName[0] != 0 && iniName[1] == u':')
        lstrcpynW(path, iniName, MAX_PATH);
    else if (BuildDriverDirPath(path, MAX_PATH, iniName, printer) == nullptr || path[0] == 0)
        return 0;
    return static_cast<int>(GetPrivateProfileIntW(driver, u"PPM", 0, path));
}

BOOL IsColorAllowed(std::uint32_t lockBits, const DEVMODEW* devmode)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
    // Bit 0 of the machine-type color byte clear means no color, whatever the locks.
    if ((bytes[ItemStoreOffset(rdmMachineTypeColor)] & 1) == 0) return 0;
    const auto color = static_cast<SHORT>(GetDevmodeField16(devmode, offsetof(DEVMODEW, dmColor)));
    // The color lock bites only when the DEVMODE asks for monochrome; lock bits 0x01 with
    // DMCOLOR_COLOR still answer 1.
    if ((lockBits & kLockColor) && color == DMCOLOR_MONOCHROME) return 0;
    return 1;
}

}  // namespace vexl::ui
