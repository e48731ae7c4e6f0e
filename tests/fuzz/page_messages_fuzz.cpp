// Window messages a page of the document sheet may get from anywhere:
// commands and notifications with any id and code, made-up window handles,
// scroll codes, timers and colour requests, sent to every page's procedure
// while the sheet is up. Notifications carry a block large enough for any
// notification record, filled from the input.
#include "fuzz_support.h"
#include "sheet_support.h"

#include "platform/property_sheets.h"
#include "platform/spooler_driver.h"
#include "support/integration_fixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace vexl;

namespace {

constexpr std::size_t kNotifyBlock = 512;
constexpr int kMostMessages = 64;

// A window handle of the input's choosing: a control of the page, the page,
// the frame, nothing or a made-up value.
HWND PickWindow(fuzz::InputReader& input, HWND frame, HWND page)
{
    const std::uint8_t pick = input.Byte();
    switch (pick % 5) {
    case 0: return GetDlgItem(page, static_cast<int>(input.Le16()));
    case 1: return page;
    case 2: return frame;
    case 3: return nullptr;
    default: return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(input.Le32()));
    }
}

void SendHostileMessage(fuzz::InputReader& input, HWND frame, HWND page)
{
    const std::uint8_t kind = input.Byte();
    const WORD id = input.Le16();
    const WORD code = input.Le16();
    switch (kind % 6) {
    case 0:
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(PickWindow(input, frame, page)));
        break;
    case 1: {
        std::uint8_t block[kNotifyBlock] = {};
        const std::string_view bytes = input.Bytes(input.Byte());
        std::memcpy(block, bytes.data(), std::min(bytes.size(), sizeof block));
        NMHDR header{};
        header.hwndFrom = PickWindow(input, frame, page);
        header.idFrom = id;
        header.code = static_cast<UINT>(static_cast<std::int16_t>(code));
        std::memcpy(block, &header, sizeof header);
        SendMessageW(page, WM_NOTIFY, id, reinterpret_cast<LPARAM>(block));
        break;
    }
    case 2:
        SendMessageW(page, code & 1 ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code >> 1, id),
                     reinterpret_cast<LPARAM>(PickWindow(input, frame, page)));
        break;
    case 3:
        SendMessageW(page, WM_TIMER, id, 0);
        break;
    case 4: {
        HWND control = PickWindow(input, frame, page);
        HDC dc = GetDC(page);
        SendMessageW(page, WM_CTLCOLORMSGBOX + code % 7, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
        ReleaseDC(page, dc);
        break;
    }
    default:
        SendMessageW(page, code & 1 ? WM_SETFOCUS : WM_KILLFOCUS,
                     reinterpret_cast<WPARAM>(PickWindow(input, frame, page)), 0);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InstallSheetLibraries();
    fuzz::InputReader input(data, size);
    HANDLE printer = test::OpenDriverPrinter();
    if (printer == nullptr) return 0;
    std::u16string name = test::kPrinterName;
    const LONG needed = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    if (needed > 0) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(needed));
        fuzz::RunDocumentProperties(printer, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, [&](HWND frame) {
            const std::vector<HWND> pages = fuzz::SheetPages(frame);
            for (int sent = 0; sent < kMostMessages && !input.empty() && !pages.empty() && IsWindow(frame); ++sent) {
                const std::size_t index = input.Byte() % pages.size();
                HWND page = pages[index];
                if (!IsWindow(page)) continue;
                SendMessageW(frame, PSM_SETCURSEL, index, 0);
                SendHostileMessage(input, frame, page);
            }
            fuzz::PressSheetButton(frame, input.Byte() & 1 ? PSBTN_OK : PSBTN_CANCEL);
        });
    }
    ClosePrinter(printer);
    return 0;
}
