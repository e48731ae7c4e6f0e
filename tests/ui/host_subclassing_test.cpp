// The controls of a driver dialog get their class's window procedure back
// while a host application that subclasses every dialog runs.
#include "ui/services/host_subclassing.h"

#include "support/test_machine.h"
#include "platform/windows.h"

#include <vector>

#include <gtest/gtest.h>

namespace vexl::test {
namespace {

// Only forwards to DefWindowProcW, but its address is not any class's own procedure, so a control
// running it counts as subclassed.
LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

class HostSubclassing : public MachineTest {
protected:
    void SetUp() override
    {
        dialog_ = CreateWindowExW(0, u"STATIC", u"dialog", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(dialog_, nullptr);
        // Each control is subclassed right after it is created, so both start on a procedure that
        // is not their class's; controls_ keeps them for the count.
        for (const WCHAR* className : {u"EDIT", u"BUTTON"}) {
            HWND control = CreateWindowExW(0, className, u"", WS_CHILD, 0, 0, 50, 20, dialog_, nullptr, nullptr,
                                           nullptr);
            ASSERT_NE(control, nullptr);
            SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
            controls_.push_back(control);
        }
    }
    void TearDown() override
    {
        // host_ is still null when the test stops before it creates the host window; destroying
        // the dialog also destroys its child controls.
        if (host_ != nullptr) DestroyWindow(host_);
        DestroyWindow(dialog_);
    }

    // Counts the controls that run the class's own procedure.
    int ControlsWithClassProcedure() const
    {
        int count = 0;
        for (HWND control : controls_) {
            WCHAR className[64] = {};
            // The class name is read back from the window, and GetClassInfoExW with a null
            // instance looks up the system class's own procedure.
            GetClassNameW(control, className, 64);
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof(windowClass);
            EXPECT_TRUE(GetClassInfoExW(nullptr, className, &windowClass));
            // For example, both controls still subclassed gives 0, and both restored gives 2.
            if (GetWindowLongPtrW(control, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(windowClass.lpfnWndProc))
                ++count;
        }
        return count;
    }

    HWND dialog_ = nullptr;
    HWND host_ = nullptr;
    std::vector<HWND> controls_;
};

TEST_F(HostSubclassing, OnlyWhileTheHostRunsTheControlsGetTheirClassProcedureBack)
{
    // No window of the host's class exists yet, so this call must leave both controls subclassed.
    ui::RestoreHostSubclassing(nullptr, dialog_);
    EXPECT_EQ(ControlsWithClassProcedure(), 0);

    WNDCLASSW hostClass{};
    hostClass.lpfnWndProc = DefWindowProcW;
    hostClass.lpszClassName = u"CorelDRAW 9.0";
    // The second call can only see the host through a window of this registered class name.
    ASSERT_NE(RegisterClassW(&hostClass), 0);
    host_ = CreateWindowExW(0, u"CorelDRAW 9.0", u"host", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(host_, nullptr);
    ui::RestoreHostSubclassing(nullptr, dialog_);
    EXPECT_EQ(ControlsWithClassProcedure(), 2);
}

}  // namespace
}  // namespace vexl::test
