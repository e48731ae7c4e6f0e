// The preset manager as a person meets it on the document sheet of a
// printer added through the spooler: names refused in its edits.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr const WCHAR* kPrinter = u"Desk";

class PresetManagerRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(kPrinter), nullptr);
        in_ = PrinterDevmode();
    }

    // The manager opened from the basic page; the script runs in it, then Close.
    void InManager(HWND basic, std::function<void(HWND manager)> script)
    {
        bool opened = false;
        ui_.onDialog(1007, [&](HWND manager) {
            opened = true;
            script(manager);
            if (IsWindow(manager)) ui_.pressButton(manager, IDCLOSE);
        });
        Click(basic, 2037);
        EXPECT_TRUE(opened);
    }
    std::vector<std::uint8_t> in_;
};

// Leaving the manager's name edit with a name it cannot keep never makes the
// two edits hand the focus back and forth: an empty name is refused once,
// with its message, and the name edit keeps the focus.
TEST_F(PresetManagerRoad, ANameRefusedInTheManagerIsRefusedOnceAndKeepsTheFocus)
{
    struct Case {
        const char* label;
        std::u16string name;
        bool refused;
    };
    const Case cases[] = {{"empty", u"", true},
                          {"over-long", std::u16string(80, u'x'), false},
                          {"foreign script", u"会議 Ωmega", false}};
    ChooseAndOkOn(in_, [&](HWND frame) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        InManager(basic, [&](HWND manager) {
            SelectRow(manager, 2139, 1);
            HWND name = Control(manager, 2145);
            HWND comment = Control(manager, 2146);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.label);
                ui_.setFocus(name);
                SetWindowTextW(name, c.name.c_str());
                SendMessageW(manager, WM_COMMAND, MAKEWPARAM(2145, EN_CHANGE), reinterpret_cast<LPARAM>(name));
                const std::size_t boxes = ui_.messageBoxLog().size();
                ui_.click(comment);
                Pump();
                ASSERT_TRUE(IsWindow(manager));
                EXPECT_LE(ui_.messageBoxLog().size(), boxes + 1);
                if (c.refused) {
                    ASSERT_EQ(ui_.messageBoxLog().size(), boxes + 1);
                    EXPECT_EQ(ui_.messageBoxLog().back().text, u"Enter a name for the preset.");
                    EXPECT_EQ(ui_.focus(), name);
                }
            }
            ui_.setFocus(name);
            SetWindowTextW(name, u"Two-sided");
            SendMessageW(manager, WM_COMMAND, MAKEWPARAM(2145, EN_CHANGE), reinterpret_cast<LPARAM>(name));
        });
    });
}

}  // namespace
}  // namespace vexl::test
