// The scripted person of the example application: the platform's UI driver
// (its host face) clicks through the printing preferences.
#include "person.h"

#include "platform/property_sheets.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace example {
namespace {

constexpr int kDocumentSize = 2017;  // the Basic page's document size list
constexpr int kCopies = 2048;        // the Basic page's copies field

// The sheet's page that holds both controls, shown.
HWND ShowPageWith(vexl::windows::UiDriver& person, HWND frame, int controlId, int otherId)
{
    for (int index = 0; SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(index), 0); ++index) {
        person.pumpUntilIdle();
        HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
        if (page != nullptr && GetDlgItem(page, controlId) != nullptr && GetDlgItem(page, otherId) != nullptr)
            return page;
    }
    return nullptr;
}

}  // namespace

void ScriptPerson()
{
    // The person stays for the rest of the program.
    static std::unique_ptr<vexl::windows::UiDriver> person;
    person = std::make_unique<vexl::windows::UiDriver>();
    vexl::windows::UiDriver& ui = *person;
    ui.answerMessageBoxesByDefault(true);
    ui.onDialogCaption(vexl::windows::UiDriver::propertiesCaption(u"VEXL Demo"), [&ui](HWND frame) {
        if (HWND page = ShowPageWith(ui, frame, kDocumentSize, kCopies)) {
            HWND list = GetDlgItem(page, kDocumentSize);
            const std::vector<std::u16string> rows = ui.rowTexts(list);
            const auto a5 = std::find(rows.begin(), rows.end(), u"A5");
            if (a5 != rows.end()) ui.selectRow(list, static_cast<int>(a5 - rows.begin()));
            ui.pumpUntilIdle();
            HWND copies = GetDlgItem(page, kCopies);
            ui.setFocus(copies);
            SendMessageW(copies, EM_SETSEL, 0, -1);
            ui.type(copies, u"3");
            ui.setFocus(page);
            ui.pumpUntilIdle();
        }
        ui.pressButton(frame, IDOK);
    });
}

}  // namespace example
