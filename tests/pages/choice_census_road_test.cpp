// Every choice the document sheet offers reaches the printer: on a printer
// added with AddPrinterW, in both languages, each choice of every page of
// the document sheet and of every dialog a page's button opens (every row
// of every list, every radio button, every check box, as the package's page
// tables and description name them) is made alone, the sheet closed with
// OK and a page printed; its job, decoded by vexl-dump, must differ from the
// job of a sheet closed with nothing changed. A choice whose job stays the
// same must stand in the short table of choices that are not the printer's
// matter, with its reason; a control the page greys or hides is not
// offered and is passed over. A new option of the package without a
// command fails here. The device sheet's settings, and those of the dialogs
// its buttons open, are held to the job of the printer's own DEVMODE the
// same way.
#include "added_printer_sheet.h"
#include "support/choice_census.h"

#include "platform/commctrl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

struct LanguageCase {
    UiLanguage language;
    const char* name;
    const char16_t* subSheetCaption;  // the sheet the finishing page's "Covers and marks..." opens
    short otherRegionsPaper;          // the paper the device sheet's region fit prints on the machine's own
};

const LanguageCase kLanguages[] = {
    {UiLanguage::US, "us", u"Covers and Marks", DMPAPER_A4},
    {UiLanguage::GM, "gm", u"Deck- und Trennblätter", DMPAPER_LETTER},
};

// The device settings that act on a document of the other region's paper
// only: their job is that of such a document.
const char* const kActOnTheOtherRegionsPaper[] = {"rdmExtOutput2A4Fit"};

constexpr WORD kPaperCombo = 2017;  // the paper size beside the print size

// How many rows a choice control offers and which one it shows: a check
// box one (its click), a radio button one unless it is chosen already.
void RowsOf(HWND window, const census::Choice& choice, int& rows, int& shown)
{
    rows = 1;
    shown = -1;
    if (choice.kind == census::Kind::Radio) {
        if (SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED) shown = 0;
    } else if (choice.kind == census::Kind::Row) {
        rows = static_cast<int>(SendMessageW(window, choice.combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
        shown = static_cast<int>(SendMessageW(window, choice.combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
    }
}

std::string RowText(HWND window, const census::Choice& choice, int row)
{
    std::u16string text(512, u'\0');
    if (choice.kind != census::Kind::Row) {
        text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), 511)));
    } else {
        const LRESULT length = SendMessageW(window, choice.combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(row),
                                            reinterpret_cast<LPARAM>(text.data()));
        text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    }
    std::string narrow;
    for (const char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

class ChoiceCensusRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Census"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    // The listing of a page printed with the DEVMODE.
    std::string JobOf(const std::vector<std::uint8_t>& devmode)
    {
        host::JobOptions options;
        options.driverPath = std::u16string(kDriverFolder) + u"\\TZ16E100.DLL";
        options.interfacePath = std::u16string(kDriverFolder) + u"\\TZ16E130.DLL";
        options.printerName = addedName_;
        options.devmode = devmode;
        options.reportEveryCall = false;
        const host::Page page = host::PageBuilder().Rectangle(RECTL{100, 100, 400, 300}, 0).Build();
        const host::JobReport report = host::PrintJob(options, {page});
        EXPECT_TRUE(report.completed) << report.failure;
        const std::filesystem::path job = machine::HostPath(u"C:\\standin\\spool\\job-1.bin");
        std::ifstream file(job, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        file.close();
        std::error_code error;
        std::filesystem::remove(job, error);
        const dump::DecodeResult decoded = dump::DecodeJobStream(bytes);
        EXPECT_TRUE(decoded.ok()) << (decoded.violation ? decoded.violation->detail : std::string());
        return census::WithoutClock(decoded.listing);
    }

    // The choice's control, where the census finds it: on the page, or in
    // the dialog (or covers sheet) the page's launcher opens. The action runs
    // on it; then the dialog is closed with OK.
    void OnChoiceSurface(HWND frame, const census::Choice& choice, const std::function<void(HWND surface)>& act)
    {
        HWND page = ShowSheetPage(frame, static_cast<WORD>(choice.page));
        ASSERT_NE(page, nullptr);
        if (choice.dialog == 0) {
            act(page);
            return;
        }
        bool opened = false;
        const auto inside = [&](HWND dialog) {
            opened = true;
            if (choice.subSheet) {
                HWND subPage = ShowSheetPage(dialog, static_cast<WORD>(choice.dialog));
                if (subPage != nullptr) act(subPage);
                if (IsWindow(dialog)) PressSheetButton(dialog, PSBTN_OK);
                return;
            }
            act(dialog);
            if (IsWindow(dialog)) ui_.pressButton(dialog, IDOK);
        };
        if (choice.subSheet)
            ui_.onDialogCaption(GetParam().subSheetCaption, inside);
        else
            ui_.onDialog(choice.dialog, inside);
        HWND launcher = Control(page, static_cast<WORD>(choice.launcher));
        if (launcher == nullptr || !ui_.visible(launcher) || !ui_.enabled(launcher)) return;
        Click(page, static_cast<WORD>(choice.launcher));
        EXPECT_TRUE(opened) << census::Name(choice) << ": its launcher opened nothing";
    }

    // The listing of a page printed with the printer's DEVMODE, on the paper
    // given (0: the DEVMODE's own), the printer's name left out.
    std::string JobOfPrinter(std::vector<std::uint8_t> devmode, short paper = 0)
    {
        if (paper != 0) {
            auto* fields = reinterpret_cast<DEVMODEW*>(devmode.data());
            fields->dmFields |= DM_PAPERSIZE;
            fields->dmPaperSize = paper;
        }
        std::string listing = JobOf(devmode);
        const std::string name(addedName_.begin(), addedName_.end());
        for (std::size_t at = listing.find(name); at != std::string::npos; at = listing.find(name, at))
            listing.replace(at, name.size(), "<printer>");
        return listing;
    }

    // The paper of the document a device setting shows itself on (0: the printer's own).
    short DocumentPaper(const census::Choice& choice) const
    {
        for (const char* item : kActOnTheOtherRegionsPaper)
            if (choice.item == item) return GetParam().otherRegionsPaper;
        return 0;
    }

    // What the sheet hands back after the script, closed with OK.
    std::vector<std::uint8_t> HandedBack(const std::function<void(HWND frame)>& script)
    {
        return ChooseAndOkOn(PrinterDevmode(), script);
    }
};

TEST_P(ChoiceCensusRoad, EveryChoiceOfTheDocumentSheetChangesTheJobOrIsNotThePrintersMatter)
{
    const std::vector<census::Choice> controls = census::DocumentSheetChoices();
    ASSERT_FALSE(controls.empty());
    const std::vector<std::uint8_t> unchanged = HandedBack([](HWND) {});
    const std::string unchangedJob = JobOf(unchanged);

    std::vector<std::string> silent;
    std::vector<std::string> tabledButChanging;
    int made = 0;
    // What each control offers as the sheet opens, looked at in one sheet
    // a page or dialog: its rows and the row it shows; a greyed or hidden
    // control offers nothing.
    struct Offer {
        int rows = 0;
        int shown = -1;
    };
    std::map<std::size_t, Offer> offers;
    for (std::size_t first = 0; first < controls.size();) {
        std::size_t end = first;
        while (end < controls.size() && census::SameSurface(controls[end], controls[first])) ++end;
        HandedBack([&](HWND frame) {
            OnChoiceSurface(frame, controls[first], [&](HWND surface) {
                for (std::size_t at = first; at < end; ++at) {
                    HWND window = Control(surface, static_cast<WORD>(controls[at].control));
                    if (window == nullptr || !ui_.visible(window) || !ui_.enabled(window)) continue;
                    RowsOf(window, controls[at], offers[at].rows, offers[at].shown);
                }
            });
            if (IsWindow(frame)) PressSheetButton(frame, PSBTN_CANCEL);
        });
        first = end;
    }
    for (const auto& [at, offer] : offers) {
        const census::Choice& control = controls[at];
        const int rows = offer.rows, shown = offer.shown;
        for (int row = 0; row < rows; ++row) {
            if (row == shown) continue;
            std::string label;
            bool documentsPaper = false;
            const std::vector<std::uint8_t> devmode = HandedBack([&](HWND frame) {
                OnChoiceSurface(frame, control, [&](HWND surface) {
                    HWND window = Control(surface, static_cast<WORD>(control.control));
                    if (window == nullptr) return;
                    label = RowText(window, control, row);
                    // A print size of the document's own paper prints the document as it is.
                    HWND paper = Control(surface, kPaperCombo);
                    const census::Choice paperChoice{0, 0, 0, false, kPaperCombo, census::Kind::Row, true, "", ""};
                    documentsPaper = control.item == "rdmOutPaperSize" && paper != nullptr &&
                                     RowText(paper, paperChoice, static_cast<int>(SendMessageW(paper, CB_GETCURSEL, 0, 0))) == label;
                    if (control.kind == census::Kind::Row)
                        SelectRow(surface, static_cast<WORD>(control.control), row);
                    else
                        Click(surface, static_cast<WORD>(control.control));
                });
            });
            if (devmode == unchanged || documentsPaper) continue;  // nothing was chosen that the job could show
            ++made;
            const std::string name = census::Name(control) + " \"" + label + "\"";
            const bool changed = JobOf(devmode) != unchangedJob;
            const census::Exception* exception = census::FindException(control.item);
            if (!changed && exception == nullptr) silent.push_back(name);
            if (changed && exception != nullptr) tabledButChanging.push_back(name);
        }
        // The printer keeps the print type a sheet's OK sent, so the next sheet would open on the last
        // one tried: the type shown at first is chosen again before the next control is tried.
        if (control.item == "rdmPrnMethod" && shown >= 0)
            HandedBack([&](HWND frame) {
                OnChoiceSurface(frame, control, [&](HWND surface) {
                    if (Control(surface, static_cast<WORD>(control.control)) != nullptr)
                        SelectRow(surface, static_cast<WORD>(control.control), shown);
                });
            });
    }
    EXPECT_GT(made, 0);
    EXPECT_TRUE(silent.empty()) << "choices that leave the job as it was:\n  " << census::Joined(silent);
    EXPECT_TRUE(tabledButChanging.empty())
        << "choices tabled as not the printer's matter that do change the job:\n  "
        << census::Joined(tabledButChanging);
}

// Every setting of the device sheet and of the dialogs its buttons open:
// each choice made alone on a printer added for it, the sheet closed with
// OK; the page printed with the printer's own DEVMODE must differ from a
// new printer's, or the setting stands in the device table with its reason.
TEST_P(ChoiceCensusRoad, EveryChoiceOfTheDeviceSheetChangesTheJobOrIsNotInTheJob)
{
    const std::vector<census::Choice> controls = census::DeviceSheetChoices();
    ASSERT_FALSE(controls.empty());
    struct Offer {
        int rows = 0;
        int shown = -1;
    };
    std::map<std::size_t, Offer> offers;
    for (std::size_t first = 0; first < controls.size();) {
        std::size_t end = first;
        while (end < controls.size() && census::SameSurface(controls[end], controls[first])) ++end;
        OnDeviceSheet([&](HWND frame) {
            OnChoiceSurface(frame, controls[first], [&](HWND surface) {
                for (std::size_t at = first; at < end; ++at) {
                    HWND window = Control(surface, static_cast<WORD>(controls[at].control));
                    if (window == nullptr || !ui_.visible(window) || !ui_.enabled(window)) continue;
                    RowsOf(window, controls[at], offers[at].rows, offers[at].shown);
                }
            });
        });
        first = end;
    }
    std::vector<std::string> silent;
    std::vector<std::string> tabledButChanging;
    int printer = 0;
    for (const auto& [at, offer] : offers) {
        const census::Choice& control = controls[at];
        for (int row = 0; row < offer.rows; ++row) {
            if (row == offer.shown) continue;
            ClosePrinter(added_);
            ASSERT_NE(AddSpoolerPrinter(u"Census " + std::u16string(1, static_cast<char16_t>(u'A' + printer % 26)) +
                                        std::u16string(1, static_cast<char16_t>(u'A' + printer / 26))),
                      nullptr);
            ++printer;
            const short paper = DocumentPaper(control);
            const std::string before = JobOfPrinter(PrinterDevmode(), paper);
            std::string label;
            OnDeviceSheet(
                [&](HWND frame) {
                    OnChoiceSurface(frame, control, [&](HWND surface) {
                        HWND window = Control(surface, static_cast<WORD>(control.control));
                        if (window == nullptr) return;
                        label = RowText(window, control, row);
                        if (control.kind == census::Kind::Row)
                            SelectRow(surface, static_cast<WORD>(control.control), row);
                        else
                            Click(surface, static_cast<WORD>(control.control));
                    });
                },
                true);
            const bool changed = JobOfPrinter(PrinterDevmode(), paper) != before;

            const std::string name = census::Name(control) + " \"" + label + "\"";
            const census::Exception* exception = census::FindIn(census::kDeviceSettingsNotInTheJob, control);
            if (!changed && exception == nullptr) silent.push_back(name);
            if (changed && exception != nullptr) tabledButChanging.push_back(name);
        }
    }
    EXPECT_GT(printer, 0);
    EXPECT_TRUE(silent.empty()) << "device settings that leave the job as it was:\n  " << census::Joined(silent);
    EXPECT_TRUE(tabledButChanging.empty()) << "device settings tabled as not in the job that change it:\n  "
                                           << census::Joined(tabledButChanging);
}

INSTANTIATE_TEST_SUITE_P(Languages, ChoiceCensusRoad, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
