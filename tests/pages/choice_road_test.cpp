// What a person chooses is what prints. A printer is added as an
// administrator adds one (AddPrinterDriverW, AddPrinterW); the document sheet
// opens through DocumentPropertiesW with a prompt; the person makes one
// choice and presses OK; the job printed with the DEVMODE handed back is
// decoded by vexl-dump's decoder, and its job-start text must carry the
// choice.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <map>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vexl::test {
namespace {

constexpr char16_t kRoadPrinter[] = u"Road printer";
constexpr char16_t kJobFile[] = u"C:\\standin\\spool\\job-1.bin";

// The text of the command frames of a decoded listing, whose lines read
//   000000 F3 job-start length=705 "\x1B%-12345X@PJL\r\n..."
// with their escapes undone: the job start's alone, or every frame's.
std::string CommandText(const std::string& listing, bool jobStartOnly)
{
    std::string text;
    for (std::size_t line = 0; line < listing.size();) {
        const std::size_t end = std::min(listing.find('\n', line), listing.size());
        const std::string head = listing.substr(line, end - line);
        const bool frame = head.size() > 10 && head[6] == ' ' && head[7] == 'F';
        std::size_t at = head.find('"');
        if (frame && at != std::string::npos && (!jobStartOnly || head.find(" F3 job-start ") == 6)) {
            for (++at; at < head.size() && head[at] != '"'; ++at) {
                if (head[at] != '\\') {
                    text += head[at];
                    continue;
                }
                const char c = head[++at];
                if (c == 'r') {
                    text += '\r';
                } else if (c == 'n') {
                    text += '\n';
                } else if (c == 'x') {
                    text += static_cast<char>(std::stoi(head.substr(at + 1, 2), nullptr, 16));
                    at += 2;
                } else {
                    text += c;
                }
            }
        }
        line = end + 1;
    }
    return text;
}

// The @PJL SET lines of a command text, each without its line end; the
// clock's lines, which differ from job to job, are left out.
std::set<std::string> SetLines(const std::string& text)
{
    std::set<std::string> lines;
    for (std::size_t at = text.find("@PJL SET "); at != std::string::npos; at = text.find("@PJL SET ", at + 1)) {
        const std::string line = text.substr(at, text.find('\r', at) - at);
        if (!line.starts_with("@PJL SET DATE ") && !line.starts_with("@PJL SET TIME ")) lines.insert(line);
    }
    return lines;
}

class ChoiceRoad : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        // The driver, then the printer, as an administrator installs them.
        InstallPackageFiles();
        ASSERT_TRUE(AddPackageDriver());
        road_ = AddPackagePrinter(kRoadPrinter);
        ASSERT_NE(road_, nullptr);
        const machine::PrinterData help = WideTextData(u"TZ16E1US.HLP");
        std::u16string helpValue = u"HelpFileName";
        SetPrinterDataW(road_, helpValue.data(), help.type,
                        reinterpret_cast<LPBYTE>(const_cast<char*>(help.bytes.data())),
                        static_cast<DWORD>(help.bytes.size()));
    }
    void TearDown() override
    {
        if (road_ != nullptr) ClosePrinter(road_);
        SheetTest::TearDown();
    }

    // The road printer's DEVMODE as an application gets it without a sheet.
    std::vector<std::uint8_t> Defaults()
    {
        std::u16string name = kRoadPrinter;
        const LONG size = DocumentPropertiesW(nullptr, road_, name.data(), nullptr, nullptr, 0);
        EXPECT_GT(size, 0);
        std::vector<std::uint8_t> devmode(static_cast<std::size_t>(std::max<LONG>(size, 1)));
        EXPECT_EQ(DocumentPropertiesW(nullptr, road_, name.data(), AsDevmode(devmode), nullptr, DM_OUT_BUFFER), IDOK);
        return devmode;
    }

    // The sheet on in, the person's script, OK: the DEVMODE handed back.
    std::vector<std::uint8_t> Choose(const std::vector<std::uint8_t>& start, std::function<void(HWND frame)> script)
    {
        std::vector<std::uint8_t> in = start;
        std::vector<std::uint8_t> out(in.size(), 0);
        bool opened = false;
        // A print type other than normal asks for its details; the person gives them.
        ui_.onDialog(1019, [&](HWND dialog) { GivePrintTypeDetailsAndOk(ui_, dialog); });
        ui_.onDialogCaption(SheetCaption(kRoadPrinter), [&](HWND frame) {
            opened = true;
            script(frame);
            PressSheetButton(frame, PSBTN_OK);
        });
        std::u16string name = kRoadPrinter;
        const LONG answer = DocumentPropertiesW(nullptr, road_, name.data(), AsDevmode(out), AsDevmode(in),
                                                DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        EXPECT_TRUE(opened);
        EXPECT_EQ(answer, IDOK);
        return out;
    }

    // The job printed with the DEVMODE, decoded: its job-start text, or
    // the text of all its command frames.
    std::string PrintedJobStart(const std::vector<std::uint8_t>& devmode, bool jobStartOnly = true)
    {
        return CommandText(PrintDemoListing(kRoadPrinter, devmode, machine_.host(kJobFile)), jobStartOnly);
    }

    // A DEVMODE with some settings changed as an application or an older
    // driver might have left them.
    std::vector<std::uint8_t> WithValues(std::vector<std::uint8_t> devmode,
                                         std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> values)
    {
        std::vector<std::uint8_t> saved(GetStoreBytes(context_), GetStoreBytes(context_) + devmode.size());
        std::memcpy(GetStoreBytes(context_), devmode.data(), devmode.size());
        for (const auto& [item, value] : values) SetItemValue(context_, item, value);
        std::memcpy(devmode.data(), GetStoreBytes(context_), devmode.size());
        std::memcpy(GetStoreBytes(context_), saved.data(), saved.size());
        return devmode;
    }

    HANDLE road_ = nullptr;
};

std::string Narrow(const std::u16string& text);

TEST_F(ChoiceRoad, EveryBindingPrintsOnBothSidesWhereItsLabelSays)
{
    struct Case {
        const char16_t* orientation;
        const char16_t* binding;  // nullptr: one-sided
        short duplex;
        const char* lines;
    };
    const Case cases[] = {
        {u"Portrait", nullptr, DMDUP_SIMPLEX, "@PJL SET DUPLEX=OFF\r\n"},
        {u"Portrait", u"Long edge", DMDUP_VERTICAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE\r\n"},
        {u"Portrait", u"Short edge", DMDUP_HORIZONTAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"},
        {u"Portrait", u"Top edge", DMDUP_HORIZONTAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=TOPEDGE\r\n"},
        {u"Landscape", u"Long edge", DMDUP_VERTICAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE\r\n"},
        {u"Landscape", u"Short edge", DMDUP_HORIZONTAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"},
        {u"Landscape", u"Top edge", DMDUP_VERTICAL, "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=TOPEDGE\r\n"},
    };
    const std::vector<std::uint8_t> start = Defaults();
    for (const Case& c : cases) {
        const std::string label = c.binding ? std::string(c.binding, c.binding + std::char_traits<char16_t>::length(c.binding)) : "one-sided";
        SCOPED_TRACE(label);
        std::vector<std::uint8_t> out = Choose(start, [&](HWND frame) {
            Select(ShowSheetPage(frame, 1002), 2009, c.orientation);
            if (c.binding == nullptr) return;
            HWND layout = ShowSheetPage(frame, 1003);
            Click(layout, 2086);
            Select(layout, 2087, c.binding);
        });
        EXPECT_EQ(AsDevmode(out)->dmDuplex, c.duplex);
        EXPECT_NE(PrintedJobStart(out).find(c.lines), std::string::npos) << c.lines;
        if (c.binding == nullptr) continue;
        // The sheet opened again on the DEVMODE shows the binding chosen.
        std::u16string shown;
        Choose(out, [&](HWND frame) {
            HWND list = Control(ShowSheetPage(frame, 1003), 2087);
            const auto row = SendMessageW(list, LB_GETCURSEL, 0, 0);
            WCHAR text[64] = {};
            if (row >= 0) SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
            shown = text;
        });
        EXPECT_EQ(Narrow(shown), label);
    }
}

// A DEVMODE kept from before the binding types were the printer's own
// (Long edge stored 0, Short edge 1 and Top edge 2 in portrait; Short and
// Top swapped in landscape) carries its public duplex field beside the type:
// the merge of the job's start brings the type to the edge that field names,
// so the job binds the same edge as when the DEVMODE was made.
TEST_F(ChoiceRoad, ADevmodeOfTheEarlierBindingCodesBindsTheSameEdge)
{
    struct Case {
        const char* was;
        std::uint32_t orientation;
        std::uint32_t type;
        std::uint32_t duplex;
        const char* binding;
    };
    const Case cases[] = {
        {"portrait long edge", 1, 0, DMDUP_VERTICAL, "LONGEDGE"},
        {"portrait short edge", 1, 1, DMDUP_HORIZONTAL, "SHORTEDGE"},
        {"portrait top edge", 1, 2, DMDUP_HORIZONTAL, "SHORTEDGE"},
        {"landscape long edge", 2, 0, DMDUP_VERTICAL, "LONGEDGE"},
        {"landscape top edge", 2, 1, DMDUP_VERTICAL, "LONGEDGE"},
        {"landscape short edge", 2, 2, DMDUP_HORIZONTAL, "SHORTEDGE"},
    };
    const std::vector<std::uint8_t> start = Defaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        const std::vector<std::uint8_t> kept = WithValues(
            start, {{dmOrientation, c.orientation}, {rdmFuncSelectDuplex, 1}, {rdmDuplexType, c.type}, {dmDuplex, c.duplex}});
        const std::string lines = std::string("@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=") + c.binding + "\r\n";
        EXPECT_NE(PrintedJobStart(kept).find(lines), std::string::npos) << lines;
    }
}

// This model has no punch type: the finishing page shows Punch greyed, and a
// DEVMODE that asks for punching anyway (an old one, or one an application
// made) comes back from the sheet and prints without it.
TEST_F(ChoiceRoad, PunchIsNeitherOfferedNorPrintedOnAModelWithoutPunchTypes)
{
    const std::vector<std::uint8_t> punched = WithValues(Defaults(), {{rdmFuncSelectPunch, 1}});
    ASSERT_EQ(ValueIn(punched, rdmFuncSelectPunch), 1u);

    bool enabled = true;
    const std::vector<std::uint8_t> out = Choose(punched, [&](HWND frame) {
        HWND finishing = ShowSheetPage(frame, 1004);
        enabled = IsWindowEnabled(Control(finishing, 2099));
        EXPECT_FALSE(ui_.checked(Control(finishing, 2099)));
        WritePng(frame, "finishing-without-punch");
    });
    EXPECT_FALSE(enabled);
    EXPECT_EQ(ValueIn(out, rdmFuncSelectPunch), 0u);
    for (const auto* devmode : {&punched, &out})
        EXPECT_EQ(PrintedJobStart(*devmode).find("PUNCH"), std::string::npos);
}

// One choice of a page: the control of the page data, the row (or, for a
// check box, the state after the click) and the row's text.
struct Choice {
    WORD controlId;
    WORD controlType;
    std::string item;
    int row;  // -1: a click on a check box or radio button
    std::u16string text;
};

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Settings for which the description has no printer command: the sheet keeps
// them for the driver's own work (the page layout, the preview, presets,
// quality lists) and the job does not name them. Rows listed with an item
// carry a command of their own; an item without rows has none.
const std::map<std::string, std::set<std::u16string>> kSheetOnly = {
    {"rdmOutputTrayID", {}},        {"rdmScaleType", {}},          {"rdmOutPaperSize", {}},
    {"rdmFuncSelectFold", {}},      {"rdmFoldType", {}},           {"rdmFuncSelectMargin", {}},
    {"rdmExtOutputDirection", {}},  {"rdmExtOutputReversal", {}},  {"rdmExtOutputOrderly", {}},
    {"rdmExtOutputEMFSpool", {}},   {"rdmExtPrintArea", {}},       {"rdmPrintMacro", {}},
    {"rdmUseUserMacro", {}},        {"rdmUserPrintMacro", {}},     {"rdmTonerSaveDensityType", {}},
    {"rdmCopyProtectColor", {}},    {"rdmWmID", {}},
    {"wdmPunchType", {}},           {"rdmPrnMethod", {u"Locked print"}},
};

bool CarriedByTheJob(const Choice& choice)
{
    const auto listed = kSheetOnly.find(choice.item);
    return listed == kSheetOnly.end() || listed->second.count(choice.text) != 0;
}

// A choice control of the document sheet as the page data lists it: its
// page, its control and the setting it is bound to.
struct ChoiceControl {
    WORD pageId;
    WORD controlId;
    WORD controlType;
    std::string item;
};

// The choice controls of the document sheet's pages, read from the page
// data: check boxes, radio buttons, lists and combos bound to a setting
// (the preset choosers apply whole presets and are walked with the presets).
std::vector<ChoiceControl> ChoiceControls()
{
    std::ifstream table(std::filesystem::path(VEXL_SOURCE_DIR) / "common/core/modeldb/page_items.tsv");
    std::vector<ChoiceControl> controls;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#' || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        std::vector<std::string> cells;
        for (std::size_t at = 0;;) {
            const std::size_t tab = line.find('\t', at);
            cells.push_back(line.substr(at, tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        if (cells.size() < 5) continue;
        const int page = std::stoi(cells[0]);
        const int type = std::stoi(cells[2]);
        const std::string& item = cells[4];
        if (page < 1001 || page > 1006 || item.empty() || item == "rdmPresetNo") continue;
        if (type != 22 && type != 41 && type != 43 && type != 47 && type != 48) continue;
        controls.push_back(
            {static_cast<WORD>(page), static_cast<WORD>(std::stoi(cells[1])), static_cast<WORD>(type), item});
    }
    return controls;
}

void PrintTo(const ChoiceControl& control, std::ostream* out)
{
    *out << "page " << control.pageId << ", control " << control.controlId << " (" << control.item << ")";
}

class EveryChoice : public ChoiceRoad, public testing::WithParamInterface<ChoiceControl> {
protected:
    // The choices of the control that a person can make when the page
    // opens: each row of a list or combo but the one already chosen, a
    // click on a check box, or on a radio button that is not yet on. None
    // when the control is hidden or disabled.
    std::vector<Choice> Choices(const std::vector<std::uint8_t>& start, const ChoiceControl& control)
    {
        std::vector<Choice> choices;
        Choose(start, [&](HWND frame) {
            HWND window = Control(ShowSheetPage(frame, control.pageId), control.controlId);
            if (window == nullptr || !IsWindowVisible(window) || !IsWindowEnabled(window)) return;
            const WORD type = control.controlType;
            if (type == 22 || type == 41) {
                if (type == 22 || !ui_.checked(window))
                    choices.push_back({control.controlId, type, control.item, -1, ui_.text(window)});
                return;
            }
            const bool list = type == 47;
            const int count = static_cast<int>(SendMessageW(window, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
            const int current = static_cast<int>(SendMessageW(window, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
            for (int row = 0; row < count; ++row) {
                if (row == current) continue;
                WCHAR text[256] = {};
                SendMessageW(window, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(row),
                             reinterpret_cast<LPARAM>(text));
                choices.push_back({control.controlId, type, control.item, row, std::u16string(text)});
            }
        });
        return choices;
    }
};

// Each choice alone, from the printer's defaults: OK hands back a DEVMODE
// that differs from the one OK hands back without a change, and the job of
// a choice whose setting has a printer command says something the unchanged
// job does not.
TEST_P(EveryChoice, ReachesTheDevmodeAndTheJob)
{
    const ChoiceControl& control = GetParam();
    const std::vector<std::uint8_t> start = Defaults();
    const std::vector<std::uint8_t> unchanged = Choose(start, [&](HWND frame) { ShowSheetPage(frame, control.pageId); });
    // Printed before any choice is stored: a setting kept in the settings
    // file would otherwise reach the unchanged job too.
    const std::set<std::string> unchangedJob = SetLines(PrintedJobStart(unchanged, false));
    for (const Choice& choice : Choices(start, control)) {
        SCOPED_TRACE(choice.item + " \"" + Narrow(choice.text) + "\"");
        const std::vector<std::uint8_t> out = Choose(start, [&](HWND frame) {
            HWND page = ShowSheetPage(frame, control.pageId);
            if (choice.row < 0) {
                Click(page, choice.controlId);
            } else {
                SelectRow(page, choice.controlId, choice.row);
            }
        });
        EXPECT_NE(out, unchanged) << "the choice changed nothing the sheet hands back";
        if (!CarriedByTheJob(choice)) continue;
        EXPECT_NE(SetLines(PrintedJobStart(out, false)), unchangedJob) << "the job does not carry the choice";
    }
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, EveryChoice, testing::ValuesIn(ChoiceControls()),
                         [](const testing::TestParamInfo<ChoiceControl>& info) {
                             return "Page" + std::to_string(info.param.pageId) + "Control" +
                                    std::to_string(info.param.controlId) + "_" + info.param.item;
                         });

}  // namespace
}  // namespace vexl::test
