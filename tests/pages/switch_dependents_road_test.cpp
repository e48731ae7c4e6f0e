// Every control that waits for a switch is greyed while its switch is off.
// The pairs come from the package itself: a judge of the description that
// holds while a setting is off ("KSD_x == 0", or its option of value 0)
// greys, through the record of an Exclusive entry, the settings bound to
// other controls of a document page that also shows the switch (page
// table). On a printer added with AddPrinterW on a US and a German machine
// the person turns each switch on and off again and looks at the controls
// that wait for it.
#include "added_printer_sheet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace vexl::test {
namespace {

const std::filesystem::path kSource(VEXL_SOURCE_DIR);

struct SwitchPair {
    WORD page;
    WORD switchControl;
    WORD switchType;     // 22 a check box, 48 a combo
    std::uint32_t off;   // the switch's option that is off (a check box: 0)
    WORD dependent;
    std::string text;    // for the report
};

std::vector<std::vector<std::string>> Rows(const std::filesystem::path& file)
{
    std::ifstream table(file);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#' || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        std::vector<std::string> cells;
        for (std::size_t at = 0;;) {
            const std::size_t tab = line.find('\t', at);
            cells.push_back(line.substr(at, tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// The pairs of the package: switch and the controls it greys, on the
// document pages that show both.
std::vector<SwitchPair> SwitchPairs()
{
    std::map<std::string, std::uint32_t> options;  // constant name -> option id
    for (const char* table : {"constants_a.tsv", "constants_b.tsv"})
        for (const auto& cells : Rows(kSource / "common/core/modeldb" / table))
            if (cells.size() >= 5 && cells[3] == "1") options[cells[4]] = static_cast<std::uint32_t>(std::stoul(cells[2]));

    // Judges that hold while a setting is off, and what they grey.
    std::ifstream description(kSource / "package/TZ16E1MD.VXD");
    const std::regex offJudge(R"(^\*Judge \d+=(\w+): (KSD_\w+) == (0|BF_\w+_0)$)");
    const std::regex record(R"(\{(KSD_\w+) (\w+) (\w+) )");
    std::map<std::string, std::pair<std::string, std::string>> judges;  // judge -> switch, off value
    std::vector<std::pair<std::string, std::string>> greys;            // greyed symbol, judge
    for (std::string line; std::getline(description, line);) {
        std::smatch m;
        if (std::regex_match(line, m, offJudge)) judges[m[1].str()] = {m[2].str(), m[3].str()};
        for (auto it = std::sregex_iterator(line.begin(), line.end(), record); it != std::sregex_iterator(); ++it)
            greys.emplace_back((*it)[1].str(), (*it)[3].str());
    }

    struct Control {
        WORD id, type;
    };
    std::map<std::pair<int, std::string>, Control> bound;  // page, symbol -> control
    for (const auto& cells : Rows(kSource / "common/core/modeldb/page_items.tsv")) {
        if (cells.size() < 5 || cells[3].empty()) continue;
        const int page = std::stoi(cells[0]);
        if (page < 1002 || page > 1006) continue;
        bound.emplace(std::pair{page, cells[3]},
                      Control{static_cast<WORD>(std::stoi(cells[1])), static_cast<WORD>(std::stoi(cells[2]))});
    }

    std::vector<SwitchPair> pairs;
    for (const auto& [symbol, judge] : greys) {
        const auto found = judges.find(judge);
        if (found == judges.end()) continue;
        const auto& [switchSymbol, offValue] = found->second;
        for (int page = 1002; page <= 1006; ++page) {
            const auto sw = bound.find({page, switchSymbol});
            const auto dependent = bound.find({page, symbol});
            if (sw == bound.end() || dependent == bound.end()) continue;
            const Control s = sw->second;
            if (s.type != 22 && s.type != 48) continue;
            const std::uint32_t off = offValue == "0" ? 0 : options[offValue];
            pairs.push_back({static_cast<WORD>(page), s.id, s.type, off, dependent->second.id,
                             "page " + std::to_string(page) + ": " + symbol + " waits for " + switchSymbol});
        }
    }
    return pairs;
}

class SwitchDependentsRoad : public AddedPrinterSheet, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        language_ = GetParam();
        AddedPrinterSheet::SetUp();
        ASSERT_NE(AddSpoolerPrinter(u"Switches"), nullptr);
        ui_.answerMessageBoxesByDefault(true);
    }

    // The switch set as a person sets it: the check box clicked, or the
    // combo's row of the option chosen (any other option for on).
    void SetSwitch(HWND page, const SwitchPair& pair, bool on)
    {
        HWND control = Control(page, pair.switchControl);
        if (pair.switchType == 22) {
            if ((ui_.checked(control) != 0) != on) Click(page, pair.switchControl);
            return;
        }
        const int rows = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row) {
            const auto data = static_cast<std::uint32_t>(SendMessageW(control, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
            if ((data == pair.off) != on) {
                SelectRow(page, pair.switchControl, row);
                return;
            }
        }
        ADD_FAILURE() << "no row for " << (on ? "on" : "off");
    }
};

TEST_P(SwitchDependentsRoad, EveryControlWaitingForASwitchIsGreyedWhileItIsOff)
{
    const std::vector<SwitchPair> pairs = SwitchPairs();
    ASSERT_GE(pairs.size(), 3u) << "the package's switches were not found";
    OnDocumentSheet([&](HWND frame) {
        for (const SwitchPair& pair : pairs) {
            SCOPED_TRACE(pair.text);
            HWND page = ShowSheetPage(frame, pair.page);
            ASSERT_NE(page, nullptr);
            SetSwitch(page, pair, false);
            EXPECT_FALSE(ui_.enabled(Control(page, pair.dependent))) << "switched off";
            SetSwitch(page, pair, true);
            SetSwitch(page, pair, false);
            Pump();
            EXPECT_FALSE(ui_.enabled(Control(page, pair.dependent))) << "turned on and off";
            ShowSheetPage(frame, pair.page == 1002 ? 1003 : 1002);
            page = ShowSheetPage(frame, pair.page);
            EXPECT_FALSE(ui_.enabled(Control(page, pair.dependent))) << "shown again";
        }
        WritePng(frame, std::string("switch-dependents-") + (GetParam() == UiLanguage::GM ? "gm" : "us"));
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, SwitchDependentsRoad, ::testing::Values(UiLanguage::US, UiLanguage::GM),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) {
                             return info.param == UiLanguage::GM ? std::string("gm") : std::string("us");
                         });

}  // namespace
}  // namespace vexl::test
