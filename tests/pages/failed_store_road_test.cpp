// A sheet whose settings cannot be stored tells the person, on a printer
// added with AddPrinterW on a machine of each language: OK on a full disk
// shows what happened, why in the system's words and what to do, the sheet
// stays open with what the person set, and no file changes; OK once there is
// room again keeps the settings, and Cancel keeps those the printer had. A
// user who may not administer the printer has nothing to store: his OK
// closes the sheet without a word.
#include "added_printer_sheet.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vexl::test {
namespace {

constexpr WORD kDevicePage = 1010;
constexpr WORD kUserId = 2241;
constexpr WORD kBasicPage = 1002;
constexpr WORD kPrintTypeCombo = 2041;

struct Language {
    UiLanguage language;
    const char* name;
    std::u16string notStored;  // what the message says first
    std::u16string diskFull;   // the system's words for a full disk
    std::u16string lockedPrint;
};

const Language kLanguages[] = {
    {UiLanguage::US, "us",
     u"The settings could not be stored, so the printer keeps the ones it had. Make room on the disk, or let the "
     u"settings files be written, and press OK again.",
     u"The disk is full.", u"Locked print"},
    {UiLanguage::GM, "gm",
     u"Die Einstellungen konnten nicht gespeichert werden; der Drucker beh\u00e4lt die bisherigen. Schaffen Sie Platz "
     u"auf dem Datentr\u00e4ger oder geben Sie die Einstellungsdateien zum Schreiben frei, und klicken Sie erneut auf "
     u"OK.",
     u"Der Datentr\u00e4ger ist voll.", u"Vertraulicher Druck"},
};

void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.name;
}

// What the person does after the message: OK again once the disk has room,
// or Cancel on the still full disk.
enum class Then { FreeAndOk, Cancel };

struct Ending {
    Then then;
    const char* name;
};

// Cancel first: the printer then still has what it had for the OK after it.
const Ending kEndings[] = {{Then::Cancel, "cancel"}, {Then::FreeAndOk, "free-and-ok"}};

class FailedStoreRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }
    void TearDown() override
    {
        disks_.clear();
        AddedPrinterSheet::TearDown();
    }

    // The printer's file and the settings INI's folder each on a small disk
    // of its own; false (the test skips) where none can be mounted.
    bool MountSmallDisks()
    {
        if (::geteuid() != 0) return false;
        for (const std::filesystem::path& folder :
             {machine::Root() / "spooler" / "printers", machine::HostPath(u"C:\\_vexl")}) {
            disks_.push_back(std::make_unique<SmallDisk>(folder));
            if (!disks_.back()->mounted()) return false;
        }
        return true;
    }
    void FillDisks()
    {
        for (const auto& disk : disks_) disk->Fill();
    }
    void FreeDisks()
    {
        for (const auto& disk : disks_) disk->Free();
    }
    std::vector<std::map<std::string, std::string>> DiskFiles() const
    {
        std::vector<std::map<std::string, std::string>> files;
        for (const auto& disk : disks_) files.push_back(disk->Files());
        return files;
    }

    // The message boxes shown since `before`.
    std::vector<windows::MessageBoxRecord> BoxesSince(std::size_t before) const
    {
        const auto& log = ui_.messageBoxLog();
        return {log.begin() + static_cast<std::ptrdiff_t>(before), log.end()};
    }

    // The message says what happened and what to do, then why; it is the
    // printer's, with the warning's icon and one OK.
    void ExpectTheStoreFailureSaid(const std::vector<windows::MessageBoxRecord>& boxes)
    {
        const Language& lang = GetParam();
        ASSERT_EQ(boxes.size(), 1u);
        const std::u16string& text = boxes[0].text;
        EXPECT_EQ(text.compare(0, lang.notStored.size(), lang.notStored), 0);
        EXPECT_NE(text.find(lang.diskFull), std::u16string::npos);
        EXPECT_EQ(boxes[0].caption, addedName_);
        EXPECT_EQ(boxes[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_EQ(boxes[0].style & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    }

    std::string Picture(const std::string& name) const { return name + "-" + GetParam().name; }

    // The device sheet with the person's script, which closes it.
    void OnOwnDeviceSheet(const std::function<void(HWND frame)>& script)
    {
        bool opened = false;
        ui_.onDialogCaption(SheetCaption(addedName_), [&](HWND frame) {
            opened = true;
            script(frame);
        });
        EXPECT_TRUE(PrinterPropertiesW(nullptr, added_));
        EXPECT_TRUE(opened);
    }

    std::u16string UserIdShown()
    {
        std::u16string shown;
        OnOwnDeviceSheet([&](HWND frame) {
            shown = ui_.text(Control(ShowSheetPage(frame, kDevicePage), kUserId));
            PressSheetButton(frame, PSBTN_CANCEL);
        });
        return shown;
    }

    std::vector<std::unique_ptr<SmallDisk>> disks_;
};

TEST_P(FailedStoreRoad, TheDeviceSheetOnAFullDiskSaysSoStaysOpenAndKeepsNothing)
{
    if (!MountSmallDisks()) GTEST_SKIP() << "a small filesystem is mounted only by root, where it can be";
    const std::u16string before = UserIdShown();
    ASSERT_NE(before, u"Tanaka");
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        std::vector<windows::MessageBoxRecord> boxes;
        ui_.onMessageBoxUp([&](HWND box) { WritePng(box, Picture("store-failed-box")); });
        OnOwnDeviceSheet([&](HWND frame) {
            Type(ShowSheetPage(frame, kDevicePage), kUserId, u"Tanaka");
            FillDisks();
            const auto files = DiskFiles();
            const std::size_t shown = ui_.messageBoxLog().size();
            PressSheetButton(frame, PSBTN_OK);
            Pump();
            boxes = BoxesSince(shown);
            EXPECT_TRUE(DiskFiles() == files) << "a file changed";
            HWND page = ShowSheetPage(frame, kDevicePage);
            EXPECT_EQ(ui_.text(Control(page, kUserId)), u"Tanaka") << "the sheet keeps what the person set";
            WritePng(frame, Picture("store-failed-sheet-1010"));
            if (ending.then == Then::FreeAndOk) {
                FreeDisks();
                PressSheetButton(frame, PSBTN_OK);
            } else {
                PressSheetButton(frame, PSBTN_CANCEL);
            }
        });
        ui_.onMessageBoxUp(nullptr);
        ExpectTheStoreFailureSaid(boxes);
        FreeDisks();
        // The OK after the failed one went through only on a sheet that stayed open.
        EXPECT_EQ(UserIdShown(), ending.then == Then::FreeAndOk ? u"Tanaka" : before);
    }
}

// The print type chosen on the document sheet is kept for the printer with
// the other settings: on a full disk OK says so and keeps the sheet open,
// and nothing of the print type is kept until a store succeeds.
TEST_P(FailedStoreRoad, TheDocumentSheetsPrintTypeOnAFullDiskIsSaidAndNotLost)
{
    const Language& lang = GetParam();
    if (!MountSmallDisks()) GTEST_SKIP() << "a small filesystem is mounted only by root, where it can be";
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        std::vector<windows::MessageBoxRecord> boxes;
        ui_.onDialog(1019, [&](HWND dialog) { GivePrintTypeDetailsAndOk(ui_, dialog); });
        const LONG answer = RunAddedSheet(out, in, [&](HWND frame) {
            HWND basic = ShowSheetPage(frame, kBasicPage);
            Select(basic, kPrintTypeCombo, lang.lockedPrint);
            FillDisks();
            const auto files = DiskFiles();
            const std::size_t shown = ui_.messageBoxLog().size();
            PressSheetButton(frame, PSBTN_OK);
            Pump();
            boxes = BoxesSince(shown);
            EXPECT_TRUE(DiskFiles() == files) << "a file changed";
            basic = ShowSheetPage(frame, kBasicPage);
            EXPECT_EQ(ui_.text(Control(basic, kPrintTypeCombo)), lang.lockedPrint);
            WritePng(frame, Picture("store-failed-sheet-1002"));
            if (ending.then == Then::FreeAndOk) {
                FreeDisks();
                ui_.onDialog(1019, [&](HWND dialog) { GivePrintTypeDetailsAndOk(ui_, dialog); });
                PressSheetButton(frame, PSBTN_OK);
            } else {
                PressSheetButton(frame, PSBTN_CANCEL);
            }
        });
        ExpectTheStoreFailureSaid(boxes);
        FreeDisks();
        const bool kept = ending.then == Then::FreeAndOk;
        EXPECT_EQ(answer, kept ? IDOK : IDCANCEL);
        if (kept) {
            EXPECT_EQ(ValueIn(out, rdmPrnMethod), 1u) << "the sheet hands back locked print";
        } else {
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t byte) { return byte == 0; }))
                << "the caller's DEVMODE was written by a store that failed";
        }
        // The printer keeps the print type: a sheet opened later starts from it.
        std::u16string next;
        OnDocumentSheet([&](HWND frame) { next = ui_.text(Control(ShowSheetPage(frame, kBasicPage), kPrintTypeCombo)); });
        EXPECT_EQ(next == lang.lockedPrint, kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FailedStoreRoad, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
