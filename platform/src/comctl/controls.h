// What the common controls share: the state a control keeps beside its
// window, WM_NOTIFY to the parent, text helpers, and the window procedures
// that RegisterCommonControlClasses registers.
#pragma once

#include "platform/commctrl.h"

#include "user/windows_state.h"

#include <memory>
#include <string>

namespace vexl::windows {

// Rows of the tree and list views.
constexpr LONG kRowHeight = 16;

// WM_NOTIFY to the control's parent, with the control's window and id.
LRESULT Notify(HWND control, NMHDR& header);
LRESULT NotifyCode(HWND control, UINT code);
void CopyText(const std::u16string& text, LPWSTR out, int outMax);
std::u16string TextOf(LPCWSTR text);
RECT ClientOf(HWND window);

LRESULT TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vexl::windows
