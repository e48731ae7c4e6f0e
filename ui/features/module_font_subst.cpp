// Font substitution: the owner-drawn face list ("face > device font") and
// device font list of the font page and the user font dialog. Choosing a
// device font for a face rewrites its row and installs the table the rows
// make.
#include "ui/features/module_font_subst.h"

#include "common/core/item_ids.h"
#include "common/core/items.h"
#include "common/core/memory.h"
#include "platform/gdi.h"
#include "platform/property_sheets.h"
#include "platform/windows.h"
#include "ui/features/module_watermark.h"
#include "ui/pages/choice_rows.h"
#include "ui/pages/control_behavior.h"
#include "ui/pages/page_refresh.h"
#include "ui/services/stored_presets.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::ui {
namespace {

constexpr std::uint16_t kPageFonts = 1009;
constexpr std::uint16_t kPageUserFonts = 4004;
constexpr std::uint16_t kFaceEdit = 2383;
constexpr std::uint16_t kUserFaceEdit = 2291;
constexpr std::uint16_t kDefaultButton = 2386;

constexpr int kPaddedFaceChars = 31;
constexpr WCHAR kRowSeparator[] = u" > ";

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return window != nullptr ? SendMessageW(window, message, wParam, lParam) : 0;
}

std::u16string ListRowText(HWND list, int row)
{
    return ReadRowText(list, row, false);
}

int ListSelection(HWND list)
{
    const LRESULT row = Send(list, LB_GETCURSEL);
    return row >= 0 ? static_cast<int>(row) : -1;
}

int ListCount(HWND list)
{
    const LRESULT count = Send(list, LB_GETCOUNT);
    return count > 0 ? static_cast<int>(count) : 0;
}

// The face of a row: characters 0 to 31 without the blanks that pad it.
std::u16string FaceOfRow(const std::u16string& row)
{
    std::u16string face = row.substr(0, kFaceColumnChars);
    while (!face.empty() && face.back() == u' ') face.pop_back();
    return face;
}

std::u16string DeviceFontOfRow(const std::u16string& row)
{
    return row.size() > static_cast<std::size_t>(kDeviceFontColumn) ? row.substr(kDeviceFontColumn) : std::u16string();
}

void CopyName(WCHAR* to, const std::u16string& name)
{
    const std::size_t n = std::min<std::size_t>(name.size(), 31);
    std::copy_n(name.begin(), n, to);
    to[n] = 0;
}

void ShowFace(PageDesc* page, const std::u16string& face)
{
    const HWND window = page != nullptr ? static_cast<HWND>(page->window) : nullptr;
    if (window == nullptr) return;
    for (const std::uint16_t edit : {kFaceEdit, kUserFaceEdit})
        if (const HWND control = GetDlgItem(window, edit)) SetWindowTextW(control, face.c_str());
}

// The sheet learns of the change; a modal dialog has no sheet of its own.
void MarkSheetChanged(PageDesc* page)
{
    const HWND window = page != nullptr ? static_cast<HWND>(page->window) : nullptr;
    if (window == nullptr || (page->sheetMask & (kSheetDocument | kSheetDevice)) == 0) return;
    SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
}

void Replace(HWND list, int row, const std::u16string& text)
{
    Send(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.c_str()));
    Send(list, LB_DELETESTRING, static_cast<WPARAM>(row + 1));
    Send(list, LB_SETCURSEL, static_cast<WPARAM>(row));
}

int FindExactListRow(HWND list, const std::u16string& text)
{
    const int count = ListCount(list);
    for (int row = 0; row < count; ++row)
        if (ListRowText(list, row) == text) return row;
    return -1;
}

// The device font list marks the device font that the chosen face row
// prints with (none when the face row is not chosen or names no font of the
// list); a disabled list is scrolled to it.
void MarkDeviceFontOfChosenFace(DriverContext* context, PageDesc* page)
{
    const HWND faces = FindControlWindow(context, page, kFontFaceList);
    const HWND devices = FindControlWindow(context, page, kDeviceFontList);
    if (devices == nullptr) return;
    const int row = ListSelection(faces);
    const int device = row >= 0 ? FindExactListRow(devices, DeviceFontOfRow(ListRowText(faces, row))) : -1;
    Send(devices, LB_SETCURSEL, static_cast<WPARAM>(device));
    if (device >= 0 && !IsWindowEnabled(devices)) Send(devices, LB_SETTOPINDEX, static_cast<WPARAM>(device));
}

// The table in force: the pairs the job's substitution line sends.
struct SubstTable {
    const FontSubstPair* pairs;
    std::uint32_t count;
};

SubstTable TableInForce(DriverContext* context)
{
    const auto* pairs = static_cast<const FontSubstPair*>(GetItemHeapAddress(context, rdmFontTable));
    const std::uint32_t count =
        pairs != nullptr ? GetHeapListCount(context, rdmFontTableNum, rdmFontTable, sizeof(FontSubstPair)) : 0;
    return {pairs, count};
}

// A stored name: its characters up to the terminator or the end of the field.
std::u16string StoredName(const WCHAR (&name)[32])
{
    return std::u16string(name, std::find(std::begin(name), std::end(name), u'\0'));
}

bool TableNamesFace(const SubstTable& table, const std::u16string& face)
{
    for (std::uint32_t i = 0; i < table.count; ++i)
        if (face == StoredName(table.pairs[i].trueTypeFace)) return true;
    return false;
}

// The faces of the table in force that the machine has no font of are rows
// too, after the machine's: every pair the job sends is on the page, and a
// change elsewhere keeps them.
void AddTableFacesNotListed(DriverContext* context, HWND list)
{
    const SubstTable table = TableInForce(context);
    for (std::uint32_t i = 0; i < table.count; ++i) {
        const FontSubstPair& pair = table.pairs[i];
        const std::u16string face = StoredName(pair.trueTypeFace);
        if (face.empty() || face[0] == u'@') continue;
        bool listed = false;
        for (int row = 0, count = ListCount(list); row < count && !listed; ++row)
            listed = FaceOfRow(ListRowText(list, row)) == face;
        if (listed) continue;
        WCHAR text[kFontRowChars] = {};
        FormatFontSubstRow(text, kFontRowChars, face.c_str(), StoredName(pair.deviceFont).c_str());
        Send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

// ---- the face list ------------------------------------------------------------------------------------

int InitFaceList(DriverContext* context, PageDesc* page, PageItem* item)
{
    const HWND list = ItemWindow(item);
    Send(list, WM_SETREDRAW, FALSE);
    Send(list, LB_RESETCONTENT);
    WCHAR scratch[kFontRowChars] = {};
    FontFaceTarget target{context, item, scratch};
    const HDC desktop = GetDC(nullptr);
    EnumFontFamiliesW(desktop, nullptr, AddFontFaceProc, reinterpret_cast<LPARAM>(&target));
    ReleaseDC(nullptr, desktop);
    AddTableFacesNotListed(context, list);
    Send(list, WM_SETREDRAW, TRUE);
    Send(list, LB_SETCURSEL, 0);
    ShowFace(page, FaceOfRow(ListRowText(list, 0)));
    const HWND devices = FindControlWindow(context, page, kDeviceFontList);
    Send(devices, LB_SETTOPINDEX, 0);
    MarkDeviceFontOfChosenFace(context, page);
    InvalidateRect(list, nullptr, TRUE);
    return 1;
}

int ChooseFaceRow(DriverContext* context, PageDesc* page, PageItem* item)
{
    const HWND list = ItemWindow(item);
    const int row = ListSelection(list);
    if (row < 0) return 1;
    ShowFace(page, FaceOfRow(ListRowText(list, row)));
    MarkDeviceFontOfChosenFace(context, page);
    return 1;
}

// ---- the device font list -------------------------------------------------------------------------

int InitDeviceFontList(DriverContext* context, PageDesc* page, PageItem* item)
{
    const HWND list = ItemWindow(item);
    Send(list, WM_SETREDRAW, FALSE);
    Send(list, LB_RESETCONTENT);
    const int count = GetDeviceFontCount(context);
    for (int i = 0; i < count; ++i) {
        const WCHAR* name = GetDeviceFontName(context, i);
        if (name == nullptr || name[0] == u'@') continue;
        Send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    Send(list, WM_SETREDRAW, TRUE);
    // The face list may have been filled first: its chosen row's font shows now.
    MarkDeviceFontOfChosenFace(context, page);
    InvalidateRect(list, nullptr, TRUE);
    return 1;
}

int ChooseDeviceFont(DriverContext* context, PageDesc* page, PageItem* item)
{
    const HWND devices = ItemWindow(item);
    const HWND faces = FindControlWindow(context, page, kFontFaceList);
    const int device = ListSelection(devices);
    const int row = ListSelection(faces);
    if (device < 0 || row < 0) return 1;
    const std::u16string face = FaceOfRow(ListRowText(faces, row));
    const std::u16string font = ListRowText(devices, device);
    WCHAR text[kFontRowChars] = {};
    FormatFontSubstRow(text, kFontRowChars, face.c_str(), font.c_str());
    Replace(faces, row, text);
    BuildFontSubstTableFromList(context, faces);
    MarkSheetChanged(page);
    return 1;
}

// ---- drawing the rows ---------------------------------------------------------------------------------

struct RowColours {
    int background;
    int text;
};

// A disabled list (the user font dialog shows the printer's device fonts
// without letting them be changed) draws every row alike, in greys: it
// marks no row, as nothing can be chosen in it. The face list's rows name
// each face's device font.
RowColours ColoursOf(const DRAWITEMSTRUCT& draw)
{
    if (!IsWindowEnabled(draw.hwndItem)) return {COLOR_BTNFACE, COLOR_GRAYTEXT};
    if ((draw.itemState & ODS_SELECTED) != 0) return {COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT};
    return {COLOR_WINDOW, COLOR_WINDOWTEXT};
}

void DrawCell(HDC dc, const RECT& cell, const std::u16string& text)
{
    SIZE extent{};
    GetTextExtentPoint32W(dc, u"X", 1, &extent);
    const int y = cell.top + ((cell.bottom - cell.top) - extent.cy) / 2;
    ExtTextOutW(dc, cell.left + 2, y, ETO_CLIPPED | ETO_OPAQUE, &cell, text.c_str(), static_cast<UINT>(text.size()),
                nullptr);
}

int DrawRow(const DRAWITEMSTRUCT* draw, bool faceList)
{
    if (draw == nullptr) return 0;
    const bool paint = (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0;
    if (paint && draw->itemID != static_cast<UINT>(-1)) {
        const HDC dc = draw->hDC;
        const RowColours colours = ColoursOf(*draw);
        const COLORREF oldBackground = SetBkColor(dc, GetSysColor(colours.background));
        SetTextColor(dc, GetSysColor(colours.text));
        const std::u16string text = ListRowText(draw->hwndItem, static_cast<int>(draw->itemID));
        const RECT& row = draw->rcItem;
        if (faceList) {
            const int middle = (row.left + row.right) / 2;
            DrawCell(dc, {row.left, row.top, middle - 1, row.bottom}, FaceOfRow(text));
            DrawCell(dc, {middle, row.top, row.right, row.bottom}, DeviceFontOfRow(text));
            MoveToEx(dc, middle - 1, row.top, nullptr);
            LineTo(dc, middle - 1, row.bottom);
            MoveToEx(dc, row.left, row.bottom - 1, nullptr);
            LineTo(dc, row.right, row.bottom - 1);
        } else {
            DrawCell(dc, row, text.substr(0, kFaceColumnChars));
        }
        SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
        SetBkColor(dc, oldBackground);
    }
    if ((draw->itemAction & ODA_FOCUS) != 0 || (draw->itemState & ODS_FOCUS) != 0) DrawFocusRect(draw->hDC, &draw->rcItem);
    return 1;
}

int ResetToPrinterTable(DriverContext* context, PageDesc* page, PageItem*)
{
    SetFontSubstTable(context, 0, nullptr);
    InitPageControl(context, page, FindPageControl(context, page, kFontFaceList));
    MarkSheetChanged(page);
    RefreshPage(context, page, TRUE);
    return 1;
}

}  // namespace

void FormatFontSubstRow(WCHAR* out, int size, const WCHAR* face, const WCHAR* deviceFont)
{
    if (out == nullptr || size <= 0) return;
    std::u16string text = face != nullptr ? std::u16string(face) : std::u16string();
    if (text.size() > static_cast<std::size_t>(kPaddedFaceChars)) text.resize(kPaddedFaceChars);
    text.resize(kPaddedFaceChars, u' ');
    text += kRowSeparator;
    if (deviceFont != nullptr) text += deviceFont;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
}

void BuildFontSubstTableFromList(DriverContext* context, HWND faceList)
{
    if (context == nullptr || faceList == nullptr) return;
    const std::u16string first = GetDeviceFontName(context, 0);
    // A face that prints with the first device font needs no pair, as that
    // font is every unlisted face's; one the table in force names keeps its
    // pair, so that the printer is told of the change and not left with a
    // pair of its own for the face.
    const SubstTable table = TableInForce(context);
    std::vector<std::u16string> rows;
    const int count = ListCount(faceList);
    for (int row = 0; row < count; ++row) {
        std::u16string text = ListRowText(faceList, row);
        if (DeviceFontOfRow(text) != first || TableNamesFace(table, FaceOfRow(text))) rows.push_back(std::move(text));
    }
    // At least one record, so that a table of no rows is an empty table and
    // not the printer's default one.
    const auto records = static_cast<std::uint32_t>(std::max<std::size_t>(rows.size(), 1));
    auto* pairs = static_cast<FontSubstPair*>(AllocZeroed(records * kFontSubstPairSize));
    if (pairs != nullptr) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            CopyName(pairs[i].trueTypeFace, FaceOfRow(rows[i]));
            CopyName(pairs[i].deviceFont, DeviceFontOfRow(rows[i]));
        }
    }
    SetFontSubstTable(context, static_cast<int>(rows.size()), pairs);
}

int FontSubstModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                            LPARAM lParam, void*)
{
    if (context == nullptr || context->workArea == nullptr || page == nullptr || item == nullptr) return 0;
    if (page->pageId != kPageFonts && page->pageId != kPageUserFonts) return 0;
    if (message == WM_COMMAND && LOWORD(wParam) != item->controlId) return 0;
    const auto* draw = message == WM_DRAWITEM ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam) : nullptr;
    switch (item->controlId) {
    case kFontFaceList:
        if (message == WM_INITDIALOG) return InitFaceList(context, page, item);
        if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) return ChooseFaceRow(context, page, item);
        if (message == WM_DRAWITEM) return DrawRow(draw, true);
        return 0;
    case kDeviceFontList:
        if (message == WM_INITDIALOG) return InitDeviceFontList(context, page, item);
        if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) return ChooseDeviceFont(context, page, item);
        if (message == WM_DRAWITEM) return DrawRow(draw, false);
        return 0;
    case kDefaultButton:
        return message == WM_COMMAND ? ResetToPrinterTable(context, page, item) : 0;
    default:
        return 0;
    }
}

}  // namespace vexl::ui
