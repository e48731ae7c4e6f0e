// Pages per sheet and their order as every road names them: the layout page
// of a printer added with AddPrinterW stores the N-up kind (1 two, 2 four,
// 3 nine, 4 sixteen pages a sheet) and the N-up type, one code a layout (two
// pages 1 and 2, four 33/37/34/38, nine 65/69/66/70, sixteen 97/101/98/102),
// as the settings interface (TZ16E140.DLL, as an application loads it) and
// an application's job ticket name them. What one road sets, the others read
// as the same layout, and the job printed asks the printer for that many
// pages a sheet in that order; in both languages.
#include "added_printer_sheet.h"
#include "platform/file_dialogs.h"
#include "vexlapi/vexl_exc.h"
#include "vexlapi/vexlapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";
constexpr const WCHAR* kApplicationLibrary = u"C:\\Program Files\\VexlApp\\TZ16E140.DLL";
constexpr WORD kLayoutPage = 1003;
constexpr WORD kNupOn = 2084;
constexpr WORD kPagesList = 2083;
constexpr WORD kOrderList = 2085;
constexpr int kPagesOfRow[] = {2, 4, 9, 16};  // the rows of the pages-per-sheet list
constexpr std::size_t kNupKindOffset = 446;    // rdmNUPPOSTKind in the DEVMODE
constexpr std::size_t kNupTypeOffset = 448;    // rdmNUPType, 16 bits
constexpr std::size_t kNupSwitchOffset = 436;  // rdmFuncSelectNup, bit 1

// A layout as the layout page shows it on a portrait page, its code and
// the order the job names.
struct Layout {
    int pagesRow;
    int orderRow;  // as the list offers the kind's orders: two pages left to right and right to left;
                   // more pages left to right, top to bottom, right to left, top to bottom from the right
    std::uint32_t code;
    const char* order;
};

const Layout kLayouts[] = {
    {0, 0, 1, "RIGHTDOWN"},  {0, 1, 2, "LEFTDOWN"},   {1, 0, 33, "RIGHTDOWN"}, {1, 1, 37, "DOWNRIGHT"},
    {1, 2, 34, "LEFTDOWN"},  {1, 3, 38, "DOWNLEFT"},  {2, 1, 69, "DOWNRIGHT"}, {2, 2, 66, "LEFTDOWN"},
    {3, 3, 102, "DOWNLEFT"}, {3, 0, 97, "RIGHTDOWN"},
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

    // Whether the job printed with the DEVMODE asks for that many pages a
    // sheet in the order.
    bool PrintsLayout(const std::vector<std::uint8_t>& devmode, int pages, const std::string& order)
    {
        const std::string listing = PrintDemoListing(addedName_, devmode, machine_.host(kJobFile));
        const std::string lines = "@PJL SET NUP=" + std::to_string(pages) + "\\r\\n@PJL SET NUPORDER=" + order;
        return listing.find(order.empty() ? lines : lines + "\\r\\n") != std::string::npos;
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
        SCOPED_TRACE(Named(layout));
        ASSERT_EQ(settings.SetNup(layout.code), 0);
        const std::vector<std::uint8_t> devmode = settings.Devmode();
        EXPECT_EQ(ShownOn(devmode), (Shown{1, layout.pagesRow, layout.orderRow}));
        EXPECT_TRUE(PrintsLayout(devmode, kPagesOfRow[layout.pagesRow], layout.order));
        EXPECT_EQ(settings.NupOf(devmode).values[0], layout.code);
    }
}

// The N-up types the settings interface offers are the codes of the
// layouts: every code its PJL words allow (two pages left to right as 1 and
// as 3) and off; by kind, off and every layout of every kind as a portrait
// page offers it.
TEST_P(NupLayoutRoad, TheSettingsInterfaceOffersTheCodesOfTheLayouts)
{
    // The lists come from API version 14 on; the package's model INI states none.
    WritePrivateProfileStringW(u"VEXLAPI", u"VEXLAPIVer", u"16",
                               (std::u16string(kDriverFolder) + u"\\TZ16E172.ini").c_str());
    SettingsInterface settings(addedName_);
    const std::vector<std::uint32_t> codes = {1, 2, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102};
    std::vector<std::uint32_t> allowed = {1, 2, 3};
    allowed.insert(allowed.end(), codes.begin() + 2, codes.end());
    allowed.push_back(0);
    EXPECT_EQ(settings.Values(VEXLDRV_CAPS_NUP_TYPES), allowed);
    std::vector<std::uint32_t> byKind = {0};  // N-up off
    byKind.insert(byKind.end(), codes.begin(), codes.end());
    EXPECT_EQ(settings.Values(VEXLDRV_CAPS_NUP_TYPES_BY_KIND), byKind);
}

// The PJL option interface (the Exc exports of TZ16E140.DLL) offers the N-up
// words of every layout of every kind the printer offers, and off.
TEST_P(NupLayoutRoad, TheExcInterfaceOffersTheWordsOfEveryLayout)
{
    machine::InstallFile(VEXL_TZ16E140_FILE, kApplicationLibrary);
    HMODULE library = LoadLibraryW(kApplicationLibrary);
    ASSERT_NE(library, nullptr);
    const auto find = [library](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
            reinterpret_cast<void*>(GetProcAddress(library, name)));
        ASSERT_NE(function, nullptr) << name;
    };
    PFN_ExcGetExclusive getExclusive = nullptr;
    PFN_ExcFreeExclusive freeExclusive = nullptr;
    PFN_ExcSetCommandBase setCommandBase = nullptr;
    PFN_ExcGetCommandValue getCommandValue = nullptr;
    find(getExclusive, "ExcGetExclusive");
    find(freeExclusive, "ExcFreeExclusive");
    find(setCommandBase, "ExcSetCommandBase");
    find(getCommandValue, "ExcGetCommandValue");
    const std::string printer(addedName_.begin(), addedName_.end());
    EXCHANDLE handle = getExclusive(printer.c_str());
    ASSERT_NE(handle, nullptr);
    int32_t needed = 0;
    ASSERT_NE(setCommandBase(handle,
                             "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
                             "@PJL SET PAPER = A4 \r\n@PJL SET TRAY = TRAY1 \r\n",
                             &needed),
              EXC_FAILED);
    std::vector<char> words(4096, '\0');
    ASSERT_EQ(getCommandValue(handle, "NUP", 0, static_cast<int32_t>(words.size()), words.data(), &needed), EXC_DONE);
    std::vector<std::string> offered;
    for (const char* word = words.data(); *word != '\0'; word += std::strlen(word) + 1) offered.emplace_back(word);
    EXPECT_EQ(offered, (std::vector<std::string>{"2IN1P1", "2IN1P2", "4IN1P1", "4IN1P2", "4IN1P3", "4IN1P4",
                                                 "9IN1P1", "9IN1P2", "9IN1P3", "9IN1P4", "16IN1P1", "16IN1P2",
                                                 "16IN1P3", "16IN1P4", "OFF"}));
    freeExclusive(handle);
    FreeLibrary(library);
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
    const Ticket tickets[] = {{2, 0, 0}, {3, 0, 1}, {4, 1, 0}, {5, 1, 2}, {6, 1, 1}, {7, 1, 3}};
    constexpr std::size_t kTicketOffset = 285;  // in the driver's part of the DEVMODE
    for (const Ticket& ticket : tickets) {
        SCOPED_TRACE("ticket code " + std::to_string(ticket.code));
        std::vector<std::uint8_t> in = PrinterDevmode();
        in[kTicketOffset + 1] = 1;  // the ticket is on
        in[kTicketOffset + 12] = ticket.code;
        EXPECT_EQ(ShownOn(in), (Shown{1, ticket.pagesRow, ticket.orderRow}));
        const std::vector<std::uint8_t> out = ChooseAndOkOn(in, [](HWND) {});
        EXPECT_TRUE(PrintsLayout(out, kPagesOfRow[ticket.pagesRow], "")) << "ticket code " << int(ticket.code);
    }
}

// A DEVMODE stored by an earlier version of this driver, which kept the
// pages a sheet in the kind and the order (0 to 4) in the type, is read
// into the layout it asked for; six and eight pages a sheet, which no kind
// names, fall back to two pages left to right.
TEST_P(NupLayoutRoad, ADevmodeOfTheEarlierCodingIsReadAsItsLayout)
{
    struct Earlier {
        std::uint8_t pages, order;
        Shown shown;
        std::uint32_t code;
    };
    const Earlier cases[] = {
        {2, 0, {1, 0, 0}, 1},   {2, 2, {1, 0, 1}, 2},   {4, 1, {1, 1, 1}, 37},
        {9, 3, {1, 2, 3}, 70},  {16, 4, {1, 3, 0}, 97}, {6, 2, {1, 0, 0}, 1},
    };
    SettingsInterface settings(addedName_);
    for (const Earlier& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, order " + std::to_string(c.order));
        std::vector<std::uint8_t> in = PrinterDevmode();
        in[kNupSwitchOffset] |= 0x02;
        in[kNupKindOffset] = c.pages;
        in[kNupTypeOffset] = c.order;
        in[kNupTypeOffset + 1] = 0;
        EXPECT_EQ(ShownOn(in), c.shown);
        EXPECT_EQ(settings.NupOf(in).values[0], c.code);
    }
}

// A settings file read in the preset manager while the administrator locks
// the N-up kind is checked by its kind: with every kind allowed, any kind
// from 1 to 4 passes and another is refused; with the printer's kind
// locked, only that kind passes. A refused file is told and leaves the
// layout as it was.
TEST_P(NupLayoutRoad, ASettingsFileIsCheckedAgainstTheNupLockByItsKind)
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
    // The person chooses nine pages a sheet, turns N-up off again (the
    // administrator's lock below keeps the printer's N-up, which is off) and
    // saves a settings file; the other kinds are written into copies of it
    // with their first layout.
    const std::u16string saved = u"C:\\_vexl\\nup-3.rst";
    ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
        HWND layout = ShowSheetPage(frame, kLayoutPage);
        ASSERT_NE(layout, nullptr);
        if (ui_.checked(Control(layout, kNupOn)) == 0) Click(layout, kNupOn);
        SelectRow(layout, kPagesList, 2);
        Click(layout, kNupOn);
        inSettingsFiles(frame, saved, 5001);
    });
    ASSERT_EQ(IniText(saved.c_str(), kDriverName, u"rdmNUPPOSTKind"), u"3");
    ASSERT_EQ(IniText(saved.c_str(), kDriverName, u"rdmNUPType"), u"65");
    ASSERT_EQ(IniText(saved.c_str(), kDriverName, u"rdmFuncSelectNup"), u"0");
    const auto fileOf = [&](const std::u16string& kind, const std::u16string& type) {
        const std::u16string path = u"C:\\_vexl\\nup-" + kind + u".rst";
        if (path != saved) {
            std::filesystem::copy_file(machine::HostPath(saved), machine::HostPath(path),
                                       std::filesystem::copy_options::overwrite_existing);
            WritePrivateProfileStringW(kDriverName, u"rdmNUPPOSTKind", kind.c_str(), path.c_str());
            WritePrivateProfileStringW(kDriverName, u"rdmNUPType", type.c_str(), path.c_str());
        }
        return path;
    };

    struct Case {
        bool allKindsAllowed;
        const char16_t* kind;
        const char16_t* type;
        int pagesRow;  // -1: refused
    };
    const Case cases[] = {
        {true, u"3", u"65", 2}, {true, u"4", u"97", 3},  {true, u"2", u"33", 1},
        {true, u"5", u"1", -1}, {false, u"1", u"1", 0},  {false, u"2", u"33", -1},
    };
    for (const bool all : {true, false}) {
        // The administrator locks the N-up kind on the device sheet, the
        // printer's two pages a sheet.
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
            if (c.allKindsAllowed != all) continue;
            const std::u16string kind = c.kind;
            SCOPED_TRACE(std::string(all ? "every kind allowed, " : "the kind locked, ") + "kind " +
                         std::string(kind.begin(), kind.end()));
            const std::size_t boxes = ui_.messageBoxLog().size();
            int before = -2, after = -2;
            ChooseAndOkOn(PrinterDevmode(), [&](HWND frame) {
                before = ui_.cursel(Control(ShowSheetPage(frame, kLayoutPage), kPagesList));
                inSettingsFiles(frame, fileOf(kind, c.type), 5002);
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
