// Pages per sheet and their order as every road names them: the layout page
// of a printer added with AddPrinterW stores the number of pages and the
// order; the settings interface (TZ16E140.DLL, as an application loads it)
// and an application's job ticket name a layout by one code (2 pages 1-3,
// 4 pages 33/37/34/38, 9 pages 65/69/66/70, 16 pages 97/101/98/102). What
// one road sets, the others read as the same layout, and the job printed
// asks the printer for that many pages a sheet; in both languages.
#include "added_printer_sheet.h"
#include "platform/file_dialogs.h"
#include "vexlapi/vexlapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";
constexpr const WCHAR* kApplicationLibrary = u"C:\\Program Files\\VexlApp\\TZ16E140.DLL";
constexpr WORD kLayoutPage = 1003;
constexpr WORD kNupOn = 2084;
constexpr WORD kPagesList = 2083;
constexpr WORD kOrderList = 2085;
constexpr int kPagesOfRow[] = {2, 4, 6, 8, 9, 16};  // the rows of the pages-per-sheet list

// A layout as the layout page shows it, and the settings interface's code
// of it on a portrait page (0: a layout the interface has no code for).
struct Layout {
    int pagesRow;
    int orderRow;  // left to right, top to bottom, right to left, top to bottom from the right, bottom up
    std::uint32_t code;
};

const Layout kLayouts[] = {
    {0, 0, 1},  {0, 2, 2},   {1, 0, 33}, {1, 1, 37}, {1, 2, 34}, {1, 3, 38}, {4, 1, 69},
    {4, 2, 66}, {5, 3, 102}, {5, 0, 97}, {2, 0, 0},  {3, 1, 0},  {1, 4, 0},
};

std::string Named(const Layout& layout)
{
    return std::to_string(kPagesOfRow[layout.pagesRow]) + " pages, order row " + std::to_string(layout.orderRow) +
           ", code " + std::to_string(layout.code);
}

// TZ16E140.DLL loaded as an application loads it, with an instance on the printer.
class SettingsInterface {
public:
    explicit SettingsInterface(const std::u16string& printer)
    {
        machine::InstallFile(VEXL_TZ16E140_FILE, kApplicationLibrary);
        module_ = LoadLibraryW(kApplicationLibrary);
        EXPECT_NE(module_, nullptr);
        if (module_ == nullptr) return;
        Find(enable_, "VEXLDrvEnable");
        Find(init_, "VEXLDrvInit");
        Find(disable_, "VEXLDrvDisable");
        Find(getCaps_, "VEXLDrvGetCaps");
        Find(getStatus_, "VEXLDrvGetStatus");
        Find(setStatus_, "VEXLDrvSetStatus");
        Find(getDevmode_, "VEXLDrvGetDevmode");
        Find(getDevmodeEx_, "VEXLDrvGetDevmodeEx");
        const std::string ansi(printer.begin(), printer.end());
        instance_ = enable_(ansi.c_str());
        EXPECT_NE(instance_, nullptr);
        const VEXLDRVINITRECORD record{0, VEXLAPI_VERSION_LATEST};
        EXPECT_EQ(init_(1, &record), 1);
    }
    ~SettingsInterface()
    {
        if (instance_ != nullptr) disable_(instance_);
        if (module_ != nullptr) FreeLibrary(module_);
    }
    SettingsInterface(const SettingsInterface&) = delete;
    SettingsInterface& operator=(const SettingsInterface&) = delete;

    // The N-up status after the DEVMODE is merged into the instance.
    VEXL_STATUS_VALUE NupOf(const std::vector<std::uint8_t>& devmode)
    {
        std::vector<std::uint8_t> merged(VEXLDRV_DEVMODE_BYTES, 0);
        EXPECT_EQ(getDevmodeEx_(instance_, VEXLDRV_DEVMODE_MERGE, merged.data(), devmode.data(), 0),
                  VEXLDRV_DEVMODE_BYTES);
        VEXL_STATUS_VALUE nup{};
        nup.version = 1;
        EXPECT_GT(getStatus_(instance_, VEXLDRV_STATUS_NUP, &nup, 0), 0);
        return nup;
    }

    // N-up on with the code written; the answer of the write.
    int SetNup(std::uint32_t code)
    {
        VEXL_STATUS_VALUE nup{};
        nup.version = 1;
        nup.values[0] = code;
        nup.functionSwitch = 1;
        return setStatus_(instance_, VEXLDRV_STATUS_NUP, &nup, nullptr, 0);
    }

    // A capability's list of values.
    std::vector<std::uint32_t> Values(std::uint32_t capability)
    {
        const std::uint32_t count = getCaps_(instance_, capability, nullptr);
        if (count == 0 || count == VEXLDRV_CAPS_FAILED) return {};
        std::vector<std::uint32_t> values(count, 0);
        EXPECT_EQ(getCaps_(instance_, capability, values.data()), count);
        return values;
    }

    // The DEVMODE the instance hands an application to print with.
    std::vector<std::uint8_t> Devmode()
    {
        std::vector<std::uint8_t> devmode(VEXLDRV_DEVMODE_BYTES, 0);
        EXPECT_EQ(getDevmode_(instance_, VEXLDRV_DEVMODE_REDERIVE, devmode.data()), VEXLDRV_DEVMODE_BYTES);
        return devmode;
    }

private:
    template <typename Function> void Find(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        EXPECT_NE(function, nullptr) << name;
    }

    HMODULE module_ = nullptr;
    VEXLDRVHANDLE instance_ = nullptr;
    PFN_VEXLDrvEnable enable_ = nullptr;
    PFN_VEXLDrvInit init_ = nullptr;
    PFN_VEXLDrvDisable disable_ = nullptr;
    PFN_VEXLDrvGetCaps getCaps_ = nullptr;
    PFN_VEXLDrvGetStatus getStatus_ = nullptr;
    PFN_VEXLDrvSetStatus setStatus_ = nullptr;
    PFN_VEXLDrvGetDevmode getDevmode_ = nullptr;
    PFN_VEXLDrvGetDevmodeEx getDevmodeEx_ = nullptr;
};

class NupLayoutRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Layout"), nullptr);
    }

    struct Shown {
        int on = -1, pagesRow = -1, orderRow = -1;
        bool operator==(const Shown&) const = default;
    };

    // The layout page of the sheet on the DEVMODE, as the person finds it.
    Shown ShownOn(const std::vector<std::uint8_t>& devmode)
    {
        Shown shown;
        ChooseAndOkOn(devmode, [&](HWND frame) {
            HWND layout = ShowSheetPage(frame, kLayoutPage);
            ASSERT_NE(layout, nullptr);
            shown = {ui_.checked(Control(layout, kNupOn)), ui_.cursel(Control(layout, kPagesList)),
                     ui_.cursel(Control(layout, kOrderList))};
        });
        return shown;
    }

    // Whether the job printed with the DEVMODE asks for that many pages a sheet.
    bool PrintsPagesPerSheet(const std::vector<std::uint8_t>& devmode, int pages)
    {
        const std::string listing = PrintDemoListing(addedName_, devmode, machine_.host(kJobFile));
        return listing.find("@PJL SET NUP=" + std::to_string(pages) + "\\r\\n") != std::string::npos;
    }
};

// Chosen on the layout page, OK: the settings interface reads the layout's
// code, and N-up on.
TEST_P(NupLayoutRoad, TheSettingsInterfaceReadsTheLayoutChosenOnTheSheet)
{
    SettingsInterface settings(addedName_);
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(Named(layout));
        const std::vector<std::uint8_t> out = ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
            HWND page = ShowSheetPage(frame, kLayoutPage);
            ASSERT_NE(page, nullptr);
            if (ui_.checked(Control(page, kNupOn)) == 0) Click(page, kNupOn);
            SelectRow(page, kPagesList, layout.pagesRow);
            SelectRow(page, kOrderList, layout.orderRow);
        });
        const VEXL_STATUS_VALUE nup = settings.NupOf(out);
        EXPECT_EQ(nup.values[0], layout.code);
        EXPECT_EQ(nup.functionSwitch, 1u);
    }
}

// Written through the settings interface: the sheet on the DEVMODE the
// interface hands out shows the layout, and the job asks for its pages.
TEST_P(NupLayoutRoad, ALayoutWrittenThroughTheSettingsInterfaceIsShownAndPrinted)
{
    SettingsInterface settings(addedName_);
    for (const Layout& layout : kLayouts) {
        if (layout.code == 0) continue;
        SCOPED_TRACE(Named(layout));
        ASSERT_EQ(settings.SetNup(layout.code), 0);
        const std::vector<std::uint8_t> devmode = settings.Devmode();
        EXPECT_EQ(ShownOn(devmode), (Shown{1, layout.pagesRow, layout.orderRow}));
        EXPECT_TRUE(PrintsPagesPerSheet(devmode, kPagesOfRow[layout.pagesRow]));
        EXPECT_EQ(settings.NupOf(devmode).values[0], layout.code);
    }
}

// The N-up types the settings interface offers are the codes of the
// layouts the layout page offers: every order that has a code, of every
// number of pages that has codes.
TEST_P(NupLayoutRoad, TheSettingsInterfaceOffersTheCodesOfTheLayouts)
{
    // The lists come from API version 14 on; the package's model INI states none.
    WritePrivateProfileStringW(u"VEXLAPI", u"VEXLAPIVer", u"16",
                               (std::u16string(kDriverFolder) + u"\\TZ16E172.ini").c_str());
    SettingsInterface settings(addedName_);
    const std::vector<std::uint32_t> codes = {1, 2, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102};
    EXPECT_EQ(settings.Values(VEXLDRV_CAPS_NUP_TYPES), codes);
    std::vector<std::uint32_t> byKind = {0};  // N-up off
    byKind.insert(byKind.end(), codes.begin(), codes.end());
    EXPECT_EQ(settings.Values(VEXLDRV_CAPS_NUP_TYPES_BY_KIND), byKind);
}

// A code that names no layout is refused and leaves the layout as it was.
TEST_P(NupLayoutRoad, TheSettingsInterfaceRefusesACodeThatNamesNoLayout)
{
    SettingsInterface settings(addedName_);
    ASSERT_EQ(settings.SetNup(37), 0);
    for (const std::uint32_t code : {4u, 35u, 129u, 161u, 32769u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(settings.SetNup(code), -1);
        EXPECT_EQ(settings.NupOf(settings.Devmode()).values[0], 37u);
    }
}

// An application's DEVMODE whose job ticket asks for N-up (codes 2 to 7:
// two pages left to right or right to left, four pages in four orders):
// the sheet shows that layout and the job asks for its pages.
TEST_P(NupLayoutRoad, AJobTicketsLayoutIsShownAndPrinted)
{
    struct Ticket {
        std::uint8_t code;
        int pagesRow, orderRow;
    };
    const Ticket tickets[] = {{2, 0, 0}, {3, 0, 2}, {4, 1, 0}, {5, 1, 2}, {6, 1, 1}, {7, 1, 3}};
    constexpr std::size_t kTicketOffset = 285;  // in the driver's part of the DEVMODE
    for (const Ticket& ticket : tickets) {
        SCOPED_TRACE("ticket code " + std::to_string(ticket.code));
        std::vector<std::uint8_t> in = PrinterDevmode();
        in[kTicketOffset + 1] = 1;  // the ticket is on
        in[kTicketOffset + 12] = ticket.code;
        EXPECT_EQ(ShownOn(in), (Shown{1, ticket.pagesRow, ticket.orderRow}));
        const std::vector<std::uint8_t> out = ChooseAndOkOn(in, [](HWND) {});
        EXPECT_TRUE(PrintsPagesPerSheet(out, kPagesOfRow[ticket.pagesRow]));
    }
}

// A settings file read in the preset manager while the administrator locks
// the number of pages a sheet is checked by its pages per sheet: with every
// number of pages allowed, any the layout page offers passes and one it
// does not offer is refused; with the printer's number locked, only that
// number passes. A refused file is told and leaves the layout as it was.
TEST_P(NupLayoutRoad, ASettingsFileIsCheckedAgainstTheNupLockByItsPagesPerSheet)
{
    ui_.answerMessageBoxesByDefault(true);
    // The settings files dialog of the basic page's preset manager, the
    // file named and the button (New 5001, Read 5002) pressed.
    const auto inSettingsFiles = [&](HWND frame, const std::u16string& path, int button) {
        HWND basic = ShowSheetPage(frame, 1002);
        ASSERT_NE(basic, nullptr);
        OnDialogOf(basic, 2037, 1007, [&](HWND manager) {
            OnDialogOf(manager, 3314, 4002, [&](HWND files) {
                SetDlgItemTextW(files, edt1, path.c_str());
                ui_.pressButton(files, button);
            });
            if (IsWindow(manager)) ui_.pressButton(manager, IDCLOSE);
        });
    };
    // The person chooses six pages a sheet, turns N-up off again (the
    // administrator's lock below keeps the printer's N-up, which is off) and
    // saves a settings file; the other numbers are written into copies of it.
    const std::u16string saved = u"C:\\_vexl\\nup-6.rst";
    ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND layout = ShowSheetPage(frame, kLayoutPage);
        ASSERT_NE(layout, nullptr);
        if (ui_.checked(Control(layout, kNupOn)) == 0) Click(layout, kNupOn);
        SelectRow(layout, kPagesList, 2);
        Click(layout, kNupOn);
        inSettingsFiles(frame, saved, 5001);
    });
    ASSERT_EQ(IniText(saved.c_str(), kDriverName, u"rdmNUPPOSTKind"), u"6");
    ASSERT_EQ(IniText(saved.c_str(), kDriverName, u"rdmFuncSelectNup"), u"0");
    const auto fileOf = [&](const std::u16string& pages) {
        const std::u16string path = u"C:\\_vexl\\nup-" + pages + u".rst";
        if (path != saved) {
            std::filesystem::copy_file(machine::HostPath(saved), machine::HostPath(path),
                                       std::filesystem::copy_options::overwrite_existing);
            WritePrivateProfileStringW(kDriverName, u"rdmNUPPOSTKind", pages.c_str(), path.c_str());
        }
        return path;
    };

    struct Case {
        bool allPagesAllowed;
        const char16_t* pages;
        int pagesRow;  // -1: refused
    };
    const Case cases[] = {
        {true, u"6", 2},  {true, u"16", 5}, {true, u"9", 4},   {true, u"4", 1},
        {true, u"5", -1}, {false, u"2", 0}, {false, u"4", -1},
    };
    for (const bool all : {true, false}) {
        // The administrator locks the number of pages on the device sheet,
        // the printer's two pages a sheet.
        OnDeviceSheet(
            [&](HWND frame) {
                HWND init = ShowSheetPage(frame, 1010);
                ASSERT_NE(init, nullptr);
                OnDialogOf(init, 3310, 4031, [&](HWND lock) {
                    if (ui_.checked(Control(lock, 3149)) == 0) Click(lock, 3149);
                    if (ui_.checked(Control(lock, 3151)) != (all ? 1 : 0)) Click(lock, 3151);
                    ui_.pressButton(lock, IDOK);
                });
            },
            true);
        for (const Case& c : cases) {
            if (c.allPagesAllowed != all) continue;
            const std::u16string pages = c.pages;
            SCOPED_TRACE(std::string(all ? "every number allowed, " : "the number locked, ") +
                         std::string(pages.begin(), pages.end()) + " pages");
            const std::size_t boxes = ui_.messageBoxLog().size();
            int before = -2, after = -2;
            ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
                before = ui_.cursel(Control(ShowSheetPage(frame, kLayoutPage), kPagesList));
                inSettingsFiles(frame, fileOf(pages), 5002);
                after = ui_.cursel(Control(ShowSheetPage(frame, kLayoutPage), kPagesList));
            });
            const std::u16string told = ui_.messageBoxLog().size() > boxes ? ui_.messageBoxLog().back().text : u"";
            EXPECT_EQ(!told.empty(), c.pagesRow < 0) << std::string(told.begin(), told.end());
            EXPECT_EQ(after, c.pagesRow < 0 ? before : c.pagesRow);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, NupLayoutRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::GM ? std::string("gm") : std::string("us");
                         });

}  // namespace
}  // namespace vexl::test
