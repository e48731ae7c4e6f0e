// Visual styles and the version of the common controls, as a driver reaches
// them: it loads "UxTheme.DLL" or "comctl32.dll" by name and takes the entry
// points with GetProcAddress. Without visual styles OpenThemeData answers
// null and the caller draws the classic look itself.
#pragma once

#include "platform/types.h"

struct HDC__;
struct HWND__;
struct RECT;

using HTHEME = HANDLE;

using SetWindowThemeProc = HRESULT (*)(struct HWND__* window, LPCWSTR subAppName, LPCWSTR subIdList);
using IsThemeActiveProc = BOOL (*)();
using OpenThemeDataProc = HTHEME (*)(struct HWND__* window, LPCWSTR classList);
using DrawThemeBackgroundProc = HRESULT (*)(HTHEME theme, struct HDC__* dc, int partId, int stateId,
                                            const struct RECT* rect, const struct RECT* clip);
using CloseThemeDataProc = HRESULT (*)(HTHEME theme);

// DllGetVersion of the common controls: 5.82 without visual styles' controls,
// 6.0 with them.
struct DLLVERSIONINFO {
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};
inline constexpr DWORD DLLVER_PLATFORM_NT = 2;
using DllGetVersionProc = HRESULT (*)(DLLVERSIONINFO* info);
