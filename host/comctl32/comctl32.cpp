// The version of the common controls library "comctl32.dll": DllGetVersion
// answers 5.82 or 6.0 as the machine profile's commonControlsVersion says
// (582 or 600). The controls themselves are the platform's.
#include "platform/machine.h"
#include "platform/shell.h"
#include "platform/themes.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetVersion(DLLVERSIONINFO* info)
{
    if (info == nullptr || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
    const int version = vexl::machine::LoadProfile().commonControlsVersion;
    info->dwMajorVersion = static_cast<DWORD>(version / 100);
    info->dwMinorVersion = static_cast<DWORD>(version % 100);
    info->dwBuildNumber = 2600;
    info->dwPlatformID = DLLVER_PLATFORM_NT;
    return S_OK;
}
