// The visual styles library "UxTheme.DLL". Styles are on when the machine
// profile says so (themeActive); then OpenThemeData hands out a theme handle
// it counts and DrawThemeBackground fills the rectangle with the theme's
// face colour, RGB(224, 208, 248), which no classic colour is, so that a
// picture shows which branch drew. SetWindowTheme and OpenThemeData are
// logged in C:\standin\uxtheme.log, one line each.
#include "platform/gdi.h"
#include "platform/machine.h"
#include "platform/shell.h"
#include "platform/themes.h"
#include "platform/windows.h"
#include "scenario.h"

#include <cstdint>
#include <set>
#include <string>

namespace {

constexpr char16_t kLogFile[] = u"C:\\standin\\uxtheme.log";
constexpr COLORREF kThemeFace = RGB(224, 208, 248);
constexpr HRESULT kInvalidHandle = static_cast<HRESULT>(0x80070006);

std::set<HTHEME> g_themes;
std::uintptr_t g_nextTheme = 0x7000;

std::string Text(LPCWSTR text)
{
    return text != nullptr ? vexl::standin::ToUtf8(text) : std::string("(null)");
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT SetWindowTheme(HWND window, LPCWSTR subAppName, LPCWSTR subIdList)
{
    vexl::standin::AppendLog(kLogFile, "SetWindowTheme " + std::to_string(GetDlgCtrlID(window)) + " " +
                                           Text(subAppName) + " " + Text(subIdList));
    return S_OK;
}

__attribute__((visibility("default"))) BOOL IsThemeActive()
{
    return vexl::machine::LoadProfile().themeActive ? TRUE : FALSE;
}

__attribute__((visibility("default"))) HTHEME OpenThemeData(HWND, LPCWSTR classList)
{
    const bool active = IsThemeActive() != FALSE;
    vexl::standin::AppendLog(kLogFile, "OpenThemeData " + Text(classList) + (active ? " -> theme" : " -> none"));
    if (!active || classList == nullptr) return nullptr;
    const auto theme = reinterpret_cast<HTHEME>(g_nextTheme += 0x10);
    g_themes.insert(theme);
    return theme;
}

__attribute__((visibility("default"))) HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int, int, const RECT* rect,
                                                                   const RECT* clip)
{
    if (g_themes.count(theme) == 0) return kInvalidHandle;
    if (dc == nullptr || rect == nullptr) return E_INVALIDARG;
    RECT area = *rect;
    if (clip != nullptr && !IntersectRect(&area, rect, clip)) return S_OK;
    HBRUSH face = CreateSolidBrush(kThemeFace);
    FillRect(dc, &area, face);
    DeleteObject(face);
    return S_OK;
}

__attribute__((visibility("default"))) HRESULT CloseThemeData(HTHEME theme)
{
    return g_themes.erase(theme) != 0 ? S_OK : kInvalidHandle;
}

}  // extern "C"
