// The desktop a driver's pages look at: the visual styles library, the
// version of the common controls, the user's documents folder, the taskbar
// window, and libraries loaded by an ANSI name.
#include "platform/gdi.h"
#include "platform/machine.h"
#include "platform/modules.h"
#include "platform/shell.h"
#include "platform/themes.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"
#include "support/test_machine.h"

#include <fstream>
#include <iterator>
#include <string>

namespace vexl::test {
namespace {

constexpr COLORREF kThemeFace = RGB(224, 208, 248);

// GetProcAddress returns a generic function pointer, so it is cast through void (*)() to the
// wanted signature; a missing export comes back as a null pointer of that type.
template <typename Proc> Proc ProcOf(HMODULE module, const char* name)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Builds a machine profile that differs only in theming, common controls version and whether a
// taskbar window exists.
machine::Profile Desktop(bool themed, int commonControls, bool taskbar)
{
    machine::Profile profile;
    profile.themeActive = themed;
    profile.commonControlsVersion = commonControls;
    profile.taskbar = taskbar;
    return profile;
}

// Reads a guest file through its host path; a missing file gives an empty string, because the
// stream fails and both iterators compare equal.
std::string ReadLog(const TestMachine& machine, std::u16string_view file)
{
    std::ifstream in(machine.host(file));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Desktop, ThemedAndClassicMachinesAnswerAsTheirProfileSays)
{
    struct Case {
        bool themed;
        int commonControls;
        DWORD major;
        DWORD minor;
    } cases[] = {{true, 600, 6, 0}, {false, 582, 5, 82}};
    for (const Case& c : cases) {
        TestMachine machine(Desktop(c.themed, c.commonControls, true));
        machine::InstallFile(VEXL_UXTHEME_FILE, u"C:\\WINDOWS\\system32\\UxTheme.DLL");
        machine::InstallFile(VEXL_COMCTL32_FILE, u"C:\\WINDOWS\\system32\\comctl32.dll");
        windows::UiDriver ui;

        // The ANSI loader is used here, so the check also covers libraries loaded by a char name.
        HMODULE comctl = LoadLibraryA("comctl32.dll");
        ASSERT_NE(comctl, nullptr);
        DLLVERSIONINFO version{};
        version.cbSize = sizeof(version);
        ASSERT_EQ(ProcOf<DllGetVersionProc>(comctl, "DllGetVersion")(&version), S_OK);
        EXPECT_EQ(version.dwMajorVersion, c.major);
        EXPECT_EQ(version.dwMinorVersion, c.minor);
        // A size of 4 is smaller than DLLVERSIONINFO, so the call must refuse the struct instead
        // of filling it.
        version.cbSize = 4;
        EXPECT_EQ(ProcOf<DllGetVersionProc>(comctl, "DllGetVersion")(&version), E_INVALIDARG);
        FreeLibrary(comctl);

        HMODULE uxtheme = LoadLibraryW(u"UxTheme.DLL");
        ASSERT_NE(uxtheme, nullptr);
        EXPECT_EQ(ProcOf<IsThemeActiveProc>(uxtheme, "IsThemeActive")(), c.themed ? TRUE : FALSE);
        HWND window = CreateWindowExW(0, WC_STATIC, u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                                      nullptr, nullptr);
        // Both strings are empty, so the log line at 88 ends in two empty fields, which is the
        // double space before the newline.
        EXPECT_EQ(ProcOf<SetWindowThemeProc>(uxtheme, "SetWindowTheme")(window, u"", u""), S_OK);
        const HTHEME theme = ProcOf<OpenThemeDataProc>(uxtheme, "OpenThemeData")(window, u"TAB");
        EXPECT_EQ(theme != nullptr, c.themed);
        if (theme != nullptr) {
            HDC dc = GetDC(window);
            const RECT area{0, 0, 10, 10};
            EXPECT_EQ(ProcOf<DrawThemeBackgroundProc>(uxtheme, "DrawThemeBackground")(theme, dc, 1, 1, &area, nullptr),
                      S_OK);
            ReleaseDC(window, dc);
            EXPECT_EQ(ui.pixel(window, 5, 5), kThemeFace);
            EXPECT_EQ(ProcOf<CloseThemeDataProc>(uxtheme, "CloseThemeData")(theme), S_OK);
            // The handle is already closed, so a second close must fail.
            EXPECT_NE(ProcOf<CloseThemeDataProc>(uxtheme, "CloseThemeData")(theme), S_OK);
        }
        DestroyWindow(window);
        FreeLibrary(uxtheme);
        EXPECT_EQ(ReadLog(machine, u"C:\\standin\\uxtheme.log"),
                  std::string("SetWindowTheme 0  \nOpenThemeData TAB -> ") + (c.themed ? "theme\n" : "none\n"));
    }
}

TEST(Desktop, TheDocumentsFolderComesFromTheProfile)
{
    machine::Profile profile;
    profile.personalFolder = u"D:\\Docs";
    TestMachine machine(profile);
    machine::InstallFile(VEXL_SHELL32_FILE, u"C:\\WINDOWS\\system32\\shell32.dll");
    HMODULE shell = LoadLibraryW(u"shell32.dll");
    ASSERT_NE(shell, nullptr);
    const auto folderPath = ProcOf<SHGetFolderPathWProc>(shell, "SHGetFolderPathW");
    ASSERT_NE(folderPath, nullptr);
    // The buffer is zeroed so a failed call cannot leave stale text that a later comparison would
    // read.
    WCHAR path[MAX_PATH] = {};
    ASSERT_EQ(folderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"D:\\Docs");
    // CSIDL_FLAG_CREATE is ORed onto the folder id and must not change the answer.
    ASSERT_EQ(folderPath(nullptr, CSIDL_PROFILE | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"C:\\Users\\user");
    // An id the shell library does not answer gives E_INVALIDARG, as does a null output buffer on
    // the next line.
    EXPECT_EQ(folderPath(nullptr, 0x1A, nullptr, 0, path), E_INVALIDARG);
    EXPECT_EQ(folderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, nullptr), E_INVALIDARG);
    FreeLibrary(shell);
}

TEST(Desktop, TheTaskbarIsFoundWhereTheMachineHasOne)
{
    for (bool taskbar : {true, false}) {
        TestMachine machine(Desktop(true, 600, taskbar));
        windows::UiDriver ui;
        HWND found = FindWindowW(u"Shell_TrayWnd", nullptr);
        EXPECT_EQ(found != nullptr, taskbar);
        if (found == nullptr) continue;
        // Class names match regardless of case.
        EXPECT_EQ(FindWindowW(u"shell_traywnd", nullptr), found);
        RECT rect{};
        GetWindowRect(found, &rect);
        // The taskbar's bottom and right edges sit on the screen's bottom and right edges.
        EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
        EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    }
    TestMachine machine;
    windows::UiDriver ui;
    HWND top = CreateWindowExW(0, WC_STATIC, u"Settings", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A null class matches windows of any class by title alone, while a wrong class finds nothing.
    EXPECT_EQ(FindWindowW(nullptr, u"Settings"), top);
    EXPECT_EQ(FindWindowW(WC_STATIC, u"Settings"), top);
    EXPECT_EQ(FindWindowW(WC_BUTTON, u"Settings"), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryA("missing.dll"), nullptr);
}

}  // namespace
}  // namespace vexl::test
