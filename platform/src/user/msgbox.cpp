// Message boxes. Every box is a real window: a dialog with the caption, the
// standard icon, the wrapped text and the buttons of its type. A box the test
// driver has a dialog script for is modal: the script sees, pictures and
// presses it. A box the driver answers from its scripts or by default is
// still built, laid out and painted, and the driver sees it before it closes
// with that answer; it neither takes the focus nor disables its owner. Like a
// real one, a box first lets the posted messages of the thread through.
#include "platform/clipboard.h"

#include "platform/clipboard_host.h"
#include "user/dialog_template_writer.h"
#include "user/system_texts.h"
#include "user/windows_state.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace vexl::windows {

std::u16string ClipboardUnicodeText()
{
    return ClipboardText();
}

void SetClipboardUnicodeText(const std::u16string& text)
{
    SetClipboardText(text);
}

namespace {

struct BoxButton {
    int id;
    const char16_t* text;
};

struct BoxButtonRow {
    int id;
    SystemText text;
};

// The buttons of each MB_TYPEMASK value, left to right; their texts are the
// system's, in the machine's language.
const std::vector<BoxButtonRow> kBoxButtons[] = {
    {{IDOK, SystemText::kOk}},
    {{IDOK, SystemText::kOk}, {IDCANCEL, SystemText::kCancel}},
    {{IDABORT, SystemText::kAbort}, {IDRETRY, SystemText::kRetry}, {IDIGNORE, SystemText::kIgnore}},
    {{IDYES, SystemText::kYes}, {IDNO, SystemText::kNo}, {IDCANCEL, SystemText::kCancel}},
    {{IDYES, SystemText::kYes}, {IDNO, SystemText::kNo}},
    {{IDRETRY, SystemText::kRetry}, {IDCANCEL, SystemText::kCancel}},
    {{IDCANCEL, SystemText::kCancel}, {IDTRYAGAIN, SystemText::kTryAgain}, {IDCONTINUE, SystemText::kContinue}},
};

constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;
constexpr int kMargin = 11;
constexpr int kIconSize = 32;
constexpr int kTextWidthLimit = 360;
constexpr SIZE kButtonSize{75, 23};
constexpr int kButtonGap = 6;

struct BoxRequest {
    std::u16string text;
    UINT type = 0;
    bool takeFocus = true;
};

std::vector<BoxButton> ButtonsOf(UINT type)
{
    const UINT kind = type & MB_TYPEMASK;
    std::vector<BoxButton> buttons;
    for (const BoxButtonRow& row : kind < std::size(kBoxButtons) ? kBoxButtons[kind] : kBoxButtons[0])
        buttons.push_back({row.id, SystemTextOf(row.text)});
    if ((type & MB_HELP) != 0) buttons.push_back({IDHELP, SystemTextOf(SystemText::kHelp)});
    return buttons;
}

int DefaultButtonIndex(UINT type, std::size_t count)
{
    return static_cast<int>(std::min<std::size_t>((type & MB_DEFMASK) >> 8, count - 1));
}

std::vector<std::uint8_t> BoxTemplate(const std::u16string& caption, UINT type, DWORD extraStyle = 0)
{
    DialogTemplateWriter out(DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU | extraStyle,
                             WS_EX_DLGMODALFRAME, 0, 0, caption, 8, u"DejaVu Sans");
    if ((type & MB_ICONMASK) != 0) out.item(SS_OWNERDRAW | WS_VISIBLE, kIconId, u"Static", u"", 0, 0, 0, 0);
    out.item(SS_LEFT | SS_NOPREFIX | WS_VISIBLE | WS_GROUP, kTextId, u"Static", u"", 0, 0, 0, 0);
    const std::vector<BoxButton> buttons = ButtonsOf(type);
    const int defaultIndex = DefaultButtonIndex(type, buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const DWORD kind = static_cast<int>(i) == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        out.item(kind | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), buttons[i].id, u"Button",
                 buttons[i].text, 0, 0, 0, 0);
    }
    return out.bytes();
}

// The size the text takes in the box's font, wrapped at the width limit.
SIZE MeasureBoxText(HWND box, const std::u16string& text)
{
    RECT rect{0, 0, kTextWidthLimit, 0};
    HDC dc = GetDC(box);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Places the icon, the text and the buttons, sizes the box to hold them and
// centres it on its owner (the screen without one).
void LayOutBox(HWND box, const BoxRequest& request)
{
    const bool icon = (request.type & MB_ICONMASK) != 0;
    const SIZE text = MeasureBoxText(box, request.text);
    const int textX = kMargin + (icon ? kIconSize + kMargin : 0);
    const int bodyHeight = std::max<int>(text.cy, icon ? kIconSize : 0);
    const int textY = kMargin + (bodyHeight - text.cy) / 2;
    const std::vector<BoxButton> buttons = ButtonsOf(request.type);
    const int count = static_cast<int>(buttons.size());
    const int rowWidth = count * kButtonSize.cx + (count - 1) * kButtonGap;
    const int width = std::max<int>({textX + text.cx + kMargin, rowWidth + 2 * kMargin, 2 * kMargin + 100});
    const int buttonY = kMargin + bodyHeight + 2 * kMargin;
    const int height = buttonY + kButtonSize.cy + kMargin;

    if (icon) MoveWindow(GetDlgItem(box, kIconId), kMargin, kMargin, kIconSize, kIconSize, FALSE);
    const HWND label = GetDlgItem(box, kTextId);
    MoveWindow(label, textX, textY, text.cx + 1, text.cy, FALSE);
    SetWindowTextW(label, request.text.c_str());
    int x = (width - rowWidth) / 2;
    for (const BoxButton& button : buttons) {
        MoveWindow(GetDlgItem(box, button.id), x, buttonY, kButtonSize.cx, kButtonSize.cy, FALSE);
        x += kButtonSize.cx + kButtonGap;
    }

    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (HWND owner = GetWindow(box, GW_OWNER); owner != nullptr) GetWindowRect(owner, &area);
    const int left = std::max<int>(0, area.left + (area.right - area.left - width) / 2);
    const int top = std::max<int>(0, area.top + (area.bottom - area.top - height) / 2);
    SetWindowPos(box, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- The standard icons, drawn ----

void FillShape(HDC dc, COLORREF fill, COLORREF edge, const std::function<void()>& shape)
{
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    shape();
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void DrawMark(HDC dc, RECT rect, const char16_t* mark, COLORREF colour, int height)
{
    LOGFONTW font{};
    font.lfHeight = -height;
    font.lfWeight = FW_BOLD;
    const std::u16string_view face = u"DejaVu Serif";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    HFONT handle = CreateFontIndirectW(&font);
    const HGDIOBJ old = SelectObject(dc, handle);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawTextW(dc, mark, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(handle);
}

// Error: a red disc with a white cross. Warning: a yellow triangle with a
// black "!". Information: a blue disc with a white "i". Question: a white
// disc ringed in blue with a blue "?".
void DrawBoxIcon(HDC dc, const RECT& r, UINT icon)
{
    const int l = r.left, t = r.top;
    switch (icon) {
    case MB_ICONHAND: {
        FillShape(dc, RGB(204, 0, 0), RGB(128, 0, 0), [&] { Ellipse(dc, l, t, l + kIconSize, t + kIconSize); });
        HPEN pen = CreatePen(PS_SOLID, 4, RGB(255, 255, 255));
        const HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, l + 10, t + 10, nullptr);
        LineTo(dc, l + 22, t + 22);
        MoveToEx(dc, l + 22, t + 10, nullptr);
        LineTo(dc, l + 10, t + 22);
        SelectObject(dc, old);
        DeleteObject(pen);
        break;
    }
    case MB_ICONEXCLAMATION: {
        const POINT corners[] = {{l + 16, t + 1}, {l + 31, t + 30}, {l + 1, t + 30}};
        FillShape(dc, RGB(255, 204, 0), RGB(0, 0, 0), [&] { Polygon(dc, corners, 3); });
        DrawMark(dc, {l, t + 9, l + kIconSize, t + 30}, u"!", RGB(0, 0, 0), 18);
        break;
    }
    case MB_ICONQUESTION:
        FillShape(dc, RGB(255, 255, 255), RGB(0, 0, 192), [&] { Ellipse(dc, l, t, l + kIconSize, t + kIconSize); });
        DrawMark(dc, {l, t, l + kIconSize, t + kIconSize}, u"?", RGB(0, 0, 192), 22);
        break;
    default:
        FillShape(dc, RGB(0, 64, 192), RGB(0, 0, 128), [&] { Ellipse(dc, l, t, l + kIconSize, t + kIconSize); });
        DrawMark(dc, {l, t, l + kIconSize, t + kIconSize}, u"i", RGB(255, 255, 255), 22);
        break;
    }
}

bool HasButton(const BoxRequest& request, int id)
{
    const std::vector<BoxButton> buttons = ButtonsOf(request.type);
    return std::any_of(buttons.begin(), buttons.end(), [id](const BoxButton& b) { return b.id == id; });
}

INT_PTR BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<const BoxRequest*>(GetWindowLongPtrW(box, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(box, DWLP_USER, lParam);
        request = reinterpret_cast<const BoxRequest*>(lParam);
        LayOutBox(box, *request);
        if (!request->takeFocus) return FALSE;
        const std::vector<BoxButton> buttons = ButtonsOf(request->type);
        SetFocus(GetDlgItem(box, buttons[static_cast<std::size_t>(DefaultButtonIndex(request->type, buttons.size()))].id));
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (request == nullptr || item == nullptr || item->CtlID != kIconId) return FALSE;
        DrawBoxIcon(item->hDC, item->rcItem, request->type & MB_ICONMASK);
        return TRUE;
    }
    case WM_COMMAND: {
        if (request == nullptr || HIWORD(wParam) != BN_CLICKED) return FALSE;
        const int id = LOWORD(wParam);
        if (id == IDHELP) return TRUE;
        // Escape and the close box cancel; a box with only OK takes them as OK.
        if (id == IDCANCEL && !HasButton(*request, IDCANCEL)) {
            if ((request->type & MB_TYPEMASK) == MB_OK) EndDialog(box, IDOK);
            return TRUE;
        }
        if (HasButton(*request, id)) EndDialog(box, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Shows the box as a modal dialog owned by owner's top-level window; the id
// of the button pressed, or 0 when its loop ended without one.
int ShowMessageBoxWindow(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type)
{
    const BoxRequest request{text, type};
    const std::vector<std::uint8_t> bytes = BoxTemplate(caption, type);
    const INT_PTR result =
        DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner, BoxProc,
                                reinterpret_cast<LPARAM>(&request));
    return result > 0 ? static_cast<int>(result) : 0;
}

// Builds the box the driver answered as the window it would be, owned by
// owner's top-level window, shows it without activating it, paints it, lets
// the driver see it and closes it.
void ShowAnsweredBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type)
{
    State& state = GetState();
    if (!state.handler.messageBoxUp) return;
    const BoxRequest request{text, type, false};
    const std::vector<std::uint8_t> bytes = BoxTemplate(caption, type);
    if (owner != nullptr) owner = RootOf(owner);
    state.buildingAnsweredBox = true;
    const HWND box = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
                                                BoxProc, reinterpret_cast<LPARAM>(&request));
    state.buildingAnsweredBox = false;
    if (box == nullptr) return;
    if (Window* w = Peek(box)) w->drawnActive = true;
    ShowWindow(box, SW_SHOWNOACTIVATE);
    RedrawWindow(box, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (IsWindow(box)) state.handler.messageBoxUp(box);
    if (IsWindow(box)) DestroyWindow(box);
}

}  // namespace

}  // namespace vexl::windows

using namespace vexl::windows;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    State& state = GetState();
    if (owner != nullptr && Find(owner) == nullptr) owner = nullptr;
    const std::u16string body = text != nullptr ? text : u"";
    const std::u16string title = caption != nullptr ? caption : u"Error";
    if (state.failed) return 0;
    if (!state.handler.messageBox) {
        std::string printable;
        for (char16_t c : body) printable += c < 0x80 ? static_cast<char>(c) : '?';
        ReportFailure("message box with nothing to answer it: " + printable);
        return 0;
    }
    const int answer = state.handler.messageBox(owner, body, title, type);
    if (answer != kShowMessageBox) {
        if (!state.failed) ShowAnsweredBox(owner, body, title, type);
        return answer;
    }
    const int pressed = ShowMessageBoxWindow(owner, body, title, type);
    if (state.handler.messageBoxClosed) state.handler.messageBoxClosed(pressed);
    return pressed;
}
