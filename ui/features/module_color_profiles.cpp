// Settings module 2 of the interface library: colour adjustment, quality
// lists and colour profiles.
#include "ui/features/module_color_profiles.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/module_events.h"
#include "common/core/osinfo.h"
#include "common/core/paper_sync.h"
#include "common/core/settings_modules.h"
#include "common/model/constraints.h"
#include "common/model/ui_lookup.h"
#include "common/storage/ini_lists.h"
#include "common/storage/module_color_profiles.h"
#include "common/storage/resources.h"
#include "platform/file_dialogs.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/windows.h"
#include "ui/pages/choice_controls.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/file_dialogs.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/page_refresh.h"
#include "ui/pages/pictures.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/pages/value_change.h"
#include "ui/services/controls.h"
#include "ui/services/messages.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vexl::ui {
namespace {

// ---- the commands -------------------------------------------------------------------------

constexpr std::uint16_t kCmdClearQualityMode = 100;
constexpr std::uint16_t kCmdBindText = 101;
constexpr std::uint16_t kCmdBindImage = 103;
constexpr std::uint16_t kCmdTextAndIntent = 104;
constexpr std::uint16_t kCmdImageAndIntent = 106;
constexpr std::uint16_t kCmdBindBase = 107;
constexpr std::uint16_t kCmdBaseAndIntent = 108;
constexpr std::uint16_t kCmdByObject = 109;
constexpr std::uint16_t kCmdIntent = 110;
constexpr std::uint16_t kCmdClearDensity = 308;
constexpr std::uint16_t kCmdSelectQualityList = 310;
constexpr std::uint16_t kCmdLoadQualityName = 311;
constexpr std::uint16_t kCmdSaveQualityList = 325;

// ---- pages and controls -------------------------------------------------------------------

constexpr std::uint16_t kPageQuality = kPagePrintquality;           // 1006
constexpr std::uint16_t kPageUserQuality = kPageDialogUserPqc;      // 1021
constexpr std::uint16_t kPageBalance = kPageDialogUserBalance;      // 1038
constexpr std::uint16_t kPageSaveUser = kPageDialogSaveUser;        // 1033
constexpr std::uint16_t kPageProfiles = kPageDialogUserIcmmode;     // 4010
constexpr std::uint16_t kPageAddProfile = kPageCmmaddprofile;       // 4011
constexpr std::uint16_t kPageModifyProfile = kPageCmmmodprofile;    // 4012
constexpr std::uint16_t kPageDensity = kPageDialogDensity;          // 4024
constexpr std::uint16_t kPageFileReference = kPageFilerefer;        // 4003

constexpr std::uint16_t kIntentControl = 2574;
constexpr std::uint16_t kProfileList = 2256;
constexpr std::uint16_t kProfileName = 2823;
constexpr std::uint16_t kProfilePath = 2825;
constexpr std::uint16_t kProfileBrowse = 2826;
constexpr std::uint16_t kUserSetNameEdit = 2281;
constexpr std::uint16_t kSaveNameEdit = 2455;
constexpr std::uint16_t kListPicture = 2457;
constexpr std::uint16_t kUseUserList = 2133;
constexpr std::uint16_t kUserLists = 2134;
constexpr std::uint16_t kUserListButton = 2136;
constexpr std::uint16_t kPrintModeGroup = 2122;
constexpr std::uint16_t kSample = 2249;

constexpr std::uint16_t kBrowseFlags = 0x4400;  // the file reference page as a profile dialog
constexpr std::uint16_t kReferenceFlags = 0x400;
constexpr std::uint32_t kUiFlagNewProfile = 0x10000000;

// Quality lists: list n is stored 32 + n, offered as option 135 + n and
// drawn with picture 6137 + n (6152 + n while the list is disabled);
// the save dialog's picture choice v names option v - 6002 and list v - 6137.
constexpr std::uint32_t kFirstUserMacro = 32;
constexpr int kQualityLists = 8;
constexpr std::uint32_t kFirstQualityOption = 135;
constexpr std::uint32_t kPictureBase = 6137;
constexpr std::uint32_t kDisabledPictureBase = 6152;
constexpr std::uint32_t kPictureToOption = 6002;

// Profiles: the list offers stored profile i as option 565 + i, for as many
// profiles as the strings of their names (565 to 580).
constexpr std::uint16_t kFirstProfileOption = 565;
constexpr int kProfileOptions = 16;

constexpr std::uint32_t kMsgNoRoomForProfile = 10079;
constexpr std::uint32_t kMsgNotAProfile = 10077;
constexpr std::uint32_t kMsgQualityListNotNext = 10086;
constexpr std::uint32_t kMsgQualityListNotSaved = 10087;
constexpr std::uint16_t kMsgQualityListReplace = 10094;
constexpr int kTextChars = 1025;

// ---- the per-object bindings --------------------------------------------------------------

// A control of the colour dialogs and the items it shows for each binding
// (base, text, line art, image); a row without items is the colour sample.
struct ObjectBindingRow {
    std::uint16_t pageId;
    std::uint16_t controlId;
    std::uint16_t items[4];
};

constexpr ObjectBindingRow kObjectBindings[] = {
    {kPageUserQuality, 2258, {rdmDitherType, wdmDitherTypeText, wdmDitherTypeLine, wdmDitherTypeImage}},
    {kPageUserQuality, 2256, {rdmColorMatchingMode, wdmColorMatchingText, wdmColorMatchingLine, wdmColorMatchingImage}},
    {kPageUserQuality, 2260, {rdmColorMode, wdmColorModeText, wdmColorModeLine, wdmColorModeImage}},
    {kPageUserQuality, 2574, {rdmICMIntent, wdmICMIntentText, wdmICMIntentLine, wdmICMIntentImage}},
    {kPageUserQuality, 2820,
     {rdmQualityFuncColorRevision, wdmQualityFuncTextColorRevision, wdmQualityFuncLineColorRevision,
      wdmQualityFuncImageColorRevision}},
    {kPageBalance, 2264, {rdmBrightness, wdmBrightnessText, wdmBrightnessLine, wdmBrightnessImage}},
    {kPageBalance, 2263, {rdmBrightness, wdmBrightnessText, wdmBrightnessLine, wdmBrightnessImage}},
    {kPageBalance, 2267, {rdmContrast, wdmContrastText, wdmContrastLine, wdmContrastImage}},
    {kPageBalance, 2266, {rdmContrast, wdmContrastText, wdmContrastLine, wdmContrastImage}},
    {kPageBalance, 2270, {rdmSaturation, wdmSaturationText, wdmSaturationLine, wdmSaturationImage}},
    {kPageBalance, 2269, {rdmSaturation, wdmSaturationText, wdmSaturationLine, wdmSaturationImage}},
    {kPageBalance, 2273, {rdmColorBalanceR, wdmColorBalanceRText, wdmColorBalanceRLine, wdmColorBalanceRImage}},
    {kPageBalance, 2272, {rdmColorBalanceR, wdmColorBalanceRText, wdmColorBalanceRLine, wdmColorBalanceRImage}},
    {kPageBalance, 2275, {rdmColorBalanceG, wdmColorBalanceGText, wdmColorBalanceGLine, wdmColorBalanceGImage}},
    {kPageBalance, 2274, {rdmColorBalanceG, wdmColorBalanceGText, wdmColorBalanceGLine, wdmColorBalanceGImage}},
    {kPageBalance, 2277, {rdmColorBalanceB, wdmColorBalanceBText, wdmColorBalanceBLine, wdmColorBalanceBImage}},
    {kPageBalance, 2276, {rdmColorBalanceB, wdmColorBalanceBText, wdmColorBalanceBLine, wdmColorBalanceBImage}},
    {kPageBalance, kSample, {0, 0, 0, 0}},
    {kPageProfiles, 2256, {rdmColorMatchingMode, wdmColorMatchingText, wdmColorMatchingLine, wdmColorMatchingImage}},
    {kPageProfiles, 2574, {rdmICMIntent, wdmICMIntentText, wdmICMIntentLine, wdmICMIntentImage}},
};

// What the colour sample shows for each binding, in the order of words 3
// to 8 of its extra data.
constexpr std::uint16_t kSampleItems[4][6] = {
    {rdmBrightness, rdmContrast, rdmSaturation, rdmColorBalanceR, rdmColorBalanceG, rdmColorBalanceB},
    {wdmBrightnessText, wdmContrastText, wdmSaturationText, wdmColorBalanceRText, wdmColorBalanceGText,
     wdmColorBalanceBText},
    {wdmBrightnessLine, wdmContrastLine, wdmSaturationLine, wdmColorBalanceRLine, wdmColorBalanceGLine,
     wdmColorBalanceBLine},
    {wdmBrightnessImage, wdmContrastImage, wdmSaturationImage, wdmColorBalanceRImage, wdmColorBalanceGImage,
     wdmColorBalanceBImage},
};
constexpr int kSampleWords = 9;
constexpr int kSampleFirstItemWord = 3;

// ---- the profile file test ----------------------------------------------------------------

// The ICC header fields that make a profile of the maker.
struct HeaderField {
    std::uint32_t offset;
    char bytes[4];
};
constexpr HeaderField kProfileHeader[] = {
    {4, {'V', 'C', 'M', 'S'}},   // preferred CMM type
    {12, {'p', 'r', 't', 'r'}},  // device class
    {20, {'R', 'G', 'B', ' '}},  // colour space
    {36, {'a', 'c', 's', 'p'}},  // file signature
    {48, {'V', 'R', 'N', 'A'}},  // device manufacturer
};
constexpr int kProfileHeaderBytes = 52;

// ---- small helpers ------------------------------------------------------------------------

// The first bytes of a file, at most size; -1 when it cannot be read. The
// path goes to the old file calls in the ANSI code page when the page
// carries it exactly; a path it cannot carry is read through its UTF-16
// form (the same file the writers name), never through a lossy or cut
// name. A path that does not fit MAX_PATH with its terminator is refused.
int ReadFileHead(const WCHAR* path, std::uint8_t* out, int size)
{
    if (path == nullptr || path[0] == 0 || lstrlenW(path) >= static_cast<int>(MAX_PATH)) return -1;
    char ansi[MAX_PATH] = {};
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, ansi, MAX_PATH, nullptr, &lossy);
    int read = 0;
    if (bytes > 0 && !lossy) {
        const HFILE file = _lopen(ansi, OF_READ);
        if (file == HFILE_ERROR) return -1;
        const UINT got = _llseek(file, 0, FILE_BEGIN) == 0 ? _lread(file, out, static_cast<UINT>(size)) : 0;
        read = got == static_cast<UINT>(HFILE_ERROR) ? 0 : static_cast<int>(got);
        _lclose(file);
        return read;
    }
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    DWORD got = 0;
    if (ReadFile(file, out, static_cast<DWORD>(size), &got, nullptr)) read = static_cast<int>(got);
    CloseHandle(file);
    return read;
}


bool HasWork(const DriverContext* context)
{
    return context != nullptr && context->workArea != nullptr;
}

FeaturePageState& Features(DriverContext* context)
{
    return context->workArea->features;
}

PageItem* ControlOn(DriverContext* context, std::uint16_t pageId, std::uint16_t controlId)
{
    PageDesc* page = FindPage(context, static_cast<std::int16_t>(pageId));
    return page != nullptr ? FindPageControl(context, page, static_cast<std::int16_t>(controlId)) : nullptr;
}

// The first control of that id in page-table order.
PageItem* FirstControl(DriverContext* context, std::uint16_t controlId, PageDesc** pageOut = nullptr)
{
    if (context == nullptr || context->pageTable == nullptr) return nullptr;
    for (int p = 0; p < context->pageTable->count; ++p) {
        PageDesc& page = context->pageTable->pages[p];
        for (int i = 0; page.items != nullptr && i < page.itemCount; ++i) {
            if (page.items[i].controlId != controlId) continue;
            if (pageOut != nullptr) *pageOut = &page;
            return &page.items[i];
        }
    }
    return nullptr;
}

void MarkChanged(SettingItemDescriptor* descriptor)
{
    if (descriptor != nullptr)
        descriptor->stateBits = static_cast<std::uint16_t>((descriptor->stateBits & ~kItemChangeMarkMask) | 1);
}

void RefreshCurrentPage(DriverContext* context)
{
    if (PageDesc* page = FindPage(context, context->currentPageId)) RefreshPage(context, page, TRUE);
}

void ShowWarning(DriverContext* context, HWND owner, std::uint32_t stringId)
{
    std::vector<WCHAR> text(kTextChars, 0);
    LoadUiString(context, stringId, text.data(), kTextChars, TRUE);
    MessageBoxW(owner, text.data(), context->workArea->printerName, MB_ICONWARNING);
}

// ---- rebinding ----------------------------------------------------------------------------

// The sample's extra data of the binding: its current words with the
// binding's six items in words 3 to 8.
std::uint16_t* SampleCopy(DriverContext* context, PageItem* sample, ColorBinding binding)
{
    std::uint16_t* copy = Features(context).colorSampleData[static_cast<int>(binding)];
    const std::uint16_t* current = ExtraDataOfKind(sample, kExtraDependencies);
    if (current == nullptr) return nullptr;
    if (current != copy) std::memcpy(copy, current, kSampleWords * sizeof(std::uint16_t));
    for (int i = 0; i < 6; ++i) copy[kSampleFirstItemWord + i] = kSampleItems[static_cast<int>(binding)][i];
    return copy;
}

// Every control of the binding table, on open pages or closed ones, shows
// the binding's items; a control that is not in the page table is skipped.
void RebindObjects(DriverContext* context, ColorBinding binding)
{
    for (const ObjectBindingRow& row : kObjectBindings) {
        PageItem* control = ControlOn(context, row.pageId, row.controlId);
        if (control == nullptr) continue;
        if (row.items[0] == 0) {
            if (std::uint16_t* copy = SampleCopy(context, control, binding)) control->extraData = copy;
            continue;
        }
        SettingItemDescriptor* descriptor = FindItem(context, row.items[static_cast<int>(binding)]);
        if (descriptor == nullptr) continue;
        control->item = descriptor;
        MarkChanged(descriptor);
    }
}

// The ICM intent control follows the ICM type while objects have values of
// their own; with one set of values for all objects it keeps its binding.
void BindIntent(DriverContext* context)
{
    PageItem* intent = FirstControl(context, kIntentControl);
    if (intent == nullptr || GetItemValue(context, rdmAdjustMode) == 0) return;
    std::uint16_t itemId = 0;
    const std::uint32_t type = GetItemValue(context, rdmICMType);
    if (type == 0) {
        itemId = rdmICMIntent;
    } else if (type == 1 || type == 2) {
        const std::uint16_t byObject[3] = {wdmICMIntentText, wdmICMIntentLine, wdmICMIntentImage};
        const std::uint32_t object = GetItemValue(context, rdmAdjustObject);
        if (object < 3) itemId = byObject[object];
    }
    SettingItemDescriptor* descriptor = itemId != 0 ? FindItem(context, itemId) : nullptr;
    if (descriptor == nullptr) return;
    intent->item = descriptor;
    MarkChanged(descriptor);
}

void RebindAndIntent(DriverContext* context, ColorBinding binding)
{
    RebindObjects(context, binding);
    BindIntent(context);
}

// ---- profiles -----------------------------------------------------------------------------

void AddProfileOrWarn(DriverContext* context)
{
    if (GetProfileCount(context) < GetProfileMax(context)) {
        ColorModuleCommand(context, kColorCommandAdd, nullptr);
        return;
    }
    ShowWarning(context, GetActiveWindow(), kMsgNoRoomForProfile);
}

// The profile list's rows follow the stored profiles at once when it is open.
void RebuildProfileList(DriverContext* context)
{
    PageItem* list = GetProfileListControl(context);
    PageDesc* page = FindPage(context, static_cast<std::int16_t>(kPageProfiles));
    if (list != nullptr && page != nullptr && ItemWindow(list) != nullptr) InitPageControl(context, page, list);
}

void DeleteSelectedProfile(DriverContext* context)
{
    const int index = GetSelectedProfileIndex(context);
    DeleteProfileShiftDown(context, index);
    if (index >= GetProfileCount(context)) SelectProfileEntry(context, -1);
    MarkActiveProfileItem(context);
    NotifySettingsModules(context, kModuleEventProfilesChanged, nullptr);
    RebuildProfileList(context);
    RefreshCurrentPage(context);
}

// ---- quality lists ------------------------------------------------------------------------

// The list a user macro value names, or -1.
int QualityListOfMacro(std::uint32_t macro)
{
    return macro >= kFirstUserMacro && macro < kFirstUserMacro + kQualityLists
               ? static_cast<int>(macro - kFirstUserMacro)
               : -1;
}

int FindRowOfData(HWND list, std::uint32_t data)
{
    const auto rows = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        if (static_cast<std::uint32_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0)) == data)
            return row;
    }
    return -1;
}

void SelectQualityListRow(DriverContext* context)
{
    PageDesc* page = FindPage(context, static_cast<std::int16_t>(kPageQuality));
    if (page == nullptr) return;
    const int list = QualityListOfMacro(GetItemValue(context, rdmUserPrintMacro));
    if (list >= 0) {
        // The row of the list is found by its option, so that rows of other
        // macros before the user lists do not shift it.
        if (HWND window = ItemWindow(FindPageControl(context, page, kUserLists))) {
            const int row = FindRowOfData(window, kFirstQualityOption + static_cast<std::uint32_t>(list));
            if (row >= 0 && SendMessageW(window, LB_GETCURSEL, 0, 0) != row) SendMessageW(window, LB_SETCURSEL, row, 0);
        }
        if (GetItemValue(context, rdmUseUserMacro) == 1) LoadQualityListSlot(context, list);
    }
    RefreshPage(context, page, TRUE);
}

void SaveQualityListInUse(DriverContext* context)
{
    if (GetItemValue(context, rdmUseUserMacro) != 1) return;
    const int list = QualityListOfMacro(GetItemValue(context, rdmUserPrintMacro));
    if (list >= 0) SaveQualityListSlot(context, list);
}

}  // namespace

// ---- the command hook ---------------------------------------------------------------------

int ColorModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer)
{
    if (!HasWork(context)) return 0;
    switch (command) {
    case kCmdClearQualityMode:
    case kCmdClearDensity:
        // These would leave a quality or density mode that the details no
        // longer match with none chosen. The quality page shows no such
        // mode: its 2632 is the resolution and its 3029 the toner save,
        // settings of their own that no detail changes, so nothing is
        // cleared.
        return 1;
    case kCmdBindText:
    case kCmdBindText + 1:
    case kCmdBindImage:
        RebindObjects(context, static_cast<ColorBinding>(command - kCmdBindText + 1));
        return 1;
    case kCmdBindBase:
        RebindObjects(context, ColorBinding::kBase);
        return 1;
    case kCmdTextAndIntent:
    case kCmdTextAndIntent + 1:
    case kCmdImageAndIntent:
        RebindAndIntent(context, static_cast<ColorBinding>(command - kCmdTextAndIntent + 1));
        return 1;
    case kCmdBaseAndIntent:
        RebindAndIntent(context, ColorBinding::kBase);
        return 1;
    case kCmdByObject: {
        const std::uint32_t object = GetItemValue(context, rdmAdjustObject);
        if (object < 3) RebindAndIntent(context, static_cast<ColorBinding>(object + 1));
        BindIntent(context);
        return 1;
    }
    case kCmdIntent:
        BindIntent(context);
        return 1;
    case kColorCommandAdd:
        AddProfileOrWarn(context);
        return 1;
    case kColorCommandDelete:
        DeleteSelectedProfile(context);
        return 1;
    case kColorCommandSendSave:
        ColorModuleCommand(context, command, privateBuffer);
        RefreshCurrentPage(context);
        return 1;
    case kColorCommandSendAdd:
        SendSettingsModuleCommand(context, kColorCommandAdd);
        RebuildProfileList(context);
        SelectProfileEntry(context, GetProfileCount(context) - 1);
        RefreshCurrentPage(context);
        return 1;
    case kCmdSelectQualityList:
        SelectQualityListRow(context);
        return 1;
    case kCmdLoadQualityName:
        if (const std::int32_t list = GetUserMacroIndex(context); list != -1) LoadQualityListName(context, list);
        return 1;
    case kCmdSaveQualityList:
        SaveQualityListInUse(context);
        return 1;
    default:
        // Storing and loading profiles by the colour-matching items (113 to
        // 121, 124) is the common module's.
        return ColorModuleCommand(context, command, privateBuffer);
    }
}

// ---- the profile file test and the profile list -------------------------------------------

BOOL IsMakerColorProfile(const WCHAR* path)
{
    std::uint8_t head[kProfileHeaderBytes] = {};
    const int read = ReadFileHead(path, head, kProfileHeaderBytes);
    // The fields in order, byte by byte: the first difference, or a byte
    // the file is too short to hold, fails the test.
    for (const HeaderField& field : kProfileHeader) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            if (static_cast<int>(field.offset + i) >= read || head[field.offset + i] != static_cast<std::uint8_t>(field.bytes[i]))
                return FALSE;
        }
    }
    return TRUE;
}

void SelectProfileEntry(DriverContext* context, int index)
{
    if (!HasWork(context)) return;
    PageItem* list = GetProfileListControl(context);
    SettingItemDescriptor* descriptor = ItemDescriptor(context, list);
    if (list == nullptr || descriptor == nullptr) return;
    if (index >= 0 && index < GetProfileCount(context)) {
        WriteItemValue(context, descriptor, kProfileValueBase + static_cast<std::uint32_t>(index));
        return;
    }
    // The first row of the list: its data is an option id.
    HWND window = ItemWindow(list);
    const LRESULT data = window != nullptr ? SendMessageW(window, CB_GETITEMDATA, 0, 0) : CB_ERR;
    if (data != CB_ERR) WriteItemOption(context, descriptor, static_cast<std::uint32_t>(data));
}

namespace {

// ---- the profile dialogs ------------------------------------------------------------------

// The rows of the profile list: every option of its UI entry that has no
// condition, is available, or is a stored profile (named by its name).
// The texts of the profile controls' items, kept while the list reads the
// stored profiles' names through them.
struct ProfileControlTexts {
    WCHAR name[kProfileTextChars];
    WCHAR path[kProfileTextChars];
};

void SaveProfileControlTexts(DriverContext* context, ProfileControlTexts& texts)
{
    texts = {};
    GetItemString(context, ItemDescriptor(context, GetProfileModeControl(context)), texts.name, kProfileTextChars);
    GetItemString(context, ItemDescriptor(context, GetProfilePathControl(context)), texts.path, kProfileTextChars);
}

void RestoreProfileControlTexts(DriverContext* context, const ProfileControlTexts& texts)
{
    if (SettingItemDescriptor* name = ItemDescriptor(context, GetProfileModeControl(context)))
        SetItemString(context, name, texts.name);
    if (SettingItemDescriptor* path = ItemDescriptor(context, GetProfilePathControl(context)))
        SetItemString(context, path, texts.path);
}

void FillProfileList(DriverContext* context, PageItem* item)
{
    HWND combo = ItemWindow(item);
    const BlockOffset entry = GetBoundUiEntry(item);
    if (combo == nullptr || entry == 0) return;
    // Reading the names leaves a profile being made or edited as it was.
    ProfileControlTexts kept;
    SaveProfileControlTexts(context, kept);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const int count = GetProfileCount(context);
    // Every option of the profile range stands for a stored profile, also
    // those past a room smaller than the range: none is offered as a
    // built-in choice.
    const int maximum = std::max(GetProfileMax(context), kProfileOptions);
    BlockOffset option = ReadContextUiEntry(context, entry).options;
    for (int guard = 0; option != 0 && guard < 1024; ++guard) {
        BlockOffset rule = 0;
        const std::uint16_t id = GetOptionEntryValue(context, entry, option, &rule);
        if (id == 0) break;
        const bool profile = id >= kFirstProfileOption && id < kFirstProfileOption + maximum;
        std::u16string text;
        if (profile) {
            const int index = id - kFirstProfileOption;
            if (index >= count) break;
            LoadProfileIntoPage(context, index);
            WCHAR name[kProfileTextChars] = {};
            GetItemString(context, ItemDescriptor(context, GetProfileModeControl(context)), name, kProfileTextChars);
            text = name;
        } else if (rule == 0 || IsUiOptionUnavailable(entry, id, context) == 0) {
            text = LoadUiText(context, id);
        }
        if (profile || rule == 0 || IsUiOptionUnavailable(entry, id, context) == 0) {
            const LRESULT row = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            if (row >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), id);
        }
        const BlockOffset next = NextPickOption(context, entry, option);
        if (next == option) break;
        option = next;
    }
    RestoreProfileControlTexts(context, kept);
}

int HandleProfileList(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                      LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SettingItemDescriptor* descriptor = ItemDescriptor(context, item);
        if (descriptor == nullptr) return 0;
        FillProfileList(context, item);
        NotifySettingsModules(context, kModuleEventProfilesChanged, nullptr);
        MarkChanged(descriptor);
        RefreshPageControl(context, page, item);
        return 1;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kProfileList) {
        NotifyPageControl(context, page, item, wParam, lParam);
        // Only a choice loads the profile: the focus coming back to the list
        // from a profile dialog must not overwrite what that dialog holds.
        if (HIWORD(wParam) == CBN_SELCHANGE) LoadProfileIntoPage(context, GetSelectedProfileIndex(context));
        return 1;
    }
    return 0;
}

// The browse button opens the file reference page as the profile file
// dialog; a new profile starts with empty texts.
int HandleProfileEdit(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                      LPARAM lParam)
{
    if (item != nullptr) {
        if (item->controlId != kProfileBrowse || message != WM_COMMAND || LOWORD(wParam) != kProfileBrowse) return 0;
        PageDesc* reference = FindPage(context, static_cast<std::int16_t>(kPageFileReference));
        if (reference != nullptr) reference->sheetMask = kBrowseFlags;
        NotifyPageControl(context, page, item, wParam, lParam);
        if (reference != nullptr) reference->sheetMask = kReferenceFlags;
        return 1;
    }
    if ((GetUiFlags(context) & kUiFlagNewProfile) != 0) {
        for (std::uint16_t controlId : {kProfileName, kProfilePath}) {
            if (SettingItemDescriptor* text = ItemDescriptor(context, FindPageControl(context, page, controlId)))
                SetItemString(context, text, u"");
        }
        ClearUiFlags(context, kUiFlagNewProfile);
    }
    return 0;
}

// ---- the print-quality page ---------------------------------------------------------------

// The name of the quality list whose key stem is the UI string of the
// option: read into wdmUserSetName (the item of the dialog's name edit) and
// the item put back as it was, so that drawing a row changes no setting.
std::u16string QualityListName(DriverContext* context, std::uint32_t option)
{
    const std::u16string key = LoadUiText(context, option);
    PageItem* nameEdit = ControlOn(context, kPageUserQuality, kUserSetNameEdit);
    SettingItemDescriptor* name = ItemDescriptor(context, nameEdit);
    if (name == nullptr) name = FindItem(context, wdmUserSetName);
    if (key.empty() || name == nullptr) return {};
    std::vector<std::uint8_t> before(ItemLength(*name));
    std::uint8_t* address = GetItemAddress(context, name);
    if (address == nullptr) return {};
    std::memcpy(before.data(), address, before.size());
    const std::uint16_t stateBits = name->stateBits;
    const std::uint32_t modified = context->workArea->settingsModified;
    LoadQualitySetName(context, key.c_str());
    WCHAR text[kTextChars] = {};
    GetItemString(context, name, text, kTextChars);
    std::memcpy(address, before.data(), before.size());
    name->stateBits = stateBits;
    context->workArea->settingsModified = modified;
    return text;
}

int DrawQualityListRow(DriverContext* context, PageDesc* page, PageItem* item, const DRAWITEMSTRUCT* draw)
{
    if ((draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) return 0;
    if (draw->itemData != 0 && draw->itemID != static_cast<UINT>(-1)) {
        const bool disabled = (draw->itemState & ODS_DISABLED) != 0 || !IsWindowEnabled(draw->hwndItem);
        const bool selected = (draw->itemState & ODS_SELECTED) != 0;
        const int background = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
        const std::uint32_t pictureBase = disabled ? kDisabledPictureBase : kPictureBase;
        FillSolidRect(draw->hDC, &draw->rcItem, GetSysColor(background));

        const RECT& row = draw->rcItem;
        const int height = row.bottom - row.top;
        const RECT box{row.left, row.top, row.left + height + 10, row.bottom};
        void*& paintDc = context->workArea->pageEngine.paintDc;
        void* const savedDc = paintDc;
        paintDc = draw->hDC;
        // A user list's picture is the list's; another row's its row's.
        const std::uint32_t option = static_cast<std::uint32_t>(draw->itemData);
        const std::uint32_t index = option >= kFirstQualityOption && option < kFirstQualityOption + kQualityLists
                                        ? option - kFirstQualityOption
                                        : draw->itemID;
        PlacePicture(context, page, item, draw->hwndItem, &box, index + pictureBase, 0, 0);
        paintDc = savedDc;

        const std::u16string name = QualityListName(context, static_cast<std::uint32_t>(draw->itemData));
        const COLORREF oldBack = SetBkColor(draw->hDC, GetSysColor(background));
        SetTextColor(draw->hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        SIZE extent{};
        MeasureText(draw->hDC, name.c_str(), &extent);
        const RECT textArea{box.right, row.top, row.right, row.bottom};
        const int y = row.top + (height - extent.cy) / 2;
        ExtTextOutW(draw->hDC, box.right + 2, y, ETO_CLIPPED, &textArea, name.c_str(), static_cast<UINT>(name.size()),
                    nullptr);
        SetTextColor(draw->hDC, GetSysColor(COLOR_MENUTEXT));
        SetBkColor(draw->hDC, oldBack);
    }
    if ((draw->itemAction & ODA_FOCUS) != 0 || (draw->itemState & ODS_FOCUS) != 0) DrawFocusRect(draw->hDC, &draw->rcItem);
    return 1;
}

// Whether quality list n is one the printer holds: one of the first
// "QualityCount" lists whose key names its file.
bool IsStoredQualityList(DriverContext* context, int list)
{
    if (list < 0 || list >= std::min(GetQualityListCount(context), kQualityLists)) return false;
    WCHAR key[kListKeyChars] = {};
    FormatQualityKey(key, list);
    return !ReadPrinterIniText(context, key, kTextChars).empty();
}

// The list offers the quality lists the printer holds, each row named
// after its list; the model's other options of the setting (the balance
// lists) are not user quality settings, and a list the printer does not
// hold has no name to show: neither gets a row. The row of the list in use
// is selected.
int FillQualityLists(DriverContext* context, PageDesc* page, PageItem* item)
{
    HWND window = ItemWindow(item);
    if (window == nullptr) return 0;
    SendMessageW(window, LB_RESETCONTENT, 0, 0);
    for (const std::uint16_t option : ListOfferedOptions(context, GetControlUiEntry(context, item))) {
        if (option < kFirstQualityOption || option >= kFirstQualityOption + kQualityLists) continue;
        if (!IsStoredQualityList(context, static_cast<int>(option - kFirstQualityOption))) continue;
        const std::u16string name = QualityListName(context, option);
        const LRESULT row = SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (row >= 0) SendMessageW(window, LB_SETITEMDATA, static_cast<WPARAM>(row), option);
    }
    RefreshChoiceSelection(context, page, item);
    return 1;
}

int SelectedListRow(PageItem* list)
{
    HWND window = ItemWindow(list);
    return window != nullptr ? static_cast<int>(SendMessageW(window, LB_GETCURSEL, 0, 0)) : LB_ERR;
}

// The quality list of a row of list 2134 (its option id names it).
int QualityListOfRow(PageItem* list, int row)
{
    HWND window = ItemWindow(list);
    if (window == nullptr || row < 0) return -1;
    const LRESULT option = SendMessageW(window, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    if (option == LB_ERR || option < static_cast<LRESULT>(kFirstQualityOption) ||
        option >= static_cast<LRESULT>(kFirstQualityOption + kQualityLists))
        return -1;
    return static_cast<int>(option - kFirstQualityOption);
}

int OnUseUserListClicked(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam)
{
    HWND box = ItemWindow(item);
    if (box == nullptr) return 0;
    const std::uint32_t checked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    if (checked == GetItemValue(context, rdmUseUserMacro)) return 0;
    if (checked == 1) {
        PageItem* lists = FindPageControl(context, page, kUserLists);
        int row = SelectedListRow(lists);
        // With no list chosen yet the first list the printer holds is used.
        if (row < 0 && QualityListOfRow(lists, 0) >= 0) {
            row = 0;
            SendMessageW(ItemWindow(lists), LB_SETCURSEL, 0, 0);
            if (SettingItemDescriptor* descriptor = ItemDescriptor(context, lists))
                WriteItemOption(context, descriptor, kFirstQualityOption + static_cast<std::uint32_t>(QualityListOfRow(lists, 0)));
        }
        const int list = QualityListOfRow(lists, row);
        if (list >= 0) LoadQualityListSlot(context, list);
    } else if (PageItem* group = FindPageControl(context, page, kPrintModeGroup)) {
        // The radio of the print mode in force resolves its constraints.
        const auto chosen = static_cast<std::uint16_t>(GetControlItemValue(context, group));
        PageItem* radio = FindPageControl(context, page, static_cast<std::int16_t>(chosen));
        if (radio == nullptr) radio = group;
        ResolveOptionConflict(context, page, GetBoundUiEntry(radio), radio->followUpCommand);
    }
    NotifyPageControl(context, page, item, wParam, lParam);
    NotifySettingsModules(context, kModuleEventProfilesChanged, nullptr);
    return 1;
}

int OnUserListChosen(DriverContext* context, PageDesc* page, PageItem* item)
{
    const int row = SelectedListRow(item);
    const int list = QualityListOfRow(item, row);
    SettingItemDescriptor* descriptor = ItemDescriptor(context, item);
    if (list < 0 || descriptor == nullptr) return 0;
    LoadQualityListSlot(context, list);
    ApplyControlValue(context, page, item, static_cast<int>(kFirstQualityOption) + list, TRUE);
    ResolveOptionConflict(context, page, GetBoundUiEntry(item), item->followUpCommand);
    NotifySettingsModules(context, kModuleEventProfilesChanged, nullptr);
    return 1;
}

// The user quality dialog edits the list of the selected row; after OK the
// list chosen in the save dialog's pictures takes the settings. A picture
// value that names no list (the save dialog may not have run) changes no list.
int OnEditUserList(DriverContext* context, PageDesc* page, PageItem* item, WPARAM wParam, LPARAM lParam)
{
    PageItem* lists = FindPageControl(context, page, kUserLists);
    const int list = QualityListOfRow(lists, SelectedListRow(lists));
    if (list < 0) return 0;
    LoadQualityListSlot(context, list);
    context->workArea->pageEngine.accepted = 0;
    NotifyPageControl(context, page, item, wParam, lParam);
    if (context->workArea->pageEngine.accepted != 1) return 1;
    RefreshByMode(context, 1);
    const std::uint32_t picture = GetControlItemValue(context, ControlOn(context, kPageSaveUser, kListPicture));
    if (picture < kPictureBase || picture >= kPictureBase + kQualityLists) return 1;
    const QualityListSave saved = SaveQualityListAs(context, static_cast<int>(picture - kPictureBase));
    if (saved != QualityListSave::kSaved) {
        ShowWarning(context, PageWindow(page),
                    saved == QualityListSave::kNotNext ? kMsgQualityListNotNext : kMsgQualityListNotSaved);
        return 1;
    }
    if (SettingItemDescriptor* descriptor = ItemDescriptor(context, lists))
        WriteItemOption(context, descriptor, picture - kPictureToOption);
    // A list saved for the first time gets its row.
    FillQualityLists(context, page, lists);
    if (HWND window = ItemWindow(lists)) InvalidateRect(window, nullptr, TRUE);
    return 1;
}

// The save dialog of a user quality list opens on the next empty list, so
// that its default overwrites no list; with every list taken, on the list
// being edited.
void ProposeFreeQualityList(DriverContext* context)
{
    const int count = std::clamp(GetQualityListCount(context), 0, kQualityLists);
    if (count < kQualityLists) SetItemOption(context, wdmUserSetType, kPictureBase + static_cast<std::uint32_t>(count));
}

// The save dialog's OK takes the list chosen while the dialog is still
// open: a list past the next empty one is refused (the lists are kept one
// after another), and a list that holds settings is replaced only when the
// person says so. False keeps the dialog open, the name typed in it kept.
bool TakeChosenQualityList(DriverContext* context, PageDesc* page)
{
    const HWND dialog = PageWindow(page);
    const std::uint32_t picture = GetItemOption(context, wdmUserSetType);
    if (picture < kPictureBase || picture >= kPictureBase + kQualityLists) return true;
    const int list = static_cast<int>(picture - kPictureBase);
    const int count = std::clamp(GetQualityListCount(context), 0, kQualityLists);
    if (list > count) {
        ShowWarning(context, dialog, kMsgQualityListNotNext);
        if (dialog != nullptr) SetFocus(GetDlgItem(dialog, kListPicture));
        return false;
    }
    if (list == count || !IsStoredQualityList(context, list)) return true;
    const std::u16string name = QualityListName(context, kFirstQualityOption + static_cast<std::uint32_t>(list));
    const MessageRequest question{kMsgQualityListReplace, 0, MB_ICONWARNING, MB_YESNO, nullptr, kMessageText, 0,
                                  name.c_str(), nullptr};
    if (ShowDriverMessage(context, &question, dialog) == IDYES) return true;
    if (dialog != nullptr) SetFocus(GetDlgItem(dialog, kListPicture));
    return false;
}

}  // namespace

int HandleQualityPage(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                      LPARAM lParam)
{
    if (!HasWork(context) || page == nullptr || item == nullptr) return 0;
    switch (item->controlId) {
    case kUseUserList:
        if (message != WM_COMMAND || LOWORD(wParam) != kUseUserList) return 0;
        return OnUseUserListClicked(context, page, item, wParam, lParam);
    case kUserLists:
        if (message == WM_DRAWITEM && lParam != 0) {
            const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            return draw->CtlID == kUserLists ? DrawQualityListRow(context, page, item, draw) : 0;
        }
        if (message == WM_INITDIALOG) return FillQualityLists(context, page, item);
        if (message == WM_COMMAND && LOWORD(wParam) == kUserLists && HIWORD(wParam) == LBN_SELCHANGE)
            return OnUserListChosen(context, page, item);
        return 0;
    case kUserListButton:
        if (message != WM_COMMAND || LOWORD(wParam) != kUserListButton) return 0;
        return OnEditUserList(context, page, item, wParam, lParam);
    default:
        return 0;
    }
}

// ---- the page hook ------------------------------------------------------------------------

int ColorModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                        LPARAM lParam, void*)
{
    if (page == nullptr) {
        if (message != WM_MEASUREITEM || LOWORD(wParam) != kUserLists || lParam == 0) return 0;
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight *= 2;
        return 1;
    }
    if (!HasWork(context)) return 0;
    if (message == kMsgMoveFocus) {
        // Only the name edits of these two dialogs; other pages' modules
        // answer for theirs.
        const std::uint16_t edit = page->pageId == kPageUserQuality ? kUserSetNameEdit
                                   : page->pageId == kPageSaveUser  ? kSaveNameEdit
                                                                    : 0;
        if (edit == 0) return 0;
        if (HWND window = PageWindow(page)) SetFocus(GetDlgItem(window, edit));
        return 1;
    }
    switch (page->pageId) {
    case kPageQuality:
        return HandleQualityPage(context, page, item, message, wParam, lParam);
    case kPageUserQuality:
        if (item == nullptr && message == WM_INITDIALOG) {
            const std::uint32_t object = GetItemValue(context, rdmAdjustObject);
            if (GetItemValue(context, rdmAdjustMode) == 0)
                RefreshByMode(context, kCmdBaseAndIntent);
            else if (object < 3)
                RefreshByMode(context, static_cast<std::uint16_t>(kCmdTextAndIntent + object));
        }
        return 0;
    case kPageProfiles:
        if (item == nullptr || item->controlId != kProfileList) return 0;
        return HandleProfileList(context, page, item, message, wParam, lParam);
    case kPageAddProfile:
    case kPageModifyProfile:
        return HandleProfileEdit(context, page, item, message, wParam, lParam);
    case kPageDensity:
        if (item == nullptr && message == WM_INITDIALOG) RefreshByMode(context, kCmdClearDensity);
        return 0;
    case kPageSaveUser:
        if (item == nullptr && message == WM_INITDIALOG) ProposeFreeQualityList(context);
        if (item == nullptr && message == WM_COMMAND && LOWORD(wParam) == IDOK && !TakeChosenQualityList(context, page))
            return 1;
        return 0;
    default:
        return 0;
    }
}

// ---- the profile file dialog --------------------------------------------------------------

namespace {

DriverContext* DialogContext(HWND dialog)
{
    auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return HasWork(context) ? context : nullptr;
}

std::u16string ListRowText(HWND list, int row)
{
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length < 0) return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::u16string_view(text.c_str()).size());
    return text;
}

// The path the typed name stands for: as typed when it names a drive, else
// joined to the folder the folder list shows (its first row is the drive's
// root, each further row up to the selected one a folder).
std::u16string ChosenPath(HWND dialog, const std::u16string& name)
{
    if (name.size() > 1 && name[1] == u':') return name;
    HWND folders = GetDlgItem(dialog, lst2);
    if (folders == nullptr) return name;
    std::u16string root = ListRowText(folders, 0);
    if (!name.empty() && name[0] == u'\\') {
        // A name from the root: the drive of row 0 without its backslash.
        while (!root.empty() && root.back() == u'\\') root.pop_back();
        return root + name;
    }
    std::u16string path = root;
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    const auto selected = static_cast<int>(SendMessageW(folders, LB_GETCURSEL, 0, 0));
    for (int row = 1; row <= selected; ++row) path += ListRowText(folders, row) + u'\\';
    return path + name;
}

}  // namespace

UINT_PTR ProfileFileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* block = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, block != nullptr ? block->lCustData : 0);
        if (IsVistaOrLater())
            SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) & ~LONG_PTR{WS_EX_CONTEXTHELP});
        // The page's default filter reads the file-type combo of this dialog.
        if (DriverContext* context = DialogContext(dialog)) {
            if (PageDesc* page = FindPage(context, context->currentPageId)) page->window = dialog;
        }
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return TRUE;
    case WM_COMMAND:
        break;
    default:
        return FALSE;
    }
    DriverContext* context = DialogContext(dialog);
    if (context == nullptr) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: {
        ResetConflictGuard(context, message, wParam, lParam, TRUE);
        std::vector<WCHAR> typed(kTextChars, 0);
        GetDlgItemTextW(dialog, edt1, typed.data(), kTextChars);
        const std::u16string name(typed.data());
        if (name.find_first_of(u"*?") != std::u16string::npos) return FALSE;  // a filter: the dialog applies it
        if (!IsMakerColorProfile(ChosenPath(dialog, name).c_str())) {
            ShowWarning(context, dialog, kMsgNotAProfile);
            return TRUE;
        }
        context->workArea->pageEngine.accepted = 1;
        return FALSE;
    }
    case IDCANCEL:
        ResetConflictGuard(context, message, wParam, lParam, TRUE);
        context->workArea->pageEngine.accepted = 0;
        return FALSE;
    case cmb1:
        if (HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
        if (PageDesc* page = FindPage(context, context->currentPageId)) {
            SetDlgItemTextW(dialog, edt1, DefaultFileFilter(page));
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace vexl::ui
