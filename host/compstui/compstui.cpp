// The common property sheet library "compstui.dll". CommonPropertySheetUIW
// runs a sheet function as the spooler's sheets do:
//
//   1. PROPSHEETUI_REASON_INIT with the caller's lParam: the function adds
//      its pages (CPSFUNC_ADD_HPROPSHEETPAGE, CPSFUNC_ADD_PROPSHEETPAGEW) or
//      another sheet function (CPSFUNC_ADD_PFNPROPSHEETUIW, which gets its
//      own INIT with the lParam given) and keeps what it needs in UserData.
//      A result below 1 ends the call: -1, no sheet, no DESTROY.
//   2. PROPSHEETUI_REASON_GET_INFO_HEADER with a PROPSHEETUI_INFO_HEADER:
//      title, flags (PSUIHDRF_PROPTITLE, PSUIHDRF_NOAPPLYNOW) and instance of
//      the sheet; then PROPSHEETUI_REASON_GET_ICON with a
//      PROPSHEETUI_GETICON_INFO for the caption's icon.
//   3. The sheet runs (PropertySheetW) with the pages added, in the order
//      they were added.
//   4. PROPSHEETUI_REASON_DESTROY with lParam 1 after OK, 0 after Cancel:
//      the functions added first, the caller's function last.
//
// CPSFUNC_SET_RESULT (lParam1 the handle the result is for, lParam2 the
// result) calls the function that added the caller's function with
// PROPSHEETUI_REASON_SET_RESULT and a SETRESULT_INFO; the caller's own
// function is told when nothing added it. The result word gets
// PROPSHEETUI_INFO Result of the caller's function as DESTROY left it, and
// the call answers it too. Every reason and every function call is logged,
// one line each, in C:\standin\compstui.log.
#include "platform/kernel.h"
#include "platform/printui.h"
#include "platform/property_sheets.h"
#include "platform/windows.h"
#include "scenario.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char16_t kLogFile[] = u"C:\\standin\\compstui.log";
constexpr WORD kIconSize = 32;

struct Sheet;

// One sheet function and what it added; its address is the hComPropSheet
// the function is given.
struct SheetFunction {
    Sheet* sheet = nullptr;
    SheetFunction* parent = nullptr;
    PFNPROPSHEETUI function = nullptr;
    PROPSHEETUI_INFO info{};
};

struct Sheet {
    std::vector<std::unique_ptr<SheetFunction>> functions;  // the caller's first
    std::vector<std::pair<HPROPSHEETPAGE, SheetFunction*>> pages;
};

void Log(const std::string& line)
{
    vexl::standin::AppendLog(kLogFile, line);
}

LONG CallReason(SheetFunction& node, WORD reason, LPARAM lParam, const char* name)
{
    const WORD previous = node.info.Reason;
    node.info.Reason = reason;
    const LONG result = node.function(&node.info, lParam);
    Log(std::string("reason ") + name + " -> " + std::to_string(result) + " result " +
        std::to_string(node.info.Result));
    if (reason == PROPSHEETUI_REASON_SET_RESULT) node.info.Reason = previous;
    return result;
}

LONG_PTR ComPropSheetFunction(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2);

// A sheet function's handle is trusted only when it names one of the live sheet's functions.
SheetFunction* FindFunction(HANDLE handle);

SheetFunction& AddFunction(Sheet& sheet, SheetFunction* parent, PFNPROPSHEETUI function, LPARAM lParam)
{
    auto node = std::make_unique<SheetFunction>();
    node->sheet = &sheet;
    node->parent = parent;
    node->function = function;
    node->info.cbSize = sizeof(node->info);
    node->info.Version = 0x0100;
    node->info.hComPropSheet = node.get();
    node->info.pfnComPropSheet = reinterpret_cast<void*>(&ComPropSheetFunction);
    node->info.lParamInit = lParam;
    sheet.functions.push_back(std::move(node));
    return *sheet.functions.back();
}

void DropFunction(Sheet& sheet, SheetFunction* node)
{
    for (auto page = sheet.pages.begin(); page != sheet.pages.end();) {
        if (page->second == node) {
            DestroyPropertySheetPage(page->first);
            page = sheet.pages.erase(page);
        } else {
            ++page;
        }
    }
    std::erase_if(sheet.functions, [node](const auto& held) { return held.get() == node; });
}

std::vector<Sheet*>& LiveSheets()
{
    static std::vector<Sheet*> sheets;
    return sheets;
}

SheetFunction* FindFunction(HANDLE handle)
{
    for (Sheet* sheet : LiveSheets()) {
        for (const auto& node : sheet->functions) {
            if (node.get() == handle) return node.get();
        }
    }
    return nullptr;
}

LONG_PTR AddPage(SheetFunction& node, HPROPSHEETPAGE page)
{
    if (page == nullptr) return 0;
    node.sheet->pages.emplace_back(page, &node);
    return static_cast<LONG_PTR>(node.sheet->pages.size());
}

LONG_PTR SetResult(SheetFunction& node, LPARAM forHandle, LPARAM result)
{
    SheetFunction& told = node.parent != nullptr ? *node.parent : node;
    SETRESULT_INFO info{};
    info.cbSize = sizeof(info);
    info.hSetResult = forHandle != 0 ? reinterpret_cast<HANDLE>(forHandle) : node.info.hComPropSheet;
    info.Result = result;
    return CallReason(told, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info), "set-result");
}

LONG_PTR ComPropSheetFunction(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    SheetFunction* node = FindFunction(handle);
    LONG_PTR answer = 0;
    if (node != nullptr) {
        switch (function) {
        case CPSFUNC_ADD_HPROPSHEETPAGE:
            answer = AddPage(*node, reinterpret_cast<HPROPSHEETPAGE>(lParam1));
            break;
        case CPSFUNC_ADD_PROPSHEETPAGEW:
            if (lParam1 != 0)
                answer = AddPage(*node, CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(lParam1)));
            break;
        case CPSFUNC_ADD_PFNPROPSHEETUIW: {
            const auto added = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
            if (added == nullptr) break;
            SheetFunction& child = AddFunction(*node->sheet, node, added, lParam2);
            if (CallReason(child, PROPSHEETUI_REASON_INIT, lParam2, "init") < 1) {
                DropFunction(*node->sheet, &child);
                break;
            }
            answer = reinterpret_cast<LONG_PTR>(child.info.hComPropSheet);
            break;
        }
        case CPSFUNC_GET_PAGECOUNT:
            answer = static_cast<LONG_PTR>(node->sheet->pages.size());
            break;
        case CPSFUNC_SET_RESULT:
            answer = SetResult(*node, lParam1, lParam2);
            break;
        default:
            break;
        }
    }
    const std::string second = function == CPSFUNC_ADD_PFNPROPSHEETUIW ? std::string(lParam2 != 0 ? "1" : "0")
                                                                        : std::to_string(lParam2);
    Log("function " + std::to_string(function) + " " + std::to_string(lParam1 != 0 ? 1 : 0) + " " + second +
        " -> " + (function == CPSFUNC_ADD_PFNPROPSHEETUIW ? std::to_string(answer != 0 ? 1 : 0)
                                                           : std::to_string(answer)));
    return answer;
}

// The sheet is live (its handles answer) while the call runs.
class LiveSheet {
public:
    explicit LiveSheet(Sheet& sheet) : sheet_(sheet) { LiveSheets().push_back(&sheet); }
    ~LiveSheet() { std::erase(LiveSheets(), &sheet_); }
    LiveSheet(const LiveSheet&) = delete;
    LiveSheet& operator=(const LiveSheet&) = delete;

private:
    Sheet& sheet_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function,
                                                                              LPARAM lParam, LPDWORD result)
{
    if (function == nullptr) return ERR_CPSUI_GETLASTERROR;
    Sheet sheet;
    LiveSheet live(sheet);
    SheetFunction& caller = AddFunction(sheet, nullptr, function, lParam);
    if (CallReason(caller, PROPSHEETUI_REASON_INIT, lParam, "init") < 1) {
        for (const auto& [page, node] : sheet.pages) DestroyPropertySheetPage(page);
        return ERR_CPSUI_GETLASTERROR;
    }

    std::u16string title;
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof(header);
    header.hWndParent = owner;
    CallReason(caller, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header), "header");
    if (header.pTitle != nullptr) title = header.pTitle;
    PROPSHEETUI_GETICON_INFO icon{};
    icon.cbSize = sizeof(icon);
    icon.cxIcon = kIconSize;
    icon.cyIcon = kIconSize;
    CallReason(caller, PROPSHEETUI_REASON_GET_ICON, reinterpret_cast<LPARAM>(&icon), "icon");

    std::vector<HPROPSHEETPAGE> pages;
    for (const auto& [page, node] : sheet.pages) pages.push_back(page);
    PROPSHEETHEADERW sheetHeader{};
    sheetHeader.dwSize = sizeof(sheetHeader);
    sheetHeader.dwFlags = ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0) |
                          ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0);
    sheetHeader.hwndParent = owner;
    sheetHeader.hInstance = header.hInst;
    sheetHeader.pszCaption = title.c_str();
    sheetHeader.nPages = static_cast<UINT>(pages.size());
    sheetHeader.phpage = pages.data();
    // The sheet destroys the pages it was given.
    const INT_PTR outcome = pages.empty() ? 0 : PropertySheetW(&sheetHeader);
    const DWORD sheetError = outcome < 0 ? GetLastError() : 0;
    Log("sheet -> " + std::to_string(outcome));
    if (icon.hIcon != nullptr) DestroyIcon(icon.hIcon);

    // The functions added last are destroyed first.
    for (auto node = sheet.functions.rbegin(); node != sheet.functions.rend(); ++node)
        CallReason(**node, PROPSHEETUI_REASON_DESTROY, outcome > 0 ? 1 : 0, "destroy");
    if (outcome < 0) {
        // The sheet could not be shown (no one to answer it, say): the call
        // fails with the sheet's reason rather than passing for a Cancel.
        if (result != nullptr) *result = static_cast<DWORD>(CPSUI_CANCEL);
        SetLastError(sheetError);
        return ERR_CPSUI_GETLASTERROR;
    }
    const auto answer = static_cast<LONG>(caller.info.Result);
    if (result != nullptr) *result = static_cast<DWORD>(answer);
    return answer;
}
