/*
 * While a top-level window of one of the listed host classes exists, RestoreHostSubclassing walks
 * the dialog's direct children and sets each child's window procedure back to the procedure
 * registered for its class. A child whose class name or class information cannot be read keeps its
 * procedure. A null dialog, or no host window, leaves everything untouched.
 */
#include "ui/services/host_subclassing.h"

namespace vexl::ui {

namespace {

// The top-level window classes of the host versions that subclass dialogs.
constexpr const WCHAR* kSubclassingHosts[] = {u"CorelDRAW 8.0", u"CorelDRAW 9.0"};
constexpr int kClassNameChars = 48;

bool IsSubclassingHostRunning()
{
    for (const WCHAR* host : kSubclassingHosts) {
        if (FindWindowW(host, nullptr) != nullptr) return true;
    }
    return false;
}

}  // namespace

void RestoreHostSubclassing(DriverContext*, HWND dialog)
{
    if (dialog == nullptr || !IsSubclassingHostRunning()) return;
    for (HWND child = GetTopWindow(dialog); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR className[kClassNameChars + 1] = {};
        if (GetClassNameW(child, className, kClassNameChars) == 0) continue;
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        if (!GetClassInfoExW(nullptr, className, &windowClass)) continue;
        SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowClass.lpfnWndProc));
    }
}

}  // namespace vexl::ui
