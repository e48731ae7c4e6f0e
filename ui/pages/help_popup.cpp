// Hover help (a small popup shown one second after the pointer came to a
// control), context help through WinHelp, and the lock markers beside
// locked or restricted controls.
#include "ui/pages/control_subclass.h"

#include "common/core/appservices.h"
#include "common/core/settings_modules.h"
#include "common/storage/resources.h"
#include "platform/clipboard.h"
#include "ui/pages/button_controls.h"
#include "ui/pages/page_dialog.h"
#include "ui/pages/pictures.h"
#include "ui/pages/sub_dialogs.h"
#include "ui/services/controls.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::ui {

namespace {

// Timer id on the page window. ShowHelpPopup keeps the id SetTimer returns in hoverTimerId, and
// RemovePopup treats a nonzero id as a timer still pending.
constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverDelayMs = 1000;
// Size in WCHARs of every text buffer here, terminator included.
constexpr int kTextChars = 1025;
// Gap kept between the popup and the work-area edge when it is moved back on screen; kEdgeY is the
// same for the vertical edge.
constexpr int kEdgeX = 16;
constexpr int kEdgeY = 12;
constexpr COLORREF kPopupColour = 0xD8FFFF;
constexpr std::uint16_t kTypeCombo = 43;
constexpr std::uint16_t kTypeOwnerDrawnCombo = 48;
constexpr std::uint16_t kTypeGroupBox = 4;
constexpr std::uint16_t kTypeIconList = 50;
// Column passed to readPresetRowString to get a preset's comment.
constexpr int kPresetComment = 2;
// For these two picture controls the popup is keyed by the pointer's y instead of x, so moving
// along x keeps the same popup.
constexpr std::uint16_t kPrinterPicture = 2067;
constexpr std::uint16_t kExtensionsPicture = 3203;
constexpr std::uint16_t kLockFeatureClass = 2;

PageEngineState& Engine(DriverContext* context) { return context->workArea->pageEngine; }

bool IsCombo(const PageItem* item) { return item->controlType == kTypeCombo || item->controlType == kTypeOwnerDrawnCombo; }

// Resets all hover state in one step. Posting WM_PAINT depends on wasShown, which is computed
// before hoverPopup is cleared: a popup existed and its timer was no longer pending.
void RemovePopup(DriverContext* context, HWND page)
{
    PageEngineState& engine = Engine(context);
    const bool pending = engine.hoverTimerId != 0;
    if (pending) KillTimer(page, kHoverTimer);
    if (engine.hoverPopup != nullptr) DestroyWindow(static_cast<HWND>(engine.hoverPopup));
    const bool wasShown = engine.hoverPopup != nullptr && !pending;
    engine.hoverPopup = nullptr;
    engine.hoverControlId = 0;
    engine.hoverSubKey = 0;
    engine.hoverTimerId = 0;
    engine.hoverControl = nullptr;
    if (wasShown) PostMessageW(page, WM_PAINT, 0, 0);
}

// Splits on "\n" and then drops one trailing "\r" per line, so "a\r\nb" gives {"a","b"}. An empty
// text gives one empty line, and a trailing "\n" gives a final empty line, which still adds one
// line height in MeasureLines.
std::vector<std::u16string> SplitLines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u'\n', start);
        lines.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
    for (std::u16string& line : lines)
        if (!line.empty() && line.back() == u'\r') line.pop_back();
    return lines;
}

// The popup text of a combo row: its tip, else the row's own text.
std::u16string ComboRowText(DriverContext* context, const PageItem* item, HWND combo, int row)
{
    // CB_GETITEMDATA gives -1 (CB_ERR) for a bad row, so no tip is looked up then.
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    std::vector<WCHAR> text(kTextChars, 0);
    if (data != -1) {
        if (const std::uint16_t tip = GetComboItemTip(item, static_cast<std::uint16_t>(data))) {
            LoadUiString(context, tip, text.data(), kTextChars, TRUE);
            // A tip id whose string loads empty falls back to the row's own text.
            if (text[0] != 0) return text.data();
        }
    }
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

// The comment of the preset in the cell of an icon list under the point
// (page coordinates): only the first row of cells counts. The comment is
// read with the settings kept as they are; its "\n" pairs become line
// breaks. Empty when no cell or no comment is there.
std::u16string IconListCellText(DriverContext* context, PageItem* item, HWND page, HWND list, POINT at)
{
    const CellSize* cell = FindCellSize(item->controlId);
    const PresetLookups& lookups = GetPresetLookups();
    if (cell == nullptr || cell->width <= 0 || cell->height <= 0 || lookups.readPresetRowString == nullptr) return {};
    // The point comes in page coordinates; cell tests need the list's client coordinates.
    MapWindowPoints(page, list, &at, 1);
    if (at.x < 0 || at.y < 0 || at.y >= cell->height) return {};
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    // Column of the cell under the point, offset by the first visible item. Example: top 3, cell
    // width 40, x 95 gives row 3 + 95/40 = 5.
    const int row = static_cast<int>(top < 0 ? 0 : top) + at.x / cell->width;
    if (row >= count) return {};
    std::vector<WCHAR> comment(kTextChars, 0);
    // The read is enclosed in a snapshot push and pop, so reading the comment leaves the current
    // settings as they were.
    PushSettingsSnapshot(context);
    lookups.readPresetRowString(context, item, row, kPresetComment, comment.data());
    PopSettingsSnapshot(context, TRUE);
    std::u16string text;
    for (const WCHAR* c = comment.data(); *c != 0; ++c) {
        // The two characters backslash and n become CR LF; the extra ++c skips the n. A backslash
        // followed by anything else is copied as is.
        if (c[0] == u'\\' && c[1] == u'n') {
            text += u"\r\n";
            ++c;
        } else {
            text += *c;
        }
    }
    return text;
}

// The screen less the taskbar: a taskbar on one side of the screen's
// middle limits that side.
RECT WorkArea()
{
    // Starts from the full primary screen size.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND taskbar = FindWindowW(u"Shell_TrayWnd", nullptr);
    RECT bar{};
    if (taskbar == nullptr || !GetWindowRect(taskbar, &bar)) return area;
    const int middleX = area.right / 2;
    const int middleY = area.bottom / 2;
    // Only a taskbar wholly past the middle cuts an edge. Example on 1920x1080: a bottom bar with
    // top 1040 is past 540, so bottom becomes 1040; its left 0 and right 1920 leave the width
    // alone.
    if (bar.left > middleX) area.right = bar.left;
    else if (bar.right < middleX) area.left = bar.right;
    if (bar.top > middleY) area.bottom = bar.top;
    else if (bar.bottom < middleY) area.top = bar.bottom;
    return area;
}

SIZE MeasureLines(HWND page, const std::vector<std::u16string>& lines)
{
    HDC screen = GetDC(nullptr);
    // A memory DC compatible with the screen, with the page's font selected, so sizes match what
    // the popup will draw.
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(page, WM_GETFONT, 0, 0));
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    SIZE total{0, 0};
    SIZE line{};
    // The height of one line comes from MeasureText with a null text. The total height is that
    // height times the line count; the width is the widest line.
    MeasureText(dc, nullptr, &line);
    for (const std::u16string& text : lines) {
        SIZE size{};
        MeasureText(dc, text.c_str(), &size);
        if (size.cx > total.cx) total.cx = size.cx;
    }
    total.cy = line.cy * static_cast<LONG>(lines.size());
    if (old != nullptr) SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return total;
}

}  // namespace

void UpdateHelpPopup(DriverContext* context, PageItem* item, HWND page, int x, int y)
{
    // Row -2 means no combo row is named, so a combo's popup shows only its hover text.
    ShowHelpPopup(context, item, page, x, y, -2);
}

// row -2: no row named; -1: the combo's current selection.
void ShowHelpPopup(DriverContext* context, PageItem* item, HWND page, int x, int y, int row)
{
    if (context == nullptr || context->workArea == nullptr || page == nullptr) return;
    PageEngineState& engine = Engine(context);
    // The sub-key tells positions within one control apart: x by default, y for the two pictures,
    // and the row for a combo.
    std::int32_t subKey = x;
    HWND control = item != nullptr ? static_cast<HWND>(item->window) : nullptr;
    if (item != nullptr) {
        if (item->controlId == kPrinterPicture || item->controlId == kExtensionsPicture) subKey = y;
        if (IsCombo(item) && row == -1 && control != nullptr)
            row = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
        if (IsCombo(item) && row >= 0) subKey = row;
        // The same control and sub-key already have a popup, so it is left as is rather than
        // rebuilt on every move.
        if (engine.hoverPopup != nullptr && engine.hoverControlId == item->controlId && engine.hoverSubKey == subKey)
            return;
    } else if (engine.hoverPopup != nullptr && engine.hoverTimerId != 0) {
        return;
    }
    RemovePopup(context, page);
    if (item == nullptr || control == nullptr) return;

    // A preset list explains each preset by its own comment (none: no popup);
    // other controls by their hover text, a combo's row by its row text.
    std::u16string text;
    if (item->controlType == kTypeIconList) {
        text = IconListCellText(context, item, page, control, POINT{x, y});
    } else if (item->hoverStringId != 0) {
        std::vector<WCHAR> buffer(kTextChars, 0);
        LoadUiString(context, item->hoverStringId, buffer.data(), kTextChars, TRUE);
        text = buffer.data();
    } else if (IsCombo(item) && row >= 0) {
        text = ComboRowText(context, item, control, row);
    } else {
        return;
    }
    // A control with no hover text, or a preset without a comment, gets no popup; the old one is
    // already gone.
    if (text.empty()) return;
    const SIZE size = MeasureLines(page, SplitLines(text));
    if (size.cx == 0) return;

    POINT at{x, y};
    ClientToScreen(page, &at);
    const RECT work = WorkArea();
    // Pulls the popup back inside the work area. Example: right 1920, width 300, x 1800:
    // 1800+300+16 exceeds 1920, so x becomes 1920-300-16 = 1604, but never less than left+16.
    if (at.x + size.cx + kEdgeX > work.right) at.x = std::max<LONG>(work.right - size.cx - kEdgeX, work.left + kEdgeX);
    if (at.y + size.cy + kEdgeY > work.bottom) at.y = std::max<LONG>(work.bottom - size.cy - kEdgeY, work.top + kEdgeY);

    // The extra 8 and 6 pixels leave room for the border and the 2-pixel inset PaintHelpPopup
    // draws with. The window has no WS_VISIBLE style, so it starts hidden.
    HWND popup = CreateWindowExW(0, u"STATIC", text.c_str(), WS_POPUP | WS_BORDER, at.x, at.y, size.cx + 8,
                                 size.cy + 6, page, nullptr, context->uiResourceLibrary, nullptr);
    if (popup == nullptr) return;
    SendMessageW(popup, WM_SETFONT, SendMessageW(page, WM_GETFONT, 0, 0), FALSE);
    engine.hoverPopup = popup;
    engine.hoverControlId = item->controlId;
    engine.hoverSubKey = subKey;
    engine.hoverControl = control;
    // The timer starts only after the popup exists, with the one-second delay.
    engine.hoverTimerId = SetTimer(page, kHoverTimer, kHoverDelayMs, nullptr);
}

void PaintHelpPopup(DriverContext* context)
{
    if (context == nullptr || context->workArea == nullptr || Engine(context).hoverPopup == nullptr) return;
    HWND popup = static_cast<HWND>(Engine(context).hoverPopup);
    std::vector<WCHAR> text(kTextChars, 0);
    GetWindowTextW(popup, text.data(), kTextChars);
    HDC dc = GetDC(popup);
    if (dc == nullptr) return;
    HFONT font = nullptr;
    HGDIOBJ pageFont = reinterpret_cast<HGDIOBJ>(SendMessageW(popup, WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    // A copy of the popup's font is made from its LOGFONT and deleted below; the original font
    // stays with the page.
    if (pageFont != nullptr && GetObjectW(pageFont, sizeof(logFont), &logFont) != 0) font = CreateFontIndirectW(&logFont);
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    RECT client{};
    GetClientRect(popup, &client);
    HBRUSH brush = CreateSolidBrush(kPopupColour);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    SetTextColor(dc, 0);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    InflateRect(&client, -2, -2);
    // DT_NOPREFIX keeps "&" shown as it is; DT_EXPANDTABS expands tab characters.
    DrawTextW(dc, text.data(), -1, &client, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
    SetBkMode(dc, oldMode);
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    if (font != nullptr) DeleteObject(font);
    ReleaseDC(popup, dc);
    // The popup is painted through GetDC, not BeginPaint, so its update region is cleared here.
    ValidateRect(popup, nullptr);
}

void ShowContextHelp(HWND page, HWND control, UINT message)
{
    // The page window stores the driver context in its DWLP_USER slot.
    auto* context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER));
    if (context == nullptr || context->workArea == nullptr) return;
    PageDesc* desc = FindPageByWindow(context, page);
    PageItem* item = desc != nullptr ? FindControlByWindow(context, desc, control) : nullptr;
    if (item == nullptr || (item->state & kItemHiddenMask) != 0) return;
    // Pairs of control id and help id for HELP_WM_HELP and HELP_CONTEXTMENU, ended by a zero pair.
    const DWORD ids[] = {item->controlId, item->helpId, 0, 0};
    WCHAR helpFile[MAX_PATH] = {};
    GetHelpFilePath(context, helpFile, MAX_PATH);
    if (message == WM_HELP) {
        WinHelpW(control, helpFile, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(ids));
    } else if (message == WM_CONTEXTMENU) {
        // A group box's context help is shown for the page rather than for the box.
        HWND target = item->controlType == kTypeGroupBox ? page : control;
        WinHelpW(target, helpFile, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(ids));
    }
}

namespace {

// The page, context and item a lock marker stands beside: the marker's
// user data holds the item, its parent is the page.
// The picture of a lock marker.
constexpr std::uint32_t kMarkerPicture = 7006;

struct MarkerOwner {
    DriverContext* context = nullptr;
    PageItem* item = nullptr;
};

MarkerOwner OwnerOf(HWND marker)
{
    MarkerOwner owner;
    // The marker's GWLP_USERDATA holds its item, and its parent page's DWLP_USER holds the
    // context.
    owner.item = reinterpret_cast<PageItem*>(GetWindowLongPtrW(marker, GWLP_USERDATA));
    owner.context = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(GetParent(marker), DWLP_USER));
    // A context without a work area is treated as none, so every use below only needs a null
    // check.
    if (owner.context != nullptr && owner.context->workArea == nullptr) owner.context = nullptr;
    return owner;
}

// Gets the STATIC class window procedure once by creating and destroying a throwaway STATIC
// window. If creation fails it stays null and is tried again on the next call.
WNDPROC StaticClassProcedure()
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    static WNDPROC procedure = nullptr;
    if (procedure == nullptr) {
        HWND probe = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        if (probe != nullptr) {
            procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(probe, GWLP_WNDPROC));
            DestroyWindow(probe);
        }
    }
    return procedure;
}

LRESULT ClassProcedure(HWND marker, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC procedure = StaticClassProcedure();
    // Falls back to DefWindowProcW when no procedure was found, or when that procedure is
    // LockMarkerProc itself, which would call itself again.
    return procedure != nullptr && procedure != LockMarkerProc ? CallWindowProcW(procedure, marker, message, wParam, lParam)
                                                               : DefWindowProcW(marker, message, wParam, lParam);
}

void ShowLockMessage(const MarkerOwner& owner, HWND marker)
{
    if (owner.context == nullptr || owner.item == nullptr) return;
    DriverContext* context = owner.context;
    // The lock text is used only when feature class 2 is on and either bit 0 of flags2 is set or
    // the control is admin-locked; otherwise the restriction text is used.
    const bool locked = IsFeatureClassOn(context, kLockFeatureClass, 0) &&
                        ((owner.item->flags2 & 1) != 0 || IsControlAdminLocked(context, owner.item));
    const std::uint16_t id = locked ? owner.item->lockMessageId : owner.item->restrictionMessageId;
    std::vector<WCHAR> text(kTextChars, 0);
    LoadUiString(context, id, text.data(), kTextChars, TRUE);
    // The message box is owned by the locked control when it has a window, else by the marker; its
    // caption is the printer name.
    HWND control = owner.item->window != nullptr ? static_cast<HWND>(owner.item->window) : marker;
    MessageBoxW(control, text.data(), context->workArea->printerName, MB_ICONINFORMATION);
}

}  // namespace

LRESULT LockMarkerProc(HWND marker, UINT message, WPARAM wParam, LPARAM lParam)
{
    const MarkerOwner owner = OwnerOf(marker);
    PageEngineState* engine = owner.context != nullptr ? &Engine(owner.context) : nullptr;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(marker, &paint);
        if (owner.context != nullptr) {
            PaintDcScope scope(owner.context, dc);
            PlacePicture(owner.context, nullptr, owner.item, marker, nullptr, kMarkerPicture, kPictureOverTarget, 0);
        }
        // The focus rectangle is drawn once: focusedMarker is cleared after drawing, so a later
        // repaint while the marker is still focused draws no rectangle.
        if (engine != nullptr && engine->focusedMarker == marker && GetFocus() == marker) {
            RECT client{};
            GetClientRect(marker, &client);
            DrawFocusRect(dc, &client);
            engine->focusedMarker = nullptr;
        }
        EndPaint(marker, &paint);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        if (message == WM_SETFOCUS && engine != nullptr) engine->focusedMarker = marker;
        RECT r{};
        GetWindowRect(marker, &r);
        HWND page = GetParent(marker);
        // Invalidates the marker's area in page coordinates with erase, so the page repaints
        // behind it; the message then goes on to the class procedure.
        MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&r), 2);
        InvalidateRect(page, &r, TRUE);
        break;
    }
    case WM_NCPAINT:
        // Nothing is drawn in the non-client area.
        return 0;
    case WM_NCHITTEST: {
        if (engine == nullptr) break;
        // WM_NCHITTEST gives screen coordinates, matched here against the window rectangle.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT r{};
        GetWindowRect(marker, &r);
        if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
            HCURSOR current = GetCursor();
            // The cursor in use is saved only when it is not already one of the two hand cursors,
            // so the saved one is never a hand.
            if (engine->handCursor != nullptr && current != engine->handCursor && current != engine->pressedHandCursor)
                engine->savedCursor = SetCursor(static_cast<HCURSOR>(engine->handCursor));
            // Capture keeps WM_MOUSEMOVE coming once the pointer leaves, so the cursor can be put
            // back.
            SetCapture(marker);
        }
        return HTCLIENT;
    }
    case WM_MOUSEMOVE: {
        RECT client{};
        GetClientRect(marker, &client);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Inside the client area nothing changes; leaving it releases capture and restores the
        // saved cursor.
        if (at.x >= client.left && at.x < client.right && at.y >= client.top && at.y < client.bottom) return TRUE;
        if (GetCapture() == marker) ReleaseCapture();
        if (engine != nullptr && engine->savedCursor != nullptr) {
            SetCursor(static_cast<HCURSOR>(engine->savedCursor));
            engine->savedCursor = nullptr;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (engine != nullptr && engine->pressedHandCursor != nullptr && GetCursor() == engine->handCursor)
            SetCursor(static_cast<HCURSOR>(engine->pressedHandCursor));
        return 0;
    case WM_KEYUP:
        // A released space key does the same as a button release.
        if (wParam != VK_SPACE) break;
        [[fallthrough]];
    case WM_LBUTTONUP:
        if (engine != nullptr && engine->handCursor != nullptr && GetCursor() == engine->pressedHandCursor)
            SetCursor(static_cast<HCURSOR>(engine->handCursor));
        if (GetCapture() == marker) ReleaseCapture();
        // Every left-button release, and every space release, shows the lock or restriction
        // message.
        ShowLockMessage(owner, marker);
        return 0;
    default:
        break;
    }
    return ClassProcedure(marker, message, wParam, lParam);
}

}  // namespace vexl::ui
