// The installed options of a printer added through the spooler, as an
// administrator sets them on the device sheet's options page and as
// applications and people meet them afterwards: a tray is offered (the
// capabilities, the document sheet's paper sources, an application's
// DEVMODE, the job) only while its tray unit is installed, and collation
// only while the printer has the memory to collate in.
#include "added_printer_sheet.h"

#include "common/core/item_ids.h"
#include "platform/commctrl.h"
#include "support/layout_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// ---- the sort a person chooses --------------------------------------------------------------

// The sort texts of a machine's language: the sort rows, the summary's sort
// line for each, the switch of the sort dialog.
struct SortLanguage {
    UiLanguage language;
    const char* name;
    const char16_t* collate;
    const char16_t* group;
    const char16_t* summaryCollate;  // the preset manager's sort line
    const char16_t* summaryGroup;
};

const SortLanguage kSortLanguages[] = {
    {UiLanguage::US, "us", u"Collate", u"Group", u"Sort: On", u"Sort: Off"},
    {UiLanguage::GM, "gm", u"Sortieren", u"Gruppieren", u"Sortieren: Ein", u"Sortieren: Aus"},
};

constexpr WORD kSortDialogButton = 3336;    // the finishing page's "Sort..."
constexpr WORD kManagerButton = 2096;       // the finishing page's preset manager
constexpr WORD kGroupRadio = 2120;          // the sort dialog's rows
constexpr WORD kCollateRadio = 2119;

// Whether the job's text holds the line.
bool JobSays(const std::string& listing, const std::string& line)
{
    return listing.find(line) != std::string::npos;
}

class SortRoad : public InstalledOptionsRoad, public ::testing::WithParamInterface<SortLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam().language;
        InstalledOptionsRoad::SetUp();
    }

    std::u16string Text(bool collate) const { return collate ? GetParam().collate : GetParam().group; }

    std::string Picture(const char* page, bool memory, bool collate) const
    {
        return std::string("sort-") + GetParam().name + "-" + page + (memory ? "-memory-" : "-") +
               (collate ? "collate" : "group");
    }

    // The preset manager's line of the sort, opened from the finishing page.
    std::u16string SummarySortLine(HWND finishing)
    {
        std::u16string summary;
        ui_.onDialog(1007, [&](HWND manager) {
            summary = ui_.text(Control(manager, 2148));
            ui_.pressButton(manager, 8);
        });
        Click(finishing, kManagerButton);
        const std::u16string label = GetParam().language == UiLanguage::GM ? u"Sortieren: " : u"Sort: ";
        const std::size_t at = summary.find(u"\n" + label);
        if (at == std::u16string::npos) return u"(no sort line)";
        const std::size_t end = summary.find(u'\r', at + 1);
        return summary.substr(at + 1, end == std::u16string::npos ? std::u16string::npos : end - at - 1);
    }

    // The sort the finishing page shows on the DEVMODE, and the rows it offers.
    std::u16string ShownSort(std::vector<std::uint8_t> in, std::vector<std::u16string>* rows = nullptr)
    {
        std::vector<std::uint8_t> out(in.size(), 0);
        std::u16string shown;
        RunAddedSheet(out, in, [&](HWND frame) {
            HWND combo = Control(ShowSheetPage(frame, 1004), kSortCombo);
            shown = ui_.text(combo);
            if (rows != nullptr) *rows = ui_.rowTexts(combo);
            PressSheetButton(frame, PSBTN_CANCEL);
        });
        return shown;
    }

    static std::vector<std::uint8_t> WithCopies(std::vector<std::uint8_t> devmode, short copies)
    {
        AsDevmode(devmode)->dmFields |= DM_COPIES;
        AsDevmode(devmode)->dmCopies = copies;
        return devmode;
    }

    // The DEVMODE with an item's stored value put in, as an older driver or
    // a settings file might have left it.
    std::vector<std::uint8_t> WithValue(std::vector<std::uint8_t> devmode, std::uint16_t id, std::uint32_t value)
    {
        std::vector<std::uint8_t> saved(GetStoreBytes(context_), GetStoreBytes(context_) + devmode.size());
        std::memcpy(GetStoreBytes(context_), devmode.data(), devmode.size());
        SetItemValue(context_, id, value);
        std::memcpy(devmode.data(), GetStoreBytes(context_), devmode.size());
        std::memcpy(GetStoreBytes(context_), saved.data(), saved.size());
        return devmode;
    }

    // What the DEVMODE says of the sort everywhere a person or the printer
    // meets it, expected to be the one sort `collate`.
    void ExpectSortEverywhere(const std::vector<std::uint8_t>& devmode, bool collate, short copies)
    {
        EXPECT_EQ(ShownSort(devmode), Text(collate));
        EXPECT_EQ(ValueIn(devmode, rdmSortType), collate ? 1u : 0u);
        EXPECT_EQ(ValueIn(devmode, rdmFuncSelectSort), collate ? 1u : 0u);
        const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
        EXPECT_EQ((dm->dmFields & DM_COLLATE) != 0 && dm->dmCollate == DMCOLLATE_TRUE, collate);
        const std::string listing = JobListing(devmode);
        EXPECT_TRUE(JobSays(listing, collate ? "COLLATE=ON" : "COLLATE=OFF")) << listing;
        EXPECT_TRUE(JobSays(listing, collate ? "SORT=ON" : "SORT=OFF")) << listing;
        EXPECT_TRUE(JobSays(listing, "COPIES=" + std::to_string(copies))) << listing;
    }
};

// Every sort the finishing page offers, with one copy and three, with and
// without the collate memory: the page, the preset manager's summary, the
// DEVMODE handed back, the capability and the job say the same sort, and
// a sort the job cannot carry is not offered.
TEST_P(SortRoad, EveryOfferedSortIsWhatTheSummaryTheCapabilityAndTheJobSay)
{
    for (const bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "96 MB" : "no memory");
        if (memory) InstallOnDeviceSheet({kMemory96Key});
        EXPECT_EQ(DeviceCapabilitiesW(addedName_.c_str(), nullptr, DC_COLLATE, nullptr, nullptr), memory ? 1 : 0);

        // The printer was added without the memory, so its own sort is Group
        // either way: a default it could not print is never what it shows.
        std::vector<std::u16string> rows;
        EXPECT_EQ(ShownSort(PrinterDevmode(), &rows), Text(false));
        const std::vector<std::u16string> offered =
            memory ? std::vector<std::u16string>{Text(true), Text(false)} : std::vector<std::u16string>{Text(false)};
        EXPECT_EQ(rows, offered);

        struct Case {
            bool collate;
            bool byDialog;  // chosen in the sort dialog rather than the page's list
            short copies;
        };
        const Case cases[] = {
            {true, false, 1}, {true, false, 3}, {true, true, 3},
            {false, false, 1}, {false, false, 3}, {false, true, 3},
        };
        for (const Case& c : cases) {
            if (c.collate && !memory) continue;
            SCOPED_TRACE(std::string(c.collate ? "collate" : "group") + (c.byDialog ? " in the dialog" : "") + ", " +
                         std::to_string(c.copies) + " copies");
            std::u16string line;
            const std::vector<std::uint8_t> out = ChooseAndOkOn(WithCopies(PrinterDevmode(), c.copies), [&](HWND frame) {
                HWND finishing = ShowSheetPage(frame, 1004);
                // Start from the other sort, so that the choice is a change.
                if (memory) Select(finishing, kSortCombo, Text(!c.collate));
                if (c.byDialog) {
                    ui_.onDialog(1014, [&](HWND dialog) {
                        // The dialog opens on the sort the page shows.
                        EXPECT_EQ(ui_.checked(Control(dialog, kGroupRadio)) != 0, !memory || c.collate);
                        EXPECT_EQ(ui_.visible(Control(dialog, kCollateRadio)) && IsWindowEnabled(Control(dialog, kCollateRadio)), memory);
                        for (const WORD gone : {13856, 13857, 13858}) EXPECT_EQ(Control(dialog, gone), nullptr) << gone;
                        // The rows shown stand from the top with the buttons a
                        // half row under the last: a hidden Collate leaves no hole.
                        const RECT group = ui_.rect(Control(dialog, kGroupRadio));
                        const RECT last = memory ? ui_.rect(Control(dialog, kCollateRadio)) : group;
                        const int row = group.bottom - group.top;
                        EXPECT_LT(ui_.rect(Control(dialog, IDOK)).top - last.bottom, row) << "a hole above the buttons";
                        for (const LayoutFault& fault : LayoutFaults(dialog, 1014)) ADD_FAILURE() << fault.text;
                        WritePng(dialog, Picture("1014", memory, memory && !c.collate));  // as it opens
                        Click(dialog, c.collate ? kCollateRadio : kGroupRadio);
                        ui_.pressButton(dialog, IDOK);
                    });
                    Click(finishing, kSortDialogButton);
                } else {
                    Select(finishing, kSortCombo, Text(c.collate));
                }
                EXPECT_EQ(ui_.text(Control(finishing, kSortCombo)), Text(c.collate));
                if (c.copies == 3) WritePng(finishing, Picture("1004", memory, c.collate));
                line = SummarySortLine(finishing);
            });
            EXPECT_EQ(line, c.collate ? GetParam().summaryCollate : GetParam().summaryGroup);
            ExpectSortEverywhere(out, c.collate, c.copies);
        }
    }
}

// A DEVMODE of an older driver is read as it meant: a sort this model does
// not offer (Rotate, Shift, By output tray) as the printer's default sort,
// the older coding of Collate (0) and Group (1) by its public collate field,
// which that driver kept with the sort; everything then says the one sort.
TEST_P(SortRoad, AnOlderDriversSortIsReadAsItMeant)
{
    struct Case {
        const char* what;
        std::uint32_t stored;
        short collateField;  // -1: no DM_COLLATE
        bool collate;        // read as Collate where the printer can collate
    };
    const Case cases[] = {
        {"Rotate", 2, -1, true},
        {"Shift", 4, -1, true},
        {"By output tray", 6, -1, true},
        {"the older Collate", 0, DMCOLLATE_TRUE, true},
        {"the older Group", 1, DMCOLLATE_FALSE, false},
    };
    for (const bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "96 MB" : "no memory");
        if (memory) InstallOnDeviceSheet({kMemory96Key});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<std::uint8_t> in = WithCopies(WithValue(PrinterDevmode(), rdmSortType, c.stored), 3);
            AsDevmode(in)->dmFields &= ~DM_COLLATE;
            if (c.collateField >= 0) {
                AsDevmode(in)->dmFields |= DM_COLLATE;
                AsDevmode(in)->dmCollate = c.collateField;
            }
            const std::vector<std::uint8_t> out = PrinterDevmode(AsDevmode(in), DM_IN_BUFFER | DM_OUT_BUFFER);
            ExpectSortEverywhere(out, memory && c.collate, 3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SortRoad, ::testing::ValuesIn(kSortLanguages),
                         [](const ::testing::TestParamInfo<SortLanguage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexl::test
