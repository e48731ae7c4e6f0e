// The installed options of a printer added through the spooler, as an
// administrator sets them on the device sheet's options page and as
// applications and people meet them afterwards: a tray is offered (the
// capabilities, the document sheet's paper sources, an application's
// DEVMODE, the job) only while its tray unit is installed, and collation
// only while the printer has the memory to collate in.
#include "added_printer_sheet.h"

#include "platform/commctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr WORD kOptionList = 2164;
constexpr WORD kTrayView = 2166;
constexpr WORD kPaperSourceCombo = 2007;  // the basic page's paper source
constexpr WORD kSortCombo = 2117;         // the finishing page's sort

constexpr std::uint32_t kTwoTrayKey = 143;    // "Paper tray 2"
constexpr std::uint32_t kFourTrayKey = 446;   // "Paper trays 2 to 4"
constexpr std::uint32_t kMemory96Key = 348;   // "Memory 96 MB"
constexpr LPARAM kTray2Row = 13625;             // the tray list's rows: the trays' options
constexpr LPARAM kTray4Row = 13627;

class InstalledOptionsRoad : public AddedPrinterSheet {
protected:
    void SetUp() override
    {
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Office"), nullptr);
    }

    // The device sheet of the added printer: the options page, a click on
    // each option's row, OK. The tray list's rows after the clicks.
    std::vector<LPARAM> InstallOnDeviceSheet(std::vector<std::uint32_t> keys)
    {
        std::vector<LPARAM> trays;
        bool opened = false;
        ui_.onDialogCaption(SheetCaption(addedName_), [&](HWND frame) {
            opened = true;
            HWND page = ShowSheetPage(frame, 1011);
            for (std::uint32_t key : keys) ClickOption(page, key);
            trays = ListViewRowData(Control(page, kTrayView));
            WritePng(page, "installed-options-1011");
            PressSheetButton(frame, PSBTN_OK);
        });
        EXPECT_TRUE(PrinterPropertiesW(nullptr, added_));
        EXPECT_TRUE(opened);
        return trays;
    }


    // The tray labels the device sheet's tray page shows, top to bottom.
    std::vector<std::u16string> TrayPageLabels(const std::string& picture)
    {
        std::vector<std::pair<LONG, std::u16string>> shown;
        ui_.onDialogCaption(SheetCaption(addedName_), [&](HWND frame) {
            HWND page = ShowSheetPage(frame, 1010);
            for (const WORD id : {2410, 2411, 2412, 2413, 2538, 2539, 2540, 2566, 2770}) {
                HWND label = Control(page, id);
                if (label != nullptr && IsWindowVisible(label)) shown.emplace_back(ui_.rect(label).top, ui_.text(label));
            }
            WritePng(frame, picture);
            PressSheetButton(frame, PSBTN_CANCEL);
        });
        EXPECT_TRUE(PrinterPropertiesW(nullptr, added_));
        std::sort(shown.begin(), shown.end());
        std::vector<std::u16string> texts;
        for (const auto& label : shown) texts.push_back(label.second);
        return texts;
    }

    void ClickOption(HWND page, std::uint32_t key)
    {
        HWND list = Control(page, kOptionList);
        const std::vector<ULONG_PTR> keys = ui_.rowData(list);
        const auto at = std::find(keys.begin(), keys.end(), key);
        ASSERT_NE(at, keys.end()) << "no row for option " << key;
        RECT area{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(at - keys.begin()), reinterpret_cast<LPARAM>(&area));
        ui_.click(list, area.left + 4, (area.top + area.bottom) / 2);
        Pump();
    }

    std::vector<WORD> Bins()
    {
        const int count = DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_BINS, nullptr, nullptr);
        std::vector<WORD> bins(static_cast<std::size_t>(std::max(count, 0)));
        EXPECT_EQ(DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_BINS, reinterpret_cast<LPWSTR>(bins.data()),
                                      nullptr),
                  count);
        return bins;
    }

    std::vector<std::u16string> BinNames()
    {
        const int count = DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_BINNAMES, nullptr, nullptr);
        std::vector<WCHAR> slots(static_cast<std::size_t>(std::max(count, 0)) * 24 + 1, 0);
        DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_BINNAMES, slots.data(), nullptr);
        std::vector<std::u16string> names;
        for (int i = 0; i < count; ++i) names.emplace_back(slots.data() + i * 24);
        return names;
    }

    // The rows of a list of the document sheet, as a person opens it from
    // the application; the sheet is then cancelled.
    std::vector<std::u16string> DocumentSheetRows(WORD pageId, WORD controlId)
    {
        std::vector<std::uint8_t> in = PrinterDevmode();
        std::vector<std::uint8_t> out(in.size(), 0);
        std::vector<std::u16string> rows;
        RunAddedSheet(out, in, [&](HWND frame) {
            rows = ui_.rowTexts(Control(ShowSheetPage(frame, pageId), controlId));
            PressSheetButton(frame, PSBTN_CANCEL);
        });
        return rows;
    }

    // An application's DEVMODE asking for the tray: what the driver hands back.
    short SourceKeptFor(short tray)
    {
        std::vector<std::uint8_t> in = PrinterDevmode();
        AsDevmode(in)->dmFields |= DM_DEFAULTSOURCE;
        AsDevmode(in)->dmDefaultSource = tray;
        std::vector<std::uint8_t> out = PrinterDevmode(AsDevmode(in), DM_IN_BUFFER | DM_OUT_BUFFER);
        return AsDevmode(out)->dmDefaultSource;
    }

    std::string JobListing(const std::vector<std::uint8_t>& devmode)
    {
        return PrintDemoListing(addedName_, devmode, machine_.host(u"C:\\standin\\spool\\job-1.bin"));
    }
};

bool Holds(const std::vector<std::u16string>& rows, std::u16string_view text)
{
    return std::find(rows.begin(), rows.end(), text) != rows.end();
}

// Each step installs more tray units on the device sheet; the tray list, the
// capabilities, the paper-source list and an application's tray follow.
TEST_F(InstalledOptionsRoad, ATrayIsOfferedEverywhereOnlyOnceItsUnitIsInstalled)
{
    struct Step {
        std::vector<std::uint32_t> keys;  // rows clicked on the options page
        std::vector<WORD> bins;
        bool tray2, tray4;
    };
    const Step steps[] = {
        {{}, {7, 1, 4}, false, false},
        {{kTwoTrayKey}, {7, 1, 3, 4}, true, false},
        {{kFourTrayKey}, {7, 1, 3, 2, 256, 4}, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.bins.size() << " trays");
        const std::vector<LPARAM> trayList = InstallOnDeviceSheet(step.keys);
        EXPECT_EQ(std::count(trayList.begin(), trayList.end(), kTray2Row), step.tray2 ? 1 : 0);
        EXPECT_EQ(std::count(trayList.begin(), trayList.end(), kTray4Row), step.tray4 ? 1 : 0);
        EXPECT_EQ(Bins(), step.bins);
        const std::vector<std::u16string> names = BinNames();
        EXPECT_EQ(Holds(names, u"Tray 2"), step.tray2);
        EXPECT_EQ(Holds(names, u"Tray 4"), step.tray4);
        // The tray page lists the trays the capabilities name, the
        // automatic choice aside, one under the other from the top.
        std::vector<std::u16string> trays = names;
        trays.erase(trays.begin());
        std::sort(trays.begin() + 1, trays.end() - 1);
        EXPECT_EQ(TrayPageLabels("installed-trays-1010-" + std::to_string(step.bins.size())), trays);
        const std::vector<std::u16string> sources = DocumentSheetRows(1002, kPaperSourceCombo);
        EXPECT_TRUE(Holds(sources, u"Tray 1"));
        EXPECT_EQ(Holds(sources, u"Tray 2"), step.tray2);
        EXPECT_EQ(Holds(sources, u"Tray 4"), step.tray4);
        // A tray that is not there is taken as the automatic choice, as any
        // unavailable choice falls back to its default.
        EXPECT_EQ(SourceKeptFor(3), step.tray2 ? 3 : 7);
        EXPECT_EQ(SourceKeptFor(256), step.tray4 ? 256 : 7);
    }
}

// The option list heads its two groups: the tray units under "Paper tray
// units", the memory under "Memory". A click on a heading installs nothing.
TEST_F(InstalledOptionsRoad, TheOptionListHeadsTheTrayUnitsAndTheMemory)
{
    constexpr ULONG_PTR kTrayUnitsHeading = 12131;
    constexpr ULONG_PTR kMemoryHeading = 12132;
    std::vector<ULONG_PTR> keys;
    std::vector<std::u16string> texts;
    ui_.onDialogCaption(SheetCaption(addedName_), [&](HWND frame) {
        HWND page = ShowSheetPage(frame, 1011);
        HWND list = Control(page, kOptionList);
        keys = ui_.rowData(list);
        texts = ui_.rowTexts(list);
        for (const ULONG_PTR heading : {kTrayUnitsHeading, kMemoryHeading}) ClickOption(page, static_cast<std::uint32_t>(heading));
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
        WritePng(frame, "installed-options-headings-1011");
        PressSheetButton(frame, PSBTN_OK);
    });
    ASSERT_TRUE(PrinterPropertiesW(nullptr, added_));
    EXPECT_EQ(keys, (std::vector<ULONG_PTR>{kTrayUnitsHeading, 143, 144, 446, kMemoryHeading, 344, 348}));
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], u"Paper tray units");
    EXPECT_EQ(texts[4], u"Memory");
    // Nothing was installed: the printer still offers tray 1 and the bypass tray alone.
    EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 4}));
}

// An application's tray reaches the job once the tray is installed; before,
// the printer chooses the tray.
TEST_F(InstalledOptionsRoad, TheJobFeedsFromAnInstalledTrayAnApplicationNames)
{
    for (bool installed : {false, true}) {
        if (installed) InstallOnDeviceSheet({kTwoTrayKey});
        std::vector<std::uint8_t> in = PrinterDevmode();
        AsDevmode(in)->dmFields |= DM_DEFAULTSOURCE;
        AsDevmode(in)->dmDefaultSource = 3;
        std::vector<std::uint8_t> out = PrinterDevmode(AsDevmode(in), DM_IN_BUFFER | DM_OUT_BUFFER);
        EXPECT_NE(JobListing(out).find(installed ? "MEDIASOURCE=TRAY2" : "MEDIASOURCE=AUTO"), std::string::npos)
            << installed;
    }
}

// Without the memory the sheet offers no collation, the capability says so
// and the job does not ask for it; with 96 MB installed all three agree on
// collating.
TEST_F(InstalledOptionsRoad, CollationWaitsForTheMemoryOnSheetCapabilityAndJob)
{
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "96 MB" : "no memory");
        if (memory) InstallOnDeviceSheet({kMemory96Key});
        EXPECT_EQ(DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_COLLATE, nullptr, nullptr), memory ? 1 : 0);
        EXPECT_EQ(Holds(DocumentSheetRows(1004, kSortCombo), u"Collate"), memory);

        std::vector<std::uint8_t> in = PrinterDevmode();
        AsDevmode(in)->dmFields |= DM_COLLATE | DM_COPIES;
        AsDevmode(in)->dmCollate = DMCOLLATE_TRUE;
        AsDevmode(in)->dmCopies = 2;
        std::vector<std::uint8_t> out = PrinterDevmode(AsDevmode(in), DM_IN_BUFFER | DM_OUT_BUFFER);
        EXPECT_EQ((AsDevmode(out)->dmFields & DM_COLLATE) != 0, memory);
        const std::string listing = JobListing(out);
        EXPECT_NE(listing.find(memory ? "COLLATE=ON" : "COLLATE=OFF"), std::string::npos);
    }
}

}  // namespace
}  // namespace vexl::test
