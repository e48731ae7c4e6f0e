// The device sheet of a printer added with AddPrinterW speaks the language
// of the machine it was added on, as the document sheet does: its pages and
// the messages they show, the first time it opens and after either sheet
// was closed with OK.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kInitialPage = 1010;
constexpr WORD kPrintableArea = 2152;
constexpr int kLabelOffset = 20000;  // a control's label has the control's id plus this

struct Language {
    UiLanguage language;
    const char* name;
    const char16_t* printableAreaNotice;  // the notice a new printable area brings
};

const Language kLanguages[] = {
    {UiLanguage::US, "us", u"The printable area takes effect after the printer is restarted."},
    {UiLanguage::GM, "gm", u"Der Druckbereich gilt nach einem Neustart des Druckers."},
};

// A text of each page of the device sheet, in both languages.
struct PageText {
    WORD page;
    WORD control;
    const char16_t* us;
    const char16_t* gm;
};

const PageText kPageTexts[] = {
    {1008, kLabelOffset + 2365, u"User code:", u"Benutzercode:"},
    {1009, 2380, u"TrueType fonts", u"TrueType-Schriften"},
    {1010, kLabelOffset + kPrintableArea, u"Printable area:", u"Druckbereich:"},
    {1010, 2160, u"Get from printer", u"Vom Drucker abrufen"},
    {1011, kLabelOffset + 2164, u"Installed options:", u"Installierte Optionen:"},
    {1015, kLabelOffset + 2193, u"Output tray 1:", u"Ausgabefach 1:"},
    {4019, kLabelOffset + 2988, u"Network key:", u"Netzwerkschl\u00fcssel:"},
};

class DeviceSheetLanguageRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Atelier"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    // Each page's text in the machine's language, and the notice of a new
    // printable area.
    void LookAtDeviceSheet(const std::string& picture)
    {
        const bool german = GetParam().language == UiLanguage::GM;
        OnDeviceSheet(
            [&](HWND frame) {
                for (const PageText& text : kPageTexts) {
                    HWND page = ShowSheetPage(frame, text.page);
                    ASSERT_NE(page, nullptr) << text.page;
                    EXPECT_EQ(ui_.text(Control(page, text.control)), german ? text.gm : text.us)
                        << "page " << text.page << " control " << text.control;
                }
                HWND initial = ShowSheetPage(frame, kInitialPage);
                WritePng(frame, "device-sheet-language-" + std::string(GetParam().name) + "-" + picture);
                const std::size_t before = ui_.messageBoxLog().size();
                HWND area = Control(initial, kPrintableArea);
                ui_.selectRow(area, ui_.cursel(area) == 0 ? 1 : 0);
                Pump();
                ASSERT_EQ(ui_.messageBoxLog().size(), before + 1);
                EXPECT_EQ(ui_.messageBoxLog().back().text, GetParam().printableAreaNotice);
            },
            false);
    }
};

// The device sheet first; after the document sheet's OK; after its own OK.
TEST_P(DeviceSheetLanguageRoad, TheDeviceSheetSpeaksTheMachinesLanguage)
{
    LookAtDeviceSheet("first");
    ChooseAndOkOn(PrinterDevmode(), [](HWND) {});
    LookAtDeviceSheet("after-document-sheet");
    OnDeviceSheet([](HWND) {}, true);
    LookAtDeviceSheet("after-its-own-ok");
}

INSTANTIATE_TEST_SUITE_P(Languages, DeviceSheetLanguageRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
