// The refresh of a page: which controls to look at, their hidden and
// disabled state by the constraints, the lock markers beside them, their
// values, the preset marker and the focus.
#include "ui/pages/page_refresh.h"

#include "common/core/appservices.h"
#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/unit_conversions.h"
#include "common/storage/resources.h"
#include "platform/commctrl.h"
#include "ui/pages/button_controls.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/control_subclass.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/page_fixups.h"
#include "ui/pages/stacked_rows.h"
#include "ui/services/controls.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vexl::ui {

namespace {

constexpr std::uint16_t kPresetOptionNone = 118;
constexpr std::uint16_t kPresetOptionFirst = 119;
constexpr std::uint32_t kPresetRows = 16;
constexpr std::uint16_t kMarkerSize = 20;
constexpr LONG kMarkerGap = 2;  // between a label's text and the marker after it
constexpr std::uint32_t kRebuildClassBits = 0x11F0000;
constexpr std::uint32_t kFlagNoConstraintRebuild = 0x4000000;
constexpr std::uint32_t kFlagRefreshWhileHidden = 0x80000000;
constexpr std::uint32_t kFlags2LockApplies = 0x1;
constexpr std::uint32_t kFlags2SkipRebuild = 0x2;
constexpr std::uint16_t kFeatureClassLocks = 2;
constexpr std::uint16_t kHelpEditOfManager = 2146;
constexpr std::uint16_t kOptionChoiceCombo = 2164;
constexpr std::uint16_t kStampDeleteButton = 2406;
// The page templates give a control's label the control's id plus this:
// the label is hidden, shown, greyed and enabled with its control.
constexpr int kLabelIdOffset = 20000;

// UiFlags: the sheet's OK button is the preset-save button of a preset sub-sheet.
constexpr std::uint32_t kUiOkIsPresetSave = 0x800000;
constexpr std::uint16_t kNotPresetChanges[] = {wdmPresetName, rdmUIModeChange, rdmLogCode, wdmChapterNum};
constexpr std::uint16_t kFreeSizeDependencies[] = {
    wdmFreeSizeTray,        wdmFreeSizeOrient,       rdmPaperFreeSizeTray,    rdmPaperFreeSizeOrient,
    rdmPrintFreeSizeTray,   rdmPrintFreeSizeOrient,  wdmFreeSizeOrient2,      wdmFreeSizeOrient3,
    wdmPaperFreeSizeOrient2, wdmPaperFreeSizeOrient3, wdmPrintFreeSizeOrient2, wdmPrintFreeSizeOrient3};
constexpr std::uint16_t kTonerDensityDependencies[] = {rdmTonerSaveDensityText, rdmTonerSaveDensityLine,
                                                       rdmTonerSaveDensityImage};

// The custom-size dialogs keep an edit and its arrows for a size in each
// unit: those of the unit not chosen are hidden, and the third set, which
// this model does not use, is never shown.
enum class SizeUnit : std::uint8_t { Metric, Inch, Unused };
struct UnitControl {
    std::uint16_t pageId;
    std::uint16_t controlId;
    SizeUnit unit;
};
constexpr UnitControl kUnitControls[] = {
    {kPageDialogFreesize, 2220, SizeUnit::Metric},      {kPageDialogFreesize, 2221, SizeUnit::Metric},
    {kPageDialogFreesize, 2224, SizeUnit::Metric},      {kPageDialogFreesize, 2225, SizeUnit::Metric},
    {kPageDialogFreesize, 2392, SizeUnit::Inch},        {kPageDialogFreesize, 2393, SizeUnit::Inch},
    {kPageDialogFreesize, 2394, SizeUnit::Inch},        {kPageDialogFreesize, 2395, SizeUnit::Inch},
    {kPageDialogFreesize, 2398, SizeUnit::Unused},      {kPageDialogFreesize, 2399, SizeUnit::Unused},
    {kPageDialogFreesize, 2400, SizeUnit::Unused},      {kPageDialogFreesize, 2401, SizeUnit::Unused},
    {kPageDialogFreesizeInput, 2682, SizeUnit::Metric}, {kPageDialogFreesizeInput, 2685, SizeUnit::Metric},
    {kPageDialogFreesizeInput, 2689, SizeUnit::Metric}, {kPageDialogFreesizeInput, 2692, SizeUnit::Metric},
    {kPageDialogFreesizeInput, 2683, SizeUnit::Inch},   {kPageDialogFreesizeInput, 2686, SizeUnit::Inch},
    {kPageDialogFreesizeInput, 2690, SizeUnit::Inch},   {kPageDialogFreesizeInput, 2693, SizeUnit::Inch},
    {kPageDialogFreesizeInput, 2684, SizeUnit::Unused}, {kPageDialogFreesizeInput, 2687, SizeUnit::Unused},
    {kPageDialogFreesizeInput, 2691, SizeUnit::Unused}, {kPageDialogFreesizeInput, 2694, SizeUnit::Unused},
};

const UnitControl* FindUnitControl(const PageDesc* page, const PageItem* item)
{
    for (const UnitControl& row : kUnitControls)
        if (row.pageId == page->pageId && row.controlId == item->controlId) return &row;
    return nullptr;
}

// Whether a size control is hidden for the unit the sizes are shown in.
bool HiddenByUnit(DriverContext* context, const UnitControl& row)
{
    if (row.unit == SizeUnit::Unused) return true;
    return (row.unit == SizeUnit::Metric) != (IsMetricUnit(context) != FALSE);
}

// The scaling dialog keeps the fields of each way of scaling: "Scale (%)"
// for proportional scaling and the horizontal and vertical scales for width
// and height apart. A field of a way not chosen is greyed, so that what a
// person can type is what prints; fitting to the paper takes none of them.
constexpr std::uint32_t kScaleApart = 0;         // "Width and height apart"
constexpr std::uint32_t kScaleProportional = 1;  // "Proportional"
struct ScaleKindControl {
    std::uint16_t pageId;
    std::uint16_t controlId;
    std::uint32_t kind;
};
constexpr ScaleKindControl kScaleKindControls[] = {
    {kPageDialogScale, 3356, kScaleProportional},
    {kPageDialogScale, 3357, kScaleApart},
    {kPageDialogScale, 3358, kScaleApart},
};

// Whether the control is a field of a way of scaling other than the one chosen.
bool GreyedByScaleKind(DriverContext* context, const PageDesc* page, const PageItem* item)
{
    for (const ScaleKindControl& row : kScaleKindControls) {
        if (row.pageId == page->pageId && row.controlId == item->controlId)
            return GetItemValue(context, rdmScaleType) != row.kind;
    }
    return false;
}

// The record of one tab of a kind-6 tab control: the controls shown only on it.
struct TabControlsRecord {
    std::uint16_t reserved;
    std::int16_t controlCount;
    const std::uint16_t* controlIds;
};
// Kind-6 extra data: the kind word, the number of tabs, then the records.
struct TabExtraData {
    std::uint16_t kind;
    std::uint16_t tabCount;
    TabControlsRecord tabs[1];
};

// The item's extra data when its first word is kind.
const std::uint16_t* ExtraDataOfKind(const PageItem* item, std::uint16_t kind)
{
    const auto* words = static_cast<const std::uint16_t*>(item->extraData);
    return words != nullptr && words[0] == kind ? words : nullptr;
}

bool IsChanged(const SettingItemDescriptor* item)
{
    return item != nullptr && (item->stateBits & kItemChangeMarkMask) != 0;
}

bool IsChanged(DriverContext* context, std::uint16_t id)
{
    return IsChanged(FindItem(context, id));
}

SettingItemDescriptor* OwnDescriptor(DriverContext* context, const PageItem* item)
{
    return item->item != nullptr ? FindItem(context, item->item->id) : nullptr;
}

template <typename Visit>
void ForEachDescriptor(DriverContext* context, Visit visit)
{
    if (context->itemTable == nullptr) return;
    for (int i = 0; i < context->itemTable->count; ++i) visit(context->itemTable->items[i]);
}

// The preset marker: a change of any setting that a stored preset holds
// means the settings no longer come from that preset. Not while the preset
// sub-sheet (its OK the preset-save button) runs: a change made there is the
// change of the preset it was opened on, which it saves into that preset.
// The document sheet shows the setting pages themselves in either UI mode,
// so a change made on them leaves the preset in preset mode too.
void ResetPresetMarker(DriverContext* context, PageDesc* page)
{
    if (page->pageId == kPageMaintenance || (context->workArea->UiFlags & kUiOkIsPresetSave) != 0) return;
    SettingItemDescriptor* presetNo = FindItem(context, rdmPresetNo);
    if (presetNo == nullptr || IsChanged(presetNo)) return;
    const std::uint32_t row = ReadItemOption(context, presetNo) - kPresetOptionFirst;
    if (row >= kPresetRows) return;
    if (page->pageId == kPageDialogOption) {
        // Only while the options dialog runs from a driver page.
        const HWND owner = page->window != nullptr ? GetWindow(static_cast<HWND>(page->window), GW_OWNER) : nullptr;
        if (owner == nullptr || FindPageByWindow(context, owner) == nullptr) return;
    }
    const PageItem* helpEdit = FindPageControl(context, nullptr, kHelpEditOfManager);
    const SettingItemDescriptor* helpItem =
        helpEdit != nullptr && helpEdit->symbolKey != 0 ? FindItemByKey(context, helpEdit->symbolKey) : nullptr;
    bool hit = false;
    ForEachDescriptor(context, [&](SettingItemDescriptor& item) {
        if (hit || !IsChanged(&item) || &item == helpItem) return;
        if (std::find(std::begin(kNotPresetChanges), std::end(kNotPresetChanges), item.id) !=
            std::end(kNotPresetChanges))
            return;
        hit = true;
    });
    if (!hit || page->pageId == kPageDialogSavePreset) return;
    WriteItemOption(context, presetNo, kPresetOptionNone);
    RefreshPresetCombos(context);
    SelectPreset(context, -1);
}

// Whether a change repaints the preset pictures: the modified flag, taken
// and cleared, counts only with an ordinary change of another setting than
// the copies.
bool TakeModifiedFlag(DriverContext* context)
{
    const bool modified = context->workArea->settingsModified != 0;
    context->workArea->settingsModified = 0;
    if (!modified) return false;
    bool other = false;
    ForEachDescriptor(context, [&](SettingItemDescriptor& item) {
        if (item.id != dmCopies && (item.stateBits & kItemChangeMarkMask) == 1) other = true;
    });
    return other;
}

bool AnyChanged(DriverContext* context, const std::uint16_t* ids, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (ids[i] != 0 && IsChanged(context, ids[i])) return true;
    }
    return false;
}

// Whether a setting the control depends on changed.
bool DependencyChanged(DriverContext* context, PageDesc* page, PageItem* item)
{
    if (const std::uint16_t* words = ExtraDataOfKind(item, 1)) {
        if (AnyChanged(context, words + 3, 6)) return true;
    }
    if (const std::uint16_t* words = ExtraDataOfKind(item, 8)) {
        if (IsChanged(context, rdmFuncSelectWaterMark)) return true;
        if (GetItemValue(context, rdmFuncSelectWaterMark) != 0 && AnyChanged(context, words + 1, 14)) return true;
        // The preview numbers the pages of N-up in their order; no rule of
        // its pictures names the order.
        if (GetItemValue(context, rdmFuncSelectNup) != 0 && IsChanged(context, rdmNUPType)) return true;
    }
    if (GetItemValue(context, rdmFuncSelectCopyProtect) != 0) {
        for (std::uint16_t id = rdmCopyProtectColor; id <= rdmCopyProtectLinePitch; ++id) {
            if (id != rdmCopyProtectColor + 9 && IsChanged(context, id)) return true;
        }
    }
    if (page->pageId == kPageDialogFreesize || page->pageId == kPageDialogFreesizeInput) {
        if (AnyChanged(context, kFreeSizeDependencies, std::size(kFreeSizeDependencies))) return true;
    }
    if (page->pageId == kPageDialogDensity &&
        AnyChanged(context, kTonerDensityDependencies, std::size(kTonerDensityDependencies)))
        return true;
    if (page->pageId == kPageDialogLimitation && IsFeatureClassOn(context, kFeatureClassLocks, 0) &&
        IsChanged(context, rdmLock000InfoBitNupKindAll))
        return true;
    return false;
}

// Whether the item is looked at in this refresh.
bool NeedsRefresh(DriverContext* context, PageDesc* page, PageItem* item, BOOL all)
{
    const std::uint32_t rebuild = item->flags & kRebuildClassBits & GetUiFlags(context);
    if (rebuild != 0) {
        InitPageControl(context, page, item);
        ClearUiFlags(context, rebuild);
        return true;
    }
    if (const UnitControl* unit = FindUnitControl(page, item);
        unit != nullptr && HiddenByUnit(context, *unit) != ((item->state & kItemHiddenMask) != 0))
        return true;
    if (GreyedByScaleKind(context, page, item) && ((item->state >> kItemDisabledShift) & 0x3) == 0) return true;
    if (NeedsDisabledRefresh(context, page, item) || NeedsHiddenRefresh(context, item)) {
        const bool list = item->controlType >= 42 && item->controlType <= 49;
        if (list && (item->flags & kFlagNoConstraintRebuild) == 0 && (item->flags2 & kFlags2SkipRebuild) == 0)
            InitPageControl(context, page, item);
        return true;
    }
    if (all || IsChanged(OwnDescriptor(context, item))) return true;
    if (DependencyChanged(context, page, item)) return true;
    if (item->controlId == kStampDeleteButton) return true;
    return GetUpdateRect(static_cast<HWND>(item->window), nullptr, FALSE) != 0;
}

// A page that is both a sheet's tab and a dialog of its own (the options
// page, which the preset refresh runs as a dialog) keeps OK and Cancel for
// the dialog; on the sheet, the sheet's own buttons close it.
bool IsClosingButtonOfSheetTab(const PageDesc* page, const PageItem* item)
{
    return (item->controlId == IDOK || item->controlId == IDCANCEL) && page->modalRunning == 0 &&
           (page->sheetMask & (kSheetDocument | kSheetDevice)) != 0;
}

// The hidden value of a control that the page's tab control keeps on a tab
// that is not selected.
bool IsOnOtherTab(PageDesc* page, const PageItem* item)
{
    for (int i = 0; page->items != nullptr && i < page->itemCount; ++i) {
        PageItem& tabs = page->items[i];
        if (tabs.controlType != 104) continue;
        const auto* data = static_cast<const TabExtraData*>(static_cast<const void*>(ExtraDataOfKind(&tabs, 6)));
        if (data == nullptr || tabs.window == nullptr) return false;
        const LRESULT selected = SendMessageW(static_cast<HWND>(tabs.window), TCM_GETCURSEL, 0, 0);
        for (int tab = 0; tab < data->tabCount; ++tab) {
            if (tab == selected) continue;
            const TabControlsRecord& record = data->tabs[tab];
            for (int c = 0; record.controlIds != nullptr && c < record.controlCount; ++c) {
                if (record.controlIds[c] == item->controlId) return true;
            }
        }
        return false;
    }
    return false;
}

BlockOffset UiEntryOf(DriverContext* context, const PageItem* item)
{
    const BlockOffset bound = GetBoundUiEntry(item);
    return bound != 0 ? bound : GetControlUiEntry(context, item);
}

// The lock markers of a page, each with the control it stands beside, in
// the order of the page's children: taken with one walk of the children
// when a refresh begins, and kept as the refresh adds and removes markers.
using PageMarkers = std::vector<std::pair<const PageItem*, HWND>>;

// The item a child of the page stands beside when it is a marker: its
// user data names an item of the page and it is not that item's control.
const PageItem* ItemOfMarker(PageDesc* page, HWND child)
{
    if (page->items == nullptr || page->itemCount <= 0) return nullptr;
    const auto data = static_cast<std::uintptr_t>(GetWindowLongPtrW(child, GWLP_USERDATA));
    const auto first = reinterpret_cast<std::uintptr_t>(page->items);
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(page->itemCount) * sizeof(PageItem);
    if (data < first || data - first >= bytes || (data - first) % sizeof(PageItem) != 0) return nullptr;
    const PageItem* item = &page->items[(data - first) / sizeof(PageItem)];
    return child != static_cast<HWND>(item->window) ? item : nullptr;
}

struct MarkerWalk {
    PageDesc* page;
    PageMarkers* markers;
};

BOOL CollectMarker(HWND child, LPARAM param)
{
    const auto* walk = reinterpret_cast<const MarkerWalk*>(param);
    if (GetParent(child) != static_cast<HWND>(walk->page->window)) return TRUE;
    if (const PageItem* item = ItemOfMarker(walk->page, child)) walk->markers->emplace_back(item, child);
    return TRUE;
}

PageMarkers CollectMarkers(PageDesc* page)
{
    PageMarkers markers;
    MarkerWalk walk{page, &markers};
    EnumChildWindows(static_cast<HWND>(page->window), &CollectMarker, reinterpret_cast<LPARAM>(&walk));
    return markers;
}

HWND FindLockMarker(const PageMarkers& markers, const PageItem* item)
{
    for (const auto& [owner, marker] : markers) {
        if (owner == item && IsWindow(marker)) return marker;
    }
    return nullptr;
}

bool IsMarkerPending(const PageMarkers& markers, const PageItem* item)
{
    for (const auto& [owner, marker] : markers) {
        if (owner == item && marker == nullptr) return true;
    }
    return false;
}

// A group box frames the controls in it; a marker may stand inside it.
bool IsGroupBox(HWND child, LONG_PTR style)
{
    WCHAR name[16] = {};
    GetClassNameW(child, name, 16);
    return lstrcmpiW(name, u"Button") == 0 && (style & 0xF) == BS_GROUPBOX;
}

// The part of a control a marker must keep clear of: a one-line label
// left-aligned in its field only covers its text, so a marker may stand in
// the empty end of the field, between the label and its control.
RECT OccupiedArea(HWND child, RECT area)
{
    WCHAR name[16] = {};
    GetClassNameW(child, name, 16);
    const LONG_PTR kind = GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK;
    if (lstrcmpiW(name, u"Static") != 0 || (kind != SS_LEFT && kind != SS_LEFTNOWORDWRAP)) return area;
    WCHAR text[256] = {};
    const int length = GetWindowTextW(child, text, 256);
    if (length <= 0) return area;
    HDC dc = GetDC(child);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
    const HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, text, length, &size);
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(child, dc);
    if (size.cx < area.right - area.left) area.right = area.left + size.cx;
    return area;
}

// Whether a marker there lies whole on the page and clear of every shown
// control of it and of every other marker (`self`, a marker being placed
// again, does not count).
bool IsClearMarkerSpot(HWND pageWindow, const RECT& spot, HWND self = nullptr)
{
    RECT client{};
    GetClientRect(pageWindow, &client);
    if (spot.left < client.left || spot.top < client.top || spot.right > client.right || spot.bottom > client.bottom)
        return false;
    for (HWND child = GetWindow(pageWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        if (child == self || (style & WS_VISIBLE) == 0 || IsGroupBox(child, style)) continue;
        RECT area{};
        GetWindowRect(child, &area);
        MapWindowPoints(nullptr, pageWindow, reinterpret_cast<POINT*>(&area), 2);
        area = OccupiedArea(child, area);
        RECT overlap{};
        if (IntersectRect(&overlap, &area, &spot)) return false;
    }
    return true;
}

// The window rectangle of a child in page coordinates.
RECT AreaInPage(HWND pageWindow, HWND child)
{
    RECT area{};
    GetWindowRect(child, &area);
    MapWindowPoints(nullptr, pageWindow, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

// Where a 20 x 20 marker of the control goes: beside it, bottom-aligned
// beside a short control, left of it where the page has room there, else
// right of it; else left of the control's label or right after its text;
// else above or below its left end. A control that leaves no clear spot anywhere there gets the
// marker over its own left end.
POINT LockMarkerSpot(HWND pageWindow, const PageItem* item, HWND self)
{
    const RECT area = AreaInPage(pageWindow, static_cast<HWND>(item->window));
    const LONG top = area.bottom - area.top <= kMarkerSize ? area.bottom - kMarkerSize : area.top;
    std::vector<POINT> candidates{{area.left - kMarkerSize, top}, {area.right, top}};
    const HWND label = GetDlgItem(pageWindow, item->controlId + kLabelIdOffset);
    if (label != nullptr && (GetWindowLongPtrW(label, GWL_STYLE) & WS_VISIBLE) != 0) {
        const RECT labelArea = AreaInPage(pageWindow, label);
        candidates.push_back({labelArea.left - kMarkerSize, labelArea.top});
        const RECT text = OccupiedArea(label, labelArea);
        candidates.push_back({text.right + kMarkerGap, labelArea.bottom - kMarkerSize});
    }
    candidates.push_back({area.left, area.top - kMarkerSize});
    candidates.push_back({area.left, area.bottom});
    for (const POINT& at : candidates) {
        const RECT spot{at.x, at.y, at.x + kMarkerSize, at.y + kMarkerSize};
        if (IsClearMarkerSpot(pageWindow, spot, self)) return at;
    }
    return POINT{std::max<LONG>(area.left, 0), std::max<LONG>(top, 0)};
}

// A marker beside the control where LockMarkerSpot finds room. The marker
// stands in front of the page's controls, so that a person sees all of it.
HWND CreateLockMarker(DriverContext* context, PageDesc* page, const PageItem* item)
{
    const HWND pageWindow = static_cast<HWND>(page->window);
    const POINT at = LockMarkerSpot(pageWindow, item, nullptr);
    const HWND marker = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_BITMAP,
                                        at.x, at.y, kMarkerSize, kMarkerSize, pageWindow, nullptr,
                                        LoadUiResourceLibrary(context), nullptr);
    if (marker == nullptr) return nullptr;
    SetWindowPos(marker, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowLongPtrW(marker, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LockMarkerProc));
    SetWindowLongPtrW(marker, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(item));
    return marker;
}

// A marker that a control shown since covers moves to a clear spot.
void KeepMarkerClear(HWND pageWindow, const PageItem* item, HWND marker)
{
    const RECT spot = AreaInPage(pageWindow, marker);
    if (IsClearMarkerSpot(pageWindow, spot, marker)) return;
    const POINT at = LockMarkerSpot(pageWindow, item, marker);
    if (at.x != spot.left || at.y != spot.top)
        SetWindowPos(marker, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Markers are never shown to a user of the settings interface who may not
// change the settings; their message ids go for good.
bool MarkersSuppressed(DriverContext* context)
{
    const std::uint32_t os = GetItemValue(context, rdmOSKind);
    return (os == 1 || os == 2) && GetItemValue(context, rdmNoPermission) == 1 && GetItemValue(context, rdmCallSrc) == 1;
}

void UpdateLockMarker(DriverContext* context, PageItem* item, std::uint32_t hidden, std::uint32_t disabled,
                      PageMarkers& markers)
{
    const HWND marker = FindLockMarker(markers, item);
    bool wanted = false;
    if (hidden == 0 && (item->restrictionMessageId != 0 || item->lockMessageId != 0)) {
        if (MarkersSuppressed(context)) {
            item->restrictionMessageId = 0;
            item->lockMessageId = 0;
            item->lockMessageId2 = 0;
        } else {
            const bool restricted =
                disabled != 0 && (item->restrictionMessageId != 0 || (item->flags2 & kFlags2LockApplies) != 0);
            wanted = restricted || IsControlAdminLocked(context, item);
        }
    }
    // The marker is made once every control of the page shows as the
    // refresh leaves it (PlacePendingMarkers), so that its spot is clear of
    // the controls shown after this one too.
    if (wanted && marker == nullptr && !IsMarkerPending(markers, item)) markers.emplace_back(item, nullptr);
    if (!wanted && marker != nullptr) {
        DestroyWindow(marker);
        std::erase_if(markers, [marker](const auto& entry) { return entry.second == marker; });
    }
    if (!wanted) std::erase_if(markers, [item](const auto& entry) { return entry.first == item && entry.second == nullptr; });
}

// The label of the control, when its page gives it one, takes the
// control's visibility and enabled state.
void UpdateControlLabel(PageDesc* page, HWND control, std::uint16_t controlId)
{
    const HWND label = GetDlgItem(static_cast<HWND>(page->window), controlId + kLabelIdOffset);
    if (label == nullptr) return;
    const bool shown = (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != ((GetWindowLongPtrW(label, GWL_STYLE) & WS_VISIBLE) != 0)) ShowWindow(label, shown ? SW_SHOW : SW_HIDE);
    const bool enabled = IsWindowEnabled(control) != 0;
    if (enabled != (IsWindowEnabled(label) != 0)) EnableWindow(label, enabled);
}

void RefreshItemState(DriverContext* context, PageDesc* page, PageItem* item, PageMarkers& markers)
{
    item->flags2 &= ~kFlags2SkipRebuild;
    const HWND window = static_cast<HWND>(item->window);
    // A size control of one unit is shown by the unit, not by what it
    // showed before.
    const UnitControl* unit = FindUnitControl(page, item);
    std::uint32_t hidden = unit != nullptr ? 0 : item->state & kItemHiddenMask;
    const BlockOffset entry = UiEntryOf(context, item);
    if (entry != 0) {
        hidden = GetOptionHiddenState(context, entry, item->controlId) & kItemHiddenMask;
        if (hidden == 0 && IsOnOtherTab(page, item)) hidden = 1;
    } else if (const int keyHidden = GetKeyHiddenState(context, item); keyHidden >= 0) {
        hidden = static_cast<std::uint32_t>(keyHidden) & kItemHiddenMask;
    }
    if (unit != nullptr && HiddenByUnit(context, *unit)) hidden = 1;
    if (const int trayHidden = TrayPageLabelHiddenState(context, page, item); entry == 0 && trayHidden >= 0)
        hidden = static_cast<std::uint32_t>(trayHidden);
    if (const int nameHidden = OutputTrayNameHiddenState(context, page, item); entry == 0 && nameHidden >= 0)
        hidden = static_cast<std::uint32_t>(nameHidden);
    if (context->workArea->pageEngine.requiredOptions != 0 && page->pageId == kPageDialogOption &&
        item->controlId == IDCANCEL)
        hidden = 1;
    if (IsClosingButtonOfSheetTab(page, item)) hidden = 1;
    // A hidden control is disabled for as long as it is hidden, not for its
    // own sake: shown again, it starts from its own enabled state, so that a
    // control whose state no rule and no module decides (a tray label) is
    // not left greyed by the time it was hidden.
    if ((item->state & kItemHiddenMask) != 0 && hidden == 0)
        item->state = static_cast<std::uint16_t>(item->state & ~(0x3u << kItemDisabledShift));
    std::uint32_t disabled = hidden != 0 ? 1 : UpdateControlDisabledState(context, page, item) & 0x3;
    if (disabled == 0 && GreyedByScaleKind(context, page, item)) disabled = 1;
    item->state = static_cast<std::uint16_t>((item->state & ~0xFu) | hidden | (disabled << kItemDisabledShift));

    const bool enabled = IsWindowEnabled(window) != 0;
    if ((enabled && disabled == 1) || (!enabled && disabled == 0)) {
        if (disabled == 0 || item->controlId != kOptionChoiceCombo) EnableWindow(window, disabled == 0);
        if (item->controlType == 23) EnableScrollBar(window, SB_CTL, disabled == 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
        if (item->controlType == 47 || item->controlType == 50) InvalidateRect(window, nullptr, TRUE);
    }
    UpdateLockMarker(context, item, hidden, disabled, markers);

    // The window's own visible style, not its parent's: a page that is not
    // shown yet still has its controls shown and hidden.
    const bool visible = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible && hidden == 1) ShowWindow(window, SW_HIDE);
    if (!visible && hidden == 0) ShowWindow(window, SW_SHOW);
    UpdateControlLabel(page, window, item->controlId);

    const bool showsValue = hidden == 0 || (item->flags & kFlagRefreshWhileHidden) != 0;
    if (showsValue && !(item->controlType == 23 && disabled == 1)) RefreshPageControl(context, page, item);
}

void ClearChangeMarksOfItems(DriverContext* context)
{
    ForEachDescriptor(context, [](SettingItemDescriptor& item) {
        item.stateBits = static_cast<std::uint16_t>(item.stateBits & ~kItemChangeMarkMask);
    });
}

// Once the page shows its controls as the refresh leaves them: the markers
// the refresh asked for are made, one after the other, each clear of the
// controls and of the markers made before it; a marker made earlier that a
// control shown since covers moves.
void PlacePendingMarkers(DriverContext* context, PageDesc* page, PageMarkers& markers)
{
    const HWND pageWindow = static_cast<HWND>(page->window);
    for (auto& [item, marker] : markers) {
        if (marker != nullptr) {
            if (IsWindow(marker)) KeepMarkerClear(pageWindow, item, marker);
            continue;
        }
        marker = CreateLockMarker(context, page, item);
    }
    std::erase_if(markers, [](const auto& entry) { return entry.second == nullptr; });
}

void KeepMarkersClear(HWND pageWindow, const PageMarkers& markers)
{
    for (const auto& [item, marker] : markers) {
        if (IsWindow(marker)) KeepMarkerClear(pageWindow, item, marker);
    }
}

void InvalidateMarkers(const PageMarkers& markers)
{
    for (const auto& entry : markers) {
        if (IsWindow(entry.second)) InvalidateRect(entry.second, nullptr, TRUE);
    }
}

// When the focused control went disabled or hidden, the next window in the
// sibling order that can take it gets the focus.
void RepairFocus(HWND focus)
{
    if (focus == nullptr || (IsWindowEnabled(focus) && IsWindowVisible(focus))) return;
    HWND candidate = focus;
    for (int wraps = 0; wraps <= 2;) {
        HWND next = GetWindow(candidate, GW_HWNDNEXT);
        if (next == nullptr) {
            ++wraps;
            next = GetWindow(candidate, GW_HWNDFIRST);
        }
        if (next == nullptr || next == focus) return;
        if (IsWindowEnabled(next) && IsWindowVisible(next)) {
            SetFocus(next);
            return;
        }
        candidate = next;
    }
}

}  // namespace

void RefreshPage(DriverContext* context, PageDesc* page, BOOL all)
{
    if (context == nullptr || context->workArea == nullptr || page == nullptr || page->window == nullptr) return;
    PageEngineState& state = context->workArea->pageEngine;
    if (state.pageInitialising != 0 || state.refreshGuard != 0) return;
    state.refreshGuard = 1;
    const HWND focus = GetFocus();

    ResetPresetMarker(context, page);
    const bool modified = TakeModifiedFlag(context);
    if (IsChanged(context, dmOrientation)) ReinitLayoutCombos(context);
    if (all) {
        ForEachDescriptor(context, [](SettingItemDescriptor& item) {
            item.stateBits = static_cast<std::uint16_t>((item.stateBits & ~kItemChangeMarkMask) | 1);
        });
    }
    const HWND pageWindow = static_cast<HWND>(page->window);
    PageMarkers markers = CollectMarkers(page);
    for (int i = 0; page->items != nullptr && i < page->itemCount; ++i) {
        PageItem* item = &page->items[i];
        if (item->window == nullptr) item->window = GetDlgItem(pageWindow, item->controlId);
        if (item->window == nullptr) continue;
        const HWND window = static_cast<HWND>(item->window);
        if ((all || modified) && item->controlType == 50 && IsWindowVisible(window))
            InvalidateRect(window, nullptr, FALSE);
        if (!NeedsRefresh(context, page, item, all)) continue;
        RefreshItemState(context, page, item, markers);
    }
    ClearChangeMarksOfItems(context);
    StackTrayPageLabels(context, page);
    // The markers this refresh asks for are made first, beside their
    // controls where the template puts them, so that the rows and groups
    // stacked next carry them along and keep room for them; once all stand
    // where they end, every marker a control now covers moves clear.
    PlacePendingMarkers(context, page, markers);
    StackShownRows(context, page);
    KeepMarkersClear(pageWindow, markers);
    InvalidateMarkers(markers);
    RepairFocus(focus != nullptr && GetParent(focus) == pageWindow ? focus : nullptr);
    state.refreshGuard = 0;
}

}  // namespace vexl::ui
