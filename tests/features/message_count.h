// Counts the times a window gets one message, by subclassing it for the
// test (one window at a time).
#pragma once

#include "platform/windows.h"

namespace vexl::test {

struct MessageCount {
    static int& count()
    {
        static int value = 0;
        return value;
    }
    static UINT& watched()
    {
        static UINT message = 0;
        return message;
    }
    static WNDPROC& previous()
    {
        static WNDPROC proc = nullptr;
        return proc;
    }
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == watched()) ++count();
        return CallWindowProcW(previous(), window, message, wParam, lParam);
    }
    // From now on the window's messages of that kind are counted from 0.
    static void Watch(HWND window, UINT message)
    {
        count() = 0;
        watched() = message;
        previous() = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MessageCount::Proc)));
    }
};

}  // namespace vexl::test
